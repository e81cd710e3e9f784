// Think cost per aircraft: one frame of knowledge, priorities, objectives and plan for 8..256
// complex AI aircraft flying the default holding pattern, on one thread with the job's pipes
// bound (the work one worker does), against a loop that only copies the same records.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AI/World/AI_EntityMessages.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Decisions/AI_Priorities.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "bench_jobsystem.h"
#include "bench_pilot.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/Invoke/IV_Results.h"

namespace
{
// Times the four think stages by running each over the whole fleet before the next begins, so a
// stage reads what the earlier ones left in the same records. Fleet owns the aircraft, the results
// buffer and the pipes. BM_Think binds these for each pass, while BM_CopyRecords uses the same
// records only as a memcpy source. Both are measured per aircraft, so their item rates compare
// directly at each fleet size.
constexpr float kTimeStep = 1.0f / 30.0f;

struct Aircraft
{
    aiLogicComplex logic;
    aiKnowledgeComplex knowledge;
    aiFlightPhysics physics;
    aiFlightControls controls;
    aiAvoidanceData avoidance;
    aiEntityMessageQueue incoming;
};

struct Fleet
{
    // Every record is zeroed before its initialisers run, so fields they leave alone start at zero
    // rather than at a constructor's value. The order matters: a memset placed later would wipe
    // the logic and knowledge.
    explicit Fleet(int32_t count) : aircraft(size_t(count)), copies(size_t(count))
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Aircraft& a = aircraft[size_t(i)];
            std::memset(static_cast<void*>(&a), 0, sizeof(a));
            aiLogicComplex_InitialiseWith(a.logic, benchPilotIndex(), i);
            aiKnowledge_InitialiseAt(a.knowledge, 1000.0f);
            a.physics.m_common.m_entityId = uint32_t(i);
            // A grid sixteen aircraft wide with 300 units between neighbours: aircraft 17 stands
            // at (300, 1000, 300).
            a.physics.m_common.m_trajectory.m_position = maVector3D(float(i % 16) * 300.0f, 1000.0f, float(i / 16) * 300.0f);
            a.physics.m_common.m_trajectory.m_orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
            a.physics.m_common.m_trajectory.m_speed = 90.0f;
            a.physics.m_minSpeed = -1.0f;
            a.avoidance.heightAboveGround = 1000.0f;
            a.avoidance.groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
            // Zero would be a valid-looking index after the memset, so each slot gets -1
            // explicitly.
            for (int32_t slot = 0; slot < aiKnowledge_PrioritySlotCount; ++slot)
                a.knowledge.prioritySlots[slot].priorityIndex = -1;
        }
        // The buffers grow with the fleet: 8 aircraft give a first size of 80 here and 8192 bytes
        // in each pipe.
        results = ivResultsBuffer_Create(ivResults_GetGameRegistry(), uint32_t(count) * 8 + 16, 132);
        for (std::vector<uint8_t>& pipe : pipes)
            pipe.assign(size_t(count) * 512 + 4096, 0);
    }
    ~Fleet() { ivResultsBuffer_Free(results); }

    void Think()
    {
        // The scope and its bindings last for this one pass and are set up again in the next, so
        // that small cost is part of the measured time.
        ivInvokeScope scope(results);
        const ivInvokeTarget targets[] = {ivInvokeTarget_EntityManager, ivInvokeTarget_QueryManager,
                                          ivInvokeTarget_EntityModify, ivInvokeTarget_TokenSystem,
                                          ivInvokeTarget_EventManager};
        // Target t writes to pipe t, so this count, the target list and the pipes array must stay
        // the same length. The bound capacity leaves the last four bytes of each buffer out.
        for (size_t t = 0; t < 5; ++t)
            scope.Bind(targets[t], {pipes[t].data(), uint32_t(pipes[t].size()) - 4});
        for (Aircraft& a : aircraft)
            aiKnowledge_UpdateComplex(a.avoidance, a.incoming, a.knowledge, kTimeStep);
        for (Aircraft& a : aircraft)
            aiPriorities_Update(a.logic, a.knowledge, a.physics, a.controls);
        for (Aircraft& a : aircraft)
            aiObjectives_Update(a.logic, a.knowledge, a.physics, a.controls, kTimeStep);
        for (Aircraft& a : aircraft)
            aiPlan_Update(a.logic, a.knowledge, a.physics, a.controls, kTimeStep);
    }

    // The records the think pass reads and writes, copied once each.
    void Copy()
    {
        for (size_t i = 0; i < aircraft.size(); ++i)
            std::memcpy(static_cast<void*>(&copies[i]), &aircraft[i], sizeof(Aircraft));
        // Nothing reads the copies, so without these two barriers the compiler could drop the
        // memcpy.
        benchmark::DoNotOptimize(copies.data());
        benchmark::ClobberMemory();
    }

    std::vector<Aircraft> aircraft;
    std::vector<Aircraft> copies;
    ivResultsBuffer* results = nullptr;
    std::vector<uint8_t> pipes[5];
};

void BM_Think(benchmark::State& state)
{
    ScopedJobSystem jobs(1);
    Fleet fleet(int32_t(state.range(0)));
    // Run untimed, so the loop below measures a fleet already under way and not its first-frame
    // start-up.
    fleet.Think(); // the default objectives start
    for (auto _ : state)
        fleet.Think();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("aircraft");
}

void BM_CopyRecords(benchmark::State& state)
{
    Fleet fleet(int32_t(state.range(0)));
    for (auto _ : state)
        fleet.Copy();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("aircraft");
}
} // namespace

BENCHMARK(BM_Think)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_CopyRecords)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK_MAIN();
