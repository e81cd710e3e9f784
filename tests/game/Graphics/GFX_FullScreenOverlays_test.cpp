// The overlays' animation: the death and damage effect, the war-speed boost, the radial blur's
// interpolation, the depth-of-field constants with a reset range and the vignette's crop.
#include <gtest/gtest.h>

#include <cmath>

#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"

namespace
{
// Fixture for state that belongs to the effects module and outlives a test. TearDown runs SetUp
// again, so a test starts from reset effects with default hooks and no war-speed source, and
// leaves the same behind. Without that, a hook or blur mode set in one test would still act in the
// next.
class FullScreenOverlays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxFullScreenEffects_ResetAll();
        gfxFullScreenEffects_SetDeathEffectHooks(gfxDeathEffectHooks());
        gfxFullScreenEffects_SetWarSpeedSource(nullptr);
    }
    void TearDown() override { SetUp(); }
    // Returns a reference to the live state, so a call made after an update sees the new values.
    static const gfxFullScreenEffectsState& State() { return gfxFullScreenEffects_GetState(); }
};

// At namespace scope because the hook lambdas capture nothing. They keep their values between
// tests, so the test that uses them sets both first.
int s_flightRecordEnds = 0;
bool s_killZoneActive = false;

TEST_F(FullScreenOverlays, DeathStateFourShowsTheFullEffectAtOnce)
{
    // State 4 is a request rather than a stored state: it is kept as 3, with the amount already at
    // its end value of 2.
    gfxFullScreenEffects_SetDeathEffectState(4);
    EXPECT_EQ(State().deathState, 3);
    EXPECT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 2.0f);
    EXPECT_TRUE(gfxFullScreenEffects_IsDeathEffectActive());
    // Any other state clears it.
    gfxFullScreenEffects_SetDeathEffectState(0);
    EXPECT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 0.0f);
    EXPECT_FALSE(gfxFullScreenEffects_IsDeathEffectActive());
}

TEST_F(FullScreenOverlays, TheFlightRecordEndsOnlyWhenTheDeadAmountArrivesAtTwo)
{
    s_flightRecordEnds = 0;
    s_killZoneActive = false;
    gfxDeathEffectHooks hooks;
    hooks.isKillZoneActive = [] { return s_killZoneActive; };
    hooks.endFlightRecord = [] { ++s_flightRecordEnds; };
    gfxFullScreenEffects_SetDeathEffectHooks(hooks);
    gfxFullScreenEffects_SetDeathEffectState(2);
    // Dying: a quarter speed below 1; after 5 seconds dying it is dead.
    gfxFullScreenEffects_UpdateDeathEffect(2.0f);
    EXPECT_FLOAT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 0.5f);
    // 0.5 + 2 x 0.25 reaches 1. Only 4 seconds of dying have passed, so the state is still 2.
    gfxFullScreenEffects_UpdateDeathEffect(2.0f);
    EXPECT_FLOAT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 1.0f);
    EXPECT_EQ(State().deathState, 2);
    // While a kill-zone sequence runs the amount holds.
    s_killZoneActive = true;
    // Dying time is now 5.5 seconds, so the state turns to 3 even though the kill zone keeps the
    // amount at 1. The two advance independently.
    gfxFullScreenEffects_UpdateDeathEffect(1.5f);
    EXPECT_EQ(State().deathState, 3);
    EXPECT_FLOAT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 1.0f);
    s_killZoneActive = false;
    // Once dead, the amount climbs at 1 per second: 1 + 0.5 = 1.5, still short of the end, so the
    // hook stays silent.
    gfxFullScreenEffects_UpdateDeathEffect(0.5f);
    EXPECT_FLOAT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 1.5f);
    EXPECT_EQ(s_flightRecordEnds, 0);
    // 1.5 + 0.75 would be 2.25. The amount is held at 2, and arriving there calls the hook.
    gfxFullScreenEffects_UpdateDeathEffect(0.75f);
    EXPECT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 2.0f);
    EXPECT_EQ(s_flightRecordEnds, 1);
    // The amount already rests at 2, so another update must not end the flight record a second
    // time.
    gfxFullScreenEffects_UpdateDeathEffect(1.0f);
    EXPECT_EQ(s_flightRecordEnds, 1);
}

TEST_F(FullScreenOverlays, ADamageFlashRisesFastToItsTargetThenDecaysSlowly)
{
    struct Case
    {
        float strength;
        float peak;
    };
    // The peak is 0.1 + 0.4 x strength, so even a hit of strength 0 gives a visible flash.
    for (const Case& c : {Case{0.0f, 0.1f}, Case{0.5f, 0.3f}, Case{1.0f, 0.5f}})
    {
        SCOPED_TRACE(c.strength);
        // Clears the amount and target of the previous case, so the rise is measured from 0.
        gfxFullScreenEffects_ResetDeathEffect();
        gfxFullScreenEffects_SetDamageFlash(c.strength);
        EXPECT_FLOAT_EQ(State().damageTarget, c.peak);
        // 5 per second up.
        gfxFullScreenEffects_UpdateDeathEffect(0.01f);
        EXPECT_NEAR(State().damageAmount, 0.05f, 1e-6f);
        gfxFullScreenEffects_UpdateDeathEffect(1.0f);
        EXPECT_FLOAT_EQ(State().damageAmount, c.peak);
        // Reaching the peak clears the target, which is what turns later updates to decay. The
        // rest of that long step is not spent on decaying, as the amount still equals the peak.
        EXPECT_EQ(State().damageTarget, 0.0f);
        EXPECT_TRUE(gfxFullScreenEffects_IsDeathEffectActive());
        // 0.6666667 per second down.
        gfxFullScreenEffects_UpdateDeathEffect(0.075f);
        EXPECT_NEAR(State().damageAmount, c.peak - 0.05f, 1e-5f);
        gfxFullScreenEffects_UpdateDeathEffect(1.0f);
        EXPECT_EQ(State().damageAmount, 0.0f);
        EXPECT_FALSE(gfxFullScreenEffects_IsDeathEffectActive());
    }
}

// The source lambda returns a copy of this, so changing it here alters what the next query sees
// without registering a new source.
gfxWarSpeedInput s_warSpeed;

TEST_F(FullScreenOverlays, WarSpeedStopsAtAQuarterWhichGivesARadialBlurOfPointOneFive)
{
    gfxFullScreenEffects_SetWarSpeedSource([] { return s_warSpeed; });
    s_warSpeed = {true, false, true, true};
    for (int32_t i = 0; i < 10; ++i)
        gfxFullScreenEffects_UpdateWarSpeed(1.0f);
    EXPECT_FLOAT_EQ(State().warSpeedAmount, 0.25f);
    EXPECT_TRUE(gfxFullScreenEffects_IsWarSpeedActive());
    // Updating moves the amount; applying carries it into the blur mode, the radial blur values
    // and the speed-line delay.
    gfxFullScreenEffects_ApplyWarSpeed();
    EXPECT_TRUE(State().warSpeedEngaged);
    EXPECT_FLOAT_EQ(State().speedLineDelayMultiplier, 0.9f);
    EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), gfxBlurMode_RadialBlur);
    EXPECT_FLOAT_EQ(State().radialBlurValue.value, 0.15f);
    EXPECT_FLOAT_EQ(State().radialBlur[0], 0.075f);
    EXPECT_FLOAT_EQ(State().radialBlur[2], 0.025f);

    // Boosting without war speed running: the amount falls at 0.2 a second; at 0 the blur goes.
    s_warSpeed = {true, false, true, false};
    // 0.25 - 0.2 = 0.05, so the next one-second step has to stop at 0 rather than go negative.
    gfxFullScreenEffects_UpdateWarSpeed(1.0f);
    EXPECT_FLOAT_EQ(State().warSpeedAmount, 0.05f);
    s_warSpeed = {true, false, false, false};
    gfxFullScreenEffects_UpdateWarSpeed(1.0f);
    EXPECT_EQ(State().warSpeedAmount, 0.0f);
    gfxFullScreenEffects_ApplyWarSpeed();
    EXPECT_FALSE(State().warSpeedEngaged);
    EXPECT_FLOAT_EQ(State().speedLineDelayMultiplier, 1.0f);
    EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), gfxBlurMode_None);
    EXPECT_FALSE(gfxFullScreenEffects_IsWarSpeedActive());
}

TEST_F(FullScreenOverlays, RadialBlurInterpolatesFromItsStartBothWays)
{
    struct Case
    {
        float start;
        float target;
    };
    // One rising and one falling case. Halfway through the 2 seconds both stand at 0.25, for
    // example 0.5 + (0 - 0.5) x 0.5.
    for (const Case& c : {Case{0.0f, 0.5f}, Case{0.5f, 0.0f}})
    {
        gfxFullScreenEffects_SetRadialBlur(0.1f, c.start, 0.1f, 0.5f, 0.5f);
        gfxFullScreenEffects_StartRadialBlurInterpolation(0.1f, c.target, 2.0f);
        gfxFullScreenEffects_Update(1.0f);
        EXPECT_FLOAT_EQ(State().radialBlurValue.value, 0.25f) << c.start;
        gfxFullScreenEffects_Update(1.0f);
        EXPECT_FLOAT_EQ(State().radialBlurValue.value, c.target) << c.start;
    }
}

TEST_F(FullScreenOverlays, TheDepthOfFieldConstantsStayFiniteAfterAReset)
{
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_DepthOfField);
    gfxFullScreenEffects_SetDepthOfFieldFocus(gfxDepthOfFieldFocus::FixedDistance(100.0f), 200.0f, 1.0f);
    gfxFullScreenEffects_UpdateDepthOfField(maVector3D(0.0f, 0.0f, 0.0f));
    float constants[4];
    // With a depth span of 1001 - 1 = 1000, the constants are the blur size 1, 1 / 1000, the focal
    // depth as a share of the span (100 - 1) / 1000 = 0.099, and the span over the focal range
    // 1000 / 200 = 5.
    gfxFullScreenEffects_GetDepthOfFieldConstants(1.0f, 1001.0f, constants);
    EXPECT_FLOAT_EQ(constants[0], 1.0f);
    EXPECT_FLOAT_EQ(constants[1], 0.001f);
    EXPECT_FLOAT_EQ(constants[2], 0.099f);
    EXPECT_FLOAT_EQ(constants[3], 5.0f);
    // The focal range is a divisor in the last constant, so what a reset leaves there must not
    // produce an infinity or NaN.
    gfxFullScreenEffects_ResetDepthOfField(0.0f);
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_DepthOfField);
    gfxFullScreenEffects_UpdateDepthOfField(maVector3D(0.0f, 0.0f, 0.0f));
    gfxFullScreenEffects_GetDepthOfFieldConstants(1.0f, 1001.0f, constants);
    for (const float value : constants)
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_GT(constants[3], 0.0f);
}

TEST_F(FullScreenOverlays, ADepthOfFieldMoveBlendsTheFocalDepthAndEqualFociChangeNothing)
{
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_DepthOfField);
    const maVector3D camera(0.0f, 0.0f, 0.0f);
    gfxFullScreenEffects_SetDepthOfFieldFocus(gfxDepthOfFieldFocus::Position(maVector3D(0.0f, 0.0f, 50.0f)), 10.0f, 1.0f);
    gfxFullScreenEffects_StartDepthOfFieldMove(gfxDepthOfFieldFocus::FixedDistance(150.0f), 30.0f, 3.0f, 2.0f);
    // Applying advances the move's clock and updating then works out the depth from the camera.
    // Halfway through, depth is (50 + 150) / 2, range (10 + 30) / 2 and blur size (1 + 3) / 2, so
    // a position and a fixed distance can be blended.
    gfxFullScreenEffects_ApplyDepthOfField(1.0f);
    gfxFullScreenEffects_UpdateDepthOfField(camera);
    EXPECT_FLOAT_EQ(State().focalDepth, 100.0f);
    EXPECT_FLOAT_EQ(State().focalRange, 20.0f);
    EXPECT_FLOAT_EQ(State().blurSize, 2.0f);

    // Drops the first move, which is only half done, before the second case begins.
    gfxFullScreenEffects_ResetAll();
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_DepthOfField);
    gfxFullScreenEffects_SetDepthOfFieldFocus(gfxDepthOfFieldFocus::FixedDistance(80.0f), 10.0f, 1.0f);
    gfxFullScreenEffects_StartDepthOfFieldMove(gfxDepthOfFieldFocus::FixedDistance(80.0f), 10.0f, 1.0f, 2.0f);
    // Three half-second steps end at 1.5 of 2 seconds, so each check falls inside the running
    // move.
    for (int32_t i = 0; i < 3; ++i)
    {
        gfxFullScreenEffects_ApplyDepthOfField(0.5f);
        gfxFullScreenEffects_UpdateDepthOfField(camera);
        EXPECT_FLOAT_EQ(State().focalDepth, 80.0f);
    }
}

TEST_F(FullScreenOverlays, TheVignetteIsCroppedByItsMaximumOffScreenAtSizeZeroAndWholeAtOne)
{
    struct Case
    {
        float size;
        float inset;
    };
    // The inset is 0.25 x (1 - size), so size 0.5 crops 0.125.
    for (const Case& c : {Case{1.0f, 0.0f}, Case{0.0f, 0.25f}, Case{0.5f, 0.125f}})
    {
        gfxFullScreenVignetting_SetSize(c.size);
        EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetTextureInset(), c.inset) << c.size;
    }
    // A size blend moves the size only; an opacity blend the opacity only.
    gfxFullScreenVignetting_SetOpacity(0.3f);
    // The size starts at 0.5, left by the last case above, so this blend really moves it.
    gfxFullScreenVignetting_BlendSize(1.0f, 1.0f, 6);
    gfxFullScreenEffects_Update(1.0f);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetOpacity(), 0.3f);
    gfxFullScreenVignetting_BlendOpacity(0.9f, 1.0f, 6);
    gfxFullScreenEffects_Update(1.0f);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetSize(), 1.0f);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetOpacity(), 0.9f);
}

TEST_F(FullScreenOverlays, ARedMistOpacityOutsideZeroToOneLeavesTheOpacityButTakesTheCentre)
{
    gfxFullScreenAKZ_SetCentreAndOpacity(maVector3D(1.0f, 2.0f, 3.0f), 0.6f);
    // One value on each side of the range. Both are ignored rather than clamped, which would have
    // given 0 or 1 instead of the earlier 0.6.
    for (const float refused : {-0.1f, 1.5f})
    {
        gfxFullScreenAKZ_SetCentreAndOpacity(maVector3D(4.0f, 5.0f, 6.0f), refused);
        EXPECT_FLOAT_EQ(gfxFullScreenAKZ_GetOpacity(), 0.6f);
        EXPECT_EQ(State().redMistCentre.x, 4.0f);
    }
}
} // namespace

namespace
{
TEST_F(FullScreenOverlays, TheRedMistFollowsTheCrosshairsAimPointOnlyWhileItShows)
{
    // The effects' update is never handed the crosshair; it finds it through this shared instance.
    // The checks below are EXPECTs, so a failure still reaches DestroyInstance and no crosshair is
    // left for later tests.
    gfxHUDManager::CreateInstance();
    gfxCrosshair* crosshair = gfxHUDManager::GetInstance()->AddElementOf<gfxCrosshair>(gfxCrosshair::ElementName);
    crosshair->SetAimRay(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(10.0f, 20.0f, 300.0f));
    gfxFullScreenAKZ_SetCentre(maVector3D(1.0f, 1.0f, 1.0f));
    // Hidden: the centre stays.
    gfxFullScreenEffects_Update(0.1f);
    EXPECT_EQ(State().redMistCentre.z, 1.0f);
    // Blending in from 0 and showing: it follows.
    gfxFullScreenAKZ_BlendOpacity(0.5f, 1.0f, 6);
    // A tenth of the way into the blend the opacity has just left 0, and that same update already
    // takes the aim point.
    gfxFullScreenEffects_Update(0.1f);
    EXPECT_EQ(State().redMistCentre.z, 300.0f);
    crosshair->SetAimRay(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 50.0f));
    // This step runs past the end of the blend. The mist stays visible at its final opacity, so it
    // goes on following the moved aim point.
    gfxFullScreenEffects_Update(2.0f);
    EXPECT_EQ(State().redMistCentre.z, 50.0f);
    gfxHUDManager::DestroyInstance();
}
} // namespace
