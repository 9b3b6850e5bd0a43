#pragma once
// Where the program's data lives and the few shared values many windows
// read. One instance per process, reached through TheProjectDir.
//
// Paths are joined with "/": users append their relative paths, each
// beginning with "/", to the roots (AppDataDir + "/Options.ini").

#include <QString>
#include <QStringList>

class TProjectDir {
public:
    TProjectDir();
    ~TProjectDir();

    // Root of the picture libraries and samples; no trailing separator.
    QString DocumentsDir;
    // Root of the settings files and of the folders shipped with the program.
    QString AppDataDir;
    QString TemplatesName;
    QString PhotosName;
    QString SamplesName;
    QString Version;
    QString BuildDate;
    bool CheckUpdateStart = true;
    bool ShowTips = false;
    bool ShowPreviewOnHover = false;

    QString GetTemplatesDir() const;
    QString GetPhotosDir() const;
    QString GetSamplesDir() const;

    void SetDocumentsDir(const QString& dir);
    void SetAppDataDir(const QString& dir);
    void SetTemplatesName(const QString& name);
    void SetPhotosName(const QString& name);
    void SetSamplesName(const QString& name);
};

// The one instance; null until first use.
extern TProjectDir* TheProjectDir;
// TheProjectDir, created on first use.
TProjectDir& ProjectDir();
// Deletes the instance and clears the pointer (the main window's shutdown).
void DeleteProjectDir();

// The two data roots.
struct DataRoots {
    QString documents;
    QString appData;
};

// The roots for a program file: the user's documents folder + "/Grinvale"
// and the user's data folder + "/Grinvale"; both are the program's own
// folder when the program file's name is "project1" (a development build).
DataRoots ResolveDataRoots(const QString& programFilePath);

// The home folder of this process's user account (its account entry), empty
// when the system has none.
QString AccountHomeFolder();

// When HOME is unset or empty, sets it to AccountHomeFolder(), so that the
// user's folders are found below the account's home rather than below "/".
// Changes the environment: call before any thread starts. True when HOME
// was set here.
bool SetHomeFromAccountWhenUnset();

// Makes the two roots when they are missing and checks that both can be
// written. Empty when they can; else the one message to show, naming each
// root that could not be made or written and why; unusable (when given)
// receives those roots.
QString PrepareDataRoots(const TProjectDir& dir, QStringList* unusable = nullptr);

// True when the home folder (HOME) does not exist. The program never makes
// it, and keeps Qt from making it behind its back.
bool HomeFolderMissing();

// With a missing home folder, points Qt's own per-user settings (the file
// dialog's history) at a place where no folder can be made, so that no
// dialog makes the home folder to keep them. Does nothing when the home
// folder exists. Call before any dialog is made.
void KeepQtSettingsOutOfMissingHome();

// Makes folder and the folders above it that are missing, but never the
// home folder (HOME) or one above it: a missing home is reported, not made.
// Empty when folder exists and can be written; else the message saying why
// not.
QString MakeWritableFolder(const QString& folder);

// True when folder exists and this process may write into it.
bool IsWritableFolder(const QString& folder);

// Sets the folder names "Templates", "Photos", "Samples" and the two roots
// (the main window's creation does this once).
void SetUpProjectDir(TProjectDir& dir, const DataRoots& roots);

// The folder that holds the files shipped with the program (pages,
// pictures, tips, samples): <program folder>/../share/grinvale, or empty
// when there is none.
QString ShippedFilesDir(const QString& programDir);

// Creates both roots and copies the shipped files into them, never
// replacing a file that is already there: shareDir/Samples, /Templates and
// /Photos seed the libraries below the documents root (only when that library
// folder does not exist yet), everything else goes to the app-data root. Returns false when a folder or file could not be made; failures
// (when given) receive the paths concerned. Files already copied stay.
bool InstallShippedFiles(const QString& shareDir, const TProjectDir& dir, QStringList* failures = nullptr);

// Copies every file below from into the same place below to, creating
// folders, skipping files that already exist at the destination. Symbolic
// links are not followed.
bool CopyMissingFiles(const QString& from, const QString& to, QStringList* failures = nullptr);
