/*
 * Paints the library panels' small pictures with QPainter instead of loading image files. The Make
 * functions paint one fixed picture each, and the public functions keep it in a function-local
 * static, so it is painted on the first call and later calls return implicitly shared copies. Such
 * a static is initialised once even when several threads call together. Button icons take another
 * path: LibraryButtonIcon has DrawIcon paint the same shape at three sizes and caches nothing. The
 * badge measures text, so a QGuiApplication must exist before its first use.
 */
#include "library/LibraryPictures.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

constexpr int kSide = 80;

QImage MakeThumbLoading()
{
    QImage img(kSide, kSide, QImage::Format_RGB32);
    img.fill(QColor(244, 246, 250));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(214, 220, 230), 1));
    // The half-pixel offset centres the 1 px pen on pixel 0 and, with a side of 79, on pixel 79,
    // so the frame stays sharp and inside the picture.
    p.drawRect(QRectF(0.5, 0.5, kSide - 1, kSide - 1));
    // A ring of eight dots, fading round the circle.
    const QPointF c(kSide / 2.0, kSide / 2.0 - 6);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4.0;
        const QPointF d(c.x() + 13 * std::cos(a), c.y() + 13 * std::sin(a));
        p.setPen(Qt::NoPen);
        // Alpha climbs from 60 at i = 0 to 60 + 7 * 24 = 228 at i = 7; more dots or a larger step
        // must stay within 255.
        p.setBrush(QColor(87, 158, 255, 60 + i * 24));
        p.drawEllipse(d, 3.6, 3.6);
    }
    // Three small dots under the ring.
    p.setBrush(QColor(150, 160, 175));
    // The pen is still off from the loop above, so these are plain discs, at x = 32, 40 and 48
    // around the centre line at 40.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(32 + i * 8, 62), 1.8, 1.8);
    return img;
}

QImage MakeThumbBack1()
{
    QImage img(kSide, kSide, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, kSide);
    g.setColorAt(0.0, QColor(226, 238, 255));
    g.setColorAt(1.0, QColor(190, 214, 250));
    p.fillRect(img.rect(), g);
    return img;
}

QImage MakeSelectedBadge()
{
    const QString text = QStringLiteral("Selected");
    QFont f;
    f.setPixelSize(9);
    f.setBold(true);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text);
    // Sixteen pixels at the left hold the check mark and 6 at the right pad the word: a text 40 px
    // wide gives a badge of 62 x 16.
    QImage img(16 + textWidth + 6, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(87, 158, 255));
    p.drawRoundedRect(QRectF(0.5, 0.5, img.width() - 1, img.height() - 1), 7, 7);
    // A check mark and the word.
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(4.5, 8.0), QPointF(7.0, 10.5), QPointF(11.5, 5.0)}));
    p.setFont(f);
    p.drawText(QRectF(16, 0, textWidth + 2, img.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    return img;
}

// Shapes are placed as fractions of r, so one description serves each icon size, while pen widths
// and corner radii stay in pixels. The helper plus puts the ink pen back after its accent strokes;
// the cases that set a pen themselves do so for their last strokes and leave it set.
void DrawIcon(QPainter& p, LibraryIcon which, const QRectF& r)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 74, 128);
    const QColor accent(87, 158, 255);
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    auto plus = [&](QPointF c, double s) {
        p.setPen(QPen(accent, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
        p.setPen(pen);
    };
    auto picture = [&](QRectF f) {
        p.drawRoundedRect(f, 2, 2);
        QPainterPath hill;
        hill.moveTo(f.left() + 2, f.bottom() - 2);
        hill.lineTo(f.left() + f.width() * 0.4, f.top() + f.height() * 0.45);
        hill.lineTo(f.left() + f.width() * 0.65, f.bottom() - f.height() * 0.3);
        hill.lineTo(f.right() - 2, f.bottom() - 2);
        p.drawPath(hill);
    };
    switch (which) {
    case LibraryIcon::AddPicture:
        picture(QRectF(x + w * 0.08, y + h * 0.2, w * 0.62, h * 0.55));
        plus(QPointF(x + w * 0.78, y + h * 0.72), w * 0.14);
        break;
    case LibraryIcon::WebCam:
        p.drawEllipse(QPointF(x + w * 0.5, y + h * 0.42), w * 0.28, w * 0.28);
        p.setBrush(accent);
        p.drawEllipse(QPointF(x + w * 0.5, y + h * 0.42), w * 0.1, w * 0.1);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(x + w * 0.3, y + h * 0.88), QPointF(x + w * 0.7, y + h * 0.88));
        p.drawLine(QPointF(x + w * 0.5, y + h * 0.7), QPointF(x + w * 0.5, y + h * 0.88));
        break;
    case LibraryIcon::SetFace:
    case LibraryIcon::SetTemplate: {
        const QRectF frame(x + w * 0.45, y + h * 0.15, w * 0.47, h * 0.7);
        if (which == LibraryIcon::SetFace) {
            p.drawRoundedRect(frame, 2, 2);
            p.drawEllipse(QPointF(frame.center().x(), frame.center().y() - 2), w * 0.1, h * 0.13);
        } else {
            picture(frame);
        }
        // The arrow is common to both cases and points right at the frame: its tip at 0.36 w stops
        // short of the frame's left edge at 0.45 w.
        p.setPen(QPen(accent, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(x + w * 0.06, y + h * 0.5), QPointF(x + w * 0.36, y + h * 0.5));
        p.drawLine(QPointF(x + w * 0.26, y + h * 0.38), QPointF(x + w * 0.36, y + h * 0.5));
        p.drawLine(QPointF(x + w * 0.26, y + h * 0.62), QPointF(x + w * 0.36, y + h * 0.5));
        break;
    }
    case LibraryIcon::EditMask:
        p.drawEllipse(QRectF(x + w * 0.15, y + h * 0.15, w * 0.5, h * 0.5));
        p.setPen(QPen(accent, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x + w * 0.55, y + h * 0.85), QPointF(x + w * 0.88, y + h * 0.35));
        break;
    case LibraryIcon::Crop:
        p.drawLine(QPointF(x + w * 0.3, y + h * 0.1), QPointF(x + w * 0.3, y + h * 0.7));
        p.drawLine(QPointF(x + w * 0.3, y + h * 0.7), QPointF(x + w * 0.9, y + h * 0.7));
        p.drawLine(QPointF(x + w * 0.1, y + h * 0.3), QPointF(x + w * 0.7, y + h * 0.3));
        p.drawLine(QPointF(x + w * 0.7, y + h * 0.3), QPointF(x + w * 0.7, y + h * 0.9));
        break;
    case LibraryIcon::Remove:
        p.setPen(QPen(QColor(200, 60, 50), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x + w * 0.25, y + h * 0.25), QPointF(x + w * 0.75, y + h * 0.75));
        p.drawLine(QPointF(x + w * 0.75, y + h * 0.25), QPointF(x + w * 0.25, y + h * 0.75));
        break;
    case LibraryIcon::AddToTemplate:
        p.drawRoundedRect(QRectF(x + w * 0.1, y + h * 0.15, w * 0.55, h * 0.6), 2, 2);
        plus(QPointF(x + w * 0.74, y + h * 0.7), w * 0.16);
        break;
    }
}

} // namespace

QImage ThumbLoadingPicture()
{
    static const QImage img = MakeThumbLoading();
    return img;
}

QImage ThumbBack1Picture()
{
    static const QImage img = MakeThumbBack1();
    return img;
}

QImage SelectedBadgePicture()
{
    static const QImage img = MakeSelectedBadge();
    return img;
}

void DrawSelectedBadge(QPainter& painter, const QRect& cell)
{
    const QImage badge = SelectedBadgePicture();
    // QRect::right() is the last pixel inside, left + width - 1, hence the + 1. A cell at 0 with
    // side 80 and a badge of 62 x 16 give x = 79 + 1 - 2 - 62 = 16 and y = 62.
    painter.drawImage(cell.right() + 1 - 2 - badge.width(), cell.bottom() + 1 - 2 - badge.height(), badge);
}

QIcon LibraryButtonIcon(LibraryIcon which)
{
    QIcon icon;
    for (int side : {24, 32, 48}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        DrawIcon(p, which, QRectF(1, 1, side - 2, side - 2));
        // Painting ends before the icon takes its shared copy of the pixmap.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
