// The lobby's questions about the network game, on the host of a small mesh whose players carry
// "Team", "InGameState" and "AceType": the mode predicates, a joining player's team, the host's
// side of a team swap, the lobby row numbers, ace types, the voice traffic and the players' names;
// the bombers' limited flight.

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AI_NetworkFixture.h"
#include "AI/Network/AI_NetworkQueries.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_Properties.h"
#include "TW_MatchLobby.h"
#include "TW_TestSupport.h"
#include "Utility/CR_Time.h"

namespace
{
class aiNetworkQueriesTest : public aiNetworkFixture
{
protected:
    // The host's mesh (players 0..2, 0 local) and `extra` more players on node 1, all on no team
    // and in the lobby (in-game state 0).
    void Players(int32_t extra)
    {
        m_mesh = std::make_unique<fzPeerMesh>();
        m_mesh->registerProperties = [](ngPropertyManager& manager) {
            manager.AddPlayerProperty(ngPropertyDefinition("Team", ngPropertyKind_Integer));
            manager.AddPlayerProperty(ngPropertyDefinition("InGameState", ngPropertyKind_Integer));
            manager.AddPlayerProperty(ngPropertyDefinition("AceType", ngPropertyKind_Integer));
        };
        m_mesh->Build(true);
        aiNetwork_SetHost(true);
        m_mesh->AddPlayers(true);
        for (int32_t i = 0; i < extra; ++i)
            Manager().AddPlayer(ngPlayer::NoLocalIndex, 200 + uint64_t(i), 1, "extra" + std::to_string(i));
        for (uint32_t p = 0; p < Manager().GetPlayerCount(); ++p)
            Set(p, 0, 0);
        m_lobby = std::make_unique<twMatchLobby>();
    }
    ngPlayerManager& Manager() { return *m_mesh->system->GetPlayerManager(); }
    ngPlayer& Player(uint32_t index) { return *Manager().GetPlayer(index); }
    int32_t Team(uint32_t index) { return Player(index).m_properties.FindValue("Team")->GetAsInt(); }
    void Set(uint32_t index, int32_t team, int32_t inGame)
    {
        Player(index).m_properties.FindValue("Team")->SetFromInt(team);
        Player(index).m_properties.FindValue("InGameState")->SetFromInt(inGame);
    }
    void Mode(int32_t mode) { m_lobby->Set("IDS_game_mode", mode); }
    void TearDown() override
    {
        m_lobby.reset();
        aiNetworkFixture::TearDown();
    }
    std::unique_ptr<twMatchLobby> m_lobby;
};
} // namespace

// Team games are 1, 3, 5 and 6, conquests 5 and 6; swaps are allowed in every mode but 0, 2 and 4
// (also in -1 and past 6), 1 and 3 while the online lobby is not ready; respawns always.
TEST_F(aiNetworkQueriesTest, ModePredicates)
{
    Players(0);
    const struct
    {
        int32_t mode;
        bool team, conquest, swap;
    } cases[] = {
        {-1, false, false, true}, {0, false, false, false}, {1, true, false, true},  {2, false, false, false},
        {3, true, false, true},   {4, false, false, false}, {5, true, true, true},   {6, true, true, true},
        {7, false, false, true},
    };
    for (const auto& c : cases)
    {
        Mode(c.mode);
        EXPECT_EQ(aiNetwork_IsTeamGame(), c.team) << c.mode;
        EXPECT_EQ(aiNetwork_IsConquest(), c.conquest) << c.mode;
        EXPECT_EQ(aiNetwork_CanSwapTeam(), c.swap) << c.mode;
        EXPECT_TRUE(aiNetwork_CanRespawn()) << c.mode;
    }
    EXPECT_FALSE(m_mesh->system->IsOnlineLobbyReady()) << "the active lobby is not the online one";
}

// A joining player goes to the side with fewer of the other players; a tie is drawn from the
// team generator (the same seed, the same team); the free-for-all modes give 3. The team is
// stored in the player's "Team".
TEST_F(aiNetworkQueriesTest, AJoiningPlayersTeam)
{
    Players(5); // players 0..7
    const struct
    {
        const char* name;
        int32_t mode;
        std::vector<int32_t> others; // the teams of players 1..n
        int32_t team;                // -1: a draw
    } cases[] = {
        {"three allies, two axis", 1, {1, 1, 1, 2, 2}, 2},
        {"two allies, three axis", 3, {1, 2, 1, 2, 2}, 1},
        {"no one on a side yet", 1, {0, 0, 0, 0, 0}, -1},
        {"two and two", 5, {1, 2, 1, 2, 0}, -1},
        {"a free-for-all", 0, {1, 1, 1, 2, 2}, 3},
        {"an ace match", 4, {1, 2, 1, 2, 2}, 3},
    };
    for (const auto& c : cases)
    {
        Mode(c.mode);
        for (uint32_t p = 1; p < 8; ++p)
            Set(p, p <= c.others.size() ? c.others[p - 1] : 0, 0);
        Set(0, 0, 0);
        if (c.team != -1)
        {
            EXPECT_EQ(aiNetwork_AssignTeam(aiNetwork_UiPlayerIdBase + 0), c.team) << c.name;
            EXPECT_EQ(Team(0), c.team) << c.name;
            continue;
        }
        std::set<int32_t> drawn;
        for (uint32_t seed = 0; seed < 16; ++seed)
        {
            aiNetwork_SeedTeamDraw(seed);
            const int32_t first = aiNetwork_AssignTeam(aiNetwork_UiPlayerIdBase + 0);
            aiNetwork_SeedTeamDraw(seed);
            EXPECT_EQ(aiNetwork_AssignTeam(aiNetwork_UiPlayerIdBase + 0), first) << c.name << " seed " << seed;
            EXPECT_TRUE(first == 1 || first == 2) << c.name;
            EXPECT_EQ(Team(0), first) << c.name;
            drawn.insert(first);
        }
        EXPECT_EQ(drawn.size(), 2u) << c.name << ": sixteen seeds draw both sides";
    }
    // A UI player id outside 700000..700016 names no player: refused with an error, nothing set.
    Mode(1);
    for (int32_t id : {699999, 700017, -1})
    {
        twLogCapture log;
        EXPECT_EQ(aiNetwork_AssignTeam(id), 0) << id;
        EXPECT_NE(log.Text().find("Tried to get player index for player"), std::string::npos) << id;
    }
    // An id in range without a player still answers the team.
    for (uint32_t p = 0; p < 8; ++p)
        Set(p, p == 1 ? 1 : 0, 0);
    EXPECT_EQ(aiNetwork_AssignTeam(aiNetwork_UiPlayerIdBase + 12), 2);
}

// The balance by the number of other players on each side, up to a full lobby of sixteen (15
// others): the joiner takes the side with fewer of them, whatever the sizes; equal sides draw.
// Players on neither side (not yet given one, or 3) are not counted.
TEST_F(aiNetworkQueriesTest, AJoinersTeamByTheCountsOfEachSide)
{
    Players(13); // players 0..15
    Mode(1);
    const struct
    {
        int32_t allies, axis, neither;
        int32_t team; // -1: a draw
    } cases[] = {
        {0, 0, 0, -1}, {1, 0, 0, 2},  {0, 1, 0, 1},  {1, 1, 0, -1}, {2, 1, 0, 2},  {1, 2, 3, 1},
        {7, 7, 1, -1}, {8, 7, 0, 2},  {7, 8, 0, 1},  {8, 6, 1, 2},  {15, 0, 0, 2}, {0, 15, 0, 1},
        {0, 0, 15, -1}, {4, 3, 8, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.allies) + " allies, " + std::to_string(c.axis) + " axis, " +
                     std::to_string(c.neither) + " on neither side");
        ASSERT_LE(c.allies + c.axis + c.neither, 15);
        uint32_t p = 1;
        for (int32_t i = 0; i < c.allies; ++i)
            Set(p++, 1, 0);
        for (int32_t i = 0; i < c.axis; ++i)
            Set(p++, 2, 0);
        for (int32_t i = 0; i < c.neither; ++i)
            Set(p++, i % 2 == 0 ? 0 : 3, 0);
        for (; p < 16; ++p)
            Set(p, 0, 0);
        Set(0, 0, 0);
        if (c.team != -1)
        {
            EXPECT_EQ(aiNetwork_AssignTeam(aiNetwork_UiPlayerIdBase + 0), c.team);
            EXPECT_EQ(Team(0), c.team);
            continue;
        }
        std::set<int32_t> drawn;
        for (uint32_t seed = 0; seed < 16; ++seed)
        {
            aiNetwork_SeedTeamDraw(seed);
            drawn.insert(aiNetwork_AssignTeam(aiNetwork_UiPlayerIdBase + 0));
        }
        EXPECT_EQ(drawn, (std::set<int32_t>{1, 2}));
    }
}

// A lobby filling up one joiner at a time (the host first, alone): the sides never differ by
// more than one, so sixteen players split eight and eight. The scripted LAN matches' seed puts
// the host on the Allies, its first joiner on the Axis and, of fifteen joiners, seven with the
// host and eight on the Axis.
TEST_F(aiNetworkQueriesTest, ALobbyFillingUpStaysBalanced)
{
    Players(13); // players 0..15
    Mode(1);
    const struct
    {
        int32_t players;
        int32_t allies, axis; // -1: either side may hold the one more
    } cases[] = {
        {1, 1, 0}, {2, 1, 1}, {3, -1, -1}, {4, 2, 2}, {5, -1, -1}, {8, 4, 4}, {9, -1, -1}, {15, -1, -1}, {16, 8, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.players) + " players");
        for (uint32_t p = 0; p < 16; ++p)
            Set(p, 0, 0);
        aiNetwork_SeedTeamDraw(5);
        for (int32_t p = 0; p < c.players; ++p)
        {
            int32_t allies = 0;
            int32_t axis = 0;
            for (int32_t q = 0; q < p; ++q)
                (Team(uint32_t(q)) == 1 ? allies : axis) += 1;
            const int32_t team = aiNetwork_AssignTeam(aiNetwork_UiPlayerIdBase + p);
            if (allies != axis)
            {
                EXPECT_EQ(team, allies < axis ? 1 : 2) << "joiner " << p;
            }
            else
            {
                EXPECT_TRUE(team == 1 || team == 2) << "joiner " << p;
            }
        }
        int32_t allies = 0;
        int32_t axis = 0;
        for (int32_t p = 0; p < c.players; ++p)
            (Team(uint32_t(p)) == 1 ? allies : axis) += 1;
        EXPECT_EQ(allies + axis, c.players);
        if (c.allies >= 0)
        {
            EXPECT_EQ(allies, c.allies);
            EXPECT_EQ(axis, c.axis);
        }
        else
        {
            EXPECT_EQ(std::abs(allies - axis), 1);
        }
        EXPECT_EQ(Team(0), 1) << "seed 5: the host, alone, draws the Allies";
        if (c.players > 1)
        {
            EXPECT_EQ(Team(1), 2) << "the first joiner goes to the side without the host";
        }
    }
}

// The draw's seed: "-teamSeed" (a whole number, in retail and development runs alike), else the
// clock's whole seconds; a bad value is refused with a warning. Seeded with it, the
// scripted LAN match's host (alone in its lobby) takes the Allies' side, so its joiners go Axis.
TEST(aiNetworkTeamDraw, TheSeedComesFromTheOptionElseTheClock)
{
    const struct
    {
        std::vector<std::string> arguments;
        int64_t seed;  // -1: the clock's
        bool warned;
    } cases[] = {
        {{"tarnwing", "-serve", "x", "-teamSeed", "5"}, 5, false},
        {{"tarnwing", "-serve", "x", "-teamSeed", "4294967295"}, 4294967295ll, false},
        {{"tarnwing", "-serve", "x", "-teamSeed", "4294967296"}, -1, true},
        {{"tarnwing", "-serve", "x", "-teamSeed", "-3"}, -1, true},
        {{"tarnwing", "-serve", "x", "-teamSeed", "5x"}, -1, true},
        {{"tarnwing", "-serve", "x", "-teamSeed", ""}, -1, true},
        {{"tarnwing", "-teamSeed", "5"}, 5, false},
        {{"tarnwing", "-teamSeed", "x"}, -1, true},
        {{"tarnwing", "-serve", "x"}, -1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        twScopedEnvironment environment(c.arguments);
        twLogCapture log;
        const uint32_t before = uint32_t(crTime_GetSeconds());
        const uint32_t seed = aiNetwork_TeamDrawSeed();
        if (c.seed >= 0)
            EXPECT_EQ(seed, uint32_t(c.seed));
        else
        {
            EXPECT_GE(seed, before);
            EXPECT_LE(seed, uint32_t(crTime_GetSeconds()));
        }
        EXPECT_EQ(log.Text().find("-teamSeed") != std::string::npos, c.warned) << log.Text();
    }
    std::mt19937 generator(5u);
    EXPECT_LT(std::uniform_real_distribution<float>(0.0f, 1.0f)(generator), 0.5f) << "seed 5 draws the Allies";
}

// The host moves a player still in the lobby to the other side and publishes it; a player
// joining or in the match, a full other side, a player without the properties and the
// free-for-all modes are refused.
TEST_F(aiNetworkQueriesTest, TheHostsSideOfATeamSwap)
{
    Players(9); // players 0..11
    const struct
    {
        const char* name;
        int32_t mode;
        int32_t team, inGame;
        int32_t axisPlayers; // besides player 1
        bool switched;
    } cases[] = {
        {"in the lobby", 1, 1, 0, 3, true},
        {"back again", 1, 2, 0, 0, true},
        {"joining", 1, 1, 1, 3, false},
        {"in the match", 3, 1, 2, 3, false},
        {"the axis holds eight", 1, 1, 0, 8, false},
        {"the axis holds seven", 1, 1, 0, 7, true},
        {"no team game", 0, 1, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        Mode(c.mode);
        for (uint32_t p = 2; p < 12; ++p)
            Set(p, int32_t(p - 2) < c.axisPlayers ? 2 : 0, 2);
        Set(1, c.team, c.inGame);
        EXPECT_EQ(aiNetwork_SwitchTeam(1), c.switched) << c.name;
        EXPECT_EQ(Team(1), c.switched ? (c.team == 1 ? 2 : 1) : c.team) << c.name;
    }
    EXPECT_FALSE(aiNetwork_SwitchTeam(15)) << "no player 15";
}

// The lobby row adds the list's first row's first field; an index past 15 is an error giving 0.
// The ace type is the player's property, -1 without player or property.
TEST_F(aiNetworkQueriesTest, RowsAceTypesAndTheVoiceTraffic)
{
    Players(0);
    EXPECT_EQ(GetLocalPlayerIndex(), 0) << "player 0 is local, no player list table";
    EXPECT_EQ(aiNetwork_GetPlayerRowNumber(Player(2)), 2);
    Manager().SetLocalPlayer(1, 0);
    EXPECT_EQ(GetLocalPlayerIndex(), 1);
    Player(2).m_properties.FindValue("AceType")->SetFromInt(3);
    EXPECT_EQ(aiNetwork_GetAceType(2), 3);
    EXPECT_EQ(aiNetwork_GetAceType(9), -1) << "no player 9";
    EXPECT_EQ(aiNetwork_GetTeamName(3), "");
    EXPECT_EQ(aiNetwork_GetTeamName(0), "");

    ngChunkStreamCounters& counters = ngChunkStream_GetCounters();
    const ngChunkStreamCounters kept = counters;
    counters.m_voiceBytesSent = 2048;
    counters.m_voiceBytesReceived = 512;
    float sent = -1.0f, received = -1.0f;
    aiNetwork_GetVoiceTrafficKilobytes(&sent, &received);
    EXPECT_FLOAT_EQ(sent, 2.0f);
    EXPECT_FLOAT_EQ(received, 0.5f);
    sent = -1.0f;
    aiNetwork_GetVoiceTrafficKilobytes(&sent, nullptr);
    EXPECT_FLOAT_EQ(sent, -1.0f) << "nothing without both outputs";
    counters = kept;

    Manager().Clear();
    twLogCapture log;
    EXPECT_EQ(aiNetwork_GetLocalPlayerNetId(), 16) << "no local player";
    EXPECT_EQ(GetLocalPlayerIndex(), 0);
    EXPECT_NE(log.Text().find("GetLocalPlayerIndex() returned invalid value"), std::string::npos);
}

// The bombers' limited flight: a network game, the local player in a bomber, unless modifier 41
// is on (and modifiers enabled); the flag besides needs a living aircraft with its turret view
// engaged.
TEST_F(aiNetworkQueriesTest, WarSpeedLimitAndTheLimitedModeFlag)
{
    auto owned = std::make_unique<aiPlayerAircraftEntity>();
    owned->type = aiEntityType_PlayerAircraft;
    owned->entityID = 0;
    owned->SetStatus(aiPlacementStatus_Active);
    aiPlayerAircraftEntity* player = owned.get();
    m_entities.push_back(std::move(owned));
    Build();
    player->m_input = new aiPlayerInput();
    const struct
    {
        const char* name;
        bool network;
        int32_t playerId;
        aiUnitType unit;
        bool modifiers, unlimited;
        uint32_t flags;
        bool engaged;
        bool limited, flag;
    } cases[] = {
        {"a bomber manning its guns", true, 0, aiUnitType_Bomber, false, false, 0, true, true, true},
        {"the view not engaged", true, 0, aiUnitType_Bomber, false, false, 0, false, true, false},
        {"single player", false, 0, aiUnitType_Bomber, false, false, 0, true, false, false},
        {"a fighter", true, 0, aiUnitType_Fighter, false, false, 0, true, false, false},
        {"no local aircraft", true, -1, aiUnitType_Bomber, false, false, 0, true, false, false},
        {"unlimited warspeed", true, 0, aiUnitType_Bomber, true, true, 0, true, false, false},
        {"modifier 41 while modifiers are off", true, 0, aiUnitType_Bomber, false, true, 0, true, true, true},
        {"modifiers on, 41 off", true, 0, aiUnitType_Bomber, true, false, 0, true, true, true},
        {"dying", true, 0, aiUnitType_Bomber, false, false, aiEntityFlag_Dying, true, true, false},
        {"dead", true, 0, aiUnitType_Bomber, false, false, aiEntityFlag_Dead, true, true, false},
    };
    for (const auto& c : cases)
    {
        meGameState::GetInstance()->SetNetworkGame(c.network);
        meGameState::GetInstance()->SetPlayerEntityId(c.playerId);
        player->m_unitType = c.unit;
        aiNetwork_SetModifiersEnabled(c.modifiers);
        aiNetwork_SetModifier(aiNetwork_UnlimitedWarSpeedModifier, c.unlimited);
        player->m_stateFlags = c.flags;
        player->m_input->m_lockEngaged = c.engaged;
        EXPECT_EQ(aiNetwork_IsWarSpeedLimited(), c.limited) << c.name;
        EXPECT_EQ(aiNetwork_GetPlayerLimitedModeFlag(), c.flag) << c.name;
    }
    aiNetwork_ClearModifiers();
    meGameState::GetInstance()->SetPlayerEntityId(-1);
}
