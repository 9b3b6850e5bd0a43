#include "documents/LayerRender.h"

#include "imaging/Colour.h"
#include "imaging/Geometry.h"
#include "imaging/Planes.h"

#include <utility>

namespace {

using imaging::Layer;

Layer WorkCopy(const Layer& source)
{
    Layer work = source;
    work.ensureAlpha();
    return work;
}

void MaskAnd(Layer& work, const Layer& mask)
{
    imaging::PlaneRop(work.alpha, 0, 0, work.alpha.width(), work.alpha.height(), mask.alpha, 0, 0,
                      imaging::RasterOp::And);
}

void CropTo(Layer& work, const PhotoData& r)
{
    imaging::Crop(work, EffectiveCropRect(r.CropRect, work.width(), work.height()));
}

void ResampleTo(Layer& work, const PhotoData& r)
{
    if (work.empty())
        return;
    int w = 0, h = 0;
    EffectiveLayerSize(r.Width, r.Height, work.width(), work.height(), w, h);
    if (w != work.width() || h != work.height())
        imaging::Resample(work, w, h, imaging::Filter::FastLinear);
}

void RotateBy(Layer& work, const PhotoData& r)
{
    const int angle = NormalizedAngle(r.Angle);
    if (angle != 0 && !work.empty())
        imaging::Rotate(work, double(angle), imaging::RotateQuality::Bilinear);
}

// A copy of source resampled to the record's size, made in one pass (no
// full-size copy first): this runs on every pointer move of a handle drag.
Layer ResampledCopy(const Layer& source, const PhotoData& r)
{
    if (source.empty() || source.alpha.width() != source.width() || source.alpha.height() != source.height()) {
        Layer work = WorkCopy(source);
        ResampleTo(work, r);
        return work;
    }
    int w = 0, h = 0;
    EffectiveLayerSize(r.Width, r.Height, source.width(), source.height(), w, h);
    if (w == source.width() && h == source.height())
        return WorkCopy(source);
    return imaging::Resampled(source, w, h, imaging::Filter::FastLinear);
}

// The layer forms leave the colour under fully transparent pixels alone,
// which nobody sees, and skip that work.
void AdjustColours(Layer& work, const PhotoData& r)
{
    // Neutral steps are skipped inside: no shift when hue, saturation and
    // brightness are 0, no contrast change at 0.
    imaging::HSLShiftContrast(work, WrappedHue(r.Hue), ClampedColourOffset(r.Saturation),
                              ClampedColourOffset(r.Brightness), ClampedColourOffset(r.Contrast));
}

void FlipIfSet(Layer& work, const PhotoData& r)
{
    if (r.FlipH)
        imaging::FlipHorizontal(work);
}

// The target takes the result's pixels and alpha; its position, transparency
// and flags stay, its displayed size follows the new bitmap.
void Deliver(Layer& work, Layer& target)
{
    target.bitmap = std::move(work.bitmap);
    target.alpha = std::move(work.alpha);
    target.ensureAlpha();
    target.fitDisplayToBitmap();
}

} // namespace

void ApplyLayerAdjustments(const Layer& source, const PhotoData& record, Layer& target)
{
    Layer work = ResampledCopy(source, record);
    RotateBy(work, record);
    AdjustColours(work, record);
    Deliver(work, target);
}

void ApplyLayerMaskCrop(const Layer& source, const Layer& mask, const PhotoData& record, Layer& target)
{
    Layer work = WorkCopy(source);
    MaskAnd(work, mask);
    CropTo(work, record);
    FlipIfSet(work, record);
    Deliver(work, target);
}

void ApplyLayerMaskCropAt(const Layer& source, const Layer& mask, const PhotoData& record, Layer& target)
{
    ApplyLayerMaskCrop(source, mask, record, target);
    target.posX = ClampedLayerPosition(record.X);
    target.posY = ClampedLayerPosition(record.Y);
}

void ApplyLayerAll(const Layer& source, const Layer& mask, const PhotoData& record, Layer& target)
{
    Layer work = WorkCopy(source);
    MaskAnd(work, mask);
    CropTo(work, record);
    ResampleTo(work, record);
    RotateBy(work, record);
    AdjustColours(work, record);
    FlipIfSet(work, record);
    Deliver(work, target);
    target.posX = ClampedLayerPosition(record.X);
    target.posY = ClampedLayerPosition(record.Y);
}
