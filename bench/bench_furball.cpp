// The furball: 8..256 complex AI fighters of two sides hunting each other, one frame of the
// real in-game step (stage 1 and the non-jobbed program) per iteration, on one worker and with a
// worker per core. "budget" is the frame time as a share of the 30 Hz budget (33.3 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
#include "AI/AI_LogicProperties.h"
#include "AI/AI_LogicPropertiesArchive.h"
#include "AI/AI_Objective.h"
#include "AI/AI_PhysicsRecord.h"
#include "AI/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Metagame/ME_GameState.h"
#include "Metagame/ME_InGameFocusObject.h"
#include "bench_jobsystem.h"
#include "bench_pilot.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
constexpr float kTimeStep = 1.0f / 30.0f;
constexpr double kBudgetSeconds = 1.0 / 30.0;

// Two lines of count / 2 aircraft, 200 m apart and nose to nose; every one attacks when
// fighting, else all fly the default holding pattern.
struct Furball
{
    Furball(int32_t count, bool fighting)
    {
        benchPilotIndex();
        meGameState::CreateInstance();
        meGameState::GetInstance()->SetPlayerEntityId(-1);
        meGameState::GetInstance()->SetNetworkGame(false);
        if (!dfConstants_IsInitialised())
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        aiTokenSystem::CreateInstance();
        evEventManager::CreateInstance();
        coTimeManager::CreateInstance();
        aiEntityManagerMission mission;
        const int32_t side = count / 2;
        for (int32_t i = 0; i < count; ++i)
        {
            auto entity = std::make_unique<aiEntity>();
            const bool allies = i < side;
            entity->type = aiEntityType_ComplexAIAircraft;
            entity->entityID = uint32_t(i);
            entity->m_placementID = i;
            entity->currentHealth = 100.0f;
            entity->team = allies ? aiTeam_Allies : aiTeam_Axis;
            entity->logicPropertiesID = "Pilot";
            const int32_t k = allies ? i : i - side;
            entity->position = maVector3D(float(k % 16) * 80.0f, 1500.0f + float(k / 16) * 60.0f, allies ? 0.0f : 200.0f);
            if (!allies)
                entity->orientation = maQuaternion(0.0f, 0.0f, 1.0f, 0.0f);
            entity->SetStatus(aiPlacementStatus_Active);
            ++mission.typeCounts[entity->type];
            mission.entities.push_back(entity.get());
            entities.push_back(std::move(entity));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();
        if (fighting)
            for (int32_t i = 0; i < count; ++i)
            {
                aiEntity* entity = manager->GetEntity(i);
                auto* logic = static_cast<aiLogicComplex*>(entity->GetLogicData());
                auto* physics = static_cast<aiFlightPhysics*>(entity->GetPhysicsData());
                if (logic != nullptr && physics != nullptr)
                    aiObjective_StartAttackTarget(logic->objective, *physics, 90.0f);
            }
        game = std::make_unique<meInGameFocusObject>();
        game->FinaliseGodBatch();
        // The first seconds: searches find the other side and the fight starts.
        for (int frame = 0; frame < 60; ++frame)
            Step();
    }
    ~Furball()
    {
        game.reset();
        manager.reset();
        coTimeManager::DestroyInstance();
        evEventManager::DestroyInstance();
        aiTokenSystem::DestroyInstance();
        meGameState::DestroyInstance();
    }
    void Step()
    {
        game->SimulationStep(kTimeStep);
        game->WaitForSimulation();
    }

    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;
    std::unique_ptr<meInGameFocusObject> game;
};

void Run(benchmark::State& state, int workers, bool fighting)
{
    ScopedJobSystem jobs(workers);
    Furball furball(int32_t(state.range(0)), fighting);
    for (auto _ : state)
        furball.Step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Seconds per frame over the budget: 1.0 is a full 30 Hz frame.
    state.counters["budget"] = benchmark::Counter(double(state.iterations()) * kBudgetSeconds,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FurballOneWorker(benchmark::State& state) { Run(state, 1, true); }
void BM_FurballWorkerPerCore(benchmark::State& state)
{
    Run(state, int(std::max(1u, std::thread::hardware_concurrency())), true);
}
// The same aircraft holding: the think cost of a dogfighting aircraft against a holding one.
void BM_HoldingOneWorker(benchmark::State& state) { Run(state, 1, false); }
} // namespace

BENCHMARK(BM_FurballOneWorker)->RangeMultiplier(2)->Range(8, 256)->UseRealTime();
BENCHMARK(BM_FurballWorkerPerCore)->RangeMultiplier(2)->Range(8, 256)->UseRealTime();
BENCHMARK(BM_HoldingOneWorker)->RangeMultiplier(2)->Range(8, 256)->UseRealTime();
BENCHMARK_MAIN();
