#pragma once
// The layer record: how one layer of a composition is made from its source
// picture. The in-memory layout equals the stored layout (side and project
// files keep the record byte for byte), but records are read and written
// field by field in little-endian order so that nothing depends on the host.

#include "imaging/Image.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

inline constexpr int kRecordTextBytes = 512;   // fixed text buffer, zero-terminated
inline constexpr int kTextDataSize = 1056;
inline constexpr int kPhotoDataSize = 1656;

// Rectangle in pixels, Right and Bottom inclusive (the last column and row).
struct PixelBox {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    imaging::Rect toRect() const { return imaging::Rect{Left, Top, Right, Bottom}; }
    bool operator==(const PixelBox&) const = default;
};
static_assert(sizeof(PixelBox) == 16);

// Text attributes of a text layer.
struct TextData {
    char Text[kRecordTextBytes] = {};
    char FontName[kRecordTextBytes] = {};
    std::int32_t Color = 0;       // 0x00BBGGRR
    std::int32_t Size = 0;        // points
    std::int32_t Style = 0;       // 1 bold, 2 italic, 4 underline
    std::int32_t Alignment = 0;   // 0 left, 1 centre, 2 right
    bool Shadow = false;
    std::uint8_t Reserved1[3] = {};
    std::int32_t ShadowColor = 0; // 0x00BBGGRR
    std::int32_t ShadowX = 0;
    std::int32_t ShadowY = 0;

    QString text() const;
    void setText(const QString& s);
    QString fontName() const;
    void setFontName(const QString& s);

    bool operator==(const TextData&) const = default;
};

struct PhotoData {
    std::int32_t Reserved = 0;       // carried along unchanged
    std::int32_t Angle = 0;          // whole degrees, counter-clockwise
    std::int32_t X = 0;              // left edge in composition pixels
    std::int32_t Y = 0;              // top edge
    std::int32_t Width = 0;          // displayed size before rotation
    std::int32_t Height = 0;
    double Aspect = 0.0;             // Width / Height
    std::int32_t RotationCenterX = 0;
    std::int32_t RotationCenterY = 0;
    std::int32_t BaseAngle = 0;
    char FileName[kRecordTextBytes] = {};
    std::int32_t Brightness = 0;     // -100..100
    std::int32_t Contrast = 0;       // -100..100
    std::int32_t Saturation = 0;     // -100..100
    std::int32_t Hue = 0;            // -180..180
    bool FlipH = false;
    std::uint8_t Reserved2[3] = {};
    PixelBox CropRect;               // source pixels; -1,-1,-1,-1 = not set
    bool IsText = false;
    std::uint8_t Reserved3[3] = {};
    TextData TextInfo;
    std::int32_t EdgeBlur = 0;       // mask softness, radius EdgeBlur x 0.1

    QString fileName() const;
    void setFileName(const QString& s);

    bool operator==(const PhotoData&) const = default;
};

static_assert(sizeof(TextData) == kTextDataSize);
static_assert(offsetof(TextData, FontName) == 512);
static_assert(offsetof(TextData, Color) == 1024);
static_assert(offsetof(TextData, Size) == 1028);
static_assert(offsetof(TextData, Style) == 1032);
static_assert(offsetof(TextData, Alignment) == 1036);
static_assert(offsetof(TextData, Shadow) == 1040);
static_assert(offsetof(TextData, ShadowColor) == 1044);
static_assert(offsetof(TextData, ShadowX) == 1048);
static_assert(offsetof(TextData, ShadowY) == 1052);

static_assert(sizeof(PhotoData) == kPhotoDataSize);
static_assert(offsetof(PhotoData, Angle) == 4);
static_assert(offsetof(PhotoData, X) == 8);
static_assert(offsetof(PhotoData, Y) == 12);
static_assert(offsetof(PhotoData, Width) == 16);
static_assert(offsetof(PhotoData, Height) == 20);
static_assert(offsetof(PhotoData, Aspect) == 24);
static_assert(offsetof(PhotoData, RotationCenterX) == 32);
static_assert(offsetof(PhotoData, RotationCenterY) == 36);
static_assert(offsetof(PhotoData, BaseAngle) == 40);
static_assert(offsetof(PhotoData, FileName) == 44);
static_assert(offsetof(PhotoData, Brightness) == 556);
static_assert(offsetof(PhotoData, Contrast) == 560);
static_assert(offsetof(PhotoData, Saturation) == 564);
static_assert(offsetof(PhotoData, Hue) == 568);
static_assert(offsetof(PhotoData, FlipH) == 572);
static_assert(offsetof(PhotoData, CropRect) == 576);
static_assert(offsetof(PhotoData, IsText) == 592);
static_assert(offsetof(PhotoData, TextInfo) == 596);
static_assert(offsetof(PhotoData, EdgeBlur) == 1652);

// The editor's default record (text size 18) and the side file's (size 12).
TextData DefaultTextData();
PhotoData DefaultPhotoData();
TextData TemplateDefaultTextData();
PhotoData TemplateDefaultPhotoData();

// Stored form, exactly kPhotoDataSize bytes. Reserved bytes are written as
// zeros (PhotoData::Reserved is kept as it is); on reading, any non-zero flag
// byte is on and every text buffer is cut to 511 bytes.
void WritePhotoData(const PhotoData& record, unsigned char* out);
PhotoData ReadPhotoData(const unsigned char* in);
QByteArray PhotoDataBytes(const PhotoData& record);

// Text buffers hold UTF-8, cut to 511 bytes at a character boundary. A buffer
// that is not valid UTF-8 (text from older files) reads as Windows-1252.
QString RecordText(const char (&buffer)[kRecordTextBytes]);
void SetRecordText(char (&buffer)[kRecordTextBytes], const QString& text);
// Stores raw bytes (cut as above) into a buffer; the rest is zero-filled.
void SetRecordBytes(char (&buffer)[kRecordTextBytes], const QByteArray& bytes);
// File-name part of a stored path, split on both "\" and "/".
QString RecordFileNamePart(const QString& path);

// Limits applied wherever a record's values are used (records are taken as
// stored, so a file may hold anything).
inline constexpr int kMaxLayerSide = 16384;
inline constexpr int kMaxEdgeBlur = 50;
// Crop rectangle intersected with a w x h picture; unset, empty or outside
// gives the whole picture.
imaging::Rect EffectiveCropRect(const PixelBox& crop, int w, int h);
// No rendered layer has more pixels than this, whatever size a record read
// from a file claims.
inline constexpr std::int64_t kMaxLayerPixels = 64'000'000;
// The displayed size a record gives a layer whose cropped picture is
// croppedWidth x croppedHeight: the stored sides, a side <= 0 keeping the
// cropped side. A size within the caps (LayerSizeWithinCaps) is drawn
// exactly as stored; beyond them each side is limited to kMaxLayerSide, and a
// size of more than kMaxLayerPixels is shrunk keeping the proportions asked
// for (40000 x 30000 gives 9237 x 6928).
void EffectiveLayerSize(std::int32_t storedWidth, std::int32_t storedHeight, int croppedWidth, int croppedHeight,
                        int& width, int& height);
// The size a layer of this record is drawn at, before it is turned, on a
// stored picture of pictureWidth x pictureHeight: EffectiveLayerSize of the
// record's size and the picture's crop (a text layer: the whole picture).
void DrawnLayerSize(const PhotoData& record, int pictureWidth, int pictureHeight, int& width, int& height);
// Whether w x h is within the caps of a layer: 1..kMaxLayerSide a side and
// at most kMaxLayerPixels in all. The size handles and Bigger never take a
// layer past them, and a size within them is drawn exactly as stored.
bool LayerSizeWithinCaps(std::int64_t w, std::int64_t h);
// Whether the record asks for a size past the caps of a layer on a stored
// picture of pictureWidth x pictureHeight, so that the layer is drawn smaller
// than its record says. Earlier releases could save such records.
bool RecordAsksPastLayerCaps(const PhotoData& record, int pictureWidth, int pictureHeight);

// A library picture's record as its crop shows it. A record whose size keeps
// the whole picture's proportions but not its crop's (a crop that left the
// size the picture had before it) is given the crop's size at the scale the
// stored size gives the whole picture. Any other size, and a side <= 0 (it
// follows the crop already), is left as stored. Returns whether it changed.
bool FitRecordSizeToCrop(PhotoData& record, int pictureWidth, int pictureHeight);

// An angle in whole degrees reduced to 0..359 (any int32, no overflow).
int NormalizedAngle(std::int32_t angle);
// Whether a record's values are ones this program could have written for a
// layer whose stored picture (or side-file mask) is pictureWidth x
// pictureHeight: a displayed side is at most the larger of kMaxLayerSide and
// the picture's longer side (a template's record takes the picture's own
// size); a side <= 0 keeps the cropped size. A file holding a larger side is
// damaged and is refused before any of its pixels are read.
bool RecordSizesPossible(const PhotoData& record, int pictureWidth, int pictureHeight);
// The size a composed picture of w x h is made at: w x h itself when it fits
// the limits of a picture (kMaxLayerSide a side, imaging::kMaxPixels in all),
// else the largest size within them with the same proportions (empty for a
// side <= 0).
QSize MadeOutputSize(std::int64_t w, std::int64_t h);
int ClampedEdgeBlur(std::int32_t edgeBlur);       // 0..50
int WrappedHue(std::int32_t hue);                 // -180..180
int ClampedColourOffset(std::int32_t value);      // -100..100
// A layer's position from its record, kept within +-kMaxLayerPosition so that
// a position plus any layer size stays far inside an int.
constexpr int kMaxLayerPosition = 1 << 24;
int ClampedLayerPosition(std::int32_t value);
// Copies the four colour fields (brightness, contrast, saturation, hue).
inline void TakeColours(PhotoData& target, const PhotoData& from)
{
    target.Brightness = from.Brightness;
    target.Contrast = from.Contrast;
    target.Saturation = from.Saturation;
    target.Hue = from.Hue;
}
