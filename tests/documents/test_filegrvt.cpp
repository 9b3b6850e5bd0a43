// Side file: exact layout, validity rule, thumbs, picture lookup, notices from
// worker threads and hostile files.
#include "documents/BinaryIO.h"
#include "documents/FileGRVT.h"
#include "documents/MaskHelpers.h"
#include "documents/Placeholders.h"
#include "documents/Prompt.h"
#include "imaging/Colour.h"
#include "imaging/Geometry.h"
#include "imaging/Merge.h"
#include "imaging/PictureIO.h"
#include "test_filegrv_alloc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace {

using imaging::MakePixel;

constexpr int kW = 200, kH = 100;
constexpr std::int64_t kPlainSize = 25057;  // 200 x 100 mask, no thumb
constexpr std::int64_t kThumbSize = 40065;  // plus a 100 x 50 thumb
const QString kCorrupted = QStringLiteral("This file has been corrupted.");

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void PutI32(QByteArray& b, int offset, std::int32_t v)
{
    binio::PutI32(reinterpret_cast<unsigned char*>(b.data()) + offset, v);
}

std::int32_t GetI32(const QByteArray& b, int offset)
{
    return binio::GetI32(reinterpret_cast<const unsigned char*>(b.constData()) + offset);
}

// 255 everywhere but a hole of 0 at x 50..99, y 20..59.
imaging::Plane HoleMask()
{
    imaging::Plane m(kW, kH, 255);
    for (int y = 20; y < 60; ++y)
        for (int x = 50; x < 100; ++x)
            m.row(y)[x] = 0;
    return m;
}

bool Near(std::uint32_t p, int r, int g, int b, int tol = 4)
{
    return std::abs(imaging::PixelR(p) - r) <= tol && std::abs(imaging::PixelG(p) - g) <= tol &&
           std::abs(imaging::PixelB(p) - b) <= tol;
}

TEST(SideFilePathTest, ReplacesOnlyTheExtension)
{
    const struct {
        const char* picture;
        const char* side;
    } cases[] = {
        {"/lib/Templates/Beach.jpg", "/lib/Templates/Beach.grvt"},
        {"/lib/Templates/my.beach.PNG", "/lib/Templates/my.beach.grvt"},
        {"/lib/v1.2/Beach", "/lib/v1.2/Beach.grvt"},
        {"C:\\lib.x\\Beach", "C:\\lib.x\\Beach.grvt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SideFilePath(QString::fromUtf8(c.picture)), QString::fromUtf8(c.side)) << c.picture;
}

class FileGRVTTest : public ::testing::Test {
protected:
    QString at(const QString& name) const { return dir.filePath(name); }

    void Picture(const QString& name, std::uint32_t colour, int w = kW, int h = kH)
    {
        imaging::Layer l;
        l.reset(w, h, colour);
        ASSERT_TRUE(imaging::SavePicture(at(name).toStdString(), l));
    }

    // The record as the mask editor writes it, with the folder of another machine.
    static PhotoData Record(const QString& pictureName)
    {
        PhotoData r = TemplateDefaultPhotoData();
        r.setFileName(QStringLiteral("C:\\Users\\Someone\\Templates\\Beach\\") + pictureName);
        r.CropRect = PixelBox{0, 0, kW - 1, kH - 1};
        r.Width = kW;
        r.Height = kH;
        return r;
    }

    // Beach.png (red) with Beach.grvt beside it.
    QString SavedTemplate(const PhotoData& record = Record(QStringLiteral("Beach.png")))
    {
        Picture(QStringLiteral("Beach.png"), MakePixel(255, 0, 0));
        TFileGRVT f;
        EXPECT_TRUE(f.SaveToFile(at(QStringLiteral("Beach.grvt")), HoleMask(), record));
        return at(QStringLiteral("Beach.grvt"));
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
};

TEST_F(FileGRVTTest, NewObjectHoldsTheSideFileDefaults)
{
    TFileGRVT f;
    EXPECT_STREQ(f.Header.Version, "1.0");
    EXPECT_EQ(f.Header.RecordOffset, 1024);
    EXPECT_EQ(f.Header.RecordSpan, 1024);
    EXPECT_EQ(f.Header.RecordEnd, 2048);
    EXPECT_EQ(f.GetPhotoData(), TemplateDefaultPhotoData());
    EXPECT_EQ(f.GetPhotoData().TextInfo.Size, 12);
    EXPECT_TRUE(f.GetMask().empty());
    EXPECT_TRUE(f.GetThumb().empty());
    EXPECT_FALSE(f.HasThumb);
}

TEST_F(FileGRVTTest, SaveWritesTheExactLayoutWithoutThumb)
{
    PhotoData record = Record(QStringLiteral("Beach.png"));
    record.Reserved = 77;
    const QString path = SavedTemplate(record);
    const QByteArray b = ReadAll(path);
    ASSERT_EQ(b.size(), kPlainSize);
    EXPECT_EQ(b.left(4), QByteArray("1.0\0", 4));
    EXPECT_EQ(b.mid(4, 508), QByteArray(508, '\0'));
    EXPECT_EQ(GetI32(b, 512), 1024);
    EXPECT_EQ(GetI32(b, 516), 1024);
    EXPECT_EQ(GetI32(b, 520), 2048);
    EXPECT_EQ(b.mid(524, 500), QByteArray(500, '\0'));
    EXPECT_EQ(b.mid(1024, kPhotoDataSize), PhotoDataBytes(record));
    EXPECT_EQ(b.mid(2680, 2368), QByteArray(2368, '\0'));
    EXPECT_EQ(GetI32(b, 5048), kW);
    EXPECT_EQ(GetI32(b, 5052), kH);
    const imaging::Plane mask = HoleMask();
    EXPECT_EQ(b.mid(5056, kW * kH), QByteArray(reinterpret_cast<const char*>(mask.bytes()), kW * kH));
    EXPECT_EQ(b.back(), '\0');

    TFileGRVT f;
    ASSERT_TRUE(f.LoadFromFile(path));
    EXPECT_FALSE(f.HasThumb);
    EXPECT_EQ(f.GetMask(), mask);
    EXPECT_EQ(f.GetPhotoData(), record);
    EXPECT_EQ(f.ThumbFlagOffset, 5056 + kW * kH);
    EXPECT_EQ(f.GetThumb().width(), 100);
    EXPECT_EQ(f.GetThumb().height(), 50);
}

TEST_F(FileGRVTTest, ARewriteKeepsPermissionsAndLinksAndLeavesNoTemporaryFile)
{
    // The side file is reached through a link in another folder; the
    // rewrite replaces the file it names, keeps its mode and the link.
    const QString real = SavedTemplate();
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("linked")));
    const QString link = at(QStringLiteral("linked/Beach.grvt"));
    ASSERT_TRUE(QFile::link(real, link));
    PhotoData record = Record(QStringLiteral("Beach.png"));
    record.Reserved = 5;
    TFileGRVT f;
    ASSERT_TRUE(f.WriteToFile(link, HoleMask(), record)) << f.ErrorString().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    TFileGRVT back;
    ASSERT_TRUE(back.LoadFromFile(real));
    EXPECT_EQ(back.GetPhotoData(), record);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const auto all = QDir::Files | QDir::Hidden | QDir::System;
    EXPECT_EQ(QDir(dir.path()).entryList(all, QDir::Name), QStringList({"Beach.grvt", "Beach.png"}));
    EXPECT_EQ(QDir(at(QStringLiteral("linked"))).entryList(all, QDir::Name), QStringList({"Beach.grvt"}));
}

TEST_F(FileGRVTTest, AddAndRemoveThumb)
{
    const QString path = SavedTemplate();
    const QByteArray plain = ReadAll(path);

    TFileGRVT adder;
    ASSERT_TRUE(adder.LoadFromFile(path));
    const imaging::Bitmap built = adder.GetThumb();
    ASSERT_TRUE(adder.AddThumb());
    EXPECT_TRUE(adder.HasThumb);
    const QByteArray withThumb = ReadAll(path);
    ASSERT_EQ(withThumb.size(), kThumbSize);
    EXPECT_EQ(withThumb.left(int(kPlainSize) - 1), plain.left(int(kPlainSize) - 1));
    EXPECT_EQ(withThumb[int(kPlainSize) - 1], char(1));
    EXPECT_EQ(GetI32(withThumb, int(kPlainSize)), 100);
    EXPECT_EQ(GetI32(withThumb, int(kPlainSize) + 4), 50);

    // A stored thumb is read back as it was built, and added only once.
    TFileGRVT reader;
    ASSERT_TRUE(reader.LoadFromFile(path));
    EXPECT_TRUE(reader.HasThumb);
    EXPECT_EQ(reader.GetThumb(), built);
    EXPECT_FALSE(reader.AddThumb());
    EXPECT_EQ(ReadAll(path), withThumb);

    ASSERT_TRUE(reader.RemoveThumb());
    EXPECT_FALSE(reader.HasThumb);
    EXPECT_EQ(ReadAll(path), plain);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("tmp")));

    TFileGRVT again;
    ASSERT_TRUE(again.LoadFromFile(path));
    ASSERT_TRUE(again.RemoveThumb());
    EXPECT_EQ(ReadAll(path), plain);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(FileGRVTTest, ThumbOnlyLoadGivesTheSameThumb)
{
    const QString path = SavedTemplate();
    TFileGRVT full, thumbOnly;
    ASSERT_TRUE(full.LoadFromFile(path));
    ASSERT_TRUE(thumbOnly.LoadThumb(path));
    EXPECT_EQ(thumbOnly.GetThumb(), full.GetThumb());
    EXPECT_EQ(thumbOnly.GetPhotoData(), full.GetPhotoData());
    // Only a full load may change the file afterwards.
    EXPECT_FALSE(thumbOnly.AddThumb());

    ASSERT_TRUE(full.AddThumb());
    TFileGRVT stored;
    ASSERT_TRUE(stored.LoadThumb(path));
    EXPECT_TRUE(stored.HasThumb);
    EXPECT_EQ(stored.GetThumb(), full.GetThumb());
    EXPECT_TRUE(stored.GetMask().empty()); // the mask is skipped
}

TEST_F(FileGRVTTest, ThumbShowsTheHoleOverTheCroppedAdjustedPicture)
{
    const struct {
        const char* name;
        PixelBox crop;
        int hue;
        int tw, th;
        int holeX, holeY;  // a thumb pixel inside the hole
        int outX, outY;    // one outside it
        int r, g, b;       // expected picture colour outside the hole
    } cases[] = {
        {"whole picture", {0, 0, kW - 1, kH - 1}, 0, 100, 50, 37, 20, 5, 5, 255, 0, 0},
        {"hue turned", {0, 0, kW - 1, kH - 1}, 120, 100, 50, 37, 20, 5, 5, 0, 255, 0},
        {"unset crop", {-1, -1, -1, -1}, 0, 100, 50, 37, 20, 5, 5, 255, 0, 0},
        // 50 x 100 crop from x 50: the thumb follows the crop's proportions.
        {"narrow crop", {50, 0, 99, 99}, 0, 50, 100, 25, 40, 25, 90, 255, 0, 0},
    };
    for (const auto& c : cases) {
        PhotoData record = Record(QStringLiteral("Beach.png"));
        record.CropRect = c.crop;
        record.Hue = c.hue;
        Picture(QStringLiteral("Beach.png"), MakePixel(255, 0, 0));
        TFileGRVT f;
        ASSERT_TRUE(f.SaveToFile(at(QStringLiteral("Beach.grvt")), HoleMask(), record)) << c.name;
        ASSERT_TRUE(f.LoadFromFile(at(QStringLiteral("Beach.grvt")))) << c.name;
        const imaging::Bitmap& t = f.GetThumb();
        ASSERT_EQ(t.width(), c.tw) << c.name;
        ASSERT_EQ(t.height(), c.th) << c.name;
        // Half-transparent blue over the picture inside the hole.
        const std::uint32_t hole = t.row(c.holeY)[c.holeX];
        EXPECT_TRUE(Near(hole, (c.r + 1) / 2, (c.g + 1) / 2, (255 + c.b) / 2, 6))
            << c.name << " " << std::hex << hole;
        EXPECT_TRUE(Near(t.row(c.outY)[c.outX], c.r, c.g, c.b)) << c.name << " " << std::hex << t.row(c.outY)[c.outX];
    }
}

TEST_F(FileGRVTTest, PictureIsLookedUpBesideTheSideFile)
{
    // The record names Beach.png in a folder of another machine; a copy of the
    // template carries its own picture under its own name.
    Picture(QStringLiteral("Beach.png"), MakePixel(255, 0, 0));
    Picture(QStringLiteral("Copy.png"), MakePixel(0, 255, 0));
    const PhotoData record = Record(QStringLiteral("Beach.png"));
    const struct {
        const char* side;
        int r, g;
    } cases[] = {{"Beach.grvt", 255, 0}, {"Copy.grvt", 0, 255}, {"Other.grvt", 255, 0}};
    for (const auto& c : cases) {
        TFileGRVT w;
        ASSERT_TRUE(w.SaveToFile(at(QString::fromUtf8(c.side)), HoleMask(), record));
        TFileGRVT f;
        ASSERT_TRUE(f.LoadFromFile(at(QString::fromUtf8(c.side))));
        EXPECT_FALSE(f.ThumbIsPlaceholder()) << c.side;
        EXPECT_TRUE(Near(f.GetThumb().row(2)[2], c.r, c.g, 0)) << c.side;
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// A caller that loads the picture right after the side file takes the one
// decoded for the thumb, only for that same file and only once.
TEST_F(FileGRVTTest, ThePictureDecodedForTheThumbIsHandedOverOnce)
{
    const QString side = SavedTemplate();
    imaging::Layer fromFile;
    ASSERT_TRUE(imaging::LoadPicture(at(QStringLiteral("Beach.png")).toStdString(), fromFile));

    TFileGRVT plain;
    ASSERT_TRUE(plain.LoadFromFile(side));
    imaging::Layer taken;
    EXPECT_FALSE(plain.TakePicture(at(QStringLiteral("Beach.png")), taken)); // not asked to keep it

    TFileGRVT keeping;
    keeping.KeepPicture = true;
    ASSERT_TRUE(keeping.LoadFromFile(side));
    Picture(QStringLiteral("Other.png"), MakePixel(0, 0, 255));
    EXPECT_FALSE(keeping.TakePicture(at(QStringLiteral("Other.png")), taken));
    EXPECT_TRUE(taken.empty());

    TFileGRVT again;
    again.KeepPicture = true;
    ASSERT_TRUE(again.LoadFromFile(side));
    ASSERT_TRUE(again.TakePicture(dir.path() + QStringLiteral("/./Beach.png"), taken));
    EXPECT_EQ(taken.bitmap, fromFile.bitmap);
    EXPECT_EQ(taken.width(), taken.alpha.width());
    imaging::Layer second;
    EXPECT_FALSE(again.TakePicture(at(QStringLiteral("Beach.png")), second));
    EXPECT_FALSE(again.ThumbIsPlaceholder());
}

// The editor reads side files for the mask, the record and the picture only;
// a thumb added through such an object is still the full one.
TEST_F(FileGRVTTest, PictureOnlyLoadSkipsTheThumbButAddThumbStillBuildsIt)
{
    const QString side = SavedTemplate();
    TFileGRVT full;
    ASSERT_TRUE(full.LoadFromFile(side));

    TFileGRVT editorRead;
    editorRead.KeepPicture = true;
    editorRead.SkipThumb = true;
    ASSERT_TRUE(editorRead.LoadFromFile(side));
    EXPECT_TRUE(editorRead.GetThumb().empty());
    EXPECT_EQ(editorRead.GetMask(), full.GetMask());
    EXPECT_EQ(editorRead.GetPhotoData(), full.GetPhotoData());
    imaging::Layer taken;
    ASSERT_TRUE(editorRead.TakePicture(at(QStringLiteral("Beach.png")), taken));
    EXPECT_FALSE(taken.empty());

    ASSERT_TRUE(editorRead.AddThumb());
    TFileGRVT stored;
    ASSERT_TRUE(stored.LoadFromFile(side));
    EXPECT_TRUE(stored.HasThumb);
    EXPECT_EQ(stored.GetThumb(), full.GetThumb());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(FileGRVTTest, ASideFileOnlyLoadNeverReadsThePicture)
{
    // The editors' read: mask and record, no thumb; the picture is not even
    // opened, so a missing one gives no notice here. Stripping a stored thumb
    // through such an object (as the library's switch does) opens it neither.
    const QString side = SavedTemplate();
    const QByteArray plain = ReadAll(side);
    TFileGRVT full;
    ASSERT_TRUE(full.LoadFromFile(side));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Beach.png"))));
    QCoreApplication::processEvents();
    prompter.shown.clear();
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a stored thumb, removed" : "no stored thumb");
        if (stored)
            ASSERT_TRUE(full.AddThumb()); // the thumb its load built
        TFileGRVT read;
        read.SkipThumb = true;
        ASSERT_TRUE(read.LoadFromFile(side));
        EXPECT_EQ(read.GetMask(), full.GetMask());
        EXPECT_EQ(read.GetPhotoData(), full.GetPhotoData());
        if (stored) {
            ASSERT_TRUE(read.RemoveThumb());
            EXPECT_EQ(ReadAll(side), plain);
        }
        EXPECT_TRUE(read.GetThumb().empty());
        EXPECT_FALSE(read.ThumbIsPlaceholder());
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.shown.isEmpty());
    }
}

// A picture that cannot be read gives the placeholder and a failure, never a
// message: the caller tells the user (once) what it means for its work.
TEST_F(FileGRVTTest, MissingPictureGivesThePlaceholderWhichIsNeverStored)
{
    const QString path = SavedTemplate();
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Beach.png"))));
    const QByteArray before = ReadAll(path);

    TFileGRVT f;
    ASSERT_TRUE(f.LoadFromFile(path)) << "the side file itself is sound";
    EXPECT_TRUE(f.ThumbIsPlaceholder());
    EXPECT_EQ(f.GetThumb(), PlaceholderPicture("corrupted"));
    EXPECT_FALSE(f.AddThumb());
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(f.BuildThumb(f.GetMask(), f.GetPhotoData()));

    // An unreadable picture is treated alike, on a reader thread too.
    WriteAll(at(QStringLiteral("Beach.png")), QByteArray("not a picture"));
    bool loaded = false, placeholder = false;
    std::thread worker([&] {
        TFileGRVT g;
        loaded = g.LoadThumb(path);
        placeholder = g.ThumbIsPlaceholder();
    });
    worker.join();
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(placeholder);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.shown.isEmpty());

    Picture(QStringLiteral("Beach.png"), MakePixel(255, 0, 0));
    EXPECT_TRUE(f.BuildThumb(f.GetMask(), f.GetPhotoData()));
    EXPECT_FALSE(f.ThumbIsPlaceholder());
}

// A mask stored larger than its picture lies stretched over the picture, as
// the template loader lays it: the thumb has the picture's proportions, the
// hole where the loader shows it, and nothing is made at the mask's size.
TEST_F(FileGRVTTest, AMaskLargerThanThePictureIsStretchedOverIt)
{
    constexpr int kMaskSide = 800;
    imaging::Plane mask(kMaskSide, kMaskSide, 255);
    for (int y = 200; y < 600; ++y)
        for (int x = 200; x < 400; ++x)
            mask.row(y)[x] = 0; // the picture's x 10..19, y 7..22
    PhotoData record = Record(QStringLiteral("Small.png"));
    record.CropRect = PixelBox{0, 0, 39, 29};
    Picture(QStringLiteral("Small.png"), MakePixel(255, 0, 0), 40, 30);
    const QString path = at(QStringLiteral("Small.grvt"));
    ASSERT_TRUE(TFileGRVT().WriteToFile(path, mask, record));

    TFileGRVT f;
    AllocationProbe probe;
    ASSERT_TRUE(f.LoadThumb(path));
    // The mask as stored is read (800 x 800 bytes); no picture of that size.
    EXPECT_LT(probe.largest(), std::size_t(kMaskSide) * kMaskSide * 2);
    const imaging::Bitmap& t = f.GetThumb();
    ASSERT_EQ(t.width(), 100);
    ASSERT_EQ(t.height(), 75);
    EXPECT_TRUE(Near(t.row(37)[37], 128, 0, 128, 6)) << std::hex << t.row(37)[37];
    for (const QPoint p : {QPoint(5, 5), QPoint(94, 5), QPoint(5, 70), QPoint(94, 70), QPoint(60, 37)})
        EXPECT_TRUE(Near(t.row(p.y())[p.x()], 255, 0, 0)) << p.x() << "," << p.y() << " " << std::hex
                                                            << t.row(p.y())[p.x()];
}

// A photo-like picture: smooth light, hard-edged blocks and fine noise.
imaging::Layer PhotoLike(int w, int h)
{
    imaging::Layer l;
    l.reset(w, h);
    std::uint32_t seed = 2024u;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = l.bitmap.row(y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const double light = 60.0 * std::sin(x * 0.006) * std::cos(y * 0.004);
            const bool block = ((x / 130) + (y / 110)) % 3 == 0;
            row[x] = MakePixel(std::clamp(int(130 + light) + noise + (block ? 60 : 0), 0, 255),
                               std::clamp(int(120 - light * 0.7) + noise, 0, 255),
                               std::clamp(int(90 + light * 0.4) + noise - (block ? 50 : 0), 0, 255));
        }
    }
    return l;
}

// A cut-out as the mask editor leaves it: 255 outside an oval hole, 0 inside,
// with a soft edge some pixels wide.
imaging::Plane SoftOval(int w, int h)
{
    imaging::Plane m(w, h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot((x - w * 0.45) / (w * 0.25), (y - h * 0.5) / (h * 0.3));
            m.row(y)[x] = std::uint8_t(std::clamp((d - 1.0) * 12.0 * 255.0, 0.0, 255.0));
        }
    return m;
}

// The thumb made the long way: the whole picture decoded, the mask stretched
// over it, both cropped, colour, the half-transparent hole merged, then
// Lanczos-3 down to tw x th.
imaging::Bitmap FullSizeThumb(const QString& picturePath, const imaging::Plane& mask, const PhotoData& r, int tw,
                              int th)
{
    imaging::Layer picture;
    if (!imaging::LoadPicture(picturePath.toStdString(), picture))
        return {};
    const int w = picture.width(), h = picture.height();
    const imaging::Rect crop = EffectiveCropRect(r.CropRect, w, h);
    imaging::Layer hole;
    hole.reset(w, h, MakePixel(0, 0, 255));
    hole.alpha = MaskSizedTo(mask, w, h);
    imaging::Crop(hole, crop);
    InvertBitmap(hole.alpha);
    hole.transparency = 128;
    imaging::Crop(picture, crop);
    imaging::HSLShift(picture.bitmap, WrappedHue(r.Hue), ClampedColourOffset(r.Saturation),
                      ClampedColourOffset(r.Brightness));
    imaging::Contrast(picture.bitmap, ClampedColourOffset(r.Contrast));
    imaging::LayerStack stack;
    stack[0] = std::move(picture);
    stack.append(std::move(hole));
    return imaging::Resampled(imaging::MergeAll(stack).bitmap, tw, th, imaging::Filter::Lanczos3);
}

// Thumbs of large pictures are made from a small decode, with the crop and
// the mask taken at that scale; they show the same picture as one made at
// full size: the crop, the soft-edged hole, the colour, within a few levels.
// A JPEG is never held at its full size on the way, nor is the mask.
TEST_F(FileGRVTTest, AThumbMadeSmallShowsWhatTheFullSizeThumbShows)
{
    constexpr int kBigW = 1600, kBigH = 1200;
    constexpr std::size_t kPixels = std::size_t(kBigW) * kBigH; // a full-size picture takes 4 bytes a pixel
    const struct {
        const char* name;
        const char* picture;
        int maskW, maskH;   // the mask as the file stores it
        PixelBox crop;
        int hue, saturation, brightness, contrast;
        bool flip;
        int tw, th;
        std::size_t largest; // bound of any one allocation; 0: none (no scaled decode)
    } cases[] = {
        // Neither the picture nor the mask is ever held at full size.
        {"whole JPEG", "Big.jpg", kBigW, kBigH, {0, 0, kBigW - 1, kBigH - 1}, 0, 0, 0, 0, false, 100, 75, kPixels},
        {"cropped, coloured, flipped JPEG", "Big.jpg", kBigW, kBigH, {203, 151, 1302, 1099}, 40, 20, -10, 15,
         true, 100, 86, kPixels},
        // A small crop needs the picture at half size: still not its full size.
        {"small crop of a JPEG", "Big.jpg", kBigW, kBigH, {700, 500, 959, 899}, -25, 0, 10, 0, false, 65, 100,
         2 * kPixels},
        {"mask stored at another size", "Big.jpg", 400, 300, {100, 0, 1499, 1199}, 0, 0, 0, 0, false, 100, 86,
         kPixels},
        {"PNG, narrow crop", "Big.png", kBigW, kBigH, {301, 0, 1100, 1199}, 0, -30, 0, -20, false, 67, 100, 0},
    };
    const imaging::Layer photo = PhotoLike(kBigW, kBigH);
    for (const char* name : {"Big.jpg", "Big.png"})
        ASSERT_TRUE(imaging::SavePicture(at(QString::fromLatin1(name)).toStdString(), photo));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picture = at(QString::fromLatin1(c.picture));
        const QString side = SideFilePath(picture);
        PhotoData r = TemplateDefaultPhotoData();
        r.setFileName(picture);
        r.CropRect = c.crop;
        r.Hue = c.hue;
        r.Saturation = c.saturation;
        r.Brightness = c.brightness;
        r.Contrast = c.contrast;
        r.FlipH = c.flip;
        const imaging::Plane mask = SoftOval(c.maskW, c.maskH);
        ASSERT_TRUE(TFileGRVT().WriteToFile(side, mask, r));

        TFileGRVT f;
        std::size_t largest = 0;
        {
            AllocationProbe probe;
            ASSERT_TRUE(f.LoadThumb(side));
            largest = probe.largest();
        }
        if (c.largest > 0) {
            EXPECT_LT(largest, c.largest);
        }

        const imaging::Bitmap& thumb = f.GetThumb();
        ASSERT_EQ(thumb.width(), c.tw);
        ASSERT_EQ(thumb.height(), c.th);
        const imaging::Bitmap expected = FullSizeThumb(picture, mask, r, c.tw, c.th);
        ASSERT_EQ(expected.width(), c.tw);
        double sum = 0;
        int worst = 0;
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x) {
                const std::uint32_t a = thumb.row(y)[x], b = expected.row(y)[x];
                for (int d : {imaging::PixelR(a) - imaging::PixelR(b), imaging::PixelG(a) - imaging::PixelG(b),
                              imaging::PixelB(a) - imaging::PixelB(b)}) {
                    sum += std::abs(d);
                    worst = std::max(worst, std::abs(d));
                }
            }
        const double mean = sum / (3.0 * c.tw * c.th);
        EXPECT_LT(mean, 2.5) << "worst " << worst;
        EXPECT_LT(worst, 40) << "mean " << mean;
    }
}

// Notices from worker threads reach the user from the GUI thread.
TEST_F(FileGRVTTest, NoticeFromAWorkerThreadIsShownOnTheGuiThread)
{
    struct ThreadRecorder : Prompter {
        QList<QThread*> threads;
        QStringList captions;
        PromptAnswer Ask(const QString&, const QString& caption, PromptIcon, PromptButtons) override
        {
            threads.append(QThread::currentThread());
            captions.append(caption);
            return PromptAnswer::Ok;
        }
    } recorder;
    PrompterGuard local(&recorder);

    std::thread worker([&] { ShowNotice(at(QStringLiteral("Beach.png")), kCorrupted, PromptIcon::Question); });
    worker.join();
    EXPECT_TRUE(recorder.threads.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.threads.size(), 1);
    EXPECT_EQ(recorder.threads[0], QCoreApplication::instance()->thread());
    EXPECT_EQ(recorder.captions[0], kCorrupted);
}

TEST_F(FileGRVTTest, FailedWritesAreReportedAndDamageNothing)
{
    TFileGRVT f;
    EXPECT_FALSE(f.SaveToFile(at(QStringLiteral("no/such/folder/x.grvt")), HoleMask(), Record("x.png")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.grvt")));
    EXPECT_FALSE(f.SaveToFile(at(QStringLiteral("folder.grvt")), HoleMask(), Record("x.png")));

    // Thumb changes need a successful load of this object.
    const QString path = SavedTemplate();
    const QByteArray plain = ReadAll(path);
    TFileGRVT unloaded;
    EXPECT_FALSE(unloaded.AddThumb());
    EXPECT_FALSE(unloaded.RemoveThumb());
    TFileGRVT refused;
    EXPECT_FALSE(refused.LoadFromFile(at(QStringLiteral("missing.grvt"))));
    EXPECT_FALSE(refused.AddThumb());
    EXPECT_EQ(ReadAll(path), plain);

    // The file was replaced by another side file after the load: not touched.
    TFileGRVT stale;
    ASSERT_TRUE(stale.LoadFromFile(path));
    TFileGRVT other;
    ASSERT_TRUE(other.SaveToFile(path, imaging::Plane(10, 10, 255), Record("Beach.png")));
    const QByteArray replaced = ReadAll(path);
    EXPECT_FALSE(stale.AddThumb());
    EXPECT_FALSE(stale.RemoveThumb());
    EXPECT_EQ(ReadAll(path), replaced);
}

TEST_F(FileGRVTTest, HostileFilesAreRefusedWithoutSideEffects)
{
    const QString path = SavedTemplate();
    const QByteArray plain = ReadAll(path);
    {
        TFileGRVT f;
        ASSERT_TRUE(f.LoadFromFile(path));
        ASSERT_TRUE(f.AddThumb());
    }
    const QByteArray thumbed = ReadAll(path);
    const int flag = int(kPlainSize) - 1;

    using Edit = std::function<QByteArray()>;
    auto set = [](QByteArray b, int offset, std::int32_t v) {
        PutI32(b, offset, v);
        return b;
    };
    const struct {
        const char* name;
        Edit make;
        bool valid;
    } cases[] = {
        {"as saved", [&] { return plain; }, true},
        {"with thumb", [&] { return thumbed; }, true},
        {"one byte more", [&] { return plain + 'x'; }, false},
        {"one byte less", [&] { return plain.chopped(1); }, false},
        {"thumb one byte more", [&] { return thumbed + 'x'; }, false},
        {"thumb one byte less", [&] { return thumbed.chopped(1); }, false},
        {"empty", [&] { return QByteArray(); }, false},
        {"cut in the header", [&] { return plain.left(300); }, false},
        {"cut in the record", [&] { return plain.left(2000); }, false},
        {"cut in the mask size", [&] { return plain.left(5050); }, false},
        {"cut in the mask", [&] { return plain.left(9000); }, false},
        {"no thumb flag", [&] { return plain.left(flag); }, false},
        {"cut in the thumb size", [&] { return thumbed.left(flag + 6); }, false},
        {"cut in the thumb rows", [&] { return thumbed.left(flag + 9 + 300); }, false},
        {"negative width", [&] { return set(plain, 5048, -200); }, false},
        {"negative height", [&] { return set(plain, 5052, -100); }, false},
        {"empty mask", [&] { QByteArray b = set(set(plain.left(5057), 5048, 0), 5052, 0); b[5056] = 0; return b; },
         true},
        {"width beyond 65535, height 0",
         [&] { QByteArray b = set(set(plain.left(5057), 5048, 65536), 5052, 0); b[5056] = 0; return b; }, false},
        {"sides that overflow 32 bits",
         [&] { return set(set(plain, 5048, 65535), 5052, 65537); }, false},
        {"largest sides", [&] { return set(set(plain, 5048, 65535), 5052, 65535); }, false},
        {"int max sides", [&] { return set(set(plain, 5048, INT32_MAX), 5052, INT32_MAX); }, false},
        {"product beyond 31 bits", [&] { return set(set(plain, 5048, 46341), 5052, 46341); }, false},
        {"negative thumb width", [&] { return set(thumbed, flag + 1, -100); }, false},
        {"huge thumb", [&] { return set(set(thumbed, flag + 1, 65535), flag + 5, 65535); }, false},
        {"thumb sides int max", [&] { return set(set(thumbed, flag + 1, INT32_MAX), flag + 5, INT32_MAX); }, false},
        {"thumb flag 7 without thumb", [&] { QByteArray b = plain; b[flag] = 7; return b; }, false},
        // The record's sizes (at 1040 and 1044): values no side file of a
        // 200 x 100 mask holds, and the largest ones it may hold.
        {"record sizes int max", [&] { return set(set(plain, 1040, INT32_MAX), 1044, INT32_MAX); }, false},
        {"record width int max", [&] { return set(plain, 1040, INT32_MAX); }, false},
        {"record height int max, with thumb", [&] { return set(thumbed, 1044, INT32_MAX); }, false},
        {"record width beyond the side limit", [&] { return set(plain, 1040, kMaxLayerSide + 1); }, false},
        {"record height negative (keep size)", [&] { return set(plain, 1044, -1); }, true},
        {"record width int min (keep size)", [&] { return set(plain, 1040, INT32_MIN); }, true},
        {"record sizes at the side limit", [&] { return set(set(plain, 1040, kMaxLayerSide), 1044, kMaxLayerSide); },
         true},
        {"record sizes kept (0)", [&] { return set(set(plain, 1040, 0), 1044, 0); }, true},
        {"record angle int max", [&] { return set(plain, 1028, INT32_MAX); }, true},
    };

    for (const auto& c : cases) {
        ASSERT_EQ(ReadAll(path), thumbed);
        const QString file = at(QStringLiteral("hostile.grvt"));
        WriteAll(file, c.make());
        // State from an earlier good load must survive a refused one.
        TFileGRVT f;
        ASSERT_TRUE(f.LoadFromFile(path));
        const PhotoData record = f.GetPhotoData();
        const imaging::Plane mask = f.GetMask();
        const imaging::Bitmap thumb = f.GetThumb();
        const TemplateHeader header = f.Header;
        const QString fileName = f.FileName;
        const bool hasThumb = f.HasThumb;
        TFileGRVT fresh;

        AllocationProbe probe;
        EXPECT_EQ(TFileGRVT().IsValid(file), c.valid) << c.name;
        EXPECT_EQ(fresh.LoadFromFile(file), c.valid) << c.name;
        EXPECT_EQ(TFileGRVT().LoadThumb(file), c.valid) << c.name;
        EXPECT_EQ(f.LoadFromFile(file), c.valid) << c.name;
        EXPECT_LT(probe.largest(), std::size_t(1) << 20) << c.name;
        if (!c.valid) {
            EXPECT_EQ(f.GetPhotoData(), record) << c.name;
            EXPECT_EQ(f.GetMask(), mask) << c.name;
            EXPECT_EQ(f.GetThumb(), thumb) << c.name;
            EXPECT_EQ(f.Header, header) << c.name;
            // Nothing of the object changes, its file name and thumb flag
            // included: it still describes the earlier file.
            EXPECT_EQ(f.FileName, fileName) << c.name;
            EXPECT_EQ(f.HasThumb, hasThumb) << c.name;
            EXPECT_EQ(fresh.GetPhotoData(), TemplateDefaultPhotoData()) << c.name;
            EXPECT_TRUE(fresh.GetMask().empty()) << c.name;
            EXPECT_TRUE(fresh.GetThumb().empty()) << c.name;
            EXPECT_TRUE(fresh.FileName.isEmpty()) << c.name;
            EXPECT_FALSE(fresh.HasThumb) << c.name;
            // A thumb change after the refused load acts on the earlier file
            // only, never on the refused one.
            const QByteArray hostile = ReadAll(file);
            EXPECT_FALSE(f.AddThumb()) << c.name;
            EXPECT_FALSE(fresh.AddThumb()) << c.name;
            EXPECT_FALSE(fresh.RemoveThumb()) << c.name;
            EXPECT_EQ(ReadAll(file), hostile) << c.name;
        }
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

} // namespace
