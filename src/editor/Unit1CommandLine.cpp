// TForm1: the project named on the command line, and the one a second start
// hands over.
//
// A project handed over never loads under a modal window (the text dialog,
// a file dialog, a message box, any dialog run with exec()): those dialogs
// edit records that a load would free. Hand-offs wait in a queue and are
// opened, each with the save question, once no modal window is open; one at
// a time, so one arriving while another's save question is up waits its turn.
// The queue is looked at again whenever a modal window closes (and, as a
// safety net, on a slow timer while anything waits).
//
// The project named on the command line is the first request of all: it is
// queued before the first hand-off can be taken, so whatever a second start
// hands over during the start-up wizard (or before the window's open timer)
// is opened after it and is what the window shows in the end.
//
// While the window is being closed no hand-off is taken: the second start
// opens its project itself. One taken before the close began is opened
// instead of quitting.
#include "editor/Unit1.h"

#include "editor/SingleInstance.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kHandOffRecheckMs = 250;

// Watches the whole application for a modal window that closes and then asks
// the main window to look at its queue again, after the close has finished.
class ModalCloseWatcher : public QObject {
public:
    explicit ModalCloseWatcher(TForm1* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            const auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isModal())
                QTimer::singleShot(0, form_, [f = form_] { f->ProcessHandOffs(); });
        }
        return false;
    }

private:
    TForm1* form_;
};

} // namespace

QString TForm1::PathFromCommandLine(const QString& commandLine)
{
    if (commandLine.size() >= 2 && commandLine.startsWith('"') && commandLine.endsWith('"'))
        return commandLine.mid(1, commandLine.size() - 2);
    return commandLine;
}

bool TForm1::IsThumbSwitch(const QStringList& arguments)
{
    return !arguments.isEmpty() && (arguments.first() == "-AddThumb" || arguments.first() == "-RemoveThumb");
}

void TForm1::WMCopyData(const QString& commandLine)
{
    const QString path = PathFromCommandLine(commandLine);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QueueCommandLineProject();
    PendingHandOffs.push_back({path, true});
    ProcessHandOffs();
}

void TForm1::TakeHandOffsFrom(SingleInstance& instance)
{
    QueueCommandLineProject();
    connect(&instance, &SingleInstance::commandLineReceived, this, &TForm1::WMCopyData);
    connect(this, &TForm1::takingHandOffs, &instance, &SingleInstance::SetTakingHandOffs);
}

void TForm1::QueueCommandLineProject()
{
    // Looked at once, never again over the user's work.
    if (CommandLineTaken || CommandLine.isEmpty())
        return;
    CommandLineTaken = true;
    CommandLine = PathFromCommandLine(CommandLine);
    if (CommandLine.isEmpty() || !QFileInfo(CommandLine).isFile())
        return;
    // Ahead of every hand-off: the start asked for it before any of them.
    PendingHandOffs.push_front({CommandLine, false});
}

void TForm1::ProjectOpenTimerTimer()
{
    ProjectOpenTimer->stop();
    // The timer runs on every showing of the window (the wizard hides and
    // shows it); the command-line project is queued on the first run at the
    // latest, and whatever waits is opened in turn.
    QueueCommandLineProject();
    ProcessHandOffs();
}

void TForm1::ProcessHandOffs()
{
    if (HandOffBusy || Closing)
        return;
    while (!PendingHandOffs.empty()) {
        if (QApplication::activeModalWidget()) {
            WatchModalWindows(true);
            return;
        }
        const PendingHandOff next = PendingHandOffs.front();
        PendingHandOffs.pop_front();
        const QScopedValueRollback<bool> busy(HandOffBusy, true);
        try {
            OpenProjectFromCommandLine(next.path, next.askSave);
        } catch (...) {
            // The application shows the error; the hand-offs behind this one
            // still get their turn.
            if (!PendingHandOffs.empty())
                QTimer::singleShot(0, this, &TForm1::ProcessHandOffs);
            throw;
        }
        if (next.askSave)
            BringToFront();
    }
    WatchModalWindows(false);
}

void TForm1::WatchModalWindows(bool on)
{
    if (on && !modalWatcher_) {
        modalWatcher_ = new ModalCloseWatcher(this);
        qApp->installEventFilter(modalWatcher_);
        handOffRecheck_ = new QTimer(this);
        handOffRecheck_->setInterval(kHandOffRecheckMs);
        connect(handOffRecheck_, &QTimer::timeout, this, &TForm1::ProcessHandOffs);
        handOffRecheck_->start();
    } else if (!on && modalWatcher_) {
        delete modalWatcher_;
        modalWatcher_ = nullptr;
        delete handOffRecheck_;
        handOffRecheck_ = nullptr;
    }
}

void TForm1::OpenProjectFromCommandLine(const QString& path, bool askSave)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // The project named at start-up asks too when the start-up wizard left
    // work behind.
    if ((askSave || Modified) && ConfirmSaveChangesHook && !ConfirmSaveChangesHook())
        return;
    if (LoadProjectHook)
        LoadProjectHook(path);
}

void TForm1::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
