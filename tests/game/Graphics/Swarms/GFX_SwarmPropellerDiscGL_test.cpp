// Propeller discs drawn on the headless GL device (320 x 180, kept as "propeller_discs.png" in the
// test work folder): two discs placed through the pool, one turned and opaque, one mirrored and half
// transparent, against a plain loop that fills each disc's square with its quadrant texture turned
// the same way and blends it over black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Graphics/Swarms/GFX_SwarmPropellerDraw.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "PM_DDS.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "TW_TestSupport.h"

namespace propeller_disc_gl_test
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
constexpr uint32_t kTexture = 64;
// World to clip: x / 8 across, y / 4.5 up (20 pixels a unit both ways).
constexpr float kHalfX = 8.0f;
constexpr float kHalfY = 4.5f;

const char kDiscShader[] = R"(technique Default
pass P0
@vertex
#version 330 core
in vec4 a_position;
in vec4 a_colour;
in vec2 a_texCoord;
out vec4 v_colour;
out vec2 v_texCoord;
void main()
{
    gl_Position = vec4(a_position.x / 8.0, a_position.y / 4.5, 0.0, 1.0);
    v_colour = a_colour;
    v_texCoord = a_texCoord;
}
@fragment
#version 330 core
uniform sampler2D m_pmDiffuseTexture;
in vec4 v_colour;
in vec2 v_texCoord;
out vec4 o_colour;
void main()
{
    o_colour = v_colour * texture(m_pmDiffuseTexture, v_texCoord);
}
)";

char* DiscShaderHook(const char* name, const char* extension, size_t* size)
{
    if (std::string(name) != "test_disc")
        return pmTestDataShaderHook(name, extension, size);
    return pmTestShaderText(kDiscShader, sizeof(kDiscShader) - 1, size);
}

struct Rgb
{
    int r, g, b;
};

// The quadrant colours by (u >= 0.5, v >= 0.5): red, green, blue, white.
Rgb Quadrant(float u, float v)
{
    static const Rgb colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    return colours[(u >= 0.5f ? 1 : 0) + (v >= 0.5f ? 2 : 0)];
}

// The texture read as the device does: bilinear between the four nearest texels, clamped to the edge.
void SampleLinearClamp(float u, float v, float out[3])
{
    const float x = u * kTexture - 0.5f;
    const float y = v * kTexture - 0.5f;
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float wx = x - fx;
    const float wy = y - fy;
    out[0] = out[1] = out[2] = 0.0f;
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 2; ++i)
        {
            const int32_t tx = std::clamp(int32_t(fx) + i, 0, int32_t(kTexture) - 1);
            const int32_t ty = std::clamp(int32_t(fy) + j, 0, int32_t(kTexture) - 1);
            const Rgb c = Quadrant((float(tx) + 0.5f) / kTexture, (float(ty) + 0.5f) / kTexture);
            const float w = (i == 0 ? 1.0f - wx : wx) * (j == 0 ? 1.0f - wy : wy);
            out[0] += w * float(c.r);
            out[1] += w * float(c.g);
            out[2] += w * float(c.b);
        }
}

// A 64 x 64 A8R8G8B8 image of the quadrants, row 0 at v = 0.
std::vector<uint8_t> QuadrantDds()
{
    std::vector<uint8_t> pixels(size_t(kTexture) * kTexture * 4);
    for (uint32_t y = 0; y < kTexture; ++y)
        for (uint32_t x = 0; x < kTexture; ++x)
        {
            const Rgb c = Quadrant((float(x) + 0.5f) / kTexture, (float(y) + 0.5f) / kTexture);
            uint8_t* p = &pixels[(size_t(y) * kTexture + x) * 4];
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
            p[3] = 255;
        }
    pmDdsImage image = {pmD3DFormat_A8R8G8B8, kTexture, kTexture, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    EXPECT_TRUE(pmDds_Write(image, &file));
    return file;
}

// The plain loop: each disc's square (centre O, half axes 2 x rows 0 and 1), texture coordinates
// interpolated from its quad's corners, read bilinearly and clamped, blended "alpha, one minus alpha" over black.
std::vector<float> PlainLoopDiscs(const std::vector<gfxSwarmActorPropellerDisc>& discs, const std::vector<float>& angles)
{
    std::vector<float> rgb(size_t(kWidth) * kHeight * 3, 0.0f);
    for (size_t d = 0; d < discs.size(); ++d)
    {
        const maMatrix4x4& m = discs[d].transform;
        float a = 0.0f;
        float b = 0.0f;
        gfxSwarmActorPropeller_GetTextureRotation(angles[d], &a, &b);
        gfxSwarmActorPropellerCorner corners[4];
        gfxSwarmActorPropeller_MakeQuad(discs[d], a, b, corners);
        // (x, y) = O + 2 (p row0 + q row1), solved for p and q in the xy plane.
        const float ax = 2.0f * m.m[0][0], ay = 2.0f * m.m[0][1];
        const float bx = 2.0f * m.m[1][0], by = 2.0f * m.m[1][1];
        const float det = ax * by - ay * bx;
        for (uint32_t py = 0; py < kHeight; ++py)
            for (uint32_t px = 0; px < kWidth; ++px)
            {
                const float x = ((float(px) + 0.5f) / kWidth * 2.0f - 1.0f) * kHalfX - m.m[3][0];
                const float y = (1.0f - (float(py) + 0.5f) / kHeight * 2.0f) * kHalfY - m.m[3][1];
                const float p = (x * by - y * bx) / det;
                const float q = (ax * y - ay * x) / det;
                if (p < -1.0f || p > 1.0f || q < -1.0f || q > 1.0f)
                    continue;
                const float s = (p + 1.0f) * 0.5f;
                const float t = (q + 1.0f) * 0.5f;
                const float u = (1 - s) * (1 - t) * corners[0].u + s * (1 - t) * corners[1].u +
                                (1 - s) * t * corners[2].u + s * t * corners[3].u;
                const float v = (1 - s) * (1 - t) * corners[0].v + s * (1 - t) * corners[1].v +
                                (1 - s) * t * corners[2].v + s * t * corners[3].v;
                float c[3];
                SampleLinearClamp(u, v, c);
                float* out = &rgb[(size_t(py) * kWidth + px) * 3];
                const float alpha = discs[d].alpha;
                for (int32_t k = 0; k < 3; ++k)
                    out[k] = c[k] * alpha + out[k] * (1.0f - alpha);
            }
    }
    return rgb;
}

TEST(SwarmPropellerDiscGL, PlacedDiscsDrawTheirTurnedTextureBlendedByTheirAlpha)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(DiscShaderHook);
    pmShader* shader = pmShader_Load("test_disc");
    pmShader_SetLoadHook(nullptr);
    ASSERT_NE(shader, nullptr);
    const std::vector<uint8_t> dds = QuadrantDds();
    gfxSwarmActorPropellerPrototype prototype;
    prototype.texture = pmTexture_CreateFromMemory("test_disc_texture", dds.data(), dds.size());
    ASSERT_NE(prototype.texture, nullptr);

    gfxSwarmActorPropeller_StartPool(4);
    gfxSwarmActorPropeller_InstallDraw();
    gfxSwarmActorPropeller_SetDrawShader(shader);
    gfxSwarmActorPropeller_BeginFrame();
    const uint32_t drawnBefore = gfxSwarmActorPropeller_GetDrawnCount();
    // A plane at the origin with axes 1.5 units long: each disc's square is 6 units (120 pixels).
    maMatrix4x4 plane = maMatrix4x4_Identity;
    for (int32_t k = 0; k < 3; ++k)
        plane.m[k][k] = 1.5f;
    const maVector3D hubs[2] = {maVector3D(-2.4f, 0.0f, 0.0f), maVector3D(2.4f, 0.0f, 0.0f)};
    const maVector3D forward(0.0f, 0.0f, 1.0f);
    const maVector3D backward(0.0f, 0.0f, -1.0f);
    const std::vector<float> angles = {0.7f, 2.0f};

    gl.viewport.clearColour[0] = gl.viewport.clearColour[1] = gl.viewport.clearColour[2] = 0.0f;
    gl.viewport.clearColour[3] = 1.0f;
    gfxRenderDevice* device = gl.Device();
    device->BeginScene();
    ASSERT_TRUE(gfxSwarmActorPropeller_Add(plane, &hubs[0], &forward, 1, angles[0], &prototype, 1.0f));
    ASSERT_TRUE(gfxSwarmActorPropeller_Add(plane, &hubs[1], &backward, 1, angles[1], &prototype, 0.5f));
    device->EndScene(1);
    EXPECT_EQ(gfxSwarmActorPropeller_GetDrawnCount() - drawnBefore, 2u);
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, rgba.data()));
    pmScreenshot_WriteFiles((twBinaryDir() + "/test-work/propeller_discs").c_str(), rgba.data(), kWidth, kHeight);

    ASSERT_EQ(gfxSwarmActorPropeller_GetDiscCount(), 2u);
    const std::vector<gfxSwarmActorPropellerDisc> discs(gfxSwarmActorPropeller_GetDiscs(),
                                                        gfxSwarmActorPropeller_GetDiscs() + 2);
    const std::vector<float> expected = PlainLoopDiscs(discs, angles);
    size_t off = 0;
    size_t covered = 0;
    for (size_t p = 0; p < size_t(kWidth) * kHeight; ++p)
    {
        bool bad = false;
        for (int32_t c = 0; c < 3; ++c)
            bad = bad || std::abs(int(rgba[p * 4 + c]) - int(std::lround(expected[p * 3 + c]))) > 16;
        off += bad ? 1 : 0;
        covered += expected[p * 3] + expected[p * 3 + 1] + expected[p * 3 + 2] > 0.0f ? 1 : 0;
    }
    EXPECT_GT(covered, size_t(2 * 110 * 110)) << "both squares are in the picture";
    EXPECT_LE(off, rgba.size() / 4 / 100) << "at most 1 % of pixels off by more than 16";

    gfxSwarmActorPropeller_SetDrawShader(nullptr);
    gfxSwarmActorPropeller_SetDrawHook(nullptr);
    gfxSwarmActorPropeller_Shutdown();
    pmTexture_Destroy(prototype.texture);
    pmShader_Destroy(shader);
}
}  // namespace propeller_disc_gl_test
