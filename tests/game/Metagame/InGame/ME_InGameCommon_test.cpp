// The in-game frame's named steps: the world step and the render frame run their steps in the
// fixed order, and the render frame kicks the next simulation batch once, inside the scene pass
// after the shadow results and before the scene is drawn.
#include "Metagame/InGame/ME_InGameCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/CO_TimeManager.h"
#include "GFX_TestDevice.h"
#include "GameFlow/FW_FlowNode.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Job/JOB_Batch.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Particles/GFX_ParticleEffectManager.h"

namespace
{
class CountingCommon : public meInGameCommon
{
public:
    void KickSimulation(float) override { ++kicks; }
    // A further pass asking for the particles' pre-draw in the same frame.
    void PreDrawParticlesAgain() { PreDrawParticles(); }
    int kicks = 0;
};

// The position of a step's first run at or after from; npos when it did not run.
size_t IndexOf(const std::vector<std::string>& steps, const std::string& name, size_t from = 0)
{
    const auto it = std::find(steps.begin() + long(std::min(from, steps.size())), steps.end(), name);
    return it == steps.end() ? std::string::npos : size_t(it - steps.begin());
}

// True when the names run in this order (each found after the one before).
::testing::AssertionResult RunInOrder(const std::vector<std::string>& steps, const std::vector<std::string>& names)
{
    size_t at = 0;
    for (const std::string& name : names)
    {
        const size_t found = IndexOf(steps, name, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << name << "\" does not follow in order";
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

class InGameCommonTest : public ::testing::Test
{
protected:
    void SetUp() override { meInGameCommon::SetStepRecorder(&m_steps); }
    void TearDown() override { meInGameCommon::SetStepRecorder(nullptr); }
    std::vector<std::string> m_steps;
};

TEST_F(InGameCommonTest, TheRenderFrameKicksTheSimulationOnceBetweenTheShadowsAndTheScene)
{
    CountingCommon common;
    ASSERT_NE(common.GetShadowBatch(), nullptr);
    EXPECT_STREQ(common.GetShadowBatch()->GetName(), "ShadowJobBatch");
    for (const bool paused : {false, true})
    {
        m_steps.clear();
        const int before = common.kicks;
        common.RenderFrame(paused, 1.0f / 30.0f);
        EXPECT_EQ(common.kicks, before + 1);
        EXPECT_EQ(std::count(m_steps.begin(), m_steps.end(), "KickSimulation"), 1);
        EXPECT_TRUE(RunInOrder(m_steps, {"cpu-render", "terrain offscreen", "DoOffscreenRender",
                                         "gfxTrailManager::BuildVertexBuffer()", "Step2_ProcessShadowJobResults",
                                         "Step3_GenerateShadows", "KickSimulation", "Plane ground shadows render",
                                         "RenderScene", "Planes render", "terrain", "EDGE-Landmarks",
                                         "Vehicle ground shadows", "Other swarms render", "Sky dome", "Plane glass render",
                                         "Plane highlight render", "Sun occlusion", "hud", "Fade"}));
        EXPECT_NE(IndexOf(m_steps, paused ? "HUD paused render" : "HUD render"), std::string::npos);
    }
}

TEST_F(InGameCommonTest, TheShadowBatchStepRunsEmptyWithoutKicking)
{
    CountingCommon common;
    common.PrepareShadowJobs(nullptr);
    EXPECT_TRUE(RunInOrder(m_steps, {"ShadowJobBatch", "shadows.receivers.job", "GFX_ShadowFrustumJob"}));
    EXPECT_FALSE(common.IsShadowBatchKicked());
}

TEST(InGameCommonShadows, TheFadeNearTheGroundFollowsTheAltitudeAboveTheMinimum)
{
    struct Case
    {
        float ground, camera, fadeHeight, minimum, fade;
    };
    const Case cases[] = {
        {1000.0f, 1010.0f, 50.0f, 0.2f, 1.0f}, // ground at 1000 or more
        {2000.0f, 2001.0f, 50.0f, 0.2f, 1.0f},
        {100.0f, 90.0f, 50.0f, 0.2f, 1.0f},    // camera below the ground
        {100.0f, 100.0f, 50.0f, 0.2f, 1.0f},   // camera on it
        {100.0f, 150.0f, 50.0f, 0.2f, 1.0f},   // at the fade height
        {100.0f, 400.0f, 50.0f, 0.2f, 1.0f},
        {100.0f, 125.0f, 50.0f, 0.2f, 0.5f},   // half the fade height
        {100.0f, 125.0f, 50.0f, 0.7f, 0.7f},   // the minimum is larger
        {-50.0f, -45.0f, 50.0f, 0.0f, 0.1f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(meInGameCommon_ShadowFade(c.ground, c.camera, c.fadeHeight, c.minimum), c.fade)
            << c.ground << " " << c.camera << " " << c.minimum;
}

// Each post-processing key of the player's settings switches its own pass (and only it) in the
// full-screen passes' record; without settings all are on.
TEST(InGameCommonSettings, EachPostProcessingKeySwitchesItsOwnFullScreenPass)
{
    struct Case
    {
        const char* key;
        uint8_t meGraphicsSettings::*field;
        int32_t pass; // the pass kind, or -1 vignetting, -2 glare, -3 bloom
    };
    const Case cases[] = {
        {"MonoChromeQuality", &meGraphicsSettings::monoChromeQuality, gfxFullScreenPass_Monochrome},
        {"InverseQuality", &meGraphicsSettings::inverseQuality, gfxFullScreenPass_Inverse},
        {"VBlurQuality", &meGraphicsSettings::vBlurQuality, gfxFullScreenPass_VerticalBlur},
        {"HBlurQuality", &meGraphicsSettings::hBlurQuality, gfxFullScreenPass_HorizontalBlur},
        {"BrightPassQuality", &meGraphicsSettings::brightPassQuality, gfxFullScreenPass_BrightPass},
        {"CombineQuality", &meGraphicsSettings::combineQuality, gfxFullScreenPass_Combine},
        {"DownScaleQuality", &meGraphicsSettings::downScaleQuality, gfxFullScreenPass_DownScale},
        {"UpScaleQuality", &meGraphicsSettings::upScaleQuality, gfxFullScreenPass_UpScale},
        {"RBlurQuality", &meGraphicsSettings::rBlurQuality, gfxFullScreenPass_RadialBlur},
        {"DepthOfFieldQuality", &meGraphicsSettings::depthOfFieldQuality, gfxFullScreenPass_DepthOfField},
        {"VignettingQuality", &meGraphicsSettings::vignettingQuality, -1},
        {"GlareQuality", &meGraphicsSettings::glareQuality, -2},
        {"BloomQuality", &meGraphicsSettings::bloomQuality, -3},
    };
    const auto switches = [](const gfxFullScreenQuality& quality) {
        std::vector<int> on(quality.pass, quality.pass + gfxFullScreenPass_End);
        on.push_back(quality.vignetting);
        on.push_back(quality.glare);
        on.push_back(quality.bloom);
        return on;
    };
    const std::vector<int> allOn = switches(meInGameCommon_FullScreenQuality(nullptr));
    EXPECT_EQ(allOn, std::vector<int>(13, 1));
    const meGraphicsSettings defaults;
    EXPECT_EQ(switches(meInGameCommon_FullScreenQuality(&defaults)), allOn);
    for (const Case& c : cases)
    {
        meGraphicsSettings settings;
        settings.*c.field = 0;
        std::vector<int> expected = allOn;
        expected[size_t(c.pass >= 0 ? c.pass : gfxFullScreenPass_End - 1 - c.pass)] = 0;
        EXPECT_EQ(switches(meInGameCommon_FullScreenQuality(&settings)), expected) << c.key;
    }
}

TEST(InGameCommonShadows, TheCasterMaskDropsTheCityscapeAndTerrainWhenTheyAreOff)
{
    const uint32_t all = meShadowCaster_Cityscape | meShadowCaster_Terrain | meShadowCaster_Landmarks;
    EXPECT_EQ(meInGameCommon_ShadowCasterMask(all, true, true), all);
    EXPECT_EQ(meInGameCommon_ShadowCasterMask(all, false, true), meShadowCaster_Terrain | meShadowCaster_Landmarks);
    EXPECT_EQ(meInGameCommon_ShadowCasterMask(all, true, false), meShadowCaster_Cityscape | meShadowCaster_Landmarks);
    EXPECT_EQ(meInGameCommon_ShadowCasterMask(meShadowCaster_Landmarks, true, true), meShadowCaster_Landmarks);

    // "EnableTerrain" off clears the terrain bit of the frame's mask.
    meGameState::CreateInstance();
    {
        CountingCommon common;
        common.PrepareShadowJobs(nullptr);
        EXPECT_NE(common.GetShadowCasterMask() & meShadowCaster_Terrain, 0u);
        meGameState::GetInstance()->EnableTerrain = false;
        common.PrepareShadowJobs(nullptr);
        EXPECT_EQ(common.GetShadowCasterMask() & meShadowCaster_Terrain, 0u);
        EXPECT_NE(common.GetShadowCasterMask() & meShadowCaster_Landmarks, 0u);
    }
    meGameState::DestroyInstance();
}

TEST_F(InGameCommonTest, TheFocusObjectsFrameRunsTheWorldStepThenTheRenderWithOneKick)
{
    meGameState::CreateInstance();
    coTimeManager::CreateInstance();
    fwFlowNode_CreateSignalQueue();
    {
        meInGameFocusObject game(nullptr, "InGame");
        game.Update();
        // The world step in its order, then the frame.
        EXPECT_TRUE(RunInOrder(m_steps, {"simulation", "Debug page update", "Cloudscape update", "Time manager update",
                                         "Swarm renderers begin frame", "Swarm weapon states",
                                         "World and buildingfire effects", "Weapon system", "Global effect lists",
                                         "Particles schedules", "Entity update", "DispatchEvents", "Landmarks update",
                                         "Trails update", "Full-screen effects update", "Player camera request",
                                         "Cutscenes and pilot banter", "Network update", "Camera",
                                         "Cityscape pre-cull", "Scene view", "HUD", "Camera shader constants",
                                         "Debug pages", "Wait swarm actor batches", "ShadowJobBatch",
                                         "Entity Weapons Controls", "Update swarm actors",
                                         "Effect listeners and muzzle flares", "Particles bounding boxes",
                                         "cpu-render", "KickSimulation", "hud"}));
        EXPECT_EQ(std::count(m_steps.begin(), m_steps.end(), "KickSimulation"), 1);
        EXPECT_EQ(std::count(m_steps.begin(), m_steps.end(), "cpu-render"), 1);
    }
    fwFlowNode_DestroySignalQueue();
    coTimeManager::DestroyInstance();
    meGameState::DestroyInstance();
}

TEST_F(InGameCommonTest, AHaltedFrameStillMovesTheCameraViewHUDDebugPagesAndParticles)
{
    meGameState::CreateInstance();
    coTimeManager::CreateInstance();
    fwFlowNode_CreateSignalQueue();
    {
        // An effect that would run on: standing, its passes run with a zero step.
        gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
        effects.CreateEffectSystem();
        slEffectPrototype prototype(nullptr);
        prototype.SetName("pending");
        prototype.GetSchedule().AddEvent().time = 100.0f;
        slEffectInstance* instance = nullptr;
        ASSERT_NE(effects.CreateEffect(&instance, &prototype, nullptr), nullptr);
        meInGameFocusObject game(nullptr, "InGame");
        game.OnReceiveSignal("pause", "");
        game.Update();
        EXPECT_FALSE(game.IsSimulationEnabled());
        EXPECT_EQ(game.GetSimulatedFrameCount(), 0u);
        EXPECT_TRUE(RunInOrder(m_steps, {"simulation", "Time manager update", "Camera", "Scene view",
                                         "Particles with a zero step", "Particles 1 frustum tests",
                                         "Particles 2/3 schedules/emitters", "Particles 4 particles", "HUD",
                                         "Camera shader constants", "Debug pages", "Update swarm actors",
                                         "Particles bounding boxes"}));
        EXPECT_EQ(instance->GetTime(), 0.0f);
        // Without particles the zero-step passes are left out.
        meGameState::GetInstance()->SetParticlesEnabled(false);
        m_steps.clear();
        game.Update();
        EXPECT_NE(IndexOf(m_steps, "Particles with a zero step"), std::string::npos);
        EXPECT_EQ(IndexOf(m_steps, "Particles 1 frustum tests"), std::string::npos);
        meGameState::GetInstance()->SetParticlesEnabled(true);
        m_steps.clear();
        game.Update();
        effects.ReleaseEffect(&instance);
        for (const char* halted : {"Swarm weapon states", "Weapon system", "Entity update", "Trails update",
                                   "Wait swarm actor batches", "Entity Weapons Controls",
                                   "Effect listeners and muzzle flares"})
            EXPECT_EQ(std::count(m_steps.begin(), m_steps.end(), halted), 0) << halted;
        // Running again, without an entity manager the entity updates are skipped.
        game.OnReceiveSignal("continue", "");
        m_steps.clear();
        game.Update();
        EXPECT_NE(IndexOf(m_steps, "Entity update"), std::string::npos);
        EXPECT_EQ(IndexOf(m_steps, "aiEntityManager::Update1"), std::string::npos);
        EXPECT_EQ(IndexOf(m_steps, "aiEntityManager::Update2"), std::string::npos);
    }
    fwFlowNode_DestroySignalQueue();
    coTimeManager::DestroyInstance();
    meGameState::DestroyInstance();
}
} // namespace

namespace
{
// The hooks count their calls in the user value and name themselves among the steps.
void CountEntityDraw(void* user)
{
    ++*static_cast<int*>(user);
}
void CountGlobalDraw(void* user)
{
    *static_cast<int*>(user) += 10;
}
}  // namespace

// With the scene drawn straight into the main viewport (no full-screen passes) the frame still
// draws over it: flare, clouds, the landmarks' second pass, weapons, kill zones, the draw hooks,
// trails, the HUD's scene pass, particles and spot lights, in that order. Without a render buffer
// there is no scene image to copy and no view depth to light: no deferred lights. Hooks run once
// each, when set.
TEST_F(InGameCommonTest, WithoutTheFullScreenPassesTheFrameStillDrawsOverTheSceneAndRunsTheHooks)
{
    gfxTestGLDevice device(64, 64, pmBackEnd_Null);
    ASSERT_TRUE(device.Ready());
    ASSERT_NE(meInGameCommon::MainViewport(), nullptr);
    CountingCommon common;
    int calls = 0;
    meInGameCommon::SetEntityDrawHook(&CountEntityDraw, &calls);
    meInGameCommon::SetGlobalDrawHook(&CountGlobalDraw, &calls);
    common.RenderFrame(false, 1.0f / 30.0f);
    EXPECT_EQ(calls, 11);
    EXPECT_TRUE(RunInOrder(m_steps, {"RenderScene", "Planes render", "Plane chunks render", "Sky dome", "Sun occlusion", "Sun, moon and lens flare", "Clouds",
                                     "Landmarks second pass", "Weapons", "Particles pre-draw", "Kill zones",
                                     "Draw hooks", "Entity draw hook", "Global draw hook", "Trails", "HUD pass 2",
                                     "Particles", "Particles phase 0", "Spot lights", "Particles phase 1", "hud"}));
    EXPECT_EQ(IndexOf(m_steps, "Deferred lights"), std::string::npos);
    meInGameCommon::SetEntityDrawHook(nullptr, nullptr);
    meInGameCommon::SetGlobalDrawHook(nullptr, nullptr);
    m_steps.clear();
    common.RenderFrame(false, 1.0f / 30.0f);
    EXPECT_EQ(calls, 11);
    EXPECT_NE(IndexOf(m_steps, "Draw hooks"), std::string::npos);
    EXPECT_EQ(IndexOf(m_steps, "Entity draw hook"), std::string::npos);
    EXPECT_EQ(IndexOf(m_steps, "Global draw hook"), std::string::npos);
}

// The particles' pre-draw runs once a frame, however many of the frame's passes ask for it (the
// water's draw asks before the scene's own step does).
TEST_F(InGameCommonTest, TheParticlesPreDrawRunsOnceAFrame)
{
    gfxTestGLDevice device(64, 64, pmBackEnd_Null);
    ASSERT_TRUE(device.Ready());
    CountingCommon common;
    for (long frame = 1; frame <= 2; ++frame)
    {
        common.RenderFrame(false, 1.0f / 30.0f);
        common.PreDrawParticlesAgain();
        EXPECT_EQ(std::count(m_steps.begin(), m_steps.end(), std::string("Particles pre-draw")), frame);
    }
}
