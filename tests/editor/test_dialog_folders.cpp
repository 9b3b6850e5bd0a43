// Where the picture and project dialogs start: the user's Pictures or
// Documents folder (home when it does not exist), then the folder last used.
#include "ProjectFixture.h"

#include "documents/DialogFolders.h"
#include "documents/FileDialogWidgets.h"
#include "library/ImageFrameUnit.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// A home folder of the test's own, with no user folders in it at first.
struct OwnHome {
    QTemporaryDir home;
    // The default initializers run before the constructor body, so the values are saved before it
    // overwrites them.
    QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    QString savedWorking = QDir::currentPath();
    QTemporaryDir working;

    OwnHome()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
        // The program's working folder is never where a dialog starts.
        QDir::setCurrent(working.path());
        // A folder remembered from an earlier test in the same process would otherwise decide
        // where the first dialog here starts.
        ForgetDialogFolders();
    }
    ~OwnHome()
    {
        // The destructor body runs before the members are destroyed, so the process has left the
        // temporary folder by the time QTemporaryDir removes it.
        QDir::setCurrent(savedWorking);
        qputenv("HOME", savedHome);
        // qgetenv returns an empty array for an unset variable as well as for an empty one; both
        // are put back as unset.
        if (savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
        ForgetDialogFolders();
    }
    // Makes the folder with its missing parents, so a user folder such as Documents exists only
    // from this call on.
    QString Folder(const QString& name) const
    {
        const QString path = home.path() + "/" + name;
        QDir().mkpath(path);
        return QDir(path).absolutePath();
    }
};

// Resolves symbolic links, so two spellings of one folder compare equal. A path that does not
// exist gives an empty string, so the folder must be made first.
QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

TEST(DialogFolders, ProjectDialogsStartInDocumentsThenTheLastFolderUsed)
{
    // Declared before the form's fixture, so the environment is replaced before the form is built
    // and restored only after it is gone.
    OwnHome h;
    Projects e;
    TForm1& f = *e.form;
    QStringList startedIn;
    std::deque<QString> answers;
    // Stands in for showing the dialog: notes where it would start, then hands back the next
    // queued path, or an empty string as a cancelled dialog would.
    f.RunFileDialog = [&](QFileDialog& d) {
        startedIn << Canonical(d.directory().absolutePath());
        if (answers.empty())
            return QString();
        const QString a = answers.front();
        answers.pop_front();
        return a;
    };
    f.OpenProjectDialog(); // no Documents folder yet: home
    const QString documents = h.Folder("Documents");
    f.OpenProjectDialog();
    const QString elsewhere = h.Folder("work/projects");
    e.Compose();
    // Queued only now, so the two open dialogs above were cancelled and the save dialog is the one
    // that takes it.
    answers.push_back(elsewhere + "/party.grvp");
    ASSERT_TRUE(f.SaveProjectAs());
    f.OpenProjectDialog(); // where the project was just saved
    f.SaveProjectAs();
    // Home, then Documents twice, since the save dialog opens before its answer counts; then the
    // saved project's folder for both the open and the save dialog, which share one memory.
    EXPECT_EQ(startedIn, QStringList({Canonical(h.home.path()), Canonical(documents), Canonical(documents),
                                      Canonical(elsewhere), Canonical(elsewhere)}));
    EXPECT_FALSE(startedIn.contains(Canonical(h.working.path())));
}

TEST(DialogFolders, PictureSaveDialogStartsInPicturesThenTheLastFolderUsed)
{
    OwnHome h;
    const QString pictures = h.Folder("Pictures");
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(200, 100, QRect(10, 10, 20, 20));
    const QString elsewhere = h.Folder("shots");
    QStringList startedIn;
    // The click blocks in the modal dialog's own event loop, so the timer is set first and its
    // callback answers the dialog from inside that loop.
    auto runDialog = [&](const QString& answer) {
        QTimer::singleShot(0, [&, answer] {
            // Gives up after 200 rounds of at most 10 ms each, so a dialog that never appears
            // fails the test instead of hanging it.
            for (int tries = 0; tries < 200; ++tries) {
                if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    startedIn << Canonical(d->directory().absolutePath());
                    if (answer.isEmpty()) {
                        d->reject();
                    } else {
                        // This is the object name inside Qt's own widget dialog; a native dialog
                        // has no such child.
                        d->findChild<QLineEdit*>("fileNameEdit")->setText(answer);
                        // QFileDialog makes accept() protected; calling it by name goes through
                        // the slot instead.
                        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
                    }
                    return;
                }
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            ADD_FAILURE() << "no dialog came up";
        });
        f.sBitBtn4Click();
    };
    runDialog(QString());
    runDialog(elsewhere + "/picture.png");
    runDialog(QString());
    // The cancelled first dialog leaves the start at Pictures; the second starts there too but
    // saves into "shots", where the third then starts.
    EXPECT_EQ(startedIn, QStringList({Canonical(pictures), Canonical(pictures), Canonical(elsewhere)}));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/picture.png"));
}

TEST(DialogFolders, OnlyAFolderThatTookTheSaveIsRemembered)
{
    OwnHome h;
    const QString pictures = h.Folder("Pictures");
    const QString documents = h.Folder("Documents");
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    // A name that is taken by a folder cannot be written.
    const QString refused = h.Folder("refused");
    h.Folder("refused/picture.jpg");
    h.Folder("refused/party.grvp");
    const QString good = h.Folder("good");
    QStringList startedIn;
    QString answer;
    // The answer is captured by reference, so each save below returns whatever was assigned just
    // before it.
    f.RunFileDialog = [&](QFileDialog& d) {
        startedIn << Canonical(d.directory().absolutePath());
        return answer;
    };

    // The picture row runs first and ends with its folder at "good", yet the project row must
    // still start in Documents: the two kinds remember separately.
    const struct {
        const char* what;
        std::function<void()> save;
        QString failedName, savedName, standard;
    } kinds[] = {
        {"picture", [&] { f.sBitBtn4Click(); }, "picture.jpg", "picture.jpg", pictures},
        {"project", [&] { f.SaveProjectAs(); }, "party.grvp", "party.grvp", documents},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        startedIn.clear();
        // Emptied for each kind, so the check after the failing save cannot pass on a message left
        // by the previous kind.
        e.prompter.shown.clear();
        answer = refused + "/" + k.failedName;
        k.save(); // fails and says so
        EXPECT_FALSE(e.prompter.shown.isEmpty());
        answer = good + "/" + k.savedName;
        k.save(); // still starts where it did
        answer.clear();
        k.save(); // starts where the save went
        EXPECT_EQ(startedIn.join(" | "),
                  QStringList({Canonical(k.standard), Canonical(k.standard), Canonical(good)}).join(" | "));
        // Asks for a plain file, because a folder of that name would satisfy a mere existence
        // check.
        EXPECT_TRUE(QFileInfo(good + "/" + k.savedName).isFile());
    }
}

// Every file dialog of the program is its own, with the listing that reads
// no file (a folder such as /proc would otherwise stop the program).
TEST(DialogFolders, EveryFileDialogListsWithoutReadingFiles)
{
    OwnHome h;
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    QStringList seen;
    f.RunFileDialog = [&](QFileDialog& d) {
        seen << d.objectName();
        EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog)) << d.objectName().toStdString();
        // The cast gives null for any other icon provider, including when none is set.
        EXPECT_NE(dynamic_cast<const ListingIconProvider*>(d.iconProvider()), nullptr) << d.objectName().toStdString();
        return QString();
    };
    f.OpenProjectDialog();
    f.SaveProjectAs();
    f.sBitBtn4Click();
    // Also proves that the hook ran once for each dialog; without it, the checks inside would pass
    // unnoticed if they were never reached.
    EXPECT_EQ(seen, QStringList({"sOpenDialog1", "sSaveDialog1", "SavePictureDialog1"}));

    // The library's dialog is set up by a static function, so it is checked directly without being
    // run through the form's hook.
    QFileDialog libraryOpen;
    TImageFrame::PrepareOpenDialog(libraryOpen, "Pictures (*.jpg)");
    EXPECT_TRUE(libraryOpen.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_NE(dynamic_cast<const ListingIconProvider*>(libraryOpen.iconProvider()), nullptr);
}
