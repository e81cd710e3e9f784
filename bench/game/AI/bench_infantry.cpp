// Soldiers per second in the three movement modes of an infantry group: rigid (world := local x
// group frame), curve (each soldier placed on the group's two-segment curve by its formation
// offset) and individual (running to a target with two obstacle points to steer around), against
// a loop that only multiplies each soldier's local matrix by the group frame. The ratio of a row
// to the matrix row of the same size is the mode's cost per soldier over bare matrix work.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AI/Squads/AI_LittlePeopleMovement.h"
#include "AI/Squads/AI_LittlePeopleOrders.h"
#include "AI/Squads/AI_LittlePerson.h"

namespace
{
constexpr float kDt = 1.0f / 30.0f;

struct Squad
{
    aiLittlePeopleGroupPhysics physics;
    std::vector<aiLittlePerson> people;

    explicit Squad(int64_t count) : people(size_t(count))
    {
        std::memset(&physics, 0, sizeof(physics));
        physics.m_common.m_entityId = 1;
        physics.m_common.m_trajectory.m_position = maVector3D(100.0f, 0.0f, 50.0f);
        physics.m_common.m_trajectory.m_orientation = maQuaternion(std::cos(0.2f), 0.0f, std::sin(0.2f), 0.0f);
        physics.m_groupFlags = aiLittlePeopleGroupFlag_People;
        physics.m_radius = 6.0f;
        const maVector3D curve[2][4] = {{{0, 0, -18}, {0, 0, -6}, {0, 0, -6}, {0, 0, 6}},
                                        {{0, 0, 6}, {0, 0, 18}, {20, 0, 40}, {40, 0, 40}}};
        std::memcpy(physics.m_curve, curve, sizeof(curve));
        physics.m_followerSegment = 1;
        physics.m_followerParameter = 0.3f;
        for (size_t i = 0; i < people.size(); ++i)
        {
            aiLittlePerson& p = people[i];
            std::memset(&p, 0, sizeof(p));
            p.m_index = int32_t(i);
            const maVector3D offset(float(i % 4) * 1.5f - 2.25f, 0.0f, -float(i / 4) * 1.5f);
            p.m_formationOffset = offset;
            p.m_localMatrix = aiLittlePeople_HeadingMatrix(0.0f, offset);
            p.m_worldMatrix = aiLittlePeople_HeadingMatrix(float(i) * 0.37f, maVector3D(float(i), 0.0f, 0.0f));
            p.m_flags = aiLittlePersonFlag_Running;
            p.m_targetPosition = maVector3D(float(i) + 30.0f, 0.0f, 40.0f);
            p.m_avoidanceCount = 2;
            p.m_avoidancePoints[0] = maVector3D(float(i) + 0.4f, 0.0f, 1.1f);
            p.m_avoidancePoints[1] = maVector3D(float(i) - 0.5f, 0.0f, 0.8f);
            p.m_avoidanceWeights[0] = 2.5f;
            p.m_avoidanceWeights[1] = 0.3f;
        }
    }
};

void BM_MatrixOnly(benchmark::State& state)
{
    Squad squad(state.range(0));
    for (auto _ : state)
    {
        const maMatrix4x4 frame = aiLittlePeopleGroup_FrameMatrix(squad.physics);
        for (aiLittlePerson& p : squad.people)
            maMatrix4x4_Multiply(&p.m_worldMatrix, frame, p.m_localMatrix);
        benchmark::DoNotOptimize(squad.people.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every soldier of the squad through the per-person update in one move mode.
void RunMoveMode(benchmark::State& state, int32_t mode)
{
    Squad squad(state.range(0));
    squad.physics.m_moveMode = mode;
    for (auto _ : state)
    {
        for (aiLittlePerson& p : squad.people)
            aiLittlePerson_Update(&p, &squad.physics);
        benchmark::DoNotOptimize(squad.people.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Rigid(benchmark::State& state)
{
    RunMoveMode(state, aiLittlePeopleMoveMode_None);
}

void BM_Curve(benchmark::State& state)
{
    RunMoveMode(state, aiLittlePeopleMoveMode_Curve);
}

void BM_Individual(benchmark::State& state)
{
    Squad squad(state.range(0));
    for (auto _ : state)
    {
        for (aiLittlePerson& p : squad.people)
        {
            aiLittlePerson_RunToTarget(p, squad.physics, kDt);
            aiLittlePerson_UpdateLocalMatrix(p, squad.physics);
            p.m_flags = aiLittlePersonFlag_Running; // keep running when a target is reached
        }
        benchmark::DoNotOptimize(squad.people.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_MatrixOnly)->Arg(16)->Arg(127)->Arg(1024);
BENCHMARK(BM_Rigid)->Arg(16)->Arg(127)->Arg(1024);
BENCHMARK(BM_Curve)->Arg(16)->Arg(127)->Arg(1024);
BENCHMARK(BM_Individual)->Arg(16)->Arg(127)->Arg(1024);

BENCHMARK_MAIN();
