#include "library/FilesManager.h"

#include "documents/FileGRVT.h"
#include "documents/FolderSnapshot.h"
#include "documents/PictureWithSideFile.h"
#include "documents/SaveFileWrite.h"
#include "library/LibraryFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <dirent.h>

#include <cerrno>

namespace {

const QChar kSep = QLatin1Char('/');

} // namespace

QString ExtractParentFolderName(const QString& path)
{
    const int n = int(path.size());
    // The last separator strictly inside the path (not its first or last character) ...
    int end = -1;
    for (int i = n - 2; i >= 1; --i) {
        if (path[i] == kSep) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return QString();
    // ... and the one before it, again not the first character.
    for (int i = end - 1; i >= 1; --i) {
        if (path[i] == kSep)
            return path.mid(i + 1, end - i - 1);
    }
    return QString();
}

int FindTrashFolder(const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].toLower() == QLatin1String("trash"))
            return i;
    }
    return -1;
}

qint64 TFilesManager::PictureDate(const QString& path, const FolderSnapshot* folder)
{
    const QString owned = OwnedSideFile(path, folder);
    if (folder && folder->Holds(path)) {
        const FolderSnapshot::Entry* side = owned.isEmpty() ? nullptr : folder->Find(QFileInfo(owned).fileName());
        if (side && side->isFile)
            return side->modified;
        if (const FolderSnapshot::Entry* picture = folder->Find(QFileInfo(path).fileName()))
            return picture->modified;
    }
    const QFileInfo side(owned);
    const QDateTime t = (!owned.isEmpty() && side.isFile() ? side : QFileInfo(path)).lastModified();
    // Whole seconds since the epoch (UTC): two files written within the same second have equal dates.
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

void TFilesManager::Open(const QString& root)
{
    Masks << QStringLiteral("*.jpg") << QStringLiteral("*.bmp") << QStringLiteral("*.png")
          << QStringLiteral("*.psd") << QStringLiteral("*.gif");
    RootDir = root;

    // A folder named "trash" in any letter case is the trash; only when
    // there is none is "Trash" made (a failure is ignored).
    QStringList existing;
    ListSubFolders(root, existing);
    if (FindTrashFolder(existing) < 0 && QFileInfo(root).isDir())
        QDir(root).mkdir(QStringLiteral("Trash"));

    ListSubFolders(root, Categories);
    // What a stop left half done (a picture turned together with its side
    // file, a copy or move between categories) is settled before anything
    // reads the pairs.
    for (const QString& category : std::as_const(Categories)) {
        SettleLibraryFolder(root + kSep + category);
        FinishPendingSideFiles(root + kSep + category);
    }
    const int trash = FindTrashFolder(Categories);
    if (trash >= 0)
        Categories.move(trash, int(Categories.size()) - 1);
    for (int i = 0; i < Categories.size(); ++i) {
        if (Categories[i].toLower() == QLatin1String("feature")) {
            Categories.move(i, 0);
            break;
        }
    }
    Refresh();
}

void TFilesManager::Refresh()
{
    // ListFiles lets pending events run, and one of them may ask this lister
    // to refresh while it lists. That refresh never runs inside the listing
    // (the outer pass would go on appending to the list rebuilt under it): it
    // is noted, and the listing starts over once the current pass has ended.
    // An entry added, removed or renamed meanwhile is likewise taken from the
    // folders by that next pass.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    do {
        refreshAgain_ = false;
        QStringList files;
        QHash<QString, QString> unreadable;
        for (const QString& category : std::as_const(Categories)) {
            QStringList list;
            QString reason;
            if (!ListFiles(RootDir + kSep + category, list, &reason))
                unreadable.insert(category, reason);
            files += list;
        }
        Files = files;
        Unreadable = unreadable;
    } while (refreshAgain_);
    refreshing_ = false;
}

void TFilesManager::ListSubFolders(const QString& folder, QStringList& list)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    list += dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
}

bool TFilesManager::ListFiles(const QString& folder, QStringList& list, QString* reason)
{
    QList<qint64> dates;
    if (!folder.isEmpty()) {
        // QDir lists a folder it cannot open as an empty one; ask first.
        DIR* opened = ::opendir(QFile::encodeName(folder).constData());
        if (!opened) {
            if (reason)
                *reason = SystemErrorText(errno);
            return false;
        }
        ::closedir(opened);
        // The folder is listed once; the patterns, the dates and which side
        // file is whose are all taken from that one listing.
        const FolderSnapshot snapshot(folder);
        const bool guiThread =
            QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        for (const QString& mask : std::as_const(Masks)) {
            // The patterns match in any letter case, as the libraries' file
            // names have always been compared; hidden files are left out.
            const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                             QRegularExpression::CaseInsensitiveOption);
            for (const FolderSnapshot::Entry& entry : snapshot.Entries()) {
                if (!entry.isFile || entry.hidden || !pattern.match(entry.name).hasMatch())
                    continue;
                const QString path = folder + kSep + entry.name;
                dates.append(PictureDate(path, &snapshot));
                list.append(path);
                // Keep the window alive while a large library is scanned.
                if (guiThread)
                    QCoreApplication::processEvents();
            }
        }
    }
    SortByDate(list, dates);
    return true;
}

void TFilesManager::SortByDate(QStringList& files, QList<qint64>& dates)
{
    const int n = int(std::min(files.size(), dates.size()));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (dates[i] > dates[j]) {
                files.swapItemsAt(i, j);
                dates.swapItemsAt(i, j);
            }
        }
    }
}

void TFilesManager::GetCategoryFiles(QStringList& list, int index) const
{
    if (index < 0 || index >= Categories.size())
        return;
    const QString& name = Categories[index];
    for (const QString& path : Files) {
        if (ExtractParentFolderName(path) == name)
            list.append(path);
    }
}

void TFilesManager::AddFile(const QString& path)
{
    if (refreshing_)
        refreshAgain_ = true; // the listing in progress will find it on disk
    Files.prepend(path);
}

void TFilesManager::RemoveFile(const QString& path)
{
    if (refreshing_)
        refreshAgain_ = true; // the listing in progress will find it on disk
    const qsizetype i = Files.indexOf(path);
    if (i >= 0)
        Files.removeAt(i);
}

bool TFilesManager::RenameFile(const QString& oldPath, const QString& newPath)
{
    if (refreshing_)
        refreshAgain_ = true;
    const qsizetype i = Files.indexOf(oldPath);
    if (i < 0)
        return false;
    Files.removeAt(i);
    // A moved picture keeps its time on disk, so it takes the place that
    // time gives it among the pictures of its new category: before the first
    // one that is older, else after the last one.
    // The category's folder is listed once for all the dates, as a listing
    // of it does.
    const QString category = ExtractParentFolderName(newPath);
    const FolderSnapshot folder(QFileInfo(newPath).path());
    const qint64 date = PictureDate(newPath, &folder);
    qsizetype at = -1, afterLast = 0;
    for (qsizetype j = 0; j < Files.size(); ++j) {
        if (ExtractParentFolderName(Files[j]) != category)
            continue;
        if (PictureDate(Files[j], &folder) < date) {
            at = j;
            break;
        }
        afterLast = j + 1;
    }
    Files.insert(at >= 0 ? at : afterLast, newPath);
    return true;
}
