// The data's lit smoke ("deadstatesmokesmall" of "litsmoke.sla", the smoke over a crashed
// plane) through the whole lit path on the OpenGL device (EGL surfaceless, llvmpipe): the effect
// system spawns its particles (in world space), the buffer manager fits a camera around them and
// fills a buffer with them, and the lighting pass draws the buffer back lit on its quad, at the
// first instance's place and at a second instance's. The frame (96 x 96, a
// dark sky) is written as "test-work/lit_smoke.png" and compared with the reference picture
// "reference/lit_smoke.png" beside this file (TW_UPDATE_REFERENCE_IMAGES=1 writes it anew).
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GFX_TestDevice.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterLitInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "SL_EffectTestSupport.h"
#include "TW_ReferenceImage.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kLitSmokeSize = 96;
constexpr float kLitSmokeSky[3] = {0.05f, 0.06f, 0.12f};

const pmRenderTargetPoolEntry k_litSmokePool[] = {{kLitSmokeSize, kLitSmokeSize, 1, 11, 0},
                                                  {kLitSmokeSize, kLitSmokeSize, 1, 11, 0}};
void LitSmokePool(uint32_t, uint32_t)
{
    pmRenderTargetPool_SetEntries(k_litSmokePool, 2);
}
}  // namespace

TEST(GfxLitSmokeGL, TheDatasLitSmokeFillsItsBufferAndIsDrawnBackLit)
{
    pmRenderTargetPool_SetCreationCallback(LitSmokePool);
    {
        gfxTestGLDevice gl(kLitSmokeSize, kLitSmokeSize);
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
        manager->SetBufferLightDirection(maVector3D(0.3f, -0.8f, 0.5f));

        const std::string source = pmTestFiles::SourceData("wads/mdata/effects/litsmoke.sla");
        ASSERT_FALSE(source.empty());
        gl.Files().Write("effects/litsmoke.sla", source);
        {
            slPrototypeLibrary library;
            ASSERT_NE(library.LoadFile("effects\\litsmoke.sla", true), nullptr);
            slEffectPrototype* effect = library.GetEffect("deadstatesmokesmall", true);
            ASSERT_NE(effect, nullptr);
            slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 8, 8});
            // Two crash sites: the first instance is the primary and fills the buffer, the second
            // shows the same smoke at its own place.
            slEffectInstance* instance = system.CreateInstance(effect, nullptr);
            ASSERT_NE(instance, nullptr);
            instance->SetPosition(-1.3f, -1.0f, 4.5f);
            slEffectInstance* second = system.CreateInstance(effect, nullptr);
            ASSERT_NE(second, nullptr);
            second->SetPosition(1.3f, -1.0f, 4.5f);
            for (int f = 0; f < 45; ++f)
                slTest_Frame(system, 1.0f / 30.0f);
            auto* lit = dynamic_cast<slParticleEmitterLitInstance*>(instance->GetComponent(0));
            ASSERT_NE(lit, nullptr);
            auto* shown = dynamic_cast<slParticleEmitterLitInstance*>(second->GetComponent(0));
            ASSERT_NE(shown, nullptr);
            ASSERT_GT(lit->GetGroup().GetCount(), 0u);
            ASSERT_TRUE(lit->IsBufferRegistered());

            std::copy(kLitSmokeSky, kLitSmokeSky + 3, gl.viewport.clearColour);
            gl.viewport.clearColour[3] = 1.0f;
            slParticleRender::FrameStart();
            gl.Device()->BeginScene();
            lit->PrepareRender(lit->GetBufferWorldTransform(), false);
            manager->Update(main);
            const auto* prototype = static_cast<const slParticleEmitterLitPrototype*>(lit->GetLitPrototype());
            ASSERT_NE(prototype->assignedBuffer, nullptr);
            // Back on the main view (the fill rendered into the buffer's own).
            pmViewport_BeginRender(main, 0, 1.0f, 0);
            pmMatrixStack_PushIdentity();
            lit->Render(lit->GetBufferWorldTransform());
            shown->Render(shown->GetBufferWorldTransform());
            pmMatrixStack_PopMatrix();
            pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
            std::vector<uint8_t> frame(kLitSmokeSize * kLitSmokeSize * 4);
            ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kLitSmokeSize, kLitSmokeSize, frame.data()));
            pmViewport_EndRender(main);
            gl.Device()->EndScene(1);
            manager->ReleaseRenderTargets();

            const std::filesystem::path folder = twBinaryDir() + "/test-work";
            std::filesystem::create_directories(folder);
            stbi_write_png((folder / "lit_smoke.png").string().c_str(), int(kLitSmokeSize), int(kLitSmokeSize), 4,
                           frame.data(), int(kLitSmokeSize) * 4);
            const std::string reference = std::string(TW_EFFECTS_REFERENCE_DIR) + "/lit_smoke.png";
            if (twUpdatingReferenceImages())
                stbi_write_png(reference.c_str(), int(kLitSmokeSize), int(kLitSmokeSize), 4, frame.data(),
                               int(kLitSmokeSize) * 4);

            // Smoke, lighter than the sky, over a good part of each half of the view.
            int32_t smoke[2] = {0, 0};
            for (size_t p = 0; p < size_t(kLitSmokeSize) * kLitSmokeSize; ++p)
                if (frame[p * 4 + 0] > 40 && frame[p * 4 + 1] > 40)
                    ++smoke[(p % kLitSmokeSize) < kLitSmokeSize / 2 ? 0 : 1];
            for (int half = 0; half < 2; ++half)
                EXPECT_GT(smoke[half], int32_t(kLitSmokeSize * kLitSmokeSize / 80)) << half;
            const twImageComparison comparison =
                twCompareWithReference(frame.data(), kLitSmokeSize, kLitSmokeSize, 4, reference, 8);
            EXPECT_TRUE(comparison.sameSize);
            EXPECT_GE(double(comparison.matching), 0.99 * double(comparison.total))
                << comparison.matching << " of " << comparison.total << ", PSNR " << comparison.psnr;
            system.ReleaseInstance(second);
            system.ReleaseInstance(instance);
            for (int f = 0; f < 3; ++f)
                slTest_Frame(system, 1.0f / 30.0f);
        }
        slParticleRender::Shutdown();
        pmShader_SetLoadHook(nullptr);
        gl.Destroy();
    }
    pmRenderTargetPool_SetCreationCallback(nullptr);
}
