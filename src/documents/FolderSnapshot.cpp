/*
 * Lists one folder in a single pass and answers later questions from memory. The constructor fills
 * a vector of entries and two hashes beside it, one from a name to its place in the vector, one
 * from a side file name to the pictures that use it. The queries only read these.
 */
#include "documents/FolderSnapshot.h"

#include "documents/FileGRVT.h"
#include "documents/PictureHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

FolderSnapshot::FolderSnapshot(const QString& folder) : folder_(QDir::cleanPath(folder))
{
    if (folder.isEmpty())
        return;
    QDirIterator it(folder_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (info.isDir())
            continue;
        Entry e;
        e.name = info.fileName();
        e.isFile = info.isFile();
        e.hidden = info.isHidden();
        if (e.isFile) {
            const QDateTime t = info.lastModified();
            e.modified = t.isValid() ? t.toSecsSinceEpoch() : 0;
        }
        // Taken before the push_back below, so it is the slot this entry will occupy.
        const int index = int(entries_.size());
        byName_.insert(e.name, index);
        if (IsPictureFileName(e.name))
            bySideName_[SideFilePath(e.name)].append(e.name);
        entries_.push_back(std::move(e));
    }
}

bool FolderSnapshot::IsOf(const QString& folder) const
{
    return folder == folder_ || QDir::cleanPath(folder) == folder_;
}

bool FolderSnapshot::Holds(const QString& path) const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/a.jpg" the slash is at 0 and left(0) would be empty, so the root is named outright.
    return slash >= 0 && IsOf(slash == 0 ? QStringLiteral("/") : path.left(slash));
}

const FolderSnapshot::Entry* FolderSnapshot::Find(const QString& name) const
{
    const auto it = byName_.constFind(name);
    return it == byName_.cend() ? nullptr : &entries_[std::size_t(*it)];
}

QStringList FolderSnapshot::PicturesSharing(const QString& sideName) const
{
    return bySideName_.value(sideName);
}
