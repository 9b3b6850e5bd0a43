#pragma once
// Drawing of text layers. A text layer's picture is never loaded from a file:
// it is drawn from the record's text attributes, in two passes over the
// layer. The colour pass draws the shadow (when on) and then the text on a
// white bitmap; the alpha pass draws both again in white on an alpha plane of
// 0, so the layer is opaque exactly where text or shadow cover it.
//
// Fonts are used at 96 dots per inch. A family that is not installed uses its
// metric-compatible stand-in (FontAliases.h); a family with neither, or a size
// of 0 or less, draws nothing and leaves the layer fully transparent.

#include "documents/PhotoData.h"
#include "imaging/Image.h"

#include <QColor>

#include <cstdint>

// Size of the layer a new text layer is first laid out in.
inline constexpr int kNewTextLayerWidth = 100;
inline constexpr int kNewTextLayerHeight = 50;
// Largest font size drawn (points); larger sizes are drawn at this size.
inline constexpr int kMaxTextPoints = 12288;

// ARGB word from an alpha and a Windows colour value (0x00BBGGRR): alpha in
// the top byte, then red, green, blue. The colour's top byte is ignored.
std::uint32_t ColorToArgb(int alpha, std::int32_t color);

// Conversions between Windows colour values and QColor (always opaque).
QColor ColorFromRecord(std::int32_t color);
std::int32_t ColorToRecord(const QColor& color);

// Draws the text attributes onto the layer at its current size: the bitmap
// becomes white with the text and shadow drawn on it, the alpha plane their
// coverage. With W x H the layer's size and sx, sy the shadow offsets, the
// text is laid out in (0, 0, W - sx, H - sy) and the shadow in
// (sx, sy, W + sx, H + sy); each is aligned left, centre or right by the
// record's alignment (any other value: left), sits at the bottom of its
// rectangle, wraps at word boundaries and is cut at the rectangle's edges.
void RenderTextLayer(imaging::Layer& layer, const TextData& text);

// Rebuilds a text layer from its record as after a change of size or angle:
// the layer becomes Width x Height (a side of 0 or less keeps the layer's
// side; the size as EffectiveLayerSize gives it), the text is drawn afresh
// and the layer is turned by Angle degrees with bicubic quality. The
// position is left to the caller.
void RerenderTextLayer(imaging::Layer& layer, const PhotoData& record);

// The record of a new text layer: a copy of defaults marked as text, with
// the default text, angle 0 and the box of the 100 x 50 layout layer fitted
// to the default box width (Width = defaultBoxWidth, Height = half of it,
// each at least 1) and the matching Aspect. A box in which the default text
// would be cut or a word broken grows, as little as the font's measure
// allows, until the text is drawn whole.
PhotoData NewTextRecord(const PhotoData& defaults, int defaultBoxWidth);
