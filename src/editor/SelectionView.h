#pragma once
// SelectionView: a LayerView with one rectangular selection over its picture
// (layer 0), as the crop editor uses it. The user draws a new selection by
// dragging outside the current one (or anywhere while the whole picture is
// selected), moves it by dragging inside it and resizes it by one of its
// eight grips; everything outside it is shown darkened. Transparent parts of
// the picture show a chessboard.
//
// The selection is in picture pixels and always lies inside the picture.
// select() takes the right and bottom edges excluded, selection() returns
// them included, so a crop rectangle (L, T, R, B) is selected as
// (L, T, R + 1, B + 1).

#include "views/LayerView.h"

class SelectionView : public LayerView {
    Q_OBJECT
public:
    explicit SelectionView(QWidget* parent = nullptr);

    // Selects x1 <= x < x2, y1 <= y < y2 (corners in any order), clipped to
    // the picture. An empty result leaves no selection.
    void select(int x1, int y1, int x2, int y2);
    void selectAll();
    void deselect();
    bool hasSelection() const { return hasSelection_; }
    // Right and bottom included; an empty rectangle without a selection.
    imaging::Rect selection() const;

    // The grip under a widget point: 1..8 clockwise from the top-left corner,
    // 9 inside a selection smaller than the picture (one that can move), 0
    // elsewhere (where a drag draws a new selection).
    int gripAt(QPoint pos) const;
    static constexpr int kGripSize = 7;

signals:
    // After the user has drawn, moved or resized the selection (on release),
    // also when a click without dragging left no selection.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect selectionOnWidget() const;
    QRect gripRect(int grip) const;
    void updateCursor(QPoint pos);
    void repaintSelection();

    bool hasSelection_ = false;
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0; // right and bottom excluded
    int dragMode_ = -1;                      // -1 none, 0 new, 1..8 grip, 9 move
    QPoint pressPicture_;
    int startX1_ = 0, startY1_ = 0, startX2_ = 0, startY2_ = 0;
};
