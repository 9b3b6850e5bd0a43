#pragma once
// TPngForm: a tip picture (PNG with per-pixel transparency) shown as a
// borderless window that stays on top beside the main window. It starts
// fully transparent and fades in by 20 % every 100 ms; a click hides it. The
// window has the picture's shape, so it looks the same with and without a
// compositing manager.
// The main window keeps it at OffsetX from its left edge (DockLeft) or from
// its right edge, and OffsetY below its top.

#include <QImage>
#include <QWidget>

class QRegion;
class QTimer;

class TPngForm : public QWidget {
    Q_OBJECT
public:
    // Loads the picture from path; a missing or unreadable file gives a tip
    // of no size that shows nothing.
    TPngForm(QWidget* owner, const QString& path);
    ~TPngForm() override;

    int OffsetX = 0;
    int OffsetY = 0;
    bool DockLeft = false;
    QTimer* Timer1 = nullptr; // 100 ms, the fade
    int Tag = 0;              // current opacity in percent

    // Sizes the window to the picture and paints it at percent opacity (a
    // percent outside 0..100 counts as 100); false when there is no picture.
    bool UpdateLayered(int percent);
    void SetOffset(int x, int y);
    void Timer1Timer();
    // The constant alpha of a percent: percent x 2.55 truncated, so 100 %
    // is 254.
    static int ConstantAlpha(int percent);
    int Alpha() const { return alpha_; }
    // The window's shape for a picture: its pixels of alpha 128 and more
    // (the whole rectangle for a picture without alpha).
    static QRegion ShapeOf(const QImage& picture);
    const QImage& Picture() const { return picture_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    int alpha_ = 0;
};
