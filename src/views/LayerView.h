#pragma once
// LayerView: the widget that shows an imaging::LayerStack. It is the editing
// view of the main window and the picture view of the layer dialogs.
//
// - Layers are painted bottom-up at position x zoom - scroll, stretched to
//   their displayed size, from a premultiplied copy of the part of each layer
//   that the widget shows (never more than the widget's size in pixels, none
//   for a layer off the widget), rebuilt when the owner reports a change
//   (layerChanged / invalidate) or another part comes into view; only the
//   exposed region is drawn.
// - The picture is layer 0: its displayed size is the extent that zoom, fit,
//   scrolling and centring refer to. A picture smaller than the widget is
//   centred.
// - Zoom is a percentage (100 = one screen pixel per picture pixel); a zoom
//   of 0 or less (or not finite) is ignored. Scroll offsets are in screen
//   pixels. Every accepted zoom change emits viewChanged(1), every scroll
//   change viewChanged(0). A new extent of the picture (layer 0 changed
//   size) changes the fit zoom and emits viewChanged(1) too, after the paint
//   lock when one is held.
// - Conversions between widget pixels and picture pixels use one rule: floor.
// - Transient frames (hover, hole, flash) are outlines drawn over the layers
//   until the area under them is repainted for a content change.
// - The widget may move unlocked layers with the left button (setMoveLayers).
// - A PaintLock holds back repaints while a layer is rebuilt in steps.

#include "imaging/Image.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

class QPainter;

#include <functional>
#include <vector>

class LayerView : public QWidget {
    Q_OBJECT
public:
    explicit LayerView(QWidget* parent = nullptr);
    ~LayerView() override;

    // The stack shown. After changing a layer's pixels, alpha, size,
    // transparency or visibility, call layerChanged(i); after changing
    // several or the number of layers, invalidate(). Changing only a
    // position needs layerMoved(i).
    imaging::LayerStack& layers() { return stack_; }
    const imaging::LayerStack& layers() const { return stack_; }

    void layerChanged(int i);
    // Only the pixels in area (layer pixels) of layer i changed: the cached
    // copy is brought up to date there and only that part is repainted.
    void layerChangedIn(int i, const QRect& area);
    void layerMoved(int i);
    void invalidate();

    // Repaints everything or one area (widget pixels) for a content change;
    // transient frames in that area go.
    void repaintView();
    void repaintArea(const QRect& area);

    QColor background() const { return background_; }
    void setBackground(const QColor& c);

    // ---- zoom ----
    double zoom() const { return zoom_; }
    // Ignored when z <= 0 or not finite. Keeps the picture point under the
    // widget's centre where it is, as far as the scroll range allows.
    void setZoom(double z);
    // Zoom at which layer 0 fits the widget: 100 x min(w / pw, h / ph);
    // 0 when layer 0 is empty.
    double fitZoom() const;
    void fit();

    // Called when the wheel asks for a new zoom; it may change the value
    // (the editor keeps 100 while it is empty).
    std::function<void(double& newZoom, bool zoomIn)> zoomRequest;

    // ---- scrolling ----
    int scrollX() const { return scrollX_; }
    int scrollY() const { return scrollY_; }
    // Clamped to 0..maxScroll.
    void setScroll(int x, int y);
    int maxScrollX() const;
    int maxScrollY() const;
    // Size of the visible part of the picture, in widget pixels.
    int visiblePictureWidth() const;
    int visiblePictureHeight() const;
    // Picture extent (layer 0's displayed size) in picture pixels.
    int pictureWidth() const;
    int pictureHeight() const;

    // ---- conversions (one rounding rule: floor) ----
    int xScr2Bmp(int x) const;
    int yScr2Bmp(int y) const;
    int xBmp2Scr(int x) const;
    int yBmp2Scr(int y) const;
    // Layer i's box in widget pixels: left and top inside, right and bottom
    // outside. Empty for an invalid index.
    QRect layerViewRect(int i) const;

    // ---- transient frames ----
    enum class Frame { Hover, Hole, Flash };
    void showFrame(Frame which, const QRect& viewRect, const QColor& colour, int penWidth = 3);
    void clearFrame(Frame which);
    bool frameShown(Frame which) const;
    QRect frameRect(Frame which) const;
    QColor frameColour(Frame which) const;

    // ---- moving layers with the pointer ----
    void setMoveLayers(bool on);

    // Keeps the shown part of a hidden layer cached, for a view that hides
    // and shows layers often (the mask editor swaps two at every stroke).
    void setKeepHiddenCopies(bool on) { keepHiddenCopies_ = on; }
    bool moveLayers() const { return moveLayers_; }
    // Index of the layer being moved, -1 when none.
    int movingLayer() const { return movingLayer_; }

    // ---- paint lock ----
    class PaintLock {
    public:
        explicit PaintLock(LayerView* view);
        ~PaintLock();
        PaintLock(const PaintLock&) = delete;
        PaintLock& operator=(const PaintLock&) = delete;

    private:
        LayerView* view_;
    };
    bool paintLocked() const { return lockCount_ > 0; }

    // The picture as the widget shows it right now (for tests and benchmarks).
    QImage grabPicture();
    // Bytes held by the copies the widget paints from (for tests and
    // benchmarks).
    std::size_t cachedBytes() const;

signals:
    // 1 = zoom or picture extent, 0 = scroll.
    void viewChanged(int kind);
    // Pointer events in widget pixels (emitted before the view's own move
    // handling for a press, after it for a move and a release).
    void mousePressed(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos);
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos);
    void mouseReleased(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos);
    void mouseLeft();
    void doubleClicked(QPoint pos);
    // The view moved layer i with the pointer (once per press-move-release).
    void layerMovedByPointer(int i);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Premultiplied copy of the part of a layer that the widget shows; none
    // for a layer that is off the widget or hidden.
    struct Cache {
        QImage image;
        bool dirty = true;
        QRect stale;         // layer pixels changed since the copy was made
        bool scaled = false; // made smaller: part is in shown pixels of a box of size made;
                             // else part is in layer pixels of a layer of size made
        QSize made;
        QRect part;
    };
    struct FrameState {
        bool shown = false;
        QRect rect;
        QColor colour;
        int penWidth = 3;
    };

    void requestUpdate(const QRect& area);
    void requestUpdateAll();
    void dropFramesIn(const QRect& area);
    void clampScroll();
    // Tells the listeners when the picture's extent is not the one they
    // last heard of.
    void noteExtent();
    double centreOffsetX() const;
    double centreOffsetY() const;
    void paintLayer(QPainter& p, int i, const QRect& target, const QRect& onScreen);
    int topLayerAt(QPoint pos) const;
    QRect frameBounds(const FrameState& f) const;

    imaging::LayerStack stack_;
    std::vector<Cache> caches_;
    std::vector<QRect> lastRects_; // each layer's box when it was last painted
    QColor background_;
    double zoom_ = 100.0;
    int scrollX_ = 0;
    int scrollY_ = 0;
    FrameState frames_[3];
    bool moveLayers_ = false;
    bool keepHiddenCopies_ = false;
    int movingLayer_ = -1;
    bool movedSincePress_ = false;
    QPoint pressPos_;
    int pressLayerX_ = 0, pressLayerY_ = 0;
    int lockCount_ = 0;
    bool pendingUpdate_ = false;
    QSize extent_;              // the picture extent the listeners last heard of
    bool extentPending_ = false; // a new extent came during a paint lock
    QRect pendingArea_;
};
