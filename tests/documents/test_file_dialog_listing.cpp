// The file dialogs list a folder without reading any file in it: a file that
// blocks its reader (/proc/kmsg for root, a named pipe) must not stop the
// program when the listing or the name completion comes to it.
#include "documents/FileDialogWidgets.h"
#include "documents/Prompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of entries whose names say nothing of their content, and a
// watch that tells which of them anyone opened.
struct WatchedFolder {
    QTemporaryDir dir;
    int watch = -1;
    int pipeWriter = -1;

    WatchedFolder()
    {
        const struct {
            const char* name;
            const char* content;
        } files[] = {
            {"notes", "%PDF-1.4 looks like a document"},
            {"picture.unknownext", "\x89PNG\r\n\x1a\n"},
            {"plain.txt", "words"},
        };
        for (const auto& f : files) {
            QFile out(dir.filePath(f.name));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(f.content);
        }
        const QByteArray fifo = QFile::encodeName(dir.filePath("pipe"));
        EXPECT_EQ(mkfifo(fifo.constData(), 0600), 0);
        // Held open for writing with a few bytes in it: a reader that comes
        // anyway neither blocks the test nor goes unseen.
        pipeWriter = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(pipeWriter, 0);
        EXPECT_EQ(::write(pipeWriter, "data", 4), 4);
        QDir().mkpath(dir.filePath("sub"));
        watch = inotify_init1(IN_NONBLOCK);
        EXPECT_GE(watch, 0);
        EXPECT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN | IN_ACCESS), 0);
    }
    ~WatchedFolder()
    {
        ::close(watch);
        ::close(pipeWriter);
    }

    // The names of the entries opened or read since the last call (the
    // folder itself, which a listing must open, is not among them).
    QStringList Opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && !(e->mask & IN_ISDIR) && !names.contains(QString::fromUtf8(e->name)))
                    names << QString::fromUtf8(e->name);
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return names;
    }
    // Every entry; without the pipe, as a dialog lists it, when listed is set.
    QStringList Entries(bool listed = false) const
    {
        const QDir::Filters kinds = QDir::AllEntries | QDir::NoDotAndDotDot;
        return QDir(dir.path()).entryList(listed ? kinds : kinds | QDir::System);
    }
};

TEST(FileDialogListing, IconsAndTypesComeFromNamesAndKindsOnly)
{
    WatchedFolder folder;
    ListingIconProvider quiet;
    for (const QString& name : folder.Entries()) {
        SCOPED_TRACE(name.toStdString());
        const QFileInfo info(folder.dir.filePath(name));
        EXPECT_FALSE(quiet.icon(info).isNull());
        EXPECT_FALSE(quiet.type(info).isEmpty());
    }
    EXPECT_EQ(folder.Opened().join(", ").toStdString(), "");
    const QFileInfo sub(folder.dir.filePath("sub"));
    EXPECT_EQ(quiet.type(sub), "Folder");
    EXPECT_EQ(quiet.type(QFileInfo(folder.dir.filePath("plain.txt"))),
              quiet.type(QFileInfo("/nowhere/other.txt"))); // by the name alone

    // The fixture sees a reader: the stock provider sniffs a file whose name
    // says nothing.
    QFileIconProvider stock;
    stock.type(QFileInfo(folder.dir.filePath("notes")));
    EXPECT_TRUE(folder.Opened().contains("notes"));
}

TEST(FileDialogListing, ADialogListingAndCompletingANameOpensNoFile)
{
    WatchedFolder folder;
    QFileDialog dialog;
    UseQuietListing(dialog);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_NE(dynamic_cast<const ListingIconProvider*>(dialog.iconProvider()), nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) {
        if (QFileInfo(path) == QFileInfo(folder.dir.path()))
            loaded = true;
    });
    dialog.setDirectory(folder.dir.path());
    dialog.show();
    // The user types the folder, then names in it, into the name field.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    for (const QString& typed : {folder.dir.path() + "/", folder.dir.path() + "/n", folder.dir.path() + "/pi",
                                 folder.dir.path() + "/pipe", folder.dir.path() + "/notes"}) {
        name->setText(typed);
        QApplication::processEvents();
    }
    QElapsedTimer waited;
    waited.start();
    while (!loaded && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(loaded);
    // Every entry is in the listing, with its icon and type asked for.
    const QModelIndex root = model->index(folder.dir.path());
    for (const QString& entry : folder.Entries(true)) {
        SCOPED_TRACE(entry.toStdString());
        const QModelIndex i = model->index(folder.dir.filePath(entry));
        ASSERT_TRUE(i.isValid());
        EXPECT_EQ(i.parent(), root);
        EXPECT_FALSE(model->fileIcon(i).isNull());
        EXPECT_FALSE(model->type(i).isEmpty());
    }
    dialog.reject();
    EXPECT_EQ(folder.Opened().join(", ").toStdString(), "");
}

} // namespace

TEST(SingleFileDialog, TakesOneNameOrSaysWhyNot)
{
    // Several quoted names typed into the name field: the stock dialog would
    // close on them and keep one; this one stays open and says why.
    QTemporaryDir dir;
    for (const char* name : {"a.png", "b.png"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    struct Case {
        QFileDialog::AcceptMode acceptMode;
        QFileDialog::FileMode fileMode;
        const char* typed;
        QString chosen; // empty: refused
    };
    const Case cases[] = {
        {QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "\"a.png\" \"b.png\"", {}},
        {QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "\"b.png\"", dir.filePath("b.png")},
        {QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "a.png", dir.filePath("a.png")},
        {QFileDialog::AcceptSave, QFileDialog::AnyFile, "\"new1.png\" \"new2.png\"", {}},
        {QFileDialog::AcceptSave, QFileDialog::AnyFile, "new1.png", dir.filePath("new1.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedPrompter prompter;
        PrompterGuard guard(&prompter);
        SingleFileDialog dialog;
        UseQuietListing(dialog);
        dialog.setAcceptMode(c.acceptMode);
        dialog.setFileMode(c.fileMode);
        dialog.setDirectory(dir.path());
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf8(c.typed));
        dialog.accept();
        if (c.chosen.isEmpty()) {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            ASSERT_EQ(prompter.shown.size(), 1);
            EXPECT_TRUE(prompter.shown[0].text.startsWith("Only one file can be chosen here, and 2 names were given."))
                << prompter.shown[0].text.toStdString();
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(prompter.shown.isEmpty());
            EXPECT_EQ(dialog.selectedFiles(), QStringList{c.chosen});
        }
    }
}
