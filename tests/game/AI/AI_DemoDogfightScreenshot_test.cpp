// The built game on the demo mission with the screenshot options: the headless device writes
// the 60th frame as a 640x360 PNG and TGA of the clear colour and quits with exit 0; the null
// device writes nothing, warns once and ends on the same state hash.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "TW_TestSupport.h"

namespace
{
struct ScreenshotRun
{
    int status = -1;
    std::string log;
};

ScreenshotRun RunGame(const std::string& device, const std::string& directory, const std::string& logName)
{
    const std::string build = twBinaryDir();
    const std::string command = "TW_GFX_DEVICE=" + device + " timeout 120 " + build +
                                "/tarnwing -trace -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " +
                                build + "/data -width 640 -height 360 -screenshotframe 60 -screenshotexit -screenshotdir " +
                                directory + " > " + logName + " 2>&1";
    const int result = std::system(command.c_str());
    ScreenshotRun run;
    run.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.log = twReadFile(logName);
    return run;
}

std::string StateHash(const std::string& log)
{
    const std::string key = "State hash: ";
    const size_t at = log.rfind(key);
    return at == std::string::npos ? "" : log.substr(at + key.size(), 16);
}

bool GLRequired()
{
    const char* value = std::getenv("TW_REQUIRE_GL");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

TEST(DemoDogfightScreenshot, TheHeadlessDeviceWritesTheSixtiethFrameAndTheNullDeviceEndsOnTheSameHash)
{
    twScopedTempDir directory;
    const std::string shots = directory.Path() + "/shots";
    std::filesystem::create_directories(shots);
    const ScreenshotRun headless = RunGame("headless", shots, "headless.txt");
    if (headless.log.find("no surfaceless EGL display") != std::string::npos ||
        headless.log.find("no OpenGL 4.5 core context") != std::string::npos)
    {
        if (GLRequired())
            FAIL() << "no headless GL context, and TW_REQUIRE_GL is set";
        GTEST_SKIP() << "no headless GL context on this machine";
    }
    EXPECT_EQ(headless.status, 0) << headless.log.substr(headless.log.size() > 4000 ? headless.log.size() - 4000 : 0);
    const std::string hash = StateHash(headless.log);
    ASSERT_EQ(hash.size(), 16u);

    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load((shots + "/screenshot000.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_EQ(channels, 3);
    size_t notBlack = 0;
    for (size_t i = 0; i < size_t(width) * size_t(height) * 3; ++i)
        notBlack += pixels[i] != 0 ? 1 : 0;
    EXPECT_EQ(notBlack, 0u);
    stbi_image_free(pixels);
    // The TGA twin: 18-byte header and 640 x 360 x 3 bytes.
    EXPECT_EQ(std::filesystem::file_size(shots + "/screenshot000.tga"), 18u + 640u * 360u * 3u);

    // The null device: no file, one warning, the same simulation.
    const std::string nullShots = directory.Path() + "/null";
    std::filesystem::create_directories(nullShots);
    const ScreenshotRun null = RunGame("null", nullShots, "null.txt");
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(StateHash(null.log), hash);
    EXPECT_TRUE(std::filesystem::is_empty(nullShots));
    EXPECT_EQ(twCountOf(null.log, "pmScreenshot - the device has no back buffer to read; no screenshot"), 1);

    // The next screenshot in the same folder takes the next free number.
    const ScreenshotRun again = RunGame("headless", shots, "again.txt");
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(std::filesystem::exists(shots + "/screenshot001.png"));
    EXPECT_TRUE(std::filesystem::exists(shots + "/screenshot001.tga"));
}
} // namespace
