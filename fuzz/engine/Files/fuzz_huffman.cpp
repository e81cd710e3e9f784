// Decodes each input with the Huffman decoders (the first two bytes give the
// symbol count) and checks that encoding the input decodes back to it.

#include "SF_Codec.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (crLog_SetOutputSink(Quiet), true);
    (void)started;
    if (size < 2)
        return 0;
    const uint32_t count = (uint32_t(data[0]) << 8 | data[1]) & 0x0FFF;
    std::vector<uint8_t> out(count);
    sfHuffman_Decode(data + 2, uint32_t(size - 2), out.data(), count);
    sfHuffman_DecodeSkip(data + 2, uint32_t(size - 2), out.data(), count / 3, count);
    sfHuffman_DecodeWholeCodes(data + 2, uint32_t(size - 2), out.data(), count);

    const uint32_t length = uint32_t(size - 2);
    std::vector<uint8_t> packed(length * 5 + 512);
    const uint32_t n = sfHuffman_Encode(data + 2, length, packed.data(), uint32_t(packed.size()));
    if (n == 0)
        return 0;
    std::vector<uint8_t> back(length);
    if (sfHuffman_Decode(packed.data(), n, back.data(), length) != int32_t(length) ||
        std::memcmp(back.data(), data + 2, length) != 0)
        std::abort();
    // Decoding whole codes alone gives the input back, followed at most by the few symbols that
    // the last byte's free bits may complete.
    std::vector<uint8_t> whole(length + 8);
    const int32_t got = sfHuffman_DecodeWholeCodes(packed.data(), n, whole.data(), uint32_t(whole.size()));
    if (got < int32_t(length) || got > int32_t(length) + 7 || std::memcmp(whole.data(), data + 2, length) != 0)
        std::abort();
    return 0;
}
