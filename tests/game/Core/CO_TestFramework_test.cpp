/*
 * Runs the autotest framework as the game would and judges it mostly by the HTML report it leaves
 * on disk. The fixture makes the framework singleton and opens a report for each test; the tests
 * then write lines directly or run small Lua scripts, end the report and search its text. Ending
 * closes the report, so another script in the same test first needs BeginReport, or TearDown and
 * SetUp for fresh counters as well. Scripts reach the game through process-wide hooks and
 * managers, which tests install and must take away again. The hook lambdas capture nothing and
 * record into function-local statics.
 */
#include "Core/CO_TestFramework.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/CO_TimeManager.h"
#include <sys/wait.h>
#include <unistd.h>

#include "Debugging/CR_Debug.h"
#include "Network/NG_ErrorManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/LanUiPageData/NGUI_LanPageData.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "RUDP_Startup.h"
#include "StandardGame/CS_CutsceneManager.h"
#include "StandardGame/CS_SequenceData.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
// Binary mode keeps the report's "\r\n" line ends as written, which the exact comparisons need. A
// file that cannot be opened reads as empty text, so a missing report shows up as a failed search.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the script is complete on disk
// before the framework opens it. An existing file is replaced.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Counts every starting position, since each search resumes one character after the last match;
// "aa" occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A framework with its report open and its hooks installed.
class coTestFrameworkTest : public ::testing::Test
{
protected:
    // Also called in the middle of tests, after TearDown, to get a new instance with zeroed
    // counters and an open report. The log hooks are left alone here: a test that counts logged
    // messages calls InstallHooks itself.
    void SetUp() override
    {
        coTestFramework::CreateInstance();
        // Named after the running test, so tests sharing a working folder do not write over each
        // other's reports.
        m_path = std::string("report_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".html";
        ASSERT_TRUE(Framework().BeginReport(m_path.c_str()));
    }
    // The hooks go first, so that no log message can reach an instance that is already destroyed.
    // This also runs for tests that never installed hooks or already removed them.
    void TearDown() override
    {
        Framework().UninstallHooks();
        coTestFramework::DestroyInstance();
    }
    // Looks the instance up on each call. Several tests replace the singleton halfway, so a
    // reference must not be kept across that.
    coTestFramework& Framework() { return *coTestFramework::GetInstance(); }
    // The failure summary, the verdict and the closing tags are written only when the report ends,
    // so checks on them need this rather than a plain read. The failure counters can still be read
    // afterwards.
    std::string Finish()
    {
        Framework().EndReport();
        return ReadText(m_path);
    }
    // Writes the script, runs it and ends the report, so each call uses up one open report.
    std::string RunScript(const std::string& name, const std::string& text)
    {
        WriteText(name, text);
        Framework().RunTestScript(name.c_str());
        return Finish();
    }

    std::string m_path;
};
} // namespace

// Failures of priority 0, 2 and 6 are all orange and leave the verdict green, because only the
// priority 1 count decides it.
TEST_F(coTestFrameworkTest, ReportLinesAndTheVerdictOnlyPriorityOneTurnsRed)
{
    Framework().WriteSection("Start");
    Framework().WritePass("it works");
    Framework().WriteFailure("odd", 0);
    Framework().WriteFailure("minor", 2);
    Framework().WriteFailure("way off", 6);
    EXPECT_EQ(Framework().GetFailureCount(2), 1u);
    const std::string report = Finish();
    // The whole file is compared, line ends included, so any change of the report's markup shows
    // here. The summary lists priorities 1 to 3 only: the P0 and P6 lines appear in the body but
    // in no count.
    EXPECT_EQ(report, "<html>\r\n<body style=\"font-family:verdana;font-size:12px\">\r\n"
                      "<h2>Tarnwing 2 Autotest Report</h2>\r\n<p>\r\n"
                      "\r\n<p><h3><b>Start</b></h3></p>\r\n\r\n"
                      "<b style=\"color:green\">PASS:</b> it works<br>\r\n"
                      "<b style=\"color:orange\">FAIL: (P0)</b><b> odd</b><br>\r\n"
                      "<b style=\"color:orange\">FAIL: (P2)</b><b> minor</b><br>\r\n"
                      "<b style=\"color:orange\">FAIL: (P6)</b><b> way off</b><br>\r\n"
                      "<h3>*** Failure summary ***</h3>\r\n"
                      "Priority 1 failures: 0<br>\r\nPriority 2 failures: 1<br>\r\nPriority 3 failures: 0<br>\r\n"
                      "<h2 style=\"color:green\">TEST EXECUTION PASSED - OK TO SUBMIT</h2>\r\n"
                      "</p>\r\n</body>\r\n</html>\r\n");
}

// Covers both sides of each warning limit: 10 still passes, 11 to 30 give a priority 3 failure,
// and 31 gives priority 2. Errors have no such allowance; a single one is a priority 1 failure.
TEST_F(coTestFrameworkTest, LoggedMessagesCountTowardTheSectionThresholds)
{
    struct Case
    {
        int warnings;
        const char* line;
    };
    const Case cases[] = {
        {10, "PASS:</b> < 10 WARNING messages logged (only 10 in S)<br>"},
        {11, "FAIL: (P3)</b><b> 11 WARNING messages logged (S)</b>"},
        {30, "FAIL: (P3)</b><b> 30 WARNING messages logged (S)</b>"},
        {31, "FAIL: (P2)</b><b> 31 WARNING messages logged (S)</b>"},
    };
    // From here on crLog messages are counted by the framework; without it the counts would stay
    // at 0.
    Framework().InstallHooks();
    for (const Case& c : cases)
    {
        for (int i = 0; i < c.warnings; ++i)
            crLog_Warning("warning %d", i);
        Framework().WriteSectionSummary("S");
        // The summary clears the count, so each case starts from zero and the next one logs 11
        // warnings, not 21.
        EXPECT_EQ(Framework().GetWarningCount(), 0u);
        // Read while the report is still open, so the framework has to bring each line to disk as
        // it writes it. The expected lines contain the count, so an earlier case cannot satisfy a
        // later one.
        EXPECT_NE(ReadText(m_path).find(c.line), std::string::npos) << c.warnings;
    }
    // Even 31 warnings never reach priority 1. The red verdict checked below therefore comes from
    // the one error alone.
    EXPECT_EQ(Framework().GetFailureCount(1), 0u);
    crLog_Error("one error");
    Framework().WriteSectionSummary("T");
    const std::string report = Finish();
    EXPECT_NE(report.find("<b style=\"color:red\">Error: </b>one error"), std::string::npos);
    EXPECT_NE(report.find("FAIL: (P1)</b><b> 1 ERROR messages logged (T)</b>"), std::string::npos);
    EXPECT_NE(report.find("No ERROR messages logged (S)"), std::string::npos);
    EXPECT_NE(report.find("TEST EXECUTION FAILED - DO NOT SUBMIT!!!"), std::string::npos);
}

// Three messages with two different keys give a count of 2. They are recognised by their wording
// and kept out of the warning count, but the section still fails with priority 1.
TEST_F(coTestFrameworkTest, AnUnlocalisedKeyIsListedOnceAndIsNotAWarning)
{
    Framework().InstallHooks();
    crLog_Warning("The string <IDS_MENU_START> was not localised.\n");
    crLog_Warning("The string <IDS_MENU_START> was not localised.\n");
    crLog_Warning("The string <IDS_OTHER> was not localised.\n");
    EXPECT_EQ(Framework().GetUnlocalisedCount(), 2u);
    EXPECT_EQ(Framework().GetWarningCount(), 0u);
    Framework().WriteSectionSummary("Menu");
    Framework().UninstallHooks();
    const std::string report = Finish();
    EXPECT_NE(report.find("FAIL: (P1)</b><b> 2 unlocalised strings (Menu)</b>"), std::string::npos);
    // Counted rather than just found, because the point is that the repeated key is listed a
    // single time.
    EXPECT_EQ(CountOf(report, "'IDS_MENU_START' not localised<br>\r\n"), 1u);
    EXPECT_EQ(CountOf(report, "'IDS_OTHER' not localised<br>\r\n"), 1u);
    EXPECT_NE(report.find("<p><h3><b>Unlocalised Strings List</b></h3></p>"), std::string::npos);
}

// Covers a missing file, a syntax error, an error raised while running, a call with too few
// parameters and a precompiled chunk. Each must give exactly one red failure with the line number
// where there is one.
TEST_F(coTestFrameworkTest, ScriptProblemsBecomePriorityOneFailures)
{
    struct Case
    {
        const char* script;
        const char* failure;
    };
    // A null script means that no file is written at all. The last row starts with the escape byte
    // and "Lua", the signature of Lua bytecode, which has to be refused at compilation and so has
    // no source line to report.
    const Case cases[] = {
        {nullptr, "Failed to find script missing_script.lua"},
        {"TestPassed('a')\nx = = 1\n", "GetCompiledSize() failed at line 2: "},
        {"TestPassed('a')\n\nerror('broken')\n", "Error running script at line 3: broken"},
        {"TestFailed('only one')\n", "Error running script at line 1: Expected 2 parameter(s), received 1\n"},
        {"\x1bLua binary", "GetCompiledSize() failed at line 0: "},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // A new framework for each case; otherwise failures would add up and the count of 1 below
        // would hold only for the first.
        TearDown();
        SetUp();
        const std::string name = c.script ? "script_" + std::to_string(index++) + ".lua" : "missing_script.lua";
        std::string report;
        if (c.script)
            report = RunScript(name, c.script);
        else
        {
            // Bypasses RunScript, which would create the file and so remove the very condition
            // under test.
            Framework().RunTestScript(name.c_str());
            report = Finish();
        }
        EXPECT_NE(report.find(std::string("<b style=\"color:red\">FAIL: (P1)</b><b> ") + c.failure),
                  std::string::npos)
            << report;
        EXPECT_EQ(Framework().GetFailureCount(1), 1u);
        EXPECT_NE(report.find("TEST EXECUTION FAILED - DO NOT SUBMIT!!!"), std::string::npos);
    }
}

// A failed RunScriptFile returns false to the script and the script carries on, unlike an error in
// the main script. The later lines of main.lua could not report otherwise.
TEST_F(coTestFrameworkTest, ScriptsDriveTheReportAndSeeOnlyTheSafeLibraries)
{
    WriteText("included.lua", "TestPassed('from included')\n");
    WriteText("included_bad.lua", "x = = 1\n");
    // Each condition reports through TestPassed only when it holds, so a wrong answer shows up as
    // a missing line in the list searched below.
    const std::string report = RunScript(
        "main.lua", "NewSection('Basics')\n"
                    "TestPassed(GetPlatformName())\n"
                    "TestFailed('orange', 3)\n"
                    "if io == nil and os == nil and dofile == nil and loadfile == nil then TestPassed('sandboxed') end\n"
                    "if RunScriptFile('included.lua') then TestPassed('ran') end\n"
                    "if not RunScriptFile('included_bad.lua') then TestPassed('refused') end\n"
                    "if not RunScriptFile('nowhere.lua') then TestPassed('missing') end\n"
                    "if NetworkUI_GetCurrentPage() == 4039 then TestPassed('no network ui') end\n"
                    "if Environment_GetArg('no-such-option') == nil then TestPassed('no arg') end\n");
    for (const char* line : {"PASS:</b> win32<br>", "FAIL: (P3)</b><b> orange</b>", "PASS:</b> sandboxed<br>",
                             "PASS:</b> from included<br>", "PASS:</b> ran<br>", "PASS:</b> refused<br>",
                             "PASS:</b> missing<br>", "PASS:</b> no network ui<br>", "PASS:</b> no arg<br>",
                             "<p><h3><b>Basics</b></h3></p>", "<p><h3><b>End test</b></h3></p>",
                             "RunScriptFile: compilation of 'included_bad.lua' failed with error: ",
                             "RunScriptFile: 'nowhere.lua' doesn't exist!"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
    // The two come from the include that does not compile and the one that does not exist. The
    // script's own TestFailed has priority 3 and is not counted here.
    EXPECT_EQ(Framework().GetFailureCount(1), 2u);
}

TEST_F(coTestFrameworkTest, CheckpointRequestsOfScriptsGoToTheHookAndDoNothingWithoutOne)
{
    // Static so that the hook can reach it without a capture. It keeps its contents between runs
    // of the test in one process, hence the clear.
    static std::vector<int32_t> requests;
    requests.clear();
    coTestFramework_SetCheckpointHook(nullptr);
    RunScript("none.lua", "TestTriggerCheckpoint()\nRestartMissionFromCheckpoint()\nTestPassed('no hook')\n");
    EXPECT_TRUE(requests.empty());
    coTestFramework_SetCheckpointHook([](int32_t request) { requests.push_back(request); });
    // The first script already ended the report, so the second needs a new one.
    ASSERT_TRUE(Framework().BeginReport(m_path.c_str()));
    const std::string report = RunScript("hook.lua", "TestTriggerCheckpoint()\nRestartMissionFromCheckpoint()\n"
                                                     "RestartMission()\nTestTriggerCheckpoint()\n");
    // The hook is process-wide and would otherwise still receive requests from scripts of later
    // tests.
    coTestFramework_SetCheckpointHook(nullptr);
    // One request for each call and in the script's order; repeated calls are not merged, so Take
    // appears at both ends.
    EXPECT_EQ(requests, (std::vector<int32_t>{coTestCheckpointRequest_Take, coTestCheckpointRequest_Restart,
                                              coTestCheckpointRequest_RestartMission, coTestCheckpointRequest_Take}));
    EXPECT_EQ(Framework().GetFailureCount(1), 0u) << report;
    // Each restart closes a section of its own, the checkpoint's before the mission's.
    const size_t checkpoint = report.find("Checkpoint Restart");
    const size_t mission = report.find("Mission Restart");
    EXPECT_NE(checkpoint, std::string::npos) << report;
    EXPECT_NE(mission, std::string::npos) << report;
    EXPECT_LT(checkpoint, mission);
}

TEST_F(coTestFrameworkTest, TerrainValidateFilesHandsTheTerrainTheReportsWritersAndDoesNothingWithoutAHook)
{
    coTestFramework_SetTerrainReportHook(nullptr);
    EXPECT_EQ(CountOf(RunScript("none.lua", "Terrain_ValidateFiles()\n"), "[TerrainMemory]"), 0u);
    // The hook is handed the report's two writers and calls them itself: one adds a plain line,
    // the other a green PASS line.
    coTestFramework_SetTerrainReportHook([](void (*passed)(const char*), void (*line)(const char*)) {
        line("[TerrainMemory] Clipmaps: 8 levels");
        passed("[TerrainMemory] Terrain textures: 9.00MB");
    });
    ASSERT_TRUE(Framework().BeginReport(m_path.c_str()));
    const std::string report = RunScript("hook.lua", "Terrain_ValidateFiles()\n");
    coTestFramework_SetTerrainReportHook(nullptr);
    // Both lines are searched as one text, which also proves that they stand in the order the hook
    // wrote them.
    EXPECT_NE(report.find("[TerrainMemory] Clipmaps: 8 levels<br>\r\n<b style=\"color:green\">PASS:</b> "
                          "[TerrainMemory] Terrain textures: 9.00MB<br>\r\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(Framework().GetFailureCount(1), 0u) << report;
}

// The answer is no without a time manager, no with a fresh one, and yes only after
// SetInGame(true).
TEST_F(coTestFrameworkTest, IsInGameAnswersWhetherAMissionRuns)
{
    const char* script = "if IsInGame() then TestPassed('in game') else TestPassed('not in game') end\n";
    // No time manager, then one outside and inside a mission; each run with a report of its own.
    EXPECT_NE(RunScript("ingame.lua", script).find("PASS:</b> not in game<br>"), std::string::npos);
    coTimeManager::CreateInstance();
    ASSERT_TRUE(Framework().BeginReport(m_path.c_str()));
    EXPECT_NE(RunScript("ingame.lua", script).find("PASS:</b> not in game<br>"), std::string::npos);
    coTimeManager::GetInstance()->SetInGame(true);
    ASSERT_TRUE(Framework().BeginReport(m_path.c_str()));
    const std::string report = RunScript("ingame.lua", script);
    // Destroyed before the test ends, since the singleton would otherwise be found by later tests
    // that expect none.
    coTimeManager::DestroyInstance();
    EXPECT_NE(report.find("PASS:</b> in game<br>"), std::string::npos) << report;
}

// The network UI's functions reach the manager: an action moves the flow, a focus and a field go
// to the flow's current page (an element it lacks is refused), a game is selected only from the
// games-found table; the page the scripts read is the manager's.
TEST_F(coTestFrameworkTest, NetworkUIFunctionsDriveTheManager)
{
    ngUiManager* ui = ngUiManager::CreateInstance();
    ui->CreateFlow(false, "/global/ui/network/lan");
    // The cast is unchecked and relies on CreateFlow(false, ...) having made a LAN flow.
    auto* flow = static_cast<ngUiLanFlow*>(ui->GetFlow());
    // These two elements are what the script can focus and fill. 5999 is on no list, so focusing
    // it must fail.
    flow->GetPageData(ngUiPageID_PlayOnline).FieldItems.push_back({1012, ngUiFieldType_String, "name", "", {}});
    flow->GetPageData(ngUiPageID_PlayOnline).FieldItems.push_back({1013, ngUiFieldType_Integer, "slots", "0", {}});
    // The action moves the flow at once, but the script still reads page 4039 from the manager,
    // because the manager takes over the flow's page in its own update and none runs here.
    const std::string report = RunScript(
        "networkui.lua", "if NetworkUI_ExecuteAction(23) then TestPassed('executed') end\n"
                         "if NetworkUI_GetCurrentPage() == 4039 then TestPassed('the manager follows at its update') end\n"
                         "if NetworkUI_SetFocus(1013) then TestPassed('focused') end\n"
                         "if not NetworkUI_SetFocus(5999) then TestPassed('no such element') end\n"
                         "NetworkUI_SetFieldValueString(1012, 'Pilot')\n"
                         "NetworkUI_SetFieldValueInt(1013, 12)\n"
                         "if not NetworkUI_SelectGame('Pilot') then TestPassed('no games found') end\n");
    for (const char* line : {"PASS:</b> executed<br>", "PASS:</b> the manager follows at its update<br>",
                             "PASS:</b> focused<br>", "PASS:</b> no such element<br>", "PASS:</b> no games found<br>"})
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    EXPECT_EQ(flow->GetCurrentPageId(), ngUiPageID_PlayOnline);
    // The refused focus on 5999 came after the accepted one and must not have disturbed it.
    EXPECT_EQ(flow->GetCurrentFocus(), 1013);
    EXPECT_STREQ(ui->GetFieldValue(1012).c_str(), "Pilot");
    EXPECT_EQ(ui->GetFieldValueInt(1013), 12);
    // With the manager gone the same functions must answer quietly: the page reads 4039 again and
    // an action is refused instead of touching a destroyed manager.
    ngUiManager::DestroyInstance();
    ASSERT_TRUE(Framework().BeginReport(m_path.c_str()));
    const std::string after = RunScript("after.lua", "if NetworkUI_GetCurrentPage() == 4039 then TestPassed('gone') end\n"
                                                     "if not NetworkUI_ExecuteAction(23) then TestPassed('no manager') end\n");
    EXPECT_NE(after.find("PASS:</b> gone<br>"), std::string::npos) << after;
    EXPECT_NE(after.find("PASS:</b> no manager<br>"), std::string::npos) << after;
}

// The lobby screen's two functions go to the hooks the matchmaking screens set: "StartGame"
// answers the hook's start (false without a hook), each "LobbySwapTeams" is one request.
TEST_F(coTestFrameworkTest, NetworkUILobbyFunctionsGoToTheLobbyHooks)
{
    static int s_starts = 0;
    static int s_swaps = 0;
    static bool s_answer = false;
    struct Case
    {
        bool hooked;
        bool answer;
        const char* line;
    };
    // The first row has no hook, so its answer of true must not matter. The other two show that
    // the script receives exactly what the hook returns.
    const Case cases[] = {{false, true, "PASS:</b> refused<br>"}, {true, false, "PASS:</b> refused<br>"},
                          {true, true, "PASS:</b> started<br>"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hooked << c.answer);
        s_starts = 0;
        s_swaps = 0;
        s_answer = c.answer;
        // Made anew for each case, so the unhooked case really passes empty hooks.
        coTestLobbyHooks hooks;
        if (c.hooked)
        {
            // The comma expression counts the call first and then returns the chosen answer.
            hooks.startGame = [] { return ++s_starts, s_answer; };
            hooks.requestTeamSwap = [] { ++s_swaps; };
        }
        coTestFramework_SetLobbyHooks(hooks);
        // The first case uses the report opened by SetUp; the later ones need a new one because
        // RunScript ended the last. Comparing addresses works because c refers to the array
        // element itself.
        if (&c != &cases[0])
        {
            ASSERT_TRUE(Framework().BeginReport(m_path.c_str()));
        }
        const std::string report = RunScript("lobby.lua", "if NetworkUI_StartGame() then TestPassed('started') else TestPassed('refused') end\n"
                                                          "NetworkUI_LobbySwapTeams()\nNetworkUI_LobbySwapTeams()\n");
        EXPECT_NE(report.find(c.line), std::string::npos) << report;
        EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
        EXPECT_EQ(s_starts, c.hooked ? 1 : 0);
        // The script asks for a swap twice, so two requests must arrive; none is dropped or
        // merged.
        EXPECT_EQ(s_swaps, c.hooked ? 2 : 0);
    }
    coTestFramework_SetLobbyHooks(coTestLobbyHooks());
}

// "PressUIKey" hands the input's name to the front end's hook and answers whether a screen took
// it (false without a hook); "NetworkUI_GetCurrentLeaderboard" is 0 without a leaderboard manager.
TEST_F(coTestFrameworkTest, PressUIKeyGoesToTheFrontEndHook)
{
    static std::vector<std::string> s_pressed;
    s_pressed.clear();
    const char* script = "if PressUIKey('Right') then TestPassed('taken') else TestPassed('refused') end\n"
                         "if PressUIKey('Down') then TestPassed('taken') else TestPassed('refused') end\n"
                         "if NetworkUI_GetCurrentLeaderboard() == 0 then TestPassed('no leaderboard') end\n";
    // Empty hooks: both key presses must be refused and neither may reach the list.
    coTestFramework_SetFrontEndHooks(coTestFrontEndHooks());
    std::string report = RunScript("keys.lua", script);
    EXPECT_EQ(report.find("PASS:</b> taken<br>"), std::string::npos) << report;
    EXPECT_NE(report.find("PASS:</b> no leaderboard<br>"), std::string::npos) << report;
    coTestFrontEndHooks hooks;
    // Records each name and accepts only "Down", so one script run shows both a refusal and an
    // acceptance.
    hooks.pressKey = [](const char* input) {
        s_pressed.emplace_back(input);
        return s_pressed.back() == "Down";
    };
    coTestFramework_SetFrontEndHooks(hooks);
    ASSERT_TRUE(Framework().BeginReport(m_path.c_str()));
    report = RunScript("keys.lua", script);
    coTestFramework_SetFrontEndHooks(coTestFrontEndHooks());
    const size_t refused = report.find("PASS:</b> refused<br>");
    const size_t taken = report.find("PASS:</b> taken<br>");
    EXPECT_NE(refused, std::string::npos) << report;
    EXPECT_NE(taken, std::string::npos) << report;
    // The script presses Right first, so its refusal has to stand before the acceptance of Down.
    EXPECT_LT(refused, taken) << "Right refused, Down taken";
    EXPECT_EQ(s_pressed, (std::vector<std::string>{"Right", "Down"}));
    EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
}

// The login details make (with none stored) and take the first stored account, show it in the
// login page's fields and sign it in; the match limits set the lobby's game property of their name
// through the network UI, false without the network UI or the property.
TEST_F(coTestFrameworkTest, NetworkUILoginDetailsAndMatchLimits)
{
    const char* limits = "if NetworkUI_SetTimeLimit('15') then TestPassed('time set') else TestPassed('time refused') end\n"
                         "if NetworkUI_SetKillLimit('7') then TestPassed('kills set') else TestPassed('kills refused') end\n";
    // Run before anything of the network exists; both limits have to be refused without harm.
    std::string report = RunScript("limits.lua", limits);
    EXPECT_NE(report.find("PASS:</b> time refused<br>"), std::string::npos) << "no network UI";
    ngMarshallingRegistrar::Initialise();
    {
        // Has a scope of its own so that the system is gone before the marshalling registrar is
        // shut down below.
        ngSystem system;
        const ngPropertyIntValue limitDefault(10);
        // Only the time limit is registered. The kill limit has no property to set, which is why
        // the script's second call has to be refused.
        ngPropertyManager::GetInstance()->AddGameDetailsProperty({"IDS_time_limit", ngPropertyKind_Integer, &limitDefault});
        system.Start(16, 15);
        ngLobby* lobby = system.GetActiveLobby();
        ASSERT_NE(lobby, nullptr);
        // The lobby's values are emptied and built again from the registered properties, so they
        // hold the time limit with its default of 10. The 15 found later can then only come from
        // the script.
        lobby->GetGameDetails().m_values.Clear();
        ngPropertyManager::GetInstance()->CreateGameDetailsValues(lobby->GetGameDetails().m_values);
        ngUiManager* ui = ngUiManager::CreateInstance();
        ui->CreateFlow(false, "/global/ui/network/lan");
        auto* flow = static_cast<ngUiLanFlow*>(ui->GetFlow());
        // The login page needs these two elements, as the script's name and password are shown in
        // fields 1000 and 1001.
        flow->GetPageData(ngUiPageID_Login).FieldItems.push_back({1000, ngUiFieldType_String, "name", "", {}});
        flow->GetPageData(ngUiPageID_Login).FieldItems.push_back({1001, ngUiFieldType_Password, "password", "", {}});
        flow->ExecuteAction(ngUiActionID_PlayOnline);
        flow->ExecuteAction(ngUiActionID_Select);
        ASSERT_EQ(flow->GetCurrentPageId(), ngUiPageID_Login);
        // The first script ended its report, so the framework is replaced. The log capture below
        // starts before the login script, which lets the password check cover everything that
        // script logs.
        TearDown();
        SetUp();
        twLogCapture log;
        report = RunScript("login.lua", "if NetworkUI_SetLoginDetails('Pilot', 'sesame') then TestPassed('signed in') end\n" +
                                            std::string(limits));
        EXPECT_NE(report.find("PASS:</b> signed in<br>"), std::string::npos) << report;
        EXPECT_NE(report.find("PASS:</b> time set<br>"), std::string::npos) << report;
        EXPECT_NE(report.find("PASS:</b> kills refused<br>"), std::string::npos) << "no such property";
        EXPECT_EQ(lobby->GetGameDetails().m_values.FindValue("IDS_time_limit")->GetAsInt(), 15);
        const ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
        ASSERT_NE(accounts, nullptr);
        // No account was stored before, so the login has to create one and then use it, leaving
        // exactly one.
        EXPECT_EQ(accounts->GetAccountCount(), 1);
        EXPECT_STREQ(accounts->GetAccount(0)->GetUserName().c_str(), "Pilot");
        EXPECT_TRUE(accounts->GetUser(0)->IsSignedIn());
        EXPECT_STREQ(ui->GetFieldValue(1000).c_str(), "Pilot");
        EXPECT_STREQ(ui->GetFieldValue(1001).c_str(), "sesame");
        EXPECT_EQ(log.Text().find("sesame"), std::string::npos) << "the password is never logged";
        // Taken down in reverse order of creation: the user interface first, then the network
        // system it works on, then the registrar.
        ui->Shutdown();
        ngUiManager::DestroyInstance();
        system.Shutdown();
    }
    ngMarshallingRegistrar::Shutdown();
}

TEST_F(coTestFrameworkTest, NetworkErrorsAreSeenAndResolvedThroughTheSystemManager)
{
    // A listener that claims everything, so that errors stay raised until resolved.
    struct Claimer : ngErrorListener
    {
        void OnErrorRaised(ngError& error) override { error.Claim(); }
    } claimer;
    ngErrorManager manager;
    manager.AddListener(&claimer);
    // Two errors are raised so that the single resolve call in the script can be seen to clear
    // more than one.
    manager.PostErrorId(39);
    manager.PostErrorId(25);
    // Scripts find errors through this pointer. It refers to a local object, so it has to be set
    // back to null before the test returns.
    ngErrorManager::SetSystemManager(&manager);
    const std::string report =
        RunScript("errors.lua", "if Network_AreErrorsActive() then TestPassed('active') end\n"
                                "Network_ResolveErrors(3, 3)\n"
                                "if not Network_AreErrorsActive() then TestPassed('resolved') end\n");
    ngErrorManager::SetSystemManager(nullptr);
    manager.RemoveListener(&claimer);
    EXPECT_NE(report.find("PASS:</b> active<br>"), std::string::npos);
    EXPECT_NE(report.find("PASS:</b> resolved<br>"), std::string::npos);
    EXPECT_FALSE(manager.HasErrors());
}

// Besides the two game states, CancelLobby also counts as entered, while LobbyEnded does not yet.
// Returning to Initialised at the end makes the answer false again, so it follows the current
// state and is not remembered.
TEST_F(coTestFrameworkTest, HasEnteredGameFlowOnceTheLobbyIsPastItsEnd)
{
    const char* script = "if NetworkUI_HasEnteredGameFlow() then TestPassed('in game') else TestPassed('not yet') end\n";
    EXPECT_NE(RunScript("flow.lua", script).find("PASS:</b> not yet<br>"), std::string::npos) << "no network system";
    ngMarshallingRegistrar::Initialise();
    ngSystem system;
    system.Start(16, 15);
    ngLobby* lobby = system.GetActiveLobby();
    ASSERT_NE(lobby, nullptr);
    const struct
    {
        int32_t state;
        bool entered;
    } cases[] = {{ngLobbyState_InLobby, false},     {ngLobbyState_LobbyEnded, false}, {ngLobbyState_GameStarting, true},
                 {ngLobbyState_GamePlaying, true},  {ngLobbyState_CancelLobby, true}, {ngLobbyState_Initialised, false}};
    for (const auto& c : cases)
    {
        // Queuing alone does not change the state; the update carries it out, and the assertion
        // makes sure the script sees the intended one.
        lobby->QueueState(c.state);
        lobby->Update();
        ASSERT_EQ(lobby->GetCurrentState(), c.state);
        TearDown();
        SetUp();
        const std::string report = RunScript("flow.lua", script);
        EXPECT_NE(report.find(c.entered ? "PASS:</b> in game<br>" : "PASS:</b> not yet<br>"), std::string::npos)
            << ngLobby::GetStateName(c.state);
    }
    system.Shutdown();
}

// The count is read before and after leaving, first without a network system, where both are 0 and
// the exit does nothing, then with two players in a running game.
TEST_F(coTestFrameworkTest, ConnectedPlayersAndLeavingTheNetworkGame)
{
    const char* script = "TestPassed('players ' .. Network_GetConnectedPlayerCount())\n"
                         "Network_Exit()\n"
                         "TestPassed('after exit ' .. Network_GetConnectedPlayerCount())\n";
    std::string report = RunScript("exit.lua", script);
    EXPECT_NE(report.find("PASS:</b> players 0<br>"), std::string::npos) << "no network system";
    EXPECT_NE(report.find("PASS:</b> after exit 0<br>"), std::string::npos);
    ngMarshallingRegistrar::Initialise();
    ngSystem system;
    system.Start(16, 15);
    system.PollStartup();
    ngLobby* lobby = system.GetActiveLobby();
    lobby->QueueState(ngLobbyState_GamePlaying);
    lobby->Update();
    system.GetPlayerManager()->AddPlayer(0, 1, 0, "one");
    system.GetPlayerManager()->AddPlayer(1, 2, 0, "two");
    TearDown();
    SetUp();
    report = RunScript("exit.lua", script);
    EXPECT_NE(report.find("PASS:</b> players 2<br>"), std::string::npos) << report;
    EXPECT_NE(report.find("PASS:</b> after exit 0<br>"), std::string::npos) << report;
    // Leaving takes the lobby back to its initial state by the time the script has ended, with no
    // further update from the test.
    EXPECT_EQ(lobby->GetCurrentState(), ngLobbyState_Initialised);
    system.Shutdown();
}

namespace
{
// Stands in for the interface scan and reports one managed adapter. It writes nothing when there
// is no room and returns how many entries it filled.
int OneManagedInterface(rudpInterface* out, int capacity)
{
    if (capacity < 1)
        return 0;
    out[0] = rudpInterface();
    std::snprintf(out[0].adapterName, sizeof(out[0].adapterName), "eth0");
    out[0].connectivityType = RUDP_CONNECTIVITY_MANAGED;
    return 1;
}

const char* const kNetworkScript = "if Network_IsEthernetConnected() then TestPassed('ethernet') end\n"
                                  "TestPassed('connections ' .. Network_GetActiveConnectionCount())\n";
}  // namespace

TEST_F(coTestFrameworkTest, NetworkFunctionsWithoutTheTransport)
{
    // Neither the transport's start-up nor a transport interface: not connected, no connections.
    const std::string report = RunScript("network.lua", kNetworkScript);
    // The script writes this line only on a true answer, so its absence means false. The
    // connections line that follows proves the script got past the call.
    EXPECT_EQ(report.find("PASS:</b> ethernet<br>"), std::string::npos);
    EXPECT_NE(report.find("PASS:</b> connections 0<br>"), std::string::npos);
}

TEST_F(coTestFrameworkTest, NetworkFunctionsReadTheTransport)
{
    // Started with a managed interface, and a transport whose host is connecting to one peer.
    rudp_set_interface_scan(OneManagedInterface);
    ASSERT_EQ(rudp_initialize(), 0);
    std::string report;
    {
        // The transport must be destroyed before rudp_deinitialize, hence the scope; the script
        // runs inside it because the connection count is read from the live transport.
        ngRudpInterface transport;
        {
            // The options restrict the host to the loopback address and are needed only while it
            // starts.
            twScopedEnvironment loopbackOnly({"/opt/tw/tarnwing", "-serve", "-hostip", "127.0.0.1"});
            ASSERT_EQ(transport.StartHost(0, 0x20090729u), 0);
        }
        RudpAddress nobody = {};
        nobody.host = htonl(INADDR_LOOPBACK);
        nobody.port = 9;
        // The connection is merely under way, since nothing here answers it, yet the script must
        // already count it as one.
        ASSERT_EQ(transport.ConnectToAddress(nobody), 1);
        report = RunScript("network.lua", kNetworkScript);
    }
    rudp_deinitialize();
    // Removes the fake scan so that later tests do not find this adapter.
    rudp_set_interface_scan(nullptr);
    EXPECT_NE(report.find("PASS:</b> ethernet<br>"), std::string::npos) << report;
    EXPECT_NE(report.find("PASS:</b> connections 1<br>"), std::string::npos) << report;
}

// The fatal error ends the process, so it runs in the child made by EXPECT_EXIT and this test
// process lives on.
TEST_F(coTestFrameworkTest, AFatalErrorDuringATestClosesTheReportAndExitsOne)
{
    EXPECT_EXIT(
        {
            Framework().InstallHooks();
            crDebug_FatalError("engine broke: %d", 7);
        },
        ::testing::ExitedWithCode(1), "");
    // Read directly from disk, because the child has already ended the report; calling Finish
    // would end it again from this process.
    const std::string report = ReadText(m_path);
    EXPECT_NE(report.find("FAIL: (P1)</b><b> FATAL ERROR</b>"), std::string::npos);
    EXPECT_NE(report.find("<p><h3><b>engine broke: 7</b></h3></p>"), std::string::npos);
    EXPECT_NE(report.find("TEST EXECUTION FAILED - DO NOT SUBMIT!!!"), std::string::npos);
    EXPECT_NE(report.find("</html>\r\n"), std::string::npos);
}

TEST_F(coTestFrameworkTest, UpdateForRunsTheExactFrameCountForTheTimeStep)
{
    struct Case
    {
        float seconds, step, scale;
        uint32_t frames;
    };
    // The count is the time divided by step times scale: 2 seconds at 1/30 and scale 2 give 30
    // frames. A time shorter than one frame, 0.01, still gives 1, and so does a step of 0, which
    // must not be divided by.
    const Case cases[] = {
        {1.0f, 1.0f / 30.0f, 1.0f, 30}, {1.0f, 1.0f / 60.0f, 1.0f, 60}, {0.01f, 1.0f / 30.0f, 1.0f, 1},
        {2.0f, 1.0f / 30.0f, 2.0f, 30}, {0.1f, 1.0f / 30.0f, 1.0f, 3},  {1.0f, 0.0f, 1.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(coTestFramework_FramesFor(c.seconds, c.step, c.scale), c.frames) << c.seconds << " " << c.step;

    // A pump that reports quit runs no frame at all.
    static int frames = 0;
    // Cleared first, so callbacks not set here, such as isQuitting, are empty and UpdateFor has to
    // do without them.
    coTestHost host = {};
    host.pump = [] { return false; };
    host.runFrame = [] { ++frames; };
    host.timeStep = 1.0f / 30.0f;
    host.simulationScale = 1.0f;
    Framework().SetHost(host);
    coTestFramework_UpdateFor(5.0f, true, "Quit", false);
    EXPECT_EQ(frames, 0);

    // With every frame rendered, the count follows the step, not the clock.
    static int pumps = 0;
    // Returns true every time, and counts its calls. The host is handed over again below so that
    // the framework takes the new pump.
    host.pump = [] { return ++pumps > 0; };
    Framework().SetHost(host);
    Framework().SetRenderAllFrames(true);
    coTestFramework_UpdateFor(1.0f, false, "UI", false);
    EXPECT_EQ(frames, 30);
    // One more than the frames, so the pump is also called once outside the frames. The frame
    // count of 30 holds because the quit run before added none.
    EXPECT_EQ(pumps, 31);
    // The interrupted run still closed its section with a summary.
    EXPECT_NE(Finish().find("No ERROR messages logged (Quit)"), std::string::npos);
}

// The played frames' times: the frames of a reported section count (their processor time, not
// their waits), a UI section's do not; the report's end logs them.
TEST_F(coTestFrameworkTest, PlayedFramesAreTimedAndLoggedAtTheReportsEnd)
{
    static int frames = 0;
    coTestHost host = {};
    host.pump = [] { return true; };
    // Each frame works 2 ms of processor time, then waits 5 ms (not counted).
    host.runFrame = [] {
        ++frames;
        // Spins on the thread's processor time, so each frame costs at least 2 ms of work however
        // the machine schedules it. The sleep afterwards adds to the wall clock only.
        const double start = crTime_GetThreadMilliseconds();
        while (crTime_GetThreadMilliseconds() - start < 2.0)
        {
        }
        usleep(5000);
    };
    host.timeStep = 1.0f / 30.0f;
    host.simulationScale = 1.0f;
    Framework().SetHost(host);
    Framework().SetRenderAllFrames(true);
    coTestFramework_UpdateFor(0.1f, false, "UI", false);
    EXPECT_EQ(frames, 3);
    // The three frames ran, but with the second argument false they are not timed.
    EXPECT_EQ(Framework().GetFrameCount(), 0u);
    // On the wall clock's pace: a frame every 33 ms.
    Framework().SetRenderAllFrames(false);
    coTestFramework_UpdateFor(0.3f, true, "Running", false);
    // On the clock's pace the number is not fixed: about 9 at best, fewer on a slow machine. The
    // actual count is therefore taken from the hook, less the 3 frames of the first section.
    const uint32_t played = uint32_t(frames - 3);
    EXPECT_GE(played, 3u);
    EXPECT_EQ(Framework().GetFrameCount(), played);
    EXPECT_GE(Framework().GetMeanFrameMilliseconds(), 2.0);
    EXPECT_GE(Framework().GetLargestFrameMilliseconds(), Framework().GetMeanFrameMilliseconds());
    // Work and wait together come to at least 7 ms, so a mean below 6 shows that the sleep was not
    // counted.
    EXPECT_LT(Framework().GetMeanFrameMilliseconds(), 6.0) << "the waits are left out";
    // Started before Finish, because the frame time line is logged when the report ends.
    twLogCapture log;
    Finish();
    EXPECT_NE(log.Text().find("Frame time: " + std::to_string(played) + " played frames, mean "), std::string::npos)
        << log.Text();
}

// "SkipCutscene" skips the running sequence as the manager's skip does; without a manager or a
// running sequence it does nothing.
TEST_F(coTestFrameworkTest, SkipCutsceneSkipsTheRunningSequence)
{
    const char* script = "SkipCutscene()\nTestPassed('skip')\n";
    // No cutscene manager exists yet; the script has to get past the skip and report.
    EXPECT_NE(RunScript("nomanager.lua", script).find("PASS:</b> skip<br>"), std::string::npos);

    for (const bool running : {false, true})
    {
        SCOPED_TRACE(running ? "running" : "idle");
        // Done by hand so that each pass gets a new framework and an open report, just as TearDown
        // and SetUp would do.
        Framework().UninstallHooks();
        coTestFramework::DestroyInstance();
        SetUp();
        csCutsceneManager manager;
        sequenceData sequence;
        csSeqKeyframe keyframe;
        // Puts the last keyframe at 20, beyond the skip target of 12.5, so the jump lands inside
        // the sequence.
        keyframe.startTime = 20.0f;
        sequence.Keyframes.push_back(keyframe);
        sequence.SkipToTime = 12.5f;
        manager.AddSequence(&sequence, "intro");
        if (running)
        {
            ASSERT_TRUE(manager.TriggerSequence("intro", 1, false, 0, nullptr, 0));
        }
        const std::string report = RunScript("skip.lua", script);
        EXPECT_NE(report.find("PASS:</b> skip<br>"), std::string::npos);
        // The idle pass has a registered sequence that was never triggered: the skip must leave no
        // mark and the time stays at 0.
        EXPECT_EQ(manager.WasSkipped(), running);
        EXPECT_EQ(manager.GetExecutor().sequenceTime, running ? 12.5f : 0.0f);
    }
}

TEST_F(coTestFrameworkTest, AQuittingGameEndsTheScriptInsideUpdateFor)
{
    static int frames = 0;
    static bool quitting = false;
    coTestHost host = {};
    // Increments, compares, then stores: the flag turns true during the third frame. UpdateFor(1)
    // would otherwise run 30 frames.
    host.runFrame = [] { quitting = ++frames == 3; };
    host.isQuitting = [] { return quitting; };
    host.timeStep = 1.0f / 30.0f;
    host.simulationScale = 1.0f;
    Framework().SetHost(host);
    Framework().SetRenderAllFrames(true);
    const std::string report = RunScript("quit.lua", "UpdateFor(1)\nTestPassed('not reached')\n");
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(report.find("not reached"), std::string::npos);
    EXPECT_NE(report.find("FAIL: (P1)</b><b> Error running script at line 1: "), std::string::npos) << report;
}

TEST_F(coTestFrameworkTest, LaunchedInstancesAreWaitedForKilledAfterTheLimitAndTheirReportRead)
{
    // The text after -c has to reach the shell as one argument. The shell puts its own process
    // number in the file name, and that is how the report belonging to a launched instance is
    // found.
    const int32_t passing = coTestFramework_LaunchProgram(
        "/bin/sh", "-c \"echo 'TEST EXECUTION PASSED - OK TO SUBMIT' > TestReport_w32_$$.txt\"");
    ASSERT_GT(passing, 0);
    EXPECT_TRUE(coTestFramework_WaitForInstanceResult(passing, 60000));

    const int32_t failing = coTestFramework_LaunchProgram(
        "/bin/sh", "-c \"echo 'TEST EXECUTION FAILED - DO NOT SUBMIT!!!' > TestReport_w32_$$.txt\"");
    ASSERT_GT(failing, 0);
    // The shell itself exits normally here as well, so the result comes from the report's verdict
    // and not from the exit status.
    EXPECT_FALSE(coTestFramework_WaitForInstanceResult(failing, 60000));

    // Outlives its limit by far, so the wait has to kill it and return false.
    const int32_t hanging = coTestFramework_LaunchProgram("/bin/sleep", "600");
    ASSERT_GT(hanging, 0);
    EXPECT_FALSE(coTestFramework_WaitForInstanceResult(hanging, 100));
    // Collected: no zombie is left behind.
    EXPECT_EQ(waitpid(hanging, nullptr, WNOHANG), -1);
    // Must directly follow waitpid, before another call can change errno.
    EXPECT_EQ(errno, ECHILD);
    EXPECT_NE(Finish().find("Terminated client process for taking too long to exit.<br>\r\n"), std::string::npos);

    // A program that cannot be started gives -1 rather than a process number.
    EXPECT_EQ(coTestFramework_LaunchProgram("/no/such/program", ""), -1);
}

// Fixes the checker's exit statuses: 0 for a green report, 1 for a red or unfinished one, 2 for a
// file that does not exist.
TEST_F(coTestFrameworkTest, TheCheckerFailsRedAndUnfinishedReports)
{
    const char* source = getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string checker = std::string(source) + "/scripts/check_test_report.sh ";
    Framework().WriteFailure("bad", 1);
    Finish();
    EXPECT_EQ(WEXITSTATUS(system((checker + m_path + " 2>/dev/null").c_str())), 1);

    ASSERT_TRUE(Framework().BeginReport("green.html"));
    Framework().WritePass("ok");
    // Copied while the report is still open, so it has a passing line but neither verdict nor
    // closing tags, as after a crash.
    WriteText("unfinished.html", ReadText("green.html"));
    // The new instance starts without the earlier priority 1 failure, so the report written next
    // can turn out green.
    coTestFramework::DestroyInstance();
    coTestFramework::CreateInstance();
    ASSERT_TRUE(Framework().BeginReport("green.html"));
    Framework().EndReport();
    EXPECT_EQ(WEXITSTATUS(system((checker + "green.html >/dev/null").c_str())), 0);
    EXPECT_EQ(WEXITSTATUS(system((checker + "unfinished.html 2>/dev/null").c_str())), 1);
    EXPECT_EQ(WEXITSTATUS(system((checker + "absent.html 2>/dev/null").c_str())), 2);
}

// A value that begins with "-" is the next option rather than a script name, so it selects the
// default script, as do an empty and a null value.
TEST(coTestFrameworkScript, AutotestValueNamesTheScript)
{
    EXPECT_STREQ(coTestFramework_ScriptPath("smoke").c_str(), "testscripts/smoke.lua");
    EXPECT_STREQ(coTestFramework_ScriptPath("-renderAllFrames").c_str(), "testscripts/default.lua");
    EXPECT_STREQ(coTestFramework_ScriptPath("").c_str(), "testscripts/default.lua");
    EXPECT_STREQ(coTestFramework_ScriptPath(nullptr).c_str(), "testscripts/default.lua");
}
