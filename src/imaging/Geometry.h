#pragma once
// Geometric operations: crop, resample, rotate, flip. Each works on a whole
// layer (colour and alpha together) or on a single bitmap or plane.

#include "imaging/Image.h"

namespace imaging {

// Crops to r (right and bottom inclusive), intersected with the picture.
// An empty intersection gives 0 x 0. The displayed size follows the new size.
void Crop(Layer& layer, Rect r);
void Crop(Bitmap& bitmap, Rect r);
void Crop(Plane& plane, Rect r);

enum class Filter {
    FastLinear, // bilinear over 2 x 2 source pixels
    Bicubic,
    Lanczos3,
};

// Resamples to w x h. A side <= 0, or a size past kMaxSide or the pixel cap,
// gives 0 x 0 without allocating anything. Same size is the identity. The
// displayed size follows.
// Colour and alpha are resampled alike, never premultiplied (colour under
// alpha 0 is kept as it is); an empty source stays empty.
void Resample(Layer& layer, int w, int h, Filter filter);
Bitmap Resampled(const Bitmap& src, int w, int h, Filter filter);
Plane Resampled(const Plane& src, int w, int h, Filter filter);
// A resampled copy of src (position, transparency and flags kept), without
// copying the full-size source first.
Layer Resampled(const Layer& src, int w, int h, Filter filter);
// The size a resample to w x h really makes: w x h itself, or 0 x 0 for a
// side <= 0 and for a size that SizeAllowed refuses.
void ResampleSize(int& w, int& h);

enum class RotateQuality { Bilinear, Bicubic };

// Rotates by degrees (positive = counter-clockwise on screen). The result is
// the bounding box of the rotated rectangle; pixels outside the source get
// alpha 0 (and black) and the edges are soft (partly covered pixels keep the
// colour of the nearest source pixel). Multiples of 90 degrees are exact pixel moves.
// Non-finite angles are ignored, and so is a turn whose result would exceed
// the pixel cap. The displayed size follows; the position is unchanged.
void Rotate(Layer& layer, double degrees, RotateQuality quality = RotateQuality::Bilinear);
// Turns a plane by a multiple of 90 degrees (positive = counter-clockwise),
// an exact pixel move; other angles leave it as it is.
void RotateQuarters(Plane& plane, int degrees);
// Size of the bounding box of a w x h picture rotated by degrees (each side
// rounded to the nearest whole pixel; 0 x 0 for an empty picture).
void RotatedSize(int w, int h, double degrees, int& outW, int& outH);

// Mirrors left to right.
void FlipHorizontal(Layer& layer);
void FlipHorizontal(Bitmap& bitmap);
void FlipHorizontal(Plane& plane);
// Mirrors top to bottom.
void FlipVertical(Layer& layer);

} // namespace imaging
