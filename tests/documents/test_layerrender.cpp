// Rendering a layer from its record: step order, skipped steps, positions and
// records with values out of range.
#include "documents/LayerRender.h"

#include "imaging/Colour.h"
#include "imaging/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using imaging::Layer;
using imaging::MakePixel;

// A picture whose every pixel differs, opaque.
Layer Picture(int w, int h)
{
    // Red depends only on the column and green only on the row, so a misplaced pixel shows where
    // it came from. The largest picture used here, 20 x 10, reaches red 143 and green 119, so
    // neither passes 255.
    Layer l;
    l.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            l.bitmap.row(y)[x] = MakePixel(10 + x * 7, 20 + y * 11, (x * 31 + y * 17) & 255);
    return l;
}

Layer Mask(int w, int h, std::uint8_t v)
{
    // The mask's colour is plain black; the tests vary only its alpha v, where 255 lets everything
    // through and 0 hides everything.
    Layer m;
    m.reset(w, h, 0xFF000000u, v);
    return m;
}

PhotoData WholeRecord(const Layer& l)
{
    // Starts from the defaults and sets crop and size to match the layer, so nothing is cut or
    // resampled until a test changes a field. The crop's right and bottom edges are inclusive,
    // hence the -1: a 9 x 6 layer gets {0, 0, 8, 5}.
    PhotoData r = DefaultPhotoData();
    r.CropRect = PixelBox{0, 0, l.width() - 1, l.height() - 1};
    r.Width = l.width();
    r.Height = l.height();
    return r;
}

TEST(LayerRenderTest, NeutralRecordLeavesThePictureUntouched)
{
    const Layer src = Picture(9, 6);
    const PhotoData r = WholeRecord(src);
    Layer work, shown;
    // The two-step path: the masked and cropped result is the input of the adjustments. Exact
    // equality is asked for, since a resample or colour pass that ran without need could shift
    // values by rounding.
    ApplyLayerMaskCrop(src, Mask(9, 6, 255), r, work);
    ApplyLayerAdjustments(work, r, shown);
    EXPECT_EQ(shown.bitmap, src.bitmap);
    EXPECT_EQ(shown.alpha, src.alpha);
    Layer all;
    ApplyLayerAll(src, Mask(9, 6, 255), r, all);
    EXPECT_EQ(all.bitmap, src.bitmap);
}

TEST(LayerRenderTest, MaskIsAndedIntoTheAlpha)
{
    Layer src = Picture(4, 3);
    src.alpha.row(0)[0] = 0xF0;
    Layer mask = Mask(4, 3, 255);
    mask.alpha.row(0)[0] = 0x3C;
    const PhotoData r = WholeRecord(src);
    Layer out;
    ApplyLayerMaskCrop(src, mask, r, out);
    // 0xF0 & 0x3C is 0x30. The values are chosen so that other ways to combine them show: the
    // smaller of the two would be 0x3C, and multiplying them as fractions of 255 gives about 0x38.
    EXPECT_EQ(out.alpha.row(0)[0], 0x30);
    EXPECT_EQ(out.alpha.row(2)[3], 255);
    ApplyLayerMaskCrop(src, Mask(4, 3, 0), r, out);
    EXPECT_EQ(out.alpha, imaging::Plane(4, 3, 0));
    EXPECT_EQ(out.bitmap, src.bitmap); // colour under a hidden pixel is kept
}

TEST(LayerRenderTest, CropThenFlip)
{
    const Layer src = Picture(6, 4);
    PhotoData r = WholeRecord(src);
    // Inclusive edges make this 3 x 2: columns 1 to 3, rows 1 to 2. After the flip, output column
    // 0 comes from source column 3 and output column 2 from source column 1.
    r.CropRect = PixelBox{1, 1, 3, 2};
    r.FlipH = true;
    Layer out;
    ApplyLayerMaskCrop(src, Mask(6, 4, 255), r, out);
    ASSERT_EQ(out.width(), 3);
    ASSERT_EQ(out.height(), 2);
    EXPECT_EQ(out.bitmap.row(0)[0], src.bitmap.row(1)[3]);
    EXPECT_EQ(out.bitmap.row(1)[2], src.bitmap.row(2)[1]);
}

// Mirroring after rotating (all in one pass) and before rotating (the two-step
// path) give mirror-different results; both are intended.
TEST(LayerRenderTest, TheTwoPathsFlipAtDifferentPoints)
{
    Layer src;
    // Two pixels in one row are enough to tell the orders apart: the quarter turn makes the
    // picture one wide, where a later horizontal flip has no effect.
    src.reset(2, 1);
    const std::uint32_t a = MakePixel(255, 0, 0), b = MakePixel(0, 0, 255);
    src.bitmap.row(0)[0] = a;
    src.bitmap.row(0)[1] = b;
    PhotoData r = WholeRecord(src);
    r.Angle = 90;
    r.FlipH = true;

    Layer all;
    ApplyLayerAll(src, Mask(2, 1, 255), r, all);
    Layer work, twoStep;
    ApplyLayerMaskCrop(src, Mask(2, 1, 255), r, work);
    ApplyLayerAdjustments(work, r, twoStep);

    ASSERT_EQ(all.width(), 1);
    ASSERT_EQ(all.height(), 2);
    ASSERT_EQ(twoStep.width(), 1);
    ASSERT_EQ(twoStep.height(), 2);
    // Counter-clockwise: the right pixel goes up; a one-wide flip changes nothing.
    EXPECT_EQ(all.bitmap.row(0)[0], b);
    EXPECT_EQ(all.bitmap.row(1)[0], a);
    // Here the flip came first and made the row b, a; the counter-clockwise turn then lifts its
    // right pixel, a, to the top.
    EXPECT_EQ(twoStep.bitmap.row(0)[0], a);
    EXPECT_EQ(twoStep.bitmap.row(1)[0], b);
}

TEST(LayerRenderTest, ResampleToTheRecordSizeThenRotate)
{
    const Layer src = Picture(10, 10);
    PhotoData r = WholeRecord(src);
    r.Width = 40;
    r.Height = 20;
    Layer out;
    // Width and Height are the size before turning. The square source is stretched to 40 x 20
    // without keeping its proportions, and the quarter turn below then swaps the sides to 20 x 40.
    ApplyLayerAdjustments(src, r, out);
    EXPECT_EQ(out.width(), 40);
    EXPECT_EQ(out.height(), 20);
    EXPECT_EQ(out.displayWidth, 40);
    r.Angle = 90;
    ApplyLayerAdjustments(src, r, out);
    EXPECT_EQ(out.width(), 20);
    EXPECT_EQ(out.height(), 40);
}

TEST(LayerRenderTest, ColourStepsRunOnlyWhenSet)
{
    const Layer src = Picture(8, 8);
    const struct {
        const char* name;
        int hue, saturation, brightness, contrast;
    } cases[] = {
        {"brightness only", 0, 0, 30, 0},
        {"hue only", 90, 0, 0, 0},
        {"contrast only", 0, 0, 0, 50},
        {"all", -40, 20, -10, -30},
    };
    for (const auto& c : cases) {
        PhotoData r = WholeRecord(src);
        r.Hue = c.hue;
        r.Saturation = c.saturation;
        r.Brightness = c.brightness;
        r.Contrast = c.contrast;
        imaging::Bitmap expected = src.bitmap;
        // One value other than zero is enough to run the shift, which takes all three together in
        // a single call. Contrast follows as a separate pass, so the "all" case also fixes the
        // order of the two.
        if (c.hue || c.saturation || c.brightness)
            imaging::HSLShift(expected, c.hue, c.saturation, c.brightness);
        if (c.contrast)
            imaging::Contrast(expected, c.contrast);
        Layer out;
        ApplyLayerAdjustments(src, r, out);
        // Guards the comparison below: if the colour functions did nothing, expected would equal
        // the source and prove nothing.
        EXPECT_NE(out.bitmap, src.bitmap) << c.name;
        EXPECT_EQ(out.bitmap, expected) << c.name;
    }
}

TEST(LayerRenderTest, PositionIsSetOnlyByThePositioningFunctions)
{
    const Layer src = Picture(5, 5);
    PhotoData r = WholeRecord(src);
    r.X = -30;
    r.Y = 45;
    const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, which gives the four
        // functions one signature although some take a mask.
        void (*render)(const Layer&, const PhotoData&, Layer&);
        bool moves;
    } cases[] = {
        {"adjustments", [](const Layer& s, const PhotoData& p, Layer& t) { ApplyLayerAdjustments(s, p, t); }, false},
        {"mask crop", [](const Layer& s, const PhotoData& p, Layer& t) { ApplyLayerMaskCrop(s, Mask(5, 5, 255), p, t); },
         false},
        {"mask crop at",
         [](const Layer& s, const PhotoData& p, Layer& t) { ApplyLayerMaskCropAt(s, Mask(5, 5, 255), p, t); }, true},
        {"all", [](const Layer& s, const PhotoData& p, Layer& t) { ApplyLayerAll(s, Mask(5, 5, 255), p, t); }, true},
    };
    for (const auto& c : cases) {
        Layer target;
        // Marker values that differ from the record's -30 and 45, so a position left alone is told
        // from one that was set. Transparency is expected to survive all four functions.
        target.posX = 7;
        target.posY = 8;
        target.transparency = 99;
        c.render(src, r, target);
        EXPECT_EQ(target.posX, c.moves ? -30 : 7) << c.name;
        EXPECT_EQ(target.posY, c.moves ? 45 : 8) << c.name;
        EXPECT_EQ(target.transparency, 99) << c.name;
        EXPECT_EQ(target.width(), 5) << c.name;
    }
}

TEST(LayerRenderTest, SourceMaskAndTargetMayBeTheSameLayer)
{
    Layer l = Picture(6, 4);
    // The call below overwrites its own input, so the expected pixels have to come from a copy
    // taken beforehand.
    const Layer copy = l;
    PhotoData r = WholeRecord(l);
    r.CropRect = PixelBox{0, 0, 2, 3};
    r.FlipH = true;
    // Reading from the layer after resetting it as the target would lose the picture. ANDing the
    // alpha with itself leaves it unchanged, so the layer can serve as its own mask.
    ApplyLayerMaskCrop(l, l, r, l);
    ASSERT_EQ(l.width(), 3);
    EXPECT_EQ(l.bitmap.row(0)[0], copy.bitmap.row(0)[2]);
    r.Width = 12;
    r.Height = 2;
    ApplyLayerAdjustments(l, r, l);
    EXPECT_EQ(l.width(), 12);
}

// Records are taken as stored, so any value may arrive from a file.
TEST(LayerRenderTest, OutOfRangeRecordsAreClampedWhereUsed)
{
    const Layer src = Picture(20, 10);
    // A crop that is unset, reversed or wholly outside falls back to the whole picture; one partly
    // outside is cut to it, so 5 to 900 on a 20 x 10 source leaves 15 x 5. A width or height of
    // zero or less takes that side of the crop, each side on its own: a crop 8 wide with Height 6
    // gives 8 x 6. For the huge size the factor is the root of 64 / 1200, about 0.231, and the
    // results are rounded down.
    const struct {
        const char* name;
        PhotoData (*make)(PhotoData);
        int w, h;
    } cases[] = {
        {"unset crop", [](PhotoData r) { r.CropRect = {-1, -1, -1, -1}; r.Width = r.Height = 0; return r; }, 20, 10},
        {"crop beyond the picture", [](PhotoData r) { r.CropRect = {5, 5, 900, 900}; r.Width = r.Height = 0; return r; },
         15, 5},
        {"crop outside the picture",
         [](PhotoData r) { r.CropRect = {50, 50, 60, 60}; r.Width = r.Height = -1; return r; }, 20, 10},
        {"reversed crop", [](PhotoData r) { r.CropRect = {9, 9, 2, 2}; r.Width = r.Height = 0; return r; }, 20, 10},
        {"zero size keeps the crop", [](PhotoData r) { r.CropRect = {0, 0, 7, 3}; r.Width = 0; r.Height = 6; return r; },
         8, 6},
        {"huge width", [](PhotoData r) { r.Width = INT_MAX; r.Height = 1; return r; }, kMaxLayerSide, 1},
        // A side file claiming 40000 x 30000: shrunk to 64 million pixels, 4:3 kept.
        {"huge size", [](PhotoData r) { r.Width = 40000; r.Height = 30000; return r; }, 9237, 6928},
        {"extreme colours",
         [](PhotoData r) {
             // Only the size is checked for these; the case is there to show that the extremes
             // pass through the colour steps.
             r.Hue = INT_MIN;
             r.Saturation = INT_MAX;
             r.Brightness = INT_MIN;
             r.Contrast = INT_MAX;
             return r;
         },
         20, 10},
        {"extreme angle", [](PhotoData r) { r.Angle = INT_MIN; r.Width = 4; r.Height = 4; return r; }, -1, -1},
    };
    for (const auto& c : cases) {
        const PhotoData r = c.make(WholeRecord(src));
        Layer out;
        ApplyLayerAll(src, Mask(20, 10, 255), r, out);
        // A negative w marks the extreme angle, where the size of the turned box is not fixed and
        // the result only has to hold a picture.
        if (c.w >= 0) {
            EXPECT_EQ(out.width(), c.w) << c.name;
            EXPECT_EQ(out.height(), c.h) << c.name;
        } else {
            EXPECT_FALSE(out.empty()) << c.name;
        }
        EXPECT_EQ(out.alpha.width(), out.width()) << c.name;
        Layer work, shown;
        ApplyLayerMaskCrop(src, Mask(20, 10, 255), r, work);
        ApplyLayerAdjustments(work, r, shown);
        // Both paths must clamp a bad record alike, or a layer would change size with the path
        // that drew it.
        EXPECT_EQ(shown.width(), out.width()) << c.name;
    }

    // An empty source stays empty whatever the record says.
    PhotoData r = WholeRecord(src);
    r.Angle = 45;
    // The target starts with a picture so that a render which returned early and left the old
    // content would be noticed.
    Layer out = Picture(3, 3);
    ApplyLayerAll(Layer(), Layer(), r, out);
    EXPECT_TRUE(out.empty());
}

// A layer is drawn at the size its record says, however small its picture
// and however far that is from any template's size; only the angle adds the
// box of the turned picture.
TEST(LayerRenderTest, LayersAreDrawnAtTheSizeTheirRecordSays)
{
    const Layer pixel = Picture(1, 1);
    const struct {
        const char* name;
        std::int32_t w, h, angle;
    } cases[] = {
        {"as made", 3007, 2248, 0},
        {"turned", 1007, 752, 20},
        {"turned by an angle past a turn", 1307, 977, -340},
    };
    for (const auto& c : cases) {
        PhotoData r = WholeRecord(pixel);
        r.Width = c.w;
        r.Height = c.h;
        r.Angle = c.angle;
        int boxW = c.w, boxH = c.h;
        // The expected box comes from the normalized angle while the record keeps the raw one, so
        // -340 has to be drawn as 20 degrees.
        imaging::RotatedSize(c.w, c.h, NormalizedAngle(c.angle), boxW, boxH);
        Layer all, work, shown;
        ApplyLayerAll(pixel, Mask(1, 1, 255), r, all);
        ApplyLayerMaskCrop(pixel, Mask(1, 1, 255), r, work);
        ApplyLayerAdjustments(work, r, shown);
        for (const Layer* out : {&all, &shown}) {
            EXPECT_EQ(out->width(), boxW) << c.name;
            EXPECT_EQ(out->height(), boxH) << c.name;
            EXPECT_EQ(out->alpha.width(), out->width()) << c.name;
        }
    }

    // Positions at the ends of the int range stay where a layer's size can be
    // added to them without overflow.
    for (const std::int32_t at : {INT_MAX, INT_MIN}) {
        PhotoData r = WholeRecord(pixel);
        r.X = at;
        r.Y = at;
        Layer all, work;
        ApplyLayerAll(pixel, Mask(1, 1, 255), r, all);
        ApplyLayerMaskCropAt(pixel, Mask(1, 1, 255), r, work);
        for (const Layer* out : {&all, &work}) {
            EXPECT_EQ(out->posX, at > 0 ? kMaxLayerPosition : -kMaxLayerPosition);
            EXPECT_EQ(out->posY, out->posX);
        }
    }

    // The largest angle is the angle it comes to, 127 degrees.
    const Layer src = Picture(20, 10);
    PhotoData r = WholeRecord(src);
    Layer huge, small;
    // 2147483647 is 5965232 whole turns of 360 plus 127. Pixels are compared as well as sizes,
    // because 53 degrees would give a box of the same size as 127.
    r.Angle = INT_MAX;
    ApplyLayerAdjustments(src, r, huge);
    r.Angle = 127;
    ApplyLayerAdjustments(src, r, small);
    EXPECT_EQ(huge.bitmap, small.bitmap);
    EXPECT_EQ(huge.alpha, small.alpha);
}

} // namespace
