// Draws the pictures of the wizard's help pages and its Home page into
// resources/appdata/Wizard. Run by hand: make_wizard_art <resources folder>.
#include "ArtCommon.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

using namespace art;

namespace {

// A template: a framed picture with an oval hole where the face goes.
void Template(QPainter& p, const QRectF& r, bool withFace)
{
    // The sky runs over this rectangle's own height, so each template gets the full fade whatever
    // its size.
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(200, 225, 250));
    p.setPen(Pen(kInk, 3));
    p.setBrush(sky);
    p.drawRoundedRect(r, 10, 10);
    // Shoulders of the costume.
    QPainterPath body;
    const double cx = r.center().x();
    // The costume rises from the bottom edge to a neckline at 58% of the height. The hole spans
    // 16% to 58%, so its lowest point just touches the collar: at top 10 and height 150, both lie
    // at y 97.
    body.moveTo(r.left() + r.width() * 0.18, r.bottom());
    body.cubicTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.62, cx - r.width() * 0.2,
                 r.top() + r.height() * 0.58, cx, r.top() + r.height() * 0.58);
    body.cubicTo(cx + r.width() * 0.2, r.top() + r.height() * 0.58, r.right() - r.width() * 0.2,
                 r.top() + r.height() * 0.62, r.right() - r.width() * 0.18, r.bottom());
    body.closeSubpath();
    p.setBrush(kOrange);
    p.drawPath(body);
    const QRectF hole(cx - r.width() * 0.13, r.top() + r.height() * 0.16, r.width() * 0.26, r.height() * 0.42);
    if (withFace) {
        p.setBrush(QColor(247, 205, 170));
        p.drawEllipse(hole);
        // The frame's pen is still set, so the outline makes the eyes wider than their radius of
        // 3.
        p.setBrush(kInk);
        const double ey = hole.top() + hole.height() * 0.42;
        p.drawEllipse(QPointF(hole.left() + hole.width() * 0.33, ey), 3, 3);
        p.drawEllipse(QPointF(hole.right() - hole.width() * 0.33, ey), 3, 3);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // From 200 the arc runs 140 degrees through the bottom to 340, which gives a smile.
        p.drawArc(QRectF(hole.left() + hole.width() * 0.3, hole.top() + hole.height() * 0.55, hole.width() * 0.4,
                         hole.height() * 0.2),
                  200 * 16, 140 * 16);
    } else {
        // Nothing is cut out of the picture: the hole is a translucent ellipse, so the sky shows
        // through.
        p.setBrush(QColor(47, 128, 237, 110));
        p.setPen(QPen(kBlue, 2, Qt::DashLine));
        p.drawEllipse(hole);
    }
}

// The head scales with the card, but the eyes and the pen keep their pixel sizes. The pen and
// brush stay changed on return, as they do after Template, so callers set their own before drawing
// on.
void Face(QPainter& p, const QRectF& r)
{
    p.setPen(Pen(kInk, 3));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 8, 8);
    const QRectF head(r.center().x() - r.width() * 0.22, r.top() + r.height() * 0.15, r.width() * 0.44,
                      r.height() * 0.6);
    p.setBrush(QColor(247, 205, 170));
    p.drawEllipse(head);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(head.left() + head.width() * 0.33, head.top() + head.height() * 0.42), 3, 3);
    p.drawEllipse(QPointF(head.right() - head.width() * 0.33, head.top() + head.height() * 0.42), 3, 3);
}

// The two points must differ, because the direction is divided by their distance.
void Arrow(QPainter& p, QPointF a, QPointF b)
{
    p.setPen(Pen(kGreen, 5));
    p.drawLine(a, b);
    const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
    const QPointF n(-d.y(), d.x());
    p.setBrush(kGreen);
    // The tip lies 4 beyond b and the base 14 before it, 18 wide. From (40, 85) to (72, 85) that
    // gives a tip at (76, 85) and corners at (58, 94) and (58, 76).
    p.drawPolygon(QPolygonF({b + d * 4, b - d * 14 + n * 9, b - d * 14 - n * 9}));
}

// Steps run from 1 to 7; another number matches no case and returns the canvas with nothing drawn
// on it.
QImage Step(int which)
{
    QImage img = Canvas(280, 170);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
    case 1: // choose a template
        for (int i = 0; i < 3; ++i)
            Template(p, QRectF(12 + i * 90, 30 + (i == 1 ? -14 : 0), 80, 110), false);
        p.setPen(Pen(kGreen, 4));
        // Template leaves its translucent blue brush set, which would tint the chosen card. The
        // raised middle card covers (102, 16) to (182, 126), so the frame clears it by 4 on each
        // side.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(98, 12, 88, 118), 12, 12);
        break;
    case 2: // choose a face
        for (int i = 0; i < 3; ++i)
            Face(p, QRectF(14 + i * 88, 40, 76, 96));
        p.setPen(Pen(kGreen, 4));
        // Face leaves an ink brush behind, and with it this frame would hide the middle photo.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(98, 34, 84, 108), 12, 12);
        break;
    // The braces give sel its own scope; without them the later case labels would jump over its
    // initialisation, which C++ rejects.
    case 3: { // crop the face
        Face(p, QRectF(60, 10, 160, 150));
        p.setPen(QPen(kRed, 3, Qt::DashLine));
        p.setBrush(QColor(0, 0, 0, 0));
        const QRectF sel(92, 22, 96, 118);
        p.drawRect(sel);
        p.setBrush(kRed);
        p.setPen(Qt::NoPen);
        // Each handle is centred on its corner: the first, at (92, 22), covers (87, 17) to (97,
        // 27).
        for (QPointF c : {sel.topLeft(), sel.topRight(), sel.bottomLeft(), sel.bottomRight()})
            p.drawRect(QRectF(c - QPointF(5, 5), QSizeF(10, 10)));
        break;
    }
    case 4: // position
        Template(p, QRectF(80, 10, 120, 150), true);
        Arrow(p, QPointF(40, 85), QPointF(72, 85));
        Arrow(p, QPointF(240, 85), QPointF(208, 85));
        break;
    case 5: { // colour
        Template(p, QRectF(16, 10, 110, 150), true);
        const QColor bars[4] = {QColor(255, 214, 102), QColor(150, 150, 150), kRed, kBlue};
        // Rows lie 34 apart and each knob sits 22 further right, from (170, 30) to (236, 132), so
        // the sliders show different settings.
        for (int i = 0; i < 4; ++i) {
            const double y = 30 + i * 34;
            p.setPen(Pen(kInk, 3));
            p.drawLine(QPointF(146, y), QPointF(262, y));
            p.setBrush(bars[i]);
            p.drawEllipse(QPointF(170 + i * 22, y), 9, 9);
        }
        break;
    }
    case 6: { // text
        Template(p, QRectF(80, 10, 120, 150), true);
        QFont f("DejaVu Sans", 20, QFont::Bold);
        p.setFont(f);
        p.setPen(Qt::white);
        // Drawn after the template, the words lie on the costume; the box shares the template's
        // centre at x 140.
        p.drawText(QRectF(60, 120, 160, 40), Qt::AlignCenter, "Hello!");
        break;
    }
    case 7: { // output
        Template(p, QRectF(16, 10, 110, 150), true);
        Arrow(p, QPointF(136, 85), QPointF(170, 85));
        p.setPen(Pen(kInk, 3));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(184, 40, 80, 90), 6, 6);
        p.drawLine(QPointF(196, 62), QPointF(252, 62));
        p.drawLine(QPointF(196, 82), QPointF(252, 82));
        p.drawLine(QPointF(196, 102), QPointF(236, 102));
        break;
    }
    }
    return img;
}

QImage Home()
{
    QImage img(520, 380, QImage::Format_ARGB32_Premultiplied);
    img.fill(kPaper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Template(p, QRectF(40, 40, 180, 250), false);
    Face(p, QRectF(40 + 200, 150, 70, 90));
    // The arrow passes above the photo, whose top is at 150, and its tip at 294 stops short of the
    // filled template at 310.
    Arrow(p, QPointF(236, 135), QPointF(290, 135));
    Template(p, QRectF(310, 40, 180, 250), true);
    QFont f("DejaVu Sans", 17, QFont::Bold);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRectF(0, 305, 520, 50), Qt::AlignCenter, "Make a new picture in seven steps");
    return img;
}

// The four move buttons of the position page: a thick arrow pointing up,
// turned for the other directions.
QImage MoveArrow(int quarterTurns)
{
    QImage img = Canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the middle first makes the arrow turn about the centre of the picture.
    p.translate(16, 16);
    p.rotate(90.0 * quarterTurns);
    p.setPen(Pen(kInk, 2));
    p.setBrush(kBlue);
    // Positive angles turn clockwise on screen: after one quarter turn the tip (0, -13) becomes
    // (13, 0), which is (29, 16) on the canvas, pointing right.
    p.drawPolygon(QPolygonF({QPointF(0, -13), QPointF(12, 1), QPointF(5, 1), QPointF(5, 12), QPointF(-5, 12),
                             QPointF(-5, 1), QPointF(-12, 1)}));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before fonts are used, as Home and step 6 do.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_wizard_art <resources folder>\n");
        return 2;
    }
    // Set before the first Save, since the paths given below are relative to the resources folder.
    Root() = QString::fromLocal8Bit(argv[1]);
    Save(Home(), "appdata/Wizard/home.png");
    Save(MoveArrow(0), "pictures/wizard/move_up.png");
    Save(MoveArrow(1), "pictures/wizard/move_right.png");
    Save(MoveArrow(2), "pictures/wizard/move_down.png");
    Save(MoveArrow(3), "pictures/wizard/move_left.png");
    for (int i = 1; i <= 7; ++i)
        Save(Step(i), QStringLiteral("appdata/Wizard/step%1.png").arg(i));
    return 0;
}
