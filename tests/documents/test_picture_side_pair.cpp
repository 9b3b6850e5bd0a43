// A picture and its side file replaced together: every state a stop can leave
// settles to the old pair or the new one.
#include "documents/FileGRVT.h"
#include "documents/PictureWithSideFile.h"
#include "imaging/MarkedWrite.h"
#include "imaging/PictureIO.h"
#include "test_settings_files.h"

#include "common/GradientLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

imaging::Layer Picture(int w, int h) { return GradientLayer(w, h, 9, 9, 40); }

struct Pair {
    QByteArray picture, side;
    bool operator==(const Pair&) const = default;
};

struct PictureSidePair : testing::Test {
    QTemporaryDir dir;
    QString picture = dir.filePath("face.png");
    QString side = dir.filePath("face.grvt");
    Pair oldPair, newPair;

    void SetUp() override
    {
        // The old pair on disk; the new pair made once in another folder.
        ASSERT_TRUE(Write(picture, Picture(6, 4), imaging::Plane(6, 4, 255)));
        oldPair = OnDisk();
        QTemporaryDir other;
        const QString p = other.filePath("face.png");
        ASSERT_TRUE(Write(p, Picture(4, 6), imaging::Plane(4, 6, 7)));
        newPair = Pair{ReadAll(p), ReadAll(other.filePath("face.grvt"))};
        ASSERT_NE(oldPair, newPair);
    }

    static bool Write(const QString& path, const imaging::Layer& l, const imaging::Plane& mask)
    {
        PhotoData record = TemplateDefaultPhotoData();
        record.Width = l.width();
        record.Height = l.height();
        record.setFileName(QStringLiteral("face.png"));
        QString error;
        const bool ok = WritePictureWithSideFile(path, l, mask, record, error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    Pair OnDisk() const { return Pair{ReadAll(picture), ReadAll(side)}; }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

TEST_F(PictureSidePair, WritesBothFilesAndLeavesNothingPending)
{
    ASSERT_TRUE(Write(picture, Picture(4, 6), imaging::Plane(4, 6, 7)));
    EXPECT_EQ(OnDisk(), newPair);
    EXPECT_EQ(Files(), (QStringList{"face.grvt", "face.png"}));
    TFileGRVT read;
    ASSERT_TRUE(read.LoadFromFile(side));
    EXPECT_EQ(read.GetMask().width(), 4);
}

TEST_F(PictureSidePair, EveryStateAStopLeavesSettlesToOnePair)
{
    // The files on disk after a stop at each step of the write, and the pair
    // they must settle to.
    struct Case {
        const char* when;
        bool pictureSwitched, sideSwitched, pendingPicture, pendingSide;
        bool settlesToNew;
    } cases[] = {
        {"before anything was written", false, false, false, false, false},
        {"with the new picture pending", false, false, true, false, false},
        {"with both new files pending", false, false, true, true, false},
        {"after the picture's switch", true, false, false, true, true},
        {"after both switches", true, true, false, false, true},
    };
    // The new files lie under pending names beside the pair (as earlier
    // builds left them), or, as now, under temporary names that a note in the
    // picture's folder names, here beside the files at the end of the pair's
    // links in another folder.
    QTemporaryDir other;
    const QString realPicture = other.filePath("real.png"), realSide = other.filePath("real.grvt");
    for (const bool noted : {false, true}) {
        if (noted) {
            ASSERT_TRUE(QFile::rename(picture, realPicture) && QFile::link(realPicture, picture));
            ASSERT_TRUE(QFile::rename(side, realSide) && QFile::link(realSide, side));
        }
        for (const bool wholeFolder : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.when << (wholeFolder ? ", folder" : ", picture")
                                                << (noted ? ", noted" : ""));
                WriteAll(picture, c.pictureSwitched ? newPair.picture : oldPair.picture);
                WriteAll(side, c.sideSwitched ? newPair.side : oldPair.side);
                if (noted) {
                    imaging::WriteNote note;
                    note.after = imaging::MarkedTemporaryIn(other.path().toStdString());
                    note.forward = imaging::MarkedTemporaryIn(other.path().toStdString());
                    note.into = realSide.toStdString();
                    note.side = "face.grvt";
                    note.temporaries = {note.forward, note.after};
                    std::string notePath;
                    ASSERT_EQ(imaging::LeaveWriteNote(dir.path().toStdString(), note, notePath), 0);
                    if (c.pendingPicture)
                        WriteAll(QString::fromStdString(note.after), newPair.picture);
                    if (c.pendingSide)
                        WriteAll(QString::fromStdString(note.forward), newPair.side);
                } else {
                    if (c.pendingPicture)
                        WriteAll(PendingPairName(picture), newPair.picture);
                    if (c.pendingSide)
                        WriteAll(PendingPairName(side), newPair.side);
                }
                if (wholeFolder)
                    FinishPendingSideFiles(dir.path());
                else
                    FinishPendingSideFile(picture);
                EXPECT_EQ(OnDisk(), c.settlesToNew ? newPair : oldPair);
                EXPECT_EQ(Files(), (QStringList{"face.grvt", "face.png"}));
                if (noted) {
                    EXPECT_TRUE(QFileInfo(picture).isSymLink() && QFileInfo(side).isSymLink());
                    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                              (QStringList{"real.grvt", "real.png"}));
                }
            }
        }
    }
}

TEST_F(PictureSidePair, APendingPictureOfAnotherTypeKeepsTheSharedSideFileOld)
{
    // face.jpg shares face.grvt: its switch had not happened, so the pending
    // side file is not taken for face.png's.
    const QString jpg = dir.filePath("face.jpg");
    ASSERT_TRUE(imaging::SavePicture(jpg.toStdString(), Picture(6, 4)));
    WriteAll(PendingPairName(jpg), "new picture");
    WriteAll(PendingPairName(side), newPair.side);
    FinishPendingSideFile(picture);
    EXPECT_EQ(OnDisk(), oldPair);
    EXPECT_EQ(Files(), (QStringList{"face.grvt", "face.jpg", "face.png"}));
}

TEST_F(PictureSidePair, OnlyItsOwnPendingFilesAreSettled)
{
    // A user's files that merely end in ".new", in any letter case, are not
    // pending files of a write, whatever they hold: none goes, and none
    // replaces the picture or its side file.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"readme.txt.new", "my notes"},
        {"Holiday.NEW", "holiday"},
        {"beach.png.new", newPair.picture},
        {"face.png.new", newPair.picture},
        {"face.grvt.new", newPair.side},
        {"face.GRVT.NEW", newPair.side},
        {".face.grvt.new", newPair.side},
        {".GRINVALE-face.grvt.new", newPair.side},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        WriteAll(path, c.bytes);
        FinishPendingSideFiles(dir.path());
        FinishPendingSideFile(picture);
        EXPECT_EQ(ReadAll(path), c.bytes);
        EXPECT_EQ(OnDisk(), oldPair);
        QFile::remove(path);
    }

    // A pending side file of ours that the side-file reader refuses (junk, a
    // cut copy) never replaces the side file in place; it goes.
    const QByteArray junk[] = {QByteArray(5000, '\x5a'), newPair.side.left(newPair.side.size() - 1)};
    for (const QByteArray& bytes : junk) {
        WriteAll(PendingPairName(side), bytes);
        FinishPendingSideFiles(dir.path());
        EXPECT_EQ(OnDisk(), oldPair);
        EXPECT_EQ(Files(), (QStringList{"face.grvt", "face.png"}));
    }
}

TEST_F(PictureSidePair, ASideFileThatCannotBeReplacedChangesNothing)
{
    ASSERT_TRUE(QFile::remove(side));
    ASSERT_TRUE(QDir().mkpath(side));
    PhotoData record = TemplateDefaultPhotoData();
    QString error;
    EXPECT_FALSE(WritePictureWithSideFile(picture, Picture(4, 6), imaging::Plane(4, 6, 7), record, error));
    EXPECT_TRUE(error.contains(side));
    EXPECT_EQ(ReadAll(picture), oldPair.picture);
    EXPECT_EQ(Files(), QStringList{"face.png"});

    // A picture that cannot be written: its folder is gone.
    const QString lost = dir.filePath("gone/face.png");
    EXPECT_FALSE(WritePictureWithSideFile(lost, Picture(4, 6), imaging::Plane(4, 6, 7), record, error));
    EXPECT_TRUE(error.contains(lost));
}

} // namespace
