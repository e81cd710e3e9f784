/*
 * Keeps the pause menu's data in two database tables and draws the menu over the mission.
 * Construction publishes the script methods and creates the options table; showing the screen
 * quiets the sound, copies the profile into the options and rebuilds the objectives from the
 * mission's scripts. Changed options stay in the table until saving copies them back to the
 * profile. Drawing waits for a ready flag in the meta values, and updating sends "quit" itself
 * when a failed mission's screen has no movie. Destruction removes the tables and withdraws the
 * methods.
 */
#include "Metagame/InGame/ME_PauseScreen.h"

#include <algorithm>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Player/AI_PlayerObjective.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameUIMethods.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Texture.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Hook.h"
#include "Utility/EN_Environment.h"

namespace
{
// Tables are looked up by these names each time they are needed; no table pointer is kept between
// calls, so a table can be removed and created again.
constexpr const char* kOptionsTable = "PauseScreenOptions";
constexpr const char* kObjectivesTable = "PauseScreenObjectives";
// The order is a contract: record n holds option n, because settings are fetched with
// GetRecordAt(option). Moving a name without moving its mePauseScreenOption value would make one
// option read another's setting.
constexpr const char* kOptionNames[mePauseScreenOption_Count] = {
    "SoundVolume", "MusicVolume", "SpeechVolume", "Vibration",  "Subtitles",
    "InvertYAxis", "TargetInfo",  "DisableRoll",  "LeadBeadMode",
};

// Null means either no database or no such table, and callers treat both alike.
fwTable* mePauseScreen_FindTable(const char* name)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    return database != nullptr ? database->FindTable(name) : nullptr;
}

mePlayerProfile* mePauseScreen_Profile()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr ? profiles->GetProfile() : nullptr;
}

// A missing game state counts as sound on; only an existing state that says otherwise holds back
// the sound calls.
bool mePauseScreen_SoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state == nullptr || state->IsSoundEnabled();
}

void mePauseScreen_SetMetaValue(const char* name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(name, value);
}

// A volume of 0..1 as a setting of 0..10, truncated.
int32_t mePauseScreen_VolumeSetting(float volume)
{
    // A volume of 0.75 becomes 7.5 and then 7. Saving goes the other way by multiplying the
    // setting by 0.1.
    return int32_t(volume * 10.0f);
}

// Writes one record for each name, in the order of kOptionNames, with every setting at 0. The real
// values arrive when FillOptions runs as the screen is shown.
void mePauseScreen_CreateOptionsTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return;
    // Starting from a removed table keeps records left from an earlier screen from shifting the
    // option numbers.
    database->RemoveTable(kOptionsTable);
    fwDataDefinition definition;
    definition.AddField(crString("OptionName"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    definition.AddField(crString("CurrentSetting"), fwFieldType(fwFieldType_Integer), 4, false, false, crString());
    fwTable* table = database->CreateTable(crString(kOptionsTable), definition);
    if (table == nullptr)
        return;
    for (const char* name : kOptionNames)
    {
        fwRecordItem record = table->AddRecord();
        record.SetFieldFromString("OptionName", name);
        record.SetInt("CurrentSetting", 0);
    }
}

// Returns an empty table, or null without a database. FillObjectives adds the rows and
// SetObjectiveStatuses fills in the Status field afterwards.
fwTable* mePauseScreen_CreateObjectivesTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return nullptr;
    database->RemoveTable(kObjectivesTable);
    fwDataDefinition definition;
    definition.AddField(crString("ObjectiveDesc"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    // A string field although it holds a flag: the rows store "0" or "1" as text.
    definition.AddField(crString("isPrimary"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    definition.AddField(crString("Status"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    // This number is the way back from a row to its objective when the statuses are written.
    definition.AddField(crString("ObjectiveID"), fwFieldType(fwFieldType_Integer), 4, true, true, crString());
    return database->CreateTable(crString(kObjectivesTable), definition);
}

// The pointer leads into the current mission's own manager, so it is fetched for each use and not
// stored.
aiScriptManager* mePauseScreen_Scripts()
{
    aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? &mission->GetScriptManager() : nullptr;
}
} // namespace

// The option number doubles as the record index. A missing table or an index past the end gives 0,
// the same as an option that is switched off or a volume at its lowest.
int32_t mePauseScreen_GetOptionSetting(uint32_t option)
{
    fwTable* table = mePauseScreen_FindTable(kOptionsTable);
    if (table == nullptr || option >= table->GetRecordCount())
        return 0;
    return table->GetRecordAt(option).GetInt("CurrentSetting");
}

// The reverse of FillOptions, from table to profile. Both have to exist, otherwise the profile is
// left untouched.
void mePauseScreen_SaveOptions()
{
    fwTable* table = mePauseScreen_FindTable(kOptionsTable);
    mePlayerProfile* profile = mePauseScreen_Profile();
    if (table == nullptr || profile == nullptr)
        return;
    const auto setting = [](uint32_t option) { return mePauseScreen_GetOptionSetting(option); };
    // A setting of 7 is stored as 0.7. The volumes have to be in the profile before the last step,
    // which applies the profile's volumes to the sound categories.
    profile->SoundVolume = float(setting(mePauseScreenOption_SoundVolume)) * 0.1f;
    profile->MusicVolume = float(setting(mePauseScreenOption_MusicVolume)) * 0.1f;
    profile->SpeechVolume = float(setting(mePauseScreenOption_SpeechVolume)) * 0.1f;
    profile->Vibration = 1;
    // Only a setting of exactly 1 counts as on for the switches.
    profile->Subtitles = setting(mePauseScreenOption_Subtitles) == 1 ? 1 : 0;
    profile->SetYAxisInverted(setting(mePauseScreenOption_InvertYAxis) == 1);
    profile->ShowTargetInfo = setting(mePauseScreenOption_TargetInfo) == 1 ? 1 : 0;
    // The categories take the profile's volumes times the sound configuration's maximums.
    if (mePauseScreen_SoundEnabled())
        aiSound_ApplyProfileVolumes();
}

// A null movie name is passed to the base as an empty string, so the base gets a string in either
// case.
mePauseScreen::mePauseScreen(const char* movie) : meInGameQuillane(crString(movie != nullptr ? movie : ""))
{
    Create();
}

mePauseScreen::mePauseScreen(qlnAnimation* movie) : meInGameQuillane(movie)
{
    Create();
}

// Shared by both constructors and run from their bodies, when the base part is already built.
void mePauseScreen::Create()
{
    meInGameUI_Publish(meInGameUI_GetPauseScreenMethods());
    {
        // The inner block confines the pool scope to the table and the meta values; the methods
        // are published outside it.
        const coMemoryPoolScope pool(coMemoryPoolType_GlobalMetagame);
        mePauseScreen_CreateOptionsTable();
        const meGameState* state = meGameState::GetInstance();
        mePauseScreen_SetMetaValue("feRemoveRestartOptions", state != nullptr && state->IsNetworkGame() ? "1" : "0");
        // Render draws nothing while this holds "0", so a flag left at "1" by an earlier screen
        // cannot let this one draw too soon.
        mePauseScreen_SetMetaValue("igPauseScreenReady", "0");
        mePauseScreen_SetMetaValue("feUnlockCheatsMenuRetailOnly", enEnvironment_IsRetail() ? "true" : "false");
    }
}

mePauseScreen::~mePauseScreen()
{
    if (m_backdrop != nullptr)
        pmTexture_Destroy(m_backdrop);
    m_backdrop = nullptr;
    if (fwDatabase* database = fwDatabaseSet_GameDatabase())
    {
        database->RemoveTable(kOptionsTable);
        database->RemoveTable(kObjectivesTable);
    }
    // The methods are withdrawn while the base part still exists, since the base destructor runs
    // after this body.
    meInGameUI_Withdraw(meInGameUI_GetPauseScreenMethods());
    m_activeObjectives.clear();
    m_finishedObjectives.clear();
}

// Showing does its work only when the screen is hidden, while hiding has no such test and runs on
// each call. If a restart has been requested, hiding leaves the paused categories paused. The
// failed argument is used only when showing.
void mePauseScreen::SetActive(bool show, bool failed)
{
    const meGameState* state = meGameState::GetInstance();
    const bool sound = mePauseScreen_SoundEnabled();
    if (show)
    {
        // A repeated show neither pauses the sound again nor rebuilds the tables. Its failed
        // argument is ignored as well, so the value from the first show stands.
        if (IsActive())
            return;
        m_failed = failed;
        mePauseScreen_SetMetaValue("fePauseMenuEntered", "1");
        // A failed mission fades the sound out, while an ordinary pause stops categories 0, 2, 3
        // and 4. Category 1, the other half of the effects range, is not paused.
        if (sound && failed)
            aiSound_BeginFadeOut();
        else if (sound)
        {
            aiSound_PauseCategory(2);
            aiSound_PauseCategory(3);
            aiSound_PauseCategory(4);
            aiSound_PauseCategory(0);
        }
        meInGameQuillane::SetActive(true);
        // The objectives must be filled before their statuses are set, because the last of these
        // three calls walks the rows that this one creates.
        FillObjectives();
        FillOptions();
        SetObjectiveStatuses();
        return;
    }
    // Released categories take the profile's volumes again.
    if (sound && (state == nullptr || state->GetRestartRequest() == 0))
        aiSound_ReleasePausedCategories();
    meInGameQuillane::SetActive(false);
    m_failed = false;
}

void mePauseScreen::Update()
{
    meInGameQuillane::Update();
    // Without a movie nobody can pick the failure menu's "quit".
    if (GetStage() != nullptr || !IsActive() || !m_failed || m_quitSent)
        return;
    // Set before the call, so that an update arriving during or after the hook does not send
    // "quit" again.
    m_quitSent = true;
    mePauseScreen_QuitFailedMission();
}

void mePauseScreen::Render()
{
    if (!IsActive())
        return;
    // The movie is drawn once it says it is ready over its backdrop.
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* ready = values != nullptr ? values->GetMetaValue("igPauseScreenReady") : nullptr;
    // The value must be exactly "1"; null, "0" or "10" all keep both the veil and the movie off
    // the screen.
    if (ready == nullptr || ready[0] != '1' || ready[1] != '\0')
        return;
    DrawBackdrop();
    meInGameQuillane::Render();
}

void mePauseScreen::DrawBackdrop()
{
    pmRenderControl* control = pmRenderControl_GetCurrent();
    const uint32_t viewportWidth = pmRenderControl_GetViewportWidth();
    const uint32_t viewportHeight = pmRenderControl_GetViewportHeight();
    // The viewport sizes are divisors below, so a zero has to be turned away here.
    if (control == nullptr || !pmRenderControl_HasDevice(control) || viewportWidth == 0 || viewportHeight == 0)
        return;
    // The texture is loaded on the first draw and kept until the destructor. If creation returns
    // null, the next draw tries again.
    if (m_backdrop == nullptr)
    {
        pmTexture_SetLoadRoot(2);
        m_backdrop = pmTexture_CreateNamed("ig_pause_menu_back");
    }
    // The box keeps its share of the 16:9 area whatever the viewport's shape.
    const float widthRatio = float(pmRenderControl_GetWidescreenWidth()) / float(viewportWidth);
    // For a 1600 by 1200 viewport with a 1600 by 900 widescreen area the width ratio is 1 and the
    // height ratio 0.75, so the box takes three quarters of kBackdropHeight and keeps its shape.
    const float heightRatio = float(pmRenderControl_GetWidescreenHeight()) / float(viewportHeight);
    m_boxWidth = widthRatio * kBackdropWidth;
    m_boxHeight = heightRatio * kBackdropHeight;
    // Positions are fractions of the screen with 0.5 as the middle: a box 0.6 wide starts at 0.2
    // and ends at 0.8.
    m_boxLeft = 0.5f - m_boxWidth * 0.5f;
    m_boxTop = 0.5f - m_boxHeight * 0.5f;
    gfxHUD_Apply2DState();
    // A dark veil over the mission, then the backdrop in its box.
    gfxHUD_DrawImageRect(0.0f, 0.0f, 1.0f, 1.0f, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0x000000AAu,
                         pmIm2DProjectionMode_UnitSquare);
    // A texture that is absent or not good leaves just the veil behind the movie.
    if (m_backdrop != nullptr && pmTexture_IsGood(m_backdrop))
        gfxHUD_DrawImageRect(m_boxLeft, m_boxTop, m_boxWidth, m_boxHeight, m_backdrop, 0.0f, 0.0f, 1.0f, 1.0f,
                             0xFFFFFFFFu, pmIm2DProjectionMode_UnitSquare);
}

// Runs each time the screen is shown, so changes that were not saved during an earlier showing are
// replaced by the profile's values.
void mePauseScreen::FillOptions()
{
    fwTable* table = mePauseScreen_FindTable(kOptionsTable);
    const mePlayerProfile* profile = mePauseScreen_Profile();
    if (table == nullptr || profile == nullptr)
        return;
    const coMemoryPoolScope pool(coMemoryPoolType_GlobalMetagame);
    // The entries follow the same order as kOptionNames, because the index into this array is also
    // the record index.
    const int32_t settings[mePauseScreenOption_Count] = {
        mePauseScreen_VolumeSetting(profile->SoundVolume),
        mePauseScreen_VolumeSetting(profile->MusicVolume),
        mePauseScreen_VolumeSetting(profile->SpeechVolume),
        int32_t(profile->Vibration),
        profile->Subtitles != 0 ? 1 : 0,
        profile->IsYAxisInverted() ? 1 : 0,
        profile->ShowTargetInfo != 0 ? 1 : 0,
        // The profile keeps no roll switch or lead-bead mode yet.
        0,
        0,
    };
    // A fresh cursor for every record.
    for (uint32_t option = 0; option < mePauseScreenOption_Count && option < table->GetRecordCount(); ++option)
        table->GetRecordAt(option).SetInt("CurrentSetting", settings[option]);
}

// Rebuilds both lists and the table from nothing on each show. The lists hold borrowed pointers to
// the script manager's objectives and do not own them.
void mePauseScreen::FillObjectives()
{
    const coMemoryPoolScope pool(coMemoryPoolType_GlobalMetagame);
    m_activeObjectives.clear();
    m_finishedObjectives.clear();
    if (aiScriptManager* scripts = mePauseScreen_Scripts())
        for (int32_t index = 0; index < scripts->GetPlayerObjectiveCount(); ++index)
        {
            aiPlayerObjective* objective = scripts->GetPlayerObjective(index);
            if (objective == nullptr)
                continue;
            // An objective that is neither active nor finished, such as a pending one, goes into
            // neither list and gets no row.
            if (objective->GetState() == PlayerObjectiveState_Active)
                m_activeObjectives.push_back(objective);
            else if (objective->GetState() == PlayerObjectiveState_HasCompleted ||
                     objective->GetState() == PlayerObjectiveState_HasFailed)
                m_finishedObjectives.push_back(objective);
        }
    // Ordered by when they became active.
    const auto earlier = [](const aiPlayerObjective* a, const aiPlayerObjective* b) {
        return a->activationOrder < b->activationOrder;
    };
    // The stable sort leaves objectives with equal activationOrder in the order in which the
    // script manager lists them.
    std::stable_sort(m_activeObjectives.begin(), m_activeObjectives.end(), earlier);
    std::stable_sort(m_finishedObjectives.begin(), m_finishedObjectives.end(), earlier);

    // The lists are complete by now, so without a database only the rows are missing.
    fwTable* table = mePauseScreen_CreateObjectivesTable();
    if (table == nullptr)
        return;
    const auto append = [table](const aiPlayerObjective* objective) {
        fwRecordItem record = table->AddRecord();
        // The description serves as a key here; the table receives the localised text.
        record.SetFieldFromString("ObjectiveDesc", coLocalisedStrings_GetString(objective->description.c_str()).c_str());
        record.SetFieldFromString("isPrimary",
                                  objective->priority == PlayerObjectivePriority_Secondary ? "0" : "1");
        record.SetInt("ObjectiveID", objective->placementId);
    };
    // The rows come out as finished, active primary, active secondary. With finished F, secondary
    // A activated first and primary B activated second, the order is F, B, A, so activation order
    // counts only within a group.
    for (const aiPlayerObjective* objective : m_finishedObjectives)
        append(objective);
    for (const aiPlayerObjective* objective : m_activeObjectives)
        if (objective->priority != PlayerObjectivePriority_Secondary)
            append(objective);
    for (const aiPlayerObjective* objective : m_activeObjectives)
        if (objective->priority == PlayerObjectivePriority_Secondary)
            append(objective);
}

void mePauseScreen::SetObjectiveStatuses()
{
    fwTable* table = mePauseScreen_FindTable(kObjectivesTable);
    aiScriptManager* scripts = mePauseScreen_Scripts();
    if (table == nullptr || scripts == nullptr)
        return;
    const coMemoryPoolScope pool(coMemoryPoolType_GlobalMetagame);
    const meGameState* state = meGameState::GetInstance();
    // Without a game state the player id becomes -1, and AppliesToPlayer decides with that value.
    const int32_t player = state != nullptr ? state->GetPlayerEntityId() : -1;
    // Indexed by the numeric objective state, so the order has to follow the state values 0 to 3.
    // Any other state writes an empty status.
    static constexpr const char* kStatus[] = {"Pending", "Active", "Complete", "Failed"};
    for (uint32_t index = 0; index < table->GetRecordCount(); ++index)
    {
        // A fresh cursor for every record.
        fwRecordItem record = table->GetRecordAt(index);
        const aiPlayerObjective* objective = scripts->FindPlayerObjective(record.GetInt("ObjectiveID"));
        // A row skipped here keeps the Status it got when it was added; it is not removed from the
        // table.
        if (objective == nullptr || objective->description.empty() || !objective->AppliesToPlayer(player))
            continue;
        const int32_t objectiveState = objective->GetState();
        record.SetFieldFromString("Status", objectiveState >= 0 && objectiveState <= 3 ? kStatus[objectiveState] : "");
    }
}

// Needs no screen object. Update calls it when there is no movie, and the log line goes out ahead
// of anything the hook sets off.
void mePauseScreen_QuitFailedMission()
{
    crLog_Info("mePauseScreen - mission failed: \"quit\"\n");
    qlnCallHook("quit");
}
