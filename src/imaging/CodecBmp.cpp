// Windows bitmaps: our own reader with every offset checked against the data,
// and a 24-bit bottom-up writer.

#include "imaging/CodecsInternal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace imaging::codec {

namespace {

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int32_t S32(const std::uint8_t* p) { return std::int32_t(U32(p)); }

// One colour channel packed in a 16- or 32-bit pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0; // mask >> shift

    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    bool present() const { return max != 0; }
    int operator()(std::uint32_t px) const
    {
        if (!max)
            return 0;
        std::uint64_t v = (px & mask) >> shift;
        return int((v * 255 + max / 2) / max);
    }
};

struct Header {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t dataOffset = 0;
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    bool hasMasks = false;
};

bool ParseHeader(const std::uint8_t* data, std::size_t size, Header& hd, std::string& error)
{
    error = kErrDamaged;
    if (size < 18)
        return false;
    hd.dataOffset = U32(data + 10);
    const std::uint32_t dibSize = U32(data + 14);
    if (dibSize < 12 || dibSize > size - 14)
        return false;
    const std::uint8_t* d = data + 14;
    if (dibSize == 12) { // the old OS/2 header
        hd.width = U16(d + 4);
        hd.height = U16(d + 6);
        hd.bpp = U16(d + 10);
        hd.paletteEntrySize = 3;
    } else if (dibSize >= 40) {
        hd.width = S32(d + 4);
        hd.height = S32(d + 8);
        hd.bpp = U16(d + 14);
        hd.compression = U32(d + 16);
        hd.colorsUsed = U32(d + 32);
        if (dibSize == 64 && hd.compression >= kBitfields) {
            error = kErrNotPicture; // OS/2 Huffman and RLE24
            return false;
        }
    } else {
        return false;
    }
    hd.paletteOffset = 14 + std::size_t(dibSize);
    if (hd.compression == kBitfields || hd.compression == kAlphaBitfields) {
        if (hd.bpp != 16 && hd.bpp != 32)
            return false;
        const int count = hd.compression == kAlphaBitfields ? 4 : 3;
        if (dibSize >= 52) {
            for (int i = 0; i < 3; ++i)
                hd.masks[i] = U32(d + 40 + 4 * i);
            if (dibSize >= 56)
                hd.masks[3] = U32(d + 52);
        } else {
            // The masks follow a 40-byte header.
            if (size - hd.paletteOffset < std::size_t(count) * 4)
                return false;
            for (int i = 0; i < count; ++i)
                hd.masks[i] = U32(data + hd.paletteOffset + 4 * i);
            hd.paletteOffset += std::size_t(count) * 4;
        }
        hd.hasMasks = true;
    } else if (hd.compression == kRle8) {
        if (hd.bpp != 8)
            return false;
    } else if (hd.compression == kRle4) {
        if (hd.bpp != 4)
            return false;
    } else if (hd.compression != kRgb) {
        error = kErrNotPicture; // embedded JPEG or PNG, OS/2 formats
        return false;
    }
    if (hd.bpp != 1 && hd.bpp != 4 && hd.bpp != 8 && hd.bpp != 16 && hd.bpp != 24 && hd.bpp != 32)
        return false;
    if (hd.height < 0) {
        hd.topDown = true;
        hd.height = -hd.height;
    }
    if (hd.dataOffset < hd.paletteOffset || hd.dataOffset >= size)
        return false;
    error.clear();
    return true;
}

// Palette as ready pixels; indices past the stored palette read as black.
bool ReadPalette(const std::uint8_t* data, std::size_t size, const Header& hd, std::array<std::uint32_t, 256>& pal)
{
    pal.fill(MakePixel(0, 0, 0));
    if (hd.bpp > 8)
        return true;
    std::size_t count = std::size_t(1) << hd.bpp;
    if (hd.colorsUsed != 0 && hd.colorsUsed < count)
        count = hd.colorsUsed;
    // Some writers store a short palette without saying so: it ends where
    // the pixels begin.
    count = std::min(count, (hd.dataOffset - hd.paletteOffset) / hd.paletteEntrySize);
    if (count * hd.paletteEntrySize > size - hd.paletteOffset)
        return false;
    const std::uint8_t* p = data + hd.paletteOffset;
    for (std::size_t i = 0; i < count; ++i, p += hd.paletteEntrySize)
        pal[i] = MakePixel(p[2], p[1], p[0]);
    return true;
}

// Uncompressed rows. The data was checked to hold every row.
void ReadRows(const std::uint8_t* src, std::size_t rowBytes, const Header& hd,
              const std::array<std::uint32_t, 256>& pal, Layer& layer)
{
    const int w = int(hd.width), h = int(hd.height);
    Channel r, g, b, a;
    if (hd.hasMasks) {
        r = Channel(hd.masks[0]);
        g = Channel(hd.masks[1]);
        b = Channel(hd.masks[2]);
        a = Channel(hd.masks[3]);
    } else if (hd.bpp == 16) {
        r = Channel(0x7C00);
        g = Channel(0x03E0);
        b = Channel(0x001F);
    } else if (hd.bpp == 32) {
        r = Channel(0x00FF0000);
        g = Channel(0x0000FF00);
        b = Channel(0x000000FF);
    }
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y, src += rowBytes) {
        const int dy = hd.topDown ? y : h - 1 - y;
        std::uint32_t* out = layer.bitmap.row(dy);
        std::uint8_t* alpha = layer.alpha.row(dy);
        switch (hd.bpp) {
        case 1:
            for (int x = 0; x < w; ++x)
                out[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int x = 0; x < w; ++x)
                out[x] = pal[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            break;
        case 8:
            for (int x = 0; x < w; ++x)
                out[x] = pal[src[x]];
            break;
        case 24:
            for (int x = 0; x < w; ++x)
                out[x] = MakePixel(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 16:
        case 32:
            for (int x = 0; x < w; ++x) {
                const std::uint32_t px = hd.bpp == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
                out[x] = MakePixel(r(px), g(px), b(px));
                if (a.present()) {
                    alpha[x] = std::uint8_t(a(px));
                    anyAlpha |= alpha[x] != 0;
                }
            }
            break;
        }
    }
    // Many writers leave an alpha mask over bytes they never fill: a picture
    // whose alpha is zero everywhere is shown opaque.
    if (a.present() && !anyAlpha)
        layer.alpha.fill(255);
}

// Run-length rows (RLE8, RLE4). Pixels the runs skip keep palette colour 0.
bool ReadRle(const std::uint8_t* p, const std::uint8_t* end, const Header& hd,
             const std::array<std::uint32_t, 256>& pal, Layer& layer)
{
    const std::int64_t w = hd.width, h = hd.height;
    const bool four = hd.compression == kRle4;
    layer.bitmap.fill(pal[0]);
    std::int64_t x = 0, y = 0;
    auto put = [&](int index) {
        if (x < w && y < h) {
            const int dy = int(hd.topDown ? y : h - 1 - y);
            layer.bitmap.row(dy)[x] = pal[std::size_t(index)];
        }
        ++x;
    };
    while (y < h) {
        if (end - p < 2)
            return false;
        const int count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < w; ++i)
                put(four ? ((i & 1) ? (value & 15) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // move right and up
            if (end - p < 2)
                return false;
            x += p[0];
            y += p[1];
            p += 2;
        } else { // literal run of value pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
            const std::size_t padded = (bytes + 1) & ~std::size_t(1);
            if (std::size_t(end - p) < padded)
                return false;
            for (int i = 0; i < value && x < w; ++i)
                put(four ? ((i & 1) ? (p[i / 2] & 15) : (p[i / 2] >> 4)) : p[i]);
            p += padded;
        }
    }
    return true;
}

void Put16(std::string& s, std::size_t at, std::uint32_t v)
{
    s[at] = char(v & 255);
    s[at + 1] = char((v >> 8) & 255);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 255);
}

} // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error)
{
    Header hd;
    if (!ParseHeader(data, size, hd, error))
        return false;
    if (!CheckSize(hd.width, hd.height, opt, error))
        return false;
    result.width = int(hd.width);
    result.height = int(hd.height);
    if (opt.headerOnly)
        return true;

    std::array<std::uint32_t, 256> pal;
    if (!ReadPalette(data, size, hd, pal)) {
        error = kErrDamaged;
        return false;
    }
    const std::uint8_t* pixels = data + hd.dataOffset;
    const std::size_t available = size - hd.dataOffset;
    const bool rle = hd.compression == kRle8 || hd.compression == kRle4;
    const std::size_t rowBytes = std::size_t((hd.width * hd.bpp + 31) / 32 * 4);
    if (!rle) {
        // Every row but the last with its padding, the last at least to its final pixel.
        const std::uint64_t need = std::uint64_t(rowBytes) * std::uint64_t(hd.height - 1) +
                                   std::uint64_t((hd.width * hd.bpp + 7) / 8);
        if (need > available) {
            error = kErrDamaged;
            return false;
        }
    }
    Layer& layer = result.layer;
    if (!TryReset(layer, int(hd.width), int(hd.height))) {
        error = kErrNoMemory;
        return false;
    }
    if (rle) {
        if (!ReadRle(pixels, pixels + available, hd, pal, layer)) {
            error = kErrDamaged;
            return false;
        }
    } else {
        ReadRows(pixels, rowBytes, hd, pal, layer);
    }
    return true;
}

bool EncodeBmp(const Layer& picture, std::string& out, std::string& /*error*/)
{
    const Bitmap& bmp = picture.bitmap;
    const std::size_t w = std::size_t(bmp.width()), h = std::size_t(bmp.height());
    const std::size_t rowBytes = (w * 3 + 3) & ~std::size_t(3);
    const std::size_t headerBytes = 14 + 40;
    const std::size_t total = headerBytes + rowBytes * h; // at most 3 bytes x kMaxPixels, fits 32 bits
    std::string s(total, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, std::uint32_t(total));
    Put32(s, 10, std::uint32_t(headerBytes));
    Put32(s, 14, 40);
    Put32(s, 18, std::uint32_t(w));
    Put32(s, 22, std::uint32_t(h)); // positive: bottom-up
    Put16(s, 26, 1);
    Put16(s, 28, 24);
    Put32(s, 30, kRgb);
    Put32(s, 34, std::uint32_t(rowBytes * h));
    Put32(s, 38, 2835); // 72 dots per inch
    Put32(s, 42, 2835);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint32_t* src = bmp.row(int(h - 1 - y));
        auto* dst = reinterpret_cast<std::uint8_t*>(s.data() + headerBytes + y * rowBytes);
        for (std::size_t x = 0; x < w; ++x) {
            dst[3 * x] = std::uint8_t(PixelB(src[x]));
            dst[3 * x + 1] = std::uint8_t(PixelG(src[x]));
            dst[3 * x + 2] = std::uint8_t(PixelR(src[x]));
        }
    }
    out = std::move(s);
    return true;
}

} // namespace imaging::codec
