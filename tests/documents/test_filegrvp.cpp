// Project file: exact layout, round trip, refused inputs and hostile files.
#include "documents/BinaryIO.h"
#include "documents/FileGRVP.h"
#include "documents/ProjectBudget.h"
#include "documents/Prompt.h"
#include "test_filegrv_alloc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

using imaging::Layer;
using imaging::LayerStack;

// Gives an empty array for an empty file and also for one that cannot be opened, so a comparison
// with expected bytes fails in both cases unless those are empty too.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates, so a short case written over a longer one at the same path leaves no tail behind. The
// ASSERTs return from this helper only; the calling test goes on after a failure. The bytes are
// flushed when f goes out of scope, before the caller reads the path.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The offset counts from the start of the file, and the four bytes there must lie inside the
// array.
std::int32_t GetI32(const QByteArray& b, qsizetype offset)
{
    return binio::GetI32(reinterpret_cast<const unsigned char*>(b.constData()) + offset);
}

// Takes the array by value and patches the copy, so the caller's bytes stay as they are and calls
// can be nested to change several fields: WithI32(WithI32(b, 5048, 65535), 5052, 65535) sets both
// sides of the first block. The length never changes.
QByteArray WithI32(QByteArray b, qsizetype offset, std::int32_t v)
{
    binio::PutI32(reinterpret_cast<unsigned char*>(b.data()) + offset, v);
    return b;
}

// A layer whose pixels, alpha and mask all differ, with colour kept under
// fully transparent pixels.
Layer PictureLayer(int w, int h, int seed)
{
    Layer l;
    l.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each channel follows x and y differently, so swapped channels, swapped rows or a
            // shifted column show up in a comparison. The seed is the layer's index in
            // MakeProject, which makes layers of one size differ from each other.
            l.bitmap.row(y)[x] = imaging::MakePixel(x * 3 + seed, y * 5 + seed, (x ^ y) + seed);
            // Alpha is 0 where x + 7y + seed divides by 3, whatever the colour there. With seed 0,
            // x = 0 and y = 0 gives 0, while x = 1 and y = 0 gives 11. A writer that dropped the
            // colour of transparent pixels would fail the comparison.
            l.alpha.row(y)[x] = std::uint8_t((x + y * 7 + seed) % 3 == 0 ? 0 : (x * 11 + y) & 255);
        }
    return l;
}

// Fills the alpha plane only and leaves the bitmap as reset makes it. The formula differs from the
// one for picture alpha, so a file that mixed up the two planes would not pass.
Layer MaskLayer(int w, int h, int seed)
{
    Layer l;
    l.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            l.alpha.row(y)[x] = std::uint8_t((x * 13 + y * 3 + seed) & 255);
    return l;
}

// The four things a save takes, and a load replaces. Index i means the same layer in originals,
// masks and records, so the three must have the same length and each mask the size of its picture.
struct Project {
    LayerStack originals, masks;
    std::vector<PhotoData> records;
    ProjectHeader header;
};

// A template of tw x th (layers 0, 1, 2) and photos of the given sizes.
Project MakeProject(int tw, int th, std::initializer_list<std::pair<int, int>> photos)
{
    Project p;
    std::vector<std::pair<int, int>> sizes{{tw, th}, {tw, th}, {tw, th}};
    sizes.insert(sizes.end(), photos);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [w, h] = sizes[i];
        // A new stack already holds a layer 0, which is overwritten; appending for i = 0 too would
        // leave one layer more than there are records.
        if (i == 0) {
            p.originals[0] = PictureLayer(w, h, int(i));
            p.masks[0] = MaskLayer(w, h, int(i));
        } else {
            p.originals.append(PictureLayer(w, h, int(i)));
            p.masks.append(MaskLayer(w, h, int(i)));
        }
        PhotoData r = DefaultPhotoData();
        // Gives the records different positions, the first one negative: -5, 5, 15, 25 for four
        // layers.
        r.X = int(i) * 10 - 5;
        r.Width = w;
        r.Height = h;
        // The box is inclusive, so a layer 100 wide is cropped from 0 to 99.
        r.CropRect = PixelBox{0, 0, w - 1, h - 1};
        r.setFileName(QStringLiteral("C:\\Photos\\p%1.jpg").arg(i));
        p.records.push_back(r);
    }
    // Layer 1 belongs to the template and is where an unlifted face sits; a lifted one is at 3 or
    // above.
    p.header.FaceLayerIndex = 1;
    return p;
}

// Compares layer by layer, planes and positions. Pass withPixels as false for masks that came from
// a file: it stores their alpha but not their bitmap, so the bitmaps need not agree.
void ExpectSameStack(const LayerStack& a, const LayerStack& b, bool withPixels, const char* what)
{
    // An ASSERT, because the loop indexes both stacks by the count of the first.
    ASSERT_EQ(a.count(), b.count()) << what;
    for (int i = 0; i < a.count(); ++i) {
        if (withPixels) {
            EXPECT_EQ(a[i].bitmap, b[i].bitmap) << what << " layer " << i;
        }
        EXPECT_EQ(a[i].alpha, b[i].alpha) << what << " layer " << i;
        EXPECT_EQ(a[i].posX, b[i].posX) << what << " layer " << i;
        EXPECT_EQ(a[i].posY, b[i].posY) << what << " layer " << i;
    }
}

// Every test runs on its own fixture object, so each has a temporary folder of its own that is
// deleted with it, and file names may repeat between tests.
class FileGRVPTest : public ::testing::Test {
protected:
    QString at(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(FileGRVPTest, WritesTheExactLayout)
{
    const Project p = MakeProject(400, 300, {{100, 100}});
    const QString path = at("a.grvp");
    TFileGRVP f;
    ASSERT_TRUE(f.SaveToFile(path, p.originals, p.masks, p.records, p.header));
    const QByteArray b = ReadAll(path);
    // The header takes 5048 bytes and a block 1664 + 5 * w * h. Three layers of 400 x 300 make 3 *
    // 601664 = 1804992, the 100 x 100 photo 51664, and with the header that is 1861704. Later
    // offsets rest on this size, hence the ASSERT.
    ASSERT_EQ(b.size(), 1861704);
    EXPECT_EQ(ProjectFileSize(p.originals), 1861704);

    EXPECT_EQ(b.left(512), QByteArray(512, '\0')); // a project started in the editor
    EXPECT_EQ(GetI32(b, 512), 4);
    EXPECT_EQ(GetI32(b, 516), 1);
    EXPECT_EQ(GetI32(b, 520), -1);
    EXPECT_EQ(GetI32(b, 524), -1);
    // The rest of the header is zero: 528 + 4520 = 5048, where the first block starts.
    EXPECT_EQ(b.mid(528, 4520), QByteArray(4520, '\0'));

    // Blocks: w, h, picture (blue, green, red), picture alpha, mask, record.
    qsizetype block = 5048;
    for (int i = 0; i < 4; ++i) {
        const Layer& o = p.originals[i];
        const qsizetype w = o.width(), h = o.height();
        // A wrong size here would put every later offset of this block, and the blocks after it,
        // in the wrong place, so the test stops.
        ASSERT_EQ(GetI32(b, block), w) << i;
        ASSERT_EQ(GetI32(b, block + 4), h) << i;
        // Rows are stored top down, without padding, three bytes a pixel. For 400 x 300 the probed
        // pixel lies 299 * 1200 + 398 * 3 = 359994 bytes into the picture. A pixel that is neither
        // first nor last in its row catches padded rows and a flipped picture.
        const qsizetype px = block + 8 + (h - 1) * w * 3 + (w - 2) * 3; // pixel (w - 2, h - 1)
        const std::uint32_t expected = o.bitmap.row(int(h - 1))[w - 2];
        EXPECT_EQ(std::uint8_t(b[px]), imaging::PixelB(expected)) << i;
        EXPECT_EQ(std::uint8_t(b[px + 1]), imaging::PixelG(expected)) << i;
        EXPECT_EQ(std::uint8_t(b[px + 2]), imaging::PixelR(expected)) << i;
        EXPECT_EQ(b.mid(block + 8 + 3 * w * h, w * h),
                  QByteArray(reinterpret_cast<const char*>(o.alpha.bytes()), w * h)) << i;
        EXPECT_EQ(b.mid(block + 8 + 4 * w * h, w * h),
                  QByteArray(reinterpret_cast<const char*>(p.masks[i].alpha.bytes()), w * h)) << i;
        EXPECT_EQ(b.mid(block + 8 + 5 * w * h, kPhotoDataSize), PhotoDataBytes(p.records[std::size_t(i)])) << i;
        // 8 bytes of sizes and 1656 for the record surround five planes of w * h bytes: three of
        // colour, the picture alpha and the mask.
        block += 1664 + 5 * w * h;
    }
    // The blocks end exactly at the end of the file, so nothing follows the last record.
    EXPECT_EQ(block, b.size());
}

TEST_F(FileGRVPTest, ReadingReplacesEverythingAndKeepsTheVersionText)
{
    Project p = MakeProject(40, 30, {{10, 12}, {7, 5}});
    p.header.FaceLayerIndex = 4;
    p.header.OutputWidth = 800;
    p.header.OutputHeight = 600;
    SetRecordBytes(p.header.Version, QByteArrayLiteral("2.5 beta"));
    // A reserved field must come through a round trip unchanged as well, not be reset to a
    // default.
    p.records[3].Reserved = 123;
    const ProjectHeader callers = p.header;
    const QString path = at("b.grvp");
    TFileGRVP writer;
    ASSERT_TRUE(writer.SaveToFile(path, p.originals, p.masks, p.records, p.header));
    // The layer count is filled in on the writer's own Header, so the caller's may be out of date
    // both before and after a save.
    EXPECT_EQ(p.header, callers); // the caller's block is not changed
    EXPECT_EQ(writer.Header.LayerCount, 5);

    // Load over a different open project.
    Project open = MakeProject(8, 8, {});
    // Differs from the stored project in layer count, sizes and face index, so anything left over
    // from it would be noticed.
    open.header.FaceLayerIndex = -1;
    TFileGRVP reader;
    ASSERT_TRUE(reader.LoadFromFile(path, open.originals, open.masks, open.records, open.header));
    EXPECT_EQ(open.originals.count(), 5);
    EXPECT_EQ(open.masks.count(), 5);
    ASSERT_EQ(open.records.size(), 5u);
    ExpectSameStack(open.originals, p.originals, true, "originals");
    ExpectSameStack(open.masks, p.masks, false, "masks");
    EXPECT_EQ(open.records, p.records);
    EXPECT_EQ(open.header.LayerCount, 5);
    EXPECT_EQ(open.header.FaceLayerIndex, 4);
    EXPECT_EQ(open.header.OutputWidth, 800);
    EXPECT_EQ(open.header.OutputHeight, 600);
    EXPECT_STREQ(open.header.Version, "2.5 beta");
    // The comparison of the masks above leaves out their bitmaps, so the size of each mask layer
    // is checked against its picture here.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(open.masks[i].width(), open.originals[i].width());

    // Saving the loaded project writes the same bytes again.
    ASSERT_TRUE(reader.SaveToFile(at("c.grvp"), open.originals, open.masks, open.records, open.header));
    // Byte equality covers what the field checks above do not name, such as file names, crop boxes
    // and the header's reserved area.
    EXPECT_EQ(ReadAll(at("c.grvp")), ReadAll(path));
}

// Parts of the file with the same bytes (the template's two layers, opaque
// alpha planes) are read once and share their pixels; parts that differ
// anywhere, even with the same first and last bytes, or that have another
// shape, keep their own. The layers are large enough to be read in many
// chunks of rows on several threads.
TEST_F(FileGRVPTest, PartsWithTheSameBytesAreReadOnceAndShared)
{
    // Layers 0 to 3 are 700 x 500 and layer 4 is 500 x 700. Both shapes have 350000 pixels, so
    // planes of one value hold identical bytes in either and only the shape tells them apart.
    Project p = MakeProject(700, 500, {{700, 500}, {500, 700}});
    imaging::Bitmap& templ = p.originals[0].bitmap;
    p.originals[2].bitmap = templ;
    p.originals[3].bitmap = templ;
    // Only this pixel separates layer 3 from the template picture. Comparing just the size or the
    // ends of the two parts would wrongly join them.
    p.originals[3].bitmap.row(250)[350] ^= 1; // a middle pixel only
    for (int i : {0, 2, 3, 4})
        p.originals[i].alpha.fill(255);
    p.masks[0].alpha.fill(255);
    // The same trap for an alpha plane: all 255 but for one byte in the middle.
    p.originals[3].alpha.row(250)[350] = 254;
    p.masks[4].alpha.fill(255); // as many bytes as a 700 x 500 plane, another shape
    const QString path = at("shared.grvp");
    TFileGRVP f;
    ASSERT_TRUE(f.SaveToFile(path, p.originals, p.masks, p.records, p.header));

    Project open = MakeProject(8, 8, {});
    ASSERT_TRUE(f.LoadFromFile(path, open.originals, open.masks, open.records, open.header));
    ExpectSameStack(open.originals, p.originals, true, "originals");
    ExpectSameStack(open.masks, p.masks, false, "masks");
    // Const references to the loaded stacks: the checks read through these, while the changes
    // further down go through open and are visible here as well.
    const LayerStack& o = open.originals;
    const LayerStack& m = open.masks;
    EXPECT_TRUE(o[2].bitmap.sharesPixelsWith(o[0].bitmap));
    EXPECT_FALSE(o[3].bitmap.sharesPixelsWith(o[0].bitmap));
    EXPECT_FALSE(o[1].bitmap.sharesPixelsWith(o[0].bitmap));
    // Sharing crosses from pictures to masks: the mask of layer 0 and the alpha of layers 0 and 2
    // are all one opaque plane.
    EXPECT_TRUE(m[0].alpha.sharesPixelsWith(o[0].alpha));
    EXPECT_TRUE(o[2].alpha.sharesPixelsWith(o[0].alpha));
    EXPECT_FALSE(o[3].alpha.sharesPixelsWith(o[0].alpha));
    EXPECT_FALSE(m[1].alpha.sharesPixelsWith(o[1].alpha));
    // Layer 4's two opaque planes share with each other, and the sides checked next show that they
    // were not given the 700 x 500 plane of the same bytes.
    EXPECT_TRUE(m[4].alpha.sharesPixelsWith(o[4].alpha));
    EXPECT_EQ(m[4].alpha.width(), 500);
    EXPECT_EQ(m[4].alpha.height(), 700);

    // A change to one layer leaves the layer it shared with alone.
    const std::uint32_t first = o[0].bitmap.row(0)[0];
    // The exclusive or flips all 24 lower bits, so the new value surely differs from the old one,
    // which was read beforehand.
    open.originals[2].bitmap.row(0)[0] = first ^ 0xFFFFFFu;
    open.originals[2].alpha.row(0)[0] = 3;
    EXPECT_EQ(o[0].bitmap.row(0)[0], first);
    EXPECT_EQ(o[0].alpha.row(0)[0], 255);
    EXPECT_EQ(m[0].alpha.row(0)[0], 255);
}

TEST_F(FileGRVPTest, InconsistentLayersOrFailedWritesLeaveTheFileAlone)
{
    const Project good = MakeProject(6, 4, {{3, 2}});
    const QString path = at("keep.grvp");
    TFileGRVP f;
    ASSERT_TRUE(f.SaveToFile(path, good.originals, good.masks, good.records, good.header));
    const QByteArray before = ReadAll(path);

    // Each case breaks one agreement between the stacks and the records of a project that
    // otherwise saves. The target already holds a good file, so a save that opened it before
    // checking would be seen by its changed bytes.
    const struct {
        const char* name;
        std::function<void(Project&)> spoil;
    } cases[] = {
        {"a mask layer missing", [](Project& p) { p.masks.remove(3); }},
        {"a record missing", [](Project& p) { p.records.pop_back(); }},
        {"a record too many", [](Project& p) { p.records.push_back(DefaultPhotoData()); }},
        {"mask of another size", [](Project& p) { p.masks[3] = MaskLayer(5, 5, 0); }},
        {"picture alpha of another size", [](Project& p) { p.originals[2].alpha.reset(2, 2, 255); }},
    };
    for (const auto& c : cases) {
        // Copied from the good project for each case, so that the damage does not add up. The
        // writer is new as well, so its error text comes from this save.
        Project p = good;
        c.spoil(p);
        TFileGRVP w;
        EXPECT_FALSE(w.SaveToFile(path, p.originals, p.masks, p.records, p.header)) << c.name;
        EXPECT_FALSE(w.ErrorString().isEmpty()) << c.name;
        EXPECT_EQ(ReadAll(path), before) << c.name;
    }

    TFileGRVP w;
    EXPECT_FALSE(w.SaveToFile(at("no/such/dir/x.grvp"), good.originals, good.masks, good.records, good.header));
    EXPECT_FALSE(w.ErrorString().isEmpty());
    // A folder takes the name of the target, so no file can be put in its place and the save must
    // report failure.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.grvp")));
    EXPECT_FALSE(w.SaveToFile(at("taken.grvp"), good.originals, good.masks, good.records, good.header));
}

TEST_F(FileGRVPTest, HostileFilesAreRefusedWithoutTouchingTheOpenProject)
{
    // Four layers: three of 6 x 4 and one of 3 x 2.
    const Project source = MakeProject(6, 4, {{3, 2}});
    const QString good = at("good.grvp");
    TFileGRVP w;
    ASSERT_TRUE(w.SaveToFile(good, source.originals, source.masks, source.records, source.header));
    const QByteArray b = ReadAll(good);
    // With 24 pixels a block is 1664 + 120 = 1784 bytes. The last block thus starts at 5048 + 5352
    // = 10400, its record at 10438 and the first record at 5176. Inside a record the cases patch
    // the angle at +4, the width at +16 and the height at +20.
    const qsizetype big = 1664 + 5 * 24;   // a 6 x 4 block
    const qsizetype last = 5048 + 3 * big; // the 3 x 2 block
    const qsizetype lastRecord = last + 8 + 5 * 6;
    const qsizetype firstRecord = 5048 + 8 + 5 * 24;

    // The probe sees picture buffers of every size, so a reader that made
    // its pictures before checking the file would be caught below.
    for (const int side : {300, 1100}) {
        // 300 x 300 pixels take 360000 bytes, below the 1 MB limit used further down, and 1100 x
        // 1100 take 4840000, above it. If the allocator hooks missed picture buffers, that limit
        // would prove nothing.
        AllocationProbe probe;
        imaging::Layer picture;
        picture.reset(side, side);
        EXPECT_GE(probe.largest(), std::size_t(side) * side * 4) << side;
    }

    // One layer of w x h = 0: no pixel rows, only sizes and the record.
    auto emptyLayer = [&](std::int32_t w, std::int32_t h) {
        // Keeps the written header but sets one layer and no face. As w * h is 0 the file length
        // is right for any other side, so 65536 x 0 can be refused only by a check of the side
        // itself.
        QByteArray e = WithI32(WithI32(b.left(5048), 512, 1), 516, -1);
        e += WithI32(WithI32(QByteArray(8, '\0'), 0, w), 4, h);
        return e + PhotoDataBytes(DefaultPhotoData());
    };
    // The cuts follow the first block: 72 bytes of colour, alpha up to 96, mask up to 120, then
    // the record. 46341 * 46341 is 2147488281, just past INT32_MAX, so a 32-bit product would
    // overflow. The start of a name matters: "budget" and "record" select the checks made in the
    // loop.
    const struct {
        const char* name;
        QByteArray bytes;
        bool valid;
        int layers;
    } cases[] = {
        {"as written", b, true, 4},
        {"face lifted to layer 3", WithI32(b, 516, 3), true, 4},
        {"no face", WithI32(b, 516, -1), true, 4},
        {"one empty layer", emptyLayer(0, 0), true, 1},
        {"width beyond 65535 with height 0", emptyLayer(65536, 0), false, 0},
        {"height beyond 65535 with width 0", emptyLayer(0, 65536), false, 0},
        {"empty file", QByteArray(), false, 0},
        {"cut in the header", b.left(300), false, 0},
        {"cut in the reserved area", b.left(4000), false, 0},
        {"cut in a block size", b.left(5052), false, 0},
        {"cut in the picture rows", b.left(5048 + 8 + 40), false, 0},
        {"cut in the picture alpha", b.left(5048 + 8 + 72 + 10), false, 0},
        {"cut in the mask", b.left(5048 + 8 + 96 + 10), false, 0},
        {"cut in the record", b.left(5048 + 8 + 120 + 100), false, 0},
        {"last block missing", b.left(last), false, 0},
        {"cut in the last record", b.chopped(1), false, 0},
        {"a byte too many", b + 'x', false, 0},
        {"no layers", WithI32(b, 512, 0), false, 0},
        {"negative layer count", WithI32(b, 512, -1), false, 0},
        {"huge layer count", WithI32(b, 512, INT32_MAX), false, 0},
        {"one layer more than stored", WithI32(b, 512, 5), false, 0},
        {"one layer fewer than stored", WithI32(b, 512, 3), false, 0},
        {"negative width", WithI32(b, 5048, -6), false, 0},
        {"negative height", WithI32(b, 5052, -4), false, 0},
        {"largest sides", WithI32(WithI32(b, 5048, 65535), 5052, 65535), false, 0},
        {"product beyond 31 bits", WithI32(WithI32(b, 5048, 46341), 5052, 46341), false, 0},
        {"int max sides", WithI32(WithI32(b, last, INT32_MAX), last + 4, INT32_MAX), false, 0},
        {"sizes swapped to a wrong block", WithI32(WithI32(b, last, 2), last + 4, 2), false, 0},
        // Records: each size field at values no project of its picture holds,
        // and the largest ones it may hold.
        {"record width int max", WithI32(b, lastRecord + 16, INT32_MAX), false, 0},
        {"record height int max", WithI32(b, lastRecord + 20, INT32_MAX), false, 0},
        {"record width beyond the side limit", WithI32(b, lastRecord + 16, kMaxLayerSide + 1), false, 0},
        {"record height beyond the side limit", WithI32(b, firstRecord + 20, kMaxLayerSide + 1), false, 0},
        {"record width negative (keep size)", WithI32(b, lastRecord + 16, -1), true, 4},
        {"record height int min (keep size)", WithI32(b, firstRecord + 20, INT32_MIN), true, 4},
        {"record width at the side limit", WithI32(b, lastRecord + 16, kMaxLayerSide), true, 4},
        {"record sizes kept (0)", WithI32(WithI32(b, lastRecord + 16, 0), lastRecord + 20, 0), true, 4},
        {"record angle int max", WithI32(b, lastRecord + 4, INT32_MAX), true, 4},
        {"record angle int min", WithI32(b, lastRecord + 4, INT32_MIN), true, 4},
        // The project's budget: a share of what the file stores plus a fixed
        // allowance. Past it the user is asked (No here, the default), before
        // any pixel buffer is made.
        {"budget: one layer of a few pixels drawn at 5000 x 5000",
         WithI32(WithI32(b, lastRecord + 16, 5000), lastRecord + 20, 5000), true, 4},
        {"budget: two such layers",
         WithI32(WithI32(WithI32(WithI32(b, lastRecord + 16, 5000), lastRecord + 20, 5000), firstRecord + 16, 5000),
                 firstRecord + 20, 5000),
         false, 0},
        {"budget: record sizes at the side limit",
         WithI32(WithI32(b, lastRecord + 16, kMaxLayerSide), lastRecord + 20, kMaxLayerSide), false, 0},
        {"budget: a thin layer turned 45 degrees",
         WithI32(WithI32(WithI32(b, lastRecord + 16, kMaxLayerSide), lastRecord + 20, 1), lastRecord + 4, 45), false,
         0},
    };

    for (const auto& c : cases) {
        const QString path = at("hostile.grvp");
        WriteAll(path, c.bytes);
        // Made anew for each case, because a valid file replaces it. Its face index is a lifted
        // one, so a header reset by a refused load would show.
        Project open = MakeProject(5, 5, {{2, 2}});
        open.header.FaceLayerIndex = 3;
        const Project snapshot = open;
        TFileGRVP f;
        // Created after the projects, so that their own buffers do not count, and once per case,
        // which sets the maximum back to 0.
        AllocationProbe probe;
        const bool ok = f.LoadFromFile(path, open.originals, open.masks, open.records, open.header);
        // Holds for the valid cases too. A layer drawn at 5000 x 5000 would need 100 MB at four
        // bytes a pixel, so opening the file must not make the drawn picture.
        EXPECT_LT(probe.largest(), std::size_t(1) << 20) << c.name;
        EXPECT_EQ(ok, c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(open.originals.count(), c.layers) << c.name;
            continue;
        }
        // A budget case ends with the user's No: Declined is set and there is no error text to
        // show. Other refusals are the reverse, an error text and Declined unset.
        const bool budget = QByteArray(c.name).startsWith("budget");
        EXPECT_EQ(f.Declined(), budget) << c.name;
        EXPECT_EQ(f.ErrorString().isEmpty(), budget) << c.name;
        if (QByteArray(c.name).startsWith("record"))
            EXPECT_EQ(f.ErrorString(), QStringLiteral("This file has been corrupted.")) << c.name;
        ExpectSameStack(open.originals, snapshot.originals, true, c.name);
        // Mask bitmaps are compared here as well, since neither side has been through a file.
        ExpectSameStack(open.masks, snapshot.masks, true, c.name);
        EXPECT_EQ(open.records, snapshot.records) << c.name;
        EXPECT_EQ(open.header, snapshot.header) << c.name;
    }

    TFileGRVP f;
    Project open = MakeProject(5, 5, {});
    EXPECT_FALSE(f.LoadFromFile(at("missing.grvp"), open.originals, open.masks, open.records, open.header));
    // A file that does not exist leaves the three template layers in place.
    EXPECT_EQ(open.originals.count(), 3);
}

// A small file whose layers draw far past what it stores opens only after
// one question naming the memory it needs (default No); one that cannot fit
// this machine's memory is refused naming both sizes. Neither touches the
// open project, and nothing picture-sized is made before the answer.
TEST_F(FileGRVPTest, AProjectPastItsBudgetAsksOrIsRefused)
{
    // The four photos store one pixel each. A strip L long and 1 high, turned 45 degrees, spans
    // about 0.71 L both ways, so the box around it covers about L * L / 2 pixels, although neither
    // the file nor the strip's own area is large.
    Project hostile = MakeProject(40, 30, {{1, 1}, {1, 1}, {1, 1}, {1, 1}});
    // Starts at 3 to leave the records of the three template layers as they are.
    for (std::size_t i = 3; i < hostile.records.size(); ++i) {
        hostile.records[i].Width = kMaxLayerSide;
        hostile.records[i].Height = 1;
        hostile.records[i].Angle = 45;
    }
    const QString path = at("thin.grvp");
    TFileGRVP w;
    ASSERT_TRUE(w.SaveToFile(path, hostile.originals, hostile.masks, hostile.records, hostile.header));

    // Static, so that the lambda can read it without a capture while the loop changes it from case
    // to case.
    static std::int64_t physical = 0;
    SetPhysicalMemoryReading([] { return physical; });
    const struct {
        const char* name;
        // The project needs about 2.5 GB: 64 GB of memory leaves the choice to the user, 1 GB does
        // not. The last case has a Yes ready, but the question must not come up, so that answer
        // stays unused.
        std::int64_t physicalBytes;
        std::deque<PromptAnswer> answers;
        bool opened, asked;
        QString says;
    } cases[] = {
        {"No", 64LL << 30, {PromptAnswer::No}, false, true, QString()},
        {"Yes", 64LL << 30, {PromptAnswer::Yes}, true, true, QString()},
        {"past the machine's memory", 1LL << 30, {PromptAnswer::Yes}, false, false,
         QStringLiteral("\"thin.grvp\" needs about 2.5 GB of memory to open, more than this computer has (1.0 GB).")},
    };
    for (const auto& c : cases) {
        physical = c.physicalBytes;
        ScriptedPrompter prompter;
        prompter.answers = c.answers;
        // Declared after the prompter and therefore destroyed before it, so the guard never
        // outlives the object it points to.
        PrompterGuard guard(&prompter);
        Project open = MakeProject(5, 5, {{2, 2}});
        const Project snapshot = open;
        TFileGRVP f;
        AllocationProbe probe;
        const bool ok = f.LoadFromFile(path, open.originals, open.masks, open.records, open.header);
        EXPECT_EQ(ok, c.opened) << c.name;
        // An ASSERT, because shown[0] is read next. Exactly one question is expected, however many
        // layers exceed their share.
        ASSERT_EQ(prompter.shown.size(), c.asked ? 1 : 0) << c.name;
        if (c.asked) {
            EXPECT_EQ(prompter.shown[0].text,
                      QStringLiteral("\"thin.grvp\" needs about 2.5 GB of memory to open: its layers are drawn far "
                                     "larger than the pictures it holds.\n\nOpen it anyway?"))
                << c.name;
            EXPECT_EQ(prompter.shown[0].buttons, PromptButtons::YesNoDefaultNo) << c.name;
        }
        // After a Yes the oversized records arrive as stored, not cut down to something smaller.
        // The allocation limit below applies only to loads that were turned down.
        if (ok) {
            EXPECT_EQ(open.records, hostile.records) << c.name;
            continue;
        }
        EXPECT_LT(probe.largest(), std::size_t(1) << 20) << c.name;
        EXPECT_EQ(f.ErrorString(), c.says) << c.name;
        // An empty text stands for the user's No, which is declined without an error. The refusal
        // for lack of memory has a text and does not count as declined.
        EXPECT_EQ(f.Declined(), c.says.isEmpty()) << c.name;
        ExpectSameStack(open.originals, snapshot.originals, true, c.name);
        EXPECT_EQ(open.records, snapshot.records) << c.name;
    }
    // Takes the test's reading out again, so that later tests in this process do not see the
    // made-up memory size.
    SetPhysicalMemoryReading(nullptr);
}

// A pipe or a folder in the project's place is refused at once: nothing
// waits for a writer, and the open project stays.
TEST_F(FileGRVPTest, APipeOrAFolderIsRefusedAtOnce)
{
    // The pipe has no writer, so a plain blocking open for reading would wait here forever and
    // hang the test.
    ASSERT_EQ(::mkfifo(at("pipe.grvp").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.grvp")));
    // One project serves both names, so it must survive the two refusals in a row.
    Project open = MakeProject(5, 5, {});
    for (const char* name : {"pipe.grvp", "folder.grvp"}) {
        TFileGRVP f;
        EXPECT_FALSE(f.LoadFromFile(at(name), open.originals, open.masks, open.records, open.header)) << name;
        EXPECT_FALSE(f.ErrorString().isEmpty()) << name;
        EXPECT_EQ(open.originals.count(), 3) << name;
    }
}

// Deleting a layer below a lifted face leaves the face index past the
// layers, so such files exist: they open with no face, nothing else changed.
TEST_F(FileGRVPTest, FaceIndexOutsideTheLayersIsTakenAsNoFace)
{
    const Project source = MakeProject(6, 4, {{3, 2}});
    const QString good = at("face.grvp");
    TFileGRVP w;
    ASSERT_TRUE(w.SaveToFile(good, source.originals, source.masks, source.records, source.header));
    const QByteArray b = ReadAll(good);
    // There are four layers, so 4 is the first index past them. Lying inside the layers is not
    // enough: 0 and 2 are also read as -1, while 1 and 3 are kept.
    const struct {
        std::int32_t stored, read;
    } cases[] = {
        {1, 1}, {3, 3}, {-1, -1},                                  // as written
        {4, -1}, {INT32_MAX, -1}, {0, -1}, {2, -1}, {-2, -1}, {INT32_MIN, -1},
    };
    for (const auto& c : cases) {
        const QString path = at("face-index.grvp");
        WriteAll(path, WithI32(b, 516, c.stored));
        Project open = MakeProject(5, 5, {});
        TFileGRVP f;
        ASSERT_TRUE(f.LoadFromFile(path, open.originals, open.masks, open.records, open.header)) << c.stored;
        EXPECT_EQ(open.header.FaceLayerIndex, c.read) << c.stored;
        // The corrected index must be in the reader's own Header as well as in the caller's.
        EXPECT_EQ(f.Header.FaceLayerIndex, c.read) << c.stored;
        ProjectHeader expected = source.header;
        // Saving left the count in source.header untouched, so the expected header gets the stored
        // one. Comparing whole headers then shows that only the face index was corrected.
        expected.LayerCount = 4;
        expected.FaceLayerIndex = c.read;
        EXPECT_EQ(open.header, expected) << c.stored;
        ExpectSameStack(open.originals, source.originals, true, "originals");
        ExpectSameStack(open.masks, source.masks, false, "masks");
        EXPECT_EQ(open.records, source.records) << c.stored;
    }
}

} // namespace
