// The lobby's two messages: their wire form in the raw and the range coders and through a peer's
// chunk stream, what malformed payloads become, and what each does where it arrives: the ready
// message only from the host, the team swap only for the sender's own player under the swap rules.

#include "MatchMaking/MM_LobbyMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkGameVariables.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "MatchMaking/MM_Properties.h"
#include "NGUI_TestFlow.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/Peers/NG_PeerList.h"
#include "NetworkUI/NGUI_Manager.h"
#include "TW_TestSupport.h"

namespace
{
// The message's player after a trip through the buffers.
template <class Output, class Input>
uint32_t RoundTrip(uint32_t player)
{
    mmLobbyRequestTeamSwapPacket sent;
    sent.m_player = player;
    Output out;
    ngChunkWriter writer{&out};
    sent.Serialise(writer);
    out.Finish();
    Input in;
    in.Append(out.GetData(), out.GetSize());
    ngChunkReader reader;
    reader.m_stream = &in;
    mmLobbyRequestTeamSwapPacket received;
    received.Deserialise(reader);
    EXPECT_FALSE(reader.m_refused);
    return received.m_player;
}

TEST(mmLobbyMessagesWire, EveryPlayerValueTravelsInBothCoders)
{
    ngMarshallingRegistrar::Initialise();
    for (uint32_t player = 0; player <= 16; ++player)
    {
        SCOPED_TRACE(player);
        EXPECT_EQ((RoundTrip<ngOutputBuffer, ngInputBuffer>(player)), player);
        EXPECT_EQ((RoundTrip<ngRangeCoderOutput, ngRangeCoderInput>(player)), player);
    }
    // The raw coder spends four bytes on the value; the ready message has no payload.
    ngOutputBuffer raw;
    ngChunkWriter writer{&raw};
    mmLobbyRequestTeamSwapPacket swap;
    swap.Serialise(writer);
    EXPECT_EQ(raw.GetSize(), 4u);
    mmLobbyReadyPacket ready;
    ready.Serialise(writer);
    EXPECT_EQ(raw.GetSize(), 4u);
    EXPECT_EQ(swap.m_player, mmLobbyRequestTeamSwapPacket::NoPlayer);
    EXPECT_STREQ(ready.GetType()->GetName(), "mmLobbyReadyPacket");
    EXPECT_STREQ(swap.GetType()->GetName(), "mmLobbyRequestTeamSwapPacket");
    ngMarshallingRegistrar::Shutdown();
}

// Raw bytes past the slots, and a payload that ends early, are no player.
TEST(mmLobbyMessagesWire, MalformedPayloadsNameNoPlayer)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        uint32_t player;
    };
    const Case cases[] = {
        {{0x0F, 0, 0, 0}, 15},
        {{0x11, 0, 0, 0}, 16},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 16},
        {{0x00, 0x00, 0x01, 0x00}, 16},
        {{0x05}, 0},  // too short: read as 0
        {{}, 0},
    };
    for (const Case& row : cases)
    {
        ngInputBuffer in;
        if (!row.bytes.empty())
            in.Append(row.bytes.data(), uint32_t(row.bytes.size()));
        ngChunkReader reader;
        reader.m_stream = &in;
        mmLobbyRequestTeamSwapPacket received;
        received.Deserialise(reader);
        EXPECT_EQ(received.m_player, row.player);
    }
}

class mmLobbyMessagesTest : public ::testing::Test
{
protected:
    static constexpr ngPeerNodeId kClientNode = 2;
    static constexpr ngPeerConnectionId kHostLink = 0;
    static constexpr ngPeerConnectionId kClientLink = 1;

    void SetUp() override
    {
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        dbObjectManager::Instance()->Clear();
        ngMarshallingRegistrar::Initialise();
        system = std::make_unique<ngSystem>();
        mmRegisterGameProperties();
        lobby = std::make_unique<ngLobbyStandIn>("lobby messages");
        system->SetActiveLobby(lobby.get());
        players = std::make_unique<ngPlayerManager>();
        peers = std::make_unique<ngPeerList>(16, 4);
        peers->GetConnection(kHostLink)->m_peerNodeId = 0;
        peers->GetConnection(kClientLink)->m_peerNodeId = kClientNode;
        SetMode(1);
    }
    void TearDown() override
    {
        if (ngUiManager::GetInstance() != nullptr)
        {
            ngUiManager::GetInstance()->Shutdown();
            ngUiManager::DestroyInstance();
        }
        peers.reset();
        players.reset();
        system->SetActiveLobby(nullptr);
        lobby.reset();
        system.reset();
        aiNetwork_InvalidateGameVariables();
        ngMarshallingRegistrar::Shutdown();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }
    void SetMode(int32_t mode)
    {
        lobby->GetGameDetails().m_values.FindValue("IDS_game_mode")->SetFromInt(mode);
        aiNetwork_InvalidateGameVariables();
    }
    void AddPlayer(ngPlayerIndex index, ngPeerNodeId node, int32_t team, int32_t inGameState = 0)
    {
        ngPlayer player;
        player.m_playerIndex = index;
        player.m_active = true;
        player.m_peerNodeId = node;
        player.m_properties.FindValue("Team")->SetFromInt(team);
        player.m_properties.FindValue("InGameState")->SetFromInt(inGameState);
        ASSERT_TRUE(players->SetPlayer(player));
    }
    int32_t Team(ngPlayerIndex index) const
    {
        return players->GetPlayer(index)->m_properties.FindValue("Team")->GetAsInt();
    }
    static bool Swap(uint32_t player, ngPeerConnectionId from)
    {
        mmLobbyRequestTeamSwapPacket request;
        request.m_player = player;
        return request.OnReceive(from);
    }

    std::unique_ptr<ngSystem> system;
    std::unique_ptr<ngLobbyStandIn> lobby;
    std::unique_ptr<ngPlayerManager> players;
    std::unique_ptr<ngPeerList> peers;
};

// The host swaps a player only for the machine it belongs to, only in a team game, only while
// the player is not in the game and only towards a team with room.
TEST_F(mmLobbyMessagesTest, TeamSwapsFollowTheRulesAndOnlyTheSendersPlayers)
{
    AddPlayer(0, 0, 1);            // the host's
    AddPlayer(1, kClientNode, 1);  // the client's
    AddPlayer(2, kClientNode, 2, 1);
    AddPlayer(3, 3, 2);  // a third machine's

    EXPECT_TRUE(Swap(1, kClientLink));
    EXPECT_EQ(Team(1), 2);
    EXPECT_TRUE(Swap(1, kClientLink));
    EXPECT_EQ(Team(1), 1);

    struct Case
    {
        const char* what;
        uint32_t player;
        ngPeerConnectionId from;
    };
    const Case refused[] = {
        {"another machine's player", 3, kClientLink},
        {"the host's player", 0, kClientLink},
        {"no player", 16, kClientLink},
        {"an empty slot", 9, kClientLink},
        {"a connection without a node", 1, 2},
        {"a connection out of range", 1, 7},
        {"in the game", 2, kClientLink},
    };
    for (const Case& row : refused)
    {
        SCOPED_TRACE(row.what);
        Swap(row.player, row.from);
        EXPECT_EQ(Team(0), 1);
        EXPECT_EQ(Team(1), 1);
        EXPECT_EQ(Team(2), 2);
        EXPECT_EQ(Team(3), 2);
    }

    // Not a team game: nothing.
    SetMode(0);
    Swap(1, kClientLink);
    EXPECT_EQ(Team(1), 1);

    // A full team takes nobody more.
    SetMode(3);
    for (ngPlayerIndex i = 4; i < 10; ++i)
        AddPlayer(i, 4, 2);
    EXPECT_EQ(Team(1), 1);
    Swap(1, kClientLink);  // team 2 holds 8 (2, 3 and six more)
    EXPECT_EQ(Team(1), 1);
}

TEST_F(mmLobbyMessagesTest, TheReadyMessageStartsTheGameOnlyFromTheHost)
{
    ngUiManager::CreateInstance();
    auto* flow = new ngTestFlow;
    flow->pageId = ngUiPageID_WaitingForPlayers;
    ngUiManager::GetInstance()->AdoptFlow(flow, false);

    mmLobbyReadyPacket ready;
    EXPECT_FALSE(ready.OnReceive(kClientLink));
    EXPECT_FALSE(ready.OnReceive(9));
    EXPECT_TRUE(flow->executed.empty());

    EXPECT_TRUE(ready.OnReceive(kHostLink));
    EXPECT_EQ(flow->executed, std::vector<int32_t>({ngUiActionID_StartGame}));

    // A page without the start: the flow refuses and the page stays.
    flow->acceptActions = false;
    EXPECT_FALSE(ready.OnReceive(kHostLink));
    EXPECT_EQ(flow->pageId, ngUiPageID_WaitingForPlayers);
}

// Through a peer's chunk stream: the request arrives with its player and is acted on; noise and
// cut packets end inside the packet.
TEST_F(mmLobbyMessagesTest, TheRequestCrossesAChunkStreamAndNoiseStaysInside)
{
    AddPlayer(1, kClientNode, 1);
    mmLobbyRequestTeamSwapPacket request;
    request.m_player = 1;
    ngRangeCoderOutput out;
    ASSERT_GT(ngChunkStream_Write(out, 0, request, {1, 0}), 0u);
    ASSERT_TRUE(ngChunkStream_Finish(out));
    std::vector<uint8_t> packet(out.GetData(), out.GetData() + out.GetSize());

    ngChunkReceiver receiver;
    receiver.m_localNode = 0;
    receiver.m_isHost = true;
    receiver.m_connection = kClientLink;
    ngRangeCoderInput input;
    const ngReceiveReport report = ngChunkStream_Receive(input, packet.data(), uint32_t(packet.size()), receiver);
    EXPECT_EQ(report.m_result, ngReceive_Complete);
    EXPECT_EQ(report.m_handled, 1);
    EXPECT_EQ(Team(1), 2);

    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i)
    {
        std::vector<uint8_t> noise(packet);
        noise.resize(1 + random() % (packet.size() + 4));
        for (uint8_t& byte : noise)
            if (random() % 3 == 0)
                byte = uint8_t(random());
        ngChunkStream_Receive(input, noise.data(), uint32_t(noise.size()), receiver);
        EXPECT_TRUE(input.IsEnd());
        EXPECT_TRUE(Team(1) == 1 || Team(1) == 2);
    }
}
}  // namespace

// The lobby screen's senders: a swap request without a route to the host, or for no player, is
// refused and logged (nothing sent); the ready message reaches nobody on a machine alone.
TEST_F(mmLobbyMessagesTest, TheSendersRefuseWhatHasNowhereToGo)
{
    twLogCapture log;
    EXPECT_FALSE(mmLobbyMessages_SendTeamSwapRequest(kClientNode));
    EXPECT_NE(log.Text().find("has no host to go to"), std::string::npos);
    EXPECT_FALSE(mmLobbyMessages_SendTeamSwapRequest(mmLobbyRequestTeamSwapPacket::NoPlayer));
    EXPECT_EQ(mmLobbyMessages_SendLobbyReady(), 0);
}
