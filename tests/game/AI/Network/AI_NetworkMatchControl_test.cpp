// The match-control and statistics messages where they arrive: which statistic changes each
// receiver takes (by type, id, team and sender), the catch-up of a player's statistics with the
// match clock, a player entering the game, and the start signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI_NetworkFixture.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"

namespace
{
// Records what the message handlers do to the game through the hooks: each time handed to the
// match clock, how often the host entry time was marked, and one line per join notice. The tests
// compare whole vectors, so an extra or repeated call fails as surely as a missing one.
struct ClockCalls
{
    std::vector<float> authoritative;
    int32_t entries = 0;
    std::vector<std::string> joins;
};
// A function-local static rather than a fixture member, because the hooks below are lambdas
// without captures and could not reach the fixture. It therefore outlives a test, and SetUp has to
// replace it with an empty one.
ClockCalls& Clock()
{
    static ClockCalls calls;
    return calls;
}

// Entities 0..2 are the aircraft of the players of nodes 0..2 (slots 0..2), entity 3 nobody's,
// entity 4 a vehicle; every entity has its statistics record.
class aiNetworkMatchControlTest : public aiNetworkFixture
{
protected:
    // Builds entities, statistics records and hooks but no session, so a test has to call Match
    // before it delivers a message.
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        for (int32_t i = 0; i < 4; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f});
        Add({aiEntityType_ComplexVehicle, 100.0f});
        Build();
        // The collector is shared by the tests, so it is emptied before this test's records are
        // made and emptied again in TearDown.
        meStatisticsCollector& statistics = *meGameState::GetStatistics();
        statistics.ResetAll();
        statistics.BeginMissionRecords(nullptr);
        for (int32_t i = 0; i < 5; ++i)
            statistics.CreateEntityRecord(i);
        Clock() = ClockCalls();
        aiNetworkGameHooks hooks;
        hooks.setAuthoritativeTime = [](float t) {
            Clock().authoritative.push_back(t);
            return true;
        };
        hooks.markHostEntryTime = [] { ++Clock().entries; };
        // A join is kept as the entity id, a space and the name, so entity 1 gives an entry
        // beginning "1 ".
        hooks.postPlayerJoin = [](int32_t entity, const char* name) {
            Clock().joins.push_back(std::to_string(entity) + " " + name);
            return true;
        };
        aiNetwork_SetGameHooks(hooks);
    }
    void TearDown() override
    {
        // Empty hooks replace the recording ones, so a later test does not write into Clock() by
        // accident.
        aiNetwork_SetGameHooks(aiNetworkGameHooks());
        meGameState::GetStatistics()->ResetAll();
        aiNetworkFixture::TearDown();
    }
    // Starts a session as host or client. The old controller and mesh go first, so one test can
    // call this for many rows and change roles between them. Slot, node and aircraft entity share
    // one number, which is why slot 1 is flown by entity 1. Statistics, message counters and
    // Clock() are left as they were, so tests that loop reset those themselves.
    void Match(bool host)
    {
        aiNetworkController::DestroyInstance();
        m_mesh.reset();
        Mesh(host);
        for (uint32_t slot = 0; slot < 3; ++slot)
            Slot(slot, int32_t(slot));
        Controller().CompleteInitialSetup();
    }
    static float Statistic(int32_t entity, int32_t id) { return meGameState::GetStatistics()->GetStatistic(entity, id); }
    // Fills the fields directly and checks nothing, so a row can carry an owner, id or type that
    // the receiver has to refuse.
    static NV_StatisticChangeBroadcast Change(int32_t owner, uint32_t id, float value, uint32_t type)
    {
        NV_StatisticChangeBroadcast message;
        message.m_entityID = owner;
        message.m_statisticID = id;
        message.m_value = value;
        message.m_type = type;
        return message;
    }
    static constexpr ngPeerConnectionId kFromHost = 0;
    static constexpr ngPeerConnectionId kFromClient1 = 1;
};

// Each row starts from "Kills" 5 on entity 1 (the aircraft of client 1, whose machine sends on
// connection 1).
TEST_F(aiNetworkMatchControlTest, StatisticChangesByTypeIdAndSender)
{
    // Each message carries 2.0 against a stored 5. Type 0 is a delta, so a taken one gives 5 + 2 =
    // 7; types 1 and 2 replace the value and give 2; a refused one leaves 5. The last two numbers
    // are the refusal counters expected: one for a sender without the standing to send it, one for
    // an owner-kept value sent by a machine that does not fly the aircraft.
    const struct
    {
        const char* label;
        bool host;
        int32_t owner;
        uint32_t id, type;
        ngPeerConnectionId from;
        bool taken;
        float kills;
        uint32_t notFromHost, notFromController;
    } cases[] = {
        {"a delta from the host adds", false, 1, 0, 0, kFromHost, true, 7.0f, 0, 0},
        {"a host-kept value on a client", false, 1, 0, 1, kFromHost, true, 2.0f, 0, 0},
        {"an owner-kept value from the owner's machine", false, 1, 0, 2, kFromClient1, true, 2.0f, 0, 0},
        {"an owner-kept value relayed by the host", false, 1, 0, 2, kFromHost, true, 2.0f, 0, 0},
        {"statistic 62 is not stored", false, 1, 62, 0, kFromHost, false, 5.0f, 0, 0},
        {"type 3 is no type", false, 1, 0, 3, kFromHost, false, 5.0f, 0, 0},
        {"no owner", false, -1, 0, 0, kFromHost, false, 5.0f, 0, 0},
        // The machine flying a dying aircraft sends the assist's deltas.
        {"a delta from a client", false, 1, 0, 0, kFromClient1, true, 7.0f, 0, 0},
        {"a delta from no node of the session", false, 1, 0, 0, 9, false, 5.0f, 1, 0},
        {"an owner-kept value about another's aircraft", false, 0, 0, 2, kFromClient1, false, 5.0f, 0, 1},
        {"the host keeps its own host-kept values", true, 1, 0, 1, kFromClient1, false, 5.0f, 1, 0},
        {"the host takes an owner-kept value from its owner", true, 1, 0, 2, kFromClient1, true, 2.0f, 0, 0},
    };
    // A value that is no number is refused whatever sends it.
    Match(false);
    // Owner, id, type and sender are all acceptable here, so the value alone causes the refusal.
    // This runs before the rows store their 5, hence the 0 expected afterwards.
    for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(Change(1, 0, bad, 0).OnReceive(kFromHost));
    EXPECT_EQ(Statistic(1, meStatistic_Kills), 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Match(c.host);
        // The counters add up over the whole process, so without this a row expecting 0 would see
        // the refusals of earlier rows.
        aiNetworkMessages_GetCounts() = aiNetworkMessageCounts();
        meGameState::GetStatistics()->SetStatistic(1, meStatistic_Kills, 5.0f);
        // Entity 0 needs the same 5 because one row names it as owner, and its value must be seen
        // to stay.
        meGameState::GetStatistics()->SetStatistic(0, meStatistic_Kills, 5.0f);
        // Empties the log so that the trace check below cannot match a line from an earlier row.
        m_capture.Take();
        EXPECT_EQ(Change(c.owner, c.id, 2.0f, c.type).OnReceive(c.from), c.taken);
        // The row with owner -1 has no record to read, so its refusal shows in the return value
        // and the counters alone.
        if (c.owner >= 0)
        {
            EXPECT_EQ(Statistic(c.owner, meStatistic_Kills), c.kills);
        }
        EXPECT_EQ(aiNetworkMessages_GetCounts().notFromHost, c.notFromHost);
        EXPECT_EQ(aiNetworkMessages_GetCounts().notFromController, c.notFromController);
        // The trace belongs to owner-kept values that were taken. The text can name entity 1
        // outright because every such row is about that aircraft.
        EXPECT_EQ(Traced("Received peer-controlled stat for entity 1: Kills = 2.00\n"), c.taken && c.type == 2);
        aiNetworkController::DestroyInstance();
    }
}

// Teams 0 to 3 and ids 0 to 11 lie inside the table; team 4 and id 12 are the first values past
// it. Client 1 may send a delta for a team but may not set its value with type 1 or 2, and
// connection 9, which belongs to no node, may not even send a delta.
TEST_F(aiNetworkMatchControlTest, TeamStatisticChangesStopAtTeamFourAndTheirIds)
{
    Match(false);
    meStatisticsCollector& statistics = *meGameState::GetStatistics();
    const struct
    {
        uint32_t team, id, type;
        ngPeerConnectionId from;
        bool taken;
    } cases[] = {
        {1, 0, 0, kFromHost, true}, {3, 11, 1, kFromHost, true}, {4, 0, 0, kFromHost, false},
        {1, 12, 0, kFromHost, false}, {1, 0, 3, kFromHost, false}, {2, 0, 0, kFromClient1, true},
        {2, 0, 1, kFromClient1, false}, {2, 0, 2, kFromClient1, false}, {2, 0, 0, 9, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.team) + "/" + std::to_string(c.id) + "/" + std::to_string(c.type));
        NV_TeamStatisticChangeBroadcast message;
        message.m_team = c.team;
        message.m_statisticID = c.id;
        message.m_value = 3.0f;
        message.m_type = c.type;
        // Read afresh for each row because the totals carry over between rows: team 2's accepted
        // delta is still there when the later refused rows check that nothing moved. The bounds
        // test keeps the reads inside the table.
        const float before = c.team < 4 && c.id < 12 ? statistics.GetTeamStatistic(int32_t(c.team), int32_t(c.id)) : 0.0f;
        EXPECT_EQ(message.OnReceive(c.from), c.taken);
        if (c.team < 4 && c.id < 12)
        {
            const float expected = c.taken ? (c.type == 0 ? before + 3.0f : 3.0f) : before;
            EXPECT_EQ(statistics.GetTeamStatistic(int32_t(c.team), int32_t(c.id)), expected);
        }
    }
}

// The catch-up sets the fourteen statistics of an active slot's aircraft and restarts the match
// clock at the host's time; anything else changes nothing.
TEST_F(aiNetworkMatchControlTest, AStatisticsUpdateSetsFourteenStatisticsAndTheClock)
{
    Match(false);
    // Entity 2 still has its slot, so the row about an inactive slot's aircraft differs from an
    // acceptable message in this flag alone.
    Controller().GetSlot(2)->active = false;
    const auto update = [](int32_t owner, ngPeerNodeId destination) {
        NV_StatisticsUpdate message;
        message.m_entityID = owner;
        message.m_destPeerID = destination;
        // Each statistic gets its own value, 10 to 23, so two swapped ids would show, and none
        // equals the 0 the records start from.
        for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
            message.m_statistics[i] = float(10 + i);
        message.m_hostGameTime = 93.5f;
        return message;
    };
    const struct
    {
        const char* label;
        int32_t owner;
        ngPeerNodeId destination;
        ngPeerConnectionId from;
    } refused[] = {
        {"no destination", 1, 16, kFromHost},
        {"no owner", -1, 2, kFromHost},
        {"an entity no slot flies", 3, 2, kFromHost},
        {"an inactive slot's aircraft", 2, 2, kFromHost},
        {"not from the host", 1, 2, kFromClient1},
        {"a statistic that is no number", 1, 2, kFromHost},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.label);
        // Cleared for each row, so a set flag afterwards can come only from the refused message.
        meGameState::GetStatistics()->SetChanged(false);
        NV_StatisticsUpdate message = update(c.owner, c.destination);
        // The bad value sits at index 5, after Kills at index 0. Kills staying 0 below shows that
        // the values are checked before the first one is written, rather than one by one while
        // storing.
        if (std::string(c.label) == "a statistic that is no number")
            message.m_statistics[5] = std::nanf("");
        EXPECT_FALSE(message.OnReceive(c.from));
        for (int32_t entity = 0; entity < 5; ++entity)
            EXPECT_EQ(Statistic(entity, meStatistic_Kills), 0.0f);
        EXPECT_FALSE(meGameState::GetStatistics()->IsChanged());
    }
    EXPECT_TRUE(Clock().authoritative.empty());

    ASSERT_TRUE(update(1, 2).OnReceive(kFromHost));
    const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
    // Pins the order of the ids in the message: index 3 carries 13 and has to arrive as
    // TimeFlying. The list needs one name for each of the message's statistics, since the loop
    // runs to its count.
    const char* const names[] = {"Kills", "Deaths", "Assists", "TimeFlying", "KillsVersus_Fighters",
                                 "KillsVersus_Bombers", "PointsAwarded", "PointsLost", "RoundsFired_Primary",
                                 "RoundsHit_Primary", "TimeFiringTotal_Primary", "TimeFiringOnTarget_Primary",
                                 "RoundsFired_Secondary", "RoundsHit_Secondary"};
    for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
    {
        EXPECT_STREQ(meStatisticsDatabase::GetStatisticName(ids[i]), names[i]);
        EXPECT_EQ(Statistic(1, ids[i]), float(10 + i)) << names[i];
    }
    EXPECT_EQ(Clock().authoritative, std::vector<float>{93.5f});
    EXPECT_EQ(Clock().entries, 1);
    EXPECT_TRUE(meGameState::GetStatistics()->IsChanged());
}

TEST_F(aiNetworkMatchControlTest, TheStartSignalIsTakenFromTheHostOnly)
{
    Match(false);
    EXPECT_FALSE(NV_HostSignalStartGame(12.0f).OnReceive(kFromClient1));
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromHost, 1u);
    EXPECT_TRUE(NV_HostSignalStartGame(12.0f).OnReceive(kFromHost));
    // A single entry shows that the refused signal from client 1 did not reach the clock either.
    EXPECT_EQ(Clock().authoritative, std::vector<float>{12.0f});
    EXPECT_EQ(Clock().entries, 1);
    // Without a clock nothing is taken.
    aiNetwork_SetGameHooks(aiNetworkGameHooks());
    // The sender is the host, which was accepted above, so the missing clock hook is what makes
    // this fail.
    EXPECT_FALSE(NV_HostSignalStartGame(13.0f).OnReceive(kFromHost));
}

// A player entering the game: its statistics record, the notice on the HUD's log, and on the
// host the vehicles' health sent again; nothing for an unknown node or while loading.
TEST_F(aiNetworkMatchControlTest, APlayerEnteringTheGame)
{
    for (const bool host : {false, true})
    {
        SCOPED_TRACE(host ? "host" : "client");
        Match(host);
        // Both passes of the loop share these recordings and the health marks, so they are cleared
        // here for the second pass.
        Clock().joins.clear();
        aiNetwork_ClearHealthResends();
        // A client hears of player 1 through the host's connection 0, while the host hears it from
        // client 1 directly. The message names node 1 in both cases, so the player has to be found
        // from the message and not from the connection.
        const ngPeerConnectionId from = host ? 1 : kFromHost;
        EXPECT_FALSE(NV_NetworkPlayerEnteredGame(9).OnReceive(from)) << "no player on node 9";
        // Met while loading: kept for after the load, nothing handled yet (dropped here, the
        // direct case follows).
        meGameState::GetInstance()->SetLoading(true);
        m_capture.Take();
        // The answer is true although the entry is only stored: the count becomes 1 and no join
        // notice is posted.
        EXPECT_TRUE(NV_NetworkPlayerEnteredGame(1).OnReceive(from));
        EXPECT_EQ(aiNetwork_GetDeferredPlayerEntryCount(), 1);
        EXPECT_TRUE(Clock().joins.empty());
        // Discards the stored entry so that the one join expected below can come only from the
        // direct call.
        aiNetwork_DropDeferredPlayerEntries();
        meGameState::GetInstance()->SetLoading(false);
        m_capture.Take();
        ASSERT_TRUE(NV_NetworkPlayerEnteredGame(1).OnReceive(from));
        const std::string connection = std::to_string(from);
        // The lines are taken once and kept, because two different texts are looked for in them.
        const std::vector<std::string> lines = TraceLines();
        const auto traced = [&](const std::string& text) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(traced("NV_NetworkPlayerEnteredGame::OnReceive(" + connection +
                           ")[m_playerPeerNode 1]->playerIndex 1, entityID 1\n"));
        EXPECT_TRUE(traced("Peer node 1 entered game via connection " + connection + " as player"));
        ASSERT_EQ(Clock().joins.size(), 1u);
        EXPECT_EQ(Clock().joins[0].substr(0, 2), "1 ");
        EXPECT_EQ(meGameState::GetStatistics()->GetPlayerRecord(1)->owner, 1);
        // The vehicle's health goes again (once: taking the flag clears it), never an aircraft's.
        EXPECT_EQ(aiNetwork_IsHealthResendMarked(4), host);
        // Covers ids outside the table on both sides (-1, 5 and 1000) as well as aircraft with and
        // without a player; asking about any of them gives false.
        for (int32_t id : {-1, 0, 1, 3, 5, 1000})
            EXPECT_FALSE(aiNetwork_IsHealthResendMarked(id)) << id;
        // On the host the first take returns true and clears the mark, so the second returns
        // false; on a client both return false.
        EXPECT_EQ(aiNetwork_TakeHealthResend(4), host);
        EXPECT_FALSE(aiNetwork_TakeHealthResend(4));
        EXPECT_FALSE(NV_NetworkPlayerLeftGame(1).OnReceive(from));
        aiNetworkController::DestroyInstance();
    }
}
} // namespace
