// The leaderboard screen: the plane classes, the copy of the page's table per leaderboard and the
// table its movie shows, with its script functions as a movie calls them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Database/FW_DataDefinition.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "FrontEnd/FE_Leaderboards.h"
#include "MatchMaking/MM_LeaderboardScreen.h"
#include "MM_MovieTexts.h"
#include "NGUI_TestFlow.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Localisation/CR_StringTable.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "TW_TestSupport.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Sprite.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/UTL_LinearAllocator.h"
#include "kit/Core/Core.h"
#include "kit/Services/CVLobbyBinding.h"

namespace
{
// FormatFlyingTime, FlyingSecondsOfCell and GetPlaneClassKey are static, so they are tested
// without the fixture, its database or a screen object.
TEST(mmLeaderboardScreen, FlyingTimeIsMinutesAndSecondsOfTheRowsMinutes)
{
    struct Case
    {
        uint32_t seconds;
        const char* text;
    };
    // Minutes are not carried over into hours and get no leading zero, while seconds take two
    // digits. 3725 seconds are 62 minutes and 5 seconds, hence "62:05", and ten hours stay
    // "600:00".
    for (const Case& c : {Case{3725, "62:05"}, Case{0, "0:00"}, Case{59, "0:59"}, Case{60, "1:00"},
                          Case{36000, "600:00"}})
    {
        char text[32];
        mmLeaderboardScreen::FormatFlyingTime(c.seconds, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
    // The rows carry whole minutes: the cell's minutes are shown with zero seconds.
    struct Cell
    {
        const char* cell;
        uint32_t seconds;
    };
    // The fraction of a minute is dropped before the conversion, so "2.9" gives 2 * 60 = 120. Text
    // that is no number, a negative number and "nan" give 0. A huge value stops at the largest
    // whole minute whose seconds fit in 32 bits: 71582788 * 60 = 4294967280.
    for (const Cell& c : {Cell{"3", 180}, Cell{"62", 3720}, Cell{"3.00", 180}, Cell{"2.9", 120}, Cell{"0", 0},
                          Cell{"", 0}, Cell{"N\\A", 0}, Cell{"-3", 0}, Cell{"nan", 0}, Cell{"1e30", 4294967280u}})
        EXPECT_EQ(mmLeaderboardScreen::FlyingSecondsOfCell(c.cell), c.seconds) << c.cell;
    // A null cell counts as an empty one and gives 0.
    EXPECT_EQ(mmLeaderboardScreen::FlyingSecondsOfCell(nullptr), 0u);
    // Valid plane classes are 0 (the total) to 7. An index just outside either end gives a null
    // key, so a caller must test the result before using it as text.
    EXPECT_STREQ(mmLeaderboardScreen::GetPlaneClassKey(0), "IDS_total");
    EXPECT_STREQ(mmLeaderboardScreen::GetPlaneClassKey(7), "all_rocket_pack2");
    EXPECT_EQ(mmLeaderboardScreen::GetPlaneClassKey(8), nullptr);
    EXPECT_EQ(mmLeaderboardScreen::GetPlaneClassKey(-1), nullptr);
}

class LeaderboardScreenTest : public ::testing::Test
{
protected:
    // The source's cells of player p: class c's kills, deaths, assists and minutes are
    // 100c + 10p + 1 ... + 4.
    static constexpr uint32_t kSourceColumns = 37;

    void SetUp() override
    {
        // TearDown destroys these singletons in the reverse of this order. Keep the two lists
        // mirrored when one is added.
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        ngUiLeaderboardManager::CreateInstance();
        // The first argument is the leaderboard's id, which the tests pass to BuildTable. 12 lies
        // within 11 to 41, where the plane-class columns are filled, and 42 lies just past that
        // range.
        m_boards.push_back(std::make_unique<ngUiLeaderboard>(12, 112));
        m_boards.push_back(std::make_unique<ngUiLeaderboard>(42, 142));
        // The manager is handed plain pointers while m_boards keeps ownership, so the boards have
        // to outlive the manager. That is why TearDown clears m_boards after destroying it.
        for (auto& board : m_boards)
            ngUiLeaderboardManager::GetInstance()->AddLeaderboard(board.get());
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early but TearDown still runs, perhaps with the
        // screen still registered. Unregistering removes tables and global script methods, so it
        // has to happen while the database and the global objects exist.
        if (mmLeaderboardScreen::GetCurrent() == &m_screen)
            m_screen.UnregisterScriptFunctions(4044);
        ngUiLeaderboardManager::DestroyInstance();
        m_boards.clear();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }

    // The page's table as the network UI fills it, with columns columns.
    static fwTable* MakeSource(const char* page, uint32_t columns, int32_t players)
    {
        fwDatabase* database = fwDatabaseSet_GameDatabase();
        // Any table of this name is dropped first, so a page's table can be made again with other
        // columns or players.
        database->RemoveTable(page);
        fwDataDefinition definition;
        const char* first[] = {"ID", "ElementStatus", "Name", "Rank"};
        for (uint32_t i = 0; i < columns; ++i)
        {
            // Columns 4 to 35 are eight blocks of four, one per plane class, and column 36 is
            // "TotalKills", which makes the 37 of kSourceColumns. With fewer columns the later
            // blocks and "TotalKills" are missing altogether, which the short-row test relies on.
            std::string name = i < 4 ? first[i] : i == 36 ? "TotalKills" : "C" + std::to_string(i);
            definition.AddField(crString(name.c_str()), fwFieldType_String, 256, false, false, crString());
        }
        fwTable* table = database->CreateTable(crString(page), definition);
        for (int32_t p = 0; p < players; ++p)
        {
            fwRecordItem record = table->AddRecord();
            for (uint32_t i = 0; i < columns; ++i)
            {
                std::string cell;
                if (i == 0)
                    cell = std::to_string(p + 1);
                else if (i == 1)
                    cell = "0";
                else if (i == 2)
                    cell = "pilot" + std::to_string(p);
                else if (i == 3)
                    cell = std::to_string(p + 1);
                else if (i == 36)
                    cell = std::to_string(1000 + p);
                else
                {
                    // Column 16 belongs to class (16 - 4) / 4 = 3 and is the first of its block,
                    // so player 0 gets 300 + 0 + 0 + 1 = 301. Column 7 for player 1 is class 0's
                    // minutes: 0 + 10 + 3 + 1 = 14. No two cells of one row's blocks are equal, so
                    // a wrong column shows up in the comparison.
                    const uint32_t c = (i - 4) / 4;
                    cell = std::to_string(100 * c + 10 * uint32_t(p) + (i - 4) % 4 + 1);
                }
                record.SetFieldFromString(i, cell.c_str());
            }
        }
        return table;
    }

    // Runs a global script function without arguments, the way a movie would, by finding its
    // native method by name and invoking the callback directly. The tests read the function's
    // return value from the operand this gives back.
    pdrOperand Call(const char* name)
    {
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the next check leaves with a default operand.
        EXPECT_NE(method.GetMethod(), nullptr) << name;
        if (method.GetMethod() == nullptr)
            return pdrOperand();
        pdrArgumentList list;
        pdrOperand result;
        pdrCallContext& context = *m_machine.GetCurrentContext();
        // The callback has no return value of its own. It answers through the context, which
        // therefore has to be given the address of result before the call.
        context.Begin(&result, nullptr, nullptr, pdrOperand());
        method.GetMethod()->GetFreeCallback()(list, context);
        return result;
    }

    // Gives null when the game database has no table of that name. Tests use this to check that a
    // table was not built or was removed. ColumnNames and Record use the result directly, so the
    // table must exist before they are called.
    static fwTable* Table(const char* name)
    {
        return fwDatabaseSet_GameDatabase()->FindTable(name);
    }
    static std::vector<std::string> ColumnNames(const char* table)
    {
        std::vector<std::string> names;
        const fwDataDefinition& definition = Table(table)->GetDataDefinition();
        for (uint32_t i = 0; i < definition.GetFieldCount(); ++i)
            names.emplace_back(definition.GetField(i).m_name.c_str());
        return names;
    }
    // The cells are copied into strings, so the result stays valid when a later BuildTable
    // replaces the table.
    static std::vector<std::string> Record(const char* table, uint32_t index)
    {
        std::vector<std::string> cells;
        fwTable* found = Table(table);
        fwRecordItem record = found->GetRecordAt(index);
        for (uint32_t i = 0; i < found->GetDataDefinition().GetFieldCount(); ++i)
            cells.emplace_back(record.GetText(i));
        return cells;
    }

    // Supplies the call context that Call needs. No script is loaded into it.
    pdrVirtualMachine m_machine{nullptr, 32, 4, 4};
    std::vector<std::unique_ptr<ngUiLeaderboard>> m_boards;
    // As a fixture member, the screen is constructed before SetUp creates the singletons and
    // destroyed after TearDown has removed them. Its constructor and destructor must therefore not
    // depend on the database or the managers.
    mmLeaderboardScreen m_screen;
};

// Class 0 (the total) has eight columns; a plane class adds "TotalKills", and its kills, deaths,
// assists and time come from columns 4 + 4c to 7 + 4c of the copy.
TEST_F(LeaderboardScreenTest, ThePlaneClassChoosesTheColumns)
{
    MakeSource("Stats", kSourceColumns, 2);
    // One call makes two tables: the copy, named after the page and the leaderboard id
    // ("Stats12"), and kTable, derived from that copy for the current plane class.
    m_screen.BuildTable(ngUiPageID_Stats, 12);
    ASSERT_NE(Table("Stats12"), nullptr);
    EXPECT_EQ(ColumnNames(mmLeaderboardScreen::kTable),
              (std::vector<std::string>{"ID", "ElementStatus", "Name", "Rank", "Kills", "Deaths", "Assists", "TimeFlying"}));
    // Player 1's class 0 cells are 11, 12, 13 and 14. The first three are taken as they are, and
    // the 14 minutes become "14:00".
    EXPECT_EQ(Record(mmLeaderboardScreen::kTable, 1),
              (std::vector<std::string>{"2", "0", "pilot1", "2", "11", "12", "13", "14:00"}));

    // Each step forward adds one, so three steps from class 0 reach class 3, whose block starts at
    // column 4 + 4 * 3 = 16.
    for (int32_t step = 0; step < 3; ++step)
        m_screen.StepPlaneClass(true);
    ASSERT_EQ(m_screen.GetPlaneClass(), 3);
    m_screen.BuildTable(ngUiPageID_Stats, 12);
    EXPECT_EQ(ColumnNames(mmLeaderboardScreen::kTable),
              (std::vector<std::string>{"ID", "ElementStatus", "Name", "Rank", "TotalKills", "Kills", "Deaths",
                                        "Assists", "TimeFlying"}));
    // Column 16 of the copy holds class 3's kills.
    EXPECT_STREQ(Table("Stats12")->GetRecordAt(0).GetText(uint32_t(16)), "301");
    EXPECT_EQ(Record(mmLeaderboardScreen::kTable, 0),
              (std::vector<std::string>{"1", "0", "pilot0", "1", "1000", "301", "302", "303", "304:00"}));
}

// Leaderboards outside 11 to 41 fill only the first four columns; a row shorter than the columns
// leaves the missing cells empty.
TEST_F(LeaderboardScreenTest, OtherLeaderboardsAndShortRows)
{
    // 10 and 42 are the nearest ids outside the range on either side. The plane class is still 0,
    // so the table has eight columns, the last four of them empty although the source has values
    // for them.
    MakeSource("LeaderboardStats", kSourceColumns, 1);
    for (int32_t id : {10, 42})
    {
        m_screen.BuildTable(ngUiPageID_LeaderboardStats, id);
        EXPECT_EQ(Record(mmLeaderboardScreen::kTable, 0),
                  (std::vector<std::string>{"1", "0", "pilot0", "1", "", "", "", ""}))
            << id;
    }
    // With 18 columns the last index is 17. Stepping back from class 0 wraps to class 7, whose
    // block starts at column 4 + 4 * 7 = 32, so "TotalKills" and all four class cells are missing.
    // The flying time is then left empty too, not shown as "0:00".
    MakeSource("FriendsStats", 18, 1);
    m_screen.StepPlaneClass(false);
    ASSERT_EQ(m_screen.GetPlaneClass(), 7);
    m_screen.BuildTable(ngUiPageID_FriendsStats, 12);
    EXPECT_EQ(Record(mmLeaderboardScreen::kTable, 0),
              (std::vector<std::string>{"1", "0", "pilot0", "1", "", "", "", "", ""}));
    // No table for the page: nothing is built.
    fwDatabaseSet_GameDatabase()->RemoveTable(mmLeaderboardScreen::kTable);
    m_screen.BuildTable(ngUiPageID_ParticipantsStats, 12);
    EXPECT_EQ(Table(mmLeaderboardScreen::kTable), nullptr);
}

// The copy stays until the leaderboard's data is updated.
TEST_F(LeaderboardScreenTest, TheCopyIsTakenAgainWhenTheDataWasUpdated)
{
    fwTable* source = MakeSource("Stats", kSourceColumns, 1);
    m_screen.BuildTable(ngUiPageID_Stats, 12);
    // The row goes into the page's table after the copy was made. The second build still finds one
    // record, because it reuses "Stats12" and does not look at the source again.
    source->AddRecord().SetFieldFromString("Name", "late");
    // Set to "0" so that the "1" below can only come from the next build. It shows that the page
    // is marked as updated even when the copy is reused.
    fwMetaValues::GetInstance()->SetMetaValue("ngPageUpdated", "0");
    m_screen.BuildTable(ngUiPageID_Stats, 12);
    EXPECT_EQ(Table("Stats12")->GetRecordCount(), 1u);
    EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("ngPageUpdated"), "1");
    // m_boards[0] is leaderboard 12. Its flag makes the next build take a new copy, now with two
    // records, and that build also clears the flag, so one update causes one new copy.
    m_boards[0]->SetDataUpdated(true);
    m_screen.BuildTable(ngUiPageID_Stats, 12);
    EXPECT_EQ(Table("Stats12")->GetRecordCount(), 2u);
    EXPECT_FALSE(m_boards[0]->IsDataUpdated());
    EXPECT_EQ(Table(mmLeaderboardScreen::kTable)->GetRecordCount(), 2u);
}

// The plane-class buttons wrap; entering starts at class 0 with the eight class rows; "clearTable"
// empties every cell; leaving removes the tables and every leaderboard's copies.
TEST_F(LeaderboardScreenTest, TheScriptFunctions)
{
    m_screen.RegisterScriptFunctions(4044);
    EXPECT_EQ(mmLeaderboardScreen::GetCurrent(), &m_screen);
    ASSERT_NE(Table(mmLeaderboardScreen::kPlanePackTable), nullptr);
    EXPECT_EQ(Table(mmLeaderboardScreen::kPlanePackTable)->GetRecordCount(), 8u);
    EXPECT_STREQ(Table(mmLeaderboardScreen::kPlanePackTable)->GetRecordAt(3).GetText("Name"), "all_veteran_class_raf");
    EXPECT_EQ(Call("getCurrentPlanePackId").GetUInt(), 0u);
    // Both ends wrap: back from 0 gives 7, and forward from 7 gives 0.
    Call("prevPlanePack");
    EXPECT_EQ(Call("getCurrentPlanePackId").GetUInt(), 7u);
    Call("nextPlanePack");
    EXPECT_EQ(Call("getCurrentPlanePackId").GetUInt(), 0u);
    EXPECT_EQ(Call("getCurrentLeaderboardId").GetType(), uint32_t(pdrType_UInt32));

    // Two pages and two ids give three copies: "Stats12", "Stats42" and "FriendsStats12".
    // Unregistering has to remove them all, not just the copy of the last leaderboard shown.
    MakeSource("Stats", kSourceColumns, 2);
    m_screen.BuildTable(ngUiPageID_Stats, 12);
    m_screen.BuildTable(ngUiPageID_Stats, 42);
    MakeSource("FriendsStats", kSourceColumns, 1);
    m_screen.BuildTable(ngUiPageID_FriendsStats, 12);
    // The records stay and just their text is emptied, so record 0 can still be read afterwards.
    Call("clearTable");
    for (const std::string& cell : Record(mmLeaderboardScreen::kTable, 0))
        EXPECT_EQ(cell, "");

    m_screen.UnregisterScriptFunctions(4044);
    for (const char* name : {"LeaderboardTable", "PlanePackTable", "Stats12", "Stats42", "FriendsStats12"})
        EXPECT_EQ(Table(name), nullptr) << name;
    // The page's own table is the source and not one of the screen's tables, so leaving the screen
    // must not remove it.
    EXPECT_NE(Table("Stats"), nullptr);
    for (const char* name : {"nextPlanePack", "clearTable", "nextLeaderboard"})
        EXPECT_TRUE(qlnFindGlobalMethod(pdrOperand(name)).IsNull()) << name;
    EXPECT_EQ(mmLeaderboardScreen::GetCurrent(), nullptr);
}
// With the network UI on a statistics page: the table is built from the page's own table, and the
// leaderboard buttons do nothing while the network UI is busy.
TEST_F(LeaderboardScreenTest, TheNetworkUIsPageAndItsBusyState)
{
    ngUiManager::CreateInstance();
    auto* flow = new ngTestFlow;
    ngUiManager::GetInstance()->AdoptFlow(flow, false);
    // The destructor also runs when an ASSERT leaves the test early, and it runs before TearDown.
    // The network UI is thus shut down while the leaderboard manager and the database still exist.
    struct Destroyed
    {
        ~Destroyed()
        {
            ngUiManager::GetInstance()->Shutdown();
            ngUiManager::DestroyInstance();
        }
    } destroyed;
    flow->pageId = ngUiPageID_ParticipantsStats;
    // The manager has to take the flow's new page, and the page's table has to exist, before the
    // screen is registered, because registering builds the shown table at once.
    ngUiManager::GetInstance()->Update();
    MakeSource("ParticipantsStats", kSourceColumns, 3);

    m_screen.RegisterScriptFunctions(4044);
    ASSERT_NE(Table(mmLeaderboardScreen::kTable), nullptr);
    EXPECT_EQ(Table(mmLeaderboardScreen::kTable)->GetRecordCount(), 3u);
    // The copy's name ends in 0 here, although the board at index 0 was made with id 12.
    EXPECT_NE(Table("ParticipantsStats0"), nullptr);

    ngUiLeaderboardManager* leaderboards = ngUiLeaderboardManager::GetInstance();
    ASSERT_EQ(leaderboards->GetCurrentIndex(), 0);
    flow->busy = true;
    Call("nextLeaderboard");
    Call("prevLeaderboard");
    EXPECT_EQ(leaderboards->GetCurrentIndex(), 0);
    flow->busy = false;
    Call("nextLeaderboard");
    EXPECT_EQ(leaderboards->GetCurrentIndex(), 1);
    Call("prevLeaderboard");
    // The first step goes from index 1 back to 0 and the second wraps to the last of the two
    // boards, index 1.
    Call("prevLeaderboard");
    EXPECT_EQ(leaderboards->GetCurrentIndex(), 1);
    m_screen.UnregisterScriptFunctions(4044);
}
} // namespace

namespace
{
// A statistics page's table as the network UI fills it from the kit's rows: "ID", "ElementStatus",
// "Name", "Rank", then the 32 values of a row (the totals' four from column 4, "TotalKills" first,
// then each class's four); each player's first values given, the rest 0.
fwTable* MakeStatsPage(const char* page, const std::vector<std::pair<std::string, std::vector<int>>>& players)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    database->RemoveTable(page);
    fwDataDefinition definition;
    for (uint32_t i = 0; i < 36; ++i)
    {
        // Here "TotalKills" is column 4, the first of the totals, and there are 36 columns.
        // MakeSource has it as an extra column 36 instead.
        const char* first[] = {"ID", "ElementStatus", "Name", "Rank", "TotalKills"};
        const std::string name = i < 5 ? first[i] : "C" + std::to_string(i);
        definition.AddField(crString(name.c_str()), fwFieldType_String, 256, false, false, crString());
    }
    fwTable* table = database->CreateTable(crString(page), definition);
    for (size_t p = 0; p < players.size(); ++p)
    {
        fwRecordItem record = table->AddRecord();
        record.SetFieldFromString(uint32_t(0), std::to_string(p + 1).c_str());
        record.SetFieldFromString(uint32_t(1), "0");
        record.SetFieldFromString(uint32_t(2), players[p].first.c_str());
        record.SetFieldFromString(uint32_t(3), std::to_string(p + 1).c_str());
        for (uint32_t i = 4; i < 36; ++i)
        {
            // A player's list may be shorter than the 32 values. With eight given, columns 4 to 11
            // are filled, which are the blocks of classes 0 and 1, and the rest become "0".
            const size_t v = i - 4;
            record.SetFieldFromString(i, std::to_string(v < players[p].second.size() ? players[p].second[v] : 0).c_str());
        }
    }
    return table;
}

}  // namespace

// The game data's leaderboard screen serves the four statistics pages with its movie, which
// shows the rows of the page's table (the players' rows as the kit server's statistics give them,
// flying time in whole minutes) in words: the leaderboard's game mode and plane class, the
// headings, each player's name, kills, deaths, assists and flying time; Down shows the next plane
// class's block and Right the next leaderboard.
TEST(LeaderboardScreenMovie, TheStatisticsPagesShowTheirRowsInWords)
{
    // The test reads the game data from the source tree, so it fails at once when this environment
    // variable is not set.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    {
        const std::string record =
            twReadFile(std::string(source) + "/data/databases/global/ui/network/screens/LeaderboardScreen.db.xml");
        EXPECT_NE(record.find("type=\"mmLeaderboardScreen\""), std::string::npos);
        // The quotes are part of the searched text. Without them "Stats" would also be found
        // inside "FriendsStats" and the other page names.
        for (const char* page : {"\"Stats\"", "\"FriendsStats\"", "\"ParticipantsStats\"", "\"LeaderboardStats\"",
                                 "\"frontend/mp_leaderboard.qla\""})
            EXPECT_NE(record.find(page), std::string::npos) << page;
    }
    // The list is shared between tests, so entries left by an earlier one are dropped before the
    // English texts are read.
    mmMovieTexts().clear();
    for (const char* file : {"frontend.csv", "networkerrors.w32.csv"})
    {
        const std::string path = std::string(source) + "/data/wads/feglobal/feglobal/stringtables/english/" + file;
        const std::string text = twReadFile(path);
        crStringTable table;
        ASSERT_TRUE(crStringTable_ReadText(&table, path.c_str(), text.c_str(), text.size())) << path;
        for (size_t e = 0; e < table.GetEntryCount(); ++e)
            mmMovieTexts().emplace_back(table.GetEntry(e).key.c_str(), table.GetEntry(e).value.c_str());
    }
    const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/frontend/mp_leaderboard.qla.w32");
    ASSERT_FALSE(bytes.empty());

    // The setting is global to the process. It is saved here and put back at the end, so that
    // later tests run with the value they expect.
    const bool savedThreads = Ostrel::GetUseThreads();
    Ostrel::SetUseThreads(false);
    Ostrel::Core::AcquireInstance();
    ASSERT_TRUE(sgQuillane::Startup());
    fwDatabaseSet::CreateInstance();
    fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    fwMetaValues::CreateInstance();
    // The global method refers to this local object by pointer, so it is removed by name further
    // down, before the object goes out of scope.
    pdrNativeMethod localised(nullptr, nullptr, &mmMovieLocalisedString);
    qlnAddGlobalMethod("getLocalisedString", pdrOperand(&localised));
    {
        // The inner block makes sure the binding is destroyed before the core instance is
        // released.
        Ostrel::CVLobbyBinding binding(
            Ostrel::SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 9103, "key", ""));
        ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
        ngUiLeaderboardManager* leaderboards = ngUiLeaderboardManager::CreateInstance();
        std::vector<std::unique_ptr<ngUiLeaderboard>> boards;
        // The ids are 11, 21, 31 and 41. The vector may move its elements as it grows, but the
        // boards themselves stay where they are, so the pointers given to the manager remain
        // valid. The vector outlives the manager, which is destroyed at the end of this block.
        for (int32_t k = 0; k < 4; ++k)
            leaderboards->AddLeaderboard(boards.emplace_back(std::make_unique<ngUiLeaderboard>(11 + 10 * k, 8000 + k)).get());
        ngUiManager::CreateInstance();
        auto* flow = new ngTestFlow;
        ngUiManager::GetInstance()->AdoptFlow(flow, false);
        flow->pageId = ngUiPageID_Stats;
        ngUiManager::GetInstance()->Update();
        // The page's table: two players; class c's kills, deaths, assists and minutes from
        // column 4 + 4c (class 0 the totals, class 1 the rookie class).
        fwTable* page = MakeStatsPage("Stats", {{"wingleader", {3, 1, 0, 4, 3, 1, 0, 4}},
                                                {"tailgunner", {1, 3, 2, 7, 1, 3, 2, 7}}});
        ASSERT_NE(page, nullptr);
        mmLeaderboardScreen screen;
        // Registering comes before the stage is created, so the movie finds the script functions
        // and the table when it starts.
        screen.RegisterScriptFunctions(4044);
        {
            // The stage plays this animation, so the stage is released first and the animation
            // deleted after it.
            auto* movie = new qlnAnimation();
            ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "mp_leaderboard.qla.w32", *movie));
            qlnStage* stage = qlnInstanceManager::GetInstance()->CreateStage(
                movie, muloQuillaneSystem_MovieParameters(movie, 1280.0f, 720.0f));
            ASSERT_NE(stage, nullptr);
            for (int frame = 0; frame < 4; ++frame)
                stage->Update();
            const std::vector<std::string> heading = {"Player", "Kills", "Deaths", "Assists", "Time flying"};
            // Builds the texts in the order the movie shows them: the title line, the five
            // headings, then each player's five cells. The minutes 4 and 7 appear as "4:00" and
            // "7:00".
            auto expected = [&](const char* title, const char* planes) {
                std::vector<std::string> texts = {std::string(title) + "  -  " + planes};
                texts.insert(texts.end(), heading.begin(), heading.end());
                for (const char* cell : {"wingleader", "3", "1", "0", "4:00", "tailgunner", "1", "3", "2", "7:00"})
                    texts.emplace_back(cell);
                return texts;
            };
            std::vector<std::string> shown = mmMovieShownTexts(*stage);
            ASSERT_FALSE(shown.empty());
            // The last text is the line of key hints, which is compared on its own. The ASSERT
            // before this keeps end() - 1 valid.
            EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end() - 1), expected("Dogfight", "All planes"));
            EXPECT_EQ(shown.back(), "Left/Right Leaderboard     Up/Down Plane class     Escape Back");
            // The movie's keys: Down the rookie class's block, Right the team dogfight's
            // leaderboard (its rows once the screen's update takes the refresh).
            EXPECT_TRUE(stage->KeyPress(qlnKeyCode_Down));
            // Down moves from class 0 to class 1. Right moves from the board at index 0 to the one
            // at index 1, whose id is 11 + 10 = 21.
            EXPECT_EQ(screen.GetPlaneClass(), 1);
            EXPECT_TRUE(stage->KeyPress(qlnKeyCode_Right));
            EXPECT_EQ(leaderboards->GetCurrentLeaderboardID(), 21);
            // Nothing in this test drives the screen's own update, so the rebuild is called
            // directly. Without arguments it works on the current page and leaderboard. The stage
            // then needs further updates to show the new table.
            screen.BuildTable();
            for (int frame = 0; frame < 2; ++frame)
                stage->Update();
            shown = mmMovieShownTexts(*stage);
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end() - 1), expected("Team Dogfight", "Rookie class"));
            for (const std::string& text : shown)
                EXPECT_EQ(text.find('?'), std::string::npos) << "a key in no string table: " << text;
            stage->Release();
            delete movie;
        }
        screen.UnregisterScriptFunctions(4044);
        ngUiManager::GetInstance()->Shutdown();
        ngUiManager::DestroyInstance();
        ngUiLeaderboardManager::DestroyInstance();
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    }
    qlnRemoveGlobalMethod("getLocalisedString");
    fwMetaValues::DestroyInstance();
    fwRecordSetLinkerPool::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
    sgQuillane::Shutdown();
    Ostrel::Core::ReleaseInstance();
    Ostrel::SetSingleThreadedMode(false);
    Ostrel::SetUseThreads(savedThreads);
}

namespace
{
// The kit's statistics page as its flow gives it: name, rank and rating, then a column per
// leaderboard column (the 32 of the game's leaderboards), then the play time. Row r's cell of
// leaderboard column j is 100 (r + 1) + j.
class KitStatisticsFlow : public ngTestFlow
{
public:
    static constexpr int32_t kFirst = 3;
    // Three fixed columns, the 32 leaderboard columns and the play time make 36. The leaderboard
    // columns are 3 to 34 and the play time is column 35.
    int32_t GetTableColumnCount() override { return kFirst + feLeaderboards_ColumnCount + 1; }
    crString GetTableColumnLabel(int32_t c) override
    {
        static const char* const fixed[] = {"Name", "Rank", "Rating"};
        if (c < kFirst)
            return crString(fixed[c]);
        if (c == kFirst + feLeaderboards_ColumnCount)
            return crString("Playtime");
        const feLeaderboardText* texts = muloLeaderboard_GetTexts();
        // A column's label is the game's own text with id 300 + j, so column 3 looks for 300 and
        // column 34 for 331. A column without such a text gets an empty label.
        for (int32_t i = 0; i < feLeaderboards_TextCount; ++i)
            if (texts[i].id == 300 + c - kFirst)
                return crString(texts[i].text);
        return crString();
    }
    int32_t GetTableRowCount() override { return 2; }
    int32_t GetTableRowID(int32_t r) override { return 100 + r; }
    int32_t GetTableRowStatus(int32_t) override { return 1; }
    crString GetTableRowValue(int32_t r, int32_t c) override
    {
        if (c == 0)
            return crString(r == 0 ? "wingl" : "tailg");
        if (c == 1)
            return crString::Printf("%d", r + 1);
        if (c == 2)
            return crString("1500");
        if (c == kFirst + feLeaderboards_ColumnCount)
            return crString("42 min");
        // The number is padded with spaces to five characters, as in "100  ". The test below
        // therefore compares numbers with atoi, which ignores what follows the digits, instead of
        // comparing the text.
        return crString::Printf("%-5d", 100 * (r + 1) + c - kFirst);
    }
};
}  // namespace

// The statistics page's table as the network UI makes it from the kit's page and the game's own
// leaderboards, shown for each plane class: the class's kills, deaths, assists and minutes are
// the four leaderboard columns of its block (the totals for class 0, heading 304 + 4k on for
// class k + 1), "TotalKills" the first column, each under its own heading.
TEST(LeaderboardScreenColumns, EachPlaneClassShowsItsOwnBlockOfTheKitsRows)
{
    const bool savedThreads = Ostrel::GetUseThreads();
    Ostrel::SetUseThreads(false);
    Ostrel::Core::AcquireInstance();
    pdrScriptObjectPropertyPool::CreateInstance(256u);
    qlnGlobalObjects::CreateInstance();
    fwDatabaseSet::CreateInstance();
    fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    fwMetaValues::CreateInstance();
    {
        Ostrel::CVLobbyBinding binding(
            Ostrel::SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 9103, "key", ""));
        ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
        ngUiLeaderboardManager::CreateInstance();
        // The game's leaderboards are defined once their manager exists and released again before
        // it is destroyed.
        muloLeaderboard_DefineLeaderboards();
        ngUiManager::CreateInstance();
        auto* flow = new KitStatisticsFlow;
        ngUiManager::GetInstance()->AdoptFlow(flow, false);
        // The manager is given a pointer to this local page. The page lives until the end of the
        // block, after the manager has been destroyed.
        ngUiPage page(ngUiPageID_Stats);
        ngUiManager::GetInstance()->AddPage(&page, crString("Stats"));
        flow->pageId = ngUiPageID_Stats;
        // The update fills the "Stats" table from the flow's rows, so this test does not build a
        // source table by hand.
        ngUiManager::GetInstance()->Update();
        ASSERT_EQ(ngUiLeaderboardManager::GetInstance()->GetCurrentLeaderboardID(), 11);
        mmLeaderboardScreen screen;
        screen.RegisterScriptFunctions(4044);
        for (int32_t planeClass = 0; planeClass < mmLeaderboardScreen::kPlaneClassCount; ++planeClass)
        {
            SCOPED_TRACE(planeClass);
            ASSERT_EQ(screen.GetPlaneClass(), planeClass);
            fwTable* table = fwDatabaseSet_GameDatabase()->FindTable(mmLeaderboardScreen::kTable);
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->GetRecordCount(), 2u);
            for (uint32_t r = 0; r < 2; ++r)
            {
                fwRecordItem row = table->GetRecordAt(r);
                // For row 1 and class 3 the block starts at 200 + 12 = 212. The kills are then
                // 212, the deaths 213, the assists 214 and the flying time "215:00".
                const int32_t block = 100 * int32_t(r + 1) + 4 * planeClass;
                auto number = [](const char* cell) { return std::atoi(cell); };
                EXPECT_STREQ(row.GetText("Name"), r == 0 ? "wingl" : "tailg");
                EXPECT_EQ(number(row.GetText("Rank")), int32_t(r + 1));
                // The table for class 0 has no "TotalKills" column. For the other classes it holds
                // leaderboard column 0, the same number that class 0 shows as its kills.
                if (planeClass > 0)
                {
                    EXPECT_EQ(number(row.GetText("TotalKills")), 100 * int32_t(r + 1));
                }
                EXPECT_EQ(number(row.GetText("Kills")), block);
                EXPECT_EQ(number(row.GetText("Deaths")), block + 1);
                EXPECT_EQ(number(row.GetText("Assists")), block + 2);
                EXPECT_EQ(std::string(row.GetText("TimeFlying")), std::to_string(block + 3) + ":00");
            }
            // The step also rebuilds the shown table, which is why the next pass reads it without
            // calling BuildTable. After class 7 it wraps to 0.
            screen.StepPlaneClass(true);
        }
        screen.UnregisterScriptFunctions(4044);
        ngUiManager::GetInstance()->Shutdown();
        ngUiManager::DestroyInstance();
        muloLeaderboard_ReleaseLeaderboards();
        ngUiLeaderboardManager::DestroyInstance();
        // The query is set on the class and not on the instance, so it is reset separately to keep
        // it from reaching later tests.
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    }
    fwMetaValues::DestroyInstance();
    fwRecordSetLinkerPool::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
    Ostrel::Core::ReleaseInstance();
    Ostrel::SetSingleThreadedMode(false);
    Ostrel::SetUseThreads(savedThreads);
}
