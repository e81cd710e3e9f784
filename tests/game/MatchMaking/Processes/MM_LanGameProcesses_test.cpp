// Two game processes on 127.0.0.1 meet through the network front end's pages, as two players
// would by the keys: each opens the developer menu's "NetworkFrontEnd" (Down, Down, Enter); the
// host chooses a player match on the multiplayer menu (Down, Enter), then "Create match" (Down,
// Down, Enter), creates the game under its signed-in name on the match options (Enter) and starts it
// from the lobby (Enter, which waits for another player); the joiner chooses a player match, then
// "Browse matches" (Down, Enter), and joins the focused game found (Right, which waits for one). The network UI's local-network flow moves the pages. Both then play the network mission
// until their frame limit; the GL walk's recordings (data/recordings/mp_lan_*.txt) also choose a
// team dogfight and, once the mission's timer has ended the match, use the debrief's keys.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_NetworkNamespaces.h"
#include "TW_LogOrder.h"
#include "TW_ProcessTestSupport.h"
#include "TW_ScreenReference.h"
#include "TW_ScreenWords.h"
#include "TW_ShotProbes.h"
#include "TW_TestSupport.h"

namespace
{
constexpr const char* k_openNetworkFrontEnd = "5 3 1\n7 3 0\n9 3 1\n11 3 0\n15 68 1\n17 68 0\n";
// The choice of a player match on the multiplayer menu (Down, Enter).
constexpr const char* k_playerMatch = "60 3 1\n62 3 0\n70 68 1\n72 68 0\n";
// The host: "Create match" (Down, Down, Enter), create on the match options (Enter), then start
// (Enter on the lobby).
const std::string k_hostKeys = std::string("TarnwingInputRecording 1\n") + k_openNetworkFrontEnd + k_playerMatch +
                               "80 3 1\n82 3 0\n90 3 1\n92 3 0\n100 68 1\n102 68 0\n120 68 1\n122 68 0\n"
                               "150 68 1\n152 68 0\nend 100000\n";
// A key pressed (two steps) every `every` steps from `from` to `to`.
std::string RepeatedKey(int key, int from, int to, int every)
{
    std::string keys;
    for (int step = from; step <= to; step += every)
        keys += std::to_string(step) + " " + std::to_string(key) + " 1\n" + std::to_string(step + 2) + " " +
                std::to_string(key) + " 0\n";
    return keys;
}
// The joiner: "Browse matches" (Down, Enter), then join the first game found (Right each second
// until one is: a Right before does nothing, and the lobby and wait screens take none).
const std::string k_joinerKeys = std::string("TarnwingInputRecording 1\n") + k_openNetworkFrontEnd + k_playerMatch +
                                 "80 3 1\n82 3 0\n90 68 1\n92 68 0\n" + RepeatedKey(2, 110, 380, 30) + "end 100000\n";

// The source tree: TW_SOURCE_DIR, else two folders above the build.
std::string SourceRoot()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return source != nullptr ? std::string(source) : twBinaryDir() + "/../..";
}

std::string LogTail(const std::string& output)
{
    return output.substr(output.size() > 5000 ? output.size() - 5000 : 0);
}


// The last statistics table a machine logged ("Statistics table -" up to the line's end), or
// "missing".
std::string StatisticsTable(const std::string& output)
{
    const std::string marker = "Statistics table -";
    const size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return "missing";
    const size_t end = output.find('\n', at);
    return output.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}

// A table without the values a machine measures for its own aircraft until the game's end
// (statistics 25 to 30 and 52), nor a computer aircraft's rounds by weapon type (31 to 38: counted
// only where it is flown, and sent nowhere).
std::string SharedStatistics(const std::string& table)
{
    std::string shared;
    size_t at = 0;
    while (at < table.size())
    {
        const size_t next = std::min(table.find(' ', at + 1), table.size());
        const std::string entry = table.substr(at, next - at);
        const size_t dot = entry.find('.');
        const int id = dot == std::string::npos ? -1 : std::atoi(entry.c_str() + dot + 1);
        const bool computer = entry.size() > 1 && entry[1] == 'e';
        if (!((id >= 25 && id <= 30) || id == 52 || (computer && id >= 31 && id <= 38)))
            shared += entry;
        at = next;
    }
    return shared;
}

struct Machine
{
    std::string output;
    std::string status;
};

// The GL walks' pictures: 640 x 360, each screen's first settled frame in "shots".
constexpr const char* k_screenShots = " -width 640 -height 360 -screenshotscreens -screenshotdir shots -screenshotsettle 3";

// The network test mission (no ground) flown at the fixed step, every update one step.
constexpr const char* k_fixedStepTestMission = " -renderAllFrames -networkmission network_dogfight";

// The shell command that runs one machine in its own folder below the current one, keys from
// "<role>_keys.txt", its log in "<role>/run.txt" and its exit status in "<role>/status.txt"; it
// is ended after 300 s (the GL walk to the debrief and back takes about two minutes). `game`
// chooses the mission and the pacing.
std::string MachineCommand(const std::string& role, uint16_t discovery, int frames, const std::string& extra,
                           const char* device = "null", const char* game = k_fixedStepTestMission)
{
    const std::string here = std::filesystem::current_path().string();
    const std::string folder = here + "/" + role;
    std::filesystem::create_directories(folder);
    return "(cd " + folder + " && XDG_DATA_HOME=" + folder + "/data XDG_CONFIG_HOME=" + folder +
           "/config TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(300) + twBinaryDir() +
           "/tarnwing -trace -greenscreen -disablesound" + game + " -inputReplay " + here + "/" + role +
           "_keys.txt -landiscovery 127.0.0.1:" + std::to_string(discovery) + " -frames " + std::to_string(frames) +
           extra + " > run.txt 2>&1; echo $? > status.txt)";
}

Machine ReadMachine(const std::string& role)
{
    return {twReadFile(role + "/run.txt"), twReadFile(role + "/status.txt")};
}
} // namespace

// Clean and through seeded loss and delay: both machines reach the mission through the pages, the
// joiner asks for the host's control data on the playing page and loads its mission once it has
// come, the host's match starts once the joiner's mission runs (nobody dropped), the joiner takes
// its own aircraft, both end by their frame limit with every pool empty.
TEST(MatchMakingLanGame, TwoProcessesMeetThroughThePagesAndPlayTheMission)
{
    struct Case
    {
        const char* name;
        std::string impairment;
    };
    const Case cases[] = {{"clean", ""}, {"impaired", " -netImpair loss=0.1,delay=200,seed=3"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twScopedTempDir directory;
        const uint16_t discovery = twFreeDiscoveryPort();
        ASSERT_NE(discovery, 0);
        std::ofstream("host_keys.txt") << k_hostKeys;
        std::ofstream("joiner_keys.txt") << k_joinerKeys;
        const std::string command = "(" + MachineCommand("host", discovery, 1500, c.impairment) + " & " +
                                    MachineCommand("joiner", discovery, 1500, c.impairment) + " & wait)";
        ASSERT_NE(std::system(command.c_str()), -1);
        const Machine host = ReadMachine("host");
        const Machine joiner = ReadMachine("joiner");
        ASSERT_EQ(host.status, "0\n") << LogTail(host.output);
        ASSERT_EQ(joiner.status, "0\n") << LogTail(joiner.output);
        const char* const end = "coGame::Run - stopped after 1500 frame(s) by the frame limit";
        EXPECT_EQ(twFirstMissingInOrder(host.output, {"meNetworkFlowNode - signed in as \"Pilot\" on the LAN",
                                                    "mmLanMatch - creating the LAN game \"Pilot\"",
                                                    "mmLobbyScreen - the start waits for every player's connection",
                                                    "mmLanMatch - starting the game with 2 players",
                                                    "meNetworkInGameFlowNode - network game of <network_dogfight> as host",
                                                    "meInGameFlowNode - loading mission <network_dogfight>",
                                                    "OnReceiveInitialControlDataRequest sent packet to peer",
                                                    // The match starts once the joiner's mission runs.
                                                    "aiNetworkStartGate - every player is in the game: the match starts after",
                                                    "AUTHORITATIVE TIME", end,
                                                    "meNetworkFlowNode - network front end down",
                                                    "coGameMain - shut down"}),
                  "")
            << LogTail(host.output);
        EXPECT_EQ(twFirstMissingInOrder(joiner.output, {"mmLanMatch - browsing the LAN games",
                                                      "DISCOVERY: Found a new session #1 hosted by 7f000001 (Pilot)",
                                                      "mmLanMatch - joining \"Pilot\"",
                                                      "mmUiScreen - frontend/mp_lobby.qla entered from [BrowseMatchesResult]",
                                                      "RequestAuthorityDataFromHost sending packet to host",
                                                      // Its mission loads once the control data has come.
                                                      "m_initialSetupComplete set to true",
                                                      "meNetworkInGameFlowNode - network game of <network_dogfight> as client",
                                                      "meInGameFlowNode - loading mission <network_dogfight>",
                                                      "the local player (slot 1) flies entity 1", end,
                                                      "meNetworkFlowNode - network front end down",
                                                      "coGameMain - shut down"}),
                  "")
            << LogTail(joiner.output);
        for (const Machine* machine : {&host, &joiner})
        {
            EXPECT_EQ(twLeftInAPool(machine->output), "") << LogTail(machine->output);
            EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << LogTail(machine->output);
        }
        // The mission's scripts changed the AI fighters' statistics on each machine; what either
        // received from the other (the catch-up, host values, deltas) leaves the tables equal.
        // The values each machine measures for its own aircraft (rounds, firing and flight
        // times) are exchanged by the game's end, which the frame limit comes before.
        const std::string hostTable = SharedStatistics(StatisticsTable(host.output));
        EXPECT_NE(hostTable.find(".10=25"), std::string::npos) << LogTail(host.output);
        EXPECT_NE(hostTable.find(".54=1"), std::string::npos) << LogTail(host.output);
        EXPECT_EQ(SharedStatistics(StatisticsTable(joiner.output)), hostTable) << LogTail(joiner.output);
        // Nobody was dropped at the start.
        EXPECT_EQ(host.output.find("still joining after"), std::string::npos) << LogTail(host.output);
        // One join and one start: the waiting keys were taken once each.
        EXPECT_EQ(twCountOf(joiner.output, "mmLanMatch - joining"), 1);
        EXPECT_EQ(twCountOf(host.output, "mmLanMatch - starting the game"), 1);
    }
}

namespace
{
// The largest minus the smallest altitude an entity's trace lines ("frame <n> entity <id> type 2
// at (x y z)") give from mission frame `from` on; -1 without such a line.
double AltitudeRange(const std::string& output, int entity, int from)
{
    const std::string marker = " entity " + std::to_string(entity) + " type 2 at (";
    double low = 0.0, high = -1.0;
    bool any = false;
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1))
    {
        const size_t frame = output.rfind("frame ", at);
        if (frame == std::string::npos || std::atoi(output.c_str() + frame + 6) < from)
            continue;
        double x = 0.0, y = 0.0, z = 0.0;
        if (std::sscanf(output.c_str() + at + marker.size(), "%lf %lf %lf", &x, &y, &z) != 3)
            continue;
        low = any ? std::min(low, y) : y;
        high = any ? std::max(high, y) : y;
        any = true;
    }
    return any ? high - low : -1.0;
}
} // namespace

// In the match the menus start (a dogfight: every player on the free-for-all side) each machine
// spawns its own aircraft at a start from the plane select, and the stick each player holds
// through the plane select flies it once it is out: held back (input 157, held from before the
// spawn, so it never changes after it), the host's and the joiner's aircraft leave their start's
// altitude on both machines' traces; without it they fly on level.
TEST(MatchMakingLanGame, EachPlayersHeldStickFliesItsOwnAircraft)
{
    struct Case
    {
        const char* name;
        const char* stick;
        bool climbs;
    };
    const Case cases[] = {{"no stick", "", false}, {"stick held back", "400 157 -1\n", true}};
    const std::string end = "end 100000\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twScopedTempDir directory;
        const uint16_t discovery = twFreeDiscoveryPort();
        ASSERT_NE(discovery, 0);
        std::ofstream("host_keys.txt") << k_hostKeys.substr(0, k_hostKeys.size() - end.size()) << c.stick << end;
        std::ofstream("joiner_keys.txt") << k_joinerKeys.substr(0, k_joinerKeys.size() - end.size()) << c.stick << end;
        const std::string command = "(" + MachineCommand("host", discovery, 3000, " -traceEntities 1") + " & " +
                                    MachineCommand("joiner", discovery, 3000, " -traceEntities 1") + " & wait)";
        ASSERT_NE(std::system(command.c_str()), -1);
        const Machine host = ReadMachine("host");
        const Machine joiner = ReadMachine("joiner");
        ASSERT_EQ(host.status, "0\n") << LogTail(host.output);
        ASSERT_EQ(joiner.status, "0\n") << LogTail(joiner.output);
        // Both spawned at a start of their own (the host chooses for both).
        EXPECT_NE(host.output.find("aiNetworkController: entity 0 (team 3) spawns at respawner"), std::string::npos)
            << LogTail(host.output);
        EXPECT_NE(host.output.find("aiNetworkController: entity 1 (team 3) spawns at respawner"), std::string::npos)
            << LogTail(host.output);
        EXPECT_EQ(host.output.find("invalid furthest spawner"), std::string::npos) << LogTail(host.output);
        // Well after both spawns: the host's aircraft (0) on the host, the joiner's (1) on the joiner.
        for (const auto& [machine, entity] : {std::pair{&host, 0}, std::pair{&joiner, 1}})
        {
            SCOPED_TRACE(entity);
            const double range = AltitudeRange(machine->output, entity, 1000);
            ASSERT_GE(range, 0.0) << LogTail(machine->output);
            if (c.climbs)
                EXPECT_GT(range, 50.0);
            else
                EXPECT_LT(range, 1.0);
        }
    }
}

// A third machine joins the game under way through the same pages: the host still answers the
// LAN discovery while the mission plays, takes the late joiner in and tells it the game is
// starting once it is in the lobby; the late joiner's lobby page follows, it loads the mission,
// takes the control data and plays; the host hands it every player's statistics (the host
// aircraft's flight time as it stood at the entry among them). The player
// entries that reach a machine while its mission loads are kept and taken once it has loaded.
TEST(MatchMakingLanGame, ALateJoinerFindsTheGameUnderWayThroughThePagesAndPlays)
{
    twScopedTempDir directory;
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    std::ofstream("host_keys.txt") << k_hostKeys;
    std::ofstream("joiner_keys.txt") << k_joinerKeys;
    std::ofstream("late_keys.txt") << k_joinerKeys;
    // The late joiner starts once the host has taken the first joiner into the mission (at most
    // two minutes of looking); the first two play long enough to outlast its joining and play.
    // The host plays 60 % longer than the first joiner (and ends before the match's own end): a
    // machine that loses its host resets every player's record, its own among them, so the first
    // joiner must end first to show the flight time it measured (on a loaded machine the two run
    // at different speeds).
    const std::string waitForGame =
        "for i in $(seq 1200); do grep -q 'Peer node 1 entered game via connection' host/run.txt 2>/dev/null && break; "
        "sleep 0.1; done";
    const std::string command = "(" + MachineCommand("host", discovery, 40000, "") + " & " +
                                MachineCommand("joiner", discovery, 25000, "") + " & (" + waitForGame + "; " +
                                MachineCommand("late", discovery, 3000, "") + ") & wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    const Machine late = ReadMachine("late");
    ASSERT_EQ(host.status, "0\n") << LogTail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << LogTail(joiner.output);
    ASSERT_EQ(late.status, "0\n") << LogTail(late.output);
    EXPECT_EQ(twFirstMissingInOrder(host.output, {"meInGameFlowNode - loading mission <network_dogfight>",
                                                "Peer node 1 entered game via connection",
                                                "DISCOVERY: broadcasting response",
                                                "Telling peer node 2 the game is starting",
                                                "Peer node 2 entered game via connection",
                                                "Sending every active player's statistics to peer node 2",
                                                "coGame::Run - stopped after 40000 frame(s) by the frame limit"}),
              "")
        << LogTail(host.output);
    EXPECT_EQ(twFirstMissingInOrder(late.output, {"mmLanMatch - browsing the LAN games",
                                                "DISCOVERY: Found a new session #1 hosted by 7f000001 (Pilot)",
                                                "mmLanMatch - joining \"Pilot\"",
                                                "Received OnReceiveTransitionToStarting",
                                                "ngLobbyState_InLobby->ngLobbyState_GameStarting",
                                                "RequestAuthorityDataFromHost sending packet to host",
                                                "mmUiScreen - frontend/mp_wait.qla entered from [WaitingForPlayers]",
                                                "meNetworkInGameFlowNode - network game of <network_dogfight> as client",
                                                "meInGameFlowNode - loading mission <network_dogfight>",
                                                "aiNetworkController: the local player (slot",
                                                "coGame::Run - stopped after 3000 frame(s) by the frame limit",
                                                "meNetworkFlowNode - network front end down", "coGameMain - shut down"}),
              "")
        << LogTail(late.output);
    // The first joiner sees the late one enter its game.
    EXPECT_NE(joiner.output.find("Peer node 2 entered game via connection"), std::string::npos) << LogTail(joiner.output);
    // The late joiner's statistics, its own scripts' changes and the host's catch-up, agree with
    // the two that played from the start.
    const std::string hostTable = SharedStatistics(StatisticsTable(host.output));
    EXPECT_NE(hostTable.find(".10=25"), std::string::npos) << LogTail(host.output);
    EXPECT_EQ(SharedStatistics(StatisticsTable(joiner.output)), hostTable) << LogTail(joiner.output);
    EXPECT_EQ(SharedStatistics(StatisticsTable(late.output)), hostTable) << LogTail(late.output);
    // The host's snapshot of every player's statistics at the late joiner's entry: the host
    // aircraft's flight time (slot 0, statistic 52), which only the host measures, as it stood
    // then: above 0 and no more than the host's own at its end. The first joiner's aircraft
    // (slot 1) is measured on the first joiner alone, so neither the host nor the late joiner
    // holds a value of it.
    const auto value = [](const std::string& table, const std::string& entry) {
        const size_t at = table.find(" " + entry + "=");
        return at == std::string::npos ? -1.0 : std::atof(table.c_str() + at + entry.size() + 2);
    };
    const std::string lateTable = StatisticsTable(late.output);
    const double hostFlight = value(StatisticsTable(host.output), "s0.52");
    EXPECT_GT(value(lateTable, "s0.52"), 0.0) << lateTable;
    EXPECT_LE(value(lateTable, "s0.52"), hostFlight) << lateTable << "\n" << StatisticsTable(host.output);
    EXPECT_GT(value(StatisticsTable(joiner.output), "s1.52"), 0.0) << StatisticsTable(joiner.output);
    EXPECT_EQ(value(lateTable, "s1.52"), -1.0) << lateTable;
    for (const Machine* machine : {&host, &joiner, &late})
    {
        EXPECT_EQ(twLeftInAPool(machine->output), "") << LogTail(machine->output);
        EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << LogTail(machine->output);
        // A player entry kept while the mission loaded is taken after.
        for (int node = 0; node < 3; ++node)
        {
            const std::string id = std::to_string(node);
            const std::string kept = "NV_NetworkPlayerEnteredGame for [peerNodeId " + id + "] kept";
            if (machine->output.find(kept) != std::string::npos)
            {
                EXPECT_EQ(twFirstMissingInOrder(machine->output, {kept, "Peer node " + id + " entered game via"}), "")
                    << LogTail(machine->output);
            }
        }
    }
    EXPECT_EQ(twCountOf(late.output, "mmLanMatch - joining"), 1);
    EXPECT_EQ(twCountOf(host.output, "mmLanMatch - starting the game"), 1);
}

namespace
{
// One machine running an autotest script of the data in its own folder (as MachineCommand):
// discovery aimed at 127.0.0.1 on the port given, or (port 0) by broadcast on its own ports;
// `prefix` runs it elsewhere (inside a network namespace), `extra` adds options.
std::string AutotestCommand(const std::string& role, const std::string& script, uint16_t discovery,
                            const std::vector<std::string>& prefix = {}, const std::string& extra = "")
{
    const std::string here = std::filesystem::current_path().string();
    const std::string folder = here + "/" + role;
    std::filesystem::create_directories(folder);
    std::string inside;
    for (const std::string& word : prefix)
        inside += word + " ";
    const std::string aim = discovery != 0 ? " -landiscovery 127.0.0.1:" + std::to_string(discovery) : "";
    return "(cd " + folder + " && XDG_DATA_HOME=" + folder + "/data XDG_CONFIG_HOME=" + folder +
           "/config TW_GFX_DEVICE=null " + inside + twTimeoutPrefix(300) + twBinaryDir() + "/tarnwing -trace -autotest " +
           script + " -disablesound -renderAllFrames -networkmission network_dogfight" + aim + extra + " -dataroot " + twBinaryDir() +
           "/data > run.txt 2>&1; echo $? > status.txt)";
}

// Both autotest reports green, the scripts' own failures (which name their page) absent, the
// host's creation and start and the joiner's find and join in its log, no pool left.
void ExpectAutotestsHostedAndJoined(const std::string& hostAddress)
{
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    ASSERT_EQ(host.status, "0\n") << LogTail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << LogTail(joiner.output);
    const std::string hostReport = twReadFile("host/TestReport_w32.html");
    const std::string joinerReport = twReadFile("joiner/TestReport_w32.html");
    EXPECT_NE(hostReport.find("The host created the LAN game and started it with a second player"), std::string::npos)
        << hostReport.substr(hostReport.size() > 3000 ? hostReport.size() - 3000 : 0) << LogTail(host.output);
    EXPECT_NE(joinerReport.find("The joiner found the LAN game by quick match, joined it and followed the start"),
              std::string::npos)
        << joinerReport.substr(joinerReport.size() > 3000 ? joinerReport.size() - 3000 : 0) << LogTail(joiner.output);
    EXPECT_EQ(hostReport.find("(on page "), std::string::npos);
    EXPECT_EQ(joinerReport.find("(on page "), std::string::npos);
    EXPECT_EQ(twFirstMissingInOrder(host.output, {"mmLanMatch - creating the LAN game \"AutoHost\"",
                                                "mmLanMatch - starting the game with 2 players"}),
              "")
        << LogTail(host.output);
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {"mmLanMatch - browsing the LAN games",
                                                  "DISCOVERY: Found a new session #1 hosted by " + hostAddress + " (AutoHost)",
                                                  "Executed action 39, with result 1", "Executed action 13, with result 1"}),
              "")
        << LogTail(joiner.output);
    // A run that ends as its mission starts takes the network front end down with its pool: the
    // pool is empty by then.
    for (const Machine* machine : {&host, &joiner})
    {
        EXPECT_EQ(twLeftInAPool(machine->output), "") << LogTail(machine->output);
        EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << LogTail(machine->output);
    }
}
} // namespace

// The network UI's autotest scripts on two machines: the host creates a game through the pages'
// fields and starts it once the joiner, which found it by quick match, is in; both reports name
// their pass and neither a failure of the scripts' own.
TEST(MatchMakingLanGame, TheNetworkUIAutotestsHostAndJoinThroughThePages)
{
    twScopedTempDir directory;
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    const std::string command = "(" + AutotestCommand("host", "networkui_host", discovery) + " & " +
                                AutotestCommand("joiner", "networkui_join", discovery) + " & wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    ExpectAutotestsHostedAndJoined("7f000001");
}

// The same scripts with each machine in a network namespace of its own on one bridge: the joiner
// finds the host by broadcast discovery (no aimed address), each machine sending from its own
// address ("-hostip"). Skipped, with the reason, where namespaces cannot be made.
TEST(MatchMakingLanGame, TheNetworkUIAutotestsFindEachOtherByBroadcastInNamespaces)
{
    twScopedTempDir directory;
    const std::string here = std::filesystem::current_path().string();
    twNetworkNamespaces namespaces("twm" + std::to_string(getpid() % 100000), here + "/ip.log");
    if (!namespaces.IsAvailable())
        GTEST_SKIP() << twNetworkNamespaces::kUnavailable;
    const std::vector<std::string> hostMachine = namespaces.Machine(1);
    const std::vector<std::string> joinerMachine = namespaces.Machine(2);
    ASSERT_TRUE(namespaces.IsReady()) << twReadFile("ip.log");
    const std::string command =
        "(" + AutotestCommand("host", "networkui_host", 0, hostMachine, " -hostip " + twNetworkNamespaces::Address(1)) +
        " & " + AutotestCommand("joiner", "networkui_join", 0, joinerMachine, " -hostip " + twNetworkNamespaces::Address(2)) +
        " & wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    // 198.18.0.1
    ExpectAutotestsHostedAndJoined("c6120001");
}

namespace
{
// The picture a machine wrote of a movie's first frame ("... of <movie> written to \"<file>\""),
// as a path in the machine's folder; empty when it wrote none.
std::string FirstFrame(const std::string& role, const std::string& output, const std::string& movie)
{
    const std::string mark = " of " + movie + " written to \"";
    const size_t at = output.find(mark);
    if (at == std::string::npos)
        return "";
    const size_t start = at + mark.size();
    return role + "/" + output.substr(start, output.find('"', start) - start);
}

struct ScreenWords
{
    const char* movie;
    twScreenBox box;
    const char* text;
};

// Each box's words on the machine's first frame of its movie.
void ExpectWords(const std::string& role, const std::string& output, const std::vector<ScreenWords>& expected)
{
    for (const ScreenWords& words : expected)
    {
        const std::string png = FirstFrame(role, output, words.movie);
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* pixels = png.empty() ? nullptr : stbi_load(png.c_str(), &width, &height, &channels, 3);
        if (pixels == nullptr)
        {
            ADD_FAILURE() << role << ": no first frame of " << words.movie;
            continue;
        }
        EXPECT_EQ(width, 640) << role << " " << words.movie;
        EXPECT_EQ(height, 360) << role << " " << words.movie;
        std::string error;
        const std::string read = twReadScreenWords(pixels, width, height, words.box, 3, "eng", error);
        stbi_image_free(pixels);
        EXPECT_EQ(error, "") << role << " " << words.movie;
        EXPECT_TRUE(twScreenWordsMatch(read, words.text))
            << role << " " << words.movie << ": \"" << words.text << "\", read \"" << read << "\"";
    }
}
} // namespace

// A joiner whose machine never gets into the game holds the host's start no longer than its
// limit ("-matchStartWait 3"): the joiner (its pid in $joiner) is stopped once the host's control
// data has come, before its mission begins, so its player stays joining; 3 s into the host's wait
// (well before the transport's 20 s timeout would take the player away) the host drops its
// machine, logs it, starts the match alone and plays on to its frame limit, every pool empty.
TEST(MatchMakingLanGame, AJoinerThatNeverGetsInIsDroppedAndTheHostsMatchStarts)
{
    twScopedTempDir directory;
    const std::string here = std::filesystem::current_path().string();
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    std::ofstream("host_keys.txt") << k_hostKeys;
    std::ofstream("joiner_keys.txt") << k_joinerKeys;
    std::filesystem::create_directories("joiner");
    const std::string host = MachineCommand("host", discovery, 1500, " -matchStartWait 3") + " & hostRun=$!; ";
    const std::string joiner =
        "(cd " + here + "/joiner && exec env XDG_DATA_HOME=" + here + "/joiner/data XDG_CONFIG_HOME=" + here +
        "/joiner/config TW_GFX_DEVICE=null " + twBinaryDir() + "/tarnwing -trace -greenscreen -disablesound" +
        k_fixedStepTestMission + " -inputReplay " + here + "/joiner_keys.txt -landiscovery 127.0.0.1:" +
        std::to_string(discovery) + " -frames 100000 > run.txt 2>&1) & joiner=$!; ";
    // Stopped once the data has come (or after 120 s whatever happened); killed once the host ended.
    const std::string stop = "for i in $(seq 1200); do grep -q 'm_initialSetupComplete set to true' joiner/run.txt "
                             "2>/dev/null && break; sleep 0.1; done; kill -STOP $joiner; wait $hostRun; "
                             "kill -KILL $joiner; wait";
    ASSERT_NE(std::system((host + joiner + stop).c_str()), -1);
    const Machine machine = ReadMachine("host");
    const std::string joinerLog = twReadFile("joiner/run.txt");
    ASSERT_EQ(machine.status, "0\n") << LogTail(machine.output);
    // The joiner was stopped before its mission began.
    EXPECT_NE(joinerLog.find("m_initialSetupComplete set to true"), std::string::npos) << LogTail(joinerLog);
    EXPECT_EQ(joinerLog.find("meInGameFlowNode - loading mission"), std::string::npos) << LogTail(joinerLog);
    EXPECT_EQ(twFirstMissingInOrder(machine.output,
                                  {"mmLanMatch - starting the game with 2 players",
                                   "meInGameFlowNode - loading mission <network_dogfight>",
                                   "OnReceiveInitialControlDataRequest sent packet to peer",
                                   "aiNetworkStartGate - the match start waits for 1 player(s) still joining (at most 3 s)",
                                   "aiNetworkStartGate - player 1 still joining after 3 s: its machine is dropped",
                                   "aiNetworkStartGate - the players left joining were dropped: the match starts after",
                                   "AUTHORITATIVE TIME", "aiNetworkController: entity 0 (team 3) spawns at respawner",
                                   "coGame::Run - stopped after 1500 frame(s) by the frame limit", "coGameMain - shut down"}),
              "")
        << LogTail(machine.output);
    EXPECT_EQ(twCountOf(machine.output, "still joining after"), 1) << LogTail(machine.output);
    EXPECT_EQ(twLeftInAPool(machine.output), "") << LogTail(machine.output);
    EXPECT_EQ(machine.output.find("FATAL"), std::string::npos) << LogTail(machine.output);
}

namespace
{
// A machine's screens at their input steps (twScreensAtSteps), where the step of each screen
// named in `timed` (one the other machine's timing brings up: a join found, a start) is left out
// ("mp_lobby@-"): what the null device's run of the same recording must share with the GL run's.
// The network mission's state hash is left out: two pairs of machines meet at their own times.
std::vector<std::string> ScreensAtOwnSteps(const std::string& output, const std::vector<std::string>& timed)
{
    std::vector<std::string> screens;
    for (const std::string& screen : twScreensAtSteps(output))
    {
        const size_t at = screen.find('@');
        if (at == std::string::npos)
            continue;
        const bool other = std::find(timed.begin(), timed.end(), screen.substr(0, at)) != timed.end();
        screens.push_back(other ? screen.substr(0, at) + "@-" : screen);
    }
    return screens;
}

// A second discovery port, clear of the first and of its neighbour (0 when none is found).
uint16_t OtherDiscoveryPort(uint16_t first)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const uint16_t port = twFreeDiscoveryPort();
        if (port != 0 && (port > first + 1 || port + 1 < first))
            return port;
    }
    return 0;
}

// The last state hash a machine logged ("State hash: <hex>"), or "missing".
std::string LastStateHash(const std::string& output)
{
    const std::string marker = "State hash: ";
    const size_t at = output.rfind(marker);
    return at == std::string::npos ? "missing" : output.substr(at + marker.size(), 16);
}

// The shots of a folder from the step given on.
std::vector<std::string> ShotsFrom(const std::string& folder, long step)
{
    std::vector<std::string> later;
    for (const std::string& shot : twScreenShotsIn(folder))
        if (std::strtol(shot.c_str(), nullptr, 10) >= step)
            later.push_back(shot);
    return later;
}
} // namespace

// The LAN match through its screens on the headless GL device at 640 x 360, as the two players see
// it, each replaying its recording (data/recordings/mp_lan_host.txt, mp_lan_join.txt) in a fresh
// home: the host creates a team dogfight and waits in the lobby, the joiner browses, finds it and
// joins, the host's start takes both to the wait screen and into the network mission, which the
// mission's timer ends (a copy of the data with the timer at 20 s, made by
// scripts/mission_timer.sh): both show the debrief, the host steps the team filter on its
// statistics, both go back to the lobby and a frame limit ends both cleanly. Each screen's first
// frame, "<step>_<screen>.png", holds the probes kept beside the recordings (mp_lan_host_shots.txt,
// mp_lan_join_shots.txt), the lobby after the debrief its own, and the lobby's, the wait screen's
// and the debrief's on both machines match their reference pictures
// ("reference/lan_<role>_<screen>.png" beside this file; TW_UPDATE_REFERENCE_IMAGES=1 writes them
// anew). Two null-device machines replay the same recordings at the same time: each shows the same
// screens in the same order as its GL twin, at the same steps where its own keys bring them, and
// each pair ends the match with one state hash.
TEST(MatchMakingLanGame, TheHostAndTheJoinerSeeTheMatchScreensInWords)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    constexpr int k_frames = 2500;
    const std::string root = SourceRoot();
    const std::string recordings = root + "/data/recordings/";
    twScopedTempDir directory;
    const std::string here = std::filesystem::current_path().string();
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    const uint16_t plainDiscovery = OtherDiscoveryPort(discovery);
    ASSERT_NE(plainDiscovery, 0);
    const std::string timer =
        root + "/scripts/mission_timer.sh " + twBinaryDir() + " network_dogfight 20 " + here + "/timer > timer.txt 2>&1";
    ASSERT_EQ(std::system(timer.c_str()), 0) << twReadFile("timer.txt");
    const std::string data = " -dataroot " + here + "/timer/data";
    for (const char* device : {"gl", "null"})
    {
        std::filesystem::create_directories(device);
        std::filesystem::copy_file(recordings + "mp_lan_host.txt", std::string(device) + "/host_keys.txt");
        std::filesystem::copy_file(recordings + "mp_lan_join.txt", std::string(device) + "/joiner_keys.txt");
    }
    for (const char* role : {"gl/host", "gl/joiner"})
        std::filesystem::create_directories(std::string(role) + "/shots");
    const std::string shots = data + k_screenShots;
    const std::string command = "(" + MachineCommand("gl/host", discovery, k_frames, shots, "headless") + " & " +
                                MachineCommand("gl/joiner", discovery, k_frames, shots, "headless") + " & " +
                                MachineCommand("null/host", plainDiscovery, k_frames, data) + " & " +
                                MachineCommand("null/joiner", plainDiscovery, k_frames, data) + " & wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("gl/host");
    const Machine joiner = ReadMachine("gl/joiner");
    TW_SKIP_WITHOUT_HEADLESS_GL(host.output, LogTail(host.output));
    TW_SKIP_WITHOUT_HEADLESS_GL(joiner.output, LogTail(joiner.output));
    ASSERT_EQ(host.status, "0\n") << LogTail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << LogTail(joiner.output);
    const std::string end = "coGame::Run - stopped after " + std::to_string(k_frames) + " frame(s) by the frame limit";
    const char* const failed = "Mission Status - Mission Failed - Time is up";
    const char* const debriefed = "mmUiScreen - frontend/mp_debrief.qla entered from [Playing]";
    const char* const backInTheLobby = "mmUiScreen - frontend/mp_lobby.qla entered from [GameDebriefing]";
    EXPECT_EQ(twFirstMissingInOrder(host.output, {"mmUiScreen - frontend/mp_mainmenu.qla entered from [None]",
                                                "mmLanMatch - creating the LAN game \"Pilot\"",
                                                "mmUiScreen - frontend/mp_lobby.qla entered from [CreateMatch]",
                                                "of frontend/mp_lobby.qla written",
                                                "mmLanMatch - starting the game with 2 players",
                                                // The lobby screen's start changes the screen itself.
                                                "mmUiScreen - frontend/mp_wait.qla entered from [None]",
                                                "of frontend/mp_wait.qla written",
                                                "meInGameFlowNode - loading mission <network_dogfight>",
                                                "NV_NetworkMissionFailed (\"NETWORK_DOGFIGHT_OUT_OF_TIME\") sent to every peer",
                                                failed, debriefed, "of frontend/mp_debrief.qla written",
                                                // Right, then Down on the team filter: the Allies only.
                                                "mmDebriefScreen - the filter 'IDS_filter_team' stepped to 1",
                                                "mmDebriefScreen - the results filtered: 1 of 2 player(s) shown",
                                                backInTheLobby, "of frontend/mp_lobby.qla written", end,
                                                "coGameMain - shut down"}),
              "")
        << LogTail(host.output);
    EXPECT_EQ(twFirstMissingInOrder(joiner.output,
                                  {"mmUiScreen - frontend/mp_mainmenu.qla entered from [None]",
                                   "mmUiScreen - frontend/mp_browseresults.qla entered from [Multiplayer]",
                                   "of frontend/mp_browseresults.qla written", "mmLanMatch - joining \"Pilot\"",
                                   "mmUiScreen - frontend/mp_lobby.qla entered from [BrowseMatchesResult]",
                                   "of frontend/mp_lobby.qla written",
                                   "mmUiScreen - frontend/mp_wait.qla entered from [WaitingForPlayers]",
                                   "of frontend/mp_wait.qla written",
                                   "meInGameFlowNode - loading mission <network_dogfight>",
                                   "NV_NetworkMissionFailed: the host failed the mission", failed, debriefed,
                                   "of frontend/mp_debrief.qla written", backInTheLobby,
                                   "of frontend/mp_lobby.qla written", end, "coGameMain - shut down"}),
              "")
        << LogTail(joiner.output);
    // Only the host stepped a filter.
    EXPECT_EQ(joiner.output.find("mmDebriefScreen - the filter '"), std::string::npos) << LogTail(joiner.output);
    for (const Machine* machine : {&host, &joiner})
    {
        EXPECT_EQ(twLeftInAPool(machine->output), "") << LogTail(machine->output);
        EXPECT_EQ(machine->output.find("is in no string table"), std::string::npos) << LogTail(machine->output);
        EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << LogTail(machine->output);
    }
    // The probes beside each recording hold in its machine's first frames; the lobby after the
    // debrief lists both players.
    const std::string lobbyAgain = "mp_lobby 500 250 is 2A3C78 6\n"
                                   "mp_lobby words 70 60 330 100 Players\n"
                                   "mp_lobby words 70 105 330 135 Pilot\n"
                                   "mp_lobby words 70 138 330 168 Pilot(1)\n";
    const struct
    {
        const char* role;
        const Machine* machine;
        const char* probes;
        std::string lobbyProbes;
    } probed[] = {{"gl/host", &host, "mp_lan_host_shots.txt", lobbyAgain + "mp_lobby words 0 322 200 350 Enter Start game\n"},
                  {"gl/joiner", &joiner, "mp_lan_join_shots.txt", lobbyAgain}};
    for (const auto& machine : probed)
    {
        SCOPED_TRACE(machine.role);
        const std::string folder = std::string(machine.role) + "/shots";
        const std::vector<std::string> shots = twScreenShotsIn(folder);
        for (const std::string& shot : shots)
            EXPECT_EQ(shot.find_first_not_of("0123456789"), shot.find('_')) << shot;
        const std::string probes = twReadFile(recordings + machine.probes);
        ASSERT_FALSE(probes.empty());
        EXPECT_EQ(twProbeFirstFrames(probes, shots, folder), "");
        const std::string debrief = FirstFrame(".", machine.machine->output, "frontend/mp_debrief.qla");
        const size_t name = debrief.rfind('/');
        ASSERT_NE(name, std::string::npos) << LogTail(machine.machine->output);
        const long step = std::strtol(debrief.c_str() + name + 1, nullptr, 10);
        EXPECT_EQ(twProbeFirstFrames(machine.lobbyProbes, ShotsFrom(folder, step), folder), "");
    }
    // The null device's machines went the same way: the same screens at the same steps, but for
    // the joiner's lobbies (entered once the host's game is found, and once the host's lobby
    // answers after the debrief), the wait screens (the host's start waits for the joiner) and
    // the debriefs (the match ends by the host's mission time, which starts when both are in).
    const Machine plainHost = ReadMachine("null/host");
    const Machine plainJoiner = ReadMachine("null/joiner");
    ASSERT_EQ(plainHost.status, "0\n") << LogTail(plainHost.output);
    ASSERT_EQ(plainJoiner.status, "0\n") << LogTail(plainJoiner.output);
    const std::vector<std::string> hostTimed = {"mp_wait", "mp_debrief"};
    const std::vector<std::string> joinerTimed = {"mp_lobby", "mp_wait", "mp_debrief"};
    const std::vector<std::string> hostScreens = ScreensAtOwnSteps(host.output, hostTimed);
    const std::vector<std::string> joinerScreens = ScreensAtOwnSteps(joiner.output, joinerTimed);
    const auto names = [](std::vector<std::string> screens) {
        for (std::string& screen : screens)
            screen = screen.substr(0, screen.find('@'));
        return screens;
    };
    EXPECT_EQ(names(hostScreens), (std::vector<std::string>{"mp_mainmenu", "mp_matchoptions", "mp_lobby", "mp_wait",
                                                            "mp_debrief", "mp_lobby"}));
    EXPECT_EQ(names(joinerScreens), (std::vector<std::string>{"mp_mainmenu", "mp_browseresults", "mp_lobby", "mp_wait",
                                                              "mp_debrief", "mp_lobby"}));
    // On both pairs the joiner's mission loads once the control data has come, and the host's
    // match starts once the joiner's mission runs, nobody dropped.
    for (const auto& [pairHost, pairJoiner] : {std::pair{&host, &joiner}, std::pair{&plainHost, &plainJoiner}})
    {
        EXPECT_EQ(twFirstMissingInOrder(pairJoiner->output, {"m_initialSetupComplete set to true",
                                                           "meInGameFlowNode - loading mission <network_dogfight>"}),
                  "")
            << LogTail(pairJoiner->output);
        EXPECT_EQ(twFirstMissingInOrder(pairHost->output, {"meInGameFlowNode - loading mission <network_dogfight>",
                                                         "aiNetworkStartGate - every player is in the game",
                                                         "AUTHORITATIVE TIME"}),
                  "")
            << LogTail(pairHost->output);
        EXPECT_EQ(pairHost->output.find("still joining after"), std::string::npos) << LogTail(pairHost->output);
    }
    EXPECT_EQ(ScreensAtOwnSteps(plainHost.output, hostTimed), hostScreens) << LogTail(plainHost.output);
    EXPECT_EQ(ScreensAtOwnSteps(plainJoiner.output, joinerTimed), joinerScreens) << LogTail(plainJoiner.output);
    // Each pair's machines end the match in one state.
    EXPECT_NE(LastStateHash(host.output), "missing") << LogTail(host.output);
    EXPECT_EQ(LastStateHash(joiner.output), LastStateHash(host.output)) << LogTail(joiner.output);
    EXPECT_NE(LastStateHash(plainHost.output), "missing") << LogTail(plainHost.output);
    EXPECT_EQ(LastStateHash(plainJoiner.output), LastStateHash(plainHost.output)) << LogTail(plainJoiner.output);
    const struct
    {
        const char* role;
        const Machine* machine;
        const char* movie;
        const char* reference;
    } pictures[] = {{"gl/host", &host, "frontend/mp_lobby.qla", "lan_host_lobby.png"},
                    {"gl/host", &host, "frontend/mp_wait.qla", "lan_host_wait.png"},
                    {"gl/host", &host, "frontend/mp_debrief.qla", "lan_host_debrief.png"},
                    {"gl/joiner", &joiner, "frontend/mp_lobby.qla", "lan_joiner_lobby.png"},
                    {"gl/joiner", &joiner, "frontend/mp_wait.qla", "lan_joiner_wait.png"},
                    {"gl/joiner", &joiner, "frontend/mp_debrief.qla", "lan_joiner_debrief.png"}};
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE(picture.reference);
        const std::string png = FirstFrame(picture.role, picture.machine->output, picture.movie);
        ASSERT_FALSE(png.empty());
        const std::string reference = root + "/tests/game/MatchMaking/Processes/reference/" + picture.reference;
        twExpectScreenMatchesReference(png, reference);
    }
}

namespace
{
// A recording's inputs before the step given, then `tail` (more inputs) and the end.
void CopyKeys(const std::string& from, const std::string& to, long before, const std::string& tail)
{
    std::ifstream recording(from);
    std::ofstream keys(to);
    std::string line;
    while (std::getline(recording, line))
    {
        const bool input = !line.empty() && line[0] >= '0' && line[0] <= '9';
        if (line.rfind("end ", 0) != 0 && (!input || std::strtol(line.c_str(), nullptr, 10) < before))
            keys << line << "\n";
    }
    keys << tail << "end 100000\n";
}

// The recordings' keys before this step take both machines into the match (the host's start, the
// joiner's join); the debrief's keys come after it.
constexpr long k_matchKeysEnd = 1000;

// Esc (input 69) pressed at the step.
std::string EscAt(int step)
{
    return std::to_string(step) + " 69 1\n" + std::to_string(step + 2) + " 69 0\n";
}

// The host (null device, keys from "host_keys.txt") in the background with its pid in $host, run
// without a time bound of its own: a bound's wrapper would outlive a kill by the pid.
std::string KillableHostCommand(const std::string& here, uint16_t discovery)
{
    return "(cd " + here + "/host && exec env XDG_DATA_HOME=" + here + "/host/data XDG_CONFIG_HOME=" + here +
           "/host/config TW_GFX_DEVICE=null " + twBinaryDir() +
           "/tarnwing -trace -greenscreen -disablesound -renderAllFrames -networkmission network_dogfight -inputReplay " + here +
           "/host_keys.txt -landiscovery 127.0.0.1:" + std::to_string(discovery) + " -frames 100000 > run.txt 2>&1) & host=$!; ";
}
} // namespace

// The host lost in the middle of the match, as the joiner sees it on the headless GL device at
// 640 x 360: the host (null device) is killed by its pid once the joiner's mission runs; the
// joiner's network error dialog comes up over the mission with its words, drawn with the front
// end's fonts the dialog kept when the front end went for the mission (its log says none of
// them is missing), and its first frame matches "reference/lan_joiner_host_lost.png". The dialog
// stays up over the mission until the player answers it: a frame seconds later still shows its
// words, and only the player's Esc (Dismiss, resolution 3) takes the game out of the mission,
// through the network front end's way back, to the front end's menu (the front end has no
// multiplayer menu). The joiner's frame limit then ends it, every pool empty.
TEST(MatchMakingLanGame, TheNetworkErrorDialogOverTheMissionIsDrawnInWords)
{
    // The frame drawn seconds after the host was lost (about frame 1000 to 1400), the input step
    // of the player's Esc after it (the input steps run 250 to 300 ahead of the drawn frames by
    // then: the mission's load polls without drawing) and the run's frame limit.
    constexpr int k_laterFrame = 2300;
    constexpr int k_dismissStep = 3200;
    constexpr int k_frames = 3900;
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    const std::string root = SourceRoot();
    twScopedTempDir directory;
    const std::string here = std::filesystem::current_path().string();
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    // The recordings up to the match; the joiner's then Esc long after the host is lost.
    CopyKeys(root + "/data/recordings/mp_lan_host.txt", "host_keys.txt", k_matchKeysEnd, "");
    CopyKeys(root + "/data/recordings/mp_lan_join.txt", "joiner_keys.txt", k_matchKeysEnd, EscAt(k_dismissStep));
    std::filesystem::create_directories("host");
    std::filesystem::create_directories("joiner/shots");
    // The host is killed by its pid once the joiner's mission has run 2 s, or after 200 s whatever
    // happened.
    const std::string host = KillableHostCommand(here, discovery);
    const std::string joiner =
        MachineCommand("joiner", discovery, k_frames,
                       " -width 640 -height 360 -screenshotscreens -screenshotdir shots -screenshotframe " +
                           std::to_string(k_laterFrame),
                       "headless") +
        " & ";
    const std::string kill = "for i in $(seq 2000); do grep -q 'AUTHORITATIVE TIME' joiner/run.txt 2>/dev/null && break; "
                             "sleep 0.1; done; sleep 2; kill -KILL $host; wait";
    const std::string command = host + joiner + kill;
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine machine = ReadMachine("joiner");
    TW_SKIP_WITHOUT_HEADLESS_GL(machine.output, LogTail(machine.output));
    ASSERT_EQ(machine.status, "0\n") << LogTail(machine.output);
    const std::string later = "coScreenshot - frame " + std::to_string(k_laterFrame) + " written to \"";
    EXPECT_EQ(twFirstMissingInOrder(machine.output,
                                  {"mmLanMatch - joining \"Pilot\"", "meInGameFlowNode - loading mission <network_dogfight>",
                                   "AUTHORITATIVE TIME", "ngUiErrorDialog claiming error", "of frontend/neterrordialog.qla written",
                                   later, "with ID 39 (ngErrorID_Session_ConnectionToHostLost ), resolution 3",
                                   "meGameFlowNode - ExitGame", "meNetworkFlowNode - network front end down",
                                   "feFrontEnd - screen \"Menu\" up", "of frontend/startmenu.qla written",
                                   "coGame::Run - stopped after " + std::to_string(k_frames) + " frame(s) by the frame limit",
                                   "coGame::Run - active flow at the end: root > FrontEnd > Menu", "coGameMain - shut down"}),
              "")
        << LogTail(machine.output);
    // Nothing took the game out of the mission before the player's answer.
    EXPECT_EQ(twCountOf(machine.output, "meGameFlowNode - ExitGame"), 1) << LogTail(machine.output);
    EXPECT_EQ(machine.output.find("is not loaded: the text fields"), std::string::npos) << LogTail(machine.output);
    EXPECT_EQ(twLeftInAPool(machine.output), "") << LogTail(machine.output);
    EXPECT_EQ(machine.output.find("FATAL"), std::string::npos) << LogTail(machine.output);
    ExpectWords("joiner", machine.output,
                {{"frontend/startmenu.qla", {20, 15, 330, 58}, "Main menu"},
                 {"frontend/neterrordialog.qla", {130, 112, 520, 150}, "Network error"},
                 {"frontend/neterrordialog.qla", {130, 150, 520, 190}, "The connection to the game's host was lost."},
                 {"frontend/neterrordialog.qla", {130, 206, 520, 236}, "Esc Dismiss"}});
    // Seconds after it came up, the dialog is still drawn over the mission, words and all.
    const size_t at = machine.output.find(later);
    ASSERT_NE(at, std::string::npos);
    const size_t start = at + later.size();
    const std::string laterPng = "joiner/" + machine.output.substr(start, machine.output.find('"', start) - start);
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(laterPng.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << laterPng;
    for (const ScreenWords& words : {ScreenWords{"", {130, 112, 520, 150}, "Network error"},
                                     ScreenWords{"", {130, 150, 520, 190}, "The connection to the game's host was lost."},
                                     ScreenWords{"", {130, 206, 520, 236}, "Esc Dismiss"}})
    {
        std::string error;
        const std::string read = twReadScreenWords(pixels, width, height, words.box, 3, "eng", error);
        EXPECT_EQ(error, "");
        EXPECT_TRUE(twScreenWordsMatch(read, words.text)) << "frame " << k_laterFrame << ": \"" << words.text << "\", read \"" << read << "\"";
    }
    stbi_image_free(pixels);
    const std::string png = FirstFrame("joiner", machine.output, "frontend/neterrordialog.qla");
    ASSERT_FALSE(png.empty());
    const std::string reference = root + "/tests/game/MatchMaking/Processes/reference/lan_joiner_host_lost.png";
    twExpectScreenMatchesReference(png, reference);
}

// The host lost while the joiner waits in the lobby, as the joiner sees it on the headless GL
// device at 640 x 360: the host (null device) keeps its lobby (its recording without the start)
// and is killed by its pid once the joiner is in the lobby. The joiner's transport finds the
// silent link within its limit, error 39 takes the flow to the connection-error page and the
// network error dialog comes up over the lobby with its words; the player's Esc (Dismiss,
// resolution 3) is the page's Ok, which leaves the network front end for the front end's menu
// (before, the answer left the flow on the connection-error page with nothing drawn). The
// joiner's frame limit then ends it, every pool empty.
TEST(MatchMakingLanGame, TheHostLostInTheLobbyIsShownInWordsAndDismissed)
{
    // The input step of the player's Esc (the dialog comes about 800 steps after the lobby, 10 s
    // after the kill at 30 frames a second) and the run's frame limit.
    constexpr int k_dismissStep = 1600;
    constexpr int k_frames = 2000;
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    const std::string root = SourceRoot();
    twScopedTempDir directory;
    const std::string here = std::filesystem::current_path().string();
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    // The host's recording up to its start (Enter on the lobby), the joiner's up to the match with
    // Esc (input 69) after it.
    CopyKeys(root + "/data/recordings/mp_lan_host.txt", "host_keys.txt", 150, "");
    CopyKeys(root + "/data/recordings/mp_lan_join.txt", "joiner_keys.txt", k_matchKeysEnd, EscAt(k_dismissStep));
    ASSERT_EQ(twReadFile("host_keys.txt").find("\n150 68 1\n"), std::string::npos);
    ASSERT_NE(twReadFile("host_keys.txt").find("\n130 68 1\n"), std::string::npos);
    std::filesystem::create_directories("host");
    std::filesystem::create_directories("joiner/shots");
    const std::string host = KillableHostCommand(here, discovery);
    const std::string joiner =
        MachineCommand("joiner", discovery, k_frames,
                       k_screenShots, "headless") +
        " & ";
    const std::string kill =
        "for i in $(seq 1200); do grep -q 'ngLobbyState_RetrievingGameInfo->ngLobbyState_InLobby' joiner/run.txt "
        "2>/dev/null && break; sleep 0.1; done; sleep 2; kill -KILL $host; wait";
    ASSERT_NE(std::system((host + joiner + kill).c_str()), -1);
    const Machine machine = ReadMachine("joiner");
    TW_SKIP_WITHOUT_HEADLESS_GL(machine.output, LogTail(machine.output));
    ASSERT_EQ(machine.status, "0\n") << LogTail(machine.output);
    EXPECT_EQ(twFirstMissingInOrder(machine.output,
                                  {"mmLanMatch - joining \"Pilot\"",
                                   "mmUiScreen - frontend/mp_lobby.qla entered from [BrowseMatchesResult]",
                                   "ngLobbyState_RetrievingGameInfo->ngLobbyState_InLobby", "RUDP disconnecting [inPeerId",
                                   "ngUiErrorDialog claiming error", "with ID 39 (ngErrorID_Session_ConnectionToHostLost )",
                                   "Queue page ConnectionError", "of frontend/neterrordialog.qla written",
                                   "with ID 39 (ngErrorID_Session_ConnectionToHostLost ), resolution 3",
                                   "Executed action 5, with result 1", "meNetworkFlowNode - network front end down",
                                   "feFrontEnd - screen \"Menu\" up", "of frontend/startmenu.qla written",
                                   "coGame::Run - stopped after " + std::to_string(k_frames) + " frame(s) by the frame limit",
                                   "coGame::Run - active flow at the end: root > FrontEnd > Menu", "coGameMain - shut down"}),
              "")
        << LogTail(machine.output);
    // The mission never came: the loss was of the lobby's link.
    EXPECT_EQ(machine.output.find("meInGameFlowNode - loading mission"), std::string::npos) << LogTail(machine.output);
    EXPECT_EQ(twCountOf(machine.output, "meNetworkFlowNode - network front end down"), 1) << LogTail(machine.output);
    EXPECT_EQ(twLeftInAPool(machine.output), "") << LogTail(machine.output);
    EXPECT_EQ(machine.output.find("FATAL"), std::string::npos) << LogTail(machine.output);
    // The first frames: the lobby joined, the dialog's panel with its red rule and words, the
    // front end's menu after the answer.
    const std::string probes = "mp_lobby 500 250 is 2A3C78 6\n"
                               "neterrordialog 300 240 is 1C2430 6\n"
                               "neterrordialog 320 103 is C04030 6\n"
                               "neterrordialog words 130 112 520 150 Network error\n"
                               "neterrordialog words 130 150 520 190 The connection to the game's host was lost.\n"
                               "neterrordialog words 130 206 520 236 Esc Dismiss\n"
                               "startmenu 440 140 is F08020 6\n"
                               "startmenu words 20 15 300 55 Main menu\n";
    EXPECT_EQ(twProbeFirstFrames(probes, twScreenShotsIn("joiner/shots"), "joiner/shots"), "");
}

namespace
{
// The host of a survivor match of one round: "Create match" (Down, Down, Enter); on the match
// options Down, Down (the game mode), Right, Right (Survivor), Down four times (the rounds), Left
// (1), then Enter (create) and Enter on the lobby (start, which waits for another player).
const std::string k_survivorHostKeys = std::string("TarnwingInputRecording 1\n") + k_openNetworkFrontEnd + k_playerMatch +
                                       "80 3 1\n82 3 0\n90 3 1\n92 3 0\n100 68 1\n102 68 0\n"
                                       "112 3 1\n114 3 0\n118 3 1\n120 3 0\n124 2 1\n126 2 0\n130 2 1\n132 2 0\n" +
                                       RepeatedKey(3, 136, 154, 6) + "160 1 1\n162 1 0\n170 68 1\n172 68 0\n190 68 1\n192 68 0\nend 100000\n";
// The joiner of that match: a player match, then "Quick match" (Enter) once the host's game is up,
// searching the LAN through the searching page and joining what it finds; the stick held a quarter
// forward (input 157 at 0.25) from before its spawn.
const std::string k_quickMatchJoinerKeys = std::string("TarnwingInputRecording 1\n") + k_openNetworkFrontEnd +
                                           k_playerMatch + "330 68 1\n332 68 0\n400 157 0.25\nend 100000\n";
// Dover's level (the sea south, the downs north), at the game's own pace: a survivor round is
// timed on the pacing clock (the respawn time, then the results), which a fixed-step run outruns
// by far.
constexpr const char* k_pacedDover = " -networkmission mp_dover";
} // namespace

// A survivor match of one round on Dover's level, ended by a crash, as both players see it on the
// headless GL device at 640 x 360: the joiner finds the host's game by a quick match, its
// searching page saying so in words, and joins it; it holds the stick a quarter forward from
// before its spawn, and its own simulation flies its aircraft down into the ground (or the sea);
// the host flies level. The joiner's aircraft dies on both machines, the host's never;
// with one aircraft left the round is over, and with it the match: the host's slot has won the
// round on both machines' statistics, both end the mission and show the debrief, which says "You
// won" on the host and "You lost" on the joiner; both exit 0 at their frame limit with one state
// hash and every pool empty. (Before, a player's physics body stayed at its start and its aircraft
// dived through the ground untouched.)
TEST(MatchMakingLanGame, AHeldStickCrashesTheJoinerAndTheSurvivorMatchEndsWithOneWin)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "the headless GL driver leaks allocations of its own; the release build runs this";
#endif
    // The debriefs come about 1700 frames in (at 30 a second, the pace of the game).
    constexpr int k_frames = 2400;
    twScopedTempDir directory;
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    std::ofstream("host_keys.txt") << k_survivorHostKeys;
    std::ofstream("joiner_keys.txt") << k_quickMatchJoinerKeys;
    for (const char* role : {"host", "joiner"})
        std::filesystem::create_directories(std::string(role) + "/shots");
    const std::string command = "(" + MachineCommand("host", discovery, k_frames, k_screenShots, "headless", k_pacedDover) +
                                " & " + MachineCommand("joiner", discovery, k_frames, k_screenShots, "headless", k_pacedDover) +
                                " & wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    TW_SKIP_WITHOUT_HEADLESS_GL(host.output, LogTail(host.output));
    TW_SKIP_WITHOUT_HEADLESS_GL(joiner.output, LogTail(joiner.output));
    ASSERT_EQ(host.status, "0\n") << LogTail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << LogTail(joiner.output);
    const std::string limit = "coGame::Run - stopped after " + std::to_string(k_frames) + " frame(s) by the frame limit";
    const char* const crashed = "Entity (1) is now a DyingAircraft";
    const char* const matchOver = "Mission Status - Mission Ended - the match is over";
    const char* const debriefed = "mmUiScreen - frontend/mp_debrief.qla entered from [Playing]";
    EXPECT_EQ(twFirstMissingInOrder(host.output, {"mmLanMatch - creating the LAN game \"Pilot\"",
                                                "mmLobbyScreen - survivor game: closed to new players",
                                                "meInGameFlowNode - loading mission <mp_dover>",
                                                "Received NV_EventDying for (1), and we are acting upon it.", crashed,
                                                matchOver, debriefed, "of frontend/mp_debrief.qla written", limit,
                                                "coGameMain - shut down"}),
              "")
        << LogTail(host.output);
    // The searching screen's first picture is written at the end of its first frame, which may be
    // the frame the host's game is found in: only its order after the screen's entry is checked.
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {"mmUiScreen - frontend/mp_searching.qla entered from [Multiplayer]",
                                                  "of frontend/mp_searching.qla written"}),
              "")
        << LogTail(joiner.output);
    EXPECT_EQ(twFirstMissingInOrder(joiner.output, {"mmUiScreen - frontend/mp_searching.qla entered from [Multiplayer]",
                                                  "DISCOVERY: Found a new session #1 hosted by 7f000001 (Pilot)",
                                                  "mmUiScreen - frontend/mp_lobby.qla entered from [",
                                                  "meInGameFlowNode - loading mission <mp_dover>",
                                                  "aiNetworkController: the local player (slot 1) flies entity 1", crashed,
                                                  matchOver, debriefed, "of frontend/mp_debrief.qla written", limit,
                                                  "coGameMain - shut down"}),
              "")
        << LogTail(joiner.output);
    for (const Machine* machine : {&host, &joiner})
    {
        // The host's aircraft flew on; the slot it flies for won the round (statistic 61).
        EXPECT_EQ(machine->output.find("Entity (0) is now a DyingAircraft"), std::string::npos) << LogTail(machine->output);
        EXPECT_NE((" " + StatisticsTable(machine->output) + " ").find(" s0.61=1 "), std::string::npos)
            << StatisticsTable(machine->output);
        EXPECT_EQ(twLeftInAPool(machine->output), "") << LogTail(machine->output);
        EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << LogTail(machine->output);
    }
    EXPECT_NE(LastStateHash(host.output), "missing") << LogTail(host.output);
    EXPECT_EQ(LastStateHash(joiner.output), LastStateHash(host.output)) << LogTail(joiner.output);
    ExpectWords("host", host.output, {{"frontend/mp_debrief.qla", {70, 48, 400, 76}, "Debriefing - You won"}});
    // The joiner joined what it found: it created no game of its own.
    EXPECT_EQ(joiner.output.find("mmLanMatch - creating the LAN game"), std::string::npos) << LogTail(joiner.output);
    ExpectWords("joiner", joiner.output,
                {{"frontend/mp_searching.qla", {70, 60, 330, 100}, "Searching for games..."},
                 {"frontend/mp_searching.qla", {70, 100, 330, 140}, "Quick match"},
                 {"frontend/mp_debrief.qla", {70, 48, 400, 76}, "Debriefing - You lost"}});
}
