#pragma once
// The level's swarm actors (gfxSwarmManager_CreateLevelActors) for the mission: the family
// registries the entities and the ship jobs read are the level's registries, keyed by slot
// (swarmActorID). The debug-box actor draws the entities without one.

class aiMissionSpec;

// False when the level's actors could not be made (nothing is then set).
bool meMissionSwarmActors_Create(const aiMissionSpec& spec);
void meMissionSwarmActors_Destroy();
