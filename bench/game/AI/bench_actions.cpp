// Action updates per second for 8 to 256 aircraft: FlyToPosition (three PID controllers and the
// turn-reach test), Loop and TurnToTarget toward a point, each the front action of the
// aircraft's queue, against a plain loop that only reads each aircraft's records and writes its
// controls. The ratio of a row to the plain row of the same size is the action's cost over
// bare record traffic.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "bench_flightrow.h"

namespace
{
constexpr float kDt = 1.0f / 30.0f;

enum Kind
{
    Kind_FlyToPosition,
    Kind_Loop,
    Kind_TurnToTarget,
};

struct Fleet
{
    Fleet(int32_t count, Kind kind)
        : physics(size_t(count)), controls(size_t(count)), ground(size_t(count)), queues(size_t(count)), m_kind(kind)
    {
        // The benches' shared test aircraft.
        row = benchFlightRow();
        for (int32_t i = 0; i < count; ++i)
        {
            aiFlightPhysics& p = physics[size_t(i)];
            std::memset(&p, 0, sizeof(p));
            p.m_common.m_entityId = uint32_t(i);
            p.m_common.m_trajectory.m_position = maVector3D(float(i) * 40.0f, 2000.0f + float(i % 7) * 50.0f, 0.0f);
            p.m_common.m_trajectory.m_speed = 90.0f + float(i % 5) * 5.0f;
            // Varied attitudes: pitched up a little (a loop never comes round) and banked.
            const float pitch = 0.2f + 0.05f * float(i % 4);
            const float bank = -0.8f + 0.2f * float(i % 9);
            const maQuaternion pitchTurn(std::cos(-0.5f * pitch), std::sin(-0.5f * pitch), 0.0f, 0.0f);
            const maQuaternion bankTurn(std::cos(-0.5f * bank), 0.0f, 0.0f, std::sin(-0.5f * bank));
            maQuaternion_Multiply(&p.m_common.m_trajectory.m_orientation, pitchTurn, bankTurn);
            p.m_pitchRate = 0.1f * float(i % 3);
            p.m_rollRate = 0.2f * float(i % 5) - 0.4f;
            std::memset(&controls[size_t(i)], 0, sizeof(aiFlightControls));
            std::memset(&ground[size_t(i)], 0, sizeof(aiAvoidanceData));
            ground[size_t(i)].heightAboveGround = p.m_common.m_trajectory.m_position.y;
            aiActionQueue_Init(queues[size_t(i)]);
            Start(i);
        }
    }

    void Start(int32_t i)
    {
        aiActionQueue& queue = queues[size_t(i)];
        aiActionQueue_Clear(queue);
        aiAction& action = *aiActionQueue_Push(queue);
        const maVector3D& position = physics[size_t(i)].m_common.m_trajectory.m_position;
        const float bearing = 0.6f + 0.3f * float(i % 8);
        const maVector3D point(position.x + 5000.0f * std::sin(bearing), position.y + float(i % 3) * 200.0f - 200.0f,
                               position.z + 5000.0f * std::cos(bearing));
        switch (m_kind)
        {
        case Kind_FlyToPosition:
            aiAction_FlyToPosition_Init(action, point, 110.0f, true);
            break;
        case Kind_Loop:
            aiAction_Loop_Init(action, 110.0f, 0.8f, 0.0f);
            break;
        case Kind_TurnToTarget:
            aiAction_TurnToTarget_InitPoint(action, point, 0.5f, 1.2f, 110.0f);
            break;
        }
    }

    aiActionContext Context(int32_t i)
    {
        return {i, &physics[size_t(i)], &row, &ground[size_t(i)], &controls[size_t(i)], aiControlSettings(), kDt};
    }

    aiFlightPhysicsRow row;
    std::vector<aiFlightPhysics> physics;
    std::vector<aiFlightControls> controls;
    std::vector<aiAvoidanceData> ground;
    std::vector<aiActionQueue> queues;
    Kind m_kind;
};

void RunActions(benchmark::State& state, Kind kind)
{
    const int32_t count = int32_t(state.range(0));
    Fleet fleet(count, kind);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            aiAction* front = fleet.queues[size_t(i)].GetFront();
            if (aiAction_Update(*front, fleet.Context(i)) == 1)
                fleet.Start(i);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// Reads what an action reads (attitude, speed, the action record) and writes the commands.
void BM_RecordsOnly(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    Fleet fleet(count, Kind_FlyToPosition);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const aiFlightPhysics& p = fleet.physics[size_t(i)];
            const maQuaternion& q = p.m_common.m_trajectory.m_orientation;
            const aiAction& action = fleet.queues[size_t(i)].m_slots[0];
            aiFlightControls& c = fleet.controls[size_t(i)];
            c.yaw = q.x + action.As<aiAction_FlyToPosition>().target.x * 1e-6f;
            c.pitch = q.y + p.m_pitchRate;
            c.roll = q.z + p.m_rollRate;
            c.throttle = p.m_common.m_trajectory.m_speed * 0.01f;
            c.m_guideGain = 0.0f;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_FlyToPosition(benchmark::State& state)
{
    RunActions(state, Kind_FlyToPosition);
}
void BM_Loop(benchmark::State& state)
{
    RunActions(state, Kind_Loop);
}
void BM_TurnToTarget(benchmark::State& state)
{
    RunActions(state, Kind_TurnToTarget);
}
} // namespace

BENCHMARK(BM_RecordsOnly)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_FlyToPosition)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_Loop)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_TurnToTarget)->RangeMultiplier(2)->Range(8, 256);

BENCHMARK_MAIN();
