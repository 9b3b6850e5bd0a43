// Feeds arbitrary bytes to the PNG decoder: the pixels, then the size alone.

#include "DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzDecoder(imaging::codec::DecodePng, data, size);
}
