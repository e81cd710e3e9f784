// The load screen's legal screen on the headless GL device: the picture fills the largest 16:9
// area centred in the viewport (bands above and below on a 4:3 viewport, at the sides on a wider
// one) and leaves the rest as cleared; no picture, or one without pixels, draws nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Core/CO_Display.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "PM_RenderControl.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

namespace
{
struct SplashFrame
{
    uint32_t width = 0;
    std::vector<uint8_t> rgba;
    // Whether the pixel is the colour (0xRRGGBB) within the tolerance on each channel.
    bool Near(uint32_t x, uint32_t y, uint32_t colour, int tolerance) const
    {
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        const int want[3] = {int(colour >> 16) & 0xff, int(colour >> 8) & 0xff, int(colour) & 0xff};
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(int(p[channel]) - want[channel]) > tolerance)
                return false;
        return true;
    }
    bool Black(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
};
}  // namespace

TEST(CoDisplaySplashGL, TheLegalScreenFillsTheLargestCentredWidescreenArea)
{
    // The sell screens' publisher picture: a gradient from 0xE0A040 at its top to 0x603010 at
    // its bottom.
    const std::string picture = twReadFile(twBinaryDir() + "/data/textures/sellscreen_publisher.dds");
    ASSERT_FALSE(picture.empty());
    struct Case
    {
        uint32_t width, height;
        uint32_t x0, y0, x1, y1;  // the picture's area
    };
    const Case cases[] = {{320, 240, 0, 30, 320, 210}, {480, 180, 80, 0, 400, 180}, {320, 180, 0, 0, 320, 180}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        gfxTestGLDevice gl(c.width, c.height);
        GFX_SKIP_WITHOUT_GL(gl);
        gl.viewport.clearColour[0] = gl.viewport.clearColour[1] = gl.viewport.clearColour[2] = 0.0f;
        gl.viewport.clearColour[3] = 1.0f;
        pmTexture* splash = pmTexture_CreateFromMemory("splash", picture.data(), picture.size());
        ASSERT_NE(splash, nullptr);
        ASSERT_TRUE(pmTexture_IsGood(splash));
        SplashFrame frame{c.width, std::vector<uint8_t>(size_t(c.width) * c.height * 4)};
        gl.Device()->BeginScene();
        EXPECT_TRUE(coDisplay_DrawSplash(splash));
        gl.Device()->EndScene(1);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, c.width, c.height, frame.rgba.data()));
        const uint32_t middle = (c.x0 + c.x1) / 2;
        for (uint32_t x : {c.x0 + 1, middle, c.x1 - 2})
        {
            EXPECT_TRUE(frame.Near(x, c.y0 + 1, 0xE0A040, 14)) << x;
            EXPECT_TRUE(frame.Near(x, c.y1 - 2, 0x603010, 14)) << x;
        }
        // Outside the area the clear colour stays.
        if (c.y0 > 0)
        {
            EXPECT_TRUE(frame.Black(middle, c.y0 - 2));
            EXPECT_TRUE(frame.Black(middle, c.y1 + 1));
        }
        if (c.x0 > 0)
        {
            EXPECT_TRUE(frame.Black(c.x0 - 2, c.height / 2));
            EXPECT_TRUE(frame.Black(c.x1 + 1, c.height / 2));
        }
        pmTexture_Destroy(splash);
    }
}

TEST(CoDisplaySplashGL, NoPictureOrAPictureWithoutPixelsDrawsNothing)
{
    gfxTestGLDevice gl(320, 180);
    GFX_SKIP_WITHOUT_GL(gl);
    gl.viewport.clearColour[0] = gl.viewport.clearColour[1] = gl.viewport.clearColour[2] = 0.0f;
    gl.viewport.clearColour[3] = 1.0f;
    pmTexture* empty = pmTexture_CreateNamed("legalscreen_nowhere");
    SplashFrame frame{320, std::vector<uint8_t>(size_t(320) * 180 * 4)};
    gl.Device()->BeginScene();
    EXPECT_FALSE(coDisplay_DrawSplash(nullptr));
    EXPECT_FALSE(coDisplay_DrawSplash(empty));
    gl.Device()->EndScene(1);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, 320, 180, frame.rgba.data()));
    for (uint32_t y : {1u, 90u, 178u})
        for (uint32_t x : {1u, 160u, 318u})
            EXPECT_TRUE(frame.Black(x, y)) << x << "," << y;
    if (empty != nullptr)
        pmTexture_Destroy(empty);
}
