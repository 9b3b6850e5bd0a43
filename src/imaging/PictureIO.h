#pragma once
// Reading and writing picture files. The format is sniffed from the content
// on reading and chosen by the extension (case-insensitive) on writing.

#include "imaging/Image.h"

#include <string>

namespace imaging {

enum class PictureFormat { Unknown, Jpeg, Png, Bmp, Gif, Psd };

// Format by the file's extension (".jpg", ".jpeg", ".png", ".bmp", ".gif", ".psd").
PictureFormat FormatFromExtension(const std::string& path);
// Format by the first bytes of a file's content.
PictureFormat SniffFormat(const unsigned char* data, std::size_t size);

// Loads a picture into out (bitmap, alpha; position 0, 0). On failure out is
// left unchanged and error receives a message for the user. Refused: files
// that are no picture of ours, damaged or truncated data (a JPEG that lost
// anything of its scan data or its end marker too; a PNG or GIF missing only
// what follows the pixels still loads), and pictures over kMaxPixels or
// kMaxSide, checked before anything is allocated. Formats without alpha give
// an alpha plane of 255; a GIF's transparent colour gives alpha 0.
bool LoadPicture(const std::string& path, Layer& out, std::string* error = nullptr);
// Loads the cheapest decode whose longer side is at least minSide (JPEG uses
// the decoder's 1/2, 1/4, 1/8 scaling); never larger than the full picture.
bool LoadPictureScaled(const std::string& path, int minSide, Layer& out, std::string* error = nullptr);
// The same, also telling the size the picture is stored at (what the decode
// was scaled from): storedW x storedH, set only on success.
bool LoadPictureScaled(const std::string& path, int minSide, Layer& out, int& storedW, int& storedH,
                       std::string* error = nullptr);
// Same from memory.
bool DecodePicture(const unsigned char* data, std::size_t size, Layer& out, std::string* error = nullptr,
                   int minSide = 0);

// Writes by extension: .jpg/.jpeg JPEG quality 80, .bmp 24-bit bottom-up,
// .png (RGBA when any alpha is below 255, else RGB), .gif 256 colours (exact
// when the picture has no more; pixels with alpha below 128 become the
// transparent colour), .psd flat uncompressed RGB, or RGBA when any alpha is
// below 255 (partly transparent pixels stored over white, as the format's
// readers expect). JPEG and BMP drop the alpha. Writes a temporary file and
// renames it over the target, so a failed write never damages an existing
// file; failures give "Unable to write to <path> (<reason>)".
bool SavePicture(const std::string& path, const Layer& picture, std::string* error = nullptr);
// Encodes into memory in the given format; out is changed only on success.
bool EncodePicture(PictureFormat format, const Layer& picture, std::string& out, std::string* error = nullptr,
                   int jpegQuality = 80);

// Size of a picture file from its header (pixels are not decoded); false
// when the file is missing or not a picture.
bool PictureSize(const std::string& path, int& w, int& h, std::string* error = nullptr);

} // namespace imaging
