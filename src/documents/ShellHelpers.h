#pragma once
// Opening a file, folder or web address with the desktop's own handler:
// "xdg-open" with the target as its one argument, never through a shell.
// The opener's end is watched (HelperProgram.h), so an opener that fails
// (no browser set up) is told to the user with the target and why.

#include "documents/HelperProgram.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// The desktop opener used by ShellOpen; replaceable so tests open nothing.
class ShellLauncher {
public:
    virtual ~ShellLauncher() = default;
    // Starts "xdg-open" with url (a local file as its path) and returns at
    // once; failed is called later when the opener cannot start or fails.
    virtual void OpenUrl(const QUrl& url, HelperFailure failed);
};

// The launcher in use (never null).
ShellLauncher& CurrentShellLauncher();
// Installs launcher (not owned); nullptr restores the desktop one.
void SetShellLauncher(ShellLauncher* launcher);

// What ShellOpen hands to the desktop for target: an address with a scheme
// ("https://...", "mailto:...") as it is, "www." addresses as http, and
// anything else as a local file (made absolute). Empty for an empty target.
QUrl ShellTargetUrl(const QString& target);

// Opens target with its desktop handler. False when target is no address
// (empty or not valid); otherwise true, and a failure of the opener is told
// to the user later, naming the web address, file or folder and why.
bool ShellOpen(const QString& target);

// The desktop's trash (the freedesktop.org layout: "files" and "info" in
// $XDG_DATA_HOME/Trash for the home file system, $topdir/.Trash/<uid> or
// $topdir/.Trash-<uid> on other file systems). A file is only ever renamed
// into the trash, never copied and deleted: the trash of a folder always lies
// on the folder's own file system.
//
// The trash that takes the files of folder, made when missing; empty, with
// the reason in why (when given), when there is none that can.
QString DesktopTrashFor(const QString& folder, QString* why = nullptr);
// The text of the info entry of a file that stood at originalPath and goes
// to the trash now.
QByteArray TrashInfoText(const QString& originalPath);
