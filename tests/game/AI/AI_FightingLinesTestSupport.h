#pragma once
// Two opposing lines of "Pilot" fighters run through the real in-game step with a given number
// of workers: the services their thinking jobs call, the constants, and the attack orders.

#include <memory>

#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_PilotArchiveTestSupport.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

class FightingLinesTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        m_archive = std::make_unique<twPilotArchive>();
        aiTokenSystem::CreateInstance();
        evEventManager::CreateInstance();
        // The fighters' collision model: with one an aircraft has a node in the occupancy tree,
        // which the searches for targets walk.
        maAlignedBox bounds;
        bounds.min = maVector3D(-5.0f, -1.5f, -4.0f);
        bounds.max = maVector3D(5.0f, 1.5f, 4.0f);
        m_prototype.reset(cnCollisionModelPrototype::CreateFromBounds(bounds, 3000.0f, maVector3D(1.0f, 1.0f, 1.0f)));
        s_prototype = m_prototype.get();
        aiEntity_SetCollisionPrototypeLookup(FighterPrototype);
    }
    void TearDown() override
    {
        EntityManagerTest::TearDown();
        aiEntity_SetCollisionPrototypeLookup(nullptr);
        s_prototype = nullptr;
        m_prototype.reset();
        evEventManager::DestroyInstance();
        aiTokenSystem::DestroyInstance();
        m_archive.reset();
    }

    static cnCollisionModelPrototype* FighterPrototype(const aiEntity&) { return s_prototype; }

    // Builds perSide fighters a side (see AddOpposingLines), activates them and starts an attack
    // objective on every step-th, from id 0; null when an aircraft has no Logic record.
    aiEntityManager* BuildFightingLines(int32_t perSide, float spacing, float altitude, int32_t step)
    {
        m_ownsConstants = !dfConstants_IsInitialised();
        if (m_ownsConstants)
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        AddOpposingLines(perSide, spacing, altitude);
        aiEntityManager& manager = Build();
        manager.ActivateInitialEntities();
        for (int32_t i = 0; i < 2 * perSide; i += step)
        {
            aiEntity* entity = manager.GetEntity(i);
            auto* logic = static_cast<aiLogicComplex*>(entity->GetLogicData());
            auto* physics = static_cast<aiFlightPhysics*>(entity->GetPhysicsData());
            EXPECT_NE(logic, nullptr);
            if (logic == nullptr)
                return nullptr;
            aiObjective_StartAttackTarget(logic->objective, *physics, 90.0f);
        }
        return &manager;
    }

    // Ends the run: the manager, then the constants when the run made them.
    void EndFightingLines()
    {
        m_manager.reset();
        if (m_ownsConstants)
            dfConstants_Shutdown();
        m_ownsConstants = false;
    }

    std::unique_ptr<twPilotArchive> m_archive;
    std::unique_ptr<cnCollisionModelPrototype> m_prototype;
    static inline cnCollisionModelPrototype* s_prototype = nullptr;
    bool m_ownsConstants = false;
};
