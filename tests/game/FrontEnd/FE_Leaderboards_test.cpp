// The online leaderboards: the four definitions and their columns (online and off line), their
// release, the texts handed to the network UI, a player's row, the performance value and the
// values that are no number.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "FrontEnd/FE_Leaderboards.h"
#include "Localisation/CR_StringTable.h"
#include "NGUI_TestFlow.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "TW_TestSupport.h"
#include "kit/Core/Core.h"
#include "kit/Services/CVLobbyBinding.h"

namespace
{
// Checks how the leaderboards are defined and released, how their texts are sent out, and how
// result values are computed. The fixture tests work on the process-wide ngUiLeaderboardManager: a
// test creates the manager, sets the online query, runs the define or release functions, and reads
// the outcome back through the manager, the kit or a recording flow. The remaining tests need no
// manager; they feed value functions from tables of cases, or look the texts up in the string
// tables on disk. The manager and the query outlive a single test body, so the fixture clears both
// after each test.
alignas(16) char s_leaderboardTextPool[128 * 1024];

// A scripted flow that keeps every id and text it is given.
class feTextFlow : public ngTestFlow
{
public:
    // The text is copied into a std::string, so the later comparison does not depend on how long
    // the caller's crString lives.
    void AddLocalisationString(int32_t id, const crString& text) override
    {
        Record("AddLocalisationString");
        texts.emplace_back(id, std::string(text.c_str()));
    }
    // Kept in order of arrival and with repeats, so comparing it to an expected list checks order
    // and count as well as content.
    std::vector<std::pair<int32_t, std::string>> texts;
};

class feLeaderboardsTest : public ::testing::Test
{
protected:
    // Runs even when a failed ASSERT leaves the test body early, so neither the query nor the
    // manager carries over into the next test.
    void TearDown() override
    {
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
        ngUiLeaderboardManager::DestroyInstance();
    }
    // Neither lambda captures anything, so the installed query does not refer to the argument
    // after this call returns.
    static void SetOnline(bool online)
    {
        if (online)
            ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
        else
            ngUiLeaderboardManager::SetOnlineQuery([] { return false; });
    }
};

// Online: the four in order, each named by its text and holding the 32 columns, ids 0, 2 .. 32
// (never 1), value 0; the kit is told each leaderboard and the headings 300 to 331 in column order.
TEST_F(feLeaderboardsTest, OnlineTheFourHoldTheirColumnsInOrder)
{
    const bool savedThreads = Ostrel::GetUseThreads();
    // Switched off before the core is acquired, so the core starts with the setting; the saved
    // value goes back once the core is released.
    Ostrel::SetUseThreads(false);
    Ostrel::Core::AcquireInstance();
    {
        // The inner block ends the binding's life before Core::ReleaseInstance below, so the
        // binding never outlives the core.
        Ostrel::CVLobbyBinding binding(
            Ostrel::SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 9103, "key", ""));
        const Ostrel::Leaderboard& kit = binding.GetOwnLeaderboard();
        ngUiLeaderboardManager* manager = ngUiLeaderboardManager::CreateInstance();
        SetOnline(true);
        muloLeaderboard_DefineLeaderboards();
        ASSERT_EQ(manager->GetLeaderboardCount(), feLeaderboards_Count);
        const int32_t ids[] = {11, 21, 31, 41};
        for (int32_t i = 0; i < feLeaderboards_Count; ++i)
        {
            SCOPED_TRACE(ids[i]);
            const ngUiLeaderboard* leaderboard = manager->GetLeaderboard(i);
            EXPECT_EQ(leaderboard->GetID(), ids[i]);
            // The second id is the text id of the leaderboard's name: 8000 to 8003 in definition
            // order, the first four entries of the text table.
            EXPECT_EQ(leaderboard->GetSecondId(), 8000 + i);
            ASSERT_EQ(leaderboard->GetColumnCount(), feLeaderboards_ColumnCount);
            const Ostrel::LeaderboardEntry* entry = kit.FindEntry(uint32_t(ids[i]));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->textId, uint32_t(8000 + i));
            std::vector<uint32_t> headings;
            for (const Ostrel::LeaderboardColumn& column : entry->columns)
                headings.push_back(column.value);
            // Checked with ASSERT because the loop below indexes the headings by column.
            ASSERT_EQ(headings.size(), size_t(feLeaderboards_ColumnCount));
            for (int32_t c = 0; c < feLeaderboards_ColumnCount; ++c)
            {
                // The statistic index skips 1, so it runs one ahead of the column after the first:
                // column 0 has 0, column 1 has 2, column 31 has 32.
                EXPECT_EQ(leaderboard->GetColumn(c)->statisticIndex, c == 0 ? 0 : c + 1) << c;
                EXPECT_NE(leaderboard->GetColumn(c)->statisticIndex, 1) << c;
                EXPECT_FALSE(leaderboard->GetColumn(c)->hidden) << c;
                // The heading ids have no such gap: column 31 has heading 331, the last heading in
                // the text table.
                EXPECT_EQ(headings[size_t(c)], uint32_t(300 + c)) << c;
            }
        }
        muloLeaderboard_ReleaseLeaderboards();
        EXPECT_EQ(manager->GetLeaderboardCount(), 0);
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    }
    Ostrel::Core::ReleaseInstance();
    Ostrel::SetSingleThreadedMode(false);
    Ostrel::SetUseThreads(savedThreads);
}

// Off line the four are still made and handed over, without columns.
TEST_F(feLeaderboardsTest, OffLineTheFourAreMadeWithoutColumns)
{
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::CreateInstance();
    SetOnline(false);
    muloLeaderboard_DefineLeaderboards();
    ASSERT_EQ(manager->GetLeaderboardCount(), feLeaderboards_Count);
    for (int32_t i = 0; i < feLeaderboards_Count; ++i)
    {
        EXPECT_EQ(manager->GetLeaderboard(i)->GetID(), 11 + 10 * i);
        EXPECT_EQ(manager->GetLeaderboard(i)->GetColumnCount(), 0);
    }
    muloLeaderboard_ReleaseLeaderboards();
    EXPECT_EQ(manager->GetLeaderboardCount(), 0);
}

// Define and release as the network update object's making and destruction run them: nothing
// without a manager; made twice with a destruction between, exactly four; the release takes
// every leaderboard, also one another caller added (and deletes it: the sanitizer runs see a
// leak else).
TEST_F(feLeaderboardsTest, DefineAndReleaseLeaveFourThenNone)
{
    // No manager exists yet, so both calls must return quietly, and neither may create one as a
    // side effect.
    muloLeaderboard_DefineLeaderboards();
    muloLeaderboard_ReleaseLeaderboards();
    EXPECT_EQ(ngUiLeaderboardManager::GetInstance(), nullptr);
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::CreateInstance();
    // Online here, but with no lobby binding made by this test: the definitions must reach the
    // manager all the same.
    SetOnline(true);
    muloLeaderboard_DefineLeaderboards();
    EXPECT_EQ(manager->GetLeaderboardCount(), feLeaderboards_Count);
    muloLeaderboard_ReleaseLeaderboards();
    EXPECT_EQ(manager->GetLeaderboardCount(), 0);
    muloLeaderboard_DefineLeaderboards();
    ASSERT_EQ(manager->GetLeaderboardCount(), feLeaderboards_Count) << "made again: four, not eight";
    EXPECT_EQ(manager->GetLeaderboard(0)->GetID(), 11);
    manager->AddLeaderboard(new ngUiLeaderboard(99, 7000));
    muloLeaderboard_ReleaseLeaderboards();
    EXPECT_EQ(manager->GetLeaderboardCount(), 0);
}

// The texts reach the network UI in table order, online only and only on the online flow.
TEST_F(feLeaderboardsTest, TheTextsGoToTheOnlineFlowInTableOrder)
{
    // The twelve entries outside the repeating pattern: four leaderboard names, four skill names
    // and the four total columns.
    std::vector<std::pair<int32_t, std::string>> expected = {
        {8000, "mp_dogfight"},
        {8001, "mp_team_dogfight"},
        {8002, "mp_survivor"},
        {8003, "mp_team_survivor"},
        {8004, "IDS_trueskill_dogfight"},
        {8005, "IDS_trueskill_teamdogfight"},
        {8006, "IDS_trueskill_survivor"},
        {8007, "IDS_trueskill_teamsurvivor"},
        {300, "TotalKills"},
        {301, "TotalDeaths"},
        {302, "TotalAssists"},
        {303, "TotalTimeFlying"}};
    // Seven blocks of four headings. The id is computed from the size before the insertion: the
    // first has size 12 and gets 304, the last has size 39 and gets 331.
    for (int32_t k = 0; k < 7; ++k)
        for (const char* name : {"Kills", "Deaths", "Assists", "TimeFlying"})
            expected.emplace_back(304 + int32_t(expected.size()) - 12, name);
    expected.insert(expected.end(), {{332, "TrueSkill Rank"}, {333, "Matches"}, {334, ""}});
    // 12 fixed entries, 28 block headings and 3 closing ones make 43.
    ASSERT_EQ(expected.size(), size_t(feLeaderboards_TextCount));
    // Index 39 is the last heading of the last block; this guards the id arithmetic of the loop
    // above.
    EXPECT_EQ(expected[12 + 4 * 6 + 3].first, 331);

    muloLeaderboard_RegisterTexts();  // no network UI manager: nothing, no failure
    // The database singletons are created before the network UI manager and destroyed after it, in
    // the reverse order of creation.
    fwDatabaseSet::CreateInstance();
    fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    fwMetaValues::CreateInstance();
    // A function-level static, so the pool is created over the static buffer once, even if the
    // test runs again in the same process.
    static const int32_t pool =
        mem_CreateDlmallocPool("leaderboard texts test", s_leaderboardTextPool, sizeof(s_leaderboardTextPool), 0);
    ngUiManager* ui = ngUiManager::CreateInstance(pool);
    struct Case
    {
        const char* name;
        bool online;
        bool onlineFlow;
        bool sent;
    };
    for (const Case& c : {Case{"online", true, true, true}, Case{"off line", false, true, false},
                          Case{"local-network flow", true, false, false}})
    {
        SCOPED_TRACE(c.name);
        // A fresh flow for each case, so texts from an earlier case cannot count. It is handed
        // over by raw pointer and never deleted here, and its records are read before the next
        // flow is adopted.
        auto* flow = new feTextFlow;
        ui->AdoptFlow(flow, c.onlineFlow);
        SetOnline(c.online);
        muloLeaderboard_RegisterTexts();
        const std::vector<std::pair<int32_t, std::string>> none;
        EXPECT_EQ(flow->texts, c.sent ? expected : none);
        // Holds for the cases that send nothing too: no lock may remain held on the flow.
        EXPECT_EQ(flow->liveLocks, 0);
    }
    ui->Shutdown();
    ngUiManager::DestroyInstance();
    fwMetaValues::DestroyInstance();
    fwRecordSetLinkerPool::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
}

// Every leaderboard text but the empty one is a key of the network string table of each language,
// with words to show.
TEST(feLeaderboardValues, TheNetworkStringTablesHoldEveryText)
{
    // Without the variable the path is taken relative to the working directory.
    const char* root = std::getenv("TW_SOURCE_DIR");
    for (const char* language : {"english", "german"})
    {
        SCOPED_TRACE(language);
        const std::string path = std::string(root != nullptr ? root : ".") + "/data/wads/feglobal/feglobal/stringtables/" +
                                 language + "/networkerrors.w32.csv";
        const std::string text = twReadFile(path);
        crStringTable table;
        ASSERT_TRUE(crStringTable_ReadText(&table, path.c_str(), text.c_str(), text.size())) << path;
        // A table that parses but has no entries stops the test here, instead of failing once for
        // every text.
        ASSERT_GT(table.GetEntryCount(), 0u) << path;
        const feLeaderboardText* texts = muloLeaderboard_GetTexts();
        for (int32_t i = 0; i < feLeaderboards_TextCount; ++i)
        {
            // The empty text has no key to look up.
            if (texts[i].text[0] == '\0')
                continue;
            bool found = false;
            // The key must match exactly, including case. An entry with an empty value does not
            // end the search, so it cannot satisfy the check.
            for (size_t e = 0; e < table.GetEntryCount() && !found; ++e)
                found = std::string(table.GetEntry(e).key.c_str()) == texts[i].text &&
                        table.GetEntry(e).value.c_str()[0] != '\0';
            EXPECT_TRUE(found) << texts[i].id << " " << texts[i].text;
        }
    }
}

// Values that are no number go as 0, and are counted.
TEST(feLeaderboardValues, ValuesThatAreNoNumberBecomeZero)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float performance;
        std::vector<float> row;
        float performanceAfter;
        std::vector<float> rowAfter;
        int32_t replaced;
    };
    // The count covers the performance value and the row together: the second case replaces one of
    // each, giving 2. A negative finite value stays as it is, a genuine zero is not counted, and
    // an empty row is allowed.
    for (const Case& c : {Case{0.5f, {1.0f, 2.0f}, 0.5f, {1.0f, 2.0f}, 0},
                          Case{nan, {1.0f, -infinity}, 0.0f, {1.0f, 0.0f}, 2},
                          Case{-3.0f, {nan, nan, infinity, 0.0f}, -3.0f, {0.0f, 0.0f, 0.0f, 0.0f}, 3},
                          Case{infinity, {}, 0.0f, {}, 1}})
    {
        // Working copies, because the function changes both the value and the row in place.
        float performance = c.performance;
        std::vector<float> row = c.row;
        EXPECT_EQ(muloLeaderboard_ZeroNonFinite(performance, row), c.replaced);
        // A NaN left in place would fail here, since NaN compares equal to nothing.
        EXPECT_EQ(performance, c.performanceAfter);
        EXPECT_EQ(row, c.rowAfter);
    }
}

// A player's row: the four totals (time flying in whole minutes, rounded up), then the block of
// the match's plane class or pack (any case) holding the same four, zeros elsewhere.
TEST(feLeaderboards, ARowHoldsTheTotalsAndTheBlockOfTheMatchsPack)
{
    struct Case
    {
        const char* pack;
        float seconds;
        int block;  // -1: no block
        float minutes;
    };
    // 150 seconds are 2.5 minutes and become 3; half a second already becomes 1. An unknown pack
    // and a null pack both leave every block zero while the totals are still filled.
    for (const Case& c : {Case{"all_rookie_class", 150.0f, 0, 3.0f}, Case{"ALL_Speed_Pack", 60.0f, 4, 1.0f},
                          Case{"all_rocket_pack2", 0.5f, 6, 1.0f}, Case{"all_tank_pack", 120.0f, -1, 2.0f},
                          Case{nullptr, 0.0f, -1, 0.0f}})
    {
        SCOPED_TRACE(c.pack != nullptr ? c.pack : "(none)");
        const std::vector<float> row = muloLeaderboard_BuildRow(5.0f, 2.0f, 1.0f, c.seconds, c.pack);
        ASSERT_EQ(row.size(), size_t(feLeaderboards_ColumnCount));
        const std::vector<float> totals = {5.0f, 2.0f, 1.0f, c.minutes};
        EXPECT_EQ(std::vector<float>(row.begin(), row.begin() + 4), totals);
        // Block b takes columns 4 + 4b to 7 + 4b, so block 4 is columns 20 to 23 and block 6 ends
        // at column 31, the last of the 32.
        for (int block = 0; block < 7; ++block)
        {
            const std::vector<float> values(row.begin() + 4 + 4 * block, row.begin() + 8 + 4 * block);
            EXPECT_EQ(values, block == c.block ? totals : std::vector<float>(4, 0.0f)) << block;
        }
    }
}

// The expected values follow two rules. Modes 0 and 1 give kills over target: 3 of 6 is 0.5. Modes
// 2 and 3 give the share of rounds without a death: 1 death in 4 rounds is 0.75, and 4 deaths in 4
// rounds is 0. A target or round count of zero, or a negative target, gives 0 instead of a
// division.
TEST(feLeaderboards, ThePerformanceValueFollowsTheGameMode)
{
    struct Case
    {
        int32_t mode;
        float kills, deaths;
        int32_t target, rounds;
        float value;
    };
    // Modes 4 and 6 get the same inputs that yield 0.75 in mode 2, so their 0 comes from the mode
    // alone.
    for (const Case& c : {Case{0, 3.0f, 1.0f, 6, 5, 0.5f}, Case{1, 4.0f, 0.0f, 4, 0, 1.0f},
                          Case{0, 3.0f, 1.0f, 0, 5, 0.0f}, Case{1, 3.0f, 1.0f, -1, 5, 0.0f},
                          Case{2, 9.0f, 1.0f, 6, 4, 0.75f}, Case{3, 0.0f, 4.0f, 6, 4, 0.0f},
                          Case{2, 1.0f, 1.0f, 6, 0, 0.0f}, Case{4, 9.0f, 1.0f, 6, 4, 0.0f},
                          Case{6, 9.0f, 1.0f, 6, 4, 0.0f}})
        EXPECT_FLOAT_EQ(muloLeaderboard_PerformanceValue(c.mode, c.kills, c.deaths, c.target, c.rounds), c.value)
            << "mode " << c.mode << " target " << c.target << " rounds " << c.rounds;
}

// Each mode's results come from its own leaderboard; a mode without one names none.
TEST(feLeaderboards, EachGameModeHasItsLeaderboard)
{
    // 0 stands for no leaderboard and cannot clash with the defined ids 11 to 41; a negative mode
    // is accepted and gives 0 as well.
    for (const auto& [mode, id] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 11}, {1, 21}, {2, 31}, {3, 41}, {4, 0}, {6, 0}, {-1, 0}})
        EXPECT_EQ(muloLeaderboard_ModeLeaderboardId(mode), id) << "mode " << mode;
}

// Exact minutes are not raised: 120 seconds stay 2. Negative and non-finite times give 0, while a
// finite time too large for the result is capped: 1e12 seconds are about 1.7e10 minutes, above the
// 32-bit limit of about 4.3e9. Converting such a double to uint32_t directly would be undefined in
// C++.
TEST(feLeaderboards, ThePlayTimeIsWholeMinutesRoundedUp)
{
    struct Case
    {
        double seconds;
        uint32_t minutes;
    };
    for (const Case& c : {Case{150.0, 3}, Case{120.0, 2}, Case{0.5, 1}, Case{0.0, 0}, Case{-30.0, 0},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0},
                          Case{std::numeric_limits<double>::infinity(), 0}, Case{1e12, UINT32_MAX}})
        EXPECT_EQ(muloLeaderboard_PlayTimeMinutes(c.seconds), c.minutes) << c.seconds << " s";
}
}  // namespace
