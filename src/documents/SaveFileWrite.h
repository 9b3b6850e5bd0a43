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

#include <QString>

class QIODevice;
class QSaveFile;

// Opens out for writing, without Qt's write buffer.
bool OpenForWriting(QSaveFile& out);
// Writes all n bytes of data; false when the device stopped short.
bool WriteFully(QIODevice& out, const void* data, qint64 n);
// Commits out (the new file replaces the old one); false when it failed.
bool CommitWrite(QSaveFile& out);
// Why the last OpenForWriting, WriteFully or CommitWrite on out failed, in the
// system's words; never "Unknown error".
QString WriteFailureText(const QIODevice& out);

// The system's description of the error number error (strerror), as text.
QString SystemErrorText(int error);
