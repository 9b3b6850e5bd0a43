#pragma once
// TCheckUpdateThread: downloads the version file and reads it. The request
// runs asynchronously on the GUI thread (no worker thread is needed for
// one small download); Terminated() is emitted on the GUI thread once the
// outcome is known, always exactly once per Start().
//
// The version file is ini text with section "General" and the keys
// "Version" and "ReleaseDate"; a missing key reads as "0" and makes the
// check fail. A server that does not finish within TimeoutMs, a reply whose
// header is larger than kMaxHeadBytes or whose body is larger than
// kMaxReplyBytes, an HTTP error or a refused connection all fail the check.
//
// The reply is read in small pieces and never held beyond those limits, so
// a server that sends without end costs no memory: the socket's buffer is
// bounded and the download stops at the first byte past a limit. Plain
// HTTP/1.1 GET over TCP or TLS; a redirect to another http or https address
// is followed (never from https to http), at most kMaxRedirects times.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QAbstractSocket;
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
    static constexpr qint64 kMaxHeadBytes = 16 * 1024;
    static constexpr int kMaxRedirects = 5;

    QString GetVersion() const { return Version; }
    QString GetReleaseDate() const { return ReleaseDate; }

    // Starts the download of address.
    void Start(const QString& address);
    bool Running() const { return socket_ != nullptr; }

    // Reads a version file's text into version and date ("0" for a missing
    // key); true only when neither is "0". tempFolder receives the text for
    // the ini reader while it reads.
    static bool ReadVersionInfo(const QByteArray& text, const QString& tempFolder, QString& version,
                                QString& date);

signals:
    void Terminated();

private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Done };

    void Connect(const QUrl& url);
    void Read();
    void Closed();
    // False when the reply cannot be taken (the check then fails).
    bool TakeHead();
    bool TakeBody(const QByteArray& bytes);
    void DropSocket();
    void Finish(bool downloaded);

    QAbstractSocket* socket_ = nullptr;
    QTimer* timeout_ = nullptr;
    QUrl url_;
    int redirects_ = 0;
    Stage stage_ = Stage::Done; // Done before Start and once the outcome is known
    QByteArray head_;
    QByteArray pending_; // chunk framing not yet taken
    QByteArray received_;
    qint64 contentLength_ = -1;
    qint64 chunkLeft_ = 0;
    bool chunked_ = false;
};
