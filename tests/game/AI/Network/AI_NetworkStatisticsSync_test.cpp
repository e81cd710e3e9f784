// The statistics' network side: what the collector takes from the three statistics records, what
// it sends (and in which order) to a joiner and at the end of a game, and whether every present
// player has sent its end-of-game values.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI_NetworkFixture.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/Peers/NG_PeerList.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// What the collector hands the network, one line a record: "C owner id kind value",
// "T team id kind value", "U owner destination kills time".
class RecordingSink final : public meStatisticsNetworkSink
{
public:
    void SendChange(const evEvent_StatisticChange& r) override
    {
        sent.push_back("C " + std::to_string(r.ownerId) + " " + std::to_string(r.statisticId) + " " +
                       std::to_string(r.mode) + " " + std::to_string(int(r.value)));
    }
    void SendTeamChange(const evEvent_TeamStatisticChange& r) override
    {
        sent.push_back("T " + std::to_string(r.team) + " " + std::to_string(r.statisticId) + " " +
                       std::to_string(r.mode) + " " + std::to_string(int(r.value)));
    }
    void SendUpdate(const evEvent_StatisticsUpdate& r) override
    {
        sent.push_back("U " + std::to_string(r.ownerId) + " " + std::to_string(int(r.playerSlot)) + " " +
                       std::to_string(int(r.values[0])) + " " + std::to_string(int(r.values[14])));
    }
    std::vector<std::string> sent;
};

float s_matchTime = 0.0f;
std::vector<float> s_authoritative;

// Entities 0..2 are the aircraft of the players of nodes 0..2 (slots 0..2), entity 3 nobody's;
// each player has "SyncedStats".
class aiNetworkStatisticsSyncTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        for (int32_t i = 0; i < 4; ++i)
            Add({i == 3 ? LastEntityType() : aiEntityType_PlayerAircraft, 100.0f});
        Build();
        Statistics().ResetAll();
        Statistics().BeginMissionRecords(nullptr);
        for (int32_t i = 0; i < 4; ++i)
            Statistics().CreateEntityRecord(i);
        meStatisticsCollector::SetNetworkSink(&m_sink);
        s_matchTime = 41.0f;
        s_authoritative.clear();
        aiNetworkGameHooks hooks;
        hooks.matchTime = [] { return s_matchTime; };
        hooks.setAuthoritativeTime = [](float t) {
            s_authoritative.push_back(t);
            return true;
        };
        hooks.markHostEntryTime = [] {};
        aiNetwork_SetGameHooks(hooks);
    }
    void TearDown() override
    {
        meStatisticsCollector::SetNetworkSink(nullptr);
        aiNetwork_SetGameHooks(aiNetworkGameHooks());
        Statistics().ResetAll();
        aiNetworkFixture::TearDown();
    }
    void Match(bool host)
    {
        aiNetworkController::DestroyInstance();
        m_mesh = std::make_unique<fzPeerMesh>();
        m_mesh->registerProperties = [](ngPropertyManager& manager) {
            manager.AddPlayerProperty(ngPropertyDefinition("SyncedStats", ngPropertyKind_Integer));
        };
        m_mesh->Build(host);
        aiNetwork_SetHost(host);
        m_mesh->AddPlayers(host);
        aiNetworkController::CreateInstance();
        for (uint32_t slot = 0; slot < 3; ++slot)
            Slot(slot, int32_t(slot));
        Controller().CompleteInitialSetup();
        m_sink.sent.clear();
    }
    virtual aiEntityType LastEntityType() const { return aiEntityType_PlayerAircraft; }
    static meStatisticsCollector& Statistics() { return *meGameState::GetStatistics(); }
    static evEvent_StatisticChange Change(int32_t owner, int32_t id, float value, int32_t kind)
    {
        evEvent_StatisticChange record;
        record.ownerId = owner;
        record.statisticId = id;
        record.value = value;
        record.mode = kind;
        return record;
    }
    ngPropertyValue* Synced(uint32_t player)
    {
        return ngPlayerManager::GetInstance()->GetPlayer(player)->m_properties.FindValue("SyncedStats");
    }

    RecordingSink m_sink;
};

// Each row starts from "Kills" 5 on entity 1.
TEST_F(aiNetworkStatisticsSyncTest, ChangesTakenByKindIdAndOwner)
{
    const struct
    {
        const char* label;
        bool host;
        int32_t owner, id, kind;
        float value;
        bool taken;
        float kills;
    } cases[] = {
        {"a delta adds", false, 1, 0, 0, 2.0f, true, 7.0f},
        {"a delta at the host adds too", true, 1, 0, 0, 2.0f, true, 7.0f},
        {"a host value at a client is stored", false, 1, 0, 1, 2.0f, true, 2.0f},
        {"a host value at the host is ignored", true, 1, 0, 1, 2.0f, false, 5.0f},
        {"a peer value is stored at a client", false, 1, 0, 2, 2.0f, true, 2.0f},
        {"a peer value is stored at the host", true, 1, 0, 2, 2.0f, true, 2.0f},
        {"kind 3 is no kind", false, 1, 0, 3, 2.0f, false, 5.0f},
        {"a negative kind", false, 1, 0, -1, 2.0f, false, 5.0f},
        {"id 62 is derived", false, 1, 62, 0, 2.0f, false, 5.0f},
        {"a negative id", false, 1, -1, 0, 2.0f, false, 5.0f},
        {"no owner", false, -1, 0, 0, 2.0f, false, 5.0f},
        {"an owner without a record", false, 9, 0, 2, 2.0f, false, 5.0f},
        {"a value that is no number", false, 1, 0, 2, std::nanf(""), false, 5.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Match(c.host);
        Statistics().SetStatistic(1, meStatistic_Kills, 5.0f);
        m_capture.Take();
        const uint32_t refused = Statistics().GetRefusedNetworkRecords();
        EXPECT_EQ(Statistics().OnStatisticChange(Change(c.owner, c.id, c.value, c.kind)), c.taken);
        EXPECT_EQ(Statistics().GetRefusedNetworkRecords() - refused, c.taken ? 0u : 1u) << "refusals are counted";
        EXPECT_EQ(Statistics().GetStatistic(1, meStatistic_Kills), c.kills);
        EXPECT_EQ(Traced("Received peer-controlled stat for entity 1: Kills = 2.00\n"), c.taken && c.kind == 2);
        // Receiving sends nothing on.
        EXPECT_TRUE(m_sink.sent.empty());
    }
    // A delta that would leave the float range is refused, for a player and for a team.
    Statistics().SetStatistic(1, meStatistic_Kills, 3e38f);
    EXPECT_FALSE(Statistics().OnStatisticChange(Change(1, 0, 3e38f, 0)));
    EXPECT_EQ(Statistics().GetStatistic(1, meStatistic_Kills), 3e38f);
    Statistics().SetTeamStatistic(2, meTeamStatistic_Kills, -3e38f);
    evEvent_TeamStatisticChange team;
    team.team = 2;
    team.statisticId = meTeamStatistic_Kills;
    team.value = -3e38f;
    team.mode = 0;
    EXPECT_FALSE(Statistics().OnTeamStatisticChange(team));
    EXPECT_EQ(Statistics().GetTeamStatistic(2, meTeamStatistic_Kills), -3e38f);
}

TEST_F(aiNetworkStatisticsSyncTest, TeamChangesTakenByKindTeamAndId)
{
    const struct
    {
        bool host;
        int32_t team, id, kind;
        bool taken;
        float kills; // team 2's "Team_Kills" after a value 3 on a start of 4
    } cases[] = {
        {false, 2, 0, 0, true, 7.0f},  {false, 2, 0, 1, true, 3.0f},  {true, 2, 0, 1, false, 4.0f},
        {true, 2, 0, 2, true, 3.0f},   {false, 4, 0, 0, false, 4.0f}, {false, -1, 0, 0, false, 4.0f},
        {false, 2, 12, 0, false, 4.0f}, {false, 2, -1, 0, false, 4.0f}, {false, 2, 0, 3, false, 4.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.team) + "/" + std::to_string(c.id) + "/" + std::to_string(c.kind));
        Match(c.host);
        Statistics().SetTeamStatistic(2, meTeamStatistic_Kills, 4.0f);
        evEvent_TeamStatisticChange record;
        record.team = c.team;
        record.statisticId = c.id;
        record.value = 3.0f;
        record.mode = c.kind;
        EXPECT_EQ(Statistics().OnTeamStatisticChange(record), c.taken);
        EXPECT_EQ(Statistics().GetTeamStatistic(2, meTeamStatistic_Kills), c.kills);
    }
}

TEST_F(aiNetworkStatisticsSyncTest, ASnapshotStoresFourteenValuesAndRestartsTheClock)
{
    Match(false);
    evEvent_StatisticsUpdate record;
    record.ownerId = 1;
    record.playerSlot = 2;
    for (int32_t i = 0; i < 15; ++i)
        record.values[i] = float(20 + i);
    Statistics().SetChanged(false);
    ASSERT_TRUE(Statistics().OnStatisticsUpdate(record));
    const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
    for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
        EXPECT_EQ(Statistics().GetStatistic(1, ids[i]), float(20 + i)) << ids[i];
    EXPECT_EQ(s_authoritative, std::vector<float>{34.0f});
    EXPECT_TRUE(Statistics().IsChanged());

    // No owner, or a value that is no number: nothing written, the clock untouched.
    Statistics().SetChanged(false);
    evEvent_StatisticsUpdate bad = record;
    bad.ownerId = -1;
    EXPECT_FALSE(Statistics().OnStatisticsUpdate(bad));
    bad = record;
    bad.values[0] = 99.0f;
    bad.values[14] = std::nanf("");
    EXPECT_FALSE(Statistics().OnStatisticsUpdate(bad));
    EXPECT_EQ(Statistics().GetStatistic(1, meStatistic_Kills), 20.0f);
    EXPECT_EQ(s_authoritative.size(), 1u);
    EXPECT_FALSE(Statistics().IsChanged());
}

// A joiner gets, per active slot with an aircraft, ids 12-14 as host values and the snapshot,
// then the Allies' and the Axis' deaths and kills; a client sends nothing.
TEST_F(aiNetworkStatisticsSyncTest, AJoinerCatchesUpInOrder)
{
    Match(true);
    Controller().GetSlot(1)->active = false;
    Statistics().SetStatistic(0, meStatistic_Kills, 3.0f);
    Statistics().SetStatistic(2, meStatistic_ResourcePointsAwarded, 8.0f);
    Statistics().SetTeamStatistic(1, meTeamStatistic_Deaths, 1.0f);
    Statistics().SetTeamStatistic(2, meTeamStatistic_Kills, 6.0f);
    Statistics().SetChanged(false);
    Statistics().BroadcastAllStatistics(5);
    const std::vector<std::string> expected = {
        "C 0 12 1 0", "C 0 13 1 0", "C 0 14 1 0", "U 0 5 3 41", "C 2 12 1 8", "C 2 13 1 0", "C 2 14 1 0",
        "U 2 5 0 41", "T 1 1 1 1",  "T 1 0 1 0",  "T 2 1 1 0",  "T 2 0 1 6",
    };
    EXPECT_EQ(m_sink.sent, expected);
    EXPECT_TRUE(Statistics().IsChanged());

    Match(false);
    Statistics().SetChanged(false);
    Statistics().BroadcastAllStatistics(5);
    EXPECT_TRUE(m_sink.sent.empty());
    EXPECT_TRUE(Statistics().IsChanged());
    // Host values and snapshots are the host's alone.
    Statistics().SendStatistic(0, meStatistic_Kills);
    Statistics().SendTeamStatistic(1, meTeamStatistic_Kills);
    Statistics().SendStatisticsUpdate(0, 5);
    EXPECT_TRUE(m_sink.sent.empty());
}

// The host hears a player enter the game and sends that player its catch-up.
TEST_F(aiNetworkStatisticsSyncTest, APlayerEnteringTheGameGetsTheHostsView)
{
    Match(true);
    ASSERT_TRUE(NV_NetworkPlayerEnteredGame(2).OnReceive(2));
    ASSERT_FALSE(m_sink.sent.empty());
    EXPECT_EQ(m_sink.sent.front(), "C 0 12 1 0");
    EXPECT_NE(std::find(m_sink.sent.begin(), m_sink.sent.end(), "U 2 2 0 41"), m_sink.sent.end());
    EXPECT_EQ(m_sink.sent.back(), "T 2 0 1 0");
}

// A player's entry that arrives while this machine loads its mission is kept, once per node, and
// taken when the mission has loaded; one kept when the game ends is dropped.
TEST_F(aiNetworkStatisticsSyncTest, APlayerEntryMetWhileLoadingIsTakenOnceLoaded)
{
    Match(true);
    meGameState::GetInstance()->SetLoading(true);
    EXPECT_TRUE(NV_NetworkPlayerEnteredGame(2).OnReceive(2));
    EXPECT_TRUE(NV_NetworkPlayerEnteredGame(2).OnReceive(2));
    EXPECT_FALSE(NV_NetworkPlayerEnteredGame(ngInvalidId).OnReceive(2));
    EXPECT_TRUE(m_sink.sent.empty());
    EXPECT_EQ(aiNetwork_GetDeferredPlayerEntryCount(), 1);
    aiNetwork_TakeDeferredPlayerEntries();
    EXPECT_TRUE(m_sink.sent.empty()) << "still loading";
    meGameState::GetInstance()->SetLoading(false);
    aiNetwork_TakeDeferredPlayerEntries();
    EXPECT_EQ(aiNetwork_GetDeferredPlayerEntryCount(), 0);
    EXPECT_NE(std::find(m_sink.sent.begin(), m_sink.sent.end(), "U 2 2 0 41"), m_sink.sent.end());
    EXPECT_EQ(std::count(m_sink.sent.begin(), m_sink.sent.end(), "C 0 12 1 0"), 1) << "taken once";

    meGameState::GetInstance()->SetLoading(true);
    EXPECT_TRUE(NV_NetworkPlayerEnteredGame(1).OnReceive(1));
    aiNetwork_DropDeferredPlayerEntries();
    meGameState::GetInstance()->SetLoading(false);
    m_sink.sent.clear();
    aiNetwork_TakeDeferredPlayerEntries();
    EXPECT_TRUE(m_sink.sent.empty());
}

// A change made here goes out as a delta in a network game only; bad ids and teams send nothing.
TEST_F(aiNetworkStatisticsSyncTest, BroadcastChangesAreDeltas)
{
    Match(false);
    EXPECT_EQ(Statistics().AddToStatisticAndBroadcast(2, meStatistic_Assists, 1.0f), 1.0f);
    EXPECT_EQ(Statistics().AddToTeamStatisticAndBroadcast(1, meTeamStatistic_PointsAwarded, 10.0f), 10.0f);
    Statistics().AddToStatisticAndBroadcast(2, 62, 1.0f);
    Statistics().AddToTeamStatisticAndBroadcast(4, meTeamStatistic_PointsAwarded, 1.0f);
    EXPECT_EQ(m_sink.sent, (std::vector<std::string>{"C 2 1 0 1", "T 1 9 0 10"}));
    m_sink.sent.clear();
    meGameState::GetInstance()->SetNetworkGame(false);
    Statistics().AddToStatisticAndBroadcast(2, meStatistic_Assists, 1.0f);
    EXPECT_TRUE(m_sink.sent.empty());
    EXPECT_EQ(Statistics().GetStatistic(2, meStatistic_Assists), 2.0f);
}

// The end of a game: this machine's aircraft (entity 2 of client node 2) sends its seven peer
// values and marks its player synced; an aircraft flown elsewhere sends nothing.
TEST_F(aiNetworkStatisticsSyncTest, TheEndOfGameSyncSendsPeerValuesAndMarksThePlayer)
{
    Match(false);
    const int32_t order[] = {25, 26, 29, 30, 28, 27, 52};
    for (int32_t i = 0; i < 7; ++i)
        Statistics().SetStatistic(2, order[i], float(i + 1));
    for (uint32_t p = 0; p < 3; ++p)
        ASSERT_NE(Synced(p), nullptr);
    EXPECT_TRUE(Statistics().AreAllPlayersStatisticsSynced() == false);
    meGameState::GetInstance()->SetPlayerEntityId(2);
    m_capture.Take();
    Statistics().PerformEndOfGameStatisticsSync();
    std::vector<std::string> expected;
    for (int32_t i = 0; i < 7; ++i)
        expected.push_back("C 2 " + std::to_string(order[i]) + " 2 " + std::to_string(i + 1));
    EXPECT_EQ(m_sink.sent, expected);
    EXPECT_TRUE(Traced("PerformEndOfGameStatisticsSync() for entity 2\n  Stats: 1.00, 2.00, 3.00, 4.00, 5.00, 6.00 7.00"));
    EXPECT_EQ(Synced(2)->GetAsInt(), 1);

    m_sink.sent.clear();
    meGameState::GetInstance()->SetPlayerEntityId(1);
    Statistics().PerformEndOfGameStatisticsSync();
    EXPECT_TRUE(m_sink.sent.empty());
    meGameState::GetInstance()->SetPlayerEntityId(-1);
}

TEST_F(aiNetworkStatisticsSyncTest, AllPlayersSyncedOnlyWhenNoPresentPlayerReadsZero)
{
    Match(true);
    const struct
    {
        int32_t synced[3];
        bool player1Present;
        bool all;
    } cases[] = {
        {{0, 0, 0}, true, false}, {{1, 1, 0}, true, false}, {{1, 1, 1}, true, true},
        {{1, 0, 1}, false, true}, {{2, 1, 1}, true, true},
    };
    for (const auto& c : cases)
    {
        for (uint32_t p = 0; p < 3; ++p)
            Synced(p)->SetFromInt(c.synced[p]);
        ngPlayerManager::GetInstance()->GetPlayer(1)->m_active = c.player1Present;
        EXPECT_EQ(Statistics().AreAllPlayersStatisticsSynced(), c.all)
            << c.synced[0] << c.synced[1] << c.synced[2] << c.player1Present;
    }
}
// Which machine measures an aircraft's peer values (and sends them): the machine of the slot that
// owns it, the host for a computer aircraft (in the host slot's entities, or in no slot's), every
// record in a game without a transport. A client never takes a computer aircraft for its own,
// also before its control data is in or once it has no node.
TEST_F(aiNetworkStatisticsSyncTest, PeerValuesAreMeasuredOnlyByTheAircraftsMachine)
{
    enum Machine
    {
        Host,
        Joiner,
        LateJoinerWaitingForControlData,
        LateJoinerWithoutANode,
        LateJoinerWaitingWithoutANode,
        NoTransport,
    };
    // Per row: this machine's player aircraft, another player's (entity 1), the computer's (3).
    const struct
    {
        const char* label;
        Machine machine;
        bool own, other, computer;
    } cases[] = {
        {"the host", Host, true, false, true},
        {"a joiner", Joiner, true, false, false},
        {"a late joiner before its control data", LateJoinerWaitingForControlData, false, false, false},
        {"a late joiner left without a node", LateJoinerWithoutANode, false, false, false},
        {"a late joiner without a node before its control data", LateJoinerWaitingWithoutANode, false, false, false},
        {"a game without a transport", NoTransport, true, true, true},
    };
    for (const auto& c : cases)
        for (const bool hostSlotOwnsComputer : {false, true})
        {
            SCOPED_TRACE(std::string(c.label) + (hostSlotOwnsComputer ? ", computer in the host slot" : ""));
            Match(c.machine == Host);
            if (hostSlotOwnsComputer)
                Slot(0, 0, {3});
            const int32_t own = c.machine == Host ? 0 : 2;
            if (c.machine == LateJoinerWaitingForControlData || c.machine == LateJoinerWaitingWithoutANode)
                for (uint32_t slot = 0; slot < 3; ++slot)
                    *Controller().GetSlot(slot) = aiNetworkPlayerSlot();
            if (c.machine == LateJoinerWithoutANode || c.machine == LateJoinerWaitingWithoutANode)
                ngPeerList::GetInstance()->SetLocalNodeId(ngInvalidId);
            if (c.machine == NoTransport)
            {
                aiNetworkController::DestroyInstance();
                m_mesh.reset();
                ASSERT_EQ(ngPeerList::GetInstance(), nullptr);
                aiNetworkController::CreateInstance();
                for (uint32_t slot = 0; slot < 3; ++slot)
                    Slot(slot, int32_t(slot), hostSlotOwnsComputer && slot == 0 ? std::vector<int32_t>{3}
                                                                                : std::vector<int32_t>{});
            }
            for (const int32_t entity : {0, 1, 2, 3})
                Statistics().SetStatistic(entity, meStatistic_RoundsFiredPrimary, 4.0f);
            m_sink.sent.clear();
            for (const auto& [entity, expected] : {std::pair{own, c.own}, std::pair{1, c.other}, std::pair{3, c.computer}})
            {
                SCOPED_TRACE("entity " + std::to_string(entity));
                EXPECT_EQ(Statistics().MeasuresHere(entity, meStatistic_RoundsFiredPrimary), expected);
                Statistics().AddToStatistic(entity, meStatistic_RoundsFiredPrimary, 1.0f);
                EXPECT_EQ(Statistics().GetStatistic(entity, meStatistic_RoundsFiredPrimary), expected ? 5.0f : 4.0f);
                // A value every machine counts is not held back.
                EXPECT_TRUE(Statistics().MeasuresHere(entity, meStatistic_Kills));
                Statistics().SendPeerControlledStatistic(entity, meStatistic_RoundsFiredPrimary);
            }
            std::vector<std::string> expectedSent;
            for (const auto& [entity, expected] : {std::pair{own, c.own}, std::pair{1, c.other}, std::pair{3, c.computer}})
                if (expected)
                    expectedSent.push_back("C " + std::to_string(entity) + " 25 2 5");
            EXPECT_EQ(m_sink.sent, expectedSent);
        }
}

// Entity 3 a computer fighter, which the host flies.
class aiNetworkRoundsByWeaponTest : public aiNetworkStatisticsSyncTest
{
protected:
    aiEntityType LastEntityType() const override { return aiEntityType_ComplexAIAircraft; }
};

// Every machine runs each computer aircraft's AI, and a copy flown elsewhere fires by its own
// choice: its machine-gun rounds count only where the aircraft is flown. A player aircraft's copy
// fires its owner's requests and counts on every machine.
TEST_F(aiNetworkRoundsByWeaponTest, AComputerAircraftsRoundsCountOnlyWhereItIsFlown)
{
    enum Machine
    {
        Host,
        Joiner,
        LateJoinerWaitingForControlData,
        NoTransport,
    };
    const struct
    {
        const char* label;
        Machine machine;
        bool computerCounts;
    } cases[] = {
        {"the host", Host, true},
        {"a joiner", Joiner, false},
        {"a late joiner before its control data", LateJoinerWaitingForControlData, false},
        {"a game without a transport", NoTransport, true},
    };
    wsWeaponSystem::CreateInstance();
    wsProjectilePool* pool = wsWeaponSystem::GetInstance()->GetProjectilePool();
    ASSERT_NE(pool, nullptr);
    wsProjectile* projectile = pool->Allocate(0);
    ASSERT_NE(projectile, nullptr);
    for (const auto& c : cases)
        for (const bool hostSlotOwnsComputer : {false, true})
        {
            SCOPED_TRACE(std::string(c.label) + (hostSlotOwnsComputer ? ", computer in the host slot" : ""));
            Match(c.machine == Host);
            if (hostSlotOwnsComputer)
                Slot(0, 0, {3});
            if (c.machine == LateJoinerWaitingForControlData)
                for (uint32_t slot = 0; slot < 3; ++slot)
                    *Controller().GetSlot(slot) = aiNetworkPlayerSlot();
            if (c.machine == NoTransport)
            {
                aiNetworkController::DestroyInstance();
                m_mesh.reset();
                aiNetworkController::CreateInstance();
            }
            for (const auto& [entity, counts] : {std::pair{0, true}, std::pair{1, true}, std::pair{3, c.computerCounts}})
            {
                SCOPED_TRACE("entity " + std::to_string(entity));
                Statistics().SetStatistic(entity, meStatistic_RoundsFiredMachineGun, 0.0f);
                projectile->sourceEntity = uint16_t(entity);
                evEvent_ProjectileFired launch;
                launch.projectileIndex = projectile->slotIndex;
                launch.weaponKind = 1;
                launch.weaponSet = 2;
                meStatistics_OnProjectileLaunched(Statistics(), launch);
                EXPECT_EQ(Statistics().GetStatistic(entity, meStatistic_RoundsFiredMachineGun), counts ? 1.0f : 0.0f);
            }
        }
    wsWeaponSystem::DestroyInstance();
}
} // namespace
