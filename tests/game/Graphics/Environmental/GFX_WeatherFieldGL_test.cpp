// The rain's streaks on llvmpipe (320 x 180, orthographic, 16 pixels a unit, PNG kept; reference
// "reference/weather_rain_tilt.png" beside this file, TW_UPDATE_REFERENCE_IMAGES=1 writes it anew):
// sprites drawn through the effect system with the weather's vertical sprite shader stand along
// the rain tilt's second row, turned across the line to the camera, as a plain loop of the same
// quads draws them.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../../engine/GraphicsEngine/Source/Effects/SL_EffectTestSupport.h"
#include "GFX_TestDevice.h"
#include "Graphics/Environmental/GFX_Weather.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleRender.h"
#include "SL_Scene.h"
#include "TW_ReferenceImage.h"

namespace
{
constexpr uint32_t kWfWidth = 320, kWfHeight = 180;
constexpr float kWfPixelsPerUnit = 16.0f;
constexpr float kWfDepth = 4.0f;  // the streaks' plane in front of the camera at the origin
const maVector3D k_wfStreakSize(0.25f, 2.0f, 0.0f);
const maVector4D k_wfStreakColour(0.25f, 0.3f, 0.35f, 1.0f);

template <class M>
M* WfFindModule(slParticleEmitterPrototype& emitter)
{
    for (int32_t i = 0; i < emitter.GetModuleCount(); ++i)
        if (auto* module = dynamic_cast<M*>(emitter.GetModule(i)))
            return module;
    return nullptr;
}

// Twenty additive streaks (their sizes' x and y apart) spawned at once in a flat box at depth
// kWfDepth, living ten seconds.
std::unique_ptr<slEffectPrototype> WfStreakEffect(pmTexture* white, pmShader* vertical)
{
    auto effect = std::make_unique<slEffectPrototype>(nullptr);
    effect->SetName("streaks");
    auto* emitter = new slParticleEmitterPrototype();
    emitter->SetName("rain");
    emitter->SetParticleDataType(slParticleDataType_Sprite);
    emitter->maxParticles = 20;
    emitter->renderPhase = 3;
    emitter->ReserveModules(4);
    for (uint32_t id : {0u, 1u, 2u, 5u})
        slCreateParticleModuleByClassID(emitter, id);
    auto* location = WfFindModule<slParticleModuleLocation>(*emitter);
    location->SetVolumeType(slParticleModuleLocation::Box);
    location->SetCenter(maVector3D(0.0f, 0.0f, kWfDepth));
    location->SetSize(maVector3D(14.0f, 6.0f, 0.0f));
    WfFindModule<slParticleModuleLifetime>(*emitter)->SetLifetimeMin(10.0f);
    WfFindModule<slParticleModuleLifetime>(*emitter)->SetLifetimeMax(10.0f);
    WfFindModule<slParticleModuleSize>(*emitter)->SetSwizzle(slParticleSizeSwizzle_XY);
    WfFindModule<slParticleModuleSize>(*emitter)->SetSizeMin(k_wfStreakSize);
    WfFindModule<slParticleModuleSize>(*emitter)->SetSizeMax(k_wfStreakSize);
    WfFindModule<slParticleModuleColor>(*emitter)->SetColorMin(k_wfStreakColour);
    WfFindModule<slParticleModuleColor>(*emitter)->SetColorMax(k_wfStreakColour);
    emitter->Finalise();
    slMaterial* material = emitter->GetMaterial();
    material->SetBlendMode(slMaterialBlend_Additive);
    material->SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), white);
    EXPECT_TRUE(emitter->ReplaceMaterialShader(vertical));
    effect->AddComponent(emitter);
    slEffectScheduleItem& item = effect->GetSchedule().AddItem();
    item = {emitter, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
    return effect;
}

// The plain loop: each particle's quad, its size's x across and y along up (the tilt's second
// row), across being up x (camera - particle) as the shader makes it, added over black; row 0 is
// the top of the picture.
std::vector<float> WfPlainStreaks(const slParticleGroup& group, const maVector3D& up)
{
    std::vector<float> picture(kWfWidth * kWfHeight * 3, 0.0f);
    for (uint32_t i = 0; i < group.GetCount(); ++i)
    {
        const float* p = static_cast<const float*>(group.GetElement(0, i));
        const float* s = static_cast<const float*>(group.GetElement(3, i));
        const maVector3D toCamera(-p[0], -p[1], -p[2]);
        maVector3D across;
        maVector3D::Cross(&across, up, toCamera);
        const float length = std::sqrt(maVector3D::Dot(across, across));
        if (!(length > 1e-6f))
            continue;
        across = maVector3D(across.x / length, across.y / length, across.z / length);
        // Pixels a unit along each axis, y down the picture.
        const float ax = across.x * kWfPixelsPerUnit, ay = -across.y * kWfPixelsPerUnit;
        const float ux = up.x * kWfPixelsPerUnit, uy = -up.y * kWfPixelsPerUnit;
        const float det = ax * uy - ay * ux;
        if (std::fabs(det) < 1e-6f)
            continue;
        const float cx = p[0] * kWfPixelsPerUnit + float(kWfWidth) * 0.5f;
        const float cy = float(kWfHeight) * 0.5f - p[1] * kWfPixelsPerUnit;
        const float hx = s[0] * 0.5f, hy = s[1] * 0.5f;
        for (uint32_t y = 0; y < kWfHeight; ++y)
            for (uint32_t x = 0; x < kWfWidth; ++x)
            {
                const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
                const float a = (dx * uy - dy * ux) / det, b = (ax * dy - ay * dx) / det;
                if (std::fabs(a) > hx || std::fabs(b) > hy)
                    continue;
                const float colour[3] = {k_wfStreakColour.x, k_wfStreakColour.y, k_wfStreakColour.z};
                for (int k = 0; k < 3; ++k)
                {
                    float& d = picture[(y * kWfWidth + x) * 3 + size_t(k)];
                    d = std::min(1.0f, d + std::floor(colour[k] * 255.0f + 0.5f) / 255.0f);
                }
            }
    }
    return picture;
}

// Pixels more than 16 off the plain loop in any channel, and the lit pixels of each.
struct WfStreakComparison
{
    int32_t wrong = 0;
    int32_t lit = 0;
    int32_t litWanted = 0;
};

WfStreakComparison WfCompare(const std::vector<uint8_t>& frame, const std::vector<float>& want)
{
    WfStreakComparison result;
    for (uint32_t i = 0; i < kWfWidth * kWfHeight; ++i)
    {
        bool off = false;
        for (int k = 0; k < 3; ++k)
            off = off || std::fabs(float(frame[i * 4 + size_t(k)]) - want[i * 3 + size_t(k)] * 255.0f) > 16.0f;
        result.wrong += off ? 1 : 0;
        result.lit += frame[i * 4 + 2] > 0 ? 1 : 0;
        result.litWanted += want[i * 3 + 2] > 0.0f ? 1 : 0;
    }
    return result;
}

// Still, the streaks stand upright; moving sideways the tilt leans them into the motion (at
// 25 m/s along x their up is (0.8, 0.6, 0)), and the picture is the plain loop of the leaning
// quads, not of the upright ones.
TEST(WeatherFieldGL, TheVerticalSpritesStandAlongTheRainTiltAsAPlainLoopOfTheirQuads)
{
    const std::filesystem::path folder = std::filesystem::current_path();
    gfxTestGLDevice gl(kWfWidth, kWfHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
    pmShader* vertical = pmShader_Load("SL_ParticleSpriteVertical");
    ASSERT_NE(vertical, nullptr);
    pmTexture* white = pmTexture_Create2D("streak white", 1, 1, 1, 1);
    ASSERT_NE(white, nullptr);
    const uint32_t texel = 0xFFFFFFFFu;
    ASSERT_EQ(pmTexture_FillFromRGBA(white, &texel), 1);
    // Orthographic: x in [-10, 10], y in [-5.625, 5.625], z from -5 to 5 into depth 0 to 1.
    const float sx = 2.0f * kWfPixelsPerUnit / float(kWfWidth), sy = 2.0f * kWfPixelsPerUnit / float(kWfHeight);
    const maMatrix4x4 projection = {{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0.5f, 1}}};
    pmViewport_SetProjectionMatrix(gl.viewport.GetViewport(), projection);
    const pmShaderSymbolId tiltId = pmShaderSymbols_GetId("g_pmParticleTilt");
    ASSERT_GE(tiltId, 0);

    {
        auto effect = WfStreakEffect(white, vertical);
        slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 8, 8});
        slEffectInstance* instance = system.CreateInstance(effect.get(), nullptr);
        ASSERT_NE(instance, nullptr);
        for (int f = 0; f < 3; ++f)
            slTest_Frame(system, 1.0f / 30.0f);
        auto* emitter = dynamic_cast<slParticleEmitterInstance*>(instance->GetComponent(0));
        ASSERT_NE(emitter, nullptr);
        ASSERT_EQ(emitter->GetGroup().GetCount(), 20u);

        // The scene sorts and culls; the device's own view (the camera at the origin) draws.
        auto scene = std::make_unique<slScene>(0u, 32);
        for (int32_t p = 0; p < 32; ++p)
            scene->InitPhase(p, 64, slSortMode_FarToNear);
        maProjection wide;
        maProjection_FromFieldOfView(&wide, maFieldOfView{2.5f, 1.0f, 0.1f, 1000.0f});
        scene->SetView(maMatrix4x4_Identity, wide, 0.0f);
        slScene* views[1] = {scene.get()};
        std::fill(gl.viewport.clearColour, gl.viewport.clearColour + 3, 0.0f);
        gl.viewport.clearColour[3] = 1.0f;
        const auto draw = [&](const maVector3D& velocity) {
            pmShaderSymbolId_SetMatrix(tiltId, gfxWeather_MakeTilt(velocity));
            slParticleRender::FrameStart();
            gl.Device()->BeginScene();
            system.SubmitForRender(views, 1, 2.0f);
            pmMatrixStack_PushIdentity();
            for (int32_t p = 0; p < 32; ++p)
                scene->RenderPhase(p);
            pmMatrixStack_PopMatrix();
            scene->ClearPhases();
            pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
            std::vector<uint8_t> frame(kWfWidth * kWfHeight * 4);
            EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kWfWidth, kWfHeight, frame.data()));
            gl.Device()->EndScene(1);
            return frame;
        };

        const maVector3D upright(0.0f, 1.0f, 0.0f);
        const std::vector<uint8_t> still = draw(maVector3D(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(pmScreenshot_WriteFiles((folder / "weather_rain_still").string().c_str(), still.data(), kWfWidth,
                                            kWfHeight));
        const std::vector<float> stillWant = WfPlainStreaks(emitter->GetGroup(), upright);
        const WfStreakComparison stillSeen = WfCompare(still, stillWant);
        EXPECT_GT(stillSeen.litWanted, 1500);
        EXPECT_GT(stillSeen.lit, 1500);
        EXPECT_LE(stillSeen.wrong, int32_t(kWfWidth * kWfHeight / 100)) << "of " << stillSeen.lit << " lit pixels";

        const maVector3D velocity(25.0f, 0.0f, 0.0f);
        const maMatrix4x4 tilt = gfxWeather_MakeTilt(velocity);
        const maVector3D leaning(tilt.m[1][0], tilt.m[1][1], tilt.m[1][2]);
        EXPECT_NEAR(leaning.x, 0.8f, 1e-5f);
        const std::vector<uint8_t> moving = draw(velocity);
        EXPECT_TRUE(pmScreenshot_WriteFiles((folder / "weather_rain_tilt").string().c_str(), moving.data(), kWfWidth,
                                            kWfHeight));
        const WfStreakComparison movingSeen = WfCompare(moving, WfPlainStreaks(emitter->GetGroup(), leaning));
        EXPECT_GT(movingSeen.lit, 1500);
        EXPECT_LE(movingSeen.wrong, int32_t(kWfWidth * kWfHeight / 100)) << "of " << movingSeen.lit << " lit pixels";
        EXPECT_GT(WfCompare(moving, stillWant).wrong, movingSeen.lit / 2) << "the tilt leans the streaks";

        const std::string reference = std::string(TW_ENVIRONMENT_REFERENCE_DIR) + "/weather_rain_tilt.png";
        if (twUpdatingReferenceImages())
            stbi_write_png(reference.c_str(), int(kWfWidth), int(kWfHeight), 4, moving.data(), int(kWfWidth * 4));
        const twImageComparison compared = twCompareWithReference(moving.data(), kWfWidth, kWfHeight, 4, reference, 2);
        const size_t total = size_t(kWfWidth) * kWfHeight;
        EXPECT_TRUE(compared.sameSize) << reference;
        EXPECT_GE(compared.matching, total - total / 500) << reference;
    }
    pmShaderSymbolId_SetMatrix(tiltId, maMatrix4x4_Identity);
    slParticleRender::Shutdown();
    pmShader_Destroy(vertical);
    pmTexture_Destroy(white);
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}
}  // namespace
