// Network players: index reuse, growth by index, the local slots and the lookup by node.

#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"

#include <gtest/gtest.h>

#include <utility>

// Runs a player manager through its public calls: players are added at free indices, stored at an
// index the record itself carries, tied to local slots and looked up by node. Every test builds a
// manager of its own, and the steps inside a test build on one another, so their order matters.
// Clearing m_active straight on an entry stands for a player leaving. The node lookup follows that
// flag at once, while the active count is read after RecountActivePlayers.
TEST(ngPlayerManagerTest, AddReusesTheFirstInactiveEntry)
{
    ngPlayerManager players;
    EXPECT_EQ(players.AddPlayer(0, 10, 0, "a"), 0);
    EXPECT_EQ(players.AddPlayer(1, 11, 0, "b"), 1);
    EXPECT_EQ(players.AddPlayer(0, 12, 2, "c"), 2);
    EXPECT_EQ(players.GetActivePlayerCount(), 3);
    players.GetPlayer(1)->m_active = false;
    // The flag was written past the manager, so the recount has to come before the count is read.
    players.RecountActivePlayers();
    EXPECT_EQ(players.GetActivePlayerCount(), 2);
    // The hole at index 1 is filled before the table grows: the result is 1, not 3, and
    // GetPlayerCount stays at 3.
    EXPECT_EQ(players.AddPlayer(3, 13, 5, "d"), 1);
    const ngPlayer& reused = *players.GetPlayer(1);
    EXPECT_EQ(reused.m_name, "d");
    EXPECT_EQ(reused.m_uniqueId, 13u);
    EXPECT_EQ(reused.m_peerNodeId, 5);
    EXPECT_EQ(reused.m_localIndex, 3);
    EXPECT_TRUE(reused.m_active);
    EXPECT_EQ(players.GetPlayerCount(), 3u);
    EXPECT_EQ(players.GetActivePlayerCount(), 3);
    // A full session takes nobody.
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(players.AddPlayer(0, 0, 1, "x"), i);
    // Indices 0 to 15 are all active now, so there is neither a hole to reuse nor room to grow.
    EXPECT_EQ(players.AddPlayer(0, 0, 1, "y"), ngInvalidId);
}

TEST(ngPlayerManagerTest, SetPlayerGrowsByIndexAndClearsChangedFlags)
{
    ngPropertyManager properties;
    const ngPropertyIntValue four(4), five(5);
    properties.AddPlayerProperty(ngPropertyDefinition("a", ngPropertyKind_Integer, &four));
    properties.AddPlayerProperty(ngPropertyDefinition("b", ngPropertyKind_Integer, &five));
    ngPlayerManager players;
    // The record is handed no manager yet holds both registered values, so the registrations must
    // come before it.
    ngPlayer record;
    ASSERT_EQ(record.m_properties.GetValueCount(), 2u);
    EXPECT_EQ(record.m_properties.GetValue(1)->GetAsInt(), 5);
    EXPECT_EQ(record.m_uniqueId, 0xFFFFFFFFu);
    EXPECT_EQ(record.m_localIndex, 4);
    record.m_properties.GetValue(0)->SetFromInt(9);
    ASSERT_TRUE(record.m_properties.GetValue(0)->IsChanged());
    record.m_playerIndex = 9;
    record.m_active = true;
    EXPECT_TRUE(players.SetPlayer(record));
    // Index 9 needs ten positions, 0 to 9. The count includes the nine never filled, for which
    // GetPlayer gives null.
    EXPECT_EQ(players.GetPlayerCount(), 10u);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(players.GetPlayer(i), nullptr);
    // Storing clears the copy's changed flag but keeps the value 9, although the source record was
    // flagged.
    EXPECT_FALSE(players.GetPlayer(9)->m_properties.GetValue(0)->IsChanged());
    EXPECT_EQ(players.GetPlayer(9)->m_properties.GetValue(0)->GetAsInt(), 9);
    // The stored record holds its own values.
    record.m_properties.GetValue(0)->SetFromInt(1);
    EXPECT_EQ(players.GetPlayer(9)->m_properties.GetValue(0)->GetAsInt(), 9);
    // A reset player goes back to the defaults.
    players.GetPlayer(9)->Reset();
    EXPECT_EQ(players.GetPlayer(9)->m_properties.GetValue(0)->GetAsInt(), 4);
    EXPECT_EQ(players.GetActivePlayerCount(), 1);
    // Index 16 is one past the last permitted one; the refusal leaves the table at ten positions.
    record.m_playerIndex = 16;
    EXPECT_FALSE(players.SetPlayer(record));
    EXPECT_EQ(players.GetPlayerCount(), 10u);
}

TEST(ngPlayerManagerTest, LocalSlotsAndNodes)
{
    ngPeerList peers(16, 15);
    // Node 3 becomes the local node; of the three players added below, player 0 is the one on it.
    peers.SetLocalNodeId(3);
    ngPlayerManager players;
    players.AddPlayer(0, 1, 3, "here");
    players.AddPlayer(0, 2, 4, "there");
    players.AddPlayer(0, 3, 4, "there too");
    // The player index comes first and the slot second: player 0 goes into slot 1.
    players.SetLocalPlayer(0, 1);
    players.SetLocalPlayer(7, 2);  // no such player: nothing
    EXPECT_EQ(players.GetLocalPlayer(1), players.GetPlayer(0));
    EXPECT_EQ(players.GetLocalPlayer(2), nullptr);
    EXPECT_EQ(players.GetLocalPlayerIndex(1), 0);
    EXPECT_EQ(players.GetLocalPlayerIndex(2), ngInvalidId);
    for (int32_t slot : {4, 5, -1})
    {
        EXPECT_EQ(players.GetLocalPlayer(slot), nullptr);
        EXPECT_EQ(players.GetLocalPlayerIndex(slot), ngInvalidId);
    }
    EXPECT_TRUE(players.IsLocalPlayer(0));
    EXPECT_FALSE(players.IsLocalPlayer(1));
    EXPECT_FALSE(players.IsLocalPlayer(12));
    // Players 1 and 2 share node 4, and the lower index wins. Once player 1 is inactive the same
    // lookup moves on to player 2, with no recount between.
    EXPECT_EQ(players.FindPlayerByNode(4), players.GetPlayer(1));
    players.GetPlayer(1)->m_active = false;
    EXPECT_EQ(players.FindPlayerByNode(4), players.GetPlayer(2));
    EXPECT_EQ(players.FindPlayerByNode(9), nullptr);

    // The current local user: none (4) at first, 0 to 4 taken, anything else ignored.
    EXPECT_EQ(players.GetCurrentLocalUser(), ngPlayerManager::NoLocalUser);
    // Pairs of the value set and the value read afterwards. State carries over from step to step:
    // 5 and -1 leave the 3 set before them, so the rows cannot be reordered freely.
    const std::pair<int32_t, int32_t> steps[] = {{0, 0}, {3, 3}, {5, 3}, {-1, 3}, {4, 4}, {2, 2}};
    for (const auto& [set, kept] : steps)
    {
        players.SetCurrentLocalUser(set);
        EXPECT_EQ(players.GetCurrentLocalUser(), kept) << set;
    }

    // Clear drops the slot ties as well as the players, and takes the current user from the 2 of
    // the last step back to NoLocalUser.
    players.Clear();
    EXPECT_EQ(players.GetPlayerCount(), 0u);
    EXPECT_EQ(players.GetLocalPlayer(1), nullptr);
    EXPECT_EQ(players.GetActivePlayerCount(), 0);
    EXPECT_EQ(players.GetMaxLocalPlayers(), 4);
    EXPECT_EQ(players.GetCurrentLocalUser(), ngPlayerManager::NoLocalUser);
}
