/*
 * Works out an inset's size and place, builds the inset with an optional rounded frame, and
 * flattens a stack of layers into one opaque picture. MakeInset calls DrawBorder, which takes its
 * outline from MakeRoundRectPath; ComposeExport then blends such insets over the bottom layer.
 * Failure comes back as an empty layer, so callers have to test for it. Nothing is remembered
 * between calls.
 */
#include "output/ExportCompose.h"

#include "imaging/Geometry.h"
#include "imaging/Merge.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstring>

namespace exportpic {

QSize InsetSize(int W, int fw, int fh, float scale)
{
    if (W <= 0 || fw <= 0 || fh <= 0)
        return QSize(0, 0);
    // The whole-number division comes first: W = 1023 gives 204, and a scale of 1.5 then gives
    // 306.
    const int iw = int(float(W / 5) * scale);
    // Multiplied in 64 bits, as iw x fh can pass the int range.
    const int ih = int(std::int64_t(iw) * fh / fw);
    return QSize(iw, ih);
}

QPoint AnchorPosition(int anchor, int W, int H, int iw, int ih)
{
    if (anchor < TopLeft || anchor > BottomRight)
        return QPoint(0, 0);
    const int m = W / 20;
    const int column = anchor % 3, row = anchor / 3;
    // With W = 800 and iw = 160 the margin is 40, so the three columns give x = 20, 320 and 600.
    const int x = column == 0 ? m / 2 : column == 1 ? (W - iw) / 2 : W - iw - m;
    const int y = row == 0 ? m / 2 : row == 1 ? (H - ih) / 2 : H - ih - m;
    return QPoint(x, y);
}

QSize BorderedSize(QSize inset, bool border, int bw)
{
    const int grow = border ? 2 * std::max(bw, 0) : 0;
    return inset + QSize(grow, grow);
}

QPoint KeptInside(QPoint at, QSize size, int W, int H)
{
    // The outer max has the last word: a width of 140 on W = 100 gives -40 and then 0.
    return QPoint(std::max(0, std::min(at.x(), W - size.width())), std::max(0, std::min(at.y(), H - size.height())));
}

void MakeRoundRectPath(QPainterPath& path, double x, double y, double w, double h, double d)
{
    d = std::min({d, w, h});
    // Angles turn clockwise on screen, as the corners follow each other.
    path.arcMoveTo(x, y, d, d, 180);
    path.arcTo(x, y, d, d, 180, -90);
    path.arcTo(x + w - d - 1, y, d, d, 90, -90);
    path.arcTo(x + w - d - 1, y + h - d - 1, d, d, 0, -90);
    path.arcTo(x, y + h - d - 1, d, d, -90, -90);
    path.closeSubpath();
}

void DrawBorder(imaging::Layer& layer, const QColor& colour, int bw)
{
    const int w = layer.width(), h = layer.height();
    layer.ensureAlpha();
    layer.alpha.fill(0);
    if (w <= 0 || h <= 0)
        return;
    QPainterPath path;
    // The stroke is centred on this path, so with bw = 15 its left side covers 7.5 to 22.5.
    MakeRoundRectPath(path, bw, bw, w - 2.0 * bw, h - 2.0 * bw, 5);

    // The colour picture, painted in place.
    QImage picture(layer.bitmap.bytes(), w, h, layer.bitmap.stride(), QImage::Format_RGB32);
    QPen pen(QColor(colour.red(), colour.green(), colour.blue()), double(bw), Qt::SolidLine, Qt::SquareCap,
             Qt::MiterJoin);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // A QPen of width 0 still draws a one-pixel line, so no border means no stroke at all.
        if (bw > 0)
            p.strokePath(path, pen);
    }

    // The alpha: the shape filled and stroked in opaque white.
    QImage alpha(w, h, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, Qt::white);
        if (bw > 0) {
            pen.setColor(Qt::white);
            p.strokePath(path, pen);
        }
    }
    // Copied row by row, because QImage pads its lines to a multiple of four bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(layer.alpha.row(y), alpha.constScanLine(y), std::size_t(w));
}

imaging::Layer MakeInset(const imaging::Layer& face, int iw, int ih, bool border, const QColor& colour, int bw)
{
    if (face.empty() || iw <= 0 || ih <= 0)
        return imaging::Layer();
    imaging::Layer scaled = imaging::Resampled(face, iw, ih, imaging::Filter::FastLinear);
    if (scaled.width() != iw || scaled.height() != ih)
        return imaging::Layer();
    scaled.posX = scaled.posY = 0;
    scaled.transparency = 255;
    scaled.visible = true;
    if (!border)
        return scaled;

    bw = std::max(bw, 0);
    // Summed in 64 bits so that a huge bw cannot overflow before the limits are tested.
    const std::int64_t bwide = std::int64_t(iw) + 2 * std::int64_t(bw);
    const std::int64_t bhigh = std::int64_t(ih) + 2 * std::int64_t(bw);
    if (bwide > imaging::kMaxSide || bhigh > imaging::kMaxSide || !imaging::SizeAllowed(bwide, bhigh))
        return imaging::Layer();
    imaging::Layer frame;
    if (!frame.reset(int(bwide), int(bhigh), 0xFFFFFFFFu, 0))
        return imaging::Layer();
    DrawBorder(frame, colour, bw);
    // The frame's alpha is kept aside and put back after the blend, so the final shape is the
    // border's alone.
    imaging::Plane shape = frame.alpha;
    // Drawn after the border, an opaque face covers the inner half of the stroke.
    imaging::DrawLayer(frame, scaled, bw, bw);
    frame.alpha = std::move(shape);
    return frame;
}

imaging::Layer ComposeExport(const imaging::LayerStack& preview)
{
    imaging::Layer picture = preview.at(0);
    picture.posX = picture.posY = 0;
    picture.transparency = 255;
    picture.visible = true;
    picture.fitDisplayToBitmap();
    if (picture.empty())
        return picture;
    picture.alpha.reset(picture.width(), picture.height(), 255);
    // Layers are blended at their place; the part outside the picture is
    // cut away, so an inset dragged past an edge keeps the picture's size.
    for (int i = 1; i < preview.count(); ++i) {
        const imaging::Layer& layer = preview[i];
        if (layer.visible && !layer.empty())
            imaging::DrawLayer(picture, layer, layer.posX, layer.posY);
    }
    // Filled again, so the result is opaque whatever the blends did to the alpha.
    picture.alpha.fill(255);
    return picture;
}

} // namespace exportpic
