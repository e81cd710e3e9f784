#pragma once
// The level's swarm actors (gfxSwarmManager_CreateLevelActors) for the mission: entities find
// theirs by slot; the ship jobs, which still key ships by physics property index, read family
// registries that give each placement's property index the actor of its slot. The debug-box
// actor draws the entities without one.

class aiMissionSpec;

// False when the level's actors could not be made (nothing is then set).
bool meMissionSwarmActors_Create(const aiMissionSpec& spec);
void meMissionSwarmActors_Destroy();
