#pragma once
// Colour operations on bitmaps and layers. Every one is the identity at 0.

#include "imaging/Image.h"

namespace imaging {

// Hue-saturation-lightness shift: hue in degrees (wrapped), saturation and
// lightness -100..100 (clamped). Hue turns the colour wheel (red -> yellow ->
// green for positive degrees); saturation scales the chroma (-100 grey, 100
// doubles it within what the lightness allows); lightness moves each channel
// towards white (positive) or black (negative), 100 reaching it.
void HSLShift(Bitmap& bitmap, int hue, int saturation, int lightness);
// Hue-saturation-value shift: hue in degrees (wrapped), saturation and value
// -100..100 (clamped). Saturation scales chroma / value; value moves the
// brightest channel towards white or black, keeping the saturation.
void HSVShift(Bitmap& bitmap, int hue, int saturation, int value);
// Contrast change -100..100 (clamped): positive spreads values away from the
// middle grey, negative pulls them towards it; -100 gives flat grey.
void Contrast(Bitmap& bitmap, int amount);
// The same on a layer's colour, skipping the fully transparent ends of each
// row (what no one can see is not worked on; a rotated layer's corners).
void HSLShift(Layer& layer, int hue, int saturation, int lightness);
void HSVShift(Layer& layer, int hue, int saturation, int value);
void Contrast(Layer& layer, int amount);
// HSLShift followed by Contrast on the same layer, in one sweep over the
// pixels; the result equals the two calls.
void HSLShiftContrast(Layer& layer, int hue, int saturation, int lightness, int contrast);
// Grey by luminance (0.299 R + 0.587 G + 0.114 B).
void Grey(Bitmap& bitmap);
void Grey(const Bitmap& bitmap, Plane& out);
// 255 - value on every channel.
void Negative(Bitmap& bitmap);
void Negative(Plane& plane);

} // namespace imaging
