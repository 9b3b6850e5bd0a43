#include "editor/TextRender.h"

#include "editor/FontAliases.h"
#include "imaging/Geometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// 96 dots per inch in dots per metre, so point sizes become pixels as on the
// systems the records come from (18 points = 24 pixels).
constexpr int kDotsPerMetre = 3780;

void SetDpi(QImage& image)
{
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
}

// Draws s in r with the pen colour c, cut at r's edges.
void DrawTextIn(QPainter& p, const QRectF& r, const QString& s, const QTextOption& option, const QColor& c)
{
    if (!(r.width() > 0 && r.height() > 0))
        return;
    p.save();
    p.setClipRect(r);
    p.setPen(c);
    p.drawText(r, s, option);
    p.restore();
}

Qt::Alignment HorizontalAlignment(std::int32_t alignment)
{
    switch (alignment) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// Qt lays out one drawText call in one direction. The text takes the
// direction of its first paragraph (from its first strong character, as the
// dialog's memo decides for each of its lines); a paragraph of the other
// direction is wrapped in an embedding (RLE or LRE ... PDF) so that it reads
// in its own direction too.
QString WithParagraphDirections(const QString& text, bool& rightToLeft)
{
    const QList<QStringView> paragraphs = QStringView(text).split(QLatin1Char('\n'));
    rightToLeft = paragraphs.first().isRightToLeft();
    QString out;
    out.reserve(text.size() + 2 * paragraphs.size());
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        const QStringView p = paragraphs[i];
        const bool own = p.isRightToLeft();
        if (own != rightToLeft)
            out += QChar(own ? 0x202B : 0x202A);
        out += p;
        if (own != rightToLeft)
            out += QChar(0x202C);
    }
    return out;
}

// The font a text record is drawn with; a null font when none is drawn (no
// such family, or a size of 0 or less).
std::optional<QFont> TextFont(const TextData& text)
{
    if (text.Size <= 0)
        return std::nullopt;
    const QString family = ResolveFontFamily(text.fontName());
    if (family.isEmpty())
        return std::nullopt;
    QFont font(family);
    font.setPointSizeF(std::min<int>(text.Size, kMaxTextPoints));
    font.setBold(text.Style & 1);
    font.setItalic(text.Style & 2);
    font.setUnderline(text.Style & 4);
    // Grey-level edges only: colour and alpha must cover the same pixels.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

// The record's text as it is laid out: line breaks as '\n', paragraphs of
// the other direction embedded; rightToLeft is the direction of the whole.
QString LaidOutText(const TextData& text, bool& rightToLeft)
{
    QString s = text.text();
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Right-to-left text reads as in the dialog, while left, centre and
    // right keep meaning what the alignment buttons show.
    return WithParagraphDirections(s, rightToLeft);
}

QTextOption TextOption(const TextData& text, bool rightToLeft)
{
    QTextOption option(HorizontalAlignment(text.Alignment) | Qt::AlignAbsolute | Qt::AlignBottom);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Room left around text that is measured to fit, for the edges of glyphs
// that reach past their advance.
constexpr int kTextMargin = 2;

// The smallest layer of at least minWidth x minHeight in which the text, as
// RenderTextLayer lays it out, is drawn whole: no word broken, no line
// reaching an edge (centred text keeps the margin on both sides).
QSize TextBox(const TextData& text, int minWidth, int minHeight)
{
    const std::optional<QFont> font = TextFont(text);
    if (!font)
        return QSize(minWidth, minHeight);
    bool rightToLeft = false;
    const QString s = LaidOutText(text, rightToLeft);
    const QTextOption option = TextOption(text, rightToLeft);
    QImage probe(1, 1, QImage::Format_RGB32);
    SetDpi(probe);
    const QFontMetricsF metrics(*font, &probe);
    qreal widestWord = 0;
    for (const QString& word : s.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widestWord = std::max({widestWord, metrics.horizontalAdvance(word), metrics.boundingRect(word).right()});
    const int sx = std::abs(text.ShadowX), sy = std::abs(text.ShadowY);
    const int spare = sx + 2 * kTextMargin;
    int width = std::max(minWidth, int(std::ceil(widestWord)) + spare);
    QPainter p(&probe);
    p.setFont(*font);
    QRectF laidOut;
    // A wider box can take a word up from the next line, making that line
    // the widest; the widths only grow, up to the text on one line a
    // paragraph.
    for (int round = 0; round < 64 && width < kMaxLayerSide; ++round) {
        laidOut = p.boundingRect(QRectF(0, 0, width - sx, kMaxLayerSide), s, option);
        const int needed = int(std::ceil(laidOut.width())) + spare;
        if (needed <= width)
            break;
        width = needed;
    }
    width = std::clamp(width, 1, kMaxLayerSide);
    const int height =
        std::clamp(std::max(minHeight, int(std::ceil(laidOut.height())) + sy + 2 * kTextMargin), 1, kMaxLayerSide);
    return QSize(width, height);
}

} // namespace

std::uint32_t ColorToArgb(int alpha, std::int32_t color)
{
    const std::uint32_t c = std::uint32_t(color);
    const std::uint32_t r = c & 0xFFu, g = (c >> 8) & 0xFFu, b = (c >> 16) & 0xFFu;
    return (std::uint32_t(std::clamp(alpha, 0, 255)) << 24) | (r << 16) | (g << 8) | b;
}

QColor ColorFromRecord(std::int32_t color)
{
    const std::uint32_t c = std::uint32_t(color);
    return QColor(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
}

std::int32_t ColorToRecord(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return std::int32_t(std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) |
                        (std::uint32_t(rgb.blue()) << 16));
}

void RenderTextLayer(imaging::Layer& layer, const TextData& text)
{
    const int w = layer.bitmap.width();
    const int h = layer.bitmap.height();
    layer.bitmap.fill(0xFFFFFFFFu);
    if (layer.alpha.width() == w && layer.alpha.height() == h)
        layer.alpha.fill(0);
    else
        layer.alpha.reset(w, h, 0);
    if (w <= 0 || h <= 0)
        return;
    const std::optional<QFont> font = TextFont(text);
    if (!font)
        return;
    bool rightToLeft = false;
    const QString s = LaidOutText(text, rightToLeft);

    const double sx = text.ShadowX, sy = text.ShadowY;
    const QRectF textRect(0.0, 0.0, w - sx, h - sy);
    const QRectF shadowRect(sx, sy, w + sx, h + sy);
    const QTextOption option = TextOption(text, rightToLeft);

    auto pass = [&](QImage& image, const QColor& shadowColour, const QColor& textColour) {
        SetDpi(image);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(*font);
        if (text.Shadow)
            DrawTextIn(p, shadowRect, s, option, shadowColour);
        DrawTextIn(p, textRect, s, option, textColour);
    };

    QImage colour(layer.bitmap.bytes(), w, h, layer.bitmap.stride(), QImage::Format_RGB32);
    pass(colour, ColorFromRecord(text.ShadowColor), ColorFromRecord(text.Color));
    QImage alpha(layer.alpha.bytes(), w, h, layer.alpha.stride(), QImage::Format_Grayscale8);
    pass(alpha, Qt::white, Qt::white);
}

void RerenderTextLayer(imaging::Layer& layer, const PhotoData& record)
{
    int w = 0, h = 0;
    EffectiveLayerSize(record.Width, record.Height, layer.width(), layer.height(), w, h);
    layer.reset(w, h, 0xFFFFFFFFu, 0);
    RenderTextLayer(layer, record.TextInfo);
    if (const int angle = NormalizedAngle(record.Angle); angle != 0)
        imaging::Rotate(layer, double(angle), imaging::RotateQuality::Bicubic);
}

PhotoData NewTextRecord(const PhotoData& defaults, int defaultBoxWidth)
{
    PhotoData r = defaults;
    r.IsText = true;
    r.TextInfo = DefaultTextData();
    r.Angle = 0;
    const int width = std::clamp(defaultBoxWidth, 1, kMaxLayerSide);
    const QSize box = TextBox(r.TextInfo, width, std::max(1, kNewTextLayerHeight * width / kNewTextLayerWidth));
    r.Width = box.width();
    r.Height = box.height();
    r.Aspect = double(r.Width) / double(r.Height);
    return r;
}
