#pragma once
// The one-column thumbnail grid of the library panels (and of the choosers):
// a list view over a model of (path, thumb) items, drawn by a delegate.
//
// Geometry: cells of 80 x 80, a border of 5 around and between them, one
// per row, so cell i's top left corner is (5, 5 + 85 i) in view coordinates
// and the content is count x 85 + 5 high. Every thumb is stored with 80 as
// its longer side and drawn centred in its cell.
//
// Thumbs from a reader thread arrive through DeliverThumb with the load's
// generation and the picture's path: a thumb of an older load is dropped, and
// one whose item has moved (an insert or delete since the load began) is put
// on the item that holds its path, never on another picture's item. A thumb
// for an item that already has its thumb is dropped too (it would be older).

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

class ThumbModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { PathRole = Qt::UserRole + 1, LoadedRole };

    explicit ThumbModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Replaces every item by one per path showing placeholder; a new generation starts.
    void Fill(const QStringList& paths, const QImage& placeholder);
    // Removes every item; a new generation starts.
    void Clear();
    // Inserts (row clamped to 0..count) an item with its thumb; loaded false
    // marks the thumb as a stand-in that a reader's thumb will replace.
    void Insert(int row, const QString& path, const QImage& thumb, bool loaded = true);
    void Remove(int row);
    // Sets item row's thumb (scaled to 80 on its longer side).
    void SetThumb(int row, const QImage& thumb);

    QString PathAt(int row) const;
    // Every item's path, in order.
    QStringList Paths() const;
    QImage ThumbAt(int row) const;
    // First row whose path is path, or -1.
    int RowOfPath(const QString& path) const;
    quint64 Generation() const { return generation_; }

public slots:
    // A thumb from a reader: dropped unless generation is the current one;
    // put on item index when it still holds path and waits for its thumb,
    // else on the first item of that path still waiting, else dropped.
    void DeliverThumb(quint64 generation, int index, const QString& path, const QImage& thumb);

private:
    struct Item {
        QString path;
        QImage thumb;
        bool loaded = false;
    };
    std::vector<Item> items_;
    quint64 generation_ = 1;
};

// Scales a picture so that its longer side is 80 (bilinear); a null image stays null.
QImage FitThumb(const QImage& picture);

class ThumbDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ThumbDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Background of the selected cell and of the others.
    QImage SelectedBack;
    QColor PlainBack = Qt::white;
};

class ThumbGrid : public QListView {
    Q_OBJECT
public:
    static constexpr int kCell = 80;
    static constexpr int kBorder = 5;
    static constexpr int kPitch = kCell + kBorder;

    explicit ThumbGrid(QWidget* parent = nullptr);

    ThumbModel* Model() const { return model_; }
    ThumbDelegate* Delegate() const { return delegate_; }
    int Count() const { return model_->rowCount(); }

    // Top left corner of cell i in view coordinates.
    static QPoint CellTopLeft(int i) { return QPoint(kBorder, kBorder + kPitch * i); }
    // count x 85 + 5.
    int ContentHeight() const { return Count() * kPitch + kBorder; }
    // Item whose drawn thumb strictly contains the view point (x, y), or -1.
    int ItemAt(int x, int y) const;

    int ScrollOffsetX() const;
    int ScrollOffsetY() const;
    void SetScrollOffsetY(int y);
    int ClientHeight() const;

    // The selected item, -1 for none.
    int SelectedItem() const;
    // Selects item i (-1 clears the selection).
    void SetSelectedItem(int i);

signals:
    // The selected item changed (-1: none).
    void ImageSelect(int index);
    // Mouse press at a client point of the grid.
    void MousePressed(QPoint pos, Qt::MouseButton button);
    // Mouse release at a client point of the grid.
    void MouseReleased(QPoint pos, Qt::MouseButton button);
    void MouseMoved(QPoint pos, Qt::MouseButtons buttons);
    void DoubleClicked();
    // The mouse left the grid.
    void MouseLeft();
    // A press on the grid is over: its button was released, on the grid
    // (after MouseReleased) or anywhere else, a modal window opened over the
    // grid, or the grid lost the mouse. What a press prepared ends here.
    void PressEnded();
    // The visible part changed (scroll, size, items).
    void ViewChange();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    class PressWatch;
    void EndPress();

    ThumbModel* model_;
    ThumbDelegate* delegate_;
    PressWatch* pressWatch_;
    bool pressHeld_ = false;
};
