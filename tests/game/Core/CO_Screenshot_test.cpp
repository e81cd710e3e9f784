// The tiled screenshot's requests: "-tiledscreenshotframe N" asks the N-th drawn frame (once),
// the print-screen key the next one; bad frame numbers are refused with a warning and ask nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/CO_Screenshot.h"
#include "PM_RenderControl.h"
#include "SF_FilenameArchive.h"
#include "TW_TestSupport.h"

namespace
{
// Presents frames 1..last, and returns the frames whose drawing was asked for the tiled shot
// (frame n is drawn before it is presented).
std::vector<uint32_t> TiledFrames(uint32_t last)
{
    std::vector<uint32_t> frames;
    for (uint32_t frame = 1; frame <= last; ++frame)
    {
        if (coScreenshot_TakeTiledRequest())
            frames.push_back(frame);
        coScreenshot_OnPresented(frame);
    }
    return frames;
}
} // namespace

TEST(CoScreenshotTiled, TheOptionsFrameIsAskedForOnceAndCountsAsTaken)
{
    {
        twScopedEnvironment options({"tarnwing", "-tiledscreenshotframe", "5"});
        ASSERT_TRUE(coScreenshot_Configure());
        EXPECT_FALSE(coScreenshot_IsTaken());
        EXPECT_EQ(TiledFrames(12), std::vector<uint32_t>{5});
        EXPECT_TRUE(coScreenshot_IsTaken());
    }
    {
        // The first frame has no frame before it: it is asked for at once.
        twScopedEnvironment options({"tarnwing", "-tiledscreenshotframe", "1"});
        ASSERT_TRUE(coScreenshot_Configure());
        EXPECT_EQ(TiledFrames(4), std::vector<uint32_t>{1});
    }
    twScopedEnvironment none({"tarnwing"});
    ASSERT_TRUE(coScreenshot_Configure());
    EXPECT_TRUE(TiledFrames(6).empty());
    EXPECT_FALSE(coScreenshot_IsTaken());
}

TEST(CoScreenshotTiled, ABadFrameNumberIsRefusedAndAsksForNothing)
{
    for (const char* bad : {"0", "abc", "12x", "-3", "4294967296", ""})
    {
        twLogCapture log;
        twScopedEnvironment options({"tarnwing", "-tiledscreenshotframe", bad});
        EXPECT_FALSE(coScreenshot_Configure()) << bad;
        EXPECT_NE(log.Text().find("-tiledscreenshotframe needs a whole number of at least 1"), std::string::npos)
            << bad << ": " << log.Text();
        EXPECT_TRUE(TiledFrames(6).empty()) << bad;
    }
    twScopedEnvironment none({"tarnwing"});
    ASSERT_TRUE(coScreenshot_Configure());
}

TEST(CoScreenshotTiled, ThePrintScreenKeyAsksTheNextFrameAndOtherKeysNothing)
{
    twScopedEnvironment none({"tarnwing"});
    ASSERT_TRUE(coScreenshot_Configure());
    // The window messages reach the hook the screenshots installed (first in the chain here).
    const pmWindowMessageHook hook = pmRenderControl_SetWindowMessageHook(nullptr);
    pmRenderControl_SetWindowMessageHook(hook);
    ASSERT_NE(hook, nullptr);
    hook(nullptr, pmWindowMessage_KeyDown, 0x25, 0);
    hook(nullptr, pmWindowMessage_Char, 0x2C, 0);
    EXPECT_FALSE(coScreenshot_TakeTiledRequest()) << "the left key and a ',' character";
    hook(nullptr, pmWindowMessage_KeyDown, 0x2C, 0);
    EXPECT_TRUE(coScreenshot_TakeTiledRequest());
    EXPECT_FALSE(coScreenshot_TakeTiledRequest()) << "once a press";
    // A second configuration does not put the hook in twice.
    ASSERT_TRUE(coScreenshot_Configure());
    EXPECT_EQ(pmRenderControl_SetWindowMessageHook(hook), hook);
}

TEST(CoScreenshotTiled, TheShotsFolderIsAPathSlotOfItsOwn)
{
    sfFileManager_InitFilenameArchive(16, 4);
    {
        twScopedEnvironment none({"tarnwing"});
        ASSERT_TRUE(coScreenshot_Configure());
        EXPECT_EQ(coScreenshot_GetDirectorySlot(), -1) << "the working folder";
    }
    twScopedEnvironment options({"tarnwing", "-screenshotdir", "shots"});
    ASSERT_TRUE(coScreenshot_Configure());
    const int32_t slot = coScreenshot_GetDirectorySlot();
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(sfFileManager_GetPath(slot), "shots/");
    EXPECT_EQ(coScreenshot_GetDirectorySlot(), slot) << "made once";
    sfFileManager_FreeFilenameArchive();
}
