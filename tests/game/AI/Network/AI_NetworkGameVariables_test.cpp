// The network game variables: each value computed from the lobby once and kept until the cache
// is cleared, the defaults without a lobby or a property, providers that fail staying unlatched,
// and the in-game states of the players by peer node.

#include <gtest/gtest.h>

#include <array>

#include <string>
#include <vector>

#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "Network/NG_PlayerManager.h"
#include "TW_MatchLobby.h"

namespace
{
class aiNetworkGameVariablesTest : public ::testing::Test
{
protected:
    void SetUp() override { aiNetworkGameVariables::CreateInstance(); }
    void TearDown() override
    {
        aiNetworkController::DestroyInstance();
        aiNetworkGameVariables::DestroyInstance();
    }
    aiNetworkGameVariables& Variables() { return *aiNetworkGameVariables::GetInstance(); }
};

TEST_F(aiNetworkGameVariablesTest, EighteenHoldersRegisterTheirLatches)
{
    EXPECT_EQ(Variables().GetVariableCount(), 18u);
}

// Rounds, time limit and kill limit from the lobby's choices.
TEST_F(aiNetworkGameVariablesTest, LimitsAndRoundsFromTheLobby)
{
    aiNetworkController::CreateInstance();
    const struct
    {
        const char* property;
        int32_t value;
        int32_t mode;
        float survivorTime;
        int32_t rounds, timeLimit, killLimit;
    } cases[] = {
        {"IDS_rounds", 2, 2, 15.0f, 5, 0, 0},      {"IDS_rounds", 2, 0, 15.0f, 1, 0, 0},
        {"IDS_rounds", 2, 1, 15.0f, 1, 0, 0},      {"IDS_rounds", 0, 3, 15.0f, 1, 0, 0},
        {"IDS_time_limit", 2, 2, 7.9f, 0, 607, 0}, {"IDS_time_limit", 0, 2, 7.9f, 0, 0, 0},
        {"IDS_kill_limit", 0, 0, 15.0f, 0, 0, -1}, {"IDS_kill_limit", 3, 0, 15.0f, 0, 0, 20},
        {"IDS_kill_limit", 6, 0, 15.0f, 0, 0, 200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value) + " mode " + std::to_string(c.mode));
        twMatchLobby lobby;
        aiNetwork_GetSettings().roundCount = 0;
        aiNetworkController::GetInstance()->SetRespawnTimes(8.0f, c.survivorTime);
        lobby.Set("IDS_game_mode", c.mode);
        lobby.Set(c.property, c.value);
        EXPECT_EQ(aiNetworkGame_GetRoundCount(), c.rounds);
        EXPECT_EQ(aiNetworkGame_GetTimeLimitSeconds(), c.timeLimit);
        EXPECT_EQ(aiNetworkGame_GetKillLimit(), c.killLimit);
        EXPECT_EQ(aiNetwork_GetGameMode(), c.mode);
    }
}

// A value is computed once; a lobby change is seen only after the cache is cleared.
TEST_F(aiNetworkGameVariablesTest, AValueIsLatchedUntilInvalidated)
{
    twMatchLobby lobby;
    lobby.Set("IDS_game_mode", 2);
    EXPECT_EQ(aiNetwork_GetGameMode(), 2);
    EXPECT_TRUE(Variables().GameMode.IsLatched());
    lobby.Lobby().GetGameDetails().m_values.FindValue("IDS_game_mode")->SetFromInt(4);
    EXPECT_EQ(aiNetwork_GetGameMode(), 2) << "still the latched value";
    aiNetwork_InvalidateGameVariables();
    EXPECT_FALSE(Variables().GameMode.IsLatched());
    EXPECT_EQ(aiNetwork_GetGameMode(), 4);
    // The flag setter unlatches its own holder alone.
    EXPECT_FALSE(aiNetwork_GetGameStateFlag());
    aiNetwork_SetGameStateFlag(true);
    EXPECT_TRUE(Variables().GameMode.IsLatched());
    EXPECT_TRUE(aiNetwork_GetGameStateFlag());
}

TEST_F(aiNetworkGameVariablesTest, DefaultsWithoutALobbyOrAProperty)
{
    twMatchLobby lobby;
    EXPECT_EQ(aiNetworkGame_GetPlanePack(), "Default");
    lobby.Set("IDS_plane_pack", 7);
    EXPECT_EQ(aiNetworkGame_GetPlanePack(), "Default") << "no pack of that index";
    EXPECT_EQ(aiNetworkGame_GetMapName(), "");
    aiNetwork_SetMapNames({"Channel", "Midway"});
    lobby.Set("IDS_map", 1);
    EXPECT_EQ(aiNetworkGame_GetMapName(), "Midway");
    lobby.Set("IDS_map", 2);
    EXPECT_EQ(aiNetworkGame_GetMapName(), "") << "past the list";
    aiNetwork_SetMapNames({});
    EXPECT_EQ(aiNetworkGame_GetPublicSlots(), 0);
    EXPECT_EQ(aiNetworkGame_GetPrivateSlots(), 0);
    lobby.Lobby().GetGameDetails().m_publicSlots = 6;
    aiNetwork_ResetGameVariables();
    EXPECT_EQ(aiNetworkGame_GetPublicSlots(), 6);
    EXPECT_EQ(Variables().AceValue.Get(), 0);
}

// Without a network player or the tuning record the providers fail: the holders stay unlatched
// and keep their values, and are asked again at every read.
TEST_F(aiNetworkGameVariablesTest, AFailingProviderStaysUnlatched)
{
    EXPECT_EQ(Variables().LocalPlayerIndex.Get(), 0);
    EXPECT_FALSE(Variables().LocalPlayerIndex.IsLatched());
    EXPECT_EQ(Variables().TurretCyclingTime.Get(), 0.0f);
    EXPECT_FALSE(Variables().TurretCyclingTime.IsLatched());
    EXPECT_TRUE(Variables().IsHost.Get()) << "no network system: this machine hosts";
    EXPECT_TRUE(Variables().IsHost.IsLatched());

    twMatchLobby lobby;
    ngPlayerManager players;
    const ngPlayerIndex index = players.AddPlayer(0, 77, 3, "local");
    players.SetLocalPlayer(index, 0);
    EXPECT_EQ(aiNetwork_GetLocalNetPlayerIndex(), int32_t(index));
    EXPECT_TRUE(Variables().LocalPlayerIndex.IsLatched());
}

// Entry n is the "InGameState" of the player on peer node n; 0 for nodes without a player.
TEST_F(aiNetworkGameVariablesTest, InGameStatesByPeerNode)
{
    twMatchLobby lobby;
    ngSystem::GetInstance()->GetPropertyManager()->AddPlayerProperty(
        ngPropertyDefinition("InGameState", ngPropertyKind_Integer));
    ngPlayerManager players;
    const struct
    {
        ngPeerNodeId node;
        int32_t state;
    } entries[] = {{0, 2}, {5, 1}, {9, 3}, {15, 2}};
    for (const auto& entry : entries)
    {
        ngPlayer* player = players.GetPlayer(players.AddPlayer(4, entry.node, entry.node, "p"));
        player->m_properties.FindValue("InGameState")->SetFromInt(entry.state);
    }
    aiNetwork_ResetGameVariables();
    const std::array<int32_t, 16>& states = Variables().InGameStates.Get();
    ASSERT_EQ(states.size(), 16u);
    for (uint32_t node = 0; node < 16; ++node)
    {
        int32_t expected = 0;
        for (const auto& entry : entries)
            if (entry.node == node)
                expected = entry.state;
        EXPECT_EQ(states[node], expected) << node;
        EXPECT_EQ(aiNetwork_IsPlayerInGame(node), expected == 2) << node;
    }
    EXPECT_EQ(aiNetwork_GetPlayerGameState(16), 0);
}
} // namespace
