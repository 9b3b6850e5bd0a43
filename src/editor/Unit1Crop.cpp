// TForm1: the Crop button - the crop editor on the current layer, and what
// the window does with its result.
#include "editor/Unit1.h"

#include "views/LayerView.h"
#include "editor/PhotoEditorUnit.h"
#include "imaging/Geometry.h"

#include <QToolButton>

void TForm1::RotateLayerCopy(imaging::Layer& layer, int angle)
{
    if (angle % 360 == 0 || layer.empty())
        return;
    imaging::Rotate(layer, double(angle));
}

void TForm1::Button5Click()
{
    if (!IsTemplateLoaded())
        return;
    PhotoData* record = CurrentPhotoData();
    if (!record || record->IsText)
        return;
    const int i = GetCurrentLayerIndex();
    imaging::LayerStack& display = Display();
    if (i < 0 || i >= int(Layers.size()) || !ViewOriginals->valid(i) || !ViewMasks->valid(i) ||
        !ViewFeathered->valid(i) || !display.valid(i))
        return;
    // The face slot has nothing to crop while no face sits in it.
    if (IsEmptyFaceSlot(i))
        return;

    // The template's crop as it is drawn (a stored crop may reach past the
    // picture): the other layers follow what the user sees move.
    const imaging::Rect oldCrop = TemplateCropShown();
    const bool templateCropped = i == 2;
    const QSize oldFrame = TemplateFrameSize();

    int result = 0;
    int rotation = 0;
    {
        TPhotoEditor editor(ViewOriginals->at(i), &Layers[std::size_t(i)], ViewFeathered->at(i));
        if (i == 1)
            editor.ShowFaceHint();
        Button5->setDown(true);
        result = ExecModal(editor);
        rotation = editor.GetRotation();
    }

    if (result == TPhotoEditor::ResultOk) {
        if (rotation != 0) {
            for (imaging::LayerStack* s : {ViewOriginals.get(), ViewMasks.get(), ViewFeathered.get()}) {
                RotateLayerCopy(s->at(i), rotation);
                if (templateCropped)
                    RotateLayerCopy(s->at(0), rotation);
            }
        }
        const bool placeholder = HasHole && Header.FaceLayerIndex == -1;
        if (templateCropped) {
            display[0].posX = display[0].posY = 0;
            display[2].posX = display[2].posY = 0;
            ShowSizeHandles(false);
            ShowRotateHandle(false);
            // The other layers keep their places on the template's content.
            const imaging::Rect newCrop = TemplateCropShown();
            const int dx = oldCrop.left - newCrop.left, dy = oldCrop.top - newCrop.top;
            for (int k = 1; k < display.count(); ++k) {
                if (k == 2 || (k == 1 && placeholder))
                    continue;
                display[k].posX += dx;
                display[k].posY += dy;
            }
            ImagePan->invalidate();
        } else {
            PlaceSizeHandles();
            PlaceRotateHandle();
            ShowSizeHandles(true);
            ShowRotateHandle(true);
        }
        RefreshCurrentLayer();
        if (templateCropped && placeholder) {
            for (imaging::LayerStack* s : {&display, ViewOriginals.get(), ViewMasks.get(), ViewFeathered.get()}) {
                s->at(1).displayWidth = display[2].displayWidth;
                s->at(1).displayHeight = display[2].displayHeight;
            }
            display[1].posX = display[1].posY = 0;
            ImagePan->layerChanged(1);
        }
        PhotoData& r = Layers[std::size_t(i)];
        if (r.Height != 0)
            r.Aspect = double(r.Width) / r.Height;
        MeasureHoleRect();
        if (templateCropped)
            FollowFrameWithOutputSize(oldFrame);
        ImagePan->repaintView();
    }
    Button5->setDown(false);
    SetModified();
}
