// The debug overlay in a real development run ("-serve <host> -forcecd": not retail, the data read
// as a retail run reads it): data/recordings/debug_pages.txt shows the menu, opens the network
// page, hides the overlay, opens the AI entity page, then the cityscape page and the ground mesh
// page, whose first controls replayed mouse clicks switch, over the demo on the headless GL device; the frames it
// takes hold the pixels of debug_pages_probes.txt beside it. The null device's run goes through the same pages;
// a retail run replaying the same keys shows nothing and ends on the same state hash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../AI/AI_GameRunTestSupport.h"
#include "ME_DebugPagesRunSupport.h"
#include "TW_ReferenceImage.h"

namespace
{
std::string SourceDir() { return twPagesSourceDir(); }

twGameRun OverlayRun(const std::string& device, const std::string& mode, const std::string& extra,
                     const std::string& logName, int seconds)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(seconds) + build + "/tarnwing -trace " + mode +
                            " -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " + build +
                            "/data -width 640 -height 360 -inputReplay " + SourceDir() +
                            "/data/recordings/debug_pages.txt " + extra,
                        logName);
}

// The GL run exits at its last frame, with the ground mesh page open; the null device's run goes on
// and hides the overlay again.
const std::vector<std::string> kPageSequence = {
    "twDebugPageManager - overlay shown",  "twDebugPage - \"Network Debugger\" opened",
    "twDebugPageManager - overlay hidden", "twDebugPageManager - overlay shown",
    "twDebugPage - \"AI Entity\" opened",  "twDebugPageManager - overlay hidden",
    "twDebugPageManager - overlay shown",  "twDebugPage - \"Cityscape Debug Page\" opened",
    "twDebugPageManager - overlay hidden", "twDebugPageManager - overlay shown",
    "twDebugPage - \"Ground Mesh Information\" opened",
};
} // namespace

TEST(DebugPagesRun, TheOverlayIsDrawnInADevelopmentRunAndItsFramesHoldTheProbes)
{
    twScopedTempDir directory;
    std::filesystem::create_directories("shots");
    const twGameRun run = OverlayRun("headless", "-serve 127.0.0.1 -forcecd",
                                     "-screenshotframe 60,90,120,170,287,312,360,380 -screenshotexit -screenshotdir shots", "gl.txt", 300);
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    EXPECT_EQ(twPagesLinesMissingInOrder(run.log, kPageSequence), "");
    EXPECT_EQ(run.log.find("overlay shown", run.log.find("\"Ground Mesh Information\" opened")), std::string::npos);
    const std::vector<twPagesProbe> probes = twPagesReadProbes("data/recordings/debug_pages_probes.txt");
    ASSERT_GT(probes.size(), 22u);
    for (int shot = 0; shot < 8; ++shot)
    {
        const std::string path = "shots/screenshot00" + std::to_string(shot) + ".png";
        int width = 0, height = 0, stored = 0;
        stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &stored, 3);
        ASSERT_NE(pixels, nullptr) << path;
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 360);
        for (const twPagesProbe& probe : probes)
        {
            if (probe.shot != shot || probe.x >= width || probe.y >= height)
                continue;
            const stbi_uc* got = pixels + (size_t(probe.y) * size_t(width) + size_t(probe.x)) * 3;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(got[c]), probe.rgb[c], probe.tolerance)
                    << "shot " << shot << " (" << probe.x << ", " << probe.y << ")" << probe.what << " channel " << c;
        }
        stbi_image_free(pixels);
    }
}

// On the null device the same keys go through the same page sequence. Ctrl (half of the toggle)
// is also the player's secondary fire, so the keys change the flight: the development run with
// the overlay ends its 400 frames on the state hash of a retail run of the same keys, which has no
// overlay at all.
TEST(DebugPagesRun, TheNullDeviceGoesThroughTheSamePagesAndTheOverlayChangesNoState)
{
    twScopedTempDir directory;
    const twGameRun development = OverlayRun("null", "-serve 127.0.0.1 -forcecd", "-frames 400", "null.txt", 300);
    ASSERT_TRUE(twRunEndedAsAsked(development, 0, 400));
    std::vector<std::string> sequence = kPageSequence;
    sequence.push_back("twDebugPageManager - overlay hidden");
    EXPECT_EQ(twPagesLinesMissingInOrder(development.log, sequence), "");
    const twGameRun retail = OverlayRun("null", "", "-frames 400", "retail.txt", 300);
    ASSERT_TRUE(twRunEndedAsAsked(retail, 0, 400));
    EXPECT_EQ(retail.log.find("twDebugPageManager - overlay"), std::string::npos);
    const std::string hash = twStateHash(development.log);
    EXPECT_FALSE(hash.empty());
    EXPECT_EQ(hash, twStateHash(retail.log));
}
