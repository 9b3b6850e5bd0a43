#pragma once
// Writing a file through QSaveFile (temporary file, renamed into place on
// commit) so that a failure always carries the system's reason.
//
// Qt's buffered writes turn a disk that fills during the save into a short
// write or a failed flush reported as "Unknown error". These helpers open the
// file unbuffered, carry on after a short write (the next write then fails
// with the system's reason, e.g. "No space left on device") and keep that
// reason for the message.
//
// SystemErrorText gives the system's words for an error number, for the
// messages of every file operation.

#include "imaging/MarkedWrite.h"

#include <QFile>
#include <QString>

class QIODevice;
class QSaveFile;

// The program's own hidden mark: what it leaves in a library folder while
// it works (temporary files, notes) is named ".grinvale-...", and nothing
// else is.
inline constexpr QLatin1String kProgramMark(imaging::kProgramMarkText);
// Temporary files there are ".grinvale-<random>.part": the library's
// start-up removes what a stop left under that name.
inline constexpr QLatin1String kMarkedTemporarySuffix(imaging::kTemporarySuffixText);
// A write note: names a temporary file that lies in another folder.
inline constexpr QLatin1String kWriteNoteSuffix(imaging::kWriteNoteSuffixText);
QString MarkedTemporaryPath(const QString& folder);
bool IsMarkedTemporaryName(const QString& fileName);

// Whether this process may repair the libraries: clear the marked files and
// settle the notes that a stop left. Only the process that holds the
// libraries (the running instance) may: another one could take a write or a
// move of that instance in progress for a leftover. On by default.
void SetLibraryRepairsAllowed(bool allowed);
bool LibraryRepairsAllowed();

// Writes a file the way QSaveFile does (through every link to the file at
// the end of the chain; the new content into a temporary file beside that
// file, renamed over it on commit, with the permissions of the file it
// replaces), but the temporary file carries the mark above, so what a stop
// leaves is cleared at the next start: when it lies outside the target's own
// folder (a link to another folder), a write note in that folder names it
// until the write has ended. For every write into a library folder.
// Uncommitted, the temporary file goes with the object.
class MarkedSaveFile : public QFile {
public:
    explicit MarkedSaveFile(const QString& target);
    ~MarkedSaveFile() override;
    // Opens a new temporary file for writing (mode is WriteOnly with any flags).
    bool open(OpenMode mode) override;
    // Puts the written file in place of the target; false (with the reason
    // in errorString) when it could not, and the target is then as it was.
    bool commit();
    // The file that is replaced: the target, or the end of its links once open.
    QString targetName() const { return target_; }

private:
    void DropNote();

    QString target_;
    QString note_;
    bool committed_ = false;
};

// Opens out for writing, without Qt's write buffer.
bool OpenForWriting(QSaveFile& out);
bool OpenForWriting(MarkedSaveFile& out);
// Writes all n bytes of data; false when the device stopped short.
bool WriteFully(QIODevice& out, const void* data, qint64 n);
// Commits out (the new file replaces the old one); false when it failed.
bool CommitWrite(QSaveFile& out);
bool CommitWrite(MarkedSaveFile& out);
// Why the last OpenForWriting, WriteFully or CommitWrite on out failed, in the
// system's words; never "Unknown error".
QString WriteFailureText(const QIODevice& out);

// The system's description of the error number error (strerror), as text.
QString SystemErrorText(int error);
