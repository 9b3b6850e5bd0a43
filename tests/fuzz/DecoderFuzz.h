#pragma once
// The decode options of every decoder fuzz target, and one fuzz step for a
// single-format decoder: the pixels, then the size alone.

#include "imaging/CodecsInternal.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline imaging::codec::DecodeOptions FuzzDecodeOptions(std::size_t size)
{
    // A lower cap keeps each run fast; the cap check itself is the same code.
    imaging::codec::DecodeOptions opt;
    opt.maxPixels = 1 << 20;
    opt.minSide = (size & 1) ? 80 : 0;
    // As libpng's own fuzzing does: checksums would reject nearly every
    // mutation before it reaches the decoder.
    opt.ignoreChecksums = true;
    return opt;
}

template <typename Decoder>
int FuzzDecoder(Decoder decode, const std::uint8_t* data, std::size_t size)
{
    using namespace imaging::codec;
    DecodeOptions opt = FuzzDecodeOptions(size);
    DecodeResult result;
    std::string error;
    decode(data, size, opt, result, error);
    opt.headerOnly = true;
    decode(data, size, opt, result, error);
    return 0;
}
