// The match rules on one machine with a fixed clock: mode names, the lobby's modifiers, the
// deathmatch's sudden death at the time limit, the survivor round's decision, result and end,
// the conquest war's front and whether another round is played.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI_NetworkFixture.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "TW_MatchLobby.h"

namespace
{
double& FakeClock()
{
    static double seconds = 0.0;
    return seconds;
}
float& FakeMatchTime()
{
    static float seconds = 0.0f;
    return seconds;
}

// The host (node 0) of a match of three player aircraft (slots 0..2) and two buildings; the
// match clock and the pacing clock are the test's.
class aiNetworkMatchTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        aiNetwork_ResetMatchState();
        for (int32_t i = 0; i < 3; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f});
        Add({aiEntityType_Building, 500.0f});
        Add({aiEntityType_Building, 400.0f});
        Build();
        m_entities[3]->team = aiTeam_Allies;
        m_entities[4]->team = aiTeam_Axis;
        Mesh(true);
        for (uint32_t slot = 0; slot < 3; ++slot)
            Slot(slot, int32_t(slot));
        Controller().CompleteInitialSetup();
        Controller().SetRespawnTimes(8.0f, 10.0f);
        meStatisticsCollector& statistics = *meGameState::GetStatistics();
        statistics.ResetAll();
        for (int32_t slot = 0; slot < 3; ++slot)
            statistics.RegisterPlayer(slot, slot, aiTeam_Hostile);
        FakeClock() = 0.0;
        FakeMatchTime() = 0.0f;
        aiNetworkGameHooks hooks;
        hooks.clock = [] { return FakeClock(); };
        hooks.matchTime = [] { return FakeMatchTime(); };
        aiNetwork_SetGameHooks(hooks);
        m_lobby = std::make_unique<twMatchLobby>();
    }
    void TearDown() override
    {
        m_lobby.reset();
        aiNetwork_SetGameHooks(aiNetworkGameHooks());
        meGameState::GetStatistics()->ResetAll();
        aiNetwork_ResetMatchState();
        aiNetworkFixture::TearDown();
    }
    void SetKills(std::vector<float> kills)
    {
        for (size_t slot = 0; slot < kills.size(); ++slot)
        {
            meStatisticsRecord* record = meGameState::GetStatistics()->GetPlayerStatisticsRecord(int32_t(slot));
            record->values[meStatistic_Kills] = kills[slot];
        }
    }
    // Checks the round end at each clock time in turn; the answers.
    std::string RunUntil(std::vector<double> times)
    {
        std::string answers;
        for (double t : times)
        {
            FakeClock() = t;
            answers += aiNetwork_CheckRoundEnd() ? "1" : "0";
        }
        return answers;
    }
    std::unique_ptr<twMatchLobby> m_lobby;
};

TEST_F(aiNetworkMatchTest, ModeNamesAndAnUnknownModeReportedOncePerMatch)
{
    const char* const names[] = {"deathmatch", "team_deathmatch", "survivor",    "team_survivor",
                                 "acematch",   "conquest",        "conquest_war"};
    for (int32_t mode = 0; mode < 7; ++mode)
        EXPECT_STREQ(aiNetwork_GetGameModeName(mode), names[mode]);
    EXPECT_STREQ(aiNetwork_GetGameModeName(-1), "unknown_game_mode");
    twLogCapture log;
    m_lobby->Set("IDS_game_mode", 9);
    aiNetwork::BeginGame();
    EXPECT_STREQ(aiNetwork_GetGameModeName(9), "");
    EXPECT_EQ(RunUntil({10.0, 30.0, 60.0, 400.0}), "0000");
    EXPECT_FALSE(aiNetwork_IsRoundOver());
    EXPECT_FALSE(aiNetwork_AreRoundResultsShown());
    size_t reports = 0;
    for (const std::string& line : log.Take())
        reports += line.find("Invalid game mode: 9") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1u);
}

TEST_F(aiNetworkMatchTest, LobbyModifiers)
{
    const struct
    {
        std::vector<std::pair<const char*, int32_t>> properties;
        std::vector<int32_t> active;
    } cases[] = {
        {{{"IDS_modifiers", 1}, {"IDS_weapon_damage", 1}}, {}},
        {{{"IDS_modifiers", 1}, {"IDS_weapon_damage", 0}}, {5}},
        {{{"IDS_modifiers", 1}, {"IDS_weapon_damage", 4}, {"IDS_health", 3}}, {2, 8}},
        {{{"IDS_modifiers", 1}, {"IDS_health", 0}, {"IDS_no_overheat", 1}, {"IDS_lead_target_no_colon", 2}}, {0, 10, 12}},
        {{{"IDS_modifiers", 1}, {"IDS_health", 7}, {"IDS_unlimited_warspeed", 0}}, {}},
        {{{"IDS_modifiers", 0}, {"IDS_health", 0}, {"IDS_no_overheat", 1}}, {}},
        {{{"IDS_health", 2}, {"IDS_unlimited_secondary_ammo", 1}}, {}},
    };
    for (const auto& c : cases)
    {
        twMatchLobby lobby;
        std::string label;
        for (const auto& [name, value] : c.properties)
        {
            lobby.Set(name, value);
            label += std::string(name) + "=" + std::to_string(value) + " ";
        }
        SCOPED_TRACE(label);
        aiNetwork_ApplyLobbyModifiers();
        std::vector<int32_t> active;
        for (int32_t bit = -1; bit <= aiNetwork_ModifierCount; ++bit)
            if (aiNetwork_IsModifierActive(bit))
                active.push_back(bit);
        EXPECT_EQ(active, c.active);
    }
    aiNetwork_SetModifiersEnabled(true);
    aiNetwork_SetModifier(83, true);
    aiNetwork_SetModifier(84, true);
    EXPECT_TRUE(aiNetwork_IsModifierActive(83));
    EXPECT_FALSE(aiNetwork_IsModifierActive(84));
}

// At the time limit with a shared lead the deathmatch enters sudden death: joining closes and the
// player behind is forced dead; the round is decided the frame the lead is no longer shared, the
// result follows 2 s later and the round ends 7 s after the decision.
TEST_F(aiNetworkMatchTest, DeathmatchSuddenDeath)
{
    m_lobby->Set("IDS_game_mode", 0);
    m_lobby->Set("IDS_time_limit", 1);
    aiNetwork::BeginGame();
    EXPECT_EQ(aiNetworkGame_GetTimeLimitSeconds(), 310);
    SetKills({3.0f, 3.0f, 1.0f});
    FakeMatchTime() = 200.0f;
    EXPECT_EQ(RunUntil({5.0, 20.0}), "00") << "within the respawn time, then before the limit";
    EXPECT_FALSE(aiNetwork_IsSuddenDeath());
    FakeMatchTime() = 310.0f;
    m_capture.Take();
    EXPECT_EQ(RunUntil({21.0, 22.0}), "00");
    EXPECT_TRUE(aiNetwork_IsSuddenDeath());
    EXPECT_TRUE(Traced("SUDDEN DEATH!!!\n"));
    EXPECT_TRUE(m_entities[2]->IsDead()) << "the player behind";
    EXPECT_FALSE(m_entities[0]->IsDeadOrDying());
    EXPECT_FALSE(m_entities[1]->IsDeadOrDying());
    EXPECT_FALSE(aiNetwork_IsRoundOver());
    SetKills({4.0f, 3.0f, 1.0f});
    EXPECT_EQ(RunUntil({23.0, 25.0, 25.1, 30.0, 30.1}), "00001");
    EXPECT_TRUE(aiNetwork_AreRoundResultsShown());
    EXPECT_EQ(aiNetwork_GetWinners().roundWinnerSlot, 0);
}

// With suicides counted and every player aircraft down, those who died before the last to die
// lose a point: the one who survived longest breaks the tie. While any aircraft flies, or with
// suicides not counted, the kills alone lead.
TEST_F(aiNetworkMatchTest, TheLastToDieBreaksATie)
{
    SetKills({3.0f, 3.0f, 1.0f});
    meStatisticsCollector& statistics = *meGameState::GetStatistics();
    const struct
    {
        const char* label;
        std::vector<float> deaths; // time of each slot's last death
        std::vector<bool> down;
        bool countSuicides;
        int32_t sharing;
        uint8_t leader;
        float score;
    } cases[] = {
        {"all flying", {10.0f, 20.0f, 30.0f}, {false, false, false}, true, 2, 0, 3.0f},
        {"one flying", {10.0f, 20.0f, 30.0f}, {true, false, true}, true, 2, 0, 3.0f},
        {"all down, slot 1 last of the leaders", {10.0f, 20.0f, 5.0f}, {true, true, true}, true, 1, 1, 3.0f},
        {"all down, slot 2 last", {10.0f, 20.0f, 30.0f}, {true, true, true}, true, 2, 0, 2.0f},
        {"all down at once", {20.0f, 20.0f, 20.0f}, {true, true, true}, true, 2, 0, 3.0f},
        {"all down, suicides not counted", {10.0f, 20.0f, 5.0f}, {true, true, true}, false, 2, 0, 3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (int32_t slot = 0; slot < 3; ++slot)
        {
            statistics.GetPlayerRecord(slot)->timeOfLastDeath = c.deaths[size_t(slot)];
            EXPECT_EQ(statistics.GetPlayerTieValue(slot), c.deaths[size_t(slot)]);
            // The rows only ever bring more aircraft down.
            if (c.down[size_t(slot)] && !m_entities[size_t(slot)]->IsDeadOrDying())
                m_entities[size_t(slot)]->ForceDead();
        }
        uint8_t leader = 99;
        float score = 0.0f;
        EXPECT_EQ(aiNetwork_FindLeader(&leader, &score, c.countSuicides, 16), c.sharing);
        EXPECT_EQ(leader, c.leader);
        EXPECT_EQ(score, c.score);
    }
    EXPECT_EQ(statistics.GetPlayerTieValue(3), 0.0f) << "a slot without a record";
}

// The last live aircraft of a survivor round decides it; 2 s later the survivor gains a round and
// the result shows; 7 s after the decision the round ends; the next round clears the flags.
TEST_F(aiNetworkMatchTest, SurvivorRoundDecisionResultAndEnd)
{
    for (int32_t i = 0; i < 3; ++i)
        m_entities[i]->team = aiTeam_Hostile;
    m_lobby->Set("IDS_game_mode", 2);
    m_lobby->Set("IDS_rounds", 1);
    aiNetwork::BeginGame();
    EXPECT_EQ(aiNetwork_GetRoundCount(), 3);
    EXPECT_EQ(RunUntil({20.0}), "0") << "three alive";
    m_entities[0]->ForceDead();
    m_entities[2]->ForceDead();
    EXPECT_EQ(RunUntil({12.0}), "0") << "within the survivor respawn time";
    EXPECT_EQ(RunUntil({30.0}), "0");
    EXPECT_TRUE(aiNetwork_IsRoundOver());
    EXPECT_FALSE(aiNetwork_AreRoundResultsShown());
    EXPECT_EQ(RunUntil({32.0, 32.1}), "00");
    EXPECT_TRUE(aiNetwork_AreRoundResultsShown());
    EXPECT_EQ(aiNetwork_GetWinners().roundWinnerSlot, 1);
    EXPECT_EQ(aiNetwork_GetSlotStatistic(1, 61), 1.0f) << "SurvivorRoundsWon";
    EXPECT_EQ(RunUntil({37.0, 37.1}), "01");
    EXPECT_TRUE(aiNetwork_CanPlayAnotherRound());
    aiNetwork_BeginNextRound();
    EXPECT_EQ(aiNetwork_GetRoundNumber(), 2);
    EXPECT_FALSE(aiNetwork_IsRoundOver());
    EXPECT_FALSE(aiNetwork_AreRoundResultsShown());
    EXPECT_TRUE(aiNetwork_IsEndTimerStopped());
}

// The first round starts with the match, not with the mission's beginning: a host whose start
// waited 10 s for the other machines decides no survivor round before the survivor respawn time
// and 2 s have passed since its start (with the mission's beginning as the round's start the
// round would be over at 21 s).
TEST_F(aiNetworkMatchTest, TheFirstRoundStartsWithTheMatch)
{
    for (int32_t i = 0; i < 3; ++i)
        m_entities[i]->team = aiTeam_Hostile;
    m_lobby->Set("IDS_game_mode", 2);
    m_lobby->Set("IDS_rounds", 1);
    aiNetwork::BeginGame();
    m_entities[0]->ForceDead();
    m_entities[2]->ForceDead();
    FakeClock() = 10.0;
    aiNetwork_StartMatch();
    EXPECT_TRUE(aiNetwork_HasGameStarted());
    EXPECT_EQ(RunUntil({21.0, 21.9}), "00");
    EXPECT_FALSE(aiNetwork_IsRoundOver()) << "within the respawn time and 2 s of the match's start";
    EXPECT_EQ(RunUntil({22.5}), "0");
    EXPECT_TRUE(aiNetwork_IsRoundOver());
}

// The last round's match result settles the match winner into the game state, which the
// debrief reads (its "You won"); a game's start clears it.
TEST_F(aiNetworkMatchTest, TheMatchWinnerReachesTheGameState)
{
    for (int32_t i = 0; i < 3; ++i)
        m_entities[i]->team = aiTeam_Hostile;
    m_lobby->Set("IDS_game_mode", 2);
    m_lobby->Set("IDS_rounds", 0);
    meGameState& game = *meGameState::GetInstance();
    game.winningPlayer = 5;
    game.winningTeam = aiTeam_Allies;
    aiNetwork::BeginGame();
    EXPECT_EQ(aiNetwork_GetRoundCount(), 1);
    EXPECT_EQ(int32_t(game.winningPlayer), 16);
    EXPECT_EQ(game.winningTeam, 4);
    m_entities[0]->ForceDead();
    m_entities[2]->ForceDead();
    EXPECT_EQ(RunUntil({20.0, 22.1}), "00");
    EXPECT_TRUE(aiNetwork_AreRoundResultsShown());
    EXPECT_EQ(int32_t(game.winningPlayer), 16) << "the round's result alone";
    EXPECT_EQ(RunUntil({22.2}), "0");
    EXPECT_EQ(int32_t(game.winningPlayer), 1);
    EXPECT_EQ(RunUntil({27.3}), "1");
    EXPECT_EQ(int32_t(game.winningPlayer), int32_t(aiNetwork_GetWinners().matchWinnerSlot));
    aiNetwork::BeginGame();
    EXPECT_EQ(int32_t(game.winningPlayer), 16);
}

// The conquest war's front moves one step towards the loser; a win at either end finishes it.
TEST_F(aiNetworkMatchTest, ConquestWarFront)
{
    m_lobby->Set("IDS_game_mode", 6);
    const struct
    {
        float alliedHealth, axisHealth;
        int32_t before, after;
    } cases[] = {{500.0f, 400.0f, 0, -1}, {500.0f, 400.0f, 2, 1}, {400.0f, 500.0f, 4, -1}, {400.0f, 500.0f, 2, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.before));
        m_entities[3]->currentHealth = c.alliedHealth;
        m_entities[4]->currentHealth = c.axisHealth;
        aiNetwork_SetConquestWarFront(c.before);
        aiNetwork_SettleRoundWinner();
        EXPECT_EQ(aiNetwork_GetConquestWarFront(), c.after);
    }
}

// Outside ranked matches: survivor needs two active slots, team survivor a player of each team
// in the game.
TEST_F(aiNetworkMatchTest, AnotherRound)
{
    m_entities[0]->team = aiTeam_Allies;
    m_entities[1]->team = aiTeam_Axis;
    m_entities[2]->team = aiTeam_Axis;
    m_lobby->Set("IDS_game_mode", 3);
    EXPECT_TRUE(aiNetwork_CanPlayAnotherRound());
    EXPECT_EQ(aiNetwork_GetMatchKind(), 2);
    Controller().GetSlot(1)->active = false;
    Controller().GetSlot(2)->active = false;
    EXPECT_FALSE(aiNetwork_CanPlayAnotherRound()) << "team 2 gone";
    m_lobby->Set("IDS_game_mode", 2);
    EXPECT_FALSE(aiNetwork_CanPlayAnotherRound()) << "one active slot";
    m_lobby->Set("IDS_game_mode", 0);
    EXPECT_TRUE(aiNetwork_CanPlayAnotherRound());
}
} // namespace
