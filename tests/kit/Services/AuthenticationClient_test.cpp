// The authentication client's login refuses, starting nothing and leaving the context as it was,
// unless its protocol-10 client sits on a broker with a connected end point; connected, the login
// job starts and the context's time left becomes the calls' time-out.

#include <gtest/gtest.h>

#include <functional>

#include "../Calls/CallsTestSupport.h"
#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Time.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace kitAuthenticationClientTest
{
using Ostrel::CallContext;

TEST(KitAuthenticationClient, LoginStartsOnlyOnAConnectedEndPoint)
{
    kitTest::KitCore kit(false);
    Ostrel::ProtocolRequestBroker broker;
    Ostrel::TicketGrantingProtocolClient protocol;
    Ostrel::AuthenticationClient client;
    kitCallsTest::FakeEndPoint endPoint;
    endPoint.connected = false;
    Ostrel::Result result;
    auto login = [&](CallContext& context) {
        return client.Login(&context, &result, "wingleader", "password", nullptr, nullptr);
    };
    struct Stage
    {
        const char* what;
        std::function<void()> set;
        bool starts;
    };
    const Stage stages[] = {
        {"no protocol client", [] {}, false},
        {"a protocol client on no broker", [&] { client.SetProtocol(&protocol); }, false},
        {"on a broker without an end point", [&] { ASSERT_TRUE(broker.RegisterProtocol(&protocol)); }, false},
        {"on an end point not connected", [&] { protocol.SetEndPoint(&endPoint); }, false},
        {"on a connected end point", [&] { endPoint.connected = true; }, true},
    };
    for (const Stage& stage : stages)
    {
        SCOPED_TRACE(stage.what);
        stage.set();
        EXPECT_EQ(client.IsConnected(), stage.starts);
        CallContext context;
        context.SetDeadline(Ostrel::Time::DeadlineFromTimeout(4000));
        EXPECT_EQ(login(context), stage.starts);
        EXPECT_EQ(context.GetState(), stage.starts ? uint32_t(CallContext::CallInProgress) : uint32_t(CallContext::Available));
        if (stage.starts)
        {
            EXPECT_LE(client.GetTimeout(), 4000u);
            EXPECT_GT(client.GetTimeout(), 3000u);
        }
    }
    broker.UnregisterProtocol(&protocol);
    // A loopback client has no end point to be connected on.
    Ostrel::TicketGrantingProtocolClient loopback;
    ASSERT_TRUE(broker.RegisterProtocol(&loopback));
    loopback.SetLoopback(0, 0);
    Ostrel::AuthenticationClient local;
    local.SetProtocol(&loopback);
    EXPECT_TRUE(local.IsReady());
    EXPECT_FALSE(local.IsConnected());
    CallContext context;
    EXPECT_FALSE(local.Login(&context, &result, "wingleader", "password", nullptr, nullptr));
    EXPECT_EQ(context.GetState(), uint32_t(CallContext::Available));
    broker.UnregisterProtocol(&loopback);
}
}  // namespace kitAuthenticationClientTest
