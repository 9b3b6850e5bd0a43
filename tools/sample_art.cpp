/*
 * Paints two template pictures, each with a matching mask, and two face pictures, from fixed
 * coordinates and colours. A template function fills a picture from back to front, so what is
 * painted later covers what came before, then paints the mask from the same hole rectangle that
 * placed the plain head. The face functions go through one shared routine, which lays down skin,
 * cheeks and nose and then hands its painter to a callback for hair and features. Helpers share
 * the painter's state: they expect antialiasing with no pen, set their own brush, and go back to
 * no pen if they used one. The scattered stars and freckles come from seeded number sequences.
 */
#include "sample_art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Face holes of the two templates (the ellipse inside the rectangle).
const QRectF kPresidentHole(254, 72, 132, 176);
// Both holes are centred on x = 320, the middle of the 640 wide template: 264 + 112 / 2 here and
// 254 + 132 / 2 above. Mirrored shapes and the shoulders rely on the same centre, so moving a hole
// sideways would put the head off the body.
const QRectF kHallowmasHole(264, 146, 112, 144);

// Each skin colour serves both a template's plain head and the face drawn in the same tone, so a
// change here keeps the two in step.
const QColor kPresidentSkin(236, 192, 160);
const QColor kHallowmasSkin(248, 214, 188);

QImage NewPicture(int w, int h, const QColor& fill)
{
    // A QImage made from a size has uninitialised pixels, so the fill has to come before any
    // painting. RGB32 has no usable alpha, so translucent brushes used later blend into an opaque
    // result.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QImage NewMask(int w, int h)
{
    QImage mask(w, h, QImage::Format_Grayscale8);
    // Starts as fully shown; callers then paint the hole in black and may paint parts back in
    // white.
    mask.fill(255);
    return mask;
}

void Smooth(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would outline every filled shape. Code that sets a pen for
    // lines puts NoPen back before other shapes are filled.
    p.setPen(Qt::NoPen);
}

QLinearGradient VerticalGradient(double top, double bottom, const QColor& first, const QColor& last)
{
    // The gradient is fixed in picture coordinates, not stretched to the shape being filled. Above
    // top and below bottom it continues with the end colours.
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, first);
    g.setColorAt(1, last);
    return g;
}

QPainterPath PolygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // Filling would close the polygon anyway, but the collar and lapels are also stroked with a
    // pen, and their last side is drawn because of this call.
    path.closeSubpath();
    return path;
}

// The path mirrored about the template's vertical centre line.
QPainterPath Mirrored(const QPainterPath& path)
{
    // Maps x to 640 - x and leaves y alone, so a collar point at x = 290 lands at 350. It suits
    // only shapes given in template coordinates, not those of the narrower face pictures.
    return QTransform(-1, 0, 0, 1, kTemplateWidth, 0).map(path);
}

QPainterPath StarPath(QPointF c, double outer, double inner, int points = 5)
{
    // Walks points * 2 corners at equal angles, switching between the outer and inner radius. Five
    // points give ten corners 36 degrees apart.
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        // Since y grows downwards, -pi/2 is straight up: corner 0 lies at (c.x, c.y - outer), and
        // the star stands on two of its points.
        const double a = -kPi / 2 + i * kPi / points;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Small deterministic random numbers, so every run draws the same picture.
class Lcg {
public:
    // The seed fixes the whole sequence. Each next() uses up one number, so adding or removing a
    // call in a drawing loop shifts everything drawn from the later numbers.
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    double next()
    {
        // Unsigned overflow wraps, which gives the modulo 2^32 this generator needs; a signed type
        // would make the overflow undefined.
        state_ = state_ * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat with short periods in a generator modulo a power of
        // two. The remaining 24 bits divided by 2^24 give a value from 0 up to but not including
        // 1.
        return double(state_ >> 8) / double(1u << 24);
    }

private:
    std::uint32_t state_;
};

// A round emblem: gold ring with stars, blue disc, white star.
void DrawSeal(QPainter& p, QPointF c, double r)
{
    // Sizes are fractions of r, so the emblem works both large on the wall (r = 62) and small on
    // the podium (r = 28).
    QRadialGradient gold(c, r);
    gold.setColorAt(0.0, QColor(255, 226, 130));
    gold.setColorAt(1.0, QColor(184, 134, 40));
    p.setBrush(gold);
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(28, 44, 96));
    p.drawEllipse(c, r * 0.76, r * 0.76);
    p.setBrush(QColor(250, 248, 240));
    p.drawPath(StarPath(c, r * 0.44, r * 0.18));
    p.setBrush(QColor(28, 44, 96));
    for (int i = 0; i < 13; ++i) {
        // The stars sit at 0.88 r, the middle of the gold ring between 0.76 r and r. With a star
        // radius of 0.07 r they reach from 0.81 r to 0.95 r and stay inside the ring.
        const double a = -kPi / 2 + i * 2 * kPi / 13;
        p.drawPath(StarPath(QPointF(c.x() + r * 0.88 * std::cos(a), c.y() + r * 0.88 * std::sin(a)), r * 0.07,
                            r * 0.03));
    }
}

// A waving striped flag whose top-left corner is at (x, y).
void DrawFlag(QPainter& p, double x, double y, double w, double h)
{
    const int stripes = 13;
    const double sh = h / stripes;
    // Vertical shift of the cloth at px: up to 7 pixels either way, 1.1 full waves across the
    // width, and zero at the pole. It is measured from the flag's own left edge, so stripes, blue
    // field, stars and folds bend together whatever range they cover.
    auto wave = [&](double px) { return 7.0 * std::sin((px - x) / w * 2.2 * kPi); };
    // Builds a closed strip between x0 and x1: the top edge from left to right in 40 short
    // segments, then the bottom edge back from right to left. Walking both edges in the same
    // direction would make the outline cross itself.
    auto band = [&](double top, double height, double x0, double x1) {
        QPainterPath path;
        const int steps = 40;
        for (int i = 0; i <= steps; ++i) {
            const double px = x0 + (x1 - x0) * i / steps;
            const QPointF pt(px, top + wave(px));
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        for (int i = steps; i >= 0; --i) {
            const double px = x0 + (x1 - x0) * i / steps;
            path.lineTo(px, top + height + wave(px));
        }
        path.closeSubpath();
        return path;
    };
    for (int i = 0; i < stripes; ++i) {
        p.setBrush(i % 2 == 0 ? QColor(178, 34, 52) : QColor(244, 242, 236));
        // The extra 0.6 makes each stripe reach under the next one; otherwise the two antialiased
        // edges would let the background show as a thin seam.
        p.drawPath(band(y + i * sh, sh + 0.6, x, x + w));
    }
    // The blue field covers 7 of the 13 stripes, so its lower edge meets a stripe boundary. It
    // must come after the stripes, as it is painted over them.
    const double cw = w * 0.42, ch = sh * 7;
    p.setBrush(QColor(50, 52, 110));
    p.drawPath(band(y, ch, x, x + cw));
    p.setBrush(QColor(250, 250, 250));
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 6; ++col) {
            // Odd rows move right by a quarter of a column to stagger the stars. The divisors 6.3
            // and 5.4 leave a margin: the last star of an odd row is at 5.75 / 6.3, about 91
            // percent of the field's width.
            const double sx = x + cw * (col + 0.5 + (row % 2) * 0.25) / 6.3;
            // The wave is taken at the star's own x, so sx has to be known first.
            const double sy = y + ch * (row + 0.6) / 5.4 + wave(sx);
            p.drawPath(StarPath(QPointF(sx, sy), 3.2, 1.3));
        }
    }
    // Folds: darker and lighter bands following the wave.
    QLinearGradient folds(x, 0, x + w, 0);
    for (int i = 0; i <= 10; ++i) {
        const double t = i / 10.0;
        // The cosine runs at twice the wave's frequency, so the black overlay is strongest (alpha
        // 40) where the wave crosses zero and vanishes at its crests and troughs. At t = 0 the
        // alpha is 40, at t = 0.2 it is 1 and at t = 0.5 it is 36.
        const int a = int(40 * (0.5 + 0.5 * std::cos(t * 2.2 * 2 * kPi)));
        folds.setColorAt(t, QColor(0, 0, 0, a));
    }
    p.setBrush(folds);
    p.drawPath(band(y, h, x, x + w));
}

// Shoulders of a figure centred in the picture: from the bottom edge
// (halfWidth either side of the centre) up to the neck (neckHalf either side)
// at height top, shaded from light at the top to dark at the bottom.
void DrawShoulders(QPainter& p, double halfWidth, double top, double neckHalf, const QColor& light,
                   const QColor& dark)
{
    // Both sides use the same offsets from c, which keeps the body symmetric. For halfWidth 200
    // and neckHalf 52 it spans x 120 to 520 at the bottom edge and 268 to 372 at the neck.
    const double c = kTemplateWidth / 2.0, bottom = kTemplateHeight;
    QPainterPath body;
    body.moveTo(c - halfWidth, bottom);
    // The second control point lies 72 pixels out but only 16 down from the neck, which gives a
    // nearly flat shoulder; the first pulls the curve steeply up from the bottom edge. The height
    // 360 is fixed, so top has to stay well above it for this shape.
    body.cubicTo(c - halfWidth + 10, 360, c - neckHalf - 72, top + 16, c - neckHalf, top);
    body.lineTo(c + neckHalf, top);
    body.cubicTo(c + neckHalf + 72, top + 16, c + halfWidth - 10, 360, c + halfWidth, bottom);
    body.closeSubpath();
    p.setBrush(VerticalGradient(top, bottom, light, dark));
    p.drawPath(body);
}

void DrawPresidentFigure(QPainter& p)
{
    // Neck and a plain head shown until a face is set.
    p.setBrush(kPresidentSkin.darker(108));
    // The neck runs down to y = 305 while the suit starts at 284, so the suit painted afterwards
    // hides its lower end.
    p.drawRoundedRect(QRectF(292, 205, 56, 100), 18, 18);
    p.setBrush(kPresidentSkin);
    // The head is 4 pixels smaller than the hole on each side, so its whole outline falls inside
    // the area the mask cuts out.
    p.drawEllipse(kPresidentHole.adjusted(4, 4, -4, -4));
    // The ears straddle the hole's edge: this one spans x 244 to 266 and the hole begins at 254,
    // so its outer part lies where the mask stays at 255.
    p.drawEllipse(QRectF(244, 140, 22, 40));   // ears
    p.drawEllipse(QRectF(374, 140, 22, 40));

    // Suit.
    DrawShoulders(p, 200, 284, 52, QColor(52, 56, 66), QColor(26, 28, 34));

    // Shirt, collar and tie.
    p.setBrush(QColor(246, 246, 250));
    p.drawPath(PolygonPath({{276, 284}, {364, 284}, {320, 392}}));
    const QPainterPath collar = PolygonPath({{290, 276}, {318, 300}, {296, 318}, {280, 288}});
    p.setPen(QPen(QColor(190, 190, 200), 1.2));
    p.drawPath(collar);
    p.drawPath(Mirrored(collar));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(176, 24, 36));
    p.drawPath(PolygonPath({{314, 312}, {326, 312}, {336, 380}, {320, 398}, {304, 380}}));
    p.setBrush(QColor(150, 18, 30));
    p.drawPath(PolygonPath({{310, 296}, {330, 296}, {326, 312}, {314, 312}}));
    p.setPen(QPen(QColor(120, 12, 24, 160), 2));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(308, 330 + i * 14), QPointF(332, 318 + i * 14));

    // Lapels.
    const QPainterPath lapel = PolygonPath({{266, 286}, {320, 396}, {286, 352}, {246, 318}, {262, 302}});
    p.setBrush(QColor(34, 36, 44));
    p.setPen(QPen(QColor(80, 84, 96), 1.2));
    p.drawPath(lapel);
    p.drawPath(Mirrored(lapel));
    p.setPen(Qt::NoPen);
    // Lapel pin.
    p.setBrush(QColor(178, 34, 52));
    p.drawRect(QRectF(262, 318, 12, 8));
    p.setBrush(QColor(50, 52, 110));
    // Covers the upper left of the red pin, so it has to follow it.
    p.drawRect(QRectF(262, 318, 5, 4));
}

void DrawPodium(QPainter& p)
{
    // Microphones first: the podium hides their stands.
    p.setPen(QPen(QColor(40, 40, 44), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(300, 380), QPointF(304, 312));
    p.drawLine(QPointF(340, 380), QPointF(336, 312));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    p.drawRoundedRect(QRectF(297, 296, 14, 20), 6, 6);
    p.drawRoundedRect(QRectF(329, 296, 14, 20), 6, 6);

    QPainterPath front;
    // The front narrows from 248 pixels at the top to 212 at the picture's bottom edge, evenly
    // about x = 320.
    front.moveTo(196, 392);
    front.lineTo(444, 392);
    front.lineTo(426, 480);
    front.lineTo(214, 480);
    front.closeSubpath();
    QLinearGradient wood(196, 0, 444, 0);
    wood.setColorAt(0, QColor(92, 52, 28));
    wood.setColorAt(0.5, QColor(142, 86, 48));
    wood.setColorAt(1, QColor(92, 52, 28));
    p.setBrush(wood);
    p.drawPath(front);
    p.setBrush(QColor(70, 38, 20));
    // The top board overlaps the front by 4 pixels (y 392 to 396) and is wider on both sides,
    // which hides the joint.
    p.drawRoundedRect(QRectF(184, 380, 272, 16), 4, 4);
    DrawSeal(p, QPointF(320, 438), 28);
}

QPainterPath BatPath(QPointF c, double s)
{
    QPainterPath bat;
    // Goes out along the right wing and back along the left with the same offsets negated in x, so
    // a change to one wing needs its twin. Offsets are multiplied by s; the tips lie 30 * s from
    // the centre, so a scale of 1.2 spans 72 pixels.
    bat.moveTo(c.x(), c.y() - 4 * s);
    bat.quadTo(c.x() + 10 * s, c.y() - 14 * s, c.x() + 30 * s, c.y() - 10 * s);
    bat.quadTo(c.x() + 24 * s, c.y() - 4 * s, c.x() + 26 * s, c.y() + 2 * s);
    bat.quadTo(c.x() + 20 * s, c.y() - 2 * s, c.x() + 16 * s, c.y() + 4 * s);
    bat.quadTo(c.x() + 10 * s, c.y() - 1 * s, c.x() + 5 * s, c.y() + 5 * s);
    bat.lineTo(c.x(), c.y() + 8 * s);
    bat.lineTo(c.x() - 5 * s, c.y() + 5 * s);
    bat.quadTo(c.x() - 10 * s, c.y() - 1 * s, c.x() - 16 * s, c.y() + 4 * s);
    bat.quadTo(c.x() - 20 * s, c.y() - 2 * s, c.x() - 26 * s, c.y() + 2 * s);
    bat.quadTo(c.x() - 24 * s, c.y() - 4 * s, c.x() - 30 * s, c.y() - 10 * s);
    bat.quadTo(c.x() - 10 * s, c.y() - 14 * s, c.x(), c.y() - 4 * s);
    bat.addEllipse(QPointF(c.x(), c.y() - 3 * s), 4 * s, 5 * s);
    return bat;
}

void DrawPumpkin(QPainter& p, QPointF c, double r)
{
    p.setBrush(QColor(60, 110, 40));
    // The stem comes first: the middle lobe reaches up to 0.78 r and covers its lower part,
    // leaving the piece from 0.78 r to 0.95 r visible.
    p.drawRoundedRect(QRectF(c.x() - r * 0.1, c.y() - r * 0.95, r * 0.2, r * 0.4), 3, 3);
    // The three lobes share one gradient about the pumpkin's centre. Its radius of 1.1 r takes in
    // the side lobes, which extend to 1.07 r.
    QRadialGradient skin(c, r * 1.1);
    skin.setColorAt(0, QColor(255, 160, 40));
    skin.setColorAt(1, QColor(200, 90, 10));
    p.setBrush(skin);
    p.drawEllipse(QPointF(c.x() - r * 0.45, c.y()), r * 0.62, r * 0.72);
    p.drawEllipse(QPointF(c.x() + r * 0.45, c.y()), r * 0.62, r * 0.72);
    // Painted last of the three, so the side lobes appear to lie behind it.
    p.drawEllipse(c, r * 0.66, r * 0.78);
    // Carved face, lit from inside.
    p.setBrush(QColor(255, 214, 90));
    QPolygonF eyeL({QPointF(c.x() - r * 0.5, c.y() - r * 0.1), QPointF(c.x() - r * 0.15, c.y() - r * 0.1),
                    QPointF(c.x() - r * 0.32, c.y() - r * 0.42)});
    QPolygonF eyeR({QPointF(c.x() + r * 0.5, c.y() - r * 0.1), QPointF(c.x() + r * 0.15, c.y() - r * 0.1),
                    QPointF(c.x() + r * 0.32, c.y() - r * 0.42)});
    p.drawPolygon(eyeL);
    p.drawPolygon(eyeR);
    QPolygonF mouth;
    const int teeth = 6;
    // Upper edge from left to right, switching between 0.2 r and 0.12 r below the centre to form
    // the jagged teeth.
    for (int i = 0; i <= teeth; ++i) {
        const double x = c.x() - r * 0.6 + r * 1.2 * i / teeth;
        mouth << QPointF(x, c.y() + r * (i % 2 ? 0.12 : 0.2));
    }
    for (int i = teeth; i >= 0; --i) {
        const double x = c.x() - r * 0.6 + r * 1.2 * i / teeth;
        // t runs from 1 at the right corner to -1 at the left. The lower edge is thus 0.5 r below
        // the centre in the middle and 0.32 r at the corners, which turns the mouth up into a
        // grin.
        const double t = (x - c.x()) / (r * 0.6);
        mouth << QPointF(x, c.y() + r * (0.5 - 0.18 * t * t));
    }
    p.drawPolygon(mouth);
}

// The witch's hat: brim and bent cone. The same shapes cut the hat out of
// the face hole in the mask.
QPainterPath HatPath()
{
    QPainterPath hat;
    hat.addEllipse(QPointF(320, 130), 122, 22);
    QPainterPath cone;
    cone.moveTo(252, 130);
    cone.lineTo(296, 34);
    cone.quadTo(318, -2, 372, 14);
    cone.quadTo(344, 30, 346, 58);
    cone.lineTo(388, 130);
    cone.closeSubpath();
    // united() merges brim and cone into one outline. Simply adding one path to the other would
    // leave their overlap unfilled, because a painter path fills by the odd-even rule by default.
    return hat.united(cone);
}

QPainterPath HairPath()
{
    // Two separate locks, the second being the first mirrored about x = 320. Their upper ends
    // start at y = 140, behind the brim, so the hat has to be painted after them.
    QPainterPath hair;
    hair.moveTo(252, 140);
    hair.cubicTo(226, 190, 228, 250, 250, 300);
    hair.cubicTo(262, 292, 268, 286, 272, 276);
    hair.cubicTo(256, 230, 258, 180, 270, 146);
    hair.closeSubpath();
    hair.moveTo(388, 140);
    hair.cubicTo(414, 190, 412, 250, 390, 300);
    hair.cubicTo(378, 292, 372, 286, 368, 276);
    hair.cubicTo(384, 230, 382, 180, 370, 146);
    hair.closeSubpath();
    return hair;
}

void DrawEye(QPainter& p, QPointF c, const QColor& iris, bool lashes)
{
    p.setBrush(QColor(252, 252, 252));
    p.setPen(QPen(QColor(90, 60, 50), 2));
    p.drawEllipse(c, 22, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(iris);
    p.drawEllipse(c, 10, 10);
    p.setBrush(QColor(20, 20, 24));
    p.drawEllipse(c, 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(c.x() + 3, c.y() - 3), 2.5, 2.5);
    if (lashes) {
        p.setPen(QPen(QColor(40, 24, 20), 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = -2; i <= 2; ++i) {
            // Five lashes fan out from straight up, 0.45 radians apart. The middle one runs from
            // 12 to 19 pixels above the eye's centre.
            const double a = -kPi / 2 + i * 0.45;
            const QPointF from(c.x() + 22 * std::cos(a) * 0.9, c.y() + 12 * std::sin(a));
            p.drawLine(from, from + QPointF(6 * std::cos(a), 7 * std::sin(a)));
        }
        p.setPen(Qt::NoPen);
    }
}

// Everything both faces share: skin filling the picture, cheeks, nose.
void DrawFaceBase(QPainter& p, const QColor& skin, const QColor& cheeks)
{
    QRadialGradient shade(QPointF(kFaceWidth / 2.0, kFaceHeight * 0.45), kFaceHeight * 0.62);
    shade.setColorAt(0, skin.lighter(106));
    shade.setColorAt(0.75, skin);
    shade.setColorAt(1, skin.darker(118));
    p.setBrush(shade);
    // The ellipse is larger than the picture, yet the picture's corners lie outside it and keep
    // the background colour. Hair drawn later covers the upper two.
    p.drawEllipse(QRectF(-10, -10, kFaceWidth + 20, kFaceHeight + 20));

    for (double x : {78.0, 202.0}) {
        QRadialGradient blush(QPointF(x, 228), 34);
        blush.setColorAt(0, cheeks);
        // The rim has the same colour at alpha 0, so the blush fades out without a visible edge.
        blush.setColorAt(1, QColor(cheeks.red(), cheeks.green(), cheeks.blue(), 0));
        p.setBrush(blush);
        p.drawEllipse(QPointF(x, 228), 34, 34);
    }

    QPainterPath nose;
    nose.moveTo(144, 168);
    nose.cubicTo(150, 196, 160, 214, 148, 224);
    nose.cubicTo(142, 228, 132, 226, 128, 222);
    p.setPen(QPen(skin.darker(135), 3, Qt::SolidLine, Qt::RoundCap));
    // The nose is an open curve; with a brush set, drawPath would also fill the area between its
    // ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(nose);
    p.setPen(Qt::NoPen);
    p.setBrush(skin.darker(150));
    p.drawEllipse(QPointF(128, 222), 4, 3);
    p.drawEllipse(QPointF(152, 222), 4, 3);
}

// An open smile between x0 and x1 at height y: lips, and teeth along its top.
void DrawSmile(QPainter& p, double x0, double x1, double y, double depth, const QColor& lips, double teeth)
{
    const double mid = (x0 + x1) / 2;
    QPainterPath mouth;
    mouth.moveTo(x0, y);
    // A quadratic curve reaches half its control point's offset. With y = 258 and depth 48 the
    // lower lip dips to 282 and the upper edge to 265.2, leaving an opening of 16.8 pixels in the
    // middle.
    mouth.quadTo(mid, y + depth, x1, y);
    mouth.quadTo(mid, y + depth * 0.3, x0, y);
    p.setBrush(lips);
    p.drawPath(mouth);
    p.save();
    // The clip trims the plain teeth rectangle to the mouth. save() and restore() around it keep
    // the clip from cutting off whatever is drawn next.
    p.setClipPath(mouth);
    p.setBrush(QColor(252, 252, 248));
    // The teeth height counts from y - 2, not from the curved upper edge. For y = 258 and teeth 14
    // the rectangle ends at 270, so about 5 pixels show in the middle.
    p.drawRect(QRectF(x0 - 4, y - 2, x1 - x0 + 8, teeth));
    p.restore();
}

// A face picture: the shared base, then the face's own hair and features.
QImage DrawFace(const QColor& background, const QColor& skin, const QColor& cheeks,
                const std::function<void(QPainter&)>& features)
{
    QImage face = NewPicture(kFaceWidth, kFaceHeight, background);
    QPainter p(&face);
    Smooth(p);
    DrawFaceBase(p, skin, cheeks);
    // The callback runs before this function returns, so callers may capture their locals by
    // reference. It receives the painter with antialiasing on and no pen, and it paints over the
    // base.
    features(p);
    return face;
}

} // namespace

TemplateArt DrawPresidentTemplate()
{
    TemplateArt art;
    art.picture = NewPicture(kTemplateWidth, kTemplateHeight, Qt::black);
    QPainter p(&art.picture);
    Smooth(p);

    p.setBrush(VerticalGradient(0, kTemplateHeight, QColor(22, 42, 80), QColor(44, 78, 126)));
    p.drawRect(art.picture.rect());
    p.setBrush(QColor(255, 255, 255, 14));
    // Faint light bands 60 pixels wide with gaps of 60 between them, starting at x = 40.
    for (int x = 40; x < kTemplateWidth; x += 120)
        p.drawRect(QRectF(x, 0, 60, kTemplateHeight));
    p.setBrush(QColor(10, 20, 40, 90));
    p.drawRect(QRectF(0, 372, kTemplateWidth, 108));

    // Flag on its pole.
    QLinearGradient brass(56, 0, 68, 0);
    brass.setColorAt(0, QColor(150, 110, 30));
    brass.setColorAt(0.5, QColor(250, 214, 110));
    brass.setColorAt(1, QColor(150, 110, 30));
    p.setBrush(brass);
    p.drawRect(QRectF(56, 30, 10, 420));
    p.drawEllipse(QPointF(61, 26), 10, 10);
    // The flag's left edge is the pole's right edge (56 + 10), where the wave is zero, so the
    // cloth meets the pole without a gap.
    DrawFlag(p, 66, 48, 168, 150);

    DrawSeal(p, QPointF(548, 116), 62);
    DrawPresidentFigure(p);
    // The podium follows the figure because it stands in front and covers the lower part of the
    // suit.
    DrawPodium(p);
    p.end();

    art.mask = NewMask(kTemplateWidth, kTemplateHeight);
    QPainter m(&art.mask);
    Smooth(m);
    m.setBrush(Qt::black);
    // The full hole rectangle is used here, without the 4 pixel inset of the plain head.
    // Antialiasing gives the rim values between 0 and 255, a soft transition instead of a hard
    // step.
    m.drawEllipse(kPresidentHole);
    return art;
}

TemplateArt DrawHallowmasTemplate()
{
    TemplateArt art;
    art.picture = NewPicture(kTemplateWidth, kTemplateHeight, Qt::black);
    QPainter p(&art.picture);
    Smooth(p);

    p.setBrush(VerticalGradient(0, kTemplateHeight, QColor(20, 10, 44), QColor(86, 34, 96)));
    p.drawRect(art.picture.rect());
    Lcg random(7);
    for (int i = 0; i < 90; ++i) {
        // Four numbers are drawn per star, in the order x, y, radius, opacity. Radii fall between
        // 0.6 and 2 pixels, alpha between 110 and 249, and y stays above 330.
        const double x = random.next() * kTemplateWidth, y = random.next() * 330;
        const double r = 0.6 + random.next() * 1.4;
        p.setBrush(QColor(255, 250, 220, 110 + int(random.next() * 140)));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // Moon with its glow and craters.
    QRadialGradient glow(QPointF(522, 98), 120);
    // The glow keeps its full strength out to 0.45 * 120 = 54 pixels. The moon's disc has a radius
    // of 58, so the fading begins just behind its edge.
    glow.setColorAt(0.45, QColor(255, 240, 190, 120));
    glow.setColorAt(1, QColor(255, 240, 190, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(522, 98), 120, 120);
    p.setBrush(QColor(252, 242, 196));
    p.drawEllipse(QPointF(522, 98), 58, 58);
    p.setBrush(QColor(226, 212, 160));
    p.drawEllipse(QPointF(502, 84), 12, 10);
    p.drawEllipse(QPointF(540, 118), 9, 8);
    p.drawEllipse(QPointF(530, 72), 6, 5);

    p.setBrush(QColor(16, 8, 22));
    p.drawPath(BatPath(QPointF(454, 56), 1.0));
    p.drawPath(BatPath(QPointF(590, 176), 0.8));
    p.drawPath(BatPath(QPointF(150, 80), 1.2));

    // Hill and a bare tree.
    QPainterPath hill;
    hill.moveTo(0, 392);
    hill.cubicTo(160, 340, 330, 420, 640, 356);
    hill.lineTo(640, 480);
    hill.lineTo(0, 480);
    hill.closeSubpath();
    // Hill and tree share one colour, so the trunk, whose foot at y = 400 lies inside the hill,
    // grows out of it without a seam.
    p.setBrush(QColor(22, 10, 30));
    p.drawPath(hill);
    p.setPen(QPen(QColor(22, 10, 30), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(70, 400), QPointF(84, 250));
    p.setPen(QPen(QColor(22, 10, 30), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(82, 290), QPointF(40, 240));
    p.drawLine(QPointF(84, 262), QPointF(130, 214));
    p.drawLine(QPointF(112, 234), QPointF(118, 200));
    p.setPen(QPen(QColor(22, 10, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 240), QPointF(24, 246));
    p.drawLine(QPointF(52, 254), QPointF(46, 226));
    p.drawLine(QPointF(130, 214), QPointF(150, 216));
    p.setPen(Qt::NoPen);

    // The witch: cape, collar, neck, plain head, hair, hat.
    DrawShoulders(p, 210, 296, 44, QColor(112, 40, 150), QColor(56, 16, 80));
    QPolygonF collar;
    collar << QPointF(236, 312) << QPointF(250, 262) << QPointF(270, 292) << QPointF(286, 254) << QPointF(300, 290)
           << QPointF(340, 290) << QPointF(354, 254) << QPointF(370, 292) << QPointF(390, 262) << QPointF(404, 312);
    p.setBrush(QColor(236, 120, 24));
    p.drawPolygon(collar);
    p.setBrush(kHallowmasSkin.darker(110));
    // The neck covers the middle of the collar, and the head painted later covers the top of the
    // neck.
    p.drawRoundedRect(QRectF(296, 262, 48, 52), 16, 16);
    p.setBrush(QColor(30, 14, 40));
    p.drawEllipse(QPointF(320, 306), 10, 10);   // cape clasp
    p.setBrush(QColor(240, 190, 60));
    p.drawEllipse(QPointF(320, 306), 6, 6);
    p.setBrush(kHallowmasSkin);
    p.drawEllipse(kHallowmasHole.adjusted(4, 4, -4, -4));
    p.setBrush(QColor(196, 78, 30));
    p.drawPath(HairPath());
    QLinearGradient felt(250, 0, 390, 0);
    felt.setColorAt(0, QColor(18, 14, 24));
    felt.setColorAt(0.5, QColor(52, 44, 64));
    felt.setColorAt(1, QColor(18, 14, 24));
    p.setBrush(felt);
    p.drawPath(HatPath());
    p.save();
    // Trims the 160 pixel wide band to the hat's outline. The clip is undone before the buckle is
    // drawn.
    p.setClipPath(HatPath());
    p.setBrush(QColor(120, 44, 160));
    p.drawRect(QRectF(240, 92, 160, 22));
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(240, 190, 60), 3));
    p.drawRect(QRectF(310, 94, 20, 18));
    p.setPen(Qt::NoPen);

    DrawPumpkin(p, QPointF(96, 430), 40);
    DrawPumpkin(p, QPointF(556, 424), 46);
    p.end();

    art.mask = NewMask(kTemplateWidth, kTemplateHeight);
    QPainter m(&art.mask);
    Smooth(m);
    m.setBrush(Qt::black);
    m.drawEllipse(kHallowmasHole);
    // The order matters: white after black restores what hangs in front of the face. The brim
    // reaches down to y = 152 while the hole starts at 146, so the top of the hole is shown as hat
    // again. Hat and hair come from the same path functions as in the picture, so both stay
    // aligned when a shape changes.
    m.setBrush(Qt::white);
    m.drawPath(HatPath());
    m.drawPath(HairPath());
    return art;
}

QImage DrawGentlemanFace()
{
    const QColor skin = kPresidentSkin;
    return DrawFace(QColor(200, 214, 230), skin, QColor(230, 130, 120, 70), [&](QPainter& p) {
        // Silver hair, parted on the left.
        QPainterPath hair;
        // The hair starts 10 pixels outside the picture on three sides, so no skin or background
        // shows along the edges.
        hair.moveTo(-10, -10);
        hair.lineTo(290, -10);
        hair.lineTo(290, 118);
        hair.cubicTo(262, 70, 200, 52, 104, 66);
        hair.cubicTo(64, 74, 24, 100, -10, 140);
        hair.closeSubpath();
        p.setBrush(QColor(168, 170, 176));
        p.drawPath(hair);
        p.setPen(QPen(QColor(210, 212, 218), 2));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, counterclockwise from three o'clock. Each
        // strand runs from 30 to 100 degrees and is shifted 22 right and 3 down from the one
        // before.
        for (int i = 0; i < 6; ++i)
            p.drawArc(QRectF(60 + i * 22, 8 + i * 3, 200, 90), 30 * 16, 70 * 16);
        // Forehead lines and brows.
        p.setPen(QPen(skin.darker(118), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(96, 96, 88, 20), 30 * 16, 120 * 16);
        p.drawArc(QRectF(104, 106, 72, 16), 30 * 16, 120 * 16);
        p.setPen(QPen(QColor(120, 120, 126), 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(70, 134), QPointF(120, 128));
        p.drawLine(QPointF(160, 128), QPointF(210, 134));
        p.setPen(Qt::NoPen);

        DrawEye(p, QPointF(96, 156), QColor(70, 112, 170), false);
        DrawEye(p, QPointF(184, 156), QColor(70, 112, 170), false);

        // Broad smile, smile lines and chin.
        DrawSmile(p, 94, 186, 258, 48, QColor(120, 30, 36), 14);
        p.setPen(QPen(skin.darker(130), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The left smile line covers 120 to 230 degrees, the left side of its ellipse. The next
        // one covers -50 to 60, its mirror image about the face's centre at x = 140.
        p.drawArc(QRectF(66, 226, 40, 60), 120 * 16, 110 * 16);
        p.drawArc(QRectF(174, 226, 40, 60), -50 * 16, 110 * 16);
        p.drawArc(QRectF(120, 306, 40, 16), 200 * 16, 140 * 16);
    });
}

QImage DrawLadyFace()
{
    return DrawFace(QColor(236, 216, 228), kHallowmasSkin, QColor(240, 110, 120, 110), [](QPainter& p) {
        // Red bangs.
        QPainterPath hair;
        hair.moveTo(-10, -10);
        hair.lineTo(290, -10);
        hair.lineTo(290, 150);
        // The fringe runs back from right to left in scallops. Brows and eyes are drawn later, so
        // they stay visible where they come close to it.
        hair.cubicTo(270, 110, 250, 96, 226, 100);
        hair.quadTo(210, 80, 188, 96);
        hair.quadTo(168, 76, 146, 94);
        hair.quadTo(124, 74, 104, 94);
        hair.quadTo(82, 76, 62, 98);
        hair.cubicTo(36, 96, 12, 116, -10, 150);
        hair.closeSubpath();
        p.setBrush(QColor(196, 78, 30));
        p.drawPath(hair);
        p.setPen(QPen(QColor(226, 118, 60), 2));
        p.setBrush(Qt::NoBrush);
        // Seven highlights 36 pixels apart, each the lower part of an ellipse, from 200 to 300
        // degrees.
        for (int i = 0; i < 7; ++i)
            p.drawArc(QRectF(10 + i * 36, 20, 60, 80), 200 * 16, 100 * 16);
        p.setPen(QPen(QColor(110, 50, 30), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(70, 120, 56, 24), 30 * 16, 120 * 16);
        p.drawArc(QRectF(154, 120, 56, 24), 30 * 16, 120 * 16);
        p.setPen(Qt::NoPen);

        DrawEye(p, QPointF(98, 158), QColor(60, 140, 90), true);
        DrawEye(p, QPointF(182, 158), QColor(60, 140, 90), true);

        // Freckles.
        Lcg random(11);
        p.setBrush(QColor(200, 120, 80, 150));
        for (int i = 0; i < 18; ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // Even freckles go to the left cheek and odd ones to the right, nine each. The offset
            // from the centre line is 30 to 76 pixels, which keeps the nose free.
            const QPointF at(140 + side * (30 + random.next() * 46), 196 + random.next() * 26);
            p.drawEllipse(at, 2.2, 2.0);
        }

        // Smile with a lip line.
        DrawSmile(p, 100, 180, 262, 40, QColor(200, 40, 70), 12);
        p.setPen(QPen(QColor(200, 40, 70), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(100, 250, 80, 20), 20 * 16, 140 * 16);
    });
}
