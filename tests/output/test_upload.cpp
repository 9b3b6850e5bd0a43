// The photo upload: the picture is written beside the page before the page
// opens, and our page loads in a real embedded browser, with and without a
// connection to the service it talks to.
#include "output/UploadPage.h"
#include "output/web/FaceBookFormUnit.h"

#include "editor/EditorTestSupport.h"
#include "documents/ProjectDir.h"
#include "imaging/PictureIO.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(UploadPage, PictureIsWrittenBeforeThePageOpensAndRewrittenEachTime)
{
    editortest::Editor editor;
    editor.LoadComposition(120, 90);
    TForm1& f = *editor.form;
    const QString picture = UploadPicturePath(f.ProjectDirRef->AppDataDir);
    QList<QSize> seen;
    f.ShowFaceBookFormHook = [&] {
        int w = 0, h = 0;
        EXPECT_TRUE(imaging::PictureSize(picture.toStdString(), w, h));
        seen << QSize(w, h);
    };
    QFile::remove(picture);
    f.FacebookClick();
    f.Header.OutputWidth = 60;
    f.Header.OutputHeight = 45;
    f.FacebookClick();
    EXPECT_EQ(seen, (QList<QSize>{QSize(120, 90), QSize(60, 45)}));
    EXPECT_TRUE(picture.endsWith("/Facebook/upload.jpg"));
    // The program registers the real dialog when it starts.
    EXPECT_TRUE(bool(CurrentFaceBookFormRunner()));
}

// Waits (processing events) until done() or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

QVariant RunScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool finished = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        finished = true;
    });
    WaitFor([&] { return finished; }, 10000);
    return result;
}

TEST(UploadPage, DialogOpensCentredOnTheScreenWhoeverOpensIt)
{
    QWidget owner;
    owner.setGeometry(0, 0, 300, 200);
    owner.show();
    QTemporaryDir dir;
    TFaceBookForm form(&owner, dir.path());
    form.show();
    QApplication::processEvents();
    // Within the window frame's few pixels of the screen's centre.
    const QPoint off = form.geometry().center() - form.screen()->availableGeometry().center();
    EXPECT_LE(off.manhattanLength(), 12) << off.x() << "," << off.y();
}

// Escape closes the window when it comes up, and only an Escape pressed in
// it: the release of one that closed a note over it leaves it open.
TEST(UploadPage, EscapeClosesOnlyWhenPressedInTheWindow)
{
    QTemporaryDir dir;
    TFaceBookForm form(nullptr, dir.path());
    form.show();
    QKeyEvent upFromNote(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &upFromNote);
    EXPECT_TRUE(form.isVisible());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &down);
    EXPECT_TRUE(form.isVisible()) << "Escape acts on its release";
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &up);
    EXPECT_FALSE(form.isVisible());
}

TEST(UploadPage, OurPageLoadsInTheEmbeddedBrowser)
{
    if (::geteuid() == 0)
        ASSERT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Facebook"));
    ASSERT_TRUE(QFile::copy(GRINVALE_RESOURCES_DIR "/appdata/Facebook/upload.html", UploadPagePath(dir.path())));
    imaging::Layer picture;
    picture.reset(64, 48, imaging::MakePixel(30, 120, 200), 255);
    ASSERT_TRUE(imaging::SavePicture(UploadPicturePath(dir.path()).toStdString(), picture));

    TFaceBookForm form(nullptr, dir.path());
    EXPECT_EQ(form.windowTitle(), "Upload Photo to Facebook");
    form.show();
    EXPECT_TRUE(form.sBitBtn3->isVisible());
    QSignalSpy loaded(form.CppWebBrowser1, &QWebEngineView::loadFinished);
    form.sBitBtn2->click(); // "Restart" before "Start" does the same
    EXPECT_FALSE(form.sBitBtn3->isVisible());
    ASSERT_TRUE(WaitFor([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(form.CppWebBrowser1->title(), "Upload Photo to Facebook");
    QWebEnginePage* page = form.CppWebBrowser1->page();
    ASSERT_TRUE(WaitFor([&] { return RunScript(page, "document.getElementById('photo').complete").toBool(); },
                        10000));
    EXPECT_EQ(RunScript(page, "document.getElementById('photo').naturalWidth").toInt(), 64);

    // No connection: the page says so itself and nothing hangs.
    QUrl offline = QUrl::fromLocalFile(UploadPagePath(dir.path()));
    offline.setQuery("probe=http://127.0.0.1:1/");
    loaded.clear();
    form.CppWebBrowser1->load(offline);
    ASSERT_TRUE(WaitFor([&] { return !loaded.isEmpty(); }, 30000));
    EXPECT_TRUE(WaitFor(
        [&] { return RunScript(page, "document.getElementById('status').className").toString() == "offline"; },
        15000));
    EXPECT_TRUE(RunScript(page, "document.getElementById('status').textContent")
                    .toString()
                    .contains("check your network connection"));
}

} // namespace
