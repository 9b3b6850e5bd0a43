#include "editor/Unit1LayerOps.h"

#include "documents/LayerRender.h"
#include "documents/MaskHelpers.h"
#include "documents/ProjectBudget.h"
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
    if (i >= 0 && i < int(form.Layers.size()))
        form.Layers.erase(form.Layers.begin() + i);
    int& face = form.Header.FaceLayerIndex;
    if (face == i)
        face = -1;
    else if (face > i)
        --face;
    form.ImagePan->invalidate();
}

void ShowFaceSlotPlaceholder(TForm1& form)
{
    imaging::LayerStack& display = form.Display();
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

void FitAddedLayersToBudget(TForm1& form, const char* why)
{
    const int count = std::min(form.ViewOriginals->count(), int(form.Layers.size()));
    auto added = [&](int i) { return i >= 3 || (i == 1 && form.Header.FaceLayerIndex == 1); };
    std::vector<PhotoData> records(form.Layers.begin(), form.Layers.begin() + count);
    auto holdingOf = [&](const std::vector<PhotoData>& r) {
        std::vector<LayerHolding> layers;
        for (int i = 0; i < count; ++i)
            layers.push_back(LayerHolding{&r[std::size_t(i)], form.ViewOriginals->at(i).width(),
                                          form.ViewOriginals->at(i).height()});
        return CountProjectHolding(layers, form.Header.FaceLayerIndex);
    };
    if (holdingOf(records).withinBudget())
        return;
    // Every added layer whose box is larger than `box` pixels, scaled down to it.
    auto limited = [&](std::int64_t box) {
        std::vector<PhotoData> r = records;
        for (int i = 0; i < count; ++i) {
            if (!added(i))
                continue;
            const imaging::Layer& picture = form.ViewOriginals->at(i);
            const std::int64_t drawn = LayerDrawnBoxPixels(r[std::size_t(i)], picture.width(), picture.height());
            if (drawn <= box)
                continue;
            int w = 0, h = 0;
            DrawnLayerSize(r[std::size_t(i)], picture.width(), picture.height(), w, h);
            const double scale = std::sqrt(double(box) / double(drawn));
            r[std::size_t(i)].Width = std::max(1, int(std::floor(w * scale)));
            r[std::size_t(i)].Height = std::max(1, int(std::floor(h * scale)));
        }
        return r;
    };
    std::int64_t fits = 0, past = 0;
    for (int i = 0; i < count; ++i) {
        const imaging::Layer& picture = form.ViewOriginals->at(i);
        if (added(i))
            past = std::max(past, LayerDrawnBoxPixels(records[std::size_t(i)], picture.width(), picture.height()));
    }
    while (past - fits > 1) {
        const std::int64_t mid = fits + (past - fits) / 2;
        (holdingOf(limited(mid)).withinBudget() ? fits : past) = mid;
    }
    const std::vector<PhotoData> smaller = limited(fits);
    imaging::LayerStack& display = form.Display();
    for (int i = 0; i < count; ++i) {
        PhotoData& r = form.Layers[std::size_t(i)];
        if (!added(i) || (r.Width == smaller[std::size_t(i)].Width && r.Height == smaller[std::size_t(i)].Height))
            continue;
        r.Width = smaller[std::size_t(i)].Width;
        r.Height = smaller[std::size_t(i)].Height;
        // The pointer places layers in the display only; they stay where they are.
        imaging::Layer& shown = display[i];
        const int x = shown.posX, y = shown.posY;
        if (r.IsText) {
            shown = form.ViewOriginals->at(i);
            RerenderTextLayer(shown, r);
        } else {
            ApplyLayerAll(form.ViewOriginals->at(i), form.ViewFeathered->at(i), r, shown);
        }
        shown.fitDisplayToBitmap();
        shown.posX = x;
        shown.posY = y;
    }
    ShowPrompt(QStringLiteral("The layers drawn largest were made smaller in their own proportions: ") +
                   QString::fromLatin1(why),
               QStringLiteral("Note"), PromptIcon::Information);
}
