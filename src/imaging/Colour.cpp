#include "imaging/Colour.h"
#include "imaging/Parallel.h"
#include "imaging/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace imaging {

namespace {

using detail::ClampByte;

constexpr double kPi = 3.14159265358979323846;
// A hue turn with a saturation factor and a lightness (or value) change, in
// the form the pixel loop wants it.
struct ShiftParams {
    float hue6;  // hue turn in sixths of the circle, 0..6
    float satK;  // chroma factor, 0..2
    float la, lb; // lightness as a linear map of each channel: c * la + lb
};

ShiftParams MakeParams(int hue, int saturation, int lightness)
{
    const int wrapped = ((hue % 360) + 360) % 360;
    const double t = lightness / 100.0;
    ShiftParams p;
    p.hue6 = float(wrapped / 60.0);
    p.satK = float(1.0 + saturation / 100.0);
    p.la = float(t < 0 ? 1.0 + t : 1.0 - t);
    p.lb = float(t < 0 ? 0.0 : 255.0 * t);
    return p;
}

// The pixel loop below is branch-free so that the compiler can run several
// pixels at once; GCC only does that for float selects when it may assume the
// arithmetic never traps (nothing here can: no division by zero, no overflow).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-trapping-math")
#endif

// Plain selects; the library's min and max would not be inlined here.
inline float FMax(float a, float b) { return a > b ? a : b; }
inline float FMin(float a, float b) { return a < b ? a : b; }
inline float FAbs(float a) { return a < 0.0f ? -a : a; }

// Hue is
// measured in sixths of the circle from red; each output channel follows the
// usual hexcone formula, v = top - chroma * clamp(min(k, 4 - k), 0, 1).
template <bool Hsv>
inline __attribute__((always_inline)) void ShiftRowBody(std::uint32_t* row, int n, const ShiftParams& p)
{
    const float hue6 = p.hue6, satK = p.satK, la = p.la, lb = p.lb;
    for (int x = 0; x < n; ++x) {
        const std::uint32_t px = row[x];
        const float r = float(int((px >> 16) & 255u)), g = float(int((px >> 8) & 255u)), b = float(int(px & 255u));
        const float mx = FMax(r, FMax(g, b)), mn = FMin(r, FMin(g, b));
        const float c = mx - mn;
        const float inv = c > 0.0f ? 1.0f / FMax(c, 1.0f) : 0.0f;
        float h = mx == r ? (g - b) * inv : (mx == g ? (b - r) * inv + 2.0f : (r - g) * inv + 4.0f);
        h += hue6;
        h = h < 0.0f ? h + 6.0f : h;
        h = h >= 6.0f ? h - 6.0f : h;
        float top, chroma;
        if constexpr (Hsv) {
            // Saturation C / V scaled (at most 1), then the value moved; the
            // saturation is kept through the value change.
            top = mx * la + lb;
            const float inside = FMin(c * satK, mx);
            chroma = mx > 0.0f ? inside * top / FMax(mx, 1.0f) : 0.0f;
        } else {
            // Chroma scaled within what the lightness allows, around the
            // lightness; then the lightness change, linear on each channel.
            const float l2 = mx + mn;
            const float room = 255.0f - FAbs(l2 - 255.0f);
            chroma = FMin(c * satK, room);
            top = (l2 + chroma) * 0.5f * la + lb;
            chroma *= la;
        }
        auto channel = [&](float k) {
            k += h;
            k = k >= 6.0f ? k - 6.0f : k;
            const float t = FMin(FMax(FMin(k, 4.0f - k), 0.0f), 1.0f);
            const float v = top - chroma * t + 0.5f;
            return std::uint32_t(int(FMin(FMax(v, 0.0f), 255.0f)));
        };
        row[x] = (px & 0xFF000000u) | (channel(5.0f) << 16) | (channel(3.0f) << 8) | channel(1.0f);
    }
}

// v * a + b on the three colour channels, rounded and clamped; X is kept.
inline __attribute__((always_inline)) void LinearRowBody(std::uint32_t* row, int n, float a, float b)
{
    b += 0.5f; // rounding
    for (int x = 0; x < n; ++x) {
        const std::uint32_t px = row[x];
        auto channel = [&](int shift) {
            const float v = float(int((px >> shift) & 255u)) * a + b;
            return std::uint32_t(int(FMin(FMax(v, 0.0f), 255.0f))) << shift;
        };
        row[x] = (px & 0xFF000000u) | channel(16) | channel(8) | channel(0);
    }
}

void ShiftRowPlain(std::uint32_t* row, int n, const ShiftParams& p, bool hsv)
{
    if (hsv)
        ShiftRowBody<true>(row, n, p);
    else
        ShiftRowBody<false>(row, n, p);
}
GRINVALE_AVX2_CLONES void LinearRow(std::uint32_t* row, int n, float a, float b) { LinearRowBody(row, n, a, b); }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GRINVALE_COLOUR_AVX2 1
// The same hexcone arithmetic written out for AVX2, eight pixels at a time
// (the compiler's own version of the loop above spends twice the
// instructions on its selects). Used when the processor has AVX2.
template <bool Hsv>
__attribute__((target("avx2"))) void ShiftRowAvx2(std::uint32_t* row, int n, const ShiftParams& p)
{
    const __m256i byteMask = _mm256_set1_epi32(255);
    const __m256i fourth = _mm256_set1_epi32(int(0xFF000000u));
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
    const __m256 four = _mm256_set1_ps(4.0f), six = _mm256_set1_ps(6.0f), full = _mm256_set1_ps(255.0f);
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 hue6 = _mm256_set1_ps(p.hue6), satK = _mm256_set1_ps(p.satK);
    const __m256 la = _mm256_set1_ps(p.la), lb = _mm256_set1_ps(p.lb), halfLa = _mm256_set1_ps(0.5f * p.la);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 16), byteMask));
        const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 8), byteMask));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(px, byteMask));
        const __m256 mx = _mm256_max_ps(r, _mm256_max_ps(g, b)), mn = _mm256_min_ps(r, _mm256_min_ps(g, b));
        const __m256 c = _mm256_sub_ps(mx, mn);
        // Grey (c = 0) gives 0 through the zero differences below.
        const __m256 inv = _mm256_div_ps(one, _mm256_max_ps(c, one));
        const __m256 hr = _mm256_mul_ps(_mm256_sub_ps(g, b), inv);
        const __m256 hg = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(b, r), inv), two);
        const __m256 hb = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(r, g), inv), four);
        __m256 h = _mm256_blendv_ps(hb, hg, _mm256_cmp_ps(mx, g, _CMP_EQ_OQ));
        h = _mm256_blendv_ps(h, hr, _mm256_cmp_ps(mx, r, _CMP_EQ_OQ));
        h = _mm256_add_ps(h, hue6);
        h = _mm256_add_ps(h, _mm256_and_ps(_mm256_cmp_ps(h, zero, _CMP_LT_OQ), six));
        h = _mm256_sub_ps(h, _mm256_and_ps(_mm256_cmp_ps(h, six, _CMP_GE_OQ), six));
        __m256 top, chroma;
        if constexpr (Hsv) {
            top = _mm256_add_ps(_mm256_mul_ps(mx, la), lb);
            const __m256 inside = _mm256_min_ps(_mm256_mul_ps(c, satK), mx);
            chroma = _mm256_div_ps(_mm256_mul_ps(inside, top), _mm256_max_ps(mx, one));
        } else {
            const __m256 l2 = _mm256_add_ps(mx, mn);
            const __m256 room = _mm256_sub_ps(full, _mm256_andnot_ps(signBit, _mm256_sub_ps(l2, full)));
            const __m256 ch = _mm256_min_ps(_mm256_mul_ps(c, satK), room);
            top = _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(l2, ch), halfLa), lb);
            chroma = _mm256_mul_ps(ch, la);
        }
        auto channel = [&](float offset) __attribute__((target("avx2"))) {
            __m256 k = _mm256_add_ps(h, _mm256_set1_ps(offset));
            k = _mm256_sub_ps(k, _mm256_and_ps(_mm256_cmp_ps(k, six, _CMP_GE_OQ), six));
            const __m256 t = _mm256_min_ps(_mm256_max_ps(_mm256_min_ps(k, _mm256_sub_ps(four, k)), zero), one);
            const __m256 v = _mm256_sub_ps(top, _mm256_mul_ps(chroma, t));
            return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_add_ps(v, _mm256_set1_ps(0.5f)), zero), full));
        };
        const __m256i out = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(px, fourth), _mm256_slli_epi32(channel(5.0f), 16)),
            _mm256_or_si256(_mm256_slli_epi32(channel(3.0f), 8), channel(1.0f)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), out);
    }
    ShiftRowPlain(row + x, n - x, p, Hsv);
}
#endif

void ShiftRowHsl(std::uint32_t* row, int n, const ShiftParams& p)
{
#if defined(GRINVALE_COLOUR_AVX2)
    if (detail::HaveAvx2())
        return ShiftRowAvx2<false>(row, n, p);
#endif
    ShiftRowPlain(row, n, p, false);
}

void ShiftRowHsv(std::uint32_t* row, int n, const ShiftParams& p)
{
#if defined(GRINVALE_COLOUR_AVX2)
    if (detail::HaveAvx2())
        return ShiftRowAvx2<true>(row, n, p);
#endif
    ShiftRowPlain(row, n, p, true);
}

// Narrows [lo, hi) to run from the first to the last non-zero byte of a,
// sixteen bytes at a time where it can.
void VisibleSpan(const std::uint8_t* a, int& lo, int& hi)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto allZero = [&](int i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) == 0xFFFF;
    };
    while (hi - lo >= 16 && allZero(lo))
        lo += 16;
    while (hi - lo >= 16 && allZero(hi - 16))
        hi -= 16;
#endif
    while (lo < hi && a[lo] == 0)
        ++lo;
    while (hi > lo && a[hi - 1] == 0)
        --hi;
}

// Runs rowOp(pixels, count) over every row, or, given an alpha plane of the
// bitmap's size, over the part of each row between its first and last pixel
// that is not fully transparent.
template <class RowOp>
void ForEachRow(Bitmap& bmp, const Plane* alpha, RowOp rowOp)
{
    const int w = bmp.width();
    bmp.detach(); // before the rows are written from several threads
    ParallelRows(bmp.height(), w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            int lo = 0, hi = w;
            if (alpha)
                VisibleSpan(alpha->row(y), lo, hi);
            if (lo < hi)
                rowOp(bmp.row(y) + lo, hi - lo);
        }
    });
}

const Plane* VisibleSpans(const Layer& layer)
{
    const bool matches = layer.alpha.width() == layer.width() && layer.alpha.height() == layer.height();
    return matches ? &layer.alpha : nullptr;
}

void ApplyHsl(Bitmap& bitmap, const Plane* alpha, int hue, int saturation, int lightness)
{
    hue %= 360;
    saturation = std::clamp(saturation, -100, 100);
    lightness = std::clamp(lightness, -100, 100);
    if (bitmap.empty() || (hue == 0 && saturation == 0 && lightness == 0))
        return;
    const ShiftParams p = MakeParams(hue, saturation, lightness);
    if (hue == 0 && saturation == 0) // lightness alone acts on each channel alike
        ForEachRow(bitmap, alpha, [&](std::uint32_t* px, int n) { LinearRow(px, n, p.la, p.lb); });
    else
        ForEachRow(bitmap, alpha, [&](std::uint32_t* px, int n) { ShiftRowHsl(px, n, p); });
}

void ApplyHsv(Bitmap& bitmap, const Plane* alpha, int hue, int saturation, int value)
{
    hue %= 360;
    saturation = std::clamp(saturation, -100, 100);
    value = std::clamp(value, -100, 100);
    if (bitmap.empty() || (hue == 0 && saturation == 0 && value == 0))
        return;
    const ShiftParams p = MakeParams(hue, saturation, value);
    ForEachRow(bitmap, alpha, [&](std::uint32_t* px, int n) { ShiftRowHsv(px, n, p); });
}

void ApplyContrast(Bitmap& bitmap, const Plane* alpha, int amount)
{
    amount = std::clamp(amount, -100, 100);
    if (bitmap.empty() || amount == 0)
        return;
    // Slope 0 at -100 (flat grey), 1 at 0, steeper towards a hard threshold at
    // 100; any slope past 510 already sends every value but the middle to 0 or 255.
    const double slope = std::min(std::tan((amount / 100.0 + 1.0) * kPi / 4.0), 512.0);
    const float a = float(slope), b = float(127.5 - 127.5 * slope);
    ForEachRow(bitmap, alpha, [&](std::uint32_t* px, int n) { LinearRow(px, n, a, b); });
}

// HSL shift then contrast in one sweep: each slice of a row gets both while it
// is still in the cache. Per pixel the arithmetic is that of the two calls.
void ApplyHslContrast(Bitmap& bitmap, const Plane* alpha, int hue, int saturation, int lightness, int amount)
{
    hue %= 360;
    saturation = std::clamp(saturation, -100, 100);
    lightness = std::clamp(lightness, -100, 100);
    amount = std::clamp(amount, -100, 100);
    const bool shift = hue != 0 || saturation != 0 || lightness != 0;
    if (!shift || amount == 0) {
        ApplyHsl(bitmap, alpha, hue, saturation, lightness);
        ApplyContrast(bitmap, alpha, amount);
        return;
    }
    if (bitmap.empty())
        return;
    const ShiftParams p = MakeParams(hue, saturation, lightness);
    const bool lightnessOnly = hue == 0 && saturation == 0;
    const double slope = std::min(std::tan((amount / 100.0 + 1.0) * kPi / 4.0), 512.0);
    const float a = float(slope), b = float(127.5 - 127.5 * slope);
    constexpr int kSlice = 1024;
    ForEachRow(bitmap, alpha, [&](std::uint32_t* px, int n) {
        for (int i = 0; i < n; i += kSlice) {
            const int m = std::min(kSlice, n - i);
            if (lightnessOnly)
                LinearRow(px + i, m, p.la, p.lb);
            else
                ShiftRowHsl(px + i, m, p);
            LinearRow(px + i, m, a, b);
        }
    });
}

} // namespace

void HSLShiftContrast(Layer& layer, int hue, int saturation, int lightness, int contrast)
{
    ApplyHslContrast(layer.bitmap, VisibleSpans(layer), hue, saturation, lightness, contrast);
}

void HSLShift(Bitmap& bitmap, int hue, int saturation, int lightness)
{
    ApplyHsl(bitmap, nullptr, hue, saturation, lightness);
}

void HSLShift(Layer& layer, int hue, int saturation, int lightness)
{
    ApplyHsl(layer.bitmap, VisibleSpans(layer), hue, saturation, lightness);
}

void HSVShift(Bitmap& bitmap, int hue, int saturation, int value)
{
    ApplyHsv(bitmap, nullptr, hue, saturation, value);
}

void HSVShift(Layer& layer, int hue, int saturation, int value)
{
    ApplyHsv(layer.bitmap, VisibleSpans(layer), hue, saturation, value);
}

void Contrast(Bitmap& bitmap, int amount) { ApplyContrast(bitmap, nullptr, amount); }

void Contrast(Layer& layer, int amount) { ApplyContrast(layer.bitmap, VisibleSpans(layer), amount); }

void Grey(Bitmap& bitmap)
{
    bitmap.detach();
    ParallelRows(bitmap.height(), bitmap.width(), [&](int y0, int y1) {
        const int w = bitmap.width();
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* row = bitmap.row(y);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = row[x];
                const std::uint32_t v = (77u * ((p >> 16) & 255) + 150u * ((p >> 8) & 255) + 29u * (p & 255) + 128) >> 8;
                row[x] = (p & 0xFF000000u) | (v << 16) | (v << 8) | v;
            }
        }
    });
}

void Grey(const Bitmap& bitmap, Plane& out)
{
    out.reset(bitmap.width(), bitmap.height());
    ParallelRows(out.height(), out.width(), [&](int y0, int y1) {
        const int w = out.width();
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* row = bitmap.row(y);
            std::uint8_t* d = out.row(y);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = row[x];
                d[x] = std::uint8_t((77u * ((p >> 16) & 255) + 150u * ((p >> 8) & 255) + 29u * (p & 255) + 128) >> 8);
            }
        }
    });
}

void Negative(Bitmap& bitmap)
{
    std::uint32_t* p = bitmap.empty() ? nullptr : bitmap.row(0);
    const std::size_t n = std::size_t(bitmap.width()) * std::size_t(bitmap.height());
    for (std::size_t i = 0; i < n; ++i)
        p[i] ^= 0x00FFFFFFu;
}

void Negative(Plane& plane)
{
    std::uint8_t* p = plane.bytes();
    const std::size_t n = plane.byteCount();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = std::uint8_t(255 - p[i]);
}

} // namespace imaging
