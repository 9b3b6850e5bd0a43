#include "documents/DialogOwnerWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWindow>

#include <memory>

namespace {

QPointer<QWidget> g_mainWindow;

// Marks a dialog whose ExecOwned runs now (it may have hidden itself
// meanwhile, with its event loop still below the one on top).
const char* const kRunning = "execOwnedRunning";

// Whether `window` is `over` or lies under it: a window it stands over, or
// one of its parents. Making it stand over `over` would close a loop.
bool Below(const QWidget& window, const QWidget& over)
{
    for (const QWidget* w = &over; w; w = w->parentWidget())
        if (w == &window)
            return true;
    const QWindow* mine = window.windowHandle();
    if (!mine)
        return false;
    for (const QWindow* w = over.window()->windowHandle(); w; w = w->transientParent())
        if (w == mine)
            return true;
    return false;
}

// Stands a dialog over a window of another owner for the time it is shown:
// centred on it as it is shown (when its size is known), and afterwards as it
// stood before, over its own parent and placed afresh when next shown unless
// it had been placed by hand.
class Lending : public QObject {
public:
    Lending(QDialog& dialog, QWidget& over)
        : dialog_(&dialog), over_(&over), wasMoved_(dialog.testAttribute(Qt::WA_Moved))
    {
        dialog.winId();
        handle_ = dialog.windowHandle();
        ownTransient_ = handle_ ? handle_->transientParent() : nullptr;
        if (StandOver(dialog, &over))
            dialog.installEventFilter(this);
    }
    ~Lending() override
    {
        if (!dialog_)
            return;
        dialog_->removeEventFilter(this);
        if (handle_ && handle_ == dialog_->windowHandle())
            handle_->setTransientParent(ownTransient_.data());
        dialog_->setAttribute(Qt::WA_Moved, wasMoved_);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != dialog_)
            return false;
        // A dialog may take its final size only while it is being shown (a
        // message box sizes itself to its text then): it is centred when the
        // showing starts and again at each change of size until it is up.
        switch (event->type()) {
        case QEvent::Show:
            showing_ = true;
            Centre();
            break;
        case QEvent::Resize:
            if (showing_)
                Centre();
            break;
        case QEvent::ShowToParent:
            if (showing_)
                Centre();
            showing_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Centre()
    {
        if (!over_ || !over_->isVisible())
            return;
        QRect frame(QPoint(), dialog_->size());
        frame.moveCenter(over_->geometry().center());
        if (frame.topLeft() != dialog_->pos())
            dialog_->move(frame.topLeft());
    }

    QPointer<QDialog> dialog_;
    QPointer<QWidget> over_;
    QPointer<QWindow> handle_;
    QPointer<QWindow> ownTransient_;
    bool wasMoved_;
    bool showing_ = false;
};

// Marks a dialog as running for the time of one ExecOwned.
class RunningScope {
public:
    explicit RunningScope(QDialog& dialog) : dialog_(&dialog) { dialog.setProperty(kRunning, true); }
    ~RunningScope()
    {
        if (dialog_)
            dialog_->setProperty(kRunning, QVariant());
    }

private:
    QPointer<QDialog> dialog_;
};

} // namespace

void SetMainWindow(QWidget* window)
{
    g_mainWindow = window;
    if (window)
        QGuiApplication::setQuitOnLastWindowClosed(false);
}

void QuitWithMainWindow() { QCoreApplication::quit(); }

QWidget* DialogOwner(const QWidget* self)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != self && modal->isVisible())
        return modal;
    return g_mainWindow.data();
}

bool StandOver(QWidget& window, QWidget* over)
{
    if (!over || !window.isWindow() || Below(window, *over))
        return false;
    QWidget* top = over->window();
    top->winId();
    window.winId();
    QWindow* handle = window.windowHandle();
    if (!handle || !top->windowHandle())
        return false;
    handle->setTransientParent(top->windowHandle());
    return true;
}

int ExecOwned(QDialog& dialog)
{
    if (dialog.isVisible() || dialog.property(kRunning).toBool())
        return QDialog::Rejected;
    const RunningScope running(dialog);
    QWidget* over = DialogOwner(&dialog);
    const QWidget* ownParent = dialog.parentWidget();
    std::unique_ptr<Lending> lending;
    if (over && over != &dialog && (!ownParent || ownParent->window() != over->window()))
        lending = std::make_unique<Lending>(dialog, *over);
    return dialog.exec();
}
