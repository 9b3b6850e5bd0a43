// PNG through libpng. Errors leave through png_longjmp back to the setjmp of
// the caller; every C++ object living across a setjmp is created before it.

#include "imaging/CodecsInternal.h"

#include <cstring>
#include <vector>

#include <png.h>

namespace imaging::codec {

namespace {

// Turns a PNG held in memory into a layer of opaque pixels with a separate alpha plane, and writes
// a layer out as an 8-bit RGB or RGBA PNG. libpng drives the byte traffic: it calls back into
// ReadFromMemory while decoding and WriteToString while encoding, with the source or target passed
// as its io pointer. Both directions create the libpng structs, arm setjmp, register the
// callbacks, handle the header and then the rows. Each exit after creation must destroy the
// structs itself, because no destructor does it.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing with the bytes left avoids the overflow that pos + n could have; with size 10 and
    // pos 8, a request for 4 fails because only 2 remain. png_error does not return, so the copy
    // never runs short.
    if (n > r->size - r->pos)
        png_error(png, "truncated");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

void WriteToString(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    try {
        out->append(reinterpret_cast<const char*>(data), n);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

// Must be supplied although it does nothing: given a null flush callback, libpng falls back to its
// stdio flush, which would treat the string as a FILE.
void FlushNothing(png_structp) {}

// libpng requires that this never returns. The message is dropped; the code after setjmp picks the
// user's text.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Moves the fourth byte of each BGRA pixel into the alpha plane and makes the
// pixel opaque, as our bitmaps keep colour and alpha apart.
void SplitAlpha(std::uint32_t* px, std::uint8_t* alpha, int width)
{
    for (int x = 0; x < width; ++x) {
        // Alpha has to be saved before the next line overwrites it: 0x80112233 gives alpha 0x80
        // and pixel 0xFF112233.
        alpha[x] = std::uint8_t(px[x] >> 24);
        px[x] |= 0xFF000000u;
    }
}

} // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error)
{
    MemoryReader reader{data, size, 0};
    std::vector<png_bytep> rows;
    Layer& layer = result.layer;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) {
        error = kErrNoMemory;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = kErrNoMemory;
        return false;
    }
    // Returns 0 when armed and non-zero when OnError jumps back, so any libpng failure from here
    // on ends in this branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = kErrDamaged;
        return false;
    }
    // Our own size check gives the clearer message; libpng's limits stay out of its way.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
#ifdef GRINVALE_FUZZING
    if (opt.ignoreChecksums) {
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    }
#endif
    png_set_read_fn(png, &reader, ReadFromMemory);
    // Reads up to the first image data, so size, palette and transparency are known before any
    // pixel is decoded.
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    // Runs before the casts to int and before the layer is allocated.
    if (!CheckSize(w, h, opt, error)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    result.width = int(w);
    result.height = int(h);
    if (opt.headerOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }

    // Everything to 8-bit B, G, R, A.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Scales with rounding instead of dropping the low byte: the 16-bit sample 255 becomes 1, not
    // 0.
    if (depth == 16)
        png_set_scale_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER); // only acts when there is no alpha
    const int passes = png_set_interlace_handling(png);
    // Must follow all the transforms above, as it recomputes the row layout they produce.
    png_read_update_info(png, info);
    // Guards the bitmap rows, which libpng fills without knowing their size: a width of 100 must
    // give exactly 400 bytes.
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = kErrDamaged;
        return false;
    }
    bool allocated = TryReset(layer, int(w), int(h));
    // A failed allocation is caught here so that the libpng structs are still released.
    try {
        if (passes > 1)
            rows.resize(h);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = kErrNoMemory;
        return false;
    }
    Bitmap& bmp = layer.bitmap;
    // An interlaced picture is split only after the last pass. Splitting between passes would make
    // pixels opaque early, and the next split would then read their alpha as 255. Without
    // interlacing each row is final once read.
    if (passes > 1) {
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = bmp.bytes() + std::size_t(y) * bmp.stride();
        png_read_image(png, rows.data());
        for (png_uint_32 y = 0; y < h; ++y)
            SplitAlpha(bmp.row(int(y)), layer.alpha.row(int(y)), int(w));
    } else {
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(bmp.row(int(y))), nullptr);
            SplitAlpha(bmp.row(int(y)), layer.alpha.row(int(y)), int(w));
        }
    }
    // The chunks after the pixels (text, time) are not needed.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool EncodePng(const Layer& picture, std::string& out, std::string& error)
{
    const Bitmap& bmp = picture.bitmap;
    const Plane* alpha = AlphaOf(picture);
    // One pixel below 255 is enough to store a fourth channel; the row loop then dereferences
    // alpha, so this may be true only when AlphaOf gave a plane.
    const bool withAlpha = AnyAlphaBelow(picture, 255);
    const int channels = withAlpha ? 4 : 3;
    // One buffer serves every row: 5 pixels take 15 bytes, or 20 with alpha.
    std::vector<png_byte> row(std::size_t(bmp.width()) * channels);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) {
        error = kErrNoMemory;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = kErrNoMemory;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "The PNG encoder refused the picture.";
        return false;
    }
    // Output is appended to out as it is produced, so a later failure leaves the part already
    // written.
    png_set_write_fn(png, &out, WriteToString, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(bmp.width()), png_uint_32(bmp.height()), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bmp.height(); ++y) {
        const std::uint32_t* src = bmp.row(y);
        const std::uint8_t* a = withAlpha ? alpha->row(y) : nullptr;
        png_byte* dst = row.data();
        for (int x = 0; x < bmp.width(); ++x) {
            *dst++ = png_byte(PixelR(src[x]));
            *dst++ = png_byte(PixelG(src[x]));
            *dst++ = png_byte(PixelB(src[x]));
            // Alpha goes last, matching the R, G, B, A order of the declared colour type.
            if (a)
                *dst++ = a[x];
        }
        png_write_row(png, row.data());
    }
    // Writes the closing chunk, without which the file would be incomplete.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace imaging::codec
