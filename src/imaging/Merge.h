#pragma once
// Merging layers into one picture.

#include "imaging/Image.h"

namespace imaging {

// Draws src over dst (source-over) with the source's alpha times its
// transparency / 255, src placed at (x, y) in dst and stretched to its
// displayed size. The destination alpha becomes the union coverage.
void DrawLayer(Layer& dst, const Layer& src, int x, int y);

// Merges every visible layer of the stack into one opaque picture. With L and
// T the largest -posX and -posY over the layers (0 when none is negative), a
// layer point (x, y) lands at (x + L, y + T); the size is
// (largest right edge + L) x (largest bottom edge + T). Uncovered pixels take
// background (0xXXRRGGBB). outOriginX/Y receive L and T.
Layer MergeAll(const LayerStack& stack, std::uint32_t background = 0xFFFFFFFFu,
               int* outOriginX = nullptr, int* outOriginY = nullptr);

} // namespace imaging
