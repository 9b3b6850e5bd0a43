#include "documents/SaveFileWrite.h"

#include "imaging/MarkedWrite.h"

#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's error of the last failed call on this thread, when Qt gave
// no reason of its own.
thread_local int t_lastErrno = 0;

void NoteErrno(int fallback)
{
    t_lastErrno = errno != 0 ? errno : fallback;
}

bool Vague(const QString& text) { return text.isEmpty() || text == QLatin1String("Unknown error"); }

} // namespace

bool OpenForWriting(QSaveFile& out)
{
    errno = 0;
    if (out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    NoteErrno(EIO);
    return false;
}

bool OpenForWriting(MarkedSaveFile& out)
{
    errno = 0;
    if (out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    NoteErrno(EIO);
    return false;
}

bool WriteFully(QIODevice& out, const void* data, qint64 n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        errno = 0;
        const qint64 written = out.write(p, n);
        if (written <= 0) {
            // A regular file that takes nothing more has no room left.
            NoteErrno(ENOSPC);
            return false;
        }
        // A short write: the next one tells why the device stopped.
        p += written;
        n -= written;
    }
    return true;
}

bool CommitWrite(QSaveFile& out)
{
    errno = 0;
    if (out.commit())
        return true;
    NoteErrno(EIO);
    return false;
}

bool CommitWrite(MarkedSaveFile& out)
{
    errno = 0;
    if (out.commit())
        return true;
    NoteErrno(EIO);
    return false;
}

QString MarkedTemporaryPath(const QString& folder)
{
    return QFile::decodeName(imaging::MarkedTemporaryIn(QFile::encodeName(folder).toStdString()).c_str());
}

bool IsMarkedTemporaryName(const QString& fileName)
{
    return imaging::IsMarkedTemporaryPath(QFile::encodeName(fileName).toStdString());
}

namespace {
std::atomic<bool> g_repairsAllowed{true};
} // namespace

void SetLibraryRepairsAllowed(bool allowed)
{
    g_repairsAllowed.store(allowed);
}

bool LibraryRepairsAllowed()
{
    return g_repairsAllowed.load();
}

MarkedSaveFile::MarkedSaveFile(const QString& target) : target_(target) {}

MarkedSaveFile::~MarkedSaveFile()
{
    if (!committed_ && !fileName().isEmpty()) {
        close();
        ::unlink(QFile::encodeName(fileName()).constData());
    }
    DropNote();
}

bool MarkedSaveFile::open(OpenMode mode)
{
    if (isOpen() || committed_ || !(mode & WriteOnly) || (mode & ReadOnly) || (mode & Append)) {
        setErrorString(QStringLiteral("the file cannot be opened that way"));
        return false;
    }
    // Links are written through, as a plain save does: the file at the end
    // of the chain is replaced, and every link stays.
    int error = 0;
    const std::string asked = QFile::encodeName(target_).toStdString();
    const std::string final = imaging::FinalFileOf(asked, error);
    if (final.empty()) {
        setErrorString(SystemErrorText(error));
        return false;
    }
    target_ = QFile::decodeName(final.c_str());
    const std::string folder = imaging::FolderOf(final);
    // A new name of its own (never an existing file of any kind), announced
    // in the asked folder when it lies in another one.
    std::string temporary, note;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int noted = imaging::NextAnnouncedTemporary(asked, folder, temporary, note);
        note_ = QFile::decodeName(note.c_str());
        if (noted != 0) {
            setErrorString(SystemErrorText(noted));
            return false;
        }
        setFileName(QFile::decodeName(temporary.c_str()));
        if (QFile::open(mode | NewOnly | Truncate))
            break;
        const bool taken = QFileInfo(fileName()).exists() || QFileInfo(fileName()).isSymLink();
        setFileName(QString());
        if (!taken)
            break;
    }
    if (!isOpen()) {
        DropNote();
        return false;
    }
    // The new file replaces the old one with its permissions.
    struct stat st {};
    if (::stat(final.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(handle(), st.st_mode & 07777);
    return true;
}

void MarkedSaveFile::DropNote()
{
    if (!note_.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(note_, QString())).constData());
}

bool MarkedSaveFile::commit()
{
    if (!isOpen() || committed_)
        return false;
    int error = 0;
    if (!flush())
        error = errno ? errno : EIO;
    // Whole on disk before the rename makes it the target.
    if (error == 0 && ::fsync(handle()) != 0)
        error = errno;
    const QString written = fileName();
    close();
    if (error == 0 && std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target_).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(QFile::encodeName(written).constData());
        setErrorString(SystemErrorText(error));
        setFileName(QString());
        DropNote();
        return false;
    }
    committed_ = true;
    DropNote();
    return true;
}

QString WriteFailureText(const QIODevice& out)
{
    const QString text = out.errorString();
    if (!Vague(text))
        return text;
    return SystemErrorText(t_lastErrno != 0 ? t_lastErrno : EIO);
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
