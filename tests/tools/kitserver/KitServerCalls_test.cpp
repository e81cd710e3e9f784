// Remote calls from this process to twkitserver, a process of its own on 127.0.0.1, on its test
// protocol 100: answered calls, failures, silence that ends in expiry or a cancel, a dropped
// connection, and the same answer bytes through a loopback broker.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../../kit/Core/KitTestSupport.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/EchoProtocol.h"
#include "kit/Core/Core.h"
#include "kit/Core/Time.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using kitTest::Bytes;
using Ostrel::CallContext;
using Ostrel::ProtocolCallContext;
using Ostrel::String;

// The test protocol's client, keeping the bytes of every response it processes.
class RecordingClient : public Ostrel::EchoProtocolClient
{
public:
    void ProcessResponse(Ostrel::Message& response, Ostrel::EndPoint* endPoint) override
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            responses.push_back(kitTest::BytesOf(*response.GetContentBuffer()));
        }
        EchoProtocolClient::ProcessResponse(response, endPoint);
    }
    std::vector<Bytes> Responses()
    {
        std::lock_guard<std::mutex> hold(lock);
        return responses;
    }

private:
    std::mutex lock;
    std::vector<Bytes> responses;
};

class CancelNote : public Ostrel::CallCancelHook
{
public:
    explicit CancelNote(int* count) : m_count(count) {}
    void Cancel(CallContext*) override { ++*m_count; }

private:
    int* m_count;
};

class KitServerCalls : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1")); }
    void TearDown() override
    {
        if (endPoint != nullptr)
            endPoint->Release();
        delete manager;
        Ostrel::Socket::BindAddress.SetValue("0.0.0.0");
    }
    // Starts the client's stream manager, connects to the server and binds the protocol.
    void Connect(const twKitServer::KitServer& server)
    {
        ASSERT_TRUE(transport.Start().IsSuccess());
        manager = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &transport);
        ASSERT_TRUE(manager->Start(0, 0, 0));
        Ostrel::StationURL url("prudp:/");
        url.SetAddress(server.GetAddress().c_str());
        url.SetPort(server.GetPort());
        url.SetStreamID(1);
        url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
        endPoint = manager->GetConnectionManager()->CreateEndPoint(url);
        ASSERT_NE(endPoint, nullptr);
        ASSERT_TRUE(endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 10000).IsSuccess());
        ASSERT_TRUE(manager->GetBroker()->RegisterProtocol(&client));
        client.SetEndPoint(endPoint);
    }

    Ostrel::Core* core = Ostrel::Core::AcquireInstance();
    ~KitServerCalls() override { Ostrel::Core::ReleaseInstance(); }
    Ostrel::UDPTransport transport;
    Ostrel::ClientStreamManager* manager = nullptr;
    Ostrel::EndPoint* endPoint = nullptr;
    RecordingClient client;
};

TEST_F(KitServerCalls, AnAnsweredCallFillsItsOutValuesAndMatchesTheLoopbackBytes)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    Connect(server);
    uint32_t number = 0;
    String text;
    ProtocolCallContext context;
    ASSERT_TRUE(client.CallEcho(&context, 0xCAFE, "over the wire", &number, &text));
    ASSERT_TRUE(context.Wait(10000));
    EXPECT_EQ(context.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x00010001u);
    EXPECT_EQ(number, 0xCAFEu);
    EXPECT_STREQ(text.CStr(), "over the wire");

    // Several calls in flight at once each find their own answer.
    std::vector<ProtocolCallContext> many(8);
    std::vector<uint32_t> sums(8, 0);
    for (uint32_t i = 0; i < many.size(); ++i)
        ASSERT_TRUE(client.CallSum(&many[i], {i, 100, 1000}, &sums[i]));
    for (uint32_t i = 0; i < many.size(); ++i)
    {
        ASSERT_TRUE(many[i].Wait(10000));
        EXPECT_EQ(many[i].GetState(), CallContext::CallSuccess);
        EXPECT_EQ(sums[i], i + 1100);
    }

    // The same call through one broker in loopback gives the same bytes (the call id aside).
    Ostrel::ProtocolRequestBroker local;
    RecordingClient loopClient;
    Ostrel::EchoProtocolServer loopServer;
    ASSERT_TRUE(local.RegisterProtocol(&loopClient));
    ASSERT_TRUE(local.RegisterProtocol(&loopServer));
    loopClient.SetLoopback(0, 0);
    ProtocolCallContext loop;
    ASSERT_TRUE(loopClient.CallEcho(&loop, 0xCAFE, "over the wire", nullptr, nullptr));
    EXPECT_EQ(loop.GetState(), CallContext::CallSuccess);
    Bytes remote = client.Responses().at(0);
    Bytes here = loopClient.Responses().at(0);
    ASSERT_EQ(remote.size(), here.size());
    ASSERT_GE(remote.size(), 10u);
    for (size_t i = 6; i < 10; ++i)
        remote[i] = here[i] = 0;
    EXPECT_EQ(remote, here);
}

TEST_F(KitServerCalls, AFailureAnswerEndsTheCallWithTheServersCode)
{
    // Settings it does not know are refused at the start.
    EXPECT_EQ(twKitServer::Run({"--answer", "sometimes"}), 2);
    EXPECT_EQ(twKitServer::Run({"--answer-code", "0x1FFFFFFFF"}), 2);
    EXPECT_EQ(twKitServer::Run({"--answer-code", "code"}), 2);
    twKitServer::KitServer server({"--answer", "failure", "--answer-code", "0x80030065"});
    ASSERT_TRUE(server.IsReady());
    Connect(server);
    uint32_t number = 77;
    bool flag = true;
    Ostrel::Result failure(Ostrel::Result::Success);
    ProtocolCallContext context;
    context.SetFailureFlagAddress(&flag);
    context.SetFailureResultAddress(&failure);
    ASSERT_TRUE(client.CallEcho(&context, 1, "no", &number, nullptr));
    ASSERT_TRUE(context.Wait(10000));
    EXPECT_EQ(context.GetState(), CallContext::CallFailure);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80030065u);
    EXPECT_EQ(number, 77u);
    EXPECT_FALSE(flag);
    EXPECT_EQ(failure.GetReturnCode(), 0x80030065u);
    // Its bytes: key, flag 0, the code, the call id; nothing more.
    const Bytes answer = client.Responses().at(0);
    ASSERT_EQ(answer.size(), 14u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 10), Bytes({10, 0, 0, 0, 0x64, 0x00, 0x65, 0x00, 0x03, 0x80}));
}

TEST_F(KitServerCalls, ASilentServerLetsTheCallExpireOrBeCancelled)
{
    twKitServer::KitServer server({"--answer", "silence"});
    ASSERT_TRUE(server.IsReady());
    Connect(server);
    ProtocolCallContext timed;
    ASSERT_TRUE(client.CallEcho(&timed, 1, "anyone?", nullptr, nullptr));
    timed.SetDeadline(Ostrel::Time(Ostrel::Time::GetTime().GetValue() + 300));
    ProtocolCallContext forever;
    ASSERT_TRUE(client.CallEcho(&forever, 2, "still there?", nullptr, nullptr));
    ASSERT_TRUE(timed.Wait(10000));
    EXPECT_EQ(timed.GetState(), CallContext::CallFailure);
    EXPECT_EQ(timed.GetResult().GetReturnCode(), 0x8001000Bu);
    // No deadline: still waiting.
    EXPECT_EQ(forever.GetState(), CallContext::CallInProgress);
    // A cancel with a hook ends it and leaves the register.
    int cancels = 0;
    forever.SetCancelHook(new CancelNote(&cancels));
    const uint32_t id = forever.GetCallId();
    EXPECT_TRUE(forever.Cancel(CallContext::CallCancelled));
    EXPECT_EQ(forever.GetState(), CallContext::CallCancelled);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(core->GetCallRegister()->Find(id), nullptr);
    EXPECT_TRUE(client.Responses().empty());
}

TEST_F(KitServerCalls, ADroppedConnectionFailsTheCallsSentOnIt)
{
    twKitServer::KitServer server({"--answer", "drop"});
    ASSERT_TRUE(server.IsReady());
    Connect(server);
    ProtocolCallContext first;
    ProtocolCallContext second;
    ASSERT_TRUE(client.CallEcho(&first, 1, "bye", nullptr, nullptr));
    // The server may drop the connection before the second call leaves: then its send fails
    // at once; else the loss fails it with the first.
    const bool secondSent = client.CallEcho(&second, 2, "bye", nullptr, nullptr);
    ASSERT_TRUE(first.Wait(15000));
    EXPECT_EQ(first.GetState(), CallContext::CallFailure);
    EXPECT_EQ(first.GetResult().GetReturnCode(), 0x80010004u);
    if (secondSent)
    {
        ASSERT_TRUE(second.Wait(15000));
        EXPECT_EQ(second.GetResult().GetReturnCode(), 0x80010004u);
    }
    EXPECT_EQ(second.GetState(), CallContext::CallFailure);
}
}  // namespace
