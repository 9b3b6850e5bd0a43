// The update check against a small HTTP server on 127.0.0.1, and the web links.
#include "documents/Endpoints.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "documents/ShellHelpers.h"
#include "output/CheckUpdateFormResultUnit.h"
#include "output/CheckUpdateFormUnit.h"
#include "output/CheckUpdateThreadUnit.h"
#include "output/WebLinks.h"
#include "output/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Answers every request with one canned reply; an empty reply never answers.
// A hostile reply goes on with repeat until repeatBytes of it have gone,
// then tail, each written as the client takes it, or comes a byte at a time.
class VersionServer : public QObject {
public:
    // Sent whole unless byteEveryMs is set. Tests may change it between requests, as it is read
    // when a request arrives.
    QByteArray reply;
    QByteArray repeat;
    qint64 repeatBytes = 0;
    QByteArray tail;
    // Takes precedence over the other reply settings.
    bool closeAtOnce = false;  // closes on the request without a word
    // A TLS client opens with a handshake that has no blank line in it, so waiting for the end of
    // HTTP headers would leave it without an answer.
    bool answerAnything = false; // answers the first bytes, whatever they are
    int byteEveryMs = 0;       // sends the reply one byte at a time
    // Keyed by the full request line, such as "GET /start.txt HTTP/1.1". A line not found here
    // gets reply.
    QHash<QByteArray, QByteArray> replyFor; // replies by request line, before reply
    // The request lines alone, in order of arrival. Each is added before the answer goes out, so a
    // test can wait on this list even when the server stays silent.
    QList<QByteArray> requests;

    VersionServer() : VersionServer(new QTcpServer) {}
    // Listens with server (a TLS server, say), which it then owns.
    explicit VersionServer(QTcpServer* server) : server_(server)
    {
        server_->setParent(this);
        // No port is given, so the system picks a free one, which Port() then reports. Several
        // servers can run side by side.
        server_->listen(QHostAddress::LocalHost);
        // Emitted once a connection is in the pending queue. For a TLS server that is after the
        // handshake, so the sockets taken here already carry plain HTTP.
        connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                socket->setParent(this);
                // One buffer per connection, shared with the handler below, since a request may
                // arrive in several pieces.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // The blank line ends the request headers; until it has come, the pieces are
                    // only collected.
                    if (!answerAnything && !buffer->contains("\r\n\r\n"))
                        return;
                    requests << buffer->left(buffer->indexOf("\r\n"));
                    // Emptied so that a further request on the same connection is read from its
                    // own start.
                    buffer->clear();
                    Answer(socket, replyFor.value(requests.last(), reply));
                });
            }
        });
    }
    quint16 Port() const { return server_->serverPort(); }

    // Builds a complete reply whose Content-Length matches the body. Every status other than 200
    // gets the text "Not Found".
    static QByteArray Http(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
               "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

private:
    // Chooses among four behaviours in a fixed order: drop the connection, stay silent, send byte
    // by byte, or send reply, repeat and tail and then close.
    void Answer(QTcpSocket* socket, const QByteArray& reply)
    {
        if (closeAtOnce) {
            // abort() drops the connection at once, where disconnectFromHost() would first send
            // what is queued.
            socket->abort();
            return;
        }
        if (reply.isEmpty())
            return;
        if (byteEveryMs > 0) {
            // The timer is a child of the socket and stops with it, so a client that goes away
            // ends the trickle. After the last byte it keeps firing without writing, and the
            // connection stays open.
            auto* timer = new QTimer(socket);
            auto at = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [reply, socket, at] {
                if (*at < reply.size())
                    socket->write(reply.mid((*at)++, 1));
            });
            timer->start(byteEveryMs);
            return;
        }
        socket->write(reply);
        // Counts the repeated bytes across calls of the lambda below, which runs once directly and
        // then each time the socket has written something.
        auto sent = std::make_shared<qint64>(0);
        auto more = [this, socket, sent] {
            // Keeps a little queued, never the whole hostile reply.
            while (*sent < repeatBytes && socket->bytesToWrite() < 256 * 1024 &&
                   socket->state() == QAbstractSocket::ConnectedState) {
                // Whole blocks only, so the total may pass repeatBytes by less than one block.
                // Should the client hang up, the state check ends the loop and the tail is not
                // sent.
                socket->write(repeat);
                *sent += repeat.size();
            }
            // Writing the tail triggers bytesWritten and so this lambda again; the property makes
            // sure that the tail and the close happen once. With repeatBytes at 0 this branch is
            // reached on the first call, so a plain reply is closed right after it too.
            if (*sent >= repeatBytes && socket->property("ending").isNull()) {
                socket->setProperty("ending", true);
                socket->write(tail);
                // Closes only after the queued data has gone out. For a reply without a length
                // this close is what marks the end of the body.
                socket->disconnectFromHost();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer* server_;
};

// What a result dialog displayed, copied as text because the dialog itself does not outlast the
// check.
struct Shown {
    QString version, date, message, link;
};

// Gives each test a project folder of its own, with 1.72 as the running version. A test first
// writes the server address with SetServer(), then calls Run() or drives a form itself, and reads
// results and prompter.shown afterwards. Run() clears results but not the prompts, so a test that
// checks several times clears those itself.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The servers are local; a proxy from the environment must not stand between.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        // Drops the shared project object an earlier test may have left, so that the values set
        // below start from a fresh one.
        DeleteProjectDir();
        ProjectDir().SetAppDataDir(dir.path());
        ProjectDir().Version = "1.72";
        ProjectDir().BuildDate = "Sep 15, 2014";
    }
    void TearDown() override { DeleteProjectDir(); }

    // Replaces the whole endpoints file, so nothing from an earlier call remains. It must run
    // before the check starts.
    void SetServer(const QString& address)
    {
        QFile f(endpoints::FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Endpoints]\nUpdateServerAddress=" + address.toUtf8() + "\nVersionHistoryPage=https://h.example/\n");
    }

    // Runs one check to its end; the progress dialog "shows" until the check
    // is over, result dialogs are recorded.
    void Run(bool manual, int timeoutMs = 3000)
    {
        results.clear();
        progressShown = false;
        // A new form for each check; manual is true when the user asked for it and false for the
        // silent check.
        auto form = std::make_unique<TCheckUpdateForm>(nullptr, manual);
        form->TimeoutMs = timeoutMs;
        bool finished = false;
        QObject::connect(form.get(), &TCheckUpdateForm::CheckFinished, [&] { finished = true; });
        TCheckUpdateForm* f = form.get();
        // Stands in place of the blocking exec() of both dialogs. The progress dialog is
        // recognised by being the form itself; any other dialog must be the result.
        form->ExecModal = [&, f](QDialog& d) {
            if (&d == f) {
                progressShown = true;
                EXPECT_EQ(d.windowTitle(), "Checking for New Updates");
                QEventLoop loop;
                QObject::connect(f, &TCheckUpdateForm::CheckFinished, &loop, &QEventLoop::quit);
                // A backstop, so that a check that never ends fails the test instead of hanging
                // it.
                QTimer::singleShot(20000, &loop, &QEventLoop::quit);
                // The check may be over before the dialog is shown. Its signal has then already
                // gone, and the loop would run until the backstop.
                if (!finished)
                    loop.exec();
                return 0;
            }
            auto* r = qobject_cast<TCheckUpdateResultForm*>(&d);
            EXPECT_TRUE(r);
            if (r) {
                EXPECT_EQ(r->windowTitle(), "Check for Update");
                EXPECT_EQ(r->sLabelFX3->text(), "1.72");
                EXPECT_EQ(r->sLabelFX5->text(), "Sep 15, 2014");
                // Text from the server must be shown as it is, so the label may not interpret
                // markup.
                EXPECT_EQ(r->sLabelFX4->textFormat(), Qt::PlainText);
                results.append({r->sLabelFX4->text(), r->sLabelFX6->text(), r->sLabel2->text(), r->LinkCaption()});
            }
            return 0;
        };
        form->StartCheck();
        // A silent check returns from StartCheck() while the download is still running, so events
        // are processed here in steps of 10 ms, for about 20 seconds at most.
        for (int i = 0; i < 2000 && !finished; ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_TRUE(finished);
        // Read while the form still exists, as it goes away on return. -1 says there was no thread
        // to ask.
        bodyHeld = form->Thread ? form->Thread->BodyBytesHeld : -1;
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // Declared after prompter and so destroyed before it: the guard must not outlive the object it
    // points to.
    PrompterGuard guard{&prompter};
    QList<Shown> results;
    bool progressShown = false;
    qint64 bodyHeld = -1; // the body bytes the last check's download held
};

// 46 bytes long, a figure the cases with wrong lengths below rely on.
const QByteArray kVersion18 = "[General]\nVersion=1.8\nReleaseDate=Oct 1, 2014\n";

// body in chunks of at most size bytes, with the last chunk.
QByteArray Chunked(const QByteArray& body, int size)
{
    // For 46 bytes in pieces of 7 this gives six full chunks and one of 4, so the breaks fall
    // inside keys and values.
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += size) {
        const QByteArray piece = body.mid(at, size);
        // The size is written in hex, followed by an extension, ;x=y, which a reader has to skip.
        // Sizes such as 16384 become 4000.
        out += QByteArray::number(piece.size(), 16) + ";x=y\r\n" + piece + "\r\n";
    }
    // A chunk of size zero and an empty line end the body.
    return out + "0\r\n\r\n";
}

const char* const kNewMessage =
    "A new version is available.\nPlease go to the following link and download the latest version!";
// The one message for every kind of failed download; the user is not told which.
const char* const kError = "Check error, Please check your network connection.";

TEST_F(UpdateCheck, ResponseTable)
{
    VersionServer server;
    // Listens just long enough to be given a port, then closes, so that a connection to that port
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    // Newer means only that the version differs from 1.72: the case with 1.5 expects it too.
    enum Outcome { Latest, Newer, Error };
    // In the oversized cases a valid version file comes first and filler after it, so size is
    // their only fault. "cut short" loses its last 5 bytes, "2014" and the line break; both keys
    // are still there, and only the Content-Length of 46 against 41 bytes received gives it away.
    const struct {
        const char* what;
        QByteArray reply; // empty: the server never answers
        bool refused;
        Outcome outcome;
        // Compared only when a result dialog is expected, so the Error cases leave version and
        // date empty.
        const char* version;
        const char* date;
    } cases[] = {
        {"same version", VersionServer::Http(200, "[General]\r\nVersion=1.72\r\nReleaseDate=Sep 15, 2014\r\n"), false,
         Latest, "1.72", "Sep 15, 2014"},
        {"newer version", VersionServer::Http(200, "[general]\nversion=1.8\nreleasedate=Oct 1, 2014\n"), false, Newer,
         "1.8", "Oct 1, 2014"},
        {"older counts as different", VersionServer::Http(200, "[General]\nVersion=1.5\nReleaseDate=2013\n"), false,
         Newer, "1.5", "2013"},
        {"markup stays text", VersionServer::Http(200, "[General]\nVersion=<b>2.0</b>\nReleaseDate=<i>x</i>\n"),
         false, Newer, "<b>2.0</b>", "<i>x</i>"},
        {"missing ReleaseDate", VersionServer::Http(200, "[General]\nVersion=1.8\n"), false, Error, "", ""},
        {"key in another section", VersionServer::Http(200, "[Other]\nVersion=1.8\nReleaseDate=x\n"), false, Error,
         "", ""},
        {"404", VersionServer::Http(404, "[General]\nVersion=1.8\nReleaseDate=x\n"), false, Error, "", ""},
        {"too large", VersionServer::Http(200, "[General]\nVersion=1.8\nReleaseDate=x\n" + QByteArray(70000, ';')),
         false, Error, "", ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(kVersion18, 7), false, Newer,
         "1.8", "Oct 1, 2014"},
        {"no length, ends with the connection", "HTTP/1.1 200 OK\r\n\r\n" + kVersion18, false, Newer, "1.8",
         "Oct 1, 2014"},
        {"chunked past the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(kVersion18 + QByteArray(70000, ';'), 16384),
         false, Error, "", ""},
        {"no length, past the limit", "HTTP/1.1 200 OK\r\n\r\n" + kVersion18 + QByteArray(70000, ';'), false, Error,
         "", ""},
        {"cut short", VersionServer::Http(200, kVersion18).chopped(5), false, Error, "", ""},
        {"refused", QByteArray(), true, Error, "", ""},
        {"no answer", QByteArray(), false, Error, "", ""},
    };
    for (const auto& c : cases) {
        // Each reply is tried as a requested and as a silent check, because the same outcome must
        // be reported differently.
        for (const bool manual : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (manual ? ", requested" : ", silent"));
            server.reply = c.reply;
            server.requests.clear();
            prompter.shown.clear();
            SetServer(QString("http://127.0.0.1:%1/").arg(c.refused ? refusedPort : server.Port()));
            // The short limit is there for the server that never answers; the others reply at once
            // over the local connection.
            Run(manual, 400);
            EXPECT_EQ(progressShown, manual);
            if (!c.refused) {
                // Exactly one request, so a failed check is not quietly repeated.
                ASSERT_EQ(server.requests.size(), 1);
                EXPECT_EQ(server.requests[0], "GET /version.txt HTTP/1.1");
            }
            // A silent check opens a dialog only when the version differs. A requested one also
            // says that the latest version is running.
            if (c.outcome == Error || (c.outcome == Latest && !manual)) {
                EXPECT_TRUE(results.isEmpty());
            } else {
                ASSERT_EQ(results.size(), 1);
                EXPECT_EQ(results[0].version, c.version);
                EXPECT_EQ(results[0].date, c.date);
                EXPECT_EQ(results[0].message, c.outcome == Newer ? kNewMessage : "You are running the latest version.");
                EXPECT_EQ(results[0].link, c.outcome == Newer ? "View the New Version" : "View Version History");
            }
            // A failure is reported only to a user who asked for the check.
            if (c.outcome == Error && manual) {
                ASSERT_EQ(prompter.shown.size(), 1);
                EXPECT_EQ(prompter.shown[0].text, kError);
                EXPECT_EQ(prompter.shown[0].caption, "Notice");
                EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Warning);
            } else {
                EXPECT_TRUE(prompter.shown.isEmpty());
            }
            // The temporary copy of the version file never outlives the check.
            EXPECT_EQ(QDir(dir.path()).entryList({"versiontmp*"}, QDir::Files), QStringList{});
        }
    }
}

// Servers that try to make the program hold without end, wait without end
// or read what is not there: each ends as a failed check, holding no more
// than the body limit.
TEST_F(UpdateCheck, HostileServersFailTheCheckWithinTheBodyLimit)
{
    constexpr qint64 kHundredMB = 100 * 1024 * 1024;
    const QByteArray good = VersionServer::Http(200, kVersion18);
    // 10000 in hex is 65536, the number of bytes that follow, so each repeat is one well-formed
    // chunk.
    const QByteArray chunk64k = "10000\r\n" + QByteArray(65536, 'y') + "\r\n";
    // The chunk size 7fffffffffffffff is the largest signed 64-bit number, and one byte is already
    // held by then, so adding the two overflows. With a stated length of 20 the body ends at
    // "Version=1." and has no ReleaseDate; with 4000 the connection closes after 46 bytes. The
    // tail of the header flood is a valid ending, so a client that read all of it would find a
    // good version file.
    const struct {
        const char* what;
        QByteArray reply;
        QByteArray repeat;
        qint64 repeatBytes;
        QByteArray tail;
        int byteEveryMs;
        bool closeAtOnce;
        bool tls; // an https address to this plain server
    } cases[] = {
        {"100 MB chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunk64k, kHundredMB,
         "0\r\n\r\n", 0, false, false},
        {"overflowing chunk sizes",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nA\r\n7fffffffffffffff\r\n",
         QByteArray(65536, 'x'), kHundredMB, "", 0, false, false},
        {"100 MB of headers", "HTTP/1.1 200 OK\r\n", "X-Pad: " + QByteArray(1000, 'a') + "\r\n", kHundredMB,
         "Content-Length: " + QByteArray::number(kVersion18.size()) + "\r\n\r\n" + kVersion18, 0, false, false},
        {"100 MB without a length", "HTTP/1.1 200 OK\r\n\r\n" + kVersion18, QByteArray(65536, ';'), kHundredMB, "",
         0, false, false},
        {"a length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n" + kVersion18,
         QByteArray(65536, ';'), kHundredMB, "", 0, false, false},
        {"a byte a second", good, "", 0, "", 1000, false, false},
        {"a NUL in a header", "HTTP/1.1 200 OK\r\nX-A: a" + QByteArray(1, '\0') + "b\r\nContent-Length: " +
             QByteArray::number(kVersion18.size()) + "\r\n\r\n" + kVersion18,
         "", 0, "", 0, false, false},
        {"a length shorter than the body", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n" + kVersion18, "", 0,
         "", 0, false, false},
        {"a length longer than the body", "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + kVersion18, "", 0,
         "", 0, false, false},
        {"a broken status line", "HTTP/1.1 2x0 OK\r\n\r\n" + kVersion18, "", 0, "", 0, false, false},
        {"an immediate close", "", "", 0, "", 0, true, false},
        {"plain text on the https port", good, "", 0, "", 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, so that no connection or timer of the case before is left
        // running.
        VersionServer server;
        server.reply = c.reply;
        server.repeat = c.repeat;
        server.repeatBytes = c.repeatBytes;
        server.tail = c.tail;
        server.byteEveryMs = c.byteEveryMs;
        server.closeAtOnce = c.closeAtOnce;
        // The client starts a TLS handshake here, which the server could not recognise as a
        // finished request.
        server.answerAnything = c.tls;
        prompter.shown.clear();
        SetServer(QString("%1://127.0.0.1:%2").arg(c.tls ? "https" : "http").arg(server.Port()));
        // The time limit is short only for the server that never finishes.
        Run(true, c.byteEveryMs > 0 ? 500 : 20000);
        EXPECT_TRUE(results.isEmpty());
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].text, kError);
        // Rules out the -1 that Run() stores when there was no thread; the upper bound alone would
        // let it through.
        EXPECT_GE(bodyHeld, 0);
        EXPECT_LE(bodyHeld, TCheckUpdateThread::kMaxReplyBytes);
    }
}

TEST_F(UpdateCheck, ASilentCheckLeavesTheProgramFreeAndASlowServerEndsIt)
{
    // An empty reply with no other setting keeps the connection open without a word, so only the
    // time limit can end the check.
    VersionServer server; // never answers
    SetServer(QString("http://127.0.0.1:%1").arg(server.Port()));
    TCheckUpdateForm form(nullptr, false);
    form.TimeoutMs = 300;
    bool finished = false;
    QObject::connect(&form, &TCheckUpdateForm::CheckFinished, [&] { finished = true; });
    form.StartCheck(); // returns at once
    // The signal must not have come within StartCheck() itself, or the caller would have been held
    // up for the whole download.
    EXPECT_FALSE(finished);
    ASSERT_TRUE(form.Thread);
    EXPECT_TRUE(form.Thread->Running());
    EXPECT_FALSE(form.isVisible());
    QEventLoop loop;
    QObject::connect(&form, &TCheckUpdateForm::CheckFinished, &loop, &QEventLoop::quit);
    // Far above the 300 ms limit of the form; reached only if that limit does not work.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(form.Thread->Success);
    EXPECT_TRUE(prompter.shown.isEmpty());
    // The default limit, read from a form that is never started: 15 seconds.
    EXPECT_EQ(TCheckUpdateForm(nullptr, true).TimeoutMs, 15000);
}

// Closing the program must not wait out a server that keeps the download
// going: a cancel ends it at once as a failed check, and a check destroyed
// mid-download delivers nothing afterwards.
TEST_F(UpdateCheck, ACancelledDownloadEndsWithoutWaitingForTheTimeLimit)
{
    VersionServer server;
    server.reply = VersionServer::Http(200, kVersion18);
    // The reply is 130 bytes long, so sending it would take over two minutes.
    server.byteEveryMs = 1000;
    SetServer(QString("http://127.0.0.1:%1").arg(server.Port()));
    {
        TCheckUpdateForm form(nullptr, false);
        // Ten minutes, longer than every wait in this test, so an end seen here can only come from
        // the cancel.
        form.TimeoutMs = 600000;
        bool finished = false;
        QObject::connect(&form, &TCheckUpdateForm::CheckFinished, [&] { finished = true; });
        form.StartCheck();
        // Once the request has arrived the download is truly under way; a cancel before that would
        // test less.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests.isEmpty(); }, 10000));
        form.Thread->Cancel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
        EXPECT_FALSE(form.Thread->Success);
        EXPECT_FALSE(form.Thread->Running());
    }
    // Declared outside the block below because the handler writes to it and it is read after the
    // thread object is gone.
    bool delivered = false;
    {
        auto thread = std::make_unique<TCheckUpdateThread>();
        thread->TimeoutMs = 600000;
        QObject::connect(thread.get(), &TCheckUpdateThread::Terminated, [&] { delivered = true; });
        // The request of the first half is still in the list and would satisfy the wait below
        // before the new download had begun.
        server.requests.clear();
        thread->Start(QString("http://127.0.0.1:%1/version.txt").arg(server.Port()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests.isEmpty(); }, 10000));
    } // destroyed mid-download
    // Lets the event loop run for a while, so that a signal still queued would be delivered and
    // noticed.
    QTest::qWait(50);
    EXPECT_FALSE(delivered);
}

TEST_F(UpdateCheck, TheResultOfASilentCheckIsCentredOnTheMainWindow)
{
    VersionServer server;
    server.reply = VersionServer::Http(200, "[General]\nVersion=1.8\nReleaseDate=Oct 1, 2014\n");
    SetServer(QString("http://127.0.0.1:%1").arg(server.Port()));
    QWidget owner;
    // Well away from the corner of the screen, so that a dialog left at a default place would not
    // pass as centred.
    owner.setGeometry(420, 260, 900, 640);
    owner.show();
    TCheckUpdateForm form(&owner, false);
    QRect shownAt;
    // Shows the dialog without blocking and notes where it landed. A silent check has no progress
    // dialog, so the result is the one recorded.
    form.ExecModal = [&](QDialog& d) {
        d.show();
        shownAt = d.geometry();
        return 0;
    };
    bool finished = false;
    QObject::connect(&form, &TCheckUpdateForm::CheckFinished, [&] { finished = true; });
    form.StartCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    ASSERT_FALSE(shownAt.isEmpty());
    // The hidden form cannot have served as the anchor for centring; the position must come from
    // the owner.
    EXPECT_FALSE(form.isVisible());
    // Horizontal and vertical distance added together; a few pixels are allowed for rounding when
    // sizes are halved.
    EXPECT_LE((shownAt.center() - owner.geometry().center()).manhattanLength(), 4)
        << shownAt.x() << "," << shownAt.y();
}

TEST_F(UpdateCheck, ARedirectIsFollowed)
{
    VersionServer target;
    target.reply = VersionServer::Http(200, kVersion18);
    VersionServer moved;
    // Points to another port, path and query, so the request the target receives shows whether all
    // three were taken over.
    moved.reply = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + QByteArray::number(target.Port()) +
                  "/files/version.txt?fresh=1\r\nContent-Length: 0\r\n\r\n";
    SetServer(QString("http://127.0.0.1:%1").arg(moved.Port()));
    Run(false);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].version, "1.8");
    ASSERT_EQ(target.requests.size(), 1);
    EXPECT_EQ(target.requests[0], "GET /files/version.txt?fresh=1 HTTP/1.1");

    // A redirect to itself ends after a few rounds.
    moved.reply = "HTTP/1.1 301 Moved\r\nLocation: /version.txt\r\nContent-Length: 0\r\n\r\n";
    // The first half left one request here, which would upset the count below.
    moved.requests.clear();
    Run(false);
    EXPECT_TRUE(results.isEmpty());
    // The first request plus one for each redirect allowed. The last answer is a redirect as well,
    // but it is no longer followed.
    EXPECT_EQ(moved.requests.size(), TCheckUpdateThread::kMaxRedirects + 1);
}

// Once a check has been on https it stays there, however it began: a
// redirect to plain http is refused, one to another https address is followed.
TEST_F(UpdateCheck, ADownloadThatWasOnHttpsNeverStepsDownToHttp)
{
    // Without TLS support in Qt neither the server nor the client side could run, so the test is
    // skipped instead of failing.
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                              dir.filePath("cert.pem")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl could not make a certificate";
    QFile certFile(dir.filePath("cert.pem"));
    QFile keyFile(dir.filePath("key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    // Used twice: as the certificate of the server and, further down, as the one the client is
    // told to trust, since it is self-signed.
    const QByteArray certPem = certFile.readAll();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certPem));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    // Passed to VersionServer, which becomes its owner. The certificate and key must be in place
    // before that, as its constructor starts to listen.
    auto* sslServer = new QSslServer;
    sslServer->setSslConfiguration(tls);
    VersionServer secure(sslServer);
    VersionServer plain;
    // Any path but /start.txt gets a good version file over plain http. A client that did step
    // down would therefore succeed, and the expected failure would catch it.
    plain.reply = VersionServer::Http(200, kVersion18);
    const QByteArray secureAt = "https://127.0.0.1:" + QByteArray::number(secure.Port());
    const QByteArray plainAt = "http://127.0.0.1:" + QByteArray::number(plain.Port());
    const auto redirect = [](const QByteArray& to) -> QByteArray {
        return "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n";
    };
    // The https server answers /version.txt with the redirect of the current case and
    // /files/version.txt with the file itself.
    plain.replyFor["GET /start.txt HTTP/1.1"] = redirect(secureAt + "/version.txt");
    secure.replyFor["GET /files/version.txt HTTP/1.1"] = VersionServer::Http(200, kVersion18);

    const struct {
        const char* what;
        QByteArray start;    // where the check begins
        QByteArray secureTo; // where the https server sends it on
        bool success;
    } cases[] = {
        {"https to https", secureAt + "/version.txt", "/files/version.txt", true},
        {"https to http", secureAt + "/version.txt", plainAt + "/version.txt", false},
        {"http to https to https", plainAt + "/start.txt", "/files/version.txt", true},
        {"http to https to http", plainAt + "/start.txt", plainAt + "/version.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case runs from /start.txt on http to /version.txt on https, whose answer points
        // back to http; there it must stop.
        secure.reply = redirect(c.secureTo);
        secure.requests.clear();
        plain.requests.clear();
        TCheckUpdateThread thread;
        // Set before Start(), or the download would meet a certificate it has no reason to accept.
        thread.TrustedCertificates = certPem;
        bool finished = false;
        QObject::connect(&thread, &TCheckUpdateThread::Terminated, [&] { finished = true; });
        thread.Start(QString::fromLatin1(c.start));
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
        EXPECT_EQ(thread.Success, c.success);
        // Plain http is asked only where the check began there.
        const bool startedPlain = c.start.startsWith("http:");
        // In the refused cases this also shows that /version.txt was never asked of the http
        // server, not merely that its answer was thrown away.
        EXPECT_EQ(plain.requests, startedPlain ? QList<QByteArray>{"GET /start.txt HTTP/1.1"} : QList<QByteArray>{});
        // A check that succeeds asks the https server for the redirect and then for the file; a
        // refused one asks only once.
        EXPECT_EQ(secure.requests.size(), c.success ? 2 : 1);
        if (c.success) {
            EXPECT_EQ(thread.Version, "1.8");
        }
    }
}

TEST_F(UpdateCheck, AServerAddressThatIsNoWebAddressCountsAsUnset)
{
    // Empty, without a scheme, a file path, and a scheme other than http or https.
    for (const char* address : {"", "www.example.org", "/srv/updates", "ftp://example.org"}) {
        SCOPED_TRACE(address);
        SetServer(address);
        prompter.shown.clear();
        // The silent check has to keep quiet about the setting; the requested one after it names
        // the setting and shows no progress dialog. The prompts need no clearing in between, as
        // the first run must leave none.
        Run(false);
        EXPECT_TRUE(prompter.shown.isEmpty());
        Run(true);
        EXPECT_FALSE(progressShown);
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].text, endpoints::NotSetMessage("UpdateServerAddress"));
    }
}

TEST_F(UpdateCheck, WebLinksOpenTheSettingOrSayItIsMissing)
{
    outputtest::RecordingLauncher shell;
    SetShellLauncher(&shell);
    {
        // The block closes the file, so its text is on disk before the links read it.
        QFile f(endpoints::FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Endpoints]\nHomePageAddress=https://home.example/\nVersionHistoryPage=\n");
    }
    OpenHomePage();
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0], QUrl("https://home.example/"));

    TCheckUpdateResultForm result;
    // VersionHistoryPage is present but empty, which counts the same as missing: a prompt names it
    // and no second address is opened.
    result.sWebLabel1Click();
    EXPECT_EQ(shell.opened.size(), 1);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("VersionHistoryPage"));
    SetShellLauncher(nullptr);
}

TEST_F(UpdateCheck, OnlyHttpAndHttpsAddressesAreOpened)
{
    outputtest::RecordingLauncher shell;
    SetShellLauncher(&shell);
    // The working folder belongs to the whole process, so it is remembered here and set back at
    // the end.
    const QDir here = QDir::current();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // A file of the address's name in the working folder must never be what opens.
    QFile(dir.path() + "/www.example.org").open(QIODevice::WriteOnly);
    const struct {
        const char* setting;
        const char* opened; // nullptr: "not set"
    } cases[] = {
        {"https://home.example/", "https://home.example/"},
        {"HTTP://home.example/a?b=c", "http://home.example/a?b=c"},
        {"www.example.org", nullptr},
        {"example.org/index.html", nullptr},
        {"file:///etc/passwd", nullptr},
        {"mailto:someone@example.org", nullptr},
        {"https://", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        shell.opened.clear();
        prompter.shown.clear();
        QFile f(endpoints::FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Endpoints]\nHomePageAddress=") + c.setting + "\n");
        // Closed by hand because the file object lives until the end of the round, while
        // OpenHomePage() needs the setting on disk now.
        f.close();
        OpenHomePage();
        if (c.opened) {
            ASSERT_EQ(shell.opened.size(), 1);
            EXPECT_EQ(shell.opened[0], QUrl(c.opened));
            EXPECT_TRUE(prompter.shown.isEmpty());
        } else {
            // A refused address must lead to the prompt and also leave the launcher untouched.
            EXPECT_TRUE(shell.opened.isEmpty());
            ASSERT_EQ(prompter.shown.size(), 1);
            EXPECT_EQ(prompter.shown[0].text, endpoints::NotSetMessage("HomePageAddress"));
        }
    }
    QDir::setCurrent(here.path());
    // The launcher is local to this test, so the global pointer must not keep pointing to it.
    SetShellLauncher(nullptr);
}

} // namespace
