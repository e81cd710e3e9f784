// Two game processes online on 127.0.0.1 against twkitserver, which the test starts: each has its
// own data and configuration folders, "network.ini" naming the server, and its own fixture
// account, which its autotest types on the login page ("-onlinename", "-onlinepassword": the game
// logs its arguments with a password option's value hidden). The host's autotest
// (testscripts/online_host.lua) creates a match of the network demo dogfight and waits
// in the lobby; once its lobby hosts, the joiner's (online_join.lua) finds it by quick match and
// joins. Both lobbies reach InLobby over the game's transport, each machine's voice controller
// taking the other's player as a talker and each "microphone" a looped tone ("-voicecapture
// tone"), whose voice the other machine receives and mixes; the host starts, both play the mission
// to its end (either end) with one network "State hash", both play again from the debriefing (the
// host creates the next game, the joiner finds and joins it, both lobbies InLobby again), the
// joiner leaves, the host cancels and both exit 0 with every pool empty. Neither log holds a
// password or the server's access key. The match is ranked
// ("-matchkind ranked"): each machine hands its players' leaderboard rows to the kit at the
// mission's end and its ranked end sends them, and the rows the server recorded (its
// --rows-file) are the ones each machine's own statistics table gives. After the match a third
// machine, on the headless GL device, logs in with the host's account and opens the statistics
// (testscripts/online_stats.lua): it steps the pages to the match's own leaderboard and plane
// class, and its leaderboard screen shows both players' rows as the server keeps them, read by
// OCR from the screen's frames. The same match played as a LAN game
// writes no leaderboard row.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "MM_OnlineMatch.h"
#include "TW_KitServer.h"
#include "TW_KitServerRows.h"
#include "TW_ProcessTestSupport.h"
#include "TW_ScreenWords.h"
#include "TW_TestSupport.h"

namespace mmOnlineGameProcessesTest
{
using namespace mmOnlineMatch;

// One machine's run on 127.0.0.1, its "microphone" the looped tone.
std::string OnlineCommand(const std::string& role, const std::string& script, const std::string& account,
                          const std::string& password, int serverPort, const std::string& extra,
                          const char* device = "null")
{
    return MachineCommand(role, {}, script, account, password, "127.0.0.1", serverPort, "-voicecapture tone" + extra,
                          kMatchSeconds, device);
}

// The picture of the leaderboard screen's frame written after it showed `rows` rows of
// `leaderboard` and `planeClass` last, as a path in the machine's folder; empty when it wrote none.
std::string ShownRowsFrame(const std::string& role, const std::string& output, int leaderboard, int planeClass, int rows)
{
    const std::string shown = "mmLeaderboardScreen - leaderboard " + std::to_string(leaderboard) + ", plane class " +
                              std::to_string(planeClass) + ": " + std::to_string(rows) + " row(s) shown";
    const size_t at = output.rfind(shown);
    if (at == std::string::npos)
        return "";
    const std::string mark = " of frontend/mp_leaderboard.qla written to \"";
    const size_t written = output.find(mark, at);
    if (written == std::string::npos)
        return "";
    const size_t start = written + mark.size();
    return role + "/" + output.substr(start, output.find('"', start) - start);
}

// The words OCR reads in a box of a 1280 x 720 picture ("" and a failure when it cannot).
std::string WordsIn(const std::string& png, twScreenBox box)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr)
    {
        ADD_FAILURE() << "cannot read " << png;
        return "";
    }
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    std::string error;
    const std::string read = twReadScreenWords(pixels, width, height, box, 2, "eng", error);
    stbi_image_free(pixels);
    EXPECT_EQ(error, "");
    return read;
}

// One frame of the leaderboard screen: its title, the headings and one line per player, each
// the player's cut name, then its values as `expected` (by cut name) gives them.
void ExpectTheFrameShowsTheRows(const std::string& frame, const std::string& title,
                                std::map<std::string, std::string> expected)
{
    SCOPED_TRACE(frame);
    {
        const std::string read = WordsIn(frame, {150, 88, 840, 168});
        EXPECT_TRUE(twScreenWordsMatch(read, title)) << "read \"" << read << "\"";
        const std::string heading = WordsIn(frame, {150, 164, 1180, 220});
        EXPECT_TRUE(twScreenWordsMatch(heading, "Player Kills Deaths Assists Time flying"))
            << "read \"" << heading << "\"";
    }
    // The rows in the server's order: each line names its player, then that player's values. A
    // five-letter cut name is where OCR slips most ("wingl" has read "wind!"), so a line's player is
    // the nearer of the two names, within two letters; its values must read as they are.
    const size_t lines = expected.size();
    for (size_t line = 0; line < lines; ++line)
    {
        SCOPED_TRACE(line);
        const int top = 244 + 56 * int(line);
        const std::string read = WordsIn(frame, {150, top, 1180, top + 60});
        std::vector<std::string> words = twScreenWordsDetail::Words(read);
        ASSERT_FALSE(words.empty()) << "nothing read on the line";
        auto found = expected.end();
        size_t nearest = 3;
        for (auto it = expected.begin(); it != expected.end(); ++it)
        {
            const size_t distance = twScreenWordsDetail::Distance(words[0], it->first);
            if (distance < nearest)
            {
                nearest = distance;
                found = it;
            }
        }
        ASSERT_NE(found, expected.end()) << "read \"" << read << "\"";
        words.erase(words.begin());
        std::string values;
        for (const std::string& word : words)
            values += word + " ";
        EXPECT_TRUE(twScreenWordsMatch(values, found->second))
            << "\"" << found->first << " " << found->second << "\", read \"" << read << "\"";
        expected.erase(found);
    }
}

// Each player's cells of one block of the recorded rows (the totals at 5, class k's at 9 + 4k):
// kills, deaths, assists and the minutes flown as "M:00", by the player's name cut to five
// characters, as the kit's page gives it.
std::map<std::string, std::string> CellsOfBlock(const twKitServer::RowSubmission& rows, size_t first)
{
    std::map<std::string, std::string> cells;
    for (const twKitServer::RecordedRow& row : rows.rows)
    {
        EXPECT_EQ(row.values.size(), 37u);
        if (row.values.size() < first + 4)
            continue;
        const char* account = row.player == 1000 ? "wingleader" : "tailgunner";
        char text[128];
        std::snprintf(text, sizeof(text), "%.0f %.0f %.0f %.0f:00", double(row.values[first]),
                      double(row.values[first + 1]), double(row.values[first + 2]), double(row.values[first + 3]));
        cells[std::string(account).substr(0, 5)] = text;
    }
    EXPECT_EQ(cells.size(), 2u);
    return cells;
}

// After a ranked match: a third machine logs in with the host's account, opens the statistics
// (they open on leaderboard 11) and presses Right until they show the match's own leaderboard, 21
// (the demo dogfight is a team dogfight), then Down to the plane class whose block the match's
// rows fill (the first class for a pack without a block). Its leaderboard screen (at 1280 x 720, the movie's own size: the digits of a smaller
// frame misread) shows each player's row as the server keeps it under "Team Dogfight - All
// planes", then the class's block under the class's name.
void ExpectTheLeaderboardScreenShowsTheRows(const twKitServer::RowsFile& recorded, int serverPort)
{
    std::vector<twKitServer::RowSubmission> submissions;
    ASSERT_TRUE(recorded.Read(submissions));
    ASSERT_FALSE(submissions.empty());
    const twKitServer::RowSubmission* serverRows = twKitServer::RowsOf(submissions, submissions[0].game, 1000);
    ASSERT_NE(serverRows, nullptr);
    ASSERT_FALSE(serverRows->rows.empty());
    // The class block the match's plane pack fills; the first class's (zeros) for a pack the
    // leaderboards do not know, as the demo's.
    const int block = std::max(FilledBlock(serverRows->rows[0].values), 0);
    const std::string options = " -statsseconds 8 -statsleaderboard 21 -statsplaneclass " + std::to_string(block + 1) +
                                " -width 1280 -height 720 -screenshotscreens -screenshotdir shots -screenshotsettle 3";
    std::filesystem::create_directories("viewer/shots");
    const std::string view = OnlineCommand("viewer", "online_stats", "wingleader", kHostPassword, serverPort, options,
                                           "headless");
    ASSERT_NE(std::system(view.c_str()), -1);
    const Machine viewer = ReadMachine("viewer");
    TW_SKIP_WITHOUT_HEADLESS_GL(viewer.output, Tail(viewer.output));
    ASSERT_EQ(viewer.status, "0\n") << Tail(viewer.output);
    EXPECT_NE(viewer.report.find("The player opened the online statistics and stayed on them"), std::string::npos)
        << Tail(viewer.report) << Tail(viewer.output);
    EXPECT_NE(viewer.output.find("online_stats - leaderboard 21 shown"), std::string::npos) << Tail(viewer.output);
    EXPECT_EQ(viewer.output.find(kHostPassword), std::string::npos) << "no password in the log";
    EXPECT_EQ(viewer.output.find("No method '"), std::string::npos) << "the movie finds the screen's functions";
    EXPECT_EQ(twLeftInAPool(viewer.output), "") << Tail(viewer.output);
    const std::string totals = ShownRowsFrame("viewer", viewer.output, 21, 0, 2);
    ASSERT_FALSE(totals.empty()) << "no frame of the leaderboard screen with both rows of 21\n" << Tail(viewer.output);
    ExpectTheFrameShowsTheRows(totals, "Team Dogfight All planes", CellsOfBlock(*serverRows, 5));
    EXPECT_NE(viewer.output.find("online_stats - plane class " + std::to_string(block + 1) + " shown"),
              std::string::npos);
    static const char* const classNames[7] = {"Rookie class", "Pilot class", "Veteran class (RAF)",
                                              "Veteran class (USAAF)", "Speed pack", "Rocket pack 1", "Rocket pack 2"};
    const std::string planeClass = ShownRowsFrame("viewer", viewer.output, 21, block + 1, 2);
    ASSERT_FALSE(planeClass.empty()) << "no frame of plane class " << block + 1 << "\n" << Tail(viewer.output);
    ExpectTheFrameShowsTheRows(planeClass, std::string("Team Dogfight ") + classNames[block],
                               CellsOfBlock(*serverRows, 9 + 4 * size_t(block)));
}

TEST(MatchMakingOnlineGame, TwoGamesMeetThroughTheKitServerAndPlayTheMatchToItsEnd)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside, "MatchMakingOnlineGame", {"host", "joiner", "viewer"});
    twKitServer::RowsFile recorded;
    ASSERT_FALSE(recorded.GetPath().empty());
    twKitServer::KitServer server({"--accounts", AccountsFile(), "--access-key", kAccessKey, "--rows-file",
                                   recorded.GetPath()});
    ASSERT_TRUE(server.IsReady());
    // The joiner starts once the host's lobby hosts (at most two minutes of looking). Both play in
    // real time, as the LAN match's machines do (the host with one job worker, the joiner with four
    // and the recorded flight of the demo's joiner): each machine's mission clock is its own, and
    // frames run as fast as they go put the host's mission timer minutes ahead of the joiner's.
    const std::string recording = SourceFile("data/recordings/mp_demo_join.txt");
    const std::string command =
        "(" + OnlineCommand("host", "online_host", "wingleader", kHostPassword, server.GetPort(),
                       " -jobWorkers 1 -matchkind ranked") +
        " & (for i in $(seq 1200); do grep -q 'CreatingGame => ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; " +
        OnlineCommand("joiner", "online_join", "tailgunner", kJoinerPassword, server.GetPort(),
                      " -jobWorkers 4 -matchkind ranked -inputReplay " + recording) +
        ") ; wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    ASSERT_EQ(host.status, "0\n") << Tail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << Tail(joiner.output);
    EXPECT_NE(host.report.find("The host created the online match, started it, played it to its end and hosted the next"),
              std::string::npos)
        << Tail(host.report) << Tail(host.output);
    EXPECT_NE(joiner.report.find(
                  "The joiner found the online match by quick match, joined it, played it to its end and joined the next"),
              std::string::npos)
        << Tail(joiner.report) << Tail(joiner.output);
    const std::string transition = "ngOstrelLobby performing state transition ngLobbyState_";
    EXPECT_EQ(twFirstMissingInOrder(host.output, {kVoiceAttached, "meNetworkUpdateFocusObject - network UI up on the online flow",
                                         transition + "Initialised => ngLobbyState_CreatingGame",
                                         transition + "CreatingGame => ngLobbyState_InLobby", kRemoteTalker,
                                         transition + "InLobby => ngLobbyState_GameStarting",
                                         transition + "GameStarting => ngLobbyState_GamePlaying",
                                         "meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                         kMissionEnd, "State hash: ",
                                         transition + "GamePlaying => ngLobbyState_CancelLobby",
                                         transition + "CancelLobby => ngLobbyState_Initialised",
                                         // Play Again: the next game, created from the debriefing (a
                                         // joiner that comes and goes within a slow update may leave
                                         // before its talker is registered).
                                         transition + "Initialised => ngLobbyState_CreatingGame",
                                         transition + "CreatingGame => ngLobbyState_InLobby",
                                         transition + "InLobby => ngLobbyState_CancelLobby",
                                         transition + "CancelLobby => ngLobbyState_Initialised", "coGameMain - shut down"}),
              "")
        << Tail(host.output);
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {"meNetworkUpdateFocusObject - network UI up on the online flow",
                                           transition + "Initialised => ngLobbyState_Connecting",
                                           transition + "Connecting => ngLobbyState_RetrievingGameInfo",
                                           transition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                           transition + "InLobby => ngLobbyState_GameStarting",
                                           transition + "GameStarting => ngLobbyState_GamePlaying",
                                           "meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                           kMissionEnd, "State hash: ",
                                           transition + "GamePlaying => ngLobbyState_CancelLobby",
                                           // Play Again: the host's next game, found and joined.
                                           transition + "Initialised => ngLobbyState_Connecting",
                                           transition + "Connecting => ngLobbyState_RetrievingGameInfo",
                                           transition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                           transition + "InLobby => ngLobbyState_CancelLobby",
                                           "coGameMain - shut down"}),
              "")
        << Tail(joiner.output);
    // Play Again from each debriefing (the match's lobby cancelled by the first machine to press
    // it): the host to its creating page, the joiner to its wait for the next game, then its join.
    EXPECT_EQ(twFirstMissingInOrder(host.output, {"State hash: ", "Executed action 27, with result 1", "Queue page CreatingGame",
                                         transition + "CreatingGame => ngLobbyState_InLobby"}),
              "")
        << Tail(host.output);
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {"State hash: ", "Executed action 27, with result 1", "Queue page PlayAgainJoin",
                                           "Queue page JoiningGame", transition + "RetrievingGameInfo => ngLobbyState_InLobby"}),
              "")
        << Tail(joiner.output);
    // One match: the same network hash on both.
    EXPECT_NE(NetworkHash(host.output), "");
    EXPECT_EQ(NetworkHash(joiner.output), NetworkHash(host.output));
    for (const Machine* machine : {&host, &joiner})
    {
        EXPECT_EQ(machine->report.find("(on page "), std::string::npos) << Tail(machine->report);
        ExpectCleanLog(machine->output);
    }
    ExpectVoiceBothWays(host.output, joiner.output);
    ExpectRankedRows(recorded, host.output, joiner.output);
    ExpectTheLeaderboardScreenShowsTheRows(recorded, server.GetPort());
    EXPECT_EQ(server.Stop(), 0);
}

// The same match as a LAN game (testscripts/lan_host.lua, lan_join.lua: the network demo
// dogfight, found by discovery on 127.0.0.1, played to its end, Play Again back to the lobby):
// no leaderboard is defined and no row is handed on or reported, whichever way the mission ends.
TEST(MatchMakingLanMatchEnd, TheSameMatchOnTheLanWritesNoLeaderboardRow)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside, "MatchMakingLanMatchEnd", {"host", "joiner"});
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    const std::string recording = SourceFile("data/recordings/mp_demo_join.txt");
    const auto lan = [&](const std::string& role, const std::string& options) {
        const std::string folder = std::filesystem::current_path().string() + "/" + role;
        std::filesystem::create_directories(folder);
        return "(cd " + folder + " && XDG_DATA_HOME=" + folder + "/data XDG_CONFIG_HOME=" + folder +
               "/config TW_GFX_DEVICE=null " + twTimeoutPrefix(kMatchSeconds) + twBinaryDir() +
               "/tarnwing -trace -disablesound -teamSeed 5 -networkmission mp_demo_dogfight -landiscovery 127.0.0.1:" + std::to_string(discovery) +
               options + " -dataroot " + twBinaryDir() + "/data > run.txt 2>&1; echo $? > status.txt)";
    };
    const std::string command =
        "(" + lan("host", " -autotest lan_host -jobWorkers 1 -lanPlayers 2") +
        " & (for i in $(seq 1200); do grep -q 'CreatingGame->ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; " +
        lan("joiner", " -autotest lan_join -jobWorkers 4 -inputReplay " + recording) + ") ; wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    ASSERT_EQ(host.status, "0\n") << Tail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << Tail(joiner.output);
    EXPECT_NE(host.report.find("The host created the LAN match, started it, played it to its end"), std::string::npos)
        << Tail(host.report) << Tail(host.output);
    EXPECT_NE(joiner.report.find("The joiner found the LAN match by discovery, joined it, played it to its end"),
              std::string::npos)
        << Tail(joiner.report) << Tail(joiner.output);
    EXPECT_NE(NetworkHash(host.output), "");
    EXPECT_EQ(NetworkHash(joiner.output), NetworkHash(host.output));
    for (const Machine* machine : {&host, &joiner})
    {
        EXPECT_EQ(twFirstMissingInOrder(machine->output, {"meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                                          kMissionEnd, "State hash: ", "coGameMain - shut down"}),
                  "")
            << Tail(machine->output);
        EXPECT_EQ(machine->output.find("muloLeaderboard"), std::string::npos)
            << "no leaderboard, row or play time on the LAN\n" << Tail(machine->output);
        EXPECT_EQ(twLeftInAPool(machine->output), "") << Tail(machine->output);
        EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << Tail(machine->output);
    }
}
} // namespace mmOnlineGameProcessesTest

namespace mmOnlineGameProcessesTest
{
// The third machine's account, beside the fixture's two (principal 1002): its line in the
// server's accounts file is the password's initial hash.
constexpr const char* kLatePassword = "Rudder-7b";
constexpr const char* kLateAccount = "rearguard 606d50b1a5f28bebe5b71be445644253\n";

// A third game joins the online match after it started: once the host has taken the first
// joiner into the mission it logs in, finds the game under way by quick match and joins it; the
// host admits it and tells it the game is starting, its lobby goes straight on into the game
// flow, it takes the host's initial control data and plays the mission to its end with the
// other two (one network hash on all three), and every machine exits 0.
TEST(MatchMakingOnlineGame, ALateJoinerFindsTheOnlineMatchUnderWayByQuickMatchAndPlays)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside, "MatchMakingOnlineLate", {"host", "joiner", "late"});
    const std::string accounts = std::filesystem::current_path().string() + "/accounts.txt";
    std::ofstream(accounts) << twReadFile(AccountsFile()) << kLateAccount;
    twKitServer::KitServer server({"--accounts", accounts, "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    const std::string recording = SourceFile("data/recordings/mp_demo_join.txt");
    const std::string waitFor = "; do grep -q '";
    const std::string command =
        "(" + OnlineCommand("host", "online_host", "wingleader", kHostPassword, server.GetPort(), " -jobWorkers 1") +
        " & (for i in $(seq 1200)" + waitFor + "CreatingGame => ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; " +
        OnlineCommand("joiner", "online_join", "tailgunner", kJoinerPassword, server.GetPort(),
                      " -jobWorkers 4 -inputReplay " + recording) +
        ") & (for i in $(seq 1800)" + waitFor + "Peer node 1 entered game via connection' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; " +
        OnlineCommand("late", "online_late", "rearguard", kLatePassword, server.GetPort(), " -jobWorkers 1") +
        ") ; wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    const Machine late = ReadMachine("late");
    for (const Machine* machine : {&host, &joiner, &late})
        ASSERT_EQ(machine->status, "0\n") << Tail(machine->output);
    EXPECT_NE(late.report.find("The late joiner found the online match under way by quick match, joined it and played it"),
              std::string::npos)
        << Tail(late.report) << Tail(late.output);
    EXPECT_NE(host.report.find("The host created the online match, started it, played it to its end and hosted the next"),
              std::string::npos)
        << Tail(host.report) << Tail(host.output);
    EXPECT_EQ(twFirstMissingInOrder(host.output, {kTransition + "GameStarting => ngLobbyState_GamePlaying",
                                                  "meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                                  "Peer node 1 entered game via connection",
                                                  "Telling peer node 2 the game is starting",
                                                  "Peer node 2 entered game via connection", kMissionEnd,
                                                  "State hash: ", "coGameMain - shut down"}),
              "")
        << Tail(host.output);
    EXPECT_EQ(twFirstMissingInOrder(late.output, {kTransition + "Initialised => ngLobbyState_Connecting",
                                                  kTransition + "Connecting => ngLobbyState_RetrievingGameInfo",
                                                  kTransition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                                  kTransition + "InLobby => ngLobbyState_GameStarting",
                                                  kTransition + "GameStarting => ngLobbyState_GamePlaying",
                                                  "meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                                  "aiNetworkController: the local player (slot", kMissionEnd, "State hash: ",
                                                  "coGameMain - shut down"}),
              "")
        << Tail(late.output);
    // The playing page asks for the host's control data before the mission loads.
    EXPECT_EQ(twFirstMissingInOrder(late.output, {kTransition + "InLobby => ngLobbyState_GameStarting",
                                                  "RequestAuthorityDataFromHost sending packet to host",
                                                  "meInGameFlowNode - loading mission <mp_demo_dogfight>"}),
              "")
        << Tail(late.output);
    // The first joiner sees the late one enter its game.
    EXPECT_NE(joiner.output.find("Peer node 2 entered game via connection"), std::string::npos) << Tail(joiner.output);
    // One match: the same network hash on all three.
    EXPECT_NE(NetworkHash(host.output), "");
    EXPECT_EQ(NetworkHash(joiner.output), NetworkHash(host.output));
    EXPECT_EQ(NetworkHash(late.output), NetworkHash(host.output));
    for (const Machine* machine : {&host, &joiner, &late})
    {
        EXPECT_EQ(machine->report.find("(on page "), std::string::npos) << Tail(machine->report);
        ExpectCleanLog(machine->output);
        EXPECT_EQ(machine->output.find(kLatePassword), std::string::npos) << "no password in the log";
    }
    EXPECT_EQ(server.Stop(), 0);
}
} // namespace mmOnlineGameProcessesTest

namespace mmOnlineGameProcessesTest
{
// Development runs (which "-netImpair" needs), their data still read from the build's folder.
constexpr const char* kDevelopment = " -serve 127.0.0.1 -forcecd";

// An online game that cannot be reached: the joiner finds the host's game by browsing (a quick
// match offers only hosts that answer its probe), but every datagram it sends to the host's
// transport is lost ("-netImpair dropport=<the host's port>"; the kit's own traffic goes
// through). Its join times out, the kit's error page says why ("Failed to join game session")
// and leaving it leads back to the multiplayer menu; the joiner exits 0. The host, left waiting
// for a second player, is ended by its time limit.
TEST(MatchMakingOnlineGame, AGameThatCannotBeReachedSaysWhyAndGoesBackToTheMultiplayerMenu)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside, "MatchMakingOnlineUnreachable", {"host", "joiner"});
    twKitServer::KitServer server({"--accounts", AccountsFile(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    // The host's transport port is in its log ("Host Created  0:<port>") once it hosts.
    const std::string command =
        "(" +
        MachineCommand("host", {}, "online_host", "wingleader", kHostPassword, "127.0.0.1", server.GetPort(),
                       std::string("-lobbyonly -jobWorkers 1") + kDevelopment, 90) +
        " & (for i in $(seq 1200); do grep -q 'CreatingGame => ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; port=$(sed -n 's/.*Host Created  0:\\([0-9]*\\).*/\\1/p' host/run.txt | head -n 1); " +
        MachineCommand("joiner", {}, "online_join_unreachable", "tailgunner", kJoinerPassword, "127.0.0.1",
                       server.GetPort(), std::string("-jobWorkers 1") + kDevelopment + " -netImpair dropport=$port", 120) +
        ") ; wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    ASSERT_EQ(joiner.status, "0\n") << Tail(joiner.output);
    EXPECT_NE(joiner.report.find(
                  "The joiner could not reach the game it found, was told why and went back to the multiplayer menu"),
              std::string::npos)
        << Tail(joiner.report) << Tail(joiner.output);
    EXPECT_NE(joiner.output.find("Network impairment: loss 0.000"), std::string::npos) << "the drop is in force";
    // The lobby's fall-back and the kit's error page come in the same update, in either order.
    const std::string timedOut = "ConnectingGameState_WaitingConnectionAcknowledge state timed out";
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {kTransition + "Initialised => ngLobbyState_BrowsingGames",
                                                    kTransition + "BrowsingGames => ngLobbyState_Connecting", timedOut,
                                                    "Ostrel raised an error with TextID 6026 (Error: Failed to join game session)",
                                                    "Queue page Error", "Queue page Multiplayer",
                                                    "coGameMain - shut down"}),
              "")
        << Tail(joiner.output);
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {timedOut, kTransition + "Connecting => ngLobbyState_CancelLobby"}), "")
        << Tail(joiner.output);
    EXPECT_EQ(joiner.output.find(kTransition + "RetrievingGameInfo"), std::string::npos) << "never connected";
    // The error dialog claimed the join's timeout; leaving the error page resolves it
    // (resolution 3) on the way to the multiplayer menu, so the run's leaving finds no error up.
    const std::string timeoutResolved = "(ngErrorID_GameJoinResult_JoinTimeout ), resolution 3";
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {"ngUiErrorDialog claiming error", timeoutResolved,
                                                    "Queue page Multiplayer"}),
              "")
        << Tail(joiner.output);
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {"Queue page Error", timeoutResolved}), "") << Tail(joiner.output);
    EXPECT_EQ(twCountOf(joiner.output, "Resolving ALL errors with resolution 3, then 2"), 1)
        << "the page's leaving alone, not the run's" << Tail(joiner.output);
    EXPECT_EQ(joiner.report.find("(on page "), std::string::npos) << Tail(joiner.report);
    ExpectCleanLog(joiner.output);
    // The host was ended by its limit: only its log's secrets are checked.
    EXPECT_EQ(host.output.find(kHostPassword), std::string::npos) << "no password in the log";
    EXPECT_EQ(host.output.find(kAccessKey), std::string::npos) << "nor the server's access key";
    EXPECT_EQ(server.Stop(), 0);
}
} // namespace mmOnlineGameProcessesTest
