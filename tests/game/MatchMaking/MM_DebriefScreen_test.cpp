// The debrief screen: the ranking, the best players, the statistics table and its filters from the
// game data, and its script functions as a movie calls them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "FI_TestSupport.h"
#include "MM_MovieTexts.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Localisation/CR_StringTable.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "MatchMaking/MM_DebriefScreen.h"
#include "MatchMaking/MM_SearchFilters.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Core/CO_LocalisedStrings.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "TW_TestSupport.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Sprite.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/UTL_LinearAllocator.h"

namespace
{
// Filled by CollectError, which gets only the machine and the text, so the list has to live at
// namespace scope. It outlasts a single test: SetUp empties it, and a test that counts errors
// clears it again just before the calls it counts.
std::vector<std::string> g_errors;

void CollectError(pdrVirtualMachine&, const char* message)
{
    g_errors.push_back(message);
}

// The player id is derived from the slot, 700000 + slot, so slot 3 becomes 700003. Tests look for
// these ids in the "PlayerID" column and in the hidden players, which ties a table record back to
// the row that made it. Team 1 and no assists are the defaults.
mmDebriefResultRow Row(const char* name, uint8_t slot, int32_t kills, int32_t deaths, int32_t team = 1,
                       int32_t assists = 0)
{
    mmDebriefResultRow row;
    row.name = crString(name);
    row.slot = slot;
    row.kills = kills;
    row.deaths = deaths;
    row.assists = assists;
    row.team = team;
    row.playerId = 700000 + slot;
    return row;
}

// Drives one screen against freshly created database, record set, meta value and global method
// singletons. A test loads the filters if it needs them, enters the screen with its rows and mode,
// calls the script functions by name, and reads the outcome from the tables of the game database.
class DebriefScreenTest : public ::testing::Test
{
protected:
    // Everything a screen needs on entering is created here, before a test body can register its
    // functions. TearDown destroys the same singletons in the opposite order, so a new one belongs
    // in both places.
    void SetUp() override
    {
        g_errors.clear();
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        m_machine.SetErrorCallback(&CollectError);
        dbTypeManager::Instance()->ResolveAll();
    }
    void TearDown() override
    {
        // Several tests end with the screen still entered. It has to be left here, while the
        // database and the global objects still exist, because leaving removes its tables and its
        // functions from them.
        if (mmDebriefScreen::GetCurrent() == &m_screen)
            m_screen.UnregisterScriptFunctions(4044);
        // The object manager is neither created nor destroyed by the fixture, so filters read by
        // one test would still be there in the next. MissingFiltersLeaveNoOptionRows depends on
        // this clean-up: it expects the "Filters" folder to be absent at its start.
        if (dbFolder* network = dbObjectManager::Instance()->GetRootFolder()->FindFolder("global/network"))
        {
            network->DeleteSubFolders();
            network->DeleteObjects();
        }
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }

    // The game data's filters in "global/network/Filters".
    void LoadFilters()
    {
        // The game data is read from the source tree, so the environment must name it. The helper
        // returns void because the ASSERT macros leave a function with a plain return.
        const char* source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        // Declared before the read and kept until the function returns, so it covers the whole
        // directory read.
        fiTestSystem files;
        dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/network/Filters");
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(
            dbTypeManager::Instance(), folder, (std::string(source) + "/data/databases/global/network/Filters").c_str(),
            false));
    }

    void Enter(const std::vector<mmDebriefResultRow>& rows, int32_t mode)
    {
        // Callers pass temporary lists, while the screen is given an address. Copying into the
        // fixture keeps the rows alive for as long as the screen may look at them.
        m_rows = rows;
        // The source and the mode must be set before registering: registering is what ranks the
        // rows and builds the tables, and tests read those directly after Enter.
        m_screen.SetRowSource(&m_rows, mode);
        m_screen.RegisterScriptFunctions(4044);
    }

    // Runs a script function the way a movie reaches it: looked up by name among the global
    // methods, then invoked through its native callback with an argument list and a call context.
    // An unregistered name fails the test and gives a null operand instead of following a null
    // method.
    pdrOperand Call(const char* name, const std::vector<pdrOperand>& arguments = {})
    {
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        EXPECT_NE(method.GetMethod(), nullptr) << name;
        if (method.GetMethod() == nullptr)
            return pdrOperand();
        pdrArgumentList list;
        for (const pdrOperand& argument : arguments)
            list.Append(argument);
        pdrOperand result;
        pdrCallContext& context = *m_machine.GetCurrentContext();
        // The context writes the answer into the local result. A function that sets no answer
        // therefore leaves a null operand, which is how the tests recognise a call refused for its
        // argument count.
        context.Begin(&result, nullptr, nullptr, pdrOperand());
        // True is expected of refused calls too: a wrong argument count is reported through the
        // error callback, and an unknown filter through a false answer, not through this return
        // value.
        EXPECT_TRUE(method.GetMethod()->GetFreeCallback()(list, context)) << name;
        return result;
    }

    // Null when the game database has no such table; the tests use that to show that leaving the
    // screen took its tables away.
    static fwTable* Table(const char* name)
    {
        return fwDatabaseSet_GameDatabase()->FindTable(name);
    }
    // One column of every record, in order.
    static std::vector<std::string> Column(const char* table, const char* column)
    {
        // A missing table gives the same empty list as a table without records. A test that must
        // tell them apart checks Table for null first, as the one for missing filters does.
        std::vector<std::string> values;
        fwTable* found = Table(table);
        if (found == nullptr)
            return values;
        // The index runs over record positions, and some of them may hold no valid record, so
        // those are skipped before a field is read.
        for (uint32_t i = 0; i < found->GetRecordCount(); ++i)
            if (found->IsRecordValid(i))
                values.emplace_back(found->GetRecordAt(i).GetText(column));
        return values;
    }
    // The option chosen for the filter in "FilterOptionsTable".
    static void Choose(const char* filter, const char* value)
    {
        // This only writes the choice into the option row. The statistics table follows when
        // "filterResultsTable" or ApplyFilters runs, so a test can set several choices and apply
        // them together.
        fwTable* options = Table(mmDebriefScreen::kFilterOptionsTable);
        ASSERT_NE(options, nullptr);
        for (uint32_t i = 0; i < options->GetRecordCount(); ++i)
        {
            // An option row names its filter in "EnumTableName" and holds the chosen value in
            // "Enum". The first row of that name is changed; running past the last row without a
            // match fails the test.
            fwRecordItem record = options->GetRecordAt(i);
            if (std::string(record.GetText("EnumTableName")) == filter)
            {
                record.SetFieldFromString("Enum", value);
                return;
            }
        }
        ADD_FAILURE() << "no option row for " << filter;
    }

    pdrVirtualMachine m_machine{nullptr, 32, 4, 4};
    mmDebriefScreen m_screen;
    // Members are destroyed in reverse order, so these rows go before m_screen does. TearDown has
    // already left the screen by then.
    std::vector<mmDebriefResultRow> m_rows;
};

// (Kills, Deaths) (5, 1), (5, 2), (3, 0), (8, 0): most kills first, else fewest deaths first in the
// survivor modes; assists break what is left.
TEST_F(DebriefScreenTest, TheRankingFollowsTheGameMode)
{
    const std::vector<mmDebriefResultRow> rows = {Row("A", 0, 5, 1), Row("B", 1, 5, 2), Row("C", 2, 3, 0),
                                                  Row("D", 3, 8, 0)};
    struct Case
    {
        int32_t mode;
        std::vector<std::string> order;
    };
    // By kills the order is D 8, A 5, B 5, C 3, with A before B on 1 death against 2. By deaths it
    // is D 0, C 0, A 1, B 2, with D before C on 8 kills against 3. Each order thus also tests its
    // tie-break.
    const Case cases[] = {{0, {"D", "A", "B", "C"}}, {1, {"D", "A", "B", "C"}}, {4, {"D", "A", "B", "C"}},
                          {2, {"D", "C", "A", "B"}}, {3, {"D", "C", "A", "B"}}};
    for (const Case& c : cases)
    {
        // SortRows works in place, so each mode starts from a fresh copy; otherwise a mode would
        // be handed the order left by the one before it.
        std::vector<mmDebriefResultRow> sorted = rows;
        mmDebriefScreen::SortRows(sorted, c.mode);
        std::vector<std::string> names;
        for (const mmDebriefResultRow& row : sorted)
            names.emplace_back(row.name.c_str());
        EXPECT_EQ(names, c.order) << "mode " << c.mode;
    }
    // Kills and deaths are equal here, so 3 assists against 1 decide. The row with fewer comes
    // first in the input, so leaving the order untouched would fail.
    std::vector<mmDebriefResultRow> tied = {Row("few", 0, 4, 1, 1, 1), Row("many", 1, 4, 1, 1, 3)};
    mmDebriefScreen::SortRows(tied, 0);
    EXPECT_STREQ(tied[0].name.c_str(), "many");

    // Entered, the statistics table numbers the ranked rows from 1.
    LoadFilters();
    // Mode 2 ranks by deaths, giving D, C, A, B. Their slots are 3, 2, 0, 1, so the ids below show
    // that whole rows moved and not just the names.
    Enter(rows, 2);
    EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "GamerTag"), (std::vector<std::string>{"D", "C", "A", "B"}));
    EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "Position"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "PlayerID"),
              (std::vector<std::string>{"700003", "700002", "700000", "700001"}));
}

TEST_F(DebriefScreenTest, TheBestPlayersAreAtMostThree)
{
    LoadFilters();
    struct Case
    {
        int32_t players;
        size_t rows;
    };
    // The counts lie on both sides of the limit: 2 and 3 players all appear, while 4 and 5 are cut
    // to three. With no players the list is empty, and the check of the first name is skipped.
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{5, 3}})
    {
        std::vector<mmDebriefResultRow> rows;
        // Kills fall from 10 by one for each player, so P0 leads whatever the count and is the
        // name expected in front.
        for (int32_t i = 0; i < c.players; ++i)
            rows.push_back(Row(("P" + std::to_string(i)).c_str(), uint8_t(i), 10 - i, 0));
        Enter(rows, 0);
        EXPECT_EQ(Column(mmDebriefScreen::kBestPlayersTable, "PlayerName").size(), c.rows) << c.players;
        if (c.players > 0)
        {
            EXPECT_EQ(Column(mmDebriefScreen::kBestPlayersTable, "PlayerName").front(), "P0");
        }
        // Left inside the loop so that the next count starts without tables; the null check proves
        // that the table of this round did not survive.
        m_screen.UnregisterScriptFunctions(4044);
        EXPECT_EQ(Table(mmDebriefScreen::kBestPlayersTable), nullptr);
    }
}

// The team filter with value 1 leaves team 1, numbered from 1; -1 shows every row. Kills (at least)
// and deaths (at most) keep the values equal to theirs; the filters combine.
TEST_F(DebriefScreenTest, TheFiltersNarrowTheStatisticsTable)
{
    LoadFilters();
    // Mode 1 ranks by kills, 12, 10, 5, 4, so the unfiltered order is A, B, C, D. The expected
    // lists below keep that order and drop the rows a filter hides.
    Enter({Row("A", 0, 12, 3, 1), Row("B", 1, 10, 5, 2), Row("C", 2, 5, 6, 1), Row("D", 3, 4, 1, 2)}, 1);
    EXPECT_EQ(Column(mmDebriefScreen::kFilterOptionsTable, "EnumTableName"),
              (std::vector<std::string>{"IDS_filter_team", "IDS_filter_kills", "IDS_filter_deaths"}));
    EXPECT_EQ(Column(mmDebriefScreen::kFilterOptionsTable, "Enum"), (std::vector<std::string>{"-1", "-1", "-1"}));
    // Each filter's options stand in a table named after the filter. For the team these are -1 for
    // no restriction, then 1 and 2.
    EXPECT_EQ(Column("IDS_filter_team", "Enum"), (std::vector<std::string>{"-1", "1", "2"}));

    struct Case
    {
        const char* team;
        const char* kills;
        const char* deaths;
        std::vector<std::string> shown;
    };
    // Kills 10 keeps A with 12 and B with exactly 10. Deaths 5 keeps A 3, B 5 and D 1 and drops C
    // with 6. Combined, team 1 leaves A and C; C passes the kills at exactly 5 but fails on 6
    // deaths, so A remains.
    const Case cases[] = {
        {"1", "-1", "-1", {"A", "C"}},
        {"-1", "-1", "-1", {"A", "B", "C", "D"}},
        {"2", "-1", "-1", {"B", "D"}},
        {"-1", "10", "-1", {"A", "B"}},
        {"-1", "-1", "5", {"A", "B", "D"}},
        {"1", "5", "5", {"A"}},
    };
    for (const Case& c : cases)
    {
        // All three choices are written for each case, because a choice stays in the option table
        // and would otherwise carry over from the case before.
        Choose("IDS_filter_team", c.team);
        Choose("IDS_filter_kills", c.kills);
        Choose("IDS_filter_deaths", c.deaths);
        // Put back to "0" each time, so that the "1" found afterwards must come from this call and
        // not from an earlier round.
        fwMetaValues::GetInstance()->SetMetaValue("ngPageUpdated", "0");
        Call("filterResultsTable");
        const std::vector<std::string> shown = Column(mmDebriefScreen::kStatsTable, "GamerTag");
        EXPECT_EQ(shown, c.shown) << c.team << " " << c.kills << " " << c.deaths;
        std::vector<std::string> positions;
        // Positions count the shown rows, not the ranking as a whole: with team 2 chosen, B and D
        // are numbered 1 and 2 although they rank second and fourth.
        for (size_t i = 0; i < shown.size(); ++i)
            positions.push_back(std::to_string(i + 1));
        EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "Position"), positions);
        EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("ngPageUpdated"), "1");
    }
}

// Deathmatch and survivor have no teams: no team filter is offered there.
TEST_F(DebriefScreenTest, TheTeamFilterIsOfferedInTeamGamesOnly)
{
    LoadFilters();
    for (int32_t mode = 0; mode <= 6; ++mode)
    {
        Enter({Row("A", 0, 1, 1)}, mode);
        const std::vector<std::string> shown = Column(mmDebriefScreen::kFilterOptionsTable, "EnumTableName");
        // The modes here are 0 and 2. The win status test has a wider set, 0, 2 and 4, judged by
        // player, so mode 4 offers the team filter and yet has a winning player.
        const bool teamless = mode == 0 || mode == 2;
        EXPECT_EQ(shown.size(), teamless ? 2u : 3u) << mode;
        EXPECT_EQ(shown.front(), teamless ? "IDS_filter_kills" : "IDS_filter_team") << mode;
        // The option rows are numbered from 0 without a gap when the team filter is left out, so
        // the last ID is 1 with two filters and 2 with three.
        EXPECT_EQ(Column(mmDebriefScreen::kFilterOptionsTable, "ID").back(), teamless ? "1" : "2") << mode;
        m_screen.UnregisterScriptFunctions(4044);
    }
}

// "filterIncrementTable" and "filterDecrementTable" wrap and answer the chosen value; the choice
// stays in the data for the next debrief. A name no filter has is refused.
TEST_F(DebriefScreenTest, SteppingAFilterWrapsAndUnknownNamesAreRefused)
{
    LoadFilters();
    Enter({Row("A", 0, 1, 1)}, 1);
    struct Step
    {
        const char* function;
        const char* value;
    };
    // The options are -1, 1, 2 and the start is -1. Stepping up gives 1, 2 and wraps to -1;
    // stepping down from there wraps to 2 and then reaches 1, the value the next entry must find.
    const Step steps[] = {{"filterIncrementTable", "1"}, {"filterIncrementTable", "2"},
                          {"filterIncrementTable", "-1"}, {"filterDecrementTable", "2"},
                          {"filterDecrementTable", "1"}};
    for (const Step& step : steps)
    {
        const pdrOperand result = Call(step.function, {pdrOperand("IDS_filter_team")});
        // The type of the answer matters to a caller: a step that worked gives the value as a
        // string, a refused one gives a bool that is false.
        ASSERT_EQ(result.GetType(), uint32_t(pdrType_String)) << step.function;
        EXPECT_STREQ(result.GetString(), step.value) << step.function;
    }
    m_screen.UnregisterScriptFunctions(4044);
    Enter({Row("A", 0, 1, 1)}, 1);
    EXPECT_EQ(Column(mmDebriefScreen::kFilterOptionsTable, "Enum").front(), "1");

    twLogCapture log;
    // Cleared to show that an unknown name is not a script error: it goes to the log and the false
    // answer, and the error list stays empty.
    g_errors.clear();
    const pdrOperand refused = Call("filterIncrementTable", {pdrOperand("IDS_no_such_filter")});
    EXPECT_EQ(refused.GetType(), uint32_t(pdrType_Bool));
    EXPECT_FALSE(refused.GetBool());
    EXPECT_TRUE(g_errors.empty());
    EXPECT_NE(log.Text().find("no filter named 'IDS_no_such_filter'"), std::string::npos);

    // An option row naming no filter is left out; the others still apply.
    Choose("IDS_filter_team", "2");
    fwRecordItem stray = Table(mmDebriefScreen::kFilterOptionsTable)->AddRecord();
    stray.SetFieldFromString("ID", "9");
    stray.SetFieldFromString("Label", "stray");
    stray.SetFieldFromString("EnumTableName", "IDS_no_such_filter");
    stray.SetFieldFromString("Enum", "3");
    // The answer is false because of the stray row, yet the choice of team 2 still takes effect.
    // The one player is in team 1, so the table empties and the hidden players hold 700000.
    const pdrOperand applied = Call("filterResultsTable");
    EXPECT_EQ(applied.GetType(), uint32_t(pdrType_Bool));
    EXPECT_FALSE(applied.GetBool());
    EXPECT_NE(log.Text().find("the filter option 'IDS_no_such_filter' names no filter"), std::string::npos);
    EXPECT_TRUE(Column(mmDebriefScreen::kStatsTable, "GamerTag").empty());
    EXPECT_EQ(m_screen.GetHiddenPlayers(), (std::vector<int32_t>{700000}));

    // A filter whose statistic is no column of the table is refused in the same way.
    dbNamedObject* data = dbObjectManager::Instance()->FindObjectByPath("global/network/Filters/DebriefScreenFilters");
    ASSERT_NE(data, nullptr);
    // This changes the loaded filter object itself, not a row of the option table. TearDown
    // deletes the object, so later tests read the set anew.
    static_cast<mmFilterEntries*>(data)->Filters[1].StatToFilter = FilterOptionsEnum(40);
    // The stray row now names a filter that exists, so the false answer below cannot come from an
    // unknown name.
    stray.SetFieldFromString("EnumTableName", "IDS_filter_team");
    Choose("IDS_filter_kills", "5");
    EXPECT_FALSE(m_screen.ApplyFilters());
    EXPECT_EQ(m_screen.GetHiddenPlayers(), (std::vector<int32_t>{700000}));
}

// The states: 0 the best players, 1 the statistics, 2 none; asking the state it is in builds
// nothing.
TEST_F(DebriefScreenTest, TheStatesAndTheirTables)
{
    LoadFilters();
    Enter({Row("A", 0, 3, 1), Row("B", 1, 2, 1)}, 0);
    // Entering does not choose a table: the state is 2, with an empty table name, until the first
    // Update moves the screen to the best players.
    EXPECT_EQ(Call("getState").GetUInt(), 2u);
    EXPECT_STREQ(Call("getCurrentTableForState").GetString(), "");
    m_screen.Update(0.1f);
    EXPECT_EQ(Call("getState").GetUInt(), 0u);
    EXPECT_STREQ(Call("getCurrentTableForState").GetString(), "DebriefBestPlayersTable");

    // The answer is an unsigned 0, not the state that was reached; the new state shows in the
    // table name asked for next.
    const pdrOperand answer = Call("setState", {pdrOperand(int32_t(1))});
    EXPECT_EQ(answer.GetType(), uint32_t(pdrType_UInt32));
    EXPECT_EQ(answer.GetUInt(), 0u);
    EXPECT_STREQ(Call("getCurrentTableForState").GetString(), "DebriefStatsTable");
    // A mark in the table stays: the second request does not build it again.
    fwRecordItem mark = Table(mmDebriefScreen::kStatsTable)->AddRecord();
    // The mark is a record the screen knows nothing about, so building the table again would lose
    // it.
    mark.SetFieldFromString("GamerTag", "mark");
    // The state is given as a float here and as an integer above; both kinds of number are
    // accepted.
    Call("setState", {pdrOperand(1.0f)});
    EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "GamerTag"), (std::vector<std::string>{"A", "B", "mark"}));

    // A wrong count does nothing and leaves the result unset.
    g_errors.clear();
    // One call has too few arguments and the other too many. Each adds one message to g_errors, in
    // call order, and the state stays at 1.
    EXPECT_TRUE(Call("setState").IsNull());
    EXPECT_TRUE(Call("getState", {pdrOperand(int32_t(0))}).IsNull());
    ASSERT_EQ(g_errors.size(), 2u);
    EXPECT_NE(g_errors[0].find("Expected 1 parameter(s), received 0"), std::string::npos);
    EXPECT_NE(g_errors[1].find("Expected 0 parameter(s), received 1"), std::string::npos);
    EXPECT_EQ(m_screen.GetState(), 1);

    // The exit to the online menu is remembered until the screen is left.
    EXPECT_FALSE(m_screen.IsExitRequested());
    Call("exitToPlayOnline");
    EXPECT_TRUE(m_screen.IsExitRequested());
    m_screen.Update(0.1f);
    EXPECT_TRUE(m_screen.IsExitRequested());

    // Leaving removes the functions and the tables, the filters' option tables with them.
    m_screen.UnregisterScriptFunctions(4044);
    // Leaving also forgets the exit request, so the next debrief does not start with one pending.
    EXPECT_FALSE(m_screen.IsExitRequested());
    for (const char* name : {"getState", "setState", "filterResultsTable", "getMissionWinStatus"})
        EXPECT_TRUE(qlnFindGlobalMethod(pdrOperand(name)).IsNull()) << name;
    for (const char* name : {"DebriefStatsTable", "FilterOptionsTable", "IDS_filter_team", "IDS_filter_kills"})
        EXPECT_EQ(Table(name), nullptr) << name;
    EXPECT_EQ(mmDebriefScreen::GetCurrent(), nullptr);
}

// Without the filter folder, or without the set in it, the error is logged and the option table is
// empty; the statistics table is still shown.
TEST_F(DebriefScreenTest, MissingFiltersLeaveNoOptionRows)
{
    twLogCapture log;
    // LoadFilters is left out, so the folder itself is missing. The table of options still exists,
    // which is why it is tested for null before its rows are counted.
    Enter({Row("A", 0, 1, 1)}, 1);
    EXPECT_NE(log.Text().find("global/network/Filters database folder not found."), std::string::npos);
    ASSERT_NE(Table(mmDebriefScreen::kFilterOptionsTable), nullptr);
    EXPECT_TRUE(Column(mmDebriefScreen::kFilterOptionsTable, "ID").empty());
    EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "GamerTag"), (std::vector<std::string>{"A"}));
    // With no option rows there is nothing to refuse, so applying succeeds and the player stays
    // shown.
    EXPECT_TRUE(m_screen.ApplyFilters());
    m_screen.UnregisterScriptFunctions(4044);

    // The folder now exists but is empty, which takes the other path: the folder is found and the
    // set inside it is not, with a different message.
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/network/Filters");
    Enter({Row("A", 0, 1, 1)}, 1);
    EXPECT_NE(log.Text().find("No FilterEntry found in database"), std::string::npos);
    EXPECT_TRUE(Column(mmDebriefScreen::kFilterOptionsTable, "ID").empty());
}
// Who won: in the modes without teams (0, 2, 4) the winning player against the local player, in
// the others the victorious team against the local team; -1 past the seven modes.
TEST_F(DebriefScreenTest, TheWinStatusFollowsTheGameMode)
{
    meGameState::CreateInstance();
    // The destructor runs on whichever way the test body ends, so the game state does not outlive
    // this test. It runs before TearDown.
    struct Destroyed
    {
        ~Destroyed() { meGameState::DestroyInstance(); }
    } destroyed;
    struct Case
    {
        int32_t mode;
        uint8_t winningPlayer;
        int32_t winningTeam;
        int32_t status;
    };
    // The local player is network player 3 of team 2.
    const Case cases[] = {
        {0, 3, 1, 1}, {0, 5, 2, 0}, {2, 3, 4, 1}, {4, 16, 2, 0}, {1, 5, 2, 1}, {3, 3, 1, 0},
        {5, 0, 2, 1}, {6, 3, 4, 0}, {7, 3, 2, -1},
    };
    // Several cases set the unused value to mislead. Mode 0 with winner 5 and team 2 is lost
    // although the team matches; mode 3 with winner 3 and team 1 is lost although the player
    // matches. Mode 7 gives -1 although both match.
    for (const Case& c : cases)
    {
        meGameState::GetInstance()->winningPlayer = c.winningPlayer;
        meGameState::GetInstance()->winningTeam = c.winningTeam;
        // The last two arguments are the local player and team that the winner is compared with.
        // They are set before registering, and the same pair serves every case.
        m_screen.SetRowSource(&m_rows, c.mode, 3, 2);
        m_screen.RegisterScriptFunctions(4044);
        const pdrOperand status = Call("getMissionWinStatus");
        EXPECT_EQ(status.GetType(), uint32_t(pdrType_Int32));
        EXPECT_EQ(status.GetInt(), c.status) << c.mode << " " << int32_t(c.winningPlayer) << " " << c.winningTeam;
        // The victorious team is answered as stored in every mode, also where the winner is judged
        // by player and for mode 7.
        EXPECT_EQ(Call("getVictoriousTeamID").GetInt(), c.winningTeam);
        m_screen.UnregisterScriptFunctions(4044);
    }
    // Without a mission of that name the place and date are empty texts.
    m_screen.RegisterScriptFunctions(4044);
    EXPECT_STREQ(Call("getMissionPlace").GetString(), "");
    EXPECT_STREQ(Call("getMissionDate").GetString(), "");
}
// After a network match the place and date are the network mission's, from its record in the
// game data ("global/metagame/missions", each map's mission), in words in each language the
// front end holds: before, the network missions had no record and both lines stayed blank.
TEST_F(DebriefScreenTest, TheNetworkMissionsGiveTheirPlaceAndDateInEveryLanguage)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fiTestSystem files;
    dbTypeManager* types = dbTypeManager::Instance();
    types->SetObjectManager(dbObjectManager::Instance());
    types->ResolveAll();
    dbFolder* missions = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/metagame/missions");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, missions,
                                                (std::string(source) + "/data/databases/global/metagame/missions").c_str(),
                                                false));
    meGameState::CreateInstance();
    crStringTableManager::CreateInstance();
    crStringTableManager::GetInstance()->SetFolder(dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("stringtables"));
    // The missions are deleted here because they lie outside "global/network", the one folder
    // TearDown clears, and the object manager keeps them after the test.
    struct Destroyed
    {
        dbFolder* missions;
        ~Destroyed()
        {
            crStringTableManager::DestroyInstance();
            meGameState::DestroyInstance();
            missions->DeleteObjects();
        }
    } destroyed{missions};
    for (const char* language : {"english", "german"})
    {
        SCOPED_TRACE(language);
        const std::string path =
            std::string(source) + "/data/wads/feglobal/feglobal/stringtables/" + language + "/frontend.csv";
        const std::string text = twReadFile(path);
        auto* table = new crStringTable();
        ASSERT_TRUE(crStringTable_ReadText(table, path.c_str(), text.c_str(), text.size())) << path;
        table->SetName("frontend");
        // Both languages use the table name "frontend", so the previous language's table has to go
        // before the next is added. In the first round there is none to remove.
        crStringTableManager::GetInstance()->RemoveTable("frontend");
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
        m_screen.RegisterScriptFunctions(4024);
        for (const char* mission : {"mp_london", "mp_dover", "mp_alps", "mp_berlin", "network_dogfight", "mp_demo_dogfight",
                                     "network_conquest"})
        {
            SCOPED_TRACE(mission);
            // Asserted because the record is dereferenced below for its name.
            ASSERT_NE(meMissionInfo::Find(mission), nullptr);
            // The screen stays registered while the mission changes, so the functions must look up
            // the current name at each call and not keep what they found on entering.
            meGameState::GetInstance()->SetMissionName(mission);
            // Copied into a string at once: the operand returned by Call lives only to the end of
            // this statement, and the text is needed after it.
            const std::string place = Call("getMissionPlace").GetString();
            const std::string date = Call("getMissionDate").GetString();
            EXPECT_FALSE(place.empty());
            EXPECT_FALSE(date.empty());
            EXPECT_EQ(place, coLocalisedStrings_GetString(meMissionInfo::Find(mission)->MissionName.c_str()).c_str());
        }
        // The mission is still the last of the inner loop, "network_conquest", so this checks the
        // exact words of its date, while the loop checks only that a date is there.
        EXPECT_EQ(std::string(Call("getMissionDate").GetString()), std::string(language) == "german" ? "Sommer 1940" : "Summer 1940");
        m_screen.UnregisterScriptFunctions(4044);
    }
}

// Without given rows the screen reads the active network players (name, slot, UI id, team), and
// follows a player's new name while it is current; inactive players have no row.
TEST_F(DebriefScreenTest, RowsComeFromTheNetworkPlayersAndFollowTheirNames)
{
    LoadFilters();
    // The registrar is set up before the network system starts and shut down after the system has
    // been, as the guard below does.
    ngMarshallingRegistrar::Initialise();
    auto system = std::make_unique<ngSystem>();
    system->Start(16, 15);
    system->PollStartup();
    system->GetPropertyManager()->AddPlayerProperty(ngPropertyDefinition("Team", ngPropertyKind_Integer));
    system->SetActiveLobby(system->GetLanLobby());
    // Declared after the owning pointer, so its destructor runs first and still finds a live
    // system: the lobby is cleared, then the transport, the system and the registrar are shut
    // down.
    struct Stopped
    {
        ngSystem* system;
        ~Stopped()
        {
            system->SetActiveLobby(nullptr);
            system->GetTransport()->Shutdown();
            system->Shutdown();
            ngMarshallingRegistrar::Shutdown();
        }
    } stopped{system.get()};
    ngPlayerManager& players = *system->GetPlayerManager();
    const char* names[] = {"Ayla", "Bruno", "Cato"};
    for (int32_t i = 0; i < 3; ++i)
    {
        const ngPlayerIndex index = players.AddPlayer(ngPlayer::NoLocalIndex, 100 + uint64_t(i), 1, names[i]);
        ngPlayer* player = players.GetPlayer(index);
        ASSERT_NE(player, nullptr);
        // The teams alternate 1, 2, 1. With the middle player inactive, the two rows that remain
        // are both team 1, as expected below.
        if (ngPropertyValue* team = player->m_properties.FindValue("Team"))
            team->SetFromInt(i % 2 + 1);
    }
    // Switching off the middle player shows that rows keep their own slot: the ids are 700000 and
    // 700002, not two numbers in a row.
    players.GetPlayer(1)->m_active = false;

    // A null source selects the network players instead of given rows.
    m_screen.SetRowSource(nullptr, 1);
    m_screen.RegisterScriptFunctions(4044);
    ASSERT_EQ(m_screen.GetRows().size(), 2u);
    EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "PlayerID"), (std::vector<std::string>{"700000", "700002"}));
    EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "Team"), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(Column(mmDebriefScreen::kStatsTable, "Kills"), (std::vector<std::string>{"0", "0"}));

    // The name changes on the network player, not in the screen's rows, so the screen has to fetch
    // it when told that slot 2 was updated. The slot is handed over by address.
    players.GetPlayer(2)->m_name = "Cato the Elder";
    uint8_t slot = 2;
    m_screen.Update(0.0f);
    m_screen.OnPlayerUpdated(&slot);
    EXPECT_EQ(Column(mmDebriefScreen::kBestPlayersTable, "PlayerName"),
              (std::vector<std::string>{"Ayla", "Cato the Elder"}));
    // A slot without a row changes nothing.
    slot = 1;
    m_screen.OnPlayerUpdated(&slot);
    EXPECT_EQ(m_screen.GetRows().size(), 2u);
    m_screen.UnregisterScriptFunctions(4044);
}
} // namespace

namespace
{
// At namespace scope, so that the clock lambda can read it without a capture while the test moves
// the time by hand.
double s_debriefNow = 0.0;
} // namespace

// A second after "exitToPlayOnline" the focus object draws nothing (the loading animation shows);
// leaving draws the movie again.
TEST_F(DebriefScreenTest, ASecondAfterTheExitTheMovieHides)
{
    mmDebriefScreen::SetClock([] { return s_debriefNow; });
    muloQuillaneFocusObject focus(nullptr, "", 640.0f, 360.0f);
    // The screen is a fixture member and outlives this local focus object, so the pointer is taken
    // back before the test ends; TearDown may still use the screen.
    m_screen.focusObject = &focus;
    Enter({Row("A", 0, 1, 0)}, 1);
    s_debriefNow = 50.0;
    Call("exitToPlayOnline");
    // The limit itself still draws the movie: at 50.0, 50.5 and 51.0, exactly one second after the
    // exit, nothing changes. The step to 51.25 is past it and hides the movie.
    for (const double after : {0.0, 0.5, 1.0})
    {
        s_debriefNow = 50.0 + after;
        m_screen.Update(0.0f);
        EXPECT_EQ(focus.GetRenderMode(), muloQuillaneFocusObject::Render_Movie) << after;
    }
    s_debriefNow = 51.25;
    m_screen.Update(0.0f);
    EXPECT_EQ(focus.GetRenderMode(), muloQuillaneFocusObject::Render_Nothing);
    m_screen.UnregisterScriptFunctions(4005);
    EXPECT_EQ(focus.GetRenderMode(), muloQuillaneFocusObject::Render_Movie);
    m_screen.focusObject = nullptr;
    // The clock is set on the class and not on this screen, so it is reset here to keep the
    // hand-moved time out of later tests.
    mmDebriefScreen::SetClock(nullptr);
}


// The game data's debrief screen serves the debriefing page with its movie, which shows in words
// who won, the best players, and on Right the statistics table; Down steps the team filter, which
// narrows the table to the Allies at once, Tab moves to the kills filter.
TEST(DebriefScreenMovie, TheResultsShowInWordsAndTheTeamFilterNarrowsThem)
{
    // A plain test without the fixture: none of its singletons exist here, so they are created
    // below and destroyed by hand at the end.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    {
        const std::string record =
            twReadFile(std::string(source) + "/data/databases/global/ui/network/screens/DebriefScreen.db.xml");
        EXPECT_NE(record.find("name=\"DebriefScreen\""), std::string::npos);
        EXPECT_NE(record.find("type=\"mmDebriefScreen\""), std::string::npos);
        EXPECT_NE(record.find("\"GameDebriefing\""), std::string::npos);
        EXPECT_NE(record.find("\"frontend/mp_debrief.qla\""), std::string::npos);
        // The wait screen no longer claims the debriefing page (the first screen naming a page serves it).
        const std::string wait =
            twReadFile(std::string(source) + "/data/databases/global/ui/network/screens/WaitScreen.db.xml");
        EXPECT_EQ(wait.find("GameDebriefing"), std::string::npos);
    }
    // The English tables, for the movie's look-ups and the screen's own (labels, options).
    mmMovieTexts().clear();
    crStringTableManager::CreateInstance();
    crStringTableManager::GetInstance()->SetFolder(
        dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("stringtables"));
    for (const char* file : {"frontend.csv", "networkerrors.w32.csv"})
    {
        const std::string path = std::string(source) + "/data/wads/feglobal/feglobal/stringtables/english/" + file;
        const std::string text = twReadFile(path);
        auto* table = new crStringTable();
        ASSERT_TRUE(crStringTable_ReadText(table, path.c_str(), text.c_str(), text.size())) << path;
        // The texts go to two places: this list answers the movie's look-ups through
        // mmMovieLocalisedString, while the string table manager serves the screen's own labels
        // and options.
        for (size_t e = 0; e < table->GetEntryCount(); ++e)
            mmMovieTexts().emplace_back(table->GetEntry(e).key.c_str(), table->GetEntry(e).value.c_str());
        table->SetName(file);
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
    }
    const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/frontend/mp_debrief.qla.w32");
    ASSERT_FALSE(bytes.empty());

    // Started before the first global method is added. It takes the place of the fixture's
    // separate creation of the property pool and the global objects.
    ASSERT_TRUE(sgQuillane::Startup());
    fwDatabaseSet::CreateInstance();
    fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    fwMetaValues::CreateInstance();
    dbTypeManager::Instance()->ResolveAll();
    // A local object whose address is registered as a global method, so the method is removed
    // again before the function ends.
    pdrNativeMethod localised(nullptr, nullptr, &mmMovieLocalisedString);
    qlnAddGlobalMethod("getLocalisedString", pdrOperand(&localised));
    {
        fiTestSystem files;
        dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/network/Filters");
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(
            dbTypeManager::Instance(), folder, (std::string(source) + "/data/databases/global/network/Filters").c_str(),
            false));
    }
    meGameState::CreateInstance();
    // A team dogfight the local player's team (the Allies, 1) won.
    meGameState::GetInstance()->winningTeam = 1;
    {
        // Given out of order on purpose of the ranking: by kills it is wingleader 7, ace 5,
        // rearguard 4, tailgunner 2. The best three therefore leave out tailgunner, who appears
        // only in the statistics.
        const std::vector<mmDebriefResultRow> rows = {Row("tailgunner", 1, 2, 3, 2), Row("wingleader", 0, 7, 1, 1),
                                                      Row("rearguard", 2, 4, 2, 1), Row("ace", 3, 5, 0, 2)};
        mmDebriefScreen screen;
        // The local player is slot 0 of team 1, the same team as the winner set above, which gives
        // the "You won" of the title.
        screen.SetRowSource(&rows, 1, 0, 1);
        screen.RegisterScriptFunctions(4044);
        auto* movie = new qlnAnimation();
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "mp_debrief.qla.w32", *movie));
        qlnStage* stage = qlnInstanceManager::GetInstance()->CreateStage(
            movie, muloQuillaneSystem_MovieParameters(movie, 1280.0f, 720.0f));
        ASSERT_NE(stage, nullptr);
        // The screen is updated before the stage in each frame, so the movie's scripts see the
        // state and tables of the same frame. Each key press below is followed by two such frames
        // before the texts are read.
        auto frames = [&](int count) {
            for (int frame = 0; frame < count; ++frame)
            {
                screen.Update(1.0f / 30.0f);
                stage->Update();
            }
        };
        frames(4);
        const std::string title = "Debriefing  -  You won";
        const std::string help = "Left/Right Results     Enter Lobby     Escape Back";
        EXPECT_EQ(mmMovieShownTexts(*stage),
                  (std::vector<std::string>{title, "Best players", "1", "wingleader", "2", "ace", "3", "rearguard", help}));

        // Right: the statistics of all four, ranked by kills.
        stage->KeyPress(qlnKeyCode_Right);
        frames(2);
        EXPECT_EQ(screen.GetState(), int32_t(mmDebriefScreen::State_Statistics));
        const std::vector<std::string> heading = {"#", "Player", "Team", "Kills", "Deaths", "Assists"};
        // Builds the complete list of shown texts in order: title, column headings, the cells row
        // by row, the filter line and the help line. Comparing whole lists also catches a text
        // left over from the previous page.
        auto expected = [&](const std::vector<std::vector<std::string>>& table, const std::string& filter) {
            std::vector<std::string> texts = {title};
            texts.insert(texts.end(), heading.begin(), heading.end());
            for (const auto& row : table)
                texts.insert(texts.end(), row.begin(), row.end());
            texts.push_back(filter);
            texts.push_back("Left/Right Results     Tab/Up/Down Filter     Enter Lobby     Escape Back");
            return texts;
        };
        EXPECT_EQ(mmMovieShownTexts(*stage),
                  expected({{"1", "wingleader", "Allies", "7", "1", "0"},
                            {"2", "ace", "Axis", "5", "0", "0"},
                            {"3", "rearguard", "Allies", "4", "2", "0"},
                            {"4", "tailgunner", "Axis", "2", "3", "0"}},
                           "Team: Any"));

        // Down: the team filter's next option, the Allies only, numbered from 1.
        stage->KeyPress(qlnKeyCode_Down);
        frames(2);
        // The rearguard moves from position 3 to 2 because the table is numbered again after
        // filtering.
        EXPECT_EQ(mmMovieShownTexts(*stage),
                  expected({{"1", "wingleader", "Allies", "7", "1", "0"}, {"2", "rearguard", "Allies", "4", "2", "0"}},
                           "Team: Allies"));
        // Up twice: back past Any to the Axis (stepping wraps).
        for (int press = 0; press < 2; ++press)
        {
            // From Allies the first press gives Any and the second wraps to the last option, Axis.
            stage->KeyPress(qlnKeyCode_Up);
            frames(2);
        }
        EXPECT_EQ(mmMovieShownTexts(*stage),
                  expected({{"1", "ace", "Axis", "5", "0", "0"}, {"2", "tailgunner", "Axis", "2", "3", "0"}},
                           "Team: Axis"));
        // Tab: the kills filter, shown with its own choice; the team filter still applies.
        stage->KeyPress(qlnKeyCode_Tab);
        frames(2);
        const std::vector<std::string> shown = mmMovieShownTexts(*stage);
        // Guards the index below: the filter line is the last text but one, in front of the help
        // line.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown[shown.size() - 2], "Kills: Any");
        for (const std::string& text : shown)
            EXPECT_EQ(text.find('?'), std::string::npos) << "a key in no string table: " << text;
        // The stage was made from the movie, so it is released before the movie is deleted. The
        // screen is left after both, so its functions exist for as long as the movie might call
        // them.
        stage->Release();
        delete movie;
        screen.UnregisterScriptFunctions(4044);
    }
    meGameState::DestroyInstance();
    // The same clean-up as in the fixture's TearDown, needed because the filters read above stay
    // in the object manager.
    if (dbFolder* network = dbObjectManager::Instance()->GetRootFolder()->FindFolder("global/network"))
    {
        network->DeleteSubFolders();
        network->DeleteObjects();
    }
    qlnRemoveGlobalMethod("getLocalisedString");
    crStringTableManager::DestroyInstance();
    // The folder belongs to the object manager's tree and remains after the string table manager
    // is gone, so its contents are deleted separately.
    if (dbFolder* tables = dbObjectManager::Instance()->GetRootFolder()->FindFolder("stringtables"))
    {
        tables->DeleteSubFolders();
        tables->DeleteObjects();
    }
    // Reverse order of creation, with the system started first shut down last.
    fwMetaValues::DestroyInstance();
    fwRecordSetLinkerPool::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
    sgQuillane::Shutdown();
}
