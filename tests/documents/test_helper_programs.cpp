// The desktop's helper programs, each played by a small script that is the
// only thing on the PATH: the mail program for a picture mail, and the
// opener for a web page and for a file. Each helper is not installed, cannot
// start, fails as "xdg-email" does where no mail client is set up, is killed,
// or succeeds; every failure is told once with what could not be opened and
// why, and a success is told nothing.
#include "documents/HelperProgram.h"
#include "documents/Mail.h"
#include "documents/Prompt.h"
#include "documents/ShellHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

enum class Ending { NotInstalled, CannotStart, Fails, Killed, Succeeds };

class HelperPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stubs.isValid());
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(stubs.path()));
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    // Puts the helper name on the PATH, ending as how. A stub that runs
    // writes its arguments, one a line, to ArgumentsFile(); with waitFor it
    // first waits until that file exists.
    void Stub(const QString& name, Ending how, const QString& waitFor = QString())
    {
        if (how == Ending::NotInstalled)
            return;
        QByteArray script = how == Ending::CannotStart ? "#!/nonexistent/interpreter\n" : "#!/bin/sh\n";
        if (!waitFor.isEmpty())
            script += "while [ ! -e '" + QFile::encodeName(waitFor) + "' ]; do sleep 0.02; done\n";
        script += "printf '%s\\n' \"$@\" > '" + QFile::encodeName(ArgumentsFile()) + "'\n";
        if (how == Ending::Fails)
            script += "echo 'some chatter first' >&2\n"
                      "echo \"" + name.toUtf8() + ": no method available for opening '$1'\" >&2\nexit 3\n";
        if (how == Ending::Killed)
            script += "kill -9 $$\n";
        const QString path = stubs.path() + "/" + name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString ArgumentsFile() const { return files.path() + "/arguments"; }
    QStringList Arguments() const
    {
        QFile f(ArgumentsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        lines.removeLast();
        return lines;
    }
    // Runs the event loop until every helper has ended and what it
    // reported has been shown.
    static void WaitForHelpers()
    {
        QElapsedTimer clock;
        clock.start();
        while (RunningHelperPrograms() > 0 && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QTemporaryDir stubs, files;
    QByteArray savedPath;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
};

TEST_F(HelperPrograms, EveryFailureIsToldWithWhatCouldNotBeOpened)
{
    const QString picture = files.path() + "/pictures/mail.jpg";
    QDir().mkpath(QFileInfo(picture).path());
    QFile(picture).open(QIODevice::WriteOnly);
    const QString document = files.path() + "/it's $(here).jpg";
    QFile(document).open(QIODevice::WriteOnly);
    const QString page = "https://example.org/a b?x=1&y=2";

    struct Helper {
        const char* what;
        QString program;
        std::function<bool()> start;
        QStringList told;      // what the message names
        QStringList arguments; // what the helper is given; "@" is the attachment's copy
    };
    const Helper helpers[] = {
        {"picture mail", "xdg-email",
         [&] { return SendMailList({"To=help@example.org", "Attachment0=" + picture}) == kMailSuccess; },
         {"mail.jpg", QDir::toNativeSeparators(QFileInfo(picture).path()), "help@example.org"},
         {"--attach", "@", "help@example.org"}},
        {"web page", "xdg-open", [&] { return ShellOpen(page); }, {"https://example.org/a%20b?x=1&y=2"},
         {"https://example.org/a%20b?x=1&y=2"}},
        {"file", "xdg-open", [&] { return ShellOpen(document); }, {QDir::toNativeSeparators(document)}, {document}},
    };
    const struct {
        const char* what;
        Ending how;
        QStringList why; // empty: nothing is told
    } endings[] = {
        {"not installed", Ending::NotInstalled, {"was found"}},
        {"cannot start", Ending::CannotStart, {"could not be started"}},
        {"fails", Ending::Fails, {"status 3", "no method available"}},
        {"is killed", Ending::Killed, {"stopped before it was done"}},
        {"succeeds", Ending::Succeeds, {}},
    };
    for (const Helper& helper : helpers) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(std::string(helper.what) + ", " + ending.what);
            QFile::remove(stubs.path() + "/" + helper.program);
            QFile::remove(ArgumentsFile());
            prompter.shown.clear();
            Stub(helper.program, ending.how);

            const bool handedOver = helper.start();
            WaitForHelpers();
            // Only a mail program missing from the PATH is known before the start.
            const bool toldAtOnce = ending.how == Ending::NotInstalled && helper.program == "xdg-email";
            EXPECT_EQ(handedOver, !toldAtOnce);
            if (ending.why.isEmpty()) {
                EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.shown.value(0).text.toStdString();
            } else {
                ASSERT_EQ(prompter.shown.size(), 1);
                const QString text = prompter.shown[0].text;
                for (const QString& part : ending.why + (toldAtOnce ? QStringList() : helper.told))
                    EXPECT_TRUE(text.contains(part, Qt::CaseInsensitive))
                        << "missing \"" << part.toStdString() << "\" in: " << text.toStdString();
                EXPECT_FALSE(text.contains("some chatter first"));
            }

            // The helper got its arguments as they are, never through a shell.
            const QStringList arguments = Arguments();
            if (ending.how != Ending::NotInstalled && ending.how != Ending::CannotStart) {
                ASSERT_EQ(arguments.size(), helper.arguments.size()) << arguments.join(' ').toStdString();
                for (qsizetype i = 0; i < arguments.size(); ++i) {
                    if (helper.arguments[i] != "@") {
                        EXPECT_EQ(arguments[i], helper.arguments[i]);
                        continue;
                    }
                    // A mail that was written keeps its copy for the mail
                    // client; one that failed leaves no copy behind.
                    EXPECT_NE(arguments[i], picture);
                    EXPECT_EQ(QFileInfo::exists(arguments[i]), ending.how == Ending::Succeeds);
                    QDir(QFileInfo(arguments[i]).path()).removeRecursively();
                }
            } else {
                EXPECT_TRUE(arguments.isEmpty());
            }
        }
    }
    // The user's own picture stays whatever the mail program did.
    EXPECT_TRUE(QFileInfo::exists(picture));
    EXPECT_FALSE(ShellOpen(""));
}

// A helper that stays (a browser keeps "xdg-open" waiting) holds nothing:
// the start returns at once and its failure is told when it ends.
TEST_F(HelperPrograms, AHelperThatStaysDoesNotHoldTheCaller)
{
    const QString go = files.path() + "/go";
    Stub("xdg-open", Ending::Fails, go);
    ASSERT_TRUE(ShellOpen("https://example.org/"));
    QCoreApplication::processEvents();
    EXPECT_EQ(RunningHelperPrograms(), 1);
    EXPECT_TRUE(prompter.shown.isEmpty());

    QFile(go).open(QIODevice::WriteOnly);
    WaitForHelpers();
    EXPECT_EQ(RunningHelperPrograms(), 0);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("https://example.org/"));
}

} // namespace
