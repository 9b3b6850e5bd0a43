#include "imaging/Colour.h"
#include "imaging/Parallel.h"
#include "imaging/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

GRINVALE_AVX2_CLONES void ShiftRowHsl(std::uint32_t* row, int n, const ShiftParams& p) { ShiftRowBody<false>(row, n, p); }
GRINVALE_AVX2_CLONES void ShiftRowHsv(std::uint32_t* row, int n, const ShiftParams& p) { ShiftRowBody<true>(row, n, p); }
GRINVALE_AVX2_CLONES void LinearRow(std::uint32_t* row, int n, float a, float b) { LinearRowBody(row, n, a, b); }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// Narrows [lo, hi) to run from the first to the last non-zero byte of a,
// eight bytes at a time where it can.
void VisibleSpan(const std::uint8_t* a, int& lo, int& hi)
{
    auto zero8 = [a](int i) {
        std::uint64_t v;
        std::memcpy(&v, a + i, 8);
        return v == 0;
    };
    while (hi - lo >= 8 && zero8(lo))
        lo += 8;
    while (lo < hi && a[lo] == 0)
        ++lo;
    while (hi - lo >= 8 && zero8(hi - 8))
        hi -= 8;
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

} // namespace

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
