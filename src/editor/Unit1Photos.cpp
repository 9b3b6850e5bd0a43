// TForm1: photo layers, the face slot, the library panels' events and what
// is dragged or dropped onto the editing view.
#include "editor/Unit1.h"

#include "documents/FileGRVT.h"
#include "documents/LayerRender.h"
#include "documents/MaskHelpers.h"
#include "documents/PictureHelpers.h"
#include "documents/Prompt.h"
#include "editor/EditorCursors.h"
#include "views/LayerView.h"
#include "editor/Unit1LayerOps.h"
#include "imaging/Geometry.h"
#include "library/ImageFrameUnit.h"
#include "library/MyDragObject.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

const char* const kFileCorrupted = "This file has been corrupted.";
const char* const kNoRoomToDraw = "This project has no room to draw this picture: its layers are already drawn "
                                  "far larger than the pictures it holds.";
const char* const kMaskCorrupted = "This mask has been corrupted.";
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
constexpr int kFramePen = 3;
constexpr int kCascadeStep = 26;
constexpr int kDropStep = 20;

// The lower-cased extension of a path, with its dot ("" when there is none).
QString LowerExtension(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot).toLower() : QString();
}

// One side of a photo fitted into the default box: other x box / base,
// limited to what a layer may have.
int FittedSide(int other, int box, int base)
{
    const long long v = base > 0 ? (long long)other * box / base : box;
    return int(std::clamp<long long>(v, 1, kMaxLayerSide));
}

// A box of composition pixels where the view shows its corners.
QRect ViewRect(const LayerView* view, const QRect& box)
{
    return QRect(QPoint(view->xBmp2Scr(box.left()), view->yBmp2Scr(box.top())),
                 QPoint(view->xBmp2Scr(box.right()), view->yBmp2Scr(box.bottom())));
}

// The drag cursor over the view: the standard one, or the copy cursor while
// a photo would become a new layer. The object knows its drag only while the
// drag is alive.
void SetDragCursor(const TMyDragObject* object, bool copy)
{
    if (QDrag* drag = object->Drag())
        drag->setDragCursor(copy ? CopyCursor().pixmap() : QPixmap(), Qt::CopyAction);
}

// Local files named by a drop from another program.
QStringList DroppedFiles(const QMimeData* mime)
{
    QStringList files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// Routes the editing view's drag-and-drop events to the main window.
class ViewDropFilter : public QObject {
public:
    explicit ViewDropFilter(TForm1* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            const auto state =
                event->type() == QEvent::DragEnter ? TForm1::DragState::Enter : TForm1::DragState::Move;
            if (form_->ImagePanDragOver(e->mimeData(), e->position().toPoint(), state))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::DragLeave:
            form_->ImagePanDragOver(nullptr, QPoint(), TForm1::DragState::Leave);
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            e->acceptProposedAction();
            form_->ImagePanDragDrop(e->mimeData(), e->position().toPoint());
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    TForm1* form_;
};

} // namespace

bool TForm1::IsProjectFile(const QString& path) { return LowerExtension(path) == ".grvp"; }

bool TForm1::IsPictureFile(const QString& path) { return IsPictureFileName(path); }

void TForm1::ConnectLibraryPanels()
{
    TemplateFrame->OnUseFile = [this](const QString& path) { TemplateFrameUseFile(path); };
    PhotoFrame->OnUseFile = [this](const QString& path) { PhotoFrameUseFile(path); };
    PhotoFrame->OnAddToTemplate = [this](const QString& path) { PhotoFrameAddToTemplate(path); };
    PhotoFrame->OnSetFace = [this](const QString& path) { SetFaceInHole(path); };
    ConnectLibraryFileCommands();
}

void TForm1::ConnectViewDrops()
{
    ImagePan->installEventFilter(new ViewDropFilter(this));
    connect(TemplateFlashTimer1, &QTimer::timeout, this, &TForm1::TemplateFlashTimer1Timer);
    connect(PhotoFlashTimer1, &QTimer::timeout, this, &TForm1::PhotoFlashTimer1Timer);
}

// ---------------------------------------------------------------- photo layers

bool TForm1::AddPhotoLayer(const QString& path, int x, int y, int grabX, int grabY, int boxWidth, int boxHeight)
{
    if (!IsTemplateLoaded())
        return false;
    SideFile.reset();
    if (!LoadSideFile(path, true)) {
        TellAboutFile(SideFilePath(path), kMaskCorrupted);
        return false;
    }
    {
        LayerView::PaintLock lock(ImagePan);
        imaging::LayerStack loaded;
        if (!TakeSidePicture(path, loaded) && !LoadPictureIntoView(path, loaded)) {
            SideFile.reset();
            TellAboutFile(path, kFileCorrupted);
            return false;
        }
        imaging::LayerStack& display = Display();
        imaging::Layer& picture = loaded.at(0);
        picture.posX = 0;
        picture.posY = 0;
        const int w = picture.width(), h = picture.height();

        const int selected = GetCurrentLayerIndex();
        ViewOriginals->append(picture);
        picture.locked = false;
        const int n = display.append(std::move(picture));
        // The mask layer's colour is not used: it shows the picture, as a
        // template's mask layer does, without a copy.
        imaging::Layer mask;
        mask.bitmap = ViewOriginals->currentLayer().bitmap;
        mask.alpha.reset(w, h, 255);
        mask.fitDisplayToBitmap();
        ViewMasks->append(mask);
        ViewFeathered->append(std::move(mask));

        Layers.push_back(DefaultPhotoData());
        PhotoData& R = Layers.back();
        R.CropRect = PixelBox{0, 0, w - 1, h - 1};
        if (SideFile) {
            const PhotoData& side = SideFile->GetPhotoData();
            imaging::Plane& maskPlane = ViewMasks->at(n).alpha;
            const imaging::Plane& stored = SideFile->GetMask();
            if (!stored.empty())
                maskPlane = stored.width() == w && stored.height() == h
                                ? stored
                                : imaging::Resampled(stored, w, h, imaging::Filter::FastLinear);
            ViewFeathered->at(n).alpha = maskPlane;
            BlurBitmap(ViewFeathered->at(n).alpha, side.EdgeBlur);
            R = side;
            SideFile.reset();
        }

        // The proportions come from the crop when it is set and narrower
        // than the picture.
        int bw = w, bh = h;
        const long long cw = (long long)R.CropRect.Right - R.CropRect.Left;
        const long long ch = (long long)R.CropRect.Bottom - R.CropRect.Top;
        if (w > cw && cw > 0 && ch > 0) {
            bw = int(cw);
            bh = int(std::min<long long>(ch, INT_MAX));
        }

        imaging::Layer& layer = display[n];
        layer.posX = ImagePan->xScr2Bmp(x) - w / 2 - grabX;
        layer.posY = ImagePan->yScr2Bmp(y) - h / 2 - grabY;
        R.IsText = false;
        R.setFileName(path);

        // A box that is not given, or could not hold a picture, is the default box.
        if (boxWidth > 0 && boxHeight > 0) {
            DefaultBoxWidth = boxWidth;
            DefaultBoxHeight = boxHeight;
        } else {
            DefaultBoxWidth = display[2].width() / 5;
            DefaultBoxHeight = display[2].height() / 5;
        }
        if (bh < bw) {
            R.Width = std::clamp(DefaultBoxWidth, 1, kMaxLayerSide);
            R.Height = FittedSide(bh, DefaultBoxWidth, bw);
        } else {
            R.Height = std::clamp(DefaultBoxHeight, 1, kMaxLayerSide);
            R.Width = FittedSide(bw, DefaultBoxHeight, bh);
        }
        R.Angle = 0;
        R.Aspect = double(R.Width) / R.Height;
        R.BaseAngle = 0;
        if (!LayerFitsProject(n, R, QSize(w, h))) {
            // A new layer stops at the project's budget of drawn pixels.
            RemoveLayerEverywhere(*this, n);
            SelectLayer(selected);
            TellAboutFile(path, kNoRoomToDraw);
            return false;
        }

        // Selecting the layer puts its masked and cropped copy into the work
        // stack; the layer is then rendered at its box, keeping its centre.
        SelectLayer(n);
        ApplyLayerTransform(0, 0, 2);
        ImagePan->invalidate();
    }
    PlaceRotateHandle();
    ShowRotateHandle(true);
    ShowSizeHandles(true);
    SetModified();
    return true;
}

void TForm1::AddPhotoAtPoint(const QString& path, int x, int y, int grabX, int grabY)
{
    AddPhotoLayer(path, x, y, grabX, grabY, 0, 0);
}

void TForm1::AddPhotoAtScreenPoint(const QString& path, int x, int y) { AddPhotoAtPoint(path, x, y, 0, 0); }

void TForm1::SetFaceInHoleAt(const QString& path, int x, int y)
{
    if (!IsTemplateLoaded())
        return;
    // The face is added, then takes the slot's place: one change to the budget.
    LayerChangeScope scope(*this);
    if (!HasHole) {
        // No hole to put the face into: it becomes a new layer.
        AddPhotoAtPoint(path, x, y, 0, 0);
        return;
    }
    const QRect hole = HoleBoxInComposition();
    if (!AddPhotoLayer(path, x, y, 0, 0, hole.right() - hole.left(), hole.bottom() - hole.top()))
        return;
    MoveLayerEverywhere(*this, ViewOriginals->count() - 1, 1);
    // What the slot held before has moved up to index 2.
    RemoveLayerEverywhere(*this, 2);
    Display()[1].locked = true;
    Header.FaceLayerIndex = 1;
    SelectLayer(1);
    CloseTipWindow();
    SetModified();
}

void TForm1::SetFaceInHole(const QString& path)
{
    if (!IsTemplateLoaded())
        return;
    if (!HasHole) {
        const QPoint p = NextCascadePoint();
        AddPhotoAtScreenPoint(path, p.x(), p.y());
        return;
    }
    const QRect hole = HoleBoxInComposition();
    const int cx = hole.left() + (hole.right() - hole.left()) / 2;
    const int cy = hole.top() + (hole.bottom() - hole.top()) / 2;
    SetFaceInHoleAt(path, ImagePan->xBmp2Scr(cx), ImagePan->yBmp2Scr(cy));
}

QPoint TForm1::NextCascadePoint() const
{
    int px = ImagePan->scrollX() + ImagePan->xBmp2Scr(100);
    int py = ImagePan->scrollY() + ImagePan->yBmp2Scr(100);
    const imaging::LayerStack& display = ImagePan->layers();
    for (int i = 0; i < display.count(); ++i) {
        const imaging::Layer& l = display[i];
        if (l.posX + l.displayWidth / 2 == ImagePan->xScr2Bmp(px) &&
            l.posY + l.displayHeight / 2 == ImagePan->yScr2Bmp(py)) {
            px += kCascadeStep;
            py += kCascadeStep;
        }
    }
    return QPoint(px, py);
}

void TForm1::PhotoFrameUseFile(const QString& path) { SetFaceInHole(path); }

void TForm1::PhotoFrameAddToTemplate(const QString& path)
{
    const QPoint p = NextCascadePoint();
    AddPhotoAtScreenPoint(path, p.x(), p.y());
}

// ---------------------------------------------------------------- drops and drags

void TForm1::ImagePanDropFiles(const QStringList& paths, QPoint at)
{
    for (int i = 0; i < paths.size(); ++i) {
        const QString& name = paths[i];
        if (IsProjectFile(name)) {
            if (ConfirmSaveChanges())
                LoadProjectFromFile(name);
        } else if (IsPictureFile(name)) {
            if (!IsTemplateLoaded())
                ShowPrompt("Please Set a Template first.", "Note", PromptIcon::Question);
            else
                AddPhotoAtPoint(name, at.x() + kDropStep * i, at.y() + kDropStep * i, 0, 0);
        } else {
            ShowPrompt("The format is not supported.", "Note", PromptIcon::Question);
        }
    }
}

bool TForm1::ImagePanDragOver(const QMimeData* source, QPoint at, DragState state)
{
    if (state == DragState::Leave) {
        ImagePan->clearFrame(LayerView::Frame::Hole);
        return true;
    }
    const TMyDragObject* object = TMyDragObject::From(source);
    if (!object) {
        // Files from other programs are welcome; anything else, including a
        // foreign drag that merely carries our private format, is not.
        return source && !source->hasFormat(TMyDragObject::MimeType) && !DroppedFiles(source).isEmpty();
    }
    if (object->IsTemplate) {
        if (state == DragState::Enter && !TemplateFlashTimer1->isActive()) {
            TemplateFlashTag = 0;
            TemplateFlashTimer1->start();
        }
        return true;
    }
    if (HasHole && state == DragState::Move) {
        const QRect hole = HoleBoxInComposition();
        if (HoleBoxTakes(QPoint(ImagePan->xScr2Bmp(at.x()), ImagePan->yScr2Bmp(at.y())))) {
            PhotoFlashTimer1->stop();
            PhotoFlashTag = 0;
            ImagePan->clearFrame(LayerView::Frame::Flash);
            ImagePan->showFrame(LayerView::Frame::Hole, ViewRect(ImagePan, hole), kLime, kFramePen);
            SetDragCursor(object, false);
        } else {
            ImagePan->clearFrame(LayerView::Frame::Hole);
            if (!PhotoFlashTimer1->isActive())
                PhotoFlashTimer1->start();
            SetDragCursor(object, true);
        }
    }
    return true;
}

void TForm1::ImagePanDragDrop(const QMimeData* source, QPoint at)
{
    ImagePan->clearFrame(LayerView::Frame::Hole);
    const TMyDragObject* object = TMyDragObject::From(source);
    if (!object) {
        if (source && !source->hasFormat(TMyDragObject::MimeType))
            ImagePanDropFiles(DroppedFiles(source), at);
        return;
    }
    const QString file = object->FileName;
    if (object->IsTemplate) {
        LoadTemplate(file);
    } else {
        const QPoint p(ImagePan->xScr2Bmp(at.x()), ImagePan->yScr2Bmp(at.y()));
        if (HoleBoxTakes(p))
            SetFaceInHoleAt(file, at.x(), at.y());
        else
            AddPhotoAtPoint(file, at.x(), at.y(), 0, 0);
    }
    ImagePan->setFocus();
}

namespace {

// One tick of a flash timer: while panel drags, the frame around area
// changes between colour (phase 1) and yellow (phase 0); once the drag is
// over the timer stops and the frames go.
void FlashTick(LayerView* view, QTimer* timer, int& phase, const TImageFrame* panel, const QRect& area,
               const QColor& colour)
{
    if (!panel || !panel->IsDragging()) {
        timer->stop();
        phase = 0;
        view->repaintView();
        return;
    }
    phase = 1 - phase;
    view->showFrame(LayerView::Frame::Flash, area, phase == 1 ? colour : kYellow, kFramePen);
}

} // namespace

void TForm1::TemplateFlashTimer1Timer()
{
    FlashTick(ImagePan, TemplateFlashTimer1, TemplateFlashTag, TemplateFrame, ImagePan->rect().adjusted(1, 1, -2, -2),
              kLime);
}

void TForm1::PhotoFlashTimer1Timer()
{
    FlashTick(ImagePan, PhotoFlashTimer1, PhotoFlashTag, PhotoFrame, ViewRect(ImagePan, HoleBoxInComposition()), kRed);
}
