#pragma once
// What a project holds in memory, counted once for the project reader and
// every editing command. Each layer counts as the box it is drawn into after
// turning; the pixels a file stores (every layer's picture, the template's
// included) earn a share of drawing, and a fixed allowance comes on top. The
// editor keeps what it makes within that budget, so a saved project opens
// again without a question; a file past it (a small file asking for far
// more) is opened only after the user's yes.

#include "documents/PhotoData.h"

#include <QString>

#include <cstdint>
#include <vector>

// Pixels a layer may draw for each pixel the project stores.
inline constexpr std::int64_t kDrawSharePerStoredPixel = 4;
// Drawn pixels every project may have on top of its share: a small file
// at the edge of its budget, its largest layer turned and with the work
// copies of drawing it, grows the program by under 300 MB.
inline constexpr std::int64_t kDrawAllowance = 30'000'000;
// Bytes the program holds, as measured in the running program: for a pixel
// the file stores (the picture and its alpha, the mask, the feathered mask);
// for a pixel of a drawn layer's box its colour and its alpha, each a buffer
// of its own (imaging::AllocatedPixelBytes); and, while the layer costliest
// to draw is made, for a pixel of it before turning, the work copies: none
// when it is not turned, the turned colour beside the old one for a quarter
// turn, the resampled layer and its packed copy for any other angle.
inline constexpr std::int64_t kBytesPerStoredPixel = 8;
inline constexpr std::int64_t kBytesPerDrawnColourPixel = 4;
inline constexpr std::int64_t kBytesPerDrawnAlphaPixel = 1;
inline constexpr std::int64_t kBytesPerQuarterTurnWorkPixel = 4;
inline constexpr std::int64_t kBytesPerTurnWorkPixel = 9;

// The pixels of the box a layer of this record is drawn into on a stored
// picture of pictureWidth x pictureHeight: its drawn size (DrawnLayerSize)
// turned by the record's angle, as the rotation makes it.
std::int64_t LayerDrawnBoxPixels(const PhotoData& record, int pictureWidth, int pictureHeight);

// One layer as the project will hold it.
struct LayerHolding {
    const PhotoData* record = nullptr;
    int pictureWidth = 0, pictureHeight = 0;
};

struct ProjectHolding {
    std::int64_t stored = 0; // pixels the layers' pictures hold
    std::int64_t drawn = 0;  // pixels of the boxes the layers are drawn into
    std::int64_t drawnBytes = 0; // bytes of the drawn layers' colour and alpha
    std::int64_t workBytes = 0;  // bytes of the work copies of the layer costliest to draw
    std::int64_t budget() const { return kDrawSharePerStoredPixel * stored + kDrawAllowance; }
    bool withinBudget() const { return drawn <= budget(); }
    // About what the program holds for the project, in bytes.
    std::int64_t bytesNeeded() const { return kBytesPerStoredPixel * stored + drawnBytes + workBytes; }
};

// Counts a project of these layers (index 0 the template's background, 1 the
// face slot, 2 the template). Without a face in its slot (faceLayerIndex != 1)
// layer 1 shows the template and counts as the larger of its own box and
// layer 0's.
ProjectHolding CountProjectHolding(const std::vector<LayerHolding>& layers, int faceLayerIndex);

// The one rule every change to a project's layers passes. A change may
// always keep or lower what the project draws; it may raise it only up to
// the budget after the change, plus however far past its budget the project
// already was before it (a project the user chose to open past its budget
// may be worked on, but never goes further past it). The budget depends on
// the stored pixels only, so the limit stays the same while a change only
// resizes or turns layers.
std::int64_t DrawnAllowedAfter(const ProjectHolding& before, const ProjectHolding& after);
inline bool ChangeKeepsBudget(const ProjectHolding& before, const ProjectHolding& after)
{
    return after.drawn <= DrawnAllowedAfter(before, after);
}

// A layer as the budget's searches change it: its record and its stored
// picture's size.
struct BudgetLayer {
    PhotoData record;
    int pictureWidth = 0, pictureHeight = 0;
};
ProjectHolding CountBudgetLayers(const std::vector<BudgetLayer>& layers, int faceLayerIndex);

// Record r drawn w x h (within the caps), keeping everything else.
PhotoData RecordDrawnAt(const PhotoData& r, int w, int h);

// Makes the layers of mayShrink that are drawn largest smaller, each in its
// own proportions, to one common size of box, the largest that brings the
// project to at most limit drawn pixels. No layer goes below the smaller of
// its size and its picture's own (cropped) size, so none is made to vanish.
// The template's background (layer 0) follows its overlay (layer 2). True
// when the project came within the limit (the layers are then as small as
// they may go).
bool ShrinkLargestLayers(std::vector<BudgetLayer>& layers, int faceLayerIndex, const std::vector<int>& mayShrink,
                         std::int64_t limit);

// Takes the layers of grown, whose records went from from[i] to what layers
// holds, back toward their sizes before, by as little as keeps the project
// within limit: the largest common step of the way that fits. The other
// fields stay as the change made them. False, with layers as they came,
// when not even their sizes before fit with the rest of the change.
bool StopGrowthWithin(std::vector<BudgetLayer>& layers, int faceLayerIndex, const std::vector<int>& grown,
                      const std::vector<PhotoData>& from, std::int64_t limit);

// A change to a project's layers as the budget sees it: the layers before
// and after, and for each layer after the one it was before (-1: a new
// layer, or one whose picture was replaced).
struct LayerChange {
    std::vector<BudgetLayer> before, after;
    int faceBefore = -1, faceAfter = -1;
    std::vector<int> origin;
};

enum class BudgetOutcome {
    Kept,    // the change fits as it is
    Limited, // growing layers stopped part of the way, or what it added was made smaller
    Undone,  // growing layers went back to how they were: no step of the way fits
    Fitted,  // pixels taken out were paying for what the layers draw: the largest were made smaller
};

struct BudgetResult {
    BudgetOutcome outcome = BudgetOutcome::Kept;
    std::vector<PhotoData> records; // the records after the rule, one per layer after
    std::vector<int> changed;       // the layers whose records the rule changed
};

// The rule for one change: a change within what ChangeKeepsBudget allows is
// kept. One that took a project that was within its budget past it by
// taking out pixels that paid for the drawing (a layer removed, a picture
// replaced: the face, the template) is fitted: the added layers drawn
// largest, then if need be the template's own, are made smaller
// (ShrinkLargestLayers) until it is within again. Any other is a growth: the
// layers it grew stop at the largest step that fits (StopGrowthWithin), or go
// back to how they were when none does, and the layers it added are made
// smaller to what is left.
BudgetResult CheckLayerChange(const LayerChange& change);

// This machine's physical memory in bytes (sysconf: physical pages times the
// page size); 0 when it cannot be read. Tests replace the reading.
std::int64_t PhysicalMemoryBytes();
using MemoryReading = std::int64_t (*)();
// nullptr restores the system's reading.
void SetPhysicalMemoryReading(MemoryReading reading);

// "2.6 GB", "350 MB": a size for the user.
QString MemorySizeText(std::int64_t bytes);
