// The mask editor's pictures without a display: opening, write-back into the
// crop only, the empty-mask refusal, dabs and stamps, the cursor layer, the
// feathered preview, the lasso fill and the rubber band's XOR line.

#include "documents/FileGRVT.h"
#include "documents/MaskHelpers.h"
#include "editor/MaskEditorPlanes.h"
#include "imaging/PictureIO.h"

#include "common/GradientLayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The dab test expects no ink after a dab that misses, so a mask made from this layer has to open
// as unpainted. Tests that need known mask values set the alpha themselves.
imaging::Layer Picture(int w, int h) { return GradientLayer(w, h, 7, 5, 90); }

PhotoData Record(imaging::Rect crop, int edge = 16)
{
    // The record starts from the defaults, so a test varies the crop and the edge size alone. The
    // crop's sides are inclusive, so (10, 5) - (29, 24) is 20 x 20. Nothing is clamped here,
    // because some tests pass bad values on purpose.
    PhotoData r = DefaultPhotoData();
    r.CropRect = PixelBox{crop.left, crop.top, crop.right, crop.bottom};
    r.EdgeBlur = edge;
    return r;
}

// Counts exact matches only. Pixels of a soft edge fall under neither 0 nor 255, so a count of 0
// that equals the plane's size proves that no soft remainder is left.
int Count(const imaging::Plane& p, std::uint8_t v)
{
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            n += p.row(y)[x] == v;
    return n;
}

// Layer mode on a w x h picture with no hole, shown whole.
struct Whole {
    // The stack comes before planes because planes is built from it. Members are destroyed in
    // reverse order, so the stack also outlives planes.
    imaging::LayerStack view;
    imaging::Layer pic, mask;
    // OpenLayer gets the addresses of the record and the mask, and Save writes through them. Both
    // therefore have to live as long as planes is used.
    PhotoData r;
    MaskEditorPlanes planes{view};

    // The inclusive crop ends at w - 1 and h - 1, for example 0 to 7 for a width of 8. With the
    // whole picture in the crop, view and picture coordinates are the same.
    Whole(int w, int h, int edge = 16) : pic(Picture(w, h)), mask(Picture(w, h)), r(Record({0, 0, w - 1, h - 1}, edge))
    {
        planes.OpenLayer(pic, &r, &mask);
    }
};

// Layer mode on a 40 x 30 picture whose mask is 255 but for a mark outside
// the crop (10, 5) - (29, 24).
struct LayerFixture {
    imaging::LayerStack view;
    imaging::Layer picture = Picture(40, 30);
    imaging::Layer mask = Picture(40, 30);
    PhotoData record = Record({10, 5, 29, 24});
    MaskEditorPlanes planes{view};

    LayerFixture()
    {
        mask.alpha.fill(255);
        // 7 is neither end of the range, so inverting it (248), filling it or clearing it would
        // each be noticed.
        mask.alpha.row(2)[3] = 7; // outside the crop
        planes.OpenLayer(picture, &record, &mask);
    }
    // The painted plane has the crop's size and the opposite sense of the stored mask: 255 here
    // becomes 0, a hole, in the mask.
    imaging::Plane& hard() { return view[MaskEditorPlanes::kHardMask].alpha; }
};

// Follows one edit from opening through Save to Cancel. View pixel (x, y) stands for picture pixel
// (x + 10, y + 5), and values are inverted on the way in and out.
TEST(MaskPlanes, LayerModeShowsTheCropInvertedAndWritesBackOnlyThere)
{
    LayerFixture f;
    ASSERT_EQ(f.view.count(), 4);
    // Both sides of the crop count: 29 - 10 + 1 = 20 across and 24 - 5 + 1 = 20 down.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.view[i].width(), 20);
        EXPECT_EQ(f.view[i].height(), 20);
    }
    EXPECT_EQ(f.view[0].bitmap.row(0)[0], f.picture.bitmap.row(5)[10]);
    EXPECT_EQ(f.view[1].transparency, 128);
    EXPECT_EQ(Count(f.hard(), 0), 400) << "a stored 255 is shown unpainted";

    // The two dabs sit on opposite corners of the crop and reach past it, so a write that is off
    // by one pixel at either end shows in the loop below.
    f.planes.Dab(0, 0, 3, 255);
    f.planes.Dab(19, 19, 2, 255);
    ASSERT_EQ(f.planes.Save(33), MaskEditorPlanes::SaveResult::Saved);
    EXPECT_EQ(f.record.EdgeBlur, 33);
    EXPECT_EQ(f.mask.alpha.row(2)[3], 7) << "outside the crop nothing changes";
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // A soft value of 100 in the view must be stored as 155. Outside the crop each pixel
            // must still hold 255, apart from the mark at (3, 2), which was checked above.
            const bool inside = x >= 10 && x <= 29 && y >= 5 && y <= 24;
            if (inside)
                EXPECT_EQ(f.mask.alpha.row(y)[x], 255 - f.hard().row(y - 5)[x - 10]) << x << "," << y;
            else if (!(x == 3 && y == 2))
                EXPECT_EQ(f.mask.alpha.row(y)[x], 255) << x << "," << y;
        }
    EXPECT_EQ(f.mask.alpha.row(5)[10], 0) << "the painted corner is the hole";

    // Save has already changed the mask, so this needs a copy kept since OpenLayer. Of the 1200
    // pixels, 1199 are 255 again and the mark is the one left over.
    f.planes.RestoreMask();
    EXPECT_EQ(Count(f.mask.alpha, 255), 40 * 30 - 1) << "Cancel brings back the mask of the opening";
}

TEST(MaskPlanes, AnEmptyMaskIsRefusedAndWritesNothing)
{
    LayerFixture f;
    // A full copy, so the comparison at the end covers each pixel, the mark outside the crop
    // included.
    const imaging::Plane before = f.mask.alpha;
    EXPECT_EQ(f.planes.Save(16), MaskEditorPlanes::SaveResult::Empty);
    // Painting and clearing again must count as empty too: the refusal goes by what the plane
    // holds at Save, not by whether something was ever painted.
    f.planes.Dab(5, 5, 4, 255);
    f.planes.Clear();
    EXPECT_EQ(f.planes.Save(16), MaskEditorPlanes::SaveResult::Empty);
    EXPECT_EQ(f.mask.alpha, before);
    EXPECT_EQ(f.record.EdgeBlur, 16);
}

TEST(MaskPlanes, EdgeBarStartsClampedFromTheRecord)
{
    // The edge size is held between 1 and 40, so -9 gives 1 and 50 gives 40. Only the first pair
    // names its type; the bare braces after it take theirs from it.
    for (auto [stored, shown] : {std::pair{0, 1}, {-9, 1}, {16, 16}, {40, 40}, {50, 40}, {1000000, 40}}) {
        // Each value needs its own fixture, because the record is handed over when the layer is
        // opened.
        Whole o(8, 8, stored);
        EXPECT_EQ(o.planes.initialEdge(), shown) << stored;
    }
}

TEST(MaskPlanes, OutOfRangeCropAndSmallerMaskAreClamped)
{
    imaging::LayerStack view;
    imaging::Layer picture = Picture(30, 20);
    imaging::Layer mask;
    mask.reset(12, 9, 0, 255); // smaller than the picture
    // The crop reaches past all four sides of the 30 x 20 picture and is cut to 0 - 29 and 0 - 19,
    // which gives the view sizes checked below.
    PhotoData r = Record({-40, -3, 5000, 7000});
    MaskEditorPlanes planes(view);
    planes.OpenLayer(picture, &r, &mask);
    EXPECT_EQ(view[0].width(), 30);
    EXPECT_EQ(view[0].height(), 20);
    planes.Fill();
    ASSERT_EQ(planes.Save(10), MaskEditorPlanes::SaveResult::Saved);
    // Save keeps the mask's own size and does not grow it to the picture's. The filled view must
    // still reach each of its 108 pixels, the last row and column included.
    EXPECT_EQ(mask.alpha.width(), 12);
    EXPECT_EQ(Count(mask.alpha, 0), 12 * 9);
}

TEST(MaskPlanes, DiscDabSpansTwiceItsSizeAndIsClippedAtEveryEdge)
{
    struct Case {
        int x, y, s;
        // The box Dab should return, sides inclusive and already cut to the 100 x 100 picture. An
        // empty box means the dab misses the picture.
        imaging::Rect touched;
    };
    // A dab of size s covers x - s to x + s - 1, so size 1 at 50 gives 49 - 50. At x = 0, size 10
    // runs from -10 to 9 and is cut to 0 - 9. At x = 130, size 5 starts at 125, beyond the last
    // column 99.
    const Case cases[] = {
        {50, 50, 1, {49, 49, 50, 50}},      {50, 50, 50, {0, 0, 99, 99}},
        {0, 50, 10, {0, 40, 9, 59}},        {99, 50, 10, {89, 40, 99, 59}},
        {50, 0, 10, {40, 0, 59, 9}},        {50, 99, 10, {40, 89, 59, 99}},
        {-30, -30, 5, {}},                  {130, 40, 5, {}},
    };
    for (const Case& c : cases) {
        // A new mask for each case, since ink left from an earlier dab would widen the bounds
        // measured below.
        Whole o(100, 100);
        imaging::LayerStack& view = o.view;
        MaskEditorPlanes& planes = o.planes;
        const imaging::Rect got = planes.Dab(c.x, c.y, c.s, 255);
        // Emptiness is compared first, and the sides only for a box that is not empty, so the test
        // asks nothing of an empty box's coordinates.
        EXPECT_EQ(got.isEmpty(), c.touched.isEmpty());
        if (!c.touched.isEmpty()) {
            EXPECT_EQ(got.left, c.touched.left);
            EXPECT_EQ(got.top, c.touched.top);
            EXPECT_EQ(got.right, c.touched.right);
            EXPECT_EQ(got.bottom, c.touched.bottom);
        }
        PixelBox ink;
        const bool any = GetInkBounds(view[1].alpha, ink);
        EXPECT_EQ(any, !c.touched.isEmpty()) << c.x << "," << c.y;
        if (any) {
            // The ink is only required to lie within the returned box. The disc's soft edge may
            // fade to 0 before the box ends, so equal sides would be too strict.
            EXPECT_GE(ink.Left, c.touched.left);
            EXPECT_LE(ink.Right, c.touched.right);
            EXPECT_GE(ink.Top, c.touched.top);
            EXPECT_LE(ink.Bottom, c.touched.bottom);
        }
    }
    // Size 50 in the middle: the row through the centre is painted 100 across.
    Whole o(200, 200);
    imaging::LayerStack& view = o.view;
    MaskEditorPlanes& planes = o.planes;
    planes.Dab(100, 100, 50, 255);
    int across = 0;
    // Pixels of the soft edge count as painted here. Columns 50 to 149 are covered, which makes
    // 100.
    for (int x = 0; x < 200; ++x)
        across += view[1].alpha.row(100)[x] > 0;
    EXPECT_EQ(across, 100);
    EXPECT_EQ(view[1].alpha.row(100)[100], 255);
    // The eraser's value takes it away again (a slightly larger disc covers
    // the soft edge fully).
    planes.Dab(100, 100, 52, 0);
    EXPECT_EQ(Count(view[1].alpha, 0), 200 * 200);
}

TEST(MaskPlanes, FaceStampSizesAndBitwiseCombination)
{
    imaging::Plane source(300, 300, 0);
    for (int y = 30; y < 270; ++y)
        for (int x = 80; x < 220; ++x)
            source.row(y)[x] = 255;
    // The side is five times the size, with the size held between 1 and 50: 25 gives 125, 0 counts
    // as 1 and gives 5, 99 counts as 50 and gives 250.
    for (auto [s, side] : {std::pair{1, 5}, {25, 125}, {50, 250}, {0, 5}, {99, 250}}) {
        // No picture is opened here: building the stamp depends on the source plane and the size
        // alone.
        imaging::LayerStack view;
        MaskEditorPlanes planes(view);
        planes.BuildFaceStamp(source, s);
        EXPECT_EQ(planes.faceStamp().width(), side) << s;
        EXPECT_EQ(planes.faceStamp().height(), side) << s;
        // The negative must match the stamp pixel for pixel, because removing is checked below as
        // an AND with 255 minus the stamp.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ASSERT_EQ(planes.faceStampNegative().row(y)[x], 255 - planes.faceStamp().row(y)[x]);
    }

    // On mid values the stamp combines bit by bit, not by maximum or minimum.
    Whole o(300, 300);
    imaging::LayerStack& view = o.view;
    MaskEditorPlanes& planes = o.planes;
    planes.BuildFaceStamp(source, 20); // 100 x 100
    imaging::Plane& hard = view[1].alpha;
    // A middle value tells the operations apart. Where the stamp holds 0x0F, OR gives 0x5F, while
    // a maximum would leave 0x5A. The fill goes straight into the view's plane, so Stamp has to
    // work on what the plane holds at that moment.
    hard.fill(0x5A);
    // The 100 x 100 stamp is centred on the point, so it runs from 150 - 50 = 100 to 199. The last
    // argument chooses adding (true) or removing (false).
    const imaging::Rect added = planes.Stamp(150, 150, true);
    EXPECT_EQ(added.left, 100);
    EXPECT_EQ(added.top, 100);
    EXPECT_EQ(added.right, 199);
    EXPECT_EQ(added.bottom, 199);
    const imaging::Plane& st = planes.faceStamp();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(hard.row(100 + y)[100 + x], 0x5A | st.row(y)[x]);
    // The same idea for removing: where the stamp holds 0x0F, AND with 0xF0 gives 0xA0, while a
    // minimum would leave 0xA7.
    hard.fill(0xA7);
    planes.Stamp(150, 150, false);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(hard.row(100 + y)[100 + x], 0xA7 & (255 - st.row(y)[x]));

    // Cut at the edges: a stamp half outside changes only what lies inside.
    hard.fill(0);
    // Uncut, the stamp would cover -50 to 49 across and 249 to 348 down. Picture pixel (0, 299)
    // therefore gets stamp pixel (50, 50), and over a mask of 0 the OR yields the stamp's own
    // value.
    const imaging::Rect corner = planes.Stamp(0, 299, true);
    EXPECT_EQ(corner.left, 0);
    EXPECT_EQ(corner.top, 249);
    EXPECT_EQ(corner.right, 49);
    EXPECT_EQ(corner.bottom, 299);
    EXPECT_EQ(hard.row(299)[0], st.row(50)[50]);
}

// Each draw has to remove the cursor drawn before it, also when the tool changes in between, and
// ClearCursor must leave no pixel behind.
TEST(MaskPlanes, CursorLayerIsDrawnAndErasedExactly)
{
    Whole o(120, 90);
    imaging::LayerStack& view = o.view;
    MaskEditorPlanes& planes = o.planes;
    imaging::Plane source(300, 300, 255);
    planes.BuildFaceStamp(source, 4);
    const imaging::Plane& cursor = view[MaskEditorPlanes::kCursor].alpha;

    planes.DrawCursor(mtBrush, 10, 10, 12);
    // Unlike the box a dab returns, the cursor's rectangle is not cut to the picture: 10 - 12 =
    // -2, and the width stays at 2 * 12 = 24.
    EXPECT_EQ(planes.discRect().left, -2);
    EXPECT_EQ(planes.discRect().width, 24);
    // The new disc spans 40 - 79 across and 20 - 59 down, well away from (10, 10), so a value of 0
    // there can only come from erasing the old one.
    planes.DrawCursor(mtBrush, 60, 40, 20);
    EXPECT_EQ(cursor.row(10)[10], 0) << "the disc drawn before is gone";
    EXPECT_EQ(cursor.row(40)[60], 255);
    // A face stamp of size 4 is 20 wide, so it starts at 115 - 10 = 105 and reaches past the last
    // column 119. The disc at (60, 40) lies outside it and must be gone.
    planes.DrawCursor(mtFaceBrush, 115, 85, 4);
    EXPECT_EQ(planes.faceRect().left, 105);
    EXPECT_EQ(planes.faceRect().width, 20);
    EXPECT_EQ(cursor.row(40)[60], 0);
    planes.DrawCursor(mtLassoAdd, 50, 50, 4);
    planes.ClearCursor();
    EXPECT_EQ(Count(cursor, 0), 120 * 90);
    EXPECT_FALSE(planes.discRect().isSet());
    EXPECT_FALSE(planes.faceRect().isSet());
}

// UpdateEdge returns the box it blurred again. The test holds each partial result against a blur
// of the whole mask, so a box chosen too small would show as a seam.
TEST(MaskPlanes, FeatheredPreviewBlursOnlyWhatChangedAndEqualsAWholeBlur)
{
    Whole o(300, 200);
    imaging::LayerStack& view = o.view;
    MaskEditorPlanes& planes = o.planes;
    planes.Dab(100, 100, 30, 255);
    EXPECT_EQ(planes.UpdateEdge(40).width(), 300) << "the first preview is a whole blur";
    // The reference result. It blurs a copy, because BlurBitmap works in place and the hard mask
    // must stay sharp. It reads the mask anew at each call and so includes the latest dab.
    auto whole = [&](int edge) {
        imaging::Plane p = view[1].alpha;
        BlurBitmap(p, edge);
        return p;
    };
    EXPECT_EQ(view[2].alpha, whole(40));

    // Dabs at the edges and in the middle, each followed by an update: only
    // their surroundings are blurred again, with the same result.
    struct Dab {
        int x, y, s, value;
    };
    // Two opposite corners, an eraser dab that cuts into the first disc, and one dab on the top
    // edge. The update follows each dab at once, so each box belongs to a single change.
    for (Dab d : {Dab{0, 0, 8, 255}, Dab{299, 199, 5, 255}, Dab{120, 90, 10, 0}, Dab{150, 0, 3, 255}}) {
        planes.Dab(d.x, d.y, d.s, std::uint8_t(d.value));
        const imaging::Rect part = planes.UpdateEdge(40);
        // A quarter of the picture is 15000 pixels. The bound tells a local update from a full
        // blur without fixing the exact margin round a dab.
        EXPECT_LT(part.width() * part.height(), 300 * 200 / 4);
        ASSERT_EQ(view[2].alpha, whole(40)) << d.x << "," << d.y;
        // Switching which of the two is shown changes nothing outside this box.
        const imaging::Rect differ = planes.maskDifference();
        // The difference box has inclusive sides and may be larger than needed, but no pixel
        // outside it may differ between the hard and the feathered mask.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                if (x < differ.left || x > differ.right || y < differ.top || y > differ.bottom)
                    ASSERT_EQ(view[1].alpha.row(y)[x], view[2].alpha.row(y)[x]) << x << "," << y;
    }
    EXPECT_TRUE(planes.UpdateEdge(40).isEmpty()) << "nothing changed since";
    // Another edge size blurs everything again.
    planes.UpdateEdge(7);
    EXPECT_EQ(view[2].alpha, whole(7));
    planes.ShowHardMask(true);
    EXPECT_TRUE(view[1].visible);
    EXPECT_FALSE(view[2].visible);
}

// A lasso gathers points first and touches the mask only in CloseLasso, which returns the changed
// box. The value to fill with is given at closing, apart from the tool named at the start.
TEST(MaskPlanes, LassoFillsTrianglesAndSelfCrossingStarsEvenOdd)
{
    Whole o(100, 100);
    imaging::LayerStack& view = o.view;
    MaskEditorPlanes& planes = o.planes;
    const imaging::Plane& hard = view[1].alpha;

    planes.StartLasso({10, 10}, mtLassoAdd);
    planes.AddLassoPoint({60, 10});
    planes.AddLassoPoint({10, 60});
    EXPECT_EQ(Count(hard, 255), 0) << "the mask changes only when the lasso closes";
    const imaging::Rect tri = planes.CloseLasso(255);
    EXPECT_FALSE(planes.lassoOpen());
    EXPECT_EQ(tri.left, 10);
    EXPECT_EQ(tri.right, 60);
    // The long side runs along x + y = 70. (20, 20) adds up to 40 and lies inside, (50, 50) adds
    // up to 100 and lies outside.
    EXPECT_EQ(hard.row(20)[20], 255);
    EXPECT_EQ(hard.row(50)[50], 0) << "beyond the long side";
    const int area = Count(hard, 255);
    // The triangle's area is 1250. The tolerance of 60 leaves room for how pixels on the outline
    // are counted.
    EXPECT_NEAR(area, 50 * 50 / 2, 60);

    // A five-pointed star drawn in one stroke: its centre is enclosed twice.
    planes.Clear();
    // The order makes the star: each stroke skips a neighbouring tip, so the lines cross. The same
    // points taken in turn round the outline would give a plain pentagon with a filled centre.
    const QPoint star[] = {{50, 5}, {77, 90}, {5, 35}, {95, 35}, {23, 90}};
    planes.StartLasso(star[0], mtLassoAdd);
    for (int i = 1; i < 5; ++i)
        planes.AddLassoPoint(star[i]);
    planes.CloseLasso(255);
    EXPECT_EQ(hard.row(50)[50], 0) << "the pentagon in the middle stays empty";
    EXPECT_EQ(hard.row(20)[50], 255) << "the top point";
    EXPECT_EQ(hard.row(38)[15], 255) << "the left point";

    // Lasso Tool Decrease fills with 0; fewer than three points fill nothing.
    planes.Fill();
    // The triangle covers x + y up to 99, so (5, 5) is cleared and (95, 95) keeps the 255 of the
    // fill.
    planes.StartLasso({0, 0}, mtLassoRemove);
    planes.AddLassoPoint({99, 0});
    planes.AddLassoPoint({0, 99});
    planes.CloseLasso(0);
    EXPECT_EQ(hard.row(5)[5], 0);
    EXPECT_EQ(hard.row(95)[95], 255);
    planes.StartLasso({0, 0}, mtLassoAdd);
    // Two points make a line through both probed pixels. (5, 5) staying 0 shows that not even the
    // line itself is painted.
    planes.AddLassoPoint({99, 99});
    EXPECT_TRUE(planes.CloseLasso(255).isEmpty());
    EXPECT_EQ(hard.row(95)[95], 255);
    EXPECT_EQ(hard.row(5)[5], 0);
}

// The lasso works without an open picture. Adding is refused both before a start and once the list
// is full, and a refused point is not stored.
TEST(MaskPlanes, LassoKeepsAtMostItsCapacity)
{
    imaging::LayerStack view;
    MaskEditorPlanes planes(view);
    EXPECT_FALSE(planes.AddLassoPoint({1, 1})) << "no lasso open";
    planes.StartLasso({0, 0}, mtLassoAdd);
    // The loop starts at 1 because StartLasso has already stored the first point. The points all
    // differ, for example i = 250 gives (50, 2), so the count does not rest on how repeated points
    // are treated.
    for (int i = 1; i < MaskEditorPlanes::kMaxLassoPoints; ++i)
        ASSERT_TRUE(planes.AddLassoPoint({i % 100, i / 100}));
    EXPECT_FALSE(planes.AddLassoPoint({5, 5}));
    EXPECT_EQ(int(planes.lassoPoints().size()), MaskEditorPlanes::kMaxLassoPoints);
}

TEST(MaskPlanes, RubberBandDrawnTwiceRestoresThePicture)
{
    QImage picture(80, 60, QImage::Format_RGB32);
    // The colours vary from pixel to pixel, so a line restored in the wrong place would be seen. 3
    // * 79 and 4 * 59 stay below 256; the product does not and is masked.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            picture.setPixel(x, y, qRgb(x * 3, y * 4, (x * y) & 255));
    // QImage shares its pixels until one copy is written to, so drawing into work leaves picture
    // as it was.
    QImage work = picture;
    // A lasso's lines, then a rubber band moved three times, lines reaching
    // past the picture's edges included.
    const QPoint a(5, 5), b(70, 12), c(40, 55);
    MaskEditorPlanes::XorLine(work, a, b);
    MaskEditorPlanes::XorLine(work, b, c);
    const QImage withLines = work;
    // Without this check, an XorLine that draws nothing would satisfy the comparison of the rubber
    // bands.
    EXPECT_NE(withLines, picture);
    // The band starts with no length, so the first turn draws a line from c to c, and that one is
    // not drawn a second time. The test therefore also requires such a line to change nothing.
    QPoint shown = c;
    for (QPoint to : {QPoint(10, 50), QPoint(-20, 30), QPoint(79, 59), QPoint(200, -40)}) {
        MaskEditorPlanes::XorLine(work, c, shown);
        MaskEditorPlanes::XorLine(work, c, to);
        shown = to;
    }
    MaskEditorPlanes::XorLine(work, c, shown);
    EXPECT_EQ(work, withLines) << "no trace of earlier rubber bands";
    // The joint pixel b is crossed once, so both lines together still erase.
    EXPECT_NE(work.pixel(b), picture.pixel(b));
    // XOR does not depend on order, so the two lines may be taken away in another sequence than
    // they were drawn.
    MaskEditorPlanes::XorLine(work, b, c);
    MaskEditorPlanes::XorLine(work, a, b);
    EXPECT_EQ(work, picture);
}

// File mode on a picture in a temporary folder.
struct FileFixture {
    // The folder is deleted together with this object, so the fixture has to outlive each editor
    // that still reads or writes there.
    QTemporaryDir dir;
    QString path;
    FileFixture(int w = 50, int h = 40)
    {
        path = dir.path() + "/Beach.png";
        // An EXPECT is used because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(imaging::SavePicture(path.toStdString(), Picture(w, h)));
    }
};

TEST(MaskPlanes, FileModeWithoutSideFileStartsEmptyAndSavesTheWholeMask)
{
    FileFixture f;
    imaging::LayerStack view;
    MaskEditorPlanes planes(view);
    // A picture without a side file is the normal first use: it opens as Ok with nothing painted
    // and the whole picture as its crop.
    ASSERT_EQ(planes.OpenFile(f.path), MaskEditorPlanes::FileOpen::Ok);
    EXPECT_EQ(Count(view[1].alpha, 0), 50 * 40);
    EXPECT_EQ(planes.record().CropRect, (PixelBox{0, 0, 49, 39}));
    EXPECT_EQ(planes.Save(16), MaskEditorPlanes::SaveResult::Empty);
    // The refusal must come before the file is created, or an empty edit would leave a side file
    // behind.
    EXPECT_FALSE(QFile::exists(planes.sideFilePath()));

    planes.Dab(25, 20, 6, 255);
    ASSERT_EQ(planes.Save(22), MaskEditorPlanes::SaveResult::Saved);
    // A separate reader loads the file, so the checks below see what reached the disk and not what
    // the editor still holds.
    TFileGRVT side;
    ASSERT_TRUE(side.LoadFromFile(planes.sideFilePath()));
    EXPECT_EQ(side.GetMask().width(), 50);
    EXPECT_EQ(side.GetMask().row(20)[25], 0);
    EXPECT_EQ(side.GetMask().row(0)[0], 255);
    EXPECT_EQ(side.GetPhotoData().EdgeBlur, 22);
    EXPECT_EQ(side.GetPhotoData().fileName(), f.path);

    // Opened again: the saved hole comes back painted.
    imaging::LayerStack again;
    MaskEditorPlanes reopened(again);
    ASSERT_EQ(reopened.OpenFile(f.path), MaskEditorPlanes::FileOpen::Ok);
    // Inverting twice gives the same value, 255 - (255 - v) = v, so the soft edge must come back
    // exactly as well.
    EXPECT_EQ(again[1].alpha, view[1].alpha);
    EXPECT_EQ(reopened.initialEdge(), 22);
}

TEST(MaskPlanes, FileModeWritesOnlyTheCropAndClampsABadRecord)
{
    FileFixture f(50, 40);
    // A side file whose mask is smaller than the picture and whose crop
    // reaches outside it.
    imaging::Plane small(25, 20, 255);
    // The stored mask is half the picture's size each way. The mark in its corner lies outside the
    // crop and has to survive both the scaling and the save.
    small.row(0)[0] = 3;
    // The crop is cut to 20 - 49 and 10 - 39, hence the 30 x 30 view below, and the edge size 77
    // comes down to 40.
    PhotoData stored = Record({20, 10, 900, 900}, 77);
    ASSERT_TRUE(TFileGRVT().SaveToFile(SideFilePath(f.path), small, stored));

    imaging::LayerStack view;
    MaskEditorPlanes planes(view);
    ASSERT_EQ(planes.OpenFile(f.path), MaskEditorPlanes::FileOpen::Ok);
    EXPECT_EQ(view[0].width(), 30);
    EXPECT_EQ(view[0].height(), 30);
    EXPECT_EQ(planes.initialEdge(), 40);
    planes.Fill();
    ASSERT_EQ(planes.Save(planes.initialEdge()), MaskEditorPlanes::SaveResult::Saved);
    TFileGRVT side;
    ASSERT_TRUE(side.LoadFromFile(planes.sideFilePath()));
    const imaging::Plane& m = side.GetMask();
    ASSERT_EQ(m.width(), 50);
    ASSERT_EQ(m.height(), 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            if (x >= 20 && y >= 10)
                ASSERT_EQ(m.row(y)[x], 0) << x << "," << y;
    // Scaling from 25 x 20 to 50 x 40 may blend the mark with its surroundings, so only a value
    // below 255 is asked for, not the stored 3.
    EXPECT_LT(m.row(0)[0], 255) << "the mark outside the crop is kept (scaled)";
    // Column 40 is within the crop's columns, but row 5 lies above its top at 10, so the fill must
    // not reach it.
    EXPECT_EQ(m.row(5)[40], 255);
    EXPECT_EQ(side.GetPhotoData().EdgeBlur, 40);
}

// A failed save must not leave its edit in the mask the editor keeps, or the next save would write
// old paint along with the new.
TEST(MaskPlanes, FileModeSaveAfterAFailedWriteStoresOnlyTheLastEdit)
{
    FileFixture f(50, 40);
    imaging::Plane stored(50, 40, 255);
    stored.row(2)[3] = 9; // outside the crop
    ASSERT_TRUE(TFileGRVT().SaveToFile(SideFilePath(f.path), stored, Record({20, 10, 39, 29}, 12)));
    imaging::LayerStack view;
    MaskEditorPlanes planes(view);
    ASSERT_EQ(planes.OpenFile(f.path), MaskEditorPlanes::FileOpen::Ok);
    const imaging::Plane& hard = view[MaskEditorPlanes::kHardMask].alpha;

    planes.Fill();
    ASSERT_TRUE(QFile::remove(planes.sideFilePath()));
    // A folder in the file's place makes the write fail whoever runs the test, which a
    // write-protected file would not do for a privileged user.
    ASSERT_TRUE(QDir().mkdir(planes.sideFilePath()));
    EXPECT_EQ(planes.Save(16), MaskEditorPlanes::SaveResult::WriteFailed);
    EXPECT_EQ(Count(hard, 255), 20 * 20) << "a failed save leaves the edit as it was";

    // Half of the filled crop erased again: the file holds that, not the fill.
    planes.Clear();
    planes.Dab(5, 5, 4, 255);
    // rmdir removes only an empty folder, so this also fails if the failed save left something
    // inside.
    ASSERT_TRUE(QDir().rmdir(planes.sideFilePath()));
    ASSERT_EQ(planes.Save(16), MaskEditorPlanes::SaveResult::Saved);
    TFileGRVT side;
    ASSERT_TRUE(side.LoadFromFile(planes.sideFilePath()));
    const imaging::Plane& m = side.GetMask();
    ASSERT_EQ(m.width(), 50);
    ASSERT_EQ(m.height(), 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool inside = x >= 20 && x <= 39 && y >= 10 && y <= 29;
            // Outside the crop the values must come from the mask read at opening, since the file
            // itself has been removed in the meantime. The 9 at (3, 2) is the telling pixel.
            const int want = inside ? 255 - hard.row(y - 10)[x - 20] : stored.row(y)[x];
            ASSERT_EQ(m.row(y)[x], want) << x << "," << y;
        }
    // Picture pixel (25, 15) is view pixel (5, 5), the dab's centre. (39, 29) is view pixel (19,
    // 19), which only the earlier fill had covered.
    EXPECT_EQ(m.row(15)[25], 0) << "the dab is the hole";
    EXPECT_EQ(m.row(29)[39], 255) << "the erased fill is gone";
}

TEST(MaskPlanes, FileModeReportsRefusedFiles)
{
    FileFixture f;
    {
        // A side file that is not one: reported, and the editor opens empty.
        QFile bad(SideFilePath(f.path));
        // The file object lives in a block of its own, so it is closed and its text is on disk
        // before the editor reads it.
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a side file");
    }
    imaging::LayerStack view;
    MaskEditorPlanes planes(view);
    // Unlike a damaged picture, a damaged side file still lets the picture open: the mask plane
    // below has its full size and is unpainted.
    EXPECT_EQ(planes.OpenFile(f.path), MaskEditorPlanes::FileOpen::SideFileCorrupted);
    EXPECT_EQ(Count(view[1].alpha, 0), 50 * 40);

    // A side file that cannot be written: reported, the old file kept.
    QFile::remove(SideFilePath(f.path));
    ASSERT_TRUE(QDir().mkdir(SideFilePath(f.path)));
    // Something has to be painted first, or Save would answer Empty instead of trying to write.
    planes.Fill();
    QString error;
    EXPECT_EQ(planes.Save(16, &error), MaskEditorPlanes::SaveResult::WriteFailed);
    // The message names the side file, whose name is the picture's with another extension.
    EXPECT_TRUE(error.contains("Beach.grvt"));

    // A picture that does not load opens nothing.
    QFile damaged(f.dir.path() + "/Broken.jpg");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\xFF\xD8\xFF\xE0 truncated");
    // Closed by hand, because the object stays in scope while the editor opens the same file.
    damaged.close();
    imaging::LayerStack other;
    MaskEditorPlanes broken(other);
    EXPECT_EQ(broken.OpenFile(damaged.fileName()), MaskEditorPlanes::FileOpen::PictureCorrupted);
}

} // namespace
