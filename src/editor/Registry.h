#pragma once
// Per-user settings that stand in for the registry: the installation id
// (kept with QSettings) and the association of project files with the
// program (a desktop entry and a shared-mime-info package in the user's data
// folder).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The settings file that holds the program's own values ("GUID").
QString ProgramSettingsFile();

// Reads a text value; empty when the file or the value cannot be read.
QString RegReadString(const QString& settingsFile, const QString& valueName);
// Writes a text value; true only when it was stored.
bool RegWriteString(const QString& settingsFile, const QString& valueName, const QString& text);

// The installation id from a local time: year, month, day, hour, minute,
// second and millisecond joined by "_", without leading zeros
// (2014_9_15_8_5_3_42).
QString MakeInstallGuid(const QDateTime& localTime);

// The association of a file extension with the program, written under
// dataRoot (the user's data folder, QStandardPaths::GenericDataLocation):
//   mime/packages/<program>-<ext>.xml   the MIME type, its glob and icon
//   applications/<program>.desktop       the program, opening files with %f
//   icons/hicolor/64x64/apps/<program>.png and .../mimetypes/<type>.png
//                                        the program's and the files' icons
// Each file is rewritten only when its content changed. The MIME and desktop
// databases of dataRoot are refreshed when one of their files was written or
// an earlier refresh could not run. Returns false when a file
// could not be written or the program path cannot be put into a desktop
// entry (control characters).
struct FileTypeAssociation {
    QString extension;   // ".grvp"
    QString typeName;    // "Grinvale Project File"
    QString programPath; // full path of the program file
    QString description; // "Grinvale Project File"
};
bool RegisterFileTypeForUser(const QString& dataRoot, const FileTypeAssociation& association);

// The MIME type name used for an extension (".grvp" -> application/x-grinvale-grvp).
QString AssociationMimeType(const QString& extension);
// The Exec value of the desktop entry for a program path.
QString DesktopExecLine(const QString& programPath);

// Runs a helper program (argument list, never a shell) to its end; true when
// it ran and succeeded. Replaceable in tests.
extern std::function<bool(const QString& program, const QStringList& arguments)> RunRegistryTool;
