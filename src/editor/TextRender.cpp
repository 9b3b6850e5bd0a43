#include "editor/TextRender.h"

#include "editor/FontAliases.h"
#include "imaging/Geometry.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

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
    if (w <= 0 || h <= 0 || text.Size <= 0)
        return;
    const QString family = ResolveFontFamily(text.fontName());
    if (family.isEmpty())
        return;

    QFont font(family);
    font.setPointSizeF(std::min<int>(text.Size, kMaxTextPoints));
    font.setBold(text.Style & 1);
    font.setItalic(text.Style & 2);
    font.setUnderline(text.Style & 4);
    // Grey-level edges only: colour and alpha must cover the same pixels.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);

    QString s = text.text();
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // Right-to-left text reads as in the dialog, while left, centre and
    // right keep meaning what the alignment buttons show.
    bool rightToLeft = false;
    s = WithParagraphDirections(s, rightToLeft);

    const double sx = text.ShadowX, sy = text.ShadowY;
    const QRectF textRect(0.0, 0.0, w - sx, h - sy);
    const QRectF shadowRect(sx, sy, w + sx, h + sy);
    QTextOption option(HorizontalAlignment(text.Alignment) | Qt::AlignAbsolute | Qt::AlignBottom);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    auto pass = [&](QImage& image, const QColor& shadowColour, const QColor& textColour) {
        SetDpi(image);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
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
    r.Width = std::clamp(defaultBoxWidth, 1, kMaxLayerSide);
    r.Height = std::max(1, kNewTextLayerHeight * r.Width / kNewTextLayerWidth);
    r.Aspect = double(r.Width) / double(r.Height);
    return r;
}
