// Runs the built game on the demo data from "-bootlevel" to its exit: a mission that completes,
// a quit before each load step, and mission wads that are missing or cut short.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "Metagame/ME_MissionLoader.h"
#include "TW_LogOrder.h"
#include "TW_ProcessTestSupport.h"
#include "TW_ScreenWords.h"
#include "TW_ShotProbes.h"
#include "TW_TestSupport.h"

extern char** environ;

namespace
{
struct ProgramRun
{
    int status = -1; // the exit code; -1 when it did not exit normally, kTwTimedOutStatus when it timed out
    std::string output;
};

constexpr const char k_endedBySignal[] = "[ended by signal ";

// Runs a program with its output (both streams) in a file of the working folder; kills it
// after the timeout.
ProgramRun RunProgram(const std::string& program, std::vector<std::string> arguments, int timeoutSeconds,
                      const std::string& outputName)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    int signalled = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds * twTimeoutScale());
    for (;;)
    {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
        {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (WIFSIGNALED(status))
                signalled = WTERMSIG(status);
            break;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            break;
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.status = kTwTimedOutStatus;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.output = twReadFile(outputName);
    if (signalled != 0)
    {
        // The game's crash report, without its memory map, goes with the output.
        std::string report = twReadFile("Crash.dmp");
        report = report.substr(0, std::min(report.find("Memory map:"), size_t(6000)));
        run.output += "\n" + std::string(k_endedBySignal) + std::to_string(signalled) + " (" + strsignal(signalled) +
                      ")]\n" + report;
    }
    return run;
}

// The end of a run's output for a failure message, without the once-a-second update counts, so
// that a crash report still shows when a log viewer keeps only part of the message.
std::string Tail(const std::string& output)
{
    std::string kept;
    size_t at = 0;
    while (at < output.size())
    {
        size_t end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string_view line = std::string_view(output).substr(at, end - at);
        if (line.find("update(s) in the last second") == std::string_view::npos)
            kept.append(line);
        at = end;
    }
    // A crash report comes first, where a viewer that shortens the message still shows it.
    const size_t ended = output.find(k_endedBySignal);
    const std::string crash = ended == std::string::npos ? std::string() : output.substr(ended) + "\n[last lines]\n";
    return crash + kept.substr(kept.size() > 4000 ? kept.size() - 4000 : 0);
}

ProgramRun RunTarnwing(std::vector<std::string> arguments, int timeoutSeconds = 60)
{
    return RunProgram(twBinaryDir() + "/tarnwing", std::move(arguments), timeoutSeconds, "tarnwing_output.txt");
}

// The built demo data, copied into the working folder, so that a test may change it.
std::string CopyDataRoot()
{
    const std::string root = std::filesystem::current_path().string() + "/data";
    std::filesystem::copy(twBinaryDir() + "/data", root,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_symlinks);
    return root;
}

// A mission made from "demo_dogfight" whose starting script completes it at once.
bool MakeCompletingMission(const std::string& root, const std::string& name)
{
    const std::string stage = root + "/stage/missions/" + name;
    std::filesystem::create_directories(stage);
    std::filesystem::copy_file(root + "/stage/missions/demo_dogfight/missiondata.db.w32", stage + "/missiondata.db.w32");
    std::string xml = twReadFile(root + "/stage/missions/demo_dogfight/demo_dogfight.xml");
    const std::string open = "<StartingLevelScript>";
    const std::string close = "</StartingLevelScript>";
    const size_t begin = xml.find(open);
    const size_t end = xml.find(close);
    if (begin == std::string::npos || end == std::string::npos)
        return false;
    xml.replace(begin + open.size(), end - begin - open.size(),
                "--[[*1*]] function On_StartingLevel() Mission_Complete() end");
    std::ofstream(stage + "/" + name + ".xml") << xml;
    const ProgramRun pack = RunProgram(twBinaryDir() + "/tools/twpack",
                                       {"wad", stage, root + "/wads/missions/" + name + ".wad.w32"}, 60, "twpack.txt");
    return pack.status == 0;
}

// "demo_dogfight" itself, its time limit (timer 360) made a completion after the seconds.
bool MakeDemoCompleteAfter(const std::string& root, int seconds)
{
    const std::string stage = root + "/stage/missions/demo_dogfight";
    std::string xml = twReadFile(stage + "/demo_dogfight.xml");
    const size_t begin = xml.find("<AITimer><PlacementID>360</PlacementID>");
    const std::string close = "</AITimer>";
    const size_t end = begin == std::string::npos ? std::string::npos : xml.find(close, begin);
    if (end == std::string::npos)
        return false;
    xml.replace(begin, end + close.size() - begin,
                "<AITimer><PlacementID>360</PlacementID><Type>OnceOff</Type><TriggerTime>" + std::to_string(seconds) +
                    "</TriggerTime><On_Trigger>--[[*5103*]] function On_Trigger_Bridge(count) Mission_Complete() "
                    "end</On_Trigger></AITimer>");
    std::ofstream(stage + "/demo_dogfight.xml") << xml;
    const ProgramRun pack = RunProgram(twBinaryDir() + "/tools/twpack",
                                       {"wad", stage, root + "/wads/missions/demo_dogfight.wad.w32"}, 60, "twpack.txt");
    return pack.status == 0;
}


// A developer's flow from mission select through the briefing to plane select; planeSelectMaps
// are further maps of the plane select's node, modeBehaviours further behaviours of the flow.
void WriteMissionSelectFlow(const char* path, const char* planeSelectMaps, const char* modeBehaviours = "")
{
    std::ofstream(path) << R"(<?xml version="1.0" encoding="us-ascii" ?>
<fwGameModeNode name="MissionFlow">
	<initialiser>MissionSelect</initialiser>
	<CacheScreen file="frontend/missionselect.qla" />
	<CacheScreen file="frontend/DEMO01.qla" />
	<CacheScreen file="frontend/planeselect.qla" />
	<CacheTexturePack file="images/planeselect.texpack" />
)" << modeBehaviours << R"(	<fwFlowNode name="MissionSelect">
		<MissionSelectScreen file="frontend/missionselect.qla" pool="FrontEnd" />
		<Map command="gotoBriefing" signal="goto" parameter="Briefing" />
	</fwFlowNode>
	<fwFlowNode name="Briefing">
		<MissionBriefing pool="FrontEnd" />
		<Map command="gotoPlaneSelect" signal="goto" parameter="PlaneSelect" />
	</fwFlowNode>
	<fwFlowNode name="PlaneSelect">
		<PlaneSelectScreen file="frontend/planeselect.qla" pool="FrontEnd" />
)" << planeSelectMaps
                        << R"(	</fwFlowNode>
</fwGameModeNode>
)";
}

// Enter (input 68) once the globe shows and the mission select's movie runs, Enter on the briefing
// (before it goes on by itself) and Enter on the plane select ("gotoInGame").
void WriteEnterOnTheGlobe(const char* path)
{
    std::ofstream(path) << "TarnwingInputRecording 1\n150 68 1\n156 68 0\n250 68 1\n256 68 0\n350 68 1\n356 68 0\n"
                           "end 2000\n";
}
} // namespace

// The runs below load "demo_dogfight", a mission whose placements the demo data's global records
// cover.
TEST(TarnwingMission, ABootLevelLoadsAndRunsItsFramesAndShutsDownClean)
{
    twScopedTempDir directory;
    const ProgramRun run = RunTarnwing({"-trace", "-bootlevel", "demo_dogfight", "-disablesound", "-frames", "20"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"meGameFlowNode - first screen \"InGame\" (starting \"InGame\")",
                                              "meInGameFlowNode - loading mission <demo_dogfight>",
                                              // The city its level layout names.
                                              "Cityscape mem settings for demo: Scratch pad",
                                              "meInGameFlowNode - mission <demo_dogfight> loaded",
                                              "coGame::Run - active flow: root > InGame",
                                              "coGame::Run - stopped after 20 frame(s) by the frame limit",
                                              "coGame::Shutdown - render device"}),
              "");
    EXPECT_EQ(run.output.find("is not empty"), std::string::npos);
    // Every effect the level names (the city's structures' among them) is in its effect files.
    EXPECT_EQ(run.output.find("Could not get effect"), std::string::npos) << run.output;
}

// A run stopped by its frame limit inside the mission is the program's quit: the mission's
// teardown at shutdown does not start the front end again (after the front end has gone), so no
// pool keeps what that start would load. With and without sound.
TEST(TarnwingMission, AMissionStoppedByItsFrameLimitStartsNoFrontEndAndLeavesNoPoolBehind)
{
    struct Case
    {
        const char* mission;
        bool sound;
    };
    const Case cases[] = {{"demo_dogfight", false}, {"test_mission", false}, {"demo_dogfight", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mission) + (c.sound ? " with sound" : ""));
        twScopedTempDir directory;
        std::vector<std::string> arguments = {"-trace", "-bootlevel", c.mission, "-frames", "20"};
        if (!c.sound)
            arguments.push_back("-disablesound");
        const ProgramRun run = RunTarnwing(arguments);
        const std::string mission = c.mission;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(twFirstMissingInOrder(run.output, {"meGameFlowNode - first screen \"InGame\" (starting \"InGame\")",
                                                  "meInGameFlowNode - loading mission <" + mission + ">",
                                                  "meInGameFlowNode - mission <" + mission + "> loaded",
                                                  "coGame::Run - active flow: root > InGame",
                                                  "coGame::Run - stopped after 20 frame(s) by the frame limit",
                                                  "coGame::Shutdown - render device"}),
                  "");
        EXPECT_EQ(twLeftInAPool(run.output), "");
        EXPECT_EQ(run.output.find("frontend/debrief.qla"), std::string::npos) << "no front end on the way out";
    }
}

// The starting-level script's "On_StartingLevel" runs while the mission loads (step "Lua Scripts"):
// the mission is complete before its first frame.
TEST(TarnwingMission, ACompletedMissionGoesThroughTheResultsToTheFrontEndAndExitsZero)
{
    twScopedTempDir directory;
    const std::string root = CopyDataRoot();
    ASSERT_TRUE(MakeCompletingMission(root, "flow_complete"));
    const ProgramRun run =
        RunTarnwing({"-trace", "-dataroot", root, "-bootlevel", "flow_complete", "-disablesound", "-frames", "600"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"meInGameFlowNode - loading mission <flow_complete>",
                                              "Mission Status - Mission Complete!",
                                              "meInGameFlowNode - mission <flow_complete> loaded",
                                              // The data's results movie is shown; nobody can answer
                                              // it in a run without input, so it leaves after its
                                              // first frame.
                                              "meResultsScreen - shown",
                                              "meResultsScreen - ExitGame \"DebriefScreen\"",
                                              "meGameFlowNode - ExitGame \"DebriefScreen\"",
                                              "feFrontEnd - screen \"Debrief\" up (movie \"frontend/debrief.qla\")",
                                              "feFrontEnd - hook \"quitGame_PC\": quitting",
                                              "frame(s) by the quit flag",
                                              "coGame::Shutdown - render device"}),
              "")
        << run.output;
    EXPECT_EQ(twLeftInAPool(run.output), "");
    EXPECT_EQ(run.output.find("IO Error streaming"), std::string::npos) << run.output;
    // The mission closed the start-up WAD: the front end's fonts and string tables come from the
    // global wad, which its start releases again.
    EXPECT_EQ(run.output.find("Can't open font file 'feglobal/"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Tried to load stringtable"), std::string::npos) << run.output;
}

// "quittest" with each step number: the load stops before that step, names it, and the
// shutdown finds every pool empty; without sound and with it (the sound steps and the sound
// system's level end).
namespace
{
void CheckQuitBeforeStep(int step, bool sound)
{
    twScopedTempDir directory;
    std::vector<std::string> arguments = {"-trace", "-bootlevel", "demo_dogfight", "-quittest", std::to_string(step),
                                          "-frames", "5"};
    if (!sound)
        arguments.emplace_back("-disablesound");
    const ProgramRun run = RunTarnwing(arguments, 60);
    EXPECT_EQ(run.status, 0);
    const std::string line = std::string("Quitting at step [") + meMissionLoader::GetStepName(step) + "]";
    EXPECT_EQ(twCountOf(run.output, line), 1) << line;
    EXPECT_EQ(twLeftInAPool(run.output), "");
    EXPECT_EQ(run.output.find("meInGameFlowNode - mission <demo_dogfight> loaded"), std::string::npos);
    if (::testing::Test::HasFailure())
        std::cerr << run.output.substr(run.output.size() > 6000 ? run.output.size() - 6000 : 0);
}
} // namespace

class TarnwingQuitTest : public ::testing::TestWithParam<int>
{
};

TEST_P(TarnwingQuitTest, QuittingBeforeAStepNamesItAndLeavesNoPoolBehind)
{
    CheckQuitBeforeStep(GetParam(), false);
}

class TarnwingQuitWithSoundTest : public ::testing::TestWithParam<int>
{
};

TEST_P(TarnwingQuitWithSoundTest, QuittingBeforeAStepNamesItAndLeavesNoPoolBehind)
{
    CheckQuitBeforeStep(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, TarnwingQuitTest, ::testing::Range(0, meMissionLoader::kStepCount));
INSTANTIATE_TEST_SUITE_P(EveryStep, TarnwingQuitWithSoundTest, ::testing::Range(0, meMissionLoader::kStepCount));

// A mission wad that is cut short stops the load with an IO error, and a mission the data does
// not hold is refused as not found; without a window the run then shuts down and exits non-zero
// instead of waiting for ever.
TEST(TarnwingMission, AMissingOrTruncatedMissionWadEndsTheRunWithAnError)
{
    twScopedTempDir directory;
    const std::string root = CopyDataRoot();
    const std::string wad = root + "/wads/missions/test_mission.wad.w32";
    const auto size = std::filesystem::file_size(wad);
    std::filesystem::copy_file(wad, root + "/wads/missions/cut_short.wad.w32");
    std::filesystem::resize_file(root + "/wads/missions/cut_short.wad.w32", size / 2);
    std::filesystem::copy_file(wad, root + "/wads/missions/header_only.wad.w32");
    std::filesystem::resize_file(root + "/wads/missions/header_only.wad.w32", 6);
    struct Case
    {
        const char* mission;
        std::string error;
    };
    for (const Case& c : {Case{"nosuch", "Mission <nosuch> refused: not found"},
                          Case{"cut_short", "IO Error streaming mission wad cut_short"},
                          Case{"header_only", "IO Error streaming mission wad header_only"}})
    {
        const char* mission = c.mission;
        SCOPED_TRACE(mission);
        // The frame limit only guards the test: a run that reaches it did not end by itself.
        const ProgramRun run =
            RunTarnwing({"-trace", "-dataroot", root, "-bootlevel", mission, "-disablesound", "-frames", "600"}, 60);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, kTwTimedOutStatus) << "the run did not end";
        EXPECT_EQ(run.output.find("by the frame limit"), std::string::npos) << "the run did not end by itself";
        EXPECT_NE(run.output.find(c.error), std::string::npos)
            << run.output.substr(run.output.size() > 6000 ? run.output.size() - 6000 : 0);
        EXPECT_EQ(twLeftInAPool(run.output), "");
    }
}

// With a window (SDL's off-screen driver) the same stop goes back to the front end, which shows
// the error; the stand-in front end then quits with a failure.
TEST(TarnwingMission, AMissionWadThatFailsInAWindowedRunGoesBackToTheFrontEndWithTheError)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "SDL's off-screen GL driver leaks allocations of its own; the release build runs this";
#endif
    const char* savedDriver = std::getenv("SDL_VIDEODRIVER");
    const std::string previousDriver = savedDriver != nullptr ? savedDriver : "";
    const char* savedDevice = std::getenv("TW_GFX_DEVICE");
    const std::string previousDevice = savedDevice != nullptr ? savedDevice : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("TW_GFX_DEVICE", "window", 1);
    const ProgramRun run = RunTarnwing({"-trace", "-bootlevel", "nosuch", "-disablesound", "-frames", "600"}, 60);
    if (savedDriver != nullptr)
        setenv("SDL_VIDEODRIVER", previousDriver.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    if (savedDevice != nullptr)
        setenv("TW_GFX_DEVICE", previousDevice.c_str(), 1);
    else
        unsetenv("TW_GFX_DEVICE");
    if (run.output.find("pmBackEnd_Window") == std::string::npos &&
        run.output.find("meInGameFlowNode - the load stopped") == std::string::npos)
    {
        // scripts/test.sh sets TW_REQUIRE_GL: there a missing window is a failure.
        const char* required = std::getenv("TW_REQUIRE_GL");
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no window could be made, and TW_REQUIRE_GL is set";
        GTEST_SKIP() << "no window could be made here";
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.find("by the frame limit"), std::string::npos) << "the run did not end by itself";
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"Mission <nosuch> refused: not found",
                                               "mission <nosuch> did not load; back to the front end",
                                               "feFrontEnd - screen \"StartScreen\" up",
                                               "error shown: Mission <nosuch> refused: not found"}),
              "")
        << run.output.substr(run.output.size() > 6000 ? run.output.size() - 6000 : 0);
    EXPECT_EQ(run.output.find("did not load; quitting"), std::string::npos);
    EXPECT_EQ(twLeftInAPool(run.output), "");
}

namespace
{
// The path of the PNG the run logged for a screen's first frame ("" when none).
// The first frame of a movie's entry (0 the first time the run shows it, 1 the next time, ...).
std::string FirstFramePng(const std::string& output, const std::string& movie, int entry = 0)
{
    // "first frame of <movie> written to", or "frame <n> of <movie> written to" with a settle count.
    const std::string mark = " of " + movie + " written to \"";
    size_t at = output.find(mark);
    for (int i = 0; i < entry && at != std::string::npos; ++i)
        at = output.find(mark, at + mark.size());
    if (at == std::string::npos)
        return "";
    const size_t start = at + mark.size();
    return output.substr(start, output.find('"', start) - start);
}

// The run's first frame of a movie, which must be of the run's 640 x 360; empty when it is missing.
twPicture FirstFramePixels(const std::string& output, const char* movie, int entry = 0)
{
    const std::string png = FirstFramePng(output, movie, entry);
    // TW_KEEP_SHOTS=<folder> keeps a copy of each probed frame (the test's folder is removed).
    const char* keep = std::getenv("TW_KEEP_SHOTS");
    if (keep != nullptr && keep[0] != '\0' && !png.empty())
    {
        std::error_code ignored;
        std::filesystem::create_directories(keep, ignored);
        std::filesystem::copy_file(png, std::string(keep) + "/" + std::filesystem::path(png).filename().string(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    const twPicture frame = twReadPicture(png);
    if (frame.rgb.empty())
        ADD_FAILURE() << movie << ": no first frame (\"" << png << "\")";
    else
        EXPECT_TRUE(frame.IsRunSize()) << movie << ": " << frame.width << " x " << frame.height;
    return frame;
}

// A colour expected at a point of a movie's first frame; a tolerance of 0 takes the call's.
struct FrameProbe
{
    const char* movie;
    int x, y;
    uint8_t rgb[3];
    int tolerance = 0;
};

// Checks every probe on its movie's first frame, each movie loaded once.
void ExpectFrameProbes(const std::string& output, const std::vector<FrameProbe>& probes, int tolerance)
{
    std::vector<std::string> movies;
    for (const FrameProbe& probe : probes)
        if (std::find(movies.begin(), movies.end(), probe.movie) == movies.end())
            movies.push_back(probe.movie);
    for (const std::string& movie : movies)
    {
        const twPicture frame = FirstFramePixels(output, movie.c_str());
        for (const FrameProbe& probe : probes)
        {
            if (frame.rgb.empty() || movie != probe.movie)
                continue;
            if (probe.x >= frame.width || probe.y >= frame.height)
            {
                ADD_FAILURE() << movie << ": (" << probe.x << ", " << probe.y << ") lies outside the frame";
                continue;
            }
            const unsigned char* got = frame.At(probe.x, probe.y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(got[c]), int(probe.rgb[c]), probe.tolerance != 0 ? probe.tolerance : tolerance)
                    << movie << " at (" << probe.x << ", " << probe.y << ") channel " << c;
        }
    }
}

// Words expected in a box of a movie's first frame (640 x 360), read by OCR.
struct FrameWords
{
    const char* movie;
    twScreenBox box;
    const char* text;
    const char* language = "eng";
    int entry = 0;  // the movie's entry whose first frame is read
};

// Reads every box on its movie's first frame; each text must be there word by word.
void ExpectFrameWords(const std::string& output, const std::vector<FrameWords>& expected)
{
    for (const FrameWords& words : expected)
    {
        const twPicture frame = FirstFramePixels(output, words.movie, words.entry);
        if (frame.rgb.empty())
            continue;
        std::string error;
        const std::string read =
            twReadScreenWords(frame.rgb.data(), frame.width, frame.height, words.box, 3, words.language, error);
        EXPECT_EQ(error, "") << words.movie;
        EXPECT_TRUE(twScreenWordsMatch(read, words.text))
            << words.movie << " at " << words.box.x0 << ", " << words.box.y0 << ": \"" << words.text << "\", read \""
            << read << "\"";
    }
}
// A flow of two screens on the screen base, their movies cached by the enclosing node: "First"
// shows "frontend/teststart.qla", whose "gotoSecond" goes to "Second", which shows the movie given.
void WriteTwoScreenFlow(const char* path, const std::string& second)
{
    std::ofstream(path) << R"(<?xml version="1.0" encoding="us-ascii" ?>
<fwGameModeNode name="ScreenTest">
	<initialiser>First</initialiser>
	<CacheScreen file="frontend/teststart.qla" />
	<CacheScreen file=")" << second << R"(" />
	<fwFlowNode name="First">
		<QuillaneFocusObject file="frontend/teststart.qla" />
		<Map command="gotoSecond" signal="goto" parameter="Second" />
	</fwFlowNode>
	<fwFlowNode name="Second">
		<QuillaneFocusObject file=")" << second << R"(" />
	</fwFlowNode>
</fwGameModeNode>
)";
}
} // namespace

// The front end without a boot level on the headless GL device: a flow of two screens on the
// screen base (their movies cached by the enclosing node), input replayed from a recording. The
// first screen shows its movie; the replayed Enter fires its "gotoSecond" hook, which the flow
// maps to the second screen; that movie's own "quitGame_PC" hook ends the run with exit 0 and
// every pool empty. Each screen's first frame is written as PNG.
TEST(TarnwingFrontEnd, TwoScreensOneKeyAndAMovieHookEndTheRunClean)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    WriteTwoScreenFlow("screens.xml", "frontend/testsecond.qla");
    // Enter (input 68) held from the 20th controller poll to the 26th.
    std::ofstream("enter.txt") << "TarnwingInputRecording 1\n20 68 1\n26 68 0\nend 400\n";
    std::filesystem::create_directories("shots");
    const char* savedDevice = std::getenv("TW_GFX_DEVICE");
    const std::string previousDevice = savedDevice != nullptr ? savedDevice : "";
    setenv("TW_GFX_DEVICE", "headless", 1);
    const ProgramRun run = RunTarnwing({"-trace", "-disablesound", "-flow", "screens.xml", "-inputReplay", "enter.txt",
                                        "-width", "640", "-height", "360", "-screenshotscreens", "-screenshotdir",
                                        "shots", "-frames", "600"},
                                       120);
    if (savedDevice != nullptr)
        setenv("TW_GFX_DEVICE", previousDevice.c_str(), 1);
    else
        unsetenv("TW_GFX_DEVICE");
    const std::string tail = Tail(run.output);
    if (run.output.find("first frame of frontend/teststart.qla written") == std::string::npos &&
        run.output.find("feFrontEnd - screen \"First\" up") != std::string::npos)
    {
        // scripts/test.sh sets TW_REQUIRE_GL: there a device that cannot read back is a failure.
        const char* required = std::getenv("TW_REQUIRE_GL");
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << tail;
        GTEST_SKIP() << "no headless GL device here";
    }
    EXPECT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"feFrontEnd - screen \"First\" up (movie \"frontend/teststart.qla\")",
                                               "first frame of frontend/teststart.qla written",
                                               "feFrontEnd - screen \"Second\" up (movie \"frontend/testsecond.qla\")",
                                               "first frame of frontend/testsecond.qla written",
                                               "frame(s) by the quit flag",
                                               "coGame::Shutdown - render device"}),
              "")
        << tail;
    EXPECT_EQ(run.output.find("by the frame limit"), std::string::npos) << "the run did not end by itself";
    EXPECT_EQ(twLeftInAPool(run.output), "");
    EXPECT_EQ(run.output.find("IO Error streaming frontend/test"), std::string::npos);

    // Each screen's first frame as a PNG of the run's size, its shape where the 1280 x 720 movie
    // places it scaled onto the 640 x 360 frame: teststart's panel (0xE0C040) at 200..440 x
    // 140..220, testsecond's bar (0x40D060) at 80..560 x 160..200; outside them the cleared frame.
    // Over both, the pointer: the developer pack's white "cursorarrow" as a 42 x 42 square from the
    // frame's centre (no screen stored a position yet, and the second starts where the first left it).
    ExpectFrameProbes(run.output,
                      {{"frontend/teststart.qla", 320, 180, {0xE0, 0xC0, 0x40}},
                       {"frontend/teststart.qla", 205, 145, {0xE0, 0xC0, 0x40}},
                       {"frontend/teststart.qla", 195, 180, {0, 0, 0}},
                       {"frontend/teststart.qla", 320, 225, {0, 0, 0}},
                       {"frontend/testsecond.qla", 320, 180, {0x40, 0xD0, 0x60}},
                       {"frontend/testsecond.qla", 85, 195, {0x40, 0xD0, 0x60}},
                       {"frontend/testsecond.qla", 320, 150, {0, 0, 0}},
                       {"frontend/testsecond.qla", 565, 180, {0, 0, 0}},
                       {"frontend/teststart.qla", 341, 205, {0xFF, 0xFF, 0xFF}},
                       {"frontend/testsecond.qla", 341, 205, {0xFF, 0xFF, 0xFF}},
                       {"frontend/testsecond.qla", 341, 230, {0, 0, 0}}},
                      3);
}

// "-screenshotframe" over the front end: the frames asked for hold the screen the front end
// drew (its panel and the cleared frame around it), not an empty frame presented after it.
TEST(TarnwingFrontEnd, ScreenshotFramesOverTheFrontEndShowTheScreen)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    WriteTwoScreenFlow("screens.xml", "frontend/testsecond.qla");
    std::filesystem::create_directories("shots");
    const char* savedDevice = std::getenv("TW_GFX_DEVICE");
    const std::string previousDevice = savedDevice != nullptr ? savedDevice : "";
    setenv("TW_GFX_DEVICE", "headless", 1);
    const ProgramRun run = RunTarnwing({"-trace", "-disablesound", "-flow", "screens.xml", "-width", "640", "-height",
                                        "360", "-screenshotframe", "30,31", "-screenshotexit", "-screenshotdir", "shots",
                                        "-frames", "600"},
                                       120);
    if (savedDevice != nullptr)
        setenv("TW_GFX_DEVICE", previousDevice.c_str(), 1);
    else
        unsetenv("TW_GFX_DEVICE");
    const std::string tail = Tail(run.output);
    if (run.output.find("pmScreenshot - the device has no back buffer") != std::string::npos)
    {
        const char* required = std::getenv("TW_REQUIRE_GL");
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << tail;
        GTEST_SKIP() << "no headless GL device here";
    }
    ASSERT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"feFrontEnd - screen \"First\" up (movie \"frontend/teststart.qla\")",
                                               "coScreenshot - frame 30 written to",
                                               "coScreenshot - frame 31 written to",
                                               "coScreenshot - quitting after the screenshot frame"}),
              "")
        << tail;
    // Two frames in a row: neither is the empty one (every other frame was, before).
    for (const char* shot : {"shots/screenshot000.png", "shots/screenshot001.png"})
    {
        const twPicture frame = twReadPicture(shot);
        ASSERT_TRUE(frame.IsRunSize()) << shot;
        struct Probe
        {
            int x;
            int y;
            unsigned char rgb[3];
        };
        for (const Probe& probe : {Probe{320, 160, {0xE0, 0xC0, 0x40}}, Probe{205, 145, {0xE0, 0xC0, 0x40}},
                                   Probe{195, 180, {0, 0, 0}}, Probe{320, 225, {0, 0, 0}}})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(frame.At(probe.x, probe.y)[c]), int(probe.rgb[c]), 3)
                    << shot << " at (" << probe.x << ", " << probe.y << ") channel " << c;
    }
}

// The failing demo on the headless GL device with its screen recording: the failure pause comes
// up and its first frame is written, the recording picks "quit" and confirms the results, whose
// first frame is written too; the simulation ends on the same hash as on the null device.
TEST(TarnwingMission, TheInGameScreensFirstFramesShowTheMenuRowsAndTheResultsOverTheirBackground)
{
    twScopedTempDir directory;
    std::filesystem::create_directories("shots");
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string recording = (source != nullptr ? std::string(source) : twBinaryDir() + "/../..") +
                                  "/data/recordings/demo_dogfight_failure_screens.txt";
    const char* savedDevice = std::getenv("TW_GFX_DEVICE");
    const std::string previousDevice = savedDevice != nullptr ? savedDevice : "";
    const auto run = [&](const char* device, const char* name) {
        setenv("TW_GFX_DEVICE", device, 1);
        ProgramRun result = RunProgram(twBinaryDir() + "/tarnwing",
                                       {"-trace", "-disablesound", "-bootlevel", "demo_dogfight_failure",
                                        "-renderAllFrames", "-inputReplay", recording, "-width", "640", "-height",
                                        "360", "-screenshotscreens", "-screenshotdir", "shots", "-screenshotevery", "5"},
                                       240, name);
        return result;
    };
    const ProgramRun gl = run("headless", "gl_output.txt");
    const ProgramRun null = run("null", "null_output.txt");
    if (savedDevice != nullptr)
        setenv("TW_GFX_DEVICE", previousDevice.c_str(), 1);
    else
        unsetenv("TW_GFX_DEVICE");
    const std::string tail = Tail(gl.output);
    TW_SKIP_WITHOUT_HEADLESS_GL(gl.output, tail);
    ASSERT_EQ(gl.status, 0) << tail;
    ASSERT_EQ(null.status, 0) << null.output.substr(null.output.size() > 4000 ? null.output.size() - 4000 : 0);
    EXPECT_EQ(twFirstMissingInOrder(gl.output, {"Mission Status - Mission Failed",
                                              "first frame of frontend/ig_pauseScreen.qla written",
                                              "meInGameFlowNode - hook \"quit\"", "meResultsScreen - shown",
                                              "first frame of frontend/winlose_sq072_english.qla written",
                                              "meResultsScreen - ExitGame \"DebriefScreen\"", "State hash: "}),
              "")
        << tail;
    const auto hash = [](const std::string& output) {
        const size_t at = output.rfind("State hash: ");
        return at == std::string::npos ? std::string() : output.substr(at + 12, 16);
    };
    EXPECT_EQ(hash(gl.output), hash(null.output));
    EXPECT_FALSE(hash(gl.output).empty());
    // The null device reads nothing back: no screen's frame is written there.
    EXPECT_EQ(null.output.find("meInGameQuillane - first frame of"), std::string::npos);

    // Where the 1280 x 720 movies place their shapes on the 640 x 360 frame: the pause menu's three
    // rows at 220..420 x 130..160, 175..205, 220..250 on its panel (0x101828 at alpha 0xC0) at
    // 180..460 x 90..270, the first focused (0xE0C040), the others dim (0x38404C), the mission
    // darkened by the veil (black at alpha 0xAA) around it; the results of the failed mission: its
    // red bar (0xC03030, from its first frame) at 200..440 x 195..225 under "Mission Failed" on its
    // panel at 160..480 x 120..240, over the opaque black frame.
    ExpectFrameProbes(gl.output,
                      {{"frontend/ig_pauseScreen.qla", 410, 157, {0xE0, 0xC0, 0x40}, 4},
                       {"frontend/ig_pauseScreen.qla", 410, 202, {0x38, 0x40, 0x4C}, 6},
                       {"frontend/ig_pauseScreen.qla", 410, 247, {0x38, 0x40, 0x4C}, 6},
                       // Between the rows, the panel over the veiled mission.
                       {"frontend/ig_pauseScreen.qla", 320, 167, {0x1C, 0x24, 0x34}, 24},
                       {"frontend/winlose_sq072_english.qla", 320, 210, {0xC0, 0x30, 0x30}, 4},
                       {"frontend/winlose_sq072_english.qla", 170, 130, {0x0C, 0x12, 0x1E}, 6},
                       {"frontend/winlose_sq072_english.qla", 20, 20, {0, 0, 0}, 2},
                       {"frontend/winlose_sq072_english.qla", 620, 340, {0, 0, 0}, 2}},
                      4);
    // Their words: the pause menu's title and rows, the failed mission's result.
    ExpectFrameWords(gl.output, {{"frontend/ig_pauseScreen.qla", {260, 92, 380, 118}, "Paused"},
                                 {"frontend/ig_pauseScreen.qla", {220, 131, 420, 159}, "Resume"},
                                 {"frontend/ig_pauseScreen.qla", {220, 176, 420, 204}, "Restart from checkpoint"},
                                 {"frontend/ig_pauseScreen.qla", {220, 221, 420, 249}, "Quit mission"},
                                 {"frontend/winlose_sq072_english.qla", {160, 125, 480, 175}, "Mission Failed"}});
    // The veil: the sky outside the panel keeps at most a third of any channel (0x55 of 0xFF).
    const twPicture paused = FirstFramePixels(gl.output, "frontend/ig_pauseScreen.qla");
    if (paused.IsRunSize())
    {
        for (const int x : {20, 620})
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(int(paused.At(x, 20)[c]), 0x56) << "veil at (" << x << ", 20) channel " << c;
    }

    // The contact sheet (six 160 x 90 thumbnails a row) ends on the two screens' first frames,
    // after the timed screenshots: the pause menu's focused row and the results' bar in their cells.
    const std::string sheetMark = "contact sheet of ";
    const size_t sheetAt = gl.output.rfind(sheetMark);
    ASSERT_NE(sheetAt, std::string::npos) << tail;
    const int shots = std::atoi(gl.output.c_str() + sheetAt + sheetMark.size());
    int timed = 0;
    for (size_t at = gl.output.find("coScreenshot - "); at != std::string::npos;
         at = gl.output.find("coScreenshot - ", at + 1))
        timed += gl.output.compare(at, 31, "coScreenshot - timed screenshot") == 0 ||
                 gl.output.compare(at, 34, "coScreenshot - the mission's end a") == 0;
    ASSERT_GE(timed, 2) << tail;
    EXPECT_EQ(shots, timed + 2);
    const twPicture sheet = twReadPicture("shots/contactsheet.png");
    ASSERT_FALSE(sheet.rgb.empty());
    EXPECT_EQ(sheet.width, std::min(shots, 6) * 160);
    EXPECT_EQ(sheet.height, (shots + 5) / 6 * 90);
    const struct
    {
        int cell, x, y;
        uint8_t rgb[3];
    } cells[] = {{shots - 2, 102, 39, {0xE0, 0xC0, 0x40}}, {shots - 1, 80, 52, {0xC0, 0x30, 0x30}}};
    for (const auto& cell : cells)
    {
        const int x = cell.cell % 6 * 160 + cell.x;
        const int y = cell.cell / 6 * 90 + cell.y;
        ASSERT_LT(y, sheet.height);
        ASSERT_LT(x, sheet.width);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(sheet.At(x, y)[c]), int(cell.rgb[c]), 6) << "sheet cell " << cell.cell << " channel " << c;
    }
}

// The game's own screens walked headless by a replayed recording, in a temporary data home: the
// splash (Enter claims controller 0 and initialises the profile; the movie's "gotoMenu" waits
// for the load), the menu (Down to "Options", Enter), the options screen (Down to the music
// volume, Left five times to 3, Escape: the options and the profile saved, back), the menu again
// (Escape: "quitGame_PC"), exit 0 and no pool left. Each screen's first frame is written as PNG
// and probed. The options movie traces the music volume it shows: without sound the volume
// stays; a run with sound (rendered offline) saves it, and the next run shows it.
TEST(TarnwingFrontEnd, StartMenuOptionsAVolumeSavedBackAndQuit)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    std::ofstream("screens.xml") << R"(<?xml version="1.0" encoding="us-ascii" ?>
<fwGameModeNode name="FrontEndWalk">
	<initialiser>StartScreen</initialiser>
	<CacheScreen file="frontend/startscreen.qla" />
	<CacheScreen file="frontend/startmenu.qla" />
	<CacheScreen file="frontend/options.qla" />
	<fwFlowNode name="StartScreen">
		<StartScreen file="frontend/startscreen.qla" />
		<Map command="gotoMenu" signal="goto" parameter="Menu" />
	</fwFlowNode>
	<fwFlowNode name="Menu">
		<StartScreen file="frontend/startmenu.qla" />
		<Map command="gotoOptions" signal="goto" parameter="Options" />
	</fwFlowNode>
	<fwFlowNode name="Options">
		<OptionsScreen file="frontend/options.qla" />
		<Map command="gotoBack" signal="goto" parameter="Menu" />
	</fwFlowNode>
</fwGameModeNode>
)";
    // The data's recording: Enter at poll 20, Down and Enter at 80 and 90, Down and five Lefts from
    // 120, Escape at 170 and 220.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::copy_file(std::string(source) + "/data/recordings/frontend_walk.txt", "walk.txt");
    std::filesystem::create_directories("shots");
    std::filesystem::create_directories("home");
    const char* savedHome = std::getenv("XDG_DATA_HOME");
    const std::string previousHome = savedHome != nullptr ? savedHome : "";
    setenv("XDG_DATA_HOME", (directory.Path() + "/home").c_str(), 1);
    const char* savedDevice = std::getenv("TW_GFX_DEVICE");
    const std::string previousDevice = savedDevice != nullptr ? savedDevice : "";
    setenv("TW_GFX_DEVICE", "headless", 1);
    const auto walk = [](std::vector<std::string> sound, bool shots) {
        std::vector<std::string> arguments = {"-trace", "-enableFlashTracing", "-flow", "screens.xml",
                                              "-inputReplay", "walk.txt", "-width", "640", "-height", "360",
                                              "-frames", "600"};
        arguments.insert(arguments.begin() + 1, sound.begin(), sound.end());
        if (shots)
            arguments.insert(arguments.end(), {"-screenshotscreens", "-screenshotdir", "shots"});
        return RunTarnwing(arguments, 120);
    };
    const ProgramRun first = walk({"-disablesound"}, true);
    const ProgramRun withSound = walk({"-soundwav", "walk.wav"}, false);
    const ProgramRun again = walk({"-disablesound"}, false);
    if (savedDevice != nullptr)
        setenv("TW_GFX_DEVICE", previousDevice.c_str(), 1);
    else
        unsetenv("TW_GFX_DEVICE");
    if (savedHome != nullptr)
        setenv("XDG_DATA_HOME", previousHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    const std::string tail = Tail(first.output);
    if (first.output.find("first frame of frontend/startscreen.qla written") == std::string::npos &&
        first.output.find("feFrontEnd - screen \"StartScreen\" up") != std::string::npos)
    {
        const char* required = std::getenv("TW_REQUIRE_GL");
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << tail;
        GTEST_SKIP() << "no headless GL device here";
    }
    EXPECT_EQ(first.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(first.output, {"feFrontEnd - screen \"StartScreen\" up",
                                                 "first frame of frontend/startscreen.qla written",
                                                 "InitializeProfile: loading player profile",
                                                 "mePlayerProfileManager state transition 7 => 0",
                                                 "feFrontEnd - screen \"Menu\" up",
                                                 "first frame of frontend/startmenu.qla written",
                                                 "feFrontEnd - screen \"Options\" up",
                                                 "first frame of frontend/options.qla written",
                                                 "SaveProfile(1)",
                                                 "feFrontEnd - screen \"Menu\" up",
                                                 "frame(s) by the quit flag",
                                                 "coGame::Shutdown - render device"}),
              "")
        << tail;
    EXPECT_EQ(first.output.find("by the frame limit"), std::string::npos) << "the run did not end by itself";
    EXPECT_EQ(first.output.find("was not ready at end of startup screen"), std::string::npos);
    EXPECT_EQ(first.output.find("IO Error streaming frontend/"), std::string::npos);
    EXPECT_EQ(twLeftInAPool(first.output), "");
    EXPECT_TRUE(std::filesystem::exists("home/Tarnwing2/TRWSAVE.DAT"));

    // The traced music volume: 8 (the default) in the first two runs, as the first had no sound
    // to save it with; the run with sound saved 3, which the last run shows.
    const auto traced = [](const std::string& output) {
        const std::string mark = "QLN_Debug.cpp(30)\t: INFO \t-\t";
        const size_t at = output.find(mark);
        return at == std::string::npos ? std::string() : output.substr(at + mark.size(), output.find('\n', at) - at - mark.size());
    };
    EXPECT_EQ(traced(first.output), "8");
    EXPECT_EQ(withSound.status, 0);
    EXPECT_EQ(traced(withSound.output), "8");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(traced(again.output), "3");
    EXPECT_EQ(twLeftInAPool(again.output), "");

    // The screens' shapes where the 1280 x 720 movies place them on the 640 x 360 frame (their
    // first frames: the items placed, the focus not yet given): the splash's title band over its
    // field, the menu's items (0x24384F) over the field (0x0E1A2A), the options' rows (0x2C2450)
    // over theirs (0x1A1430).
    ExpectFrameProbes(first.output,
                      {{"frontend/startscreen.qla", 20, 100, {0x1C, 0x34, 0x50}},
                       {"frontend/startscreen.qla", 20, 20, {0x0E, 0x1A, 0x2A}},
                       {"frontend/startmenu.qla", 440, 140, {0x24, 0x38, 0x4F}},
                       {"frontend/startmenu.qla", 440, 200, {0x24, 0x38, 0x4F}},
                       {"frontend/startmenu.qla", 440, 175, {0x0E, 0x1A, 0x2A}},
                       {"frontend/options.qla", 300, 60, {0x2C, 0x24, 0x50}},
                       {"frontend/options.qla", 345, 150, {0x1A, 0x14, 0x30}}},
                      3);
}

// The plane select's "gotoInGame" takes the mission select's choice into the mission: the level
// loads after the front end's start-up and runs its frames. The front end's start once left the
// texture load root on a path slot it had released, which a loader of the level took for its own
// folder, so the mission's textures were looked for below it and the load stopped.
TEST(TarnwingFrontEnd, ThePlaneSelectGoesInGameAndTheMissionLoadsAndRunsItsFrames)
{
    twScopedTempDir directory;
    WriteMissionSelectFlow("mission.xml", "\t\t<Map command=\"gotoInGame\" signal=\"goto\" parameter=\"InGame\" />\n");
    WriteEnterOnTheGlobe("enter.txt");
    const char* savedDevice = std::getenv("TW_GFX_DEVICE");
    const std::string previousDevice = savedDevice != nullptr ? savedDevice : "";
    setenv("TW_GFX_DEVICE", "null", 1);
    const ProgramRun run =
        RunTarnwing({"-trace", "-disablesound", "-flow", "mission.xml", "-inputReplay", "enter.txt", "-frames", "700"}, 240);
    if (savedDevice != nullptr)
        setenv("TW_GFX_DEVICE", previousDevice.c_str(), 1);
    else
        unsetenv("TW_GFX_DEVICE");
    const std::string tail = Tail(run.output);
    EXPECT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output,
                                  {"muloPlaneSelectScreen - plane <Spitfire> for mission <demo_dogfight> at difficulty 1",
                                   "meInGameFlowNode - loading mission <demo_dogfight>",
                                   "meInGameFlowNode - mission <demo_dogfight> loaded",
                                   "coGame::Update - ",
                                   "coGame::Run - stopped after 700 frame(s) by the frame limit",
                                   "State hash: ",
                                   "coGame::Shutdown - render device"}),
              "")
        << tail;
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << tail;
    EXPECT_EQ(twLeftInAPool(run.output), "");
}

// The way into a mission from the front end, on the headless GL device with replayed input: a
// flow that enters the mission select directly (over the globe video), whose movie picks
// "DEMO01" and a difficulty; Enter goes to the mission's own briefing movie, Enter there to the
// plane select; its movie shows the Spitfire and Enter asks to go in game. This flow does not map
// that request, so the frame limit ends the run; the plane select's exit commits the Spitfire for
// "demo_dogfight" at the chosen difficulty. Each screen's first frame is written as PNG and
// probed. Sound off, the briefing shows from its first frame; with sound (SDL's dummy output) it
// streams the built spoken briefing and shows once that plays, its first frame written then.
TEST(TarnwingFrontEnd, FromMissionSelectThroughTheBriefingToThePlaneChosenForTheMission)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    for (const bool sound : {false, true})
    {
        SCOPED_TRACE(sound ? "with sound" : "sound off");
        twScopedTempDir directory;
        WriteMissionSelectFlow("mission.xml", "");
        WriteEnterOnTheGlobe("enter.txt");
        std::filesystem::create_directories("shots");
        struct SavedVariable
        {
            const char* name;
            bool had;
            std::string value;
        } saved[] = {{"TW_GFX_DEVICE", false, ""}, {"SDL_AUDIODRIVER", false, ""}};
        for (SavedVariable& variable : saved)
            if (const char* value = std::getenv(variable.name))
            {
                variable.had = true;
                variable.value = value;
            }
        setenv("TW_GFX_DEVICE", "headless", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<std::string> arguments = {"-trace", "-flow", "mission.xml", "-inputReplay", "enter.txt",
                                              "-width", "640", "-height", "360", "-screenshotscreens",
                                              "-screenshotdir", "shots", "-frames", "900"};
        if (!sound)
            arguments.insert(arguments.begin() + 1, "-disablesound");
        const ProgramRun run = RunTarnwing(arguments, 240);
        for (const SavedVariable& variable : saved)
        {
            if (variable.had)
                setenv(variable.name, variable.value.c_str(), 1);
            else
                unsetenv(variable.name);
        }
        const std::string tail = Tail(run.output);
        if (run.output.find("first frame of frontend/missionselect.qla written") == std::string::npos &&
            run.output.find("feFrontEnd - screen \"MissionSelect\" up") != std::string::npos)
        {
            const char* required = std::getenv("TW_REQUIRE_GL");
            if (required != nullptr && required[0] != '\0' && required[0] != '0')
                FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << tail;
            GTEST_SKIP() << "no headless GL device here";
        }
        EXPECT_EQ(run.status, 0) << tail;
        std::vector<std::string> lines = {"first frame of frontend/missionselect.qla written",
                                          "first frame of frontend/DEMO01.qla written",
                                          "first frame of frontend/planeselect.qla written",
                                          "frame(s) by the frame limit",
                                          "muloPlaneSelectScreen - plane <Spitfire> for mission <demo_dogfight> at "
                                          "difficulty 1",
                                          "coGame::Shutdown - render device"};
        if (sound)
            lines.insert(lines.begin() + 1,
                         {"muloMissionBriefing - speech <global/sound/dialogue/english/briefings/DEMO01> starting",
                          "muloMissionBriefing - speech playing: shown"});
        EXPECT_EQ(twFirstMissingInOrder(run.output, lines), "") << tail;
        EXPECT_EQ(run.output.find("muloMissionBriefing - speech") != std::string::npos, sound) << tail;
        EXPECT_EQ(run.output.find("no word from the speech"), std::string::npos) << tail;
        EXPECT_EQ(run.output.find("Mission code not found in database"), std::string::npos);
        EXPECT_EQ(twLeftInAPool(run.output), "");
        // The plane view's own viewport has its targets from the front end's render-target pool.
        EXPECT_EQ(run.output.find("CreateAAViewport failed"), std::string::npos);

        // Scaled from the 1280 x 720 movies onto the 640 x 360 frame (their first frames): the first
        // mission's bar (0x3070C0, 52..652 x 140..204) on its panel over the globe video (loose
        // beside the front end's WAD; its test pattern's lower half red on the left, blue on the
        // right), the briefing's map panel (0xC0A060, 64..624 x 190..590) on its field
        // (0x102418), the plane select's panel (0x16263C at alpha 0xE0, 32..492 x 110..670) over
        // the Spitfire's sky picture, and that sky beside it.
        ExpectFrameProbes(run.output,
                          {{"frontend/missionselect.qla", 300, 95, {0x30, 0x70, 0xC0}},
                           {"frontend/missionselect.qla", 8, 300, {220, 30, 30}},
                           {"frontend/missionselect.qla", 540, 300, {30, 30, 220}},
                           {"frontend/DEMO01.qla", 100, 250, {0xC0, 0xA0, 0x60}},
                           {"frontend/DEMO01.qla", 60, 320, {0x10, 0x24, 0x18}},
                           {"frontend/planeselect.qla", 90, 180, {0x24, 0x37, 0x4F}},
                           {"frontend/planeselect.qla", 560, 100, {0x5C, 0x8B, 0xBD}}},
                          4);
    }
}

// After a mission on the headless GL device: the flow's unlock file leaves the demo's reward
// ("spitfire1") pending; the reward viewer grants and shows it, the replayed Enter ("changePlane")
// moves past it and the node goes on by itself to the autosave notice, which ends in the menu
// screen, whose movie quits. Each screen goes to PNG once it has appeared (its 11th frame),
// probed for its colours and words; the profile on disk then holds the plane.
TEST(TarnwingFrontEnd, TheRewardViewerAndTheAutosaveNoticeLeadToTheMenuWithTheRewardSaved)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    std::ofstream("screens.xml") << R"(<?xml version="1.0" encoding="us-ascii" ?>
<fwGameModeNode name="AfterMission">
	<initialiser>Rewards</initialiser>
	<CacheScreen file="frontend/rewardviewer.qla" />
	<CacheTexturePack file="images/planeselect.texpack" />
	<CacheScreen file="frontend/autosave_message.qla" />
	<CacheScreen file="frontend/testsecond.qla" />
	<UnlockPlanes />
	<fwFlowNode name="Rewards">
		<RewardViewerScreen file="frontend/rewardviewer.qla" />
		<Map command="gotoNext" signal="goto" parameter="Autosave" />
	</fwFlowNode>
	<fwFlowNode name="Autosave">
		<AutosaveMessage file="frontend/autosave_message.qla" endCommand="goto:Menu" />
	</fwFlowNode>
	<fwFlowNode name="Menu">
		<QuillaneFocusObject file="frontend/testsecond.qla" />
	</fwFlowNode>
</fwGameModeNode>
)";
    // Enter once the reward's plane has flown into its place (the viewer's shot waits for it).
    std::ofstream("enter.txt") << "TarnwingInputRecording 1\n200 68 1\n206 68 0\nend 740\n";
    std::filesystem::create_directories("shots");
    std::filesystem::create_directories("saves");
    const std::string saves = std::filesystem::current_path().string() + "/saves";
    struct SavedVariable
    {
        const char* name;
        bool had;
        std::string value;
    } saved[] = {{"TW_GFX_DEVICE", false, ""}, {"XDG_DATA_HOME", false, ""}};
    for (SavedVariable& variable : saved)
        if (const char* value = std::getenv(variable.name))
        {
            variable.had = true;
            variable.value = value;
        }
    setenv("TW_GFX_DEVICE", "headless", 1);
    setenv("XDG_DATA_HOME", saves.c_str(), 1);
    const ProgramRun run = RunTarnwing({"-trace", "-disablesound", "-flow", "screens.xml", "-inputReplay", "enter.txt",
                                        "-width", "640", "-height", "360", "-screenshotscreens", "-screenshotsettle",
                                        "10", "-screenshotdir", "shots", "-frames", "900"},
                                       120);
    for (const SavedVariable& variable : saved)
    {
        if (variable.had)
            setenv(variable.name, variable.value.c_str(), 1);
        else
            unsetenv(variable.name);
    }
    const std::string tail = Tail(run.output);
    if (run.output.find("frame 11 of frontend/rewardviewer.qla written") == std::string::npos &&
        run.output.find("feFrontEnd - screen \"Rewards\" up") != std::string::npos)
    {
        const char* required = std::getenv("TW_REQUIRE_GL");
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << tail;
        GTEST_SKIP() << "no headless GL device here";
    }
    EXPECT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"muloRewardViewerScreen - reward 0 \"spitfire1\" granted and shown",
                                               "feFrontEnd - screen \"Rewards\" up",
                                               "frame 11 of frontend/rewardviewer.qla written",
                                               "muloRewardViewerScreen - all 1 reward(s) shown",
                                               "SaveProfile(1)",
                                               "feFrontEnd - screen \"Autosave\" up",
                                               "frame 11 of frontend/autosave_message.qla written",
                                               "feFrontEnd - screen \"Menu\" up",
                                               "frame(s) by the quit flag"}),
              "")
        << tail;
    EXPECT_EQ(twLeftInAPool(run.output), "");

    // The reward viewer: its banner (0x203048 at 0xE0 over the Spitfire's sky picture), the sky
    // below it, the underline in the plane reward's colour (0x4080E0) over the plane's name and
    // text on their band; the autosave notice: its
    // panel (0x18243A, 120..520 x 125..235 of the frame) on the dark field (0x0C1018), and the save
    // indicator's four blocks (0xF0E0B0, lit or at a quarter) in the bottom right corner: the
    // profile is being saved under it.
    ExpectFrameProbes(run.output,
                      {{"frontend/rewardviewer.qla", 300, 20, {0x23, 0x37, 0x53}},
                       {"frontend/rewardviewer.qla", 320, 246, {0x40, 0x80, 0xE0}},
                       {"frontend/rewardviewer.qla", 100, 100, {0x5C, 0x8B, 0xBD}},
                       {"frontend/autosave_message.qla", 200, 180, {0x18, 0x24, 0x3A}},
                       {"frontend/autosave_message.qla", 470, 225, {0x18, 0x24, 0x3A}},
                       {"frontend/autosave_message.qla", 100, 300, {0x0C, 0x10, 0x18}},
                       {"frontend/autosave_message.qla", 320, 100, {0x0C, 0x10, 0x18}},
                       {"frontend/autosave_message.qla", 584, 340, {0x0C, 0x10, 0x18}}},
                      4);
    ExpectFrameWords(run.output,
                     {{"frontend/rewardviewer.qla", {20, 0, 300, 45}, "New aircraft"},
                      {"frontend/rewardviewer.qla", {20, 250, 480, 275}, "Supermarine Spitfire"},
                      {"frontend/rewardviewer.qla", {20, 278, 480, 296}, "Fast and agile single-seat fighter"},
                      {"frontend/rewardviewer.qla", {0, 338, 200, 360}, "Enter: next"},
                      {"frontend/autosave_message.qla", {125, 140, 515, 170}, "Saving your progress. Do not switch off."}});
    const twPicture notice = FirstFramePixels(run.output, "frontend/autosave_message.qla");
    if (notice.IsRunSize())
    {
        for (const int x : {592, 604, 616, 628})
            EXPECT_GT(int(notice.At(x, 340)[0]), 0x30) << "indicator block at " << x;
    }

    // The profile on disk holds the granted plane.
    const std::string profile = twReadFile(saves + "/Tarnwing2/TRWSAVE.DAT");
    ASSERT_FALSE(profile.empty());
    EXPECT_NE(profile.find("spitfire1"), std::string::npos);
}

// After a finished demo mission, on the headless GL device: the flow's unlock file leaves the
// demo's reward ("spitfire1") pending; the mission select, briefing and plane select take
// "demo_dogfight" (its time limit made a completion after 5 s of flying) in game; its results
// lead to the data's front end at the debriefing, which lists the mission's statistics from the
// "Statistics" table; Enter goes on to the reward viewer, which grants and shows the reward, Enter
// moves past it, the node goes on to the autosave notice (saving the profile), Enter dismisses it,
// and Escape quits from the menu. Enter and Escape alternate throughout (in the mission they pause
// and resume it). Each screen goes to PNG once it has appeared, probed for its colours and words;
// the profile on disk then holds the reward.
TEST(TarnwingFrontEnd, AfterAMissionTheDebriefingRewardAndAutosaveLeadToTheMenuWithTheRewardSaved)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    const std::string root = CopyDataRoot();
    ASSERT_TRUE(MakeDemoCompleteAfter(root, 5));
    WriteMissionSelectFlow("mission.xml", "\t\t<Map command=\"gotoInGame\" signal=\"goto\" parameter=\"InGame\" />\n",
                           "\t<UnlockPlanes />\n");
    {
        std::ofstream recording("walk.txt");
        recording << "TarnwingInputRecording 1\n";
        // Far enough apart for the reward viewer's plane to fly into its place (its shot waits).
        for (int step = 150; step < 2400; step += 140)
            recording << step << " 68 1\n"
                      << step + 6 << " 68 0\n"
                      << step + 20 << " 69 1\n"
                      << step + 26 << " 69 0\n";
        recording << "end 2500\n";
    }
    std::filesystem::create_directories("shots");
    std::filesystem::create_directories("saves");
    const std::string saves = std::filesystem::current_path().string() + "/saves";
    struct SavedVariable
    {
        const char* name;
        bool had;
        std::string value;
    } saved[] = {{"TW_GFX_DEVICE", false, ""}, {"XDG_DATA_HOME", false, ""}};
    for (SavedVariable& variable : saved)
        if (const char* value = std::getenv(variable.name))
        {
            variable.had = true;
            variable.value = value;
        }
    setenv("TW_GFX_DEVICE", "headless", 1);
    setenv("XDG_DATA_HOME", saves.c_str(), 1);
    const ProgramRun run = RunTarnwing({"-trace", "-disablesound", "-renderAllFrames", "-dataroot", root, "-flow",
                                        "mission.xml", "-inputReplay", "walk.txt", "-width", "640", "-height", "360",
                                        "-screenshotscreens", "-screenshotsettle", "10", "-screenshotdir", "shots",
                                        "-frames", "2500"},
                                       360);
    for (const SavedVariable& variable : saved)
    {
        if (variable.had)
            setenv(variable.name, variable.value.c_str(), 1);
        else
            unsetenv(variable.name);
    }
    const std::string tail = Tail(run.output);
    if (run.output.find("frame 11 of frontend/missionselect.qla written") == std::string::npos &&
        run.output.find("feFrontEnd - screen \"MissionSelect\" up") != std::string::npos)
    {
        const char* required = std::getenv("TW_REQUIRE_GL");
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << tail;
        GTEST_SKIP() << "no headless GL device here";
    }
    EXPECT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"meInGameFlowNode - loading mission <demo_dogfight>",
                                               "Mission Status - Mission Complete!",
                                               "Profile - career statistics: ",
                                               "meResultsScreen - ExitGame \"DebriefScreen\"",
                                               "Statistics - entity 1: ",
                                               "feFrontEnd - screen \"Debrief\" up (movie \"frontend/debrief.qla\")",
                                               "frame 11 of frontend/debrief.qla written",
                                               "muloRewardViewerScreen - reward 0 \"spitfire1\" granted and shown",
                                               "feFrontEnd - screen \"RewardViewer\" up",
                                               "frame 11 of frontend/rewardviewer.qla written",
                                               "muloRewardViewerScreen - all 1 reward(s) shown",
                                               "SaveProfile(1)",
                                               "feFrontEnd - screen \"AutosaveMessage\" up",
                                               "frame 11 of frontend/autosave_message.qla written",
                                               "feFrontEnd - screen \"Menu\" up",
                                               "hook \"quitGame_PC\" from frontend/startmenu.qla: quitting",
                                               "frame(s) by the quit flag",
                                               "coGame::Shutdown - render device"}),
              "")
        << tail;
    for (const char* fault : {"FATAL", "IO Error streaming", "by the frame limit"})
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << "\n" << tail;
    EXPECT_EQ(twLeftInAPool(run.output), "");

    // Scaled from the 1280 x 720 movies onto the 640 x 360 frame: the debriefing's panel
    // (0x608040, 160..1120 x 230..650) on its dark field (0x14201A), the mission's result and name,
    // each statistic's name with its value (5 s flown, nothing hit: the wingman took the kills); the
    // reward viewer's banner and the underline in the plane reward's colour (as in the reward
    // viewer's own run); the autosave notice's panel (0x18243A) on its field.
    ExpectFrameProbes(run.output,
                      {{"frontend/debrief.qla", 500, 290, {0x60, 0x80, 0x40}},
                       {"frontend/debrief.qla", 40, 300, {0x14, 0x20, 0x1A}},
                       {"frontend/rewardviewer.qla", 300, 20, {0x23, 0x37, 0x53}},
                       {"frontend/rewardviewer.qla", 320, 246, {0x40, 0x80, 0xE0}},
                       {"frontend/autosave_message.qla", 200, 180, {0x18, 0x24, 0x3A}},
                       {"frontend/autosave_message.qla", 100, 300, {0x0C, 0x10, 0x18}}},
                      4);
    // Each box keeps clear of the pointer, which rests at the frame's centre.
    ExpectFrameWords(run.output, {{"frontend/debrief.qla", {20, 5, 240, 110}, "Debriefing Mission complete Three Bandits"},
                                  {"frontend/debrief.qla", {90, 120, 320, 145}, "Time flying"},
                                  {"frontend/debrief.qla", {370, 120, 560, 145}, "5 seconds"},
                                  {"frontend/debrief.qla", {90, 148, 320, 170}, "Accuracy"},
                                  {"frontend/debrief.qla", {370, 148, 560, 170}, "0%"},
                                  {"frontend/debrief.qla", {90, 176, 320, 198}, "Kills"},
                                  {"frontend/debrief.qla", {370, 176, 560, 198}, "0"},
                                  {"frontend/debrief.qla", {90, 288, 320, 312}, "Difficulty"},
                                  {"frontend/debrief.qla", {370, 288, 560, 312}, "Normal"},
                                  {"frontend/debrief.qla", {0, 338, 200, 360}, "Enter: continue"},
                                  {"frontend/rewardviewer.qla", {20, 250, 480, 275}, "Supermarine Spitfire"},
                                  {"frontend/autosave_message.qla", {125, 140, 515, 170}, "Saving your progress."}});

    // The profile on disk holds the granted plane.
    const std::string profile = twReadFile(saves + "/Tarnwing2/TRWSAVE.DAT");
    ASSERT_FALSE(profile.empty());
    EXPECT_NE(profile.find("spitfire1"), std::string::npos);
}

namespace
{
// Sets environment variables for its life and puts back what was there.
class ScopedEnvironment
{
public:
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved
    {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

// A walk of the data's front end on the null device by a recording of data/recordings/, its data
// and configuration homes under home/ (kept between the runs that name the same home).
ProgramRun WalkFrontEnd(const std::string& recording, const std::string& home, std::vector<std::string> extra = {})
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    if (source == nullptr)
        return {};
    const std::string root = std::filesystem::current_path().string() + "/" + home;
    std::filesystem::create_directories(root + "/data");
    std::filesystem::create_directories(root + "/config");
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", root + "/data");
    environment.Set("XDG_CONFIG_HOME", root + "/config");
    environment.Set("TW_GFX_DEVICE", "null");
    std::vector<std::string> arguments = {"-trace", "-disablesound", "-renderAllFrames", "-inputReplay",
                                          std::string(source) + "/data/recordings/" + recording};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(twBinaryDir() + "/tarnwing", std::move(arguments), 240, home + "_output.txt");
}

// The mission select's report of a mission: "<answer>, kills <n>, time flying <s> s", "" when
// the screen did not report it.
std::string MissionStatsReport(const std::string& output, const std::string& code)
{
    const std::string mark = "muloMissionSelectScreen::UpdateStatsForMission(" + code + ") - ";
    const size_t at = output.find(mark);
    if (at == std::string::npos)
        return "";
    const size_t start = at + mark.size();
    return output.substr(start, output.find('\n', start) - start);
}

const std::vector<std::string> kProfileLoadedFromTheSave = {
    "mePlayerProfileManager state transition 0 => 9", "mePlayerProfileManager state transition 9 => 10",
    "mePlayerProfileManager state transition 10 => 1", "mePlayerProfileManager state transition 1 => 4",
    "mePlayerProfileManager state transition 4 => 7", "mePlayerProfileManager state transition 7 => 0",
    "feFrontEnd - screen \"Menu\" up"};
} // namespace


// The data's own front end, booted without a boot level, walked by the data's recording on the
// headless GL device in fresh data and configuration homes: the splash with the controller's
// claim and the profile's load without a save, the menu, mission select, the briefing, the plane
// select, the mission to its results, the debriefing with the mission's statistics, the reward
// viewer, the autosave notice saving the profile, the menu again and its "Quit"; exit 0 and no
// pool left. The mission ends in the same state as the boot level's run of the same mission,
// plane and difficulty; the null device's walk shows the same screens at the same steps; the
// first frames, "<step>_<screen>.png", hold the probes of data/recordings/frontend_demo_shots.txt.
// Each movie's cached file counts among the four loads the file system keeps pending, and the
// save indicator placed its frames in the pool of whatever screen was up, which the mission's
// start destroyed: the chain stopped at the plane select.
TEST(TarnwingFrontEnd, TheDataFrontEndWalksFromTheSplashThroughTheMissionBackToTheMenuAndQuits)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string recordings = std::string(source) + "/data/recordings/";
    std::filesystem::create_directories("data");
    std::filesystem::create_directories("config");
    struct SavedVariable
    {
        const char* name;
        bool had;
        std::string value;
    } saved[] = {{"TW_GFX_DEVICE", false, ""}, {"XDG_DATA_HOME", false, ""}, {"XDG_CONFIG_HOME", false, ""}};
    for (SavedVariable& variable : saved)
        if (const char* value = std::getenv(variable.name))
        {
            variable.had = true;
            variable.value = value;
        }
    setenv("XDG_DATA_HOME", (directory.Path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (directory.Path() + "/config").c_str(), 1);
    setenv("TW_GFX_DEVICE", "null", 1);
    const ProgramRun boot =
        RunProgram(twBinaryDir() + "/tarnwing",
                   {"-trace", "-bootlevel", "demo_dogfight", "-disablesound", "-renderAllFrames", "-inputReplay",
                    recordings + "demo_dogfight_screens.txt"},
                   240, "boot_output.txt");
    std::filesystem::remove_all("data/Tarnwing2");
    setenv("TW_GFX_DEVICE", "headless", 1);
    std::filesystem::create_directories("shots");
    const ProgramRun walk = RunTarnwing({"-trace", "-disablesound", "-renderAllFrames", "-width", "640", "-height",
                                         "360", "-inputReplay", recordings + "frontend_demo.txt",
                                         "-screenshotscreens", "-screenshotsettle", "10", "-screenshotdir", "shots"},
                                        600);
    for (const SavedVariable& variable : saved)
    {
        if (variable.had)
            setenv(variable.name, variable.value.c_str(), 1);
        else
            unsetenv(variable.name);
    }
    const std::string tail = Tail(walk.output);
    if (walk.output.find("of frontend/startscreen.qla written") == std::string::npos &&
        walk.output.find("feFrontEnd - screen \"StartScreen\" up") != std::string::npos)
    {
        const char* required = std::getenv("TW_REQUIRE_GL");
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << tail;
        GTEST_SKIP() << "no headless GL device here";
    }
    ASSERT_TRUE(twRunEndedAsAsked(walk.status, walk.output, 0));
    EXPECT_EQ(twFirstMissingInOrder(
                  walk.output,
                  {"meGameFlowNode::StartFrontEnd - front end from feglobal/config/frontend.xml",
                   "feFrontEnd - screen \"StartScreen\" up (movie \"frontend/startscreen.qla\")",
                   "mePlayerProfileManager state transition 0 => 9", "mePlayerProfileManager state transition 9 => 10",
                   "mePlayerProfileManager state transition 10 => 7", "mePlayerProfileManager state transition 7 => 0",
                   "feFrontEnd - screen \"Menu\" up", "feFrontEnd - screen \"Options\" up",
                   "feFrontEnd - screen \"Menu\" up", "feFrontEnd - screen \"MissionSelect\" up",
                   "feFrontEnd - screen \"Briefing\" up (movie \"frontend/DEMO01.qla\")",
                   "feFrontEnd - screen \"PlaneSelect\" up",
                   "muloPlaneSelectScreen - plane <Spitfire> for mission <demo_dogfight> at difficulty 1",
                   "meInGameFlowNode - loading mission <demo_dogfight>", "meInGameFlowNode - mission <demo_dogfight> loaded",
                   "Mission Status - Mission Complete!", "meResultsScreen - shown",
                   "meResultsScreen - ExitGame \"DebriefScreen\"", "State hash: ", "Statistics - slot 0: kills 1",
                   "feFrontEnd - screen \"Debrief\" up (movie \"frontend/debrief.qla\")",
                   "muloRewardViewerScreen - reward 0 \"bf1091\" granted and shown",
                   "feFrontEnd - screen \"RewardViewer\" up", "Load Plane: bf109",
                   "muloRewardViewerScreen - all 1 reward(s) shown", "SaveProfile(1)",
                   "mePlayerProfileManager state transition 0 => 2", "feFrontEnd - screen \"AutosaveMessage\" up",
                   "mePlayerProfileManager state transition 2 => 3", "mePlayerProfileManager state transition 3 => 7",
                   "mePlayerProfileManager state transition 7 => 0", "feFrontEnd - screen \"Menu\" up",
                   "feFrontEnd - hook \"quitGame_PC\" from frontend/startmenu.qla: quitting",
                   "frame(s) by the quit flag", "coGame::Shutdown - render device"}),
              "")
        << tail;
    // Each screen is shot once it has appeared (its 11th frame): the reward viewer shows the Bf 109
    // that the completed mission earned.
    for (const char* movie : {"startscreen", "startmenu", "options", "missionselect", "DEMO01", "planeselect",
                              "debrief", "rewardviewer", "autosave_message"})
        EXPECT_NE(walk.output.find(std::string("frame 11 of frontend/") + movie + ".qla written"), std::string::npos)
            << movie;
    // (The plane view's self-shadow takes its buffers from the front end's target list, which
    // the pool holds from start-up.)
    // No screen's pool overflows, not with a screenshot's buffers either.
    for (const char* fault : {"IO Error streaming", "FATAL", "by the frame limit", "Max cache file load requests",
                              "no skin pack", "failed acquiring", "You have exceeded the size of memory pool"})
        EXPECT_EQ(walk.output.find(fault), std::string::npos) << fault << "\n" << tail;
    // Every screen finds its strings, fonts and methods (a missing one would be named).
    for (const char* missing :
         {"is in no string table", "is not loaded: the text fields", "No method '", "Font not found", "refused: the movie"})
        EXPECT_EQ(walk.output.find(missing), std::string::npos) << missing;
    EXPECT_EQ(twLeftInAPool(walk.output), "");
    EXPECT_TRUE(std::filesystem::exists("data/Tarnwing2/TRWSAVE.DAT"));

    // The null device's walk brings up the same screens at the same steps.
    const ProgramRun plain = WalkFrontEnd("frontend_demo.txt", "plain");
    EXPECT_EQ(plain.status, 0) << Tail(plain.output);
    EXPECT_EQ(twScreensAtSteps(plain.output), twScreensAtSteps(walk.output));

    // Each first frame is "<step>_<screen>.png"; the probes kept beside the recording hold.
    const std::vector<std::string> shots = twScreenShotsIn("shots");
    // Their contact sheet: 320 x 180 pictures, four a row.
    const twPicture sheet = twReadPicture("shots/contactsheet.png");
    EXPECT_EQ(sheet.width, int(std::min<size_t>(shots.size(), 4)) * 320);
    EXPECT_EQ(sheet.height, int((shots.size() + 3) / 4) * 180);
    for (const std::string& shot : shots)
    {
        const size_t underscore = shot.find('_');
        EXPECT_TRUE(underscore != std::string::npos && underscore > 0 &&
                    shot.find_first_not_of("0123456789") == underscore)
            << shot;
    }
    const std::string probes = twReadFile(recordings + "frontend_demo_shots.txt");
    ASSERT_FALSE(probes.empty());
    EXPECT_EQ(twProbeFirstFrames(probes, shots, "shots"), "");

    // The same mission state as the boot level's run.
    ASSERT_TRUE(twRunEndedAsAsked(boot.status, boot.output, 0));
    ASSERT_EQ(twStateHash(boot.output).size(), 16u);
    EXPECT_EQ(twStateHash(walk.output), twStateHash(boot.output));
}


// The demo recording walked on the null device: two runs in fresh homes, with one and with four
// job workers, bring up the same screens at the same input steps and end in the same state. A
// second run in the first run's home loads its TRWSAVE.DAT (states 9, 10, 1, 4, 7, 0), and its
// mission select reports "demo_dogfight" (DEMO01) completed from the first run's record; a run
// with "-cleanProfile" in that home starts from the default profile (saved at once, nothing
// loaded) and reports it not completed.
TEST(TarnwingFrontEnd, TheWalkIsTheSameOnEveryRunAndTheProfileIsKeptUnlessCleaned)
{
    twScopedTempDir directory;
    ASSERT_NE(std::getenv("TW_SOURCE_DIR"), nullptr);
    const ProgramRun one = WalkFrontEnd("frontend_demo.txt", "first", {"-jobWorkers", "1"});
    const ProgramRun four = WalkFrontEnd("frontend_demo.txt", "other", {"-jobWorkers", "4"});
    for (const ProgramRun* run : {&one, &four})
    {
        EXPECT_EQ(run->status, 0) << Tail(run->output);
        EXPECT_EQ(twFirstMissingInOrder(run->output,
                                      {"mePlayerProfileManager state transition 9 => 10",
                                       "mePlayerProfileManager state transition 10 => 7",
                                       "muloMissionSelectScreen::UpdateStatsForMission(DEMO01) - 0,",
                                       "Mission Status - Mission Complete!", "feFrontEnd - screen \"Debrief\" up",
                                       "muloRewardViewerScreen - reward 0 \"bf1091\" granted and shown",
                                       "SaveProfile(1)", "feFrontEnd - hook \"quitGame_PC\""}),
                  "")
            << Tail(run->output);
        // A fresh profile has only the mission's own aircraft: Right and Left on the plane select
        // load no other.
        const size_t select = run->output.find("feFrontEnd - screen \"PlaneSelect\" up");
        const size_t chosen = run->output.find("muloPlaneSelectScreen - plane <");
        ASSERT_NE(select, std::string::npos);
        ASSERT_NE(chosen, std::string::npos);
        EXPECT_EQ(run->output.substr(select, chosen - select).find("Load Plane: bf109"), std::string::npos);
    }
    const std::vector<std::string> screens = twScreensAtSteps(one.output);
    ASSERT_GE(screens.size(), 10u) << Tail(one.output);
    EXPECT_EQ(twScreensAtSteps(four.output), screens);

    const ProgramRun second = WalkFrontEnd("frontend_demo.txt", "first");
    EXPECT_EQ(second.status, 0) << Tail(second.output);
    EXPECT_EQ(twFirstMissingInOrder(second.output, kProfileLoadedFromTheSave), "") << Tail(second.output);
    // The Bf 109 that the first run earned (and its reward viewer granted) is offered for the
    // completed mission: Right loads it into the plane view, Left goes back to the Spitfire that
    // flies; the reward viewer has nothing new to show.
    EXPECT_EQ(twFirstMissingInOrder(second.output, {"feFrontEnd - screen \"PlaneSelect\" up", "Load Plane: bf109",
                                                  "Load Plane: spitfire",
                                                  "muloPlaneSelectScreen - plane <Spitfire> for mission <demo_dogfight>",
                                                  "feFrontEnd - screen \"RewardViewer\" up",
                                                  "feFrontEnd - screen \"AutosaveMessage\" up",
                                                  "feFrontEnd - hook \"quitGame_PC\""}),
              "")
        << Tail(second.output);
    EXPECT_EQ(second.output.find("muloRewardViewerScreen - reward 0"), std::string::npos);
    const std::string report = MissionStatsReport(second.output, "DEMO01");
    // The first run's record: the player's kill, a mission of about 55 s of game time.
    EXPECT_EQ(report.rfind("1, kills 1, time flying ", 0), 0u) << report;
    float flying = 0.0f;
    EXPECT_EQ(std::sscanf(report.c_str(), "1, kills 1, time flying %f s", &flying), 1) << report;
    EXPECT_GT(flying, 40.0f) << report;
    EXPECT_LT(flying, 70.0f) << report;
    // The fresh homes' runs end in the same state. The second run's front end takes other
    // polls with the profile it loads, and the flight replays at the recording's steps, so its
    // mission is flown otherwise: it is only completed again.
    const auto hashOf = [](const std::vector<std::string>& entries) {
        for (const std::string& entry : entries)
            if (entry.rfind("State hash: ", 0) == 0)
                return entry;
        return std::string();
    };
    EXPECT_FALSE(hashOf(screens).empty());
    EXPECT_FALSE(hashOf(twScreensAtSteps(second.output)).empty());
    EXPECT_NE(second.output.find("Mission Status - Mission Complete!"), std::string::npos) << Tail(second.output);

    const ProgramRun clean = WalkFrontEnd("frontend_demo.txt", "first", {"-cleanProfile"});
    EXPECT_EQ(clean.status, 0) << Tail(clean.output);
    EXPECT_EQ(clean.output.find("mePlayerProfileManager state transition 0 => 9"), std::string::npos);
    EXPECT_EQ(twFirstMissingInOrder(clean.output,
                                  {"mePlayerProfileManager state transition 0 => 2", "feFrontEnd - screen \"Menu\" up",
                                   "muloMissionSelectScreen::UpdateStatsForMission(DEMO01) - 0, kills 0, time flying 0 s"}),
              "")
        << Tail(clean.output);
    for (const ProgramRun* run : {&one, &four, &second, &clean})
    {
        EXPECT_EQ(twLeftInAPool(run->output), "");
        for (const char* fault : {"FATAL", "by the frame limit", "Max cache file load requests"})
            EXPECT_EQ(run->output.find(fault), std::string::npos) << fault;
    }
}

// The failing demo mission picked from the mission select's second row: its own briefing, the
// plane select, the failure pause whose "quit" ends the mission on its results, then the
// debriefing, rewards and autosave back to the menu and its quit. The save holds no completion:
// a second run in the same home loads it and reports the mission (DEMO02) not completed.
TEST(TarnwingFrontEnd, TheFailingMissionQuitFromItsPauseGoesBackToTheMenuWithItsCompletionNotRecorded)
{
    twScopedTempDir directory;
    ASSERT_NE(std::getenv("TW_SOURCE_DIR"), nullptr);
    const ProgramRun failed = WalkFrontEnd("frontend_failure.txt", "home");
    EXPECT_EQ(failed.status, 0) << Tail(failed.output);
    EXPECT_EQ(twFirstMissingInOrder(failed.output,
                                  {"feFrontEnd - screen \"MissionSelect\" up",
                                   "muloMissionSelectScreen::UpdateStatsForMission(DEMO02) - 0,",
                                   "feFrontEnd - screen \"Briefing\" up (movie \"frontend/DEMO02.qla\")",
                                   "feFrontEnd - screen \"PlaneSelect\" up",
                                   "plane <Spitfire> for mission <demo_dogfight_failure>",
                                   "meInGameFlowNode - loading mission <demo_dogfight_failure>",
                                   "Mission Status - Mission Failed", "meInGameFlowNode - hook \"quit\"",
                                   "meResultsScreen - shown", "meResultsScreen - ExitGame \"DebriefScreen\"",
                                   "feFrontEnd - screen \"Debrief\" up", "SaveProfile(1)",
                                   "feFrontEnd - screen \"AutosaveMessage\" up", "feFrontEnd - screen \"Menu\" up",
                                   "feFrontEnd - hook \"quitGame_PC\" from frontend/startmenu.qla: quitting",
                                   "frame(s) by the quit flag"}),
              "")
        << Tail(failed.output);
    EXPECT_EQ(failed.output.find("Mission Complete!"), std::string::npos);
    EXPECT_EQ(twLeftInAPool(failed.output), "");
    const std::string save = twReadFile("home/data/Tarnwing2/TRWSAVE.DAT");
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(save.find("DEMO02"), std::string::npos);

    const ProgramRun again = WalkFrontEnd("frontend_failure.txt", "home");
    EXPECT_EQ(again.status, 0) << Tail(again.output);
    EXPECT_EQ(twFirstMissingInOrder(again.output, kProfileLoadedFromTheSave), "") << Tail(again.output);
    EXPECT_EQ(MissionStatsReport(again.output, "DEMO02").rfind("0, ", 0), 0u) << MissionStatsReport(again.output, "DEMO02");
}

// The same front end in the German locale (LANG=de_DE.UTF-8) speaks German: the splash, then the
// menu with its title and items in the German string table's words, read back by OCR.
TEST(TarnwingFrontEnd, TheGermanLocaleShowsTheMenuInGerman)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    std::filesystem::create_directories("shots");
    std::filesystem::create_directories("home/data");
    std::filesystem::create_directories("home/config");
    std::ofstream("enter.txt") << "TarnwingInputRecording 1\n20 68 1\n24 68 0\nend 200\n";
    ScopedEnvironment environment;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES"})
        environment.Set(variable, "");
    environment.Set("LANG", "de_DE.UTF-8");
    environment.Set("XDG_DATA_HOME", directory.Path() + "/home/data");
    environment.Set("XDG_CONFIG_HOME", directory.Path() + "/home/config");
    environment.Set("TW_GFX_DEVICE", "headless");
    const ProgramRun run = RunTarnwing({"-trace", "-disablesound", "-renderAllFrames", "-width", "640", "-height",
                                        "360", "-inputReplay", "enter.txt", "-screenshotscreens",
                                        "-screenshotsettle", "10", "-screenshotdir", "shots", "-frames", "90"},
                                       120);
    const std::string tail = Tail(run.output);
    if (run.output.find("of frontend/startscreen.qla written") == std::string::npos &&
        run.output.find("feFrontEnd - screen \"StartScreen\" up") != std::string::npos)
    {
        const char* required = std::getenv("TW_REQUIRE_GL");
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << tail;
        GTEST_SKIP() << "no headless GL device here";
    }
    ASSERT_EQ(run.status, 0) << tail;
    EXPECT_NE(run.output.find("frame 11 of frontend/startmenu.qla written"), std::string::npos) << tail;
    ExpectFrameWords(run.output, {{"frontend/startmenu.qla", {20, 15, 300, 55}, "Hauptmenü", "deu"},
                                  {"frontend/startmenu.qla", {190, 131, 450, 164}, "Einsätze", "deu"},
                                  {"frontend/startmenu.qla", {190, 186, 320, 219}, "Optionen", "deu"},
                                  {"frontend/startmenu.qla", {190, 241, 450, 274}, "Beenden", "deu"}});
}

// A screen whose movie the data lacks is never shown: the first screen's "gotoSecond" is refused
// with an error naming the movie, and the front end stays on the first screen (drawn, its pointer
// and its keys live) until the run's frame limit; no crash, no black screen, every pool empty.
TEST(TarnwingFrontEnd, AGotoToAScreenWithoutItsMovieLeavesTheFrontEndOnThePreviousScreen)
{
    twScopedTempDir directory;
    WriteTwoScreenFlow("screens.xml", "frontend/nosuchscreen.qla");
    std::ofstream("enter.txt") << "TarnwingInputRecording 1\n20 68 1\n26 68 0\nend 400\n";
    ScopedEnvironment environment;
    environment.Set("TW_GFX_DEVICE", "null");
    const ProgramRun run = RunTarnwing(
        {"-trace", "-disablesound", "-flow", "screens.xml", "-inputReplay", "enter.txt", "-frames", "200"}, 120);
    const std::string tail = Tail(run.output);
    ASSERT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output,
                                  {"feFrontEnd - screen \"First\" up (movie \"frontend/teststart.qla\")",
                                   "feFrontEnd - 'gotoSecond' from frontend/teststart.qla refused: the movie "
                                   "frontend/nosuchscreen.qla of its screen is missing",
                                   "by the frame limit", "coGame::Shutdown - render device"}),
              "")
        << tail;
    EXPECT_EQ(run.output.find("screen \"Second\" up"), std::string::npos) << tail;
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << tail;
    EXPECT_EQ(twLeftInAPool(run.output), "");
}

// scripts/walk.sh fails, naming why, on a walk stuck on a screen (stopped after TW_MAIN_TIMEOUT
// and named by the last screen it showed), on a walk that quits before its chain's end (the first
// missing line) and on a mission that ends in another state than the boot-level run's.
TEST(TarnwingFrontEnd, TheWalkScriptFailsOnAStuckScreenAMissingLineAndAnotherHash)
{
    twScopedTempDir directory;
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ofstream("stuck.txt") << "TarnwingInputRecording 1\n20 68 1\n24 68 0\nend 100\n";
    const struct
    {
        const char* recording;
        const char* hash;
        int timeout; // seconds
        const char* says;
    } cases[] = {
        {"stuck.txt", "cf3d42c2bea57a1a", 20, "; stuck on \"Menu\""},
        {"frontend_walk.txt", "cf3d42c2bea57a1a", 240, "walk.sh: missing, after line "},
        {"frontend_demo.txt", "0000000000000000", 240, "differs from the boot-level run's 0000000000000000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.recording);
        const std::string recording = std::strcmp(c.recording, "stuck.txt") == 0
                                          ? directory.Path() + "/stuck.txt"
                                          : std::string(source) + "/data/recordings/" + c.recording;
        ScopedEnvironment environment;
        environment.Set("TW_WALK_RECORDING", recording);
        environment.Set("TW_WALK_HASH", c.hash);
        environment.Set("TW_MAIN_TIMEOUT", std::to_string(c.timeout * twTimeoutScale()));
        environment.Set("TW_MAIN_BUILD", twBinaryDir());
        // Its own folder: the main job's walk in the build folder is left as it was.
        environment.Set("TW_WALK_DIR", directory.Path() + "/walk");
        const ProgramRun run =
            RunProgram("/bin/bash", {std::string(source) + "/scripts/walk.sh"}, c.timeout + 60, "walk.txt");
        EXPECT_EQ(run.status, 1) << Tail(run.output);
        // A slow build's longer limit lets the menu's idle time-out take it back to the title.
        const bool idledBack = std::strcmp(c.recording, "stuck.txt") == 0 && twTimeoutScale() > 1 &&
                               run.output.find("; stuck on \"StartScreen\"") != std::string::npos;
        EXPECT_TRUE(idledBack || run.output.find(c.says) != std::string::npos) << Tail(run.output);
    }
}

// ---- The asset viewer ----

namespace
{
// The share of a picture's pixels that an asset drew: a colour the empty viewer's picture (its sky
// and ground) does not have, compared in 16 steps a channel with each step's neighbours counting
// as the same colour, or one far from the empty picture's pixel at the same place (an asset of the
// ground's colours seen against the sky).
std::vector<bool> Palette(const twPicture& picture)
{
    std::vector<bool> bins(16 * 16 * 16, false);
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += 3)
    {
        const int r = picture.rgb[p] >> 4, g = picture.rgb[p + 1] >> 4, b = picture.rgb[p + 2] >> 4;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dg = -1; dg <= 1; ++dg)
                for (int db = -1; db <= 1; ++db)
                    if (r + dr >= 0 && r + dr < 16 && g + dg >= 0 && g + dg < 16 && b + db >= 0 && b + db < 16)
                        bins[size_t(((r + dr) * 16 + g + dg) * 16 + b + db)] = true;
    }
    return bins;
}
double ShareDrawnByTheAsset(const twPicture& picture, const twPicture& empty, const std::vector<bool>& palette)
{
    size_t drawn = 0;
    const size_t count = picture.rgb.size() / 3;
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += 3)
    {
        const bool newColour =
            !palette[size_t(((picture.rgb[p] >> 4) * 16 + (picture.rgb[p + 1] >> 4)) * 16 + (picture.rgb[p + 2] >> 4))];
        int difference = 0;
        for (size_t c = 0; c < 3 && p + c < empty.rgb.size(); ++c)
            difference += std::abs(int(picture.rgb[p + c]) - int(empty.rgb[p + c]));
        if (newColour || difference > 60)
            ++drawn;
    }
    return count > 0 ? double(drawn) / double(count) : 0.0;
}

// Presses of the viewer's keys, 20 replay steps apart from step 20: "PageRight" (75) once per
// level and once more, "Activate" (68) twice, "Cancel" (69) twice.
void WriteViewerKeys(const char* path, int levels)
{
    std::ofstream out(path);
    out << "TarnwingInputRecording 1\n";
    int step = 20;
    auto press = [&](int code) {
        out << step << " " << code << " 1\n" << step + 2 << " " << code << " 0\n";
        step += 20;
    };
    for (int i = 0; i <= levels; ++i)
        press(75);
    press(68);
    press(68);
    press(69);
    press(69);
    out << "end " << step + 20 << "\n";
}
} // namespace

// "viewasset" without a value starts the viewer empty; a value that is not a name under the data
// root is refused with an error and shows nothing. Each run ends clean.
TEST(TarnwingAssetViewer, NoValueStartsEmptyAndPathsOutsideTheDataRootAreRefused)
{
    struct Case
    {
        const char* value; // null: the option alone
        const char* error;
    };
    const Case cases[] = {
        {nullptr, nullptr},
        {"../swarms/planes/spitfire.plane", "leaves the data root"},
        {"/swarms/planes/spitfire.plane", "is absolute"},
    };
    for (const Case& c : cases)
    {
        twScopedTempDir directory;
        std::vector<std::string> arguments = {"-trace", "-disablesound", "-frames", "5", "-viewasset"};
        if (c.value != nullptr)
            arguments.emplace_back(c.value);
        const ProgramRun run = RunTarnwing(arguments);
        const char* label = c.value != nullptr ? c.value : "(no value)";
        EXPECT_EQ(run.status, 0) << label << "\n" << run.output;
        EXPECT_NE(run.output.find("meGameFlowNode - first screen \"AssetViewer\" (starting \"AssetViewer\")"),
                  std::string::npos)
            << label;
        EXPECT_NE(run.output.find("coGame::Run - active flow: root > AssetViewer"), std::string::npos) << label;
        EXPECT_EQ(run.output.find("meAssetViewer - Showing"), std::string::npos) << label;
        EXPECT_EQ(run.output.find("Trying to load asset") == std::string::npos, c.value == nullptr) << label;
        if (c.error != nullptr)
        {
            EXPECT_NE(run.output.find(c.error), std::string::npos) << label;
        }
        EXPECT_NE(run.output.find("meAssetViewerFlowNode - deactivating"), std::string::npos) << label;
        EXPECT_EQ(twLeftInAPool(run.output), "") << label;
    }
}

// The start menu's "AssetViewer" entry (the fourth: "autoselect" 3) leads to the viewer, empty.
TEST(TarnwingAssetViewer, TheStartMenusEntryOpensTheViewer)
{
    twScopedTempDir directory;
    const ProgramRun run = RunTarnwing({"-trace", "-disablesound", "-frames", "20", "-greenscreen", "-autoselect", "3"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"meGameFlowNode - first screen \"GreenScreen\"",
                                              "meAssetViewerFlowNode - activating",
                                              "meAssetViewerFlowNode - deactivating"}),
              "")
        << run.output;
    EXPECT_EQ(run.output.find("Trying to load asset"), std::string::npos);
    EXPECT_EQ(twLeftInAPool(run.output), "");
}

// The test mission's tank, lorry and flak gun (their records cast a ground shadow) lay their blobs
// in the frames that see them on the headless GL device ("traceVehicleShadows"); drawing them
// changes nothing of the simulation: the run ends on the null device's hash. Every vehicle, train
// and searchlight model of the mission names the vehicles' own shader, which resolves: no level
// logs a bad shader and no material's shader fails to load.
TEST(TarnwingVehicleShadows, TheTestMissionsGroundVehiclesLayTheirBlobsAndTheHashStays)
{
    twScopedTempDir directory;
    const auto run = [](const char* device) {
        setenv("TW_GFX_DEVICE", device, 1);
        ProgramRun result = RunTarnwing({"-trace", "-bootlevel", "test_mission", "-disablesound", "-renderAllFrames",
                                         "-frames", "120", "-traceVehicleShadows"},
                                        240);
        unsetenv("TW_GFX_DEVICE");
        return result;
    };
    const ProgramRun gl = run("headless");
    const ProgramRun null = run("null");
    ASSERT_EQ(gl.status, 0) << Tail(gl.output);
    ASSERT_EQ(null.status, 0) << Tail(null.output);
    for (const std::string* output : {&gl.output, &null.output})
    {
        EXPECT_EQ(output->find("is using bad shader"), std::string::npos) << Tail(*output);
        EXPECT_EQ(output->find("failed to resolve shader"), std::string::npos) << Tail(*output);
        EXPECT_EQ(output->find("failed to load shader"), std::string::npos) << Tail(*output);
    }
    int frames = 0;
    for (size_t at = gl.output.find("Vehicle ground shadows: "); at != std::string::npos;
         at = gl.output.find("Vehicle ground shadows: ", at + 1))
    {
        EXPECT_EQ(gl.output.compare(at, 33, "Vehicle ground shadows: 3 blob(s)"), 0) << gl.output.substr(at, 40);
        ++frames;
    }
    EXPECT_GE(frames, 20) << Tail(gl.output);
    const auto hash = [](const std::string& output) {
        const size_t at = output.rfind("State hash: ");
        return at == std::string::npos ? std::string() : output.substr(at, 28);
    };
    ASSERT_FALSE(hash(gl.output).empty()) << Tail(gl.output);
    EXPECT_EQ(hash(gl.output), hash(null.output));
}

// A plane shown in the viewer starts its engines: its type (with its propeller record) is the
// plane pass's and its propellers turn a step a frame. The viewer reads no effect data, so the
// discs' texture is missing and no disc is drawn (it would be an opaque square over the blades).
// Ships and vehicles start nothing.
TEST(TarnwingAssetViewer, APlanesEnginesStartAndItsPropellersTurn)
{
    twScopedTempDir directory;
    setenv("TW_GFX_DEVICE", "headless", 1);
    const ProgramRun plane = RunTarnwing({"-trace", "-disablesound", "-width", "320", "-height", "180", "-frames", "40",
                                          "-viewasset", "swarms/planes/spitfire.plane"},
                                         180);
    const ProgramRun ship = RunTarnwing({"-trace", "-disablesound", "-width", "320", "-height", "180", "-frames", "10",
                                         "-viewasset", "swarms/ships/Destroyer.ship"},
                                        180);
    unsetenv("TW_GFX_DEVICE");
    ASSERT_EQ(plane.status, 0) << Tail(plane.output);
    EXPECT_NE(plane.output.find("meAssetViewer - the engines start: 1 propeller(s)\n"), std::string::npos)
        << Tail(plane.output);
    const std::string marker = "meAssetViewer - the first propeller stops at ";
    const size_t line = plane.output.find(marker);
    ASSERT_NE(line, std::string::npos) << Tail(plane.output);
    const double angle = std::stod(plane.output.substr(line + marker.size(), 12));
    EXPECT_GT(angle, 0.0) << plane.output.substr(line, 90);
    EXPECT_LT(angle, 6.2832) << plane.output.substr(line, 90);
    EXPECT_NE(plane.output.find("; 0 propeller disc(s) drawn", line), std::string::npos) << plane.output.substr(line, 90);
    EXPECT_EQ(twLeftInAPool(plane.output), "");
    ASSERT_EQ(ship.status, 0) << Tail(ship.output);
    EXPECT_EQ(ship.output.find("the engines start"), std::string::npos);
}

// Every demo asset on the headless GL device, through its levels of detail and its states and
// both cameras: the viewer's messages in order, a picture every ten frames in which the asset
// drew (colours the empty viewer's sky and ground do not have), and no pool left holding memory.
TEST(TarnwingAssetViewer, EveryDemoAssetThroughItsLevelsAndStatesOnGL)
{
    twScopedTempDir directory;
    const std::string here = std::filesystem::current_path().string();
    const auto run = [&](const std::string& name, const char* asset, int levels) {
        const std::string shots = here + "/" + name;
        std::filesystem::create_directories(shots);
        const std::string keys = here + "/" + name + ".keys.txt";
        WriteViewerKeys(keys.c_str(), levels);
        std::vector<std::string> arguments = {"-trace", "-disablesound", "-width", "320", "-height", "180",
                                              "-frames", "130", "-inputReplay", keys,
                                              "-screenshotframe", "5,15,25,35,45,55,65,75,85,95,105,115,125",
                                              "-screenshotdir", shots, "-viewasset"};
        if (asset != nullptr)
            arguments.emplace_back(asset);
        setenv("TW_GFX_DEVICE", "headless", 1);
        ProgramRun result = RunTarnwing(arguments, 180);
        unsetenv("TW_GFX_DEVICE");
        return result;
    };
    const ProgramRun empty = run("empty", nullptr, 0);
    ASSERT_EQ(empty.status, 0) << empty.output;
    const twPicture emptyPicture = twReadPicture(here + "/empty/screenshot000.png");
    ASSERT_FALSE(emptyPicture.rgb.empty()) << empty.output;
    const std::vector<bool> palette = Palette(emptyPicture);

    struct Asset
    {
        const char* path;
        const char* shown;
        int levels;
        std::vector<std::string> states; // the two "Activate" presses' first messages
    };
    const Asset assets[] = {
        {"swarms/planes/spitfire.plane", "Showing Plane spitfire", 5,
         {"Set hit location 0 to Damaged", "Set hit location 0 to Damaged"}},
        {"swarms\\planes\\bf109.plane", "Showing Plane bf109", 5, {}},
        {"swarms/planes/hurricane.plane", "Showing Plane hurricane", 5, {}},
        {"swarms/ships/Destroyer.ship", "Showing Ship Destroyer", 3, {"Dead state", "Live state"}},
        {"swarms/vehicles/Tiger.vehicle", "Showing Vehicle Tiger", 3, {"Dead state", "Live state"}},
        {"swarms/vehicles/Opel.vehicle", "Showing Vehicle Opel", 3, {"Dead state", "Live state"}},
        {"swarms/trains/Goods.trains", "Showing Train Goods", 3, {"Dead state", "Live state"}},
        {"swarms/spotlights/Searchlight.weapons", "Showing Spotlight Searchlight", 3, {"Dead state", "Live state"}},
        {"swarms/weapons/Flak88.weapons", "Showing Weapon Flak88", 3, {"Dead state", "Live state"}},
        {"swarms/landmarks/Windmill.landmark", "Showing Landmark Windmill", 3, {"Playing Animation", "Undamaged state"}},
        {"swarms/landmarks/bridge.landmark", "Showing Landmark bridge", 3, {"Playing Animation", "Undamaged state"}},
        {"levels/demo/chunks/cityscape/cities/demo", "Showing Entire City demo", 4,
         {"Minor Damage State", "Major Damage State"}},
    };
    int index = 0;
    for (const Asset& asset : assets)
    {
        const std::string name = "asset" + std::to_string(index++);
        const ProgramRun result = run(name, asset.path, asset.levels);
        const std::string tail = result.output.substr(result.output.size() > 3000 ? result.output.size() - 3000 : 0);
        EXPECT_EQ(result.status, 0) << asset.path << "\n" << tail;
        std::vector<std::string> expected = {std::string("meAssetViewer - ") + asset.shown};
        for (int lod = 0; lod < asset.levels; ++lod)
            expected.push_back("meAssetViewer - Forcing LOD " + std::to_string(lod));
        expected.push_back("meAssetViewer - Engine selects LOD");
        for (const std::string& state : asset.states)
            expected.push_back("meAssetViewer - " + state);
        // "Cancel" twice: the game's slew camera, then the orbit again.
        expected.push_back("meAssetViewer - slew camera");
        expected.push_back("meAssetViewer - orbit camera");
        expected.push_back("meAssetViewerFlowNode - deactivating");
        EXPECT_EQ(twFirstMissingInOrder(result.output, expected), "") << asset.path << "\n" << tail;
        for (const char* fault : {"could not be made", "FATAL", "Unable to find", "IO Error streaming"})
            EXPECT_EQ(result.output.find(fault), std::string::npos) << asset.path << ": " << fault;
        EXPECT_EQ(twLeftInAPool(result.output), "") << asset.path;
        int pictures = 0;
        for (int shot = 0; shot < 13; ++shot)
        {
            const std::string file = std::string("/screenshot") + (shot < 10 ? "00" : "0") + std::to_string(shot) + ".png";
            const twPicture picture = twReadPicture(here + "/" + name + file);
            if (picture.rgb.empty())
                continue;
            ++pictures;
            EXPECT_GT(ShareDrawnByTheAsset(picture, emptyPicture, palette), 0.002) << asset.path << file;
        }
        EXPECT_EQ(pictures, 13) << asset.path;
    }
}

// "-greenscreen" on the headless GL device: the menu comes up, the recorded choice of
// "demo_dogfight" skips the UI and plays the mission to the same hash as the boot level's run,
// its end comes back to the menu (read again after the mission closed the start-up WAD), and the
// frame limit ends the run with every pool empty.
TEST(TarnwingGreenScreen, ARecordedChoicePlaysTheMissionAndComesBackToTheMenu)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string recording = std::string(source) + "/data/recordings/greenscreen_demo_dogfight.txt";
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"TW_GFX_DEVICE", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
    {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value != nullptr ? value : "");
    }
    setenv("XDG_DATA_HOME", (directory.Path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (directory.Path() + "/config").c_str(), 1);
    setenv("TW_GFX_DEVICE", "null", 1);
    const ProgramRun boot = RunProgram(twBinaryDir() + "/tarnwing",
                                       {"-trace", "-bootlevel", "demo_dogfight", "-disablesound", "-renderAllFrames",
                                        "-frames", "2400"},
                                       240, "boot_output.txt");
    setenv("TW_GFX_DEVICE", "headless", 1);
    // The mission ends at about frame 2340; the menu then runs at its own pace until the limit.
    const ProgramRun green = RunTarnwing({"-trace", "-greenscreen", "-disablesound", "-renderAllFrames", "-width",
                                          "160", "-height", "90", "-inputReplay", recording, "-frames", "2450"},
                                         480);
    for (const auto& [name, value] : saved)
    {
        if (!value.empty())
            setenv(name.c_str(), value.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    const std::string tail = green.output.substr(green.output.size() > 6000 ? green.output.size() - 6000 : 0);
    TW_SKIP_WITHOUT_HEADLESS_GL(green.output, tail);
    ASSERT_TRUE(twRunEndedAsAsked(green.status, green.output, 0, 2450));
    const std::string menu = "meGreenScreen - \"TheScreen\" made from feglobal/config/greenscreen.txt";
    EXPECT_EQ(twFirstMissingInOrder(green.output, {"meGameFlowNode - first screen \"GreenScreen\"", menu,
                                                "coGame::Run - active flow: root > GreenScreen", "Skipping the UI...",
                                                "meInGameFlowNode - loading mission <demo_dogfight>",
                                                "Mission Status - Mission Complete!",
                                                "meGameFlowNode - ExitGame \"ResultScreen\"", "State hash: ", menu,
                                                "coGame::Run - stopped after 2450 frame(s) by the frame limit",
                                                "coGameMain - shut down"}),
              "")
        << tail;
    EXPECT_EQ(twCountOf(green.output, menu), 2);
    EXPECT_EQ(green.output.find("could not be made"), std::string::npos) << tail;
    EXPECT_EQ(twLeftInAPool(green.output), "");
    ASSERT_TRUE(twRunEndedAsAsked(boot.status, boot.output, 0));
    ASSERT_EQ(twStateHash(boot.output).size(), 16u)
        << boot.output.substr(boot.output.size() > 4000 ? boot.output.size() - 4000 : 0);
    EXPECT_EQ(twStateHash(green.output), twStateHash(boot.output));
}

// The developer menu's "NetworkFrontEnd" (Down twice, Enter) brings the network front end up with
// no traffic and shows the multiplayer menu's screen; the run ends there by its frame limit or by a quit message (SIGTERM, as a closed
// window), and the network shuts down leaving no block in the "Network" pool or any other. With
// no online server set it plays online on the LAN lobby; with "network.ini" naming one, on the
// online lobby, which makes the kit's online UI host from those settings: the network UI runs the
// kit's flow, whose Play Online page the front end's start reaches (no server answers there; the
// run ends on that page).
TEST(TarnwingNetworkFrontEnd, LeavingItWithNoTrafficLeavesNoPoolHoldingMemory)
{
    twScopedTempDir directory;
    std::ofstream("network.txt") << "TarnwingInputRecording 1\n5 3 1\n7 3 0\n9 3 1\n11 3 0\n15 68 1\n17 68 0\nend 100000\n";
    std::ofstream("create.txt") << "TarnwingInputRecording 1\n5 3 1\n7 3 0\n9 3 1\n11 3 0\n15 68 1\n17 68 0\n60 68 1\n62 68 "
                                   "0\nend 100000\n";
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::create_directories(here + "/config/Tarnwing2");
    std::filesystem::create_directories(here + "/online/Tarnwing2");
    std::ofstream(here + "/online/Tarnwing2/network.ini") << "\"key\",\"value\"\nServerHost,127.0.0.1\nServerPort,5000\n";
    const std::string lan = "XDG_CONFIG_HOME=" + here + "/config TW_GFX_DEVICE=null ";
    const std::string game =
        twBinaryDir() + "/tarnwing -trace -greenscreen -disablesound -renderAllFrames -inputReplay ";
    struct Case
    {
        const char* name;
        std::string command;
        const char* end;
        const char* lobby;
    };
    const Case cases[] = {
        {"frame limit", lan + twTimeoutPrefix(120) + game + "network.txt -frames 200 > run.txt 2>&1; echo $? > status.txt",
         "coGame::Run - stopped after 200 frame(s) by the frame limit", "LAN lobby"},
        {"quit message",
         "(" + lan + game + "network.txt > run.txt 2>&1 & pid=$!; for i in $(seq 1200); do grep -q 'network front end up' run.txt && "
                      "break; sleep 0.1; done; sleep 0.5; kill -TERM $pid; wait $pid; echo $? > status.txt)",
         "by the quit message", "LAN lobby"},
        {"online server", "XDG_CONFIG_HOME=" + here + "/online TW_GFX_DEVICE=null " + twTimeoutPrefix(120) + game +
                              "create.txt -frames 200 -ngdevaccounts Bader -ngdevpassword Hurricane-Mk2 > run.txt 2>&1; "
                              "echo $? > status.txt",
         "coGame::Run - stopped after 200 frame(s) by the frame limit", "online lobby"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("status.txt");
        ASSERT_NE(std::system(c.command.c_str()), -1);
        const std::string output = twReadFile("run.txt");
        ASSERT_EQ(twReadFile("status.txt"), "0\n") << Tail(output);
        ASSERT_NE(output.find(c.end), std::string::npos) << Tail(output);
        const bool onlineLobby = std::string(c.lobby) == "online lobby";
        if (!onlineLobby)
        {
            // The network UI comes up on External (the local-network flow), plays online to the
            // multiplayer menu, whose screen shows its movie.
            EXPECT_EQ(twFirstMissingInOrder(output, {"meNetworkUpdateFocusObject - network UI up on the local-network flow "
                                                   "(/global/ui/network/lan)",
                                                   "meNetworkFlowNode - network front end up (online, host port ",
                                                   std::string(", ") + c.lobby + ")",
                                                   "Executed action 23, with result 1",
                                                   "mmUiScreen - frontend/mp_mainmenu.qla entered from [None]",
                                                   "meNetworkFlowNode - network front end down", "coGameMain - shut down"}),
                      "")
                << Tail(output);
        }
        else
        {
            // The online lobby is made ready with the server settings before the network UI,
            // which runs the kit's flow: Play Online goes to the kit's Play Online page.
            EXPECT_EQ(twFirstMissingInOrder(output, {"meNetworkSettings - online server \"127.0.0.1\" port 5000",
                                                   "ngOstrelLobby performing state transition ngLobbyState_Uninitialised "
                                                   "=> ngLobbyState_Initialised",
                                                   "meNetworkUpdateFocusObject - network UI up on the online flow",
                                                   "meNetworkFlowNode - network front end up (online, host port ",
                                                   ", online lobby)", "Executed action 23, with result 1",
                                                   "Queue page PlayOnline", "meNetworkFlowNode - network front end down",
                                                   "coGameMain - shut down"}),
                      "")
                << Tail(output);
            EXPECT_EQ(output.find("local-network flow"), std::string::npos) << Tail(output);
            // The arguments are logged with a password option's value hidden.
            EXPECT_NE(output.find("-ngdevaccounts Bader -ngdevpassword ****"), std::string::npos) << Tail(output);
            EXPECT_EQ(output.find("Hurricane-Mk2"), std::string::npos) << "no password in the log";
            EXPECT_EQ(output.find("mmLanMatch - creating the LAN game"), std::string::npos) << Tail(output);
        }
        if (onlineLobby)
        {
            EXPECT_EQ(twFirstMissingInOrder(output, {"muloLeaderboard - 4 leaderboard(s) defined",
                                                   "meNetworkFlowNode - network front end up (online"}),
                      "")
                << Tail(output);
            EXPECT_EQ(twCountOf(output, "meNetworkSettings - online server"), 1) << "read once";
        }
        else
        {
            EXPECT_EQ(output.find("muloLeaderboard"), std::string::npos) << "no leaderboards on the LAN lobby";
        }
        EXPECT_EQ(twLeftInAPool(output), "") << Tail(output);
        EXPECT_EQ(output.find("FATAL"), std::string::npos) << Tail(output);
    }
}

#include "TW_ScreenReference.h"

// A headless GL run of the green screen's network front end in the current folder, with data and
// configuration folders of its own: "keys.txt" replays the way in to the multiplayer menu, then
// the given key lines, for the given frames; each screen's first frames go to "shots".
ProgramRun RunGreenScreenWalk(const std::string& keys, int frames, const std::vector<std::string>& more = {})
{
    std::ofstream("keys.txt") << "TarnwingInputRecording 1\n5 3 1\n7 3 0\n9 3 1\n11 3 0\n15 68 1\n17 68 0\n" << keys
                              << "end 100000\n";
    std::filesystem::create_directories("shots");
    const char* savedDevice = std::getenv("TW_GFX_DEVICE");
    const std::string previousDevice = savedDevice != nullptr ? savedDevice : "";
    setenv("TW_GFX_DEVICE", "headless", 1);
    const std::string here = std::filesystem::current_path().string();
    setenv("XDG_DATA_HOME", (here + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (here + "/config").c_str(), 1);
    // Its own discovery ports: a game another test hosts meanwhile is neither browsed nor joined.
    std::vector<std::string> arguments = {"-trace", "-greenscreen", "-disablesound", "-renderAllFrames", "-inputReplay",
                                          "keys.txt", "-frames", std::to_string(frames), "-width", "640", "-height", "360",
                                          "-screenshotscreens", "-screenshotdir", "shots", "-screenshotsettle", "3",
                                          "-landiscovery", "127.0.0.1:" + std::to_string(twFreeDiscoveryPort())};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const ProgramRun run = RunTarnwing(arguments, 180);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    if (savedDevice != nullptr)
        setenv("TW_GFX_DEVICE", previousDevice.c_str(), 1);
    else
        unsetenv("TW_GFX_DEVICE");
    return run;
}

// The network front end's multiplayer menu (the online screen's movie) drawn on the headless GL
// device, reached by the keys a player presses (the developer menu's "NetworkFrontEnd": Down, Down,
// Enter). It opens on the ranked choice ("RankedTable"); Down and Enter choose a player match, the
// main menu ("MultiplayerTable": the page's menu items but the last) follows, where Down and Enter
// browse; Left on the results comes back to the main menu. Each entry's rows are on its panel in
// the player's words, the focused one orange, and both first frames match their reference pictures
// ("reference/lan_multiplayer_choice.png" and "lan_multiplayer_menu.png" beside this file;
// TW_UPDATE_REFERENCE_IMAGES=1 writes them anew).
TEST(TarnwingFrontEnd, TheLanMultiplayerMenuShowsItsItemsInWords)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    const ProgramRun run =
        RunGreenScreenWalk("60 3 1\n62 3 0\n70 68 1\n72 68 0\n80 3 1\n82 3 0\n90 68 1\n92 68 0\n110 1 1\n112 1 0\n", 160);
    const std::string tail = Tail(run.output);
    TW_SKIP_WITHOUT_HEADLESS_GL(run.output, tail);
    ASSERT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"Executed action 23, with result 1",
                                               "mmUiScreen - frontend/mp_mainmenu.qla entered from [None]",
                                               "frame 4 of frontend/mp_mainmenu.qla written",
                                               "mmUiScreen - frontend/mp_browseresults.qla entered from [Multiplayer]",
                                               "mmUiScreen - frontend/mp_mainmenu.qla entered from [BrowseMatchesResult]",
                                               "frame 4 of frontend/mp_mainmenu.qla written",
                                               "coGame::Run - stopped after 160 frame(s) by the frame limit",
                                               "meNetworkFlowNode - network front end down"}),
              "")
        << tail;
    EXPECT_EQ(run.output.find("is in no string table"), std::string::npos) << tail;
    EXPECT_EQ(twCountOf(run.output, "\t: ERROR\t"), 0) << tail;
    EXPECT_EQ(twLeftInAPool(run.output), "") << tail;
    // The panel's title and rows (the 1280 x 720 movie's rows at 200, 276 and 352 from 280, halved),
    // the keys below it.
    const char* movie = "frontend/mp_mainmenu.qla";
    const char* help = "Up/Down Move Enter Select Left Back";
    ExpectFrameWords(run.output, {{movie, {140, 56, 500, 94}, "Multiplayer", "eng", 0},
                                  {movie, {140, 100, 500, 134}, "Ranked", "eng", 0},
                                  {movie, {140, 138, 500, 172}, "Player match", "eng", 0},
                                  {movie, {10, 320, 330, 352}, help, "eng", 0},
                                  {movie, {140, 56, 500, 94}, "Multiplayer", "eng", 1},
                                  {movie, {140, 100, 500, 134}, "Quick match", "eng", 1},
                                  {movie, {140, 138, 500, 172}, "Browse matches", "eng", 1},
                                  {movie, {140, 176, 500, 210}, "Create match", "eng", 1},
                                  {movie, {140, 214, 500, 248}, "", "eng", 1},
                                  {movie, {10, 320, 330, 352}, help, "eng", 1},
                                  {movie, {280, 320, 630, 352}, "Right Match options", "eng", 1}});
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string references =
        (source != nullptr ? std::string(source) : twBinaryDir() + "/../..") + "/tests/game/Metagame/reference/";
    const struct
    {
        int entry;
        const char* reference;
    } frames[] = {{0, "lan_multiplayer_choice.png"}, {1, "lan_multiplayer_menu.png"}};
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.reference);
        const std::string png = FirstFramePng(run.output, movie, frame.entry);
        ASSERT_FALSE(png.empty()) << tail;
        const std::string reference = references + frame.reference;
        twExpectScreenMatchesReference(png, reference);
    }
}

// The plane customisation of the multiplayer menu on the headless GL device, reached by the keys:
// a player match, Right for the game options, "Customise plane" (Down, Enter). Its first frame
// (once the preview plane, the Bf109 of the data, has flown in right of the panel) lists the hue,
// saturation and value of the three colours and each of the four decal locations' decals in words
// and matches its reference picture ("reference/lan_plane_customisation.png"). Right there turns
// colour 1's hue 30 degrees on (the unset black taking full saturation and value); Down and Left
// take its saturation to 90, Down and Left twice its value to 80; Up three times wraps to location
// 4, whose Right takes the next decal, Up twice and Left gives location 2 the last decal (wrapping
// back), Up and Right location 1's next; Escape goes back to the game options (the profile saved
// on leaving the customisation), Down and Enter come back to the customisation, whose movie reads
// the profile's colours and decals back and whose preview plane wears them
// ("reference/lan_plane_customised.png"); Escape and Left go back to the main menu, and the match
// created from there sends the plane out customised: colour 1 orange at saturation 90 and value
// 80, each location's decal as chosen.
TEST(TarnwingFrontEnd, ThePlaneCustomisationIsShownInWordsAndTheLobbySendsItOut)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    const ProgramRun run = RunGreenScreenWalk(
        "60 3 1\n62 3 0\n70 68 1\n72 68 0\n80 2 1\n82 2 0\n90 3 1\n92 3 0\n100 68 1\n102 68 0\n"
        "240 2 1\n242 2 0\n250 3 1\n252 3 0\n260 1 1\n262 1 0\n270 3 1\n272 3 0\n280 1 1\n282 1 0\n"
        "290 1 1\n292 1 0\n300 0 1\n302 0 0\n310 0 1\n312 0 0\n320 0 1\n322 0 0\n330 2 1\n332 2 0\n"
        "340 0 1\n342 0 0\n350 0 1\n352 0 0\n360 1 1\n362 1 0\n370 0 1\n372 0 0\n380 2 1\n382 2 0\n"
        "390 69 1\n392 69 0\n400 3 1\n402 3 0\n410 68 1\n412 68 0\n"
        "550 69 1\n552 69 0\n560 1 1\n562 1 0\n570 3 1\n572 3 0\n580 3 1\n582 3 0\n"
        "590 68 1\n592 68 0\n610 68 1\n612 68 0\n",
        660);
    const std::string tail = Tail(run.output);
    TW_SKIP_WITHOUT_HEADLESS_GL(run.output, tail);
    ASSERT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"mmUiScreen - frontend/mp_mainmenu.qla entered from [None]",
                                               "frame 4 of frontend/mp_mainmenu.qla written",
                                               "muloPlaneViewModel - the customisation previews plane bf1091",
                                               "frame 4 of frontend/mp_mainmenu.qla written", "SaveProfile(0)",
                                               "frame 4 of frontend/mp_mainmenu.qla written", "SaveProfile(0)",
                                               "mmUiScreen - frontend/mp_matchoptions.qla entered from [Multiplayer]",
                                               "mmFlowPage_Lobby - the plane goes out customised (colours cc7014ff "
                                               "000000ff 000000ff, decals 1 2 0 1)",
                                               "mmUiScreen - frontend/mp_lobby.qla entered from [CreateMatch]",
                                               "coGame::Run - stopped after 660 frame(s) by the frame limit",
                                               "meNetworkFlowNode - network front end down"}),
              "")
        << tail;
    EXPECT_EQ(twCountOf(run.output, "SaveProfile(0)"), 2) << "saved once each time the customisation is left";
    EXPECT_EQ(run.output.find("is in no string table"), std::string::npos) << tail;
    EXPECT_EQ(twCountOf(run.output, "\t: ERROR\t"), 0) << tail;
    EXPECT_EQ(twLeftInAPool(run.output), "") << tail;
    const char* movie = "frontend/mp_mainmenu.qla";
    // The rows on the narrower panel at the left (the preview plane to its right), row i's box
    // 16.5 pixels below row i - 1's.
    const auto row = [&](int i, const char* words, int entry) {
        return FrameWords{movie, {21, 93 + 33 * i / 2, 200, 110 + 33 * i / 2}, words, "eng", entry};
    };
    ExpectFrameWords(run.output, {{movie, {130, 60, 310, 92}, "Customise plane", "eng", 1},
                                  row(0, "Colour 1 Hue: 0", 1), row(1, "Colour 1 Saturation: 0", 1),
                                  row(5, "Colour 2 Value: 0", 1), row(9, "Decal 1: Roundel", 1),
                                  row(10, "Decal 2: Roundel", 1), row(12, "Decal 4: Roundel", 1),
                                  {movie, {10, 320, 400, 352}, "Up/Down Move Left/Right Change Escape Back", "eng", 1},
                                  row(0, "Colour 1 Hue: 30", 2), row(1, "Colour 1 Saturation: 90", 2),
                                  row(2, "Colour 1 Value: 80", 2), row(3, "Colour 2 Hue: 0", 2),
                                  row(9, "Decal 1: Stripes", 2), row(10, "Decal 2: Checks", 2),
                                  row(11, "Decal 3: Roundel", 2), row(12, "Decal 4: Stripes", 2)});
    // Both customisation frames with the preview plane right of the panel: its own colours first,
    // then colour 1's orange and its decals.
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string references =
        (source != nullptr ? std::string(source) : twBinaryDir() + "/../..") + "/tests/game/Metagame/reference/";
    const struct
    {
        int entry;
        const char* reference;
    } frames[] = {{1, "lan_plane_customisation.png"}, {2, "lan_plane_customised.png"}};
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.reference);
        const std::string png = FirstFramePng(run.output, movie, frame.entry);
        ASSERT_FALSE(png.empty()) << tail;
        twExpectScreenMatchesReference(png, references + frame.reference);
    }
}

// The login's user name and password take the keys a player types (a replayed recording's
// typing): on the LAN login, reached by Left on the ranked choice, the name the player signed in
// with ("Pilot") loses its last letter to Left and Delete and the rest to backspaces (one more than
// it has left); "Ace" typed with a backslash and a tab among it (never part of a name), then Right
// at the end; Down, and "s3cret" typed into the password. The page's fields take each change (the
// network UI's tables, traced, hold the name blank, then "Ace", and the password only as stars),
// and Enter logs in with them: the multiplayer menu follows, whose Left comes back to the login
// showing the name logged in with; the password is in no log line.
TEST(TarnwingFrontEnd, TheLoginUserNameTakesTypedKeys)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    const ProgramRun run = RunGreenScreenWalk("60 1 1\n62 1 0\n"
                                              "120 166 37\n121 166 46\n122 165 8\n122 165 8\n122 165 8\n"
                                              "123 165 8\n124 165 8\n126 165 65\n126 165 99\n126 165 92\n"
                                              "127 165 9\n127 165 101\n128 166 39\n130 3 1\n132 3 0\n"
                                              "140 165 115\n140 165 51\n141 165 99\n141 165 114\n141 165 101\n"
                                              "141 165 116\n160 68 1\n162 68 0\n220 1 1\n222 1 0\n",
                                              300, {"-nguitrace"});
    const std::string tail = Tail(run.output);
    TW_SKIP_WITHOUT_HEADLESS_GL(run.output, tail);
    ASSERT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"mmUiScreen - frontend/mp_login.qla entered from [Multiplayer]",
                                               "mmUiScreen - frontend/mp_mainmenu.qla entered from [Login]",
                                               "mmUiScreen - frontend/mp_login.qla entered from [Multiplayer]",
                                               "coGame::Run - stopped after 300 frame(s) by the frame limit",
                                               "meNetworkFlowNode - network front end down"}),
              "")
        << tail;
    EXPECT_EQ(twCountOf(run.output, "\t: ERROR\t"), 0) << tail;
    EXPECT_EQ(twLeftInAPool(run.output), "") << tail;
    // The login's first frame shows the signed-in name, its next entry the one logged in with.
    ExpectFrameWords(run.output, {{"frontend/mp_login.qla", {70, 100, 330, 140}, "User name: Pilot", "eng", 0},
                                  {"frontend/mp_login.qla", {70, 100, 330, 140}, "User name: Ace", "eng", 1}});
    // The traced values of the name field (1000), in turn.
    std::vector<std::string> values;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find("\t1000 ");
        if (at == std::string::npos || line.find(" IDS_username ") == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + 1));
        std::string id, type, label, value;
        fields >> id >> type >> label >> value;
        values.push_back(value == "0" ? "" : value);  // a blank value leaves the status next
    }
    EXPECT_NE(std::find(values.begin(), values.end(), "Pilot"), values.end()) << tail;
    EXPECT_EQ(values.empty() ? "" : values.back(), "Ace") << tail;
    EXPECT_NE(run.output.find(" IDS_password                     ****"), std::string::npos) << tail;
    EXPECT_EQ(run.output.find("s3cret"), std::string::npos) << "a password never reaches the log";
}

// The LAN match screens on the headless GL device, each reached from the multiplayer menu by the
// keys a player presses (a player match, then the main menu's rows): "Create match" opens the
// match options, where Enter creates the match and waits in the lobby, whose movie lists the
// players by name with the start key; "Browse matches" browses, and the results' movie says that no game was
// found with the page's actions and their keys; Up there goes to the match options, whose movie
// lists the options with their values (the choices in words), the first focused, and the keys
// that move the focus and change a value. "Quick match" searches, its
// movie saying so; Left on the ranked choice leaves the menu for the login, whose movie lists the
// user name field (the name the player signed in with on the LAN) and the password field with the
// page's way back. Each screen's first frame
// matches its reference
// picture beside this file (TW_UPDATE_REFERENCE_IMAGES=1 writes them anew).
TEST(TarnwingFrontEnd, TheLanMatchScreensShowTheirPagesInWords)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    const struct
    {
        const char* name;
        const char* keys;  // after the developer menu's "NetworkFrontEnd"
        const char* movie;
        const char* entered;
        std::vector<FrameWords> words;
        const char* reference;
    } walks[] = {
        {"create",
         "60 3 1\n62 3 0\n70 68 1\n72 68 0\n80 3 1\n82 3 0\n90 3 1\n92 3 0\n100 68 1\n102 68 0\n120 68 1\n122 68 0\n",
         "frontend/mp_lobby.qla",
         "mmUiScreen - frontend/mp_lobby.qla entered from [CreateMatch]",
         {{"frontend/mp_lobby.qla", {70, 60, 330, 100}, "Players"},
          {"frontend/mp_lobby.qla", {70, 100, 330, 140}, "Pilot"},
          {"frontend/mp_lobby.qla", {10, 320, 330, 352}, "Enter Start game"}},
         "lan_lobby.png"},
        {"browse",
         "60 3 1\n62 3 0\n70 68 1\n72 68 0\n80 3 1\n82 3 0\n90 68 1\n92 68 0\n",
         "frontend/mp_browseresults.qla",
         "mmUiScreen - frontend/mp_browseresults.qla entered from [Multiplayer]",
         {{"frontend/mp_browseresults.qla", {70, 60, 330, 100}, "Browse matches"},
          {"frontend/mp_browseresults.qla", {70, 100, 330, 140}, "No game found."},
          {"frontend/mp_browseresults.qla", {10, 320, 330, 352}, "Right Join Left Back Up Create"}},
         "lan_browse_results.png"},
        {"options",
         "60 3 1\n62 3 0\n70 68 1\n72 68 0\n80 3 1\n82 3 0\n90 68 1\n92 68 0\n130 0 1\n132 0 0\n",
         "frontend/mp_matchoptions.qla",
         "mmUiScreen - frontend/mp_matchoptions.qla entered from [BrowseMatchesResult]",
         {{"frontend/mp_matchoptions.qla", {70, 60, 330, 100}, "Create match"},
          {"frontend/mp_matchoptions.qla", {70, 113, 330, 134}, "Maximum players: 16"},
          {"frontend/mp_matchoptions.qla", {70, 153, 330, 174}, "Game mode: Dogfight"},
          {"frontend/mp_matchoptions.qla", {70, 174, 330, 195}, "Map: The Alps"},
          {"frontend/mp_matchoptions.qla", {10, 320, 420, 352}, "Up/Down Move Left/Right Change Enter Create Escape Back"}},
         "lan_match_options.png"},
        {"quick match",
         "60 3 1\n62 3 0\n70 68 1\n72 68 0\n80 68 1\n82 68 0\n",
         "frontend/mp_searching.qla",
         "mmUiScreen - frontend/mp_searching.qla entered from [Multiplayer]",
         {{"frontend/mp_searching.qla", {70, 60, 330, 100}, "Searching for games..."},
          {"frontend/mp_searching.qla", {70, 100, 330, 140}, "Quick match"}},
         "lan_searching.png"},
        {"login",
         "60 1 1\n62 1 0\n",
         "frontend/mp_login.qla",
         "mmUiScreen - frontend/mp_login.qla entered from [Multiplayer]",
         {{"frontend/mp_login.qla", {70, 60, 330, 100}, "Log in"},
          {"frontend/mp_login.qla", {70, 100, 330, 140}, "User name: Pilot"},
          {"frontend/mp_login.qla", {70, 136, 330, 170}, "Password:"},
          {"frontend/mp_login.qla", {10, 320, 330, 352}, "Enter Escape Back"}},
         "lan_login.png"},
    };
    for (const auto& walk : walks)
    {
        SCOPED_TRACE(walk.name);
        twScopedTempDir directory;
        const ProgramRun run = RunGreenScreenWalk(walk.keys, 200);
        const std::string tail = Tail(run.output);
        TW_SKIP_WITHOUT_HEADLESS_GL(run.output, tail);
        ASSERT_EQ(run.status, 0) << tail;
        EXPECT_EQ(twFirstMissingInOrder(run.output, {"mmUiScreen - frontend/mp_mainmenu.qla entered from [None]",
                                                   walk.entered, std::string("of ") + walk.movie + " written",
                                                   "coGame::Run - stopped after 200 frame(s) by the frame limit",
                                                   "meNetworkFlowNode - network front end down"}),
                  "")
            << tail;
        EXPECT_EQ(run.output.find("is in no string table"), std::string::npos) << tail;
        EXPECT_EQ(twCountOf(run.output, "\t: ERROR\t"), 0) << tail;
        EXPECT_EQ(twLeftInAPool(run.output), "") << tail;
        ExpectFrameWords(run.output, walk.words);
        const std::string png = FirstFramePng(run.output, walk.movie);
        ASSERT_FALSE(png.empty()) << tail;
        const char* source = std::getenv("TW_SOURCE_DIR");
        const std::string reference = (source != nullptr ? std::string(source) : twBinaryDir() + "/../..") +
                                      "/tests/game/Metagame/reference/" + walk.reference;
        twExpectScreenMatchesReference(png, reference);
    }
}

// The match options' keys through the movie: on "Create match" Down twice reaches the game mode,
// Right twice chooses survivor (its presets: three rounds), Down four times the rounds, Left one
// round, and Enter creates the match; the profile the player's home keeps holds the mode and
// the rounds chosen, and the lobby follows.
TEST(TarnwingFrontEnd, TheMatchOptionsKeysChooseTheModeAndRoundsAndTheProfileKeepsThem)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    twScopedTempDir directory;
    std::string keys = "60 3 1\n62 3 0\n70 68 1\n72 68 0\n80 3 1\n82 3 0\n90 3 1\n92 3 0\n100 68 1\n102 68 0\n";
    int step = 110;
    for (const int key : {3, 3, 2, 2, 3, 3, 3, 3, 1, 68})
    {
        keys += std::to_string(step) + " " + std::to_string(key) + " 1\n" + std::to_string(step + 2) + " " +
                std::to_string(key) + " 0\n";
        step += 6;
    }
    const ProgramRun run = RunGreenScreenWalk(keys, 220);
    const std::string tail = Tail(run.output);
    TW_SKIP_WITHOUT_HEADLESS_GL(run.output, tail);
    ASSERT_EQ(run.status, 0) << tail;
    EXPECT_EQ(twFirstMissingInOrder(run.output, {"mmUiScreen - frontend/mp_matchoptions.qla entered from [Multiplayer]",
                                               "SaveProfile(0)",
                                               "mmUiScreen - frontend/mp_lobby.qla entered from [CreateMatch]",
                                               "coGame::Run - stopped after 220 frame(s) by the frame limit"}),
              "")
        << tail;
    EXPECT_EQ(twCountOf(run.output, "\t: ERROR\t"), 0) << tail;
    // The profile's settings: each key, then its value after its 32-bit length.
    const std::string profile = twReadFile("data/Tarnwing2/TRWSAVE.DAT");
    const auto valueOf = [&profile](const std::string& key) {
        const size_t at = profile.find(key);
        if (at == std::string::npos || at + key.size() + 4 > profile.size())
            return std::string("(missing)");
        uint32_t length = 0;
        std::memcpy(&length, profile.data() + at + key.size(), sizeof(length));
        return profile.substr(at + key.size() + 4, length);
    };
    EXPECT_EQ(valueOf("GameMode"), "Survivor");
    EXPECT_EQ(valueOf("Rounds"), "0");  // the first of the rounds' values, "1"
    EXPECT_EQ(valueOf("PublicSlots"), "16");

    // The same home's next game: "Create match" opens on the options chosen last time.
    const ProgramRun again = RunGreenScreenWalk(keys.substr(0, keys.find("110 ")), 160);
    const std::string againTail = Tail(again.output);
    ASSERT_EQ(again.status, 0) << againTail;
    EXPECT_EQ(twFirstMissingInOrder(again.output, {"mmUiScreen - frontend/mp_matchoptions.qla entered from [Multiplayer]",
                                                 "of frontend/mp_matchoptions.qla written"}),
              "")
        << againTail;
    EXPECT_EQ(twCountOf(again.output, "\t: ERROR\t"), 0) << againTail;
    ExpectFrameWords(again.output, {{"frontend/mp_matchoptions.qla", {70, 153, 330, 174}, "Game mode: Survivor"},
                                    {"frontend/mp_matchoptions.qla", {70, 195, 330, 216}, "Time limit: Unlimited"},
                                    {"frontend/mp_matchoptions.qla", {60, 233, 330, 257}, "Rounds: 1"}});
}
