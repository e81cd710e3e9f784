// The options screen: the options table both ways (volumes, flags, the vibration row), the key
// table's rows from the live signals, the capture (a key moves, "Esc", unbindable keys, refused
// starts), the write-back to the signals, restore defaults, the script methods' argument
// contract and their withdrawal, and the key display table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "FrontEnd/System/FE_OptionsScreen.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Input/CTL_KeyName.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "TW_TestSupport.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// Filled by the error callback below and emptied in SetUp. The argument test also empties it
// before each call, so that it can compare the whole list with a single expected message.
std::vector<std::string> g_optionsErrors;
// Points at the fixture's m_files between SetUp and TearDown. The service lambdas below capture
// nothing, so they reach the running test's file map through this pointer and dereference it
// without a check.
std::map<std::string, int32_t>* g_optionsFiles = nullptr;

// A free function, because the virtual machine is handed its address as the callback. The text is
// copied into a std::string, so the list does not depend on how long the message pointer lives.
void CollectOptionsError(pdrVirtualMachine&, const char* message)
{
    g_optionsErrors.push_back(message);
}

// File services backed by a map instead of the disk. The entries are matched to the struct's
// members by position, so their order must follow the struct. The first lambda records the path
// with the value 1; the second gives that value back, or -1 for a path that was never recorded;
// the fourth forgets the path again.
const muloQuillaneSystemServices kOptionsServices = {
    [](const char* path, uint8_t) -> uint32_t {
        (*g_optionsFiles)[path] = 1;
        return 1;
    },
    [](const char* path) -> int32_t {
        const auto found = g_optionsFiles->find(path);
        return found != g_optionsFiles->end() ? found->second : -1;
    },
    [](const char* path) { return g_optionsFiles->count(path) != 0; },
    [](const char* path) { g_optionsFiles->erase(path); },
    [] {},
    [](const char*) -> uint32_t { return 0; },
    [] { return 10.0; },
    [] { return true; }};

// Stands in for the flow node that owns the screen and keeps each signal as text, so a test can
// compare name, parameter and order in one go: the signal "goto" with the parameter "Options"
// becomes "goto(Options)".
class OptionsRecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
    }
    std::vector<std::string> received;
};

// Builds one signal of a configuration. Sources are appended in the order given, and for a pair
// that order has meaning: the first source is the half shown with index 0, the second the half
// with index 1.
ctlInputConfigSignal Signal(const char* name, InputConfigType type, std::initializer_list<const char*> sources)
{
    ctlInputConfigSignal signal(name, InputConfigSignal_Logical, InputConfigType_GetClassName(type), 0.0f, false);
    for (const char* source : sources)
        signal.AddSource(crString(source));
    return signal;
}

// Pitch as a pair with its alternate, two fire keys, one ace-kill key.
ctlInputSignals FlightKeys()
{
    // The tests rely on these contents by position. Pitch fills rows 0 and 1 of the key table,
    // fire row 6 and ace kill row 8; changing a key here changes the expected cells and sources
    // further down.
    ctlInputSignals signals;
    signals.Append(Signal("PlayerControl_Pitch_Keyboard", InputConfigType_Pair, {"key_up", "key_down"}));
    signals.Append(Signal("PlayerControl_Pitch_Keyboard_Alternate", InputConfigType_Pair, {"key_w", "key_s"}));
    signals.Append(Signal("PlayerControl_FirePrimary", InputConfigType_Or, {"key_space", "mouse_button_1"}));
    signals.Append(Signal("PlayerControl_AceKill", InputConfigType_Or, {"key_e"}));
    return signals;
}

// Builds the singletons the screen works on anew for each test and removes them afterwards, so
// that no table, signal or profile value reaches the next test.
class FeOptionsScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_optionsErrors.clear();
        g_optionsFiles = &m_files;
        muloQuillaneSystem_SetServices(&kOptionsServices);
        ctlSignalName_Clear();
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        // The type manager has its object manager by now, and the types are resolved before a test
        // asks for an object by class name, as MakeInput does.
        types->ResolveAll();
        objects->Clear();
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        // Sound has to be on here, since saving the options leaves the profile's volumes alone
        // while it is off.
        meGameState::CreateInstance()->SetSoundEnabled(true);
        mePlayerProfileManager::CreateInstance(0);
        m_machine.SetErrorCallback(&CollectOptionsError);
    }
    // Runs roughly in the reverse order of SetUp: the screen goes first, while the tables, methods
    // and managers it uses still exist, and the managers follow.
    void TearDown() override
    {
        // Null when a test never opened a screen or has already stopped and released it itself.
        if (m_screen != nullptr)
            m_screen->OnScreenStop();
        m_screen.reset();
        // The capture and the restore request are reached through free functions rather than the
        // screen object, so both are reset explicitly; a test that ends while listening would
        // otherwise hand that state on.
        muloOptions_ResetState();
        muloOptions_ClearRestoreRequest();
        twInputManager::DestroyInstance();
        objects->Clear();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
        // Delivers signals that are still waiting while m_node is alive; it is a fixture member
        // and is destroyed only after TearDown.
        fwFlowNode_DispatchSignals();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
        ctlSignalName_Clear();
        muloQuillaneSystem_UncacheAllScreens();
        // The service table is detached before the map pointer is cleared, because its lambdas
        // dereference that pointer.
        muloQuillaneSystem_SetServices(nullptr);
        g_optionsFiles = nullptr;
    }

    muloOptionsScreen& Open()
    {
        // The screen receives a pointer to m_node, which is declared before m_screen and so
        // outlives it. The tables and script methods that the tests use are there after
        // OnScreenStart.
        m_screen = std::make_unique<muloOptionsScreen>(&m_node, "", 1280.0f, 720.0f);
        m_screen->OnScreenStart();
        return *m_screen;
    }
    // The live signals and the configuration record that gives their types.
    void MakeInput()
    {
        // The same keys go to two places: into the running input manager as live signals, and into
        // the configuration record as its first set. Restoring defaults reads that set back, so a
        // test can spoil the live signals and still expect these keys.
        twInputManager::CreateInstance()->ApplyInputSignals(FlightKeys());
        dbNamedObject* object = types->CreateObject("ctlInputConfig", "Win32InputMapping");
        ASSERT_NE(object, nullptr);
        // The cast holds because the object was just created under the class name
        // "ctlInputConfig", and the null check above has ended the function if that failed.
        static_cast<ctlInputConfig*>(object)->Configurations.push_back(FlightKeys());
        objects->GetRootFolder()->CreateFolderPath("global/input")->AddObject(object, false);
    }
    static mePlayerProfile& Profile() { return *mePlayerProfileManager::GetInstance()->GetProfile(); }
    static fwTable& Table(const crString& name)
    {
        fwTable* table = muloOptions_FindTable(name);
        EXPECT_NE(table, nullptr) << name.c_str();
        return *table;
    }
    static std::string Cell(const crString& table, uint32_t row, const char* field)
    {
        return Table(table).GetRecordAt(row).GetStringField(field).c_str();
    }
    // Writes a cell as text, the way the options tests enter a setting, so any conversion to a
    // number or flag happens in the code under test.
    static void SetCell(const crString& table, uint32_t row, const char* field, const char* text)
    {
        Table(table).GetRecordAt(row).SetFieldFromString(field, text);
    }
    // A value that was never set reads as an empty string, so a comparison fails normally instead
    // of building a string from null.
    static std::string Meta(const char* name)
    {
        const char* value = fwMetaValues::GetInstance()->GetMetaValue(name);
        return value != nullptr ? value : "";
    }
    // Returns the source names in their stored order, which the pair checks depend on. An unknown
    // signal records a failure and gives an empty list, since the loop condition tests the pointer
    // before using it.
    static std::vector<std::string> Sources(const char* signal)
    {
        std::vector<std::string> names;
        ctlLogicalSignal* found = twInputManager::GetInstance()->GetSignalManager(0)->FindSignal(crString(signal));
        EXPECT_NE(found, nullptr) << signal;
        for (int32_t i = 0; found != nullptr && i < found->GetSourceCount(); ++i)
            names.emplace_back(found->GetSourceName(i).c_str());
        return names;
    }
    // Calls the published method; true when a method of that name was published.
    bool Call(const char* name, const std::vector<pdrOperand>& arguments, pdrOperand* result = nullptr)
    {
        // Looks the method up by name on each call, so a call made after the screen has stopped
        // finds nothing and returns false. The argument test uses this to show that the methods
        // are withdrawn.
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        if (method.GetMethod() == nullptr)
            return false;
        pdrArgumentList list;
        for (const pdrOperand& argument : arguments)
            list.Append(argument);
        pdrOperand returned;
        pdrCallContext& context = *m_machine.GetCurrentContext();
        // Gives the callback the place for its return value. A method that returns nothing leaves
        // the operand null, which the argument test checks.
        context.Begin(&returned, nullptr, nullptr, pdrOperand());
        // The callback has to report the call as handled even when the argument count is wrong;
        // such a mistake shows up through the error callback, not through this return value.
        EXPECT_TRUE(method.GetMethod()->GetFreeCallback()(list, context)) << name;
        if (result != nullptr)
            *result = returned;
        return true;
    }

    std::map<std::string, int32_t> m_files;
    OptionsRecordingNode m_node;
    std::unique_ptr<muloOptionsScreen> m_screen;
    pdrVirtualMachine m_machine{nullptr, 32, 4, 4};
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
};
} // namespace

TEST_F(FeOptionsScreen, EveryVolumeRoundTripsAndTextThatIsNoNumberGivesZero)
{
    Open();
    const crString& options = muloFrontEnd_OptionsTableName;
    ASSERT_EQ(Table(options).GetRecordCount(), uint32_t(muloOption_Count));
    EXPECT_EQ(Cell(options, muloOption_LeadBeadMode, "OptionName"), "LeadBeadMode");
    // Goes through the eleven settings from 0 to 10, because a setting is stored as a float and
    // has to come back as the same whole number; a conversion that truncated badly would lose one
    // of them.
    for (int32_t setting = 0; setting <= 10; ++setting)
    {
        const std::string text = std::to_string(setting);
        for (uint32_t row : {muloOption_SoundVolume, muloOption_MusicVolume, muloOption_SpeechVolume})
            SetCell(options, row, "CurrentSetting", text.c_str());
        muloOptions_SaveOptions();
        // The cells are emptied between saving and updating. Otherwise the text written above
        // would still be there, and the check would pass even if the update did nothing.
        for (uint32_t row : {muloOption_SoundVolume, muloOption_MusicVolume, muloOption_SpeechVolume})
            SetCell(options, row, "CurrentSetting", "");
        muloOptions_UpdateOptions();
        for (uint32_t row : {muloOption_SoundVolume, muloOption_MusicVolume, muloOption_SpeechVolume})
            EXPECT_EQ(Cell(options, row, "CurrentSetting"), text) << row;
    }
    // The loop ended with setting 10, which is the full volume of 1.0 in the profile.
    EXPECT_FLOAT_EQ(Profile().MusicVolume, 1.0f);
    SetCell(options, muloOption_MusicVolume, "CurrentSetting", "loud");
    muloOptions_SaveOptions();
    EXPECT_EQ(Profile().MusicVolume, 0.0f);
    // Without sound the volumes stay as they are.
    meGameState::GetInstance()->SetSoundEnabled(false);
    // The profile still holds the 0 left by "loud", so a save that ignored the sound switch would
    // show up as a changed value.
    SetCell(options, muloOption_MusicVolume, "CurrentSetting", "7");
    muloOptions_SaveOptions();
    EXPECT_EQ(Profile().MusicVolume, 0.0f);
}

// The flag rows and the vibration row store 1 only for the text "1"; the integer rows store the
// number; an empty cell reads as 0. Resetting the options puts vibration back on.
TEST_F(FeOptionsScreen, FlagRowsAndTheVibrationRowStoreTheirSetting)
{
    Open();
    const crString& options = muloFrontEnd_OptionsTableName;
    const struct
    {
        const char* text;
        uint8_t flag;
        // The text "2" tells the two kinds of row apart: a flag row stores 0 because the text is
        // not "1", while an integer row stores 2. The text "x" gives 0 in both.
        int32_t number;
    } cases[] = {{"1", 1, 1}, {"0", 0, 0}, {"2", 0, 2}, {"", 0, 0}, {"x", 0, 0}};
    for (const auto& c : cases)
    {
        // Runs from the vibration row to the end of the table, so it relies on the volume rows
        // standing before it.
        for (uint32_t row = muloOption_Vibration; row < muloOption_Count; ++row)
            SetCell(options, row, "CurrentSetting", c.text);
        muloOptions_SaveOptions();
        EXPECT_EQ(Profile().Vibration, c.flag) << c.text;
        EXPECT_EQ(Profile().Subtitles, c.flag) << c.text;
        EXPECT_EQ(Profile().InvertY, c.flag) << c.text;
        EXPECT_EQ(Profile().ShowTargetInfo, c.flag) << c.text;
        EXPECT_EQ(Profile().rudderOption, c.flag) << c.text;
        EXPECT_EQ(Profile().DistanceUnit, c.number) << c.text;
        EXPECT_EQ(Profile().LeadIndicator, c.number) << c.text;
    }
    // Both values differ from the defaults expected below, 0 for the controls and 1 for the
    // difficulty, so the reset has something to change.
    Profile().SetFlightControls(2);
    Profile().SetDifficulty(0);
    ASSERT_TRUE(Call("resetOptions", {}));
    EXPECT_EQ(Profile().Vibration, 1);
    EXPECT_EQ(Profile().LeadIndicator, 2);
    EXPECT_EQ(Profile().GetFlightControls(), 0);
    EXPECT_EQ(Profile().GetDifficulty(), 1);
    // The reset is checked in the profile first; this update then carries the profile into the
    // table, where the vibration cell reads "1" and the sound volume "8".
    muloOptions_UpdateOptions();
    EXPECT_EQ(Cell(options, muloOption_Vibration, "CurrentSetting"), "1");
    EXPECT_EQ(Cell(options, muloOption_SoundVolume, "CurrentSetting"), "8");
}

TEST_F(FeOptionsScreen, TheYawRowsShowWithFlightModeOneOrRollEnabled)
{
    Open();
    const struct
    {
        int32_t mode;
        const char* roll;
        uint32_t rows;
    } cases[] = {{0, "0", 18}, {1, "0", 20}, {0, "1", 20}, {2, "0", 18}, {1, "1", 20}};
    // Eighteen rows are the base and the two yaw rows make twenty. Mode 2 without roll stays at
    // eighteen, so the condition is mode one exactly and not any mode above zero. With both
    // conditions met the rows are still added once.
    for (const auto& c : cases)
    {
        Profile().SetFlightControls(c.mode);
        // The roll setting is put into the options cell without saving the options, so the key
        // table has to follow what the screen currently shows.
        SetCell(muloFrontEnd_OptionsTableName, muloOption_RollEnabled, "CurrentSetting", c.roll);
        ASSERT_TRUE(Call("pdr_CreateConfigTable", {}));
        const fwTable& keys = Table(muloFrontEnd_KeyConfigTableName);
        ASSERT_EQ(keys.GetRecordCount(), c.rows) << c.mode << c.roll;
        // The ID counts from 1 while the row index counts from 0, so the last row's ID equals the
        // row count.
        EXPECT_EQ(Cell(muloFrontEnd_KeyConfigTableName, c.rows - 1, "ID"), std::to_string(c.rows));
        // The yaw rows go in at index 4 and push throttle down. Rows 0 to 3 are unaffected, but an
        // index from 4 upwards means a different action once yaw is shown.
        EXPECT_EQ(Cell(muloFrontEnd_KeyConfigTableName, 4, "SignalName"),
                  c.rows == 20 ? "PlayerControl_Yaw_Keyboard" : "PlayerControl_Throttle_Keyboard");
    }
}

TEST_F(FeOptionsScreen, TheKeyTableReadsTheLiveSignals)
{
    MakeInput();
    Open();
    ASSERT_TRUE(Call("pdr_CreateConfigTable", {}));
    const crString& keys = muloFrontEnd_KeyConfigTableName;
    // Pitch up and down: the pair's halves, the alternate's halves in the second column.
    const struct
    {
        uint32_t row;
        const char* key1;
        const char* key2;
        const char* type;
        // Tells which half of a pair the row edits, 0 or 1; a row whose signal is no pair has -1.
        // For row 1 the index 1 picks "key_down" from the main signal and "key_s" from the
        // alternate.
        const char* index;
    } rows[] = {{0, "IDS_Up", "W", "6", "0"},
                {1, "IDS_Down", "S", "6", "1"},
                {6, "IDS_SpaceBar", "IDS_MouseButton1", "1", "-1"},
                {8, "E", "", "1", "-1"}};
    for (const auto& r : rows)
    {
        EXPECT_EQ(Cell(keys, r.row, "Key1"), r.key1) << r.row;
        EXPECT_EQ(Cell(keys, r.row, "Key2"), r.key2) << r.row;
        EXPECT_EQ(Cell(keys, r.row, "Key1IDS"), r.key1) << r.row;
        EXPECT_EQ(Cell(keys, r.row, "InputType"), r.type) << r.row;
        EXPECT_EQ(Cell(keys, r.row, "Index"), r.index) << r.row;
    }
    EXPECT_EQ(Cell(keys, 6, "ActionName"), "IDS_config_primaryWeaponFire");
}

// A captured key leaves the cell it held; "Esc" ends the capture unchanged; a key without a
// display entry keeps listening; the signals take the table back, the pair through its first row.
TEST_F(FeOptionsScreen, ACapturedKeyMovesAndTheTableGoesBackToTheSignals)
{
    MakeInput();
    Open();
    ASSERT_TRUE(Call("pdr_CreateConfigTable", {}));
    const crString& keys = muloFrontEnd_KeyConfigTableName;
    const int32_t w = ctlKeyName_GetCode("key_w");
    const int32_t esc = ctlKeyName_GetCode("key_esc");
    const int32_t windows = ctlKeyName_GetCode("key_leftWindows");

    // Listens for the second key of the primary fire row, which holds the second mouse button
    // source, "mouse_button_1", at this point.
    ASSERT_TRUE(Call("pdr_KeyConfigInit", {pdrOperand(int32_t(6)), pdrOperand(int32_t(2))}));
    EXPECT_TRUE(muloOptions_IsListening());
    EXPECT_EQ(Meta("feListenForKey"), "true");
    EXPECT_FALSE(muloOptions_OnKeyPressed(windows, "key_leftWindows"));
    // The code of Esc under another name does not end the capture, whereas the same code with the
    // name "key_esc" does so further down. The name therefore counts for cancelling, not the code
    // alone.
    EXPECT_FALSE(muloOptions_OnKeyPressed(esc, "key_x"));
    EXPECT_TRUE(muloOptions_IsListening());
    EXPECT_TRUE(muloOptions_OnKeyPressed(w, "key_w"));
    EXPECT_FALSE(muloOptions_IsListening());
    // W stood in row 0 as the alternate for pitch up. Taking it for row 6 empties both the key
    // cell and its IDS cell there, so one key does not serve two actions.
    EXPECT_EQ(Cell(keys, 0, "Key2"), "");
    EXPECT_EQ(Cell(keys, 0, "Key2IDS"), "");
    EXPECT_EQ(Cell(keys, 6, "Key2"), "W");
    EXPECT_EQ(Cell(keys, 6, "Key2IDS"), "W");
    EXPECT_EQ(Meta("pcKeyConfigUpdated"), "true");
    // The capture is already over, but the value the movie reads is checked after a screen update,
    // which brings it to "false".
    m_screen->UpdateScreen();
    EXPECT_EQ(Meta("feListenForKey"), "false");

    ASSERT_TRUE(Call("pdr_KeyConfigInit", {pdrOperand(int32_t(8)), pdrOperand(int32_t(1))}));
    EXPECT_FALSE(muloOptions_OnKeyPressed(esc, "key_esc"));
    EXPECT_FALSE(muloOptions_IsListening());
    EXPECT_EQ(Cell(keys, 8, "Key1"), "E");

    // Up to here the capture has been checked in the table; this call writes the cells back to the
    // live signals.
    ASSERT_TRUE(Call("pdr_AcceptChanges", {}));
    EXPECT_EQ(Sources("PlayerControl_FirePrimary"), (std::vector<std::string>{"key_space", "key_w"}));
    EXPECT_EQ(Sources("PlayerControl_Pitch_Keyboard"), (std::vector<std::string>{"key_up", "key_down"}));
    // The emptied cell adds no source, so the alternate pair keeps just "key_s" instead of an
    // empty name followed by it.
    EXPECT_EQ(Sources("PlayerControl_Pitch_Keyboard_Alternate"), std::vector<std::string>{"key_s"});
    EXPECT_EQ(Sources("PlayerControl_AceKill"), std::vector<std::string>{"key_e"});
}

TEST_F(FeOptionsScreen, ACaptureStartsOnlyForARowOfTheTableAndKeyOneOrTwo)
{
    Open();
    ASSERT_TRUE(Call("pdr_CreateConfigTable", {}));
    const int32_t count = int32_t(Table(muloFrontEnd_KeyConfigTableName).GetRecordCount());
    const struct
    {
        int32_t row;
        int32_t key;
        bool listens;
    } cases[] = {{0, 0, false}, {0, 3, false}, {count, 1, false}, {-1, 1, false}, {count - 1, 2, true}, {0, 1, true}};
    // Rows are accepted from 0 to count - 1 and keys from 1 to 2. The cases stand just inside and
    // just outside these limits: row count is refused, row count - 1 is taken.
    for (const auto& c : cases)
    {
        // Ends the capture of the case before, so that a refused start cannot appear to be
        // listening because of an earlier one.
        muloOptions_ResetState();
        muloOptions_BeginKeyCapture(c.row, c.key);
        EXPECT_EQ(muloOptions_IsListening(), c.listens) << c.row << " " << c.key;
    }
}

// While listening the movie's navigation is swallowed.
TEST_F(FeOptionsScreen, NavigationIsSwallowedWhileListening)
{
    muloOptionsScreen& screen = Open();
    ctlInputData press;
    press.value = 1.0f;
    press.change = 1.0f;
    // Input 2 passes before the capture, which proves that the refusals in the loop below come
    // from listening.
    EXPECT_TRUE(screen.OnInputDigital(2, press));
    ASSERT_TRUE(Call("pdr_CreateConfigTable", {}));
    muloOptions_BeginKeyCapture(0, 1);
    // Inputs 0 to 13 are held back while a key is awaited; 16, tried after the loop, still gets
    // through.
    for (uint32_t input = 0; input <= 13; ++input)
        EXPECT_FALSE(screen.OnInputDigital(input, press)) << input;
    EXPECT_TRUE(screen.OnInputDigital(16, press));
}

TEST_F(FeOptionsScreen, RestoreDefaultsReloadsSetZeroReEntersOptionsAndSaves)
{
    MakeInput();
    muloOptionsScreen& screen = Open();
    ctlLogicalSignal* fire = twInputManager::GetInstance()->GetSignalManager(0)->FindSignal(
        crString("PlayerControl_FirePrimary"));
    // Empties the live signal first, so the two sources found at the end can only have come from
    // the reload.
    fire->ClearSources();
    // The script call leaves a request behind; the work is then looked for after the next
    // UpdateScreen, and the flow signal after it has been dispatched to m_node.
    ASSERT_TRUE(Call("pdr_RestoreDefaults", {}));
    EXPECT_TRUE(muloOptions_IsRestoreRequested());
    screen.UpdateScreen();
    fwFlowNode_DispatchSignals();
    EXPECT_EQ(m_node.received, std::vector<std::string>{"goto(Options)"});
    EXPECT_EQ(Sources("PlayerControl_FirePrimary"), (std::vector<std::string>{"key_space", "mouse_button_1"}));
    EXPECT_EQ(mePlayerProfileManager::GetInstance()->GetState(), mePlayerProfileManager::State_SaveRequested);
}

// Every method checks its count first and changes nothing on a wrong one; every call is handled.
TEST_F(FeOptionsScreen, TheMethodsKeepTheArgumentContractAndGoWithTheScreen)
{
    const struct
    {
        const char* name;
        int32_t expected;
    } cases[] = {{"resetOptions", 0},     {"saveProfile", 0},          {"saveOptions", 0},
                 {"updateOptions", 0},    {"setFlightControls", 1},    {"getFlightControls", 0},
                 {"pdr_KeyConfigInit", 2}, {"pdr_AcceptChanges", 0},    {"pdr_CancelChanges", 0},
                 {"pdr_CreateConfigTable", 0}, {"pdr_RestoreDefaults", 0}};
    // The list has to match the published methods in number and, through the loop below, in order.
    // Adding a method means adding its name and argument count at the same index here.
    ASSERT_EQ(std::size(cases), size_t(muloOptionsMethodCount));
    for (uint32_t index = 0; index < muloOptionsMethodCount; ++index)
        EXPECT_STREQ(muloOptions_GetMethodName(index), cases[index].name);
    Open();
    // These values would be changed by a method that ran in spite of the wrong count: resetOptions
    // would put vibration to 1 and the controls to 0, and setFlightControls would store the
    // argument 1.
    Profile().SetFlightControls(2);
    Profile().Vibration = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_optionsErrors.clear();
        pdrOperand result;
        // Passes one argument too many, so the methods that expect none are covered as well. For
        // pdr_KeyConfigInit that is three operands of 1, and the message must read "Expected 2
        // parameter(s), received 3".
        ASSERT_TRUE(Call(c.name, std::vector<pdrOperand>(size_t(c.expected + 1), pdrOperand(int32_t(1))), &result));
        EXPECT_EQ(g_optionsErrors, std::vector<std::string>{"Expected " + std::to_string(c.expected) +
                                                            " parameter(s), received " +
                                                            std::to_string(c.expected + 1) + "\n"});
        EXPECT_TRUE(result.IsNull());
        EXPECT_EQ(Profile().GetFlightControls(), 2);
        EXPECT_EQ(Profile().Vibration, 0);
        EXPECT_FALSE(muloOptions_IsListening());
        EXPECT_FALSE(muloOptions_IsRestoreRequested());
        // The key table does not exist yet, so finding one here would mean that
        // pdr_CreateConfigTable had run.
        EXPECT_EQ(muloOptions_FindTable(muloFrontEnd_KeyConfigTableName), nullptr);
        EXPECT_TRUE(mePlayerProfileManager::GetInstance()->IsReady());
    }
    pdrOperand result;
    // With the right count the same two methods work, so the unchanged values above are not due to
    // a method that does nothing.
    ASSERT_TRUE(Call("setFlightControls", {pdrOperand(int32_t(1))}));
    ASSERT_TRUE(Call("getFlightControls", {}, &result));
    EXPECT_EQ(result.GetInt(), 1);

    // Stopping the screen takes back its methods and its options table. TearDown then finds
    // m_screen null and does not stop it a second time.
    m_screen->OnScreenStop();
    m_screen.reset();
    for (const auto& c : cases)
        EXPECT_FALSE(Call(c.name, {})) << c.name;
    EXPECT_EQ(muloOptions_FindTable(muloFrontEnd_OptionsTableName), nullptr);
}

// Integer arguments read as operands convert: Bool as 0 or 1, floats truncated, texts as 0.
TEST_F(FeOptionsScreen, IntegerArgumentsReadAsTheirOperandsConvert)
{
    Open();
    const struct
    {
        pdrOperand argument;
        int32_t stored;
    } cases[] = {{pdrOperand(true), 1}, {pdrOperand(2.9f), 2}, {pdrOperand(1.5), 1}, {pdrOperand("1"), 0},
                 {pdrOperand(uint32_t(2)), 2}, {pdrOperand(), 0}};
    for (const auto& c : cases)
    {
        // None of the cases converts to 7, so a call that stored nothing is noticed, also where
        // the expected result is 0.
        Profile().SetFlightControls(7);
        ASSERT_TRUE(Call("setFlightControls", {c.argument}));
        EXPECT_EQ(Profile().GetFlightControls(), c.stored) << c.argument.GetType();
    }
    ASSERT_TRUE(Call("pdr_CreateConfigTable", {}));
    // 0.7f truncates to row 0 and true becomes key 1, which together are a valid start, so the
    // capture begins.
    ASSERT_TRUE(Call("pdr_KeyConfigInit", {pdrOperand(0.7f), pdrOperand(true)}));
    EXPECT_TRUE(muloOptions_IsListening());
}

// The static tables are there before any screen: the names and the key display table, whose
// texts follow the source ids (the grave accent stands before "F1").
// The options' screen size: kept in GraphicsSettings.ini, which the next start reads (its
// settings made anew from the file); texts that are no size are refused and change nothing.
TEST(FeOptionsResolution, AScreenSizeIsKeptForTheNextStartAndBadTextsChangeNothing)
{
    twScopedTempDir home;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    // Afterwards that pointer is used just to tell whether the variable was set at all.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    EXPECT_EQ(muloOptions_GetResolution(), "") << "no settings yet";
    EXPECT_FALSE(muloOptions_SetResolution("1600x900"));
    meGraphicsSettings::Create(0);
    EXPECT_EQ(muloOptions_GetResolution(), "1280x720");
    const std::string file = meGraphicsSettings::GetFilePath();
    // The file's content is kept as well as the size in memory, so a refused text that still
    // rewrote the file would be caught.
    const std::string before = twReadFile(file);
    // Covers a missing half, a trailing character, spaces, a sign, and well-formed sizes that are
    // too small or too large. Each must leave both the current size and the file as they were.
    for (const char* bad : {"", "1600", "1600x", "x900", "1600x900x", "1600 x 900", "100x100", "20000x900", "-1x900"})
    {
        EXPECT_FALSE(muloOptions_SetResolution(bad)) << bad;
        EXPECT_EQ(muloOptions_GetResolution(), "1280x720") << bad;
        EXPECT_EQ(twReadFile(file), before) << bad;
    }
    EXPECT_TRUE(muloOptions_SetResolution("1600x900"));
    EXPECT_EQ(muloOptions_GetResolution(), "1600x900");
    EXPECT_NE(twReadFile(file).find("\"ScreenWidth\",\"1600\""), std::string::npos);
    // The next start.
    meGraphicsSettings::Destroy();
    // The settings in memory have been destroyed, so 1600 and 900 can only come from the file
    // written above.
    const meGraphicsSettings* next = meGraphicsSettings::Create(0);
    EXPECT_EQ(next->screenWidth, 1600);
    EXPECT_EQ(next->screenHeight, 900);
    meGraphicsSettings::Destroy();
    // A variable that was unset before is removed again rather than set to an empty string, which
    // would be a different environment for later tests.
    if (previous != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// Index and source agree at first, for example 39 and 39, but drift apart later: index 46 has
// source 47 and index 85 has source 89. Index 86 even goes back to source 46, so one must not be
// used in place of the other.
TEST(FeKeyDisplayTable, TheStaticTablesHoldTheirEntries)
{
    EXPECT_STREQ(muloFrontEnd_OptionsTableName.c_str(), "FrontEndOptions");
    EXPECT_STREQ(muloFrontEnd_KeyConfigTableName.c_str(), "PCkeyConfig");
    EXPECT_STREQ(muloFrontEnd_StatisticsTableName.c_str(), "Statistics");
    const struct
    {
        uint32_t index;
        const char* text;
        int32_t source;
    } entries[] = {{0, "IDS_Up", 0},          {4, "A", 4},
                   {39, "0", 39},             {46, "\\\\ ", 47},
                   {85, "IDS_ScrollLock", 89}, {86, "`", 46},
                   {87, "F1", 90},            {101, "IDS_MouseWheelDown", 107},
                   {106, "IDS_Mouse Button 8", 112}, {142, "IDS_RightTrigger", 155}};
    for (const auto& e : entries)
    {
        EXPECT_STREQ(muloKeyDisplay_GetEntry(e.index).text, e.text) << e.index;
        EXPECT_EQ(muloKeyDisplay_GetEntry(e.index).source, e.source) << e.index;
    }
    const struct
    {
        int32_t source;
        const char* text;
    } lookups[] = {{ctlKeyName_GetCode("key_a"), "A"}, {69, ""}, {85, ""}, {113, ""}, {150, "IDS_AButton"}};
    for (const auto& l : lookups)
        EXPECT_STREQ(muloKeyDisplayText(l.source, false).c_str(), l.text) << l.source;
    // The way back, from display text to source name; a text that is not in the table gives an
    // empty name.
    EXPECT_STREQ(muloKeySourceFromText("IDS_SpaceBar").c_str(), "key_space");
    EXPECT_STREQ(muloKeySourceFromText("nothing").c_str(), "");
}
