// The secure session: sealed blocks and their replay window, the key fields, the worker and its
// handshake order, and secure hosts on 127.0.0.1 that refuse every altered datagram.

#include "RUDP_TestPeers.h"

#include "SY_Thread.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace rudptest
{
namespace
{
// Fixture for the tests that drive real hosts: the session worker runs for the whole length of a
// test, and the hosts made by MakeSecureHost rely on it for their keys.
class RudpSecureTest : public HostFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the worker starts. A worker that fails to start ends
        // the test here, since no secure host could then get its key pair.
        HostFixture::SetUp();
        ASSERT_TRUE(RudpSecureSessionWorker_Start());
    }
    void TearDown() override
    {
        // The hook goes first, so that no later job is held in HoldJob. The hosts are cleared
        // while the worker still runs, and the worker is stopped last.
        RudpSecureSessionWorker_SetJobHook(nullptr);
        HostFixture::TearDown();
        m_hosts.clear();
        RudpSecureSessionWorker_Stop();
    }
    // The last argument selects the mode: 1 makes a secure host and 0 a plain one, as
    // PlainAndSecureHostsNeverConnect uses it.
    RudpHost* MakeSecureHost(size_t peers = 4) { return MakeHost(peers, RUDP_GAME_VERSION, 1); }
};

// Two sessions whose keys face each other, as an agreement leaves them.
struct SessionPair
{
    // Keys are written straight into the sessions, with no handshake and no worker job. Each
    // direction has its own random key: what a sends with, b receives with, and the other way
    // round. The state must be stored as secured as well, because Seal refuses a session in
    // another state even when its keys are filled in.
    SessionPair()
    {
        a = RudpSecureSession_Create(nullptr);
        b = RudpSecureSession_Create(nullptr);
        randombytes_buf(a->sendKey, sizeof(a->sendKey));
        randombytes_buf(b->sendKey, sizeof(b->sendKey));
        std::memcpy(b->receiveKey, a->sendKey, sizeof(a->sendKey));
        std::memcpy(a->receiveKey, b->sendKey, sizeof(b->sendKey));
        a->state.store(RUDP_SECURE_SECURED);
        b->state.store(RUDP_SECURE_SECURED);
    }
    // The pair owns both sessions through raw pointers, so it must not be copied: a copy would
    // delete them a second time.
    ~SessionPair()
    {
        RudpSecureSession_Delete(a);
        RudpSecureSession_Delete(b);
    }
    RudpSecureSession* a;
    RudpSecureSession* b;
};

// The parts of one datagram, kept apart so that a test can alter a single one. Header and trailer
// stay readable but are covered by the tag; block holds the counter, the sealed commands and the
// tag.
struct Sealed
{
    std::vector<uint8_t> header, block, trailer;
};

// Each successful call uses up the session's next counter, so the order of calls decides which
// counter a block carries: the first block of a new SessionPair has 1, the seventieth has 70.
Sealed Seal(RudpSecureSession* session, size_t commandBytes, size_t trailerBytes = 0)
{
    Sealed s;
    s.header = {0, 0, 0, 0, 1, 2, 3, 4, 0x80, 0, 0x12, 0x34};
    s.trailer.assign(trailerBytes, 0x77);
    std::vector<uint8_t> commands(commandBytes);
    // A pattern the tests can work out again without keeping the plain bytes: 1, 8, 15, 22 and so
    // on, wrapping at 256.
    for (size_t i = 0; i < commandBytes; ++i)
        commands[i] = uint8_t(i * 7 + 1);
    s.block.resize(commandBytes + RUDP_SECURE_OVERHEAD);
    EXPECT_EQ(RudpSecureSession_Seal(session, s.header.data(), s.header.size(), commands.data(), commands.size(),
                                     s.trailer.data(), s.trailer.size(), s.block.data()),
              0);
    return s;
}

// Returns the number of command bytes, or -1 when the block is refused. Zero is a success, since a
// block may hold no commands, so callers must test for n >= 0. On a refusal, plain is left as it
// was, and replayed tells a repeated counter from a block that failed for another reason.
int Open(RudpSecureSession* session, const Sealed& s, bool* replayed, std::vector<uint8_t>* plain = nullptr)
{
    std::vector<uint8_t> out(s.block.size() + 16);
    const int n = RudpSecureSession_Open(session, s.header.data(), s.header.size(), s.block.data(), s.block.size(),
                                         s.trailer.data(), s.trailer.size(), out.data(), replayed);
    if (plain && n >= 0)
        plain->assign(out.begin(), out.begin() + n);
    return n;
}
}  // namespace

TEST(RudpSecureBlock, LayoutTamperingAndReplayWindow)
{
    ASSERT_GE(sodium_init(), 0);
    // Block sizes: counter, sealed commands, tag.
    const struct
    {
        // The overhead is 24 bytes, 8 of counter and 16 of tag, so 4 command bytes give 8 + 4 + 16
        // = 28. The empty block is the smallest that can be valid.
        size_t commands, block;
    } sizes[] = {{4, 28}, {9, 33}, {0, 24}, {1372, 1396}};
    for (const auto& c : sizes)
    {
        SCOPED_TRACE(c.commands);
        // A new pair for each size, because the check on the first counter needs a session that
        // has sealed nothing yet.
        SessionPair pair;
        const Sealed s = Seal(pair.a, c.commands, 16);
        EXPECT_EQ(s.block.size(), c.block);
        EXPECT_EQ(s.block[0], 1);  // the first counter, little-endian
        // Starts as true so that the check below proves Open wrote false, and did not just leave
        // the variable alone.
        bool replayed = true;
        std::vector<uint8_t> plain;
        ASSERT_EQ(Open(pair.b, s, &replayed, &plain), int(c.commands));
        EXPECT_FALSE(replayed);
        for (size_t i = 0; i < plain.size(); ++i)
        {
            ASSERT_EQ(plain[i], uint8_t(i * 7 + 1));
        }
        // The sealed commands are not the plain ones.
        if (c.commands >= 4)
        {
            EXPECT_NE(std::vector<uint8_t>(s.block.begin() + 8, s.block.begin() + 12),
                      std::vector<uint8_t>(plain.begin(), plain.begin() + 4));
        }
    }

    // A flipped bit anywhere fails the tag; nothing moves the window.
    const struct
    {
        // The member pointer picks the part and at the byte in it. With 9 command bytes the block
        // holds the counter in 0 to 7, the commands in 8 to 16 and the tag in 17 to 32, so 9 lies
        // in the commands and 30 in the tag.
        const char* name;
        std::vector<uint8_t> Sealed::*part;
        size_t at;
    } flips[] = {
        {"header length", &Sealed::header, 0},        {"header checksum", &Sealed::header, 5},
        {"header sent time", &Sealed::header, 11},    {"counter", &Sealed::block, 0},
        {"sealed command", &Sealed::block, 9},        {"tag", &Sealed::block, 30},
        {"voice trailer", &Sealed::trailer, 3},
    };
    for (const auto& f : flips)
    {
        SCOPED_TRACE(f.name);
        SessionPair pair;
        // A trailer of 20 bytes is sealed along, so that the voice trailer case has a byte to
        // flip.
        Sealed s = Seal(pair.a, 9, 20);
        Sealed bad = s;
        (bad.*f.part)[f.at] ^= 0x10;
        bool replayed = true;
        EXPECT_EQ(Open(pair.b, bad, &replayed), -1);
        EXPECT_FALSE(replayed);
        // Apart from the counter case, the altered copy carries the same counter 1 as the genuine
        // block. If a failed tag had marked that counter as seen, this call would refuse the
        // genuine block as a replay.
        EXPECT_EQ(Open(pair.b, s, &replayed), 9);  // the genuine one still opens
    }

    // Replays: a counter seen, or 64 or more behind the highest, is refused; later and earlier ones
    // within the window open once each.
    SessionPair pair;
    // All 70 blocks are sealed beforehand, so blocks[n - 1] has counter n and they can be opened
    // in any order.
    std::vector<Sealed> blocks;
    for (int i = 0; i < 70; ++i)
        blocks.push_back(Seal(pair.a, 4));
    bool replayed = false;
    const struct
    {
        // Once 70 has opened, the oldest counter still accepted is 70 - 63 = 7. Counter 6 is 64
        // behind and is refused although it was not opened before, while 7 is 63 behind and opens
        // once. The order of the rows matters, as each one depends on the window left by those
        // above it.
        size_t counter;  // 1-based
        bool opens;
    } order[] = {{1, true}, {1, false}, {3, true}, {2, true}, {2, false}, {70, true},
                 {6, false}, {7, true}, {7, false}, {69, true}, {70, false}};
    for (const auto& o : order)
    {
        SCOPED_TRACE(o.counter);
        EXPECT_EQ(Open(pair.b, blocks[o.counter - 1], &replayed) >= 0, o.opens);
        // Every refusal in this table must be reported as a replay; a refusal caused by the tag
        // would leave the flag false and fail here.
        EXPECT_EQ(replayed, !o.opens);
    }
    // The wrong direction's key opens nothing; a session that is not secured seals nothing.
    EXPECT_EQ(Open(pair.a, Seal(pair.a, 4), &replayed), -1);
    // The keys are still in place, so it is the state alone that makes Seal refuse. One buffer can
    // serve for all the arguments because no output is expected.
    pair.a->state.store(RUDP_SECURE_KEY_SENT);
    std::vector<uint8_t> out(64);
    EXPECT_EQ(RudpSecureSession_Seal(pair.a, out.data(), 12, out.data(), 4, nullptr, 0, out.data()), -1);
    Sealed shortBlock = blocks[0];
    // 23 bytes cannot hold both counter and tag. Open has to refuse this by length, before
    // subtracting the overhead from the size.
    shortBlock.block.resize(RUDP_SECURE_OVERHEAD - 1);
    EXPECT_EQ(Open(pair.b, shortBlock, &replayed), -1);
}

TEST(RudpSecureBlock, KeyFields)
{
    ASSERT_GE(sodium_init(), 0);
    uint8_t pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES];
    crypto_kx_keypair(pk, sk);
    // Builds a key field from zeros, then the real public key if asked for, then the single byte
    // changes on top. With withKey false, the changes are the only bytes that are not zero.
    auto field = [&](std::initializer_list<std::pair<size_t, uint8_t>> changes, bool withKey = true) {
        std::vector<uint8_t> f(RUDP_PROTOCOL_PUBLIC_KEY_SIZE, 0);
        if (withKey)
            std::memcpy(f.data(), pk, sizeof(pk));
        for (const auto& c : changes)
            f[c.first] = c.second;
        return f;
    };
    const struct
    {
        const char* name;
        // The field is larger than the key: bytes 0 to 31 hold the key and the rest must be zero.
        // Offsets 32 and 63 test both ends of that rest. Points of small order are refused because
        // the agreement with them gives a result that does not depend on the secret key.
        std::vector<uint8_t> key;
        bool accepted;
    } cases[] = {
        {"a key pair's public key", field({}), true},
        {"a byte after the 32 key bytes", field({{32, 1}}), false},
        {"the last byte of the field", field({{63, 0x80}}), false},
        {"zeros (a plain host's field)", field({}, false), false},
        {"the point of order one", field({{0, 1}}, false), false},
        {"a point of small order", field({{0, 0xe0}, {1, 0xeb}, {2, 0x7a}, {3, 0x7c}, {4, 0x3b}, {5, 0x41},
                                          {6, 0xb8}, {7, 0xae}, {8, 0x16}, {9, 0x56}, {10, 0xe3}, {11, 0xfa},
                                          {12, 0xf1}, {13, 0x9f}, {14, 0xc4}, {15, 0x6a}, {16, 0xda}, {17, 0x09},
                                          {18, 0x8d}, {19, 0xeb}, {20, 0x9c}, {21, 0x32}, {22, 0xb1}, {23, 0xfd},
                                          {24, 0x86}, {25, 0x62}, {26, 0x05}, {27, 0x16}, {28, 0x5f}, {29, 0x49},
                                          {30, 0xb8}, {31, 0x00}},
                                         false),
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RudpSecureSession_AcceptsKey(c.key.data()), c.accepted);
    }
}

TEST_F(RudpSecureTest, TwoSecureHostsExchangeAThousandReliableMessages)
{
    RudpHost* a = MakeSecureHost();
    RudpHost* b = MakeSecureHost();
    // b's intercept sees every datagram first (and passes it on): none may show a payload in clear.
    static std::vector<std::vector<uint8_t>> wire;
    wire.clear();
    // Installed before Connect, so the handshake datagrams are recorded and checked too. Returning
    // 0 lets b go on to handle the datagram.
    rudp_host_set_intercept(
        b, nullptr, 0,
        [](RudpHost*, const RudpAddress*, const uint8_t* data, size_t length, void*) {
            wire.emplace_back(data, data + length);
            return 0;
        },
        nullptr);
    RudpPeer* remote = nullptr;
    RudpPeer* peer = Connect(a, b, &remote);
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(peer->session->state.load(), RUDP_SECURE_SECURED);
    EXPECT_EQ(remote->session->state.load(), RUDP_SECURE_SECURED);

    std::vector<uint32_t> received;
    const uint32_t total = 1000;
    uint32_t sent = 0;
    // The step limit ends the loop if messages stop arriving, and the size check after it then
    // fails instead of the test hanging.
    for (int step = 0; step < 20000 && received.size() < total; ++step)
    {
        // Keeps fewer than 20 reliable commands in flight before adding a message, so sending is
        // paced by the acknowledgements that come back.
        for (; sent < total && rudp_peer_reliable_in_flight(peer) < 20; ++sent)
        {
            // Some messages span fragments: the secure fragment size leaves room for the seal.
            std::vector<uint8_t> message(sent % 97 == 0 ? 3000 : 40, uint8_t(0xC5));
            // The first 9 bytes are the marker searched for on the wire, without a terminating
            // null, and the next 4 are the message number. The receiver copies that number out
            // with memcpy because offset 9 is not aligned.
            std::memcpy(message.data(), "PLAINTEXT", 9);
            std::memcpy(message.data() + 9, &sent, 4);
            RudpPacket* packet = rudp_packet_create(message.data(), message.size(), RUDP_PACKET_FLAG_RELIABLE);
            ASSERT_EQ(rudp_peer_send(peer, uint8_t(sent % 2), packet), 0);
        }
        Advance(5);
        for (const Event& e : Service({a, b}))
            if (e.host == b && e.type == RUDP_EVENT_TYPE_RECEIVE)
            {
                uint32_t n = 0;
                std::memcpy(&n, e.bytes.data() + 9, 4);
                received.push_back(n);
            }
            else if (e.type == RUDP_EVENT_TYPE_DISCONNECT)
                ADD_FAILURE() << "disconnected with " << e.data;
    }
    ASSERT_EQ(received.size(), size_t(total));
    // In order on each channel.
    for (int channel = 0; channel < 2; ++channel)
    {
        uint32_t last = 0;
        bool first = true;
        for (uint32_t n : received)
            if (int(n % 2) == channel)
            {
                EXPECT_TRUE(first || n > last) << n;
                last = n;
                first = false;
            }
    }
    EXPECT_EQ(remote->packetsCorrupt, 0u);
    // Without this, zero corrupt packets could simply mean that no packet was checked.
    EXPECT_GT(remote->packetsChecked, 0u);
    const std::string clear = "PLAINTEXT";
    for (const auto& datagram : wire)
        EXPECT_EQ(std::search(datagram.begin(), datagram.end(), clear.begin(), clear.end()), datagram.end());
    for (const auto& datagram : wire)
        EXPECT_LE(datagram.size(), size_t(RUDP_HOST_DEFAULT_MTU));
}

TEST_F(RudpSecureTest, AlteredAndReplayedDatagramsAreDropped)
{
    RudpHost* a = MakeSecureHost();
    RudpHost* b = MakeSecureHost();
    RudpPeer* remote = nullptr;
    RudpPeer* peer = Connect(a, b, &remote);
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(remote, nullptr);
    // Lets the traffic that follows the connection settle before the intercept starts to withhold
    // datagrams from b.
    Run({a, b}, 1000);

    // The next datagram from a carries a reliable message and a voice record; b's intercept keeps it.
    static std::vector<std::vector<uint8_t>> kept;
    kept.clear();
    // Returning 1 consumes the datagram, so b does not process it and its counter stays unseen.
    // That is what allows the same bytes to be handed over by hand later.
    rudp_host_set_intercept(
        b, nullptr, 0,
        [](RudpHost*, const RudpAddress*, const uint8_t* data, size_t length, void*) {
            kept.emplace_back(data, data + length);
            return 1;
        },
        nullptr);
    rudpVoiceRecord record;
    record.length = 20;
    record.playerIndex = 2;
    rudp_peer_queue_voice_record(peer, record);
    Advance(400);
    const uint8_t message[] = {0x42, 1, 2, 3};
    ASSERT_EQ(rudp_peer_send(peer, 0, rudp_packet_create(message, sizeof(message), RUDP_PACKET_FLAG_RELIABLE)), 0);
    rudp_host_flush(a);
    Service({b});
    rudp_host_set_intercept(b, nullptr, 0, nullptr, nullptr);
    std::vector<uint8_t> genuine;
    // The 16-bit length at the start gives the end of the command part less 2. A datagram longer
    // than that has a voice trailer behind its commands.
    for (const auto& datagram : kept)
        if (datagram.size() > size_t(rudp_read16le(datagram.data())) + 2)
            genuine = datagram;
    ASSERT_FALSE(genuine.empty()) << "no datagram with a voice trailer";
    const size_t commandEnd = size_t(rudp_read16le(genuine.data())) + 2;

    const struct
    {
        const char* name;
        // With the 12-byte header, the counter fills bytes 12 to 19, so 22 is the third sealed
        // command byte. The tag ends just before commandEnd, and the trailer takes up the rest.
        // None of the flips touches the length field or the counter, so it is the tag that has to
        // refuse them.
        size_t at;
    } flips[] = {{"header", 11}, {"block", 22}, {"tag", commandEnd - 1}, {"trailer", genuine.size() - 1}};
    const uint32_t corruptBefore = remote->packetsCorrupt;
    for (const auto& f : flips)
    {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> bad = genuine;
        bad[f.at] ^= 0x04;
        RudpEvent event;
        RudpAddress from = AddressOf(a);
        // Handed to the host directly, without the socket, so exactly one altered datagram is
        // judged at a time.
        rudp_host_handle_datagram(b, &from, bad.data(), bad.size(), &event);
        EXPECT_EQ(Delivered(remote, 0), std::vector<uint8_t>());
        EXPECT_EQ(rudp_peer_incoming_voice_count(remote), 0u);
    }
    EXPECT_EQ(remote->packetsCorrupt, corruptBefore + 4);
    EXPECT_EQ(remote->link.Current()[RUDP_LINK_CORRUPT], 4u);

    // The genuine datagram still opens after four altered copies with its counter. Both its
    // message and its voice record arrive, which shows that the failures above came from the
    // altered bytes alone.
    RudpAddress from = AddressOf(a);
    RudpEvent event;
    rudp_host_handle_datagram(b, &from, genuine.data(), genuine.size(), &event);
    EXPECT_EQ(Delivered(remote, 0), std::vector<uint8_t>{0x42});
    EXPECT_EQ(rudp_peer_incoming_voice_count(remote), 1u);
    // Once more: a replay, dropped without counting as corrupt.
    const uint32_t dropped = b->droppedDatagrams;
    rudp_host_handle_datagram(b, &from, genuine.data(), genuine.size(), &event);
    EXPECT_EQ(Delivered(remote, 0), std::vector<uint8_t>());
    EXPECT_EQ(rudp_peer_incoming_voice_count(remote), 1u);
    EXPECT_EQ(remote->packetsCorrupt, corruptBefore + 4);
    // The replay is counted on the host and not against the peer's link, so datagrams that the
    // network duplicates do not add up to a disconnect for corruption.
    EXPECT_EQ(b->droppedDatagrams, dropped + 1);

    // A run of altered datagrams once the link has more than ten seconds of statistics: reason 101.
    for (int i = 0; i < 40 && remote->link.rolls <= 10; ++i)
        Run({a, b}, 500);
    ASSERT_GT(remote->link.rolls, 10u);
    // Each with a counter not seen yet (a seen one would be dropped as a replay before its tag).
    for (int i = 0; i < 100; ++i)
    {
        std::vector<uint8_t> bad = genuine;
        // Byte 18 is byte 6 of the counter, as the counter begins at 12. XOR with 1 to 100 gives a
        // different counter each time and never the genuine one. The changed counter changes the
        // nonce, so the tag fails, and because a failure does not move the window, all hundred are
        // judged against the same one.
        bad[18] ^= uint8_t(i + 1);
        rudp_host_handle_datagram(b, &from, bad.data(), bad.size(), &event);
    }
    uint32_t reason = 0;
    // The disconnect is not expected from the datagram calls themselves; the hosts are run on
    // until b reports it, for 30 rounds at most.
    for (int i = 0; i < 30 && reason == 0; ++i)
    {
        for (const Event& e : Run({a, b}, 100))
            if (e.host == b && e.type == RUDP_EVENT_TYPE_DISCONNECT)
                reason = e.data;
    }
    EXPECT_EQ(reason, uint32_t(RUDP_DISCONNECT_CORRUPT));
}

TEST_F(RudpSecureTest, PlainAndSecureHostsNeverConnect)
{
    const struct
    {
        const char* name;
        uint8_t initiator, responder;
    } cases[] = {{"plain to secure", 0, 1}, {"secure to plain", 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RudpHost* a = MakeHost(4, RUDP_GAME_VERSION, c.initiator);
        RudpHost* b = MakeHost(4, RUDP_GAME_VERSION, c.responder);
        RudpAddress address = AddressOf(b);
        // The job counter runs on across hosts and cases, so the difference is what gets checked.
        const uint32_t jobs = RudpSecureSessionWorker_JobsPosted();
        ASSERT_NE(rudp_host_connect(a, &address, 2), nullptr);
        const std::vector<Event> events = Run({a, b}, 3000, 50);
        EXPECT_EQ(Count(events, a, RUDP_EVENT_TYPE_CONNECT), 0u);
        EXPECT_EQ(Count(events, b, RUDP_EVENT_TYPE_CONNECT), 0u);
        // Only the secure initiator's own key pair was made: the other side's field was refused.
        EXPECT_EQ(RudpSecureSessionWorker_JobsPosted() - jobs, c.initiator ? 1u : 0u);
        // Looks at the peer states as well, since a peer could be left connected without an event
        // to show it.
        for (size_t i = 0; i < b->peerCount; ++i)
            EXPECT_NE(b->peers[i].state, RUDP_PEER_STATE_CONNECTED);
    }
}

namespace
{
// Written on one thread and read on the other, hence atomic: the worker reports that it entered
// the hook, and the test tells it to leave.
std::atomic<int> s_hookEntered{0};
std::atomic<bool> s_hookRelease{false};

// Holds the worker in its job until the session is cancelled or the test lets it go.
void HoldJob(RudpSecureSession* session, int)
{
    s_hookEntered.fetch_add(1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!session->cancel.load() && !s_hookRelease.load() && std::chrono::steady_clock::now() < limit)
        syThread_Yield();
}
}  // namespace

TEST_F(RudpSecureTest, AResetDuringKeyMakingWaitsForTheWorkerAndDropsTheLateResponse)
{
    s_hookEntered.store(0);
    s_hookRelease.store(false);
    RudpSecureSessionWorker_SetJobHook(HoldJob);
    RudpHost* a = MakeSecureHost();
    RudpAddress address = Loopback(9);
    RudpPeer* peer = rudp_host_connect(a, &address, 2);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->session->state.load(), RUDP_SECURE_INITIATING);
    EXPECT_TRUE(peer->outgoingReliableCommands.empty());  // the CONNECT waits for our key
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The reset has to meet a job that is already running; without this wait the job might still
    // be in the queue.
    while (s_hookEntered.load() == 0 && std::chrono::steady_clock::now() < limit)
        syThread_Yield();
    ASSERT_EQ(s_hookEntered.load(), 1);

    const uint32_t dropped = RudpSecureSessionWorker_ResponsesDropped();
    // s_hookRelease stays false here, so it is the session's cancel flag, set by the reset, that
    // lets the worker out of HoldJob.
    rudp_peer_reset(peer);  // returns once the worker has left the job
    EXPECT_EQ(peer->session->state.load(), RUDP_SECURE_IDLE);
    // The flag must be back at zero, or the next job for this session would be cancelled from the
    // start.
    EXPECT_EQ(peer->session->cancel.load(), 0);
    ASSERT_TRUE(RudpSecureSessionWorker_WaitIdle(10000));
    // The cancelled job still delivers a response. It is taken off the queue and counted as
    // dropped, so nothing stays outstanding and no CONNECT is queued for a peer that has been
    // reset.
    EXPECT_EQ(RudpSecureSessionWorker_ProcessResponses(), 1);
    EXPECT_EQ(RudpSecureSessionWorker_ResponsesDropped(), dropped + 1);
    EXPECT_EQ(RudpSecureSessionWorker_Outstanding(), 0);
    EXPECT_TRUE(peer->outgoingReliableCommands.empty());
    EXPECT_EQ(peer->state, RUDP_PEER_STATE_DISCONNECTED);
}

TEST_F(RudpSecureTest, TheHandshakeCheckedByteByByteAgainstARawPeer)
{
    RudpHost* a = MakeSecureHost();
    RawRemote raw;
    RudpPeer* peer = rudp_host_connect(a, &raw.Address(), 2);
    ASSERT_NE(peer, nullptr);
    Service({a});  // the CONNECT leaves once the worker made our key
    rudpProtocolCommand connect;
    // The CONNECT can be parsed as it stands, because no keys are agreed yet and it travels
    // unsealed.
    for (const auto& datagram : raw.Take())
        for (const auto& c : Parse(datagram).commands)
            if (c.Number() == RUDP_PROTOCOL_COMMAND_CONNECT)
                connect = c;
    ASSERT_EQ(connect.Number(), RUDP_PROTOCOL_COMMAND_CONNECT);
    EXPECT_TRUE(RudpSecureSession_AcceptsKey(connect.publicKey));

    // The raw side answers with a key pair of its own.
    uint8_t pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES];
    crypto_kx_keypair(pk, sk);
    rudpProtocolCommand verify = Command(0x83);
    verify.version = RUDP_GAME_VERSION;
    verify.outgoingPeerID = 0;
    verify.mtu = 1400;
    verify.windowSize = 32768;
    verify.channelCount = 2;
    verify.packetThrottleInterval = 5000;
    verify.packetThrottleAcceleration = 2;
    verify.packetThrottleDeceleration = 2;
    const uint32_t session = peer->sessionID;

    // Hostile answers post no job: a key field with bytes after the key, a zero key.
    const uint32_t jobs = RudpSecureSessionWorker_JobsPosted();
    const struct
    {
        const char* name;
        // Offset 40 lies behind the 32 key bytes. 64 is one past the field and marks the case that
        // leaves the key out altogether.
        size_t at;
        uint8_t value;
    } hostile[] = {{"bytes after the key", 40, 1}, {"no key", 64, 0}};
    for (const auto& h : hostile)
    {
        SCOPED_TRACE(h.name);
        rudpProtocolCommand bad = verify;
        if (h.at < 64)
        {
            std::memcpy(bad.publicKey, pk, sizeof(pk));
            bad.publicKey[h.at] = h.value;
        }
        Feed(a, raw, Craft(peer->incomingPeerID, session, true, uint16_t(m_now)).Add(bad).Bytes());
        EXPECT_EQ(RudpSecureSessionWorker_JobsPosted(), jobs);
        EXPECT_EQ(peer->session->state.load(), RUDP_SECURE_KEY_SENT);
        EXPECT_EQ(rudp_list_size(&peer->sentReliableCommands), 1u);  // the CONNECT stays in flight
    }

    // A good answer, twice while the worker is held: one job, the second acknowledgement kept.
    std::memcpy(verify.publicKey, pk, sizeof(pk));
    s_hookEntered.store(0);
    s_hookRelease.store(false);
    RudpSecureSessionWorker_SetJobHook(HoldJob);
    Feed(a, raw, Craft(peer->incomingPeerID, session, true, 100).Add(verify).Bytes());
    EXPECT_EQ(peer->session->state.load(), RUDP_SECURE_COMPLETING);
    // The acknowledgement has to be sealed, which needs the keys the worker is still making, so
    // the session holds it back instead of queueing it.
    ASSERT_NE(peer->session->heldAcknowledgement, nullptr);
    // The repeated answer has sent time 200 in place of 100. It must not start a second agreement,
    // but the held acknowledgement takes over the newer time.
    Feed(a, raw, Craft(peer->incomingPeerID, session, true, 200).Add(verify).Bytes());
    EXPECT_EQ(RudpSecureSessionWorker_JobsPosted(), jobs + 1);
    ASSERT_NE(peer->session->heldAcknowledgement, nullptr);
    EXPECT_EQ(peer->session->heldAcknowledgement->sentTime, 200);
    EXPECT_TRUE(peer->acknowledgements.empty());
    s_hookRelease.store(true);
    ASSERT_TRUE(RudpSecureSessionWorker_WaitIdle(10000));

    static std::vector<RudpPeer*> connected;
    connected.clear();
    // The worker only makes the keys; the peer becomes connected on the thread that processes the
    // response. There the CONNECT leaves the in-flight list and the held acknowledgement moves to
    // the normal queue.
    RudpSecureSessionWorker_ProcessResponses([](RudpEvent* event, void*) { connected.push_back(event->peer); },
                                             nullptr);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0], peer);
    EXPECT_EQ(peer->state, RUDP_PEER_STATE_CONNECTED);
    EXPECT_TRUE(peer->sentReliableCommands.empty());
    ASSERT_EQ(rudp_list_size(&peer->acknowledgements), 1u);

    // The acknowledgement leaves sealed: the raw side opens it with its own keys.
    rudp_host_flush(a);
    std::vector<std::vector<uint8_t>> out = raw.Take();
    ASSERT_FALSE(out.empty());
    const std::vector<uint8_t>& sealed = out.front();
    // The header is 12 bytes when the flag says that a sent time follows, and 10 otherwise.
    const size_t headerSize = (rudp_read16be(sealed.data() + 8) & RUDP_PROTOCOL_SENT_TIME_FLAG) ? 12 : 10;
    const size_t commandEnd = size_t(rudp_read16le(sealed.data())) + 2;
    ASSERT_GE(commandEnd, headerSize + RUDP_SECURE_OVERHEAD + 8);  // the acknowledgement first
    uint8_t rx[crypto_kx_SESSIONKEYBYTES], tx[crypto_kx_SESSIONKEYBYTES];
    // The host that connected is the client of the key exchange and the raw side the server. The
    // server's rx equals the client's tx, so rx is the key that opens what the host sealed.
    ASSERT_EQ(crypto_kx_server_session_keys(rx, tx, pk, sk, connect.publicKey), 0);
    // The 12-byte nonce is the 8 counter bytes from the block followed by four zeros. This is the
    // first block sealed with these keys, so the counter is 1.
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES] = {};
    std::memcpy(nonce, sealed.data() + headerSize, 8);
    EXPECT_EQ(nonce[0], 1);
    uint8_t plain[256];
    unsigned long long plainLength = 0;
    // The header goes in as additional data exactly as it was sent, with its checksum filled in.
    // The sender therefore has to write the checksum before it seals the commands.
    ASSERT_EQ(crypto_aead_chacha20poly1305_ietf_decrypt(plain, &plainLength, nullptr, sealed.data() + headerSize + 8,
                                                        commandEnd - headerSize - 8, sealed.data(), headerSize,
                                                        nonce, rx),
              0);
    ASSERT_EQ(plainLength, commandEnd - headerSize - RUDP_SECURE_OVERHEAD);
    rudpProtocolCommand ack;
    rudp_protocol_read_command(plain, &ack);
    EXPECT_EQ(ack.Number(), RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE);
    EXPECT_EQ(ack.receivedReliableSequenceNumber, 1);
    // The checksum slot holds the shift-in checksum of the header with the session word, and the
    // plain commands.
    std::vector<uint8_t> check(sealed.begin(), sealed.begin() + std::ptrdiff_t(headerSize));
    // On the wire these four bytes hold the checksum itself. Both sides put the session word there
    // for the calculation, so a header and commands from another session give a different result.
    std::memcpy(check.data() + 4, &session, 4);
    check.insert(check.end(), plain, plain + plainLength);
    const rudpBuffer piece = {check.data(), check.size()};
    const uint32_t crc = rudp_crc32(&piece, 1);
    EXPECT_EQ(std::memcmp(sealed.data() + 4, &crc, 4), 0);

    // A VERIFY_CONNECT in the wrong state (connected) posts nothing.
    Feed(a, raw, Craft(peer->incomingPeerID, session, true, 300).Add(verify).Bytes());
    EXPECT_EQ(RudpSecureSessionWorker_JobsPosted(), jobs + 1);
}
}  // namespace rudptest
