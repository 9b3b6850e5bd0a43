#pragma once
// TCheckUpdateThread: downloads the version file and reads it. The request
// runs asynchronously on the GUI thread (no worker thread is needed for
// one small download); Terminated() is emitted on the GUI thread once the
// outcome is known, always exactly once per Start().
//
// The version file is ini text with section "General" and the keys
// "Version" and "ReleaseDate"; a missing key reads as "0" and makes the
// check fail. A server that does not finish within TimeoutMs, a reply
// larger than kMaxReplyBytes, an HTTP error or a refused connection all
// fail the check.

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class TCheckUpdateThread : public QObject {
    Q_OBJECT
public:
    explicit TCheckUpdateThread(QObject* parent = nullptr);
    ~TCheckUpdateThread() override;

    QString Version;
    QString ReleaseDate;
    bool Success = true;
    int TimeoutMs = 15000;
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    QString GetVersion() const { return Version; }
    QString GetReleaseDate() const { return ReleaseDate; }

    // Starts the download of address.
    void Start(const QString& address);
    bool Running() const { return reply_ != nullptr; }

    // Reads a version file's text into version and date ("0" for a missing
    // key); true only when neither is "0". tempFolder receives the text for
    // the ini reader while it reads.
    static bool ReadVersionInfo(const QByteArray& text, const QString& tempFolder, QString& version,
                                QString& date);

signals:
    void Terminated();

private:
    void Finish(bool downloaded);

    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QTimer* timeout_ = nullptr;
    QByteArray received_;
    bool tooLarge_ = false;
};
