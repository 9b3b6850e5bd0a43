#include "editor/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kHeaderBytes = 8;
constexpr int kStalledConnectionMs = 5000;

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

} // namespace

QString SingleInstance::DefaultServerName()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return QStringLiteral("Grinvale Class");
    return dir + QStringLiteral("/Grinvale Class");
}

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName), allowedUid_(getuid())
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::SendMessage(const QString& serverName, quint32 kind, const QByteArray& payload, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message(kHeaderBytes, '\0');
    qToLittleEndian<quint32>(kind, message.data());
    qToLittleEndian<quint32>(quint32(payload.size()), message.data() + 4);
    message += payload;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    const bool acknowledged = socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1";
    socket.disconnectFromServer();
    return acknowledged;
}

bool SingleInstance::HandOff(const QString& commandLine, int timeoutMs)
{
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (!probe.waitForConnected(timeoutMs))
        return false;
    probe.disconnectFromServer();
    if (commandLine.isEmpty())
        return true;
    // An instance that does not acknowledge the message in time (hung, or
    // busy starting up) does not get it: this start then runs as a normal
    // instance and opens the file itself, so no hand-off is ever lost.
    return SendMessage(serverName_, kHandOffKind, commandLine.toUtf8(), timeoutMs);
}

bool SingleInstance::Listen()
{
    if (server_ && server_->isListening())
        return true;
    // A live instance answers; its name is never taken over.
    {
        QLocalSocket probe;
        probe.connectToServer(serverName_);
        if (probe.waitForConnected(500)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    }
    if (server_->listen(serverName_))
        return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // A socket left by a crashed instance: nobody answered above.
    QLocalServer::removeServer(serverName_);
    return server_->listen(serverName_);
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
        buffers_.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
        QTimer::singleShot(kStalledConnectionMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket)
{
    auto it = buffers_.find(socket);
    if (it == buffers_.end())
        return;
    QByteArray& buffer = it.value();
    buffer += socket->readAll();
    if (buffer.size() < kHeaderBytes)
        return;
    const quint32 kind = qFromLittleEndian<quint32>(buffer.constData());
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 4);
    if (kind != kHandOffKind || length > quint32(kMaxCommandLineBytes)) {
        buffers_.erase(it);
        socket->abort();
        return;
    }
    if (buffer.size() < kHeaderBytes + qsizetype(length))
        return;
    const QString commandLine = QString::fromUtf8(buffer.mid(kHeaderBytes, qsizetype(length)));
    buffers_.erase(it);
    socket->write("1");
    socket->flush();
    socket->disconnectFromServer();
    emit commandLineReceived(commandLine);
}
