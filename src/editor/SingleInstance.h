#pragma once
// One running instance per user. The first instance listens on a local
// socket named "Grinvale Class" in a folder only this user can write: the
// runtime folder, else a folder of mode 0700 the program makes below the
// user's data folder; without either, every start runs alone. A second start
// connects, hands over its command line as a message of kind 12 and ends.
//
// Message: kind (uint32, little-endian), length (uint32), then the command
// line as UTF-8. Both ends talk only to a peer of the same user id (the
// second start checks before it sends anything), and the server takes only
// kind 12. A running instance counts only when it answers: a second start
// without a command line sends an empty one. A hand-off is acted on exactly
// once: the server answers kReadyByte when it has the whole message, and acts
// on it only when the second start then sends kCommitByte, which it does only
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

    // The socket of this user's instance; empty when there is no private
    // folder for it (every start then runs alone).
    static QString DefaultServerName();
    // The folder for the socket: runtimeDir when it is private, else
    // dataDir + "/.grinvale-instance", made with mode 0700 when missing and
    // used only when private; empty when neither is. The home folder is never
    // made for it.
    static QString PrivateFolder(const QString& runtimeDir, const QString& dataDir);
    // True when folder is a real folder (not a link) owned by this user that
    // no one else may enter.
    static bool IsPrivateFolder(const QString& folder);

    // A name outside a private folder is not used: the instance runs alone.
    explicit SingleInstance(const QString& serverName = DefaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Looks for a running instance. When there is one, hands it commandLine
    // and returns true once the hand-off is committed: this process should
    // end. False when no instance of this user answers within timeoutMs: the
    // running one (if any) will not act on it, and this process starts as a
    // normal one and opens the project itself.
    bool HandOff(const QString& commandLine, int timeoutMs = 3000);

    // Starts listening. A socket left behind by a crashed instance is
    // removed first; one that has a live (even stalled) instance behind it
    // is left alone (false then). A lock that is not a regular file is never
    // opened: false, and this process runs alone until it is gone.
    bool Listen();
    // Listen(), and while another instance holds the name, tries again every
    // retryMs until that instance has ended (never without a name).
    void ListenWhenFree(int retryMs = 5000);
    bool IsListening() const;
    QString ServerName() const { return serverName_; }

    // Takes the libraries for this process, for as long as this object
    // lives: only their holder repairs them at start-up. False while another
    // instance of this user (answering or not) holds them, or when their lock
    // is not a regular file. Without a private folder every start runs alone
    // and holds them.
    bool HoldLibraries();

    // The user id a peer must have, at either end (this process's by default).
    void SetAllowedUid(uid_t uid) { allowedUid_ = uid; }
    // While off, a second start gets no answer and opens its project itself.
    // Turning it off first takes the commits of second starts that were
    // already answered, so that every hand-off accepted so far has been
    // delivered when it returns.
    void SetTakingHandOffs(bool take);
    // How long a connection may stay unfinished before it is dropped.
    void SetStalledConnectionMs(int ms) { stalledConnectionMs_ = ms; }

    // Sends one raw message to a server of user serverUid; true when it
    // answered within timeoutMs and the commit was sent. Nothing is sent to a
    // server of another user.
    static bool SendMessage(const QString& serverName, quint32 kind, const QByteArray& payload, int timeoutMs,
                            uid_t serverUid);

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
    int librariesLock_ = -1;
    QLocalServer* server_ = nullptr;
    QTimer* retry_ = nullptr;
    uid_t allowedUid_;
    int stalledConnectionMs_ = 5000;
    bool takingHandOffs_ = true;
    QHash<QLocalSocket*, Connection> connections_;
};
