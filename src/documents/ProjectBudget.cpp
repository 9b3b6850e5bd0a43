#include "documents/ProjectBudget.h"

#include "imaging/Geometry.h"
#include "imaging/Image.h"

#include <unistd.h>

#include <algorithm>

std::int64_t LayerDrawnBoxPixels(const PhotoData& record, int pictureWidth, int pictureHeight)
{
    int w = 0, h = 0;
    DrawnLayerSize(record, pictureWidth, pictureHeight, w, h);
    if (w <= 0 || h <= 0)
        return 0;
    const int angle = NormalizedAngle(record.Angle);
    if (angle == 0)
        return std::int64_t(w) * h;
    int bw = w, bh = h;
    imaging::RotatedSize(w, h, double(angle), bw, bh);
    // A box too large to make leaves the layer unturned.
    if (!imaging::SizeAllowed(bw, bh))
        return std::int64_t(w) * h;
    return std::int64_t(bw) * bh;
}

ProjectHolding CountProjectHolding(const std::vector<LayerHolding>& layers, int faceLayerIndex)
{
    ProjectHolding holding;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const LayerHolding& l = layers[i];
        if (!l.record)
            continue;
        holding.stored += std::int64_t(std::max(l.pictureWidth, 0)) * std::max(l.pictureHeight, 0);
        std::int64_t box = LayerDrawnBoxPixels(*l.record, l.pictureWidth, l.pictureHeight);
        if (i == 1 && faceLayerIndex != 1 && layers[0].record)
            box = std::max(box, LayerDrawnBoxPixels(*layers[0].record, layers[0].pictureWidth,
                                                    layers[0].pictureHeight));
        holding.drawn += box;
        int w = 0, h = 0;
        DrawnLayerSize(*l.record, l.pictureWidth, l.pictureHeight, w, h);
        holding.largestUnturned = std::max(holding.largestUnturned, std::int64_t(w) * h);
    }
    return holding;
}

namespace {

std::int64_t SystemPhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return std::int64_t(pages) * pageSize;
}

MemoryReading g_reading = nullptr;

} // namespace

std::int64_t PhysicalMemoryBytes() { return g_reading ? g_reading() : SystemPhysicalMemory(); }

void SetPhysicalMemoryReading(MemoryReading reading) { g_reading = reading; }

QString MemorySizeText(std::int64_t bytes)
{
    constexpr double kMB = 1024.0 * 1024.0, kGB = kMB * 1024.0;
    if (bytes >= std::int64_t(kGB))
        return QString::number(double(bytes) / kGB, 'f', 1) + QStringLiteral(" GB");
    return QString::number(std::max<std::int64_t>(1, std::int64_t(double(bytes) / kMB + 0.5))) +
           QStringLiteral(" MB");
}
