// A contrail drawn on the headless GL device over a grey clear and read back; the frame is kept
// as "trail_ribbon.png" in the test work folder and compared with the reference picture
// "reference/trail_ribbon.png" beside this file (TW_UPDATE_REFERENCE_IMAGES=1 writes it anew).
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>

#include <cstring>
#include <string>
#include <vector>

#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Graphics/Effects/GFX_TrailManager.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "TW_ReferenceImage.h"

namespace
{
constexpr uint32_t kTrailWidth = 256;
constexpr uint32_t kTrailHeight = 256;

// Positions straight into clip space (the trail lies in z = 0, x and y within [-1, 1]) and the
// vertex colour as it is stored: red, green, blue, alpha.
const char* const k_trailShader = R"(technique Default
pass P0
@vertex
#version 330 core
in vec4 a_position;
in vec4 a_colour;
in vec2 a_texCoord;
out vec4 v_colour;
void main()
{
    gl_Position = vec4(a_position.xy, 0.0, 1.0);
    v_colour = a_colour;
}
@fragment
#version 330 core
in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main()
{
    o_colour = v_colour;
}
)";

char* TrailShaderHook(const char* name, const char* extension, size_t* size)
{
    if (std::string(name) != "test_trail")
        return pmTestDataShaderHook(name, extension, size);
    *size = std::strlen(k_trailShader);
    char* data = new char[*size];
    std::memcpy(data, k_trailShader, *size);
    return data;
}

TEST(TrailGL, TheRibbonFollowsItsPointsAndFadesTowardTheOldest)
{
    gfxTestGLDevice gl(kTrailWidth, kTrailHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(TrailShaderHook);
    pmShader* shader = pmShader_Load("test_trail");
    pmShader_SetLoadHook(nullptr);
    ASSERT_NE(shader, nullptr);

    gfxTrailManager manager;
    gfxTrailAttributes a;
    a.Colour = 0xFF000000u; // red
    a.AlphaStart = 255.0f;
    a.AlphaEnd = 0.0f;
    a.WidthStart = 0.1f;
    a.WidthEnd = 0.1f;
    a.SegmentLengthSqr = 0.01f;
    a.LingerTime = 2.0f;
    manager.Attributes.push_back(a);
    ASSERT_TRUE(manager.Startup());
    EXPECT_TRUE(manager.HasOwnVertices());
    gfxTrailManager_StartDeviceResources(&manager);
    ASSERT_TRUE(manager.HasDeviceResources());
    // The jobs write the locked buffers' copies: no third vertex block stays in the pool.
    EXPECT_FALSE(manager.HasOwnVertices());
    manager.SetShader(shader);

    // Points every 0.15 from x = -0.8, each laid 0.15 s after the one before: the oldest have
    // the least life left.
    const float start[3] = {-0.8f, 0.0f, 0.0f};
    gfxTrail* trail = manager.CreateTrail(0, start);
    ASSERT_NE(trail, nullptr);
    for (float x = -0.65f; x < 0.86f; x += 0.15f)
    {
        trail->SetPosition(x, 0.0f, 0.0f);
        manager.Update(0.15f);
    }
    ASSERT_GE(trail->pointCount, 10);

    gl.viewport.clearColour[0] = gl.viewport.clearColour[1] = gl.viewport.clearColour[2] = 0.5f;
    gl.viewport.clearColour[3] = 1.0f;
    gfxRenderDevice* device = gl.Device();
    const float camera[3] = {0.0f, 0.0f, -10.0f};
    device->BeginScene();
    manager.BuildVertexBuffer(camera);
    manager.Render();
    device->EndScene(1);
    std::vector<uint8_t> rgba(size_t(kTrailWidth) * kTrailHeight * 4);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kTrailWidth, kTrailHeight, rgba.data()));
    stbi_write_png((twBinaryDir() + "/test-work/trail_ribbon.png").c_str(), int(kTrailWidth), int(kTrailHeight), 4,
                   rgba.data(), int(kTrailWidth * 4));
    manager.Shutdown();
    pmShader_Destroy(shader);

    const std::string reference = std::string(TW_EFFECTS_REFERENCE_DIR) + "/trail_ribbon.png";
    if (twUpdatingReferenceImages())
        stbi_write_png(reference.c_str(), int(kTrailWidth), int(kTrailHeight), 4, rgba.data(), int(kTrailWidth * 4));
    // llvmpipe rounds the blend the same way every run; a channel may move by 2 and a few edge
    // pixels by more.
    const size_t total = size_t(kTrailWidth) * kTrailHeight;
    EXPECT_GE(twCompareWithReference(rgba.data(), kTrailWidth, kTrailHeight, 4, reference, 2).matching,
              total - total / 500)
        << reference;

    auto at = [&](float x, float y) {
        const uint32_t px = uint32_t((x * 0.5f + 0.5f) * float(kTrailWidth));
        const uint32_t py = uint32_t((y * 0.5f + 0.5f) * float(kTrailHeight));
        return &rgba[(size_t(py) * kTrailWidth + px) * 4];
    };
    // Near the head: almost pure red. Toward the oldest point: red fading into the grey.
    const uint8_t* head = at(0.75f, 0.0f);
    EXPECT_GT(head[0], 220);
    EXPECT_LT(head[1], 50);
    const uint8_t* middle = at(0.0f, 0.0f);
    const uint8_t* old = at(-0.7f, 0.0f);
    EXPECT_GT(middle[0], old[0]);
    EXPECT_GT(old[1], middle[1]);
    EXPECT_GT(old[1], 40);
    // Off the strip: the clear grey, untouched.
    for (const uint8_t* p : {at(0.0f, 0.5f), at(0.0f, -0.5f), at(0.9f, 0.0f), at(-0.95f, 0.0f)})
    {
        EXPECT_NEAR(p[0], 128, 2);
        EXPECT_NEAR(p[1], 128, 2);
        EXPECT_NEAR(p[2], 128, 2);
    }
}
} // namespace
