// The preview window and the output-size dialog, alone and from the main window.
#include "EditorTestSupport.h"

#include "documents/Prompt.h"
#include "editor/PreviewFormUnit.h"
#include "editor/ResizeFormUnit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

using namespace editortest;

namespace {

// Delivers the event straight to the widget before returning, so the effect can be checked on the
// next line. The event carries no text, and with repeat set it looks like a key held down.
void Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent e(type, key, mods, QString(), repeat);
    QApplication::sendEvent(w, &e);
}

// Each Preview opens its own 800 x 600 window on a 400 x 300 picture. The window is shown without
// a modal loop, so the test keeps control and reads from closed whether the dialog has finished.
struct Preview {
    TPreviewForm form;
    bool closed = false;
    Preview()
    {
        form.resize(800, 600);
        form.SetPicture(Solid(400, 300, imaging::MakePixel(10, 120, 200)));
        // The lambda keeps this, so a Preview has to stay at the address where it was built; a
        // copy's flag would not be the one that gets set.
        QObject::connect(&form, &QDialog::finished, [this] { closed = true; });
        form.show();
        // Lets the pending show and layout events run, so that sizes and picture rectangles are
        // settled before a test reads them.
        QApplication::processEvents();
    }
};

// The rows fix two timings: Escape and Space close on the press, while the Ctrl zoom keys act on
// the release. From 100, plus leads to 110 and minus to 95.
TEST(PreviewKeys, CloseAndZoomKeys)
{
    enum Target { View, ZoomButton, Form };
    struct Step {
        QEvent::Type type;
        int key;
        // Zooming needs Ctrl and nothing more: plus without Ctrl leaves the zoom at 100, and so
        // does Ctrl together with KeypadModifier.
        Qt::KeyboardModifiers mods;
        // Marks auto-repeat. The preview can be opened by a Space that is still held down, and the
        // repeats of that key must not close it again.
        bool repeat;
    };
    const auto P = QEvent::KeyPress, R = QEvent::KeyRelease;
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    const struct {
        const char* what;
        Target target;
        std::vector<Step> steps;
        bool closes;
        double zoom; // after the steps
    } cases[] = {
        {"Escape", View, {{P, Qt::Key_Escape, none, false}}, true, 100},
        {"Space", View, {{P, Qt::Key_Space, none, false}}, true, 100},
        {"Space on a zoom button", ZoomButton, {{P, Qt::Key_Space, none, false}}, true, 100},
        {"Escape to the window", Form, {{P, Qt::Key_Escape, none, false}}, true, 100},
        {"release of the Space that opened it", View, {{R, Qt::Key_Space, none, false}}, false, 100},
        {"held Space that opened it", View,
         {{P, Qt::Key_Space, none, true}, {R, Qt::Key_Space, none, true}, {R, Qt::Key_Space, none, false}}, false, 100},
        {"Ctrl+plus on release", View, {{P, Qt::Key_Plus, ctrl, false}, {R, Qt::Key_Plus, ctrl, false}}, false, 110},
        {"Ctrl+= is plus", View, {{P, Qt::Key_Equal, ctrl, false}, {R, Qt::Key_Equal, ctrl, false}}, false, 110},
        {"Ctrl+minus", ZoomButton, {{P, Qt::Key_Minus, ctrl, false}, {R, Qt::Key_Minus, ctrl, false}}, false, 95},
        {"Ctrl+plus, press only", View, {{P, Qt::Key_Plus, ctrl, false}}, false, 100},
        {"plus without Ctrl", View, {{P, Qt::Key_Plus, none, false}, {R, Qt::Key_Plus, none, false}}, false, 100},
        {"0 without Ctrl", View, {{P, Qt::Key_0, none, false}, {R, Qt::Key_0, none, false}}, false, 100},
        {"keypad plus", View,
         {{P, Qt::Key_Plus, ctrl | Qt::KeypadModifier, false}, {R, Qt::Key_Plus, ctrl | Qt::KeypadModifier, false}},
         false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each row, because a closed dialog or a changed zoom would carry over
        // into the next one.
        Preview p;
        // The casts give the branches of the conditional one common type, which pointers to
        // different widget classes lack.
        QWidget* target = c.target == View ? static_cast<QWidget*>(p.form.ImagePan)
                          : c.target == ZoomButton ? static_cast<QWidget*>(p.form.ZoomFit)
                                                   : static_cast<QWidget*>(&p.form);
        target->setFocus();
        for (const Step& s : c.steps)
            Key(target, s.type, s.key, s.mods, s.repeat);
        EXPECT_EQ(p.closed, c.closes);
        EXPECT_DOUBLE_EQ(p.form.ImagePan->zoom(), c.zoom);
    }
}

TEST(PreviewKeys, ZoomStepsFitAndNormalSize)
{
    Preview p;
    // Each click takes off 5, so five of them lead from 100 to 75. The click on ZoomBigButton then
    // adds 10, giving 85.
    for (int i = 0; i < 5; ++i)
        p.form.ZoomSmallButton->click();
    EXPECT_DOUBLE_EQ(p.form.ImagePan->zoom(), 75);
    p.form.ZoomBigButton->click();
    EXPECT_DOUBLE_EQ(p.form.ImagePan->zoom(), 85);

    Key(p.form.ImagePan, QEvent::KeyPress, Qt::Key_0, Qt::ControlModifier);
    Key(p.form.ImagePan, QEvent::KeyRelease, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(p.form.ImagePan->zoom(), p.form.ImagePan->fitZoom());
    // The window is larger than the 400 x 300 picture, so fitting enlarges it beyond 100 %.
    EXPECT_GT(p.form.ImagePan->zoom(), 100);

    // Drag the picture away; Normal Size brings it back at 100 %.
    LayerView* view = p.form.ImagePan;
    // Taken after the zoom to fit, since the rectangle depends on the current zoom. The centre is
    // sure to lie on the picture, so the drag takes hold of it.
    const QPoint inside = view->layerViewRect(0).center();
    Press(view, inside);
    Drag(view, inside + QPoint(50, 40));
    Release(view, inside + QPoint(50, 40));
    // Must hold before going on: had the drag moved nothing, the zero positions expected below
    // would prove nothing about Normal Size.
    ASSERT_NE(view->layers()[0].posX, 0);
    p.form.ZoomNormal->click();
    EXPECT_EQ(view->layers()[0].posX, 0);
    EXPECT_EQ(view->layers()[0].posY, 0);
    EXPECT_DOUBLE_EQ(view->zoom(), 100);
    EXPECT_FALSE(p.closed);
}

TEST(PreviewKeys, HandOverThePictureAndDoubleClickCloses)
{
    Preview p;
    LayerView* view = p.form.ImagePan;
    const QRect picture = view->layerViewRect(0);
    ASSERT_FALSE(picture.isEmpty());
    Hover(view, picture.center());
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    // A second move within the picture checks that the hand stays, not just that it appears on
    // entering.
    Hover(view, picture.center() + QPoint(5, 5));
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    Hover(view, QPoint(2, 2));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    // The second half of the double click that opened the preview on the
    // Preview button: it stays open.
    SendMouse(view, QEvent::MouseButtonPress, picture.center(), Qt::LeftButton, Qt::LeftButton);
    // No release comes between the first press and this double click. The sequence further down is
    // a full one, press, release, press, double click, and there the dialog closes at the double
    // click without waiting for the last release.
    SendMouse(view, QEvent::MouseButtonDblClick, picture.center(), Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, picture.center(), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(p.closed);
    // A double click of its own closes it.
    SendMouse(view, QEvent::MouseButtonPress, picture.center(), Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, picture.center(), Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonPress, picture.center(), Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonDblClick, picture.center(), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(p.closed);
}

// ExecModal stands in for the modal loop: the lambda runs inside ClickButton and plays the user
// while the dialog is open. So both a nested activation and one that follows directly can be
// tried.
TEST(PreviewFromEditor, ASecondActivationWhileOneIsServedIsIgnored)
{
    Editor e;
    e.LoadComposition(200, 150);
    e.clockStill = true;
    int previews = 0, prints = 0;
    e.form->ExecModal = [&](QDialog& d) {
        if (qobject_cast<TPreviewForm*>(&d)) {
            ++previews;
            // If this nested click were served, it would run the same lambda again and recurse
            // without end.
            TForm1::ClickButton(e.form->sSpeedButton11); // a click that reaches the button meanwhile
        } else if (d.objectName() == "PrintPreview") {
            ++prints;
            // Ctrl+P inside the print preview.
            QKeyEvent ctrlP(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
            e.form->ApplicationEvents1Message(&ctrlP);
        }
        return 0;
    };
    // A double click on each: the second click comes right after the first was served.
    for (QToolButton* button : {e.form->sSpeedButton11, e.form->sBitBtn5}) {
        TForm1::ClickButton(button);
        TForm1::ClickButton(button);
    }
    // Each dialog was asked for three times: by the first click, by the activation nested in it
    // and by the second click. One of the three is served.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(prints, 1);
    // A click well after the last one ended is served again.
    e.nowMs += 1000;
    // The nested activations are tried again here and ignored again, so each count rises by
    // exactly one. Print is served directly after the preview, as it was in the loop, so one
    // command does not hold up the other.
    TForm1::ClickButton(e.form->sSpeedButton11);
    TForm1::ClickButton(e.form->sBitBtn5);
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(prints, 2);
}

TEST(PreviewFromEditor, SpaceAndThePreviewButtonShowTheComposedPicture)
{
    Editor e;
    std::vector<QSize> shown;
    e.form->ExecModal = [&](QDialog& d) {
        auto* preview = qobject_cast<TPreviewForm*>(&d);
        if (preview) {
            const imaging::Layer& l = preview->ImagePan->layers()[0];
            shown.push_back(QSize(l.width(), l.height()));
            // The picture must arrive unlocked, as a layer that the pointer can move.
            EXPECT_FALSE(l.locked);
            EXPECT_TRUE(preview->windowFlags() & Qt::FramelessWindowHint);
        }
        return 0;
    };
    TForm1::ClickButton(e.form->sSpeedButton11); // no template: nothing
    EXPECT_TRUE(shown.empty());
    e.LoadComposition(200, 150);
    TForm1::ClickButton(e.form->sSpeedButton11);
    e.view()->setFocus();
    // The press alone opens the preview. The release of that Space may then arrive in the new
    // window, which is why the key table above has a row for it.
    Key(e.view(), QEvent::KeyPress, Qt::Key_Space);
    // Stops here if a preview is missing, since the next lines index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], QSize(200, 150));
    EXPECT_EQ(shown[1], QSize(200, 150));
}

// ---------------------------------------------------------------- output size

struct Resize {
    TResizeForm form;
    // The first pair is the source size, which sets the proportions; the second is the output size
    // the dialog opens with.
    Resize(int sw, int sh, int w, int h) { form.SetSizes(sw, sh, w, h); }
    // Puts both sides and both list entries into one string, so that a single comparison in the
    // table also catches a change in a field the action was not meant to touch.
    QString Sizes() const
    {
        return QString("%1 x %2 %3/%4")
            .arg(form.EditWidth->value())
            .arg(form.EditHeight->value())
            .arg(form.sComboBox1->currentText(), form.sComboBox2->currentText());
    }
    // Acts as a user's pick. Setting the index from code does not emit activated, so the signal is
    // sent by hand. An entry that is not in the list gives index -1 and clears the selection.
    void Choose(QComboBox* list, const QString& entry)
    {
        const int index = list->findText(entry);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Selecting everything first makes the typed text replace the old number. The keys arrive one
    // by one, so the dialog also sees the values on the way: typing 50 passes through 5.
    void Type(QSpinBox* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

// With Constrain down the other side follows at the source's proportions, rounded down: width 50
// gives 50 * 1536 / 2048 = 37.5, shown as 37. The result is held between 1 and 65535. For a 1 x
// 60000 source, width 60000 asks for a height of 3,600,000,000, which is more than a signed 32-bit
// number holds.
TEST(ResizeDialog, CouplingTable)
{
    struct Case {
        const char* what;
        int sw, sh;
        std::function<void(Resize&)> act;
        const char* expected;
    };
    const Case cases[] = {
        {"opening shows the current size", 2048, 1536, [](Resize&) {}, "2048 x 1536 Custom/Custom"},
        {"width preset, constrained", 2048, 1536, [](Resize& r) { r.Choose(r.form.sComboBox1, "1024"); },
         "1024 x 768 1024/Custom"},
        {"height preset, constrained", 2048, 1536, [](Resize& r) { r.Choose(r.form.sComboBox2, "480"); },
         "640 x 480 Custom/480"},
        {"Custom changes nothing", 2048, 1536, [](Resize& r) { r.Choose(r.form.sComboBox1, "Custom"); },
         "2048 x 1536 Custom/Custom"},
        {"width preset, free", 2048, 1536,
         [](Resize& r) {
             // Constrain is down when the dialog opens, so one click releases it and the height
             // stays at 1536.
             r.form.sSpeedButton1->click();
             r.Choose(r.form.sComboBox1, "320");
         },
         "320 x 1536 320/Custom"},
        {"Constrain down again: the height follows", 2048, 1536,
         [](Resize& r) {
             r.form.sSpeedButton1->click();
             r.Choose(r.form.sComboBox1, "320");
             // Pressing Constrain again recomputes the height from the width: 320 * 1536 / 2048 =
             // 240.
             r.form.sSpeedButton1->click();
         },
         "320 x 240 320/Custom"},
        {"typing one digit waits", 2048, 1536, [](Resize& r) { r.Type(r.form.EditWidth, "5"); },
         "5 x 1536 Custom/Custom"},
        {"typing 50", 2048, 1536, [](Resize& r) { r.Type(r.form.EditWidth, "50"); }, "50 x 37 Custom/Custom"},
        {"typed height", 2048, 1536, [](Resize& r) { r.Type(r.form.EditHeight, "300"); }, "400 x 300 Custom/Custom"},
        {"a key in an edit makes its list Custom", 2048, 1536,
         [](Resize& r) {
             r.Choose(r.form.sComboBox1, "800");
             // The width list leaves 800 for Custom as soon as the edit is typed in, and the
             // height follows: 801 * 1536 / 2048 = 600.75, shown as 600.
             r.Type(r.form.EditWidth, "801");
         },
         "801 x 600 Custom/Custom"},
        {"Reset", 2048, 1536,
         [](Resize& r) {
             r.Choose(r.form.sComboBox1, "800");
             r.form.sSpeedButton2->click();
         },
         "2048 x 1536 Source/Source"},
        {"Source entry", 2048, 1536,
         [](Resize& r) {
             r.Choose(r.form.sComboBox1, "800");
             // The height returns to 1536 and the width follows to 2048. The width's own list
             // shows Custom all the same, because Source was picked in the other one.
             r.Choose(r.form.sComboBox2, "Source");
         },
         "2048 x 1536 Custom/Source"},
        {"64-bit products stay in range", 1, 60000, [](Resize& r) { r.Type(r.form.EditWidth, "60000"); },
         "60000 x 65535 Custom/Custom"},
        {"a tiny following side is 1", 60000, 1, [](Resize& r) { r.Choose(r.form.sComboBox1, "320"); },
         "320 x 1 320/Custom"},
        {"typed sizes stop at 65535", 100, 100, [](Resize& r) { r.Type(r.form.EditWidth, "99999"); },
         "9999 x 9999 Custom/Custom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Resize r(c.sw, c.sh, c.sw, c.sh);
        c.act(r);
        EXPECT_EQ(r.Sizes(), c.expected);
    }
}

TEST(ResizeDialog, SizesTooLargeToMakeAreRefusedInTheirProportions)
{
    // What a picture of the asked size is made at: itself when it fits (a
    // side at most 16384, 200 million pixels in all), else evenly smaller.
    const struct {
        int w, h;
        QSize made;
    } sizes[] = {
        {4000, 3000, {4000, 3000}},   {16384, 12207, {16384, 12207}}, {20000, 15000, {16330, 12247}},
        {16384, 16384, {14142, 14142}}, {65535, 10, {16384, 3}},      {3000, 65535, {750, 16384}},
    };
    // For 20000 x 15000 the side limit alone would give 16384 x 12288, still over 200 million
    // pixels. The pixel limit decides: a factor of about 0.8165 gives 16330 x 12247. For 65535 x
    // 10 the side limit decides, and 2.50004 rounds to 3.
    for (const auto& c : sizes) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(MadeOutputSize(c.w, c.h), c.made);
    }

    // Declared before the guard that points to it, so it is destroyed after the guard.
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    Resize r(4000, 3000, 4000, 3000);
    r.Type(r.form.EditWidth, "20000");
    ASSERT_EQ(r.Sizes(), "20000 x 15000 Custom/Custom");
    r.form.sBitBtn1->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("20000 x 15000")) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.contains("16330 x 12247")) << prompter.shown[0].text.toStdString();
    EXPECT_NE(r.form.result(), QDialog::Accepted) << "the dialog stays for another choice";
    // A refused OK stores nothing: NewWidth is still 0.
    EXPECT_EQ(r.form.NewWidth, 0);

    // 16000 x 12000 is 192 million pixels with both sides under 16384, so OK accepts it without a
    // second message.
    r.Type(r.form.EditWidth, "16000");
    r.form.sBitBtn1->click();
    EXPECT_EQ(r.form.result(), QDialog::Accepted);
    EXPECT_EQ(QSize(r.form.NewWidth, r.form.NewHeight), QSize(16000, 12000));
    EXPECT_EQ(prompter.shown.size(), 1);
}

TEST(ResizeDialog, ReopeningComputesTheWidthBackFromTheStoredHeight)
{
    // 1366 x 1366 * 1000 / 1500 = 910; 910 * 1500 / 1000 = 1365.
    Resize r(1500, 1000, 1366, 910);
    // The height is kept and the width derived from it, so rounding down twice costs a pixel and
    // 1366 comes back as 1365.
    EXPECT_EQ(r.Sizes(), "1365 x 910 Custom/Custom");
    EXPECT_EQ(r.form.LabelWidth->text(), "1500");
    EXPECT_EQ(r.form.LabelHeight->text(), "1000");
}

// The steps run in order on one editor, and each opens with what the step before it stored.
TEST(ResizeDialog, MainWindowStoresTheOutputSize)
{
    Editor e;
    e.LoadComposition(200, 150);
    std::function<void(TResizeForm&)> user;
    QString opened;
    e.form->ExecModal = [&](QDialog& d) {
        auto* dialog = qobject_cast<TResizeForm*>(&d);
        if (!dialog)
            return 0;
        // Read before the user's part runs, so it holds the size the dialog opened with.
        opened = QString("%1 x %2").arg(dialog->EditWidth->value()).arg(dialog->EditHeight->value());
        user(*dialog);
        return dialog->result();
    };
    auto ok = [](int w, int h, bool constrain) {
        // Captures by value, because the parameters are gone by the time the returned function
        // runs.
        return [=](TResizeForm& d) {
            // Constrain is set before the numbers, so that they are entered in the mode the row
            // asks for.
            d.sSpeedButton1->setChecked(constrain);
            d.EditWidth->setValue(w);
            d.EditHeight->setValue(h);
            d.sBitBtn1->click();
        };
    };
    // The output size is stored in the project: a change marks it modified.
    const struct {
        const char* what;
        std::function<void(TResizeForm&)> user;
        const char* opened;
        // -1 stands for the template's own size. After 100 x 90 the dialog opens at 120 x 90, as
        // 90 * 200 / 150 = 120. Width 200 is the template's width, so -1 is stored for both sides,
        // although the height entered was 90.
        int outW, outH;
        bool modified;
    } steps[] = {
        {"new size", ok(400, 300, true), "200 x 150", 400, 300, true},
        {"cancel keeps it", [](TResizeForm& d) { d.sBitBtn2->click(); }, "400 x 300", 400, 300, false},
        {"OK on the same size", ok(400, 300, true), "400 x 300", 400, 300, false},
        {"free size", ok(100, 90, false), "400 x 300", 100, 90, true},
        {"the template's width means its own size", ok(200, 90, false), "120 x 90", -1, -1, true},
        {"reopened on the template size", [](TResizeForm& d) { d.sBitBtn2->click(); }, "200 x 150", -1, -1, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        user = s.user;
        // Cleared before each step, so the flag tells about this step alone.
        e.form->Modified = false;
        TForm1::ClickButton(e.form->ResizeButton);
        EXPECT_EQ(opened, s.opened);
        EXPECT_EQ(e.form->Header.OutputWidth, s.outW);
        EXPECT_EQ(e.form->Header.OutputHeight, s.outH);
        EXPECT_EQ(e.form->Modified, s.modified);
    }
}

} // namespace
