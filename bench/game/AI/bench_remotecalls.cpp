// Entity remote calls and job sets against the plain code they stand for:
// - a call recorded into a pipe and replayed on the main thread, against calling the main-thread
//   operation directly (1024 calls a batch);
// - one frame of the complex aircraft's job set (six job lists of empty routines, the signal
//   job, the wait and the result checks) for 8 to 256 aircraft on two workers, against a plain
//   loop that calls the six routines for every aircraft on the main thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/World/AI_JobSets.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr int32_t kCalls = 1024;
constexpr int32_t kAircraft = 16;

// The entities are declared before the manager, so the manager is destroyed first, while the
// entities it was given still exist. Ids and placement ids both run from 0 to 15, which is what
// the calls address with i % kAircraft.
struct Mission
{
    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;

    Mission()
    {
        // The game state is a singleton that outlives the mission, so a later benchmark finds it
        // and does not create it again. The player id of -1 matches none of the aircraft.
        if (meGameState::GetInstance() == nullptr)
            meGameState::CreateInstance();
        meGameState::GetInstance()->SetPlayerEntityId(-1);
        aiEntityManagerMission mission;
        for (int32_t i = 0; i < kAircraft; ++i)
        {
            auto entity = std::make_unique<aiEntity>();
            entity->type = aiEntityType_ComplexAIAircraft;
            entity->entityID = uint32_t(i);
            entity->m_placementID = i;
            entity->SetStatus(aiPlacementStatus_Active);
            mission.entities.push_back(entity.get());
            // The count per type has to agree with the entities listed, and both must be complete
            // before the manager is constructed from them.
            ++mission.typeCounts[entity->type];
            entities.push_back(std::move(entity));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();
    }
};

void BM_RemoteCall_RecordAndReplay(benchmark::State& state)
{
    Mission mission;
    vnPipe pipe;
    // Room for 20 per call plus 64 spare, 20544 in all, so that a whole batch of 1024 calls is
    // recorded before any replay.
    vnPipe_Create(&pipe, kCalls * 20 + 64);
    for (auto _ : state)
    {
        {
            // The inner block ends the scope before the replay starts. Since i % 16 and i & 15 are
            // equal, entity n always receives bit n: call 17 sets flag 2 on entity 1, and each
            // entity is called 64 times a batch.
            ivInvokeScope scope;
            scope.Bind(ivInvokeTarget_EntityModify, {pipe.buffer, pipe.capacity});
            for (int32_t i = 0; i < kCalls; ++i)
                aiEntityModifyInvoke::SetKnowledgeFlags(i % kAircraft, 1u << (i & 15));
        }
        benchmark::DoNotOptimize(aiReplayEntityModifyPipe(&pipe));
        // The pipe is reused, so its count is cleared after each replay and the next iteration
        // records into the same buffer.
        vnPipe_ClearCount(&pipe);
    }
    vnPipe_Destroy(&pipe);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RemoteCall_RecordAndReplay);

void BM_RemoteCall_DirectBaseline(benchmark::State& state)
{
    Mission mission;
    for (auto _ : state)
        for (int32_t i = 0; i < kCalls; ++i)
            aiEntityModify::SetKnowledgeFlags(i % kAircraft, 1u << (i & 15));
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RemoteCall_DirectBaseline);

// ---------------------------------------------------------------------------
// An empty per-entity routine: what each kernel calls for every active aircraft.
__attribute__((noinline)) void EmptyRoutine(uint8_t* record)
{
    // Making the pointer look used gives the empty body an effect, so the compiler cannot drop the
    // calls and leave only the loop.
    benchmark::DoNotOptimize(record);
}

void EmptyKernel(const JobKernelArgs* args)
{
    const uint8_t* presence = static_cast<const uint8_t*>(args->GetPointer(aiJobWord_Presence));
    // The records pointer may be null. The loop then passes null on and does no arithmetic on it,
    // but still makes one call per item whose top presence bit is set.
    uint8_t* records = static_cast<uint8_t*>(args->GetPointer(14));
    for (uint32_t i = 0; i < args->GetWord(aiJobWord_ItemCount); ++i)
        if ((presence[i] & 0x80) != 0)
            EmptyRoutine(records != nullptr ? records + i : nullptr);
}

const JobType k_emptyTable[aiEntityJobRow_Count] = {
    {EmptyKernel, "AI_FlightPhysicsJob"},    {EmptyKernel, "AI_KnowledgeUpdateJob"},
    {EmptyKernel, "AI_PrioritiesUpdateJob"}, {EmptyKernel, "AI_ObjectivesUpdateJob"},
    {EmptyKernel, "AI_PlanUpdateJob"},       {EmptyKernel, "AI_TurretUpdateJob"},
};

// Activation goes by loop index, which relies on a new table handing out its slots in order from
// 0.
std::unique_ptr<aiEntityComponents> MakeAircraft(int32_t n)
{
    auto table = std::make_unique<aiEntityComponents>(
        aiEntityType_ComplexAIAircraft, aiEntityComponents_GetDescription(aiEntityType_ComplexAIAircraft), n, nullptr);
    for (int32_t slot = 0; slot < n; ++slot)
    {
        table->CreateSlot(nullptr);
        table->SetSlotActive(slot);
    }
    return table;
}

void BM_JobSet_Frame(benchmark::State& state)
{
    jobManagerSettings settings;
    settings.workerThreadCount = 2;
    jobManager::CreateInstance(settings)->Start();
    // The sink discards log text while the jobs run, so that output does not enter the timing. It
    // is put back after the inner block, which also destroys the set, the batch and the table
    // before the job manager goes.
    crLog_SetOutputSink([](const char*) {});
    {
        auto table = MakeAircraft(int32_t(state.range(0)));
        JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
        aiEntitiesUpdate set(*table, 8, &batch, k_emptyTable, nullptr);
        for (auto _ : state)
        {
            // One frame: start the lists, wait for the set's event, wait for the rest of the
            // batch, and only then check the results, when no job is still running.
            batch.Kick();
            set.GetEvent().Wait();
            batch.WaitForAllJobsToFinish(false);
            set.CheckAllResults();
        }
    }
    crLog_SetOutputSink(nullptr);
    jobManager::DestroyInstance();
    ivResults_ResetGameRegistry();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The sizes come out as 8, 16, 64 and 256: both ends plus the powers of four between them.
BENCHMARK(BM_JobSet_Frame)->RangeMultiplier(4)->Range(8, 256)->UseRealTime();

void BM_JobSet_PlainLoopBaseline(benchmark::State& state)
{
    auto table = MakeAircraft(int32_t(state.range(0)));
    const uint8_t* presence = table->GetActiveBytes()->Bytes();
    uint8_t* records = table->GetBlock(aiEntityComponentType_Physics).store->GetData();
    // Six full passes over the table, one per routine, as the six kernels make them. Items count
    // aircraft and not calls, so 64 aircraft give 64 items for 384 calls, as in the job set row.
    for (auto _ : state)
        for (int32_t routine = 0; routine < 6; ++routine)
            for (int32_t i = 0; i < state.range(0); ++i)
                if ((presence[i] & 0x80) != 0)
                    EmptyRoutine(records + i);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JobSet_PlainLoopBaseline)->RangeMultiplier(4)->Range(8, 256);
} // namespace

BENCHMARK_MAIN();
