// Two game processes online on 127.0.0.1 against twkitserver, which the test starts: each has its
// own data and configuration folders, "network.ini" naming the server, and its own fixture
// account, which its autotest types on the login page ("-onlinename", "-onlinepassword": the game
// logs its arguments with a password option's value hidden). The host's autotest
// (testscripts/online_host.lua) creates an unranked match of the network demo dogfight and waits
// in the lobby; once its lobby hosts, the joiner's (online_join.lua) finds it by quick match and
// joins. Both lobbies reach InLobby over the game's transport, each machine's voice controller
// taking the other's player as a talker; the host starts, both play the mission to its end (either
// end) with one network "State hash", their lobbies are cancelled and both exit 0 with every pool
// empty. Neither log holds a password or the server's access key.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_KitServer.h"
#include "TW_TestSupport.h"

namespace
{
constexpr const char* kAccessKey = "hangar-key";
constexpr const char* kHostPassword = "Spitfire-Mk1a";
constexpr const char* kJoinerPassword = "Gunner#42";
// A machine's limit: the match's mission is over within a few minutes (the host's timer fails it
// after 18,000 frames, five minutes at full pace; the script plays for at most twenty).
constexpr int kMachineSeconds = 1380;
// The mission's end, either way: completed (the third bandit down) or failed by the host's
// timer. A loaded machine's fight can go either way; the match's one end and hash may not.
constexpr const char* kMissionEnd = "Mission Status - Mission ";
// Voice: the controller attached to the online lobby, the other machine's player its talker.
constexpr const char* kVoiceAttached = "meNetworkFlowNode - voice attached to the online lobby";
constexpr const char* kRemoteTalker = "Register remote talker...success";

std::string Tail(const std::string& output)
{
    return output.substr(output.size() > 5000 ? output.size() - 5000 : 0);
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

// The last network "State hash" a machine logged, "" for none.
std::string NetworkHash(const std::string& output)
{
    const std::string marker = "State hash: ";
    const size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find(" (network)", at);
    return end == std::string::npos ? "" : output.substr(at + marker.size(), end - at - marker.size());
}

struct Machine
{
    std::string output;
    std::string status;
    std::string report;
};

Machine ReadMachine(const std::string& role)
{
    return {twReadFile(role + "/run.txt"), twReadFile(role + "/status.txt"), twReadFile(role + "/TestReport_w32.html")};
}

// One machine's run of an autotest script in its own folder below the current one, its server
// settings in its own "network.ini", its online account given to its script; its log in
// "<role>/run.txt", its exit status in "<role>/status.txt".
std::string OnlineCommand(const std::string& role, const std::string& script, const std::string& account,
                          const std::string& password, int serverPort, const std::string& extra)
{
    const std::string folder = std::filesystem::current_path().string() + "/" + role;
    std::filesystem::create_directories(folder + "/config/Tarnwing2");
    std::ofstream(folder + "/config/Tarnwing2/network.ini")
        << "\"key\",\"value\"\nServerHost,127.0.0.1\nServerPort," << serverPort << "\nFirstCredential," << kAccessKey
        << "\nSecondCredential,\n";
    return "(cd " + folder + " && XDG_DATA_HOME=" + folder + "/data XDG_CONFIG_HOME=" + folder +
           "/config TW_GFX_DEVICE=null " + twTimeoutPrefix(kMachineSeconds) + twBinaryDir() + "/tarnwing -trace -autotest " +
           script + " -disablesound" + extra + " -onlinename " + account + " -onlinepassword '" + password + "' -dataroot " +
           twBinaryDir() + "/data > run.txt 2>&1; echo $? > status.txt)";
}
} // namespace

// A failed run's machine logs are kept beside the test's folder (every run's with TW_KEEP_LOGS=1).
class KeptLogs
{
public:
    // Made in the run's temporary folder, with the folder the logs are kept in.
    explicit KeptLogs(const std::string& folder)
        : m_folder(folder), m_temporary(std::filesystem::current_path().string())
    {
    }
    ~KeptLogs()
    {
        const char* keep = std::getenv("TW_KEEP_LOGS");
        if (!::testing::Test::HasFailure() && (keep == nullptr || std::string(keep) != "1"))
            return;
        for (const char* role : {"host", "joiner"})
        {
            std::error_code ignored;
            std::filesystem::copy_file(m_temporary + "/" + role + "/run.txt",
                                       m_folder + "/MatchMakingOnlineGame_" + role + ".txt",
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
    }

private:
    std::string m_folder;
    std::string m_temporary;
};

TEST(MatchMakingOnlineGame, TwoGamesMeetThroughTheKitServerAndPlayTheMatchToItsEnd)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside);
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string accounts = std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
    twKitServer::KitServer server({"--accounts", accounts, "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    // The joiner starts once the host's lobby hosts (at most two minutes of looking). Both play in
    // real time, as the LAN match's machines do (the host with one job worker, the joiner with four
    // and the recorded flight of the demo's joiner): each machine's mission clock is its own, and
    // frames run as fast as they go put the host's mission timer minutes ahead of the joiner's.
    const std::string recording = std::string(source != nullptr ? source : ".") + "/data/recordings/mp_demo_join.txt";
    const std::string command =
        "(" + OnlineCommand("host", "online_host", "wingleader", kHostPassword, server.GetPort(), " -jobWorkers 1") +
        " & (for i in $(seq 1200); do grep -q 'CreatingGame => ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; " +
        OnlineCommand("joiner", "online_join", "tailgunner", kJoinerPassword, server.GetPort(),
                      " -jobWorkers 4 -inputReplay " + recording) +
        ") ; wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    ASSERT_EQ(host.status, "0\n") << Tail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << Tail(joiner.output);
    EXPECT_NE(host.report.find("The host created the online match, started it and played it to its end"),
              std::string::npos)
        << Tail(host.report) << Tail(host.output);
    EXPECT_NE(joiner.report.find("The joiner found the online match by quick match, joined it and played it to its end"),
              std::string::npos)
        << Tail(joiner.report) << Tail(joiner.output);
    const std::string transition = "ngOstrelLobby performing state transition ngLobbyState_";
    EXPECT_EQ(FirstMissing(host.output, {kVoiceAttached, "meNetworkUpdateFocusObject - network UI up on the online flow",
                                         transition + "Initialised => ngLobbyState_CreatingGame",
                                         transition + "CreatingGame => ngLobbyState_InLobby", kRemoteTalker,
                                         transition + "InLobby => ngLobbyState_GameStarting",
                                         transition + "GameStarting => ngLobbyState_GamePlaying",
                                         "meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                         kMissionEnd, "State hash: ",
                                         transition + "GamePlaying => ngLobbyState_CancelLobby",
                                         transition + "CancelLobby => ngLobbyState_Initialised", "coGameMain - shut down"}),
              "")
        << Tail(host.output);
    // The joiner hears of the host's player as it connects, before or after its next state.
    EXPECT_EQ(FirstMissing(joiner.output, {kVoiceAttached, transition + "Initialised => ngLobbyState_Connecting",
                                           kRemoteTalker, transition + "GameStarting => ngLobbyState_GamePlaying"}),
              "")
        << Tail(joiner.output);
    EXPECT_EQ(FirstMissing(joiner.output, {"meNetworkUpdateFocusObject - network UI up on the online flow",
                                           transition + "Initialised => ngLobbyState_Connecting",
                                           transition + "Connecting => ngLobbyState_RetrievingGameInfo",
                                           transition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                           transition + "InLobby => ngLobbyState_GameStarting",
                                           transition + "GameStarting => ngLobbyState_GamePlaying",
                                           "meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                           kMissionEnd, "State hash: ",
                                           transition + "GamePlaying => ngLobbyState_CancelLobby",
                                           "coGameMain - shut down"}),
              "")
        << Tail(joiner.output);
    // One match: the same network hash on both.
    EXPECT_NE(NetworkHash(host.output), "");
    EXPECT_EQ(NetworkHash(joiner.output), NetworkHash(host.output));
    for (const Machine* machine : {&host, &joiner})
    {
        EXPECT_EQ(machine->report.find("(on page "), std::string::npos) << Tail(machine->report);
        EXPECT_EQ(machine->output.find(kHostPassword), std::string::npos) << "no password in the log";
        EXPECT_EQ(machine->output.find(kJoinerPassword), std::string::npos) << "no password in the log";
        EXPECT_EQ(machine->output.find(kAccessKey), std::string::npos) << "nor the server's access key";
        EXPECT_EQ(twLeftInAPool(machine->output), "") << Tail(machine->output);
        EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << Tail(machine->output);
    }
    EXPECT_EQ(server.Stop(), 0);
}
