#pragma once
// What the terrain's block loaders (geometry and splat arrays streamed into a pool of slots) share:
// the state of a slot's read and the search for the slot that holds a block.

#include "Terrain/Collision/SL_TerrainFileIO.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdio>

// The last-use stamp of a slot that holds no block.
constexpr uint32_t slTerrainSlot_NeverUsed = 0xFFFFFFFFu;

enum slTerrainReadState
{
    slTerrainRead_None,
    slTerrainRead_Pending,
    slTerrainRead_Completed,
    slTerrainRead_Failed,
};

// Polls the read *request names: None when there is none, Pending, or, once it is over, Completed or
// Failed (failure, a format of the request id, logged) with *request cleared.
inline slTerrainReadState slTerrainRead_Poll(uint32_t* request, const char* failure)
{
    if (*request == 0)
        return slTerrainRead_None;
    const int32_t status = slTerrainFileIO_Get()->GetRequestStatus(*request);
    if (status == 0)
        return slTerrainRead_Pending;
    if (status < 0)
        crLog_Error(failure, int(*request));
    *request = 0;
    return status < 0 ? slTerrainRead_Failed : slTerrainRead_Completed;
}

// The slot of count that holds block (blockX, blockY), or -1.
template <class Slot>
int32_t slTerrainSlots_Find(const Slot* slots, uint32_t count, uint32_t blockX, uint32_t blockY)
{
    for (uint32_t i = 0; i < count; ++i)
        if (slots[i].lastUse != slTerrainSlot_NeverUsed && slots[i].blockX == blockX && slots[i].blockY == blockY)
            return int32_t(i);
    return -1;
}

// The slots of count that hold a block whose read is over (neither waiting nor reading).
template <class Slot>
uint32_t slTerrainSlots_CountResident(const Slot* slots, uint32_t count)
{
    uint32_t resident = 0;
    for (uint32_t i = 0; i < count; ++i)
        resident += slots[i].lastUse != slTerrainSlot_NeverUsed && slots[i].blockX != slTerrainSlot_NeverUsed &&
                            slots[i].request == 0 && slots[i].delay == 0
                        ? 1u
                        : 0u;
    return resident;
}

// A block loader's line of the terrain's memory report ("[TerrainMemory] <label>: ..."; label as
// in the "[TerrainValidation]" texts) through reporter (may be null); its slots' bytes.
template <class Slot>
size_t slTerrainSlots_ReportMemory(const char* label, const Slot* slots, uint32_t count, uint32_t blockSize,
                                   void (*reporter)(const char*))
{
    const size_t bytes = size_t(count) * blockSize;
    if (reporter != nullptr)
    {
        char text[256];
        std::snprintf(text, sizeof(text), "[TerrainMemory] %s: %u of %u slots resident, %.2fMB", label,
                      slots != nullptr ? slTerrainSlots_CountResident(slots, count) : 0u, count,
                      double(bytes) / (1024.0 * 1024.0));
        reporter(text);
    }
    return bytes;
}

// The report's closing line: the sum of a part's slots.
inline void slTerrainSlots_ReportTotal(const char* part, size_t bytes, void (*reporter)(const char*))
{
    if (reporter == nullptr)
        return;
    char text[256];
    std::snprintf(text, sizeof(text), "[TerrainMemory] %s: %.2fMB", part, double(bytes) / (1024.0 * 1024.0));
    reporter(text);
}
