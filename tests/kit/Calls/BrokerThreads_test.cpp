// Remote calls while the kit's worker thread dispatches: every message travels as a job of the
// scheduler (an end point that hands what is sent on it back to the broker as received), several
// threads make calls and wait on them, and end points go away meanwhile. Run under
// ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CallsTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/EchoProtocol.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using Ostrel::CallContext;
using Ostrel::ProtocolCallContext;

// What is sent on it comes back to the broker as a received message, through the scheduler.
class WireEndPoint : public kitCallsTest::FakeEndPoint
{
public:
    explicit WireEndPoint(Ostrel::ProtocolRequestBroker* broker) : m_broker(broker) {}
    Ostrel::Result Send(Ostrel::Buffer* buffer, uint32_t) override
    {
        if (!connected)
            return Ostrel::Result(0x80050002u);
        Ostrel::Buffer* copy = Ostrel::Buffer::Buffer_Copy(*buffer);
        m_broker->OnMessage(copy, this);
        copy->Release();
        sends.fetch_add(1);
        return Ostrel::Result(Ostrel::Result::Success);
    }
    std::atomic<uint32_t> sends{0};

private:
    Ostrel::ProtocolRequestBroker* m_broker;
};

TEST(KitBrokerThreads, CallsFromSeveralThreadsWhileTheWorkerDispatches)
{
    kitTest::KitCore kit(true);
    ASSERT_GT(kit.core->GetScheduler()->GetNbWorkerThreads(), 0u);
    Ostrel::ProtocolRequestBroker broker;
    Ostrel::EchoProtocolClient client;
    Ostrel::EchoProtocolServer server;
    WireEndPoint wire(&broker);
    ASSERT_TRUE(broker.RegisterProtocol(&client));
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    client.SetEndPoint(&wire);

    constexpr int kThreads = 4;
    constexpr uint32_t kCalls = 50;
    std::atomic<uint32_t> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < kCalls; ++i)
            {
                ProtocolCallContext context;
                uint32_t sum = 0;
                const uint32_t base = uint32_t(t) * 1000 + i;
                if (!client.CallSum(&context, {base, 1, 2}, &sum))
                    continue;
                if (context.Wait(10000) && context.GetState() == CallContext::CallSuccess && sum == base + 3)
                    answered.fetch_add(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), kThreads * kCalls);
    EXPECT_EQ(server.GetServedCount(), kThreads * kCalls);

    // Calls that will never be answered fail when the end point goes away, from another thread.
    server.SetAnswer(Ostrel::EchoProtocolServer::Answer::Silence);
    std::vector<ProtocolCallContext> silent(10);
    for (ProtocolCallContext& context : silent)
        ASSERT_TRUE(client.CallEcho(&context, 1, "", nullptr, nullptr));
    std::thread loss([&] {
        // The requests are served (silently) before the loss.
        for (int i = 0; i < 10000 && server.GetServedCount() < kThreads * kCalls + 10; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        broker.OnDisconnection(&wire);
    });
    for (ProtocolCallContext& context : silent)
    {
        ASSERT_TRUE(context.Wait(10000));
        EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80010004u);
    }
    loss.join();
    // The worker has let go of every message job before the broker goes.
    for (int i = 0; i < 10000 && broker.GetPendingJobs() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(broker.GetPendingJobs(), 0);
    EXPECT_EQ(kit.core->GetCallRegister()->GetCount(), 0u);
}
}  // namespace
