/*
 * Collects entities and lists in vectors the fixture owns, then has Build pass raw pointers to
 * them to a new entity manager. An entity's index, entity id and placement id are the same number,
 * so tests can address entities by the order in which they were added. Additions made after Build
 * are not in the mission that manager was given.
 */
#pragma once
// A mission of plain entities for the tests that need a live entity manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_GameState.h"

// An aggregate, so Add({type, health}) may stop after any member and leave the rest at these
// defaults.
struct EntitySpec
{
    aiEntityType type;
    float health = 100.0f;
    bool activeAtStart = true;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
};

// A mission of plain entities: entity i has placement id i and is named "entity<i>".
class EntityManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A game state that already exists is reused, and the flag makes TearDown destroy it just
        // when this fixture created it.
        if (meGameState::GetInstance() == nullptr)
        {
            meGameState::CreateInstance();
            m_ownsState = true;
        }
        // A reused state may carry values from earlier use, so the player id and the network flag
        // are set again for each test.
        meGameState::GetInstance()->SetPlayerEntityId(-1);
        meGameState::GetInstance()->SetNetworkGame(false);
        aiManagerRecord_Get().clear();
    }
    void TearDown() override
    {
        // The manager goes before the game state and while the entities and lists it was given are
        // still alive.
        m_manager.reset();
        meCheckpointManager::DestroyInstance();
        if (m_ownsState)
            meGameState::DestroyInstance();
    }

    aiEntity* Add(const EntitySpec& spec)
    {
        auto entity = std::make_unique<aiEntity>();
        entity->type = spec.type;
        entity->entityID = uint32_t(m_entities.size());
        entity->m_placementID = int32_t(m_entities.size());
        entity->SetName(("entity" + std::to_string(m_entities.size())).c_str());
        entity->currentHealth = spec.health;
        entity->SetStatus(spec.activeAtStart ? aiPlacementStatus_Active : aiPlacementStatus_Inactive);
        entity->position = spec.position;
        m_entities.push_back(std::move(entity));
        // The entity is held by pointer, so the returned address survives later additions. It ends
        // with the fixture or when AddOpposingLines clears the vector.
        return m_entities.back().get();
    }
    const aiEntityList* AddList(int32_t id, const char* members)
    {
        m_lists.push_back(std::make_unique<aiEntityList>(id, members));
        return m_lists.back().get();
    }

    // Two lines of complex AI fighters ("Pilot" logic), Allies at z 0 and Axis 200 m ahead of
    // them facing back, perSide each, spacing apart at the altitude; ids 0.. in that order.
    void AddOpposingLines(int32_t perSide, float spacing, float altitude)
    {
        // Makes the ids start at 0. This destroys entities added earlier, so pointers to them, and
        // a manager built from them, must no longer be in use.
        m_entities.clear();
        for (int32_t i = 0; i < 2 * perSide; ++i)
        {
            const bool allies = i < perSide;
            // The remainder gives both lines the same x positions. With perSide 3 and spacing 50,
            // ids 0 to 2 stand at x 0, 50 and 100, and ids 3 to 5 at the same x values with z 200,
            // so id 0 faces id 3.
            aiEntity* entity = Add({aiEntityType_ComplexAIAircraft, 100.0f, true,
                                    maVector3D(float(i % perSide) * spacing, altitude, allies ? 0.0f : 200.0f)});
            entity->team = allies ? aiTeam_Allies : aiTeam_Axis;
            entity->logicPropertiesID = "Pilot";
            if (!allies)
                entity->orientation = maQuaternion(0.0f, 0.0f, 1.0f, 0.0f); // nose -z
        }
    }

    aiEntityManager& Build()
    {
        aiEntityManagerMission mission;
        for (const auto& entity : m_entities)
        {
            mission.entities.push_back(entity.get());
            // Counted from the same list, so the counts per type agree with the entities passed.
            ++mission.typeCounts[entity->type];
        }
        for (const auto& list : m_lists)
            mission.lists.push_back(list.get());
        // On a second Build the new manager is constructed before the assignment destroys the old
        // one, and references returned earlier then dangle.
        m_manager = std::make_unique<aiEntityManager>(mission);
        return *m_manager;
    }

    std::vector<std::unique_ptr<aiEntity>> m_entities;
    std::vector<std::unique_ptr<aiEntityList>> m_lists;
    std::unique_ptr<aiEntityManager> m_manager;
    bool m_ownsState = false;
};
