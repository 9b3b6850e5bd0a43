#include "imaging/Geometry.h"
#include "imaging/Parallel.h"
#include "imaging/PixelMath.h"

#include <algorithm>
#include <climits>

#include <cmath>
#include <vector>

namespace imaging {

namespace {

using detail::ClampByte;

constexpr double kPi = 3.14159265358979323846;

// Number of counter-clockwise quarter turns (0..3) when degrees is a whole
// multiple of 90, else -1.
int QuarterTurns(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    for (int q = 0; q <= 4; ++q)
        if (std::fabs(d - 90.0 * q) < 1e-9)
            return q % 4;
    return -1;
}

// Exact pixel moves. Turn q = 1 is 90 degrees counter-clockwise on screen:
// the source's right column becomes the top row.
template <class Image>
Image TurnQuarters(const Image& src, int q)
{
    const int w = src.width(), h = src.height();
    if (q == 2) {
        Image out(w, h);
        for (int y = 0; y < h; ++y) {
            const auto* s = src.row(h - 1 - y);
            std::reverse_copy(s, s + w, out.row(y));
        }
        return out;
    }
    Image out(h, w); // out is h wide and w high
    constexpr int kTile = 32;
    for (int ty = 0; ty < w; ty += kTile) {
        for (int tx = 0; tx < h; tx += kTile) {
            const int yEnd = std::min(w, ty + kTile), xEnd = std::min(h, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                auto* d = out.row(y);
                if (q == 1) { // out(x, y) = src(w - 1 - y, x)
                    const int sx = w - 1 - y;
                    for (int x = tx; x < xEnd; ++x)
                        d[x] = src.row(x)[sx];
                } else { // q == 3: out(x, y) = src(y, h - 1 - x)
                    for (int x = tx; x < xEnd; ++x)
                        d[x] = src.row(h - 1 - x)[y];
                }
            }
        }
    }
    return out;
}

// Inverse mapping of an output pixel centre onto the source grid, where
// source pixel (i, j) has its centre at (i, j): u = u0 + x * du + y * dv ...
struct Mapping {
    double uRow0, vRow0; // u, v of output pixel (0, 0)
    double duX, dvX;     // change per output column
    double duY, dvY;     // change per output row
};

Mapping MakeMapping(int w, int h, int ow, int oh, double degrees)
{
    // Positive degrees turn counter-clockwise on screen (y pointing down).
    const double rad = degrees * kPi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double dx0 = 0.5 - ow / 2.0, dy0 = 0.5 - oh / 2.0;
    Mapping m;
    m.uRow0 = w / 2.0 - 0.5 + dx0 * c - dy0 * s;
    m.vRow0 = h / 2.0 - 0.5 + dx0 * s + dy0 * c;
    m.duX = c;
    m.dvX = s;
    m.duY = -s;
    m.dvY = c;
    return m;
}

// Columns [lo, hi) of a row where u0 + x * du lies in (a, b), widened by one
// pixel on each side and clipped to [0, n); the caller tests each pixel.
void SpanFor(double u0, double du, double a, double b, int n, int& lo, int& hi)
{
    if (std::fabs(du) < 1e-12) {
        if (u0 > a && u0 < b) {
            lo = 0;
            hi = n;
        } else {
            lo = hi = 0;
        }
        return;
    }
    double x1 = (a - u0) / du, x2 = (b - u0) / du;
    if (x1 > x2)
        std::swap(x1, x2);
    lo = detail::ClampRound(std::floor(x1) - 1, 0, n);
    hi = detail::ClampRound(std::ceil(x2) + 1, 0, n);
}

// The source as colour and alpha read together: sample(x, y) is the pixel
// with its alpha in the top byte (0xAARRGGBB).
struct Source {
    const std::uint32_t* colour;
    const std::uint8_t* alpha;
    int w, h;

    explicit Source(const Layer& l) : colour(l.bitmap.row(0)), alpha(l.alpha.row(0)), w(l.width()), h(l.height()) {}

    std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(w) + std::size_t(x); }

    // Colour from the nearest source pixel, alpha 0 outside the source.
    std::uint32_t edge(int x, int y) const
    {
        const bool inside = x >= 0 && y >= 0 && x < w && y < h;
        const std::size_t i = index(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
        return (colour[i] & 0x00FFFFFFu) | (inside ? std::uint32_t(alpha[i]) << 24 : 0u);
    }
};

// Bilinear sample of the 2 x 2 block at (x, y), which lies wholly inside.
inline std::uint32_t SampleInside(const Source& s, int x, int y, std::uint32_t fx, std::uint32_t fy)
{
    const std::size_t i = s.index(x, y);
#if defined(__SSE2__)
    // Colour pairs widened to 16-bit lanes, alpha put into the fourth lane of each pixel.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(64);
    __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.colour + i)), zero);
    __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.colour + i + s.w)), zero);
    const std::uint8_t* a = s.alpha + i;
    t = _mm_insert_epi16(_mm_insert_epi16(t, a[0], 3), a[1], 7);
    b = _mm_insert_epi16(_mm_insert_epi16(b, a[s.w], 3), a[s.w + 1], 7);
    const __m128i wy = _mm_set1_epi16(short((fy + 1) >> 1));
    const __m128i v = _mm_add_epi16(t, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, t), wy), half), 7));
    const __m128i wx = _mm_set1_epi16(short((fx + 1) >> 1));
    const __m128i d = _mm_sub_epi16(_mm_srli_si128(v, 8), v);
    const __m128i r = _mm_add_epi16(v, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(d, wx), half), 7));
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero)));
#else
    const std::uint32_t top[2] = {s.edge(x, y), s.edge(x + 1, y)};
    const std::uint32_t bottom[2] = {s.edge(x, y + 1), s.edge(x + 1, y + 1)};
    return detail::Bilerp(top, bottom, fx, fy);
#endif
}

// Output pixels [lo, hi) of one row; (U, V) is the source position of pixel
// lo in 32.32 fixed point and (du, dv) the step per pixel. The walk is a
// straight line, so it crosses the part where all four neighbours lie inside
// the source once: that run goes without bounds checks.
void RowSegment(const Source& s, long long U, long long V, long long du, long long dv, int lo, int hi,
                std::uint32_t* dc, std::uint8_t* da)
{
    const long long uEnd = (long long)(s.w - 1) << 32, vEnd = (long long)(s.h - 1) << 32;
    auto inside = [&](long long u, long long v) { return u >= 0 && v >= 0 && u < uEnd && v < vEnd; };
    // Steps from u that stay in [0, end) going by d (u itself inside).
    auto stepsLeft = [](long long u, long long d, long long end) -> long long {
        if (d > 0)
            return (end - 1 - u) / d + 1;
        if (d < 0)
            return u / -d + 1;
        return LLONG_MAX;
    };
    int x = lo;
    while (x < hi) {
        if (inside(U, V)) {
            const long long run = std::min({stepsLeft(U, du, uEnd), stepsLeft(V, dv, vEnd), (long long)(hi - x)});
            const int runEnd = x + int(run);
            for (; x < runEnd; ++x, U += du, V += dv) {
                const std::uint32_t r =
                    SampleInside(s, int(U >> 32), int(V >> 32), std::uint32_t(U >> 24) & 255u, std::uint32_t(V >> 24) & 255u);
                dc[x] = r | 0xFF000000u;
                da[x] = std::uint8_t(r >> 24);
            }
            continue;
        }
        const int x0 = int(U >> 32), y0 = int(V >> 32);
        if (x0 >= -1 && y0 >= -1 && x0 < s.w && y0 < s.h) { // partly inside: the soft edge
            const std::uint32_t fx = std::uint32_t(U >> 24) & 255u, fy = std::uint32_t(V >> 24) & 255u;
            const std::uint32_t top[2] = {s.edge(x0, y0), s.edge(x0 + 1, y0)};
            const std::uint32_t bottom[2] = {s.edge(x0, y0 + 1), s.edge(x0 + 1, y0 + 1)};
            const std::uint32_t r = detail::Bilerp(top, bottom, fx, fy);
            dc[x] = r | 0xFF000000u;
            da[x] = std::uint8_t(r >> 24);
        } // else wholly outside: stays transparent
        ++x;
        U += du;
        V += dv;
    }
}

// Output rows are walked in tiles so that the source reads stay in a small
// area of memory; a whole output row would touch a new source row every
// other pixel.
constexpr int kTile = 32;

void RotateBilinear(const Layer& src, double degrees, Bitmap& outB, Plane& outA)
{
    const int w = src.width(), h = src.height(), ow = outB.width(), oh = outB.height();
    const Source source(src);
    const Mapping m = MakeMapping(w, h, ow, oh, degrees);
    constexpr double kOne = 4294967296.0; // 32.32 fixed point
    const long long du = std::llround(m.duX * kOne), dv = std::llround(m.dvX * kOne);
    const int bands = (oh + kTile - 1) / kTile;

    ParallelRows(bands, (long long)ow * kTile, [&](int b0, int b1) {
        int spanLo[kTile], spanHi[kTile];
        for (int band = b0; band < b1; ++band) {
            const int yStart = band * kTile, yEnd = std::min(oh, yStart + kTile);
            int bandLo = ow, bandHi = 0;
            for (int y = yStart; y < yEnd; ++y) {
                int lo1, hi1, lo2, hi2;
                SpanFor(m.uRow0 + y * m.duY, m.duX, -1.0, double(w), ow, lo1, hi1);
                SpanFor(m.vRow0 + y * m.dvY, m.dvX, -1.0, double(h), ow, lo2, hi2);
                spanLo[y - yStart] = std::max(lo1, lo2);
                spanHi[y - yStart] = std::min(hi1, hi2);
                if (spanLo[y - yStart] < spanHi[y - yStart]) {
                    bandLo = std::min(bandLo, spanLo[y - yStart]);
                    bandHi = std::max(bandHi, spanHi[y - yStart]);
                }
            }
            for (int tx = bandLo; tx < bandHi; tx += kTile) {
                for (int y = yStart; y < yEnd; ++y) {
                    const int lo = std::max(spanLo[y - yStart], tx);
                    const int hi = std::min(spanHi[y - yStart], tx + kTile);
                    if (lo >= hi)
                        continue;
                    const double u0 = m.uRow0 + y * m.duY, v0 = m.vRow0 + y * m.dvY;
                    long long U = std::llround((u0 + lo * m.duX) * kOne);
                    long long V = std::llround((v0 + lo * m.dvX) * kOne);
                    RowSegment(source, U, V, du, dv, lo, hi, outB.row(y), outA.row(y));
                }
            }
        }
    });
}

void CubicWeights(double f, double wt[4])
{
    auto k = [](double x) {
        constexpr double a = -0.5;
        x = std::fabs(x);
        if (x < 1.0)
            return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
        if (x < 2.0)
            return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
        return 0.0;
    };
    for (int i = 0; i < 4; ++i)
        wt[i] = k(f - (i - 1));
}

void RotateBicubic(const Layer& src, double degrees, Bitmap& outB, Plane& outA)
{
    const int w = src.width(), h = src.height(), ow = outB.width(), oh = outB.height();
    const Source source(src);
    const Mapping m = MakeMapping(w, h, ow, oh, degrees);

    ParallelRows(oh, (long long)ow * 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double u0 = m.uRow0 + y * m.duY, v0 = m.vRow0 + y * m.dvY;
            int lo1, hi1, lo2, hi2;
            SpanFor(u0, m.duX, -2.0, w + 1.0, ow, lo1, hi1);
            SpanFor(v0, m.dvX, -2.0, h + 1.0, ow, lo2, hi2);
            const int lo = std::max(lo1, lo2), hi = std::min(hi1, hi2);
            std::uint32_t* dc = outB.row(y);
            std::uint8_t* da = outA.row(y);
            for (int x = lo; x < hi; ++x) {
                const double u = u0 + x * m.duX, v = v0 + x * m.dvX;
                if (!(u > -2.0 && v > -2.0 && u < w + 1.0 && v < h + 1.0))
                    continue;
                const int x0 = int(std::floor(u)), yy0 = int(std::floor(v));
                double wx[4], wy[4];
                CubicWeights(u - x0, wx);
                CubicWeights(v - yy0, wy);
                double acc[4] = {0, 0, 0, 0};
                for (int j = 0; j < 4; ++j) {
                    for (int i = 0; i < 4; ++i) {
                        const std::uint32_t p = source.edge(x0 - 1 + i, yy0 - 1 + j);
                        const double wgt = wx[i] * wy[j];
                        acc[0] += wgt * double(p & 255u);
                        acc[1] += wgt * double((p >> 8) & 255u);
                        acc[2] += wgt * double((p >> 16) & 255u);
                        acc[3] += wgt * double(p >> 24);
                    }
                }
                const int a = ClampByte(int(std::lround(acc[3])));
                if (a == 0)
                    continue;
                dc[x] = 0xFF000000u | (std::uint32_t(ClampByte(int(std::lround(acc[2])))) << 16) |
                        (std::uint32_t(ClampByte(int(std::lround(acc[1])))) << 8) |
                        std::uint32_t(ClampByte(int(std::lround(acc[0]))));
                da[x] = std::uint8_t(a);
            }
        }
    });
}

} // namespace

void RotatedSize(int w, int h, double degrees, int& outW, int& outH)
{
    if (w <= 0 || h <= 0) {
        outW = outH = 0;
        return;
    }
    outW = w;
    outH = h;
    if (!std::isfinite(degrees))
        return;
    const int q = QuarterTurns(degrees);
    if (q >= 0) {
        if (q % 2)
            std::swap(outW, outH);
        return;
    }
    const double rad = degrees * kPi / 180.0;
    const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    // A hair below one half rounds down, so 1500 at 30 degrees gives 2049, not 2050.
    outW = detail::ClampRound(w * c + h * s - 1e-6, 1, INT_MAX);
    outH = detail::ClampRound(w * s + h * c - 1e-6, 1, INT_MAX);
}

void Rotate(Layer& layer, double degrees, RotateQuality quality)
{
    if (!std::isfinite(degrees))
        return;
    layer.ensureAlpha();
    const int q = QuarterTurns(degrees);
    if (layer.empty() || q == 0) {
        layer.fitDisplayToBitmap();
        return;
    }
    if (q > 0) {
        layer.bitmap = TurnQuarters(layer.bitmap, q);
        layer.alpha = TurnQuarters(layer.alpha, q);
        layer.fitDisplayToBitmap();
        return;
    }
    int ow, oh;
    RotatedSize(layer.width(), layer.height(), degrees, ow, oh);
    if (!SizeAllowed(ow, oh))
        return; // too big to make: the picture stays as it was
    Bitmap outB(ow, oh, 0xFF000000u);
    Plane outA(ow, oh, 0);
    if (quality == RotateQuality::Bicubic)
        RotateBicubic(layer, degrees, outB, outA);
    else
        RotateBilinear(layer, degrees, outB, outA);
    layer.bitmap = std::move(outB);
    layer.alpha = std::move(outA);
    layer.fitDisplayToBitmap();
}

} // namespace imaging
