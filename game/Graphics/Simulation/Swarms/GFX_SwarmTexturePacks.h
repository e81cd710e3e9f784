#pragma once
// The two texture packs the soldiers' and the crews' models find their textures in by name,
// read ahead of the level's swarm actors: "images/littlepeople.texpack.w32.chunk" (in the
// SwarmsOthers pool) and "images/crew_common.texpack.w32.chunk" (in the SwarmsPlanes pool).
// The level loader starts them with the little-people and crew wads and waits for them before
// it makes the actors; the swarm teardown lets them go, the little people's first.

#include <cstdint>

struct pmTexturePackChunk;

enum gfxSwarmTexturePack
{
    gfxSwarmTexturePack_LittlePeople,
    gfxSwarmTexturePack_Crew,
    gfxSwarmTexturePack_Count
};

// The chunk of a pack.
const char* gfxSwarmTexturePack_GetChunkName(int32_t pack);
// Starts reading both packs (a pack already held is read again). A missing chunk leaves its
// pack empty: the models' textures by those names are then missing.
void gfxSwarmManager_LoadSwarmTexturePacks();
// True while either pack's read is under way (neither loaded nor failed); pumps the reads.
bool gfxSwarmManager_AreSwarmTexturePacksLoading();
// Destroys both packs (a read under way ends first) and frees their buffers.
void gfxSwarmManager_ReleaseSwarmTexturePacks();
// One pack alone (the front end's plane view reads the crew's): start its read, true while it
// is under way (pumping the reads), destroy it.
void gfxSwarmManager_LoadSwarmTexturePack(int32_t pack);
bool gfxSwarmManager_IsSwarmTexturePackLoading(int32_t pack);
void gfxSwarmManager_ReleaseSwarmTexturePack(int32_t pack);
// A pack's state (header, data and pack null while none is held).
const pmTexturePackChunk& gfxSwarmManager_GetSwarmTexturePack(int32_t pack);
