#pragma once
// The effects ship instances attach (a destroyed turret's smoke): made from the level's effect ids
// through the particle-effect manager. Installed with the level's ship effects, removed with them.

#include <cstdint>

class slEffectInstance;

// Gives the ship instances their effect hooks (gfxSwarmShip_SetEffectHooks).
void gfxShipInstanceEffects_Install();
// Takes the hooks away and releases every effect still held.
void gfxShipInstanceEffects_Remove();
// The effect an id names; null when it is not held (tests, debug pages).
slEffectInstance* gfxShipInstanceEffects_Get(int32_t effect);
// Effects held for the ship instances.
int32_t gfxShipInstanceEffects_Count();
