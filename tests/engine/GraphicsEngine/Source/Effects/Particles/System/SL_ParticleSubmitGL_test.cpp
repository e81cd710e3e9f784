// A running effect drawn through the whole path on the OpenGL device (EGL surfaceless,
// llvmpipe): the effect system's frames spawn the particles, SubmitForRender culls the instance
// and its reference in a view and queues the render entries and their jobs, and the view's sorted
// phases draw them. The frame matches a plain-loop picture of the particles read back from the
// emitter's group (64 x 64, orthographic, 16 pixels a unit), the reference's copy shifted by its
// matrix. The frame is written as "sl_particle_submit.png" in the working folder. Emitters attached
// to an effect outside its schedule (as rain's cells are) draw with it: 320 x 180 against the
// plain loop of every enabled emitter's particles, "sl_particle_attached.png".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../SL_EffectTestSupport.h"
#include "GFX_TestDevice.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleRender.h"
#include "SL_Scene.h"

namespace
{
constexpr uint32_t kslSubmitSize = 64;
constexpr float kslSubmitPixelsPerUnit = 16.0f;
// Orthographic: x and y in [-2, 2], z from -5 to 5 into depth 0 to 1.
const maMatrix4x4 k_slSubmitProjection = {{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0.5f, 1}}};
constexpr float kslSubmitShift = 1.25f;  // the reference's x offset

template <class M>
M* slSubmit_FindModule(slParticleEmitterPrototype& emitter)
{
    for (int32_t i = 0; i < emitter.GetModuleCount(); ++i)
        if (auto* module = dynamic_cast<M*>(emitter.GetModule(i)))
            return module;
    return nullptr;
}

// A burst of additive sprites in a flat box around the origin, living ten seconds, drawn in
// sorted phase 3 with a white texture.
std::unique_ptr<slEffectPrototype> slSubmit_SpriteEffect(pmTexture* white)
{
    auto effect = std::make_unique<slEffectPrototype>(nullptr);
    effect->SetName("sprites");
    auto* emitter = new slParticleEmitterPrototype();
    emitter->SetName("burst");
    emitter->SetParticleDataType(slParticleDataType_Sprite);
    emitter->maxParticles = 12;
    emitter->renderPhase = 3;
    emitter->ReserveModules(4);
    for (uint32_t id : {0u, 1u, 2u, 5u})
        slCreateParticleModuleByClassID(emitter, id);
    auto* location = slSubmit_FindModule<slParticleModuleLocation>(*emitter);
    location->SetVolumeType(slParticleModuleLocation::Box);
    location->SetSize(maVector3D(2.0f, 2.0f, 0.0f));
    slSubmit_FindModule<slParticleModuleLifetime>(*emitter)->SetLifetimeMin(10.0f);
    slSubmit_FindModule<slParticleModuleLifetime>(*emitter)->SetLifetimeMax(10.0f);
    slSubmit_FindModule<slParticleModuleSize>(*emitter)->SetSizeMin(maVector3D(0.3f, 0.3f, 0.3f));
    slSubmit_FindModule<slParticleModuleSize>(*emitter)->SetSizeMax(maVector3D(0.7f, 0.7f, 0.7f));
    slSubmit_FindModule<slParticleModuleColor>(*emitter)->SetColorMin(maVector4D(0.1f, 0.05f, 0.0f, 1.0f));
    slSubmit_FindModule<slParticleModuleColor>(*emitter)->SetColorMax(maVector4D(0.3f, 0.2f, 0.1f, 1.0f));
    emitter->Finalise();
    slMaterial* material = emitter->GetMaterial();
    material->SetBlendMode(slMaterialBlend_Additive);
    material->SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), white);
    effect->AddComponent(emitter);
    slEffectScheduleItem& item = effect->GetSchedule().AddItem();
    item = {emitter, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
    return effect;
}

// The plain loop: each particle's square (its size across, centred on its position, shifted by
// each offset) added over black, on a width x height picture whose centre is the origin.
void slSubmit_AddSquares(std::vector<float>& picture, uint32_t width, uint32_t height, const slParticleGroup& group,
                         float shift)
{
    const float halfWidth = float(width) * 0.5f / kslSubmitPixelsPerUnit;
    const float halfHeight = float(height) * 0.5f / kslSubmitPixelsPerUnit;
    for (uint32_t i = 0; i < group.GetCount(); ++i)
    {
        const float* p = static_cast<const float*>(group.GetElement(0, i));
        const float* c = static_cast<const float*>(group.GetElement(2, i));
        const float* s = static_cast<const float*>(group.GetElement(3, i));
        const float cx = (p[0] + shift + halfWidth) * kslSubmitPixelsPerUnit;
        const float cy = (halfHeight - p[1]) * kslSubmitPixelsPerUnit;
        const float hx = s[0] * 0.5f * kslSubmitPixelsPerUnit, hy = s[1] * 0.5f * kslSubmitPixelsPerUnit;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                if (std::fabs(px - cx) > hx || std::fabs(py - cy) > hy)
                    continue;
                const float alpha = std::floor(c[3] * 255.0f + 0.5f) / 255.0f;
                for (int k = 0; k < 3; ++k)
                {
                    float& d = picture[(y * width + x) * 3 + size_t(k)];
                    d = std::min(1.0f, d + std::floor(c[k] * 255.0f + 0.5f) / 255.0f * alpha);
                }
            }
    }
}

std::vector<float> slSubmit_Reference(const slParticleGroup& group, std::initializer_list<float> shifts)
{
    std::vector<float> picture(kslSubmitSize * kslSubmitSize * 3, 0.0f);
    for (float shift : shifts)
        slSubmit_AddSquares(picture, kslSubmitSize, kslSubmitSize, group, shift);
    return picture;
}

// A view from z = 10 down -z: field of view 1 radian (or the one given), near 1.
std::unique_ptr<slScene> slSubmit_View(float fieldOfView = 1.0f)
{
    auto scene = std::make_unique<slScene>(0u, 32);
    for (int32_t p = 0; p < 32; ++p)
        scene->InitPhase(p, 64, slSortMode_FarToNear);
    maProjection projection;
    maProjection_FromFieldOfView(&projection, maFieldOfView{fieldOfView, 1.0f, 1.0f, 1000.0f});
    // Turned half round: forward along -z.
    maMatrix4x4 camera = maMatrix4x4_Identity;
    camera.m[0][0] = -1.0f;
    camera.m[2][2] = -1.0f;
    camera.m[3][2] = 10.0f;
    scene->SetView(camera, projection, 0.0f);
    return scene;
}
}  // namespace

TEST(SlParticleSubmitGL, ARunningEffectAndItsReferenceAreDrawnThroughTheViewsPhases)
{
    const std::filesystem::path folder = std::filesystem::current_path();
    gfxTestGLDevice gl(kslSubmitSize, kslSubmitSize);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
    pmTexture* white = pmTexture_Create2D("particle white", 1, 1, 1, 1);
    ASSERT_NE(white, nullptr);
    const uint32_t texel = 0xFFFFFFFFu;
    ASSERT_EQ(pmTexture_FillFromRGBA(white, &texel), 1);
    pmViewport_SetProjectionMatrix(gl.viewport.GetViewport(), k_slSubmitProjection);

    {
        auto effect = slSubmit_SpriteEffect(white);
        slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 8, 8});
        slEffectInstance* instance = system.CreateInstance(effect.get(), nullptr);
        ASSERT_NE(instance, nullptr);
        for (int f = 0; f < 3; ++f)
            slTest_Frame(system, 1.0f / 30.0f);
        auto* emitter = dynamic_cast<slParticleEmitterInstance*>(instance->GetComponent(0));
        ASSERT_NE(emitter, nullptr);
        ASSERT_EQ(emitter->GetGroup().GetCount(), 12u);
        slEffectReference* reference = system.CreateReference(instance);
        ASSERT_NE(reference, nullptr);
        reference->matrix.m[3][0] = kslSubmitShift;

        std::fill(gl.viewport.clearColour, gl.viewport.clearColour + 3, 0.0f);
        gl.viewport.clearColour[3] = 1.0f;
        auto view = slSubmit_View();
        slScene* views[1] = {view.get()};
        slParticleRender::FrameStart();
        const uint32_t jobsBefore = slParticleRender::GetRenderJobCount();
        gl.Device()->BeginScene();
        system.SubmitForRender(views, 1, 1.0f);
        // One entry for the instance; the reference draws it again.
        EXPECT_EQ(slParticleRender::GetEntryCount(), 1);
        EXPECT_EQ(slParticleRender::GetRenderJobCount() - jobsBefore, 1u);
        EXPECT_EQ(view->GetPhase(3)->GetCount(), 2u);
        EXPECT_NE(instance->GetFlags() & slEffectInstanceFlag_Visible, 0u);
        pmMatrixStack_PushIdentity();
        for (int32_t p = 0; p < 32; ++p)
            view->RenderPhase(p);
        pmMatrixStack_PopMatrix();
        view->ClearPhases();
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        std::vector<uint8_t> frame(kslSubmitSize * kslSubmitSize * 4);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kslSubmitSize, kslSubmitSize, frame.data()));
        gl.Device()->EndScene(1);
        EXPECT_TRUE(pmScreenshot_WriteFiles((folder / "sl_particle_submit").string().c_str(), frame.data(), kslSubmitSize,
                                            kslSubmitSize));

        // Against the plain loop, ±2 a channel; pixels whose centres lie on a square's edge may
        // fall either way.
        const std::vector<float> want = slSubmit_Reference(emitter->GetGroup(), {0.0f, kslSubmitShift});
        int32_t wrong = 0, lit = 0;
        for (uint32_t y = 0; y < kslSubmitSize; ++y)
            for (uint32_t x = 0; x < kslSubmitSize; ++x)
            {
                bool off = false;
                for (int k = 0; k < 3; ++k)
                {
                    const float got = frame[(y * kslSubmitSize + x) * 4 + size_t(k)];
                    off = off || std::fabs(got - want[(y * kslSubmitSize + x) * 3 + size_t(k)] * 255.0f) > 2.0f;
                }
                lit += frame[(y * kslSubmitSize + x) * 4] > 0 ? 1 : 0;
                wrong += off ? 1 : 0;
            }
        EXPECT_GT(lit, 200);
        EXPECT_LE(wrong, 16) << "of " << lit << " lit pixels";

        // The next frame without a submission draws nothing of the old entry.
        slParticleRender::FrameStart();
        const uint32_t before = slParticleRender::GetEntryCount();
        emitter->Render(maMatrix4x4_Identity);
        EXPECT_EQ(before, 0u);
        system.DestroyReference(reference);
    }
    slParticleRender::Shutdown();
    pmTexture_Destroy(white);
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}

// Rain's way of running an effect: emitters made outside the schedule, attached at cell offsets,
// one of them disabled. The effect system spawns and moves the enabled ones, the view draws
// them with the effect's own emitter, and the frame matches the plain loop of their particles
// (at most 1 % of the pixels off by more than 16); the disabled one draws nothing.
TEST(SlParticleSubmitGL, EmittersAttachedOutsideTheScheduleAreDrawnWithTheirEffect)
{
    constexpr uint32_t kWidth = 320, kHeight = 180;
    const std::filesystem::path folder = std::filesystem::current_path();
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
    pmTexture* white = pmTexture_Create2D("particle white", 1, 1, 1, 1);
    ASSERT_NE(white, nullptr);
    const uint32_t texel = 0xFFFFFFFFu;
    ASSERT_EQ(pmTexture_FillFromRGBA(white, &texel), 1);
    // Orthographic, 16 pixels a unit: x in [-10, 10], y in [-5.625, 5.625].
    const float sx = 2.0f * kslSubmitPixelsPerUnit / float(kWidth), sy = 2.0f * kslSubmitPixelsPerUnit / float(kHeight);
    const maMatrix4x4 projection = {{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0.5f, 1}}};
    pmViewport_SetProjectionMatrix(gl.viewport.GetViewport(), projection);

    {
        auto effect = slSubmit_SpriteEffect(white);
        auto* prototype = dynamic_cast<slParticleEmitterPrototype*>(effect->GetComponent(0));
        ASSERT_NE(prototype, nullptr);
        slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 8, 8});
        slEffectInstance* instance = system.CreateInstance(effect.get(), nullptr);
        ASSERT_NE(instance, nullptr);
        ++instance->useCount;
        slEffectScheduleItem endless = {prototype, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
        const float cells[5][2] = {{-7.0f, 2.5f}, {-3.5f, -2.5f}, {3.5f, 2.5f}, {7.0f, -2.5f}, {0.0f, 3.5f}};
        std::vector<slParticleEmitterInstance*> attached;
        for (int32_t n = 0; n < 5; ++n)
        {
            auto* emitter =
                static_cast<slParticleEmitterInstance*>(prototype->CreateComponentInstance(instance, &endless));
            ASSERT_NE(emitter, nullptr);
            maMatrix4x4 local = maMatrix4x4_Identity;
            local.m[3][0] = cells[n][0];
            local.m[3][1] = cells[n][1];
            emitter->SetLocalTransform(local);
            instance->AttachComponent(emitter, n < 4);
            attached.push_back(emitter);
        }
        for (int f = 0; f < 3; ++f)
            slTest_Frame(system, 1.0f / 30.0f);
        auto* own = dynamic_cast<slParticleEmitterInstance*>(instance->GetComponent(0));
        ASSERT_NE(own, nullptr);
        for (int32_t n = 0; n < 5; ++n)
            EXPECT_EQ(attached[size_t(n)]->GetGroup().GetCount(), n < 4 ? 12u : 0u) << n;

        std::fill(gl.viewport.clearColour, gl.viewport.clearColour + 3, 0.0f);
        gl.viewport.clearColour[3] = 1.0f;
        auto view = slSubmit_View(2.0f);
        slScene* views[1] = {view.get()};
        slParticleRender::FrameStart();
        gl.Device()->BeginScene();
        system.SubmitForRender(views, 1, 2.0f);
        // The effect's own emitter and the four enabled ones.
        EXPECT_EQ(slParticleRender::GetEntryCount(), 5);
        pmMatrixStack_PushIdentity();
        for (int32_t p = 0; p < 32; ++p)
            view->RenderPhase(p);
        pmMatrixStack_PopMatrix();
        view->ClearPhases();
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        std::vector<uint8_t> frame(kWidth * kHeight * 4);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, frame.data()));
        gl.Device()->EndScene(1);
        EXPECT_TRUE(pmScreenshot_WriteFiles((folder / "sl_particle_attached").string().c_str(), frame.data(), kWidth,
                                            kHeight));

        std::vector<float> want(kWidth * kHeight * 3, 0.0f);
        slSubmit_AddSquares(want, kWidth, kHeight, own->GetGroup(), 0.0f);
        for (int32_t n = 0; n < 4; ++n)
            slSubmit_AddSquares(want, kWidth, kHeight, attached[size_t(n)]->GetGroup(), 0.0f);
        int32_t wrong = 0, lit = 0, litWanted = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                bool off = false;
                for (int k = 0; k < 3; ++k)
                {
                    const float got = frame[(y * kWidth + x) * 4 + size_t(k)];
                    off = off || std::fabs(got - want[(y * kWidth + x) * 3 + size_t(k)] * 255.0f) > 16.0f;
                }
                lit += frame[(y * kWidth + x) * 4] > 0 ? 1 : 0;
                litWanted += want[(y * kWidth + x) * 3] > 0.0f ? 1 : 0;
                wrong += off ? 1 : 0;
            }
        EXPECT_GT(litWanted, 1000);
        EXPECT_GT(lit, 1000);
        EXPECT_LE(wrong, int32_t(kWidth * kHeight / 100)) << "of " << lit << " lit pixels";

        for (slParticleEmitterInstance* emitter : attached)
        {
            instance->DetachComponent(emitter);
            prototype->DestroyComponentInstance(emitter);
        }
        --instance->useCount;
    }
    slParticleRender::Shutdown();
    pmTexture_Destroy(white);
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}
