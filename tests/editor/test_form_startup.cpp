// Start-up, shutdown and the command-line project of the main window.
#include "EditorTestSupport.h"
#include "common/StuckThumbMakers.h"

#include "documents/OptionsForm.h"
#include "documents/ProjectDir.h"
#include "documents/RecentList.h"
#include "documents/Prompt.h"
#include "documents/FileGRVT.h"
#include "documents/SaveFileWrite.h"
#include "editor/Registry.h"
#include "editor/SingleInstance.h"
#include "imaging/MarkedWrite.h"
#include "imaging/PictureIO.h"
#include "editor/menuUnit.h"
#include "library/ImageFrameUnit.h"
#include "library/ImageReaderUnit.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace editortest;

TEST(StartUp, EmptyEditorShowsTheWelcomePicture)
{
    Editor e;
    TForm1& f = *e.form;
    EXPECT_EQ(f.windowTitle(), "Grinvale");
    EXPECT_EQ(f.ProjectFileName, "NewProject1.grvp");
    EXPECT_FALSE(f.Modified);
    EXPECT_FALSE(f.IsTemplateLoaded());
    ASSERT_EQ(f.Layers.size(), 1u);
    EXPECT_EQ(f.Layers[0], DefaultPhotoData());
    ASSERT_EQ(e.display().count(), 1);
    EXPECT_FALSE(e.display()[0].empty());
    EXPECT_TRUE(e.display()[0].locked);
    EXPECT_EQ(f.Header.FaceLayerIndex, -1);
    EXPECT_EQ(f.Header.OutputWidth, -1);
    EXPECT_EQ(f.Header.OutputHeight, -1);
    EXPECT_FALSE(f.HasHole);
    EXPECT_TRUE(f.HandlesEnabled);
    EXPECT_TRUE(f.LayerMoveEnabled);
    EXPECT_TRUE(e.view()->moveLayers());
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(f.DotImage[n]->isVisible());
    EXPECT_FALSE(f.RotateDot->isVisible());
    EXPECT_FALSE(f.WizardPanel->isVisible());
    EXPECT_FALSE(f.CustomPrint->isVisible());
    // The photo library waits for a template; the template library does not.
    ASSERT_NE(f.PhotoFrame, nullptr);
    ASSERT_NE(f.TemplateFrame, nullptr);
    EXPECT_FALSE(f.PhotoFrame->ButtonsEnabled());
    EXPECT_TRUE(f.TemplateFrame->ButtonsEnabled());
    EXPECT_TRUE(f.TemplateFrame->TemplateMode());
    EXPECT_FALSE(f.PhotoFrame->TemplateMode());
    // The welcome picture fills the view.
    EXPECT_DOUBLE_EQ(e.view()->zoom(), e.view()->fitZoom());
}

TEST(StartUp, RootsAndSharedSettings)
{
    Editor e;
    ASSERT_NE(TheProjectDir, nullptr);
    EXPECT_EQ(e.form->ProjectDirRef, TheProjectDir);
    EXPECT_EQ(TheProjectDir->DocumentsDir, e.dir.path() + "/documents");
    EXPECT_EQ(TheProjectDir->AppDataDir, e.dir.path() + "/appdata");
    EXPECT_EQ(TheProjectDir->GetPhotosDir(), e.dir.path() + "/documents/Photos");
    // No "Options.ini": the options dialog's load turns every flag off.
    EXPECT_FALSE(TheProjectDir->CheckUpdateStart);
    e.form.reset();
    EXPECT_EQ(TheProjectDir, nullptr);
}

TEST(StartUp, InstallationIdIsMadeOnceAndReadBack)
{
    QTemporaryDir dir;
    TForm1Startup startup = TestStartup(dir);
    {
        TForm1 first(startup);
        EXPECT_EQ(first.InstallGuid, "2014_9_15_8_5_3_42");
    }
    EXPECT_EQ(RegReadString(startup.settingsFile, "GUID"), "2014_9_15_8_5_3_42");
    startup.clock = [] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6)); };
    {
        TForm1 second(startup);
        EXPECT_EQ(second.InstallGuid, "2014_9_15_8_5_3_42");
    }
    // An empty value counts as missing.
    ASSERT_TRUE(RegWriteString(startup.settingsFile, "GUID", ""));
    TForm1 third(startup);
    EXPECT_EQ(third.InstallGuid, "2020_1_2_3_4_5_6");
}

TEST(StartUp, FileAssociationIsWrittenForTheUser)
{
    QTemporaryDir dir;
    TForm1Startup startup = TestStartup(dir);
    startup.userDataFolder = dir.path() + "/share";
    QStringList tools;
    RunRegistryTool = [&](const QString& program, const QStringList&) {
        tools << program;
        return true;
    };
    {
        TForm1 form(startup);
    }
    EXPECT_TRUE(QFile::exists(startup.userDataFolder + "/applications/grinvale.desktop"));
    EXPECT_TRUE(QFile::exists(startup.userDataFolder + "/mime/packages/grinvale-grvp.xml"));
    EXPECT_EQ(tools, QStringList({"update-mime-database", "update-desktop-database"}));
    tools.clear();
    {
        TForm1 again(startup); // unchanged: nothing rewritten
    }
    EXPECT_TRUE(tools.isEmpty());
    RunRegistryTool = nullptr;
}

// Started with a home folder that does not exist: told once, and nothing
// makes it, not the data roots, the installation id, the file association
// nor the menu's lists.
TEST(StartUp, AMissingHomeFolderIsToldOnceAndNeverMade)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/gone/home";
    TForm1Startup startup = TestStartup(dir);
    startup.documentsRoot = home + "/Documents/Grinvale";
    startup.appDataRoot = home + "/.local/share/Grinvale";
    startup.settingsFile = home + "/.config/Grinvale/Grinvale.conf";
    startup.userDataFolder = home + "/.local/share";
    RunRegistryTool = [](const QString&, const QStringList&) { return true; };
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    ScriptedPrompter prompter;
    {
        PrompterGuard guard(&prompter);
        TForm1 form(startup);
        TmenuForm menu(&form);
        form.show();
        QApplication::processEvents();
    }
    qputenv("HOME", saved);
    RunRegistryTool = nullptr;
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The home folder " + home + " does not exist."))
        << prompter.shown[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/gone"));
}

// A home folder that is missing, or that cannot be written, is told once,
// at the start. Saving and opening projects say nothing more and work; the
// Options dialog closes on OK, and says once that the choice is not kept.
TEST(StartUp, AnUnusableHomeIsToldOnceAndSavesStillWork)
{
    QTemporaryDir files;
    const struct {
        const char* what;
        QString home;
        std::function<void(const QString&)> make;
    } homes[] = {
        {"missing home", files.path() + "/gone/home", [](const QString&) {}},
        {"read-only home", files.path() + "/readonly",
         [](const QString& home) {
             QDir().mkpath(home);
             if (geteuid() == 0) {
                 // Root writes any folder: the folders the program needs are
                 // plain files instead, which no one can write into.
                 for (const char* name : {"/.local", "/Documents", "/.config"})
                     QFile(home + name).open(QIODevice::WriteOnly);
             } else {
                 QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner);
             }
         }},
    };
    for (const auto& h : homes) {
        SCOPED_TRACE(h.what);
        h.make(h.home);
        const QStringList before = QDir(h.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(h.home));
        RunRegistryTool = [](const QString&, const QStringList&) { return true; };
        ScriptedPrompter prompter;
        PrompterGuard guard(&prompter);
        {
            Editor editor([&](TForm1Startup& startup) {
                startup.documentsRoot = h.home + "/Documents/Grinvale";
                startup.appDataRoot = h.home + "/.local/share/Grinvale";
                startup.settingsFile = h.home + "/.config/Grinvale/Grinvale.conf";
                startup.userDataFolder = h.home + "/.local/share";
            });
            TForm1& f = *editor.form;
            TmenuForm menu(&f);
            ASSERT_EQ(prompter.shown.size(), 1);

            editor.LoadComposition(120, 90);
            const QString project = files.path() + "/saved.grvp";
            f.RunFileDialog = [&](QFileDialog&) { return project; };
            for (int i = 0; i < 2; ++i) {
                f.Modified = true;
                EXPECT_TRUE(f.SaveProjectAs());
                EXPECT_TRUE(QFileInfo::exists(project));
                EXPECT_FALSE(f.Modified);
            }
            EXPECT_TRUE(menu.RecentList->Items.contains(project));
            f.OpenProjectDialog();
            EXPECT_EQ(f.ProjectFileName, project);
            EXPECT_EQ(prompter.shown.size(), 1) << prompter.shown.last().text.toStdString();

            for (const bool on : {true, false}) {
                TOptionsForm options(&f);
                options.show();
                options.sCheckBox3->setChecked(on);
                options.sBitBtn1->click();
                EXPECT_FALSE(options.isVisible());
                EXPECT_EQ(f.ProjectDirRef->ShowPreviewOnHover, on);
            }
            ASSERT_EQ(prompter.shown.size(), 2);
            EXPECT_TRUE(prompter.shown[1].text.contains("cannot be kept")) << prompter.shown[1].text.toStdString();
        }
        qputenv("HOME", saved);
        RunRegistryTool = nullptr;
        EXPECT_EQ(QDir(h.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        EXPECT_FALSE(QFileInfo::exists(files.path() + "/gone"));
        QFile::setPermissions(h.home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(CommandLine, PathFromCommandLine)
{
    struct Case {
        const char* line;
        const char* path;
    };
    const Case cases[] = {
        {"\"/a b/c.grvp\"", "/a b/c.grvp"},
        {"/a/c.grvp", "/a/c.grvp"}, // not quoted: kept whole
        {"\"/a/c.grvp", "\"/a/c.grvp"},
        {"\"", "\""},
        {"\"\"", ""},
        {"", ""},
        {"-AddThumb", "-AddThumb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TForm1::PathFromCommandLine(c.line), QString::fromUtf8(c.path)) << c.line;
}

TEST(CommandLine, OpenTimerOpensTheNamedProjectWithoutAsking)
{
    QTemporaryDir files;
    const QString project = files.path() + "/my project.grvp";
    QFile(project).open(QIODevice::WriteOnly);
    struct Case {
        QString commandLine;
        bool opens;
    };
    const Case cases[] = {
        {'"' + project + '"', true},
        {project, true},
        {'"' + files.path() + "/missing.grvp\"", false},
        {"-AddThumb", false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine.toStdString());
        Editor e;
        QStringList loaded;
        int questions = 0;
        e.form->LoadProjectHook = [&](const QString& path) { loaded << path; };
        e.form->ConfirmSaveChangesHook = [&] {
            ++questions;
            return true;
        };
        CommandLine = c.commandLine;
        e.form->ProjectOpenTimerTimer();
        EXPECT_FALSE(e.form->ProjectOpenTimer->isActive());
        EXPECT_EQ(loaded, c.opens ? QStringList{project} : QStringList{});
        EXPECT_EQ(questions, 0);
        // Showing the window again (the start-up wizard hides and shows it)
        // restarts the timer, but never reopens the project over the user's work.
        e.form->hide();
        e.form->show();
        EXPECT_TRUE(e.form->ProjectOpenTimer->isActive());
        e.form->ProjectOpenTimerTimer();
        EXPECT_EQ(loaded.size(), c.opens ? 1 : 0);
    }
    CommandLine.clear();
}

TEST(CommandLine, HandOverAsksBeforeReplacingTheProject)
{
    QTemporaryDir files;
    const QString project = files.path() + "/p.grvp";
    QFile(project).open(QIODevice::WriteOnly);
    for (bool answer : {true, false}) {
        Editor e;
        QStringList loaded;
        int questions = 0;
        e.form->LoadProjectHook = [&](const QString& path) { loaded << path; };
        e.form->ConfirmSaveChangesHook = [&] {
            ++questions;
            return answer;
        };
        e.form->WMCopyData('"' + project + '"');
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(loaded, answer ? QStringList{project} : QStringList{});
        e.form->WMCopyData('"' + files.path() + "/none.grvp\"");
        EXPECT_EQ(questions, 1);
    }
}

// Both library panels on a stalled network folder, each with two thumb
// makers stuck in reads that ignore the stop: closing the window asks every
// worker of both panels at once and waits for them once, not panel after
// panel nor worker after worker.
TEST(Shutdown, WorkersStuckInReadsInBothPanelsShareOneWait)
{
    constexpr int kWaitMs = 250;
    constexpr int kPerPanel = 2;
    libtest::StuckThumbMakers makers(kWaitMs);
    Editor e;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100) // whatever the panels' own readers start on
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const int before = makers.Stuck();
    for (TImageFrame* panel : {e.form->PhotoFrame, e.form->TemplateFrame})
        for (int i = 0; i < kPerPanel; ++i)
            panel->InsertThumb(e.dir.path() + QString("/stalled%1.png").arg(i), panel->ImageGroup);
    ASSERT_TRUE(makers.WaitForStuck(before + 2 * kPerPanel));

    QElapsedTimer closing;
    closing.start();
    e.form.reset();
    const qint64 tookMs = closing.elapsed();
    EXPECT_EQ(makers.Asked(), makers.Stuck());
    EXPECT_LT(makers.AskSpreadMs(), kWaitMs / 2);
    // One wait per panel or per worker would take four waits or more.
    EXPECT_LT(tookMs, 2 * kPerPanel * kWaitMs);
}

TEST(StartUp, OnlyTheInstanceThatHoldsTheLibrariesRepairsThem)
{
    // A running instance holds the libraries, in the middle of a write and a
    // move: its marked temporary file, its write note naming a temporary in
    // another folder, and its operation note stand in a category. A start
    // with a thumb switch beside it does its job and leaves them all; once
    // that instance has ended, the next start settles them.
    QTemporaryDir instanceFolder, outside;
    const QString name = instanceFolder.filePath("Grinvale Class");
    auto running = std::make_unique<SingleInstance>(name);
    ASSERT_TRUE(running->HoldLibraries());

    QString category, side;
    const QString outsideTemporary = outside.filePath(".grinvale-5a5a.part");
    const auto prepare = [&](TForm1Startup& s) {
        category = s.documentsRoot + "/Photos/People";
        ASSERT_TRUE(QDir().mkpath(category));
        const QString picture = category + "/face.png";
        ASSERT_TRUE(imaging::SavePicture(QFile::encodeName(picture).toStdString(), Solid(40, 30, 0xff3366)));
        side = SideFilePath(picture);
        PhotoData record = TemplateDefaultPhotoData();
        record.setFileName("face.png");
        ASSERT_TRUE(TFileGRVT().WriteToFile(side, imaging::Plane(40, 30, 255), record));
        QFile(category + "/.grinvale-1234.part").open(QIODevice::WriteOnly);
        QFile(category + "/.grinvale-77.intent").open(QIODevice::WriteOnly);
        QFile(outsideTemporary).open(QIODevice::WriteOnly);
        imaging::WriteNote note;
        note.temporaries = {outsideTemporary.toStdString()};
        std::string notePath;
        ASSERT_EQ(imaging::LeaveWriteNote(category.toStdString(), note, notePath), 0);
    };
    const auto leftovers = [&] {
        QStringList found = QDir(category).entryList({".grinvale-*"}, QDir::Files | QDir::Hidden);
        if (QFileInfo::exists(outsideTemporary))
            found << outsideTemporary;
        return found.size();
    };

    struct Case {
        const char* what;
        bool anotherRuns;
        int leftAfterStart;
    };
    const Case cases[] = {
        {"beside the running instance", true, 4},
        {"after it has ended", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.anotherRuns)
            running.reset();
        // What a start does before its window is made.
        SingleInstance instance(name);
        SetLibraryRepairsAllowed(instance.HoldLibraries());
        EXPECT_EQ(LibraryRepairsAllowed(), !c.anotherRuns);
        {
            Editor e([&](TForm1Startup& s) {
                prepare(s);
                s.arguments = QStringList{"-AddThumb"};
            });
            EXPECT_EQ(leftovers(), c.leftAfterStart);
            // The thumb switch did its job either way.
            TFileGRVT stored;
            ASSERT_TRUE(stored.LoadFromFile(side));
            EXPECT_TRUE(stored.HasThumb);
        }
        SetLibraryRepairsAllowed(true);
    }
}
