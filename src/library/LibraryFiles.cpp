#include "library/LibraryFiles.h"

#include "documents/FileGRVT.h"
#include "documents/PictureHelpers.h"
#include "documents/PictureWithSideFile.h"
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
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LibraryFileSystem g_realFileSystem;
std::atomic<LibraryFileSystem*> g_fileSystem{&g_realFileSystem};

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
    // A copy keeps the times of what it copies: the library sorts by them,
    // and a moved picture is no newer than it was.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (error == 0 && ::futimens(out, times) != 0)
        error = errno;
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

FileStep LibraryFileSystem::Remove(const QString& path)
{
    if (::unlink(Native(path).constData()) != 0)
        return StepFailed(errno);
    return FileStep{};
}

FileStep LibraryFileSystem::MoveToTrash(const QString& path, const QString& pathInTrash)
{
    return LibraryFileSystem::Rename(path, pathInTrash);
}

FileStep LibraryFileSystem::RestoreFromTrash(const QString& pathInTrash, const QString& originalPath)
{
    return LibraryFileSystem::Rename(pathInTrash, originalPath);
}

LibraryFileSystem& CurrentLibraryFileSystem()
{
    return *g_fileSystem.load();
}

void SetLibraryFileSystem(LibraryFileSystem* fs)
{
    g_fileSystem.store(fs ? fs : &g_realFileSystem);
}

QString FirstFreeLibraryName(const QString& folder, const std::function<QString(int)>& nameFor)
{
    // The base names that a picture of any type or a side file holds here,
    // in any letter case: cat.jpg beside cat.PNG would share one side file.
    QSet<QString> taken;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (IsPictureFileName(name) || name.endsWith(kSideExtension, Qt::CaseInsensitive))
            taken.insert(QFileInfo(name).completeBaseName().toLower());
    }
    for (int n = 0;; ++n) {
        const QString name = nameFor(n);
        const QString target = folder + QLatin1Char('/') + name;
        if (!taken.contains(QFileInfo(name).completeBaseName().toLower()) && !PathTaken(target) &&
            !PathTaken(SideFilePath(target)))
            return target;
    }
}

QString FreeLibraryName(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return FirstFreeLibraryName(folder, [&](int n) {
        return n == 0 ? fileName : base + QStringLiteral(" copy of ") + QString::number(n) + ext;
    });
}

bool IsLibraryTemporary(const QString& fileName)
{
    return IsMarkedTemporaryName(fileName);
}

int RemoveLibraryTemporaries(const QString& folder)
{
    if (!LibraryRepairsAllowed())
        return 0;
    // The writes noted here first: a pair's new side file may still have to
    // take its place, and a temporary lying in another folder goes too.
    SettleWriteNotes(folder);
    int removed = 0;
    const QDir dir(folder);
    const QStringList temporaries = dir.entryList({QString(kProgramMark) + QLatin1Char('*') + kMarkedTemporarySuffix},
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

// Writes data whole into the new file path and to the disk; the reason when
// it could not (a partial file is removed).
FileStep WriteNewFile(const QString& path, const QByteArray& data, mode_t mode = 0644)
{
    const QByteArray native = Native(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

// What tells one file from another over time: a file under the same name
// with another identity is another file (replaced, rewritten or never the
// one meant).
struct FileIdentity {
    bool known = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, modified = 0; // modified: nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at path (a link is followed); unknown
// for anything else. Only the file's entry is looked at, never its bytes.
FileIdentity IdentityOf(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileIdentity{};
    return FileIdentity{true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// True when path is the regular file the identity recorded, unchanged.
bool StillIs(const QString& path, const FileIdentity& recorded)
{
    return recorded.known && IdentityOf(path) == recorded;
}

// True when a and b are one file under two names (a linked folder, a second
// link, a volume that ignores letter case): removing the one would lose the
// other.
bool OneFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return !a.isEmpty() && !b.isEmpty() && ::stat(Native(a).constData(), &sa) == 0 &&
           ::stat(Native(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QByteArray IdentityText(const FileIdentity& id)
{
    return QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) + ' ' + QByteArray::number(id.size) +
           ' ' + QByteArray::number(id.modified);
}

FileIdentity IdentityFromText(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split(' ');
    FileIdentity id;
    bool ok[4] = {};
    if (parts.size() != 4)
        return FileIdentity{};
    id.device = parts[0].toULongLong(&ok[0]);
    id.inode = parts[1].toULongLong(&ok[1]);
    id.size = parts[2].toLongLong(&ok[2]);
    id.modified = parts[3].toLongLong(&ok[3]);
    id.known = ok[0] && ok[1] && ok[2] && ok[3] && id.size >= 0;
    return id.known ? id : FileIdentity{};
}

// What one copy or move is about to do, as its note says it. Whatever a
// later start may remove is recorded by identity before it can reach a
// library name: the sources before the operation's first step, each file it
// places before the step that places it. A note without these records
// removes nothing.
struct Note {
    bool move = false;
    // A move into the desktop's trash: source and sourceSide stand in the
    // note's folder (only their names are written); the target names are
    // unused.
    bool trash = false;
    QString source, sourceSide; // full paths; a move only
    QString target, targetSide; // names in the note's folder; targetSide empty without side file
    FileIdentity sourceId, sourceSideId;
    FileIdentity targetId, targetSideId; // what the operation places there
    // Trash only: the trash, the names the picture and its side file take in
    // its "files" folder, and their info entries as placed.
    QString trashFolder, trashName, trashSideName;
    FileIdentity trashInfoId, trashSideInfoId;
};

// Where a file named name lies in trash, and its info entry.
QString InTrash(const QString& trash, const QString& name)
{
    return trash + QStringLiteral("/files/") + name;
}

QString TrashInfoPath(const QString& trash, const QString& name)
{
    return trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
}

QByteArray NoteText(const Note& n)
{
    QByteArray text = kNoteHeading + '\n';
    text += "kind=" + QByteArray(n.trash ? "trash" : n.move ? "move" : "copy") + '\n';
    auto line = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            text += key + QByteArray("=") + value.toUtf8() + '\n';
    };
    auto identity = [&](const char* key, const FileIdentity& id) {
        if (id.known)
            text += key + QByteArray("=") + IdentityText(id) + '\n';
    };
    if (n.trash) {
        line("source", QFileInfo(n.source).fileName());
        line("sourceSide", n.sourceSide.isEmpty() ? QString() : QFileInfo(n.sourceSide).fileName());
        line("trash", n.trashFolder);
        line("trashName", n.trashName);
        line("trashSideName", n.trashSideName);
        identity("trashInfoId", n.trashInfoId);
        identity("trashSideInfoId", n.trashSideInfoId);
    } else {
        line("source", n.source);
        line("sourceSide", n.sourceSide);
    }
    line("target", n.target);
    line("targetSide", n.targetSide);
    identity("sourceId", n.sourceId);
    identity("sourceSideId", n.sourceSideId);
    identity("targetId", n.targetId);
    identity("targetSideId", n.targetSideId);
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
    std::string read;
    imaging::ReadSmallRegularFile(Native(path).toStdString(), 64 * 1024, read);
    const QByteArray text = QByteArray::fromStdString(read);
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
        else if (key == "sourceId")
            n.sourceId = IdentityFromText(line.mid(eq + 1));
        else if (key == "sourceSideId")
            n.sourceSideId = IdentityFromText(line.mid(eq + 1));
        else if (key == "targetId")
            n.targetId = IdentityFromText(line.mid(eq + 1));
        else if (key == "targetSideId")
            n.targetSideId = IdentityFromText(line.mid(eq + 1));
        else if (key == "trash")
            n.trashFolder = value;
        else if (key == "trashName")
            n.trashName = value;
        else if (key == "trashSideName")
            n.trashSideName = value;
        else if (key == "trashInfoId")
            n.trashInfoId = IdentityFromText(line.mid(eq + 1));
        else if (key == "trashSideInfoId")
            n.trashSideInfoId = IdentityFromText(line.mid(eq + 1));
    }
    if (kind == QLatin1String("trash")) {
        // Both files stood in the note's folder, and the trash is the one
        // that takes that folder's files; nothing else is ever touched.
        const QString side = n.sourceSide;
        if (!PlainName(n.source, false) || !PlainName(n.trashName, false) ||
            side.isEmpty() != n.trashSideName.isEmpty() ||
            (!side.isEmpty() && (side != QFileInfo(SideFilePath(n.source)).fileName() ||
                                 !PlainName(n.trashSideName, true))) ||
            n.trashFolder.isEmpty() || n.trashFolder != DesktopTrashFor(folder))
            return false;
        n.trash = n.move = true;
        n.source = QDir(folder).filePath(n.source);
        if (!side.isEmpty())
            n.sourceSide = QDir(folder).filePath(side);
        return true;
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
        note_ = note;
        const QString stem = QString::number(QRandomGenerator::global()->generate64(), 16);
        return WriteNote(folder_ + QLatin1Char('/') + kProgramMark + stem + kNoteSuffix);
    }
    // Copies from into a new temporary file in the target folder; its name
    // is returned, empty on failure (step says why).
    QString CopyToTemporary(const QString& from, FileStep& step)
    {
        const QString temporary = MarkedTemporaryPath(folder_);
        made_ << temporary; // whatever a failed copy left there goes too
        step = fs_.Copy(from, temporary);
        return step.ok ? temporary : QString();
    }
    // Writes data into a new temporary file in the folder (the note's), made
    // with mode; its name is returned, empty on failure (step says why).
    QString WriteTemporary(const QByteArray& data, mode_t mode, FileStep& step)
    {
        const QString temporary = MarkedTemporaryPath(folder_);
        made_ << temporary;
        step = WriteNewFile(temporary, data, mode);
        return step.ok ? temporary : QString();
    }
    // Renames a file this operation made (a temporary) to its final name,
    // after the note has recorded its identity in placed.
    FileStep Place(const QString& temporary, const QString& target, FileIdentity Note::*placed)
    {
        note_.*placed = IdentityOf(temporary);
        FileStep step = WriteNote(notePath_);
        if (step.ok)
            step = fs_.Rename(temporary, target);
        if (step.ok)
            made_.replace(made_.indexOf(temporary), target);
        return step;
    }
    // Keeps everything made so far.
    void Commit() { made_.clear(); }
    // Keeps path, made so far, whatever happens to the rest.
    void Keep(const QString& path) { made_.removeAll(path); }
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
    // Writes the note as it stands to path: whole under a temporary name,
    // then renamed to path, a new name the first time and over the note
    // itself later, so that a stop leaves one whole note or the other.
    FileStep WriteNote(const QString& path)
    {
        const QString written = MarkedTemporaryPath(folder_);
        FileStep step = WriteNewFile(written, NoteText(note_));
        if (!step.ok)
            return step;
        if (notePath_.isEmpty())
            step = LibraryFileSystem().Rename(written, path);
        else if (::rename(Native(written).constData(), Native(path).constData()) != 0)
            step = StepFailed(errno);
        if (step.ok)
            notePath_ = path;
        else
            ::unlink(Native(written).constData());
        return step;
    }

    LibraryFileSystem& fs_ = CurrentLibraryFileSystem();
    QString folder_;
    QString notePath_;
    Note note_;
    QStringList made_;
};

// Copies source into the target folder under target, both whole or neither:
// the side file first (into sideTarget), then the picture, each through a
// temporary file, and the side file is renamed into place before the picture.
// Either may be empty (a plain picture; a side file alone). A failure is told
// as "could not be <verb>" ("copied", or "moved" for the copy that a move
// makes).
QString CopyPair(Transaction& t, const char* verb, const QString& source, const QString& sourceSide,
                 const QString& target, const QString& sideTarget)
{
    FileStep step;
    QString sideTemporary, temporary;
    if (!sourceSide.isEmpty()) {
        sideTemporary = t.CopyToTemporary(sourceSide, step);
        if (sideTemporary.isEmpty())
            return CouldNot(verb, sourceSide, sideTarget, step);
    }
    if (!source.isEmpty()) {
        temporary = t.CopyToTemporary(source, step);
        if (temporary.isEmpty())
            return CouldNot(verb, source, target, step);
    }
    if (!sideTemporary.isEmpty()) {
        if (step = t.Place(sideTemporary, sideTarget, &Note::targetSideId); !step.ok)
            return CouldNot(verb, sourceSide, sideTarget, step);
    }
    if (!temporary.isEmpty()) {
        if (step = t.Place(temporary, target, &Note::targetId); !step.ok)
            return CouldNot(verb, source, target, step);
    }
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
    Note note;
    note.target = QFileInfo(target).fileName();
    note.targetSide = QFileInfo(targetSide).fileName();
    if (const FileStep step = t.Announce(note); !step.ok)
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
    // The note names what a later start may remove, as it is now. Within one
    // file system the picture is renamed, which keeps its identity: that is
    // the identity it will have under its new name.
    const bool sameFileSystem = SameFileSystem(QFileInfo(source).absolutePath(), folder);
    Note note;
    note.move = true;
    note.source = source;
    note.sourceSide = sourceSide;
    note.target = QFileInfo(target).fileName();
    note.targetSide = QFileInfo(targetSide).fileName();
    note.sourceId = IdentityOf(source);
    note.sourceSideId = IdentityOf(sourceSide);
    if (sameFileSystem)
        note.targetId = note.sourceId;
    Transaction t(folder);
    if (const FileStep step = t.Announce(note); !step.ok)
        return Failed(CouldNot("moved", source, target, step));

    if (!sameFileSystem) {
        // Copy both into temporary files there, rename them into place, and
        // only then remove the originals.
        if (QString error = CopyPair(t, "moved", source, sourceSide, target, targetSide); !error.isEmpty())
            return Failed(error);
        if (const FileStep removed = fs.Remove(source); !removed.ok)
            return Failed(CouldNot("moved", source, target, removed));
    } else {
        // The side file reaches its new place before the picture does, so
        // that the picture is never seen without it. It is copied, never
        // linked: the old one and the new one stay two files, so that the
        // old one can go without the new one ever being at stake.
        if (QString error = CopyPair(t, "moved", QString(), sourceSide, QString(), targetSide); !error.isEmpty())
            return Failed(error);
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

namespace {

// The first name for a file called name in trash that neither its "files"
// nor its "info" folder holds: the name itself, then "<base>.<n><ext>".
QString FreeTrashName(const QString& trash, const QString& name)
{
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? name : base + QLatin1Char('.') + QString::number(n) + ext;
        if (!PathTaken(InTrash(trash, candidate)) && !PathTaken(TrashInfoPath(trash, candidate)))
            return candidate;
    }
}

} // namespace

LibraryFileResult TrashLibraryPicture(const QString& path)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    const QString folder = QFileInfo(path).absolutePath();
    const QString side = OwnedSideFile(path);
    const auto failed = [](const QString& which, const QString& why) {
        return Failed(QStringLiteral("%1 could not be moved to the trash (%2).").arg(Shown(which), why));
    };
    QString why;
    const QString trash = DesktopTrashFor(folder, &why);
    if (trash.isEmpty())
        return failed(path, why);

    // The note names both files as they are now and their places in the
    // trash before anything moves.
    Note note;
    note.move = note.trash = true;
    note.source = path;
    note.sourceSide = side;
    note.sourceId = IdentityOf(path);
    note.sourceSideId = IdentityOf(side);
    note.trashFolder = trash;
    note.trashName = FreeTrashName(trash, QFileInfo(path).fileName());
    if (!side.isEmpty())
        note.trashSideName = FreeTrashName(trash, QFileInfo(side).fileName());
    if (!note.sourceId.known) {
        struct stat st {};
        return failed(path, ::stat(Native(path).constData(), &st) != 0 ? SystemErrorText(errno)
                                                                        : QStringLiteral("it is not a regular file"));
    }
    Transaction t(folder);
    if (const FileStep step = t.Announce(note); !step.ok)
        return failed(path, step.why);

    // Each file's info entry stands before the file goes, written whole
    // under the program's mark and then renamed into the trash.
    const auto placeInfo = [&](const QString& file, const QString& name, FileIdentity Note::*placed,
                               QString* placedAt) {
        FileStep step;
        const QString temporary = t.WriteTemporary(TrashInfoText(file), 0600, step);
        if (!temporary.isEmpty())
            step = t.Place(temporary, TrashInfoPath(trash, name), placed);
        if (step.ok)
            *placedAt = TrashInfoPath(trash, name);
        return step;
    };
    QString pictureInfo, sideInfo;
    if (const FileStep step = placeInfo(path, note.trashName, &Note::trashInfoId, &pictureInfo); !step.ok)
        return failed(path, step.why);
    if (!side.isEmpty()) {
        if (const FileStep step = placeInfo(side, note.trashSideName, &Note::trashSideInfoId, &sideInfo); !step.ok)
            return failed(side, step.why);
    }

    // The picture goes first: from then on the pair counts as trashed.
    const QString pictureInTrash = InTrash(trash, note.trashName);
    if (const FileStep step = fs.MoveToTrash(path, pictureInTrash); !step.ok)
        return failed(path, step.why);
    if (!side.isEmpty()) {
        if (const FileStep step = fs.MoveToTrash(side, InTrash(trash, note.trashSideName)); !step.ok) {
            QString error = QStringLiteral("%1 could not be moved to the trash (%2).").arg(Shown(side), step.why);
            if (fs.RestoreFromTrash(pictureInTrash, path).ok)
                return Failed(error);
            // The picture stays in the trash with its info entry.
            t.Keep(pictureInfo);
            error += QStringLiteral(" Its picture is in the trash as %1.").arg(Shown(pictureInTrash));
            return LibraryFileResult{false, true, pictureInTrash, error};
        }
    }
    t.Commit();
    return LibraryFileResult{true, true, pictureInTrash, QString()};
}

namespace {

// True when a picture standing beside sideFile is the one its record names:
// the side file is that picture's, whatever a note says.
bool BelongsToAPictureBeside(const QString& sideFile)
{
    const QStringList beside = PicturesBesideSideFile(sideFile);
    if (beside.isEmpty())
        return false;
    const QString named = QFileInfo(RecordedPicture(sideFile)).fileName();
    return !named.isEmpty() && std::any_of(beside.cbegin(), beside.cend(), [&](const QString& name) {
        return name.compare(named, Qt::CaseInsensitive) == 0;
    });
}

// Settles the operation of note n in folder: the old pair or the new one
// stands afterwards. A file goes only when it is still the file the note
// recorded and is not the one kept under another name; anything else stays.
// False when a removal failed.
bool SettleNote(const QString& folder, const Note& n)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    const QDir dir(folder);
    const QString target = dir.filePath(n.target);
    const QString targetSide = n.targetSide.isEmpty() ? QString() : dir.filePath(n.targetSide);
    bool done = true;
    if (!StillIs(target, n.targetId)) {
        // The picture never reached its name: the old pair stands, and the
        // side file placed ahead of it goes again, unless a picture stands
        // beside it now (then it is that picture's).
        if (!targetSide.isEmpty() && StillIs(targetSide, n.targetSideId) &&
            PicturesBesideSideFile(targetSide).isEmpty() && !OneFile(targetSide, n.sourceSide))
            done = fs.Remove(targetSide).ok;
        return done;
    }
    if (n.source.isEmpty())
        return done;
    // The new pair stands: what is left of the old one goes.
    if (StillIs(n.source, n.sourceId) && !OneFile(n.source, target))
        done = fs.Remove(n.source).ok;
    // The old side file goes only after its own picture, and only when its
    // copy stands in the target.
    if (!n.sourceSide.isEmpty() && !PathTaken(n.source) && StillIs(n.sourceSide, n.sourceSideId) &&
        StillIs(targetSide, n.targetSideId) && !OneFile(n.sourceSide, targetSide) &&
        !BelongsToAPictureBeside(n.sourceSide))
        done = fs.Remove(n.sourceSide).ok && done;
    return done;
}

// Settles a move into the trash: the picture in the trash (under the name
// the note gave it, as the file it was) means both go there, its side file
// following with its info entry; else both stay, the side file comes back
// when it went, and the info entries the note placed go again.
bool SettleTrashNote(const Note& n)
{
    LibraryFileSystem& fs = CurrentLibraryFileSystem();
    const QString pictureInTrash = InTrash(n.trashFolder, n.trashName);
    const QString sideInTrash = n.trashSideName.isEmpty() ? QString() : InTrash(n.trashFolder, n.trashSideName);
    const QString pictureInfo = TrashInfoPath(n.trashFolder, n.trashName);
    const QString sideInfo = n.trashSideName.isEmpty() ? QString() : TrashInfoPath(n.trashFolder, n.trashSideName);
    bool done = true;
    if (StillIs(pictureInTrash, n.sourceId)) {
        if (n.sourceSide.isEmpty() || !StillIs(n.sourceSide, n.sourceSideId) || PathTaken(sideInTrash))
            return true;
        // Its info entry was placed before the picture went; should it be
        // missing after all, it is made again.
        if (!StillIs(sideInfo, n.trashSideInfoId) &&
            (PathTaken(sideInfo) || !WriteNewFile(sideInfo, TrashInfoText(n.sourceSide), 0600).ok))
            return true; // the side file stays rather than go without an entry
        return fs.MoveToTrash(n.sourceSide, sideInTrash).ok;
    }
    if (!sideInTrash.isEmpty() && StillIs(sideInTrash, n.sourceSideId) && !PathTaken(n.sourceSide))
        done = fs.RestoreFromTrash(sideInTrash, n.sourceSide).ok;
    if (StillIs(pictureInfo, n.trashInfoId) && !PathTaken(pictureInTrash))
        done = fs.Remove(pictureInfo).ok && done;
    if (!sideInfo.isEmpty() && StillIs(sideInfo, n.trashSideInfoId) && !PathTaken(sideInTrash))
        done = fs.Remove(sideInfo).ok && done;
    return done;
}

} // namespace

int SettleLibraryFolder(const QString& folder)
{
    if (!LibraryRepairsAllowed())
        return 0;
    const QDir dir(folder);
    int settled = 0;
    const QStringList notes =
        dir.entryList({QString(kProgramMark) + QLatin1Char('*') + kNoteSuffix},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Unsorted);
    for (const QString& name : notes) {
        const QString notePath = dir.filePath(name);
        Note n;
        // A step that fails keeps the note, so the next start tries again.
        bool done = true;
        if (ReadNote(notePath, folder, n)) {
            done = n.trash ? SettleTrashNote(n) : SettleNote(folder, n);
            ++settled;
        }
        if (done)
            ::unlink(Native(notePath).constData());
    }
    RemoveLibraryTemporaries(folder);
    return settled;
}
