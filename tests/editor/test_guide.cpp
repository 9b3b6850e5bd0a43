// Tips beside the main window, and the help and update commands' routes.
#include "MainRoadFixture.h"

#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "editor/menuUnit.h"
#include "output/CheckUpdateFormResultUnit.h"
#include "output/CheckUpdateFormUnit.h"
#include "output/HowToUseFormUnit.h"
#include "output/PngFormUnit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>
#include <QMoveEvent>
#include <QToolButton>

#include <utility>

using namespace editortest;

namespace {

// The how-to-use window's browser needs its settings before the application.
const bool g_webEnginePrepared = [] {
    THowToUseForm::PrepareWebEngine();
    return true;
}();

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A main window whose application-data folder holds two tip pictures of
// 300 x 100 and 200 x 80, with tips on or off at start.
struct TipEditor {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    explicit TipEditor(bool showTips)
    {
        const QString appData = dir.path() + "/appdata";
        QDir().mkpath(appData + "/Resource/Tips");
        QImage tip0(300, 100, QImage::Format_ARGB32);
        tip0.fill(QColor(255, 200, 0, 128));
        tip0.save(appData + "/Resource/Tips/0.png");
        QImage tip1(200, 80, QImage::Format_ARGB32);
        tip1.fill(Qt::blue);
        tip1.save(appData + "/Resource/Tips/1.png");
        WriteFile(appData + "/Options.ini",
                  QByteArray("[Options]\nCheckUpdateStart=0\nShowTips=") + (showTips ? "1" : "0") + "\n");
        form = std::make_unique<TForm1>(TestStartup(dir));
        form->setGeometry(100, 50, 1000, 700);
        form->show();
        QApplication::processEvents();
    }
    TPngForm* Tip() const { return qobject_cast<TPngForm*>(form->TipForm.data()); }
};

// Moves the main window and tells it so, as the window system does (the
// offscreen platform does not report moves of its own).
void MoveMain(TForm1& form, QPoint by)
{
    const QPoint old = form.pos();
    form.move(old + by);
    QMoveEvent moved(form.pos(), old);
    QApplication::sendEvent(&form, &moved);
}

TEST(Tips, PlaceAndFollowTheMainWindow)
{
    TipEditor e(true);
    // Tip 0 comes with the showing when tips are on.
    TPngForm* tip = e.Tip();
    ASSERT_TRUE(tip);
    // Distances are kept from the outer frame of the main window.
    const int W = e.form->frameGeometry().width();
    const struct {
        int index;
        QSize size;
        int dx, dy; // from the main window's left and top
    } cases[] = {
        {0, QSize(300, 100), W - 300 - 160, 120},
        {1, QSize(200, 80), 150, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        e.form->ShowTipWindow(c.index);
        tip = e.Tip();
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->size(), c.size);
        EXPECT_TRUE(tip->isVisible());
        const QPoint origin = e.form->frameGeometry().topLeft();
        EXPECT_EQ(tip->pos(), origin + QPoint(c.dx, c.dy));
        MoveMain(*e.form, QPoint(10, 0));
        EXPECT_EQ(tip->pos(), e.form->frameGeometry().topLeft() + QPoint(c.dx, c.dy));
        // Hidden by a click, it still follows.
        Press(tip, QPoint(5, 5));
        EXPECT_FALSE(tip->isVisible());
        MoveMain(*e.form, QPoint(0, 7));
        EXPECT_EQ(tip->pos(), e.form->frameGeometry().topLeft() + QPoint(c.dx, c.dy));
    }
    // Only one tip at a time; closing frees it.
    EXPECT_EQ(e.form->findChildren<TPngForm*>().size(), 1);
    e.form->CloseTipWindow();
    EXPECT_FALSE(e.form->TipForm);
    EXPECT_TRUE(e.form->findChildren<TPngForm*>().isEmpty());
}

TEST(Tips, FadeInAndAlphaTable)
{
    const struct {
        int percent, alpha;
    } alphas[] = {{0, 0}, {20, 50}, {40, 101}, {60, 152}, {80, 203}, {100, 254}, {150, 254}, {-5, 254}, {50, 127}};
    for (const auto& a : alphas)
        EXPECT_EQ(TPngForm::ConstantAlpha(a.percent), a.alpha) << a.percent;

    TipEditor e(true);
    TPngForm* tip = e.Tip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->Alpha(), 0);
    EXPECT_TRUE(tip->Timer1->isActive());
    EXPECT_EQ(tip->Timer1->interval(), 100);
    EXPECT_EQ(tip->windowOpacity(), 0.0);
    for (int alpha : {50, 101, 152, 203, 254}) {
        tip->Timer1Timer();
        EXPECT_EQ(tip->Alpha(), alpha);
        EXPECT_NEAR(tip->windowOpacity(), alpha / 255.0, 0.01);
    }
    EXPECT_FALSE(tip->Timer1->isActive());
    EXPECT_TRUE(tip->UpdateLayered(150));
    EXPECT_EQ(tip->Alpha(), 254);
}

TEST(Tips, TheWindowHasThePicturesShape)
{
    // A bubble: opaque in the middle, a faint shadow below it, clear around.
    QTemporaryDir dir;
    QImage picture(60, 40, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.fillRect(10, 5, 40, 20, QColor(250, 240, 200));
    p.fillRect(12, 25, 40, 6, QColor(0, 0, 0, 60));
    p.end();
    const QString path = dir.path() + "/tip.png";
    ASSERT_TRUE(picture.save(path));

    TPngForm tip(nullptr, path);
    const QRegion shape = tip.mask();
    for (QPoint inside : {QPoint(10, 5), QPoint(30, 15), QPoint(49, 24)})
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
    for (QPoint outside : {QPoint(0, 0), QPoint(9, 5), QPoint(30, 28), QPoint(59, 39)})
        EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();

    // A picture without alpha is its whole rectangle.
    EXPECT_EQ(TPngForm::ShapeOf(QImage(30, 20, QImage::Format_RGB32)), QRegion(0, 0, 30, 20));
}

TEST(Tips, OffAtStartAndMissingPictures)
{
    TipEditor e(false);
    EXPECT_FALSE(e.form->TipForm);
    QFile::remove(e.form->ProjectDirRef->AppDataDir + "/Resource/Tips/1.png");
    e.form->ShowTipWindow(1);
    ASSERT_TRUE(e.Tip());
    EXPECT_FALSE(e.Tip()->UpdateLayered(100));
    EXPECT_EQ(e.Tip()->size(), QSize(0, 0));
}

// The tip goes with the main window: while the wizard runs with the main
// window hidden, the tip shown before is hidden and one asked for meanwhile
// (a template loaded in the wizard) waits; neither stands over the wizard.
// The tip is back with the main window.
TEST(Tips, GoWithTheMainWindowWhileTheWizardRuns)
{
    TipEditor e(true);
    ASSERT_TRUE(e.Tip());
    ASSERT_TRUE(e.Tip()->isVisible());
    bool ran = false;
    e.form->ExecModal = [&](QDialog&) {
        EXPECT_FALSE(e.form->isVisible());
        EXPECT_FALSE(e.Tip() && e.Tip()->isVisible());
        e.form->ShowTipWindow(1);
        EXPECT_TRUE(e.Tip());
        EXPECT_FALSE(e.Tip() && e.Tip()->isVisible());
        ran = true;
        return int(QDialog::Rejected);
    };
    e.form->RunWizard();
    EXPECT_TRUE(ran);
    ASSERT_TRUE(e.Tip());
    EXPECT_TRUE(e.Tip()->isVisible());

    // Hidden and shown again by other means (minimised and restored), too.
    e.form->ShowTipWindow(1);
    e.form->hide();
    EXPECT_FALSE(e.Tip()->isVisible());
    e.form->show();
    EXPECT_TRUE(e.Tip()->isVisible());
}

TEST(Tips, ATemplateShowsTip1AndAFaceInTheHoleClosesIt)
{
    MainRoad e;
    TForm1& f = *e.form;
    QImage tip(120, 60, QImage::Format_ARGB32);
    tip.fill(Qt::green);
    QDir().mkpath(f.ProjectDirRef->AppDataDir + "/Resource/Tips");
    ASSERT_TRUE(tip.save(f.ProjectDirRef->AppDataDir + "/Resource/Tips/1.png"));

    e.Load(400, 300, QRect(150, 100, 100, 120));
    EXPECT_FALSE(f.TipForm); // tips are off
    f.ProjectDirRef->ShowTips = true;
    e.Load(400, 300, QRect(150, 100, 100, 120), 0, false, "second.png");
    auto* shown = qobject_cast<TPngForm*>(f.TipForm.data());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->DockLeft);
    EXPECT_EQ(shown->size(), QSize(120, 60));

    f.SetFaceInHole(e.Photo("face.png", 60, 80));
    ASSERT_EQ(f.Header.FaceLayerIndex, 1);
    EXPECT_FALSE(f.TipForm);
}

TEST(GuideCommands, HowToUsePagesFromTheButtonAndTheMenu)
{
    ASSERT_TRUE(g_webEnginePrepared);
    Editor e;
    TmenuForm menu(e.form.get());
    QList<int> pages;
    e.form->ExecModal = [&](QDialog& d) {
        if (auto* h = qobject_cast<THowToUseForm*>(&d)) {
            EXPECT_EQ(h->windowTitle(), "How to use Grinvale");
            pages << h->sPageControl1->currentIndex();
        }
        return 0;
    };
    TForm1::ClickButton(e.form->sSpeedButton14);
    menu.Howtouse1->trigger();
    menu.ShortcutKey1->trigger();
    EXPECT_EQ(pages, (QList<int>{0, 0, 1}));
}

TEST(GuideCommands, TheMenuAndTitleButtonRunARequestedCheck)
{
    Editor e;
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    TmenuForm menu(e.form.get());
    WriteFile(e.form->ProjectDirRef->AppDataDir + "/Endpoints.ini", "[Endpoints]\nUpdateServerAddress=\n");
    // Without an update server a requested check says so.
    menu.C1->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("UpdateServerAddress"));

    // A refused connection: the progress dialog, then the error message.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    WriteFile(e.form->ProjectDirRef->AppDataDir + "/Endpoints.ini",
              QString("[Endpoints]\nUpdateServerAddress=http://127.0.0.1:%1\n").arg(port).toUtf8());
    prompter.shown.clear();
    int progress = 0;
    e.form->ExecModal = [&](QDialog& d) {
        if (auto* check = qobject_cast<TCheckUpdateForm*>(&d)) {
            ++progress;
            EXPECT_TRUE(check->Manual);
            QEventLoop loop;
            QObject::connect(check, &TCheckUpdateForm::CheckFinished, &loop, &QEventLoop::quit);
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return 0;
    };
    TForm1::ClickButton(e.form->sBitBtn9);
    EXPECT_EQ(progress, 1);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "Check error, Please check your network connection.");
}

// Answers each request for the version file with a newer version, at once
// or, while held, only when released.
class VersionFileServer : public QObject {
public:
    bool hold = false;

    VersionFileServer()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    if (hold)
                        held_ << socket;
                    else
                        Answer(socket);
                });
            }
        });
    }
    QString Address() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
    bool Asked() const { return !held_.isEmpty(); }
    void Release()
    {
        hold = false;
        for (QTcpSocket* socket : std::exchange(held_, {}))
            Answer(socket);
    }

private:
    static void Answer(QTcpSocket* socket)
    {
        const QByteArray body = "[General]\nVersion=9.9\nReleaseDate=Jan 1, 2030\n";
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QList<QTcpSocket*> held_;
};

// The start-up check finds a newer version while a requested check waits
// for a slow server: its result stands over the requested check's progress
// dialog. The requested check then ends and goes away while that result is
// still up; the result stays up until the user closes it.
TEST(GuideCommands, AResultStaysUpWhenTheCheckItStandsOverGoes)
{
    Editor e;
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    TForm1& f = *e.form;
    VersionFileServer slow, fast;
    slow.hold = true;
    const auto setServer = [&](const VersionFileServer& server) {
        WriteFile(f.ProjectDirRef->AppDataDir + "/Endpoints.ini",
                  ("[Endpoints]\nUpdateServerAddress=" + server.Address() + "\n").toUtf8());
    };
    setServer(slow);
    QPointer<TCheckUpdateForm> requested;
    QPointer<QDialog> silentResult;
    int step = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        switch (step) {
        case 0: // the requested check waits: the main window is shown again
            if (!(requested = qobject_cast<TCheckUpdateForm*>(top)) || !slow.Asked())
                return;
            setServer(fast);
            f.ProjectDirRef->CheckUpdateStart = true;
            f.hide();
            f.show();
            ++step;
            break;
        case 1: // the silent check's result is up: the slow server answers
            if (!qobject_cast<TCheckUpdateResultForm*>(top))
                return;
            silentResult = qobject_cast<QDialog*>(top);
            slow.Release();
            ++step;
            break;
        case 2: // the requested check's result over it is closed
            if (!qobject_cast<TCheckUpdateResultForm*>(top) || top == silentResult)
                return;
            static_cast<QDialog*>(top)->accept();
            ++step;
            break;
        case 3: // the requested check has gone; the silent result is still up
            if (requested)
                return;
            ASSERT_TRUE(silentResult);
            EXPECT_TRUE(silentResult->isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), silentResult.data());
            silentResult->accept();
            ++step;
            break;
        default:
            break;
        }
    });
    driver.start(10);
    TForm1::ClickButton(f.sBitBtn9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return step == 4 && !silentResult; }, 30000)) << "at step " << step;
    QTest::qWait(20);
    EXPECT_TRUE(f.findChildren<TCheckUpdateForm*>().isEmpty());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

} // namespace
