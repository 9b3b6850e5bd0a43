#pragma once
// TCheckUpdateForm ("Checking for New Updates"): one update check. A check
// the user asked for (manual) shows this progress dialog modally and reports
// every outcome; a silent check (at start) shows nothing but a newer
// version. The program stays usable while a check runs; a server that never
// answers ends the check after the download's time limit.

#include <QDialog>

#include <functional>

class QProgressBar;
class TCheckUpdateThread;

class TCheckUpdateForm : public QDialog {
    Q_OBJECT
public:
    TCheckUpdateForm(QWidget* owner, bool manual);
    ~TCheckUpdateForm() override;

    TCheckUpdateThread* Thread = nullptr;
    bool Manual = false;
    QProgressBar* sProgressBar1 = nullptr;

    // Shows modal dialogs (this one and the result); tests replace it.
    std::function<int(QDialog&)> ExecModal;
    // The download's time limit.
    int TimeoutMs = 15000;

    // Starts the download of UpdateServerAddress + "/version.txt"; a manual
    // check then shows this dialog modally. Without an update server address
    // a manual check says so and a silent one does nothing.
    void StartCheck();
    // The download's outcome, on the GUI thread: result dialog or message.
    void ThreadTerminate();
    // The version file's address for a server address.
    static QString VersionFileAddress(const QString& server);

    // Centres dialog on the window that owns this check.
    void PlaceOverOwner(QDialog& dialog) const;

signals:
    // The check is over and its outcome has been shown.
    void CheckFinished();
};
