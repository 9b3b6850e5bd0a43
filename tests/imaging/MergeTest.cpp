#include "imaging/Merge.h"

#include <gtest/gtest.h>

#include <climits>

using namespace imaging;

namespace {

constexpr std::uint32_t kRed = MakePixel(255, 0, 0);
constexpr std::uint32_t kBlue = MakePixel(0, 0, 255);
constexpr std::uint32_t kWhite = MakePixel(255, 255, 255);

Layer Flat(int w, int h, std::uint32_t colour, std::uint8_t alpha = 255)
{
    Layer l;
    l.reset(w, h, colour, alpha);
    return l;
}

} // namespace

TEST(DrawLayer, SourceOverWithAlphaTimesTransparency)
{
    struct Case {
        int srcAlpha, transparency, dstAlpha;
        int red, blue, outAlpha; // expected at a covered pixel
    } cases[] = {
        {255, 255, 255, 255, 0, 255},   // opaque covers
        {0, 255, 255, 0, 255, 255},     // invisible source
        {255, 0, 255, 0, 255, 255},     // transparency 0
        {255, 128, 255, 128, 127, 255}, // half
        {128, 255, 255, 128, 127, 255},
        {128, 128, 255, 64, 191, 255},  // the two multiply
        {255, 300, 255, 255, 0, 255},   // transparency clamped
        {255, -5, 255, 0, 255, 255},
        {128, 255, 0, 255, 0, 128},     // onto nothing: the source as it is
        {128, 255, 128, 170, 85, 192},  // both half: union coverage, colours by share
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcAlpha << " x " << c.transparency << " over " << c.dstAlpha);
        Layer dst = Flat(4, 4, kBlue, std::uint8_t(c.dstAlpha));
        Layer src = Flat(2, 2, kRed, std::uint8_t(c.srcAlpha));
        src.transparency = c.transparency;
        DrawLayer(dst, src, 1, 1);
        const std::uint32_t p = dst.bitmap.row(1)[1];
        EXPECT_NEAR(PixelR(p), c.red, 1);
        EXPECT_NEAR(PixelB(p), c.blue, 1);
        EXPECT_NEAR(dst.alpha.row(1)[1], c.outAlpha, 1);
        EXPECT_EQ(dst.bitmap.row(0)[0], kBlue); // outside the source: untouched
        EXPECT_EQ(dst.alpha.row(3)[3], c.dstAlpha);
    }
}

TEST(DrawLayer, OffsetsStretchAndClipping)
{
    // A numbered 4 x 4 source at negative and overhanging positions.
    Layer src;
    src.reset(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.bitmap.row(y)[x] = MakePixel(x, y, 1);
    struct Case {
        int x, y;
    } cases[] = {{-2, -2}, {3, 1}, {-3, 4}, {5, 5}, {-4, 0}, {INT_MIN, INT_MIN}, {INT_MAX, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Layer dst = Flat(5, 5, kWhite, 255);
        DrawLayer(dst, src, c.x, c.y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const long long sx = (long long)x - c.x, sy = (long long)y - c.y;
                const bool covered = sx >= 0 && sy >= 0 && sx < 4 && sy < 4;
                EXPECT_EQ(dst.bitmap.row(y)[x], covered ? MakePixel(int(sx), int(sy), 1) : kWhite) << x << "," << y;
            }
    }

    // Stretched: a 1 x 1 blue layer with alpha 128 shown at 6 x 4.
    Layer dot = Flat(1, 1, kBlue, 128);
    dot.displayWidth = 6;
    dot.displayHeight = 4;
    Layer dst = Flat(10, 10, kWhite, 255);
    DrawLayer(dst, dot, 2, -1);
    int tinted = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (dst.bitmap.row(y)[x] != kWhite) {
                ++tinted;
                EXPECT_NEAR(PixelR(dst.bitmap.row(y)[x]), 127, 1);
                EXPECT_TRUE(x >= 2 && x < 8 && y < 3) << x << "," << y;
            }
    EXPECT_EQ(tinted, 6 * 3);

    // A stretched gradient is sampled across its displayed size, ends kept.
    Layer ramp;
    ramp.reset(2, 1);
    ramp.bitmap.row(0)[0] = MakePixel(0, 0, 0);
    ramp.bitmap.row(0)[1] = MakePixel(200, 0, 0);
    ramp.displayWidth = 8;
    ramp.displayHeight = 1;
    Layer line = Flat(8, 1, kWhite, 255);
    DrawLayer(line, ramp, 0, 0);
    EXPECT_EQ(PixelR(line.bitmap.row(0)[0]), 0);
    EXPECT_EQ(PixelR(line.bitmap.row(0)[7]), 200);
    for (int x = 1; x < 8; ++x)
        EXPECT_LE(PixelR(line.bitmap.row(0)[x - 1]), PixelR(line.bitmap.row(0)[x]));

    // An alpha plane that does not match the bitmap counts as opaque.
    Layer odd = Flat(2, 2, kRed);
    odd.alpha.reset(1, 1, 0);
    Layer under = Flat(3, 3, kBlue);
    DrawLayer(under, odd, 0, 0);
    EXPECT_EQ(under.bitmap.row(1)[1], kRed);
}

TEST(MergeAll, NegativePositionsGrowTheCanvas)
{
    LayerStack stack;
    stack[0] = Flat(100, 50, kBlue); // the template at (0, 0)
    Layer a = Flat(20, 10, kRed);
    a.posX = -10;
    Layer b = Flat(20, 10, kRed, 128);
    b.posX = -30;
    b.posY = 45;
    Layer hidden = Flat(10, 10, kRed);
    hidden.posX = 95;
    hidden.posY = -5;
    hidden.visible = false;
    stack.append(a);
    stack.append(b);
    stack.append(hidden);

    int ox = -1, oy = -1;
    const Layer merged = MergeAll(stack, 0xFF00FF00u, &ox, &oy);
    EXPECT_EQ(ox, 30);
    EXPECT_EQ(oy, 5); // the hidden layer still counts for the size
    ASSERT_EQ(merged.width(), 105 + 30);
    ASSERT_EQ(merged.height(), 55 + 5);
    EXPECT_EQ(merged.bitmap.row(5)[45], kBlue);         // the template, right of layer a
    EXPECT_EQ(merged.bitmap.row(5)[20], kRed);          // layer a at -10
    EXPECT_EQ(merged.bitmap.row(0)[0], 0xFF00FF00u);    // uncovered: background
    EXPECT_EQ(merged.bitmap.row(0)[130], 0xFF00FF00u);  // the hidden layer is not drawn
    EXPECT_NEAR(PixelR(merged.bitmap.row(55)[5]), 128, 1); // half red over background
    EXPECT_NEAR(PixelG(merged.bitmap.row(55)[5]), 127, 1);
    for (int y = 0; y < merged.height(); y += 7)
        for (int x = 0; x < merged.width(); x += 7)
            ASSERT_EQ(merged.alpha.row(y)[x], 255); // an opaque picture

    // Order of layers at -10 and -30 does not matter for the origin.
    stack.move(2, 1);
    MergeAll(stack, 0xFFFFFFFFu, &ox, &oy);
    EXPECT_EQ(ox, 30);
}

TEST(MergeAll, EmptyAndOversizedStacks)
{
    LayerStack empty;
    int ox = -1;
    EXPECT_TRUE(MergeAll(empty, 0xFFFFFFFFu, &ox).empty());
    EXPECT_EQ(ox, 0);

    LayerStack far;
    far[0] = Flat(2, 2, kRed);
    far[0].posX = INT_MIN;
    Layer other = Flat(2, 2, kRed);
    other.posX = INT_MAX - 1;
    far.append(other);
    EXPECT_TRUE(MergeAll(far).empty()); // beyond the caps: nothing is made

    LayerStack stretched;
    stretched[0] = Flat(1, 1, kRed);
    stretched[0].displayWidth = INT_MAX;
    stretched[0].displayHeight = INT_MAX;
    EXPECT_TRUE(MergeAll(stretched).empty());
}
