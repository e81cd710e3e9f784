// The demo mission drawn on the headless GL device with every frame one fixed step: frame 300,
// written as PNG, is the same file byte for byte with one job worker and with four, and each
// run ends on the state hash of the null device's run to the same frame. No reference picture:
// the two GL runs are each other's reference. The 300th update's passes ("tracePasses") run in
// the frame's order, the next simulation batch kicked between the shadow results and the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_ReferenceImage.h"
#include "TW_TestSupport.h"

namespace
{
constexpr int kFrame = 300;

// The demo to frame 300 on the device named, writing that frame into the folder and quitting.
twGameRun Frame300Run(const std::string& device, int workers, const std::string& directory, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(240) + build +
                            "/tarnwing -trace -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " +
                            build + "/data -width 640 -height 360 -jobWorkers " + std::to_string(workers) +
                            " -screenshotframe " + std::to_string(kFrame) + " -tracePasses " + std::to_string(kFrame) +
                            " -screenshotexit -screenshotdir " + directory,
                        logName);
}

std::string Tail(const std::string& log)
{
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

// The traced update's passes, in the order they ran (over the lines that list them).
std::vector<std::string> TracedPasses(const std::string& log)
{
    std::vector<std::string> passes;
    const std::string key = "Frame passes " + std::to_string(kFrame) + ": ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    {
        const size_t start = at + key.size();
        const size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (size_t from = 0;;)
        {
            const size_t bar = line.find(" | ", from);
            passes.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos)
                break;
            from = bar + 3;
        }
    }
    return passes;
}

// The first name at or after from; the size when absent.
size_t Find(const std::vector<std::string>& passes, const std::string& name, size_t from = 0)
{
    for (size_t i = from; i < passes.size(); ++i)
        if (passes[i] == name)
            return i;
    return passes.size();
}

TEST(DemoDogfightFrame300, TheGLFrameIsTheSameForOneAndFourWorkersAndTheHashIsTheNullDevicesOne)
{
    twScopedTempDir directory;
    std::string pictures[2];
    std::string files[2];
    std::string hashes[2];
    std::vector<std::string> passes;
    const int workers[2] = {1, 4};
    for (int i = 0; i < 2; ++i)
    {
        const std::string shots = directory.Path() + "/shots" + std::to_string(workers[i]);
        std::filesystem::create_directories(shots);
        const twGameRun run = Frame300Run("headless", workers[i], shots, "gl" + std::to_string(workers[i]) + ".txt");
        TW_SKIP_WITHOUT_HEADLESS_GL(run.log, "");
        ASSERT_TRUE(twRunEndedAsAsked(run, 0));
        const std::string png = shots + "/screenshot000.png";
        ASSERT_TRUE(std::filesystem::exists(png)) << Tail(run.log);
        pictures[i] = twReadFile(png);
        files[i] = png;
        if (i == 0)
            passes = TracedPasses(run.log);
        hashes[i] = twStateHash(run.log);
        ASSERT_EQ(hashes[i].size(), 16u) << Tail(run.log);
    }
    EXPECT_GT(pictures[0].size(), 1000u);
    // The frame's passes in order, each after the one before: the world step's shadow jobs, the
    // particle compositor, then the render with its off-screen scene and full-screen passes.
    const char* const order[] = {"main_no_vsync", "simulation", "ShadowJobBatch", "Particles render compositor",
                                 "cpu-render", "Plane shadows render", "terrain offscreen", "DoOffscreenRender",
                                 "gfxTrailManager::BuildVertexBuffer()", "Step2_ProcessShadowJobResults",
                                 "Step3_GenerateShadows", "KickSimulation", "Plane ground shadows render",
                                 "RenderScene", "Planes render", "terrain", "EDGE-Landmarks", "Other swarms render",
                                 "Final Fullscreen Pass", "Particles", "hud", "HUD render", "HUD pass 1"};
    size_t at = 0;
    for (const char* name : order)
    {
        const size_t found = Find(passes, name, at);
        EXPECT_LT(found, passes.size()) << "\"" << name << "\" does not follow in order";
        if (found < passes.size())
            at = found + 1;
    }
    // One kick a drawn frame, none before the shadow results are taken.
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "KickSimulation"), 1);
    EXPECT_LT(Find(passes, "Step2_ProcessShadowJobResults"), Find(passes, "KickSimulation"));
    // Byte for byte: a sort, a cull or an instance buffer that hung on the job order shows here.
    EXPECT_TRUE(pictures[0] == pictures[1]) << "frame " << kFrame << " differs between 1 and 4 job workers ("
                                            << pictures[0].size() << " and " << pictures[1].size() << " bytes; "
                                            << twDescribe(twDifferenceBetween(files[0], files[1], 0)) << ")";
    EXPECT_EQ(hashes[1], hashes[0]);

    // The null device draws nothing and simulates the same.
    const std::string nullShots = directory.Path() + "/null";
    std::filesystem::create_directories(nullShots);
    const twGameRun null = Frame300Run("null", 4, nullShots, "null.txt");
    ASSERT_TRUE(twRunEndedAsAsked(null, 0));
    EXPECT_EQ(twStateHash(null.log), hashes[0]);
}
} // namespace
