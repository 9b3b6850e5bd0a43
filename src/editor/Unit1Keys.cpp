// TForm1: the keyboard. One filter on the whole application sees every key
// press before the window it is meant for: first the layer keys (while the
// editing view has the focus), then the Ctrl commands (in any window of the
// program), then, for the main window's own controls, the preview and zoom
// keys and F10, which hands the keyboard to the menu bar.
#include "editor/Unit1.h"

#include "views/LayerView.h"

#include <QToolButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

// A key of the main block (the numeric keypad's keys are other keys).
bool MainBlock(const QKeyEvent* e) { return !(e->modifiers() & Qt::KeypadModifier); }
bool PlusKey(const QKeyEvent* e) { return (e->key() == Qt::Key_Equal || e->key() == Qt::Key_Plus) && MainBlock(e); }
bool MinusKey(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Minus || e->key() == Qt::Key_Underscore) && MainBlock(e);
}

class KeyFilter : public QObject {
public:
    explicit KeyFilter(TForm1* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key press not taken by a widget travels on to its parents (and
        // comes from the window before that); act on its first stop only.
        if (SameDelivery(watched, key))
            return false;
        const bool consumed = Act(watched, key);
        // Noted after acting: a dialog opened by the key runs its own keys
        // through here before this one travels on.
        last_ = key;
        lastTarget_ = watched;
        lastTimestamp_ = key->timestamp();
        return consumed;
    }

private:
    bool Act(QObject* watched, QKeyEvent* key)
    {
        if (form_->ApplicationEvents1Message(key))
            return true;
        if (!InMainWindow(watched))
            return false;
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier && form_->GiveMenuKeyboard())
            return true;
        return form_->FormKeyDown(key);
    }

    bool SameDelivery(QObject* watched, const QKeyEvent* key) const
    {
        if (key != last_ || key->timestamp() != lastTimestamp_ || !lastTarget_ || watched == lastTarget_)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (auto* window = qobject_cast<QWindow*>(lastTarget_.data()))
            return widget->window()->windowHandle() == window;
        auto* first = qobject_cast<QWidget*>(lastTarget_.data());
        return first && widget->isAncestorOf(first);
    }

    // The key is meant for the main window or one of its controls.
    bool InMainWindow(QObject* watched) const
    {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return widget->window() == form_;
        return watched == form_->windowHandle();
    }

    TForm1* form_;
    const QEvent* last_ = nullptr;
    QPointer<QObject> lastTarget_;
    quint64 lastTimestamp_ = 0;
};

} // namespace

void TForm1::InstallKeyFilter() { qApp->installEventFilter(new KeyFilter(this)); }

void TForm1::ClickButton(QAbstractButton* button)
{
    if (button)
        emit button->clicked(button->isChecked());
}

// Alt combinations (Alt+Delete, Alt+arrows, Alt+Space, Ctrl+Alt+letters)
// belong to the window system and the menu bar: they are never layer keys,
// preview or commands, and pass on untouched.
static bool AltHeld(const QKeyEvent* event) { return event->modifiers() & Qt::AltModifier; }

bool TForm1::ApplicationEvents1Message(QKeyEvent* event)
{
    if (AltHeld(event))
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    bool consumed = false;

    // Layer keys: they act on the current layer whatever else is held.
    if (ImagePan->hasFocus() && GetCurrentLayerIndex() != 2) {
        consumed = true;
        if (key == Qt::Key_PageUp)
            RotateLeft();
        else if (key == Qt::Key_PageDown)
            RotateRight();
        else if (key == Qt::Key_Home || PlusKey(event))
            ClickButton(Button11);
        else if (key == Qt::Key_End || MinusKey(event))
            ClickButton(Button12);
        else if (key == Qt::Key_Left)
            ClickButton(Button6);
        else if (key == Qt::Key_Up)
            ClickButton(Button10);
        else if (key == Qt::Key_Right)
            ClickButton(Button20);
        else if (key == Qt::Key_Down)
            ClickButton(Button17);
        else if (key == Qt::Key_Delete)
            RemoveCurrentLayer();
        else
            consumed = false;
    }

    if (ctrl && shift) {
        // Saving under a new name; the key goes on to the focused control.
        if (key == Qt::Key_S && IsTemplateLoaded())
            SaveProjectAs();
        return consumed;
    }
    if (!ctrl)
        return consumed;

    // A modal dialog works on a layer: the project stays while one is open.
    struct Command {
        int key;
        bool needsTemplate;
        bool notInModal;
        std::function<void()> run;
    };
    const Command commands[] = {
        {Qt::Key_O, false, true, [this] { OpenProjectDialog(); }},
        {Qt::Key_Q, false, true, [this] { close(); }},
        {Qt::Key_N, false, true, [this] { NewProject(); }},
        {Qt::Key_S, true, false, [this] { SaveProject(); }},
        {Qt::Key_W, true, true, [this] { CloseProject(); }},
        {Qt::Key_P, true, false, [this] { ClickButton(sBitBtn5); }},
    };
    for (const Command& c : commands) {
        if (c.key != key)
            continue;
        if ((c.needsTemplate && !IsTemplateLoaded()) || (c.notInModal && QApplication::activeModalWidget()))
            return consumed;
        c.run();
        return true;
    }
    return consumed;
}

bool TForm1::GiveMenuKeyboard()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&TForm1::menuKeyboardRequested)))
        return false;
    emit menuKeyboardRequested();
    return true;
}

bool TForm1::FormKeyDown(QKeyEvent* event)
{
    if (!IsTemplateLoaded() || AltHeld(event))
        return false;
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    QAbstractButton* button = nullptr;
    if (key == Qt::Key_Space)
        button = sSpeedButton11;
    else if (ctrl && key == Qt::Key_0 && MainBlock(event))
        button = ZoomFit;
    else if (ctrl && MinusKey(event))
        button = ZoomSmallButton;
    else if (ctrl && PlusKey(event))
        button = ZoomBigButton;
    if (!button)
        return false;
    ClickButton(button);
    return true;
}
