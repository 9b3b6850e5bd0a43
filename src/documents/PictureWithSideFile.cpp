#include "documents/PictureWithSideFile.h"

#include "documents/FileGRVT.h"
#include "documents/SaveFileWrite.h"
#include "imaging/PictureIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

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
    // Another picture of the same stem shares the side file: its pending
    // picture counts too.
    SettleFolder(QFileInfo(picturePath).path(), Stem(picturePath));
}

void FinishPendingSideFiles(const QString& folder)
{
    if (!folder.isEmpty())
        SettleFolder(folder, QString());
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

bool WritePictureWithSideFile(const QString& picturePath, const imaging::Layer& picture, const imaging::Plane& mask,
                              const PhotoData& record, QString& error)
{
    FinishPendingSideFile(picturePath);
    error = SideFileWriteRefusal(picturePath);
    if (!error.isEmpty())
        return false;
    const QString sidePath = SideFilePath(picturePath);
    const QString pendingPicture = PendingPairName(picturePath), pendingSide = PendingPairName(sidePath);
    auto fail = [&](const QString& path, const QString& why) {
        QFile::remove(pendingSide);
        QFile::remove(pendingPicture);
        error = QStringLiteral("Unable to write to %1 (%2)").arg(path, why);
        return false;
    };

    // A side file that is not a file (a folder of its name) could not be
    // replaced once the picture was: refuse before anything changes.
    const QFileInfo sideInfo(sidePath);
    if (sideInfo.exists() && !sideInfo.isFile())
        return fail(sidePath, QStringLiteral("it is not a file"));

    // The new picture, complete under its pending name.
    const std::string path = QFile::encodeName(picturePath).toStdString();
    std::string bytes, why;
    if (!imaging::EncodePicture(imaging::FormatFromExtension(path), picture, bytes, &why))
        return fail(picturePath, QString::fromStdString(why));
    {
        MarkedSaveFile out(pendingPicture);
        if (!OpenForWriting(out) || !WriteFully(out, bytes.data(), qint64(bytes.size())) || !CommitWrite(out))
            return fail(picturePath, WriteFailureText(out));
    }
    bytes = std::string();
    if (QFileInfo::exists(picturePath))
        QFile::setPermissions(pendingPicture, QFile::permissions(picturePath));

    // The new side file, complete under its pending name.
    TFileGRVT side;
    if (!side.WriteToFile(pendingSide, mask, record))
        return fail(sidePath, side.ErrorString());

    // The switch: from here on the new pair counts.
    if (!RenameOver(pendingPicture, picturePath))
        return fail(picturePath, SystemErrorText(errno));
    if (!RenameOver(pendingSide, sidePath)) {
        // Left pending: the next open finishes it.
        error = QStringLiteral("Unable to write to %1 (%2)").arg(sidePath, SystemErrorText(errno));
        return false;
    }
    return true;
}
