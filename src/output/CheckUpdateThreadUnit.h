#pragma once
// TCheckUpdateThread: downloads the version file on a worker thread with
// libcurl and reads it there. Construction leaves it idle; the owner
// connects Terminated() and then calls Start(). The outcome comes back to
// the GUI thread by a queued signal; Terminated() is emitted there exactly
// once per Start(). Destroying the object (the program closing) cancels a
// download at once and waits only for the worker to notice.
//
// The version file is ini text with section "General" and the keys
// "Version" and "ReleaseDate"; a missing key reads as "0" and makes the
// check fail. A reply other than 200, a body larger than kMaxReplyBytes, a
// transfer that does not end within TimeoutMs, a broken reply or a refused
// connection all fail the check.
//
// What a server can make the program hold is bounded: the body stops at
// the first byte past kMaxReplyBytes, headers are bounded by libcurl, only
// http and https are spoken, at most kMaxRedirects redirects are followed
// and never from https to http.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class TCheckUpdateThread : public QObject {
    Q_OBJECT
public:
    explicit TCheckUpdateThread(QObject* parent = nullptr);
    ~TCheckUpdateThread() override;

    QString Version;
    QString ReleaseDate;
    bool Success = true;
    // The whole check's time limit.
    int TimeoutMs = 15000;
    // The most body bytes the last download held (never above kMaxReplyBytes).
    qint64 BodyBytesHeld = 0;
    // PEM certificates that, when set, replace the system's trusted ones
    // (a test's own server).
    QByteArray TrustedCertificates;
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    static constexpr int kMaxRedirects = 5;

    QString GetVersion() const { return Version; }
    QString GetReleaseDate() const { return ReleaseDate; }

    // Starts the download of address on the worker thread. Once per object.
    void Start(const QString& address);
    // True from Start() until the outcome has been delivered.
    bool Running() const { return running_; }
    // Ends a running download; it then fails and Terminated() still follows.
    void Cancel();

    // The worker's state for one download (defined where it is used).
    struct Transfer;

    // Reads a version file's text into version and date ("0" for a missing
    // key); true only when neither is "0". tempFolder receives the text for
    // the ini reader while it reads.
    static bool ReadVersionInfo(const QByteArray& text, const QString& tempFolder, QString& version,
                                QString& date);

signals:
    void Terminated();
    // From the worker thread to this object's thread (queued).
    void Downloaded(bool success, const QString& version, const QString& date, qint64 bodyBytesHeld);

private:
    void Deliver(bool success, const QString& version, const QString& date, qint64 bodyBytesHeld);

    std::unique_ptr<Transfer> transfer_;
    std::thread worker_;
    bool running_ = false;
};
