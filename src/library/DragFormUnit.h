#pragma once
// TDragForm: the half-transparent thumbnail that follows the cursor while a
// library thumbnail is dragged. The panel gives it the thumb and the grab
// point when a press arms a drag; when the drag starts, the picture and the
// grab point become the drag's own picture and hot spot, so the platform
// moves it with the cursor (and it never takes the drop).

#include <QImage>
#include <QPixmap>
#include <QPoint>

class TDragForm {
public:
    TDragForm() = default;

    // The picture shown; the window takes its size.
    void SetBitmap(const QImage& bitmap) { bitmap_ = bitmap; }
    // The cursor's position inside the picture: the picture's top left
    // corner stays at the cursor minus this offset.
    void SetOffset(int x, int y) { offset_ = QPoint(x, y); }
    void StartFollow() { following_ = true; }
    void StopFollow() { following_ = false; }

    bool Following() const { return following_; }
    QPoint Offset() const { return offset_; }
    QSize Size() const { return bitmap_.size(); }
    // The picture at half opacity (alpha 128).
    QPixmap Picture() const;

private:
    QImage bitmap_;
    QPoint offset_;
    bool following_ = false;
};
