// The whole frame chain on the headless GL device at 640 x 360: a scene drawn into the render
// buffer, the full-screen passes, the final combine into the back buffer, the overlays and the
// fade, read back against the expectations written here. Each frame is also kept as a PNG in the
// test work folder ("fullscreen_<name>.png").
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GFX_ChainFrameGL.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "GFX_TestDevice.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_Profile.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_DeferredLightManager.h"

namespace
{
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;

using Image = gfxTestChainImage;

// The chain at 640 x 360, its frames kept as "fullscreen_<name>.png".
class ChainFrame : public gfxTestChainFrame
{
public:
    explicit ChainFrame(int32_t mode) : gfxTestChainFrame(kWidth, kHeight, mode, "fullscreen_") {}
};

// A flat scene: the left half one colour (0xAARRGGBB), the right half the buffer's grey clear.
// (The render buffer's pixels: twice as many each way when super-sampling.)
void LeftHalf(uint32_t colour)
{
    const pmViewportRect rect = pmViewport_GetViewportRect(pmViewportStack_GetTop());
    pmTestDrawQuad2D(0.0f, 0.0f, float(rect.width) / 2.0f, float(rect.height), colour);
}

::testing::AssertionResult Near(const uint8_t* pixel, std::array<int, 3> expected, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                                                 << int(pixel[2]) << ") is not within " << tolerance << " of ("
                                                 << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

TEST(FullScreenChainGL, EveryPassShaderLoads)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    for (size_t i = 0; i < std::size(gfxTestChainPassShaders); ++i)
        EXPECT_NE(frame.Shaders()[i], nullptr) << gfxTestChainPassShaders[i];
}

TEST(FullScreenChainGL, TheClearedSceneKeepsItsColoursAndAFadedOutFrameIsBlack)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    const Image plain = frame.Render("scene", [] { LeftHalf(0xFF336699u); });
    // The scene's colour on the left, the buffer's grey clear (0.5) on the right; under the
    // bright pass's threshold, so no bloom.
    EXPECT_TRUE(Near(plain.At(100, 180), {0x33, 0x66, 0x99}, 6));
    EXPECT_TRUE(Near(plain.At(540, 180), {128, 128, 128}, 6));

    gfxFullScreenEffects_Fade(false, 0.5f);
    gfxFullScreenEffects_Update(1.0f);
    const Image black = frame.Render("faded_out", [] { LeftHalf(0xFF336699u); });
    size_t lit = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            lit += black.At(x, y)[0] + black.At(x, y)[1] + black.At(x, y)[2] > 3 ? 1 : 0;
    EXPECT_EQ(lit, 0u);
}

// The back buffer is begun without a clear for the final combine: its colour is all the combine's,
// and its depth and stencil are cleared after it for the draws that follow (the HUD's).
TEST(FullScreenChainGL, TheComposedFrameIsAllTheCombinesWithItsDepthAndStencilCleared)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    constexpr GLenum kStencilIndex = 0x1901;
    const uint32_t points[3][2] = {{10, 10}, {320, 180}, {630, 350}};
    float depth[3] = {-1.0f, -1.0f, -1.0f};
    uint8_t stencil[3] = {0xEE, 0xEE, 0xEE};
    const Image image = frame.Render(
        "compose_cleared",
        [&] {
            LeftHalf(0xFF336699u);
            // The back buffer as another frame left it: red, near depth, a stencil value.
            pmViewport_SetClearColor(frame.Main(), 1.0f, 0.0f, 0.0f, 1.0f);
            pmViewport_BeginRender(frame.Main(), pmClear_All, 0.25f, 0x5A);
            pmViewport_EndRender(frame.Main());
            pmViewport_SetClearColor(frame.Main(), 0.0f, 0.0f, 0.0f, 0.0f);
        },
        1000.0f, nullptr,
        [&] {
            for (int i = 0; i < 3; ++i)
            {
                pmGL.ReadPixels(GLint(points[i][0]), GLint(points[i][1]), 1, 1, PM_GL_DEPTH_COMPONENT, PM_GL_FLOAT,
                                &depth[i]);
                pmGL.ReadPixels(GLint(points[i][0]), GLint(points[i][1]), 1, 1, kStencilIndex, PM_GL_UNSIGNED_BYTE,
                                &stencil[i]);
            }
        });
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(depth[i], 1.0f) << i;
        EXPECT_EQ(stencil[i], 0u) << i;
    }
    EXPECT_TRUE(Near(image.At(100, 180), {0x33, 0x66, 0x99}, 6));
    EXPECT_TRUE(Near(image.At(540, 180), {128, 128, 128}, 6));
    size_t red = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            red += image.At(x, y)[0] > 200 && image.At(x, y)[1] < 40 ? 1 : 0;
    EXPECT_EQ(red, 0u);
}

TEST(FullScreenChainGL, VignettingDarkensTheCornersAgainstTheCentre)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    const Image plain = frame.Render("no_vignette", [] {});
    gfxFullScreenVignetting_SetOpacity(1.0f);
    gfxFullScreenVignetting_SetSize(0.5f);
    const Image vignette = frame.Render("vignette", [] {});
    EXPECT_EQ(gfxFullScreenEffects_GetFrameRecord().combineVariant & 4, 4);
    EXPECT_NEAR(plain.Luminance(5, 5), plain.Luminance(320, 180), 3.0f);
    EXPECT_LT(vignette.Luminance(5, 5), vignette.Luminance(320, 180) - 40.0f);
    EXPECT_LT(vignette.Luminance(634, 354), vignette.Luminance(320, 180) - 40.0f);
    EXPECT_NEAR(vignette.Luminance(320, 180), plain.Luminance(320, 180), 6.0f);
}

TEST(FullScreenChainGL, TheRedMistReddensAroundTheProjectedPoint)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    // The point straight ahead of the camera, and where it lands on the screen.
    pmViewport* main = pmViewport_Create();
    pmViewportStack_Push(main);
    const maVector3D centre(0.0f, 0.0f, 10.0f);
    float in[4] = {centre.x, centre.y, centre.z, 1.0f};
    float out[4] = {};
    pmTransform_LocalPointsToScreenPixels(out, in, 1);
    pmViewportStack_Pop();
    pmViewport_Destroy(main);
    const uint32_t sx = uint32_t(std::clamp(out[0], 0.0f, float(kWidth - 1)));
    const uint32_t sy = uint32_t(std::clamp(out[1], 0.0f, float(kHeight - 1)));

    gfxFullScreenAKZ_SetCentreAndOpacity(centre, 0.8f);
    const Image mist = frame.Render("red_mist", [] {});
    EXPECT_TRUE(gfxFullScreenEffects_GetFrameRecord().redMist);
    const uint8_t* at = mist.At(sx, sy);
    EXPECT_GT(int(at[0]) - int(at[1]), 60) << sx << ", " << sy;
    // Far from the point the grey stays.
    const uint32_t fx = sx < kWidth / 2 ? kWidth - 2 : 1;
    const uint32_t fy = sy < kHeight / 2 ? kHeight - 2 : 1;
    EXPECT_LT(std::abs(int(mist.At(fx, fy)[0]) - int(mist.At(fx, fy)[1])), 20);
}

TEST(FullScreenChainGL, ANearFocusLowersTheLocalContrastOfFarPixels)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    // A checkerboard of 8-pixel squares, all of it 1000 away.
    const auto board = [] {
        pmTestDrawQuad2D(0.0f, 0.0f, float(kWidth), float(kHeight), 0xFFB0B0B0u);
        for (uint32_t y = 0; y < kHeight; y += 8)
            for (uint32_t x = (y / 8) % 2 * 8; x < kWidth; x += 16)
                pmTestDrawQuad2D(float(x), float(y), float(x + 8), float(y + 8), 0xFF101010u);
    };
    const Image sharp = frame.Render("checker", board);
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_DepthOfField);
    gfxFullScreenEffects_SetDepthOfFieldFocus(gfxDepthOfFieldFocus::FixedDistance(5.0f), 10.0f, 2.0f);
    gfxFullScreenEffects_UpdateDepthOfField(maVector3D(0.0f, 0.0f, 0.0f));
    const Image blurred = frame.Render("checker_near_focus", board);
    ASSERT_EQ(gfxFullScreenEffects_GetFrameRecord().passes.size(), 1u);
    EXPECT_GT(sharp.Spread(200, 100, 64), 30.0f);
    EXPECT_LT(blurred.Spread(200, 100, 64), 0.5f * sharp.Spread(200, 100, 64));
}

TEST(FullScreenChainGL, SuperSamplingMatchesNoAntiAliasingOnFlatRegions)
{
    Image images[2];
    const int32_t modes[2] = {0, 4};
    for (int i = 0; i < 2; ++i)
    {
        ChainFrame frame(modes[i]);
        GFX_SKIP_WITHOUT_GL(frame);
        images[i] = frame.Render("mode" + std::to_string(modes[i]), [] { LeftHalf(0xFF336699u); });
        EXPECT_EQ(gfxFullScreenEffects_GetFrameRecord().resolved, modes[i] == 4);
    }
    for (const std::array<uint32_t, 2> at : {std::array<uint32_t, 2>{100, 180}, {540, 180}, {20, 20}, {600, 340}})
    {
        const uint8_t* a = images[0].At(at[0], at[1]);
        EXPECT_TRUE(Near(images[1].At(at[0], at[1]), {a[0], a[1], a[2]}, 3)) << at[0] << ", " << at[1];
    }
}
} // namespace

namespace
{
TEST(FullScreenChainGL, AHitReddensTheEdgesAndTheDeadEffectWhitensThemLeavingTheCentre)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    // A hit: the blood below amount 1 is red, added and with its cyan taken away.
    gfxFullScreenEffects_SetDamageFlash(1.0f);
    gfxFullScreenEffects_UpdateDeathEffect(1.0f);
    const Image hit = frame.Render("hit", [] {});
    EXPECT_TRUE(gfxFullScreenEffects_GetFrameRecord().deathEffect);
    EXPECT_GT(int(hit.At(4, 4)[0]) - int(hit.At(4, 4)[1]), 40);
    EXPECT_TRUE(Near(hit.At(320, 180), {128, 128, 128}, 8));
    // Dead at once (amount 2): the blood has turned white.
    gfxFullScreenEffects_SetDeathEffectState(4);
    const Image dead = frame.Render("dead", [] {});
    EXPECT_GT(dead.Luminance(4, 4), dead.Luminance(320, 180) + 60.0f);
    EXPECT_TRUE(Near(dead.At(320, 180), {128, 128, 128}, 8));
}
} // namespace

namespace
{
// The debug toggles back off whatever a test did.
struct DebugTogglesOff
{
    DebugTogglesOff() { gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles(); }
    ~DebugTogglesOff() { gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles(); }
};

TEST(FullScreenChainGL, QuincunxSoftensAHardEdgeByAQuarterAndLeavesFlatRegions)
{
    DebugTogglesOff toggles;
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    const Image hard = frame.Render("edge", [] { LeftHalf(0xFF336699u); });
    EXPECT_FALSE(gfxFullScreenEffects_GetFrameRecord().quincunx);
    gfxFullScreenEffects_GetDebugToggles().quincunx = true;
    const Image soft = frame.Render("edge_quincunx", [] { LeftHalf(0xFF336699u); });
    EXPECT_TRUE(gfxFullScreenEffects_GetFrameRecord().quincunx);
    // The last column of the colour takes a quarter of the grey, the first grey column a
    // quarter of the colour: the two diagonal neighbours across the edge weigh 1/8 each.
    const uint8_t* colour = hard.At(100, 180);
    const uint8_t* grey = hard.At(540, 180);
    const auto blend = [&](float share) {
        return std::array<int, 3>{int(std::lround(colour[0] * (1.0f - share) + grey[0] * share)),
                                  int(std::lround(colour[1] * (1.0f - share) + grey[1] * share)),
                                  int(std::lround(colour[2] * (1.0f - share) + grey[2] * share))};
    };
    EXPECT_TRUE(Near(hard.At(319, 180), blend(0.0f), 3));
    EXPECT_TRUE(Near(soft.At(319, 180), blend(0.25f), 3));
    EXPECT_TRUE(Near(soft.At(320, 180), blend(0.75f), 3));
    for (const std::array<uint32_t, 2> at : {std::array<uint32_t, 2>{100, 180}, {540, 180}, {316, 40}, {324, 300}})
    {
        const uint8_t* a = hard.At(at[0], at[1]);
        EXPECT_TRUE(Near(soft.At(at[0], at[1]), {a[0], a[1], a[2]}, 2)) << at[0] << ", " << at[1];
    }
}

// The asset viewer's composite: the chain's image with bloom buffer 1 drawn into the back buffer.
TEST(FullScreenChainGL, CompositeBloomSpillsABrightAreaIntoItsSurroundings)
{
    DebugTogglesOff toggles;
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    // White left half: above the bright pass's threshold, so the bloom buffers carry it.
    const auto composite = [&](const std::string& name) {
        return frame.Render(name, [] { LeftHalf(0xFFFFFFFFu); }, 1000.0f, [] {
            gfxFullScreenEffects_CompositeBloom();
        });
    };
    const Image bloomed = composite("composite_bloom");
    EXPECT_TRUE(gfxFullScreenEffects_GetFrameRecord().compositeBloom);
    // Just right of the edge the bloom lifts the grey; far right it stays the clear grey.
    EXPECT_GT(bloomed.Luminance(324, 180), bloomed.Luminance(600, 180) + 8.0f);
    EXPECT_TRUE(Near(bloomed.At(600, 180), {128, 128, 128}, 6));
    // The render-debug view draws the plain image: no spill.
    gfxFullScreenEffects_GetDebugToggles().renderDebug = true;
    const Image plain = composite("composite_debug");
    EXPECT_NEAR(plain.Luminance(324, 180), plain.Luminance(600, 180), 3.0f);
    EXPECT_TRUE(Near(plain.At(100, 180), {255, 255, 255}, 2));
}

// The draws the frame has counted so far.
uint32_t DrawsSoFar()
{
    return pmProfile_GetFrame(pmProfile_GetCurrentIndex())->drawCalls;
}

// After the passes the chain's image is where the final pass reads it: without a blur pass the
// lent scene itself, after one the pass's own target. The passes draw their quads and the bloom's
// three steps, nothing more (no copy of the image into another target and back), and what is
// drawn into the current viewport after them (the particles' last phase) is in the frame.
TEST(FullScreenChainGL, TheBloomLeavesTheChainsImageInPlaceAndDrawsOnlyItsSteps)
{
    struct Case
    {
        int32_t blurMode;
        uint32_t draws;     // the passes' and the bloom's
        bool sceneTexture;  // the current viewport still holds the render buffer's colour
    };
    const Case cases[] = {{gfxBlurMode_None, 3, true}, {gfxBlurMode_DepthOfField, 4, false}};
    DebugTogglesOff toggles;
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blurMode);
        gfxFullScreenEffects_SetBlurMode(c.blurMode);
        gfxFullScreenEffects_SetDepthOfFieldFocus(gfxDepthOfFieldFocus::FixedDistance(5.0f), 10.0f, 2.0f);
        gfxFullScreenEffects_UpdateDepthOfField(maVector3D(0.0f, 0.0f, 0.0f));
        uint32_t sceneDraws = 0;
        uint32_t passDraws = 0;
        bool sceneTexture = false;
        const Image image = frame.Render(
            "in_place_" + std::to_string(c.blurMode), [&] {
                LeftHalf(0xFF336699u);
                sceneDraws = DrawsSoFar();
            },
            1000.0f, [&] {
                passDraws = DrawsSoFar() - sceneDraws;
                pmViewport* current = gfxFullScreenEffects_GetCurrentViewport();
                pmTexture* held = pmTarget_GetColorTexture(pmViewport_GetTarget(current), 0);
                pmTexture* scene = gfxRenderBuffer_GetColorTexture();
                sceneTexture = held != nullptr && held == scene;
                for (pmTexture* texture : {held, scene})
                    if (texture != nullptr)
                        pmTexture_Destroy(texture);
                // A late draw into the current viewport, then the final pass over it.
                pmViewport_EndRender(frame.Main());
                pmViewport_BeginRender(current, 0, 1.0f, 0);
                pmRasteriserState_Set(&pmRasteriserState_CullNone);
                pmCommonShaderSymbols_SetDiffuseTexture(pmTextureDefaults_GetWhite());
                pmTestDrawQuad2D(600.0f, 0.0f, 640.0f, 40.0f, 0xFFCC2222u);
                pmViewport_EndRender(current);
                pmViewport_BeginRender(frame.Main(), pmClear_All, 1.0f, 0);
                gfxFullScreenEffects_FinalPass();
            });
        EXPECT_EQ(passDraws, c.draws);
        EXPECT_EQ(sceneTexture, c.sceneTexture);
        EXPECT_TRUE(Near(image.At(100, 180), {0x33, 0x66, 0x99}, 6));
        EXPECT_TRUE(Near(image.At(540, 180), {128, 128, 128}, 6));
        EXPECT_TRUE(Near(image.At(630, 10), {0xCC, 0x22, 0x22}, 6));
        // The composed frame is opaque whatever the scene's alpha (the buffer's clear on the right).
        for (const auto& [x, y] : {std::pair{100u, 180u}, std::pair{540u, 180u}, std::pair{630u, 10u}})
            EXPECT_EQ(image.At(x, y)[3], 255) << x << ", " << y;
    }
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_None);
}

// Contrast and brightness of the stage, and the level's hue-saturation mood map, grade the
// final combine.
TEST(FullScreenChainGL, TheStageGradesWithContrastBrightnessAndTheMoodMap)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    gfxEnvironment::CreateInstance();
    gfxEnvironment* environment = gfxEnvironment::GetInstance();
    environment->GetLevelSettings().IsGlareEnabled = false;
    environment->CreateLightingTextures();
    ASSERT_NE(environment->moodMapTexture, nullptr);
    gfxStageSettings stage = gfxEnvironment_NeutralStage();
    environment->SetCurrentStage(&stage);
    const Image neutral = frame.Render("stage_neutral", [] { LeftHalf(0xFF336699u); });
    EXPECT_TRUE(Near(neutral.At(100, 180), {0x33, 0x66, 0x99}, 6));

    // Contrast about 0.5 and brightness: c' = (c - 0.5) x 1.5 + 0.5 + 0.1.
    environment->GetCurrentStage()->LightSettings.Contrast = 1.5f;
    environment->GetCurrentStage()->LightSettings.Brightness = 0.1f;
    const Image graded = frame.Render("stage_contrast", [] { LeftHalf(0xFF336699u); });
    const auto expected = [](int v) { return int(std::lround(std::clamp(((v / 255.0f - 0.5f) * 1.5f + 0.6f), 0.0f, 1.0f) * 255.0f)); };
    EXPECT_TRUE(Near(graded.At(100, 180), {expected(0x33), expected(0x66), expected(0x99)}, 6));
    EXPECT_TRUE(Near(graded.At(540, 180), {expected(128), expected(128), expected(128)}, 6));

    // The mood map at full mood: each channel times twice the map's tint at the colour's hue
    // and saturation (hue 7/12, saturation 2/3 for 0x336699); the grey keeps its colour.
    environment->GetCurrentStage()->LightSettings.Contrast = 1.0f;
    environment->GetCurrentStage()->LightSettings.Brightness = 0.0f;
    environment->GetCurrentStage()->LightSettings.Mood = 1.0f;
    const Image mood = frame.Render("stage_mood", [] { LeftHalf(0xFF336699u); });
    const float n = float(gfxEnvironment_MoodMapSize);
    const uint32_t tint = gfxEnvironment_MoodMapTexel(uint32_t(7.0f / 12.0f * n), uint32_t(2.0f / 3.0f * (n - 1.0f) + 0.5f));
    const int rgb[3] = {0x33, 0x66, 0x99};
    std::array<int, 3> tinted{};
    for (int i = 0; i < 3; ++i)
        tinted[i] = int(std::lround(rgb[i] * 2.0f * float((tint >> (24 - 8 * i)) & 0xFF) / 255.0f));
    EXPECT_TRUE(Near(mood.At(100, 180), tinted, 6));
    // The tint pushes the colour towards its own hue: more blue, less red.
    EXPECT_GT(int(mood.At(100, 180)[2]), 0x99 + 6);
    EXPECT_LT(int(mood.At(100, 180)[0]), 0x33 - 3);
    EXPECT_TRUE(Near(mood.At(540, 180), {128, 128, 128}, 6));
    gfxEnvironment::DestroyInstance();
}
} // namespace

namespace
{
slLightDescription PointLightAt(const maVector3D& at, const maVector3D& colour, float radius)
{
    maMatrix4x4 transform = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                              {at.x, at.y, at.z, 1.0f}}};
    slLightDescription light = {};
    slLightDescription_MakePoint(&light, transform, colour, colour, radius, radius);
    return light;
}

// The frame's point lights added onto the scene image, through the render buffer's view depth.
TEST(FullScreenChainGL, APointLightBrightensTheSceneWithinItsRadiusOnly)
{
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    gfxLightManager::CreateInstance();
    // A grey scene everywhere 20 away; the light 20 straight ahead, radius 6, dim enough to stay
    // under the bloom's threshold. A second light behind the camera adds nothing.
    const maVector3D at(0.0f, 0.0f, 20.0f);
    const maVector3D colour(0.3f, 0.15f, 0.0f);
    gfxLightManager::GetInstance()->AddLight(PointLightAt(at, colour, 6.0f));
    gfxLightManager::GetInstance()->AddLight(PointLightAt(maVector3D(0.0f, 0.0f, -20.0f), colour, 6.0f));
    const auto grey = [] { pmTestDrawQuad2D(0.0f, 0.0f, float(kWidth), float(kHeight), 0xFF808080u); };
    const Image lit = frame.Render("point_light", grey, 20.0f);
    EXPECT_EQ(frame.LightsDrawn(), 1);

    pmViewportStack_Push(frame.Main());
    float in[4] = {at.x, at.y, at.z, 1.0f};
    float out[4] = {};
    pmTransform_LocalPointsToScreenPixels(out, in, 1);
    // Half the radius to the side at the same depth: a quarter of the colour.
    const float half = 3.0f / 20.0f * pmViewport_GetProjectionMatrix(frame.Main()).m[0][0] * float(kWidth) * 0.5f;
    pmViewportStack_Pop();
    const uint32_t sx = uint32_t(std::lround(out[0]));
    const uint32_t sy = uint32_t(std::lround(out[1]));
    ASSERT_LT(sx + uint32_t(half) + 1, kWidth);
    ASSERT_LT(sy, kHeight);
    const auto add = [](float share) {
        return std::array<int, 3>{128 + int(std::lround(0.3f * share * 255.0f)),
                                  128 + int(std::lround(0.15f * share * 255.0f)), 128};
    };
    EXPECT_TRUE(Near(lit.At(sx, sy), add(1.0f), 4));
    EXPECT_TRUE(Near(lit.At(uint32_t(std::lround(out[0] + half)), sy), add(0.25f), 4));
    EXPECT_TRUE(Near(lit.At(4, 4), {128, 128, 128}, 4));
    EXPECT_TRUE(Near(lit.At(kWidth - 4, kHeight - 4), {128, 128, 128}, 4));

    // Without lights the frame is the plain grey.
    gfxLightManager::GetInstance()->GetLightManager()->Clear();
    const Image plain = frame.Render("point_light_none", grey, 20.0f);
    EXPECT_EQ(frame.LightsDrawn(), 0);
    EXPECT_TRUE(Near(plain.At(sx, sy), {128, 128, 128}, 4));
    gfxLightManager::DestroyInstance();
}
} // namespace

namespace
{
// The reference counts of the pool's textures.
std::vector<int32_t> PoolReferences()
{
    std::vector<int32_t> references;
    for (int32_t i = 0; i < pmRenderTargetPool_GetEntryCount(); ++i)
        references.push_back(pmTexture_GetReferenceCount(pmRenderTargetPool_GetEntryTexture(i)));
    return references;
}

// Every reference a frame takes on the pool's textures (the passes binding the buffers' pictures,
// the viewports swapping theirs) is given back: after any number of frames, with the passes that
// bind them on, each texture is held by the pool alone, so the pool can be destroyed with its
// memory pool.
TEST(FullScreenChainGL, AFrameGivesBackEveryReferenceItTakesOnThePoolsTextures)
{
    DebugTogglesOff toggles;
    ChainFrame frame(0);
    GFX_SKIP_WITHOUT_GL(frame);
    gfxFullScreenEffects_GetDebugToggles().quincunx = true;
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_DepthOfField);
    gfxFullScreenEffects_SetDepthOfFieldFocus(gfxDepthOfFieldFocus::FixedDistance(5.0f), 10.0f, 2.0f);
    gfxFullScreenEffects_UpdateDepthOfField(maVector3D(0.0f, 0.0f, 0.0f));
    const std::vector<int32_t> before = PoolReferences();
    ASSERT_FALSE(before.empty());
    for (int i = 0; i < 3; ++i)
        frame.Render("references", [] { LeftHalf(0xFF336699u); });
    EXPECT_TRUE(gfxFullScreenEffects_GetFrameRecord().quincunx);
    const std::vector<int32_t> after = PoolReferences();
    EXPECT_EQ(after, before);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], 1) << "pool entry " << i;
}
} // namespace
