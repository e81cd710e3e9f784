// The leaderboard manager on a test clock under a scripted flow: the list of leaderboards, the
// Refresh pacing (one a minute unless the page is stale), the 4 s pace of queued actions, the
// selection wrapping, the columns and their properties, the kit registration online and none off
// line, and the statistics handed on (both lists freed every time).

#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "NGUI_TestFlow.h"
#include "TW_TestSupport.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Utility/CR_Time.h"
#include "kit/Core/Core.h"
#include "kit/Services/CVLobbyBinding.h"

namespace
{
uint64_t s_leaderboardNanoseconds = 0;
uint64_t LeaderboardClock()
{
    return s_leaderboardNanoseconds;
}
void AdvanceClock(float seconds)
{
    s_leaderboardNanoseconds += uint64_t(double(seconds) * 1e9);
}

bool s_leaderboardOnline = false;
bool LeaderboardOnline()
{
    return s_leaderboardOnline;
}

alignas(16) char s_leaderboardPoolMemory[128 * 1024];

class ngUiLeaderboardManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Well past the manager's start values, so that no pace holds back the first action.
        s_leaderboardNanoseconds = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count()) +
                        uint64_t(1000e9);
        crTime_SetCounterSource(LeaderboardClock);
        // On a whole second of the time base: the seconds the manager reads are floats, and a
        // fraction left there rounds the steps differently each run (a minute then reads as
        // just past or just short of one).
        const uint64_t fraction = crTime_GetTicks() % 1000000000ull;
        s_leaderboardNanoseconds += (1000000000ull - fraction) % 1000000000ull;
        s_leaderboardOnline = false;
        ngUiLeaderboardManager::SetOnlineQuery(LeaderboardOnline);
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        static const int32_t pool = mem_CreateDlmallocPool("leaderboard test", s_leaderboardPoolMemory, sizeof(s_leaderboardPoolMemory), 0);
        ngUiManager::CreateInstance(pool);
        flow = new ngTestFlow;
        ngUiManager::GetInstance()->AdoptFlow(flow, true);
        manager = ngUiLeaderboardManager::CreateInstance();
        for (int32_t i = 0; i < 4; ++i)
        {
            leaderboards.push_back(std::make_unique<ngUiLeaderboard>(11 + 10 * i, 8000 + i));
            manager->AddLeaderboard(leaderboards.back().get());
        }
        ShowPage(ngUiPageID_Stats);
    }
    void TearDown() override
    {
        ngUiLeaderboardManager::DestroyInstance();
        leaderboards.clear();
        ngUiManager::GetInstance()->Shutdown();
        ngUiManager::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
        crTime_SetCounterSource(nullptr);
    }
    void ShowPage(int32_t id)
    {
        flow->pageId = id;
        ngUiManager::GetInstance()->Update();
        flow->executed.clear();
    }

    ngTestFlow* flow = nullptr;
    ngUiLeaderboardManager* manager = nullptr;
    std::vector<std::unique_ptr<ngUiLeaderboard>> leaderboards;
};

TEST(ngUiLeaderboardList, KeepsTheRegisteredLeaderboardsInOrder)
{
    ngUiLeaderboardManager manager;
    ngUiLeaderboard a(1, 10), b(2, 20), c(1, 30);
    EXPECT_EQ(manager.AddLeaderboard(&a), &a);
    manager.AddLeaderboard(&b);
    manager.AddLeaderboard(&c);
    manager.AddLeaderboard(&a);
    EXPECT_EQ(manager.GetLeaderboardCount(), 4);
    EXPECT_EQ(manager.FindLeaderboard(1), &a) << "the first with the id";
    EXPECT_EQ(manager.FindLeaderboard(3), nullptr);
    manager.RemoveLeaderboard(&a);
    ASSERT_EQ(manager.GetLeaderboardCount(), 3);
    EXPECT_EQ(manager.GetLeaderboard(0), &b);
    EXPECT_EQ(manager.GetLeaderboard(2), &a) << "only the first equal entry goes";
    EXPECT_EQ(manager.GetLeaderboard(3), nullptr);
    EXPECT_EQ(manager.GetLeaderboard(-1), nullptr);
    ngUiLeaderboard absent(9, 90);
    manager.RemoveLeaderboard(&absent);
    EXPECT_EQ(manager.GetLeaderboardCount(), 3);
}

// Within a minute only the tables are rebuilt, unless the page is stale; each Refresh action
// marks the data updated and clears the page's stale flag.
TEST_F(ngUiLeaderboardManagerTest, OneRefreshAMinuteUnlessThePageIsStale)
{
    struct Step
    {
        const char* what;
        float wait;
        bool markStale;
        bool sends;
    };
    const Step steps[] = {
        {"first visit: stale at construction", 0.0f, false, true},
        {"at once again", 0.0f, false, false},
        {"at 60 s", 60.0f, false, false},
        {"past 60 s", 0.5f, false, true},
        {"stale within the minute", 1.0f, true, true},
        {"after the stale fetch", 1.0f, false, false},
    };
    ngUiLeaderboard& current = *leaderboards[0];
    EXPECT_TRUE(current.IsPageStale());
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        AdvanceClock(step.wait);
        current.SetDataUpdated(false);
        if (step.markStale)
            current.MarkAllPagesStale();
        flow->executed.clear();
        manager->SetRefreshRequested(false);
        manager->Refresh();
        EXPECT_EQ(flow->executed, step.sends ? std::vector<int32_t>{ngUiActionID_Refresh} : std::vector<int32_t>{});
        EXPECT_EQ(current.IsDataUpdated(), step.sends);
        EXPECT_FALSE(current.IsPageStale());
        EXPECT_TRUE(manager->IsRefreshRequested());
    }
    // The stale flags are per page: the friends page still has to fetch.
    ShowPage(ngUiPageID_FriendsStats);
    EXPECT_TRUE(current.IsPageStale());
    manager->Refresh();
    EXPECT_EQ(flow->executed, std::vector<int32_t>{ngUiActionID_Refresh});
}

TEST_F(ngUiLeaderboardManagerTest, QueuedActionsGoFourSecondsApart)
{
    manager->QueueAction(ngUiActionID_Next);
    EXPECT_EQ(flow->executed, std::vector<int32_t>{ngUiActionID_Next});
    EXPECT_FALSE(manager->HasQueuedAction());
    manager->SetRefreshRequested(false);
    AdvanceClock(1.0f);
    manager->QueueAction(ngUiActionID_FriendsStats);
    manager->QueueAction(ngUiActionID_Back);  // replaces the queued one
    EXPECT_TRUE(manager->HasQueuedAction());
    EXPECT_TRUE(manager->IsRefreshRequested());
    AdvanceClock(2.9f);
    manager->Update();
    EXPECT_EQ(flow->executed.size(), 1u) << "3.9 s after the first";
    AdvanceClock(0.1f);
    manager->Update();
    EXPECT_EQ(flow->executed, (std::vector<int32_t>{ngUiActionID_Next, ngUiActionID_Back}));
    EXPECT_FALSE(manager->HasQueuedAction());
    manager->Update();
    EXPECT_EQ(flow->executed.size(), 2u);
    // A Refresh action counts as an action too.
    AdvanceClock(10.0f);
    manager->Refresh();
    manager->QueueAction(ngUiActionID_Next);
    EXPECT_TRUE(manager->HasQueuedAction());
}

TEST_F(ngUiLeaderboardManagerTest, PreviousAndNextWrapOverTheFour)
{
    struct Step
    {
        bool next;
        int32_t index;
    };
    const Step steps[] = {{false, 3}, {false, 2}, {true, 3}, {true, 0}, {true, 1}};
    for (const Step& step : steps)
    {
        fwMetaValues::GetInstance()->SetMetaValue("ngPageUpdated", "0");
        step.next ? manager->SelectNext() : manager->SelectPrevious();
        EXPECT_EQ(manager->GetCurrentIndex(), step.index);
        EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("ngPageUpdated"), "1");
    }
    manager->SelectFirst();
    EXPECT_EQ(manager->GetCurrentIndex(), 0);
    // Off line the kit is never asked.
    EXPECT_EQ(manager->GetCurrentLeaderboardID(), 0);
}

TEST_F(ngUiLeaderboardManagerTest, SelectionWithNoLeaderboardStaysAtZero)
{
    ngUiLeaderboardManager empty;
    empty.SelectPrevious();
    EXPECT_EQ(empty.GetCurrentIndex(), 0);
    empty.SelectNext();
    EXPECT_EQ(empty.GetCurrentIndex(), 0);
}

TEST(ngUiLeaderboardColumns, OffLineNothingIsRecorded)
{
    ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    ngUiLeaderboard leaderboard(11, 8000);
    EXPECT_FALSE(leaderboard.AddColumn(0, 0, false));
    EXPECT_EQ(leaderboard.GetColumnCount(), 0);
    EXPECT_EQ(ngUiLeaderboardManager().GetCurrentLeaderboardID(), 0);
}

TEST(ngUiLeaderboardColumns, PropertiesAndTheNumberFormat)
{
    ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    ngUiLeaderboard leaderboard(11, 8000);
    for (int32_t i = 0; i < ngUiLeaderboard::kMaxColumns; ++i)
        ASSERT_TRUE(leaderboard.AddColumn(i, i % 8, i == 3));
    EXPECT_FALSE(leaderboard.AddColumn(99, 99, false)) << "64 at most";
    EXPECT_EQ(leaderboard.GetColumnCount(), ngUiLeaderboard::kMaxColumns);
    EXPECT_EQ(leaderboard.SetColumnNumberFormat(5, true), 5) << "the first with the statistic";
    EXPECT_EQ(leaderboard.SetColumnNumberFormat(42, true), ngUiLeaderboard::kMaxColumns);
    struct Case
    {
        int32_t property, column;
        bool value;
    };
    for (const Case& c : {Case{0, 3, true}, Case{0, 5, false}, Case{1, 5, true}, Case{1, 13, false},
                          Case{1, 3, false}, Case{2, 3, false}, Case{0, 64, false}, Case{0, -1, false}})
        EXPECT_EQ(leaderboard.GetColumnProperty(c.property, c.column), c.value)
            << "property " << c.property << " column " << c.column;
    ngUiLeaderboardManager::SetOnlineQuery(nullptr);
}

// Online the kit knows each leaderboard, its columns and the current one; off line it is never
// told, even with a binding present.
TEST(ngUiLeaderboardKit, OnlineTheKitKnowsTheLeaderboardsAndTheCurrentOne)
{
    const bool savedThreads = Ostrel::GetUseThreads();
    Ostrel::SetUseThreads(false);
    Ostrel::Core::AcquireInstance();
    {
        Ostrel::CVLobbyBinding binding(
            Ostrel::SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 9103, "key", ""));
        Ostrel::Leaderboard& kit = binding.GetOwnLeaderboard();
        ngUiLeaderboardManager manager;
        ngUiLeaderboardManager::SetOnlineQuery([] { return false; });
        ngUiLeaderboard offline(5, 7000);
        offline.AddColumn(2, 0, false);
        EXPECT_EQ(kit.FindEntry(5), nullptr);

        ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
        ngUiLeaderboard first(11, 8000), second(21, 8001);
        manager.AddLeaderboard(&first);
        manager.AddLeaderboard(&second);
        first.AddColumn(0, 0, false);
        first.AddColumn(2, 1, true);
        const Ostrel::LeaderboardEntry* entry = kit.FindEntry(11);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->textId, 8000u);
        EXPECT_EQ(entry->columns.size(), 2u);
        EXPECT_EQ(manager.GetCurrentLeaderboardID(), 11) << "the first added is current";
        manager.SelectNext();
        EXPECT_EQ(manager.GetCurrentLeaderboardID(), 21);
        manager.SelectNext();
        EXPECT_EQ(manager.GetCurrentLeaderboardID(), 11);
        // A game's end picks its mode's leaderboard by id; an id nobody registered changes nothing.
        EXPECT_TRUE(manager.SelectById(21));
        EXPECT_EQ(manager.GetCurrentLeaderboardID(), 21);
        EXPECT_EQ(manager.GetCurrentIndex(), 1);
        EXPECT_FALSE(manager.SelectById(31));
        EXPECT_EQ(manager.GetCurrentLeaderboardID(), 21);
        EXPECT_EQ(manager.GetCurrentIndex(), 1);
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    }
    Ostrel::Core::ReleaseInstance();
    Ostrel::SetSingleThreadedMode(false);
    Ostrel::SetUseThreads(savedThreads);
}

// Both lists are freed whether or not the record is handed on. Online the kit gets at most 64
// values a list, each a finite number (the rest as 0, told once a record); off line it gets
// nothing. Without an online game the record goes nowhere, told once.
TEST(ngUiLeaderboardStatistics, SubmittingHandsTheKitCleanBoundedListsOnlineAndFreesThemAlways)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    std::vector<ngUiLeaderboardStatistics> seen;
    ngUiLeaderboardManager::SetSubmissionObserver([&seen](const ngUiLeaderboardStatistics& row) { seen.push_back(row); });
    for (const bool online : {false, true})
    {
        SCOPED_TRACE(online ? "online" : "off line");
        seen.clear();
        ngUiLeaderboardManager::SetOnlineQuery(online ? +[] { return true; } : +[] { return false; });
        ngUiLeaderboardManager manager;
        std::vector<float> values(1000, 2.0f);
        values[1] = nan;
        values[70] = nan;
        ngUiLeaderboardStatistics statistics{7, 1, infinity, {0.0f, -infinity}, values};
        twLogCapture log;
        manager.SubmitStatistics(statistics);
        EXPECT_TRUE(statistics.first.empty());
        EXPECT_TRUE(statistics.values.empty());
        EXPECT_EQ(statistics.values.capacity(), 0u);
        EXPECT_EQ(statistics.first.capacity(), 0u);
        ASSERT_EQ(seen.size(), online ? 1u : 0u);
        if (!online)
        {
            EXPECT_EQ(log.Text(), "");
            continue;
        }
        const ngUiLeaderboardStatistics& row = seen.front();
        EXPECT_EQ(row.playerKey, 7);
        EXPECT_EQ(row.playerValue, 1);
        EXPECT_EQ(row.score, 0.0f);
        EXPECT_EQ(row.first, std::vector<float>({0.0f, 0.0f}));
        std::vector<float> expected(ngUiLeaderboardManager::kMaxSubmittedValues, 2.0f);
        expected[1] = 0.0f;
        EXPECT_EQ(row.values, expected) << "cut to 64, the value past them not counted";
        EXPECT_EQ(twCountOf(log.Text(), "3 statistic value(s) of player 7 that are no number sent as 0"), 1) << log.Text();
        EXPECT_EQ(twCountOf(log.Text(), "no online game"), 1) << log.Text();
        ngUiLeaderboardStatistics more{8, 0, 1.0f, {0.0f}, {1.0f}};
        manager.SubmitStatistics(more);
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_EQ(twCountOf(log.Text(), "no online game"), 1) << "told once";
        EXPECT_EQ(twCountOf(log.Text(), "no number"), 1);
    }
    ngUiLeaderboardManager::SetSubmissionObserver(nullptr);
    ngUiLeaderboardManager::SetOnlineQuery(nullptr);
}
} // namespace
