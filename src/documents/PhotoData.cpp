/*
 * Converts photo and text records to and from a fixed byte layout and derives usable values from
 * the numbers in them. Writer and reader spell out the same offsets, so a change to one needs the
 * same change in the other. Numbers are stored and read as they are; limits on sizes, crops,
 * angles and colours are applied by separate functions, and only FitRecordSizeToCrop alters a
 * record. Texts go through SetRecordBytes, which keeps each buffer terminated and zero-filled
 * behind the text.
 */
#include "documents/PhotoData.h"

#include "documents/BinaryIO.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// True when the n bytes at s are well-formed UTF-8 (no overlong forms, no
// surrogates).
bool IsValidUtf8(const unsigned char* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // C0 and C1 could only begin overlong forms and bytes from F5 up only values past
        // 0x10FFFF, so they fall through to the refusal. That is why two-byte forms need no range
        // check below.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused before its missing bytes would be
        // read.
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Now that the value is known, overlong forms (E0 80 80 gives 0), surrogates and values
        // past 0x10FFFF can be told apart from good ones.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

// Windows-1252 code points of the bytes 0x80..0x9F (the rest equals Latin-1).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString FromCp1252(const unsigned char* s, std::size_t n)
{
    QString out;
    out.reserve(qsizetype(n));
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = s[i];
        // Byte 0x80 takes table entry 0, 0x20AC; a byte outside the table's range, such as 0xE9,
        // is its own code point.
        out.append(QChar(c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : char16_t(c)));
    }
    return out;
}

std::size_t BufferLength(const char (&buffer)[kRecordTextBytes])
{
    const void* end = std::memchr(buffer, 0, kRecordTextBytes);
    // A buffer without a zero byte counts as full, so the search never runs past its end.
    return end ? std::size_t(static_cast<const char*>(end) - buffer) : std::size_t(kRecordTextBytes);
}

TextData MakeTextData(int size)
{
    TextData t;
    SetRecordBytes(t.Text, QByteArrayLiteral("Double Click To Edit Text"));
    SetRecordBytes(t.FontName, QByteArrayLiteral("Arial"));
    t.Color = 0x00FFFFFF;
    t.Size = size;
    t.Style = 1;
    t.Alignment = 1;
    t.Shadow = true;
    t.ShadowColor = 0;
    t.ShadowX = 1;
    t.ShadowY = 1;
    return t;
}

PhotoData MakePhotoData(const TextData& text)
{
    PhotoData p;
    // A crop of all -1 lies outside every picture, and EffectiveCropRect answers such a crop with
    // the whole picture.
    p.CropRect = PixelBox{-1, -1, -1, -1};
    p.TextInfo = text;
    p.EdgeBlur = 16;
    return p;
}

void PutText(unsigned char* out, const char (&buffer)[kRecordTextBytes])
{
    // Always terminated: the last byte of a buffer is written as zero.
    std::memcpy(out, buffer, kRecordTextBytes - 1);
    out[kRecordTextBytes - 1] = 0;
}

void GetText(char (&buffer)[kRecordTextBytes], const unsigned char* in)
{
    const void* end = std::memchr(in, 0, kRecordTextBytes);
    // A field without a terminator is taken at full length; SetRecordBytes then shortens it to
    // leave room for the zero.
    const std::size_t n = end ? std::size_t(static_cast<const unsigned char*>(end) - in) : kRecordTextBytes;
    SetRecordBytes(buffer, QByteArray(reinterpret_cast<const char*>(in), qsizetype(n)));
}

void WriteTextData(const TextData& t, unsigned char* out)
{
    using namespace binio;
    PutText(out + 0, t.Text);
    PutText(out + 512, t.FontName);
    PutI32(out + 1024, t.Color);
    PutI32(out + 1028, t.Size);
    PutI32(out + 1032, t.Style);
    PutI32(out + 1036, t.Alignment);
    out[1040] = t.Shadow ? 1 : 0;
    // The three bytes after the flag are written as zero so that equal records give equal bytes
    // and the next number stays at 1044.
    out[1041] = out[1042] = out[1043] = 0;
    PutI32(out + 1044, t.ShadowColor);
    PutI32(out + 1048, t.ShadowX);
    PutI32(out + 1052, t.ShadowY);
}

TextData ReadTextData(const unsigned char* in)
{
    using namespace binio;
    TextData t;
    GetText(t.Text, in + 0);
    GetText(t.FontName, in + 512);
    t.Color = GetI32(in + 1024);
    t.Size = GetI32(in + 1028);
    t.Style = GetI32(in + 1032);
    t.Alignment = GetI32(in + 1036);
    // Any non-zero byte reads as true, although the writer stores only 0 or 1.
    t.Shadow = in[1040] != 0;
    t.ShadowColor = GetI32(in + 1044);
    t.ShadowX = GetI32(in + 1048);
    t.ShadowY = GetI32(in + 1052);
    return t;
}

} // namespace

QString TextData::text() const { return RecordText(Text); }
void TextData::setText(const QString& s) { SetRecordText(Text, s); }
QString TextData::fontName() const { return RecordText(FontName); }
void TextData::setFontName(const QString& s) { SetRecordText(FontName, s); }
QString PhotoData::fileName() const { return RecordText(FileName); }
void PhotoData::setFileName(const QString& s) { SetRecordText(FileName, s); }

TextData DefaultTextData() { return MakeTextData(18); }
PhotoData DefaultPhotoData() { return MakePhotoData(DefaultTextData()); }
TextData TemplateDefaultTextData() { return MakeTextData(12); }
PhotoData TemplateDefaultPhotoData() { return MakePhotoData(TemplateDefaultTextData()); }

// The caller provides kPhotoDataSize bytes at out. The text record starts at 596 and takes 1056
// bytes, so it ends at 1652, where EdgeBlur follows; a field added in between would shift
// everything behind it.
void WritePhotoData(const PhotoData& p, unsigned char* out)
{
    using namespace binio;
    PutI32(out + 0, p.Reserved);
    PutI32(out + 4, p.Angle);
    PutI32(out + 8, p.X);
    PutI32(out + 12, p.Y);
    PutI32(out + 16, p.Width);
    PutI32(out + 20, p.Height);
    PutF64(out + 24, p.Aspect);
    PutI32(out + 32, p.RotationCenterX);
    PutI32(out + 36, p.RotationCenterY);
    PutI32(out + 40, p.BaseAngle);
    PutText(out + 44, p.FileName);
    PutI32(out + 556, p.Brightness);
    PutI32(out + 560, p.Contrast);
    PutI32(out + 564, p.Saturation);
    PutI32(out + 568, p.Hue);
    out[572] = p.FlipH ? 1 : 0;
    out[573] = out[574] = out[575] = 0;
    PutI32(out + 576, p.CropRect.Left);
    PutI32(out + 580, p.CropRect.Top);
    PutI32(out + 584, p.CropRect.Right);
    PutI32(out + 588, p.CropRect.Bottom);
    out[592] = p.IsText ? 1 : 0;
    out[593] = out[594] = out[595] = 0;
    WriteTextData(p.TextInfo, out + 596);
    PutI32(out + 1652, p.EdgeBlur);
}

// Reads the offsets that WritePhotoData fills and checks no length, so in must hold a whole
// record. Values come back unchecked; sizes and crop may be negative or huge until the functions
// further down limit them.
PhotoData ReadPhotoData(const unsigned char* in)
{
    using namespace binio;
    PhotoData p;
    p.Reserved = GetI32(in + 0);
    p.Angle = GetI32(in + 4);
    p.X = GetI32(in + 8);
    p.Y = GetI32(in + 12);
    p.Width = GetI32(in + 16);
    p.Height = GetI32(in + 20);
    p.Aspect = GetF64(in + 24);
    p.RotationCenterX = GetI32(in + 32);
    p.RotationCenterY = GetI32(in + 36);
    p.BaseAngle = GetI32(in + 40);
    GetText(p.FileName, in + 44);
    p.Brightness = GetI32(in + 556);
    p.Contrast = GetI32(in + 560);
    p.Saturation = GetI32(in + 564);
    p.Hue = GetI32(in + 568);
    p.FlipH = in[572] != 0;
    p.CropRect = PixelBox{GetI32(in + 576), GetI32(in + 580), GetI32(in + 584), GetI32(in + 588)};
    p.IsText = in[592] != 0;
    p.TextInfo = ReadTextData(in + 596);
    p.EdgeBlur = GetI32(in + 1652);
    return p;
}

QByteArray PhotoDataBytes(const PhotoData& record)
{
    QByteArray out(kPhotoDataSize, '\0');
    WritePhotoData(record, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QString RecordText(const char (&buffer)[kRecordTextBytes])
{
    // The last byte is never taken as text, even when the buffer holds no terminator.
    const std::size_t n = std::min<std::size_t>(BufferLength(buffer), kRecordTextBytes - 1);
    const auto* s = reinterpret_cast<const unsigned char*>(buffer);
    // Plain ASCII reads the same either way. Text with a lone 0xE9 is not valid UTF-8 and is
    // therefore read as Windows-1252, where that byte is an e with an acute accent.
    if (IsValidUtf8(s, n))
        return QString::fromUtf8(buffer, qsizetype(n));
    return FromCp1252(s, n);
}

void SetRecordBytes(char (&buffer)[kRecordTextBytes], const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    std::size_t n = std::size_t(bytes.size());
    // Text ends at an embedded zero, since a reader of the buffer would stop there too.
    if (const void* nul = std::memchr(s, 0, n))
        n = std::size_t(static_cast<const unsigned char*>(nul) - s);
    if (n > kRecordTextBytes - 1) {
        const bool utf8 = IsValidUtf8(s, n);
        n = kRecordTextBytes - 1;
        // Step back over continuation bytes so no character is split.
        if (utf8) {
            // If a two-byte character lies at 510 and 511, s[511] is a continuation byte, so n
            // drops to 510 and the character is left out whole. Other encodings skip this, because
            // there such a byte can be a character of its own.
            while (n > 0 && (s[n] & 0xC0) == 0x80)
                --n;
        }
    }
    // Clearing first supplies the terminator and removes what a longer earlier text left behind.
    std::memset(buffer, 0, kRecordTextBytes);
    std::memcpy(buffer, s, n);
}

void SetRecordText(char (&buffer)[kRecordTextBytes], const QString& text)
{
    SetRecordBytes(buffer, text.toUtf8());
}

QString RecordFileNamePart(const QString& path)
{
    // Both separators count, whichever comes last. Without one both searches give -1, and mid(0)
    // returns the whole name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

imaging::Rect EffectiveCropRect(const PixelBox& crop, int w, int h)
{
    const imaging::Rect whole{0, 0, w - 1, h - 1};
    if (w <= 0 || h <= 0)
        return imaging::Rect{0, 0, -1, -1};
    // Edges are inclusive: in a picture 100 wide, a crop from 20 to 150 becomes 20 to 99, which is
    // 80 columns.
    const imaging::Rect r{std::max(crop.Left, 0), std::max(crop.Top, 0), std::min(crop.Right, w - 1),
                          std::min(crop.Bottom, h - 1)};
    // A crop that is unset, inverted or entirely outside the picture means no crop.
    if (r.isEmpty())
        return whole;
    return r;
}

void EffectiveLayerSize(std::int32_t storedWidth, std::int32_t storedHeight, int croppedWidth, int croppedHeight,
                        int& width, int& height)
{
    auto side = [](std::int32_t stored, int cropped) {
        // A stored side of 0 or less stands for the cropped side, which may itself be 0; both
        // kinds are held to the per-side limit.
        return stored <= 0 ? std::clamp(cropped, 0, kMaxLayerSide) : std::min<int>(stored, kMaxLayerSide);
    };
    width = side(storedWidth, croppedWidth);
    height = side(storedHeight, croppedHeight);
    if (std::int64_t(width) * height <= kMaxLayerPixels)
        return;
    // The proportions asked for, before the per-side limit.
    const double askedW = storedWidth > 0 ? double(storedWidth) : double(std::max(croppedWidth, 1));
    const double askedH = storedHeight > 0 ? double(storedHeight) : double(std::max(croppedHeight, 1));
    // The square root spreads the reduction over both sides: four times the allowed pixels halves
    // each side.
    const double scale = std::sqrt(double(kMaxLayerPixels) / (askedW * askedH));
    width = std::clamp(int(std::floor(askedW * scale)), 1, kMaxLayerSide);
    height = std::clamp(int(std::floor(askedH * scale)), 1, kMaxLayerSide);
    // Rounding never takes the product over the cap.
    while (std::int64_t(width) * height > kMaxLayerPixels)
        (width >= height ? width : height) -= 1;
}

namespace {

// The picture's crop a record draws from (a text layer: the whole picture).
void CroppedSize(const PhotoData& record, int pictureWidth, int pictureHeight, int& cw, int& ch)
{
    cw = std::max(pictureWidth, 0);
    ch = std::max(pictureHeight, 0);
    if (!record.IsText) {
        // The crop is measured against the picture's real size, so a record's crop edges cannot
        // yield more than the picture has.
        const imaging::Rect crop = EffectiveCropRect(record.CropRect, cw, ch);
        cw = crop.isEmpty() ? 0 : crop.width();
        ch = crop.isEmpty() ? 0 : crop.height();
    }
}

} // namespace

void DrawnLayerSize(const PhotoData& record, int pictureWidth, int pictureHeight, int& width, int& height)
{
    int cw = 0, ch = 0;
    CroppedSize(record, pictureWidth, pictureHeight, cw, ch);
    EffectiveLayerSize(record.Width, record.Height, cw, ch, width, height);
}

bool RecordAsksPastLayerCaps(const PhotoData& record, int pictureWidth, int pictureHeight)
{
    int cw = 0, ch = 0;
    CroppedSize(record, pictureWidth, pictureHeight, cw, ch);
    const std::int64_t w = record.Width > 0 ? record.Width : cw;
    const std::int64_t h = record.Height > 0 ? record.Height : ch;
    // Sides below 1 are ruled out first, because LayerSizeWithinCaps refuses them as well and an
    // empty layer is not one that asks for too much.
    return w > 0 && h > 0 && !LayerSizeWithinCaps(w, h);
}

namespace {

// Whether w x h and cw x ch have the same proportions, allowing for the
// rounding of sides scaled to whole pixels.
bool SameProportions(std::int64_t w, std::int64_t h, std::int64_t cw, std::int64_t ch)
{
    // Cross products compare the ratios without dividing. For 100 x 67 against 300 x 200 the
    // difference is 20000 - 20100 = -100, well within the tolerance of 600.
    return std::llabs(w * ch - h * cw) <= 2 * std::max({w, h, cw, ch});
}

} // namespace

bool FitRecordSizeToCrop(PhotoData& record, int pictureWidth, int pictureHeight)
{
    // Text layers have no crop, and a side of 0 or less already follows the cropped size, so
    // neither needs fitting.
    if (record.IsText || record.Width <= 0 || record.Height <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return false;
    int cw = 0, ch = 0;
    CroppedSize(record, pictureWidth, pictureHeight, cw, ch);
    if (cw <= 0 || ch <= 0 || SameProportions(record.Width, record.Height, cw, ch))
        return false;
    // Only the whole picture's proportions are the mark of a size a crop left
    // behind; any other size is what the record asks for and is kept.
    if (!SameProportions(record.Width, record.Height, pictureWidth, pictureHeight))
        return false;
    // The width gives the scale for both sides. A 400 x 300 picture cropped to 200 x 300 with a
    // record of 200 x 150 has scale 0.5 and becomes 100 x 150. A second call then finds the crop's
    // proportions and changes nothing.
    const double scale = double(record.Width) / pictureWidth;
    auto side = [scale](int cropped) {
        return int(std::clamp<long long>(std::llround(cropped * scale), 1, kMaxLayerSide));
    };
    record.Width = side(cw);
    record.Height = side(ch);
    record.Aspect = double(record.Width) / record.Height;
    return true;
}

bool LayerSizeWithinCaps(std::int64_t w, std::int64_t h)
{
    // The sides are checked before they are multiplied, so the product cannot overflow even for
    // extreme arguments.
    return w >= 1 && h >= 1 && w <= kMaxLayerSide && h <= kMaxLayerSide && w * h <= kMaxLayerPixels;
}

int NormalizedAngle(std::int32_t angle)
{
    const int a = int(angle % 360); // -359..359, no overflow for any int32
    // C++ keeps the sign of the dividend, so -90 stays -90 after the remainder and becomes 270
    // here.
    return a < 0 ? a + 360 : a;
}

bool RecordSizesPossible(const PhotoData& record, int pictureWidth, int pictureHeight)
{
    const std::int64_t largest = std::max({std::int64_t(kMaxLayerSide), std::int64_t(pictureWidth),
                                           std::int64_t(pictureHeight)});
    // A side <= 0 means "keep the cropped size": it costs nothing beyond the
    // stored picture, so only a side larger than any file of ours holds is refused.
    auto possible = [&](std::int32_t side) { return side <= largest; };
    return possible(record.Width) && possible(record.Height);
}

QSize MadeOutputSize(std::int64_t w, std::int64_t h)
{
    if (w <= 0 || h <= 0)
        return QSize();
    // The largest scale (at most 1) at which both sides and the pixel count fit.
    double scale = std::min({1.0, double(kMaxLayerSide) / w, double(kMaxLayerSide) / h});
    scale = std::min(scale, std::sqrt(double(imaging::kMaxPixels) / (double(w) * double(h))));
    // Nothing is enlarged. At scale 1 both sides are within kMaxLayerSide, so narrowing them to
    // int loses nothing.
    if (scale >= 1.0)
        return QSize(int(w), int(h));
    // The lower limit of 1 keeps the short side of a very long, thin picture from rounding to
    // nothing.
    int mw = int(std::clamp<long>(std::lround(double(w) * scale), 1, kMaxLayerSide));
    int mh = int(std::clamp<long>(std::lround(double(h) * scale), 1, kMaxLayerSide));
    // Rounding up can put the product just over the pixel limit; taking from the longer side
    // disturbs the proportions least.
    while (std::int64_t(mw) * mh > imaging::kMaxPixels) {
        if (mw >= mh)
            --mw;
        else
            --mh;
    }
    return QSize(mw, mh);
}

int ClampedEdgeBlur(std::int32_t edgeBlur) { return std::clamp<std::int32_t>(edgeBlur, 0, kMaxEdgeBlur); }

int WrappedHue(std::int32_t hue)
{
    int h = int(hue % 360); // -359..359
    // Brings the hue into -180..180: 270 becomes -90 and -200 becomes 160, while 180 and -180 both
    // stay as they are.
    if (h > 180)
        h -= 360;
    else if (h < -180)
        h += 360;
    return h;
}

int ClampedColourOffset(std::int32_t value) { return std::clamp<std::int32_t>(value, -100, 100); }
int ClampedLayerPosition(std::int32_t value)
{
    return std::clamp<std::int32_t>(value, -kMaxLayerPosition, kMaxLayerPosition);
}
