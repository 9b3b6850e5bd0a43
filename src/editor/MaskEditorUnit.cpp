/*
 * Runs the dialog in which a mask is painted: pointer, key, button and slider input becomes calls
 * on a MaskEditorPlanes object, and the rectangles it returns tell the view what to redraw. Both
 * constructors open the planes first, then go through ShowOpened to FormCreate, which reads them.
 * Brush and face strokes change the hard mask; releasing the button blurs it again and shows the
 * feathered layer. An open lasso is drawn by XOR on a frozen picture in an overlay, so a line
 * vanishes when drawn again with the same ends, and rubberShown_ and rubberEnd_ must match what
 * the picture holds. Saving and cancelling both end in Finish and done.
 */
#include "editor/MaskEditorUnit.h"

#include "ui_MaskEditor.h"

#include "documents/MaskHelpers.h"
#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "editor/Unit1LayerOps.h"
#include "imaging/Geometry.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <utility>

namespace {

const char* const kFileCorrupted = "This file has been corrupted.";

// The tools in button order, with their buttons' names, pictures and cursors.
struct ToolInfo {
    MaskTool tool;
    const char* icon;
    const char* cursor;
    // The pixel of the cursor picture that marks the pointer's position, counted from its top-left
    // corner.
    int hotX, hotY;
};
const ToolInfo kTools[] = {
    {mtBrush, "brush", "crBrush", 3, 28},
    {mtErase, "erase", "crBrushErase", 3, 28},
    {mtFaceBrush, "face", "crFace", 15, 15},
    {mtFaceErase, "face_erase", "crFaceErase", 15, 15},
    {mtLassoAdd, "lasso_add", "crSelect", 3, 3},
    {mtLassoRemove, "lasso_remove", "crSelectErase", 3, 3},
};

// Looks the tool up in kTools and loads its cursor picture; a missing picture falls through to a
// plain cross, so the editor stays usable without the resource.
QCursor ToolCursor(MaskTool tool)
{
    for (const ToolInfo& t : kTools) {
        if (t.tool != tool)
            continue;
        const QPixmap picture(QStringLiteral(":/cursors/mask/%1.png").arg(QLatin1String(t.cursor)));
        if (!picture.isNull())
            return QCursor(picture, t.hotX, t.hotY);
    }
    return QCursor(Qt::CrossCursor);
}

// A grey picture resource as a plane (empty when it is missing).
imaging::Plane GreyResource(const QString& path)
{
    // Converting a null image gives a null image, so a missing file is caught by the one test
    // below.
    const QImage img = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    imaging::Plane plane;
    if (img.isNull() || !plane.reset(img.width(), img.height()))
        return plane;
    // Copied row by row because QImage pads its scan lines to a multiple of 4 bytes: a grey
    // picture 70 wide takes 72 bytes a line.
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(plane.row(y), img.constScanLine(y), std::size_t(img.width()));
    return plane;
}

// A plane shown as a grey picture (a copy).
QImage GreyImage(const imaging::Plane& plane)
{
    QImage img(plane.width(), plane.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < plane.height(); ++y)
        std::memcpy(img.scanLine(y), plane.row(y), std::size_t(plane.width()));
    return img;
}

// Both kinds of rectangle hold their last column and row, so the corners pass over unchanged: left
// 2 and right 5 is 4 columns wide. An empty one becomes a null QRect.
QRect ToQRect(const imaging::Rect& r)
{
    return r.isEmpty() ? QRect() : QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

} // namespace

// The frozen picture of the view on which an open lasso is drawn. It lies
// over the whole view and hands the pointer on to the editor.
class MaskLassoOverlay : public QWidget {
public:
    MaskLassoOverlay(TMaskEditor* editor, QWidget* parent) : QWidget(parent), editor_(editor)
    {
        // The picture covers the whole widget, so Qt need not clear the background before each
        // paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, moves would arrive only while a button is held, and the rubber band
        // could not follow a free pointer.
        setMouseTracking(true);
    }
    QImage picture;
    // The view changed since picture was taken; it is taken again before
    // it is shown or drawn on.
    bool stale = false;

protected:
    // Takes a stale picture again before drawing, so several view changes between two paints cost
    // one snapshot.
    void paintEvent(QPaintEvent*) override
    {
        editor_->FreshLassoSnapshot();
        // The picture is in device pixels; its ratio lays it over the view
        // at the view's own size.
        QPainter p(this);
        p.drawImage(QPoint(0, 0), picture);
    }
    // The overlay lies at the view's origin with the view's size, so its positions are view
    // positions and go on unconverted.
    void mousePressEvent(QMouseEvent* e) override { editor_->ImageEn1MouseDown(e->button(), e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override { editor_->ImageEn1MouseMove(e->buttons(), e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { editor_->ImageEn1MouseUp(e->button(), e->position().toPoint()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { editor_->ImageEn1DblClick(e->position().toPoint()); }

private:
    TMaskEditor* editor_;
};

namespace {

// Hands the start dot's pointer events to the editor.
class DotFilter : public QObject {
public:
    // The editor is the filter's parent and deletes it, so the filter does not outlive the pointer
    // it holds.
    explicit DotFilter(TMaskEditor* editor) : QObject(editor), editor_(editor) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The second press of a quick pair arrives as a double click, so both kinds close the
        // lasso. Returning true keeps the event from the dot and from the view beneath it.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            editor_->SelectDotMouseDown(static_cast<QMouseEvent*>(event)->button());
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const auto* m = static_cast<QMouseEvent*>(event);
            editor_->SelectDotMouseMove(m->buttons(), m->position().toPoint());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMaskEditor* editor_;
};

} // namespace

// ---------------------------------------------------------------- construction

TMaskEditor::TMaskEditor(const imaging::Layer& picture, PhotoData* record, imaging::Layer* mask)
    : QDialog(nullptr), ui_(std::make_unique<Ui::MaskEditor>())
{
    ui_->setupUi(this);
    // The planes work directly on the view's layer stack, so setupUi must have made the view
    // before this.
    planes_ = std::make_unique<MaskEditorPlanes>(ui_->ImageEn1->layers());
    planes_->OpenLayer(picture, record, mask);
    ShowOpened(QStringLiteral("Apply"));
}

TMaskEditor::TMaskEditor(const QString& path) : QDialog(nullptr), ui_(std::make_unique<Ui::MaskEditor>()), filePath_(path)
{
    ui_->setupUi(this);
    planes_ = std::make_unique<MaskEditorPlanes>(ui_->ImageEn1->layers());
    const MaskEditorPlanes::FileOpen opened = planes_->OpenFile(path);
    if (opened == MaskEditorPlanes::FileOpen::PictureCorrupted) {
        // With loaded_ false, FormCreate chooses no tool and Button1Click saves nothing. The
        // message waits for showEvent, which then closes the dialog.
        loaded_ = false;
        fileWarningPending_ = true;
    } else if (opened == MaskEditorPlanes::FileOpen::SideFileCorrupted) {
        // The picture itself did open, so the user is told and editing goes on with the default
        // record.
        TellAboutFile(planes_->sideFilePath(), QString::fromLatin1(kFileCorrupted));
    }
    ShowOpened(QStringLiteral("Save"));
}

void TMaskEditor::ShowOpened(const QString& okCaption)
{
    ui_->ImageEn1->invalidate();
    settingBars_ = true; // the edge bar takes the record's value without a change event
    ui_->TrackBar2->setValue(planes_->initialEdge());
    settingBars_ = false;
    ui_->Button1->setText(okCaption);
    // The second save button belongs to the file mode; it saves just as Button1 does but closes
    // with another result.
    ui_->Button3->setVisible(!planes_->layerMode());
    // Comes last because choosing the tool in there reads the edge bar set above.
    FormCreate();
}

// Defined here, where Ui::MaskEditor is a complete type, which std::unique_ptr needs in order to
// delete it.
TMaskEditor::~TMaskEditor() = default;

LayerView* TMaskEditor::View() const { return ui_->ImageEn1; }

void TMaskEditor::FormCreate()
{
    setWindowTitle(QStringLiteral("Mask Editor"));
    // Closing hides the dialog without deleting it, so its lifetime stays with whoever created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Until Timer1 sets this, 50 ms after showing, a press with a brush or face tool paints
    // nothing and pointer moves are ignored.
    Armed = false;

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(50);
    timer1_->setSingleShot(true);
    connect(timer1_, &QTimer::timeout, this, &TMaskEditor::Timer1Timer);

    LayerView* view = ui_->ImageEn1;
    view->setBackground(QColor(200, 200, 200));
    view->setKeepHiddenCopies(true);

    // A child of the view, so its position is in view coordinates, as PlaceSelectDot and
    // SelectDotMouseMove expect.
    selectDot_ = new QFrame(view);
    selectDot_->setObjectName(QStringLiteral("SelectDot"));
    selectDot_->setFixedSize(10, 10);
    selectDot_->setStyleSheet(QStringLiteral("background: white; border: 2px solid #1f4fd8; border-radius: 5px;"));
    // Lets moves without a button reach DotFilter, so the rubber band keeps following while the
    // pointer crosses the dot.
    selectDot_->setMouseTracking(true);
    selectDot_->setCursor(Qt::PointingHandCursor);
    selectDot_->installEventFilter(new DotFilter(this));
    selectDot_->hide();

    faceSource_ = GreyResource(QStringLiteral(":/pictures/mask/FaceBmpSor.png"));
    edgeShape_ = GreyResource(QStringLiteral(":/pictures/mask/EdgeBlur.png"));
    edgeBack_ = QImage(QStringLiteral(":/pictures/mask/EdgeBlurBack.png")).convertToFormat(QImage::Format_RGB32);

    auto* group = new QButtonGroup(this);
    // Exclusive, so checking one tool's button in SelectTool releases the one checked before.
    group->setExclusive(true);
    for (const ToolInfo& t : kTools) {
        QToolButton* b = ToolButton(t.tool);
        b->setIcon(QIcon(QStringLiteral(":/pictures/mask/%1.png").arg(QLatin1String(t.icon))));
        b->setCheckable(true);
        group->addButton(b);
        const MaskTool tool = t.tool;
        connect(b, &QToolButton::clicked, this, [this, tool] { SelectTool(tool); });
    }
    const QToolButton* presets[] = {ui_->sSpeedButton1, ui_->sSpeedButton2, ui_->sSpeedButton3, ui_->sSpeedButton4};
    for (int i = 0; i < 4; ++i)
        connect(presets[i], &QToolButton::clicked, this, [this, i] { PresetClick(i); });
    ui_->ZoomBigButton->setIcon(QIcon(QStringLiteral(":/pictures/buttons/zoom_in.png")));
    ui_->ZoomSmallButton->setIcon(QIcon(QStringLiteral(":/pictures/buttons/zoom_out.png")));
    ui_->ZoomFit->setIcon(QIcon(QStringLiteral(":/pictures/buttons/zoom_fit.png")));
    ui_->ZoomNormal->setIcon(QIcon(QStringLiteral(":/pictures/buttons/zoom_normal.png")));

    // Both buttons save in the same way; only the result code handed to done differs.
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(ResultOk); });
    connect(ui_->Button3, &QPushButton::clicked, this, [this] { Button1Click(ResultSaveAndUse); });
    connect(ui_->Button2, &QPushButton::clicked, this, &TMaskEditor::Button2Click);
    connect(ui_->SpeedButton6, &QToolButton::clicked, this, &TMaskEditor::SpeedButton6Click);
    connect(ui_->SpeedButton11, &QToolButton::clicked, this, &TMaskEditor::SpeedButton11Click);
    connect(ui_->SpeedButton12, &QToolButton::clicked, this, &TMaskEditor::SpeedButton12Click);
    connect(ui_->ZoomBigButton, &QToolButton::clicked, this, &TMaskEditor::ZoomBigButtonClick);
    connect(ui_->ZoomSmallButton, &QToolButton::clicked, this, &TMaskEditor::ZoomSmallButtonClick);
    connect(ui_->ZoomFit, &QToolButton::clicked, this, &TMaskEditor::ZoomFitClick);
    connect(ui_->ZoomNormal, &QToolButton::clicked, this, &TMaskEditor::ZoomNormalClick);
    // One handler serves both bars. settingBars_ silences it while code, not the user, sets a
    // value.
    for (QSlider* bar : {ui_->TrackBar1, ui_->TrackBar2})
        connect(bar, &QSlider::valueChanged, this, [this] {
            if (!settingBars_)
                TrackBar1Change();
        });

    connect(view, &LayerView::mousePressed, this,
            [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) { ImageEn1MouseDown(b, pos); });
    connect(view, &LayerView::mouseMoved, this,
            [this](Qt::MouseButtons bs, Qt::KeyboardModifiers, QPoint pos) { ImageEn1MouseMove(bs, pos); });
    connect(view, &LayerView::mouseReleased, this,
            [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) { ImageEn1MouseUp(b, pos); });
    connect(view, &LayerView::mouseLeft, this, &TMaskEditor::ImageEn1MouseLeave);
    connect(view, &LayerView::doubleClicked, this, &TMaskEditor::ImageEn1DblClick);
    connect(view, &LayerView::viewChanged, this, [this](int) { ImageEn1ViewChange(); });

    // The size bar starts at 25 at every opening; the tool last used is
    // chosen again (a brush or face tool also builds the feathered preview).
    settingBars_ = true;
    ui_->TrackBar1->setValue(25);
    settingBars_ = false;
    // Needs an opened picture, since a brush or face tool blurs the mask at once.
    if (loaded_)
        SelectTool(CurrentMaskTool);
    ImageEn1ViewChange();
}

QToolButton* TMaskEditor::ToolButton(MaskTool tool) const
{
    switch (tool) {
    case mtBrush: return ui_->SpeedButton1;
    case mtErase: return ui_->SpeedButton2;
    case mtFaceBrush: return ui_->SpeedButton9;
    case mtFaceErase: return ui_->SpeedButton10;
    case mtLassoAdd: return ui_->SpeedButton3;
    case mtLassoRemove: return ui_->SpeedButton4;
    }
    return ui_->SpeedButton1;
}

int TMaskEditor::SizeValue() const { return ui_->TrackBar1->value(); }
int TMaskEditor::EdgeValue() const { return ui_->TrackBar2->value(); }
QWidget* TMaskEditor::LassoOverlay() const { return overlay_; }
// Takes a stale picture again first; gives an empty image when no overlay exists.
QImage TMaskEditor::LassoSnapshot()
{
    FreshLassoSnapshot();
    return overlay_ ? overlay_->picture : QImage();
}

// ---------------------------------------------------------------- showing and closing

void TMaskEditor::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for instance when a minimised window
    // returns; the dialog then stays where the user put it.
    if (!event->spontaneous() && screen()) // opens centred on the screen
        move(screen()->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    if (fileWarningPending_) {
        // Cleared before the call is queued, so another show event cannot queue the message twice.
        fileWarningPending_ = false;
        // Told once the dialog is up, then closed without anything to edit.
        QTimer::singleShot(0, this, [this] {
            TellAboutFile(filePath_, QString::fromLatin1(kFileCorrupted));
            done(ResultCancel);
        });
        return;
    }
    // Done here rather than in the constructor because the layout gives the view its real size
    // only when the dialog is shown.
    ui_->ImageEn1->fit();
    ImageEn1ViewChange();
    timer1_->start();
    ui_->ImageEn1->setFocus();
}

void TMaskEditor::Timer1Timer()
{
    Armed = true;
    timer1_->stop();
}

void TMaskEditor::keyPressEvent(QKeyEvent* event)
{
    // Acted on when the key is released, and only when it went down here.
    if (escape_.TakePress(event))
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_0: ZoomFitClick(); return;
        case Qt::Key_Minus: ZoomSmallButtonClick(); return;
        case Qt::Key_Plus:
        // On many keyboards plus is the shifted equals key, so Ctrl with that key zooms in without
        // Shift too.
        case Qt::Key_Equal: ZoomBigButtonClick(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}

void TMaskEditor::keyReleaseEvent(QKeyEvent* event)
{
    bool close = false;
    if (escape_.TakeRelease(event, close)) {
        if (close)
            reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// Escape and the close box are Cancel.
void TMaskEditor::reject() { Button2Click(); }

// QDialog's handler calls reject on a visible dialog, which leads to Button2Click, so the close
// box also restores the mask in layer mode. Finish then runs twice, which does no harm since it
// clears overlay_.
void TMaskEditor::closeEvent(QCloseEvent* event)
{
    Finish();
    QDialog::closeEvent(event);
}

void TMaskEditor::Finish()
{
    timer1_->stop();
    if (overlay_) {
        overlay_->hide();
        // Deleted later, not at once, since control may still be inside one of the overlay's own
        // event handlers.
        overlay_->deleteLater();
        overlay_ = nullptr;
    }
}

// ---------------------------------------------------------------- buttons

void TMaskEditor::Button1Click(int result)
{
    // Saves, then closes with the given result. An empty mask or a failed write shows a message
    // and returns before Finish, so the dialog stays open with the painting, and any open lasso,
    // still there.
    if (!loaded_)
        return;
    // A key that goes down from here on belongs to a message box.
    escape_.Forget();
    QString error;
    switch (planes_->Save(EdgeValue(), &error)) {
    case MaskEditorPlanes::SaveResult::Empty:
        ShowPrompt(QStringLiteral("\nPlese draw the mask"), QStringLiteral("The Mask is empty"), PromptIcon::Warning);
        return;
    case MaskEditorPlanes::SaveResult::WriteFailed:
        ShowPrompt(error, QStringLiteral("Note"), PromptIcon::Warning);
        return;
    case MaskEditorPlanes::SaveResult::Saved:
        break;
    }
    Finish();
    done(result);
}

// Cancels. In layer mode the caller's mask goes back to its state at opening, and OnRefresh, if
// set, is called after that so that it finds the restored mask. The file mode has nothing to put
// back.
void TMaskEditor::Button2Click()
{
    if (planes_->layerMode()) {
        planes_->RestoreMask();
        if (OnRefresh)
            OnRefresh();
    }
    Finish();
    done(ResultCancel);
}

void TMaskEditor::SpeedButton6Click()
{
    planes_->Invert();
    // Invert changed both mask layers over their whole area, so both are reported, whichever is
    // showing. Fill and Clear do the same.
    ui_->ImageEn1->layerChanged(MaskEditorPlanes::kHardMask);
    ui_->ImageEn1->layerChanged(MaskEditorPlanes::kFeathered);
}

void TMaskEditor::SpeedButton11Click()
{
    planes_->Fill();
    ui_->ImageEn1->layerChanged(MaskEditorPlanes::kHardMask);
    ui_->ImageEn1->layerChanged(MaskEditorPlanes::kFeathered);
}

void TMaskEditor::SpeedButton12Click()
{
    planes_->Clear();
    ui_->ImageEn1->layerChanged(MaskEditorPlanes::kHardMask);
    ui_->ImageEn1->layerChanged(MaskEditorPlanes::kFeathered);
}

// A step in is 10 and a step out is 5, so from 100 one step in gives 110 and two steps out return
// to 100.
void TMaskEditor::ZoomBigButtonClick() { ui_->ImageEn1->setZoom(ui_->ImageEn1->zoom() + 10); }
void TMaskEditor::ZoomSmallButtonClick() { ui_->ImageEn1->setZoom(ui_->ImageEn1->zoom() - 5); }
void TMaskEditor::ZoomFitClick()
{
    ui_->ImageEn1->fit();
    ImageEn1ViewChange();
}
void TMaskEditor::ZoomNormalClick() { ui_->ImageEn1->setZoom(100); }

void TMaskEditor::ImageEn1ViewChange()
{
    const LayerView* view = ui_->ImageEn1;
    // Each of these two buttons is off while the view already has the zoom it would set.
    ui_->ZoomNormal->setEnabled(view->zoom() != 100);
    ui_->ZoomFit->setEnabled(view->zoom() != view->fitZoom());
    // The lasso's start is kept in picture coordinates, so the dot must be moved whenever the
    // view's mapping changes.
    if (planes_->lassoOpen())
        PlaceSelectDot();
    // A zoom, scroll or resize changes what the view shows: the lasso is
    // drawn on a fresh picture of it, taken once when the overlay next
    // paints (a wheel step or a fit changes the view more than once).
    if (overlay_) {
        overlay_->setGeometry(0, 0, view->width(), view->height());
        overlay_->stale = true;
        overlay_->update();
    }
}

// ---------------------------------------------------------------- tools and bars

void TMaskEditor::SelectTool(MaskTool tool)
{
    // Set before TrackBar1Change, which reads it to decide on the face stamp and the preview. The
    // lasso tools have no size, so they skip that step.
    CurrentMaskTool = tool;
    ToolButton(tool)->setChecked(true);
    if (!IsLassoTool(tool))
        TrackBar1Change();
    SetToolCursor();
}

void TMaskEditor::SetToolCursor() { ui_->ImageEn1->setCursor(ToolCursor(CurrentMaskTool)); }

void TMaskEditor::PresetClick(int which)
{
    const int max = ui_->TrackBar1->maximum();
    // Integer division: with a maximum of 50 the presets are 5, 16, 33 and 50. The slider signals
    // only a real change, so choosing the present size again does no work.
    const int values[] = {max / 10, max / 3, max * 2 / 3, max};
    ui_->TrackBar1->setValue(values[std::clamp(which, 0, 3)]);
}

// Brings everything that depends on the bars up to date, for either bar and for a newly chosen
// brush or face tool. As a side effect the feathered layer becomes the visible one.
void TMaskEditor::TrackBar1Change()
{
    UpdateEdgeLayer();
    const int s = SizeValue(), e = EdgeValue();
    ui_->Label1->setText(QStringLiteral("Size: %1").arg(s));
    ui_->Label2->setText(QStringLiteral("Edge Blur Size: %1").arg(e));
    // The stamp has to be rebuilt before RefreshPreviews, which draws its negative, and before the
    // next stroke or cursor, which use the stamp at this size.
    if (IsFaceTool(CurrentMaskTool))
        planes_->BuildFaceStamp(faceSource_, s);
    RefreshPreviews();
}

void TMaskEditor::RefreshPreviews()
{
    const int s = SizeValue(), e = EdgeValue();
    QImage size(70, 70, QImage::Format_RGB32);
    size.fill(Qt::white);
    {
        // The inner block ends the painter before the image is turned into a pixmap.
        QPainter p(&size);
        if (IsDiscTool(CurrentMaskTool)) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // The size is a radius, shown at one to one: 35 just fills the 70 pixel box, while 50
            // runs from -15 to 85 and is cut off at the edges.
            p.drawEllipse(QRectF(35 - s, 35 - s, 2 * s, 2 * s));
        } else if (IsFaceTool(CurrentMaskTool)) {
            const imaging::Plane& neg = planes_->faceStampNegative();
            // Centred, and cropped when larger than the box. The stamp is 5 times the size: size
            // 10 gives 50 pixels at offset 10, size 25 gives 125 pixels at offset -27.
            p.drawImage(QPoint((70 - neg.width()) / 2, (70 - neg.height()) / 2), GreyImage(neg));
        }
    }
    ui_->Image1->setPixmap(QPixmap::fromImage(size));

    QImage edge(70, 70, QImage::Format_RGB32);
    edge.fill(Qt::white);
    {
        QPainter p(&edge);
        if (!edgeBack_.isNull())
            p.drawImage(QRect(0, 0, 70, 70), edgeBack_);
        if (!edgeShape_.empty()) {
            // A fresh copy each time, because the blur works on the plane it is given and
            // edgeShape_ must stay sharp for the next bar value.
            imaging::Plane shape = imaging::Resampled(edgeShape_, 70, 70, imaging::Filter::FastLinear);
            BlurBitmap(shape, e);
            QImage blue(70, 70, QImage::Format_ARGB32);
            for (int y = 0; y < 70; ++y) {
                // Pure blue everywhere with the blurred shape as alpha, so the backdrop shows
                // through as it does under the mask layers. ARGB32 is not premultiplied, so qRgba
                // values can be stored as they are.
                auto* row = reinterpret_cast<QRgb*>(blue.scanLine(y));
                for (int x = 0; x < 70; ++x)
                    row[x] = qRgba(0, 0, 255, shape.row(y)[x]);
            }
            p.drawImage(0, 0, blue);
        }
    }
    ui_->Image2->setPixmap(QPixmap::fromImage(edge));
}

// Blurs what changed in the hard mask, or all of it for a new edge value, reports that part to the
// view and then shows the feathered layer in place of the hard one.
void TMaskEditor::UpdateEdgeLayer()
{
    LayerView::PaintLock lock(ui_->ImageEn1);
    const imaging::Rect changed = planes_->UpdateEdge(EdgeValue());
    if (!changed.isEmpty())
        ui_->ImageEn1->layerChangedIn(MaskEditorPlanes::kFeathered, ToQRect(changed));
    ShowHard(false);
}

void TMaskEditor::ShowHard(bool hard)
{
    // Returning here keeps repeated presses from repainting when the right layer is already
    // showing.
    if (planes_->hardMaskShown() == hard)
        return;
    planes_->ShowHardMask(hard);
    // Only which of the two is shown changed: nothing to rebuild, and only
    // where they differ is there anything to repaint.
    const imaging::Rect r = planes_->maskDifference();
    if (r.isEmpty())
        return;
    LayerView* v = ui_->ImageEn1;
    // The rectangle's right and bottom are its last pixels, so their far edge is where the next
    // pixel starts, hence right + 1. One more view pixel on each side covers rounding: where
    // picture and view pixels coincide, columns 10 to 19 repaint 9 to 21.
    v->repaintArea(QRect(QPoint(v->xBmp2Scr(r.left) - 1, v->yBmp2Scr(r.top) - 1),
                         QPoint(v->xBmp2Scr(r.right + 1) + 1, v->yBmp2Scr(r.bottom + 1) + 1)));
}

void TMaskEditor::ChangedHard(const imaging::Rect& r)
{
    if (!r.isEmpty())
        ui_->ImageEn1->layerChangedIn(MaskEditorPlanes::kHardMask, ToQRect(r));
}

void TMaskEditor::ChangedCursor(const imaging::Rect& r)
{
    if (!r.isEmpty())
        ui_->ImageEn1->layerChangedIn(MaskEditorPlanes::kCursor, ToQRect(r));
}

// ---------------------------------------------------------------- pointer

QPoint TMaskEditor::ToPicture(QPoint viewPos) const
{
    return QPoint(ui_->ImageEn1->xScr2Bmp(viewPos.x()), ui_->ImageEn1->yScr2Bmp(viewPos.y()));
}

// Lasso lines are drawn between stored picture points mapped by this, not between raw pointer
// positions. While the view stays put, the same points give the same ends, which erasing by XOR
// depends on.
QPoint TMaskEditor::ToView(QPoint picturePos) const
{
    return QPoint(ui_->ImageEn1->xBmp2Scr(picturePos.x()), ui_->ImageEn1->yBmp2Scr(picturePos.y()));
}

// The left button does what the tool is named for, the right button the opposite. With both held,
// left wins.
void TMaskEditor::Paint(Qt::MouseButtons buttons, QPoint pt)
{
    const bool left = buttons & Qt::LeftButton;
    const bool right = !left && (buttons & Qt::RightButton);
    if (!left && !right)
        return;
    const MaskTool tool = CurrentMaskTool;
    LayerView::PaintLock lock(ui_->ImageEn1);
    if (IsDiscTool(tool)) {
        // True for brush with left and for eraser with right, which write 255; the two other pairs
        // write 0.
        const bool paint = (tool == mtBrush) == left;
        ChangedHard(planes_->Dab(pt.x(), pt.y(), SizeValue(), paint ? 255 : 0));
    } else if (IsFaceTool(tool)) {
        const bool add = (tool == mtFaceBrush) == left;
        ChangedHard(planes_->Stamp(pt.x(), pt.y(), add));
    }
}

void TMaskEditor::DrawCursorAt(QPoint pt)
{
    LayerView::PaintLock lock(ui_->ImageEn1);
    ChangedCursor(planes_->DrawCursor(CurrentMaskTool, pt.x(), pt.y(), SizeValue()));
}

void TMaskEditor::ImageEn1MouseDown(Qt::MouseButton button, QPoint pos)
{
    if (IsLassoTool(CurrentMaskTool)) {
        // Switched before StartLasso so that the frozen picture it takes shows the hard mask.
        ShowHard(true);
        if (!planes_->lassoOpen()) {
            StartLasso(pos);
            return;
        }
        // The press ends the line the rubber band showed at its own point.
        const QPoint p = ToPicture(pos);
        // Must come before the new point is stored. A picture taken afterwards would already hold
        // the new line, and drawing that line below would erase it.
        FreshLassoSnapshot();
        // The same limit at which AddLassoPoint refuses, so no line is drawn for a point that will
        // not be stored.
        if (overlay_ && planes_->lassoPoints().size() < std::size_t(MaskEditorPlanes::kMaxLassoPoints)) {
            const QPoint last = ToView(planes_->lassoPoints().back());
            // Drawing the loose line a second time removes it; then the fixed line to the new
            // point takes its place.
            if (rubberShown_)
                XorOnOverlay(last, rubberEnd_);
            XorOnOverlay(last, ToView(p));
            overlay_->update();
        }
        planes_->AddLassoPoint(p);
        rubberShown_ = false;
        return;
    }
    ShowHard(true);
    if (!Armed)
        return;
    // Painting comes before the cursor: both use the same picture point, but change different
    // layers.
    const QPoint pt = ToPicture(pos);
    Paint(button, pt);
    DrawCursorAt(pt);
}

void TMaskEditor::ImageEn1MouseMove(Qt::MouseButtons buttons, QPoint pos)
{
    if (!Armed)
        return;
    if (IsLassoTool(CurrentMaskTool)) {
        LassoMove(buttons, pos);
        return;
    }
    const QPoint pt = ToPicture(pos);
    Paint(buttons, pt);
    DrawCursorAt(pt);
}

void TMaskEditor::ImageEn1MouseUp(Qt::MouseButton, QPoint)
{
    // During a stroke the hard mask is shown and no blur is made; the release makes up for it
    // once.
    UpdateEdgeLayer();
}

void TMaskEditor::ImageEn1MouseLeave()
{
    LayerView::PaintLock lock(ui_->ImageEn1);
    ChangedCursor(planes_->ClearCursor());
}

void TMaskEditor::ImageEn1DblClick(QPoint)
{
    // The press of a double click never reaches the view as a press here,
    // so it adds no point; the lasso closes with the current tool.
    if (IsLassoTool(CurrentMaskTool) && planes_->lassoOpen())
        CloseLasso(Qt::NoButton);
}

// ---------------------------------------------------------------- lasso

void TMaskEditor::StartLasso(QPoint viewPos)
{
    LayerView* view = ui_->ImageEn1;
    // Comes first, since the snapshot and the dot below read the points and the start stored by
    // it.
    planes_->StartLasso(ToPicture(viewPos), CurrentMaskTool);
    rubberShown_ = false;
    if (overlay_)
        overlay_->deleteLater();
    overlay_ = new MaskLassoOverlay(this, view);
    overlay_->setCursor(view->cursor());
    overlay_->setGeometry(0, 0, view->width(), view->height());
    SnapshotForLasso();
    overlay_->show();
    PlaceSelectDot();
    selectDot_->show();
    // The overlay was created after the dot and covers the whole view, so without raising, the dot
    // would be hidden and its presses lost.
    selectDot_->raise();
}

void TMaskEditor::SnapshotForLasso()
{
    // What the view shows now, at the screen's pixel density (its children,
    // the overlay and the dot, left out), with the open lasso's lines on it.
    LayerView* view = ui_->ImageEn1;
    const qreal ratio = view->devicePixelRatioF();
    // Device pixels: a view of 800 by 600 at ratio 1.5 needs a picture of 1200 by 900.
    QImage picture(view->size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(view->palette().color(QPalette::Window));
    view->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    overlay_->picture = std::move(picture);
    overlay_->stale = false;
    // The new picture has no loose line. Left true, the next move would try to erase it and so
    // draw it instead.
    rubberShown_ = false;
    const std::vector<QPoint>& points = planes_->lassoPoints();
    // Starts at the second point, so a lasso of one point draws nothing and three points give two
    // lines.
    for (std::size_t k = 1; k < points.size(); ++k)
        XorOnOverlay(ToView(points[k - 1]), ToView(points[k]));
}

void TMaskEditor::FreshLassoSnapshot()
{
    if (overlay_ && overlay_->stale)
        SnapshotForLasso();
}

// Changes only the picture and needs an overlay; callers ask for the repaint. At ratio 1.5 the
// view point (3, 10) becomes (5, 15), as 4.5 rounds up, and equal input rounds equally, so a
// second call erases the line.
void TMaskEditor::XorOnOverlay(QPoint a, QPoint b)
{
    // View points to the snapshot's device pixels.
    const qreal r = overlay_->picture.devicePixelRatio();
    MaskEditorPlanes::XorLine(overlay_->picture, QPoint(qRound(a.x() * r), qRound(a.y() * r)),
                              QPoint(qRound(b.x() * r), qRound(b.y() * r)));
}

void TMaskEditor::LassoMove(Qt::MouseButtons buttons, QPoint viewPos)
{
    // Without an open lasso (a drag that goes on after a double click closed
    // one) nothing is drawn or stored.
    if (!planes_->lassoOpen() || !overlay_)
        return;
    // Has to precede the tests of rubberShown_, because taking a new picture resets it.
    FreshLassoSnapshot();
    const QPoint p = ToPicture(viewPos);
    // Read before AddLassoPoint, after which back() would be the new point.
    const QPoint last = ToView(planes_->lassoPoints().back());
    // With a button held each move stores a point, drawing freehand; without one only the loose
    // line to the pointer moves, and nothing is stored.
    if (buttons & (Qt::LeftButton | Qt::RightButton)) {
        if (rubberShown_)
            XorOnOverlay(last, rubberEnd_);
        if (planes_->AddLassoPoint(p))
            XorOnOverlay(last, ToView(p));
        rubberShown_ = false;
    } else {
        if (rubberShown_)
            XorOnOverlay(last, rubberEnd_);
        rubberEnd_ = ToView(p);
        XorOnOverlay(last, rubberEnd_);
        rubberShown_ = true;
    }
    overlay_->update();
}

void TMaskEditor::SelectDotMouseDown(Qt::MouseButton button)
{
    if (planes_->lassoOpen())
        CloseLasso(button);
}

void TMaskEditor::SelectDotMouseMove(Qt::MouseButtons buttons, QPoint posInDot)
{
    if (buttons & Qt::LeftButton)
        return;
    // Adding the dot's own position turns the point into view coordinates, so the move is handled
    // as if the dot were not there.
    ImageEn1MouseMove(buttons, selectDot_->pos() + posInDot);
}

void TMaskEditor::CloseLasso(Qt::MouseButton button)
{
    // A right press on the start dot turns adding into removing. SelectTool also changes the
    // checked button and cursor, so the remove lasso stays chosen afterwards.
    if (CurrentMaskTool == mtLassoAdd && button == Qt::RightButton)
        SelectTool(mtLassoRemove);
    // A lasso closed after the user chose a tool that is no lasso fills as
    // the lasso it was started with.
    const MaskTool tool = IsLassoTool(CurrentMaskTool) ? CurrentMaskTool : planes_->lassoTool();
    {
        LayerView::PaintLock lock(ui_->ImageEn1);
        selectDot_->hide();
        ChangedHard(planes_->CloseLasso(tool == mtLassoAdd ? 255 : 0));
        rubberShown_ = false;
        // Follows the fill so that the new blur takes in the polygon just written.
        UpdateEdgeLayer();
    }
    if (overlay_) {
        overlay_->hide();
        overlay_->deleteLater(); // may be inside one of the overlay's own events
        overlay_ = nullptr;
    }
}

void TMaskEditor::PlaceSelectDot()
{
    const QPoint at = ToView(planes_->lassoStart());
    // Centres the dot on the start point: for (100, 60) the 10 pixel dot goes to (95, 55).
    selectDot_->move(at.x() - selectDot_->width() / 2, at.y() - selectDot_->height() / 2);
}
