// Memory of the update check against servers that send without end: the
// process's peak resident size (VmHWM, reset before each run through
// /proc/self/clear_refs) over its resident size before the check, with the
// server in this process sending 100 MB (it keeps at most 256 KiB queued).
// The download holds at most 64 KiB of body whatever the server sends.
//
//   QT_QPA_PLATFORM=offscreen bench_update_check
#include "BenchSupport.h"

#include "documents/ProjectDir.h"
#include "output/CheckUpdateThreadUnit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Counts pieces, not the head; the test comes before each write, so the last piece may pass the
// limit.
constexpr qint64 kSendBytes = 100LL * 1024 * 1024;

// Sends head, then piece over and over until kSendBytes have gone.
class EndlessServer : public QObject {
public:
    EndlessServer(QByteArray head, QByteArray piece) : head_(std::move(head)), piece_(std::move(piece))
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A valid "sent" property also marks a connection already being answered, so
                    // later bytes from the client start no second response.
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("sent").isValid())
                        return;
                    socket->setProperty("sent", qint64(0));
                    socket->write(head_);
                    auto more = [this, socket] {
                        qint64 sent = socket->property("sent").toLongLong();
                        // Filling pauses at 256 KiB, four 65536-byte pieces from an empty queue,
                        // because the queue lives in the measured process and adds to its peak.
                        // The state test stops the count after a disconnect, since sent grows
                        // whatever write returns.
                        while (sent < kSendBytes && socket->bytesToWrite() < 256 * 1024 &&
                               socket->state() == QAbstractSocket::ConnectedState) {
                            socket->write(piece_);
                            sent += piece_.size();
                        }
                        socket->setProperty("sent", sent);
                        sentMax = std::max(sentMax, sent);
                    };
                    // Refills the queue as it drains. The lambda is copied into the connection, so
                    // its progress is kept in the socket's property.
                    connect(socket, &QTcpSocket::bytesWritten, socket, more);
                    more();
                });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    qint64 sentMax = 0;

private:
    QTcpServer server_;
    QByteArray head_, piece_;
};

void Run(const char* what, const QByteArray& head, const QByteArray& piece)
{
    EndlessServer server(head, piece);
    QCoreApplication::processEvents();
    const double before = ProcStatusMB("VmRSS:");
    const bool reset = ResetResidentPeak();
    TCheckUpdateThread check;
    bool finished = false;
    QObject::connect(&check, &TCheckUpdateThread::Terminated, [&] { finished = true; });
    QElapsedTimer clock;
    clock.start();
    check.Start(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(server.Port()));
    // The server shares this thread and answers only while events are processed here. A check
    // still unfinished after 30 s is printed as RUNNING.
    while (!finished && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Includes the server's queue. Without a reset, VmHWM may still hold an earlier run's peak,
    // hence the "(no reset)" mark.
    const double peak = ProcStatusMB("VmHWM:") - before;
    std::printf("%-26s %s after %5lld ms, %6.1f MB sent, body held %6lld bytes, peak over rest %s%5.1f MB\n", what,
                finished ? (check.Success ? "succeeded" : "failed   ") : "RUNNING  ", (long long)clock.elapsed(),
                server.sentMax / (1024.0 * 1024.0), (long long)check.BodyBytesHeld, reset ? "" : "(no reset) ",
                peak);
}

} // namespace

int main(int argc, char** argv)
{
    PrepareEditorBenchmark();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ProjectDir().SetAppDataDir(dir.path());
    const QByteArray filler(65536, 'x');
    // A 1-byte chunk, then one claiming 0x7fffffffffffffff, the largest signed 64-bit value: a
    // signed total of both would overflow.
    Run("overflowing chunk sizes",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nA\r\n7fffffffffffffff\r\n", filler);
    // Hexadecimal 10000 is the filler's 65536 bytes, so each piece is one complete chunk, 65545
    // bytes with its framing. No zero-size chunk ever ends the body.
    Run("100 MB chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
        "10000\r\n" + filler + "\r\n");
    Run("100 MB without a length", "HTTP/1.1 200 OK\r\n\r\n", filler);
    // The head lacks the blank line that ends the headers, so each 1009-byte piece is another
    // header line and no body begins.
    Run("100 MB of headers", "HTTP/1.1 200 OK\r\n", "X-Pad: " + QByteArray(1000, 'a') + "\r\n");
    return 0;
}
