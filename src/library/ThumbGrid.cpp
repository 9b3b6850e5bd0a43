/*
 * Keeps a list of picture paths with their thumbs, shows it as 80 x 80 cells and reports mouse use
 * through signals instead of acting on it. The model stores each thumb already scaled by FitThumb,
 * the delegate centres it in its cell, and ItemAt repeats that centring for hit tests, so the two
 * must change together. A refill starts a new generation, which DeliverThumb compares to drop
 * thumbs of an older load. A press lasts from mousePressEvent to EndPress, and an application-wide
 * event filter covers the ways it can end away from the grid.
 */
#include "library/ThumbGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWindow>

// ---------------------------------------------------------------- model

ThumbModel::ThumbModel(QObject* parent) : QAbstractListModel(parent) {}

int ThumbModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent must report 0 rows.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant ThumbModel::data(const QModelIndex& index, int role) const
{
    // The invalid variant returned here reads back as a null image, for which the delegate paints
    // the bare cell.
    if (!index.isValid() || index.row() >= int(items_.size()))
        return {};
    const Item& it = items_[std::size_t(index.row())];
    switch (role) {
    case Qt::DecorationRole:
        return it.thumb;
    case PathRole:
        return it.path;
    case LoadedRole:
        return it.loaded;
    default:
        return {};
    }
}

void ThumbModel::Fill(const QStringList& paths, const QImage& placeholder)
{
    // The reset also makes the view's selection model forget its selection without a signal, so
    // ImageSelect is not sent for a refill.
    beginResetModel();
    // Thumbs still on their way from the previous load carry the old number and are dropped by
    // DeliverThumb.
    ++generation_;
    items_.clear();
    items_.reserve(std::size_t(paths.size()));
    // Scaled once before the loop; the items then share the same image data until each gets its
    // own thumb.
    const QImage thumb = FitThumb(placeholder);
    for (const QString& p : paths)
        items_.push_back(Item{p, thumb, false});
    endResetModel();
}

void ThumbModel::Clear()
{
    // Going through Fill also advances the generation, so a late thumb cannot match anything in
    // the emptied list.
    Fill(QStringList(), QImage());
}

void ThumbModel::Insert(int row, const QString& path, const QImage& thumb, bool loaded)
{
    // The row given to beginInsertRows must be the one really used, so it is clamped first: with 3
    // items, row 9 becomes 3 and appends.
    row = std::clamp(row, 0, int(items_.size()));
    beginInsertRows(QModelIndex(), row, row);
    items_.insert(items_.begin() + row, Item{path, FitThumb(thumb), loaded});
    endInsertRows();
}

void ThumbModel::Remove(int row)
{
    if (row < 0 || row >= int(items_.size()))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
}

void ThumbModel::SetThumb(int row, const QImage& thumb)
{
    // A null thumb leaves the item as it was, still waiting if it was waiting, rather than marking
    // it loaded with nothing to draw.
    if (row < 0 || row >= int(items_.size()) || thumb.isNull())
        return;
    Item& it = items_[std::size_t(row)];
    it.thumb = FitThumb(thumb);
    it.loaded = true;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::DecorationRole, LoadedRole});
}

QStringList ThumbModel::Paths() const
{
    QStringList paths;
    for (const Item& item : items_)
        paths << item.path;
    return paths;
}

QString ThumbModel::PathAt(int row) const
{
    return row >= 0 && row < int(items_.size()) ? items_[std::size_t(row)].path : QString();
}

QImage ThumbModel::ThumbAt(int row) const
{
    return row >= 0 && row < int(items_.size()) ? items_[std::size_t(row)].thumb : QImage();
}

int ThumbModel::RowOfPath(const QString& path) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].path == path)
            return int(i);
    }
    return -1;
}

void ThumbModel::DeliverThumb(quint64 generation, int index, const QString& path, const QImage& thumb)
{
    if (generation != generation_ || thumb.isNull())
        return;
    // The index is good as long as no insert or delete shifted the item. Example: a, b, c are
    // loading and a is removed; the thumb for c arrives with index 2, which no longer exists, and
    // the search below finds c at row 1.
    auto holds = [&](int row) { return row >= 0 && row < int(items_.size()) && items_[std::size_t(row)].path == path; };
    if (holds(index) && !items_[std::size_t(index)].loaded) {
        SetThumb(index, thumb);
        return;
    }
    // The item moved since the load began (an insert or a delete): find it
    // by its path among the items still waiting for their thumb. An item that
    // already has its thumb keeps it: a thumb delivered for it now was made
    // before the picture last changed and would paint over the newer one.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].path == path && !items_[i].loaded) {
            SetThumb(int(i), thumb);
            return;
        }
    }
}

// The longer side becomes 80 and the other follows in proportion, rounded: 400 x 300 gives 80 x
// 60, and 20 x 40 is enlarged to 40 x 80. A very flat 1000 x 5 would round to a height of 0, so
// the shorter side is kept at 1 or more.
QImage FitThumb(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    const int w = picture.width(), h = picture.height();
    const int side = ThumbGrid::kCell;
    // Already the right size: returning the picture unchanged avoids a needless resampling, for
    // instance when a fitted thumb passes through here again.
    if (std::max(w, h) == side)
        return picture;
    int tw, th;
    if (w >= h) {
        tw = side;
        th = std::max(1, int(std::lround(double(h) * side / w)));
    } else {
        th = side;
        tw = std::max(1, int(std::lround(double(w) * side / h)));
    }
    return picture.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// ---------------------------------------------------------------- delegate

ThumbDelegate::ThumbDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize ThumbDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The last row also carries the border below the last cell.
    const bool last = index.row() == index.model()->rowCount() - 1;
    // Each row is 85 high and the last one 90, so three items give 85 + 85 + 90 = 260, the same as
    // ContentHeight's 3 x 85 + 5. Without the extra 5 the view could not scroll down to the lower
    // border.
    return QSize(ThumbGrid::kBorder + ThumbGrid::kCell, ThumbGrid::kPitch + (last ? ThumbGrid::kBorder : 0));
}

void ThumbDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell(option.rect.left() + ThumbGrid::kBorder, option.rect.top() + ThumbGrid::kBorder,
                     ThumbGrid::kCell, ThumbGrid::kCell);
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    if (selected && !SelectedBack.isNull())
        p->drawImage(cell, SelectedBack);
    else
        p->fillRect(cell, PlainBack);

    const QImage thumb = index.data(Qt::DecorationRole).value<QImage>();
    if (!thumb.isNull()) {
        const int w = thumb.width(), h = thumb.height();
        // ItemAt computes the same rectangle with the same integer halves; a change here alone
        // would shift the picture away from its clickable area.
        const QRect r(cell.left() + (ThumbGrid::kCell - w) / 2, cell.top() + (ThumbGrid::kCell - h) / 2, w, h);
        // Soft shadow: offset 1, 1, radius 1, intensity 80 %.
        p->setPen(Qt::NoPen);
        // The faint rectangle reaches one pixel further on each side and softens the edge of the
        // darker one drawn over it. Both come before the thumb, which covers all but their rim.
        p->setBrush(QColor(0, 0, 0, 60));
        p->drawRect(r.translated(1, 1).adjusted(-1, -1, 1, 1));
        p->setBrush(QColor(0, 0, 0, 204));
        p->drawRect(r.translated(1, 1));
        p->drawImage(r.topLeft(), thumb);
    }
    if (selected) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(QColor(87, 158, 255), 3));
        p->setBrush(Qt::NoBrush);
        // The pen is 3 wide and centred on the line, so an inset of 1.5 keeps the whole frame
        // inside the cell. It is drawn last to stay visible over a thumb that fills the cell.
        p->drawRect(QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    p->restore();
}

// ---------------------------------------------------------------- view

// While a press is held on the grid, watches the whole program for what ends
// it elsewhere: a release that reaches another window or widget (a drag, a
// dialog or a menu may have taken the grid's own release), or a modal window
// that blocks the grid's window. A release in the grid's own window is
// judged where it lands: on the grid, the grid's own handler ends the press.
class ThumbGrid::PressWatch : public QObject {
public:
    explicit PressWatch(ThumbGrid* grid) : QObject(grid), grid_(grid) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // Qt shows a release to the filter first for the window and then for the widget. The
            // grid's own window is passed over, because the widget event that follows tells
            // whether the release landed on the viewport or elsewhere.
            if (watched->isWidgetType() ? watched != grid_->viewport() : watched != OwnWindow())
                grid_->EndPress();
            break;
        case QEvent::WindowBlocked:
            if (watched == grid_->window() || watched == OwnWindow())
                grid_->EndPress();
            break;
        default:
            break;
        }
        // The filter watches without consuming, so the rest of the program still receives its
        // events.
        return false;
    }

private:
    const QWindow* OwnWindow() const { return grid_->window()->windowHandle(); }

    ThumbGrid* grid_;
};

ThumbGrid::ThumbGrid(QWidget* parent)
    : QListView(parent), model_(new ThumbModel(this)), delegate_(new ThumbDelegate(this)),
      pressWatch_(new PressWatch(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setViewMode(QListView::ListMode);
    setMovement(QListView::Static);
    setSpacing(0);
    // The last row is taller than the others, so the view must ask for each row's size.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Hiding the bars does not disable them: their values still hold the scroll position that
    // ScrollOffsetY and SetScrollOffsetY use, in pixels because of ScrollPerPixel.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(false);
    setAutoScroll(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    verticalScrollBar()->setSingleStep(kPitch);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ThumbGrid::ViewChange);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ThumbGrid::ViewChange);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &ThumbGrid::ViewChange);
    connect(model_, &QAbstractItemModel::modelReset, this, &ThumbGrid::ViewChange);
}

// The point is in content coordinates, as CellTopLeft gives them without any scrolling; a mouse
// position from the signals needs the scroll offset added first. An 80 x 60 thumb in cell 0 starts
// at (5, 15) and is hit for x 6 to 84 and y 16 to 74, so borders and margins count as no item.
int ThumbGrid::ItemAt(int x, int y) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const QPoint c = CellTopLeft(i);
        // Cells run downwards in one column, so no later cell can contain the point either.
        if (c.y() > y)
            break;
        const QImage t = model_->ThumbAt(i);
        const int w = t.width(), h = t.height();
        const int left = c.x() + (kCell - w) / 2;
        const int top = c.y() + (kCell - h) / 2;
        if (left < x && x < left + w && top < y && y < top + h)
            return i;
    }
    return -1;
}

int ThumbGrid::ScrollOffsetX() const
{
    return horizontalScrollBar()->value();
}

int ThumbGrid::ScrollOffsetY() const
{
    return verticalScrollBar()->value();
}

void ThumbGrid::SetScrollOffsetY(int y)
{
    verticalScrollBar()->setValue(y);
}

int ThumbGrid::ClientHeight() const
{
    return viewport()->height();
}

int ThumbGrid::SelectedItem() const
{
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    return sel.isEmpty() ? -1 : sel.first().row();
}

void ThumbGrid::SetSelectedItem(int i)
{
    if (i < 0 || i >= Count()) {
        clearSelection();
        return;
    }
    const QModelIndex idx = model_->index(i);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
}

void ThumbGrid::mousePressEvent(QMouseEvent* e)
{
    // A second button pressed during a held press must not start another one; MousePressed is
    // still sent for it.
    if (!pressHeld_) {
        pressHeld_ = true;
        qApp->installEventFilter(pressWatch_);
    }
    // The owner decides what a press selects; the view itself does nothing.
    emit MousePressed(e->position().toPoint(), e->button());
}

void ThumbGrid::EndPress()
{
    // Several events can report the end of the same press, such as a release followed by leaving
    // the grid. The flag lets the first one through, and clearing it before the signal keeps
    // PressEnded to one per press.
    if (!pressHeld_)
        return;
    pressHeld_ = false;
    qApp->removeEventFilter(pressWatch_);
    emit PressEnded();
}

void ThumbGrid::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMoved(e->position().toPoint(), e->buttons());
}

void ThumbGrid::mouseReleaseEvent(QMouseEvent* e)
{
    // MouseReleased goes out before PressEnded, so its receivers can still use what the press
    // prepared.
    emit MouseReleased(e->position().toPoint(), e->button());
    EndPress();
}

void ThumbGrid::mouseDoubleClickEvent(QMouseEvent*)
{
    // Qt sends the second press of a double click here instead of to mousePressEvent, so it causes
    // no MousePressed.
    emit DoubleClicked();
}

void ThumbGrid::keyPressEvent(QKeyEvent* e)
{
    // The grid has no keyboard interaction: arrows, paging and typing never
    // move the selection; the key travels on to the grid's parents.
    e->ignore();
}

void ThumbGrid::leaveEvent(QEvent* e)
{
    // A held press is ended before MouseLeft is sent, so receivers see the two in that order.
    EndPress();
    emit MouseLeft();
    QListView::leaveEvent(e);
}

void ThumbGrid::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    emit ViewChange();
}

void ThumbGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    emit ImageSelect(SelectedItem());
}
