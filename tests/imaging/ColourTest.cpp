/*
 * Checks the colour operations against values worked out by hand, against each other and against
 * their neutral settings. The tables push one-pixel bitmaps through an operation and compare
 * channel by channel, with one level of slack for rounding. Identities and the fused form are
 * compared exactly over a wider picture of level combinations and noise, and the layer tests use
 * the alpha plane to tell which pixels may change. The operations work in place, so the loops
 * start each case from a fresh or copied picture.
 */
#include "imaging/Colour.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

using namespace imaging;

namespace {

// Every combination of a few levels per channel, plus some noise.
Bitmap Sampler()
{
    // The levels cover both ends of the range and the two values around its middle. Their
    // combinations fill the first 512 pixels and noise fills the last 64.
    const int levels[] = {0, 1, 37, 127, 128, 200, 254, 255};
    Bitmap b(8 * 8 * 8 + 64, 1);
    int i = 0;
    for (int r : levels)
        for (int g : levels)
            for (int bl : levels)
                b.row(0)[i++] = MakePixel(r, g, bl);
    // A fixed seed and wrapping unsigned arithmetic give the same noise on each run, so a failure
    // can be repeated.
    std::uint32_t seed = 99;
    for (; i < b.width(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits of the seed become the colour, and the fourth byte is set to 0xFF,
        // which ExpectNear demands of a result.
        b.row(0)[i] = 0xFF000000u | (seed >> 8);
    }
    return b;
}

Bitmap One(int r, int g, int b)
{
    Bitmap bmp(1, 1, MakePixel(r, g, b));
    return bmp;
}

void ExpectNear(std::uint32_t got, int r, int g, int b, int tol = 1)
{
    EXPECT_NEAR(PixelR(got), r, tol) << std::hex << got;
    EXPECT_NEAR(PixelG(got), g, tol) << std::hex << got;
    EXPECT_NEAR(PixelB(got), b, tol) << std::hex << got;
    EXPECT_EQ(got >> 24, 0xFFu) << "the fourth byte is kept";
}

} // namespace

TEST(Colour, NeutralValuesAreTheIdentity)
{
    const Bitmap original = Sampler();
    // These must give back the exact input, without tolerance. Hue is taken modulo 360, so -720 is
    // neutral too, and a negative undoes itself because 255 - (255 - v) is v.
    const std::pair<const char*, std::function<void(Bitmap&)>> ops[] = {
        {"hsl 0", [](Bitmap& b) { HSLShift(b, 0, 0, 0); }},
        {"hsl 360", [](Bitmap& b) { HSLShift(b, 360, 0, 0); }},
        {"hsl -720", [](Bitmap& b) { HSLShift(b, -720, 0, 0); }},
        {"hsv 0", [](Bitmap& b) { HSVShift(b, 0, 0, 0); }},
        {"hsv 360", [](Bitmap& b) { HSVShift(b, 360, 0, 0); }},
        {"contrast 0", [](Bitmap& b) { Contrast(b, 0); }},
        {"negative twice", [](Bitmap& b) { Negative(b); Negative(b); }},
    };
    for (const auto& [name, op] : ops) {
        Bitmap b = original;
        op(b);
        EXPECT_EQ(b, original) << name;
    }
    // A full hue turn in steps comes back within rounding.
    Bitmap b = original;
    // Each step stores whole channel values, so rounding can enter three times. The result is
    // therefore compared within one level, not exactly.
    for (int i = 0; i < 3; ++i)
        HSLShift(b, 120, 0, 0);
    for (int x = 0; x < b.width(); ++x)
        ExpectNear(b.row(0)[x], PixelR(original.row(0)[x]), PixelG(original.row(0)[x]), PixelB(original.row(0)[x]));
}

TEST(Colour, HueSaturationLightness)
{
    // Lightness is the mean of the largest and smallest channel: (200 + 50) / 2 = 125 for the
    // orange, which is its grey at saturation -100. Lightness +50 moves each channel half the way
    // to 255, so 200 becomes 227.5, rounded to 228. A half turn of hue swaps the largest and
    // smallest channels and mirrors the middle one: 200 + 50 - 100 = 150.
    struct Case {
        const char* name;
        int r, g, b;         // input
        int hue, sat, light; // shift
        int er, eg, eb;      // expected
    } cases[] = {
        {"red +120 is green", 255, 0, 0, 120, 0, 0, 0, 255, 0},
        {"red -120 is blue", 255, 0, 0, -120, 0, 0, 0, 0, 255},
        {"red +60 is yellow", 255, 0, 0, 60, 0, 0, 255, 255, 0},
        {"hue wraps past a turn", 255, 0, 0, 480, 0, 0, 0, 255, 0},
        {"half turn of orange", 200, 100, 50, 180, 0, 0, 50, 150, 200},
        {"grey has no hue", 90, 90, 90, 77, 0, 0, 90, 90, 90},
        {"saturation -100 is grey at the same lightness", 200, 100, 50, 0, -100, 0, 125, 125, 125},
        {"saturation +100 doubles chroma", 150, 100, 100, 0, 100, 0, 175, 75, 75},
        {"saturation keeps grey grey", 90, 90, 90, 0, 100, 0, 90, 90, 90},
        {"lightness +100 is white", 200, 100, 50, 0, 0, 100, 255, 255, 255},
        {"lightness -100 is black", 200, 100, 50, 0, 0, -100, 0, 0, 0},
        {"lightness +50 halves the way to white", 200, 100, 50, 0, 0, 50, 228, 178, 153},
        {"lightness -50 halves", 200, 100, 50, 0, 0, -50, 100, 50, 25},
        {"out-of-range values are clamped", 200, 100, 50, 0, -1000, INT_MIN, 0, 0, 0},
        {"hue and lightness together", 255, 0, 0, 120, 0, -50, 0, 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = One(c.r, c.g, c.b);
        HSLShift(b, c.hue, c.sat, c.light);
        ExpectNear(b.row(0)[0], c.er, c.eg, c.eb);
    }
}

TEST(Colour, HueSaturationValue)
{
    // Value is the largest channel, so removing saturation lifts the others to 200. Value +100
    // scales by 255 / 200, taking 100 to 127.5 and 50 to 63.75. At full saturation the smallest
    // channel is 0, and the middle one keeps its relative place: (100 - 50) / (200 - 50) * 200 =
    // 66.7, hence 67.
    struct Case {
        const char* name;
        int r, g, b;
        int hue, sat, value;
        int er, eg, eb;
    } cases[] = {
        {"red +120 is green", 255, 0, 0, 120, 0, 0, 0, 255, 0},
        {"saturation -100 keeps the value", 200, 100, 50, 0, -100, 0, 200, 200, 200},
        {"value -100 is black", 200, 100, 50, 0, 0, -100, 0, 0, 0},
        {"value +100 keeps saturation", 200, 100, 50, 0, 0, 100, 255, 128, 64},
        {"value -50 scales", 200, 100, 50, 0, 0, -50, 100, 50, 25},
        {"saturation is capped at full, hue kept", 200, 100, 50, 0, 100, 0, 200, 67, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = One(c.r, c.g, c.b);
        HSVShift(b, c.hue, c.sat, c.value);
        ExpectNear(b.row(0)[0], c.er, c.eg, c.eb);
    }
}

TEST(Colour, ContrastStretchesAroundMiddleGrey)
{
    // The expected values follow 127.5 + (in - 127.5) * slope, cut to 0..255. For amount 50 and
    // input 100 that is 127.5 - 27.5 * 2.414 = 61.1, hence 61.
    struct Case {
        int amount, in, out;
    } cases[] = {
        {-100, 0, 128}, {-100, 255, 128}, {-100, 77, 128}, // flat grey
        {100, 127, 0},  {100, 128, 255},                   // hard threshold
        {50, 64, 0},    {50, 100, 61},   {50, 200, 255},   // slope tan(3 pi / 8) = 2.414
        {-50, 0, 75},   {-50, 255, 180},                   // slope tan(pi / 8) = 0.414
        {1000, 100, 0}, {INT_MIN, 200, 128},               // clamped amounts
    };
    for (const Case& c : cases) {
        Bitmap b = One(c.in, c.in, c.in);
        Contrast(b, c.amount);
        ExpectNear(b.row(0)[0], c.out, c.out, c.out);
    }
}

TEST(Colour, LayerFormsSkipOnlyTheTransparentEndsOfRows)
{
    const std::uint32_t plain = MakePixel(200, 100, 50);
    Bitmap reference(1, 1, plain);
    HSLShift(reference, 40, 20, 10);
    Contrast(reference, 30);
    const std::uint32_t changed = reference.row(0)[0];
    // If the two operations left this colour alone, the loop below could not tell a changed pixel
    // from a skipped one.
    ASSERT_NE(changed, plain);

    // Each row: the visible pixels (alpha 9); the others are 0. Everything from
    // the first to the last visible pixel is worked on, gaps included.
    struct Row {
        // Positions are in ascending order, because front and back are read as the ends of the
        // span. Several ends lie on or next to a multiple of 16, and the empty list stands for a
        // fully transparent row.
        int width;
        std::vector<int> visible;
    } rows[] = {
        {6, {2, 4}}, {6, {}}, {6, {0}}, {6, {5}}, {40, {17, 33}}, {40, {0, 39}}, {40, {16}}, {70, {15, 16, 48}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << " wide, first visible "
                                        << (r.visible.empty() ? -1 : r.visible.front()));
        Layer l;
        l.reset(r.width, 1, plain, 0);
        for (int x : r.visible)
            l.alpha.row(0)[x] = 9;
        HSLShift(l, 40, 20, 10);
        Contrast(l, 30);
        for (int x = 0; x < r.width; ++x) {
            // With visible pixels 2 and 4, pixel 3 changes although its alpha is 0, while 0, 1 and
            // 5 stay plain.
            const bool inSpan = !r.visible.empty() && x >= r.visible.front() && x <= r.visible.back();
            ASSERT_EQ(l.bitmap.row(0)[x], inSpan ? changed : plain) << x;
        }
    }
    // Without a matching alpha plane the whole bitmap is worked on.
    Layer bare;
    // Only the bitmap is assigned, so the alpha plane keeps its default size and does not match.
    bare.bitmap = Bitmap(2, 1, plain);
    HSVShift(bare, 180, 0, 0);
    EXPECT_EQ(bare.bitmap.row(0)[1], MakePixel(50, 150, 200));
}

TEST(Colour, GreyAndNegative)
{
    Bitmap b = One(255, 0, 0);
    Plane p;
    Grey(b, p);
    ASSERT_EQ(p.width(), 1);
    EXPECT_EQ(p.row(0)[0], 77); // 0.299 * 255
    Grey(b);
    ExpectNear(b.row(0)[0], 77, 77, 77, 0);
    b = One(10, 20, 30);
    Negative(b);
    ExpectNear(b.row(0)[0], 245, 235, 225, 0);
    Plane q(2, 1, 3);
    Negative(q);
    EXPECT_EQ(q.row(0)[1], 252);
    // The plane still holds a pixel from the first call, so this also shows that an empty bitmap
    // clears old output.
    Bitmap empty;
    Grey(empty, p);
    EXPECT_TRUE(p.empty());
}

TEST(Colour, FusedShiftAndContrastEqualTheTwoCalls)
{
    // Rows wider than one slice of the fused sweep, with a transparent start.
    const Bitmap sampler = Sampler();
    Layer source;
    source.reset(2600, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2600; ++x) {
            // 7 shares no factor with the sampler's width of 576, so 576 neighbouring columns
            // visit each sampler pixel once. Adding y shifts the pattern from row to row.
            source.bitmap.row(y)[x] = sampler.row(0)[(x * 7 + y) % sampler.width()];
            // Rows 0, 1 and 2 begin with 0, 100 and 200 transparent pixels.
            source.alpha.row(y)[x] = x < 100 * y ? 0 : 255;
        }
    // The cases include neutral shifts, neutral contrast, both at once, and amounts beyond the
    // limits.
    struct Case {
        int hue, saturation, lightness, contrast;
    } cases[] = {
        {20, 15, 10, 20}, {0, 0, 30, -40}, {-170, 100, -100, 100}, {0, 0, 0, 50}, {90, 0, 0, 0}, {0, 0, 0, 0},
        {400, 250, -250, -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << "/" << c.saturation << "/" << c.lightness << "/" << c.contrast);
        Layer twoCalls = source;
        // The shift must come first. Lightness -100 followed by contrast -100 gives grey 128,
        // while the reverse order gives black.
        HSLShift(twoCalls, c.hue, c.saturation, c.lightness);
        Contrast(twoCalls, c.contrast);
        Layer fused = source;
        HSLShiftContrast(fused, c.hue, c.saturation, c.lightness, c.contrast);
        // Exact equality, so a rounding difference of a single level in the fused sweep fails.
        EXPECT_TRUE(fused.bitmap == twoCalls.bitmap);
    }
}
