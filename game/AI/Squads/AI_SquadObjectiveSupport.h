#pragma once
// Helpers the squad objectives share: member state read from the entities' records, message
// building and the draws from the shared generator. Main thread only.

#include <cstdint>

#include "AI/World/AI_EntityMessages.h"
#include "Maths/MA_Vector.h"

class aiEntity;
struct aiAttackerRecord;

// Uniform in [low, high) from the thread's current generator.
float aiSquadObjective_Uniform(float low, float high);
// Exists, is active and is neither dying nor dead.
bool aiSquadObjective_IsLiving(const aiEntity* entity);
// Missing, dying or dead.
bool aiSquadObjective_IsGone(const aiEntity* entity);
// Null for -1 and ids outside the entity table.
aiEntity* aiSquadObjective_FindEntity(int32_t entityId);
// The four threat slots of the entity's Knowledge record; null without one.
aiAttackerRecord* aiSquadObjective_GetThreats(const aiEntity& entity);
// ThreatKnowledgeTime of the entity's logic properties; 30 without them.
float aiSquadObjective_GetThreatTime(const aiEntity& entity);
// A threat's age lies in [0, the entity's threat time).
bool aiSquadObjective_IsThreatened(const aiEntity& entity);
// The entity id of the youngest threat (-1 none); its age (infinity for none) when asked.
int32_t aiSquadObjective_NearestThreat(const aiEntity& entity, float* age);
// The enemy target of the entity's Knowledge record; -1 without one.
int32_t aiSquadObjective_GetEnemyTarget(const aiEntity& entity);
// Priority -2 on the entity's Logic record: the squad drives it.
void aiSquadObjective_SetSquadDriven(aiEntity& entity);
// {kind, eID, oID, offset, first, 10, 50, integer0, 0, final}.
aiEntityMessage aiSquadObjective_MakeMessage(int32_t kind, int32_t eId, int32_t oId, const maVector3D& offset,
                                             float first, int32_t integer0, bool final);
