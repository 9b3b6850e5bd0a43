// The mask editor as a dialog: painting with mouse events and applying,
// arming, Esc and Cancel, the lasso by clicks, the main window's Edit Mask on
// the overlay, and the file mode's saves and refusals.

#include "MainRoadFixture.h"

#include "documents/MaskHelpers.h"
#include "editor/MaskEditorUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// EXPECT is used because ASSERT cannot leave a function that returns a value. A missing child is
// therefore reported by name, and a caller that dereferences the null result then crashes.
template <class T>
T* Child(const QObject& o, const char* name)
{
    T* c = o.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Delivers the event at once, with pos in the widget's own coordinates. The first button is the
// one that changed and the second set is what is held afterwards: a drag passes NoButton with
// LeftButton held, a release passes LeftButton with nothing held.
void SendButton(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The tool the editor opens with (chosen before the editor is made).
struct ToolChoice {
    // This writes a global that is not put back afterwards, so a test that needs a certain tool
    // has to choose it itself.
    explicit ToolChoice(MaskTool tool) { CurrentMaskTool = tool; }
};

// A layer-mode editor on a 400 x 300 picture whose mask has no hole.
struct LayerEditor {
    ToolChoice choice;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
    // The editor gets pointers to the record and the mask, so these are declared before it and are
    // destroyed after it.
    imaging::Layer picture = Solid(400, 300, imaging::MakePixel(120, 160, 200));
    imaging::Layer mask = Solid(400, 300, 0);
    PhotoData record = Editor::Record(400, 300);
    std::unique_ptr<TMaskEditor> owned;
    int refreshes = 0;

    explicit LayerEditor(MaskTool tool = mtBrush) : choice(tool)
    {
        // In this mask 255 is opaque and 0 is hole. The editor's hard layer holds the reverse, 255
        // where the hole is painted, so this full mask opens as an empty drawing.
        mask.alpha.fill(255);
        record.EdgeBlur = 12;
        owned = std::make_unique<TMaskEditor>(picture, &record, &mask);
        editor().OnRefresh = [this] { ++refreshes; };
        editor().resize(900, 650);
        editor().show();
        QApplication::processEvents();
        // Zoom and scroll are fixed after the window has been shown and its events handled, so the
        // tests start from a known view.
        editor().View()->setZoom(100);
        editor().View()->setScroll(0, 0);
    }
    TMaskEditor& editor() const { return *owned; }
    // Converts picture coordinates at the current zoom and scroll, so the same point can be asked
    // for again after a zoom.
    QPoint At(int x, int y) const { return QPoint(editor().View()->xBmp2Scr(x), editor().View()->yBmp2Scr(y)); }
    // An open lasso has an overlay that takes the mouse in place of the view. The target is looked
    // up for every event, because the press of a first click can open the overlay and its release
    // must then go there.
    QWidget* target() { return editor().LassoOverlay() ? editor().LassoOverlay() : static_cast<QWidget*>(editor().View()); }
    void Click(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        SendButton(target(), QEvent::MouseButtonPress, At(x, y), b, b);
        SendButton(target(), QEvent::MouseButtonRelease, At(x, y), b, Qt::NoButton);
    }
};

// Follows one stroke from the mouse to the caller's mask. In the view, layer 1 is the hard mask,
// layer 2 its feathered result and layer 3 the cursor disc; the caller's mask changes only on
// Apply.
TEST(MaskEditor, PaintsWithTheMouseOnceArmedAndApplies)
{
    LayerEditor t;
    TMaskEditor& e = t.editor();
    EXPECT_EQ(e.windowTitle(), "Mask Editor");
    EXPECT_EQ(Child<QPushButton>(e, "Button1")->text(), "Apply");
    EXPECT_FALSE(Child<QPushButton>(e, "Button3")->isVisible());
    EXPECT_EQ(e.SizeValue(), 25);
    EXPECT_EQ(e.EdgeValue(), 12);
    EXPECT_TRUE(e.ToolButton(mtBrush)->isChecked());
    EXPECT_EQ(Child<QLabel>(e, "Label1")->text(), "Size: 25");

    // Before the arming timer, moves with a button held paint nothing.
    LayerView* v = e.View();
    SendButton(v, QEvent::MouseMove, t.At(50, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(v->layers()[1].alpha.row(50)[50], 0);
    // qWait runs the event loop, which the arming timer needs in order to fire. The strokes below
    // paint nothing without it, hence the ASSERT.
    QTest::qWait(120);
    ASSERT_TRUE(e.Armed);

    // A stroke: one disc per event; the right button erases with the brush.
    e.PresetClick(0);
    // The smallest disc used here keeps the later erase at x = 140 well away from the sample at x
    // = 120.
    EXPECT_EQ(e.SizeValue(), 5);
    SendButton(v, QEvent::MouseButtonPress, t.At(100, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(v->layers()[1].visible) << "the hard mask shows while painting";
    // Ten moves, at x = 104, 108 and so on to 140. Steps of 4 with a disc of size 5 leave no gaps,
    // and x = 120 is itself the centre of a disc.
    for (int x = 104; x <= 140; x += 4)
        SendButton(v, QEvent::MouseMove, t.At(x, 100), Qt::NoButton, Qt::LeftButton);
    SendButton(v, QEvent::MouseButtonRelease, t.At(140, 100), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(v->layers()[1].visible) << "the feathered result after the stroke";
    EXPECT_TRUE(v->layers()[2].visible);
    EXPECT_EQ(v->layers()[1].alpha.row(100)[120], 255);
    EXPECT_GT(v->layers()[2].alpha.row(100)[120], 200);
    EXPECT_GT(v->layers()[3].alpha.row(100)[140], 0) << "the cursor disc under the pointer";
    SendButton(v, QEvent::MouseButtonPress, t.At(140, 100), Qt::RightButton, Qt::RightButton);
    SendButton(v, QEvent::MouseButtonRelease, t.At(140, 100), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(v->layers()[1].alpha.row(100)[140], 0);
    EXPECT_EQ(v->layers()[1].alpha.row(100)[120], 255);
    EXPECT_EQ(t.mask.alpha.row(100)[120], 255) << "nothing is written before Apply";

    QTest::mouseClick(Child<QPushButton>(e, "Button1"), Qt::LeftButton);
    EXPECT_EQ(e.result(), TMaskEditor::ResultOk);
    // Apply turns the drawing round: painted 255 at x = 120 becomes 0, while the erased spot at x
    // = 140 and the untouched point (300, 200) stay 255.
    EXPECT_EQ(t.mask.alpha.row(100)[120], 0) << "the painted stroke is the hole";
    EXPECT_EQ(t.mask.alpha.row(100)[140], 255);
    EXPECT_EQ(t.mask.alpha.row(200)[300], 255);
    EXPECT_EQ(t.record.EdgeBlur, 12);
    // Apply does not call OnRefresh; the next test shows that Cancel calls it once.
    EXPECT_EQ(t.refreshes, 0);
}

TEST(MaskEditor, EmptyMaskCancelAndEscape)
{
    {
        LayerEditor t;
        QTest::mouseClick(Child<QPushButton>(t.editor(), "Button1"), Qt::LeftButton);
        ASSERT_EQ(t.prompter.shown.size(), 1);
        EXPECT_EQ(t.prompter.shown[0].text, "\nPlese draw the mask");
        EXPECT_EQ(t.prompter.shown[0].caption, "The Mask is empty");
        EXPECT_EQ(t.prompter.shown[0].icon, PromptIcon::Warning);
        EXPECT_TRUE(t.editor().isVisible()) << "the dialog stays open";
        // The message box was closed with Esc: its press went to the box,
        // its release comes to the editor, which stays open with its mask.
        QTest::keyRelease(t.editor().View(), Qt::Key_Escape);
        EXPECT_TRUE(t.editor().isVisible()) << "the release of the message box's Esc";

        t.editor().SpeedButton11Click(); // Fill
        EXPECT_EQ(t.editor().View()->layers()[2].alpha.row(0)[0], 255);
        QTest::mouseClick(Child<QPushButton>(t.editor(), "Button2"), Qt::LeftButton);
        EXPECT_EQ(t.editor().result(), TMaskEditor::ResultCancel);
        EXPECT_EQ(t.refreshes, 1);
        // Had the filled drawing been applied, this corner would now be 0.
        EXPECT_EQ(t.mask.alpha.row(0)[0], 255) << "Cancel keeps the mask";
    }
    {
        LayerEditor t;
        t.editor().SpeedButton11Click();
        // The press and the release are sent apart to show which of them closes the dialog.
        QTest::keyPress(t.editor().View(), Qt::Key_Escape);
        EXPECT_TRUE(t.editor().isVisible()) << "Esc acts when the key comes up";
        QTest::keyRelease(t.editor().View(), Qt::Key_Escape);
        EXPECT_FALSE(t.editor().isVisible());
        EXPECT_EQ(t.editor().result(), TMaskEditor::ResultCancel);
        EXPECT_EQ(t.mask.alpha.row(0)[0], 255);
    }
}

TEST(MaskEditor, ZoomButtonsAndKeys)
{
    LayerEditor t;
    TMaskEditor& e = t.editor();
    // The view starts at 100, where there is nothing for this button to do. The button then steps
    // by 10 and the key by 5: 100 to 110, then back to 105.
    EXPECT_FALSE(Child<QToolButton>(e, "ZoomNormal")->isEnabled());
    e.ZoomBigButtonClick();
    EXPECT_DOUBLE_EQ(e.View()->zoom(), 110);
    EXPECT_TRUE(Child<QToolButton>(e, "ZoomNormal")->isEnabled());
    QTest::keyClick(e.View(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(e.View()->zoom(), 105);
    QTest::keyClick(e.View(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(e.View()->zoom(), e.View()->fitZoom());
    EXPECT_FALSE(Child<QToolButton>(e, "ZoomFit")->isEnabled());
    // Starting this close to zero, repeated steps down must still leave a positive zoom.
    e.View()->setZoom(3);
    for (int i = 0; i < 3; ++i)
        e.ZoomSmallButtonClick();
    EXPECT_GT(e.View()->zoom(), 0);
}

TEST(MaskEditor, LassoByClicksClosesOnTheDotAndByDoubleClick)
{
    LayerEditor t(mtLassoAdd);
    TMaskEditor& e = t.editor();
    QTest::qWait(120);
    // A reference, so the checks below read the plane as it is after each step.
    const imaging::Plane& hard = e.View()->layers()[1].alpha;

    t.Click(50, 50);
    ASSERT_NE(e.LassoOverlay(), nullptr);
    EXPECT_TRUE(e.SelectDot()->isVisible());
    const QImage snapshot = e.LassoSnapshot();
    SendButton(t.target(), QEvent::MouseMove, t.At(120, 80), Qt::NoButton, Qt::NoButton);
    SendButton(t.target(), QEvent::MouseMove, t.At(150, 60), Qt::NoButton, Qt::NoButton);
    // The moves hold no button, so they draw the line to the pointer but add no point.
    EXPECT_NE(e.LassoSnapshot(), snapshot) << "the rubber band shows";
    t.Click(150, 50);
    t.Click(50, 150);
    EXPECT_EQ(hard.row(70)[70], 0) << "nothing filled before the lasso closes";
    // The three clicks give the triangle (50, 50), (150, 50), (50, 150). Its long side is x + y =
    // 200, so (70, 70) lies inside and (140, 140) outside.
    EXPECT_EQ(e.Planes().lassoPoints().size(), 3u);

    // Zooming keeps the dot on the first point.
    e.ZoomBigButtonClick();
    const QPoint dot = e.SelectDot()->geometry().center();
    // The dot sits on whole screen pixels, so a rounding difference of 2 is allowed.
    EXPECT_LE((dot - t.At(50, 50)).manhattanLength(), 2);

    // A right press on the dot under Lasso Tool Increase fills with 0 and
    // switches to Lasso Tool Decrease; here the area was empty, so first fill.
    e.SpeedButton11Click();
    // The position is in the dot's own coordinates, not the view's.
    SendButton(e.SelectDot(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(e.LassoOverlay(), nullptr);
    EXPECT_FALSE(e.SelectDot()->isVisible());
    EXPECT_EQ(CurrentMaskTool, mtLassoRemove);
    EXPECT_TRUE(e.ToolButton(mtLassoRemove)->isChecked());
    EXPECT_EQ(hard.row(70)[70], 0);
    EXPECT_EQ(hard.row(140)[140], 255);
    EXPECT_TRUE(e.View()->layers()[2].visible) << "the feathered preview after closing";

    // Lasso Tool Increase again, closed by a double click that adds no point.
    e.SelectTool(mtLassoAdd);
    // Empties the drawing, which was still 255 outside the erased triangle; without this the check
    // at (210, 190) would fail.
    e.SpeedButton12Click();
    t.Click(200, 100);
    t.Click(300, 100);
    t.Click(250, 200);
    SendButton(t.target(), QEvent::MouseButtonDblClick, t.At(250, 200), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(e.LassoOverlay(), nullptr);
    EXPECT_EQ(hard.row(130)[250], 255);
    // At y = 190 the new triangle spans only x = 245 to 255, so x = 210 must stay empty.
    EXPECT_EQ(hard.row(190)[210], 0);
    // A drag that goes on after the closing double click stores nothing.
    SendButton(e.View(), QEvent::MouseMove, t.At(260, 210), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(e.Planes().lassoOpen());
    e.reject();
}

// The lasso is drawn on a picture of the view. At any pixel density (this
// test also runs at a device pixel ratio of 2), and again after a zoom or a
// resize, it shows what the view shows, with the lasso's lines on it.
TEST(MaskEditor, LassoOverlayShowsTheViewAsItIsNow)
{
    LayerEditor t(mtLassoAdd);
    TMaskEditor& e = t.editor();
    QTest::qWait(120);
    LayerView* view = e.View();
    // Paints the view by itself and compares it with a grab of the overlay, pixel by pixel at
    // chosen points. An ASSERT here leaves just the lambda, so the later calls still run.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NE(e.LassoOverlay(), nullptr);
        const qreal r = view->devicePixelRatioF();
        // The image is sized in device pixels and then given the ratio, so both pictures have the
        // same scale; points must go through device() before a pixel is read.
        QImage expected(view->size() * r, QImage::Format_RGB32);
        expected.setDevicePixelRatio(r);
        expected.fill(Qt::black);
        // DrawChildren is left out of the flags, so the view is painted without its child widgets.
        view->render(&expected, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QImage shown = e.LassoOverlay()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), expected.size());
        auto device = [r](QPoint p) { return QPoint(qRound(p.x() * r), qRound(p.y() * r)); };
        int compared = 0;
        // The last point lies 30 pixels beyond the picture's corner and so tests the surround.
        // Points that a zoom or a smaller window pushes out of view are skipped, and the count
        // below keeps the check from passing with nothing compared.
        for (QPoint p : {t.At(100, 100), t.At(200, 150), t.At(300, 250), t.At(400, 300) + QPoint(30, 30)}) {
            if (!expected.rect().contains(device(p)))
                continue;
            ++compared;
            EXPECT_EQ(shown.pixel(device(p)), expected.pixel(device(p))) << p.x() << "," << p.y();
        }
        EXPECT_GE(compared, 2);
        // On the line between the two points set, the view's pixel inverted.
        const QPoint line = device(t.At(30, 20));
        // The mask drops the alpha byte, which is not inverted. For example, a view pixel 0x78A0C8
        // has to show as 0x875F37.
        EXPECT_EQ(shown.pixel(line) & 0xFFFFFFu, ~expected.pixel(line) & 0xFFFFFFu);
    };
    t.Click(20, 20);
    t.Click(40, 20);
    check("opened");
    view->setZoom(200);
    check("zoomed in");
    e.resize(700, 520);
    // Lets the resize reach the view and the overlay before they are compared.
    QApplication::processEvents();
    check("resized");
    e.reject();
}

// The main window's Edit Mask on the template overlay.
TEST(MaskEditor, EditMaskOnTheOverlayAppliesTheNewHole)
{
    MainRoad r;
    TForm1& f = *r.form;
    r.Load(300, 200, QRect(100, 50, 60, 80), 10);
    f.SelectLayer(2);
    ASSERT_TRUE(f.HasHole);
    const PixelBox before = f.HoleRect;
    bool shown = false;
    // Runs inside Button19Click, in place of the modal loop, so it can see the button held down
    // and work the editor before the form takes the result.
    f.ExecModal = [&](QDialog& d) {
        auto* editor = dynamic_cast<TMaskEditor*>(&d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return 0;
        shown = true;
        EXPECT_TRUE(f.Button19->isDown());
        EXPECT_EQ(editor->View()->layers()[1].alpha.row(60)[110], 255) << "the hole shows painted";
        // The old hole starts at x = 100, so a disc round (20, 20) is a separate patch and must
        // move the left edge of the hole box.
        editor->Planes().Dab(20, 20, 10, 255);
        Child<QSlider>(*editor, "TrackBar2")->setValue(30);
        editor->Button1Click(TMaskEditor::ResultOk);
        return editor->result();
    };
    // Cleared so that a true value afterwards can only come from this edit.
    f.Modified = false;
    f.Button19Click();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(f.Button19->isDown());
    EXPECT_TRUE(f.Modified);
    EXPECT_EQ(f.Layers[2].EdgeBlur, 30);
    EXPECT_EQ(f.ViewMasks->at(2).alpha.row(20)[20], 0);
    EXPECT_LT(f.HoleRect.Left, before.Left) << "the hole box now takes in the new patch";
    EXPECT_LT(f.ViewFeathered->at(2).alpha.row(20)[20], 255);
    EXPECT_LT(f.ImagePan->layers()[2].alpha.row(20)[20], 255) << "the overlay shows the new hole";

    // Cancelled: the mask is as before, and the project still counts as changed.
    const imaging::Plane mask = f.ViewMasks->at(2).alpha;
    f.ExecModal = [&](QDialog& d) {
        auto& editor = dynamic_cast<TMaskEditor&>(d);
        editor.Planes().Fill();
        editor.Button2Click();
        return editor.result();
    };
    f.Modified = false;
    f.Button19Click();
    EXPECT_TRUE(f.Modified);
    EXPECT_EQ(f.ViewMasks->at(2).alpha, mask);
}

TEST(MaskEditor, FileModeSavesSaveAndUseAlikeAndRefusesBrokenPictures)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    const QString path = WritePicture(dir.path() + "/Hall.png", 120, 90, imaging::MakePixel(90, 90, 90));
    QByteArray saved[2];
    const int results[2] = {TMaskEditor::ResultOk, TMaskEditor::ResultSaveAndUse};
    for (int i = 0; i < 2; ++i) {
        // Removes the mask saved by the first pass, so both editors start from the same state and
        // their files can be compared byte for byte.
        QFile::remove(SideFilePath(path));
        TMaskEditor editor(path);
        EXPECT_EQ(Child<QPushButton>(editor, "Button1")->text(), "Save");
        // This dialog is never shown, so isVisible() would be false for the button in any case;
        // isHidden() tells whether it was hidden explicitly.
        EXPECT_FALSE(Child<QPushButton>(editor, "Button3")->isHidden());
        editor.Planes().Dab(60, 45, 8, 255);
        editor.Button1Click(results[i]);
        EXPECT_EQ(editor.result(), results[i]);
        QFile f(SideFilePath(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        saved[i] = f.readAll();
    }
    EXPECT_EQ(saved[0], saved[1]);
    EXPECT_TRUE(prompter.shown.isEmpty());

    // A picture that cannot be read: told, then closed with Cancel.
    QFile broken(dir.path() + "/Broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The PNG signature is right but no valid chunk follows, so the file looks like a picture
    // until it is decoded.
    broken.write("\x89PNG\r\n\x1a\n broken");
    broken.close();
    TMaskEditor editor(broken.fileName());
    EXPECT_FALSE(editor.Loaded());
    // exec() has to return by itself here, as nothing in the test would close the dialog.
    EXPECT_EQ(editor.exec(), TMaskEditor::ResultCancel);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, broken.fileName());
    EXPECT_EQ(prompter.shown[0].caption, "This file has been corrupted.");
    EXPECT_FALSE(QFile::exists(SideFilePath(broken.fileName())));
}

} // namespace
