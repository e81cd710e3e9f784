// The developer start menu drawn on the headless GL device (320 x 180) in the data's TNR22 font:
// the demo menu draws its entries above the status line; a menu file that makes no "TheScreen"
// leaves only the status line at 80 % of the height. The frames are kept as PNGs in the test work
// folder ("greenscreen_<case>.png").
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cctype>
#include <string>
#include <vector>

#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Metagame/ME_GreenScreen.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kGreenWidth = 320;
constexpr uint32_t kGreenHeight = 180;

std::string GreenLower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Lit pixels (any channel above 128) of the read-back frame in the rows y0..y1.
int GreenLitRows(const std::vector<uint8_t>& rgba, uint32_t y0, uint32_t y1)
{
    int lit = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = 0; x < kGreenWidth; ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * kGreenWidth + x) * 4];
            lit += (p[0] > 128 || p[1] > 128 || p[2] > 128) ? 1 : 0;
        }
    return lit;
}
} // namespace

TEST(meGreenScreenGL, WithoutTheScreenOnlyTheStatusLineIsDrawn)
{
    gfxTestGLDevice gl(kGreenWidth, kGreenHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmFont_StartupManagedFonts();
    pmFont* loaded = gl.Files().LoadDataFont();
    ASSERT_NE(loaded, nullptr);
    pmFont_ManageFont(loaded, "TNR22");
    const std::string rules =
        pmTestFiles::SourceData("wads/startup/feglobal/config/GreenScreenFileFormatDefinition.txt");
    ASSERT_FALSE(rules.empty());
    gl.Files().Write(GreenLower(meGreenScreen::kRuleFile), rules);

    struct Case
    {
        const char* name;
        std::string menu;
        bool made;
    };
    const Case cases[] = {
        {"demo", pmTestFiles::SourceData("wads/startup/feglobal/config/greenscreen.txt"), true},
        {"nomenu", "<fwGreenScreenMenu><initialiser>Main", false},
    };
    // The status line stands on 80 % of the height (its glyphs rise about 16 rows above it).
    const uint32_t statusTop = kGreenHeight * 8 / 10 - 24;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gl.Files().Write(GreenLower(meGreenScreen::kMenuFile), c.menu);
        std::vector<uint8_t> rgba(size_t(kGreenWidth) * kGreenHeight * 4);
        {
            meGreenScreen screen;
            ASSERT_EQ(screen.GetMenu() != nullptr, c.made);
            screen.SetStatusText(crString("Status line"));
            for (int frame = 0; frame < 2; ++frame)
            {
                gl.Device()->BeginScene();
                screen.Draw();
                gl.Device()->EndScene(1);
            }
            ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kGreenWidth, kGreenHeight, rgba.data()));
        }
        stbi_write_png((twBinaryDir() + "/test-work/greenscreen_" + c.name + ".png").c_str(), int(kGreenWidth),
                       int(kGreenHeight), 4, rgba.data(), int(kGreenWidth) * 4);
        EXPECT_GT(GreenLitRows(rgba, statusTop, kGreenHeight), 30);
        const int above = GreenLitRows(rgba, 0, statusTop);
        if (c.made)
            EXPECT_GT(above, 30);
        else
            EXPECT_EQ(above, 0);
    }
    pmFont_UnmanageFont("TNR22");
    pmFont_ShutdownManagedFonts();
}
