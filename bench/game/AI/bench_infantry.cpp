// Soldiers per second in the three movement modes of an infantry group: rigid (world := local x
// group frame), curve (each soldier placed on the group's two-segment curve by its formation
// offset) and individual (running to a target with two obstacle points to steer around).
// The curve's peer is BM_CurvePlainLoop: per frame the group's frame and arc-length table, per
// soldier its place on the curve, its frame and its local matrix, as one plain loop over flat
// arrays, checked against the soldiers' update before it is timed; BM_CurvePlainLoopRows lets
// the soldiers of a formation row share their frame on the curve, as the update does. BM_Curve
// keeps the group still (its table is built once), BM_CurveMoving moves it every frame (the
// table built every frame), against the plain loop's still and moving forms. BM_MatrixOnly only multiplies each
// soldier's local matrix by the group frame: a row over it is a mode's cost over bare matrix
// work, not over a peer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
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

// The group's place in a frame of the moving benches: along its nose, back to the start every
// 64 frames.
void MoveGroup(aiLittlePeopleGroupPhysics& physics, int64_t frame)
{
    const float along = 0.25f * float(frame % 64);
    physics.m_common.m_trajectory.m_position =
        maVector3D(100.0f + along * std::sin(0.4f), 0.0f, 50.0f + along * std::cos(0.4f));
}

// Soldiers on the group's curve as one plain loop: the formation offsets in, the world and local
// matrices out, flat arrays; the group's frame and the arc-length table of its curve (32 samples
// a segment) in the loop's own record.
struct PlainCurve
{
    static constexpr int32_t kPerSegment = 32;
    static constexpr int32_t kSamples = aiLittlePeopleCurve_Segments * kPerSegment;

    explicit PlainCurve(const Squad& squad)
        : count(int32_t(squad.people.size())), side(size_t(count)), depth(size_t(count)), dead(size_t(count)),
          world(size_t(count)), local(size_t(count))
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const aiLittlePerson& p = squad.people[size_t(i)];
            side[size_t(i)] = p.m_formationOffset.x;
            depth[size_t(i)] = p.m_formationOffset.z;
            dead[size_t(i)] = (p.m_flags & aiLittlePersonFlag_Dead) != 0 ? 1 : 0;
        }
    }

    static maVector3D Bezier(const maVector3D* p, float t)
    {
        const float u = 1.0f - t;
        const float w1 = 3.0f * t * u * u, w2 = 3.0f * t * t * u, w3 = t * t * t;
        return maVector3D(p[0].x + (p[1].x - p[0].x) * w1 + (p[2].x - p[0].x) * w2 + (p[3].x - p[0].x) * w3,
                          p[0].y + (p[1].y - p[0].y) * w1 + (p[2].y - p[0].y) * w2 + (p[3].y - p[0].y) * w3,
                          p[0].z + (p[1].z - p[0].z) * w1 + (p[2].z - p[0].z) * w2 + (p[3].z - p[0].z) * w3);
    }

    // The group's frame and inverse, the arc lengths and the follower's arc length.
    void Table(const aiLittlePeopleGroupPhysics& physics)
    {
        const maQuaternion& q = physics.m_common.m_trajectory.m_orientation;
        const maVector3D& t = physics.m_common.m_trajectory.m_position;
        const float ww = q.w * q.w, xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float l = 1.0f / (ww + xx + yy + zz);
        const float r[3][3] = {{(ww + xx - yy - zz) * l, 2.0f * (q.x * q.y + q.w * q.z) * l, 2.0f * (q.x * q.z - q.w * q.y) * l},
                               {2.0f * (q.x * q.y - q.w * q.z) * l, (ww - xx + yy - zz) * l, 2.0f * (q.y * q.z + q.w * q.x) * l},
                               {2.0f * (q.x * q.z + q.w * q.y) * l, 2.0f * (q.y * q.z - q.w * q.x) * l, (ww - xx - yy + zz) * l}};
        for (int32_t i = 0; i < 3; ++i)
        {
            for (int32_t j = 0; j < 3; ++j)
                inverse[i][j] = r[j][i];
            inverse[i][3] = 0.0f;
            nose[i] = r[2][i];
        }
        for (int32_t j = 0; j < 3; ++j)
            inverse[3][j] = -(t.x * r[j][0] + t.y * r[j][1] + t.z * r[j][2]);
        inverse[3][3] = 1.0f;

        std::memcpy(curve, physics.m_curve, sizeof(curve));
        arc[0] = 0.0f;
        maVector3D previous = curve[0][0];
        for (int32_t i = 1; i <= kSamples; ++i)
        {
            const int32_t segment = std::min(i / kPerSegment, aiLittlePeopleCurve_Segments - 1);
            const float u = float(i) / float(kPerSegment);
            const maVector3D point = Bezier(curve[segment], std::clamp(u - float(segment), 0.0f, 1.0f));
            const float dx = point.x - previous.x, dy = point.y - previous.y, dz = point.z - previous.z;
            arc[i] = arc[i - 1] + std::sqrt(dx * dx + dy * dy + dz * dz);
            previous = point;
        }
        const int32_t segment = std::clamp(physics.m_followerSegment, 0, aiLittlePeopleCurve_Segments - 1);
        const float x = std::clamp((float(segment) + std::clamp(physics.m_followerParameter, 0.0f, 1.0f)) *
                                       float(kPerSegment), 0.0f, float(kSamples));
        const int32_t i = std::min(int32_t(x), kSamples - 1);
        followerArc = arc[i] + (arc[i + 1] - arc[i]) * (x - float(i));
    }

    // With shareRows a soldier at the depth of the soldier before it takes that one's frame on
    // the curve and only moves sideways (a formation row stands at one depth).
    void Soldiers(bool shareRows)
    {
        bool haveRow = false;
        float rowDepth = 0.0f;
        float point[3] = {};
        float frame[3][4] = {}; // right, up, forward
        float frameLocal[3][4] = {};
        for (int32_t n = 0; n < count; ++n)
        {
            if (dead[size_t(n)] != 0)
                continue;
            if (!shareRows || !haveRow || depth[size_t(n)] != rowDepth)
            {
                rowDepth = depth[size_t(n)];
                haveRow = true;
                // The curve's parameter at the soldier's depth from the follower (clamped to its ends).
                const float length = followerArc + depth[size_t(n)];
                float u = 0.0f;
                if (length >= arc[kSamples])
                    u = float(aiLittlePeopleCurve_Segments);
                else if (length > 0.0f)
                {
                    int32_t low = 0, high = kSamples; // arc[low] <= length < arc[high]
                    while (high - low > 1)
                    {
                        const int32_t middle = (low + high) / 2;
                        if (arc[middle] <= length)
                            low = middle;
                        else
                            high = middle;
                    }
                    const float span = arc[low + 1] - arc[low];
                    u = (float(low) + (span > 0.0f ? (length - arc[low]) / span : 0.0f)) / float(kPerSegment);
                }
                const int32_t segment = std::min(int32_t(u), aiLittlePeopleCurve_Segments - 1);
                const float t = std::clamp(u - float(segment), 0.0f, 1.0f);
                const maVector3D* p = curve[segment];
                const maVector3D onCurve = Bezier(p, t);
                point[0] = onCurve.x;
                point[1] = onCurve.y;
                point[2] = onCurve.z;
                // The unit tangent there; the group's nose where the curve has none.
                float f[3];
                for (int32_t k = 0; k < 3; ++k)
                {
                    const float p0 = (&p[0].x)[k], p1 = (&p[1].x)[k], p2 = (&p[2].x)[k], p3 = (&p[3].x)[k];
                    f[k] = (p1 - p0) * 3.0f + (p0 - p1 * 2.0f + p2) * (6.0f * t) + (p3 - p2 * 3.0f + p1 * 3.0f - p0) * (3.0f * t * t);
                }
                const float tangentSq = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
                const float scale = tangentSq < 1.1920929e-7f ? 0.0f : 1.0f / std::sqrt(tangentSq);
                for (float& c : f)
                    c *= scale;
                if (f[0] * f[0] + f[1] * f[1] + f[2] * f[2] == 0.0f)
                    std::memcpy(f, nose, sizeof(f));
                // Level frame along it: right = up x forward, up = forward x right.
                float right[3] = {f[2], 0.0f, -f[0]};
                if (std::sqrt(right[0] * right[0] + right[2] * right[2]) < 0.001f)
                {
                    right[0] = -f[1];
                    right[1] = f[0];
                    right[2] = 0.0f;
                }
                const float up[3] = {f[1] * right[2] - f[2] * right[1], f[2] * right[0] - f[0] * right[2],
                                     f[0] * right[1] - f[1] * right[0]};
                const float* axes[3] = {right, up, f};
                for (int32_t row = 0; row < 3; ++row)
                {
                    const float* a = axes[row];
                    const float s = 1.0f / std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
                    frame[row][0] = a[0] * s;
                    frame[row][1] = a[1] * s;
                    frame[row][2] = a[2] * s;
                    frame[row][3] = 0.0f;
                    for (int32_t j = 0; j < 4; ++j)
                        frameLocal[row][j] = frame[row][0] * inverse[0][j] + frame[row][1] * inverse[1][j] +
                                             frame[row][2] * inverse[2][j];
                }
            }
            // The world frame moved sideways; local := world x the group's inverse.
            float (&w)[4][4] = world[size_t(n)].m;
            float (&o)[4][4] = local[size_t(n)].m;
            std::memcpy(w, frame, sizeof(frame));
            std::memcpy(o, frameLocal, sizeof(frameLocal));
            const float across = side[size_t(n)];
            w[3][0] = point[0] + frame[0][0] * across;
            w[3][1] = point[1] + frame[0][1] * across;
            w[3][2] = point[2] + frame[0][2] * across;
            w[3][3] = 1.0f;
            for (int32_t j = 0; j < 4; ++j)
                o[3][j] = w[3][0] * inverse[0][j] + w[3][1] * inverse[1][j] + w[3][2] * inverse[2][j] + inverse[3][j];
        }
    }

    int32_t count;
    std::vector<float> side, depth;
    std::vector<uint8_t> dead;
    std::vector<maMatrix4x4> world, local;
    float inverse[4][4];
    float nose[3];
    maVector3D curve[aiLittlePeopleCurve_Segments][aiLittlePeopleCurve_Points];
    float arc[kSamples + 1];
    float followerArc = 0.0f;
};

// The soldiers' update and the plain loop (sharing rows every other frame) over twelve frames of
// a group that moves, turns and bends its curve: empty when every matrix element agrees, else the
// first that does not.
std::string CompareWithPlainLoop(int64_t count)
{
    Squad squad(count);
    squad.physics.m_moveMode = aiLittlePeopleMoveMode_Curve;
    if (count > 3)
        squad.people[3].m_flags |= aiLittlePersonFlag_Dead;
    PlainCurve plain(squad);
    for (int32_t frame = 0; frame < 12; ++frame)
    {
        aiLittlePeopleGroupPhysics& g = squad.physics;
        MoveGroup(g, frame * 5);
        const float turn = 0.2f + 0.1f * float(frame);
        g.m_common.m_trajectory.m_orientation = maQuaternion(std::cos(turn), 0.0f, std::sin(turn), 0.0f);
        g.m_curve[1][2].x = 20.0f + 3.0f * float(frame);
        g.m_curve[0][1].z = frame == 4 ? -18.0f : -6.0f; // frame 4: a start with no tangent
        g.m_followerParameter = 0.1f * float(frame % 9);
        g.m_followerSegment = frame % 2;
        for (aiLittlePerson& p : squad.people)
            aiLittlePerson_Update(&p, &g);
        plain.Table(g);
        plain.Soldiers(frame % 2 == 0);
        for (int32_t n = 0; n < int32_t(count); ++n)
        {
            if (n == 3)
                continue;
            const aiLittlePerson& p = squad.people[size_t(n)];
            for (int32_t k = 0; k < 16; ++k)
            {
                const float ours[2] = {(&p.m_worldMatrix.m[0][0])[k], (&p.m_localMatrix.m[0][0])[k]};
                const float peer[2] = {(&plain.world[size_t(n)].m[0][0])[k], (&plain.local[size_t(n)].m[0][0])[k]};
                for (int32_t m = 0; m < 2; ++m)
                    if (!(std::fabs(ours[m] - peer[m]) <= 1e-4f * std::max(1.0f, std::fabs(ours[m]))))
                        return "frame " + std::to_string(frame) + ", soldier " + std::to_string(n) +
                               (m == 0 ? ", world" : ", local") + " element " + std::to_string(k) + ": " +
                               std::to_string(ours[m]) + " against " + std::to_string(peer[m]);
            }
        }
    }
    return {};
}

void RunPlainCurve(benchmark::State& state, bool moving, bool shareRows)
{
    const std::string differs = CompareWithPlainLoop(state.range(0));
    if (!differs.empty())
    {
        state.SkipWithError(("the plain loop and the soldiers' update differ: " + differs).c_str());
        return;
    }
    Squad squad(state.range(0));
    PlainCurve plain(squad);
    plain.Table(squad.physics);
    int64_t frame = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            MoveGroup(squad.physics, frame++);
            plain.Table(squad.physics);
        }
        plain.Soldiers(shareRows);
        benchmark::DoNotOptimize(plain.world.data());
        benchmark::DoNotOptimize(plain.local.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CurvePlainLoop(benchmark::State& state)
{
    RunPlainCurve(state, true, false);
}

// The group still: the table is built once, before the frames.
void BM_CurvePlainLoopStill(benchmark::State& state)
{
    RunPlainCurve(state, false, false);
}

// A row's soldiers share its frame on the curve, as the soldiers' update does.
void BM_CurvePlainLoopRows(benchmark::State& state)
{
    RunPlainCurve(state, true, true);
}

void BM_CurvePlainLoopRowsStill(benchmark::State& state)
{
    RunPlainCurve(state, false, true);
}

// Not a peer: only the group frame times each soldier's local matrix.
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

void BM_CurveMoving(benchmark::State& state)
{
    Squad squad(state.range(0));
    squad.physics.m_moveMode = aiLittlePeopleMoveMode_Curve;
    int64_t frame = 0;
    for (auto _ : state)
    {
        MoveGroup(squad.physics, frame++);
        for (aiLittlePerson& p : squad.people)
            aiLittlePerson_Update(&p, &squad.physics);
        benchmark::DoNotOptimize(squad.people.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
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
BENCHMARK(BM_CurvePlainLoopStill)->Arg(16)->Arg(127)->Arg(1024);
BENCHMARK(BM_CurveMoving)->Arg(16)->Arg(127)->Arg(1024);
BENCHMARK(BM_CurvePlainLoop)->Arg(16)->Arg(127)->Arg(1024);
BENCHMARK(BM_CurvePlainLoopRowsStill)->Arg(16)->Arg(127)->Arg(1024);
BENCHMARK(BM_CurvePlainLoopRows)->Arg(16)->Arg(127)->Arg(1024);
BENCHMARK(BM_Individual)->Arg(16)->Arg(127)->Arg(1024);

BENCHMARK_MAIN();
