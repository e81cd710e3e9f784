// A fire-zone fire on the OpenGL device (EGL surfaceless, llvmpipe) at night: the fire pool starts
// the data's "firestorm_2" (of "litsmoke.sla") as a zone's fire starts it, through the particle
// effect manager, ten units above the fire; the effect system spawns its particles, the lit
// buffer is filled and the fires' draw list hands the effect to the lit path, which draws it on a
// night sky with the moon low behind the camera. The frame (96 x 96) is written as
// "test-work/fire_night.png" and compared with "reference/fire_night.png" of the effects' tests
// (TW_UPDATE_REFERENCE_IMAGES=1 writes it anew); a fire put out draws nothing once its particles
// have died.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GFX_TestDevice.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterLitInstance.h"
#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "SL_EffectInstance.h"
#include "SL_EffectTestSupport.h"
#include "TW_ReferenceImage.h"
#include "TW_TestSupport.h"

namespace firesgl
{
constexpr uint32_t kSize = 96;
// A night sky.
constexpr float kNightSky[3] = {0.01f, 0.015f, 0.04f};

const pmRenderTargetPoolEntry k_pool[] = {{kSize, kSize, 1, 11, 0}, {kSize, kSize, 1, 11, 0}};
void Pool(uint32_t, uint32_t)
{
    pmRenderTargetPool_SetEntries(k_pool, 2);
}

slPrototypeLibrary* s_library = nullptr;
slEffectPrototype* Lookup(const char* name, bool)
{
    return s_library != nullptr ? s_library->GetEffect(name, false) : nullptr;
}

// The burning fires as the fires' draw list gives them.
std::vector<slEffectInstance*> Burning()
{
    std::vector<slEffectInstance*> burning;
    gfxFires_Render([](slEffectInstance* effect, int32_t, void* context) {
        static_cast<std::vector<slEffectInstance*>*>(context)->push_back(effect);
    }, 0, &burning);
    return burning;
}

// Pixels brighter than the night sky by a clear margin.
int32_t Glowing(const std::vector<uint8_t>& rgba)
{
    int32_t glowing = 0;
    for (size_t p = 0; p + 3 < rgba.size(); p += 4)
        glowing += rgba[p] > 40 || rgba[p + 1] > 40 ? 1 : 0;
    return glowing;
}
}  // namespace firesgl

TEST(GfxFiresGL, AFireAtNightDrawsItsFirestormLitAndPutOutItFades)
{
    using namespace firesgl;
    pmRenderTargetPool_SetCreationCallback(Pool);
    {
        gfxTestGLDevice gl(kSize, kSize);
        GFX_SKIP_WITHOUT_GL(gl);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
        pmRenderTargetPool_Destroy();
        pmRenderTargetPool_Create();
        pmViewport* main = gl.viewport.GetViewport();
        ASSERT_NE(main, nullptr);
        // 90 degrees across, looking along +z.
        pmViewport_SetProjection(main, maProjection{0, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f});
        slParticleBufferManager* manager = slParticleBufferManager::GetInstance();
        ASSERT_NE(manager, nullptr);
        manager->Init(4, main);
        // The moon low behind the camera: its light travels forward and slightly down.
        manager->SetBufferLightDirection(maVector3D(0.1f, -0.2f, 0.97f));

        const std::string source = pmTestFiles::SourceData("wads/mdata/effects/litsmoke.sla");
        ASSERT_FALSE(source.empty());
        gl.Files().Write("effects/litsmoke.sla", source);
        {
            slPrototypeLibrary library;
            ASSERT_NE(library.LoadFile("effects\\litsmoke.sla", true), nullptr);
            s_library = &library;
            const slEffectSystemSettings savedSettings = gfxParticleEffectManager_Settings;
            gfxParticleEffectManager_Settings.maxEmittersPerEffect = 2;
            gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
            effects.CreateEffectSystem();
            gfxLevelEffectIdsSource ids;
            ids.lookup = &Lookup;
            gfxEffects_LoadLevelEffectIds(ids);
            ASSERT_TRUE(gfxFires_Startup());

            // A district fire 11 units below the view's centre line: its effect sits 10 above it.
            const int32_t fire = gfxFires_StartFire(maVector3D(0.0f, -11.0f, 4.5f), 0);
            ASSERT_GE(fire, 0);
            std::vector<slEffectInstance*> burning = Burning();
            ASSERT_EQ(burning.size(), 1u);
            slEffectInstance* instance = burning[0];
            ASSERT_NE(instance->GetPrototype(), nullptr);
            EXPECT_STREQ(instance->GetPrototype()->GetName(), "firestorm_2");
            const maVector3D at = gfxFires_GetFirePosition(fire);
            EXPECT_FLOAT_EQ(at.y, -1.0f);
            slEffectSystem& system = *effects.GetEffectSystem();
            for (int f = 0; f < 45; ++f)
                slTest_Frame(system, 1.0f / 30.0f);
            auto* lit = dynamic_cast<slParticleEmitterLitInstance*>(instance->GetComponent(0));
            ASSERT_NE(lit, nullptr);
            ASSERT_GT(lit->GetGroup().GetCount(), 0u);

            auto frame = [&](const char* name) {
                std::copy(kNightSky, kNightSky + 3, gl.viewport.clearColour);
                gl.viewport.clearColour[3] = 1.0f;
                slParticleRender::FrameStart();
                gl.Device()->BeginScene();
                for (slEffectInstance* effect : Burning())
                    if (auto* component = dynamic_cast<slParticleEmitterLitInstance*>(effect->GetComponent(0)))
                        component->PrepareRender(component->GetBufferWorldTransform(), false);
                manager->Update(main);
                pmViewport_BeginRender(main, 0, 1.0f, 0);
                pmMatrixStack_PushIdentity();
                for (slEffectInstance* effect : Burning())
                    if (auto* component = dynamic_cast<slParticleEmitterLitInstance*>(effect->GetComponent(0)))
                        component->Render(component->GetBufferWorldTransform());
                pmMatrixStack_PopMatrix();
                pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
                std::vector<uint8_t> rgba(kSize * kSize * 4);
                EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kSize, kSize, rgba.data()));
                pmViewport_EndRender(main);
                gl.Device()->EndScene(1);
                manager->ReleaseRenderTargets();
                const std::filesystem::path folder = twBinaryDir() + "/test-work";
                std::filesystem::create_directories(folder);
                stbi_write_png((folder / (std::string(name) + ".png")).string().c_str(), int(kSize), int(kSize), 4,
                               rgba.data(), int(kSize) * 4);
                return rgba;
            };
            const std::vector<uint8_t> night = frame("fire_night");
            const std::string reference = std::string(TW_EFFECTS_REFERENCE_DIR) + "/fire_night.png";
            if (twUpdatingReferenceImages())
                stbi_write_png(reference.c_str(), int(kSize), int(kSize), 4, night.data(), int(kSize) * 4);
            // The fire glows over a good part of the lower middle of the view, the sky stays dark.
            EXPECT_GT(Glowing(night), int32_t(kSize * kSize / 40));
            EXPECT_LT(night[0], 20) << "the sky's corner";
            const twImageComparison comparison = twCompareWithReference(night.data(), kSize, kSize, 4, reference, 8);
            EXPECT_TRUE(comparison.sameSize);
            EXPECT_GE(double(comparison.matching), 0.99 * double(comparison.total))
                << comparison.matching << " of " << comparison.total << ", PSNR " << comparison.psnr;

            // Put out, the fire leaves the draw list at once.
            gfxFires_PutOutFire(fire);
            EXPECT_TRUE(Burning().empty());
            const std::vector<uint8_t> out = frame("fire_night_out");
            EXPECT_EQ(Glowing(out), 0);

            gfxFires_Shutdown();
            effects.DestroyAllEffects();
            gfxEffects_UnloadLevelEffectIds();
            gfxParticleEffectManager_Settings = savedSettings;
            s_library = nullptr;
        }
        slParticleRender::Shutdown();
        pmShader_SetLoadHook(nullptr);
        gl.Destroy();
    }
}
