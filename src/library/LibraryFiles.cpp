#include "library/LibraryFiles.h"

#include "documents/FileGRVT.h"
#include "documents/ShellHelpers.h"
#include "imaging/FileOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

FileStep LibraryFileSystem::Rename(const QString& from, const QString& to)
{
    QFile file(from);
    if (!file.rename(to))
        return StepFailed(file.errorString());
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

bool IsLibraryTemporary(const QString& fileName)
{
    return fileName.startsWith(kTemporaryPrefix) && fileName.endsWith(kTemporarySuffix);
}

int RemoveLibraryTemporaries(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (IsLibraryTemporary(name) && QFile::remove(dir.filePath(name)))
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
QString CopyPair(Transaction& t, const QString& source, const QString& sourceSide, const QString& target,
                 const QString& sideTarget)
{
    FileStep step;
    QString sideTemporary;
    if (!sourceSide.isEmpty()) {
        sideTemporary = t.CopyToTemporary(sourceSide, step);
        if (sideTemporary.isEmpty())
            return CouldNot("copied", sourceSide, sideTarget, step);
    }
    const QString temporary = t.CopyToTemporary(source, step);
    if (temporary.isEmpty())
        return CouldNot("copied", source, target, step);
    if (!sideTemporary.isEmpty()) {
        if (step = t.Place(sideTemporary, sideTarget); !step.ok)
            return CouldNot("copied", sourceSide, sideTarget, step);
    }
    if (step = t.Place(temporary, target); !step.ok)
        return CouldNot("copied", source, target, step);
    return QString();
}

// The source's side file when it has one (a dangling link counts), else empty.
QString ExistingSideFile(const QString& picture)
{
    const QString side = SideFilePath(picture);
    return LibraryNameTaken(side) ? side : QString();
}

} // namespace

LibraryFileResult CopyLibraryPicture(const QString& source, const QString& folder)
{
    if (QString error = EnsureFolder(folder); !error.isEmpty())
        return Failed(error);
    const QString target = FreeLibraryName(folder, QFileInfo(source).fileName());
    Transaction t(folder);
    if (QString error = CopyPair(t, source, ExistingSideFile(source), target, SideFilePath(target)); !error.isEmpty())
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
    if (const FileStep step = fs.Rename(source, target); !step.ok)
        return Failed(CouldNot("moved", source, target, step));
    const QString sourceSide = ExistingSideFile(source);
    if (!sourceSide.isEmpty()) {
        const QString targetSide = SideFilePath(target);
        if (const FileStep step = fs.Rename(sourceSide, targetSide); !step.ok) {
            QString error = CouldNot("moved", sourceSide, targetSide, step);
            if (fs.Rename(target, source).ok)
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
