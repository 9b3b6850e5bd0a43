// Feeds arbitrary bytes to the decoder that sniffs the format from the content.

#include "DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace imaging::codec;
    const DecodeOptions opt = FuzzDecodeOptions(size);
    DecodeResult result;
    std::string error;
    if (!DecodeAny(data, size, opt, result, error) && error.empty())
        __builtin_trap(); // every refusal carries a message
    if (result.layer.alpha.width() != result.layer.bitmap.width())
        __builtin_trap();
    return 0;
}
