#include "imaging/Planes.h"
#include "imaging/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace imaging {

namespace {

// Larger radii are clamped; they would only smear the plane to its mean anyway.
constexpr double kMaxBlurRadius = 250.0;
constexpr int kBlurBits = 14;

// Symmetric Gaussian kernel of 2k + 1 integer weights summing exactly to 1 << kBlurBits.
std::vector<int> GaussianKernel(double sigma, int k)
{
    std::vector<double> g(std::size_t(2 * k + 1));
    double sum = 0;
    for (int i = -k; i <= k; ++i) {
        g[std::size_t(i + k)] = std::exp(-(double(i) * i) / (2.0 * sigma * sigma));
        sum += g[std::size_t(i + k)];
    }
    std::vector<int> w(g.size());
    int total = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        w[i] = int(std::lround(g[i] / sum * (1 << kBlurBits)));
        total += w[i];
    }
    w[std::size_t(k)] += (1 << kBlurBits) - total; // exact sum: a flat plane stays flat
    return w;
}

} // namespace

void GaussianBlur(Plane& plane, double radius)
{
    if (plane.empty() || !std::isfinite(radius) || !(radius > 0))
        return;
    radius = std::min(radius, kMaxBlurRadius);
    const int k = std::max(1, int(std::ceil(3.0 * radius)));
    const std::vector<int> kernel = GaussianKernel(radius, k);
    if (kernel[std::size_t(k)] == (1 << kBlurBits))
        return; // too small to move any value
    const int w = plane.width(), h = plane.height(), taps = 2 * k + 1;
    const int* wt = kernel.data();

    // Horizontal pass into 8.8 fixed point, edges clamped through a padded row.
    // Every value is written by the first pass: no need to clear it.
    std::unique_ptr<std::uint16_t[]> mid(new std::uint16_t[std::size_t(w) * std::size_t(h)]);
    const Plane& in = plane;
    ParallelRows(h, (long long)w * taps, [&](int y0, int y1) {
        std::vector<std::uint8_t> pad(std::size_t(w) + 2 * std::size_t(k));
        std::vector<int> acc(static_cast<std::size_t>(w));
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = in.row(y);
            std::fill(pad.begin(), pad.begin() + k, row[0]);
            std::memcpy(pad.data() + k, row, std::size_t(w));
            std::fill(pad.begin() + k + w, pad.end(), row[w - 1]);
            std::fill(acc.begin(), acc.end(), 1 << 5);
            for (int j = 0; j < taps; ++j) {
                const int wj = wt[j];
                const std::uint8_t* p = pad.data() + j;
                for (int x = 0; x < w; ++x)
                    acc[std::size_t(x)] += wj * p[x];
            }
            std::uint16_t* m = &mid[std::size_t(y) * std::size_t(w)];
            for (int x = 0; x < w; ++x)
                m[x] = std::uint16_t(acc[std::size_t(x)] >> 6);
        }
    });

    // Vertical pass back to bytes, edges clamped by row index. It writes every
    // byte, so pixels shared with another plane are not copied first.
    std::uint8_t* const outBytes = plane.overwriteBytes();
    ParallelRows(h, (long long)w * taps, [&](int y0, int y1) {
        std::vector<std::uint32_t> acc(static_cast<std::size_t>(w));
        for (int y = y0; y < y1; ++y) {
            std::fill(acc.begin(), acc.end(), 1u << 21);
            for (int j = 0; j < taps; ++j) {
                const std::uint32_t wj = std::uint32_t(wt[j]);
                const int sy = std::clamp(y + j - k, 0, h - 1);
                const std::uint16_t* m = &mid[std::size_t(sy) * std::size_t(w)];
                for (int x = 0; x < w; ++x)
                    acc[std::size_t(x)] += wj * m[x];
            }
            std::uint8_t* out = outBytes + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x)
                out[x] = std::uint8_t(std::min<std::uint32_t>(acc[std::size_t(x)] >> 22, 255));
        }
    });
}

void PlaneRop(Plane& dst, int dx, int dy, int w, int h, const Plane& src, int sx, int sy, RasterOp op)
{
    if (w <= 0 || h <= 0 || dst.empty())
        return;
    // Block coordinates [i0, i1) x [j0, j1) that land inside dst (and src).
    long long i0 = std::max(0LL, -(long long)dx), j0 = std::max(0LL, -(long long)dy);
    long long i1 = std::min<long long>(w, (long long)dst.width() - dx);
    long long j1 = std::min<long long>(h, (long long)dst.height() - dy);
    if (op != RasterOp::Zero) {
        i0 = std::max(i0, -(long long)sx);
        j0 = std::max(j0, -(long long)sy);
        i1 = std::min(i1, (long long)src.width() - sx);
        j1 = std::min(j1, (long long)src.height() - sy);
    }
    if (i0 >= i1 || j0 >= j1)
        return;
    if (op != RasterOp::Zero && &src == &dst) { // overlapping blocks of one plane: read a copy
        Plane copy(int(i1 - i0), int(j1 - j0));
        for (long long j = j0; j < j1; ++j)
            std::memcpy(copy.row(int(j - j0)), src.row(int(sy + j)) + (sx + i0), std::size_t(i1 - i0));
        PlaneRop(dst, int(dx + i0), int(dy + j0), copy, op);
        return;
    }
    const std::size_t n = std::size_t(i1 - i0);
    for (long long j = j0; j < j1; ++j) {
        std::uint8_t* d = dst.row(int(dy + j)) + (dx + i0);
        const std::uint8_t* s = op == RasterOp::Zero ? nullptr : src.row(int(sy + j)) + (sx + i0);
        switch (op) {
        case RasterOp::And:
            for (std::size_t i = 0; i < n; ++i)
                d[i] &= s[i];
            break;
        case RasterOp::Or:
            for (std::size_t i = 0; i < n; ++i)
                d[i] |= s[i];
            break;
        case RasterOp::Copy:
            std::memcpy(d, s, n);
            break;
        case RasterOp::Zero:
            std::memset(d, 0, n);
            break;
        }
    }
}

void PlaneRop(Plane& dst, int dx, int dy, const Plane& src, RasterOp op)
{
    PlaneRop(dst, dx, dy, src.width(), src.height(), src, 0, 0, op);
}

void FillRect(Plane& dst, int x, int y, int w, int h, std::uint8_t value)
{
    if (w <= 0 || h <= 0)
        return;
    const long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
    const long long x1 = std::min<long long>((long long)x + w, dst.width());
    const long long y1 = std::min<long long>((long long)y + h, dst.height());
    for (long long yy = y0; yy < y1; ++yy)
        std::memset(dst.row(int(yy)) + x0, value, std::size_t(std::max(0LL, x1 - x0)));
}

} // namespace imaging
