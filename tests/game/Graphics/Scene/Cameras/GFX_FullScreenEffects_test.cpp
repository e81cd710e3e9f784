// The camera and full-screen-effect stand-ins record what they were asked: blends land after
// their time (at once for a zero time), values are clamped where the effect clamps them, and the
// camera blends are kept.

#include <gtest/gtest.h>

#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"

namespace
{
// The effects and camera blends are global state behind free functions, so both are reset before a
// test and again after it.
class FullScreenEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxFullScreenEffects_ResetAll();
        gfxCamera_ResetBlends();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(FullScreenEffectsTest, TimedBlendsLandAfterTheirTimeAndAtOnceForZeroOrNegativeTimes)
{
    // The blend is linear in time: 0.25 s of 1 s gives 0.8 x 0.25 = 0.2. Running past the end (5 x
    // 0.5 s) stays at 0.8, and a negative step neither moves the value back nor ends the blend.
    struct Case
    {
        float time;
        float step;
        int32_t steps;
        float expected;
        bool running;
    };
    // From 0 to 0.8 over the time, advanced steps x step.
    const Case cases[] = {
        {0.0f, 0.0f, 0, 0.8f, false},  {-1.0f, 0.0f, 0, 0.8f, false}, {1.0f, 0.25f, 1, 0.2f, true},
        {1.0f, 0.25f, 2, 0.4f, true},  {1.0f, 0.25f, 4, 0.8f, false}, {1.0f, 0.5f, 5, 0.8f, false},
        {2.0f, -1.0f, 3, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        // Without this reset a row would start from the value the previous row reached instead of
        // 0.
        gfxFullScreenEffects_ResetAll();
        gfxFullScreenAKZ_BlendOpacity(0.8f, c.time, 6);
        for (int32_t i = 0; i < c.steps; ++i)
            gfxFullScreenEffects_Update(c.step);
        const gfxTimedValue& value = gfxFullScreenEffects_GetState().redMistOpacity;
        EXPECT_NEAR(value.value, c.expected, 1e-6f) << "time " << c.time << " steps " << c.steps;
        EXPECT_EQ(value.running, c.running) << "time " << c.time << " steps " << c.steps;
        // The blend mode is kept even when the blend lands at once or has already finished.
        EXPECT_EQ(value.blendMode, 6);
    }
}

TEST_F(FullScreenEffectsTest, VignetteClampsAndRedMistTakesOnlyValuesWithinZeroToOne)
{
    gfxFullScreenVignetting_SetOpacity(1.5f);
    gfxFullScreenVignetting_SetSize(-0.5f);
    EXPECT_EQ(gfxFullScreenVignetting_GetOpacity(), 1.0f);
    EXPECT_EQ(gfxFullScreenVignetting_GetSize(), 0.0f);
    // A blend toward a value out of range is held to the limit as well: it ends at 1, not 2.
    gfxFullScreenVignetting_BlendOpacity(2.0f, 1.0f, 6);
    gfxFullScreenEffects_Update(1.0f);
    EXPECT_EQ(gfxFullScreenVignetting_GetOpacity(), 1.0f);
    // Back to the base values.
    gfxFullScreenVignetting_BlendToBase(0.5f);
    // One step as long as the whole blend brings opacity and size to their base values together.
    gfxFullScreenEffects_Update(0.5f);
    EXPECT_EQ(gfxFullScreenVignetting_GetOpacity(), gfxFullScreenVignetting_GetBaseOpacity());
    EXPECT_EQ(gfxFullScreenVignetting_GetSize(), gfxFullScreenVignetting_GetBaseSize());

    // A value inside the range comes first, so that a refusal shows as an unchanged 0.4. Clamping,
    // as the vignette does, would give 0 or 1 instead.
    gfxFullScreenAKZ_SetOpacity(0.4f);
    for (float refused : {-0.1f, 1.1f})
    {
        gfxFullScreenAKZ_SetOpacity(refused);
        EXPECT_EQ(gfxFullScreenAKZ_GetOpacity(), 0.4f) << refused;
    }
    gfxFullScreenAKZ_SetCentre(maVector3D(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(gfxFullScreenEffects_GetState().redMistCentre.y, 2.0f);
    EXPECT_TRUE(gfxFullScreenAKZ_IsEnabled());
    gfxFullScreenAKZ_SetEnabled(false);
    EXPECT_FALSE(gfxFullScreenAKZ_IsEnabled());
}

TEST_F(FullScreenEffectsTest, FadesRunAtOneOverTheirTimeAndOnlyAFadeInEndsByItself)
{
    // The members are times, not rates: 4 s in gives rate 0.25 and 0.5 s out gives rate 2. Both
    // differ from the built-in 0.5, so the rows can tell which source was used.
    const gfxFadeSettings settings{4.0f, 0.5f};
    struct Case
    {
        const char* name;
        bool fadeIn;
        float time;  // below -5: the default form
        const gfxFadeSettings* settings;
        float rate;
        float step;
        int32_t steps;
        int32_t kindAfter;
        float alphaAfter;
    };
    // Progress is rate x elapsed time: a fade out of 0.25 s has rate 4 and reaches 4 x 0.125 =
    // 0.5. Three further steps of 1 s would give 12, which is held at 1 with the fade still
    // active, while a finished fade in drops to gfxFade_None with alpha 0.
    const Case cases[] = {
        // A fade in of time 0 (or less) runs at rate 1 and ends after one second.
        {"in 0", true, 0.0f, nullptr, 1.0f, 0.5f, 1, gfxFade_In, 0.5f},
        {"in 0 ends", true, 0.0f, nullptr, 1.0f, 0.5f, 2, gfxFade_None, 0.0f},
        {"in -2", true, -2.0f, nullptr, 1.0f, 0.25f, 2, gfxFade_In, 0.5f},
        {"in 2", true, 2.0f, nullptr, 0.5f, 1.0f, 1, gfxFade_In, 0.5f},
        // A fade out holds the screen black.
        {"out 0.25", false, 0.25f, nullptr, 4.0f, 0.125f, 1, gfxFade_Out, 0.5f},
        {"out 0.25 held", false, 0.25f, nullptr, 4.0f, 1.0f, 3, gfxFade_Out, 1.0f},
        {"out, a negative step", false, 1.0f, nullptr, 1.0f, -1.0f, 1, gfxFade_Out, 0.0f},
        // Without a settings record the default fades run at the built-in rate 0.5.
        {"in default, no settings", true, -9.0f, nullptr, 0.5f, 1.0f, 1, gfxFade_In, 0.5f},
        {"out default, no settings", false, -9.0f, nullptr, 0.5f, 1.0f, 1, gfxFade_Out, 0.5f},
        {"in default", true, -9.0f, &settings, 0.25f, 2.0f, 1, gfxFade_In, 0.5f},
        {"out default", false, -9.0f, &settings, 2.0f, 0.25f, 1, gfxFade_Out, 0.5f},
    };
    for (const Case& c : cases)
    {
        // The reset also puts the fade counter back to 0, so a count of 1 below belongs to this
        // row alone.
        gfxFullScreenEffects_ResetAll();
        gfxFullScreenEffects_SetFadeSettings(c.settings);
        // A time of -9 marks the rows for the default form. The -2 row stays above the limit and
        // goes through the timed call, where a negative time is itself the case under test.
        if (c.time < -5.0f)
            gfxFullScreenEffects_FadeDefault(c.fadeIn);
        else
            gfxFullScreenEffects_Fade(c.fadeIn, c.time);
        // This refers to the live state, so the checks after the updates see the new kind and
        // alpha without fetching it again.
        const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
        EXPECT_FLOAT_EQ(state.fadeRate, c.rate) << c.name;
        EXPECT_EQ(state.fades, 1) << c.name;
        for (int32_t i = 0; i < c.steps; ++i)
            gfxFullScreenEffects_Update(c.step);
        EXPECT_EQ(state.fadeKind, c.kindAfter) << c.name;
        EXPECT_NEAR(state.fadeAlpha, c.alphaAfter, 1e-6f) << c.name;
    }
}

TEST_F(FullScreenEffectsTest, AClearedFadeStopsAndTheSettingsGoWithAReset)
{
    const gfxFadeSettings settings{4.0f, 0.5f};
    gfxFullScreenEffects_SetFadeSettings(&settings);
    gfxFullScreenEffects_Fade(false, 1.0f);
    // Twice the fade's time, so the screen is fully black and held when the fade is cleared.
    gfxFullScreenEffects_Update(2.0f);
    gfxFullScreenEffects_ClearFade();
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    EXPECT_EQ(state.fadeKind, gfxFade_None);
    EXPECT_EQ(state.fadeAlpha, 0.0f);
    EXPECT_EQ(state.fadeClears, 1);
    // A further step shows that the cleared fade does not start again.
    gfxFullScreenEffects_Update(1.0f);
    EXPECT_EQ(state.fadeAlpha, 0.0f);

    // Settings cleared by null and by a reset: the default fades go back to rate 0.5.
    gfxFullScreenEffects_SetFadeSettings(nullptr);
    gfxFullScreenEffects_FadeDefault(true);
    EXPECT_EQ(state.fadeRate, 0.5f);
    gfxFullScreenEffects_SetFadeSettings(&settings);
    // The reset has to drop the record just set; if it stayed, the default fade in would run at 1
    // / 4 = 0.25. The count of 1 below shows that the earlier fades were forgotten as well.
    gfxFullScreenEffects_ResetAll();
    gfxFullScreenEffects_FadeDefault(true);
    EXPECT_EQ(state.fadeRate, 0.5f);
    EXPECT_EQ(state.fades, 1);
    // The default record's times.
    EXPECT_EQ(gfxFadeSettings().fadeInTime, 4.0f);
    EXPECT_EQ(gfxFadeSettings().fadeOutTime, 3.0f);
}

TEST_F(FullScreenEffectsTest, FocusRecordsOfEachKind)
{
    struct Case
    {
        gfxDepthOfFieldFocus focus;
        int32_t kind;
        // Kinds that follow no entity report -1 here.
        int32_t entity;
    };
    const Case cases[] = {
        {gfxDepthOfFieldFocus::Position(maVector3D(1.0f, 2.0f, 3.0f)), gfxDepthOfFieldFocus_Position, -1},
        {gfxDepthOfFieldFocus::FixedDistance(40.0f), gfxDepthOfFieldFocus_FixedDistance, -1},
        {gfxDepthOfFieldFocus::EntityFocus(5), gfxDepthOfFieldFocus_Entity, 5},
        {gfxDepthOfFieldFocus::Entity(6, 10.0f), gfxDepthOfFieldFocus_EntityOvershoot, 6},
    };
    for (const Case& c : cases)
    {
        gfxFullScreenEffects_SetDepthOfFieldFocus(c.focus, 2.0f, 3.0f);
        const gfxDepthOfFieldFocus& focus = gfxFullScreenEffects_GetState().focus;
        EXPECT_EQ(focus.kind, c.kind);
        EXPECT_EQ(focus.entityId, c.entity);
    }
    // The loop leaves its last row in place, so the overshoot is that of entity 6, and the four
    // rows make four recorded sets.
    EXPECT_EQ(gfxFullScreenEffects_GetState().focus.overshoot, 10.0f);
    EXPECT_EQ(gfxFullScreenEffects_GetState().focusSets, 4);
}

TEST_F(FullScreenEffectsTest, DepthOfFieldMovesFinishOnTheirApplicationAndResetsClearThem)
{
    const gfxDepthOfFieldFocus target = gfxDepthOfFieldFocus::Entity(7, 0.0f);
    // The arguments after the target are the range, the blur and the time of the move, here 0.1 s.
    gfxFullScreenEffects_StartDepthOfFieldMove(target, 250.0f, 4.0f, 0.1f);
    EXPECT_TRUE(gfxFullScreenEffects_IsDepthOfFieldMoveRunning());
    // The timed blends do not move it; its application does.
    gfxFullScreenEffects_Update(1.0f);
    EXPECT_TRUE(gfxFullScreenEffects_IsDepthOfFieldMoveRunning());
    // Two applications of 0.05 s add up to the 0.1 s of the move; the first leaves it running and
    // the second lands it.
    gfxFullScreenEffects_ApplyDepthOfField(0.05f);
    EXPECT_TRUE(gfxFullScreenEffects_IsDepthOfFieldMoveRunning());
    gfxFullScreenEffects_ApplyDepthOfField(0.05f);
    EXPECT_FALSE(gfxFullScreenEffects_IsDepthOfFieldMoveRunning());
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    EXPECT_EQ(state.focus.kind, gfxDepthOfFieldFocus_EntityOvershoot);
    EXPECT_EQ(state.focus.entityId, 7);
    EXPECT_EQ(state.focusRange, 250.0f);
    EXPECT_EQ(state.focusBlur, 4.0f);
    EXPECT_EQ(state.applies, 2);

    // A zero-time move lands at once.
    gfxFullScreenEffects_StartDepthOfFieldMove(gfxDepthOfFieldFocus::FixedDistance(30.0f), 1.0f, 1.0f, 0.0f);
    EXPECT_FALSE(gfxFullScreenEffects_IsDepthOfFieldMoveRunning());
    EXPECT_EQ(state.focus.distance, 30.0f);

    // The 5 s move is still under way when the reset comes, so the reset has to cancel it. The
    // negative reset time is recorded as 0.
    gfxFullScreenEffects_StartDepthOfFieldMove(target, 1.0f, 1.0f, 5.0f);
    gfxFullScreenEffects_ResetDepthOfField(-2.0f);
    EXPECT_FALSE(gfxFullScreenEffects_IsDepthOfFieldMoveRunning());
    EXPECT_EQ(state.lastResetTime, 0.0f);
    EXPECT_EQ(state.focusRange, 0.0f);

    // The cutscene camera's reset and fixed-distance focus reach the same state.
    gfxFullScreenEffects_SetDepthOfFieldFocus(1, 12.0f, 3.0f, 4.0f);
    EXPECT_EQ(state.focus.distance, 12.0f);
    EXPECT_EQ(state.focusBlur, 4.0f);
    // Copied, because state follows the live values, and the count is already above 0 from the
    // reset earlier in this test.
    const int32_t resets = state.resets;
    gfxFullScreenEffects_ResetDepthOfField();
    EXPECT_EQ(state.resets, resets + 1);
}

TEST_F(FullScreenEffectsTest, RadialBlurKeepsItsFiveValuesAndItsInterpolationSelectsThePass)
{
    // Setting the values fills the array and the blended value (the second argument) but leaves
    // the blur mode at none. Starting an interpolation is what selects the radial pass.
    gfxFullScreenEffects_SetRadialBlur(0.1f, 0.3f, 0.1f, 0.5f, 0.5f);
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    EXPECT_EQ(state.radialBlur[3], 0.5f);
    EXPECT_EQ(state.radialBlurValue.value, 0.3f);
    EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), gfxBlurMode_None);
    // With a time of 0 the target 0.9 is there at once, without an update.
    gfxFullScreenEffects_StartRadialBlurInterpolation(0.2f, 0.9f, 0.0f);
    EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), gfxBlurMode_RadialBlur);
    EXPECT_EQ(state.radialBlurValue.value, 0.9f);
    EXPECT_EQ(state.radialBlur[0], 0.2f);
}

TEST_F(FullScreenEffectsTest, CameraSlotsBlendsAreRecorded)
{
    // A blend of zero time makes its manipulator dominant before any camera update.
    gfxCamera_BlendToManipulator(gfxCamera_AKZStage1Manipulator, 0.0f, 6);
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), 4);
    gfxCamera_BlendToManipulator(gfxCamera_AKZStage2Manipulator, 1.0f, 1);
    // Halfway through the 1 s blend t is 0.5, so the new weight is (0.5 - 1)^3 + 1 = 0.875, and
    // the old manipulator keeps the remaining 0.125.
    gfxCamera_Update(0.5f);
    // Type 1 eases out: (t - 1)^3 + 1.
    EXPECT_NEAR(gfxCamera_GetManipulatorWeight(5), 0.875f, 1e-6f);
    EXPECT_NEAR(gfxCamera_GetManipulatorWeight(4) + gfxCamera_GetManipulatorWeight(5), 1.0f, 1e-6f);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, 5);
    EXPECT_EQ(gfxCamera_GetLastBlend().blendType, 1);
}
} // namespace
