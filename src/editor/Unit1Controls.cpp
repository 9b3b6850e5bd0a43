// TForm1: the window's controls, their layout and their connections.
#include "editor/Unit1.h"

#include "editor/EditorCursors.h"
#include "editor/HandleImage.h"
#include "views/LayerView.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the main window's widget tree and then ties its signals to the form's handlers.
// CreateControls makes the widgets and timers and keeps them in members of TForm1; ConnectControls
// reads those pointers, so it has to come second. The small factories give buttons and panels
// their shared settings, and each widget gets a parent, so Qt's object tree frees it. Pointer
// input on the view and its handles passes through short lambdas that drop arguments the handlers
// don't take. The layer and output buttons made here are connected by ConnectLayerCommands and
// ConnectOutputButtons, called at the end.
QIcon ButtonIcon(const char* name)
{
    // The name is the bare file name within the resources: "nudge" becomes
    // ":/pictures/buttons/nudge.png". A misspelt name raises no error; the button just shows no
    // picture.
    return QIcon(QStringLiteral(":/pictures/buttons/%1.png").arg(QLatin1String(name)));
}

// An empty caption gives a picture-only button of 24 by 24. With a caption only the text is set,
// and a QToolButton shows just its icon by default, so the caller must choose a style that shows
// text, as the title bar buttons and MakeBarButton do.
QToolButton* MakeButton(QWidget* parent, const char* objectName, const QString& hint, const char* icon,
                        const QString& caption = QString())
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(objectName));
    b->setToolTip(hint);
    b->setIcon(ButtonIcon(icon));
    b->setAutoRaise(true);
    // Without focus, a click on a tool button leaves the keyboard with the widget that had it.
    b->setFocusPolicy(Qt::NoFocus);
    if (caption.isEmpty()) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(24, 24));
    } else {
        b->setText(caption);
    }
    return b;
}

// A bottom-bar button: its picture with the caption label below it.
QToolButton* MakeBarButton(QWidget* parent, const char* objectName, const QString& hint, const char* icon,
                           const QString& label)
{
    // MakeButton sets a style and icon size for an empty label, and no style at all for a filled
    // one, so both are set again here, after the call. The zoom buttons pass an empty label and
    // stay picture-only.
    QToolButton* b = MakeButton(parent, objectName, hint, icon, label);
    b->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(28, 28));
    b->setMinimumWidth(58);
    return b;
}

QFrame* MakePanel(QWidget* parent, const char* objectName)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(objectName));
    return f;
}

// Resizes the bottom button panel with its status bar.
class ResizeWatcher : public QObject {
public:
    // The parent owns the filter and need not be the widget it watches. The callback must not be
    // empty, since calling an empty std::function throws.
    ResizeWatcher(QObject* parent, std::function<void()> onResize) : QObject(parent), onResize_(std::move(onResize)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The callback runs before the watched widget handles the event itself, but the widget
        // already has its new size by then.
        if (event->type() == QEvent::Resize)
            onResize_();
        // The base class returns false, so the resize still reaches the widget; returning true
        // would swallow it.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onResize_;
};

} // namespace

// Parents are made before their children. The outer layout stacks the title panel, the middle row
// and the bottom bar; only the middle row has a stretch factor, so it takes the spare height when
// the window grows.
void TForm1::CreateControls()
{
    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // ---- title panel with the tool bar in its middle
    sPanel1 = MakePanel(central, "sPanel1");
    auto* title = new QHBoxLayout(sPanel1);
    title->setContentsMargins(6, 3, 6, 3);
    title->setSpacing(4);
    sBitBtn2 = MakeButton(sPanel1, "sBitBtn2", "Show / Hide Photo Library", "arrow_left", " Photo");
    sBitBtn2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sBitBtn2->setLayoutDirection(Qt::LeftToRight);
    sSpeedButton2 = MakeButton(sPanel1, "sSpeedButton2", "Select Face", "select", "Select");
    sSpeedButton2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sSpeedButton1 = MakeButton(sPanel1, "sSpeedButton1", "Select Template", "select", "Select");
    sSpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sBitBtn3 = MakeButton(sPanel1, "sBitBtn3", "Show / Hide Template Library", "arrow_right", "Template");
    sBitBtn3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left puts the picture after the caption, the mirror of sBitBtn2. Both directions
    // are set explicitly, so neither button follows the application's own layout direction.
    sBitBtn3->setLayoutDirection(Qt::RightToLeft);

    sPanel7 = MakePanel(sPanel1, "sPanel7");
    auto* tools = new QHBoxLayout(sPanel7);
    tools->setContentsMargins(4, 0, 4, 0);
    tools->setSpacing(2);
    Button4 = MakeButton(sPanel7, "Button4", "Add / Edit Text", "text");
    Button19 = MakeButton(sPanel7, "Button19", "Edit Mask", "mask");
    Button5 = MakeButton(sPanel7, "Button5", "Crop Layer", "crop");
    Button11 = MakeButton(sPanel7, "Button11", "Bigger", "bigger");
    Button12 = MakeButton(sPanel7, "Button12", "Smaller", "smaller");
    Button13 = MakeButton(sPanel7, "Button13", "Rotate Right", "rotate_right");
    Button14 = MakeButton(sPanel7, "Button14", "Rotate Left", "rotate_left");
    Button9 = MakeButton(sPanel7, "Button9", "Bring Forward", "forward");
    Button18 = MakeButton(sPanel7, "Button18", "Send Backward", "backward");
    Button15 = MakeButton(sPanel7, "Button15", "Flip Horizontal", "flip");
    Button16 = MakeButton(sPanel7, "Button16", "Reset", "reset");
    Button8 = MakeButton(sPanel7, "Button8", "Remove Layer", "remove");
    sBitBtn1 = MakeButton(sPanel7, "sBitBtn1", "Color", "color");
    // The order of this list is the order on the tool bar. A button made on sPanel7 but left out
    // of it would get no place from the layout and sit in the panel's corner.
    for (QToolButton* b : {Button4, Button19, Button5, Button11, Button12, Button13, Button14, Button9, Button18,
                           Button15, Button16, Button8, sBitBtn1})
        tools->addWidget(b);

    title->addWidget(sBitBtn2);
    title->addWidget(sSpeedButton2);
    // The two equal stretches share the free width, so the tool bar is exactly centred only when
    // the button groups at both ends are equally wide.
    title->addStretch(1);
    title->addWidget(sPanel7);
    title->addStretch(1);
    title->addWidget(sSpeedButton1);
    title->addWidget(sBitBtn3);
    outer->addWidget(sPanel1);

    // ---- middle: libraries and the view
    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    PanelLeft = MakePanel(central, "PanelLeft");
    PanelLeft->setFixedWidth(184);
    PanelRight = MakePanel(central, "PanelRight");
    PanelRight->setFixedWidth(184);
    // Each side panel gets an empty layout without margins, so a widget added to it later fills
    // the panel to its edges.
    for (QFrame* host : {PanelLeft, PanelRight}) {
        auto* l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
    }

    auto* viewHost = new QWidget(central);
    viewHost->setObjectName("ViewHost");
    auto* grid = new QGridLayout(viewHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    ImagePan = new LayerView(viewHost);
    ImagePan->setObjectName("ImagePan");
    ImagePan->setBackground(QColor(218, 223, 232));
    ScrollBar1 = new QScrollBar(Qt::Horizontal, viewHost);
    ScrollBar1->setObjectName("ScrollBar1");
    // A hidden widget takes no room in a grid, so the view covers the whole area until a scroll
    // bar is shown.
    ScrollBar1->hide();
    ScrollBar2 = new QScrollBar(Qt::Vertical, viewHost);
    ScrollBar2->setObjectName("ScrollBar2");
    ScrollBar2->hide();
    grid->addWidget(ImagePan, 0, 0);
    grid->addWidget(ScrollBar2, 0, 1);
    grid->addWidget(ScrollBar1, 1, 0);

    middle->addWidget(PanelLeft);
    // The side panels have a fixed width, so all remaining width goes to the view.
    middle->addWidget(viewHost, 1);
    middle->addWidget(PanelRight);
    outer->addLayout(middle, 1);

    // ---- controls inside the view, all hidden
    const QPixmap dot(":/pictures/handle.png");
    DotMaster = new HandleImage("DotMaster", 0, dot, ImagePan);
    // The same n is the array index, the end of the object name and the number handed to the
    // handle. DotImage[0] is not set here, which is why loops over the dots start at 1.
    for (int n = 1; n <= 8; ++n)
        DotImage[n] = new HandleImage(QStringLiteral("DotImage%1").arg(n), n, dot, ImagePan);
    RotateDot = new HandleImage("RotateDot", 0, QPixmap(":/pictures/rotate_handle.png"), ImagePan);
    // Entry 0 only keeps the index equal to the handle's number. Handles n and 9 - n share a
    // shape, for example 1 and 8 the falling diagonal, 3 and 6 the rising one.
    const Qt::CursorShape handleCursors[9] = {Qt::ArrowCursor,    Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor,  Qt::SizeHorCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeVerCursor,  Qt::SizeFDiagCursor};
    for (int n = 1; n <= 8; ++n)
        DotImage[n]->setCursor(handleCursors[n]);
    RotateDot->setCursor(RotateCursor());

    // All four share one picture and have no hint; what differs is the step their clicks make:
    // Button6 moves x by -1, Button20 x by +1, Button10 y by -1 and Button17 y by +1.
    Button6 = MakeButton(ImagePan, "Button6", QString(), "nudge");
    Button20 = MakeButton(ImagePan, "Button20", QString(), "nudge");
    Button10 = MakeButton(ImagePan, "Button10", QString(), "nudge");
    Button17 = MakeButton(ImagePan, "Button17", QString(), "nudge");
    // The explicit hide matters: child widgets made before their parent is shown would otherwise
    // appear together with it.
    for (QToolButton* b : {Button6, Button20, Button10, Button17})
        b->hide();

    WizardPanel = MakePanel(ImagePan, "WizardPanel");
    auto* wizard = new QHBoxLayout(WizardPanel);
    sBitBtn9 = MakeButton(WizardPanel, "sBitBtn9", "Check Update", "update", "Check Update");
    sBitBtn9->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    wizard->addWidget(sBitBtn9);
    WizardPanel->hide();

    // ---- bottom bar
    sStatusBar1 = MakePanel(central, "sStatusBar1");
    sStatusBar1->setFixedHeight(60);
    // sPanel2 is a child of the status bar but in no layout, so Qt does not resize it along with
    // the bar. The ResizeWatcher installed below calls FormResize for that.
    sPanel2 = MakePanel(sStatusBar1, "sPanel2");
    auto* bottom = new QHBoxLayout(sPanel2);
    bottom->setContentsMargins(6, 2, 6, 2);
    bottom->setSpacing(2);
    sSpeedButton14 = MakeBarButton(sPanel2, "sSpeedButton14", "View Video Tutorial", "howto", "How to use");
    sSpeedButton16 = MakeBarButton(sPanel2, "sSpeedButton16", "Report Bug / Submit Question", "question", "Question");
    sPanel3 = MakePanel(sPanel2, "sPanel3");
    auto* zoom = new QHBoxLayout(sPanel3);
    zoom->setContentsMargins(4, 0, 4, 0);
    zoom->setSpacing(0);
    ZoomBigButton = MakeBarButton(sPanel3, "ZoomBigButton", "Zoom In", "zoom_in", QString());
    ZoomSmallButton = MakeBarButton(sPanel3, "ZoomSmallButton", "Zoom Out", "zoom_out", QString());
    ZoomFit = MakeBarButton(sPanel3, "ZoomFit", "Fit to Screen", "zoom_fit", QString());
    ZoomNormal = MakeBarButton(sPanel3, "ZoomNormal", "Normal Size", "zoom_normal", QString());
    for (QToolButton* b : {ZoomBigButton, ZoomSmallButton, ZoomFit, ZoomNormal}) {
        // Replaces the minimum of 58 set by MakeBarButton, as these buttons carry no label.
        b->setMinimumWidth(36);
        zoom->addWidget(b);
    }
    sSpeedButton11 = MakeBarButton(sPanel2, "sSpeedButton11", "Preview", "preview", " Preview");
    sBitBtn4 = MakeBarButton(sPanel2, "sBitBtn4", "Save to File", "save", "Save");
    sSpeedButton15 = MakeBarButton(sPanel2, "sSpeedButton15", "Advanced Export", "export", "Export");
    sBitBtn6 = MakeBarButton(sPanel2, "sBitBtn6", "Mail to Friends", "mail", "Mail");
    Facebook = MakeBarButton(sPanel2, "Facebook", "Upload to facebook", "upload", "Facebook");
    sBitBtn5 = MakeBarButton(sPanel2, "sBitBtn5", "Print", "print", "Print");
    ResizeButton = MakeBarButton(sPanel2, "ResizeButton", "Resize", "resize", "Resize");
    CustomPrint = MakeBarButton(sPanel2, "CustomPrint", "Custom Mug & T-shirts", "mug", "Mug Tee");
    // Being hidden explicitly, it stays hidden and takes no room when it is added to the bar
    // below.
    CustomPrint->hide();

    bottom->addWidget(sSpeedButton14);
    bottom->addWidget(sSpeedButton16);
    bottom->addStretch(1);
    bottom->addWidget(sPanel3);
    bottom->addStretch(1);
    for (QToolButton* b : {sSpeedButton11, sBitBtn4, sSpeedButton15, sBitBtn6, Facebook, sBitBtn5, ResizeButton,
                           CustomPrint})
        bottom->addWidget(b);
    outer->addWidget(sStatusBar1);
    sStatusBar1->installEventFilter(new ResizeWatcher(this, [this] { FormResize(); }));

    // ---- timers
    auto makeTimer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(ms);
        return t;
    };
    ProjectOpenTimer = makeTimer("ProjectOpenTimer", 50);
    // Button10MouseDown starts it with 500 ms again at each press; after the first repeat
    // ButtonTimerTimer shortens the interval to 60 ms, and stops the timer once the button is up.
    ButtonTimer = makeTimer("ButtonTimer", 500);
    TemplateFlashTimer1 = makeTimer("TemplateFlashTimer1", 350);
    PhotoFlashTimer1 = makeTimer("PhotoFlashTimer1", 300);
}

// Must run only once: the connections made directly here are not unique, so a second call would
// make each handler run twice per signal.
void TForm1::ConnectControls()
{
    connect(ImagePan, &LayerView::mousePressed, this,
            [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint p) {
                ImagePanMouseDown(b, p.x(), p.y());
            });
    // A move passes on the set of buttons held down, while press and release pass the single
    // button that changed.
    connect(ImagePan, &LayerView::mouseMoved, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPoint p) { ImagePanMouseMove(b, p.x(), p.y()); });
    connect(ImagePan, &LayerView::mouseReleased, this,
            [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint p) {
                ImagePanMouseUp(b, p.x(), p.y());
            });
    connect(ImagePan, &LayerView::mouseLeft, this, &TForm1::ImagePanMouseLeave);
    connect(ImagePan, &LayerView::layerMovedByPointer, this, &TForm1::ImagePanLayerNotify);
    connect(ImagePan, &LayerView::viewChanged, this, &TForm1::ImagePanViewChange);
    // This is a callback, not a signal: z is a reference, so a change to it reaches the view, and
    // assigning replaces any earlier callback.
    ImagePan->zoomRequest = [this](double& z, bool) { ImagePanZoomRequest(z); };

    // All eight dots share three handlers, which tell them apart by the HandleImage passed along.
    // The release handler gets no position.
    for (int n = 1; n <= 8; ++n) {
        connect(DotImage[n], &HandleImage::pressed, this,
                [this](HandleImage* h, Qt::MouseButton, int x, int y) { DotMasterMouseDown(h, x, y); });
        connect(DotImage[n], &HandleImage::moved, this,
                [this](HandleImage* h, Qt::MouseButtons, int x, int y) { DotMasterMouseMove(h, x, y); });
        connect(DotImage[n], &HandleImage::released, this,
                [this](HandleImage* h, Qt::MouseButton, int, int) { DotMasterMouseUp(h); });
    }
    connect(RotateDot, &HandleImage::pressed, this, [this](HandleImage*, Qt::MouseButton, int, int) {
        RotateDotMouseDown();
    });
    connect(RotateDot, &HandleImage::moved, this,
            [this](HandleImage*, Qt::MouseButtons, int x, int y) { RotateDotMouseMove(x, y); });
    connect(RotateDot, &HandleImage::released, this, [this](HandleImage*, Qt::MouseButton, int, int) {
        RotateDotMouseUp();
    });

    connect(ZoomBigButton, &QToolButton::clicked, this, &TForm1::ZoomBigButtonClick);
    connect(ZoomSmallButton, &QToolButton::clicked, this, &TForm1::ZoomSmallButtonClick);
    connect(ZoomFit, &QToolButton::clicked, this, &TForm1::ZoomFitClick);
    connect(ZoomNormal, &QToolButton::clicked, this, &TForm1::ZoomNormalClick);
    // valueChanged also fires when code sets a new value, not just when the user drags the bar, so
    // updating a bar from the program runs these handlers too.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm1::ScrollBar1Change);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, &TForm1::ScrollBar2Change);

    connect(ProjectOpenTimer, &QTimer::timeout, this, &TForm1::ProjectOpenTimerTimer);
    ConnectViewDrops();
    // Needs the tool and nudge buttons and ButtonTimer to exist, since it connects them and puts
    // the auto-repeat filter on the buttons.
    ConnectLayerCommands();
    ConnectOutputButtons();
}
