// Reliability on the transport clock (held, advanced by the tests; nothing sleeps): resends,
// the disconnect reasons and their thresholds, keep-alives, acknowledgement waits, voice rings;
// and the impairment layer with a long run of reliable traffic through it.

#include "RUDP_TestPeers.h"

#include "Memory/MEM_PoolTable.h"

#include "TW_TestSupport.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace rudptest
{
namespace
{
using RudpReliabilityTest = HostFixture;

// Compares the number without the flag bits, so a command is found whichever flags it was sent
// with.
bool Carries(const std::vector<uint8_t>& datagram, uint8_t number)
{
    for (const auto& c : Parse(datagram).commands)
        if (c.Number() == number)
            return true;
    return false;
}

// Queues a one-byte reliable message; it leaves at the next service or flush. The assertion
// returns from this helper only, so a failed send is recorded but the calling test goes on.
void SendReliable(RudpPeer* peer, uint8_t tag, uint8_t channel = 0)
{
    ASSERT_EQ(rudp_peer_send(peer, channel, rudp_packet_create(&tag, 1, RUDP_PACKET_FLAG_RELIABLE)), 0);
}
}  // namespace

TEST_F(RudpReliabilityTest, UnacknowledgedCommandsAreResentThenTheLinkIsDropped)
{
    const struct
    {
        uint32_t roundTrip;        // the peer's estimate when the command leaves
        uint32_t reason;
        uint32_t earliest, latest; // when the drop comes, after the first send
    } cases[] = {
        {500, RUDP_DISCONNECT_SILENCE, 20000, 20010},   // the oldest command too old
        {1, RUDP_DISCONNECT_ROUND_TRIP, 5000, 20000},   // its timeout at the limit for 5 s
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.roundTrip);
        RudpHost* host = MakeHost();
        RawRemote raw;
        RudpPeer* peer = RawConnect(host, raw);
        ASSERT_NE(peer, nullptr);
        raw.Take();
        // Fixes the estimate after the handshake, which has already measured one, so the resend
        // timeout starts from a known value with no variance in it.
        peer->roundTripTime = c.roundTrip;
        peer->roundTripTimeVariance = 0;
        SendReliable(peer, 1);
        std::vector<uint32_t> sends;
        uint32_t dropped = 0, reason = 0;
        const uint32_t start = m_now;
        // Steps of 10 ms set the precision of the time checks below. A drop time of 0 means that
        // the link is still up.
        for (uint32_t t = 0; t < 30000 && !dropped; t += 10)
        {
            // These datagrams carry no acknowledgement. They only restart the silence count, so
            // the drop has to come from the unanswered command and not from a quiet remote.
            if (t % 500 == 0)
                Feed(host, raw, FromRaw(true).Bytes());  // the remote is still there
            for (const Event& e : Service({host}))
                if (e.type == RUDP_EVENT_TYPE_DISCONNECT)
                {
                    dropped = m_now;
                    reason = e.data;
                }
            for (const auto& datagram : raw.Take())
                if (Carries(datagram, RUDP_PROTOCOL_COMMAND_SEND_RELIABLE))
                    sends.push_back(m_now);
            Advance(10);
        }
        // Two gaps between sends are compared below, which takes at least three sends.
        ASSERT_GE(sends.size(), 3u);
        EXPECT_EQ(sends[0], start);
        EXPECT_GE(sends[1] - sends[0], 600u);  // never before 600 ms
        EXPECT_LT(sends[1] - sends[0], 610u);
        EXPECT_GE(sends[2] - sends[1], sends[1] - sends[0]);  // each resend waits as long or longer
        EXPECT_EQ(reason, c.reason);
        EXPECT_GE(dropped - start, c.earliest);
        EXPECT_LE(dropped - start, c.latest);
    }
}

TEST_F(RudpReliabilityTest, TenSecondsOfSilenceDropTheLink)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    SendReliable(peer, 1);
    Service({host});
    // The silence is counted from this datagram, although it acknowledges nothing. At 9999 ms the
    // link still stands and at 10000 ms it goes, so the limit itself already counts as too long.
    Feed(host, raw, FromRaw(true).Bytes());
    Advance(9999);
    EXPECT_EQ(Count(Service({host}), host, RUDP_EVENT_TYPE_DISCONNECT), 0u);
    Advance(1);
    const std::vector<Event> events = Service({host});
    ASSERT_EQ(Count(events, host, RUDP_EVENT_TYPE_DISCONNECT), 1u);
    EXPECT_EQ(events.back().data, uint32_t(RUDP_DISCONNECT_SILENCE));
    EXPECT_TRUE(Logged("socket receive timeout. 10000 >= 10000"));
}

// An idle link, as a lobby's while the players wait (no traffic of the game's own, only the
// transport's keep-alives): it stays up for longer than the silence limit while both ends run,
// and once one end is gone (its host destroyed, as a killed process's) the other reports it lost
// within the silence limit of the last datagram it heard, whichever end it is.
TEST_F(RudpReliabilityTest, AnIdleLinkStaysUpAndIsDroppedWithinTheLimitOnceItsPeerIsGone)
{
    for (const bool connectorDies : {false, true})
    {
        SCOPED_TRACE(connectorDies ? "the connecting end goes" : "the connected-to end goes");
        RudpHost* joiner = MakeHost();
        RudpHost* host = MakeHost();
        RudpPeer* remote = nullptr;
        RudpPeer* joinerPeer = Connect(joiner, host, &remote);
        ASSERT_NE(joinerPeer, nullptr);
        ASSERT_NE(remote, nullptr);
        // Five seconds past the silence limit, so the link can only survive if keep-alives pass in
        // both directions.
        const std::vector<Event> idle = Run({joiner, host}, RUDP_PEER_SOCKET_SILENCE + 5000);
        EXPECT_EQ(Count(idle, joiner, RUDP_EVENT_TYPE_DISCONNECT), 0u);
        EXPECT_EQ(Count(idle, host, RUDP_EVENT_TYPE_DISCONNECT), 0u);
        // Each end heard the other within the last keep-alive interval or so.
        EXPECT_LE(m_now - joinerPeer->lastSocketReceiveTime, uint32_t(2 * RUDP_PEER_PING_INTERVAL));
        EXPECT_LE(m_now - remote->lastSocketReceiveTime, uint32_t(2 * RUDP_PEER_PING_INTERVAL));

        RudpHost* gone = connectorDies ? joiner : host;
        RudpHost* survivor = connectorDies ? host : joiner;
        RudpPeer* survivorPeer = connectorDies ? remote : joinerPeer;
        // Read before the other end goes, as the time limit below is measured from the last
        // datagram heard and not from the moment of the destruction.
        const uint32_t lastHeard = survivorPeer->lastSocketReceiveTime;
        // The host is taken off the fixture's list before it is destroyed, so that no pointer to
        // it stays there.
        m_hosts.erase(std::find(m_hosts.begin(), m_hosts.end(), gone));
        rudp_host_destroy(gone);
        uint32_t dropped = 0;
        uint32_t reason = 0;
        size_t drops = 0;
        for (uint32_t t = 0; t < 3 * RUDP_PEER_SOCKET_SILENCE; t += 10)
        {
            for (const Event& e : Run({survivor}, 10))
                if (e.type == RUDP_EVENT_TYPE_DISCONNECT)
                {
                    ++drops;
                    dropped = m_now;
                    reason = e.data;
                }
            if (drops != 0)
                break;
        }
        ASSERT_EQ(drops, 1u);
        // The extra 10 ms is one polling step: a drop is noticed only after the step in which it
        // happened.
        EXPECT_LE(dropped - lastHeard, uint32_t(RUDP_PEER_SOCKET_SILENCE) + 10);
        // Two checks can end the link here, the silence limit and the unacknowledged commands at
        // their timeout limit, and either may come first.
        EXPECT_TRUE(reason == RUDP_DISCONNECT_SILENCE || reason == RUDP_DISCONNECT_ROUND_TRIP) << reason;
        // Nothing more comes of the dropped peer.
        EXPECT_EQ(Count(Run({survivor}, 2000), survivor, RUDP_EVENT_TYPE_DISCONNECT), 0u);
    }
}

TEST_F(RudpReliabilityTest, TimeoutChecksByLinkStatistics)
{
    // Each drop has neighbours just short of it. 30 corrupt of 40 checked is 75 % and drops the
    // link, 27 of 40 is 67.5 % and does not, and 30 of 30 is too small a sample. Corruption and
    // loss count only from the eleventh roll, while the in-flight limit holds from the start: 30
    // pass, 31 do not.
    const struct
    {
        const char* name;
        uint32_t rolls;
        uint32_t checked, corrupt, sent, resent, loss;
        size_t inFlight;
        bool enabled;
        int result;
        uint32_t reason;
    } cases[] = {
        {"healthy", 20, 40, 0, 40, 0, 0, 1, true, 0, 0},
        {"corrupt within the first ten rolls", 10, 40, 30, 40, 0, 0, 1, true, 0, 0},
        {"corrupt", 11, 40, 30, 40, 0, 0, 1, true, 1, RUDP_DISCONNECT_CORRUPT},
        {"corrupt but few checked", 11, 30, 30, 40, 0, 0, 1, true, 0, 0},
        {"corrupt below 70 %", 11, 40, 27, 40, 0, 0, 1, true, 0, 0},
        {"loss within the first ten rolls", 10, 0, 0, 40, 30, 80, 1, true, 0, 0},
        {"loss", 11, 0, 0, 40, 30, 80, 1, true, 1, RUDP_DISCONNECT_LOSS},
        {"loss with few resent", 11, 0, 0, 40, 5, 80, 1, true, 0, 0},
        {"thirty in flight", 0, 0, 0, 0, 0, 0, 30, true, 0, 0},
        {"thirty-one in flight", 0, 0, 0, 0, 0, 0, 31, true, 1, RUDP_DISCONNECT_IN_FLIGHT},
        {"loss with timeouts off", 11, 0, 0, 40, 30, 80, 31, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RudpHost* host = MakeHost();
        RawRemote raw;
        RudpPeer* peer = RawConnect(host, raw);
        ASSERT_NE(peer, nullptr);
        for (size_t i = 0; i < c.inFlight; ++i)
            SendReliable(peer, uint8_t(i));
        // Moves the queued commands onto the sent list, which is where the in-flight limit counts
        // them; the next line makes sure that each arrived there.
        rudp_host_flush(host);
        ASSERT_EQ(rudp_list_size(&peer->sentReliableCommands), c.inFlight);
        peer->timeoutsEnabled = c.enabled ? 1 : 0;
        // The statistics are planted after the flush, so the traffic above cannot alter them, and
        // the last roll is set to now so that no time has passed since it when the check runs.
        peer->link.rolls = c.rolls;
        peer->link.lastRollTime = m_now;
        peer->link.sum[RUDP_LINK_CHECKED] = c.checked;
        peer->link.sum[RUDP_LINK_CORRUPT] = c.corrupt;
        peer->link.sum[RUDP_LINK_RELIABLE_SENT] = c.sent;
        peer->link.sum[RUDP_LINK_RELIABLE_RESENT] = c.resent;
        peer->link.smoothedLoss = c.loss;
        RudpEvent event;
        EXPECT_EQ(rudp_protocol_check_timeouts(host, peer, &event), c.result);
        // Also checked when the link is kept: the event's data then has to be 0.
        EXPECT_EQ(event.data, c.reason);
        if (!c.enabled)
        {
            EXPECT_EQ(peer->link.rolls, 0u);  // the count starts again once timeouts are back
        }
    }
}

TEST_F(RudpReliabilityTest, KeepAlivesAndAcknowledgementWaits)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    const uint32_t connected = m_now;
    raw.Take();

    // A reliable command from the remote at +300 is acknowledged at +400, when 400 ms have passed
    // since the host last sent; the echoed time carries the 100 ms it waited.
    Advance(300);
    // Sent times are 16 bits on the wire, so the clock is cut to its low half.
    const uint16_t sentTime = uint16_t(m_now);
    Feed(host, raw, FromRaw(true).Add(Command(0x85, RUDP_PROTOCOL_PEER_CHANNEL, 2)).Bytes());
    // Covers +301 to +399 a millisecond at a time, so an acknowledgement that leaves early fails
    // at its exact time.
    for (int i = 0; i < 99; ++i)
    {
        Advance(1);
        Service({host});
        ASSERT_TRUE(raw.Take().empty()) << "at +" << m_now - connected;
    }
    Advance(1);
    Service({host});
    std::vector<rudpProtocolCommand> acks;
    for (const auto& datagram : raw.Take())
        for (const auto& c : Parse(datagram).commands)
            if (c.Number() == RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE)
                acks.push_back(c);
    ASSERT_EQ(acks.size(), 1u);
    // The sum is cut to 16 bits again because it may wrap: 65500 + 100 is echoed as 64.
    EXPECT_EQ(acks[0].receivedSentTime, uint16_t(sentTime + 100));
    EXPECT_EQ(acks[0].receivedReliableSequenceNumber, 2);

    // Nothing to send: a PING goes 1034 ms after the last reliable send, not before.
    const uint32_t lastReliable = peer->lastSendReliableTime;
    while (m_now < lastReliable + 1033)
    {
        Advance(1);
        // Keeps the remote audible while the host's own sends are timed.
        Feed(host, raw, FromRaw(true).Bytes());
        Service({host});
        for (const auto& datagram : raw.Take())
            ASSERT_FALSE(Carries(datagram, RUDP_PROTOCOL_COMMAND_PING)) << "at +" << m_now - lastReliable;
    }
    Advance(1);
    Service({host});
    bool ping = false;
    for (const auto& datagram : raw.Take())
        ping = ping || Carries(datagram, RUDP_PROTOCOL_COMMAND_PING);
    EXPECT_TRUE(ping);
}

TEST_F(RudpReliabilityTest, VoiceRecordsWaitForTheirBurstAndTheRingDropsTheOldest)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    // Lets anything left over from the handshake go out and be discarded, so the datagrams
    // examined later come from the voice and game traffic below.
    Advance(500);
    Service({host});
    raw.Take();
    // One record more than the ring holds. The 61st pushes out record 1, leaving 60 queued and one
    // counted as lost.
    for (uint16_t i = 1; i <= 61; ++i)
    {
        rudpVoiceRecord record;
        record.fragmentWord = i;
        record.length = 10;
        record.playerIndex = 2;
        rudp_peer_queue_voice_record(peer, record);
    }
    EXPECT_EQ(peer->outgoingVoice.count, 60u);
    EXPECT_EQ(peer->traffic.outgoingVoiceLost, 1u);
    const uint32_t burst = m_now;
    std::vector<uint8_t> carrier;
    while (carrier.empty() && m_now < burst + 400)
    {
        // Game traffic leaves every millisecond; records join it once their burst is 350 ms old.
        Advance(1);
        Feed(host, raw, FromRaw(true).Bytes());
        // Unreliable, so these messages need no acknowledgement from the raw remote and are not
        // resent. They give the waiting records a datagram to ride on.
        rudp_peer_send(peer, 1, rudp_packet_create("u", 1, 0));
        Service({host});
        for (const auto& datagram : raw.Take())
            if (Parse(datagram).trailerBytes > 0)
                carrier = datagram;
    }
    // Exact because the clock moves by 1 ms a turn; the loop's limit of 400 ms only ends a run in
    // which no trailer appears.
    EXPECT_EQ(m_now - burst, 350u);
    ASSERT_FALSE(carrier.empty());
    const Parsed parsed = Parse(carrier);
    EXPECT_FALSE(parsed.commands.empty());  // the trailer rides on a command
    rudpVoiceRecord first;
    // The trailer begins two bytes after the length given in the header. A return of 0 would mean
    // that no whole record could be read there.
    ASSERT_GT(rudp_protocol_read_voice_record(carrier.data() + parsed.header.length + 2, parsed.trailerBytes, &first), 0u);
    EXPECT_EQ(first.fragmentWord, 2);  // record 1 was pushed out
    EXPECT_LE(carrier.size(), size_t(RUDP_HOST_DEFAULT_MTU));
}

TEST_F(RudpReliabilityTest, DisabledTimeoutsNeverResend)
{
    RudpHost* host = MakeHost();
    RawRemote raw;
    RudpPeer* peer = RawConnect(host, raw);
    ASSERT_NE(peer, nullptr);
    raw.Take();
    // Switched off before the send, so the command never goes through a timeout check while it
    // waits.
    peer->timeoutsEnabled = 0;
    SendReliable(peer, 1);
    size_t copies = 0;
    std::vector<Event> events;
    // The remote stays quiet for 30 s, three times the silence limit, so this covers the
    // disconnects as well as the resends.
    for (uint32_t t = 0; t < 30000; t += 50)
    {
        std::vector<Event> some = Service({host});
        events.insert(events.end(), some.begin(), some.end());
        for (const auto& datagram : raw.Take())
            copies += Carries(datagram, RUDP_PROTOCOL_COMMAND_SEND_RELIABLE);
        Advance(50);
    }
    EXPECT_EQ(copies, 1u);
    EXPECT_EQ(Count(events, host, RUDP_EVENT_TYPE_DISCONNECT), 0u);
    // Back on: the command goes again once its timeout has passed.
    peer->timeoutsEnabled = 1;
    for (uint32_t t = 0; t < 3000; t += 50)
    {
        Service({host});
        for (const auto& datagram : raw.Take())
            copies += Carries(datagram, RUDP_PROTOCOL_COMMAND_SEND_RELIABLE);
        Advance(50);
    }
    // The count carries on from the first loop: the original send and exactly one resend within
    // these 3 s.
    EXPECT_EQ(copies, 2u);
}

TEST(RudpImpairment, SettingsFromText)
{
    // Settings not named keep their defaults, which are zero except for the seed of 1. A repeated
    // dropport adds to the list instead of replacing the last one; ports run from 1 to 65535, and
    // a list of five is refused. One bad entry fails the whole text.
    const struct
    {
        const char* text;
        int result;
        double loss;
        uint32_t delay, jitter, seed, dropPorts;
    } cases[] = {
        {"loss=0.1,delay=200,jitter=20,dup=0.05,reorder=0.05,seed=7", 0, 0.1, 200, 20, 7, 0},
        {"delay=5", 0, 0.0, 5, 0, 1, 0},
        {"", 0, 0.0, 0, 0, 1, 0},
        {"dropport=1302,dropport=1303", 0, 0.0, 0, 0, 1, 2},
        {"dropport=0", -1, 0, 0, 0, 0, 0},
        {"dropport=65536", -1, 0, 0, 0, 0, 0},
        {"dropport=1,dropport=2,dropport=3,dropport=4,dropport=5", -1, 0, 0, 0, 0, 0},
        {"loss=1.5", -1, 0, 0, 0, 0, 0},
        {"loss=-0.1", -1, 0, 0, 0, 0, 0},
        {"delay=-3", -1, 0, 0, 0, 0, 0},
        {"delay=abc", -1, 0, 0, 0, 0, 0},
        {"speed=3", -1, 0, 0, 0, 0, 0},
        {"loss", -1, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        rudpImpairSettings settings;
        EXPECT_EQ(rudp_impair_parse(c.text, &settings), c.result);
        // After a refusal the settings are not looked at, so the zeros in those rows promise
        // nothing about their contents.
        if (c.result == 0)
        {
            EXPECT_DOUBLE_EQ(settings.loss, c.loss);
            EXPECT_EQ(settings.delay, c.delay);
            EXPECT_EQ(settings.jitter, c.jitter);
            EXPECT_EQ(settings.seed, c.seed);
            EXPECT_EQ(settings.dropPortCount, c.dropPorts);
        }
    }
}

// A refusal is kept for the program to report (the transport starts before logging is up), and
// the next start clears it.
TEST(RudpImpairment, RefusedInRetailRuns)
{
    // The result is -1 for a refusal, 0 when the option is absent and 1 when the layer was
    // started. The rows with -serve are the ones in which the option is allowed. The order
    // matters: the accepted row follows the refused ones, so its empty refusal shows that the
    // earlier text was cleared.
    const struct
    {
        std::vector<std::string> arguments;
        int result;
        const char* refusal;
    } cases[] = {
        {{"tarnwing", "-netImpair", "loss=0.1"}, -1, "-netImpair is a development option; refused in a retail run"},
        {{"tarnwing", "-serve", "x", "-netImpair", "loss=2"}, -1, "-netImpair: cannot read \"loss=2\" (loss=P,"},
        {{"tarnwing", "-serve", "x", "-netImpair", std::string(300, 'z')}, -1, "-netImpair: cannot read \"zzz"},
        {{"tarnwing", "-serve", "x", "-netImpair", "loss=0.1,seed=3"}, 1, ""},
        {{"tarnwing", "-serve", "x"}, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        twScopedEnvironment environment(c.arguments);
        twLogCapture log;
        EXPECT_EQ(rudp_impair_from_command_line(), c.result);
        EXPECT_EQ(rudp_impair_active(), c.result == 1);
        // A search fixed at position 0 is a starts-with test. An empty expectation would match any
        // text, which is why the next line compares emptiness separately.
        EXPECT_EQ(std::string(rudp_impair_refusal()).rfind(c.refusal, 0), 0u) << rudp_impair_refusal();
        EXPECT_EQ(c.refusal[0] == '\0', rudp_impair_refusal()[0] == '\0') << rudp_impair_refusal();
        // The 300-character argument does not fit in this, so the message has to be shortened and
        // still begin as expected.
        EXPECT_LT(std::strlen(rudp_impair_refusal()), 256u);
        EXPECT_EQ(log.Text().find("netImpair"), std::string::npos) << "kept, not logged before logging is up";
        // The layer is global, so it is switched off before the next row asks whether it is
        // active.
        rudp_impair_disable();
    }
}

TEST_F(RudpReliabilityTest, OneSeedGivesOneDropPattern)
{
    // The layer under a real host: the same seed drops and doubles the same datagrams.
    auto run = [&](uint32_t seed) {
        rudpImpairSettings settings;
        rudp_impair_parse("loss=0.1,delay=20,jitter=10,dup=0.05,reorder=0.05", &settings);
        // Set after parsing, because the text names no seed and parsing leaves the default of 1.
        settings.seed = seed;
        rudp_impair_enable(settings);
        RawRemote sink;
        RudpHost* host = MakeHost();
        RudpAddress address = sink.Address();
        rudpSocket socket = host->socket;
        std::vector<int> seen;
        for (int i = 0; i < 300; ++i)
        {
            // The index takes two bytes because 300 does not fit in one: 299 is sent as 2B 01 and
            // read back as 43 + 256.
            uint8_t bytes[2] = {uint8_t(i), uint8_t(i >> 8)};
            rudpBuffer buffer = {bytes, 2};
            // Goes straight to the host's socket. The host itself is never serviced here, so the
            // layer sees these 300 datagrams and no protocol traffic.
            rudp_socket_send(socket, &address, &buffer, 1);
            // Much shorter than the 20 ms delay, so several datagrams are held at a time and can
            // overtake each other.
            Advance(3);
            rudp_impair_pump();
            for (const auto& datagram : sink.Take())
                seen.push_back(datagram[0] | (datagram[1] << 8));
        }
        // Gives the last held datagrams time to fall due; without this they would be missing from
        // the counts below.
        Advance(100);
        rudp_impair_pump();
        for (const auto& datagram : sink.Take())
            seen.push_back(datagram[0] | (datagram[1] << 8));
        const rudpImpairCounters counters = rudp_impair_counters();
        rudp_impair_disable();
        EXPECT_EQ(counters.sent, 300u);
        EXPECT_EQ(seen.size(), counters.delivered);
        // A drop takes one arrival away and a duplicate adds one: 30 dropped and 15 doubled would
        // leave 285.
        EXPECT_EQ(counters.delivered, 300u - counters.dropped + counters.duplicated);
        return seen;
    };
    const std::vector<int> first = run(11);
    // Compares the arrivals in order, so timing and reordering have to repeat along with the
    // drops.
    EXPECT_EQ(run(11), first);
    EXPECT_NE(run(12), first);
    // The set removes the duplicates, which would otherwise hide losses. A tenth of 300 lost
    // leaves about 270, and the bounds allow for chance around that.
    std::set<int> distinct(first.begin(), first.end());
    EXPECT_GT(distinct.size(), 240u);  // about a tenth lost
    EXPECT_LT(distinct.size(), 295u);
    EXPECT_FALSE(std::is_sorted(first.begin(), first.end()));  // some came late
}

// Datagrams the layer holds are kept in a list made in the pool current at the send (the network
// front end's, destroyed when the network system ends): closing the socket with datagrams held, or
// switching the layer off first, leaves nothing of it there. (Nothing of the test's own is made
// while the pool is current: the checks come after.)
TEST_F(RudpReliabilityTest, HeldDatagramsLeaveNothingInThePoolOfTheirSends)
{
    RawRemote sink;
    RudpAddress address = sink.Address();
    rudpImpairSettings settings;
    // The clock is not advanced in this test, so with a delay of 1000 ms no datagram falls due and
    // all of them are still held at the close.
    ASSERT_EQ(rudp_impair_parse("delay=1000,dup=0.5,reorder=0.5,seed=3", &settings), 0);
    // The fixture's log lines would land in the pool.
    rudp_set_net_log_sink(nullptr);
    alignas(16) static char memory[256 * 1024];
    const int32_t pool = mem_CreateDlmallocPool("impairment test", memory, sizeof(memory), 0);
    ASSERT_GE(pool, 0);
    mem_PushPool(pool);
    // A probe to see whether allocations really come from the pool. If another allocator serves
    // them, the pool's commit says nothing and the comparison at the end is skipped.
    void* reference = mem_Allocate(16);
    const bool routed = mem_FindPoolOfAddress(reference) != pool;  // a sanitizer's own allocator
    mem_Free(reference);
    // The baseline is taken after the probe is freed, so that the probe is not part of it.
    const size_t empty = mem_GetTotalCommit(pool);
    size_t held[2] = {};
    size_t left[2] = {};
    uint32_t delivered[2] = {};
    bool made = true;
    for (int pass = 0; pass < 2; ++pass)
    {
        rudp_impair_enable(settings);
        RudpAddress local = Loopback(0);
        // Made directly and not through the fixture, whose host list could grow and take memory
        // from the pool being measured.
        RudpHost* host = rudp_host_create(&local, 4, 0, 0, RUDP_GAME_VERSION, 0);
        made = made && host != nullptr;
        // Leaves the loop instead of asserting, because an assertion would return with the pool
        // still current and the log sink still off.
        if (host == nullptr)
            break;
        for (int i = 0; i < 40; ++i)
        {
            uint8_t bytes[2] = {uint8_t(i), 0};
            rudpBuffer buffer = {bytes, 2};
            rudp_socket_send(host->socket, &address, &buffer, 1);
        }
        delivered[pass] = rudp_impair_counters().delivered;
        held[pass] = rudp_impair_counters().sent;
        // Pass 0: the layer on to the socket's close (the game's run); pass 1: switched off first.
        if (pass == 1)
            rudp_impair_disable();
        rudp_host_destroy(host);
        rudp_impair_disable();
        left[pass] = mem_GetTotalCommit(pool);
    }
    // The pool must stop being the current one before it is destroyed, or later allocations would
    // go to memory that is no longer a pool.
    mem_PopPool();
    mem_DestroyPool(pool);
    rudp_set_net_log_sink(NetSink);
    ASSERT_TRUE(made);
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(held[pass], 40u) << pass;
        EXPECT_EQ(delivered[pass], 0u) << pass << ": all held";
        if (!routed)
        {
            EXPECT_EQ(left[pass], empty) << pass;
        }
    }
    EXPECT_TRUE(sink.Take().empty()) << "held datagrams are dropped, not sent";
}

// The host's life totals: what one side sends the other receives, datagram for datagram, on a
// clean link; through a lossy one the sender resends, and counts each.
TEST_F(RudpReliabilityTest, TheHostsTrafficTotalsBothWaysAndItsResends)
{
    RudpHost* a = MakeHost();
    RudpHost* b = MakeHost();
    EXPECT_EQ(a->trafficSeen, 0u);
    RudpPeer* peer = Connect(a, b);
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(peer->state, RUDP_PEER_STATE_CONNECTED);
    // The closing second lets the last messages and their acknowledgements arrive, so that the
    // totals of the two sides can be compared with nothing under way.
    const auto exchange = [&](uint32_t ms) {
        for (uint8_t i = 0; i < 20; ++i)
        {
            SendReliable(peer, i);
            Run({a, b}, ms);
        }
        Run({a, b}, 1000);
    };
    exchange(20);
    EXPECT_EQ(a->trafficSeen, 1u);
    // More than the 20 messages, since the handshake's datagrams count as well.
    EXPECT_GT(a->totalDatagramsSent, 20u);
    EXPECT_EQ(a->totalBytesSent, b->totalBytesReceived);
    EXPECT_EQ(b->totalBytesSent, a->totalBytesReceived);
    EXPECT_EQ(a->totalDatagramsSent, b->totalDatagramsReceived);
    EXPECT_EQ(b->totalDatagramsSent, a->totalDatagramsReceived);
    // The totals run for the host's whole life, so the lossy part is judged by its increase over
    // this figure.
    const uint32_t resentClean = a->totalReliableResent;

    rudpImpairSettings settings;
    ASSERT_EQ(rudp_impair_parse("loss=0.3,seed=9", &settings), 0);
    rudp_impair_enable(settings);
    exchange(100);
    rudp_impair_disable();
    ASSERT_EQ(peer->state, RUDP_PEER_STATE_CONNECTED);
    EXPECT_GT(a->totalReliableResent, resentClean + 2);
    // The sender counts a datagram before the layer drops it, so its total runs ahead of the
    // receiver's.
    EXPECT_GT(a->totalBytesSent, b->totalBytesReceived) << "some were lost on the way";
}

TEST_F(RudpReliabilityTest, TenThousandReliableMessagesThroughALossyLink)
{
    rudpImpairSettings settings;
    ASSERT_EQ(rudp_impair_parse("loss=0.1,delay=200,jitter=20,dup=0.05,reorder=0.05,seed=42", &settings), 0);
    rudp_impair_enable(settings);
    RudpHost* a = MakeHost();
    RudpHost* b = MakeHost();
    RudpAddress address = AddressOf(b);
    RudpPeer* peer = rudp_host_connect(a, &address, 2);
    ASSERT_NE(peer, nullptr);
    // The handshake passes through the lossy layer too and may need resends, so it gets up to 400
    // turns of 10 ms.
    for (int i = 0; i < 400 && peer->state != RUDP_PEER_STATE_CONNECTED; ++i)
        Run({a, b}, 10);
    ASSERT_EQ(peer->state, RUDP_PEER_STATE_CONNECTED);

    const uint32_t total = 10000;
    uint32_t sent = 0, received = 0, unsequencedSent = 0, disconnects = 0;
    bool inOrder = true;
    std::set<uint32_t> unsequencedSeen;
    bool unsequencedOnce = true;
    // The bound on steps only stops a stalled run: 200000 steps of 5 ms are 1000 s of the held
    // clock.
    for (uint32_t step = 0; step < 200000 && received < total && !disconnects; ++step)
    {
        // Stays below the limit of 30 commands in flight, above which the link would be dropped.
        // New messages go out only as earlier ones are acknowledged.
        while (sent < total && rudp_peer_reliable_in_flight(peer) < 24)
        {
            uint8_t bytes[4];
            rudp_write32le(bytes, sent++);
            ASSERT_EQ(rudp_peer_send(peer, 0, rudp_packet_create(bytes, 4, RUDP_PACKET_FLAG_RELIABLE)), 0);
        }
        // One unsequenced message every 100 ms runs beside the reliable ones. These may be lost or
        // arrive late, but must not be delivered twice.
        if (step % 20 == 0)
        {
            uint8_t bytes[4];
            rudp_write32le(bytes, unsequencedSent++);
            rudp_peer_send(peer, 1, rudp_packet_create(bytes, 4, RUDP_PACKET_FLAG_UNSEQUENCED));
        }
        Advance(5);
        for (const Event& e : Service({a, b}))
        {
            disconnects += e.type == RUDP_EVENT_TYPE_DISCONNECT;
            if (e.type != RUDP_EVENT_TYPE_RECEIVE || e.host != b || e.bytes.size() != 4)
                continue;
            const uint32_t value = rudp_read32le(e.bytes.data());
            // Messages carry their index, so the next one must equal the number received so far.
            // The count moves only while the order holds: after the first mismatch it stands still
            // and the total check fails too.
            if (e.channel == 0)
                inOrder = inOrder && value == received++;
            else
                unsequencedOnce = unsequencedOnce && unsequencedSeen.insert(value).second;
        }
    }
    const rudpImpairCounters counters = rudp_impair_counters();
    EXPECT_EQ(disconnects, 0u);
    EXPECT_EQ(received, total);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(unsequencedOnce);
    // Shows that the layer really interfered, as a clean link would pass the checks above without
    // testing anything.
    EXPECT_GT(counters.dropped, 0u);
    EXPECT_GT(counters.duplicated, 0u);
    EXPECT_GT(unsequencedSeen.size(), 0u);
}
}  // namespace rudptest
