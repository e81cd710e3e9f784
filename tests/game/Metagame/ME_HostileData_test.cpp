// The built game on damaged copies of the demo data: a UI movie whose chunk is empty, cut short
// or missing fails its load by name and the front end goes on; a front-end description that does
// not parse or names no screen the game opens is refused with its file and line, and a run that
// would open on it ends with that reason while other runs fall back to what they can show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "ME_DataRootTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kHostileFrames = 150;

twGameRun HostileRun(const std::string& root, const std::string& options, const std::string& logName = "run.txt")
{
    return twRunCommand("TW_GFX_DEVICE=null XDG_DATA_HOME=home XDG_CONFIG_HOME=config " + twTimeoutPrefix(120) +
                            twBinaryDir() + "/tarnwing " + options + " -disablesound -renderAllFrames -dataroot " + root,
                        logName);
}

std::string HostileTail(const std::string& log)
{
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

std::string FrontEndDescription()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return twReadFile(std::string(source != nullptr ? source : ".") + "/data/wads/startup/feglobal/config/frontend.xml");
}
} // namespace

// The start screen's movie damaged three ways: its load fails with an error naming it, the
// screen comes up without it and the run plays to its frame limit, exit 0, with every pool empty.
TEST(TarnwingHostileData, ADamagedMovieFailsItsLoadByNameAndTheFrontEndGoesOn)
{
    const std::string movie = twReadFile(twBinaryDir() + "/data/movies/frontend/startscreen.qla.w32");
    ASSERT_GT(movie.size(), 100u);
    struct Case
    {
        const char* name;
        std::function<void(meTestDataRoot&)> damage;
        const char* error;
    };
    const std::string chunk = "frontend/startscreen.qla.w32.chunk";
    const Case cases[] = {
        {"empty", [&](meTestDataRoot& data) { data.ReplaceChunk(chunk, ""); },
         "fiCachedFile_Request - frontend/startscreen.qla.w32: its chunk is empty; the load fails"},
        {"cut short", [&](meTestDataRoot& data) { data.ReplaceChunk(chunk, movie.substr(0, 40)); },
         "frontend/startscreen.qla.w32: a count of"},
        {"missing", [&](meTestDataRoot& data) { data.RemoveChunk(chunk); },
         "muloQuillaneSystem - frontend/startscreen.qla.w32 is not in the data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twScopedTempDir directory;
        meTestDataRoot data(directory.Path());
        c.damage(data);
        ASSERT_EQ(data.Make(), "");
        const twGameRun run = HostileRun(data.Path(), "-trace -frames " + std::to_string(kHostileFrames));
        ASSERT_TRUE(twRunEndedAsAsked(run, 0, kHostileFrames));
        EXPECT_NE(run.log.find(c.error), std::string::npos) << HostileTail(run.log);
        EXPECT_NE(run.log.find("feFrontEnd - screen \"StartScreen\" up"), std::string::npos) << HostileTail(run.log);
        EXPECT_EQ(run.log.find("FATAL"), std::string::npos) << HostileTail(run.log);
        EXPECT_EQ(twLeftInAPool(run.log), "");
    }
}

// A screen that caches more movies than load at once (four) waits for the first loads to end
// instead of ending the run; the same screen whose empty movies hold every place refuses the next
// by name.
TEST(TarnwingHostileData, AScreenCachingMoreMoviesThanLoadAtOnceWaitsForThem)
{
    const std::string good = FrontEndDescription();
    const std::string open = "\t\t<CacheScreen file=\"frontend/startscreen.qla\" />\n";
    ASSERT_NE(good.find(open), std::string::npos);
    std::string many = open;
    for (const char* movie : {"startmenu", "options", "missionselect", "planeselect", "debrief"})
        many += std::string("\t\t<CacheScreen file=\"frontend/") + movie + ".qla\" />\n";
    const std::string text = std::string(good).replace(good.find(open), open.size(), many);
    struct Case
    {
        const char* name;
        bool emptyMovies;
        const char* line;
    };
    const Case cases[] = {
        {"six movies", false, ""},
        {"four empty", true, "muloQuillaneSystem - frontend/debrief.qla.w32 is not cached: 4 failed load(s) hold every place"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twScopedTempDir directory;
        meTestDataRoot data(directory.Path());
        data.ChangeStartupWad([&text](const std::string& stage) {
            std::ofstream(stage + "/feglobal/config/frontend.xml", std::ios::binary) << text;
        });
        if (c.emptyMovies)
            for (const char* movie : {"startmenu", "options", "missionselect", "planeselect"})
                data.ReplaceChunk(std::string("frontend/") + movie + ".qla.w32.chunk", "");
        ASSERT_EQ(data.Make(), "");
        const twGameRun run = HostileRun(data.Path(), "-trace -frames " + std::to_string(kHostileFrames));
        ASSERT_TRUE(twRunEndedAsAsked(run, 0, kHostileFrames));
        EXPECT_NE(run.log.find("feFrontEnd - screen \"StartScreen\" up"), std::string::npos) << HostileTail(run.log);
        EXPECT_EQ(run.log.find("FATAL"), std::string::npos) << HostileTail(run.log);
        EXPECT_EQ(run.log.find("is not cached") != std::string::npos, c.emptyMovies) << HostileTail(run.log);
        if (c.emptyMovies)
        {
            EXPECT_NE(run.log.find(c.line), std::string::npos) << HostileTail(run.log);
        }
        EXPECT_EQ(twLeftInAPool(run.log), "");
    }
}

// Descriptions that cannot give the front end: each is refused with its file, and its line where
// there is one. A run that opens on the front end ends with 1 and the reason (on standard error
// alone without a log), having run no frame.
TEST(TarnwingHostileData, ARefusedFrontEndDescriptionEndsARunThatWouldOpenOnIt)
{
    const std::string good = FrontEndDescription();
    ASSERT_FALSE(good.empty());
    const auto without = [&good](const std::string& screen) {
        std::string text = good;
        const std::string open = "<fwFlowNode name=\"" + screen + "\">";
        const size_t from = text.find(open);
        const size_t to = text.find("</fwFlowNode>", from);
        EXPECT_NE(to, std::string::npos) << screen;
        return text.replace(from, to + 13 - from, "");
    };
    const std::string path = "feglobal/config/frontend.xml: ";
    struct Case
    {
        const char* name;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, 1500), path + "line 26: XML_ERROR_UNCLOSED_TOKEN"},
        {"empty", "", path + "line 1: XML_ERROR_NO_ELEMENTS"},
        {"not XML", std::string("\x01\x02garbage", 9), path + "line 1: XML_ERROR_"},
        {"no front end", "<fwGameModeNode name=\"Menu\"/>", path + "no element is named \"FrontEnd\""},
        {"no flow node", "<?xml version=\"1.0\"?>\n<fwTable name=\"FrontEnd\"/>",
         path + "line 2: \"FrontEnd\" is a <fwTable>, which makes no flow node"},
        {"no start screen", without("StartScreen"), path + "line 6: the front end names no screen \"StartScreen\""},
        {"no debriefing", without("Debrief"), path + "line 6: the front end names no screen \"Debrief\""},
        {"long name", "<fwGameModeNode name=\"" + std::string(70000, 'n') + "\"/>",
         path + "line 1: attribute name or value too long"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twScopedTempDir directory;
        meTestDataRoot data(directory.Path());
        data.ChangeStartupWad([&c](const std::string& stage) {
            std::ofstream(stage + "/feglobal/config/frontend.xml", std::ios::binary) << c.text;
        });
        ASSERT_EQ(data.Make(), "");
        const twGameRun traced = HostileRun(data.Path(), "-trace -frames 100", "traced.txt");
        ASSERT_TRUE(twRunEndedAsAsked(traced, 1));
        EXPECT_NE(traced.log.find("coGame - " + c.reason), std::string::npos) << HostileTail(traced.log);
        EXPECT_EQ(traced.log.find("coGame::Run - running"), std::string::npos) << HostileTail(traced.log);
        EXPECT_EQ(traced.log.find("FATAL"), std::string::npos) << HostileTail(traced.log);
        const twGameRun quiet = HostileRun(data.Path(), "-frames 100", "quiet.txt");
        ASSERT_TRUE(twRunEndedAsAsked(quiet, 1));
        EXPECT_EQ(quiet.log.rfind("tarnwing: " + c.reason, 0), 0u) << quiet.log;
        EXPECT_EQ(twCountOf(quiet.log, "\n"), 1) << quiet.log;
    }
}

// Runs that do not open on the front end go on without it: the developer menu stays when its
// "FrontEnd" entry is chosen, and a boot level's mission plays, the run ending with 1 where it
// would go back to the front end.
TEST(TarnwingHostileData, WithoutItsFrontEndARunFallsBackToWhatItCanShow)
{
    twScopedTempDir directory;
    meTestDataRoot data(directory.Path());
    const std::string cut = FrontEndDescription().substr(0, 1500);
    data.ChangeStartupWad([&cut](const std::string& stage) {
        std::ofstream(stage + "/feglobal/config/frontend.xml", std::ios::binary) << cut;
    });
    ASSERT_EQ(data.Make(), "");
    const std::string refusal = "feglobal/config/frontend.xml: line 26: XML_ERROR_UNCLOSED_TOKEN";

    // The developer menu's second entry, "FrontEnd".
    std::ofstream("menu.txt") << "TarnwingInputRecording 1\n5 3 1\n7 3 0\n10 68 1\n12 68 0\nend 1000\n";
    const twGameRun menu = HostileRun(data.Path(), "-trace -greenscreen -inputReplay menu.txt -frames 120", "menu.log");
    ASSERT_TRUE(twRunEndedAsAsked(menu, 0, 120));
    EXPECT_NE(menu.log.find("meGameFlowNode - no front end to go to (" + refusal + "); staying on \"GreenScreen\""),
              std::string::npos)
        << HostileTail(menu.log);
    EXPECT_EQ(twLeftInAPool(menu.log), "");

    // The mission's end: its results screen, confirmed by the demo's recording, sends the run
    // back to the front end.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const twGameRun mission =
        HostileRun(data.Path(),
                   "-trace -bootlevel demo_dogfight -jobWorkers 1 -inputReplay " + std::string(source) +
                       "/data/recordings/demo_dogfight_screens.txt",
                   "mission.log");
    ASSERT_TRUE(twRunEndedAsAsked(mission, 1));
    EXPECT_NE(mission.log.find("Mission Status - Mission Complete!"), std::string::npos) << HostileTail(mission.log);
    EXPECT_NE(mission.log.find("meGameFlowNode - no front end to go back to (" + refusal + "); the run ends"),
              std::string::npos)
        << HostileTail(mission.log);
    EXPECT_NE(mission.log.find("by the quit flag"), std::string::npos) << HostileTail(mission.log);
    EXPECT_EQ(twLeftInAPool(mission.log), "");
}
