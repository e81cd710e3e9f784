/*
 * Gives the query manager's target, cloud and approach-sector calls fixed results that do not
 * depend on the entities passed in. Lookups return records that name no target, and the calls that
 * set a target or release a sector change no state, so they can be made in any order.
 */
#include "AI/AI_QueryManager.h"

#include "AI/AI_CloudIntersectionCache.h"
#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
#include "Tracing/CR_Log.h"

aiTargetRecord aiQueryManager::GetTargetRecord(aiEntityId)
{
    // Zeroing comes first and clears the padding too; the two ids are then set to -1, because a
    // zero left there would read as an entity id.
    aiTargetRecord record = {};
    record.entityId = -1;
    record.firstTokenHolder = -1;
    return record;
}

aiTargetingKnowledge aiQueryManager::GetTargetingKnowledge(aiEntityId)
{
    aiTargetingKnowledge knowledge = {};
    // The occupancy fields stay zero as well, so entityId has to be checked before any position or
    // orientation is used: an all-zero orientation is no valid rotation.
    knowledge.entityId = -1;
    knowledge.firstTokenHolder = -1;
    return knowledge;
}

void aiQueryManager::FindEntity(ivResult, const aiQuery&)
{
}

void aiQueryManager::FindEntityInList(ivResult, const aiQuery&, int32_t, uint8_t)
{
}

void aiQueryManager::FindTargetRecord(ivResult, const aiQuery&)
{
}

void aiQueryManager::FindTargetRecordInList(ivResult, const aiQuery&, int32_t, uint8_t)
{
}

void aiQueryManager::SetTurretTargetEntity(aiEntityId, int32_t, aiEntityId)
{
}

void aiQueryManager::SetTurretTargetFromQuery(const aiQuery&, aiEntityId, int32_t)
{
}

void aiQueryManager::SetTurretTargetFromList(const aiQuery&, aiEntityId, int32_t, int32_t, uint8_t)
{
}

void aiQueryManager::SetSharedTurretTarget(aiEntityId, int32_t, aiEntityId)
{
}

void aiQueryManager::SetSharedTurretTargetFromQuery(const aiQuery&, aiEntityId, int32_t)
{
}

void aiQueryManager::SetSharedTurretTargetFromList(const aiQuery&, aiEntityId, int32_t, int32_t, uint8_t)
{
}

void aiQueryManager::SetKnowledgeTarget(aiEntityId, aiEntityId)
{
}

void aiQueryManager::SetKnowledgeTargetToPlayer(aiEntityId)
{
}

void aiQueryManager::SetKnowledgeTargetFromQuery(const aiQuery&)
{
}

float aiQueryManager::GetCloudFactor(aiEntityId, aiEntityId)
{
    return 0.0f;
}

aiApproachSector aiQueryManager::AllocateApproachSector(aiEntityId)
{
    // Both values lie inside their ranges (0-11 and 0-2), so callers can use them as they are.
    // Every entity gets the same pair and no claim is recorded, which leaves ReleaseApproachSector
    // nothing to undo.
    return {0, 0};
}

void aiQueryManager::ReleaseApproachSector(aiEntityId, int32_t, int32_t)
{
}
