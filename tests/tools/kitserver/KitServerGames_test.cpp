// Two players' game contexts against twkitserver on 127.0.0.1, the second in a process of its own
// (this program again, one kit instance each; the client code is the real kit): the first creates a
// ranked game, registers its local URL, completes the creation, opens participation and makes
// itself the session host; the second finds the game by a browse search, joins it (the host's URL
// reaches it) and registers its own URLs; the first hears of the new participant by name, reports
// both players' statistics and ends the ranked game; the results event reaches its results
// listener with the stored statistics; the first player's connection goes and the second becomes
// the owner (event 4).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "TW_ChildProcess.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/Leaderboard.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/StreamSettings.h"

namespace kitGamesTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::Finish;
using kvPlayerTest::kAccessKey;

const char* const kPortVariable = "TW_KIT_GAMES_PORT";
const char* const kHostURL = "udp:/address=10.0.0.1;port=9103;type=1";
const char* const kJoinerURL = "udp:/address=10.0.0.2;port=9104;type=1";

// Makes a game protocol call (which lets the server serve its pushes and notice dropped
// connections) until the test holds under the core lock; at most about 30 s.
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

struct Results : GameContextListener
{
    void OnParticipantsChanged() override { ++participants; }
    void OnResultsChanged() override { ++results; }
    int participants = 0;
    int results = 0;
};

class KitServerGames : public kvPlayerTest::PlayerTest
{
};

// The joining player: run only by the host's test, in a process of its own.
TEST_F(KitServerGames, DISABLED_JoiningPlayer)
{
    const char* port = std::getenv(kPortVariable);
    ASSERT_NE(port, nullptr);
    CVLobbyBinding binding(Settings(uint16_t(std::atoi(port))));
    CVPlayerContext& player = *binding.GetPlayerContext();
    CVGameContext& game = *binding.GetGameContext();
    ASSERT_EQ(LogIn(player, "tailgunner", "Gunner#42"), CallContext::CallSuccess);

    // Ranked games only, found once the host has opened participation.
    EmbrinGameSearch search;
    search.m_rankedCriterion = "1";
    uint32_t found = 0;
    StationURLList advertised;
    for (int round = 0; round < 300 && found == 0; ++round)
    {
        GatheringList games;
        GatheringURLsRecordList urls;
        ProtocolCallContext browse;
        ASSERT_TRUE(player.GetGameProtocolClient()->CallBrowseGames(&browse, search, ResultRange(0, 20), &games, &urls));
        ASSERT_EQ(Finish(browse), CallContext::CallSuccess);
        if (!games.empty())
        {
            ASSERT_TRUE(games.front()->IsAKindOf("EmbrinGame"));
            EXPECT_EQ(games.front()->GetDescription(), "Channel patrol");
            found = games.front()->GetID();
            ASSERT_EQ(urls.size(), 1u);
            advertised = urls.front().m_urls;
        }
        else
            usleep(100000);
    }
    ASSERT_NE(found, 0u);
    ASSERT_EQ(advertised.size(), 1u);
    EXPECT_EQ(advertised.front().GetAddress(), "10.0.0.1");

    ProtocolCallContext join;
    ASSERT_TRUE(game.JoinGame(found, &join));
    ASSERT_EQ(Finish(join), CallContext::CallSuccess);
    {
        ScopedCS hold(Core::GetCoreLock());
        ASSERT_FALSE(game.IsJoinPending());
        EXPECT_TRUE(game.IsRanked());
        EXPECT_FALSE(game.IsOwner());
        EXPECT_EQ(game.GetGatheringId(), found);
        // The host's URL reached this player, stamped with the host's connection id.
        const StationURLList& hosts = game.GetHostURLs();
        ASSERT_EQ(hosts.size(), 1u);
        EXPECT_EQ(hosts.front().GetAddress(), "10.0.0.1");
        EXPECT_EQ(hosts.front().GetPort(), 9103);
        EXPECT_NE(hosts.front().GetCVConnectionID(), 0);
        EmbrinIdList ids;
        game.GetParticipantsIdList(ids);
        EXPECT_EQ(ids, EmbrinIdList({1000, 1001}));
        game.RegisterLocalURL(StationURL(kJoinerURL));
        game.CompleteJoin();
    }
    // The host's connection goes: this player owns the game.
    EXPECT_TRUE(WaitUntil(player, found, [&] { return game.IsOwner(); }));
    CallContext logout;
    ASSERT_TRUE(player.Logout(&logout));
    EXPECT_EQ(Finish(logout), CallContext::CallSuccess);
}

TEST_F(KitServerGames, CreatedFoundJoinedReportedEndedAndPassedOn)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    CVLobbyBinding binding(Settings(server.GetPort()));
    CVPlayerContext& player = *binding.GetPlayerContext();
    CVGameContext& game = *binding.GetGameContext();
    ASSERT_EQ(LogIn(player, "wingleader", "Spitfire-Mk1a"), CallContext::CallSuccess);
    Results listener;
    game.AddParticipantListener(&listener);
    game.AddResultsListener(&listener);

    EmbrinGame ranked;
    ranked.m_ranked = true;
    ranked.m_publicSlots = 3;
    ranked.m_privateSlots = 2;
    ranked.ApplyRankedRule();
    ranked.SetAttribCount(1);
    ranked.SetDescription("Channel patrol");
    // Team dogfight: its rows go to leaderboard 21, the one the results ask for.
    ranked.SetGameMode(2);
    uint32_t id = 0;
    {
        ScopedCS hold(Core::GetCoreLock());
        ASSERT_TRUE(game.CreateGame(ranked));
        game.RegisterLocalURL(StationURL(kHostURL));
    }
    ProtocolCallContext creation;
    ASSERT_TRUE(game.CompleteCreation(&creation));
    ASSERT_EQ(Finish(creation), CallContext::CallSuccess);
    {
        ScopedCS hold(Core::GetCoreLock());
        id = game.GetGatheringId();
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(game.IsOwner());
        EXPECT_EQ(game.GetEmbrinGame()->m_privateSlots, 0u);
        ASSERT_TRUE(game.OpenParticipation());
        ASSERT_TRUE(game.SetSelfAsSessionHost());
    }

    const pid_t second = twStartSelf("KitServerGames.DISABLED_JoiningPlayer",
                                     {"GTEST_ALSO_RUN_DISABLED_TESTS=1",
                                      std::string(kPortVariable) + "=" + std::to_string(server.GetPort())});
    ASSERT_GT(second, 0);
    // The joining player is told to this one with its name.
    EmbrinStats joined;
    const bool heard = WaitUntil(player, id, [&] { return game.GetParticipantStats(1001, &joined); });
    EXPECT_TRUE(heard);
    if (heard)
    {
        EXPECT_EQ(joined.name, "tailgunner");
        EXPECT_EQ(joined.status, EmbrinStats::TakingPart);
        EXPECT_GE(listener.participants, 1);

        // Both players' statistics, then the ranked end: the results come back through the event.
        const float first = 1.0f;
        const float other = 2.0f;
        {
            ScopedCS hold(Core::GetCoreLock());
            EXPECT_TRUE(game.ReportStats(1000, &first, {30.0f}, {5.0f}));
            EXPECT_TRUE(game.ReportStats(1001, &other, {20.0f}, {3.0f}));
            EXPECT_TRUE(game.ReportPlayTime(12));
            LobbyBinding::GetLeaderboard()->AddEntry(21, 8001);
            ASSERT_EQ(LobbyBinding::GetLeaderboard()->GetCurrentKey(), 21u);
            EXPECT_TRUE(game.SomeStatsReported());
        }
        ProtocolCallContext end;
        ASSERT_TRUE(game.Terminate(&end, true));
        ASSERT_EQ(Finish(end), CallContext::CallSuccess);
        EXPECT_TRUE(WaitUntil(player, id, [&] { return listener.results >= 1 && game.HasResults(); }));
        {
            ScopedCS hold(Core::GetCoreLock());
            ASSERT_TRUE(game.IsActive());
            const EmbrinStatsList* results = game.GetResults();
            ASSERT_NE(results, nullptr);
            ASSERT_EQ(results->size(), 2u);
            EXPECT_EQ(results->front().principalId, 1000u);
            EXPECT_EQ(results->front().values, FloatList({1.0f, 0, 0, 0, 0, 5.0f}));
            EXPECT_EQ(results->front().times, FloatList({12.0f}));
            EXPECT_EQ(results->back().principalId, 1001u);
            EXPECT_EQ(results->back().values.front(), 2.0f);
        }
        // Every participant's end brings every row: a second one counts no play time again.
        ProtocolCallContext again;
        ASSERT_TRUE(game.Terminate(&again, true));
        ASSERT_EQ(Finish(again), CallContext::CallSuccess);
        EXPECT_TRUE(WaitUntil(player, id, [&] { return listener.results >= 2 && game.HasResults(); }));
        {
            ScopedCS hold(Core::GetCoreLock());
            const EmbrinStatsList* results = game.GetResults();
            ASSERT_NE(results, nullptr);
            ASSERT_EQ(results->size(), 2u);
            EXPECT_EQ(results->front().times, FloatList({12.0f}));
        }
    }
    // The host goes; the game passes to the other player.
    game.RemoveParticipantListener(&listener);
    game.RemoveResultsListener(&listener);
    CallContext logout;
    ASSERT_TRUE(player.Logout(&logout));
    EXPECT_EQ(Finish(logout), CallContext::CallSuccess);
    EXPECT_FALSE(game.IsActive());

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
}  // namespace kitGamesTest
