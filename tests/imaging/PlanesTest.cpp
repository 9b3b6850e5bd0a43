#include "imaging/Planes.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using namespace imaging;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi() { return 3.14159265358979323846; }

Plane Numbered(int w, int h, int start = 1)
{
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.row(y)[x] = std::uint8_t(start + x + 10 * y);
    return p;
}

int Count(const Plane& p, std::uint8_t v)
{
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            n += p.row(y)[x] == v;
    return n;
}

} // namespace

TEST(Blur, FlatPlanesStayExactlyFlat)
{
    for (std::uint8_t v : {0, 1, 128, 255}) {
        for (double radius : {0.1, 1.6, 5.0, 40.0, 1e9}) {
            for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {64, 33}}) {
                Plane p(w, h, v);
                GaussianBlur(p, radius);
                EXPECT_EQ(Count(p, v), w * h) << int(v) << " r=" << radius << " " << w << "x" << h;
            }
        }
    }
}

TEST(Blur, NoRadiusIsTheIdentity)
{
    for (double radius : {0.0, -3.0, kNaN, kInf, -kInf, 0.01}) {
        Plane p = Numbered(9, 7);
        GaussianBlur(p, radius);
        EXPECT_EQ(p, Numbered(9, 7)) << radius;
    }
}

TEST(Blur, SpreadsEvenlyAndClampsEdges)
{
    Plane p(21, 21, 0);
    p.row(10)[10] = 255;
    GaussianBlur(p, 1.6);
    const int centre = p.row(10)[10];
    EXPECT_LT(centre, 255);
    EXPECT_GT(centre, 0);
    // Symmetric about the centre in both directions and along the diagonal.
    for (int d = 1; d <= 5; ++d) {
        EXPECT_EQ(p.row(10)[10 - d], p.row(10)[10 + d]) << d;
        EXPECT_EQ(p.row(10 - d)[10], p.row(10 + d)[10]) << d;
        EXPECT_EQ(p.row(10)[10 + d], p.row(10 + d)[10]) << d;
        EXPECT_LE(p.row(10)[10 + d], p.row(10)[10 + d - 1]) << d;
    }
    // A soft mask edge: with clamped edges the white side touching the border
    // stays white there (nothing dark is pulled in from outside).
    Plane edge(30, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 15; x < 30; ++x)
            edge.row(y)[x] = 255;
    GaussianBlur(edge, 2.0);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(edge.row(y)[29], 255);
        EXPECT_EQ(edge.row(y)[0], 0);
        EXPECT_GT(edge.row(y)[15], 128);
        EXPECT_LT(edge.row(y)[14], 128);
    }
}

// Only the part of a plane near its content can change, so the blur works
// there alone. A plane whose top-left pixel differs from the rest is blurred
// whole; far from that pixel it must come out as the same plane without it.
TEST(Blur, WorkingNearTheContentGivesWhatTheWholePlaneGives)
{
    const struct {
        const char* name;
        int w, h;
        std::uint8_t background;
        std::vector<std::array<int, 5>> boxes; // x, y, w, h, value
        double radius;
    } cases[] = {
        {"hole in the middle", 90, 70, 255, {{30, 20, 25, 30, 0}}, 1.6},
        {"hole at the right edge", 90, 70, 255, {{80, 30, 10, 20, 0}}, 2.0},
        {"hole at the bottom right corner", 90, 70, 255, {{84, 60, 6, 10, 40}}, 1.6},
        {"shapes far apart", 120, 80, 0, {{20, 10, 5, 5, 255}, {100, 60, 9, 12, 128}}, 1.2},
        {"one pixel", 60, 50, 200, {{40, 30, 1, 1, 3}}, 3.3},
        {"radius wider than the plane is high", 150, 30, 255, {{90, 12, 4, 4, 0}}, 20.0},
    };
    for (const auto& c : cases) {
        Plane p(c.w, c.h, c.background);
        for (const auto& [x, y, w, h, v] : c.boxes)
            for (int yy = y; yy < y + h; ++yy)
                for (int xx = x; xx < x + w; ++xx)
                    p.row(yy)[xx] = std::uint8_t(v);
        Plane whole = p;
        whole.row(0)[0] = std::uint8_t(c.background ^ 0x55);
        GaussianBlur(p, c.radius);
        GaussianBlur(whole, c.radius);
        const int reach = int(std::ceil(3.0 * std::min(c.radius, 250.0))) + 1;
        int compared = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                if (x <= reach && y <= reach)
                    continue;
                ASSERT_EQ(p.row(y)[x], whole.row(y)[x]) << c.name << " at " << x << ", " << y;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0) << c.name;
    }
}

TEST(PlaneRop, ClipsToBothPlanesWithNegativeOrigins)
{
    struct Case {
        int dx, dy, w, h, sx, sy;
    } cases[] = {
        {0, 0, 4, 3, 0, 0},     {1, 1, 4, 3, 0, 0},   {-2, -1, 4, 3, 0, 0}, {0, 0, 4, 3, -1, -2},
        {2, 0, 9, 9, 1, 1},     {-3, 2, 10, 10, 2, -1}, {5, 0, 2, 2, 0, 0},  {0, 0, 0, 3, 0, 0},
        {0, 0, -2, 3, 0, 0},    {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0}, {0, 0, INT_MAX, INT_MAX, INT_MIN, 1},
        {INT_MAX, 0, 5, 5, 0, 0},
    };
    const RasterOp ops[] = {RasterOp::And, RasterOp::Or, RasterOp::Copy, RasterOp::Zero};
    const Plane src = Numbered(4, 3, 100);
    for (const Case& c : cases) {
        for (RasterOp op : ops) {
            SCOPED_TRACE(testing::Message() << "op " << int(op) << " at " << c.dx << "," << c.dy << " " << c.w << "x"
                                            << c.h << " from " << c.sx << "," << c.sy);
            Plane dst = Numbered(5, 4, 7);
            PlaneRop(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, op);
            // Pixel by pixel: block point (i, j) lands at (dx + i, dy + j) and
            // reads (sx + i, sy + j); only points inside both planes count
            // (inside dst alone for Zero, which reads nothing).
            const Plane before = Numbered(5, 4, 7);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x) {
                    const long long i = (long long)x - c.dx, j = (long long)y - c.dy;
                    const long long sx = c.sx + i, sy = c.sy + j;
                    const bool inBlock = i >= 0 && j >= 0 && i < c.w && j < c.h;
                    const bool inSrc = sx >= 0 && sy >= 0 && sx < 4 && sy < 3;
                    int want = before.row(y)[x];
                    if (inBlock && op == RasterOp::Zero)
                        want = 0;
                    else if (inBlock && inSrc) {
                        const int s = src.row(int(sy))[sx];
                        want = op == RasterOp::And ? (want & s) : op == RasterOp::Or ? (want | s) : s;
                    }
                    ASSERT_EQ(dst.row(y)[x], want) << x << "," << y;
                }
        }
    }
}

TEST(PlaneRop, WholePlaneFormAndOverlapWithinOnePlane)
{
    Plane dst(4, 4, 0xF0);
    PlaneRop(dst, -1, 2, Plane(3, 3, 0x0F), RasterOp::Or);
    EXPECT_EQ(dst.row(1)[0], 0xF0);
    EXPECT_EQ(dst.row(2)[0], 0xFF);
    EXPECT_EQ(dst.row(3)[1], 0xFF);
    EXPECT_EQ(dst.row(3)[2], 0xF0);

    // Shifting a plane onto itself reads the old values, not ones just written.
    Plane p = Numbered(6, 1);
    PlaneRop(p, 1, 0, 5, 1, p, 0, 0, RasterOp::Copy);
    const std::uint8_t expected[] = {1, 1, 2, 3, 4, 5};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(p.row(0)[x], expected[x]) << x;
}

// ANDing into a plane that is all 255 gives the source's bytes: shared with
// the source when the whole plane is covered, written otherwise.
TEST(PlaneRop, AndIntoAnOpaquePlaneGivesTheSource)
{
    const Plane src = Numbered(9, 7);
    const struct {
        const char* name;
        Plane dst;
        int dx, dy;
        Plane source;
        bool shared;
    } cases[] = {
        {"whole plane", Plane(9, 7, 255), 0, 0, src, true},
        {"one byte not 255", [] { Plane p(9, 7, 255); p.row(6)[8] = 0xFE; return p; }(), 0, 0, src, false},
        {"moved by one", Plane(9, 7, 255), 1, 0, src, false},
        {"source of another size", Plane(9, 7, 255), 0, 0, Numbered(10, 7), false},
    };
    for (const auto& c : cases) {
        Plane dst = c.dst;
        PlaneRop(dst, c.dx, c.dy, c.source, RasterOp::And);
        EXPECT_EQ(dst.sharesPixelsWith(c.source), c.shared) << c.name;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const int sx = x - c.dx;
                const int want = sx < 0 ? c.dst.row(y)[x] : c.dst.row(y)[x] & c.source.row(y)[sx];
                ASSERT_EQ(dst.row(y)[x], want) << c.name << " at " << x << "," << y;
            }
    }
    // The shared result written later leaves the source alone.
    Plane dst(9, 7, 255);
    PlaneRop(dst, 0, 0, src, RasterOp::And);
    dst.row(3)[3] = 0;
    EXPECT_EQ(src, Numbered(9, 7));
}

// The box is found eight bytes at a time; pixels at every place across rows
// of widths around that step must still be found exactly.
TEST(BoxOfOtherValues, FindsPixelsAtEveryPlaceAcrossTheRow)
{
    for (int w : {1, 7, 8, 9, 15, 16, 17, 33}) {
        for (int x = 0; x < w; ++x) {
            for (int x2 : {x, w - 1 - x}) {
                Plane p(w, 5, 255);
                p.row(1)[x] = 0;
                p.row(3)[x2] = 254;
                Rect box;
                ASSERT_TRUE(BoxOfOtherValues(p, 255, box)) << w << " " << x;
                EXPECT_EQ(box.left, std::min(x, x2)) << w << " " << x << " " << x2;
                EXPECT_EQ(box.right, std::max(x, x2)) << w << " " << x << " " << x2;
                EXPECT_EQ(box.top, 1);
                EXPECT_EQ(box.bottom, 3);
            }
        }
    }
    // Large enough to be looked at on several threads: the parts found in
    // rows far apart make one box.
    Plane large(400, 400, 255);
    large.row(5)[390] = 1;
    large.row(390)[7] = 2;
    large.row(200)[200] = 3;
    Rect box;
    ASSERT_TRUE(BoxOfOtherValues(large, 255, box));
    EXPECT_EQ(box.left, 7);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 390);
    EXPECT_EQ(box.bottom, 390);

    Rect untouched{1, 2, 3, 4};
    EXPECT_FALSE(BoxOfOtherValues(Plane(400, 400, 9), 9, untouched));
    EXPECT_FALSE(BoxOfOtherValues(Plane(17, 3, 9), 9, untouched));
    EXPECT_FALSE(BoxOfOtherValues(Plane(), 0, untouched));
    EXPECT_EQ(untouched.left, 1);
    EXPECT_EQ(untouched.bottom, 4);
}

TEST(FillRect, Clipped)
{
    Plane p(5, 4, 0);
    FillRect(p, -2, 1, 4, 100, 9);
    EXPECT_EQ(Count(p, 9), 2 * 3);
    EXPECT_EQ(p.row(1)[1], 9);
    EXPECT_EQ(p.row(1)[2], 0);
    FillRect(p, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 3);
    FillRect(p, INT_MAX, 0, INT_MAX, 1, 3);
    EXPECT_EQ(Count(p, 3), 0);
}

TEST(FillEllipse, AntiAliasedDiscCoversItsBox)
{
    // Brush size s paints the box (X - s, Y - s, 2s, 2s).
    for (int s : {1, 3, 10, 50}) {
        SCOPED_TRACE(s);
        Plane p(120, 120, 0);
        FillEllipse(p, 60 - s, 60 - s, 2 * s, 2 * s, 255);
        // Across the middle row the disc is 2s pixels wide, fully covered.
        int full = 0, soft = 0;
        for (int x = 0; x < 120; ++x) {
            full += p.row(59)[x] == 255;
            soft += p.row(59)[x] > 0 && p.row(59)[x] < 255;
        }
        EXPECT_GE(full + soft, 2 * s);
        EXPECT_LE(full + soft, 2 * s + 2);
        EXPECT_EQ(p.row(59)[60 - s - 1], 0);
        EXPECT_EQ(p.row(59)[60 + s], 0);
        // Covered area close to pi s^2.
        double area = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                area += p.row(y)[x] / 255.0;
        EXPECT_NEAR(area, kPi() * s * s, 0.05 * kPi() * s * s + 1);
        // Corners of the box lie outside the disc (at size 1 each of the four
        // pixels is mostly covered).
        if (s > 1) {
            EXPECT_LT(p.row(60 - s)[60 - s], 128);
        }
    }
    // Painting moves each pixel towards the value by its coverage.
    Plane p(10, 10, 200);
    FillEllipse(p, 2, 2, 6, 6, 0);
    EXPECT_EQ(p.row(5)[5], 0);
    EXPECT_EQ(p.row(0)[0], 200);
    bool between = false;
    for (int x = 0; x < 10; ++x)
        between |= p.row(2)[x] > 0 && p.row(2)[x] < 200;
    EXPECT_TRUE(between);
}

TEST(FillEllipse, ClippedAndHostile)
{
    Plane p(10, 10, 0);
    FillEllipse(p, -5, -5, 10, 10, 255); // a quarter inside
    EXPECT_EQ(p.row(0)[0], 255);
    EXPECT_EQ(p.row(9)[9], 0);
    const Plane before = p;
    for (auto [x, y, w, h] : {std::tuple{kNaN, 0.0, 5.0, 5.0}, {0.0, 0.0, kInf, 5.0}, {0.0, 0.0, 0.0, 5.0},
                              {0.0, 0.0, -5.0, 5.0}, {1e300, 1e300, 5.0, 5.0}})
        FillEllipse(p, x, y, w, h, 77);
    EXPECT_EQ(p, before);
    FillEllipse(p, -1e300, -1e300, 2e300, 2e300, 77); // centred on the plane, covers it all
    EXPECT_EQ(Count(p, 77), 100);
}

TEST(FillPolygon, PixelCentresEvenOdd)
{
    // Triangle: pixel centres inside are set.
    Plane p(8, 8, 0);
    FillPolygon(p, {{0, 0}, {8, 0}, {0, 8}}, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(p.row(y)[x], (x + 0.5) + (y + 0.5) < 8 ? 255 : 0) << x << "," << y;

    // One outline going round a square twice in opposite senses around an
    // inner square: the inner part is enclosed twice and stays unfilled.
    Plane ring(10, 10, 0);
    FillPolygon(ring, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}}, 255);
    EXPECT_EQ(ring.row(1)[1], 255);
    EXPECT_EQ(ring.row(5)[5], 0);
    EXPECT_EQ(ring.row(8)[5], 255);
    EXPECT_EQ(Count(ring, 255), 100 - 16);

    // A self-crossing star: the middle pentagon is enclosed twice.
    Plane star(100, 100, 0);
    std::vector<PointF> pts;
    for (int i = 0; i < 5; ++i) {
        const double a = -kPi() / 2 + i * 4 * kPi() / 5;
        pts.push_back({50 + 45 * std::cos(a), 50 + 45 * std::sin(a)});
    }
    FillPolygon(star, pts, 200);
    EXPECT_EQ(star.row(50)[50], 0);
    EXPECT_EQ(star.row(12)[50], 200); // top point

    // Clipping, too few points, non-finite points.
    Plane q(6, 6, 1);
    FillPolygon(q, {{-100, -100}, {1e12, -100}, {1e12, 1e12}, {-100, 1e12}}, 9);
    EXPECT_EQ(Count(q, 9), 36);
    const Plane before = q;
    FillPolygon(q, {{0, 0}, {5, 5}}, 3);
    FillPolygon(q, {{0, 0}, {5, 0}, {kNaN, 5}}, 3);
    FillPolygon(q, {}, 3);
    EXPECT_EQ(q, before);
}
