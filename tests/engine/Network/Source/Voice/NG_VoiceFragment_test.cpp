// Received voice fragments: each must be one coded frame of an active player of the node it came
// from (or, through the host, of another node) with a sequence of 16 or below; anything else is
// dropped and counted, neither played nor forwarded.

#include "Network/Voice/NG_IVoiceManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/Voice/NG_VoiceFragment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ngVoiceFragmentTest
{
// Stands at the end of the receive path and keeps a copy of each record that got through, so the
// number of records is the number of fragments taken.
struct Receiver : ngRudpVoiceReceiver
{
    void BeginReceiveVoice() override {}
    void ReceiveVoice(ngPeerConnectionId, const rudpVoiceRecord& record) override { records.push_back(record); }
    void EndReceiveVoice() override {}
    std::vector<rudpVoiceRecord> records;
};

// This machine is node 2; node 0 (the host) reaches it on connection 0, node 5 on connection 1.
// Player 1 is node 5's, player 3 the host's, player 4 this node's own, player 6 left (inactive).
class VoiceFragmentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_peers->SetLocalNodeId(2);
        m_peers->GetConnection(0)->m_peerNodeId = 0;
        m_peers->GetConnection(0)->m_peerConnectionId = 0;
        m_peers->GetConnection(1)->m_peerNodeId = 5;
        m_peers->GetConnection(1)->m_peerConnectionId = 1;
        for (ngPeerNodeId node : {ngPeerNodeId(0), ngPeerNodeId(2), ngPeerNodeId(5)})
        {
            m_peers->GetNode(node)->m_inUse = true;
            m_peers->GetNode(node)->m_id = node;
        }
        AddPlayer(1, 5, true);
        AddPlayer(3, 0, true);
        AddPlayer(4, 2, true);
        AddPlayer(6, 5, false);
        m_transport->SetVoiceReceiver(&m_receiver);
        // The drop counts live outside the fixture and would carry over from an earlier test, so
        // they are cleared here.
        ngVoiceFragment_GetDrops() = ngVoiceDropCounts();
    }
    // `m_receiver` is the last member and so is destroyed before the transport, which must not be
    // left holding a pointer to it.
    void TearDown() override { m_transport->SetVoiceReceiver(nullptr); }

    void AddPlayer(ngPlayerIndex index, ngPeerNodeId node, bool active)
    {
        ngPlayer player;
        player.m_playerIndex = index;
        player.m_peerNodeId = node;
        player.m_active = active;
        // The assertion leaves only this helper, not SetUp, but a fatal failure here still keeps
        // the test body from running.
        ASSERT_TRUE(m_players->SetPlayer(player));
    }

    std::unique_ptr<ngPeerList> m_peers = std::make_unique<ngPeerList>(16, 15);
    std::unique_ptr<ngPlayerManager> m_players = std::make_unique<ngPlayerManager>();
    std::unique_ptr<ngRudpInterface> m_transport = std::make_unique<ngRudpInterface>();
    Receiver m_receiver;
};

TEST_F(VoiceFragmentTest, HostileFragmentsAreDroppedAndCounted)
{
    struct Case
    {
        const char* name;
        ngPeerConnectionId connection;
        uint32_t player;
        uint32_t length;
        uint16_t sequence;
        ngVoiceFault fault;
    };
    // The host may hand on another node's player, so player 1 is taken on connection 0, while
    // player 3 is refused on connection 1. This node's own player is refused on both. 0x01000001
    // has a low byte of 1, a valid player of node 5, so an index check on a narrowed value would
    // let it in. Payloads of 16 and 80 bytes fail where 17 passes, and 16 is the highest sequence
    // taken.
    const Case cases[] = {
        {"node 5's player from node 5", 1, 1, 17, 16, ngVoiceFault_None},
        {"sequence 0 and 14 are taken", 1, 1, 17, 14, ngVoiceFault_None},
        {"the host's own player", 0, 3, 17, 0, ngVoiceFault_None},
        {"node 5's player forwarded by the host", 0, 1, 17, 2, ngVoiceFault_None},
        {"player index 16", 1, 16, 17, 16, ngVoiceFault_PlayerIndex},
        {"player index far above 15", 1, 0x01000001u, 17, 16, ngVoiceFault_PlayerIndex},
        {"the host's player from node 5", 1, 3, 17, 16, ngVoiceFault_ForeignPlayer},
        {"this node's own player", 1, 4, 17, 16, ngVoiceFault_ForeignPlayer},
        {"this node's own player through the host", 0, 4, 17, 16, ngVoiceFault_ForeignPlayer},
        {"a player that left", 1, 6, 17, 16, ngVoiceFault_ForeignPlayer},
        {"a player nobody has", 1, 9, 17, 16, ngVoiceFault_ForeignPlayer},
        {"a payload of 16 bytes", 1, 1, 16, 16, ngVoiceFault_Length},
        {"a payload of 80 bytes", 1, 1, 80, 16, ngVoiceFault_Length},
        {"sequence 17", 1, 1, 17, 17, ngVoiceFault_Sequence},
        {"sequence 0xFFFF", 1, 1, 17, 0xFFFF, ngVoiceFault_Sequence},
    };
    // Runs on through all the cases, as the receiver's records are not cleared between them.
    uint32_t taken = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rudpVoiceRecord record;
        record.playerIndex = c.player;
        record.length = c.length;
        record.fragmentWord = c.sequence;
        // The low half of the masks holds the destinations, one bit per node: bit 2 addresses this
        // machine.
        record.masks = 1u << 2;
        // This must be a copy: the getter returns the live counts, which the next call changes.
        // `after` can be a reference for the same reason.
        const ngVoiceDropCounts before = ngVoiceFragment_GetDrops();
        m_peers->GetConnection(c.connection)->ReceiveVoice(record);
        const ngVoiceDropCounts& after = ngVoiceFragment_GetDrops();
        if (c.fault == ngVoiceFault_None)
        {
            ++taken;
            EXPECT_EQ(after.Total(), before.Total());
        }
        else
        {
            EXPECT_EQ(after.counts[c.fault], before.counts[c.fault] + 1);
            // Together with the line above, this shows that a bad fragment is counted under one
            // fault only, even if it could fail several checks.
            EXPECT_EQ(after.Total(), before.Total() + 1);
        }
        // Checked for dropped fragments too: they must not reach the receiver.
        EXPECT_EQ(m_receiver.records.size(), taken);
    }
    // A record addressed to another node is not played here (and an empty one is ignored).
    rudpVoiceRecord elsewhere;
    elsewhere.playerIndex = 1;
    elsewhere.length = 17;
    // Only node 0 is addressed; the bit of this node is clear.
    elsewhere.masks = 1u << 0;
    m_peers->GetConnection(1)->ReceiveVoice(elsewhere);
    // Now the opposite: the record is addressed to this node but carries no payload.
    elsewhere.length = 0;
    elsewhere.masks = 1u << 2;
    m_peers->GetConnection(1)->ReceiveVoice(elsewhere);
    EXPECT_EQ(m_receiver.records.size(), taken);
}

// Record and fragment carry the same fields both ways.
TEST(ngVoiceFragment, RecordsAndFragments)
{
    ngVoiceFragment fragment;
    fragment.sequence = 7;
    fragment.length = 17;
    fragment.playerIndex = 9;
    fragment.destination = 0x00F0;
    fragment.visited = 0x0101;
    // The bytes run from 1 to 209 (16 * 13 + 1), all different and none zero, so a lost, shifted
    // or swapped byte shows.
    for (uint8_t i = 0; i < 17; ++i)
        fragment.payload[i] = uint8_t(i * 13 + 1);
    rudpVoiceRecord record;
    ngVoiceFragment_ToRecord(fragment, record);
    EXPECT_EQ(record.fragmentWord, 7);
    EXPECT_EQ(record.length, 17u);
    EXPECT_EQ(record.playerIndex, 9u);
    // The visited nodes fill the upper 16 bits and the destinations the lower: 0x0101 and 0x00F0
    // give 0x010100F0.
    EXPECT_EQ(record.masks, 0x010100F0u);
    uint8_t wire[RUDP_VOICE_RECORD_HEADER + RUDP_VOICE_RECORD_PAYLOAD];
    // The 33 bytes are 17 of payload and 16 of header: only the used part of the payload is
    // written, although the buffer has room for a full one.
    ASSERT_EQ(rudp_protocol_write_voice_record(record, wire), 33u);
    rudpVoiceRecord read;
    ASSERT_EQ(rudp_protocol_read_voice_record(wire, 33, &read), 33u);
    ngVoiceFragment back;
    ngVoiceFragment_FromRecord(read, back);
    // Compares whole objects, so payload bytes past the 17 used ones count as well and must match
    // those of a newly made fragment.
    EXPECT_EQ(std::memcmp(&back, &fragment, sizeof(back)), 0);
}
}  // namespace ngVoiceFragmentTest
