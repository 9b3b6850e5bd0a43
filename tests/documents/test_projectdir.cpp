/*
 * Tests the per-user folders from start to finish: choosing the data roots, making them, filling
 * them from a share folder, and telling the user what failed. Most tests hand two paths in a
 * QTemporaryDir to SetUpProjectDir, call InstallShippedFiles or PrepareDataRoots, and then compare
 * the disk, the returned message or the failure list. The remaining ones work on state that
 * belongs to the whole process: the HOME variable, the test mode of QStandardPaths and the single
 * object behind TheProjectDir. Tests that change such state put it back before they end, because
 * later tests in the same run would see it.
 */
#include "documents/ProjectDir.h"

#include "test_settings_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {



TEST(ProjectDirTest, StartsWithItsDefaultsAndEmptyRoots)
{
    const TProjectDir dir;
    EXPECT_TRUE(dir.CheckUpdateStart);
    EXPECT_FALSE(dir.ShowTips);
    EXPECT_FALSE(dir.ShowPreviewOnHover);
    EXPECT_EQ(dir.Version, "1.72");
    EXPECT_EQ(dir.BuildDate, "Sep 15, 2014");
    // Before the roots are set, paths begin with the separator.
    EXPECT_EQ(dir.GetTemplatesDir(), "/");
    EXPECT_TRUE(dir.AppDataDir.isEmpty());
}

TEST(ProjectDirTest, FolderGettersJoinRootAndName)
{
    TProjectDir dir;
    // The braces fill the documents root first and the application data root second. Templates,
    // Photos and Samples hang below the first, while AppDataDir is the second taken as it is.
    SetUpProjectDir(dir, {"/home/u/Documents/Grinvale", "/home/u/.local/share/Grinvale"});
    EXPECT_EQ(dir.GetTemplatesDir(), "/home/u/Documents/Grinvale/Templates");
    EXPECT_EQ(dir.GetPhotosDir(), "/home/u/Documents/Grinvale/Photos");
    EXPECT_EQ(dir.GetSamplesDir(), "/home/u/Documents/Grinvale/Samples");
    EXPECT_EQ(dir.AppDataDir, "/home/u/.local/share/Grinvale");
}

TEST(ProjectDirTest, RootsFollowTheProgramName)
{
    // Test mode moves Qt's writable locations to separate folders. It has to be on before the two
    // lookups below and stay on through ResolveDataRoots, or the expected and the resolved paths
    // would start from different bases.
    QStandardPaths::setTestModeEnabled(true);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const struct {
        const char* program;
        bool development;
    } cases[] = {
        {"/opt/grinvale/bin/grinvale", false},
        {"/work/build/project1", true},
        {"/work/build/Project1", true},
        {"/work/build/project1.exe", true},
        {"/work/build/project10", false},
    };
    // A program called project1 keeps both roots beside itself: /work/build/project1.exe gives
    // /work/build twice. The whole base name counts, not its beginning, so /work/build/project10
    // gets the normal folders ending in /Grinvale.
    for (const auto& c : cases) {
        const DataRoots roots = ResolveDataRoots(c.program);
        if (c.development) {
            EXPECT_EQ(roots.documents, QFileInfo(c.program).absolutePath()) << c.program;
            EXPECT_EQ(roots.appData, QFileInfo(c.program).absolutePath()) << c.program;
        } else {
            EXPECT_EQ(roots.documents, QDir::cleanPath(documents) + "/Grinvale") << c.program;
            EXPECT_EQ(roots.appData, QDir::cleanPath(data) + "/Grinvale") << c.program;
        }
        // The folder getters put their own separator between root and name, so a root ending in
        // one would give a doubled slash.
        EXPECT_FALSE(roots.documents.endsWith('/'));
        EXPECT_FALSE(roots.appData.endsWith('/'));
    }
    QStandardPaths::setTestModeEnabled(false);
}

TEST(ProjectDirTest, OneInstanceCreatedOnFirstUse)
{
    // Another test in the same process may have created the instance already, so it is dropped
    // first to reach the null state that the next line requires.
    DeleteProjectDir();
    ASSERT_EQ(TheProjectDir, nullptr);
    TProjectDir& first = ProjectDir();
    // Changes a flag away from its default, to recognise this instance by its content later on.
    first.ShowTips = true;
    EXPECT_EQ(&ProjectDir(), &first);
    EXPECT_EQ(TheProjectDir, &first);
    DeleteProjectDir();
    EXPECT_EQ(TheProjectDir, nullptr);
    // Looks at the flag and not at the address: a new object may be placed where the deleted one
    // was, so equal addresses would prove nothing. ShowTips being false again shows that a fresh
    // object was built.
    EXPECT_FALSE(ProjectDir().ShowTips);
    DeleteProjectDir();
}

TEST(ProjectDirTest, ShippedFilesAreCopiedWithoutReplacingTheUsers)
{
    QTemporaryDir temp;
    const QString share = temp.filePath("share");
    // Samples and Templates belong below the documents root; the other folders and the loose
    // readme.txt go to the data root. Each text says who wrote it, so the checks can tell a
    // shipped copy from a user's file.
    WriteAll(share + "/Wizard/step1.html", "shipped step");
    WriteAll(share + "/Resource/Tips/0.png", "shipped tip");
    WriteAll(share + "/HowToUse/how-to-use-grinvale.html", "shipped help");
    WriteAll(share + "/Samples/President.grvp", "shipped sample");
    WriteAll(share + "/readme.txt", "shipped note");
    WriteAll(share + "/Templates/feature/President.png", "shipped template");

    TProjectDir dir;
    SetUpProjectDir(dir, {temp.filePath("docs/Grinvale"), temp.filePath("data/Grinvale")});
    // The user already changed one page and one sample.
    WriteAll(dir.AppDataDir + "/Wizard/step1.html", "user step");
    // These files exist before the first install, so it meets target folders that are already
    // there, each holding a file with the same name as a shipped one.
    WriteAll(dir.GetSamplesDir() + "/President.grvp", "user sample");

    QStringList failures;
    // Keeping a user's file is not a failure: the result is true and the list stays empty although
    // two shipped files were passed over.
    EXPECT_TRUE(InstallShippedFiles(share, dir, &failures));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(", ").toStdString();
    EXPECT_EQ(ReadAll(dir.AppDataDir + "/Wizard/step1.html"), "user step");
    EXPECT_EQ(ReadAll(dir.AppDataDir + "/Resource/Tips/0.png"), "shipped tip");
    EXPECT_EQ(ReadAll(dir.AppDataDir + "/HowToUse/how-to-use-grinvale.html"), "shipped help");
    EXPECT_EQ(ReadAll(dir.AppDataDir + "/readme.txt"), "shipped note");
    EXPECT_EQ(ReadAll(dir.GetSamplesDir() + "/President.grvp"), "user sample");
    // Samples went to the documents root and must not turn up a second time below the data root.
    // The same is checked for Templates further down.
    EXPECT_FALSE(QFileInfo::exists(dir.AppDataDir + "/Samples"));
    EXPECT_EQ(ReadAll(dir.GetTemplatesDir() + "/feature/President.png"), "shipped template");
    EXPECT_FALSE(QFileInfo::exists(dir.AppDataDir + "/Templates"));

    // Run again after the user deleted a tip and a library picture: the tip
    // comes back, the library stays as the user left it.
    QFile::remove(dir.AppDataDir + "/Resource/Tips/0.png");
    // Only the picture is removed; the Templates and feature folders stay. The second install
    // therefore finds a library folder that exists but lacks a shipped file, and must not fill it
    // again.
    QFile::remove(dir.GetTemplatesDir() + "/feature/President.png");
    // The failure list may be left out when only the overall result matters.
    EXPECT_TRUE(InstallShippedFiles(share, dir));
    EXPECT_EQ(ReadAll(dir.AppDataDir + "/Resource/Tips/0.png"), "shipped tip");
    EXPECT_FALSE(QFileInfo::exists(dir.GetTemplatesDir() + "/feature/President.png"));
    EXPECT_EQ(ReadAll(dir.AppDataDir + "/Wizard/step1.html"), "user step");
}

TEST(ProjectDirTest, InstallReportsWhatCouldNotBeMade)
{
    QTemporaryDir temp;
    // A plain file stands where the parent folder would have to be, so making blocker/Grinvale
    // fails whatever rights the account running the test has.
    WriteAll(temp.filePath("blocker"), "a file where a folder should go");
    WriteAll(temp.filePath("share/Wizard/step1.html"), "page");
    TProjectDir dir;
    SetUpProjectDir(dir, {temp.filePath("docs"), temp.filePath("blocker/Grinvale")});
    QStringList failures;
    EXPECT_FALSE(InstallShippedFiles(temp.filePath("share"), dir, &failures));
    EXPECT_TRUE(failures.contains(dir.AppDataDir));
    // One root that fails does not stop the other: the documents root is made even though the
    // result is false.
    EXPECT_TRUE(QFileInfo(temp.filePath("docs")).isDir());
    // Without a share folder the roots are still made.
    TProjectDir plain;
    SetUpProjectDir(plain, {temp.filePath("d2"), temp.filePath("a2")});
    EXPECT_TRUE(InstallShippedFiles(QString(), plain));
    EXPECT_TRUE(QFileInfo(temp.filePath("a2")).isDir());
}

TEST(ProjectDirTest, HomeComesFromTheAccountWhenUnset)
{
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // Copied into a QString at once, because getpwuid returns a record in static storage that a
    // later call, also one made by the tested code, may overwrite.
    const QString accountHome = QFile::decodeName(account->pw_dir);
    EXPECT_EQ(AccountHomeFolder(), accountHome);
    const QByteArray saved = qgetenv("HOME");
    // Kept apart from the value so that the end of the test can tell an unset HOME from an empty
    // one and restore the right state.
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    const struct {
        const char* name;
        const char* home; // null: unset
        bool set;
        QString expected;
    } cases[] = {
        {"unset", nullptr, true, accountHome},
        {"empty", "", true, accountHome},
        {"given", "/tmp/elsewhere", false, "/tmp/elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        // The result tells whether HOME had to be filled in. An empty value counts as unset and is
        // replaced by the account's folder, while /tmp/elsewhere is kept and gives false.
        EXPECT_EQ(SetHomeFromAccountWhenUnset(), c.set);
        EXPECT_EQ(qEnvironmentVariable("HOME"), c.expected);
        // QDir::homePath follows HOME and returns a cleaned path, so the expected value is cleaned
        // as well; a trailing slash in the account record would otherwise break the comparison.
        EXPECT_EQ(QDir::homePath(), QDir::cleanPath(c.expected));
    }
    if (hadHome)
        setenv("HOME", saved.constData(), 1);
    else
        unsetenv("HOME");
}

TEST(ProjectDirTest, DataRootsThatCannotBeMadeGiveOneMessageNamingThem)
{
    QTemporaryDir temp;
    WriteAll(temp.filePath("home"), "a file where a folder should go");
    // Everything below this path is impossible to make, since home is a plain file. That is also
    // why the expected reason reads "Not a directory".
    const QString blocked = temp.filePath("home");
    const struct {
        const char* name;
        QString documents;
        QString appData;
        QStringList named;
    } cases[] = {
        {"both can be made", temp.filePath("a/Documents/Grinvale"), temp.filePath("a/.local/share/Grinvale"), {}},
        {"data folder below a file", temp.filePath("b/Documents/Grinvale"), blocked + "/.local/share/Grinvale",
         {blocked + "/.local/share/Grinvale"}},
        {"both below a file", blocked + "/Documents/Grinvale", blocked + "/.local/share/Grinvale",
         {blocked + "/Documents/Grinvale", blocked + "/.local/share/Grinvale"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectDir dir;
        SetUpProjectDir(dir, {c.documents, c.appData});
        const QString message = PrepareDataRoots(dir);
        // Each root that could not be made has to appear exactly once, with its full path and the
        // system's reason.
        for (const QString& named : c.named)
            EXPECT_EQ(message.count("The folder " + named + " could not be made (Not a directory)."), 1)
                << message.toStdString();
        // Counting the common beginning catches folders named without cause. With only the data
        // folder below a file the count must be 1, and with both roots possible it must be 0.
        EXPECT_EQ(message.count("The folder "), c.named.size()) << message.toStdString();
        // The message and the disk have to agree: a root left out of the message exists and can be
        // written, a named one cannot.
        EXPECT_EQ(IsWritableFolder(c.documents), !c.named.contains(c.documents));
        EXPECT_EQ(IsWritableFolder(c.appData), !c.named.contains(c.appData));
    }
}

// The home folder is the system's to make: roots below a missing one are
// told once, as one line, and nothing is made.
TEST(ProjectDirTest, AMissingHomeFolderIsToldOnceAndNeverMade)
{
    QTemporaryDir temp;
    const QByteArray saved = qgetenv("HOME");
    for (const bool homeExists : {true, false}) {
        SCOPED_TRACE(homeExists ? "home exists" : "home missing");
        // In the missing case even the parent folder "gone" is absent, so any attempt to make a
        // root with its parents would leave a trace that the last check finds.
        const QString home = temp.filePath(homeExists ? "here/home" : "gone/home");
        ASSERT_TRUE(!homeExists || QDir().mkpath(home));
        // HOME has to point to the test's folder before PrepareDataRoots runs, because that call
        // decides whether the home folder exists.
        qputenv("HOME", QFile::encodeName(home));
        TProjectDir dir;
        SetUpProjectDir(dir, {home + "/Documents/Grinvale", home + "/.local/share/Grinvale"});
        const QString message = PrepareDataRoots(dir);
        qputenv("HOME", saved);
        if (homeExists) {
            EXPECT_EQ(message, QString());
            EXPECT_TRUE(IsWritableFolder(dir.AppDataDir));
        } else {
            EXPECT_EQ(message.count("The home folder " + home + " does not exist."), 1) << message.toStdString();
            // The line about the home folder begins with "The home folder ", which does not
            // contain "The folder ", so zero here means that the two roots below it were not
            // reported as well.
            EXPECT_EQ(message.count("The folder "), 0) << message.toStdString();
            EXPECT_FALSE(QFileInfo::exists(temp.filePath("gone")));
        }
    }
}

TEST(ProjectDirTest, AReadOnlyDataRootIsToldAsSuch)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "read-only folders can be written by root";
    QTemporaryDir temp;
    const QString readOnly = temp.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(readOnly + "/Grinvale"));
    // The owner keeps the right to read and enter the folder and loses only the right to write.
    // The folder also exists already, so the message has to come from the writing check and not
    // from a failed attempt to make it.
    ASSERT_TRUE(QFile::setPermissions(readOnly + "/Grinvale", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    TProjectDir dir;
    SetUpProjectDir(dir, {temp.filePath("c"), readOnly + "/Grinvale"});
    EXPECT_EQ(PrepareDataRoots(dir).count("The folder " + readOnly + "/Grinvale cannot be written to"), 1);
    // The write right is given back before temp goes out of scope, since its destructor deletes
    // the whole tree.
    QFile::setPermissions(readOnly + "/Grinvale", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
}

} // namespace
