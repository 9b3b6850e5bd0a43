// TForm1: the Edit Mask button. The template overlay's hole is painted in the
// mask editor; a photo layer goes to the crop editor and a text layer to the
// text dialog.
#include "editor/Unit1.h"

#include "documents/LayerRender.h"
#include "documents/MaskHelpers.h"
#include "views/LayerView.h"
#include "editor/MaskEditorUnit.h"

#include <QToolButton>

void TForm1::Button19Click()
{
    if (!IsTemplateLoaded())
        return;
    const PhotoData* record = CurrentPhotoData();
    if (record && record->IsText) {
        EditTextLayer();
        SetModified();
        return;
    }
    const int i = GetCurrentLayerIndex();
    // The face slot without a face holds nothing to edit.
    if (IsEmptyFaceSlot(i))
        return;
    if (i != 2) {
        ClickButton(Button5);
        return;
    }
    if (!record || !ViewOriginals->valid(2) || !ViewMasks->valid(2) || !ViewFeathered->valid(2) ||
        !Display().valid(2) || Layers.size() < 3)
        return;

    int result = TMaskEditor::ResultCancel;
    {
        TMaskEditor editor(ViewOriginals->at(2), &Layers[2], &ViewMasks->at(2));
        editor.OnRefresh = [this] { RefreshCurrentLayer(); };
        Button19->setDown(true);
        result = ExecModal(editor);
    }
    if (result == TMaskEditor::ResultOk) {
        LayerView::PaintLock lock(ImagePan);
        ViewFeathered->copyFrom(*ViewMasks, 2, 2);
        BlurBitmap(ViewFeathered->at(2).alpha, Layers[2].EdgeBlur);
        MeasureHoleRect();
        ApplyLayerAll(ViewOriginals->at(2), ViewFeathered->at(2), Layers[2], Display()[2]);
        ImagePan->layerChanged(2);
        RefreshCurrentLayer();
    }
    Button19->setDown(false);
    SetModified();
}
