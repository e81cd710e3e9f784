/*
 * Shows the results of a network mission by copying them into named text tables and giving the
 * screen's script functions to steer it. RegisterScriptFunctions starts a visit: it reads one row
 * per active player, sorts the rows and builds the tables; UnregisterScriptFunctions takes all
 * this down again. The script functions are free functions and reach the screen through
 * s_currentDebrief, which is null outside a visit. State changes and filters rebuild tables from
 * the same sorted rows and then signal the page. Leaving takes several updates: RequestExit
 * cancels the lobby, and Update sends the quit action once the lobby has settled.
 */
#include "MatchMaking/MM_DebriefScreen.h"

#include <algorithm>
#include <cstdio>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkQueries.h"
#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_Table.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "MatchMaking/MM_ScreenTables.h"
#include "MatchMaking/MM_SearchFilters.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Utility/CR_Time.h"

namespace
{
// Not an owner. It is set when a screen registers its functions and cleared by that same screen,
// on unregistering or destruction.
mmDebriefScreen* s_currentDebrief = nullptr;
// The game data's "DebriefScreen" is made as this class.
[[maybe_unused]] const bool s_debriefCreateSet =
    mmUiScreen_SetCreateFunction("mmDebriefScreen", &mmUiScreen_Create<mmDebriefScreen>);
// A replacement clock for the exit delay; while it is null the system's seconds are used.
double (*s_debriefClock)() = nullptr;

double DebriefNow()
{
    return s_debriefClock != nullptr ? s_debriefClock() : double(crTime_GetSeconds());
}
// Remembered on entering.
int32_t s_localNetId = 16;
// 4 stands for no known team: ReadRows falls back to it when the local player's team cannot be
// read.
int32_t s_localTeam = 4;

// Added to the player's slot to form the id in the statistics table, so slot 3 becomes 700003. The
// hidden list stores these same ids.
constexpr int32_t k_uiPlayerIdBase = 700000;
// Statistic ids of the results.
constexpr int32_t k_statKills = 0;
constexpr int32_t k_statAssists = 1;
constexpr int32_t k_statDeaths = 2;
constexpr int32_t k_statKillsVersusFighters = 6;
constexpr int32_t k_statKillsVersusBombers = 7;
constexpr int32_t k_statAccuracy = 65;
constexpr int32_t k_statPointsTotal = 69;

constexpr mmScreenColumn k_bestPlayersColumns[] = {{"PlayerName", 256, false, true}};
// The order is binding: BuildStatsTable writes these fields by index, and a filter's column is an
// index into them too. A filter on column 4 tests Kills.
constexpr mmScreenColumn k_statsColumns[] = {
    {"PlayerID", 256, false, true}, {"Position", 256, false, false}, {"Team", 256, false, false},
    {"GamerTag", 256, false, false}, {"Kills", 256, false, false},   {"AI", 256, false, false},
    {"Assists", 256, false, false},  {"Deaths", 256, false, false},  {"Exp", 256, false, false},
    {"Accuracy", 256, false, false}};
// BuildFilterOptions fills these by index, while ApplyFilters reads EnumTableName and Enum by
// name, so a change here has to be followed in both.
constexpr mmScreenColumn k_filterOptionsColumns[] = {{"ID", 16, true, false},
                                                     {"Label", 256, true, true},
                                                     {"EnumTableName", 256, false, false},
                                                     {"Enum", 16, false, false}};
constexpr mmScreenColumn k_optionColumns[] = {{"Enum", 16, true, true}, {"DisplayText", 256, false, false}};

// In these modes the team filter is left out of the filter options.
bool IsTeamlessMode(int32_t mode)
{
    return mode == 0 || mode == 2;
}

// The tables are filled with text, so numbers go in as decimals. Sixteen characters hold any
// value: the longest, -2147483648, takes eleven and the terminator.
void SetDecimal(fwRecordItem& record, uint32_t field, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    record.SetFieldFromString(field, text);
}

// The script functions' own checks and results.
bool Expect(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t count)
{
    return pdrNativeCall_CheckArgumentCount(context, arguments, count);
}

// A returned text is the script's to read after the call: each function keeps its last one.
const meMissionInfo* CurrentMission()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? meMissionInfo::Find(state->GetMissionName()) : nullptr;
}

// Answers 1 for a win, 0 for no win, and -1 when the mode is outside 0 to 6 or there is no game
// state. Like the other script functions it returns true even when the argument count is wrong,
// but then skips its work.
bool GetMissionWinStatus(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    const meGameState* state = meGameState::GetInstance();
    const mmDebriefScreen* screen = mmDebriefScreen::GetCurrent();
    // The screen's mode comes first because its rows may come from a row source with a mode of its
    // own.
    const int32_t mode = screen != nullptr ? screen->GetGameMode() : aiNetwork_GetGameMode();
    int32_t status = -1;
    if (mode >= 0 && mode <= 6 && state != nullptr)
    {
        // These modes are decided by player, the others by team. In mode 4 with winning player 3
        // and local net id 3 the status is 1; in mode 3 only the two teams are compared.
        if (mode == 0 || mode == 2 || mode == 4)
            status = int32_t(state->winningPlayer) == s_localNetId ? 1 : 0;
        else
            status = state->winningTeam == s_localTeam ? 1 : 0;
    }
    context.SetReturnValue(pdrOperand(status));
    return true;
}

// Answers 4, the same value as for an unknown local team, when there is no game state.
bool GetVictoriousTeamID(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    const meGameState* state = meGameState::GetInstance();
    context.SetReturnValue(pdrOperand(int32_t(state != nullptr ? state->winningTeam : 4)));
    return true;
}

// The text is the localised MissionYear of the current mission, and empty when no mission is
// found.
bool GetMissionDate(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    const meMissionInfo* mission = CurrentMission();
    static crString s_text;
    s_text = mission != nullptr ? coLocalisedStrings_GetString(mission->MissionYear.c_str()) : crString();
    context.SetReturnValue(pdrOperand(s_text.c_str()));
    return true;
}

// Answers with the localised MissionName, or an empty text when no mission is found.
bool GetMissionPlace(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    const meMissionInfo* mission = CurrentMission();
    static crString s_text;
    s_text = mission != nullptr ? coLocalisedStrings_GetString(mission->MissionName.c_str()) : crString();
    context.SetReturnValue(pdrOperand(s_text.c_str()));
    return true;
}

bool GetCurrentPlayerID(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    context.SetReturnValue(pdrOperand(int32_t(GetLocalPlayerIndex())));
    return true;
}

// With no current screen the return value is left unset.
bool GetState(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    if (mmDebriefScreen* screen = mmDebriefScreen::GetCurrent())
        context.SetReturnValue(pdrOperand(uint32_t(screen->GetState())));
    return true;
}

bool SetState(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 1))
        return true;
    if (mmDebriefScreen* screen = mmDebriefScreen::GetCurrent())
    {
        screen->RequestState(arguments.Get(0).GetInt());
        // Applied at once instead of on the next Update, so the table of the new state is built
        // before the script continues.
        screen->ChangeState();
        context.SetReturnValue(pdrOperand(uint32_t(0)));
    }
    return true;
}

// Gives the script the name of the table to read. A state without a table, or no current screen,
// gives an empty name.
bool GetCurrentTableForState(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    const mmDebriefScreen* screen = mmDebriefScreen::GetCurrent();
    const int32_t state = screen != nullptr ? screen->GetState() : int32_t(mmDebriefScreen::State_None);
    const char* table = state == mmDebriefScreen::State_BestPlayers ? mmDebriefScreen::kBestPlayersTable
                        : state == mmDebriefScreen::State_Statistics ? mmDebriefScreen::kStatsTable
                                                                     : "";
    context.SetReturnValue(pdrOperand(table));
    return true;
}

bool ExitToLobby(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->ExecuteAction(ngUiActionID_PlayAgain);
    return true;
}

// Only starts the exit; the screen's Update carries it through over the following frames.
bool ExitToPlayOnline(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    if (mmDebriefScreen* screen = mmDebriefScreen::GetCurrent())
        screen->RequestExit();
    return true;
}

bool FilterResultsTable(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!Expect(context, arguments, 0))
        return true;
    mmDebriefScreen* screen = mmDebriefScreen::GetCurrent();
    // Only a failure sets a return value: false means at least one option named no usable filter.
    // The remaining filters have been applied even then.
    if (screen != nullptr && !screen->ApplyFilters())
        context.SetReturnValue(pdrOperand(false));
    return true;
}

// Common body of both stepping functions. Success answers with the new option's value as text, 5
// as "5", and failure with the boolean false.
bool StepFilter(pdrArgumentList& arguments, pdrCallContext& context, bool forward)
{
    if (!Expect(context, arguments, 1))
        return true;
    mmDebriefScreen* screen = mmDebriefScreen::GetCurrent();
    int32_t value = 0;
    if (screen != nullptr && screen->StepFilter(arguments.Get(0).GetString(), forward, &value))
    {
        // Static because the script reads the text after this call has returned.
        static char s_text[16];
        std::snprintf(s_text, sizeof(s_text), "%d", value);
        context.SetReturnValue(pdrOperand(s_text));
    }
    else
    {
        context.SetReturnValue(pdrOperand(false));
    }
    return true;
}

bool FilterIncrementTable(pdrArgumentList& arguments, pdrCallContext& context)
{
    return StepFilter(arguments, context, true);
}

bool FilterDecrementTable(pdrArgumentList& arguments, pdrCallContext& context)
{
    return StepFilter(arguments, context, false);
}

struct DebriefFunction
{
    const char* name;
    pdrNativeMethod method;
};
// Registering passes the address of each method, so these objects must stay in place for as long
// as the names are registered. Both registering and unregistering walk this array, so an entry
// added here is covered by both.
DebriefFunction s_debriefFunctions[] = {
    {"getMissionWinStatus", pdrNativeMethod(nullptr, nullptr, &GetMissionWinStatus)},
    {"getVictoriousTeamID", pdrNativeMethod(nullptr, nullptr, &GetVictoriousTeamID)},
    {"getMissionDate", pdrNativeMethod(nullptr, nullptr, &GetMissionDate)},
    {"getMissionPlace", pdrNativeMethod(nullptr, nullptr, &GetMissionPlace)},
    {"getCurrentPlayerID", pdrNativeMethod(nullptr, nullptr, &GetCurrentPlayerID)},
    {"getState", pdrNativeMethod(nullptr, nullptr, &GetState)},
    {"setState", pdrNativeMethod(nullptr, nullptr, &SetState)},
    {"getCurrentTableForState", pdrNativeMethod(nullptr, nullptr, &GetCurrentTableForState)},
    {"exitToPlayOnline", pdrNativeMethod(nullptr, nullptr, &ExitToPlayOnline)},
    {"exitToLobby", pdrNativeMethod(nullptr, nullptr, &ExitToLobby)},
    {"filterResultsTable", pdrNativeMethod(nullptr, nullptr, &FilterResultsTable)},
    {"filterIncrementTable", pdrNativeMethod(nullptr, nullptr, &FilterIncrementTable)},
    {"filterDecrementTable", pdrNativeMethod(nullptr, nullptr, &FilterDecrementTable)},
};

ngLobby* ActiveLobby()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetActiveLobby() : nullptr;
}

ngPlayerManager* Players()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetPlayerManager() : nullptr;
}
} // namespace

mmDebriefScreen::~mmDebriefScreen()
{
    // Another screen may have become current in the meantime, and its pointer must not be cleared.
    if (s_currentDebrief == this)
        s_currentDebrief = nullptr;
}

void mmDebriefScreen::SetClock(double (*clock)())
{
    s_debriefClock = clock;
}

mmDebriefScreen* mmDebriefScreen::GetCurrent()
{
    return s_currentDebrief;
}

// Only the pointer is kept, so the vector has to live until ReadRows copies it at the start of a
// visit. Null rows bring back the live results.
void mmDebriefScreen::SetRowSource(const std::vector<mmDebriefResultRow>* rows, int32_t gameMode, int32_t localNetId,
                                   int32_t localTeam)
{
    m_rowSource = rows;
    m_rowSourceMode = gameMode;
    m_rowSourceNetId = localNetId;
    m_rowSourceTeam = localTeam;
}

// Fills the rows and also the mode, local net id and local team that go with them. A row source
// replaces all four; otherwise they come from the running network game.
void mmDebriefScreen::ReadRows()
{
    m_rows.clear();
    if (m_rowSource != nullptr)
    {
        m_gameMode = m_rowSourceMode;
        m_rows = *m_rowSource;
        s_localNetId = m_rowSourceNetId;
        s_localTeam = m_rowSourceTeam;
        return;
    }
    m_gameMode = aiNetwork_GetGameMode();
    s_localNetId = aiNetwork_GetLocalPlayerNetId();
    s_localTeam = 4;
    uint32_t team = 0;
    // Only net ids below 16 are looked up, and a failed lookup leaves the team at 4.
    if (s_localNetId < 16 && aiNetwork_GetPlayerProperty(s_localNetId, "Team", &team))
        s_localTeam = int32_t(team);
    const ngPlayerManager* players = Players();
    if (players == nullptr)
        return;
    m_rows.reserve(players->GetPlayerCount());
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    // Without a statistics collector the counts come out as 0, so the players are still listed.
    auto statistic = [&](int32_t slot, int32_t id) {
        return statistics != nullptr ? int32_t(statistics->GetPlayerStatistic(slot, id)) : 0;
    };
    for (uint32_t slot = 0; slot < players->GetPlayerCount() && slot < uint32_t(ngPlayerManager::MaxPlayers); ++slot)
    {
        const ngPlayer* player = players->GetPlayer(slot);
        // Empty and inactive slots give no row, so a row's index can differ from its slot. With
        // slots 0 and 2 active, the second row has slot 2, which is why the row stores it.
        if (player == nullptr || !player->m_active)
            continue;
        mmDebriefResultRow row;
        row.name = crString(player->m_name.c_str());
        row.slot = uint8_t(slot);
        row.playerId = k_uiPlayerIdBase + int32_t(slot);
        uint32_t team = 0;
        if (aiNetwork_GetPlayerProperty(int32_t(slot), "Team", &team))
            row.team = int32_t(team);
        row.kills = statistic(int32_t(slot), k_statKills);
        row.deaths = statistic(int32_t(slot), k_statDeaths);
        row.assists = statistic(int32_t(slot), k_statAssists);
        // Kills of fighters and of bombers are added up: 3 and 2 give 5.
        row.aiKills = statistic(int32_t(slot), k_statKillsVersusFighters) +
                      statistic(int32_t(slot), k_statKillsVersusBombers);
        row.exp = statistic(int32_t(slot), k_statPointsTotal);
        // Accuracy is a fraction and is scaled before it is cut to a whole number: 0.456 becomes
        // 45. The helper above would cut it to 0 first.
        row.accuracy = statistics != nullptr
                           ? int32_t(statistics->GetPlayerStatistic(int32_t(slot), k_statAccuracy) * 100.0f)
                           : 0;
        m_rows.push_back(row);
    }
}

// Modes 2 and 3 rank by fewest deaths, the others by most kills, each using the other count to
// break a tie. With A at 5 kills and 2 deaths and B at 7 kills and 4 deaths, mode 2 puts A first
// and mode 0 puts B first.
void mmDebriefScreen::SortRows(std::vector<mmDebriefResultRow>& rows, int32_t gameMode)
{
    const bool survivor = gameMode == 2 || gameMode == 3;
    std::sort(rows.begin(), rows.end(), [survivor](const mmDebriefResultRow& a, const mmDebriefResultRow& b) {
        // Counts are compared as unsigned, so a negative one ranks as a very large number.
        const uint32_t aKills = uint32_t(a.kills), bKills = uint32_t(b.kills);
        const uint32_t aDeaths = uint32_t(a.deaths), bDeaths = uint32_t(b.deaths);
        if (survivor)
        {
            if (aDeaths != bDeaths)
                return aDeaths < bDeaths;
            if (aKills != bKills)
                return aKills > bKills;
        }
        else
        {
            if (aKills != bKills)
                return aKills > bKills;
            if (aDeaths != bDeaths)
                return aDeaths < bDeaths;
        }
        // Last tie-break. Rows equal in all three counts may come out in any order, as std::sort
        // does not keep their former one.
        return uint32_t(a.assists) > uint32_t(b.assists);
    });
}

// The order matters: the current screen is set before the script can call a function, the rows and
// mode are read before they are sorted, and the tables copy the sorted order. The filter options
// need the mode as well.
void mmDebriefScreen::RegisterScriptFunctions(int32_t previousPage)
{
    (void)previousPage;
    m_exitRequested = false;
    s_currentDebrief = this;
    for (DebriefFunction& function : s_debriefFunctions)
        qlnAddGlobalMethod(function.name, pdrOperand(&function.method));
    ReadRows();
    // The two states differ on purpose of the comparison in ChangeState: the first Update then
    // enters the best players state and signals the page.
    m_state = State_None;
    m_requestedState = State_BestPlayers;
    SortRows(m_rows, m_gameMode);
    BuildBestPlayersTable();
    BuildStatsTable(false);
    BuildFilterOptions();
    if (ngLobby* lobby = ActiveLobby())
    {
        lobby->GetPlayerManagement().AddPlayerUpdatedListener(
            crDelegate<uint8_t>::FromMember<mmDebriefScreen, &mmDebriefScreen::OnPlayerUpdated>(this));
        // Remembers that a listener was really added, so that leaving removes one only in that
        // case.
        m_listening = true;
    }
    m_quitSent = false;
}

void mmDebriefScreen::UnregisterScriptFunctions(int32_t nextPage)
{
    (void)nextPage;
    if (m_listening)
    {
        // The lobby may be gone by now, and then there is nothing left to remove the listener
        // from.
        if (ngLobby* lobby = ActiveLobby())
            lobby->GetPlayerManagement().RemovePlayerUpdatedListener(
                crDelegate<uint8_t>::FromMember<mmDebriefScreen, &mmDebriefScreen::OnPlayerUpdated>(this));
        m_listening = false;
    }
    for (const DebriefFunction& function : s_debriefFunctions)
        qlnRemoveGlobalMethod(function.name);
    mmScreenTable_Remove(kBestPlayersTable);
    mmScreenTable_Remove(kStatsTable);
    mmScreenTable_Remove(kFilterOptionsTable);
    // The option tables are named after the filters, so they have to be removed while m_filters is
    // still set.
    if (m_filters != nullptr)
        for (int32_t i = 0; i < m_filters->Filters.GetSize(); ++i)
            mmScreenTable_Remove(m_filters->Filters[size_t(i)].FilterDisplayName.c_str());
    m_filters = nullptr;
    m_activeFilters.clear();
    m_hidden.clear();
    m_rows.clear();
    m_exitRequested = false;
    // Update may have hidden the movie during an exit; the next screen needs it visible again.
    if (focusObject != nullptr)
        focusObject->SetRenderMode(muloQuillaneFocusObject::Render_Movie);
    if (s_currentDebrief == this)
        s_currentDebrief = nullptr;
}

// Moves to the requested state and does nothing when it is already reached, so Update can call it
// every frame. Entering the statistics writes the full table; filters take effect again only
// through ApplyFilters.
void mmDebriefScreen::ChangeState()
{
    if (m_requestedState == m_state)
        return;
    if (m_requestedState == State_BestPlayers)
        BuildBestPlayersTable();
    else if (m_requestedState == State_Statistics)
        BuildStatsTable(false);
    m_state = m_requestedState;
    // Signalled last, so whoever reacts finds the new table and the new state.
    mmScreen_SignalPageUpdated();
}

// Cancelling the lobby takes effect over later updates, and Update watches for the result. Calling
// this again restarts the delay before the movie is hidden.
void mmDebriefScreen::RequestExit()
{
    m_exitRequested = true;
    m_exitTime = DebriefNow();
    if (ngLobby* lobby = ActiveLobby())
        lobby->CancelLobby();
}

void mmDebriefScreen::Update(float seconds)
{
    (void)seconds;
    ChangeState();
    if (!m_exitRequested)
        return;
    ngUiManager* ui = ngUiManager::GetInstance();
    const ngLobby* lobby = ActiveLobby();
    // Quit waits until the cancelled lobby is back in its initialised state, and m_quitSent keeps
    // it from being sent on every following frame.
    if (ui != nullptr && lobby != nullptr && lobby->GetCurrentState() == ngLobbyState_Initialised && !m_quitSent)
    {
        ui->ExecuteAction(ngUiActionID_Quit);
        m_quitSent = true;
    }
    // An error page would hold up the exit, so it is dismissed with the first action it accepts:
    // Ok, Back, Cancel and finally Next. This is tried again each frame while such a page is up.
    if (ui != nullptr && (ui->GetCurrentPageId() == ngUiPageID_Error || ui->GetCurrentPageId() == ngUiPageID_ConnectionError))
    {
        if (!ui->ExecuteAction(ngUiActionID_Ok) && !ui->ExecuteAction(ngUiActionID_Back) &&
            !ui->ExecuteAction(ngUiActionID_Cancel))
            ui->ExecuteAction(ngUiActionID_Next);
    }
    // A second on, the movie goes behind the loading animation until the screens change.
    if (DebriefNow() - m_exitTime > kExitHideSeconds)
    {
        // Repeated every frame from here on; UnregisterScriptFunctions puts the movie back.
        if (focusObject != nullptr)
            focusObject->SetRenderMode(muloQuillaneFocusObject::Render_Nothing);
        muloQuillaneSystem_UpdateLoadAnimation(false);
    }
}

void mmDebriefScreen::BuildBestPlayersTable()
{
    fwTable* table = mmScreenTable_Create(kBestPlayersTable, k_bestPlayersColumns);
    if (table == nullptr)
        return;
    // With fewer players than places only the existing rows are written, and none for an empty
    // result.
    const size_t count = std::min(m_rows.size(), size_t(kBestPlayerCount));
    for (size_t i = 0; i < count; ++i)
    {
        fwRecordItem record = table->AddRecord();
        record.SetFieldFromString(uint32_t(0), m_rows[i].name.c_str());
    }
}

// Writes the rows in their sorted order, leaving out the hidden players when filtered is set.
void mmDebriefScreen::BuildStatsTable(bool filtered)
{
    fwTable* table = mmScreenTable_Create(kStatsTable, k_statsColumns);
    if (table == nullptr)
        return;
    int32_t position = 1;
    for (const mmDebriefResultRow& row : m_rows)
    {
        if (filtered && std::find(m_hidden.begin(), m_hidden.end(), row.playerId) != m_hidden.end())
            continue;
        fwRecordItem record = table->AddRecord();
        SetDecimal(record, 0, row.playerId);
        // Positions count only the rows written: with the second of three players hidden, the
        // others get 1 and 2.
        SetDecimal(record, 1, position++);
        SetDecimal(record, 2, row.team);
        record.SetFieldFromString(uint32_t(3), row.name.c_str());
        SetDecimal(record, 4, row.kills);
        SetDecimal(record, 5, row.aiKills);
        SetDecimal(record, 6, row.assists);
        SetDecimal(record, 7, row.deaths);
        SetDecimal(record, 8, row.exp);
        SetDecimal(record, 9, row.accuracy);
    }
}

// Lists each usable filter in the options table and gives it a table of its own with its values
// and their localised texts.
void mmDebriefScreen::BuildFilterOptions()
{
    // Cleared first, so a failed lookup leaves it null and the other methods then find no filter.
    m_filters = nullptr;
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* folder = objects != nullptr ? objects->FindObject(kFiltersFolder) : nullptr;
    if (folder == nullptr)
        crLog_Error("%s database folder not found.\n", kFiltersFolder);
    else if ((m_filters = mmFilterEntries_Find(folder, kFiltersObject)) == nullptr)
        crLog_Error("No FilterEntry found in database\n");
    // Created even without filters, so the script finds an empty table instead of none.
    fwTable* options = mmScreenTable_Create(kFilterOptionsTable, k_filterOptionsColumns);
    if (options == nullptr || m_filters == nullptr)
        return;
    int32_t shown = 0;
    for (int32_t i = 0; i < m_filters->Filters.GetSize(); ++i)
    {
        mmFilterEntry& entry = m_filters->Filters[size_t(i)];
        if (entry.StatToFilter == FilterOptions_Team && IsTeamlessMode(m_gameMode))
            continue;
        // An entry without options has nothing to offer.
        if (!entry.EnsureOption())
        {
            crLog_Warning("Filter '%s' has no options\n", entry.FilterDisplayName.c_str());
            continue;
        }
        fwRecordItem record = options->AddRecord();
        // Numbered by what is listed, not by the entry's index: when entry 0 is skipped, entry 1
        // gets ID 0.
        SetDecimal(record, 0, shown++);
        record.SetFieldFromString(uint32_t(1), coLocalisedStrings_GetString(entry.FilterDisplayName.c_str()).c_str());
        // The unlocalised name serves twice: it names the table of options made below, and
        // ApplyFilters looks the entry up by it. The localised text in field 1 is only a label.
        record.SetFieldFromString(uint32_t(2), entry.FilterDisplayName.c_str());
        SetDecimal(record, 3, entry.GetCurrentOption().FilterValue);
        fwTable* values = mmScreenTable_Create(entry.FilterDisplayName.c_str(), k_optionColumns);
        if (values == nullptr)
            continue;
        for (int32_t j = 0; j < entry.FilterOptions.GetSize(); ++j)
        {
            const mmFilterOption& option = entry.FilterOptions[size_t(j)];
            fwRecordItem row = values->AddRecord();
            SetDecimal(row, 0, option.FilterValue);
            row.SetFieldFromString(uint32_t(1), coLocalisedStrings_GetString(option.DisplayName.c_str()).c_str());
        }
    }
}

mmFilterEntry* mmDebriefScreen::FindEntry(const char* name) const
{
    return m_filters != nullptr ? m_filters->FindEntry(name) : nullptr;
}

// Collects the active filters from the options table, taking each value from its Enum field, and
// then rebuilds the statistics. A bad option is skipped and makes the result false without
// stopping the others.
bool mmDebriefScreen::ApplyFilters()
{
    m_activeFilters.clear();
    bool allFound = true;
    if (fwTable* options = mmScreenTable_Find(kFilterOptionsTable))
    {
        for (uint32_t i = 0; i < options->GetRecordCount(); ++i)
        {
            if (!options->IsRecordValid(i))
                continue;
            fwRecordItem record = options->GetRecordAt(i);
            const char* name = record.GetText("EnumTableName");
            const mmFilterEntry* entry = FindEntry(name);
            // A negative column means the filter has no field of the statistics table to test.
            if (entry == nullptr || entry->GetColumn() < 0)
            {
                crLog_Warning("mmDebriefScreen - the filter option '%s' names no filter\n", name);
                allFound = false;
                continue;
            }
            m_activeFilters.push_back(
                {entry->GetColumn(), mmScreen_ReadDecimal(record.GetText("Enum")), int32_t(entry->ComparisonMethod)});
        }
    }
    // The full table comes first because ComputeHiddenPlayers reads the players from it. Without
    // this step, anyone hidden by the previous filters would be missing from the table and would
    // not be tested again.
    BuildStatsTable(false);
    ComputeHiddenPlayers();
    BuildStatsTable(true);
    // For 8 rows and 3 hidden this logs 5 of 8. The comparison keeps the unsigned difference from
    // wrapping.
    crLog_Info("mmDebriefScreen - the results filtered: %u of %u player(s) shown\n",
               unsigned(m_rows.size() > m_hidden.size() ? m_rows.size() - m_hidden.size() : 0), unsigned(m_rows.size()));
    mmScreen_SignalPageUpdated();
    return allFound;
}

// A player is hidden as soon as one filter excludes him, so those shown pass all of them. The
// values are read back from the table's text, which must hold all players at this point.
void mmDebriefScreen::ComputeHiddenPlayers()
{
    m_hidden.clear();
    fwTable* table = mmScreenTable_Find(kStatsTable);
    if (table == nullptr)
        return;
    for (const mmDebriefActiveFilter& filter : m_activeFilters)
    {
        // This value means the filter is left open, so it excludes nobody.
        if (filter.value == mmFilter_NoRestriction)
            continue;
        for (uint32_t i = 0; i < table->GetRecordCount(); ++i)
        {
            if (!table->IsRecordValid(i))
                continue;
            fwRecordItem record = table->GetRecordAt(i);
            const int32_t id = mmScreen_ReadDecimal(record.GetText(uint32_t(0)));
            // Each id goes in once, although several filters may exclude the same player;
            // ApplyFilters relies on this when it counts those shown.
            if (std::find(m_hidden.begin(), m_hidden.end(), id) != m_hidden.end())
                continue;
            const int32_t value = mmScreen_ReadDecimal(record.GetText(uint32_t(filter.column)));
            if (mmFilter_Excludes(value, filter.comparison, filter.value))
                m_hidden.push_back(id);
        }
    }
}

// Moves the filter's own selection and reports the new value. The statistics stay as they are
// until ApplyFilters runs. On failure the value is not written.
bool mmDebriefScreen::StepFilter(const char* name, bool forward, int32_t* value)
{
    mmFilterEntry* entry = FindEntry(name);
    // An entry without options is treated like an unknown name, since it has no current option to
    // read below.
    if (entry == nullptr || entry->FilterOptions.GetSize() == 0)
    {
        crLog_Warning("mmDebriefScreen - no filter named '%s'\n", name != nullptr ? name : "");
        return false;
    }
    if (forward)
        entry->SelectNextOption();
    else
        entry->SelectPreviousOption();
    if (value != nullptr)
        *value = entry->GetCurrentOption().FilterValue;
    crLog_Info("mmDebriefScreen - the filter '%s' stepped to %d\n", name, int(entry->GetCurrentOption().FilterValue));
    return true;
}

// Refreshes only the name. Scores stay as they were read on entering, so the order holds and no
// new sort is needed.
void mmDebriefScreen::OnPlayerUpdated(uint8_t* slot)
{
    if (slot == nullptr)
        return;
    auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const mmDebriefResultRow& r) { return r.slot == *slot; });
    // A player without a row, such as one who joined after the results were read, is not added.
    if (row == m_rows.end())
        return;
    const ngPlayerManager* players = Players();
    const ngPlayer* player = players != nullptr ? players->GetPlayer(*slot) : nullptr;
    // For a player who has left, the last known name stays in the results.
    if (player != nullptr && player->m_active)
        row->name = crString(player->m_name.c_str());
    if (m_state != State_BestPlayers)
        BuildStatsTable(false);
    else
        BuildBestPlayersTable();
}
