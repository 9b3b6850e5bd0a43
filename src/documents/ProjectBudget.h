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
// the file stores (the picture and its alpha, the mask, the feathered mask),
// for a pixel of a drawn layer's box (its colour and alpha), and, while the
// largest layer is drawn, for a pixel of it before turning (its work copies).
inline constexpr std::int64_t kBytesPerStoredPixel = 8;
inline constexpr std::int64_t kBytesPerDrawnPixel = 5;
inline constexpr std::int64_t kBytesPerWorkPixel = 9;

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
    std::int64_t largestUnturned = 0; // the largest layer's drawn size before turning
    std::int64_t budget() const { return kDrawSharePerStoredPixel * stored + kDrawAllowance; }
    bool withinBudget() const { return drawn <= budget(); }
    // About what the program holds for the project, in bytes.
    std::int64_t bytesNeeded() const
    {
        return kBytesPerStoredPixel * stored + kBytesPerDrawnPixel * drawn + kBytesPerWorkPixel * largestUnturned;
    }
};

// Counts a project of these layers (index 0 the template's background, 1 the
// face slot, 2 the template). Without a face in its slot (faceLayerIndex != 1)
// layer 1 shows the template and counts as the larger of its own box and
// layer 0's.
ProjectHolding CountProjectHolding(const std::vector<LayerHolding>& layers, int faceLayerIndex);

// This machine's physical memory in bytes (sysconf: physical pages times the
// page size); 0 when it cannot be read. Tests replace the reading.
std::int64_t PhysicalMemoryBytes();
using MemoryReading = std::int64_t (*)();
// nullptr restores the system's reading.
void SetPhysicalMemoryReading(MemoryReading reading);

// "2.6 GB", "350 MB": a size for the user.
QString MemorySizeText(std::int64_t bytes);
