/*
 * Fills the option tables of a network game's setup page, steps and writes their values, and keeps
 * the chosen ones in the player profile. Entering publishes the script functions and sets two
 * interceptors, through which edits arrive at OnFieldValue or OnGameProperty. Update does what
 * must wait for the page: building tables, applying saved settings, setting the private slots and,
 * for a quick match, creating the game. Values live in two stores, page fields and the lobby's
 * game properties, told apart by a row's "Type". Two small screens at the end listen for network
 * errors while they are current.
 */
#include "MatchMaking/MM_FilterScreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "AI/Network/AI_NetworkMatch.h"
#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "Localisation/CR_StringTable.h"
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
// These two are indexes into the lobby's game details, not page field ids like the constants
// above. In the option tables a game property carries 777000 more, so the plane pack is row id
// 777006.
constexpr int32_t k_planePackProperty = 6;
constexpr int32_t k_modifiersProperty = 5;
constexpr ngErrorID k_filterQuickMatchFailed = 11;
// Compared letter for letter with a game detail's "Name" in GetOptionTable. A detail found neither
// here nor in the modifier list below gets no row in either table.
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

// Null without a lobby or when the game details hold no value of that name, so callers test the
// result before they read or set it.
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

// Like the other script functions here, it returns true even when the argument count is wrong or
// no filter screen exists; in those cases it sets no return value itself.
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

bool mmFilter_GetOptionCountFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (const mmFilterScreen* screen = mmFilter_Screen())
            mmUiScreen_ReturnInt(context, screen->GetOptionCount());
    return true;
}

bool mmFilter_GetOptionFocusFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        if (const mmFilterScreen* screen = mmFilter_Screen())
            mmUiScreen_ReturnInt(context, screen->GetOptionFocus());
    return true;
}

// A function of one whole number on the screen (the count and the number checked first).
template <class Call>
bool mmFilter_WithNumber(pdrArgumentList& arguments, pdrCallContext& context, Call call)
{
    // Stays 0 unless the argument proves to be a whole number, and the call is made only after
    // both checks pass and the screen is found, so the callbacks can take a valid reference.
    int32_t number = 0;
    if (mmUiScreen_CheckArguments(arguments, context, 1) && mmUiScreen_IntegerArgument(context, arguments, 0, &number))
        if (mmFilterScreen* screen = mmFilter_Screen())
            call(*screen, number);
    return true;
}

bool mmFilter_GetOptionTextFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    return mmFilter_WithNumber(arguments, context, [&context](mmFilterScreen& screen, int32_t row) {
        mmUiScreen_ReturnString(context, screen.GetOptionText(row).c_str());
    });
}

bool mmFilter_MoveOptionFocusFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    return mmFilter_WithNumber(arguments, context, [](mmFilterScreen& screen, int32_t step) { screen.MoveOptionFocus(step); });
}

bool mmFilter_ChangeOptionFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    return mmFilter_WithNumber(arguments, context,
                               [](mmFilterScreen& screen, int32_t step) { screen.ChangeFocusedOption(step); });
}

pdrNativeMethod s_filterTable(nullptr, nullptr, &mmFilter_GetCurrentTableFunction);
pdrNativeMethod s_filterState(nullptr, nullptr, &mmFilter_GetStateFunction);
pdrNativeMethod s_filterSave(nullptr, nullptr, &mmFilter_SaveSettingsFunction);
pdrNativeMethod s_filterOptionCount(nullptr, nullptr, &mmFilter_GetOptionCountFunction);
pdrNativeMethod s_filterOptionFocus(nullptr, nullptr, &mmFilter_GetOptionFocusFunction);
pdrNativeMethod s_filterOptionText(nullptr, nullptr, &mmFilter_GetOptionTextFunction);
pdrNativeMethod s_filterMoveFocus(nullptr, nullptr, &mmFilter_MoveOptionFocusFunction);
pdrNativeMethod s_filterChangeOption(nullptr, nullptr, &mmFilter_ChangeOptionFunction);
// One list serves both mmUiScreen_Publish on entering and mmUiScreen_Withdraw on leaving, so a
// function added here is withdrawn again without further work. The names are the ones scripts
// call.
const std::initializer_list<mmUiScreenFunction> k_filterFunctions = {
    {"getCurrentTableForState", &s_filterTable}, {"getState", &s_filterState}, {"saveSettings", &s_filterSave},
    // The movie's rows: their words, the focus and the keys that move it and change a value.
    {"getOptionCount", &s_filterOptionCount},    {"getOptionFocus", &s_filterOptionFocus},
    {"getOptionText", &s_filterOptionText},      {"moveOptionFocus", &s_filterMoveFocus},
    {"changeOption", &s_filterChangeOption}};

// The value itself is not used: initialising it while the program starts runs the three calls,
// which tie each class name to the function that creates its screen.
[[maybe_unused]] const bool s_filterCreateSet =
    (mmUiScreen_SetCreateFunction("mmFilterScreen", &mmUiScreen_Create<mmFilterScreen>),
     mmUiScreen_SetCreateFunction("mmSearchingGamesScreen", &mmUiScreen_Create<mmSearchingGamesScreen>),
     mmUiScreen_SetCreateFunction("mmBrowseResultsScreen", &mmUiScreen_Create<mmBrowseResultsScreen>));

// Indexed by the mode field's value less one, so the order is part of the contract. The range
// checks in mmFilter_PackIds and FillPlanePackTable repeat the lengths of this list and the next
// (7 and 4) and must change with them.
constexpr const char* k_filterModeFolders[] = {"DeathMatch", "TeamDeathMatch", "Survivor", "TeamSurvivor",
                                               "AceMatch",   "Conquest",       "ConquestWar"};
constexpr const char* k_filterMapNames[] = {"mp_london", "mp_dover", "mp_alps", "mp_berlin"};

// The "Id"s of the plane packs of a mode (UI value, 1-based) and map (UI value, 1-based); none
// without their folder.
std::vector<int32_t> mmFilter_PackIds(int32_t modeValue, int32_t mapValue)
{
    // The range is checked before the arrays are indexed. Mode 2 with map 3, for example, reads
    // the folder "global/metagame/planepacks/TeamDeathMatch/mp_alps"; objects in it that are not
    // plane packs are passed over.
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

// The state's table of options the movie lists; null outside the states that show one.
fwTable* mmFilter_OptionTable(int32_t state)
{
    // GetTableForState answers an empty text, not null, for states without a table, which is why
    // the first character is tested.
    const char* name = mmFilterScreen::GetTableForState(state);
    return name[0] != '\0' ? mmUiScreen_FindTable(name) : nullptr;
}

// A row copied out of an option table, so that its id and label can be used without holding on to
// the table record.
struct mmFilterRow
{
    int32_t id = 0;
    bool game = false;  // a game option (id 777000 + the property's index), else a page field
    std::string label;
};

// Reads one row of the state's table into `option`. A missing table or a row outside it gives
// false and leaves `option` untouched; the negative test must come before the cast to unsigned.
bool mmFilter_OptionAt(int32_t state, int32_t row, mmFilterRow& option)
{
    fwTable* table = mmFilter_OptionTable(state);
    if (table == nullptr || row < 0 || uint32_t(row) >= table->GetRecordCount())
        return false;
    fwRecordItem record = table->GetRecordAt(uint32_t(row));
    const char* id = record.GetText("ID");
    const char* type = record.GetText("Type");
    const char* label = record.GetText("Label");
    option.id = id != nullptr ? std::atoi(id) : 0;
    option.game = type != nullptr && std::strcmp(type, "Game") == 0;
    option.label = label != nullptr ? label : "";
    return true;
}

constexpr int32_t k_gamePropertyIdBase = 777000;

// Ids below the base belong to page fields and give null. The test also keeps the subtraction from
// going negative and turning into a huge unsigned index.
ngPropertyValue* mmFilter_GameOption(int32_t id)
{
    ngLobby* lobby = mmFilter_Lobby();
    return lobby != nullptr && id >= k_gamePropertyIdBase
               ? lobby->GetGameDetails().m_values.GetValue(uint32_t(id - k_gamePropertyIdBase))
               : nullptr;
}

// The names of an enumerated game option's values, in value order; none for other options.
const std::vector<std::string>* mmFilter_OptionLabels(const ngPropertyValue& value)
{
    // Only an enumeration constraint has names, so the cast decides which options can be stepped
    // by name. The pointer returned refers to the constraint's own list and is not a copy.
    const ngPropertyDefinition* definition = value.GetDefinition();
    const auto* enumeration =
        definition != nullptr ? dynamic_cast<const ngPropertyConstraint_Enumeration*>(definition->GetConstraint()) : nullptr;
    return enumeration != nullptr ? &enumeration->GetLabels() : nullptr;
}

// An enumerated field's choices from its table ("Enumeration_<id>": each choice's ID and its
// words), in the table's order.
std::vector<std::pair<int32_t, std::string>> mmFilter_FieldChoices(int32_t id)
{
    std::vector<std::pair<int32_t, std::string>> choices;
    fwTable* table = mmUiScreen_FindTable(("Enumeration_" + std::to_string(id)).c_str());
    for (uint32_t i = 0; table != nullptr && i < table->GetRecordCount(); ++i)
    {
        fwRecordItem record = table->GetRecordAt(i);
        const char* choice = record.GetText("ID");
        const char* words = record.GetText("Value");
        // A choice without an ID is left out, since atoi would turn it into 0 and make it look
        // like a real choice.
        if (choice != nullptr && choice[0] != '\0')
            choices.emplace_back(std::atoi(choice), words != nullptr ? words : "");
    }
    return choices;
}

// A whole number the profile kept under `key` when it is one of `choices`; null otherwise (none
// kept, or a text from elsewhere, logged).
const char* mmFilter_SavedNumber(const char* key, const std::vector<int32_t>& choices)
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    const char* kept = profiles != nullptr ? profiles->GetProfile()->FindSetting(key) : nullptr;
    if (kept == nullptr || kept[0] == '\0')
        return nullptr;
    // The whole text must be a number: "8" leaves `end` at the terminator, while "8x" stops at the
    // x and is refused. A clean number still has to be among the choices, so "20" fails for a
    // field that ends at 16.
    char* end = nullptr;
    const long value = std::strtol(kept, &end, 10);
    if (*end == '\0' && std::find(choices.begin(), choices.end(), value) != choices.end())
        return kept;
    crLog_Warning("mmFilterScreen - the profile's %s '%s' is not a value of the page; its default kept\n", key, kept);
    return nullptr;
}

ngErrorManager* mmFilter_Errors()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetErrorManager() : nullptr;
}
} // namespace

// Four states share the main table and the modifiers have their own. The constants themselves are
// returned, and BuildTable relies on that when it compares the pointer.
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

// Takes the mode counted from 0, one less than the mode field's value. Field values 3 and 4
// (Survivor and TeamSurvivor in the folder list) arrive as 2 and 3 and get the preset with a
// rounds value of 1.
mmFilterScreen::ModePreset mmFilterScreen::GetModePreset(int32_t mode)
{
    if (mode == 2 || mode == 3)
        return {0, 0, 1};
    return {mode == 1 ? 4 : 3, 2, 0};
}

// Finds the nearest available pack in the direction of the change: the highest id not above
// `wanted` when going down, otherwise the lowest id not below it. With ids 3, 7 and 12 and pack 7
// current, wanting 8 gives 12 and wanting 6 gives 3; wanting 13 fits nothing and keeps 7. The ids
// may come in any order.
int32_t mmFilterScreen::ChoosePlanePack(const std::vector<int32_t>& ids, int32_t current, int32_t wanted)
{
    bool found = false;
    int32_t chosen = current;
    for (const int32_t id : ids)
    {
        const bool fits = wanted < current ? id <= wanted : id >= wanted;
        if (!fits)
            continue;
        // The first id that fits replaces `current` whatever its value, because `current` may not
        // be in the list at all; only after that are ids compared with one another.
        if (!found || (wanted < current ? id > chosen : id < chosen))
            chosen = id;
        found = true;
    }
    return found ? chosen : current;
}

// Private slots are listed only when the match is neither ranked nor on a LAN. The test for 0 also
// drops rows whose ID text is no number, since atoi reads those as 0.
bool mmFilterScreen::ListsField(int32_t id, bool ranked, bool lan)
{
    if (id == 1015 || id == 1012 || id == 0)
        return false;
    return id != k_privateSlotsField || (!ranked && !lan);
}

// Sorts a game detail by name into the main table, the modifier table or neither. In a ranked
// match the plane pack is the only option left, so the modifier table gets no rows.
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

// The same seed gives the same pair, and the mode must be drawn before the map to keep it so. Seed
// 0 is replaced by 1, whose first draws are 48271 and 182605794: remainders 3 and 2, so mode 4 and
// map 3. Modes 5 to 7 are not drawn.
void mmFilterScreen::PickQuickMatch(uint32_t seed, int32_t& modeValue, int32_t& mapValue)
{
    // The menus' own generator: the simulation's generators never move with it.
    std::minstd_rand draw{seed != 0 ? seed : 1u};
    modeValue = 1 + int32_t(draw() % 4u);
    mapValue = 1 + int32_t(draw() % 4u);
}

// Moves one place through the list, using only the sign of `step`, and wraps at both ends. It goes
// by position because the values need not follow one another. A current value that is not listed
// leads to the first choice going forward and to the last going back.
int32_t mmFilterScreen::StepChoice(const std::vector<int32_t>& choices, int32_t current, int32_t step)
{
    if (choices.empty())
        return current;
    const auto at = std::find(choices.begin(), choices.end(), current);
    if (at == choices.end())
        return step < 0 ? choices.back() : choices.front();
    const int32_t count = int32_t(choices.size());
    const int32_t index = int32_t(at - choices.begin());
    // Adding the count keeps the index from going negative, as C++ gives a negative remainder
    // here. Among three choices, stepping back from index 0 gives -1, then 2, the last one.
    return choices[size_t(((index + (step < 0 ? -1 : 1)) % count + count) % count)];
}

// Both ends are included: public slots run from 2 to 16, private slots from 0 to 15 and any other
// number field, such as the rounds, from 0 to 16. The same lists judge the numbers read from the
// profile.
std::vector<int32_t> mmFilterScreen::NumberChoices(int32_t id)
{
    const int32_t low = id == k_publicSlotsField ? 2 : 0;
    const int32_t high = id == k_privateSlotsField ? 15 : 16;
    std::vector<int32_t> choices;
    for (int32_t value = low; value <= high; ++value)
        choices.push_back(value);
    return choices;
}

// Counts the table of the state in force, not of a state merely requested, so the number follows
// once Update has made the change.
int32_t mmFilterScreen::GetOptionCount() const
{
    const fwTable* table = mmFilter_OptionTable(m_state);
    return table != nullptr ? int32_t(table->GetRecordCount()) : 0;
}

// A table can be rebuilt with fewer rows while the stored focus stays as it was, so a focus
// outside the table is reported as row 0. Other methods read the focus through here for that
// reason.
int32_t mmFilterScreen::GetOptionFocus() const
{
    const int32_t count = GetOptionCount();
    return m_optionFocus >= 0 && m_optionFocus < count ? m_optionFocus : 0;
}

void mmFilterScreen::MoveOptionFocus(int32_t step)
{
    const int32_t count = GetOptionCount();
    if (count == 0 || step == 0)
        return;
    // Wraps at both ends: with five rows, moving on from row 4 gives row 0 and moving back from
    // row 0 gives row 4. The count was tested first, as a remainder by zero is undefined.
    m_optionFocus = ((GetOptionFocus() + (step < 0 ? -1 : 1)) % count + count) % count;
    mmFilterRow option;
    if (mmFilter_OptionAt(m_state, m_optionFocus, option))
        if (ngUiManager* ui = ngUiManager::GetInstance())
            ui->FocusOnElement(option.id);
}

// Steps the focused row's value and writes it through the same two methods that receive the page's
// own edits, so a mode change brings its preset and the plane pack check along. Returns false,
// with nothing saved, when the row has no choices to step through or the write is not handled.
bool mmFilterScreen::ChangeFocusedOption(int32_t step)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    mmFilterRow option;
    if (ui == nullptr || step == 0 || !mmFilter_OptionAt(m_state, GetOptionFocus(), option))
        return false;
    if (option.game)
    {
        const ngPropertyValue* value = mmFilter_GameOption(option.id);
        const std::vector<std::string>* labels = value != nullptr ? mmFilter_OptionLabels(*value) : nullptr;
        if (labels == nullptr || labels->empty())
            return false;
        // The plane pack steps through pack ids: those of the chosen mode and map on the create
        // page, the general list elsewhere. Other options, and a pack whose list is empty, step
        // through the indexes of their names.
        std::vector<int32_t> choices;
        if (option.id - k_gamePropertyIdBase == k_planePackProperty && ui->GetCurrentPageId() == ngUiPageID_CreateMatch)
            choices = mmFilter_PackIds(ui->GetFieldValueInt(k_modeField), ui->GetFieldValueInt(k_mapField));
        else if (option.id - k_gamePropertyIdBase == k_planePackProperty)
            choices = mmPlanePackIds();
        if (choices.empty())
            for (int32_t i = 0; i < int32_t(labels->size()); ++i)
                choices.push_back(i);
        // Sorted so that a step leads to the neighbouring number, which ChoosePlanePack then finds
        // again. Stepping on from 12 in 3, 7, 12 wraps to 3; OnGameProperty sees 3 as a move down
        // from 12 and settles on 3.
        std::sort(choices.begin(), choices.end());
        const int32_t next = StepChoice(choices, value->GetAsInt(), step);
        ngUiInterceptedValue write{option.id - k_gamePropertyIdBase, crString(std::to_string(next).c_str())};
        OnGameProperty(&write);
        if (!write.handled)
            return false;
    }
    else
    {
        // An enumerated field steps through the IDs of its table and a whole-number field through
        // NumberChoices. A field that is neither leaves the list empty and cannot be changed with
        // the keys.
        std::vector<int32_t> choices;
        if (ui->GetFieldType(option.id) == ngUiFieldType_Enumeration)
            for (const auto& [choice, words] : mmFilter_FieldChoices(option.id))
                choices.push_back(choice);
        else if (ui->IsFieldValueInt(option.id))
            choices = NumberChoices(option.id);
        if (choices.empty())
            return false;
        const int32_t next = StepChoice(choices, ui->GetFieldValueInt(option.id), step);
        ngUiInterceptedValue write{option.id, crString(std::to_string(next).c_str())};
        OnFieldValue(&write);
        // The tables follow the page's fields (the enumerations' words among them).
        mmUiScreen_SignalPageUpdated();
    }
    // Reached after either kind of write, so the profile is saved on every successful step.
    SaveSettings();
    return true;
}

// Gives the row as its label, a colon, two spaces and the value in words. A row outside the table,
// or no UI manager, gives an empty text; a field whose value matches no choice shows the label
// with nothing after the colon.
std::string mmFilterScreen::GetOptionText(int32_t row) const
{
    ngUiManager* ui = ngUiManager::GetInstance();
    mmFilterRow option;
    if (ui == nullptr || !mmFilter_OptionAt(m_state, row, option))
        return std::string();
    std::string value;
    if (option.game)
    {
        if (const ngPropertyValue* property = mmFilter_GameOption(option.id))
        {
            // The plane pack's value is a pack's "Id", the others' an index into their names.
            const std::vector<std::string>* labels = mmFilter_OptionLabels(*property);
            // The number means different things: a pack's id is looked up by name, while for other
            // options it picks from the labels. An index outside the labels, or an option without
            // any, falls back to the property's own text.
            const int32_t at = property->GetAsInt();
            if (option.id - k_gamePropertyIdBase == k_planePackProperty)
                value = mmPlanePackName(at);
            else
                value = labels != nullptr && at >= 0 && at < int32_t(labels->size()) ? (*labels)[size_t(at)]
                                                                                      : property->GetAsString();
        }
    }
    else if (ui->GetFieldType(option.id) == ngUiFieldType_Enumeration)
    {
        const int32_t current = ui->GetFieldValueInt(option.id);
        for (const auto& [choice, words] : mmFilter_FieldChoices(option.id))
            if (choice == current)
                value = words;
    }
    else
        value = ui->GetFieldValue(option.id).c_str();
    // A game option's label as the lobby shows it ("GameDetails_<name>"), else its own words.
    const crStringTableManager* strings = crStringTableManager::GetInstance();
    // Page fields skip this lookup, as their labels come straight from the field table and go
    // through coLocalisedStrings_GetString instead.
    const crString* shown = option.game && strings != nullptr ? strings->FindString(("GameDetails_" + option.label).c_str()) : nullptr;
    const crString label = shown != nullptr ? *shown : coLocalisedStrings_GetString(option.label.c_str());
    return std::string(label.c_str()) + ":  " + value;
}

// Takes the mode counted from 0 and sets the three limits as game properties; one that the lobby
// does not have is skipped.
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

// Sets up the pending steps that Update finishes later, then splits in two: an ordinary entry
// waits for the player, while a quick match draws its own mode and map and goes on to create the
// game.
void mmFilterScreen::RegisterScriptFunctions(int32_t)
{
    m_resetPending = false;
    m_quickMatchPending = false;
    // A quick match must not take the saved settings, since the kept mode would overwrite the one
    // drawn for it below.
    m_savedSettingsPending = m_requestedState != State_QuickMatch && m_state != State_QuickMatch;
    m_optionFocus = 0;
    // The latest moment until which Update holds back the private slots while their field is not
    // ready.
    m_resetTime = crTime_GetSeconds() + kResetWaitSeconds;
    mmUiScreen_Publish(k_filterFunctions);
    // Created here even though FillPlanePackTable makes it anew, because that method returns early
    // when the page is not the create page, and the table should exist in that case too.
    mmUiScreen_CreateTable(k_filterPlanePackTable, {{"Label", 128, false, true}});
    FillPlanePackTable();
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        // Both interceptors hold a pointer to this screen, so UnregisterScriptFunctions has to
        // clear them before the screen can go away.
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
    // From here on the quick match is an ordinary create game. Requested and current state are set
    // together, so Update sees no change of state to act on, and m_quickMatchPending alone
    // remembers that the game is to be created.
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
        // The field is written directly and not through OnFieldValue, so the preset is applied by
        // hand on the next step. The field counts modes from 1 and the preset from 0, hence the
        // subtraction.
        ui->SetFieldValueInt(k_modeField, mode);
        ApplyModePreset(mode - 1);
        ui->SetFieldValueInt(k_mapField, map);
    }
}

// Undoes the entry: tables, script functions and interceptors go. The two states are left
// different on purpose of the next entry, whose first Update then sees a change and builds the
// table.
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

// The order of the steps matters: the state change comes first, then the rebuild for an updated
// page, then the saved settings, and last the private slots with the quick match's creation.
void mmFilterScreen::Update(float)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    if (m_requestedState != m_state)
    {
        // The modifier table needs no build of its own here, because building the main table on
        // the create page fills both.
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
    // Waits for the create page to be the current one, since the fields to be written belong to
    // it, and runs once per entry so that later edits are not overwritten.
    if (m_savedSettingsPending && page == ngUiPageID_CreateMatch)
    {
        m_savedSettingsPending = false;
        ApplySavedSettings();
    }
    if (!m_resetPending || ui == nullptr)
        return;
    // For match kind 2 the private slots wait until their field's status is 0, but no longer than
    // the time set on entering, so that a field which does not become ready cannot hold up a quick
    // match for good.
    if (aiNetwork_GetMatchKind() == 2 && ui->GetFieldStatus(k_privateSlotsField) != 0 &&
        crTime_GetSeconds() < m_resetTime)
        return;
    m_resetPending = false;
    // The private slots the profile kept, else none.
    const char* privateSlots = mmFilter_SavedNumber("PrivateSlots", NumberChoices(k_privateSlotsField));
    ui->SetFieldValueString(k_privateSlotsField, crString(privateSlots != nullptr ? privateSlots : "0"));
    // Comes after the private slots are written, so that the game is created with them in place.
    // The flag is cleared first, which makes the action run once.
    if (m_quickMatchPending)
    {
        m_quickMatchPending = false;
        ui->ExecuteAction(ngUiActionID_Create);
    }
}

// Builds from the requested state, because Update calls it before the current state has changed.
// Fields are copied from the UI's field table, and on the create page the lobby's game details are
// added; at the end the first row gets the UI's focus.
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
            // Each field is judged on its own, so the ranked and LAN rules take effect whenever
            // the table is rebuilt.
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
        // Comparing pointers works because GetTableForState returns this very constant. When the
        // modifiers are the state shown, the rows and the focus below must go to the table just
        // created.
        if (name == k_modifierTable)
            table = modifiers;
        if (fwTable* details = mmUiScreen_FindTable("NetworkUI_GameDetails"))
            for (uint32_t i = 0; i < details->GetRecordCount(); ++i)
            {
                fwRecordItem detail = details->GetRecordAt(i);
                const OptionTable where = GetOptionTable(detail.GetText("Name"), ranked);
                // `where` picks the destination, and null means the detail is not offered.
                fwTable* into = where == Option_StateTable ? table : where == Option_ModifierTable ? modifiers : nullptr;
                if (into == nullptr)
                    continue;
                fwRecordItem row = into->AddRecord();
                row.SetFieldFromString("ID", detail.GetText("ID"));
                // Keeps the detail's name and not translated words: GetOptionText builds the
                // "GameDetails_" key from it.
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

// Receives a value for a page field and writes it as a number or a text, as the field requires. A
// new mode also resets the limits to its preset, and a new mode or map has the plane pack checked
// again.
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
            // Sends the current pack back through the game property interceptor with its own id.
            // If the new mode and map have that pack it stays; otherwise the next higher id is
            // taken, so pack 7 with 4 and 9 on offer becomes 9. The same call refills the plane
            // pack table, and its result becomes this write's result.
            ngUiInterceptedValue check{k_planePackProperty, crString(std::to_string(pack->GetAsInt()).c_str())};
            value->handled = ui->CallGamePropertyInterceptor(check);
        }
    }
}

// Receives a value for a game property, whose id here is the plain index without the 777000. An
// index the lobby does not know is logged and reported as not handled.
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
    // Filled only for the plane pack on the create page, where mode and map limit the choice; for
    // anything else it stays empty.
    const std::vector<int32_t> packs =
        value->id == k_planePackProperty && ui != nullptr && ui->GetCurrentPageId() == ngUiPageID_CreateMatch
            ? mmFilter_PackIds(ui->GetFieldValueInt(k_modeField), ui->GetFieldValueInt(k_mapField))
            : std::vector<int32_t>();
    // Three cases: with packs listed, the nearest fitting one is set; a plane pack on the create
    // page without any listed keeps its value; everything else takes the text as given.
    if (!packs.empty())
        property->SetFromInt(ChoosePlanePack(packs, property->GetAsInt(), std::atoi(value->text.c_str())));
    else if (value->id != k_planePackProperty || ui == nullptr || ui->GetCurrentPageId() != ngUiPageID_CreateMatch)
        property->SetFromString(value->text.c_str());
    // Must follow the write, as the table is filled from the property's new value.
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
    // Removed and created again so that the table holds only the planes of the current pack. It
    // stays empty when the pack is unknown or when mode or map lies outside the folder lists.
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

// Stores mode, rounds and both slot counts as texts and writes the profile once at the end. The
// keys are the ones that ApplySavedSettings and Update read back.
void mmFilterScreen::SaveSettings()
{
    ngUiManager* ui = ngUiManager::GetInstance();
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (ui == nullptr || profiles == nullptr)
        return;
    mePlayerProfile* profile = profiles->GetProfile();
    profile->StoreSetting("GameMode", ui->GetFieldValue(k_modeField).c_str());
    // The rounds are a game option where the page has no field of its own for them.
    const ngPropertyValue* rounds = mmFilter_GameProperty("IDS_rounds");
    const std::string roundsText = ui->GetFieldType(k_roundsField) == ngUiFieldType_Invalid && rounds != nullptr
                                       ? rounds->GetAsString()
                                       : std::string(ui->GetFieldValue(k_roundsField).c_str());
    profile->StoreSetting("Rounds", roundsText.c_str());
    profile->StoreSetting("PublicSlots", ui->GetFieldValue(k_publicSlotsField).c_str());
    profile->StoreSetting("PrivateSlots", ui->GetFieldValue(k_privateSlotsField).c_str());
    profiles->SaveProfile(0);
}

// Puts the kept settings back on the page, each one only if it is still a valid value there. The
// mode has to come first: writing it applies the mode's preset, which sets the rounds, and the
// kept rounds must then replace that.
void mmFilterScreen::ApplySavedSettings()
{
    ngUiManager* ui = ngUiManager::GetInstance();
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (ui == nullptr || profiles == nullptr)
        return;
    // The mode is kept in the words of its choice (a number is taken as well).
    if (const char* mode = profiles->GetProfile()->FindSetting("GameMode");
        mode != nullptr && ui->GetFieldType(k_modeField) == ngUiFieldType_Enumeration)
    {
        bool found = false;
        for (const auto& [choice, words] : mmFilter_FieldChoices(k_modeField))
            if (!found && (words == mode || std::to_string(choice) == mode))
            {
                // Goes through OnFieldValue so that the kept mode brings its preset and the plane
                // pack check, just as a mode chosen on the page does.
                ngUiInterceptedValue write{k_modeField, crString(std::to_string(choice).c_str())};
                OnFieldValue(&write);
                found = true;
            }
        if (!found && mode[0] != '\0')
            crLog_Warning("mmFilterScreen - the profile's GameMode '%s' is not a value of the page; its default kept\n", mode);
    }
    ngPropertyValue* rounds = mmFilter_GameProperty("IDS_rounds");
    const std::vector<std::string>* roundLabels = rounds != nullptr ? mmFilter_OptionLabels(*rounds) : nullptr;
    // When the page has no rounds field, the kept number is checked against the indexes of the
    // property's names; with five names, 0 to 4 are accepted. Without names the list is empty and
    // nothing is restored.
    std::vector<int32_t> roundChoices;
    for (int32_t i = 0; roundLabels != nullptr && i < int32_t(roundLabels->size()); ++i)
        roundChoices.push_back(i);
    if (const char* kept = mmFilter_SavedNumber("Rounds", ui->GetFieldType(k_roundsField) == ngUiFieldType_Invalid
                                                              ? roundChoices
                                                              : NumberChoices(k_roundsField)))
    {
        if (ui->GetFieldType(k_roundsField) != ngUiFieldType_Invalid)
            ui->SetFieldValueString(k_roundsField, crString(kept));
        else if (rounds != nullptr)
            rounds->SetFromInt(std::atoi(kept));
    }
    // The remaining fields are written directly when the page has them, so their changes are
    // announced together in the last lines of the method.
    if (const char* slots = mmFilter_SavedNumber("PublicSlots", NumberChoices(k_publicSlotsField));
        slots != nullptr && ui->GetFieldType(k_publicSlotsField) != ngUiFieldType_Invalid)
        ui->SetFieldValueString(k_publicSlotsField, crString(slots));
    if (const char* slots = mmFilter_SavedNumber("PrivateSlots", NumberChoices(k_privateSlotsField));
        slots != nullptr && ui->GetFieldType(k_privateSlotsField) != ngUiFieldType_Invalid)
        ui->SetFieldValueString(k_privateSlotsField, crString(slots));
    FillPlanePackTable();
    ui->OnPropertiesChanged();
    mmUiScreen_SignalPageUpdated();
}

// The error manager is given a pointer to this screen, so the listener is added on entering and
// must be removed on leaving.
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

// Answers a failed quick match by dismissing the error and setting "mpQuickmatchFailed" to "1".
// Other errors are left without a resolution here.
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

// Besides ending the listening, it prepares the filter screen when the player goes on to create a
// match. The request is kept there until that screen is entered, where it also causes the game
// properties to be reset.
void mmBrowseResultsScreen::UnregisterScriptFunctions(int32_t nextPage)
{
    if (ngErrorManager* errors = mmFilter_Errors())
        errors->RemoveListener(this);
    if (nextPage == ngUiPageID_CreateMatch)
        if (mmFilterScreen* filter = mmFilter_Screen())
            filter->SetRequestedState(mmFilterScreen::State_CreateGame);
}
