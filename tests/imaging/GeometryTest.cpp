#include "imaging/Geometry.h"
#include "imaging/Parallel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace imaging;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A layer whose every pixel is distinct: colour encodes (x, y), alpha x + y.
Layer Numbered(int w, int h)
{
    Layer l;
    l.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            l.bitmap.row(y)[x] = MakePixel(x, y, 7);
            l.alpha.row(y)[x] = std::uint8_t(x + 10 * y);
        }
    return l;
}

Layer Flat(int w, int h, std::uint32_t colour, std::uint8_t alpha = 255)
{
    Layer l;
    l.reset(w, h, colour, alpha);
    return l;
}

} // namespace

TEST(Crop, RightAndBottomAreInclusiveAndClipped)
{
    struct Case {
        Rect r;
        int w, h;      // expected size
        int srcX, srcY; // source pixel now at (0, 0)
    } cases[] = {
        {{0, 0, 4, 2}, 5, 3, 0, 0},                    // whole picture
        {{1, 1, 2, 2}, 2, 2, 1, 1},                    // inside
        {{3, 1, 3, 1}, 1, 1, 3, 1},                    // one pixel
        {{-5, -5, 1, 0}, 2, 1, 0, 0},                  // reaching past the top left
        {{2, 1, 100, 100}, 3, 2, 2, 1},                // reaching past the bottom right
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 5, 3, 0, 0},
        {{5, 0, 9, 2}, 0, 0, 0, 0},                    // wholly outside
        {{3, 1, 2, 2}, 0, 0, 0, 0},                    // right before left
        {{0, 0, -1, -1}, 0, 0, 0, 0},                  // the empty default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom);
        Layer l = Numbered(5, 3);
        l.displayWidth = 50; // a stretched layer: the crop fits the display to the new size
        Crop(l, c.r);
        ASSERT_EQ(l.width(), c.w);
        ASSERT_EQ(l.height(), c.h);
        EXPECT_EQ(l.alpha.width(), c.w);
        EXPECT_EQ(l.alpha.height(), c.h);
        EXPECT_EQ(l.displayWidth, c.w);
        EXPECT_EQ(l.displayHeight, c.h);
        if (c.w > 0) {
            EXPECT_EQ(l.bitmap.row(0)[0], MakePixel(c.srcX, c.srcY, 7));
            EXPECT_EQ(l.alpha.row(0)[0], c.srcX + 10 * c.srcY);
            EXPECT_EQ(l.bitmap.row(c.h - 1)[c.w - 1], MakePixel(c.srcX + c.w - 1, c.srcY + c.h - 1, 7));
        }
    }
}

TEST(Rotate, QuarterTurnsAreExactPixelMoves)
{
    // Counter-clockwise on screen: the top-right pixel of the source becomes
    // the top-left pixel after +90.
    const Layer src = Numbered(3, 2);
    auto turnOnce = [](const Layer& l) { // reference: out(x, y) = in(w - 1 - y, x)
        Layer out;
        out.reset(l.height(), l.width());
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                out.bitmap.row(y)[x] = l.bitmap.row(x)[l.width() - 1 - y];
                out.alpha.row(y)[x] = l.alpha.row(x)[l.width() - 1 - y];
            }
        return out;
    };
    const Layer once = turnOnce(src);
    ASSERT_EQ(once.bitmap.row(0)[0], MakePixel(2, 0, 7));
    const Layer twice = turnOnce(once), thrice = turnOnce(twice);

    struct Case {
        double degrees;
        const Layer* expected;
    } cases[] = {{0, &src}, {90, &once}, {180, &twice}, {270, &thrice}, {-90, &thrice},
                 {450, &once}, {-270, &once}, {360, &src}, {-720, &src}, {1e9 * 360.0 + 180, &twice}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Layer l = src;
        l.posX = -4;
        Rotate(l, c.degrees);
        EXPECT_EQ(l.bitmap, c.expected->bitmap);
        EXPECT_EQ(l.alpha, c.expected->alpha);
        EXPECT_EQ(l.displayWidth, c.expected->width());
        EXPECT_EQ(l.posX, -4); // the position is unchanged
        // A plane alone turns as a layer's alpha does.
        Plane p = src.alpha;
        RotateQuarters(p, int(std::fmod(c.degrees, 360.0)));
        EXPECT_EQ(p, c.expected->alpha);
    }
}

TEST(Rotate, AnyAngleFillsTheBoundingBoxCounterClockwise)
{
    for (RotateQuality q : {RotateQuality::Bilinear, RotateQuality::Bicubic}) {
        SCOPED_TRACE(int(q));
        // A flat picture with a marker in its right end, turned by 30 degrees.
        Layer l = Flat(120, 40, MakePixel(10, 200, 30));
        for (int y = 15; y < 25; ++y)
            for (int x = 110; x < 120; ++x)
                l.bitmap.row(y)[x] = MakePixel(250, 0, 0);
        Rotate(l, 30, q);
        int ew, eh;
        RotatedSize(120, 40, 30, ew, eh);
        ASSERT_EQ(l.width(), ew);
        ASSERT_EQ(l.height(), eh);
        EXPECT_EQ(l.displayWidth, ew);
        // Corners of the bounding box lie outside the turned picture.
        for (auto [x, y] : {std::pair{0, 0}, {ew - 1, 0}, {0, eh - 1}, {ew - 1, eh - 1}})
            EXPECT_EQ(l.alpha.row(y)[x], 0) << x << "," << y;
        // The middle is opaque and keeps its colour exactly.
        EXPECT_EQ(l.alpha.row(eh / 2)[ew / 2], 255);
        EXPECT_EQ(l.bitmap.row(eh / 2)[ew / 2], MakePixel(10, 200, 30));
        // The marker moved up and stayed right of the middle: counter-clockwise.
        int sumX = 0, sumY = 0, n = 0;
        for (int y = 0; y < eh; ++y)
            for (int x = 0; x < ew; ++x)
                if (PixelR(l.bitmap.row(y)[x]) > 200 && l.alpha.row(y)[x] == 255)
                    sumX += x, sumY += y, ++n;
        ASSERT_GT(n, 0);
        const double mx = double(sumX) / n - ew / 2.0, my = double(sumY) / n - eh / 2.0;
        EXPECT_NEAR(mx, 55 * std::cos(kPi / 6), 3);
        EXPECT_NEAR(my, -55 * std::sin(kPi / 6), 3);
        // Soft edge: partly covered pixels exist, and their colour is the
        // picture's own (no dark fringe from outside).
        bool soft = false;
        for (int x = 0; x < ew; ++x) {
            const int a = l.alpha.row(eh / 2)[x];
            if (a > 0 && a < 255) {
                soft = true;
                EXPECT_EQ(PixelG(l.bitmap.row(eh / 2)[x]), 200);
            }
        }
        EXPECT_TRUE(soft);
    }
}

TEST(Rotate, SizesAndHostileAngles)
{
    struct Case {
        int w, h;
        double degrees;
        int ew, eh;
    } cases[] = {
        {1500, 1500, 30, 2049, 2049},
        {200, 100, 90, 100, 200},
        {200, 100, -45, 212, 212},
        {200, 100, 1e-12, 200, 100},
        {0, 10, 30, 0, 0},
        {200, 100, std::numeric_limits<double>::quiet_NaN(), 200, 100},
        {200, 100, std::numeric_limits<double>::infinity(), 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.degrees);
        int w = -1, h = -1;
        RotatedSize(c.w, c.h, c.degrees, w, h);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
    // Rotating by a non-finite angle changes nothing.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        Layer l = Numbered(5, 3);
        const Layer before = l;
        Rotate(l, bad);
        EXPECT_EQ(l.bitmap, before.bitmap);
        EXPECT_EQ(l.alpha, before.alpha);
    }
}

TEST(Resample, SizeRules)
{
    // A size is made as asked or not at all: nothing past a cap comes out
    // at some other size.
    struct Case {
        int w, h, ew, eh;
    } cases[] = {
        {0, 5, 0, 0}, {5, 0, 0, 0}, {-3, 4, 0, 0}, {INT_MIN, INT_MIN, 0, 0},
        {7, 3, 7, 3}, {1, 1, 1, 1}, {kMaxSide, 1, kMaxSide, 1}, {kMaxSide + 1, 1, 0, 0},
        {INT_MAX, 1, 0, 0}, {20000, 10000, 20000, 10000}, {20000, 10001, 0, 0}, {kMaxSide, kMaxSide / 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        int w = c.w, h = c.h;
        ResampleSize(w, h);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
    // A refused size makes an empty picture, whatever the filter.
    for (Filter f : {Filter::FastLinear, Filter::Bicubic, Filter::Lanczos3}) {
        const Layer l = Numbered(7, 3);
        EXPECT_TRUE(Resampled(l, 20000, 15000, f).empty());
        EXPECT_TRUE(Resampled(l.bitmap, kMaxSide + 1, 2, f).empty());
        EXPECT_TRUE(Resampled(l.alpha, 2, kMaxSide + 1, f).empty());
    }

    // The layer follows the rule; the display size follows the layer.
    for (Filter f : {Filter::FastLinear, Filter::Bicubic, Filter::Lanczos3}) {
        Layer l = Numbered(7, 3);
        Resample(l, 0, 9, f);
        EXPECT_TRUE(l.empty());
        EXPECT_TRUE(l.alpha.empty());
        l = Numbered(7, 3);
        const Layer before = l;
        Resample(l, 7, 3, f); // same size: identity
        EXPECT_EQ(l.bitmap, before.bitmap);
        EXPECT_EQ(l.alpha, before.alpha);
        Resample(l, 11, 2, f);
        EXPECT_EQ(l.width(), 11);
        EXPECT_EQ(l.alpha.height(), 2);
        EXPECT_EQ(l.displayWidth, 11);
    }
}

TEST(Resample, FlatStaysFlatAndRampsStayInOrder)
{
    struct Case {
        int w, h;
    } sizes[] = {{1, 1}, {3, 2}, {25, 25}, {97, 13}, {300, 1}, {1, 300}};
    for (Filter f : {Filter::FastLinear, Filter::Bicubic, Filter::Lanczos3}) {
        for (const Case& c : sizes) {
            SCOPED_TRACE(testing::Message() << int(f) << " " << c.w << "x" << c.h);
            const Layer flat = Flat(50, 40, MakePixel(200, 17, 255), 128);
            const Layer out = Resampled(flat, c.w, c.h, f);
            const Layer expected = Flat(c.w, c.h, MakePixel(200, 17, 255), 128);
            EXPECT_EQ(out.bitmap, expected.bitmap);
            EXPECT_EQ(out.alpha, expected.alpha);
        }
        // A left-to-right ramp halved keeps rising and keeps its ends.
        Plane ramp(256, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 256; ++x)
                ramp.row(y)[x] = std::uint8_t(x);
        const Plane half = Resampled(ramp, 128, 2, f);
        for (int x = 1; x < 128; ++x)
            EXPECT_LE(half.row(1)[x - 1], half.row(1)[x]) << int(f) << " " << x;
        EXPECT_LE(half.row(0)[0], 2);
        EXPECT_GE(half.row(0)[127], 253);
    }
}

TEST(Resample, LayerMovesColourAndAlphaAsTheirOwnResamples)
{
    // Colour and alpha resampled together must match each resampled alone.
    Layer l;
    l.reset(37, 23);
    std::uint32_t seed = 7;
    for (int y = 0; y < l.height(); ++y)
        for (int x = 0; x < l.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            l.bitmap.row(y)[x] = 0xFF000000u | (seed >> 8);
            l.alpha.row(y)[x] = std::uint8_t(seed >> 3);
        }
    struct Case {
        int w, h;
    } sizes[] = {{18, 11}, {80, 50}, {37, 9}, {9, 23}, {60, 12}, {12, 60}, {1, 1}};
    for (const Case& c : sizes) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const Layer both = Resampled(l, c.w, c.h, Filter::FastLinear);
        const Bitmap colour = Resampled(l.bitmap, c.w, c.h, Filter::FastLinear);
        const Plane alpha = Resampled(l.alpha, c.w, c.h, Filter::FastLinear);
        ASSERT_EQ(both.width(), c.w);
        ASSERT_EQ(both.alpha.height(), c.h);
        EXPECT_EQ(both.bitmap, colour);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_NEAR(both.alpha.row(y)[x], alpha.row(y)[x], 1) << x << "," << y;
    }
}

TEST(Flip, MirrorsColourAndAlphaTogether)
{
    Layer l = Numbered(3, 2);
    FlipHorizontal(l);
    EXPECT_EQ(l.bitmap.row(1)[0], MakePixel(2, 1, 7));
    EXPECT_EQ(l.alpha.row(1)[0], 12);
    FlipHorizontal(l);
    EXPECT_EQ(l.bitmap, Numbered(3, 2).bitmap);
    FlipVertical(l);
    EXPECT_EQ(l.bitmap.row(0)[2], MakePixel(2, 1, 7));
    EXPECT_EQ(l.alpha.row(0)[2], 12);
}

TEST(Rotate, ResultsDoNotDependOnThreads)
{
    const int saved = MaxThreads();
    SetMaxThreads(1);
    Layer one = Numbered(300, 200);
    Rotate(one, 17);
    SetMaxThreads(3);
    Layer three = Numbered(300, 200);
    Rotate(three, 17);
    EXPECT_EQ(one.bitmap, three.bitmap);
    EXPECT_EQ(one.alpha, three.alpha);
    SetMaxThreads(saved);
}
