// Bandwidth counters: their text, the process-wide list and its printing, pairs and sets, the
// broker's counting per protocol, and the protocol-event job's hold on its end point.

#include "TransportTestSupport.h"

#include "kit/Core/SystemSetting.h"
#include "kit/Transport/Sockets/BandwidthCounter.h"
#include "kit/Transport/JobProcessProtocolEvent.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using Ostrel::BandwidthCounter;

TEST(KitBandwidthCounter, FreshTextWrapAndPrinting)
{
    // The minimum starts at the largest 32-bit value, so the first amount added is bound to
    // replace it, and a counter never added to shows 4294967295 in its text.
    BandwidthCounter fresh("fresh");
    EXPECT_STREQ(fresh.GetText().CStr(), "BandwidthCounter fresh: Mn= 4294967295, Mx=0, T=0, Nb=0");
    BandwidthCounter used("used");
    used.Add(0xFFFFFFF0u);
    // The total wraps modulo 2^32: 0xFFFFFFF0 + 0x20 = 0x100000010, of which 0x10 (16) is kept.
    // Minimum and maximum follow the single amounts, not the total, so they stay at 32 and
    // 4294967280.
    used.Add(0x20);
    EXPECT_EQ(used.GetTotal(), 0x10u);
    EXPECT_STREQ(used.GetText().CStr(), "BandwidthCounter used: Mn= 32, Mx=4294967280, T=16, Nb=2");

    kitTest::LogCapture log;
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Info);
    // With true, a counter without additions is left out, so of the two only "used" may appear.
    BandwidthCounter::PrintAll(true);
    bool sawUsed = false, sawFresh = false;
    for (const std::string& line : kitTransportTest::Messages(log.Lines()))
    {
        sawUsed = sawUsed || line.find("BandwidthCounter used:") == 0;
        sawFresh = sawFresh || line.find("BandwidthCounter fresh:") == 0;
    }
    EXPECT_TRUE(sawUsed);
    EXPECT_FALSE(sawFresh);
    BandwidthCounter::ResetAll();
    EXPECT_EQ(used.GetCount(), 0u);
    EXPECT_EQ(used.GetMinimum(), 0xFFFFFFFFu);
}

TEST(KitBandwidthCounter, ListFollowsTheCountersLife)
{
    // The list is shared by the whole process and may already hold other counters, so the test
    // compares against this count rather than against zero.
    const uint32_t before = BandwidthCounter::GetListCount();
    {
        Ostrel::BandwidthCounterSet set("Protocol");
        set.GetPair(20).Incoming().Add(5);
        // Asking for a key again finds the existing pair; a second one would raise the pair count
        // to 2 and the list by four instead of two.
        set.GetPair(20);
        EXPECT_EQ(set.GetPairCount(), 1u);
        EXPECT_NE(BandwidthCounter::Find("Protocol 20/Incoming"), nullptr);
        EXPECT_NE(BandwidthCounter::Find("Protocol 20/Outgoing"), nullptr);
        EXPECT_EQ(BandwidthCounter::GetListCount(), before + 2);
    }
    EXPECT_EQ(BandwidthCounter::GetListCount(), before);
    EXPECT_EQ(BandwidthCounter::Find("Protocol 20/Incoming"), nullptr);
}

TEST(KitBandwidthCounter, BrokerCountsPerProtocolOnlyWhenEnabled)
{
    // A response of protocol 20 (for no client protocol): the key follows the length field.
    const kitTest::Bytes message{4, 0, 0, 0, 20, 1, 2, 3};
    Ostrel::Buffer* buffer = kitTest::BufferOf(message);
    {
        Ostrel::ProtocolRequestBroker broker;
        broker.ProcessMessage(nullptr, buffer);
        BandwidthCounter* in = BandwidthCounter::Find("Protocol 20/Incoming");
        ASSERT_NE(in, nullptr);
        // The whole message is counted, the four bytes of the length field included: 4 + 4 = 8.
        EXPECT_EQ(in->GetTotal(), 8u);
    }
    // The setting is process-wide. It is changed before the broker is built and put back to 1
    // below, since later tests in the same process would otherwise run with counting off.
    Ostrel::KitSettings::EnableBandwidthCounters.SetValue(0);
    {
        Ostrel::ProtocolRequestBroker broker;
        broker.ProcessMessage(nullptr, buffer);
        EXPECT_EQ(broker.GetCounters().GetPairCount(), 0u);
        // Switching the counters off stops only the counting; the message is still processed.
        EXPECT_EQ(broker.GetProcessedCount(), 1u);
    }
    Ostrel::KitSettings::EnableBandwidthCounters.SetValue(1);
    buffer->Release();
}

class Event : public Ostrel::JobProcessProtocolEvent
{
public:
    Event() : JobProcessProtocolEvent(nullptr, nullptr, "test") {}
    void Execute() override {}
};

TEST(KitProtocolEventJob, ProcessingTimeIsZeroUntilMarked)
{
    Event* job = new Event();
    EXPECT_EQ(job->GetProcessingTime(), 0u);
    job->MarkProcessingStart();
    EXPECT_LT(job->GetProcessingTime(), 60000000u);
    job->Release();
}
}  // namespace
