// The layer stack of the main window: selection, hit-testing, the pointer on
// the view and the enabling of the buttons.
#include "EditorTestSupport.h"

#include "editor/HandleImage.h"
#include "library/ImageFrameUnit.h"

#include <QToolButton>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// A 400 x 300 template whose face slot (60 x 80) sits at (100, 50) in the
// hole, and a photo of 120 x 90 at (250, 150).
void LoadWithFace(Editor& e)
{
    e.LoadComposition(400, 300, {QSize(120, 90)}, QPoint(250, 150));
    e.display()[1].posX = 100;
    e.display()[1].posY = 50;
    e.form->HasHole = true;
    e.form->HoleRect = PixelBox{90, 40, 170, 140};
    e.form->Header.FaceLayerIndex = 1;
    e.view()->invalidate();
}

} // namespace

TEST(Layers, LayerAtPointReachesTheFaceThroughTheHole)
{
    struct Case {
        QPoint picture;
        bool hasHole;
        int faceIndex;
        int layer;
    };
    const Case cases[] = {
        {{110, 60}, true, 1, 1},    // on the face, face in the slot
        {{10, 10}, true, 1, 2},     // on the template elsewhere
        {{110, 60}, true, -1, 2},   // no face in the slot
        {{110, 60}, false, 1, 2},   // no hole
        {{260, 160}, true, 1, 3},   // the photo lies on top
        {{369, 239}, true, 1, 3},   // its last pixel
        {{370, 239}, true, 1, 2},   // right and bottom edges lie outside
        {{369, 240}, true, 1, 2},
        {{500, 10}, true, 1, -1},   // outside every layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.x() << "," << c.picture.y());
        Editor e;
        LoadWithFace(e);
        e.form->HasHole = c.hasHole;
        e.form->Header.FaceLayerIndex = c.faceIndex;
        const QPoint v = e.ViewPoint(c.picture.x(), c.picture.y());
        EXPECT_EQ(e.form->LayerAtPoint(v.x(), v.y()), c.layer);
    }
}

TEST(Layers, ToolButtonsFollowTheCurrentLayer)
{
    enum Column { Nothing, Overlay, Text, Photo, EmptySlot };
    Editor e;
    TForm1& f = *e.form;
    struct Row {
        QToolButton* button;
        bool on[5];
    };
    const Row rows[] = {
        {f.Button6, {false, false, true, true, true}},     {f.Button20, {false, false, true, true, true}},
        {f.Button10, {false, false, true, true, true}},    {f.Button17, {false, false, true, true, true}},
        {f.Button11, {false, false, true, true, true}},    {f.Button12, {false, false, true, true, true}},
        {f.Button13, {false, false, true, true, true}},    {f.Button14, {false, false, true, true, true}},
        {f.Button8, {false, false, true, true, true}},     {f.Button9, {false, false, true, true, true}},
        {f.Button18, {false, false, true, true, true}},    {f.sBitBtn1, {false, false, false, true, false}},
        {f.Button19, {false, true, false, false, false}},  {f.Button5, {false, true, false, true, false}},
        {f.Button4, {false, true, true, true, true}},      {f.Button15, {false, true, true, true, true}},
        {f.Button16, {false, true, true, true, true}},
    };
    auto check = [&](Column c) {
        for (const Row& r : rows)
            EXPECT_EQ(r.button->isEnabled(), r.on[c]) << r.button->objectName().toStdString() << " column " << c;
    };
    check(Nothing);
    e.LoadComposition(400, 300, {QSize(50, 50), QSize(60, 40)});
    f.Layers[4].IsText = true;
    f.SelectLayer(2);
    check(Overlay);
    f.SelectLayer(4);
    check(Text);
    f.SelectLayer(3);
    check(Photo);
    // The face slot: a face in it is a photo; the empty slot's placeholder
    // has no colours to change and nothing to crop.
    f.Header.FaceLayerIndex = 1;
    f.SelectLayer(1);
    check(Photo);
    f.Header.FaceLayerIndex = -1;
    f.SelectLayer(1);
    check(EmptySlot);
}

TEST(Layers, OutputButtonsOnlyWithATemplate)
{
    Editor e;
    TForm1& f = *e.form;
    const QList<QToolButton*> outputs = {f.sSpeedButton11, f.sSpeedButton15, f.sBitBtn4, f.sBitBtn5, f.sBitBtn6,
                                         f.Facebook,       f.CustomPrint,    f.ResizeButton};
    for (QToolButton* b : outputs)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    e.LoadComposition(400, 300);
    for (QToolButton* b : outputs)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST(Pointer, ClickSelectsOnRelease)
{
    Editor e;
    LoadWithFace(e);
    TForm1& f = *e.form;
    f.SelectLayer(3);

    // Clicking where nothing lies keeps the selection.
    Press(e.view(), e.ViewPoint(398, 298) + QPoint(40, 0));
    Release(e.view(), e.ViewPoint(398, 298) + QPoint(40, 0));
    EXPECT_EQ(f.GetCurrentLayerIndex(), 3);

    // The template elsewhere: layer 2, no handles.
    Press(e.view(), e.ViewPoint(20, 250));
    Release(e.view(), e.ViewPoint(20, 250));
    EXPECT_EQ(f.GetCurrentLayerIndex(), 2);
    EXPECT_FALSE(f.DotImage[1]->isVisible());
    EXPECT_FALSE(f.RotateDot->isVisible());

    // The face through the hole: layer 1, with handles.
    Press(e.view(), e.ViewPoint(120, 70));
    Release(e.view(), e.ViewPoint(120, 70));
    EXPECT_EQ(f.GetCurrentLayerIndex(), 1);
    EXPECT_TRUE(f.DotImage[1]->isVisible());
    EXPECT_EQ(f.DotImage[1]->pos(), e.ViewPoint(100, 50));
}

TEST(Pointer, FaceMovesByHandUnderTheStillTemplate)
{
    Editor e;
    LoadWithFace(e);
    TForm1& f = *e.form;
    f.Modified = false;
    const QPoint start = e.ViewPoint(120, 70);
    Press(e.view(), start);
    Drag(e.view(), start + QPoint(15, 10));
    EXPECT_EQ(e.display()[1].posX, 115);
    EXPECT_EQ(e.display()[1].posY, 60);
    EXPECT_EQ(e.display()[2].posX, 0); // the template stays
    EXPECT_FALSE(f.DotImage[1]->isVisible());
    EXPECT_TRUE(f.Modified);
    EXPECT_EQ(f.Layers[1].X, 0); // the record follows only when saved
    Release(e.view(), start + QPoint(15, 10));
    EXPECT_EQ(f.GetCurrentLayerIndex(), 1);
}

TEST(Pointer, ViewMovesAnAddedLayerAndReportsItOnce)
{
    Editor e;
    LoadWithFace(e);
    TForm1& f = *e.form;
    f.SelectLayer(2);
    f.Modified = false;
    int notices = 0;
    QObject::connect(e.view(), &LayerView::layerMovedByPointer, [&](int i) {
        EXPECT_EQ(i, 3);
        ++notices;
    });
    const QPoint start = e.ViewPoint(300, 200);
    Press(e.view(), start);
    Drag(e.view(), start + QPoint(5, 0));
    Drag(e.view(), start + QPoint(20, -10));
    Release(e.view(), start + QPoint(20, -10));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(e.display()[3].posX, 270);
    EXPECT_EQ(e.display()[3].posY, 140);
    EXPECT_TRUE(f.Modified);
    EXPECT_EQ(f.GetCurrentLayerIndex(), 3);
    EXPECT_EQ(f.DotImage[1]->pos(), e.ViewPoint(270, 140));

    // The template's layers are locked.
    Press(e.view(), e.ViewPoint(20, 250));
    Drag(e.view(), e.ViewPoint(60, 260));
    Release(e.view(), e.ViewPoint(60, 260));
    EXPECT_EQ(e.display()[2].posX, 0);
    EXPECT_EQ(e.display()[2].posY, 0);
}

TEST(Pointer, HoverFrameMarksOtherLayersOnly)
{
    Editor e;
    LoadWithFace(e);
    TForm1& f = *e.form;
    LayerView* view = e.view();
    f.SelectLayer(1);

    Hover(view, e.ViewPoint(300, 200)); // the photo, not current
    ASSERT_TRUE(view->frameShown(LayerView::Frame::Hover));
    EXPECT_EQ(view->frameRect(LayerView::Frame::Hover), view->layerViewRect(3));
    EXPECT_EQ(view->frameColour(LayerView::Frame::Hover), QColor(0, 255, 0));
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);

    Hover(view, e.ViewPoint(20, 250)); // the template removes it
    EXPECT_FALSE(view->frameShown(LayerView::Frame::Hover));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

    Hover(view, e.ViewPoint(120, 70)); // the face is current: no frame
    EXPECT_FALSE(view->frameShown(LayerView::Frame::Hover));

    Hover(view, e.ViewPoint(300, 200));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(view->frameShown(LayerView::Frame::Hover));
}

TEST(Pointer, SwitchedOffLayersIgnoreThePointer)
{
    Editor e;
    LoadWithFace(e);
    TForm1& f = *e.form;
    LayerView* view = e.view();
    f.SelectLayer(2);

    f.SetLayerMoveEnabled(false);
    Hover(view, e.ViewPoint(300, 200));
    EXPECT_FALSE(view->frameShown(LayerView::Frame::Hover));
    Press(view, e.ViewPoint(300, 200));
    Drag(view, e.ViewPoint(330, 200));
    Release(view, e.ViewPoint(330, 200));
    EXPECT_EQ(e.display()[3].posX, 250);
    EXPECT_EQ(f.GetCurrentLayerIndex(), 2);

    f.SetHandlesEnabled(false);
    Press(view, e.ViewPoint(120, 70));
    Drag(view, e.ViewPoint(140, 70));
    Release(view, e.ViewPoint(140, 70));
    EXPECT_EQ(e.display()[1].posX, 100);
    EXPECT_EQ(f.GetCurrentLayerIndex(), 2);

    // Selecting a layer shows its handles whatever the switch says.
    f.SelectLayer(3);
    EXPECT_TRUE(f.DotImage[8]->isVisible());
}
