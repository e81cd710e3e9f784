// The demo mission restarted at frame 600 (-restartAtFrame) plays on as a fresh one: every frame
// after the restart has the state hash of the same frame of a run never restarted
// (-traceStateHash), and the run ends on the demo's "State hash". The autotest script "restart"
// takes a checkpoint, restores it (a checkpoint restore: the restart leaves the start entities
// to the restore) and restarts the mission (which activates them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../AI/AI_GameRunTestSupport.h"
#include "TW_ReferenceImage.h"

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
    EXPECT_EQ(twStateHash(fresh.log), "845558ee1035dd26");
    EXPECT_EQ(twStateHash(restarted.log), "845558ee1035dd26");
}

// A mission on the headless GL device, writing the presented frames named into the folder.
twGameRun DemoFramesRun(const std::string& options, const std::string& frames, const std::string& directory,
                        const std::string& logName, const std::string& mission = "demo_dogfight")
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=headless " + twTimeoutPrefix(240) + build + "/tarnwing -trace -bootlevel " +
                            mission + " -disablesound -renderAllFrames -dataroot " + build +
                            "/data -width 640 -height 360 -screenshotframe " + frames +
                            " -screenshotexit -screenshotdir " + directory + " " + options,
                        logName);
}

// The rows [top, bottom) of two PNG files: the pixels whose channels all lie within the tolerance
// (-1 when a file is missing or the sizes differ).
long MatchingRows(const std::string& a, const std::string& b, int top, int bottom, int tolerance)
{
    int widths[2] = {0, 0}, heights[2] = {0, 0}, stored = 0;
    stbi_uc* first = stbi_load(a.c_str(), &widths[0], &heights[0], &stored, 3);
    stbi_uc* second = stbi_load(b.c_str(), &widths[1], &heights[1], &stored, 3);
    long matching = -1;
    if (first != nullptr && second != nullptr && widths[0] == widths[1] && heights[0] == heights[1] &&
        bottom <= heights[0])
    {
        matching = 0;
        for (long p = long(top) * widths[0]; p < long(bottom) * widths[0]; ++p)
        {
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(int(first[p * 3 + c]) - int(second[p * 3 + c])) <= tolerance;
            matching += same ? 1 : 0;
        }
    }
    stbi_image_free(first);
    stbi_image_free(second);
    return matching;
}

// A mission's frames 1, 2 and 12 of a fresh load and of a run restarted at frame 60 (the restart
// presents one frame of its own, so the fresh run's n-th frame is the restarted run's (61 + n)-th),
// each run's shots in a folder of its own ("<log>_fresh.txt" and "<log>_60.txt" its logs).
struct RestartFramesRun
{
    RestartFramesRun(const std::string& mission, const std::string& log)
        : freshShots(directory.Path() + "/fresh"), restartShots(directory.Path() + "/restarted")
    {
        std::filesystem::create_directories(freshShots);
        std::filesystem::create_directories(restartShots);
        fresh = DemoFramesRun("", "1,2,12", freshShots, log + "_fresh.txt", mission);
        restarted = DemoFramesRun("-restartAtFrame 60", "62,63,73", restartShots, log + "_60.txt", mission);
    }
    // Both runs ended as asked, the second after its restart.
    ::testing::AssertionResult Ended() const
    {
        if (!twRunEndedAsAsked(fresh, 0))
            return ::testing::AssertionFailure() << "the fresh run: " << twRunEndedAsAsked(fresh, 0).message();
        if (!twRunEndedAsAsked(restarted, 0))
            return ::testing::AssertionFailure() << "the restarted run: " << twRunEndedAsAsked(restarted, 0).message();
        if (restarted.log.find("Restart Mission Complete") == std::string::npos)
            return ::testing::AssertionFailure() << "the restarted run did not restart";
        return ::testing::AssertionSuccess();
    }
    twScopedTempDir directory;
    std::string freshShots, restartShots;
    twGameRun fresh, restarted;
};

// A restart draws what a fresh load draws: the old mission's trails, the camera's lag and drift,
// the propellers' angles and the speed lines' motion all start again. The restart at frame 60
// presents one frame of its own (the restart's update draws nothing), so the fresh run's n-th frame
// is the restarted run's (61 + n)-th. The first and second frames are the fresh one's whole (the
// terrain streams again from nothing and the shadow map starts cleared: the restart had drawn the
// old mission's finer tiles and their shadows; the planes take the sun's direction and their
// lighting sets in every frame, where the restart's first frame had lit them by what the mission
// before left and a fresh load's by the load's, twice as dark; a fresh load's first plane shadow
// has the detailed model the load asked for, which a restart still holds), and by the 12th frame
// the whole picture is again (the frames between follow the streaming's reads, whose pace depends
// on the machine's load).
TEST(DemoRestart, TheFramesAfterARestartOnGLAreTheFreshLoadsFrames)
{
    const RestartFramesRun run("demo_dogfight", "restart_gl");
    TW_SKIP_WITHOUT_HEADLESS_GL(run.fresh.log, "");
    ASSERT_TRUE(run.Ended());
    const std::string& freshShots = run.freshShots;
    const std::string& restartShots = run.restartShots;

    // Screenshots are numbered in the order taken: 000 the first frame, 001 the second, 002 the 12th.
    const std::string first[2] = {freshShots + "/screenshot000.png", restartShots + "/screenshot000.png"};
    const std::string second[2] = {freshShots + "/screenshot001.png", restartShots + "/screenshot001.png"};
    const std::string twelfth[2] = {freshShots + "/screenshot002.png", restartShots + "/screenshot002.png"};
    constexpr int kSkyRows = 140;
    const long sky = MatchingRows(first[0], first[1], 0, kSkyRows, 2);
    EXPECT_EQ(sky, 640L * kSkyRows) << "the first frame's sky and clouds differ after the restart";
    EXPECT_GE(MatchingRows(first[0], first[1], 0, 360, 2), 640L * 360L - 64L)
        << "the first frame after the restart differs from the fresh load's";
    EXPECT_GE(MatchingRows(second[0], second[1], 0, 360, 2), 640L * 360L - 64L)
        << "the second frame after the restart differs from the fresh load's";
    const long whole = MatchingRows(twelfth[0], twelfth[1], 0, 360, 2);
    // A few pixels of the far planes' glints may differ; the camera's drift or an old trail would
    // move tens of thousands.
    EXPECT_GE(whole, 640L * 360L - 64L) << "the 12th frame after the restart differs from the fresh load's";
}

// The river's water moves by the renderer's own clock, which the restart sets back
// (`meInGameFlowNode::ResetForRestart`): a restart draws the waves of a fresh load's frames, pixel
// for pixel; a clock left running moves them (thousands of pixels of the water differ). The first
// frame too: a fresh load builds the river and the lakes before the ground is there and lays them
// on it in its first frame before either is drawn (the river had been drawn before, in its narrow
// bed along the control points), where the restart still holds them on the ground from the mission
// before.
TEST(DemoRestart, TheRiversWaterAfterARestartIsTheFreshLoadsFromTheFirstFrame)
{
    const RestartFramesRun run("demo_river", "river_restart");
    TW_SKIP_WITHOUT_HEADLESS_GL(run.fresh.log, "");
    ASSERT_TRUE(run.Ended());
    for (const char* shot : {"/screenshot000.png", "/screenshot001.png", "/screenshot002.png"})
        EXPECT_EQ(MatchingRows(run.freshShots + shot, run.restartShots + shot, 0, 360, 2), 640L * 360L)
            << shot << ": the water after the restart differs from the fresh load's";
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
    const twGameRun run = twRunGame("null", 180,
                                    "-trace -autotest restart -bootlevel demo_dogfight -disablesound -renderAllFrames",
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
