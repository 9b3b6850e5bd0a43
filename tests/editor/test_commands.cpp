// The tool bar's layer commands: size, turn, flip, reset, order, removal,
// nudges and the auto-repeat of held buttons.
#include "MainRoadFixture.h"

#include "views/LayerView.h"

#include <QTimer>
#include <QToolButton>

using namespace editortest;

namespace {

// Calls the editor form's button handlers and checks what each command leaves in the layer
// records, the displayed layers and the header's face index. Each test builds its own MainRoad,
// loads a template and then works on fixed positions: 0 is the background, 1 the face slot, 2 the
// overlay, and photos start at 3. Commands act on the current layer, so a test either selects one
// or relies on the photo added last. Modified is cleared just before a command where it is
// checked, because the setup may have set it too.
const QRect kHole(100, 50, 81, 101); // columns 100..180, rows 50..150

// A 400 x 300 template with a face in its hole and photos of w x h at
// layers 3 and up.
void FaceAndPhotos(MainRoad& e, int photos, QSize photo = QSize(50, 40))
{
    e.Load(400, 300, kHole);
    e.form->SetFaceInHole(e.Photo("face.png", 60, 80, kFaceColour));
    // Photo k lands at layer 3 + k, and the last one added becomes the current layer. Tests with
    // one photo depend on that and click without calling SelectLayer.
    for (int k = 0; k < photos; ++k)
        e.form->AddPhotoAtPoint(e.Photo(QString("p%1.png").arg(k), photo.width(), photo.height()), 300, 200, 0, 0);
}

bool AllZero(const imaging::Plane& p) { return p == imaging::Plane(p.width(), p.height(), 0); }

} // namespace

TEST(Commands, BiggerAndSmallerFollowTheLongerSide)
{
    struct Case {
        QSize size;
        double aspect;
        bool bigger;
        QSize expected;
    };
    // The longer side changes by 2 and the other follows from the aspect: 100 x 50 at 2.0 gives
    // 102 and 102 / 2 = 51. With aspect 0 the result is still 51, which fits the box's own 100 /
    // 50 and not the photo's 50 / 40.
    const Case cases[] = {
        {{100, 50}, 2.0, true, {102, 51}},  {{50, 100}, 0.5, true, {51, 102}}, {{60, 60}, 1.0, true, {62, 62}},
        {{100, 50}, 2.0, false, {98, 49}},  {{2, 1}, 2.0, false, {2, 1}},      // a side would reach 0
        {{100, 50}, 0.0, true, {102, 51}},  // an aspect from a file that cannot be used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " bigger " << c.bigger);
        MainRoad e;
        TForm1& f = *e.form;
        FaceAndPhotos(e, 1);
        // This refers into the Layers vector, so it stays valid only while no layer is added or
        // removed.
        PhotoData& r = f.Layers[3];
        r.Width = c.size.width();
        r.Height = c.size.height();
        r.Aspect = c.aspect;
        f.Modified = false;
        (f.*(c.bigger ? &TForm1::Button11Click : &TForm1::Button12Click))();
        EXPECT_EQ(QSize(r.Width, r.Height), c.expected);
        EXPECT_EQ(f.Modified, c.expected != c.size);
        // The sizes above were written to the record without a refresh, so the display matches
        // them only if the command really changed something.
        if (f.Modified) {
            EXPECT_EQ(QSize(e.display()[3].displayWidth, e.display()[3].displayHeight), c.expected);
        }
    }
}

TEST(Commands, OneDegreeTurnsLeaveTheRange)
{
    MainRoad e;
    TForm1& f = *e.form;
    FaceAndPhotos(e, 1);
    PhotoData& r = f.Layers[3];
    // Starting at 360 shows that the angle is not wrapped: the next turn gives 361, not 1.
    // BaseAngle is not set here, yet it must end equal to Angle.
    r.Angle = 360;
    f.Button14Click();
    EXPECT_EQ(r.Angle, 361);
    EXPECT_EQ(r.BaseAngle, 361);
    r.Angle = 0;
    f.Button13Click();
    EXPECT_EQ(r.Angle, -1);
    EXPECT_EQ(r.BaseAngle, -1);
    // Rendered as such: a turned 50 x 40 box is wider than the box.
    EXPECT_GT(e.display()[3].displayWidth, r.Width);
}

TEST(Commands, ResetFitsTheDefaultBoxAndKeepsContrastAndPlace)
{
    struct Case {
        QSize photo;
        QSize expected;
    };
    // The longer side fills the box of 150 and the other is scaled with it: 600 * 150 / 800 =
    // 112.5, which ends as 112.
    const Case cases[] = {{{800, 600}, {150, 112}}, {{600, 800}, {112, 150}}};
    for (const Case& c : cases) {
        MainRoad e;
        TForm1& f = *e.form;
        FaceAndPhotos(e, 1, c.photo);
        PhotoData& r = f.Layers[3];
        r.Angle = r.BaseAngle = 30;
        r.FlipH = true;
        r.Hue = 20;
        r.Saturation = r.Brightness = -10;
        r.Contrast = 25;
        r.X = 7;
        r.Y = 9;
        r.CropRect = PixelBox{10, 10, 100, 100};
        // Reset must leave the aspect alone. Worked out again from the fitted 150 x 112 box it
        // would drift to about 1.339.
        const double aspect = r.Aspect;
        f.DefaultBoxWidth = f.DefaultBoxHeight = 150;
        f.Button16Click();
        EXPECT_EQ(QSize(r.Width, r.Height), c.expected);
        EXPECT_EQ(r.Angle, 0);
        EXPECT_EQ(r.BaseAngle, 0);
        EXPECT_FALSE(r.FlipH);
        EXPECT_EQ(r.Hue + r.Saturation + r.Brightness, 0);
        EXPECT_EQ(r.Contrast, 25);
        EXPECT_EQ(QPoint(r.X, r.Y), QPoint(7, 9));
        EXPECT_DOUBLE_EQ(r.Aspect, aspect);
        // PixelBox corners are inclusive, so the whole 800 x 600 photo is 0, 0, 799, 599.
        EXPECT_EQ(r.CropRect, (PixelBox{0, 0, c.photo.width() - 1, c.photo.height() - 1}));
    }
}

TEST(Commands, FlipAndResetOfTheOverlayMoveTheHoleWithIt)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(100, 50, QRect(10, 5, 10, 10)); // columns 10..19
    f.SelectLayer(2);
    f.Button15Click();
    // A flip maps column x to 99 - x in a template 100 wide, so 10..19 becomes 80..89. The rows
    // stay 5..14.
    EXPECT_EQ(f.HoleRect, (PixelBox{80, 5, 89, 14}));
    EXPECT_TRUE(f.Layers[0].FlipH); // the background follows the overlay
    // Column 85 lies in the flipped hole. The overlay must be transparent there and the background
    // opaque, which holds only if both were flipped.
    EXPECT_EQ(e.display()[2].alpha.row(10)[85], 0);
    EXPECT_EQ(e.display()[0].alpha.row(10)[85], 255);

    f.Layers[2].Width = 60;
    f.Button16Click();
    EXPECT_EQ(f.HoleRect, (PixelBox{10, 5, 19, 14}));
    EXPECT_FALSE(f.Layers[2].FlipH);
    EXPECT_EQ(f.Layers[2].Width, 100);
    EXPECT_EQ(f.Layers[0], f.Layers[2]);
    EXPECT_EQ(e.display()[2].alpha.row(10)[15], 0);
}

TEST(Commands, LiftingAndEmptyingTheSlotChangeEveryStack)
{
    MainRoad e;
    TForm1& f = *e.form;
    FaceAndPhotos(e, 1);
    // Both are copies, because the lift moves entries in the stacks and a reference could end up
    // on another layer.
    const PhotoData faceRecord = f.Layers[1];
    const imaging::Layer faceOriginal = f.ViewOriginals->at(1);
    f.SelectLayer(1);
    f.Modified = false;

    // The lift inserts the face at 3, just above the overlay, and leaves an empty slot at 1. The
    // photo moves from 3 to 4 and the count grows from 4 to 5.
    f.Button9Click(); // Bring Forward: lift
    ASSERT_EQ(e.Count(), 5);
    e.ExpectStacksInStep();
    EXPECT_EQ(f.Header.FaceLayerIndex, 3);
    EXPECT_EQ(f.GetCurrentLayerIndex(), 3);
    EXPECT_EQ(f.Layers[3], faceRecord);
    EXPECT_EQ(f.Layers[1], DefaultPhotoData());
    EXPECT_EQ(f.ViewOriginals->at(3).bitmap, faceOriginal.bitmap);
    for (imaging::LayerStack* s : {&e.display(), f.ViewOriginals.get(), f.ViewMasks.get(), f.ViewFeathered.get()})
        EXPECT_TRUE(AllZero(s->at(1).alpha));
    EXPECT_EQ(f.Layers[4].fileName(), e.Path("p0.png"));
    EXPECT_FALSE(e.display()[3].locked);
    EXPECT_TRUE(f.Modified);

    f.Modified = false;
    // A lifted face is an ordinary layer, so removing it shortens every stack. Removing a face in
    // the slot, further down, only empties the slot and keeps the count, so the overlay stays at
    // 2.
    f.Button8Click(); // Remove the lifted face
    EXPECT_EQ(e.Count(), 4);
    e.ExpectStacksInStep();
    EXPECT_EQ(f.Header.FaceLayerIndex, -1);
    EXPECT_TRUE(f.Modified);

    // A new face into the slot, then Remove on it: the placeholder is back.
    f.SetFaceInHole(e.Photo("face2.png", 60, 80, kFaceColour));
    f.SelectLayer(1);
    f.Modified = false;
    f.Button8Click();
    EXPECT_EQ(e.Count(), 4);
    EXPECT_EQ(f.Header.FaceLayerIndex, -1);
    EXPECT_EQ(f.GetCurrentLayerIndex(), 2);
    EXPECT_EQ(f.Layers[1], DefaultPhotoData());
    // The display stack is left out here because its slot now holds the visible placeholder,
    // checked below, at half alpha and the template's full size.
    for (imaging::LayerStack* s : {f.ViewOriginals.get(), f.ViewMasks.get(), f.ViewFeathered.get()})
        EXPECT_TRUE(AllZero(s->at(1).alpha));
    const imaging::Layer& slot = e.display()[1];
    EXPECT_EQ(slot.bitmap.row(0)[0] & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(slot.alpha.row(0)[0], 128);
    EXPECT_EQ(QSize(slot.displayWidth, slot.displayHeight), QSize(400, 300));
    EXPECT_TRUE(f.Modified);
}

TEST(Commands, TheFaceIndexStaysOnTheFaceWhenOthersMove)
{
    MainRoad e;
    TForm1& f = *e.form;
    FaceAndPhotos(e, 2); // photos at 3 and 4
    f.SelectLayer(1);
    f.BringForward(); // face at 3, photos at 4 and 5
    ASSERT_EQ(f.Header.FaceLayerIndex, 3);
    const QString face = f.Layers[3].fileName();

    f.SelectLayer(4);
    // The photo and the face swap places, so the face goes from 3 to 4 although it was not the
    // layer being moved.
    f.SendBackward(); // the photo below the face
    EXPECT_EQ(f.Header.FaceLayerIndex, 4);
    f.SelectLayer(3);
    f.BringForward(); // and back above it
    EXPECT_EQ(f.Header.FaceLayerIndex, 3);
    f.SelectLayer(3);
    // The second call needs no new selection, since the current layer follows the face from 3 to 4
    // and then to 5.
    f.BringForward();
    f.BringForward(); // the face on top: 5
    EXPECT_EQ(f.Header.FaceLayerIndex, 5);
    f.SelectLayer(3);
    f.RemoveCurrentLayer(); // a photo below it
    EXPECT_EQ(f.Header.FaceLayerIndex, 4);
    // The name proves that the index still points at the face and is not merely the expected
    // number.
    EXPECT_EQ(f.Layers[std::size_t(f.Header.FaceLayerIndex)].fileName(), face);
}

TEST(Commands, OrderStopsAtTheTemplate)
{
    MainRoad e;
    TForm1& f = *e.form;
    FaceAndPhotos(e, 2);
    struct Case {
        int current;
        void (TForm1::*command)();
        bool modified;
    };
    const Case cases[] = {
        {3, &TForm1::SendBackward, false},
        {4, &TForm1::BringForward, true}, // the top: order unchanged, still marked
        {2, &TForm1::BringForward, false},
        {2, &TForm1::RemoveCurrentLayer, false},
        {2, &TForm1::SendBackward, false},
    };
    // All cases share one form, which works because none of them may change the order or the
    // records.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        f.SelectLayer(c.current);
        f.Modified = false;
        const std::vector<PhotoData> before = f.Layers;
        (f.*c.command)();
        EXPECT_EQ(f.Layers, before);
        EXPECT_EQ(f.Modified, c.modified);
    }
}

TEST(Commands, EveryCommandIsSafeWithoutATemplateOrALayer)
{
    void (TForm1::*const clicks[])() = {
        &TForm1::Button11Click, &TForm1::Button12Click, &TForm1::Button13Click, &TForm1::Button14Click,
        &TForm1::Button15Click, &TForm1::Button16Click, &TForm1::Button9Click,  &TForm1::Button18Click,
        &TForm1::Button8Click,  &TForm1::Button6Click,  &TForm1::Button20Click, &TForm1::Button10Click,
        &TForm1::Button17Click,
    };
    enum State { NoTemplate, NoCurrentLayer, EmptySlotCurrent };
    for (State state : {NoTemplate, NoCurrentLayer, EmptySlotCurrent}) {
        SCOPED_TRACE(state);
        MainRoad e;
        TForm1& f = *e.form;
        if (state != NoTemplate) {
            e.Load(400, 300, kHole);
            // Without a current layer the index is -1. Index 1 selects the slot, which is empty
            // because no face was set.
            f.SelectLayer(state == NoCurrentLayer ? -1 : 1);
        }
        f.Modified = false;
        const std::vector<PhotoData> before = f.Layers;
        const int count = e.Count();
        // The clicks run one after another on the same form, so anything one of them changed would
        // still show in the checks after the loop.
        for (auto click : clicks)
            (f.*click)();
        e.ExpectStacksInStep();
        EXPECT_EQ(e.Count(), count);
        EXPECT_EQ(f.Layers, before);
        EXPECT_FALSE(f.Modified);
        if (state != NoTemplate) {
            // The overlay is still at index 2 and the background still under it.
            EXPECT_EQ(f.ViewOriginals->at(2).width(), 400);
            // The QPoint merely pairs two horizontal positions, the background's and the
            // overlay's. Both must still be 0 after the nudge buttons.
            EXPECT_EQ(QPoint(e.display()[0].posX, e.display()[2].posX), QPoint(0, 0));
            EXPECT_EQ(f.Header.FaceLayerIndex, -1);
        }
    }
}

TEST(Commands, NudgesMoveTheLayerAndItsRecordByOnePixel)
{
    MainRoad e;
    TForm1& f = *e.form;
    FaceAndPhotos(e, 1);
    struct Case {
        QToolButton* button;
        QPoint step;
    };
    const Case cases[] = {{f.Button6, {-1, 0}}, {f.Button20, {1, 0}}, {f.Button10, {0, -1}}, {f.Button17, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // Read again for each button, because the steps add up on the same layer.
        const QPoint before(e.display()[3].posX, e.display()[3].posY);
        f.Modified = false;
        // Emitting the signal also tests the connection from the button to its handler, which
        // calling the handler directly would skip.
        emit c.button->clicked();
        const QPoint after(e.display()[3].posX, e.display()[3].posY);
        EXPECT_EQ(after, before + c.step);
        EXPECT_EQ(QPoint(f.Layers[3].X, f.Layers[3].Y), after);
        EXPECT_TRUE(f.Modified);
    }
}

TEST(Commands, AHeldButtonRepeatsAfterHalfASecondThenEvery60Ms)
{
    MainRoad e;
    TForm1& f = *e.form;
    FaceAndPhotos(e, 1);
    bool held = true;
    // Stands in for the real mouse state. The lambda reads held by reference, so changing the
    // variable later acts as the release.
    f.LeftButtonDown = [&] { return held; };
    const int start = f.Layers[3].Width;

    SendMouse(f.Button11, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.RepeatButton, f.Button11);
    EXPECT_TRUE(f.ButtonTimer->isActive());
    EXPECT_EQ(f.ButtonTimer->interval(), 500);
    EXPECT_EQ(f.Layers[3].Width, start); // the press itself does not act

    f.Button11->setEnabled(false); // a held click acts like the user's, enabled or not
    // The tick handler is called by hand, so the test does not wait for the timer. The first tick
    // clicks and shortens the interval from 500 to 60.
    f.ButtonTimerTimer();
    EXPECT_EQ(f.ButtonTimer->interval(), 60);
    EXPECT_EQ(f.ButtonTimerTag, 1);
    f.ButtonTimerTimer();
    EXPECT_EQ(f.ButtonTimerTag, 2);
    // Two ticks made two clicks of 2 pixels each, and the tag counted them.
    EXPECT_EQ(f.Layers[3].Width, start + 4);

    held = false;
    // The tick that finds the button up does not click. It stops the timer and restores the 500 ms
    // delay and the zero count for the next press.
    f.ButtonTimerTimer();
    EXPECT_FALSE(f.ButtonTimer->isActive());
    EXPECT_EQ(f.ButtonTimer->interval(), 500);
    EXPECT_EQ(f.ButtonTimerTag, 0);
    EXPECT_EQ(f.Layers[3].Width, start + 4);
}
