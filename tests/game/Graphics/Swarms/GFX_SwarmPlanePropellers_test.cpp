// Propellers of a plane instance: the propeller speed from the flight, running propellers turning
// by whole updates, damaged ones spinning down (or not), broken planes, the shared nose angles.
#include <gtest/gtest.h>

#include <cmath>

#include "GFX_SwarmPlaneTestChunk.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"

using namespace planetest;

namespace
{
constexpr float kTwoPi = 6.28318530718f;

// Angles are kept in [0, 2 pi): a turn compares modulo a whole turn, in (-pi, pi].
float TurnDifference(float a, float b)
{
    return std::remainder(a - b, kTwoPi);
}

// The test plane with a second propeller: locator Rudder1, blade Rudder2 (level 0).
class PlanePropellers : public testing::Test
{
protected:
    void SetUp() override
    {
        swLowChunk plane = MakePlane();
        plane.levels[0].propellerLocators = {Engine, Rudder1};
        plane.levels[0].blades = {Blade, Rudder2};
        bytes = swLowChunk_Write(plane);
        std::string error;
        ASSERT_TRUE(chunk.Open(bytes.data(), bytes.size(), &error)) << error;
        for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
            lods[l].InstallTables(chunk, l);
        InstallModelNodes(lods);
        instance.InitRenderState(lods, chunk.GetLargestNodeCount());
        prototype.BladeCount = 3;
    }
    // The angle a propeller moved by against the one of a number of blade periods (a third of a
    // turn each here), both modulo a whole turn.
    float TurnError(int32_t propeller, float before, float periods) const
    {
        return TurnDifference(instance.GetPropellerAngle(propeller) - before, periods * kTwoPi / 3.0f);
    }
    std::vector<uint8_t> bytes;
    gfxSwarmPlaneLowChunk chunk;
    gfxSwarmPlaneLOD lods[gfxSwarmPlaneLOD_Count];
    gfxSwarmPlaneInstance instance;
    gfxSwarmActorPropellerPrototype prototype;
};
}  // namespace

TEST(SwarmPropellers, PropellerSpeedFromTheFlight)
{
    gfxSwarmPlaneInstance instance;
    const struct
    {
        float speed, expected;
    } cases[] = {{0.0f, 0.0f}, {50.0f, 0.0f}, {75.0f, 0.4f}, {100.0f, 0.8f}, {150.0f, 0.9f}, {200.0f, 1.0f},
                 {400.0f, 1.0f}};
    for (const auto& c : cases)
    {
        instance.SetPropellerSpeed(c.speed, 100.0f, 200.0f, gfxSwarmActorPropeller_GetCapPercentage());
        EXPECT_NEAR(instance.GetPropellerSpeed(), c.expected, 1e-5f) << c.speed;
    }
}

TEST_F(PlanePropellers, ARunningPropellerTurnsItsBladePeriodsPerUpdateWhateverTheFrameTime)
{
    ASSERT_EQ(instance.GetPropellerCount(), 2);
    const struct
    {
        float flightSpeed, dt, periods;
    } cases[] = {{0.0f, 1.0f / 60.0f, 29.7f}, {100.0f, 0.5f, 29.7f}, {400.0f, 1.0f / 60.0f, 30.02f},
                 {400.0f, 0.25f, 30.02f}};
    for (const auto& c : cases)
    {
        // Propeller speed 0 (half the low speed and below) still turns at the low rate.
        instance.SetPropellerSpeed(c.flightSpeed, 200.0f, 400.0f, 0.0f);
        const float expected = c.periods;
        const float before = instance.GetPropellerAngle(0);
        instance.UpdatePropellers(c.dt, &prototype, false);
        EXPECT_NEAR(TurnError(0, before, expected), 0.0f, 1e-3f) << c.flightSpeed << " " << c.dt;
        EXPECT_GE(instance.GetPropellerAngle(0), 0.0f);
        EXPECT_LT(instance.GetPropellerAngle(0), kTwoPi);
        EXPECT_EQ(instance.GetPropellerSpin(0), 1.0f);
        EXPECT_EQ(instance.GetNodeState(0, Blade), 0);
    }
    // Preview planes turn at the common properties' multiplier (1: the top rate).
    instance.SetPropellerSpeed(0.0f, 200.0f, 400.0f, 0.0f);
    const float before = instance.GetPropellerAngle(1);
    instance.UpdatePropellers(0.1f, &prototype, true);
    EXPECT_NEAR(TurnError(1, before, 30.02f), 0.0f, 1e-3f);
    EXPECT_FALSE(instance.AreNodeStatesChanged());
}

TEST_F(PlanePropellers, TheDamagedPropellerOfThePlayersPlaneNeverSpinsDownUnlessDying)
{
    instance.SetPlayer(true);
    instance.SetNodeState(0, Engine, 1, false);
    EXPECT_EQ(instance.GetNodeState(0, Blade), 0);  // the player's damage does not spread
    for (int32_t frame = 0; frame < 100; ++frame)
        instance.UpdatePropellers(0.1f, &prototype, false);
    EXPECT_EQ(instance.GetPropellerSpin(0), 1.0f);
    EXPECT_EQ(instance.GetNodeState(0, Blade), 2);  // the disc shows in the blades' place
    EXPECT_GT(instance.GetPropellerAngle(0), 0.0f);

    instance.SetDying(true);
    instance.UpdatePropellers(0.5f, &prototype, false);
    EXPECT_NEAR(instance.GetPropellerSpin(0), 1.0f - 0.995f * 0.5f, 1e-6f);
}

TEST_F(PlanePropellers, OfTwoDamagedAIPropellersTheFirstSpinsDownAndShowsItsBlades)
{
    instance.SetNodeState(0, Engine, 1, false);
    instance.SetNodeState(0, Rudder1, 1, false);
    const struct
    {
        float spin, bladeState;
    } frames[] = {{1.0f - 0.995f * 0.5f, 2}, {1.0f - 0.995f, 1}, {0.0f, 1}, {0.0f, 1}};
    for (const auto& f : frames)
    {
        const float angle = instance.GetPropellerAngle(0);
        const float spin = instance.GetPropellerSpin(0);
        instance.UpdatePropellers(0.5f, &prototype, false);
        EXPECT_NEAR(instance.GetPropellerSpin(0), f.spin, 1e-5f);
        EXPECT_EQ(instance.GetNodeState(0, Blade), f.bladeState);
        // Spinning down, the angle turns by the top rate times the new spin, per second.
        EXPECT_NEAR(TurnDifference(instance.GetPropellerAngle(0) - angle, kTwoPi * 30.02f / 3.0f * f.spin * 0.5f), 0.0f,
                    1e-3f)
            << spin;
        // The second keeps full spin (fewer than two run at full spin), its blades hidden.
        EXPECT_EQ(instance.GetPropellerSpin(1), 1.0f);
        EXPECT_EQ(instance.GetNodeState(0, Rudder2), 2);
    }
}

TEST_F(PlanePropellers, ABrokenPlaneLosesItsSpinAndShowsItsBlades)
{
    instance.SetNodeState(0, Blade, 2, false);
    instance.SetIntact(false);
    EXPECT_EQ(instance.GetPropellerSpin(0), 0.0f);
    EXPECT_EQ(instance.GetPropellerSpin(1), 0.0f);
    const float angle = instance.GetPropellerAngle(0);
    instance.UpdatePropellers(0.1f, &prototype, false);
    EXPECT_EQ(instance.GetNodeState(0, Blade), 0);
    EXPECT_EQ(instance.GetPropellerAngle(0), angle);
    // A hidden locator (state 2) leaves its propeller alone.
    instance.SetIntact(true);
    instance.SetNodeState(0, Rudder1, 2, false);
    instance.SetNodeState(0, Rudder2, 2, false);
    instance.UpdatePropellers(0.1f, &prototype, false);
    EXPECT_EQ(instance.GetPropellerSpin(1), 0.0f);
    EXPECT_EQ(instance.GetNodeState(0, Rudder2), 2);
    // A reset runs them again.
    instance.ResetRenderState();
    EXPECT_EQ(instance.GetPropellerSpin(1), 1.0f);
    EXPECT_EQ(instance.GetPropellerAngle(0), 0.0f);
}

TEST_F(PlanePropellers, TheActorsSharedAnglesTurnOneStepPerCall)
{
    gfxSwarmActorPlane actor("testplane");
    EXPECT_EQ(actor.GetSharedPropellerCount(), 0);
    ASSERT_TRUE(actor.InstallLowChunk(bytes.data(), bytes.size()));
    ASSERT_EQ(actor.GetSharedPropellerCount(), 2);
    actor.AdvanceNosePropellers(&prototype);
    actor.AdvanceNosePropellers(&prototype);
    EXPECT_NEAR(TurnDifference(actor.GetSharedPropellerAngle(1), 2.0f * kTwoPi * 30.02f / 3.0f), 0.0f, 1e-3f);
    // Without a prototype: four blades, as the record's default.
    actor.AdvanceNosePropellers(nullptr);
    EXPECT_NEAR(TurnDifference(actor.GetSharedPropellerAngle(0), 2.0f * kTwoPi * 30.02f / 3.0f + kTwoPi * 30.02f / 4.0f),
                0.0f, 1e-3f);
    EXPECT_LT(actor.GetSharedPropellerAngle(0), kTwoPi);
    EXPECT_EQ(actor.GetSharedPropellerAngle(2), 0.0f);
}

namespace
{
// Discs of the instance's propellers: level 4 only while fading, damaged ones above the disc
// threshold, none for a hidden locator or a broken plane; alpha the level fade.
TEST_F(PlanePropellers, DiscsFollowTheDiscThresholdTheLevelFadeAndTheBrokenPlane)
{
    gfxSwarmActorPropeller_StartPool(8);
    maMatrix4x4 plane = maMatrix4x4_Identity;
    plane.m[3][0] = 5.0f;
    const auto discs = [&](int32_t level, float fade) {
        gfxSwarmActorPropeller_BeginFrame();
        instance.levelFade = fade;
        return lods[level].AddPropellerDiscs(level, plane, instance, nullptr, &prototype);
    };
    EXPECT_EQ(discs(0, 0.0f), 2);
    const gfxSwarmActorPropellerDisc& first = gfxSwarmActorPropeller_GetDiscs()[0];
    EXPECT_EQ(first.alpha, 0.0f);
    EXPECT_EQ(first.prototype, &prototype);
    const maMatrix4x4 hub = lods[0].GetNodeTransform(Engine);
    EXPECT_FLOAT_EQ(first.transform.m[3][0], 5.0f + hub.m[3][0]);
    EXPECT_FLOAT_EQ(first.transform.m[3][2], hub.m[3][2]);
    EXPECT_EQ(discs(3, 0.0f), 1);
    EXPECT_EQ(discs(4, 0.0f), 0);
    EXPECT_EQ(discs(4, 0.5f), 1);
    EXPECT_EQ(gfxSwarmActorPropeller_GetDiscs()[0].alpha, 0.5f);

    // Both damaged: the first spins down (0.995 a second), the second keeps full spin.
    instance.SetNodeState(0, Engine, 1, false);
    instance.SetNodeState(0, Rudder1, 1, false);
    instance.UpdatePropellers(0.75f, &prototype, false);
    ASSERT_GT(instance.GetPropellerSpin(0), 0.2f);
    EXPECT_EQ(discs(0, 0.0f), 2);
    instance.UpdatePropellers(0.06f, &prototype, false);
    ASSERT_LE(instance.GetPropellerSpin(0), 0.2f);
    EXPECT_EQ(discs(0, 0.0f), 1);
    instance.SetNodeState(0, Rudder1, 2, false);
    EXPECT_EQ(discs(0, 0.0f), 0);

    instance.RefreshNodeStates();
    EXPECT_EQ(discs(0, 0.0f), 2);
    instance.SetIntact(false);
    EXPECT_EQ(discs(0, 0.0f), 0);
    EXPECT_EQ(gfxSwarmActorPropeller_GetDiscCount(), 0u);
    gfxSwarmActorPropeller_Shutdown();
}
}  // namespace
