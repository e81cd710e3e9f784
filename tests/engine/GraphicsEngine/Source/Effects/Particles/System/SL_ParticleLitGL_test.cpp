// The lit emitters' lighting pass on the OpenGL device (EGL surfaceless, llvmpipe): the renderer's
// start-up loads the two lighting shaders (compiled and linked), the point-light map and the
// quad's declaration; a buffer holding flat grey particles is drawn back on its quad lit by the
// ambient colour alone, then by a light straight at it, and nothing outside the quad is touched.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "GFX_TestDevice.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_Viewport.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterLitInstance.h"
#include "Particles/System/SL_ParticleRender.h"

namespace
{
constexpr uint32_t kslLitSize = 64;
// Orthographic: x and y in [-2, 2], z from -5 to 5 into depth 0 to 1 (16 pixels a unit).
const maMatrix4x4 k_slLitProjection = {{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0.5f, 1}}};

std::vector<pmRenderTargetPoolEntry> s_litPool;
void slLitTest_Pool(uint32_t, uint32_t)
{
    pmRenderTargetPool_SetEntries(s_litPool.data(), int32_t(s_litPool.size()));
}

class slLitTestFace : public slParticleBufferPrototype
{
public:
    void RenderIntoBuffer() override {}
    void GetCurrentBoundingBox(float* box) const override { std::memset(box, 0, 6 * sizeof(float)); }
    bool HasCurrentInstance() const override { return true; }
};

class slLitTestInstance : public slParticleBufferInstance
{
public:
    slParticleBufferPrototype* GetBufferPrototype() const override { return face; }
    const maMatrix4x4& GetBufferWorldTransform() const override { return world; }
    const maMatrix4x4& GetBufferLocalTransform() const override { return world; }
    maVector4D GetAmbientColour() const override { return ambient; }
    maVector4D GetDiffuseColour() const override { return diffuse; }
    pmTexture* GetDiffuseToneTexture() const override { return nullptr; }

    slLitTestFace* face = nullptr;
    maMatrix4x4 world = maMatrix4x4_Identity;
    maVector4D ambient = maVector4D(0, 0, 0, 0);
    maVector4D diffuse = maVector4D(0, 0, 0, 0);
};
}  // namespace

TEST(SlParticleLitGL, LightingPassDrawsTheBufferOnItsQuadLit)
{
    gfxTestGLDevice gl(kslLitSize, kslLitSize);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
    EXPECT_NE(slParticleEmitterLitInstance::GetDirectionalLightShader(), nullptr);
    EXPECT_NE(slParticleEmitterLitInstance::GetPointLightShader(), nullptr);
    EXPECT_NE(slParticleEmitterLitInstance::GetPointLightMap(), nullptr);
    ASSERT_NE(slParticleEmitterLitInstance::GetQuadDecl(), nullptr);

    // A pool of one buffer-sized target in place of the device's.
    s_litPool = {{kslLitSize, kslLitSize, 1, 11, 0}};
    pmRenderTargetPool_Destroy();
    pmRenderTargetPool_SetCreationCallback(slLitTest_Pool);
    pmRenderTargetPool_Create();
    pmViewport_SetProjectionMatrix(gl.viewport.GetViewport(), k_slLitProjection);
    {
        slParticleBuffer buffer;
        pmTargetParameters params = {};
        params.width = kslLitSize;
        params.height = kslLitSize;
        params.colourCount = 1;
        params.colourFormats[0] = 11;
        for (int i = 1; i < 4; ++i)
            params.colourFormats[i] = pmTextureFormat_None;
        params.depthFormat = pmTextureFormat_None;
        ASSERT_TRUE(buffer.Create(params));
        buffer.AcquireRenderTargets();
        ASSERT_NE(buffer.GetTexture(0), nullptr);
        // Flat particles covering the whole buffer: grey normals, full coverage.
        pmViewport_SetClearColor(buffer.GetViewport(), 0.5f, 0.5f, 0.5f, 1.0f);
        pmViewport_BeginRender(buffer.GetViewport(), pmClear_All, 1.0f, 0);
        pmViewport_EndRender(buffer.GetViewport());

        // The quad spans x and y in [-1, 1] around the instance at the origin.
        slLitTestFace face;
        face.assignedBuffer = &buffer;
        face.corners[0] = maVector3D(1, 1, 0);
        face.corners[1] = maVector3D(-1, 1, 0);
        face.corners[2] = maVector3D(1, -1, 0);
        face.corners[3] = maVector3D(-1, -1, 0);
        slLitTestInstance instance;
        instance.face = &face;

        struct Case
        {
            maVector4D ambient;
            maVector4D diffuse;
            maVector3D light;
            uint8_t want[3];
        };
        const Case cases[] = {
            // No light: the ambient colour alone.
            {maVector4D(0.25f, 0.5f, 0.75f, 1.0f), maVector4D(1, 1, 1, 1), maVector3D(0, 0, 0), {64, 128, 191}},
            // A light along -z, straight at the flat normal: ambient plus diffuse.
            {maVector4D(0.25f, 0.25f, 0.25f, 1.0f), maVector4D(0.5f, 0.25f, 0.0f, 1.0f), maVector3D(0, 0, -1),
             {191, 128, 64}},
            // The light from behind: ambient only.
            {maVector4D(0.25f, 0.25f, 0.25f, 1.0f), maVector4D(0.5f, 0.25f, 0.0f, 1.0f), maVector3D(0, 0, 1),
             {64, 64, 64}},
        };
        for (const Case& c : cases)
        {
            instance.ambient = c.ambient;
            instance.diffuse = c.diffuse;
            slParticleBufferManager::GetInstance()->SetBufferLightDirection(c.light);
            std::fill(gl.viewport.clearColour, gl.viewport.clearColour + 3, 0.0f);
            gl.viewport.clearColour[3] = 1.0f;
            gl.Device()->BeginScene();
            pmMatrixStack_PushIdentity();
            slParticleEmitterLitInstance::DrawBufferQuad(instance);
            pmMatrixStack_PopMatrix();
            pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
            std::vector<uint8_t> frame(kslLitSize * kslLitSize * 4);
            ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kslLitSize, kslLitSize, frame.data()));
            gl.Device()->EndScene(1);
            const uint8_t* centre = &frame[(32 * kslLitSize + 32) * 4];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(centre[k], c.want[k], 2) << "channel " << k;
            // Outside the quad (pixels 16 to 48) nothing is drawn.
            for (uint32_t at : {4u, 10u, 54u, 60u})
            {
                const uint8_t* outside = &frame[(at * kslLitSize + at) * 4];
                EXPECT_EQ(outside[0] + outside[1] + outside[2], 0) << at;
            }
        }
        // Without a buffer this frame nothing is drawn at all.
        face.assignedBuffer = nullptr;
        gl.Device()->BeginScene();
        slParticleEmitterLitInstance::DrawBufferQuad(instance);
        std::vector<uint8_t> frame(kslLitSize * kslLitSize * 4);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kslLitSize, kslLitSize, frame.data()));
        gl.Device()->EndScene(1);
        EXPECT_EQ(frame[(32 * kslLitSize + 32) * 4], 0);
        buffer.Destroy();
    }
    pmRenderTargetPool_Destroy();
    pmRenderTargetPool_SetCreationCallback(nullptr);
    slParticleRender::Shutdown();
    EXPECT_EQ(slParticleEmitterLitInstance::GetDirectionalLightShader(), nullptr);
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}
