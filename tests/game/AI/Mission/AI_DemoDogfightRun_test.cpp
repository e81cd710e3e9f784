// The built game on the demo mission, headless with every frame one fixed step: the final-state
// hash it logs is the same over two runs, for 1, 4 and 8 job workers and with a jumping wall clock,
// and the failure variant ends by its timer's "Mission_Failed" through the pause screen's "quit",
// which the main job's check reports as a failure. With the screenshot options the headless
// device writes the 60th frame, composed by the full-screen passes, as a PNG and TGA, and the null
// device ends on the same hash.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "AI_GameRunTestSupport.h"
#include "PM_Profile.h"
#include "TW_TestSupport.h"

namespace
{
using GameRun = twGameRun;

// On the default (drawing) device, or on the null device when null is set: the frames cost nothing
// to draw there and the simulation is the same.
GameRun PlayDemo(int workers, int frames, const std::string& logName, const std::string& extra = "",
                 bool null = false)
{
    const std::string build = twBinaryDir();
    const std::string device = null ? "TW_GFX_DEVICE=null " : "";
    return twRunCommand(device + twTimeoutPrefix(240) + build + "/tarnwing -trace -bootlevel demo_dogfight -disablesound "
                                 "-renderAllFrames -dataroot " + build + "/data -frames " + std::to_string(frames) +
                            " -jobWorkers " + std::to_string(workers) + extra,
                        logName);
}

// The demo with the screenshot options, on a device named by TW_GFX_DEVICE.
GameRun ScreenshotRun(const std::string& device, const std::string& directory, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(240) + build +
                            "/tarnwing -trace -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " +
                            build + "/data -width 640 -height 360 -screenshotframe 60 -screenshotexit -screenshotdir " +
                            directory,
                        logName);
}

// The mission's statistics lines ("Statistics - ..."), in order.
std::string StatisticsLines(const std::string& log)
{
    std::string lines;
    size_t at = 0;
    while ((at = log.find("Statistics - ", at)) != std::string::npos)
    {
        const size_t end = log.find('\n', at);
        lines += log.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? log.size() : end;
    }
    return lines;
}

TEST(DemoDogfightRun, TwoRunsAndOneOrFourWorkersLogTheSameStateHash)
{
    twScopedTempDir directory;
    // Long enough for the head-on pass and the first kills; the mission (at Intermediate) completes
    // between frames 350 and 360, and the longer run must end before it too.
    constexpr int kFrames = 300;
    // Each run must have reached its frames before its hash says anything.
    // The player flies his recorded flight: the replay drives the simulation the same way too.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string flight = std::string(" -inputReplay ") + source + "/data/recordings/demo_dogfight.txt";
    const auto played = [&flight](int workers, int frames, const char* log, const char* extra, bool null) {
        const GameRun run = PlayDemo(workers, frames, log, extra + flight, null);
        EXPECT_TRUE(twRunEndedAsAsked(run, 0, uint32_t(frames))) << log;
        return run;
    };
    const GameRun first = played(1, kFrames, "first.txt", "", false);
    ASSERT_FALSE(HasFailure());
    const std::string hash = twStateHash(first.log);
    ASSERT_EQ(hash.size(), 16u) << first.log.substr(first.log.size() > 4000 ? first.log.size() - 4000 : 0);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;
    // The first and the four-worker runs draw their frames; the others run on the null device,
    // which also shows that drawing never changes the simulation.
    EXPECT_EQ(twStateHash(played(1, kFrames, "second.txt", "", true).log), hash);
    const GameRun four = played(4, kFrames, "four.txt", "", false);
    EXPECT_EQ(twStateHash(four.log), hash);
    const GameRun eight = played(8, kFrames, "eight.txt", "", true);
    EXPECT_EQ(twStateHash(eight.log), hash);
    // The workers' scratch stays out of the game's pools: eight workers overflow none of them.
    for (const GameRun* run : {&first, &four, &eight})
        EXPECT_EQ(run->log.find("You have exceeded the size of memory pool"), std::string::npos);
    // The statistics follow the event queue: the same tally for any worker count.
    EXPECT_NE(StatisticsLines(first.log), "");
    EXPECT_EQ(StatisticsLines(four.log), StatisticsLines(first.log));
    EXPECT_EQ(StatisticsLines(eight.log), StatisticsLines(first.log));
    // A wall clock that jumps at every reading changes nothing of the simulation.
    EXPECT_EQ(twStateHash(played(4, kFrames, "jumping.txt", " -jumpingClock", true).log), hash);
    // A longer run ends elsewhere: the hash follows the simulation.
    const GameRun longer = played(1, kFrames + 30, "longer.txt", "", true);
    EXPECT_EQ(twStateHash(longer.log).size(), 16u);
    EXPECT_NE(twStateHash(longer.log), hash);
}

// The mission load gives the parts that break off aircraft the level's effects: each of the four
// is in the demo's effect files.
TEST(DemoDogfightRun, TheBrokenOffPartsGetTheLevelsFireSmokeAndSplash)
{
    twScopedTempDir directory;
    const GameRun run = PlayDemo(1, 5, "chunks.txt", "", true);
    ASSERT_TRUE(twRunEndedAsAsked(run, 0, 5));
    EXPECT_NE(run.log.find("Plane chunk effects: fire trail plane_death_medium, burning ground firestorm_2, smoke "
                           "trail plane_debrissmoke_medium, splash plane_waterdeathimpact"),
              std::string::npos);
}

// The frame profile read-out: a short null-device run logs its three spans over every frame it
// presented, and ends on the hash of the same run without it.
TEST(DemoDogfightRun, TheFrameProfileReadOutLogsItsSpansAndLeavesTheHash)
{
    twScopedTempDir directory;
    constexpr int kFrames = 60;
    const std::string draws = directory.Path() + "/draws.txt";
    const GameRun profiled =
        PlayDemo(4, kFrames, "profiled.txt", " -frameProfile -frameStepProfile -frameDrawList " + draws, true);
    ASSERT_TRUE(twRunEndedAsAsked(profiled, 0, kFrames));
    for (const char* span : {"update", "render", "prepare", "draw", "present", "cpu"})
    {
        const std::regex line(std::string("coGame::Run - frame profile ") + span +
                              R"(: median [0-9]+\.[0-9]{3} ms, 99th percentile [0-9]+\.[0-9]{3} ms over (\d+) frame\(s\))");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(profiled.log, match, line)) << span;
        // Every frame of the main loop but the last, which ends the loop before its present counts.
        const int frames = std::stoi(match[1].str());
        EXPECT_GE(frames, kFrames - 1) << span;
        EXPECT_LE(frames, kFrames) << span;
    }
    EXPECT_TRUE(std::regex_search(profiled.log, std::regex(R"(frame profile submission: median \d+ draw calls, \d+ )"
                                                           R"(state changes; instanced floor \d+ draw calls)")));
    // The steps' profile: a line a step, known by its name under its parents', over the frames
    // rendered.
    std::smatch steps;
    ASSERT_TRUE(std::regex_search(profiled.log, steps, std::regex(R"(frame steps: (\d+) frame\(s\))")));
    EXPECT_GE(std::stoi(steps[1].str()), kFrames - 1);
    EXPECT_LE(std::stoi(steps[1].str()), kFrames);
    for (const char* step : {"cpu-render", "cpu-render / DoOffscreenRender / RenderScene / terrain",
                             "cpu-render / DoOffscreenRender / Step3_GenerateShadows / shadows.terrain.zpass"})
        EXPECT_TRUE(std::regex_search(profiled.log, std::regex(std::string("frame step ") + step +
                                                               R"(: [0-9]+\.[0-9]{3} ms, [0-9]+\.[0-9] draws, )"
                                                               R"([0-9]+ elements, [0-9]+\.[0-9]{2} entries a frame)")))
            << step;
    // The last frame's draw list goes to its file and reads back (the null device draws nothing).
    pmProfileDrawList list;
    std::string error;
    EXPECT_TRUE(pmProfile_ParseDrawList(twReadFile(draws), &list, &error)) << error;
    EXPECT_TRUE(list.coverage);
    EXPECT_TRUE(list.draws.empty());
    const GameRun plain = PlayDemo(4, kFrames, "plain.txt", "", true);
    ASSERT_TRUE(twRunEndedAsAsked(plain, 0, kFrames));
    EXPECT_EQ(plain.log.find("frame profile"), std::string::npos);
    EXPECT_EQ(plain.log.find("frame step"), std::string::npos);
    EXPECT_EQ(twStateHash(profiled.log), twStateHash(plain.log));
    EXPECT_EQ(twStateHash(plain.log).size(), 16u);
}

// The whole mission: the Allies bring the three bandits down and the third death completes it,
// well inside the ten-minute timer, by the path to the front end and exit 0. On the null device:
// drawing never changes the simulation (the hash tests above draw), and llvmpipe drawing four
// thousand frames beside the other suites outran the time limit.
TEST(DemoDogfightRun, TheAlliesShootDownTheThreeBanditsAndTheMissionCompletes)
{
    twScopedTempDir directory;
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    const GameRun run = twRunCommand("TW_GFX_DEVICE=null TW_MAIN_SKIP_BUILD=1 TW_MAIN_TIMEOUT=" + std::to_string(400 * twTimeoutScale()) + " TW_MAIN_BUILD=" + twBinaryDir() +
                                       " bash " + source + "/scripts/play.sh demo_dogfight",
                                   "main.txt");
    EXPECT_EQ(run.status, 0) << run.log;
    const std::string log = twReadFile(twBinaryDir() + "/mission-demo_dogfight/run.log");
    for (const char* bandit : {"Entity (2) is now a DyingAircraft", "Entity (3) is now a DyingAircraft",
                               "Entity (4) is now a DyingAircraft"})
        EXPECT_EQ(twCountOf(log, bandit), 1) << bandit;
    EXPECT_EQ(twCountOf(log, "Entity (0) is now a DyingAircraft"), 0);
    EXPECT_EQ(twCountOf(log, "Entity (1) is now a DyingAircraft"), 0);
    EXPECT_EQ(twCountOf(log, "Mission Status - Mission Complete!"), 1);
    EXPECT_EQ(log.find("Mission Status - Mission Failed"), std::string::npos);
    // The player's recorded flight shoots the level bandit down head-on (kill value 25) and the
    // wingman the other two (their kills and the damage points of the demo's statistics set), one
    // death for each bandit.
    EXPECT_EQ(StatisticsLines(log), "Statistics - slot 0: kills 1, deaths 0, points 25\n"
                                    "Statistics - entity 1: kills 2, deaths 0, points 132.342\n"
                                    "Statistics - entity 2: kills 0, deaths 1, points 0\n"
                                    "Statistics - entity 3: kills 0, deaths 1, points 0\n"
                                    "Statistics - entity 4: kills 0, deaths 1, points 0\n");
    EXPECT_EQ(log.find("is not empty"), std::string::npos);
    // Every aircraft's pilot has his seat from the plane model, so the crew step plays his
    // animations.
    EXPECT_EQ(twCountOf(log, "aiCrewManager - 5 aircraft with 5 pilots and 0 gunners"), 1);
    // The frame's shadow batch (kicked for the city's cull) is waited for once a frame.
    EXPECT_EQ(log.find("that wasn't kicked"), std::string::npos);
    // The mission's end handed the player's values (his one kill) to the profile once.
    EXPECT_EQ(twCountOf(log, "Profile - career statistics: kills 1, wingman kills 0, deaths 0, points 25\n"), 1);
    // The main job's run ends on the hash of the demo as the player flies it.
    EXPECT_EQ(twStateHash(log), "cf3d42c2bea57a1a");
    // The demo data is whole: nothing the run looks for is missing, and nothing fails.
    EXPECT_EQ(twMissingOrErrorLines(log), "");
    // The boot level names its mission by code, as the mission select does, for the profile.
    EXPECT_EQ(twCountOf(log, "meGameFlowNode - boot mission \"demo_dogfight\" has code \"DEMO01\""), 1);
}

// The plane effects of the three kills: after each bandit begins dying, its handler starts these
// effects (strikes aside, whose slots free as their effects end), by name and in order.
TEST(DemoDogfightRun, TheBanditsHandlersStartTheirKillEffects)
{
    twScopedTempDir directory;
    const GameRun run = twRunGame("null", 240,
                                  "-trace -tracePlaneEffects -bootlevel demo_dogfight -disablesound -renderAllFrames "
                                  "-jobWorkers 4",
                                  "effects.txt");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    const struct
    {
        int entity;
        std::vector<std::string> effects;
    } kills[] = {
        // Entity 2 goes down in the first pass and strikes the western ridge: its crash explodes.
        {2, {"plane_death_heavy", "plane_debris_light", "explosion_aircraft"}},
        // Entity 3's death sequence starts its fall, which ends on the ground: its crash explodes.
        {3, {"plane_debris_light", "explosion_aircraft"}},
        // Entity 4 dies far from the camera: at its plane's level of detail 3 or 4 no damage
        // smoke starts.
        {4, {"plane_debris_light"}},
    };
    for (const auto& kill : kills)
    {
        SCOPED_TRACE(kill.entity);
        const std::string dying = "Entity (" + std::to_string(kill.entity) + ") is now a DyingAircraft";
        const size_t from = run.log.find(dying);
        ASSERT_NE(from, std::string::npos);
        const std::string prefix = "gfxPlaneEffects - entity " + std::to_string(kill.entity) + " starts \"";
        std::vector<std::string> started;
        for (size_t at = run.log.find(prefix, from); at != std::string::npos; at = run.log.find(prefix, at + 1))
        {
            const size_t begin = at + prefix.size();
            const std::string name = run.log.substr(begin, run.log.find('"', begin) - begin);
            if (name != "Plane_BulletStrike" && name != "plane_cannonstrike")
                started.push_back(name);
        }
        EXPECT_EQ(started, kill.effects);
    }
    // Entity 1 is never hit in this mission.
    EXPECT_EQ(twCountOf(run.log, "gfxPlaneEffects - entity 1 starts"), 0);
}

// Both the mission script and the main job that runs it report the failure; the job's screen
// recording works the failure pause and the results.
TEST(DemoDogfightRun, TheFailureVariantFailsByItsTimerAndTheMainJobReportsIt)
{
    twScopedTempDir directory;
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    for (const char* script : {"play.sh", "main.sh"})
    {
        SCOPED_TRACE(script);
        const GameRun run = twRunCommand("TW_MAIN_SKIP_BUILD=1 TW_MAIN_TIMEOUT=" + std::to_string(400 * twTimeoutScale()) + " TW_MAIN_BUILD=" + twBinaryDir() +
                                           " bash " + source + "/scripts/" + script + " demo_dogfight_failure",
                                       "main.txt");
        EXPECT_EQ(run.status, 1) << run.log;
        EXPECT_NE(run.log.find("play.sh: the demo_dogfight_failure run"), std::string::npos) << run.log;
        const std::string log = twReadFile(twBinaryDir() + "/mission-demo_dogfight_failure/run.log");
        const size_t failed = log.find("Mission Status - Mission Failed");
        ASSERT_NE(failed, std::string::npos) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        // The screen recording picked the failure pause's "quit" and confirmed the results.
        const size_t quit = log.find("meInGameFlowNode - hook \"quit\"", failed);
        EXPECT_NE(quit, std::string::npos);
        EXPECT_NE(log.find("meResultsScreen - ExitGame \"DebriefScreen\"", quit), std::string::npos);
        EXPECT_EQ(log.find("mePauseScreen - mission failed: \"quit\""), std::string::npos);
        EXPECT_EQ(log.find("Mission Status - Mission Complete!"), std::string::npos);
        // The reason comes from the mission's own string table.
        EXPECT_EQ(log.find("<DEMO_DOGFIGHT_OUT_OF_TIME> was not localised"), std::string::npos);
    }
}

TEST(DemoDogfightRun, TheHeadlessDeviceWritesTheSixtiethFrameAndTheNullDeviceEndsOnTheSameHash)
{
    twScopedTempDir directory;
    const std::string shots = directory.Path() + "/shots";
    std::filesystem::create_directories(shots);
    const GameRun headless = ScreenshotRun("headless", shots, "headless.txt");
    TW_SKIP_WITHOUT_HEADLESS_GL(headless.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(headless, 0));
    const std::string hash = twStateHash(headless.log);
    ASSERT_EQ(hash.size(), 16u);

    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load((shots + "/screenshot000.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_EQ(channels, 3);
    // The frame passed the full-screen chain: the level's sky, hazy blue, drawn over the render
    // buffer's grey clear and composed into the back buffer, where the plain clear is black. Read
    // at the left edge a quarter down, above the ridges: the HUD's gun sight and captions sit at
    // the centre.
    const unsigned char* edge = pixels + (size_t(height / 4) * size_t(width) + 16u) * 3;
    EXPECT_GT(int(edge[2]), int(edge[1]));
    EXPECT_GT(int(edge[1]), int(edge[0]));
    EXPECT_GT(int(edge[2]) - int(edge[0]), 20) << "not the grey clear";
    stbi_image_free(pixels);
    // The TGA twin: 18-byte header and 640 x 360 x 3 bytes.
    EXPECT_EQ(std::filesystem::file_size(shots + "/screenshot000.tga"), 18u + 640u * 360u * 3u);

    // The null device: no file, one warning, the same simulation.
    const std::string nullShots = directory.Path() + "/null";
    std::filesystem::create_directories(nullShots);
    const GameRun null = ScreenshotRun("null", nullShots, "null.txt");
    ASSERT_TRUE(twRunEndedAsAsked(null, 0));
    EXPECT_EQ(twStateHash(null.log), hash);
    EXPECT_TRUE(std::filesystem::is_empty(nullShots));
    EXPECT_EQ(twCountOf(null.log, "pmScreenshot - the device has no back buffer to read; no screenshot"), 1);

    // The next screenshot in the same folder takes the next free number.
    const GameRun again = ScreenshotRun("headless", shots, "again.txt");
    ASSERT_TRUE(twRunEndedAsAsked(again, 0));
    EXPECT_TRUE(std::filesystem::exists(shots + "/screenshot001.png"));
    EXPECT_TRUE(std::filesystem::exists(shots + "/screenshot001.tga"));
}

// The main job's check refuses what is not a mission name before running anything.
TEST(DemoDogfightRun, TheMainJobRefusesAMissionNameThatIsNoName)
{
    twScopedTempDir directory;
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    for (const char* name : {"'../x'", "'a b'", "'x;true'"})
    {
        const GameRun run = twRunCommand("TW_MAIN_SKIP_BUILD=1 bash " + source + "/scripts/play.sh " + name, "bad.txt");
        EXPECT_EQ(run.status, 2) << name << run.log;
    }
}
} // namespace
