// TForm1: text layers - adding one, and the text dialog on the current layer.
#include "editor/Unit1.h"

#include "documents/Prompt.h"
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

bool TForm1::AddTextLayer(int x, int y)
{
    if (!IsTemplateLoaded())
        return false;
    imaging::LayerStack& display = Display();
    const PhotoData record = NewTextRecord(DefaultPhotoData(), DefaultBoxWidth);
    if (!LayerFitsProject(ViewOriginals->count(), record, QSize(kNewTextLayerWidth, kNewTextLayerHeight))) {
        // A new layer stops at the project's budget of drawn pixels.
        ShowPrompt(QStringLiteral("This project has no room to draw another text: its layers are already drawn "
                                  "far larger than the pictures it holds."),
                   QStringLiteral("Note"), PromptIcon::Warning);
        return false;
    }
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

        Layers.push_back(record);
        RenderTextLayer(shown, Layers.back().TextInfo);
        ImagePan->invalidate();
        // Drawn again at the record's box, kept centred on the point.
        ApplyLayerTransform(0, 0, 2);
    }
    ImagePan->repaintView();
    PlaceRotateHandle();
    ShowRotateHandle(true);
    ShowSizeHandles(true);
    return true;
}

void TForm1::AddText()
{
    if (!IsTemplateLoaded())
        return;
    const QPoint p = NextCascadePoint();
    if (!AddTextLayer(p.x(), p.y()))
        return;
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
    const PhotoData opened = *record;
    RunTextDialog(*this, *record);
    // The wizard edits texts here too: a change is kept like any other.
    if (PhotoData* edited = CurrentPhotoData(); edited && !(*edited == opened))
        SetModified();
}

void TForm1::Button4Click() { AddText(); }

void TForm1::ImagePanDblClick() { ClickButton(Button19); }
