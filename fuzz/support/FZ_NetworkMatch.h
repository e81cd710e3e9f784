#pragma once
// The game's side of a small network match for the fuzz targets and benchmarks: plain entities
// of given types (entity n named "entity<n>", placement id n, active) in an entity manager, and
// the controller's slots 0..count-1 flying entities 0..count-1.

#include <memory>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkController.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"

struct fzNetworkEntities
{
    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;

    // The entities' types and teams; every entity starts with the health given.
    void Build(const std::vector<aiEntityType>& types, const std::vector<aiTeam>& teams, float health)
    {
        manager.reset();
        entities.clear();
        aiEntityManagerMission mission;
        for (size_t i = 0; i < types.size(); ++i)
        {
            auto entity = std::make_unique<aiEntity>();
            entity->type = types[i];
            entity->entityID = uint32_t(i);
            entity->m_placementID = int32_t(i);
            entity->SetName(("entity" + std::to_string(i)).c_str());
            entity->currentHealth = health;
            entity->team = i < teams.size() ? teams[i] : aiTeam_Allies;
            entity->SetStatus(aiPlacementStatus_Active);
            mission.entities.push_back(entity.get());
            ++mission.typeCounts[entity->type];
            entities.push_back(std::move(entity));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();
    }
};

// Slots 0..count-1 active, each flying and owning the entity of its index.
inline void fzNetworkMatch_FillSlots(aiNetworkController& controller, uint32_t count)
{
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        aiNetworkPlayerSlot& record = *controller.GetSlot(slot);
        record.active = true;
        record.playerEntity = int32_t(slot);
        record.ownedEntities.assign(1, int32_t(slot));
    }
}
