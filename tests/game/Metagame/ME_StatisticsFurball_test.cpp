// The statistics of a whole furball, made, fed and torn down again and again in one process as a
// benchmark does: a frame's shots, hits and kills of 256 fighters dispatched to the rules, the
// game singletons destroyed and made anew between the runs. A shot counts for the aircraft whose
// weapon launched it (the pool's slot alone names no source: a tally that read the slot's source
// as an index wrote far past its array), and every block the runs leave is whole when freed.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI_PilotArchiveTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "Metagame/State/ME_StatisticsRecords.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
constexpr int32_t kFurballAircraft = 256;

class meFurballFighter : public aiEntity
{
public:
    aiUnitType GetUnitType() const override { return aiUnitType_Fighter; }
};

// One run: the singletons, 256 fighters in two lines, their records and projectiles, the
// listener; torn down in the reverse order.
struct meFurballRun
{
    meFurballRun()
    {
        meGameState::CreateInstance();
        meGameState::GetInstance()->SetPlayerEntityId(-1);
        meGameState::GetInstance()->SetNetworkGame(false);
        aiTokenSystem::CreateInstance();
        evEventManager::CreateInstance();
        coTimeManager::CreateInstance();
        aiEntityManagerMission mission;
        for (int32_t i = 0; i < kFurballAircraft; ++i)
        {
            auto entity = std::make_unique<meFurballFighter>();
            entity->type = aiEntityType_ComplexAIAircraft;
            entity->entityID = uint32_t(i);
            entity->m_placementID = 10000 + i;
            entity->currentHealth = 100.0f;
            entity->maxHealth = 100.0f;
            entity->team = i < kFurballAircraft / 2 ? aiTeam_Allies : aiTeam_Axis;
            entity->logicPropertiesID = "Pilot";
            entity->position = maVector3D(float(i % 16) * 80.0f, 1500.0f, i < kFurballAircraft / 2 ? 0.0f : 200.0f);
            entity->SetStatus(aiPlacementStatus_Active);
            ++mission.typeCounts[entity->type];
            mission.entities.push_back(entity.get());
            entities.push_back(std::move(entity));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        wsWeaponSystem::CreateInstance();
        for (int32_t i = 0; i < kFurballAircraft; ++i)
        {
            wsProjectile* projectile = wsWeapon_AllocateProjectile(i, 1);
            projectiles.push_back(projectile != nullptr ? int32_t(projectile->slotIndex) : -1);
        }
        meStatisticsCollector& collector = *meGameState::GetStatistics();
        meStatistics_BeginMission(collector, nullptr);
        collector.SetAssistSettings(10.0f, 0.5f);
        for (int32_t i = 0; i < kFurballAircraft; ++i)
            if (meStatisticsRecord* record = collector.FindRecord(i))
                record->SetPointValues(25.0f, 10.0f, 0.0f, 0.0f);
        listener = std::make_unique<meStatisticsEventListener>();
    }
    ~meFurballRun()
    {
        listener.reset();
        wsWeaponSystem::DestroyInstance();
        manager.reset();
        coTimeManager::DestroyInstance();
        evEventManager::DestroyInstance();
        aiTokenSystem::DestroyInstance();
        meGameState::DestroyInstance();
        meCheckpointManager::DestroyInstance();
    }

    // Every aircraft fires and hits an enemy; every fourth frame one of them is shot down.
    void Frame(uint32_t frame)
    {
        evEventManager* events = evEventManager::GetInstance();
        const int32_t half = kFurballAircraft / 2;
        for (int32_t i = 0; i < kFurballAircraft; ++i)
        {
            evEvent_ProjectileFired launch;
            launch.projectileIndex = projectiles[size_t(i)];
            launch.weaponKind = 1 + int32_t((uint32_t(i) + frame) % 2);
            launch.weaponSet = 0;
            events->RaiseProjectileFired(launch);
            const int32_t enemy = (i < half ? half : 0) + int32_t((uint32_t(i) * 7u + frame) % uint32_t(half));
            evEvent_DamageEffect hit(i, enemy, 2.5f);
            hit.m_weaponType = launch.weaponKind;
            events->RaiseDamageEffect(hit);
        }
        if (frame % 4 == 0)
        {
            evEvent_EntityDying dying;
            dying.m_target = int32_t((frame / 4 * 37u) % uint32_t(kFurballAircraft));
            const int32_t killer = dying.m_target < half ? dying.m_target + half : dying.m_target - half;
            dying.m_fatalDamage = evEvent_DamageEffect(killer, dying.m_target, 10.0f);
            dying.m_fatalDamage.m_weaponType = 2;
            events->RaiseEntityDying(dying);
        }
        events->DispatchEvents();
    }

    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;
    std::unique_ptr<meStatisticsEventListener> listener;
    std::vector<int32_t> projectiles;
};
} // namespace

TEST(meStatisticsFurball, RunsOfManyFramesOneAfterAnotherLeaveEveryBlockWhole)
{
    twPilotArchive pilots;
    const bool ownConstants = !dfConstants_IsInitialised();
    if (ownConstants)
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    // Runs with no events between runs with many: the counts a benchmark's repetitions take.
    for (uint32_t frames : {1u, 0u, 600u, 0u, 2400u, 10u, 0u})
    {
        meFurballRun run;
        const wsProjectilePool& pool = *wsWeaponSystem::GetInstance()->GetProjectilePool();
        for (int32_t i = 0; i < kFurballAircraft; ++i)
        {
            ASSERT_GE(run.projectiles[size_t(i)], 0) << i;
            EXPECT_EQ(pool.GetProjectile(run.projectiles[size_t(i)])->sourceEntity, uint16_t(i));
        }
        for (uint32_t frame = 0; frame < frames; ++frame)
            run.Frame(frame);
        const meStatisticsCollector& collector = *meGameState::GetStatistics();
        EXPECT_EQ(collector.GetEntityRecordCount(), uint32_t(kFurballAircraft)) << frames;
        // Every aircraft fired one primary round a frame.
        for (int32_t i : {0, 127, 128, 255})
            EXPECT_EQ(collector.GetStatistic(i, meStatistic_RoundsFiredPrimary), float(frames)) << i << " " << frames;
    }
    if (ownConstants)
        dfConstants_Shutdown();
}
