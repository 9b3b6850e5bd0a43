/*
 * Draws three small status pictures with QPainter and returns them as bitmaps. PlaceholderPicture
 * picks a drawing function by name and passes it to Draw, which sets up the canvas, runs the
 * function and copies the pixels into an imaging::Bitmap. The two damaged-picture drawings start
 * from the same landscape icon and paint their own marks over it. Each finished picture is kept in
 * a static for later calls.
 */
#include "documents/Placeholders.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace {

// The drawing functions use fixed coordinates meant for this size, so a change here does not scale
// them.
constexpr int kSide = 80;

// A small landscape picture (sky, hills, sun) inside a frame: the common
// base of the "picture" placeholders.
void DrawPictureIcon(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(QColor(200, 225, 245));
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 60));
    p.drawEllipse(QPointF(r.right() - 12, r.top() + 11), 6, 6);
    QPainterPath hills;
    // The hills are set as fractions of the frame: with the 60 x 48 frame at (10, 14) the first
    // peak lies at x = 10 + 21 = 31, y = 14 + 21.6 = 35.6.
    hills.moveTo(r.left() + 1, r.bottom() - 1);
    hills.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45);
    hills.lineTo(r.left() + r.width() * 0.6, r.top() + r.height() * 0.75);
    hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.58);
    hills.lineTo(r.right() - 1, r.bottom() - 1);
    hills.closeSubpath();
    p.setBrush(QColor(90, 160, 90));
    p.drawPath(hills);
}

void DrawCorrupted(QPainter& p)
{
    const QRectF frame(10, 14, 60, 48);
    DrawPictureIcon(p, frame);
    // A jagged crack through the picture, in the background colour with a red edge.
    QPainterPath crack;
    crack.moveTo(34, 13);
    crack.lineTo(44, 28);
    crack.lineTo(33, 38);
    crack.lineTo(45, 50);
    crack.lineTo(38, 63);
    p.setBrush(Qt::NoBrush);
    // This grey must match the fill in Draw, or the crack no longer looks like a gap. The 2 wide
    // red stroke that follows leaves 2 pixels of it on either side.
    p.setPen(QPen(QColor(236, 236, 236), 6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(crack);
    p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(crack);
    // Red bar underneath: something is wrong with the file.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawRect(QRectF(10, 68, 60, 4));
}

void DrawMaskCorrupted(QPainter& p)
{
    const QRectF frame(10, 14, 60, 48);
    DrawPictureIcon(p, frame);
    // The hole of a template, dashed, crossed out.
    p.setBrush(QColor(60, 90, 230, 150));
    p.setPen(QPen(QColor(30, 50, 160), 2, Qt::DashLine));
    p.drawEllipse(QRectF(26, 22, 28, 32));
    p.setPen(QPen(QColor(200, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(28, 24), QPointF(52, 52));
    p.drawLine(QPointF(52, 24), QPointF(28, 52));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 50, 160));
    p.drawRect(QRectF(10, 68, 60, 4));
}

void DrawNotFound(QPainter& p)
{
    // An empty dashed frame with a question mark drawn from strokes.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(120, 120, 120), 2, Qt::DashLine));
    p.drawRect(QRectF(10, 10, 60, 60));
    QPainterPath mark;
    mark.moveTo(30, 30);
    // The arc starts at the circle's left point, where moveTo stands, and the negative sweep runs
    // clockwise over the top to the bottom point (40, 40), from which the stem goes down.
    mark.arcTo(QRectF(30, 20, 20, 20), 180, -270);
    mark.lineTo(40, 47);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(70, 70, 170), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 170));
    p.drawEllipse(QPointF(40, 57), 3.5, 3.5);
}

imaging::Bitmap Draw(void (*draw)(QPainter&))
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    {
        // The painter's scope ends before the pixels are read, so that painting on the image is
        // finished by then.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    imaging::Bitmap out(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* dst = out.row(y);
        for (int x = 0; x < kSide; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    return out;
}

} // namespace

imaging::Bitmap PlaceholderPicture(const char* name)
{
    if (!name)
        return {};
    // Drawn once; function-local statics are initialised thread-safely.
    if (std::strcmp(name, "corrupted") == 0) {
        static const imaging::Bitmap picture = Draw(DrawCorrupted);
        return picture;
    }
    if (std::strcmp(name, "maskcorrupted") == 0) {
        static const imaging::Bitmap picture = Draw(DrawMaskCorrupted);
        return picture;
    }
    // The comparison is exact, case included; null and unknown names both end in an empty bitmap.
    if (std::strcmp(name, "notfound") == 0) {
        static const imaging::Bitmap picture = Draw(DrawNotFound);
        return picture;
    }
    return {};
}
