// The keyboard: which key reaches which command, in which window, and
// whether the focused control still sees the key.
#include "ProjectFixture.h"

#include "library/ImageFrameUnit.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Counts the presses of one key (not of its modifiers) that reach a widget.
class KeyCounter : public QObject {
public:
    int key = 0;
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The filter sits on the widget, and Qt calls filters on the application object first, so
        // a press consumed there is not counted. QTest also sends a press of Ctrl, Shift or Alt
        // itself, which the key comparison drops.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == key)
            ++presses;
        // Returning false passes the event on, so counting does not change what the control or the
        // window does with the key.
        return false;
    }
};

// View: the editing view; Panel: another control of the main window.
enum class Focus { View, Panel, ModalDialog };

// effect and reachesControl are checked apart, because a key may do both: the Ctrl+Shift+S row
// opens the save dialog and still reaches the edit. overlay counts only together with loaded,
// since RunCase selects layer 2 only after composing.
struct KeyCase {
    const char* name;
    Focus focus;
    bool loaded;       // a template is loaded
    bool overlay;      // the template overlay (layer 2) is current
    int key;
    Qt::KeyboardModifiers mods;
    const char* effect; // what happened, "" for nothing
    bool reachesControl;
};

// The buttons the keys press, with their own actions taken off so that
// only the press is seen.
struct Pressed {
    // The spies are held by pointer because the vector moves its elements as it grows and a
    // QSignalSpy cannot be moved.
    std::vector<std::pair<QToolButton*, std::unique_ptr<QSignalSpy>>> spies;
    explicit Pressed(TForm1& f)
    {
        for (QToolButton* b : {f.Button11, f.Button12, f.Button6, f.Button10, f.Button20, f.Button17, f.sBitBtn5,
                               f.sSpeedButton11, f.ZoomFit, f.ZoomSmallButton, f.ZoomBigButton}) {
            // This must come before the spy is made: it cuts every connection of clicked, and the
            // spy is such a connection itself.
            QObject::disconnect(b, &QToolButton::clicked, nullptr, nullptr);
            spies.emplace_back(b, std::make_unique<QSignalSpy>(b, &QToolButton::clicked));
        }
    }
    // Lists the clicked buttons in the order of the constructor's list, joined by commas. Two
    // clicks of one button look like one here; AKeyActsOnceWhileItTravelsUp is the test that
    // counts them.
    QString Names() const
    {
        QStringList n;
        for (const auto& [b, spy] : spies)
            if (spy->count() > 0)
                n << b->objectName();
        return n.join(',');
    }
};

// Runs one row in a window of its own: brings it to the wanted state, notes the values a key could
// change, sends the key and turns the differences into the text the row expects. A failed ASSERT
// leaves only this function, so the table goes on with the next row.
void RunCase(const KeyCase& c)
{
    SCOPED_TRACE(c.name);
    Projects e;
    TForm1& f = *e.form;
    if (c.loaded) {
        e.Compose();
        if (c.overlay)
            f.SelectLayer(2);
    }
    // Cleared after the set-up, so that whatever composing and selecting did to the flag does not
    // carry into the key press.
    f.Modified = false;
    f.UpdateCaption();
    const int layers = e.Count();
    // Read even when no template is loaded, so CurrentPhotoData() has to give a usable object then
    // too. The later comparison is made only with a template.
    const int angle = f.CurrentPhotoData()->Angle;
    Pressed pressed(f);

    // A widget has the focus only while its window is active, so the hasFocus() checks below
    // depend on this wait.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    KeyCounter counter;
    counter.key = c.key;
    QWidget* target = nullptr;
    // QTest delivers the press to the widget it is given, not to the focused one, so each branch
    // focuses the same widget it sends to. The counter is installed only here, just before the
    // press.
    auto send = [&](QWidget* w) {
        w->installEventFilter(&counter);
        QTest::keyPress(w, Qt::Key(c.key), c.mods);
    };
    if (c.focus == Focus::View) {
        f.ImagePan->setFocus();
        ASSERT_TRUE(f.ImagePan->hasFocus());
        send(target = f.ImagePan);
    } else if (c.focus == Focus::Panel) {
        target = new QLineEdit(f.sPanel2); // a control of the main window
        // A child added to a parent that is already visible stays hidden until it is shown, and a
        // hidden widget does not get the focus.
        target->show();
        target->setFocus();
        ASSERT_TRUE(target->hasFocus());
        send(target);
    } else {
        QDialog dialog(&f);
        auto* edit = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(edit);
        // exec() blocks, so the press is sent by a timer that fires inside the dialog's own event
        // loop.
        QTimer::singleShot(0, &dialog, [&] {
            // EXPECT and not ASSERT: a failing ASSERT would leave the lambda before reject(), and
            // exec() would not return.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            edit->setFocus();
            send(target = edit);
            dialog.reject();
        });
        dialog.exec();
    }

    // The parts are added in a fixed order and joined by spaces, and the table's strings must
    // match that exactly. Page Up, for example, clicks no listed button and changes the angle by
    // 1, which gives "angle 1".
    QStringList effect;
    if (!pressed.Names().isEmpty())
        effect << pressed.Names();
    if (c.loaded && f.IsTemplateLoaded() && f.CurrentPhotoData()->Angle != angle)
        effect << QString("angle %1").arg(f.CurrentPhotoData()->Angle - angle);
    // Fewer layers count as a removal only while the template is still loaded; without that check,
    // closing the project could be reported as "removed" as well.
    if (f.IsTemplateLoaded() && e.Count() < layers)
        effect << "removed";
    if (c.loaded && !f.IsTemplateLoaded())
        effect << "closed";
    if (!e.dialogs.isEmpty())
        effect << e.dialogs.join(',');
    if (!f.isVisible())
        effect << "window closed";
    if (e.menu->File1->isVisible())
        effect << "menu";
    EXPECT_EQ(effect.join(' ').toStdString(), std::string(c.effect));
    EXPECT_EQ(counter.presses > 0, c.reachesControl);
}

} // namespace

TEST(Keys, RoutingTable)
{
    // pad marks the keys of the numeric keypad, which arrive with the same key code as those of
    // the main block and differ only in this modifier.
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                                pad = Qt::KeypadModifier, alt = Qt::AltModifier;
    // Neighbouring rows often differ in one condition, which pins down who gets the key first.
    // Ctrl+- in the view presses Button12 while an ordinary layer is current, but ZoomSmallButton
    // when the overlay is current or a panel control has the focus.
    const KeyCase cases[] = {
        // Layer keys, while the view has the focus and a layer other than the overlay is current.
        {"Page Up turns left", Focus::View, true, false, Qt::Key_PageUp, none, "angle 1", false},
        {"Page Down turns right", Focus::View, true, false, Qt::Key_PageDown, none, "angle -1", false},
        {"Home", Focus::View, true, false, Qt::Key_Home, none, "Button11", false},
        {"= of the main block", Focus::View, true, false, Qt::Key_Equal, none, "Button11", false},
        {"+ with Shift", Focus::View, true, false, Qt::Key_Plus, shift, "Button11", false},
        {"End", Focus::View, true, false, Qt::Key_End, none, "Button12", false},
        {"- of the main block", Focus::View, true, false, Qt::Key_Minus, none, "Button12", false},
        {"- of the keypad", Focus::View, true, false, Qt::Key_Minus, pad, "", true},
        {"+ of the keypad", Focus::View, true, false, Qt::Key_Plus, pad, "", true},
        {"Left", Focus::View, true, false, Qt::Key_Left, none, "Button6", false},
        {"Up", Focus::View, true, false, Qt::Key_Up, none, "Button10", false},
        {"Right", Focus::View, true, false, Qt::Key_Right, none, "Button20", false},
        {"Down", Focus::View, true, false, Qt::Key_Down, none, "Button17", false},
        {"Shift+Left", Focus::View, true, false, Qt::Key_Left, shift, "Button6", false},
        {"Delete", Focus::View, true, false, Qt::Key_Delete, none, "removed", false},
        {"Ctrl+Delete", Focus::View, true, false, Qt::Key_Delete, ctrl, "removed", false},
        {"Ctrl+- resizes the layer, not the view", Focus::View, true, false, Qt::Key_Minus, ctrl, "Button12",
         false},
        {"overlay current: Left", Focus::View, true, true, Qt::Key_Left, none, "", true},
        {"overlay current: Delete", Focus::View, true, true, Qt::Key_Delete, none, "", true},
        {"overlay current: Ctrl+- zooms", Focus::View, true, true, Qt::Key_Minus, ctrl, "ZoomSmallButton", false},
        {"view elsewhere: Left", Focus::Panel, true, false, Qt::Key_Left, none, "", true},
        // Preview and zoom keys of the main window.
        {"Space", Focus::Panel, true, false, Qt::Key_Space, none, "sSpeedButton11", false},
        {"Ctrl+Space", Focus::Panel, true, false, Qt::Key_Space, ctrl, "sSpeedButton11", false},
        {"Ctrl+0", Focus::Panel, true, false, Qt::Key_0, ctrl, "ZoomFit", false},
        {"Ctrl+0 of the keypad", Focus::Panel, true, false, Qt::Key_0, ctrl | pad, "", true},
        {"Ctrl+-", Focus::Panel, true, false, Qt::Key_Minus, ctrl, "ZoomSmallButton", false},
        {"Ctrl+=", Focus::Panel, true, false, Qt::Key_Equal, ctrl, "ZoomBigButton", false},
        {"no template: Space", Focus::Panel, false, false, Qt::Key_Space, none, "", true},
        {"no template: Ctrl+0", Focus::Panel, false, false, Qt::Key_0, ctrl, "", true},
        {"F10 opens the menu bar", Focus::View, false, false, Qt::Key_F10, none, "menu", false},
        {"Shift+F10", Focus::View, false, false, Qt::Key_F10, shift, "", true},
        // Ctrl commands.
        {"Ctrl+O", Focus::Panel, true, false, Qt::Key_O, ctrl, "open:", false},
        {"Ctrl+N", Focus::Panel, true, false, Qt::Key_N, ctrl, "closed", false},
        {"Ctrl+W", Focus::View, true, false, Qt::Key_W, ctrl, "closed", false},
        {"Ctrl+S", Focus::Panel, true, false, Qt::Key_S, ctrl, "save:NewProject1.grvp", false},
        {"Ctrl+Shift+S passes on", Focus::Panel, true, false, Qt::Key_S, ctrl | shift, "save:NewProject1.grvp",
         true},
        {"Ctrl+P", Focus::Panel, true, false, Qt::Key_P, ctrl, "sBitBtn5", false},
        {"Ctrl+Q", Focus::Panel, true, false, Qt::Key_Q, ctrl, "window closed", false},
        {"Ctrl+Shift+O", Focus::Panel, true, false, Qt::Key_O, ctrl | shift, "", true},
        {"no template: Ctrl+S", Focus::Panel, false, false, Qt::Key_S, ctrl, "", true},
        {"no template: Ctrl+W", Focus::Panel, false, false, Qt::Key_W, ctrl, "", true},
        {"no template: Ctrl+P", Focus::Panel, false, false, Qt::Key_P, ctrl, "", true},
        {"no template: Ctrl+O", Focus::Panel, false, false, Qt::Key_O, ctrl, "open:", false},
        // A modal dialog holds a layer: the project stays.
        {"modal: Ctrl+N", Focus::ModalDialog, true, false, Qt::Key_N, ctrl, "", true},
        {"modal: Ctrl+O", Focus::ModalDialog, true, false, Qt::Key_O, ctrl, "", true},
        {"modal: Ctrl+W", Focus::ModalDialog, true, false, Qt::Key_W, ctrl, "", true},
        {"modal: Ctrl+Q", Focus::ModalDialog, true, false, Qt::Key_Q, ctrl, "", true},
        {"modal: Ctrl+C reaches the edit", Focus::ModalDialog, true, false, Qt::Key_C, ctrl, "", true},
        {"modal: Ctrl+S still saves", Focus::ModalDialog, true, false, Qt::Key_S, ctrl, "save:NewProject1.grvp",
         false},
        {"modal: Space is the edit's", Focus::ModalDialog, true, false, Qt::Key_Space, none, "", true},
        {"modal: F10 is the dialog's", Focus::ModalDialog, true, false, Qt::Key_F10, none, "", true},
        // Alt combinations are the system's and the menu's: they pass untouched.
        {"Alt+Delete", Focus::View, true, false, Qt::Key_Delete, alt, "", true},
        {"Alt+Left", Focus::View, true, false, Qt::Key_Left, alt, "", true},
        {"Alt+Page Up", Focus::View, true, false, Qt::Key_PageUp, alt, "", true},
        {"Alt+Home", Focus::View, true, false, Qt::Key_Home, alt, "", true},
        {"Ctrl+Alt+Delete", Focus::View, true, false, Qt::Key_Delete, ctrl | alt, "", true},
        {"Alt+Space", Focus::Panel, true, false, Qt::Key_Space, alt, "", true},
        {"Ctrl+Alt+0", Focus::Panel, true, false, Qt::Key_0, ctrl | alt, "", true},
        {"Ctrl+Alt+S", Focus::Panel, true, false, Qt::Key_S, ctrl | alt, "", true},
        {"Ctrl+Alt+O", Focus::Panel, true, false, Qt::Key_O, ctrl | alt, "", true},
        {"Ctrl+Alt+W", Focus::View, true, false, Qt::Key_W, ctrl | alt, "", true},
        {"Ctrl+Shift+Alt+S", Focus::Panel, true, false, Qt::Key_S, ctrl | shift | alt, "", true},
    };
    for (const KeyCase& c : cases)
        RunCase(c);
}

// A key press that no widget takes travels up to the window; it acts once.
TEST(Keys, AKeyActsOnceWhileItTravelsUp)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.PhotoFrame->ComboBox1->setFocus();
    QObject::disconnect(f.sBitBtn5, &QToolButton::clicked, nullptr, nullptr);
    QSignalSpy spy(f.sBitBtn5, &QToolButton::clicked);
    // The panel's own area ignores the key, so it goes on to every parent.
    QTest::keyPress(f.PhotoFrame, Qt::Key_P, Qt::ControlModifier);
    QTest::keyPress(f.sPanel2, Qt::Key_P, Qt::ControlModifier);
    // One click for each of the two presses. If the parents on the way up acted as well, the count
    // would be higher.
    EXPECT_EQ(spy.count(), 2);
    // Ctrl+Shift+S goes on after its dialog, which had keys of its own.
    int dialogs = 0;
    // Stands in for the save dialog and returns an empty path. The Escape is handled while the
    // Ctrl+Shift+S press is still under way, so a window that remembered only the latest key event
    // would take the outer press for a new one at the next parent.
    f.RunFileDialog = [&](QFileDialog&) {
        ++dialogs;
        QTest::keyPress(f.ImagePan, Qt::Key_Escape);
        return QString();
    };
    QTest::keyPress(f.sPanel2, Qt::Key_S, Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(dialogs, 1);
}

// Ctrl+S, Ctrl+P and Ctrl+Shift+S act under modal dialogs. Asked for again
// from the print preview opened over it, the project's save dialog that is
// up is neither run again nor changed, and each window stays its owner's.
TEST(Keys, TheSaveDialogAskedForAgainOverItselfStaysAsItIs)
{
    // The Ctrl+S press blocks in the save dialog's event loop, so the rest is driven by a timer
    // that looks at which modal window is on top. step 0 waits for the save dialog, 1 for the
    // preview, 2 for the checks, 3 for the save dialog to be on top again, and 4 is the end.
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(300, 200, QRect(100, 50, 60, 80));
    // Queues the press, because a key that opens a modal window would otherwise hold up the caller
    // until that window closes. w is also the timer's context, so the press is dropped if w is
    // destroyed first.
    const auto press = [](QWidget* w, int key, Qt::KeyboardModifiers mods) {
        QTimer::singleShot(0, w, [w, key, mods] { QTest::keyPress(w, Qt::Key(key), mods); });
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QPointer<QFileDialog> save;
    QStringList proposed;
    int step = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        // The cast gives null for a window that is no file dialog, and step 0 then waits for the
        // next tick.
        if (step == 0 && (save = qobject_cast<QFileDialog*>(top))) {
            save->selectFile("Typed.grvp");
            proposed = save->selectedFiles();
            press(save, Qt::Key_P, ctrl);
            step = 1;
        } else if (step == 1 && top && top != save) {
            EXPECT_EQ(ShownOver(*top), save.data());
            press(top, Qt::Key_S, ctrl | Qt::ShiftModifier);
            press(top, Qt::Key_S, ctrl);
            // The delay lets both queued presses act before the checks. top is captured by value
            // because it is a local of a call that has ended by then.
            QTimer::singleShot(50, top, [&, top] {
                EXPECT_EQ(QApplication::activeModalWidget(), top);
                EXPECT_TRUE(save->isVisible());
                EXPECT_EQ(save->selectedFiles(), proposed);
                EXPECT_EQ(save->parent(), &f);
                EXPECT_EQ(top->parent(), &f);
                static_cast<QDialog*>(top)->reject();
                step = 3;
            });
            // No branch handles step 2, so the ticks until the checks have run do nothing.
            step = 2;
        } else if (step == 3 && top == save) {
            // Closing the save dialog lets the key press that opened it return.
            save->reject();
            step = 4;
        }
    });
    driver.start(10);
    QTest::keyPress(f.ImagePan, Qt::Key_S, ctrl);
    // Step 4 shows that each stage was reached, so the checks inside the timers were not skipped.
    EXPECT_EQ(step, 4);
    // The save was cancelled, so the project still counts as changed.
    EXPECT_TRUE(f.Modified);
}
