// The frame render buffer: its targets per anti-aliasing mode, the counted start-up, the counted
// acquisition failures, the render-pass entry points without an environment; the anti-aliasing
// and light managers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "GFX_GraphicsTestSupport.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/GFX_RenderSwitches.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "PM_RenderTargetPool.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_DeferredLightManager.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "TW_TestSupport.h"

namespace
{
TEST(RenderBuffer, TargetsAndPooledTexturesFollowTheAntiAliasingMode)
{
    struct Case
    {
        int32_t mode;
        uint32_t poolMode;
        uint32_t width;
        uint32_t height;
    };
    // At 1280 x 720: mode 3 doubles the height, mode 4 both; modes 1 and 2 (multisampling) are
    // no super-sampling and pool at the render size.
    const Case cases[] = {{0, 0, 1280, 720}, {3, 3, 1280, 1440}, {4, 4, 2560, 1440}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        gfxTestFrame frame(1280, 720, c.mode);
        pmViewport* viewport = gfxRenderBuffer_GetViewport();
        ASSERT_NE(viewport, nullptr);
        const pmTargetParameters* target = pmTarget_GetTargetParameters(pmViewport_GetTarget(viewport));
        EXPECT_EQ(target->width, 1280u);
        EXPECT_EQ(target->height, 720u);
        EXPECT_EQ(target->colourCount, 2u);
        EXPECT_EQ(target->colourFormats[0], pmTextureFormat(11));
        EXPECT_EQ(target->colourFormats[1], pmTextureFormat(18));
        EXPECT_EQ(target->depthFormat, pmTextureFormat(21));
        EXPECT_EQ(target->multisampleMode, uint32_t(c.mode));
        const pmRenderTargetRequest& request = gfxRenderBuffer_GetPoolRequest();
        EXPECT_EQ(request.params.multisampleMode, c.poolMode);
        for (uint32_t levels : request.levels)
            EXPECT_EQ(levels, 1u);

        gfxRenderBuffer_AcquireRenderTargets();
        EXPECT_EQ(gfxRenderBuffer_GetAcquireFailureCount(), 0);
        pmTexture* colour = gfxRenderBuffer_GetColorTexture();
        pmTexture* depth = gfxRenderBuffer_GetViewDepthTexture();
        pmTexture* stencil = gfxRenderBuffer_GetDepthStencilTexture();
        ASSERT_NE(colour, nullptr);
        ASSERT_NE(depth, nullptr);
        ASSERT_NE(stencil, nullptr);
        for (pmTexture* texture : {colour, depth, stencil})
        {
            EXPECT_EQ(pmTexture_GetWidth(texture), c.width);
            EXPECT_EQ(pmTexture_GetHeight(texture), c.height);
        }
        EXPECT_EQ(pmTexture_GetFormat(depth), pmTextureFormat(18));
        for (pmTexture* texture : {colour, depth, stencil})
            pmTexture_Destroy(texture);
        gfxRenderBuffer_ReleaseColorTarget();
        gfxRenderBuffer_ReleaseDepthTargets();
        EXPECT_EQ(gfxRenderBuffer_GetColorTexture(), nullptr);
        EXPECT_EQ(gfxRenderBuffer_GetDepthStencilTexture(), nullptr);
        // The released textures are free again: a second frame acquires without a failure.
        gfxRenderBuffer_AcquireRenderTargets();
        EXPECT_EQ(gfxRenderBuffer_GetAcquireFailureCount(), 0);
        gfxRenderBuffer_ReleaseColorTarget();
        gfxRenderBuffer_ReleaseDepthTargets();
    }
}

// The render switches' request to log the pool's use: the frame that takes it starts the count,
// the next frame logs it once and clears the request; frames without a request log nothing.
TEST(RenderBuffer, ThePrintRequestLogsThePoolsUseOnceAtTheNextFrame)
{
    gfxTestFrame frame(640, 360, 0);
    twLogCapture log;
    auto runFrame = [] {
        gfxRenderBuffer_AcquireRenderTargets();
        gfxRenderBuffer_ReleaseColorTarget();
        gfxRenderBuffer_ReleaseDepthTargets();
    };
    const struct
    {
        bool request;
        int32_t logsAfter;  // "Render Target Stats:" lines so far
    } frames[] = {{false, 0}, {true, 0}, {false, 1}, {false, 1}, {true, 1}, {false, 2}};
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        if (frames[i].request)
            gfxRender_GetSwitches().printRenderTargets = true;
        runFrame();
        EXPECT_FALSE(gfxRender_GetSwitches().printRenderTargets) << i;
        EXPECT_EQ(twCountOf(log.Text(), "Render Target Stats:"), frames[i].logsAfter) << i;
    }
}

// A plane view's request: one colour target of format 11 and depth 21 at the size.
pmRenderTargetRequest PlaneViewRequest(uint32_t width, uint32_t height)
{
    pmRenderTargetRequest view = {};
    view.params.width = width;
    view.params.height = height;
    view.params.colourCount = 1;
    view.params.colourFormats[0] = pmTextureFormat(11);
    view.params.colourFormats[1] = view.params.colourFormats[2] = view.params.colourFormats[3] = pmTextureFormat_None;
    view.params.depthFormat = pmTextureFormat(21);
    for (uint32_t& levels : view.levels)
        levels = 1;
    return view;
}

// The pool made again on entering and leaving a mission: the front end's list has no mission
// targets but still serves the render buffer and a plane view's colour and depth; a target still
// held when the pool is remade is reported. The front end's list is the start-up one (its plane
// views draw before any mission).
TEST(RenderBuffer, ThePoolIsRemadeWithTheMissionsOrTheFrontEndsList)
{
    ASSERT_EQ(gfxRenderBuffer_GetTargetPoolMode(), gfxTargetPoolMode_FrontEnd);
    gfxTestFrame frame(640, 360, 0);
    ASSERT_EQ(gfxRenderBuffer_GetTargetPoolMode(), gfxTargetPoolMode_InGame);
    const pmTextureFormat shadowFormat = pmTextureFormat(slSceneShadow_MapFormat);
    const int32_t inGame = pmRenderTargetPool_GetEntryCount();
    EXPECT_TRUE(gfxTestPoolHas(slSceneShadow_MapSize, slSceneShadow_MapSize, shadowFormat));
    EXPECT_TRUE(gfxTestPoolHas(512, 512, pmTextureFormat(11)));

    gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_FrontEnd);
    EXPECT_EQ(gfxRenderBuffer_GetTargetPoolMode(), gfxTargetPoolMode_FrontEnd);
    // Without the five mission targets and the plane shadows' ground map; the plane shadow
    // buffers' atlas of the plane view's front-end sizes (1024 and three of 512: 2048 x 1024, not
    // the 1280 x 1024 of 1024 and three of 256).
    EXPECT_EQ(pmRenderTargetPool_GetEntryCount(), inGame - 6);
    std::vector<pmRenderTargetPoolEntry> planeShadows;
    gfxSwarmPlaneShadow_DescribeTargetPool(&planeShadows, true);
    EXPECT_TRUE(gfxTestPoolHas(2048, 1024, planeShadows[0].format));
    EXPECT_FALSE(gfxTestPoolHas(1280, 1024, planeShadows[0].format));
    EXPECT_FALSE(gfxTestPoolHas(slSceneShadow_MapSize, slSceneShadow_MapSize, shadowFormat));
    EXPECT_FALSE(gfxTestPoolHas(512, 512, pmTextureFormat(11)));
    // The render buffer's frame and a plane view (colour 11, depth 21 at the view's size).
    gfxRenderBuffer_AcquireRenderTargets();
    EXPECT_EQ(gfxRenderBuffer_GetAcquireFailureCount(), 0);
    gfxRenderBuffer_ReleaseColorTarget();
    gfxRenderBuffer_ReleaseDepthTargets();
    const pmRenderTargetRequest view = PlaneViewRequest(640, 360);
    pmRenderTargetSet set = {};
    EXPECT_EQ(pmRenderTargetPool_Acquire(&set, &view), 0);
    EXPECT_EQ(pmRenderTargetPool_GetInUseCount(), 2);

    {
        // Remade while the view still holds its two targets.
        twLogCapture log;
        gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_InGame);
        EXPECT_NE(log.Text().find("2 render target(s) still held while the pool is remade"), std::string::npos)
            << log.Text();
    }
    for (pmTexture* texture : {set.textures[0], set.textures[4]})
        pmTexture_Destroy(texture);
    EXPECT_EQ(pmRenderTargetPool_GetInUseCount(), 0);
    EXPECT_EQ(pmRenderTargetPool_GetEntryCount(), inGame);
    EXPECT_TRUE(gfxTestPoolHas(slSceneShadow_MapSize, slSceneShadow_MapSize, shadowFormat));
    {
        // Without a pool only the mode is kept.
        pmRenderTargetPool_Destroy();
        gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_FrontEnd);
        EXPECT_FALSE(pmRenderTargetPool_Exists());
        gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_InGame);
        EXPECT_FALSE(pmRenderTargetPool_Exists());
        pmRenderTargetPool_Create();
    }
}

// Each list at a 4:3 window: the plane screens' adds the plane view's colour and depth at the
// window cut to 16:9 to the front end's; both have the plane shadows at their front-end sizes, a
// mission's at the mission's.
TEST(RenderBuffer, ThePlaneScreensListHoldsTheWidescreenPlaneViewAndItsShadows)
{
    gfxTestFrame frame(640, 480, 0);
    std::vector<pmRenderTargetPoolEntry> planeShadows;
    gfxSwarmPlaneShadow_DescribeTargetPool(&planeShadows, true);
    const pmTextureFormat shadowFormat = planeShadows[0].format;
    const struct
    {
        gfxTargetPoolMode mode;
        bool viewServed;
        bool frontEndShadows;
        bool missionShadows;
    } lists[] = {
        {gfxTargetPoolMode_FrontEnd, false, true, false},
        {gfxTargetPoolMode_PlaneSelect, true, true, false},
        {gfxTargetPoolMode_InGame, false, false, true},
    };
    for (const auto& list : lists)
    {
        SCOPED_TRACE(int(list.mode));
        gfxRenderBuffer_RecreateTargetPool(list.mode);
        EXPECT_EQ(gfxRenderBuffer_GetTargetPoolMode(), list.mode);
        // The shadow buffers' atlas: 1024 and three of 512 in the front end, three of 256 in game.
        EXPECT_EQ(gfxTestPoolHas(2048, 1024, shadowFormat), list.frontEndShadows);
        EXPECT_EQ(gfxTestPoolHas(1280, 1024, shadowFormat), list.missionShadows);
        // The plane view's colour 11 and depth 21 at 640 x 360.
        const pmRenderTargetRequest view = PlaneViewRequest(640, 360);
        pmRenderTargetSet set = {};
        EXPECT_EQ(pmRenderTargetPool_Acquire(&set, &view) == 0, list.viewServed);
        for (pmTexture* texture : {set.textures[0], set.textures[4]})
            if (texture != nullptr)
                pmRenderTargetPool_Release(texture);
        EXPECT_EQ(pmRenderTargetPool_GetInUseCount(), 0);
    }
}

TEST(RenderBuffer, StartUpsAndShutDownsAreCounted)
{
    gfxTestFrame frame(640, 360, 0, true, false);
    twLogCapture log;
    gfxRenderBuffer_Startup(0);
    pmViewport* first = gfxRenderBuffer_GetViewport();
    gfxRenderBuffer_Startup(0);
    EXPECT_EQ(gfxRenderBuffer_GetViewport(), first);
    gfxRenderBuffer_Shutdown();
    // Two start-ups and one shut-down: alive, both warnings with their counts.
    EXPECT_EQ(gfxRenderBuffer_GetViewport(), first);
    EXPECT_EQ(gfxRenderBuffer_GetStartupCount(), 1);
    std::string text = log.Text();
    EXPECT_EQ(twCountOf(text, "slDefferedShading_Startup() was called redundantly 1 times."), 1) << text;
    EXPECT_EQ(twCountOf(text, "gfxRenderBuffer_Shutdown() matches redundant call 1. Shutdown had not taken place."), 1)
        << text;
    gfxRenderBuffer_Shutdown();
    EXPECT_EQ(gfxRenderBuffer_GetViewport(), nullptr);

    // An unmatched shut-down warns with -1 and counting starts again from 0: the next pair
    // still starts and releases.
    log.Take();
    gfxRenderBuffer_Shutdown();
    text = log.Text();
    EXPECT_EQ(twCountOf(text, "gfxRenderBuffer_Shutdown() matches redundant call -1."), 1) << text;
    EXPECT_EQ(gfxRenderBuffer_GetStartupCount(), 0);
    gfxRenderBuffer_Startup(0);
    EXPECT_NE(gfxRenderBuffer_GetViewport(), nullptr);
    gfxRenderBuffer_Shutdown();
    EXPECT_EQ(gfxRenderBuffer_GetViewport(), nullptr);
}

TEST(RenderBuffer, FailedAcquisitionsAreCountedLoggedAtTheRepeatStepsAndTheFrameGoesOn)
{
    // A pool without entries supplies nothing.
    gfxTestFrame frame(640, 360, 0, false);
    twLogCapture log;
    const int32_t before = gfxRenderBuffer_GetAcquireFailureCount();
    for (int32_t i = 0; i < 30; ++i)
    {
        gfxRenderBuffer_AcquireRenderTargets();
        gfxRenderBuffer_BeginRender(maMatrix4x4_Identity, maProjection{});
        gfxRenderBuffer_BindGBuffer();
        gfxRenderBuffer_EndRender();
        EXPECT_EQ(gfxRenderBuffer_GetColorTexture(), nullptr);
        gfxRenderBuffer_ReleaseColorTarget();
        gfxRenderBuffer_ReleaseDepthTargets();
    }
    EXPECT_EQ(gfxRenderBuffer_GetAcquireFailureCount() - before, 30);
    // The 1st to 5th, the 10th and the 25th of the run's failures.
    const std::string text = log.Text();
    EXPECT_EQ(twCountOf(text, "gfxRenderBuffer_AcquireRenderTargets failed acquiring render targets."), 7) << text;
}

TEST(RenderBuffer, BindingWithoutAViewportLogsAndDoesNothing)
{
    twLogCapture log;
    ASSERT_EQ(gfxRenderBuffer_GetViewport(), nullptr);
    gfxRenderBuffer_BindGBuffer();
    EXPECT_NE(log.Text().find("gfxRenderBuffer_BindGBuffer() was called with a NULL gbuffer. Aborting function."),
              std::string::npos);
}

TEST(RenderBuffer, RenderPassEntryPointsRunOnlyWithTheEnvironmentAndTheirGuards)
{
    struct Case
    {
        const char* name;
        void (*call)();
        uint32_t gfxEnvironment::PassCounts::*count;
        bool guardedByTerrain;
    };
    const Case cases[] = {
        {"terrain offscreen", [] { gfxRender_TerrainOffscreen(); }, &gfxEnvironment::PassCounts::terrainOffscreen, true},
        {"terrain", [] { gfxRender_Terrain(); }, &gfxEnvironment::PassCounts::terrain, true},
        {"water reflection", [] { gfxRender_WaterReflection(); }, &gfxEnvironment::PassCounts::waterReflection, false},
        {"water", [] { gfxRender_Water(nullptr, nullptr); }, &gfxEnvironment::PassCounts::water, false},
        {"water end", [] { gfxRender_WaterEnd(); }, &gfxEnvironment::PassCounts::waterEnd, false},
        {"sky dome", [] { gfxRender_SkyDome(); }, &gfxEnvironment::PassCounts::skyDome, false},
    };
    // Without an environment every entry point does nothing (and asks nothing of one).
    ASSERT_EQ(gfxEnvironment::GetInstance(), nullptr);
    for (const Case& c : cases)
        c.call();
    EXPECT_FALSE(gfxRender_HasCityScape());

    gfxEnvironment::CreateInstance();
    gfxEnvironment& environment = *gfxEnvironment::GetInstance();
    for (const Case& c : cases)
    {
        c.call();
        EXPECT_EQ(environment.passes.*c.count, 1u) << c.name;
        environment.terrainEnabled = false;
        c.call();
        EXPECT_EQ(environment.passes.*c.count, c.guardedByTerrain ? 1u : 2u) << c.name;
        environment.terrainEnabled = true;
    }
    // The sun occlusion needs its object; the cityscape its toggle and a cityscape.
    gfxRender_SunOcclusion();
    EXPECT_EQ(environment.passes.sunOcclusion, 0u);
    environment.hasSunOcclusion = true;
    gfxRender_SunOcclusion();
    EXPECT_EQ(environment.passes.sunOcclusion, 1u);
    environment.hasCityScape = true;
    EXPECT_TRUE(gfxRender_HasCityScape());
    environment.cityScapeEnabled = false;
    EXPECT_FALSE(gfxRender_HasCityScape());
    gfxEnvironment::DestroyInstance();
}

TEST(AntiAliasingManager, OnlyModesThreeAndFourSuperSample)
{
    gfxAAManager manager;
    EXPECT_EQ(manager.GetAAMode(), 0);
    for (const int32_t mode : {0, 1, 2, 3, 4, 5, -1})
    {
        manager.SetAAMode(mode);
        EXPECT_EQ(manager.GetAAMode(), mode);
        EXPECT_EQ(manager.IsSuperSampling(), mode == 3 || mode == 4) << mode;
    }
}

TEST(LightManager, HoldsFiveHundredAndTwelveLightsAndNothingOnceItsListIsGone)
{
    gfxTestFrame frame(1280, 720, 0);
    gfxLightManager lights;
    ASSERT_NE(lights.GetLightManager(), nullptr);
    slLightDescription light = {};
    for (int32_t i = 0; i < 600; ++i)
        lights.AddLight(light);
    EXPECT_EQ(lights.GetLightManager()->GetLightCount(), gfxLightManager::kLightCapacity);
    EXPECT_EQ(gfxLightManager::kLightCapacity, 512);
    lights.DestroyLightManager();
    EXPECT_EQ(lights.GetLightManager(), nullptr);
    slFogVolume fog = {};
    lights.AddLight(light);
    lights.AddFogVolume(fog);
}

TEST(LightManager, DiffuseTextureDimensionsAreTheRenderSizeAlsoWhenSuperSampling)
{
    for (const int32_t mode : {0, 4})
    {
        SCOPED_TRACE(mode);
        gfxTestFrame frame(1280, 720, mode);
        gfxLightManager lights;
        lights.SetDiffuseTextureDimensions();
        const std::array<float, 4> size = gfxTestSymbol("g_pmDiffuseTextureDimensions");
        const std::array<float, 4> reciprocal = gfxTestSymbol("g_pmDiffuseTextureDimensionsRcp");
        EXPECT_FLOAT_EQ(size[0], 1280.0f);
        EXPECT_FLOAT_EQ(size[1], 720.0f);
        EXPECT_NEAR(reciprocal[0], 0.00078125f, 1e-9f);
        EXPECT_NEAR(reciprocal[1], 0.0013888889f, 1e-9f);
    }
}
} // namespace

namespace
{
uint32_t Channel(uint32_t texel, int channel) { return (texel >> (24 - 8 * channel)) & 0xFFu; }
} // namespace

// The level's tone ramps rise with the lit amount; the mood map leaves greys alone and pushes a
// saturated colour towards its own hue, more with more saturation.
TEST(EnvironmentLighting, ToneRampsRiseAndTheMoodMapKeepsGreysNeutral)
{
    for (uint32_t x = 1; x < gfxEnvironment_ToneSize; ++x)
        for (int c = 0; c < 3; ++c)
        {
            ASSERT_GE(Channel(gfxEnvironment_DiffuseToneTexel(x), c), Channel(gfxEnvironment_DiffuseToneTexel(x - 1), c));
            ASSERT_GE(Channel(gfxEnvironment_SpecularToneTexel(x), c), Channel(gfxEnvironment_SpecularToneTexel(x - 1), c));
        }
    EXPECT_EQ(Channel(gfxEnvironment_SpecularToneTexel(0), 0), 0u);
    EXPECT_EQ(Channel(gfxEnvironment_SpecularToneTexel(gfxEnvironment_ToneSize - 1), 0), 255u);
    const uint32_t last = gfxEnvironment_MoodMapSize - 1;
    const struct
    {
        float hue;     // 0..1
        int dominant;  // the channel of that hue
    } hues[] = {{0.0f, 0}, {1.0f / 3.0f, 1}, {2.0f / 3.0f, 2}};
    for (uint32_t x = 0; x < gfxEnvironment_MoodMapSize; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Channel(gfxEnvironment_MoodMapTexel(x, 0), c), 128u) << x;
    for (const auto& h : hues)
    {
        const uint32_t x = uint32_t(std::lround(h.hue * float(last)));
        const uint32_t full = gfxEnvironment_MoodMapTexel(x, last);
        const uint32_t half = gfxEnvironment_MoodMapTexel(x, last / 2);
        EXPECT_GT(Channel(full, h.dominant), Channel(half, h.dominant)) << h.hue;
        EXPECT_GT(Channel(half, h.dominant), 128u) << h.hue;
        for (int c = 0; c < 3; ++c)
        {
            if (c == h.dominant)
                continue;
            EXPECT_LT(Channel(full, c), 128u) << h.hue << " channel " << c;
        }
    }
}

// The frame's lighting constants bind the tone ramps the environment made; the environment
// lets them go with itself.
TEST(EnvironmentLighting, TheFrameBindsTheLevelsToneRamps)
{
    gfxTestFrame frame(640, 360, 0);
    gfxEnvironment::CreateInstance();
    gfxEnvironment& environment = *gfxEnvironment::GetInstance();
    environment.CreateLightingTextures();
    ASSERT_NE(environment.diffuseToneTexture, nullptr);
    ASSERT_NE(environment.specularToneTexture, nullptr);
    ASSERT_NE(environment.moodMapTexture, nullptr);
    EXPECT_EQ(pmTexture_GetWidth(environment.moodMapTexture), gfxEnvironment_MoodMapSize);
    EXPECT_EQ(pmTexture_GetHeight(environment.diffuseToneTexture), 1u);
    // A second call makes nothing new.
    pmTexture* diffuse = environment.diffuseToneTexture;
    environment.CreateLightingTextures();
    EXPECT_EQ(environment.diffuseToneTexture, diffuse);
    gfxRenderBuffer_ResolveFrameSymbols();
    gfxRenderBuffer_SetFrameLightingConstants();
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("m_pmDiffToneTexture")), diffuse);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("m_pmSpecToneTexture")),
              environment.specularToneTexture);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffToneTexture"), nullptr);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmSpecToneTexture"), nullptr);
    gfxEnvironment::DestroyInstance();
}
