#pragma once
// One running instance per user. The first instance listens on a local
// socket named "Grinvale Class" in the user's runtime folder; a second start
// connects, hands over its command line as a message of kind 12 and ends.
//
// Message: kind (uint32, little-endian), length (uint32), then the command
// line as UTF-8. The server takes a message only from a peer of the same
// user id and only of kind 12. A hand-off is acted on exactly once: the
// server answers kReadyByte when it has the whole message, and acts on it
// only when the second start then sends kCommitByte, which it does only
// while it is still waiting. A second start that gave up closes the socket
// without committing and opens the project itself; the server drops it.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;
class QTimer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kHandOffKind = 12;
    static constexpr int kMaxCommandLineBytes = 64 * 1024;
    static constexpr char kReadyByte = '1';
    static constexpr char kCommitByte = 'C';

    // The socket of this user's instance.
    static QString DefaultServerName();

    explicit SingleInstance(const QString& serverName = DefaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Looks for a running instance. When there is one, hands it commandLine
    // (unless empty) and returns true once the hand-off is committed: this
    // process should end. False when no instance answers within timeoutMs:
    // the running one (if any) will not act on it, and this process starts
    // as a normal one and opens the project itself.
    bool HandOff(const QString& commandLine, int timeoutMs = 3000);

    // Starts listening. A socket left behind by a crashed instance is
    // removed first; one that has a live (even stalled) instance behind it
    // is left alone (false then).
    bool Listen();
    // Listen(), and while another instance holds the name, tries again every
    // retryMs until that instance has ended.
    void ListenWhenFree(int retryMs = 5000);
    bool IsListening() const;
    QString ServerName() const { return serverName_; }

    // The user id a peer must have (this process's by default).
    void SetAllowedUid(uid_t uid) { allowedUid_ = uid; }
    // How long a connection may stay unfinished before it is dropped.
    void SetStalledConnectionMs(int ms) { stalledConnectionMs_ = ms; }

    // Sends one raw message; true when the server answered within timeoutMs
    // and the commit was sent.
    static bool SendMessage(const QString& serverName, quint32 kind, const QByteArray& payload, int timeoutMs);

signals:
    // A second start handed over its command line.
    void commandLineReceived(const QString& commandLine);

private:
    struct Connection {
        QByteArray buffer;
        QString commandLine;
        bool answered = false;
    };

    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnStalled(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);
    QString LockPath() const;

    QString serverName_;
    QLocalServer* server_ = nullptr;
    QTimer* retry_ = nullptr;
    uid_t allowedUid_;
    int stalledConnectionMs_ = 5000;
    QHash<QLocalSocket*, Connection> connections_;
};
