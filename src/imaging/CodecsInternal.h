#pragma once
// Private pieces shared by the picture codecs: decode options, the common
// error texts, the size check every decoder runs before it allocates, and the
// per-format entry points behind PictureIO.h.

#include "imaging/Image.h"
#include "imaging/PictureIO.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace imaging::codec {

inline constexpr const char* kErrNotPicture = "The file is not a picture Grinvale can read.";
inline constexpr const char* kErrDamaged = "The picture is damaged or incomplete.";
inline constexpr const char* kErrEmptyPicture = "There is no picture to save.";
inline constexpr const char* kErrNoMemory = "There is not enough memory for the picture.";

struct DecodeOptions {
    // > 0: a thumbnail decode; the cheapest size whose longer side reaches it.
    int minSide = 0;
    // Only read the size (result.width, result.height); no pixels.
    bool headerOnly = false;
    // Largest picture accepted (never above kMaxPixels).
    std::int64_t maxPixels = kMaxPixels;
#ifdef GRINVALE_FUZZING
    // Fuzz builds only: take PNG chunks whatever their CRC and zlib streams
    // whatever their Adler-32, so that mutated input reaches the decoder.
    bool ignoreChecksums = false;
#endif
};

struct DecodeResult {
    int width = 0;  // size of the stored picture (before any scaling)
    int height = 0;
    Layer layer;    // the decoded pixels (empty when headerOnly)
};

// The text for a picture refused for its size.
std::string TooLargeText(std::int64_t w, std::int64_t h);
// True when a decoder may allocate a w x h picture; otherwise error receives
// the damaged text (w or h not positive) or the too-large text.
bool CheckSize(std::int64_t w, std::int64_t h, const DecodeOptions& opt, std::string& error);
// Layer::reset that reports a failed allocation as false instead of
// throwing, for decoders that must release a library object first.
bool TryReset(Layer& layer, int w, int h, std::uint32_t fill = 0xFF000000u, std::uint8_t alphaFill = 255) noexcept;
// The layer's alpha plane when it matches the bitmap, else nullptr (opaque).
const Plane* AlphaOf(const Layer& picture);
// True when any pixel has alpha below limit.
bool AnyAlphaBelow(const Layer& picture, int limit);

// Decoders. On failure error receives a text for the user and result is
// unspecified; the public functions copy the result out only on success.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
                std::string& error);
bool DecodePng(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error);
bool DecodeGif(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error);
bool DecodePsd(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error);
// Sniffs the content and calls the matching decoder.
bool DecodeAny(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error);

// Encoders; picture is not empty. out receives the whole file.
bool EncodeJpeg(const Layer& picture, int quality, std::string& out, std::string& error);
bool EncodePng(const Layer& picture, std::string& out, std::string& error);
bool EncodeBmp(const Layer& picture, std::string& out, std::string& error);
bool EncodeGif(const Layer& picture, std::string& out, std::string& error);
bool EncodePsd(const Layer& picture, std::string& out, std::string& error);

} // namespace imaging::codec
