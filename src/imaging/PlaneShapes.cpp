/*
 * Paints filled shapes into an 8-bit plane one pixel row at a time, clipped to its edges. The
 * ellipse gathers fractional coverage per pixel from thin horizontal slices and blends by it, so
 * its rim is soft. The polygon walks down the rows with a list of the edges crossing the current
 * row's centre line, and sets whole pixels between pairs of crossings, so its rim is hard. Both
 * return early, leaving the plane untouched, on unusable input.
 */
#include "imaging/Planes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace imaging {

namespace {

// Sub-rows per pixel row for the disc's vertical coverage; the horizontal
// coverage of each sub-row is exact.
constexpr int kSubRows = 16;

// Integer pixel index range [lo, hi) of the interval [a, b) clipped to [0, n).
void PixelRange(double a, double b, int n, int& lo, int& hi)
{
    // Clamped while still double, since converting an out-of-range double to int is undefined.
    // Rounding outwards keeps partly covered pixels: [1.3, 3.2) gives 1 to 4.
    lo = int(std::clamp(std::floor(a), 0.0, double(n)));
    hi = int(std::clamp(std::ceil(b), 0.0, double(n)));
}

} // namespace

void FillEllipse(Plane& dst, double x, double y, double w, double h, std::uint8_t value)
{
    if (dst.empty() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) ||
        !(w > 0) || !(h > 0))
        return;
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    int rowLo, rowHi, colLo, colHi;
    PixelRange(y, y + h, dst.height(), rowLo, rowHi);
    PixelRange(x, x + w, dst.width(), colLo, colHi);
    if (rowLo >= rowHi || colLo >= colHi)
        return;
    std::vector<double> cover(std::size_t(colHi - colLo));
    const double share = 1.0 / kSubRows;
    for (int py = rowLo; py < rowHi; ++py) {
        std::fill(cover.begin(), cover.end(), 0.0);
        bool any = false;
        for (int k = 0; k < kSubRows; ++k) {
            // Height of the sub-row's centre relative to the disc's, in units of ry; the disc
            // spans -1 to 1, and beyond that the square root below would have a negative argument.
            const double t = (py + (k + 0.5) * share - cy) / ry;
            if (t <= -1.0 || t >= 1.0)
                continue;
            const double half = rx * std::sqrt(1.0 - t * t);
            // Clipping to the column range also keeps every index into cover valid.
            const double xl = std::max(cx - half, double(colLo)), xr = std::min(cx + half, double(colHi));
            if (xl >= xr)
                continue;
            any = true;
            const int il = int(std::floor(xl)), ir = std::min(int(std::ceil(xr)), colHi);
            for (int i = il; i < ir; ++i) {
                // A slice from 2.25 to 4.5 covers 0.75 of pixel 2, all of pixel 3 and half of
                // pixel 4, each then scaled by 1/16.
                const double overlap = std::min(xr, i + 1.0) - std::max(xl, double(i));
                if (overlap > 0)
                    cover[std::size_t(i - colLo)] += overlap * share;
            }
        }
        if (!any)
            continue;
        std::uint8_t* row = dst.row(py);
        for (int i = colLo; i < colHi; ++i) {
            const double c = std::min(1.0, cover[std::size_t(i - colLo)]);
            if (c <= 0)
                continue;
            const int old = row[i];
            // Old 200, value 0 and coverage 0.25 give 150.
            row[i] = std::uint8_t(c >= 1.0 ? value : std::lround(old + (int(value) - old) * c));
        }
    }
}

void FillPolygon(Plane& dst, const std::vector<PointF>& points, std::uint8_t value)
{
    if (dst.empty() || points.size() < 3)
        return;
    for (const PointF& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;

    struct Edge {
        double yTop, yBottom, xAtTop, slope; // covers rows whose centre lies in [yTop, yBottom)
    };
    std::vector<Edge> edges;
    edges.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointF& a = points[i];
        const PointF& b = points[(i + 1) % points.size()];
        // A horizontal edge would divide by zero in the slope, and the edges joining it already
        // supply the crossings.
        if (a.y == b.y)
            continue;
        const PointF& top = a.y < b.y ? a : b;
        const PointF& bottom = a.y < b.y ? b : a;
        edges.push_back({top.y, bottom.y, top.x, (bottom.x - top.x) / (bottom.y - top.y)});
    }
    if (edges.empty())
        return;
    // Sorting by top lets next only move forward. The active list points into this vector, so it
    // must not change from here on.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.yTop < r.yTop; });

    std::vector<const Edge*> active;
    std::vector<double> xs;
    std::size_t next = 0;
    const int w = dst.width();
    for (int py = 0; py < dst.height(); ++py) {
        const double yc = py + 0.5;
        while (next < edges.size() && edges[next].yTop <= yc)
            active.push_back(&edges[next++]);
        // Must follow the adding step: an edge from 2.6 to 3.4 joins at centre 3.5 already
        // finished. The half-open span counts a vertex shared by a descending pair once, keeping
        // crossings even.
        active.erase(std::remove_if(active.begin(), active.end(), [yc](const Edge* e) { return e->yBottom <= yc; }),
                     active.end());
        if (active.empty()) {
            if (next == edges.size())
                break;
            continue;
        }
        xs.clear();
        for (const Edge* e : active)
            xs.push_back(e->xAtTop + (yc - e->yTop) * e->slope);
        std::sort(xs.begin(), xs.end());
        std::uint8_t* row = dst.row(py);
        // Even-odd: pixel centres between the 1st and 2nd crossing, the 3rd and 4th, ...
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            // First pixel whose centre is at or right of the crossing: 2.3 and 5.5 give 2 and 5,
            // so pixels 2 to 4 are set.
            const double lo = std::clamp(std::ceil(xs[i] - 0.5), 0.0, double(w));
            const double hi = std::clamp(std::ceil(xs[i + 1] - 0.5), 0.0, double(w));
            if (lo < hi)
                std::fill(row + int(lo), row + int(hi), value);
        }
    }
}

} // namespace imaging
