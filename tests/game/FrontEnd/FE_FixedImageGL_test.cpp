// The fixed-image screen on the headless GL device: the data's demo page (a vertical gradient
// from 0x203060 at the top to black at the bottom), loaded by name from the data root, fills the
// whole frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontEnd/Screens/FE_FixedImageScreen.h"
#include "GFX_TestDevice.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"

TEST(FeFixedImageGL, TheImageFillsTheFrame)
{
    constexpr uint32_t kWidth = 160;
    constexpr uint32_t kHeight = 90;
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    const std::string image = twReadFile(twBinaryDir() + "/data/textures/legal_notice.dds");
    ASSERT_FALSE(image.empty());
    gl.Files().Write("textures/legal_notice.dds", image);
    pmShader_SetLoadHook(pmTestDataShaderHook);

    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0xAB);
    bool read = false;
    {
        muloFixedImageScreen screen(nullptr, "textures/legal_notice", "goto:StartScreen", 1.0f);
        ASSERT_NE(screen.GetImage(), nullptr);
        gl.Device()->BeginScene();
        screen.Render();
        read = pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, rgba.data());
        gl.Device()->EndScene(1);
    }
    pmShader_SetLoadHook(nullptr);
    ASSERT_TRUE(read);

    // Rows read back top first: every pixel of a row alike, the blue falling from 0x60 at the top
    // to 0 at the bottom, the red and green in step.
    auto at = [&](uint32_t x, uint32_t y) { return &rgba[(size_t(y) * kWidth + x) * 4]; };
    const struct
    {
        uint32_t y;
        int rgb[3];
    } rows[] = {{0, {0x20, 0x30, 0x60}}, {kHeight / 2, {0x10, 0x18, 0x30}}, {kHeight - 1, {0, 0, 0}}};
    for (const auto& row : rows)
        for (const uint32_t x : {0u, kWidth / 2, kWidth - 1})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(at(x, row.y)[c]), row.rgb[c], 6) << "(" << x << ", " << row.y << ") channel " << c;
}
