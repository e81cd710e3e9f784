#pragma once
// What the in-place image fuzz targets share: each input copied into a block aligned as loaded
// images are, the output sink silenced.

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstring>

inline constexpr uint32_t fzImageBlockAlignment = 4096;

// The input in a fresh aligned block (free with mem_Free); null for an input whose header asks
// for an alignment beyond the block's (a misaligned image is fatal by design, so not fuzzed).
inline uint8_t* fzCopyToImageBlock(const uint8_t* data, size_t size)
{
    static bool quiet = (crLog_SetOutputSink([](const char*) {}), true);
    (void)quiet;
    if (size >= 12)
    {
        uint32_t alignment;
        std::memcpy(&alignment, data + 8, 4);
        if (alignment > fzImageBlockAlignment && (alignment & (alignment - 1)) == 0)
            return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(mem_AllocateAligned(size > 0 ? size : 1, fzImageBlockAlignment));
    if (image != nullptr && size > 0)
        std::memcpy(image, data, size);
    return image;
}
