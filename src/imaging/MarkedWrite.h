#pragma once
// Replacing a file the way a plain save does: through every link to the file
// that finally holds the data, with a temporary file beside that file.
//
// The program's temporary files carry its hidden mark (".grinvale-<random>
// .part"), so that the start-up repair of a library folder may remove what a
// stop left there. A temporary that lies in another folder than the one the
// write was asked for (the link's target lies elsewhere) is announced first
// by a write note in the asked folder, which names it; the repair of that
// folder removes what the note names, and nothing else.

#include <string>
#include <vector>

namespace imaging {

inline constexpr char kProgramMarkText[] = ".grinvale-";
inline constexpr char kTemporarySuffixText[] = ".part";
inline constexpr char kWriteNoteSuffixText[] = ".write";

// The path at the end of path's chain of links, each link's target taken
// against the link's own folder when relative. The path itself when it is no
// link or names nothing yet (a dangling link gives the path it points to).
// Empty, with error set (ELOOP), when the chain is longer than the system
// allows for one path (a loop).
std::string FinalFileOf(const std::string& path, int& error);

// The folder part of path ("." when there is none).
std::string FolderOf(const std::string& path);

// A new name in folder for a temporary file of this program.
std::string MarkedTemporaryIn(const std::string& folder);
// True when path's file name is such a name.
bool IsMarkedTemporaryPath(const std::string& path);

// What a note says about a write in progress.
struct WriteNote {
    // Temporary files the write makes, removed in this order by the repair.
    std::vector<std::string> temporaries;
    // A pair written together (a picture with its side file): once after is
    // gone (the picture has taken its new content), forward, the side file's
    // complete new content, still has to replace into, the final file of the
    // side file named side in the note's folder.
    std::string forward, after, into, side;
};

// Leaves note whole in folder (written under a temporary name there, then
// renamed) and gives its path; 0, or the system's error.
int LeaveWriteNote(const std::string& folder, const WriteNote& note, std::string& notePath);
// The next temporary name in finalFolder for a write asked for at
// askedPath: when finalFolder is not askedPath's folder, a write note there
// names it. A note of an earlier name of the same write (note, when not
// empty) goes first, so that a note only ever names the name in use. 0, or
// the system's error (temporary and note then empty).
int NextAnnouncedTemporary(const std::string& askedPath, const std::string& finalFolder, std::string& temporary,
                           std::string& note);
// Reads a note; false when the file is no whole note of this program.
bool ReadWriteNote(const std::string& notePath, WriteNote& note);
// Removes path when it is a regular file (never through a link) under the
// temporary name above; true when nothing of the kind is left there.
bool RemoveMarkedTemporary(const std::string& path);

} // namespace imaging
