#pragma once
// Merging layers into one picture.

#include "imaging/Image.h"

namespace imaging {

// Draws src over dst (source-over) with the source's alpha times its
// transparency / 255, src placed at (x, y) in dst and stretched to its
// displayed size. The destination alpha becomes the union coverage.
// A displayed size <= 0 counts as the bitmap size; a source whose alpha plane
// does not match its bitmap counts as opaque. The source's visible flag and
// position are not looked at.
void DrawLayer(Layer& dst, const Layer& src, int x, int y);

// Merges every visible layer of the stack into one opaque picture. With L and
// T the largest -posX and -posY over the layers (0 when none is negative), a
// layer point (x, y) lands at (x + L, y + T); the size is
// (largest right edge + L) x (largest bottom edge + T). Uncovered pixels take
// background (0xXXRRGGBB). outOriginX/Y receive L and T. The size counts
// every layer, hidden ones too, so it does not change when a layer is hidden.
// A size beyond the pixel cap gives an empty (0 x 0) layer.
Layer MergeAll(const LayerStack& stack, std::uint32_t background = 0xFFFFFFFFu,
               int* outOriginX = nullptr, int* outOriginY = nullptr);

} // namespace imaging
