#include "documents/FileDialogWidgets.h"

#include "documents/Prompt.h"

#include <QFileInfo>
#include <QLineEdit>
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

QStringList SingleFileDialog::NamesIn(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return text.isEmpty() ? QStringList() : QStringList{text};
    // "a" "b": every second piece between quotes is a name.
    const QStringList pieces = text.split(QLatin1Char('"'));
    QStringList names;
    for (qsizetype i = 1; i < pieces.size(); i += 2) {
        if (!pieces[i].isEmpty())
            names << pieces[i];
    }
    return names;
}

void SingleFileDialog::accept()
{
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QStringList typed = edit ? NamesIn(edit->text()) : QStringList();
    // The names typed before may still be selected in the list beside one
    // typed now: the name in the field is the one meant.
    if (typed.size() == 1 && selectedFiles().size() > 1)
        selectFile(typed.first());
    const qsizetype names = std::max(typed.size(), selectedFiles().size());
    if (names > 1) {
        ShowPrompt(QStringLiteral("Only one file can be chosen here, and %1 names were given. Choose or type one "
                                  "name.")
                       .arg(names),
                   windowTitle(), PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    QFileDialog::accept();
}
