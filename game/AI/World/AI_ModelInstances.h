#pragma once
// An entity's model instance: the swarm render instance that draws it, kept in the entity
// manager's swarm instance table (-1 = none). The actor comes from the registry of the
// entity class's family by the physics property index (the second 32-bit word of its Physics
// record); a family without an actor for it falls back to the debug-box actor.

#include <cstdint>

#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"

class aiEntity;

// Default look of a debug box for an entity that has none of its own.
constexpr uint32_t aiModelInstance_DefaultDebugBoxColour = 0xff00ffffu;
constexpr float aiModelInstance_DefaultDebugBoxHalfExtent = 0.5f;

// Gives the entity an instance from the family's actor (fatal when it has one already, or when
// the pool is exhausted; -1 is stored when the fatal handler returns).
void aiModelInstance_Create(const aiEntity& entity, int32_t family);
// Takes it back (fatal when it has none); the table entry is -1 afterwards.
void aiModelInstance_Destroy(const aiEntity& entity, int32_t family);

// The entity's instance index, -1 when none (or no entity manager).
int32_t aiModelInstance_Get(const aiEntity& entity);
inline bool aiModelInstance_Has(const aiEntity& entity)
{
    return aiModelInstance_Get(entity) != -1;
}

// The actor of the entity: in a level the one of its slot (swarmActorID) in its kind's registry,
// else the one the family's registry holds for its physics property index; null when none.
gfxSwarmInstancePool* aiModelInstance_FindActor(const aiEntity& entity, int32_t family);
