// The host's start gate: it opens once no player of another machine is joining ("InGameState" 1),
// in whatever order the players come in, when one leaves while it waits, and at its limit, where
// the players still joining are dropped (their machines' connections closed) and logged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI_NetworkFixture.h"
#include "Network/NG_Properties.h"

namespace
{
class aiNetworkStartGateTest : public aiNetworkFixture
{
protected:
    // The host's mesh: player 0 local, players 1 and 2 on nodes 1 and 2 (connections 1 and 2).
    void Players()
    {
        m_mesh = std::make_unique<fzPeerMesh>();
        m_mesh->registerProperties = [](ngPropertyManager& manager) {
            manager.AddPlayerProperty(ngPropertyDefinition("InGameState", ngPropertyKind_Integer));
        };
        m_mesh->Build(true);
        aiNetwork_SetHost(true);
        m_mesh->AddPlayers(true);
    }
    ngPlayer& Player(uint32_t index) { return *m_mesh->system->GetPlayerManager()->GetPlayer(index); }
    void State(uint32_t index, int32_t state) { Player(index).m_properties.FindValue("InGameState")->SetFromInt(state); }
    std::string Log()
    {
        std::string text;
        for (const std::string& line : m_capture.Take())
            text += line + "\n";
        return text;
    }
};
} // namespace

// Launched players come in one by one, in either order or together: the gate waits for the last
// one and opens on the poll that finds it in, having dropped nobody.
TEST_F(aiNetworkStartGateTest, PlayersComingInInAnyOrderOpenTheGateWithTheLast)
{
    const std::vector<std::vector<uint32_t>> orders = {{1, 2}, {2, 1}};
    for (const std::vector<uint32_t>& order : orders)
    {
        SCOPED_TRACE(std::to_string(order[0]) + " first");
        Players();
        State(0, 2);
        State(1, 1);
        State(2, 1);
        aiNetworkStartGate gate(30.0f);
        Log();
        EXPECT_FALSE(gate.Poll(100.0));
        EXPECT_EQ(gate.GetWaiting(), 0b110u);
        EXPECT_NE(Log().find("the match start waits for 2 player(s) still joining (at most 30 s)"), std::string::npos);
        State(order[0], 2);
        EXPECT_FALSE(gate.Poll(101.5));
        EXPECT_EQ(gate.GetWaiting(), 1u << order[1]);
        EXPECT_NE(Log().find("player " + std::to_string(order[0]) + " is in the game after 1.5 s"), std::string::npos);
        EXPECT_FALSE(gate.Poll(110.0)) << "still one to come";
        State(order[1], 2);
        EXPECT_TRUE(gate.Poll(112.0));
        const std::string log = Log();
        EXPECT_NE(log.find("player " + std::to_string(order[1]) + " is in the game after 12.0 s"), std::string::npos);
        EXPECT_NE(log.find("every player is in the game: the match starts after 12.0 s"), std::string::npos) << log;
        EXPECT_EQ(gate.GetDropped(), 0u);
        EXPECT_EQ(m_mesh->system->GetPeerDisconnects(), 0);
        // Open it stays, whatever comes after.
        State(1, 1);
        EXPECT_TRUE(gate.Poll(113.0));
        EXPECT_TRUE(gate.IsOpen());
    }
}

// Only a player of another machine at 1 holds the start: one in the game (2), not launched (0),
// gone from the game (3), the host's own player whatever its state, and a player who is no
// longer active do not.
TEST_F(aiNetworkStartGateTest, OnlyAnotherMachinesJoiningPlayerHoldsTheStart)
{
    struct Case
    {
        const char* what;
        int32_t local, first, second;
        bool firstActive;
        bool open;
    };
    const Case cases[] = {
        {"both in the game", 2, 2, 2, true, true},
        {"one not launched, one gone", 2, 0, 3, true, true},
        {"the host's own player still at 1", 1, 2, 2, true, true},
        {"one joining", 2, 2, 1, true, false},
        {"a joining player no longer active", 2, 1, 2, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Players();
        State(0, c.local);
        State(1, c.first);
        State(2, c.second);
        Player(1).m_active = c.firstActive;
        aiNetworkStartGate gate(30.0f);
        EXPECT_EQ(gate.Poll(5.0), c.open);
        EXPECT_EQ(gate.IsOpen(), c.open);
    }
}

// A player who never comes in holds the start no longer than the limit: the poll at the limit
// drops its machine (the connection closed through the network system, a warning logged) and
// opens; the players who came in stay.
TEST_F(aiNetworkStartGateTest, APlayerNeverInIsDroppedAtTheLimitAndTheMatchStarts)
{
    Players();
    State(0, 2);
    State(1, 1);
    State(2, 1);
    aiNetworkStartGate gate(20.0f);
    EXPECT_FALSE(gate.Poll(0.0));
    State(1, 2);
    for (const double now : {1.0, 10.0, 19.9})
        EXPECT_FALSE(gate.Poll(now)) << now;
    EXPECT_EQ(m_mesh->system->GetPeerDisconnects(), 0);
    Log();
    EXPECT_TRUE(gate.Poll(20.0));
    EXPECT_EQ(gate.GetDropped(), 0b100u);
    EXPECT_EQ(m_mesh->system->GetPeerDisconnects(), 1) << "player 2's machine only";
    const std::string log = Log();
    EXPECT_NE(log.find("player 2 still joining after 20 s: its machine is dropped"), std::string::npos) << log;
    EXPECT_NE(log.find("the players left joining were dropped: the match starts after 20.0 s"), std::string::npos) << log;
    EXPECT_TRUE(gate.Poll(21.0));
    EXPECT_EQ(m_mesh->system->GetPeerDisconnects(), 1) << "dropped once";
    // Reset: the next mission's start waits again.
    gate.Reset();
    EXPECT_FALSE(gate.Poll(30.0));
    EXPECT_EQ(gate.GetDropped(), 0u);
}

// A player leaving while the gate waits (its machine gone: inactive, or its record cleared)
// is not waited for: the next poll opens without dropping anyone.
TEST_F(aiNetworkStartGateTest, APlayerWhoLeavesWhileTheStartWaitsIsNotWaitedFor)
{
    for (const bool cleared : {false, true})
    {
        SCOPED_TRACE(cleared ? "record cleared" : "inactive");
        Players();
        State(0, 2);
        State(1, 2);
        State(2, 1);
        aiNetworkStartGate gate(20.0f);
        EXPECT_FALSE(gate.Poll(0.0));
        Log();
        if (cleared)
            Player(2).Reset();
        else
            Player(2).m_active = false;
        EXPECT_TRUE(gate.Poll(3.0));
        const std::string log = Log();
        EXPECT_NE(log.find("player 2 left after 3.0 s"), std::string::npos) << log;
        EXPECT_EQ(gate.GetDropped(), 0u);
        EXPECT_EQ(m_mesh->system->GetPeerDisconnects(), 0);
    }
}

// The limit: "-matchStartWait <seconds>" when it gives more than 0, else 60 s; a gate made with
// no usable limit takes the default too.
TEST_F(aiNetworkStartGateTest, TheLimitComesFromTheOptionOrTheDefault)
{
    struct Case
    {
        std::vector<std::string> arguments;
        float limit;
    };
    const Case cases[] = {{{"tarnwing"}, 60.0f},
                          {{"tarnwing", "-matchStartWait", "5"}, 5.0f},
                          {{"tarnwing", "-matchStartWait", "2.5"}, 2.5f},
                          {{"tarnwing", "-matchStartWait", "0"}, 60.0f},
                          {{"tarnwing", "-matchStartWait", "-3"}, 60.0f},
                          {{"tarnwing", "-matchStartWait", "soon"}, 60.0f},
                          {{"tarnwing", "-matchStartWait"}, 60.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.size() > 2 ? c.arguments[2] : std::to_string(c.arguments.size()));
        twScopedEnvironment environment(c.arguments);
        EXPECT_FLOAT_EQ(aiNetworkStartGate::GetConfiguredLimit(), c.limit);
        EXPECT_FLOAT_EQ(aiNetworkStartGate().GetLimit(), c.limit);
    }
    EXPECT_FLOAT_EQ(aiNetworkStartGate(0.0f).GetLimit(), aiNetworkStartGate::kDefaultLimitSeconds);
    EXPECT_FLOAT_EQ(aiNetworkStartGate(-1.0f).GetLimit(), aiNetworkStartGate::kDefaultLimitSeconds);
}
