#pragma once
// The crew seats of the plane types: the translations of each type's pilot and gunner nodes on
// its model, by swarm actor id. Least form until instanced rendering comes: filled by hand.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

struct gfxSwarmPlaneCrewNodes
{
    std::vector<maVector3D> pilots;
    std::vector<maVector3D> gunners;
};

void gfxSwarmPlaneCrew_Set(uint32_t swarmActorId, const gfxSwarmPlaneCrewNodes& nodes);
// Null when the plane type is unknown.
const gfxSwarmPlaneCrewNodes* gfxSwarmPlaneCrew_Get(uint32_t swarmActorId);
void gfxSwarmPlaneCrew_Clear();
