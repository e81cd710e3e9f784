// A job kernel over 1,000 entities (kernel frame, invoke scope, per-entity generators) against a
// plain loop that calls the same routine over the same records.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AI/World/AI_JobKernels.h"
#include "AI/World/AI_JobSets.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Maths/MA_Random.h"

namespace
{
constexpr uint32_t kEntities = 1000;

float s_sink = 0.0f;

// The work of a routine that reads its records (and, for the drawing case, one number).
void Touch(const aiKernelEntityCall& call)
{
    s_sink += static_cast<const float*>(call.records[2])[6];
}
void TouchAndDraw(const aiKernelEntityCall& call)
{
    s_sink += static_cast<const float*>(call.records[2])[6] + maRandom_Uniform(0.0f, 1.0f);
}

struct Arrays
{
    Arrays()
        : status(kEntities, 0x81), logic(kEntities * aiJobRecord_Logic), knowledge(kEntities * aiJobRecord_Knowledge),
          physics(kEntities * aiJobRecord_Physics), controls(kEntities * aiJobRecord_Controls), constants(64, 0),
          pipe(4 + 1024)
    {
        constants[44] = 99;
        for (uint32_t i = 0; i < kEntities; ++i)
        {
            const uint32_t id = i;
            std::memcpy(&physics[i * aiJobRecord_Physics], &id, 4);
            if (i % 4 == 3)
                status[i] = 0x01; // a quarter inactive
        }
        Job_SetPointer(area, aiJobWord_Presence, status.data());
        Job_SetPointer(area, aiJobWord_Constants, constants.data());
        Job_SetPointer(area, 7, physics.data());
        Job_SetPointer(area, 8, knowledge.data());
        Job_SetPointer(area, 9, logic.data());
        Job_SetPointer(area, 10, controls.data());
        Job_SetWord(area, aiJobWord_ItemCount, kEntities);
        Job_SetPointer(area, aiJobWord_Pipe, pipe.data());
        Job_SetWord(area, aiJobWord_PipeCapacity, 1024);
    }
    // The plain loop: status test, the four record addresses, the call.
    void PlainLoop(aiKernelEntityRoutine routine)
    {
        aiKernelEntityCall call;
        call.constants = constants.data();
        for (uint32_t i = 0; i < kEntities; ++i)
        {
            if ((status[i] & 0x80) == 0)
                continue;
            call.records[0] = &logic[i * aiJobRecord_Logic];
            call.records[1] = &knowledge[i * aiJobRecord_Knowledge];
            call.records[2] = &physics[i * aiJobRecord_Physics];
            call.records[3] = &controls[i * aiJobRecord_Controls];
            call.entityId = i;
            routine(call);
        }
    }

    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    std::vector<uint8_t> status, logic, knowledge, physics, controls;
    std::vector<uint32_t> constants;
    std::vector<uint8_t> pipe;
};

// Runs the kernel of the row over the arrays with the routine installed.
void RunKernel(benchmark::State& state, int32_t row, aiKernelEntityRoutine routine)
{
    Arrays arrays;
    aiKernelRoutines routines = aiJobKernels_GetRoutines();
    routines.entity[row] = routine;
    aiJobKernels_SetRoutines(&routines);
    if (row == aiEntityJob_PlanUpdate)
    {
        Job_SetPointer(arrays.area, 6, arrays.physics.data());
        Job_SetPointer(arrays.area, 7, arrays.knowledge.data());
        Job_SetPointer(arrays.area, 8, arrays.logic.data());
        Job_SetPointer(arrays.area, 9, arrays.controls.data());
    }
    JobKernelArgs args{arrays.area, nullptr, nullptr, 2};
    for (auto _ : state)
        aiEntityJobTable[row].kernel(&args);
    benchmark::DoNotOptimize(s_sink);
    state.SetItemsProcessed(state.iterations() * kEntities);
    aiJobKernels_SetRoutines(nullptr);
}

void RunPlainLoop(benchmark::State& state, aiKernelEntityRoutine routine)
{
    Arrays arrays;
    for (auto _ : state)
        arrays.PlainLoop(routine);
    benchmark::DoNotOptimize(s_sink);
    state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_ObjectivesKernel(benchmark::State& state)
{
    RunKernel(state, aiEntityJob_ObjectivesUpdate, Touch);
}
// The plan kernel has no generators: the frame alone.
void BM_PlanKernel(benchmark::State& state)
{
    RunKernel(state, aiEntityJob_PlanUpdate, Touch);
}
void BM_PlainLoop(benchmark::State& state)
{
    RunPlainLoop(state, Touch);
}
// Every entity draws: the kernel seeds a generator per entity, the plain loop draws from one.
void BM_ObjectivesKernelDrawing(benchmark::State& state)
{
    RunKernel(state, aiEntityJob_ObjectivesUpdate, TouchAndDraw);
}
void BM_PlainLoopDrawing(benchmark::State& state)
{
    RunPlainLoop(state, TouchAndDraw);
}
} // namespace

BENCHMARK(BM_ObjectivesKernel);
BENCHMARK(BM_PlanKernel);
BENCHMARK(BM_PlainLoop);
BENCHMARK(BM_ObjectivesKernelDrawing);
BENCHMARK(BM_PlainLoopDrawing);
BENCHMARK_MAIN();
