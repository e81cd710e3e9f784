// Hosts, peers and connections: the handshake and its version check, slots, sequencing on
// channels, fragments, the unsequenced window, and the walk of hostile datagrams.

#include "RUDP_TestPeers.h"

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "TW_TestSupport.h"

namespace rudptest
{
namespace
{
using RudpHostTest = HostFixture;

// Fills a payload with one constant and puts a tag in front, so a test can tell payloads apart by
// their first byte. With n of 0 there is no first byte and the tag is left out.
std::vector<uint8_t> Bytes(size_t n, uint8_t first)
{
    std::vector<uint8_t> bytes(n, 0x5A);
    if (n)
        bytes[0] = first;
    return bytes;
}
}  // namespace

TEST_F(RudpHostTest, HandshakeChecksTheGameVersion)
{
    const struct
    {
        // The versions are written as hex digits that read like decimal ones, and the expected log
        // lines show the same digits: 0x20090730 appears as 20090730.
        uint32_t initiator, responder;
        bool connects;
    } cases[] = {{RUDP_GAME_VERSION, RUDP_GAME_VERSION, true}, {0x20090730u, RUDP_GAME_VERSION, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.initiator);
        // Clears what the previous case logged, so that the search for the mismatch messages sees
        // this case's lines alone.
        NetLines().clear();
        RudpHost* a = MakeHost(4, c.initiator);
        RudpHost* b = MakeHost(4, c.responder);
        RudpAddress address = AddressOf(b);
        RudpPeer* peer = rudp_host_connect(a, &address, 2);
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(peer->state, RUDP_PEER_STATE_CONNECTING);
        const std::vector<Event> events = Run({a, b}, 3000);
        EXPECT_EQ(Count(events, a, RUDP_EVENT_TYPE_CONNECT), c.connects ? 1u : 0u);
        EXPECT_EQ(Count(events, b, RUDP_EVENT_TYPE_CONNECT), c.connects ? 1u : 0u);
        if (c.connects)
        {
            EXPECT_EQ(peer->state, RUDP_PEER_STATE_CONNECTED);
            EXPECT_EQ(Count(events, a, RUDP_EVENT_TYPE_DISCONNECT), 0u);
            continue;
        }
        // Both sides log the mismatch; the initiator reports reason 106 and both slots end.
        EXPECT_TRUE(Logged("Incoming peer 0 has version 20090730, which does not match our version 20090729."));
        EXPECT_TRUE(Logged("Tried to connect to peer 0 who has version 20090729, which does not match our version "
                           "20090730. Disconnecting."));
        bool reported = false;
        // Looks at the events of the initiating host alone, since it is the one that must pass the
        // reason on to its caller.
        for (const Event& e : events)
            if (e.host == a && e.type == RUDP_EVENT_TYPE_DISCONNECT)
                reported = e.data == RUDP_DISCONNECT_VERSION;
        EXPECT_TRUE(reported);
        // Both slots must be back in the disconnected state, or each refused handshake would use
        // up a slot for good.
        EXPECT_EQ(a->peers[0].state, RUDP_PEER_STATE_DISCONNECTED);
        EXPECT_EQ(b->peers[0].state, RUDP_PEER_STATE_DISCONNECTED);
    }
}

TEST_F(RudpHostTest, ConnectSlotsRepeatsAndFullHosts)
{
    // Two slots are just enough for the two sessions accepted below, so the third distinct one
    // finds the host full.
    RudpHost* host = MakeHost(2);
    RawRemote raw;
    // Builds a CONNECT by hand and hands it to the host directly, which lets a test choose the
    // session word and sender port freely. The header names no peer because the sender has not
    // been given a slot yet, and the session word goes into both header and command.
    auto connect = [&](uint32_t session, uint16_t port) {
        rudpProtocolCommand command = Command(0x82);
        command.version = RUDP_GAME_VERSION;
        command.mtu = 1400;
        command.windowSize = 32768;
        command.channelCount = 2;
        command.sessionID = session;
        std::vector<uint8_t> bytes = Craft(RUDP_PROTOCOL_NO_PEER, session).Add(command).Bytes();
        RudpAddress from = Loopback(port);
        RudpEvent event;
        rudp_host_handle_datagram(host, &from, bytes.data(), bytes.size(), &event);
    };
    // Counts the slots that are in use in whatever state, so a half-finished handshake counts as
    // well.
    auto used = [&] {
        int n = 0;
        for (size_t i = 0; i < host->peerCount; ++i)
            n += host->peers[i].state != RUDP_PEER_STATE_DISCONNECTED;
        return n;
    };
    connect(7, 5000);
    EXPECT_EQ(used(), 1);
    EXPECT_EQ(host->peers[0].state, RUDP_PEER_STATE_ACKNOWLEDGING_CONNECT);
    {
        // Payload before the connection completes: the walk ends, nothing is queued.
        std::vector<uint8_t> early = Craft(0, 7).Add(Payload(0x86, 0, 1, 1), {1}).Bytes();
        RudpAddress from = Loopback(5000);
        rudp_host_handle_datagram(host, &from, early.data(), early.size(), nullptr);
        EXPECT_TRUE(host->peers[0].channels[0].incomingReliableCommands.empty());
    }
    // Early payload is not a refused connection, so this counter is still 0. It then goes to 1
    // with the repeat, to 2 with the full host and to 4 with the two bad channel counts.
    EXPECT_EQ(host->refusedConnects, 0u);
    connect(7, 5000);  // the same word again: a repeat
    EXPECT_EQ(used(), 1);
    EXPECT_EQ(host->refusedConnects, 1u);
    connect(8, 5000);  // a new word from the same address: a second slot
    EXPECT_EQ(used(), 2);
    connect(9, 5001);  // no free slot: ignored
    EXPECT_EQ(used(), 2);
    EXPECT_EQ(host->refusedConnects, 2u);
    RudpAddress address = raw.Address();
    // Outgoing connections take their slots from the same table, so a full host cannot start one
    // either and gives null.
    EXPECT_EQ(rudp_host_connect(host, &address, 2), nullptr);

    // A channel count out of range takes nothing.
    rudp_host_reset(host);
    rudpProtocolCommand bad = Command(0x82);
    bad.version = RUDP_GAME_VERSION;
    for (uint32_t channels : {0u, 256u})
    {
        bad.channelCount = channels;
        std::vector<uint8_t> bytes = Craft(RUDP_PROTOCOL_NO_PEER, 1).Add(bad).Bytes();
        RudpAddress from = Loopback(5002);
        rudp_host_handle_datagram(host, &from, bytes.data(), bytes.size(), nullptr);
        EXPECT_EQ(used(), 0);
    }
    EXPECT_EQ(host->refusedConnects, 4u);
}

TEST_F(RudpHostTest, SendingNeedsAConnectedPeerAndAChannel)
{
    RudpHost* a = MakeHost();
    RudpHost* b = MakeHost();
    RudpAddress address = AddressOf(b);
    RudpPeer* connecting = rudp_host_connect(a, &address, 2);
    // A failed send takes no reference, so the one packet can be offered three times: to an
    // unfinished connection, to a channel that does not exist, and at last to channel 1, which
    // accepts it.
    RudpPacket* packet = rudp_packet_create("x", 1, RUDP_PACKET_FLAG_RELIABLE);
    EXPECT_EQ(rudp_peer_send(connecting, 0, packet), -1);
    // Lets the handshake finish; until then the peer is in the connecting state and refuses to
    // send.
    Run({a, b}, 100);
    ASSERT_EQ(connecting->state, RUDP_PEER_STATE_CONNECTED);
    EXPECT_EQ(rudp_peer_send(connecting, 2, packet), -1);  // channels 0 and 1 only
    EXPECT_EQ(packet->referenceCount, 0u);                 // still the caller's
    EXPECT_EQ(rudp_peer_send(connecting, 1, packet), 0);
    const std::vector<Event> events = Run({a, b}, 100);
    ASSERT_EQ(Count(events, b, RUDP_EVENT_TYPE_RECEIVE), 1u);
}

TEST_F(RudpHostTest, ReliableAndFragmentedMessagesArriveWholeAndInOrder)
{
    RudpHost* a = MakeHost();
    RudpHost* b = MakeHost();
    RudpPeer* remote = nullptr;
    RudpPeer* peer = Connect(a, b, &remote);
    ASSERT_NE(remote, nullptr);
    std::vector<std::vector<uint8_t>> sent;
    // 1364 is the fragment size, so 1365 needs a second fragment that carries one byte. 5000 makes
    // four fragments, the last of 908 bytes, and 70000 makes 52. The empty message at the end must
    // arrive as a message too.
    for (size_t size : {10u, 1364u, 1365u, 5000u, 70000u, 0u})
    {
        std::vector<uint8_t> bytes(size);
        // Mixing the size into the pattern makes the messages differ from each other even at the
        // same index, so swapped or wrongly joined data shows up in the comparison.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + size);
        sent.push_back(bytes);
        ASSERT_EQ(rudp_peer_send(peer, 0, rudp_packet_create(bytes.data(), size, RUDP_PACKET_FLAG_RELIABLE)), 0);
    }
    std::vector<std::vector<uint8_t>> got;
    // Stops as soon as the expected number has arrived and gives up after 400 rounds, so a lost
    // message fails the comparison and does not hang the test.
    for (int i = 0; i < 400 && got.size() < sent.size(); ++i)
        for (const Event& e : Run({a, b}, 10))
            if (e.type == RUDP_EVENT_TYPE_RECEIVE)
                got.push_back(e.bytes);
    EXPECT_EQ(got, sent);
}

TEST_F(RudpHostTest, SequenceNumbersWrap)
{
    const struct
    {
        uint16_t lastDelivered;
        size_t size;           // one message of this size
        uint16_t afterwards;   // last delivered number once it arrived
    } cases[] = {
        {65534, 10, 65535},
        {65535, 10, 0},
        {65533, 4 * 1364, 1},  // four fragments from 65534
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lastDelivered);
        RudpHost* a = MakeHost();
        RudpHost* b = MakeHost();
        RudpPeer* remote = nullptr;
        RudpPeer* peer = Connect(a, b, &remote);
        ASSERT_NE(remote, nullptr);
        // Both ends must be moved together: the sender takes the number after this one, and the
        // receiver waits for the same number. From 65535 the next is 0, which is a valid number.
        // From 65533 the four fragments take 65534, 65535, 0 and 1, so one message spans the wrap.
        peer->channels[0].outgoingReliableSequenceNumber = c.lastDelivered;
        remote->channels[0].incomingReliableSequenceNumber = c.lastDelivered;
        std::vector<uint8_t> bytes(c.size, 3);
        rudp_peer_send(peer, 0, rudp_packet_create(bytes.data(), bytes.size(), RUDP_PACKET_FLAG_RELIABLE));
        size_t received = 0;
        for (const Event& e : Run({a, b}, 200))
            received += e.type == RUDP_EVENT_TYPE_RECEIVE && e.bytes.size() == c.size;
        EXPECT_EQ(received, 1u);
        // For a fragmented message the number must stand at the last fragment, not at the first;
        // otherwise the next message would be taken as out of order.
        EXPECT_EQ(remote->channels[0].incomingReliableSequenceNumber, c.afterwards);
    }
}

TEST_F(RudpHostTest, UnreliableWaitsForItsReliableNumber)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    // Places the channel as if reliable number 3 had been delivered, so 4 is the next one due.
    peer->channels[0].incomingReliableSequenceNumber = 3;
    // Sends one unreliable command that carries the reliable number it depends on and its own
    // number. The tag is its whole payload, so the delivered tags show what came through and in
    // which order.
    auto unreliable = [&](uint16_t reliable, uint16_t number, uint8_t tag) {
        rudpProtocolCommand command = Payload(0x07, 0, reliable, 1);
        command.unreliableSequenceNumber = number;
        Feed(host, raw, FromRaw().Add(command, {tag}).Bytes());
    };
    Feed(host, raw, FromRaw().Add(Payload(0x86, 0, 4, 1), {4}).Bytes());
    unreliable(5, 1, 0xA1);  // carries reliable 5: held
    unreliable(5, 2, 0xA2);  // queued behind it
    // Reliable 4 is due and comes out at once. The two unreliable messages name reliable 5, so
    // they stay queued until that one has arrived.
    EXPECT_EQ(Delivered(peer, 0), (std::vector<uint8_t>{4}));
    Feed(host, raw, FromRaw().Add(Payload(0x86, 0, 5, 1), {5}).Bytes());
    EXPECT_EQ(Delivered(peer, 0), (std::vector<uint8_t>{5, 0xA1, 0xA2}));
    // Unreliable number 2 has been delivered for reliable 5 by now, so a second message with that
    // number comes too late. The next one names reliable 2, which lies behind the channel's 5, and
    // its high number 9 does not help it.
    unreliable(5, 2, 0xA3);  // an old unreliable number: ignored
    unreliable(2, 9, 0xA4);  // an old reliable number: ignored
    EXPECT_TRUE(Delivered(peer, 0).empty());
}

TEST_F(RudpHostTest, UnsequencedWindow)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    const struct
    {
        // The base is the group rounded down to a multiple of 256, so 300 gives 256. A group below
        // the base is dropped even if it was never seen, as 200 is, and so is a repeat inside the
        // window. After 0xF005, group 5 is smaller as a number but counts as newer, because the
        // 16-bit numbers have wrapped; it lies 4101 past the base 0xF000.
        uint16_t group;
        bool delivered;
        uint16_t base;
    } steps[] = {{10, true, 0}, {300, true, 256}, {300, false, 256}, {200, false, 256}, {301, true, 256},
                 {0xF005, true, 0xF000}, {5, true, 0}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.group);
        rudpProtocolCommand command = Payload(0x49, 1, 0, 1);
        command.unsequencedGroup = s.group;
        // The payload is the low byte of the group, but the test counts deliveries only, since a
        // dropped group must deliver nothing at all.
        Feed(host, raw, FromRaw().Add(command, {uint8_t(s.group)}).Bytes());
        EXPECT_EQ(Delivered(peer, 1).size(), s.delivered ? 1u : 0u);
        EXPECT_EQ(peer->incomingUnsequencedGroup, s.base);
    }
}

TEST_F(RudpHostTest, SmallDatagramsAndPeerlessCommands)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    // 12 bytes, a sent time and no commands: only the receive times move.
    Advance(50);
    const RudpPeerState state = peer->state;
    // A datagram with no commands still moves lastSocketReceiveTime to the present, while
    // lastReceiveTime keeps its old value. The clock was advanced first so that the two can be
    // told apart.
    const uint32_t lastReceive = peer->lastReceiveTime;
    EXPECT_EQ(Feed(host, raw, FromRaw().Bytes()), 0);
    EXPECT_EQ(peer->lastSocketReceiveTime, m_now);
    EXPECT_EQ(peer->lastReceiveTime, lastReceive);
    EXPECT_EQ(peer->state, state);
    EXPECT_TRUE(peer->acknowledgements.empty());

    // No peer: only a CONNECT is taken; any other command stops the walk before it.
    rudpProtocolCommand connect = Command(0x82);
    connect.version = RUDP_GAME_VERSION;
    connect.channelCount = 1;
    connect.sessionID = 99;
    const uint32_t refused = host->refusedCommands;
    // The CONNECT stands behind another command, which a sender without a peer may not use. The
    // walk ends at the first command, so slot 1 stays free and one refusal is counted. The same
    // CONNECT sent alone takes the slot.
    Feed(host, raw, Craft(RUDP_PROTOCOL_NO_PEER, 99).Add(Command(0x85)).Add(connect).Bytes());
    EXPECT_EQ(host->peers[1].state, RUDP_PEER_STATE_DISCONNECTED);
    EXPECT_EQ(host->refusedCommands, refused + 1);
    Feed(host, raw, Craft(RUDP_PROTOCOL_NO_PEER, 99).Add(connect).Bytes());
    EXPECT_EQ(host->peers[1].state, RUDP_PEER_STATE_ACKNOWLEDGING_CONNECT);

    // Voice records after a command part of header size: none walked, records kept.
    rudpVoiceRecord record;
    record.length = 2;
    record.playerIndex = 3;
    // One record fills 18 bytes here. The insert doubles the block, so the datagram ends with two
    // equal records.
    std::vector<uint8_t> trailer(18);
    rudp_protocol_write_voice_record(record, trailer.data());
    trailer.insert(trailer.end(), trailer.begin(), trailer.end());
    std::vector<uint8_t> bytes = FromRaw().Trailer(trailer).Bytes();
    // The length word leaves out its own two bytes and the voice records: the bare header of 12
    // bytes gives 10, although 36 bytes of records follow.
    EXPECT_EQ(rudp_read16le(bytes.data()), 10);
    Feed(host, raw, bytes);
    EXPECT_EQ(rudp_peer_incoming_voice_count(peer), 2u);
    rudpVoiceRecord out;
    ASSERT_EQ(rudp_peer_take_incoming_voice_record(peer, &out), 1);
    EXPECT_EQ(out.playerIndex, 3u);
}

TEST_F(RudpHostTest, HostileDatagramsStopTheWalkOrAreDropped)
{
    const std::vector<uint8_t> good = [] {
        // Six bytes of command header and one byte of payload. Sequence number 1 is the first one
        // due on a fresh channel, so this command must be delivered whatever follows it.
        std::vector<uint8_t> b(6 + 1);
        rudp_protocol_write_command(Payload(0x86, 0, 1, 1), b.data());
        b[6] = 0x11;
        return b;
    }();
    const struct
    {
        const char* name;
        std::vector<uint8_t> after;  // raw bytes after one good reliable command
        // Where the fault is missing data, nothing may follow, because the bytes of a further
        // command would fill the gap and hide the fault.
        bool atTheEnd;               // the fault is the datagram's end; else a good command follows
        // The overflow figures are the announced length less the bytes present. The reliable case
        // announces 9 bytes and holds 2, which gives 7; the unsequenced one announces 3 and holds
        // 1, which gives 2. A command header cut to two of its four bytes also overflows by 2.
        const char* message;         // error log text, or null for none
    } cases[] = {
        {"command number 12", {0x0C, 0xFF, 0, 0}, false, "ERROR: Invalid command number 12"},
        {"command NONE", {0x00, 0, 0, 0}, false, "ERROR: Invalid command number 0"},
        {"two bytes of header", {0x85, 0xFF}, true,
         "ERROR: Receive buffer not big enough for command header ( overflow by 2 )"},
        {"command past the end", {0x84, 0xFF, 0, 2, 0}, true, "ERROR: Receive buffer underflow ( 5 bytes )"},
        {"reliable payload past the end", {0x86, 0, 0, 2, 0, 9, 1, 2}, true, "ERROR: Reliable packet overflow by 7 bytes"},
        {"unreliable payload past the end", {0x07, 0, 0, 1, 0, 1, 0, 4}, true,
         "ERROR: Unreliable packet overflow by 4 bytes"},
        {"unsequenced payload past the end", {0x49, 0, 0, 0, 0, 1, 0, 3, 7}, true,
         "ERROR: Unsequenced packet overflow by 2 bytes"},
        {"fragment payload past the end",
         {0x88, 0, 0, 2, 0, 2, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0}, true,
         "ERROR: Fragment packet overflow by 8 bytes"},
        {"channel out of range", {0x86, 5, 0, 2, 0, 1, 0x22}, false, nullptr},
        {"verify without a connect", std::vector<uint8_t>(104, 0), false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RudpHost* host = MakeHost();
        RawRemote raw;
        RudpPeer* peer = RawConnect(host, raw);
        ASSERT_NE(peer, nullptr);
        // Read after the connection is up, so that the check at the end counts refusals from the
        // test datagram alone.
        const uint32_t refused = host->refusedCommands;
        twLogCapture capture;
        std::vector<uint8_t> after = c.after;
        // The case was built as 104 zero bytes, so the command byte and the channel are filled in
        // here.
        if (after.size() == 104)
            after[0] = 0x83, after[1] = 0xFF;
        Craft datagram = FromRaw();
        datagram.Raw(good).Raw(after);
        // A well-formed command with the next usable number and tag 0x33. If the walk went on past
        // the fault, it would turn up among the delivered bytes.
        if (!c.atTheEnd)
            datagram.Raw({0x86, 0, 0, 3, 0, 1, 0x33});
        Feed(host, raw, datagram.Bytes());
        // The command before the fault is handled; the one after it never is.
        EXPECT_EQ(Delivered(peer, 0), (std::vector<uint8_t>{0x11}));
        if (c.message)
        {
            EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        }
        // A bad command costs the rest of its datagram and not the connection.
        EXPECT_EQ(peer->state, RUDP_PEER_STATE_CONNECTED);
        // Each walk cut short is counted once.
        EXPECT_EQ(host->refusedCommands, refused + 1);
    }
}

TEST_F(RudpHostTest, DatagramsFromStrangersAreDropped)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    const std::vector<uint8_t> reliable = {0x86, 0, 0, 1, 0, 1, 0x44};
    // Keeps the port of the known remote and changes the host part alone, which shows that a
    // matching port is not enough.
    RudpAddress elsewhere = Loopback(raw.Address().port);
    elsewhere.host = htonl(0x7F000002);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        RudpAddress from;
        // The wrong session word is the one case that also counts as corrupt, on both the peer and
        // the host. The other cases are merely dropped.
        uint32_t corrupt;
    } cases[] = {
        {"short", std::vector<uint8_t>(11, 0), raw.Address(), 0},
        {"unknown peer", Craft(3, m_rawSession).Raw(reliable).Bytes(), raw.Address(), 0},
        {"peer id beyond the slots", Craft(400, m_rawSession).Raw(reliable).Bytes(), raw.Address(), 0},
        {"wrong address", FromRaw().Raw(reliable).Bytes(), elsewhere, 0},
        {"wrong session word", Craft(m_rawSlot, m_rawSession + 1).Raw(reliable).Bytes(), raw.Address(), 1},
        {"length past the datagram", [&] {
             std::vector<uint8_t> b = FromRaw().Raw(reliable).Bytes();
             // The length word does not count itself, so writing the full size claims two bytes
             // more than the datagram holds.
             rudp_write16le(b.data(), uint16_t(b.size()));
             return b;
         }(), raw.Address(), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one host and one peer, so the counters keep growing and each case is
        // judged by the difference it makes.
        const uint32_t dropped = host->droppedDatagrams;
        const uint32_t corrupt = peer->packetsCorrupt;
        const uint32_t hostCorrupt = host->corruptDatagrams;
        RudpEvent event;
        rudp_host_handle_datagram(host, &c.from, c.bytes.data(), c.bytes.size(), &event);
        EXPECT_EQ(host->droppedDatagrams, dropped + 1);
        EXPECT_EQ(peer->packetsCorrupt, corrupt + c.corrupt);
        EXPECT_EQ(host->corruptDatagrams, hostCorrupt + c.corrupt);
        EXPECT_TRUE(Delivered(peer, 0).empty());
    }
}

TEST_F(RudpHostTest, FragmentsThatDoNotFitTheirMessageAreRefused)
{
    RudpHost* host = MakeHost();
    // Low enough that a total one byte above it can be tested. 100001 bytes need 74 fragments of
    // 1364, so that case has a fitting count and fails on the bound alone.
    host->maximumMessageSize = 100000;
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    const uint32_t size = 1364;  // the fragment size at an MTU of 1400
    // Sets each field on its own, so that a case can make one of them disagree with the rest. The
    // sequence number is start plus number, cut to 16 bits, and the first payload byte is the
    // fragment's number.
    auto fragment = [&](uint16_t start, uint32_t count, uint32_t number, uint32_t total, uint32_t offset, size_t length) {
        rudpProtocolCommand command = Payload(0x88, 0, uint16_t(start + number), length);
        command.startSequenceNumber = start;
        command.fragmentCount = count;
        command.fragmentNumber = number;
        command.totalLength = total;
        command.fragmentOffset = offset;
        return FromRaw().Add(command, Bytes(length, uint8_t(number))).Bytes();
    };
    const struct
    {
        const char* name;
        // The whole message has 1369 bytes: fragment 0 brings 1364 at offset 0, and fragment 1
        // brings 5 at offset 1364. A second copy of fragment 0 does not stand in for the missing
        // one, so that message stays incomplete.
        std::vector<std::vector<uint8_t>> datagrams;
        size_t delivered;
    } cases[] = {
        {"whole", {fragment(1, 2, 0, size + 5, 0, size), fragment(1, 2, 1, size + 5, size, 5)}, 1},
        {"total above the bound", {fragment(1, 74, 0, 100001, 0, size)}, 0},
        {"huge announced total", {fragment(1, 3148, 0, 0xFFFFFFFFu, 0, size)}, 0},
        {"count unlike the total", {fragment(1, 3, 0, size + 5, 0, size), fragment(1, 3, 1, size + 5, size, 5)}, 0},
        {"offset unlike the number", {fragment(1, 2, 0, size + 5, 0, size), fragment(1, 2, 1, size + 5, 7, 5)}, 0},
        {"second total unlike the first", {fragment(1, 2, 0, size + 5, 0, size), fragment(1, 2, 1, size + 6, size, 6)}, 0},
        {"number beyond the count", {fragment(1, 2, 0, size + 5, 0, size), fragment(1, 2, 2, size + 5, size, 5)}, 0},
        {"a copy of a fragment", {fragment(1, 2, 0, size + 5, 0, size), fragment(1, 2, 0, size + 5, 0, size)}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rudp_peer_reset_queues(peer);
        peer->channels = nullptr;
        // Fresh channels for each case.
        peer->channelCount = 0;
        peer->channels = static_cast<RudpChannel*>(rudp_engine_malloc(sizeof(RudpChannel) * 2));
        // The memory comes raw from the allocator, so the constructors must run by placement new
        // before a datagram reaches the channels. New channels also start their numbering afresh,
        // which lets each case begin at sequence number 1.
        new (&peer->channels[0]) RudpChannel();
        new (&peer->channels[1]) RudpChannel();
        peer->channelCount = 2;
        for (const auto& datagram : c.datagrams)
            Feed(host, raw, datagram);
        size_t delivered = 0;
        // A received packet belongs to the caller, so each one is destroyed here.
        while (RudpPacket* packet = rudp_peer_receive(peer, 0))
        {
            ++delivered;
            EXPECT_EQ(packet->dataLength, size + 5);
            rudp_packet_destroy(packet);
        }
        EXPECT_EQ(delivered, c.delivered);
    }
}

TEST_F(RudpHostTest, DisconnectBeforeAndAfterTheHandshake)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    // Before: the CONNECT never completed; an unsequenced DISCONNECT goes at once and the slot is free.
    RudpAddress address = raw.Address();
    RudpPeer* connecting = rudp_host_connect(host, &address, 2);
    ASSERT_NE(connecting, nullptr);
    // There is no finished connection that could acknowledge anything, so the slot is given up at
    // once and the caller gets no event for it later.
    rudp_peer_disconnect(connecting, 7);
    EXPECT_EQ(connecting->state, RUDP_PEER_STATE_DISCONNECTED);
    bool unsequenced = false;
    for (const auto& datagram : raw.Take())
        for (const auto& c : Parse(datagram).commands)
            if (c.Number() == RUDP_PROTOCOL_COMMAND_DISCONNECT)
                unsequenced = c.command == 0x44 && c.data == 7;
    EXPECT_TRUE(unsequenced);
    EXPECT_TRUE(Service({host}).empty());  // no event for it

    // After: acknowledged, and the peer waits for the acknowledgement.
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    // Throws away what the handshake sent, so that the next Take returns just what follows the
    // disconnect.
    raw.Take();
    rudp_peer_disconnect(peer, 9);
    EXPECT_EQ(peer->state, RUDP_PEER_STATE_DISCONNECTING);
    // The disconnect is queued first; the flush puts it on the wire without waiting for the next
    // service call.
    rudp_host_flush(host);
    rudpProtocolCommand disconnect;
    uint16_t sentTime = 0;
    for (const auto& datagram : raw.Take())
    {
        Parsed p = Parse(datagram);
        for (const auto& c : p.commands)
            if (c.Number() == RUDP_PROTOCOL_COMMAND_DISCONNECT)
            {
                disconnect = c;
                // The sent time stands in the datagram's header and not in the command, so it is
                // taken from the datagram in which the DISCONNECT was found.
                sentTime = p.header.sentTime;
            }
    }
    EXPECT_EQ(disconnect.command, 0x84);
    rudpProtocolCommand ack = Command(0x01);
    // The acknowledgement repeats the command's sequence number and the sent time, which is how
    // the host ties it to the DISCONNECT it has in flight.
    ack.receivedReliableSequenceNumber = disconnect.reliableSequenceNumber;
    ack.receivedSentTime = sentTime;
    RudpEvent event;
    Feed(host, raw, FromRaw(false).Add(ack).Bytes(), &event);
    EXPECT_EQ(event.type, RUDP_EVENT_TYPE_DISCONNECT);
    // The event carries the reason given to rudp_peer_disconnect on this side; the acknowledgement
    // does not bring it.
    EXPECT_EQ(event.data, 9u);
    EXPECT_EQ(peer->state, RUDP_PEER_STATE_DISCONNECTED);
}

TEST_F(RudpHostTest, TransportMemoryComesFromItsPool)
{
    // The pool lives inside this array, which is static so that 256 KB need not fit on the stack.
    alignas(16) static char memory[256 * 1024];
    const int32_t pool = mem_CreateDlmallocPool("transport test", memory, sizeof(memory), 0);
    ASSERT_GE(pool, 0);
    const int32_t caller = mem_GetCurrentPool();
    // Where a block lands with the pool pushed by hand (the pool itself, unless a sanitizer build
    // routes every allocation to its own allocator).
    mem_PushPool(pool);
    void* reference = mem_Allocate(16);
    mem_PopPool();
    const int32_t expected = mem_FindPoolOfAddress(reference);
    mem_Free(reference);
    rudp_set_memory_pool(pool);
    RudpPacket* packet = rudp_packet_create("abc", 3, 0);
    EXPECT_EQ(mem_FindPoolOfAddress(packet), expected);
    // The packet and its data are checked one by one because they are two blocks, and both must
    // come from the transport's pool.
    EXPECT_EQ(mem_FindPoolOfAddress(packet->data), expected);
    EXPECT_EQ(mem_GetCurrentPool(), caller);  // the bracket is closed again
    rudp_packet_destroy(packet);
    // Must come before the pool is destroyed, or later packets would be allocated from a pool that
    // no longer exists.
    rudp_set_memory_pool(-1);
    mem_DestroyPool(pool);
}

// Hosts made and destroyed with a pool current (the network front end's pool) leave nothing in it:
// the list of live secure sessions goes with its last session.
TEST_F(RudpHostTest, HostsLeaveNothingInThePoolTheyWereMadeIn)
{
    alignas(16) static char memory[256 * 1024];
    const int32_t pool = mem_CreateDlmallocPool("network test", memory, sizeof(memory), 0);
    ASSERT_GE(pool, 0);
    mem_PushPool(pool);
    void* reference = mem_Allocate(16);
    // When allocations go elsewhere, the pool's commit says nothing about the hosts, so the
    // comparison at the end is left out.
    const bool routed = mem_FindPoolOfAddress(reference) != pool;  // a sanitizer's own allocator
    mem_Free(reference);
    // Taken after the reference block was freed, so the hosts are compared with a pool that has
    // been used once and is empty again.
    const size_t empty = mem_GetTotalCommit(pool);
    // Runs a secure host, a plain one and a secure one again, so the list of sessions has to be
    // made anew after it has gone with the first host's last session.
    for (const uint8_t secure : {uint8_t(1), uint8_t(0), uint8_t(1)})
    {
        RudpAddress address = Loopback(0);
        RudpHost* host = rudp_host_create(&address, 8, 0, 0, RUDP_GAME_VERSION, secure);
        ASSERT_NE(host, nullptr);
        rudp_host_destroy(host);
    }
    mem_PopPool();
    if (!routed)
    {
        EXPECT_EQ(mem_GetTotalCommit(pool), empty);
    }
    mem_DestroyPool(pool);
}

TEST_F(RudpHostTest, RunningOutOfTransportMemoryIsFatal)
{
    // Under AddressSanitizer the allocator itself refuses the request and ends the run first.
    EXPECT_DEATH({ rudp_engine_malloc(size_t(1) << 62); },
                 "(rudp_engine_malloc\\(\\): Out of memory|requested allocation size .* exceeds maximum)");
}
}  // namespace rudptest

namespace rudptest
{
namespace
{
// Records what the hook saw and what it kept. The datagrams are stored as copies, so they can be
// compared after the hook has returned.
struct Intercepted
{
    std::vector<std::vector<uint8_t>> taken;
    size_t seen = 0;
};

// Takes the datagrams that start with the hook's prefix.
int TakePrefixed(RudpHost* host, const RudpAddress*, const uint8_t* data, size_t length, void* context)
{
    Intercepted* log = static_cast<Intercepted*>(context);
    ++log->seen;
    // Reading the full prefix length is in bounds because the host calls the hook only for
    // datagrams longer than the prefix. Returning 0 passes the datagram on to the transport, and 1
    // keeps it away from there.
    if (std::memcmp(data, host->interceptPrefix, host->interceptPrefixLength) != 0)
        return 0;
    log->taken.emplace_back(data, data + length);
    return 1;
}
}  // namespace

TEST_F(RudpHostTest, TheInterceptSeesDatagramsLongerThanItsPrefixFirst)
{
    static const uint8_t prefix[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    Intercepted log;
    // The host holds a pointer to the local log from here on, until the hook is removed further
    // down.
    rudp_host_set_intercept(host, prefix, sizeof(prefix), TakePrefixed, &log);

    std::vector<uint8_t> reliable(7);
    rudp_protocol_write_command(Payload(0x86, 0, 1, 1), reliable.data());
    reliable[6] = 0x42;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Both counts run on through the cases. A datagram that is exactly the prefix never
        // reaches the hook, so the first row expects 0; the last row adds to the seen count but
        // not to the taken one.
        size_t seen;    // the hook's count after this datagram
        size_t taken;
    } cases[] = {
        {"exactly the prefix", {0xFF, 0xFF, 0xFF, 0xFF}, 0, 0},
        {"prefix and one byte", {0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 1, 1},
        {"a kit datagram of header size", std::vector<uint8_t>(20, 0xFF), 2, 2},
        {"a transport datagram", FromRaw().Raw(reliable).Bytes(), 3, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Feed(host, raw, c.bytes);
        EXPECT_EQ(log.seen, c.seen);
        EXPECT_EQ(log.taken.size(), c.taken);
    }
    EXPECT_EQ(log.taken[0], (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    // What the hook passes on reaches the transport.
    EXPECT_EQ(Delivered(peer, 0), (std::vector<uint8_t>{0x42}));

    // Through the socket as well; a removed hook sees nothing more.
    raw.SendTo(AddressOf(host), {0xFF, 0xFF, 0xFF, 0xFF, 7, 8});
    Service({host});
    ASSERT_EQ(log.taken.size(), 3u);
    EXPECT_EQ(log.taken[2].size(), 6u);
    // Removing the hook also resets the prefix length to 0. The same datagram sent again must then
    // leave the log at three entries.
    rudp_host_set_intercept(host, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(host->interceptPrefixLength, 0u);
    raw.SendTo(AddressOf(host), {0xFF, 0xFF, 0xFF, 0xFF, 7, 8});
    Service({host});
    EXPECT_EQ(log.taken.size(), 3u);
}
}  // namespace rudptest

// The packet counts: each packet made counts until it is destroyed; the high-water mark keeps the
// most that lived at once.
TEST(RudpPacketCounts, LivePacketsAndTheirHighWaterMark)
{
    // The count covers the whole process, so the test measures from here and does not expect 0.
    const uint32_t before = rudp_packet_live_count();
    RudpPacket* packets[3] = {};
    for (RudpPacket*& packet : packets)
        packet = rudp_packet_create("abc", 3, 0);
    EXPECT_EQ(rudp_packet_live_count(), before + 3);
    // At least, not equal, because an earlier test may have had more packets alive at once.
    EXPECT_GE(rudp_packet_high_water(), before + 3);
    for (RudpPacket* packet : packets)
        rudp_packet_destroy(packet);
    EXPECT_EQ(rudp_packet_live_count(), before);
    EXPECT_GE(rudp_packet_high_water(), before + 3) << "the mark stays";
    // Destroying null is allowed and must not lower the count.
    rudp_packet_destroy(nullptr);
    EXPECT_EQ(rudp_packet_live_count(), before);
}
