/*
 * Exercises thumbnails, placeholder pictures, template loading and preview drawing against real
 * files. The file-based tests make a temporary folder of their own, fill it through the small
 * writers at the top, and then damage, remove or rename files to reach the state under test. Where
 * messages matter, a scripted prompter is installed by a guard before the call, and its list of
 * shown texts is checked afterwards. The layout and image-memory tests need no files and compare
 * results with fixed numbers or with Qt's own images.
 */
#include "documents/FileGRVT.h"
#include "documents/PhotoData.h"
#include "documents/PictureHelpers.h"
#include "documents/PictureWidgets.h"
#include "documents/Placeholders.h"
#include "documents/Prompt.h"

#include "test_settings_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdlib>
#include <set>
#include <thread>

namespace {

// Compared exactly where the picture is expected at its own size, and within NearColour's default
// tolerance where the preview has scaled it.
const QColor kPictureColour(200, 40, 40);

// A w x h picture of one colour, saved by Qt.
void WritePicture(const QString& path, int w, int h, QColor colour = kPictureColour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    // A fatal assertion in a helper returns from the helper alone; the calling test runs on with
    // the file missing, so look at the first failure reported.
    ASSERT_TRUE(image.save(path, "PNG"));
}


// A side file whose mask has a hole (value 0) at holeRect and whose record
// names the picture and crops it to crop.
void WriteSideFile(const QString& picture, int w, int h, QRect holeRect, PixelBox crop)
{
    imaging::Plane mask(w, h, 255);
    // QRect's right() and bottom() are inclusive, hence <=: QRect(10, 5, 10, 10) clears x 10..19
    // and y 5..14. Nothing clips the hole, so it must lie inside w x h.
    for (int y = holeRect.top(); y <= holeRect.bottom(); ++y)
        for (int x = holeRect.left(); x <= holeRect.right(); ++x)
            mask.row(y)[x] = 0;
    PhotoData record = TemplateDefaultPhotoData();
    record.setFileName(picture);
    // The corners are inclusive: {5, 0, 34, 19} keeps 30 x 20 pixels, and the whole of a 60 x 30
    // picture is {0, 0, 59, 29}.
    record.CropRect = crop;
    TFileGRVT side;
    ASSERT_TRUE(side.SaveToFile(SideFilePath(picture), mask, record));
}

// Makes a good side file one byte too long, which the tests expect to be refused. The file is
// closed when f goes out of scope, so the byte is on disk before the caller reads it.
void AppendByte(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("!", 1);
}

// Compares channel by channel and ignores alpha. A tolerance of 0 demands an exact match.
bool NearColour(QRgb pixel, QColor want, int tolerance = 3)
{
    return std::abs(qRed(pixel) - want.red()) <= tolerance && std::abs(qGreen(pixel) - want.green()) <= tolerance &&
           std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

TEST(PlaceholderTest, ThreeOpaqueDistinctPictures)
{
    const char* names[] = {"corrupted", "maskcorrupted", "notfound"};
    std::vector<imaging::Bitmap> pictures;
    for (const char* name : names) {
        const imaging::Bitmap b = PlaceholderPicture(name);
        ASSERT_EQ(b.width(), 80) << name;
        ASSERT_EQ(b.height(), 80) << name;
        // A flat fill would give one colour, so more than four distinct values show that something
        // was really drawn.
        std::set<std::uint32_t> colours;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                EXPECT_EQ(b.row(y)[x] >> 24, 0xFFu) << name;
                colours.insert(b.row(y)[x]);
            }
        EXPECT_GT(colours.size(), 4u) << name << " is not drawn";
        pictures.push_back(b);
    }
    EXPECT_FALSE(pictures[0] == pictures[1]);
    EXPECT_FALSE(pictures[1] == pictures[2]);
    EXPECT_FALSE(pictures[0] == pictures[2]);
    // An unknown name and a null name both give an empty bitmap, not some default placeholder.
    EXPECT_TRUE(PlaceholderPicture("welcome").empty());
    EXPECT_TRUE(PlaceholderPicture(nullptr).empty());
}

TEST(MakeThumbTest, PlaceholdersAndSources)
{
    enum Picture { Good, Damaged, Missing };
    enum Side { NoSide, GoodSide, BadSide };
    // The nine rows are every pairing of picture state and side state. Note the missing picture:
    // it is NotFound with no side file or an unreadable one, but Corrupted beside a side file that
    // reads.
    const struct {
        Picture picture;
        Side side;
        ThumbSource source;
        const char* placeholder;
    } cases[] = {
        {Good, NoSide, ThumbSource::Picture, nullptr},
        {Damaged, NoSide, ThumbSource::Corrupted, "corrupted"},
        {Missing, NoSide, ThumbSource::NotFound, "notfound"},
        {Good, GoodSide, ThumbSource::SideFile, nullptr},
        // The side file reads, its picture does not: the placeholder is the
        // one report, no message box on top of it.
        {Damaged, GoodSide, ThumbSource::Corrupted, "corrupted"},
        {Missing, GoodSide, ThumbSource::Corrupted, "corrupted"},
        {Good, BadSide, ThumbSource::MaskCorrupted, "maskcorrupted"},
        {Damaged, BadSide, ThumbSource::Corrupted, "corrupted"},
        {Missing, BadSide, ThumbSource::NotFound, "notfound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "picture " << c.picture << " side " << c.side);
        QTemporaryDir dir;
        const QString picture = dir.filePath("face.png");
        // The side file is made while a whole picture is in place; the picture is put into its own
        // state only afterwards.
        if (c.side != NoSide) {
            WritePicture(picture, 60, 30);
            WriteSideFile(picture, 60, 30, QRect(20, 5, 10, 10), PixelBox{0, 0, 59, 29});
            if (c.side == BadSide)
                AppendByte(SideFilePath(picture));
        }
        // The damaged picture has a PNG signature with no image data behind it. For a missing
        // picture with no side file there is nothing to remove, and the ignored result of remove()
        // makes that harmless.
        if (c.picture == Good)
            WritePicture(picture, 60, 30);
        else if (c.picture == Damaged)
            WriteAll(picture, "\x89PNG\r\n\x1a\n but nothing after it");
        else
            QFile::remove(picture);

        ScriptedPrompter prompter;
        PrompterGuard guard(&prompter);
        ThumbSource source = ThumbSource::Picture;
        const imaging::Bitmap thumb = MakeThumb(picture, 0, &source);
        // Runs whatever was queued for the event loop, so a message posted for later would also be
        // caught by the check that none was shown.
        QCoreApplication::processEvents();
        EXPECT_EQ(source, c.source);
        EXPECT_TRUE(prompter.shown.isEmpty());
        if (c.placeholder) {
            EXPECT_TRUE(thumb == PlaceholderPicture(c.placeholder));
        } else if (c.side == GoodSide) {
            // With a side file the 60 x 30 picture comes out at 100 x 50, the same 2:1 shape
            // enlarged; without one it keeps its own 60 x 30.
            EXPECT_EQ(thumb.width(), 100);
            EXPECT_EQ(thumb.height(), 50);
        } else {
            ASSERT_EQ(thumb.width(), 60);
            ASSERT_EQ(thumb.height(), 30);
            EXPECT_TRUE(NearColour(QRgb(thumb.row(15)[30]), kPictureColour, 0));
        }
    }
}

TEST(MakeThumbTest, RunsOnManyThreadsAtOnce)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath("bad.jpg");
    WriteAll(damaged, "\xFF\xD8\xFF garbage");
    const QString missing = dir.filePath("gone.png");
    const QString good = dir.filePath("good.png");
    WritePicture(good, 32, 32);
    std::vector<std::thread> threads;
    // The threads only count mismatches here, and the one assertion runs after the joins. They
    // capture the paths and this counter by reference, so they must be joined before the test's
    // locals go.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                ThumbSource a, b, c;
                MakeThumb(damaged, 0, &a);
                MakeThumb(missing, 0, &b);
                const imaging::Bitmap g = MakeThumb(good, 0, &c);
                if (a != ThumbSource::Corrupted || b != ThumbSource::NotFound || c != ThumbSource::Picture ||
                    g.width() != 32)
                    ++wrong;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Images on picture memory behave as Qt's own: right size and row length,
// every pixel writable, copies that detach when written.
TEST(PictureMemoryImageTest, BehavesAsAnImageOfItsOwn)
{
    const struct {
        int w, h;
        QImage::Format format;
    } cases[] = {
        {1, 1, QImage::Format_ARGB32_Premultiplied},
        {1000, 700, QImage::Format_ARGB32_Premultiplied}, // over a huge page
        {1201, 1800, QImage::Format_ARGB32_Premultiplied}, // over two, rounded up
        {13, 5, QImage::Format_Grayscale8},                // rows padded to 4 bytes
    };
    for (const auto& c : cases) {
        QImage image = PictureMemoryImage(QSize(c.w, c.h), c.format);
        ASSERT_FALSE(image.isNull()) << c.w;
        EXPECT_EQ(image.size(), QSize(c.w, c.h));
        EXPECT_EQ(image.format(), c.format);
        // Row length includes padding: 13 one-byte grey pixels take 16 bytes, as in an image Qt
        // allocates itself.
        EXPECT_EQ(image.bytesPerLine(), QImage(c.w, c.h, c.format).bytesPerLine()) << c.w;
        image.fill(Qt::white);
        // The copy shares its pixels until setPixel detaches it. Writing 0 to the last pixel must
        // therefore leave the original white there, and it also reaches the far end of the memory.
        QImage copy = image;
        copy.setPixel(c.w - 1, c.h - 1, 0);
        EXPECT_EQ(image.pixel(c.w - 1, c.h - 1), QColor(Qt::white).rgb()) << c.w;
        EXPECT_NE(copy.pixel(c.w - 1, c.h - 1), image.pixel(c.w - 1, c.h - 1)) << c.w;
    }
    // A zero side and a size far too large (70000 x 70000 x 4 is 19,600,000,000 bytes) both give a
    // null image, so a caller has to test isNull().
    EXPECT_TRUE(PictureMemoryImage(QSize(0, 10), QImage::Format_ARGB32).isNull());
    EXPECT_TRUE(PictureMemoryImage(QSize(70000, 70000), QImage::Format_ARGB32).isNull());
}

TEST(LoadTemplateTest, PictureWithoutSideFileShowsWholeWithNoBlue)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("plain.png");
    WritePicture(picture, 40, 20);
    imaging::LayerStack view;
    ASSERT_TRUE(LoadTemplateIntoView(picture, view));
    ASSERT_EQ(view.count(), 2);
    EXPECT_EQ(view[0].width(), 40);
    EXPECT_EQ(view[0].height(), 20);
    EXPECT_TRUE(NearColour(QRgb(view[0].bitmap.row(10)[20]), kPictureColour, 0));
    EXPECT_EQ(view[1].width(), 40);
    EXPECT_EQ(view[1].transparency, 128);
    // The second layer is present even without a side file; its alpha of 0 throughout is what
    // keeps it from showing.
    EXPECT_TRUE(view[1].alpha == imaging::Plane(40, 20, 0));
}

TEST(LoadTemplateTest, SideFileCropsAndShowsTheHole)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("frame.png");
    WritePicture(picture, 40, 20);
    WriteSideFile(picture, 40, 20, QRect(10, 5, 10, 10), PixelBox{5, 0, 34, 19});
    imaging::LayerStack view;
    ASSERT_TRUE(LoadTemplateIntoView(picture, view));
    ASSERT_EQ(view.count(), 2);
    EXPECT_EQ(view[0].width(), 30);
    EXPECT_EQ(view[1].width(), 30);
    EXPECT_EQ(view[1].height(), 20);
    // Hole at x 10..19 of the picture is x 5..14 after the crop.
    EXPECT_EQ(view[1].alpha.row(10)[4], 0);
    // The layer's alpha is the reverse of the mask: 255 in the hole, 0 elsewhere. The pairs 4/5
    // and 14/15 pin both edges, and row 4 lies just above the hole, whose rows 5..14 the crop does
    // not shift.
    EXPECT_EQ(view[1].alpha.row(10)[5], 255);
    EXPECT_EQ(view[1].alpha.row(10)[14], 255);
    EXPECT_EQ(view[1].alpha.row(10)[15], 0);
    EXPECT_EQ(view[1].alpha.row(4)[10], 0);
    EXPECT_EQ(imaging::PixelB(view[1].bitmap.row(10)[10]), 255);
    EXPECT_EQ(imaging::PixelR(view[1].bitmap.row(10)[10]), 0);
}

TEST(LoadTemplateTest, FailuresAreToldAndLeaveTheViewAlone)
{
    const struct {
        bool damagedPicture;
        const char* message;
    } cases[] = {
        {true, "This file has been corrupted."},
        {false, "This mask has been corrupted."},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString picture = dir.filePath("t.png");
        WritePicture(picture, 20, 20);
        WriteSideFile(picture, 20, 20, QRect(5, 5, 5, 5), PixelBox{0, 0, 19, 19});
        if (c.damagedPicture)
            WriteAll(picture, "not a picture at all");
        else
            AppendByte(SideFilePath(picture));
        ScriptedPrompter prompter;
        PrompterGuard guard(&prompter);
        imaging::LayerStack view;
        // A new stack already holds one layer. The odd 7 x 3 size marks it, so a failed load that
        // replaced or added a layer would show.
        view[0].reset(7, 3);
        EXPECT_FALSE(LoadTemplateIntoView(picture, view));
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_EQ(view.count(), 1);
        EXPECT_EQ(view[0].width(), 7);
    }
}

// The preview never shows the side file's thumb, so a record naming a
// picture that is not there costs nothing and says nothing.
TEST(LoadTemplateTest, ASideFileNamingAnotherPictureIsNoFailure)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("t.png");
    WritePicture(picture, 20, 20);
    // The side file is saved under the absent picture's name and then renamed to sit beside t.png,
    // so its record still names gone.jpg.
    WriteSideFile(dir.filePath("gone.jpg"), 20, 20, QRect(5, 5, 5, 5), PixelBox{0, 0, 19, 19});
    ASSERT_TRUE(QFile::rename(dir.filePath("gone.grvt"), SideFilePath(picture)));
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    imaging::LayerStack view;
    EXPECT_TRUE(LoadTemplateIntoView(picture, view));
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(view.count(), 2);
}

// The card is the picture fitted to the box and centred, and the picture sits 5 pixels inside it.
// For 400 x 200 the card is 300 x 150 at y (300 - 150) / 2 = 75, leaving 290 x 140 at (5, 80). For
// 301 x 300 the height 299.003 becomes 299, and for 1 x 4000 the width 0.075 becomes 0.
TEST(TemplatePreviewTest, Placement)
{
    const struct {
        int w, h;
        QRect card, picture;
    } cases[] = {
        {400, 200, QRect(0, 75, 300, 150), QRect(5, 80, 290, 140)},
        {500, 500, QRect(0, 0, 300, 300), QRect(5, 5, 290, 290)},
        {200, 400, QRect(75, 0, 150, 300), QRect(80, 5, 140, 290)},
        {301, 300, QRect(0, 0, 300, 299), QRect(5, 5, 290, 289)},
        {1, 4000, QRect(150, 0, 0, 300), QRect()},
    };
    for (const auto& c : cases) {
        const TemplatePreviewPlacement p = PlaceTemplatePreview(300, 300, c.w, c.h);
        EXPECT_EQ(p.card, c.card) << c.w << "x" << c.h;
        // A default QRect is not valid, so that row asks just for an empty picture area and leaves
        // its exact numbers open.
        if (c.picture.isValid())
            EXPECT_EQ(p.picture, c.picture) << c.w << "x" << c.h;
        else
            EXPECT_TRUE(p.picture.isEmpty());
    }
    EXPECT_TRUE(PlaceTemplatePreview(300, 300, 0, 10).card.isNull());
}

TEST(TemplatePreviewTest, DrawsCardAndPictureIntoTheBox)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("wide.png");
    WritePicture(picture, 400, 200);
    const QColor background(10, 20, 30);
    QImage image;
    ASSERT_TRUE(DrawTemplatePreviewImage(picture, 300, 300, background, image));
    ASSERT_EQ(image.size(), QSize(300, 300));
    // The card covers rows 75..224 and the picture starts at (5, 80). Rows 74 and 226 are
    // therefore background, (150, 76) and (2, 150) fall in the white margin, and (6, 81) is just
    // inside the picture's corner.
    EXPECT_TRUE(NearColour(image.pixel(150, 74), background, 0));
    EXPECT_TRUE(NearColour(image.pixel(150, 76), Qt::white, 0));
    EXPECT_TRUE(NearColour(image.pixel(2, 150), Qt::white, 0));
    EXPECT_TRUE(NearColour(image.pixel(150, 150), kPictureColour));
    EXPECT_TRUE(NearColour(image.pixel(6, 81), kPictureColour));
    EXPECT_TRUE(NearColour(image.pixel(150, 226), background, 0));
}

TEST(TemplatePreviewTest, BoxIsLeftAsItWasWhenTheTemplateFails)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("broken.png");
    WriteAll(picture, "broken");
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    // Declared before the label so that it is destroyed after it; a parent destroyed first would
    // try to delete a child that lives on the stack.
    QWidget parent;
    QLabel box(&parent);
    box.resize(300, 300);
    QPixmap before(300, 300);
    before.fill(Qt::green);
    box.setPixmap(before);
    DrawTemplatePreview(picture, &box);
    EXPECT_EQ(box.pixmap().toImage(), before.toImage());
    EXPECT_EQ(prompter.shown.size(), 1);

    // The same path and label are used again with a readable picture, showing that the earlier
    // failure does not stop a later drawing.
    WritePicture(picture, 100, 100);
    DrawTemplatePreview(picture, &box);
    const QImage drawn = box.pixmap().toImage();
    EXPECT_EQ(drawn.size(), QSize(300, 300));
    EXPECT_TRUE(NearColour(drawn.pixel(150, 150), kPictureColour));
}

} // namespace
