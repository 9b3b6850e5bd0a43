#include "imaging/Planes.h"
#include "imaging/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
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

// acc[x] += w * p[x] for x < n; the arrays do not overlap, which lets the
// compiler work on many x at once.
void AddWeighted(int* __restrict acc, const std::uint8_t* __restrict p, int w, int n)
{
    for (int x = 0; x < n; ++x)
        acc[x] += w * p[x];
}

void AddWeighted(std::uint32_t* __restrict acc, const std::uint16_t* __restrict p, std::uint32_t w, int n)
{
    for (int x = 0; x < n; ++x)
        acc[x] += w * p[x];
}

// Index of the first of n bytes at p that is not v (n when all are).
int FirstOther(const std::uint8_t* p, int n, std::uint8_t v)
{
    const std::uint64_t word = 0x0101010101010101ull * v;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w != word)
            break;
    }
    while (i < n && p[i] == v)
        ++i;
    return i;
}

// Index of the last of n bytes at p that is not v (-1 when all are).
int LastOther(const std::uint8_t* p, int n, std::uint8_t v)
{
    const std::uint64_t word = 0x0101010101010101ull * v;
    int i = n;
    for (; i >= 8; i -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i - 8, 8);
        if (w != word)
            break;
    }
    while (i > 0 && p[i - 1] == v)
        --i;
    return i - 1;
}

// True when every byte of the n wide block at column x of rows [j0, j1) is
// v; rows are looked at on several threads, which stop soon after one finds
// another value.
bool BlockIs(const Plane& plane, int x, int j0, int j1, std::size_t n, std::uint8_t v)
{
    std::atomic<bool> other{false};
    ParallelRows(j1 - j0, (long long)n, [&](int a, int b) {
        for (int j = a; j < b && !other.load(std::memory_order_relaxed); ++j)
            if (FirstOther(plane.row(j0 + j) + x, int(n), v) != int(n))
                other = true;
    });
    return !other;
}

} // namespace

// Rows are looked at on several threads: a mask is mostly one value, and
// every byte of it must be read to know that.
bool BoxOfOtherValues(const Plane& plane, std::uint8_t v, Rect& box)
{
    const int w = plane.width(), h = plane.height();
    std::mutex lock;
    Rect found{w, h, -1, -1};
    ParallelRows(h, w, [&](int a, int b) {
        Rect part{w, h, -1, -1};
        for (int y = a; y < b; ++y) {
            const std::uint8_t* r = plane.row(y);
            const int first = FirstOther(r, w, v);
            if (first == w)
                continue;
            part.top = std::min(part.top, y);
            part.bottom = y;
            part.left = std::min(part.left, first);
            part.right = std::max(part.right, LastOther(r + first, w - first, v) + first);
        }
        std::lock_guard<std::mutex> guard(lock);
        found.left = std::min(found.left, part.left);
        found.top = std::min(found.top, part.top);
        found.right = std::max(found.right, part.right);
        found.bottom = std::max(found.bottom, part.bottom);
    });
    if (found.bottom < 0)
        return false;
    box = found;
    return true;
}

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

    // The weights sum exactly to one, so wherever every pixel within k is
    // the same value v the result is v again: only the box of the pixels
    // that differ from the corner's value, grown by k, can change. A mask is
    // mostly opaque with a hole or a shape in it, and a plane of one value
    // stays as it is (and shared with its copies).
    const Plane& in = plane;
    const std::uint8_t v = in.row(0)[0];
    Rect content;
    if (!BoxOfOtherValues(in, v, content))
        return;
    const int bx0 = std::max(0, content.left - k), by0 = std::max(0, content.top - k);
    const int bx1 = std::min(w - 1, content.right + k), by1 = std::min(h - 1, content.bottom + k);
    const int bw = bx1 - bx0 + 1, bh = by1 - by0 + 1;
    const std::uint16_t outside = std::uint16_t(v << 8); // the first pass's value away from the box

    // Horizontal pass over the box's rows and columns into 8.8 fixed point,
    // edges clamped through a padded row. Every value is written here: no
    // need to clear it.
    // Picture memory: a large box is first touched a huge page at a time.
    PixelBuffer midBytes(std::size_t(bw) * std::size_t(bh) * sizeof(std::uint16_t));
    auto* mid = reinterpret_cast<std::uint16_t*>(midBytes.mutableData());
    // pad[i] = row[clamp(bx0 - k + i, 0, w - 1)]: the edge pixel repeated
    // lead times before, the row's own pixels between, the other edge after.
    const int from = bx0 - k, n = bw + 2 * k;
    const int lead = std::min(n, std::max(0, -from));
    const int inside = std::max(0, std::min(n, w - from) - lead);
    ParallelRows(bh, (long long)bw * taps, [&](int r0, int r1) {
        std::vector<std::uint8_t> pad(static_cast<std::size_t>(n));
        std::vector<int> acc(static_cast<std::size_t>(bw));
        for (int r = r0; r < r1; ++r) {
            const std::uint8_t* row = in.row(by0 + r);
            std::memset(pad.data(), row[0], std::size_t(lead));
            std::memcpy(pad.data() + lead, row + from + lead, std::size_t(inside));
            std::memset(pad.data() + lead + inside, row[w - 1], std::size_t(n - lead - inside));
            std::fill(acc.begin(), acc.end(), 1 << 5);
            for (int j = 0; j < taps; ++j)
                AddWeighted(acc.data(), pad.data() + j, wt[j], bw);
            std::uint16_t* m = &mid[std::size_t(r) * std::size_t(bw)];
            for (int x = 0; x < bw; ++x)
                m[x] = std::uint16_t(acc[std::size_t(x)] >> 6);
        }
    });

    // Vertical pass back to bytes over the box, edges clamped by row index;
    // rows of the first pass outside the box hold v throughout.
    plane.detach(); // before the rows are written from several threads
    ParallelRows(bh, (long long)bw * taps, [&](int r0, int r1) {
        std::vector<std::uint32_t> acc(static_cast<std::size_t>(bw));
        std::vector<std::uint16_t> flat(std::size_t(bw), outside);
        for (int r = r0; r < r1; ++r) {
            const int y = by0 + r;
            std::fill(acc.begin(), acc.end(), 1u << 21);
            for (int j = 0; j < taps; ++j) {
                const std::uint32_t wj = std::uint32_t(wt[j]);
                const int sy = std::clamp(y + j - k, 0, h - 1);
                const std::uint16_t* m =
                    sy < by0 || sy > by1 ? flat.data() : &mid[std::size_t(sy - by0) * std::size_t(bw)];
                AddWeighted(acc.data(), m, wj, bw);
            }
            std::uint8_t* out = plane.row(y) + bx0;
            for (int x = 0; x < bw; ++x)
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
    if (op == RasterOp::And || op == RasterOp::Or) {
        // ANDing with all 255 or ORing with all 0 changes nothing: leave dst
        // alone (and its pixels shared when they are).
        const std::uint8_t neutral = op == RasterOp::And ? 255 : 0;
        if (BlockIs(src, int(sx + i0), int(sy + j0), int(sy + j1), n, neutral))
            return;
        // The other way round: a whole plane of the neutral value takes the
        // source's bytes, shared rather than copied.
        if (dx == 0 && dy == 0 && sx == 0 && sy == 0 && i0 == 0 && j0 == 0 && i1 == dst.width() &&
            j1 == dst.height() && src.width() == dst.width() && src.height() == dst.height()) {
            if (BlockIs(std::as_const(dst), 0, 0, dst.height(), n, neutral)) {
                dst = src;
                return;
            }
        }
    }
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
