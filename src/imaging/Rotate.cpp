#include "imaging/Geometry.h"
#include "imaging/Parallel.h"
#include "imaging/PixelMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GRINVALE_ROTATE_AVX2 1
#endif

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

// Inverse mapping of output pixel centres onto the source grid, where source
// pixel (i, j) has its centre at (i, j): output pixel (x, y) samples
// u = uRow0 + x * duX + y * duY, v = vRow0 + x * dvX + y * dvY.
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

// The source with colour and alpha packed into one word (0xAARRGGBB), so
// that one load and one blend move all four: a pass over the source is
// cheaper than putting alpha in place for every sample.
struct Source {
    std::unique_ptr<std::uint32_t[]> packed; // every word is written below: no need to clear it first
    const std::uint32_t* argb;
    int w, h;

    explicit Source(const Layer& l)
        : packed(new std::uint32_t[std::size_t(l.width()) * std::size_t(l.height())]), argb(packed.get()), w(l.width()),
          h(l.height())
    {
        const int n = w;
        std::uint32_t* out = packed.get();
        ParallelRows(h, n, [&l, n, out](int y0, int y1) {
            const int count = n;
            for (int y = y0; y < y1; ++y) {
                const std::uint32_t* __restrict c = l.bitmap.row(y);
                const std::uint8_t* __restrict a = l.alpha.row(y);
                std::uint32_t* __restrict d = out + std::size_t(y) * std::size_t(count);
                for (int x = 0; x < count; ++x)
                    d[x] = (c[x] & 0x00FFFFFFu) | (std::uint32_t(a[x]) << 24);
            }
        });
    }

    std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(w) + std::size_t(x); }

    // Colour from the nearest source pixel, alpha 0 outside the source.
    std::uint32_t edge(int x, int y) const
    {
        const bool inside = x >= 0 && y >= 0 && x < w && y < h;
        const std::uint32_t p = argb[index(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1))];
        return inside ? p : (p & 0x00FFFFFFu);
    }
};

// The inside run, one pixel at a time (any processor).
void InsideRun(const std::uint32_t* base, std::ptrdiff_t stride, long long U, long long V, long long du, long long dv,
               int n, std::uint32_t* dc, std::uint8_t* da)
{
    for (int x = 0; x < n; ++x, U += du, V += dv) {
        const std::uint32_t* p = base + (V >> 32) * stride + (U >> 32);
        const std::uint32_t r = detail::Bilerp7(p, p + stride, std::uint32_t(U >> 25) & 127u, std::uint32_t(V >> 25) & 127u);
        dc[x] = r | 0xFF000000u;
        da[x] = std::uint8_t(r >> 24);
    }
}

#if defined(GRINVALE_ROTATE_AVX2)
// The same four pixels at a time for processors with AVX2 (chosen when the
// program runs): positions, addresses and weights computed together, two
// pixels blended per 256-bit register. Same arithmetic, same results.
__attribute__((target("avx2"))) inline __m256i BlendPair(const std::uint32_t* pa, const std::uint32_t* pb,
                                                        std::ptrdiff_t stride, __m256i wy, __m256i wx)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(64);
    const __m256i t = _mm256_unpacklo_epi8(
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa))),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb)), 1),
        zero);
    const __m256i b = _mm256_unpacklo_epi8(
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa + stride))),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + stride)), 1),
        zero);
    const __m256i v =
        _mm256_add_epi16(t, _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b, t), wy), half), 7));
    const __m256i d = _mm256_sub_epi16(_mm256_srli_si256(v, 8), v);
    const __m256i r = _mm256_add_epi16(v, _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, wx), half), 7));
    // Pixel a in dword 0, pixel b in dword 4; moved to dwords 0 and 1.
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(r, zero), _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
}

// A weight in each 64-bit lane spread over the 16-bit lanes of its half:
// lanes (a, b) of the four become [a x 8 | b x 8].
__attribute__((target("avx2"))) inline __m256i SpreadPair(__m256i w4, int first)
{
    const __m256i pair = first == 0 ? _mm256_permute4x64_epi64(w4, 0x50) : _mm256_permute4x64_epi64(w4, 0xFA);
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pair, 0x00), 0x00);
}

__attribute__((target("avx2"))) void InsideRunAvx2(const std::uint32_t* base, std::ptrdiff_t stride, long long U,
                                                  long long V, long long du, long long dv, int n, std::uint32_t* dc,
                                                  std::uint8_t* da)
{
    // Inside a run U and V are never negative, so shifts may be logical.
    __m256i u4 = _mm256_setr_epi64x(U, U + du, U + 2 * du, U + 3 * du);
    __m256i v4 = _mm256_setr_epi64x(V, V + dv, V + 2 * dv, V + 3 * dv);
    const __m256i du4 = _mm256_set1_epi64x(4 * du), dv4 = _mm256_set1_epi64x(4 * dv);
    const __m256i strideV = _mm256_set1_epi64x(stride);
    const __m256i seven = _mm256_set1_epi64x(127);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const __m128i alphaBytes = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m256i index = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(v4, 32), strideV), _mm256_srli_epi64(u4, 32));
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi64(v4, 25), seven);
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi64(u4, 25), seven);
        alignas(32) long long at[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        const __m256i ab = BlendPair(base + at[0], base + at[1], stride, SpreadPair(fy, 0), SpreadPair(fx, 0));
        const __m256i cd = BlendPair(base + at[2], base + at[3], stride, SpreadPair(fy, 2), SpreadPair(fx, 2));
        const __m128i four = _mm_unpacklo_epi64(_mm256_castsi256_si128(ab), _mm256_castsi256_si128(cd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dc + x), _mm_or_si128(four, opaque));
        const int alpha = _mm_cvtsi128_si32(_mm_shuffle_epi8(four, alphaBytes));
        std::memcpy(da + x, &alpha, 4);
        u4 = _mm256_add_epi64(u4, du4);
        v4 = _mm256_add_epi64(v4, dv4);
    }
    InsideRun(base, stride, U + x * du, V + x * dv, du, dv, n - x, dc + x, da + x);
}

#endif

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
#if defined(GRINVALE_ROTATE_AVX2)
            if (detail::HaveAvx2())
                InsideRunAvx2(s.argb, s.w, U, V, du, dv, runEnd - x, dc + x, da + x);
            else
#endif
                InsideRun(s.argb, s.w, U, V, du, dv, runEnd - x, dc + x, da + x);
            U += (runEnd - x) * du;
            V += (runEnd - x) * dv;
            x = runEnd;
            continue;
        }
        const int x0 = int(U >> 32), y0 = int(V >> 32);
        if (x0 >= -1 && y0 >= -1 && x0 < s.w && y0 < s.h) { // partly inside: the soft edge
            const std::uint32_t top[2] = {s.edge(x0, y0), s.edge(x0 + 1, y0)};
            const std::uint32_t bottom[2] = {s.edge(x0, y0 + 1), s.edge(x0 + 1, y0 + 1)};
            const std::uint32_t r = detail::Bilerp7(top, bottom, std::uint32_t(U >> 25) & 127u, std::uint32_t(V >> 25) & 127u);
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
        long long rowU[kTile], rowV[kTile]; // source position of output pixel 0 of each row
        for (int band = b0; band < b1; ++band) {
            const int yStart = band * kTile, yEnd = std::min(oh, yStart + kTile);
            int bandLo = ow, bandHi = 0;
            for (int y = yStart; y < yEnd; ++y) {
                const int i = y - yStart;
                int lo1, hi1, lo2, hi2;
                SpanFor(m.uRow0 + y * m.duY, m.duX, -1.0, double(w), ow, lo1, hi1);
                SpanFor(m.vRow0 + y * m.dvY, m.dvX, -1.0, double(h), ow, lo2, hi2);
                spanLo[i] = std::max(lo1, lo2);
                spanHi[i] = std::min(hi1, hi2);
                rowU[i] = std::llround((m.uRow0 + y * m.duY) * kOne);
                rowV[i] = std::llround((m.vRow0 + y * m.dvY) * kOne);
                if (spanLo[i] < spanHi[i]) {
                    bandLo = std::min(bandLo, spanLo[i]);
                    bandHi = std::max(bandHi, spanHi[i]);
                }
            }
            for (int tx = bandLo; tx < bandHi; tx += kTile) {
                for (int y = yStart; y < yEnd; ++y) {
                    const int i = y - yStart;
                    const int lo = std::max(spanLo[i], tx);
                    const int hi = std::min(spanHi[i], tx + kTile);
                    if (lo >= hi)
                        continue;
                    RowSegment(source, rowU[i] + lo * du, rowV[i] + lo * dv, du, dv, lo, hi, outB.row(y), outA.row(y));
                }
            }
        }
    });
}

void CubicWeights(double f, double wt[4])
{
    for (int i = 0; i < 4; ++i)
        wt[i] = detail::CubicKernel(f - (i - 1));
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

void RotateQuarters(Plane& plane, int degrees)
{
    const int q = QuarterTurns(double(degrees));
    if (q > 0 && !plane.empty())
        plane = TurnQuarters(plane, q);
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
