/*
 * Checks an ini file class by writing files through it or as raw bytes, then reading them back
 * through its typed getters. Written values are held in memory until Save puts them on disk, so
 * the tests that check stored values open a second IniFile on the same path. Values that could not
 * be read back are refused when written, and a failed Save reports its reason and leaves the disk
 * as it was. Each test works in its own temporary folder.
 */
#include "documents/IniFile.h"
#include "documents/Prompt.h"

#include "test_settings_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {



TEST(IniFileTest, ValuesSurviveARoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("round.ini");
    // Holds text a parser could take for syntax: separators, a section header, backslashes and
    // letters outside ASCII.
    const QStringList values = {"plain", "", "with spaces inside", "C:\\Users\\x\\My Project.grvp",
                                "/home/x/Bilder/Straße ünd 写真.grvp", "a=b;c,d", "[not a section]"};
    {
        IniFile ini(path);
        for (int i = 0; i < values.size(); ++i)
            ASSERT_TRUE(ini.WriteString("ProjectFile", QString("File%1").arg(i), values[i])) << i;
        ASSERT_TRUE(ini.Save());
    }
    const IniFile back(path);
    // The default differs from each stored value, so an empty value that was saved is told apart
    // from a key that is absent.
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(back.ReadString("ProjectFile", QString("File%1").arg(i), "missing"), values[i]) << i;
    EXPECT_EQ(back.ReadString("ProjectFile", "File99", "missing"), "missing");
}

TEST(IniFileTest, ReadsWindowsFilesWithoutRegardToLetterCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Options.ini");
    // Windows line ends, odd letter case, 8-bit text from an older tool.
    WriteAll(path, "[options]\r\nshowwizard=1\r\nSHOWTIPS = 0\r\n[ProjectFile]\r\nFile0=C:\\Fotos\\Gr\xFC\xDF" "e.grvp\r\n");
    const IniFile ini(path);
    EXPECT_TRUE(ini.ReadOk());
    EXPECT_TRUE(ini.ReadFlag("Options", "ShowWizard"));
    EXPECT_FALSE(ini.ReadFlag("Options", "ShowTips"));
    // The bytes FC and DF are ü and ß in Latin-1 but are not valid UTF-8, so the reader has to
    // fall back to 8-bit text here.
    EXPECT_EQ(ini.ReadString("PROJECTFILE", "file0", ""), QString::fromUtf8("C:\\Fotos\\Grüße.grvp"));
}

TEST(IniFileTest, WholeNumberRule)
{
    // Blanks around a number are ignored, but anything else that is not entirely a decimal int
    // gives 0: "1.5" is not cut to 1, and 2147483648 is not clamped to the largest int.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},   {"1", 1},     {"2", 2},         {"-1", -1},          {"+4", 4},         {" 7 ", 7},
        {"yes", 0}, {"", 0},      {"1.5", 0},       {"1x", 0},           {"-", 0},          {"0x10", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", 0}, {"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::ToWholeNumber(c.text), c.value) << c.text;
}

TEST(IniFileTest, MissingKeysReadAsZero)
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath("none.ini"));
    // A file that does not exist counts as read and empty; only one that is there but unreadable
    // gives false, as the folder below does.
    EXPECT_TRUE(ini.ReadOk());
    EXPECT_FALSE(ini.ReadFlag("Options", "ShowTips"));
    EXPECT_EQ(ini.ReadNumber("ProjectFile", "FileCount"), 0);
}

TEST(IniFileTest, RefusesWhatWouldNotReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("refuse.ini");
    IniFile ini(path);
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"S", "K", "line\nbreak"}, {"S", "K", "carriage\rreturn"}, {"S", "K\n", "v"},
        {"S\n", "K", "v"},         {"S]", "K", "v"},               {"S", "K=", "v"},
        {"S", "", "v"},            {"S", ";K", "v"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
    // Tested apart from the table, because a C string would end at the zero character.
    EXPECT_FALSE(ini.WriteString("S", "K", QString("zero") + QChar(0) + "char"));
    ASSERT_TRUE(ini.Save());
    EXPECT_FALSE(ReadAll(path).contains("break"));
    EXPECT_FALSE(ReadAll(path).contains("return"));
}

TEST(IniFileTest, KeepsOtherSectionsAndKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.ini");
    WriteAll(path, "[Other]\nKeep=this\n[ProjectFile]\nFileCount=3\nFile5=old\n");
    IniFile ini(path);
    // Lowering the count to 1 replaces that one line; File5 stays although it now lies beyond the
    // count.
    ini.WriteNumber("ProjectFile", "FileCount", 1);
    ASSERT_TRUE(ini.Save());
    const IniFile back(path);
    EXPECT_EQ(back.ReadString("Other", "Keep", ""), "this");
    EXPECT_EQ(back.ReadNumber("ProjectFile", "FileCount"), 1);
    EXPECT_EQ(back.ReadString("ProjectFile", "File5", ""), "old");
}

TEST(IniFileTest, FailedWriteIsReportedAndDamagesNothing)
{
    QTemporaryDir dir;
    // A folder that cannot exist (its parent is a file) fails even for root.
    WriteAll(dir.filePath("plainfile"), "x");
    const QString blocked = dir.filePath("plainfile/Options.ini");
    IniFile ini(blocked);
    ini.WriteFlag("Options", "ShowTips", true);
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    // The system tells why.
    EXPECT_EQ(error, "Unable to write to " + blocked + "\nNot a directory");

    ScriptedPrompter prompter;
    // Declared after the prompter it points to, so it is destroyed first.
    PrompterGuard guard(&prompter);
    EXPECT_FALSE(ini.SaveOrReport());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, error);

    // A path that is a folder: not readable as a file, and never replaced.
    const QString folder = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkdir(folder));
    IniFile onFolder(folder);
    EXPECT_FALSE(onFolder.ReadOk());
    onFolder.WriteFlag("Options", "ShowTips", true);
    EXPECT_FALSE(onFolder.Save());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Only the first plain file is left, so the failed saves left no partly written file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"plainfile"});
}

} // namespace
