// The network clock: a client converges on the host's clock through time messages, adapts its
// poll interval to the offsets it measures, ignores repeats, and refuses malformed messages and
// messages from other clients. Two managers in one process on a held clock; the "network" is a
// queue with a delay per direction.

#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_TimeMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Both managers read this one clock, and it moves only when a test or Run moves it, so every delay
// in a test is exact.
double s_clock = 0.0;
double HeldClock()
{
    return s_clock;
}

// One message on its way: it is delivered in the first step of Run whose clock has reached
// arrival.
struct InFlight
{
    double arrival;
    bool toHost;
    ngTimeMessage message;
};

class ngTimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        s_clock = 100.0;
        // The clock source goes in before either manager is built, so the host starts at 100 and
        // the client at 103 on the held clock. The host must also be built first, because the
        // process's instance is the first manager made and a later test relies on that.
        ngTimeManager::SetClockSource(&HeldClock);
        // The client starts 3 s after the host: their clocks differ by that much.
        m_host = std::make_unique<ngTimeManager>();
        m_host->SetHostRole(true);
        s_clock += 3.0;
        m_client = std::make_unique<ngTimeManager>();
        m_client->AddPeer(ngTimePeer::For(0, 0));
        m_host->AddPeer(ngTimePeer::For(1));
        m_host->SetSendHook([this](ngPeerNodeId, const ngTimeMessage& m) { Put(false, m); });
        m_client->SetSendHook([this](ngPeerNodeId, const ngTimeMessage& m) { Put(true, m); });
    }
    void TearDown() override
    {
        // One test calls TearDown by hand, so it has to stand being run on managers that are
        // already gone; resetting an empty pointer does nothing. The held clock is taken away
        // last, when no manager is left to read it.
        m_client.reset();
        m_host.reset();
        ngTimeManager::SetClockSource(nullptr);
    }
    void Put(bool toHost, const ngTimeMessage& message)
    {
        // Messages are counted when sent, not when delivered. With the default delays a request
        // sent at 103.100 reaches the host at 103.120, and an answer sent then reaches the client
        // at 103.320.
        m_flight.push_back({s_clock + (toHost ? m_up : m_down), toHost, message});
        ++(toHost ? m_sentToHost : m_sentToClient);
    }
    // Moves the clock on in 1 ms steps, polling the client and delivering what arrives.
    void Run(double seconds)
    {
        const double end = s_clock + seconds;
        // Adding 0.001 over and over gathers rounding error; the small tolerance keeps it from
        // causing one step too many.
        while (s_clock < end - 1e-9)
        {
            s_clock += 0.001;
            m_client->Poll();
            m_host->Poll();
            for (size_t i = 0; i < m_flight.size();)
                if (m_flight[i].arrival <= s_clock + 1e-9)
                {
                    // The message is copied out and erased before delivery, because the receiver
                    // may answer through its send hook, which appends to m_flight and can move its
                    // storage. After an erase the next entry slides into place i, so i advances
                    // only when nothing was delivered.
                    InFlight f = m_flight[i];
                    m_flight.erase(m_flight.begin() + std::ptrdiff_t(i));
                    ngTimeManager& to = f.toHost ? *m_host : *m_client;
                    // The receiver is told the sender's node, 1 for the client and 0 for the host,
                    // and the arrival time on its own clock.
                    to.OnTimeMessage(f.toHost ? 1 : 0, f.message, to.GetTime());
                }
                else
                    ++i;
        }
    }

    std::unique_ptr<ngTimeManager> m_host;
    std::unique_ptr<ngTimeManager> m_client;
    std::vector<InFlight> m_flight;
    double m_up = 0.020;    // client to host
    double m_down = 0.200;  // host to client
    int m_sentToHost = 0;
    int m_sentToClient = 0;
};
}  // namespace

TEST_F(ngTimeManagerTest, AClientMeetsTheHostsClockWithinHalfTheTransitDifference)
{
    EXPECT_NEAR(m_host->GetTime(), 3.0f, 1e-4);  // the host's local time since its restart
    EXPECT_NEAR(m_client->GetTime(), 0.0f, 1e-4);
    Run(0.35);  // the client polls after 0.1 s; the answer arrives 0.22 s later
    ASSERT_EQ(m_sentToHost, 1);
    ASSERT_EQ(m_sentToClient, 1);
    EXPECT_EQ(m_client->GetStratum(), 1);
    ASSERT_NE(m_client->GetSystemPeer(), nullptr);
    EXPECT_EQ(m_client->GetSystemPeer()->m_node, 0);
    const float error = std::fabs(m_client->GetTime() - m_host->GetTime());
    // Traced with the default delays: the request leaves at client time 0.10 and arrives at host
    // time 3.12, and the answer arrives at client time 0.32. Averaging the two differences, 3.02
    // and 2.80, gives an offset of 2.91 where the true one is 3.00. The remaining 0.09 is half of
    // 0.200 - 0.020, and the two bounds pin the error to it within 2 ms.
    EXPECT_LE(error, float((m_down - m_up) / 2.0) + 2e-3f);
    EXPECT_GE(error, float((m_down - m_up) / 2.0) - 2e-3f);  // the asymmetry is what remains
    // The client answers nobody (the host's stratum is below its own) and the host never polls.
    Run(0.5);
    EXPECT_EQ(m_sentToClient, m_sentToHost);
}

TEST_F(ngTimeManagerTest, ThePollIntervalFollowsTheMeasuredOffset)
{
    const struct
    {
        // The size of the offset picks the step and its sign does not matter: 0.005 multiplies the
        // interval by ten, 0.05 doubles it, 0.1 leaves it and 0.2 halves it. The result stays
        // between 0.1 and 60 s, so 40 doubled gives 60 and 0.15 halved gives 0.1.
        float offset, interval, expected;
    } cases[] = {
        {0.005f, 0.1f, 1.0f}, {-0.005f, 1.0f, 10.0f}, {0.05f, 0.1f, 0.2f}, {0.2f, 1.0f, 0.5f},
        {0.1f, 1.0f, 1.0f},   {0.05f, 40.0f, 60.0f},  {0.2f, 0.15f, 0.1f}, {0.001f, 30.0f, 60.0f},
    };
    for (const auto& c : cases)
    {
        ngTimePeer peer = ngTimePeer::For(0, 0);
        peer.m_offset = c.offset;
        peer.m_pollInterval = c.interval;
        ngTimeManager::AdaptPollInterval(peer);
        EXPECT_FLOAT_EQ(peer.m_pollInterval, c.expected) << c.offset << " " << c.interval;
    }
}

TEST_F(ngTimeManagerTest, ARepeatedTransmitTimeChangesNothingAndIsNotAnswered)
{
    // With 10 ms each way the poll at 0.10 s is answered by 0.12 s, so one full exchange is over
    // when Run ends at 0.15 s.
    m_up = m_down = 0.010;
    Run(0.15);
    ASSERT_EQ(m_sentToClient, 1);
    const float offset = m_client->GetOffset();
    const uint8_t stratum = m_client->GetStratum();
    ngTimeMessage repeat;
    repeat.m_senderIsHost = 1;
    repeat.m_stratum = 0;
    // The transmit time already on record is what makes this a repeat. The other times are far
    // from the real ones, so the offset would jump by many seconds if they were used; the exact
    // comparisons below show that they are not.
    repeat.m_transmit = m_client->FindPeer(0)->m_transmitTime;
    repeat.m_originate = 1.0f;
    repeat.m_receive = 50.0f;
    const int answers = m_sentToHost;
    m_client->OnTimeMessage(0, repeat, m_client->GetTime());
    EXPECT_EQ(m_client->GetOffset(), offset);
    EXPECT_EQ(m_client->GetStratum(), stratum);
    EXPECT_EQ(m_sentToHost, answers);
    // The same on the host: no second answer.
    ngTimeMessage fromClient;
    fromClient.m_transmit = m_host->FindPeer(1)->m_transmitTime;
    const int hostAnswers = m_sentToClient;
    m_host->OnTimeMessage(1, fromClient, m_host->GetTime());
    EXPECT_EQ(m_sentToClient, hostAnswers);
}

TEST_F(ngTimeManagerTest, AfterRestartAPeerIsPolledOnceItsIntervalPasses)
{
    Run(0.5);
    const int polls = m_sentToHost;
    const float interval = m_client->FindPeer(0)->m_pollInterval;
    // The interval must have grown from its first value, otherwise the test could not tell a kept
    // interval from one set back by Restart.
    ASSERT_GT(interval, 0.1f);
    m_client->Restart();
    EXPECT_NEAR(m_client->GetTime(), 0.0f, 1e-6);
    // Local time starts again from zero, so the time of the last poll has to go back with it for
    // the interval to be counted from the restart.
    EXPECT_EQ(m_client->FindPeer(0)->m_lastPoll, 0.0f);
    // The two runs stop 10 ms before and 10 ms after the interval has passed, which leaves room
    // for the 1 ms steps and float rounding.
    Run(double(interval) - 0.01);
    EXPECT_EQ(m_sentToHost, polls);
    Run(0.02);
    EXPECT_EQ(m_sentToHost, polls + 1);
    // Losing the host's record keeps the offset.
    const float offset = m_client->GetOffset();
    m_client->RemovePeer(0);
    EXPECT_EQ(m_client->GetSystemPeer(), nullptr);
    EXPECT_EQ(m_client->GetOffset(), offset);
}

TEST_F(ngTimeManagerTest, WithoutAManagerTheClockIsTheValueSet)
{
    // The fixture's managers have to go first, since the value set by hand is the clock only while
    // no instance exists.
    TearDown();
    ASSERT_EQ(ngTimeManager::GetInstance(), nullptr);
    ngTimeManager::SetNetworkTime(12.5f);
    EXPECT_EQ(ngTimeManager::GetNetworkTime(), 12.5f);
    // The value outlives this test, so it is put back to zero before the fixture is rebuilt for
    // gtest's own TearDown.
    ngTimeManager::SetNetworkTime(0.0f);
    SetUp();
}

TEST_F(ngTimeManagerTest, MalformedMessagesAndClientToClientMessagesAreRefused)
{
    // The process's instance is the host manager made first; this machine is a client here.
    ASSERT_EQ(ngTimeManager::GetInstance(), m_host.get());
    ngPeerList peers(16, 15);
    peers.SetLocalNodeId(1);
    // Connection 0 leads to the host and connection 1 to another client; connection 2 is left
    // without a node for the last case.
    peers.GetConnection(0)->m_peerNodeId = 0;
    peers.GetConnection(0)->m_peerConnectionId = 0;
    peers.GetConnection(1)->m_peerNodeId = 2;
    peers.GetConnection(1)->m_peerConnectionId = 1;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        ngPeerConnectionId connection;
        // Each case has its own transmit time, so none can be turned away merely as a repeat of an
        // earlier one.
        float originate, receive, transmit;
        bool taken;
    } cases[] = {
        {"from the host", 0, 0.0f, 0.0f, 5.0f, true},
        {"from another client", 1, 0.0f, 0.0f, 6.0f, false},
        {"not a number", 0, 0.0f, nan, 7.0f, false},
        {"infinite", 0, inf, 0.0f, 8.0f, false},
        {"negative", 0, 0.0f, 0.0f, -1.0f, false},
        {"a connection without a node", 2, 0.0f, 0.0f, 9.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint32_t refused = m_host->GetRefusedCount();
        const size_t records = m_host->GetPeers().size();
        ngTimeMessage message;
        // Every case claims to come from the host, the one from node 2 included: the connection
        // decides who the sender is, not this field.
        message.m_senderIsHost = 1;
        message.m_stratum = 0;
        message.m_originate = c.originate;
        message.m_receive = c.receive;
        message.m_transmit = c.transmit;
        EXPECT_EQ(message.OnReceive(c.connection), c.taken);
        if (!c.taken)
        {
            EXPECT_EQ(m_host->GetPeers().size(), records);
        }
        // A message on a connection without a node is turned down without reaching the manager's
        // count; the other refusals raise it by one each.
        EXPECT_EQ(m_host->GetRefusedCount(), refused + (c.taken || c.connection == 2 ? 0u : 1u));
    }
}

TEST_F(ngTimeManagerTest, TheMessageTravelsInItsFieldOrder)
{
    ngTimeMessage message;
    // All the values differ, so a reader that takes two fields in the wrong order fails here.
    message.m_senderIsHost = 1;
    message.m_stratum = 3;
    message.m_pollInterval = 0.5f;
    message.m_rootDelay = 0.25f;
    message.m_rootDispersion = 640.0f;
    message.m_referenceTime = 12.0f;
    message.m_originate = 1.5f;
    message.m_receive = 2.5f;
    message.m_transmit = 3.75f;
    ngRangeCoderOutput out;
    ngChunkWriter writer;
    writer.m_stream = &out;
    message.Serialise(writer);
    // The range coder holds back its last bytes until Finish, so the data is complete only after
    // this call.
    out.Finish();
    ngRangeCoderInput in;
    ASSERT_TRUE(in.Append(out.GetData(), out.GetSize()));
    ngChunkReader reader;
    reader.m_stream = &in;
    ngTimeMessage read;
    read.Deserialise(reader);
    EXPECT_EQ(read.m_senderIsHost, 1u);
    EXPECT_EQ(read.m_stratum, 3u);
    EXPECT_EQ(read.m_pollInterval, 0.5f);
    EXPECT_EQ(read.m_rootDelay, 0.25f);
    EXPECT_EQ(read.m_rootDispersion, 640.0f);
    EXPECT_EQ(read.m_referenceTime, 12.0f);
    EXPECT_EQ(read.m_originate, 1.5f);
    EXPECT_EQ(read.m_receive, 2.5f);
    EXPECT_EQ(read.m_transmit, 3.75f);
    // The test sets no delivery on either message; this is the value a time message has from
    // construction.
    EXPECT_EQ(read.m_delivery, ngDelivery_Unsequenced);
}
