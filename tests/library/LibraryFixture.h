#pragma once
// Small library folders for the library tests: categories with pictures
// (made here), side files and controlled last-write times.

#include "documents/FileGRVT.h"
#include "documents/PhotoData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace libtest {

// Writes a w x h picture of one colour; the format follows the extension.
inline void WritePicture(const QString& path, int w = 40, int h = 30, QColor colour = Qt::red)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(path)) << path.toStdString();
}

// Sets a file's last-write time to a whole second counted from a fixed base.
inline void SetFileSecond(const QString& path, int second)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1'600'000'000LL + second, Qt::UTC);
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

// A valid side file for picture (a w x h mask with a square hole).
inline void WriteSideFile(const QString& picture, int w = 40, int h = 30)
{
    imaging::Plane mask(w, h, 255);
    for (int y = h / 4; y < h / 2; ++y)
        for (int x = w / 4; x < w / 2; ++x)
            mask.row(y)[x] = 0;
    PhotoData rec = TemplateDefaultPhotoData();
    rec.setFileName(picture);
    rec.CropRect = PixelBox{0, 0, w - 1, h - 1};
    TFileGRVT grvt;
    ASSERT_TRUE(grvt.SaveToFile(SideFilePath(picture), mask, rec));
}

// A valid side file at sidePath whose record names recordName, which need not
// be its own picture's name; no thumb is built.
inline void WriteSideFileNaming(const QString& sidePath, const QString& recordName)
{
    PhotoData rec = TemplateDefaultPhotoData();
    rec.setFileName(recordName);
    rec.CropRect = PixelBox{0, 0, 39, 29};
    TFileGRVT grvt;
    ASSERT_TRUE(grvt.WriteToFile(sidePath, imaging::Plane(40, 30, 255), rec));
}

// A side file that every reader refuses (wrong length).
inline void WriteDamagedSideFile(const QString& picture)
{
    QFile f(SideFilePath(picture));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, '\1'));
}

// A temporary library root.
class Library {
public:
    Library() { EXPECT_TRUE(dir_.isValid()); }
    // A library made from a QTemporaryDir name template ("/dev/shm/x-XXXXXX").
    explicit Library(const QString& nameTemplate) : dir_(nameTemplate) { EXPECT_TRUE(dir_.isValid()); }
    QString root() const { return dir_.path(); }
    QString folder(const QString& category) const { return root() + QLatin1Char('/') + category; }
    void addCategory(const QString& category) const { ASSERT_TRUE(QDir(root()).mkpath(category)); }
    // Adds a picture to category (made if missing) dated second; returns its path.
    QString addPicture(const QString& category, const QString& name, int second = 0, QColor colour = Qt::red) const
    {
        addCategory(category);
        const QString path = folder(category) + QLatin1Char('/') + name;
        WritePicture(path, 40, 30, colour);
        SetFileSecond(path, second);
        return path;
    }

private:
    QTemporaryDir dir_;
};

} // namespace libtest
