// Decompresses each input with the LZ decoder (the first two bytes give the
// output room) and checks that compressing the input decompresses back to it.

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
    static bool started = (crLog_SetOutputSink(Quiet), sfCodec_AllocWorkArea(1 << 17), true);
    (void)started;
    if (size < 2 || size > (1 << 17))
        return 0;
    const uint32_t capacity = uint32_t(data[0]) << 8 | data[1];
    std::vector<uint8_t> out(capacity);
    sfLz_Decompress(data + 2, out.data(), uint32_t(size - 2), capacity);

    const uint32_t length = uint32_t(size - 2);
    if (length == 0)
        return 0;
    std::vector<uint8_t> packed(sfLz_CompressBound(length));
    const uint32_t n = sfLz_Compress(data + 2, packed.data(), length, uint32_t(packed.size()));
    if (n == 0)
        std::abort();
    std::vector<uint8_t> back(length);
    if (sfLz_Decompress(packed.data(), back.data(), n, length) != length || std::memcmp(back.data(), data + 2, length) != 0)
        std::abort();
    return 0;
}
