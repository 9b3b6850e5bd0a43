#pragma once
// Colour operations on bitmaps. Every one is the identity at 0.

#include "imaging/Image.h"

namespace imaging {

// Hue-saturation-lightness shift: hue in degrees (wrapped to -180..180),
// saturation and lightness -100..100 (clamped).
void HSLShift(Bitmap& bitmap, int hue, int saturation, int lightness);
// Hue-saturation-value shift: hue in degrees (wrapped), saturation and value
// -100..100 (clamped).
void HSVShift(Bitmap& bitmap, int hue, int saturation, int value);
// Contrast change -100..100 (clamped): positive spreads values away from the
// middle grey, negative pulls them towards it; -100 gives flat grey.
void Contrast(Bitmap& bitmap, int amount);
// Grey by luminance (0.299 R + 0.587 G + 0.114 B).
void Grey(Bitmap& bitmap);
void Grey(const Bitmap& bitmap, Plane& out);
// 255 - value on every channel.
void Negative(Bitmap& bitmap);
void Negative(Plane& plane);

} // namespace imaging
