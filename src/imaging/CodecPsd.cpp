// Photoshop documents: the flattened picture read with stb_image after our
// own check of the header, and a flat uncompressed RGB(A) writer.

#include "imaging/CodecsInternal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Only the PSD reader, from memory, private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PSD
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 65535

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#if defined(__clang__)
// The reader removes Photoshop's white matte with a float to byte conversion
// that is out of range for colours darker than the matte allows; the value is
// then meaningless but harmless, and only malformed files contain such pixels.
#pragma clang attribute push(__attribute__((no_sanitize("float-cast-overflow"))), apply_to = function)
#endif
#include <stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace imaging::codec {

namespace {

constexpr int kPsdMaxSide = 30000;

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
std::uint32_t U32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

void Put16(std::string& s, std::uint32_t v)
{
    s.push_back(char((v >> 8) & 255));
    s.push_back(char(v & 255));
}
void Put32(std::string& s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(char((v >> shift) & 255));
}

// True when the data holds every byte of the flattened picture the header
// promises; the reader would silently take missing bytes as zeros.
bool PictureDataComplete(const std::uint8_t* data, std::size_t size, int channels, std::uint32_t w, std::uint32_t h,
                         int depth)
{
    std::uint64_t pos = 26;
    for (int section = 0; section < 3; ++section) { // colour data, resources, layers
        if (size - pos < 4)
            return false;
        pos += 4 + std::uint64_t(U32(data + pos));
        if (pos > size)
            return false;
    }
    if (size - pos < 2)
        return false;
    const int compression = U16(data + pos);
    pos += 2;
    const std::uint64_t used = std::uint64_t(channels < 4 ? channels : 4);
    if (compression == 0)
        return size - pos >= used * w * h * std::uint64_t(depth / 8);
    if (compression != 1)
        return true; // refused by the reader itself
    // Run-length rows: a table of byte counts for every row of every channel,
    // then the rows; the reader takes the first four channels.
    const std::uint64_t table = std::uint64_t(channels) * h * 2;
    if (size - pos < table)
        return false;
    std::uint64_t rows = 0;
    const std::uint8_t* count = data + pos;
    for (std::uint64_t i = 0; i < used * h; ++i, count += 2)
        rows += U16(count);
    return size - pos - table >= rows;
}

struct FreeStb {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

} // namespace

bool DecodePsd(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error)
{
    // File header: signature, version, 6 reserved bytes, channels, height,
    // width, depth, colour mode.
    if (size < 26 || std::memcmp(data, "8BPS", 4) != 0) {
        error = kErrDamaged;
        return false;
    }
    const int version = U16(data + 4);
    const int channels = U16(data + 12);
    const std::uint32_t h = U32(data + 14), w = U32(data + 18);
    const int depth = U16(data + 22), mode = U16(data + 24);
    if (version != 1 || mode != 3 || (depth != 8 && depth != 16)) {
        error = kErrNotPicture; // large documents, other colour modes and depths
        return false;
    }
    if (channels < 1 || channels > 56) {
        error = kErrDamaged;
        return false;
    }
    if (!CheckSize(w, h, opt, error))
        return false;
    result.width = int(w);
    result.height = int(h);
    if (opt.headerOnly)
        return true;
    if (size > std::size_t(INT32_MAX)) {
        error = TooLargeText(w, h);
        return false;
    }

    if (!PictureDataComplete(data, size, channels, w, h, depth)) {
        error = kErrDamaged;
        return false;
    }
    int sw = 0, sh = 0, comps = 0;
    std::unique_ptr<stbi_uc, FreeStb> rgba(stbi_load_from_memory(data, int(size), &sw, &sh, &comps, 4));
    if (!rgba || sw != int(w) || sh != int(h)) {
        error = kErrDamaged;
        return false;
    }
    Layer& layer = result.layer;
    if (!TryReset(layer, sw, sh)) {
        error = kErrNoMemory;
        return false;
    }
    const stbi_uc* src = rgba.get();
    for (int y = 0; y < sh; ++y) {
        std::uint32_t* out = layer.bitmap.row(y);
        std::uint8_t* alpha = layer.alpha.row(y);
        for (int x = 0; x < sw; ++x, src += 4) {
            out[x] = MakePixel(src[0], src[1], src[2]);
            alpha[x] = src[3];
        }
    }
    return true;
}

bool EncodePsd(const Layer& picture, std::string& out, std::string& error)
{
    const Bitmap& bmp = picture.bitmap;
    const int w = bmp.width(), h = bmp.height();
    if (w > kPsdMaxSide || h > kPsdMaxSide) {
        error = "PSD pictures can be at most 30000 pixels wide and high.";
        return false;
    }
    const Plane* alpha = AlphaOf(picture);
    const bool withAlpha = AnyAlphaBelow(picture, 255);
    const int channels = withAlpha ? 4 : 3;
    const std::size_t plane = std::size_t(w) * std::size_t(h);

    std::string s;
    s.reserve(26 + 12 + 2 + plane * std::size_t(channels));
    s.append("8BPS", 4);
    Put16(s, 1);
    s.append(6, '\0');
    Put16(s, std::uint32_t(channels));
    Put32(s, std::uint32_t(h));
    Put32(s, std::uint32_t(w));
    Put16(s, 8);
    Put16(s, 3);  // RGB
    Put32(s, 0);  // colour mode data
    Put32(s, 0);  // image resources
    Put32(s, 0);  // layers and masks: none, the picture is flat
    Put16(s, 0);  // raw, not compressed
    const std::size_t start = s.size();
    s.resize(start + plane * std::size_t(channels));
    auto* r = reinterpret_cast<std::uint8_t*>(s.data() + start);
    std::uint8_t* g = r + plane;
    std::uint8_t* b = g + plane;
    std::uint8_t* a = withAlpha ? b + plane : nullptr;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* src = bmp.row(y);
        const std::uint8_t* srcA = withAlpha ? alpha->row(y) : nullptr;
        const std::size_t base = std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            int cr = PixelR(src[x]), cg = PixelG(src[x]), cb = PixelB(src[x]);
            if (a) {
                // The flattened picture of a transparent document is stored over
                // white, as readers expect; fully clear or opaque pixels keep
                // their colour unchanged.
                const int av = srcA[x];
                if (av != 0 && av != 255) {
                    cr = 255 - ((255 - cr) * av + 127) / 255;
                    cg = 255 - ((255 - cg) * av + 127) / 255;
                    cb = 255 - ((255 - cb) * av + 127) / 255;
                }
                a[base + x] = std::uint8_t(av);
            }
            r[base + x] = std::uint8_t(cr);
            g[base + x] = std::uint8_t(cg);
            b[base + x] = std::uint8_t(cb);
        }
    }
    out = std::move(s);
    return true;
}

} // namespace imaging::codec
