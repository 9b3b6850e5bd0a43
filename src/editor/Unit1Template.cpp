// TForm1: loading a template (picture plus side file) into the three bottom
// layers, measuring its hole and keeping a face already placed.
#include "editor/Unit1.h"

#include "documents/FileGRVT.h"
#include "documents/ProjectDir.h"
#include "documents/LayerRender.h"
#include "documents/MaskHelpers.h"
#include "documents/PictureHelpers.h"
#include "views/LayerView.h"
#include "editor/Unit1LayerOps.h"
#include "imaging/Geometry.h"
#include "imaging/Memory.h"
#include "library/ImageFrameUnit.h"

#include <QFileInfo>
#include <QFrame>

#include <cmath>

namespace {

const char* const kFileCorrupted = "This file has been corrupted.";
const char* const kTemplateTooLarge = "This template is too large: its record draws it far larger than its picture.";
const char* const kMaskCorrupted = "This mask has been corrupted.";

// The face as it was before a template change: its layer in each of the four
// stacks and its record.
struct SavedFace {
    std::array<imaging::Layer, 4> layers;
    PhotoData record = DefaultPhotoData();
};

} // namespace

bool TForm1::LoadSideFile(const QString& path, bool keepPicture)
{
    if (heldFaceCrop_ && heldFaceCrop_->path == path) {
        SideFile = std::make_unique<TFileGRVT>();
        SideFile->Mask = heldFaceCrop_->mask;
        SideFile->Record = heldFaceCrop_->record;
        return true;
    }
    // A side file of another picture of the same base name is not this
    // picture's: it loads as a picture without one.
    const QString sidePath = OwnedSideFile(path);
    if (sidePath.isEmpty() || !QFileInfo::exists(sidePath))
        return true;
    SideFile = std::make_unique<TFileGRVT>();
    SideFile->KeepPicture = keepPicture;
    // The editor never shows the side file's thumb: the picture is decoded
    // only when it is kept, and a check of the files decodes nothing more.
    SideFile->SkipThumb = true;
    if (SideFile->LoadFromFile(sidePath))
        return true;
    SideFile.reset();
    return false;
}

// The picture reading the side file decoded for its thumb, when it is the
// picture at path (loaded into the view as LoadPictureIntoView does).
bool TForm1::TakeSidePicture(const QString& path, imaging::LayerStack& view)
{
    if (heldFaceCrop_ && heldFaceCrop_->path == path && !heldFaceCrop_->picture.empty()) {
        view.currentLayer().assignPicture(heldFaceCrop_->picture);
        return true;
    }
    imaging::Layer picture;
    if (!SideFile || !SideFile->TakePicture(path, picture))
        return false;
    view.currentLayer().assignPicture(picture);
    return true;
}

void TForm1::HoldFaceCrop(const QString& path, const imaging::Layer& picture, const imaging::Plane& mask,
                          const PhotoData& record)
{
    heldFaceCrop_ = std::make_unique<HeldFaceCrop>(HeldFaceCrop{path, picture, mask, record});
}

void TForm1::ReleaseFaceCrop() { heldFaceCrop_.reset(); }

bool TForm1::CheckTemplateFiles(const QString& path)
{
    if (!IsPictureLoadable(path)) {
        TellAboutFile(path, kFileCorrupted);
        return false;
    }
    if (!LoadSideFile(path)) {
        TellAboutFile(SideFilePath(path), kMaskCorrupted);
        return false;
    }
    return true;
}

void TForm1::MeasureHoleRect()
{
    if (!ViewFeathered || !ViewFeathered->valid(2) || Layers.size() < 3) {
        HasHole = false;
        HoleRect = PixelBox{0, 0, 0, 0};
        return;
    }
    HasHole = GetHoleBounds(ViewFeathered->at(2).alpha, HoleRect);
    if (!HasHole || !Layers[2].FlipH)
        return;
    // The overlay is shown cropped, then mirrored: mirror the box across the
    // middle of the crop so that it stays on the hole the view shows.
    const imaging::Rect crop = TemplateCropShown();
    const int left = crop.left + crop.right - HoleRect.Right;
    const int right = crop.left + crop.right - HoleRect.Left;
    HoleRect.Left = left;
    HoleRect.Right = right;
}

imaging::Rect TForm1::TemplateCropShown() const
{
    const imaging::Layer& picture = ViewOriginals->at(0);
    return EffectiveCropRect(Layers[2].CropRect, picture.width(), picture.height());
}

QRect TForm1::HoleBoxInComposition() const
{
    if (!HasHole || Layers.size() < 3 || !ViewOriginals)
        return QRect();
    const imaging::Rect crop = TemplateCropShown();
    if (crop.isEmpty())
        return QRect();
    // The overlay shows its crop at the size its record draws it: the box
    // takes the same scale, so that it stays on the hole the view shows.
    const imaging::Layer& picture = ViewOriginals->at(2);
    int drawnWidth = 0, drawnHeight = 0;
    DrawnLayerSize(Layers[2], picture.width(), picture.height(), drawnWidth, drawnHeight);
    auto scaled = [](int offset, int drawn, int cropped) {
        return drawn == cropped ? offset : int(std::floor(double(offset) * drawn / cropped));
    };
    const int cw = crop.width(), ch = crop.height();
    return QRect(QPoint(scaled(HoleRect.Left - crop.left, drawnWidth, cw),
                        scaled(HoleRect.Top - crop.top, drawnHeight, ch)),
                 QPoint(scaled(HoleRect.Right - crop.left, drawnWidth, cw),
                        scaled(HoleRect.Bottom - crop.top, drawnHeight, ch)));
}

bool TForm1::HoleBoxTakes(QPoint p) const
{
    // The box's left and top edges are inside, its right and bottom edges
    // outside, so a drop on the right or bottom edge adds a layer instead.
    const QRect box = HoleBoxInComposition();
    return !box.isNull() && p.x() >= box.left() && p.x() < box.right() && p.y() >= box.top() && p.y() < box.bottom();
}

void TForm1::TemplateFrameUseFile(const QString& path) { LoadTemplate(path); }

bool TForm1::LoadTemplate(const QString& path)
{
    // The face kept from the template before is moved back into the slot on
    // the way: the budget looks at the whole change once.
    LayerChangeScope scope(*this);
    if (WizardPanel->isVisible())
        WizardPanel->hide();
    // SideFile then holds this template's side file, or nothing.
    SideFile.reset();
    if (!LoadSideFile(path, true)) {
        TellAboutFile(SideFilePath(path), kMaskCorrupted);
        return false;
    }
    imaging::LayerStack loaded;
    if (!TakeSidePicture(path, loaded) && !LoadPictureIntoView(path, loaded)) {
        TellAboutFile(path, kFileCorrupted);
        return false;
    }

    imaging::LayerStack& display = Display();
    const auto views = LayerViews(*this);
    LayerView::PaintLock lock(ImagePan);

    // The face placed so far, kept aside while the slot is rebuilt.
    int face = Header.FaceLayerIndex;
    if (face != -1 && !(face == 1 || face >= 3))
        face = -1;
    for (imaging::LayerStack* view : views) {
        if (face != -1 && !view->valid(face))
            face = -1;
    }
    if (face >= int(Layers.size()))
        face = -1;
    // The template is drawn as its crop shows it, whatever size an earlier
    // crop left in its record. The user's own layers never stop a template
    // change (the budget's check fits them once the change is done), but a
    // template whose side-file record alone draws it far past what its
    // picture holds is refused before anything changes.
    PhotoData sideRecord = DefaultPhotoData();
    if (SideFile) {
        sideRecord = SideFile->GetPhotoData();
        const imaging::Layer& picture = loaded.at(0);
        FitRecordSizeToCrop(sideRecord, picture.width(), picture.height());
        const PhotoData slot = DefaultPhotoData();
        const std::vector<LayerHolding> alone{{&sideRecord, picture.width(), picture.height()},
                                              {&slot, picture.width(), picture.height()},
                                              {&sideRecord, picture.width(), picture.height()}};
        if (!CountProjectHolding(alone, -1).withinBudget()) {
            SideFile.reset();
            TellAboutFile(path, kTemplateTooLarge);
            return false;
        }
    }
    Header.FaceLayerIndex = face;
    SavedFace saved;
    if (face != -1) {
        for (int k = 0; k < 4; ++k)
            saved.layers[std::size_t(k)] = views[std::size_t(k)]->at(face);
        saved.record = Layers[std::size_t(face)];
    }

    // Layer 0: the whole picture; with the first template, layers 1 and 2.
    Layers.resize(std::size_t(display.count()), DefaultPhotoData());
    for (imaging::LayerStack* view : views)
        view->copyFrom(loaded, 0, 0);
    Layers[0] = DefaultPhotoData();
    if (display.count() == 1) {
        for (int k = 0; k < 2; ++k) {
            for (imaging::LayerStack* view : views)
                view->append();
            Layers.push_back(DefaultPhotoData());
        }
    }
    for (imaging::LayerStack* view : views)
        view->copyFrom(*view, 0, 2);
    for (int i = 0; i < 3; ++i) {
        display[i].locked = true;
        display[i].selectable = true;
    }
    for (imaging::LayerStack* view : views)
        FillBitmapBlack(view->at(1).alpha);
    FillBitmapWhite(ViewMasks->at(2).alpha);
    FillBitmapWhite(ViewFeathered->at(2).alpha);

    // The hole: the side file's mask, softened.
    const imaging::Layer& picture = ViewOriginals->at(0);
    const int w0 = picture.width(), h0 = picture.height();
    if (SideFile) {
        imaging::Plane& mask = ViewMasks->at(2).alpha;
        mask = MaskSizedTo(SideFile->GetMask(), mask.width(), mask.height());
        ViewFeathered->at(2).alpha = mask;
        BlurBitmap(ViewFeathered->at(2).alpha, sideRecord.EdgeBlur);
        Layers[2] = sideRecord;
    } else {
        // A template without side file starts from the default record, so
        // nothing of the previous template's look is carried over.
        PhotoData& r = Layers[2];
        r = DefaultPhotoData();
        r.CropRect = PixelBox{0, 0, w0 - 1, h0 - 1};
        r.Width = ViewOriginals->at(2).width();
        r.Height = ViewOriginals->at(2).height();
        r.Angle = 0;
        r.X = 0;
        r.Y = 0;
        r.Aspect = r.Height != 0 ? double(r.Width) / r.Height : 1.0;
    }
    MeasureHoleRect();

    // Keep the face.
    if (face != -1 && HasHole) {
        for (int k = 0; k < 4; ++k)
            views[std::size_t(k)]->at(1) = saved.layers[std::size_t(k)];
        Layers[1] = saved.record;
        if (face >= 3) {
            ViewOriginals->setCurrent(face);
            RemoveCurrentLayer();
        }
        SelectLayer(1);
        Header.FaceLayerIndex = 1;
        imaging::Layer& slot = display[1];
        slot.locked = true;
        const QRect hole = HoleBoxInComposition();
        const int left = hole.left(), top = hole.top(), right = hole.right(), bottom = hole.bottom();
        slot.posX = left + (right - left - slot.displayWidth) / 2;
        slot.posY = top + (bottom - top - slot.displayHeight) / 2;
    } else if (face == 1 && !HasHole) {
        // No hole to show the face through: it becomes an ordinary layer.
        for (int k = 0; k < 4; ++k)
            views[std::size_t(k)]->append(saved.layers[std::size_t(k)]);
        display.currentLayer().locked = false;
        Layers.push_back(saved.record);
        MoveLayerEverywhere(*this, display.count() - 1, 3);
        SelectLayer(3);
        Header.FaceLayerIndex = 3;
    }

    Layers[0] = Layers[2];
    for (int i : {2, 0})
        ApplyLayerAll(ViewOriginals->at(i), ViewFeathered->at(i), Layers[std::size_t(i)], display[i]);
    Header.OutputWidth = -1;
    Header.OutputHeight = -1;
    if (Header.FaceLayerIndex == -1)
        ShowFaceSlotPlaceholder(*this);

    SelectLayer(2);
    UpdateMenuState();
    ImagePan->invalidate();
    ImagePan->fit();
    RefreshCurrentLayer();
    ImagePan->fit();
    if (ProjectDirRef && ProjectDirRef->ShowTips)
        ShowTipWindow(1);
    SetModified();
    // The pictures of the template loaded before are gone.
    imaging::ReleaseFreedPictureMemory();
    return true;
}
