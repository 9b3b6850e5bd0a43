/*
 * Checks the mails that the editor's buttons and menu items start, by swapping the mail launcher
 * for one that records the argument lists. The fixture installs that launcher and writes an
 * endpoints file with a web address and a support address before each test; the tests then click,
 * and compare the recorded arguments and the messages caught by the scripted prompter. The
 * launcher is taken out again after each test, and the temporary copies made for attachments are
 * deleted.
 */
#include "EditorTestSupport.h"

#include "documents/Mail.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "editor/menuUnit.h"
#include "imaging/PictureIO.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

using namespace editortest;

namespace {

// Reports a program as found whatever name is asked for, so the tests do not depend on what is
// installed, and keeps one argument list per start without running anything.
class RecordingMailLauncher : public MailLauncher {
public:
    QList<QStringList> started;
    QString FindProgram(const QString&) override { return "/usr/bin/xdg-email"; }
    void Start(const QString&, const QStringList& arguments, HelperFailure) override { started << arguments; }
};

class MailButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMailLauncher(&launcher);
        const QString ini = editor.form->ProjectDirRef->AppDataDir + "/Endpoints.ini";
        QDir().mkpath(QFileInfo(ini).absolutePath());
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Endpoints]\nMakerWebAddress=www.maker.example\nSupportMailAddress=help@maker.example\n");
    }
    void TearDown() override
    {
        SetMailLauncher(nullptr);
        // The folder to delete is known only from the argument after "--attach", so the recorded
        // lists must still be there; stopping at size - 1 keeps args[i + 1] in range.
        for (const QStringList& args : launcher.started)
            for (qsizetype i = 0; i + 1 < args.size(); ++i)
                if (args[i] == "--attach")
                    QDir(QFileInfo(args[i + 1]).absolutePath()).removeRecursively();
    }
    QString MailPicture() const { return editor.form->ProjectDirRef->AppDataDir + "/mail.jpg"; }

    RecordingMailLauncher launcher;
    ScriptedPrompter prompter;
    // Members are destroyed in reverse order, so the editor goes first, then the guard, and the
    // prompter it points to outlives both.
    PrompterGuard guard{&prompter};
    Editor editor;
};

TEST_F(MailButtons, PictureMailAttachesACopyOfTheComposedPicture)
{
    editor.LoadComposition(120, 90);
    TForm1::ClickButton(editor.form->sBitBtn6);
    ASSERT_EQ(launcher.started.size(), 1);
    const QStringList args = launcher.started[0];
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args.mid(0, 3), (QStringList{"--subject", "www.maker.example", "--attach"}));
    EXPECT_EQ(QFileInfo(args[3]).fileName(), "mail.jpg");
    // Same file name but another path: the mail carries a copy, not the picture kept in the data
    // folder.
    EXPECT_NE(args[3], MailPicture());
    imaging::Layer picture;
    ASSERT_TRUE(imaging::LoadPicture(MailPicture().toStdString(), picture));
    EXPECT_EQ(picture.width(), 120);
    EXPECT_EQ(picture.height(), 90);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(MailButtons, ADoubleClickSendsOneMail)
{
    editor.LoadComposition(120, 90);
    // With the clock held, both clicks of a pair fall on the same millisecond; time moves on only
    // where nowMs is raised.
    editor.clockStill = true;
    for (QToolButton* button : {editor.form->sBitBtn6, editor.form->sSpeedButton16}) {
        SCOPED_TRACE(button->objectName().toStdString());
        launcher.started.clear();
        TForm1::ClickButton(button);
        TForm1::ClickButton(button);
        EXPECT_EQ(launcher.started.size(), 1);
        editor.nowMs += 1000; // a deliberate click later is served
        TForm1::ClickButton(button);
        EXPECT_EQ(launcher.started.size(), 2);
        editor.nowMs += 1000;
    }
}

TEST_F(MailButtons, NoMailWithoutAPicture)
{
    // Without a template there is nothing to mail.
    TForm1::ClickButton(editor.form->sBitBtn6);
    EXPECT_TRUE(launcher.started.isEmpty());

    // A picture that cannot be written is reported and nothing is sent.
    editor.LoadComposition(120, 90);
    // A folder with the picture's own name makes writing a file there fail.
    ASSERT_TRUE(QDir().mkpath(MailPicture()));
    TForm1::ClickButton(editor.form->sBitBtn6);
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_EQ(prompter.shown.size(), 1);
}

TEST_F(MailButtons, SupportMailsFromTheButtonAndTheMenu)
{
    TmenuForm menu(editor.form.get());
    TForm1::ClickButton(editor.form->sSpeedButton16);
    menu.Reportabug1->trigger();
    menu.SubmitQuestions1->trigger();
    ASSERT_EQ(launcher.started.size(), 3);
    EXPECT_EQ(launcher.started[0], (QStringList{"--subject", "I have some suggestions", "help@maker.example"}));
    EXPECT_EQ(launcher.started[1], (QStringList{"--subject", "I find a bug!", "help@maker.example"}));
    EXPECT_EQ(launcher.started[2], launcher.started[0]);

    // Without the support address the user is told and no mail starts.
    QFile::remove(editor.form->ProjectDirRef->AppDataDir + "/Endpoints.ini");
    // The file is removed after three mails have gone out, so an address remembered from those
    // would make this fail.
    menu.Reportabug1->trigger();
    EXPECT_EQ(launcher.started.size(), 3);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("SupportMailAddress"));
}

} // namespace
