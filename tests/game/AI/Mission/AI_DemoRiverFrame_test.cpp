// The demo level's river in a drawn frame: "demo_river" puts the player alone south of the river's
// mouth at the long lake's north shore, flying north down the valley, so the river winds away ahead
// of him. Frame 60 on the headless GL device at 640 x 360 is compared with "demo_river_frame60.png"
// in "reference/" beside this file; the same frame without the water pass shows the bare trough
// and fails the comparison. The river's dark blue fills its band ahead of the plane with the water
// pass and not without. "demo_river_graded" is the same flight whose starting script raises the
// world's contrast and brightness (World_SetContrast, World_SetBrightness): its frame 60 matches
// "demo_river_graded_frame60.png", not the plain river's, and is brighter with a wider spread of
// brightness above the HUD.
// The references are made anew, never in CI, by
//     TW_UPDATE_REFERENCE_IMAGES=1 ctest --test-dir build/release -R DemoRiverWaterFrame
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "AI_GameRunTestSupport.h"
#include "TW_ReferenceImage.h"
#include "TW_TestSupport.h"

namespace demo_river_frame
{
constexpr int kFrame = 60;
constexpr int kTolerance = 8;
constexpr double kMatchingShare = 0.995;
constexpr double kPsnrFloor = 35.0;

std::string Reference(const std::string& mission = "demo_river")
{
    return std::string(TW_MISSION_REFERENCE_DIR) + "/" + mission + "_frame60.png";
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

// The river's dark blue-green in the band from the plane's nose to the horizon, left and right of
// the fuselage: blue above red, dark (the ground there is green, yellow or cream).
int RiverPixels(const std::string& png)
{
    return twCountPixels(png, 640, 360, 150, 190, 480, 290, [](int r, int g, int b, int x) {
        return (x < 290 || x >= 350) && b > r + 20 && r < 80 && g < 110 && b < 130;
    });
}

// The mean and the standard deviation of the brightness (0.299 R + 0.587 G + 0.114 B) of the rows
// above the HUD's read-outs; {-1, -1} for an unreadable picture.
std::pair<double, double> Brightness(const std::string& png)
{
    int width = 0, height = 0, stored = 0;
    stbi_uc* frame = stbi_load(png.c_str(), &width, &height, &stored, 3);
    if (frame == nullptr || width != 640 || height != 360)
    {
        stbi_image_free(frame);
        return {-1.0, -1.0};
    }
    double sum = 0.0, squares = 0.0;
    const int count = 240 * width;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < width; ++x)
        {
            const stbi_uc* p = frame + 3 * (y * width + x);
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += luma;
            squares += luma * luma;
        }
    stbi_image_free(frame);
    const double mean = sum / count;
    return {mean, std::sqrt(std::max(0.0, squares / count - mean * mean))};
}

twGameRun RiverRun(const std::string& directory, const std::string& extra, const std::string& logName,
                   const std::string& mission = "demo_river", int frame = kFrame)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=headless " + twTimeoutPrefix(240) + build + "/tarnwing -trace -bootlevel " +
                            mission + " -disablesound -renderAllFrames -dataroot " + build +
                            "/data -width 640 -height 360 -screenshotframe " + std::to_string(frame) +
                            " -screenshotexit -screenshotdir " + directory + extra,
                        logName);
}

TEST(DemoRiverWaterFrame, TheRiverAheadMatchesItsReferenceAndTheFrameWithoutTheWaterPassDoesNot)
{
    twScopedTempDir directory;
    const std::string shots = directory.Path() + "/shots";
    std::filesystem::create_directories(shots);
    const twGameRun run = RiverRun(shots, "", "river.txt");
    TW_SKIP_WITHOUT_HEADLESS_GL(run.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    const size_t error = run.log.find("\t: ERROR\t");
    EXPECT_EQ(error, std::string::npos) << run.log.substr(error == std::string::npos ? 0 : error, 300);
    const std::string png = shots + "/screenshot000.png";
    ASSERT_TRUE(std::filesystem::exists(png));
    if (twUpdatingReferenceImages())
        std::filesystem::copy_file(png, Reference(), std::filesystem::copy_options::overwrite_existing);
    const twImageComparison comparison = twCompareFileWithReference(png, Reference(), kTolerance);
    std::printf("river frame %d: %s\n", kFrame, Describe(comparison).c_str());
    EXPECT_TRUE(Matches(comparison)) << Describe(comparison) << " (" << Reference() << ")";
    const int river = RiverPixels(png);
    std::printf("river frame %d: %d river pixels\n", kFrame, river);
    EXPECT_GE(river, 4000);

    const std::string bare = directory.Path() + "/nowater";
    std::filesystem::create_directories(bare);
    const twGameRun dry = RiverRun(bare, " -skipWaterPass", "nowater.txt");
    ASSERT_TRUE(twRunEndedAsAsked(dry, 0));
    const std::string dryPng = bare + "/screenshot000.png";
    const twImageComparison lost = twCompareFileWithReference(dryPng, Reference(), kTolerance);
    std::printf("river frame %d without the water pass: %s\n", kFrame, Describe(lost).c_str());
    EXPECT_TRUE(lost.sameSize);
    EXPECT_FALSE(Matches(lost)) << Describe(lost);
    const int left = RiverPixels(dryPng);
    std::printf("river frame %d without the water pass: %d river pixels\n", kFrame, left);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 200) << "the river is the water pass's";
}
// The "Frame <n> state hash" lines of a run's log.
std::string FrameHashLines(const std::string& log)
{
    std::string lines;
    for (size_t at = log.find("Frame "); at != std::string::npos; at = log.find("Frame ", at + 1))
    {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(" state hash ") != std::string::npos)
            lines += line + "\n";
    }
    return lines;
}

// With the full-screen passes left out ("directFrame") the scene goes straight into the main
// viewport: the render buffer's image and depth are copied over, then lit, and the river is still
// drawn over it (matching "demo_river_direct_frame60.png", and nearly the composed frame); without
// the water pass it is gone. Neither run changes the simulation.
TEST(DemoRiverWaterFrame, DrawnStraightIntoTheMainViewportTheFrameStillTakesTheRiver)
{
    twScopedTempDir directory;
    const std::string shots = directory.Path() + "/direct";
    std::filesystem::create_directories(shots);
    const twGameRun run = RiverRun(shots, " -directFrame -traceStateHash", "direct.txt");
    TW_SKIP_WITHOUT_HEADLESS_GL(run.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    const size_t error = run.log.find("\t: ERROR\t");
    EXPECT_EQ(error, std::string::npos) << run.log.substr(error == std::string::npos ? 0 : error, 300);
    const std::string png = shots + "/screenshot000.png";
    ASSERT_TRUE(std::filesystem::exists(png));
    const std::string reference = std::string(TW_MISSION_REFERENCE_DIR) + "/demo_river_direct_frame60.png";
    if (twUpdatingReferenceImages())
        std::filesystem::copy_file(png, reference, std::filesystem::copy_options::overwrite_existing);
    const twImageComparison comparison = twCompareFileWithReference(png, reference, kTolerance);
    std::printf("direct river frame %d: %s\n", kFrame, Describe(comparison).c_str());
    EXPECT_TRUE(Matches(comparison)) << Describe(comparison) << " (" << reference << ")";
    const int river = RiverPixels(png);
    std::printf("direct river frame %d: %d river pixels\n", kFrame, river);
    EXPECT_GE(river, 4000);
    // The scene's depth came over with its colour: the river stays behind the plane and its banks,
    // and the frame is nearly the composed one.
    const twImageComparison composed = twCompareFileWithReference(png, Reference(), kTolerance);
    std::printf("direct river frame %d against the composed frame: %s\n", kFrame, Describe(composed).c_str());
    EXPECT_GE(double(composed.matching), 0.85 * double(composed.total)) << Describe(composed);

    const std::string bare = directory.Path() + "/directdry";
    std::filesystem::create_directories(bare);
    const twGameRun dry = RiverRun(bare, " -directFrame -skipWaterPass -traceStateHash", "directdry.txt");
    ASSERT_TRUE(twRunEndedAsAsked(dry, 0));
    const std::string dryPng = bare + "/screenshot000.png";
    const twImageComparison lost = twCompareFileWithReference(dryPng, reference, kTolerance);
    std::printf("direct river frame %d without the water pass: %s\n", kFrame, Describe(lost).c_str());
    EXPECT_TRUE(lost.sameSize);
    EXPECT_FALSE(Matches(lost)) << Describe(lost);
    const int left = RiverPixels(dryPng);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 200) << "the river is the water pass's";
    const std::string hashes = FrameHashLines(run.log);
    EXPECT_FALSE(hashes.empty());
    EXPECT_EQ(hashes, FrameHashLines(dry.log));
}

TEST(DemoRiverWaterFrame, AScriptsContrastAndBrightnessGradeTheFrame)
{
    twScopedTempDir directory;
    const std::string shots = directory.Path() + "/graded";
    std::filesystem::create_directories(shots);
    const twGameRun run = RiverRun(shots, "", "graded.txt", "demo_river_graded");
    TW_SKIP_WITHOUT_HEADLESS_GL(run.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    const size_t error = run.log.find("\t: ERROR\t");
    EXPECT_EQ(error, std::string::npos) << run.log.substr(error == std::string::npos ? 0 : error, 300);
    const std::string png = shots + "/screenshot000.png";
    ASSERT_TRUE(std::filesystem::exists(png));
    if (twUpdatingReferenceImages())
        std::filesystem::copy_file(png, Reference("demo_river_graded"),
                                   std::filesystem::copy_options::overwrite_existing);
    const twImageComparison own = twCompareFileWithReference(png, Reference("demo_river_graded"), kTolerance);
    std::printf("graded river frame %d: %s\n", kFrame, Describe(own).c_str());
    EXPECT_TRUE(Matches(own)) << Describe(own);
    const twImageComparison plain = twCompareFileWithReference(png, Reference(), kTolerance);
    std::printf("graded river frame %d against the plain river: %s\n", kFrame, Describe(plain).c_str());
    EXPECT_TRUE(plain.sameSize);
    EXPECT_FALSE(Matches(plain)) << Describe(plain);
    // About 209 and 42 against the plain river's 170 and 35.
    const std::pair<double, double> graded = Brightness(png);
    const std::pair<double, double> before = Brightness(Reference());
    std::printf("brightness mean %.1f, spread %.1f; the plain river %.1f, %.1f\n", graded.first, graded.second,
                before.first, before.second);
    ASSERT_GE(before.first, 0.0);
    EXPECT_GE(graded.first - before.first, 15.0);
    EXPECT_GE(graded.second - before.second, 3.0);
}
// "demo_river_chunks" at a frame, with the broken-off parts' cascade pass or without it
// ("noPlaneChunkShadows"), into a folder of its own under the directory.
struct ChunkFrame
{
    twGameRun run;
    std::string png;
};

ChunkFrame ChunkRun(const std::string& directory, int frame, bool parts)
{
    const std::string name = parts ? "parts" : "noparts";
    const std::string shots = directory + "/" + name;
    std::filesystem::create_directories(shots);
    const std::string options =
        std::string(" -traceStateHash -traceChunkShadows") + (parts ? "" : " -noPlaneChunkShadows");
    return {RiverRun(shots, options, name + ".txt", "demo_river_chunks", frame), shots + "/screenshot000.png"};
}

// "demo_river_chunks" breaks the player's wing tips and rudder off a second in, under a low sun
// behind him. Frame 80, with the rudder falling just behind the chase camera, matches
// "demo_river_chunks_frame80.png": the rudder's shadow lies on the ground below the left wing's tip,
// some 130 m ahead, in the sun's glare (the wing tips are the wing-tip lights, glass, which casts
// nothing). Without the parts' cascade pass ("noPlaneChunkShadows") that shadow is gone and nothing
// else changes, the simulation included.
TEST(DemoRiverWaterFrame, TheBrokenOffRuddersShadowFallsBelowTheWingTipOnlyWithTheChunksCascadePass)
{
    constexpr int kChunkFrame = 80;
    twScopedTempDir directory;
    const std::string reference = std::string(TW_MISSION_REFERENCE_DIR) + "/demo_river_chunks_frame80.png";
    std::string hashes[2];
    for (int i = 0; i < 2; ++i)
    {
        const bool shadowed = i == 0;
        const char* name = shadowed ? "parts" : "noparts";
        const ChunkFrame frame = ChunkRun(directory.Path(), kChunkFrame, shadowed);
        TW_SKIP_WITHOUT_HEADLESS_GL(frame.run.log, "");
        ASSERT_TRUE(twRunEndedAsAsked(frame.run, 0)) << name;
        EXPECT_EQ(frame.run.log.find("Plane chunk shadows: 4 node(s)") != std::string::npos, shadowed) << name;
        ASSERT_TRUE(std::filesystem::exists(frame.png)) << name;
        if (shadowed && twUpdatingReferenceImages())
            std::filesystem::copy_file(frame.png, reference, std::filesystem::copy_options::overwrite_existing);
        const twImageComparison comparison = twCompareFileWithReference(frame.png, reference, kTolerance);
        std::printf("chunks frame %d, %s: %s\n", kChunkFrame, name, Describe(comparison).c_str());
        ASSERT_TRUE(comparison.sameSize) << name;
        // The rudder's shadow below the wing tip is about 180 pixels, its soft edge (the filtered
        // test) within the tolerance: some 75 darker by more.
        if (shadowed)
            EXPECT_LE(comparison.total - comparison.matching, 20u) << Describe(comparison);
        else
            EXPECT_GE(comparison.total - comparison.matching, 50u) << Describe(comparison);
        hashes[i] = FrameHashLines(frame.run.log);
    }
    EXPECT_FALSE(hashes[0].empty());
    EXPECT_EQ(hashes[0], hashes[1]);
}

// From frame 100 on the falling rudder's shadow is below the chase camera's picture, so at three
// seconds the mission's cutscene holds the camera over the field where the shadow passes. Frame 100
// matches "demo_river_chunks_frame100.png": the shadow, a streak near the middle of the picture (the
// rudder covers one or two texels of the first split, 0.33 m by 0.66 m each, stretched along the
// ground by the 20 degree sun). Without the parts' cascade pass the frame is the same to the last
// bit but for that streak, and the simulation is the same. The streak is there in every frame as
// the turning rudder falls: at frames 107 and 109 it has moved up the picture, whole (the parts'
// edges cast too, and the ground's test of the map is filtered).
TEST(DemoRiverWaterFrame, TheFallingRuddersShadowLiesOnTheGroundOnlyWithTheChunksCascadePass)
{
    const struct
    {
        int frame;
        bool reference;
        int x0, x1, y0, y1;  // where the streak lies
    } cases[] = {{100, true, 280, 440, 140, 240}, {107, false, 280, 440, 80, 180}, {109, false, 280, 440, 70, 170}};
    twScopedTempDir directory;
    const std::string reference = std::string(TW_MISSION_REFERENCE_DIR) + "/demo_river_chunks_frame100.png";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        const std::string root = directory.Path() + "/" + std::to_string(c.frame);
        const ChunkFrame parts = ChunkRun(root, c.frame, true);
        TW_SKIP_WITHOUT_HEADLESS_GL(parts.run.log, "");
        ASSERT_TRUE(twRunEndedAsAsked(parts.run, 0));
        EXPECT_NE(parts.run.log.find("Plane chunk shadows: 4 node(s)"), std::string::npos);
        ASSERT_TRUE(std::filesystem::exists(parts.png));
        if (c.reference)
        {
            if (twUpdatingReferenceImages())
                std::filesystem::copy_file(parts.png, reference, std::filesystem::copy_options::overwrite_existing);
            const twImageComparison comparison = twCompareFileWithReference(parts.png, reference, kTolerance);
            std::printf("chunks frame %d: %s\n", c.frame, Describe(comparison).c_str());
            ASSERT_TRUE(comparison.sameSize);
            EXPECT_LE(comparison.total - comparison.matching, 20u) << Describe(comparison);
        }

        const ChunkFrame bare = ChunkRun(root, c.frame, false);
        ASSERT_TRUE(twRunEndedAsAsked(bare.run, 0));
        EXPECT_EQ(bare.run.log.find("Plane chunk shadows:"), std::string::npos);
        const twPictureDifference shadow = twDifferenceBetween(parts.png, bare.png, 0);
        std::printf("chunks frame %d against the frame without the parts' pass: %s\n", c.frame,
                    twDescribe(shadow).c_str());
        ASSERT_TRUE(shadow.comparable);
        // Some 300 to 450 pixels, all darker, in a box of about 45 by 20.
        EXPECT_GE(shadow.pixels, 100) << twDescribe(shadow);
        EXPECT_EQ(shadow.darker, shadow.pixels) << twDescribe(shadow);
        EXPECT_LE(shadow.x1 - shadow.x0, 60) << twDescribe(shadow);
        EXPECT_LE(shadow.y1 - shadow.y0, 30) << twDescribe(shadow);
        EXPECT_GE(shadow.x0, c.x0) << twDescribe(shadow);
        EXPECT_LE(shadow.x1, c.x1) << twDescribe(shadow);
        EXPECT_GE(shadow.y0, c.y0) << twDescribe(shadow);
        EXPECT_LE(shadow.y1, c.y1) << twDescribe(shadow);
        const std::string hashes = FrameHashLines(parts.run.log);
        EXPECT_FALSE(hashes.empty());
        EXPECT_EQ(hashes, FrameHashLines(bare.run.log));
    }
}
}  // namespace demo_river_frame
