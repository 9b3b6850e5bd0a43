// The crop editor: quarter turns, the size rule, the selection under the
// pointer, the files written in file mode, and the Crop button of the main
// window.

#include "ProjectFixture.h"

#include "documents/FileGRVT.h"
#include "documents/Prompt.h"
#include "editor/ColorFormUnit.h"
#include "editor/PhotoEditorUnit.h"
#include "editor/ResizeFormUnit.h"
#include "editor/SelectionView.h"
#include "imaging/PictureIO.h"

#include "common/GradientLayer.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace editortest;

namespace {

// The tests expect pixel (x, y) of this picture to equal MakePixel(x, y, 7), so the colour found
// in a corner tells which way the picture was turned.
imaging::Layer Gradient(int w, int h) { return GradientLayer(w, h); }

// A default record with just the crop and the size set. Comparing a record with a fresh one from
// here also catches a change in the fields left at their defaults.
PhotoData LayerRecord(int w, int h, PixelBox crop, int width, int height)
{
    PhotoData r = DefaultPhotoData();
    r.CropRect = crop;
    r.Width = width;
    r.Height = height;
    return r;
}

// The whole content of a file, or an empty array when it cannot be opened. The file is closed when
// f goes out of scope, so the path is free for the editor again.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The crop editor's view at 100 %, the picture point (x, y) on the widget.
QPoint At(TPhotoEditor& e, int x, int y) { return QPoint(e.ImageEn1->xBmp2Scr(x), e.ImageEn1->yBmp2Scr(y)); }

// Plays a whole mouse gesture on the view: press, one move halfway, one move to the end, release.
// Both points are in widget coordinates, so callers convert with At(). With from == to it is a
// click without dragging, since the moves then cover no distance.
void SelectByPointer(TPhotoEditor& e, QPoint from, QPoint to)
{
    Press(e.ImageEn1, from);
    Drag(e.ImageEn1, (from + to) / 2);
    Drag(e.ImageEn1, to);
    Release(e.ImageEn1, to);
}

} // namespace

// Checks the turn twice: first the bare box arithmetic of TurnedCrop, then the same box through
// the dialog's buttons, where the pixels, the mask, the record, the labels and the selection must
// agree with it.
TEST(CropEditor, QuarterTurnsMoveTheCropWithThePicture)
{
    // w and h are the picture's sides before the turn, and the box edges are inclusive. For -90
    // (clockwise) the box {10, 20, 109, 69} on 400 x 300 gets left = 299 - 69 = 230, top = 10,
    // right = 299 - 20 = 279 and bottom = 109. For 90 the top is 399 - 109 = 290 and the bottom
    // 399 - 10 = 389. The 7 x 5 case is a single corner pixel, which exposes an error of one.
    struct Case {
        int angle, w, h;
        PixelBox crop, turned;
    } cases[] = {
        {-90, 400, 300, {0, 0, 399, 299}, {0, 0, 299, 399}},
        {90, 400, 300, {0, 0, 399, 299}, {0, 0, 299, 399}},
        {-90, 400, 300, {10, 20, 109, 69}, {230, 10, 279, 109}},
        {90, 400, 300, {10, 20, 109, 69}, {20, 290, 69, 389}},
        {90, 7, 5, {6, 4, 6, 4}, {4, 0, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " on " << c.w << " x " << c.h);
        EXPECT_EQ(TPhotoEditor::TurnedCrop(c.crop, c.w, c.h, c.angle), c.turned);
    }

    // Through the dialog: the picture turns the same way as its crop.
    const imaging::Layer picture = Gradient(400, 300);
    // The 100 x 50 crop is stored at 200 x 100, twice its own size, so the record's size and the
    // size of the crop can be told apart below.
    PhotoData record = LayerRecord(400, 300, {10, 20, 109, 69}, 200, 100);
    TPhotoEditor e(picture, &record, picture);
    e.sBitBtn6->click(); // "Rotate 90": clockwise
    // Rotation counts counter-clockwise degrees, so one clockwise turn from 0 is kept as 270 and
    // not as -90.
    EXPECT_EQ(e.Rotation, 270);
    EXPECT_EQ(e.FullView[0].width(), 300);
    EXPECT_EQ(e.FullView[0].height(), 400);
    // Clockwise, the old bottom-left corner is the new top-left.
    EXPECT_EQ(e.FullView[0].bitmap.row(0)[0], imaging::MakePixel(0, 299, 7));
    // The mask in FullView[1] has to turn together with the picture, or its alpha would no longer
    // lie on the same pixels.
    EXPECT_EQ(e.FullView[1].alpha.width(), 300);
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{230, 10, 279, 109}));
    // A quarter turn swaps the stored sides, 200 x 100 to 100 x 200.
    EXPECT_EQ(e.WorkRecord.Width, 100);
    EXPECT_EQ(e.WorkRecord.Height, 200);
    EXPECT_EQ(e.Label1->text(), "Image Size: 300 x 400");
    // Label2 shows the crop's own pixels, 279 - 230 + 1 = 50 by 109 - 10 + 1 = 100, and not the
    // 100 x 200 stored in the record.
    EXPECT_EQ(e.Label2->text(), "New Size: 50 x 100");
    EXPECT_EQ(e.ImageEn1->selection().left, 230);
    EXPECT_EQ(e.ImageEn1->selection().bottom, 109);

    // Rotation stays in 0..270; four turns either way give the start back.
    const int clockwise[] = {180, 90, 0};
    // Together with the click above these make four clockwise turns. Crop and pixels must then
    // match the start exactly, so a quarter turn may lose nothing by rounding or resampling.
    for (int expected : clockwise) {
        e.sBitBtn6->click();
        EXPECT_EQ(e.Rotation, expected);
    }
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{10, 20, 109, 69}));
    EXPECT_EQ(e.FullView[0].bitmap, picture.bitmap);
    const int anticlockwise[] = {90, 180, 270, 0};
    for (int expected : anticlockwise) {
        e.sBitBtn1->click();
        EXPECT_EQ(e.Rotation, expected);
    }
    // One turn each way cancels out, and the stored width is back at 200 after being swapped
    // twice.
    e.sBitBtn6->click();
    e.sBitBtn1->click();
    EXPECT_EQ(e.Rotation, 0);
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{10, 20, 109, 69}));
    EXPECT_EQ(e.WorkRecord.Width, 200);
    EXPECT_EQ(record, LayerRecord(400, 300, {10, 20, 109, 69}, 200, 100)) << "nothing reaches the caller before OK";
}

// Calls ScaledSize directly. Each side of the new size is the new crop's side times the stored
// size, divided by the stored crop's side, with limits at both ends.
TEST(CropEditor, SizeRuleKeepsTheLayersScale)
{
    // crop, width and height describe the stored layer; w1 and h1 are the sides of the new crop.
    // Truncation: a 3 x 3 crop stored at 10 x 10 turns 2 x 1 into 20 / 3 = 6 and 10 / 3 = 3. Lower
    // limit: 1 * 200 / 400 would be 0 and becomes 1. Upper limit: 65535 * 2000000000 does not fit
    // 32 bits, and the result stops at 16384. A stored side of 0 or less is handed back unchanged.
    struct Case {
        const char* what;
        PixelBox crop;
        int width, height, w1, h1;
        int outWidth, outHeight;
    } cases[] = {
        {"half the width", {0, 0, 399, 199}, 200, 100, 200, 200, 100, 100},
        {"a larger crop", {100, 50, 199, 99}, 50, 25, 300, 100, 150, 50},
        {"truncated toward zero", {0, 0, 2, 2}, 10, 10, 2, 1, 6, 3},
        {"never below 1", {0, 0, 399, 199}, 200, 100, 1, 1, 1, 1},
        {"unset crop: the whole picture", {-1, -1, -1, -1}, 400, 200, 200, 100, 200, 100},
        {"no size stored: follows the crop", {0, 0, 399, 199}, 0, -3, 100, 100, 0, -3},
        {"stored size beyond the limit", {0, 0, 0, 0}, 2000000000, 5, 65535, 1, 16384, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoData ref = LayerRecord(400, 200, c.crop, c.width, c.height);
        // Both outputs start at 0, which no case with a stored size expects, so a call that left
        // them alone would be noticed there.
        std::int32_t w = 0, h = 0;
        TPhotoEditor::ScaledSize(ref, 400, 200, c.w1, c.h1, w, h);
        EXPECT_EQ(w, c.outWidth);
        EXPECT_EQ(h, c.outHeight);
    }
}

// After a turn the size rule must divide by the sides of the turned picture. With 150 x 400 stored
// on 300 x 400, the left third gives 100 * 150 / 300 = 50 by 400. Dividing by the old width of 400
// would give 37.
TEST(CropEditor, AfterATurnTheSizeRuleComparesTheTurnedSides)
{
    // A 400 x 300 picture shown stretched to 400 x 150; one clockwise turn
    // shows it 150 x 400 on a 300 x 400 picture.
    const imaging::Layer picture = Gradient(400, 300);
    struct Case {
        const char* what;
        std::optional<QRect> selection; // none: a double click
        int width, height;
    } cases[] = {
        {"the whole turned picture", QRect(0, 0, 300, 400), 150, 400},
        {"its top half", QRect(0, 0, 300, 200), 150, 200},
        {"its left third", QRect(0, 0, 100, 400), 50, 400},
        {"a double click", std::nullopt, 150, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoData record = LayerRecord(400, 300, {0, 0, 399, 299}, 400, 150);
        TPhotoEditor e(picture, &record, picture);
        // The turn comes before the selection, so the rectangles in the table are in the
        // coordinates of the turned picture.
        e.Rotate(-90);
        if (c.selection) {
            // select() takes right and bottom as exclusive edges, while QRect::right() and
            // bottom() name the last pixel inside, hence the + 1.
            e.ImageEn1->select(c.selection->left(), c.selection->top(), c.selection->right() + 1,
                               c.selection->bottom() + 1);
            // The test calls the handler itself after select(), so the record is brought up to
            // date without any pointer events.
            e.ImageEn1SelectionChange();
        } else {
            e.ImageEn1DblClick();
        }
        EXPECT_EQ(e.WorkRecord.Width, c.width);
        EXPECT_EQ(e.WorkRecord.Height, c.height);
    }
}

// One long session on a single editor: each step starts from the selection the step before it left
// behind, so the order of the blocks matters.
TEST(CropEditor, SelectionUnderThePointer)
{
    const imaging::Layer picture = Gradient(200, 150);
    // The 200 x 150 picture is stored at 400 x 300. This scale of 2 runs through the sizes
    // expected below.
    PhotoData record = LayerRecord(200, 150, {0, 0, 199, 149}, 400, 300);
    TPhotoEditor e(picture, &record, picture);
    e.resize(900, 640);
    e.show();
    // Lets the show and layout events run first, so that the widget has its final geometry before
    // At() converts picture points into widget points.
    QApplication::processEvents();
    // At 100 % one picture pixel is one widget pixel, so pointer positions map to exact crop
    // edges.
    e.ImageEn1->setZoom(100);
    EXPECT_EQ(e.windowTitle(), "Crop Editor");
    EXPECT_GE(e.minimumHeight(), 610);
    EXPECT_EQ(e.Label2->text(), "New Size: 200 x 150");

    // Both corner grips: the crop follows, and in layer mode the size with it.
    const QPoint topLeft = At(e, 0, 0);
    // Makes sure the press will land on a grip. Otherwise the gesture would draw or move a
    // selection, and the failure would show up further down. Grip 1 is the top-left corner and
    // grip 5 the bottom-right one.
    ASSERT_EQ(e.ImageEn1->gripAt(topLeft), 1);
    SelectByPointer(e, topLeft, At(e, 10, 20));
    // Point (200, 150) lies just past the last pixel, so one is taken off to land on the corner
    // itself. The target gets the same correction: 110 and 95 become the inclusive edges 109 and
    // 94.
    const QPoint bottomRight = At(e, 200, 150) - QPoint(1, 1);
    ASSERT_EQ(e.ImageEn1->gripAt(bottomRight), 5);
    SelectByPointer(e, bottomRight, At(e, 110, 95) - QPoint(1, 1));
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{10, 20, 109, 94}));
    // The crop is now 100 x 75, and at the scale of 2 the record holds 200 x 150, while the label
    // keeps to the crop's pixels.
    EXPECT_EQ(e.WorkRecord.Width, 200);
    EXPECT_EQ(e.WorkRecord.Height, 150);
    EXPECT_EQ(e.Label2->text(), "New Size: 100 x 75");

    // A new selection drawn outside, then moved by its inside.
    SelectByPointer(e, At(e, 150, 100), At(e, 189, 139));
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{150, 100, 189, 139}));
    // The press lies inside the selection, so it moves by (-20, -5) and keeps its 40 x 40 pixels.
    // The stored width stays at 40 * 2 = 80.
    SelectByPointer(e, At(e, 160, 110), At(e, 140, 105));
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{130, 95, 169, 134}));
    EXPECT_EQ(e.WorkRecord.Width, 80);

    // A click without dragging beside the selection keeps the crop.
    SelectByPointer(e, At(e, 20, 20), At(e, 20, 20));
    EXPECT_TRUE(e.ImageEn1->hasSelection());
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{130, 95, 169, 134}));
    EXPECT_EQ(e.ImageEn1->selection().right, 169);

    // A tiny selection at the corner becomes 5 x 5 inside the picture.
    SelectByPointer(e, At(e, 197, 147), At(e, 199, 149));
    // Dragging from 197 to 199 covers only 3 pixels. Growing to 5 to the right would pass the last
    // column, 199, so the box grows to the left and upwards instead.
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{195, 145, 199, 149}));
    // The enlarged selection stores its own 5 x 5 pixels as the size. The scale of 2 would have
    // given 10 x 10.
    EXPECT_EQ(e.WorkRecord.Width, 5);
    EXPECT_EQ(e.WorkRecord.Height, 5);
    EXPECT_EQ(e.Label2->text(), "New Size: 5 x 5");

    // A double click selects everything, with the size rule of a dragged
    // selection: the whole picture at the layer's scale, not squeezed into
    // the size of the crop before it.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(At(e, 100, 70)), QPointF(), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(e.ImageEn1, &dbl);
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{0, 0, 199, 149}));
    // 200 * 400 / 200 = 400: the scale comes from the record as it was opened. Taken from the 5 x
    // 5 crop stored at 5 x 5 just before, it would be 1 and give 200 x 150.
    EXPECT_EQ(e.WorkRecord.Width, 400);
    EXPECT_EQ(e.WorkRecord.Height, 300);
    EXPECT_EQ(e.Label2->text(), "New Size: 200 x 150");

    // Esc closes on its release with Cancel; nothing reached the record.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The press alone must leave the dialog open; only the matching release closes it. The tests
    // in file mode depend on the same pairing when a note has taken the press.
    QApplication::sendEvent(&e, &down);
    EXPECT_TRUE(e.isVisible()) << "Esc acts on its release";
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&e, &up);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.result(), TPhotoEditor::ResultCancel);
    EXPECT_EQ(record, LayerRecord(200, 150, {0, 0, 199, 149}, 400, 300));

    // OK writes the edited record to the caller.
    e.Button1->click();
    // Esc only hid the dialog. The object and its WorkRecord live on, so the OK button still works
    // and replaces the earlier result.
    EXPECT_EQ(e.result(), TPhotoEditor::ResultOk);
    EXPECT_EQ(record.CropRect, (PixelBox{0, 0, 199, 149}));
    EXPECT_EQ(record.Width, 400);
}

// The editor opens with the whole picture selected, which has nowhere to
// move: a drag inside it draws the rectangle the user asks for, while a
// smaller selection is still moved by its inside.
TEST(CropEditor, ADragInsideTheWholePictureDrawsANewSelection)
{
    const imaging::Layer picture = Gradient(200, 150);
    // opened is the stored crop, from and to are picture points of the gesture. Drawing includes
    // both end pixels and gives the same box in either direction. The smaller selection moves by
    // to - from = (10, 5), from {20, 20, 59, 49} to {30, 25, 69, 54}.
    struct Case {
        const char* what;
        PixelBox opened;
        QPoint from, to;
        PixelBox crop;
    } cases[] = {
        {"whole picture, a drag inside", {0, 0, 199, 149}, {50, 40}, {119, 99}, {50, 40, 119, 99}},
        {"whole picture, a drag up and left", {0, 0, 199, 149}, {119, 99}, {50, 40}, {50, 40, 119, 99}},
        {"whole picture, a click without dragging", {0, 0, 199, 149}, {60, 60}, {60, 60}, {0, 0, 199, 149}},
        {"a smaller selection, a drag inside moves it", {20, 20, 59, 49}, {30, 30}, {40, 35}, {30, 25, 69, 54}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoData record = LayerRecord(200, 150, c.opened, 200, 150);
        TPhotoEditor e(picture, &record, picture);
        e.resize(900, 640);
        e.show();
        QApplication::processEvents();
        e.ImageEn1->setZoom(100);
        SelectByPointer(e, At(e, c.from.x(), c.from.y()), At(e, c.to.x(), c.to.y()));
        EXPECT_EQ(e.WorkRecord.CropRect, c.crop);
        // The view's selection is compared as well as the record, because the two could drift
        // apart. Its right and bottom are inclusive here, unlike the arguments of select().
        const imaging::Rect s = e.ImageEn1->selection();
        EXPECT_EQ((PixelBox{s.left, s.top, s.right, s.bottom}), c.crop);
    }
}

// The buttons and the Ctrl keys drive the same zoom, and the button for the zoom already reached
// is disabled.
TEST(CropEditor, ZoomButtonsAndKeys)
{
    const imaging::Layer picture = Gradient(200, 150);
    PhotoData record = LayerRecord(200, 150, {0, 0, 199, 149}, 200, 150);
    TPhotoEditor e(picture, &record, picture);
    e.show();
    QApplication::processEvents();
    e.ZoomNormal->click();
    EXPECT_EQ(e.ImageEn1->zoom(), 100);
    EXPECT_FALSE(e.ZoomNormal->isEnabled());
    e.ZoomBigButton->click();
    EXPECT_EQ(e.ImageEn1->zoom(), 110);
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier);
    QApplication::sendEvent(&e, &minus);
    // A step down does not undo a step up: 100 went to 110, and from there it goes to 105, not
    // back to 100.
    EXPECT_EQ(e.ImageEn1->zoom(), 105);
    QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::ControlModifier);
    QApplication::sendEvent(&e, &zero);
    // The fitting zoom follows from the view and the picture and need not be a round number, so it
    // is compared with fitZoom() and not with a constant.
    EXPECT_DOUBLE_EQ(e.ImageEn1->zoom(), e.ImageEn1->fitZoom());
    EXPECT_FALSE(e.ZoomFit->isEnabled());
    EXPECT_TRUE(e.ZoomNormal->isEnabled());
}

// A colour change has to appear in the view at once, leave the source picture alone and reach the
// caller's record only with OK.
TEST(CropEditor, ColourChangesShowAtOnceAndReachTheRecordOnOk)
{
    imaging::Layer picture;
    picture.reset(20, 10, imaging::MakePixel(100, 100, 100));
    // The third constructor argument supplies the mask through its alpha. One pixel at 0 in a
    // plane of 255 shows that this alpha arrives in the layer on screen.
    imaging::Layer mask = picture;
    mask.alpha.fill(255);
    mask.alpha.row(0)[0] = 0;
    PhotoData record = LayerRecord(20, 10, {0, 0, 19, 9}, 20, 10);
    TPhotoEditor e(picture, &record, mask);
    EXPECT_EQ(e.ImageEn1->layers()[0].alpha.row(0)[0], 0) << "the mask shows as the picture's alpha";
    // Each click raises the brightness by 1, so ten clicks give 10.
    QToolButton* brighter = e.ColorForm->R[0];
    for (int k = 0; k < 10; ++k)
        brighter->click();
    EXPECT_EQ(e.WorkRecord.Brightness, 10);
    EXPECT_GT(imaging::PixelR(e.ImageEn1->layers()[0].bitmap.row(5)[5]), 100);
    // The correction goes into the layer on screen, not into FullView. If it were applied to the
    // source, each further change would build on pixels already altered.
    EXPECT_EQ(e.FullView[0].bitmap, picture.bitmap) << "the picture itself stays";
    EXPECT_EQ(record.Brightness, 0);
    // Button1Click() returns true when OK went through. It is called directly, since the dialog
    // was never shown.
    ASSERT_TRUE(e.Button1Click());
    EXPECT_EQ(record.Brightness, 10);
}

// ---------------------------------------------------------------- file mode

struct FileMode : testing::Test {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
    QString picture = dir.path() + "/face.png";
    QString side = dir.path() + "/face.grvt";

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(imaging::SavePicture(picture.toStdString(), Gradient(40, 30), &error)) << error;
    }
};

TEST_F(FileMode, OkRewritesThePictureOnlyAfterATurn)
{
    for (const bool turn : {false, true}) {
        SCOPED_TRACE(turn ? "turned" : "not turned");
        // The pass before wrote a side file. Left in place, it would supply its own crop and the
        // editor would not open on the whole picture.
        QFile::remove(side);
        const QByteArray before = FileBytes(picture);
        {
            // Given only a path, the editor works in file mode: it loads the picture itself, and
            // OK writes to disk instead of to a caller's record.
            TPhotoEditor e(picture);
            EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{0, 0, 39, 29}));
            EXPECT_EQ(e.FullView[1].alpha, imaging::Plane(40, 30, 255)) << "no side file: nothing cut away";
            e.ImageEn1->select(5, 5, 25, 15);
            e.ImageEn1SelectionChange();
            if (turn)
                e.Rotate(90);
            ASSERT_TRUE(e.Button1Click()) << "OK works on a dialog that was never shown";
        }
        // The editor is gone at this point, so what is checked is what OK left on disk.
        imaging::Layer after;
        ASSERT_TRUE(imaging::LoadPicture(picture.toStdString(), after));
        TFileGRVT written;
        ASSERT_TRUE(written.LoadFromFile(side));
        if (turn) {
            EXPECT_EQ(after.width(), 30);
            EXPECT_EQ(after.height(), 40);
            EXPECT_EQ(after.bitmap.row(0)[0], imaging::MakePixel(39, 0, 7)) << "counter-clockwise";
            EXPECT_EQ(written.GetMask().width(), 30);
            // The crop was {5, 5, 24, 14} before the turn. Counter-clockwise on 40 x 30 the left
            // edge takes the old top, 5, the top becomes 39 - 24 = 15, the right edge 14 and the
            // bottom 39 - 5 = 34.
            EXPECT_EQ(written.GetPhotoData().CropRect, (PixelBox{5, 15, 14, 34}));
        } else {
            // Compared byte for byte: even saving the same pixels again could alter the file, so
            // without a turn the picture must not be written at all.
            EXPECT_EQ(FileBytes(picture), before);
            EXPECT_EQ(written.GetMask().width(), 40);
            EXPECT_EQ(written.GetPhotoData().CropRect, (PixelBox{5, 5, 24, 14}));
        }
        EXPECT_EQ(written.GetPhotoData().fileName(), picture);
        std::string error;
        // Puts the upright 40 x 30 picture back, so that a turned file is not carried into the
        // next pass.
        ASSERT_TRUE(imaging::SavePicture(picture.toStdString(), Gradient(40, 30), &error));
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// The size in the side file must turn together with the picture, whatever is done to the selection
// after the turn.
TEST_F(FileMode, ATurnedPictureWritesItsTurnedSizeToTheSideFile)
{
    // A template record whose size is the picture's own.
    PhotoData stored = TemplateDefaultPhotoData();
    stored.CropRect = PixelBox{0, 0, 39, 29};
    stored.Width = 40;
    stored.Height = 30;
    stored.setFileName(picture);
    // After the turn: the crop left as it was, a double click, a new selection.
    enum class Then { Nothing, DoubleClick, Select };
    for (const Then then : {Then::Nothing, Then::DoubleClick, Then::Select}) {
        SCOPED_TRACE(int(then));
        std::string error;
        // Picture and side file are both written anew in each pass, because OK has turned both of
        // them in the pass before.
        ASSERT_TRUE(imaging::SavePicture(picture.toStdString(), Gradient(40, 30), &error));
        ASSERT_TRUE(TFileGRVT().SaveToFile(side, imaging::Plane(40, 30, 255), stored));
        {
            TPhotoEditor e(picture);
            e.Rotate(90);
            if (then == Then::DoubleClick)
                e.ImageEn1DblClick();
            if (then == Then::Select) {
                e.ImageEn1->select(2, 4, 12, 14);
                e.ImageEn1SelectionChange();
            }
            ASSERT_TRUE(e.Button1Click());
        }
        TFileGRVT written;
        ASSERT_TRUE(written.LoadFromFile(side));
        // A new selection keeps the picture's scale: its size is the crop's.
        EXPECT_EQ(written.GetPhotoData().Width, then == Then::Select ? 10 : 30);
        EXPECT_EQ(written.GetPhotoData().Height, then == Then::Select ? 10 : 40);
        EXPECT_EQ(written.GetMask().width(), 30);
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// OK that cannot write shows a note over the editor. The note closes on the
// Escape press; the release that follows reaches the editor, which stays open
// with its selection. An Escape pressed in the editor closes it.
TEST_F(FileMode, TheEscapeThatClosesANoteLeavesTheEditorOpen)
{
    ASSERT_TRUE(QDir().mkdir(side)); // a folder where the side file would go
    TPhotoEditor e(picture);
    e.show();
    e.ImageEn1->select(5, 5, 25, 15);
    e.ImageEn1SelectionChange();
    e.Button1->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Unable to write to "));
    ASSERT_TRUE(e.isVisible());

    // A release whose press the editor never saw. It stands for the end of the keystroke that
    // closed the note, and the editor must not take it as its own Escape.
    QKeyEvent upFromNote(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e.ImageEn1, &upFromNote);
    EXPECT_TRUE(e.isVisible()) << "the release of the note's Escape";
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{5, 5, 24, 14}));

    // Now press and release both arrive, and the editor closes on the second. They go to the
    // picture view, so this also shows that Escape works while that child has the focus.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e.ImageEn1, &down);
    EXPECT_TRUE(e.isVisible()) << "Escape acts on its release";
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e.ImageEn1, &up);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.result(), TPhotoEditor::ResultCancel);
}

// The turned picture must be written in the format its extension names. The first bytes of the
// file are examined, since the name alone would not show a change of format. The upper-case JPG
// checks that the extension is matched without regard to case.
TEST_F(FileMode, ATurnedPictureKeepsItsFormat)
{
    for (const char* ext : {"jpg", "png", "bmp", "gif", "psd", "JPG"}) {
        SCOPED_TRACE(ext);
        const QString path = dir.path() + "/turn." + ext;
        std::string error;
        ASSERT_TRUE(imaging::SavePicture(path.toStdString(), Gradient(40, 30), &error)) << error;
        {
            // The editor lives in its own block, so it is gone before the file is opened and
            // measured.
            TPhotoEditor e(path);
            e.Rotate(-90);
            ASSERT_TRUE(e.Button1Click());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(64);
        EXPECT_EQ(imaging::SniffFormat(reinterpret_cast<const unsigned char*>(head.constData()), head.size()),
                  imaging::FormatFromExtension(path.toStdString()));
        int w = 0, h = 0;
        ASSERT_TRUE(imaging::PictureSize(path.toStdString(), w, h));
        EXPECT_EQ(w, 30);
        EXPECT_EQ(h, 40);
        EXPECT_TRUE(QFileInfo::exists(dir.path() + "/turn.grvt"));
        // The side file is named after the picture without its extension, so the formats share
        // turn.grvt. Left behind, it would be read by the editor of the next format.
        QFile::remove(dir.path() + "/turn.grvt");
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(FileMode, ReadsTheSideFileAndReportsABrokenOne)
{
    // One odd value in an otherwise even mask proves that the mask comes from the side file, at
    // the right row and column.
    imaging::Plane mask(40, 30, 255);
    mask.row(3)[4] = 9;
    PhotoData stored = TemplateDefaultPhotoData();
    stored.CropRect = PixelBox{1, 2, 30, 20};
    stored.Hue = 40;
    stored.setFileName(picture);
    ASSERT_TRUE(TFileGRVT().SaveToFile(side, mask, stored));
    {
        TPhotoEditor e(picture);
        EXPECT_EQ(e.WorkRecord.CropRect, stored.CropRect);
        EXPECT_EQ(e.ColorForm->ColorBar[3]->value(), 40);
        EXPECT_EQ(e.FullView[1].alpha.row(3)[4], 9);
        // The crop {1, 2, 30, 20} has inclusive edges: 30 - 1 + 1 = 30 by 20 - 2 + 1 = 19.
        EXPECT_EQ(e.Label2->text(), "New Size: 30 x 19");
    }
    EXPECT_TRUE(prompter.shown.isEmpty());

    QFile broken(side);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a side file");
    // Closed before the editor opens the path, so that the text has really reached the disk.
    broken.close();
    TPhotoEditor e(picture);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, side);
    EXPECT_EQ(prompter.shown[0].caption, "This file has been corrupted.");
    // With a broken side file the editor still opens, on the whole picture, as it does when there
    // is none.
    EXPECT_EQ(e.WorkRecord.CropRect, (PixelBox{0, 0, 39, 29}));
    ASSERT_TRUE(e.Button1Click());
    EXPECT_TRUE(TFileGRVT().LoadFromFile(side)) << "OK writes a good side file over the broken one";
}

// A crop read from a file may hold anything: the editor opens on the part of
// it that lies on the picture (all of it when none does), shows that size and
// writes that back, in both modes.
TEST_F(FileMode, AStoredCropIsClampedToThePictureWhenItOpens)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // stored is the crop in the record or the file, opened the part the editor should start with.
    // {-5, 10, 25, 99} on 40 x 30 becomes {0, 10, 25, 29}, which is 26 x 20. For the whole number
    // range, right - left + 1 does not fit 32 bits, so the edges must be clamped before any width
    // is computed.
    const struct {
        const char* name;
        PixelBox stored, opened;
        const char* label;
    } cases[] = {
        {"the whole number range", {kMin, kMin, kMax, kMax}, {0, 0, 39, 29}, "New Size: 40 x 30"},
        {"partly outside", {-5, 10, 25, 99}, {0, 10, 25, 29}, "New Size: 26 x 20"},
        {"wholly outside", {100, 100, 200, 200}, {0, 0, 39, 29}, "New Size: 40 x 30"},
        {"unset", {-1, -1, -1, -1}, {0, 0, 39, 29}, "New Size: 40 x 30"},
        {"inside", {3, 4, 20, 25}, {3, 4, 20, 25}, "New Size: 18 x 22"},
    };
    const imaging::Layer layerPicture = Gradient(40, 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoData record = LayerRecord(40, 30, c.stored, 40, 30);
        {
            TPhotoEditor e(layerPicture, &record, layerPicture);
            EXPECT_EQ(e.WorkRecord.CropRect, c.opened);
            EXPECT_EQ(e.Label2->text(), c.label);
            EXPECT_EQ(e.ImageEn1->selection().left, c.opened.Left);
            EXPECT_EQ(e.ImageEn1->selection().bottom, c.opened.Bottom);
            EXPECT_EQ(record.CropRect, c.stored) << "nothing reaches the caller before OK";
            ASSERT_TRUE(e.Button1Click());
            EXPECT_EQ(record.CropRect, c.opened);
            // Clamping touches the crop alone: the stored width stays 40 even where the crop
            // opened is only 26 wide.
            EXPECT_EQ(record.Width, 40);
        }

        PhotoData stored = TemplateDefaultPhotoData();
        stored.CropRect = c.stored;
        stored.setFileName(picture);
        ASSERT_TRUE(TFileGRVT().WriteToFile(side, imaging::Plane(40, 30, 255), stored));
        // The same crop now comes from a side file, and OK has to write the clamped box back
        // there.
        TPhotoEditor e(picture);
        EXPECT_EQ(e.WorkRecord.CropRect, c.opened);
        EXPECT_EQ(e.Label2->text(), c.label);
        ASSERT_TRUE(e.Button1Click());
        TFileGRVT written;
        written.SkipThumb = true;
        ASSERT_TRUE(written.LoadFromFile(side));
        EXPECT_EQ(written.GetPhotoData().CropRect, c.opened);
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(FileMode, AFailedWriteLeavesBothFilesAsTheyWere)
{
    // The side file's place is taken by a folder: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(side));
    const QByteArray before = FileBytes(picture);
    TPhotoEditor e(picture);
    e.show();
    // The turn makes OK write the picture as well as the side file, so there is something to undo
    // when the second of them fails.
    e.Rotate(-90);
    e.Button1->click();
    EXPECT_TRUE(e.isVisible()) << "the dialog stays open";
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(side));
    EXPECT_EQ(FileBytes(picture), before) << "the turned picture was put back";
    EXPECT_TRUE(QFileInfo(side).isDir());
    // The folder standing in for the side file is not listed, because QDir::Files leaves out
    // directories.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"face.png"}) << "no temporary file left";
}

TEST_F(FileMode, APictureThatDoesNotLoadIsNeverWritten)
{
    QFile bad(dir.path() + "/bad.png");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    TPhotoEditor e(bad.fileName());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].caption, "This file has been corrupted.");
    EXPECT_FALSE(e.Button1->isEnabled());
    // Called directly, past the disabled button: OK itself has to refuse when no picture was
    // loaded, and it must leave no side file behind.
    EXPECT_FALSE(e.Button1Click());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/bad.grvt"));
}

TEST_F(FileMode, EmbeddedPictureAreaAndFaceHint)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    host.resize(500, 400);
    // The host has to be on screen, because isVisible() on an embedded panel is true only when its
    // parents are shown too.
    host.show();
    TPhotoEditor e(picture);
    // isHidden() looks at the panel's own flag. The editor is never shown here, so isVisible()
    // would be false with or without the hint.
    EXPECT_TRUE(e.sPanel9->isHidden());
    e.ShowFaceHint();
    EXPECT_FALSE(e.sPanel9->isHidden());
    e.EmbedIn(&host);
    EXPECT_EQ(e.sPanel3->parentWidget(), &host);
    EXPECT_EQ(layout->indexOf(e.sPanel3), 0);
    EXPECT_TRUE(e.sPanel8->isVisible());
    // The buttons of the embedded bar act on the same editor: a counter-clockwise turn sets
    // Rotation to 90, and OK writes the turned picture.
    e.sBitBtn3->click(); // "Rotate -90" of the embedded bar
    EXPECT_EQ(e.Rotation, 90);
    ASSERT_TRUE(e.Button1Click());
    imaging::Layer after;
    ASSERT_TRUE(imaging::LoadPicture(picture.toStdString(), after));
    EXPECT_EQ(after.width(), 30);
}

// ---------------------------------------------------------------- the Crop button

namespace {

// Runs the crop editor: crop to crop (when given), turn by turns quarter
// turns clockwise, then OK or Cancel.
std::function<int(QDialog&)> CropWith(std::optional<QRect> crop, int turns, bool ok, bool* hint = nullptr)
{
    return [=](QDialog& d) {
        auto* e = dynamic_cast<TPhotoEditor*>(&d);
        EXPECT_NE(e, nullptr);
        if (!e)
            return 0;
        if (hint)
            *hint = !e->sPanel9->isHidden();
        if (crop) {
            e->ImageEn1->select(crop->left(), crop->top(), crop->right() + 1, crop->bottom() + 1);
            e->ImageEn1SelectionChange();
        }
        for (int k = 0; k < turns; ++k)
            e->Rotate(-90);
        if (!ok) {
            e->Button2Click();
            return int(TPhotoEditor::ResultCancel);
        }
        // An OK that is refused returns 0 and not ResultOk, so the caller does not take the edit
        // as accepted.
        return e->Button1Click() ? int(TPhotoEditor::ResultOk) : 0;
    };
}

} // namespace

// The cropped template stays at (0, 0), so the content under it has to move by the corner cut off.
// The background takes the same crop, and the hole keeps its place in template pixels.
TEST(CropButton, CroppingTheTemplateKeepsTheOtherLayersOnItsContent)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose(); // 300 x 200 template, hole at (100, 50, 60 x 80), photo layer 3
    ASSERT_TRUE(f.HasHole);
    ASSERT_EQ(f.Header.FaceLayerIndex, -1);
    const QPoint photoBefore(e.display()[3].posX, e.display()[3].posY);
    f.SelectLayer(2);
    // Cleared just before the crop, so the flag checked at the end can only have been set by it.
    f.Modified = false;
    // A QRect made from two points includes both, so this crop is 279 - 20 + 1 = 260 by 189 - 10 +
    // 1 = 180.
    e.onModal = CropWith(QRect(QPoint(20, 10), QPoint(279, 189)), 0, true);
    f.Button5->click();

    EXPECT_EQ(e.modalRuns, 1);
    EXPECT_EQ(f.Layers[2].CropRect, (PixelBox{20, 10, 279, 189}));
    EXPECT_EQ(f.Layers[0].CropRect, f.Layers[2].CropRect) << "the background follows the overlay";
    EXPECT_EQ(e.display()[2].width(), 260);
    EXPECT_EQ(e.display()[0].width(), 260);
    // The crop removes 20 columns on the left and 10 rows at the top. Moving the photo by the same
    // amount keeps it on the same spot of the template.
    EXPECT_EQ(QPoint(e.display()[3].posX, e.display()[3].posY), photoBefore - QPoint(20, 10));
    EXPECT_EQ(QPoint(e.display()[2].posX, e.display()[2].posY), QPoint(0, 0));
    // The placeholder stays put and covers the cropped template.
    EXPECT_EQ(QPoint(e.display()[1].posX, e.display()[1].posY), QPoint(0, 0));
    EXPECT_EQ(e.display()[1].displayWidth, 260);
    EXPECT_EQ(e.display()[1].displayHeight, 180);
    EXPECT_EQ(f.ViewOriginals->at(1).displayWidth, 260);
    EXPECT_DOUBLE_EQ(f.Layers[2].Aspect, double(f.Layers[2].Width) / f.Layers[2].Height);
    EXPECT_EQ(f.HoleRect, (PixelBox{100, 50, 159, 129})) << "measured in template pixels";
    EXPECT_FALSE(f.Button5->isDown());
    EXPECT_TRUE(f.Modified);
}

// A template whose stored crop reaches past the picture is drawn whole: a
// crop in the editor moves the other layers by what the user sees move.
TEST(CropButton, ATemplateCropStoredPastThePictureCountsAsThePicture)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose(); // 300 x 200 template, photo layer 3
    // The move of the other layers is the difference between the old and the new corner. Taken
    // from the raw minimum it would be enormous; taken from the part on the picture it is (20,
    // 10).
    const PixelBox past{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
    f.Layers[2].CropRect = past;
    f.Layers[0].CropRect = past;
    const QPoint photoBefore(e.display()[3].posX, e.display()[3].posY);
    f.SelectLayer(2);
    e.onModal = CropWith(QRect(QPoint(20, 10), QPoint(279, 189)), 0, true);
    f.Button5->click();

    ASSERT_EQ(e.modalRuns, 1);
    EXPECT_EQ(f.Layers[2].CropRect, (PixelBox{20, 10, 279, 189}));
    EXPECT_EQ(QPoint(e.display()[3].posX, e.display()[3].posY), photoBefore - QPoint(20, 10));
    EXPECT_EQ(e.display()[2].width(), 260);
}

// The picture is made at the template's frame as cropped; an output size
// chosen before a crop or a quarter turn is scaled with the frame, side by
// side, so the picture is never stretched.
TEST(CropButton, TheOutputSizeFollowsTheTemplatesFrame)
{
    // Left half: the output width becomes 150 * 150 / 300 = 75, while the height stays 100.
    // Cropped and turned: 600 x 400 first shrinks to 300 x 400 and then swaps to 400 x 300. An
    // output of -1 x -1 means none was chosen and stays as it is, so the picture is made at the
    // frame's size.
    const struct {
        const char* what;
        std::optional<QRect> crop;
        int turns;
        QSize outputBefore, outputAfter, frame;
    } cases[] = {
        {"left half", QRect(QPoint(0, 0), QPoint(149, 199)), 0, {150, 100}, {75, 100}, {150, 200}},
        {"quarter turn", std::nullopt, 1, {150, 100}, {100, 150}, {200, 300}},
        {"cropped and turned", QRect(QPoint(0, 0), QPoint(149, 199)), 1, {600, 400}, {400, 300}, {200, 150}},
        {"no output size", QRect(QPoint(0, 0), QPoint(149, 199)), 0, {-1, -1}, {-1, -1}, {150, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Projects e;
        TForm1& f = *e.form;
        e.Compose(); // 300 x 200 template
        f.Header.OutputWidth = c.outputBefore.width();
        f.Header.OutputHeight = c.outputBefore.height();
        f.SelectLayer(2);
        e.onModal = CropWith(c.crop, c.turns, true);
        f.Button5->click();
        ASSERT_EQ(f.TemplateFrameSize(), c.frame);
        EXPECT_EQ(QSize(f.Header.OutputWidth, f.Header.OutputHeight), c.outputAfter);
        imaging::LayerStack composed;
        f.ComposePicture(composed);
        EXPECT_EQ(QSize(composed.at(0).width(), composed.at(0).height()),
                  c.outputAfter.width() > 0 ? c.outputAfter : c.frame);

        // The Resize dialog works from the cropped frame too.
        QString opened;
        // Reads the labels and rejects the dialog, so the project keeps its size. If another kind
        // of dialog came up, opened would stay empty and the comparison below would fail.
        e.onModal = [&](QDialog& d) {
            auto* dialog = qobject_cast<TResizeForm*>(&d);
            if (dialog)
                opened = dialog->LabelWidth->text() + " x " + dialog->LabelHeight->text();
            return int(QDialog::Rejected);
        };
        f.ResizeButton->click();
        EXPECT_EQ(opened, QString("%1 x %2").arg(c.frame.width()).arg(c.frame.height()));
    }
}

TEST(CropButton, ADoubleClickGivesTheWholeTemplateBackAtItsSize)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    const QPoint photoBefore(e.display()[3].posX, e.display()[3].posY);
    const int width = f.Layers[2].Width, height = f.Layers[2].Height;
    f.SelectLayer(2);
    // 150 x 100 out of 300 x 200, half of each side, so the layer's size must halve as well.
    e.onModal = CropWith(QRect(QPoint(20, 10), QPoint(169, 109)), 0, true);
    f.Button5->click();
    ASSERT_EQ(f.Layers[2].Width, width / 2);

    // Crop again, this time taking the whole picture with a double click.
    e.onModal = [](QDialog& d) {
        auto* editor = dynamic_cast<TPhotoEditor*>(&d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return 0;
        editor->ImageEn1DblClick();
        return editor->Button1Click() ? int(TPhotoEditor::ResultOk) : 0;
    };
    f.Button5->click();
    EXPECT_EQ(f.Layers[2].CropRect, (PixelBox{0, 0, 299, 199}));
    // The half-size crop was stored at half the size, so the scale is unchanged and the whole
    // template gets its old width and height back. The photo returns too, as the corner moves back
    // by (20, 10).
    EXPECT_EQ(f.Layers[2].Width, width);
    EXPECT_EQ(f.Layers[2].Height, height);
    EXPECT_EQ(e.display()[2].displayWidth, width) << "the template is not squeezed";
    EXPECT_EQ(QPoint(e.display()[3].posX, e.display()[3].posY), photoBefore) << "the photo is back on its place";
}

TEST(CropButton, ATurnedPhotoTurnsItsCopiesAndSwapsItsSize)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    f.SelectLayer(3);
    // A copy, not a reference, because OK overwrites the layer's record.
    const PhotoData before = f.Layers[3];
    const int w = f.ViewOriginals->at(3).width(), h = f.ViewOriginals->at(3).height();
    e.onModal = CropWith(std::nullopt, 1, true);
    f.Button5->click();
    // The originals, masks and feathered copies of a layer must keep matching sizes, so the turn
    // has to reach all three stacks.
    for (imaging::LayerStack* s : {f.ViewOriginals.get(), f.ViewMasks.get(), f.ViewFeathered.get()}) {
        EXPECT_EQ(s->at(3).width(), h);
        EXPECT_EQ(s->at(3).height(), w);
    }
    EXPECT_EQ(f.ViewOriginals->at(0).width(), 300) << "only the cropped layer turns";
    // The stored size swaps its sides, and Aspect has to be worked out anew from the swapped
    // values.
    EXPECT_EQ(f.Layers[3].Width, before.Height);
    EXPECT_EQ(f.Layers[3].Height, before.Width);
    EXPECT_EQ(e.display()[3].width(), before.Height);
    EXPECT_DOUBLE_EQ(f.Layers[3].Aspect, double(before.Height) / before.Width);
    EXPECT_TRUE(f.DotImage[1]->isVisible());
}

TEST(CropButton, CancelTextLayersAndTheFaceHint)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();

    // Cancel: the record stays, the project is still marked.
    f.SelectLayer(3);
    const PhotoData before = f.Layers[3];
    f.Modified = false;
    // The edit both crops and turns before it cancels, so an unchanged record shows that neither
    // got through.
    e.onModal = CropWith(QRect(0, 0, 10, 10), 1, false);
    f.Button5->click();
    EXPECT_EQ(f.Layers[3], before);
    EXPECT_TRUE(f.Modified);

    // The face slot with a face in it shows the face hint.
    f.SetFaceInHole(e.Photo("face.png", 60, 80, kFaceColour));
    // The hint belongs to the layer that holds the face, so the test first makes sure the face
    // really went into layer 1.
    ASSERT_EQ(f.Header.FaceLayerIndex, 1);
    f.SelectLayer(1);
    bool hint = false;
    e.onModal = CropWith(std::nullopt, 0, true, &hint);
    f.Button5->click();
    EXPECT_TRUE(hint);

    // A text layer: no dialog, nothing changes.
    f.AddTextLayer(100, 100);
    const int runs = e.modalRuns;
    // Cleared after the text layer was added, so only Button5Click() could set it again. The count
    // of dialogs is taken at the same point.
    f.Modified = false;
    f.Button5Click();
    EXPECT_EQ(e.modalRuns, runs);
    EXPECT_FALSE(f.Modified);
}
