#include "editor/MaskEditorPlanes.h"

#include "documents/FileGRVT.h"
#include "documents/MaskHelpers.h"
#include "documents/PictureWithSideFile.h"
#include "imaging/Colour.h"
#include "imaging/Geometry.h"
#include "imaging/Parallel.h"
#include "imaging/PictureIO.h"
#include "imaging/Planes.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

MaskTool CurrentMaskTool = mtBrush;

namespace {

const std::uint32_t kBlue = imaging::MakePixel(0, 0, 255);

imaging::Rect Grown(const imaging::Rect& r, int by, int w, int h)
{
    return imaging::Rect{std::max(r.left - by, 0), std::max(r.top - by, 0), std::min(r.right + by, w - 1),
                         std::min(r.bottom + by, h - 1)};
}

// How far the blur of BlurBitmap(edge) reaches from a pixel.
int BlurReach(int edge)
{
    const double radius = double(0.1f * float(ClampedEdgeBlur(edge)));
    return radius > 0 ? int(std::ceil(3.0 * radius)) + 1 : 0;
}

// True when every pixel of r in p holds the same value (given in v).
bool Uniform(const imaging::Plane& p, const imaging::Rect& r, std::uint8_t& v)
{
    v = p.row(r.top)[r.left];
    const std::size_t n = std::size_t(r.width());
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint8_t* row = p.row(y) + r.left;
        // The row equals v when its first byte does and it equals itself
        // shifted by one.
        if (row[0] != v || (n > 1 && std::memcmp(row, row + 1, n - 1) != 0))
            return false;
    }
    return true;
}

// out = src blurred as BlurBitmap(edge) blurs it, computed only for the
// pixels whose blur reads something in changed. Returns the pixels written.
// The work goes by tiles: a tile whose surroundings hold one value keeps
// that value (a flat area stays exactly flat under the blur); each run of
// other tiles in a row of tiles is blurred from a copy with a full reach of
// margin, so that every pixel written equals what a blur of the whole plane
// gives.
imaging::Rect BlurInto(const imaging::Plane& src, imaging::Plane& out, int edge, const imaging::Rect& changed)
{
    const int w = src.width(), h = src.height();
    const int reach = BlurReach(edge);
    const imaging::Rect target = Grown(changed, reach, w, h);
    if (target.isEmpty())
        return imaging::Rect{};
    constexpr int kTile = 64;
    const int tilesX = (target.width() + kTile - 1) / kTile, tilesY = (target.height() + kTile - 1) / kTile;
    out.detach(); // before the rows are written from several threads
    auto tileRect = [&](int tx0, int tx1, int ty) {
        return imaging::Rect{target.left + tx0 * kTile, target.top + ty * kTile,
                             std::min(target.left + tx1 * kTile - 1, target.right),
                             std::min(target.top + (ty + 1) * kTile - 1, target.bottom)};
    };
    imaging::ParallelRows(tilesY, (long long)tilesX * kTile * kTile * 4, [&](int ty0, int ty1) {
        imaging::Plane part;
        std::vector<char> flat(static_cast<std::size_t>(tilesX));
        for (int ty = ty0; ty < ty1; ++ty) {
            for (int tx = 0; tx < tilesX; ++tx) {
                const imaging::Rect tile = tileRect(tx, tx + 1, ty);
                std::uint8_t v = 0;
                flat[std::size_t(tx)] = Uniform(src, Grown(tile, reach, w, h), v);
                if (flat[std::size_t(tx)])
                    imaging::FillRect(out, tile.left, tile.top, tile.width(), tile.height(), v);
            }
            for (int tx = 0; tx < tilesX;) {
                if (flat[std::size_t(tx)]) {
                    ++tx;
                    continue;
                }
                int end = tx + 1;
                while (end < tilesX && !flat[std::size_t(end)])
                    ++end;
                const imaging::Rect run = tileRect(tx, end, ty);
                const imaging::Rect source = Grown(run, reach, w, h);
                part.reset(source.width(), source.height());
                imaging::PlaneRop(part, 0, 0, source.width(), source.height(), src, source.left, source.top,
                                  imaging::RasterOp::Copy);
                BlurBitmap(part, edge);
                imaging::PlaneRop(out, run.left, run.top, run.width(), run.height(), part,
                                  run.left - source.left, run.top - source.top, imaging::RasterOp::Copy);
                tx = end;
            }
        }
    });
    return target;
}

// The box of the pixels where a and b (of one size) differ.
imaging::Rect DifferingBox(const imaging::Plane& a, const imaging::Plane& b)
{
    imaging::Rect box;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint8_t* ra = a.row(y);
        const std::uint8_t* rb = b.row(y);
        if (std::memcmp(ra, rb, std::size_t(a.width())) == 0)
            continue;
        int x0 = 0, x1 = a.width() - 1;
        while (ra[x0] == rb[x0])
            ++x0;
        while (ra[x1] == rb[x1])
            --x1;
        box = UniteRects(box, imaging::Rect{x0, y, x1, y});
    }
    return box;
}

// Writes the hard mask (the editor's sense) into dest with its top-left at
// (left, top), clipped to dest, inverted to the stored sense. One pass and no
// copy of either plane: dest is detached only when it is shared.
void StoreInverted(imaging::Plane& dest, int left, int top, const imaging::Plane& hard)
{
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(left + hard.width(), dest.width()), y1 = std::min(top + hard.height(), dest.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    std::uint8_t* const base = dest.bytes();
    const std::size_t stride = std::size_t(dest.stride()), n = std::size_t(x1 - x0);
    imaging::ParallelRows(y1 - y0, (long long)n, [&](int first, int last) {
        for (int y = y0 + first; y < y0 + last; ++y) {
            const std::uint8_t* s = hard.row(y - top) + (x0 - left);
            std::uint8_t* d = base + std::size_t(y) * stride + std::size_t(x0);
            for (std::size_t x = 0; x < n; ++x)
                d[x] = std::uint8_t(~s[x]);
        }
    });
}

// A blue layer whose alpha is alphaFill; blue is its colour (shared by the
// blue layers: only their alphas differ).
imaging::Layer BlueLayer(const imaging::Bitmap& blue, std::uint8_t alphaFill)
{
    imaging::Layer l;
    l.bitmap = blue;
    l.alpha = imaging::Plane(blue.width(), blue.height(), alphaFill);
    l.fitDisplayToBitmap();
    l.transparency = 128;
    l.locked = true;
    return l;
}

} // namespace

imaging::Rect UniteRects(const imaging::Rect& a, const imaging::Rect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return imaging::Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                         std::max(a.bottom, b.bottom)};
}

MaskEditorPlanes::MaskEditorPlanes(imaging::LayerStack& view) : view_(view), fileRecord_(DefaultPhotoData()) {}

MaskEditorPlanes::~MaskEditorPlanes() = default;

// ---------------------------------------------------------------- opening

void MaskEditorPlanes::OpenLayer(const imaging::Layer& picture, PhotoData* record, imaging::Layer* mask)
{
    layerMode_ = true;
    picture_ = &picture;
    target_ = record;
    mask_ = mask;
    savedMask_ = mask ? mask->alpha : imaging::Plane();
    BuildView(picture, savedMask_);
}

MaskEditorPlanes::FileOpen MaskEditorPlanes::OpenFile(const QString& path)
{
    layerMode_ = false;
    filePath_ = path;
    imaging::Layer picture;
    if (!imaging::LoadPicture(path.toStdString(), picture) || picture.empty())
        return FileOpen::PictureCorrupted;
    const int w = picture.width(), h = picture.height();
    fileRecord_ = DefaultPhotoData();
    fileRecord_.CropRect = PixelBox{0, 0, w - 1, h - 1};
    fileRecord_.IsText = false;
    fileRecord_.setFileName(path);
    // A picture without a side file starts with nothing painted.
    fileMask_ = imaging::Plane(w, h, 255);
    FileOpen result = FileOpen::Ok;
    // Another picture's side file under this base name is not read.
    const QString side = OwnedSideFile(path);
    if (!side.isEmpty() && QFileInfo::exists(side)) {
        TFileGRVT file;
        file.SkipThumb = true; // the thumb would decode the whole picture again
        if (file.LoadFromFile(side)) {
            const imaging::Plane& stored = file.GetMask();
            if (stored.width() == w && stored.height() == h)
                fileMask_ = stored;
            else if (!stored.empty())
                fileMask_ = imaging::Resampled(stored, w, h, imaging::Filter::FastLinear);
            fileRecord_ = file.GetPhotoData();
        } else {
            result = FileOpen::SideFileCorrupted;
        }
    }
    BuildView(picture, fileMask_);
    return result;
}

const PhotoData& MaskEditorPlanes::record() const
{
    return layerMode_ && target_ ? *target_ : fileRecord_;
}

int MaskEditorPlanes::initialEdge() const { return std::clamp(int(record().EdgeBlur), kMinEdge, kMaxEdge); }

QString MaskEditorPlanes::sideFilePath() const { return SideFilePath(filePath_); }

void MaskEditorPlanes::BuildView(const imaging::Layer& picture, const imaging::Plane& storedMask)
{
    const PhotoData& r = record();
    crop_ = EffectiveCropRect(r.CropRect, picture.width(), picture.height());

    imaging::Layer shown;
    shown.bitmap = picture.bitmap;
    imaging::Crop(shown.bitmap, crop_);
    shown.alpha = imaging::Plane(shown.bitmap.width(), shown.bitmap.height(), 255);
    shown.fitDisplayToBitmap();
    shown.locked = true;
    const int hue = WrappedHue(r.Hue), sat = ClampedColourOffset(r.Saturation),
              light = ClampedColourOffset(r.Brightness);
    if (hue != 0 || sat != 0 || light != 0)
        imaging::HSLShift(shown.bitmap, hue, sat, light);
    const int w = shown.width(), h = shown.height();

    // The hard mask: the stored mask under the crop, inverted. A mask smaller
    // than the picture leaves the rest unpainted.
    const imaging::Bitmap blue(w, h, kBlue);
    imaging::Layer hard = BlueLayer(blue, 255);
    imaging::PlaneRop(hard.alpha, 0, 0, w, h, storedMask, crop_.left, crop_.top, imaging::RasterOp::Copy);
    InvertBitmap(hard.alpha);

    imaging::Layer feathered = BlueLayer(blue, 0);
    feathered.visible = false;
    imaging::Layer cursor = BlueLayer(blue, 0);

    view_.clear();
    view_[0] = std::move(shown);
    view_.append(std::move(hard));
    view_.append(std::move(feathered));
    view_.append(std::move(cursor));
    view_.setCurrent(kHardMask);
    edgeValid_ = false;
    dirty_ = imaging::Rect{};
    differ_ = imaging::Rect{0, 0, w - 1, h - 1};
    disc_ = face_ = CursorBox{};
    lassoOpen_ = false;
    lasso_.clear();
}

// ---------------------------------------------------------------- painting

imaging::Rect MaskEditorPlanes::Clip(int x, int y, int w, int h) const
{
    const imaging::Layer& l = view_[kHardMask];
    const imaging::Rect r{std::max(x, 0), std::max(y, 0), std::min(x + w - 1, l.width() - 1),
                          std::min(y + h - 1, l.height() - 1)};
    return r.isEmpty() ? imaging::Rect{} : r;
}

void MaskEditorPlanes::MarkChanged(const imaging::Rect& r)
{
    dirty_ = UniteRects(dirty_, r);
    differ_ = UniteRects(differ_, r);
}

imaging::Rect MaskEditorPlanes::Dab(int x, int y, int s, std::uint8_t value)
{
    if (view_.count() <= kCursor || s <= 0)
        return imaging::Rect{};
    imaging::FillEllipse(view_[kHardMask].alpha, x - s, y - s, 2.0 * s, 2.0 * s, value);
    const imaging::Rect r = Clip(x - s, y - s, 2 * s, 2 * s);
    MarkChanged(r);
    return r;
}

void MaskEditorPlanes::BuildFaceStamp(const imaging::Plane& source, int s)
{
    const int side = 5 * std::clamp(s, kMinSize, kMaxSize);
    stamp_ = source.empty() ? imaging::Plane() : imaging::Resampled(source, side, side, imaging::Filter::FastLinear);
    stampNegative_ = stamp_;
    imaging::Negative(stampNegative_);
}

imaging::Rect MaskEditorPlanes::Stamp(int x, int y, bool add)
{
    if (view_.count() <= kCursor || stamp_.empty())
        return imaging::Rect{};
    const int w = stamp_.width(), h = stamp_.height();
    const int left = x - w / 2, top = y - h / 2;
    imaging::PlaneRop(view_[kHardMask].alpha, left, top, add ? stamp_ : stampNegative_,
                      add ? imaging::RasterOp::Or : imaging::RasterOp::And);
    const imaging::Rect r = Clip(left, top, w, h);
    MarkChanged(r);
    return r;
}

imaging::Rect MaskEditorPlanes::ClearCursor()
{
    if (view_.count() <= kCursor)
        return imaging::Rect{};
    imaging::Plane& a = view_[kCursor].alpha;
    imaging::Rect changed;
    if (disc_.isSet()) {
        // A little more than the disc, as the disc's soft edge may reach out.
        imaging::FillRect(a, disc_.left - 10, disc_.top - 10, disc_.width + 20, disc_.height + 20, 0);
        changed = UniteRects(changed, Clip(disc_.left - 10, disc_.top - 10, disc_.width + 20, disc_.height + 20));
        disc_ = CursorBox{};
    }
    if (face_.isSet()) {
        imaging::FillRect(a, face_.left, face_.top, face_.width, face_.height, 0);
        changed = UniteRects(changed, Clip(face_.left, face_.top, face_.width, face_.height));
        face_ = CursorBox{};
    }
    return changed;
}

imaging::Rect MaskEditorPlanes::DrawCursor(MaskTool tool, int x, int y, int s)
{
    if (view_.count() <= kCursor || IsLassoTool(tool))
        return imaging::Rect{};
    imaging::Rect changed = ClearCursor();
    imaging::Plane& a = view_[kCursor].alpha;
    if (IsDiscTool(tool)) {
        if (s <= 0)
            return changed;
        imaging::FillEllipse(a, x - s, y - s, 2.0 * s, 2.0 * s, 255);
        disc_ = CursorBox{x - s, y - s, 2 * s, 2 * s};
        return UniteRects(changed, Clip(x - s, y - s, 2 * s, 2 * s));
    }
    if (stamp_.empty())
        return changed;
    const int w = stamp_.width(), h = stamp_.height();
    const int left = x - w / 2, top = y - h / 2;
    imaging::PlaneRop(a, left, top, stamp_, imaging::RasterOp::Or);
    face_ = CursorBox{left, top, w, h};
    return UniteRects(changed, Clip(left, top, w, h));
}

void MaskEditorPlanes::Invert()
{
    if (view_.count() <= kCursor)
        return;
    InvertBitmap(view_[kHardMask].alpha);
    InvertBitmap(view_[kFeathered].alpha);
}

void MaskEditorPlanes::Fill()
{
    if (view_.count() <= kCursor)
        return;
    FillBitmapWhite(view_[kHardMask].alpha);
    FillBitmapWhite(view_[kFeathered].alpha);
    dirty_ = differ_ = imaging::Rect{};
}

void MaskEditorPlanes::Clear()
{
    if (view_.count() <= kCursor)
        return;
    FillBitmapBlack(view_[kHardMask].alpha);
    FillBitmapBlack(view_[kFeathered].alpha);
    dirty_ = differ_ = imaging::Rect{};
}

imaging::Rect MaskEditorPlanes::UpdateEdge(int edge)
{
    if (view_.count() <= kCursor)
        return imaging::Rect{};
    const imaging::Plane& hard = view_[kHardMask].alpha;
    imaging::Plane& soft = view_[kFeathered].alpha;
    imaging::Rect changed;
    if (!edgeValid_ || edge != edgeDone_) {
        if (soft.width() != hard.width() || soft.height() != hard.height())
            soft.reset(hard.width(), hard.height());
        changed = BlurInto(hard, soft, edge, imaging::Rect{0, 0, hard.width() - 1, hard.height() - 1});
        differ_ = DifferingBox(hard, soft);
    } else if (!dirty_.isEmpty()) {
        changed = BlurInto(hard, soft, edge, dirty_);
        differ_ = UniteRects(differ_, changed);
    }
    edgeValid_ = true;
    edgeDone_ = edge;
    dirty_ = imaging::Rect{};
    return changed;
}

void MaskEditorPlanes::ShowHardMask(bool hard)
{
    if (view_.count() <= kCursor)
        return;
    view_[kHardMask].visible = hard;
    view_[kFeathered].visible = !hard;
}

bool MaskEditorPlanes::hardMaskShown() const { return view_.count() > kCursor && view_[kHardMask].visible; }

// ---------------------------------------------------------------- saving

MaskEditorPlanes::SaveResult MaskEditorPlanes::Save(int edge, QString* errorText)
{
    if (view_.count() <= kCursor)
        return SaveResult::Empty;
    const imaging::Plane& hard = view_[kHardMask].alpha;
    PixelBox ink;
    if (!GetInkBounds(hard, ink))
        return SaveResult::Empty;
    const int blur = std::clamp(edge, kMinEdge, kMaxEdge);
    if (layerMode_) {
        // Into the crop rectangle only, clipped to the mask.
        if (mask_)
            StoreInverted(mask_->alpha, crop_.left, crop_.top, hard);
        if (target_)
            target_->EdgeBlur = blur;
        return SaveResult::Saved;
    }
    PhotoData out = fileRecord_;
    out.EdgeBlur = blur;
    out.setFileName(filePath_);
    const QString refusal = SideFileWriteRefusal(filePath_);
    if (!refusal.isEmpty()) {
        if (errorText)
            *errorText = refusal;
        return SaveResult::WriteFailed;
    }
    // The whole mask is written from fileMask_ itself: a second plane of the
    // picture's size would cost as much as the write. Outside the crop it
    // stays as opened; inside, every save stores the hard mask again, so a
    // failed write leaves nothing to take back.
    StoreInverted(fileMask_, crop_.left, crop_.top, hard);
    TFileGRVT file;
    // No thumb: it would decode the whole picture again, and nothing here shows it.
    if (!file.WriteToFile(sideFilePath(), fileMask_, out)) {
        if (errorText) {
            *errorText = QStringLiteral("Unable to write to ") + sideFilePath();
            if (!file.ErrorString().isEmpty())
                *errorText += "\n" + file.ErrorString();
        }
        return SaveResult::WriteFailed;
    }
    fileRecord_ = out;
    return SaveResult::Saved;
}

void MaskEditorPlanes::RestoreMask()
{
    if (layerMode_ && mask_)
        mask_->alpha = savedMask_;
}

// ---------------------------------------------------------------- lasso

void MaskEditorPlanes::StartLasso(QPoint p, MaskTool tool)
{
    lasso_.clear();
    lasso_.push_back(p);
    lassoStart_ = p;
    lassoTool_ = tool;
    lassoOpen_ = true;
}

bool MaskEditorPlanes::AddLassoPoint(QPoint p)
{
    if (!lassoOpen_ || int(lasso_.size()) >= kMaxLassoPoints)
        return false;
    lasso_.push_back(p);
    return true;
}

imaging::Rect MaskEditorPlanes::CloseLasso(std::uint8_t value)
{
    imaging::Rect changed;
    if (lassoOpen_ && view_.count() > kCursor && lasso_.size() >= 3) {
        std::vector<imaging::PointF> polygon;
        polygon.reserve(lasso_.size());
        int x0 = lasso_[0].x(), x1 = x0, y0 = lasso_[0].y(), y1 = y0;
        for (const QPoint& p : lasso_) {
            // Through the pixels' centres, so that the outline's own pixels
            // are filled as far as they lie inside.
            polygon.push_back({p.x() + 0.5, p.y() + 0.5});
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        imaging::FillPolygon(view_[kHardMask].alpha, polygon, value);
        changed = Clip(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        MarkChanged(changed);
    }
    lasso_.clear();
    lassoOpen_ = false;
    return changed;
}

void MaskEditorPlanes::XorLine(QImage& image, QPoint a, QPoint b)
{
    if (image.isNull() || image.depth() != 32)
        return;
    const int w = image.width(), h = image.height();
    // Far beyond any view: nothing of it could be seen.
    constexpr long long kFar = 1 << 20;
    if (std::llabs((long long)b.x() - a.x()) > kFar || std::llabs((long long)b.y() - a.y()) > kFar)
        return;
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    // The end pixel is left out, so that joined lines cross each pixel once.
    while (x != b.x() || y != b.y()) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            row[x] ^= 0x00FFFFFFu;
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}
