// The built game on the demo mission, headless with every frame one fixed step: the final-state
// hash it logs is the same over two runs, for 1 and 4 job workers and with a jumping wall clock,
// and the failure variant ends by its timer's "Mission_Failed" through the pause screen's "quit",
// which the main job's check reports as a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "TW_TestSupport.h"

namespace
{
struct GameRun
{
    int status = -1;
    std::string log;
};

// Runs a command line with its output in the file; the exit status, -1 when it did not exit.
GameRun RunCommand(const std::string& command, const std::string& logName)
{
    GameRun run;
    const int result = std::system((command + " > " + logName + " 2>&1").c_str());
    run.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.log = twReadFile(logName);
    return run;
}

// The last "State hash: " line's value, empty without one.
std::string StateHash(const std::string& log)
{
    const std::string key = "State hash: ";
    const size_t at = log.rfind(key);
    if (at == std::string::npos)
        return "";
    return log.substr(at + key.size(), 16);
}

GameRun PlayDemo(int workers, int frames, const std::string& logName, const std::string& extra = "")
{
    const std::string build = twBinaryDir();
    return RunCommand("timeout 120 " + build + "/tarnwing -trace -bootlevel demo_dogfight -disablesound "
                      "-renderAllFrames -dataroot " + build + "/data -frames " + std::to_string(frames) +
                      " -jobWorkers " + std::to_string(workers) + extra,
                      logName);
}

TEST(DemoDogfightRun, TwoRunsAndOneOrFourWorkersLogTheSameStateHash)
{
    twScopedTempDir directory;
    // Long enough for the head-on pass and the first bursts of gunfire.
    constexpr int kFrames = 450;
    const GameRun first = PlayDemo(1, kFrames, "first.txt");
    const std::string hash = StateHash(first.log);
    ASSERT_EQ(hash.size(), 16u) << first.log.substr(first.log.size() > 4000 ? first.log.size() - 4000 : 0);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;
    EXPECT_EQ(StateHash(PlayDemo(1, kFrames, "second.txt").log), hash);
    EXPECT_EQ(StateHash(PlayDemo(4, kFrames, "four.txt").log), hash);
    // A wall clock that jumps at every reading changes nothing of the simulation.
    EXPECT_EQ(StateHash(PlayDemo(4, kFrames, "jumping.txt", " -jumpingClock").log), hash);
    // A longer run ends elsewhere: the hash follows the simulation.
    EXPECT_NE(StateHash(PlayDemo(1, kFrames + 30, "longer.txt").log), hash);
}

// The whole mission: the Allies bring the three bandits down and the third death completes it,
// well inside the ten-minute timer, by the path to the front end and exit 0.
TEST(DemoDogfightRun, TheAlliesShootDownTheThreeBanditsAndTheMissionCompletes)
{
    twScopedTempDir directory;
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    const GameRun run = RunCommand("TW_MAIN_SKIP_BUILD=1 TW_MAIN_TIMEOUT=120 TW_MAIN_BUILD=" + twBinaryDir() +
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
    EXPECT_EQ(log.find("is not empty"), std::string::npos);
}

// Both the mission script and the main job that runs it report the failure.
TEST(DemoDogfightRun, TheFailureVariantFailsByItsTimerAndTheMainJobReportsIt)
{
    twScopedTempDir directory;
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    for (const char* script : {"play.sh", "main.sh"})
    {
        SCOPED_TRACE(script);
        const GameRun run = RunCommand("TW_MAIN_SKIP_BUILD=1 TW_MAIN_TIMEOUT=120 TW_MAIN_BUILD=" + twBinaryDir() +
                                           " bash " + source + "/scripts/" + script + " demo_dogfight_failure",
                                       "main.txt");
        EXPECT_EQ(run.status, 1) << run.log;
        EXPECT_NE(run.log.find("play.sh: the demo_dogfight_failure run"), std::string::npos) << run.log;
        const std::string log = twReadFile(twBinaryDir() + "/mission-demo_dogfight_failure/run.log");
        const size_t failed = log.find("Mission Status - Mission Failed");
        ASSERT_NE(failed, std::string::npos) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        EXPECT_NE(log.find("mePauseScreen - mission failed: \"quit\"", failed), std::string::npos);
        EXPECT_EQ(log.find("Mission Status - Mission Complete!"), std::string::npos);
        // The reason comes from the mission's own string table.
        EXPECT_EQ(log.find("<DEMO_DOGFIGHT_OUT_OF_TIME> was not localised"), std::string::npos);
    }
}

// The main job's check refuses what is not a mission name before running anything.
TEST(DemoDogfightRun, TheMainJobRefusesAMissionNameThatIsNoName)
{
    twScopedTempDir directory;
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    for (const char* name : {"'../x'", "'a b'", "'x;true'"})
    {
        const GameRun run = RunCommand("TW_MAIN_SKIP_BUILD=1 bash " + source + "/scripts/play.sh " + name, "bad.txt");
        EXPECT_EQ(run.status, 2) << name << run.log;
    }
}
} // namespace
