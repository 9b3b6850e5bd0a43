#pragma once
// The picture work behind the advanced export dialog, free of widgets: the
// inset's size and anchored place, its rounded border, and the final
// picture made from the preview's layers.

#include "imaging/Image.h"

#include <QColor>
#include <QPoint>
#include <QSize>

class QPainterPath;

namespace exportpic {

// The nine anchors, row by row from the top left; -1 is "none down".
enum Anchor { TopLeft, TopCentre, TopRight, MiddleLeft, Centre, MiddleRight, BottomLeft, BottomCentre, BottomRight };

// The inset's size for an output width W, a face of fw x fh and a scale
// (1, 1.5 or 2): iw = (W div 5) x scale truncated, ih = iw x fh div fw.
// 0 x 0 for a face without pixels.
QSize InsetSize(int W, int fw, int fh, float scale);

// Where the anchor puts an iw x ih inset on a W x H picture. The margin m is
// W div 20; left and top margins are m div 2, right and bottom ones m.
// Anchor -1 gives (0, 0).
QPoint AnchorPosition(int anchor, int W, int H, int iw, int ih);

// The size an iw x ih inset takes on the picture: with a border of width bw
// (negative counts as 0) it grows by bw on every side.
QSize BorderedSize(QSize inset, bool border, int bw);

// Where an inset of size at `at` goes to lie whole on a W x H picture: moved
// in only as far as needed, to the top or left edge when it is larger.
QPoint KeptInside(QPoint at, QSize size, int W, int H);

// A rounded rectangle with corners of diameter d (limited to w and h); the
// right and bottom corner boxes sit one pixel in.
void MakeRoundRectPath(QPainterPath& path, double x, double y, double w, double h, double d);

// Draws the border into layer: its alpha becomes 0, the rounded outline of
// the rectangle bw in from each edge is stroked bw wide in colour, and the
// alpha is 255 inside the outline and under the stroke, smoothed at the edges.
void DrawBorder(imaging::Layer& layer, const QColor& colour, int bw);

// The inset: face resampled to iw x ih (fast linear); with a border, set at
// (bw, bw) on an (iw + 2 bw) x (ih + 2 bw) border layer whose alpha it takes.
// Empty when a size cannot be made.
imaging::Layer MakeInset(const imaging::Layer& face, int iw, int ih, bool border, const QColor& colour, int bw);

// The final picture of a preview stack: layer 0 (the picture at the output
// size) with every further layer blended over it at its place and
// transparency; what lies outside layer 0 is cut away, so the result always
// has layer 0's size. Opaque.
imaging::Layer ComposeExport(const imaging::LayerStack& preview);

} // namespace exportpic
