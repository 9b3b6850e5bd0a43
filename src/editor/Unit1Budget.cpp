// TForm1: the project's budget of drawn pixels - the one check that every
// change to the layer records or the layer list passes (SetModified runs it),
// and the questions the commands ask before they grow a layer.
//
// The check compares the layers with how they were when it last ran (the
// baseline): LayerOrigins follows each layer through moves and removals, and
// a layer whose picture is no longer the one it had counts as new.
// CheckLayerChange (documents/ProjectBudget.h) holds the rule; here the
// records it changes are drawn again and the user is told.
#include "editor/Unit1.h"

#include "documents/LayerRender.h"
#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "editor/TextRender.h"
#include "editor/Unit1LayerOps.h"

#include <QCursor>
#include <QToolTip>

#include <algorithm>

namespace {

// Pairs each current layer with its entry in a stored snapshot, lets the rule shrink records where
// needed, redraws those and takes a new snapshot. AdoptLayerState writes the snapshot and resets
// LayerOrigins to 0, 1, 2 and so on; FollowLayerMove and FollowLayerRemoval keep that list in step
// until the next check. A LayerChangeScope holds the check back while an edit of several steps is
// under way. The const questions put a trial record into a copy of the list and measure it against
// the snapshot's holding, so asking changes nothing.
const char* const kTooFewAfterRemoval =
    "with the pixels of the layer taken out, the project holds too few to draw them at their size.";
const char* const kTooFewForThisTemplate =
    "with this template the project holds too few pixels to draw them at their size.";
const char* const kTooFewForThisFace =
    "with this face in place of the one before, the project holds too few pixels to draw them at their size.";

} // namespace

TForm1::LayerChangeScope::LayerChangeScope(TForm1& form) : form_(form) { ++form_.layerChangeDepth_; }

// Scopes nest: only the outermost one runs the check, and only if one was asked for meanwhile.
// Three requests inside two nested scopes end in a single check.
TForm1::LayerChangeScope::~LayerChangeScope()
{
    if (--form_.layerChangeDepth_ == 0 && form_.layerChangePending_)
        form_.CheckLayerBudget();
}

std::vector<BudgetLayer> TForm1::CurrentBudgetLayers() const
{
    // Records and pictures can differ in number partway through an edit; the shorter list sets the
    // count, so both indexes stay valid. A missing stack counts as no layers.
    const int count = std::min(ViewOriginals ? ViewOriginals->count() : 0, int(Layers.size()));
    std::vector<BudgetLayer> layers;
    layers.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const imaging::Layer& picture = ViewOriginals->at(i);
        layers.push_back(BudgetLayer{Layers[std::size_t(i)], picture.width(), picture.height()});
    }
    return layers;
}

void TForm1::AdoptLayerState()
{
    budgetBaseline_.layers = CurrentBudgetLayers();
    budgetBaseline_.face = Header.FaceLayerIndex;
    budgetBaseline_.pictures.clear();
    // The bitmaps themselves are kept, not just their sizes, because the next check asks whether
    // pixels are still shared.
    for (std::size_t i = 0; i < budgetBaseline_.layers.size(); ++i)
        budgetBaseline_.pictures.push_back(ViewOriginals->at(int(i)).bitmap);
    budgetBaseline_.holding = CountBudgetLayers(budgetBaseline_.layers, budgetBaseline_.face);
    LayerOrigins.resize(budgetBaseline_.layers.size());
    for (std::size_t i = 0; i < LayerOrigins.size(); ++i)
        LayerOrigins[i] = int(i);
    // A check still owed is dropped: it would only compare this state with itself.
    layerChangePending_ = false;
}

void TForm1::FollowLayerMove(int from, int to)
{
    // Layers added since the snapshot get -1, meaning no earlier entry. The list is never
    // shortened here.
    LayerOrigins.resize(std::max(LayerOrigins.size(), Layers.size()), -1);
    if (from < 0 || to < 0 || from >= int(LayerOrigins.size()) || to >= int(LayerOrigins.size()))
        return;
    const int origin = LayerOrigins[std::size_t(from)];
    LayerOrigins.erase(LayerOrigins.begin() + from);
    // The target index applies after the erase: moving 1 to 3 in 0, 1, 2, 3 gives 0, 2, 3, 1.
    LayerOrigins.insert(LayerOrigins.begin() + to, origin);
}

void TForm1::FollowLayerRemoval(int i)
{
    // The + 1 stands for the layer taken out, so Layers must have lost its record before this
    // call: with 4 records left, the list has to cover 5.
    LayerOrigins.resize(std::max(LayerOrigins.size(), Layers.size() + 1), -1);
    if (i >= 0 && i < int(LayerOrigins.size()))
        LayerOrigins.erase(LayerOrigins.begin() + i);
}

void TForm1::CheckLayerBudget()
{
    if (layerChangeDepth_ > 0) {
        layerChangePending_ = true;
        return;
    }
    // With nothing to compare against, the present state becomes the baseline unchecked.
    if (!IsTemplateLoaded() || budgetBaseline_.layers.empty()) {
        AdoptLayerState();
        return;
    }
    LayerChange change;
    change.before = budgetBaseline_.layers;
    change.faceBefore = budgetBaseline_.face;
    change.after = CurrentBudgetLayers();
    change.faceAfter = Header.FaceLayerIndex;
    change.origin.assign(change.after.size(), -1);
    // These two flags only choose the wording of the note; the rule itself sees just the origins.
    bool templateReplaced = false, faceReplaced = false;
    for (std::size_t i = 0; i < change.after.size(); ++i) {
        const int o = i < LayerOrigins.size() ? LayerOrigins[i] : -1;
        if (o < 0 || o >= int(budgetBaseline_.pictures.size()))
            continue;
        const imaging::Bitmap& was = budgetBaseline_.pictures[std::size_t(o)];
        const imaging::Bitmap& now = ViewOriginals->at(int(i)).bitmap;
        // Identity counts, not content: an equal picture with its own pixels is treated as new.
        // Empty bitmaps are compared by size instead.
        const bool same = was.sharesPixelsWith(now) ||
                          (was.empty() && now.empty() && was.width() == now.width() && was.height() == now.height());
        if (same)
            change.origin[i] = o;
        else if (i == 0 || i == 2)
            templateReplaced = true;
    }
    const int face = change.faceAfter;
    // A face layer just added also has origin -1 and so counts as replaced; a face index of -1
    // leaves the flag false.
    faceReplaced = face >= 0 && face < int(change.origin.size()) && change.origin[std::size_t(face)] < 0;
    const BudgetResult result = CheckLayerChange(change);
    if (!result.changed.empty()) {
        LayerView::PaintLock lock(ImagePan);
        imaging::LayerStack& display = Display();
        for (int i : result.changed) {
            Layers[std::size_t(i)] = result.records[std::size_t(i)];
            // Drawn again where it stands.
            imaging::Layer& shown = display[i];
            // The text branch overwrites the whole displayed layer with the original, position
            // included, so the position is saved first and put back.
            const int x = shown.posX, y = shown.posY;
            const PhotoData& r = Layers[std::size_t(i)];
            if (r.IsText) {
                shown = ViewOriginals->at(i);
                RerenderTextLayer(shown, r);
            } else {
                ApplyLayerAll(ViewOriginals->at(i), ViewFeathered->at(i), r, shown);
            }
            shown.fitDisplayToBitmap();
            shown.posX = x;
            shown.posY = y;
            ImagePan->layerChanged(i);
        }
        // Layer 2 is the one the hole depends on here, so the hole is measured again before the
        // placeholder for an empty face slot is shown.
        if (std::find(result.changed.begin(), result.changed.end(), 2) != result.changed.end()) {
            MeasureHoleRect();
            if (Header.FaceLayerIndex == -1 && HasHole)
                ShowFaceSlotPlaceholder(*this);
        }
        PlaceSizeHandles();
        PlaceRotateHandle();
    }
    if (result.outcome == BudgetOutcome::Fitted) {
        // A replaced template takes precedence over a replaced face; the removal text covers
        // whatever remains.
        const char* why = templateReplaced ? kTooFewForThisTemplate
                          : faceReplaced   ? kTooFewForThisFace
                                           : kTooFewAfterRemoval;
        ShowPrompt(QStringLiteral("The layers drawn largest were made smaller in their own proportions: ") +
                       QString::fromLatin1(why),
                   QStringLiteral("Note"), PromptIcon::Information);
    } else if (result.outcome != BudgetOutcome::Kept) {
        TellLayerAtLimit();
    }
    if (!result.changed.empty())
        ImagePan->repaintView();
    // Must come last: the next check then starts from the fitted records, not the sizes first
    // asked for.
    AdoptLayerState();
}

// An n past the end is appended as one new layer, so with 4 layers both 4 and 7 give a fifth; a
// negative n leaves the list as it is. For n 2, layer 0 takes the record too but keeps its own
// picture size.
ProjectHolding TForm1::ProjectHoldingWith(int n, const PhotoData& r, QSize pictureSize) const
{
    std::vector<BudgetLayer> layers = CurrentBudgetLayers();
    const BudgetLayer changed{r, pictureSize.width(), pictureSize.height()};
    if (n >= 0 && n < int(layers.size()))
        layers[std::size_t(n)] = changed;
    else if (n >= int(layers.size()))
        layers.push_back(changed);
    // The template's background follows the overlay's record.
    if (n == 2 && !layers.empty())
        layers[0].record = r;
    return CountBudgetLayers(layers, Header.FaceLayerIndex);
}

bool TForm1::LayerFitsProject(int n, const PhotoData& r, QSize pictureSize) const
{
    // The yardstick is the holding at the last check, so changes made since then count together
    // with this one.
    return ChangeKeepsBudget(budgetBaseline_.holding, ProjectHoldingWith(n, r, pictureSize));
}

// Judges a complete proposed list, for changes that touch several layers at once.
bool TForm1::LayerListFitsProject(const std::vector<BudgetLayer>& layers, int faceLayerIndex) const
{
    return ChangeKeepsBudget(budgetBaseline_.holding, CountBudgetLayers(layers, faceLayerIndex));
}

bool TForm1::LayerMayTakeSize(int n, long long w, long long h) const
{
    // The caps are tested on the wide values, before they are narrowed to int below.
    if (!ViewOriginals || !ViewOriginals->valid(n) || n >= int(Layers.size()) || !LayerSizeWithinCaps(w, h))
        return false;
    PhotoData r = Layers[std::size_t(n)];
    r.Width = int(w);
    r.Height = int(h);
    const imaging::Layer& picture = ViewOriginals->at(n);
    return LayerFitsProject(n, r, QSize(picture.width(), picture.height()));
}

bool TForm1::LayerMayTakeAngle(int n, int angle) const
{
    if (!ViewOriginals || !ViewOriginals->valid(n) || n >= int(Layers.size()))
        return false;
    // Only the angle of a copy is changed; the recorded width and height go into the count as they
    // are.
    PhotoData r = Layers[std::size_t(n)];
    r.Angle = angle;
    const imaging::Layer& picture = ViewOriginals->at(n);
    return LayerFitsProject(n, r, QSize(picture.width(), picture.height()));
}

void TForm1::TellLayerAtLimit()
{
    QToolTip::showText(QCursor::pos(), QStringLiteral("The layer is as large as this project allows."), this);
}
