// The particle renderer on the OpenGL device (EGL surfaceless, llvmpipe): the nine particle
// shaders of the data compile and link, and sprites drawn through render entries with the
// data's sprite shader, a white texture and a material's blend mode match a plain-loop picture of
// the same quads (64 x 64, orthographic, 16 pixels a unit). The frames are written as
// "sl_particle_render_<case>.png" in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GFX_TestDevice.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_ParticleRenderDecl.h"
#include "SL_Material.h"

namespace
{
// The projection spans 4 units (-2 to 2) on both axes, and 4 x 16 is 64, so the size, the scale
// and the matrix below have to change together.
constexpr uint32_t kslGLSize = 64;
constexpr float kslGLPixelsPerUnit = 16.0f;
// Orthographic: x and y in [-2, 2], z from -5 to 5 into depth 0 to 1.
const maMatrix4x4 k_slProjection = {{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0.5f, 1}}};

// Centre and edge length in world units; colour is red, green, blue, alpha from 0 to 1.
struct slTestSprite
{
    float x, y, size;
    float colour[4];
};

struct slTestCase
{
    const char* name;
    uint32_t blendMode;  // the material's: 1 alpha blend, 2 additive
    // Goes to SetBlendType for the draw, while the reference picture looks only at blendMode. The
    // two must agree: true with 2, false with 1.
    bool additive;
    // One grey level from 0 to 1 for red, green and blue, used both to clear the frame and to
    // start the reference picture.
    float background;
    std::vector<slTestSprite> sprites;
    // The expected centre pixel (RGB bytes) of the first sprite, and of the overlap when there
    // are two.
    std::vector<float> centre;
};

// The plain-loop picture: each sprite's square blended over the background in order.
std::vector<float> slTest_Reference(const slTestCase& c)
{
    // Three floats a pixel from 0 to 1, with row 0 at the top.
    std::vector<float> picture(kslGLSize * kslGLSize * 3, c.background);
    for (const slTestSprite& s : c.sprites)
    {
        const float half = s.size * 0.5f * kslGLPixelsPerUnit;
        // World y points up and rows run down, so y is flipped. The sprite at (0.5, -0.5) has its
        // centre at pixel position (40, 40); with size 1.5 its half edge is 12 pixels, so it
        // covers columns and rows 28 to 51.
        const float cx = (s.x + 2.0f) * kslGLPixelsPerUnit, cy = (2.0f - s.y) * kslGLPixelsPerUnit;
        for (uint32_t y = 0; y < kslGLSize; ++y)
            for (uint32_t x = 0; x < kslGLSize; ++x)
            {
                // Tested at pixel centres, as a rasteriser does. The sprites here have edges on
                // whole pixels, so no centre falls exactly on an edge and coverage is never a
                // matter of tie rules.
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                if (std::fabs(px - cx) > half || std::fabs(py - cy) > half)
                    continue;
                for (int k = 0; k < 3; ++k)
                {
                    float& d = picture[(y * kslGLSize + x) * 3 + size_t(k)];
                    // The vertex colour is packed to bytes before it is drawn, so the reference
                    // rounds the same way: 0.5 becomes 128 / 255, not 0.5.
                    const float source = std::round(s.colour[k] * 255.0f) / 255.0f;
                    const float alpha = std::round(s.colour[3] * 255.0f) / 255.0f;
                    // Additive results stop at 1 like an 8-bit target. In the alpha case, white at
                    // 128 / 255 over a grey of 128 / 255 gives 0.502 + 0.502 x 0.498 = 0.752,
                    // about 191.7 as a byte.
                    d = c.blendMode == 2 ? std::min(1.0f, d + source * alpha) : source * alpha + d * (1.0f - alpha);
                }
            }
    }
    return picture;
}
}  // namespace

TEST(SlParticleRenderGL, ShadersLinkAndSpritesMatchAPlainLoopPicture)
{
    // The working folder, before the device's file system moves into a temporary one of its own.
    const std::filesystem::path folder = std::filesystem::current_path();
    gfxTestGLDevice gl(kslGLSize, kslGLSize);
    GFX_SKIP_WITHOUT_GL(gl);
    // Has to be in place before the startup below, which loads the shaders.
    pmShader_SetLoadHook(pmTestDataShaderHook);
    {
        twLogCapture log;
        ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
        EXPECT_EQ(log.Text().find("Couldn't load"), std::string::npos) << log.Text();
    }
    for (int32_t i = 0; i < slParticleRender::kShaderCount; ++i)
    {
        pmShader* shader = slParticleRender::GetShader(i);
        ASSERT_NE(shader, nullptr) << slParticleRender::GetShaderName(i);
        // Program 0 is never a linked program in OpenGL, so a zero here means this shader failed.
        EXPECT_NE(pmShader_GetProgram(shader, 0), 0u) << slParticleRender::GetShaderName(i) << " did not link";
    }

    pmTexture* white = pmTexture_Create2D("particle white", 1, 1, 1, 1);
    ASSERT_NE(white, nullptr);
    // All bits set is opaque white in any channel order. Multiplying by it leaves the vertex
    // colour as it is, so the picture depends on colour, coverage and blending alone.
    const uint32_t texel = 0xFFFFFFFFu;
    ASSERT_EQ(pmTexture_FillFromRGBA(white, &texel), 1);
    const pmShaderSymbolId diffuse = pmShaderSymbols_GetId("m_pmDiffuseTexture");
    pmViewport_SetProjectionMatrix(gl.viewport.GetViewport(), k_slProjection);

    // In the overlap case each 0.25 rounds to 64 / 255. The squares cover columns 20 to 35 and 28
    // to 43, so columns 28 to 35 get both and reach 128.
    const slTestCase cases[] = {
        {"additive", 2, true, 0.0f, {{0.0f, 0.0f, 1.0f, {1.0f, 0.5f, 0.0f, 1.0f}}}, {255, 128, 0}},
        {"additive_overlap", 2, true, 0.0f,
         {{-0.25f, 0.0f, 1.0f, {0.25f, 0.25f, 0.25f, 1.0f}}, {0.25f, 0.0f, 1.0f, {0.25f, 0.25f, 0.25f, 1.0f}}},
         {128, 128, 128}},
        {"alpha", 1, false, 128.0f / 255.0f, {{0.5f, -0.5f, 1.5f, {1.0f, 1.0f, 1.0f, 0.5f}}}, {191, 191, 191}},
    };
    for (const slTestCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t n = uint32_t(c.sprites.size());
        // 0xD sets bits 0, 2 and 3: position, colour and size, the three channels filled below.
        // The group and the default shader are asked for with the same flags, so data, vertex
        // layout and shader inputs match.
        slParticleRenderDecl* decl = slParticleRender_DetermineBestRenderDecl(slParticleDataType_Sprite, 0xD);
        ASSERT_NE(decl, nullptr);
        slParticleGroup group;
        ASSERT_TRUE(group.Init(0xD, n));
        group.Allocate(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const slTestSprite& s = c.sprites[i];
            auto* p = static_cast<float*>(group.GetElement(0, i));
            p[0] = s.x;
            p[1] = s.y;
            p[2] = 0.0f;
            std::copy(s.colour, s.colour + 4, static_cast<float*>(group.GetElement(2, i)));
            auto* size = static_cast<float*>(group.GetElement(3, i));
            // Only the x and y sizes are set, since the corner offsets of a sprite use no third
            // size.
            size[0] = size[1] = s.size;
        }
        slParticleRenderDecl_SetSource(decl, &group);
        slMaterial material;
        material.SetShader(slParticleRender::GetDefaultShader(slParticleDataType_Sprite, 0xD));
        material.SetBlendMode(c.blendMode);
        material.SetTexture(diffuse, white);

        // Set before BeginScene, because the reference assumes that the frame starts from this
        // grey.
        std::fill(gl.viewport.clearColour, gl.viewport.clearColour + 3, c.background);
        gl.viewport.clearColour[3] = 1.0f;
        slParticleRender::FrameStart();
        const int32_t entry = slParticleRender::CreateRenderEntry(decl, 0, n, &material, nullptr, maMatrix4x4_Identity);
        ASSERT_GE(entry, 0);
        gl.Device()->BeginScene();
        // Both sprites of the overlap case lie at z = 0, so a depth test could reject the second
        // one. With culling off as well, the winding of the quads cannot hide them either.
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        slParticleRender::SetBlendType(c.additive, true);
        // With an identity matrix on the stack, sprite positions pass through k_slProjection
        // alone, which is what the reference assumes.
        pmMatrixStack_PushIdentity();
        slParticleRender::DrawRenderEntry(entry, nullptr);
        pmMatrixStack_PopMatrix();
        // Put back to opaque so that the blend state of this case does not carry over into later
        // drawing.
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        std::vector<uint8_t> frame(kslGLSize * kslGLSize * 4);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kslGLSize, kslGLSize, frame.data()));
        gl.Device()->EndScene(1);
        // Uses the folder saved at the start, since the current path may have moved with the
        // device's file system.
        const std::string png = (folder / ("sl_particle_render_" + std::string(c.name))).string();
        EXPECT_TRUE(pmScreenshot_WriteFiles(png.c_str(), frame.data(), kslGLSize, kslGLSize));

        // Against the plain loop, ±2 a channel (rows read top-down).
        const std::vector<float> want = slTest_Reference(c);
        int32_t wrong = 0;
        for (uint32_t y = 0; y < kslGLSize; ++y)
            for (uint32_t x = 0; x < kslGLSize; ++x)
                for (int k = 0; k < 3; ++k)
                {
                    // The frame has four bytes a pixel and the reference three floats, hence the
                    // different strides; alpha is not compared.
                    const float got = frame[(y * kslGLSize + x) * 4 + size_t(k)];
                    // The count goes up only for a channel that is off by more than 2. The first
                    // five are reported one by one and the rest are only counted, so a broken
                    // picture does not flood the log.
                    if (std::fabs(got - want[(y * kslGLSize + x) * 3 + size_t(k)] * 255.0f) > 2.0f && ++wrong <= 5)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << k << ": " << got << " against "
                                      << want[(y * kslGLSize + x) * 3 + size_t(k)] * 255.0f;
                }
        EXPECT_EQ(wrong, 0);
        // The centre of the first sprite (or of the overlap).
        const float cx = n == 2 ? 0.0f : c.sprites[0].x, cy = c.sprites[0].y;
        // Checked against numbers written by hand, so a mistake shared by the renderer and the
        // reference loop still shows. For a sprite at (0, 0) this is pixel (32, 32).
        const uint32_t px = uint32_t((cx + 2.0f) * kslGLPixelsPerUnit), py = uint32_t((2.0f - cy) * kslGLPixelsPerUnit);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(float(frame[(py * kslGLSize + px) * 4 + size_t(k)]), c.centre[size_t(k)], 2.0f);
        // Released while the group it reads from is still alive; the group goes at the end of this
        // pass.
        slParticleRenderDecl_Release(decl);
    }
    // The device goes last, because shaders and textures are OpenGL objects and need its context
    // to be freed.
    slParticleRender::Shutdown();
    pmTexture_Destroy(white);
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}

namespace
{
// The callback takes no arguments and returns nothing, so it reports through these two variables.
// The test resets them before each draw.
int32_t s_slSmokeCalls = 0;
// What the callback saw bound when it ran: the smoke shader, before the entry's draw.
bool s_slSmokeShaderBound = false;
void slTest_CountSmoke()
{
    ++s_slSmokeCalls;
    s_slSmokeShaderBound = pmShader_GetCurrent() == slParticleRender::GetShader(7);
}
}  // namespace

// Entries drawn with the cloud smoke shader call the cloud-smoke callback once each before they
// draw (the smoke matches the plain loop like any sprite); entries of other shaders do not.
TEST(SlParticleRenderGL, CloudSmokeEntriesCallTheCloudSmokeCallbackBeforeTheyDraw)
{
    const std::filesystem::path folder = std::filesystem::current_path();
    gfxTestGLDevice gl(kslGLSize, kslGLSize);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
    // The rest of this test and the callback refer to the smoke shader by index 7, so its name is
    // checked first in case the order of the shaders changes.
    ASSERT_STREQ(slParticleRender::GetShaderName(7), "sl_cloudspritesmoke");
    ASSERT_NE(slParticleRender::GetShader(7), nullptr);
    pmTexture* white = pmTexture_Create2D("smoke white", 1, 1, 1, 1);
    const uint32_t texel = 0xFFFFFFFFu;
    ASSERT_EQ(pmTexture_FillFromRGBA(white, &texel), 1);
    pmViewport_SetProjectionMatrix(gl.viewport.GetViewport(), k_slProjection);
    // The sprite covers pixels 16 to 47 both ways. With alpha 1 the blend replaces the black
    // background, leaving 0.5 rounded to 128.
    const slTestCase smoke = {"smoke", 1, false, 0.0f, {{0.0f, 0.0f, 2.0f, {0.5f, 0.5f, 0.5f, 1.0f}}}, {128, 128, 128}};
    // The setter returns the callback now in force, not the previous one: the last call of this
    // test passes null and expects null back.
    EXPECT_EQ(slParticleRender::SetCloudSmokeCallback(&slTest_CountSmoke), &slTest_CountSmoke);

    slParticleRenderDecl* decl = slParticleRender_DetermineBestRenderDecl(slParticleDataType_Sprite, 0xD);
    ASSERT_NE(decl, nullptr);
    slParticleGroup group;
    ASSERT_TRUE(group.Init(0xD, 1));
    group.Allocate(1);
    const slTestSprite& s = smoke.sprites[0];
    std::fill_n(static_cast<float*>(group.GetElement(0, 0)), 3, 0.0f);
    std::copy(s.colour, s.colour + 4, static_cast<float*>(group.GetElement(2, 0)));
    auto* size = static_cast<float*>(group.GetElement(3, 0));
    size[0] = size[1] = s.size;
    slParticleRenderDecl_SetSource(decl, &group);
    // 7 draws with the smoke shader; -1 stands for the default sprite shader, the control that
    // must not call the callback. Both passes share the same declaration and group.
    for (const int32_t shader : {7, -1})
    {
        SCOPED_TRACE(shader);
        slMaterial material;
        material.SetShader(shader >= 0 ? slParticleRender::GetShader(shader)
                                       : slParticleRender::GetDefaultShader(slParticleDataType_Sprite, 0xD));
        material.SetBlendMode(smoke.blendMode);
        material.SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), white);
        // Without this reset the second pass would still see the call counted in the first.
        s_slSmokeCalls = 0;
        s_slSmokeShaderBound = false;
        std::fill(gl.viewport.clearColour, gl.viewport.clearColour + 3, 0.0f);
        gl.viewport.clearColour[3] = 1.0f;
        slParticleRender::FrameStart();
        const int32_t entry = slParticleRender::CreateRenderEntry(decl, 0, 1, &material, nullptr, maMatrix4x4_Identity);
        ASSERT_GE(entry, 0);
        gl.Device()->BeginScene();
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        slParticleRender::SetBlendType(false, true);
        pmMatrixStack_PushIdentity();
        slParticleRender::DrawRenderEntry(entry, nullptr);
        pmMatrixStack_PopMatrix();
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        std::vector<uint8_t> frame(kslGLSize * kslGLSize * 4);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kslGLSize, kslGLSize, frame.data()));
        gl.Device()->EndScene(1);
        EXPECT_EQ(s_slSmokeCalls, shader >= 0 ? 1 : 0);
        // The flag stays false in the control pass because the callback, its only writer there,
        // does not run.
        EXPECT_EQ(s_slSmokeShaderBound, shader >= 0);
        // The picture of the default sprite shader is covered by the test above, so this pass ends
        // with the callback checks.
        if (shader < 0)
            continue;
        EXPECT_TRUE(pmScreenshot_WriteFiles((folder / "sl_particle_render_smoke").string().c_str(), frame.data(),
                                            kslGLSize, kslGLSize));
        const std::vector<float> want = slTest_Reference(smoke);
        int32_t wrong = 0;
        // Both pictures are stored row by row at the same width, so one pixel index serves for
        // both.
        for (size_t i = 0; i < size_t(kslGLSize) * kslGLSize; ++i)
            for (size_t k = 0; k < 3; ++k)
                if (std::fabs(float(frame[i * 4 + k]) - want[i * 3 + k] * 255.0f) > 2.0f)
                    ++wrong;
        EXPECT_EQ(wrong, 0);
        EXPECT_NEAR(float(frame[(32 * kslGLSize + 32) * 4]), 128.0f, 2.0f);
    }
    // Cleared so that no later test in this process calls into the counter.
    EXPECT_EQ(slParticleRender::SetCloudSmokeCallback(nullptr), nullptr);
    slParticleRenderDecl_Release(decl);
    slParticleRender::Shutdown();
    pmTexture_Destroy(white);
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}
