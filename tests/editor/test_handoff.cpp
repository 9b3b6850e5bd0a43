// Projects handed over by a second start wait for every modal window and are
// opened one at a time; exceptions out of event handlers are shown and the
// program runs on.
#include "ClientThread.h"
#include "EditorTestSupport.h"

#include "documents/Options.h"
#include "documents/Prompt.h"
#include "editor/SingleInstance.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

using namespace editortest;

namespace {

struct HandOffs : Editor {
    QTemporaryDir files;
    QStringList loaded;
    int questions = 0;
    std::function<void()> duringQuestion;

    HandOffs()
    {
        form->LoadProjectHook = [this](const QString& path) { loaded << path; };
        form->ConfirmSaveChangesHook = [this] {
            ++questions;
            if (duringQuestion)
                duringQuestion();
            return true;
        };
    }
    QString Project(const QString& name)
    {
        const QString path = files.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    void HandOver(const QString& path) { form->WMCopyData('"' + path + '"'); }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

// Runs dialog modally; while it is open, calls whileOpen, then closes the
// dialog that is on top.
void ExecWhile(QDialog& dialog, const std::function<void()>& whileOpen)
{
    QTimer::singleShot(0, &dialog, [&] {
        whileOpen();
        if (QWidget* top = QApplication::activeModalWidget())
            top->close();
    });
    dialog.exec();
}

} // namespace

TEST(HandOff, WaitsForEveryKindOfModalWindow)
{
    struct Case {
        const char* name;
        std::function<QDialog*(QWidget* owner)> make; // null: a plain modal widget
    };
    const Case cases[] = {
        {"dialog", [](QWidget* owner) { return new QDialog(owner); }},
        {"message box",
         [](QWidget* owner) {
             return new QMessageBox(QMessageBox::Question, "Note", "Sure?", QMessageBox::Yes | QMessageBox::No, owner);
         }},
        {"file dialog",
         [](QWidget* owner) {
             auto* d = new QFileDialog(owner);
             d->setOption(QFileDialog::DontUseNativeDialog);
             return d;
         }},
        {"application-modal widget", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandOffs h;
        const QString project = h.Project("handed.grvp");
        if (c.make) {
            std::unique_ptr<QDialog> dialog(c.make(h.form.get()));
            ExecWhile(*dialog, [&] {
                h.HandOver(project);
                h.Settle();
                // Under the dialog nothing is asked and nothing is loaded.
                EXPECT_EQ(h.questions, 0);
                EXPECT_TRUE(h.loaded.isEmpty());
            });
        } else {
            QWidget modal;
            modal.setWindowModality(Qt::ApplicationModal);
            modal.show();
            h.HandOver(project);
            h.Settle();
            EXPECT_TRUE(h.loaded.isEmpty());
            modal.close();
        }
        h.Settle();
        // Once the last modal window is gone: asked, then opened.
        EXPECT_EQ(h.questions, 1);
        EXPECT_EQ(h.loaded, QStringList{project});
    }
}

TEST(HandOff, NestedDialogsWaitForTheLastOne)
{
    HandOffs h;
    const QString project = h.Project("nested.grvp");
    QDialog outer(h.form.get());
    ExecWhile(outer, [&] {
        QDialog inner(&outer);
        ExecWhile(inner, [&] { h.HandOver(project); });
        h.Settle();
        EXPECT_TRUE(h.loaded.isEmpty());
    });
    h.Settle();
    EXPECT_EQ(h.loaded, QStringList{project});
}

TEST(HandOff, OneAtATimeInTheOrderTheyCame)
{
    HandOffs h;
    const QString first = h.Project("first.grvp");
    const QString second = h.Project("second.grvp");
    // The second arrives while the first one's save question is shown.
    h.duringQuestion = [&] {
        h.duringQuestion = nullptr;
        h.HandOver(second);
        h.Settle();
        EXPECT_EQ(h.questions, 1);
        EXPECT_TRUE(h.loaded.isEmpty());
    };
    h.HandOver(first);
    h.Settle();
    EXPECT_EQ(h.questions, 2);
    EXPECT_EQ(h.loaded, (QStringList{first, second}));
}

TEST(HandOff, AFailedOpenIsShownAndTheNextOneStillComes)
{
    HandOffs h;
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    const QString first = h.Project("first.grvp");
    const QString second = h.Project("second.grvp");
    h.form->LoadProjectHook = [&](const QString& path) {
        if (path == first)
            throw std::runtime_error("Disk on fire");
        h.loaded << path;
    };
    h.duringQuestion = [&] {
        h.duringQuestion = nullptr;
        h.HandOver(second);
    };
    // Handed over through the event loop, as the socket does.
    QTimer::singleShot(0, h.form.get(), [&] { h.HandOver(first); });
    h.Settle();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "Disk on fire");
    EXPECT_EQ(h.loaded, QStringList{second});
}

TEST(HandOff, CommandLineProjectWaitsForAModalWindowToo)
{
    HandOffs h;
    const QString project = h.Project("start.grvp");
    CommandLine = '"' + project + '"';
    QDialog dialog(h.form.get());
    ExecWhile(dialog, [&] {
        h.form->ProjectOpenTimerTimer();
        h.Settle();
        EXPECT_TRUE(h.loaded.isEmpty());
    });
    h.Settle();
    EXPECT_EQ(h.loaded, QStringList{project});
    EXPECT_EQ(h.questions, 0);
    CommandLine.clear();
}

namespace {

// The program's start as main() runs it: the window is made, takes hand-offs,
// listens, runs the start-up wizard when that is on, and only then shows.
struct Start {
    QTemporaryDir dir;
    QTemporaryDir files;
    QTemporaryDir socketDir;
    QString name = socketDir.path() + "/Grinvale Class";
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(TestStartup(dir));
    SingleInstance instance{name};
    QStringList loaded;
    int questions = 0;

    Start()
    {
        form->LoadProjectHook = [this](const QString& path) { loaded << path; };
        form->ConfirmSaveChangesHook = [this] {
            ++questions;
            return true;
        };
    }
    QString Project(const QString& file)
    {
        const QString path = files.path() + "/" + file;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    bool SecondStart(const QString& path)
    {
        return RunClient([&] { return SingleInstance(name).HandOff('"' + path + '"', 2000); });
    }
    // Serves events until the window's open timer has had its turn.
    static void RunFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

} // namespace

// The start names p3 and a second start hands over p4 before the window has
// opened p3 (during the wizard, or before the open timer's turn). Requests
// are opened in the order they were made, so p4 is what the window shows;
// work the wizard left is never replaced without the save question.
TEST(HandOff, DuringTheStartTheCommandLineProjectComesFirst)
{
    struct Case {
        const char* name;
        bool wizard;
        bool wizardLeavesWork;
        int questions; // p4's own, and p3's when there is work to lose
    };
    const Case cases[] = {
        {"during the start-up wizard", true, false, 1},
        {"during a wizard that leaves work", true, true, 2},
        {"before the open timer, no wizard", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        PrompterGuard guard(&prompter);
        Start s;
        const QString p3 = s.Project("p3.grvp");
        const QString p4 = s.Project("p4.grvp");
        CommandLine = '"' + p3 + '"';
        Options().SetShowWizard(c.wizard); // the one the window reads
        bool handedOff = false;
        int wizardRuns = 0;
        s.form->ExecModal = [&](QDialog& wizard) {
            ++wizardRuns;
            QTimer::singleShot(0, &wizard, [&] {
                handedOff = s.SecondStart(p4);
                if (c.wizardLeavesWork)
                    s.form->Modified = true;
                wizard.reject();
            });
            return wizard.exec();
        };

        s.form->TakeHandOffsFrom(s.instance);
        ASSERT_TRUE(s.instance.Listen());
        s.form->RunStartupWizard();
        if (!c.wizard)
            handedOff = s.SecondStart(p4);
        s.form->show();
        Start::RunFor(300);

        EXPECT_EQ(wizardRuns, c.wizard ? 1 : 0);
        EXPECT_TRUE(handedOff);
        EXPECT_EQ(s.loaded, (QStringList{p3, p4}));
        EXPECT_EQ(s.questions, c.questions);
        CommandLine.clear();
    }
}

namespace {

// The main window with a running instance behind it, as the program starts.
struct ClosingWithHandOffs : HandOffs {
    QTemporaryDir socketDir;
    QString name = socketDir.path() + "/Grinvale Class";
    SingleInstance instance{name};

    ClosingWithHandOffs()
    {
        form->TakeHandOffsFrom(instance);
        EXPECT_TRUE(instance.Listen());
        form->Modified = true;
    }
    // A second start handing over path; true when it may end.
    bool SecondStart(const QString& path)
    {
        return RunClient([&] { return SingleInstance(name).HandOff('"' + path + '"', 2000); });
    }
};

// Answers the quit question after running whileAsked.
struct QuitQuestion : Prompter {
    PromptAnswer answer = PromptAnswer::No;
    std::function<void()> whileAsked;
    int asked = 0;
    PromptAnswer Ask(const QString&, const QString&, PromptIcon, PromptButtons) override
    {
        ++asked;
        if (whileAsked)
            whileAsked();
        return answer;
    }
};

} // namespace

// While the quit question is up no hand-off is taken: the second start opens
// its project itself, whatever the answer. A close that was cancelled takes
// hand-offs again.
TEST(HandOff, ASecondStartDuringTheQuitQuestionOpensItsProjectItself)
{
    struct Case {
        const char* name;
        PromptAnswer answer;
        bool closes;
    };
    for (const Case& c : {Case{"No", PromptAnswer::No, true}, Case{"Cancel", PromptAnswer::Cancel, false}}) {
        SCOPED_TRACE(c.name);
        ClosingWithHandOffs h;
        const QString project = h.Project("p8.grvp");
        QuitQuestion question;
        PrompterGuard guard(&question);
        question.answer = c.answer;
        bool handedOff = true;
        question.whileAsked = [&] { handedOff = h.SecondStart(project); };
        h.form->close();
        h.Settle();
        EXPECT_EQ(question.asked, 1);
        EXPECT_FALSE(handedOff);
        EXPECT_TRUE(h.loaded.isEmpty());
        EXPECT_EQ(h.form->isVisible(), !c.closes);
        if (!c.closes) {
            EXPECT_TRUE(h.SecondStart(project));
            h.Settle();
            EXPECT_EQ(h.loaded, QStringList{project});
        }
    }
}

// A second start that was answered just before the close began commits while
// the close is under way: its project is opened instead of quitting.
TEST(HandOff, AHandOffTakenBeforeTheCloseIsOpenedInsteadOfQuitting)
{
    ClosingWithHandOffs h;
    const QString project = h.Project("p8.grvp");
    QuitQuestion question;
    PrompterGuard guard(&question);
    std::atomic<bool> answered{false};
    std::atomic<bool> closing{false};
    bool committed = false;
    std::thread second([&] {
        QLocalSocket socket;
        socket.connectToServer(h.name);
        if (!socket.waitForConnected(2000))
            return;
        const QByteArray line = '"' + project.toUtf8() + '"';
        socket.write(editortest::HandOffFrame(SingleInstance::kHandOffKind, line));
        socket.waitForBytesWritten(2000);
        answered = socket.waitForReadyRead(2000) && socket.read(1) == QByteArray(1, SingleInstance::kReadyByte);
        while (answered && !closing)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        socket.write(&SingleInstance::kCommitByte, 1);
        committed = socket.waitForBytesWritten(2000);
        socket.waitForDisconnected(2000);
    });
    QElapsedTimer t;
    t.start();
    while (!answered && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    closing = true;
    h.form->close();
    second.join();
    h.Settle();
    ASSERT_TRUE(committed);
    EXPECT_EQ(question.asked, 0);
    EXPECT_EQ(h.questions, 1); // the hand-off's own save question
    EXPECT_EQ(h.loaded, QStringList{project});
    EXPECT_TRUE(h.form->isVisible());
}

TEST(ApplicationExceptions, ShownAndTheProgramRunsOn)
{
    struct Case {
        const char* name;
        std::function<void()> thrower;
        QString shown;
    };
    const Case cases[] = {
        {"std exception", [] { throw std::runtime_error("Disk on fire"); }, "Disk on fire"},
        {"failed allocation", [] { throw std::bad_alloc(); }, "Out of memory"},
        {"something else", [] { throw 42; }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        PrompterGuard guard(&prompter);
        // From a timer's slot.
        QTimer::singleShot(0, qApp, c.thrower);
        QApplication::processEvents();
        // From a button's click handler, clicked with the mouse.
        QPushButton button;
        button.resize(40, 20);
        QObject::connect(&button, &QPushButton::clicked, c.thrower);
        Press(&button, QPoint(5, 5));
        Release(&button, QPoint(5, 5));
        ASSERT_EQ(prompter.shown.size(), 2);
        for (const ScriptedPrompter::Shown& s : prompter.shown) {
            EXPECT_EQ(s.text, c.shown);
            EXPECT_EQ(s.caption, "Grinvale");
            EXPECT_EQ(s.icon, PromptIcon::Error);
        }
        // Events still flow afterwards.
        bool ran = false;
        QTimer::singleShot(0, qApp, [&] { ran = true; });
        QApplication::processEvents();
        EXPECT_TRUE(ran);
    }
}
