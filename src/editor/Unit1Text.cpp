// TForm1: text layers - adding one, and the text dialog on the current layer.
#include "editor/Unit1.h"

#include "views/LayerView.h"
#include "editor/TextRender.h"
#include "editor/TextUnit.h"

#include <QToolButton>

namespace {

// Runs the text dialog on record; every change re-renders the current layer.
void RunTextDialog(TForm1& form, PhotoData& record)
{
    TTextForm dialog(&record);
    dialog.OnRefresh = [&form] { form.RefreshCurrentLayer(); };
    form.ExecModal(dialog);
    form.update();
}

} // namespace

void TForm1::AddTextLayer(int x, int y)
{
    if (!IsTemplateLoaded())
        return;
    imaging::LayerStack& display = Display();
    {
        LayerView::PaintLock lock(ImagePan);
        imaging::Layer layer;
        layer.reset(kNewTextLayerWidth, kNewTextLayerHeight, 0xFFFFFFFFu, 255);
        ViewOriginals->append(layer);
        const int n = display.append(layer);
        ViewMasks->append(layer);
        ViewFeathered->append(layer);

        imaging::Layer& shown = display[n];
        shown.posX = ImagePan->xScr2Bmp(x) - shown.width() / 2;
        shown.posY = ImagePan->yScr2Bmp(y) - shown.height() / 2;

        Layers.push_back(NewTextRecord(DefaultPhotoData(), DefaultBoxWidth));
        RenderTextLayer(shown, Layers.back().TextInfo);
        ImagePan->invalidate();
        // Drawn again at the record's box, kept centred on the point.
        ApplyLayerTransform(0, 0, 2);
    }
    ImagePan->repaintView();
    PlaceRotateHandle();
    ShowRotateHandle(true);
    ShowSizeHandles(true);
}

void TForm1::AddText()
{
    if (!IsTemplateLoaded())
        return;
    const QPoint p = NextCascadePoint();
    AddTextLayer(p.x(), p.y());
    UpdateToolButtons();
    if (PhotoData* record = CurrentPhotoData())
        RunTextDialog(*this, *record);
    SetModified();
}

void TForm1::EditTextLayer()
{
    if (!IsTemplateLoaded())
        return;
    PhotoData* record = CurrentPhotoData();
    if (!record || !record->IsText)
        return;
    RunTextDialog(*this, *record);
}

void TForm1::Button4Click() { AddText(); }

void TForm1::ImagePanDblClick() { ClickButton(Button19); }
