/*
 * Sets, measures, softens and resizes 8-bit masks. The hole and ink queries are one bounds search
 * with the background fixed at 255 or 0. For a plane that search is done by the imaging library,
 * for a colour bitmap by the row scan template here; both report "nothing found" with the same
 * inverted box, so callers can treat them alike.
 */
#include "documents/MaskHelpers.h"

#include "imaging/Geometry.h"
#include "imaging/Planes.h"

#include <algorithm>
#include <cstring>

namespace {

void FillPlane(imaging::Plane& plane, std::uint8_t v)
{
    if (!plane.empty())
        std::memset(plane.overwriteBytes(), v, plane.byteCount());
}

// Scans rows for values that differ from the background; value(row, x) gives
// the compared byte.
template <typename Row, typename Value>
bool ContentBounds(int w, int h, Row row, Value value, std::uint8_t background, PixelBox& box)
{
    // The box starts inverted so that the first hit replaces every edge; the same start values
    // later serve as the mark for "no hit".
    int left = w, top = h, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y) {
        const auto* r = row(y);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            if (value(r, x) != background) {
                first = x;
                break;
            }
        }
        if (first < 0)
            continue;
        // Scanning back only as far as first is enough: that pixel is known to differ, so last is
        // always set. A row whose one differing pixel is at x = 5 gives first = last = 5.
        for (int x = w - 1; x >= first; --x) {
            if (value(r, x) != background) {
                last = x;
                break;
            }
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    box = PixelBox{left, top, right, bottom};
    // A hit makes left at most w - 1, so the start values survive only when no row had one; a
    // picture without rows or columns also ends here with false.
    return !(left == w && top == h && right == 0 && bottom == 0);
}

} // namespace

void FillBitmapGray(imaging::Plane& plane) { FillPlane(plane, 128); }
void FillBitmapBlack(imaging::Plane& plane) { FillPlane(plane, 0); }
void FillBitmapWhite(imaging::Plane& plane) { FillPlane(plane, 255); }

void InvertBitmap(imaging::Plane& plane)
{
    std::uint8_t* p = plane.bytes();
    const std::size_t n = plane.empty() ? 0 : plane.byteCount();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = std::uint8_t(~p[i]);
}

bool GetContentBounds(const imaging::Plane& plane, PixelBox& box, bool background)
{
    imaging::Rect r;
    if (!imaging::BoxOfOtherValues(plane, background ? 255 : 0, r)) {
        // Matches what the row scan leaves behind when it finds nothing.
        box = PixelBox{std::max(plane.width(), 0), std::max(plane.height(), 0), 0, 0};
        return false;
    }
    box = PixelBox{r.left, r.top, r.right, r.bottom};
    return true;
}

bool GetContentBounds(const imaging::Bitmap& bitmap, PixelBox& box, bool background)
{
    const int w = std::max(bitmap.width(), 0), h = std::max(bitmap.height(), 0);
    return ContentBounds(
        w, h, [&](int y) { return bitmap.row(y); },
        [](const std::uint32_t* r, int x) { return std::uint8_t(imaging::PixelB(r[x])); }, background ? 255 : 0,
        box);
}

bool GetHoleBounds(const imaging::Plane& plane, PixelBox& box) { return GetContentBounds(plane, box, true); }

bool GetInkBounds(const imaging::Plane& plane, PixelBox& box) { return GetContentBounds(plane, box, false); }

void BlurBitmap(imaging::Plane& plane, int size)
{
    const int clamped = ClampedEdgeBlur(size);
    // A size of 16, where the limit allows it, gives a radius of 1.6; a negative size counts as 0.
    imaging::GaussianBlur(plane, double(0.1f * float(clamped)));
}

imaging::Plane MaskSizedTo(const imaging::Plane& mask, int w, int h)
{
    if (mask.width() == w && mask.height() == h)
        return mask;
    if (mask.empty())
        return imaging::Plane(w, h, 255);
    return imaging::Resampled(mask, w, h, imaging::Filter::FastLinear);
}
