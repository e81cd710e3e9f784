/*
 * Exercises the eased-value helper on its own, and the ace-kill gauge through a manager that runs
 * against a scripted test world. The gauge tests write the gauge, the charged flag or the state
 * directly, step the manager with fixed times, and then compare its fields with the calls the
 * world recorded. Manager() hands out a single shared instance, so cases that need a fresh start
 * destroy it, replace the world and run SetUp again, in that order. Expected levels are plain
 * arithmetic on the step length and the fill or drain time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AI/Sequences/AI_AceKillEasedFloat.h"
#include "AI_AceKillTestSupport.h"

// ---------------------------------------------------------------------------
// Eased values

TEST(aiAceKillEasedFloat, CurvesAndCompletion)
{
    // `t` is the fraction of the duration that has passed and `expected` is the eased fraction of
    // the way from start to end, so neither depends on the range used below.
    struct Case
    {
        int32_t curve;
        float t;
        float expected;
    };
    // The expected fractions can be worked out by hand at t = 0.25: curve 0 is 1 - 0.75^2 =
    // 0.4375, curve 1 is 1 - 0.75^3, curve 2 is t^2, curve 3 is t^3 and curve 5 is 3t^2 - 2t^3.
    // Curve 4 has two halves, so it is sampled on both sides of the middle. Curve 9 is expected to
    // match the linear curve 6.
    const Case cases[] = {
        {0, 0.25f, 0.4375f}, {1, 0.25f, 0.578125f}, {2, 0.25f, 0.0625f}, {3, 0.25f, 0.015625f},
        {4, 0.25f, 0.125f},  {4, 0.75f, 0.875f},    {5, 0.25f, 0.15625f}, {6, 0.25f, 0.25f},
        {9, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        utlEasedFloat eased;
        // Going from 2 to 6 over 4 s keeps start, range and duration distinct, so mixing them up
        // shows. Curve 0 after 1 s should read 2 + 4 x 0.4375 = 3.75.
        eased.Start(2.0f, 6.0f, 4.0f, c.curve);
        eased.Update(4.0f * c.t);
        EXPECT_NEAR(eased.value, 2.0f + 4.0f * c.expected, 1e-5f) << "curve " << c.curve << " t " << c.t;
        EXPECT_TRUE(eased.active);
    }
    // The end is held; the update after it reached the end switches it off.
    utlEasedFloat eased;
    eased.Start(0.0f, 1.0f, 1.0f, 6);
    eased.Update(5.0f);
    EXPECT_EQ(eased.value, 1.0f);
    EXPECT_TRUE(eased.active);
    eased.Update(0.1f);
    EXPECT_FALSE(eased.active);
    EXPECT_EQ(eased.value, 1.0f);
    // A zero duration completes at once, without dividing by it.
    eased.Start(0.25f, 0.75f, 0.0f, 1);
    // Even a step of zero finishes it, and `active` drops in this same update instead of one
    // update later as in the timed case above.
    eased.Update(0.0f);
    EXPECT_EQ(eased.value, 0.75f);
    EXPECT_FALSE(eased.active);
}

// ---------------------------------------------------------------------------
// The gauge and the button

class aiAceKillGauge : public akFixture
{
protected:
    void SetUp() override
    {
        akFixture::SetUp();
        // A fighter 200 ahead flying away (predicted at 400): in range, never too close, filled
        // over 4 s.
        Enemy(1, maVector3D(0.0f, 0.0f, 200.0f), maVector3D(0.0f, 0.0f, 1.0f));
    }
};

TEST_F(aiAceKillGauge, ButtonAndGaugeCases)
{
    // `setup` prepares the world and manager, `run` drives the updates, and `entries` is how many
    // zone activations the world must have recorded by the end.
    struct Case
    {
        const char* name;
        std::function<void(aiAceKillGauge&)> setup;
        std::function<void(aiAceKillZoneManager&)> run;
        int32_t state;
        float gauge;
        int32_t entries;
    };
    // The net effect is one filling step of 0.1 / 4 = 0.025. The last update acts on the release
    // and neither fills nor drains, which is why 0.5 ends at exactly 0.525.
    const auto pressUpdateRelease = [](aiAceKillZoneManager& m) {
        m.OnAceKillPressed();
        m.Update(0.1f);  // idle sees the request: charging
        m.Update(0.1f);  // fills 0.1 / 4
        m.OnAceKillReleased();
        m.Update(0.1f);
    };
    const Case cases[] = {
        {"below the minimum a press and release go back to idle, then drain with GaugeDrainDuration",
         [](aiAceKillGauge& t) { t.Manager().SetGauge(0.2f); },
         [&](aiAceKillZoneManager& m) {
             // The release leaves 0.225 and the state idle. The further second then takes 1/8,
             // ending at 0.1.
             pressUpdateRelease(m);
             m.Update(1.0f);
         },
         0, 0.225f - 1.0f / 8.0f, 0},
        {"above the minimum a press and release enter the zone",
         [](aiAceKillGauge& t) { t.Manager().SetGauge(0.5f); }, pressUpdateRelease, 2, 0.525f, 1},
        {"a charged gauge enters above 0.05 although below the minimum",
         [](aiAceKillGauge& t) {
             // Filling lifts 0.1 to 0.125, which is over 0.05 but still under the normal minimum.
             // The next case repeats these numbers without the flag and must stay out of the zone.
             t.Manager().SetGauge(0.1f);
             t.Manager().gaugeArmed = true;
         },
         pressUpdateRelease, 2, 0.125f, 1},
        {"an uncharged gauge at 0.1 does not", [](aiAceKillGauge& t) { t.Manager().SetGauge(0.1f); },
         pressUpdateRelease, 0, 0.125f, 0},
        {"a charged gauge drains with GaugeDrainDurationInTheZone even while idle",
         [](aiAceKillGauge& t) {
             // Half a second takes 0.25, so a full charged gauge lasts 2 s, against 8 s for an
             // uncharged one.
             t.Manager().SetGauge(0.5f);
             t.Manager().gaugeArmed = true;
         },
         [](aiAceKillZoneManager& m) { m.Update(0.5f); }, 0, 0.25f, 0},
        {"firing blocks charging and drains with GaugeDrainDurationInvalidTarget",
         [](aiAceKillGauge& t) {
             t.Manager().SetGauge(0.5f);
             t.world.firing = true;
         },
         [](aiAceKillZoneManager& m) {
             m.OnAceKillPressed();
             m.Update(1.0f);
         },
         0, 0.25f, 0},
        {"a bomber never charges",
         [](aiAceKillGauge& t) {
             // Entity 0 is the player. Two seconds at a quarter per second empty the 0.5
             // completely, although the button stays pressed and the enemy is in range.
             t.Manager().SetGauge(0.5f);
             t.world.entities[0].unitType = 4;
         },
         [](aiAceKillZoneManager& m) {
             m.OnAceKillPressed();
             m.Update(1.0f);
             m.Update(1.0f);
         },
         0, 0.0f, 0},
        {"without a target in range nothing charges",
         [](aiAceKillGauge& t) {
             t.Manager().SetGauge(0.5f);
             t.world.entities[1].position = maVector3D(0.0f, 0.0f, 3000.0f);
         },
         [](aiAceKillZoneManager& m) {
             m.OnAceKillPressed();
             m.Update(1.0f);
         },
         0, 0.25f, 0},
        {"cheat bit 6 keeps the gauge full",
         [](aiAceKillGauge& t) {
             t.Manager().SetGauge(0.2f);
             t.world.cheats = 1u << 6;
         },
         [](aiAceKillZoneManager& m) { m.Update(1.0f); }, 0, 1.0f, 0},
        {"the enemy kill zone freezes the gauge",
         [](aiAceKillGauge& t) {
             // An ordinary idle second would take 1/8 and leave 0.375, so an unchanged 0.5 shows
             // that draining stopped. The dead player case below relies on the same difference.
             t.Manager().SetGauge(0.5f);
             t.world.ekzActive = true;
         },
         [](aiAceKillZoneManager& m) { m.Update(1.0f); }, 0, 0.5f, 0},
        {"a dead player freezes the gauge",
         [](aiAceKillGauge& t) {
             t.Manager().SetGauge(0.5f);
             t.world.entities[0].dead = true;
         },
         [](aiAceKillZoneManager& m) { m.Update(1.0f); }, 0, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The old manager goes before the world is replaced, so no gauge, state or flag leaks into
        // the next case. SetUp then puts the enemy back into the new world.
        aiAceKillZoneManager::DestroyInstance();
        world = akTestWorld();
        SetUp();
        c.setup(*this);
        c.run(Manager());
        EXPECT_EQ(Manager().state, c.state);
        EXPECT_NEAR(Manager().GetGauge(), c.gauge, 1e-5f);
        EXPECT_EQ(int32_t(world.activated.size()), c.entries);
    }
}

TEST_F(aiAceKillGauge, AutoEnterZoneEntersOnlyAtOne)
{
    records.params.AutoEnterZone = true;
    aiAceKillZoneManager& m = Manager();
    m.SetGauge(0.5f);
    m.OnAceKillPressed();
    float before = 0.0f;
    // The bound of 400 steps is 20 s, far more than the 4 s fill needs, so a gauge that never
    // enters ends in a failed assertion instead of an endless loop. `before` keeps the level ahead
    // of the entering update, which must already be exactly 1.
    for (int32_t i = 0; i < 400 && m.state != aiAceKillState_InZone; ++i)
    {
        before = m.GetGauge();
        m.Update(0.05f);
    }
    ASSERT_EQ(m.state, aiAceKillState_InZone);
    EXPECT_EQ(before, 1.0f);
    EXPECT_EQ(world.activated.size(), 1u);
}

TEST_F(aiAceKillGauge, FillDurations)
{
    struct Case
    {
        const char* name;
        maVector3D forward;
        int32_t level;
        float gauge;
        bool charged;
        float expected;
        bool headOn;
    };
    // The base time is 4 s, and a head-on approach halves it to 2 s except against a boss (level
    // 0). At 45 degrees the result is 2.5, a quarter of the way from 2 back to 4. At 0.95 the
    // last-quarter factor and the tenfold speed-up combine: 4 x 1.5 x 0.1 = 0.6.
    const Case cases[] = {
        {"flying away", maVector3D(0.0f, 0.0f, 1.0f), 3, 0.5f, false, 4.0f, false},
        {"flying at the player", maVector3D(0.0f, 0.0f, -1.0f), 3, 0.5f, false, 2.0f, true},
        {"a boss head on", maVector3D(0.0f, 0.0f, -1.0f), 0, 0.5f, false, 4.0f, false},
        {"45 degrees off head on", maVector3D(0.0f, -0.70710678f, -0.70710678f), 3, 0.5f, false, 2.5f, true},
        {"above GaugeFillMax ten times faster", maVector3D(0.0f, 0.0f, 1.0f), 3, 0.95f, false, 4.0f * 1.5f * 0.1f,
         false},
        {"the last quarter when not charged", maVector3D(0.0f, 0.0f, 1.0f), 3, 0.8f, false, 6.0f, false},
        {"no last quarter when charged", maVector3D(0.0f, 0.0f, 1.0f), 3, 0.8f, true, 4.0f, false},
    };
    records.params.GaugeFillMultiplierLastQuarter = 1.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.entities[1].forward = c.forward;
        world.entities[1].experienceLevel = c.level;
        aiAceKillZoneManager& m = Manager();
        // No update runs here to pick a target, so the test names the enemy itself before asking
        // for the duration.
        m.zone.currentTarget = 1;
        m.SetGauge(c.gauge);
        m.gaugeArmed = c.charged;
        EXPECT_NEAR(m.GetFillDuration(), c.expected, 1e-4f);
        EXPECT_EQ(m.headOn, c.headOn);
    }
    // The ramp-in band slows filling towards its outer edge; the difficulty scales it all.
    records.params.GaugeFillRampInDistance = 400.0f;
    records.params.GaugeFillRampInSlowDownFactor = 1.0f;
    world.difficulty.fillTimeMultiplier = 2.0f;
    world.entities[1].forward = maVector3D(0.0f, 0.0f, 1.0f);
    // At 0.5 the gauge is below the last quarter, so the 1.5 factor set earlier plays no part.
    // What remains is 4 x 1.25 x 2 = 10 s.
    Manager().SetGauge(0.5f);
    EXPECT_NEAR(Manager().GetFillDuration(), 4.0f * (1.0f + 100.0f / 400.0f) * 2.0f, 1e-4f);
}

TEST_F(aiAceKillGauge, MissCoolDownTakesFromAChargedGaugeAndEmptiesAnUnchargedOne)
{
    for (const bool charged : {true, false})
    {
        SCOPED_TRACE(charged);
        aiAceKillZoneManager& m = Manager();
        // The state is forced, so no shot has to be staged. The cool-down outlasts the first half
        // second and is over by the end of the second one.
        m.state = aiAceKillState_Missed;
        m.stateTimer = 0.0f;
        m.SetGauge(0.2f);
        m.gaugeArmed = charged;
        m.chainCount = 3;
        m.Update(0.5f);
        EXPECT_EQ(m.state, aiAceKillState_Missed);
        m.Update(0.5f);
        EXPECT_EQ(m.state, aiAceKillState_Idle);
        // Not clamped at the cool-down's end: 0.2 - 0.5 x 0.9.
        EXPECT_NEAR(m.GetGauge(), charged ? 0.2f - 0.45f : 0.0f, 1e-5f);
        EXPECT_EQ(m.chainCount, charged ? 3 : 0);
        aiAceKillZoneManager::DestroyInstance();
    }
}

TEST_F(aiAceKillGauge, GlowPulsesWhileChargedAndReportsAZeroPeriod)
{
    aiAceKillZoneManager& m = Manager();
    m.SetGauge(0.5f);
    m.gaugeArmed = true;
    m.UpdateGlow(0.25f);  // a quarter of the 1 s pulse: the peak
    EXPECT_NEAR(m.glowAlpha, 200, 1);
    m.UpdateGlow(0.5f);  // past half a period the pulse restarts
    EXPECT_EQ(m.glowAlpha, 0);
    EXPECT_EQ(m.glowTime, 0.0f);
    m.gaugeArmed = false;
    m.UpdateGlow(0.25f);  // neither charged nor above GaugeFillMax
    EXPECT_EQ(m.glowAlpha, 0);

    records.params.GlowAlphaPulsePeriodOnMaxCharge = 0.0f;
    // At 0.95 the gauge is above GaugeFillMax, so it glows without being charged and the zero
    // period is really reached. The capture has to exist before the update that logs.
    m.SetGauge(0.95f);
    twLogCapture log;
    m.UpdateGlow(0.25f);
    EXPECT_EQ(m.glowAlpha, 0);
    EXPECT_NE(log.Text().find("GlowAlphaPulsePeriodOnMaxCharge (0.000000)"), std::string::npos) << log.Text();
}

TEST_F(aiAceKillGauge, BonusRefillAfterASuccessAndAtOnceForAZeroDuration)
{
    records.params.GaugeFillOnSuccessfulAK = true;
    aiAceKillZoneManager& m = Manager();
    m.SetGauge(0.1f);
    // A refill of 0.4 over 2 s adds 0.2 per second: 0.1, 0.3, 0.5. The third update must add
    // nothing, because the amount has been paid out.
    m.StartBonusRefill(0.4f, 2.0f);
    m.UpdateCharged(1.0f);
    EXPECT_NEAR(m.GetGauge(), 0.3f, 1e-5f);
    m.UpdateCharged(1.0f);
    EXPECT_NEAR(m.GetGauge(), 0.5f, 1e-5f);
    m.UpdateCharged(1.0f);
    EXPECT_NEAR(m.GetGauge(), 0.5f, 1e-5f);
    // With no duration the whole 0.25 arrives in the next update, whatever its step, taking 0.5 to
    // 0.75.
    m.StartBonusRefill(0.25f, 0.0f);
    m.UpdateCharged(0.1f);
    EXPECT_NEAR(m.GetGauge(), 0.75f, 1e-5f);
}
