// The tiled high-resolution screenshot of the demo mission on the headless GL device
// (-tiledscreenshotframe, as the print-screen key asks): the frame drawn sixteen times with the
// projection moved by quarter pixels, the tiles interleaved into one TGA of four times the
// window's size each way. Its unshifted tile is the frame as the window shows it, the shifted
// ones sample between its pixels, and the capture changes neither the presented frame nor the
// simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../AI/AI_GameRunTestSupport.h"
#include "TW_ReferenceImage.h"

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 180;

twGameRun ShotRun(const std::string& options, const std::string& directory, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=headless " + twTimeoutPrefix(240) + build +
                            "/tarnwing -trace -bootlevel demo_dogfight -disablesound -renderAllFrames -traceStateHash "
                            "-dataroot " + build + "/data -width " + std::to_string(kWidth) + " -height " +
                            std::to_string(kHeight) + " -screenshotframe 12,14 -screenshotexit -screenshotdir " +
                            directory + " " + options,
                        logName);
}

// An RGB picture read by stb_image (empty when the file is missing or unreadable).
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    explicit Picture(const std::string& path)
    {
        int stored = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(path.c_str(), &width, &height, &stored, 3),
                                                       stbi_image_free);
        if (data != nullptr)
            rgb.assign(data.get(), data.get() + size_t(width) * size_t(height) * 3);
    }
    // Channel c of pixel (x, y), y from the top.
    int At(int x, int y, int c) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)]; }
};

// The pixels of the small picture that tile (i, j) of the big one does not match within the
// tolerance: tile pixel (x, r) lies at column 4x + i, row 4r + 3 - j from the top.
long TileMismatches(const Picture& big, const Picture& small, int i, int j, int tolerance)
{
    long mismatches = 0;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
        {
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(big.At(4 * x + i, 4 * y + 3 - j, c) - small.At(x, y, c)) <= tolerance;
            mismatches += same ? 0 : 1;
        }
    return mismatches;
}

// The "Frame <n> state hash ..." lines of a log.
std::vector<std::string> FrameHashes(const std::string& log)
{
    std::vector<std::string> lines;
    for (size_t at = log.find("Frame "); at != std::string::npos; at = log.find("Frame ", at + 1))
    {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(" state hash ") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

TEST(TiledScreenshotGL, SixteenShiftedDrawsOfTheFrameMakeAPictureOfFourTimesItsSize)
{
    twScopedTempDir directory;
    const std::string plainShots = directory.Path() + "/plain";
    const std::string tiledShots = directory.Path() + "/tiled";
    std::filesystem::create_directories(plainShots);
    std::filesystem::create_directories(tiledShots);
    const twGameRun plain = ShotRun("", plainShots, "tiledshot_plain.txt");
    TW_SKIP_WITHOUT_HEADLESS_GL(plain.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(plain, 0));
    const twGameRun tiled = ShotRun("-tiledscreenshotframe 12", tiledShots, "tiledshot_tiled.txt");
    ASSERT_TRUE(twRunEndedAsAsked(tiled, 0));
    EXPECT_EQ(tiled.log.find("tiled screenshot was not written"), std::string::npos);

    // The tiled shot is written while frame 12 is drawn, before that frame's own shot.
    const std::string big = tiledShots + "/screenshot000.tga";
    const std::string bytes = twReadFile(big);
    ASSERT_EQ(bytes.size(), 18u + size_t(kWidth) * 4 * size_t(kHeight) * 4 * 4 + 4) << big;
    EXPECT_EQ(uint8_t(bytes[2]), 2);
    EXPECT_EQ(uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8, kWidth * 4);
    EXPECT_EQ(uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8, kHeight * 4);
    EXPECT_EQ(uint8_t(bytes[16]), 32);
    const Picture shot(big);
    const Picture frame(plainShots + "/screenshot000.png");
    const Picture presented(tiledShots + "/screenshot001.png");
    ASSERT_EQ(shot.width, kWidth * 4);
    ASSERT_EQ(shot.height, kHeight * 4);
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(presented.width, kWidth);

    // The last tile has the window's own projection: it is the frame (a tile drawn without the
    // frame's shadow map, or a second simulation step, would differ over thousands of pixels).
    EXPECT_LE(TileMismatches(shot, frame, 3, 3, 2), 16);
    // The first is moved three quarters of a pixel each way: the edges fall elsewhere.
    EXPECT_GT(TileMismatches(shot, frame, 0, 0, 2), 200);
    // Each 4 x 4 cell's mean is the frame's pixel, but for the edges the samples straddle.
    double total = 0.0;
    long far = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            double worst = 0.0;
            for (int c = 0; c < 3; ++c)
            {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += shot.At(4 * x + dx, 4 * y + dy, c);
                worst = std::max(worst, std::abs(sum / 16.0 - frame.At(x, y, c)));
            }
            total += worst;
            far += worst > 24.0 ? 1 : 0;
        }
    EXPECT_LT(total / double(kWidth * kHeight), 3.0);
    EXPECT_LT(far, long(kWidth) * kHeight / 20);

    // The frame presented after the capture is the one drawn before it, and the simulation ran
    // one step a frame throughout.
    long presentedMismatches = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                presentedMismatches += std::abs(presented.At(x, y, c) - frame.At(x, y, c)) > 2 ? 1 : 0;
    EXPECT_LE(presentedMismatches, 16);
    const std::vector<std::string> plainHashes = FrameHashes(plain.log);
    const std::vector<std::string> tiledHashes = FrameHashes(tiled.log);
    ASSERT_GE(plainHashes.size(), 13u);
    EXPECT_EQ(tiledHashes, plainHashes);
}
} // namespace
