// One machine of a lobby-messages test: a network stack on 127.0.0.1 with the game's properties in
// a team game, one player per node (node n's is player n, team 1) and a network UI whose scripted
// flow stands on the lobby page. A client asks the host to swap its own player's team and, once,
// the host's player's (which the host refuses); the host, once the client has its node, tells
// every machine that the game starts. The report lists each player's team and the actions the
// network UI executed.
//
//   mm_lobby_driver --port P [--join HOSTPORT] [--seconds S] --report FILE
//
// The transport clock is held and moved on by the real time that passes, times four.

#include "MatchMaking/MM_LobbyMessages.h"
#include "MatchMaking/MM_Properties.h"
#include "NGUI_TestFlow.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/NGUI_Manager.h"
#include "RUDP_Host.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Transport milliseconds per real millisecond. The default run of 16 transport seconds takes about
// 4 real ones.
constexpr uint32_t kSpeed = 4;

struct Options
{
    // Required; 0 means it was not given.
    uint16_t port = 0;
    // The host's port; 0 makes this machine the host, and the rest of the code tests for that.
    uint16_t join = 0;
    // Length of the run in transport seconds, not real ones.
    double seconds = 16.0;
    std::string report;
};
// Global because Run has the fixed signature of a thread entry and takes no options.
Options s_options;

// The held transport clock in seconds, also given to ngTimeManager so that both run on the same
// time.
double TransportSeconds()
{
    return double(rudp_time_get()) / 1000.0;
}

// Reads the arguments as pairs of key and value. An unknown key fails at once; after that only the
// port and the report path are required. Text that is no number becomes 0, which for --port counts
// as not given.
bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--port")
            options.port = uint16_t(std::atoi(value));
        else if (key == "--join")
            options.join = uint16_t(std::atoi(value));
        else if (key == "--seconds")
            options.seconds = std::atof(value);
        else if (key == "--report")
            options.report = value;
        else
            return false;
    }
    return options.port != 0 && !options.report.empty();
}

// A player for every node in use that has none yet.
void AddPlayers(ngSystem& system)
{
    ngPeerList* peers = system.GetPeerList();
    ngPlayerManager* players = system.GetPlayerManager();
    const ngPeerNodeId local = peers->GetLocalNodeId();
    // A client has no node id until the host has taken it in, so there is nothing to add yet.
    if (local == ngInvalidId)
        return;
    for (int32_t n = 0; n < peers->GetNodeCount(); ++n)
    {
        const ngPeerNode& node = *peers->GetNode(uint32_t(n));
        const ngPlayer* known = players->GetPlayer(uint32_t(n));
        // The local node gets its player even when its entry is not marked as in use. Active
        // players are skipped, because this runs on each turn of the loop and would otherwise set
        // a swapped team back to 1.
        if ((!node.m_inUse && n != local) || (known != nullptr && known->m_active))
            continue;
        ngPlayer player;
        player.m_playerIndex = ngPlayerIndex(n);
        player.m_peerNodeId = ngPeerNodeId(n);
        player.m_active = true;
        player.m_properties.FindValue("Team")->SetFromInt(1);
        players->SetPlayer(player);
        if (n == local)
            players->SetLocalPlayer(ngPlayerIndex(n), 0);
    }
}

void WriteReport(ngSystem& system, const ngTestFlow& flow)
{
    FILE* file = std::fopen(s_options.report.c_str(), "w");
    if (!file)
        return;
    std::fprintf(file, "node %d\n", int(system.GetPeerList()->GetLocalNodeId()));
    const ngPlayerManager* players = system.GetPlayerManager();
    for (uint32_t i = 0; i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (player != nullptr && player->m_active)
            std::fprintf(file, "player %u team %d\n", i, player->m_properties.FindValue("Team")->GetAsInt());
    }
    std::fprintf(file, "executed");
    for (int32_t action : flow.executed)
        std::fprintf(file, " %d", int(action));
    // Written last, so a reader that finds "end" has the lines before it as well.
    std::fprintf(file, "\nend\n");
    std::fclose(file);
}

// The test itself, run as the main thread's entry. Returns 0 on success, 2 if the network system
// does not start, 3 if the port cannot be opened and 4 if this side never got its messages sent.
uint64_t Run(uint64_t)
{
    syThread_MainThread = syThread_GetCurrentInfo()->thread;
    // The clock is held before it is set, so from here on it moves only through the loop below. It
    // starts at 1000 ms, and the loop takes that second off again.
    rudp_time_hold(1);
    rudp_time_set(1000);
    ngTimeManager::SetClockSource(&TransportSeconds);
    fwDatabaseSet::CreateInstance();
    fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    fwMetaValues::CreateInstance();
    ngMarshallingRegistrar::Initialise();
    // The inner block makes the system and the lobby go out of scope before the shared instances
    // they were built on are destroyed, in the reverse order of their creation.
    int result = 0;
    {
        ngSystem system;
        mmRegisterGameProperties();
        system.Start(16, 15);
        if (system.PollStartup() != 0)
            return 2;
        ngRudpInterface* transport = system.GetTransport();
        if (transport->StartHost(s_options.port, ngRudp_GetGameVersion()) != ngRudpStatus_Done)
            return 3;
        system.SetHost(s_options.join == 0);
        ngLobbyStandIn lobby("lobby messages");
        system.SetActiveLobby(&lobby);
        lobby.QueueState(ngLobbyState_InLobby);
        lobby.Update();
        // Team deathmatch: the swap rules apply.
        lobby.GetGameDetails().m_values.FindValue("IDS_game_mode")->SetFromInt(1);
        aiNetwork_InvalidateGameVariables();

        ngUiManager::CreateInstance();
        // Handed over to the UI manager but still read by WriteReport, which therefore has to run
        // before that manager is shut down.
        auto* flow = new ngTestFlow;
        flow->pageId = ngUiPageID_WaitingForPlayers;
        ngUiManager::GetInstance()->AdoptFlow(flow, false);

        // True from the start on the host, so it never tries to connect.
        bool joined = s_options.join == 0;
        bool asked = false;
        bool started = false;
        auto last = std::chrono::steady_clock::now();
        // A limit in real time in case the transport clock lags: with 16 seconds it is 16 / 4 + 30
        // = 34 real seconds.
        const auto deadline = last + std::chrono::seconds(int(s_options.seconds / kSpeed) + 30);
        for (;;)
        {
            // Set anew on each turn, since the wait receives its address and may change it.
            uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
            rudp_socket_wait(transport->GetHost()->socket, &condition, 2);
            const auto now = std::chrono::steady_clock::now();
            // Real microseconds to transport milliseconds: 2000 us * 4 / 1000 = 8 ms. A turn of
            // 200 us gives 0; last is then left alone, so the short time counts towards the next
            // turn instead of being lost.
            const uint32_t passed =
                uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(now - last).count() * kSpeed / 1000);
            if (passed > 0)
            {
                last = now;
                rudp_time_set(rudp_time_get() + passed);
            }
            const double t = TransportSeconds() - 1.0;
            if (now > deadline || t >= s_options.seconds)
                break;
            if (!joined && t >= 0.5)
            {
                transport->ConnectToPeer("127.0.0.1", s_options.join);
                joined = true;
            }
            ngPeerList* peers = system.GetPeerList();
            AddPlayers(system);
            const ngPeerNodeId local = peers->GetLocalNodeId();
            // Waits for a node id as well as the host connection, since the first request names
            // the client's own player, whose index equals that id.
            if (s_options.join != 0 && !asked && t >= 4.0 && local != ngInvalidId && peers->GetHostConnection())
            {
                // Through the lobby screen's own sender.
                asked = mmLobbyMessages_SendTeamSwapRequest(uint32_t(local)) &&
                        mmLobbyMessages_SendTeamSwapRequest(0);
            }
            // The host's own node is one of those in use, so more than one means that a client has
            // arrived. The start comes at 8 seconds, well after the swap requests at 4.
            if (s_options.join == 0 && !started && t >= 8.0 && peers->CountNodesInUse() > 1)
            {
                started = mmLobbyMessages_SendLobbyReady() > 0;
            }
            system.Update();
        }
        // Comes before the result is judged, so a run that ends with 4 still leaves a report.
        WriteReport(system, *flow);
        if (!(s_options.join == 0 ? started : asked))
            result = 4;
        ngUiManager::GetInstance()->Shutdown();
        ngUiManager::DestroyInstance();
        // The lobby is a local declared after the system and is destroyed first, so the system
        // must let go of its pointer before that.
        system.SetActiveLobby(nullptr);
        system.Shutdown();
    }
    ngMarshallingRegistrar::Shutdown();
    fwMetaValues::DestroyInstance();
    fwRecordSetLinkerPool::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
    ngTimeManager::SetClockSource(nullptr);
    return uint64_t(result);
}
}  // namespace

int main(int argc, char** argv)
{
    if (!Parse(argc, argv, s_options))
    {
        std::fprintf(stderr, "usage: mm_lobby_driver --port P [--join HOSTPORT] [--seconds S] --report FILE\n");
        return 2;
    }
    crLog_Startup();
    // Needed before the entry runs, because Run starts by asking for the current thread's info.
    syThread_AllocTlsIndex();
    // A command line made up for the environment; the driver's own options are not passed on to
    // it.
    std::vector<std::string> arguments = {argv[0], "-serve", "-hostip", "127.0.0.1"};
    // Points into the strings above, so arguments must not change or go away while these are in
    // use. The closing null follows the form of argv and is not part of the count passed on.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    if (enEnvironment* environment = enEnvironment_Create(int(arguments.size()), pointers.data()))
        environment->SetLoggingForced(true);
    syThread mainThread;
    // Clears the whole structure first, so the fields not filled in below are zero.
    std::memset(&mainThread, 0, sizeof(mainThread));
    crCStr_Copy(mainThread.name, "Main Thread", sizeof(mainThread.name));
    mainThread.entry = Run;
    mainThread.stackSize = -1;
    const int result = int(syThread_RunEntry(&mainThread));
    // Run pointed this at the thread that has just finished; it is cleared before mainThread goes
    // out of scope.
    syThread_MainThread = nullptr;
    enEnvironment_Delete();
    syThread_FreeTlsIndex();
    crLog_Shutdown();
    return result;
}
