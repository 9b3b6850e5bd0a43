#pragma once
// Small inline helpers shared by the pixel loops of the imaging layer.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imaging::detail {

// Blends two 0xAARRGGBB words by f / 256 (f in 0..256), all four bytes at once.
inline std::uint32_t Lerp32(std::uint32_t a, std::uint32_t b, std::uint32_t f)
{
    const std::uint32_t g = 256 - f;
    std::uint32_t rb = ((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8;
    std::uint32_t ag = ((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u;
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// Blends the pixel pair p[0], p[1] by f / 256 (f in 0..256; 7 bits are used).
inline std::uint32_t LerpPair(const std::uint32_t* p, std::uint32_t f)
{
#if defined(__SSE2__)
    // Lanes 0-3 hold p[0], lanes 4-7 p[1]; p0 + (p1 - p0) * f stays inside 16 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i d = _mm_sub_epi16(_mm_srli_si128(v, 8), v);
    const __m128i m = _mm_srai_epi16(
        _mm_add_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(short((f + 1) >> 1))), _mm_set1_epi16(64)), 7);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(v, m), zero)));
#else
    return Lerp32(p[0], p[1], f);
#endif
}

// Bilinear blend of the 2 x 2 block top[0], top[1], bottom[0], bottom[1],
// all four bytes at once; fx, fy are 7-bit weights (0..128) of the right and
// bottom pixels.
inline std::uint32_t Bilerp7(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fx, std::uint32_t fy)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(64);
    const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero);
    // One register carries both weights: fy fills all lanes, fx the low four.
    const __m128i w = _mm_cvtsi32_si128(int(fy | (fx << 16)));
    const __m128i wy = _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0x00), 0x00);
    const __m128i wx = _mm_shufflelo_epi16(w, 0x55);
    // Vertical for both columns, then horizontal between them.
    const __m128i v = _mm_add_epi16(t, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, t), wy), half), 7));
    const __m128i d = _mm_sub_epi16(_mm_srli_si128(v, 8), v);
    const __m128i r = _mm_add_epi16(v, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(d, wx), half), 7));
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero)));
#else
    return Lerp32(Lerp32(top[0], bottom[0], fy * 2), Lerp32(top[1], bottom[1], fy * 2), fx * 2);
#endif
}

inline std::uint8_t Lerp8(std::uint32_t a, std::uint32_t b, std::uint32_t f)
{
    return std::uint8_t((a * (256 - f) + b * f + 128) >> 8);
}

inline std::uint8_t ClampByte(int v) { return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Rounds a finite double to int after clamping it into [lo, hi].
inline int ClampRound(double v, int lo, int hi)
{
    if (!(v >= lo)) // also catches NaN
        return lo;
    if (v >= hi)
        return hi;
    return int(std::lround(v));
}

// Catmull-Rom cubic (a = -0.5): the bicubic filter's weight at distance x.
inline double CubicKernel(double x)
{
    constexpr double a = -0.5;
    x = std::fabs(x);
    if (x < 1.0)
        return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0)
        return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
    return 0.0;
}

// Fast-linear sampling: output index i of a picture of n samples shown over
// m samples maps to source samples i0, i1 with weight f / 256 on i1
// (centre-aligned, edges clamped).
struct LinearTap {
    int i0, i1;
    std::uint32_t f; // 0..256
};

inline LinearTap LinearTapAt(long long i, int n, int m)
{
    const double u = (double(i) + 0.5) * double(n) / double(m) - 0.5;
    if (u <= 0)
        return {0, 0, 0};
    const int i0 = u >= n - 1 ? n - 1 : int(u);
    if (i0 >= n - 1)
        return {n - 1, n - 1, 0};
    return {i0, i0 + 1, std::uint32_t(std::lround((u - i0) * 256.0))};
}

// True when the processor runs AVX2 (asked once).
inline bool HaveAvx2()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
#else
    return false;
#endif
}

// Marks a function to be built twice, with and without AVX2, the better one
// picked when the program starts (GCC on x86-64; elsewhere a plain function).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GRINVALE_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GRINVALE_AVX2_CLONES
#endif

} // namespace imaging::detail
