// Feeds arbitrary bytes to the decoder that sniffs the format from the content.

#include "imaging/CodecsInternal.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace imaging::codec;
    // A lower cap keeps each run fast; the cap check itself is the same code.
    DecodeOptions opt;
    opt.maxPixels = 1 << 20;
    opt.minSide = (size & 1) ? 80 : 0;
    // As libpng's own fuzzing does: checksums would reject nearly every
    // mutation before it reaches the decoder.
    opt.ignoreChecksums = true;
    DecodeResult result;
    std::string error;
    if (!DecodeAny(data, size, opt, result, error) && error.empty())
        __builtin_trap(); // every refusal carries a message
    if (result.layer.alpha.width() != result.layer.bitmap.width())
        __builtin_trap();
    return 0;
}
