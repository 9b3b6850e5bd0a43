// Damaged, truncated, hostile and foreign data: every decoder refuses it with
// a message and leaves the caller's layer as it was.

#include "test_codecs_util.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <zlib.h>

using namespace codectest;
using imaging::PictureFormat;

namespace {

// One input that must be refused. With tooLarge set, the message must also say "too large", which
// shows that the size check refused it and not some later failure.
struct Damaged {
    std::string name;
    std::string bytes;
    bool tooLarge = false;
};

// Keeps the first n bytes; an n past the end keeps the whole string.
std::string Cut(const std::string& s, std::size_t n) { return s.substr(0, n); }

// Rewrites the size and then the checksum. With a stale CRC the decoder could refuse the chunk as
// corrupt and the size check would go untested.
std::string PngWithSize(std::string png, std::uint32_t w, std::uint32_t h)
{
    // IHDR data starts at 16; its CRC covers the type and data (12..28).
    PutBE(png, 16, w, 4);
    PutBE(png, 20, h, 4);
    // The 17 bytes are the 4 of the chunk type and the 13 of IHDR data, so the CRC itself sits at
    // 12 + 17 = 29.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    PutBE(png, 29, crc, 4);
    return png;
}

// Needs a baseline JPEG, whose frame header is marked FF C0. After the marker come two length
// bytes and one precision byte, then the height at 5 and the width at 7.
std::string JpegWithSize(std::string jpeg, int w, int h)
{
    const std::size_t sof = jpeg.find("\xFF\xC0");
    PutBE(jpeg, sof + 5, std::uint64_t(h), 2);
    PutBE(jpeg, sof + 7, std::uint64_t(w), 2);
    return jpeg;
}

// Sets the same size for the screen and for the frame, so the two do not contradict each other.
std::string GifWithSize(std::string gif, int w, int h)
{
    PutLE(gif, 6, std::uint64_t(w), 2);
    PutLE(gif, 8, std::uint64_t(h), 2);
    // The signature and screen descriptor take 13 bytes, and the low three bits of byte 10 give
    // the palette size. A value of 7 means 2^8 = 256 colours or 768 bytes, which puts the frame
    // descriptor at 781.
    const std::size_t desc = 13 + 3 * (std::size_t(1) << ((static_cast<unsigned char>(gif[10]) & 7) + 1));
    // The offset holds only if the frame follows the palette directly; an extension block in
    // between would start with '!' instead.
    EXPECT_EQ(gif[desc], ',');
    PutLE(gif, desc + 5, std::uint64_t(w), 2);
    PutLE(gif, desc + 7, std::uint64_t(h), 2);
    return gif;
}

// Works on its own copy, so calls can be nested to patch several fields and the encoded original
// stays whole for the next case.
std::string Patched(std::string s, std::size_t at, std::uint64_t v, int bytes, bool bigEndian = false)
{
    bigEndian ? PutBE(s, at, v, bytes) : PutLE(s, at, v, bytes);
    return s;
}

// An 8-bit run-length BMP of w x 1 pixels with two palette colours.
std::string Rle8Bmp(int w, const std::string& runs)
{
    std::string s(14 + 40 + 8, '\0');
    s[0] = 'B';
    s[1] = 'M';
    // The pixel offset is 62, the end of the headers and the 8-byte palette, which is where the
    // runs are appended.
    PutLE(s, 10, s.size(), 4);
    PutLE(s, 14, 40, 4);
    PutLE(s, 18, std::uint64_t(w), 4);
    PutLE(s, 22, 1, 4);
    PutLE(s, 26, 1, 2);
    PutLE(s, 28, 8, 2);
    PutLE(s, 30, 1, 4); // RLE8
    PutLE(s, 46, 2, 4); // two colours
    // Palette entry 1 becomes white; entry 0 stays black from the zero fill.
    s[54 + 4] = s[54 + 5] = s[54 + 6] = char(255);
    return s + runs;
}

// A 2 x 1 GIF whose image data is the given LZW sub-blocks.
std::string TinyGif(const std::string& lzw, bool withPalette = true)
{
    std::string s = "GIF89a";
    // The explicit lengths here and below keep the zero bytes, at which a plain literal would end.
    s += std::string("\x02\x00\x01\x00", 4);
    // 0x80 announces a global palette of two colours; with 0x00 there is none, and the frame
    // descriptor below does not bring a local one either.
    s += withPalette ? std::string("\x80\x00\x00", 3) : std::string("\x00\x00\x00", 3);
    if (withPalette)
        s += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    s += std::string("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00", 10);
    s += '\x02'; // LZW minimum code size
    s += lzw;
    s += ';';
    return s;
}

// Most cases start from a valid file and change one thing, so that the decoder gets past the
// signature and meets that fault.
std::vector<Damaged> Cases()
{
    const Layer picture = Pattern(40, 30, false);
    const std::string jpeg = Encode(PictureFormat::Jpeg, picture);
    const std::string png = Encode(PictureFormat::Png, picture);
    const std::string bmp = Encode(PictureFormat::Bmp, picture);
    const std::string gif = Encode(PictureFormat::Gif, picture);
    const std::string psd = Encode(PictureFormat::Psd, picture);

    // The PSD compression field is patched at 26 + 12: the 26-byte header, then three 4-byte
    // section lengths. This holds only while the writer leaves those sections empty.
    std::vector<Damaged> out = {
        {"empty", ""},
        {"text", "This is not a picture at all."},
        {"only the JPEG signature", "\xFF\xD8\xFF"},
        {"PNG 100000 x 100000", PngWithSize(png, 100000, 100000), true},
        {"PNG 0 wide", PngWithSize(png, 0, 30)},
        {"JPEG 60000 x 60000", JpegWithSize(jpeg, 60000, 60000), true},
        {"GIF 65535 x 65535", GifWithSize(gif, 65535, 65535), true},
        {"PSD 100000 x 100000", Patched(Patched(psd, 14, 100000, 4, true), 18, 100000, 4, true), true},
        {"PSD version 2", Patched(psd, 4, 2, 2, true)},
        {"PSD greyscale mode", Patched(psd, 24, 1, 2, true)},
        {"PSD no channels", Patched(psd, 12, 0, 2, true)},
        {"PSD unknown compression", Patched(psd, 26 + 12, 7, 2, true)},
        {"BMP 100000 x 100000", Patched(Patched(bmp, 18, 100000, 4), 22, 100000, 4), true},
        {"BMP height of -2^31", Patched(bmp, 22, 0x80000000u, 4), true},
        {"BMP negative width", Patched(bmp, 18, std::uint32_t(-40), 4)},
        {"BMP zero height", Patched(bmp, 22, 0, 4)},
        {"BMP offset past the end", Patched(bmp, 10, bmp.size() + 10, 4)},
        {"BMP offset inside the header", Patched(bmp, 10, 20, 4)},
        {"BMP header larger than the file", Patched(bmp, 14, 100000, 4)},
        {"BMP 7 bits a pixel", Patched(bmp, 28, 7, 2)},
        {"BMP bit fields on 24 bits", Patched(bmp, 30, 3, 4)},
        {"BMP embedded PNG", Patched(bmp, 30, 5, 4)},
        {"BMP palette past the end", Patched(Patched(Cut(bmp, 54 + 8), 28, 8, 2), 10, 54 + 4, 4)},
        {"BMP RLE literal past the end", Rle8Bmp(5, std::string("\x00\x05\x01\x01", 4))},
        {"BMP RLE ends before the picture", Rle8Bmp(5, std::string("\x02\x01", 2))},
        {"BMP RLE delta past the end", Rle8Bmp(5, std::string("\x00\x02\x01", 3))},
        // Clear code, then code 7 before the table holds it.
        {"GIF undefined LZW code", TinyGif(std::string("\x01\x3C\x00", 3))},
        {"GIF image data cut short", TinyGif(std::string("\x05\x44", 2))},
        {"GIF without any colour table", TinyGif(std::string("\x02\x44\x0A\x00", 4), false)},
        {"GIF without a frame", "GIF89a" + std::string("\x02\x00\x01\x00\x00\x00\x00;", 8)},
    };

    // The cuts near the end are counted from the real file size. PNG loses its 12-byte IEND, the
    // 4-byte checksum before it and one byte more; GIF loses its trailer, the block terminator and
    // one byte more.
    const struct {
        const char* name;
        const std::string* bytes;
        std::vector<std::size_t> cuts;
    } truncations[] = {
        {"JPEG", &jpeg, {2, 20, 200, jpeg.size() / 2, jpeg.size() - 40, jpeg.size() - 2}}, // last: no end marker
        {"PNG", &png, {8, 20, 40, png.size() / 2, png.size() - 17}},
        {"BMP", &bmp, {2, 20, 60, bmp.size() / 2, bmp.size() - 1}},
        {"GIF", &gif, {6, 12, 40, gif.size() / 2, gif.size() - 3}},
        {"PSD", &psd, {4, 25, 40, psd.size() / 2, psd.size() - 1}},
    };
    for (const auto& t : truncations)
        for (std::size_t n : t.cuts)
            out.push_back({std::string(t.name) + " cut at " + std::to_string(n), Cut(*t.bytes, n)});

    // A fixed seed, and a generator whose sequence the C++ standard lays down, make a failing case
    // repeatable.
    std::mt19937 random(7);
    for (const std::string magic : {"\xFF\xD8\xFF", "\x89PNG\r\n\x1A\n", "BM", "GIF89a", "8BPS"}) {
        std::string noise = magic;
        for (int i = 0; i < 400; ++i)
            noise += char(random() & 255);
        out.push_back({"random bytes after " + std::to_string(magic.size()) + "-byte signature", noise});
    }
    return out;
}

TEST(CodecDamaged, EveryDecoderRefusesAndKeepsTheLayer)
{
    for (const Damaged& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Pixels, alpha and position all differ from a fresh layer, so a decoder that resets its
        // output before failing is caught.
        Layer out = Pattern(3, 2, true);
        out.posX = -4;
        const Layer before = out;
        std::string error;
        EXPECT_FALSE(Decode(c.bytes, out, &error));
        EXPECT_FALSE(error.empty());
        if (c.tooLarge) {
            EXPECT_NE(error.find("too large"), std::string::npos) << error;
        }
        EXPECT_EQ(out.bitmap, before.bitmap);
        EXPECT_EQ(out.alpha, before.alpha);
        EXPECT_EQ(out.posX, -4);
        // A thumbnail decode takes another path through the JPEG decoder.
        EXPECT_FALSE(Decode(c.bytes, out, nullptr, 80));
    }
}

TEST(CodecDamaged, HandMadeGifControlDecodes)
{
    // The same tiny GIF with valid codes (clear, 0, 1) shows black, white:
    // the refusals above come from the codes, not from the file around them.
    Layer out;
    std::string error;
    // The codes are 3 bits wide, lowest bits first: 44 0A reads as 4 (clear), 0, 1, 5 (end).
    ASSERT_TRUE(Decode(TinyGif(std::string("\x02\x44\x0A\x00", 4)), out, &error)) << error;
    ASSERT_EQ(out.width(), 2);
    EXPECT_EQ(out.bitmap.row(0)[0], MakePixel(0, 0, 0));
    EXPECT_EQ(out.bitmap.row(0)[1], MakePixel(255, 255, 255));
}

TEST(CodecDamaged, EndMarkersMayBeMissingWhenThePixelsAreWhole)
{
    // Losing only the trailer after the pixels costs nothing: GIF ";", PNG IEND.
    const Layer picture = Pattern(40, 30, false);
    for (PictureFormat f : {PictureFormat::Gif, PictureFormat::Png}) {
        const std::string bytes = Encode(f, picture);
        Layer out;
        // An IEND chunk is 12 bytes: length, type and checksum of 4 each, with no data.
        ASSERT_TRUE(Decode(Cut(bytes, bytes.size() - (f == PictureFormat::Gif ? 1 : 12)), out));
        EXPECT_EQ(MaxColourDiff(picture, out), 0);
    }
}

} // namespace
