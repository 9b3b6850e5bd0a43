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
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Answers every request with one canned reply; an empty reply never answers.
class VersionServer : public QObject {
public:
    QByteArray reply;
    QList<QByteArray> requests;

    VersionServer()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    buffer_ += socket->readAll();
                    if (!buffer_.contains("\r\n\r\n"))
                        return;
                    requests << buffer_.left(buffer_.indexOf("\r\n"));
                    buffer_.clear();
                    if (!reply.isEmpty()) {
                        socket->write(reply);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }

    static QByteArray Http(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
               "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

private:
    QTcpServer server_;
    QByteArray buffer_;
};

struct Shown {
    QString version, date, message, link;
};

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteProjectDir();
        ProjectDir().SetAppDataDir(dir.path());
        ProjectDir().Version = "1.72";
        ProjectDir().BuildDate = "Sep 15, 2014";
    }
    void TearDown() override { DeleteProjectDir(); }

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
        auto form = std::make_unique<TCheckUpdateForm>(nullptr, manual);
        form->TimeoutMs = timeoutMs;
        bool finished = false;
        QObject::connect(form.get(), &TCheckUpdateForm::CheckFinished, [&] { finished = true; });
        TCheckUpdateForm* f = form.get();
        form->ExecModal = [&, f](QDialog& d) {
            if (&d == f) {
                progressShown = true;
                EXPECT_EQ(d.windowTitle(), "Checking for New Updates");
                QEventLoop loop;
                QObject::connect(f, &TCheckUpdateForm::CheckFinished, &loop, &QEventLoop::quit);
                QTimer::singleShot(20000, &loop, &QEventLoop::quit);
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
                EXPECT_EQ(r->sLabelFX4->textFormat(), Qt::PlainText);
                results.append({r->sLabelFX4->text(), r->sLabelFX6->text(), r->sLabel2->text(), r->LinkCaption()});
            }
            return 0;
        };
        form->StartCheck();
        for (int i = 0; i < 2000 && !finished; ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_TRUE(finished);
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
    QList<Shown> results;
    bool progressShown = false;
};

const QByteArray kVersion18 = "[General]\nVersion=1.8\nReleaseDate=Oct 1, 2014\n";

// body in chunks of at most size bytes, with the last chunk.
QByteArray Chunked(const QByteArray& body, int size)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += size) {
        const QByteArray piece = body.mid(at, size);
        out += QByteArray::number(piece.size(), 16) + ";x=y\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

const char* const kNewMessage =
    "A new version is available.\nPlease go to the following link and download the latest version!";
const char* const kError = "Check error, Please check your network connection.";

TEST_F(UpdateCheck, ResponseTable)
{
    VersionServer server;
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    enum Outcome { Latest, Newer, Error };
    const struct {
        const char* what;
        QByteArray reply; // empty: the server never answers
        bool refused;
        Outcome outcome;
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
        {"header past the limit",
         "HTTP/1.1 200 OK\r\n" + QByteArray("X-Pad: ") + QByteArray(20000, 'a') + "\r\nContent-Length: " +
             QByteArray::number(kVersion18.size()) + "\r\n\r\n" + kVersion18,
         false, Error, "", ""},
        {"cut short", VersionServer::Http(200, kVersion18).chopped(5), false, Error, "", ""},
        {"refused", QByteArray(), true, Error, "", ""},
        {"no answer", QByteArray(), false, Error, "", ""},
    };
    for (const auto& c : cases) {
        for (const bool manual : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (manual ? ", requested" : ", silent"));
            server.reply = c.reply;
            server.requests.clear();
            prompter.shown.clear();
            SetServer(QString("http://127.0.0.1:%1/").arg(c.refused ? refusedPort : server.Port()));
            Run(manual, 400);
            EXPECT_EQ(progressShown, manual);
            if (!c.refused) {
                ASSERT_EQ(server.requests.size(), 1);
                EXPECT_EQ(server.requests[0], "GET /version.txt HTTP/1.1");
            }
            if (c.outcome == Error || (c.outcome == Latest && !manual)) {
                EXPECT_TRUE(results.isEmpty());
            } else {
                ASSERT_EQ(results.size(), 1);
                EXPECT_EQ(results[0].version, c.version);
                EXPECT_EQ(results[0].date, c.date);
                EXPECT_EQ(results[0].message, c.outcome == Newer ? kNewMessage : "You are running the latest version.");
                EXPECT_EQ(results[0].link, c.outcome == Newer ? "View the New Version" : "View Version History");
            }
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

TEST_F(UpdateCheck, ASilentCheckLeavesTheProgramFreeAndASlowServerEndsIt)
{
    VersionServer server; // never answers
    SetServer(QString("http://127.0.0.1:%1").arg(server.Port()));
    TCheckUpdateForm form(nullptr, false);
    form.TimeoutMs = 300;
    bool finished = false;
    QObject::connect(&form, &TCheckUpdateForm::CheckFinished, [&] { finished = true; });
    form.StartCheck(); // returns at once
    EXPECT_FALSE(finished);
    ASSERT_TRUE(form.Thread);
    EXPECT_TRUE(form.Thread->Running());
    EXPECT_FALSE(form.isVisible());
    QEventLoop loop;
    QObject::connect(&form, &TCheckUpdateForm::CheckFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(form.Thread->Success);
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(TCheckUpdateForm(nullptr, true).TimeoutMs, 15000);
}

TEST_F(UpdateCheck, TheResultOfASilentCheckIsCentredOnTheMainWindow)
{
    VersionServer server;
    server.reply = VersionServer::Http(200, "[General]\nVersion=1.8\nReleaseDate=Oct 1, 2014\n");
    SetServer(QString("http://127.0.0.1:%1").arg(server.Port()));
    QWidget owner;
    owner.setGeometry(420, 260, 900, 640);
    owner.show();
    TCheckUpdateForm form(&owner, false);
    QRect shownAt;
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
    EXPECT_FALSE(form.isVisible());
    EXPECT_LE((shownAt.center() - owner.geometry().center()).manhattanLength(), 4)
        << shownAt.x() << "," << shownAt.y();
}

TEST_F(UpdateCheck, ARedirectIsFollowed)
{
    VersionServer target;
    target.reply = VersionServer::Http(200, kVersion18);
    VersionServer moved;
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
    moved.requests.clear();
    Run(false);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(moved.requests.size(), TCheckUpdateThread::kMaxRedirects + 1);
}

TEST_F(UpdateCheck, AServerAddressThatIsNoWebAddressCountsAsUnset)
{
    for (const char* address : {"", "www.example.org", "/srv/updates", "ftp://example.org"}) {
        SCOPED_TRACE(address);
        SetServer(address);
        prompter.shown.clear();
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
        QFile f(endpoints::FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Endpoints]\nHomePageAddress=https://home.example/\nVersionHistoryPage=\n");
    }
    OpenHomePage();
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0], QUrl("https://home.example/"));

    TCheckUpdateResultForm result;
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
        f.close();
        OpenHomePage();
        if (c.opened) {
            ASSERT_EQ(shell.opened.size(), 1);
            EXPECT_EQ(shell.opened[0], QUrl(c.opened));
            EXPECT_TRUE(prompter.shown.isEmpty());
        } else {
            EXPECT_TRUE(shell.opened.isEmpty());
            ASSERT_EQ(prompter.shown.size(), 1);
            EXPECT_EQ(prompter.shown[0].text, endpoints::NotSetMessage("HomePageAddress"));
        }
    }
    QDir::setCurrent(here.path());
    SetShellLauncher(nullptr);
}

} // namespace
