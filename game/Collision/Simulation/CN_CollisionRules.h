#pragma once
// The entity tests the collision manager's passes share (used by its own sources only).

#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "Metagame/State/ME_GameState.h"

inline bool cnIsAircraftType(int32_t type)
{
    return type >= aiEntityType_SimpleAIAircraft && type <= aiEntityType_DyingAircraft;
}

// A player's aircraft: of that type, or the local player's entity whatever type it now has.
inline bool cnIsPlayerAircraft(const aiEntity& entity)
{
    if (entity.type == aiEntityType_PlayerAircraft)
        return true;
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->GetPlayerEntityId() == entity.GetId();
}

// The player's aircraft under the no-collision-damage cheat takes none.
inline bool cnIsExemptPlayer(const aiEntity& entity)
{
    return cnIsPlayerAircraft(entity) && meGameState::IsCheatActiveNow(meCheat_NoCollisionDamage);
}

inline aiEntity* cnFindEntity(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

// A building that is not plain: it stands for a managed placement area, or has a state (hit
// tests may skip the plain ones).
inline bool cnIsManagedBuilding(const aiEntity& entity)
{
    const aiBuildingEntity* building = dynamic_cast<const aiBuildingEntity*>(&entity);
    return building != nullptr && (building->ManagedPlacementArea || building->m_state != 0);
}
