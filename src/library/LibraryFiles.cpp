#include "library/LibraryFiles.h"

#include "documents/FileGRVT.h"
#include "documents/PictureHelpers.h"
#include "documents/SaveFileWrite.h"
#include "documents/ShellHelpers.h"
#include "imaging/FileOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LibraryFileSystem g_realFileSystem;
std::atomic<LibraryFileSystem*> g_fileSystem{&g_realFileSystem};

const QLatin1String kTemporaryPrefix(".grinvale-");
const QLatin1String kTemporarySuffix(".part");

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileStep StepFailed(int error)
{
    return FileStep{false, error == EXDEV, SystemErrorText(error)};
}

FileStep StepFailed(const QString& why)
{
    return FileStep{false, false, why};
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

FileStep LibraryFileSystem::MakeFolder(const QString& path)
{
    if (QDir().mkdir(path) || QFileInfo(path).isDir())
        return FileStep{};
    return StepFailed(errno ? errno : EIO);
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
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        error = imaging::WriteAllTo(out, buffer, std::size_t(n));
        if (error != 0)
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

FileStep LibraryFileSystem::Rename(const QString& from, const QString& to)
{
    const QByteArray a = Native(from), b = Native(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return FileStep{};
    if (errno != EINVAL && errno != ENOSYS)
        return StepFailed(errno);
    // A file system without the no-replace flag: look first.
    struct stat st {};
    if (::lstat(b.constData(), &st) == 0)
        return StepFailed(EEXIST);
    if (::rename(a.constData(), b.constData()) != 0)
        return StepFailed(errno);
    return FileStep{};
}

FileStep LibraryFileSystem::Link(const QString& from, const QString& to)
{
    if (::link(Native(from).constData(), Native(to).constData()) != 0)
        return StepFailed(errno);
    return FileStep{};
}

FileStep LibraryFileSystem::Remove(const QString& path)
{
    if (::unlink(Native(path).constData()) != 0)
        return StepFailed(errno);
    return FileStep{};
}

FileStep LibraryFileSystem::MoveToTrash(const QString& path, QString* pathInTrash)
{
    QString why;
    if (MoveToDesktopTrash(path, pathInTrash, &why))
        return FileStep{};
    return StepFailed(why);
}

FileStep LibraryFileSystem::RestoreFromTrash(const QString& pathInTrash, const QString& originalPath)
{
    QString why;
    if (RestoreFromDesktopTrash(pathInTrash, originalPath, &why))
        return FileStep{};
    return StepFailed(why);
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

bool SideFileShared(const QString& picture)
{
    const QFileInfo info(picture);
    const QString side = SideFilePath(info.fileName());
    const QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name != info.fileName() && IsPictureFileName(name) && SideFilePath(name) == side)
            return true;
    }
    return false;
}

bool IsLibraryTemporary(const QString& fileName)
{
    return fileName.startsWith(kTemporaryPrefix) && fileName.endsWith(kTemporarySuffix);
}

int RemoveLibraryTemporaries(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    const QStringList temporaries = dir.entryList({QString(kTemporaryPrefix) + QLatin1Char('*') + kTemporarySuffix},
                                                 QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive,
                                                 QDir::Unsorted);
    for (const QString& name : temporaries) {
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

namespace {

// Makes folder when it is missing; an error text when that fails.
QString EnsureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return QString();
    const FileStep made = CurrentLibraryFileSystem().MakeFolder(folder);
    if (made.ok && QFileInfo(folder).isDir())
        return QString();
    return QStringLiteral("The folder %1 could not be made (%2).").arg(Shown(folder), made.why);
}

LibraryFileResult Failed(const QString& error)
{
    return LibraryFileResult{false, false, QString(), error};
}

QString CouldNot(const char* verb, const QString& from, const QString& to, const FileStep& step)
{
    return QStringLiteral("%1 could not be %2 to %3 (%4).")
        .arg(Shown(from), QLatin1String(verb), Shown(to), step.why);
}

// One library operation in progress: the names it has made so far, which a
// failure removes again (newest first).
class Transaction {
public:
    explicit Transaction(QString folder) : folder_(std::move(folder)) {}
    ~Transaction() { Undo(); }

    // Copies from into a new temporary file in the target folder; its name
    // is returned, empty on failure (step says why).
    QString CopyToTemporary(const QString& from, FileStep& step)
    {
        const QString temporary = folder_ + QLatin1Char('/') + kTemporaryPrefix +
                                  QString::number(QRandomGenerator::global()->generate64(), 16) + kTemporarySuffix;
        made_ << temporary; // whatever a failed copy left there goes too
        step = fs_.Copy(from, temporary);
        return step.ok ? temporary : QString();
    }
    // Renames a file this operation made (a temporary) to its final name.
    FileStep Place(const QString& temporary, const QString& target)
    {
        const FileStep step = fs_.Rename(temporary, target);
        if (step.ok)
            made_.replace(made_.indexOf(temporary), target);
        return step;
    }
    // A name made by other means (a link) that a failure removes.
    void Made(const QString& path) { made_ << path; }
    // Keeps everything made so far.
    void Commit() { made_.clear(); }
    // Removes everything made so far, newest first.
    void Undo()
    {
        while (!made_.isEmpty()) {
            const QString path = made_.takeLast();
            if (LibraryNameTaken(path))
                fs_.Remove(path);
        }
    }

private:
    LibraryFileSystem& fs_ = CurrentLibraryFileSystem();
    QString folder_;
    QStringList made_;
};

// Copies source into the target folder under target, both whole or neither:
// the side file first (into sideTarget), then the picture, each through a
// temporary file, and the side file is renamed into place before the picture.
// A failure is told as "could not be <verb>" ("copied", or "moved" for the
// copy that a move makes).
QString CopyPair(Transaction& t, const char* verb, const QString& source, const QString& sourceSide,
                 const QString& target, const QString& sideTarget)
{
    FileStep step;
    QString sideTemporary;
    if (!sourceSide.isEmpty()) {
        sideTemporary = t.CopyToTemporary(sourceSide, step);
        if (sideTemporary.isEmpty())
            return CouldNot(verb, sourceSide, sideTarget, step);
    }
    const QString temporary = t.CopyToTemporary(source, step);
    if (temporary.isEmpty())
        return CouldNot(verb, source, target, step);
    if (!sideTemporary.isEmpty()) {
        if (step = t.Place(sideTemporary, sideTarget); !step.ok)
            return CouldNot(verb, sourceSide, sideTarget, step);
    }
    if (step = t.Place(temporary, target); !step.ok)
        return CouldNot(verb, source, target, step);
    return QString();
}

// The source's side file when it has one (a dangling link counts), else empty.
QString ExistingSideFile(const QString& picture)
{
    const QString side = SideFilePath(picture);
    return LibraryNameTaken(side) ? side : QString();
}

// True when both folders lie on one file system.
bool SameFileSystem(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(Native(a).constData(), &sa) == 0 && ::stat(Native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev;
}

} // namespace

LibraryFileResult CopyLibraryPicture(const QString& source, const QString& folder)
{
    if (QString error = EnsureFolder(folder); !error.isEmpty())
        return Failed(error);
    const QString target = FreeLibraryName(folder, QFileInfo(source).fileName());
    Transaction t(folder);
    if (QString error = CopyPair(t, "copied", source, ExistingSideFile(source), target, SideFilePath(target));
        !error.isEmpty())
        return Failed(error);
    t.Commit();
    return LibraryFileResult{true, false, target, QString()};
}

LibraryFileResult MoveLibraryPicture(const QString& source, const QString& folder)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    if (QString error = EnsureFolder(folder); !error.isEmpty())
        return Failed(error);
    const QString target = FreeLibraryName(folder, QFileInfo(source).fileName());
    const QString sourceSide = ExistingSideFile(source);
    const QString targetSide = SideFilePath(target);
    const bool shared = !sourceSide.isEmpty() && SideFileShared(source);
    Transaction t(folder);

    if (!SameFileSystem(QFileInfo(source).absolutePath(), folder)) {
        // Copy both into temporary files there, rename them into place, and
        // only then remove the originals.
        if (QString error = CopyPair(t, "moved", source, sourceSide, target, targetSide); !error.isEmpty())
            return Failed(error);
        if (const FileStep removed = fs.Remove(source); !removed.ok)
            return Failed(CouldNot("moved", source, target, removed));
    } else {
        // The side file reaches its new place before the picture does, so
        // that the picture is never seen without it: as a second name of the
        // same file when it moves along, as a copy when it stays (or cannot
        // be linked).
        if (!sourceSide.isEmpty()) {
            const FileStep linked = shared ? FileStep{false, false, QString()} : fs.Link(sourceSide, targetSide);
            if (linked.ok)
                t.Made(targetSide);
            else if (QString error = CopyPair(t, "moved", sourceSide, QString(), targetSide, QString());
                     !error.isEmpty())
                return Failed(error);
        }
        if (const FileStep renamed = fs.Rename(source, target); !renamed.ok) {
            if (!renamed.crossDevice)
                return Failed(CouldNot("moved", source, target, renamed));
            // Two mounts of one file system: copy after all.
            if (QString error = CopyPair(t, "moved", source, QString(), target, QString()); !error.isEmpty())
                return Failed(error);
            if (const FileStep removed = fs.Remove(source); !removed.ok)
                return Failed(CouldNot("moved", source, target, removed));
        }
    }
    t.Commit();
    if (!sourceSide.isEmpty() && !shared) {
        if (const FileStep removed = fs.Remove(sourceSide); !removed.ok)
            return LibraryFileResult{false, true, target,
                                     QStringLiteral("%1 was moved to %2, but its old side file %3 could not be "
                                                    "removed (%4).")
                                         .arg(Shown(source), Shown(target), Shown(sourceSide), removed.why)};
    }
    return LibraryFileResult{true, true, target, QString()};
}

LibraryFileResult TrashLibraryPicture(const QString& path)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    QString pictureInTrash;
    if (const FileStep step = fs.MoveToTrash(path, &pictureInTrash); !step.ok)
        return Failed(QStringLiteral("%1 could not be moved to the trash (%2).").arg(Shown(path), step.why));
    const QString side = ExistingSideFile(path);
    if (!side.isEmpty() && !SideFileShared(path)) {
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
