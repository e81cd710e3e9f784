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
// --rows-file) are the ones each machine's own statistics table gives.

#include <gtest/gtest.h>

#include <string>

#include "MM_OnlineMatch.h"
#include "TW_KitServer.h"
#include "TW_KitServerRows.h"
#include "TW_TestSupport.h"

namespace mmOnlineGameProcessesTest
{
using namespace mmOnlineMatch;

// One machine's run on 127.0.0.1, its "microphone" the looped tone.
std::string OnlineCommand(const std::string& role, const std::string& script, const std::string& account,
                          const std::string& password, int serverPort, const std::string& extra)
{
    return MachineCommand(role, {}, script, account, password, "127.0.0.1", serverPort, "-voicecapture tone" + extra,
                          kMatchSeconds);
}

TEST(MatchMakingOnlineGame, TwoGamesMeetThroughTheKitServerAndPlayTheMatchToItsEnd)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside, "MatchMakingOnlineGame", {"host", "joiner"});
    twKitServer::RowsFile recorded;
    ASSERT_FALSE(recorded.GetPath().empty());
    twKitServer::KitServer server({"--accounts", AccountsFile(), "--access-key", kAccessKey, "--rows-file", recorded.GetPath()});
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
    EXPECT_EQ(server.Stop(), 0);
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
                                                  "OnReceiveInitialControlData called", kMissionEnd, "State hash: ",
                                                  "coGameMain - shut down"}),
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
    EXPECT_EQ(joiner.report.find("(on page "), std::string::npos) << Tail(joiner.report);
    ExpectCleanLog(joiner.output);
    // The host was ended by its limit: only its log's secrets are checked.
    EXPECT_EQ(host.output.find(kHostPassword), std::string::npos) << "no password in the log";
    EXPECT_EQ(host.output.find(kAccessKey), std::string::npos) << "nor the server's access key";
    EXPECT_EQ(server.Stop(), 0);
}
} // namespace mmOnlineGameProcessesTest
