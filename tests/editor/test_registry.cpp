// Per-user settings: the installation id and the project file association.
#include "editor/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty. A missing file therefore fails the contains checks
// below, but two missing files would compare equal, so the icon comparison also needs its size
// check.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The Association tests share this value; those that need another program work on a copy and
// change only programPath.
const FileTypeAssociation kAssociation{".grvp", "Grinvale Project File", "/opt/grinvale/bin/grinvale",
                                       "Grinvale Project File"};

} // namespace

TEST(InstallId, SevenNumbersWithoutLeadingZeros)
{
    EXPECT_EQ(MakeInstallGuid(QDateTime(QDate(2014, 9, 15), QTime(8, 5, 3, 42))), "2014_9_15_8_5_3_42");
    EXPECT_EQ(MakeInstallGuid(QDateTime(QDate(2021, 12, 31), QTime(23, 59, 59, 999))), "2021_12_31_23_59_59_999");
    EXPECT_EQ(MakeInstallGuid(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 0))), "2000_1_1_0_0_0_0");
}

TEST(InstallId, ReadAndWrite)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/sub/Grinvale.conf";
    // Neither the file nor its sub folder exists yet: reading gives an empty string, and the write
    // that follows has to create the folder.
    EXPECT_EQ(RegReadString(file, "GUID"), QString());
    EXPECT_TRUE(RegWriteString(file, "GUID", "2014_9_15_8_5_3_42"));
    EXPECT_EQ(RegReadString(file, "GUID"), "2014_9_15_8_5_3_42");
    // A folder that cannot be made reports the failure.
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(RegWriteString(dir.path() + "/blocker/x/Grinvale.conf", "GUID", "1"));
}

TEST(Association, DesktopExecQuoting)
{
    struct Case {
        const char* program;
        const char* exec;
    };
    // A plain path stays bare, while a space, quote, backslash, semicolon or the like puts it in
    // double quotes. Inside the quotes escaping happens twice, once for the quoted argument and
    // once for the entry's string value: one backslash in the path becomes four, and a double
    // quote gets two backslashes before it. A percent sign is doubled, because a single one starts
    // a field code such as the %f at the end.
    const Case cases[] = {
        {"/opt/grinvale/bin/grinvale", "/opt/grinvale/bin/grinvale %f"},
        {"/home/u/My Apps/grinvale", "\"/home/u/My Apps/grinvale\" %f"},
        {"/x/a\"b$c`d", "\"/x/a\\\\\"b\\\\$c\\\\`d\" %f"},
        {"/x/a\\b", "\"/x/a\\\\\\\\b\" %f"},
        {"/x/100%/g", "/x/100%%/g %f"},
        {"/x/a;rm -rf ~", "\"/x/a;rm -rf ~\" %f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecLine(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec)) << c.program;
}

TEST(Association, WrittenOnceAndRewrittenOnlyWhenChanged)
{
    QTemporaryDir dir;
    QStringList runs;
    // Stands in for running the system tools: it records each command line and reports success, so
    // the test can check which refreshes were asked for and in what order.
    RunRegistryTool = [&](const QString& program, const QStringList& args) {
        runs << program + " " + args.join(' ');
        return true;
    };
    const QString desktop = dir.path() + "/applications/grinvale.desktop";
    const QString mime = dir.path() + "/mime/packages/grinvale-grvp.xml";

    ASSERT_TRUE(RegisterFileTypeForUser(dir.path(), kAssociation));
    const QByteArray entry = ReadAll(desktop);
    EXPECT_TRUE(entry.contains("Exec=/opt/grinvale/bin/grinvale %f\n"));
    EXPECT_TRUE(entry.contains("MimeType=application/x-grinvale-grvp;\n"));
    EXPECT_TRUE(ReadAll(mime).contains("<glob pattern=\"*.grvp\"/>"));
    EXPECT_TRUE(ReadAll(mime).contains("<comment>Grinvale Project File</comment>"));
    // Icons of our own in the user's icon theme, named by both files.
    EXPECT_TRUE(entry.contains("Icon=grinvale\n"));
    EXPECT_TRUE(ReadAll(mime).contains("<icon name=\"application-x-grinvale-grvp\"/>"));
    const QString icons = dir.path() + "/icons/hicolor/64x64/";
    for (const auto& [file, resource] : {std::pair{icons + "apps/grinvale.png", ":/pictures/programicon.png"},
                                         {icons + "mimetypes/application-x-grinvale-grvp.png",
                                          ":/pictures/projecticon.png"}}) {
        const QImage icon(file);
        EXPECT_EQ(icon.size(), QSize(64, 64)) << file.toStdString();
        // Byte equality shows that the icon is a straight copy of the built-in resource, not a
        // re-encoded picture.
        EXPECT_EQ(ReadAll(file), ReadAll(resource)) << file.toStdString();
    }
    EXPECT_EQ(runs, QStringList({"update-mime-database " + dir.path() + "/mime",
                                 "update-desktop-database " + dir.path() + "/applications"}));

    runs.clear();
    // With the same input, the second call must neither run a tool nor touch the desktop entry,
    // which its unchanged modification time shows.
    const QDateTime stamp = QFileInfo(desktop).lastModified();
    ASSERT_TRUE(RegisterFileTypeForUser(dir.path(), kAssociation));
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(QFileInfo(desktop).lastModified(), stamp);

    FileTypeAssociation moved = kAssociation;
    moved.programPath = "/usr/local/bin/grinvale";
    ASSERT_TRUE(RegisterFileTypeForUser(dir.path(), moved));
    // The program path is written in the desktop entry but not in the MIME package, so only the
    // desktop database is refreshed.
    EXPECT_EQ(runs, QStringList({"update-desktop-database " + dir.path() + "/applications"}));
    EXPECT_TRUE(ReadAll(desktop).contains("Exec=/usr/local/bin/grinvale %f\n"));
    // The hook outlives this test and its lambda refers to the local runs, so it has to be cleared
    // before they go out of scope.
    RunRegistryTool = nullptr;
}

TEST(Association, ARefreshThatCouldNotRunIsTriedAgain)
{
    QTemporaryDir dir;
    QStringList runs;
    bool toolsWork = false;
    // toolsWork is captured by reference, so flipping it later changes the result of the next
    // calls. Registration itself still returns true when a tool fails.
    RunRegistryTool = [&](const QString& program, const QStringList&) {
        runs << program;
        return toolsWork;
    };
    // First start: the helpers are missing.
    ASSERT_TRUE(RegisterFileTypeForUser(dir.path(), kAssociation));
    EXPECT_EQ(runs, QStringList({"update-mime-database", "update-desktop-database"}));
    // Nothing changed since, but the databases are still out of date.
    runs.clear();
    ASSERT_TRUE(RegisterFileTypeForUser(dir.path(), kAssociation));
    // The files are already up to date here, so a failed refresh has to be remembered separately
    // from their contents.
    EXPECT_EQ(runs, QStringList({"update-mime-database", "update-desktop-database"}));
    // Now they run; after that nothing is left to do.
    toolsWork = true;
    runs.clear();
    ASSERT_TRUE(RegisterFileTypeForUser(dir.path(), kAssociation));
    EXPECT_EQ(runs, QStringList({"update-mime-database", "update-desktop-database"}));
    runs.clear();
    ASSERT_TRUE(RegisterFileTypeForUser(dir.path(), kAssociation));
    EXPECT_TRUE(runs.isEmpty());
    // A lost icon is written again and its database refreshed.
    ASSERT_TRUE(QFile::remove(dir.path() + "/icons/hicolor/64x64/mimetypes/application-x-grinvale-grvp.png"));
    ASSERT_TRUE(RegisterFileTypeForUser(dir.path(), kAssociation));
    // Only the project file's icon was removed, so the desktop database is left alone.
    EXPECT_EQ(runs, QStringList({"update-mime-database"}));
    RunRegistryTool = nullptr;
}

TEST(Association, RefusedInputWritesNothing)
{
    QTemporaryDir dir;
    RunRegistryTool = nullptr;
    FileTypeAssociation broken = kAssociation;
    // The line break would end the Exec line and add a second one to the entry, so the path is
    // refused before the entry is written.
    broken.programPath = "/x/grinvale\nExec=/bin/evil";
    EXPECT_FALSE(RegisterFileTypeForUser(dir.path(), broken));
    EXPECT_FALSE(QFile::exists(dir.path() + "/applications/grinvale.desktop"));
    EXPECT_FALSE(RegisterFileTypeForUser(QString(), kAssociation));
    // A data folder that cannot be made.
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The data folder given here is a regular file, so no subfolders can be made under it and the
    // call reports failure.
    EXPECT_FALSE(RegisterFileTypeForUser(dir.path() + "/file", kAssociation));
}
