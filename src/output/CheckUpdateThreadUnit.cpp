#include "output/CheckUpdateThreadUnit.h"

#include "documents/Endpoints.h"
#include "documents/IniFile.h"
#include "documents/ProjectDir.h"

#include <QFile>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

namespace {

// What the socket may hold before it is read; it stops taking data from the
// network while this is full.
constexpr qint64 kSocketBufferBytes = 16 * 1024;
// The longest chunk-size line taken.
constexpr qint64 kMaxChunkLineBytes = 1024;

bool IsHttps(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

QByteArray Request(const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return "GET " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nUser-Agent: Grinvale\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
           "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
}

} // namespace

TCheckUpdateThread::TCheckUpdateThread(QObject* parent) : QObject(parent)
{
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] { Finish(false); });
}

TCheckUpdateThread::~TCheckUpdateThread() { DropSocket(); }

bool TCheckUpdateThread::ReadVersionInfo(const QByteArray& text, const QString& tempFolder, QString& version,
                                         QString& date)
{
    version = QStringLiteral("0");
    date = QStringLiteral("0");
    // A file of its own per check, so two checks never share one; it goes
    // when the check has read it.
    QTemporaryFile temp(tempFolder + QStringLiteral("/versiontmp-XXXXXX.txt"));
    if (!temp.open() || temp.write(text) != text.size() || !temp.flush())
        return false;
    const IniFile ini(temp.fileName());
    if (!ini.ReadOk())
        return false;
    version = ini.ReadString(QStringLiteral("General"), QStringLiteral("Version"), QStringLiteral("0"));
    date = ini.ReadString(QStringLiteral("General"), QStringLiteral("ReleaseDate"), QStringLiteral("0"));
    return version != QLatin1String("0") && date != QLatin1String("0");
}

void TCheckUpdateThread::Start(const QString& address)
{
    Version.clear();
    ReleaseDate.clear();
    redirects_ = 0;
    stage_ = Stage::Head;
    const QUrl url(address, QUrl::StrictMode);
    if (!endpoints::IsWebAddress(url)) {
        // Reported from the event loop like every other outcome.
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }
    timeout_->start(TimeoutMs);
    Connect(url);
}

void TCheckUpdateThread::Connect(const QUrl& url)
{
    DropSocket();
    url_ = url;
    stage_ = Stage::Head;
    head_.clear();
    pending_.clear();
    received_.clear();
    contentLength_ = -1;
    chunkLeft_ = 0;
    chunked_ = false;

    const bool tls = IsHttps(url);
    QAbstractSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    socket_ = socket;
    socket->setReadBufferSize(kSocketBufferBytes);
    connect(socket, &QAbstractSocket::readyRead, this, &TCheckUpdateThread::Read);
    connect(socket, &QAbstractSocket::disconnected, this, &TCheckUpdateThread::Closed);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The server closing after its reply is the end of a reply that has
        // no length; everything else fails the check.
        if (error == QAbstractSocket::RemoteHostClosedError)
            Closed();
        else
            Finish(false);
    });
    const QByteArray request = Request(url);
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::encrypted, this, [ssl, request] { ssl->write(request); });
        ssl->connectToHostEncrypted(url.host(), port);
    } else {
        connect(socket, &QAbstractSocket::connected, this, [socket, request] { socket->write(request); });
        socket->connectToHost(url.host(), port);
    }
}

void TCheckUpdateThread::Read()
{
    while (socket_ && stage_ != Stage::Done && socket_->bytesAvailable() > 0) {
        if (stage_ == Stage::Head) {
            head_ += socket_->read(kMaxHeadBytes + 4 - head_.size());
            qsizetype end = head_.indexOf("\r\n\r\n");
            const qsizetype bare = head_.indexOf("\n\n");
            qsizetype skip = 4;
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                skip = 2;
            }
            if (end < 0) {
                if (head_.size() > kMaxHeadBytes)
                    return Finish(false);
                continue;
            }
            const QByteArray rest = head_.mid(end + skip);
            head_.truncate(end);
            if (!TakeHead())
                return;
            if (stage_ == Stage::Head) // redirected: a new socket
                return;
            if (!TakeBody(rest))
                return;
        } else if (!TakeBody(socket_->read(kSocketBufferBytes))) {
            return;
        }
    }
}

bool TCheckUpdateThread::TakeHead()
{
    const QList<QByteArray> lines = head_.split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.")) {
        Finish(false);
        return false;
    }
    const int code = status[1].toInt();
    QByteArray location;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            contentLength_ = value.toLongLong(&ok);
            if (!ok || contentLength_ < 0) {
                Finish(false);
                return false;
            }
        } else if (name == "transfer-encoding") {
            chunked_ = value.toLower().contains("chunked");
        } else if (name == "location") {
            location = value;
        }
    }
    if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) {
        const QUrl next = url_.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
        if (location.isEmpty() || !endpoints::IsWebAddress(next) || (IsHttps(url_) && !IsHttps(next)) ||
            ++redirects_ > kMaxRedirects) {
            Finish(false);
            return false;
        }
        Connect(next);
        return true;
    }
    if (code != 200 || (!chunked_ && contentLength_ > kMaxReplyBytes)) {
        Finish(false);
        return false;
    }
    stage_ = chunked_ ? Stage::ChunkSize : Stage::Body;
    if (stage_ == Stage::Body && contentLength_ == 0) {
        Finish(true);
        return false;
    }
    return true;
}

bool TCheckUpdateThread::TakeBody(const QByteArray& bytes)
{
    if (!chunked_) {
        received_ += bytes;
        if (contentLength_ >= 0 && received_.size() >= contentLength_) {
            received_.truncate(contentLength_);
            Finish(true);
            return false;
        }
        if (received_.size() > kMaxReplyBytes) {
            Finish(false);
            return false;
        }
        return true;
    }
    pending_ += bytes;
    while (!pending_.isEmpty()) {
        if (stage_ == Stage::ChunkSize) {
            const qsizetype end = pending_.indexOf('\n');
            if (end < 0) {
                if (pending_.size() > kMaxChunkLineBytes) {
                    Finish(false);
                    return false;
                }
                return true;
            }
            QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
                line.truncate(semicolon);
            bool ok = false;
            chunkLeft_ = line.trimmed().toLongLong(&ok, 16);
            if (!ok || chunkLeft_ < 0 || received_.size() + chunkLeft_ > kMaxReplyBytes) {
                Finish(false);
                return false;
            }
            if (chunkLeft_ == 0) {
                // The last chunk; trailers are of no interest.
                Finish(true);
                return false;
            }
            stage_ = Stage::ChunkData;
        } else if (stage_ == Stage::ChunkData) {
            const qsizetype take = qsizetype(std::min<qint64>(chunkLeft_, pending_.size()));
            received_ += pending_.left(take);
            pending_.remove(0, take);
            chunkLeft_ -= take;
            if (chunkLeft_ == 0)
                stage_ = Stage::ChunkEnd;
        } else { // ChunkEnd: the line break after a chunk's data
            const qsizetype end = pending_.indexOf('\n');
            if (end < 0) {
                if (pending_.size() > 2) {
                    Finish(false);
                    return false;
                }
                return true;
            }
            pending_.remove(0, end + 1);
            stage_ = Stage::ChunkSize;
        }
    }
    return true;
}

void TCheckUpdateThread::Closed()
{
    if (!socket_)
        return;
    // Whatever is still buffered belongs to the reply.
    Read();
    if (!socket_)
        return;
    // Only a reply without a length ends with the connection.
    Finish(stage_ == Stage::Body && !chunked_ && contentLength_ < 0);
}

void TCheckUpdateThread::DropSocket()
{
    if (!socket_)
        return;
    QAbstractSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void TCheckUpdateThread::Finish(bool downloaded)
{
    // Once per Start: after the outcome nothing of the connection counts.
    if (stage_ == Stage::Done)
        return;
    stage_ = Stage::Done;
    timeout_->stop();
    DropSocket();
    Success = downloaded && ReadVersionInfo(received_, ProjectDir().AppDataDir, Version, ReleaseDate);
    if (!downloaded) {
        Version = QStringLiteral("0");
        ReleaseDate = QStringLiteral("0");
    }
    received_.clear();
    head_.clear();
    pending_.clear();
    emit Terminated();
}
