// Library file operations: free names, copying, moving and trashing a
// picture with its side file (also when a step fails), and the panel's
// commands built on them: add, remove, crop, edit mask, drops from the file
// manager and the choosers' adds.

#include "PanelFixture.h"
#include "documents/test_settings_files.h"

#include "documents/DialogFolders.h"
#include "documents/FileGRVT.h"
#include "documents/PictureHelpers.h"
#include "documents/PictureWithSideFile.h"
#include "documents/Prompt.h"
#include "library/FilesManager.h"
#include "library/ImageReaderUnit.h"
#include "library/LibraryFiles.h"
#include "library/MyDragObject.h"
#include "imaging/PictureIO.h"

#include <QRegularExpression>
#include <QComboBox>
#include <QGuiApplication>
#include <QMap>
#include <QStyleHints>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QToolButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using libtest::Library;
using libtest::PanelTest;

namespace {

// Fails the operations whose kind and file name match; everything else is
// real. A failing copy may leave a partial file behind, as a full disk does.
class FailingFileSystem : public LibraryFileSystem {
public:
    QString failKind;     // "copy", "rename", "remove", "trash", "restore", "mkdir"
    QString failPath;     // the end of the path the operation acts on (its source or its target)
    QString failPathAlso; // a second operation to fail, as "kind:file name" (optional)
    bool partialCopy = false;
    QStringList log;

    // Decides by two separate rules. The first needs the right kind and a path that ends with
    // failPath, so "feature/cat.grvt" hits only the file in that folder. The second compares the
    // kind and the bare file name exactly. An empty failPath ends every path, so setting failKind
    // alone fails each operation of that kind, while an empty failKind matches none. Both the
    // source and the target are tested.
    bool Fails(const QString& kind, const QString& path, const QString& other = QString())
    {
        log << kind + ":" + QFileInfo(path).fileName();
        const auto matches = [&](const QString& p) {
            return (kind == failKind && !p.isEmpty() && p.endsWith(failPath)) ||
                   (!failPathAlso.isEmpty() && kind + ":" + QFileInfo(p).fileName() == failPathAlso);
        };
        return matches(path) || matches(other);
    }
    // Returned in place of the real step, so the disk stays as it was, except for what a partial
    // copy writes.
    static FileStep Injected() { return FileStep{false, false, "injected failure"}; }
    FileStep MakeFolder(const QString& p) override
    {
        return Fails("mkdir", p) ? Injected() : LibraryFileSystem::MakeFolder(p);
    }
    FileStep Copy(const QString& a, const QString& b) override
    {
        if (!Fails("copy", a, b))
            return LibraryFileSystem::Copy(a, b);
        if (partialCopy) {
            // The seven bytes go to the very path the operation asked for. Removing them is then
            // the task of the operation being tested, and a leftover shows up in the folder
            // listings.
            QFile out(b);
            if (out.open(QIODevice::WriteOnly))
                out.write("partial");
        }
        return Injected();
    }
    FileStep Rename(const QString& a, const QString& b) override
    {
        return Fails("rename", a, b) ? Injected() : LibraryFileSystem::Rename(a, b);
    }
    FileStep Remove(const QString& p) override { return Fails("remove", p) ? Injected() : LibraryFileSystem::Remove(p); }
    // Only the library path p is matched, not the place in the trash. RestoreFromTrash does the
    // same with its p, so one failPath names the file in either direction.
    FileStep MoveToTrash(const QString& p, const QString& t) override
    {
        return Fails("trash", p) ? Injected() : LibraryFileSystem::MoveToTrash(p, t);
    }
    FileStep RestoreFromTrash(const QString& t, const QString& p) override
    {
        return Fails("restore", p) ? Injected() : LibraryFileSystem::RestoreFromTrash(t, p);
    }
};

// The library's file system is one setting for the whole process, and null selects the real one.
// The destructor puts it back also when an ASSERT leaves the test early. The guard does not own
// fs, so fs must be declared before the guard and so be destroyed after it.
class FileSystemGuard {
public:
    explicit FileSystemGuard(LibraryFileSystem* fs) { SetLibraryFileSystem(fs); }
    ~FileSystemGuard() { SetLibraryFileSystem(nullptr); }
};

// HOME and XDG_DATA_HOME inside a temporary folder, so the desktop trash is ours.
class TempHome {
public:
    // The old values are read in the initializer list, before the body overwrites them. The
    // desktop trash lies in Trash under XDG_DATA_HOME, so pointing that variable into dir_ keeps
    // the user's own trash out of the tests. A test has to create this object before it removes
    // anything.
    TempHome()
        : oldHome_(qgetenv("HOME")), oldData_(qgetenv("XDG_DATA_HOME")), hadData_(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        qputenv("HOME", dir_.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toLocal8Bit());
        QDir(dir_.path()).mkdir("data");
    }
    ~TempHome()
    {
        qputenv("HOME", oldHome_);
        // The flag is needed because an unset variable and an empty one both read as an empty
        // array. Writing the empty value back would leave the variable set where it was not
        // before. The folder itself goes afterwards, when dir_ is destroyed.
        if (hadData_)
            qputenv("XDG_DATA_HOME", oldData_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString path() const { return dir_.path(); }
    QString trashFiles() const { return dir_.path() + "/data/Trash/files"; }
    QString trashInfo() const { return dir_.path() + "/data/Trash/info"; }
    // Names of the files in the trash.
    QStringList trashed() const { return QDir(trashFiles()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldData_;
    bool hadData_;
};

bool Exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// Leaves out hidden files, so a leftover temporary whose name starts with a dot does not appear
// here. Tests that look for leftovers list with QDir::Hidden or use AllFilesIn.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The caller owns the returned object.
QMimeData* UrlsOf(const QStringList& files)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime->setUrls(urls);
    return mime;
}

// A refused enter ends it with false and no drop is sent, since Qt would not deliver one to a
// widget that did not accept the drag.
bool SendDrop(QWidget* w, const QMimeData* mime)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

} // namespace

// ---------------------------------------------------------------- names

TEST(LibraryFiles, FreeNameTable)
{
    struct Case {
        QStringList existing;
        QString name, expected;
    };
    // The lowest free number wins: with copy 2 taken and copy 1 free, the answer is copy 1. A
    // number is free only if no picture and no side file of that base name exists, so cat.grvt
    // alone pushes cat.jpg to copy 1. A name that already ends in "copy of 1" is not counted up
    // but gets a second suffix.
    const Case cases[] = {
        {{}, "cat.jpg", "cat.jpg"},
        {{"cat.jpg"}, "cat.jpg", "cat copy of 1.jpg"},
        {{"cat.jpg", "cat copy of 1.jpg"}, "cat.jpg", "cat copy of 2.jpg"},
        {{"cat.jpg", "cat copy of 2.jpg"}, "cat.jpg", "cat copy of 1.jpg"},
        // A side file alone takes the name too.
        {{"cat.grvt"}, "cat.jpg", "cat copy of 1.jpg"},
        {{"cat.jpg", "cat copy of 1.grvt"}, "cat.jpg", "cat copy of 2.jpg"},
        // Another picture of the same base name, of any type and in any
        // letter case, takes the name too: the two would share a side file.
        {{"cat.png"}, "cat.jpg", "cat copy of 1.jpg"},
        {{"CAT.Gif"}, "cat.jpg", "cat copy of 1.jpg"},
        {{"owl.jpg", "owl copy of 1.BMP"}, "owl.png", "owl copy of 2.png"},
        {{"cat.png", "cat.grvt"}, "cat.jpg", "cat copy of 1.jpg"},
        {{"cat.GRVT"}, "cat.jpg", "cat copy of 1.jpg"},
        // Files that are neither pictures nor side files do not.
        {{"cat.txt", ".cat.jpg.part"}, "cat.jpg", "cat.jpg"},
        // Several dots: only the last one starts the extension.
        {{"my.cat.v2.jpg"}, "my.cat.v2.jpg", "my.cat.v2 copy of 1.jpg"},
        {{"my.cat.v2.grvt"}, "my.cat.v2.jpg", "my.cat.v2 copy of 1.jpg"},
        {{"Cat.JPG"}, "Cat.JPG", "Cat copy of 1.JPG"},
        {{"cat copy of 1.jpg"}, "cat copy of 1.jpg", "cat copy of 1 copy of 1.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " with " + c.existing.join(", ").toStdString());
        QTemporaryDir dir;
        // The files stay empty, because only their names take part in the choice. A new folder for
        // each row keeps the names of one row out of the next.
        for (const QString& f : c.existing) {
            QFile file(dir.path() + "/" + f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(FreeLibraryName(dir.path(), c.name), dir.path() + "/" + c.expected);
    }
}

TEST(LibraryFiles, ADanglingLinkTakesItsName)
{
    QTemporaryDir dir;
    // Makes cat.jpg a link to a file that does not exist. A test for existence follows the link
    // and answers no, so the name search has to look at the directory entry itself; otherwise it
    // would offer a name that is already in use.
    ASSERT_TRUE(QFile::link(dir.path() + "/nowhere.jpg", dir.path() + "/cat.jpg"));
    EXPECT_EQ(FreeLibraryName(dir.path(), "cat.jpg"), dir.path() + "/cat copy of 1.jpg");
}

// ---------------------------------------------------------------- copy and move, with failures

TEST(LibraryFiles, CopyAndMoveWithAndWithoutSideFileAndFailedSteps)
{
    struct Case {
        const char* what;
        bool move, side, sibling; // sibling: cat.png beside cat.jpg shares cat.grvt
        QString failKind, failPath, failAlso;
        bool partial; // the failing copy leaves a partial file, as a full disk does
        bool ok, moved;
        QStringList sourceAfter, targetAfter; // file names left in each folder
        QString errorNames;                   // a path the message must name
    };
    const QStringList pair{"cat.grvt", "cat.jpg"};
    const QStringList copies{"cat copy of 1.grvt", "cat copy of 1.jpg"};
    // ok and moved are told apart for one row: when the old side file cannot be removed, the new
    // pair already stands complete in Animals, so the move happened (moved) but is reported as not
    // finished (not ok), and cat.grvt stays behind in feature. In the other failing rows both are
    // false, feature keeps all its files and Animals gains none, whichever step failed.
    const Case cases[] = {
        {"copy", false, false, false, "", "", "", false, true, false, {"cat.jpg"}, {"cat copy of 1.jpg"}, ""},
        {"copy with side", false, true, false, "", "", "", false, true, false, pair, copies, ""},
        {"copy, picture fails", false, true, false, "copy", "cat.jpg", "", false, false, false, pair, {}, "cat.jpg"},
        {"copy, side fails", false, true, false, "copy", "cat.grvt", "", false, false, false, pair, {}, "cat.grvt"},
        {"copy, the disk fills during the side file", false, true, false, "copy", "cat.grvt", "", true, false, false,
         pair, {}, "cat.grvt"},
        {"copy, the disk fills during the picture", false, true, false, "copy", "cat.jpg", "", true, false, false,
         pair, {}, "cat.jpg"},
        {"copy, the picture cannot take its name: the placed side file goes again", false, true, false, "rename",
         "cat copy of 1.jpg", "", false, false, false, pair, {}, "cat copy of 1.jpg"},
        {"move", true, false, false, "", "", "", false, true, true, {}, {"cat copy of 1.jpg"}, ""},
        {"move with side", true, true, false, "", "", "", false, true, true, {}, copies, ""},
        {"move, picture fails: the side file placed ahead of it goes again", true, true, false, "rename", "cat.jpg",
         "", false, false, false, pair, {}, "cat.jpg"},
        {"move, the side file cannot be copied", true, true, false, "copy", "cat.grvt", "", false, false, false, pair,
         {}, "cat.grvt"},
        {"move, the old side file cannot be removed", true, true, false, "remove", "feature/cat.grvt", "", false,
         false, true, {"cat.grvt"}, copies, "cat.grvt"},
        {"move, cat.png beside: the side file goes with the picture it names", true, true, true, "", "", "", false,
         true, true, {"cat.png"}, copies, ""},
        {"move, cat.png beside, the disk fills during the side file", true, true, true, "copy", "cat.grvt", "", true,
         false, false, {"cat.grvt", "cat.jpg", "cat.png"}, {}, "cat.grvt"},
        {"copy, cat.png beside", false, true, true, "", "", "", false, true, false, {"cat.grvt", "cat.jpg", "cat.png"},
         copies, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        const QString source = lib.addPicture("feature", "cat.jpg");
        if (c.sibling)
            lib.addPicture("feature", "cat.png");
        if (c.side)
            libtest::WriteSideFile(source);
        // The target already holds a cat.jpg, so each newcomer has to become "cat copy of 1". That
        // lets the rows fail a step by its target name as well as by its source name.
        lib.addPicture("Animals", "cat.jpg");
        const QString target = lib.folder("Animals");
        const QStringList targetBefore = FilesIn(target);

        FailingFileSystem fs;
        fs.failKind = c.failKind;
        fs.failPath = c.failPath;
        fs.failPathAlso = c.failAlso;
        fs.partialCopy = c.partial;
        // Installed only after the library is built, so that the injected failure hits the
        // operation under test and not its preparation.
        FileSystemGuard guard(&fs);
        const LibraryFileResult r = c.move ? MoveLibraryPicture(source, target) : CopyLibraryPicture(source, target);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(r.moved, c.moved);
        if (c.ok) {
            EXPECT_EQ(r.target, target + "/cat copy of 1.jpg");
        }
        if (!c.errorNames.isEmpty()) {
            EXPECT_TRUE(r.error.contains(c.errorNames)) << r.error.toStdString();
            // The copy goes through a hidden temporary first. The message has to speak of the
            // files the user knows, also when the step that failed worked on the temporary.
            EXPECT_FALSE(r.error.contains(".part")) << r.error.toStdString(); // never a temporary name
            // A failed move is told as one, also where it failed copying.
            if (!c.moved)
                EXPECT_TRUE(r.error.contains(c.move ? " could not be moved to " : " could not be copied to "))
                    << r.error.toStdString();
        }
        EXPECT_EQ(FilesIn(lib.folder("feature")), c.sourceAfter);
        // Animals should hold what it had plus the newcomers. For a copy with its side file that
        // is "cat copy of 1.grvt", "cat copy of 1.jpg" and "cat.jpg". The sort is needed because
        // the folder listing comes ordered by name.
        QStringList expected = targetBefore + c.targetAfter;
        expected.sort();
        // Hidden files too: no temporary may stay behind.
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        if (c.ok && c.side) {
            EXPECT_TRUE(TFileGRVT().IsValid(target + "/cat copy of 1.grvt"));
        }
    }
}

TEST(LibraryFiles, AMissingCategoryFolderIsMadeOrReported)
{
    Library lib;
    const QString source = lib.addPicture("feature", "cat.jpg");
    // The New folder does not exist yet, so a successful copy proves that it was made on the way.
    // With no name to avoid there, the picture keeps cat.jpg.
    EXPECT_TRUE(CopyLibraryPicture(source, lib.folder("New")).ok);
    EXPECT_TRUE(Exists(lib.folder("New") + "/cat.jpg"));

    FailingFileSystem fs;
    // With failPath left empty, making any folder fails. The move has to stop there, name the
    // folder in its message and leave the source in place.
    fs.failKind = "mkdir";
    FileSystemGuard guard(&fs);
    const LibraryFileResult r = MoveLibraryPicture(source, lib.folder("Other"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("Other"));
    EXPECT_TRUE(Exists(source));
}

// ---------------------------------------------------------------- the desktop trash

TEST(LibraryFiles, TrashTakesThePictureAndItsSideFileOrNeither)
{
    TempHome home;
    // Two different places are called Trash here: this one is the library's category folder, while
    // home.trashFiles() is the desktop trash that pictures are removed to.
    const QString folder = home.path() + "/lib/Trash";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString picture = folder + "/cat.jpg";
    libtest::WritePicture(picture);
    libtest::WriteSideFile(picture);

    {
        // The side file cannot go: the picture comes back out of the trash.
        FailingFileSystem fs;
        // The picture has already gone to the trash when the side file is refused, so it has to be
        // brought back. Its info entry has to go too, or the trash would list a file it does not
        // hold.
        fs.failKind = "trash";
        fs.failPath = "cat.grvt";
        FileSystemGuard guard(&fs);
        const LibraryFileResult r = TrashLibraryPicture(picture);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.moved);
        EXPECT_TRUE(r.error.contains("cat.grvt"));
        EXPECT_TRUE(Exists(picture));
        EXPECT_TRUE(Exists(SideFilePath(picture)));
        EXPECT_TRUE(home.trashed().isEmpty());
        EXPECT_TRUE(FilesIn(home.trashInfo()).isEmpty());
    }
    {
        // The picture cannot go: nothing moves and nothing is deleted.
        FailingFileSystem fs;
        fs.failKind = "trash";
        fs.failPath = "cat.jpg";
        FileSystemGuard guard(&fs);
        EXPECT_FALSE(TrashLibraryPicture(picture).ok);
        EXPECT_TRUE(Exists(picture));
        EXPECT_TRUE(Exists(SideFilePath(picture)));
    }

    const LibraryFileResult r = TrashLibraryPicture(picture);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(Exists(picture));
    EXPECT_FALSE(Exists(SideFilePath(picture)));
    EXPECT_EQ(home.trashed(), QStringList({"cat.grvt", "cat.jpg"}));
    // Each file has an info entry of its own, so the picture and the side file can be restored
    // separately.
    EXPECT_EQ(FilesIn(home.trashInfo()), QStringList({"cat.grvt.trashinfo", "cat.jpg.trashinfo"}));
}

TEST(LibraryFiles, ATrashThatCannotTakeThePictureSaysWhyAndLeavesItWhereItWas)
{
    struct Case {
        const char* what;
        int nameLength;      // of the picture's base name
        QString plainFile;   // a folder of the trash that is a plain file instead
        QString reason;      // part of the message
    };
    // A file name may have 255 bytes on the usual Linux file systems. 246 letters and ".jpg" make
    // 250, which fits, but the note adds ".trashinfo" and reaches 260, so the picture can exist
    // while its note cannot be created.
    const Case cases[] = {
        {"a name too long for its trash note", 246, "", "too long"},
        {"the trash's info folder is a file", 3, "info", "info"},
        {"the trash's files folder is a file", 3, "files", "files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        ASSERT_TRUE(QDir().mkpath(home.path() + "/data/Trash"));
        // A plain file where the trash needs a folder makes that half of the trash unusable. The
        // row's reason is the folder's name, which has to appear in the message.
        if (!c.plainFile.isEmpty()) {
            QFile f(home.path() + "/data/Trash/" + c.plainFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QString folder = home.path() + "/lib/Trash";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString picture = folder + "/" + QString(c.nameLength, 'a') + ".jpg";
        libtest::WritePicture(picture);
        libtest::WriteSideFile(picture);

        const LibraryFileResult r = TrashLibraryPicture(picture);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.moved);
        EXPECT_TRUE(r.error.contains(picture) && r.error.contains(c.reason)) << r.error.toStdString();
        EXPECT_TRUE(Exists(picture));
        EXPECT_TRUE(Exists(SideFilePath(picture)));
        // Holds also when the folder was never made, so the same check serves all three rows:
        // neither a file nor a note may be left in the trash after a refusal.
        EXPECT_TRUE(QDir(home.trashFiles()).isEmpty());
        EXPECT_TRUE(QDir(home.trashInfo()).isEmpty());
    }
}

TEST(LibraryFiles, ASideFileThatAnotherPictureUsesStaysOutOfTheTrash)
{
    TempHome home;
    const QString folder = home.path() + "/lib/Trash";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString jpg = folder + "/cat.jpg", png = folder + "/cat.png";
    libtest::WritePicture(jpg);
    libtest::WritePicture(png);
    libtest::WriteSideFile(jpg);
    // The png goes alone, because the jpg beside it still uses cat.grvt. When the jpg follows, no
    // picture of that base name is left, and the side file goes with it.
    ASSERT_TRUE(TrashLibraryPicture(png).ok);
    EXPECT_EQ(home.trashed(), QStringList({"cat.png"}));
    EXPECT_TRUE(TFileGRVT().IsValid(SideFilePath(jpg)));
    // The last picture of that name takes it along.
    ASSERT_TRUE(TrashLibraryPicture(jpg).ok);
    EXPECT_EQ(home.trashed(), QStringList({"cat.grvt", "cat.jpg", "cat.png"}));
}

namespace {

// A category folder on another file system (a link into /dev/shm), or empty
// when this machine has none.
class OtherFileSystem {
public:
    explicit OtherFileSystem(const Library& lib) : dir_("/dev/shm/grinvale-test-XXXXXX")
    {
        struct stat a {}, b {};
        // The device numbers have to differ, because a rename cannot cross file systems and only
        // then does a move have to copy and remove. If /dev/shm is missing or lies on the
        // library's own device, folder_ stays empty and the tests report that.
        if (!dir_.isValid() || ::stat(QFile::encodeName(dir_.path()).constData(), &a) != 0 ||
            ::stat(QFile::encodeName(lib.root()).constData(), &b) != 0 || a.st_dev == b.st_dev)
            return;
        // The link makes the other file system look like an ordinary category named Other inside
        // the library.
        if (QFile::link(dir_.path(), lib.folder("Other")))
            folder_ = lib.folder("Other");
    }
    QString folder() const { return folder_; }

private:
    // Removed with this object, so it has to live until the last check on the folder.
    QTemporaryDir dir_;
    QString folder_;
};

// Runs Before ahead of every step of an operation: where a stop could come.
class BeforeEachStep : public LibraryFileSystem {
public:
    // Called in the process that runs the operation, right before each step overridden below.
    // Making a folder is not overridden, so it does not count as a step.
    virtual void Before() = 0;
    // The comma operator runs Before first, drops its empty result and returns the real step.
    FileStep Copy(const QString& a, const QString& b) override { return Before(), LibraryFileSystem::Copy(a, b); }
    FileStep Rename(const QString& a, const QString& b) override { return Before(), LibraryFileSystem::Rename(a, b); }
    FileStep Remove(const QString& p) override { return Before(), LibraryFileSystem::Remove(p); }
    FileStep MoveToTrash(const QString& p, const QString& t) override
    {
        return Before(), LibraryFileSystem::MoveToTrash(p, t);
    }
    FileStep RestoreFromTrash(const QString& t, const QString& p) override
    {
        return Before(), LibraryFileSystem::RestoreFromTrash(t, p);
    }
};

// Before every step, checks that no visible picture in the watched folders
// is without its side file and that no visible file is shorter or longer
// than the one it copies.
class StopAnywhere : public BeforeEachStep {
public:
    QStringList folders;
    QMap<QString, qint64> sizes; // file name -> whole size
    QStringList plain;           // pictures that have no side file of their own
    int steps = 0;

    // Lists without hidden files, so temporaries with a dot name may be incomplete while
    // everything visible has to be whole. The checks describe what a user would find if the
    // process ended right here.
    void Check()
    {
        ++steps;
        for (const QString& folder : std::as_const(folders)) {
            for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
                SCOPED_TRACE(f.absoluteFilePath().toStdString() + " before step " + std::to_string(steps));
                // Any visible file whose name was not there at the start fails. The ASSERT leaves
                // only this call of Check; the operation itself runs on.
                ASSERT_TRUE(sizes.contains(f.fileName()));
                EXPECT_EQ(f.size(), sizes[f.fileName()]);
                // Requires the side file to stand before its picture becomes visible and to stay
                // until the picture is gone. cat.png is listed in plain, since cat.grvt belongs to
                // cat.jpg.
                if (IsPictureFileName(f.fileName()) && !plain.contains(f.fileName())) {
                    EXPECT_TRUE(QFileInfo(SideFilePath(f.absoluteFilePath())).isFile());
                }
            }
        }
    }
    void Before() override { Check(); }
};

// Copies and moves, each also onto another file system (a category that
// links into /dev/shm) and with a plain picture of the same base name
// beside the one that has the side file.
struct StopCase {
    // Names the row in the test output. The members below choose the operation and its
    // surroundings, and both tests that stop between steps share the table.
    const char* what;
    bool move, otherFileSystem, sibling;
    // Removed to the desktop trash instead (move and otherFileSystem unused);
    // trashHolds: the trash already holds a cat.jpg with its info entry.
    bool trash = false, trashHolds = false;
};
const StopCase kStopCases[] = {
    {"add", false, false, false},
    {"add onto another file system", false, true, false},
    {"move", true, false, false},
    {"move beside another picture of the same base name", true, false, true},
    {"move onto another file system", true, true, false},
    {"move beside another picture of the same base name, onto another file system", true, true, true},
};

} // namespace

TEST(LibraryFiles, AStopBetweenAnyTwoStepsLeavesNoPictureWithoutItsSideFileAndNoShortFile)
{
    for (const StopCase& c : kStopCases) {
        SCOPED_TRACE(c.what);
        Library lib;
        OtherFileSystem other(lib);
        if (c.otherFileSystem && other.folder().isEmpty()) {
            ADD_FAILURE() << "no second file system in /dev/shm";
            continue;
        }
        const QString source = lib.addPicture("feature", "cat.jpg");
        libtest::WriteSideFile(source, 400, 300); // written in several pieces
        if (c.sibling)
            lib.addPicture("feature", "cat.png");
        lib.addCategory("Animals");
        const QString target = c.otherFileSystem ? other.folder() : lib.folder("Animals");

        StopAnywhere fs;
        fs.folders = {lib.folder("feature"), target};
        fs.plain = {"cat.png"};
        // The sizes are taken from the source before the operation starts. The target is empty, so
        // the copies keep the names cat.jpg and cat.grvt, and one entry per file name serves both
        // folders.
        for (const QFileInfo& f : QDir(lib.folder("feature")).entryInfoList(QDir::Files))
            fs.sizes[f.fileName()] = f.size();
        FileSystemGuard guard(&fs);
        const LibraryFileResult r = c.move ? MoveLibraryPicture(source, target) : CopyLibraryPicture(source, target);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // Checks the end state once more by the same rules, since Before sees only the moments
        // ahead of a step.
        fs.Check();
        // Makes sure the hook was really called: with the final call above counted, more than 3
        // means at least three steps of the operation were watched.
        EXPECT_GT(fs.steps, 3);
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"cat.grvt", "cat.jpg"}));
        EXPECT_EQ(Exists(source), !c.move);
        EXPECT_EQ(Exists(SideFilePath(source)), !c.move);
    }
}

TEST(LibraryFiles, AFailedMoveOntoAnotherFileSystemLeavesNothingThere)
{
    struct Case {
        const char* what;
        QString failKind, failPath;
        bool partial;
    };
    // The failing path is chosen for one exact moment. "Other/cat.jpg" hits the rename that gives
    // the finished copy its name, and "feature/cat.jpg" hits the removal of the old picture after
    // the copy stands. In that last row the finished copy has to be taken back, or the picture
    // would exist twice.
    const Case cases[] = {
        {"the disk fills during the side file", "copy", "cat.grvt", true},
        {"the disk fills during the picture", "copy", "cat.jpg", true},
        {"the picture cannot take its name", "rename", "Other/cat.jpg", false},
        {"the old picture cannot be removed", "remove", "feature/cat.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        OtherFileSystem other(lib);
        if (other.folder().isEmpty()) {
            ADD_FAILURE() << "no second file system in /dev/shm";
            return;
        }
        const QString source = lib.addPicture("feature", "cat.jpg");
        libtest::WriteSideFile(source);
        FailingFileSystem fs;
        fs.failKind = c.failKind;
        fs.failPath = c.failPath;
        fs.partialCopy = c.partial;
        FileSystemGuard guard(&fs);
        const LibraryFileResult r = MoveLibraryPicture(source, other.folder());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.moved);
        EXPECT_TRUE(QDir(other.folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(FilesIn(lib.folder("feature")), QStringList({"cat.grvt", "cat.jpg"}));
        EXPECT_TRUE(TFileGRVT().IsValid(SideFilePath(source)));
        // The name stays free for the next move.
        SetLibraryFileSystem(nullptr);
        // The second attempt runs on the real file system and has to get plain cat.jpg. A leftover
        // of either file would take that base name and turn it into "cat copy of 1.jpg".
        EXPECT_EQ(MoveLibraryPicture(source, other.folder()).target, other.folder() + "/cat.jpg");
    }
}

namespace {

// The modification time of the file at path, in nanoseconds (the access
// time is not compared: reading the source may move it).
qint64 ModifiedOf(const QString& path)
{
    struct stat st {};
    // Follows links, so for a link this is the time of the file behind it. A file that cannot be
    // read gives -1.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Widened to 64 bits before multiplying, because seconds times a thousand million do not fit
    // into 32. For second 10 and 111 nanoseconds this gives 1600000010000000111.
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Sets both times of the file at path to second (from the fixture's base)
// plus nanos, so that a copy that keeps whole seconds only is seen too.
void SetTimes(const QString& path, int second, long nanos)
{
    // All dates in a test count from the same base, so 5, 20 and 30 stand for times in that order,
    // far enough in the past that a file written during the test is always newer.
    const struct timespec t{1'600'000'000 + second, nanos};
    const struct timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

TEST(LibraryFiles, ACopyOrMoveKeepsTheTimesOfWhatItCopiesAndTheListingOrder)
{
    struct Case {
        const char* what;
        bool move, otherFileSystem;
    };
    const Case cases[] = {
        {"copy", false, false},
        {"move", true, false},
        {"copy onto another file system", false, true},
        {"move onto another file system", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        OtherFileSystem other(lib);
        if (c.otherFileSystem && other.folder().isEmpty()) {
            ADD_FAILURE() << "no second file system in /dev/shm";
            return;
        }
        // cat is dated by its side file (second 20); in the target, dog is
        // newer (30) and owl older (5), each with a side file of that date.
        const QString source = lib.addPicture("feature", "cat.jpg");
        libtest::WriteSideFile(source);
        SetTimes(source, 10, 111);
        SetTimes(SideFilePath(source), 20, 222);
        // Read back from the files instead of computed, so that the comparison uses what the file
        // system really stored.
        const qint64 pictureTime = ModifiedOf(source), sideTime = ModifiedOf(SideFilePath(source));
        const QString target = c.otherFileSystem ? other.folder() : lib.folder("Animals");
        lib.addCategory("Animals");
        // With dog at 30 and owl at 5, cat belongs between them by its side file's 20. If the copy
        // got the current time instead, cat would be the newest and head the list.
        for (const auto& [name, second] : {std::pair{"dog.jpg", 30}, std::pair{"owl.jpg", 5}}) {
            const QString picture = target + "/" + name;
            libtest::WritePicture(picture);
            libtest::WriteSideFile(picture);
            SetTimes(picture, second, 0);
            SetTimes(SideFilePath(picture), second, 0);
        }

        const LibraryFileResult r = c.move ? MoveLibraryPicture(source, target) : CopyLibraryPicture(source, target);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(ModifiedOf(r.target), pictureTime);
        EXPECT_EQ(ModifiedOf(SideFilePath(r.target)), sideTime);

        TFilesManager lister;
        lister.Open(lib.root());
        // The category is looked up by its folder name, since its position depends on what else
        // the library holds. For the other file system that is the link's name, Other.
        const int category = int(lister.Categories.indexOf(QFileInfo(target).fileName()));
        ASSERT_GE(category, 0);
        QStringList listed;
        lister.GetCategoryFiles(listed, category);
        for (QString& path : listed)
            path = QFileInfo(path).fileName();
        EXPECT_EQ(listed, QStringList({"dog.jpg", "cat.jpg", "owl.jpg"}));
    }
}

TEST(LibraryFiles, ASideFileGoesOnlyWithThePictureItsRecordNames)
{
    struct Case {
        const char* what;
        QStringList pictures; // in feature; the side file has the first one's base name
        QString recordNames;  // what its record names; empty: a damaged side file
        bool move;
        QString which; // the picture copied or moved
        QStringList sourceAfter, targetAfter;
    };
    // The target always holds a plain cat.bmp: every newcomer takes a name of its own.
    const QStringList both{"cat.jpg", "cat.png"};
    // Two pictures share cat.grvt in most rows, so someone has to decide which of them takes it.
    // The file name in its record decides: the folder part and the letter case of the extension do
    // not count. If the record names neither or cannot be read, the side file stays where it is as
    // long as the other picture is there. A picture with no rival takes it in any case.
    const Case cases[] = {
        {"the other picture moves plain", both, "cat.jpg", true, "cat.png", {"cat.grvt", "cat.jpg"},
         {"cat copy of 1.png", "cat.bmp"}},
        {"the named picture takes it along", both, "cat.jpg", true, "cat.jpg", {"cat.png"},
         {"cat copy of 1.grvt", "cat copy of 1.jpg", "cat.bmp"}},
        {"the other picture is copied plain", both, "cat.jpg", false, "cat.png", {"cat.grvt", "cat.jpg", "cat.png"},
         {"cat copy of 1.png", "cat.bmp"}},
        {"a record naming the png keeps it from the jpg", both, "cat.png", true, "cat.jpg", {"cat.grvt", "cat.png"},
         {"cat copy of 1.jpg", "cat.bmp"}},
        {"a record naming another folder's picture by its file name", both, "C:\\Old\\cat.jpg", true, "cat.jpg",
         {"cat.png"}, {"cat copy of 1.grvt", "cat copy of 1.jpg", "cat.bmp"}},
        {"the extension's letter case does not matter", both, "cat.JPG", true, "cat.jpg", {"cat.png"},
         {"cat copy of 1.grvt", "cat copy of 1.jpg", "cat.bmp"}},
        {"a record naming neither: it stays while both stand", both, "Beach.bmp", true, "cat.png",
         {"cat.grvt", "cat.jpg"}, {"cat copy of 1.png", "cat.bmp"}},
        {"a damaged side file stays while both stand", both, "", true, "cat.jpg", {"cat.grvt", "cat.png"},
         {"cat copy of 1.jpg", "cat.bmp"}},
        {"a lone picture takes its side file whatever its record names", {"cat.jpg"}, "Beach.bmp", true, "cat.jpg",
         {}, {"cat copy of 1.grvt", "cat copy of 1.jpg", "cat.bmp"}},
        {"a renamed copy owns its side file by its own name", {"cat copy of 1.jpg", "cat copy of 1.png"}, "cat.jpg",
         true, "cat copy of 1.jpg", {"cat copy of 1.png"}, {"cat copy of 1.grvt", "cat copy of 1.jpg", "cat.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        for (const QString& name : c.pictures)
            lib.addPicture("feature", name);
        // Derived from the first picture of the row, so in the renamed row the side file is "cat
        // copy of 1.grvt" although its record still says cat.jpg.
        const QString side = SideFilePath(lib.folder("feature") + "/" + c.pictures.first());
        if (c.recordNames.isEmpty())
            libtest::WriteDamagedSideFile(side);
        else
            libtest::WriteSideFileNaming(side, c.recordNames);
        // Shares the base name cat with the newcomers, so both the picture and its side file have
        // to be renamed together to "cat copy of 1".
        lib.addPicture("Animals", "cat.bmp");
        const QString source = lib.folder("feature") + "/" + c.which;
        const QString target = lib.folder("Animals");
        const LibraryFileResult r = c.move ? MoveLibraryPicture(source, target) : CopyLibraryPicture(source, target);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(QDir(lib.folder("feature")).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.sourceAfter);
        EXPECT_EQ(QDir(lib.folder("Animals")).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.targetAfter);
        // Every side file names a picture that stands beside it.
        for (const QString& folder : {lib.folder("feature"), lib.folder("Animals")}) {
            for (const QString& name : QDir(folder).entryList({"*.grvt"}, QDir::Files)) {
                // Skips the rows whose record names Beach.bmp or cannot be read.
                if (!c.recordNames.endsWith(".jpg") && !c.recordNames.endsWith(".png"))
                    continue; // it names no picture that stands
                // After a move under a new name the lookup has to lead to the renamed picture:
                // "cat copy of 1.grvt" in Animals has to give "cat copy of 1.jpg", not the cat.jpg
                // that no longer stands beside it.
                EXPECT_TRUE(QFileInfo(RecordedPicture(folder + "/" + name)).isFile()) << name.toStdString();
            }
        }
    }
}

namespace {

// The files of folder, hidden ones included, by name.
QStringList AllFilesIn(const QString& folder)
{
    // QDir::System adds what the other flags skip, such as pipes and links that lead nowhere, so a
    // leftover of any such kind is seen.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Ends the process, as a kill would, before the stopAt-th step of an operation.
class StopAt : public BeforeEachStep {
public:
    explicit StopAt(int stopAt) : stopAt_(stopAt) {}
    void Before() override
    {
        // _exit runs no destructors, so whatever the operation would tidy up at its end stays on
        // the disk, as after a kill. Counting starts at 1, so stopAt 1 ends before the first step
        // has done anything. A number beyond the last step never fires and the operation
        // completes.
        if (++steps_ == stopAt_)
            ::_exit(0);
    }

private:
    int stopAt_, steps_ = 0;
};

} // namespace

TEST(LibraryFiles, AStopAtAnyStepIsSettledAtTheNextOpenToTheOldOrTheNewPair)
{
    std::vector<StopCase> cases(std::begin(kStopCases), std::end(kStopCases));
    cases.push_back({"remove to the desktop trash", true, false, false, true, false});
    cases.push_back({"remove to the desktop trash, which holds a cat.jpg already", true, false, false, true, true});
    cases.push_back({"remove to the desktop trash beside another picture of the same base name", true, false, true,
                     true, false});
    for (const StopCase& c : cases) {
        bool finished = false;
        // Tries one stopping point after the other until the operation gets through. The number of
        // steps need not be known, and 30 only keeps a run that never completes from looping for
        // ever; the check after the loop then fails.
        for (int stop = 1; !finished && stop < 30; ++stop) {
            SCOPED_TRACE(std::string(c.what) + ", stopped before step " + std::to_string(stop));
            TempHome home; // the desktop trash
            Library lib;
            OtherFileSystem other(lib);
            if (c.otherFileSystem && other.folder().isEmpty()) {
                ADD_FAILURE() << "no second file system in /dev/shm";
                return;
            }
            const QString source = lib.addPicture("feature", "cat.jpg");
            libtest::WriteSideFile(source, 400, 300);
            QString moving = source;
            // Without the trash, the sibling rows move the plain cat.png, and cat.grvt has to stay
            // with cat.jpg. The trash row below switches back to cat.jpg, so there the side file
            // has to go along and cat.png is the one that stays.
            if (c.sibling)
                moving = lib.addPicture("feature", "cat.png"); // plain: the side file names cat.jpg
            if (c.trash) {
                moving = source; // it takes its side file along; cat.png stays
                ASSERT_TRUE(QDir().mkpath(home.trashFiles()) && QDir().mkpath(home.trashInfo()));
                // An entry from elsewhere already uses the name. The newcomer must get another one
                // and leave both the old file and its note alone.
                if (c.trashHolds) {
                    libtest::WritePicture(home.trashFiles() + "/cat.jpg");
                    QFile info(home.trashInfo() + "/cat.jpg.trashinfo");
                    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
                    info.write("[Trash Info]\nPath=/elsewhere/cat.jpg\nDeletionDate=2020-01-01T00:00:00\n");
                }
            }
            lib.addCategory("Animals");
            // For the trash rows the folder to watch is the trash's files folder, and its notes
            // are compared separately through infoBefore and infoAfter.
            const QString target =
                c.trash ? home.trashFiles() : c.otherFileSystem ? other.folder() : lib.folder("Animals");
            // cat.bmp occupies the base name, which is why the new pair is expected as "cat copy
            // of 1". The trash allows equal base names and gets no such file.
            if (!c.trash)
                libtest::WritePicture(target + "/cat.bmp");
            const QStringList sourceBefore = AllFilesIn(lib.folder("feature"));
            const QStringList targetBefore = AllFilesIn(target);
            const QStringList infoBefore = AllFilesIn(home.trashInfo());

            // The operation runs in a child process, because the stop ends the whole process. The
            // files are shared with the parent, which then plays the part of the next start of the
            // program.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                StopAt fs(stop);
                // No guard is needed here: the child leaves through _exit on every path and the
                // parent's own setting is not touched.
                SetLibraryFileSystem(&fs);
                const LibraryFileResult r = c.trash  ? TrashLibraryPicture(moving)
                                            : c.move ? MoveLibraryPicture(moving, target)
                                                     : CopyLibraryPicture(moving, target);
                ::_exit(r.ok ? 1 : 2); // 1: it ran to its end
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 2);
            // The exit code tells how the child ended: 0 is the planned stop, 1 a completed
            // operation and 2 a failed one, which the line before rules out.
            finished = WEXITSTATUS(status) == 1;

            TFilesManager lister;
            // Opening the library settles whatever the stopped operation left. All lists below are
            // taken after it, so they show what the user would find.
            lister.Open(lib.root());
            const QStringList sourceAfter = AllFilesIn(lib.folder("feature"));
            const QStringList targetAfter = AllFilesIn(target);
            const QStringList infoAfter = AllFilesIn(home.trashInfo());
            // What the new pair is called in the target.
            QString base = c.sibling ? "cat copy of 1.png" : "cat copy of 1.jpg";
            QString side = c.sibling ? QString() : "cat copy of 1.grvt";
            if (c.trash) {
                // The name cat.jpg is taken in the trash when trashHolds is set, so the picture
                // becomes cat.2.jpg. The side file's name cat.grvt is free there and stays as it
                // is.
                base = c.trashHolds ? "cat.2.jpg" : "cat.jpg";
                side = "cat.grvt";
            }
            QStringList newTarget = targetBefore, newInfo = infoBefore;
            newTarget << base;
            if (!side.isEmpty())
                newTarget << side;
            newTarget.sort();
            if (c.trash)
                newInfo << base + ".trashinfo" << side + ".trashinfo";
            newInfo.sort();
            // Starts from the full folder, which is right for a copy. A move takes the picture
            // out, and the side file as well unless the picture is the plain cat.png.
            QStringList movedSource = sourceBefore;
            if (c.move) {
                movedSource.removeAll(QFileInfo(moving).fileName());
                if (!c.sibling || c.trash)
                    movedSource.removeAll("cat.grvt");
            }
            // All three folders have to agree on one side. A picture that moved while its side
            // file or its trash note did not makes both conditions false.
            const bool oldPair = sourceAfter == sourceBefore && targetAfter == targetBefore && infoAfter == infoBefore;
            const bool newPair = sourceAfter == movedSource && targetAfter == newTarget && infoAfter == newInfo;
            EXPECT_TRUE(oldPair || newPair) << "feature: " << sourceAfter.join(", ").toStdString()
                                            << "; target: " << targetAfter.join(", ").toStdString()
                                            << "; trash info: " << infoAfter.join(", ").toStdString();
            // A completed operation may not be rolled back by the next opening.
            if (finished)
                EXPECT_TRUE(newPair);
            if (newPair && !side.isEmpty()) {
                EXPECT_TRUE(TFileGRVT().IsValid(target + "/" + side));
            }
            if (newPair && c.trash) {
                // Each entry tells where its own file stood.
                for (const QString& name : {base, side}) {
                    QFile info(home.trashInfo() + "/" + name + ".trashinfo");
                    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
                    // The side file's note has to lead back to cat.grvt and the picture's to
                    // cat.jpg, even where the picture is called cat.2.jpg inside the trash.
                    const QString original = lib.folder("feature") + "/" + (name == side ? "cat.grvt" : "cat.jpg");
                    // The trash format stores the path percent-encoded, with the slashes left as
                    // they are.
                    EXPECT_TRUE(info.readAll().contains("Path=" + QUrl::toPercentEncoding(original, "/")))
                        << name.toStdString();
                }
            }
        }
        EXPECT_TRUE(finished) << c.what;
    }
}

namespace {

// Makes the system kill this process at its first rename of a file, before
// the rename is done.
void KillAtTheFirstRename()
{
    // The filter starts by loading the number of the system call; the comparisons that follow work
    // on that value.
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const long call : {
#ifdef __NR_rename
             // Some architectures have no plain rename call, only the two newer ones, so the
             // number is used only where the system headers define it.
             long(__NR_rename),
#endif
             long(__NR_renameat), long(__NR_renameat2)}) {
        // On a match the jump distance is 0 and the next instruction kills the process. Otherwise
        // it skips one instruction and goes on to the next comparison. The allow at the end is
        // reached by every call that is not a rename.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // An ordinary process may install a filter only after giving up the right to gain privileges,
    // so the order of the two calls matters. The filter cannot be taken off again, which is why
    // this runs only in a forked child. Code 3 makes the parent's check on the exit status fail
    // instead of letting the write run unfiltered.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(3);
}

} // namespace

TEST(LibraryFiles, AStopDuringAWriteIntoTheLibraryLeavesTheOldFilesAndNothingElseAfterTheNextOpen)
{
    // Each write is killed by the system once it has written limit bytes
    // into any file (a file-size limit: the same stop as a kill in a write),
    // or, with limit 0, at its first rename (a note or a new file complete,
    // about to take its name).
    using Write = bool (*)(const QString& picture);
    struct Case {
        const char* what;
        Write write;
        bool newMask = false; // the write puts a mask of 128 into the side file
    };
    // Each entry is a lambda without captures, so it converts to the plain function pointer Write.
    // It returns false if loading or writing failed, which the child turns into exit code 2. All
    // of them start from the files as they are, so a stop has an old state to go back to.
    const Case cases[] = {
        {"a side file rewritten (crop OK, the mask editor's Save)",
         [](const QString& picture) {
             TFileGRVT old;
             return old.LoadFromFile(SideFilePath(picture)) &&
                    TFileGRVT().WriteToFile(SideFilePath(picture), imaging::Plane(400, 300, 128), old.Record);
         },
         true},
        {"a side file's stored thumb dropped",
         [](const QString& picture) {
             TFileGRVT side;
             return side.LoadFromFile(SideFilePath(picture)) && side.RemoveThumb();
         }},
        {"a picture written with its side file (crop OK on a turned picture)",
         [](const QString& picture) {
             TFileGRVT old;
             imaging::Layer layer;
             QString error;
             return old.LoadFromFile(SideFilePath(picture)) &&
                    imaging::LoadPicture(QFile::encodeName(picture).toStdString(), layer) &&
                    WritePictureWithSideFile(picture, layer, imaging::Plane(400, 300, 128), old.Record, error);
         },
         true},
        {"a picture written over",
         [](const QString& picture) {
             imaging::Layer layer;
             return imaging::LoadPicture(QFile::encodeName(picture).toStdString(), layer) &&
                    imaging::SavePicture(QFile::encodeName(picture).toStdString(), layer);
         }},
    };
    // The last one lets the write finish.
    const rlim_t limits[] = {0, 1, 3000, 40000, 100000, RLIM_INFINITY};
    // The library's picture and side file are files of their own, or each a
    // link to a link (the second one relative) to a file in another folder,
    // which a write goes through as a plain save does.
    for (const bool linked : {false, true}) {
        for (const Case& c : cases) {
            // Counts the runs that were really killed. If the files were all smaller than the
            // limits no run would be, and the check at the end of the case catches that.
            int stopped = 0;
            for (const rlim_t limit : limits) {
                SCOPED_TRACE(std::string(c.what) + (linked ? ", through links" : "") +
                             (limit == 0               ? std::string(", stopped at the rename")
                              : limit == RLIM_INFINITY ? std::string(", not stopped")
                                                       : ", stopped at byte " + std::to_string(limit)));
                Library lib;
                QTemporaryDir outside;
                const QString mid = outside.path() + "/mid", final = outside.path() + "/final";
                ASSERT_TRUE(QDir().mkpath(mid) && QDir().mkpath(final));
                const QString picture = lib.folder("feature") + "/face.png";
                lib.addCategory("feature");
                const QString realPicture = linked ? final + "/real.png" : picture;
                const QString realSide = linked ? final + "/real.grvt" : SideFilePath(picture);
                libtest::WritePicture(realPicture, 400, 300);
                libtest::WriteSideFile(realPicture, 400, 300);
                if (linked) {
                    for (const char* ext : {".png", ".grvt"}) {
                        // The chain is feature/face to mid/face to ../final/real. The second link
                        // is relative and has to be resolved from mid, not from feature or from
                        // the working folder.
                        ASSERT_TRUE(QFile::link(mid + "/face" + ext, lib.folder("feature") + "/face" + ext));
                        ASSERT_EQ(::symlink((QByteArray("../final/real") + ext).constData(),
                                            QFile::encodeName(mid + "/face" + ext).constData()),
                                  0);
                    }
                }
                // A mode that a newly created file does not normally get. If a write replaces the
                // file with a new one and forgets to carry the mode over, the check after the run
                // sees it.
                for (const QString& real : {realPicture, realSide})
                    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
                const QStringList folders{lib.folder("feature"), mid, final};
                QStringList before;
                for (const QString& folder : folders)
                    before << AllFilesIn(folder);
                // Kept in the parent's memory before the fork, so the child cannot change it.
                QMap<QString, QByteArray> bytes;
                for (const QString& real : {realPicture, realSide}) {
                    QFile f(real);
                    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                    bytes[real] = f.readAll();
                }

                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    // Both signals used here end a process with a core dump by default. A core
                    // limit of 0 keeps such files from appearing.
                    const struct rlimit noCore {0, 0}, size{limit, limit};
                    ::setrlimit(RLIMIT_CORE, &noCore);
                    // With limit 0 the rename is the stopping point, so the files written before
                    // it are complete. With the other limits the kernel sends SIGXFSZ at the write
                    // that would take a file past that many bytes.
                    if (limit == 0)
                        KillAtTheFirstRename();
                    else
                        ::setrlimit(RLIMIT_FSIZE, &size);
                    ::_exit(c.write(picture) ? 1 : 2);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                // Only the signal that belongs to the chosen stop counts as killed. Any other end
                // has to be exit code 1, so a failed write (2), a filter that could not be
                // installed (3) or a crash stops the test at the next line.
                const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == (limit == 0 ? SIGSYS : SIGXFSZ);
                ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 1));
                stopped += killed;

                TFilesManager lister;
                lister.Open(lib.root());
                // Nothing hidden stays behind anywhere, the links stay links,
                // the files keep their mode, and a stopped write changed nothing.
                QStringList after;
                for (const QString& folder : folders)
                    after << AllFilesIn(folder);
                EXPECT_EQ(after.join(", ").toStdString(), before.join(", ").toStdString());
                for (const QString& real : {realPicture, realSide}) {
                    struct stat st {};
                    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
                    // The mask drops the file type and keeps the permission bits together with
                    // set-user, set-group and sticky.
                    EXPECT_EQ(st.st_mode & 07777, 0640u) << real.toStdString();
                    // The contents are compared only after a kill, because a write that finished
                    // may have changed them. Both files are checked, so a stop between the picture
                    // and its side file may not leave one old and one new.
                    if (killed) {
                        QFile f(real);
                        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                        EXPECT_TRUE(f.readAll() == bytes[real]) << real.toStdString();
                    }
                }
                if (linked) {
                    EXPECT_TRUE(QFileInfo(picture).isSymLink());
                    EXPECT_TRUE(QFileInfo(SideFilePath(picture)).isSymLink());
                    // Only the run without a limit is sure to have finished. The mask is read from
                    // final directly: finding 400 columns with the value 128 there shows that the
                    // write went through both links and did not replace the first of them.
                    if (limit == RLIM_INFINITY && c.newMask) {
                        TFileGRVT side;
                        ASSERT_TRUE(side.LoadFromFile(realSide));
                        EXPECT_EQ(side.Mask.width(), 400);
                        EXPECT_EQ(side.Mask.bytes()[0], 128) << "the new mask reached the final file";
                    }
                }
            }
            EXPECT_GT(stopped, 0) << c.what;
        }
    }
}

namespace {

// The identity a note records for the file at path: device, inode, size and
// modification time in nanoseconds.
QByteArray IdentityText(const QString& path)
{
    struct stat st {};
    // The text for a missing file is all zeros, so a note can be built even when the row has
    // removed the file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return "0 0 0 0";
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' ' +
           QByteArray::number(qint64(st.st_size)) + ' ' +
           QByteArray::number(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

// Bytes this process has read so far (every read call, cached or not).
qint64 BytesRead()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // rchar counts the bytes returned by read calls, also those served from the cache, so the
        // measurement does not depend on what was read before. The 6 skips the label and its
        // colon.
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

TEST(LibraryFiles, NotesThatCannotBeTrustedChangeNothingButGo)
{
    // Every library has feature/cat.jpg and Animals/cat.jpg, each with its
    // side file, and a picture with its side file outside the library. In a
    // note, FEATURE, ANIMALS, LINKED and OUTSIDE stand for those folders, and
    // @{path} for the identity of the file at path once the row is set up.
    using Setup = void (*)(const Library&);
    struct Case {
        const char* what;
        QByteArray note;
        int settled; // 0: the note is refused as a whole
        QStringList sourceAfter, targetAfter;
        Setup setup = nullptr;
        const char* noteFolder = "Animals";
    };
    const QStringList pair{"cat.grvt", "cat.jpg"};
    // The identities are filled in after the row's setup has run, so these records fit the files
    // exactly as they stand. A row using them cannot be turned away for a wrong identity and has
    // to be held back by something else.
    const QByteArray ownIds = "sourceId=@{FEATURE/cat.jpg}\nsourceSideId=@{FEATURE/cat.grvt}\n"
                              "targetId=@{ANIMALS/cat.jpg}\ntargetSideId=@{ANIMALS/cat.grvt}\n";
    const QByteArray moveCat = "grinvale library operation\nkind=move\nsource=FEATURE/cat.jpg\n"
                               "sourceSide=FEATURE/cat.grvt\ntarget=cat.jpg\ntargetSide=cat.grvt\n";
    // The link made before the note is read: LINKED is a category that is Animals under another name.
    const Setup linkedAnimals = [](const Library& lib) {
        ASSERT_TRUE(QFile::link(lib.folder("Animals"), lib.folder("Linked")));
    };
    // A row with 0 is refused while the note is read: a wrong first line, a target with a folder
    // in it, or something that is not a file. A row with 1 is a well-formed note, but what it
    // names does not show a move or copy that may be finished or undone. Either way the lists have
    // to show what the setup left, so a stale or foreign note never costs a file.
    const Case cases[] = {
        {"not a note", "hello\nkind=move\ntarget=cat.jpg\n", 0, pair, pair},
        {"a target outside its folder", "grinvale library operation\nkind=copy\ntarget=../feature/cat.jpg\n", 0,
         pair, pair},
        {"a source outside the library",
         "grinvale library operation\nkind=move\nsource=OUTSIDE/cat.jpg\nsourceSide=OUTSIDE/cat.grvt\n"
         "target=cat.jpg\ntargetSide=cat.grvt\nsourceId=@{OUTSIDE/cat.jpg}\nsourceSideId=@{OUTSIDE/cat.grvt}\n"
         "targetId=@{ANIMALS/cat.jpg}\ntargetSideId=@{ANIMALS/cat.grvt}\n",
         1, pair, pair},
        {"a source that differs from what stands in the target",
         "grinvale library operation\nkind=move\nsource=FEATURE/dog.jpg\ntarget=cat.jpg\n", 1,
         {"cat.grvt", "cat.jpg", "dog.jpg"}, pair,
         [](const Library& lib) { libtest::WritePicture(lib.folder("feature") + "/dog.jpg", 7, 5); }},
        {"a hand-made copy note naming a side file whose picture is absent",
         "grinvale library operation\nkind=copy\ntarget=owl.jpg\ntargetSide=owl.grvt\n", 1, pair,
         {"cat.grvt", "cat.jpg", "owl.grvt"},
         [](const Library& lib) { libtest::WriteSideFileNaming(lib.folder("Animals") + "/owl.grvt", "owl.jpg"); }},
        {"a copy note through a linked category naming a side file whose picture is absent",
         "grinvale library operation\nkind=copy\ntarget=owl.jpg\ntargetSide=owl.grvt\n", 1, pair,
         {"cat.grvt", "cat.jpg", "owl.grvt"},
         [](const Library& lib) {
             // The picture is absent, yet the side file stays, because the note has no
             // targetSideId to show that the operation put it there. The test after this one has a
             // matching record in its note and expects the same kind of file to be removed. Here
             // the folder is also reached through a link, which must not change the outcome.
             libtest::WriteSideFileNaming(lib.folder("Animals") + "/owl.grvt", "owl.jpg");
             ASSERT_TRUE(QFile::link(lib.folder("Animals"), lib.folder("Linked")));
         },
         "Linked"},
        {"a copy whose picture is missing, naming the side file of a picture that stands",
         "grinvale library operation\nkind=copy\ntarget=cat.png\ntargetSide=cat.grvt\n"
         "targetSideId=@{ANIMALS/cat.grvt}\n",
         1, pair, pair},
        {"a source of the target's size but other bytes",
         "grinvale library operation\nkind=move\nsource=FEATURE/twin.jpg\ntarget=cat.jpg\n", 1,
         {"cat.grvt", "cat.jpg", "twin.jpg"}, pair,
         [](const Library& lib) {
             // Flipping one bit of the last byte keeps the size, so a comparison of sizes alone
             // would take the two pictures for the same and remove the source.
             QByteArray bytes = ReadAll(lib.folder("Animals") + "/cat.jpg");
             bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
             WriteAll(lib.folder("feature") + "/twin.jpg", bytes);
         }},
        {"a byte-identical twin in another category, named by a note without records",
         "grinvale library operation\nkind=move\nsource=FEATURE/twin.jpg\ntarget=cat.jpg\n", 1,
         {"cat.grvt", "cat.jpg", "twin.jpg"}, pair,
         [](const Library& lib) {
             ASSERT_TRUE(QFile::copy(lib.folder("Animals") + "/cat.jpg", lib.folder("feature") + "/twin.jpg"));
         }},
        {"a byte-identical twin in another category, with the records of the file it twins",
         "grinvale library operation\nkind=move\nsource=FEATURE/twin.jpg\ntarget=cat.jpg\n"
         "sourceId=@{ANIMALS/cat.jpg}\ntargetId=@{ANIMALS/cat.jpg}\n",
         1, {"cat.grvt", "cat.jpg", "twin.jpg"}, pair,
         [](const Library& lib) {
             ASSERT_TRUE(QFile::copy(lib.folder("Animals") + "/cat.jpg", lib.folder("feature") + "/twin.jpg"));
         }},
        {"the target's own pair under a second name: a linked category",
         "grinvale library operation\nkind=move\nsource=LINKED/cat.jpg\nsourceSide=LINKED/cat.grvt\n"
         "target=cat.jpg\ntargetSide=cat.grvt\nsourceId=@{ANIMALS/cat.jpg}\nsourceSideId=@{ANIMALS/cat.grvt}\n"
         "targetId=@{ANIMALS/cat.jpg}\ntargetSideId=@{ANIMALS/cat.grvt}\n",
         1, pair, pair, linkedAnimals},
        {"the target's own pair under a second name: hard links", moveCat + ownIds, 1, pair, pair,
         [](const Library& lib) {
             // Makes both names lead to one inode, so device, inode, size and time of source and
             // target agree. Treating that as a finished move would remove a name the user still
             // sees in feature.
             for (const char* name : {"cat.jpg", "cat.grvt"}) {
                 const QByteArray from = QFile::encodeName(lib.folder("Animals") + "/" + name);
                 const QByteArray to = QFile::encodeName(lib.folder("feature") + "/" + name);
                 ASSERT_EQ(::unlink(to.constData()), 0);
                 ASSERT_EQ(::link(from.constData(), to.constData()), 0);
             }
         }},
        {"the target's own pair under a second name: the target links to the source", moveCat + ownIds, 1, pair,
         pair,
         [](const Library& lib) {
             // Here the target is only a link to the source. Removing the source as already moved
             // would destroy the only copy and leave a link to nothing, although the recorded
             // identities match because stat follows links.
             for (const char* name : {"cat.jpg", "cat.grvt"}) {
                 const QString target = lib.folder("Animals") + "/" + name;
                 ASSERT_TRUE(QFile::remove(target));
                 ASSERT_TRUE(QFile::link(lib.folder("feature") + "/" + name, target));
             }
         }},
        {"a pair split: the source picture is gone and its side file is the picture beside it's",
         "grinvale library operation\nkind=move\nsource=FEATURE/cat.jpg\nsourceSide=FEATURE/cat.grvt\n"
         "target=cat.jpg\ntargetSide=cat.grvt\nsourceId=@{ANIMALS/cat.jpg}\nsourceSideId=@{FEATURE/cat.grvt}\n"
         "targetId=@{ANIMALS/cat.jpg}\ntargetSideId=@{ANIMALS/cat.grvt}\n",
         1, {"cat.grvt", "cat.png"}, pair,
         [](const Library& lib) {
             // The picture now goes by cat.png and the side file belongs to it. The side file's
             // identity and bytes match the note, but its picture is no longer the one the note
             // speaks of, so it may not be taken away from cat.png.
             ASSERT_TRUE(QFile::rename(lib.folder("feature") + "/cat.jpg", lib.folder("feature") + "/cat.png"));
             libtest::WriteSideFileNaming(lib.folder("feature") + "/cat.grvt", "cat.png");
             // The same bytes in the target, as a finished move would leave them.
             ASSERT_TRUE(QFile::remove(lib.folder("Animals") + "/cat.grvt"));
             ASSERT_TRUE(QFile::copy(lib.folder("feature") + "/cat.grvt", lib.folder("Animals") + "/cat.grvt"));
         }},
        {"two 16 GB sparse files of the same bytes, named by a note without records",
         "grinvale library operation\nkind=move\nsource=FEATURE/big.jpg\ntarget=big.jpg\n", 1,
         {"big.jpg", "cat.grvt", "cat.jpg"}, {"big.jpg", "cat.grvt", "cat.jpg"},
         [](const Library& lib) {
             // A byte comparison of these two would read up to 16 GB from each. The limit of 1 MiB
             // on bytes read, checked further down, would then fail.
             for (const QString& folder : {lib.folder("feature"), lib.folder("Animals")}) {
                 QFile big(folder + "/big.jpg");
                 ASSERT_TRUE(big.open(QIODevice::WriteOnly));
                 // Resizing an empty file leaves it sparse: it reports 17179869184 bytes but takes
                 // almost no room on the disk.
                 ASSERT_TRUE(big.resize(qint64(16) << 30));
             }
         }},
        {"a pipe under a note's name", "PIPE", 0, pair, pair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        QTemporaryDir outside;
        libtest::WriteSideFile(lib.addPicture("feature", "cat.jpg"));
        libtest::WriteSideFile(lib.addPicture("Animals", "cat.jpg"));
        libtest::WritePicture(outside.path() + "/cat.jpg");
        libtest::WriteSideFile(outside.path() + "/cat.jpg");
        if (c.setup)
            c.setup(lib);
        QByteArray note = c.note;
        note.replace("OUTSIDE", QFile::encodeName(outside.path()));
        note.replace("FEATURE", QFile::encodeName(lib.folder("feature")));
        note.replace("ANIMALS", QFile::encodeName(lib.folder("Animals")));
        note.replace("LINKED", QFile::encodeName(lib.folder("Linked")));
        // The folder words are replaced first, so each @{...} already holds a real path here. With
        // at on the @, the path starts at at + 2 and is end - at - 2 long; the replaced piece
        // includes the closing brace, hence end + 1 - at. The loop ends when no @{ is left, and
        // the identity text cannot bring in a new one.
        for (qsizetype at; (at = note.indexOf("@{")) >= 0;) {
            const qsizetype end = note.indexOf('}', at);
            note.replace(at, end + 1 - at, IdentityText(QFile::decodeName(note.mid(at + 2, end - at - 2))));
        }
        const QString folder = lib.folder(c.noteFolder);
        const QString notePath = folder + "/.grinvale-9.intent";
        if (note == "PIPE") {
            // Opening a pipe for reading waits until someone writes to it. Code that opened it
            // like an ordinary note would hang here, so its type has to be checked first.
            ASSERT_EQ(::mkfifo(QFile::encodeName(notePath).constData(), 0600), 0);
        } else {
            WriteAll(notePath, note);
        }

        // Settling looks at file entries: it reads the note and a side
        // file's record at most, never a picture's bytes.
        const qint64 readBefore = BytesRead();
        // Returns how many notes were accepted and dealt with, which is at most one here since
        // each row writes a single note.
        EXPECT_EQ(SettleLibraryFolder(folder), c.settled);
        EXPECT_LT(BytesRead() - readBefore, 1 << 20);
        EXPECT_EQ(AllFilesIn(lib.folder("feature")), c.sourceAfter);
        EXPECT_EQ(AllFilesIn(lib.folder("Animals")), c.targetAfter);
        // The folder outside the library is compared in every row, also in the one whose note
        // names its files with correct identities.
        EXPECT_EQ(AllFilesIn(outside.path()), pair);
        EXPECT_FALSE(PathTaken(notePath) && note != "PIPE");
        // What stands is what was there: every side file still reads.
        for (const QString& side : {lib.folder("feature") + "/cat.grvt", lib.folder("Animals") + "/cat.grvt"})
            EXPECT_TRUE(TFileGRVT().IsValid(side)) << side.toStdString();
    }
}

TEST(LibraryFiles, ASettlingStepThatFailsKeepsTheNoteForTheNextStart)
{
    Library lib;
    lib.addCategory("Animals");
    const QString side = lib.folder("Animals") + "/owl.grvt";
    libtest::WriteSideFileNaming(side, "owl.jpg");
    const QString note = lib.folder("Animals") + "/.grinvale-9.intent";
    QFile f(note);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The note describes a copy that placed its side file and stopped before the picture. The
    // identity matches the file, so settling is entitled to remove it, unlike in the rows above
    // that lack the record.
    f.write("grinvale library operation\nkind=copy\ntarget=owl.jpg\ntargetSide=owl.grvt\ntargetSideId=" +
            IdentityText(side) + "\n");
    f.close();
    {
        FailingFileSystem fs;
        fs.failKind = "remove";
        fs.failPath = "owl.grvt";
        FileSystemGuard guard(&fs);
        SettleLibraryFolder(lib.folder("Animals"));
        // The note is the only hint that owl.grvt is a leftover. If it went although the removal
        // failed, the side file would stay for good.
        EXPECT_TRUE(Exists(note));
        EXPECT_TRUE(Exists(side));
    }
    // The guard is gone, so the removal works now, and both the side file and the note have to
    // disappear.
    SettleLibraryFolder(lib.folder("Animals"));
    EXPECT_TRUE(AllFilesIn(lib.folder("Animals")).isEmpty());
}

TEST(LibraryFiles, TemporariesAreHiddenFromTheListerAndRemoved)
{
    Library lib;
    lib.addPicture("feature", "cat.jpg");
    const QString leftover = lib.folder("feature") + "/.grinvale-5e1f.part";
    // The temporary QFile object closes at the end of the statement and leaves an empty file
    // behind.
    QFile(leftover).open(QIODevice::WriteOnly);
    EXPECT_TRUE(IsLibraryTemporary(".grinvale-5e1f.part"));
    // The return value is the number of files removed.
    EXPECT_EQ(RemoveLibraryTemporaries(lib.folder("feature")), 1);
    EXPECT_FALSE(Exists(leftover));
    // Opening the library removes them before listing.
    QFile(leftover).open(QIODevice::WriteOnly);
    TFilesManager lister;
    lister.Open(lib.root());
    EXPECT_EQ(lister.Files, QStringList({lib.folder("feature") + "/cat.jpg"}));
    EXPECT_EQ(QDir(lib.folder("feature")).entryList(QDir::Files | QDir::Hidden), QStringList({"cat.jpg"}));

    // Names that only look like a temporary stay.
    const QStringList lookalikes{".GRINVALE-5e1f.PART", ".grinvale-5e1f.part.jpg", "grinvale-5e1f.part"};
    for (const QString& name : lookalikes)
        QFile(lib.folder("feature") + "/" + name).open(QIODevice::WriteOnly);
    EXPECT_EQ(RemoveLibraryTemporaries(lib.folder("feature")), 0);
    for (const QString& name : lookalikes)
        EXPECT_TRUE(QFile::exists(lib.folder("feature") + "/" + name)) << name.toStdString();
}

// ---------------------------------------------------------------- the panel's commands

class FileOpsTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Messages go to the scripted prompter from here on. It records each one in shown and
        // replies from answers, so no test waits for a click on a real dialog.
        guard = std::make_unique<PrompterGuard>(&prompter);
    }
    void TearDown() override
    {
        // The panel is closed before the guard is released, so a message raised while it closes
        // still goes to the script. prompter is a member and outlives both.
        PanelTest::TearDown();
        guard.reset();
    }

    // The panel with recording editor hooks.
    void Open(bool templateMode = false)
    {
        OpenPanel(templateMode, true);
        // The hooks belong to the panel just opened, so they are set again on each call of Open.
        // Each one writes a line to events, and the order of the lines shows the order in which
        // the panel called them. A false checkResult plays a picture that may not be edited.
        frame->CheckFiles = [this](const QString& p) {
            events << "check:" + p;
            return checkResult;
        };
        frame->RunCropEditor = [this](const QString& p, bool hint) {
            // The flag is written as 0 or 1, so "crop:<path>:1" means the editor was asked to show
            // the hint.
            events << QString("crop:%1:%2").arg(p).arg(hint);
            // Lets a test rewrite the picture at the moment a real editor would, before the result
            // is returned to the panel.
            if (onEditor)
                onEditor(p);
            return editorResult;
        };
        frame->RunMaskEditor = [this](const QString& p) {
            events << "mask:" + p;
            if (onEditor)
                onEditor(p);
            return editorResult;
        };
        frame->RunOpenDialog = [this](const QString& filter) {
            events << "open:" + filter;
            // An empty chosen plays a cancelled dialog. snapshot does the same for the webcam.
            return chosen;
        };
        frame->RunWebcam = [this](const QString& folder) {
            events << "webcam:" + folder;
            return snapshot;
        };
        // Drops what opening the panel may have recorded, so that first() in a test is the first
        // event of the action under test.
        events.clear();
    }
    // Without an argument it lists the panel's own grid; the chooser tests pass theirs.
    QStringList GridPaths(ThumbGrid* g = nullptr) const { return libtest::GridPaths(g ? g : grid()); }
    QStringList Texts() const { return libtest::ComboItems(frame->ComboBox1); }
    QStringList Prompts() const
    {
        QStringList t;
        for (const auto& s : prompter.shown)
            t << s.text;
        return t;
    }

    ScriptedPrompter prompter;
    std::unique_ptr<PrompterGuard> guard;
    bool checkResult = true;
    // What both editors return. The tests use 1 for a saved picture, 2 for a cancelled editor and,
    // from the mask editor, 8 for a picture that is saved and then used as the template.
    int editorResult = 1;
    std::function<void(const QString&)> onEditor;
    QString chosen, snapshot;
};

TEST_F(FileOpsTest, AddingAPictureOfATakenNameStoresACopyWithItsSideFileAndCropsIt)
{
    MakeLibrary();
    Library outside;
    const QString source = outside.addPicture("x", "f2.png", 0, Qt::blue);
    libtest::WriteSideFile(source);
    Open(false);
    chosen = source;
    frame->AddButton->click();

    // feature already has an f2.png, so the added one gets the first copy name although its
    // picture differs. The events below have to carry this new path, not the path of the file that
    // was chosen.
    const QString copy = lib.folder("feature") + "/f2 copy of 1.png";
    EXPECT_TRUE(Exists(copy));
    EXPECT_TRUE(Exists(SideFilePath(copy)));
    EXPECT_TRUE(events.first().startsWith("open:All (*.jpg *.bmp *.png *.psd *.gif);;Jpeg (*.jpg)"));
    EXPECT_TRUE(events.contains("check:" + copy));
    EXPECT_TRUE(events.contains(QString("crop:%1:1").arg(copy))); // the photo library shows the face hint
    EXPECT_EQ(GridPaths().first(), copy);
    EXPECT_EQ(grid()->SelectedItem(), 0);
    // The grid and the panel have to agree on the selection, since the later commands act on the
    // selected picture. Files, the combo count and the grid are all checked, because an add has to
    // change each of them.
    EXPECT_EQ(frame->SelectedIndex(), 0);
    EXPECT_EQ(frame->ComboBox1->itemText(0), "feature (4)");
    EXPECT_EQ(frame->FilesManager().Files.first(), copy);
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Cancelling the dialog adds nothing.
    chosen.clear();
    frame->ClickAddPicture();
    EXPECT_EQ(grid()->Count(), 4);
}

TEST_F(FileOpsTest, AFailedAddIsReportedAndChangesNothing)
{
    MakeLibrary();
    Library outside;
    const QString source = outside.addPicture("x", "new.png");
    libtest::WriteSideFile(source);
    // Fails either half of the pair. Both runs end the same way, so a picture whose side file
    // could not be copied is not added alone.
    for (const QString& failing : {QString("new.png"), QString("new.grvt")}) {
        SCOPED_TRACE(failing.toStdString());
        Open(true);
        FailingFileSystem fs;
        fs.failKind = "copy";
        fs.failPath = failing;
        FileSystemGuard fsGuard(&fs);
        prompter.shown.clear();
        // Each run compares with the grid as it was just before the add, because Open has built a
        // new panel.
        const QStringList before = GridPaths();
        frame->AddFile(source);
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_TRUE(prompter.shown[0].text.contains(failing));
        EXPECT_EQ(prompter.shown[0].caption, "Note");
        EXPECT_EQ(GridPaths(), before);
        EXPECT_EQ(Texts(), QStringList({"feature (3)", "Animals (2)", "Trash (0)"}));
        EXPECT_FALSE(events.join(" ").contains("crop:"));
        EXPECT_EQ(FilesIn(lib.folder("feature")), QStringList({"f1.png", "f2.png", "f3.png"}));
        // Files covers the whole library in one list: 3 in feature, 2 in Animals and none in
        // Trash.
        EXPECT_EQ(frame->FilesManager().Files.size(), 5);
    }
}

TEST_F(FileOpsTest, RemoveMovesToTheTrashCategoryThenToTheDesktopTrash)
{
    TempHome home;
    MakeLibrary();
    libtest::WriteSideFile(feature[1]);
    lib.addPicture("Trash", "f2.png"); // the trash already holds that name
    Open(true);
    ASSERT_EQ(Texts(), QStringList({"feature (3)", "Animals (2)", "Trash (1)"}));

    ASSERT_EQ(GridPaths().first(), feature[1]); // its side file is the newest file
    grid()->SetSelectedItem(0);
    // The first removal only moves the pair into the library's own Trash category. No question is
    // asked, since the picture can still be found there. The name f2.png is taken in Trash, so the
    // pair becomes "f2 copy of 1".
    frame->Button6->click();
    const QString inTrash = lib.folder("Trash") + "/f2 copy of 1.png";
    EXPECT_TRUE(Exists(inTrash));
    EXPECT_TRUE(Exists(SideFilePath(inTrash)));
    EXPECT_FALSE(Exists(feature[1]));
    EXPECT_FALSE(Exists(SideFilePath(feature[1])));
    EXPECT_EQ(Texts(), QStringList({"feature (2)", "Animals (2)", "Trash (2)"}));
    EXPECT_EQ(GridPaths(), QStringList({feature[0], feature[2]}));
    EXPECT_TRUE(prompter.shown.isEmpty());

    // In the trash: the question; No keeps everything.
    frame->ComboBox1->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user. The
    // test emits it so that the panel loads the pictures of the new category.
    emit frame->ComboBox1->activated(2);
    ASSERT_EQ(GridPaths().first(), inTrash);
    grid()->SetSelectedItem(0);
    prompter.answers = {PromptAnswer::No};
    frame->ClickRemove();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "Do you want to Remove the file to Windows Trash?");
    EXPECT_EQ(prompter.shown[0].caption, "Note");
    EXPECT_EQ(prompter.shown[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(Exists(inTrash));

    // Yes, but the side file cannot go: reported, nothing deleted, nothing changes.
    {
        FailingFileSystem fs;
        fs.failKind = "trash";
        // The ending alone is enough, because only the pair being removed reaches the trash
        // operation. The picture itself is let through first and has to come back once the side
        // file is refused.
        fs.failPath = ".grvt";
        FileSystemGuard fsGuard(&fs);
        prompter.answers = {PromptAnswer::Yes};
        frame->ClickRemove();
        EXPECT_TRUE(Prompts().last().contains("f2 copy of 1.grvt"));
        EXPECT_TRUE(Exists(inTrash));
        EXPECT_TRUE(Exists(SideFilePath(inTrash)));
        EXPECT_EQ(grid()->Count(), 2);
        EXPECT_EQ(Texts().last(), "Trash (2)");
    }

    prompter.answers = {PromptAnswer::Yes};
    // The selection is set again so that this removal does not depend on what the failed one left
    // selected.
    grid()->SetSelectedItem(0);
    frame->ClickRemove();
    EXPECT_FALSE(Exists(inTrash));
    EXPECT_FALSE(Exists(SideFilePath(inTrash)));
    EXPECT_EQ(home.trashed(), QStringList({"f2 copy of 1.grvt", "f2 copy of 1.png"}));
    EXPECT_EQ(Texts().last(), "Trash (1)");
    EXPECT_EQ(grid()->Count(), 1);
    // The picture also has to leave the list of the whole library, not only the grid; Trash keeps
    // the f2.png it had from the start.
    EXPECT_FALSE(frame->FilesManager().Files.contains(inTrash));
}

TEST_F(FileOpsTest, ACategoryNamedLikeTheTrashAsksBeforeRemoving)
{
    lib.addPicture("TrashBin", "t.png");
    Open(true);
    const int i = frame->ComboBox1->findText("TrashBin (1)");
    ASSERT_GE(i, 0);
    frame->ComboBox1->setCurrentIndex(i);
    emit frame->ComboBox1->activated(i);
    grid()->SetSelectedItem(0);
    prompter.answers = {PromptAnswer::No};
    frame->ClickRemove();
    // The question shows that the panel treats this category as a trash: a plain category would
    // have moved the picture to Trash without asking.
    EXPECT_EQ(Prompts(), QStringList({"Do you want to Remove the file to Windows Trash?"}));
}

TEST_F(FileOpsTest, AFailedMoveToTheTrashCategoryChangesNothing)
{
    MakeLibrary();
    libtest::WriteSideFile(feature[0]);
    Open(true);
    FailingFileSystem fs;
    // Even a move within one file system copies the side file and renames only the picture. That
    // is why a failing copy can stop it, and why feature still has both files.
    fs.failKind = "copy";
    fs.failPath = "f1.grvt";
    FileSystemGuard fsGuard(&fs);
    grid()->SetSelectedItem(0);
    frame->ClickRemove();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains("f1.grvt"));
    EXPECT_TRUE(Exists(feature[0]));
    EXPECT_TRUE(Exists(SideFilePath(feature[0])));
    EXPECT_TRUE(FilesIn(lib.folder("Trash")).isEmpty());
    // The grid, the counts and the whole list are compared with the state before, since the panel
    // may update them only after the files have moved.
    EXPECT_EQ(GridPaths(), feature);
    EXPECT_EQ(Texts(), QStringList({"feature (3)", "Animals (2)", "Trash (0)"}));
    EXPECT_EQ(frame->FilesManager().Files.first(), feature[0]);
}

// Thumbs after Add and the editors are made on a worker: the window goes on
// while a thumb is made, and of two thumbs made for one picture the one asked
// for last stays, whichever is done first.
TEST_F(FileOpsTest, ThumbsAfterAddAndTheEditorsDoNotHoldTheWindow)
{
    MakeLibrary();
    Library outside;
    const QString source = outside.addPicture("x", "new.png", 0, Qt::blue);
    Open(false);
    ASSERT_TRUE(libtest::WaitForThumbs(grid()));
    // A thumb of the held colour is made, then held until the hold ends.
    std::atomic<QRgb> held{QColor(Qt::blue).rgb()};
    std::atomic<int> made{0};
    libtest::ThumbMakerGuard maker([&](const QString& path, const std::function<bool()>& stopRequested) {
        const QImage thumb = ImageReader::MakeGridThumb(path);
        ++made;
        // Keeps a finished thumb back for as long as its middle pixel has the held colour. Asking
        // stopRequested as well lets the worker end when the panel closes, so a failing test
        // cannot hang here.
        while (thumb.pixelColor(40, 40).rgb() == held && !stopRequested())
            QThread::msleep(1);
        return thumb;
    });
    auto colourOf = [&](int row) { return grid()->Model()->ThumbAt(row).pixelColor(40, 40).rgb(); };

    // Add: the new item is there at once; its thumb follows.
    chosen = source;
    editorResult = 2; // the crop editor is cancelled
    frame->ClickAddPicture();
    ASSERT_EQ(GridPaths().first(), lib.folder("feature") + "/new.png");
    EXPECT_FALSE(grid()->Model()->index(0).data(ThumbModel::LoadedRole).toBool());
    // No finished thumb has the value 0, because an opaque pixel has a full alpha in its top bits.
    // Setting it therefore releases whatever is being held.
    held = 0;
    EXPECT_TRUE(libtest::WaitUntil([&] { return colourOf(0) == QColor(Qt::blue).rgb(); }));

    // Two edits: the first one's thumb is held and arrives last.
    held = QColor(Qt::yellow).rgb();
    // Starts the count anew, so that made == 1 below means the thumb of the first edit has been
    // made and is now waiting.
    made = 0;
    editorResult = 1;
    grid()->SetSelectedItem(1);
    const QRgb before = colourOf(1);
    onEditor = [](const QString& p) { libtest::WritePicture(p, 40, 30, Qt::yellow); };
    frame->ClickCrop();
    // Still the old colour right after the editor returned, although the file is already yellow. A
    // panel that made the thumb in the click itself would be stuck in the maker instead.
    EXPECT_EQ(colourOf(1), before); // the window went on before the thumb was made
    ASSERT_TRUE(libtest::WaitUntil([&] { return made == 1; }));
    onEditor = [](const QString& p) { libtest::WritePicture(p, 40, 30, Qt::green); };
    // The second edit asks for a thumb of the same picture while the first one is still held. The
    // green one has to appear without waiting for the yellow one.
    frame->ClickEditMask();
    EXPECT_TRUE(libtest::WaitUntil([&] { return colourOf(1) == QColor(Qt::green).rgb(); }));
    held = 0;
    // Releases the late yellow thumb and watches for 300 ms. If the panel took results in the
    // order they arrive, the old yellow would now replace the green.
    EXPECT_FALSE(libtest::WaitUntil([&] { return colourOf(1) != QColor(Qt::green).rgb(); }, 300));
}

TEST_F(FileOpsTest, CropAndMaskEditorsRefreshTheThumbAndSaveAndUseLoadsTheTemplate)
{
    MakeLibrary();
    Open(true);
    ASSERT_TRUE(libtest::WaitForThumbs(grid()));
    struct Case {
        bool mask, check;
        int result;
        bool refreshed, used;
    };
    // A refresh needs both a passed check and a result other than 2. The template is loaded only
    // for the mask editor's 8, and not when the check fails, even if 8 is set as the result.
    const Case cases[] = {
        {false, true, 1, true, false}, {false, true, 2, false, false}, {false, false, 1, false, false},
        {true, true, 1, true, false},  {true, true, 8, true, true},    {true, true, 2, false, false},
        {true, false, 8, false, false},
    };
    int hue = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " check " << c.check << " result " << c.result);
        grid()->SetSelectedItem(1);
        checkResult = c.check;
        editorResult = c.result;
        // Steps of 40 give the hues 40 to 280 over the seven cases, all different. A thumb left
        // from an earlier case can therefore not pass for the new one.
        const QColor colour = QColor::fromHsv(hue += 40, 255, 255); // a new colour for each editor run
        onEditor = [colour](const QString& p) { libtest::WritePicture(p, 40, 30, colour); };
        events.clear();
        c.mask ? frame->ClickEditMask() : frame->ClickCrop();
        EXPECT_EQ(events.first(), "check:" + feature[1]);
        // A failed check has to end the command: the check is then the only event, with no editor
        // after it.
        EXPECT_EQ(events.size() > 1, c.check);
        // The new thumb comes from a worker thread.
        const auto shown = [&] { return grid()->Model()->ThumbAt(1).pixelColor(20, 15).rgb() == colour.rgb(); };
        // Waits up to 10 seconds for a thumb that should come, and only 100 ms to see that an
        // unwanted one does not.
        EXPECT_EQ(libtest::WaitUntil(shown, c.refreshed ? 10000 : 100), c.refreshed);
        EXPECT_EQ(events.contains("use:" + feature[1]), c.used);
    }
    // Nothing selected: no editor.
    grid()->SetSelectedItem(-1);
    events.clear();
    frame->ClickCrop();
    frame->ClickEditMask();
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(FileOpsTest, PicturesDroppedFromTheFileManagerAreAddedOneByOne)
{
    MakeLibrary();
    Library outside;
    const QStringList files{outside.addPicture("x", "one.png"), outside.folder("x") + "/notes.txt",
                            outside.addPicture("x", "TWO.PNG"), outside.addPicture("x", "three.bmp")};
    // The text file has to exist on the disk, so that it is refused for its format and not because
    // it is missing.
    QFile(files[1]).open(QIODevice::WriteOnly);
    Open(false);
    std::unique_ptr<QMimeData> mime(UrlsOf(files));
    EXPECT_TRUE(SendDrop(grid()->viewport(), mime.get()));
    // Runs what the drop may have left in the event queue before the recorded events are read.
    QApplication::processEvents();
    QStringList crops;
    for (const QString& e : std::as_const(events))
        if (e.startsWith("crop:"))
            crops << QFileInfo(e.section(':', 1, 1)).fileName();
    // The order of the drop is kept, the ending in capitals is accepted, and the text file between
    // the pictures is reported once without stopping the ones after it. With the three in feature
    // that makes six.
    EXPECT_EQ(crops, QStringList({"one.png", "TWO.PNG", "three.bmp"}));
    EXPECT_EQ(Prompts(), QStringList({"The format is not supported."}));
    EXPECT_EQ(frame->ComboBox1->itemText(0), "feature (6)");

    // Our own library drags are not files from the file manager.
    TMyDragObject own;
    own.FileName = feature[0];
    // Gives our own drag object a file URL too, so that it looks like a drop from the file
    // manager. It has to be refused by its class, or a picture dragged within the grid would be
    // added again as a copy.
    own.setUrls({QUrl::fromLocalFile(feature[0])});
    EXPECT_FALSE(SendDrop(grid()->viewport(), &own));
}

TEST_F(FileOpsTest, WebcamSnapshotsAndTheChoosersAdds)
{
    MakeLibrary();
    Open(false);
    frame->ComboBox1->setCurrentIndex(1);
    // Shows Animals in the panel, so that adding to the first category and adding to the shown one
    // can be told apart.
    emit frame->ComboBox1->activated(1);
    ThumbGrid chooser;

    // From disk: into the first category, appended to the chooser's grid; the
    // panel shows another category, so its grid stays as it is.
    Library outside;
    chosen = outside.addPicture("x", "face.png");
    frame->AddFromDiskTo(&chooser);
    const QString added = lib.folder("feature") + "/face.png";
    EXPECT_TRUE(Exists(added));
    EXPECT_EQ(GridPaths(&chooser), QStringList({added}));
    EXPECT_EQ(chooser.SelectedItem(), 0);
    EXPECT_EQ(GridPaths(), animals);
    EXPECT_EQ(Texts(), QStringList({"feature (4)", "Animals (2)", "Trash (0)"}));
    EXPECT_EQ(frame->FilesManager().Files.first(), added);
    // An add for a chooser opens no crop editor, unlike the panel's own Add.
    EXPECT_FALSE(events.join(" ").contains("crop:"));

    // The chooser's webcam saves where its own pictures come from: the photo
    // root's first category, whatever category the panel shows.
    const QString savedDocuments = ProjectDir().DocumentsDir;
    // ProjectDir is shared by the whole process, so the folder is changed only for this call and
    // put back right after the check that needs it.
    ProjectDir().DocumentsDir = lib.root() + "/..";
    snapshot = lib.folder("feature") + "/Webcam0.bmp";
    libtest::WritePicture(snapshot);
    events.clear();
    frame->AddFromWebcamTo(&chooser);
    EXPECT_EQ(events.first(), "webcam:" + ProjectDir().GetPhotosDir() + "/feature");
    ProjectDir().DocumentsDir = savedDocuments;
    EXPECT_EQ(GridPaths(&chooser).last(), snapshot);
    EXPECT_EQ(GridPaths(), animals);
    // One picture from disk and one snapshot went to feature, so 3 has become 5, while the shown
    // Animals grid is the same as before.
    EXPECT_EQ(Texts(), QStringList({"feature (5)", "Animals (2)", "Trash (0)"}));

    // The panel's own webcam button opens the crop editor on the snapshot.
    snapshot = lib.folder("Animals") + "/Webcam1.bmp";
    libtest::WritePicture(snapshot);
    events.clear();
    frame->WebCam->click();
    // The panel's own snapshot goes into the category it shows, so Animals rises to 3 and feature
    // stays at 5.
    EXPECT_TRUE(events.contains(QString("crop:%1:1").arg(snapshot)));
    EXPECT_EQ(GridPaths().first(), snapshot);
    EXPECT_EQ(Texts(), QStringList({"feature (5)", "Animals (3)", "Trash (0)"}));

    // No snapshot taken: nothing changes.
    snapshot.clear();
    frame->WebCam->click();
    EXPECT_EQ(Texts(), QStringList({"feature (5)", "Animals (3)", "Trash (0)"}));
}

TEST_F(FileOpsTest, ADesktopTrashThatRefusesThePictureIsReportedOnce)
{
    TempHome home;
    // 246 letters and ".png" give a legal name of 250 bytes, but the trash note would need 260
    // with ".trashinfo" and go past the usual limit of 255.
    const QString longName = lib.addPicture("Trash", QString(246, 'l') + ".png");
    libtest::WriteSideFile(longName);
    Open(true);
    frame->ComboBox1->setCurrentIndex(frame->ComboBox1->count() - 1);
    emit frame->ComboBox1->activated(frame->ComboBox1->count() - 1);
    grid()->SetSelectedItem(0);
    prompter.answers = {PromptAnswer::Yes};
    frame->ClickRemove();
    // One answer is scripted and two messages are expected: the question and a single report. A
    // second report for the side file would make it three.
    ASSERT_EQ(prompter.shown.size(), 2); // the question, then one report
    EXPECT_TRUE(Prompts()[1].contains(longName) && Prompts()[1].contains("too long")) << Prompts()[1].toStdString();
    EXPECT_TRUE(Exists(longName));
    EXPECT_TRUE(Exists(SideFilePath(longName)));
    EXPECT_EQ(GridPaths(), QStringList({longName}));
    EXPECT_EQ(Texts().last(), "Trash (1)");
}

TEST_F(FileOpsTest, RemoveFindsTheTrashByItsFolderAndRefusesWithoutOne)
{
    // "Trash" is a plain file, so there is no trash category, and "zoo"
    // is the last category.
    MakeLibrary();
    lib.addPicture("zoo", "z.png");
    QFile(lib.root() + "/Trash").open(QIODevice::WriteOnly);
    Open(true);
    // Without a trash folder, zoo sorts last. A panel that took the last category for the trash
    // would move the picture there, which the listing of zoo further down rules out.
    ASSERT_EQ(frame->CategoryName(frame->ComboBox1->count() - 1), "zoo");
    grid()->SetSelectedItem(0);
    frame->ClickRemove();
    ASSERT_EQ(prompter.shown.size(), 1);
    // The message has to name both the folder that is needed and the picture that was not removed.
    EXPECT_TRUE(Prompts()[0].contains("Trash") && Prompts()[0].contains(feature[0])) << Prompts()[0].toStdString();
    EXPECT_TRUE(Exists(feature[0]));
    EXPECT_EQ(FilesIn(lib.folder("zoo")), QStringList({"z.png"}));
    EXPECT_EQ(GridPaths(), feature);
}

TEST_F(FileOpsTest, ASecondClickWithinTheDoubleClickIntervalOfARemovalIsIgnored)
{
    TempHome home;
    MakeLibrary();
    Open(true);
    // With the clock held still, both clicks fall on the same moment however slowly the test runs.
    // Time then moves only where nowMs is raised.
    clockStill = true;
    grid()->SetSelectedItem(0);
    frame->Button6->click();
    frame->Button6->click(); // the second click of a double click
    // One picture went, not two. Without the pause the second click would remove the neighbour
    // that moved up into the selected place.
    EXPECT_EQ(GridPaths(), QStringList({feature[1], feature[2]}));
    EXPECT_EQ(FilesIn(lib.folder("Trash")), QStringList({"f1.png"}));

    // Once the interval has passed, Remove acts again.
    nowMs += QGuiApplication::styleHints()->mouseDoubleClickInterval();
    frame->Button6->click();
    EXPECT_EQ(GridPaths(), QStringList({feature[2]}));

    // A removal answered No removes nothing, so it does not hold the next click back.
    frame->ComboBox1->setCurrentIndex(2);
    emit frame->ComboBox1->activated(2);
    grid()->SetSelectedItem(0);
    nowMs += 10000;
    // The clock does not move between these two calls. The second question appears only because
    // the No before it did not start a pause. Trash held f1 and f2, and the Yes leaves one.
    prompter.answers = {PromptAnswer::No, PromptAnswer::Yes};
    frame->ClickRemove();
    frame->ClickRemove();
    EXPECT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(grid()->Count(), 1);
}

TEST_F(FileOpsTest, RemovingThePictureASideFileDoesNotNameMovesItPlain)
{
    TempHome home;
    const QString jpg = lib.addPicture("feature", "cat.jpg", 10);
    const QString png = lib.addPicture("feature", "cat.png", 5);
    libtest::WriteSideFile(jpg);
    const QString leftover = lib.folder("feature") + "/.grinvale-1.part"; // from a stopped copy
    QFile(leftover).open(QIODevice::WriteOnly);
    Open(true);
    // Opening the panel already removed the hidden leftover, before any command was given.
    EXPECT_FALSE(Exists(leftover));
    // The row is looked up by path, because the order in the grid depends on the dates of the
    // pictures and of the side file.
    grid()->SetSelectedItem(grid()->Model()->RowOfPath(png));
    frame->ClickRemove();
    // Only the picture arrives in Trash. cat.grvt names cat.jpg and has to remain with it, still
    // readable.
    EXPECT_EQ(FilesIn(lib.folder("Trash")), QStringList({"cat.png"}));
    EXPECT_TRUE(TFileGRVT().IsValid(SideFilePath(jpg)));
    EXPECT_EQ(GridPaths(), QStringList({jpg}));
}

TEST(OpenDialog, StartsWhereCalledForAndListsPicturesInAnyLetterCase)
{
    libtest::Library folder;
    for (const char* name : {"IMG_0001.JPG", "b.png", "Scan.Gif", "notes.txt"})
        QFile(folder.root() + "/" + name).open(QIODevice::WriteOnly);
    ForgetDialogFolders();
    // A path to a file is given and the folder it lies in is remembered; the dialogs below have to
    // start there.
    RememberDialogFolder(DialogFolderKind::Pictures, folder.root() + "/IMG_0001.JPG");

    const struct {
        int filter; // index into the filter list
        QStringList listed;
    } cases[] = {
        {0, {"b.png", "IMG_0001.JPG", "Scan.Gif"}},
        {1, {"IMG_0001.JPG"}},
        {6, {"b.png", "IMG_0001.JPG", "notes.txt", "Scan.Gif"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        QFileDialog dialog;
        // The same preparation the panel uses, applied to a dialog that is never run, so its
        // filters and folder can be read directly.
        TImageFrame::PrepareOpenDialog(dialog, QLatin1String(TImageFrame::PictureFilter));
        EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()), QFileInfo(folder.root()));
        // The look into the file list below works only with Qt's own dialog, since a native one
        // has no such child widgets.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        ASSERT_EQ(dialog.nameFilters().size(), 7);
        EXPECT_EQ(dialog.nameFilters().last(), "All files (*)");
        dialog.selectNameFilter(dialog.nameFilters()[c.filter]);
        auto* view = dialog.findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        QStringList listed;
        // The dialog reads the folder in a background thread, so the list is polled until it fits
        // or 3 seconds have passed. The last state stays in listed, so a failure prints what was
        // really shown.
        libtest::WaitUntil([&] {
            listed.clear();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                listed << view->model()->index(r, 0, root).data().toString();
            // Sorted here without regard to letter case, so the order in which the dialog shows
            // the files does not matter.
            listed.sort(Qt::CaseInsensitive);
            return listed == c.listed;
        }, 3000);
        EXPECT_EQ(listed, c.listed);
    }
    // Never the working folder when nothing was chosen yet.
    ForgetDialogFolders();
    QFileDialog fresh;
    TImageFrame::PrepareOpenDialog(fresh, QLatin1String(TImageFrame::PictureFilter));
    EXPECT_EQ(fresh.directory().absolutePath(), QDir(DialogStartFolder(DialogFolderKind::Pictures)).absolutePath());
}

TEST_F(FileOpsTest, EveryAddIntoALibraryWithoutCategoriesSaysSoAndAddsNothing)
{
    // A library folder that is gone: the panel lists no category at all.
    ASSERT_TRUE(QDir(lib.root()).removeRecursively());
    Library outside;
    const QString source = outside.addPicture("x", "face.png");
    chosen = source;
    snapshot = outside.addPicture("x", "Webcam0.bmp");
    ThumbGrid chooser;
    // All five ways into the library in one table. The lambdas capture by reference and so use the
    // panel that Open has just made for the row, not an earlier one.
    const std::vector<std::pair<const char*, std::function<void()>>> adds = {
        {"Add button", [&] { frame->AddButton->click(); }},
        {"dropped file", [&] { frame->AddFile(source); }},
        {"chooser from disk", [&] { frame->AddFromDiskTo(&chooser); }},
        {"chooser webcam", [&] { frame->AddFromWebcamTo(&chooser); }},
        {"panel webcam", [&] { frame->WebCam->click(); }},
    };
    for (const auto& [name, add] : adds) {
        SCOPED_TRACE(name);
        Open(false);
        ASSERT_EQ(frame->ComboBox1->count(), 0);
        // Only messages of the add itself are counted, not one that opening a library without a
        // folder might have raised.
        prompter.shown.clear();
        add();
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_TRUE(Prompts()[0].contains("no category")) << Prompts()[0].toStdString();
        // The file dialog may have been asked; no camera, no editor.
        EXPECT_TRUE(events.filter(QRegularExpression("^(webcam|crop|check):")).isEmpty()) << events.join(" ").toStdString();
        // The add must not bring the missing library folder back by creating a category on the
        // way.
        EXPECT_FALSE(QFileInfo::exists(lib.root()));
        EXPECT_EQ(chooser.Count(), 0);
    }
}

TEST_F(FileOpsTest, AddPicturesDialogTakesOnePictureOrSaysWhyNot)
{
    // Two quoted names typed into Add Picture's name field: the dialog stays
    // open and says why; one name is then added.
    MakeLibrary();
    Library outside;
    const QString a = outside.addPicture("x", "a.png"), b = outside.addPicture("x", "b.png");
    // Calls OpenPanel and not Open, so the hook for the file dialog keeps its real function and
    // the real dialog is run. Only the check and the crop editor are replaced.
    OpenPanel(false, true);
    QStringList cropped;
    frame->CheckFiles = [](const QString&) { return true; };
    frame->RunCropEditor = [&](const QString& p, bool) {
        cropped << p;
        return 1;
    };
    QStringList shownOnTheWay;
    QTimer driver;
    int ticks = 0;
    // The click on Add blocks until the dialog closes, so the typing has to come from a timer that
    // fires inside the dialog's own event loop.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // Another modal window that stands in the way is closed after about 100 ticks of 20
            // ms, roughly two seconds.
            if (++ticks > 100 && QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close(); // never hang
            return;
        }
        // The timer stops before the dialog is used, because the key presses below can run the
        // event loop and would otherwise start this function a second time.
        driver.stop();
        dialog->setDirectory(QFileInfo(a).path());
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!edit) {
            dialog->reject();
            return;
        }
        edit->setText("\"a.png\" \"b.png\"");
        QTest::keyClick(edit, Qt::Key_Return);
        shownOnTheWay << (dialog->isVisible() ? "still open" : "closed");
        // The names are quoted as a file dialog writes several of them. A single quoted name has
        // to be accepted, so the dialog looks at the number of names and not at the quotes.
        edit->setText("\"b.png\"");
        QTest::keyClick(edit, Qt::Key_Return);
        // If the single name is refused as well, the dialog is closed by hand, so the test fails
        // on shownOnTheWay instead of waiting for ever.
        if (dialog->isVisible()) {
            shownOnTheWay << "one name refused";
            dialog->reject();
        }
    });
    driver.start(20);
    frame->AddButton->click();

    EXPECT_EQ(shownOnTheWay, QStringList{"still open"});
    ASSERT_EQ(Prompts().size(), 1);
    // The count in the message comes from the two names typed above.
    EXPECT_TRUE(Prompts()[0].startsWith("Only one file can be chosen here, and 2 names were given."));
    const QString added = lib.folder("feature") + "/b.png";
    EXPECT_EQ(cropped, QStringList{added});
    EXPECT_TRUE(Exists(added));
    // The refused attempt may not have added its first name before the dialog said no.
    EXPECT_FALSE(Exists(lib.folder("feature") + "/a.png"));
}
