// Layer record: stored layout, default records, text buffers and the limits
// applied where record values are used.
#include "documents/BinaryIO.h"
#include "documents/PhotoData.h"
#include "documents/ProjectBudget.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// The offset is a byte position in the record and is not checked against the size of b.
std::int32_t I32At(const QByteArray& b, int offset)
{
    return binio::GetI32(reinterpret_cast<const unsigned char*>(b.constData()) + offset);
}

// Expected stored bytes of a default record, written out from the field table.
QByteArray ExpectedDefault(int textSize)
{
    // Starts as zeros, so each byte not written below, gaps between fields included, is expected
    // to be 0.
    QByteArray b(kPhotoDataSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(b.data());
    // Offsets 576 to 591 hold the crop rectangle, and four times -1 means that no crop is set.
    binio::PutI32(p + 576, -1);
    binio::PutI32(p + 580, -1);
    binio::PutI32(p + 584, -1);
    binio::PutI32(p + 588, -1);
    // The text part starts at 596 with two buffers of 512 bytes, text and then font name. Only the
    // visible characters are copied, as the ending zero is already there.
    std::memcpy(p + 596, "Double Click To Edit Text", 25);
    std::memcpy(p + 596 + 512, "Arial", 5);
    binio::PutI32(p + 596 + 1024, 0x00FFFFFF); // white
    // The font size is the one value in which the two defaults differ: 18 for a plain record and
    // 12 for a template's.
    binio::PutI32(p + 596 + 1028, textSize);
    binio::PutI32(p + 596 + 1032, 1);          // bold
    binio::PutI32(p + 596 + 1036, 1);          // centre
    p[596 + 1040] = 1;                         // shadow
    binio::PutI32(p + 596 + 1048, 1);
    binio::PutI32(p + 596 + 1052, 1);
    binio::PutI32(p + 1652, 16);
    return b;
}

TEST(PhotoDataTest, DefaultRecordsStoreExactlyTheTableValues)
{
    // Comparing whole records catches a field that moved or changed its width even when the
    // getters still agree.
    EXPECT_EQ(PhotoDataBytes(DefaultPhotoData()), ExpectedDefault(18));
    EXPECT_EQ(PhotoDataBytes(TemplateDefaultPhotoData()), ExpectedDefault(12));
    EXPECT_EQ(DefaultPhotoData().TextInfo, DefaultTextData());
    EXPECT_EQ(TemplateDefaultPhotoData().TextInfo, TemplateDefaultTextData());
    EXPECT_EQ(DefaultTextData().text(), QStringLiteral("Double Click To Edit Text"));
}

TEST(PhotoDataTest, EveryFieldLandsAtItsOffsetLittleEndian)
{
    // Neighbouring fields get different values, so two that were swapped in the stored layout
    // cannot pass.
    PhotoData p;
    p.Reserved = 0x01020304;
    p.Angle = -90;
    p.X = -12;
    p.Y = 34;
    p.Width = 150;
    p.Height = 160;
    p.Aspect = 1.25;
    // Both rotation centres lie outside the 16-bit range, so a field stored too narrow would come
    // back changed.
    p.RotationCenterX = 70000;
    p.RotationCenterY = -70000;
    p.BaseAngle = 359;
    p.setFileName(QStringLiteral("C:\\Photos\\Me.jpg"));
    p.Brightness = -100;
    p.Contrast = 100;
    p.Saturation = -5;
    p.Hue = 180;
    p.FlipH = true;
    p.CropRect = PixelBox{1, 2, 300, 400};
    p.IsText = true;
    p.TextInfo.setText(QStringLiteral("Hi"));
    p.TextInfo.setFontName(QStringLiteral("Courier New"));
    p.TextInfo.Color = 0x00112233;
    p.TextInfo.Size = 24;
    p.TextInfo.Style = 7;
    p.TextInfo.Alignment = 2;
    p.TextInfo.Shadow = true;
    p.TextInfo.ShadowColor = 0x00445566;
    p.TextInfo.ShadowX = -3;
    p.TextInfo.ShadowY = 4;
    p.EdgeBlur = 40;
    const QByteArray b = PhotoDataBytes(p);
    ASSERT_EQ(b.size(), kPhotoDataSize);

    // Offsets count from the start of the record. Offset 24 is left out because Aspect is an
    // 8-byte double there and is read separately below.
    const struct {
        int offset;
        std::int32_t value;
    } ints[] = {
        {0, 0x01020304}, {4, -90},    {8, -12},   {12, 34},          {16, 150},         {20, 160},
        {32, 70000},     {36, -70000}, {40, 359}, {556, -100},       {560, 100},        {564, -5},
        {568, 180},      {576, 1},    {580, 2},   {584, 300},        {588, 400},        {1620, 0x00112233},
        {1624, 24},      {1628, 7},   {1632, 2},  {1640, 0x00445566}, {1644, -3},        {1648, 4},
        {1652, 40},
    };
    for (const auto& c : ints)
        EXPECT_EQ(I32At(b, c.offset), c.value) << "offset " << c.offset;
    // The lowest byte of 0x01020304 has to come first.
    EXPECT_EQ(b[0], char(0x04)); // little-endian
    EXPECT_EQ(binio::GetF64(reinterpret_cast<const unsigned char*>(b.constData()) + 24), 1.25);
    // The path has 16 characters, and the 17th byte is the zero that ends it.
    EXPECT_EQ(b.mid(44, 17), QByteArray("C:\\Photos\\Me.jpg\0", 17));
    EXPECT_EQ(b.mid(596, 3), QByteArray("Hi\0", 3));
    EXPECT_EQ(b.mid(596 + 512, 12), QByteArray("Courier New\0", 12));
    for (int flag : {572, 592, 1636})
        EXPECT_EQ(b[flag], char(1)) << flag;
    // Each flag takes one byte and is followed by three bytes of padding. They must be written as
    // 0, or equal records could give different files.
    for (int reserved : {573, 574, 575, 593, 594, 595, 1637, 1638, 1639})
        EXPECT_EQ(b[reserved], char(0)) << reserved;

    // Reading the bytes back must give an equal record, which catches a field that is written but
    // not read.
    const PhotoData back = ReadPhotoData(reinterpret_cast<const unsigned char*>(b.constData()));
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.Reserved, 0x01020304);
}

TEST(PhotoDataTest, ReadingTakesAnyNonZeroFlagAsOnAndZeroesReservedBytes)
{
    QByteArray b = PhotoDataBytes(PhotoData());
    // None of 0x80, 2 and 0xFF is 1, yet each must read as on. The 0x55 bytes lie in the padding
    // beside the flags and have to disappear.
    b[572] = char(0x80);
    b[592] = char(2);
    b[596 + 1040] = char(0xFF);
    b[573] = b[593] = b[596 + 1041] = char(0x55);
    const PhotoData p = ReadPhotoData(reinterpret_cast<const unsigned char*>(b.constData()));
    EXPECT_TRUE(p.FlipH);
    EXPECT_TRUE(p.IsText);
    EXPECT_TRUE(p.TextInfo.Shadow);
    // Writing the record again turns the flags into exactly 1 and the padding into 0, whatever the
    // bytes held before.
    const QByteArray again = PhotoDataBytes(p);
    EXPECT_EQ(again[572], char(1));
    EXPECT_EQ(again[592], char(1));
    EXPECT_EQ(again[573], char(0));
    EXPECT_EQ(again[596 + 1041], char(0));
}

TEST(PhotoDataTest, TextBuffersAreCutAndDecoded)
{
    // This character takes two bytes in UTF-8, which lets the rows place it across the limit.
    // After 510 letters it would need bytes 511 and 512, so it is dropped whole; after 509 letters
    // it ends at byte 511 and stays.
    const QString e = QString(QChar(0xE9));
    const struct {
        const char* name;
        QString in;
        // Counts UTF-8 bytes, not characters. A buffer of 512 bytes keeps one for the ending zero,
        // so at most 511 are left.
        int storedBytes;
        QString out;
    } cases[] = {
        {"511 fit", QString(511, QLatin1Char('a')), 511, QString(511, QLatin1Char('a'))},
        {"longer cut", QString(600, QLatin1Char('b')), 511, QString(511, QLatin1Char('b'))},
        {"cut before a split character", QString(510, QLatin1Char('c')) + e, 510, QString(510, QLatin1Char('c'))},
        {"two-byte character that fits", QString(509, QLatin1Char('d')) + e, 511, QString(509, QLatin1Char('d')) + e},
        {"utf-8 kept", QStringLiteral("C:\\Fotos\\") + e + QStringLiteral(".jpg"), 15,
         QStringLiteral("C:\\Fotos\\") + e + QStringLiteral(".jpg")},
    };
    for (const auto& c : cases) {
        PhotoData p;
        p.setFileName(c.in);
        // strlen stops at the first zero, so this also relies on the buffer being terminated after
        // a cut.
        EXPECT_EQ(int(std::strlen(p.FileName)), c.storedBytes) << c.name;
        EXPECT_EQ(p.fileName(), c.out) << c.name;
        const QByteArray b = PhotoDataBytes(p);
        EXPECT_EQ(ReadPhotoData(reinterpret_cast<const unsigned char*>(b.constData())).fileName(), c.out) << c.name;
    }
}

TEST(PhotoDataTest, StoredTextThatIsNotUtf8ReadsAsWindows1252)
{
    QByteArray b = PhotoDataBytes(PhotoData());
    // The byte 0xE9 followed by a blank is not valid UTF-8, so the whole text is decoded as
    // Windows-1252. There 0x80 is the euro sign, and 0x93 and 0x94 are the curly quotes.
    const char legacy[] = "Caf\xE9 \x80 \x93q\x94";
    // sizeof counts the closing zero too, which ends the text inside its buffer.
    std::memcpy(b.data() + 596, legacy, sizeof legacy);
    // An unterminated buffer is cut to 511 bytes.
    std::memset(b.data() + 44, 'x', 512);
    const PhotoData p = ReadPhotoData(reinterpret_cast<const unsigned char*>(b.constData()));
    EXPECT_EQ(p.TextInfo.text(), QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"));
    EXPECT_EQ(p.fileName(), QString(511, QLatin1Char('x')));
    // This is the last byte of the file name buffer. It held an x when read and must be 0 when
    // written again.
    EXPECT_EQ(PhotoDataBytes(p)[44 + 511], char(0));
}

// Backslash and slash both split on whatever platform this runs, also when mixed in one path. A
// path that ends in a separator gives an empty name.
TEST(PhotoDataTest, FileNamePartSplitsOnBothSeparators)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Users\\Me\\Templates\\Beach.jpg", "Beach.jpg"},
        {"/home/me/Templates/Beach.jpg", "Beach.jpg"},
        {"C:\\mixed/dir\\Beach.png", "Beach.png"},
        {"Beach.gif", "Beach.gif"},
        {"C:\\dir\\", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordFileNamePart(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

// A layer size from a file never makes a layer of more than 64 million
// pixels or a side over the limit; a size over the pixel cap keeps the
// proportions it asked for.
TEST(PhotoDataTest, LayerSizesFromFilesStayUnderThePixelCap)
{
    // A recorded 0 takes the cropped size for that side. Over the cap both sides shrink by the
    // square root of cap over area, rounded down: 40000 x 30000 is 1.2 billion pixels, so the
    // factor is about 0.2309 and gives 9237 x 6928. The side limit comes after that: 9000 x 40000
    // shrinks to 3794 x 16865, and then the height is cut to 16384.
    const struct {
        std::int32_t w, h;
        int croppedW, croppedH;
        int expectW, expectH;
    } cases[] = {
        {400, 300, 10, 10, 400, 300},
        {8000, 8000, 10, 10, 8000, 8000},         // exactly the cap
        {8001, 8000, 10, 10, 8000, 7999},
        {40000, 30000, 400, 300, 9237, 6928},
        {16384, 16384, 10, 10, 8000, 8000},
        {20000, 100, 10, 10, kMaxLayerSide, 100}, // under the cap: sides only
        {INT_MAX, INT_MAX, 10, 10, 8000, 8000},
        {0, 0, 12000, 9000, 9237, 6928},         // the cropped size counts too
        {0, 40000, 9000, 10, 3794, 16384},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        EffectiveLayerSize(c.w, c.h, c.croppedW, c.croppedH, w, h);
        EXPECT_EQ(w, c.expectW) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << " x " << c.h;
        // Widened before the multiplication, so sides that came out too large fail the check
        // instead of overflowing int.
        EXPECT_LE(std::int64_t(w) * h, kMaxLayerPixels);
    }
}

// What a layer draws is counted against the pixels its own picture stores:
// four times those are free, the rest counts towards the project's budget.
// Each layer counts as the box it is drawn into: its drawn size (a text
// layer by its record, never its placeholder picture) turned by its angle.
TEST(PhotoDataTest, LayersCountAsTheBoxTheyAreDrawnInto)
{
    // With a size of 0 the crop decides. Its edges are inclusive, so {0, 0, 9, 19} is 10 x 20 =
    // 200 pixels, while four times -1 takes the whole 400 x 300 picture, 120000 pixels.
    const struct {
        const char* name;
        std::int32_t w, h, angle;
        int pictureW, pictureH;
        PixelBox crop;
        bool text;
        // For a 16384 x 1 strip at 45 degrees each side of the box is 16385 times 0.7071, about
        // 11586. A strip of 16384 pixels thus counts as more than 134 million.
        std::int64_t box;
    } cases[] = {
        {"one pixel claiming 800 x 800", 800, 800, 0, 1, 1, {0, 0, 0, 0}, false, 640000},
        {"the cropped size kept", 0, 0, 0, 400, 300, {-1, -1, -1, -1}, false, 120000},
        {"a small crop kept", 0, 0, 0, 100, 100, {0, 0, 9, 19}, false, 200},
        {"text by its box, not its placeholder", 2000, 1000, 0, 100, 50, {-1, -1, -1, -1}, true, 2000000},
        {"a quarter turn swaps the sides", 300, 200, 90, 1, 1, {0, 0, 0, 0}, false, 60000},
        {"a thin layer at 45 degrees", 16384, 1, 45, 1, 1, {0, 0, 0, 0}, false, 11586LL * 11586},
        {"thin text at 45 degrees", 16384, 1, 45, 100, 50, {-1, -1, -1, -1}, true, 11586LL * 11586},
        {"an angle of -315 is 45", 16384, 1, -315, 1, 1, {0, 0, 0, 0}, false, 11586LL * 11586},
        {"past the caps: as drawn", INT_MAX, INT_MAX, 0, 1, 1, {0, 0, 0, 0}, false, 8000LL * 8000},
    };
    for (const auto& c : cases) {
        PhotoData r = DefaultPhotoData();
        r.Width = c.w;
        r.Height = c.h;
        r.Angle = c.angle;
        r.CropRect = c.crop;
        r.IsText = c.text;
        EXPECT_EQ(LayerDrawnBoxPixels(r, c.pictureW, c.pictureH), c.box) << c.name;
    }

    // At the full width of 16384 the pixel cap leaves 64000000 / 16384 = 3906 rows, so this size
    // is at the limit of both rules.
    EXPECT_TRUE(LayerSizeWithinCaps(kMaxLayerSide, kMaxLayerPixels / kMaxLayerSide));
    EXPECT_TRUE(LayerSizeWithinCaps(8000, 8000));
    EXPECT_FALSE(LayerSizeWithinCaps(8000, 8001));
    EXPECT_FALSE(LayerSizeWithinCaps(kMaxLayerSide + 1, 1));
    // A side of 0 is refused here although a record may hold it, so a record's 0 has to become the
    // cropped size before this check.
    EXPECT_FALSE(LayerSizeWithinCaps(0, 10));
}

// The budget is pooled over the project: the pixels every layer stores,
// the template's three included, earn drawing for all of them.
TEST(PhotoDataTest, AProjectIsCountedAsAWhole)
{
    struct Layer {
        std::int32_t w, h, angle;
        int pictureW, pictureH;
        bool text;
    };
    // Turns the short descriptions into records and lets CountProjectHolding add them up. The face
    // argument is a layer index, and -1 means there is none.
    auto count = [](const std::vector<Layer>& layers, int face) {
        std::vector<PhotoData> records;
        for (const Layer& l : layers) {
            PhotoData r = DefaultPhotoData();
            r.Width = l.w;
            r.Height = l.h;
            r.Angle = l.angle;
            r.IsText = l.text;
            records.push_back(r);
        }
        // Filled in a second loop because each holding keeps the address of a record, and records
        // may move its elements while it still grows.
        std::vector<LayerHolding> holdings;
        for (std::size_t i = 0; i < layers.size(); ++i)
            holdings.push_back(LayerHolding{&records[i], layers[i].pictureW, layers[i].pictureH});
        return CountProjectHolding(holdings, face);
    };
    // One such layer both stores and draws 48 million pixels.
    const Layer poster{8000, 6000, 0, 8000, 6000, false};
    // The three posters store 144 million pixels, which at four to one cover 576 million drawn
    // ones. The enlarged small pictures and texts that follow stay well below that, although they
    // store next to nothing.
    std::vector<Layer> posterLayers{poster, poster, poster,
                                    {8287, 5508, 0, 300, 200, false}, {7896, 5250, 0, 300, 200, false},
                                    {8714, 4357, 0, 100, 50, true},   {7221, 3610, 0, 100, 50, true}};
    // The captions are turned by 0, 20 and so on up to 100 degrees, so all but the first count as
    // a box larger than 2400 x 1200 pixels.
    for (int caption = 0; caption < 6; ++caption)
        posterLayers.push_back({2400, 1200, caption * 20, 100, 50, true});
    // Many photos from a camera on a large template.
    std::vector<Layer> album{poster, poster, poster};
    // Every second photo is turned by 10 degrees and then draws about 16.3 million pixels against
    // 12 million stored. That is far below the factor of four, so more photos of this kind do not
    // use up the budget.
    for (int photo = 0; photo < 30; ++photo)
        album.push_back({4000, 3000, photo % 2 ? 10 : 0, 4000, 3000, false});
    // The three small layers store only 360000 pixels together, so they earn almost nothing. A
    // single strip with its box of 134 million pixels is then enough to go over the budget.
    auto thin = [](int n, bool text) {
        const Layer small{400, 300, 0, 400, 300, false};
        std::vector<Layer> l{small, small, small};
        for (int i = 0; i < n; ++i)
            l.push_back({16384, 1, 45, text ? 100 : 1, text ? 50 : 1, text});
        return l;
    };
    const struct {
        const char* name;
        std::vector<Layer> layers;
        bool within;
    } cases[] = {
        {"the poster with its captions", posterLayers, true},
        {"thirty camera photos on a large template", album, true},
        {"one thin photo turned 45 degrees", thin(1, false), false},
        {"one thin text turned 45 degrees", thin(1, true), false},
        {"four thin photos", thin(4, false), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(count(c.layers, -1).withinBudget(), c.within) << c.name;

    // Without a face, the slot shows the template: layer 1 counts at least as
    // layer 0 does, however small its own record.
    std::vector<Layer> stretched{{16000, 3000, 0, 400, 300, false}, {1, 1, 0, 400, 300, false},
                                 {16000, 3000, 0, 400, 300, false}};
    // A layer of 16000 x 3000 draws 48 million pixels. Without a face three layers count that
    // much; with layer 1 as the face, two do and layer 1 adds its single pixel.
    EXPECT_EQ(count(stretched, -1).drawn, 3 * 48'000'000LL);
    EXPECT_EQ(count(stretched, 1).drawn, 2 * 48'000'000LL + 1);
}

TEST(PhotoDataTest, AnglesAreReducedWithoutOverflow)
{
    // The remainder by 360 is lifted into 0 to 359. INT_MIN leaves -128, and adding 360 gives 232;
    // negating INT_MIN first would overflow.
    const struct {
        std::int32_t stored;
        int expect;
    } cases[] = {{0, 0}, {359, 359}, {360, 0}, {-1, 359}, {-360, 0}, {725, 5}, {INT_MAX, 127}, {INT_MIN, 232}};
    for (const auto& c : cases)
        EXPECT_EQ(NormalizedAngle(c.stored), c.expect) << c.stored;
}

// Sizes a file of this program can hold: 0 and up to the larger of the side
// limit and the stored picture's longer side (a template's own size).
TEST(PhotoDataTest, RecordSizesAFileCanHold)
{
    // With a 1 x 1 picture the limit is kMaxLayerSide. With a 30000 x 2000 picture it is 30000, so
    // 30001 is refused. Negative values pass however low they are, because they are not taken as a
    // size.
    const struct {
        std::int32_t w, h;
        int pictureW, pictureH;
        bool possible;
    } cases[] = {
        {0, 0, 1, 1, true},
        {kMaxLayerSide, kMaxLayerSide, 1, 1, true},
        {kMaxLayerSide + 1, 10, 1, 1, false},
        {10, kMaxLayerSide + 1, 1, 1, false},
        {30000, 2000, 30000, 2000, true},
        {30001, 2000, 30000, 2000, false},
        {INT_MAX, INT_MAX, 1, 1, false},
        {-1, 10, 1, 1, true},      // keep the cropped size
        {10, INT_MIN, 1, 1, true},
    };
    for (const auto& c : cases) {
        PhotoData r = DefaultPhotoData();
        r.Width = c.w;
        r.Height = c.h;
        EXPECT_EQ(RecordSizesPossible(r, c.pictureW, c.pictureH), c.possible) << c.w << " x " << c.h;
    }
}

// A library record whose size an earlier crop left at the picture's size is
// drawn as its crop shows it; one that agrees with its crop is left alone.
TEST(PhotoDataTest, ALibraryRecordsSizeFollowsItsCrop)
{
    // The crop {125, 35, 522, 431} is 398 x 397 pixels with its edges included, and a record still
    // at 640 x 480 gets that size. At half the picture's size the crop is halved too: 320 x 480
    // becomes 160 x 240.
    const struct {
        const char* what;
        PixelBox crop;
        std::int32_t w, h;
        bool text;
        bool changed;
        std::int32_t outW, outH;
    } cases[] = {
        {"the picture's size left with a square crop", {125, 35, 522, 431}, 640, 480, false, true, 398, 397},
        {"half the picture's size left", {0, 0, 319, 479}, 320, 240, false, true, 160, 240},
        {"a size of its own proportions is what the record asks", {0, 0, 99, 99}, 100, 300, false, false, 100, 300},
        {"agrees with the crop", {0, 0, 399, 199}, 800, 400, false, false, 800, 400},
        {"agrees within rounding", {0, 0, 2, 1}, 6, 3, false, false, 6, 3},
        {"the whole picture", {-1, -1, -1, -1}, 640, 480, false, false, 640, 480},
        {"no size stored: follows the crop", {0, 0, 99, 99}, 0, 0, false, false, 0, 0},
        {"a text layer", {0, 0, 99, 99}, 640, 480, true, false, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoData r = TemplateDefaultPhotoData();
        r.CropRect = c.crop;
        r.Width = c.w;
        r.Height = c.h;
        r.IsText = c.text;
        // The picture is 640 x 480 in each row, so a recorded size can be compared with the
        // uncropped proportions.
        EXPECT_EQ(FitRecordSizeToCrop(r, 640, 480), c.changed);
        EXPECT_EQ(r.Width, c.outW);
        EXPECT_EQ(r.Height, c.outH);
        // The crop is what the size is fitted to, so it must come out as it went in.
        EXPECT_EQ(r.CropRect, c.crop);
        if (c.changed)
            EXPECT_DOUBLE_EQ(r.Aspect, double(c.outW) / c.outH);
    }
}

TEST(PhotoDataTest, LimitsForValuesFromFiles)
{
    // The picture is 100 x 50, so its inclusive edges are 99 and 49. A crop that shares no pixel
    // with it, or whose edges are reversed, gives the whole picture and not an empty rectangle.
    const struct {
        PixelBox crop;
        int l, t, r, b;
    } crops[] = {
        {{-1, -1, -1, -1}, 0, 0, 99, 49},       // unset: whole picture
        {{10, 5, 19, 14}, 10, 5, 19, 14},       // inside
        {{-20, -20, 200, 200}, 0, 0, 99, 49},   // larger: intersected
        {{90, 40, 500, 500}, 90, 40, 99, 49},   // partly outside
        {{150, 60, 160, 70}, 0, 0, 99, 49},     // entirely outside
        {{30, 30, 10, 10}, 0, 0, 99, 49},       // reversed
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0, 99, 49},
    };
    for (const auto& c : crops) {
        const imaging::Rect r = EffectiveCropRect(c.crop, 100, 50);
        EXPECT_EQ(r.left, c.l);
        EXPECT_EQ(r.top, c.t);
        EXPECT_EQ(r.right, c.r);
        EXPECT_EQ(r.bottom, c.b);
    }
    // A picture without pixels has no whole to fall back to, so the result is empty.
    EXPECT_TRUE(EffectiveCropRect(PixelBox{-1, -1, -1, -1}, 0, 0).isEmpty());

    // Hue is a circle, so values outside -180 to 180 wrap round: 181 - 360 is -179 and -190 + 360
    // is 170. Both ends stay as they are, and INT_MIN leaves the remainder -128.
    const struct {
        std::int32_t in;
        int hue;
    } hues[] = {{0, 0}, {180, 180}, {-180, -180}, {181, -179}, {360, 0}, {-190, 170}, {INT_MIN, -128}, {INT_MAX, 127}};
    for (const auto& h : hues)
        EXPECT_EQ(WrappedHue(h.in), h.hue) << h.in;
    // Colour offsets and the edge blur stop at their limits and do not wrap as hue does, so 250
    // becomes 100.
    EXPECT_EQ(ClampedColourOffset(INT_MIN), -100);
    EXPECT_EQ(ClampedColourOffset(250), 100);
    EXPECT_EQ(ClampedEdgeBlur(-3), 0);
    EXPECT_EQ(ClampedEdgeBlur(INT_MAX), kMaxEdgeBlur);
}

} // namespace
