/*
 * Turns picture files and their side files into what is shown: a picture in a view, a template
 * preview, a library thumbnail. Decoding of picture files goes through LoadLayer. For a preview,
 * LoadTemplateIntoView builds a two-layer stack, PlaceTemplatePreview works out the rectangles
 * from the cropped size, and DrawTemplatePreviewImage merges, resamples and paints. MakeThumb
 * takes its own route and reports failure through placeholders instead of prompts.
 */
#include "documents/PictureHelpers.h"

#include "documents/FileGRVT.h"
#include "documents/MaskHelpers.h"
#include "documents/PhotoData.h"
#include "documents/Placeholders.h"
#include "documents/Prompt.h"
#include "imaging/Colour.h"
#include "imaging/Geometry.h"
#include "imaging/Merge.h"
#include "imaging/PictureIO.h"

#include <QFileInfo>
#include <QPainter>

#include <limits>
#include <new>
#include <string>

namespace {

std::string LocalPath(const QString& path) { return QFileInfo(path).filePath().toStdString(); }

// A minSide of 0 or less decodes at full size; a positive one takes the scaled decoder.
bool LoadLayer(const QString& path, imaging::Layer& out, int minSide = 0)
{
    if (path.isEmpty())
        return false;
    const std::string p = LocalPath(path);
    return minSide > 0 ? imaging::LoadPictureScaled(p, minSide, out) : imaging::LoadPicture(p, out);
}

// The mask stretched over the whole plane (nearest pixel), as a block
// transfer of one rectangle onto another would.
void StretchMask(const imaging::Plane& mask, imaging::Plane& plane)
{
    if (mask.empty() || plane.empty())
        return;
    if (mask.width() == plane.width() && mask.height() == plane.height()) {
        plane = mask;
        return;
    }
    const int w = plane.width(), h = plane.height();
    std::vector<int> columns(static_cast<std::size_t>(w));
    // Source column for each target column, worked out once for all rows. Rounding down keeps the
    // index inside the mask: from 100 to 250 columns, x = 249 gives 249 * 100 / 250 = 99. The
    // product is 64-bit so it cannot overflow an int.
    for (int x = 0; x < w; ++x)
        columns[std::size_t(x)] = int(std::int64_t(x) * mask.width() / w);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = mask.row(int(std::int64_t(y) * mask.height() / h));
        std::uint8_t* dst = plane.row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = src[columns[std::size_t(x)]];
    }
}

} // namespace

// Looks at the name alone and never opens the file: "a.JPG" passes whatever it holds.
bool IsPictureFileName(const QString& path)
{
    for (const char* known : kPictureFileTypes) {
        if (path.endsWith(QLatin1String(known), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QImage PictureMemoryImage(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes.
    const qint64 stride = (qint64(size.width()) * depth + 31) / 32 * 4;
    if (depth <= 0 || stride > std::numeric_limits<int>::max() || !imaging::SizeAllowed(size.width(), size.height()))
        return QImage();
    const std::size_t bytes = std::size_t(stride) * std::size_t(size.height());
    void* memory = nullptr;
    try {
        memory = imaging::AllocatePixels(bytes);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    // Travels with the image as its cleanup data, because FreePixels needs the byte count as well
    // as the pointer. Qt runs the cleanup when the last QImage sharing the pixels goes.
    struct Owned {
        void* memory;
        std::size_t bytes;
    };
    // The nothrow form returns null instead of throwing, so the pixels can still be freed here.
    Owned* owned = new (std::nothrow) Owned{memory, bytes};
    if (!owned) {
        imaging::FreePixels(memory, bytes);
        return QImage();
    }
    return QImage(
        static_cast<uchar*>(memory), size.width(), size.height(), qsizetype(stride), format,
        [](void* info) {
            auto* o = static_cast<Owned*>(info);
            imaging::FreePixels(o->memory, o->bytes);
            delete o;
        },
        owned);
}

// Decodes the picture at full size and drops it, so a check costs as much as a load.
bool IsPictureLoadable(const QString& path)
{
    imaging::Layer layer;
    return LoadLayer(path, layer);
}

bool LoadPictureIntoView(const QString& path, imaging::LayerStack& view)
{
    // Decoded into a local layer first, so a failed load leaves the view's layer untouched.
    imaging::Layer picture;
    if (!LoadLayer(path, picture))
        return false;
    view.currentLayer().assignPicture(picture);
    return true;
}

bool LoadTemplateIntoView(const QString& path, imaging::LayerStack& view)
{
    PhotoData record = DefaultPhotoData();
    imaging::Layer picture;
    if (!LoadLayer(path, picture)) {
        ShowPrompt(QStringLiteral("This file has been corrupted."), QString(), PromptIcon::None);
        return false;
    }
    picture.ensureAlpha();
    const int w = picture.width(), h = picture.height();

    imaging::Layer blue;
    blue.reset(w, h, imaging::MakePixel(0, 0, 255), 255);

    // The whole picture, with inclusive edges. This record serves a picture without side file;
    // otherwise the side file's record replaces it entirely.
    record.CropRect = PixelBox{0, 0, w - 1, h - 1};
    record.IsText = false;
    record.setFileName(path);

    // Only the picture a side file belongs to shows its record and hole.
    const QString sidePath = OwnedSideFile(path);
    if (!sidePath.isEmpty() && QFileInfo::exists(sidePath)) {
        TFileGRVT side;
        side.SkipThumb = true; // a preview has no use for the thumb
        if (!side.LoadFromFile(sidePath)) {
            ShowPrompt(QStringLiteral("This mask has been corrupted."), QString(), PromptIcon::None);
            return false;
        }
        // The mask is stretched to the uncropped picture size, so that one crop rectangle below
        // fits both layers.
        StretchMask(side.GetMask(), blue.alpha);
        record = side.GetPhotoData();
    }
    // Without a side file the alpha is still 255 everywhere and inverts to 0, which leaves the
    // blue invisible.
    InvertBitmap(blue.alpha);

    const imaging::Rect crop = EffectiveCropRect(record.CropRect, w, h);
    imaging::Crop(picture, crop);
    imaging::HSLShift(picture.bitmap, WrappedHue(record.Hue), ClampedColourOffset(record.Saturation),
                      ClampedColourOffset(record.Brightness));
    imaging::Crop(blue, crop);
    blue.transparency = 128;

    // The view is changed only here, after the last step that can return false.
    view.clear();
    view[0] = std::move(picture);
    view.append(std::move(blue));
    return true;
}

TemplatePreviewPlacement PlaceTemplatePreview(int boxWidth, int boxHeight, int w, int h)
{
    TemplatePreviewPlacement place;
    if (boxWidth <= 0 || boxHeight <= 0 || w <= 0 || h <= 0)
        return place;
    int dw, dh, left, top;
    // The longer picture side takes the box's full side. A 400 x 300 picture in a 200 x 200 box
    // gives dh = 200 * 300 / 400 = 150 and top = 25. A square picture takes the second branch.
    if (w > h) {
        dw = boxWidth;
        dh = int(std::int64_t(boxWidth) * h / w);
        left = 0;
        top = (boxHeight - dh) / 2;
    } else {
        dh = boxHeight;
        dw = int(std::int64_t(boxHeight) * w / h);
        top = 0;
        left = (boxWidth - dw) / 2;
    }
    place.card = QRect(left, top, dw, dh);
    // A card side of 10 or less leaves no room here, so callers must check the size before
    // drawing.
    place.picture = place.card.adjusted(5, 5, -5, -5);
    return place;
}

bool DrawTemplatePreviewImage(const QString& path, int boxWidth, int boxHeight, QColor background, QImage& out)
{
    imaging::LayerStack view;
    if (!LoadTemplateIntoView(path, view))
        return false;
    const int w = view[0].width(), h = view[0].height();
    const TemplatePreviewPlacement place = PlaceTemplatePreview(boxWidth, boxHeight, w, h);

    QImage image(std::max(boxWidth, 0), std::max(boxHeight, 0), QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.fillRect(place.card, Qt::white);
    if (place.picture.width() > 0 && place.picture.height() > 0 && w > 0 && h > 0) {
        const imaging::Layer merged = imaging::MergeAll(view);
        const imaging::Bitmap scaled = imaging::Resampled(merged.bitmap, place.picture.width(),
                                                          place.picture.height(), imaging::Filter::Lanczos3);
        if (!scaled.empty()) {
            // Wraps the pixels of scaled without copying them, so scaled has to outlive the draw
            // call.
            const QImage picture(scaled.bytes(), scaled.width(), scaled.height(), scaled.stride(),
                                 QImage::Format_RGB32);
            p.drawImage(place.picture.topLeft(), picture);
        }
    }
    // The painter must let go of the image before it is moved out.
    p.end();
    out = std::move(image);
    return true;
}

// The side file is tried before the picture: the picture's existence matters only once there is no
// side file or its thumb fails to load. Every return sets source, which may be null.
imaging::Bitmap MakeThumb(const QString& path, int minSide, ThumbSource* source, const FolderSnapshot* folder)
{
    auto placeholder = [source](const char* name, ThumbSource kind) {
        if (source)
            *source = kind;
        return PlaceholderPicture(name);
    };
    const bool pictureExists = !path.isEmpty() && QFileInfo::exists(path);
    // Another picture's side file under this base name is not read: the
    // picture then shows as a plain picture.
    const QString sidePath = path.isEmpty() ? QString() : OwnedSideFile(path, folder);

    if (!sidePath.isEmpty() && QFileInfo::exists(sidePath)) {
        TFileGRVT side;
        side.Folder = folder;
        if (side.LoadThumb(sidePath)) {
            // The side file reads but its picture does not: the placeholder
            // says so, as for a picture without side file.
            if (side.ThumbIsPlaceholder())
                return placeholder("corrupted", ThumbSource::Corrupted);
            if (source)
                *source = ThumbSource::SideFile;
            return side.GetThumb();
        }
        if (!pictureExists)
            return placeholder("notfound", ThumbSource::NotFound);
        imaging::Layer probe;
        // The side file was refused; this decode only tells whether the picture is unreadable too.
        // A minSide of 0 is raised to 1 because 0 would select the full-size decode.
        if (!LoadLayer(path, probe, minSide > 0 ? minSide : 1))
            return placeholder("corrupted", ThumbSource::Corrupted);
        return placeholder("maskcorrupted", ThumbSource::MaskCorrupted);
    }
    if (!pictureExists)
        return placeholder("notfound", ThumbSource::NotFound);
    imaging::Layer picture;
    if (!LoadLayer(path, picture, minSide))
        return placeholder("corrupted", ThumbSource::Corrupted);
    if (source)
        *source = ThumbSource::Picture;
    // A member of a local is not moved implicitly on return; without the move the bitmap would be
    // copied.
    return std::move(picture.bitmap);
}
