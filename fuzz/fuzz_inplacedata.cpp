// Feeds each input to the in-place data resolver and checks that a refused
// image is left as it was.

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void Quiet(const char*) {}
const uint32_t k_blockAlignment = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (crLog_SetOutputSink(Quiet), true);
    (void)started;
    // A misaligned image is fatal by design: alignments beyond the block's are not fuzzed.
    if (size >= 12)
    {
        uint32_t alignment;
        std::memcpy(&alignment, data + 8, 4);
        if (alignment > k_blockAlignment && (alignment & (alignment - 1)) == 0)
            return 0;
    }
    uint8_t* image = static_cast<uint8_t*>(mem_AllocateAligned(size > 0 ? size : 1, k_blockAlignment));
    if (image == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(image, data, size);
    if (crInPlaceDataBuilder::Resolve(image, size) == nullptr && size > 0 && std::memcmp(image, data, size) != 0)
        std::abort();
    mem_Free(image);
    return 0;
}
