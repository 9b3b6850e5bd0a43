// Draws the pictures and cursors of the mask editor: the face stamp
// "FaceBmpSor", the edge preview's shape "EdgeBlur" and background
// "EdgeBlurBack", the six tool cursors and the six tool pictures.
//
//   cmake --build <build> --target make_mask_editor_art
//   QT_QPA_PLATFORM=offscreen <build>/src/editor/make_mask_editor_art <repository>/resources
//
// The output is committed; run this again only to change the art.
#include "ArtCommon.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace art;

// The same skin colour as in Face() of make_editor_art.cpp; change both to keep the faces alike.
const QColor kSkin(252, 214, 170);

// A head's outline (taller than wide, narrower at the chin) in the box r.
QPainterPath HeadPath(const QRectF& r)
{
    // Four curves run from the crown down the right side to the chin and back up the left, which
    // repeats the right with the signs of the x offsets turned. The sides bulge to about 0.46 of
    // the width from the middle, though the control points lie at 0.55, so the head stays inside
    // r. Horizontal tangents at crown and chin avoid a corner there.
    const double cx = r.center().x(), w = r.width(), h = r.height(), top = r.top();
    QPainterPath path;
    path.moveTo(cx, top);
    path.cubicTo(cx + w * 0.55, top, cx + w * 0.52, top + h * 0.55, cx + w * 0.36, top + h * 0.78);
    path.cubicTo(cx + w * 0.24, top + h * 0.95, cx + w * 0.1, top + h, cx, top + h);
    path.cubicTo(cx - w * 0.1, top + h, cx - w * 0.24, top + h * 0.95, cx - w * 0.36, top + h * 0.78);
    path.cubicTo(cx - w * 0.52, top + h * 0.55, cx - w * 0.55, top, cx, top);
    path.closeSubpath();
    return path;
}

// 8-bit grey picture from a drawing made in white on black.
QImage Grey(int w, int h, const std::function<void(QPainter&)>& draw)
{
    // The callback finds a white brush and no pen, so it need only add shapes. Antialiasing turns
    // their edges into greys, which survive the conversion to 8 bits at the end.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    draw(p);
    p.end();
    return img.convertToFormat(QImage::Format_Grayscale8);
}

// Both head boxes are centred on their canvas: 62 + 176 / 2 = 150 of 300, and 24 + 52 / 2 = 50 of
// 100. A new size needs a new offset.
void MakeStampAndEdge()
{
    // The face stamp: a white head-shaped oval on black, taller than wide.
    Save(Grey(300, 300, [](QPainter& p) { p.drawPath(HeadPath(QRectF(62, 18, 176, 264))); }), "pictures/mask/FaceBmpSor.png");
    // The edge preview's shape: a white rounded shape on black.
    Save(Grey(100, 100, [](QPainter& p) { p.drawPath(HeadPath(QRectF(24, 12, 52, 76))); }), "pictures/mask/EdgeBlur.png");
    // The edge preview's background: a small landscape in soft colours.
    QImage back(70, 70, QImage::Format_RGB32);
    {
        QPainter p(&back);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 70);
        sky.setColorAt(0, QColor(214, 232, 250));
        sky.setColorAt(1, QColor(250, 246, 230));
        p.fillRect(back.rect(), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 200, 140));
        QPainterPath hill;
        hill.moveTo(0, 52);
        // The ridge runs from (0, 52) to (70, 46); the lines after it follow the right, lower and
        // left borders, so the ground fills everything below.
        hill.cubicTo(20, 40, 45, 58, 70, 46);
        hill.lineTo(70, 70);
        hill.lineTo(0, 70);
        hill.closeSubpath();
        p.drawPath(hill);
        p.setBrush(QColor(250, 200, 90));
        p.drawEllipse(QPointF(56, 14), 7, 7);
    }
    Save(back, "pictures/mask/EdgeBlurBack.png");
}

// Tool pictures (28 x 28 shown on 40 x 40 buttons).
void Brush(QPainter& p, const QColor& tip)
{
    // The brush is drawn upright around (0, 0) and then turned 45 degrees clockwise about (16,
    // 16): the handle goes to the upper right and the hair tip (0, 14) lands near (6.1, 25.9). The
    // saved state gives the caller its own coordinates back.
    p.save();
    p.translate(16, 16);
    p.rotate(45);
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(QColor(176, 122, 74));
    p.drawRoundedRect(QRectF(-2.5, -14, 5, 14), 2, 2);
    p.setBrush(QColor(190, 190, 200));
    p.drawRect(QRectF(-3.2, 0, 6.4, 4));
    p.setBrush(tip);
    QPainterPath hair;
    hair.moveTo(-3.2, 4);
    // Starts and ends at x = -3.2 and 3.2, the corners of the metal band above, so the hair joins
    // it without a step.
    hair.cubicTo(-4, 9, -1, 13, 0, 14);
    hair.cubicTo(1, 13, 4, 9, 3.2, 4);
    hair.closeSubpath();
    p.drawPath(hair);
    p.restore();
}

void Eraser(QPainter& p)
{
    p.save();
    p.translate(16, 16);
    // A negative angle turns anticlockwise. The two parts meet at y = 3 and together span -10 to
    // 10, so the turn is about the eraser's middle.
    p.rotate(-35);
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(QColor(246, 160, 170));
    p.drawRoundedRect(QRectF(-6, -10, 12, 13), 2, 2);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(-6, 3, 12, 7), 2, 2);
    p.restore();
}

void FaceShape(QPainter& p, const QRectF& r, const QColor& fill)
{
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(fill);
    p.drawPath(HeadPath(r));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // Eye positions follow r, but their radius is fixed at 1.3. For r = (7, 3, 18, 25) they sit at
    // x = 12.4 and 19.6, y = 13.5.
    const double cx = r.center().x(), cy = r.top() + r.height() * 0.42;
    p.drawEllipse(QPointF(cx - r.width() * 0.2, cy), 1.3, 1.3);
    p.drawEllipse(QPointF(cx + r.width() * 0.2, cy), 1.3, 1.3);
}

void Lasso(QPainter& p)
{
    // Dashed, so the pen is built here instead of with Pen(). The nearly clear fill hints at the
    // enclosed area.
    p.setPen(QPen(kInk, 1.6, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(47, 128, 237, 60));
    QPainterPath loop;
    loop.moveTo(6, 12);
    loop.cubicTo(4, 4, 22, 2, 25, 9);
    loop.cubicTo(28, 16, 18, 20, 12, 19);
    loop.cubicTo(7, 18, 7, 15, 6, 12);
    p.drawPath(loop);
    p.setPen(Pen(kInk, 1.6));
    p.drawLine(QPointF(10, 19), QPointF(8, 26));
}

// A badge in the lower right corner, meant to be painted after the tool's shape so it lies on top.
// Radius 6 plus half the pen reaches 30.5, inside the 32 canvas. Both signs share the bar; the
// plus adds the upright.
void Sign(QPainter& p, bool plus)
{
    p.setPen(Pen(Qt::white, 1));
    p.setBrush(plus ? kGreen : kRed);
    p.drawEllipse(QPointF(24, 24), 6, 6);
    p.setPen(Pen(Qt::white, 2));
    p.drawLine(QPointF(21, 24), QPointF(27, 24));
    if (plus)
        p.drawLine(QPointF(24, 21), QPointF(24, 27));
}

void MakeToolPictures()
{
    // The first part of an entry becomes the file name, the second paints it. The add and remove
    // variants differ in the badge alone.
    const std::pair<const char*, std::function<void(QPainter&)>> tools[] = {
        {"brush", [](QPainter& p) { Brush(p, kBlue); }},
        {"erase", [](QPainter& p) { Eraser(p); }},
        {"face", [](QPainter& p) { FaceShape(p, QRectF(7, 3, 18, 25), kSkin); Sign(p, true); }},
        {"face_erase", [](QPainter& p) { FaceShape(p, QRectF(7, 3, 18, 25), kSkin); Sign(p, false); }},
        {"lasso_add", [](QPainter& p) { Lasso(p); Sign(p, true); }},
        {"lasso_remove", [](QPainter& p) { Lasso(p); Sign(p, false); }},
    };
    for (const auto& [name, draw] : tools) {
        QImage img = Canvas(32, 32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        p.end();
        Save(img, QStringLiteral("pictures/mask/%1.png").arg(QLatin1String(name)));
    }
}

// Cursors (32 x 32): drawn white-outlined so they show on any picture. The
// editor sets their hot spots: the brush tip at (3, 28), the face centre at
// (15, 15), the lasso's point at (3, 3).
void MakeCursors()
{
    // Runs the drawing twice, in white 3.5 wide and then in black 1.5 wide, which leaves a white
    // rim of 1 on both sides. The drawing must therefore use the colour and width it is handed.
    auto outlined = [](const std::function<void(QPainter&, const QColor&, double)>& draw) {
        QImage img = Canvas(32, 32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, Qt::white, 3.5);
        draw(p, Qt::black, 1.5);
        return img;
    };
    auto brushCursor = [&](bool erase) {
        return outlined([erase](QPainter& p, const QColor& c, double w) {
            p.setPen(Pen(c, w));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(4, 27), QPointF(9, 22));    // tip
            p.drawLine(QPointF(9, 22), QPointF(24, 7));    // handle
            p.drawEllipse(QPointF(3, 28), 1.2, 1.2);
            // The coloured tip belongs to the second pass, after the black line it has to cover.
            // It is 2.5 wide, so 0.5 of the white rim still shows on both sides.
            if (c == Qt::black) {
                p.setPen(Pen(erase ? kRed : kBlue, 2.5));
                p.drawLine(QPointF(5, 26), QPointF(8, 23));
            }
            // +/- mark
            p.setPen(Pen(c, w));
            p.drawLine(QPointF(19, 26), QPointF(27, 26));
            if (!erase)
                p.drawLine(QPointF(23, 22), QPointF(23, 30));
        });
    };
    auto faceCursor = [&](bool erase) {
        return outlined([erase](QPainter& p, const QColor& c, double w) {
            p.setPen(Pen(c, w));
            p.setBrush(Qt::NoBrush);
            p.drawPath(HeadPath(QRectF(8, 4, 15, 22)));
            // The cross is centred on (15, 15), the hot spot named above, so it has to move with
            // it.
            p.drawLine(QPointF(13, 15), QPointF(17, 15));
            p.drawLine(QPointF(15, 13), QPointF(15, 17));
            p.drawLine(QPointF(22, 28), QPointF(30, 28));
            if (!erase)
                p.drawLine(QPointF(26, 24), QPointF(26, 31));
        });
    };
    auto lassoCursor = [&](bool erase) {
        return outlined([erase](QPainter& p, const QColor& c, double w) {
            p.setPen(Pen(c, w));
            p.setBrush(Qt::NoBrush);
            // Two barbs and a shaft meet at (3, 3), which is this cursor's hot spot; the loop and
            // sign are kept clear of it.
            p.drawLine(QPointF(3, 3), QPointF(3, 13));
            p.drawLine(QPointF(3, 3), QPointF(13, 3));
            p.drawLine(QPointF(3, 3), QPointF(12, 12));
            QPainterPath loop;
            loop.moveTo(14, 18);
            loop.cubicTo(12, 10, 28, 10, 29, 17);
            loop.cubicTo(30, 23, 18, 25, 14, 18);
            p.drawPath(loop);
            p.drawLine(QPointF(17, 28), QPointF(25, 28));
            if (!erase)
                p.drawLine(QPointF(21, 24), QPointF(21, 31));
        });
    };
    Save(brushCursor(false), "cursors/mask/crBrush.png");
    Save(brushCursor(true), "cursors/mask/crBrushErase.png");
    Save(faceCursor(false), "cursors/mask/crFace.png");
    Save(faceCursor(true), "cursors/mask/crFaceErase.png");
    Save(lassoCursor(false), "cursors/mask/crSelect.png");
    Save(lassoCursor(true), "cursors/mask/crSelectErase.png");
}

} // namespace

int main(int argc, char** argv)
{
    // Created before the argument check because Qt takes its own options out of argc first.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_mask_editor_art <resources folder>\n");
        return 2;
    }
    Root() = QString::fromLocal8Bit(argv[1]);
    MakeStampAndEdge();
    MakeToolPictures();
    MakeCursors();
    return 0;
}
