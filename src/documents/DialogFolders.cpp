/*
 * Keeps one remembered folder per dialog kind for the life of the process, behind a mutex.
 * Choosing a path fills the slot, and the next start folder is read from it, with standard folders
 * as fallback.
 */
#include "documents/DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {

QMutex g_lock;
QString g_last[2];

int Slot(DialogFolderKind kind) { return kind == DialogFolderKind::Pictures ? 0 : 1; }

} // namespace

QString DialogStartFolder(DialogFolderKind kind)
{
    {
        QMutexLocker lock(&g_lock);
        const QString last = g_last[Slot(kind)];
        // Checked at each use, since the folder may have been removed meanwhile.
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    const QString standard = QStandardPaths::writableLocation(
        kind == DialogFolderKind::Pictures ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    if (!standard.isEmpty() && QFileInfo(standard).isDir())
        return standard;
    return QDir::homePath();
}

void RememberDialogFolder(DialogFolderKind kind, const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    // Drops the last path component: "/a/b/c.png" gives "/a/b".
    const QString folder = QFileInfo(chosenPath).absolutePath();
    QMutexLocker lock(&g_lock);
    g_last[Slot(kind)] = folder;
}

void ForgetDialogFolders()
{
    QMutexLocker lock(&g_lock);
    g_last[0].clear();
    g_last[1].clear();
}
