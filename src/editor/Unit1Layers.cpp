// TForm1: the layer stack, the current layer, the pointer on the editing view
// and the enabling of the buttons that follow from the stack.
#include "editor/Unit1.h"

#include "documents/LayerRender.h"
#include "library/ImageFrameUnit.h"
#include "views/LayerView.h"

#include <QToolButton>

namespace {

const QColor kHoverFrameColour(0, 255, 0);

} // namespace

// The pointer leads into the Layers vector: adding or erasing a record can invalidate it, so fetch
// it again after such a change. It is null when no record matches the current index.
PhotoData* TForm1::CurrentPhotoData()
{
    const int n = GetCurrentLayerIndex();
    if (n < 0 || n >= int(Layers.size()))
        return nullptr;
    return &Layers[std::size_t(n)];
}

int TForm1::GetCurrentLayerIndex() const { return ViewOriginals ? ViewOriginals->current() : -1; }

// Makes n current in all four stacks, then refreshes what depends on the selection. An n of -1
// deselects; any other index the display stack doesn't have is ignored.
void TForm1::SelectLayer(int n)
{
    if (!ViewOriginals)
        return;
    imaging::LayerStack& display = Display();
    if (n != -1 && !display.valid(n))
        return;
    // Deselecting stores 0 rather than -1, so GetCurrentLayerIndex then reports the background
    // layer.
    const int index = std::max(n, 0);
    for (imaging::LayerStack* stack : {&display, ViewOriginals.get(), ViewMasks.get(), ViewFeathered.get()})
        stack->setCurrent(index);
    // Has to follow the loop, because it reads the new index back from ViewOriginals.
    UpdateToolButtons();

    // The background and the overlay get no handles; the face slot at 1 and the layers from 3 up
    // do.
    const bool show = !(n == 0 || n == 2 || n == -1);
    if (show && ViewOriginals->valid(n) && ViewFeathered->valid(n) && n < int(Layers.size()))
        ApplyLayerMaskCrop(ViewOriginals->at(n), ViewFeathered->at(n), Layers[std::size_t(n)], ViewWork->at(0));
    PlaceRotateHandle();
    PlaceSizeHandles();
    ShowRotateHandle(show);
    ShowSizeHandles(show);
}

// Searches from the top layer down and returns the first whose view rectangle holds the point, or
// -1. Only rectangles count, not transparency.
int TForm1::LayerAtPoint(int x, int y) const
{
    const imaging::LayerStack& display = ImagePan->layers();
    int i = display.count() - 1;
    for (; i >= 0; --i) {
        if (ImagePan->layerViewRect(i).contains(x, y))
            break;
    }
    if (i < 0)
        return -1;
    // The overlay lies above the face and would take its clicks. With a face in the slot, a hit on
    // layer 2 therefore becomes 1 wherever the face's own rectangle also holds the point.
    if (i == 2 && HasHole && Header.FaceLayerIndex == 1)
        return ImagePan->layerViewRect(1).contains(x, y) ? 1 : 2;
    return i;
}

// Tells whether the mouse handlers may act at this point. It refuses only layers from 3 up while
// LayerMoveEnabled is off and layer 1 while HandlesEnabled is off, so it is also true over the
// background, the overlay and empty space.
bool TForm1::IsOverLayer(int x, int y) const
{
    const int i = LayerAtPoint(x, y);
    if (!LayerMoveEnabled && i >= 3)
        return false;
    if (!HandlesEnabled && i == 1)
        return false;
    return true;
}

void TForm1::DrawLayerFrame(int x, int y, int i)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    const QRect previous = HoverFrameRect.adjusted(-1, -1, 1, 1);
    if (i == 0 || i == 2 || i == -1) {
        ImagePan->repaintArea(previous);
        return;
    }
    const QRect r = ImagePan->layerViewRect(i);
    // Moving about within one layer keeps the same rectangle, so the old frame is repainted only
    // when the pointer reaches another one.
    if (r != HoverFrameRect)
        ImagePan->repaintArea(previous);
    if (i == Display().current())
        return;
    ImagePan->showFrame(LayerView::Frame::Hover, r, kHoverFrameColour, 3);
    HoverFrameRect = r;
}

void TForm1::SetViewCursor(Qt::CursorShape shape)
{
    if (ImagePan->cursor().shape() != shape)
        ImagePan->setCursor(shape);
}

void TForm1::ImagePanMouseDown(Qt::MouseButton button, int x, int y)
{
    Q_UNUSED(button);
    if (!IsOverLayer(x, y) || LayerAtPoint(x, y) != 1)
        return;
    // Only the display stack changes here; the other three follow when the button is released and
    // SelectLayer runs.
    imaging::LayerStack& display = Display();
    display.setCurrent(1);
    // The offset is in composition pixels and keeps the grabbed spot under the pointer. With the
    // face at 40 and the pointer at 100 it is -60, so a move to 110 puts the face at 50.
    GrabOffsetX = display[1].posX - ImagePan->xScr2Bmp(x);
    GrabOffsetY = display[1].posY - ImagePan->yScr2Bmp(y);
}

void TForm1::ImagePanMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    if (!IsOverLayer(x, y))
        return;
    const bool pressed = buttons & Qt::LeftButton;
    if (pressed) {
        ShowRotateHandle(false);
        ShowSizeHandles(false);
    }
    const int i = LayerAtPoint(x, y);
    if (pressed && i == 1) {
        // The face in the hole follows the pointer under the still template.
        imaging::LayerStack& display = Display();
        display.setCurrent(1);
        display[1].posX = ImagePan->xScr2Bmp(x) + GrabOffsetX;
        display[1].posY = ImagePan->yScr2Bmp(y) + GrabOffsetY;
        // Repaints just the hole's box, converted to view coordinates and widened by 10 pixels to
        // the right and below, rather than the whole view on every mouse move.
        const QRect box = HoleBoxInComposition();
        const QRect hole(QPoint(ImagePan->xBmp2Scr(box.left()), ImagePan->yBmp2Scr(box.top())),
                         QPoint(ImagePan->xBmp2Scr(box.right()) + 10, ImagePan->yBmp2Scr(box.bottom()) + 10));
        ImagePan->repaintArea(hole);
        ImagePan->layerMoved(1);
        SetModified();
    }
    SetViewCursor(i == 0 || i == 2 || i == -1 ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (!pressed)
        DrawLayerFrame(x, y, i);
}

void TForm1::ImagePanMouseUp(Qt::MouseButton button, int x, int y)
{
    Q_UNUSED(button);
    if (!IsOverLayer(x, y))
        return;
    const int i = LayerAtPoint(x, y);
    // A click on the background or beside the layers leaves the selection as it was.
    if (i == 0 || i == -1)
        return;
    SelectLayer(i);
    if (i != 2) {
        const imaging::Layer& layer = Display()[i];
        GrabOffsetX = layer.posX - ImagePan->xScr2Bmp(x);
        GrabOffsetY = layer.posY - ImagePan->yScr2Bmp(y);
    }
    ImagePan->repaintView();
}

void TForm1::ImagePanMouseLeave()
{
    // No further move arrives to clear the hover frame once the pointer has left, so the whole
    // view is repainted.
    ImagePan->repaintView();
    SetViewCursor(Qt::ArrowCursor);
}

void TForm1::ImagePanLayerNotify(int layer)
{
    Q_UNUSED(layer);
    SetModified();
}

// Sorts the current layer into one column and enables each button by it. A text layer, for
// example, gets the geometry buttons but neither sBitBtn1 nor Button5, while the overlay gets
// Button19 and Button5 but no geometry.
void TForm1::UpdateToolButtons()
{
    enum class Column { Nothing, Overlay, Text, Other };
    Column column = Column::Other;
    const int n = GetCurrentLayerIndex();
    // Layer 0 is never edited by itself; with the stack's index clamped, it
    // also stands for "no current layer".
    if (!IsTemplateLoaded() || n <= 0 || n >= int(Layers.size()))
        column = Column::Nothing;
    else if (n == 2)
        column = Column::Overlay;
    else if (Layers[std::size_t(n)].IsText)
        column = Column::Text;

    const bool geometry = column == Column::Text || column == Column::Other;
    for (QToolButton* b : {Button6, Button20, Button10, Button17, Button11, Button12, Button13, Button14, Button8,
                           Button9, Button18})
        b->setEnabled(geometry);
    // The face slot without a face holds only its placeholder: no colours
    // to change and nothing to crop.
    const bool emptySlot = IsEmptyFaceSlot(n);
    sBitBtn1->setEnabled(column == Column::Other && !emptySlot);
    Button19->setEnabled(column == Column::Overlay);
    Button5->setEnabled((column == Column::Overlay || column == Column::Other) && !emptySlot);
    Button4->setEnabled(column != Column::Nothing);
    Button15->setEnabled(column != Column::Nothing);
    Button16->setEnabled(column != Column::Nothing);
}

void TForm1::UpdateMenuState()
{
    const bool e = IsTemplateLoaded();
    for (QToolButton* b : {sSpeedButton11, sSpeedButton15, sBitBtn4, sBitBtn5, sBitBtn6, Facebook, CustomPrint,
                           ResizeButton, ZoomBigButton, ZoomSmallButton, ZoomFit, ZoomNormal})
        b->setEnabled(e);
    // The photo panel's Set to Hole and Add to Template, and their menu
    // items, act on a template: they go off with it, whatever took it away.
    if (PhotoFrame)
        PhotoFrame->SetButtonsEnabled(e);
    emit menuStateChanged(e);
}
