// Dialogs shown over other windows: the window a dialog is shown over gives
// it its place and stacking, never its owner, and a dialog is run once at a
// time.
#include "documents/DialogOwnerWidgets.h"
#include "documents/MessageBoxWidgets.h"
#include "documents/Prompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// A shown main window for the time of a test.
struct MainWindowScope {
    QWidget main;

    MainWindowScope()
    {
        main.setGeometry(200, 100, 900, 600);
        main.show();
        SetMainWindow(&main);
    }
    ~MainWindowScope() { SetMainWindow(nullptr); }
};

// Runs step once the event loop of `dialog` runs (it is the modal dialog on
// top), from inside that loop.
void WhenRunning(QDialog& dialog, std::function<void()> step)
{
    auto* timer = new QTimer(&dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &dialog, step] {
        if (QApplication::activeModalWidget() != &dialog)
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start();
}

// The window a shown dialog stands over, as the window system is told.
QWindow* ShownOver(QDialog& dialog)
{
    return dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
}

// A dialog on the stack shown over a window that deletes itself meanwhile
// (a finished check going away while the result of another one is up) is
// neither freed nor taken along: the stack and its own owner keep it.
TEST(DialogOwner, AWindowThatGoesWhileADialogStandsOverItLeavesTheDialogAlone)
{
    MainWindowScope scope;
    QDialog hiddenOwner(&scope.main); // never shown, like a silent check
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"a dialog of another owner",
         [&] {
             QDialog result(&hiddenOwner);
             result.resize(300, 200);
             ExecOwned(result);
         }},
        {"a message box",
         [] { MessageBoxPrompter().Ask("Check error", "Notice", PromptIcon::Warning, PromptButtons::Ok); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QDialog> goes = new QDialog(&scope.main);
        goes->resize(500, 100);
        QPointer<QDialog> top;
        bool closed = false;
        WhenRunning(*goes, [&] {
            QTimer watch;
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!shown || shown == goes)
                    return;
                watch.stop();
                top = shown;
                EXPECT_EQ(ShownOver(*top), goes->windowHandle());
                EXPECT_NE(top->parent(), goes.data());
                // Centred on the window it stands over.
                EXPECT_LE((top->geometry().center() - goes->geometry().center()).manhattanLength(), 4);
                const QObject* ownParent = top->parent();
                goes->done(QDialog::Accepted);
                goes->deleteLater();
                QTimer::singleShot(20, top, [&, ownParent] {
                    EXPECT_FALSE(goes);
                    EXPECT_TRUE(top->isVisible());
                    EXPECT_EQ(top->parent(), ownParent);
                    top->done(QDialog::Rejected);
                    closed = true;
                });
            });
            watch.start();
            c.run();
        });
        ExecOwned(*goes);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(goes);
    }
    EXPECT_EQ(hiddenOwner.parent(), &scope.main);
}

// A note is centred on the window it belongs to whatever size its text
// gives it (a message box takes its size only as it is shown).
TEST(DialogOwner, NotesAreCentredOnTheirWindowWhateverTheirSize)
{
    MainWindowScope scope;
    const QString wide = QStringLiteral("Unable to write to /home/someone/Pictures/Grinvale/Templates/feature/"
                                        "Hallowmas.grvt: it is the side file of Hallowmas.jpg. Give it a name.");
    const QString tall = QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten");
    const struct {
        const char* what;
        QString text;
        bool overDialog;
    } cases[] = {
        {"a short note over the main window", "Saved.", false},
        {"a wide note over the main window", wide, false},
        {"a wide note over a dialog", wide, true},
        {"a tall note over a dialog", tall, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog(&scope.main);
        dialog.setGeometry(600, 250, 420, 300);
        QRect shown;
        auto ask = [&] {
            QTimer watch;
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!box || box == &dialog)
                    return;
                watch.stop();
                shown = box->geometry();
                box->done(QDialog::Accepted);
            });
            watch.start();
            MessageBoxPrompter().Ask(c.text, "Note", PromptIcon::Warning, PromptButtons::Ok);
        };
        QPoint centre = scope.main.geometry().center();
        if (c.overDialog) {
            WhenRunning(dialog, [&] {
                ask();
                dialog.accept();
            });
            ExecOwned(dialog);
            centre = dialog.geometry().center();
        } else {
            ask();
        }
        ASSERT_TRUE(shown.isValid());
        EXPECT_LE((shown.center() - centre).manhattanLength(), 4)
            << shown.center().x() << "," << shown.center().y() << " against " << centre.x() << "," << centre.y();
    }
}

// A persistent dialog that is up is not run again from a dialog shown over
// it: the call returns at once, and nothing is moved into anything else.
TEST(DialogOwner, ADialogThatIsRunningIsNotRunAgain)
{
    MainWindowScope scope;
    QDialog first(&scope.main);
    QDialog second(&scope.main);
    bool secondRan = false;
    WhenRunning(first, [&] {
        WhenRunning(second, [&] {
            EXPECT_EQ(ShownOver(second), first.windowHandle());
            // From inside the second: the first is up below it.
            EXPECT_EQ(ExecOwned(first), int(QDialog::Rejected));
            EXPECT_TRUE(first.isVisible());
            EXPECT_EQ(ShownOver(first), scope.main.windowHandle());
            EXPECT_EQ(QApplication::activeModalWidget(), &second);
            EXPECT_EQ(first.parent(), &scope.main);
            EXPECT_EQ(second.parent(), &scope.main);
            second.accept();
        });
        EXPECT_EQ(ExecOwned(second), int(QDialog::Accepted));
        // Back over its own parent once it has closed.
        EXPECT_EQ(ShownOver(second), scope.main.windowHandle());
        secondRan = true;
        // From the first's own loop too, also once it has hidden itself
        // while its loop still runs.
        EXPECT_EQ(ExecOwned(first), int(QDialog::Rejected));
        first.hide();
        EXPECT_EQ(ExecOwned(first), int(QDialog::Rejected));
        EXPECT_FALSE(first.isVisible());
        first.accept();
    });
    EXPECT_EQ(ExecOwned(first), int(QDialog::Accepted));
    EXPECT_TRUE(secondRan);
    EXPECT_FALSE(first.isVisible());
    // Shown again later, each dialog runs as before.
    WhenRunning(first, [&] { first.accept(); });
    EXPECT_EQ(ExecOwned(first), int(QDialog::Accepted));
}

} // namespace
