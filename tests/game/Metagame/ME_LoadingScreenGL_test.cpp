// A loading frame on the headless GL device (640 x 360), read back and kept as a PNG in the test
// work folder ("loadingscreen_<case>.png"): the phase lines from (64, 64) in the data's TNR22
// font outside retail runs, none in a retail run.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <string>
#include <vector>

#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Metagame/InGame/ME_InGameFlowLoadingScreen.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "TW_ScreenWords.h"
#include "TW_TestSupport.h"
#include "Utility/EN_Environment.h"

namespace
{
constexpr uint32_t kLsWidth = 640;
constexpr uint32_t kLsHeight = 360;

// The command line of a run, put back as it was afterwards.
class LsCommandLine
{
public:
    explicit LsCommandLine(std::vector<std::string> arguments) : m_arguments(std::move(arguments))
    {
        enEnvironment* saved = enEnvironment_GetInstance();
        m_savedArgc = saved != nullptr ? saved->GetArgumentCount() : 0;
        m_savedArgv = saved != nullptr ? saved->GetArguments() : nullptr;
        m_arguments.insert(m_arguments.begin(), "/opt/tw/tarnwing");
        for (std::string& a : m_arguments)
            m_pointers.push_back(a.data());
        m_pointers.push_back(nullptr);
        enEnvironment_Delete();
        enEnvironment_Create(int32_t(m_arguments.size()), m_pointers.data())->SetLoggingForced(true);
    }
    ~LsCommandLine()
    {
        enEnvironment_Delete();
        if (m_savedArgv != nullptr)
            enEnvironment_Create(m_savedArgc, m_savedArgv)->SetLoggingForced(true);
    }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers;
    int32_t m_savedArgc = 0;
    char** m_savedArgv = nullptr;
};

// Lit pixels (any channel above 128) of the read-back frame (top row first) in the rectangle.
int LsLitPixels(const std::vector<uint8_t>& rgba, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    int lit = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * kLsWidth + x) * 4];
            lit += (p[0] > 128 || p[1] > 128 || p[2] > 128) ? 1 : 0;
        }
    return lit;
}
}  // namespace

TEST(MeLoadingScreenGL, PhaseLinesAreDrawnFromTheCornerOutsideRetailRuns)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        bool lines;
    };
    const Case cases[] = {{"trace", {"-serve", "-trace"}, true}, {"retail", {"-serve", "-forceretail"}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LsCommandLine commandLine(c.arguments);
        ASSERT_EQ(enEnvironment_IsRetail(), !c.lines);
        gfxTestGLDevice gl(kLsWidth, kLsHeight);
        GFX_SKIP_WITHOUT_GL(gl);
        pmFont_StartupManagedFonts();
        pmFont* loaded = gl.Files().LoadDataFont();
        ASSERT_NE(loaded, nullptr);
        pmFont_ManageFont(loaded, "TNR22");
        std::vector<uint8_t> rgba(size_t(kLsWidth) * kLsHeight * 4);
        {
            gfxLoadingScreen screen(false);
            screen.Start(0.0);
            screen.Begin(0);
            screen.BeginStep("Initializing GFX_PlanetEnvironment", 1.0);
            screen.BeginStep("Loading terrain", 2.5);
            screen.BeginStep("Loading sounds", 3.0);
            screen.Draw();
            ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kLsWidth, kLsHeight, rgba.data()));
        }
        stbi_write_png((twBinaryDir() + "/test-work/loadingscreen_" + c.name + ".png").c_str(), int(kLsWidth),
                       int(kLsHeight), 4, rgba.data(), int(kLsWidth) * 4);
        // Three lines 20 pixels apart from (64, 64); nothing else on the black frame.
        const int firstLine = LsLitPixels(rgba, 64, 40, 400, 70);
        const int lastLine = LsLitPixels(rgba, 64, 80, 400, 110);
        const int elsewhere = LsLitPixels(rgba, 0, 130, kLsWidth, kLsHeight) + LsLitPixels(rgba, 0, 0, 60, 130);
        if (c.lines)
        {
            EXPECT_GT(firstLine, 40);
            EXPECT_GT(lastLine, 40);
            // The lines read as the steps with the seconds of those that ended.
            std::vector<uint8_t> rgb;
            for (size_t p = 0; p < rgba.size(); p += 4)
                rgb.insert(rgb.end(), rgba.begin() + std::ptrdiff_t(p), rgba.begin() + std::ptrdiff_t(p + 3));
            std::string error;
            const std::string read =
                twReadScreenWords(rgb.data(), int(kLsWidth), int(kLsHeight), {56, 36, 420, 116}, 3, "eng", error);
            EXPECT_EQ(error, "");
            EXPECT_TRUE(twScreenWordsMatch(read, "Initializing 1.5 secs Loading terrain 0.5 secs Loading sounds"))
                << read;
        }
        else
            EXPECT_EQ(firstLine + lastLine, 0);
        EXPECT_EQ(elsewhere, 0);
        pmFont_UnmanageFont("TNR22");
        pmFont_ShutdownManagedFonts();
    }
}
