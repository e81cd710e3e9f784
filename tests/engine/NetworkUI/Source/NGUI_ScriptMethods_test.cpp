// The fourteen network script functions over a scripted flow, a lobby with game details and a
// player manager: what each one calls and answers, the data errors they print and the wrong
// argument counts they report without changing anything.

#include "NetworkUI/NGUI_ScriptMethods.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Memory/MEM_GCPool.h"
#include "NGUI_TestFlow.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "TW_TestSupport.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// Text the UI prints through its debug output, in order of arrival. It sits outside the fixture
// because the output function set in SetUp is a lambda without captures and has no fixture to
// write to.
std::vector<std::string> s_printed;

// A flow whose texts are "text <id>" and whose focus is the last element focused.
class TextFlow : public ngTestFlow
{
public:
    int32_t focus = 0;
    // Accepts any id and keeps it, so a focus set by one script call can be read back by the next.
    bool FocusOnElement(int32_t id) override
    {
        focus = id;
        return true;
    }
    int32_t GetCurrentFocus() override { return focus; }
    crString GetLocalisedString(int32_t id) override { return crString(("text " + std::to_string(id)).c_str()); }
};

// Stands in for an interceptor on field or game-property writes: it notes the id and the text it
// was given and claims the write.
struct FieldWrite
{
    std::vector<std::pair<int32_t, std::string>> writes;
    void Take(ngUiInterceptedValue* value)
    {
        writes.emplace_back(value->id, value->text.c_str());
        // Claiming the write is what keeps the manager from carrying it out itself; the tests then
        // expect the flow's fields and the lobby's value to stay as they were.
        value->handled = true;
    }
};

// Each test gets a fresh set of everything a network script function touches: the script machine,
// a lobby with two game properties, the player and account managers, and a manager driving a
// TextFlow. Call runs a function by its published name. Complaints arrive by two routes: wrong
// argument counts go to the machine's error callback and m_reports, data errors go to the debug
// output and s_printed.
class ngUiScriptMethodsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_printed.clear();
        // The output function is global to the process, so the old one is kept and put back at the
        // end of TearDown.
        m_previousOutput = qlnSetDebugOutput([](const char* text) { s_printed.push_back(text); });
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        m_heap = std::make_unique<memGarbageCollectedPool>(m_heapBuffer.get(), kHeapBytes, 64);
        // The fixture passes itself as the machine's owner. The error callback captures nothing
        // and finds its way back to m_reports through GetOwner.
        m_machine = std::make_unique<pdrVirtualMachine>(this, 64, 16, 64);
        m_machine->SetHeap(m_heap.get());
        m_machine->SetErrorCallback([](pdrVirtualMachine& vm, const char* message) {
            static_cast<ngUiScriptMethodsTest*>(vm.GetOwner())->m_reports.push_back(message);
        });

        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        // Game property 0: the mode with a mapping onto field 1020; 1: a plain integer.
        ngPropertyMatchMaking mode;
        mode.m_uiFieldId = 1020;
        // The first number of a row is its text id and the second its UI value, so asking for UI
        // value 2 finds the row with text 6501.
        mode.m_options = {{6500, 1, 0}, {6501, 2, 1}, {6502, 3, 2}};
        const ngPropertyIntValue zero(0);
        Properties().AddGameDetailsProperty(
            ngPropertyDefinition("IDS_game_mode", ngPropertyKind_Integer, &zero, nullptr, &mode));
        Properties().AddGameDetailsProperty(ngPropertyDefinition("IDS_rounds", ngPropertyKind_Integer, &zero));
        // The order of registration fixes the indexes: Plane is player property 0 and Team is 1,
        // so script id 770001 means Team.
        Properties().AddPlayerProperty(ngPropertyDefinition("Plane", ngPropertyKind_String));
        Properties().AddPlayerProperty(ngPropertyDefinition("Team", ngPropertyKind_Integer, &zero));
        m_lobby = std::make_unique<ngLobbyStandIn>("script lobby");
        // The values are remade after the registrations so that they hold both properties: the
        // mode at 0 and the rounds at 1, which scripts address as 777001.
        m_lobby->GetGameDetails().m_values.Clear();
        Properties().CreateGameDetailsValues(m_lobby->GetGameDetails().m_values);
        m_system->SetActiveLobby(m_lobby.get());
        m_players = std::make_unique<ngPlayerManager>();
        m_accounts = std::make_unique<ngUserAccountManager>();

        ngUiManager::CreateInstance();
        // The flow is handed to the manager. The fixture keeps the pointer only to set up and read
        // the flow, and never deletes it.
        m_flow = new TextFlow;
        ngUiManager::GetInstance()->AdoptFlow(m_flow, false);
        ngUiManager::RegisterScriptFunctions();
    }
    void TearDown() override
    {
        // The functions are withdrawn first, while the manager and the global objects they were
        // published with still exist.
        ngUiManager::UnregisterScriptFunctions();
        ngUiManager::GetInstance()->Shutdown();
        ngUiManager::DestroyInstance();
        m_accounts.reset();
        m_players.reset();
        // The system is made to let go of the lobby before the lobby is freed, so it never holds a
        // pointer to a dead one.
        m_system->SetActiveLobby(nullptr);
        m_lobby.reset();
        m_system.reset();
        ngMarshallingRegistrar::Shutdown();
        // The machine goes before the heap it was given, and the buffer under that heap lives
        // until the fixture itself ends.
        m_machine.reset();
        m_heap.reset();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        qlnSetDebugOutput(m_previousOutput);
    }
    static ngPropertyManager& Properties() { return *ngPropertyManager::GetInstance(); }
    void AddPlayer(ngPlayerIndex index, int32_t team)
    {
        ngPlayer player;
        player.m_playerIndex = index;
        player.m_active = true;
        // Index 1 is Team. A new player already has its values here, which relies on SetUp having
        // registered the player properties beforehand.
        player.m_properties.GetValue(1)->SetFromInt(team);
        ASSERT_TRUE(m_players->SetPlayer(player));
    }
    // Calls the published global: its flag and result.
    std::pair<bool, pdrOperand> Call(const char* name, const std::vector<pdrOperand>& operands)
    {
        // Looks the function up among the globals the way a script would, not by its C++ name. A
        // name that is not published gives a false flag and an empty operand, so a missing
        // function shows up as a failed expectation instead of a crash.
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        if (method.GetMethod() == nullptr || method.GetMethod()->GetFreeCallback() == nullptr)
            return {false, pdrOperand()};
        pdrOperand result;
        // The frame must stay open for the whole call. Begin is given the address of the local
        // result, which the callback fills, and End and PopFrame then undo Begin and PushFrame in
        // reverse order, leaving the machine balanced for the next call.
        pdrCallContext* context = m_machine->PushFrame();
        context->Begin(&result, nullptr, nullptr, pdrOperand());
        pdrArgumentList arguments;
        for (const pdrOperand& operand : operands)
            arguments.Append(operand);
        const bool done = method.GetMethod()->GetFreeCallback()(arguments, *context);
        context->End();
        m_machine->PopFrame();
        return {done, result};
    }
    static std::string Text(const pdrOperand& operand)
    {
        return operand.GetType() == pdrType_String ? operand.GetString() : "(" + std::string(operand.GetTypeName()) + ")";
    }
    static std::string Printed()
    {
        // The pieces are joined so that a message printed in several parts can still be found as
        // one text.
        std::string all;
        for (const std::string& line : s_printed)
            all += line;
        return all;
    }

    static constexpr uint32_t kHeapBytes = 16 * 1024;
    // An array of 64-bit words gives the heap memory aligned to eight bytes; 16 * 1024 / 8 makes
    // 2048 of them.
    std::unique_ptr<uint64_t[]> m_heapBuffer{new uint64_t[kHeapBytes / 8]};
    std::unique_ptr<memGarbageCollectedPool> m_heap;
    std::unique_ptr<pdrVirtualMachine> m_machine;
    std::vector<std::string> m_reports;
    qlnDebugOutputFunction m_previousOutput = nullptr;
    std::unique_ptr<ngSystem> m_system;
    std::unique_ptr<ngLobbyStandIn> m_lobby;
    std::unique_ptr<ngPlayerManager> m_players;
    std::unique_ptr<ngUserAccountManager> m_accounts;
    TextFlow* m_flow = nullptr;
};

pdrOperand I(int32_t value)
{
    return pdrOperand(value);
}
pdrOperand S(const char* text)
{
    return pdrOperand(text);
}

// One row per call: the arguments, the flag, the result's type and text (or number) and what
// the UI's error output printed.
TEST_F(ngUiScriptMethodsTest, EachFunctionAnswersAndReportsAsItsTableSays)
{
    // Player 0 starts in team 2 and player 3 in team 1. Slots 1 and 2 stay empty, so a slot number
    // cannot be mistaken for a position in a list of present players.
    AddPlayer(0, 2);
    AddPlayer(3, 1);
    // Player 3 becomes the player at local index 1, the only local index that leads to a player;
    // 0, -1 and 4 must all answer -1.
    m_players->SetLocalPlayer(3, 1);
    ngUserAccount* user = m_accounts->GetUser(2);
    user->m_userName = crString("Pilot");
    // The name is given only for a signed-in user. Account slot 2 also shows that the user need
    // not be in the first slot.
    user->m_state = ngUserAccount::State_SignedIn;

    struct Case
    {
        const char* name;
        std::vector<pdrOperand> arguments;
        // False means the call was refused. Reading a property of an absent player or an absent
        // game property still counts as done, with a null result and a message, while writing to
        // one is refused.
        bool done;
        uint32_t type;
        std::string result;  // the text, or the number printed
        std::string printed;  // a part of the error output ("" for none)
    };
    // The rows run in order and share one state, so later rows rely on earlier ones: the focus set
    // to 1013 is read by the next row, and the selected player carries over. Script ids are a base
    // plus an index: 700000 for players, 770000 for player properties and 777000 for game
    // properties. Thus 700003 is player 3 and 777001 is the rounds. 700016 means index 16, the
    // answer when nobody is selected.
    const std::vector<Case> cases = {
        {"NetworkFocusOnElement", {I(1013)}, true, pdrType_Null, "", ""},
        {"NetworkGetCurrentFocus", {}, true, pdrType_UInt32, "1013", ""},
        {"NetworkGetSelectedPlayer", {}, true, pdrType_UInt32, "700016", ""},
        {"NetworkSetSelectedPlayer", {I(700003)}, true, pdrType_Null, "", ""},
        {"NetworkGetSelectedPlayer", {}, true, pdrType_UInt32, "700003", ""},
        // An empty slot is not taken; an id outside the players' is refused, not wrapped.
        {"NetworkSetSelectedPlayer", {I(700009)}, true, pdrType_Null, "", ""},
        {"NetworkGetSelectedPlayer", {}, true, pdrType_UInt32, "700003", ""},
        {"NetworkSetSelectedPlayer", {I(700256)}, false, pdrType_Null, "", ""},
        {"NetworkSetSelectedPlayer", {I(699999)}, false, pdrType_Null, "", ""},
        {"NetworkGetSelectedPlayer", {}, true, pdrType_UInt32, "700003", ""},
        {"NetworkSetPlayerProperty", {I(700016), I(770001), S("1")}, false, pdrType_Null, "",
         "ERROR : Invalid player number specified!"},
        {"NetworkSetPlayerProperty", {I(700000), I(769999), S("1")}, false, pdrType_Null, "",
         "Invalid player property specified!"},
        {"NetworkSetPlayerProperty", {I(700005), I(770001), S("1")}, false, pdrType_Null, "", "Player 5 doesn't exist!"},
        {"NetworkSetPlayerProperty", {I(700000), I(770007), S("1")}, false, pdrType_Null, "",
         "Player property 7 doesn't exist!"},
        {"NetworkSetPlayerProperty", {I(700000), I(770001), S("1")}, true, pdrType_Null, "", ""},
        {"NetworkGetPlayerProperty", {I(700000), I(770001)}, true, pdrType_String, "1", ""},
        {"NetworkGetPlayerProperty", {I(700003), I(770001)}, true, pdrType_String, "1", ""},
        {"NetworkGetPlayerProperty", {I(699999), I(770001)}, false, pdrType_Null, "", "Invalid player number specified!"},
        {"NetworkGetPlayerProperty", {I(700005), I(770001)}, true, pdrType_Null, "", "Player 5 doesn't exist!"},
        {"NetworkSetGameProperty", {I(776999), S("2")}, false, pdrType_Null, "",
         "Invalid game details property specified!"},
        {"NetworkSetGameProperty", {I(777001), S("5")}, true, pdrType_Null, "", ""},
        {"NetworkGetGameProperty", {I(777001)}, true, pdrType_String, "5", ""},
        {"NetworkSetGameProperty", {I(777002), S("5")}, false, pdrType_Null, "",
         "Game details property 2 doesn't exist!"},
        {"NetworkGetGameProperty", {I(777002)}, true, pdrType_Null, "", "Game details property 2 doesn't exist!"},
        {"NetworkGetGameProperty", {I(12)}, false, pdrType_Null, "", "Invalid game details property specified!"},
        {"NetworkGetPlayerIndexFromLocalIndex", {I(1)}, true, pdrType_Int32, "3", ""},
        {"NetworkGetPlayerIndexFromLocalIndex", {I(0)}, true, pdrType_Int32, "-1", ""},
        {"NetworkGetPlayerIndexFromLocalIndex", {I(-1)}, true, pdrType_Int32, "-1", ""},
        {"NetworkGetPlayerIndexFromLocalIndex", {I(4)}, true, pdrType_Int32, "-1", ""},
        {"NetworkGetLocalPlayerName", {}, true, pdrType_String, "Pilot", ""},
        // The mode field (1020) is text id 6020; UI value 2 is the second row.
        {"NetworkGetGamePropertyStringFromIntWithTextId", {I(6020), I(2)}, true, pdrType_String, "text 6501", ""},
        {"NetworkGetGamePropertyStringFromIntWithTextId", {I(6100), I(2)}, false, pdrType_Null, "",
         "Failed to find a game property for textId 6100"},
        {"NetworkGetGamePropertyStringFromIntWithTextId", {I(6020), I(9)}, false, pdrType_Null, "",
         "Failed to find a matching enum value for textId 6020, propertyEnumValue 9"},
        {"toNumber", {S("12abc")}, true, pdrType_UInt32, "12", ""},
        {"toNumber", {S("")}, true, pdrType_UInt32, "0", ""},
        {"toNumber", {I(7)}, true, pdrType_UInt32, "0", ""},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& row = cases[i];
        SCOPED_TRACE(std::to_string(i) + " " + row.name);
        // Cleared for each row, so a message is never credited to a later call.
        s_printed.clear();
        const auto [done, result] = Call(row.name, row.arguments);
        EXPECT_EQ(done, row.done);
        // A wrong type ends the test here, because the code below chooses how to read the result
        // by the type the row expects.
        ASSERT_EQ(result.GetType(), row.type) << result.GetTypeName();
        // Stays empty for a null result, which matches the empty text in those rows. Numbers are
        // compared as decimal text: toNumber turns "12abc" into 12, and gives 0 both for an empty
        // string and for the argument 7, which is not a string.
        std::string answer;
        if (row.type == pdrType_String)
            answer = Text(result);
        else if (row.type == pdrType_UInt32)
            answer = std::to_string(uint32_t(result.GetInt()));
        else if (row.type == pdrType_Int32)
            answer = std::to_string(result.GetInt());
        EXPECT_EQ(answer, row.result);
        // A row without a message demands complete silence. The others need only contain the given
        // part, so the wording around it is free to vary.
        if (row.printed.empty())
        {
            EXPECT_EQ(Printed(), "");
        }
        else
        {
            EXPECT_NE(Printed().find(row.printed), std::string::npos) << Printed();
        }
        // All rows pass the right number of arguments, so even the refused calls must leave the
        // machine's error callback alone.
        EXPECT_TRUE(m_reports.empty());
    }
    // Only the accepted writes have left a mark: Team of player 0 went from 2 to 1, and the rounds
    // went from 0 to 5.
    EXPECT_EQ(m_players->GetPlayer(0)->m_properties.GetValue(1)->GetAsInt(), 1);
    EXPECT_EQ(m_lobby->GetGameDetails().m_values.GetValue(1)->GetAsInt(), 5);
}

TEST_F(ngUiScriptMethodsTest, ActionsGoOutOneDownAndFieldsByTheirType)
{
    m_flow->pageId = ngUiPageID_Login;
    m_flow->fields = {{1000, ngUiFieldType_String, 0, ""}, {1001, ngUiFieldType_Integer, 0, ""}};
    // Scripts count actions from 1 and the flow from 0, so 1 arrives as 0 and 43 as 42.
    EXPECT_TRUE(Call("NetworkExecuteAction", {I(1)}).first);
    EXPECT_TRUE(Call("NetworkExecuteAction", {I(43)}).first);
    EXPECT_EQ(m_flow->executed, std::vector<int32_t>({0, 42}));

    Call("NetworkSetFieldValue", {I(1000), S("Name")});
    // The field's own type decides how the text is stored. Field 1001 is an integer, so "16x" is
    // read up to the first character that is not a digit and gives 16, while field 1000 keeps its
    // text whole.
    Call("NetworkSetFieldValue", {I(1001), S("16x")});
    EXPECT_EQ(m_flow->fields[0].text, "Name");
    EXPECT_EQ(m_flow->fields[1].value, 16);

    // With an interceptor the field is left to it.
    FieldWrite interceptor;
    ngUiManager::GetInstance()->SetFieldValueInterceptor(
        ngUiManager::Interceptor::FromMember<FieldWrite, &FieldWrite::Take>(&interceptor));
    Call("NetworkSetFieldValue", {I(1000), S("Other")});
    Call("NetworkSetFieldValue", {I(1001), S("4")});
    EXPECT_EQ(m_flow->fields[0].text, "Name");
    EXPECT_EQ(m_flow->fields[1].value, 16);
    // The interceptor gets the raw text for the integer field too: "4" arrives as a string, before
    // any conversion.
    const std::vector<std::pair<int32_t, std::string>> expected = {{1000, "Other"}, {1001, "4"}};
    EXPECT_EQ(interceptor.writes, expected);
    // The interceptor is a local object and the delegate points at it, so it has to be cleared
    // before the test returns.
    ngUiManager::GetInstance()->ClearFieldValueInterceptor();

    // The game-property interceptor gets the index and answers for the write.
    ngUiManager::GetInstance()->SetGamePropertyInterceptor(
        ngUiManager::Interceptor::FromMember<FieldWrite, &FieldWrite::Take>(&interceptor));
    // The flag is true because the interceptor claimed the write, although the lobby's value stays
    // 0. The id 777001 reaches it as the plain index 1.
    EXPECT_TRUE(Call("NetworkSetGameProperty", {I(777001), S("3")}).first);
    EXPECT_EQ(interceptor.writes.back(), std::make_pair(int32_t(1), std::string("3")));
    EXPECT_EQ(m_lobby->GetGameDetails().m_values.GetValue(1)->GetAsInt(), 0);
    ngUiManager::GetInstance()->ClearGamePropertyInterceptor();
}

// A wrong count is reported to the machine and nothing changes: no action, no field, no property.
TEST_F(ngUiScriptMethodsTest, WrongCountsChangeNothing)
{
    AddPlayer(0, 2);
    // The field starts with a text of its own, so a call that wrongly wrote to it, even with an
    // empty text, would show.
    m_flow->fields = {{1000, ngUiFieldType_String, 0, "kept"}};
    struct Case
    {
        const char* name;
        std::vector<pdrOperand> arguments;
        const char* report;
    };
    // The functions do not share one wording: some say "parameter(s)", others choose between
    // "parameter" and "parameters". Each row holds the exact text of its function.
    const std::vector<Case> cases = {
        {"NetworkExecuteAction", {I(1), I(2)}, "Expected 1 parameter(s), received 2\n"},
        {"NetworkSetFieldValue", {I(1000)}, "Expected 2 parameter(s), received 1\n"},
        {"NetworkSetPlayerProperty", {I(700000), I(770001)}, "Expected 3 parameters, received 2\n"},
        {"NetworkSetGameProperty", {I(777001)}, "Expected 2 parameters, received 1\n"},
        {"NetworkGetGameProperty", {}, "Expected 1 parameter, received 0\n"},
        {"NetworkGetLocalPlayerName", {I(0)}, "Expected 0 parameters, received 1\n"},
        {"NetworkSetSelectedPlayer", {}, "Expected 1 parameter(s), received 0\n"},
        {"toNumber", {S("1"), S("2")}, "Expected 1 parameter(s), received 2\n"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_reports.clear();
        const auto [done, result] = Call(row.name, row.arguments);
        // A wrong count does not clear the flag. The call counts as done with a null result, and
        // only the report tells it from a success.
        EXPECT_TRUE(done);
        EXPECT_TRUE(result.IsNull());
        // Exactly one report is required, and the test stops here otherwise, since the next line
        // reads the first entry.
        ASSERT_EQ(m_reports.size(), 1u);
        EXPECT_NE(m_reports[0].find(row.report), std::string::npos) << m_reports[0];
    }
    // One check for each kind of state the calls above could have touched: actions, fields, the
    // player's team, the game's rounds and the selection, where 16 still means nobody.
    EXPECT_TRUE(m_flow->executed.empty());
    EXPECT_EQ(m_flow->fields[0].text, "kept");
    EXPECT_EQ(m_players->GetPlayer(0)->m_properties.GetValue(1)->GetAsInt(), 2);
    EXPECT_EQ(m_lobby->GetGameDetails().m_values.GetValue(1)->GetAsInt(), 0);
    EXPECT_EQ(ngUiManager::GetInstance()->GetSelectedPlayer(), 16);
}

TEST_F(ngUiScriptMethodsTest, NoSignedInUserHasNoName)
{
    // The account manager exists but no user has been signed in. The call still counts as done, so
    // a script has to test the result for null instead of relying on the flag.
    const auto [done, result] = Call("NetworkGetLocalPlayerName", {});
    EXPECT_TRUE(done);
    EXPECT_TRUE(result.IsNull());
    EXPECT_NE(Printed().find("No local player exists to get the name of!"), std::string::npos);
}
}  // namespace
