// The statistics' event rules in a furball of 256 fighters of two sides (placed as twmission
// furball places them): each frame every aircraft fires once and hits an enemy once, and every
// fourth frame one aircraft is shot down with assists to weigh. One iteration is one frame's
// events raised and dispatched to the rules; "budget" is that time as a share of the 30 Hz frame
// (33.3 ms). The plain loop beside it only sums the same frame's damage, rounds and deaths into
// arrays: the least any tally of these events costs.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_TimeManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "MT_Furball.h"
#include "Sound/SO_SoundHooks.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "bench_furballgame.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
constexpr int32_t kAircraft = 256;
constexpr double kBudgetSeconds = 1.0 / 30.0;

class FurballFighter : public aiEntity
{
public:
    aiUnitType GetUnitType() const override { return aiUnitType_Fighter; }
};

// One frame's events: a shot and a hit by every aircraft, every fourth frame a kill.
struct FrameEvents
{
    std::vector<evEvent_ProjectileFired> launches;
    std::vector<evEvent_DamageEffect> hits;
    std::vector<evEvent_EntityDying> deaths;
};

FrameEvents MakeFrame(uint32_t frame, const std::vector<int32_t>& projectiles)
{
    FrameEvents events;
    const int32_t half = kAircraft / 2;
    for (int32_t i = 0; i < kAircraft; ++i)
    {
        evEvent_ProjectileFired launch;
        launch.projectileIndex = projectiles[size_t(i)];
        launch.weaponKind = 1 + int32_t((uint32_t(i) + frame) % 2); // machine guns and cannon
        launch.weaponSet = 0;
        events.launches.push_back(launch);
        // The enemy line's aircraft a few places along, moving on each frame.
        const int32_t enemy = (i < half ? half : 0) + int32_t((uint32_t(i) * 7u + frame) % uint32_t(half));
        evEvent_DamageEffect hit(i, enemy, 2.5f);
        hit.m_weaponType = launch.weaponKind;
        events.hits.push_back(hit);
    }
    if (frame % 4 == 0)
    {
        const int32_t victim = int32_t((frame / 4 * 37u) % uint32_t(kAircraft));
        evEvent_EntityDying dying;
        dying.m_target = victim;
        const int32_t killer = victim < half ? victim + half : victim - half;
        dying.m_fatalDamage = evEvent_DamageEffect(killer, victim, 10.0f);
        dying.m_fatalDamage.m_weaponType = 2;
        events.deaths.push_back(dying);
    }
    return events;
}

struct StatisticsFurball
{
    StatisticsFurball()
    {
        benchFurballGame_Create();
        aiEntityManagerMission mission;
        std::vector<mtFurballFighter> fighters;
        if (!mtFurball_Fighters(kAircraft, &fighters))
            return;
        for (const mtFurballFighter& f : fighters)
        {
            auto entity = std::make_unique<FurballFighter>();
            entity->type = aiEntityType_ComplexAIAircraft;
            entity->entityID = uint32_t(f.entityId);
            entity->m_placementID = f.placementId;
            entity->currentHealth = 100.0f;
            entity->maxHealth = 100.0f;
            entity->team = f.allies ? aiTeam_Allies : aiTeam_Axis;
            entity->logicPropertiesID = "Pilot";
            entity->SetStatus(aiPlacementStatus_Active);
            ++mission.typeCounts[entity->type];
            mission.entities.push_back(entity.get());
            entities.push_back(std::move(entity));
        }
        // Creating the entities gave each its statistics record.
        manager = std::make_unique<aiEntityManager>(mission);
        wsWeaponSystem::CreateInstance();
        // As a weapon launches them: the pool's slot alone records no source.
        for (int32_t i = 0; i < kAircraft; ++i)
        {
            wsProjectile* projectile = wsWeapon_AllocateProjectile(i, 1);
            projectiles.push_back(projectile != nullptr ? int32_t(projectile->slotIndex) : -1);
            ready &= projectile != nullptr && projectile->sourceEntity == uint16_t(i);
        }
        meStatisticsCollector& collector = *meGameState::GetStatistics();
        meStatistics_BeginMission(collector, nullptr);
        collector.SetAssistSettings(10.0f, 0.5f);
        for (int32_t i = 0; i < kAircraft; ++i)
            if (meStatisticsRecord* record = collector.FindRecord(i))
                record->SetPointValues(25.0f, 10.0f, 0.0f, 0.0f);
        listener = std::make_unique<meStatisticsEventListener>();
        for (uint32_t frame = 0; frame < 16; ++frame)
            frames.push_back(MakeFrame(frame, projectiles));
    }
    ~StatisticsFurball()
    {
        listener.reset();
        wsWeaponSystem::DestroyInstance();
        manager.reset();
        benchFurballGame_Destroy();
    }

    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;
    std::unique_ptr<meStatisticsEventListener> listener;
    std::vector<int32_t> projectiles;
    std::vector<FrameEvents> frames;
    // Every aircraft has its projectile, launched by it.
    bool ready = true;
};

void SetCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kAircraft);
    state.counters["budget"] = benchmark::Counter(double(state.iterations()) * kBudgetSeconds,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StatisticsRules(benchmark::State& state)
{
    StatisticsFurball furball;
    if (!furball.ready)
    {
        state.SkipWithError("a projectile was refused");
        return;
    }
    evEventManager* events = evEventManager::GetInstance();
    uint32_t frame = 0;
    for (auto _ : state)
    {
        const FrameEvents& f = furball.frames[frame++ % furball.frames.size()];
        for (const evEvent_ProjectileFired& launch : f.launches)
            events->RaiseProjectileFired(launch);
        for (const evEvent_DamageEffect& hit : f.hits)
            events->RaiseDamageEffect(hit);
        for (const evEvent_EntityDying& dying : f.deaths)
            events->RaiseEntityDying(dying);
        events->DispatchEvents();
    }
    benchmark::DoNotOptimize(meGameState::GetStatistics()->GetStatistic(0, meStatistic_Kills));
    SetCounters(state);
}

void BM_PlainTally(benchmark::State& state)
{
    StatisticsFurball furball;
    if (!furball.ready)
    {
        state.SkipWithError("a projectile was refused");
        return;
    }
    std::vector<float> damage(kAircraft), rounds(kAircraft), deaths(kAircraft), kills(kAircraft);
    const wsProjectilePool* pool = wsWeaponSystem::GetInstance()->GetProjectilePool();
    uint32_t frame = 0;
    for (auto _ : state)
    {
        const FrameEvents& f = furball.frames[frame++ % furball.frames.size()];
        // The rules too leave out a shot without a source.
        for (const evEvent_ProjectileFired& launch : f.launches)
            if (const uint16_t source = pool->GetProjectile(launch.projectileIndex)->sourceEntity; source < kAircraft)
                rounds[source] += 1.0f;
        for (const evEvent_DamageEffect& hit : f.hits)
            damage[size_t(hit.m_target)] += hit.m_amount;
        for (const evEvent_EntityDying& dying : f.deaths)
        {
            deaths[size_t(dying.m_target)] += 1.0f;
            kills[size_t(dying.m_fatalDamage.m_source)] += 1.0f;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(damage.data());
    SetCounters(state);
}
} // namespace

BENCHMARK(BM_StatisticsRules)->UseRealTime();
BENCHMARK(BM_PlainTally)->UseRealTime();
BENCHMARK_MAIN();
