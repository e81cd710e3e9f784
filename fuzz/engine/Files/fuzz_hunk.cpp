// Feeds each input to the memory-hunk loaders (copying and in place) and checks
// that a refused in-place load leaves its buffer as it was.

#include "Memory/MEM_PoolTable.h"
#include "SF_Hunk.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
uint32_t CountingCallback(uintptr_t, int32_t type) { return uint32_t(type) * 3u; }
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (crLog_SetOutputSink(Quiet), true);
    (void)started;
    // Tables above the scratch size are fatal by design; they are not fuzzed.
    if (size >= sizeof(sfHunkFile))
    {
        sfHunkFile header;
        std::memcpy(&header, data, sizeof(header));
        if (header.m_fixupSize > sfHunk_ScratchSize || header.m_extraSize > sfHunk_ScratchSize)
            return 0;
    }
    for (sfHunkLoadCallback callback : {sfHunk_DefaultLoadCallback, CountingCallback})
    {
        if (uint8_t* image = sfHunk::LoadCopy(data, size, callback))
            sfHunk_Free(image);
    }
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(size + 64, 64));
    if (block == nullptr)
        return 0;
    // The image (32 bytes in) starts 64-aligned.
    uint8_t* buffer = block + 32;
    std::memcpy(buffer, data, size);
    if (sfHunk::LoadInPlace(buffer, size, CountingCallback) == nullptr && std::memcmp(buffer, data, size) != 0)
        std::abort();
    mem_Free(block);
    return 0;
}
