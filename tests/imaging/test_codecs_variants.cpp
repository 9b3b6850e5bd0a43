// Pictures our writers never make but other programs do: JPEG colour spaces
// and progressive scans, every PNG pixel layout, the BMP layouts and GIF
// interlacing and frame placement. Each is built here with the format's own
// library or by hand.

#include "test_codecs_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

using namespace codectest;

namespace {

// Expected pixels, top row first, as 0xAARRGGBB.
void ExpectPixels(const Layer& got, int w, int h, const std::vector<std::uint32_t>& argb)
{
    // A fatal assertion leaves just this helper, so a wrong size is reported once, the loops below
    // don't read outside the planes, and the calling test goes on. argb must hold w * h entries.
    ASSERT_EQ(got.width(), w);
    ASSERT_EQ(got.height(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t want = argb[std::size_t(y * w + x)];
            // Colour and opacity are checked apart: the bitmap's top byte must be 0xFF whatever
            // the alpha. A want of 0x8000FF00 asks for 0xFF00FF00 in the bitmap and 0x80 in the
            // alpha plane. Colour counts even where alpha is 0.
            EXPECT_EQ(got.bitmap.row(y)[x], want | 0xFF000000u) << "pixel " << x << "," << y;
            EXPECT_EQ(got.alpha.row(y)[x], want >> 24) << "alpha " << x << "," << y;
        }
}

// ---- JPEG ----

int ChannelDiff(std::uint32_t p, std::uint32_t q)
{
    using namespace imaging;
    // The largest of the three differences, not their sum, so a limit set by a caller holds for
    // red, green and blue separately.
    return std::max({std::abs(PixelR(p) - PixelR(q)), std::abs(PixelG(p) - PixelG(q)), std::abs(PixelB(p) - PixelB(q))});
}

// Compresses interleaved 8-bit samples, w * comps bytes a row without padding, into a JPEG held in
// a string. The order of the libjpeg calls matters, because later settings build on, or overwrite,
// earlier ones. adobeMarker has an effect for CMYK input only.
std::string CompressJpeg(int w, int h, J_COLOR_SPACE space, int comps, const std::vector<std::uint8_t>& samples,
                         bool progressive, bool adobeMarker)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    // Starting from a null buffer and size 0, libjpeg allocates the memory and may replace it as
    // the output grows. Pointer and size are final once jpeg_finish_compress has run, and freeing
    // the buffer is left to this function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = comps;
    c.in_color_space = space;
    // The defaults are derived from in_color_space, which must therefore be set before this call.
    // RGB input is stored as YCbCr, greyscale as one component.
    jpeg_set_defaults(&c);
    // Quality 95 keeps the rounding of the coefficients small enough for the narrow colour
    // tolerance in the test.
    jpeg_set_quality(&c, 95, TRUE);
    if (space == JCS_CMYK) {
        jpeg_set_colorspace(&c, JCS_CMYK);
        // jpeg_set_colorspace turns the Adobe marker on for CMYK, so the flag has to be written
        // after it. In the opposite order the plain CMYK case would carry the marker too.
        c.write_Adobe_marker = adobeMarker;
    }
    // The scan script depends on the number of components and the stored colour space, so it comes
    // after both are settled.
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the row.
    // With w = 32 and 4 components, row 3 starts at sample 3 * 128 = 384.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(c.next_scanline) * std::size_t(w * comps));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Destroying the compressor doesn't release the memory destination's buffer, so it can still
    // be copied here and is freed afterwards.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

struct JpegCase {
    const char* name;
    J_COLOR_SPACE space;
    bool progressive;
    bool adobeMarker;
    std::vector<std::uint8_t> left, right; // samples of the two 16 x 16 halves
    // Expected colours as 0xRRGGBB without alpha; ChannelDiff compares just the three colour
    // channels.
    std::uint32_t leftRgb, rightRgb;
};

// Each ink is expected to give (255 - ink) * (255 - k) / 255. For m = 100 and k = 50 that is 155 *
// 205 / 255 = 124.6, rounded to 125 (0x7D). The Adobe rows hold 255 minus the plain inks, so (0,
// 100, 200, 50) becomes (255, 155, 55, 205) and must decode to the same colour.
TEST(CodecVariants, JpegColourSpacesAndScans)
{
    // CMYK inks (c, m, y, k) = (0, 100, 200, 50) and (200, 0, 0, 0) give
    // RGB (205, 125, 44) and (55, 255, 255); Adobe files store inks inverted.
    const JpegCase cases[] = {
        {"baseline RGB", JCS_RGB, false, false, {200, 30, 40}, {20, 180, 60}, 0xC81E28, 0x14B43C},
        {"progressive RGB", JCS_RGB, true, false, {200, 30, 40}, {20, 180, 60}, 0xC81E28, 0x14B43C},
        {"greyscale", JCS_GRAYSCALE, false, false, {70}, {230}, 0x464646, 0xE6E6E6},
        {"progressive greyscale", JCS_GRAYSCALE, true, false, {70}, {230}, 0x464646, 0xE6E6E6},
        {"CMYK Adobe inverted", JCS_CMYK, false, true, {255, 155, 55, 205}, {55, 255, 255, 255}, 0xCD7D2C, 0x37FFFF},
        {"CMYK plain", JCS_CMYK, false, false, {0, 100, 200, 50}, {200, 0, 0, 0}, 0xCD7D2C, 0x37FFFF},
        {"CMYK progressive", JCS_CMYK, true, true, {255, 155, 55, 205}, {55, 255, 255, 255}, 0xCD7D2C, 0x37FFFF},
    };
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The length of left sets the component count, so left and right need equal lengths that
        // fit the colour space. The edge at x = 16 falls on a block boundary even with chroma
        // halved both ways, so no block mixes the two colours.
        const int w = 32, h = 16, comps = int(c.left.size());
        std::vector<std::uint8_t> samples;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                samples.insert(samples.end(), (x < 16 ? c.left : c.right).begin(), (x < 16 ? c.left : c.right).end());
        const std::string bytes = CompressJpeg(w, h, c.space, comps, samples, c.progressive, c.adobeMarker);
        for (int minSide : {0, 1}) { // full and 1/8 thumbnail
            Layer out;
            std::string error;
            ASSERT_TRUE(Decode(bytes, out, &error, minSide)) << error;
            ASSERT_EQ(out.width(), minSide ? 4 : 32);
            // The probes sit in the middle of each half, away from the edge where chroma smoothing
            // may blend the colours: columns 8 and 24 at full size, 1 and 3 in the 4-pixel-wide
            // thumbnail.
            const int mid = out.height() / 2;
            EXPECT_LE(ChannelDiff(out.bitmap.row(mid)[out.width() / 4], c.leftRgb), 5) << "thumbnail " << minSide;
            EXPECT_LE(ChannelDiff(out.bitmap.row(mid)[out.width() * 3 / 4], c.rightRgb), 5) << "thumbnail " << minSide;
            EXPECT_TRUE(AllAlpha(out, 255));
        }
    }
}

// ---- PNG ----

struct PngSpec {
    int colorType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    // One alpha per palette entry, from index 0. The list may be shorter than the palette; entries
    // beyond it are opaque.
    std::vector<png_byte> paletteAlpha;
    // Grey value to be marked transparent, in the picture's own sample depth; -1 means no key.
    int greyKey = -1;
};

// Writes rows as they stand, so they must already be packed for the given colour type and depth:
// leftmost pixel in the high bits, 16-bit samples high byte first. There must be h rows, each long
// enough for w pixels.
std::string WritePng(int w, int h, const PngSpec& spec, const std::vector<std::vector<png_byte>>& rows)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // ADD_FAILURE records the failure without returning, which GoogleTest's fatal assertions
        // can't do in a function that returns a value.
        ADD_FAILURE() << "libpng refused the test picture";
        return {};
    }
    // The output string travels as libpng's io pointer. The empty flush function is needed: with a
    // null one libpng falls back to its stdio flush, which takes that pointer for a FILE*.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        [](png_structp) {});
    // The header values come first because libpng checks the palette and transparency against
    // them.
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), spec.depth, spec.colorType,
                 spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    png_color_16 key{};
    // With no key, -1 wraps to 65535 here, but &key is passed on only when greyKey is 0 or more.
    key.gray = png_uint_16(spec.greyKey);
    if (!spec.paletteAlpha.empty() || spec.greyKey >= 0)
        png_set_tRNS(png, info, spec.paletteAlpha.empty() ? nullptr : spec.paletteAlpha.data(),
                     int(spec.paletteAlpha.size()), spec.greyKey >= 0 ? &key : nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& r : rows)
        pointers.push_back(const_cast<png_bytep>(r.data()));
    // png_write_image runs all the interlace passes itself, so interlaced pictures are also given
    // as whole rows in normal order.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Built {
    std::string bytes;
    int w, h;
    std::vector<std::uint32_t> argb;
};

TEST(CodecVariants, PngPixelLayouts)
{
    // The cases are functions, so a picture is built inside the loop under its SCOPED_TRACE and a
    // failure in WritePng carries the case's name.
    const std::vector<std::pair<const char*, std::function<Built()>>> cases = {
        {"4-bit palette with transparency",
         [] {
             PngSpec s;
             s.colorType = PNG_COLOR_TYPE_PALETTE;
             s.depth = 4;
             s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
             // Two alphas for three colours: index 2 has none and must come out opaque.
             s.paletteAlpha = {0, 128};
             // indices (x + y) % 3, two a byte
             const std::vector<std::vector<png_byte>> rows = {{0x01, 0x20, 0x10}, {0x12, 0x01, 0x20}};
             // Bytes 0x01, 0x20, 0x10 hold the indices 0, 1, 2, 0, 1; the last half byte is
             // filler. Index 0 keeps its red under alpha 0, hence 0x00FF0000.
             return Built{WritePng(5, 2, s, rows), 5, 2,
                          {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x00FF0000, 0x8000FF00,
                           0x8000FF00, 0xFF0000FF, 0x00FF0000, 0x8000FF00, 0xFF0000FF}};
         }},
        {"1-bit grey",
         [] {
             PngSpec s;
             s.colorType = PNG_COLOR_TYPE_GRAY;
             s.depth = 1;
             // 0xA0 starts with bits 101 and 0x40 with 010. A set bit must be scaled up to 255,
             // not left as 1.
             const std::vector<std::vector<png_byte>> rows = {{0xA0}, {0x40}};
             return Built{WritePng(3, 2, s, rows), 3, 2,
                          {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}};
         }},
        {"grey with alpha",
         [] {
             PngSpec s;
             s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
             // Pairs of grey and alpha: 60, 7 gives 0x073C3C3C. The pair 180, 0 shows that colour
             // is neither dropped nor multiplied by alpha.
             const std::vector<std::vector<png_byte>> rows = {{0, 255, 60, 7, 120, 100}, {180, 0, 240, 255, 1, 9}};
             return Built{WritePng(3, 2, s, rows), 3, 2,
                          {0xFF000000, 0x073C3C3C, 0x64787878, 0x00B4B4B4, 0xFFF0F0F0, 0x09010101}};
         }},
        {"16-bit RGB",
         [] {
             PngSpec s;
             s.depth = 16;
             // each 8-bit value v stored as v * 257
             const std::vector<std::vector<png_byte>> rows = {{0x12, 0x12, 0x80, 0x80, 0xFF, 0xFF, 0, 0, 1, 1, 2, 2}};
             // With both bytes of a sample equal, dropping the low byte and scaling with rounding
             // give the same result, so either conversion passes.
             return Built{WritePng(2, 1, s, rows), 2, 1, {0xFF1280FF, 0xFF000102}};
         }},
        {"grey with a transparent key",
         [] {
             PngSpec s;
             s.colorType = PNG_COLOR_TYPE_GRAY;
             s.greyKey = 77;
             // The neighbours 78 and 76 must stay opaque, so the key has to match exactly.
             const std::vector<std::vector<png_byte>> rows = {{77, 78, 76}};
             return Built{WritePng(3, 1, s, rows), 3, 1, {0x004D4D4D, 0xFF4E4E4E, 0xFF4C4C4C}};
         }},
        {"interlaced RGBA",
         [] {
             // 9 x 9 reaches every pass of the interlacing.
             PngSpec s;
             s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
             s.interlace = true;
             const Layer p = Pattern(9, 9, true);
             std::vector<std::vector<png_byte>> rows(9);
             std::vector<std::uint32_t> argb;
             for (int y = 0; y < 9; ++y)
                 for (int x = 0; x < 9; ++x) {
                     const std::uint32_t px = p.bitmap.row(y)[x];
                     const std::uint8_t a = p.alpha.row(y)[x];
                     rows[std::size_t(y)].insert(rows[std::size_t(y)].end(),
                                                 {png_byte(imaging::PixelR(px)), png_byte(imaging::PixelG(px)),
                                                  png_byte(imaging::PixelB(px)), a});
                     // The bitmap's own top byte is replaced by the alpha plane's value, the form
                     // ExpectPixels takes apart again.
                     argb.push_back((px & 0xFFFFFFu) | (std::uint32_t(a) << 24));
                 }
             return Built{WritePng(9, 9, s, rows), 9, 9, argb};
         }},
    };
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        const Built b = build();
        Layer out;
        std::string error;
        ASSERT_TRUE(Decode(b.bytes, out, &error)) << error;
        ExpectPixels(out, b.w, b.h, b.argb);
    }
}

// ---- BMP ----

// A bitmap file around hand-packed pixel rows. dib 12 is the old OS/2
// header, 40 the usual one (masks follow it), 108 the one with masks inside.
std::string BuildBmp(int dib, int w, int h, int bpp, std::uint32_t compression, const std::vector<std::uint32_t>& palette,
                     const std::vector<std::uint32_t>& masks, const std::string& pixels, std::uint32_t colorsUsed = 0)
{
    // The 12-byte header goes with 3-byte palette entries, the others with 4-byte ones whose last
    // byte stays 0.
    const std::size_t entry = dib == 12 ? 3 : 4;
    const std::size_t maskBytes = dib == 40 ? masks.size() * 4 : 0;
    // Where the pixels start. The 5-6-5 case has three masks and no palette: 14 + 40 + 12 = 66.
    // With the 108-byte header the masks already lie inside dib and add nothing.
    const std::size_t offset = 14 + std::size_t(dib) + maskBytes + palette.size() * entry;
    // Fields not written below, such as the image size and the resolution, stay 0.
    std::string s(offset, '\0');
    s[0] = 'B';
    s[1] = 'M';
    PutLE(s, 2, offset + pixels.size(), 4);
    PutLE(s, 10, offset, 4);
    PutLE(s, 14, std::uint64_t(dib), 4);
    if (dib == 12) {
        PutLE(s, 18, std::uint64_t(w), 2);
        PutLE(s, 20, std::uint64_t(h), 2);
        PutLE(s, 22, 1, 2);
        PutLE(s, 24, std::uint64_t(bpp), 2);
    } else {
        PutLE(s, 18, std::uint32_t(w), 4);
        // A negative height marks rows stored top first; -2 is written as 0xFFFFFFFE.
        PutLE(s, 22, std::uint32_t(h), 4);
        PutLE(s, 26, 1, 2);
        PutLE(s, 28, std::uint64_t(bpp), 2);
        PutLE(s, 30, compression, 4);
        // Zero stands for the full table of the depth, 16 entries at 4 bits, even where palette
        // holds fewer.
        PutLE(s, 46, colorsUsed, 4);
        for (std::size_t i = 0; i < masks.size(); ++i)
            PutLE(s, 14 + 40 + 4 * i, masks[i], 4); // after the 40-byte header or inside a larger one
    }
    std::size_t at = 14 + std::size_t(dib) + maskBytes;
    for (std::uint32_t c : palette) {
        // Palette colours come in as 0xRRGGBB and are stored blue first, so 0xFF0000 becomes 0, 0,
        // 255.
        s[at] = char(c & 255);
        s[at + 1] = char((c >> 8) & 255);
        s[at + 2] = char((c >> 16) & 255);
        at += entry;
    }
    return s + pixels;
}

// Takes ints so that values above 127 can be listed without a narrowing error; each is cut to one
// byte.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

TEST(CodecVariants, BmpLayouts)
{
    constexpr std::uint32_t K = 0xFF000000, W = 0xFFFFFFFF, R = 0xFFFF0000, G = 0xFF00FF00, Bl = 0xFF0000FF;
    const std::vector<std::uint32_t> rgb = {0xFF0000, 0x00FF00, 0x0000FF};
    const std::vector<std::uint32_t> krgb = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const struct {
        const char* name;
        // Uncompressed rows are padded to 4 bytes, and a positive height puts the bottom row
        // first. In the 1-bit case 0x40 (010) is thus the lower row and 0xA0 (101) the upper.
        std::string bytes;
        // The decoded size, so h is positive even where BuildBmp was given a negative height.
        int w, h;
        // Top row first, whatever the storage order. Some values fix an edge case: index 5 in a
        // three-colour palette gives black, 16 of 31 in a 5-bit channel gives 0x84, and 32 of 63
        // in a 6-bit one gives 0x82. An alpha channel that is 0 throughout counts as opaque, while
        // a single nonzero alpha makes the zeros real.
        std::vector<std::uint32_t> argb;
    } cases[] = {
        {"1 bit, bottom-up", BuildBmp(40, 3, 2, 1, 0, {0x000000, 0xFFFFFF}, {}, B({0x40, 0, 0, 0, 0xA0, 0, 0, 0})), 3, 2,
         {W, K, W, K, W, K}},
        {"4 bits, top-down", BuildBmp(40, 3, -2, 4, 0, krgb, {}, B({0x12, 0x30, 0, 0, 0x30, 0x10, 0, 0})), 3, 2,
         {R, G, Bl, Bl, K, R}},
        {"8 bits, short palette", BuildBmp(40, 3, 2, 8, 0, rgb, {}, B({5, 0, 1, 0, 2, 1, 0, 0}), 3), 3, 2,
         {Bl, G, R, K, R, G}},
        {"16 bits 5-5-5", BuildBmp(40, 3, -2, 16, 0, {}, {}, B({0, 0x7C, 0xE0, 3, 0x1F, 0, 0, 0, 0xFF, 0x7F, 0, 0, 0x10, 0x42, 0, 0})),
         3, 2, {R, G, Bl, W, K, 0xFF848484}},
        {"16 bits 5-6-5 bit fields",
         BuildBmp(40, 3, -2, 16, 3, {}, {0xF800, 0x07E0, 0x001F},
                  B({0, 0xF8, 0xE0, 0x07, 0, 0x04, 0, 0, 0xFF, 0xFF, 0, 0, 0x1F, 0, 0, 0})),
         3, 2, {R, G, 0xFF008200, W, K, Bl}},
        {"24 bits, top-down",
         BuildBmp(40, 3, -2, 24, 0, {}, {},
                  B({30, 20, 10, 60, 50, 40, 90, 80, 70, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0})),
         3, 2, {0xFF0A141E, 0xFF28323C, 0xFF46505A, 0xFF010203, 0xFF040506, 0xFF070809}},
        {"32 bits, fourth byte unused", BuildBmp(40, 2, 1, 32, 0, {}, {}, B({10, 20, 30, 0, 40, 50, 60, 128})), 2, 1,
         {0xFF1E140A, 0xFF3C3228}},
        {"32 bits with an alpha mask",
         BuildBmp(108, 2, 1, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, B({10, 20, 30, 0, 40, 50, 60, 128})), 2, 1,
         {0x001E140A, 0x803C3228}},
        {"32 bits with an alpha mask never filled",
         BuildBmp(108, 2, 1, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, B({10, 20, 30, 0, 40, 50, 60, 0})), 2, 1,
         {0xFF1E140A, 0xFF3C3228}},
        // Bottom row: three red by a run; a delta skips the middle row and two
        // pixels; then two green. Pixels never painted keep colour 0.
        {"RLE8 runs, delta, end of line",
         BuildBmp(40, 4, 3, 8, 1, krgb, {}, B({3, 1, 0, 0, 0, 2, 2, 1, 2, 2, 0, 1})), 4, 3,
         {K, K, G, G, K, K, K, K, R, R, R, K}},
        {"RLE8 literal with padding",
         BuildBmp(40, 4, 1, 8, 1, krgb, {}, B({0, 3, 2, 1, 2, 0, 0, 1})), 4, 1, {G, R, G, K}},
        {"RLE4 run and literal", BuildBmp(40, 6, 1, 4, 2, krgb, {}, B({3, 0x12, 0, 3, 0x21, 0x20, 0, 1})), 6, 1,
         {R, G, R, G, R, G}},
        {"OS/2 header", BuildBmp(12, 2, 1, 8, 0, {0xFF0000, 0x0000FF}, {}, B({1, 0, 0, 0})), 2, 1, {Bl, R}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer out;
        std::string error;
        ASSERT_TRUE(Decode(c.bytes, out, &error)) << error;
        ExpectPixels(out, c.w, c.h, c.argb);
    }
}

// ---- GIF ----

std::string WriteGif(int screenW, int screenH, int left, int top, int w, int h, bool interlace, bool localMap,
                     int transparent, const std::vector<std::vector<GifPixelType>>& rows)
{
    const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // giflib accepts only a power of two as the colour count. The map stays ours and is freed at
    // the end, whether it served as the screen's or the frame's.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), std::size_t(n));
            // giflib takes a count smaller than n as a write error.
            return n;
        },
        &err);
    // The version goes out with the screen description, so it must be chosen before that. The
    // transparency extension belongs to GIF89a.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenW, screenH, 2, 0, localMap ? nullptr : map);
    // A graphics control block applies to the image that follows, so it has to be written before
    // the image description.
    if (transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, left, top, w, h, interlace, localMap ? map : nullptr);
    std::vector<int> order;
    // giflib only sets the interlace flag and writes lines in the order it gets them, so the four
    // passes are laid out here. For h = 11 the order is 0, 8, then 4, then 2, 6, 10, then 1, 3, 5,
    // 7, 9.
    if (interlace) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < h; y += step[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < h; ++y)
            order.push_back(y);
    }
    for (int y : order)
        EGifPutLine(gif, const_cast<GifPixelType*>(rows[std::size_t(y)].data()), w);
    // Closing writes the end of the file and releases gif; out is complete only after this.
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

TEST(CodecVariants, GifInterlacedAndPlacedFrames)
{
    constexpr std::uint32_t K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, Bl = 0xFF0000FF, Clear = 0x00000000;
    // Interlaced 1 x 11: row y has colour y % 4, so a row stored in the wrong
    // place shows.
    const std::uint32_t byIndex[4] = {K, R, G, Bl};
    std::vector<std::vector<GifPixelType>> tall;
    std::vector<std::uint32_t> tallWant;
    // Read without undoing the interlacing, the colours would run 0, 0, 0, 2, 2, 2, 1, 3, 1, 3, 1
    // instead of 0, 1, 2, 3 repeated, so the mistake shows from the second row on.
    for (int y = 0; y < 11; ++y) {
        tall.push_back({GifPixelType(y % 4)});
        tallWant.push_back(byIndex[y % 4]);
    }
    const struct {
        const char* name;
        std::string bytes;
        int w, h;
        // In the placed case the frame covers entries 5, 6, 9 and 10 of the 4-wide screen. Entry 5
        // is the transparent colour and keeps its red under alpha 0, while unpainted pixels are
        // black under alpha 0.
        std::vector<std::uint32_t> argb;
    } cases[] = {
        {"interlaced", WriteGif(1, 11, 0, 0, 1, 11, true, false, -1, tall), 1, 11, tallWant},
        // A 2 x 2 frame at (1, 1) of a 4 x 3 screen with its own colours;
        // colour 1 transparent; the rest of the screen is not painted.
        {"placed frame with a transparent colour", WriteGif(4, 3, 1, 1, 2, 2, false, true, 1, {{1, 2}, {3, 0}}), 4, 3,
         {Clear, Clear, Clear, Clear, Clear, 0x00FF0000, G, Clear, Clear, Bl, K, Clear}},
        // A frame reaching past a smaller screen widens the picture.
        {"frame larger than the screen", WriteGif(1, 1, 0, 0, 2, 1, false, false, -1, {{2, 3}}), 2, 1, {G, Bl}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer out;
        std::string error;
        ASSERT_TRUE(Decode(c.bytes, out, &error)) << error;
        ExpectPixels(out, c.w, c.h, c.argb);
    }
}

} // namespace
