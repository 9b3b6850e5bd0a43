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
#include <QSet>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LibraryFileSystem g_realFileSystem;
std::atomic<LibraryFileSystem*> g_fileSystem{&g_realFileSystem};

const QLatin1String kTemporaryPrefix(".grinvale-");
const QLatin1String kTemporarySuffix(".part");
const QLatin1String kNoteSuffix(".intent");
const QLatin1String kSideExtension(".grvt");
const QByteArray kNoteHeading("grinvale library operation");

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

QString FreeLibraryName(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The base names that a picture of any type or a side file holds here,
    // in any letter case: cat.jpg beside cat.PNG would share one side file.
    QSet<QString> taken;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (IsPictureFileName(name) || name.endsWith(kSideExtension, Qt::CaseInsensitive))
            taken.insert(QFileInfo(name).completeBaseName().toLower());
    }
    QString name = fileName;
    for (int n = 1;; ++n) {
        const QString target = folder + QLatin1Char('/') + name;
        if (!taken.contains(QFileInfo(name).completeBaseName().toLower()) && !PathTaken(target) &&
            !PathTaken(SideFilePath(target)))
            return target;
        name = base + QStringLiteral(" copy of ") + QString::number(n) + ext;
    }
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

QString NewTemporaryName(const QString& folder, const QString& stem)
{
    return folder + QLatin1Char('/') + kTemporaryPrefix + stem + kTemporarySuffix;
}

// Writes data whole into the new file path and to the disk; the reason when
// it could not (a partial file is removed).
FileStep WriteNewFile(const QString& path, const QByteArray& data)
{
    const QByteArray native = Native(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return StepFailed(errno);
    int error = imaging::WriteAllTo(fd, data.constData(), std::size_t(data.size()));
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(native.constData());
        return StepFailed(error);
    }
    return FileStep{};
}

// What one copy or move is about to do, as its note says it.
struct Note {
    bool move = false;
    QString source, sourceSide; // full paths; a move only
    QString target, targetSide; // names in the note's folder; targetSide empty without side file
};

QByteArray NoteText(const Note& n)
{
    QByteArray text = kNoteHeading + '\n';
    text += "kind=" + QByteArray(n.move ? "move" : "copy") + '\n';
    auto line = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            text += key + QByteArray("=") + value.toUtf8() + '\n';
    };
    line("source", n.source);
    line("sourceSide", n.sourceSide);
    line("target", n.target);
    line("targetSide", n.targetSide);
    return text;
}

// A plain file name (no folder part) of a picture or, with side, of a side file.
bool PlainName(const QString& name, bool side)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..") && (side ? name.endsWith(kSideExtension) : IsPictureFileName(name));
}

// Reads the note at path in folder. A note that does not say what it must,
// or names a target outside its folder, is refused (false). A source that
// lies anywhere but in a sibling of folder (another category of the same
// library) is dropped, so a settled move never removes anything there.
bool ReadNote(const QString& path, const QString& folder, Note& n)
{
    // A pipe or device under a note's name is never opened the ordinary way:
    // that would wait for a writer and stop the start-up for good.
    const imaging::OpenResult in = imaging::OpenRegularFile(Native(path).toStdString());
    if (in.fd < 0)
        return false;
    QByteArray text;
    if (in.size <= 64 * 1024) {
        text.resize(qsizetype(in.size));
        if (::pread(in.fd, text.data(), std::size_t(text.size()), 0) != ssize_t(text.size()))
            text.clear();
    }
    ::close(in.fd);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != kNoteHeading)
        return false;
    QString kind;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "kind")
            kind = value;
        else if (key == "source")
            n.source = value;
        else if (key == "sourceSide")
            n.sourceSide = value;
        else if (key == "target")
            n.target = value;
        else if (key == "targetSide")
            n.targetSide = value;
    }
    if ((kind != QLatin1String("copy") && kind != QLatin1String("move")) || !PlainName(n.target, false) ||
        (!n.targetSide.isEmpty() && n.targetSide != QFileInfo(SideFilePath(n.target)).fileName()))
        return false;
    n.move = kind == QLatin1String("move");
    const QString library = QFileInfo(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())).path();
    const QFileInfo source(QDir::cleanPath(n.source));
    const bool sibling = n.move && source.isAbsolute() && PlainName(source.fileName(), false) &&
                         QFileInfo(source.path()).path() == library &&
                         source.path() != QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!sibling)
        n.source.clear();
    if (n.source.isEmpty() || n.sourceSide != SideFilePath(n.source))
        n.sourceSide.clear();
    return true;
}

// True when a and b are regular files of the same bytes: the one can go
// without anything being lost.
bool SameContent(const QString& a, const QString& b)
{
    const imaging::OpenResult x = imaging::OpenRegularFile(Native(a).toStdString());
    const imaging::OpenResult y = imaging::OpenRegularFile(Native(b).toStdString());
    bool same = x.fd >= 0 && y.fd >= 0 && x.size == y.size;
    char bx[1 << 16], by[1 << 16];
    for (off_t at = 0; same && at < off_t(x.size);) {
        const ssize_t n = ::pread(x.fd, bx, sizeof bx, at);
        same = n > 0 && ::pread(y.fd, by, std::size_t(n), at) == n && std::memcmp(bx, by, std::size_t(n)) == 0;
        at += n;
    }
    for (const int fd : {x.fd, y.fd}) {
        if (fd >= 0)
            ::close(fd);
    }
    return same;
}

// One library operation in progress: its note, and the names it has made so
// far, which a failure removes again (newest first).
class Transaction {
public:
    explicit Transaction(QString folder) : folder_(std::move(folder)) {}
    ~Transaction()
    {
        // What could not be removed stays announced, for the next start.
        if (Undo())
            Finish();
    }

    // Leaves the note that tells a later start what this operation does,
    // before any of its steps.
    FileStep Announce(const Note& note)
    {
        const QString stem = QString::number(QRandomGenerator::global()->generate64(), 16);
        const QString written = NewTemporaryName(folder_, stem);
        const QString path = folder_ + QLatin1Char('/') + kTemporaryPrefix + stem + kNoteSuffix;
        FileStep step = WriteNewFile(written, NoteText(note));
        if (step.ok) {
            step = LibraryFileSystem().Rename(written, path);
            if (step.ok)
                notePath_ = path;
            else
                ::unlink(Native(written).constData());
        }
        return step;
    }
    // Copies from into a new temporary file in the target folder; its name
    // is returned, empty on failure (step says why).
    QString CopyToTemporary(const QString& from, FileStep& step)
    {
        const QString temporary =
            NewTemporaryName(folder_, QString::number(QRandomGenerator::global()->generate64(), 16));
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
    // Removes everything made so far, newest first; false when something
    // could not be removed.
    bool Undo()
    {
        bool all = true;
        while (!made_.isEmpty()) {
            const QString path = made_.takeLast();
            if (PathTaken(path) && !fs_.Remove(path).ok)
                all = false;
        }
        return all;
    }
    // The operation has ended (done or undone): its note goes.
    void Finish()
    {
        if (!notePath_.isEmpty())
            ::unlink(Native(std::exchange(notePath_, QString())).constData());
    }

private:
    LibraryFileSystem& fs_ = CurrentLibraryFileSystem();
    QString folder_;
    QString notePath_;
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
    const QString sourceSide = OwnedSideFile(source);
    const QString targetSide = sourceSide.isEmpty() ? QString() : SideFilePath(target);
    Transaction t(folder);
    if (const FileStep step = t.Announce(Note{false, QString(), QString(), QFileInfo(target).fileName(),
                                              QFileInfo(targetSide).fileName()});
        !step.ok)
        return Failed(CouldNot("copied", source, target, step));
    if (QString error = CopyPair(t, "copied", source, sourceSide, target, targetSide); !error.isEmpty())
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
    // Only the side file that belongs to this picture goes along; another
    // picture's stays with it.
    const QString sourceSide = OwnedSideFile(source);
    const QString targetSide = sourceSide.isEmpty() ? QString() : SideFilePath(target);
    Transaction t(folder);
    if (const FileStep step = t.Announce(Note{true, source, sourceSide, QFileInfo(target).fileName(),
                                              QFileInfo(targetSide).fileName()});
        !step.ok)
        return Failed(CouldNot("moved", source, target, step));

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
        // same file, or as a copy when it cannot be linked.
        if (!sourceSide.isEmpty()) {
            if (fs.Link(sourceSide, targetSide).ok)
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
    if (!sourceSide.isEmpty()) {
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
    const QString side = OwnedSideFile(path);
    QString pictureInTrash;
    if (const FileStep step = fs.MoveToTrash(path, &pictureInTrash); !step.ok)
        return Failed(QStringLiteral("%1 could not be moved to the trash (%2).").arg(Shown(path), step.why));
    if (!side.isEmpty()) {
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

int SettleLibraryFolder(const QString& folder)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    const QDir dir(folder);
    int settled = 0;
    const QStringList notes =
        dir.entryList({QString(kTemporaryPrefix) + QLatin1Char('*') + kNoteSuffix},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Unsorted);
    for (const QString& name : notes) {
        const QString notePath = dir.filePath(name);
        Note n;
        // A step that fails keeps the note, so the next start tries again.
        bool done = true;
        if (ReadNote(notePath, folder, n)) {
            const QString target = dir.filePath(n.target);
            const QString targetSide = n.targetSide.isEmpty() ? QString() : dir.filePath(n.targetSide);
            if (!PathTaken(target)) {
                // The picture never reached its name: the old pair stands,
                // and a side file placed ahead of it goes again. The name
                // was free when the operation began, so a side file that a
                // picture stands beside is not the one placed: it stays.
                if (!targetSide.isEmpty() && QFileInfo(targetSide).isFile() &&
                    PicturesBesideSideFile(targetSide).isEmpty())
                    done = fs.Remove(targetSide).ok;
            } else if (!n.source.isEmpty()) {
                // The new pair stands: what is left of the old one goes,
                // when it is what was copied.
                if (SameContent(n.source, target))
                    done = fs.Remove(n.source).ok;
                if (!n.sourceSide.isEmpty() && SameContent(n.sourceSide, targetSide))
                    done = fs.Remove(n.sourceSide).ok && done;
            }
            ++settled;
        }
        if (done)
            ::unlink(Native(notePath).constData());
    }
    RemoveLibraryTemporaries(folder);
    return settled;
}
