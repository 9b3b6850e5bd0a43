/*
 * Builds test pictures in memory, turns them into bytes and back, and compares the result with the
 * original. Pattern suits lossless formats and Blocks lossy ones; Encode and Decode skip the file
 * system, while WriteFile, ReadFile and TempDir serve the tests that need real files. PutLE and
 * PutBE alter fields inside encoded bytes without changing their length. Failures inside Encode
 * are recorded against the running test, so these helpers need GoogleTest around them.
 */
#pragma once
// Small helpers shared by the codec tests: test pictures, byte patching and a
// temporary folder.

#include "imaging/Image.h"
#include "imaging/PictureIO.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace codectest {

using imaging::Layer;
using imaging::MakePixel;

// 200 distinct colours spread over the picture so that any swapped channel,
// shifted column or flipped row shows; alpha optional, covering 0, 255 and
// values between.
inline Layer Pattern(int w, int h, bool withAlpha)
{
    Layer l;
    l.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Staying below 200 keeps the picture within a GIF palette, so it can come back
            // exactly; 255 - i alone already makes every colour distinct.
            const int i = (x * 7 + y * 13) % 200;
            l.bitmap.row(y)[x] = MakePixel(i * 37 % 256, 255 - i, (i * 11 + 90) % 256);
            if (withAlpha)
                l.alpha.row(y)[x] = std::uint8_t((x * 29 + y * 53) % 256);
        }
    // Forces both extremes into the first row, since a tiny picture might not reach them through
    // the formula.
    if (withAlpha && w >= 2) {
        l.alpha.row(0)[0] = 0;
        l.alpha.row(0)[1] = 255;
    }
    return l;
}

// Flat 16 x 16 blocks, aligned to the JPEG block grid, for lossy formats.
inline Layer Blocks(int w, int h)
{
    static const std::uint32_t colours[] = {MakePixel(200, 30, 40), MakePixel(20, 180, 60), MakePixel(40, 60, 210),
                                            MakePixel(240, 240, 240), MakePixel(10, 10, 10), MakePixel(128, 128, 0)};
    Layer l;
    l.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            l.bitmap.row(y)[x] = colours[((x / 16) + (y / 16) * 3) % 6];
    // Neighbours differ by 1 across and by 3 down: pixel (20, 17) is in block (1, 1) and takes
    // colour 1 + 3 = 4.
    return l;
}

// Largest difference of any colour channel over the pixels where keep(x, y).
template <class Keep>
int MaxColourDiff(const Layer& a, const Layer& b, Keep keep)
{
    // The walk follows the size of a, so b must be at least as large. Alpha is not compared, and
    // the result is 0 if keep accepts no pixel.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!keep(x, y))
                continue;
            const std::uint32_t p = a.bitmap.row(y)[x], q = b.bitmap.row(y)[x];
            worst = std::max({worst, std::abs(imaging::PixelR(p) - imaging::PixelR(q)),
                              std::abs(imaging::PixelG(p) - imaging::PixelG(q)),
                              std::abs(imaging::PixelB(p) - imaging::PixelB(q))});
        }
    return worst;
}
inline int MaxColourDiff(const Layer& a, const Layer& b)
{
    return MaxColourDiff(a, b, [](int, int) { return true; });
}

inline bool AllAlpha(const Layer& l, std::uint8_t v)
{
    for (int y = 0; y < l.height(); ++y)
        for (int x = 0; x < l.width(); ++x)
            if (l.alpha.row(y)[x] != v)
                return false;
    // Also reached for an empty layer, so callers check the size separately.
    return true;
}

inline std::string Encode(imaging::PictureFormat f, const Layer& l)
{
    std::string out, error;
    // A failed encode marks the test as failed but does not stop it; the caller still receives
    // whatever is in out.
    EXPECT_TRUE(imaging::EncodePicture(f, l, out, &error)) << error;
    return out;
}

// With minSide left at 0 the picture is decoded at full size.
inline bool Decode(const std::string& bytes, Layer& out, std::string* error = nullptr, int minSide = 0)
{
    return imaging::DecodePicture(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, error,
                                  minSide);
}

// Overwrites bytes in place, so at + bytes must lie within the string. 100000 in four bytes
// becomes A0 86 01 00, and 00 01 86 A0 with PutBE.
inline void PutLE(std::string& s, std::size_t at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + std::size_t(i)] = char((v >> (8 * i)) & 255);
}
inline void PutBE(std::string& s, std::size_t at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + std::size_t(i)] = char((v >> (8 * (bytes - 1 - i))) & 255);
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}
// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        // The process id separates test programs running side by side, the counter the folders
        // within one.
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("grinvale-codecs-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // An earlier process with the same id may have left its folder behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }
    // Counts the top level only: a subfolder is one entry whatever it holds.
    std::size_t entries() const
    {
        return std::size_t(std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path path_;
};

} // namespace codectest
