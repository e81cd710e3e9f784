// A ship's turret firing in a drawn frame: in "demo_destroyer" the player flies north at 60 m
// past an Axis destroyer whose fore cannon turret takes him and fires bursts. Every burst starts
// the turret's muzzle flash ("turret_muzzleflash", looping at its loop point) at the end of its
// barrel ("-traceTurretFlashes" logs each start with its place). On the null device the starts are
// checked against the model: the first, with the turret still at rest, at the muzzle locator, the
// later ones wherever the turret has turned the barrel, always the barrel's length from its pivot.
// Frame 108, in the second burst, on the headless GL device at 640 x 360 shows the flash's yellow
// at the destroyer's bow and matches "demo_destroyer_frame108.png" in "reference/"; the run's state
// hash and flash starts are the null device's.
// The reference is made anew, never in CI, by
//     TW_UPDATE_REFERENCE_IMAGES=1 ctest --test-dir build/release -R DemoDestroyerFrame
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_ReferenceImage.h"
#include "TW_ScreenReference.h"
#include "TW_TestSupport.h"

namespace demo_destroyer_frame
{
constexpr int kFrame = 108;

struct FlashStart
{
    int entity = -1, turret = -1, barrel = -1;
    std::string effect;
    double x = 0.0, y = 0.0, z = 0.0;
};

// The "wsTurretFlash - entity <e> turret <t> barrel <b> starts "<name>" at <x> <y> <z>" lines.
std::vector<FlashStart> FlashStarts(const std::string& log)
{
    std::vector<FlashStart> starts;
    const std::string key = "wsTurretFlash - entity ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    {
        FlashStart start;
        char name[64] = {};
        if (std::sscanf(log.c_str() + at + key.size(), "%d turret %d barrel %d starts \"%63[^\"]\" at %lf %lf %lf",
                        &start.entity, &start.turret, &start.barrel, name, &start.x, &start.y, &start.z) == 7)
        {
            start.effect = name;
            starts.push_back(start);
        }
    }
    return starts;
}

std::string Describe(const std::vector<FlashStart>& starts)
{
    std::ostringstream text;
    for (const FlashStart& s : starts)
        text << s.entity << "/" << s.turret << "/" << s.barrel << " " << s.effect << " (" << s.x << ", " << s.y << ", "
             << s.z << ")\n";
    return text.str();
}

// The flash's yellow (bright red and green, blue well below them; the shells' cream has more
// blue) around the destroyer's bow; -1 for an unreadable picture.
int FlashPixels(const std::string& png)
{
    return twCountPixels(png, 640, 360, 155, 205, 230, 260,
                         [](int r, int g, int b, int) { return r > 200 && g > 140 && b < 160; });
}

twGameRun DestroyerRun(const std::string& device, const std::string& directory, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(240) + build +
                            "/tarnwing -trace -traceTurretFlashes -bootlevel demo_destroyer -disablesound "
                            "-renderAllFrames -dataroot " + build + "/data -width 640 -height 360 -screenshotframe " +
                            std::to_string(kFrame) + " -screenshotexit -screenshotdir " + directory,
                        logName);
}
} // namespace demo_destroyer_frame

using namespace demo_destroyer_frame;

TEST(DemoDestroyerFrame, TheTurretsMuzzleFlashPlaysAtItsBarrelAndIsDrawnThereWithoutChangingTheState)
{
    twScopedTempDir directory;
    const twGameRun null = DestroyerRun("null", directory.Path(), "destroyer_null.txt");
    ASSERT_TRUE(twRunEndedAsAsked(null, 0));
    const std::vector<FlashStart> starts = FlashStarts(null.log);
    // Two bursts by then: one flash start each.
    ASSERT_EQ(starts.size(), 2u) << Describe(starts);
    for (const FlashStart& start : starts)
    {
        // Only the fore cannon turret names a flash (the aft flak turret shows its marker instead).
        EXPECT_EQ(start.entity, 1);
        EXPECT_EQ(start.turret, 0);
        EXPECT_EQ(start.barrel, 0);
        EXPECT_EQ(start.effect, "turret_muzzleflash");
        // The ship at (100, 0, 600), the fore turret turning about its locator 4 m up and 32 m
        // forward, its barrel pitching about a pivot 1.2 m above and 2 m ahead of that: the muzzle
        // is the barrel's 5 m from the pivot, whichever way the turret has turned it.
        const double out = std::sqrt((start.x - 100.0) * (start.x - 100.0) + (start.z - 632.0) * (start.z - 632.0));
        const double reach = std::sqrt((out - 2.0) * (out - 2.0) + (start.y - 5.2) * (start.y - 5.2));
        EXPECT_NEAR(reach, 5.0, 0.05) << Describe(starts);
    }
    // The first burst starts with the turret barely turned: the barrel still points ahead.
    EXPECT_GT(starts[0].z, 638.5) << Describe(starts);
    // By the second the turret has swung round towards the player behind it.
    EXPECT_LT(starts[1].z, 634.0) << Describe(starts);

    const std::string shots = directory.Path() + "/gl";
    std::filesystem::create_directories(shots);
    const twGameRun drawn = DestroyerRun("headless", shots, "destroyer_gl.txt");
    TW_SKIP_WITHOUT_HEADLESS_GL(drawn.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(drawn, 0));
    EXPECT_EQ(twStateHash(drawn.log), twStateHash(null.log));
    EXPECT_EQ(Describe(FlashStarts(drawn.log)), Describe(starts)) << "drawing changes where the flashes start";
    const std::string png = shots + "/screenshot000.png";
    ASSERT_TRUE(std::filesystem::exists(png));
    twExpectScreenMatchesReference(png, std::string(TW_MISSION_REFERENCE_DIR) + "/demo_destroyer_frame108.png");
    const int flash = FlashPixels(png);
    std::printf("destroyer frame %d: %d flash pixels at the bow\n", kFrame, flash);
    EXPECT_GE(flash, 400) << "no muzzle flash drawn at the turret";
}
