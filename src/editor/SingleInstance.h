#pragma once
// One running instance per user. The first instance listens on a local
// socket named "Grinvale Class" in the user's runtime folder; a second start
// connects, hands over its command line as a message of kind 12 and ends.
//
// Message: kind (uint32, little-endian), length (uint32), then the command
// line as UTF-8. The server takes a message only from a peer of the same
// user id and only of kind 12, and answers one byte when it has taken it.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kHandOffKind = 12;
    static constexpr int kMaxCommandLineBytes = 64 * 1024;

    // The socket of this user's instance.
    static QString DefaultServerName();

    explicit SingleInstance(const QString& serverName = DefaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Looks for a running instance. When there is one, hands it commandLine
    // (unless empty) and returns true once it acknowledged it: this process
    // should end. False when no instance answers or the message was not
    // acknowledged within timeoutMs: this process starts as a normal one.
    bool HandOff(const QString& commandLine, int timeoutMs = 3000);

    // Starts listening. A socket left behind by a crashed instance is
    // removed first; a live one is left alone (false then).
    bool Listen();
    bool IsListening() const;
    QString ServerName() const { return serverName_; }

    // The user id a peer must have (this process's by default).
    void SetAllowedUid(uid_t uid) { allowedUid_ = uid; }

    // Sends one raw message; true when the server acknowledged it.
    static bool SendMessage(const QString& serverName, quint32 kind, const QByteArray& payload, int timeoutMs);

signals:
    // A second start handed over its command line.
    void commandLineReceived(const QString& commandLine);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QString serverName_;
    QLocalServer* server_ = nullptr;
    uid_t allowedUid_;
    QHash<QLocalSocket*, QByteArray> buffers_;
};
