#pragma once
// The effects a ship instance attaches, through the game's particle-effect manager (set by the
// presentation; without one nothing is attached). create gives an id or -1.

#include <cstdint>

#include "Maths/MA_Matrix.h"

struct gfxSwarmShipEffectHooks
{
    int32_t (*create)(const char* name, const maMatrix4x4& world, const maVector3D& offset);
    void (*place)(int32_t effect, const maMatrix4x4& world);
    bool (*finished)(int32_t effect);
    void (*restart)(int32_t effect);
    void (*release)(int32_t effect);
};
void gfxSwarmShip_SetEffectHooks(const gfxSwarmShipEffectHooks* hooks);
// The hooks set, null while none are.
const gfxSwarmShipEffectHooks* gfxSwarmShip_GetEffectHooks();
