// Frames 60, 600 and 1200 of the demo mission drawn on the headless GL device at 640 x 360 and
// compared with the reference pictures in "reference/" beside this file: every frame within the
// per-pixel tolerance almost everywhere and above the PSNR floor; frame 60 drawn without the HUD's
// screen pass (crosshair, markers, messages) fails the same comparison. The references are made
// anew, never in CI, by
//     TW_UPDATE_REFERENCE_IMAGES=1 ctest --test-dir build/release -R DemoDogfightFrames
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "AI_GameRunTestSupport.h"
#include "TW_ReferenceImage.h"
#include "TW_TestSupport.h"

namespace
{
constexpr int kFrames[] = {60, 600, 1200};
// llvmpipe draws the same frame alike from run to run; a channel may move by a few steps where
// blends and filtering round differently, on a few edge pixels by more.
constexpr int kTolerance = 8;
constexpr double kMatchingShare = 0.995;
constexpr double kPsnrFloor = 35.0;

std::string Reference(int frame)
{
    return std::string(TW_MISSION_REFERENCE_DIR) + "/demo_dogfight_frame" + std::to_string(frame) + ".png";
}

bool Matches(const twImageComparison& comparison)
{
    return comparison.sameSize && double(comparison.matching) >= kMatchingShare * double(comparison.total) &&
           comparison.psnr >= kPsnrFloor;
}

std::string Describe(const twImageComparison& comparison)
{
    return "same size " + std::to_string(comparison.sameSize) + ", " + std::to_string(comparison.matching) + " of " +
           std::to_string(comparison.total) + " pixels within " + std::to_string(kTolerance) + ", PSNR " +
           std::to_string(comparison.psnr) + " dB";
}

// The demo on the headless device writing the frames named ("60,600") into the folder; it quits
// after the last.
twGameRun FramesRun(const std::string& frames, const std::string& directory, const std::string& extra,
                    const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=headless " + twTimeoutPrefix(240) + build +
                            "/tarnwing -trace -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " +
                            build + "/data -width 640 -height 360 -screenshotframe " + frames +
                            " -screenshotexit -screenshotdir " + directory + extra,
                        logName);
}

TEST(DemoDogfightFrames, TheFramesMatchTheirReferencesAndAFrameWithoutTheHudPassDoesNot)
{
    twScopedTempDir directory;
    const std::string shots = directory.Path() + "/shots";
    std::filesystem::create_directories(shots);
    const twGameRun run = FramesRun("60,600,1200", shots, "", "frames.txt");
    if (twHeadlessRunHadNoGL(run.log))
    {
        if (twGLRequired())
            FAIL() << "no headless GL context, and TW_REQUIRE_GL is set";
        GTEST_SKIP() << "no headless GL context on this machine";
    }
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    for (size_t i = 0; i < std::size(kFrames); ++i)
    {
        const std::string png = shots + "/screenshot00" + std::to_string(i) + ".png";
        ASSERT_TRUE(std::filesystem::exists(png)) << "frame " << kFrames[i];
        if (twUpdatingReferenceImages())
            std::filesystem::copy_file(png, Reference(kFrames[i]), std::filesystem::copy_options::overwrite_existing);
        const twImageComparison comparison = twCompareFileWithReference(png, Reference(kFrames[i]), kTolerance);
        std::printf("frame %d: %s\n", kFrames[i], Describe(comparison).c_str());
        EXPECT_TRUE(Matches(comparison)) << "frame " << kFrames[i] << ": " << Describe(comparison) << " ("
                                         << Reference(kFrames[i]) << ")";
    }

    // The 60th frame again without the HUD's screen pass: a missing draw the comparison sees.
    const std::string bare = directory.Path() + "/nohud";
    std::filesystem::create_directories(bare);
    const twGameRun noHud = FramesRun("60", bare, " -skipHudPass", "nohud.txt");
    ASSERT_TRUE(twRunEndedAsAsked(noHud, 0));
    const twImageComparison comparison =
        twCompareFileWithReference(bare + "/screenshot000.png", Reference(kFrames[0]), kTolerance);
    std::printf("frame 60 without the HUD pass: %s\n", Describe(comparison).c_str());
    EXPECT_TRUE(comparison.sameSize);
    EXPECT_FALSE(Matches(comparison)) << Describe(comparison);
}
}  // namespace
