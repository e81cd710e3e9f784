/*
 * Checks the light and fog bookkeeping of slDeferredLightManager, the maths of the fog volumes and
 * the counted startup of the shared render resources. No test here begins a frame or reads pixels:
 * results are judged by getters, captured log text, draw statistics and the values left in shader
 * symbols. Tests that go through the manager or the resources use a fixture that keeps the symbol
 * table alive around them, while the pure fog maths runs without it. Lights carry a number in
 * their radius, which is how a test recognises them after the manager has moved them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Maths/MA_Projection.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SL_DeferredEffectRenderResources.h"
#include "SL_DeferredLightManager.h"
#include "TW_TestSupport.h"

namespace
{
// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int32_t CountOf(const std::string& text, const std::string& what)
{
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The tag goes into the radius so that a light can be told apart by GetLight(i).radius; the fields
// not set here are zero.
slLightDescription MakeLight(int32_t type, float tag)
{
    slLightDescription light{};
    light.type = type;
    light.radius = tag;
    return light;
}

// The symbol table is started afresh for each test, so constants set by one test are not there for
// the next.
struct LightManagerFixture : ::testing::Test
{
    void SetUp() override { pmShaderSymbols_Startup(256); }
    void TearDown() override { pmShaderSymbols_Shutdown(); }

    // The result may be null when a symbol has no value yet, so tests check it before reading
    // components.
    static const float* Symbol(const char* name) { return pmShaderSymbolId_Get(pmShaderSymbols_GetId(name)); }
};
} // namespace

TEST_F(LightManagerFixture, TheFirstDirectionalLightMovesToSlotZeroAndTheRestKeepTheirOrder)
{
    // The capture has to exist before the manager, because the message checked at the end is
    // logged while the manager is constructed.
    twLogCapture log;
    slDeferredLightManager manager(8);
    manager.AddLight(MakeLight(slLightType_Point, 1.0f));       // P1
    manager.AddLight(MakeLight(slLightType_Point, 2.0f));       // P2
    manager.AddLight(MakeLight(slLightType_Directional, 3.0f)); // D1
    manager.AddLight(MakeLight(slLightType_Directional, 4.0f)); // D2
    ASSERT_EQ(manager.GetLightCount(), 4);
    // The first directional light swaps places with slot 0: P1, P2, D1 becomes D1, P2, P1. D2
    // finds a directional light already there and stays where it was appended, in slot 3.
    const float order[4] = {3.0f, 2.0f, 1.0f, 4.0f}; // D1, P2, P1, D2
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(manager.GetLight(i).radius, order[i]) << i;
    EXPECT_TRUE(manager.HasDirectionalLight());

    manager.Clear();
    EXPECT_EQ(manager.GetLightCount(), 0);
    EXPECT_FALSE(manager.HasDirectionalLight());
    manager.AddLight(MakeLight(slLightType_Directional, 5.0f));
    EXPECT_EQ(manager.GetLight(0).radius, 5.0f);
    // Without the render resources started the manager says so.
    EXPECT_NE(log.Text().find("slDeferredLightRenderResources is not started when slDeferredLightManager is created"),
              std::string::npos);
}

TEST_F(LightManagerFixture, TheLightPastCapacityIsDroppedWithARateLimitedWarning)
{
    // Lets a repeated warning through each time, so that the two dropped lights below can be
    // counted as two lines.
    twReportEveryRepeat every;
    twLogCapture log;
    slDeferredLightManager manager(512);
    // Fills the pool exactly; each radius equals its slot, so slot 511 must hold 511 and no
    // warning is due yet.
    for (int i = 0; i < 512; ++i)
        manager.AddLight(MakeLight(slLightType_Point, float(i)));
    EXPECT_EQ(CountOf(log.Text(), "Not enough lights!"), 0);
    // A directional light that does not fit must neither be swapped into slot 0 nor set the
    // directional flag: slot 0 keeps radius 0 below.
    manager.AddLight(MakeLight(slLightType_Directional, 999.0f));
    manager.AddLight(MakeLight(slLightType_Point, 1000.0f));
    EXPECT_EQ(manager.GetLightCount(), 512);
    EXPECT_EQ(manager.GetLight(0).radius, 0.0f);
    EXPECT_EQ(manager.GetLight(511).radius, 511.0f);
    EXPECT_FALSE(manager.HasDirectionalLight());
    EXPECT_EQ(CountOf(log.Text(), "Not enough lights!"), 2);
}

TEST_F(LightManagerFixture, FogVolumesNullSecondGlobalAndLocalOnes)
{
    twLogCapture log;
    slDeferredLightManager manager(4);
    manager.AddFogVolume(nullptr);
    EXPECT_NE(log.Text().find("slDeferredLightManager::AddFogVolume() called with a NULL fog volume. Aborting function."),
              std::string::npos);
    EXPECT_EQ(manager.GetFogVolumeCount(), 0);
    EXPECT_EQ(manager.GetGlobalFog().kind, slFogKind_None);

    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    slFogVolume first, second;
    slFogVolume_MakeGlobal(&first, grey, 0.2f, 1000.0f, 0.0f, 0.0f);
    slFogVolume_MakeGlobal(&second, grey, 0.7f, 2000.0f, 0.0f, 0.0f);
    manager.AddFogVolume(&first);
    EXPECT_EQ(log.Text().find("Overwriting the existing fog volume"), std::string::npos);
    manager.AddFogVolume(&second);
    EXPECT_NE(log.Text().find("slDeferredLightManager::AddFogVolume(): Adding a global fog volume when there already "
                              "is a global fog volume in this scene. Overwriting the existing fog volume with the new "
                              "one."),
              std::string::npos);
    // The global fog is a single value held apart from the list: the later one wins and the list's
    // count stays 0.
    EXPECT_EQ(manager.GetGlobalFog().density, 0.7f);
    EXPECT_EQ(manager.GetFogVolumeCount(), 0);

    slFogVolume cone;
    slFogVolume_MakeCone(&cone, maVector3D(1, 2, 3), maVector3D(0, -1, 0), maVector3D(0.1f, 0.2f, 0.3f), 50.0f,
                         1.0f, 0.4f, 0.5f, 0.25f);
    manager.AddFogVolume(&cone);
    ASSERT_EQ(manager.GetFogVolumeCount(), 1);
    // The cone holds the tangent and cosine of its 0.5 radian angle, about 0.546 and 0.878, not
    // the angle itself.
    EXPECT_FLOAT_EQ(manager.GetFogVolume(0).coneTangent, std::tan(0.5f));
    EXPECT_FLOAT_EQ(manager.GetFogVolume(0).coneCosine, std::cos(0.5f));
    EXPECT_EQ(manager.GetFogVolume(0).colour1.z, 0.3f);
    // Clear has to reset both stores, the list of local volumes and the global fog.
    manager.Clear();
    EXPECT_EQ(manager.GetFogVolumeCount(), 0);
    EXPECT_EQ(manager.GetGlobalFog().kind, slFogKind_None);
}

TEST(SlFogVolume, GlobalRangeKeepsTheDefaultsOutsideItsDensityAndRange)
{
    struct Case
    {
        float density, range, ramp;
        bool defaults;
    };
    // The limits are tested from both sides: density 0.001 and range 100 still give the defaults,
    // while density 1 and range 101 are already computed.
    const Case cases[] = {
        {0.0f, 5000.0f, 0.0f, true},  {0.001f, 5000.0f, 0.0f, true}, {1.5f, 5000.0f, 0.0f, true},
        {0.5f, 100.0f, 0.0f, true},   {0.5f, 50.0f, 0.5f, true},     {0.5f, 5000.0f, 0.5f, false},
        {1.0f, 101.0f, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        const float colour[4] = {1, 1, 1, 1};
        slFogVolume fog;
        slFogVolume_MakeGlobal(&fog, colour, c.density, c.range, c.ramp, 7.0f);
        float out[4];
        slFogVolume_GlobalRange(fog, out);
        SCOPED_TRACE(testing::Message() << "density " << c.density << " range " << c.range);
        EXPECT_EQ(out[1], 7.0f);
        // The ramp acts even when the defaults apply: ramp 0.5 gives 0.005 and ramp 1 gives 0.
        EXPECT_FLOAT_EQ(out[3], 0.01f - 0.01f * c.ramp);
        if (c.defaults)
        {
            EXPECT_EQ(out[0], 1.0f);
            EXPECT_EQ(out[2], 0.0f);
            continue;
        }
        // With fog 1 - exp(-(k d)^x), this k and x bring the fog to about 99 percent at d = range,
        // since (range k)^x = ln(100.0001). For density 0.5 and range 5000, t is 0.000202, k is
        // 0.001111, range k is 5.555 and x is about 0.89. The product range k is 1.01 (1 + 9
        // density), above 1 for the accepted densities, so the divisor's logarithm stays positive.
        const float t = 1.01f / c.range, k = t + 9.0f * t * c.density;
        EXPECT_FLOAT_EQ(out[2], k);
        EXPECT_FLOAT_EQ(out[0], std::log(std::log(100.0001f)) / std::log(c.range * k));
    }
}

TEST(SlFogVolume, TheFrameIsBuiltFromTheAxisLeastAlongTheVolumeNeverItsOwn)
{
    // The coordinate axes matter most: a fixed helper axis would be parallel to one of them, and
    // their cross product would vanish.
    const maVector3D axes[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0.6f, 0.0f, 0.8f}, {0.3f, 0.9f, 0.3f}};
    const maVector3D origin(5.0f, -2.0f, 9.0f);
    for (const maVector3D& d : axes)
    {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        maMatrix4x4 m;
        ASSERT_TRUE(slFogVolume_ViewToVolume(&m, d, origin));
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(m.m[i / 4][i % 4]));
        // The origin maps to zero and the axis to local y.
        maVector3D local;
        maMatrix4x4_TransformPoint(&local, m, origin);
        EXPECT_NEAR(maVector3D::Length(local), 0.0f, 1e-5f);
        maVector3D along;
        maVector3D::Add(&along, origin, d);
        maMatrix4x4_TransformPoint(&local, m, along);
        EXPECT_NEAR(local.x, 0.0f, 1e-5f);
        // Local y is the dot product with the axis as given, not normalised: (0.3, 0.9, 0.3) maps
        // to 0.99, its squared length.
        EXPECT_NEAR(local.y, maVector3D::LengthSquared(d), 1e-5f);
        EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    }
    maMatrix4x4 untouched = maMatrix4x4_Identity;
    // An axis this short is refused, and the caller's matrix keeps its identity values where
    // checked.
    EXPECT_FALSE(slFogVolume_ViewToVolume(&untouched, maVector3D(0.0005f, -0.001f, 0.0f), origin));
    EXPECT_EQ(untouched.m[3][0], 0.0f);
}

TEST_F(LightManagerFixture, LightingConstantsGiveTheViewDepthRangeScreenAndVertical)
{
    pmViewport* viewport = pmViewport_Create();
    maProjection projection{};
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.2f, 1.5f, 2.5f, 8000.0f});
    pmViewport_SetProjection(viewport, projection);
    maMatrix4x4 camera;
    maMatrix4x4_MakeOrientation(&camera, maVector3D(1, 2, 3), maVector3D(0.0f, -0.5f, 1.0f), maVector3D(0, 1, 0));
    // The direction given is neither of unit length nor perpendicular to the up vector, so the
    // axes are made orthonormal before the matrix serves as a camera.
    maMatrix4x4_Orthonormalise(&camera);
    pmViewport_SetCameraMatrix(viewport, camera);

    slDeferredLightManager manager(4);
    manager.SetViewport(viewport);
    manager.SetLightingConstants();
    const float* nearFar = Symbol("m_ViewNearFar");
    ASSERT_NE(nearFar, nullptr);
    // The constant packs near, far and their reciprocals; the far plane's tolerance of 8 is 0.1
    // percent of its distance.
    EXPECT_NEAR(nearFar[0], 2.5f, 1e-3f);
    EXPECT_NEAR(nearFar[1], 8000.0f, 8.0f);
    EXPECT_NEAR(nearFar[2], 1.0f / 2.5f, 1e-4f);
    EXPECT_NEAR(nearFar[3], 1.0f / 8000.0f, 1e-6f);
    // SSAO off without a configuration, with the initial parameters.
    const float* params = Symbol("m_SSAOParams");
    EXPECT_EQ(params[0], 0.5f);
    EXPECT_EQ(params[1], 0.95f);
    // The vertical is set only once a directional light is in the pool.
    const float* vertical = Symbol("g_pmViewSpaceVertical");
    const bool unsetBefore = vertical == nullptr || (vertical[0] == 0.0f && vertical[1] == 0.0f && vertical[2] == 0.0f);
    EXPECT_TRUE(unsetBefore);
    manager.AddLight(MakeLight(slLightType_Directional, 1.0f));
    manager.SetLightingConstants();
    // Looked up again, because the first lookup may have returned null.
    vertical = Symbol("g_pmViewSpaceVertical");
    const maMatrix4x4& view = pmViewport_GetViewMatrix(viewport);
    // With row vectors, world up (0, 1, 0) times the view matrix is simply its row 1.
    EXPECT_EQ(vertical[0], view.m[1][0]);
    EXPECT_EQ(vertical[1], view.m[1][1]);
    EXPECT_EQ(vertical[2], view.m[1][2]);
    pmViewport_Destroy(viewport);
}

TEST_F(LightManagerFixture, RedundantStartupsAndShutdownsKeepTheResourcesAndWarnOnceEach)
{
    twLogCapture log;
    // A shutdown with nothing started is silent and must not upset the count for the startup that
    // follows.
    slDeferredEffectRenderResources::Shutdown();
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(slDeferredEffectRenderResources::IsStarted());

    slDeferredEffectRenderResources::Startup();
    pmViewport* viewport = slDeferredEffectRenderResources::GetLightingViewport();
    ASSERT_NE(viewport, nullptr);
    // The second startup only raises the count and the next shutdown only takes it back, so the
    // viewport pointer stays the same until the last shutdown.
    slDeferredEffectRenderResources::Startup();
    slDeferredEffectRenderResources::Shutdown();
    EXPECT_TRUE(slDeferredEffectRenderResources::IsStarted());
    EXPECT_EQ(slDeferredEffectRenderResources::GetLightingViewport(), viewport);
    const std::string text = log.Text();
    EXPECT_EQ(CountOf(text, "slDeferredEffectRenderResources::Startup() called redundantly 1 times."), 1);
    EXPECT_EQ(CountOf(text, "slDeferredEffectRenderResources::Shutdown() matches redundant call, not shutting down."),
              1);
    const float* haziness = Symbol("g_pmHaziness");
    ASSERT_NE(haziness, nullptr);
    EXPECT_EQ(haziness[0], 1.0f);
    // Fog shader kinds run from 0 to 2; an index past them gives null.
    EXPECT_EQ(slDeferredEffectRenderResources::GetFogShader(3), nullptr);

    slDeferredEffectRenderResources::Shutdown();
    EXPECT_FALSE(slDeferredEffectRenderResources::IsStarted());
    EXPECT_EQ(slDeferredEffectRenderResources::GetLightingViewport(), nullptr);
}

TEST_F(LightManagerFixture, AFrameWithoutGlobalFogSetsTheFogPassStatesAndDrawsNothing)
{
    slDeferredLightManager manager(4);
    // Blend and depth states are set beforehand, and the draw counter is zeroed so that it covers
    // this call alone.
    pmBlendState_Set(&pmBlendState_Additive, 0xFFFFFFFFu);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmDrawStats_Reset();
    manager.DrawGlobalFog();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    // The rasteriser state changes even though nothing is drawn, so a caller cannot count on its
    // own state surviving a frame without fog.
    EXPECT_EQ(pmRasteriserState_GetCurrent(), &pmRasteriserState_CullNone);
}
