/*
 * Tests the list of recent files on its own and together with the menu bound to it. A TRecentList
 * keeps paths newest first, and Add, Clear and Save carry them to an ini file as FileCount and
 * File0, File1 and so on, which Load reads back. BindRecentListMenu makes a QMenu follow the list,
 * and choosing an entry calls the list's OnOpen. The tests cover what may reach the file, what
 * happens when it cannot be written, and the lifetimes of list, menu and actions while one of them
 * changes or goes.
 */
#include "documents/IniFile.h"
#include "documents/Prompt.h"
#include "documents/RecentList.h"
#include "documents/RecentListMenu.h"

#include "test_settings_files.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

namespace {


// Turns a menu into plain texts so that a whole menu can be compared at once, with "-" standing
// for a separator.
QStringList Captions(const QMenu& menu)
{
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

TEST(RecentListTest, AddKeepsOrderDropsDuplicatesAndLimitsToEight)
{
    // An added path moves to the front and its older copy goes, with upper and lower case kept
    // apart. Adding 1 to 9 pushes out "1", whereas adding 1 to 8 and then "1" again loses nothing
    // and gives 1, 8, 7 down to 2. Paths with a line break are refused and leave the list as it
    // was.
    const struct {
        QStringList adds;
        QStringList expected;
    } cases[] = {
        {{"a", "b", "c"}, {"c", "b", "a"}},
        {{"a", "b", "a"}, {"a", "b"}},
        {{"a", "A"}, {"A", "a"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"9", "8", "7", "6", "5", "4", "3", "2"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "1"}, {"1", "8", "7", "6", "5", "4", "3", "2"}},
        {{"a", "bad\npath", "b\rc"}, {"a"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("RecetProject.ini");
        TRecentList list(path);
        for (const QString& p : c.adds)
            list.Add(p);
        EXPECT_EQ(list.Items, c.expected) << c.adds.join(',').toStdString();
        // The file says the same.
        TRecentList back(path);
        back.Load();
        EXPECT_EQ(back.Items, c.expected);
        const IniFile ini(path);
        // The test never calls Save, so a count that matches shows that Add writes the file
        // itself.
        EXPECT_EQ(ini.ReadNumber("ProjectFile", "FileCount"), c.expected.size());
    }
}

TEST(RecentListTest, LineBreakPathIsNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("RecetProject.ini");
    TRecentList list(path);
    list.Add("/home/u/one.grvp");
    // Written as it is, this path would add a section line and a FileCount=8 line of its own to
    // the ini file.
    EXPECT_FALSE(list.Add("/tmp/x.grvp\n[ProjectFile]\nFileCount=8"));
    EXPECT_FALSE(list.Insert(QString("/tmp/nul") + QChar(0) + ".grvp"));
    // Even a bad entry put straight into the list never reaches the file.
    list.Items.prepend("/tmp/y\r\nFile1=evil");
    // Save leaves out the bad entry and still succeeds; it does not give up the whole list.
    ASSERT_TRUE(list.Save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads the raw bytes, so that text hidden from the ini parser would be noticed too.
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("evil"));
    EXPECT_FALSE(bytes.contains("x.grvp"));
    TRecentList back(path);
    back.Load();
    // The stored count must leave out the skipped entry as well. A count of 2 with a single File
    // key would load an additional "0", as the next test shows for missing keys.
    EXPECT_EQ(back.Items, QStringList{"/home/u/one.grvp"});
}

TEST(RecentListTest, LoadReadsFileCountEntries)
{
    // FileCount decides how many keys are read. With a count of 3 and only File0 and File1
    // present, the third entry reads as "0"; keys beyond the count are ignored. A count that is
    // negative or no number gives an empty list, and 20 is cut to 8.
    const struct {
        const char* file;
        QStringList expected;
    } cases[] = {
        {"[ProjectFile]\nFileCount=3\nFile0=a\nFile1=b\n", {"a", "b", "0"}},
        {"[ProjectFile]\nFileCount=1\nFile0=a\nFile1=stale\n", {"a"}},
        {"[ProjectFile]\nFileCount=abc\nFile0=a\n", {}},
        {"[ProjectFile]\nFileCount=-4\nFile0=a\n", {}},
        {"[ProjectFile]\nFileCount=20\nFile0=0\nFile1=1\nFile2=2\nFile3=3\nFile4=4\nFile5=5\nFile6=6\nFile7=7\nFile8=8\n",
         {"0", "1", "2", "3", "4", "5", "6", "7"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("SampleProject.ini");
        WriteAll(path, c.file);
        TRecentList list(path);
        // Entries from before must be gone even when the file yields none, so Load replaces the
        // list and does not add to it.
        list.Items = {"left", "over"};
        list.Load();
        EXPECT_EQ(list.Items, c.expected) << c.file;
    }
}

TEST(RecentListTest, ShorterListLeavesHigherKeysInTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("RecetProject.ini");
    WriteAll(path, "[ProjectFile]\nFileCount=3\nFile0=a\nFile1=b\nFile2=c\n");
    TRecentList list(path);
    list.Load();
    list.Clear();
    list.Add("z");
    const IniFile ini(path);
    // The count is what hides old keys: File2 still holds "c", but with FileCount=1 a later Load
    // stops after File0.
    EXPECT_EQ(ini.ReadNumber("ProjectFile", "FileCount"), 1);
    EXPECT_EQ(ini.ReadString("ProjectFile", "File0", ""), "z");
    EXPECT_EQ(ini.ReadString("ProjectFile", "File2", ""), "c");
}

// A folder that cannot be written is told once a run, not at every save;
// not at all when the user was told already (the start tells of a data
// folder it could not make).
TEST(RecentListTest, FailedSaveIsToldOncePerFolder)
{
    QTemporaryDir dir;
    WriteAll(dir.filePath("plainfile"), "x");
    WriteAll(dir.filePath("toldfile"), "x");
    const QString blocked = dir.filePath("plainfile/RecetProject.ini");
    ScriptedPrompter prompter;
    // Declared after the prompter, so the guard is destroyed first, while the prompter it was
    // given still exists.
    PrompterGuard guard(&prompter);
    TRecentList list(blocked);
    EXPECT_FALSE(list.Add("/a.grvp"));
    EXPECT_FALSE(list.Add("/b.grvp"));
    // A failed save does not undo the addition: Add returns false, yet the entry stays in the list
    // for this run.
    EXPECT_EQ(list.Items, (QStringList{"/b.grvp", "/a.grvp"}));
    // Two failed saves in the same folder give one message. The check is an ASSERT because the
    // next line reads the first element.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "Unable to write to " + blocked + "\nNot a directory");

    // Takes the folder, not the ini file's path, and has to come before the first save that fails
    // there.
    NoteUnwritableFolderTold(dir.filePath("toldfile"));
    TRecentList told(dir.filePath("toldfile/RecetProject.ini"));
    EXPECT_FALSE(told.Add("/a.grvp"));
    EXPECT_EQ(told.Items, QStringList{"/a.grvp"});
    EXPECT_EQ(prompter.shown.size(), 1);
}

TEST(RecentListMenuTest, MenuShowsEntriesAndClearItem)
{
    QTemporaryDir dir;
    QMenu menu("Open Recent");
    TRecentList list(dir.filePath("RecetProject.ini"));
    list.ShowClearItem();
    BindRecentListMenu(list, &menu);
    // An empty list shows nothing at all, not even the clear item, and the menu itself is
    // disabled.
    EXPECT_TRUE(Captions(menu).isEmpty());
    EXPECT_FALSE(menu.menuAction()->isEnabled());

    list.Add("/home/u/Tom & Jerry.grvp");
    list.Add("/home/u/b.grvp");
    // Numbers start at 1 with the newest entry. The "&" in the path is doubled because a menu
    // takes a single one as the mark of a shortcut letter.
    EXPECT_EQ(Captions(menu), (QStringList{"1 /home/u/b.grvp", "2 /home/u/Tom && Jerry.grvp", "-",
                                           "Clear All Recent Project Record"}));
    EXPECT_TRUE(menu.menuAction()->isEnabled());

    menu.actions().last()->trigger();
    EXPECT_TRUE(list.Items.isEmpty());
    EXPECT_TRUE(Captions(menu).isEmpty());
    EXPECT_FALSE(menu.menuAction()->isEnabled());
    const IniFile ini(dir.filePath("RecetProject.ini"));
    // Read as text with an empty default, so that a stored "0" can be told from a missing key.
    EXPECT_EQ(ini.ReadString("ProjectFile", "FileCount", ""), "0");
}

TEST(RecentListMenuTest, SamplesShowNamesOnly)
{
    QTemporaryDir dir;
    QMenu menu("Open Samples");
    TRecentList list(dir.filePath("SampleProject.ini"));
    // Captions lose the folder and the extension but keep their number. Backslashes separate
    // folders here too, so C:\Samples\Hallowmas.grvp shows as Hallowmas.
    list.ShowNameOnly();
    BindRecentListMenu(list, &menu);
    list.Add("/usr/share/Samples/President.grvp");
    list.Add("C:\\Samples\\Hallowmas.grvp");
    EXPECT_EQ(Captions(menu), (QStringList{"1 Hallowmas", "2 President"}));
}

TEST(RecentListMenuTest, OpeningAnEntryThatChangesTheListIsSafe)
{
    QTemporaryDir dir;
    QMenu menu;
    TRecentList list(dir.filePath("RecetProject.ini"));
    list.ShowClearItem();
    BindRecentListMenu(list, &menu);
    list.Add("/p/one.grvp");
    list.Add("/p/two.grvp");
    QStringList opened;
    // The owner opens the project and adds it to the list, which rebuilds
    // the menu while the chosen action is still running.
    list.OnOpen = [&](const QString& path) {
        opened << path;
        list.Add(path);
    };
    // Index 1 is /p/one.grvp, since the path added last stands first. QPointer turns null when the
    // action is deleted, which lets the test watch its lifetime.
    QPointer<QAction> chosen = menu.actions().at(1);
    chosen->trigger();
    EXPECT_EQ(opened, QStringList{"/p/one.grvp"});
    EXPECT_EQ(list.Items, (QStringList{"/p/one.grvp", "/p/two.grvp"}));
    EXPECT_EQ(Captions(menu).first(), "1 /p/one.grvp");
    // The rebuilt menu no longer holds the chosen action, but the object must outlive its own
    // trigger call; deleting it at once would pull it away while its signal is still being
    // delivered.
    EXPECT_FALSE(menu.actions().contains(chosen.data()));
    // Old actions go once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No event loop runs in this test, so the deferred deletions had to be delivered by hand
    // before this check.
    EXPECT_TRUE(chosen.isNull());

    // Without a handler nothing happens.
    list.OnOpen = nullptr;
    menu.actions().at(0)->trigger();
    EXPECT_EQ(opened.size(), 1);
}

TEST(RecentListMenuTest, ListAndMenuMayGoInEitherOrder)
{
    QTemporaryDir dir;
    {
        // Made on the heap so that it can be deleted while the list bound to it is still alive.
        auto* menu = new QMenu;
        TRecentList list(dir.filePath("a.ini"));
        BindRecentListMenu(list, menu);
        list.Add("/x.grvp");
        delete menu;
        list.Add("/y.grvp"); // the menu is gone: only the list changes
        EXPECT_EQ(list.Items.size(), 2);
    }
    QMenu menu;
    {
        TRecentList list(dir.filePath("b.ini"));
        BindRecentListMenu(list, &menu);
        list.Add("/x.grvp");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list's entries leave the menu with it, as there would be no list left to open them from.
    EXPECT_TRUE(menu.actions().isEmpty());
}

} // namespace
