// The online game between machines: twkitserver and two game processes, each in a network
// namespace of its own on one bridge (198.18.0.0/24, no route out; TW_NetworkNamespaces.h). The
// host's autotest (testscripts/online_host.lua) logs in, creates a game and waits in its lobby;
// the joiner's (online_join.lua) finds it by quick match and joins. With "-lobbyonly" both lobbies
// reach InLobby, the joiner leaves and the host after it: each side registers its public station
// URL (its address as the server saw it, type 2) and its local one (type 1) at its own address,
// and the joiner connects to the host's. Without it the two play the network demo dogfight to its
// end over the bridge, one network "State hash" on both, each machine's voice (its looped tone)
// heard by the other, the ranked rows the server recorded those of each machine's statistics,
// then Play Again into the host's next game, and both exit 0. Skipped, with the reason, where
// namespaces cannot be made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MM_OnlineMatch.h"
#include "TW_KitServer.h"
#include "TW_KitServerRows.h"
#include "TW_NetworkNamespaces.h"
#include "TW_TestSupport.h"

namespace mmOnlineNamespacesTest
{
using namespace mmOnlineMatch;

constexpr int kLobbySeconds = 240;

// The station URLs a machine registered ("RegisterLocalUrl() <url>" lines).
std::vector<std::string> RegisteredUrls(const std::string& output)
{
    std::vector<std::string> urls;
    const std::string marker = "RegisterLocalUrl() ";
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1))
    {
        const size_t begin = at + marker.size();
        urls.push_back(output.substr(begin, output.find('\n', begin) - begin));
    }
    return urls;
}

// Whether one of the URLs names the address and carries the type.
bool HasUrl(const std::vector<std::string>& urls, const std::string& address, int type)
{
    for (const std::string& url : urls)
        if (url.find(address) != std::string::npos && url.find("type=" + std::to_string(type)) != std::string::npos)
            return true;
    return false;
}

// The host and, once its lobby hosts (at most two minutes of looking), the joiner, each in its
// namespace, against the server at `server`.
std::string PairCommand(const std::vector<std::string>& host, const std::vector<std::string>& joiner,
                        const std::string& server, int port, const std::string& hostOptions,
                        const std::string& joinerOptions, int seconds)
{
    return "(" +
           MachineCommand("host", host, "online_host", "wingleader", kHostPassword, server, port, hostOptions, seconds) +
           " & (for i in $(seq 1200); do grep -q 'CreatingGame => ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
           "break; sleep 0.1; done; " +
           MachineCommand("joiner", joiner, "online_join", "tailgunner", kJoinerPassword, server, port, joinerOptions,
                          seconds) +
           ") ; wait)";
}

// The joiner's connect went to the host's address, 198.18.0.1, logged as the network-order word.
void ExpectConnectedToTheHost(const std::string& joiner)
{
    const size_t connect = joiner.find("EstablishPeerConnection() Address=[");
    ASSERT_NE(connect, std::string::npos) << Tail(joiner);
    const std::string connected = joiner.substr(connect, joiner.find('\n', connect) - connect);
    EXPECT_NE(connected.find("[10012c6:"), std::string::npos) << connected;
}

TEST(MatchMakingOnlineGame, TwoMachinesMeetThroughTheKitServerInNamespacesOfTheirOwn)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside, "MatchMakingOnlineNamespacesLobby", {"host", "joiner"});
    const std::string here = std::filesystem::current_path().string();
    twNetworkNamespaces namespaces("two" + std::to_string(getpid() % 100000), here + "/ip.log");
    if (!namespaces.IsAvailable())
        GTEST_SKIP() << twNetworkNamespaces::kUnavailable;
    const std::vector<std::string> hostMachine = namespaces.Machine(1);
    const std::vector<std::string> joinerMachine = namespaces.Machine(2);
    const std::vector<std::string> serverMachine = namespaces.Machine(3);
    ASSERT_TRUE(namespaces.IsReady()) << twReadFile("ip.log");
    const std::string serverAddress = twNetworkNamespaces::Address(3);
    twKitServer::KitServer server({"--accounts", AccountsFile(), "--access-key", kAccessKey}, serverAddress + ":0",
                                  serverMachine);
    ASSERT_TRUE(server.IsReady());
    const std::string command = PairCommand(hostMachine, joinerMachine, serverAddress, server.GetPort(),
                                            "-lobbyonly -jobWorkers 1", "-lobbyonly -jobWorkers 1", kLobbySeconds);
    ASSERT_NE(std::system(command.c_str()), -1);
    const std::string host = twReadFile("host/run.txt");
    const std::string joiner = twReadFile("joiner/run.txt");
    ASSERT_EQ(twReadFile("host/status.txt"), "0\n") << Tail(host);
    ASSERT_EQ(twReadFile("joiner/status.txt"), "0\n") << Tail(joiner);
    EXPECT_NE(twReadFile("host/TestReport_w32.html").find("The host created the online game and the joiner reached its lobby"),
              std::string::npos);
    EXPECT_NE(twReadFile("joiner/TestReport_w32.html")
                  .find("The joiner found the online game by quick match and reached its lobby"),
              std::string::npos);
    const std::string& transition = kTransition;
    EXPECT_EQ(twFirstMissingInOrder(host, {transition + "Initialised => ngLobbyState_CreatingGame",
                                  transition + "CreatingGame => ngLobbyState_InLobby",
                                  transition + "InLobby => ngLobbyState_CancelLobby", "coGameMain - shut down"}),
              "")
        << Tail(host);
    EXPECT_EQ(twFirstMissingInOrder(joiner, {transition + "Initialised => ngLobbyState_Connecting",
                                    transition + "Connecting => ngLobbyState_RetrievingGameInfo",
                                    transition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                    transition + "InLobby => ngLobbyState_CancelLobby", "coGameMain - shut down"}),
              "")
        << Tail(joiner);
    // Each side's URLs at its own address: the public one as the server saw it, the local one of
    // its interface; none at another machine's.
    const std::vector<std::string> hostUrls = RegisteredUrls(host);
    const std::vector<std::string> joinerUrls = RegisteredUrls(joiner);
    EXPECT_TRUE(HasUrl(hostUrls, twNetworkNamespaces::Address(1), 2)) << Joined(hostUrls);
    EXPECT_TRUE(HasUrl(hostUrls, twNetworkNamespaces::Address(1), 1)) << Joined(hostUrls);
    EXPECT_TRUE(HasUrl(joinerUrls, twNetworkNamespaces::Address(2), 2)) << Joined(joinerUrls);
    EXPECT_TRUE(HasUrl(joinerUrls, twNetworkNamespaces::Address(2), 1)) << Joined(joinerUrls);
    for (const std::string& url : hostUrls)
        EXPECT_EQ(url.find(twNetworkNamespaces::Address(2)), std::string::npos) << url;
    // The joiner connects to the host's address, which it reaches.
    ExpectConnectedToTheHost(joiner);
    for (const std::string* output : {&host, &joiner})
        ExpectCleanLog(*output);
}

// The match over the bridge: both play the network demo dogfight to its end in real time (the
// host with one job worker, the joiner with four and the recorded flight of the demo's joiner, as
// on 127.0.0.1), each logs one network hash, the same, and both go on to the host's next game.
// The match is ranked and each "microphone" a looped tone, as on 127.0.0.1: voice flows both ways
// over the bridge and the server's rows file holds both players' rows from both machines.
TEST(MatchMakingOnlineGame, TwoMachinesInNamespacesOfTheirOwnPlayTheMatchToItsEnd)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside, "MatchMakingOnlineNamespaces", {"host", "joiner"});
    const std::string here = std::filesystem::current_path().string();
    twNetworkNamespaces namespaces("mat" + std::to_string(getpid() % 100000), here + "/ip.log");
    if (!namespaces.IsAvailable())
        GTEST_SKIP() << twNetworkNamespaces::kUnavailable;
    const std::vector<std::string> hostMachine = namespaces.Machine(1);
    const std::vector<std::string> joinerMachine = namespaces.Machine(2);
    const std::vector<std::string> serverMachine = namespaces.Machine(3);
    ASSERT_TRUE(namespaces.IsReady()) << twReadFile("ip.log");
    const std::string serverAddress = twNetworkNamespaces::Address(3);
    twKitServer::RowsFile recorded;
    ASSERT_FALSE(recorded.GetPath().empty());
    twKitServer::KitServer server(
        {"--accounts", AccountsFile(), "--access-key", kAccessKey, "--rows-file", recorded.GetPath()},
        serverAddress + ":0", serverMachine);
    ASSERT_TRUE(server.IsReady());
    const std::string recording = SourceFile("data/recordings/mp_demo_join.txt");
    const std::string command =
        PairCommand(hostMachine, joinerMachine, serverAddress, server.GetPort(),
                    "-jobWorkers 1 -matchkind ranked -voicecapture tone",
                    "-jobWorkers 4 -matchkind ranked -voicecapture tone -inputReplay " + recording, kMatchSeconds);
    ASSERT_NE(std::system(command.c_str()), -1);
    const std::string host = twReadFile("host/run.txt");
    const std::string joiner = twReadFile("joiner/run.txt");
    ASSERT_EQ(twReadFile("host/status.txt"), "0\n") << Tail(host);
    ASSERT_EQ(twReadFile("joiner/status.txt"), "0\n") << Tail(joiner);
    EXPECT_NE(twReadFile("host/TestReport_w32.html")
                  .find("The host created the online match, started it, played it to its end and hosted the next"),
              std::string::npos)
        << Tail(host);
    EXPECT_NE(twReadFile("joiner/TestReport_w32.html")
                  .find("The joiner found the online match by quick match, joined it, played it to its end and joined the next"),
              std::string::npos)
        << Tail(joiner);
    EXPECT_EQ(twFirstMissingInOrder(host, {kTransition + "Initialised => ngLobbyState_CreatingGame",
                                  kTransition + "CreatingGame => ngLobbyState_InLobby",
                                  kTransition + "InLobby => ngLobbyState_GameStarting",
                                  kTransition + "GameStarting => ngLobbyState_GamePlaying",
                                  "meInGameFlowNode - loading mission <mp_demo_dogfight>", kMissionEnd, "State hash: ",
                                  kTransition + "GamePlaying => ngLobbyState_CancelLobby",
                                  kTransition + "CreatingGame => ngLobbyState_InLobby",
                                  kTransition + "InLobby => ngLobbyState_CancelLobby", "coGameMain - shut down"}),
              "")
        << Tail(host);
    EXPECT_EQ(twFirstMissingInOrder(joiner, {kTransition + "Initialised => ngLobbyState_Connecting",
                                    kTransition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                    kTransition + "InLobby => ngLobbyState_GameStarting",
                                    kTransition + "GameStarting => ngLobbyState_GamePlaying",
                                    "meInGameFlowNode - loading mission <mp_demo_dogfight>", kMissionEnd, "State hash: ",
                                    kTransition + "GamePlaying => ngLobbyState_CancelLobby",
                                    kTransition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                    kTransition + "InLobby => ngLobbyState_CancelLobby", "coGameMain - shut down"}),
              "")
        << Tail(joiner);
    // One match: the same network hash on both.
    EXPECT_NE(NetworkHash(host), "");
    EXPECT_EQ(NetworkHash(joiner), NetworkHash(host));
    ExpectConnectedToTheHost(joiner);
    for (const std::string* output : {&host, &joiner})
        ExpectCleanLog(*output);
    ExpectVoiceBothWays(host, joiner);
    ExpectRankedRows(recorded, host, joiner);
}
} // namespace mmOnlineNamespacesTest
