// The ordering structures of reliable streams: 16-bit sequence order, the sliding window of
// outgoing packets with its threshold diagnostic, the dispatch queue of incoming ones, the timeout
// queue and the round-trip estimator, all on a stepped kit clock.

#include "TransportTestSupport.h"

#include <vector>

#include "kit/Transport/Reliable/DispatchQueue.h"
#include "kit/Transport/Reliable/RTTEstimator.h"
#include "kit/Transport/Reliable/SequenceOrder.h"
#include "kit/Transport/Reliable/SlidingWindow.h"
#include "kit/Transport/Reliable/TimeoutQueue.h"

namespace
{
using kitTest::Bytes;
using Ostrel::PacketOut;
using Ostrel::PacketType;
using Ostrel::SlidingWindow;

// Returns a new reliable packet with a one-byte payload; the caller holds the reference and must
// release it.
PacketOut* Data()
{
    return kitTransportTest::MakePacket(PacketType::DATA, Ostrel::PacketFlag::RELIABLE, Bytes{1});
}

TEST(KitSequenceOrder, DistanceAcrossTheWrap)
{
    // The result is a minus b across the 16-bit wrap, so 0 follows 65535 at distance 1. Exactly
    // half way round, the order is ambiguous and the sign is the opposite of the plain difference:
    // 32768 from 0 gives -32768 and the reverse gives +32768. That positive value does not fit 16
    // signed bits, hence the int32_t.
    struct Case
    {
        uint16_t a, b;
        int32_t d;
    } cases[] = {{1, 0, 1}, {0, 65535, 1}, {65535, 0, -1}, {100, 200, -100}, {32768, 0, -32768}, {0, 32768, 32768}, {5, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Ostrel::SequenceDistance(c.a, c.b), c.d) << c.a << " " << c.b;
}

class KitSlidingWindow : public kitTest::KitClockFixture
{
protected:
    // Pushes n packets and gives up its own references, so the returned pointers are kept alive by
    // the window. They must not be used once the packet has been acknowledged or purged.
    std::vector<PacketOut*> Push(SlidingWindow& window, uint32_t n)
    {
        std::vector<PacketOut*> out;
        for (uint32_t i = 0; i < n; ++i)
        {
            PacketOut* p = Data();
            EXPECT_TRUE(window.Push(p));
            out.push_back(p);
            p->Release();
        }
        return out;
    }
};

TEST_F(KitSlidingWindow, NumbersFromOneAndWrapsAfter65535)
{
    SlidingWindow window(8);
    PacketOut* first = Data();
    ASSERT_TRUE(window.Push(first));
    EXPECT_EQ(first->m_sequenceId, 1);
    EXPECT_EQ(window.GetNextToSend(), first);
    first->Release();
    window.Acknowledged(1);
    // With nothing outstanding, the oldest unacknowledged id equals the next id to be given out, 2
    // here.
    EXPECT_EQ(window.GetOldestUnacknowledged(), window.GetNextId());
    // Walk the ids to the wrap, acknowledging as we go.
    for (uint32_t i = 2; i <= 65535; ++i)
    {
        PacketOut* p = Data();
        ASSERT_TRUE(window.Push(p));
        ASSERT_EQ(window.GetNextToSend(), p);
        // Acknowledging at once keeps the window of 8 sliding; without it GetNextToSend would
        // return null after 8 packets.
        window.Acknowledged(p->m_sequenceId);
        p->Release();
    }
    PacketOut* wrapped = Data();
    ASSERT_TRUE(window.Push(wrapped));
    // The first id is 1, but 0 is an ordinary id after the wrap.
    EXPECT_EQ(wrapped->m_sequenceId, 0);
    EXPECT_EQ(window.GetNextToSend(), wrapped);
    wrapped->Release();
}

TEST_F(KitSlidingWindow, HandsOutTheWindowThenWaitsForTheOldest)
{
    SlidingWindow window(8);
    // Two more than the window holds, so ids 9 and 10 have to wait.
    Push(window, 10);
    for (uint16_t id = 1; id <= 8; ++id)
    {
        PacketOut* next = window.GetNextToSend();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->m_sequenceId, id);
    }
    EXPECT_EQ(window.GetNextToSend(), nullptr);
    // Id 2 is acknowledged out of order. The window starts at the oldest open id, still 1, so it
    // covers 1 to 8 and lets nothing new out.
    window.Acknowledged(2);
    EXPECT_EQ(window.GetNextToSend(), nullptr);
    EXPECT_EQ(window.GetOldestUnacknowledged(), 1);
    window.Acknowledged(1);
    // Acknowledging 1 also steps over 2, which was already done, so the window now covers 3 to 10.
    EXPECT_EQ(window.GetOldestUnacknowledged(), 3);
    PacketOut* ninth = window.GetNextToSend();
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(ninth->m_sequenceId, 9);
    // Unknown and repeated acknowledgements change nothing.
    window.Acknowledged(2);
    window.Acknowledged(500);
    // Ten pushed and two acknowledged; the repeated 2 and the unknown 500 were not counted.
    EXPECT_EQ(window.GetCount(), 8u);
}

TEST_F(KitSlidingWindow, PurgeKeepsTheNumbering)
{
    SlidingWindow window(8);
    Push(window, 3);
    EXPECT_TRUE(window.HasData());
    // Drops the packets but not the numbering: ids 1 to 3 are used up, and both the next id and
    // the send position go on from 4.
    window.Purge();
    EXPECT_FALSE(window.HasData());
    EXPECT_EQ(window.GetCount(), 0u);
    EXPECT_EQ(window.GetNextToSend(), nullptr);
    std::vector<PacketOut*> more = Push(window, 1);
    EXPECT_EQ(more[0]->m_sequenceId, 4);
    EXPECT_EQ(window.GetNextToSend(), more[0]);
}

TEST_F(KitSlidingWindow, RefusesThe65537thUnacknowledgedPacketAndLogsThresholds)
{
    kitTest::LogCapture log;
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Warning);
    // Threshold and queued total are static, shared by all windows, so the test sets a known start
    // and compares the total with its earlier value.
    SlidingWindow::SetThreshold(SlidingWindow::InitialThreshold);
    const uint32_t before = SlidingWindow::GetQueuedTotal();
    SlidingWindow window(8);
    // 65536 packets take up all 16-bit ids. One more would share its id with a packet still
    // waiting, and an acknowledgement could not tell the two apart.
    for (uint32_t i = 0; i < 65536; ++i)
    {
        PacketOut* p = Data();
        ASSERT_TRUE(window.Push(p)) << i;
        p->Release();
    }
    PacketOut* refused = Data();
    EXPECT_FALSE(window.Push(refused));
    refused->Release();
    EXPECT_EQ(window.GetCount(), 65536u);
    // The push that made 5001 crossed 5000 and raised it by 5000 steps since.
    bool above = false, named = false;
    for (const std::string& line : kitTransportTest::Messages(log.Lines()))
    {
        above = above || line == "PRUDP SlidingWindow::Push going above threshold value of 5000";
        named = named || line.find("PRUDP SlidingWindow::Push sliding window with ID = " + std::to_string(window.GetWindowId()) +
                                   " size = 5000") == 0;
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(named);
    // A loose bound, because packets queued before the test count towards the shared total and can
    // shift the step at which the threshold last rose.
    EXPECT_GT(SlidingWindow::GetThreshold(), 60000u);
    // Purging takes the total below the reset value of 500, which logs once more and returns the
    // threshold to its initial value, so that a later rise is reported again.
    window.Purge();
    EXPECT_EQ(SlidingWindow::GetQueuedTotal(), before);
    bool below = false;
    for (const std::string& line : kitTransportTest::Messages(log.Lines()))
        below = below || line == "PRUDP SlidingWindow::Purge going below reset value of 500";
    EXPECT_TRUE(below);
    EXPECT_EQ(SlidingWindow::GetThreshold(), SlidingWindow::InitialThreshold);
}

// An incoming reliable packet of the id.
Ostrel::PacketIn* Incoming(uint16_t id)
{
    // The new packet belongs to the caller, who releases it even if the queue has taken it.
    Ostrel::PacketIn* p = new Ostrel::PacketIn();
    p->SetTypeFlags(PacketType::DATA, Ostrel::PacketFlag::RELIABLE);
    p->m_sequenceId = id;
    return p;
}

TEST(KitDispatchQueue, DeliversInOrderAcrossTheWrapAndDropsWhatIsPastOrTooFarAhead)
{
    Ostrel::DispatchQueue queue(8);
    queue.SetNextId(65535);
    std::vector<Ostrel::PacketIn*> made;
    for (uint16_t id : {uint16_t(1), uint16_t(0), uint16_t(65535)})
    {
        made.push_back(Incoming(id));
        EXPECT_TRUE(queue.Insert(made.back()));
    }
    std::vector<uint16_t> order;
    // GetNext leaves the packet in the queue; Remove takes it out and moves the expected id on.
    // Inserted as 1, 0, 65535, the packets come out as 65535, 0, 1.
    while (Ostrel::Packet* next = queue.GetNext())
    {
        order.push_back(next->m_sequenceId);
        queue.Remove(next);
    }
    EXPECT_EQ(order, (std::vector<uint16_t>{65535, 0, 1}));
    Ostrel::PacketIn* late = Incoming(65534);
    // The next id is 2 by now, so 65534 lies 4 behind it and counts as delivered.
    EXPECT_FALSE(queue.Insert(late));
    // Next is 2 now: 2 + 8 is beyond the window; 9 is its last id.
    Ostrel::PacketIn* far = Incoming(10);
    // An id is taken at distances 0 to 7 from the next one: 10 - 2 = 8 is too far, 9 - 2 = 7 just
    // fits.
    EXPECT_FALSE(queue.Insert(far));
    Ostrel::PacketIn* edge = Incoming(9);
    EXPECT_TRUE(queue.Insert(edge));
    // A duplicate never replaces the held packet.
    Ostrel::PacketIn* duplicate = Incoming(9);
    EXPECT_FALSE(queue.Insert(duplicate));
    EXPECT_EQ(queue.GetCount(), 1u);
    for (Ostrel::PacketIn* p : made)
        p->Release();
    for (Ostrel::PacketIn* p : {late, far, edge, duplicate})
        p->Release();
}

class Expired : public Ostrel::PacketTimeoutHandler
{
public:
    void OnPacketTimeout(PacketOut* packet) override { seen.push_back(packet); }
    // Holds plain pointers without a reference, so they are good for counting and not for use
    // after the packet is released.
    std::vector<PacketOut*> seen;
};

class KitTimeoutQueue : public kitTest::KitClockFixture
{
};

TEST_F(KitTimeoutQueue, ReAddMovesTheExpiryAndADeadlineEndsTheWait)
{
    Expired handler;
    Ostrel::TimeoutQueue queue;
    PacketOut* a = new PacketOut(static_cast<Ostrel::PacketTimeoutHandler*>(&handler), PacketType::DATA, Ostrel::PacketFlag::NEED_ACK, nullptr);
    a->GetResendTimer()->SetTimeout(100);
    // The baseline for the reference checks: being queued adds one, and expiring or being removed
    // gives it back.
    const uint16_t references = a->GetRefCount();
    queue.Add(a);
    a->GetResendTimer()->SetTimeout(300);
    // Adding a queued packet again moves it to its new expiry instead of making a second entry, so
    // the count and the references rise by one in total.
    queue.Add(a);
    EXPECT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(a->GetRefCount(), references + 1);
    // 150 lies past the first expiry of 100 but before the new one of 300, so a call to the
    // handler here would mean that the old entry survived.
    clock.now += 150;
    queue.CheckTimeouts();
    EXPECT_TRUE(handler.seen.empty());
    // The clock is now 350 past the start, beyond 300.
    clock.now += 200;
    queue.CheckTimeouts();
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(a->GetRefCount(), references);
    // Removing a packet that is not queued does nothing.
    queue.Remove(a);
    EXPECT_EQ(a->GetRefCount(), references);
    // A passed give-up deadline hands the packet out before its timer.
    a->GetResendTimer()->SetTimeout(10000);
    // The deadline of 50 comes long before the timer of 10000, so a step of 60 can hand the packet
    // out through the deadline alone.
    a->GetResendTimer()->SetDeadlineIn(50);
    queue.Add(a);
    clock.now += 60;
    queue.CheckTimeouts();
    EXPECT_EQ(handler.seen.size(), 2u);
    EXPECT_EQ(queue.GetCount(), 0u);
    a->Release();
}

TEST(KitRTTEstimator, OneSampleOnAFreshEstimator)
{
    // Until a sample arrives, the timeout is the initial value itself.
    Ostrel::RTTEstimator rtt(250);
    EXPECT_EQ(rtt.GetRTO(), 250u);
    rtt.Update(100);
    // The smoothed field is kept times 8: 250 * 8 = 2000, and the error 100 - 250 = -150 makes it
    // 1850. The variation field starts at 0 and takes the absolute error, 150. The round trip is
    // 1850 / 8 = 231, rounded down, and the timeout is 231 + 4 * (150 / 4) = 231 + 4 * 37 = 379.
    // Whole-number division comes first, so the result is 379 and not 381.
    EXPECT_EQ(rtt.GetSmoothedField(), 1850u);
    EXPECT_EQ(rtt.GetVariationField(), 150u);
    EXPECT_EQ(rtt.GetRTT(), 231u);
    EXPECT_EQ(rtt.GetRTO(), 379u);
    EXPECT_EQ(rtt.GetLastSample(), 100u);
}
}  // namespace
