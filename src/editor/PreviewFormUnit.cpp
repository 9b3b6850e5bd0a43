/*
 * Shows one picture as layer 0 of a LayerView that fills a borderless dialog, with a zoom panel
 * and a close panel floating over it. The window is an event filter on itself and on its child
 * widgets, so key events arrive in eventFilter first and go from there to FormKeyDown, which
 * closes, or FormKeyUp, which zooms. Buttons and keys end in the same handlers, and these act
 * directly on the view and its layer stack. SetPicture fills that stack, and the zoom handlers
 * later put its layer back at the origin.
 */
#include "editor/PreviewFormUnit.h"

#include "views/LayerView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The view with a checkered wallpaper behind the picture.
class WallpaperView : public LayerView {
public:
    explicit WallpaperView(QWidget* parent) : LayerView(parent)
    {
        // With an opaque background the base class could cover the wallpaper painted before it.
        setBackground(Qt::transparent);
        QImage tile(32, 32, QImage::Format_RGB32);
        tile.fill(QColor(72, 76, 84));
        QPainter p(&tile);
        // Two diagonal quarters of the 32-pixel tile are lighter; repeated by the brush, they make
        // a checkerboard of 16-pixel squares.
        p.fillRect(0, 0, 16, 16, QColor(88, 92, 100));
        p.fillRect(16, 16, 16, 16, QColor(88, 92, 100));
        wallpaper_ = QBrush(tile);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before the base class paints, because a widget can
            // have only one active painter at a time.
            QPainter p(this);
            p.fillRect(event->rect(), wallpaper_);
        }
        LayerView::paintEvent(event);
    }

private:
    QBrush wallpaper_;
};

QToolButton* PreviewButton(QWidget* parent, const char* name, const QString& hint, const char* icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(QIcon(QStringLiteral(":/pictures/buttons/%1.png").arg(QLatin1String(icon))));
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(true);
    return b;
}

// Key_Equal counts as plus because on many keyboards plus is Shift with that key, so Ctrl+= works
// without Shift. The keypad's plus is refused.
bool IsPlus(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Equal) && !(e->modifiers() & Qt::KeypadModifier);
}
// Underscore is minus with Shift on many keyboards, so a held Shift does not stop the zoom.
bool IsMinus(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Minus || e->key() == Qt::Key_Underscore) && !(e->modifiers() & Qt::KeypadModifier);
}

} // namespace

TPreviewForm::TPreviewForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("PreviewForm");
    setWindowTitle("PreviewForm");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    ImagePan = new WallpaperView(this);
    ImagePan->setObjectName("ImagePan");
    ImagePan->setMoveLayers(true);

    sPanel1 = new QFrame(this);
    sPanel1->setObjectName("sPanel1");
    auto* zoom = new QHBoxLayout(sPanel1);
    zoom->setContentsMargins(4, 4, 4, 4);
    ZoomBigButton = PreviewButton(sPanel1, "ZoomBigButton", "Zoom In", "zoom_in");
    ZoomSmallButton = PreviewButton(sPanel1, "ZoomSmallButton", "Zoom Out", "zoom_out");
    ZoomFit = PreviewButton(sPanel1, "ZoomFit", "Fit to Screen", "zoom_fit");
    ZoomNormal = PreviewButton(sPanel1, "ZoomNormal", "Normal Size", "zoom_normal");
    for (QToolButton* b : {ZoomBigButton, ZoomSmallButton, ZoomFit, ZoomNormal})
        zoom->addWidget(b);

    sPanel2 = new QFrame(this);
    sPanel2->setObjectName("sPanel2");
    auto* top = new QVBoxLayout(sPanel2);
    top->setContentsMargins(4, 4, 4, 4);
    sSpeedButton1 = PreviewButton(sPanel2, "sSpeedButton1", "Close Preview", "preview");
    sSpeedButton1->setText("Esc or Space");
    sSpeedButton1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    top->addWidget(sSpeedButton1);
    for (QFrame* panel : {sPanel1, sPanel2}) {
        // A child widget does not fill its background by default, and the picture would show
        // between the buttons.
        panel->setAutoFillBackground(true);
        panel->setFrameShape(QFrame::StyledPanel);
        // No layout holds the panels, so they get their size here; PlacePanels needs the height of
        // sPanel1.
        panel->adjustSize();
    }

    connect(ZoomBigButton, &QToolButton::clicked, this, &TPreviewForm::ZoomBigButtonClick);
    connect(ZoomSmallButton, &QToolButton::clicked, this, &TPreviewForm::ZoomSmallButtonClick);
    connect(ZoomFit, &QToolButton::clicked, this, &TPreviewForm::ZoomFitClick);
    connect(ZoomNormal, &QToolButton::clicked, this, &TPreviewForm::ZoomNormalClick);
    connect(sSpeedButton1, &QToolButton::clicked, this, &TPreviewForm::sSpeedButton1Click);
    connect(ImagePan, &LayerView::doubleClicked, this, &TPreviewForm::sSpeedButton1Click);
    connect(ImagePan, &LayerView::mouseMoved, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) { ImagePanMouseMove(pos); });

    // Runs after the controls are made: findChildren sees only widgets that exist now, at any
    // depth. A control added later needs its own WatchKeys call, or its keys bypass the window.
    WatchKeys(this);
    for (QWidget* child : findChildren<QWidget*>())
        WatchKeys(child);
    ImagePan->setFocus();
    resize(800, 600);
}

TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::WatchKeys(QWidget* widget) { widget->installEventFilter(this); }

void TPreviewForm::SetPicture(const imaging::Layer& picture)
{
    imaging::LayerStack& stack = ImagePan->layers();
    // Layers of an earlier picture go first, so the window can be given a new picture at any time.
    stack.clear();
    stack[0] = picture;
    // The copy takes over the lock state of its source; a locked one is released here so that the
    // user can drag it.
    stack[0].locked = false;
    ImagePan->invalidate();
    ImagePan->setZoom(100);
    ImagePan->setScroll(0, 0);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    // This only takes note and lets the release go on. A double click arrives as press, release,
    // double click, release: when it began here, the first release has set the flag before the
    // double click is tested.
    if (watched == ImagePan && event->type() == QEvent::MouseButtonRelease)
        clickSeen_ = true;
    // The second half of a double click whose first click opened this
    // window (on the Preview button) does not close it again.
    if (watched == ImagePan && event->type() == QEvent::MouseButtonDblClick && !clickSeen_)
        return true;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    // Every key stops at the first widget of this window that sees it.
    auto* key = static_cast<QKeyEvent*>(event);
    // Repeats of a held key are swallowed before they are recorded, so one press leaves one entry
    // in pressedKeys_ for its one release.
    if (key->isAutoRepeat())
        return true;
    if (event->type() == QEvent::KeyPress) {
        pressedKeys_.append(key->key());
        FormKeyDown(key);
        return true;
    }
    // removeOne both tests and clears the entry, so a release counts only once for its press.
    if (!pressedKeys_.removeOne(key->key()))
        return true; // pressed before this window opened
    FormKeyUp(key);
    return true;
}

void TPreviewForm::FormKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space)
        sSpeedButton1Click();
}

void TPreviewForm::FormKeyUp(QKeyEvent* event)
{
    // The modifiers are those at the moment of release: letting go of Ctrl before the other key
    // means no zoom.
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    if (event->key() == Qt::Key_0 && !(event->modifiers() & Qt::KeypadModifier))
        ZoomFitClick();
    else if (IsMinus(event))
        ZoomSmallButtonClick();
    else if (IsPlus(event))
        ZoomBigButtonClick();
}

// The close button, the double click, Escape and Space all end here, so the dialog's result is
// Rejected whichever way it is left.
void TPreviewForm::sSpeedButton1Click() { reject(); }

void TPreviewForm::ZoomBigButtonClick() { ImagePan->setZoom(ImagePan->zoom() + 10); }

// Zooming out takes half the step of zooming in, for finer control: 100 goes to 110 with one step
// in, then back over 105 to 100 with two steps out.
void TPreviewForm::ZoomSmallButtonClick() { ImagePan->setZoom(ImagePan->zoom() - 5); }

// A dragged picture has an offset in its layer position. It is cleared before the fit, and since
// the stack is changed directly, the view is then told to repaint.
void TPreviewForm::ZoomFitClick()
{
    imaging::LayerStack& stack = ImagePan->layers();
    stack[0].posX = 0;
    stack[0].posY = 0;
    ImagePan->fit();
    ImagePan->repaintView();
}

// Undoes dragging, zooming and scrolling together, which gives the same placement as SetPicture.
void TPreviewForm::ZoomNormalClick()
{
    imaging::LayerStack& stack = ImagePan->layers();
    stack[0].posX = 0;
    stack[0].posY = 0;
    ImagePan->setZoom(100);
    ImagePan->setScroll(0, 0);
    ImagePan->repaintView();
}

void TPreviewForm::ImagePanMouseMove(QPoint pos)
{
    // The rectangle is asked for on each move because dragging and zooming change where the
    // picture lies in the view.
    const Qt::CursorShape shape =
        ImagePan->layerViewRect(0).contains(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (ImagePan->cursor().shape() != shape)
        ImagePan->setCursor(shape);
}

// The view takes the whole window instead of sharing it through a layout, so the panels lie over
// the picture and must be placed again after each resize.
void TPreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ImagePan->setGeometry(rect());
    PlacePanels();
}

void TPreviewForm::PlacePanels()
{
    sPanel2->move(8, 8);
    // Keeps 8 pixels below the panel: in a window 600 high, a panel 40 high goes to y = 552.
    sPanel1->move(8, height() - sPanel1->height() - 8);
    sPanel1->raise();
    sPanel2->raise();
}
