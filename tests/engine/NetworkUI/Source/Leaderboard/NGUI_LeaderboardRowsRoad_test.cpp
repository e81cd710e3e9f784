// The leaderboard rows of an online game from the leaderboard manager to twkitserver on
// 127.0.0.1: a logged-in player creates a ranked game that a second player (this program again,
// in a process of its own) joins; the manager hands both players' rows to the kit, the game's
// ranked end sends them with the play time the manager reported, and the rows the server recorded (its --rows-file) are the ones the
// game context sent, in the order sent, a value that is no number as 0. Rows handed over off
// line (also what a local-network game gives: the online lobby is not the active one) reach
// neither the game context nor the server.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "KV_PlayerTest.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "TW_ChildProcess.h"
#include "TW_KitServer.h"
#include "TW_KitServerRows.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/EmbrinProtocolClient.h"

namespace
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::Finish;
using kvPlayerTest::kAccessKey;

const char* const kPortVariable = "TW_LEADERBOARD_ROWS_PORT";
constexpr uint32_t kHost = 1000;
constexpr uint32_t kJoiner = 1001;

// Game protocol calls (the server pushes its events meanwhile) until the test holds under the
// core lock; at most about 30 s.
bool WaitUntil(CVPlayerContext& player, uint32_t gathering, const std::function<bool()>& test)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; round < 300 && std::chrono::steady_clock::now() < end; ++round)
    {
        {
            ScopedCS hold(Core::GetCoreLock());
            if (test())
                return true;
        }
        GatheringURLs urls;
        ProtocolCallContext call;
        if (player.GetGameProtocolClient() == nullptr ||
            !player.GetGameProtocolClient()->CallGetGatheringURLs(&call, gathering, &urls))
            return false;
        Finish(call);
        usleep(100000);
    }
    return false;
}

std::vector<float> Floats(const FloatList& list)
{
    return std::vector<float>(list.begin(), list.end());
}

// The row the game hands over: 32 values, the player's first value and the one at `at` set.
std::vector<float> Row(float first, size_t at, float value)
{
    std::vector<float> row(32, 0.0f);
    row[0] = first;
    row[at] = value;
    return row;
}

class ngUiLeaderboardRowsRoad : public kvPlayerTest::PlayerTest
{
protected:
    void TearDown() override
    {
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
        kvPlayerTest::PlayerTest::TearDown();
    }
};

// The second player: run only by the host's test, in a process of its own. It joins the ranked
// game and stays until the results are processed.
TEST_F(ngUiLeaderboardRowsRoad, DISABLED_JoiningPlayer)
{
    const char* port = std::getenv(kPortVariable);
    ASSERT_NE(port, nullptr);
    CVLobbyBinding binding(Settings(uint16_t(std::atoi(port))));
    CVPlayerContext& player = *binding.GetPlayerContext();
    CVGameContext& game = *binding.GetGameContext();
    ASSERT_EQ(LogIn(player, "tailgunner", "Gunner#42"), CallContext::CallSuccess);
    EmbrinGameSearch search;
    search.m_rankedCriterion = "1";
    uint32_t found = 0;
    for (int round = 0; round < 300 && found == 0; ++round)
    {
        GatheringList games;
        GatheringURLsRecordList urls;
        ProtocolCallContext browse;
        ASSERT_TRUE(player.GetGameProtocolClient()->CallBrowseGames(&browse, search, ResultRange(0, 20), &games, &urls));
        ASSERT_EQ(Finish(browse), CallContext::CallSuccess);
        if (!games.empty())
            found = games.front()->GetID();
        else
            usleep(100000);
    }
    ASSERT_NE(found, 0u);
    ProtocolCallContext join;
    ASSERT_TRUE(game.JoinGame(found, &join));
    ASSERT_EQ(Finish(join), CallContext::CallSuccess);
    EXPECT_TRUE(WaitUntil(player, found, [&] { return game.HasResults(); }));
    CallContext logout;
    ASSERT_TRUE(player.Logout(&logout));
    EXPECT_EQ(Finish(logout), CallContext::CallSuccess);
}

TEST_F(ngUiLeaderboardRowsRoad, TheRankedEndSendsTheRowsTheManagerHandedOverAndNoneOffLine)
{
    twKitServer::RowsFile recorded;
    ASSERT_FALSE(recorded.GetPath().empty());
    twKitServer::KitServer server(
        {"--accounts", AccountsFixture(), "--access-key", kAccessKey, "--rows-file", recorded.GetPath()});
    ASSERT_TRUE(server.IsReady());
    CVLobbyBinding binding(Settings(server.GetPort()));
    CVPlayerContext& player = *binding.GetPlayerContext();
    CVGameContext& game = *binding.GetGameContext();
    ASSERT_EQ(LogIn(player, "wingleader", "Spitfire-Mk1a"), CallContext::CallSuccess);

    EmbrinGame ranked;
    ranked.m_ranked = true;
    ranked.m_publicSlots = 3;
    ranked.SetDescription("Rows over the Channel");
    {
        ScopedCS hold(Core::GetCoreLock());
        ASSERT_TRUE(game.CreateGame(ranked));
        game.RegisterLocalURL(StationURL("udp:/address=10.0.0.1;port=9103;type=1"));
    }
    ProtocolCallContext creation;
    ASSERT_TRUE(game.CompleteCreation(&creation));
    ASSERT_EQ(Finish(creation), CallContext::CallSuccess);
    uint32_t id = 0;
    {
        ScopedCS hold(Core::GetCoreLock());
        id = game.GetGatheringId();
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(game.OpenParticipation());
    }
    const pid_t second = twStartSelf("ngUiLeaderboardRowsRoad.DISABLED_JoiningPlayer",
                                     {"GTEST_ALSO_RUN_DISABLED_TESTS=1",
                                      std::string(kPortVariable) + "=" + std::to_string(server.GetPort())});
    ASSERT_GT(second, 0);
    EmbrinStats joined;
    const bool heard = WaitUntil(player, id, [&] { return game.GetParticipantStats(kJoiner, &joined); });
    EXPECT_TRUE(heard);
    if (heard)
    {
        ngUiLeaderboardManager manager;
        // Off line nothing reaches the kit: without a network system (the manager's own answer),
        // and with a lobby that is not the online one (a local-network game's).
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
        ngUiLeaderboardStatistics offline{int32_t(kHost), 0, 9.0f, {0.0f}, Row(9.0f, 1, 9.0f)};
        manager.SubmitStatistics(offline);
        EXPECT_FALSE(manager.ReportPlayTime(9));
        ngUiLeaderboardManager::SetOnlineQuery([] { return false; });
        ngUiLeaderboardStatistics lan{int32_t(kJoiner), 0, 8.0f, {0.0f}, Row(8.0f, 1, 8.0f)};
        manager.SubmitStatistics(lan);
        EXPECT_FALSE(manager.ReportPlayTime(8));
        {
            ScopedCS hold(Core::GetCoreLock());
            EXPECT_FALSE(game.SomeStatsReported());
        }

        // Online: the joiner's row first (the table keeps them by principal id), a value that is
        // no number in it and as its score.
        ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
        const float nan = std::numeric_limits<float>::quiet_NaN();
        ngUiLeaderboardStatistics joinerRow{int32_t(kJoiner), 0, nan, {0.0f}, Row(2.0f, 7, nan)};
        ngUiLeaderboardStatistics hostRow{int32_t(kHost), 0, 0.75f, {0.0f}, Row(6.0f, 3, 4.0f)};
        manager.SubmitStatistics(joinerRow);
        manager.SubmitStatistics(hostRow);
        EmbrinStatsList table;
        {
            ScopedCS hold(Core::GetCoreLock());
            EXPECT_TRUE(game.SomeStatsReported());
            game.GetParticipantsStats(table);
        }
        ASSERT_EQ(table.size(), 2u);
        EXPECT_TRUE(manager.ReportPlayTime(4));

        ProtocolCallContext end;
        ASSERT_TRUE(game.Terminate(&end, true));
        ASSERT_EQ(Finish(end), CallContext::CallSuccess);
        std::vector<twKitServer::RowSubmission> submissions;
        ASSERT_TRUE(recorded.Read(submissions));
        ASSERT_EQ(submissions.size(), 1u) << "one ranked end, nothing from the rows handed over off line";
        const twKitServer::RowSubmission& sent = submissions.front();
        EXPECT_EQ(sent.game, id);
        EXPECT_EQ(sent.from, kHost);
        EXPECT_EQ(sent.method, uint32_t(EmbrinProtocol::EndRankedGame));
        EXPECT_EQ(sent.playTime, 4u) << "the play time reported online, none of the ones off line";
        EXPECT_FALSE(sent.cut);
        // What the game context sent, in its order.
        ASSERT_EQ(sent.rows.size(), table.size());
        auto kept = table.begin();
        for (const twKitServer::RecordedRow& row : sent.rows)
        {
            SCOPED_TRACE(row.player);
            EXPECT_EQ(row.player, kept->principalId);
            EXPECT_EQ(row.status, kept->status);
            EXPECT_EQ(row.values, Floats(kept->values));
            EXPECT_EQ(row.reported, Floats(kept->reportedValues));
            EXPECT_EQ(row.times, Floats(kept->times));
            ++kept;
        }
        // The manager's rows as the game handed them: the performance value, four zeros, the 32
        // values; the list {0}; the value that is no number as 0.
        std::vector<float> host = {0.75f, 0.0f, 0.0f, 0.0f, 0.0f};
        const std::vector<float> hostValues = Row(6.0f, 3, 4.0f);
        host.insert(host.end(), hostValues.begin(), hostValues.end());
        std::vector<float> joiner = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        const std::vector<float> joinerValues = Row(2.0f, 7, 0.0f);
        joiner.insert(joiner.end(), joinerValues.begin(), joinerValues.end());
        EXPECT_EQ(sent.rows[0].player, kHost);
        EXPECT_EQ(sent.rows[0].values, host);
        EXPECT_EQ(sent.rows[0].reported, std::vector<float>{0.0f});
        EXPECT_EQ(sent.rows[1].player, kJoiner);
        EXPECT_EQ(sent.rows[1].values, joiner);
        EXPECT_EQ(sent.rows[1].reported, std::vector<float>{0.0f});
    }

    CallContext logout;
    ASSERT_TRUE(player.Logout(&logout));
    EXPECT_EQ(Finish(logout), CallContext::CallSuccess);
    int status = -1;
    for (int round = 0; round < 900 && waitpid(second, &status, WNOHANG) == 0; ++round)
        usleep(100000);
    if (!WIFEXITED(status))
    {
        kill(second, SIGKILL);
        waitpid(second, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
