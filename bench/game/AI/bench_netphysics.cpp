// Dead reckoning of 16 and 64 remote aircraft against flying them here. Each iteration gives every
// aircraft a new chunk and runs its prediction (the replay of the chunk's controls through the
// flight model, the trajectory, the record's copies); the local row integrates the same aircraft
// the same number of flight-model steps with the same controls. Both count flight-model steps, so
// the ratio of the two rows of one size is what the record, the trajectories and the copies add to
// the flight model itself. A third row is the per-frame apply (the blend of the trajectories)
// between chunks, counted per aircraft.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AI/Flight/AI_FlightModel.h"
#include "bench_flightrow.h"
#include "AI/Network/AI_NetworkDeadReckoning.h"
#include "AI/Network/AI_NetworkPhysics.h"
#include "Core/CO_TimeManager.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
constexpr float kDt = 1.0f / 30.0f;
// The chunk's history: six samples; with the shortest lead the prediction is about 16 steps.
constexpr uint32_t kLastSample = 5;

struct RemoteFleet
{
    explicit RemoteFleet(int32_t count) : physics(size_t(count)), records(size_t(count)), objects(size_t(count))
    {
        maFastArcCos_Initialise();
        if (!dfConstants_IsInitialised())
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        dfConstants_SetFloat(coTimeConstant_ScaledTimeStep, kDt);
        dfConstants_SetFloat(coTimeConstant_WorldScale, 1.0f);
        dfConstants_SetInt(coTimeConstant_PlayerEntity, -1);
        row = benchFlightRow();
        benchSetFlightConstants(constants);
        benchSetFlightFloat(constants, coTimeConstant_ScaledTimeStep, kDt);
        environment.constants = constants;
        environment.rows = &row;
        environment.rowCount = 1;
        for (int32_t i = 0; i < count; ++i)
        {
            aiFlightPhysics& p = physics[size_t(i)];
            std::memset(&p, 0, sizeof(p));
            p.m_common.m_entityId = uint32_t(i);
            p.m_common.m_networkFlags = aiPhysicsNetworkFlag_Remote;
            p.m_common.m_trajectory.m_position = maVector3D(float(i % 16) * 40.0f, 1000.0f, float(i / 16) * 40.0f);
            p.m_common.m_trajectory.m_speed = 100.0f;
            p.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
            p.m_joltAppliedRotation = maQuaternion_Identity;
            p.m_minSpeed = -1.0f;
            aiNetworkPhysics_Init(records[size_t(i)]);
            aiPhysicsNetworkObject& object = objects[size_t(i)];
            object.m_state.m_position = p.m_common.m_trajectory.m_position;
            object.m_state.m_speed = 100.0f;
            object.m_lastSample = kLastSample;
            for (uint32_t s = 0; s <= kLastSample; ++s)
            {
                object.m_samples[s].m_aileron = 0.3f;
                object.m_samples[s].m_elevator = 0.2f;
                object.m_samples[s].m_throttle = 0.5f;
            }
        }
        SetNow(100.0f);
    }

    void SetNow(float now)
    {
        this->now = aiNetworkPhysics_Snap(now, kDt);
        benchSetFlightFloat(constants, coTimeConstant_NetworkTime, this->now);
    }

    // Every aircraft's new chunk, sent now, into its record.
    void Receive()
    {
        for (size_t i = 0; i < objects.size(); ++i)
        {
            objects[i].m_sendTime = now;
            aiNetworkPhysics_ApplyToNetworkPhysics(objects[i], nullptr, records[i], kDt, false);
        }
    }

    aiFlightPhysicsRow row;
    uint32_t constants[dfConstants_GameMaxID] = {};
    aiFlightEnvironment environment;
    std::vector<aiFlightPhysics> physics;
    std::vector<aiNetworkPhysics> records;
    std::vector<aiPhysicsNetworkObject> objects;
    float now = 0.0f;
};

uint32_t PredictionSteps(const RemoteFleet& fleet)
{
    return aiNetworkPhysics_PredictionSteps(kLastSample, kDt, fleet.now, fleet.now, 0.0f);
}

void BM_DeadReckoning(benchmark::State& state)
{
    RemoteFleet fleet(int32_t(state.range(0)));
    const uint32_t steps = PredictionSteps(fleet);
    for (auto _ : state)
    {
        fleet.SetNow(fleet.now + kDt);
        fleet.Receive();
        for (size_t i = 0; i < fleet.physics.size(); ++i)
            aiNetworkPhysics_DeadReckon(fleet.records[i], fleet.physics[i], aiNetworkPhysics_ReplayAI,
                                        fleet.environment);
        benchmark::DoNotOptimize(fleet.records.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * int64_t(steps));
}

// The same aircraft flown here: the flight model alone, the same steps and controls.
void BM_LocalFlight(benchmark::State& state)
{
    RemoteFleet fleet(int32_t(state.range(0)));
    const uint32_t steps = PredictionSteps(fleet);
    aiFlightControls controls;
    std::memset(&controls, 0, sizeof(controls));
    controls.yaw = 0.3f;
    controls.pitch = 0.2f;
    controls.throttle = 0.5f;
    controls.m_guideOrientation = maQuaternion_Identity;
    aiAvoidanceData ground;
    aiAvoidanceData_Reset(ground, 1.0f);
    for (auto _ : state)
    {
        for (aiFlightPhysics& p : fleet.physics)
            for (uint32_t s = 0; s < steps; ++s)
                aiFlightPhysics_Integrate(p, &ground, controls, kDt, fleet.environment);
        benchmark::DoNotOptimize(fleet.physics.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * int64_t(steps));
}

// Between chunks: one blend of the trajectories a frame, written into the Physics component.
void BM_PerFrameApply(benchmark::State& state)
{
    RemoteFleet fleet(int32_t(state.range(0)));
    int frame = 0;
    for (auto _ : state)
    {
        if (frame++ % 10 == 0)
        {
            fleet.Receive();
            for (size_t i = 0; i < fleet.physics.size(); ++i)
                aiNetworkPhysics_DeadReckon(fleet.records[i], fleet.physics[i], aiNetworkPhysics_ReplayAI,
                                            fleet.environment);
        }
        fleet.SetNow(fleet.now + kDt);
        for (size_t i = 0; i < fleet.physics.size(); ++i)
            aiNetworkPhysics_ApplyAI(fleet.records[i], fleet.physics[i], fleet.environment);
        benchmark::DoNotOptimize(fleet.physics.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
} // namespace

BENCHMARK(BM_DeadReckoning)->Arg(16)->Arg(64);
BENCHMARK(BM_LocalFlight)->Arg(16)->Arg(64);
BENCHMARK(BM_PerFrameApply)->Arg(16)->Arg(64);
BENCHMARK_MAIN();
