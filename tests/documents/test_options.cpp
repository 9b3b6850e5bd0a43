/*
 * Checks the flags kept in Options.ini through TOptions, which holds ShowWizard, and through
 * TOptionsForm, whose three boxes edit flags held in ProjectDir(). Constructing the form loads the
 * file into ProjectDir() and the boxes, OK writes them back, and the other ways of closing bring
 * the file's values back. The fixture points the shared ProjectDir() at a temporary folder, so
 * that must be done before a form is made. The forms are shown and driven by simulated clicks and
 * keys, which needs a running QApplication.
 */
#include "documents/IniFile.h"
#include "documents/Options.h"
#include "documents/OptionsForm.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"

#include "test_settings_files.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {



// A fresh TProjectDir whose app-data root is a temporary folder.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteProjectDir();
        ProjectDir().SetAppDataDir(dir.path());
        // Must be the file the form opens by itself, since the tests write here and then construct
        // TOptionsForm without a path.
        path = dir.filePath("Options.ini");
    }
    void TearDown() override { DeleteProjectDir(); }

    QTemporaryDir dir;
    QString path;
};

TEST_F(OptionsTest, ShowWizardFollowsTheReadingRule)
{
    // A flag is on when its text is a number other than 0, so 2 and -1 count as on. Other text, a
    // key in another section or a missing file gives off.
    const struct {
        const char* file;
        bool on;
    } cases[] = {
        {nullptr, false},
        {"[Options]\nShowWizard=1\n", true},
        {"[Options]\nShowWizard=2\n", true},
        {"[Options]\nShowWizard=-1\n", true},
        {"[Options]\nShowWizard=yes\n", false},
        {"[Options]\nShowWizard=0\n", false},
        {"[Other]\nShowWizard=1\n", false},
    };
    for (const auto& c : cases) {
        // Lets the row with nullptr run without a file wherever it stands in the table.
        QFile::remove(path);
        if (c.file)
            WriteAll(path, c.file);
        TOptions options;
        // Set to the opposite of the expected value, so a Load that leaves the flag alone is
        // caught.
        options.SetShowWizard(!c.on);
        options.Load(path);
        EXPECT_EQ(options.GetShowWizard(), c.on) << (c.file ? c.file : "(no file)");
        // Load has to remember the path even when no file exists, because Save takes none.
        EXPECT_EQ(options.IniPath, path);
    }
}

TEST_F(OptionsTest, ShowWizardSavesAndKeepsTheDialogsKeys)
{
    // ShowTips is a key of the dialog, so saving ShowWizard must merge into the file and not
    // replace it.
    WriteAll(path, "[Options]\nShowTips=1\n");
    TOptions options;
    options.Load(path);
    options.SetShowWizard(true);
    ASSERT_TRUE(options.Save());
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Options", "ShowWizard", ""), "1");
    EXPECT_EQ(ini.ReadString("Options", "ShowTips", ""), "1");
}

TEST_F(OptionsTest, DialogLoadsFlagsIntoProjectDirAndBoxes)
{
    // Without a file every flag is off, also the one TProjectDir starts on.
    ASSERT_TRUE(ProjectDir().CheckUpdateStart);
    {
        // The inner scope ends this form before the file is written and a second form reads it.
        TOptionsForm form;
        EXPECT_FALSE(ProjectDir().CheckUpdateStart);
        EXPECT_FALSE(ProjectDir().ShowTips);
        EXPECT_FALSE(ProjectDir().ShowPreviewOnHover);
        EXPECT_FALSE(form.sCheckBox1->isChecked());
    }
    // Here 7 reads as on and "no" as off. Box 1 shows CheckUpdateStart, box 2 ShowTips and box 3
    // ShowPreviewOnHover.
    WriteAll(path, "[Options]\nShowTips=1\nCheckUpdateStart=7\nShowPreviewOnHover=no\n");
    TOptionsForm form;
    EXPECT_TRUE(ProjectDir().CheckUpdateStart);
    EXPECT_TRUE(ProjectDir().ShowTips);
    EXPECT_FALSE(ProjectDir().ShowPreviewOnHover);
    EXPECT_TRUE(form.sCheckBox1->isChecked());
    EXPECT_TRUE(form.sCheckBox2->isChecked());
    EXPECT_FALSE(form.sCheckBox3->isChecked());
    EXPECT_EQ(form.sCheckBox1->text(), "Check new version at startup");
    EXPECT_EQ(form.sCheckBox2->text(), "Show tips at startup");
    EXPECT_EQ(form.sCheckBox3->text(), "Shows preview image when click a thumbnail");
}

TEST_F(OptionsTest, OkWritesAllThreeKeys)
{
    // The 5 comes back as 1, because a loaded flag is only on or off. ShowWizard has no box here
    // and must survive the write.
    WriteAll(path, "[Options]\nShowWizard=1\nCheckUpdateStart=5\n");
    TOptionsForm form;
    form.show();
    form.sCheckBox2->setChecked(true);
    QTest::mouseClick(form.sBitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Options", "ShowTips", ""), "1");
    EXPECT_EQ(ini.ReadString("Options", "CheckUpdateStart", ""), "1");
    EXPECT_EQ(ini.ReadString("Options", "ShowPreviewOnHover", ""), "0");
    EXPECT_EQ(ini.ReadString("Options", "ShowWizard", ""), "1");
    EXPECT_TRUE(ProjectDir().ShowTips);
}

TEST_F(OptionsTest, EveryOtherCloseRestoresTheFilesValues)
{
    WriteAll(path, "[Options]\nShowTips=0\nCheckUpdateStart=1\nShowPreviewOnHover=0\n");
    const QByteArray before = ReadAll(path);
    const std::function<void(TOptionsForm&)> closers[] = {
        [](TOptionsForm& f) { QTest::mouseClick(f.sBitBtn2, Qt::LeftButton); },
        [](TOptionsForm& f) { QTest::keyClick(&f, Qt::Key_Escape); },
        [](TOptionsForm& f) { f.close(); },
    };
    for (const auto& close : closers) {
        TOptionsForm form;
        form.show();
        // One box is moved from off to on and the other from on to off, so the restore is checked
        // in both directions.
        form.sCheckBox2->setChecked(true);
        form.sCheckBox1->setChecked(false);
        ProjectDir().ShowTips = true; // as if a save had been tried
        close(form);
        EXPECT_FALSE(form.isVisible());
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_FALSE(ProjectDir().ShowTips);
        EXPECT_TRUE(ProjectDir().CheckUpdateStart);
        EXPECT_FALSE(form.sCheckBox2->isChecked());
        EXPECT_TRUE(form.sCheckBox1->isChecked());
        // Compared byte for byte, so even a rewrite with equal values but another layout fails.
        EXPECT_EQ(ReadAll(path), before);
    }
}

// Options that cannot be written apply for this run: OK closes, and the
// user is told once that they cannot be kept, not at every OK.
TEST_F(OptionsTest, OptionsThatCannotBeWrittenApplyForThisRunAndAreToldOnce)
{
    WriteAll(dir.filePath("plainfile"), "x");
    // A plain file stands where the folder should be, so Options.ini cannot be created below it,
    // whatever rights the test runs with.
    ProjectDir().SetAppDataDir(dir.filePath("plainfile"));
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    // The two rounds use opposite values, so each OK must reach ProjectDir() although only one
    // message may appear in total.
    for (const bool on : {true, false}) {
        TOptionsForm form;
        form.show();
        form.sCheckBox3->setChecked(on);
        QTest::mouseClick(form.sBitBtn1, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(ProjectDir().ShowPreviewOnHover, on);
    }
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("cannot be kept")) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.contains("Unable to write to " + dir.filePath("plainfile/Options.ini")));
}

} // namespace
