#include "MatchMaking/MM_FilterScreen.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "AI/Network/AI_NetworkMatch.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_Properties.h"
#include "Metagame/Simulation/ME_PlanePack.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
constexpr const char* k_filterTable = "FilterTable";
constexpr const char* k_modifierTable = "ModifierTable";
constexpr const char* k_filterPlanePackTable = "PlanePackTable";
constexpr int32_t k_modeField = 1020;
constexpr int32_t k_mapField = 1100;
constexpr int32_t k_roundsField = 1101;
constexpr int32_t k_publicSlotsField = 1013;
constexpr int32_t k_privateSlotsField = 1014;
constexpr int32_t k_planePackProperty = 6;
constexpr int32_t k_modifiersProperty = 5;
constexpr ngErrorID k_filterQuickMatchFailed = 11;
constexpr const char* k_stateOptions[] = {"IDS_time_limit", "IDS_kill_limit", "IDS_rounds", "IDS_modifiers",
                                          "IDS_plane_pack"};
constexpr const char* k_modifierOptions[] = {"IDS_health",         "IDS_weapon_damage",
                                             "IDS_unlimited_warspeed", "IDS_no_overheat",
                                             "IDS_unlimited_secondary_ammo", "IDS_lead_target_no_colon"};

mmFilterScreen* mmFilter_Screen()
{
    return mmUiScreen_FindAs<mmFilterScreen>("FilterScreen");
}

ngLobby* mmFilter_Lobby()
{
    return mmLanMatch::GetLobby();
}

ngPropertyValue* mmFilter_GameProperty(const char* name)
{
    ngLobby* lobby = mmFilter_Lobby();
    return lobby != nullptr ? lobby->GetGameDetails().m_values.FindValue(name) : nullptr;
}

void mmFilter_ResetGameProperties()
{
    if (ngLobby* lobby = mmFilter_Lobby())
        lobby->GetGameDetails().m_values.ResetToDefaults();
}

bool mmFilter_IsLan()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->NetworkLANMode;
}

bool mmFilter_GetCurrentTableFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (const mmFilterScreen* screen = mmFilter_Screen())
            mmUiScreen_ReturnString(context, mmFilterScreen::GetTableForState(screen->GetState()));
    return true;
}

bool mmFilter_GetStateFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (const mmFilterScreen* screen = mmFilter_Screen())
            context.SetReturnValue(pdrOperand(uint32_t(screen->GetReportedState())));
    return true;
}

bool mmFilter_SaveSettingsFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (mmFilterScreen* screen = mmFilter_Screen())
            screen->SaveSettings();
    return true;
}

pdrNativeMethod s_filterTable(nullptr, nullptr, &mmFilter_GetCurrentTableFunction);
pdrNativeMethod s_filterState(nullptr, nullptr, &mmFilter_GetStateFunction);
pdrNativeMethod s_filterSave(nullptr, nullptr, &mmFilter_SaveSettingsFunction);
const std::initializer_list<mmUiScreenFunction> k_filterFunctions = {{"getCurrentTableForState", &s_filterTable},
                                                                     {"getState", &s_filterState},
                                                                     {"saveSettings", &s_filterSave}};

[[maybe_unused]] const bool s_filterCreateSet =
    (mmUiScreen_SetCreateFunction("mmFilterScreen", &mmUiScreen_Create<mmFilterScreen>),
     mmUiScreen_SetCreateFunction("mmSearchingGamesScreen", &mmUiScreen_Create<mmSearchingGamesScreen>),
     mmUiScreen_SetCreateFunction("mmBrowseResultsScreen", &mmUiScreen_Create<mmBrowseResultsScreen>));

constexpr const char* k_filterModeFolders[] = {"DeathMatch", "TeamDeathMatch", "Survivor", "TeamSurvivor",
                                               "AceMatch",   "Conquest",       "ConquestWar"};
constexpr const char* k_filterMapNames[] = {"mp_london", "mp_dover", "mp_alps", "mp_berlin"};

// The "Id"s of the plane packs of a mode (UI value, 1-based) and map (UI value, 1-based); none
// without their folder.
std::vector<int32_t> mmFilter_PackIds(int32_t modeValue, int32_t mapValue)
{
    std::vector<int32_t> ids;
    if (modeValue < 1 || modeValue > 7 || mapValue < 1 || mapValue > 4)
        return ids;
    dbObjectManager* objects = dbObjectManager::GetInstance();
    const std::string path = std::string("global/metagame/planepacks/") + k_filterModeFolders[modeValue - 1] + "/" +
                             k_filterMapNames[mapValue - 1];
    const dbFolder* folder = objects != nullptr ? objects->FindObject(path.c_str()) : nullptr;
    for (uint32_t i = 0; folder != nullptr && i < folder->GetObjectCount(); ++i)
        if (const auto* pack = dynamic_cast<const mePlanePack*>(folder->GetObjectAt(i)))
            ids.push_back(int32_t(pack->Id));
    return ids;
}

ngErrorManager* mmFilter_Errors()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetErrorManager() : nullptr;
}
} // namespace

const char* mmFilterScreen::GetTableForState(int32_t state)
{
    switch (state)
    {
    case State_Fields:
    case State_CreateGame:
    case State_CustomSearch:
    case State_QuickMatch: return k_filterTable;
    case State_Modifiers: return k_modifierTable;
    default: return "";
    }
}

mmFilterScreen::ModePreset mmFilterScreen::GetModePreset(int32_t mode)
{
    if (mode == 2 || mode == 3)
        return {0, 0, 1};
    return {mode == 1 ? 4 : 3, 2, 0};
}

int32_t mmFilterScreen::ChoosePlanePack(const std::vector<int32_t>& ids, int32_t current, int32_t wanted)
{
    bool found = false;
    int32_t chosen = current;
    for (const int32_t id : ids)
    {
        const bool fits = wanted < current ? id <= wanted : id >= wanted;
        if (!fits)
            continue;
        if (!found || (wanted < current ? id > chosen : id < chosen))
            chosen = id;
        found = true;
    }
    return found ? chosen : current;
}

bool mmFilterScreen::ListsField(int32_t id, bool ranked, bool lan)
{
    if (id == 1015 || id == 1012 || id == 0)
        return false;
    return id != k_privateSlotsField || (!ranked && !lan);
}

mmFilterScreen::OptionTable mmFilterScreen::GetOptionTable(const char* name, bool ranked)
{
    if (name == nullptr)
        return Option_None;
    if (ranked)
        return std::strcmp(name, "IDS_plane_pack") == 0 ? Option_StateTable : Option_None;
    for (const char* option : k_stateOptions)
        if (std::strcmp(name, option) == 0)
            return Option_StateTable;
    for (const char* option : k_modifierOptions)
        if (std::strcmp(name, option) == 0)
            return Option_ModifierTable;
    return Option_None;
}

void mmFilterScreen::PickQuickMatch(uint32_t seed, int32_t& modeValue, int32_t& mapValue)
{
    // The menus' own generator: the simulation's generators never move with it.
    std::minstd_rand draw{seed != 0 ? seed : 1u};
    modeValue = 1 + int32_t(draw() % 4u);
    mapValue = 1 + int32_t(draw() % 4u);
}

void mmFilterScreen::ApplyModePreset(int32_t mode)
{
    const ModePreset preset = GetModePreset(mode);
    if (ngPropertyValue* kill = mmFilter_GameProperty("IDS_kill_limit"))
        kill->SetFromInt(preset.killLimit);
    if (ngPropertyValue* time = mmFilter_GameProperty("IDS_time_limit"))
        time->SetFromInt(preset.timeLimit);
    if (ngPropertyValue* rounds = mmFilter_GameProperty("IDS_rounds"))
        rounds->SetFromInt(preset.rounds);
}

void mmFilterScreen::RegisterScriptFunctions(int32_t)
{
    m_resetPending = false;
    m_quickMatchPending = false;
    m_resetTime = crTime_GetSeconds() + kResetWaitSeconds;
    mmUiScreen_Publish(k_filterFunctions);
    mmUiScreen_CreateTable(k_filterPlanePackTable, {{"Label", 128, false, true}});
    FillPlanePackTable();
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        ui->SetFieldValueInterceptor(
            ngUiManager::Interceptor::FromMember<mmFilterScreen, &mmFilterScreen::OnFieldValue>(this));
        ui->SetGamePropertyInterceptor(
            ngUiManager::Interceptor::FromMember<mmFilterScreen, &mmFilterScreen::OnGameProperty>(this));
    }
    if (m_requestedState != State_QuickMatch && m_state != State_QuickMatch)
    {
        if (m_requestedState == State_CreateGame || m_state == State_CreateGame)
        {
            mmFilter_ResetGameProperties();
            m_resetPending = true;
        }
        return;
    }
    m_requestedState = State_CreateGame;
    m_state = State_CreateGame;
    m_resetPending = true;
    m_quickMatchPending = true;
    mmFilter_ResetGameProperties();
    int32_t mode = 1;
    int32_t map = 1;
    PickQuickMatch(uint32_t(crTime_GetTicks()), mode, map);
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        ui->SetFieldValueInt(k_modeField, mode);
        ApplyModePreset(mode - 1);
        ui->SetFieldValueInt(k_mapField, map);
    }
}

void mmFilterScreen::UnregisterScriptFunctions(int32_t)
{
    for (const char* table : {k_filterTable, k_filterPlanePackTable, k_modifierTable})
        mmUiScreen_RemoveTable(table);
    mmUiScreen_Withdraw(k_filterFunctions);
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        ui->ClearFieldValueInterceptor();
        ui->ClearGamePropertyInterceptor();
    }
    m_requestedState = State_Fields;
    m_state = State_None;
}

void mmFilterScreen::Update(float)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    if (m_requestedState != m_state)
    {
        if (m_requestedState != State_Modifiers)
            BuildTable();
        m_state = m_requestedState;
        mmUiScreen_SignalPageUpdated();
    }
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const int32_t page = ui != nullptr ? ui->GetCurrentPageId() : int32_t(ngUiPageID_None);
    if (values != nullptr && std::atoi(values->GetMetaValue("ngPageUpdated")) == 1 &&
        (page == ngUiPageID_CreateMatch || page == ngUiPageID_BrowseMatches))
    {
        m_requestedState = m_state;
        BuildTable();
    }
    if (!m_resetPending || ui == nullptr)
        return;
    if (aiNetwork_GetMatchKind() == 2 && ui->GetFieldStatus(k_privateSlotsField) != 0 &&
        crTime_GetSeconds() < m_resetTime)
        return;
    m_resetPending = false;
    ui->SetFieldValueString(k_privateSlotsField, crString("0"));
    if (m_quickMatchPending)
    {
        m_quickMatchPending = false;
        ui->ExecuteAction(ngUiActionID_Create);
    }
}

void mmFilterScreen::BuildTable()
{
    const char* name = GetTableForState(m_requestedState);
    if (name[0] == '\0')
        return;
    const std::initializer_list<mmUiScreenColumn> columns = {
        {"ID", 16, false, false}, {"Label", 256, false, false}, {"Type", 16, false, false}};
    fwTable* table = mmUiScreen_CreateTable(name, columns);
    if (table == nullptr)
        return;
    const bool ranked = aiNetwork_GetMatchKind() == 1;
    if (fwTable* fields = mmUiScreen_FindTable("NetworkUI_Fields"))
        for (uint32_t i = 0; i < fields->GetRecordCount(); ++i)
        {
            fwRecordItem field = fields->GetRecordAt(i);
            const char* id = field.GetText("ID");
            if (id == nullptr || !ListsField(std::atoi(id), ranked, mmFilter_IsLan()))
                continue;
            fwRecordItem row = table->AddRecord();
            row.SetFieldFromString("ID", id);
            row.SetFieldFromString("Label", field.GetText("Label"));
            row.SetFieldFromString("Type", "Field");
        }
    ngUiManager* ui = ngUiManager::GetInstance();
    if (ui != nullptr && ui->GetCurrentPageId() == ngUiPageID_CreateMatch)
    {
        fwTable* modifiers = mmUiScreen_CreateTable(k_modifierTable, columns);
        if (name == k_modifierTable)
            table = modifiers;
        if (fwTable* details = mmUiScreen_FindTable("NetworkUI_GameDetails"))
            for (uint32_t i = 0; i < details->GetRecordCount(); ++i)
            {
                fwRecordItem detail = details->GetRecordAt(i);
                const OptionTable where = GetOptionTable(detail.GetText("Name"), ranked);
                fwTable* into = where == Option_StateTable ? table : where == Option_ModifierTable ? modifiers : nullptr;
                if (into == nullptr)
                    continue;
                fwRecordItem row = into->AddRecord();
                row.SetFieldFromString("ID", detail.GetText("ID"));
                row.SetFieldFromString("Label", detail.GetText("Name"));
                row.SetFieldFromString("Type", "Game");
            }
        if (ngLobby* lobby = mmFilter_Lobby())
            if (ngPropertyValue* value = lobby->GetGameDetails().m_values.GetValue(k_modifiersProperty))
                value->SetFromInt(value->GetAsInt());
    }
    if (table->GetRecordCount() > 0 && ui != nullptr)
        if (const char* first = table->GetRecordAt(0).GetText("ID"))
            ui->FocusOnElement(std::atoi(first));
}

void mmFilterScreen::OnFieldValue(ngUiInterceptedValue* value)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    if (value == nullptr || ui == nullptr)
        return;
    value->handled = true;
    if (ui->IsFieldValueInt(value->id))
        ui->SetFieldValueInt(value->id, std::atoi(value->text.c_str()));
    else
        ui->SetFieldValueString(value->id, value->text);
    if (value->id == k_modeField)
        ApplyModePreset(std::atoi(value->text.c_str()) - 1);
    if (value->id == k_modeField || value->id == k_mapField)
    {
        ngLobby* lobby = mmFilter_Lobby();
        const ngPropertyValue* pack =
            lobby != nullptr ? lobby->GetGameDetails().m_values.GetValue(k_planePackProperty) : nullptr;
        if (pack != nullptr)
        {
            ngUiInterceptedValue check{k_planePackProperty, crString(std::to_string(pack->GetAsInt()).c_str())};
            value->handled = ui->CallGamePropertyInterceptor(check);
        }
    }
}

void mmFilterScreen::OnGameProperty(ngUiInterceptedValue* value)
{
    if (value == nullptr)
        return;
    ngLobby* lobby = mmFilter_Lobby();
    ngPropertyValue* property = lobby != nullptr ? lobby->GetGameDetails().m_values.GetValue(uint32_t(value->id)) : nullptr;
    if (property == nullptr)
    {
        crLog_Error("ERROR : Game details property %i doesn't exist!", value->id);
        value->handled = false;
        return;
    }
    ngUiManager* ui = ngUiManager::GetInstance();
    const std::vector<int32_t> packs =
        value->id == k_planePackProperty && ui != nullptr && ui->GetCurrentPageId() == ngUiPageID_CreateMatch
            ? mmFilter_PackIds(ui->GetFieldValueInt(k_modeField), ui->GetFieldValueInt(k_mapField))
            : std::vector<int32_t>();
    if (!packs.empty())
        property->SetFromInt(ChoosePlanePack(packs, property->GetAsInt(), std::atoi(value->text.c_str())));
    else if (value->id != k_planePackProperty || ui == nullptr || ui->GetCurrentPageId() != ngUiPageID_CreateMatch)
        property->SetFromString(value->text.c_str());
    FillPlanePackTable();
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->OnPropertiesChanged();
    value->handled = true;
}

void mmFilterScreen::FillPlanePackTable()
{
    ngUiManager* ui = ngUiManager::GetInstance();
    if (ui == nullptr || ui->GetCurrentPageId() != ngUiPageID_CreateMatch)
        return;
    mmUiScreen_RemoveTable(k_filterPlanePackTable);
    fwTable* table = mmUiScreen_CreateTable(k_filterPlanePackTable, {{"Label", 128, false, true}});
    const int32_t modeValue = ui->GetFieldValueInt(k_modeField);
    const int32_t mapValue = ui->GetFieldValueInt(k_mapField);
    const ngPropertyValue* pack = mmFilter_GameProperty("IDS_plane_pack");
    if (table == nullptr || pack == nullptr || modeValue < 1 || modeValue > 7 || mapValue < 1 || mapValue > 4)
        return;
    for (const std::string& label : mmPlanePackPlaneLabels(k_filterModeFolders[modeValue - 1],
                                                           k_filterMapNames[mapValue - 1], pack->GetAsInt(), false))
        table->AddRecord().SetFieldFromString("Label", label.c_str());
}

void mmFilterScreen::SaveSettings()
{
    ngUiManager* ui = ngUiManager::GetInstance();
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (ui == nullptr || profiles == nullptr)
        return;
    mePlayerProfile* profile = profiles->GetProfile();
    profile->StoreSetting("GameMode", ui->GetFieldValue(k_modeField).c_str());
    profile->StoreSetting("Rounds", ui->GetFieldValue(k_roundsField).c_str());
    profile->StoreSetting("PublicSlots", ui->GetFieldValue(k_publicSlotsField).c_str());
    profile->StoreSetting("PrivateSlots", ui->GetFieldValue(k_privateSlotsField).c_str());
    profiles->SaveProfile(0);
}

void mmSearchingGamesScreen::RegisterScriptFunctions(int32_t)
{
    if (ngErrorManager* errors = mmFilter_Errors())
        errors->AddListener(this);
}

void mmSearchingGamesScreen::UnregisterScriptFunctions(int32_t)
{
    if (ngErrorManager* errors = mmFilter_Errors())
        errors->RemoveListener(this);
}

void mmSearchingGamesScreen::OnErrorRaised(ngError& error)
{
    if (error.GetId() != k_filterQuickMatchFailed)
        return;
    error.SetResolution(ngErrorOption_Dismiss);
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("mpQuickmatchFailed", "1");
}

void mmBrowseResultsScreen::RegisterScriptFunctions(int32_t)
{
    if (ngErrorManager* errors = mmFilter_Errors())
        errors->AddListener(this);
}

void mmBrowseResultsScreen::UnregisterScriptFunctions(int32_t nextPage)
{
    if (ngErrorManager* errors = mmFilter_Errors())
        errors->RemoveListener(this);
    if (nextPage == ngUiPageID_CreateMatch)
        if (mmFilterScreen* filter = mmFilter_Screen())
            filter->SetRequestedState(mmFilterScreen::State_CreateGame);
}
