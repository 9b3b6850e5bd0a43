/*
 * Draws a selection rectangle over a picture and lets the mouse create, move and resize it. A
 * press asks gripAt() what was hit and stores the mode, the pressed pixel and the starting edges;
 * each move works out new edges from those and hands them to select(), which clips and stores
 * them; the release ends the drag and emits selectionChanged(). Edges are kept in picture pixels
 * with right and bottom excluded, and are converted to widget pixels only for painting and hit
 * tests. The stored edges mean something only while hasSelection_ is true. Calls to select() or
 * deselect() from code emit no signal.
 */
#include "editor/SelectionView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Two grey squares on the diagonal of a white 16 x 16 tile make a chessboard when the brush
// repeats it. The squares are 8 widget pixels wide whatever the picture's scale.
QBrush Chessboard()
{
    QPixmap tile(16, 16);
    tile.fill(Qt::white);
    QPainter p(&tile);
    const QColor grey(204, 204, 204);
    p.fillRect(0, 0, 8, 8, grey);
    p.fillRect(8, 8, 8, 8, grey);
    return QBrush(tile);
}

} // namespace

SelectionView::SelectionView(QWidget* parent) : LayerView(parent)
{
    // The base paints no background of its own: this view paints it, with
    // the chessboard under the picture.
    setBackground(Qt::transparent);
}

// ---------------------------------------------------------------- selection

void SelectionView::select(int x1, int y1, int x2, int y2)
{
    // The corners are put in order before clipping. In a picture 100 wide, x values 120 and 30
    // become 30 and 120, then 30 and 100.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    const int pw = pictureWidth(), ph = pictureHeight();
    x1 = std::clamp(x1, 0, pw);
    x2 = std::clamp(x2, 0, pw);
    y1 = std::clamp(y1, 0, ph);
    y2 = std::clamp(y2, 0, ph);
    repaintSelection();
    // A rectangle wholly outside the picture is clipped to zero width or height and so ends the
    // selection. The stored edges then keep their old values, which is why readers check
    // hasSelection_ first.
    hasSelection_ = x2 > x1 && y2 > y1;
    if (hasSelection_) {
        x1_ = x1;
        y1_ = y1;
        x2_ = x2;
        y2_ = y2;
    }
    repaintSelection();
}

void SelectionView::selectAll() { select(0, 0, pictureWidth(), pictureHeight()); }

void SelectionView::deselect()
{
    if (!hasSelection_)
        return;
    repaintSelection();
    hasSelection_ = false;
}

imaging::Rect SelectionView::selection() const
{
    if (!hasSelection_)
        return imaging::Rect{};
    // Turns the excluded edges into included ones: stored 10 to 30 is returned as 10 to 29.
    return imaging::Rect{x1_, y1_, x2_ - 1, y2_ - 1};
}

QRect SelectionView::selectionOnWidget() const
{
    if (!hasSelection_)
        return QRect();
    // A QRect made from two points includes both, hence the -1. If picture column 10 starts at
    // widget x = 20 and column 30 at x = 60, the rectangle covers 20 to 59.
    return QRect(QPoint(xBmp2Scr(x1_), yBmp2Scr(y1_)), QPoint(xBmp2Scr(x2_) - 1, yBmp2Scr(y2_) - 1));
}

// Valid for grips 1 to 8. The tables pick one of three x and three y positions, so grip 4 is the
// right edge at middle height; entry 0 only lets the grip number serve as the index.
QRect SelectionView::gripRect(int grip) const
{
    const QRect r = selectionOnWidget();
    const int xs[3] = {r.left(), (r.left() + r.right()) / 2, r.right()};
    const int ys[3] = {r.top(), (r.top() + r.bottom()) / 2, r.bottom()};
    // 1 top-left, 2 top, 3 top-right, 4 right, 5 bottom-right, 6 bottom,
    // 7 bottom-left, 8 left.
    static const int gx[9] = {0, 0, 1, 2, 2, 2, 1, 0, 0};
    static const int gy[9] = {0, 0, 0, 0, 1, 2, 2, 2, 1};
    // Half of 7 is 3, so the square reaches 3 pixels to each side of its centre.
    const int h = kGripSize / 2;
    return QRect(xs[gx[grip]] - h, ys[gy[grip]] - h, kGripSize, kGripSize);
}

int SelectionView::gripAt(QPoint pos) const
{
    if (!hasSelection_)
        return 0;
    // Grips are tested before the inside, as they overlap it. Each accepts one extra pixel all
    // round, 9 x 9 in total, and where grips of a tiny selection overlap the lowest number wins.
    for (int g = 1; g <= 8; ++g) {
        if (gripRect(g).adjusted(-1, -1, 1, 1).contains(pos))
            return g;
    }
    // A selection of the whole picture has nowhere to move: a drag inside it
    // draws a new one.
    const bool whole = x1_ == 0 && y1_ == 0 && x2_ == pictureWidth() && y2_ == pictureHeight();
    return !whole && selectionOnWidget().contains(pos) ? 9 : 0;
}

void SelectionView::repaintSelection()
{
    // The darkened outside changes with the selection: all of the picture.
    update();
}

// ---------------------------------------------------------------- painting

void SelectionView::paintEvent(QPaintEvent* event)
{
    const QRect picture(QPoint(xBmp2Scr(0), yBmp2Scr(0)),
                        QPoint(xBmp2Scr(pictureWidth()) - 1, yBmp2Scr(pictureHeight()) - 1));
    {
        // The block ends this painter before the base class paints, since a widget can have only
        // one active painter at a time.
        QPainter p(this);
        p.setClipRegion(event->region());
        p.fillRect(event->rect(), palette().color(QPalette::Window).darker(115));
        if (pictureWidth() > 0 && pictureHeight() > 0)
            p.fillRect(picture, Chessboard());
    }
    // The order gives the layering: chessboard below, then what the base paints, then the
    // selection on top.
    LayerView::paintEvent(event);
    if (!hasSelection_ || pictureWidth() <= 0)
        return;
    QPainter p(this);
    p.setClipRegion(event->region());
    const QRect sel = selectionOnWidget();
    // Subtracting the selection leaves rectangles that do not overlap, so no pixel is darkened
    // twice by the half-transparent black.
    QRegion outside(picture);
    outside -= QRegion(sel);
    for (const QRect& r : outside)
        p.fillRect(r, QColor(0, 0, 0, 110));
    // A solid white line lies under the black dashes, so the outline shows on both dark and light
    // pictures.
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect() covers one pixel more than the rectangle's width and height,
    // so both are reduced by one here and for the grips.
    p.drawRect(sel.adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(sel.adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    for (int g = 1; g <= 8; ++g)
        p.drawRect(gripRect(g).adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- pointer

void SelectionView::updateCursor(QPoint pos)
{
    // Opposite grips share a cursor, because they resize along the same line: 1 and 5 along the
    // falling diagonal, 3 and 7 along the rising one.
    switch (gripAt(pos)) {
    case 1:
    case 5:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case 3:
    case 7:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case 2:
    case 6:
        setCursor(Qt::SizeVerCursor);
        break;
    case 4:
    case 8:
        setCursor(Qt::SizeHorCursor);
        break;
    case 9:
        setCursor(Qt::SizeAllCursor);
        break;
    default:
        setCursor(Qt::CrossCursor);
        break;
    }
}

void SelectionView::mousePressEvent(QMouseEvent* event)
{
    LayerView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || pictureWidth() <= 0 || pictureHeight() <= 0)
        return;
    const QPoint pos = event->position().toPoint();
    const int mode = gripAt(pos);
    // Kept in picture pixels, so the distances dragged are in the same unit as the edges.
    pressPicture_ = QPoint(xScr2Bmp(pos.x()), yScr2Bmp(pos.y()));
    // Moves and resizes are computed from these copies. In mode 0 they are not used, so old edges
    // without a selection do no harm.
    startX1_ = x1_;
    startY1_ = y1_;
    startX2_ = x2_;
    startY2_ = y2_;
    if (mode == 0) {
        // The old selection goes at the press, so a click without dragging leaves none.
        deselect();
        dragMode_ = 0;
    } else {
        dragMode_ = mode;
    }
}

void SelectionView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // No drag is under way, or the left button is no longer held: the pointer only hovers, and
    // just the cursor follows it.
    if (dragMode_ < 0 || !(event->buttons() & Qt::LeftButton)) {
        updateCursor(pos);
        LayerView::mouseMoveEvent(event);
        return;
    }
    const int px = xScr2Bmp(pos.x()), py = yScr2Bmp(pos.y());
    const int pw = pictureWidth(), ph = pictureHeight();
    if (dragMode_ == 0) {
        // A new selection between the press and the pointer, both pixels in.
        const int ax = std::clamp(pressPicture_.x(), 0, pw - 1), ay = std::clamp(pressPicture_.y(), 0, ph - 1);
        const int bx = std::clamp(px, 0, pw - 1), by = std::clamp(py, 0, ph - 1);
        // While the pointer is still on the pressed pixel nothing is selected, so a plain click
        // draws nothing. Once a selection exists, returning there shrinks it to that one pixel.
        // The +1 includes the far pixel: from column 10 to 14 selects 10 to 15, right excluded.
        if (QPoint(ax, ay) != QPoint(bx, by) || hasSelection_)
            select(std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1);
    } else if (dragMode_ == 9) {
        const int w = startX2_ - startX1_, h = startY2_ - startY1_;
        // The position is limited here because select() would cut the rectangle smaller at the
        // border. In a picture 100 wide, a selection from 60 to 90 dragged by 25 stops at 70 to
        // 100 and stays 30 wide.
        const int nx = std::clamp(startX1_ + px - pressPicture_.x(), 0, std::max(0, pw - w));
        const int ny = std::clamp(startY1_ + py - pressPicture_.y(), 0, std::max(0, ph - h));
        select(nx, ny, nx + w, ny + h);
    } else {
        // Starts from the edges at the press, not the current ones, so clipping during the drag
        // does not add up and moving back restores the size.
        int l = startX1_, t = startY1_, r = startX2_, b = startY2_;
        const int dx = px - pressPicture_.x(), dy = py - pressPicture_.y();
        const int g = dragMode_;
        // A grip moves at most one edge per direction and cannot pass the opposite one; one pixel
        // always remains. With edges 10 and 30, dragging the left grip by 50 gives min(60, 29) =
        // 29.
        if (g == 1 || g == 7 || g == 8)
            l = std::min(startX1_ + dx, r - 1);
        if (g == 3 || g == 4 || g == 5)
            r = std::max(startX2_ + dx, l + 1);
        if (g == 1 || g == 2 || g == 3)
            t = std::min(startY1_ + dy, b - 1);
        if (g == 5 || g == 6 || g == 7)
            b = std::max(startY2_ + dy, t + 1);
        select(l, t, r, b);
    }
    LayerView::mouseMoveEvent(event);
}

void SelectionView::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the mode is reset below; the reset comes before the signal, so its receivers
    // find the drag already finished.
    const bool wasDragging = dragMode_ >= 0 && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton)
        dragMode_ = -1;
    LayerView::mouseReleaseEvent(event);
    if (wasDragging)
        emit selectionChanged();
}
