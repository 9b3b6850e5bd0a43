#pragma once
// FolderSnapshot: one pass over a folder, taken once by whatever goes
// through many of its pictures (the folder lister, a thumbnail reader, a
// rewrite of every side file) and handed to each question it asks about
// them: which pictures share a side file name, which of them owns it, and
// when a picture or side file was last written. Without it each such
// question about a picture whose base name several pictures share lists the
// folder again, so a folder of such pictures costs the square of its size.
//
// The names are the names as the folder stores them, so the answers are the
// same on a file system that ignores letter case. A snapshot does not
// change after it was taken: it may be read by several threads at once.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class FolderSnapshot {
public:
    // Everything in the folder but sub-folders (and links to them).
    struct Entry {
        QString name;
        bool isFile = false;  // a regular file, or a link to one
        bool hidden = false;
        qint64 modified = 0;  // last write, whole seconds since the epoch (UTC); 0 when unknown
    };

    // Lists folder. A folder that cannot be read gives an empty snapshot.
    explicit FolderSnapshot(const QString& folder);

    // The folder, as QDir::cleanPath gives it.
    const QString& Folder() const { return folder_; }
    // True when folder names the folder this snapshot was taken of.
    bool IsOf(const QString& folder) const;
    // True when path lies directly in that folder.
    bool Holds(const QString& path) const;

    // Its entries, in the order in which the folder listed them.
    const std::vector<Entry>& Entries() const { return entries_; }
    // The entry of that exact name, or null.
    const Entry* Find(const QString& name) const;
    // The names of the pictures (any picture extension, any letter case)
    // whose side file is called sideName, in listing order.
    QStringList PicturesSharing(const QString& sideName) const;

private:
    QString folder_;
    std::vector<Entry> entries_;
    QHash<QString, int> byName_;
    QHash<QString, QStringList> bySideName_;
};
