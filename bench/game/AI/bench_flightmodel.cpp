// Flight-model steps per second for 8 to 256 aircraft (rates, speed law, guidance, avoidance
// push from four neighbours, gear push, sway, jolts) against a plain loop that only moves each
// aircraft along its nose and turns it by its rates. Both report aircraft steps per second;
// the ratio of the two rows of one size is the flight model's cost over bare integration.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AI/Flight/AI_FlightModel.h"
#include "bench_flightrow.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"

namespace
{
constexpr float kDt = 1.0f / 30.0f;

// The environment points at the row and constants inside this same object, so a copied or moved
// Fleet would still refer to the old one. Build it in place and leave it there.
struct Fleet
{
    explicit Fleet(int32_t count)
        : physics(size_t(count)), controls(size_t(count)), avoidance(size_t(count))
    {
        maFastArcCos_Initialise();
        row = benchFlightRow();
        row.TaxiingRotation = 0.2f;
        // Float constants are stored as their bit patterns in 32-bit words, hence the helper. The
        // array is already zeroed by its initialiser when this body runs, so ids not set here read
        // as 0.
        benchSetFlightConstants(constants);
        benchSetFlightFloat(constants, aiFlightConstant_PlaneSwayMinTime, 2.0f);
        benchSetFlightFloat(constants, aiFlightConstant_PlaneSwayMaxTime, 4.0f);
        benchSetFlightFloat(constants, aiFlightConstant_PlaneSwayStrength, 0.01f);
        // This one is written as the integer 1, not through the float helper, which would store
        // the bits of 1.0f, a different word.
        constants[aiFlightConstant_AISpeedAffectsAgility] = 1;
        environment.constants = constants;
        environment.rows = &row;
        environment.rowCount = 1;
        for (int32_t i = 0; i < count; ++i)
        {
            aiFlightPhysics& p = physics[size_t(i)];
            // Clearing comes before the fields are set. The orientations then need an explicit
            // identity, because an all-zero quaternion has no length and is no rotation.
            std::memset(&p, 0, sizeof(p));
            p.m_common.m_entityId = uint32_t(i);
            // A grid of 16 aircraft to a row, 40 apart, all at height 1000: aircraft 17 gives 17 %
            // 16 = 1 and 17 / 16 = 1, so it starts at (40, 1000, 40).
            p.m_common.m_trajectory.m_position = maVector3D(float(i % 16) * 40.0f, 1000.0f, float(i / 16) * 40.0f);
            p.m_common.m_trajectory.m_speed = 100.0f;
            p.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
            p.m_joltAppliedRotation = maQuaternion_Identity;
            p.m_minSpeed = -1.0f;
            p.m_flightFlags = aiFlightFlag_Complex;
            aiFlightControls& c = controls[size_t(i)];
            std::memset(&c, 0, sizeof(c));
            // The index varies the stick inputs, so aircraft differ from each other but a fleet of
            // one size starts the same in every run. Aircraft 0 gets yaw 0 and pitch 0.2.
            c.yaw = 0.3f * std::sin(float(i));
            c.pitch = 0.2f * std::cos(float(i));
            c.roll = 0.1f;
            c.throttle = 0.5f;
            c.m_guideOrientation = maQuaternion_Identity;
            // Copied from the position set above, so each aircraft starts exactly on its guide
            // point.
            c.m_guidePosition = p.m_common.m_trajectory.m_position;
            c.m_guideGain = 0.5f;
            aiAvoidanceData& a = avoidance[size_t(i)];
            std::memset(&a, 0, sizeof(a));
            a.groundHeight = 0.0f;
            a.radius = 10.0f;
            for (int32_t n = 0; n < aiAvoidance_SlotCount; ++n)
            {
                a.neighbours[n].radius = 10.0f;
                // Every aircraft gets the same neighbours at fixed world positions, whatever its
                // own place in the grid: neighbour 3 is at x = 75, z = 30.
                a.neighbours[n].state = {maVector3D(float(n) * 25.0f, 1000.0f, 30.0f), 90.0f, maQuaternion_Identity};
            }
        }
    }

    aiFlightPhysicsRow row;
    uint32_t constants[67] = {};
    aiFlightEnvironment environment;
    std::vector<aiFlightPhysics> physics;
    std::vector<aiFlightControls> controls;
    std::vector<aiAvoidanceData> avoidance;
};

void BM_FlightModel(benchmark::State& state)
{
    Fleet fleet(int32_t(state.range(0)));
    // The fleet is not put back between iterations, so each pass carries on from the state the
    // last one left. Set-up stays outside the timing.
    for (auto _ : state)
    {
        for (size_t i = 0; i < fleet.physics.size(); ++i)
            aiFlightPhysics_Integrate(fleet.physics[i], &fleet.avoidance[i], fleet.controls[i], kDt, fleet.environment);
        benchmark::DoNotOptimize(fleet.physics.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Position along the nose and the three rates as small-angle turns, one normalisation.
void BM_PlainLoop(benchmark::State& state)
{
    Fleet fleet(int32_t(state.range(0)));
    // The fleet's rates start at zero from the clearing. Without these values each turn below
    // would be the identity.
    for (aiFlightPhysics& p : fleet.physics)
    {
        p.m_rollRate = 0.3f;
        p.m_pitchRate = 0.1f;
        p.m_yawRate = 0.05f;
    }
    for (auto _ : state)
    {
        for (aiFlightPhysics& p : fleet.physics)
        {
            aiPhysicsState& s = p.m_common.m_trajectory;
            maVector3D nose;
            // The nose is read before the turn is applied, so the move uses the orientation from
            // the start of the step.
            maQuaternion_GetZAxis(&nose, s.m_orientation);
            const float step = s.m_speed * kDt;
            s.m_position = maVector3D(s.m_position.x + nose.x * step, s.m_position.y + nose.y * step,
                                      s.m_position.z + nose.z * step);
            // A small rotation is close to (1, half the angle along the axis), which avoids sine
            // and cosine. For roll, 0.3 / 30 x 0.5 = 0.005.
            const float r = p.m_rollRate * kDt * 0.5f, a = p.m_pitchRate * kDt * 0.5f, y = p.m_yawRate * kDt * 0.5f;
            maQuaternion turn;
            maQuaternion_Multiply(&turn, maQuaternion(1.0f, 0.0f, 0.0f, r), maQuaternion(1.0f, a, 0.0f, 0.0f));
            // The result goes into one of the operands, here and in the next call, so
            // maQuaternion_Multiply has to accept an output that aliases an input.
            maQuaternion_Multiply(&turn, turn, maQuaternion(1.0f, 0.0f, y, 0.0f));
            maQuaternion_Multiply(&s.m_orientation, s.m_orientation, turn);
            // The turns have w = 1 and are slightly longer than unit length: roll alone gives a
            // squared length of 1 + 0.005 x 0.005 = 1.000025. Without this division the
            // orientation would grow with every step and stretch the nose vector.
            const float inverse = 1.0f / std::sqrt(maQuaternion_Dot(s.m_orientation, s.m_orientation));
            s.m_orientation = maQuaternion(s.m_orientation.w * inverse, s.m_orientation.x * inverse,
                                           s.m_orientation.y * inverse, s.m_orientation.z * inverse);
        }
        benchmark::DoNotOptimize(fleet.physics.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
} // namespace

// Doubling from 8 gives 8, 16, 32, 64, 128 and 256 aircraft. Keep both ranges equal, since the
// rows are compared size by size.
BENCHMARK(BM_FlightModel)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_PlainLoop)->RangeMultiplier(2)->Range(8, 256);

BENCHMARK_MAIN();
