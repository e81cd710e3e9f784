// The demo mission restarted at frame 600 (-restartAtFrame) plays on as a fresh one: every frame
// after the restart has the state hash of the same frame of a run never restarted
// (-traceStateHash), and the run ends on the demo's "State hash". The autotest script "restart"
// takes a checkpoint, restores it (a checkpoint restore: the restart leaves the start entities
// to the restore) and restarts the mission (which activates them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../AI/AI_GameRunTestSupport.h"

namespace
{
twGameRun DemoRun(const std::string& options, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(180) + build +
                            "/tarnwing -trace -bootlevel demo_dogfight -disablesound -renderAllFrames -traceStateHash "
                            "-dataroot " + build + "/data " + options,
                        logName);
}

// The "Frame <n> state hash ..." lines from the position on, each from "Frame".
std::vector<std::string> FrameHashes(const std::string& log, size_t from = 0)
{
    std::vector<std::string> lines;
    const std::string key = "Frame ";
    for (size_t at = log.find(key, from); at != std::string::npos; at = log.find(key, at + 1))
    {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(" state hash ") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

TEST(DemoRestart, ARestartAtFrame600PlaysOnAsAFreshMissionAndEndsOnItsHash)
{
    twScopedTempDir directory;
    const twGameRun fresh = DemoRun("", "restart_fresh.txt");
    ASSERT_TRUE(twRunEndedAsAsked(fresh, 0));
    const twGameRun restarted = DemoRun("-restartAtFrame 600", "restart_600.txt");
    ASSERT_TRUE(twRunEndedAsAsked(restarted, 0));

    // One restart, its lines in order, after the 600th frame.
    const size_t asked = restarted.log.find("Restart the mission at frame 600 (restartAtFrame)");
    const size_t about = restarted.log.find("About to Restart Mission");
    const size_t complete = restarted.log.find("Restart Mission Complete");
    ASSERT_NE(asked, std::string::npos);
    ASSERT_NE(about, std::string::npos);
    ASSERT_NE(complete, std::string::npos);
    EXPECT_LT(asked, about);
    EXPECT_LT(about, complete);
    EXPECT_EQ(restarted.log.find("About to Restart Mission", about + 1), std::string::npos);
    const std::vector<std::string> before = FrameHashes(restarted.log.substr(0, about));
    ASSERT_EQ(before.size(), 600u);

    // Frame by frame the same as the fresh run, to the mission's end.
    const std::vector<std::string> expected = FrameHashes(fresh.log);
    const std::vector<std::string> after = FrameHashes(restarted.log, complete);
    ASSERT_GT(expected.size(), 1000u);
    ASSERT_EQ(after.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(after[i], expected[i]) << "the runs part at the " << i + 1 << "th frame after the restart";
    EXPECT_NE(restarted.log.find("Mission Status - Mission Complete!", complete), std::string::npos);
    EXPECT_EQ(twStateHash(fresh.log), "c538f4fe75f1e416");
    EXPECT_EQ(twStateHash(restarted.log), "c538f4fe75f1e416");
}

// The first of the lines not found after the ones before it ("" when all are, in order).
std::string FirstRestartLineMissing(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        at = text.find(line, at);
        if (at == std::string::npos)
            return line;
    }
    return "";
}

TEST(DemoRestart, TheAutotestsCheckpointRestoreLeavesTheStartEntitiesToTheRestoreAndItsMissionRestartActivatesThem)
{
    twScopedTempDir directory;
    const std::string build = twBinaryDir();
    const twGameRun run = twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(180) + build +
                                           "/tarnwing -trace -autotest restart -bootlevel demo_dogfight -disablesound "
                                           "-renderAllFrames -dataroot " + build + "/data",
                                       "restart_autotest.txt");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    EXPECT_EQ(FirstRestartLineMissing(run.log, {"Total Checkpoint Size", "meCheckpoint::Restore, restart mission",
                                            "About to Restart Mission",
                                            "RestartMission - a checkpoint restore: 0 of 5 entities active",
                                            "Restart Mission Complete", "About to Restart Mission",
                                            "RestartMission - a mission restart: 5 of 5 entities active",
                                            "Restart Mission Complete"}),
              "");
    EXPECT_EQ(run.log.find("FATAL"), std::string::npos);
    EXPECT_EQ(run.log.find("when trying to pop"), std::string::npos);
    const std::string report = twReadFile("TestReport_w32.html");
    EXPECT_NE(report.find("The mission runs after its restarts"), std::string::npos) << report;
}
} // namespace
