// The frame's kill-zone step on the headless GL device: the ace-kill zone drawn as the group's
// extents across the view round its centroid, read back from the frame; an empty zone draws
// nothing. The frames are kept as PNGs in the test work folder ("killzone_<case>.png").
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillZone.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Metagame/InGame/ME_InGameCommon.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"

namespace
{
constexpr uint32_t kZoneWidth = 160;
constexpr uint32_t kZoneHeight = 120;

// The red pixels' count and their box (x0, y0, x1, y1) in the read-back frame.
struct RedPixels
{
    int count = 0;
    uint32_t box[4] = {kZoneWidth, kZoneHeight, 0, 0};
};

RedPixels FindRed(const std::vector<uint8_t>& rgba)
{
    RedPixels red;
    for (uint32_t y = 0; y < kZoneHeight; ++y)
        for (uint32_t x = 0; x < kZoneWidth; ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * kZoneWidth + x) * 4];
            if (p[0] < 160 || p[1] > 96 || p[2] > 96)
                continue;
            ++red.count;
            red.box[0] = std::min(red.box[0], x);
            red.box[1] = std::min(red.box[1], y);
            red.box[2] = std::max(red.box[2], x);
            red.box[3] = std::max(red.box[3], y);
        }
    return red;
}
} // namespace

TEST(meKillZonesGL, TheAceKillZoneIsDrawnAsItsGroupsExtentsAndAnEmptyZoneDrawsNothing)
{
    gfxTestGLDevice gl(kZoneWidth, kZoneHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    gl.viewport.clearColour[2] = 1.0f;
    gl.viewport.clearColour[3] = 1.0f;

    struct Case
    {
        const char* name;
        bool inRange;
        float horizontal, vertical;
        int shapes;
    };
    // Twenty units ahead: a wide group, a tall one, and no aircraft in range at all.
    const Case cases[] = {{"wide", true, 6.0f, 2.0f, 1}, {"tall", true, 2.0f, 6.0f, 1}, {"empty", false, 6.0f, 2.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aiAceKillZone zone;
        if (c.inRange)
            zone.inRange.push_back(3);
        zone.centroid = maVector3D(0.0f, 0.0f, 20.0f);
        zone.horizontalExtent = c.horizontal;
        zone.verticalExtent = c.vertical;
        gl.Device()->BeginScene();
        // Without an entity manager the members have no boxes: the ellipse alone.
        EXPECT_EQ(meInGameCommon_DrawAceKillZone(zone, maMatrix4x4_Identity), c.shapes);
        gl.Device()->EndScene(1);
        std::vector<uint8_t> rgba(size_t(kZoneWidth) * kZoneHeight * 4);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kZoneWidth, kZoneHeight, rgba.data()));
        stbi_write_png((std::string("killzone_") + c.name + ".png").c_str(), int(kZoneWidth), int(kZoneHeight), 4,
                       rgba.data(), int(kZoneWidth) * 4);
        const RedPixels red = FindRed(rgba);
        if (!c.inRange)
        {
            EXPECT_EQ(red.count, 0);
            continue;
        }
        ASSERT_GT(red.count, 40);
        // An outline round the screen's centre, the centre itself the clear colour.
        const uint8_t* centre = &rgba[(size_t(kZoneHeight / 2) * kZoneWidth + kZoneWidth / 2) * 4];
        EXPECT_LT(centre[0], 64);
        EXPECT_GT(centre[2], 192);
        EXPECT_NEAR(double(red.box[0] + red.box[2]) * 0.5, kZoneWidth / 2.0, 2.0);
        EXPECT_NEAR(double(red.box[1] + red.box[3]) * 0.5, kZoneHeight / 2.0, 2.0);
        const uint32_t wide = red.box[2] - red.box[0], high = red.box[3] - red.box[1];
        // The extents' ratio of three shows in the outline's box, along the axis it belongs to.
        if (c.horizontal > c.vertical)
            EXPECT_GT(wide, 2 * high) << wide << " x " << high;
        else
            EXPECT_GT(high, 2 * wide) << wide << " x " << high;
    }
}
