// A loading frame on the headless GL device at 640 x 360, with the data's "TNR22" font baked by
// twfont: the phase lines start at (64, 64) in a development run ("-trace") and are not drawn in
// a retail run ("-forceretail"). Each frame is kept as a PNG in the test work folder
// ("loadingscreen_<option>.png").
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "GFX_TestDevice.h"
#include "Metagame/ME_InGameFlowLoadingScreen.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;

struct LsglBox
{
    int32_t count = 0;
    int32_t left = kWidth, top = kHeight, right = -1, bottom = -1;
};

// The bright pixels (every channel over 160) of a frame read back bottom row first, in
// top-left coordinates.
LsglBox LsglBrightPixels(const std::vector<uint8_t>& rgba)
{
    LsglBox box;
    for (int32_t row = 0; row < int32_t(kHeight); ++row)
        for (int32_t x = 0; x < int32_t(kWidth); ++x)
        {
            const uint8_t* p = &rgba[(size_t(row) * kWidth + size_t(x)) * 4];
            if (p[0] <= 160 || p[1] <= 160 || p[2] <= 160)
                continue;
            const int32_t y = int32_t(kHeight) - 1 - row;
            ++box.count;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

TEST(MeLoadingScreenGL, PhaseLinesStartAt64x64OutsideRetailRuns)
{
    struct Case
    {
        const char* option;
        bool lines;
    };
    const Case cases[] = {{"-trace", true}, {"-forceretail", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        twScopedEnvironment environment({"tarnwing", c.option});
        gfxTestGLDevice gl(kWidth, kHeight);
        ASSERT_TRUE(gl.Ready()) << "the headless GL device must start (llvmpipe)";
        const std::string fonts = std::string(fiGetRootPath()) + "/fonts";
        const std::string bake = twBinaryDir() + "/tools/twfont bake " + std::getenv("TW_SOURCE_DIR") +
                                 "/data/fonts/TNR22.font.txt " + fonts + "/TNR22.font.w32";
        ASSERT_EQ(std::system(("mkdir -p " + fonts).c_str()), 0);
        ASSERT_EQ(std::system(bake.c_str()), 0) << bake;
        pmFont_StartupManagedFonts();
        pmFont* font = pmFont_LoadFile("fonts/TNR22.font");
        ASSERT_NE(font, nullptr);
        pmFont_ManageFont(font, "TNR22");
        {
            twLogCapture log;
            gfxLoadingScreen screen(false);
            screen.Start(0.0);
            for (const char* phase : {"Create RTU Folder", "LUA", "Physics"})
                screen.BeginStep(phase, 0.5);
            // No records: the screen has nothing to show but its text.
            screen.Begin(1);
            EXPECT_EQ(screen.GetMovie(0), nullptr);

            gfxRenderDevice* device = gl.Device();
            for (float& channel : gl.viewport.clearColour)
                channel = 0.0f;
            device->BeginScene();
            screen.DrawContents(float(kWidth), float(kHeight));
            device->EndScene(1);
            std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
            ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, rgba.data()));
            stbi_write_png((twBinaryDir() + "/test-work/loadingscreen_" + (c.option + 1) + ".png").c_str(),
                           int(kWidth), int(kHeight), 4, rgba.data(), int(kWidth * 4));

            const LsglBox box = LsglBrightPixels(rgba);
            if (!c.lines)
            {
                EXPECT_EQ(box.count, 0);
            }
            else
            {
                // Three lines 20 pixels apart from the pen at (64, 64): the ink starts a few
                // pixels right of x 64 and around the first baseline, and spans the three lines.
                EXPECT_GT(box.count, 200);
                EXPECT_GE(box.left, 64);
                EXPECT_LE(box.left, 72);
                EXPECT_GE(box.top, 40);
                EXPECT_LE(box.top, 72);
                EXPECT_GE(box.bottom - box.top, 40);
                EXPECT_LE(box.bottom, 64 + 3 * 20 + 8);
                EXPECT_LT(box.right, int32_t(kWidth) / 2);
            }
        }
        pmFont_UnmanageFont("TNR22");
        pmFont_ShutdownManagedFonts();
    }
}
} // namespace
