#include "editor/SingleInstance.h"

#include "documents/ProjectDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kHeaderBytes = 8;
constexpr int kLockWaitMs = 200;
// How long a second start that was answered may take to send its commit (it
// sends it at once) when the hand-offs are turned off.
constexpr int kCommitWaitMs = 1000;
const QString kSocketName = QStringLiteral("Grinvale Class");

// The user id of the process at the other end of a local socket; false when
// the system does not tell.
bool PeerUid(qintptr fd, uid_t& uid)
{
#ifdef SO_PEERCRED
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    uid = cred.uid;
    return true;
#else
    Q_UNUSED(fd);
    Q_UNUSED(uid);
    return false;
#endif
}

enum class NameHolder { None, Live, LeftBehind };

// Who holds the socket name, without waiting: the kernel queues a connection
// to a listening socket even while its process is stopped, and refuses one
// to a socket file nobody listens on any more. A full queue, or anything
// else the system says, counts as a live holder: its name is never taken.
NameHolder FindNameHolder(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.state() != QLocalSocket::UnconnectedState) {
        probe.abort();
        return NameHolder::Live;
    }
    switch (probe.error()) {
    case QLocalSocket::ServerNotFoundError:
        return NameHolder::None;
    case QLocalSocket::ConnectionRefusedError:
        return NameHolder::LeftBehind;
    default:
        return NameHolder::Live;
    }
}

int Remaining(const QDeadlineTimer& deadline) { return int(qMax<qint64>(0, deadline.remainingTime())); }

// True when QLockFile may open path: nothing there, or a regular file. A
// fifo would hold the open (or the read of a stale lock) for good.
bool LockIsOpenable(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

} // namespace

QString SingleInstance::DefaultServerName()
{
    const QString folder =
        PrivateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Grinvale"));
    return folder.isEmpty() ? QString() : folder + u'/' + kSocketName;
}

bool SingleInstance::IsPrivateFolder(const QString& folder)
{
    struct stat st {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && (st.st_mode & S_IRWXU) == S_IRWXU;
}

QString SingleInstance::PrivateFolder(const QString& runtimeDir, const QString& dataDir)
{
    if (QFileInfo(runtimeDir).isAbsolute() && IsPrivateFolder(runtimeDir))
        return QDir::cleanPath(runtimeDir);
    if (!QFileInfo(dataDir).isAbsolute() || !MakeWritableFolder(dataDir).isEmpty())
        return QString();
    const QString own = QDir::cleanPath(dataDir) + QStringLiteral("/.grinvale-instance");
    // A folder that is there already is taken only as it would have been made.
    if (::mkdir(QFile::encodeName(own).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QString();
    return IsPrivateFolder(own) ? own : QString();
}

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), allowedUid_(getuid())
{
    const QFileInfo name(serverName);
    if (name.isAbsolute() && IsPrivateFolder(name.path()))
        serverName_ = serverName;
}

SingleInstance::~SingleInstance()
{
    if (librariesLock_ >= 0)
        ::close(librariesLock_);
    if (server_ && server_->isListening()) {
        // Closing removes the socket file; under the lock, so that an
        // instance taking the name over never has its new socket removed.
        QLockFile lock(LockPath());
        if (LockIsOpenable(LockPath()))
            lock.tryLock(kLockWaitMs);
        server_->close();
    }
}

QString SingleInstance::LockPath() const { return serverName_ + QStringLiteral(".lock"); }

bool SingleInstance::SendMessage(const QString& serverName, quint32 kind, const QByteArray& payload, int timeoutMs,
                                 uid_t serverUid)
{
    if (serverName.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(Remaining(deadline)))
        return false;
    // Whoever listens under the name must be this user before it learns
    // anything.
    uid_t uid = 0;
    if (!PeerUid(socket.socketDescriptor(), uid) || uid != serverUid) {
        socket.abort();
        return false;
    }
    QByteArray message(kHeaderBytes, '\0');
    qToLittleEndian<quint32>(kind, message.data());
    qToLittleEndian<quint32>(quint32(payload.size()), message.data() + 4);
    message += payload;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(Remaining(deadline)))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(Remaining(deadline)))
            return false;
    }
    // An answer that came after the wait ran out is not committed to: the
    // caller opens the project itself, and the server drops the message when
    // it finds the socket closed.
    if (socket.read(1) != QByteArray(1, kReadyByte) || deadline.hasExpired())
        return false;
    socket.write(&kCommitByte, 1);
    // One byte into a socket whose peer has just read a whole message: it
    // goes at once, or fails because the server is gone.
    socket.flush();
    const bool sent = socket.bytesToWrite() == 0 && socket.state() == QLocalSocket::ConnectedState;
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::HandOff(const QString& commandLine, int timeoutMs)
{
    // Without a command line too: only an instance that answers counts.
    return SendMessage(serverName_, kHandOffKind, commandLine.toUtf8(), timeoutMs, allowedUid_);
}

bool SingleInstance::Listen()
{
    if (server_ && server_->isListening())
        return true;
    if (serverName_.isEmpty() || !LockIsOpenable(LockPath()))
        return false;
    // One instance at a time looks at the name and takes it.
    QLockFile lock(LockPath());
    if (!lock.tryLock(kLockWaitMs))
        return false;
    const NameHolder holder = FindNameHolder(serverName_);
    if (holder == NameHolder::Live)
        return false;
    if (holder == NameHolder::LeftBehind)
        QLocalServer::removeServer(serverName_);
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    }
    return server_->listen(serverName_);
}

void SingleInstance::ListenWhenFree(int retryMs)
{
    if (Listen() || serverName_.isEmpty())
        return;
    if (!retry_) {
        retry_ = new QTimer(this);
        connect(retry_, &QTimer::timeout, this, [this] {
            if (Listen())
                retry_->stop();
        });
    }
    retry_->start(retryMs);
}

bool SingleInstance::HoldLibraries()
{
    if (librariesLock_ >= 0 || serverName_.isEmpty())
        return true;
    // Held by an open file for the process's lifetime: the system lets it go
    // when the process ends in any way, so a crash never keeps it.
    const QByteArray path = QFile::encodeName(serverName_ + QStringLiteral(".libraries"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    librariesLock_ = fd;
    return true;
}

bool SingleInstance::IsListening() const { return server_ && server_->isListening(); }

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        uid_t uid = 0;
        if (!PeerUid(socket->socketDescriptor(), uid) || uid != allowedUid_) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_.insert(socket, Connection());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            connections_.remove(socket);
            socket->deleteLater();
        });
        QTimer::singleShot(stalledConnectionMs_, socket, [this, socket] { OnStalled(socket); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    it->buffer += socket->readAll();
    if (!it->answered) {
        if (it->buffer.size() < kHeaderBytes)
            return;
        const quint32 kind = qFromLittleEndian<quint32>(it->buffer.constData());
        const quint32 length = qFromLittleEndian<quint32>(it->buffer.constData() + 4);
        if (kind != kHandOffKind || length > quint32(kMaxCommandLineBytes)) {
            Drop(socket);
            return;
        }
        if (it->buffer.size() < kHeaderBytes + qsizetype(length))
            return;
        if (!takingHandOffs_) {
            // Unanswered, the second start opens its project itself.
            Drop(socket);
            return;
        }
        it->commandLine = QString::fromUtf8(it->buffer.mid(kHeaderBytes, qsizetype(length)));
        it->buffer.remove(0, kHeaderBytes + qsizetype(length));
        it->answered = true;
        // Writing to a peer that has gone may close the socket at once.
        socket->write(&kReadyByte, 1);
        socket->flush();
        it = connections_.find(socket);
        if (it == connections_.end())
            return;
    }
    if (it->buffer.isEmpty())
        return;
    const bool committed = it->buffer.at(0) == kCommitByte;
    const QString commandLine = it->commandLine;
    Drop(socket);
    // A start without a command line only wanted to know that one runs.
    if (committed && !commandLine.isEmpty())
        emit commandLineReceived(commandLine);
}

void SingleInstance::SetTakingHandOffs(bool take)
{
    takingHandOffs_ = take;
    if (take)
        return;
    // A second start that was answered sends its commit at once, or gives up
    // and closes; wait for either, so that nothing it handed over is left
    // for later. Messages not answered yet are refused when they are read.
    const QDeadlineTimer deadline(kCommitWaitMs);
    const QList<QLocalSocket*> sockets = connections_.keys();
    for (QLocalSocket* socket : sockets) {
        auto answered = [this, socket] {
            const auto it = connections_.constFind(socket);
            return it != connections_.constEnd() && it->answered;
        };
        while (answered()) {
            if (socket->bytesAvailable() > 0)
                OnReadyRead(socket);
            else if (deadline.hasExpired() || socket->state() != QLocalSocket::ConnectedState ||
                     !socket->waitForReadyRead(Remaining(deadline)))
                break;
        }
        if (answered())
            Drop(socket);
    }
}

void SingleInstance::OnStalled(QLocalSocket* socket)
{
    if (!connections_.contains(socket))
        return;
    // After a stall of this process, a commit sent in time may still wait in
    // the socket: take it before giving up on the connection.
    if (socket->bytesAvailable() > 0)
        OnReadyRead(socket);
    else if (socket->state() == QLocalSocket::ConnectedState)
        socket->waitForReadyRead(0);
    if (connections_.contains(socket))
        Drop(socket);
}

void SingleInstance::Drop(QLocalSocket* socket)
{
    if (connections_.remove(socket) == 0)
        return;
    socket->abort();
    socket->deleteLater();
}
