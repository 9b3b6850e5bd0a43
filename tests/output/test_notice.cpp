// The "Save Completed" notice: where it sits, when it goes (timer ticks
// driven by the test), and that only a save that wrote its file shows one.
#include "output/OpenFileFormUnit.h"

#include "editor/EditorTestSupport.h"
#include "documents/Prompt.h"
#include "documents/ShellHelpers.h"
#include "output/RecordingLauncher.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(SaveNotice, SitsSixPixelsInFromTheWorkAreasBottomRight)
{
    EXPECT_EQ(TOpenFileForm::NoticePosition(QRect(0, 0, 1600, 960), QSize(337, 113)), QPoint(1257, 841));
    EXPECT_EQ(TOpenFileForm::NoticePosition(QRect(100, 40, 1000, 700), QSize(337, 113)), QPoint(757, 621));

    TOpenFileForm notice(nullptr, "/tmp/pictures/Party.jpg");
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(notice.pos(), TOpenFileForm::NoticePosition(work, QSize(337, 113)));
    EXPECT_EQ(notice.size(), QSize(337, 113));
    EXPECT_EQ(notice.windowTitle(), "Save Completed");
    EXPECT_EQ(notice.sLabel1->text(), "Party.jpg");
    EXPECT_FALSE(notice.sSpeedButton1->pixmap().isNull());
}

TEST(SaveNotice, ClosesOnTheSixthTickUnlessThePointerRestsOnIt)
{
    TOpenFileForm notice(nullptr, "/tmp/a.jpg");
    notice.show();
    EXPECT_TRUE(notice.CloseTimer1->isActive());
    EXPECT_EQ(notice.CloseTimer1->interval(), 1000);
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i)
            notice.CloseTimer1Timer();
    };
    tick(5);
    EXPECT_TRUE(notice.isVisible());
    tick(1);
    EXPECT_FALSE(notice.isVisible());

    // Shown again, the pointer enters after 4 ticks: the count stops there;
    // after it leaves, six fresh ticks are needed.
    notice.show();
    tick(4);
    notice.MouseEnter();
    EXPECT_FALSE(notice.CloseTimer1->isActive());
    notice.MouseLeave();
    EXPECT_TRUE(notice.CloseTimer1->isActive());
    tick(5);
    EXPECT_TRUE(notice.isVisible());
    tick(1);
    EXPECT_FALSE(notice.isVisible());
}

TEST(SaveNotice, ButtonsOpenTheFileAndTheFolder)
{
    outputtest::RecordingLauncher launcher;
    SetShellLauncher(&launcher);
    TOpenFileForm notice(nullptr, "/tmp/pictures/Party.jpg");
    QStringList folders;
    notice.OpenFolder = [&](const QString& p) { folders << p; };
    notice.show();
    notice.sButton1->click();
    notice.sButton2->click();
    SetShellLauncher(nullptr);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile("/tmp/pictures/Party.jpg"));
    EXPECT_EQ(folders, QStringList{"/tmp/pictures/Party.jpg"});
    EXPECT_TRUE(notice.isVisible()); // both leave it open
    notice.sSpeedButton2->click();
    EXPECT_FALSE(notice.isVisible());
}

// The main window's Save: a notice for every written picture, none for a
// cancelled or failed save.
TEST(SaveNotice, MainWindowShowsOneOnlyAfterAWrite)
{
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    editortest::Editor editor;
    editor.LoadComposition(120, 90);
    TForm1& f = *editor.form;
    auto notices = [&] { return f.findChildren<TOpenFileForm*>(); };

    QString answer;
    QString proposed;
    QString typedName;
    f.RunFileDialog = [&](QFileDialog& dialog) {
        proposed = dialog.selectedFiles().value(0);
        if (answer.endsWith(".png")) { // the user picks the PNG type
            dialog.selectNameFilter(dialog.nameFilters().value(2));
            emit dialog.filterSelected(dialog.nameFilters().value(2));
            if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit"))
                typedName = edit->text();
        }
        return answer;
    };
    f.sBitBtn4Click(); // cancelled
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_TRUE(proposed.endsWith("NewProject1.jpg")) << proposed.toStdString();

    answer = editor.dir.path() + "/no/such/folder/x.jpg";
    f.sBitBtn4Click(); // fails
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_FALSE(prompter.shown.isEmpty());

    answer = editor.dir.path() + "/x.png";
    f.sBitBtn4Click();
    f.sBitBtn4Click();
    ASSERT_EQ(notices().size(), 2); // two saves, two notices at one place
    EXPECT_EQ(notices()[0]->pos(), notices()[1]->pos());
    EXPECT_TRUE(notices()[1]->isVisible());
    EXPECT_EQ(notices()[1]->FilePath, answer);
    // The PNG type chosen last is proposed next time.
    EXPECT_EQ(f.SavePictureType, 3);
    EXPECT_EQ(typedName, "NewProject1.png"); // the typed name followed the type
    f.sBitBtn4Click();
    EXPECT_TRUE(proposed.endsWith("NewProject1.png")) << proposed.toStdString();
}

} // namespace
