// The how-to-use window: its pages, the key tables and links that open windows.
#include "documents/ProjectDir.h"
#include "editor/EditorTestSupport.h"
#include "output/HowToUseFormUnit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>


namespace {

// The browser's settings must be in place before the test's application
// object exists.
const bool g_webEnginePrepared = [] {
    // The initialiser of a namespace-scope constant runs before main, which is what puts this call
    // ahead of the application object. The returned value only gives the constant something to
    // hold, and the first test asserts it.
    THowToUseForm::PrepareWebEngine();
    return true;
}();

// Flattens a table to one "event | key" string per row, so a single comparison covers row count,
// order and text. Both cells of a row must be filled, because item() returns null for an unset
// cell.
QStringList Rows(const QTableWidget* list)
{
    QStringList rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows << list->item(r, 0)->text() + " | " + list->item(r, 1)->text();
    return rows;
}

class HowToUse : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteProjectDir();
        ProjectDir().SetAppDataDir(dir.path());
        const QString from = QString(GRINVALE_RESOURCES_DIR) + "/appdata/HowToUse";
        // Creates HowToUse and pictures in one call. It has to come before the copying, since
        // QFile::copy does not create folders. The listing below takes plain files only, so
        // pictures stays empty.
        QDir().mkpath(dir.path() + "/HowToUse/pictures");
        for (const QString& name : QDir(from).entryList(QDir::Files))
            QFile::copy(from + "/" + name, dir.path() + "/HowToUse/" + name);
    }
    // Runs before the fixture's members are destroyed, so the temporary folder still exists here.
    void TearDown() override { DeleteProjectDir(); }
    QTemporaryDir dir;
};

TEST_F(HowToUse, PagesAndKeyTables)
{
    ASSERT_TRUE(g_webEnginePrepared);
    THowToUseForm form;
    EXPECT_EQ(form.windowTitle(), "How to use Grinvale");
    EXPECT_EQ(form.size(), QSize(809, 563));
    EXPECT_EQ(form.sPageControl1->tabText(0), "Video Tutorial");
    EXPECT_EQ(form.sPageControl1->tabText(1), "Shortcut Key");
    EXPECT_EQ(form.sPageControl1->tabPosition(), QTabWidget::East);
    // The tutorial is loaded at once, whichever page is shown.
    EXPECT_EQ(form.Address, QUrl::fromLocalFile(dir.path() + "/HowToUse/how-to-use-grinvale.html").toString());
    // No event loop has run yet, so this checks the address the view was given, not that the page
    // arrived.
    EXPECT_EQ(form.CppWebBrowser1->url().toLocalFile(), dir.path() + "/HowToUse/how-to-use-grinvale.html");

    form.SelectPage(1);
    EXPECT_EQ(form.sPageControl1->currentIndex(), 1);
    form.SelectPage(0);
    EXPECT_EQ(form.sPageControl1->currentIndex(), 0);

    for (const QTableWidget* list : {form.sListView1, form.sListView2, form.sListView3}) {
        EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Event");
        EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Shortcut Key");
        EXPECT_EQ(list->columnWidth(0), 200);
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    }
    EXPECT_EQ(Rows(form.sListView1),
              (QStringList{"New Project | Ctrl + N", "Open Project | Ctrl + O", "Close Project | Ctrl + W",
                           "Save Project as | Ctrl + Shift + S", "Save Project | Ctrl + S", "Print | Ctrl + P",
                           "Exit | Ctrl + Q"}));
    EXPECT_EQ(Rows(form.sListView2),
              (QStringList{"Layer Delete | Delete", "Layer Rotate Left | PgUp", "Layer Rotate Right | PgDn",
                           "Layer Zoom In | Home or +", "Layer Zoom Out | End or -", "Layer Up | Up",
                           "Layer Down | Down", "Layer Left | Left", "Layer Right | Right"}));
    EXPECT_EQ(Rows(form.sListView3), (QStringList{"Zoom In | Ctrl + +", "Zoom Out | Ctrl + -",
                                                  "Zoom Fit | Ctrl + 0", "Preview | Space"}));

    form.show();
    QSignalSpy finished(&form, &QDialog::finished);
    // The key goes to the table, not the dialog: the table leaves Escape unhandled, it passes up
    // to the dialog, and the dialog's reject emits finished.
    QTest::keyClick(form.sListView1, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(HowToUse, TheTutorialLoadsAndItsLinksOpenWindows)
{
    THowToUseForm form;
    form.show();
    // The result of the load arrives through the event loop, which first runs inside wait(), so a
    // spy attached after show() still catches it.
    QSignalSpy loaded(form.CppWebBrowser1, &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    // loadFinished is also emitted for a failed load; its argument tells the two apart.
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(form.CppWebBrowser1->title(), "How to use Grinvale");

    // The page's own new-window link.
    form.CppWebBrowser1->page()->runJavaScript(
        "document.querySelector('a[target=_blank]').click();");
    // runJavaScript returns before the script has run, so the new window has to be polled for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.OpenedWindows().size() == 1; }, 30000));
    QWebEngineView* opened = form.OpenedWindows().front();
    // The window can be listed before its address is set, hence a second wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened->url().toString().endsWith("/HowToUse/more-tips.html"); }, 30000))
        << opened->url().toString().toStdString();
    EXPECT_TRUE(opened->isWindow());
    EXPECT_TRUE(opened->isVisible());
    opened->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.OpenedWindows().empty(); }, 5000));
}

TEST_F(HowToUse, AWindowOpenedByALinkDoesNotKeepTheProgramRunning)
{
    // The program's main window; the how-to window reads its pages from the
    // test's folder.
    editortest::Editor editor;
    ProjectDir().SetAppDataDir(dir.path());
    // Becomes null when the view is deleted, so it can be tested after the how-to window is gone
    // and again after the program has ended.
    QPointer<QWebEngineView> opened;
    {
        THowToUseForm form(editor.form.get());
        form.show();
        QSignalSpy loaded(form.CppWebBrowser1, &QWebEngineView::loadFinished);
        ASSERT_TRUE(loaded.wait(30000));
        form.CppWebBrowser1->page()->runJavaScript("document.querySelector('a[target=_blank]').click();");
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.OpenedWindows().size() == 1; }, 30000));
        opened = form.OpenedWindows().front();
    }
    // The link's window outlives the how-to window.
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->isVisible());

    // Closing the main window ends the program with the link's window still
    // open, and that window goes with it.
    bool stillRunning = false;
    // Queued so that the close happens inside exec(); a quit requested before the loop starts
    // would have no effect.
    QTimer::singleShot(0, editor.form.get(), [&] { editor.form->close(); });
    QTimer::singleShot(10000, qApp, [&] {
        stillRunning = true;
        QApplication::quit();
    });
    // Returns either because closing the main window ended the loop or because ten seconds passed,
    // and stillRunning tells which. A failure therefore shows as a failed check, not a hang.
    QApplication::exec();
    EXPECT_FALSE(stillRunning);
    EXPECT_FALSE(editor.form->isVisible());
    // Null means the link's window was deleted, not merely hidden.
    EXPECT_FALSE(opened);
}

} // namespace
