/*
 * Checks how command-line options and the saved graphics settings combine into a display mode,
 * then runs a whole display session on the null device. Both tests swap in their own arguments
 * through a scoped environment, which has to stay alive while the display code reads them. The
 * session picks the back end before start-up and sets it back to automatic after shut-down,
 * because that choice is global and later tests would inherit it.
 */
#include <gtest/gtest.h>

#include "Core/CO_Display.h"
#include "GFX_RenderDevice.h"
#include "PM_RenderControl.h"
#include "SL_Camera.h"
#include "TW_TestSupport.h"

TEST(CoDisplayMode, OptionsAndSettingsGiveTheMode)
{
    const coGraphicsSettings windowed{1280, 720, false};
    const coGraphicsSettings fullScreen{1920, 1080, true};
    // A size from the command line counts only when both -width and -height are given and both are
    // whole positive numbers: 640x with 360 leaves the settings' 1280 x 720.
    const struct
    {
        std::vector<std::string> arguments;
        coGraphicsSettings settings;
        uint32_t width, height;
        bool fullScreen, ignoreResolution;
    } cases[] = {
        {{}, windowed, 1280, 720, false, false},
        {{}, fullScreen, 1920, 1080, true, false},
        {{"-window"}, fullScreen, 1920, 1080, false, false},  // "window" wins over the settings
        {{"-window", "-fullscreen"}, windowed, 1280, 720, false, false},
        {{"-fullscreen"}, windowed, 1280, 720, true, false},
        {{"-width", "640", "-height", "360"}, windowed, 640, 360, false, false},
        {{"-width", "640"}, windowed, 1280, 720, false, false},  // alone: the settings' size
        {{"-height", "360"}, fullScreen, 1920, 1080, true, false},
        {{"-width", "abc", "-height", "360"}, windowed, 1280, 720, false, false},
        {{"-width", "0", "-height", "360"}, windowed, 1280, 720, false, false},
        {{"-width", "640x", "-height", "360"}, windowed, 1280, 720, false, false},
        {{"-width", "-5", "-height", "360"}, windowed, 1280, 720, false, false},
        {{"-forceHighResUI"}, windowed, 1280, 720, false, true},
    };
    for (const auto& c : cases)
    {
        // The program name takes index 0, so the options begin at index 1 as in a real argument
        // list.
        std::vector<std::string> arguments = {"tarnwing"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        twScopedEnvironment environment(arguments);
        twLogCapture quiet;
        const coDisplayMode mode = coDisplay_ChooseMode(c.settings);
        std::string label;
        for (const std::string& argument : c.arguments)
            label += argument + " ";
        EXPECT_EQ(mode.width, c.width) << label;
        EXPECT_EQ(mode.height, c.height) << label;
        EXPECT_EQ(mode.fullScreen, c.fullScreen) << label;
        EXPECT_EQ(mode.ignoreResolutionOnToggle, c.ignoreResolution) << label;
    }
}

TEST(CoDisplay, RunsFramesOnTheNullDeviceAndCountsThem)
{
    twScopedEnvironment environment({"tarnwing", "-window", "-width", "640", "-height", "360"});
    twLogCapture quiet;  // no start-up shaders here
    pmRenderControl_SetBackEnd(pmBackEnd_Null);
    // The settings passed are the defaults; the 640 x 360 size checked below is the one the
    // arguments ask for.
    ASSERT_TRUE(coDisplay_Startup(coGraphicsSettings{}));
    gfxRenderDevice* device = coDisplay_GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetViewportWidth(), 640u);
    EXPECT_EQ(device->GetViewportHeight(), 360u);
    ASSERT_NE(coDisplay_GetMainViewport(), nullptr);
    EXPECT_STREQ(coDisplay_GetMainViewport()->GetName(), "Default");
    EXPECT_FALSE(pmRenderControl_IsFullScreen());
    // Camera 0 exists before the main viewport and drives it.
    ASSERT_EQ(slCamera_GetCount(), 1);
    const slCamera* camera = slCamera_Get(0);
    EXPECT_EQ(camera->GetViewport(), device->GetViewport());
    EXPECT_FLOAT_EQ(camera->GetFieldOfViewDegrees(), 45.0f);
    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), 640.0f / 360.0f);
    EXPECT_EQ(camera->GetNearPlane(), 1.0f);
    EXPECT_EQ(camera->GetFarPlane(), 8000.0f);

    // Taking the count also resets it, so the two takes after the three frames give 3 and then 0.
    EXPECT_EQ(coDisplay_TakeSceneCount(), 0u);
    for (int frame = 0; frame < 3; ++frame)
    {
        coDisplay_BeginFrame();
        coDisplay_BeginFrame();  // one scene all the same
        EXPECT_FALSE(coDisplay_PumpMessages());
        coDisplay_EndFrame();
    }
    EXPECT_EQ(coDisplay_TakeSceneCount(), 3u);
    EXPECT_EQ(coDisplay_TakeSceneCount(), 0u);
    for (int frame = 0; frame < 45; ++frame)
    {
        coDisplay_BeginFrame();
        coDisplay_EndFrame(2);
    }
    // Counted as begun: the clamping is the frame statistics' business.
    EXPECT_EQ(coDisplay_TakeSceneCount(), 45u);
    // Taking the scene count does not reset the presents: 3 + 45 = 48.
    EXPECT_EQ(pmRenderControl_GetStats().presents, 48u);

    // Shut-down has to remove the camera, the device, its manager and the current render control,
    // or a later test could not start the display from nothing.
    coDisplay_Shutdown();
    EXPECT_EQ(slCamera_GetCount(), 0);
    pmRenderControl_SetBackEnd(pmBackEnd_Auto);
    EXPECT_EQ(gfxRenderDevice_Get(), nullptr);
    EXPECT_EQ(gfxRenderDeviceManager::GetInstance(), nullptr);
    EXPECT_EQ(pmRenderControl_GetCurrent(), nullptr);
}
