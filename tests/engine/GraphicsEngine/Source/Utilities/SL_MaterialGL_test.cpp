// Materials on the OpenGL device (EGL surfaceless): one quad per blend mode 0-6 over a known
// background, a half-transparent source in the top row and a fully transparent one in the
// bottom row. The read-back pixels follow each mode's blend equation and alpha test; the frame
// is written as "sl_material_blend_modes.png" in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
#include "SL_Material.h"

namespace
{
const char k_slMaterialGLShader[] = R"(technique Default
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
#include "sl_alphatest.glsl"
uniform sampler2D m_slBlendSource;
in vec4 v_colour;
in vec2 v_texCoord;
out vec4 o_colour;
void main()
{
    vec4 colour = v_colour * texture(m_slBlendSource, v_texCoord);
    slAlphaTest(colour.a);
    o_colour = colour;
}
)";

// The test shader by name; included files from the data's shader folder.
char* SlMaterialGLShaderHook(const char* name, const char* extension, size_t* size)
{
    if (std::string(name) != "sl_materialblend")
        return pmTestDataShaderHook(name, extension, size);
    return pmTestShaderText(k_slMaterialGLShader, sizeof(k_slMaterialGLShader) - 1, size);
}

// Colour and alpha factors of a mode (source, destination) and its alpha test.
struct SlBlendEquation
{
    bool blend;
    int32_t source, destination, sourceAlpha, destinationAlpha;  // 0 zero, 1 one, 4 sa, 5 1 - sa
    int32_t alphaTestAbove;                                       // -1: no test; else alpha must exceed it
};
const SlBlendEquation k_slBlendEquations[7] = {
    {false, 1, 0, 1, 0, 0}, {true, 4, 5, 4, 5, 0}, {true, 1, 1, 1, 1, -1}, {true, 4, 1, 4, 1, 0},
    {true, 1, 5, 1, 5, -1}, {false, 1, 0, 1, 0, 128}, {true, 1, 5, 0, 1, -1},
};

float SlFactor(int32_t factor, float sourceAlpha)
{
    switch (factor)
    {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 4: return sourceAlpha;
    default: return 1.0f - sourceAlpha;
    }
}

// The expected pixel of a mode: source over destination (RGBA bytes).
std::vector<float> SlExpected(const SlBlendEquation& e, const uint8_t* source, const uint8_t* destination)
{
    if (e.alphaTestAbove >= 0 && int32_t(source[3]) <= e.alphaTestAbove)
        return {float(destination[0]), float(destination[1]), float(destination[2]), float(destination[3])};
    const float sa = float(source[3]) / 255.0f;
    std::vector<float> out(4);
    for (int c = 0; c < 4; ++c)
    {
        if (!e.blend)
        {
            out[size_t(c)] = float(source[c]);
            continue;
        }
        const float fs = SlFactor(c < 3 ? e.source : e.sourceAlpha, sa);
        const float fd = SlFactor(c < 3 ? e.destination : e.destinationAlpha, sa);
        out[size_t(c)] = std::min(255.0f, float(source[c]) * fs + float(destination[c]) * fd);
    }
    return out;
}
}  // namespace

TEST(SlMaterialGL, BlendModesFollowTheirEquationsOverABackground)
{
    constexpr uint32_t kWidth = 64, kHeight = 48, kColumn = 9;
    // The device's file system works in a temporary folder of its own.
    const std::string png = (std::filesystem::current_path() / "sl_material_blend_modes").string();
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    const float clear[4] = {0.25f, 0.5f, 0.75f, 0.5f};
    std::copy(clear, clear + 4, gl.viewport.clearColour);
    pmShader_SetLoadHook(SlMaterialGLShaderHook);

    // Top row: half transparent (alpha 128, which mode 5's test refuses); bottom row: fully
    // transparent, which modes 0, 1 and 3 skip.
    const uint8_t sources[2][4] = {{200, 100, 50, 128}, {40, 220, 160, 0}};
    pmTexture* textures[2];
    for (int row = 0; row < 2; ++row)
    {
        textures[row] = pmTexture_Create2D("blend source", 1, 1, 1, 1);
        ASSERT_NE(textures[row], nullptr);
        const uint8_t* s = sources[row];
        const uint32_t rgba = (uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8) | s[3];
        ASSERT_EQ(pmTexture_FillFromRGBA(textures[row], &rgba), 1);
    }
    const pmShaderSymbolId symbol = pmShaderSymbols_GetId("m_slBlendSource");

    gl.Device()->BeginScene();
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    for (uint32_t mode = 0; mode < 7; ++mode)
    {
        slMaterial material;
        material.SetShader("sl_materialblend");
        ASSERT_NE(material.GetShader(), nullptr);
        material.SetBlendMode(mode);
        for (int row = 0; row < 2; ++row)
        {
            material.SetTexture(symbol, textures[row]);
            material.Apply();
            pmImmediate2D_SetShader(material.GetShader());
            const float x = float(mode * kColumn + 1), y = float(row * 24 + 2);
            pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6);
            ASSERT_NE(it, nullptr);
            pmImmediate2D_WriteRect(&it->at, x, y, x + float(kColumn - 1), y + 20.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f,
                                    1.0f);
            pmImmediate2D_End();
        }
    }
    pmImmediate2D_SetShader(nullptr);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    std::vector<uint8_t> frame(kWidth * kHeight * 4);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, frame.data()));
    gl.Device()->EndScene(1);
    EXPECT_TRUE(pmScreenshot_WriteFiles(png.c_str(), frame.data(), kWidth, kHeight));

    const auto pixel = [&](uint32_t x, uint32_t y) { return &frame[(y * kWidth + x) * 4]; };
    const uint8_t* background = pixel(0, 12);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(background[c], clear[c] * 255.0f, 1.0f) << "background channel " << c;
    for (uint32_t mode = 0; mode < 7; ++mode)
        for (int row = 0; row < 2; ++row)
        {
            const uint8_t* got = pixel(mode * kColumn + 4, uint32_t(row * 24 + 12));
            const std::vector<float> want = SlExpected(k_slBlendEquations[mode], sources[row], background);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(float(got[c]), want[size_t(c)], 2.0f)
                    << "mode " << mode << " row " << row << " channel " << c;
        }

    for (pmTexture* texture : textures)
        pmTexture_Destroy(texture);
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
    EXPECT_EQ(pmShader_GetLoadedCount(), 0);
}
