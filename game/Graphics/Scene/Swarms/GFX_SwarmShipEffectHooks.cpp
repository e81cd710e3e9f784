/*
 * Holds one borrowed pointer to the ship effect callbacks, so their table must outlive its use.
 */
#include "Graphics/Scene/Swarms/GFX_SwarmShipEffectHooks.h"

namespace
{
const gfxSwarmShipEffectHooks* s_effectHooks = nullptr;
}

void gfxSwarmShip_SetEffectHooks(const gfxSwarmShipEffectHooks* hooks)
{
    s_effectHooks = hooks;
}

const gfxSwarmShipEffectHooks* gfxSwarmShip_GetEffectHooks()
{
    return s_effectHooks;
}
