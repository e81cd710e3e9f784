// The statistics pages' tables (4034-4037) online under a scripted flow with a table and a text
// list: the page table's columns (flow column 2 never shown, the leaderboard's hidden columns
// left out with their log line, two-decimal cells), and the text list's cache per leaderboard,
// reused while the data is not updated, rebuilt when it is, removed with the fixed tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/FW_DataDefinition.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "NGUI_TestFlow.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "TW_TestSupport.h"
#include "kit/Core/Core.h"
#include "kit/Services/CVLobbyBinding.h"

namespace
{
// Flow columns: 2 is the one a statistics page never shows, 3.. are the leaderboard's columns,
// the last one is past what a statistics page reads.
const char* const k_statisticsLabels[] = {"Rank", "Name", "Skipped", "Kills", "Ratio", "Secret", "Deaths", "Extra"};

// Table and text list come from hasTable and textList; the other queries fall through to
// ngTestFlow. These overrides do not call Record, so table and list reads leave no entry in calls.
class StatisticsFlow : public ngTestFlow
{
public:
    // False makes both the column and the row count 0, which leaves the text list as the only
    // content of the page.
    bool hasTable = true;
    std::vector<std::string> textList;

    int32_t GetTableColumnCount() override { return hasTable ? int32_t(std::size(k_statisticsLabels)) : 0; }
    crString GetTableColumnLabel(int32_t c) override { return crString(k_statisticsLabels[c]); }
    int32_t GetTableRowCount() override { return hasTable ? 2 : 0; }
    int32_t GetTableRowID(int32_t r) override { return 100 + r; }
    int32_t GetTableRowStatus(int32_t) override { return 1; }
    // Each cell names its own row and column, so a column shown in the wrong place is visible in a
    // failed comparison ("r0c3" can only be flow column 3). Column 4 holds numbers instead, to
    // give the two-decimal format something to work on: 1.5 becomes "1.50" and 2.333 becomes
    // "2.33".
    crString GetTableRowValue(int32_t r, int32_t c) override
    {
        if (c == 4)
            return crString(r == 0 ? "1.5" : "2.333");
        return crString::Printf("r%dc%d", r, c);
    }
    int32_t GetTextListCount() override { return int32_t(textList.size()); }
    // Starts at 500 so that a list ID cannot be mistaken for a row ID, which starts at 100.
    int32_t GetTextListID(int32_t i) override { return 500 + i; }
    crString GetTextListText(int32_t i) override { return crString(textList[size_t(i)].c_str()); }
};

// Static because the pool made over it in SetUp is created once and then used by every test of the
// fixture.
alignas(16) char s_statisticsPoolMemory[128 * 1024];

class ngUiStatisticsTablesTest : public ::testing::Test
{
protected:
    // Singletons are built from the bottom up: kit core and lobby binding, databases, then the UI
    // manager and its flow, then the leaderboards and pages. TearDown relies on the same layering.
    void SetUp() override
    {
        // Saved before threads are switched off, so TearDown can put back the value the process
        // had.
        m_savedThreads = Ostrel::GetUseThreads();
        Ostrel::SetUseThreads(false);
        Ostrel::Core::AcquireInstance();
        m_binding = std::make_unique<Ostrel::CVLobbyBinding>(
            Ostrel::SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 9103, "key", ""));
        // Replaces the online check with a constant yes, so the tests do not depend on a
        // connection. TearDown clears it with nullptr.
        ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        // A function-local static runs its initializer once per process. The second and later
        // tests get the same pool number instead of making another pool over the same buffer.
        static const int32_t pool =
            mem_CreateDlmallocPool("statistics tables test", s_statisticsPoolMemory, sizeof(s_statisticsPoolMemory), 0);
        ngUiManager::CreateInstance(pool);
        // The manager adopts the flow; the fixture keeps a raw pointer for scripting it and does
        // not delete it.
        flow = new StatisticsFlow;
        Manager().AdoptFlow(flow, true);
        leaderboards = ngUiLeaderboardManager::CreateInstance();
        // Leaderboard columns 0-3 are flow columns 3-6: Ratio in two decimals, Secret hidden.
        first = std::make_unique<ngUiLeaderboard>(11, 8000);
        // The second argument is the leaderboard column, and flow column = that + 3. The first
        // argument skips 1, so the two numberings differ. Column 2 with hidden = true is flow
        // column 5, "Secret"; the number format set on column 1 lands on flow column 4, "Ratio".
        first->AddColumn(0, 0, false);
        first->AddColumn(2, 1, false);
        first->AddColumn(3, 2, true);
        first->AddColumn(4, 3, false);
        first->SetColumnNumberFormat(1, true);
        // Gets no columns on purpose: nothing is hidden or formatted for it, which the third case
        // of the page table test needs.
        second = std::make_unique<ngUiLeaderboard>(21, 8001);
        leaderboards->AddLeaderboard(first.get());
        leaderboards->AddLeaderboard(second.get());
        // Walks the ID range, so the statistics page IDs must stay contiguous, with Stats first
        // and LeaderboardStats last.
        for (int32_t id = ngUiPageID_Stats; id <= ngUiPageID_LeaderboardStats; ++id)
            AddPage(id);
        AddPage(ngUiPageID_Friends);
        fwDataDefinition definition;
        // Only the first element spells out std::pair; the list's element type is deduced from it
        // and the others convert. The field order matters: Row()[0] reads "ID" and Texts() reads
        // field 1, "Text".
        for (const auto& [name, size] : {std::pair{"ID", 16u}, {"Text", 256u}, {"DynText", 256u}, {"ElementStatus", 16u}})
            definition.AddField(crString(name), fwFieldType_String, size, false, false, crString());
        Database().CreateTable(crString("NetworkUI_TextList"), definition);
    }
    // The manager is shut down and destroyed before the pages it was given are deleted. The
    // leaderboards are fixture members, so they outlive this function and with it the leaderboard
    // manager that was handed their raw pointers.
    void TearDown() override
    {
        Manager().Shutdown();
        ngUiManager::DestroyInstance();
        for (ngUiPage* page : pages)
            delete page;
        ngUiLeaderboardManager::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
        m_binding.reset();
        Ostrel::Core::ReleaseInstance();
        Ostrel::SetSingleThreadedMode(false);
        Ostrel::SetUseThreads(m_savedThreads);
    }
    // Every page is bound to the same table name, so the table a test reads is the one belonging
    // to the page shown last. The pointer is kept for TearDown to delete.
    void AddPage(int32_t id)
    {
        pages.push_back(new ngUiPage(id));
        Manager().AddPage(pages.back(), crString("NetworkUI_PageTable"));
    }
    static ngUiManager& Manager() { return *ngUiManager::GetInstance(); }
    static fwDatabase& Database() { return fwDatabaseSet::GetInstance()->GetGameDatabase(); }
    static fwTable* Table(const char* name) { return Database().FindTable(name); }
    static std::vector<std::string> ColumnNames(const char* name)
    {
        std::vector<std::string> names;
        if (fwTable* table = Table(name))
            for (uint32_t f = 0; f < table->GetDataDefinition().GetFieldCount(); ++f)
                names.push_back(table->GetDataDefinition().GetField(f).m_name.c_str());
        return names;
    }
    // Returns every field of one record as text. A missing table or an index past the end gives
    // the single entry "(no record)", so a comparison fails with a readable message.
    static std::vector<std::string> Row(const char* name, uint32_t index)
    {
        std::vector<std::string> values;
        fwTable* table = Table(name);
        if (table == nullptr || index >= table->GetRecordCount())
            return {"(no record)"};
        for (uint32_t f = 0; f < table->GetDataDefinition().GetFieldCount(); ++f)
            values.push_back(table->GetRecordAt(index).GetFieldAsText(f).c_str());
        return values;
    }
    // Reads field 1 of each record, blank ones included, so leftover rows show up as empty
    // strings.
    static std::vector<std::string> Texts(const char* name)
    {
        std::vector<std::string> texts;
        if (fwTable* table = Table(name))
            for (uint32_t i = 0; i < table->GetRecordCount(); ++i)
                texts.push_back(table->GetRecordAt(i).GetFieldAsText(1).c_str());
        return texts;
    }
    // Moves the flow to the page (its tables made at the move).
    void Show(int32_t id)
    {
        // Only the page ID changes and pageUpdated stays false, so what a test sees afterwards
        // comes from the move alone.
        flow->pageId = id;
        Manager().Update();
    }
    // A page update on the same page: the lists and the page table filled again.
    void UpdatePage()
    {
        // Raised for a single manager update and lowered again, so a later Show is not taken for a
        // page update as well.
        flow->pageUpdated = true;
        Manager().Update();
        flow->pageUpdated = false;
    }

    StatisticsFlow* flow = nullptr;
    ngUiLeaderboardManager* leaderboards = nullptr;
    std::unique_ptr<ngUiLeaderboard> first;
    std::unique_ptr<ngUiLeaderboard> second;
    std::vector<ngUiPage*> pages;

private:
    bool m_savedThreads = false;
    std::unique_ptr<Ostrel::CVLobbyBinding> m_binding;
};

// Row values start with ID and ElementStatus, so cells begin at index 2. With leaderboard 11, flow
// columns 0, 1, 3, 4 and 6 remain: 2 is skipped, 5 is hidden and 7 is past the leaderboard's last
// column. With 21 nothing is hidden or formatted, so "Secret" appears and the ratio stays "1.5".
TEST_F(ngUiStatisticsTablesTest, ThePageTableShowsTheLeaderboardsColumns)
{
    struct Case
    {
        const char* what;
        int32_t page;
        int32_t leaderboard;  // the kit's current one
        std::vector<std::string> columns;
        std::vector<std::string> firstRow;
        bool hiddenLogged;
    };
    const Case cases[] = {
        {"friends page", ngUiPageID_FriendsStats, 11,
         {"ID", "ElementStatus", "Rank", "Name", "Kills", "Ratio", "Deaths"},
         {"100", "1", "r0c0", "r0c1", "r0c3", "1.50", "r0c6"}, true},
        {"own page", ngUiPageID_Stats, 11,
         {"ID", "ElementStatus", "Rank", "Name", "Kills", "Ratio", "Deaths"},
         {"100", "1", "r0c0", "r0c1", "r0c3", "1.50", "r0c6"}, true},
        {"leaderboard page, a leaderboard with no columns", ngUiPageID_LeaderboardStats, 21,
         {"ID", "ElementStatus", "Rank", "Name", "Kills", "Ratio", "Secret", "Deaths"},
         {"100", "1", "r0c0", "r0c1", "r0c3", "1.5", "r0c5", "r0c6"}, false},
        {"another page shows every column", ngUiPageID_Friends, 11,
         {"ID", "ElementStatus", "Rank", "Name", "Skipped", "Kills", "Ratio", "Secret", "Deaths", "Extra"},
         {"100", "1", "r0c0", "r0c1", "r0c2", "r0c3", "1.5", "r0c5", "r0c6", "r0c7"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        leaderboards->SelectInKit(c.leaderboard);
        ASSERT_EQ(leaderboards->GetCurrentLeaderboardID(), c.leaderboard);
        // Leaves the previous page first, so that each case enters its page by a real move and
        // gets a newly made table.
        Show(ngUiPageID_External);
        // A new capture per case, started after the detour, so a "Secret" line logged for an
        // earlier case cannot satisfy this one.
        twLogCapture log;
        Show(c.page);
        EXPECT_EQ(ColumnNames("NetworkUI_PageTable"), c.columns);
        EXPECT_EQ(Row("NetworkUI_PageTable", 0), c.firstRow);
        EXPECT_EQ(log.Text().find("ColumnLabel=[Secret]\n") != std::string::npos, c.hiddenLogged);
        // Column 2 is dropped without a log line; only columns the leaderboard hides are reported.
        EXPECT_EQ(log.Text().find("ColumnLabel=[Skipped]"), std::string::npos);
    }
    // Two decimals, rounded; the second row likewise.
    leaderboards->SelectInKit(11);
    Show(ngUiPageID_ParticipantsStats);
    // Index 5 is "Ratio": ID, ElementStatus, Rank, Name and Kills come before it.
    EXPECT_EQ(Row("NetworkUI_PageTable", 1)[5], "2.33");
}

// Filling a statistics page's table asks for a refresh and marks the current leaderboard's data
// updated (its page no longer stale); with no registered leaderboard the table has no cell
// column and is not filled.
TEST_F(ngUiStatisticsTablesTest, FillingThePageTableMarksTheDataUpdated)
{
    Show(ngUiPageID_Stats);
    EXPECT_TRUE(leaderboards->IsRefreshRequested());
    EXPECT_TRUE(first->IsDataUpdated());
    EXPECT_FALSE(first->IsPageStale());
    EXPECT_FALSE(second->IsDataUpdated());

    // Cleared by hand so that the last expectation shows the second page did not request a refresh
    // itself.
    leaderboards->SetRefreshRequested(false);
    // Leaderboard 21 is still registered, yet the table below comes out without cell columns:
    // removing the current leaderboard does not make the page fall back to another one.
    leaderboards->RemoveLeaderboard(first.get());
    Show(ngUiPageID_External);
    Show(ngUiPageID_FriendsStats);
    EXPECT_EQ(ColumnNames("NetworkUI_PageTable"), (std::vector<std::string>{"ID", "ElementStatus"}));
    EXPECT_EQ(Table("NetworkUI_PageTable")->GetRecordCount(), 0u);
    EXPECT_FALSE(leaderboards->IsRefreshRequested());
}

TEST_F(ngUiStatisticsTablesTest, TheTextListIsCachedPerLeaderboard)
{
    flow->hasTable = false;
    flow->textList = {"one", "two"};
    // The flag alone would mean "use the cache", but none exists yet, so the first display has to
    // build it from the flow.
    first->SetDataUpdated(false);
    Show(ngUiPageID_Stats);
    EXPECT_EQ(Texts("NetworkUI_TextList"), (std::vector<std::string>{"one", "two"})) << "no cache yet";
    EXPECT_EQ(Texts("NetworkUI_TextList11"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Row("NetworkUI_TextList", 0)[0], "500");

    // Steps build on each other: the shown table and the cache carry over from one to the next, so
    // their order cannot be changed freely.
    struct Step
    {
        const char* what;
        std::vector<std::string> flowList;
        bool dataUpdated;
        bool busy;
        std::vector<std::string> shown;
        std::vector<std::string> cached;
    };
    // The third step shows how the two tables differ. Going from three lines to one, the cache
    // shrinks to {"a"}, while the shown table keeps its three records and blanks the surplus two.
    // Busy then wins over the updated flag, and the last step ignores the flow's three new lines
    // because the data is not updated.
    const Step steps[] = {
        {"data not updated: the cache", {"uno", "dos", "tres"}, false, false, {"one", "two"}, {"one", "two"}},
        {"data updated: rebuilt", {"uno", "dos", "tres"}, true, false, {"uno", "dos", "tres"}, {"uno", "dos", "tres"}},
        {"rebuilt while the flag stays", {"a"}, true, false, {"a", "", ""}, {"a"}},
        {"busy: untouched", {"b", "c"}, true, true, {"a", "", ""}, {"a"}},
        {"the cache again", {"d", "e", "f"}, false, false, {"a", "", ""}, {"a"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        flow->textList = step.flowList;
        flow->busy = step.busy;
        // Set before the update, since the fill chooses between cache and rebuild by this flag.
        first->SetDataUpdated(step.dataUpdated);
        UpdatePage();
        EXPECT_EQ(Texts("NetworkUI_TextList"), step.shown);
        EXPECT_EQ(Texts("NetworkUI_TextList11"), step.cached);
        EXPECT_EQ(first->IsDataUpdated(), step.dataUpdated) << "the fill leaves the flag";
    }
    flow->busy = false;

    // The other leaderboard has a cache of its own.
    flow->textList = {"second"};
    // Moves from 11 to 21, whose cache table takes its own ID as the name's suffix. Leaderboard
    // 11's cache must still hold "a" afterwards.
    leaderboards->SelectNext();
    ASSERT_EQ(leaderboards->GetCurrentLeaderboardID(), 21);
    UpdatePage();
    EXPECT_EQ(Texts("NetworkUI_TextList21"), (std::vector<std::string>{"second"}));
    EXPECT_EQ(Texts("NetworkUI_TextList11"), (std::vector<std::string>{"a"}));

    // TearDown calls Shutdown again after this, so the test also depends on a second call being
    // harmless.
    Manager().Shutdown();
    EXPECT_EQ(Table("NetworkUI_TextList11"), nullptr);
    EXPECT_EQ(Table("NetworkUI_TextList21"), nullptr);
    EXPECT_EQ(Table("NetworkUI_TextList"), nullptr);
}
} // namespace
