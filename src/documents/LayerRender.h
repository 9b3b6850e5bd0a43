#pragma once
// Rendering a layer from its source picture and its record. Each function
// works on a copy of the source, so source, mask and target may be the same
// layer. Neutral steps (angle 0, colour offsets 0, contrast 0, no flip) are
// skipped. Values from the record are clamped where used: the displayed size
// as EffectiveLayerSize gives it (the stored size, <= 0 keeping the cropped
// size), the angle reduced to 0..359, crop intersected with the picture, hue
// wrapped, other colour values clamped.

#include "documents/PhotoData.h"
#include "imaging/Image.h"

// Resample, rotate, hue-saturation-lightness, contrast. The target gets the
// result's pixels and alpha and keeps its own position.
void ApplyLayerAdjustments(const imaging::Layer& source, const PhotoData& record, imaging::Layer& target);

// Mask AND (source alpha &= mask alpha), crop, flip. The target keeps its position.
void ApplyLayerMaskCrop(const imaging::Layer& source, const imaging::Layer& mask, const PhotoData& record,
                        imaging::Layer& target);

// As ApplyLayerMaskCrop, then the target's position becomes the record's X, Y.
void ApplyLayerMaskCropAt(const imaging::Layer& source, const imaging::Layer& mask, const PhotoData& record,
                          imaging::Layer& target);

// Mask AND, crop, resample, rotate, hue-saturation-lightness, contrast, flip,
// then the target's position becomes the record's X, Y.
void ApplyLayerAll(const imaging::Layer& source, const imaging::Layer& mask, const PhotoData& record,
                   imaging::Layer& target);
