// The picture work of the advanced export: inset size, anchors, the rounded
// border's alpha and the final picture with an inset past the left edge.
#include "output/ExportCompose.h"

#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

imaging::Layer Solid(int w, int h, std::uint32_t colour)
{
    imaging::Layer l;
    l.reset(w, h, colour, 255);
    return l;
}

const std::uint32_t kRed = imaging::MakePixel(200, 40, 40);
const std::uint32_t kGreen = imaging::MakePixel(30, 190, 60);

TEST(ExportInset, SizeFollowsWidthScaleAndFaceShape)
{
    struct Case {
        int W, fw, fh;
        float scale;
        QSize expected;
    } cases[] = {
        {1000, 400, 300, 1.0f, {200, 150}},
        {1003, 400, 300, 1.5f, {300, 225}}, // (1003 div 5) x 1.5 = 300
        {1003, 400, 300, 2.0f, {400, 300}},
        {1000, 300, 400, 1.0f, {200, 266}}, // ih = 200 x 400 div 300, truncated
        {1000, 0, 300, 1.0f, {0, 0}},       // a face without pixels: no inset
        {9, 400, 300, 1.0f, {1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportpic::InsetSize(c.W, c.fw, c.fh, c.scale), c.expected) << c.W << " " << c.scale;
}

TEST(ExportInset, NineAnchorsHalveTheLeftAndTopMargins)
{
    // W = 1000, H = 800, inset 200 x 150: m = 50.
    const QPoint expected[9] = {{25, 25},   {400, 25},  {750, 25},  {25, 325}, {400, 325},
                                {750, 325}, {25, 600},  {400, 600}, {750, 600}};
    for (int a = 0; a < 9; ++a)
        EXPECT_EQ(exportpic::AnchorPosition(a, 1000, 800, 200, 150), expected[a]) << "anchor " << a;
    EXPECT_EQ(exportpic::AnchorPosition(-1, 1000, 800, 200, 150), QPoint(0, 0));
    // Odd sizes truncate: m = 1003 div 20 = 50, (1003 - 300) div 2 = 351.
    EXPECT_EQ(exportpic::AnchorPosition(exportpic::BottomCentre, 1003, 801, 300, 225), QPoint(351, 801 - 225 - 50));
}

TEST(ExportBorder, AlphaIsTheRoundedShapeWithTheStrokeAroundIt)
{
    // A 200 x 150 inset with a 15 pixel border: the layer is 230 x 180, the
    // outline runs around the rectangle at (15, 15) and the stroke covers
    // 7.5 pixels either side of it.
    imaging::Layer border = Solid(230, 180, imaging::MakePixel(0, 0, 0));
    const QColor colour(10, 120, 250);
    exportpic::DrawBorder(border, colour, 15);
    ASSERT_EQ(border.alpha.width(), 230);

    struct Probe {
        int x, y, alpha;
    } probes[] = {
        {0, 0, 0},     {229, 179, 0}, {3, 90, 0},    {115, 3, 0},    {226, 90, 0}, // outside the stroke
        {11, 90, 255}, {115, 11, 255},                                            // under the stroke
        {15, 90, 255}, {115, 90, 255}, {200, 160, 255},                            // inside the outline
    };
    for (const Probe& p : probes)
        EXPECT_EQ(border.alpha.row(p.y)[p.x], p.alpha) << p.x << "," << p.y;
    // The stroke has the border colour.
    const std::uint32_t stroke = border.bitmap.row(90)[12];
    EXPECT_EQ(imaging::PixelR(stroke), 10);
    EXPECT_EQ(imaging::PixelG(stroke), 120);
    EXPECT_EQ(imaging::PixelB(stroke), 250);
    // The outer edge is smoothed: some pixel along it lies between 0 and 255.
    bool soft = false;
    for (int x = 0; x < 15 && !soft; ++x)
        soft = border.alpha.row(90)[x] > 0 && border.alpha.row(90)[x] < 255;
    EXPECT_TRUE(soft);
}

TEST(ExportBorder, RoundPathLimitsTheCornerToTheSides)
{
    QPainterPath path;
    exportpic::MakeRoundRectPath(path, 10, 10, 3, 40, 5);
    // d = min(5, 3, 40) = 3: the shape stays inside its box.
    EXPECT_LE(path.boundingRect().width(), 3.0 + 1e-9);
    EXPECT_GE(path.boundingRect().left(), 10.0 - 1e-9);
}

TEST(ExportInset, BorderedInsetIsTheFaceInsideTheFrame)
{
    const imaging::Layer face = Solid(400, 300, kGreen);
    const imaging::Layer framed = exportpic::MakeInset(face, 200, 150, true, Qt::white, 15);
    ASSERT_EQ(framed.width(), 230);
    ASSERT_EQ(framed.height(), 180);
    EXPECT_EQ(framed.bitmap.row(90)[115] & 0xFFFFFFu, kGreen & 0xFFFFFFu);
    EXPECT_EQ(framed.alpha.row(90)[115], 255);
    EXPECT_EQ(framed.alpha.row(0)[0], 0);

    const imaging::Layer plain = exportpic::MakeInset(face, 200, 150, false, Qt::white, 15);
    EXPECT_EQ(plain.width(), 200);
    EXPECT_EQ(plain.height(), 150);
    EXPECT_TRUE(exportpic::MakeInset(imaging::Layer(), 200, 150, true, Qt::white, 15).empty());
    // A border too wide to be made gives no inset, not a crash.
    EXPECT_TRUE(exportpic::MakeInset(face, 200, 150, true, Qt::white, 900000).empty());
}

TEST(ExportCompose, InsetPastTheLeftEdgeIsCutAndThePictureKeepsItsSize)
{
    imaging::LayerStack preview;
    preview[0] = Solid(1000, 800, kRed);
    imaging::Layer inset = Solid(200, 150, kGreen);
    inset.posX = -40;
    inset.posY = 600;
    preview.append(inset);

    const imaging::Layer out = exportpic::ComposeExport(preview);
    ASSERT_EQ(out.width(), 1000);
    ASSERT_EQ(out.height(), 800);
    // The inset's leftmost 40 columns are cut off: its column 40 lands on x = 0.
    EXPECT_EQ(out.bitmap.row(650)[0] & 0xFFFFFFu, kGreen & 0xFFFFFFu);
    EXPECT_EQ(out.bitmap.row(650)[159] & 0xFFFFFFu, kGreen & 0xFFFFFFu);
    EXPECT_EQ(out.bitmap.row(650)[160] & 0xFFFFFFu, kRed & 0xFFFFFFu);
    EXPECT_EQ(out.bitmap.row(599)[10] & 0xFFFFFFu, kRed & 0xFFFFFFu);
    EXPECT_EQ(out.alpha.row(650)[0], 255);

    // Half transparent: halfway between the two colours.
    preview[1].transparency = 127;
    const imaging::Layer blended = exportpic::ComposeExport(preview);
    const int g = imaging::PixelG(blended.bitmap.row(650)[0]);
    EXPECT_NEAR(g, (190 + 40) / 2, 3);
    // Invisible at alpha 0 but still there as a layer.
    preview[1].transparency = 0;
    EXPECT_EQ(exportpic::ComposeExport(preview).bitmap.row(650)[0] & 0xFFFFFFu, kRed & 0xFFFFFFu);
}

} // namespace
