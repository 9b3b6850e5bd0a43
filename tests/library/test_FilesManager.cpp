// The folder lister: category order, the trash folder, picture order by date.

#include "library/FilesManager.h"

#include "LibraryFixture.h"
#include "documents/PictureWithSideFile.h"
#include "library/LibraryFiles.h"
#include "documents/test_settings_files.h"

#include <QFileInfo>
#include <QTimer>

using libtest::Library;

namespace {

QStringList FileNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names;
}

QStringList CategoryFiles(const TFilesManager& fm, int i)
{
    QStringList list;
    fm.GetCategoryFiles(list, i);
    return FileNames(list);
}

} // namespace

TEST(FilesManager, CategoryOrderAndTrash)
{
    // The listing order of the file system is not ours to choose, so each
    // case checks where the special folders go and that the rest keep the
    // listing order.
    struct Case {
        QStringList folders;
        QStringList first;  // expected first entry
        QStringList last;   // expected last entry
        int count;
        bool trashMade;
    };
    const Case cases[] = {
        {{}, {"Trash"}, {"Trash"}, 1, true},
        {{"Feature", "Animals", "TRASH"}, {"Feature"}, {"TRASH"}, 3, false},
        {{"Animals", "trash", "Zoo", "feature"}, {"feature"}, {"trash"}, 4, false},
        {{"Animals", "Zoo"}, {"Animals", "Zoo"}, {"Trash"}, 3, true},
    };
    for (const Case& c : cases) {
        Library lib;
        for (const QString& f : c.folders)
            lib.addCategory(f);
        TFilesManager fm;
        fm.Open(lib.root());
        SCOPED_TRACE(c.folders.join(',').toStdString());
        EXPECT_EQ(fm.Categories.size(), c.count);
        EXPECT_TRUE(c.first.contains(fm.Categories.first()));
        EXPECT_TRUE(c.last.contains(fm.Categories.last()));
        EXPECT_EQ(QFileInfo(lib.folder("Trash")).isDir(), c.trashMade || c.folders.contains("Trash"));
        // Never a second trash next to one in another letter case.
        QStringList trashes;
        for (const QString& n : fm.Categories)
            if (n.toLower() == "trash")
                trashes << n;
        EXPECT_EQ(trashes.size(), 1);
        EXPECT_EQ(fm.Masks, (QStringList{"*.jpg", "*.bmp", "*.png", "*.psd", "*.gif"}));
    }
}

TEST(FilesManager, HiddenFoldersAndPicturesAndOtherFilesAreLeftOut)
{
    Library lib;
    lib.addPicture(".hidden", "a.png");
    lib.addPicture("Cats", "b.png", 1);
    lib.addPicture("Cats", ".c.png", 2);
    {
        QFile notes(lib.folder("Cats") + "/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    libtest::WritePicture(lib.folder("Cats") + "/D.PNG");
    libtest::SetFileSecond(lib.folder("Cats") + "/D.PNG", 0);
    TFilesManager fm;
    fm.Open(lib.root());
    ASSERT_EQ(fm.Categories, (QStringList{"Cats", "Trash"}));
    EXPECT_EQ(CategoryFiles(fm, 0), (QStringList{"b.png", "D.PNG"}));
}

TEST(FilesManager, PicturesNewestFirstDatedBySideFile)
{
    Library lib;
    const QString old = lib.addPicture("Cats", "old.bmp", 10);
    lib.addPicture("Cats", "mid.png", 20);
    const QString newer = lib.addPicture("Cats", "new.jpg", 30);
    // A side file written later makes its picture the newest, even though
    // the picture itself is older; a newer picture with an older side file
    // is dated by that side file.
    libtest::WriteSideFile(old);
    libtest::SetFileSecond(SideFilePath(old), 40);
    libtest::WriteSideFile(newer);
    libtest::SetFileSecond(SideFilePath(newer), 5);
    // Of two pictures of one base name, only the one the side file names is
    // dated by it; the other by itself.
    const QString twin = lib.addPicture("Cats", "twin.jpg", 12);
    lib.addPicture("Cats", "twin.png", 15);
    libtest::WriteSideFile(twin);
    libtest::SetFileSecond(SideFilePath(twin), 45);
    TFilesManager fm;
    fm.Open(lib.root());
    EXPECT_EQ(CategoryFiles(fm, 0), (QStringList{"twin.jpg", "old.bmp", "mid.png", "twin.png", "new.jpg"}));
}

TEST(FilesManager, ExchangeSortKeepsItsTieOrder)
{
    struct Case {
        QList<qint64> dates;
        QString expected; // letters of the files in the resulting order
    };
    const Case cases[] = {
        {{1, 1, 2}, "CBA"},       // A, B same second, C newer
        {{2, 1, 1}, "ABC"},       // B, C same second, A newer
        {{3, 1, 2, 1}, "ACBD"},
        {{1, 2, 3, 4}, "DCBA"},
        {{5, 5, 5}, "ABC"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        QStringList files;
        for (int i = 0; i < c.dates.size(); ++i)
            files << QString(QChar('A' + i));
        QList<qint64> dates = c.dates;
        TFilesManager::SortByDate(files, dates);
        EXPECT_EQ(files.join(QString()), c.expected);
        for (int i = 1; i < dates.size(); ++i)
            EXPECT_GE(dates[i - 1], dates[i]);
    }
}

TEST(FilesManager, ExtractParentFolderName)
{
    const std::pair<QString, QString> cases[] = {
        {"/lib/Cats/a.jpg", "Cats"},
        {"/x/lib/Cats/", "lib"}, // the trailing separator is not counted
        {"lib/Cats/a.jpg", "Cats"},
        {"/a.jpg", ""},         // the first character never counts
        {"/lib/a.jpg", ""},
        {"Cats/a.jpg", ""},     // a single separator
        {"a.jpg", ""},
        {"", ""},
        {"/x/y//a.jpg", ""},    // empty name between two separators
    };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(ExtractParentFolderName(path), parent) << path.toStdString();
}

TEST(FilesManager, CategoryFilesFollowAddRemoveAndRename)
{
    Library lib;
    const QString a = lib.addPicture("Cats", "a.png", 1);
    const QString b = lib.addPicture("Cats", "b.png", 2);
    const QString d = lib.addPicture("Dogs", "d.png", 3);
    TFilesManager fm;
    fm.Open(lib.root());
    const int cats = int(fm.Categories.indexOf("Cats"));
    const int dogs = int(fm.Categories.indexOf("Dogs"));
    ASSERT_GE(cats, 0);
    ASSERT_GE(dogs, 0);
    EXPECT_EQ(CategoryFiles(fm, cats), (QStringList{"b.png", "a.png"}));

    const QString added = lib.folder("Cats") + "/z.png";
    fm.AddFile(added);
    EXPECT_EQ(CategoryFiles(fm, cats), (QStringList{"z.png", "b.png", "a.png"}));

    const QString moved = lib.folder("Dogs") + "/a.png";
    EXPECT_TRUE(fm.RenameFile(a, moved));
    EXPECT_EQ(CategoryFiles(fm, cats), (QStringList{"z.png", "b.png"}));
    EXPECT_EQ(CategoryFiles(fm, dogs), (QStringList{"d.png", "a.png"}));

    const QStringList before = fm.Files;
    EXPECT_FALSE(fm.RenameFile(a, moved));
    fm.RemoveFile(lib.folder("Nowhere") + "/q.png");
    EXPECT_EQ(fm.Files, before);

    fm.RemoveFile(b);
    EXPECT_EQ(CategoryFiles(fm, cats), (QStringList{"z.png"}));
    Q_UNUSED(d);

    // Folder names are compared with letter case.
    fm.Categories[cats] = "cats";
    EXPECT_TRUE(CategoryFiles(fm, cats).isEmpty());
    QStringList untouched{"keep"};
    fm.GetCategoryFiles(untouched, 99);
    EXPECT_EQ(untouched, QStringList{"keep"});
}

TEST(FilesManager, AMovedPictureTakesItsPlaceByDateInItsNewCategoryAtOnce)
{
    // Dogs holds p30, p20 and p10 (dated by those seconds); the moved
    // picture keeps its date, which its side file gives when it has one.
    struct Case {
        const char* what;
        int pictureSecond, sideSecond; // sideSecond < 0: no side file
        QStringList listed;
    };
    const Case cases[] = {
        {"older than all", 5, -1, {"p30.png", "p20.png", "p10.png", "m.png"}},
        {"between", 15, -1, {"p30.png", "p20.png", "m.png", "p10.png"}},
        {"newer than all", 40, -1, {"m.png", "p30.png", "p20.png", "p10.png"}},
        // After the pictures of its date; a new listing may put pictures of
        // one date in either order.
        {"as old as one", 20, -1, {"p30.png", "p20.png", "m.png", "p10.png"}},
        {"dated by its side file", 40, 25, {"p30.png", "m.png", "p20.png", "p10.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        for (int second : {10, 30, 20})
            lib.addPicture("Dogs", QStringLiteral("p%1.png").arg(second), second);
        const QString source = lib.addPicture("Cats", "m.png", c.pictureSecond);
        if (c.sideSecond >= 0) {
            libtest::WriteSideFile(source);
            libtest::SetFileSecond(SideFilePath(source), c.sideSecond);
        }
        TFilesManager fm;
        fm.Open(lib.root());
        const int dogs = int(fm.Categories.indexOf("Dogs"));
        ASSERT_GE(dogs, 0);

        const LibraryFileResult r = MoveLibraryPicture(source, lib.folder("Dogs"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_TRUE(fm.RenameFile(source, r.target));
        EXPECT_EQ(CategoryFiles(fm, dogs), c.listed);
        // The next start lists them the same way.
        if (c.pictureSecond != 20) {
            TFilesManager next;
            next.Open(lib.root());
            EXPECT_EQ(CategoryFiles(next, dogs), c.listed);
        }
    }
}

TEST(FilesManager, MissingRootGivesNothing)
{
    Library lib;
    TFilesManager fm;
    fm.Open(lib.root() + "/does-not-exist");
    EXPECT_TRUE(fm.Categories.isEmpty());
    EXPECT_TRUE(fm.Files.isEmpty());
}

TEST(FilesManager, ARefreshAskedForWhileListingRunsAfterIt)
{
    Library lib;
    for (int i = 0; i < 4; ++i) {
        lib.addPicture("feature", QString("f%1.png").arg(i), i);
        lib.addPicture("Animals", QString("a%1.png").arg(i), i);
    }
    TFilesManager fm;
    // An event that runs while the lister lets events through asks it to
    // refresh again, and a picture appears on disk meanwhile.
    int asked = 0;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        ++asked;
        lib.addPicture("Animals", "late.png", 99);
        fm.Refresh();
    });
    fm.Open(lib.root());
    ASSERT_EQ(asked, 1);
    // Every picture once, the late one included, in category order.
    QStringList names = FileNames(fm.Files);
    EXPECT_EQ(names.size(), 9);
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_EQ(CategoryFiles(fm, 0), (QStringList{"f3.png", "f2.png", "f1.png", "f0.png"}));
    EXPECT_EQ(CategoryFiles(fm, 1).first(), "late.png");
}

TEST(FilesManager, OpeningSettlesAPictureThatWasTurnedWhenTheProgramStopped)
{
    Library lib;
    // a.png was switched, its side file not yet; b.png was never switched.
    const QString a = lib.addPicture("Faces", "a.png");
    const QString b = lib.addPicture("Faces", "b.png");
    WriteAll(lib.folder("Faces") + "/a.grvt", "old a");
    libtest::WriteSideFileNaming(PendingPairName(lib.folder("Faces") + "/a.grvt"), "a.png");
    const QByteArray newA = ReadAll(PendingPairName(lib.folder("Faces") + "/a.grvt"));
    WriteAll(lib.folder("Faces") + "/b.grvt", "old b");
    WriteAll(PendingPairName(lib.folder("Faces") + "/b.grvt"), "new b");
    WriteAll(PendingPairName(b), "new picture b");
    TFilesManager fm;
    fm.Open(lib.root());
    EXPECT_EQ(ReadAll(lib.folder("Faces") + "/a.grvt"), newA);
    EXPECT_EQ(ReadAll(lib.folder("Faces") + "/b.grvt"), "old b");
    EXPECT_EQ(QDir(lib.folder("Faces")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"a.grvt", "a.png", "b.grvt", "b.png"}));
    EXPECT_EQ(fm.Files.size(), 2);
}
