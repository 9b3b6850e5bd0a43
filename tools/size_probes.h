#pragma once
// Projects and a template whose layer records claim sizes and angles far
// beyond what their pictures hold: every file is small, what it claims is
// not. A 400 x 300 template; photo or text layers of one pixel claiming
// side x side and the angle; a template side file whose record claims them
// (offsets 1028, 1040, 1044); many layers claiming a moderate size. Used by
// tools/make_size_probes and bench/bench_size_claims.

#include "documents/FileGRVP.h"
#include "documents/FileGRVT.h"
#include "documents/PhotoData.h"
#include "imaging/PictureIO.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace sizeprobes {

inline constexpr int kTemplateW = 400, kTemplateH = 300;

inline imaging::Layer SizeProbePicture(int w, int h, std::uint32_t colour)
{
    imaging::Layer l;
    l.reset(w, h, colour, 255);
    return l;
}

inline PhotoData SizeProbeTemplateRecord()
{
    PhotoData r = DefaultPhotoData();
    r.CropRect = PixelBox{0, 0, kTemplateW - 1, kTemplateH - 1};
    r.Width = kTemplateW;
    r.Height = kTemplateH;
    r.Aspect = double(kTemplateW) / kTemplateH;
    return r;
}

// Layers of one pixel claiming width x height at angle.
inline bool WriteSizeProbeProject(const QString& path, int layers, bool text, std::int32_t width, std::int32_t height,
                                  std::int32_t angle)
{
    imaging::LayerStack originals, masks;
    std::vector<PhotoData> records;
    for (int i = 0; i < 3 + layers; ++i) {
        const bool templ = i < 3;
        imaging::Layer picture = templ ? SizeProbePicture(kTemplateW, kTemplateH, imaging::MakePixel(90, 140, 200))
                                         : SizeProbePicture(1, 1, imaging::MakePixel(200, 60, 40));
        imaging::Layer mask = picture;
        if (i == 0) {
            originals[0] = picture;
            masks[0] = mask;
        } else {
            originals.append(picture);
            masks.append(mask);
        }
        PhotoData r = templ ? SizeProbeTemplateRecord() : DefaultPhotoData();
        if (!templ) {
            r.CropRect = PixelBox{0, 0, 0, 0};
            r.Width = width;
            r.Height = height;
            r.Aspect = height != 0 ? double(width) / height : 1.0;
            r.Angle = angle;
            r.X = 10 * i;
            r.Y = 10 * i;
            r.IsText = text;
            if (!text)
                r.setFileName(QStringLiteral("dot.png"));
        }
        records.push_back(r);
    }
    ProjectHeader header;
    header.FaceLayerIndex = -1;
    TFileGRVP file;
    if (!file.SaveToFile(path, originals, masks, records, header)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.ErrorString()));
        return false;
    }
    return true;
}

inline bool WriteSizeProbeProject(const QString& path, int layers, bool text, std::int32_t side, std::int32_t angle)
{
    return WriteSizeProbeProject(path, layers, text, side, side, angle);
}

inline bool WriteSizeProbeTemplate(const QString& folder, const QString& name, std::int32_t side, std::int32_t angle)
{
    const QString picture = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!imaging::SavePicture(picture.toStdString(), SizeProbePicture(kTemplateW, kTemplateH, imaging::MakePixel(90, 140, 200))))
        return false;
    imaging::Plane mask(kTemplateW, kTemplateH, 255);
    for (int y = 100; y < 200; ++y)
        for (int x = 150; x < 250; ++x)
            mask.row(y)[x] = 0;
    PhotoData r = SizeProbeTemplateRecord();
    r.setFileName(name + QStringLiteral(".png"));
    r.Width = side;
    r.Height = side;
    r.Angle = angle;
    TFileGRVT side_;
    return side_.WriteToFile(SideFilePath(picture), mask, r);
}

// The whole set for one claimed side, each name ending in suffix:
// photos40, photos8, photos1 and texts8 (.grvp, angle 0), turned1 (.grvp,
// angle 2147483647) and the template Claims (.png and its side file).
inline bool WriteSizeProbeSet(const QString& folder, const QString& suffix, std::int32_t side)
{
    bool ok = WriteSizeProbeProject(folder + "/photos40" + suffix + ".grvp", 40, false, side, 0);
    ok &= WriteSizeProbeProject(folder + "/photos1" + suffix + ".grvp", 1, false, side, 0);
    ok &= WriteSizeProbeProject(folder + "/photos8" + suffix + ".grvp", 8, false, side, 0);
    ok &= WriteSizeProbeProject(folder + "/texts8" + suffix + ".grvp", 8, true, side, 0);
    ok &= WriteSizeProbeProject(folder + "/turned1" + suffix + ".grvp", 1, false, side, INT_MAX);
    ok &= WriteSizeProbeTemplate(folder, QStringLiteral("Claims") + suffix, side, INT_MAX);
    return ok;
}

// Many small layers: 300 layers of one pixel, each claiming 800 x 800 on
// the 400 x 300 template: dots300-0 (photo layers at 0 degrees), dots300-45
// (at 45 degrees) and texts300-45 (text layers at 45 degrees), each .grvp.
inline bool WriteManyLayerProbes(const QString& folder)
{
    bool ok = WriteSizeProbeProject(folder + "/dots300-0.grvp", 300, false, 800, 0);
    ok &= WriteSizeProbeProject(folder + "/dots300-45.grvp", 300, false, 800, 45);
    ok &= WriteSizeProbeProject(folder + "/texts300-45.grvp", 300, true, 800, 45);
    return ok;
}

// Thin turned layers: 1, 4 or 40 layers of one pixel each claiming
// 16384 x 1 at 45 degrees, each drawn into an 11586 x 11586 box: thin1,
// thin4, thin40 (photos) and thintext4 (text layers), each .grvp.
inline bool WriteThinTurnedProbes(const QString& folder)
{
    bool ok = true;
    for (int n : {1, 4, 40})
        ok &= WriteSizeProbeProject(folder + QStringLiteral("/thin%1.grvp").arg(n), n, false, kMaxLayerSide, 1, 45);
    ok &= WriteSizeProbeProject(folder + "/thintext4.grvp", 4, true, kMaxLayerSide, 1, 45);
    return ok;
}

// Small files at the edge of their budget, which open without a question:
// one layer of one pixel claiming 5560 x 5560 (edge0) or 3940 x 3940 turned
// 45 degrees into a 5572 x 5572 box (edge45), each .grvp.
inline bool WriteBudgetEdgeProbes(const QString& folder)
{
    bool ok = WriteSizeProbeProject(folder + "/edge0.grvp", 1, false, 5560, 0);
    ok &= WriteSizeProbeProject(folder + "/edge45.grvp", 1, false, 3940, 45);
    return ok;
}

} // namespace sizeprobes
