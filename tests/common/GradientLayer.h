#pragma once
// A picture whose pixels tell where they came from: red = x * xStep,
// green = y * yStep (both wrapping at 256), blue fixed.

#include "imaging/Image.h"

inline imaging::Layer GradientLayer(int w, int h, int xStep = 1, int yStep = 1, int blue = 7)
{
    imaging::Layer l;
    l.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            l.bitmap.row(y)[x] = imaging::MakePixel(x * xStep, y * yStep, blue);
    return l;
}
