// The furball: 8..4,096 complex AI fighters of two sides hunting each other, placed as the mission
// generator places them (twmission furball <n>, half a side) and given its mission's priorities
// (each side's primary priority attacks the other side's entity list, two attack tokens on every
// aircraft), one frame of the real in-game step (the simulation batch and the non-jobbed program)
// per iteration, on one worker and with a worker per processor of the process's CPU mask. "budget" is the frame time as a share of the 30 Hz budget (33.3 ms); "sim_fps"
// the simulated frames a second and "x30Hz" that over 30; "refused" the shots the projectile pool
// refused over the run (0 while no weapon system runs beside the fight).
// The priorities' pass of the fight's frame (every slot of every aircraft: the attack test and the
// list's centre) as the game runs it, on the workers, against a plain loop of the same tests on
// the calling thread (one readiness pass, the slots in the list's order), each pass after a frame
// of the fight.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Decisions/AI_PriorityReadiness.h"
#include "AI/Decisions/AI_PriorityRecord.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "MT_Furball.h"
#include "Sound/SO_SoundHooks.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "bench_jobsystem.h"
#include "bench_furballgame.h"
#include "bench_threads.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
constexpr float kTimeStep = 1.0f / 30.0f;
constexpr double kBudgetSeconds = 1.0 / 30.0;

// The mission's priority record of one side: attack the other side's list (the loader's defaults
// for what the generated mission leaves out, its strategic value 3 limited to 1).
aiPriorityRecord FurballAttack(int32_t placementId, int32_t enemyList)
{
    return aiPriority_MakeRecord(placementId, aiPriorityType_Attack, aiPriorityTarget_EntityList, enemyList);
}

// The generator's two lines of count / 2 aircraft, 200 m apart and nose to nose; when fighting
// every one has its side's attack priority, as the generated mission gives it, else all fly the
// default holding pattern.
struct Furball
{
    Furball(int32_t count, bool fighting)
    {
        benchFurballGame_Create();
        aiEntityManagerMission mission;
        std::vector<mtFurballFighter> fighters;
        if (!mtFurball_Fighters(count, &fighters))
            return;
        std::string allies, axis;
        for (const mtFurballFighter& f : fighters)
        {
            auto entity = std::make_unique<aiEntity>();
            entity->type = aiEntityType_ComplexAIAircraft;
            entity->entityID = uint32_t(f.entityId);
            entity->m_placementID = f.placementId;
            entity->currentHealth = 100.0f;
            entity->team = f.allies ? aiTeam_Allies : aiTeam_Axis;
            entity->logicPropertiesID = "Pilot";
            entity->position = maVector3D(f.x, f.y, f.z);
            // The mission's AttackVsAIAlliesTokens and AttackVsAIAxisTokens.
            entity->attackTokensOnMe = 2;
            if (f.facingBack)
                entity->orientation = maQuaternion(0.0f, 0.0f, 1.0f, 0.0f);
            entity->SetStatus(aiPlacementStatus_Active);
            ++mission.typeCounts[entity->type];
            mission.entities.push_back(entity.get());
            entities.push_back(std::move(entity));
            std::string& list = f.allies ? allies : axis;
            list += (list.empty() ? "" : ",") + std::to_string(f.entityId);
        }
        if (fighting)
        {
            lists.push_back(std::make_unique<aiEntityList>(mtFurball_AlliesList, allies.c_str()));
            lists.push_back(std::make_unique<aiEntityList>(mtFurball_AlliesList + 1, axis.c_str()));
            for (const auto& list : lists)
                mission.lists.push_back(list.get());
            priorities = {FurballAttack(mtFurball_AlliesAttack, mtFurball_AlliesList + 1),
                          FurballAttack(mtFurball_AlliesAttack + 1, mtFurball_AlliesList)};
            table = std::make_unique<dfStore>(uint32_t(priorities.size()), uint32_t(sizeof(aiPriorityRecord)),
                                              priorities.data());
            dfConstants_RegisterLarge(aiPriorityLargeConstant_Table, table.get());
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();
        if (fighting)
            for (int32_t i = 0; i < count; ++i)
                manager->GetEntity(i)->SetPriority(0, fighters[size_t(i)].allies ? 0 : 1);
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
        if (table != nullptr)
            dfConstants_UnregisterLarge(aiPriorityLargeConstant_Table, table.get());
        benchFurballGame_Destroy();
    }
    void Step()
    {
        if (game == nullptr)
            return;
        game->SimulationStep(kTimeStep);
        game->WaitForSimulation();
    }
    // Shots the projectile pool refused, every weapon kind.
    static double RefusedShots()
    {
        const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
        const wsProjectilePool* pool = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
        if (pool == nullptr)
            return 0.0;
        const wsProjectileCapCounts counts = pool->GetCapCounts();
        double refused = 0.0;
        for (uint32_t shots : counts.refusedShots)
            refused += double(shots);
        return refused;
    }

    std::vector<std::unique_ptr<aiEntity>> entities;
    std::vector<std::unique_ptr<aiEntityList>> lists;
    std::vector<aiPriorityRecord> priorities;
    std::unique_ptr<dfStore> table;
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
    state.counters["sim_fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x30Hz"] = benchmark::Counter(double(state.iterations()) / 30.0, benchmark::Counter::kIsRate);
    state.counters["refused"] = Furball::RefusedShots();
}

// The plain loop: each aircraft's slots in turn, the attack test and the entity-list step by hand.
void PlainPriorityPass(aiEntityManager& manager)
{
    aiPriorityReadiness readiness;
    for (aiEntity* entity : manager.GetActiveList().GetEntities())
    {
        aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity);
        const auto* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity));
        if (knowledge == nullptr || physics == nullptr)
            continue;
        for (aiPrioritySlot& slot : knowledge->prioritySlots)
        {
            const aiPriorityRecord* record = aiPriority_GetRecord(slot.priorityIndex);
            if (record == nullptr)
                continue;
            const aiRuntimeEntityList* list = manager.GetEntityList(record->target);
            if (record->type != aiPriorityType_Attack || list == nullptr)
                continue;
            const bool ready = readiness.AttackReady(int32_t(physics->m_entityId), *list);
            slot.strategicValue = record->strategicValue;
            slot.slotState = list->GetLiveCount() == 0 ? aiPrioritySlotState_NotPossible
                             : ready                   ? aiPrioritySlotState_Ready
                                                       : aiPrioritySlotState_Possible;
            slot.centre[0] = list->GetCentre().x;
            slot.centre[1] = list->GetCentre().y;
            slot.centre[2] = list->GetCentre().z;
            slot.innerDistance = list->GetRadius() + record->zoneInner;
            slot.outerDistance = list->GetRadius() + record->zoneOuter;
            slot.slotFlags |= aiPrioritySlotFlag_CentreKnown | aiPrioritySlotFlag_DistancesKnown;
        }
    }
}

void PriorityPass(benchmark::State& state, bool game)
{
    ScopedJobSystem jobs(twBench_Cores());
    Furball furball(int32_t(state.range(0)), true);
    if (furball.manager == nullptr)
    {
        state.SkipWithError("no furball");
        return;
    }
    for (auto _ : state)
    {
        // A frame of the fight first (not timed): the records are as the game's pass finds them,
        // last written by the frame's jobs.
        state.PauseTiming();
        furball.Step();
        state.ResumeTiming();
        if (game)
            aiPriority_EvaluateAll();
        else
            PlainPriorityPass(*furball.manager);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FurballOneWorker(benchmark::State& state) { Run(state, 1, true); }
// A worker per processor the process may run on (taskset -c 0-7: eight workers).
void BM_FurballWorkerPerCore(benchmark::State& state) { Run(state, twBench_Cores(), true); }
// The same aircraft holding: the think cost of a dogfighting aircraft against a holding one.
void BM_HoldingOneWorker(benchmark::State& state) { Run(state, 1, false); }
// A worker per processor for both: the game's pass shares the slots among them.
void BM_PriorityPass_Tarnwing(benchmark::State& state) { PriorityPass(state, true); }
void BM_PriorityPass_PlainLoop(benchmark::State& state) { PriorityPass(state, false); }
} // namespace

BENCHMARK(BM_FurballOneWorker)->RangeMultiplier(2)->Range(8, 256)->Arg(1024)->Arg(4096)->UseRealTime();
BENCHMARK(BM_FurballWorkerPerCore)->RangeMultiplier(2)->Range(8, 256)->Arg(1024)->Arg(4096)->UseRealTime();
BENCHMARK(BM_PriorityPass_Tarnwing)->Arg(1024)->Arg(4096)->Iterations(100)->UseRealTime();
BENCHMARK(BM_PriorityPass_PlainLoop)->Arg(1024)->Arg(4096)->Iterations(100)->UseRealTime();
BENCHMARK(BM_HoldingOneWorker)->RangeMultiplier(2)->Range(8, 256)->UseRealTime();
BENCHMARK_MAIN();
