#pragma once
// Fire-zone fires: a pool of 1000 fire records that the fire zones start, put out and stop.
// Kind 4 burns "firestorm_5", every other kind "firestorm_2"; a fire's index is its handle and
// -1 means none. One event handler serves every fire effect: it releases an effect that was put
// out once its particles have died. Main thread only.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

class slEffectInstance;

constexpr int32_t gfxFires_PoolSize = 1000;
// One fire record in the checkpoint image: active byte (then three bytes 0), position, and the
// effect word (always written 0).
constexpr uint32_t gfxFires_RecordBytes = 20;

// Level load: the pool and its index allocator; returns true.
bool gfxFires_Startup();
// Level unload: drops every record's effect and frees the pool.
void gfxFires_Shutdown();
// Mission restart: every effect stops emitting and is dropped, every record cleared, and every
// index handed back to the allocator.
void gfxFires_Clear();

// A fire at the position (its effect 10 units above); -1 when the pool is exhausted.
int32_t gfxFires_StartFire(const maVector3D& position, int32_t kind);
// Ends the fire and its effect at once; -1 (or a fire already stopped) does nothing more.
void gfxFires_StopFire(int32_t index);
// The fire goes out: its effect stops emitting and plays out; the index is free at once.
void gfxFires_PutOutFire(int32_t index);
// The translation of the fire effect's transform; the origin for -1 or a fire without effect.
maVector3D gfxFires_GetFirePosition(int32_t index);

// The water reflection's draw: the effect of each active record (index order) that has one
// with at least one component, with the pass value.
typedef void (*gfxFireDrawer)(slEffectInstance* effect, int32_t pass, void* context);
void gfxFires_Render(gfxFireDrawer draw, int32_t pass, void* context);
// The water reflection pass's fires: the drawn effects (pass value 1) become the frame's
// reflection queue, which the particle renderer is to draw mirrored; returns their number.
int32_t gfxFires_RenderReflection();
const std::vector<slEffectInstance*>& gfxFires_GetReflectionQueue();

// Inspection: whether the record is active, its effect (null for none), the free indices.
bool gfxFires_IsActive(int32_t index);
slEffectInstance* gfxFires_GetEffect(int32_t index);
int32_t gfxFires_GetFreeCount();
bool gfxFires_IsStarted();

// Checkpoint helpers: the pool (count, then the records) and the allocator's free-index list
// (count, then the entries). Load checks the sizes, counts and indices and leaves the pool as it
// was on any fault (false).
uint32_t gfxFires_GetSaveSize();
bool gfxFires_Save(uint8_t* out, uint32_t size);
bool gfxFires_Load(const uint8_t* in, uint32_t size);
