/*
 * Runs one update check, from building the version file's address to showing the outcome.
 * StartCheck starts a TCheckUpdateThread and, for a manual check, blocks in this dialog; the
 * thread's Terminated signal leads to ThreadTerminate, which shows the result, closes the dialog
 * and emits CheckFinished.
 */
#include "output/CheckUpdateFormUnit.h"

#include "documents/DialogOwnerWidgets.h"
#include "documents/Endpoints.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "output/CheckUpdateFormResultUnit.h"
#include "output/CheckUpdateThreadUnit.h"

#include <QProgressBar>
#include <QRect>
#include <QVBoxLayout>

TCheckUpdateForm::TCheckUpdateForm(QWidget* owner, bool manual) : QDialog(owner), Manual(manual)
{
    setObjectName("CheckUpdateForm");
    setWindowTitle("Checking for New Updates");
    setFixedSize(513, 95);
    sProgressBar1 = new QProgressBar(this);
    sProgressBar1->setObjectName("sProgressBar1");
    sProgressBar1->setRange(0, 0); // marquee
    sProgressBar1->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(sProgressBar1);
    ExecModal = [](QDialog& d) { return ExecOwned(d); };
}

TCheckUpdateForm::~TCheckUpdateForm() = default;

// Trims spaces and all trailing slashes, so "host//" becomes "host/version.txt". An empty server
// would give "/version.txt", which is why StartCheck tests for that first.
QString TCheckUpdateForm::VersionFileAddress(const QString& server)
{
    QString base = server.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/version.txt");
}

void TCheckUpdateForm::StartCheck()
{
    const QString server = Manual ? endpoints::ReadWebAddressOrReport(QLatin1String(endpoints::kUpdateServerAddress))
                                  : endpoints::ReadWebAddress(QLatin1String(endpoints::kUpdateServerAddress));
    if (server.isEmpty()) {
        // Emitted before StartCheck returns, so a listener has to be connected before the call.
        // Thread stays null on this path.
        emit CheckFinished();
        return;
    }
    Thread = new TCheckUpdateThread(this);
    // The limit is copied here; changing TimeoutMs later does not affect a running check.
    Thread->TimeoutMs = TimeoutMs;
    connect(Thread, &TCheckUpdateThread::Terminated, this, &TCheckUpdateForm::ThreadTerminate);
    Thread->Start(VersionFileAddress(server));
    if (Manual)
        ExecModal(*this);
}

void TCheckUpdateForm::PlaceOverOwner(QDialog& dialog) const
{
    // This dialog is hidden by now (a silent check never shows it), so a
    // dialog centred on it would land in the screen's corner.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    // Works out the corner from the centre: a 562 x 199 dialog over an owner centred at (500, 400)
    // goes to (220, 301).
    QRect frame(QPoint(), dialog.size());
    frame.moveCenter(owner->geometry().center());
    dialog.move(frame.topLeft());
}

void TCheckUpdateForm::ThreadTerminate()
{
    const QString version = Thread->GetVersion();
    const bool newer = version != ProjectDir().Version;
    hide();
    if (Thread->Success) {
        // A silent check that finds the same version ends without a window, as does one that
        // fails.
        if (newer || Manual) {
            TCheckUpdateResultForm result(this);
            result.SetLatestDate(Thread->GetReleaseDate());
            result.SetLatestVersion(version);
            PlaceOverOwner(result);
            ExecModal(result);
        }
    } else if (Manual) {
        ShowPrompt("Check error, Please check your network connection.", "Notice", PromptIcon::Warning);
    }
    // Closes this dialog only after the outcome has been dismissed, and CheckFinished follows
    // last, so its listeners run when nothing is left to show.
    done(QDialog::Accepted);
    emit CheckFinished();
}
