#include "documents/FileDialogWidgets.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

QIcon ListingIconProvider::icon(const QFileInfo& info) const
{
    // Only what a stat tells: no content, no custom folder icon.
    if (info.isRoot())
        return icon(QAbstractFileIconProvider::Drive);
    return icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
}

QString ListingIconProvider::type(const QFileInfo& info) const
{
    if (info.isDir())
        return QStringLiteral("Folder");
    // The name's extension only (mimeTypeForFile with a QFileInfo, or with
    // the default match mode, would read the file).
    const QMimeType byName = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (byName.isValid() && !byName.isDefault())
        return byName.comment();
    return info.suffix().isEmpty() ? QStringLiteral("File") : info.suffix().toUpper() + QStringLiteral(" File");
}

void UseQuietListing(QFileDialog& dialog)
{
    // One provider for every dialog, for the program's lifetime: a dialog's
    // listing thread may still use it while the dialog goes.
    static ListingIconProvider* const provider = new ListingIconProvider;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(provider);
}
