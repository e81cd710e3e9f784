#pragma once
// The plane types of the running mission, made by the level load from the mission's actor index
// and its physics properties: one gfxPlaneType per flight row (keyed by the row's physics
// property index) with the instance pool of its plane actor, its flight properties, its record
// under "global/swarms/planes" (load-outs, flare weapon) and its collision prototype. They fill
// the plane registry (made when absent) and answer the entities' collision prototype lookup
// while the level lives.

#include <cstdint>

class aiEntity;
class aiMissionSpec;
class cnCollisionModelPrototype;
struct gfxPlaneType;

// Makes the types of the mission and registers them; the types of an earlier level go first.
// Returns the number of types made.
int32_t meMissionPlaneTypes_CreateLevelTypes(const aiMissionSpec& spec);
// Unregisters and frees the level's types, their pools and prototypes, and the registry when
// the level made it.
void meMissionPlaneTypes_DestroyLevelTypes();
// The collision prototype of an aircraft's plane type; null for other entities or without a type.
cnCollisionModelPrototype* meMissionPlaneTypes_FindCollisionPrototype(const aiEntity& entity);
// The level's type of a physics property index, or null.
const gfxPlaneType* meMissionPlaneTypes_Find(int32_t propertyIndex);
