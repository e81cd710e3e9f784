// The demo's particles in the drawn frame: the headless GL device submits and draws the running
// effects (each frame's entries logged with -traceParticles), and drawing them changes nothing
// of the simulation: the state hash is the null device's, on one, four and eight job workers.
// The screenshot frame is kept as "demo_particles_frame.png" in the working folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../AI/AI_GameRunTestSupport.h"

namespace
{
twGameRun ParticleRun(const std::string& device, int workers, const std::string& directory, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(150) + build +
                            "/tarnwing -trace -traceParticles -bootlevel demo_dogfight -disablesound -renderAllFrames "
                            "-dataroot " + build + "/data -width 320 -height 180 -screenshotframe 90 -screenshotexit "
                            "-jobWorkers " + std::to_string(workers) + " -screenshotdir " + directory,
                        logName);
}

// The largest entry count of the "Particles drawn: <n> entries" lines.
int MostEntries(const std::string& log)
{
    const std::string key = "Particles drawn: ";
    int most = -1;
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
        most = std::max(most, std::atoi(log.c_str() + at + key.size()));
    return most;
}
}  // namespace

TEST(DemoParticles, EffectsAreDrawnAndTheHashIsTheNullDevicesOnAnyWorkerCount)
{
    // The working folder, before the temporary one becomes current.
    const std::string folder = std::filesystem::current_path().string();
    twScopedTempDir directory;
    const twGameRun null = ParticleRun("null", 4, directory.Path(), "particles_null.txt");
    ASSERT_TRUE(twRunEndedAsAsked(null, 0));
    const std::string hash = twStateHash(null.log);
    ASSERT_EQ(hash.size(), 16u);
    for (int workers : {1, 4, 8})
    {
        SCOPED_TRACE(workers);
        const std::string shots = directory.Path() + "/gl" + std::to_string(workers);
        std::filesystem::create_directories(shots);
        const twGameRun drawn =
            ParticleRun("headless", workers, shots, "particles_gl" + std::to_string(workers) + ".txt");
        ASSERT_TRUE(twRunEndedAsAsked(drawn, 0));
        EXPECT_EQ(twStateHash(drawn.log), hash);
        EXPECT_GT(MostEntries(drawn.log), 0) << "no effect was drawn";
        ASSERT_TRUE(std::filesystem::exists(shots + "/screenshot000.png"));
        if (workers == 4)
            std::filesystem::copy_file(shots + "/screenshot000.png", folder + "/demo_particles_frame.png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
}
