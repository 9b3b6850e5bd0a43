/*
 * Crops and mirrors pictures by moving whole pixels, through templates that serve Bitmap and Plane
 * alike. The Layer versions first make the alpha match the bitmap's size, then run the same step
 * on both, so colour and alpha stay aligned.
 */
#include "imaging/Geometry.h"

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

// The part of r inside a w x h picture; false when nothing is left.
bool ClipRect(Rect r, int w, int h, Rect& out)
{
    // Right and bottom are inclusive, hence w - 1 and h - 1: columns 5..20 of a picture 10 wide
    // become 5..9, width() 5.
    out.left = std::max(r.left, 0);
    out.top = std::max(r.top, 0);
    out.right = std::min(r.right, w - 1);
    out.bottom = std::min(r.bottom, h - 1);
    return !out.isEmpty();
}

template <class Image>
void CropImage(Image& img, Rect r)
{
    Rect c;
    if (!ClipRect(r, img.width(), img.height(), c)) {
        img.reset(0, 0);
        return;
    }
    // Nothing to cut: returning here leaves pixels shared with copies shared.
    if (c.left == 0 && c.top == 0 && c.width() == img.width() && c.height() == img.height())
        return;
    Image out(c.width(), c.height());
    const Image& in = img; // reading: pixels shared with another image are not copied
    const std::size_t rowBytes = std::size_t(c.width()) * sizeof(*in.row(0));
    for (int y = 0; y < c.height(); ++y)
        std::memcpy(out.row(y), in.row(c.top + y) + c.left, rowBytes);
    img = std::move(out);
}

template <class Image>
void FlipRows(Image& img)
{
    for (int y = 0; y < img.height(); ++y)
        std::reverse(img.row(y), img.row(y) + img.width());
}

template <class Image>
void FlipColumns(Image& img)
{
    // An odd height leaves the middle row in place: with 5 rows, 0 swaps with 4 and 1 with 3.
    for (int top = 0, bottom = img.height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(img.row(top), img.row(top) + img.width(), img.row(bottom));
}

} // namespace

void Crop(Bitmap& bitmap, Rect r) { CropImage(bitmap, r); }
void Crop(Plane& plane, Rect r) { CropImage(plane, r); }

void Crop(Layer& layer, Rect r)
{
    // Each crop clips r against its own picture, so the two sizes must agree first.
    layer.ensureAlpha();
    CropImage(layer.bitmap, r);
    CropImage(layer.alpha, r);
    layer.fitDisplayToBitmap();
}

void FlipHorizontal(Bitmap& bitmap) { FlipRows(bitmap); }
void FlipHorizontal(Plane& plane) { FlipRows(plane); }

void FlipHorizontal(Layer& layer)
{
    layer.ensureAlpha();
    FlipRows(layer.bitmap);
    FlipRows(layer.alpha);
}

void FlipVertical(Layer& layer)
{
    layer.ensureAlpha();
    FlipColumns(layer.bitmap);
    FlipColumns(layer.alpha);
}

} // namespace imaging
