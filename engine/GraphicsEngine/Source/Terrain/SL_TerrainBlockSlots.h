#pragma once
// What the terrain's block loaders (geometry and splat arrays streamed into a pool of slots) share:
// the state of a slot's read and the search for the slot that holds a block.

#include "Terrain/Collision/SL_TerrainFileIO.h"
#include "Tracing/CR_Log.h"

#include <cstdint>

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
