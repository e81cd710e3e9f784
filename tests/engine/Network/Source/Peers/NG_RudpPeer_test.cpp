// The peer transport link: sending through the transport peer, voice records, and the suspended
// disconnection timeouts with their countdown.

#include "Network/Peers/NG_RudpPeer.h"

#include "../../../Foreign/Rudp/RUDP_TestPeers.h"

namespace
{
using NgRudpPeerTest = rudptest::HostFixture;

// Each row gets a fresh link over one shared connection, so the countdown starts anew while the
// transport's flag carries over from row to row.
TEST_F(NgRudpPeerTest, TimeoutsAreSuspendedAndReturnOnTheCountdown)
{
    RudpHost* a = MakeHost();
    RudpHost* b = MakeHost();
    RudpPeer* transport = Connect(a, b);
    ASSERT_NE(transport, nullptr);
    // In the first row 2.5 s less three updates of 1 s is used up on the third. In the second,
    // enabling with 0 seconds still turns the timeouts off at once and takes ten updates of 1 s.
    // In the third, 2.5 and 3.0 are skipped, so 1.5 s runs out on the second 1 s update, the
    // fourth overall.
    const struct
    {
        const char* name;
        bool control;
        bool enable;
        float seconds;
        std::vector<float> updates;
        int reenabledAt;  // the update (1-based) after which the timeouts are back; 0: never off
    } cases[] = {
        {"disable for 2.5 s, updates of 1 s", true, false, 2.5f, {1, 1, 1, 1}, 3},
        {"enable: off now, back after 10 s", true, true, 0.0f, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 10},
        {"frames of 2 s or more do not count", true, false, 1.5f, {2.5f, 3.0f, 1.0f, 1.0f}, 4},
        {"no timeout control", false, false, 2.5f, {1, 1, 1}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rudptest::NetLines().clear();
        // Set back for each row: one that failed before its countdown ended would leave 0 here and
        // make the row without control fail too.
        transport->timeoutsEnabled = 1;
        ngRudpPeer link;
        link.SetTransportPeer(transport);
        link.SetTimeoutControl(c.control);
        link.SetTimeouts(c.enable, c.seconds);
        // Without control the request must change neither the flag nor the countdown, so both are
        // checked after updates as well.
        if (c.reenabledAt == 0)
        {
            EXPECT_EQ(transport->timeoutsEnabled, 1u);
            for (float dt : c.updates)
                link.UpdateTimeouts(dt);
            EXPECT_EQ(transport->timeoutsEnabled, 1u);
            EXPECT_EQ(link.GetReenableCountdown(), 0.0f);
            continue;
        }
        EXPECT_EQ(transport->timeoutsEnabled, 0u);
        for (size_t i = 0; i < c.updates.size(); ++i)
        {
            link.UpdateTimeouts(c.updates[i]);
            // Checked after every update, so a return that comes too early fails just as a late
            // one does.
            EXPECT_EQ(transport->timeoutsEnabled, int(i) + 1 >= c.reenabledAt ? 1u : 0u) << "update " << i + 1;
        }
        // The countdown stops at exactly 0 even when the last update overshoots: 2.5 - 3 x 1 would
        // otherwise leave -0.5.
        EXPECT_EQ(link.GetReenableCountdown(), 0.0f);
    }
    // A link without a transport peer ignores both.
    ngRudpPeer lone;
    lone.SetTimeoutControl(true);
    lone.SetTimeouts(false, 1.0f);
    EXPECT_EQ(lone.GetReenableCountdown(), 0.0f);
    lone.UpdateTimeouts(1.0f);
}

TEST_F(NgRudpPeerTest, SendQueuesOnTheTransportPeerOrRefuses)
{
    RudpHost* a = MakeHost();
    RudpHost* b = MakeHost();
    RudpPeer* remote = nullptr;
    // The remote end is kept because the voice record is taken from it further down.
    RudpPeer* transport = Connect(a, b, &remote);
    ASSERT_NE(transport, nullptr);
    const uint8_t bytes[] = {1, 2, 3, 4, 5};

    ngRudpPeer none;
    EXPECT_FALSE(none.Send(bytes, sizeof(bytes), 1, RUDP_PACKET_FLAG_RELIABLE));
    EXPECT_FALSE(none.QueueVoiceRecord(rudpVoiceRecord()));
    EXPECT_EQ(none.GetSentBytes(), 0u);
    EXPECT_EQ(none.GetSentReliableCount(), 0u);

    ngRudpPeer link;
    link.SetTransportPeer(transport);
    EXPECT_TRUE(link.Send(bytes, sizeof(bytes), 1, RUDP_PACKET_FLAG_RELIABLE));
    EXPECT_TRUE(link.Send(bytes, 3, 0, 0));
    EXPECT_FALSE(link.Send(bytes, 2, 7, 0));  // no such channel: refused, the packet destroyed
    // The refused packet's bytes count too: 5 + 3 + 2 = 10.
    EXPECT_EQ(link.GetSentBytes(), 10u);
    rudp_host_flush(a);
    EXPECT_GE(link.GetSentReliableCount(), 1u);  // the message, and a keep-alive with it
    size_t delivered = 0;
    // Only receipts at b count, so the two expected are the accepted sends and the refused one
    // never arrives.
    for (const rudptest::Event& e : Run({a, b}, 50))
        delivered += e.host == b && e.type == RUDP_EVENT_TYPE_RECEIVE;
    EXPECT_EQ(delivered, 2u);

    // Voice: the staging record goes onto the transport's ring.
    rudpVoiceRecord record;
    record.length = 12;
    record.playerIndex = 3;
    // The last byte of the 12, so a record cut short on the way would show.
    record.payload[11] = 0x9A;
    EXPECT_TRUE(link.QueueVoiceRecord(record));
    // Looked at before the hosts run, while the record is still queued.
    EXPECT_EQ(transport->outgoingVoice.count, 1u);
    Run({a, b}, 1200);
    rudpVoiceRecord out;
    ASSERT_EQ(rudp_peer_take_incoming_voice_record(remote, &out), 1);
    EXPECT_EQ(out.playerIndex, 3u);
    EXPECT_EQ(out.payload[11], 0x9A);

    // Disconnect ends the transport peer with reason 100; Reset forgets it.
    link.Disconnect();
    std::vector<rudptest::Event> events = Run({a, b}, 200);
    bool ended = false;
    // The reason is read at the far end, as the data of b's disconnect event; other events may
    // come with it.
    for (const rudptest::Event& e : events)
        ended = ended || (e.host == b && e.type == RUDP_EVENT_TYPE_DISCONNECT && e.data == RUDP_DISCONNECT_NORMAL);
    EXPECT_TRUE(ended);
    link.Reset();
    EXPECT_EQ(link.GetTransportPeer(), nullptr);
    // Reads 0 again, as for the link that never had a transport peer.
    EXPECT_EQ(link.GetSentBytes(), 0u);
}
}  // namespace
