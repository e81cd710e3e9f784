/*
 * Runs the front end's options screen: it copies settings between the player profile and a
 * database table, and lets the player rebind keys through a second table. Movie scripts drive the
 * work through native methods published while the screen runs, and the tables are the meeting
 * point between those scripts and this code. For key binding, a script starts a capture, the key
 * listener writes the pressed key into the table, and accepting turns the table's rows into
 * sources of the live input signals. Capture progress and a pending restore of defaults sit in one
 * shared state, s_capture, which the per-frame update and the behaviour's deactivation also read.
 * Deactivation must come last, since it carries the live bindings into the profile and applies
 * them.
 */
#include "FrontEnd/System/FE_OptionsScreen.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Input/CTL_KeyName.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/TW_InputManager.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Stage/QLN_Stage.h"

const crString muloFrontEnd_OptionsTableName("FrontEndOptions");
const crString muloFrontEnd_KeyConfigTableName("PCkeyConfig");
const crString muloFrontEnd_StatisticsTableName("Statistics");

namespace
{
// Pairs a display text with a key code. The position is not the code: entry 46 has code 47, and
// code 46 stands much further down. Codes may be left out (69, 85 and 86, for instance); such a
// key has no display text, so a capture cannot bind it. Texts must stay unique, because
// muloKeySourceFromText returns the first match when it turns a text back into a key.
constexpr muloKeyDisplayEntry kOptionsKeyDisplay[muloKeyDisplayCount] = {
    {"IDS_Up", 0}, {"IDS_Left", 1}, {"IDS_Right", 2}, {"IDS_Down", 3}, {"A", 4}, {"B", 5}, {"C", 6}, {"D", 7},
    {"E", 8}, {"F", 9}, {"G", 10}, {"H", 11}, {"I", 12}, {"J", 13}, {"K", 14}, {"L", 15}, {"M", 16}, {"N", 17},
    {"O", 18}, {"P", 19}, {"Q", 20}, {"R", 21}, {"S", 22}, {"T", 23}, {"U", 24}, {"V", 25}, {"W", 26}, {"X", 27},
    {"Y", 28}, {"Z", 29}, {"1", 30}, {"2", 31}, {"3", 32}, {"4", 33}, {"5", 34}, {"6", 35}, {"7", 36}, {"8", 37},
    {"9", 38}, {"0", 39}, {"-", 40}, {"=", 41}, {"[", 42}, {"]", 43}, {";", 44}, {"'", 45}, {"\\\\ ", 47},
    {",", 48}, {".", 49}, {"/", 50}, {"IDS_NumpadAsterix", 51}, {"IDS_NumpadMinus", 52}, {"IDS_NumpadPlus", 53},
    {"IDS_NumpadSlash", 54}, {"IDS_Numpad1", 55}, {"IDS_Numpad2", 56}, {"IDS_Numpad3", 57}, {"IDS_Numpad4", 58},
    {"IDS_Numpad5", 59}, {"IDS_Numpad6", 60}, {"IDS_Numpad7", 61}, {"IDS_Numpad8", 62}, {"IDS_Numpad9", 63},
    {"IDS_Numpad0", 64}, {"IDS_NumpadDelete", 65}, {"IDS_NumpadEnter", 66}, {"IDS_SpaceBar", 67},
    {"IDS_Enter", 68}, {"IDS_Backspace", 70}, {"IDS_Tab", 71}, {"IDS_Home", 72}, {"IDS_End", 73},
    {"IDS_PageUp", 74}, {"IDS_PageDown", 75}, {"IDS_Pause", 76}, {"IDS_Insert", 77}, {"IDS_Delete", 78},
    {"IDS_LeftShift", 79}, {"IDS_RightShift", 80}, {"IDS_LeftCtrl", 81}, {"IDS_RightCtrl", 82},
    {"IDS_LeftAlt", 83}, {"IDS_RightAlt", 84}, {"IDS_CapsLock", 87}, {"IDS_NumLock", 88}, {"IDS_ScrollLock", 89},
    {"`", 46}, {"F1", 90}, {"F2", 91}, {"F3", 92}, {"F4", 93}, {"F5", 94}, {"F6", 95}, {"F7", 96}, {"F8", 97},
    {"F9", 98}, {"F10", 99}, {"F11", 100}, {"F12", 101}, {"IDS_MouseButton1", 105}, {"IDS_MouseButton2", 106},
    {"IDS_MouseWheelDown", 107}, {"IDS_MouseButton4", 108}, {"IDS_MouseButton5", 109}, {"IDS_MouseButton6", 110},
    {"IDS_MouseButton7", 111}, {"IDS_Mouse Button 8", 112}, {"IDS_JoyButton1", 120}, {"IDS_JoyButton2", 121},
    {"IDS_JoyButton3", 122}, {"IDS_JoyButton4", 123}, {"IDS_JoyButton5", 124}, {"IDS_JoyButton6", 125},
    {"IDS_JoyButton7", 126}, {"IDS_JoyButton8", 127}, {"IDS_JoyButton9", 128}, {"IDS_JoyButton10", 129},
    {"IDS_JoyButton11", 130}, {"IDS_JoyButton12", 131}, {"IDS_JoyButton13", 132}, {"IDS_JoyButton14", 133},
    {"IDS_JoyButton15", 134}, {"IDS_JoyButton16", 135}, {"IDS_JoyHatUp", 136}, {"IDS_JoyHatDown", 137},
    {"IDS_JoyHatLeft", 138}, {"IDS_JoyHatRight", 139}, {"IDS_DPadUp", 140}, {"IDS_DPadDown", 141},
    {"IDS_DPadLeft", 142}, {"IDS_DPadRight", 143}, {"IDS_Start", 144}, {"IDS_Back", 145}, {"IDS_LeftThumb", 146},
    {"IDS_RightThumb", 147}, {"IDS_LeftShoulder", 148}, {"IDS_RightShoulder", 149}, {"IDS_AButton", 150},
    {"IDS_BButton", 151}, {"IDS_XButton", 152}, {"IDS_YButton", 153}, {"IDS_LeftTrigger", 154},
    {"IDS_RightTrigger", 155},
};

// The order must match the muloOption_ values: the table is filled from this list, and rows are
// later addressed by those values, not by name.
constexpr const char* kOptionsRowNames[muloOption_Count] = {"SoundVolume", "MusicVolume", "SpeechVolume", "Vibration",
                                                        "Subtitles",   "InvertYAxis", "TargetInfo",   "TargetUnits",
                                                        "RollEnabled", "LeadBeadMode"};

// One bindable action as the key table shows it. A two-way control such as pitch takes two rows
// that share a signal and differ in index.
struct feOptionsKeyRow
{
    // String table key of the action's label; the key itself is shown when no translation is
    // found.
    const char* stringId;
    const char* signal;
    // Position of this direction among the pair's sources, 0 or 1; -1 marks an action that is not
    // half of a pair.
    int32_t index;
};
// Table rows are added in this order. Both halves of a pair must be present, with indices 0 and 1,
// because muloOptions_AcceptKeyConfig starts from the row with index 0 and looks for its partner
// with index 1.
constexpr feOptionsKeyRow kOptionsKeyRows[] = {
    {"IDS_pitch_up_lc", "PlayerControl_Pitch_Keyboard", 0},
    {"IDS_pitch_down", "PlayerControl_Pitch_Keyboard", 1},
    {"IDS_PrimaryLeft", "PlayerControl_Roll_Keyboard", 0},
    {"IDS_PrimaryRight", "PlayerControl_Roll_Keyboard", 1},
    {"IDS_SecondaryLeft", "PlayerControl_Yaw_Keyboard", 0},
    {"IDS_SecondaryRight", "PlayerControl_Yaw_Keyboard", 1},
    {"IDS_throttle_down", "PlayerControl_Throttle_Keyboard", 0},
    {"IDS_throttle_up_lc", "PlayerControl_Throttle_Keyboard", 1},
    {"IDS_config_primaryWeaponFire", "PlayerControl_FirePrimary", -1},
    {"IDS_config_secondaryWeaponFire", "PlayerControl_FireSecondary", -1},
    {"IDS_ace_kill_lc", "PlayerControl_AceKill", -1},
    {"IDS_config_lookBack", "PlayerControl_LookBack", -1},
    {"IDS_config_changeView", "PlayerControl_ChangeView", -1},
    {"IDS_warspeed_lc", "PlayerControl_Warspeed", -1},
    {"IDS_look_to_target_lc", "PlayerControl_LookToTarget", -1},
    {"IDS_config_zoom", "PlayerControl_Zoom", -1},
    {"IDS_config_cycleSecondaryWeapon", "PlayerControl_CycleSecondaryWeapon", -1},
    {"IDS_config_nextObjective", "PlayerControl_NextObjective", -1},
    {"IDS_scorecard_mp", "ScoreboardToggle", -1},
    {"IDS_skip_cutscene", "SkipSequence", -1},
};
// Compared by text with the rows' signal, so it has to stay the same string as in the two yaw rows
// above.
constexpr const char* kOptionsYawSignal = "PlayerControl_Yaw_Keyboard";

// One options screen at a time: the capture state is the module's.
struct feOptionsCapture
{
    // True from an accepted BeginKeyCapture until a key is bound or the capture is reset; row and
    // column mean something only in that time.
    bool listening = false;
    // Record index in the key table as it was built, not an index into kOptionsKeyRows; the two
    // differ when the yaw rows are left out.
    int32_t row = -1;
    // 0 for Key1 and 1 for Key2, one less than the number the script passes.
    int32_t column = -1;
    // Raised by the script method, acted on in UpdateScreen, and read and lowered by the
    // behaviour's OnDeactivate.
    bool restoreRequested = false;
};
// Shared by the script methods, the key listener and the screen's update, none of which pass it to
// each other.
feOptionsCapture s_capture;

// Returns null while there is no input manager, so callers have to test the result before looking
// up a signal.
ctlSignalManager* feOptions_Signals()
{
    twInputManager* input = twInputManager::GetInstance();
    return input != nullptr ? input->GetSignalManager(0) : nullptr;
}

// The cell's text as the movie left it; an empty cell reads as "0".
int32_t feOptions_CellInt(fwTable& table, uint32_t row)
{
    const crString text = table.GetRecordAt(row).GetStringField("CurrentSetting");
    return std::atoi(text.c_str());
}

// Sixteen bytes hold any 32-bit value: the longest, -2147483648, takes 11 characters and the
// terminator.
void feOptions_SetCell(fwTable& table, uint32_t row, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    table.GetRecordAt(row).SetFieldFromString("CurrentSetting", text);
}

// Turns a profile volume into steps of a tenth, rounding to the nearest: 0.68 gives 6.8 and then
// 7, where a plain cast would give 6. muloOptions_SaveOptions goes the other way with a factor of
// 0.1.
int32_t feOptions_VolumeSetting(float volume)
{
    return int32_t(std::lround(volume * 10.0f));
}

// Falls back to the given text when there is no string table or no such entry. The result points
// either into the string table or at the argument, so it is not the caller's to free, and the
// callers here use it at once.
const char* feOptions_LocalisedOrSelf(const char* text)
{
    const crStringTableManager* strings = crStringTableManager::GetInstance();
    const crString* found = strings != nullptr ? strings->FindString(text) : nullptr;
    return found != nullptr ? found->c_str() : text;
}

// Only texts that start with "IDS_" go through the string table. "A" is returned as it stands in
// both modes, while "IDS_Up" is returned raw when localise is false, which is the form
// muloKeySourceFromText can read back.
crString feOptions_DisplayOfEntry(const muloKeyDisplayEntry* entry, bool localise)
{
    if (entry == nullptr)
        return crString();
    if (localise && std::strncmp(entry->text, "IDS_", 4) == 0)
        return crString(feOptions_LocalisedOrSelf(entry->text));
    return crString(entry->text);
}

const muloKeyDisplayEntry* feOptions_FindEntryByName(const char* sourceName)
{
    if (sourceName == nullptr || sourceName[0] == '\0')
        return nullptr;
    // A key name that is its code's own name matches the entries of that code; any other (an
    // alias) is compared by the entries' names.
    const int32_t code = ctlKeyName_GetCode(sourceName);
    // The name is turned into a code and back. If the round trip gives the same name, comparing
    // codes is enough; otherwise the loop compares names, so an alias matches only an entry whose
    // own name is that text.
    const bool ownName = code >= 0 && std::strcmp(ctlKeyName_GetName(code), sourceName) == 0;
    for (const muloKeyDisplayEntry& entry : kOptionsKeyDisplay)
        if (ownName ? entry.source == code : std::strcmp(ctlKeyName_GetName(entry.source), sourceName) == 0)
            return &entry;
    return nullptr;
}

// The type of a signal in configuration 0 of "global/input/Win32InputMapping" (-1 when absent).
int32_t feOptions_ConfiguredType(const char* signal)
{
    // The type is read from the loaded configuration object, not from the live signal. Each link
    // in the chain may be absent, and the object type is checked before the cast because GetData
    // returns an untyped pointer.
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/input") : nullptr;
    dbNamedObject* object = folder != nullptr ? folder->FindObjectByPath("Win32InputMapping") : nullptr;
    if (object == nullptr || object->GetObjectType() != ctlInputConfig::GetStaticObjectType() ||
        object->GetData() == nullptr)
        return -1;
    auto* config = static_cast<ctlInputConfig*>(object->GetData());
    if (config->Configurations.empty())
        return -1;
    const ctlInputConfigSignal* found = config->Configurations[0].FindSignal(crString(signal));
    return found != nullptr ? int32_t(found->Type) : -1;
}

// Gives an empty name for a missing signal or a position outside its sources, so callers can ask
// for a second key without checking whether one is bound.
crString feOptions_SourceName(ctlLogicalSignal* signal, int32_t position)
{
    if (signal == nullptr || position < 0 || position >= signal->GetSourceCount())
        return crString();
    return signal->GetSourceName(position);
}

// Builds one row from the live signal's sources. For a pair, Key1 comes from the signal and Key2
// from the signal named with "_Alternate", both at the row's index: "IDS_pitch_down" (index 1)
// reads source 1 of PlayerControl_Pitch_Keyboard and source 1 of
// PlayerControl_Pitch_Keyboard_Alternate. For the other types, the two keys are sources 0 and 1 of
// the signal itself.
void feOptions_AddKeyConfigRow(fwTable& table, const feOptionsKeyRow& row)
{
    ctlSignalManager* signals = feOptions_Signals();
    ctlLogicalSignal* signal = signals != nullptr ? signals->FindSignal(crString(row.signal)) : nullptr;
    const int32_t type = feOptions_ConfiguredType(row.signal);
    crString first;
    crString second;
    // A type of -1, for a signal absent from the configuration, takes the other branch and is
    // treated as a single action.
    if (type == InputConfigType_Pair)
    {
        char alternateName[256];
        std::snprintf(alternateName, sizeof(alternateName), "%s_Alternate", row.signal);
        ctlLogicalSignal* alternate = signals != nullptr ? signals->FindSignal(crString(alternateName)) : nullptr;
        first = feOptions_SourceName(signal, row.index);
        second = feOptions_SourceName(alternate, row.index);
    }
    else
    {
        first = feOptions_SourceName(signal, 0);
        if (signal != nullptr && signal->GetSourceCount() >= 2)
            second = feOptions_SourceName(signal, 1);
        // A source that is itself the name of a signal is not a key, so it has no useful text
        // here; the row is still added after the warning.
        if (signals != nullptr && ((!first.empty() && signals->FindSignal(first) != nullptr) ||
                                   (!second.empty() && signals->FindSignal(second) != nullptr)))
            crLog_Warning("one or more sources for signal %s is another input signal, we can't handle this\n",
                          row.signal);
    }
    crString key1 = muloKeyDisplayTextOfName(first.c_str(), true);
    crString key2 = muloKeyDisplayTextOfName(second.c_str(), true);
    // An action with only a second key shows it in the first column. Only the display texts move;
    // first and second keep their places for the IDS columns below.
    if (key1.empty() && !key2.empty())
    {
        key1 = key2;
        key2 = crString();
    }
    fwRecordItem record = table.AddRecord();
    char number[16];
    // The count is taken after AddRecord, so the IDs start at 1.
    std::snprintf(number, sizeof(number), "%u", table.GetRecordCount());
    record.SetFieldFromString("ID", number);
    record.SetFieldFromString("ActionName", feOptions_LocalisedOrSelf(row.stringId));
    record.SetFieldFromString("Key1", key1.c_str());
    record.SetFieldFromString("Key2", key2.c_str());
    record.SetFieldFromString("SignalName", row.signal);
    // Type and index are stored as text so that muloOptions_AcceptKeyConfig can work from the
    // table alone, without going back to kOptionsKeyRows.
    std::snprintf(number, sizeof(number), "%d", type);
    record.SetFieldFromString("InputType", number);
    std::snprintf(number, sizeof(number), "%d", row.index);
    record.SetFieldFromString("Index", number);
    // The unlocalised columns stay with their own keys (the display columns may have moved).
    record.SetFieldFromString("Key1IDS", muloKeyDisplayTextOfName(first.c_str(), false).c_str());
    record.SetFieldFromString("Key2IDS", muloKeyDisplayTextOfName(second.c_str(), false).c_str());
}

// The first row holding the key in an IDS column loses it there.
void feOptions_ClearKeyFromTable(fwTable& table, const char* text)
{
    for (uint32_t i = 0; i < table.GetRecordCount(); ++i)
    {
        fwRecordItem record = table.GetRecordAt(i);
        for (const char* column : {"Key1IDS", "Key2IDS"})
            if (record.GetStringField(column) == text)
            {
                // The fourth character tells the columns apart: it is '1' in "Key1IDS", which
                // selects "Key1" as the display cell to empty along with it.
                record.SetFieldFromString(column[3] == '1' ? "Key1" : "Key2", "");
                record.SetFieldFromString(column, "");
                return;
            }
    }
}

// Sources of a signal replaced by the named ones (empty names skipped), in the default pool.
void feOptions_SetSignalSources(const char* signalName, const crString& first, const crString& second)
{
    ctlSignalManager* signals = feOptions_Signals();
    ctlLogicalSignal* signal = signals != nullptr ? signals->FindSignal(crString(signalName)) : nullptr;
    // An unknown signal leaves the bindings as they are, because this test comes before
    // ClearSources.
    if (signal == nullptr)
        return;
    // The scope lasts to the end of the function, so the sources added in the loop are covered by
    // it too.
    const muloPoolScope pool(coMemoryPoolType_Global);
    // Old sources go first, so the new list replaces them instead of growing. Two empty names
    // therefore leave the signal with no key at all.
    signal->ClearSources();
    for (const crString* source : {&first, &second})
        if (!source->empty())
            if (ctlSignalHead* head = signals->ResolveSource(*source))
                signal->AddSource(head, *source);
}

// The methods: each checks its count, and every call counts as handled.
#define MULO_CHECK_COUNT(count)                                                                                        \
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, count))                                                 \
        return true;

// The count macro holds a return and uses the parameters by name, so each method must call them
// arguments and context. A call with the wrong count leaves at that point, reported as handled and
// without any effect.
bool feOptions_MethodResetOptions(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    muloOptions_ResetOptions();
    return true;
}

bool feOptions_MethodSaveProfile(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->SaveProfile(1);
    return true;
}

bool feOptions_MethodSaveOptions(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    muloOptions_SaveOptions();
    return true;
}

bool feOptions_MethodUpdateOptions(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    muloOptions_UpdateOptions();
    return true;
}

bool feOptions_MethodSetFlightControls(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(1)
    if (mePlayerProfile* profile = muloFrontEnd_Profile())
        profile->SetFlightControls(arguments.Get(0).GetInt());
    return true;
}

// Returns 0 when there is no profile, the same fallback muloOptions_CreateKeyConfigTable uses.
bool feOptions_MethodGetFlightControls(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    const mePlayerProfile* profile = muloFrontEnd_Profile();
    context.SetReturnValue(pdrOperand(int32_t(profile != nullptr ? profile->GetFlightControls() : 0)));
    return true;
}

// The arguments are the table row, counted from 0, and the key column, counted from 1. Values out
// of range are ignored by muloOptions_BeginKeyCapture, and the script gets no return value to tell
// it so.
bool feOptions_MethodKeyConfigInit(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(2)
    muloOptions_BeginKeyCapture(arguments.Get(0).GetInt(), arguments.Get(1).GetInt());
    return true;
}

bool feOptions_MethodAcceptChanges(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    muloOptions_AcceptKeyConfig();
    return true;
}

// Nothing has to be undone in the input system: captures change only the table, and the signals
// change only on accept. The edited rows stay in the table until it is built again or removed.
bool feOptions_MethodCancelChanges(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    crLog_Info("keyConfig_CancelChanges\n");
    return true;
}

bool feOptions_MethodCreateConfigTable(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    muloOptions_CreateKeyConfigTable();
    return true;
}

// Only raises the flag. ServeRestoreDefaults does the reload during UpdateScreen, so the input
// configuration is not rebuilt in the middle of this script call.
bool feOptions_MethodRestoreDefaults(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    s_capture.restoreRequested = true;
    return true;
}
// The text is built as a string operand on the heap of the machine that makes the call, since the
// std::string behind it ends with this statement.
bool feOptions_MethodGetResolution(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(0)
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    context.SetReturnValue(
        qlnMakeStringOperand(machine != nullptr ? machine->GetHeap() : nullptr, muloOptions_GetResolution().c_str()));
    return true;
}

// Gives the script 1 when the hook accepted the size and 0 when it refused, when no hook is set or
// when the argument has no string.
bool feOptions_MethodSetResolution(pdrArgumentList& arguments, pdrCallContext& context)
{
    MULO_CHECK_COUNT(1)
    const char* size = arguments.Get(0).GetString();
    context.SetReturnValue(pdrOperand(int32_t(muloOptions_SetResolution(size) ? 1 : 0)));
    return true;
}

#undef MULO_CHECK_COUNT

// Static from program start to exit; published only while the screen runs.
pdrNativeMethod s_getResolution(nullptr, nullptr, &feOptions_MethodGetResolution);
pdrNativeMethod s_setResolution(nullptr, nullptr, &feOptions_MethodSetResolution);
pdrNativeMethod s_resetOptions(nullptr, nullptr, &feOptions_MethodResetOptions);
pdrNativeMethod s_saveProfile(nullptr, nullptr, &feOptions_MethodSaveProfile);
pdrNativeMethod s_saveOptions(nullptr, nullptr, &feOptions_MethodSaveOptions);
pdrNativeMethod s_updateOptions(nullptr, nullptr, &feOptions_MethodUpdateOptions);
pdrNativeMethod s_setFlightControls(nullptr, nullptr, &feOptions_MethodSetFlightControls);
pdrNativeMethod s_getFlightControls(nullptr, nullptr, &feOptions_MethodGetFlightControls);
pdrNativeMethod s_keyConfigInit(nullptr, nullptr, &feOptions_MethodKeyConfigInit);
pdrNativeMethod s_acceptChanges(nullptr, nullptr, &feOptions_MethodAcceptChanges);
pdrNativeMethod s_cancelChanges(nullptr, nullptr, &feOptions_MethodCancelChanges);
pdrNativeMethod s_createConfigTable(nullptr, nullptr, &feOptions_MethodCreateConfigTable);
pdrNativeMethod s_restoreDefaults(nullptr, nullptr, &feOptions_MethodRestoreDefaults);

struct feOptionsMethod
{
    const char* name;
    pdrNativeMethod* method;
};
// Positions matter: muloOptions_GetMethodName and kOptionsRemovalOrder address entries by index,
// so a new method or a new order here needs the removal list changed to match. Index 10, for
// example, is pdr_RestoreDefaults, which is removed seventh. The two resolution methods are
// outside this table and are added and removed by the screen itself.
const feOptionsMethod kOptionsMethods[muloOptionsMethodCount] = {
    {"resetOptions", &s_resetOptions},
    {"saveProfile", &s_saveProfile},
    {"saveOptions", &s_saveOptions},
    {"updateOptions", &s_updateOptions},
    {"setFlightControls", &s_setFlightControls},
    {"getFlightControls", &s_getFlightControls},
    {"pdr_KeyConfigInit", &s_keyConfigInit},
    {"pdr_AcceptChanges", &s_acceptChanges},
    {"pdr_CancelChanges", &s_cancelChanges},
    {"pdr_CreateConfigTable", &s_createConfigTable},
    {"pdr_RestoreDefaults", &s_restoreDefaults},
};
// The removal order of the screen's stop.
constexpr uint32_t kOptionsRemovalOrder[muloOptionsMethodCount] = {0, 1, 2, 3, 4, 5, 10, 8, 7, 9, 6};
} // namespace

// An index past the end yields entry 0 ("IDS_Up"), because a reference has to refer to something;
// callers must keep to muloKeyDisplayCount to tell the two apart.
const muloKeyDisplayEntry& muloKeyDisplay_GetEntry(uint32_t index)
{
    return kOptionsKeyDisplay[index < muloKeyDisplayCount ? index : 0];
}

// Goes from code to name to entry. The result is empty for a code without a name or without an
// entry, and the key capture relies on that to recognise keys that cannot be bound.
crString muloKeyDisplayText(int32_t source, bool localise)
{
    const char* name = ctlKeyName_GetName(source);
    return name != nullptr && name[0] != '\0' ? feOptions_DisplayOfEntry(feOptions_FindEntryByName(name), localise) : crString();
}

crString muloKeyDisplayTextOfName(const char* sourceName, bool localise)
{
    return feOptions_DisplayOfEntry(feOptions_FindEntryByName(sourceName), localise);
}

// Undoes the unlocalised display text: "IDS_Up" gives the name of code 0. A translated text finds
// no entry and gives an empty name, so callers must pass the IDS columns and not Key1 or Key2.
crString muloKeySourceFromText(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return crString();
    for (const muloKeyDisplayEntry& entry : kOptionsKeyDisplay)
        if (std::strcmp(entry.text, text) == 0)
            return crString(ctlKeyName_GetName(entry.source));
    return crString();
}

fwTable* muloOptions_FindTable(const crString& name)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    return database != nullptr ? database->FindTable(name.c_str()) : nullptr;
}

// Any earlier table of that name is dropped first, so each call starts from new rows. Only the
// names are filled in; the settings stay empty until muloOptions_UpdateOptions or the movie writes
// them. A save before that would read them as 0.
void muloOptions_CreateOptionsTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return;
    database->RemoveTable(muloFrontEnd_OptionsTableName.c_str());
    fwDataDefinition definition;
    definition.AddField(crString("OptionName"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    definition.AddField(crString("CurrentSetting"), fwFieldType(fwFieldType_String), 256, false, false, crString());
    fwTable* table = database->CreateTable(muloFrontEnd_OptionsTableName, definition);
    if (table == nullptr)
        return;
    for (const char* name : kOptionsRowNames)
        table->AddRecord().SetFieldFromString("OptionName", name);
}

// Copies profile to table, the opposite way from muloOptions_SaveOptions. Nothing is written
// unless the table has its full set of rows, because the cells are addressed by fixed row numbers.
// A volume of 0.7 becomes "7", flags become "0" or "1", and the remaining values are written
// unchanged.
void muloOptions_UpdateOptions()
{
    fwTable* table = muloOptions_FindTable(muloFrontEnd_OptionsTableName);
    const mePlayerProfile* profile = muloFrontEnd_Profile();
    if (table == nullptr || profile == nullptr || table->GetRecordCount() < muloOption_Count)
        return;
    feOptions_SetCell(*table, muloOption_SoundVolume, feOptions_VolumeSetting(profile->SoundVolume));
    feOptions_SetCell(*table, muloOption_MusicVolume, feOptions_VolumeSetting(profile->MusicVolume));
    feOptions_SetCell(*table, muloOption_SpeechVolume, feOptions_VolumeSetting(profile->SpeechVolume));
    feOptions_SetCell(*table, muloOption_Vibration, profile->Vibration);
    feOptions_SetCell(*table, muloOption_Subtitles, profile->Subtitles != 0 ? 1 : 0);
    feOptions_SetCell(*table, muloOption_InvertYAxis, profile->InvertY != 0 ? 1 : 0);
    feOptions_SetCell(*table, muloOption_TargetInfo, profile->ShowTargetInfo != 0 ? 1 : 0);
    feOptions_SetCell(*table, muloOption_TargetUnits, profile->DistanceUnit);
    feOptions_SetCell(*table, muloOption_RollEnabled, profile->rudderOption != 0 ? 1 : 0);
    feOptions_SetCell(*table, muloOption_LeadBeadMode, profile->LeadIndicator);
    // Also brings the audible volumes back in line with the profile, which matters after a reset
    // or after the movie has changed cells without saving.
    if (muloFrontEnd_SoundEnabled())
        aiSound_ApplyProfileVolumes();
}

// Copies table to profile in memory; writing the profile out is left to SaveProfile, which the
// script calls through its own method.
void muloOptions_SaveOptions()
{
    fwTable* table = muloOptions_FindTable(muloFrontEnd_OptionsTableName);
    mePlayerProfile* profile = muloFrontEnd_Profile();
    if (table == nullptr || profile == nullptr || table->GetRecordCount() < muloOption_Count)
        return;
    // Only exactly 1 counts as set; 0, an empty cell and any other number are stored as 0.
    const auto flag = [&](uint32_t row) { return uint8_t(feOptions_CellInt(*table, row) == 1 ? 1 : 0); };
    // Vibration is stored like the other flags (the row's own setting, not always on).
    profile->Vibration = flag(muloOption_Vibration);
    profile->Subtitles = flag(muloOption_Subtitles);
    profile->InvertY = flag(muloOption_InvertYAxis);
    profile->ShowTargetInfo = flag(muloOption_TargetInfo);
    profile->rudderOption = flag(muloOption_RollEnabled);
    profile->DistanceUnit = feOptions_CellInt(*table, muloOption_TargetUnits);
    profile->LeadIndicator = feOptions_CellInt(*table, muloOption_LeadBeadMode);
    // Without sound, the profile's volumes are kept as they were, whatever the cells say.
    if (!muloFrontEnd_SoundEnabled())
        return;
    bool changed = false;
    // Indexed by the row number itself, so the sound, music and speech rows must remain rows 0, 1
    // and 2 in this order.
    float* volumes[] = {&profile->SoundVolume, &profile->MusicVolume, &profile->SpeechVolume};
    for (uint32_t row = muloOption_SoundVolume; row <= muloOption_SpeechVolume; ++row)
    {
        // A cell of "7" gives about 0.7. The same cell gives the same float each time, so the
        // exact comparison below finds no change when an unaltered setting is saved again.
        const float value = float(feOptions_CellInt(*table, row)) * 0.1f;
        if (value != *volumes[row])
        {
            *volumes[row] = value;
            changed = true;
        }
    }
    // The categories take the profile's volumes times the sound configuration's scales.
    if (changed)
        aiSound_ApplyProfileVolumes();
}

// Changes the profile only. The table keeps the old values until muloOptions_UpdateOptions copies
// the new ones in.
void muloOptions_ResetOptions()
{
    if (mePlayerProfile* profile = muloFrontEnd_Profile())
        profile->ResetOptions();
}

// Rebuilds the key table from the live signals, which drops captured keys that were not accepted.
// The yaw rows appear only when flight controls are 1 or roll is on, giving 20 rows or 18. Later
// rows shift with them: "IDS_throttle_down" is row 6 with yaw and row 4 without. Since accepting
// walks the table, hidden yaw bindings are left untouched.
void muloOptions_CreateKeyConfigTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return;
    database->RemoveTable(muloFrontEnd_KeyConfigTableName.c_str());
    fwDataDefinition definition;
    definition.AddField(crString("ID"), fwFieldType(fwFieldType_String), 16, false, false, crString());
    for (const char* field : {"ActionName", "Key1", "Key2", "SignalName", "InputType", "Index", "Key1IDS", "Key2IDS"})
        definition.AddField(crString(field), fwFieldType(fwFieldType_String), 256, false, false, crString());
    fwTable* table = database->CreateTable(muloFrontEnd_KeyConfigTableName, definition);
    if (table == nullptr)
        return;
    const mePlayerProfile* profile = muloFrontEnd_Profile();
    const int32_t flightControls = profile != nullptr ? profile->GetFlightControls() : 0;
    fwTable* options = muloOptions_FindTable(muloFrontEnd_OptionsTableName);
    // Roll is read from the options table, not the profile, so a choice not yet saved already
    // decides which rows appear. The count test guards against a table too short to have that row.
    const bool roll = options != nullptr && options->GetRecordCount() > muloOption_RollEnabled &&
                      feOptions_CellInt(*options, muloOption_RollEnabled) == 1;
    const bool yaw = flightControls == 1 || roll;
    for (const feOptionsKeyRow& row : kOptionsKeyRows)
        if (yaw || std::strcmp(row.signal, kOptionsYawSignal) != 0)
            feOptions_AddKeyConfigRow(*table, row);
}

// Arms the capture; the key itself arrives later through muloOptions_OnKeyPressed. An invalid
// request leaves a running capture as it is.
void muloOptions_BeginKeyCapture(int32_t row, int32_t key)
{
    const fwTable* table = muloOptions_FindTable(muloFrontEnd_KeyConfigTableName);
    const uint32_t count = table != nullptr ? table->GetRecordCount() : 0;
    // The cast also refuses negative rows: -1 becomes 4294967295, which is above any count. With
    // no table the count is 0, so each row is refused.
    if (uint32_t(row) >= count || (key != 1 && key != 2))
        return;
    s_capture.row = row;
    s_capture.column = key - 1;
    s_capture.listening = true;
    // The movie's view of the capture. It is lowered in UpdateScreen, not where the capture ends.
    muloFrontEnd_SetMeta("feListenForKey", "true");
}

// Returns true only when the key was written to the table; KeyThunk uses that to decide whether to
// press Activate in the movie. Cancelling, an unknown key and a missing table all return false.
bool muloOptions_OnKeyPressed(int32_t source, const char* name)
{
    if (!s_capture.listening)
        return false;
    const crString text = muloKeyDisplayText(source, true);
    // No display text means the key cannot be bound. Escape ends the capture here; any other such
    // key is ignored and the capture goes on waiting.
    if (text.empty())
    {
        // The key names of this platform are "key_esc"; the bare "Esc" is taken too.
        if (name != nullptr && (strcasecmp(name, "Esc") == 0 || strcasecmp(name, "key_esc") == 0))
            muloOptions_ResetState();
        return false;
    }
    fwTable* table = muloOptions_FindTable(muloFrontEnd_KeyConfigTableName);
    // Checked again because scripts can rebuild the table between the start of the capture and the
    // key press, and the new one may have fewer rows.
    if (table == nullptr || uint32_t(s_capture.row) >= table->GetRecordCount())
    {
        muloOptions_ResetState();
        return false;
    }
    const crString ids = muloKeyDisplayText(source, false);
    // Must come before the two writes below. Afterwards, the search could reach the captured row's
    // own new cell first and empty it, leaving the older binding in place.
    feOptions_ClearKeyFromTable(*table, ids.c_str());
    fwRecordItem record = table->GetRecordAt(uint32_t(s_capture.row));
    record.SetFieldFromString(s_capture.column == 0 ? "Key1" : "Key2", text.c_str());
    // The untranslated text is what muloOptions_AcceptKeyConfig reads; the display column above is
    // only for showing.
    record.SetFieldFromString(s_capture.column == 0 ? "Key1IDS" : "Key2IDS", ids.c_str());
    muloFrontEnd_SetMeta("pcKeyConfigUpdated", "true");
    muloOptions_ResetState();
    return true;
}

// Turns the table into live bindings. A pair's two rows hold keys per direction, while the signals
// want keys per set, so the cells are regrouped: with W and IDS_Up on pitch up, and S and IDS_Down
// on pitch down, the signal gets W and S and its "_Alternate" signal gets the two arrows. The
// profile is not changed here; that happens when the behaviour is deactivated.
void muloOptions_AcceptKeyConfig()
{
    fwTable* table = muloOptions_FindTable(muloFrontEnd_KeyConfigTableName);
    if (table == nullptr)
        return;
    const uint32_t count = table->GetRecordCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        fwRecordItem record = table->GetRecordAt(i);
        const crString signal = record.GetStringField("SignalName");
        const int32_t type = std::atoi(record.GetStringField("InputType").c_str());
        const crString first = muloKeySourceFromText(record.GetStringField("Key1IDS").c_str());
        const crString second = muloKeySourceFromText(record.GetStringField("Key2IDS").c_str());
        // Single actions, and signals whose type was not found (-1), take both keys as sources of
        // the one signal.
        if (type != InputConfigType_Pair)
        {
            crLog_Info("Updating %s with %s and %s\n", signal.c_str(), first.c_str(), second.c_str());
            feOptions_SetSignalSources(signal.c_str(), first, second);
            continue;
        }
        const int32_t index = std::atoi(record.GetStringField("Index").c_str());
        // The index 1 row is handled with its index 0 partner. Processing it by itself would clear
        // the signal's sources again and lose the other direction.
        if (index != 0)
        {
            crLog_Info("Ignoring second pair input (%s - index %d)\n", signal.c_str(), index);
            continue;
        }
        // A pair without its second row takes the partner's keys as empty.
        crString partnerFirst;
        crString partnerSecond;
        for (uint32_t j = 0; j < count; ++j)
        {
            fwRecordItem partner = table->GetRecordAt(j);
            if (j != i && partner.GetStringField("SignalName") == signal &&
                std::atoi(partner.GetStringField("Index").c_str()) == 1)
            {
                partnerFirst = muloKeySourceFromText(partner.GetStringField("Key1IDS").c_str());
                partnerSecond = muloKeySourceFromText(partner.GetStringField("Key2IDS").c_str());
                break;
            }
        }
        crLog_Info("Updating Pair input %s with %s and %s\n", signal.c_str(), first.c_str(), partnerFirst.c_str());
        crLog_Info("Updating Pair input %s_Alternate with %s and %s\n", signal.c_str(), second.c_str(),
                   partnerSecond.c_str());
        char alternate[256];
        std::snprintf(alternate, sizeof(alternate), "%s_Alternate", signal.c_str());
        feOptions_SetSignalSources(alternate, second, partnerSecond);
        // Argument order is the direction: the index 0 row's key goes first, matching the
        // positions feOptions_AddKeyConfigRow reads back by index.
        feOptions_SetSignalSources(signal.c_str(), first, partnerFirst);
    }
}

bool muloOptions_IsListening()
{
    return s_capture.listening;
}

bool muloOptions_IsRestoreRequested()
{
    return s_capture.restoreRequested;
}

void muloOptions_ClearRestoreRequest()
{
    s_capture.restoreRequested = false;
}

// Ends a capture without touching the table. A pending restore is deliberately not part of this:
// it has its own clear function and must survive until the behaviour has read it.
void muloOptions_ResetState()
{
    s_capture.listening = false;
    s_capture.row = -1;
    s_capture.column = -1;
}

const char* muloOptions_GetMethodName(uint32_t index)
{
    return index < muloOptionsMethodCount ? kOptionsMethods[index].name : nullptr;
}

namespace
{
// Null until hooks are set. Only the pointer is kept, so the hooks object must outlive its use
// here or be replaced with null first.
const muloOptionsResolutionHooks* s_resolution = nullptr;
} // namespace

void muloOptions_SetResolutionHooks(const muloOptionsResolutionHooks* hooks)
{
    s_resolution = hooks;
}

// Returns an empty string when there are no hooks or no getter, so the caller cannot tell that
// from a getter that returns nothing.
std::string muloOptions_GetResolution()
{
    return s_resolution != nullptr && s_resolution->get != nullptr ? s_resolution->get() : std::string();
}

// The conditions are tested left to right, so the hook is never called with a null size.
bool muloOptions_SetResolution(const char* size)
{
    return s_resolution != nullptr && s_resolution->set != nullptr && size != nullptr && s_resolution->set(size);
}

void muloOptions_PublishMethods()
{
    for (const feOptionsMethod& method : kOptionsMethods)
        qlnAddGlobalMethod(method.name, pdrOperand(method.method));
}

void muloOptions_RemoveMethods()
{
    for (uint32_t index : kOptionsRemovalOrder)
        qlnRemoveGlobalMethod(kOptionsMethods[index].name);
}

muloOptionsScreen::muloOptionsScreen(fwFlowNode* owner, const char* movie, float width, float height)
    : muloQuillaneFocusObject(owner, movie, width, height)
{
}

// Covers a screen destroyed without having been stopped. The listener holds a raw pointer to this
// object, so it must not outlast it; after a normal stop the handle is -1 and nothing is removed
// twice.
muloOptionsScreen::~muloOptionsScreen()
{
    if (twInputManager* input = twInputManager::GetInstance())
        if (m_keyListener >= 0)
            input->RemoveKeyListener(m_keyListener);
}

// The listener calls a plain function, so the screen comes back as the untyped pointer that
// OnScreenStart stored in listener.object; the cast is valid only for that pointer.
void muloOptionsScreen::KeyThunk(void* screen, int32_t code, const char* name)
{
    // A capture that bound the key hands the movie the Activate key.
    if (muloOptions_OnKeyPressed(code, name))
        if (qlnStage* stage = static_cast<muloOptionsScreen*>(screen)->GetStage())
            stage->KeyPress(7);
}

// The options table is built before the methods are published, so a script that calls them finds
// its rows. The key table is left for the script to request, because its rows depend on the
// current options.
void muloOptionsScreen::OnScreenStart()
{
    ConnectInput();
    {
        // The inner block ends the pool scope right after the table is built, so the registrations
        // below do not use that pool.
        const muloPoolScope pool(coMemoryPoolType_GlobalMetagame);
        muloOptions_CreateOptionsTable();
    }
    muloOptions_PublishMethods();
    qlnAddGlobalMethod("getResolution", pdrOperand(&s_getResolution));
    qlnAddGlobalMethod("setResolution", pdrOperand(&s_setResolution));
    if (twInputManager* input = twInputManager::GetInstance())
    {
        twInputListener listener;
        listener.object = this;
        listener.method = &KeyThunk;
        m_keyListener = input->AddKeyListener(listener);
    }
    // Both flags are database values that can outlive a screen, so they are put back to "false"
    // for each visit.
    muloFrontEnd_SetMeta("pcKeyConfigUpdated", "false");
    muloFrontEnd_SetMeta("feListenForKey", "false");
    muloQuillaneSystem_CacheScreen("frontend/options.qla");
}

// Takes things down from the outside in: script methods first, so that no movie call can reach
// tables about to be removed, then the key listener, then the tables and the capture that refers
// to their rows.
void muloOptionsScreen::OnScreenStop()
{
    muloOptions_RemoveMethods();
    qlnRemoveGlobalMethod("setResolution");
    qlnRemoveGlobalMethod("getResolution");
    if (twInputManager* input = twInputManager::GetInstance())
        if (m_keyListener >= 0)
            input->RemoveKeyListener(m_keyListener);
    // Marks the listener as gone for the destructor, which tests for a handle of 0 or more.
    m_keyListener = -1;
    if (fwDatabase* database = fwDatabaseSet_GameDatabase())
    {
        database->RemoveTable(muloFrontEnd_KeyConfigTableName.c_str());
        database->RemoveTable(muloFrontEnd_OptionsTableName.c_str());
    }
    muloOptions_ResetState();
    DisconnectInput();
}

// Loads input configuration 0 again, sends the owner to "Options" and has the profile saved. The
// flag stays raised on purpose of the later step: OnDeactivate reads it to know that the live
// bindings must not be copied over the profile's.
void muloOptionsScreen::ServeRestoreDefaults()
{
    if (!s_capture.restoreRequested)
        return;
    const muloPoolScope pool(coMemoryPoolType_Global);
    if (twInputManager* input = twInputManager::GetInstance())
        input->LoadInputConfig(0);
    fwFlowNode::PostSignal(GetOwner(), crString("goto"), crString("Options"));
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->SaveProfile(0);
}

void muloOptionsScreen::UpdateScreen()
{
    muloQuillaneFocusObject::UpdateScreen();
    // Brings the movie's flag down once a capture has ended, whether by a bound key, by Escape or
    // by a reset, so those paths need not do it themselves.
    if (!muloOptions_IsListening() && muloFrontEnd_MetaIsTrue("feListenForKey"))
        muloFrontEnd_SetMeta("feListenForKey", "false");
    ServeRestoreDefaults();
}

// Without this, a key pressed in order to be bound could also move the focus or activate an item.
// Higher inputs still reach the base class.
bool muloOptionsScreen::OnInputDigital(uint32_t input, const ctlInputData& data)
{
    // Activate to PageRight are swallowed while a key is captured.
    if (muloOptions_IsListening() && input <= 13)
        return false;
    return muloQuillaneFocusObject::OnInputDigital(input, data);
}

bool muloOptionsScreen::OnInputStick(Axis axis, const ctlInputData& data)
{
    if (muloOptions_IsListening())
        return false;
    return muloQuillaneFocusObject::OnInputStick(axis, data);
}

muloOptionsScreenBehaviour::muloOptionsScreenBehaviour()
{
    SetAttribute(crString("configuration"), crString("StartScreen"));
    SetAttribute(crString("pool"), crString("StartMenu"));
}

// Creates a new screen on each call and keeps no pointer to it, so its lifetime is up to the
// caller.
muloQuillaneFocusObject* muloOptionsScreenBehaviour::CreateFocusObject(float width, float height)
{
    return new muloOptionsScreen(GetOwner(), GetFile().c_str(), width, height);
}

void muloOptionsScreenBehaviour::OnDeactivate()
{
    // The screen goes first: rebuilding the input takes down the signals its connections use.
    const bool restored = s_capture.restoreRequested;
    s_capture.restoreRequested = false;
    muloQuillaneFocusObjectBehaviour::OnDeactivate();
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (profiles == nullptr)
        return;
    // On an ordinary exit the live signals are exported and the profile is marked as changed, even
    // if no key was rebound. After a restore this is skipped, since exporting would write the live
    // signals over the profile's copy.
    if (!restored)
    {
        // The profile's copy takes the live bindings, so that applying it keeps the accepted keys.
        if (ctlSignalManager* signals = feOptions_Signals())
        {
            const muloPoolScope pool(coMemoryPoolType_Global);
            signals->Export(profiles->GetProfile()->GetInputSignals());
        }
        profiles->GetProfile()->SetInputConfigChanged(true);
    }
    // Runs in both cases and has to follow the export, because it applies what the profile holds
    // at that moment.
    profiles->ApplyInputConfig();
}
