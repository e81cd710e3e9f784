// The online game between machines: twkitserver and two game processes, each in a network
// namespace of its own on one bridge (198.18.0.0/24, no route out; TW_NetworkNamespaces.h). The
// host's autotest (testscripts/online_host.lua with "-lobbyonly") logs in, creates a game and waits
// in its lobby; the joiner's (online_join.lua) finds it by quick match and joins; both lobbies
// reach InLobby, the joiner leaves and the host after it. Each side registers its public station
// URL (its address as the server saw it, type 2) and its local one (type 1) at its own address,
// and the joiner connects to the host's. Skipped, with the reason, where namespaces cannot be made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_KitServer.h"
#include "TW_NetworkNamespaces.h"
#include "TW_TestSupport.h"

namespace mmOnlineNamespacesTest
{
constexpr const char* kAccessKey = "hangar-key";
constexpr int kMachineSeconds = 240;

std::string Tail(const std::string& output)
{
    return output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
}

// Each text after the one before it; the first missing one is named.
std::string FirstMissing(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return line;
        at = found + line.size();
    }
    return "";
}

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

std::string Joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += word + " ";
    return line;
}

// One machine's run inside its namespace, in its own folder below the current one, its
// "network.ini" naming the server; its log in "<role>/run.txt", its exit status in
// "<role>/status.txt".
std::string MachineCommand(const std::string& role, const std::vector<std::string>& machine, const std::string& script,
                           const std::string& account, const std::string& password, const std::string& server, int port)
{
    const std::string folder = std::filesystem::current_path().string() + "/" + role;
    std::filesystem::create_directories(folder + "/config/Tarnwing2");
    std::ofstream(folder + "/config/Tarnwing2/network.ini")
        << "\"key\",\"value\"\nServerHost," << server << "\nServerPort," << port << "\nFirstCredential," << kAccessKey
        << "\nSecondCredential,\n";
    return "(cd " + folder + " && " + Joined(machine) + "env XDG_DATA_HOME=" + folder + "/data XDG_CONFIG_HOME=" + folder +
           "/config TW_GFX_DEVICE=null " + twTimeoutPrefix(kMachineSeconds) + twBinaryDir() + "/tarnwing -trace -autotest " +
           script + " -disablesound -lobbyonly -jobWorkers 1 -onlinename " + account + " -onlinepassword '" + password +
           "' -dataroot " + twBinaryDir() + "/data > run.txt 2>&1; echo $? > status.txt)";
}

TEST(MatchMakingOnlineGame, TwoMachinesMeetThroughTheKitServerInNamespacesOfTheirOwn)
{
    twScopedTempDir directory;
    const std::string here = std::filesystem::current_path().string();
    twNetworkNamespaces namespaces("two" + std::to_string(getpid() % 100000), here + "/ip.log");
    if (!namespaces.IsAvailable())
        GTEST_SKIP() << twNetworkNamespaces::kUnavailable;
    const std::vector<std::string> hostMachine = namespaces.Machine(1);
    const std::vector<std::string> joinerMachine = namespaces.Machine(2);
    const std::vector<std::string> serverMachine = namespaces.Machine(3);
    ASSERT_TRUE(namespaces.IsReady()) << twReadFile("ip.log");
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string accounts = std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
    const std::string serverAddress = twNetworkNamespaces::Address(3);
    twKitServer::KitServer server({"--accounts", accounts, "--access-key", kAccessKey}, serverAddress + ":0",
                                  serverMachine);
    ASSERT_TRUE(server.IsReady());
    // The joiner starts once the host's lobby hosts (at most two minutes of looking).
    const std::string command =
        "(" +
        MachineCommand("host", hostMachine, "online_host", "wingleader", "Spitfire-Mk1a", serverAddress,
                       server.GetPort()) +
        " & (for i in $(seq 1200); do grep -q 'CreatingGame => ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; " +
        MachineCommand("joiner", joinerMachine, "online_join", "tailgunner", "Gunner#42", serverAddress,
                       server.GetPort()) +
        ") ; wait)";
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
    const std::string transition = "ngOstrelLobby performing state transition ngLobbyState_";
    EXPECT_EQ(FirstMissing(host, {transition + "Initialised => ngLobbyState_CreatingGame",
                                  transition + "CreatingGame => ngLobbyState_InLobby",
                                  transition + "InLobby => ngLobbyState_CancelLobby", "coGameMain - shut down"}),
              "")
        << Tail(host);
    EXPECT_EQ(FirstMissing(joiner, {transition + "Initialised => ngLobbyState_Connecting",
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
    // The joiner connects to the host's address, which it reaches: 198.18.0.1, logged as the
    // network-order word.
    const size_t connect = joiner.find("EstablishPeerConnection() Address=[");
    ASSERT_NE(connect, std::string::npos) << Tail(joiner);
    const std::string connected = joiner.substr(connect, joiner.find('\n', connect) - connect);
    EXPECT_NE(connected.find("[10012c6:"), std::string::npos) << connected;
    for (const std::string* output : {&host, &joiner})
    {
        EXPECT_EQ(output->find("Spitfire-Mk1a"), std::string::npos) << "no password in the log";
        EXPECT_EQ(output->find("Gunner#42"), std::string::npos) << "no password in the log";
        EXPECT_EQ(output->find(kAccessKey), std::string::npos) << "nor the server's access key";
        EXPECT_EQ(twLeftInAPool(*output), "") << Tail(*output);
        EXPECT_EQ(output->find("FATAL"), std::string::npos) << Tail(*output);
    }
}
} // namespace mmOnlineNamespacesTest
