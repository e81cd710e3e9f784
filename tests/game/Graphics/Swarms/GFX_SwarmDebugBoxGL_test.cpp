// The debug-box pass on the OpenGL device (EGL surfaceless), checked by its read-back pixels.
#include <gtest/gtest.h>

#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"

TEST(gfxSwarmDebugBoxGL, ADefaultBoxAheadIsOpaqueMagentaOverTheClearColour)
{
    gfxTestGLDevice gl(64, 48);
    GFX_SKIP_WITHOUT_GL(gl);
    gl.viewport.clearColour[2] = 1.0f;
    gl.viewport.clearColour[3] = 1.0f;
    gfxSwarmDebugBoxActor actor(4);
    gfxSwarmDebugBoxActor* boxes = &actor;
    // An entity without a box of its own: a unit cube in 0xFF00FFFF, three units ahead.
    gfxSwarmDebugBoxInstance* box = boxes->GetInstance(boxes->AllocateInstance());
    box->colour = 0xFF00FFFFu;
    for (float& half : box->halfExtents)
        half = 0.5f;
    box->transform.m[3][2] = 3.0f;

    gl.Device()->BeginScene();
    EXPECT_EQ(gfxSwarmActorDebugBox_Render(actor), 1);
    gl.Device()->EndScene(1);

    const auto rgba = [](uint32_t x, uint32_t y) {
        uint8_t p[4] = {};
        EXPECT_TRUE(pmRenderControl_ReadPixels(x, y, 1, 1, p));
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    EXPECT_EQ(rgba(32, 24), 0xFF00FFFFu);
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{63u, 0u}, std::pair{0u, 47u}, std::pair{63u, 47u}})
        EXPECT_EQ(rgba(x, y) >> 8, 0x0000FFu) << x << "," << y;
}
