// Size and rotate handles of the main window, driven by pointer events.
#include "EditorTestSupport.h"

#include "editor/HandleImage.h"

#include <QToolTip>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace editortest;

TEST(Handles, BottomRightDragKeepsProportionsAndTopLeft)
{
    Editor e;
    e.LoadComposition(600, 400, {QSize(200, 100)}, QPoint(50, 60));
    TForm1& f = *e.form;
    ASSERT_EQ(f.GetCurrentLayerIndex(), 3);
    ASSERT_TRUE(f.DotImage[8]->isVisible());

    DragHandle(f, 8, 30, 0);

    const PhotoData& r = f.Layers[3];
    EXPECT_EQ(r.Width, 230);
    EXPECT_EQ(r.Height, 115);
    const imaging::Layer& l = e.display()[3];
    EXPECT_EQ(l.posX, 50);
    EXPECT_EQ(l.posY, 60);
    EXPECT_EQ(l.width(), 230);
    EXPECT_EQ(l.height(), 115);
    EXPECT_DOUBLE_EQ(r.Aspect, 2.0);
    EXPECT_TRUE(f.Modified);
    // The handle follows the corner it sits in.
    EXPECT_EQ(f.DotImage[8]->pos(), e.ViewPoint(50 + 230, 60 + 115) - QPoint(13, 13));
}

TEST(Handles, FixedCornerOfEachHandle)
{
    struct Case {
        int handle, dx, dy;
        int width, height; // record after the drag
        int left, top;     // layer position after the drag
    };
    // A 200 x 100 layer at (50, 60); corners keep proportions, edges change one side.
    const Case cases[] = {
        {1, -20, -20, 220, 110, 30, 50},  // bottom-right stays
        {2, 0, -20, 200, 120, 50, 40},    // bottom-right stays
        {3, 20, 0, 220, 110, 50, 50},     // bottom-left stays
        {4, -20, 0, 220, 100, 30, 60},    // bottom-right stays
        {5, 20, 0, 220, 100, 50, 60},     // top-left stays
        {6, -20, 0, 220, 110, 30, 60},    // top-right stays
        {7, 0, 20, 200, 120, 50, 60},     // top-left stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        Editor e;
        e.LoadComposition(600, 400, {QSize(200, 100)}, QPoint(50, 60));
        DragHandle(*e.form, c.handle, c.dx, c.dy);
        EXPECT_EQ(e.form->Layers[3].Width, c.width);
        EXPECT_EQ(e.form->Layers[3].Height, c.height);
        EXPECT_EQ(e.display()[3].posX, c.left);
        EXPECT_EQ(e.display()[3].posY, c.top);
    }
}

TEST(Handles, TopEdgeOfATurnedLayerChangesTheRecordWidth)
{
    struct Case {
        int angle;
        int width, height;
    };
    const Case cases[] = {{0, 200, 120}, {45, 200, 120}, {46, 220, 100}, {90, 220, 100}, {135, 220, 100},
                          {136, 200, 120}, {226, 220, 100}, {315, 220, 100}, {316, 200, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Editor e;
        e.LoadComposition(800, 600, {QSize(200, 100)}, QPoint(200, 200));
        e.form->Layers[3].Angle = c.angle;
        e.form->Layers[3].BaseAngle = c.angle;
        e.form->RefreshCurrentLayer();
        DragHandle(*e.form, 2, 0, -20);
        EXPECT_EQ(e.form->Layers[3].Width, c.width);
        EXPECT_EQ(e.form->Layers[3].Height, c.height);
    }
}

TEST(Handles, DragPastTheOppositeSideStopsAtTen)
{
    for (int handle : {1, 3, 6, 8, 2, 7, 4, 5}) {
        SCOPED_TRACE(handle);
        Editor e;
        e.LoadComposition(800, 600, {QSize(200, 100)}, QPoint(300, 300));
        const int dx = (handle == 1 || handle == 4 || handle == 6) ? 1000 : -1000;
        const int dy = (handle == 1 || handle == 2 || handle == 3) ? 1000 : -1000;
        DragHandle(*e.form, handle, dx, dy);
        const PhotoData& r = e.form->Layers[3];
        EXPECT_GE(r.Width, 10);
        EXPECT_GE(r.Height, 10);
        if (handle == 1 || handle == 3 || handle == 6 || handle == 8) {
            EXPECT_EQ(r.Width, 10);
            EXPECT_EQ(r.Height, 10);
        }
        EXPECT_GT(e.display()[3].width(), 0);
    }
}

// The handles take a layer as far as the pointer asks, whatever the
// template's size: a corner keeps the proportions, an edge changes only its
// own side and the opposite side stays where it was.
TEST(Handles, DragFarOutTakesTheSizeThePointerAsksFor)
{
    const struct {
        int handle, dx, dy;
        int w, h;
    } cases[] = {
        {8, 5000, 5000, 5200, 2600}, // corner: proportions kept
        {5, 5000, 0, 5200, 100},     // right edge: width only
        {7, 0, 5000, 200, 5100},     // bottom edge: height only
        {1, -5000, -5000, 5200, 2600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        Editor e;
        e.LoadComposition(800, 600, {QSize(200, 100)}, QPoint(300, 300));
        DragHandle(*e.form, c.handle, c.dx, c.dy);
        const PhotoData& r = e.form->Layers[3];
        EXPECT_EQ(r.Width, c.w);
        EXPECT_EQ(r.Height, c.h);
        EXPECT_EQ(e.display()[3].width(), c.w);
        EXPECT_EQ(e.display()[3].height(), c.h);
    }
}

// A layer larger than twice its template, as earlier releases let users
// make one: a 7 px drag of a side handle changes that side by 7 and leaves
// the other side and the layer's left edge alone, and every press of Smaller
// shows.
TEST(Handles, ALayerFarLargerThanTheTemplateIsEditedAsItIs)
{
    Editor e;
    e.LoadComposition(400, 300, {QSize(200, 100)}, QPoint(-300, -200));
    TForm1& f = *e.form;
    f.Layers[3].Width = 1007;
    f.Layers[3].Height = 752;
    f.Layers[3].Aspect = 1007.0 / 752;
    f.RefreshCurrentLayer();
    const int left = e.display()[3].posX;
    ASSERT_EQ(e.display()[3].width(), 1007);
    DragHandle(f, 5, 7, 0);
    EXPECT_EQ(f.Layers[3].Width, 1014);
    EXPECT_EQ(f.Layers[3].Height, 752);
    EXPECT_EQ(e.display()[3].width(), 1014);
    EXPECT_EQ(e.display()[3].posX, left);

    for (int k = 0; k < 10; ++k) {
        const int before = e.display()[3].width();
        f.Button12Click();
        EXPECT_EQ(e.display()[3].width(), before - 2);
        EXPECT_EQ(e.display()[3].width(), f.Layers[3].Width);
    }
}

// Growing stops at the caps of a layer and at the project's budget of drawn
// pixels, for the handles and for Bigger alike; shrinking always works.
TEST(Handles, GrowingStopsAtTheCapsAndTheProjectsBudget)
{
    Editor e;
    e.LoadComposition(800, 600, {QSize(200, 100), QSize(200, 10)}, QPoint(300, 300));
    TForm1& f = *e.form;
    // A thin layer stops at the longest side a layer may have, and says so
    // as Bigger does.
    QToolTip::hideText();
    DragHandle(f, 5, 30000, 0);
    EXPECT_EQ(f.Layers[4].Width, kMaxLayerSide);
    EXPECT_EQ(e.display()[4].width(), kMaxLayerSide);
    EXPECT_EQ(QToolTip::text(), "The layer is as large as this project allows.");
    f.Layers[4].Aspect = double(kMaxLayerSide) / 10;
    f.Button11Click();
    EXPECT_EQ(f.Layers[4].Width, kMaxLayerSide);
    f.Button12Click();
    EXPECT_EQ(f.Layers[4].Width, kMaxLayerSide - 2);

    // The project stores 986,800 pixels (the 800 x 600 template twice, the
    // face and both photos): its layers may draw four times that plus
    // 30,000,000, 33,947,200 in all. With the template drawing 1,440,000
    // (the empty face slot shows it) and layer 4 drawn at 5600 x 5600, layer
    // 3 may draw 1,147,200: 1515 x 757 in its proportions.
    f.Layers[4].Width = 5600;
    f.Layers[4].Height = 5600;
    f.SelectLayer(3);
    QToolTip::hideText();
    DragHandle(f, 8, 30000, 30000);
    EXPECT_EQ(QToolTip::text(), "The layer is as large as this project allows.");
    EXPECT_EQ(f.Layers[3].Width, 1515);
    EXPECT_EQ(f.Layers[3].Height, 757);
    EXPECT_EQ(e.display()[3].width(), 1515);
    for (int k = 0; k < 3; ++k)
        f.Button11Click();
    EXPECT_EQ(f.Layers[3].Width, 1515);
    f.Button12Click();
    EXPECT_EQ(f.Layers[3].Width, 1513);

    // Reset sizes the layer to the default box, here far past the budget:
    // it comes back within it in the box's proportions, as far as it fits.
    f.DefaultBoxWidth = f.DefaultBoxHeight = 4000;
    f.Button16Click();
    EXPECT_EQ(f.Layers[3].Width, 1515);
    EXPECT_EQ(f.Layers[3].Height, 757);
    EXPECT_EQ(e.display()[3].width(), 1515);

    // Turned, a layer is counted by the box it is drawn into: at 45 degrees
    // layer 3 may grow much less.
    f.Layers[3].Width = 100;
    f.Layers[3].Height = 50;
    f.Layers[3].Angle = 45;
    DragHandle(f, 8, 30000, 30000);
    EXPECT_LT(f.Layers[3].Width, 1100);
    EXPECT_GT(f.Layers[3].Width, 800);
}

TEST(Handles, HostileAspectStaysSafe)
{
    const double aspects[] = {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (double aspect : aspects) {
        SCOPED_TRACE(aspect);
        Editor e;
        e.LoadComposition(800, 600, {QSize(200, 100)}, QPoint(100, 100));
        // A record as a file may hold it: no height, so the press cannot
        // take a fresh aspect.
        e.form->Layers[3].Height = 0;
        e.form->Layers[3].Aspect = aspect;
        DragHandle(*e.form, 8, 40, 40);
        const PhotoData& r = e.form->Layers[3];
        EXPECT_GE(r.Width, 10);
        EXPECT_LE(r.Width, kMaxLayerSide);
        EXPECT_GE(r.Height, 10);
        EXPECT_LE(r.Height, kMaxLayerSide);
    }
}

TEST(Handles, PressAndReleaseRefreshTheAspect)
{
    Editor e;
    e.LoadComposition(800, 600, {QSize(200, 100)}, QPoint(100, 100));
    TForm1& f = *e.form;
    DragHandle(f, 5, 100, 0); // edge: 300 x 100, aspect taken at the release
    EXPECT_EQ(f.Layers[3].Width, 300);
    EXPECT_DOUBLE_EQ(f.Layers[3].Aspect, 3.0);
    DragHandle(f, 8, 30, 0); // corner keeps the new proportions
    EXPECT_EQ(f.Layers[3].Width, 330);
    EXPECT_EQ(f.Layers[3].Height, 110);
}

TEST(Handles, RotateHandleAngle)
{
    struct Case {
        long long dx, dy;
        int base;
        int angle;
    };
    const Case cases[] = {
        {0, -50, 0, 0},        // straight above the centre: the base angle
        {0, -50, 30, 30},
        {50, 0, 0, 270},       // a quarter turn clockwise lowers the angle
        {-50, 0, 0, 90},
        {0, 50, 0, 180},
        {50, -50, 0, 315},
        {50, 0, 350, 260},     // past 360 wraps back
        {0, -50, 360, 360},    // 360 itself stays
        {-50, 0, -5, 85},
        {50, 0, -200, 70},
        {50, 0, -1000, 350},   // far below 0: brought into range
        {0, -50, INT_MAX, INT_MAX % 360},
        {3'000'000'000LL, 0, 0, 270}, // no overflow in the distance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " base " << c.base);
        int angle = -1;
        ASSERT_TRUE(TForm1::RotateHandleAngle(c.dx, c.dy, c.base, angle));
        EXPECT_EQ(angle, c.angle);
        EXPECT_GE(angle, 0);
        EXPECT_LE(angle, 360);
    }
    int angle = 77;
    EXPECT_FALSE(TForm1::RotateHandleAngle(0, 0, 10, angle));
    EXPECT_EQ(angle, 77);
}

TEST(Handles, RotateDragTurnsAroundTheCentre)
{
    Editor e;
    e.LoadComposition(800, 600, {QSize(200, 100)}, QPoint(300, 250));
    TForm1& f = *e.form;
    ASSERT_TRUE(f.RotateDot->isVisible());
    const QPoint centre = e.ViewPoint(400, 300);
    const QPoint grab(8, 8);
    Press(f.RotateDot, grab);
    // Move the pointer to 100 px right of the centre: a quarter turn clockwise.
    const QPoint target = centre + QPoint(100, 0) - f.RotateDot->pos();
    Drag(f.RotateDot, target);
    Release(f.RotateDot, target);
    const PhotoData& r = f.Layers[3];
    EXPECT_EQ(r.RotationCenterX, 400);
    EXPECT_EQ(r.RotationCenterY, 300);
    EXPECT_EQ(r.Angle, 270);
    EXPECT_EQ(r.BaseAngle, 270);
    // Turned on its side around the same centre.
    const imaging::Layer& l = e.display()[3];
    EXPECT_EQ(l.width(), 100);
    EXPECT_EQ(l.height(), 200);
    EXPECT_EQ(l.posX + l.width() / 2, 400);
    EXPECT_EQ(l.posY + l.height() / 2, 300);
    EXPECT_TRUE(f.Modified);
}

TEST(Handles, RefreshOfTheOverlayRebuildsTheBackground)
{
    Editor e;
    e.LoadComposition(300, 200);
    TForm1& f = *e.form;
    f.SelectLayer(2);
    f.Layers[2].FlipH = true;
    f.Layers[2].Brightness = 40;
    f.RefreshCurrentLayer();
    EXPECT_EQ(f.Layers[0], f.Layers[2]);
    EXPECT_EQ(e.display()[0].bitmap, e.display()[2].bitmap);
}

TEST(Handles, HandlesNeverActOnLayerZero)
{
    Editor e;
    e.LoadComposition(300, 200, {QSize(50, 50)});
    TForm1& f = *e.form;
    e.display().setCurrent(0);
    const imaging::Bitmap before = e.display()[0].bitmap;
    f.ApplyLayerTransform(10, 10, 2);
    EXPECT_EQ(e.display()[0].bitmap, before);
    for (int n : {0, 2, -1}) {
        f.SelectLayer(n);
        EXPECT_FALSE(f.DotImage[1]->isVisible());
        EXPECT_FALSE(f.RotateDot->isVisible());
    }
}
