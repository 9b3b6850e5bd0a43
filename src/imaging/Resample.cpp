/*
 * Resizes bitmaps, byte planes and whole layers to a requested width and height. Sizes first go
 * through ResampleSize, and a refused one gives an empty picture. Fast linear looks up one pair of
 * source positions and a weight per output column and row, then blends whole rows and resamples
 * across in whichever order is cheaper. The other filters build a table of integer weights per
 * axis and run one pass for each axis that changes. A layer under fast linear carries colour and
 * alpha through together; otherwise the two are resampled separately. ParallelRows splits the work
 * into bands of rows, which share the tables read-only and keep their own scratch buffers.
 */
#include "imaging/Geometry.h"
#include "imaging/Parallel.h"
#include "imaging/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace imaging {

namespace {

using detail::ClampByte;
using detail::Lerp8;

// ---- Fast linear: 2 x 2 bilinear with 8-bit weights ----

using detail::LinearTap;

// The result depends only on the index and the two lengths, so one table serves every row or
// column and can be read by all bands at once.
std::vector<LinearTap> LinearTaps(int src, int dst)
{
    std::vector<LinearTap> taps(static_cast<std::size_t>(dst));
    for (int i = 0; i < dst; ++i)
        taps[std::size_t(i)] = detail::LinearTapAt(i, src, dst);
    return taps;
}


// Here src must be a complete source row of the length the taps were built for, and out needs room
// for taps.size() pixels.
template <class P>
void LinearRow(const P* src, P* out, const std::vector<LinearTap>& taps)
{
    const LinearTap* t = taps.data();
    const std::size_t n = taps.size();
    // Four-byte pixels are blended as a neighbouring pair starting at i0, so the i1 > i0 test is
    // what stops a read past the end of the row at the right edge.
    if constexpr (sizeof(P) == 4) {
        // i1 is i0 + 1 except at the right edge, where f is 0 and i1 == i0.
        for (std::size_t x = 0; x < n; ++x)
            out[x] = t[x].i1 > t[x].i0 ? detail::LerpPair(src + t[x].i0, t[x].f) : src[t[x].i0];
    } else {
        for (std::size_t x = 0; x < n; ++x)
            out[x] = Lerp8(src[t[x].i0], src[t[x].i1], t[x].f);
    }
}

// out = a + (b - a) * f / 256 over n bytes; written so the compiler can vectorise it.
GRINVALE_AVX2_CLONES void BlendBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n, std::uint32_t f)
{
    // With f at 0 the formula below would give a unchanged, so a copy does the same job. It also
    // means b is not read, which the growing paths rely on when they pass the same row twice.
    if (f == 0) {
        std::memcpy(out, a, n);
        return;
    }
    // The two weights add up to 256, so the largest sum is 255 * 256 + 128 = 65408 and still fits
    // 16 bits. The 128 rounds to nearest: a = 10, b = 20, f = 64 gives 1920 + 1280 + 128 = 3328,
    // and 3328 >> 8 = 13.
    const std::uint16_t g = std::uint16_t(256 - f), h = std::uint16_t(f);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(std::uint16_t(std::uint16_t(a[i] * g) + std::uint16_t(b[i] * h) + 128) >> 8);
}

template <class Image, class P>
Image FastLinear(const Image& src, int w, int h)
{
    Image out(w, h);
    const auto tx = LinearTaps(src.width(), w);
    const auto ty = LinearTaps(src.height(), h);
    const bool sameWidth = src.width() == w;
    const std::size_t rowBytes = std::size_t(w) * sizeof(P);
    const std::size_t srcRowBytes = std::size_t(src.width()) * sizeof(P);
    // Shrinking in height, every output row needs its own two source rows:
    // blend those first (cheap, whole rows) and resample the one result
    // across. Otherwise resample source rows across once each and blend.
    const bool verticalFirst = h < src.height();

    ParallelRows(h, w, [&](int y0, int y1) {
        if (verticalFirst) {
            std::vector<P> mixed(static_cast<std::size_t>(src.width()));
            for (int y = y0; y < y1; ++y) {
                const LinearTap& t = ty[std::size_t(y)];
                // At equal width there is nothing to do across, so the blend goes straight into
                // the output row and the scratch row is skipped.
                P* dst = sameWidth ? out.row(y) : mixed.data();
                BlendBytes(reinterpret_cast<const std::uint8_t*>(src.row(t.i0)),
                           reinterpret_cast<const std::uint8_t*>(src.row(t.i1)), reinterpret_cast<std::uint8_t*>(dst),
                           srcRowBytes, t.f);
                if (!sameWidth)
                    LinearRow(mixed.data(), out.row(y), tx);
            }
            return;
        }
        // Two rows are enough because an output row needs at most two source rows, and
        // neighbouring output rows mostly share them. The buffers live inside the band's call, so
        // no two bands write to the same memory.
        std::vector<P> buf[2] = {std::vector<P>(std::size_t(w)), std::vector<P>(std::size_t(w))};
        // -1 is no valid row number, so the first lookups miss.
        int held[2] = {-1, -1};
        // Source row sy resampled to width w; never evicts the row `keep`.
        auto fetch = [&](int sy, int keep) -> const P* {
            if (sameWidth)
                return src.row(sy);
            for (int s = 0; s < 2; ++s)
                if (held[s] == sy)
                    return buf[s].data();
            // Overwrites the slot that does not hold `keep`. With rows 3 and 4 held and 4 and 5
            // wanted, 4 is found in slot 1, then 5 replaces 3 in slot 0, and the pointer already
            // returned for row 4 stays good.
            int s = held[0] == keep ? 1 : 0;
            LinearRow(src.row(sy), buf[s].data(), tx);
            held[s] = sy;
            return buf[s].data();
        };
        for (int y = y0; y < y1; ++y) {
            const LinearTap& t = ty[std::size_t(y)];
            const P* r0 = fetch(t.i0, t.i1);
            // At weight 0 the second row would not count, so it is neither fetched nor resampled.
            // Passing t.i0 as the row to keep is what protects r0 from being overwritten here.
            const P* r1 = t.f ? fetch(t.i1, t.i0) : r0;
            BlendBytes(reinterpret_cast<const std::uint8_t*>(r0), reinterpret_cast<const std::uint8_t*>(r1),
                       reinterpret_cast<std::uint8_t*>(out.row(y)), rowBytes, t.f);
        }
    });
    return out;
}

// Fast linear on a layer, colour and alpha moved together: each source row
// pair is blended, packed as 0xAARRGGBB with one spare pixel at the end (so
// every pair read stays inside), resampled across once and split again.
GRINVALE_AVX2_CLONES void PackRow(const std::uint32_t* __restrict colour, const std::uint8_t* __restrict alpha, std::uint32_t* __restrict out,
             int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = (colour[x] & 0x00FFFFFFu) | (std::uint32_t(alpha[x]) << 24);
    // The spare pixel repeats the last one, so a pair starting at the right edge blends to that
    // same pixel whatever its weight. This needs n to be at least 1 and out to hold n + 1 pixels.
    out[n] = out[n - 1];
}

GRINVALE_AVX2_CLONES void UnpackRow(const std::uint32_t* __restrict argb, std::uint32_t* __restrict colour, std::uint8_t* __restrict alpha, int n)
{
    for (int x = 0; x < n; ++x) {
        // Alpha goes to its own plane, so the top byte of the colour word is set to 255 rather
        // than left holding alpha.
        colour[x] = argb[x] | 0xFF000000u;
        alpha[x] = std::uint8_t(argb[x] >> 24);
    }
}

// The across step of a layer resample: for output pixel x the source pair at
// index[x] blended by weight[x] (7 bits, as 16-bit lanes ready for the blend:
// four lanes per pixel).
struct PairTaps {
    std::vector<int> index;
    std::vector<std::int16_t> weight; // 4 per output pixel, padded to an even count

    // Weights go from 256ths to 128ths, rounding up: f = 64 becomes 32 and f = 255 becomes 128,
    // the full right pixel. The size is rounded up to whole pairs of pixels, so 3 taps get 16
    // lanes.
    explicit PairTaps(const std::vector<LinearTap>& taps) : index(taps.size()), weight((taps.size() + 1) / 2 * 8)
    {
        for (std::size_t x = 0; x < taps.size(); ++x) {
            index[x] = taps[x].i0;
            std::fill_n(&weight[4 * x], 4, std::int16_t((taps[x].f + 1) >> 1));
        }
    }
};

// The source row must come from PackRow, because the pair for the last column reads the spare
// pixel after it. Both branches treat alpha as just another byte.
void PairRow(const std::uint32_t* padded, std::uint32_t* out, const PairTaps& taps)
{
    const int* idx = taps.index.data();
    const std::int16_t* wt = taps.weight.data();
    const std::size_t n = taps.index.size();
    std::size_t x = 0;
#if defined(__SSE2__)
    // Two output pixels per step: their source pairs side by side.
    const __m128i zero = _mm_setzero_si128();
    // Half of 128, so the shift by 7 rounds to nearest. The largest product, 255 * 128 + 64 =
    // 32704, still fits a signed 16-bit lane, which is why the weights have 7 bits and not 8.
    const __m128i half = _mm_set1_epi16(64);
    for (; x + 2 <= n; x += 2) {
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + idx[x])), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + idx[x + 1])), zero);
        // Each of a and b holds a left and a right source pixel. Regrouping puts both left pixels
        // in one register and both right ones in the other, in the same order as the eight weight
        // lanes loaded from 4 * x.
        const __m128i left = _mm_unpacklo_epi64(a, b), right = _mm_unpackhi_epi64(a, b);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wt + 4 * x));
        const __m128i r =
            _mm_add_epi16(left, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, left), w), half), 7));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(r, zero));
    }
#endif
    // Takes the last pixel of an odd width, or all of them without SSE2. Doubling turns the stored
    // 7-bit weight back into the 256ths that LerpPair is given elsewhere.
    for (; x < n; ++x)
        out[x] = detail::LerpPair(padded + idx[x], std::uint32_t(wt[4 * x]) * 2);
}

// The source must not be empty and its alpha plane must match the bitmap's size, since both are
// read with the same row numbers and width. The caller checks this first.
void FastLinearLayer(const Layer& src, Layer& out, int w, int h)
{
    // Every pixel is written below.
    if (!out.bitmap.resizeForOverwrite(w, h) || !out.alpha.resizeForOverwrite(w, h))
        throw std::bad_alloc();
    const int sw = src.width(), sh = src.height();
    const PairTaps tx(LinearTaps(sw, w));
    const auto ty = LinearTaps(sh, h);
    const bool verticalFirst = h < sh;

    ParallelRows(h, w, [&](int y0, int y1) {
        // One pixel longer than the source row, for the spare that PackRow appends.
        std::vector<std::uint32_t> colour(static_cast<std::size_t>(sw)), packed(static_cast<std::size_t>(sw) + 1);
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(sw));
        std::vector<std::uint32_t> across(static_cast<std::size_t>(w));
        if (verticalFirst) {
            for (int y = y0; y < y1; ++y) {
                const LinearTap& t = ty[std::size_t(y)];
                BlendBytes(reinterpret_cast<const std::uint8_t*>(src.bitmap.row(t.i0)),
                           reinterpret_cast<const std::uint8_t*>(src.bitmap.row(t.i1)),
                           reinterpret_cast<std::uint8_t*>(colour.data()), std::size_t(sw) * 4, t.f);
                BlendBytes(src.alpha.row(t.i0), src.alpha.row(t.i1), alpha.data(), std::size_t(sw), t.f);
                PackRow(colour.data(), alpha.data(), packed.data(), sw);
                PairRow(packed.data(), across.data(), tx);
                UnpackRow(across.data(), out.bitmap.row(y), out.alpha.row(y), w);
            }
            return;
        }
        // Growing in height: each source row is resampled across once and
        // kept while the output rows between it and the next need it.
        std::vector<std::uint32_t> rows[2] = {std::vector<std::uint32_t>(std::size_t(w)),
                                              std::vector<std::uint32_t>(std::size_t(w))};
        int held[2] = {-1, -1};
        // Keeps and evicts rows as the cache in FastLinear does, but the held rows are packed ones
        // with alpha inside. There is no shortcut for equal width, because the rows must be packed
        // anyway. `packed` is only scratch here: its content is used up before fetch returns.
        auto fetch = [&](int sy, int keep) -> const std::uint32_t* {
            for (int s = 0; s < 2; ++s)
                if (held[s] == sy)
                    return rows[s].data();
            const int s = held[0] == keep ? 1 : 0;
            PackRow(src.bitmap.row(sy), src.alpha.row(sy), packed.data(), sw);
            PairRow(packed.data(), rows[s].data(), tx);
            held[s] = sy;
            return rows[s].data();
        };
        for (int y = y0; y < y1; ++y) {
            const LinearTap& t = ty[std::size_t(y)];
            const std::uint32_t* r0 = fetch(t.i0, t.i1);
            const std::uint32_t* r1 = t.f ? fetch(t.i1, t.i0) : r0;
            // Works byte by byte, so alpha in the top byte is blended with the same weight as the
            // colours.
            BlendBytes(reinterpret_cast<const std::uint8_t*>(r0), reinterpret_cast<const std::uint8_t*>(r1),
                       reinterpret_cast<std::uint8_t*>(across.data()), std::size_t(w) * 4, t.f);
            UnpackRow(across.data(), out.bitmap.row(y), out.alpha.row(y), w);
        }
    });
}

// ---- Convolution filters (bicubic, Lanczos-3), separable, 14-bit weights ----

constexpr int kWeightBits = 14;
constexpr double kPi = 3.14159265358979323846;

double Sinc(double x)
{
    // The limit at 0 is 1, while the division below would be 0 / 0 there.
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

// Zero from a distance of 3 onwards, which must agree with the support of 3.0 that ResampleImage
// passes along with it.
double Lanczos3Kernel(double x)
{
    x = std::fabs(x);
    return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

double CubicKernel(double x) { return detail::CubicKernel(x); }

// For each output index: the first source index of a window of `taps` source
// samples (always inside the source) and the window's weights.
struct Weights {
    // The same for every output index, so the weights for index i start at w[i * taps]. Each such
    // group adds up to exactly 1 << kWeightBits.
    int taps = 0;
    std::vector<int> start;
    std::vector<std::int16_t> w;
};

// Needs src and dst of at least 1. Each window is cut off at the picture's edge and its weights
// are divided by their sum, so border pixels keep their brightness without any made-up samples
// outside.
Weights MakeWeights(int src, int dst, double support, double (*kernel)(double))
{
    const double scale = double(src) / double(dst);
    // When shrinking, the kernel is stretched so that every source sample counts. From 100 to 50
    // with support 2, scale and fs are 2, the radius is 4 and a window has 4 * 2 + 2 = 10 taps.
    // When growing, fs stays 1 and the kernel keeps its own width.
    const double fs = std::max(1.0, scale);
    const double radius = support * fs;
    Weights W;
    W.taps = std::min(src, int(std::ceil(radius)) * 2 + 2);
    W.start.resize(std::size_t(dst));
    W.w.assign(std::size_t(dst) * std::size_t(W.taps), 0);
    std::vector<double> tmp(static_cast<std::size_t>(W.taps));
    for (int i = 0; i < dst; ++i) {
        // Pixel centres lie at half positions, so output 0 of a 100 to 50 shrink is centred at
        // 1.0, between source samples 0 and 1.
        const double centre = (i + 0.5) * scale;
        int lo = std::max(0, int(std::floor(centre - radius)));
        int hi = std::min(src, int(std::ceil(centre + radius)));
        hi = std::min(hi, lo + W.taps);
        // Near the far end the window is moved back to stay inside the source. In the 100 to 50
        // case, index 49 has centre 99 and lo 95, but start is min(95, 90) = 90, so its five
        // weights land in slots 5 to 9 and the rest stay 0.
        int start = std::min(lo, src - W.taps);
        double sum = 0;
        std::fill(tmp.begin(), tmp.end(), 0.0);
        for (int s = lo; s < hi; ++s) {
            double v = kernel((s + 0.5 - centre) / fs);
            tmp[std::size_t(s - start)] = v;
            sum += v;
        }
        std::int16_t* out = &W.w[std::size_t(i) * std::size_t(W.taps)];
        if (std::fabs(sum) < 1e-12) { // cannot happen for these kernels; nearest as a fallback
            out[std::clamp(int(centre) - start, 0, W.taps - 1)] = 1 << kWeightBits;
        } else {
            int total = 0, biggest = 0;
            for (int k = 0; k < W.taps; ++k) {
                out[k] = std::int16_t(std::lround(tmp[std::size_t(k)] / sum * (1 << kWeightBits)));
                total += out[k];
                if (out[k] > out[biggest])
                    biggest = k;
            }
            // Rounding each weight alone can leave the total a little off 16384. The difference
            // goes to the largest weight, where it matters least in proportion.
            out[biggest] = std::int16_t(out[biggest] + ((1 << kWeightBits) - total)); // exact sum: flat stays flat
        }
        W.start[std::size_t(i)] = start;
    }
    return W;
}

// Only borrows the pixels: whoever made it must keep them alive, and copies refer to the same
// memory.
struct RawImage {
    std::uint8_t* p;
    int w, h, c; // width, height, bytes per pixel; rows contiguous
    std::uint8_t* row(int y) const { return p + std::size_t(y) * std::size_t(w) * std::size_t(c); }
};

// Both pictures must have the same height and bytes per pixel, and W must be built from src.w to
// dst.w.
void HorizontalPass(const RawImage& src, const RawImage& dst, const Weights& W)
{
    const int c = src.c;
    ParallelRows(src.h, (long long)dst.w * W.taps, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* s = src.row(y);
            std::uint8_t* d = dst.row(y);
            for (int x = 0; x < dst.w; ++x) {
                const std::int16_t* wt = &W.w[std::size_t(x) * std::size_t(W.taps)];
                const std::uint8_t* sp = s + std::size_t(W.start[std::size_t(x)]) * std::size_t(c);
                for (int ch = 0; ch < c; ++ch) {
                    // Starts at one half so that the shift rounds: a flat 255 gives 255 * 16384 +
                    // 8192, which shifts down to 255. The kernels have negative parts, so a sharp
                    // edge can push the sum below 0 or above 255, hence the clamp.
                    int acc = 1 << (kWeightBits - 1);
                    for (int k = 0; k < W.taps; ++k)
                        acc += wt[k] * sp[k * c + ch];
                    d[x * c + ch] = ClampByte(acc >> kWeightBits);
                }
            }
        }
    });
}

// Both pictures must have the same width and bytes per pixel. Sums a whole row at a time rather
// than going down each column, so source memory is read in order.
void VerticalPass(const RawImage& src, const RawImage& dst, const Weights& W)
{
    const std::size_t n = std::size_t(dst.w) * std::size_t(dst.c);
    ParallelRows(dst.h, (long long)n * W.taps, [&](int y0, int y1) {
        std::vector<int> acc(n);
        for (int y = y0; y < y1; ++y) {
            std::fill(acc.begin(), acc.end(), 1 << (kWeightBits - 1));
            const std::int16_t* wt = &W.w[std::size_t(y) * std::size_t(W.taps)];
            const int start = W.start[std::size_t(y)];
            for (int k = 0; k < W.taps; ++k) {
                const int wk = wt[k];
                // Windows cut off or moved at the edges are filled up with zeros, and skipping
                // those saves a pass over a full row.
                if (wk == 0)
                    continue;
                const std::uint8_t* s = src.row(start + k);
                for (std::size_t i = 0; i < n; ++i)
                    acc[i] += wk * s[i];
            }
            std::uint8_t* d = dst.row(y);
            for (std::size_t i = 0; i < n; ++i)
                d[i] = ClampByte(acc[i] >> kWeightBits);
        }
    });
}

void Convolve(const RawImage& src, const RawImage& dst, double support, double (*kernel)(double))
{
    if (src.w == dst.w && src.h == dst.h) {
        std::memcpy(dst.p, src.p, std::size_t(src.w) * std::size_t(src.h) * std::size_t(src.c));
        return;
    }
    if (src.w == dst.w) {
        VerticalPass(src, dst, MakeWeights(src.h, dst.h, support, kernel));
        return;
    }
    if (src.h == dst.h) {
        HorizontalPass(src, dst, MakeWeights(src.w, dst.w, support, kernel));
        return;
    }
    // The order that needs the smaller intermediate picture.
    const bool horizontalFirst = (long long)dst.w * src.h <= (long long)src.w * dst.h;
    // Going from 4000 x 1000 to 1000 x 2000, horizontal first needs 1000 x 1000 pixels in between,
    // and vertical first would need 4000 x 2000. The in-between values are already rounded and
    // clamped to bytes.
    RawImage mid{nullptr, horizontalFirst ? dst.w : src.w, horizontalFirst ? src.h : dst.h, src.c};
    std::vector<std::uint8_t> buf(std::size_t(mid.w) * std::size_t(mid.h) * std::size_t(mid.c));
    mid.p = buf.data();
    if (horizontalFirst) {
        HorizontalPass(src, mid, MakeWeights(src.w, dst.w, support, kernel));
        VerticalPass(mid, dst, MakeWeights(src.h, dst.h, support, kernel));
    } else {
        VerticalPass(src, mid, MakeWeights(src.h, dst.h, support, kernel));
        HorizontalPass(mid, dst, MakeWeights(src.w, dst.w, support, kernel));
    }
}

template <class Image, class P>
Image ResampleImage(const Image& src, int w, int h, Filter filter)
{
    // Sets both sizes to 0 when the request is refused, which the next test turns into an empty
    // result.
    ResampleSize(w, h);
    if (src.empty() || w == 0 || h == 0)
        return Image();
    if (w == src.width() && h == src.height())
        return src;
    if (filter == Filter::FastLinear)
        return FastLinear<Image, P>(src, w, h);
    Image out(w, h);
    constexpr int c = int(sizeof(P));
    // The cast only lets the source share the RawImage type; the passes read from it and never
    // write to it.
    RawImage s{const_cast<std::uint8_t*>(src.bytes()), src.width(), src.height(), c};
    RawImage d{out.bytes(), w, h, c};
    if (filter == Filter::Lanczos3)
        Convolve(s, d, 3.0, Lanczos3Kernel);
    else
        Convolve(s, d, 2.0, CubicKernel);
    return out;
}

} // namespace

// Either leaves both values alone or zeroes both, so a caller may test just one of them.
void ResampleSize(int& w, int& h)
{
    // A size that cannot be made is refused whole, before anything is
    // allocated; it never comes out at some other size.
    if (w <= 0 || h <= 0 || !SizeAllowed(w, h))
        w = h = 0;
}

Bitmap Resampled(const Bitmap& src, int w, int h, Filter filter)
{
    return ResampleImage<Bitmap, std::uint32_t>(src, w, h, filter);
}

Plane Resampled(const Plane& src, int w, int h, Filter filter)
{
    return ResampleImage<Plane, std::uint8_t>(src, w, h, filter);
}

Layer Resampled(const Layer& src, int w, int h, Filter filter)
{
    Layer out;
    out.posX = src.posX;
    out.posY = src.posY;
    out.transparency = src.transparency;
    out.visible = src.visible;
    out.locked = src.locked;
    out.selectable = src.selectable;
    // An alpha plane of another size cannot be matched to the bitmap pixel by pixel, so it is not
    // resampled.
    const bool hasAlpha = src.alpha.width() == src.width() && src.alpha.height() == src.height();
    int rw = w, rh = h;
    ResampleSize(rw, rh);
    // Testing rw is enough, as a refused size zeroes both. Equal sizes go the other way, where the
    // pixels are simply copied.
    if (filter == Filter::FastLinear && hasAlpha && !src.empty() && rw > 0 &&
        (rw != src.width() || rh != src.height())) {
        FastLinearLayer(src, out, rw, rh);
    } else {
        out.bitmap = Resampled(src.bitmap, w, h, filter);
        if (hasAlpha)
            out.alpha = Resampled(src.alpha, w, h, filter);
        out.ensureAlpha();
    }
    out.fitDisplayToBitmap();
    return out;
}

// Replaces only the pixels and alpha; the layer's other settings stay in place. The new picture is
// finished before anything is moved in, so a failed allocation while resampling leaves the old
// pixels there.
void Resample(Layer& layer, int w, int h, Filter filter)
{
    layer.ensureAlpha();
    Layer out = Resampled(layer, w, h, filter);
    layer.bitmap = std::move(out.bitmap);
    layer.alpha = std::move(out.alpha);
    layer.fitDisplayToBitmap();
}

} // namespace imaging
