#include "library/LibraryFiles.h"

#include "documents/FileGRVT.h"
#include "documents/ShellHelpers.h"
#include "imaging/FileOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LibraryFileSystem g_realFileSystem;
std::atomic<LibraryFileSystem*> g_fileSystem{&g_realFileSystem};

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileStep StepFailed(int error)
{
    return FileStep{false, QString::fromLocal8Bit(std::strerror(error))};
}

FileStep StepFailed(const QString& why)
{
    return FileStep{false, why};
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Writes all of data to fd; false with errno set on failure.
bool WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool LibraryFileSystem::MakeFolder(const QString& path)
{
    return QDir().mkdir(path) || QFileInfo(path).isDir();
}

FileStep LibraryFileSystem::Copy(const QString& from, const QString& to)
{
    const imaging::OpenResult in = imaging::OpenRegularFile(Native(from).toStdString());
    if (in.fd < 0) {
        if (in.notRegular)
            return StepFailed(QStringLiteral("it is not a regular file"));
        if (in.isFolder)
            return StepFailed(QStringLiteral("it is a folder"));
        return StepFailed(in.error);
    }
    struct stat st {};
    ::fstat(in.fd, &st);
    const QByteArray target = Native(to);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const FileStep failed = StepFailed(errno);
        ::close(in.fd);
        return failed;
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAll(out, buffer, n))) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
    }
    // The copy must be whole on disk before a rename makes it visible.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in.fd);
    if (error != 0) {
        ::unlink(target.constData());
        return StepFailed(error);
    }
    return FileStep{};
}

bool LibraryFileSystem::Rename(const QString& from, const QString& to)
{
    return QFile::rename(from, to);
}

bool LibraryFileSystem::Remove(const QString& path)
{
    return QFile::remove(path);
}

FileStep LibraryFileSystem::MoveToTrash(const QString& path, QString* pathInTrash)
{
    QString why;
    if (MoveToDesktopTrash(path, pathInTrash, &why))
        return FileStep{};
    return FileStep{false, why};
}

FileStep LibraryFileSystem::RestoreFromTrash(const QString& pathInTrash, const QString& originalPath)
{
    QString why;
    if (RestoreFromDesktopTrash(pathInTrash, originalPath, &why))
        return FileStep{};
    return FileStep{false, why};
}

LibraryFileSystem& CurrentLibraryFileSystem()
{
    return *g_fileSystem.load();
}

void SetLibraryFileSystem(LibraryFileSystem* fs)
{
    g_fileSystem.store(fs ? fs : &g_realFileSystem);
}

bool LibraryNameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString FreeLibraryName(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString target = folder + QLatin1Char('/') + fileName;
    for (int n = 1; LibraryNameTaken(target) || LibraryNameTaken(SideFilePath(target)); ++n)
        target = folder + QLatin1Char('/') + base + QStringLiteral(" copy of ") + QString::number(n) + ext;
    return target;
}

namespace {

// Makes folder when it is missing; an error text when that fails.
QString EnsureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return QString();
    if (CurrentLibraryFileSystem().MakeFolder(folder) && QFileInfo(folder).isDir())
        return QString();
    return QStringLiteral("The folder %1 could not be made.").arg(Shown(folder));
}

LibraryFileResult Failed(const QString& error)
{
    return LibraryFileResult{false, false, QString(), error};
}

} // namespace

LibraryFileResult CopyLibraryPicture(const QString& source, const QString& folder)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    if (QString error = EnsureFolder(folder); !error.isEmpty())
        return Failed(error);
    const QString target = FreeLibraryName(folder, QFileInfo(source).fileName());
    if (const FileStep step = fs.Copy(source, target); !step.ok)
        return Failed(QStringLiteral("%1 could not be copied to %2 (%3).").arg(Shown(source), Shown(target), step.why));
    const QString sourceSide = SideFilePath(source);
    if (QFileInfo::exists(sourceSide)) {
        const QString targetSide = SideFilePath(target);
        if (const FileStep step = fs.Copy(sourceSide, targetSide); !step.ok) {
            QString error = QStringLiteral("%1 could not be copied to %2 (%3).")
                                .arg(Shown(sourceSide), Shown(targetSide), step.why);
            // Leave no picture without its side file behind.
            if (!fs.Remove(target))
                error += QStringLiteral(" The copy %1 could not be removed again.").arg(Shown(target));
            return Failed(error);
        }
    }
    return LibraryFileResult{true, false, target, QString()};
}

LibraryFileResult MoveLibraryPicture(const QString& source, const QString& folder)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    if (QString error = EnsureFolder(folder); !error.isEmpty())
        return Failed(error);
    const QString target = FreeLibraryName(folder, QFileInfo(source).fileName());
    if (!fs.Rename(source, target))
        return Failed(QStringLiteral("%1 could not be moved to %2.").arg(Shown(source), Shown(target)));
    const QString sourceSide = SideFilePath(source);
    if (QFileInfo::exists(sourceSide)) {
        const QString targetSide = SideFilePath(target);
        if (!fs.Rename(sourceSide, targetSide)) {
            QString error = QStringLiteral("%1 could not be moved to %2.").arg(Shown(sourceSide), Shown(targetSide));
            if (fs.Rename(target, source))
                return Failed(error);
            // The picture cannot go back: the move stands half done, and the
            // caller must know where the picture now is.
            error += QStringLiteral(" Its picture could not be put back and is now %1.").arg(Shown(target));
            return LibraryFileResult{false, true, target, error};
        }
    }
    return LibraryFileResult{true, true, target, QString()};
}

LibraryFileResult TrashLibraryPicture(const QString& path)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    QString pictureInTrash;
    if (const FileStep step = fs.MoveToTrash(path, &pictureInTrash); !step.ok)
        return Failed(QStringLiteral("%1 could not be moved to the trash (%2).").arg(Shown(path), step.why));
    const QString side = SideFilePath(path);
    if (QFileInfo::exists(side)) {
        QString sideInTrash;
        if (const FileStep step = fs.MoveToTrash(side, &sideInTrash); !step.ok) {
            QString error = QStringLiteral("%1 could not be moved to the trash (%2).").arg(Shown(side), step.why);
            if (fs.RestoreFromTrash(pictureInTrash, path).ok)
                return Failed(error);
            error += QStringLiteral(" Its picture is in the trash as %1.").arg(Shown(pictureInTrash));
            return LibraryFileResult{false, true, pictureInTrash, error};
        }
    }
    return LibraryFileResult{true, true, pictureInTrash, QString()};
}
