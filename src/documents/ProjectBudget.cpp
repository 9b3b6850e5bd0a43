/*
 * Counts the pixels a project stores and draws, and makes layers smaller when a change would draw
 * more than the rule allows. Every count goes through DrawnBox, which gives a layer's size and its
 * box after turning, and CountProjectHolding, which sums these over the layers. CheckLayerChange
 * compares the project before and after a change and chooses between fitting added layers and
 * holding back growth. Both searches halve a range, building a trial copy of the layers and
 * counting it anew at each step. The memory reading at the end stands apart and can be replaced
 * through one global pointer.
 */
#include "documents/ProjectBudget.h"

#include "imaging/Geometry.h"
#include "imaging/Image.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// The size a layer of this record is drawn at before turning (w x h) and
// the box it is drawn into (bw x bh); turned tells whether it is turned.
void DrawnBox(const PhotoData& record, int pictureWidth, int pictureHeight, int& w, int& h, int& bw, int& bh,
              bool& turned)
{
    // A layer without a drawable size gives zeros throughout, so it adds nothing to the drawn
    // sums.
    DrawnLayerSize(record, pictureWidth, pictureHeight, w, h);
    turned = false;
    if (w <= 0 || h <= 0) {
        w = h = bw = bh = 0;
        return;
    }
    bw = w;
    bh = h;
    const int angle = NormalizedAngle(record.Angle);
    if (angle == 0)
        return;
    int rw = w, rh = h;
    imaging::RotatedSize(w, h, double(angle), rw, rh);
    // A box too large to make leaves the layer unturned.
    if (!imaging::SizeAllowed(rw, rh))
        return;
    bw = rw;
    bh = rh;
    turned = true;
}

// Bytes a drawn layer of this many pixels holds: its colour and its alpha.
std::int64_t DrawnLayerBytes(std::int64_t pixels)
{
    if (pixels <= 0)
        return 0;
    // Colour and alpha are passed to AllocatedPixelBytes separately because each is a buffer of
    // its own; one call for the sum could give another figure.
    return std::int64_t(imaging::AllocatedPixelBytes(std::size_t(kBytesPerDrawnColourPixel * pixels))) +
           std::int64_t(imaging::AllocatedPixelBytes(std::size_t(kBytesPerDrawnAlphaPixel * pixels)));
}

// Bytes of the work copies beside the finished layer while it is made.
std::int64_t LayerWorkBytes(const PhotoData& record, int w, int h, bool turned)
{
    if (!turned)
        return 0;
    // A 1000 x 500 layer turned by 90 degrees needs 4 x 500,000 = 2,000,000 bytes, and by 30
    // degrees 9 x 500,000 = 4,500,000. The size before turning counts here, not the box.
    const std::int64_t perPixel =
        NormalizedAngle(record.Angle) % 90 == 0 ? kBytesPerQuarterTurnWorkPixel : kBytesPerTurnWorkPixel;
    return perPixel * w * h;
}

} // namespace

std::int64_t LayerDrawnBoxPixels(const PhotoData& record, int pictureWidth, int pictureHeight)
{
    int w = 0, h = 0, bw = 0, bh = 0;
    bool turned = false;
    DrawnBox(record, pictureWidth, pictureHeight, w, h, bw, bh, turned);
    return std::int64_t(bw) * bh;
}

ProjectHolding CountProjectHolding(const std::vector<LayerHolding>& layers, int faceLayerIndex)
{
    ProjectHolding holding;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const LayerHolding& l = layers[i];
        if (!l.record)
            continue;
        // Negative sides count as 0, and the first factor is widened so that the product is formed
        // in 64 bits.
        holding.stored += std::int64_t(std::max(l.pictureWidth, 0)) * std::max(l.pictureHeight, 0);
        int w = 0, h = 0, bw = 0, bh = 0;
        bool turned = false;
        DrawnBox(*l.record, l.pictureWidth, l.pictureHeight, w, h, bw, bh, turned);
        std::int64_t box = std::int64_t(bw) * bh;
        // Index 1 exists only when index 0 does, so layers[0] can be read here.
        if (i == 1 && faceLayerIndex != 1 && layers[0].record)
            box = std::max(box, LayerDrawnBoxPixels(*layers[0].record, layers[0].pictureWidth,
                                                    layers[0].pictureHeight));
        holding.drawn += box;
        holding.drawnBytes += DrawnLayerBytes(box);
        // The largest need is kept, not the sum, because work copies are counted only for the
        // layer costliest to draw.
        holding.workBytes = std::max(holding.workBytes, LayerWorkBytes(*l.record, w, h, turned));
    }
    return holding;
}

std::int64_t DrawnAllowedAfter(const ProjectHolding& before, const ProjectHolding& after)
{
    // Example: 2.5 million stored pixels give a budget of 40 million; drawing 50 million is 10
    // million past it. If the change raises the budget to 50 million, up to 60 million may be
    // drawn.
    const std::int64_t pastBefore = std::max<std::int64_t>(0, before.drawn - before.budget());
    return std::max(before.drawn, after.budget() + pastBefore);
}

ProjectHolding CountBudgetLayers(const std::vector<BudgetLayer>& layers, int faceLayerIndex)
{
    // The holdings point into layers, so they must not outlive this call.
    std::vector<LayerHolding> holdings;
    holdings.reserve(layers.size());
    for (const BudgetLayer& l : layers)
        holdings.push_back(LayerHolding{&l.record, l.pictureWidth, l.pictureHeight});
    return CountProjectHolding(holdings, faceLayerIndex);
}

PhotoData RecordDrawnAt(const PhotoData& r, int w, int h)
{
    PhotoData out = r;
    out.Width = std::clamp(w, 1, kMaxLayerSide);
    out.Height = std::clamp(h, 1, kMaxLayerSide);
    // The aspect is taken from the clamped sides, so it agrees with the size the record really
    // holds.
    out.Aspect = double(out.Width) / out.Height;
    return out;
}

namespace {

// The template's background is drawn by its overlay's record.
void FollowOverlay(std::vector<BudgetLayer>& layers, int changed)
{
    // The whole record is copied, not just its size, so this has to run after every change to
    // layer 2's record.
    if (changed == 2 && layers.size() > 2)
        layers[0].record = layers[2].record;
}

std::int64_t Drawn(const std::vector<BudgetLayer>& layers, int face)
{
    return CountBudgetLayers(layers, face).drawn;
}

std::vector<int> ChangedRecords(const std::vector<BudgetLayer>& was, const std::vector<BudgetLayer>& now)
{
    std::vector<int> changed;
    // Both lists must be equally long, as was is read by the indices of now.
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!(was[i].record == now[i].record))
            changed.push_back(int(i));
    }
    return changed;
}

} // namespace

// Searches for the largest box cap that brings the project within limit. On failure layers still
// changes: it then holds every candidate at its smallest allowed size.
bool ShrinkLargestLayers(std::vector<BudgetLayer>& layers, int faceLayerIndex, const std::vector<int>& mayShrink,
                         std::int64_t limit)
{
    if (Drawn(layers, faceLayerIndex) <= limit)
        return true;
    struct Candidate {
        int index;
        int w, h;
        std::int64_t box;
        double leastScale; // its picture's own size, or its size when smaller
    };
    std::vector<Candidate> candidates;
    std::int64_t largest = 0;
    for (int i : mayShrink) {
        if (i <= 0 || i >= int(layers.size()))
            continue;
        const BudgetLayer& l = layers[std::size_t(i)];
        int w = 0, h = 0;
        DrawnLayerSize(l.record, l.pictureWidth, l.pictureHeight, w, h);
        if (w <= 0 || h <= 0)
            continue;
        // With both sides at 0, DrawnLayerSize gives the picture's own size, from which the lower
        // bound is worked out.
        PhotoData own = l.record;
        own.Width = own.Height = 0;
        int ow = 0, oh = 0;
        DrawnLayerSize(own, l.pictureWidth, l.pictureHeight, ow, oh);
        // A layer drawn 400 x 200 whose own size is 200 x 100 gets sqrt(20,000 / 80,000) = 0.5.
        // One already smaller than its own size gets 1.0 and is left alone.
        const double least = std::sqrt(std::min(1.0, double(std::max(ow, 1)) * std::max(oh, 1) / (double(w) * h)));
        const std::int64_t box = LayerDrawnBoxPixels(l.record, l.pictureWidth, l.pictureHeight);
        candidates.push_back(Candidate{i, w, h, box, least});
        largest = std::max(largest, box);
    }
    // Every candidate whose box is larger than cap, scaled down to it.
    auto capped = [&](std::int64_t cap) {
        // Each trial starts from the unchanged layers, so rounding does not build up from one
        // trial to the next.
        std::vector<BudgetLayer> r = layers;
        for (const Candidate& c : candidates) {
            if (c.box <= cap)
                continue;
            // Area goes with the square of the scale, hence the root: a box of 4,000,000 under a
            // cap of 1,000,000 scales each side by 0.5.
            const double scale = std::max(std::sqrt(double(cap) / double(c.box)), c.leastScale);
            if (scale >= 1.0)
                continue;
            BudgetLayer& l = r[std::size_t(c.index)];
            l.record = RecordDrawnAt(l.record, std::max(1, int(std::floor(c.w * scale))),
                                     std::max(1, int(std::floor(c.h * scale))));
            FollowOverlay(r, c.index);
        }
        return r;
    };
    std::int64_t fits = 0, past = largest;
    // A cap of 0 takes every candidate down to its least scale; if even that draws too much, no
    // search is needed.
    std::vector<BudgetLayer> least = capped(0);
    if (Drawn(least, faceLayerIndex) > limit) {
        past = fits = -1;
    } else {
        // A cap of fits is known to fit and one of past is known not to: largest changes nothing,
        // and the unchanged layers were over the limit at the start.
        while (past - fits > 1) {
            const std::int64_t mid = fits + (past - fits) / 2;
            (Drawn(capped(mid), faceLayerIndex) <= limit ? fits : past) = mid;
        }
    }
    layers = fits < 0 ? std::move(least) : capped(fits);
    return fits >= 0;
}

bool StopGrowthWithin(std::vector<BudgetLayer>& layers, int faceLayerIndex, const std::vector<int>& grown,
                      const std::vector<PhotoData>& from, std::int64_t limit)
{
    struct Way {
        int index;
        int fromW, fromH, toW, toH;
    };
    std::vector<Way> ways;
    std::int64_t steps = 1;
    for (int i : grown) {
        if (i < 0 || i >= int(layers.size()) || i >= int(from.size()))
            continue;
        const BudgetLayer& l = layers[std::size_t(i)];
        Way w{i, 0, 0, 0, 0};
        DrawnLayerSize(from[std::size_t(i)], l.pictureWidth, l.pictureHeight, w.fromW, w.fromH);
        DrawnLayerSize(l.record, l.pictureWidth, l.pictureHeight, w.toW, w.toH);
        w.fromW = std::max(w.fromW, 1);
        w.fromH = std::max(w.fromH, 1);
        // The largest change of any side sets the number of steps, so that no side moves more than
        // about a pixel per step. From 100 x 50 to 300 x 150 there are 200 steps, and step 50
        // gives 150 x 75.
        steps = std::max<std::int64_t>({steps, std::abs(w.toW - w.fromW), std::abs(w.toH - w.fromH)});
        ways.push_back(w);
    }
    // Step k of steps along every layer's way from its size before.
    auto at = [&](std::int64_t k) {
        std::vector<BudgetLayer> r = layers;
        for (const Way& w : ways) {
            BudgetLayer& l = r[std::size_t(w.index)];
            l.record = RecordDrawnAt(l.record, int(w.fromW + (std::int64_t(w.toW) - w.fromW) * k / steps),
                                     int(w.fromH + (std::int64_t(w.toH) - w.fromH) * k / steps));
            FollowOverlay(r, w.index);
        }
        return r;
    };
    if (Drawn(at(0), faceLayerIndex) > limit)
        return false;
    // The full growth is taken as too large without a trial, so call this only when the layers as
    // given exceed limit.
    std::int64_t fits = 0, past = steps;
    while (past - fits > 1) {
        const std::int64_t mid = fits + (past - fits) / 2;
        (Drawn(at(mid), faceLayerIndex) <= limit ? fits : past) = mid;
    }
    layers = at(fits);
    return true;
}

BudgetResult CheckLayerChange(const LayerChange& change)
{
    BudgetResult result;
    std::vector<BudgetLayer> layers = change.after;
    const int face = change.faceAfter;
    // Compares with the records the change asked for; if none differs, the outcome is Kept
    // whatever the caller passed.
    auto finish = [&](BudgetOutcome outcome) {
        result.changed = ChangedRecords(change.after, layers);
        result.outcome = result.changed.empty() ? BudgetOutcome::Kept : outcome;
        result.records.clear();
        for (const BudgetLayer& l : layers)
            result.records.push_back(l.record);
        return result;
    };
    const ProjectHolding before = CountBudgetLayers(change.before, change.faceBefore);
    const ProjectHolding after = CountBudgetLayers(layers, face);
    // A missing or out-of-range origin reads as -1, so that layer counts as new.
    auto originOf = [&](std::size_t i) {
        const int o = i < change.origin.size() ? change.origin[i] : -1;
        return o >= 0 && o < int(change.before.size()) ? o : -1;
    };
    // The template's background follows its overlay; it is never resized on its own.
    auto added = [&](int i) { return i >= 3 || (i == 1 && face == 1); };

    // A layer taken out, or a picture replaced: the pixels it stored no
    // longer pay for the drawing.
    std::vector<bool> kept(change.before.size(), false);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (originOf(i) >= 0)
            kept[std::size_t(originOf(i))] = true;
    }
    const bool takenOut = std::find(kept.begin(), kept.end(), false) != kept.end();
    if (before.withinBudget() && !after.withinBudget() && takenOut) {
        // Pixels taken out were paying for what the layers draw.
        std::vector<int> mayShrink;
        for (int i = 0; i < int(layers.size()); ++i) {
            if (added(i))
                mayShrink.push_back(i);
        }
        if (!ShrinkLargestLayers(layers, face, mayShrink, after.budget())) {
            // The first pass left the added layers at their smallest, so in effect this one takes
            // the rest from the template.
            mayShrink.push_back(2);
            ShrinkLargestLayers(layers, face, mayShrink, after.budget());
        }
        return finish(BudgetOutcome::Fitted);
    }
    const std::int64_t limit = DrawnAllowedAfter(before, after);
    if (after.drawn <= limit)
        return finish(BudgetOutcome::Kept);

    // A growth: the layers it made larger, and the layers it brought.
    std::vector<int> grown, brought;
    std::vector<PhotoData> from(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // The template's background follows its overlay, and an empty face
        // slot counts as the template it shows: neither is sized on its own.
        if (i == 0 || (i == 1 && face != 1))
            continue;
        const int o = originOf(i);
        if (o < 0) {
            brought.push_back(int(i));
            continue;
        }
        const BudgetLayer& was = change.before[std::size_t(o)];
        from[i] = was.record;
        // Boxes after turning are compared, so a turn alone can count as growth: a 100 x 100 layer
        // at 45 degrees needs a box of about 142 x 142.
        if (LayerDrawnBoxPixels(layers[i].record, layers[i].pictureWidth, layers[i].pictureHeight) >
            LayerDrawnBoxPixels(was.record, was.pictureWidth, was.pictureHeight))
            grown.push_back(int(i));
    }
    BudgetOutcome outcome = BudgetOutcome::Limited;
    if (!grown.empty() && !StopGrowthWithin(layers, face, grown, from, limit)) {
        // The whole earlier record comes back, angle included, since the old size alone did not
        // fit with the rest of the change.
        for (int i : grown) {
            layers[std::size_t(i)].record = from[std::size_t(i)];
            FollowOverlay(layers, i);
        }
        outcome = BudgetOutcome::Undone;
    }
    // Added layers come after the grown ones are settled; if the project is already within limit,
    // this returns without changing them.
    if (!brought.empty())
        ShrinkLargestLayers(layers, face, brought, limit);
    return finish(outcome);
}

namespace {

std::int64_t SystemPhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, which becomes the 0 that stands for unknown.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return std::int64_t(pages) * pageSize;
}

// Null means the system's own reading is used.
MemoryReading g_reading = nullptr;

} // namespace

std::int64_t PhysicalMemoryBytes() { return g_reading ? g_reading() : SystemPhysicalMemory(); }

void SetPhysicalMemoryReading(MemoryReading reading) { g_reading = reading; }

QString MemorySizeText(std::int64_t bytes)
{
    constexpr double kMB = 1024.0 * 1024.0, kGB = kMB * 1024.0;
    if (bytes >= std::int64_t(kGB))
        return QString::number(double(bytes) / kGB, 'f', 1) + QStringLiteral(" GB");
    // Rounds to the nearest whole MB but never below 1: 1.5 MB reads "2 MB", and 0 bytes reads "1
    // MB".
    return QString::number(std::max<std::int64_t>(1, std::int64_t(double(bytes) / kMB + 0.5))) +
           QStringLiteral(" MB");
}
