// The plane shadow manager's choice of casters: the self-shadow range and screen size, ground
// candidates across the light and their fade, the order by screen size, the capacity, records
// shared by planes of one type in the same attitude, the record count and duplicates.
#include <gtest/gtest.h>

#include <vector>

#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "TW_TestSupport.h"

namespace plane_shadow_manager_test
{
// Two plane types, known by address.
const int kSpitfire = 1;
const int kBf109 = 2;
const void* const kTypeA = &kSpitfire;
const void* const kTypeB = &kBf109;

gfxSwarmPlaneShadowCaster Caster(const void* actor, int32_t instance, const maVector3D& position, float radius = 10.0f)
{
    gfxSwarmPlaneShadowCaster caster;
    caster.actor = actor;
    caster.instance = instance;
    caster.position = position;
    caster.radius = radius;
    return caster;
}

// The camera at the origin, everything in view, the sun straight down, no ground.
gfxSwarmPlaneShadowView View()
{
    gfxSwarmPlaneShadowView view;
    view.camera = maVector3D(0.0f, 0.0f, 0.0f);
    view.sizeFactor = 0.1f;
    view.inView = [](const maVector3D&, float) { return true; };
    return view;
}

TEST(SwarmPlaneShadowManager, SetupMakesTheRecordsWithTheirBufferSizes)
{
    struct Case
    {
        bool frontEnd;
        uint32_t others;
    };
    for (const Case& c : {Case{false, 256u}, Case{true, 512u}})
    {
        gfxSwarmPlaneShadowManager manager(4, 30, c.frontEnd ? 1 : 0);
        ASSERT_EQ(manager.GetShadowCount(), 4);
        EXPECT_EQ(manager.GetDistance(), 30);
        EXPECT_EQ(manager.GetShadow(0).width, 1024u);
        for (int32_t i = 1; i < 4; ++i)
        {
            EXPECT_EQ(manager.GetShadow(i).width, c.others) << c.frontEnd;
            EXPECT_EQ(manager.GetShadow(i).height, c.others) << c.frontEnd;
        }
    }
}

TEST(SwarmPlaneShadowManager, SelfShadowCandidatesReachExactlyTheRangeAndNeedTheirScreenSize)
{
    struct Case
    {
        float distance;
        float radius;
        bool inView;
        bool candidate;
    };
    // Screen size = radius / (distance x 0.1): radius 10 at 1000 is 0.1.
    const Case cases[] = {
        {1000.0f, 10.0f, true, true},       // exactly the range
        {1000.01f, 10.0f, true, false},     // just beyond
        {400.0f, 2.0f, true, true},         // size 0.05 exactly
        {400.0f, 1.9f, true, false},        // too small on the screen
        {100.0f, 10.0f, false, false},      // outside the view
    };
    for (const Case& c : cases)
    {
        gfxSwarmPlaneShadowManager manager(4, 30, 0);
        gfxSwarmPlaneShadowView view = View();
        view.inView = [&c](const maVector3D&, float) { return c.inView; };
        manager.ChooseCasters({Caster(kTypeA, 0, maVector3D(0.0f, 0.0f, c.distance), c.radius)}, view);
        ASSERT_EQ(manager.GetCandidates().size(), c.candidate ? 1u : 0u) << c.distance << " " << c.radius;
        EXPECT_EQ(manager.GetShadowsInUse(), c.candidate ? 1 : 0);
        if (c.candidate)
        {
            EXPECT_EQ(manager.GetCandidates()[0].selfShadow, 1);
            EXPECT_FLOAT_EQ(manager.GetCandidates()[0].screenSize, c.radius / (c.distance * 0.1f));
        }
    }
}

TEST(SwarmPlaneShadowManager, GroundCandidatesLieWithin600AcrossTheLightAndFadeFrom420)
{
    struct Case
    {
        float groundDistance;  // of the ray's hit point from the camera
        bool hits;
        bool candidate;
        float fade;
    };
    const Case cases[] = {
        {300.0f, true, true, 1.0f},  {420.0f, true, true, 1.0f},  {510.0f, true, true, 0.5f},
        {600.0f, true, true, 0.0f},  {600.5f, true, false, 0.0f}, {300.0f, false, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        gfxSwarmPlaneShadowManager manager(4, 30, 0);
        gfxSwarmPlaneShadowView view = View();
        view.sunTestHit = true;
        view.lightDirection = maVector3D(0.0f, -1.0f, 0.0f);
        // The plane high above the ground, beyond the self-shadow range: only the ground counts.
        const maVector3D plane(c.groundDistance, 5000.0f, 0.0f);
        view.rayCast = [&c](const maVector3D& from, const maVector3D& to, maVector3D* hit) {
            EXPECT_FLOAT_EQ(to.y - from.y, -1000.0f) << "1000 units along the light";
            *hit = maVector3D(from.x, 0.0f, from.z);
            return c.hits;
        };
        manager.ChooseCasters({Caster(kTypeA, 0, plane)}, view);
        ASSERT_EQ(manager.GetCandidates().size(), c.candidate ? 1u : 0u) << c.groundDistance;
        EXPECT_EQ(manager.IsGroundPassWanted(), c.candidate) << c.groundDistance;
        if (!c.candidate)
            continue;
        EXPECT_EQ(manager.GetCandidates()[0].groundShadow, 1);
        EXPECT_EQ(manager.GetCandidates()[0].selfShadow, 0);
        EXPECT_NEAR(manager.GetCandidates()[0].groundFade, c.fade, 1e-5f) << c.groundDistance;
    }
    // Farther than 600 across the light: no ray is cast.
    gfxSwarmPlaneShadowManager manager(4, 30, 0);
    gfxSwarmPlaneShadowView view = View();
    view.sunTestHit = true;
    int rays = 0;
    view.rayCast = [&rays](const maVector3D&, const maVector3D&, maVector3D*) { return ++rays > 0; };
    manager.ChooseCasters({Caster(kTypeA, 0, maVector3D(0.0f, 10.0f, 601.0f))}, view);
    EXPECT_EQ(rays, 0);
    // Without the sun test's hit no ground pass is wanted even for a plane over the ground.
    view.sunTestHit = false;
    manager.ChooseCasters({Caster(kTypeA, 0, maVector3D(0.0f, 10.0f, 100.0f))}, view);
    EXPECT_FALSE(manager.IsGroundPassWanted());
}

// The frame's ground fade follows how far along its ray the sun test hit the ground.
TEST(SwarmPlaneShadowManager, TheFramesGroundFadeFallsAsTheSunTestsHitGoesPast07OfItsRay)
{
    struct Case
    {
        bool hit;
        float fraction;
        float fade;
    };
    const Case cases[] = {{true, 0.0f, 1.0f},  {true, 0.3f, 1.0f},  {true, 0.7f, 1.0f},
                          {true, 0.85f, 0.5f}, {true, 1.0f, 0.0f},  {false, 0.3f, 0.0f}};
    gfxSwarmPlaneShadowManager manager(4, 30, 0);
    for (const Case& c : cases)
    {
        gfxSwarmPlaneShadowView view = View();
        view.sunTestHit = c.hit;
        view.sunTestFraction = c.fraction;
        view.rayCast = [](const maVector3D& from, const maVector3D&, maVector3D* hit) {
            *hit = maVector3D(from.x, 0.0f, from.z);
            return true;
        };
        manager.ChooseCasters({Caster(kTypeA, 0, maVector3D(0.0f, 40.0f, 100.0f))}, view);
        EXPECT_NEAR(manager.GetGroundFade(), c.fade, 1e-5f) << c.hit << " " << c.fraction;
        // The candidate's own fade does not take the frame's.
        if (c.hit)
        {
            ASSERT_EQ(manager.GetGroundCasters().size(), 1u);
            EXPECT_FLOAT_EQ(manager.GetGroundCasters()[0].fade, 1.0f);
        }
    }
}

TEST(SwarmPlaneShadowManager, AFormationOfOneTypeSharesRecordZeroAndOthersTakeTheNextRecords)
{
    gfxSwarmPlaneShadowManager manager(4, 30, 0);
    gfxSwarmPlaneShadowCaster lead = Caster(kTypeA, 0, maVector3D(0.0f, 0.0f, 100.0f));
    gfxSwarmPlaneShadowCaster wing = Caster(kTypeA, 1, maVector3D(30.0f, 0.0f, 120.0f));
    wing.orientation = {0.999f, 0.04f, 0.0f, 0.0f};  // within 0.05 a component
    gfxSwarmPlaneShadowCaster banked = Caster(kTypeA, 2, maVector3D(-30.0f, 0.0f, 130.0f));
    banked.orientation = {0.98f, 0.2f, 0.0f, 0.0f};
    gfxSwarmPlaneShadowCaster other = Caster(kTypeB, 0, maVector3D(0.0f, 30.0f, 140.0f));
    EXPECT_EQ(manager.ChooseCasters({wing, other, lead, banked}, View()), 3);
    const std::vector<gfxSwarmPlaneShadowCandidate>& candidates = manager.GetCandidates();
    ASSERT_EQ(candidates.size(), 4u);
    // Largest first: the lead (nearest) takes record 0, its wing man shares it.
    EXPECT_EQ(candidates[0].instance, 0);
    EXPECT_EQ(candidates[0].record, 0);
    EXPECT_EQ(candidates[1].instance, 1);
    EXPECT_EQ(candidates[1].record, 0);
    EXPECT_EQ(candidates[2].instance, 2);
    EXPECT_EQ(candidates[2].record, 1);
    EXPECT_EQ(candidates[3].record, 2);
    EXPECT_EQ(manager.GetShadow(0).instance, 0);
    EXPECT_FLOAT_EQ(manager.GetShadow(0).position.z, 100.0f);

    // A broken-off part: the same attitude shares only with the same parts hidden.
    lead.hasBrokenGroups = wing.hasBrokenGroups = true;
    wing.hiddenGroups = 1;
    EXPECT_EQ(manager.ChooseCasters({lead, wing}, View()), 2);
    EXPECT_EQ(manager.GetCandidates()[1].record, 1);
}

TEST(SwarmPlaneShadowManager, AtMostFourRecordsAndTheCapacityOfCandidates)
{
    gfxSwarmPlaneShadowManager manager(4, 30, 0);
    std::vector<gfxSwarmPlaneShadowCaster> casters;
    for (int32_t i = 0; i < 40; ++i)
    {
        gfxSwarmPlaneShadowCaster caster = Caster(kTypeA, i, maVector3D(0.0f, 0.0f, 50.0f + 10.0f * float(i)));
        caster.orientation = {1.0f - 0.1f * float(i % 10), 0.0f, 0.0f, 0.1f * float(i % 10)};
        casters.push_back(caster);
    }
    EXPECT_EQ(manager.ChooseCasters(casters, View()), 4);
    ASSERT_EQ(manager.GetCandidates().size(), 30u);
    int32_t withRecords = 0;
    for (size_t i = 0; i < manager.GetCandidates().size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_GE(manager.GetCandidates()[i - 1].screenSize, manager.GetCandidates()[i].screenSize);
        }
        withRecords += manager.GetCandidates()[i].record >= 0 ? 1 : 0;
    }
    // The nearest ten differ in attitude: the first four take the records, the rest of the 30 only
    // share theirs (attitudes repeat every ten).
    EXPECT_EQ(withRecords, 12);
    for (int32_t r = 0; r < 4; ++r)
        EXPECT_EQ(manager.GetShadow(r).instance, r);
}

TEST(SwarmPlaneShadowManager, TheSamePlaneTwiceIsReported)
{
    twLogCapture log;
    gfxSwarmPlaneShadowManager manager(4, 30, 0);
    const gfxSwarmPlaneShadowCaster caster = Caster(kTypeA, 3, maVector3D(0.0f, 0.0f, 100.0f));
    manager.ChooseCasters({caster, Caster(kTypeA, 4, maVector3D(0.0f, 0.0f, 90.0f))}, View());
    EXPECT_EQ(twCountOf(log.Text(), "Duplicate entries in the plane shadow list."), 0);
    manager.ChooseCasters({caster, caster}, View());
    EXPECT_EQ(twCountOf(log.Text(), "Duplicate entries in the plane shadow list."), 1);
}
}  // namespace plane_shadow_manager_test
