/*
 * Runs the geometry, colour, plane and drawing operations on a default-constructed layer and
 * checks that its bitmap and alpha plane are still empty afterwards. The operations sit in a table
 * of named lambdas, and one loop gives each its own layer. A last check turns the roles round and
 * draws an empty layer onto a filled one.
 */
#include "imaging/Colour.h"
#include "imaging/Geometry.h"
#include "imaging/Merge.h"
#include "imaging/Planes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace imaging;

// Every operation takes a 0 x 0 picture (an empty layer stack's layer, a
// failed load) without fault and leaves it empty.
TEST(EmptyPicture, EveryOperationLeavesItEmpty)
{
    // The lambdas take the layer by reference, so whatever an operation does to its size is seen
    // by the checks in the loop.
    const std::pair<const char*, std::function<void(Layer&)>> ops[] = {
        {"crop", [](Layer& l) { Crop(l, Rect{0, 0, 10, 10}); }},
        {"resample fast", [](Layer& l) { Resample(l, 10, 10, Filter::FastLinear); }},
        {"resample lanczos", [](Layer& l) { Resample(l, 10, 10, Filter::Lanczos3); }},
        {"resampled bicubic", [](Layer& l) { l = Resampled(l, 3, 3, Filter::Bicubic); }},
        {"rotate 30", [](Layer& l) { Rotate(l, 30); }},
        {"rotate 90", [](Layer& l) { Rotate(l, 90); }},
        {"rotate bicubic", [](Layer& l) { Rotate(l, 12, RotateQuality::Bicubic); }},
        {"flip", [](Layer& l) { FlipHorizontal(l); FlipVertical(l); }},
        {"hsl", [](Layer& l) { HSLShift(l, 30, 30, 30); HSLShift(l.bitmap, 30, 30, 30); }},
        {"hsv", [](Layer& l) { HSVShift(l, 30, 30, 30); HSVShift(l.bitmap, 30, 30, 30); }},
        {"contrast", [](Layer& l) { Contrast(l, 50); Contrast(l.bitmap, 50); }},
        {"grey and negative", [](Layer& l) { Grey(l.bitmap); Negative(l.bitmap); Negative(l.alpha); Grey(l.bitmap, l.alpha); }},
        {"blur", [](Layer& l) { GaussianBlur(l.alpha, 5); }},
        {"plane ops", [](Layer& l) {
             // The source has pixels but the target has none, so the whole overlap must be clipped
             // away.
             PlaneRop(l.alpha, 0, 0, Plane(3, 3, 9), RasterOp::Or);
             PlaneRop(l.alpha, 0, 0, 5, 5, l.alpha, 0, 0, RasterOp::Zero);
             FillRect(l.alpha, 0, 0, 5, 5, 1);
             FillEllipse(l.alpha, 0, 0, 5, 5, 1);
             FillPolygon(l.alpha, {{0, 0}, {5, 0}, {0, 5}}, 1);
         }},
        {"draw onto it", [](Layer& l) { DrawLayer(l, Layer(), 0, 0); }},
    };
    for (const auto& [name, op] : ops) {
        Layer l;
        op(l);
        EXPECT_TRUE(l.empty()) << name;
        // Checked separately, because entries such as the blur work on the alpha plane alone.
        EXPECT_TRUE(l.alpha.empty()) << name;
    }
    // An empty source drawn onto a picture changes nothing.
    Layer dst;
    dst.reset(4, 4, MakePixel(1, 2, 3));
    const Layer before = dst;
    DrawLayer(dst, Layer(), 0, 0);
    EXPECT_EQ(dst.bitmap, before.bitmap);
}
