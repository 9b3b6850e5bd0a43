/*
 * Flattens a stack of layers into one opaque picture by drawing them one after another, later
 * layers on top. MergeAll first works out a canvas that holds all layers, fills it with the
 * background and hands each visible layer to DrawLayer. DrawLayer clips the layer to the canvas
 * and picks one of two row loops, a plain copy or a stretched one, each built with or without an
 * alpha plane. Both loops run in parallel slices of rows and end in Over, which blends a single
 * pixel.
 */
#include "imaging/Merge.h"
#include "imaging/Parallel.h"
#include "imaging/PixelMath.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace imaging {

namespace {

using detail::LinearTap;
using detail::LinearTapAt;
using detail::Lerp32;
using detail::Lerp8;

// Source-over of one non-premultiplied pixel with effective alpha sa onto a
// non-premultiplied destination pixel d with alpha da.
inline void Over(std::uint32_t& d, std::uint8_t& da, std::uint32_t s, std::uint32_t sa)
{
    if (sa == 0)
        return;
    // With da 0 the old colour has no weight, so the source is taken unblended.
    if (sa == 255 || da == 0) {
        d = s | 0xFF000000u;
        da = std::uint8_t(sa);
        return;
    }
    // An opaque destination stays opaque, so da is left alone. sa + (sa >> 7) widens 0..255 to
    // 0..256: 127 stays 127, 128 becomes 129, 255 would become 256.
    if (da == 255) {
        d = Lerp32(d, s, sa + (sa >> 7)) | 0xFF000000u;
        return;
    }
    // General case: out alpha = sa + da (1 - sa); colours weighted by their share.
    const std::uint32_t ws = sa * 255, wd = std::uint32_t(da) * (255 - sa);
    // sa is at least 1 here, so wsum is never 0 as a divisor. It is at most 255 * 255, so the
    // channel sums fit in 32 bits. Example: sa = da = 128 gives ws 32640, wd 16256, wsum 48896 and
    // a new alpha of 192.
    const std::uint32_t wsum = ws + wd, half = wsum / 2;
    auto ch = [&](int shift) {
        return ((((s >> shift) & 255) * ws + ((d >> shift) & 255) * wd + half) / wsum) << shift;
    };
    d = 0xFF000000u | ch(16) | ch(8) | ch(0);
    da = std::uint8_t((wsum + 127) / 255);
}

// Effective alpha for each stored alpha at a whole-layer transparency.
std::array<std::uint8_t, 256> AlphaScale(int transparency)
{
    // A higher transparency value means more opaque: 255 keeps each alpha as it is, 128 turns 255
    // into 128. The value must already lie in 0..255 for the results to fit a byte.
    std::array<std::uint8_t, 256> t{};
    for (int a = 0; a < 256; ++a)
        t[std::size_t(a)] = std::uint8_t((a * transparency + 127) / 255);
    return t;
}

template <bool HasAlpha>
void DrawRows(Layer& dst, const Layer& src, int x, int y, int cx0, int cx1, int cy0, int cy1,
              const std::array<std::uint8_t, 256>& scale)
{
    dst.bitmap.detach(); // before the rows are written from several threads
    dst.alpha.detach();
    ParallelRows(cy1 - cy0, cx1 - cx0, [&](int r0, int r1) {
        for (int dy = cy0 + r0; dy < cy0 + r1; ++dy) {
            const std::uint32_t* s = src.bitmap.row(dy - y);
            const std::uint8_t* a = HasAlpha ? src.alpha.row(dy - y) : nullptr;
            std::uint32_t* d = dst.bitmap.row(dy);
            std::uint8_t* da = dst.alpha.row(dy);
            for (int dx = cx0; dx < cx1; ++dx) {
                // The caller's clipping keeps sx and dy - y inside the source.
                const int sx = dx - x;
                Over(d[dx], da[dx], s[sx], scale[HasAlpha ? a[sx] : 255]);
            }
        }
    });
}

// Stretched: the source is sampled fast-linear at its displayed size, the same
// mapping Resampled uses, but only over the visible part.
template <bool HasAlpha>
void DrawRowsStretched(Layer& dst, const Layer& src, int x, int y, int dw, int dh, int cx0, int cx1, int cy0, int cy1,
                       const std::array<std::uint8_t, 256>& scale)
{
    // Column taps are the same for each row, so they are computed once and only read by the
    // threads. They count from the layer's own left edge, not the clipped one, so clipping does
    // not shift the sampling.
    std::vector<LinearTap> tx(std::size_t(cx1 - cx0));
    for (int dx = cx0; dx < cx1; ++dx)
        tx[std::size_t(dx - cx0)] = LinearTapAt((long long)dx - x, src.width(), dw);
    dst.bitmap.detach();
    dst.alpha.detach();
    ParallelRows(cy1 - cy0, cx1 - cx0, [&](int r0, int r1) {
        for (int dy = cy0 + r0; dy < cy0 + r1; ++dy) {
            const LinearTap ty = LinearTapAt((long long)dy - y, src.height(), dh);
            const std::uint32_t* s0 = src.bitmap.row(ty.i0);
            const std::uint32_t* s1 = src.bitmap.row(ty.i1);
            const std::uint8_t* a0 = HasAlpha ? src.alpha.row(ty.i0) : nullptr;
            const std::uint8_t* a1 = HasAlpha ? src.alpha.row(ty.i1) : nullptr;
            std::uint32_t* d = dst.bitmap.row(dy);
            std::uint8_t* da = dst.alpha.row(dy);
            for (int dx = cx0; dx < cx1; ++dx) {
                const LinearTap& t = tx[std::size_t(dx - cx0)];
                const std::uint32_t c = Lerp32(Lerp32(s0[t.i0], s0[t.i1], t.f), Lerp32(s1[t.i0], s1[t.i1], t.f), ty.f);
                std::uint32_t a = 255;
                if constexpr (HasAlpha)
                    a = Lerp8(Lerp8(a0[t.i0], a0[t.i1], t.f), Lerp8(a1[t.i0], a1[t.i1], t.f), ty.f);
                Over(d[dx], da[dx], c, scale[a]);
            }
        }
    });
}

inline int DisplayWidth(const Layer& l) { return l.displayWidth > 0 ? l.displayWidth : l.width(); }
inline int DisplayHeight(const Layer& l) { return l.displayHeight > 0 ? l.displayHeight : l.height(); }

} // namespace

void DrawLayer(Layer& dst, const Layer& src, int x, int y)
{
    dst.ensureAlpha();
    const int transparency = std::clamp(src.transparency, 0, 255);
    if (dst.empty() || src.empty() || transparency == 0)
        return;
    const int dw = DisplayWidth(src), dh = DisplayHeight(src);
    // In long long because x + dw can pass the int range. Example: x = -10, dw = 50 on a canvas 30
    // wide draws columns 0 to 29 from displayed columns 10 to 39.
    const int cx0 = int(std::max<long long>(x, 0)), cy0 = int(std::max<long long>(y, 0));
    const int cx1 = int(std::min<long long>((long long)x + dw, dst.width()));
    const int cy1 = int(std::min<long long>((long long)y + dh, dst.height()));
    if (cx0 >= cx1 || cy0 >= cy1)
        return;
    const bool hasAlpha = src.alpha.width() == src.width() && src.alpha.height() == src.height();
    const auto scale = AlphaScale(transparency);
    if (dw == src.width() && dh == src.height()) {
        if (hasAlpha)
            DrawRows<true>(dst, src, x, y, cx0, cx1, cy0, cy1, scale);
        else
            DrawRows<false>(dst, src, x, y, cx0, cx1, cy0, cy1, scale);
    } else if (hasAlpha) {
        DrawRowsStretched<true>(dst, src, x, y, dw, dh, cx0, cx1, cy0, cy1, scale);
    } else {
        DrawRowsStretched<false>(dst, src, x, y, dw, dh, cx0, cx1, cy0, cy1, scale);
    }
}

Layer MergeAll(const LayerStack& stack, std::uint32_t background, int* outOriginX, int* outOriginY)
{
    long long left = 0, top = 0, right = 0, bottom = 0;
    for (const Layer& l : stack.layers()) {
        left = std::max(left, -(long long)l.posX);
        top = std::max(top, -(long long)l.posY);
    }
    // Needs the final left and top, hence a second pass. Example: layers at posX -20 (100 wide)
    // and 50 (80 wide) give left 20 and right 150.
    for (const Layer& l : stack.layers()) {
        right = std::max(right, (long long)l.posX + DisplayWidth(l) + left);
        bottom = std::max(bottom, (long long)l.posY + DisplayHeight(l) + top);
    }
    // Negating the smallest int gives one more than INT_MAX, hence the cap. The origins are set
    // even when the size is then refused.
    if (outOriginX)
        *outOriginX = int(std::min<long long>(left, INT_MAX));
    if (outOriginY)
        *outOriginY = int(std::min<long long>(top, INT_MAX));

    Layer out;
    if (!SizeAllowed(right, bottom))
        return out; // nothing that large can be made
    out.reset(int(right), int(bottom), background | 0xFF000000u, 255);
    for (const Layer& l : stack.layers())
        if (l.visible)
            DrawLayer(out, l, int(l.posX + left), int(l.posY + top));
    return out;
}

} // namespace imaging
