#pragma once
// The plane types of the running mission, made by the level load once the level's actors exist:
// one gfxPlaneType per plane actor slot (the placements' swarmActorID) with that actor's instance
// pool from the plane registry of the level, the flight properties of the flight row of its name,
// its record under "global/swarms/planes" (load-outs, flare weapon) and its collision prototype
// (owned by the pool). They fill the plane registry (made when absent) and answer the entities'
// collision prototype lookup while the level lives.

#include <cstdint>

class aiEntity;
class aiMissionSpec;
class cnCollisionModelPrototype;
struct gfxPlaneType;

// Makes the types of the mission and registers them; the types of an earlier level go first.
// Returns the number of types made.
int32_t meMissionPlaneTypes_CreateLevelTypes(const aiMissionSpec& spec);
// Unregisters and frees the level's types, and the registry when the level made it (the pools
// belong to the level's actors).
void meMissionPlaneTypes_DestroyLevelTypes();
// The collision prototype of an aircraft's plane type; null for other entities or without a type.
cnCollisionModelPrototype* meMissionPlaneTypes_FindCollisionPrototype(const aiEntity& entity);
// The level's type of a plane actor slot, or null.
const gfxPlaneType* meMissionPlaneTypes_Find(int32_t slot);
