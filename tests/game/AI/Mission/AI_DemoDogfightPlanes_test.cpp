// The demo's aircraft in the headless frame: the 60th frame is written with the planes' bodies
// and once without them, and the null device runs it too: the same simulation (one hash), the
// frame's plane pass chose the same planes, each inside the frame with a level of detail, and
// drawn where its projected sphere lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 360;

twGameRun ShotRun(const std::string& device, const std::string& directory, const std::string& extra,
                  const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(120) + build +
                            "/tarnwing -trace -tracePlanes -bootlevel demo_dogfight -disablesound -renderAllFrames "
                            "-dataroot " + build + "/data -width 640 -height 360 -screenshotframe 60 -screenshotexit "
                            "-screenshotdir " + directory + extra,
                        logName);
}

struct Chosen
{
    int slot = 0, instance = 0, level = 0;
    float x = 0, y = 0, radius = 0;
};

// The planes of the last pass logged before the screenshot was written.
std::vector<Chosen> ChosenBeforeShot(const std::string& log)
{
    std::vector<Chosen> chosen;
    const size_t shot = log.find("coScreenshot - frame 60 written");
    if (shot == std::string::npos)
        return chosen;
    const std::string marker = "gfxSwarmPlanes - frame ";
    const size_t last = log.rfind(marker, shot);
    if (last == std::string::npos)
        return chosen;
    const size_t previous = last == 0 ? std::string::npos : log.rfind(marker, last - 1);
    const size_t from = previous == std::string::npos ? 0 : previous + marker.size();
    const std::string prefix = "gfxSwarmPlanes - slot ";
    for (size_t at = log.find(prefix, from); at != std::string::npos && at < last; at = log.find(prefix, at + 1))
    {
        Chosen c;
        if (std::sscanf(log.c_str() + at, "gfxSwarmPlanes - slot %d instance %d level %d at %f %f radius %f", &c.slot,
                        &c.instance, &c.level, &c.x, &c.y, &c.radius) == 6)
            chosen.push_back(c);
    }
    return chosen;
}

// Pixels inside the plane's projected sphere (a square of its radius, at least a pixel round)
// that differ by more than 16 in a channel between the two pictures.
int ChangedPixelsAround(const unsigned char* a, const unsigned char* b, const Chosen& c)
{
    const float r = std::max(c.radius * kHeight, 1.0f);
    const float cx = c.x * kWidth;
    const float cy = c.y * kHeight;
    int changed = 0;
    for (int y = std::max(0, int(cy - r)); y <= std::min(kHeight - 1, int(cy + r)); ++y)
        for (int x = std::max(0, int(cx - r)); x <= std::min(kWidth - 1, int(cx + r)); ++x)
        {
            const size_t at = (size_t(y) * kWidth + size_t(x)) * 3;
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(a[at + k]) - int(b[at + k])) > 16)
                {
                    ++changed;
                    break;
                }
        }
    return changed;
}

}  // namespace

TEST(DemoDogfightPlanes, BodiesOrNotAndTheNullDeviceChooseTheSamePlanesOnOneHash)
{
    twScopedTempDir directory;
    const std::string bodies = directory.Path() + "/bodies";
    const std::string empty = directory.Path() + "/empty";
    const std::string nulls = directory.Path() + "/null";
    for (const std::string& d : {bodies, empty, nulls})
        std::filesystem::create_directories(d);
    const twGameRun drawn = ShotRun("headless", bodies, "", "bodies.txt");
    ASSERT_TRUE(twRunEndedAsAsked(drawn, 0));
    const twGameRun bare = ShotRun("headless", empty, " -noPlaneBodies", "empty.txt");
    ASSERT_TRUE(twRunEndedAsAsked(bare, 0));
    const twGameRun null = ShotRun("null", nulls, "", "null.txt");
    ASSERT_TRUE(twRunEndedAsAsked(null, 0));
    const std::string hash = twStateHash(drawn.log);
    ASSERT_EQ(hash.size(), 16u);
    EXPECT_EQ(twStateHash(bare.log), hash);
    EXPECT_EQ(twStateHash(null.log), hash);

    const std::vector<Chosen> chosen = ChosenBeforeShot(drawn.log);
    ASSERT_FALSE(chosen.empty()) << "no plane chosen in the screenshot frame";
    // Without bodies the pass still chooses the same planes.
    EXPECT_EQ(ChosenBeforeShot(bare.log).size(), chosen.size());
    // Every chosen plane lies in the frame and has a level; the player's own plane (slot 0, in
    // front of the chase camera) is among them.
    bool player = false;
    for (const Chosen& c : chosen)
    {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " instance " << c.instance);
        EXPECT_GE(c.level, 0);
        EXPECT_LE(c.level, 4);
        EXPECT_GT(c.radius, 0.0f);
        EXPECT_GT(c.x + c.radius * kHeight / kWidth, 0.0f);
        EXPECT_LT(c.x - c.radius * kHeight / kWidth, 1.0f);
        EXPECT_GT(c.y + c.radius, 0.0f);
        EXPECT_LT(c.y - c.radius, 1.0f);
        player = player || (c.slot == 0 && c.instance == 0);
    }
    EXPECT_TRUE(player);
    // Each chosen plane shows: inside its projected sphere the picture with bodies differs from
    // the one without.
    int w = 0, h = 0, n = 0;
    unsigned char* withBodies = stbi_load((bodies + "/screenshot000.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(withBodies, nullptr) << stbi_failure_reason();
    std::unique_ptr<unsigned char, void (*)(void*)> freeWith(withBodies, stbi_image_free);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    unsigned char* without = stbi_load((empty + "/screenshot000.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(without, nullptr) << stbi_failure_reason();
    std::unique_ptr<unsigned char, void (*)(void*)> freeWithout(without, stbi_image_free);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    // A plane a few pixels across can fall between pixel centres seen edge-on, so those
    // count together: at least one of them shows.
    int small = 0, smallShown = 0;
    for (const Chosen& c : chosen)
    {
        const int changed = ChangedPixelsAround(withBodies, without, c);
        if (c.radius * kHeight < 4.0f)
        {
            ++small;
            smallShown += changed > 0 ? 1 : 0;
            continue;
        }
        EXPECT_GT(changed, 0) << "slot " << c.slot << " instance " << c.instance << " at " << c.x << " " << c.y;
    }
    if (small > 0)
    {
        EXPECT_GT(smallShown, 0) << "none of the " << small << " distant planes shows";
    }
}
