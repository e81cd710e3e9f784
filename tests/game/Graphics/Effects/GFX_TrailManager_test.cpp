/*
 * Checks contrail trails and their manager on the CPU alone, with no render device. Tests move a
 * trail's head, advance time through the manager or the trail itself, and then inspect the ring of
 * points or the strip vertices built from it. Vertices come either from a direct
 * gfxTrail_BuildVertices call or from the manager's BuildVertexBuffer, whose sections may be read
 * only after WaitForBuild. Log messages reach the tests through a hook that fills one global list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Graphics/Effects/GFX_TrailManager.h"
#include "Job/JOB_Manager.h"
#include "Tracing/CR_Log.h"

namespace
{
// Level and text of each message since SetUp last cleared the list.
std::vector<std::pair<int32_t, std::string>> g_trailLog;
void CollectTrailLog(int32_t level, const char* message, const char*, int32_t)
{
    g_trailLog.emplace_back(level, message);
}

// Holds a started manager with one default attributes entry, so index 0 is the only valid one. The
// expected numbers lean on those defaults: points live 2 s, the squared segment length is 25, the
// widths run from 0.06 to 0.5 and the alpha starts at 130.
class TrailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager = new gfxTrailManager();
        m_manager->Attributes.push_back(gfxTrailAttributes());
        m_manager->Startup();
        // Cleared after Startup and before the hook goes in, so messages from starting the manager
        // are not counted.
        g_trailLog.clear();
        crLog_SetForwardHook(CollectTrailLog);
    }
    void TearDown() override
    {
        // Unhooked before Shutdown, so nothing logged during teardown lands in the list.
        crLog_SetForwardHook(nullptr);
        m_manager->Shutdown();
        delete m_manager;
    }
    // Null when the pool is full; tests that depend on the trail assert it.
    gfxTrail* Create(float x, float y, float z)
    {
        const float p[3] = {x, y, z};
        return m_manager->CreateTrail(0, p);
    }
    const gfxTrailAttributes& Attributes() const { return m_manager->Attributes[0]; }
    // Builds one trail into a buffer the size of a whole section, then shrinks it to the count the
    // builder returned. An empty result means that nothing is drawn.
    static std::vector<gfxTrailVertex> Build(const gfxTrailAttributes& a, const gfxTrail& trail, const float* camera)
    {
        std::vector<gfxTrailVertex> out(gfxTrail_VerticesPerSection);
        out.resize(size_t(gfxTrail_BuildVertices(&a, 1, &trail, 1, camera, out.data(), int32_t(out.size()))));
        return out;
    }

    gfxTrailManager* m_manager = nullptr;
};

TEST_F(TrailTest, CreateLaysTheFirstPointAtTheHead)
{
    gfxTrail* trail = Create(1.0f, 2.0f, 3.0f);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->pointCount, 1);
    EXPECT_EQ(trail->GetPoint(0)[1], 2.0f);
    EXPECT_EQ(trail->GetLife(0), 2.0f);
    // Row 3 of the head matrix holds the translation, so m[3][0] to m[3][2] are x, y and z.
    EXPECT_EQ(trail->headTransform.m[3][2], 3.0f);
    EXPECT_EQ(trail->headTransform.m[3][3], 1.0f);
    EXPECT_EQ(m_manager->GetActiveCount(), 1);
}

TEST_F(TrailTest, HeadMovementLaysPointsByTheSegmentRule)
{
    // SegmentLengthSqr 25: exactly 5 away lays nothing, a little more lays one, 25 x 25 finishes.
    struct Case
    {
        float distance;
        int32_t points;
        bool finished;
    };
    // Compared as squares: 5 * 5 = 25 is not above 25, 5.001 squared is about 25.01 and lays a
    // point, 24.99 squared is about 624.5 and still counts as movement, and 25 squared reaches
    // 625, which ends the trail and drops its points.
    for (const Case& c : {Case{5.0f, 1, false}, Case{5.001f, 2, false}, Case{24.99f, 2, false}, Case{25.0f, 0, true}})
    {
        m_manager->Clear();
        gfxTrail* trail = Create(0.0f, 0.0f, 0.0f);
        trail->SetPosition(c.distance, 0.0f, 0.0f);
        m_manager->Update(0.1f);
        // The trail may be back in the pool by now, but pool entries stay readable after their
        // return.
        EXPECT_EQ(trail->pointCount, c.points) << c.distance;
        EXPECT_EQ(trail->finished != 0, c.finished) << c.distance;
    }
}

TEST_F(TrailTest, TheFiftyFirstPointOverwritesTheOldestAndTheRingWraps)
{
    gfxTrail* trail = Create(0.0f, 0.0f, 0.0f);
    // Each step of 6 gives 36, above 25 and far below 625, so each lays exactly one point. The
    // zero time step keeps points from expiring, which leaves overwriting as the only way to lose
    // one.
    for (int32_t i = 1; i <= 50; ++i)
    {
        trail->SetPosition(6.0f * float(i), 0.0f, 0.0f);
        trail->Update(Attributes(), 0.0f);
    }
    EXPECT_EQ(trail->pointCount, 50);
    // The ring holds 50, and the creation point was the first. The fiftieth step overwrites that
    // point at x = 0, so the oldest is now the one at x = 6.
    EXPECT_EQ(trail->ringStart, 1);
    EXPECT_EQ(trail->GetPoint(0)[0], 6.0f);
    EXPECT_EQ(trail->GetPoint(49)[0], 300.0f);
    for (int32_t i = 51; i <= 99; ++i)
    {
        trail->SetPosition(6.0f * float(i), 0.0f, 0.0f);
        trail->Update(Attributes(), 0.0f);
    }
    // Another 49 overwrites move the start from 1 to 50, which wraps to 0.
    EXPECT_EQ(trail->ringStart, 0);
    // 99 points laid: the oldest kept is point 50.
    EXPECT_EQ(trail->GetPoint(0)[0], 6.0f * 50.0f);
    EXPECT_EQ(trail->GetPoint(49)[0], 6.0f * 99.0f);
}

TEST_F(TrailTest, PointsExpireAtExactlyZeroLifeAndEmptyTrailsReturnToThePool)
{
    gfxTrail* trail = Create(0.0f, 0.0f, 0.0f);
    // Finishing does not remove points. The trail keeps its place in the pool until the last one
    // has expired.
    trail->Finish();
    m_manager->Update(1.0f);
    EXPECT_EQ(trail->pointCount, 1);
    EXPECT_EQ(m_manager->GetActiveCount(), 1);
    m_manager->Update(1.0f); // life 2.0 - 1.0 - 1.0 = 0: gone
    EXPECT_EQ(trail->pointCount, 0);
    EXPECT_EQ(m_manager->GetActiveCount(), 0);
}

TEST_F(TrailTest, FiniteLifeAndUpdatePositionMoveAndEndTheTrail)
{
    gfxTrailAttributes& a = m_manager->Attributes[0];
    a.FiniteLife = true;
    a.LifeTime = 1.0f;
    a.UpdatePosition = true;
    gfxTrail* trail = Create(0.0f, 0.0f, 0.0f);
    trail->SetVelocity(10.0f, 0.0f, 0.0f);
    trail->SetAcceleration(0.0f, 4.0f, 0.0f);
    m_manager->Update(0.5f);
    // x = 10 * 0.5 = 5 and y = 0.5 * 4 * 0.5 * 0.5 = 0.5, so the acceleration enters with its
    // half-square term.
    EXPECT_FLOAT_EQ(trail->headTransform.m[3][0], 5.0f);
    EXPECT_FLOAT_EQ(trail->headTransform.m[3][1], 0.5f);
    // The squared move is 25 + 0.25 = 25.25, just above the limit. Velocity alone would give
    // exactly 25 and lay nothing.
    EXPECT_EQ(trail->pointCount, 2);
    EXPECT_EQ(trail->finished, 0);
    m_manager->Update(0.5f);
    // Two steps of 0.5 s reach LifeTime exactly, which already ends the trail. The count stays at
    // 2, so the ending step lays no point, and the old ones still have life left.
    EXPECT_EQ(trail->finished, 1);
    EXPECT_EQ(trail->pointCount, 2);
}

TEST_F(TrailTest, ThePoolRefusesTheTwoHundredAndFirstWithARateLimitedWarning)
{
    for (int32_t i = 0; i < gfxTrail_PoolSize; ++i)
        ASSERT_NE(Create(0.0f, 0.0f, 0.0f), nullptr);
    // Compared as a difference because the counter may already be above zero from earlier
    // refusals.
    const uint32_t before = m_manager->GetRefusedCount();
    int32_t warnings = 0;
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(Create(0.0f, 0.0f, 0.0f), nullptr);
    for (const auto& [level, text] : g_trailLog)
        if (text.find("Run out of contrail effects") != std::string::npos)
            ++warnings;
    // All twelve refusals are counted, including those that the rate limit keeps out of the log.
    EXPECT_EQ(m_manager->GetRefusedCount(), before + 12);
    // Occurrences 1..5 and 10 are reported, when this run's counter started at zero.
    if (before == 0)
    {
        EXPECT_EQ(warnings, 6);
    }
}

TEST_F(TrailTest, AnAttributesIndexOutsideTheListIsAnErrorAndNull)
{
    const float p[3] = {0.0f, 0.0f, 0.0f};
    // The list has one entry, so 1 is the first index past its end.
    for (int32_t index : {-1, 1, 1000})
        EXPECT_EQ(m_manager->CreateTrail(index, p), nullptr) << index;
    EXPECT_EQ(m_manager->GetActiveCount(), 0);
    ASSERT_FALSE(g_trailLog.empty());
    EXPECT_EQ(g_trailLog.front().first, crLog_LevelError);
}

TEST_F(TrailTest, AStaleHandleDoesNothingOnceTheTrailHasANewOwner)
{
    gfxTrail* trail = Create(0.0f, 0.0f, 0.0f);
    gfxTrailHandle old(trail);
    trail->SetPosition(1000.0f, 0.0f, 0.0f); // a jump: finished and emptied
    // No time passes: the jump alone empties the trail, and the same update returns it to the
    // pool.
    m_manager->Update(0.0f);
    EXPECT_EQ(m_manager->GetActiveCount(), 0);
    EXPECT_EQ(old.Get(), nullptr);
    gfxTrail* again = Create(7.0f, 0.0f, 0.0f);
    // The same pool entry must come back, or the stale handle would not be tested against a new
    // owner. Both handles then refer to one address, and only the current one may act on it.
    ASSERT_EQ(again, trail);
    old.SetPosition(500.0f, 0.0f, 0.0f);
    old.Finish();
    EXPECT_EQ(again->headTransform.m[3][0], 7.0f);
    EXPECT_EQ(again->finished, 0);
    // Shows that Finish does reach the trail through a current handle, so the silence of the old
    // one means something.
    gfxTrailHandle current(again);
    current.Finish();
    EXPECT_EQ(again->finished, 1);
}

// A mission restart forgets every trail: the vertex build reads the whole pool, so a cleared
// trail that kept its points went on being drawn where the old mission left it.
TEST_F(TrailTest, AClearedPoolBuildsNoVerticesAndItsOwnersHandlesGoStale)
{
    gfxTrail* trail = Create(0.0f, 0.0f, 0.0f);
    gfxTrailHandle owner(trail);
    // Lays a second point, because a trail with a single point draws nothing and the build before
    // the clear has to produce vertices.
    trail->SetPosition(6.0f, 0.0f, 0.0f);
    m_manager->Update(0.0f);
    ASSERT_EQ(trail->pointCount, 2);
    const float camera[3] = {0.0f, 50.0f, -50.0f};
    m_manager->BuildVertexBuffer(camera);
    m_manager->WaitForBuild();
    ASSERT_GT(m_manager->GetSectionVertexCount(0), 0);

    m_manager->Clear();
    EXPECT_EQ(m_manager->GetActiveCount(), 0);
    EXPECT_EQ(owner.Get(), nullptr);
    // The owner still holds its handle after the clear. This call must not bring the trail back,
    // or the next build would find vertices.
    owner.SetPosition(600.0f, 0.0f, 0.0f);
    m_manager->BuildVertexBuffer(camera);
    m_manager->WaitForBuild();
    for (int32_t k = 0; k < gfxTrail_JobCount; ++k)
        EXPECT_EQ(m_manager->GetSectionVertexCount(k), 0) << "section " << k;
    // A new trail after the clear starts from its own point alone.
    gfxTrail* again = Create(10.0f, 0.0f, 0.0f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pointCount, 1);
    EXPECT_EQ(again->GetPoint(0)[0], 10.0f);
}

// ---- Vertices ----

TEST_F(TrailTest, OnePointDrawsNothingTwoDrawTheOldestFadedAndTheHeadNew)
{
    const float camera[3] = {0.0f, 0.0f, -100.0f};
    gfxTrail* trail = Create(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Build(Attributes(), *trail, camera).empty());

    trail->SetPosition(6.0f, 0.0f, 0.0f);
    // The first point drops to 1.5 s of life while the new one starts at 2.0, so the two differ in
    // age.
    trail->Update(Attributes(), 0.5f);
    ASSERT_EQ(trail->pointCount, 2);
    // Point 1's life is new (2.0); the head counts as new too.
    const std::vector<gfxTrailVertex> v = Build(Attributes(), *trail, camera);
    // Two vertices for the oldest point, two for point 1 and two for the head, in that order. v[0]
    // and v[1] are the oldest end, v[4] and v[5] the head.
    ASSERT_EQ(v.size(), 2u + 2u * 2u);
    // The oldest end is fully clear whatever life it has left: here 1.5 of 2 s remain and the
    // alpha is still 0.
    EXPECT_EQ(v[0].colour[3], 0);
    EXPECT_EQ(v[1].colour[3], 0);
    EXPECT_EQ(v[5].colour[3], 130);
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_EQ(v[1].v, 1.0f);
    // The ribbon lies across the segment, facing the camera: along y here, WidthStart wide at the head.
    EXPECT_FLOAT_EQ(v[5].position[0], 6.0f);
    // WidthStart is applied to both sides of the centre line, so the edges lie 2 * 0.06 = 0.12
    // apart.
    EXPECT_NEAR(std::fabs(v[5].position[1] - v[4].position[1]), 2.0f * 0.06f, 1e-6f);
    EXPECT_EQ(v[0].colour[0], 255);
}

TEST_F(TrailTest, AgeSetsWidthAndAlphaAndAlphaKeepsItsLowByte)
{
    gfxTrailAttributes a;
    a.AlphaStart = 300.0f; // above 255: only the low byte counts
    a.AlphaEnd = 0.0f;
    // Red sits in the top byte, then green and blue. The lowest byte, 0x44 or 68, does not reach
    // the vertices: their alpha comes from AlphaStart and AlphaEnd.
    a.Colour = 0x11223344u;
    // Built by hand without the manager. Zeroing it sets the attributes index to 0, the one entry
    // passed to the builder.
    gfxTrail trail{};
    trail.headTransform = maMatrix4x4_Identity;
    const float p0[3] = {0.0f, 0.0f, 0.0f}, p1[3] = {6.0f, 0.0f, 0.0f};
    trail.AddPoint(p0, 0.5f);
    trail.AddPoint(p1, 1.0f); // half its life left: Q = 0.5
    trail.SetPosition(12.0f, 0.0f, 0.0f);
    const float camera[3] = {0.0f, 0.0f, -50.0f};
    const std::vector<gfxTrailVertex> v = Build(a, trail, camera);
    ASSERT_EQ(v.size(), 2u + 2u * 2u);
    // Half of 300 is 150. The low byte is taken after the blend: cutting 300 to 44 first would
    // give 22.
    EXPECT_EQ(v[2].colour[3], 150);
    // The half width is 0.06 + 0.5 * 0.44 = 0.28, so the edges are 0.56 apart.
    EXPECT_NEAR(std::fabs(v[3].position[1] - v[2].position[1]), 2.0f * (0.06f + 0.5f * (0.5f - 0.06f)), 1e-5f);
    // The head counts as new and takes the full 300, which becomes 300 - 256 = 44.
    EXPECT_EQ(v[4].colour[3], uint8_t(300 & 0xFF));
    EXPECT_EQ(v[4].colour[0], 0x11);
    EXPECT_EQ(v[4].colour[1], 0x22);
    EXPECT_EQ(v[4].colour[2], 0x33);
}

TEST_F(TrailTest, IdenticalPointsUseAnUpwardSideVector)
{
    gfxTrail trail{};
    const float p[3] = {3.0f, 4.0f, 5.0f};
    trail.AddPoint(p, 2.0f);
    // Both points and the head coincide, so no segment has a direction from which to derive a side
    // vector.
    trail.AddPoint(p, 2.0f);
    trail.headTransform = maMatrix4x4_Identity;
    trail.SetPosition(3.0f, 4.0f, 5.0f);
    const float camera[3] = {0.0f, 0.0f, 0.0f};
    const std::vector<gfxTrailVertex> v = Build(gfxTrailAttributes(), trail, camera);
    ASSERT_EQ(v.size(), 6u);
    for (size_t i = 0; i < v.size(); i += 2)
    {
        EXPECT_FLOAT_EQ(v[i].position[0], 3.0f);
        // Signed on purpose of the check: the second vertex of each pair lies above the first by
        // the full width of 0.12.
        EXPECT_NEAR(v[i + 1].position[1] - v[i].position[1], 2.0f * 0.06f, 1e-5f) << i;
    }
}

TEST_F(TrailTest, JoinedRecordsRepeatTheirFirstVertexAfterAClearJoint)
{
    gfxTrail trails[2] = {};
    for (int32_t t = 0; t < 2; ++t)
    {
        const float a[3] = {0.0f, float(t) * 10.0f, 0.0f}, b[3] = {6.0f, float(t) * 10.0f, 0.0f};
        trails[t].AddPoint(a, 2.0f);
        trails[t].AddPoint(b, 2.0f);
        trails[t].headTransform = maMatrix4x4_Identity;
        trails[t].SetPosition(12.0f, float(t) * 10.0f, 0.0f);
    }
    const gfxTrailAttributes a;
    const float camera[3] = {0.0f, 0.0f, -20.0f};
    std::vector<gfxTrailVertex> out(64);
    const int32_t n = gfxTrail_BuildVertices(&a, 1, trails, 2, camera, out.data(), 64);
    // 2 + 2c each (c = 2), and the second joined by two more.
    ASSERT_EQ(n, 6 + 8);
    // out[0] to out[5] are the first trail, out[6] and out[7] the joint, and out[8] to out[13] the
    // second trail. Since out[6] sits on out[5] and out[7] equals out[8], each strip triangle
    // across the gap has two equal corners and covers no area.
    const gfxTrailVertex& joint = out[6];
    EXPECT_EQ(std::memcmp(joint.position, out[5].position, sizeof(joint.position)), 0);
    EXPECT_EQ(joint.colour[0] | joint.colour[1] | joint.colour[2] | joint.colour[3], 0);
    EXPECT_EQ(std::memcmp(&out[7], &out[8], sizeof(gfxTrailVertex)), 0);
    // A bad attributes index reads nothing.
    trails[1].attributesIndex = 3;
    // The second trail is skipped together with its joint, leaving just the six vertices of the
    // first.
    EXPECT_EQ(gfxTrail_BuildVertices(&a, 1, trails, 2, camera, out.data(), 64), 6);
}

TEST(TrailNoise, MatchesTheImprovedNoiseDefinition)
{
    // Zero on every lattice point.
    for (float x : {0.0f, 1.0f, -3.0f, 255.0f, 256.0f})
        EXPECT_EQ(gfxTrail_Noise(x, 2.0f, 7.0f), 0.0f) << x;
    // The value published with the reference implementation.
    EXPECT_NEAR(gfxTrail_Noise(3.14f, 42.0f, 7.0f), 0.13691995878400012f, 2e-5f);
    // Next to a lattice point the fade is flat, so the noise follows that point's gradient: one
    // of the twelve cube edges, two components of magnitude 1 and one of 0.
    const float e = 1e-3f;
    int32_t ones = 0, zeros = 0;
    // The three probes leave the same lattice point along x, y and z. Dividing by the small step
    // gives the three components of that one gradient.
    for (const float g : {gfxTrail_Noise(e, 0.0f, 0.0f) / e, gfxTrail_Noise(0.0f, e, 0.0f) / e,
                          gfxTrail_Noise(0.0f, 0.0f, e) / e})
    {
        ones += std::fabs(std::fabs(g) - 1.0f) < 1e-2f ? 1 : 0;
        zeros += std::fabs(g) < 1e-2f ? 1 : 0;
    }
    EXPECT_EQ(ones, 2);
    EXPECT_EQ(zeros, 1);
    // Periodic over 256.
    EXPECT_NEAR(gfxTrail_Noise(0.3f, 0.6f, 0.9f), gfxTrail_Noise(256.3f, 0.6f, 0.9f), 1e-4f);
}

// Four jobs on a worker build exactly what one thread builds.
TEST_F(TrailTest, JobsBuildTheSameBytesAsOneThread)
{
    // A fixed seed gives the same trails on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> step(-5.0f, 5.0f);
    for (int32_t i = 0; i < gfxTrail_PoolSize; ++i)
    {
        gfxTrail* trail = Create(float(i), 100.0f, 0.0f);
        ASSERT_NE(trail, nullptr);
        float p[3] = {float(i), 100.0f, 0.0f};
        // More steps than the ring has places. One step is at most about 11.4 long, and even with
        // 5 not yet laid that stays below the 25 that would finish a trail.
        for (int32_t s = 0; s < 60; ++s)
        {
            p[0] += 4.0f + step(random);
            p[1] += step(random);
            p[2] += step(random);
            trail->SetPosition(p[0], p[1], p[2]);
            // Sixty steps of 0.02 s add up to 1.2 s, less than the 2 s a point lives, so none
            // expires.
            trail->Update(Attributes(), 0.02f);
        }
    }
    const float camera[3] = {10.0f, 300.0f, -40.0f};
    m_manager->BuildVertexBuffer(camera);
    m_manager->WaitForBuild();
    // The second build reuses the manager's sections, so the first result has to be copied out.
    std::vector<gfxTrailVertex> single(gfxTrail_VertexCount);
    std::vector<int32_t> singleCounts(gfxTrail_JobCount);
    for (int32_t k = 0; k < gfxTrail_JobCount; ++k)
    {
        singleCounts[size_t(k)] = m_manager->GetSectionVertexCount(k);
        std::memcpy(single.data() + k * gfxTrail_VerticesPerSection, m_manager->GetSectionVertices(k),
                    sizeof(gfxTrailVertex) * size_t(singleCounts[size_t(k)]));
        // Guards against a hollow comparison: nearly empty sections would match too easily.
        EXPECT_GT(singleCounts[size_t(k)], 4000);
    }

    jobManagerSettings settings;
    settings.workerThreadCount = 2;
    // Created only now, so the build above ran without workers. The trails and the camera are
    // unchanged, which leaves the threading as the only difference.
    jobManager::CreateInstance(settings)->Start();
    m_manager->BuildVertexBuffer(camera);
    m_manager->WaitForBuild();
    for (int32_t k = 0; k < gfxTrail_JobCount; ++k)
    {
        // Asserted before the compare, whose length is taken from the first build's count.
        ASSERT_EQ(m_manager->GetSectionVertexCount(k), singleCounts[size_t(k)]);
        EXPECT_EQ(std::memcmp(single.data() + k * gfxTrail_VerticesPerSection, m_manager->GetSectionVertices(k),
                              sizeof(gfxTrailVertex) * size_t(singleCounts[size_t(k)])),
                  0)
            << k;
    }
    // The job manager is a single global instance, so it is removed here and later tests start
    // without one.
    jobManager::GetInstance()->Stop();
    jobManager::DestroyInstance();
}
} // namespace
