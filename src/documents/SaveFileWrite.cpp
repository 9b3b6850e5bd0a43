#include "documents/SaveFileWrite.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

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
