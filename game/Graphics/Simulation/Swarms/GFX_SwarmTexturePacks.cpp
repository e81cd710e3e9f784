/*
 * Keeps the swarm texture packs in one static table and runs each through reading, polling and
 * release by its index. Loading only starts a read; it advances when a caller polls, since the
 * polling functions pump the file system and the packs. The calls for all packs loop over the
 * single-pack ones, and an index out of range is ignored or answered with an empty result.
 */
#include "Graphics/Simulation/Swarms/GFX_SwarmTexturePacks.h"

#include "Core/CO_GameMemoryPools.h"
#include "FileIO/FI_FileSystem.h"
#include "PM_TexturePack.h"
#include "PM_TexturePackChunk.h"

namespace
{
struct gfxSwarmTexturePackSlot
{
    const char* chunk;
    int32_t memoryPool;
    pmTexturePackChunk pack;
};

// Rows must stay in the order of the gfxSwarmTexturePack values, which index them directly.
gfxSwarmTexturePackSlot s_packs[gfxSwarmTexturePack_Count] = {
    {"images/littlepeople.texpack.w32.chunk", coMemoryPoolType_SwarmsOthers, {}},
    {"images/crew_common.texpack.w32.chunk", coMemoryPoolType_SwarmsPlanes, {}},
};

bool gfxSwarmTexturePacks_AnyLoading()
{
    for (const gfxSwarmTexturePackSlot& slot : s_packs)
        if (!slot.pack.IsDone())
            return true;
    return false;
}

// The reads move on only while the file system and the packs are pumped.
void PumpReads()
{
    if (fiSystem_IsStarted())
        fiSystem_Update();
    pmTexturePack_UpdateAll();
}
}  // namespace

const char* gfxSwarmTexturePack_GetChunkName(int32_t pack)
{
    return pack >= 0 && pack < gfxSwarmTexturePack_Count ? s_packs[pack].chunk : "";
}

void gfxSwarmManager_LoadSwarmTexturePack(int32_t pack)
{
    if (pack < 0 || pack >= gfxSwarmTexturePack_Count)
        return;
    gfxSwarmTexturePackSlot& slot = s_packs[pack];
    // The push and the pop must stay paired, so no return may come between them.
    coMemoryPools::PushPool(slot.memoryPool);
    if (!slot.pack.Load(slot.chunk))
        slot.pack.Release();
    coMemoryPools::PopPool(slot.memoryPool);
}

void gfxSwarmManager_LoadSwarmTexturePacks()
{
    for (int32_t pack = 0; pack < gfxSwarmTexturePack_Count; ++pack)
        gfxSwarmManager_LoadSwarmTexturePack(pack);
}

bool gfxSwarmManager_IsSwarmTexturePackLoading(int32_t pack)
{
    // A finished pack returns before any pumping; otherwise the state is read again after it, so a
    // read ending in this call already answers false.
    if (pack < 0 || pack >= gfxSwarmTexturePack_Count || s_packs[pack].pack.IsDone())
        return false;
    PumpReads();
    return !s_packs[pack].pack.IsDone();
}

bool gfxSwarmManager_AreSwarmTexturePacksLoading()
{
    if (!gfxSwarmTexturePacks_AnyLoading())
        return false;
    PumpReads();
    return gfxSwarmTexturePacks_AnyLoading();
}

void gfxSwarmManager_ReleaseSwarmTexturePack(int32_t pack)
{
    if (pack < 0 || pack >= gfxSwarmTexturePack_Count)
        return;
    gfxSwarmTexturePackSlot& slot = s_packs[pack];
    coMemoryPools::PushPool(slot.memoryPool);
    slot.pack.Release();
    coMemoryPools::PopPool(slot.memoryPool);
}

void gfxSwarmManager_ReleaseSwarmTexturePacks()
{
    for (int32_t pack = 0; pack < gfxSwarmTexturePack_Count; ++pack)
        gfxSwarmManager_ReleaseSwarmTexturePack(pack);
}

const pmTexturePackChunk& gfxSwarmManager_GetSwarmTexturePack(int32_t pack)
{
    // Gives an index out of range a valid reference to return.
    static const pmTexturePackChunk none;
    return pack >= 0 && pack < gfxSwarmTexturePack_Count ? s_packs[pack].pack : none;
}
