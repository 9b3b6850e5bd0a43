#pragma once
// TFilesManager: the folder lister of one library root. It lists the
// category folders below the root ("feature" first, the trash last) and every
// picture in them, newest first within a category, and keeps that list in
// step when the library panel adds, removes or moves a file. GUI thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class FolderSnapshot;

class TFilesManager {
public:
    TFilesManager() = default;

    // Opens the root (once per instance): makes sure a trash folder exists,
    // lists and orders the categories, then Refresh.
    void Open(const QString& root);
    // Rebuilds Files from all categories. A refresh asked for while one is
    // listing (from the events the listing lets run) is not run inside it:
    // the running one lists again when it has ended. Files keeps its old
    // entries until the listing is complete.
    void Refresh();
    // Appends the names of folder's visible sub-folders, in listing order.
    void ListSubFolders(const QString& folder, QStringList& list);
    // Appends folder's pictures, newest first (list must be empty). False,
    // with the system's reason in *reason, when the folder cannot be listed.
    bool ListFiles(const QString& folder, QStringList& list, QString* reason = nullptr);
    // Orders both parallel lists newest first. The exchange sort is kept as
    // it is because its order of equal dates is part of the behaviour.
    static void SortByDate(QStringList& files, QList<qint64>& dates);
    // Appends, in Files order, every entry whose parent folder name equals
    // Categories[index] (letter case counts). The list is not cleared.
    void GetCategoryFiles(QStringList& list, int index) const;
    // Inserts path at the top of Files.
    void AddFile(const QString& path);
    // Deletes the first entry equal to path, if any.
    void RemoveFile(const QString& path);
    // Replaces the first entry equal to oldPath by newPath, placed by its date
    // among the entries of newPath's category (a move keeps the picture's
    // time). False (and nothing changed) when there is no such entry.
    bool RenameFile(const QString& oldPath, const QString& newPath);

    // The date a picture is sorted by: the last-write time (UTC, whole
    // seconds) of its side file when it has one, else of the picture. Taken
    // from folder when it is a snapshot of the picture's folder.
    static qint64 PictureDate(const QString& path, const FolderSnapshot* folder = nullptr);

    QString RootDir;
    QStringList Masks;
    QStringList Files;
    QStringList Categories;
    // The categories the last Refresh could not list, with the reason: their
    // pictures are unknown, which is not the same as none.
    QHash<QString, QString> Unreadable;

private:
    bool refreshing_ = false;
    bool refreshAgain_ = false;
};

// The name of the folder that directly contains path ("/lib/Cats/a.jpg"
// gives "Cats"); the first and the last character never count as separators.
QString ExtractParentFolderName(const QString& path);

// Index of the first name that is the trash ("trash" in any letter case), or -1.
int FindTrashFolder(const QStringList& names);
