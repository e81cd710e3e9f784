// A particle buffer on the OpenGL device (EGL surfaceless): the manager gives a lit emitter's
// prototype a target from the pool, the prototype's draw lands in it cleared to grey with alpha 0
// and blended by source alpha, and the buffer's texture drawn onto the back buffer shows both.
// The frame is written as "sl_particle_buffer.png" in the working folder. A running lit emitter's
// particles go into its buffer through a copy of their material that blends by source alpha, not
// through the material's own blend, and as particles even when the emitter draws through a buffer
// itself ("sl_particle_buffer_lit.png").
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../SL_EffectTestSupport.h"
#include "GFX_TestDevice.h"
#include "Maths/MA_Projection.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterLitInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleRender.h"

namespace
{
// Side in pixels of the device, the pool's targets and the frame read back, so a buffer drawn
// kSize wide maps one texel to one pixel.
constexpr uint32_t kSize = 32;

// The vertex stage multiplies the position as a row vector, on the left of the matrix, and moves
// the colour's first component to alpha. The fragment stage multiplies that colour by the texture,
// so white vertices pass the texel through unchanged.
const char k_slBufferGLShader[] = R"(technique Default
pass P0
@vertex
#version 330 core
uniform mat4 g_pmModelView2DProj2D;
in vec4 a_position;
in vec4 a_colour;
in vec2 a_texCoord;
out vec4 v_colour;
out vec2 v_texCoord;
void main()
{
    gl_Position = vec4(a_position.xy, 0.0, 1.0) * g_pmModelView2DProj2D;
    v_colour = a_colour.yzwx;
    v_texCoord = a_texCoord;
}
@fragment
#version 330 core
uniform sampler2D m_slBufferSource;
in vec4 v_colour;
in vec2 v_texCoord;
out vec4 o_colour;
void main()
{
    o_colour = v_colour * texture(m_slBufferSource, v_texCoord);
}
)";

// Serves the text above for one shader name and hands other names to the test data hook, which the
// particle renderer's own shaders need. The size passed leaves out the string's closing zero.
char* SlBufferGLShaderHook(const char* name, const char* extension, size_t* size)
{
    if (std::string(name) != "sl_particlebuffertest")
        return pmTestDataShaderHook(name, extension, size);
    return pmTestShaderText(k_slBufferGLShader, sizeof(k_slBufferGLShader) - 1, size);
}

// Two equal entries, one for each of the default scheme's two buffers.
const pmRenderTargetPoolEntry k_slBufferPool[] = {{kSize, kSize, 1, 11, 0}, {kSize, kSize, 1, 11, 0}};
void SlBufferGLPool(uint32_t, uint32_t)
{
    pmRenderTargetPool_SetEntries(k_slBufferPool, 2);
}

// Draws the texture over the left half of whatever viewport is being rendered.
void SlBufferGLDrawLeftHalf(pmShader* shader, pmShaderSymbolId symbol, pmTexture* texture, float width)
{
    // The caller chooses the width: kSize / 2 covers the left half, and kSize covers the whole
    // viewport, which is how a finished buffer is copied to the back buffer.
    pmShaderSymbolId_SetTexture(symbol, texture);
    pmImmediate2D_SetShader(shader);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    // Six vertices make the rectangle's two triangles. When no iterator comes back, nothing is
    // written and End is not called.
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6);
    if (it != nullptr)
    {
        pmImmediate2D_WriteRect(&it->at, 0.0f, 0.0f, width, float(kSize), 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
        pmImmediate2D_End();
    }
    // Unsets the shader so that later immediate drawing does not go on using this one.
    pmImmediate2D_SetShader(nullptr);
}

// The prototype's instance is a red quad of alpha 128 over the left half of the buffer.
class slTestGLBufferPrototype : public slParticleBufferPrototype
{
public:
    // Called from the manager's Update once a buffer has been assigned. EndBufferRender runs only
    // after a successful begin, and renders counts only completed draws, so the test's check for 1
    // also proves that the begin worked.
    void RenderIntoBuffer() override
    {
        maMatrix4x4 matrix;
        if (!BeginBufferRender(&matrix))
            return;
        // No blend state is set here, so the blending the test measures is the one in force after
        // BeginBufferRender. The matrix goes unused because the rectangle is placed in pixels.
        SlBufferGLDrawLeftHalf(shader, symbol, red, float(kSize / 2));
        EndBufferRender();
        ++renders;
    }
    void GetCurrentBoundingBox(float* box) const override
    {
        // Minimum corner, then maximum corner: a cube of side 2 around the instance's origin.
        const float b[6] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        std::memcpy(box, b, sizeof(b));
    }
    // A prototype without a current instance takes no place in the manager's order and would get
    // no buffer.
    bool HasCurrentInstance() const override { return true; }

    // The test fills in these pointers before Update and destroys the shader and texture itself;
    // this class frees neither.
    pmShader* shader = nullptr;
    pmShaderSymbolId symbol = -1;
    pmTexture* red = nullptr;
    int renders = 0;
};

class slTestGLBufferInstance : public slParticleBufferInstance
{
public:
    // Row 3 holds the translation, so this puts the instance at z = 10, between the near distance
    // of 1 and the far distance of 1000.
    explicit slTestGLBufferInstance(slTestGLBufferPrototype* p) : prototype(p) { world.m[3][2] = 10.0f; }
    slParticleBufferPrototype* GetBufferPrototype() const override { return prototype; }
    const maMatrix4x4& GetBufferWorldTransform() const override { return world; }
    const maMatrix4x4& GetBufferLocalTransform() const override { return world; }
    maVector4D GetAmbientColour() const override { return maVector4D(1, 1, 1, 1); }
    maVector4D GetDiffuseColour() const override { return maVector4D(1, 1, 1, 1); }
    pmTexture* GetDiffuseToneTexture() const override { return nullptr; }

    slTestGLBufferPrototype* prototype;
    maMatrix4x4 world = maMatrix4x4_Identity;
};
}  // namespace

TEST(SlParticleBufferGL, BufferIsClearedToGreyAndBlendsWhatIsDrawnIntoIt)
{
    const std::string png = (std::filesystem::current_path() / "sl_particle_buffer").string();
    // Set before the device is made, so that the callback is in place whenever the pool is
    // created.
    pmRenderTargetPool_SetCreationCallback(SlBufferGLPool);
    {
        gfxTestGLDevice gl(kSize, kSize);
        GFX_SKIP_WITHOUT_GL(gl);
        pmShader_SetLoadHook(SlBufferGLShaderHook);
        pmViewport* main = gl.viewport.GetViewport();
        ASSERT_NE(main, nullptr);
        pmViewport_SetProjection(main, maProjection{0, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f});

        slTestGLBufferPrototype face;
        face.shader = pmShader_Load("sl_particlebuffertest");
        ASSERT_NE(face.shader, nullptr);
        face.symbol = pmShaderSymbols_GetId("m_slBufferSource");
        face.red = pmTexture_Create2D("buffer red", 1, 1, 1, 1);
        // Red sits in the top byte and alpha in the lowest.
        const uint32_t red = 0xFF000080u;  // (255, 0, 0, 128)
        ASSERT_EQ(pmTexture_FillFromRGBA(face.red, &red), 1);
        slTestGLBufferInstance instance(&face);

        slParticleBufferManager* manager = slParticleBufferManager::CreateInstance();
        // Init gives the manager its scheme and its room for sorted entries, here 4; without it an
        // Update assigns no buffer.
        manager->Init(4, main);
        manager->Register(&instance);
        gl.Device()->BeginScene();
        // Sorts the registered instances, assigns the buffers and has the prototype render into
        // its own. It draws, so it runs inside the scene.
        manager->Update(main);
        ASSERT_EQ(face.renders, 1);
        ASSERT_NE(face.assignedBuffer, nullptr);
        // The buffer has a texture only from Update until ReleaseRenderTargets, so it must be
        // copied and read back before the release below.
        pmTexture* target = face.assignedBuffer->GetTexture(0);
        ASSERT_NE(target, nullptr);

        // The whole buffer, opaque, onto the back buffer.
        pmViewport_BeginRender(main, 0, 1.0f, 0);
        // With blending off, the buffer's colours reach the back buffer as they are, whatever
        // alpha the buffer holds.
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        SlBufferGLDrawLeftHalf(face.shader, face.symbol, target, float(kSize));
        std::vector<uint8_t> frame(kSize * kSize * 4);
        // Read while the viewport is still being rendered, before EndRender.
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSize, kSize, frame.data()));
        pmViewport_EndRender(main);
        // The symbol must not keep pointing at a target that is about to go back to the pool.
        pmShaderSymbolId_SetTexture(face.symbol, nullptr);
        gl.Device()->EndScene(1);
        manager->ReleaseRenderTargets();
        EXPECT_EQ(face.assignedBuffer->GetTexture(0), nullptr);
        EXPECT_TRUE(pmScreenshot_WriteFiles(png.c_str(), frame.data(), kSize, kSize));

        // Left: red at alpha 128/255 over grey 128; right: the grey clear.
        const uint8_t* left = &frame[(16 * kSize + 4) * 4];
        // Both samples lie on row 16, four pixels in from either side: columns 4 and 28, well
        // clear of the edge at column 16.
        const uint8_t* right = &frame[(16 * kSize + kSize - 4) * 4];
        const float a = 128.0f / 255.0f;
        // a is about 0.502, so red comes to 128 + 63.75 = 191.75, and green and blue to 63.75. The
        // tolerance of 2 allows for rounding to 8 bits.
        const float blended[3] = {255.0f * a + 128.0f * (1.0f - a), 128.0f * (1.0f - a), 128.0f * (1.0f - a)};
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(float(left[c]), blended[c], 2.0f) << "left channel " << c;
            EXPECT_NEAR(float(right[c]), 128.0f, 2.0f) << "right channel " << c;
        }

        // The manager holds a plain pointer to this local instance, so it is taken off the list
        // before either of them goes.
        manager->Unregister(&instance);
        slParticleBufferManager::DestroyInstance();
        pmTexture_Destroy(face.red);
        pmShader_Destroy(face.shader);
        pmShader_SetLoadHook(nullptr);
        gl.Destroy();
    }
    pmRenderTargetPool_SetCreationCallback(nullptr);
}

namespace
{
// Finds the first module that casts to M, so a module of a class derived from M matches too. It
// returns null when there is none, and the callers below use the result unchecked.
template <class M>
M* slBufferGL_FindModule(slParticleEmitterPrototype& emitter)
{
    for (int32_t i = 0; i < emitter.GetModuleCount(); ++i)
        if (auto* module = dynamic_cast<M*>(emitter.GetModule(i)))
            return module;
    return nullptr;
}
}  // namespace

TEST(SlParticleBufferGL, ALitEmittersParticlesFillItsBufferBlendedBySourceAlpha)
{
    const std::string png = (std::filesystem::current_path() / "sl_particle_buffer_lit").string();
    pmRenderTargetPool_SetCreationCallback(SlBufferGLPool);
    {
        gfxTestGLDevice gl(kSize, kSize);
        GFX_SKIP_WITHOUT_GL(gl);
        pmShader_SetLoadHook(SlBufferGLShaderHook);
        // Starting the particle renderer also creates the buffer manager, so this test fetches the
        // instance instead of creating it, and Shutdown destroys it.
        ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
        pmViewport* main = gl.viewport.GetViewport();
        ASSERT_NE(main, nullptr);
        pmViewport_SetProjection(main, maProjection{0, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f});
        // Making the pool anew fills it from the callback's two entries before the manager's Init.
        pmRenderTargetPool_Destroy();
        pmRenderTargetPool_Create();
        slParticleBufferManager* manager = slParticleBufferManager::GetInstance();
        ASSERT_NE(manager, nullptr);
        manager->Init(4, main);

        pmTexture* white = pmTexture_Create2D("lit white", 1, 1, 1, 1);
        const uint32_t texel = 0xFFFFFFFFu;
        ASSERT_EQ(pmTexture_FillFromRGBA(white, &texel), 1);
        pmShader* copyShader = pmShader_Load("sl_particlebuffertest");
        ASSERT_NE(copyShader, nullptr);
        const pmShaderSymbolId copySymbol = pmShaderSymbols_GetId("m_slBufferSource");

        // One large red sprite of alpha 0.5 whose own material is opaque: drawn with it, the
        // buffer would show pure red; blended by source alpha over the grey clear, half of each.
        {
            slEffectPrototype effect(nullptr);
            effect.SetName("litbuffer");
            auto* emitter = new slParticleEmitterLitPrototype();
            emitter->SetName("lit");
            emitter->SetParticleDataType(slParticleDataType_Sprite);
            emitter->maxParticles = 1;
            emitter->ReserveModules(4);
            // These ids have to include the lifetime, size and colour modules, because the setters
            // below are called straight on what the search finds.
            for (uint32_t id : {0u, 1u, 2u, 5u})
                slCreateParticleModuleByClassID(emitter, id);
            // Equal minimum and maximum leave no random spread in lifetime, size or colour. Ten
            // seconds far outlasts the three frames of 1/30 s, so the particle is still alive when
            // it is drawn.
            slBufferGL_FindModule<slParticleModuleLifetime>(*emitter)->SetLifetimeMin(10.0f);
            slBufferGL_FindModule<slParticleModuleLifetime>(*emitter)->SetLifetimeMax(10.0f);
            slBufferGL_FindModule<slParticleModuleSize>(*emitter)->SetSizeMin(maVector3D(50.0f, 50.0f, 50.0f));
            slBufferGL_FindModule<slParticleModuleSize>(*emitter)->SetSizeMax(maVector3D(50.0f, 50.0f, 50.0f));
            slBufferGL_FindModule<slParticleModuleColor>(*emitter)->SetColorMin(maVector4D(1.0f, 0.0f, 0.0f, 0.5f));
            slBufferGL_FindModule<slParticleModuleColor>(*emitter)->SetColorMax(maVector4D(1.0f, 0.0f, 0.0f, 0.5f));
            // The modules get their values before Finalise, and the material is fetched after it.
            emitter->Finalise();
            slMaterial* material = emitter->GetMaterial();
            ASSERT_NE(material, nullptr);
            material->SetBlendMode(slMaterialBlend_Opaque);
            // A white texture leaves the particle's own colour as the only source of red and of
            // alpha 0.5.
            material->SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), white);
            effect.AddComponent(emitter);
            slEffectScheduleItem& item = effect.GetSchedule().AddItem();
            item = {emitter, 0.0f, 0.0f, slEffectScheduleItem_Infinite};

            // Declared after the effect and so destroyed before it: the effect outlives the system
            // that runs its instance.
            slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 8, 8});
            slEffectInstance* instance = system.CreateInstance(&effect, nullptr);
            ASSERT_NE(instance, nullptr);
            instance->SetPosition(0.0f, 0.0f, 10.0f);
            for (int f = 0; f < 3; ++f)
                slTest_Frame(system, 1.0f / 30.0f);
            // Made without a shared instance: the first lit instance is the primary and draws
            // through a buffer itself.
            auto* lit = dynamic_cast<slParticleEmitterLitInstance*>(instance->GetComponent(0));
            ASSERT_NE(lit, nullptr);
            ASSERT_EQ(emitter->GetPrimaryInstance(), lit);
            // The lit instance has put itself on the manager's list, so the test makes no Register
            // call.
            ASSERT_TRUE(lit->IsBufferRegistered());
            ASSERT_EQ(lit->GetGroup().GetCount(), 1u);

            slParticleRender::FrameStart();
            gl.Device()->BeginScene();
            // The particles are prepared before Update, since it is Update that has the emitter's
            // prototype render them into the buffer.
            lit->PrepareRender(lit->GetBufferWorldTransform(), false);
            manager->Update(main);
            ASSERT_NE(emitter->assignedBuffer, nullptr);
            pmTexture* target = emitter->assignedBuffer->GetTexture(0);
            ASSERT_NE(target, nullptr);

            pmViewport_BeginRender(main, 0, 1.0f, 0);
            pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
            pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
            pmRasteriserState_Set(&pmRasteriserState_CullNone);
            // Copies the whole buffer to the back buffer with the plain test shader, so that the
            // pixels read are the buffer's own.
            SlBufferGLDrawLeftHalf(copyShader, copySymbol, target, float(kSize));
            std::vector<uint8_t> frame(kSize * kSize * 4);
            ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSize, kSize, frame.data()));
            pmViewport_EndRender(main);
            pmShaderSymbolId_SetTexture(copySymbol, nullptr);
            gl.Device()->EndScene(1);
            manager->ReleaseRenderTargets();
            EXPECT_TRUE(pmScreenshot_WriteFiles(png.c_str(), frame.data(), kSize, kSize));

            // Row 16, column 16, at byte (16 * 32 + 16) * 4 = 2112.
            const uint8_t* centre = &frame[(kSize / 2 * kSize + kSize / 2) * 4];
            // Expects 191.5, 64 and 64. Drawn with the material's opaque blend the pixel would be
            // 255, 0, 0, far outside the tolerance of 3.
            const float want[3] = {255.0f * 0.5f + 128.0f * 0.5f, 128.0f * 0.5f, 128.0f * 0.5f};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(float(centre[c]), want[c], 3.0f) << "channel " << c;
            // The material itself is left as it was.
            EXPECT_EQ(material->GetBlendMode(), uint32_t(slMaterialBlend_Opaque));
            // Released while the system and the effect are still alive, with a few more frames run
            // before the block destroys both.
            system.ReleaseInstance(instance);
            for (int f = 0; f < 3; ++f)
                slTest_Frame(system, 1.0f / 30.0f);
        }
        // The effect, whose material was given the white texture, went with the block above. The
        // texture, the shaders and the renderer go next, while the device still exists.
        pmShader_Destroy(copyShader);
        pmTexture_Destroy(white);
        slParticleRender::Shutdown();
        pmShader_SetLoadHook(nullptr);
        gl.Destroy();
    }
    pmRenderTargetPool_SetCreationCallback(nullptr);
}
