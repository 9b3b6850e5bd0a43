// Saving and loading pictures by file: round trips per format, content
// sniffing whatever the extension, safe replacement of files, sizes and
// thumbnail decodes.

#include "test_codecs_util.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace codectest;
using imaging::PictureFormat;

namespace {

// What the loaded alpha must look like: 255 throughout, byte for byte what was saved, or cut in
// two at 128.
enum class AlphaBack { Opaque, Exact, HalfThreshold };

// One row drives one save and load. The name becomes part of the test name, so it must be unique
// and hold only letters, digits and underscores.
struct RoundTrip {
    const char* name;
    const char* file;  // the extension picks the writer; odd letter case on purpose
    PictureFormat sniffed;
    bool lossy;        // block picture, compared with a tolerance
    bool withAlpha;
    AlphaBack alphaBack;
};

// Formats that can carry alpha appear with and without it. BmpDropsAlpha and Jpeg save a picture
// with transparency and still expect 255 everywhere on the way back.
const RoundTrip kRoundTrips[] = {
    {"PngOpaque", "a.png", PictureFormat::Png, false, false, AlphaBack::Opaque},
    {"PngAlpha", "a.PNG", PictureFormat::Png, false, true, AlphaBack::Exact},
    {"BmpDropsAlpha", "a.Bmp", PictureFormat::Bmp, false, true, AlphaBack::Opaque},
    {"GifOpaque", "a.gif", PictureFormat::Gif, false, false, AlphaBack::Opaque},
    {"GifTransparent", "a.GIF", PictureFormat::Gif, false, true, AlphaBack::HalfThreshold},
    {"PsdOpaque", "a.psd", PictureFormat::Psd, false, false, AlphaBack::Opaque},
    {"PsdAlpha", "a.Psd", PictureFormat::Psd, false, true, AlphaBack::Exact},
    {"Jpeg", "a.JPG", PictureFormat::Jpeg, true, true, AlphaBack::Opaque},
    {"JpegLongExtension", "a.jpeg", PictureFormat::Jpeg, true, false, AlphaBack::Opaque},
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Inside the flat blocks, away from the colour bleeding of JPEG's
// subsampled chroma at block edges.
bool InsideBlock(int x, int y) { return x % 16 >= 4 && x % 16 < 12 && y % 16 >= 4 && y % 16 < 12; }

class CodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Saves through the extension, checks the written bytes by their signature, then loads the file
// and compares size, alpha and colour as the row asks.
TEST_P(CodecRoundTrip, SavedPictureLoadsBack)
{
    const RoundTrip& c = GetParam();
    TempDir dir;
    // 37 wide: BMP rows need padding; 48 x 32 keeps JPEG blocks flat.
    Layer picture = c.lossy ? Blocks(48, 32) : Pattern(37, 23, c.withAlpha);
    // One clear pixel is enough to show that alpha is dropped. At (3, 3) it lies outside
    // InsideBlock, so whatever colour the writer gives it does not enter the comparison.
    if (c.lossy && c.withAlpha)
        picture.alpha.row(3)[3] = 0;
    const auto path = dir / c.file;
    std::string error;
    ASSERT_TRUE(imaging::SavePicture(path.string(), picture, &error)) << error;
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(imaging::SniffFormat(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), c.sniffed);

    Layer back;
    // A stale position set beforehand: the check for 0 below only means something if the load had
    // a value to reset.
    back.posX = 9;
    ASSERT_TRUE(imaging::LoadPicture(path.string(), back, &error)) << error;
    ASSERT_EQ(back.width(), picture.width());
    ASSERT_EQ(back.height(), picture.height());
    EXPECT_EQ(back.alpha.width(), back.width());
    EXPECT_EQ(back.posX, 0);
    EXPECT_EQ(back.displayWidth, back.width());

    const auto alphaAt = [&](int x, int y) { return picture.alpha.row(y)[x]; };
    switch (c.alphaBack) {
    case AlphaBack::Opaque:
        EXPECT_TRUE(AllAlpha(back, 255));
        // JPEG is compared only in the 8 x 8 core of each 16 x 16 block, within 6 steps a channel;
        // the lossless formats must match at every pixel.
        if (c.lossy)
            EXPECT_LE(MaxColourDiff(picture, back, InsideBlock), 6);
        else
            EXPECT_EQ(MaxColourDiff(picture, back), 0);
        break;
    case AlphaBack::Exact:
        EXPECT_EQ(back.alpha, picture.alpha);
        // PSD keeps the flattened picture over white: only clear and opaque
        // pixels come back exactly; PNG keeps every pixel.
        EXPECT_EQ(MaxColourDiff(picture, back, [&](int x, int y) { return alphaAt(x, y) % 255 == 0; }), 0);
        // Recovering a colour from its blend over white multiplies the rounding error by 255 /
        // alpha. At alpha 64 half a step grows to about 2, inside the tolerance of 3; fainter
        // pixels would exceed it, so they are left out.
        EXPECT_LE(MaxColourDiff(picture, back, [&](int x, int y) { return alphaAt(x, y) >= 64; }),
                  c.sniffed == PictureFormat::Psd ? 3 : 0);
        break;
    // GIF knows only clear or opaque: 127 comes back as 0 and 128 as 255. Colours are compared
    // only where the pixel stayed opaque, as a clear one has no colour of its own to return.
    case AlphaBack::HalfThreshold:
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(back.alpha.row(y)[x], alphaAt(x, y) < 128 ? 0 : 255) << x << "," << y;
        EXPECT_EQ(MaxColourDiff(picture, back, [&](int x, int y) { return alphaAt(x, y) >= 128; }), 0);
        break;
    }
}

// The generator turns each row's name into the suffix, as in
// Formats/CodecRoundTrip.SavedPictureLoadsBack/PngAlpha.
INSTANTIATE_TEST_SUITE_P(Formats, CodecRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodecGif, ManyColoursAreQuantisedCloseTo256)
{
    // A smooth picture of thousands of colours goes through the quantiser.
    Layer picture;
    picture.reset(128, 64);
    // Red and green alone tell all 128 * 64 = 8192 pixels apart, far more than the 256 entries of
    // a GIF palette.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            picture.bitmap.row(y)[x] = MakePixel(x * 2, y * 4, 255 - x);
    Layer back;
    ASSERT_TRUE(Decode(Encode(PictureFormat::Gif, picture), back));
    ASSERT_EQ(back.width(), 128);
    long total = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const std::uint32_t p = picture.bitmap.row(y)[x], q = back.bitmap.row(y)[x];
            total += std::abs(imaging::PixelR(p) - imaging::PixelR(q)) + std::abs(imaging::PixelG(p) - imaging::PixelG(q)) +
                     std::abs(imaging::PixelB(p) - imaging::PixelB(q));
        }
    // The sum runs over 128 * 64 * 3 = 24576 channel values and the division drops the fraction,
    // so the check holds for totals below 9 * 24576 = 221184.
    EXPECT_LE(total / (128 * 64 * 3), 8); // mean error a channel
    // A low mean could hide a few badly wrong pixels, so the worst single channel is bounded too.
    EXPECT_LE(MaxColourDiff(picture, back), 48);
    EXPECT_TRUE(AllAlpha(back, 255));
}

// The files are written from encoded bytes, because SavePicture picks the format from the
// extension and could not produce a mismatch.
TEST(CodecSniffing, ContentDecidesWhateverTheExtension)
{
    const Layer picture = Blocks(48, 32);
    const struct {
        PictureFormat written;
        const char* name;
    } cases[] = {
        {PictureFormat::Png, "png-as.jpg"}, {PictureFormat::Bmp, "bmp-as.GIF"}, {PictureFormat::Gif, "gif-as.Png"},
        {PictureFormat::Psd, "psd-as.bmp"}, {PictureFormat::Jpeg, "jpeg-as.PSD"}, {PictureFormat::Png, "no-extension"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, Encode(c.written, picture));
        Layer back;
        std::string error;
        ASSERT_TRUE(imaging::LoadPicture((dir / c.name).string(), back, &error)) << error;
        EXPECT_EQ(back.width(), 48);
        // Blocks uses six colours, which fit a GIF palette, so every format here but JPEG must
        // return them exactly.
        if (c.written == PictureFormat::Jpeg)
            EXPECT_LE(MaxColourDiff(picture, back, InsideBlock), 6);
        else
            EXPECT_EQ(MaxColourDiff(picture, back), 0);
    }
}

// Only what follows the last dot of the file name counts, in any letter case: a dot in a folder
// name, an empty extension and an earlier ".png" before ".txt" all give Unknown.
TEST(CodecSniffing, ExtensionTable)
{
    const struct {
        const char* path;
        PictureFormat format;
    } cases[] = {
        {"x.jpg", PictureFormat::Jpeg},      {"X.JPEG", PictureFormat::Jpeg},   {"a/b.c/x.Png", PictureFormat::Png},
        {"x.bmp", PictureFormat::Bmp},       {"x.GiF", PictureFormat::Gif},     {"x.psd", PictureFormat::Psd},
        {"x.tiff", PictureFormat::Unknown},  {"x", PictureFormat::Unknown},     {"dir.png/x", PictureFormat::Unknown},
        {"x.png.txt", PictureFormat::Unknown}, {"x.", PictureFormat::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imaging::FormatFromExtension(c.path), c.format) << c.path;
}

// Quality 80 gives the usual libjpeg scale of 200 - 2 * 80 = 40 percent, and (16 * 40 + 50) / 100
// is 6 in whole numbers.
TEST(CodecSave, JpegIsWrittenAtQuality80)
{
    // The first luminance quantiser of the standard table (16) scaled for
    // quality 80 is 6.
    TempDir dir;
    const auto path = dir / "q.jpg";
    ASSERT_TRUE(imaging::SavePicture(path.string(), Blocks(16, 16)));
    const std::string bytes = ReadFile(path);
    const std::size_t dqt = bytes.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    // After the two marker bytes come two length bytes and one byte for precision and table
    // number, so the first quantiser sits at offset 5.
    EXPECT_EQ(static_cast<unsigned char>(bytes[dqt + 5]), 6);
}

TEST(CodecSave, ReplacesAnExistingFileAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const auto path = dir / "p.png";
    WriteFile(path, "old content");
    // A mode that a newly created file does not usually get, so a save that swaps in a new file
    // without carrying the mode over would show.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    ASSERT_TRUE(imaging::SavePicture(path.string(), Pattern(5, 4, false)));
    // Counts every entry in the folder, so a temporary file left under whatever name fails the
    // test.
    EXPECT_EQ(dir.entries(), 1u);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    Layer back;
    ASSERT_TRUE(imaging::LoadPicture(path.string(), back));
    EXPECT_EQ(back.width(), 5);
}

// Each case fails for a different reason, and together they must leave the folder as it was set
// up.
TEST(CodecSave, FailuresAreReportedAndDamageNothing)
{
    TempDir dir;
    const auto existing = dir / "keep.png";
    WriteFile(existing, "old content");
    std::filesystem::create_directory(dir / "folder.png");
    const Layer picture = Pattern(5, 4, false);
    const Layer empty;
    Layer wide;
    // One pixel more than the 30000 a PSD file allows on a side.
    wide.reset(30001, 1);

    const struct {
        const char* name;
        std::string path;
        const Layer* picture;
    } cases[] = {
        {"unknown extension", (dir / "p.tiff").string(), &picture},
        {"no extension", (dir / "p").string(), &picture},
        {"missing folder", (dir / "none" / "p.png").string(), &picture},
        {"target is a folder", (dir / "folder.png").string(), &picture},
        {"empty picture over a file", existing.string(), &empty},
        {"too wide for PSD", (dir / "w.psd").string(), &wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(imaging::SavePicture(c.path, *c.picture, &error));
        // With position 0, rfind can match only at the very start, so this tests that the message
        // begins with the text and the path.
        EXPECT_EQ(error.rfind("Unable to write to " + c.path, 0), 0u) << error;
    }
    // The empty picture was aimed at this file, so its old content proves that a refused save does
    // not truncate the target first.
    EXPECT_EQ(ReadFile(existing), "old content");
    EXPECT_EQ(dir.entries(), 2u); // keep.png and folder.png, nothing left behind
}

TEST(CodecLoad, MissingFileOrFolderIsRefusedAndOutKept)
{
    TempDir dir;
    Layer out = Pattern(3, 2, false);
    const Layer before = out;
    // The second path is the folder itself: it exists but cannot be read as a picture.
    for (const auto& path : {(dir / "missing.jpg").string(), dir.path().string()}) {
        std::string error;
        EXPECT_FALSE(imaging::LoadPicture(path, out, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(out.bitmap, before.bitmap);
    }
}

TEST(CodecSize, ReadsTheSizeOfEveryFormat)
{
    TempDir dir;
    const Layer picture = Pattern(31, 17, true);
    for (const char* name : {"s.jpg", "s.png", "s.bmp", "s.gif", "s.psd"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(imaging::SavePicture((dir / name).string(), picture));
        int w = 0, h = 0;
        ASSERT_TRUE(imaging::PictureSize((dir / name).string(), w, h));
        EXPECT_EQ(w, 31);
        EXPECT_EQ(h, 17);
    }
    // Over a megabyte of metadata before the JPEG frame header.
    std::string jpeg = ReadFile(dir / "s.jpg");
    // An APP15 segment: marker FF EF, then the length EA 62, which is 60002 and counts its own two
    // bytes plus the 60000 of filler. The length must match or the reader would look for the next
    // marker in the wrong place.
    const std::string segment = "\xFF\xEF\xEA\x62" + std::string(60000, 'm');
    // Position 2 is just after the start-of-image marker. Twenty segments of 60004 bytes push the
    // frame header back by 1200080 bytes, so reading a fixed-size head of the file would miss the
    // size.
    for (int i = 0; i < 20; ++i)
        jpeg.insert(2, segment);
    WriteFile(dir / "meta.jpg", jpeg);
    int mw = 0, mh = 0;
    ASSERT_TRUE(imaging::PictureSize((dir / "meta.jpg").string(), mw, mh));
    EXPECT_EQ(mw, 31);
    EXPECT_EQ(mh, 17);

    WriteFile(dir / "text.jpg", "just some text");
    int w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(imaging::PictureSize((dir / "text.jpg").string(), w, h, &error));
    EXPECT_FALSE(error.empty());
}

// The scales are 1/8, 1/4, 1/2 and 1, with sizes rounded up: 801 / 8 gives 101 and 600 / 8 gives
// 75. The longer side is the one compared: 101 is met by 101 x 75, while 102 needs 201 x 150. Zero
// and negative values ask for the full size, and 5000 does not enlarge the picture.
TEST(CodecScaled, JpegDecodesAtTheSmallestScaleReachingMinSide)
{
    TempDir dir;
    const auto jpeg = dir / "big.jpg";
    const auto png = dir / "big.png";
    const Layer picture = Blocks(801, 600);
    ASSERT_TRUE(imaging::SavePicture(jpeg.string(), picture));
    ASSERT_TRUE(imaging::SavePicture(png.string(), picture));

    const struct {
        int minSide, w, h;
    } cases[] = {
        {0, 801, 600},   {-5, 801, 600},  {1, 101, 75},    {80, 101, 75},   {101, 101, 75},
        {102, 201, 150}, {201, 201, 150}, {202, 401, 300}, {401, 401, 300}, {402, 801, 600},
        {5000, 801, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minSide);
        Layer out;
        std::string error;
        ASSERT_TRUE(imaging::LoadPictureScaled(jpeg.string(), c.minSide, out, &error)) << error;
        EXPECT_EQ(out.width(), c.w);
        EXPECT_EQ(out.height(), c.h);
        EXPECT_EQ(out.alpha.width(), c.w);
    }
    // A 1/8 thumbnail still shows the picture: the centre of the first block.
    Layer thumb;
    ASSERT_TRUE(imaging::LoadPictureScaled(jpeg.string(), 80, thumb));
    // MaxColourDiff walks the size of its first argument, here 1 x 1, so the larger thumbnail is
    // compared at its first pixel only.
    EXPECT_LE(MaxColourDiff(Blocks(1, 1), thumb, [](int x, int y) { return x == 0 && y == 0; }), 12);
    // Other formats decode whole.
    Layer full;
    ASSERT_TRUE(imaging::LoadPictureScaled(png.string(), 80, full));
    EXPECT_EQ(full.width(), 801);
}

} // namespace
