// Broken and hostile missions, made from the demo mission by the fixture, run through the built
// game: each is refused with one error line (on standard error too in a retail run) and the run
// exits 1 through the load's IO-error path; it never aborts, hangs or plays on. Options that need
// a value or a mission name are usage errors, and a quit signal ends a mission run with 128 plus
// the signal.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

#include <stb/stb_image.h>

namespace
{
namespace fs = std::filesystem;

struct GameRun
{
    int status = -1;
    std::string output; // standard output and error together
};

std::string SourceDir()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return source != nullptr ? source : twBinaryDir() + "/../..";
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

GameRun RunShell(const std::string& command)
{
    GameRun run;
    const int result = std::system((command + " > run.txt 2>&1").c_str());
    run.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.output = twReadFile("run.txt");
    return run;
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string Tail(const std::string& text)
{
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}

// A data root in the test's folder: the built data by links, with a mission folder of its own
// that holds the missions the tests make from the demo mission.
class MissionRefusalTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_built = twBinaryDir() + "/data";
        if (!fs::exists(m_built + "/wads/missions/demo_dogfight.wad.w32"))
            GTEST_SKIP() << "the data tree has not been built";
        m_root = m_directory.Path() + "/data";
        fs::create_directories(m_root + "/wads/missions");
        for (const fs::directory_entry& entry : fs::directory_iterator(m_built))
            if (entry.path().filename() != "wads")
                fs::create_directory_symlink(entry.path(), m_root + "/" + entry.path().filename().string());
        for (const fs::directory_entry& entry : fs::directory_iterator(m_built + "/wads"))
            if (entry.path().filename() != "missions")
                fs::create_symlink(entry.path(), m_root + "/wads/" + entry.path().filename().string());
        m_xml = twReadFile(SourceDir() + "/data/missions/demo_dogfight/demo_dogfight.xml");
        ASSERT_FALSE(m_xml.empty());
    }

    // The demo mission with its starting-level script replaced by the text.
    std::string WithStartingScript(const std::string& script) const
    {
        const std::string open = "<StartingLevelScript>";
        const std::string close = "</StartingLevelScript>";
        const size_t from = m_xml.find(open);
        const size_t to = m_xml.find(close);
        EXPECT_NE(from, std::string::npos);
        return m_xml.substr(0, from + open.size()) + script + m_xml.substr(to);
    }

    // The demo mission with the first occurrence of the text replaced.
    std::string Replaced(const std::string& from, const std::string& to) const
    {
        std::string xml = m_xml;
        const size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? xml : xml.replace(at, from.size(), to);
    }

    // Packs a mission of that name: its XML (none when null), the demo's database or the bytes
    // given, and the demo's string table.
    void MakeMission(const std::string& name, const std::string* xml, const std::string* database = nullptr,
                     const std::string* strings = nullptr)
    {
        const std::string stage = m_directory.Path() + "/stage/" + name;
        fs::create_directories(stage + "/english");
        if (xml != nullptr)
            std::ofstream(stage + "/" + name + ".xml", std::ios::binary) << *xml;
        if (strings != nullptr)
            std::ofstream(stage + "/english/" + name + ".csv", std::ios::binary) << *strings;
        else
            fs::copy_file(SourceDir() + "/data/missions/demo_dogfight/english/demo_dogfight.csv",
                          stage + "/english/" + name + ".csv");
        const std::string tools = twBinaryDir() + "/tools/";
        if (database != nullptr)
            std::ofstream(stage + "/missiondata.db.w32", std::ios::binary) << *database;
        else
            ASSERT_EQ(std::system((tools + "twdb xml2db /missionData " + SourceDir() +
                                   "/data/missions/demo_dogfight/database " + stage + "/missiondata.db.w32 >/dev/null")
                                      .c_str()),
                      0);
        ASSERT_EQ(std::system((tools + "twpack wad " + stage + " " + m_root + "/wads/missions/" + name +
                               ".wad.w32 >/dev/null")
                                  .c_str()),
                  0);
    }

    // The demo's mission database built with the first occurrence of a text in the player's
    // object replaced.
    std::string PlayerDatabase(const std::string& name, const std::string& from, const std::string& to)
    {
        const std::string copy = m_directory.Path() + "/db_" + name;
        fs::copy(SourceDir() + "/data/missions/demo_dogfight/database", copy, fs::copy_options::recursive);
        const std::string player = copy + "/entityData/player.db.xml";
        std::string text = twReadFile(player);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        std::ofstream(player, std::ios::binary) << text;
        const std::string command =
            twBinaryDir() + "/tools/twdb xml2db /missionData " + copy + " " + copy + ".db.w32 >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return twReadFile(copy + ".db.w32");
    }

    GameRun Play(const std::string& name, const std::string& extra = " -trace")
    {
        return RunShell(twTimeoutPrefix(300) + twBinaryDir() + "/tarnwing" + extra + " -bootlevel " + Quote(name) +
                        " -disablesound -renderAllFrames -frames 200 -jobWorkers 1 -dataroot " + m_root);
    }

    twScopedTempDir m_directory;
    std::string m_built;
    std::string m_root;
    std::string m_xml;
};

// Every way a mission's scripts or files can be broken refuses it, with one error line naming
// why, and the run exits 1 without a fatal error or a crash report.
TEST_F(MissionRefusalTest, BrokenMissionsAreRefusedWithOneErrorLine)
{
    struct Case
    {
        const char* name;
        std::function<void(MissionRefusalTest&, const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"syntax",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.WithStartingScript("function On_StartingLevel() end end");
             t.MakeMission(n, &xml);
         },
         "GetCompiledSize() failed file 'StartingLevelScript' line 1"},
        {"overflow",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.WithStartingScript("local function f() return 1 + f() end f()");
             t.MakeMission(n, &xml);
         },
         // The deep stack meets the pool's cap or the library's depth limit, whichever is first.
         "Error running script '<unnamed script>'"},
        {"endless",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.WithStartingScript("while true do end");
             t.MakeMission(n, &xml);
         },
         "instructions (an endless loop?)"},
        {"pattern",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml =
                 t.WithStartingScript("local s = string.rep('a', 100000) s:find('.-.-.-.-.-.-b')");
             t.MakeMission(n, &xml);
         },
         "pattern too complex"},
        {"coroutine",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.WithStartingScript(
                 "local co = coroutine.wrap(function() while true do coroutine.yield() end end) while true do co() end");
             t.MakeMission(n, &xml);
         },
         "instructions (an endless loop?)"},
        {"allocates",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.WithStartingScript(
                 "local t = {} local s = string.rep('x', 65536) local i = 0 while true do i = i + 1 t[i] = s .. i end");
             t.MakeMission(n, &xml);
         },
         "not enough memory"},
        {"malformed",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.m_xml.substr(0, t.m_xml.size() / 2);
             t.MakeMission(n, &xml);
         },
         "could not read the mission file"},
        {"missinglist",
         [](MissionRefusalTest& t, const std::string& n) {
             std::string xml = t.m_xml;
             xml.replace(xml.find("<Target>400</Target>"), 20, "<Target>999</Target>");
             t.MakeMission(n, &xml);
         },
         "priority 500 names the entity list 999"},
        {"targettype",
         [](MissionRefusalTest& t, const std::string& n) {
             std::string xml = t.m_xml;
             xml.replace(xml.find("<TargetType>EntityList</TargetType>"), 35, "<TargetType>Bogus</TargetType>");
             t.MakeMission(n, &xml);
         },
         "priority 500 has an invalid target type"},
        {"badid",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.Replaced("<PlacementID>401</PlacementID>", "<PlacementID>x1</PlacementID>");
             t.MakeMission(n, &xml);
         },
         "has the placement id 'x1', which is no id"},
        {"unknownlist",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.Replaced("<EntityList>2,3,4</EntityList>", "<EntityList>77,-1,9999</EntityList>");
             t.MakeMission(n, &xml);
         },
         "the entity list 400 names no entity the mission places"},
        {"nan",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.Replaced("<TriggerTime>600</TriggerTime>", "<TriggerTime>nan</TriggerTime>");
             t.MakeMission(n, &xml);
         },
         "placement 360 (AITimer): TriggerTime is 'nan', not a finite number"},
        {"infinite",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.Replaced("<WarnTime>540</WarnTime>", "<WarnTime>-inf</WarnTime>");
             t.MakeMission(n, &xml);
         },
         "WarnTime is '-inf', not a finite number"},
        {"huge",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml =
                 t.Replaced("<StrategicValue>3</StrategicValue>", "<StrategicValue>1e300</StrategicValue>");
             t.MakeMission(n, &xml);
         },
         "placement 500 (AIPriority): StrategicValue is '1e300', not a finite number"},
        {"placements",
         [](MissionRefusalTest& t, const std::string& n) {
             // 20001 more than the demo's own eleven.
             std::string many;
             for (int i = 0; i < 20001; ++i)
                 many += "<Waypoint/>";
             const std::string xml = t.Replaced("<Placements>", "<Placements>" + many);
             t.MakeMission(n, &xml);
         },
         "the mission file holds 20012 placements, more than 20000"},
        {"scripts",
         [](MissionRefusalTest& t, const std::string& n) {
             std::string many = "<AIScripter><PlacementID>900</PlacementID>";
             for (int i = 0; i < 4097; ++i)
                 many += "<On_Spawn>x = 1</On_Spawn>";
             const std::string xml = t.Replaced("<Placements>", "<Placements>" + many + "</AIScripter>");
             t.MakeMission(n, &xml);
         },
         "the mission file holds more than 4096 placement scripts"},
        {"noxml", [](MissionRefusalTest& t, const std::string& n) { t.MakeMission(n, nullptr); },
         "could not read the mission file"},
        {"nandb",
         [](MissionRefusalTest& t, const std::string& n) {
             // The player's height becomes a float of its own, found in the built database and
             // replaced by a NaN.
             std::string database = t.PlayerDatabase(n, "name=\"y\" value=\"600\"", "name=\"y\" value=\"12345.5\"");
             const float height = 12345.5f;
             const size_t at = database.find(std::string(reinterpret_cast<const char*>(&height), 4));
             ASSERT_NE(at, std::string::npos);
             ASSERT_EQ(database.find(std::string(reinterpret_cast<const char*>(&height), 4), at + 1), std::string::npos);
             const uint32_t nan = 0x7FC00000u;
             database.replace(at, 4, std::string(reinterpret_cast<const char*>(&nan), 4));
             t.MakeMission(n, &t.m_xml, &database);
         },
         "holds a number that is not finite (entityData/player: position.y)"},
        {"entityindex",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string database =
                 t.PlayerDatabase(n, "name=\"entityID\" value=\"0\"", "name=\"entityID\" value=\"999\"");
             t.MakeMission(n, &t.m_xml, &database);
         },
         "The mission contains more entities than actually exist(5)"},
        {"longscript",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string xml = t.WithStartingScript("x = 1 --" + std::string(70000, '-'));
             t.MakeMission(n, &xml);
         },
         "the mission file's <StartingLevelScript> holds 70008 characters of text, more than 65534"},
        {"damageddb",
         [](MissionRefusalTest& t, const std::string& n) {
             const std::string database(4096, '\x5a');
             t.MakeMission(n, &t.m_xml, &database);
         },
         "the mission database of level"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string name = std::string("broken_") + test.name;
        test.make(*this, name);
        if (HasFatalFailure())
            return;
        const GameRun run = Play(name);
        EXPECT_EQ(run.status, 1) << Tail(run.output);
        EXPECT_EQ(CountOf(run.output, "Mission <" + name + "> refused: "), 1) << Tail(run.output);
        const size_t refused = run.output.find("Mission <" + name + "> refused: ");
        if (refused != std::string::npos)
        {
            const std::string line = run.output.substr(refused, run.output.find('\n', refused) - refused);
            EXPECT_NE(line.find(test.reason), std::string::npos) << test.name << ": " << line;
        }
        EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << Tail(run.output);
        // The load gave back the pools it held: the shut-down finds the pool stack as it was.
        EXPECT_EQ(run.output.find("when trying to pop"), std::string::npos) << Tail(run.output);
        EXPECT_EQ(run.output.find("Mission Status - Mission Complete!"), std::string::npos);
        EXPECT_FALSE(fs::exists("Crash.dmp"));
    }
}

// A damaged mission string table is refused whole with one error naming its file, and the
// mission plays on without it to its frame limit.
TEST_F(MissionRefusalTest, ADamagedMissionStringTableIsRefusedAndTheMissionPlays)
{
    const std::string demo = twReadFile(SourceDir() + "/data/missions/demo_dogfight/english/demo_dogfight.csv");
    ASSERT_FALSE(demo.empty());
    struct Case
    {
        const char* name;
        std::string strings;
        const char* reason;
    };
    const Case cases[] = {
        {"strings_long", demo + "\"HUGE\",\"" + std::string(1 << 20, 'x') + "\"\n", "holds a field of 1048576 characters"},
        {"strings_quote", demo + "\"BAD\",\"text\"tail\n", "is not well-formed CSV"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeMission(c.name, &m_xml, nullptr, &c.strings);
        if (HasFatalFailure())
            return;
        const GameRun run = Play(c.name);
        ASSERT_EQ(run.status, 0) << Tail(run.output);
        ASSERT_NE(run.output.find("coGame::Run - stopped after 200 frame(s) by the frame limit"), std::string::npos)
            << Tail(run.output);
        const std::string refusal = std::string("failed to load stringtable english/") + c.name + ".csv: ";
        EXPECT_EQ(CountOf(run.output, refusal), 1) << Tail(run.output);
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << Tail(run.output);
        EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << Tail(run.output);
        EXPECT_EQ(run.output.find("refused"), std::string::npos) << Tail(run.output);
    }
}

// A retail run (no log) says why on standard error, in one line.
TEST_F(MissionRefusalTest, ARetailRunGivesTheReasonOnStandardError)
{
    const std::string xml = WithStartingScript("(");
    MakeMission("broken_retail", &xml);
    const GameRun run = Play("broken_retail", "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(CountOf(run.output, "\n"), 1) << run.output;
    EXPECT_EQ(run.output.rfind("tarnwing: Mission <broken_retail> refused: LuaScriptEngine::GetCompiledSize() failed "
                               "file 'StartingLevelScript' line 1",
                               0),
              0u)
        << run.output;
}

// An error inside an event function is logged with the script's message; the mission goes on. An
// argument the engine cannot hold (a text longer than its strings) is such an error too.
TEST_F(MissionRefusalTest, AnEventFunctionErrorIsLoggedAndTheMissionGoesOn)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"event_error", "error('the undercarriage is stuck')", "the undercarriage is stuck!"},
        {"event_longtext", "_TriggerCheckpoint(string.rep('x', 100000))",
         "bad argument #1 to '_TriggerCheckpoint' (a text of 100000 characters, more than the 65534 an engine string "
         "holds)"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string xml = WithStartingScript(std::string("MissionVars.kills = 0 function On_StartingLevel() ") +
                                                   test.body + " end");
        MakeMission(test.name, &xml);
        const GameRun run = Play(test.name);
        EXPECT_EQ(run.status, 0) << Tail(run.output);
        EXPECT_NE(run.output.find("Error calling script function: On_StartingLevel, "), std::string::npos)
            << Tail(run.output);
        EXPECT_NE(run.output.find(test.message), std::string::npos) << Tail(run.output);
        EXPECT_EQ(run.output.find("refused"), std::string::npos) << Tail(run.output);
        EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << Tail(run.output);
        EXPECT_NE(run.output.find("by the frame limit"), std::string::npos) << Tail(run.output);
    }
}

// Entity list members the mission does not place are left out with one warning per list, never
// read as an entity; placements reusing an earlier one's id are left out with one warning for all
// (the first keeps the id); the mission plays on.
TEST_F(MissionRefusalTest, AnEntityListMemberTheMissionDoesNotPlaceIsLeftOutOnce)
{
    std::string duplicates;
    for (int i = 0; i < 1000; ++i)
        duplicates += "<AIEntityList><PlacementID>400</PlacementID><EntityList>99</EntityList></AIEntityList>";
    std::string xml = Replaced("<EntityList>2,3,4</EntityList>", "<EntityList>2,77,3,-1,4,123456</EntityList>");
    xml.insert(xml.find("<PlayerWingman>"), duplicates);
    MakeMission("unknown_members", &xml);
    const GameRun run = Play("unknown_members");
    EXPECT_EQ(run.status, 0) << Tail(run.output);
    EXPECT_EQ(CountOf(run.output, "entity list 400 names 3 entities the mission does not place; left out"), 1)
        << Tail(run.output);
    EXPECT_EQ(CountOf(run.output, "reuse the id of an earlier one"), 1) << Tail(run.output);
    EXPECT_NE(run.output.find("1000 placements reuse the id of an earlier one (the first a AIEntityList with id 400)"),
              std::string::npos)
        << Tail(run.output);
    EXPECT_EQ(run.output.find("entity list 400 names no entity"), std::string::npos) << Tail(run.output);
    EXPECT_EQ(run.output.find("refused"), std::string::npos) << Tail(run.output);
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << Tail(run.output);
    EXPECT_NE(run.output.find("by the frame limit"), std::string::npos) << Tail(run.output);
}

// A mission that calls a function of every script-function family (and the shake and landmark
// records that outlive the mission) plays and shuts down with every mission pool empty.
TEST_F(MissionRefusalTest, AMissionCallingEveryFamilyShutsDownCleanly)
{
    std::string calls = "_Cutscene_AddBasicShake('1,2,3') ";
    std::set<int32_t> families;
    for (size_t index = 0; index < aiScriptFunctions_GetCount(); ++index)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_GetEntry(index);
        const std::string name = entry->name;
        // Functions that end the mission or the run are left to the runs that mean it.
        if (name.rfind("Mission_", 0) == 0 || name.rfind("System_", 0) == 0 || name.rfind("Network_", 0) == 0 ||
            name.rfind("Test", 0) == 0 || !families.insert(entry->family).second)
            continue;
        calls += "pcall(" + name;
        for (int32_t i = 0; i < entry->argumentCount; ++i)
            calls += ", -1";
        calls += ") ";
    }
    EXPECT_EQ(families.size(), size_t(aiScriptFamily_Count));
    const std::string xml = WithStartingScript("MissionVars.kills = 0 function On_StartingLevel() " + calls + "end");
    MakeMission("every_family", &xml);
    const GameRun run = Play("every_family");
    EXPECT_EQ(run.status, 0) << Tail(run.output);
    EXPECT_NE(run.output.find("by the frame limit"), std::string::npos) << Tail(run.output);
    EXPECT_EQ(run.output.find("is not empty"), std::string::npos) << Tail(run.output);
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << Tail(run.output);
}

// A mission the data does not hold is refused in one line naming it, on standard error in every
// kind of run, and the run exits 1; names are engine names, looked up lower-cased.
TEST_F(MissionRefusalTest, AMissingMissionIsRefusedAndNamesAreLookedUpLowerCased)
{
    struct Run
    {
        const char* kind;
        const char* prefix;
        const char* options;
    };
    const Run runs[] = {
        {"retail", "", ""},
        {"trace", "", " -trace"},
        {"headless device", "TW_GFX_DEVICE=headless ", " -trace -width 320 -height 180"},
        {"sound mixed offline", "", " -soundwav mix.wav"},
    };
    for (const Run& kind : runs)
    {
        for (const char* name : {"nosuch", "NoSuch", "demo_dogfightx"})
        {
            SCOPED_TRACE(std::string(kind.kind) + " " + name);
            std::string options = kind.options;
            if (options.find("-soundwav") == std::string::npos)
                options += " -disablesound";
            // Standard error alone.
            const GameRun run = RunShell("(" + std::string(kind.prefix) + twTimeoutPrefix(300) + twBinaryDir() +
                                         "/tarnwing" + options + " -bootlevel " + name +
                                         " -renderAllFrames -frames 200 -jobWorkers 1 -dataroot " + m_built +
                                         " 2>&1 >/dev/null)");
            std::string lower = name;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(run.status, 1) << Tail(run.output);
            EXPECT_EQ(CountOf(run.output, "Mission <" + lower + "> refused: not found\n"), 1) << Tail(run.output);
            if (kind.options[0] == '\0')
            {
                EXPECT_EQ(run.output, "tarnwing: Mission <" + lower + "> refused: not found\n");
            }
            EXPECT_EQ(run.output.find("IO Error streaming"), std::string::npos) << Tail(run.output);
            EXPECT_EQ(run.output.find("when trying to pop"), std::string::npos) << Tail(run.output);
            EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << Tail(run.output);
        }
    }
    // Capitals name the same mission: the demo's and one of the test's data root.
    MakeMission("mixed_case", &m_xml);
    struct Named
    {
        const char* name;
        const char* root;
        const char* loaded;
    };
    for (const Named& named : {Named{"Demo_Dogfight", "built", "demo_dogfight"},
                               Named{"DEMO_DOGFIGHT", "built", "demo_dogfight"},
                               Named{"Mixed_Case", "own", "mixed_case"}})
    {
        SCOPED_TRACE(named.name);
        const GameRun run = RunShell(twTimeoutPrefix(300) + twBinaryDir() + "/tarnwing -trace -bootlevel " +
                                     named.name + " -disablesound -renderAllFrames -frames 200 -jobWorkers 1 -dataroot " +
                                     (std::string(named.root) == "built" ? m_built : m_root));
        EXPECT_EQ(run.status, 0) << Tail(run.output);
        EXPECT_NE(run.output.find(std::string("meInGameFlowNode - mission <") + named.loaded + "> loaded"),
                  std::string::npos)
            << Tail(run.output);
        EXPECT_EQ(run.output.find("refused"), std::string::npos) << Tail(run.output);
        EXPECT_NE(run.output.find("by the frame limit"), std::string::npos) << Tail(run.output);
    }
}

// A mission without a base terrain (and without a mission record naming one) stands on the ground
// the physics keeps at height 0, drawn there: below the horizon the frame shows that ground, not
// the empty fog colour. Drawn on llvmpipe; the demo, with its terrain, draws no such plane.
TEST_F(MissionRefusalTest, AMissionWithoutABaseTerrainShowsItsDefaultGround)
{
    std::string xml = m_xml;
    const size_t from = xml.find("<BaseTerrain");
    ASSERT_NE(from, std::string::npos);
    xml.erase(from, xml.find("/>", from) + 2 - from);
    MakeMission("bare_ground", &xml);
    fs::create_directories("shots");
    const GameRun run = RunShell("TW_GFX_DEVICE=headless " + twTimeoutPrefix(400) + twBinaryDir() +
                                 "/tarnwing -trace -bootlevel bare_ground -disablesound -renderAllFrames -jobWorkers 1 "
                                 "-width 320 -height 180 -screenshotframe 30 -screenshotexit -screenshotdir shots "
                                 "-dataroot " + m_root);
    TW_SKIP_WITHOUT_HEADLESS_GL(run.output, "");
    ASSERT_EQ(run.status, 0) << Tail(run.output);
    EXPECT_EQ(run.output.find("gfxLevelTerrain:"), std::string::npos) << "the mission has a terrain after all";
    int width = 0, height = 0, stored = 0;
    stbi_uc* pixels = stbi_load("shots/screenshot000.png", &width, &height, &stored, 3);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 320);
    // Below the horizon, left and right of the plane and clear of the HUD's gauges: the ground's
    // olive (red and green above blue), where the fog's and the sky's blue-grey has blue on top.
    const int probes[][2] = {{8, 150}, {15, 125}, {300, 125}, {312, 140}};
    for (const auto& probe : probes)
    {
        const stbi_uc* p = pixels + 3 * (probe[1] * width + probe[0]);
        EXPECT_GT(int(p[0]), int(p[2]) + 10) << probe[0] << "," << probe[1] << ": " << int(p[0]) << " " << int(p[1])
                                              << " " << int(p[2]);
        EXPECT_GT(int(p[1]), int(p[2]) + 10) << probe[0] << "," << probe[1];
    }
    // The sky above stays the sky.
    const stbi_uc* sky = pixels + 3 * (10 * width + 160);
    EXPECT_GT(int(sky[2]), int(sky[0])) << int(sky[0]) << " " << int(sky[1]) << " " << int(sky[2]);
    stbi_image_free(pixels);
}

// -bootlevel takes a mission name, never a path: no WAD outside the data root is read.
TEST_F(MissionRefusalTest, AMissionNameIsNoPath)
{
    // A mission the path would reach if it were followed.
    MakeMission("evil", &m_xml);
    const std::vector<std::string> names = {"../missions/evil", "../../evil", "/tmp/evil", "a\\b", std::string(65, 'm'), ".."};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const GameRun run = Play(name);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("tarnwing: option -bootlevel needs a mission name"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("coGameMain - started"), std::string::npos);
    }
}

// Options that need a value are usage errors without one, as are malformed numbers; a usage
// error quotes at most 80 characters of the value.
TEST(MissionOptions, MissingAndMalformedValuesAreUsageErrors)
{
    twScopedTempDir directory;
    const std::string game = twBinaryDir() + "/tarnwing";
    for (const char* option : {"bootlevel", "autotest", "jobWorkers", "inputReplay", "inputRecord", "breakOnAllocation",
                               "tracePoolOverLifetime", "width", "height", "traceEntities", "voicecapture"})
    {
        SCOPED_TRACE(option);
        for (const char* tail : {"", " -trace"})
        {
            const GameRun run = RunShell(game + " -" + option + std::string(tail));
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_EQ(run.output, std::string("tarnwing: option -") + option + " needs a value\n");
        }
    }
    struct Case
    {
        const char* option;
        const char* value;
    };
    for (const Case& test : {Case{"jobWorkers", "x"}, Case{"jobWorkers", "65"}, Case{"jobWorkers", "-1"},
                             Case{"width", "0"}, Case{"width", "wide"}, Case{"height", "99999"},
                             Case{"height", "12x"}, Case{"frames", "99999999999999999999"}})
    {
        SCOPED_TRACE(std::string(test.option) + " " + test.value);
        const GameRun run = RunShell(game + " -" + test.option + " " + Quote(test.value));
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(run.output.rfind(std::string("tarnwing: option -") + test.option + " needs ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(std::string("not '") + test.value + "'"), std::string::npos) << run.output;
    }
    // A recording to replay that cannot be read is an error of the run, not of its usage.
    for (const char* replay : {"missing.txt", "."})
    {
        const GameRun run = RunShell(game + " -inputReplay " + replay + " -frames 1");
        EXPECT_EQ(run.status, 1) << replay << run.output;
        EXPECT_EQ(run.output.rfind(std::string("tarnwing: cannot read the input recording '") + replay + "'", 0), 0u)
            << run.output;
    }
    // A file that is there but is no recording is refused at start-up as a usage error, in one line,
    // before the game starts (it would replay nothing and wait on its first screen for ever).
    struct NotARecording
    {
        const char* file;
        std::string bytes;
        const char* why;
    };
    const NotARecording others[] = {
        {"words.txt", "the quick brown fox\n", "line 1: expected \"TarnwingInputRecording 1\""},
        {"zeros.bin", std::string(64, '\0'), "line 1: the line holds a zero byte"},
        {"comments.txt", "# only a comment\n\n", "line 2: expected \"TarnwingInputRecording 1\""},
        {"badline.txt", "TarnwingInputRecording 1\n10 68\n", "line 2: expected <step> <input code> <value>"},
        {"backwards.txt", "TarnwingInputRecording 1\n10 68 1\n5 68 0\n", "line 3: the step goes back"},
    };
    for (const NotARecording& other : others)
    {
        SCOPED_TRACE(other.file);
        std::ofstream(other.file, std::ios::binary) << other.bytes;
        for (const char* tail : {"", " -trace -bootlevel demo_dogfight"})
        {
            const GameRun run = RunShell(game + " -inputReplay " + other.file + " -frames 1" + tail);
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_EQ(CountOf(run.output, "\n"), 1) << run.output;
            EXPECT_EQ(run.output.rfind(std::string("tarnwing: option -inputReplay needs an input recording, not '") +
                                           other.file + "': " + other.why,
                                       0),
                      0u)
                << run.output;
        }
    }
    // A voice capture source other than the tone or an 8000 Hz mono 16-bit WAV file is refused in
    // one line before the game starts.
    std::ofstream("notes.txt") << "not a sound\n";
    for (const char* source : {"missing.wav", "notes.txt", "."})
    {
        SCOPED_TRACE(source);
        const GameRun run = RunShell(game + " -voicecapture " + source + " -frames 1");
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(CountOf(run.output, "\n"), 1) << run.output;
        EXPECT_EQ(run.output.rfind(std::string("tarnwing: option -voicecapture needs \"tone\" or an 8000 Hz mono 16-bit WAV "
                                               "file, not '") +
                                       source + "': ",
                                   0),
                  0u)
            << run.output;
    }
    const GameRun longName = RunShell(game + " -bootlevel " + std::string(100000, 'n'));
    EXPECT_EQ(longName.status, 2);
    EXPECT_NE(longName.output.find("'" + std::string(77, 'n') + "...'"), std::string::npos) << longName.output.size();
    EXPECT_LT(longName.output.size(), 200u);
}

// With no asset server at the "serve" address each failed connection says so once (the retries
// are noted only in a traced run), the run exits 1, and without a log the reason reaches standard
// error.
TEST(MissionOptions, AFailedServeConnectionSaysSoOnce)
{
    twScopedTempDir directory;
    struct Case
    {
        const char* options;
        int retries;
        const char* reason;
    };
    const Case cases[] = {
        {" -nologging", 0, "tarnwing: Can't connect to file server at 127.0.0.1:5001\n"},
        {"", 0, "Can't connect to file server at 127.0.0.1:5001\n"},
        {" -trace", 9, "Can't connect to file server at 127.0.0.1:5001\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        const GameRun run = RunShell(twTimeoutPrefix(300) + twBinaryDir() + "/tarnwing -serve 127.0.0.1" + c.options +
                                     " -bootlevel demo_dogfight -disablesound -dataroot " + twBinaryDir() + "/data");
        EXPECT_EQ(run.status, 1) << Tail(run.output);
        EXPECT_EQ(CountOf(run.output, "Retrying."), c.retries) << Tail(run.output);
        EXPECT_EQ(CountOf(run.output, "failed irrevocably connecting to 127.0.0.1:5002.\n"), 1) << Tail(run.output);
        EXPECT_EQ(CountOf(run.output, c.reason), 1) << Tail(run.output);
        EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << Tail(run.output);
    }
}

// SIGTERM and SIGINT end a mission run cleanly with 128 plus the signal, so that a cut-short
// run cannot pass.
TEST_F(MissionRefusalTest, AQuitSignalEndsAMissionRunWithItsOwnStatus)
{
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        // The signal comes once the mission runs its frames (not while the process starts).
        const std::string game = twBinaryDir() + "/tarnwing -trace -bootlevel demo_dogfight -disablesound -dataroot " +
                                 m_built + " -jobWorkers 1";
        // The last case's log goes first: the wait below would find its line before the new run
        // had truncated the file, and signal a process still starting.
        RunShell("(rm -f game.txt status.txt; " + game +
                 " > game.txt 2>&1 & pid=$!; for i in $(seq 1200); do grep -q 'running frames until the "
                 "game quits' game.txt 2>/dev/null && break; sleep 0.1; done; kill -" + std::to_string(signal) +
                 " $pid; wait $pid; echo $? > status.txt)");
        GameRun run;
        run.status = std::atoi(twReadFile("status.txt").c_str());
        run.output = twReadFile("game.txt");
        EXPECT_EQ(run.status, 128 + signal) << Tail(run.output);
        EXPECT_NE(run.output.find("coGameMain - the mission run was ended by signal " + std::to_string(signal)),
                  std::string::npos)
            << Tail(run.output);
        EXPECT_NE(run.output.find("coGameMain - shut down after"), std::string::npos);
        EXPECT_EQ(run.output.find("FATAL"), std::string::npos);
    }
}
} // namespace

// Every function of every family (but those that end the mission or the run), called with
// argument tuples that name real placements and plain values, leaves nothing of what the stand-ins
// record inside the Lua pool or a mission pool: the run shuts down with them empty.
TEST_F(MissionRefusalTest, AMissionCallingEveryFunctionShutsDownCleanly)
{
    std::string names = "local calls = {";
    size_t called = 0;
    for (size_t index = 0; index < aiScriptFunctions_GetCount(); ++index)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_GetEntry(index);
        const std::string name = entry->name;
        if (name.rfind("Mission_", 0) == 0 || name.rfind("System_", 0) == 0 || name.rfind("Network_", 0) == 0 ||
            name.rfind("Test", 0) == 0)
            continue;
        names += "{'" + name + "', " + std::to_string(entry->argumentCount) + "}, ";
        ++called;
    }
    names += "} ";
    const std::string body =
        names +
        "local values = {100, 300, 360, 0, 1, '1,2,3', 'Spitfire'} local done = 0 "
        "for _, call in ipairs(calls) do local f = _G[call[1]] if f then done = done + 1 "
        "for _, v in ipairs(values) do local args = {} for k = 1, call[2] do args[k] = v end pcall(f, unpack(args)) end "
        "end end ErrorMessage('called ' .. done .. ' functions') ";
    const std::string xml = WithStartingScript("MissionVars.kills = 0 function On_StartingLevel() " + body + "end");
    MakeMission("every_function", &xml);
    const GameRun run = Play("every_function");
    EXPECT_EQ(run.status, 0) << Tail(run.output);
    EXPECT_NE(run.output.find("called " + std::to_string(called) + " functions"), std::string::npos) << Tail(run.output);
    EXPECT_EQ(run.output.find("is not empty"), std::string::npos) << Tail(run.output);
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << Tail(run.output);
}
