// Draws the pictures and cursors the editor ships: the welcome picture, the
// handle pictures, the program icon, the button pictures and the cursors.
//
//   cmake --build <build> --target make_editor_art
//   QT_QPA_PLATFORM=offscreen <build>/src/editor/make_editor_art <repository>/resources
//
// The output is committed; run this again only to change the art.
#include "ArtCommon.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using namespace art;

// An arrow head at (x, y) pointing in direction angle (degrees, 0 = right).
void ArrowHead(QPainter& p, double x, double y, double angle, double size, const QColor& c)
{
    // The point (x, y) is the middle of the head, not its tip: the three corners lie on a circle
    // of radius size around it, the tip in direction angle and the other two 2.4 radians (about
    // 137.5 degrees) to either side. Since y grows downwards, positive angles turn clockwise, so
    // 90 points down and -90 up. With (24, 8), -45 and size 6 the tip lands near (28.2, 3.8).
    const double a = angle * M_PI / 180.0;
    QPainterPath head;
    head.moveTo(x + std::cos(a) * size, y + std::sin(a) * size);
    head.lineTo(x + std::cos(a + 2.4) * size, y + std::sin(a + 2.4) * size);
    head.lineTo(x + std::cos(a - 2.4) * size, y + std::sin(a - 2.4) * size);
    head.closeSubpath();
    // The head is filled without an outline. The painter keeps this pen and brush afterwards, so a
    // caller that goes on to draw lines has to set its pen again.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

// A small picture: a frame with a hill and a sun.
void Picture(QPainter& p, const QRectF& r)
{
    // Positions are fractions of r, so the same drawing serves the 20 x 16 detail on a button and
    // the 88 x 108 panel of the welcome picture. Like ArrowHead it leaves the painter without a
    // pen.
    p.setPen(Pen(kInk, 1.6));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 2, 2);
    QPainterPath hill;
    // The base is inset by 1 because the frame's 1.6 wide stroke reaches 0.8 into r; without the
    // inset the hill would paint over the lower edge.
    hill.moveTo(r.left() + 1, r.bottom() - 1);
    hill.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
    hill.lineTo(r.left() + r.width() * 0.65, r.top() + r.height() * 0.7);
    hill.lineTo(r.left() + r.width() * 0.8, r.top() + r.height() * 0.55);
    hill.lineTo(r.right() - 1, r.bottom() - 1);
    hill.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPath(hill);
    p.setBrush(kOrange);
    // Both radii come from the width, so the sun stays round when r is not square. For r = (3, 5,
    // 20, 16) its centre is (18, 9.8) and its radius 2.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.75, r.top() + r.height() * 0.3), r.width() * 0.1,
                  r.width() * 0.1);
}

// The handle goes first so that the lens covers its inner end: the rim crosses the diagonal near
// (19.4, 19.4), just past the handle's start at (19, 19). Callers put their sign on top
// afterwards, centred on the lens at (13, 13).
void Magnifier(QPainter& p)
{
    p.setPen(Pen(kInk, 3));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(Pen(kInk, 2.2));
    p.setBrush(QColor(230, 240, 255));
    p.drawEllipse(QPointF(13, 13), 9, 9);
}

// Sizes and pen widths are multiples of r, which lets one face serve a mug with r = 4.5 and the
// welcome photo with r = 27. The head is 1.15 times as tall as wide, so it reaches r * 1.15 above
// and below c.
void Face(QPainter& p, const QPointF& c, double r)
{
    p.setPen(Pen(kInk, r * 0.12));
    p.setBrush(QColor(252, 214, 170));
    p.drawEllipse(c, r, r * 1.15);
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(c.x() - r * 0.35, c.y() - r * 0.2), r * 0.11, r * 0.11);
    p.drawEllipse(QPointF(c.x() + r * 0.35, c.y() - r * 0.2), r * 0.11, r * 0.11);
    p.setPen(Pen(kInk, r * 0.1));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From 200
    // degrees over 140 to 340 is the lower part of the ellipse, which makes a smile; its lowest
    // point is r * 0.5 below c.
    p.drawArc(QRectF(c.x() - r * 0.45, c.y() - r * 0.2, r * 0.9, r * 0.7), 200 * 16, 140 * 16);
}

using Drawer = std::function<void(QPainter&)>;

// Maps a button's file name, without folder and extension, to the code that draws it; MakeButtons
// runs the entries. Coordinates are pixels of a 32 x 32 canvas. A drawer starts with a fresh
// painter and sets what it needs itself. Assigning a key twice would silently drop the earlier
// drawing.
std::map<QString, Drawer> ButtonDrawers()
{
    std::map<QString, Drawer> d;
    d["arrow_left"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 3));
        p.drawLine(QPointF(26, 16), QPointF(9, 16));
        ArrowHead(p, 6, 16, 180, 9, kInk);
    };
    d["arrow_right"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 3));
        p.drawLine(QPointF(6, 16), QPointF(23, 16));
        ArrowHead(p, 26, 16, 0, 9, kInk);
    };
    d["select"] = [](QPainter& p) {
        Picture(p, QRectF(3, 5, 20, 16));
        // Picture left no pen and an orange brush, so both are set again before the pointer is
        // drawn over the picture's lower right part.
        p.setPen(Pen(kInk, 1.4));
        p.setBrush(Qt::white);
        QPainterPath cursor;
        cursor.moveTo(17, 13);
        cursor.lineTo(17, 29);
        cursor.lineTo(21, 25);
        cursor.lineTo(24, 30);
        cursor.lineTo(26.5, 28.8);
        cursor.lineTo(23.5, 24);
        cursor.lineTo(28.5, 23.5);
        cursor.closeSubpath();
        p.drawPath(cursor);
    };
    d["text"] = [](QPainter& p) {
        QFont f("DejaVu Serif", 20, QFont::Bold);
        // The pixel size replaces the point size given to the constructor. Points would be
        // converted with the screen's resolution, so the letter could come out larger or smaller
        // on another machine.
        f.setPixelSize(24);
        p.setFont(f);
        p.setPen(kInk);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, "T");
        p.setPen(Pen(kBlue, 2));
        p.drawLine(QPointF(24, 22), QPointF(30, 22));
        p.drawLine(QPointF(27, 19), QPointF(27, 25));
    };
    d["mask"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.6));
        p.setBrush(QColor(200, 210, 225));
        p.drawRoundedRect(QRectF(3, 5, 26, 22), 3, 3);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 7, 8.5);
        p.setPen(Pen(kOrange, 2.6));
        p.drawLine(QPointF(22, 27), QPointF(29, 20));
    };
    d["crop"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 3));
        p.drawLine(QPointF(9, 3), QPointF(9, 23));
        p.drawLine(QPointF(9, 23), QPointF(29, 23));
        p.drawLine(QPointF(3, 9), QPointF(23, 9));
        p.drawLine(QPointF(23, 9), QPointF(23, 29));
    };
    d["bigger"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(QColor(230, 240, 255));
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setPen(Pen(kBlue, 2.6));
        p.drawLine(QPointF(10, 22), QPointF(22, 10));
        ArrowHead(p, 24, 8, -45, 6, kBlue);
        ArrowHead(p, 8, 24, 135, 6, kBlue);
    };
    d["smaller"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(QColor(230, 240, 255));
        p.drawRect(QRectF(9, 9, 14, 14));
        p.setPen(Pen(kBlue, 2.4));
        p.drawLine(QPointF(3, 3), QPointF(8, 8));
        p.drawLine(QPointF(29, 29), QPointF(24, 24));
        ArrowHead(p, 9, 9, 45, 5, kBlue);
        ArrowHead(p, 23, 23, 225, 5, kBlue);
    };
    // Builds a drawer for one direction. The flag is captured by value because the drawer runs
    // from the map long after this call has returned. The head points downwards in both cases: on
    // the right side of the circle that reads as clockwise, on the left side as anticlockwise.
    auto turn = [](bool clockwise) {
        return [clockwise](QPainter& p) {
            p.setPen(Pen(kInk, 3));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(6, 6, 20, 20), clockwise ? 100 * 16 : -280 * 16, clockwise ? 260 * 16 : 260 * 16);
            if (clockwise)
                ArrowHead(p, 25, 11, 100, 7, kInk);
            else
                ArrowHead(p, 7, 11, 80, 7, kInk);
        };
    };
    d["rotate_right"] = turn(true);
    d["rotate_left"] = turn(false);
    // Two overlapping sheets, where the one painted second lies on top. The blue sheet is painted
    // second when up is true and first otherwise, so the colours swap places while the rectangles
    // stay put.
    auto stack = [](bool up) {
        return [up](QPainter& p) {
            p.setPen(Pen(kInk, 1.6));
            p.setBrush(up ? QColor(200, 210, 225) : kBlue);
            p.drawRect(QRectF(4, 12, 16, 14));
            p.setBrush(up ? kBlue : QColor(200, 210, 225));
            p.drawRect(QRectF(10, 5, 16, 14));
            p.setPen(Pen(kOrange, 2.6));
            p.drawLine(QPointF(27, up ? 30 : 20), QPointF(27, up ? 22 : 28));
            // Minus 90 points up. For up the shaft runs from y = 30 to 22 and the head is centred
            // at 20, so its tip reaches y = 15.
            ArrowHead(p, 27, up ? 20 : 30, up ? -90 : 90, 5, kOrange);
        };
    };
    d["forward"] = stack(true);
    d["backward"] = stack(false);
    // The two triangles mirror each other about x = 16: 14 pairs with 18 and 3 with 29. Change one
    // and the other must follow, or the dashed axis no longer lies in the middle.
    d["flip"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.6));
        p.setBrush(kBlue);
        QPainterPath left;
        left.moveTo(14, 6);
        left.lineTo(14, 26);
        left.lineTo(3, 26);
        left.closeSubpath();
        p.drawPath(left);
        p.setBrush(Qt::white);
        QPainterPath right;
        right.moveTo(18, 6);
        right.lineTo(18, 26);
        right.lineTo(29, 26);
        right.closeSubpath();
        p.drawPath(right);
        // Pen() makes solid lines, so the dashed axis builds its QPen directly.
        p.setPen(QPen(kInk, 1.2, Qt::DashLine));
        p.drawLine(QPointF(16, 2), QPointF(16, 30));
    };
    d["reset"] = [](QPainter& p) {
        p.setPen(Pen(kGreen, 3));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 300 * 16);
        // The head sits where the arc starts: 60 degrees on a circle of radius 10 around (16, 16)
        // is about (21, 7.3). The open part of the ring is the 60 degrees between there and three
        // o'clock.
        ArrowHead(p, 21, 7, -20, 7, kGreen);
    };
    d["remove"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(QColor(235, 238, 242));
        p.drawRect(QRectF(8, 9, 16, 19));
        p.drawLine(QPointF(5, 9), QPointF(27, 9));
        p.drawLine(QPointF(13, 5), QPointF(19, 5));
        p.setPen(Pen(kRed, 2));
        p.drawLine(QPointF(13, 13), QPointF(13, 24));
        p.drawLine(QPointF(19, 13), QPointF(19, 24));
    };
    d["color"] = [](QPainter& p) {
        const QColor colours[3] = {kRed, kGreen, kBlue};
        const QPointF centres[3] = {{16, 11}, {11, 20}, {21, 20}};
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QColor c = colours[i];
            // An alpha of 190 out of 255 lets the lower discs show through. The centres are about
            // 10 apart and the radius is 8, so every pair overlaps and the mixed colours become
            // visible. The alpha goes on a copy because the colour table is const.
            c.setAlpha(190);
            p.setBrush(c);
            p.drawEllipse(centres[i], 8, 8);
        }
    };
    d["nudge"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 2));
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
    };
    d["update"] = [](QPainter& p) {
        p.setPen(Pen(kBlue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
        // The arc starts at 30 degrees, near (24.7, 11), and the head is placed beside that end.
        // The ring stays open for 60 degrees around three o'clock.
        ArrowHead(p, 25, 10, -60, 6, kBlue);
    };
    d["howto"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(QColor(230, 240, 255));
        p.drawRoundedRect(QRectF(3, 6, 26, 20), 4, 4);
        QPainterPath play;
        play.moveTo(13, 11);
        play.lineTo(22, 16);
        play.lineTo(13, 21);
        play.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawPath(play);
    };
    d["question"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(kOrange);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        QFont f("DejaVu Sans", 16, QFont::Bold);
        f.setPixelSize(19);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, "?");
    };
    d["zoom_in"] = [](QPainter& p) {
        // The lens has to be drawn before the plus sign, since its filled disc would cover the
        // sign.
        Magnifier(p);
        p.setPen(Pen(kBlue, 2.4));
        p.drawLine(QPointF(9, 13), QPointF(17, 13));
        p.drawLine(QPointF(13, 9), QPointF(13, 17));
    };
    d["zoom_out"] = [](QPainter& p) {
        Magnifier(p);
        p.setPen(Pen(kBlue, 2.4));
        p.drawLine(QPointF(9, 13), QPointF(17, 13));
    };
    d["zoom_fit"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 2));
        p.setBrush(QColor(230, 240, 255));
        p.drawRect(QRectF(9, 9, 14, 14));
        p.setPen(Pen(kBlue, 2.6));
        // A row holds a corner and the direction from it towards the middle. (29, 3, -1, 1) gives
        // one line to (24, 3) and one to (29, 8), so a single body draws the four brackets. The
        // first row names the array type and the others take it from there.
        for (auto [x, y, dx, dy] : {std::array<double, 4>{3, 3, 1, 1}, {29, 3, -1, 1}, {3, 29, 1, -1}, {29, 29, -1, -1}}) {
            p.drawLine(QPointF(x, y), QPointF(x + dx * 5, y));
            p.drawLine(QPointF(x, y), QPointF(x, y + dy * 5));
        }
    };
    d["zoom_normal"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(QColor(230, 240, 255));
        p.drawRoundedRect(QRectF(2, 7, 28, 18), 3, 3);
        QFont f("DejaVu Sans", 10, QFont::Bold);
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(QRectF(2, 7, 28, 18), Qt::AlignCenter, "1:1");
    };
    d["preview"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 2));
        p.setBrush(Qt::white);
        QPainterPath eye;
        eye.moveTo(2, 16);
        // A quadratic curve rises only halfway to its control point, so the lids peak at y = 9 and
        // y = 23, not 2 and 30. The iris, from 10.5 to 21.5, therefore just fits between them.
        eye.quadTo(16, 2, 30, 16);
        eye.quadTo(16, 30, 2, 16);
        p.drawPath(eye);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 5.5, 5.5);
        p.setBrush(kInk);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(16, 16), 2.2, 2.2);
    };
    d["save"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(220, 230, 245));
        // This panel ends at y = 28, the lower edge of the body, and the one above starts at the
        // upper edge, y = 4, so both seem cut into the body.
        p.drawRect(QRectF(8, 17, 16, 11));
    };
    d["export"] = [](QPainter& p) {
        Picture(p, QRectF(3, 9, 20, 18));
        p.setPen(Pen(kOrange, 2.8));
        p.drawLine(QPointF(17, 15), QPointF(27, 5));
        ArrowHead(p, 29, 3, -45, 7, kOrange);
    };
    d["mail"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3, 7, 26, 18), 2, 2);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(16, 18), QPointF(29, 8)}));
    };
    d["upload"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(QColor(230, 240, 255));
        QPainterPath cloud;
        cloud.addEllipse(QPointF(11, 18), 7, 6);
        cloud.addEllipse(QPointF(18, 14), 8, 8);
        cloud.addEllipse(QPointF(24, 19), 6, 5);
        p.drawPath(cloud.simplified());
        p.setPen(Pen(kBlue, 2.6));
        p.drawLine(QPointF(17, 27), QPointF(17, 15));
        ArrowHead(p, 17, 12, -90, 6, kBlue);
    };
    // The order gives the depth: the body hides the lower end of the sheet behind it, and the
    // sheet coming out is painted last, over the front.
    d["print"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 9));
        p.setBrush(QColor(120, 135, 155));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 10));
    };
    d["resize"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(QColor(230, 240, 255));
        p.drawRect(QRectF(3, 3, 26, 26));
        p.setBrush(kBlue);
        p.drawRect(QRectF(3, 15, 14, 14));
        p.setPen(Pen(kOrange, 2.4));
        p.drawLine(QPointF(19, 13), QPointF(25, 7));
        ArrowHead(p, 27, 5, -45, 5, kOrange);
    };
    d["mug"] = [](QPainter& p) {
        p.setPen(Pen(kInk, 1.8));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5, 6, 17, 22), 3, 3);
        p.setBrush(Qt::NoBrush);
        // Half an ellipse, from -90 over 180 degrees, opens to the left. Its centre line is x =
        // 22.5 and the mug's wall is at 22, so the ends of the handle meet the wall.
        p.drawArc(QRectF(17, 11, 11, 11), -90 * 16, 180 * 16);
        Face(p, QPointF(13.5, 16.5), 4.5);
    };
    return d;
}

void MakeButtons()
{
    // Canvas and painter are new for each entry, so no pen, font or brush carries over from one
    // button to the next. The key becomes the file name: "save" is written to
    // pictures/buttons/save.png.
    for (const auto& [name, draw] : ButtonDrawers()) {
        QImage img = Canvas(32, 32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
        // The painter must let go of the image before it is saved, as it is still in scope here.
        p.end();
        Save(img, "pictures/buttons/" + name + ".png");
    }
}

void MakeHandles()
{
    // Drawn without antialiasing on whole pixels to keep the edges sharp. A 1 wide outline of
    // QRect(1, 1, 10, 10) covers pixels 1 to 11, which leaves one transparent pixel on every side
    // of the 13. The blue square fills 4 to 8, centred on pixel 6.
    QImage dot = Canvas(13, 13);
    {
        QPainter p(&dot);
        p.setPen(QPen(QColor(30, 40, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRect(1, 1, 10, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRect(4, 4, 5, 5));
    }
    Save(dot, "pictures/handle.png");

    // An odd size again, with the centre at 8.5. Radius 7.5 plus half the 1.2 pen gives 8.1, so
    // the disc fits without being cut off.
    QImage rotate = Canvas(17, 17);
    {
        QPainter p(&rotate);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(30, 40, 60), 1.2));
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(8.5, 8.5), 7.5, 7.5);
        p.setPen(Pen(Qt::white, 1.6));
        p.setBrush(Qt::NoBrush);
        // Runs from twelve o'clock anticlockwise to three o'clock and leaves the upper right
        // quarter open. The head near the top points right, into that gap, which reads as a
        // clockwise turn.
        p.drawArc(QRectF(4.5, 4.5, 8, 8), 90 * 16, 270 * 16);
        ArrowHead(p, 9.5, 4.5, 0, 3, Qt::white);
    }
    Save(rotate, "pictures/rotate_handle.png");
}

void MakeCursors()
{
    QImage rotate = Canvas(24, 24);
    {
        QPainter p(&rotate);
        p.setRenderHint(QPainter::Antialiasing);
        // The wide white stroke must come before the narrow black one. What remains visible is a
        // white rim of (4.5 - 2) / 2 = 1.25 on both sides, which keeps the cursor readable on dark
        // pictures.
        for (const auto& [colour, width] : {std::pair<QColor, double>{Qt::white, 4.5}, {Qt::black, 2}}) {
            p.setPen(Pen(colour, width));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(4, 4, 16, 16), 120 * 16, 270 * 16);
        }
        // The same outline trick for the head: both share one centre, and the larger white one
        // shows around the smaller black one.
        ArrowHead(p, 5, 9, 110, 6, Qt::white);
        ArrowHead(p, 5, 9, 110, 4.5, Qt::black);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 12), 2, 2);
    }
    Save(rotate, "cursors/rotate.png");

    // Draws the pointer with a small sheet at its lower right, and on request a plus badge. The
    // badge comes last and is opaque, so it hides the corner of the sheet it overlaps.
    auto arrowCursor = [](bool plus) {
        QImage img = Canvas(32, 32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath arrow;
        arrow.moveTo(1, 1);
        arrow.lineTo(1, 17);
        arrow.lineTo(5, 13);
        arrow.lineTo(8, 20);
        arrow.lineTo(10.5, 19);
        arrow.lineTo(7.5, 12);
        arrow.lineTo(12.5, 12);
        arrow.closeSubpath();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        // The dragged picture.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 255, 255, 230));
        // Edges at .5 matter with antialiasing: a 1 wide pen centred there covers exactly one
        // pixel column or row, where whole coordinates would smear it over two.
        p.drawRect(QRectF(12.5, 17.5, 13, 10));
        if (plus) {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(20.5, 22.5, 9, 9));
            p.setPen(QPen(Qt::black, 1.4));
            p.drawLine(QPointF(25, 24.5), QPointF(25, 29.5));
            p.drawLine(QPointF(22.5, 27), QPointF(27.5, 27));
        }
        return img;
    };
    Save(arrowCursor(false), "cursors/drag.png");
    Save(arrowCursor(true), "cursors/copy.png");
}

void MakeProgramIcon()
{
    QImage icon = Canvas(64, 64);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // Gradient points are canvas coordinates, here the full height of 64, and are not relative to
    // the shape being filled.
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, QColor(72, 142, 240));
    g.setColorAt(1, QColor(32, 82, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(11, 9, 42, 46), 4, 4);
    Face(p, QPointF(32, 30), 11);
    p.end();
    Save(icon, "pictures/programicon.png");
}

// The icon of project files: a page with a folded corner holding a small
// framed face, in the program icon's blue.
void MakeProjectIcon()
{
    QImage icon = Canvas(64, 64);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(10, 3);
    page.lineTo(42, 3);
    page.lineTo(55, 16);
    page.lineTo(55, 61);
    page.lineTo(10, 61);
    page.closeSubpath();
    p.setPen(QPen(QColor(60, 70, 90), 2));
    p.setBrush(QColor(250, 251, 253));
    p.drawPath(page);
    p.setBrush(QColor(214, 222, 236));
    // The fold's long side, from (42, 3) to (55, 16), is the slanted edge of the page outline; the
    // two must be moved together.
    p.drawPolygon(QPolygonF({QPointF(42, 3), QPointF(42, 16), QPointF(55, 16)}));
    // Starts at the panel's top, y = 22, so the panel shows the whole range of blue. Below y = 54
    // the last colour simply continues.
    QLinearGradient g(0, 22, 0, 54);
    g.setColorAt(0, QColor(72, 142, 240));
    g.setColorAt(1, QColor(32, 82, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(16, 22, 33, 33), 5, 5);
    Face(p, QPointF(32.5, 38), 8);
    p.end();
    Save(icon, "pictures/projecticon.png");
}

void MakeWelcome()
{
    const int W = 566, H = 534;
    // This format has no transparency and the constructor leaves the pixels undefined, so the sky
    // fill below has to cover the whole picture before anything else is drawn.
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0, QColor(236, 242, 252));
    sky.setColorAt(1, QColor(206, 219, 240));
    p.fillRect(img.rect(), sky);

    // Soft circles in the background.
    for (auto [x, y, r, a] : {std::array<double, 4>{60, 80, 90, 40}, {520, 120, 120, 30}, {480, 470, 80, 35}}) {
        QRadialGradient glow(QPointF(x, y), r);
        // The fourth number times 4 is the alpha in the middle: 40 gives 160. It must stay below
        // 64, or the result leaves the range up to 255. The glow fades to nothing at radius r, so
        // no edge shows.
        glow.setColorAt(0, QColor(255, 255, 255, int(a * 4)));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(x, y), r, r);
    }

    QFont title("DejaVu Sans", 26, QFont::Bold);
    title.setPixelSize(34);
    p.setFont(title);
    p.setPen(QColor(32, 70, 140));
    p.drawText(QRectF(0, 28, W, 48), Qt::AlignCenter, "Welcome to Grinvale");
    QFont sub("DejaVu Sans", 12);
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(QColor(70, 90, 120));
    p.drawText(QRectF(0, 76, W, 26), Qt::AlignCenter, "Put a face into a picture in three steps");

    // The template: a framed scene with an oval hole.
    const QRectF frame(183, 122, 200, 230);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(frame.translated(5, 6), 8, 8);
    p.setBrush(QColor(120, 78, 46));
    p.drawRoundedRect(frame, 8, 8);
    const QRectF scene = frame.adjusted(12, 12, -12, -12);
    QLinearGradient sceneSky(scene.topLeft(), scene.bottomLeft());
    sceneSky.setColorAt(0, QColor(135, 190, 245));
    sceneSky.setColorAt(1, QColor(200, 230, 250));
    p.setBrush(sceneSky);
    p.drawRect(scene);
    // Body of the figure in the scene.
    QPainterPath body;
    body.moveTo(scene.center().x() - 62, scene.bottom());
    // The control points are 70 above the bottom, but the curve reaches only three quarters of
    // that, 52.5. The shoulders thus end at y = 287.5, below the hole's lower edge at 266.
    body.cubicTo(scene.center().x() - 60, scene.bottom() - 70, scene.center().x() + 60, scene.bottom() - 70,
                 scene.center().x() + 62, scene.bottom());
    body.closeSubpath();
    p.setBrush(QColor(190, 40, 60));
    p.drawPath(body);
    p.setBrush(QColor(250, 210, 60));
    QPainterPath crown;
    const double cx = scene.center().x();
    crown.moveTo(cx - 34, scene.top() + 40);
    crown.lineTo(cx - 34, scene.top() + 16);
    crown.lineTo(cx - 17, scene.top() + 30);
    crown.lineTo(cx, scene.top() + 10);
    crown.lineTo(cx + 17, scene.top() + 30);
    crown.lineTo(cx + 34, scene.top() + 16);
    crown.lineTo(cx + 34, scene.top() + 40);
    crown.closeSubpath();
    p.drawPath(crown);
    // The hole, dashed.
    const QRectF hole(cx - 36, scene.top() + 44, 72, 88);
    p.setBrush(QColor(60, 110, 230, 110));
    p.setPen(QPen(Qt::white, 2.5, Qt::DashLine));
    p.drawEllipse(hole);

    // The photo with the face, and an arrow into the hole.
    const QRectF photo(40, 190, 104, 124);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRect(photo.translated(4, 5));
    p.setBrush(Qt::white);
    p.drawRect(photo);
    p.setBrush(QColor(170, 205, 170));
    p.drawRect(photo.adjusted(7, 7, -7, -7));
    Face(p, photo.center() + QPointF(0, -4), 27);
    p.setPen(Pen(kOrange, 5));
    // Without this a brush would fill the area between the curve and its chord, since drawPath
    // fills open paths too.
    p.setBrush(Qt::NoBrush);
    QPainterPath arrow;
    arrow.moveTo(photo.right() + 8, photo.top() + 20);
    arrow.quadTo(170, 150, hole.left() - 14, hole.center().y() - 10);
    p.drawPath(arrow);
    // The curve ends at (233, 212), which is about the back of this head centred at (241, 216).
    // Its tip comes to about x = 253, past the hole's left edge at 247.
    ArrowHead(p, hole.left() - 6, hole.center().y() - 6, 25, 13, kOrange);

    // The finished picture on the right.
    const QRectF result(420, 190, 104, 124);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRect(result.translated(4, 5));
    p.setBrush(Qt::white);
    p.drawRect(result);
    Picture(p, result.adjusted(8, 8, -8, -8));
    p.setPen(Pen(kGreen, 5));
    // Joins frame and result: the shaft runs from x = 395 to 404, and the head centred at 412
    // carries the tip to 425, slightly over the result's edge at 420.
    p.drawLine(QPointF(frame.right() + 12, 240), QPointF(result.left() - 16, 240));
    ArrowHead(p, result.left() - 8, 240, 0, 13, kGreen);

    // The three steps.
    const char* steps[3] = {"Choose a template from the library on the right.",
                            "Drag a photo from the library on the left into the hole.",
                            "Fit it with the handles, then save, print or mail it."};
    QFont stepFont("DejaVu Sans", 11);
    stepFont.setPixelSize(15);
    QFont numberFont("DejaVu Sans", 11, QFont::Bold);
    numberFont.setPixelSize(16);
    for (int i = 0; i < 3; ++i) {
        // Rows are 40 apart, at y = 390, 430 and 470. Disc and number box share the centre (70, y
        // + 12), so the digit stays in the middle of its disc.
        const double y = 390 + i * 40;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(47, 128, 237));
        p.drawEllipse(QPointF(70, y + 12), 14, 14);
        p.setFont(numberFont);
        p.setPen(Qt::white);
        p.drawText(QRectF(56, y - 2, 28, 28), Qt::AlignCenter, QString::number(i + 1));
        p.setFont(stepFont);
        p.setPen(QColor(40, 50, 70));
        p.drawText(QRectF(96, y, W - 120, 26), Qt::AlignVCenter | Qt::AlignLeft, steps[i]);
    }
    p.end();
    Save(img, "pictures/welcome.png");
}

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before fonts are used. It also removes the options Qt
    // itself understands from argc and argv, so the count is checked afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_editor_art <resources folder>\n");
        return 2;
    }
    // Save builds its paths from Root(), so this has to come before the first drawing function.
    // Those write separate files and could run in any order; a failed write ends the program with
    // code 1 and leaves the earlier files in place.
    Root() = QString::fromLocal8Bit(argv[1]);
    MakeButtons();
    MakeHandles();
    MakeCursors();
    MakeProgramIcon();
    MakeProjectIcon();
    MakeWelcome();
    return 0;
}
