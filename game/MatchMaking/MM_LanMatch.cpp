/*
 * Keeps one note, the last thing this machine asked of the lobby, and turns actions of the network
 * UI into lobby work around it. Listen puts OnExecuted on the UI manager's execute hook; from
 * there an action reaches OnActionExecuted, which compares page, action and focus, readies the
 * lobby where needed and sets the note. The waiting page's start action goes through only while
 * the note is Ask_Create, so a create has to come first on that route. Reset and Release fill and
 * empty the map list and both clear the note, but neither touches the hook: that is left to
 * StopListening.
 */
#include "MatchMaking/MM_LanMatch.h"

#include <cstdlib>
#include <iterator>
#include <cstring>

#include "AI/Network/AI_NetworkGameVariables.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Network/Lobby/NG_LanLobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Network/NG_Trace.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "RUDP_Socket.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// The multiplayer menu's quick match and browse items, the create page's name field.
constexpr int32_t k_itemQuickMatch = 5003;
constexpr int32_t k_itemBrowse = 5004;
constexpr int32_t k_fieldGameName = 1012;
mmLanMatch::Ask s_ask = mmLanMatch::Ask_None;
// The network mission of each map, in the order of the lobby's "IDS_map" ("mp_london", "mp_dover",
// "mp_alps", "mp_berlin"): each map's own.
constexpr const char* k_missions[] = {"mp_london", "mp_dover", "mp_alps", "mp_berlin"};

// "-networkmission <name>" (the process tests' test missions): every map plays that one.
const char* ForcedMission()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* forced = environment != nullptr ? environment->GetOptionValue("networkmission") : nullptr;
    // An option given with an empty value counts as absent, so callers need to test for null only.
    return forced != nullptr && *forced != '\0' ? forced : nullptr;
}

// The active lobby is compared with the LAN lobby before the cast, so another kind of active lobby
// gives null instead of a wrongly typed pointer.
ngLanLobby* LanLobby()
{
    ngSystem* system = ngSystem::GetInstance();
    return system != nullptr && system->GetActiveLobby() == system->GetLanLobby()
               ? static_cast<ngLanLobby*>(system->GetLanLobby())
               : nullptr;
}

} // namespace

namespace mmLanMatch
{
void Reset()
{
    s_ask = Ask_None;
    // The lists outlive every pool but the global one.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    std::vector<std::string> missions(std::begin(k_missions), std::end(k_missions));
    // The forced name replaces the entries but keeps their number: four maps still give four
    // entries, so a map index stays valid.
    if (const char* forced = ForcedMission())
        missions.assign(missions.size(), forced);
    aiNetwork_SetMapNames(missions);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
}

void Release()
{
    s_ask = Ask_None;
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    // The list was filled with the global pool current, so it is emptied under the same one.
    aiNetwork_SetMapNames({});
    coMemoryPools::PopPool(coMemoryPoolType_Global);
}

Ask GetAsk()
{
    return s_ask;
}

ngLobby* GetLobby()
{
    ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetActiveLobby() : nullptr;
}

const char* GetFirstMission()
{
    const char* forced = ForcedMission();
    // Without the option this is k_missions[2], "mp_alps". Changing the order of k_missions
    // changes the default mission too.
    return forced != nullptr ? forced : k_missions[k_defaultMap];
}

bool ConfigureDiscovery()
{
    ngLanLobby* lobby = LanLobby();
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment != nullptr ? environment->GetOptionValue("landiscovery") : nullptr;
    // Having nothing to aim counts as success: with no option, or with a lobby other than the LAN
    // one active, the discovery is left untouched.
    if (lobby == nullptr || value == nullptr)
        return true;
    // The last colon splits the value: "HOST:3000" gives the address "HOST" and the port text
    // "3000". Without a colon the address is empty and end stays null, and both are refused below.
    const char* colon = std::strrchr(value, ':');
    char* end = nullptr;
    const unsigned long port = colon != nullptr ? std::strtoul(colon + 1, &end, 10) : 0;
    const std::string address = colon != nullptr ? std::string(value, size_t(colon - value)) : std::string();
    const uint32_t host = address.empty() ? RUDP_HOST_NONE : rudp_address_parse_ip(address.c_str());
    // The whole port text has to be digits: "3000x" leaves end at the x, and an empty port reads
    // as 0. The upper limit is 65534 because port + 1 is used as well: 65535 + 1 would wrap to 0
    // in 16 bits.
    if (host == RUDP_HOST_NONE || end == nullptr || *end != '\0' || port == 0 || port > 65534)
    {
        crLog_Error("-landiscovery needs ADDRESS:PORT (a port below 65535), not \"%.80s\": the broadcast stays\n", value);
        return false;
    }
    ngLanLobbyGameDiscovery& discovery = lobby->GetDiscovery();
    discovery.SetDestination(host, uint16_t(port), uint16_t(port + 1));
    discovery.SetBindPorts(uint16_t(port), uint16_t(port + 1));
    return true;
}

namespace
{
// The page comes from the action's own record, but the focus is what the manager holds at the time
// of the call.
void OnExecuted(ngUiExecutedAction* executed)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    if (executed != nullptr && ui != nullptr)
        OnActionExecuted(executed->action, executed->pageId, ui->GetCurrentFocus());
}
} // namespace

void Listen()
{
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        // Unhooking first keeps a second Listen from leaving the handler hooked twice, which would
        // run every action through OnActionExecuted two times.
        ui->UnhookExecuteAction(ngUiManager::ActionHook(&OnExecuted));
        ui->HookExecuteAction(ngUiManager::ActionHook(&OnExecuted));
    }
}

void StopListening()
{
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->UnhookExecuteAction(ngUiManager::ActionHook(&OnExecuted));
}

void OnActionExecuted(int32_t action, int32_t flowPage, int32_t focus)
{
    ngLobby* lobby = GetLobby();
    if (lobby == nullptr)
        return;
    // Three ways lead to a browse: either menu item on the multiplayer page, a refresh of the
    // results, and searching again from the found game.
    const bool browse = (flowPage == ngUiPageID_Multiplayer && action == ngUiActionID_Select &&
                         (focus == k_itemQuickMatch || focus == k_itemBrowse)) ||
                        (flowPage == ngUiPageID_BrowseMatchesResult && action == ngUiActionID_Refresh) ||
                        (flowPage == ngUiPageID_FoundGame && action == ngUiActionID_SearchAgain);
    if (browse)
    {
        // The discovery aimed and the lobby readied before the flow browses.
        ConfigureDiscovery();
        lobby->Prepare(0);
        s_ask = Ask_Browse;
        ngPrintf("mmLanMatch - browsing the LAN games\n");
    }
    else if (flowPage == ngUiPageID_CreateMatch && action == ngUiActionID_Create)
    {
        ConfigureDiscovery();
        lobby->Prepare(0);
        s_ask = Ask_Create;
        const ngUiManager* ui = ngUiManager::GetInstance();
        ngUiAbstractFlow* flow = ui != nullptr ? ui->GetFlow() : nullptr;
        // Without a flow the index is -1, and the log line then prints an empty name without
        // touching the null flow.
        const int32_t field = flow != nullptr ? flow->GetFieldIndex(k_fieldGameName) : -1;
        ngPrintf("mmLanMatch - creating the LAN game \"%s\"\n", field >= 0 ? flow->GetFieldValue(field).c_str() : "");
    }
    else if (flowPage == ngUiPageID_BrowseMatchesResult && action == ngUiActionID_Join)
    {
        // The focus counts from 1 and the found games from 0, so focus 1 is game 0. A focus of 0
        // or past the count returns before the note is changed, so an earlier ask stays in place.
        const ngLobby_GameDetails* found =
            focus >= 1 && focus <= lobby->GetFoundGameCount() ? lobby->GetFoundGame(focus - 1) : nullptr;
        if (found == nullptr)
            return;
        ngPrintf("mmLanMatch - joining \"%s\" at port %u\n", found->GetName(), unsigned(found->m_hostPort));
        s_ask = Ask_Join;
    }
    else if (flowPage == ngUiPageID_FoundGame && action == ngUiActionID_Join)
        s_ask = Ask_Join;
    // The host's start, however it was asked (the lobby movie, a script).
    else if (flowPage == ngUiPageID_WaitingForPlayers && action == ngUiActionID_StartGame && s_ask == Ask_Create)
        StartGame();
}

// Null and inactive entries are skipped. Without a player manager the loop ends at once and the
// count is 0, which also keeps CanStartGame false.
int32_t CountPlayers()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    int32_t count = 0;
    for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount(); ++i)
        if (const ngPlayer* player = players->GetPlayer(i); player != nullptr && player->m_active)
            ++count;
    return count;
}

// The count includes the host itself, so 2 means one other player is in. The lobby also has to be
// in its InLobby state on the host's machine.
bool CanStartGame()
{
    const ngLobby* lobby = GetLobby();
    const ngSystem* system = ngSystem::GetInstance();
    return lobby != nullptr && system != nullptr && system->IsHost() && lobby->GetCurrentState() == ngLobbyState_InLobby &&
           CountPlayers() >= 2;
}

bool StartGame()
{
    ngLobby* lobby = GetLobby();
    // CanStartGame is false without a lobby, so the pointer fetched above is not null past this
    // test.
    if (!CanStartGame())
        return false;
    ngPrintf("mmLanMatch - starting the game with %d players\n", int(CountPlayers()));
    lobby->StartGame();
    // Moving the note off Ask_Create means a repeated start action on the waiting page no longer
    // matches in OnActionExecuted.
    s_ask = Ask_Start;
    return true;
}
} // namespace mmLanMatch
