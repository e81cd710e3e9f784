#pragma once
// The level's swarm actors (gfxSwarmManager_CreateLevelActors) for the mission: the family
// registries the entities and the ship jobs read are the level's registries, keyed by slot
// (swarmActorID). The debug-box actor draws the entities without one.

class aiMissionSpec;
class gfxSwarmActorIndex;

// False when the level's actors could not be made (nothing is then set). With waitForStreaming
// false the vehicle, train, searchlight and ship chunks are still streaming on return
// (gfxSwarmManager_PollStreaming).
bool meMissionSwarmActors_Create(const aiMissionSpec& spec, bool waitForStreaming = true);
// The same from an actor index of its own (the asset viewer's one actor).
bool meMissionSwarmActors_CreateFromIndex(gfxSwarmActorIndex& index, bool waitForStreaming = true);
void meMissionSwarmActors_Destroy();
