/*
 * Drives the game's world object and reads the results back from the services behind it, or
 * through the world's own getters. Those services hold global state, so the fixture resets
 * effects, blends and hand-held modes around each test. The first test covers screen effects and
 * camera; the second covers time scales, statistics and the answers given when no mission is
 * running.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AI/Sequences/AI_AceKillWorld.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "AI_CameraTestSupport.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"

// The game's world passes the mode's requests on to the camera, full-screen effect, time and
// statistics services (stand-ins that keep what they were asked).
class aiAceKillGameWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxFullScreenEffects_ResetAll();
        gfxCamera_ResetBlends();
        // SelectHandHeldMode picks by name, so both names are registered before a test asks for
        // them.
        twAddHandyCamModes({"Default", "AceKill"});
    }
    // Set only when a test created the game state itself, so that TearDown leaves an instance that
    // already existed alone.
    bool m_ownsState = false;
    void TearDown() override
    {
        coTimeManager::DestroyInstance();
        if (m_ownsState)
            meGameState::DestroyInstance();
        gfxFullScreenEffects_ResetAll();
        gfxCamera_ResetBlends();
        twRemoveHandyCamModes();
    }
    aiAceKillWorld& world = aiAceKillWorld_GetGame();
};

TEST_F(aiAceKillGameWorld, ScreenEffectsCameraAndHandHeldMode)
{
    world.SetBlurMode(1);
    EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), 1);
    world.FocusDepthOfField(7, 15.0f, 30.0f, 4.0f, 0.4f);
    // Held by reference: the later checks of lastResetTime and redMistCentre see changes made
    // after this line.
    const gfxFullScreenEffectsState& effects = gfxFullScreenEffects_GetState();
    EXPECT_TRUE(world.IsDepthOfFieldMoving());
    EXPECT_EQ(effects.moveFocus.entityId, 7);
    EXPECT_EQ(effects.moveFocus.overshoot, 15.0f);
    EXPECT_EQ(effects.moveRange, 30.0f);
    EXPECT_EQ(effects.moveBlur, 4.0f);
    EXPECT_EQ(effects.moveTime, 0.4f);
    world.RestoreDepthOfField(0.75f);
    EXPECT_EQ(effects.lastResetTime, 0.75f);

    world.SetVignette(0.8f, 0.9f);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetOpacity(), 0.8f);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetSize(), 0.9f);
    world.SetRedMist(maVector3D(1.0f, 2.0f, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(gfxFullScreenAKZ_GetOpacity(), 0.5f);
    EXPECT_EQ(effects.redMistCentre.z, 3.0f);
    world.ResetVignetteAndRedMist(0.0f);
    EXPECT_FLOAT_EQ(gfxFullScreenAKZ_GetOpacity(), 0.0f);
    // Both start at -1 so that a getter that wrote nothing would not pass as the base values,
    // which the vignette must match straight after the reset.
    float opacity = -1.0f;
    float size = -1.0f;
    world.GetVignetteBase(&opacity, &size);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetOpacity(), opacity);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetSize(), size);

    world.SelectHandHeldMode("AceKill");
    EXPECT_STREQ(gfxCamera_GetHandyCamModeName(), "AceKill");
    world.SelectHandHeldMode("Default");
    EXPECT_STREQ(gfxCamera_GetHandyCamModeName(), "Default");

    world.BlendCamera(4, 0.5f, 0);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, 4);
    EXPECT_EQ(gfxCamera_GetLastBlend().time, 0.5f);
    world.BlendFieldOfView(60.0f, 40.0f, 0.0f, 1);
    // The blend takes degrees while the getter returns radians: 40 degrees reads back as about
    // 0.698, and multiplying by 57.295776 gives 40 again, within the tolerance.
    EXPECT_NEAR(world.GetFieldOfView() * 57.295776f, 40.0f, 1e-3f);
}

TEST_F(aiAceKillGameWorld, TimeStatisticsAndNoMission)
{
    // The time manager must exist before the scales are set, because the checks read them through
    // its instance.
    coTimeManager::CreateInstance();
    world.SetGlobalTimeScale(0.25f);
    EXPECT_EQ(coTimeManager::GetInstance()->GetRequestedScale(coTimeScale_World), 0.25f);
    world.SetPlayerTimeScale(0.5f);
    EXPECT_EQ(coTimeManager::GetInstance()->GetRequestedScale(coTimeScale_Player), 0.5f);

    // The local player's slot holds the statistics.
    if (meGameState::GetInstance() == nullptr)
    {
        meGameState::CreateInstance();
        m_ownsState = true;
    }
    // A game state that was already there may hold earlier values; without the reset, adding 1 to
    // statistic 39 need not give exactly 1.
    meGameState::GetStatistics()->ResetAll();
    meGameState::GetStatistics()->RegisterLocalPlayer(-1, 1);
    world.AddStatistic(39, 1.0f);
    world.RaiseStatisticTo(58, 3.0f);
    // Raising never lowers: after 3, a request for 2 leaves statistic 58 at 3.
    world.RaiseStatisticTo(58, 2.0f);
    EXPECT_EQ(world.GetStatistic(39), 1.0f);
    EXPECT_EQ(world.GetStatistic(58), 3.0f);

    // Without a mission: no player, no entities, no difficulty record (multipliers of 1).
    EXPECT_EQ(world.GetPlayerId(), -1);
    aiAceKillEntity entity;
    EXPECT_FALSE(world.GetEntity(0, entity));
    EXPECT_EQ(world.GetHitLocationCount(0), 0);
    EXPECT_EQ(world.GetDifficulty().coneMultiplier, 1.0f);
    EXPECT_EQ(world.GetPlayerEventScale(), 1.0f);
    EXPECT_FALSE(world.IsCutsceneRunning());
    const aiAceKillCrosshairHit hit = world.QueryCrosshairHit();
    EXPECT_EQ(hit.entityId, -1);
    EXPECT_EQ(hit.hitLocation, -1);
}
