#pragma once
// Small helpers on 8-bit masks (255 = shown, 0 = hidden): fill, invert,
// bounding box of what differs from a background value, and the soft edge.

#include "documents/PhotoData.h"
#include "imaging/Image.h"

void FillBitmapGray(imaging::Plane& plane);   // every byte 128
void FillBitmapBlack(imaging::Plane& plane);  // every byte 0
void FillBitmapWhite(imaging::Plane& plane);  // every byte 255
void InvertBitmap(imaging::Plane& plane);     // b -> 255 - b

// Box of the pixels that differ from the background (255 when background is
// true, else 0). The box is always written; without such a pixel it is
// (width, height, 0, 0) and the result is false.
bool GetContentBounds(const imaging::Plane& plane, PixelBox& box, bool background);
// Colour variant: only the blue byte of each pixel is compared.
bool GetContentBounds(const imaging::Bitmap& bitmap, PixelBox& box, bool background);
// The box of a template's hole (pixels below 255).
bool GetHoleBounds(const imaging::Plane& plane, PixelBox& box);
// The box of what was painted (pixels above 0).
bool GetInkBounds(const imaging::Plane& plane, PixelBox& box);

// A side file's mask as it lies over a picture of w x h: stretched to that
// size (bilinear) whatever size the file stores it at; an empty mask hides
// nothing (255 everywhere).
imaging::Plane MaskSizedTo(const imaging::Plane& mask, int w, int h);

// Gaussian blur in place with radius size x 0.1 pixels; size is clamped to
// 0..kMaxEdgeBlur.
void BlurBitmap(imaging::Plane& plane, int size);
