#pragma once
// Where the file dialogs start. The first picture dialog opens in the user's
// Pictures folder and the first project dialog in the Documents folder (the
// home folder when that folder does not exist); after that each kind opens in
// the folder last used with it. Never in the program's working folder.

#include <QString>

enum class DialogFolderKind { Pictures, Projects };

// The folder a dialog of this kind starts in.
QString DialogStartFolder(DialogFolderKind kind);
// Notes the folder of a path the user chose in a dialog of this kind (an
// empty path, a cancelled dialog, changes nothing).
void RememberDialogFolder(DialogFolderKind kind, const QString& chosenPath);
// Forgets the folders used (for tests).
void ForgetDialogFolders();
