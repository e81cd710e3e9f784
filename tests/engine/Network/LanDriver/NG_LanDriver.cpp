// One machine of a local-network game: a network stack with the LAN lobby that hosts a game, or
// joins one (by address, or found by broadcast discovery), plays it and leaves; what it saw goes
// to a report file.
//
//   ng_lan_driver --port P --report FILE [--hostip ADDR] [--seconds S] [--user NAME]
//                 (--host NAME [--slots N] [--start-with K] [--play-for S]
//                  | --join HOSTPORT [--join-host ADDR] | --browse)
//
// The host starts the game once K players of other machines are in its lobby, plays it for S
// seconds and cancels; a client plays until its lobby is back in Initialised.

#include "Network/Lobby/NG_LanLobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "RUDP_Host.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Signs one player in, drives the lobby from a polling loop and writes down what happened. main
// parses the command line into s_options, which Run reads later because its own argument is
// unused. The state listener, the error listener and the loop append to shared vectors, and
// WriteReport turns these into text once the loop has ended. The transport must be up and the
// account signed in before the lobby is initialised, and the report is written before anything is
// shut down.
struct Options
{
    uint16_t port = 0;
    std::string report;
    std::string hostip = "127.0.0.1";
    double seconds = 15.0;
    std::string user = "Pilot";
    // A non-empty name selects hosting and wins over --browse and --join.
    std::string host;  // game name when hosting
    int slots = 4;
    // Counts players on other machines only, so 1 means a game of two machines.
    int startWith = 1;
    double playFor = 1.0;
    uint16_t join = 0;
    std::string joinHost = "127.0.0.1";
    bool browse = false;
    // Not a lobby setting: main turns it into the -securelan argument of the environment.
    bool secure = false;
};

Options s_options;
std::vector<std::string> s_states;
std::vector<int32_t> s_errors;
std::vector<std::string> s_players;
// The highest count seen while browsing, kept because the lobby leaves that state after joining.
int32_t s_maxFound = 0;

// When things happened (monotonic ns, comparable between the machines of one host).
std::vector<std::pair<std::string, int64_t>> s_times;

void NoteTime(const std::string& event)
{
    s_times.emplace_back(event, int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count()));
}

// Listed twice: s_states holds only the transitions, while s_times also has the moments when Run
// asked to create or join a game.
void OnStateChange(ngLobbyStateChange* change)
{
    s_states.push_back(ngLobby::GetStateName(change->m_newState));
    NoteTime(s_states.back());
}

struct ErrorNotes : ngErrorListener
{
    void OnErrorRaised(ngError& error) override
    {
        s_errors.push_back(error.GetId());
        error.Claim();
    }
};

// Fills options in place, so a false result can leave some of them already changed. A repeated
// option keeps its last value.
bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string key = argv[i];
        if (key == "--browse" || key == "--secure")
        {
            (key == "--browse" ? options.browse : options.secure) = true;
            continue;
        }
        // The next argument is taken as the value whatever it looks like: "--host --browse" hosts
        // a game named "--browse". An option in last place has no value and fails.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            return false;
        // Steps over the value so that the loop's own increment lands on the next option: with
        // --port at 1 and its number at 2, the next key is read at 3.
        ++i;
        if (key == "--port")
            options.port = uint16_t(std::atoi(value));
        else if (key == "--report")
            options.report = value;
        else if (key == "--hostip")
            options.hostip = value;
        else if (key == "--seconds")
            options.seconds = std::atof(value);
        else if (key == "--user")
            options.user = value;
        else if (key == "--host")
            options.host = value;
        else if (key == "--slots")
            options.slots = std::atoi(value);
        else if (key == "--start-with")
            options.startWith = std::atoi(value);
        else if (key == "--play-for")
            options.playFor = std::atof(value);
        else if (key == "--join")
            options.join = uint16_t(std::atoi(value));
        else if (key == "--join-host")
            options.joinHost = value;
        else
            return false;
    }
    // atoi gives 0 for text that is not a number, so "--port abc" is refused here too.
    return options.port != 0 && !options.report.empty();
}

// Replaces the previous list, and sorts it so that reports can be compared whatever order the
// manager holds the players in. Without a manager the list is empty.
void NotePlayers()
{
    s_players.clear();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    for (uint32_t i = 0; players && i < players->GetPlayerCount(); ++i)
        if (const ngPlayer* player = players->GetPlayer(i); player && player->m_active)
            s_players.push_back(player->m_name);
    std::sort(s_players.begin(), s_players.end());
}

// Counts players, not machines: two active players on one routed peer count as two. If the local
// node is 0 and nodes 1 and 2 have a player each, but only node 1 has a route, the result is 1.
int32_t RemotePlayers()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPeerList* peers = ngPeerList::GetInstance();
    int32_t count = 0;
    for (uint32_t i = 0; players && peers && i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (!player || !player->m_active || player->m_peerNodeId == peers->GetLocalNodeId() ||
            player->m_peerNodeId >= peers->GetConnectionCount())
            continue;
        // Only a machine the host can already send to: the start message goes to routed nodes.
        const ngPeerNode* node = peers->GetNode(player->m_peerNodeId);
        if (node && node->m_route)
            ++count;
    }
    return count;
}

// The "end" line goes last, so a report without it was cut short.
void WriteReport()
{
    FILE* file = std::fopen(s_options.report.c_str(), "w");
    if (!file)
        return;
    for (const std::string& state : s_states)
        std::fprintf(file, "state %s\n", state.c_str());
    for (const std::string& name : s_players)
        std::fprintf(file, "player %s\n", name.c_str());
    for (int32_t id : s_errors)
        std::fprintf(file, "error %d\n", int(id));
    for (const auto& [event, at] : s_times)
        std::fprintf(file, "at %s %lld\n", event.c_str(), static_cast<long long>(at));
    std::fprintf(file, "found %d\nend\n", int(s_maxFound));
    std::fclose(file);
}

// Returns the process's exit status: 2 if the system does not start, 3 if the transport does not,
// otherwise 0. Running out of time also gives 0, so only the report tells that apart from a
// finished game.
uint64_t Run(uint64_t)
{
    syThread_MainThread = syThread_GetCurrentInfo()->thread;
    ngMarshallingRegistrar::Initialise();
    ngSystem system;
    system.Start(16, 15);
    if (system.PollStartup() != 0)
        return 2;
    ErrorNotes notes;
    system.GetErrorManager()->AddListener(&notes);
    ngRudpInterface* transport = system.GetTransport();
    if (transport->StartHost(s_options.port, ngRudp_GetGameVersion()) != ngRudpStatus_Done)
        return 3;
    // The player signs in with a LAN account of the given name.
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    // Adding the port gives machines on one host different numbers: port 5000 gives 6000.
    accounts->AddAccount(s_options.user.c_str(), "", 1000 + s_options.port);
    accounts->GetAccount(0)->m_kind = ngUserAccount::LAN;
    accounts->SetUserAccount(0, 0);
    accounts->CompleteSignIn();
    ngLanLobby* lobby = static_cast<ngLanLobby*>(system.GetActiveLobby());
    // Added before Initialise so that the lobby's first transitions are noted as well.
    lobby->AddStateChangeListener(crDelegate<ngLobbyStateChange>(&OnStateChange));
    lobby->Initialise(0);
    lobby->Update();
    const bool hosting = !s_options.host.empty();
    if (hosting)
    {
        ngLobby_GameDetails details;
        details.SetName(s_options.host.c_str());
        details.m_publicSlots = uint8_t(s_options.slots);
        NoteTime("CreateGame");
        lobby->CreateGame(details);
    }
    else if (s_options.browse)
        lobby->BrowseGames();
    else
    {
        ngLobby_GameDetails details;
        details.m_hostAddress = rudp_address_parse_ip(s_options.joinHost.c_str());
        details.m_hostPort = s_options.join;
        NoteTime("JoinGame");
        lobby->JoinGame(details);
    }
    // --seconds counts from here, after the create, browse or join request, not from process
    // start.
    const float start = crTime_GetSeconds();
    float playing = -1.0f;
    bool joined = false;
    bool started = false;
    float fullSince = -1.0f;
    for (;;)
    {
        // Set afresh on each pass, because the wait takes it by address.
        uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
        rudp_socket_wait(transport->GetHost()->socket, &condition, 2);
        const float now = crTime_GetSeconds();
        if (now - start > float(s_options.seconds))
            break;
        // Read once per pass, so the checks below agree on the state even if a request changes it;
        // the queued state is read live.
        const int32_t state = lobby->GetCurrentState();
        if (state == ngLobbyState_BrowsingGames)
        {
            s_maxFound = std::max(s_maxFound, lobby->GetFoundGameCount());
            // Joins only while no other state is queued, so a join already under way is not asked
            // for again.
            if (lobby->GetFoundGameCount() > 0 && lobby->GetQueuedState() == ngLobbyState_BrowsingGames)
                lobby->JoinGame(*lobby->GetFoundGame(0));
        }
        // Relies on the enum's order. The lobby is also in Initialised before it connects, and
        // without this flag a client could end there at once.
        if (state >= ngLobbyState_Connecting)
            joined = true;
        // The host starts once the players have been in for a second: a machine still fetching the
        // game's details when the start goes out misses it (seen on loaded machines).
        if (hosting && state == ngLobbyState_InLobby && RemotePlayers() < s_options.startWith)
            fullSince = -1.0f;
        else if (hosting && state == ngLobbyState_InLobby && fullSince < 0.0f)
            fullSince = now;
        // The second must be unbroken: players in at 10.0, one lost at 10.6 and back at 10.8 means
        // a start at 11.8, not 11.0. The flag keeps StartGame to a single call while the lobby is
        // still in InLobby.
        if (hosting && state == ngLobbyState_InLobby && !started && fullSince >= 0.0f && now - fullSince >= 1.0f)
        {
            started = true;
            lobby->StartGame();
        }
        // Host and clients both pass here. The player list is taken now, while the game's players
        // are still present.
        if (state == ngLobbyState_GameStarting && lobby->GetQueuedState() == ngLobbyState_GameStarting)
        {
            NotePlayers();
            lobby->SetGamePlaying();
        }
        if (state == ngLobbyState_GamePlaying && playing < 0.0f)
            playing = now;
        if (hosting && playing >= 0.0f && now - playing > float(s_options.playFor) &&
            state == ngLobbyState_GamePlaying)
            lobby->CancelLobby();
        // A host must have played before it may end; a client need only have begun connecting, so
        // a failed join ends the run too.
        if (state == ngLobbyState_Initialised && lobby->GetQueuedState() == ngLobbyState_Initialised && joined &&
            (playing >= 0.0f || !hosting))
            break;
        system.Update();
    }
    // Written before the shutdown, so transitions caused by leaving are not in the report.
    WriteReport();
    // notes is declared after system and so destroyed first; it has to leave the listener list
    // before that.
    system.GetErrorManager()->RemoveListener(&notes);
    lobby->Shutdown();
    system.Shutdown();
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (!Parse(argc, argv, s_options))
    {
        std::fprintf(stderr, "usage: ng_lan_driver --port P --report FILE [--hostip ADDR] [--seconds S] [--user NAME] "
                             "(--host NAME [--slots N] [--start-with K] [--play-for S] | --join HOSTPORT "
                             "[--join-host ADDR] | --browse) [--secure]\n");
        return 2;
    }
    crLog_Startup();
    syThread_AllocTlsIndex();
    // A development run that logs, bound to its address.
    std::vector<std::string> arguments = {argv[0], "-serve", "-hostip", s_options.hostip};
    if (s_options.secure)
        arguments.push_back("-securelan");
    // These point into the strings of arguments, so that vector must be complete by now: a later
    // push_back could move the strings.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    // Ends the array as in argv; the count passed on leaves it out, so --secure gives 5 arguments
    // and 6 pointers.
    pointers.push_back(nullptr);
    if (enEnvironment* environment = enEnvironment_Create(int(arguments.size()), pointers.data()))
        environment->SetLoggingForced(true);
    syThread mainThread;
    std::memset(&mainThread, 0, sizeof(mainThread));
    crCStr_Copy(mainThread.name, "Main Thread", sizeof(mainThread.name));
    mainThread.entry = Run;
    mainThread.stackSize = -1;
    const int result = int(syThread_RunEntry(&mainThread));
    syThread_MainThread = nullptr;
    // Taken down in the reverse order of setup: environment, thread index, then the log.
    enEnvironment_Delete();
    syThread_FreeTlsIndex();
    crLog_Shutdown();
    return result;
}
