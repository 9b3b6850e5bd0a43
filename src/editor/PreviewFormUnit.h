#pragma once
// TPreviewForm: the composed picture alone, full screen and borderless, on a
// patterned background. The user drags the picture, zooms it with the
// buttons or Ctrl+plus, Ctrl+minus and Ctrl+0 (on the key's release), and
// leaves with Escape, Space, a double click or the close button. The window
// sees every key before its controls, so Space closes even when a button has
// the focus. A key pressed before the window opened (the Space that opened
// it) does nothing on its release, and a double click closes only when its
// first click was on this window.

#include "imaging/Image.h"

#include <QDialog>

class LayerView;
class QFrame;
class QKeyEvent;
class QToolButton;

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewForm(QWidget* owner = nullptr);
    ~TPreviewForm() override;

    LayerView* ImagePan = nullptr;
    QFrame* sPanel1 = nullptr; // bottom left: the zoom buttons
    QToolButton* ZoomBigButton = nullptr;
    QToolButton* ZoomSmallButton = nullptr;
    QToolButton* ZoomFit = nullptr;
    QToolButton* ZoomNormal = nullptr;
    QFrame* sPanel2 = nullptr; // top left: the close button
    QToolButton* sSpeedButton1 = nullptr;

    // Layer 0 of the view becomes a copy of picture, movable by the user; the
    // view shows it at 100 %.
    void SetPicture(const imaging::Layer& picture);

    // Escape or Space pressed: close.
    void FormKeyDown(QKeyEvent* event);
    // Released with Ctrl held: 0 fits, minus zooms out, plus zooms in.
    void FormKeyUp(QKeyEvent* event);
    void sSpeedButton1Click();
    void ZoomBigButtonClick();   // zoom + 10
    void ZoomSmallButtonClick(); // zoom - 5
    void ZoomFitClick();
    void ZoomNormalClick();
    // The pointing hand over the picture, the arrow elsewhere.
    void ImagePanMouseMove(QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void WatchKeys(QWidget* widget);
    void PlacePanels();

    // Keys whose press this window has seen and whose release is still due.
    QList<int> pressedKeys_;
    // A click ended on the picture view: a double click there may close.
    bool clickSeen_ = false;
};
