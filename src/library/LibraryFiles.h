#pragma once
// Copying, moving and trashing library pictures together with their side
// files (".grvt" beside the picture). A side file belongs to the one picture
// its record names (OwnedSideFile, documents/FileGRVT.h) and travels only
// with that picture, as a pair; another picture of the same base name
// travels as a plain picture. A name in a category is free only when no
// picture of its base name (any picture type, any letter case) and no side
// file of it stands there, and an operation that fails half way is undone,
// so the pair is never split. Every failure is described with the path it
// concerns and the reason.
//
// A stop at any moment (the program killed) never leaves a picture without
// its side file nor a truncated file under a library name: data is written
// into temporary files in the target folder and renamed into place, the side
// file before its picture, and the old copies go only after the new ones
// stand. Before its first step an operation leaves a hidden note in the
// target folder naming what it does and the identity (device, inode, size,
// modification time) of each file a later start may remove: the sources,
// and each file it places before placing it. SettleLibraryFolder, run when
// the library opens, reads the notes a stop left and completes or undoes
// each operation, so that the old pair or the new pair stands and nothing
// else. Settling touches only what the operation left: a file goes only when
// it still has its recorded identity and is not the kept file under another
// name, never because another file holds the same bytes, and a note without
// these records removes nothing. Temporary files are hidden, are never
// listed as pictures and go too.
//
// Only regular files are read: a named pipe, a device or a link to one is
// refused instead of being copied.
//
// The file-system calls go through a replaceable LibraryFileSystem, so tests
// can make any single step fail.

#include <QString>

#include <functional>

// The outcome of one file-system step.
struct FileStep {
    bool ok = true;
    // A rename failed only because the two paths lie on different file
    // systems.
    bool crossDevice = false;
    QString why; // the reason, when not ok
};

class LibraryFileSystem {
public:
    virtual ~LibraryFileSystem() = default;
    // Makes one folder level; ok when it exists afterwards.
    virtual FileStep MakeFolder(const QString& path);
    // Copies the regular file from into the new file to (never replaces,
    // refuses anything but a regular file), with its modification and access
    // times; a partial copy is removed.
    virtual FileStep Copy(const QString& from, const QString& to);
    // Renames within one file system; never replaces an existing target and
    // never falls back to copying.
    virtual FileStep Rename(const QString& from, const QString& to);
    // Deletes a file.
    virtual FileStep Remove(const QString& path);
    // Moves a file to pathInTrash, its place in the desktop's trash, chosen
    // beforehand (a rename on one file system; never replaces).
    virtual FileStep MoveToTrash(const QString& path, const QString& pathInTrash);
    // Takes a file back out of the desktop's trash (undoes MoveToTrash).
    virtual FileStep RestoreFromTrash(const QString& pathInTrash, const QString& originalPath);
};

// The file system in use (never null).
LibraryFileSystem& CurrentLibraryFileSystem();
// Installs fs (not owned); nullptr restores the real one.
void SetLibraryFileSystem(LibraryFileSystem* fs);

// The first free name for a picture called fileName in folder: the name
// itself, then "<name without extension> copy of <n><extension>" for
// n = 1, 2, ... Free means that no picture of that base name (any picture
// extension, any letter case), no side file of it and nothing else of the
// name itself stands in folder.
QString FreeLibraryName(const QString& folder, const QString& fileName);
// The path in folder of the first of nameFor(0), nameFor(1), ... that is
// free by that same rule (the folder is listed once).
QString FirstFreeLibraryName(const QString& folder, const std::function<QString(int)>& nameFor);

// True for the name of a temporary file of an unfinished copy or move.
bool IsLibraryTemporary(const QString& fileName);
// Removes the temporary files that an interrupted write, copy or move left
// in folder, and those that the write notes there name in other folders; the
// number removed from folder. Nothing while this process may not repair the
// libraries (LibraryRepairsAllowed), as for SettleLibraryFolder.
int RemoveLibraryTemporaries(const QString& folder);
// Settles what a stop left half done in folder (a category): every copy or
// move into it whose note is there ends as the old pair (nothing new in
// folder, the source untouched) when its picture had not reached its name
// yet, else as the new pair (the side file in place, a moved source gone),
// removing only files the note recorded that are unchanged since; then the
// notes and temporaries go. Looks at file entries only, never compares
// contents. The number of operations settled.
int SettleLibraryFolder(const QString& folder);

struct LibraryFileResult {
    bool ok = false;
    // The picture has left its old place although the operation failed (it
    // could not be put back): the caller shows it as gone from there.
    bool moved = false;
    QString target; // the new path (copy, move) when ok or moved
    QString error;  // what went wrong, naming the path, when not ok
};

// Copies source (and its side file, when it owns one) into folder under the
// first free name. The folder is made when missing. On failure nothing new
// is left behind.
LibraryFileResult CopyLibraryPicture(const QString& source, const QString& folder);

// Moves source (and its side file when it owns one) into folder under the
// first free name, also onto another file system. On failure the picture
// and its side file stay where they were.
LibraryFileResult MoveLibraryPicture(const QString& source, const QString& folder);

// Moves a picture and its side file (when it owns one) into the desktop's
// trash, each with its info entry there. When either cannot go, both stay
// where they were; nothing is ever deleted instead. It is noted like a move:
// the info entries are placed first, then the picture goes, then its side
// file; a stop ends, at the next start, as both in the library (the info
// entries that were placed go again) or both in the trash.
LibraryFileResult TrashLibraryPicture(const QString& path);
