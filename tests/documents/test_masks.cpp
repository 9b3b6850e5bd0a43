// Mask helpers: fills, inversion, content bounds and the soft edge.
#include "documents/MaskHelpers.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Each entry is x, y, value: {4, 2, 254} sets column 4 of row 2. The coordinates are not checked
// here, so they must lie inside w and h.
imaging::Plane PlaneWith(int w, int h, std::uint8_t fill, std::initializer_list<std::array<int, 3>> pixels)
{
    imaging::Plane p(w, h, fill);
    for (const auto& px : pixels)
        p.row(px[1])[px[0]] = std::uint8_t(px[2]);
    return p;
}

TEST(MaskHelpersTest, FillsAndInversion)
{
    imaging::Plane p = PlaneWith(5, 3, 7, {{4, 2, 254}});
    FillBitmapGray(p);
    EXPECT_EQ(p, imaging::Plane(5, 3, 128));
    FillBitmapBlack(p);
    EXPECT_EQ(p, imaging::Plane(5, 3, 0));
    FillBitmapWhite(p);
    EXPECT_EQ(p, imaging::Plane(5, 3, 255));

    // Inversion is 255 minus the value, so 1 gives 254 and 127 gives 128. A second pass therefore
    // restores the plane.
    imaging::Plane q = PlaneWith(4, 2, 0, {{0, 0, 1}, {1, 0, 127}, {2, 0, 128}, {3, 1, 255}});
    const imaging::Plane original = q;
    InvertBitmap(q);
    EXPECT_EQ(q.row(0)[0], 254);
    EXPECT_EQ(q.row(0)[1], 128);
    EXPECT_EQ(q.row(0)[2], 127);
    EXPECT_EQ(q.row(1)[3], 0);
    EXPECT_EQ(q.row(1)[0], 255);
    InvertBitmap(q);
    EXPECT_EQ(q, original);

    // A plane without pixels must pass through both helpers and stay empty.
    imaging::Plane empty;
    FillBitmapWhite(empty);
    InvertBitmap(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(MaskHelpersTest, ContentBounds)
{
    const struct {
        const char* name;
        imaging::Plane plane;
        // True looks for pixels other than 255, false for pixels other than 0.
        bool background;
        bool found;
        // Edges are inclusive, so the spread hole spans x 1 to 4 and y 0 to 3. Finding nothing
        // gives {width, height, 0, 0}, which is no usable box, so the return value has to be
        // looked at first.
        PixelBox box;
    } cases[] = {
        {"no hole", imaging::Plane(6, 4, 255), true, false, {6, 4, 0, 0}},
        {"one pixel 254", PlaneWith(6, 4, 255, {{3, 2, 254}}), true, true, {3, 2, 3, 2}},
        {"hole at the origin", PlaneWith(6, 4, 255, {{0, 0, 0}}), true, true, {0, 0, 0, 0}},
        {"hole at the far corner", PlaneWith(6, 4, 255, {{5, 3, 10}}), true, true, {5, 3, 5, 3}},
        {"spread hole", PlaneWith(6, 4, 255, {{4, 0, 0}, {1, 2, 100}, {2, 3, 200}}), true, true, {1, 0, 4, 3}},
        {"nothing painted", imaging::Plane(6, 4, 0), false, false, {6, 4, 0, 0}},
        {"painted", PlaneWith(6, 4, 0, {{1, 1, 1}, {5, 2, 255}}), false, true, {1, 1, 5, 2}},
        {"empty plane", imaging::Plane(), true, false, {0, 0, 0, 0}},
        {"empty plane, ink", imaging::Plane(), false, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Starts from values no row expects, so a box left unwritten is caught.
        PixelBox box{-9, -9, -9, -9};
        EXPECT_EQ(GetContentBounds(c.plane, box, c.background), c.found) << c.name;
        EXPECT_EQ(box, c.box) << c.name;
        PixelBox named{-9, -9, -9, -9};
        // The named helpers must agree with the flag: GetHoleBounds with true, GetInkBounds with
        // false.
        EXPECT_EQ(c.background ? GetHoleBounds(c.plane, named) : GetInkBounds(c.plane, named), c.found) << c.name;
        EXPECT_EQ(named, c.box) << c.name;
    }
}

TEST(MaskHelpersTest, ColourBoundsCompareOnlyTheBlueByte)
{
    imaging::Bitmap b(5, 4, imaging::MakePixel(0, 0, 255));
    b.row(1)[1] = imaging::MakePixel(7, 9, 255);  // blue equals the background
    // Red and green are full and blue is one short of 255, which is enough to count as content.
    b.row(3)[4] = imaging::MakePixel(255, 255, 254);
    PixelBox box;
    EXPECT_TRUE(GetContentBounds(b, box, true));
    EXPECT_EQ(box, (PixelBox{4, 3, 4, 3}));

    // Red and green are set everywhere, but blue is 0, so against black there is nothing to find.
    imaging::Bitmap black(5, 4, imaging::MakePixel(200, 100, 0));
    EXPECT_FALSE(GetContentBounds(black, box, false));
    EXPECT_EQ(box, (PixelBox{5, 4, 0, 0}));
}

TEST(MaskHelpersTest, BlurSoftensByEdgeAmount)
{
    // A hard step between 0 and 255 in the middle of a row.
    auto step = [] {
        imaging::Plane p(40, 3, 255);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 20; ++x)
                p.row(y)[x] = 0;
        return p;
    };
    imaging::Plane none = step();
    BlurBitmap(none, 0);
    EXPECT_EQ(none, step());

    imaging::Plane soft = step();
    BlurBitmap(soft, 16); // radius about 1.6
    // Columns 19 and 20 are the two sides of the step and each takes on some of the other's value.
    // Columns 0 and 39 lie beyond the reach of the blur.
    EXPECT_GT(soft.row(1)[19], 0);
    EXPECT_LT(soft.row(1)[20], 255);
    EXPECT_EQ(soft.row(1)[0], 0);
    EXPECT_EQ(soft.row(1)[39], 255);

    // Amounts beyond the limit blur no more than the limit itself.
    imaging::Plane limit = step(), beyond = step();
    BlurBitmap(limit, kMaxEdgeBlur);
    BlurBitmap(beyond, 100000);
    EXPECT_EQ(beyond, limit);
    // A negative amount acts like 0, not like its absolute value.
    imaging::Plane negative = step();
    BlurBitmap(negative, -40);
    EXPECT_EQ(negative, step());

    // A uniform plane must stay at 255 up to its border; mixing in zeros from outside would darken
    // the edge.
    imaging::Plane flat(30, 30, 255);
    BlurBitmap(flat, 40);
    EXPECT_EQ(flat, imaging::Plane(30, 30, 255));
}

} // namespace
