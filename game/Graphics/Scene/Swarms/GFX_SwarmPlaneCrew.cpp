/*
 * Keeps one process-wide table of crew seats by swarm actor id; Set replaces an id's whole entry,
 * and a pointer from Get stays valid until Clear.
 */
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneCrew.h"

#include <map>

namespace
{
std::map<uint32_t, gfxSwarmPlaneCrewNodes>& Types()
{
    static std::map<uint32_t, gfxSwarmPlaneCrewNodes> types;
    return types;
}
} // namespace

void gfxSwarmPlaneCrew_Set(uint32_t swarmActorId, const gfxSwarmPlaneCrewNodes& nodes)
{
    Types()[swarmActorId] = nodes;
}

const gfxSwarmPlaneCrewNodes* gfxSwarmPlaneCrew_Get(uint32_t swarmActorId)
{
    const auto found = Types().find(swarmActorId);
    return found != Types().end() ? &found->second : nullptr;
}

void gfxSwarmPlaneCrew_Clear()
{
    Types().clear();
}
