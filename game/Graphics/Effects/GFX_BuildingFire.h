#pragma once
// Building fires: a fixed pool of burning-building effects that the fire zones start and stop.
// Size 4 plays the large fire ("firestorm_5"), any other size the small one ("firestorm_2").
// Main thread only.

#include <cstdint>

#include "Maths/MA_Vector.h"

constexpr int32_t gfxBuildingFire_PoolSize = 128;

// The handle of a new fire at the position, or -1 when the pool is full.
int32_t gfxBuildingFire_Start(const maVector3D& position, int32_t size);
// The fire's position; the origin for a handle that names no fire.
maVector3D gfxBuildingFire_GetPosition(int32_t handle);
// Lets the fire burn out: it stops emitting and its slot frees once the effect is gone.
// A handle of -1 (or one that names no fire) does nothing.
void gfxBuildingFire_Stop(int32_t handle);
// Ends the fire at once and frees its slot.
void gfxBuildingFire_Release(int32_t handle);

// Inspection: whether the handle names a burning fire, its size (-1 for none), and the
// number of fires burning.
bool gfxBuildingFire_IsBurning(int32_t handle);
int32_t gfxBuildingFire_GetSize(int32_t handle);
int32_t gfxBuildingFire_GetBurningCount();
// Ends every fire (mission teardown, tests).
void gfxBuildingFire_ReleaseAll();
