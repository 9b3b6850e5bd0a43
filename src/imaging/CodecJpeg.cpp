// JPEG through libjpeg-turbo. Errors leave through our own error manager
// (longjmp back to the caller of the library), never through exit().
//
// Every C++ object that lives across a setjmp below is created before it, so
// a longjmp never skips a destructor.

#include "imaging/CodecsInternal.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace imaging::codec {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool hitEnd = false; // the data ended before the picture did
};

[[noreturn]] void OnError(j_common_ptr cinfo)
{
    auto* em = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(em->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    auto* em = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF)
        em->hitEnd = true;
    cinfo->err->num_warnings++;
}

void Silent(j_common_ptr) {}

void InstallErrorManager(ErrorManager& em)
{
    jpeg_std_error(&em.pub);
    em.pub.error_exit = OnError;
    em.pub.emit_message = OnMessage;
    em.pub.output_message = Silent;
}

// Denominator (8, 4, 2 or 1) of the cheapest scaled decode whose longer side
// is at least minSide.
unsigned ScaleDenominator(unsigned w, unsigned h, int minSide)
{
    if (minSide <= 0)
        return 1;
    unsigned longer = std::max(w, h);
    for (unsigned denom : {8u, 4u, 2u}) {
        if ((longer + denom - 1) / denom >= unsigned(minSide))
            return denom;
    }
    return 1;
}

inline std::uint8_t Mul255(unsigned a, unsigned b)
{
    unsigned t = a * b + 128;
    return std::uint8_t((t + (t >> 8)) >> 8);
}

// CMYK rows to our pixels. Files with an Adobe marker store the inks
// inverted (0 = full ink), as Photoshop writes them.
void CmykToPixels(const std::uint8_t* src, std::uint32_t* dst, unsigned width, bool inverted)
{
    for (unsigned x = 0; x < width; ++x, src += 4) {
        unsigned c = src[0], m = src[1], y = src[2], k = src[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        dst[x] = MakePixel(Mul255(c, k), Mul255(m, k), Mul255(y, k));
    }
}

// Destination manager that appends to a std::string.
struct StringDestination {
    jpeg_destination_mgr pub;
    std::string* out;
    JOCTET buffer[1 << 16];
};

void DestInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<StringDestination*>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}

boolean DestEmpty(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<StringDestination*>(cinfo->dest);
    try {
        d->out->append(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer);
    } catch (...) {
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
    return TRUE;
}

void DestTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<StringDestination*>(cinfo->dest);
    try {
        d->out->append(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer - d->pub.free_in_buffer);
    } catch (...) {
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
}

} // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
                std::string& error)
{
    jpeg_decompress_struct cinfo;
    ErrorManager em;
    std::vector<JSAMPROW> rows;
    std::vector<std::uint8_t> cmyk;
    Layer& layer = result.layer;

    std::memset(&cinfo, 0, sizeof cinfo);
    InstallErrorManager(em);
    cinfo.err = &em.pub;
    if (setjmp(em.jump)) {
        jpeg_destroy_decompress(&cinfo);
        error = kErrDamaged;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Progressive files keep every coefficient in memory; with ten components
    // a header could ask for far more than the picture itself needs. Past
    // this budget the library refuses instead of allocating.
    cinfo.mem->max_memory_to_use = long(std::max<std::int64_t>(std::int64_t(64) << 20, opt.maxPixels * 8));
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);

    if (!CheckSize(cinfo.image_width, cinfo.image_height, opt, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    result.width = int(cinfo.image_width);
    result.height = int(cinfo.image_height);
    if (opt.headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }

    const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = isCmyk ? JCS_CMYK : JCS_EXT_BGRA; // BGRA sets the fourth byte to 255
    cinfo.scale_num = 1;
    cinfo.scale_denom = ScaleDenominator(cinfo.image_width, cinfo.image_height, opt.minSide);
    if (opt.minSide > 0) {
        // Thumbnails: the fast integer transform and plain upsampling.
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        cinfo.do_block_smoothing = FALSE;
    }
    jpeg_calc_output_dimensions(&cinfo);
    const unsigned outW = cinfo.output_width, outH = cinfo.output_height;
    if (!SizeAllowed(outW, outH) || outW == 0 || outH == 0) {
        jpeg_destroy_decompress(&cinfo);
        error = kErrDamaged;
        return false;
    }
    bool allocated = TryReset(layer, int(outW), int(outH));
    try {
        const unsigned rowCount = isCmyk ? unsigned(std::max(1, cinfo.rec_outbuf_height)) : outH;
        rows.resize(rowCount);
        if (isCmyk)
            cmyk.resize(std::size_t(outW) * 4 * rowCount);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        jpeg_destroy_decompress(&cinfo);
        error = kErrNoMemory;
        return false;
    }

    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != outW || cinfo.output_height != outH) {
        jpeg_destroy_decompress(&cinfo);
        error = kErrDamaged;
        return false;
    }
    const unsigned band = std::max(1, cinfo.rec_outbuf_height);
    if (isCmyk) {
        if (band > rows.size()) {
            jpeg_destroy_decompress(&cinfo);
            error = kErrDamaged;
            return false;
        }
        for (unsigned i = 0; i < band; ++i)
            rows[i] = cmyk.data() + std::size_t(outW) * 4 * i;
    } else {
        for (unsigned y = 0; y < outH; ++y)
            rows[y] = reinterpret_cast<JSAMPROW>(layer.bitmap.row(int(y)));
    }
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < outH && !em.hitEnd) {
        const unsigned y0 = cinfo.output_scanline;
        if (isCmyk) {
            unsigned n = jpeg_read_scanlines(&cinfo, rows.data(), band);
            for (unsigned i = 0; i < n; ++i)
                CmykToPixels(rows[i], layer.bitmap.row(int(y0 + i)), outW, inverted);
        } else {
            jpeg_read_scanlines(&cinfo, rows.data() + y0, outH - y0);
        }
    }
    // A file that ends early is refused, not shown with grey rows.
    const bool truncated = em.hitEnd;
    jpeg_destroy_decompress(&cinfo);
    if (truncated) {
        error = kErrDamaged;
        return false;
    }
    return true;
}

bool EncodeJpeg(const Layer& picture, int quality, std::string& out, std::string& error)
{
    jpeg_compress_struct cinfo;
    ErrorManager em;
    std::vector<StringDestination> dest(1);
    std::vector<JSAMPROW> rows;

    std::memset(&cinfo, 0, sizeof cinfo);
    InstallErrorManager(em);
    cinfo.err = &em.pub;
    if (setjmp(em.jump)) {
        const bool noMemory = em.pub.msg_code == JERR_OUT_OF_MEMORY;
        jpeg_destroy_compress(&cinfo);
        error = noMemory ? kErrNoMemory : "The JPEG encoder refused the picture.";
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest[0].out = &out;
    dest[0].pub.init_destination = DestInit;
    dest[0].pub.empty_output_buffer = DestEmpty;
    dest[0].pub.term_destination = DestTerm;
    cinfo.dest = &dest[0].pub;

    const Bitmap& bmp = picture.bitmap;
    cinfo.image_width = JDIMENSION(bmp.width());
    cinfo.image_height = JDIMENSION(bmp.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    try {
        rows.resize(std::size_t(bmp.height()));
    } catch (const std::bad_alloc&) {
        jpeg_destroy_compress(&cinfo);
        error = kErrNoMemory;
        return false;
    }
    for (int y = 0; y < bmp.height(); ++y)
        rows[std::size_t(y)] = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(bmp.row(y)));
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned y = cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, rows.data() + y, cinfo.image_height - y);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace imaging::codec
