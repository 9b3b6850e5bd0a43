#pragma once
// Operations on 8-bit planes: blur, raster operations, disc and polygon fills.

#include "imaging/Image.h"

#include <vector>

namespace imaging {

// Gaussian blur, separable, sigma = radius, edges clamped. A flat plane stays
// exactly flat; radius <= 0 or not finite is the identity; radii above 250
// count as 250.
void GaussianBlur(Plane& plane, double radius);

enum class RasterOp {
    And,  // dst &= src
    Or,   // dst |= src
    Copy, // dst = src
    Zero, // dst = 0 (src unused)
};

// Combines the w x h block of src at (sx, sy) into dst at (dx, dy).
// Everything is clipped to both planes; negative origins are allowed. Zero
// reads nothing and is clipped to dst alone. src may be dst itself, blocks
// overlapping: the old values are read.
void PlaneRop(Plane& dst, int dx, int dy, int w, int h, const Plane& src, int sx, int sy, RasterOp op);
// Whole src at (dx, dy).
void PlaneRop(Plane& dst, int dx, int dy, const Plane& src, RasterOp op);
// The box (right and bottom inclusive) of the pixels whose value is not v;
// false, box unchanged, when every pixel is v (or the plane is empty).
bool BoxOfOtherValues(const Plane& plane, std::uint8_t v, Rect& box);
// Sets the rectangle (x, y, w, h), clipped, to value.
void FillRect(Plane& dst, int x, int y, int w, int h, std::uint8_t value);

// Anti-aliased filled disc inside the box (x, y, w, h) (an ellipse when w != h),
// painted with value: each pixel moves from its old value towards value by the
// disc's coverage of that pixel (pixel (i, j) being the unit square from
// (i, j)). Clipped at the edges; a box that is empty or not finite paints nothing.
void FillEllipse(Plane& dst, double x, double y, double w, double h, std::uint8_t value);

struct PointF {
    double x = 0, y = 0;
};

// Fills the polygon (closed implicitly) with value using the even-odd rule,
// pixel centres inside are set. Clipped at the edges. Fewer than three points,
// or a point that is not finite, fill nothing.
void FillPolygon(Plane& dst, const std::vector<PointF>& points, std::uint8_t value);

} // namespace imaging
