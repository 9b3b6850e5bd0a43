/*
 * Checks how a list of Name=value lines becomes the command line of a mail program, and how
 * addresses are read from Endpoints.ini. The mail fixture installs a fake launcher, so
 * SendMailList does its full work but the program start ends in a recorded list that the tests
 * inspect. A scripted prompter collects the messages a user would see, which lets failures be
 * counted. Attachment copies are real files, so the mail tests delete those folders themselves.
 * The endpoint tests point the shared ProjectDir() at a temporary folder, which has to happen
 * before an address is read.
 */
#include "documents/Endpoints.h"
#include "documents/Mail.h"
#include "documents/IniFile.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "test_settings_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/time.h>

namespace {

// Answers lookups with a fixed path and only records a start, so no mail client opens during the
// tests.
class FakeMailLauncher : public MailLauncher {
public:
    QString path = "/usr/bin/xdg-email"; // empty: not on the PATH
    QStringList searched;
    // One entry per start, in order, with the arguments exactly as they were passed.
    QList<QPair<QString, QStringList>> started;

    QString FindProgram(const QString& program) override
    {
        searched << program;
        return path;
    }
    // The HelperFailure argument is ignored, so a start through this fake counts as done.
    void Start(const QString& program, const QStringList& arguments, HelperFailure) override
    {
        started << qMakePair(program, arguments);
    }
};

class MailTest : public ::testing::Test {
protected:
    void SetUp() override { SetMailLauncher(&launcher); }
    // The launcher pointer is cleared first because launcher dies with the fixture. The folders
    // are removed while launcher.started still holds their paths.
    void TearDown() override
    {
        SetMailLauncher(nullptr);
        ForgetStarted();
    }
    // The attachment copies are left for the mail client; removes ours.
    void ForgetStarted()
    {
        // The argument after each --attach is a copied file, and its parent folder is deleted
        // whole. The bound i + 1 < size keeps the lookup inside the list even if --attach came
        // last.
        for (const auto& call : launcher.started)
            for (qsizetype i = 0; i + 1 < call.second.size(); ++i)
                if (call.second[i] == "--attach")
                    QDir(QFileInfo(call.second[i + 1]).absolutePath()).removeRecursively();
        launcher.started.clear();
    }
    // Callers pass subfolders such as pictures/mail.jpg, so WriteAll has to create missing
    // parents. The files go away with dir.
    QString MakeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = dir.path() + "/" + relative;
        WriteAll(path, bytes);
        return path;
    }

    FakeMailLauncher launcher;
    ScriptedPrompter prompter;
    // Declared after prompter, whose address it takes, so it is also destroyed before it.
    PrompterGuard guard{&prompter};
    QTemporaryDir dir;
};

TEST(MailList, LooksUpNamesWithoutCaseAndDropsEmptyValues)
{
    // Two lines name the subject in different case, so the lookup must pick the first. The To
    // value holds a second = sign, so only the first one splits name from value.
    QStringList list{"subject=First", "Subject=Second", "Body=", "To=a=b@example.org"};
    EXPECT_EQ(MailListValue(list, "SUBJECT"), "First");
    EXPECT_EQ(MailListValue(list, "Body"), "");
    EXPECT_EQ(MailListValue(list, "To"), "a=b@example.org");
    EXPECT_EQ(MailListValue(list, "Attachment0"), "");

    // Changes the first matching line in place, and the line takes the spelling passed in:
    // subject=First becomes Subject=Third.
    SetMailListValue(list, "Subject", "Third");
    EXPECT_EQ(list.first(), "Subject=Third");
    // An empty value removes the line instead of storing an empty one, which is why the second
    // subject line answers now.
    SetMailListValue(list, "subject", "");
    EXPECT_EQ(MailListValue(list, "Subject"), "Second");
    SetMailListValue(list, "Attachment0", "/tmp/a.jpg");
    EXPECT_EQ(list.last(), "Attachment0=/tmp/a.jpg");
}

// Attachments are collected by number from 0, not by their place in the list. With 0 and 2 present
// only /a comes back; with 1 alone, or an empty 0, nothing does.
TEST(MailList, AttachmentsStopAtTheFirstMissingNumber)
{
    EXPECT_EQ(MailListAttachments({"Attachment0=/a", "Attachment2=/c"}), QStringList{"/a"});
    EXPECT_EQ(MailListAttachments({"Attachment1=/b", "Attachment0=/a"}), (QStringList{"/a", "/b"}));
    EXPECT_EQ(MailListAttachments({"Attachment1=/b"}), QStringList{});
    EXPECT_EQ(MailListAttachments({"Attachment0=", "Attachment1=/b"}), QStringList{});
}

// Options come in the order subject, body, attachments, with the bare recipient last, whatever the
// order of the list.
TEST_F(MailTest, ArgumentTable)
{
    // Two sources share the name mail.jpg, so the row with the same file names fails if one copy
    // overwrites the other.
    const QString a = MakeFile("pictures/mail.jpg", "jpeg");
    const QString b = MakeFile("other/mail.jpg", "second file of the same name");
    const QString c = MakeFile("notes.txt", "text");
    const struct {
        const char* what;
        QStringList list;
        QStringList args; // "@0", "@1" ... stand for the copies of the attachments
    } cases[] = {
        {"nothing", {}, {}},
        {"recipient only", {"To=help@example.org"}, {"help@example.org"}},
        {"subject and recipient", {"Subject=I find a bug!", "To=help@example.org"},
         {"--subject", "I find a bug!", "help@example.org"}},
        {"everything", {"To=x@example.org", "Body=Hello\nthere", "Subject=-dash", "Attachment0=" + a},
         {"--subject", "-dash", "--body", "Hello\nthere", "--attach", "@0", "x@example.org"}},
        {"gap in the numbers", {"Attachment0=" + c, "Attachment2=" + a}, {"--attach", "@0"}},
        {"empty values are absent", {"To=", "Subject=", "Body=", "Attachment0="}, {}},
        {"same file names", {"Attachment0=" + a, "Attachment1=" + b, "Attachment2=" + c},
         {"--attach", "@0", "--attach", "@1", "--attach", "@2"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The folders of the row before must be deleted before the record of their paths is
        // emptied, and the count below must start from zero.
        ForgetStarted();
        ASSERT_EQ(SendMailList(k.list), kMailSuccess);
        ASSERT_EQ(launcher.started.size(), 1);
        EXPECT_EQ(launcher.started[0].first, "/usr/bin/xdg-email");
        const QStringList args = launcher.started[0].second;
        // The sizes must agree before the loop, which indexes both lists with the same i.
        ASSERT_EQ(args.size(), k.args.size()) << args.join(' ').toStdString();
        // Uses the same numbered walk as the attachment test: in the gap row it gives only
        // notes.txt, so @0 means that file.
        const QStringList sources = MailListAttachments(k.list);
        QString folder;
        for (qsizetype i = 0; i < args.size(); ++i) {
            // The digits after @ index sources, so @1 is compared with sources[1]. Other arguments
            // are literal text.
            if (!k.args[i].startsWith('@')) {
                EXPECT_EQ(args[i], k.args[i]);
                continue;
            }
            // A fresh copy of the file, under its own name, in the mail's folder.
            const QString source = sources[k.args[i].mid(1).toInt()];
            EXPECT_NE(args[i], source);
            EXPECT_TRUE(QFileInfo(args[i]).isAbsolute());
            EXPECT_EQ(QFileInfo(args[i]).fileName(), QFileInfo(source).fileName());
            EXPECT_EQ(ReadAll(args[i]), ReadAll(source));
            if (folder.isEmpty())
                folder = QFileInfo(args[i]).absolutePath();
            // A prefix check, so copies with equal names may sit in subfolders of the first copy's
            // folder.
            EXPECT_TRUE(args[i].startsWith(folder + "/"));
        }
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(MailTest, EachMailAttachesItsOwnCopy)
{
    const QString a = MakeFile("mail.jpg", "first picture");
    ASSERT_EQ(SendMailList({"Attachment0=" + a}), kMailSuccess);
    // The source is overwritten between the two sends, so a shared copy or a mere link would show
    // the second text in both mails.
    WriteAll(a, "second picture");
    ASSERT_EQ(SendMailList({"Attachment0=" + a}), kMailSuccess);
    ASSERT_EQ(launcher.started.size(), 2);
    // Argument 0 is --attach and argument 1 the path. value(1) gives an empty string where
    // operator[] would be out of range.
    const QString first = launcher.started[0].second.value(1), second = launcher.started[1].second.value(1);
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    EXPECT_EQ(ReadAll(first), "first picture");
    EXPECT_EQ(ReadAll(second), "second picture");
}

TEST(MailFolders, OnlyOwnAttachmentFoldersOlderThanADayAreRemoved)
{
    QTemporaryDir temp;
    // Read once, so the folder ages and the cut-off passed below rest on the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    auto make = [&](const QString& name, qint64 hoursOld) {
        const QString path = temp.path() + "/" + name;
        // Written before the times are set back, because creating a file in the folder renews the
        // folder's modification time.
        WriteAll(path + "/mail.jpg", "x");
        // Counts backwards: 25 hours becomes now minus 90000 seconds.
        const qint64 t = now.addSecs(-hoursOld * 3600).toSecsSinceEpoch();
        const timeval times[2] = {{time_t(t), 0}, {time_t(t), 0}};
        ::utimes(QFile::encodeName(path).constData(), times);
        return path;
    };
    const QString old = make("grinvale-mail-aB3dE9", 25);
    const QString fresh = make("grinvale-mail-Xy12z0", 23);
    const QString other = make("someone-else-aB3dE9", 48);
    // A link of the right name to an old folder elsewhere: the link is no
    // folder of ours, and what it points to is left alone.
    const QString target = make("kept-target", 48);
    QFile::link(target, temp.path() + "/grinvale-mail-link00");

    RemoveOldMailAttachmentFolders(temp.path(), now);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fresh + "/mail.jpg"));
    EXPECT_TRUE(QFileInfo::exists(other + "/mail.jpg"));
    EXPECT_TRUE(QFileInfo::exists(target + "/mail.jpg"));
}

TEST_F(MailTest, FailuresAreToldAndNothingIsStarted)
{
    // An address starting with a dash would reach the program as an option, and a mailto: link can
    // carry fields such as attach, so neither may be passed on.
    const struct {
        const char* what;
        QStringList list;
        QString programPath;
        const char* message;
    } cases[] = {
        {"no mail program", {"To=a@example.org"}, "", "No mail program was found"},
        {"missing attachment", {"Attachment0=/nonexistent/mail.jpg"}, "/usr/bin/xdg-email", "could not be attached"},
        {"option as address", {"To=--help"}, "/usr/bin/xdg-email", "cannot be used"},
        {"mail address with fields", {"To=mailto:a@example.org?attach=/etc/passwd"}, "/usr/bin/xdg-email",
         "cannot be used"},
        {"blank in address", {"To=a@example.org b@example.org"}, "/usr/bin/xdg-email", "cannot be used"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Both records last for the whole test, so without clearing them the counts of earlier
        // rows would add up.
        launcher.started.clear();
        prompter.shown.clear();
        launcher.path = k.programPath;
        EXPECT_EQ(SendMailList(k.list), kMailFailure);
        EXPECT_TRUE(launcher.started.isEmpty());
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_TRUE(prompter.shown[0].text.contains(k.message)) << prompter.shown[0].text.toStdString();
    }
}

class EndpointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops an instance left by an earlier test, so the calls below configure a new one.
        DeleteProjectDir();
        ProjectDir().SetAppDataDir(dir.path());
        ProjectDir().SetDocumentsDir(dir.path() + "/documents");
    }
    // The shared object outlives the fixture and would keep pointing at a folder that dir has
    // removed.
    void TearDown() override { DeleteProjectDir(); }
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
};

TEST_F(EndpointsTest, ReadsTheUsersFileAndReportsEmptyAddresses)
{
    EXPECT_EQ(endpoints::FilePath(), dir.path() + "/Endpoints.ini");
    // Section and key are written in another case and the value has blanks around it; neither may
    // matter to the reader.
    WriteAll(endpoints::FilePath(), "[endpoints]\nhomepageaddress= https://home.example \nSupportMailAddress=\n");
    EXPECT_EQ(endpoints::ReadOrReport("HomePageAddress"), "https://home.example");
    EXPECT_TRUE(prompter.shown.isEmpty());

    // The first key is present without a value and the second is absent. Both give an empty string
    // and one message naming the key and the file.
    for (const char* key : {"SupportMailAddress", "MakerWebAddress"}) {
        prompter.shown.clear();
        EXPECT_EQ(endpoints::ReadOrReport(key), "");
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_TRUE(prompter.shown[0].text.contains(key));
        EXPECT_TRUE(prompter.shown[0].text.contains("Endpoints.ini"));
    }
}

TEST_F(EndpointsTest, ShippedDefaultSetsEveryAddressAndNeverReplacesTheUsersFile)
{
    const QString share = QString(GRINVALE_RESOURCES_DIR) + "/appdata";
    // The data folder is still empty here, so the addresses read below come from the shipped file.
    ASSERT_TRUE(InstallShippedFiles(share, ProjectDir()));
    for (const char* key : {endpoints::kHomePageAddress, endpoints::kUpdateServerAddress,
                            endpoints::kVersionHistoryPage, endpoints::kMakerWebAddress,
                            endpoints::kSupportMailAddress, endpoints::kPaymentPageAddress,
                            endpoints::kPaymentBusinessAccount})
        EXPECT_FALSE(endpoints::Read(key).isEmpty()) << key;
    EXPECT_TRUE(IsPlainMailAddress(endpoints::Read(endpoints::kSupportMailAddress)));

    // Stands for a user's own edit, which a second install has to leave as it is.
    WriteAll(endpoints::FilePath(), "[Endpoints]\nHomePageAddress=https://mine.example\n");
    ASSERT_TRUE(InstallShippedFiles(share, ProjectDir()));
    EXPECT_EQ(endpoints::Read(endpoints::kHomePageAddress), "https://mine.example");
}

} // namespace
