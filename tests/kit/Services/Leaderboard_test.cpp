// The leaderboard context: entries, columns and the current key (with the call-in-progress hook),
// the property registry with its obsolete forms, and the five statistics calls through the lobby
// binding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/Leaderboard.h"

namespace
{
using namespace Ostrel;

bool s_callInProgress = false;
bool CallInProgress()
{
    return s_callInProgress;
}

std::vector<std::pair<uint32_t, uint32_t>> Columns(const Leaderboard& board, uint32_t key)
{
    std::vector<std::pair<uint32_t, uint32_t>> columns;
    if (const LeaderboardEntry* entry = board.FindEntry(key))
        for (const LeaderboardColumn& column : entry->columns)
            columns.emplace_back(column.first, column.value);
    return columns;
}

TEST(LeaderboardTest, EntriesColumnsAndTheCurrentKey)
{
    Leaderboard board;
    EXPECT_EQ(board.GetCurrentEntry(), nullptr);
    EXPECT_EQ(board.GetRowsPerRequest(), 20u);

    board.AddEntry(3, 100);
    EXPECT_EQ(board.GetCurrentKey(), 3u);
    board.AddEntry(5, 101);
    EXPECT_EQ(board.GetCurrentKey(), 3u);
    board.AddEntry(3, 999);
    EXPECT_EQ(board.GetCurrentEntry()->textId, 100u);

    board.AddColumn(4, 7);
    EXPECT_EQ(board.FindEntry(4), nullptr);
    board.AddColumn(3, 7);
    board.AddColumn(3, 9);
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(Columns(board, 3), Pairs({{0, 7}, {0, 9}}));
    EXPECT_TRUE(Columns(board, 5).empty());

    // Selection waits while the flow's current state has a call in progress (the flow answers).
    Leaderboard::SetCallInProgressHook(CallInProgress);
    {
        s_callInProgress = true;
        board.SelectEntry(5);
        EXPECT_EQ(board.GetCurrentKey(), 3u);
        s_callInProgress = false;
        board.SelectEntry(5);
        EXPECT_EQ(board.GetCurrentKey(), 5u);
        board.SelectEntry(6);
        EXPECT_EQ(board.GetCurrentKey(), 5u);
        EXPECT_EQ(board.GetCurrentEntry()->textId, 101u);
    }
    Leaderboard::SetCallInProgressHook(nullptr);
    // Without the flow's answer there is no call.
    s_callInProgress = true;
    board.SelectEntry(3);
    EXPECT_EQ(board.GetCurrentKey(), 3u);
    s_callInProgress = false;

    // Key 0 is no key.
    Leaderboard zero;
    zero.AddEntry(0, 100);
    EXPECT_EQ(zero.GetCurrentKey(), 0u);
    EXPECT_EQ(zero.GetCurrentEntry()->textId, 100u);  // key 0's own entry
    zero.AddEntry(5, 101);
    EXPECT_EQ(zero.GetCurrentKey(), 5u);
}

TEST(LeaderboardTest, PropertyRegistry)
{
    kitTest::LogCapture log;
    EventLog::SetLevel(EventLog::Info);
    Leaderboard board;
    board.AddProperties(10, PropertyList{1, 2});
    board.AddProperties(11, PropertyInfoList{{5, 9}});
    board.AddProperties(12, PropertyList{});
    board.AddProperties(4, 20, PropertyList{3});
    board.AddProperties(4, 21, PropertyInfoList{{6, 0}});

    LeaderboardPropertiesList all;
    board.GetPropertyInfos(all);
    const LeaderboardPropertiesList expected = {
        {10, {{1, 1}, {2, 1}}},
        {11, {{5, 9}}},
        {12, {}},
    };
    EXPECT_EQ(all, expected);
    ASSERT_NE(board.GetModeProperties(4), nullptr);
    EXPECT_EQ(*board.GetModeProperties(4), LeaderboardPropertiesList({{20, {{3, 1}}}, {21, {{6, 0}}}}));
    EXPECT_EQ(board.GetModeProperties(5), nullptr);

    // Without the all flag: the first registration of each selected id, in the selection's order.
    board.AddProperties(10, PropertyInfoList{{8, 8}});
    board.SetSelection({12, 99, 10}, false);
    LeaderboardPropertiesList selected;
    board.GetPropertyInfos(selected);
    EXPECT_EQ(selected, LeaderboardPropertiesList({{12, {}}, {10, {{1, 1}, {2, 1}}}}));

    // The two obsolete forms (three calls) report their signatures.
    std::vector<std::string> obsolete;
    for (const std::string& line : log.Lines())
        if (line.find("Using obsolete API") != std::string::npos)
            obsolete.push_back(line);
    ASSERT_EQ(obsolete.size(), 3u);
    EXPECT_NE(obsolete[0].find("'qUnsignedInt32 Leaderboard::AddProperties(qUnsignedInt32 leaderboardId, const "
                               "PropertyList& propertiesList)', use 'qUnsignedInt32 "
                               "Leaderboard::AddProperties(qUnsignedInt32 leaderboardId, const PropertyInfoList& "
                               "propertiesInfoList)' instead"),
              std::string::npos)
        << obsolete[0];
    EXPECT_NE(obsolete[2].find("'qUnsignedInt32 Leaderboard::AddProperties(qUnsignedInt32 gameMode,qUnsignedInt32 "
                               "leaderboardId, const PropertyList& propertiesList)', use 'qUnsignedInt32 "
                               "Leaderboard::AddProperties(qUnsignedInt32 gameMode,qUnsignedInt32 leaderboardId, "
                               "const PropertyInfoList& propertiesInfoList)' instead"),
              std::string::npos)
        << obsolete[2];
}

TEST(LeaderboardTest, StatisticsCallsNeedABindingWithALoggedInPlayer)
{
    StatisticsOutput output;
    ResultRange range;
    // No binding: every call false, nothing to send it on, no leaderboard.
    EXPECT_EQ(LobbyBinding::GetLeaderboard(), nullptr);
    EXPECT_FALSE(CVLobbyBinding::StatsCall6(nullptr, &output));
    EXPECT_FALSE(CVLobbyBinding::StatsCall7(nullptr, range, &output));
    EXPECT_FALSE(CVLobbyBinding::StatsCall8(nullptr, &output));
    EXPECT_FALSE(CVLobbyBinding::StatsCall9(nullptr, {1}, range, &output));
    EXPECT_FALSE(CVLobbyBinding::StatsCall17(nullptr, range, &output));
    {
        CVLobbyBinding binding(SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 9103, "key", ""));
        ASSERT_EQ(LobbyBinding::GetLeaderboard(), &binding.GetOwnLeaderboard());
        // Logged out: the player context has no game protocol client to send them on.
        LobbyBinding::GetLeaderboard()->AddEntry(42, 4037);
        ProtocolCallContext context;
        EXPECT_FALSE(CVLobbyBinding::StatsCall6(&context, &output));
        EXPECT_FALSE(CVLobbyBinding::StatsCall8(&context, &output));
        EXPECT_FALSE(CVLobbyBinding::StatsCall17(&context, range, &output));
        EXPECT_EQ(context.GetState(), CallContext::Available);
    }
    // The binding took its leaderboard with it.
    EXPECT_EQ(LobbyBinding::GetLeaderboard(), nullptr);
    EXPECT_FALSE(CVLobbyBinding::StatsCall6(nullptr, &output));
}
}  // namespace
