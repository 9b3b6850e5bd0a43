/*
 * Keeps the four layer stacks, the photo records and the face index in step, so that one index
 * means the same layer in all of them. A move or removal goes through the stacks first, then the
 * records, then the face index, and ends by invalidating the view. The remaining helpers fill the
 * face slot and report a problem with a file.
 */
#include "editor/Unit1LayerOps.h"

#include "documents/LayerRender.h"
#include "documents/MaskHelpers.h"
#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "editor/TextRender.h"
#include "editor/Unit1.h"

#include <cmath>

namespace {

// Where the face goes when layer from moves to to.
int FollowMove(int face, int from, int to)
{
    if (face == from)
        return to;
    if (from < face && face <= to)
        return face - 1;
    // Moving layer 4 to 1 pushes layers 1 to 3 up, so a face at 2 ends at 3.
    if (to <= face && face < from)
        return face + 1;
    return face;
}

} // namespace

std::array<imaging::LayerStack*, 4> LayerViews(TForm1& form)
{
    return {&form.Display(), form.ViewOriginals.get(), form.ViewMasks.get(), form.ViewFeathered.get()};
}

void MoveLayerEverywhere(TForm1& form, int from, int to)
{
    if (from == to)
        return;
    for (imaging::LayerStack* view : LayerViews(form))
        view->move(from, to);
    form.MovePhotoData(from, to);
    int& face = form.Header.FaceLayerIndex;
    if (face != -1)
        face = FollowMove(face, from, to);
    form.ImagePan->invalidate();
}

void RemoveLayerEverywhere(TForm1& form, int i)
{
    for (imaging::LayerStack* view : LayerViews(form))
        view->remove(i);
    if (i >= 0 && i < int(form.Layers.size())) {
        // Runs while Layers still holds the record of i; the erase then shifts the later records
        // down by one.
        form.FollowLayerRemoval(i);
        form.Layers.erase(form.Layers.begin() + i);
    }
    int& face = form.Header.FaceLayerIndex;
    // When SetFaceInHoleAt replaces a face, its move has pushed the old one from 1 to 2, so
    // removing 2 leaves -1 here until that caller sets 1.
    if (face == i)
        face = -1;
    else if (face > i)
        --face;
    form.ImagePan->invalidate();
}

void ShowFaceSlotPlaceholder(TForm1& form)
{
    imaging::LayerStack& display = form.Display();
    // The slot takes its size from layer 2 and its position from layer 0, so all three must exist.
    if (display.count() < 3)
        return;
    imaging::Layer& slot = display[1];
    // A slot that never held a picture gets one pixel to stretch.
    if (slot.empty())
        slot.reset(1, 1);
    slot.ensureAlpha();
    slot.bitmap.fill(imaging::MakePixel(0, 0, 255));
    FillBitmapGray(slot.alpha);
    slot.displayWidth = display[2].displayWidth;
    slot.displayHeight = display[2].displayHeight;
    slot.posX = display[0].posX;
    slot.posY = display[0].posY;
    form.ImagePan->layerChanged(1);
}

void TellAboutFile(const QString& path, const QString& problem)
{
    ShowPrompt(path, problem, PromptIcon::Question, PromptButtons::Ok);
}
