/*
 * Runs the multiplayer lobby screen: it keeps the list of players and the grid of slots they
 * occupy, fills the UI tables for slots, players and game details, and takes the lobby into the
 * game. RegisterScriptFunctions sets up a visit to the screen and UnregisterScriptFunctions undoes
 * it; in between, the listeners added by Listen carry joins, leaves and team changes into the
 * grid. Update does the polled work: details, ping and voice, queued team swaps, and a start that
 * had to wait. StartGame checks that the connections are complete; on the host it continues into
 * LaunchAsHost, which sets the GameHasLaunched property that a client's StartGame looks for.
 */
#include "MatchMaking/MM_LobbyScreen.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkQueries.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_TestFramework.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "GameFlow/FW_FlowNode.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_LobbyMessages.h"
#include "MatchMaking/MM_Properties.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Network/NG_Trace.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "RUDP_Host.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
constexpr const char* k_lobbyScreen = "LobbyScreen";
constexpr const char* k_slotTable = "TableSlots";
constexpr const char* k_playerTable = "PlayerTable";
constexpr const char* k_detailsTable = "DetailsTable";
constexpr const char* k_planePackTable = "PlanePackTable";
// Counts swap requests not yet taken; only its parity matters, since two swaps put the player back
// where it was. It belongs to the file and not to a screen object, so a request can be recorded
// without finding the screen.
int32_t s_pendingTeamSwaps = 0;
// Time in seconds of the last swap taken, on the same clock that Update passes to
// mmLobbyScreen_TakeTeamSwapRequest.
float s_lastTeamSwap = 0.0f;
// The comma expression exists to run the call during static initialisation; the true it yields is
// only there to give the constant a value.
[[maybe_unused]] const bool s_testHooksSet = (mmLobbyScreen_SetTestHooks(), true);
// Registers the factory under the class name, also at static initialisation, so the screen can be
// created from its name without other code naming the type.
[[maybe_unused]] const bool s_lobbyCreateSet =
    mmUiScreen_SetCreateFunction("mmLobbyScreen", &mmUiScreen_Create<mmLobbyScreen>);

bool mmLobby_IsHost()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr && system->IsHost();
}

ngPlayer* mmLobby_LocalPlayer()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr ? players->GetLocalPlayer(0) : nullptr;
}

// The player of a UI player id, null when there is none.
ngPlayer* mmLobby_Player(int32_t id)
{
    int32_t index = 0;
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (players == nullptr || !ngUiManager::GetPlayerIndexFromID(id, index))
        return nullptr;
    // A player entry can exist without being active, so both are checked; callers treat an
    // inactive player the same as an unknown id.
    ngPlayer* player = players->GetPlayer(uint32_t(index));
    return player != nullptr && player->m_active ? player : nullptr;
}

// The player index of a "PlayerTable" row's UI player id (ngInvalidId when it names none).
ngPlayerIndex PlayerIndexOfRow(const char* id)
{
    // Only the id mapping is consulted here, so unlike mmLobby_Player this gives an index even for
    // a player that is not active.
    int32_t index = 0;
    return ngUiManager::GetPlayerIndexFromID(std::atoi(id), index) ? ngPlayerIndex(index) : ngInvalidId;
}

// The fallback covers both a null player and a property the player does not have, so callers can
// pass the result of mmLobby_Player straight in.
int32_t mmLobby_PlayerProperty(const ngPlayer* player, const char* name, int32_t otherwise)
{
    const ngPropertyValue* value = player != nullptr ? player->m_properties.FindValue(name) : nullptr;
    return value != nullptr ? value->GetAsInt() : otherwise;
}

// The pointer leads into the lobby's own game details, not a copy: LaunchAsHost sets a value
// through it and then sends those same details. It is null without a lobby or when the property is
// missing.
ngPropertyValue* mmLobby_GameProperty(const char* name)
{
    ngLobby* lobby = mmLanMatch::GetLobby();
    return lobby != nullptr ? lobby->GetGameDetails().m_values.FindValue(name) : nullptr;
}

// The local player is included, which is why StartGame compares the host's connection count with
// this number minus one.
int32_t mmLobby_CountActive()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr ? int32_t(players->GetActivePlayerCount()) : 0;
}

int32_t mmLobby_CountTeam(int32_t team)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    int32_t count = 0;
    // A player without a Team property reads as 0 and so counts towards neither team 1 nor team 2.
    // The null test of the manager sits in the loop condition, so without a manager the count
    // stays 0.
    for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount(); ++i)
        if (const ngPlayer* player = players->GetPlayer(i); player != nullptr && player->m_active &&
                                                             mmLobby_PlayerProperty(player, "Team", 0) == team)
            ++count;
    return count;
}

// A client starts once every player of the lobby is on another connected machine or this one:
// not while every player is this machine's, nor while a peer is missing.
bool mmLobby_ClientConnected(int32_t players)
{
    const ngPlayerManager* manager = ngPlayerManager::GetInstance();
    int32_t local = 0;
    for (uint32_t i = 0; manager != nullptr && i < manager->GetPlayerCount(); ++i)
        if (const ngPlayer* player = manager->GetPlayer(i);
            player != nullptr && player->m_active && player->m_localIndex != ngPlayer::NoLocalIndex)
            ++local;
    // With 2 players in the lobby and both on this machine, local is 2 and the answer is no,
    // because there is no remote host to follow.
    if (local == players)
        return false;
    // Without a peer list there is nothing to compare, and the client counts as connected.
    // Otherwise the nodes in use must equal the full player count, not the count of remote
    // players.
    const ngPeerList* peers = ngPeerList::GetInstance();
    return peers == nullptr || peers->CountNodesInUse() == players;
}

// The screen's own object through its path on every call (the database may have been reloaded).
mmLobbyScreen* mmLobby_Screen()
{
    return mmLobbyScreen_Find();
}

// The script functions share one pattern: the result is set only when the argument check passes,
// and the function itself returns true either way. Those that need the screen also leave the
// result unset when it cannot be found.
bool mmLobby_IsHostFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        mmUiScreen_ReturnInt(context, mmLobby_IsHost() ? 1 : 0);
    return true;
}

bool mmLobby_SupportsTeamSwapFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        mmUiScreen_ReturnInt(context, aiNetwork_CanSwapTeam() ? 1 : 0);
    return true;
}

bool mmLobby_SwapTeamsFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    // The request is only queued here; Update takes it later, so the script gets no answer about
    // whether the swap happened.
    if (mmUiScreen_CheckArguments(arguments, context, 1))
        mmLobbyScreen_RequestTeamSwap();
    return true;
}

bool mmLobby_GetCountDownTimerFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    // Rounding up keeps a started second on display: 2.1 seconds left shows as 3, and 0 appears
    // only once no time is left.
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (const mmLobbyScreen* screen = mmLobby_Screen())
            mmUiScreen_ReturnInt(context, int32_t(std::ceil(screen->GetCountDown())));
    return true;
}

bool mmLobby_GetLocalClientIDFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        mmUiScreen_ReturnInt(context, GetLocalPlayerIndex());
    return true;
}

bool mmLobby_GetLobbyStateFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (const mmLobbyScreen* screen = mmLobby_Screen())
            mmUiScreen_ReturnInt(context, screen->GetLobbyState());
    return true;
}

bool mmLobby_StartGameFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (mmLobbyScreen* screen = mmLobby_Screen())
            screen->StartGame();
    return true;
}

bool mmLobby_GetCurrentTableFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    // The details table is named only in state 0, the same state in which BuildDetailsTable
    // creates it; in other states the script gets an empty name instead of a table that has been
    // removed.
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (const mmLobbyScreen* screen = mmLobby_Screen())
            mmUiScreen_ReturnString(context, screen->GetLobbyState() == 0 ? k_detailsTable : "");
    return true;
}

bool mmLobby_IsJoiningFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
    {
        // Only a client can be joining: the host sets GameHasLaunched itself and gets 0 here even
        // when the flag is set. A missing property also gives 0.
        const ngPropertyValue* launched = mmLobby_GameProperty("GameHasLaunched");
        mmUiScreen_ReturnInt(context, launched != nullptr && launched->GetAsInt() != 0 && !mmLobby_IsHost() ? 1 : 0);
    }
    return true;
}

bool mmLobby_CanStartGameFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        mmUiScreen_ReturnInt(context, mmLobbyScreen::CanStartGame(mmLobby_IsHost(), mmLobby_CountActive(),
                                                                  aiNetwork_GetMatchKind(), aiNetwork_GetGameMode(),
                                                                  mmLobby_CountTeam(1), mmLobby_CountTeam(2)));
    return true;
}

// These objects must outlive every use of k_lobbyFunctions, which stores their addresses; static
// storage gives them that lifetime.
pdrNativeMethod s_isHost(nullptr, nullptr, &mmLobby_IsHostFunction);
pdrNativeMethod s_supportsTeamSwap(nullptr, nullptr, &mmLobby_SupportsTeamSwapFunction);
pdrNativeMethod s_swapTeams(nullptr, nullptr, &mmLobby_SwapTeamsFunction);
pdrNativeMethod s_getCountDownTimer(nullptr, nullptr, &mmLobby_GetCountDownTimerFunction);
pdrNativeMethod s_getLocalClientID(nullptr, nullptr, &mmLobby_GetLocalClientIDFunction);
pdrNativeMethod s_getLobbyState(nullptr, nullptr, &mmLobby_GetLobbyStateFunction);
pdrNativeMethod s_startGame(nullptr, nullptr, &mmLobby_StartGameFunction);
pdrNativeMethod s_getCurrentTableForState(nullptr, nullptr, &mmLobby_GetCurrentTableFunction);
pdrNativeMethod s_isJoining(nullptr, nullptr, &mmLobby_IsJoiningFunction);
pdrNativeMethod s_canStartGame(nullptr, nullptr, &mmLobby_CanStartGameFunction);
// One list serves both publishing and withdrawing, so a function added here is also taken away
// when the screen closes. At namespace scope the array behind the initializer list lives as long
// as the list itself.
const std::initializer_list<mmUiScreenFunction> k_lobbyFunctions = {
    {"isHost", &s_isHost},
    {"supportsTeamSwap", &s_supportsTeamSwap},
    {"swapTeams", &s_swapTeams},
    {"getCountDownTimer", &s_getCountDownTimer},
    {"getLocalClientID", &s_getLocalClientID},
    {"getLobbyState", &s_getLobbyState},
    {"startGame", &s_startGame},
    {"getCurrentTableForState", &s_getCurrentTableForState},
    {"isJoining", &s_isJoining},
    {"canStartGame", &s_canStartGame},
};
} // namespace

// Every row starts closed, so FindFreeSlot finds nothing until BuildSlotGrid has opened rows for
// the lobby's size.
mmLobbyScreen::mmLobbyScreen() : m_lastRefresh(crTime_GetTicks())
{
    for (int32_t& slot : m_slots)
        slot = kClosedSlot;
}

// Chooses which part of the grid a player belongs to: 1 and 2 are the two teams, 3 is the whole
// grid. Modes 0 and 2 have no teams and ignore the property. In other modes a property of 1 or 2
// wins, and anything else falls back to the id's parity: with property 0, id 5 goes to team 1 and
// id 6 to team 2.
int32_t mmLobbyScreen::GetTeamKind(int32_t gameMode, int32_t playerId, int32_t teamProperty)
{
    if (gameMode == 0 || gameMode == 2)
        return 3;
    if (teamProperty == 1 || teamProperty == 2)
        return teamProperty;
    return (playerId & 1) != 0 ? 1 : 2;
}

// Returns 1 or 0 for the script. Only a host can start. With more than one player, mode 3 also
// needs someone on each team: 3 players split 3 and 0 give 0, split 2 and 1 give 1. A host alone
// may start only when the match kind is 2 and the mode is neither 2 nor 3.
int32_t mmLobbyScreen::CanStartGame(bool host, int32_t players, int32_t matchKind, int32_t gameMode, int32_t firstTeam,
                                    int32_t secondTeam)
{
    if (!host)
        return 0;
    if (players > 1)
        return gameMode != 3 || (firstTeam > 0 && secondTeam > 0) ? 1 : 0;
    return matchKind == 2 && gameMode != 2 && gameMode != 3 ? 1 : 0;
}

// The limits are inclusive: 200 gives class 0, 400 gives 1 and 401 gives 2. The -1 that
// GetRoundTripMilliseconds returns for an unknown time falls into class 0 as well, so a local
// player shows the best class.
int32_t mmLobbyScreen::GetPingClass(float milliseconds)
{
    if (milliseconds <= 200.0f)
        return 0;
    return milliseconds <= 400.0f ? 1 : 2;
}

// Filters the game details down to those worth a row. Details with a matchmaking mapping and the
// lobby's internal flags are hidden, then those that do not fit the mode: modes 2 and 3 show
// rounds, while the others show the kill and time limits. The single modifiers appear only when
// the modifiers setting is exactly 1.
bool mmLobbyScreen::ShowsDetail(const char* name, bool hasMapping, int32_t gameMode, int32_t modifiers)
{
    if (name == nullptr || hasMapping)
        return false;
    const std::string detail(name);
    for (const char* hidden : {"SessionName", "GameHasLaunched", "HandicappedTeam", "GameHasStarted", "GameHasEnded"})
        if (detail == hidden)
            return false;
    const bool survivor = gameMode == 2 || gameMode == 3;
    if (survivor && (detail == "IDS_kill_limit" || detail == "IDS_time_limit"))
        return false;
    if (!survivor && detail == "IDS_rounds")
        return false;
    if (modifiers != 1)
        for (const char* modifier : {"IDS_health", "IDS_weapon_damage", "IDS_unlimited_warspeed", "IDS_no_overheat",
                                     "IDS_unlimited_secondary_ammo", "IDS_lead_target_no_colon"})
            if (detail == modifier)
                return false;
    return true;
}

// Rebuilds the table from the network UI's player list, so it shows whom that list holds, not whom
// m_players holds. The new table is created before the source is looked up, so a missing source
// leaves it without rows.
void mmLobbyScreen::BuildPlayerTable()
{
    fwTable* table = mmUiScreen_CreateTable(k_playerTable, {{"ID", 16, false, true},
                                                            {"Name", 256, false, false},
                                                            {"Ping", 16, false, false},
                                                            {"Voice", 16, false, false}});
    fwTable* players = mmUiScreen_FindTable("NetworkUI_Players");
    if (players == nullptr)
    {
        crLog_Error("NetworkUI_Players table not found");
        return;
    }
    const ngPlayer* local = mmLobby_LocalPlayer();
    // No local player counts as known, so the list is still filled; only a local player whose
    // index is 16 or more keeps the table empty.
    const bool localKnown = local == nullptr || local->m_playerIndex < 16;
    for (uint32_t i = 0; table != nullptr && localKnown && i < players->GetRecordCount(); ++i)
    {
        fwRecordItem record = players->GetRecordAt(i);
        // An id that is missing or reads as 0 marks an entry without a player. The id text is
        // copied as it stands, because UpdatePlayerStatus turns it back into a player later.
        const char* id = record.GetText(0u);
        if (id == nullptr || std::atoi(id) == 0)
            continue;
        fwRecordItem row = table->AddRecord();
        row.SetFieldFromString("ID", id);
        row.SetFieldFromString("Name", record.GetText(1u));
        row.SetFieldFromString("Ping", std::to_string(GetPlayerPing(mmLobby_Player(std::atoi(id)))).c_str());
        row.SetFieldFromString("Voice", std::to_string(aiNetwork_GetPlayerVoiceState(PlayerIndexOfRow(id))).c_str());
    }
    // The rebuild counts as a refresh, so UpdatePlayerStatus will not signal the page again within
    // the next quarter second.
    m_lastRefresh = crTime_GetTicks();
}

// Returns -1 whenever no direct measurement exists: for a null or local player, without a peer
// list, for an unused or indirect node, or for a route without a transport peer.
float mmLobbyScreen::GetRoundTripMilliseconds(const ngPlayer* player)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    if (player == nullptr || player->m_localIndex != ngPlayer::NoLocalIndex || peers == nullptr)
        return -1.0f;
    const ngPeerNode* node = peers->GetNode(player->m_peerNodeId);
    // A node reached through another one (a client's route to another client) has no round
    // trip of its own here.
    if (node == nullptr || !node->m_inUse || node->m_route == nullptr || node->m_route->m_peerNodeId != node->m_id)
        return -1.0f;
    const RudpPeer* link = node->m_route->GetLink().GetTransportPeer();
    return link != nullptr ? float(link->roundTripTime) : -1.0f;
}

int32_t mmLobbyScreen::GetPlayerPing(const ngPlayer* player)
{
    return GetPingClass(GetRoundTripMilliseconds(player));
}

// Updates ping and voice in the existing rows, without rebuilding the table. Values are compared
// as text with what the row already holds, so unchanged rows are not written and do not lead to a
// page signal.
void mmLobbyScreen::UpdatePlayerStatus()
{
    fwTable* table = mmUiScreen_FindTable(k_playerTable);
    if (table == nullptr)
        return;
    bool changed = false;
    for (uint32_t i = 0; i < table->GetRecordCount(); ++i)
    {
        if (!table->IsRecordValid(i))
            continue;
        fwRecordItem row = table->GetRecordAt(i);
        const char* id = row.GetText("ID");
        if (id == nullptr || std::atoi(id) == 0)
            continue;
        const std::string voice = std::to_string(aiNetwork_GetPlayerVoiceState(PlayerIndexOfRow(id)));
        const char* voiceShown = row.GetText("Voice");
        if (voiceShown == nullptr || voice != voiceShown)
        {
            row.SetFieldFromString("Voice", voice.c_str());
            changed = true;
        }
        const std::string ping = std::to_string(GetPlayerPing(mmLobby_Player(std::atoi(id))));
        const char* shown = row.GetText("Ping");
        if (shown == nullptr || ping != shown)
        {
            row.SetFieldFromString("Ping", ping.c_str());
            changed = true;
        }
    }
    // Changed fields are written at once; it is the page signal that is held to one per 0.25
    // seconds, so a ping hovering around a class limit does not redraw the page on every update.
    const uint64_t now = crTime_GetTicks();
    if (changed && crTime_TicksToSeconds(now - m_lastRefresh) > 0.25)
    {
        m_lastRefresh = now;
        if (ngUiManager* ui = ngUiManager::GetInstance())
            ui->SignalPageUpdated();
        else
            mmUiScreen_SignalPageUpdated();
    }
}

// Runs on every Update while the lobby is open. The old table is removed before the state is
// checked, so outside state 0 the call simply leaves no details table behind.
void mmLobbyScreen::BuildDetailsTable()
{
    mmUiScreen_RemoveTable(k_detailsTable);
    if (m_lobbyState != 0)
        return;
    fwTable* table = mmUiScreen_CreateTable(k_detailsTable, {{"ID", 16, false, false},
                                                             {"Name", 256, false, false},
                                                             {"DisplayValue", 256, false, false},
                                                             {"ReadOnly", 16, false, false}});
    fwTable* details = mmUiScreen_FindTable("NetworkUI_GameDetails");
    if (table == nullptr || details == nullptr)
        return;
    ngLobby* lobby = mmLanMatch::GetLobby();
    const ngPropertySet* values = lobby != nullptr ? &lobby->GetGameDetails().m_values : nullptr;
    const ngPropertyValue* modeValue = mmLobby_GameProperty("IDS_game_mode");
    const ngPropertyValue* modifiersValue = mmLobby_GameProperty("IDS_modifiers");
    // Without a mode property the mode becomes -1, which ShowsDetail treats as a mode without
    // rounds; without a modifiers property the single modifiers stay hidden.
    const int32_t mode = modeValue != nullptr ? modeValue->GetAsInt() : -1;
    const int32_t modifiers = modifiersValue != nullptr ? modifiersValue->GetAsInt() : 0;
    int32_t first = 0;
    for (uint32_t i = 0; i < details->GetRecordCount(); ++i)
    {
        if (!details->IsRecordValid(i))
            continue;
        fwRecordItem record = details->GetRecordAt(i);
        const char* id = record.GetText("ID");
        const char* name = record.GetText("Name");
        if (id == nullptr || std::atoi(id) == 0 || name == nullptr || name[0] == '\0')
            continue;
        // Row ids are the property's index plus 777000, so id 777004 refers to value 4. An id
        // below that gives a negative index, which is rejected before the conversion to unsigned
        // could turn it into a huge one.
        const int32_t index = std::atoi(id) - 777000;
        const ngPropertyValue* value = values != nullptr && index >= 0 ? values->GetValue(uint32_t(index)) : nullptr;
        const bool mapped = value != nullptr && value->GetDefinition() != nullptr &&
                            value->GetDefinition()->GetMatchMaking() != nullptr;
        if (!ShowsDetail(name, mapped, mode, modifiers))
            continue;
        fwRecordItem row = table->AddRecord();
        row.SetFieldFromString("ID", id);
        row.SetFieldFromString("Name", name);
        row.SetFieldFromString("DisplayValue", record.GetText("DisplayValue"));
        // A row with no property value behind it can only be displayed, so it is marked read-only.
        row.SetFieldFromString("ReadOnly", value == nullptr ? "1" : "0");
        // Remembers the first row that passed the filter, which receives the focus once the table
        // is complete; 0 is free to mean none because ids of 0 were skipped above.
        if (first == 0)
            first = std::atoi(id);
    }
    if (first != 0)
        if (ngUiManager* ui = ngUiManager::GetInstance())
            ui->FocusOnElement(first);
}

// Besides refreshing the page, this is where a client waiting in the lobby notices that a game
// which had started was ended by the host; it then cancels its lobby and reports the lost
// connection.
void mmLobbyScreen::OnGameDetailsChanged()
{
    const ngPropertyValue* started = mmLobby_GameProperty("GameHasStarted");
    const ngPropertyValue* ended = mmLobby_GameProperty("GameHasEnded");
    if (!mmLobby_IsHost() && started != nullptr && started->GetAsInt() != 0 && !m_hostEnded && ended != nullptr &&
        ended->GetAsInt() == 1)
    {
        // Set before CancelLobby, so another details change, even one raised during the cancel,
        // does not cancel and report a second time. RegisterScriptFunctions clears it for the next
        // visit.
        m_hostEnded = true;
        ngPrintf("Host ended game while you were in the lobby. CancelLobby() now.\n");
        if (ngLobby* lobby = mmLanMatch::GetLobby())
            lobby->CancelLobby();
        if (ngErrorManager* errors = ngErrorManager::GetSystemManager())
            errors->PostError(ngErrorID_Session_ConnectionToHostLost, ngErrorFlag_Dismiss);
    }
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->SignalPageUpdated();
    else
        mmUiScreen_SignalPageUpdated();
}

// Resets every row to free or closed, which wipes any player ids in the grid, so it has to run
// before players are assigned. Without teams the first slotCount rows open; with teams the first
// team starts at row 0 and the second at kTeamRows.
void mmLobbyScreen::BuildSlotGrid(bool teamGame, int32_t slotCount, bool handicap, int32_t handicappedTeam)
{
    if (!teamGame)
    {
        for (int32_t row = 0; row < kSlotRows; ++row)
            m_slots[size_t(row)] = row < slotCount ? kFreeSlot : kClosedSlot;
        WriteSlotTable();
        return;
    }
    int32_t first = int32_t(float(slotCount) * 0.5f);
    int32_t second = first;
    // An odd slot count cannot be split evenly, so the handicapped team gets the smaller half.
    // With 7 slots h is 3: if team 2 is handicapped, the first team gets 4 rows and the second 3,
    // otherwise 3 and 4.
    if (handicap)
    {
        const int32_t h = int32_t(std::floor(float(slotCount) * 0.5f));
        first = handicappedTeam == 2 ? h + 1 : h;
        second = handicappedTeam == 2 ? h : h + 1;
    }
    for (int32_t row = 0; row < kTeamRows; ++row)
    {
        m_slots[size_t(row)] = row < first ? kFreeSlot : kClosedSlot;
        m_slots[size_t(kTeamRows + row)] = row < second ? kFreeSlot : kClosedSlot;
    }
    WriteSlotTable();
}

// Returns the lowest free row in the part of the grid that belongs to the team kind. It returns -1
// when that part is full, and also for kind 0, which is a player whose team is not known yet.
int32_t mmLobbyScreen::FindFreeSlot(int32_t teamKind) const
{
    int32_t begin = 0;
    int32_t end = 0;
    switch (teamKind)
    {
    case 1: begin = 0, end = kTeamRows; break;
    case 2: begin = kTeamRows, end = kSlotRows; break;
    case 3: begin = 0, end = kSlotRows; break;
    default: return -1;
    }
    for (int32_t row = begin; row < end; ++row)
        if (m_slots[size_t(row)] == kFreeSlot)
            return row;
    return -1;
}

// Puts a player in a row and releases the one it held before. Whether the target is taken is not
// checked, so callers pass a row they know to be free. The player must be the entry stored in
// m_players, since its row field is updated here.
void mmLobbyScreen::AssignSlot(ActivePlayer& player, int32_t row)
{
    if (row < 0 || row >= kSlotRows)
        return;
    m_slots[size_t(row)] = player.id;
    // A player not yet placed has row -1 and so has nothing to release. The last test matters when
    // the player is assigned the row it already holds, which would otherwise be marked free right
    // after being filled.
    if (player.row >= 0 && player.row < kSlotRows && player.row != row)
        m_slots[size_t(player.row)] = kFreeSlot;
    player.row = row;
    WriteSlotTable();
}

// Closes the gap a player leaves in a team by moving those behind it up one row. Kinds other than
// 1 and 2 are ignored, so without teams a gap stays until FindFreeSlot hands it to the next
// player.
void mmLobbyScreen::CompactTeamSlots(int32_t teamKind)
{
    if (teamKind != 1 && teamKind != 2)
        return;
    const int32_t begin = teamKind == 1 ? 0 : kTeamRows;
    const int32_t end = begin + kTeamRows;
    bool allFree = true;
    for (int32_t row = begin; row < end; ++row)
        allFree = allFree && m_slots[size_t(row)] == kFreeSlot;
    if (allFree)
        return;
    for (int32_t row = begin; row < end; ++row)
    {
        if (m_slots[size_t(row)] != kFreeSlot)
            continue;
        // Going upwards means each row has been vacated before the next player moves into it. With
        // rows A, free, B, C, B moves to row 1 and frees row 2, then C moves to row 2, leaving A,
        // B, C, free.
        for (int32_t later = row + 1; later < end; ++later)
            if (ActivePlayer* player = FindPlayer(m_slots[size_t(later)]))
                AssignSlot(*player, later - 1);
    }
}

// The pointer goes into m_players and is valid only until that vector grows or loses an entry.
// Negative ids are refused at once, so an id of -1 never matches anyone.
mmLobbyScreen::ActivePlayer* mmLobbyScreen::FindPlayer(int32_t id)
{
    if (id < 0)
        return nullptr;
    for (ActivePlayer& player : m_players)
        if (player.id == id)
            return &player;
    return nullptr;
}

// Takes the players found when the screen opens, in their list order, which decides who gets the
// lower rows. The incoming row is ignored: each starts at -1 and AssignSlot fills it in.
void mmLobbyScreen::AssignInitialSlots(const std::vector<ActivePlayer>& players)
{
    for (const ActivePlayer& joined : players)
    {
        m_players.push_back({joined.id, joined.teamKind, -1});
        const int32_t row = FindFreeSlot(joined.teamKind);
        if (row < 0)
        {
            const ngLobby* lobby = mmLanMatch::GetLobby();
            const int32_t slots = lobby != nullptr ? int32_t(const_cast<ngLobby*>(lobby)->GetGameDetails().m_publicSlots) +
                                                         int32_t(const_cast<ngLobby*>(lobby)->GetGameDetails().m_privateSlots)
                                                   : 0;
            // The player stays in m_players with row -1 even without a slot, so later team changes
            // and its departure are still recognised.
            crLog_Warning("0 of %i slots available in our lobby for player with ID: %i", slots, joined.id);
            continue;
        }
        // Uses the copy just stored in m_players, not the parameter, because AssignSlot records
        // the row in the entry it is given.
        AssignSlot(m_players.back(), row);
    }
}

// Lists a player who joined while the screen is open. It starts with team kind 0 and row -1 and
// takes up no slot until OnTeamChanged brings its team. Only the host assigns teams.
void mmLobbyScreen::AddActivePlayer(int32_t id)
{
    if (FindPlayer(id) != nullptr)
    {
        crLog_Error("Player with index %i trying to be added twice", id);
        return;
    }
    if (mmLobby_IsHost())
        aiNetwork_AssignTeam(id);
    m_players.push_back({id, 0, -1});
}

// Moves a player to its new team's rows. Kind 0 or an unchanged kind does nothing, so repeated
// updates for the same team do not shift anyone.
void mmLobbyScreen::OnTeamChanged(int32_t id, int32_t teamKind)
{
    ActivePlayer* player = FindPlayer(id);
    if (player == nullptr)
    {
        crLog_Error("Player with index %i not found in activePlayer list", id);
        return;
    }
    if (teamKind == 0 || teamKind == player->teamKind)
        return;
    const int32_t old = player->teamKind;
    player->teamKind = teamKind;
    const int32_t row = FindFreeSlot(teamKind);
    if (row < 0)
    {
        crLog_Info("Trying to change player %d to team %i but it has no empty slots!", id, teamKind);
        return;
    }
    // The move comes first, as it frees the old row; compacting the old team before it would find
    // no gap to close. A newcomer's old kind is 0, so nothing is compacted for it.
    AssignSlot(*player, row);
    if (old == 1 || old == 2)
        CompactTeamSlots(old);
}

void mmLobbyScreen::RemoveActivePlayer(int32_t id)
{
    for (size_t i = 0; i < m_players.size(); ++i)
    {
        if (m_players[i].id != id)
            continue;
        // Copied because erasing destroys the entry, while its row and team are still needed
        // afterwards.
        const ActivePlayer gone = m_players[i];
        if (gone.row >= 0 && gone.row < kSlotRows)
        {
            m_slots[size_t(gone.row)] = kFreeSlot;
            // Erased before compacting, so the player is out of the list when CompactTeamSlots
            // looks up its former team mates and moves them.
            m_players.erase(m_players.begin() + std::ptrdiff_t(i));
            CompactTeamSlots(gone.teamKind);
        }
        else
            m_players.erase(m_players.begin() + std::ptrdiff_t(i));
        // Written here as well because CompactTeamSlots writes nothing when no one moves, for
        // example when the last player of a team leaves.
        WriteSlotTable();
        return;
    }
}

// Copies the whole grid into the slot table; State holds a player id or the number for a free or
// closed row. Records are added on the first pass and overwritten afterwards, so the table keeps
// one record per row. Without a table nothing is written, though the grid itself stays correct.
void mmLobbyScreen::WriteSlotTable() const
{
    fwTable* table = mmUiScreen_FindTable(k_slotTable);
    if (table == nullptr)
        return;
    for (int32_t row = 0; row < kSlotRows; ++row)
    {
        fwRecordItem record = uint32_t(row) < table->GetRecordCount() ? table->GetRecordAt(uint32_t(row)) : table->AddRecord();
        record.SetFieldFromString("State", std::to_string(m_slots[size_t(row)]).c_str());
        record.SetFieldFromString("Private", "0");
    }
}

void mmLobbyScreen::LiveTeamChanged(int32_t id)
{
    // A joiner hears the players already in the lobby updated before they join its list: their
    // join reads the team then.
    if (FindPlayer(id) == nullptr)
    {
        crLog_Info("Player with index %i is not listed yet; its team is read when it joins", id);
        return;
    }
    // The team is read again from the player's property instead of being passed in, and
    // GetTeamKind maps it the same way as when the screen opens.
    OnTeamChanged(id, GetTeamKind(aiNetwork_GetGameMode(), id, mmLobby_PlayerProperty(mmLobby_Player(id), "Team", 0)));
}

void mmLobbyScreen::OnLobbyDetailsChanged(void*)
{
    OnGameDetailsChanged();
}

void mmLobbyScreen::ListenToDetails(bool on)
{
    // The lobby's own delegate is the network UI manager's, which passes the change on.
    ngUiManager* ui = ngUiManager::GetInstance();
    // Does nothing when already in the requested state, so a listener is not added twice. Adding
    // needs a manager; removing goes on without one, so that the stored pointer is dropped.
    if (on == (m_detailsManager != nullptr) || (on && ui == nullptr))
        return;
    const ngUiManager::DetailsListener listener =
        ngUiManager::DetailsListener::FromMember<mmLobbyScreen, &mmLobbyScreen::OnLobbyDetailsChanged>(this);
    if (on)
    {
        ui->AddGameDetailsListener(listener);
        m_detailsManager = ui;
        return;
    }
    // Only from the manager it was added to, while it lives.
    if (ui == m_detailsManager)
        ui->RemoveGameDetailsListener(listener);
    m_detailsManager = nullptr;
}

// Adds or removes all of the screen's listeners. The details listener comes first because it hangs
// on the UI manager and must be handled even when there is no lobby.
void mmLobbyScreen::Listen(bool on)
{
    ListenToDetails(on);
    ngLobby* lobby = mmLanMatch::GetLobby();
    // m_listening keeps repeated calls from adding the same three listeners again, which would run
    // each handler twice per event.
    if (lobby == nullptr || on == m_listening)
        return;
    using Listener = ngLobbyPlayerManagement::Listener;
    // The delegates are rebuilt on each call from the same object and method instead of being
    // stored, so the remove branch hands over the same pairs as the add branch did.
    const Listener updated = Listener::FromMember<mmLobbyScreen, &mmLobbyScreen::OnPlayerUpdated>(this);
    const Listener joined = Listener::FromMember<mmLobbyScreen, &mmLobbyScreen::OnPlayerJoined>(this);
    const Listener left = Listener::FromMember<mmLobbyScreen, &mmLobbyScreen::OnPlayerLeft>(this);
    ngLobbyPlayerManagement& players = lobby->GetPlayerManagement();
    // The lobby's lists grow in the network pool, as the network UI's own listeners do.
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    if (on)
    {
        players.AddPlayerUpdatedListener(updated);
        players.AddPlayerJoinedListener(joined);
        players.AddPlayerLeftListener(left);
    }
    else
    {
        players.RemovePlayerUpdatedListener(updated);
        players.RemovePlayerJoinedListener(joined);
        players.RemovePlayerLeftListener(left);
    }
    coMemoryPools::PopPool(coMemoryPoolType_Network);
    m_listening = on;
}

namespace
{
// The UI id of a lobby slot, -1 for none.
int32_t mmLobby_SlotId(const uint8_t* slot)
{
    int32_t id = -1;
    if (slot == nullptr || !ngUiManager::GetPlayerIDFromIndex(int32_t(*slot), id))
        return -1;
    return id;
}

void mmLobby_PageUpdated()
{
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->SignalPageUpdated();
}
} // namespace

// The three player handlers work alike: the slot grid is brought up to date first, then the player
// table is rebuilt, then the page is told, so it redraws with both current. The push and pop of
// the pool must stay paired, so an early return between them would leave the wrong pool active.
void mmLobbyScreen::OnPlayerUpdated(uint8_t* slot)
{
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    if (const int32_t id = mmLobby_SlotId(slot); id >= 0)
        LiveTeamChanged(id);
    BuildPlayerTable();
    mmLobby_PageUpdated();
    coMemoryPools::PopPool(coMemoryPoolType_Network);
}

void mmLobbyScreen::OnPlayerJoined(uint8_t* slot)
{
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    // A slot without a UI id gives -1 and changes no rows, but the player table is still rebuilt
    // and the page refreshed.
    if (const int32_t id = mmLobby_SlotId(slot); id >= 0)
        AddActivePlayer(id);
    BuildPlayerTable();
    mmLobby_PageUpdated();
    coMemoryPools::PopPool(coMemoryPoolType_Network);
}

void mmLobbyScreen::OnPlayerLeft(uint8_t* slot)
{
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    if (const int32_t id = mmLobby_SlotId(slot); id >= 0)
        RemoveActivePlayer(id);
    BuildPlayerTable();
    mmLobby_PageUpdated();
    coMemoryPools::PopPool(coMemoryPoolType_Network);
}

// Prepares one visit to the screen, and its order matters: the slot table must exist before
// BuildSlotGrid writes to it, the grid must be open before players are assigned, and the functions
// are published last, once the tables they go with are there.
void mmLobbyScreen::RegisterScriptFunctions(int32_t)
{
    mmLobbyScreen_ClearTeamSwaps();
    m_lastRefresh = crTime_GetTicks();
    aiNetwork_ResetGameVariables();
    m_hostEnded = false;
    m_lobbyState = 0;
    Listen(true);
    ngLobby* lobby = mmLanMatch::GetLobby();
    m_slotCount = lobby != nullptr ? int32_t(lobby->GetGameDetails().m_publicSlots) : 0;
    m_handicap = false;
    m_startPending = false;
    const bool teamGame = aiNetwork_IsTeamGame();
    int32_t handicapped = 1;
    // The lowest bit is set for odd counts: 8 public slots split evenly, 7 need a handicapped
    // team. Without the property, team 1 is the handicapped one.
    if (teamGame && (m_slotCount & 1) != 0)
    {
        m_handicap = true;
        ngPropertyValue* team = mmLobby_GameProperty("HandicappedTeam");
        if (mmLobby_IsHost() && team != nullptr)
        {
            // The menus' own generator: the simulation's generators never move with it.
            std::minstd_rand draw{uint32_t(crTime_GetTicks())};
            // The remainder is 0 or 1, so the result is team 1 or 2. Only the host draws; a client
            // reads whatever value its lobby details hold, as its own draw could differ from the
            // host's.
            team->SetFromInt(1 + int32_t(draw() % 2u));
        }
        if (team != nullptr)
            handicapped = team->GetAsInt();
    }
    mmUiScreen_CreateTable(k_slotTable, {{"State", 256, false, true}, {"Private", 256, false, false}});
    BuildSlotGrid(teamGame, m_slotCount, m_handicap, handicapped);
    BuildPlanePackTable();
    std::vector<ActivePlayer> present;
    if (fwTable* players = mmUiScreen_FindTable("NetworkUI_Players"))
        for (uint32_t i = 0; i < players->GetRecordCount(); ++i)
        {
            const int32_t id = std::atoi(players->GetRecordAt(i).GetText(0u));
            // The table may still list the players of a lobby since cancelled (back from a
            // debriefing to the next game): only the lobby's own players are present; the others
            // come as they join.
            if (id == 0 || mmLobby_Player(id) == nullptr)
                continue;
            // The host uses the team it has just assigned. A client, or a host whose call returned
            // 0, falls back to the player's Team property and from there to GetTeamKind's own
            // rule.
            const int32_t kind = mmLobby_IsHost() ? aiNetwork_AssignTeam(id) : 0;
            present.push_back({id,
                               kind != 0 ? GetTeamKind(aiNetwork_GetGameMode(), id, kind)
                                         : GetTeamKind(aiNetwork_GetGameMode(), id,
                                                       mmLobby_PlayerProperty(mmLobby_Player(id), "Team", 0)),
                               -1});
        }
    AssignInitialSlots(present);
    BuildPlayerTable();
    if (fwMetaValues* values = fwMetaValues::GetInstance())
    {
        coMemoryPools::PushPool(coMemoryPoolType(2));
        values->SetMetaValue("mpGameMode", aiNetwork_GetGameModeName(aiNetwork_GetGameMode()));
        coMemoryPools::PopPool(coMemoryPoolType(2));
    }
    mmUiScreen_Publish(k_lobbyFunctions);
}

// Lists the plane names for the chosen mode, map and pack. The map index comes from a lobby
// property, so it is checked against the list of maps before use; a missing property or an index
// out of range leaves the table empty.
void mmLobbyScreen::BuildPlanePackTable()
{
    fwTable* table = mmUiScreen_CreateTable(k_planePackTable, {{"Label", 128, false, true}});
    const ngPropertyValue* mode = mmLobby_GameProperty("IDS_game_mode");
    const ngPropertyValue* map = mmLobby_GameProperty("IDS_map");
    const ngPropertyValue* pack = mmLobby_GameProperty("IDS_plane_pack");
    const std::vector<std::string>& maps = mmGetMapNames();
    if (table == nullptr || mode == nullptr || map == nullptr || pack == nullptr || map->GetAsInt() < 0 ||
        size_t(map->GetAsInt()) >= maps.size())
        return;
    for (const std::string& label : mmPlanePackPlaneLabels(mmGetGameModeFolder(mode->GetAsInt()),
                                                           maps[size_t(map->GetAsInt())].c_str(), pack->GetAsInt(), true))
        table->AddRecord().SetFieldFromString("Label", label.c_str());
}

// The listeners go first, because a player event arriving later would have BuildPlayerTable create
// its table again after the removal. The final swap gives the vector's storage back, where clear()
// would keep it allocated.
void mmLobbyScreen::UnregisterScriptFunctions(int32_t)
{
    Listen(false);
    for (const char* table : {k_slotTable, k_detailsTable, k_playerTable, k_planePackTable})
        mmUiScreen_RemoveTable(table);
    mmUiScreen_Withdraw(k_lobbyFunctions);
    // The list may have grown in the network pool, which does not outlive the front end.
    std::vector<ActivePlayer>().swap(m_players);
}

// Works only while the waiting page is current and the lobby state is 0, so the tables, swaps and
// a pending start all rest once LaunchAsHost has moved the state on.
void mmLobbyScreen::Update(float)
{
    const ngUiManager* ui = ngUiManager::GetInstance();
    if (ui == nullptr || ui->GetCurrentPageId() != ngUiPageID_WaitingForPlayers || m_lobbyState != 0)
        return;
    BuildDetailsTable();
    UpdatePlayerStatus();
    const ngPlayer* local = mmLobby_LocalPlayer();
    // The local player is tested first because taking a request also clears it; in the other order
    // a swap would be used up with no one to apply it to. The host switches the team directly,
    // while a client has to ask by message.
    if (local != nullptr && mmLobbyScreen_TakeTeamSwapRequest(crTime_GetSeconds()))
    {
        if (mmLobby_IsHost())
            aiNetwork_SwitchTeam(local->m_playerIndex);
        else
            mmLobbyMessages_SendTeamSwapRequest(uint32_t(local->m_playerIndex));
    }
    // This is the retry for a start that WaitToStart put off; each update runs StartGame's checks
    // again until they pass.
    if (m_startPending)
        StartGame();
}

// Starts the game or puts the start off. The host needs its connections complete, the lobby page
// ready and, in mode 3, a player on each team; a client needs its peers connected and the host's
// launch flag set.
void mmLobbyScreen::StartGame()
{
    const ngSystem* system = ngSystem::GetInstance();
    const int32_t players = mmLobby_CountActive();
    const bool host = mmLobby_IsHost();
    if (host)
    {
        // Each other player should account for one connection to the host, so 4 players need
        // exactly 3. Without a transport this check is skipped and the lobby page alone decides.
        const ngRudpInterface* transport = system != nullptr ? system->GetTransport() : nullptr;
        // The LAN lobby page's own wait (every joiner in its lobby with the details) defers it too.
        if ((transport != nullptr && transport->GetActiveConnectionCount() != players - 1) ||
            !mmFlowPage_LobbyIsReadyToStart())
        {
            WaitToStart();
            return;
        }
        // An empty team ends the attempt without marking it as pending; if a wait was already
        // pending it stays so, and the next update tries again.
        if (aiNetwork_GetGameMode() == 3 && (mmLobby_CountTeam(1) == 0 || mmLobby_CountTeam(2) == 0))
            return;
    }
    else if (!mmLobby_ClientConnected(players))
    {
        WaitToStart();
        return;
    }
    // Cleared before the launch flag is read, so a connected client whose host has not launched
    // stops retrying and needs StartGame to be called again.
    m_startPending = false;
    if (!host)
    {
        const ngPropertyValue* launched = mmLobby_GameProperty("GameHasLaunched");
        if (launched == nullptr || launched->GetAsInt() != 1)
            return;
        if (ngUiManager* ui = ngUiManager::GetInstance())
            ui->ExecuteAction(ngUiActionID_StartGame);
        PostChangeScreen();
        return;
    }
    LaunchAsHost();
}

// Carries out the host's launch once StartGame's checks have passed. The other machines and player
// states come first, then the local UI action, and last the GameHasLaunched flag that goes out
// with the lobby details.
void mmLobbyScreen::LaunchAsHost()
{
    // Every other machine is told, and every other player marked as entering the game.
    const int32_t told = mmLobbyMessages_SendLobbyReady();
    if (const ngPlayerManager* players = ngPlayerManager::GetInstance())
    {
        const ngPlayer* local = mmLobby_LocalPlayer();
        for (uint32_t i = 0; i < players->GetPlayerCount(); ++i)
        {
            ngPlayer* player = players->GetPlayer(i);
            if (player == nullptr || !player->m_active || player == local)
                continue;
            if (ngPropertyValue* state = player->m_properties.FindValue("InGameState"))
                state->SetFromInt(1);
        }
    }
    // The survivor modes take no one once the game is under way.
    const int32_t mode = aiNetwork_GetGameMode();
    if (mode == 2 || mode == 3)
        if (ngLobby* lobby = mmLanMatch::GetLobby())
        {
            lobby->CloseToNewPlayers();
            ngPrintf("mmLobbyScreen - survivor game: closed to new players\n");
        }
    // Leaving state 0 makes Update return early, so the start cannot be repeated from there and
    // the details table is no longer rebuilt.
    m_lobbyState = 2;
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->ExecuteAction(ngUiActionID_StartGame);
    if (ngPropertyValue* launched = mmLobby_GameProperty("GameHasLaunched"))
    {
        // The value has to be set before the update is sent, since what goes out is the lobby's
        // own details. A client's StartGame goes ahead only when it reads 1 here.
        launched->SetFromInt(1);
        if (ngLobby* lobby = mmLanMatch::GetLobby())
            lobby->SendGameDetailsUpdate(lobby->GetGameDetails());
    }
    PostChangeScreen();
    ngPrintf("mmLobbyScreen - the host launched the game (%d machine(s) told)\n", int(told));
}

// Marks the start as pending for Update to retry. The message is printed only on the first call,
// as the retries would otherwise repeat it on every update.
void mmLobbyScreen::WaitToStart()
{
    if (!m_startPending)
        ngPrintf("mmLobbyScreen - the start waits for every player's connection and the lobby page\n");
    m_startPending = true;
}

void mmLobbyScreen::PostChangeScreen()
{
    // The screen's flow node shows the wait screen; a screen not shown has none.
    fwFlowNode* node = focusObject != nullptr ? focusObject->GetOwner() : nullptr;
    if (node == nullptr)
    {
        ngPrintf("mmLobbyScreen - no flow node to change the screen\n");
        return;
    }
    fwFlowNode::PostSignal(node, crString("ChangeScreen"), crString());
}

mmLobbyScreen* mmLobbyScreen_Find()
{
    return mmUiScreen_FindAs<mmLobbyScreen>(k_lobbyScreen);
}

// Starts the game from outside the screen. False means only that the lobby screen does not exist;
// true does not promise a launch, since the host may still be waiting and a client may have found
// that its host has not launched.
bool mmLobbyScreen_StartGame()
{
    if (mmUiScreen_FindByName(k_lobbyScreen) == nullptr)
        return false;
    const ngSystem* system = ngSystem::GetInstance();
    if (system != nullptr && system->IsHost())
    {
        // The shown screen starts (and changes the screen); without it the lobby page does.
        mmLobbyScreen* screen = mmLobbyScreen_Find();
        if (screen != nullptr && screen->GetFocusObject() != nullptr)
            screen->StartGame();
        else
            mmFlowPage_ExecuteAction(ngUiActionID_StartGame);
        return true;
    }
    // The lobby page's logic follows the host's start as well: once it has, the page is past
    // the lobby and nothing is executed twice.
    const ngLobby* lobby = mmLanMatch::GetLobby();
    const ngPropertyValue* launched = mmLobby_GameProperty("GameHasLaunched");
    // Either sign is enough: the flag in the game details or the lobby's own queued state.
    const bool hostLaunched = (launched != nullptr && launched->GetAsInt() == 1) ||
                              (lobby != nullptr && lobby->GetQueuedState() == ngLobbyState_GameStarting);
    if (hostLaunched && mmFlowPage_FlowPageId() == ngUiPageID_WaitingForPlayers)
        mmFlowPage_ExecuteAction(ngUiActionID_StartGame);
    else
        ngPrintf("mmLobbyScreen - the host has not launched the game yet\n");
    return true;
}

// A request is counted only if swapping is possible at this moment; it is not checked again when
// it is taken.
void mmLobbyScreen_RequestTeamSwap()
{
    if (aiNetwork_CanSwapTeam())
        ++s_pendingTeamSwaps;
}

int32_t mmLobbyScreen_GetPendingTeamSwaps()
{
    return s_pendingTeamSwaps;
}

void mmLobbyScreen_ClearTeamSwaps()
{
    if (s_pendingTeamSwaps != 0)
        crLog_Warning("This would have killed everyone.  EVERRRRRRRRRRRRRRRRRRYOOOOOOOOOOOOOOOOOOONNNNNNE!\n");
    s_pendingTeamSwaps = 0;
    s_lastTeamSwap = 0.0f;
}

// Hands out at most one swap per pacing interval and clears the count when it does. Three queued
// requests act as one swap; two cancel out and give none. A request that comes too soon is not
// lost: the count stays and is tried again at the next call.
bool mmLobbyScreen_TakeTeamSwapRequest(float now)
{
    if ((s_pendingTeamSwaps & 1) == 0 || now <= s_lastTeamSwap + mmLobbyScreen::kSwapPacingSeconds)
        return false;
    s_lastTeamSwap = now;
    s_pendingTeamSwaps = 0;
    return true;
}

// Gives the test framework entry points for starting a game and requesting a swap, both of which
// go through the same functions as the lobby itself.
void mmLobbyScreen_SetTestHooks()
{
    coTestLobbyHooks hooks;
    hooks.startGame = &mmLobbyScreen_StartGame;
    hooks.requestTeamSwap = &mmLobbyScreen_RequestTeamSwap;
    coTestFramework_SetLobbyHooks(hooks);
}
