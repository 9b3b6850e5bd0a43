// GIF through giflib: the first frame on reading, one 256-colour frame on
// writing. giflib reports errors by return codes, so no jumps here.

#include "imaging/CodecsInternal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <gif_lib.h>

namespace imaging::codec {

namespace {

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    if (n <= 0)
        return 0;
    const std::size_t take = std::min(std::size_t(n), r->size - r->pos);
    std::memcpy(out, r->data + r->pos, take);
    r->pos += take;
    return int(take);
}

int WriteToString(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<std::string*>(gif->UserData);
    try {
        out->append(reinterpret_cast<const char*>(data), std::size_t(n));
    } catch (...) {
        return 0;
    }
    return n;
}

struct CloseDecoder {
    void operator()(GifFileType* gif) const
    {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};
using DecoderPtr = std::unique_ptr<GifFileType, CloseDecoder>;

struct FreeMap {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using MapPtr = std::unique_ptr<ColorMapObject, FreeMap>;

// Row order of an interlaced frame: rows 0, 8, 16 ..., then 4, 12 ..., then
// 2, 6 ..., then 1, 3 ...
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            order.push_back(y);
    return order;
}

int BitsFor(int colours)
{
    int bits = 1;
    while ((1 << bits) < colours)
        ++bits;
    return bits;
}

// giflib's quantiser keeps its sort axis in a static variable.
std::mutex& QuantizerMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error)
{
    MemoryReader reader{data, size, 0};
    int err = 0;
    DecoderPtr gif(DGifOpen(&reader, ReadFromMemory, &err));
    if (!gif) {
        error = err == D_GIF_ERR_NOT_ENOUGH_MEM ? kErrNoMemory : kErrDamaged;
        return false;
    }
    error = kErrDamaged;
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return false;
        if (type == TERMINATE_RECORD_TYPE)
            return false; // no frame at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return false;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return false;
        break;
    }

    const GifImageDesc& frame = gif->Image;
    const std::int64_t left = frame.Left, top = frame.Top, fw = frame.Width, fh = frame.Height;
    if (fw <= 0 || fh <= 0)
        return false;
    // The canvas is the logical screen, widened when the frame reaches past it.
    const std::int64_t cw = std::max<std::int64_t>(gif->SWidth, left + fw);
    const std::int64_t ch = std::max<std::int64_t>(gif->SHeight, top + fh);
    if (!CheckSize(cw, ch, opt, error))
        return false;
    result.width = int(cw);
    result.height = int(ch);
    if (opt.headerOnly)
        return true;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) {
        error = kErrDamaged;
        return false;
    }
    std::uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        if (i < map->ColorCount) {
            const GifColorType& c = map->Colors[i];
            palette[i] = MakePixel(c.Red, c.Green, c.Blue);
        } else {
            palette[i] = MakePixel(0, 0, 0);
        }
    }

    Layer& layer = result.layer;
    // Outside the first frame nothing is painted: transparent.
    if (!TryReset(layer, int(cw), int(ch), MakePixel(0, 0, 0), 0)) {
        error = kErrNoMemory;
        return false;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(fw));
    for (int y : RowOrder(int(fh), frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), int(fw)) == GIF_ERROR) {
            error = kErrDamaged;
            return false;
        }
        std::uint32_t* out = layer.bitmap.row(int(top) + y) + left;
        std::uint8_t* alpha = layer.alpha.row(int(top) + y) + left;
        for (std::int64_t x = 0; x < fw; ++x) {
            const int index = line[std::size_t(x)];
            out[x] = palette[index];
            alpha[x] = index == transparent ? 0 : 255;
        }
    }
    return true;
}

bool EncodeGif(const Layer& picture, std::string& out, std::string& error)
{
    const Bitmap& bmp = picture.bitmap;
    const int w = bmp.width(), h = bmp.height();
    const std::size_t count = std::size_t(w) * std::size_t(h);
    const Plane* alpha = AlphaOf(picture);
    // Pixels below half opacity become the transparent colour.
    const bool transparent = AnyAlphaBelow(picture, 128);
    const int maxColours = transparent ? 255 : 256;
    auto isClear = [&](int x, int y) { return transparent && alpha->row(y)[x] < 128; };

    std::vector<GifByteType> indices(count);
    std::vector<GifColorType> colours;

    // Pictures of few colours keep them exactly; others go through giflib's
    // median-cut quantiser.
    std::unordered_map<std::uint32_t, int> exact;
    bool fits = true;
    for (int y = 0; y < h && fits; ++y) {
        const std::uint32_t* src = bmp.row(y);
        for (int x = 0; x < w; ++x) {
            if (isClear(x, y))
                continue;
            const std::uint32_t key = src[x] & 0xFFFFFFu;
            if (exact.count(key))
                continue;
            if (int(exact.size()) == maxColours) {
                fits = false;
                break;
            }
            const int index = int(exact.size());
            exact.emplace(key, index);
            colours.push_back(GifColorType{GifByteType(PixelR(key)), GifByteType(PixelG(key)), GifByteType(PixelB(key))});
        }
    }
    if (fits) {
        std::uint32_t lastKey = 0xFFFFFFFFu;
        int lastIndex = 0;
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* src = bmp.row(y);
            GifByteType* dst = indices.data() + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x) {
                if (isClear(x, y))
                    continue;
                const std::uint32_t key = src[x] & 0xFFFFFFu;
                if (key != lastKey) {
                    lastKey = key;
                    lastIndex = exact[key];
                }
                dst[x] = GifByteType(lastIndex);
            }
        }
    } else {
        std::vector<GifByteType> r(count), g(count), b(count);
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* src = bmp.row(y);
            const std::size_t base = std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x) {
                r[base + x] = GifByteType(PixelR(src[x]));
                g[base + x] = GifByteType(PixelG(src[x]));
                b[base + x] = GifByteType(PixelB(src[x]));
            }
        }
        colours.assign(256, GifColorType{0, 0, 0});
        int size = maxColours;
        int status;
        {
            std::lock_guard<std::mutex> lock(QuantizerMutex());
            status = GifQuantizeBuffer(unsigned(w), unsigned(h), &size, r.data(), g.data(), b.data(),
                                       indices.data(), colours.data());
        }
        if (status != GIF_OK) {
            error = kErrNoMemory;
            return false;
        }
        colours.resize(std::size_t(maxColours));
    }
    int transparentIndex = NO_TRANSPARENT_COLOR;
    if (transparent) {
        transparentIndex = int(colours.size());
        colours.push_back(GifColorType{0, 0, 0});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (isClear(x, y))
                    indices[std::size_t(y) * std::size_t(w) + std::size_t(x)] = GifByteType(transparentIndex);
    }

    const int bits = BitsFor(std::max<int>(2, int(colours.size())));
    colours.resize(std::size_t(1) << bits, GifColorType{0, 0, 0});
    MapPtr map(GifMakeMapObject(int(colours.size()), colours.data()));
    if (!map) {
        error = kErrNoMemory;
        return false;
    }

    std::string bytes;
    int err = 0;
    GifFileType* gif = EGifOpen(&bytes, WriteToString, &err);
    if (!gif) {
        error = kErrNoMemory;
        return false;
    }
    bool ok = true;
    if (transparent)
        EGifSetGifVersion(gif, true);
    ok = EGifPutScreenDesc(gif, w, h, bits, 0, map.get()) == GIF_OK;
    if (ok && transparent) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = transparentIndex;
        GifByteType ext[4];
        const std::size_t n = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indices.data() + std::size_t(y) * std::size_t(w), w) == GIF_OK;
    if (EGifCloseFile(gif, &err) == GIF_ERROR)
        ok = false;
    if (!ok) {
        error = "The GIF encoder refused the picture.";
        return false;
    }
    out = std::move(bytes);
    return true;
}

} // namespace imaging::codec
