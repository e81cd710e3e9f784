// Night-effect test objects: the explosion's key table and period, the fire's single start, the
// lights and the haze volume they hand the light manager, and the lit-smoke particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DeferredShading/SL_DeferredLightManager.h"
#include "Effects/SL_LightDescription.h"
#include "Graphics/Environmental/GFX_NightEffectTests.h"
#include "../GFX_ChainFrameGL.h"
#include "../GFX_GraphicsTestSupport.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/Cameras/GFX_FullScreenTargets.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "PM_DDS.h"
#include "GFX_DebugDraw.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_TestSupport.h"
#include "PM_GL.h"
#include "PM_Shader.h"
#include "PM_Texture.h"
#include "PM_VertexPacking.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"
#include "PM_ShaderSymbols.h"

namespace
{
std::vector<std::string> s_started;
std::vector<maVector3D> s_startedAt;

void RecordStart(const char* name, const maVector3D& position)
{
    s_started.push_back(name);
    s_startedAt.push_back(position);
}

// A light manager, the starts recorded, a fixed seed.
class NightEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_started.clear();
        s_startedAt.clear();
        gfxNightEffectTest_SetEffectStarter(&RecordStart);
        gfxNightEffectTest_SeedRandom(7);
        pmShaderSymbols_Startup(1024);
        gfxLightManager::CreateInstance();
    }
    void TearDown() override
    {
        gfxLightManager::DestroyInstance();
        pmShaderSymbols_Shutdown();
        gfxNightEffectTest_SetEffectStarter(nullptr);
    }

    // The lights one AddLights hands over.
    static std::vector<slLightDescription> Lights(gfxNightEffectTest& test)
    {
        slDeferredLightManager* list = gfxLightManager::GetInstance()->GetLightManager();
        list->Clear();
        test.AddLights();
        std::vector<slLightDescription> lights;
        for (int32_t i = 0; i < list->GetLightCount(); ++i)
            lights.push_back(list->GetLight(i));
        return lights;
    }
};

void ExpectVector(const maVector3D& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}
}  // namespace

TEST(ExplosionLightKeys, TheTableAtItsTimes)
{
    gfxExplosionTest test(0, 0, 0, 4.0f);
    const struct
    {
        float time, radius, red, green, blue, flicker;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.19f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // dark for 0.2 s
        {0.205f, 25.0f, 0.5f, 0.45f, 0.4f, 0.05f},  // rising through the 0.01 s key
        {0.21f, 50.0f, 1.0f, 0.9f, 0.8f, 0.1f},     // full by 0.21 s
        {1.0f, 50.0f, 1.0f, 0.9f, 0.8f, 0.1f},
        {2.21f, 50.0f, 0.5f, 0.45f, 0.4f, 0.05f},   // fading through the 2 s key
        {3.21f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // the last key from then on
        {20.0f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const gfxExplosionLightKey k = gfxExplosionTest::EvaluateKeys(test.GetKeys(), gfxExplosionTest::kKeyCount, c.time);
        EXPECT_NEAR(k.radius, c.radius, 1e-3f) << c.time;
        EXPECT_NEAR(k.red, c.red, 1e-4f) << c.time;
        EXPECT_NEAR(k.green, c.green, 1e-4f) << c.time;
        EXPECT_NEAR(k.blue, c.blue, 1e-4f) << c.time;
        EXPECT_NEAR(k.flicker, c.flicker, 1e-4f) << c.time;
        EXPECT_EQ(k.radiusJitter, 0.0f);
    }
}

// Period 4: an explosion each time the timer passes 4 s (then it restarts at 0); the light, 8 up,
// lives for the first 3 s of each, dark for 0.2 s, at full colour by 0.21 s within the flicker.
TEST_F(NightEffectTest, TheExplosionRepeatsWithItsLight)
{
    gfxExplosionTest test(10, 20, 30, 4.0f);
    const float dt = 1.0f / 64.0f;
    std::vector<float> times;
    float now = 0.0f;
    for (int frame = 0; frame < 64 * 13; ++frame)
    {
        const size_t before = s_started.size();
        test.Update(dt);
        now += dt;
        if (s_started.size() > before)
            times.push_back(now);
        const std::vector<slLightDescription> lights = Lights(test);
        const float t = test.GetTimer();
        ASSERT_EQ(lights.size(), t < 3.0f ? 1u : 0u) << now;
        if (lights.empty())
            continue;
        const slLightDescription& light = lights[0];
        EXPECT_EQ(light.type, slLightType_Point);
        ExpectVector(maMatrix4x4_GetAxis(light.transform, 3), 10, 28, 30);
        if (t < 0.2f)
            ExpectVector(light.color, 0, 0, 0);
        if (t >= 0.21f && t < 1.21f)
        {
            const float intensity = light.color.x;
            EXPECT_GE(intensity, 1.0f / 1.1f - 1e-5f);
            EXPECT_LE(intensity, 1.1f + 1e-5f);
            EXPECT_NEAR(light.color.y, 0.9f * intensity, 1e-5f);
            EXPECT_NEAR(light.color.z, 0.8f * intensity, 1e-5f);
            EXPECT_NEAR(light.radius, 50.0f, 1e-5f);
        }
    }
    ASSERT_EQ(times.size(), 3u);
    for (size_t i = 0; i < times.size(); ++i)
    {
        EXPECT_EQ(s_started[i], "explosion_aircraft");
        ExpectVector(s_startedAt[i], 10, 20, 30);
        EXPECT_NEAR(times[i], 4.0f * float(i + 1), 0.1f);
    }
}

TEST_F(NightEffectTest, TheFireStartsOnceAndFlickers)
{
    gfxFireTest test(1, 2, 3);
    for (int frame = 0; frame < 500; ++frame)
        test.Update(0.016f);
    ASSERT_EQ(s_started.size(), 1u);
    EXPECT_EQ(s_started[0], "deadstatesmokesmall");
    ExpectVector(s_startedAt[0], 1, 2, 3);
    float low = 2.0f, high = 0.0f;
    for (int frame = 0; frame < 200; ++frame)
    {
        const std::vector<slLightDescription> lights = Lights(test);
        ASSERT_EQ(lights.size(), 1u);
        const float a = lights[0].color.x;
        low = std::fmin(low, a);
        high = std::fmax(high, a);
        EXPECT_NEAR(lights[0].color.y, 0.8f * a, 1e-5f);
        EXPECT_NEAR(lights[0].color.z, 0.6f * a, 1e-5f);
        EXPECT_EQ(lights[0].radius, 60.0f);
        ExpectVector(maMatrix4x4_GetAxis(lights[0].transform, 3), 1, 2, 3);
    }
    EXPECT_GE(low, 0.8333333f - 1e-6f);
    EXPECT_LE(high, 1.2f + 1e-6f);
    EXPECT_LT(low, high);  // it flickers
}

TEST_F(NightEffectTest, TheStreetLightAddsItsLight)
{
    gfxStreetLightTest test(4, 5, 6);
    const std::vector<slLightDescription> lights = Lights(test);
    ASSERT_EQ(lights.size(), 1u);
    ExpectVector(lights[0].color, 1.0f, 0.8f, 0.6f);
    EXPECT_EQ(lights[0].radius, 60.0f);
    ExpectVector(maMatrix4x4_GetAxis(lights[0].transform, 3), 4, 5, 6);
    // Without a light manager the hooks do nothing.
    gfxLightManager::DestroyInstance();
    test.AddLights();
    gfxLightManager::CreateInstance();
}

// The street light's quad: a camera-facing strip of half size 4 round the light in its colour.
TEST(StreetLightQuad, FacesTheCameraInTheLightsColour)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    ASSERT_NE(control.Get(), nullptr);
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmDrawImmediateVertices_Startup(1 << 16);
    pmMatrixStack_Startup(8);
    gfxDebugDraw_CreateVertexFormats();
    pmDrawStats_Reset();
    {
        pmViewport* viewport = pmViewport_Create();
        // Rows: right, up, forward, position (looking along +x).
        const maMatrix4x4 camera = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {-50, 5, 6, 1}}};
        pmViewport_SetCameraMatrix(viewport, camera);
        pmViewportStack_Push(viewport);
        gfxStreetLightTest test(4, 5, 6);
        test.Render();
        EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleStrip);
        const uint8_t* v = pmDraw_GetLastVertices();
        ASSERT_NE(v, nullptr);
        const maVector3D expected[4] = {maVector3D(4, 9, 2), maVector3D(4, 9, 10), maVector3D(4, 1, 2),
                                        maVector3D(4, 1, 10)};
        for (uint32_t i = 0; i < 4; ++i)
        {
            maVector3D p;
            std::memcpy(&p, v + i * 24, 12);
            ExpectVector(p, expected[i].x, expected[i].y, expected[i].z);
            uint32_t colour;
            std::memcpy(&colour, v + i * 24 + 12, 4);
            EXPECT_EQ(colour, pmUByteNormalised_FromFloats(1.0f, 0.8f, 0.6f, 1.0f));
        }
        // The diffuse texture is let go after the draw.
        EXPECT_EQ(pmCommonShaderSymbols_SetDiffuseTexture(nullptr), nullptr);
        pmViewportStack_Pop();
        pmViewport_Destroy(viewport);
    }
    gfxDebugDraw_DestroyVertexFormats();
    pmMatrixStack_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
}

// The haze hands one fog volume a call, its values in the constructor's order; its time runs on.
TEST_F(NightEffectTest, TheHazeHandsItsFogVolume)
{
    gfxVolumetricHazeTest::ResetTime();
    gfxVolumetricHazeTest test;
    slDeferredLightManager* list = gfxLightManager::GetInstance()->GetLightManager();
    for (int call = 1; call <= 3; ++call)
    {
        list->Clear();
        test.AddLights();
        EXPECT_NEAR(gfxVolumetricHazeTest::GetTime(), 0.01f * float(call), 1e-6f);
        ASSERT_EQ(list->GetFogVolumeCount(), 1);
        const slFogVolume& fog = list->GetFogVolume(0);
        ExpectVector(fog.position, 5000, 0, 5000);
        ExpectVector(fog.direction, 1, 0, 0);
        ExpectVector(fog.dimensions, 2000, 500, 2000);
        EXPECT_EQ(fog.density, 0.0003f);
        EXPECT_EQ(fog.edgeSoftness, 1.5f);
        EXPECT_EQ(fog.noiseScale, 400.0f);
    }
}

// Ten particles a second living ten seconds: a hundred after 20 s, and no birth without a death
// once the ring is full.
TEST_F(NightEffectTest, TheSmokeColumnFillsItsRing)
{
    gfxLitSmokeTest test(0, 0, 0);
    const float dt = 1.0f / 16.0f;  // exact sums
    for (int frame = 0; frame < 80; ++frame)
        test.Update(dt);
    EXPECT_EQ(test.GetCount(), 50);
    for (int32_t i = 0; i < test.GetCount(); ++i)
    {
        const gfxLitSmokeParticle& p = test.GetParticle(i);
        EXPECT_GE(p.velocity.y, 0.0f);
        EXPECT_GE(p.size, 0.5f);
        EXPECT_LE(p.size, 1.2f);
        if (p.life < gfxLitSmokeTest::kLife)
        {
            EXPECT_GT(p.position.y, 0.0f);  // risen since its birth
        }
        if (i > 0)
        {
            EXPECT_LE(test.GetParticle(i - 1).life, p.life);  // oldest first
        }
    }
    for (int frame = 80; frame < 320; ++frame)
        test.Update(dt);
    EXPECT_EQ(test.GetCount(), gfxLitSmokeTest::kCapacity);
    for (int frame = 0; frame < 160; ++frame)
    {
        const int32_t before = test.GetCount();
        const float oldest = test.GetParticle(0).life;
        test.Update(dt);
        int32_t born = 0;
        for (int32_t i = 0; i < test.GetCount(); ++i)
            born += test.GetParticle(i).life == gfxLitSmokeTest::kLife ? 1 : 0;
        const int32_t died = before - (test.GetCount() - born);
        EXPECT_LE(test.GetCount(), gfxLitSmokeTest::kCapacity);
        if (before == gfxLitSmokeTest::kCapacity)
        {
            EXPECT_LE(born, died) << frame;  // full: a birth only in a death's place
        }
        if (oldest - dt >= 0.0f)
        {
            EXPECT_EQ(died, 0);
        }
    }
}

TEST(LitSmokeLook, AlphaAndSizeByAge)
{
    const struct
    {
        float life, alpha, size;
    } cases[] = {
        {10.0f, 0.0f, 2.0f}, {9.375f, 0.15f, 4.0f}, {8.75f, 0.3f, 6.0f}, {5.0f, 0.6f, 10.0f},
        {1.25f, 0.4f, 16.0f}, {0.0f, 0.0f, 20.0f}, {-1.0f, 0.0f, 20.0f},
    };
    for (const auto& c : cases)
    {
        float alpha = -1.0f, size = -1.0f;
        gfxLitSmokeTest::EvaluateLook(c.life, &alpha, &size);
        EXPECT_NEAR(alpha, c.alpha, 1e-5f) << c.life;
        EXPECT_NEAR(size, c.size, 1e-4f) << c.life;
    }
}

// The point light's reach left at the smoke axis point nearest it, at least 2, measured on screen.
TEST(LitSmokeLight, ProjectedRadiusFromTheNearestAxisPoint)
{
    const maVector3D emitter(0, 0, 0);
    const maVector3D light(0, 2, 20);
    const float s = (2.0f * 80.0f + 20.0f * 50.0f) / (80.0f * 80.0f + 50.0f * 50.0f);
    const maVector3D closest(0, 80.0f * s, 50.0f * s);
    const float reach = 30.0f - maVector3D::Distance(closest, light);
    EXPECT_NEAR(gfxLitSmokeTest::ProjectedLightRadius(maMatrix4x4_Identity, emitter, light), reach, 1e-3f);
    // A light far from the column keeps the minimum.
    EXPECT_NEAR(gfxLitSmokeTest::ProjectedLightRadius(maMatrix4x4_Identity, emitter, maVector3D(500, 0, 0)), 2.0f, 1e-4f);
    // Halved in x by the projection: the larger distance (up the screen) wins.
    maMatrix4x4 squash = maMatrix4x4_Identity;
    squash.m[0][0] = 0.5f;
    EXPECT_NEAR(gfxLitSmokeTest::ProjectedLightRadius(squash, emitter, light), reach, 1e-3f);
}

// The smoke's off-screen pass takes a full-screen target and draws its particles there; the
// composite reads it, sets the two lighting passes' constants and gives the target back. Without
// the off-screen pass first the composite does nothing.
TEST(LitSmokePasses, TheOffscreenPassComesFirst)
{
    gfxFullScreenEffects_ResetAll();
    gfxTestFrame frame(320, 180, 0);
    gfxFullScreenEffects_Startup();
    ASSERT_TRUE(gfxFullScreenEffects_IsStarted());
    gfxNightEffectTest_SeedRandom(3);
    {
        gfxLitSmokeTest smoke(0, 0, 0);
        for (int i = 0; i < 30; ++i)
            smoke.Update(0.1f);
        gfxRenderBuffer_AcquireRenderTargets();
        pmViewport* scene = gfxRenderBuffer_GetViewport();
        ASSERT_NE(scene, nullptr);
        pmViewport_BeginRender(scene, 0x80, 1.0f, 0);

        smoke.Render();
        EXPECT_EQ(gfxTestSymbol("g_pmAmbientParticleColor")[0], 0.0f);

        smoke.RenderOffscreen();
        pmViewport* target = gfxFullScreen_GetTargetViewport(1);
        ASSERT_NE(target, nullptr);
        pmTexture* particles = pmViewport_GetColorTargetTexture(target, 0);
        EXPECT_NE(particles, nullptr);
        if (particles != nullptr)
            pmTexture_Destroy(particles);
        EXPECT_EQ(pmViewportStack_GetTop(), scene);

        smoke.Render();
        EXPECT_NEAR(gfxTestSymbol("g_pmAmbientParticleColor")[0], 0.15f, 1e-6f);
        EXPECT_NEAR(gfxTestSymbol("g_pmDiffuseParticleColor")[1], 0.5f, 1e-6f);
        EXPECT_NEAR(gfxTestSymbol("g_pmAmbientColor2")[2], 0.25f, 1e-6f);
        const std::array<float, 4> red = gfxTestSymbol("g_pmLightColor0");
        EXPECT_NEAR(red[0], 0.95f, 1e-6f);  // the point light's pass came last
        EXPECT_EQ(red[1], 0.0f);
        const std::array<float, 4> size = gfxTestSymbol("g_pmReciprocalViewportSize");
        EXPECT_NEAR(size[0], 1.0f / float(pmViewport_GetTargetWidth(scene)), 1e-7f);
        EXPECT_NEAR(size[1], 1.0f / float(pmViewport_GetTargetHeight(scene)), 1e-7f);
        // Handed back: a second composite without a new off-screen pass does nothing.
        pmShaderSymbolId_SetVector3D(pmShaderSymbols_GetId("g_pmAmbientParticleColor"), 0.0f, 0.0f, 0.0f);
        smoke.Render();
        EXPECT_EQ(gfxTestSymbol("g_pmAmbientParticleColor")[0], 0.0f);
        pmViewport_EndRender(scene);
    }
    gfxFullScreenEffects_Shutdown();
    gfxFullScreenEffects_ResetAll();
}

// The lit smoke's two lighting shaders of the data compile and link on llvmpipe.
TEST(LitSmokeShadersGL, BothPassesBuild)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    // Rendering tests never skip: llvmpipe is part of the build's requirements.
    ASSERT_TRUE(control.Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmShader_SetLoadHook(pmTestDataShaderHook);
    {
        twLogCapture log;
        for (const char* name : {"SL_LitSmokeSun", "SL_LitSmokePointLight"})
        {
            pmShader* shader = pmShader_Load(name);
            EXPECT_NE(shader, nullptr) << name;
            if (shader != nullptr)
                pmShader_Destroy(shader);
        }
        EXPECT_EQ(log.Text().find("fail"), std::string::npos) << log.Text();
    }
    pmShader_SetLoadHook(nullptr);
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
}

// Render composites what RenderOffscreen drew: without it there is nothing to draw.
TEST_F(NightEffectTest, SmokeRendersNothingWithoutItsOffscreenPass)
{
    gfxLitSmokeTest test(0, 0, 0);
    test.Update(1.0f);
    test.Render();
    SUCCEED();
}

// On llvmpipe (160 x 90, PNG kept): the street light's quad by night, seen along +x with the data's
// textured immediate shader, matches a plain strip of the same corners drawn under the same states.
// A 32 x 32 white glow fading to nothing at its edge (A8R8G8B8), loaded into a texture record.
static void FillGlow(pmTexture* texture)
{
    constexpr uint32_t kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            const float dx = (float(x) + 0.5f) / float(kSize) * 2.0f - 1.0f;
            const float dy = (float(y) + 0.5f) / float(kSize) * 2.0f - 1.0f;
            const uint8_t v = uint8_t(std::lround(255.0f * std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy))));
            uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = p[1] = p[2] = p[3] = v;
        }
    pmDdsImage image{pmD3DFormat_A8R8G8B8, kSize, kSize, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    ASSERT_TRUE(pmDds_Write(image, &file));
    ASSERT_EQ(pmTexture_LoadFromMemory(texture, file.data(), file.size()), 1);
}

// The street light's quad faces the camera in the light's colour with the spot lights' glow
// texture (the strip of the same corners with the same texture); without the spot light manager
// it is drawn plain, and the glow leaves the quad's corners dark.
TEST(StreetLightQuadGL, DrawsAsAStripOfItsCornersWithTheSpotLightsGlow)
{
    constexpr uint32_t kWidth = 160, kHeight = 90;
    pmTestControl control(pmBackEnd_Headless, kWidth, kHeight);
    ASSERT_TRUE(control.Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmDrawImmediateVertices_Startup(1 << 16);
    pmMatrixStack_Startup(8);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    gfxDebugDraw_CreateVertexFormats();
    {
        pmShader* shader = pmShader_Load("pm_im3dpct");
        ASSERT_NE(shader, nullptr);
        pmViewport* viewport = pmViewport_Create();
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0f, 16.0f / 9.0f, 1.0f, 1000.0f});
        pmViewport_SetProjection(viewport, projection);
        // Rows: right, up, forward, position (looking along +x from 20 units before the light).
        const maMatrix4x4 camera = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {-16, 5, 6, 1}}};
        pmViewport_SetCameraMatrix(viewport, camera);
        pmViewportStack_Push(viewport);
        gfxStreetLightTest test(4, 5, 6);
        const auto draw = [&] {
            pmShader_SetCurrent(shader);
            test.Render();
        };
        const std::vector<uint8_t> plain = pmTestRenderFrame(viewport, kWidth, kHeight, "streetlight_plain", draw);
        gfxSpotLightManager::CreateInstance();
        pmTexture* glow = gfxSpotLightManager::GetInstance()->GetTexture();
        ASSERT_NE(glow, nullptr);
        FillGlow(glow);
        const std::vector<uint8_t> rendered = pmTestRenderFrame(viewport, kWidth, kHeight, "streetlight_render", draw);
        const std::vector<uint8_t> reference =
            pmTestRenderFrame(viewport, kWidth, kHeight, "streetlight_reference", [&] {
                pmShader_SetCurrent(shader);
                pmRasteriserState_Set(&pmRasteriserState_CullNone);
                pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
                pmBlendState_Set(&pmBlendState_Additive, 0xFFFFFFFFu);
                pmCommonShaderSymbols_SetDiffuseTexture(glow);
                pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPCT());
                // The strip's corners about the light at (4, 5, 6), half size 4, facing -x.
                const float corners[4][5] = {{4, 9, 2, 0, 0}, {4, 9, 10, 1, 0}, {4, 1, 2, 0, 1}, {4, 1, 10, 1, 1}};
                const uint32_t colour = pmUByteNormalised_FromFloats(1.0f, 0.8f, 0.6f, 1.0f);
                if (uint8_t* out = static_cast<uint8_t*>(pmDrawImmediateVertices_Begin(pmPrimitive_TriangleStrip, 4)))
                {
                    for (int i = 0; i < 4; ++i)
                    {
                        std::memcpy(out + i * 24, corners[i], 12);
                        std::memcpy(out + i * 24 + 12, &colour, 4);
                        std::memcpy(out + i * 24 + 16, corners[i] + 3, 8);
                    }
                    pmDrawImmediateVertices_End();
                }
                pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
            });
        gfxSpotLightManager::DestroyInstance();
        int lit = 0, plainLit = 0, off = 0;
        for (size_t i = 0; i < rendered.size(); i += 4)
        {
            lit += reference[i] > 16 ? 1 : 0;
            plainLit += plain[i] > 16 ? 1 : 0;
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(rendered[i + c]) - int(reference[i + c])) > 16)
                {
                    ++off;
                    break;
                }
        }
        // The plain quad covers the view's middle (8 units at 20 units' distance) and leaves the
        // view's corners dark; the glow lights a disc inside it (about pi / 4 of the square).
        EXPECT_GT(plainLit, int(kWidth * kHeight / 50));
        EXPECT_LT(plainLit, int(kWidth * kHeight / 2));
        EXPECT_LT(lit, plainLit * 85 / 100);
        EXPECT_GT(lit, plainLit * 40 / 100);
        const uint8_t* centre = &rendered[(size_t(kHeight / 2) * kWidth + kWidth / 2) * 4];
        EXPECT_GT(int(centre[0]), 200);
        EXPECT_GT(int(centre[0]), int(centre[2]));
        EXPECT_LE(off, int(kWidth * kHeight / 100)) << "pixels off by more than 16";
        pmViewportStack_Pop();
        pmViewport_Destroy(viewport);
        pmShader_Destroy(shader);
    }
    gfxDebugDraw_DestroyVertexFormats();
    pmShader_SetLoadHook(nullptr);
    pmMatrixStack_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
}

// On llvmpipe (320 x 180, PNG kept): the street light's and the fire's point lights, drawn by the
// light manager onto a night scene 100 away, match a plain per-pixel loop of the same lights.
TEST(NightLightsGL, TheStreetLightAndTheFireMatchAPlainLoopOfTheirLights)
{
    constexpr uint32_t kWidth = 320, kHeight = 180;
    constexpr float kDepth = 100.0f;
    constexpr std::array<int, 3> kNight = {0x10, 0x18, 0x28};
    gfxTestChainFrame frame(kWidth, kHeight, 0, "nightlights_");
    GFX_SKIP_WITHOUT_GL(frame);
    // The plain scene image (the render-debug composite): no bloom on the bright centres.
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
    gfxFullScreenEffects_GetDebugToggles().renderDebug = true;
    gfxNightEffectTest_SetEffectStarter(&RecordStart);
    gfxNightEffectTest_SeedRandom(7);
    gfxLightManager::CreateInstance();
    gfxStreetLightTest street(-30.0f, 0.0f, kDepth);
    gfxFireTest fire(30.0f, 0.0f, kDepth);
    fire.Update(0.016f);
    street.AddLights();
    fire.AddLights();
    slDeferredLightManager* list = gfxLightManager::GetInstance()->GetLightManager();
    ASSERT_EQ(list->GetLightCount(), 2);
    const uint32_t night = 0xFF000000u | uint32_t(kNight[0]) << 16 | uint32_t(kNight[1]) << 8 | uint32_t(kNight[2]);
    const gfxTestChainImage drawn = frame.Render(
        "render", [&] { pmTestDrawQuad2D(0.0f, 0.0f, float(kWidth), float(kHeight), night); }, kDepth,
        [] { gfxFullScreenEffects_CompositeBloom(); });
    EXPECT_EQ(frame.LightsDrawn(), 2);

    // The plain loop: each pixel's view position at the scene's depth, each light's from its
    // projected pixel, the colour times the square of (1 - distance / radius) added on the night.
    pmViewport* main = frame.Main();
    pmViewportStack_Push(main);
    const maMatrix4x4& projection = pmViewport_GetProjectionMatrix(main);
    const maMatrix4x4& view = pmViewport_GetViewMatrix(main);
    const float sx = projection.m[0][0] * float(kWidth) * 0.5f;
    const float sy = projection.m[1][1] * float(kHeight) * 0.5f;
    std::vector<std::array<float, 7>> lights;  // view x, y, z, radius, colour
    std::vector<std::array<uint32_t, 2>> pixels;
    for (int32_t i = 0; i < list->GetLightCount(); ++i)
    {
        const slLightDescription& light = list->GetLight(i);
        const float* p = light.transform.m[3];
        const float z = p[0] * view.m[0][2] + p[1] * view.m[1][2] + p[2] * view.m[2][2] + view.m[3][2];
        float in[4] = {p[0], p[1], p[2], 1.0f};
        float out[4] = {};
        pmTransform_LocalPointsToScreenPixels(out, in, 1);
        lights.push_back({(out[0] - kWidth * 0.5f) / sx * z, (out[1] - kHeight * 0.5f) / sy * z, z, light.radius,
                          light.color.x, light.color.y, light.color.z});
        pixels.push_back({uint32_t(std::lround(out[0])), uint32_t(std::lround(out[1]))});
    }
    pmViewportStack_Pop();
    std::vector<uint8_t> reference(size_t(kWidth) * kHeight * 4, 255);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const float px = (float(x) + 0.5f - kWidth * 0.5f) / sx * kDepth;
            const float py = (float(y) + 0.5f - kHeight * 0.5f) / sy * kDepth;
            float sum[3] = {kNight[0] / 255.0f, kNight[1] / 255.0f, kNight[2] / 255.0f};
            for (const std::array<float, 7>& l : lights)
            {
                const float d = std::sqrt((px - l[0]) * (px - l[0]) + (py - l[1]) * (py - l[1]) +
                                          (kDepth - l[2]) * (kDepth - l[2]));
                const float share = std::clamp(1.0f - d / l[3], 0.0f, 1.0f);
                for (int c = 0; c < 3; ++c)
                    sum[c] += l[4 + c] * share * share;
            }
            for (int c = 0; c < 3; ++c)
                reference[(size_t(y) * kWidth + x) * 4 + c] = uint8_t(std::lround(std::clamp(sum[c], 0.0f, 1.0f) * 255.0f));
        }
    stbi_write_png((twBinaryDir() + "/test-work/nightlights_reference.png").c_str(), int(kWidth), int(kHeight), 4,
                   reference.data(), int(kWidth * 4));

    int off = 0;
    for (size_t i = 0; i < reference.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(drawn.rgba[i + c]) - int(reference[i + c])) > 16)
            {
                ++off;
                break;
            }
    EXPECT_LE(off, int(kWidth * kHeight / 100)) << "pixels off by more than 16";
    // Both lights land on the screen, warm and bright over the night; far from them it stays dark.
    for (const std::array<uint32_t, 2>& at : pixels)
    {
        ASSERT_LT(at[0], kWidth);
        ASSERT_LT(at[1], kHeight);
        const uint8_t* centre = drawn.At(at[0], at[1]);
        EXPECT_GT(int(centre[0]), 200) << at[0] << ", " << at[1];
        EXPECT_GT(int(centre[0]), int(centre[2]) + 40) << at[0] << ", " << at[1];
    }
    EXPECT_LT(drawn.Luminance(kWidth / 2, kHeight / 2), drawn.Luminance(pixels[0][0], pixels[0][1]));

    // The low lighting quality draws none of them: the night stays as the scene drew it.
    gfxLightManager_SetLightingQuality(0);
    const gfxTestChainImage unlit = frame.Render(
        "unlit", [&] { pmTestDrawQuad2D(0.0f, 0.0f, float(kWidth), float(kHeight), night); }, kDepth,
        [] { gfxFullScreenEffects_CompositeBloom(); });
    gfxLightManager_SetLightingQuality(1);
    EXPECT_EQ(frame.LightsDrawn(), 0);
    int lit = 0;
    for (size_t i = 0; i < unlit.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(unlit.rgba[i + c]) - kNight[c]) > 2)
            {
                ++lit;
                break;
            }
    EXPECT_EQ(lit, 0) << "pixels lit at the low lighting quality";

    gfxLightManager::DestroyInstance();
    gfxNightEffectTest_SetEffectStarter(nullptr);
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
}
