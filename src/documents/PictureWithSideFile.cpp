#include "documents/PictureWithSideFile.h"

#include "documents/FileGRVT.h"
#include "documents/SaveFileWrite.h"
#include "imaging/FileOpen.h"
#include "imaging/MarkedWrite.h"
#include "imaging/PictureIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kPendingSuffix(".new");
const QLatin1String kSideSuffix(".grvt");

// The path without its last extension: the part a picture shares with its
// side file.
QString Stem(const QString& path) { return SideFilePath(path).chopped(kSideSuffix.size()); }

bool RenameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Settles the pending files of one stem (a path without its extension):
// pendingPictures are the pending pictures found with that stem.
void Settle(const QString& stem, const QStringList& pendingPictures)
{
    const QString side = stem + kSideSuffix;
    const QString pendingSide = PendingPairName(side);
    if (!pendingPictures.isEmpty()) {
        // The picture was never switched: the old pair stays. The side file
        // goes first, so a stop here leaves a state settled the same way.
        QFile::remove(pendingSide);
        for (const QString& p : pendingPictures)
            QFile::remove(p);
        return;
    }
    if (!QFileInfo(pendingSide).isFile())
        return;
    // The picture was switched. Its side file follows it only when it reads
    // as one: nothing else ever replaces the side file in place.
    TFileGRVT check;
    if (check.LoadFromFile(pendingSide))
        RenameOver(pendingSide, side);
    else
        QFile::remove(pendingSide);
}

// Settles the pending files of folder, of every stem or only of onlyStem.
// They are gathered by stem first: the pending pictures, and whether a
// pending side file is there.
void SettleFolder(const QString& folder, const QString& onlyStem)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList{kProgramMark + QLatin1Char('*') + kPendingSuffix},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Unsorted);
    QMap<QString, QStringList> pictures; // stem -> pending pictures
    QStringList sides;                   // stems with a pending side file
    for (const QString& name : names) {
        const QString targetName = name.mid(kProgramMark.size()).chopped(kPendingSuffix.size());
        if (targetName.isEmpty())
            continue;
        const QString stem = Stem(dir.filePath(targetName));
        if (!onlyStem.isEmpty() && stem != onlyStem)
            continue;
        if (targetName.endsWith(kSideSuffix))
            sides << stem;
        else
            pictures[stem] << dir.filePath(name);
    }
    for (const QString& stem : std::as_const(sides))
        Settle(stem, pictures.take(stem));
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        Settle(it.key(), it.value());
}

} // namespace

QString PendingPairName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.left(slash + 1) + kProgramMark + path.mid(slash + 1) + kPendingSuffix;
}

void FinishPendingSideFile(const QString& picturePath)
{
    if (!LibraryRepairsAllowed())
        return;
    SettleWriteNotes(QFileInfo(picturePath).path());
    // Another picture of the same stem shares the side file: its pending
    // picture counts too.
    SettleFolder(QFileInfo(picturePath).path(), Stem(picturePath));
}

void FinishPendingSideFiles(const QString& folder)
{
    if (folder.isEmpty() || !LibraryRepairsAllowed())
        return;
    SettleWriteNotes(folder);
    SettleFolder(folder, QString());
}

int SettleWriteNotes(const QString& folder)
{
    if (folder.isEmpty() || !LibraryRepairsAllowed())
        return 0;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList{kProgramMark + QLatin1Char('*') + kWriteNoteSuffix},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Unsorted);
    int settled = 0;
    for (const QString& name : names) {
        const std::string notePath = QFile::encodeName(dir.filePath(name)).toStdString();
        imaging::WriteNote note;
        bool done = true;
        if (imaging::ReadWriteNote(notePath, note)) {
            ++settled;
            // A pair whose picture has switched: its side file follows, when
            // it is still the side file's final file that the note names and
            // the new one reads as a side file.
            struct stat st {};
            int loop = 0;
            const std::string sideFinal =
                note.side.empty() || note.side.find('/') != std::string::npos
                    ? std::string()
                    : imaging::FinalFileOf(QFile::encodeName(dir.filePath(QFile::decodeName(note.side.c_str())))
                                               .toStdString(),
                                           loop);
            if (!note.forward.empty() && imaging::IsMarkedTemporaryPath(note.forward) &&
                imaging::IsMarkedTemporaryPath(note.after) && ::lstat(note.after.c_str(), &st) != 0 &&
                errno == ENOENT && !sideFinal.empty() && sideFinal == note.into &&
                imaging::FolderOf(note.forward) == imaging::FolderOf(note.into) &&
                ::lstat(note.forward.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                TFileGRVT check;
                if (check.LoadFromFile(QFile::decodeName(note.forward.c_str())))
                    done = std::rename(note.forward.c_str(), note.into.c_str()) == 0;
            }
            // Whatever the write made and did not place goes, in the note's order.
            for (const std::string& temporary : note.temporaries)
                done = imaging::RemoveMarkedTemporary(temporary) && done;
        }
        // A step that failed keeps the note for the next start.
        if (done)
            ::unlink(notePath.c_str());
    }
    return settled;
}

QString SideFileWriteRefusal(const QString& picturePath)
{
    if (!SideFileOfAnotherPicture(picturePath))
        return QString();
    const QString side = QDir::toNativeSeparators(SideFilePath(picturePath));
    const QString owner = SideFileOwner(SideFilePath(picturePath));
    const QString whose = owner.isEmpty() ? QStringLiteral("another picture of the same name")
                                          : QDir::toNativeSeparators(owner);
    return QStringLiteral("Unable to write to %1: it is the side file of %2. Give %3 a name of its own to keep "
                          "a crop or mask for it.")
        .arg(side, whose, QFileInfo(picturePath).fileName());
}

namespace {

// A new file at path for writing, with mode; -1 (errno set) when it cannot be made.
int CreateNew(const QString& path, mode_t mode)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

// The permissions a new file replacing path takes: path's own (through its
// links), else those of a new file.
mode_t ModeFor(const std::string& finalPath)
{
    struct stat st {};
    if (::stat(finalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666;
}

} // namespace

bool WritePictureWithSideFile(const QString& picturePath, const imaging::Layer& picture, const imaging::Plane& mask,
                              const PhotoData& record, QString& error)
{
    FinishPendingSideFile(picturePath);
    error = SideFileWriteRefusal(picturePath);
    if (!error.isEmpty())
        return false;
    const QString sidePath = SideFilePath(picturePath);
    auto failWith = [&](const QString& path, const QString& why) {
        error = QStringLiteral("Unable to write to %1 (%2)").arg(path, why);
        return false;
    };

    // Both files are written through their links, each beside the file at
    // the end of its chain.
    int loop = 0;
    const std::string pictureFinal = imaging::FinalFileOf(QFile::encodeName(picturePath).toStdString(), loop);
    if (pictureFinal.empty())
        return failWith(picturePath, SystemErrorText(loop));
    const std::string sideFinal = imaging::FinalFileOf(QFile::encodeName(sidePath).toStdString(), loop);
    if (sideFinal.empty())
        return failWith(sidePath, SystemErrorText(loop));

    // A side file that is not a file (a folder of its name) could not be
    // replaced once the picture was: refuse before anything changes.
    struct stat st {};
    if (::stat(sideFinal.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return failWith(sidePath, QStringLiteral("it is not a file"));

    const std::string path = QFile::encodeName(picturePath).toStdString();
    std::string bytes, why;
    if (!imaging::EncodePicture(imaging::FormatFromExtension(path), picture, bytes, &why))
        return failWith(picturePath, QString::fromStdString(why));

    // The note in the picture's folder names both new files before either
    // exists, and how the side file follows once the picture has switched.
    imaging::WriteNote note;
    note.after = imaging::MarkedTemporaryIn(imaging::FolderOf(pictureFinal));
    note.forward = imaging::MarkedTemporaryIn(imaging::FolderOf(sideFinal));
    note.into = sideFinal;
    note.side = QFile::encodeName(QFileInfo(sidePath).fileName()).toStdString();
    note.temporaries = {note.forward, note.after};
    std::string notePath;
    if (const int noted = imaging::LeaveWriteNote(QFile::encodeName(QFileInfo(picturePath).path()).toStdString(),
                                                  note, notePath);
        noted != 0)
        return failWith(picturePath, SystemErrorText(noted));
    const QString newPicture = QFile::decodeName(note.after.c_str());
    const QString newSide = QFile::decodeName(note.forward.c_str());
    auto fail = [&](const QString& which, const QString& why) {
        // The side file goes first: a stop here is settled the same way.
        QFile::remove(newSide);
        QFile::remove(newPicture);
        ::unlink(notePath.c_str());
        return failWith(which, why);
    };

    // The new picture, complete.
    {
        const int fd = CreateNew(newPicture, ModeFor(pictureFinal));
        if (fd < 0)
            return fail(picturePath, SystemErrorText(errno));
        int failed = imaging::WriteAllTo(fd, bytes.data(), bytes.size());
        if (failed == 0 && ::fsync(fd) != 0)
            failed = errno;
        if (::close(fd) != 0 && failed == 0)
            failed = errno;
        if (failed != 0)
            return fail(picturePath, SystemErrorText(failed));
    }
    bytes = std::string();

    // The new side file, complete.
    {
        const int fd = CreateNew(newSide, ModeFor(sideFinal));
        if (fd < 0)
            return fail(sidePath, SystemErrorText(errno));
        QFile out;
        TFileGRVT side;
        const bool written = out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFile::AutoCloseHandle) &&
                             side.WriteToDevice(out, mask, record) && out.flush() && ::fsync(fd) == 0;
        if (!written) {
            const QString reason = WriteFailureText(out);
            out.close();
            return fail(sidePath, reason);
        }
        out.close();
    }

    // The switch: from here on the new pair counts.
    if (std::rename(note.after.c_str(), pictureFinal.c_str()) != 0)
        return fail(picturePath, SystemErrorText(errno));
    if (std::rename(note.forward.c_str(), sideFinal.c_str()) != 0) {
        // Left to the note: the next settling finishes it.
        return failWith(sidePath, SystemErrorText(errno));
    }
    ::unlink(notePath.c_str());
    return true;
}
