/*
 * Runs the plane choice and scoreboard screen of a network game, from the tables its movie reads
 * to the respawn request. Creation fills the two database tables and publishes the script methods.
 * Enter then opens the screen as a plane choice, and SetActive opens it as a scoreboard only.
 * Update runs the respawn countdown, and FinishCountdown sends the request and closes the screen.
 * The selected plane is held in the game state, while meta values carry the flags and the name
 * that the screen shares with its movie.
 */
#include "Metagame/InGame/ME_InGamePlaneSelect.h"
#include "AI/Network/AI_NetworkGameVariables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Metagame/State/ME_FrontEndRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Utility/CR_Time.h"
#include "Network/NG_Trace.h"
#include "NetworkUI/NGUI_Manager.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "PM_Texture.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"

// Set by Create and cleared by the destructor only while it still points at the object being
// destroyed, so a newer screen keeps its place. The script functions at the end of the code reach
// the screen through it and answer 0 when it is null.
meInGamePlaneSelect* meInGamePlaneSelect::s_current = nullptr;

namespace
{
constexpr const char* kPlaneTable = "PlaneSelect";
constexpr const char* kScoreboardTable = "Scoreboard";
constexpr const char* kEmptyCandidates = "Respawn candidate list is empty; player will respawn with current plane.";
// Statistics behind the scoreboard's columns.
constexpr int32_t kStatisticEnemyKills = 66;
constexpr int32_t kStatisticDeaths = 2;
constexpr int32_t kStatisticAssists = 1;

// Without a meta value store the write is dropped, so callers need no check of their own.
void SetMeta(const char* name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(name, value);
}

// The meta value's text; empty when absent.
std::string Meta(const char* name)
{
    // An absent value equals neither "0" nor "1", so the direction of a caller's test decides what
    // a missing flag means: a missing "mpViewingScoreboard" blocks ChoosePlane in HandleActivate
    // but does not stop the drawing in Render.
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* value = values != nullptr ? values->GetMetaValue(name) : nullptr;
    return value != nullptr ? value : "";
}

aiEntity* PlayerAircraft()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetPlayerEntity() : nullptr;
}

// Active and neither dying nor dead.
bool IsFlying(const aiEntity* entity)
{
    return entity != nullptr && entity->IsActive() && !entity->IsDeadOrDying();
}

aiPlayerInput* PlayerInput()
{
    aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    return player != nullptr ? player->m_input : nullptr;
}

// Any missing link, from the object manager to the folder, ends in null. Callers put the result
// through dynamic_cast, so a missing record and one of another type are handled alike.
dbNamedObject* FindRecord(const char* folderPath, const char* name)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    dbFolder* folder = root != nullptr ? root->FindFolder(folderPath) : nullptr;
    return folder != nullptr ? folder->FindObject(name) : nullptr;
}

// The choice lives in the game state and not in the screen: the script method "setRespawnPlane"
// writes it here, and FinishCountdown reads it back when the countdown ends.
void SetSelectedPlane(const char* name)
{
    if (meGameState* state = meGameState::GetInstance())
        state->SetPlayerPlaneName(name);
}

std::string SelectedPlane()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetPlayerPlaneName() : "";
}

// The frame's step of the countdown: the simulation scale times the fixed 1/30 s.
float FrameTimeStep()
{
    // At a scale of 0.5 a frame takes about 0.0167 s off the countdown, and at 0 the countdown
    // stands still. Without a time manager the scale counts as 1.
    const coTimeManager* time = coTimeManager::GetInstance();
    const float scale = time != nullptr ? time->GetCurrentScale(coTimeScale_Simulation) : 1.0f;
    return scale * (1.0f / 30.0f);
}

// In these modes RefreshScoreboard gives each side its own half of the rows; in the others all
// players share one ranking.
bool IsTeamMode(int32_t mode)
{
    return mode == 1 || mode == 3 || mode == 5 || mode == 6;
}

bool IsSurvivorMode(int32_t mode)
{
    return mode == aiNetworkGameMode_Survivor || mode == aiNetworkGameMode_TeamSurvivor;
}

// The menu's movie reaches the network UI through its script functions while the menu is up.
void TellNetworkUI(bool menuUp)
{
    if (menuUp)
        ngUiManager::RegisterScriptFunctions();
    else
        ngUiManager::UnregisterScriptFunctions();
}
} // namespace

// ---- Roles ----

bool meInGamePlaneSelect_IsRoleAllowed(int32_t team, int32_t role)
{
    if (role == mePlaneRole_DiveBomber || (team != aiTeam_Allies && team != aiTeam_Axis))
        return true;
    // Team 2's switches are 78, 80 and 82; team 1's are 79, 81 and 83.
    const int32_t first = team == aiTeam_Axis ? 78 : 79;
    // An active modifier bars its role, so these flags mean "barred". For Axis with 78 and 80
    // active and 82 not, fighters and fighter-bombers are refused and bombers stay allowed.
    const bool fighters = aiNetwork_IsModifierActive(first);
    const bool fighterBombers = aiNetwork_IsModifierActive(first + 2);
    const bool bombers = aiNetwork_IsModifierActive(first + 4);
    // Every role barred reads as none barred.
    if (fighters && fighterBombers && bombers)
        return true;
    switch (role)
    {
    case mePlaneRole_Fighter:
        return !fighters;
    case mePlaneRole_FighterBomber:
        return !fighterBombers;
    case mePlaneRole_Bomber:
        return !bombers;
    // A role without a switch of its own cannot be barred.
    default:
        return true;
    }
}

// Returns a string identifier, not the localised text; BuildPlaneTable stores it as the row's
// "Type". Dive bombers share the fighter-bomber text although IsRoleAllowed treats the two roles
// differently.
const char* meInGamePlaneSelect_RoleText(int32_t role)
{
    switch (role)
    {
    case mePlaneRole_Fighter:
        return "IDS_fighter";
    case mePlaneRole_FighterBomber:
    case mePlaneRole_DiveBomber:
        return "IDS_fighter_bomber";
    case mePlaneRole_Bomber:
        return "IDS_bomber";
    default:
        return "";
    }
}

mePlaneSelectLayout meInGamePlaneSelect_Layout(uint32_t viewportWidth, uint32_t viewportHeight)
{
    mePlaneSelectLayout layout = {};
    // An empty viewport gives an all-zero layout, which keeps the divisions below from dividing by
    // zero.
    if (viewportWidth == 0 || viewportHeight == 0)
        return layout;
    const float width = float(viewportWidth);
    const float height = float(viewportHeight);
    // The 16:9 area: the full width when the viewport is narrower than 16:9, else the full height.
    const bool narrow = width * 9.0f < height * 16.0f;
    const float areaWidth = narrow ? width : height * 16.0f / 9.0f;
    const float areaHeight = narrow ? width * 9.0f / 16.0f : height;
    // Positions and sizes are fractions of the whole viewport: fw and fh are the 16:9 area's share
    // of it, xm and ym the margins that centre the area. At 1024 x 768 the area is 1024 x 576, so
    // fh is 0.75 and ym 0.125, and the picture's top lies at 0.75 * 0.125 + 0.125 = 0.21875.
    // Positions need the margin added; widths and heights do not.
    const float fw = areaWidth / width;
    const float fh = areaHeight / height;
    const float xm = (1.0f - fw) * 0.5f;
    const float ym = (1.0f - fh) * 0.5f;
    layout.pictureLeft = fw * 0.555f + xm;
    layout.pictureTop = fh * 0.125f + ym;
    layout.pictureWidth = fw * 0.35625f;
    layout.pictureHeight = fh * 0.444444f;
    layout.markLeft = fw * 0.703125f + xm;
    layout.markTop = fh * 0.569444f + ym;
    layout.markWidth = fw * 0.028125f;
    layout.markHeight = fh * 0.05f;
    // Both branches measure the 16:9 area against 1280 x 720, so the scale is 1 at that size and
    // 0.8 for a viewport of 1024 x 768.
    layout.uiScale = narrow ? width / 1280.0f : height / 720.0f;
    layout.labelRight = layout.markLeft - 10.0f * layout.uiScale / areaWidth;
    return layout;
}

// ---- Construction ----

meInGamePlaneSelect::meInGamePlaneSelect(const char* movie) : meInGameQuillane(crString(movie != nullptr ? movie : ""))
{
    Create();
}

meInGamePlaneSelect::meInGamePlaneSelect(qlnAnimation* movie) : meInGameQuillane(movie)
{
    Create();
}

// Both constructors end here. The plane table takes its rows from the aircraft and the local team
// as they stand at this moment, so both must be known before the screen is made; the scoreboard
// rows, in contrast, are filled again by each RefreshScoreboard.
void meInGamePlaneSelect::Create()
{
    s_current = this;
    BuildPlaneTable();
    BuildScoreboardTable();
    meInGameUI_Publish(meInGameUI_GetPlaneSelectMethods());
    SetMeta("mpUpdateScoreboard", "0");
    SetMeta("mpScoreboardReady", "0");
    SetMeta("mpFromPauseToScoreboard", "false");
}

meInGamePlaneSelect::~meInGamePlaneSelect()
{
    // The script methods go first, because "getCurrentPlane" looks into the plane table that is
    // removed next.
    meInGameUI_Withdraw(meInGameUI_GetPlaneSelectMethods());
    if (fwDatabase* database = fwDatabaseSet_GameDatabase())
    {
        database->RemoveTable(kPlaneTable);
        database->RemoveTable(kScoreboardTable);
    }
    // The entries of m_ratings own their pictures. m_selectedPicture only borrows one of them, so
    // it is set to null below and not destroyed a second time.
    for (meInGamePlaneRatings& ratings : m_ratings)
        if (ratings.picture != nullptr)
            pmTexture_Destroy(ratings.picture);
    m_ratings.clear();
    m_selectedPicture = nullptr;
    if (m_star != nullptr)
        pmTexture_Destroy(m_star);
    if (m_cross != nullptr)
        pmTexture_Destroy(m_cross);
    m_players.clear();
    if (s_current == this)
        s_current = nullptr;
}

void meInGamePlaneSelect::BuildPlaneTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return;
    // Removes the table of an earlier screen, so that the duplicate check below sees only rows
    // added here.
    database->RemoveTable(kPlaneTable);
    fwDataDefinition definition;
    definition.AddField(crString("PlaneName"), fwFieldType(fwFieldType_String), 256, true, true, crString());
    definition.AddField(crString("Type"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    definition.AddField(crString("Enabled"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    fwTable* table = database->CreateTable(crString(kPlaneTable), definition);
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (table == nullptr || entities == nullptr)
        return;
    const int32_t localTeam = aiNetwork_GetLocalPlayerTeam();
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(entities->GetEntity(id));
        // Only player aircraft are offered; the other entities in the manager are passed over.
        if (aircraft == nullptr || aircraft->type != aiEntityType_PlayerAircraft)
            continue;
        const gfxPlaneType* plane = aircraft->GetPlaneType();
        if (plane == nullptr || plane->name.empty())
            continue;
        // Only the local team's planes can be flown; each team's roles follow its modifiers.
        if (int32_t(aircraft->team) != localTeam ||
            !meInGamePlaneSelect_IsRoleAllowed(int32_t(aircraft->team), plane->flight.unitType))
            continue;
        // Several aircraft may share a plane type, and the type gets one row and one ratings entry
        // however many there are.
        if (table->FindRecordIndex(plane->name.c_str()) >= 0)
            continue;
        fwRecordItem record = table->AddRecord();
        record.SetFieldFromString("PlaneName", plane->name.c_str());
        record.SetFieldFromString("Type", meInGamePlaneSelect_RoleText(plane->flight.unitType));
        record.SetFieldFromString("Enabled", "true");

        meInGamePlaneRatings ratings;
        ratings.name = plane->name;
        if (const auto* selectable = dynamic_cast<const feSelectablePlane*>(
                FindRecord("global/metagame/planes", plane->name.c_str())))
        {
            // The order of the four ratings must match kLabels in DrawRatings, which pairs them by
            // index.
            ratings.ratings[0] = selectable->PlaneRatings.WeaponsRating;
            ratings.ratings[1] = selectable->PlaneRatings.SpeedRating;
            ratings.ratings[2] = selectable->PlaneRatings.AgilityRating;
            ratings.ratings[3] = selectable->PlaneRatings.ArmorRating;
            // Without a device no picture is requested; Render then draws the ratings alone.
            if (!selectable->ImageFile.empty() && pmRenderControl_HasDevice(pmRenderControl_GetCurrent()))
                ratings.picture = pmTexture_CreateNamed(selectable->ImageFile.c_str());
        }
        // The variant record is filed under the plane's name without its last character, so a
        // plane called "abcd1" looks for "abcd". The name was checked to be non-empty above, which
        // keeps size() - 1 from wrapping. The resulting kind picks the mark in DrawRatings: 2
        // draws crosses, any other value stars.
        const std::string base = plane->name.substr(0, plane->name.size() - 1);
        if (const auto* variant = dynamic_cast<const mePlaneVariant*>(
                FindRecord("global/metagame/planevariants", base.c_str())))
            ratings.kind = int32_t(variant->PlaneTeam) != 0 ? 2 : 1;
        m_ratings.push_back(ratings);
    }
    // An empty table (no plane for the local team) selects nothing: the respawn keeps the current plane.
    if (table->GetRecordCount() > 0)
    {
        // The first row becomes the choice in three places that must agree: the game state for the
        // respawn, m_selectedPlane for the screen, and the meta value that Render looks up.
        const char* first = table->GetRecordAt(0).GetText("PlaneName");
        SetSelectedPlane(first);
        m_selectedPlane = first;
        SetMeta("mpSelectedPlane", first);
    }
    m_candidateQuery.kind = aiNetworkCandidateKind_ByTeam;
    // The mask has one bit per team number, so team 2 gives 1 << 2 = 4.
    m_candidateQuery.teamMask = 1 << localTeam;
}

void meInGamePlaneSelect::BuildScoreboardTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return;
    database->RemoveTable(kScoreboardTable);
    fwDataDefinition definition;
    definition.AddField(crString("PlayerName"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    for (const char* field : {"ID", "EnemyKills", "Deaths", "Voice", "Assists", "Alive"})
        definition.AddField(crString(field), fwFieldType(fwFieldType_Integer), 4, false, false, crString());
    fwTable* table = database->CreateTable(crString(kScoreboardTable), definition);
    if (table == nullptr)
        return;
    // All rows are added once and stay for the life of the table; later refreshes only overwrite
    // them. They must exist before the loop below, because SetScoreboardEmptyRecordValue refuses
    // an index beyond the record count.
    for (uint32_t row = 0; row < kScoreboardRows; ++row)
        table->AddRecord();
    for (uint32_t row = 0; row < kScoreboardRows; ++row)
        SetScoreboardEmptyRecordValue(table, int32_t(row));
    // A slot of -1 marks a row without a player.
    m_scoreboardSlots.assign(kScoreboardRows, -1);
}

// ---- Showing ----

void meInGamePlaneSelect::SetInputConnected(bool connected)
{
    // Opening the screen takes the controls away from the player's aircraft, and closing it gives
    // them back. Without a player input there is nothing to switch. Connecting is skipped when the
    // input is already connected, so closing the screen twice does no harm.
    aiPlayerInput* input = PlayerInput();
    if (input == nullptr)
        return;
    if (connected)
    {
        if (!input->IsInputConnected())
            input->ConnectInput();
        return;
    }
    input->ResetInputState();
    input->DisconnectInput();
}

// Shows or hides the screen as a scoreboard only. It leaves the countdown and a pending respawn as
// they are, so looking at the scores does not restart or cancel a respawn. The network UI's script
// functions are registered for just as long as this mode is up.
void meInGamePlaneSelect::SetActive(bool show)
{
    SetMeta("mpShowOnlyScoreboard", "1");
    SetMeta("mpPlaneSelectEntered", "1");
    meInGameQuillane::SetActive(show);
    m_scoreboardMode = show;
    TellNetworkUI(show);
    if (show)
    {
        SetInputConnected(false);
        RefreshScoreboard();
    }
    else
    {
        SetInputConnected(true);
        SetMeta("mpFromPauseToScoreboard", "false");
    }
}

// Shows or hides the screen as a plane choice. With arm the countdown starts again from the
// respawn delay; without it the count goes on from where it was. When hiding, arm has no effect,
// because the method returns before it is looked at.
void meInGamePlaneSelect::Enter(bool show, bool arm)
{
    SetMeta("mpShowOnlyScoreboard", "0");
    SetMeta("mpPlaneSelectEntered", "1");
    meInGameQuillane::SetActive(show);
    if (!show)
    {
        SetInputConnected(true);
        return;
    }
    SetInputConnected(false);
    RefreshScoreboard();
    if (arm)
        m_respawnCountdown = aiNetwork_GetRespawnDelay();
    m_respawnRequested = false;
    m_scoreboardMode = false;
    m_candidateQuery.kind = aiNetworkCandidateKind_ByTeam;
    m_candidateQuery.teamMask = 1 << aiNetwork_GetLocalPlayerTeam();
}

// Starts a respawn countdown without opening the screen: the pending flag alone is enough to keep
// Update counting. Clearing m_respawnRequested lets FinishCountdown send a new request when the
// count ends.
void meInGamePlaneSelect::PrepareRespawn()
{
    m_respawnPending = true;
    m_respawnRequested = false;
    m_scoreboardMode = false;
    m_respawnCountdown = aiNetwork_GetRespawnDelay();
}

void meInGamePlaneSelect::CloseScoreboard()
{
    if (!m_scoreboardMode)
        return;
    // Closing from code is played as a press of the start button at full value, so that it takes
    // the same path as a close by the player.
    ctlInputData press;
    press.value = 1.0f;
    press.change = 1.0f;
    HandleStart(press);
}

// ---- The countdown ----

void meInGamePlaneSelect::Update()
{
    meInGameQuillane::Update();
    aiNetworkGameSettings& network = aiNetwork_GetSettings();
    // Once spawning is closed the screen can only go away; this comes before the countdown so that
    // no further respawn is requested from an open screen.
    if (IsActive() && network.spawningClosed)
    {
        SetActive(false);
        return;
    }
    const float timeLimit = aiNetworkGame_GetTimeLimit();
    // A limit below 1 s counts as no limit. After the limit, this closes the screen only for a
    // player who is still waiting for the first spawn and can no longer win.
    if (timeLimit >= 1.0f && aiNetwork_GetGameTime() >= timeLimit && m_firstSpawn && !aiNetwork_CanLocalPlayerStillWin())
    {
        SetActive(false);
        return;
    }
    // The exits below go through this helper, so a visible scoreboard stays current even in frames
    // where the countdown does not run.
    const auto refresh = [this] {
        if (IsActive())
            RefreshScoreboard();
    };
    // An open plane choice always counts as a pending respawn, while a scoreboard does not; the
    // countdown also runs on behind the scoreboard once a respawn is pending.
    if (IsActive() && !m_scoreboardMode)
        m_respawnPending = true;
    if ((!IsActive() || m_scoreboardMode) && !m_respawnPending)
        return refresh();
    // While the player still flies there is nothing to respawn, so the countdown waits.
    if (IsFlying(PlayerAircraft()))
        return refresh();
    // The lobby's "GameHasStarted" tells a client the host's start even when the host's start
    // message came while its mission was still loading (and was dropped).
    const bool started = aiNetwork_HasGameStarted();
    // The count moves only after the match has started. Before that, a client keeps its full wait
    // and a host waits for its start gate.
    if (started)
        m_respawnCountdown -= FrameTimeStep();
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    const float gameTime = game != nullptr ? game->GetMatchTime() : aiNetwork_GetGameTime();
    if (m_firstSpawn)
    {
        // Runs once per screen, for a client's first spawn, and replaces whatever the countdown
        // held.
        if (aiNetwork_IsClient() && !m_countdownStarted)
        {
            const float hostEntry = game != nullptr ? game->GetHostEntryTime() : 0.0f;
            // The wait is held between 3 s and the start delay, and 3 s wins if the delay is
            // shorter. With a delay of 10 s, a host entry at 20 and a match time of 14, it is 10 +
            // (14 - 20) = 4 s; a match time past the entry gives the full 10 s. An entry time of 0
            // counts as not known and also gives the full delay.
            const float wait = hostEntry != 0.0f ? network.startDelay + (gameTime - hostEntry) : network.startDelay;
            m_respawnCountdown = std::max(3.0f, std::min(wait, network.startDelay));
            m_countdownStarted = true;
            network.networkStartStamp = gameTime;
        }
        if (!started)
        {
            // The host starts once every player's machine is in the game (or was dropped).
            if (!aiNetwork_IsHost() || !m_startGate.Poll(crTime_GetSeconds()))
                return refresh();
            // Only the host gets here. It sets its countdown to the full start delay after
            // starting the match, so its own count begins with this frame and not with the time
            // spent waiting for the others.
            aiNetwork_StartMatch();
            m_respawnCountdown = network.startDelay;
            m_countdownStarted = true;
            network.networkStartStamp = gameTime;
        }
    }
    else if (!started)
        return refresh();
    if (m_respawnCountdown < 0.0f)
    {
        // With holdRespawn set, the expired countdown waits until the scoreboard flag reads
        // exactly "0"; a missing flag holds it too. The count goes on falling below zero
        // meanwhile, so the respawn follows as soon as the flag changes.
        if (network.holdRespawn && Meta("mpViewingScoreboard") != "0")
            return refresh();
        // A countdown sends one request. If one has already gone out, the other branch just closes
        // the screen and ends the wait.
        if (!m_respawnRequested)
            FinishCountdown();
        else
        {
            Enter(false, true);
            m_respawnPending = false;
            m_firstSpawn = false;
        }
    }
    refresh();
}

void meInGamePlaneSelect::FinishCountdown()
{
    // Works on a copy, so that the plane and the team filled in here do not change the query kept
    // by the screen.
    aiNetworkCandidateQuery query = m_candidateQuery;
    const std::string plane = SelectedPlane();
    query.planeName = plane;
    // The side is the local player's as it stands now: a client learns its own aircraft (and
    // with it its side) from the host's control data, which may come after the screen opened.
    if (query.kind == aiNetworkCandidateKind_ByTeam && query.teamMask != -1)
        query.teamMask = 1 << aiNetwork_GetLocalPlayerTeam();
    const std::vector<int32_t> candidates = aiNetwork_BuildRespawnCandidates(query);
    aiNetworkController* controller = aiNetworkController::GetInstance();
    if (candidates.empty())
    {
        ngPrintf("%s", kEmptyCandidates);
        aiNetwork_GetSettings().respawnFallback = true;
    }
    else
        ngPrintf("Requesting respawn for client.");
    // The host swaps a spare aircraft of the chosen plane for the player's (a refusal respawns
    // the current one); the controller carries the respawn out.
    // A client learns where it spawns only from the host's answer to a swap request: it asks even
    // without a spare aircraft (the host then respawns its own).
    if (controller != nullptr && (!candidates.empty() || aiNetwork_IsClient()))
        controller->RequestRespawnSwap(candidates);
    else
        aiNetwork_RequestRespawn();
    // Stays set after the screen closes, which makes ChoosePlane ignore late presses. Enter with
    // show, or PrepareRespawn, clears it for the next countdown.
    m_respawnRequested = true;
    if (meRewardManager* rewards = meRewardManager::GetInstance(); rewards != nullptr && !plane.empty())
        rewards->AddFlownPlane(plane.c_str());
    Enter(false, true);
    m_respawnPending = false;
    m_firstSpawn = false;
    // In the survivor modes a spawn also announces the round: round 2 of 5 gives "2/5" followed by
    // the localised word. Text beyond the buffer is cut off by snprintf.
    if (IsSurvivorMode(aiNetwork_GetGameMode()))
    {
        char text[256];
        std::snprintf(text, sizeof(text), "%d/%d %s", aiNetwork_GetRoundNumber(), aiNetwork_GetRoundCount(),
                      coLocalisedStrings_GetString("IDS_rounds").c_str());
        if (gfxObjectiveNotify* notify = gfxObjectiveNotify_Find())
            notify->AddMessage(text, 0.5f, 0.8f, 0.2f, false);
    }
}

// Records the choice for the countdown to use; it does not respawn the player. The candidate list
// is built only to log that it is empty, and FinishCountdown builds its own from the state at that
// time.
void meInGamePlaneSelect::ChoosePlane()
{
    if (m_respawnRequested)
        return;
    const int32_t team = aiNetwork_GetLocalPlayerTeam();
    m_candidateQuery.kind = aiNetworkCandidateKind_ByTeam;
    // With team filtering only the local team's bit is set; without it -1 lets every team through.
    m_candidateQuery.teamMask = aiNetwork_GetSettings().teamFiltering ? 1 << team : -1;
    m_candidateQuery.planeName = SelectedPlane();
    if (aiNetwork_BuildRespawnCandidates(m_candidateQuery).empty())
        ngPrintf("%s", kEmptyCandidates);
}

bool meInGamePlaneSelect::HandleActivate(const ctlInputData& input)
{
    // The base class sees the input first, so the movie can change the selection before
    // ChoosePlane reads it. The input counts as handled whatever the base class answers.
    meInGameQuillane::HandleActivate(input);
    if (input.IsPressed() && Meta("mpViewingScoreboard") == "0")
        ChoosePlane();
    return true;
}

void meInGamePlaneSelect::HandleCursorRelease()
{
    meInGameQuillane::HandleCursorRelease();
    // Releasing the cursor chooses like a press of activate, under the same condition that the
    // scoreboard is not in view.
    if (Meta("mpViewingScoreboard") == "0")
        ChoosePlane();
}

// ---- The scoreboard ----

void meInGamePlaneSelect::RefreshScoreboard()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    fwTable* table = database != nullptr ? database->FindTable(kScoreboardTable) : nullptr;
    if (table == nullptr)
        return;
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    m_players.clear();
    for (int32_t slot = 0; slot < aiNetwork_MaxPlayers; ++slot)
    {
        // A negative entity marks a slot without a player, so the list holds taken slots only.
        if (aiNetwork_GetNetPlayerEntity(uint32_t(slot)) < 0)
            continue;
        PlayerEntry entry;
        entry.name = aiNetwork_GetPlayerName(slot);
        entry.slot = slot;
        entry.team = aiNetwork_GetSlotTeam(slot);
        entry.id = slot;
        entry.kills = statistics != nullptr ? statistics->GetPlayerStatistic(slot, kStatisticEnemyKills) : 0.0f;
        entry.deaths = statistics != nullptr ? statistics->GetPlayerStatistic(slot, kStatisticDeaths) : 0.0f;
        m_players.push_back(entry);
    }
    // Most kills first, then fewest deaths, then the lower slot.
    std::stable_sort(m_players.begin(), m_players.end(), [](const PlayerEntry& a, const PlayerEntry& b) {
        // Only kills and deaths are compared. The lower slot wins a tie because the players were
        // added in slot order and a stable sort keeps that order, so std::sort could make equal
        // rows swap places.
        if (a.kills != b.kills)
            return a.kills > b.kills;
        return a.deaths < b.deaths;
    });
    m_scoreboardSlots.assign(kScoreboardRows, -1);
    if (IsTeamMode(aiNetwork_GetGameMode()))
    {
        // Allies fill the upper half from the top and everyone else the lower half, each in
        // ranking order. A player beyond a full half gets no row, even if the other half has
        // space.
        uint32_t first = 0;
        uint32_t second = kScoreboardRows / 2;
        for (const PlayerEntry& entry : m_players)
        {
            uint32_t& next = entry.team == aiTeam_Allies ? first : second;
            const uint32_t end = entry.team == aiTeam_Allies ? kScoreboardRows / 2 : kScoreboardRows;
            if (next < end)
                m_scoreboardSlots[next++] = entry.slot;
        }
    }
    else
        for (uint32_t position = 0; position < m_players.size() && position < kScoreboardRows; ++position)
            m_scoreboardSlots[position] = m_players[position].slot;
    // Every row is written at each refresh, so a player who has left or moved down leaves nothing
    // behind.
    for (uint32_t position = 0; position < kScoreboardRows; ++position)
    {
        if (m_scoreboardSlots[position] >= 0)
            UpdateScoreboardUser(table, int32_t(position), m_scoreboardSlots[position]);
        else
            SetScoreboardEmptyRecordValue(table, int32_t(position));
    }
    // Read only after the rows are written, since UpdateScoreboardUser can set
    // m_scoreboardChanged.
    bool update = m_scoreboardChanged;
    if (meStatisticsCollector* store = meGameState::GetStatistics(); store != nullptr && store->IsChanged())
    {
        // The collector's mark is taken back here, so one change raises "mpUpdateScoreboard" once.
        store->SetChanged(false);
        update = true;
    }
    if (update)
        SetMeta("mpUpdateScoreboard", "1");
    m_scoreboardChanged = false;
    char round[16];
    std::snprintf(round, sizeof(round), "%d", aiNetwork_GetRoundNumber());
    SetMeta("mpCurrentRound", round);
}

void meInGamePlaneSelect::UpdateScoreboardUser(fwTable* table, int32_t row, int32_t slot)
{
    // The row is written by field name, so a table with another layout is refused before anything
    // is touched.
    if (table == nullptr || std::strcmp(table->GetName().c_str(), kScoreboardTable) != 0)
    {
        crLog_Error("table other than \"Scoreboard\" passed into meInGamePlaneSelect::UpdateScoreboardUser() "
                    "function. That won't work. (table is %s)",
                    table != nullptr ? table->GetName().c_str() : "null");
        return;
    }
    if (row < 0 || uint32_t(row) >= table->GetRecordCount())
    {
        crLog_Error("invalid player index passed into meInGamePlaneSelect::UpdateScoreboardUser() (index was %d)", row);
        return;
    }
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    const auto statistic = [statistics, slot](int32_t id) {
        // The table holds whole numbers, so a statistic of 3.9 is stored as 3. The ranking in
        // RefreshScoreboard compares the untruncated values.
        return statistics != nullptr ? int32_t(statistics->GetPlayerStatistic(slot, id)) : 0;
    };
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* aircraft = entities != nullptr ? entities->GetEntity(aiNetwork_GetNetPlayerEntity(uint32_t(slot))) : nullptr;
    fwRecordItem record = table->GetRecordAt(uint32_t(row));
    record.SetFieldFromString("PlayerName", aiNetwork_GetPlayerName(slot).c_str());
    record.SetInt("ID", slot);
    record.SetInt("EnemyKills", statistic(kStatisticEnemyKills));
    record.SetInt("Deaths", statistic(kStatisticDeaths));
    record.SetInt("Assists", statistic(kStatisticAssists));
    // No voice chat is carried yet: every player reads silent.
    const int32_t voice = 0;
    // Compared before the write below, which would otherwise hide the difference.
    if (record.GetInt("Voice") != voice)
        m_scoreboardChanged = true;
    record.SetInt("Voice", voice);
    record.SetInt("Alive", IsFlying(aircraft) ? 1 : 0);
}

// Blanks one row: no name and zeros in every number. An ID of 0 is also that of slot 0, so it does
// not tell an empty row from a taken one; the -1 in m_scoreboardSlots does.
void meInGamePlaneSelect::SetScoreboardEmptyRecordValue(fwTable* table, int32_t row)
{
    if (table == nullptr || std::strcmp(table->GetName().c_str(), kScoreboardTable) != 0)
    {
        crLog_Error("table other than \"Scoreboard\" passed into meInGamePlaneSelect::SetScoreboardEmptyRecordValue() "
                    "function. That won't work. (table is %s)",
                    table != nullptr ? table->GetName().c_str() : "null");
        return;
    }
    if (row < 0 || uint32_t(row) >= table->GetRecordCount())
    {
        crLog_Error("invalid player index passed into meInGamePlaneSelect::SetScoreboardEmptyRecordValue() (index "
                    "was %d)",
                    row);
        return;
    }
    fwRecordItem record = table->GetRecordAt(uint32_t(row));
    record.SetFieldFromString("PlayerName", "");
    for (const char* field : {"ID", "EnemyKills", "Deaths", "Voice", "Assists", "Alive"})
        record.SetInt(field, 0);
}

// ---- Drawing ----

void meInGamePlaneSelect::Render()
{
    pmRenderControl* control = pmRenderControl_GetCurrent();
    const bool device = control != nullptr && pmRenderControl_HasDevice(control);
    const uint32_t width = pmRenderControl_GetViewportWidth();
    const uint32_t height = pmRenderControl_GetViewportHeight();
    // The font is looked up at the first frame that has a device and then kept; until it is found,
    // each such frame tries again.
    if (device && m_font == nullptr)
        m_font = pmFont_FindManagedFont("InformTT");
    // Done every frame before the movie is drawn, because the scale depends on the current
    // viewport size.
    if (m_font != nullptr)
        pmFont_SetScaleAndRenderStates(m_font, 1.0f, float(width), float(height));
    // The movie goes first, so the picture and the marks lie on top of it.
    meInGameQuillane::Render();
    if (!device || width == 0 || height == 0 || !IsActive() || m_scoreboardMode)
        return;
    // The two flags are tested in opposite ways: the movie must have reported ready with "1",
    // while only a "1" in the other flag hides the picture.
    if (Meta("mpScoreboardReady") != "1" || Meta("mpViewingScoreboard") == "1")
        return;
    const std::string selected = Meta("mpSelectedPlane");
    // The movie's selection arrives as a name in the meta value. A name without a ratings entry
    // draws nothing, and the previous picture stays noted.
    const auto found = std::find_if(m_ratings.begin(), m_ratings.end(),
                                    [&selected](const meInGamePlaneRatings& ratings) { return ratings.name == selected; });
    if (found == m_ratings.end())
        return;
    if (selected != m_selectedPlane)
        m_selectedPlane = selected;
    m_selectedPicture = found->picture;
    // The flag is set whether or not the textures are found, so a missing one is not requested
    // again in every frame.
    if (!m_marksRequested)
    {
        m_marksRequested = true;
        m_star = pmTexture_CreateNamed("star");
        m_cross = pmTexture_CreateNamed("cross");
    }
    const mePlaneSelectLayout layout = meInGamePlaneSelect_Layout(width, height);
    gfxHUD_Apply2DState();
    // A picture that is not usable yet is left out for this frame, and the ratings are drawn all
    // the same.
    if (m_selectedPicture != nullptr && pmTexture_IsGood(m_selectedPicture))
        gfxHUD_DrawImageRect(layout.pictureLeft, layout.pictureTop, layout.pictureWidth, layout.pictureHeight,
                             m_selectedPicture, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, pmIm2DProjectionMode_UnitSquare);
    DrawRatings(*found, layout);
}

void meInGamePlaneSelect::DrawRatings(const meInGamePlaneRatings& ratings, const mePlaneSelectLayout& layout)
{
    static constexpr const char* kLabels[4] = {"IDS_Weapons_UC", "IDS_Speed_UC", "IDS_Agility_UC", "IDS_Armour_UC"};
    pmTexture* mark = ratings.kind == 2 ? m_cross : m_star;
    const bool markGood = mark != nullptr && pmTexture_IsGood(mark);
    const float height = float(pmRenderControl_GetViewportHeight());
    for (uint32_t row = 0; row < 4; ++row)
    {
        const float top = layout.markTop + float(row) * layout.markHeight;
        // A negative rating counts as 0 and draws no marks; there is no upper limit, so a high
        // rating runs on to the right.
        const float rating = std::max(0.0f, ratings.ratings[row]);
        const float whole = std::floor(rating);
        if (markGood)
        {
            for (int32_t index = 0; index < int32_t(whole); ++index)
                gfxHUD_DrawImageRect(layout.markLeft + float(index) * layout.markWidth, top, layout.markWidth,
                                     layout.markHeight, mark, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu,
                                     pmIm2DProjectionMode_UnitSquare);
            // The fraction becomes a cut mark: a rating of 3.5 draws three whole marks, then one
            // of half the width showing the left half of the texture. Width and texture range
            // shrink together, so the mark is cropped and not squeezed.
            const float part = rating - whole;
            if (part > 0.0f)
                gfxHUD_DrawImageRect(layout.markLeft + whole * layout.markWidth, top, part * layout.markWidth,
                                     layout.markHeight, mark, 0.0f, 0.0f, part, 1.0f, 0xFFFFFFFFu,
                                     pmIm2DProjectionMode_UnitSquare);
        }
        if (m_font != nullptr && height > 0.0f)
        {
            // Turns the line height into a fraction of the viewport height, as the text position
            // needs. The 0.7 matches the scale passed to the draw call; if one changes, the other
            // must follow.
            const float line = pmFont_GetLineHeight(m_font) * 0.7f * layout.uiScale / height;
            gfxHUD_DrawText(m_font, coLocalisedStrings_GetString(kLabels[row]).c_str(), 0xFFFFFFFFu, layout.labelRight,
                            top + line, 1.0f, 0.7f, gfxHUDAlign_Right, -1, 0);
        }
    }
}

// ---- UI methods ----

namespace
{
// Makes a script method without arguments from a plain function that returns an integer. The
// function is a template parameter, so each use becomes a function of its own with the signature
// that pdrNativeMethod takes. A call with arguments fails without running it.
template <int32_t (*Value)()>
bool PlaneSelectIntMethod(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    context.SetReturnValue(pdrOperand(Value()));
    return true;
}

bool SetRespawnPlane(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 1))
        return false;
    // The count was checked above, so argument 0 exists. A null string clears the choice, and the
    // name is not compared with the plane table here.
    const char* name = arguments.Get(0).GetString();
    SetSelectedPlane(name != nullptr ? name : "");
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

int32_t RespawnTime()
{
    const meInGamePlaneSelect* screen = meInGamePlaneSelect::GetCurrent();
    // Rounded up, so 2.1 s left reads 3 and 0 does not appear while time remains. While a respawn
    // is held the count can go well below zero: -1.2 reads -1.
    return screen != nullptr ? int32_t(std::ceil(screen->GetRespawnCountdown())) : 0;
}

int32_t HostSignaledGameStart()
{
    return aiNetwork_HasGameStarted() ? 1 : 0;
}

int32_t CurrentPlane()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    fwTable* table = database != nullptr ? database->FindTable(kPlaneTable) : nullptr;
    const int32_t index = table != nullptr ? table->FindRecordIndex(SelectedPlane().c_str()) : -1;
    // A plane that is not in the table reads as row 0, the same answer as for the first plane.
    return index >= 0 ? index : 0;
}

int32_t LocalPlayerTeam()
{
    uint32_t team = 0;
    // If the property cannot be read the answer is 0, whatever the call left in the variable.
    return aiNetwork_GetPlayerProperty(aiNetwork_GetLocalPlayerNetId(), "Team", &team) ? int32_t(team) : 0;
}

int32_t LocalClientId()
{
    return aiNetwork_GetLocalPlayerNetId();
}

int32_t InitialSpawn()
{
    const meInGamePlaneSelect* screen = meInGamePlaneSelect::GetCurrent();
    return screen != nullptr && screen->IsFirstSpawn() ? 1 : 0;
}

int32_t SpectatorAvailable()
{
    const meInGamePlaneSelect* screen = meInGamePlaneSelect::GetCurrent();
    const aiEntity* player = PlayerAircraft();
    if (screen == nullptr || player == nullptr)
        return 0;
    const int32_t mode = aiNetwork_GetGameMode();
    // In the survivor modes a player can watch once the aircraft is down, no respawn is pending
    // and the scoreboard is open. In mode 0 it takes sudden death and no chance left to win; the
    // remaining modes answer 0.
    if (IsSurvivorMode(mode))
        return screen->IsScoreboardMode() && !screen->IsRespawnPending() && !IsFlying(player) ? 1 : 0;
    return mode == 0 && aiNetwork_IsSuddenDeath() && !aiNetwork_CanLocalPlayerStillWin() ? 1 : 0;
}

// The method table below keeps the addresses of these objects, so they need static storage and
// must be declared before it.
pdrNativeMethod s_setRespawnPlane(nullptr, nullptr, &SetRespawnPlane);
pdrNativeMethod s_getRespawnTime(nullptr, nullptr, &PlaneSelectIntMethod<&RespawnTime>);
pdrNativeMethod s_hasHostSignaledGameStart(nullptr, nullptr, &PlaneSelectIntMethod<&HostSignaledGameStart>);
pdrNativeMethod s_getCurrentPlane(nullptr, nullptr, &PlaneSelectIntMethod<&CurrentPlane>);
pdrNativeMethod s_getLocalPlayerTeam(nullptr, nullptr, &PlaneSelectIntMethod<&LocalPlayerTeam>);
pdrNativeMethod s_getLocalClientID(nullptr, nullptr, &PlaneSelectIntMethod<&LocalClientId>);
pdrNativeMethod s_isInitialSpawn(nullptr, nullptr, &PlaneSelectIntMethod<&InitialSpawn>);
pdrNativeMethod s_isSpectatorAvailable(nullptr, nullptr, &PlaneSelectIntMethod<&SpectatorAvailable>);

// The strings are the names the methods are published under, so renaming one here breaks the
// scripts that call it. The last one starts with a capital letter, unlike the others.
const meInGameUIMethod kPlaneSelectMethods[] = {
    {"setRespawnPlane", &s_setRespawnPlane},
    {"getRespawnTime", &s_getRespawnTime},
    {"hasHostSignaledGameStart", &s_hasHostSignaledGameStart},
    {"getCurrentPlane", &s_getCurrentPlane},
    {"getLocalPlayerTeam", &s_getLocalPlayerTeam},
    {"getLocalClientID", &s_getLocalClientID},
    {"isInitialSpawn", &s_isInitialSpawn},
    {"IsSpectatorAvailable", &s_isSpectatorAvailable},
};
} // namespace

meInGameUIMethodTable meInGameUI_GetPlaneSelectMethods()
{
    // Hands out a pointer to the static array and its length, so Create and the destructor publish
    // and withdraw the same entries. A method added to the array is counted without a further
    // change.
    return {kPlaneSelectMethods, uint32_t(std::size(kPlaneSelectMethods))};
}
