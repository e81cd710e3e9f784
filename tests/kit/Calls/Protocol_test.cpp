// Remote calls through the request broker with hand-made messages: the bytes of requests and
// responses, loopback calls, unknown protocols and methods, short and hostile messages, the
// counters and the options of server protocols, and end points that go away.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CallsTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/EchoProtocol.h"
#include "kit/Calls/Protocol.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Diagnostics/Log.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Diagnostics/PerfCounter.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Time.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using kitCallsTest::Bytes;
using kitCallsTest::FakeEndPoint;
using kitCallsTest::Framed;
using kitCallsTest::Join;
using kitCallsTest::KitString;
using kitCallsTest::Payload;
using kitCallsTest::U32;
using Ostrel::CallContext;
using Ostrel::EchoProtocolClient;
using Ostrel::EchoProtocolServer;
using Ostrel::ProtocolCallContext;
using Ostrel::Result;
using Ostrel::String;

class KitCallsBroker : public ::testing::Test
{
protected:
    // Hands a received message to the broker as its job would; what the end point was sent.
    std::vector<Bytes> Deliver(const Bytes& message, FakeEndPoint* from)
    {
        const size_t before = from != nullptr ? from->sent.size() : 0;
        Ostrel::Buffer* buffer = kitTest::BufferOf(message);
        broker.ProcessMessage(from, buffer);
        buffer->Release();
        if (from == nullptr)
            return {};
        return std::vector<Bytes>(from->sent.begin() + long(before), from->sent.end());
    }
    // The request of a call just sent on the end point.
    Bytes LastSent(FakeEndPoint& endPoint)
    {
        EXPECT_FALSE(endPoint.sent.empty());
        return endPoint.sent.empty() ? Bytes() : endPoint.sent.back();
    }

    kitTest::KitCore kit{false};
    Ostrel::CallContextRegister* calls = kit.core->GetCallRegister();
    Ostrel::ProtocolRequestBroker broker;
    FakeEndPoint endPoint;
};

// A client protocol that notes what the broker tells it.
class WatchingClient : public EchoProtocolClient
{
public:
    void OnEndPointDisconnected(Ostrel::EndPoint* endPoint) override
    {
        disconnected.push_back(endPoint);
        ids.push_back({Ostrel::Core::GetCallerPrincipalID(), Ostrel::Core::GetCallerConnectionID()});
    }
    void OnEndPointEvent(Ostrel::EndPoint*, uint32_t event) override { events.push_back(event); }
    std::vector<Ostrel::EndPoint*> disconnected;
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    std::vector<uint32_t> events;
};

TEST_F(KitCallsBroker, RequestAndResponseBytesOfProtocolTen)
{
    EchoProtocolClient client;
    client.SetProtocolId(10);
    client.SetEndPoint(&endPoint);
    EchoProtocolServer server;
    server.SetProtocolId(10);
    ASSERT_TRUE(broker.RegisterProtocol(&client));
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    EXPECT_EQ(client.GetKey(), 0x0A);
    EXPECT_EQ(server.GetKey(), 0x8A);

    calls->SetNextId(7);
    ProtocolCallContext context;
    uint32_t number = 0;
    String text;
    ASSERT_TRUE(client.CallEcho(&context, 0x11223344, "ab", &number, &text));
    EXPECT_EQ(context.GetCallId(), 7u);
    EXPECT_EQ(endPoint.sentFlags.back(), Ostrel::EndPoint::SendReliable);
    const Bytes request = LastSent(endPoint);
    EXPECT_EQ(Payload(request), Join({{0x8A}, U32(7), U32(1), U32(0x11223344), KitString("ab")}));

    // The server side answers on the end point it came from.
    std::vector<Bytes> answers = Deliver(request, &endPoint);
    ASSERT_EQ(answers.size(), 1u);
    const Bytes response = answers[0];
    EXPECT_EQ(Payload(response), Join({{0x0A, 0x01}, U32(7), U32(0x8001), U32(0x11223344), KitString("ab")}));

    // The response completes the call and fills the out values.
    Deliver(response, &endPoint);
    EXPECT_EQ(context.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x00010001u);
    EXPECT_EQ(number, 0x11223344u);
    EXPECT_STREQ(text.CStr(), "ab");
    EXPECT_EQ(calls->Find(7), nullptr);

    // A failure: flag 0, the code, the call id, and nothing else (length field 10).
    server.SetAnswer(EchoProtocolServer::Answer::Failure, 0x80030065);
    answers = Deliver(request, &endPoint);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], Join({U32(10), {0x0A, 0x00}, U32(0x80030065), U32(7)}));

    // A method id's upper 16 bits are ignored.
    server.SetAnswer(EchoProtocolServer::Answer::Values);
    const Bytes wide = Framed(Join({{0x8A}, U32(9), U32(0x00010001), U32(5), KitString("")}));
    answers = Deliver(wide, &endPoint);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Payload(answers[0]), Join({{0x0A, 0x01}, U32(9), U32(0x8001), U32(5), KitString("")}));
}

// A server method that ends with a success code of its own.
class OwnSuccessServer : public EchoProtocolServer
{
public:
    void DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond) override
    {
        EchoProtocolServer::DispatchMethod(request, body, respond);
        if (GetAnswer() == Answer::Values)
            SetOperationResult(Result(0x00010007u));
    }
};

TEST_F(KitCallsBroker, LoopbackCallsRunAtOnceAndGiveTheCallerPlainSuccess)
{
    EchoProtocolClient client;
    OwnSuccessServer server;
    ASSERT_TRUE(broker.RegisterProtocol(&client));
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    client.SetLoopback(42, 7);

    ProtocolCallContext context;
    uint32_t number = 0;
    String text;
    ASSERT_TRUE(client.CallEcho(&context, 99, "loop", &number, &text));
    EXPECT_EQ(context.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x00010001u);
    EXPECT_EQ(number, 99u);
    EXPECT_STREQ(text.CStr(), "loop");
    // The target took the caller's loopback ids; a null caller keeps them.
    EXPECT_TRUE(server.IsLoopback());
    EXPECT_EQ(server.GetCallerPrincipalId(), 42u);
    client.SetCurrentCaller(nullptr);
    EXPECT_TRUE(client.IsLoopback());
    EXPECT_EQ(client.GetCallerConnectionId(), 7u);
    // A real end point ends loopback.
    endPoint.SetIds(5, 6);
    client.SetCurrentCaller(&endPoint);
    EXPECT_FALSE(client.IsLoopback());
    EXPECT_EQ(client.GetCallerPrincipalId(), 5u);
    client.SetLoopback(42, 7);

    // Null out addresses: the values are read and dropped.
    ProtocolCallContext unwanted;
    ASSERT_TRUE(client.CallEcho(&unwanted, 1, "x", nullptr, nullptr));
    EXPECT_EQ(unwanted.GetState(), CallContext::CallSuccess);

    // A failing server: the call fails with its code, writes no out value, and the send answers
    // false (the local processing failed).
    server.SetAnswer(EchoProtocolServer::Answer::Failure, 0x8003006Bu);
    number = 5;
    ProtocolCallContext failing;
    bool flag = true;
    Result failure(Result::Success);
    failing.SetFailureFlagAddress(&flag);
    failing.SetFailureResultAddress(&failure);
    EXPECT_FALSE(client.CallEcho(&failing, 7, "y", &number, nullptr));
    EXPECT_EQ(failing.GetState(), CallContext::CallFailure);
    EXPECT_EQ(failing.GetResult().GetReturnCode(), 0x8003006Bu);
    EXPECT_EQ(number, 5u);
    EXPECT_FALSE(flag);
    EXPECT_EQ(failure.GetReturnCode(), 0x8003006Bu);

    // No server protocol under the flipped key: 0x80010002 at once.
    EchoProtocolClient lonely;
    lonely.SetProtocolId(101);
    ASSERT_TRUE(broker.RegisterProtocol(&lonely));
    lonely.SetLoopback(0, 0);
    ProtocolCallContext unknown;
    EXPECT_FALSE(lonely.CallEcho(&unknown, 1, "z", nullptr, nullptr));
    EXPECT_EQ(unknown.GetState(), CallContext::CallFailure);
    EXPECT_EQ(unknown.GetResult().GetReturnCode(), 0x80010002u);
}

// Counts the trace hook's calls and the trace indentation they came in.
class TracingClient : public EchoProtocolClient
{
public:
    void Trace(uint32_t flags) override
    {
        traced.push_back(flags);
        indents.push_back(Ostrel::TraceLog::GetInstance()->GetOutputFormat()->GetIndentation());
    }
    std::vector<uint32_t> traced;
    std::vector<uint32_t> indents;
};

TEST_F(KitCallsBroker, LocalProcessingThatFailsBeforeAnswerFailsTheCallStillInProgress)
{
    TracingClient client;
    EchoProtocolServer server;
    ASSERT_TRUE(broker.RegisterProtocol(&client));
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    client.SetLoopback(0, 0);

    // An echo request without its values: the server cannot read it and sends no answer, so the
    // call is still in progress when the processing fails.
    ProtocolCallContext context;
    Ostrel::Message request;
    ASSERT_TRUE(client.BeginRequest(request, &context, Ostrel::EchoProtocol::Echo));
    EXPECT_FALSE(client.SendRequest(&context, request));
    EXPECT_EQ(context.GetState(), CallContext::CallFailure);
    EXPECT_NE(context.GetResult().GetReturnCode() & 0x80000000u, 0u);
    EXPECT_TRUE(client.traced.empty());

    // A silent server: processing succeeded, the call waits for an answer.
    server.SetAnswer(EchoProtocolServer::Answer::Silence);
    ProtocolCallContext silent;
    EXPECT_TRUE(client.CallEcho(&silent, 1, "s", nullptr, nullptr));
    EXPECT_EQ(silent.GetState(), CallContext::CallInProgress);
    silent.SetFailure(Result(Result::Failure));

    // Every response processed calls the trace hook with 0, inside an indentation of 2.
    server.SetAnswer(EchoProtocolServer::Answer::Values);
    const uint32_t before = Ostrel::TraceLog::GetInstance()->GetOutputFormat()->GetIndentation();
    ProtocolCallContext answered;
    EXPECT_TRUE(client.CallEcho(&answered, 2, "t", nullptr, nullptr));
    ASSERT_EQ(client.traced, std::vector<uint32_t>({0}));
    EXPECT_EQ(client.indents, std::vector<uint32_t>({before + 2}));
    EXPECT_EQ(Ostrel::TraceLog::GetInstance()->GetOutputFormat()->GetIndentation(), before);
}

TEST_F(KitCallsBroker, RequestsWithoutBrokerOrEndPointFailAtOnce)
{
    EchoProtocolClient client;
    ProtocolCallContext context;
    EXPECT_FALSE(client.CallEcho(&context, 1, "a", nullptr, nullptr));
    EXPECT_EQ(context.GetState(), CallContext::CallFailure);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80010001u);

    ASSERT_TRUE(broker.RegisterProtocol(&client));
    EXPECT_FALSE(client.CallEcho(&context, 1, "a", nullptr, nullptr));
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80010001u);

    // A send the end point refuses fails the call with its result.
    client.SetEndPoint(&endPoint);
    endPoint.connected = false;
    EXPECT_FALSE(client.CallEcho(&context, 1, "a", nullptr, nullptr));
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80050002u);
    EXPECT_EQ(calls->GetCount(), 0u);

    // A context in progress cannot start a second call: nothing is sent.
    endPoint.connected = true;
    ASSERT_TRUE(client.CallEcho(&context, 1, "a", nullptr, nullptr));
    EXPECT_FALSE(client.CallEcho(&context, 2, "b", nullptr, nullptr));
    EXPECT_EQ(endPoint.sent.size(), 1u);
    EXPECT_EQ(context.GetState(), CallContext::CallInProgress);
}

TEST_F(KitCallsBroker, UnknownProtocolsAndMessagesThatDoNotRead)
{
    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(1);
    // Protocol 1 without a server: dropped, nothing logged.
    EXPECT_TRUE(Deliver(Framed(Join({{0x81}, U32(3), U32(1), KitString("line")})), &endPoint).empty());
    EXPECT_TRUE(capture.Lines().empty());

    // Another unknown server protocol: a warning and a failure response.
    std::vector<Bytes> answers = Deliver(Framed(Join({{0x95}, U32(3), U32(1)})), &endPoint);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Payload(answers[0]), Join({{0x15, 0x00}, U32(0x80010002), U32(3)}));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("Received a message sent to an unknown protocol (ID 21, Type server)"), std::string::npos);

    // A response for an unknown client protocol.
    Deliver(Framed(Join({{0x0E, 0x01}, U32(3), U32(0x8001)})), &endPoint);
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_NE(capture.Lines()[1].find("Received a message sent to an unknown client protocol (ID 14)"), std::string::npos);

    // A request of its key alone: the call id does not read; logged with the details.
    EXPECT_TRUE(Deliver(Framed({0x95}), &endPoint).empty());
    ASSERT_GE(capture.Lines().size(), 3u);
    const std::string line = capture.Lines().back();
    EXPECT_NE(line.find("ProtocolRequestBroker: Error processing message. pBuffer="), std::string::npos) << line;
    EXPECT_NE(line.find(" key=149 CntSize=5 Size="), std::string::npos) << line;
    EXPECT_NE(line.find("  EndPoint: CID=0 PID=0 URL=prudp:/"), std::string::npos) << line;
    Deliver(Framed({0x95}), nullptr);
    EXPECT_NE(capture.Lines().back().find("  <EndPoint is NULL>"), std::string::npos);

    // A length field that disagrees with the size: nothing of it is read, nothing answered.
    const size_t before = capture.Lines().size();
    Bytes lying = Framed(Join({{0x95}, U32(3), U32(1)}));
    lying[0] = 0xFF;
    EXPECT_TRUE(Deliver(lying, &endPoint).empty());
    EXPECT_GT(capture.Lines().size(), before);
    EXPECT_NE(capture.Lines().back().find("Error processing message"), std::string::npos);
    EXPECT_TRUE(Deliver({}, &endPoint).empty());
}

TEST_F(KitCallsBroker, HostileResponsesAreRefusedAndWriteNoOutValue)
{
    EchoProtocolClient client;
    EchoProtocolClient other;
    other.SetProtocolId(101);
    client.SetEndPoint(&endPoint);
    ASSERT_TRUE(broker.RegisterProtocol(&client));
    ASSERT_TRUE(broker.RegisterProtocol(&other));
    FakeEndPoint stranger("prudp:/address=127.0.0.2;port=6000");

    struct Case
    {
        const char* name;
        // The response to the call with this id.
        std::function<Bytes(uint32_t)> response;
        FakeEndPoint* from;
        uint32_t state;
        uint32_t code;
    };
    const std::vector<Case> cases = {
        {"from another end point", [](uint32_t id) { return Framed(Join({{0x64, 1}, U32(id), U32(0x8001), U32(9), KitString("x")})); },
         &stranger, CallContext::CallInProgress, 0x80010001},
        {"another method", [](uint32_t id) { return Framed(Join({{0x64, 1}, U32(id), U32(0x8002), U32(9)})); }, &endPoint,
         CallContext::CallFailure, 0x80010002},
        {"another protocol", [](uint32_t id) { return Framed(Join({{0x65, 1}, U32(id), U32(0x8001), U32(9), KitString("x")})); },
         &endPoint, CallContext::CallFailure, 0x80010002},
        {"a failure with a success code", [](uint32_t id) { return Framed(Join({{0x64, 0}, U32(0x00010001), U32(id)})); },
         &endPoint, CallContext::CallFailure, 0x80010001},
        {"out values cut short", [](uint32_t id) { return Framed(Join({{0x64, 1}, U32(id), U32(0x8001), U32(9), {5, 0, 'a'}})); },
         &endPoint, CallContext::CallFailure, 0x80010001},
        {"the text's length missing", [](uint32_t id) { return Framed(Join({{0x64, 1}, U32(id), U32(0x8001), U32(9)})); },
         &endPoint, CallContext::CallFailure, 0x80010001},
        {"a length that lies", [](uint32_t id) {
             Bytes b = Framed(Join({{0x64, 1}, U32(id), U32(0x8001), U32(9), KitString("x")}));
             b[0] = uint8_t(b[0] + 1);
             return b;
         },
         &endPoint, CallContext::CallInProgress, 0x80010001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProtocolCallContext context;
        uint32_t number = 1234;
        String text("untouched");
        ASSERT_TRUE(client.CallEcho(&context, 9, "x", &number, &text));
        Deliver(c.response(context.GetCallId()), c.from);
        EXPECT_EQ(context.GetState(), c.state);
        EXPECT_EQ(context.GetResult().GetReturnCode(), c.code);
        EXPECT_EQ(number, 1234u);
        EXPECT_STREQ(text.CStr(), "untouched");
        // The right answer still completes a call that waited on.
        if (c.state == CallContext::CallInProgress)
        {
            Deliver(Framed(Join({{0x64, 1}, U32(context.GetCallId()), U32(0x8001), U32(9), KitString("x")})), &endPoint);
            EXPECT_EQ(context.GetState(), CallContext::CallSuccess);
            EXPECT_EQ(number, 9u);
        }
    }

    // A method the client's reader does not know fails the call, with no trap.
    ProtocolCallContext context;
    Ostrel::Message request;
    ASSERT_TRUE(client.BeginRequest(request, &context, 7));
    ASSERT_TRUE(client.SendRequest(&context, request));
    Deliver(Framed(Join({{0x64, 1}, U32(context.GetCallId()), U32(0x8007)})), &endPoint);
    EXPECT_EQ(context.GetState(), CallContext::CallFailure);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80010002u);

    // An answer after the context was reset finds no call.
    ProtocolCallContext done;
    uint32_t number = 0;
    ASSERT_TRUE(client.CallEcho(&done, 3, "", &number, nullptr));
    const uint32_t id = done.GetCallId();
    const Bytes answer = Framed(Join({{0x64, 1}, U32(id), U32(0x8001), U32(3), KitString("")}));
    Deliver(answer, &endPoint);
    ASSERT_EQ(done.GetState(), CallContext::CallSuccess);
    ASSERT_TRUE(done.Reset());
    number = 0;
    Deliver(answer, &endPoint);
    EXPECT_EQ(done.GetState(), CallContext::Available);
    EXPECT_EQ(number, 0u);
}

TEST_F(KitCallsBroker, ListCountsPastTheBytesFailTheRequestBeforeAnythingIsReserved)
{
    EchoProtocolServer server;
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    kitTest::LogCapture capture;
    // A count of 2^30 numbers with 8 bytes behind it: refused, not answered, logged.
    EXPECT_TRUE(Deliver(Framed(Join({{0xE4}, U32(4), U32(2), U32(0x40000000), U32(1), U32(2)})), &endPoint).empty());
    ASSERT_FALSE(capture.Lines().empty());
    EXPECT_NE(capture.Lines().back().find("Error processing message"), std::string::npos);
    // The same list, told truthfully.
    std::vector<Bytes> answers = Deliver(Framed(Join({{0xE4}, U32(4), U32(2), U32(2), U32(1), U32(2)})), &endPoint);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Payload(answers[0]), Join({{0x64, 1}, U32(4), U32(0x8002), U32(3)}));
    // An unknown method is answered with 0x80010002.
    answers = Deliver(Framed(Join({{0xE4}, U32(5), U32(9)})), &endPoint);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Payload(answers[0]), Join({{0x64, 0}, U32(0x80010002), U32(5)}));
}

TEST_F(KitCallsBroker, RegistrationKeysAndLookups)
{
    EchoProtocolClient first;
    EchoProtocolClient second;
    EchoProtocolServer server;
    EXPECT_TRUE(broker.RegisterProtocol(&first));
    EXPECT_FALSE(broker.RegisterProtocol(&second));
    EXPECT_EQ(second.GetFaultCount(), 1u);
    EXPECT_TRUE(broker.RegisterProtocol(&server));
    EXPECT_EQ(broker.FindProtocol(0x64), &first);
    EXPECT_EQ(broker.FindProtocol(0xE4), &server);
    EXPECT_EQ(broker.FindServerProtocol(100), &server);
    EXPECT_EQ(broker.FindClientProtocol(100), &first);
    EXPECT_EQ(broker.FindProtocol(100, Ostrel::Protocol::ServerType), &server);
    broker.UnregisterProtocol(&second);
    EXPECT_EQ(second.GetFaultCount(), 2u);
    EXPECT_EQ(broker.FindProtocol(0x64), &first);
    broker.UnregisterProtocol(&first);
    EXPECT_EQ(broker.FindProtocol(0x64), nullptr);
    EXPECT_TRUE(broker.RegisterProtocol(&second));

    // Option 1: registered while the component is initialised.
    EchoProtocolClient component;
    component.SetProtocolId(102);
    component.SetBroker(&broker);
    component.Initialize();
    EXPECT_EQ(broker.FindProtocol(102), &component);
    component.Terminate();
    EXPECT_EQ(broker.FindProtocol(102), nullptr);
    EXPECT_STREQ(component.GetType(), "ClientProtocol");
    EXPECT_STREQ(server.GetType(), "ServerProtocol");
    EXPECT_TRUE(server.IsAKindOf(Ostrel::Protocol::TypeName));
    EXPECT_TRUE(server.IsAKindOf(Ostrel::SystemComponent::TypeName));
}

TEST_F(KitCallsBroker, DisconnectionFailsTheCallsOfTheEndPointAndTellsTheProtocols)
{
    WatchingClient client;
    ASSERT_TRUE(broker.RegisterProtocol(&client));
    FakeEndPoint other("prudp:/address=127.0.0.3;port=7000");
    client.SetEndPoint(&endPoint);
    ProtocolCallContext a;
    ProtocolCallContext b;
    ASSERT_TRUE(client.CallEcho(&a, 1, "", nullptr, nullptr));
    ASSERT_TRUE(client.CallEcho(&b, 2, "", nullptr, nullptr));
    client.SetEndPoint(&other);
    ProtocolCallContext c;
    ASSERT_TRUE(client.CallEcho(&c, 3, "", nullptr, nullptr));

    // Without both ids the protocols are not told; the calls fail all the same.
    broker.OnDisconnection(&endPoint);
    EXPECT_TRUE(client.disconnected.empty());
    for (ProtocolCallContext* context : {&a, &b})
    {
        EXPECT_EQ(context->GetState(), CallContext::CallFailure);
        EXPECT_EQ(context->GetResult().GetReturnCode(), 0x80010004u);
    }
    EXPECT_EQ(c.GetState(), CallContext::CallInProgress);

    // With both ids every protocol is told, with the end point's ids as the caller's.
    other.SetIds(42, 9);
    broker.OnDisconnection(&other);
    ASSERT_EQ(client.disconnected.size(), 1u);
    EXPECT_EQ(client.disconnected[0], &other);
    EXPECT_EQ(client.ids[0], std::make_pair(42u, 9u));
    EXPECT_EQ(c.GetResult().GetReturnCode(), 0x80010004u);
    EXPECT_EQ(Ostrel::Core::GetCallerPrincipalID(), 0u);
    broker.OnFault(&other, 77);
    EXPECT_EQ(client.events, std::vector<uint32_t>({77}));
}

// A server method that logs a line.
class LoggingServer : public EchoProtocolServer
{
public:
    void DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond) override
    {
        Ostrel::EventLog::Log(Ostrel::EventLog::Warning, "%s", "inside the call");
        EchoProtocolServer::DispatchMethod(request, body, respond);
    }
};

TEST_F(KitCallsBroker, TheLogPrefixesReadTheCallerOfTheRequestBeingServed)
{
    LoggingServer server;
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    kitTest::LogCapture capture;
    capture.Format()->SetConnectionId(true);
    capture.Format()->SetPrincipalId(true);
    endPoint.SetIds(42, 7);
    Deliver(Framed(Join({{0xE4}, U32(1), U32(1), U32(0), KitString("")})), &endPoint);
    Ostrel::EventLog::Log(Ostrel::EventLog::Warning, "%s", "after the call");
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_NE(capture.Lines()[0].find("CID:7|PID:42"), std::string::npos) << capture.Lines()[0];
    // Outside a dispatch the thread has no caller.
    EXPECT_NE(capture.Lines()[1].find("CID:unknown|PID:unknown"), std::string::npos) << capture.Lines()[1];
}

TEST_F(KitCallsBroker, CountersOptionsAndBandwidth)
{
    EchoProtocolServer server;
    server.SetProtocolId(14);
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    EXPECT_STREQ(server.GetCallCounter()->GetName().CStr(), "<unknown>");
    const Bytes request = Framed(Join({{0x8E}, U32(1), U32(1), U32(0), KitString("abc")}));
    ASSERT_EQ(Deliver(request, &endPoint).size(), 1u);
    EXPECT_STREQ(server.GetCallCounter()->GetName().CStr(), "Protocol 14/Calls");
    EXPECT_STREQ(server.GetRequestTrafficCounter()->GetName().CStr(), "Protocol 14/RequestTraffic");
    EXPECT_STREQ(server.GetResponseTrafficCounter()->GetName().CStr(), "Protocol 14/ResponseTraffic");
    const Ostrel::Time now = Ostrel::Time::GetTime();
    EXPECT_EQ(server.GetCallCounter()->GetTotal(now), 1u);
    EXPECT_EQ(server.GetRequestTrafficCounter()->GetTotal(now), uint32_t(request.size() - 4));
    EXPECT_GT(server.GetResponseTrafficCounter()->GetTotal(now), 0u);
    EXPECT_NE(broker.GetCounters().GetPairCount(), 0u);

    // Option 8: the method runs, nothing goes back.
    server.SetOptions(Ostrel::Protocol::NoResponse);
    const uint32_t served = server.GetServedCount();
    EXPECT_TRUE(Deliver(request, &endPoint).empty());
    EXPECT_EQ(server.GetServedCount(), served + 1);
    server.ClearOptions(Ostrel::Protocol::NoResponse);

    // Option 2 counts as non-blocking.
    Ostrel::PerfCounter& nonBlocking = EchoProtocolServer::NonBlockingRequests();
    const uint32_t before = nonBlocking.GetTotal(Ostrel::Time::GetTime());
    server.SetOptions(Ostrel::Protocol::DispatchWithoutLock);
    ASSERT_EQ(Deliver(request, &endPoint).size(), 1u);
    EXPECT_EQ(nonBlocking.GetTotal(Ostrel::Time::GetTime()), before + 1);

    // With the bandwidth counters off no counter is made.
    Ostrel::KitSettings::EnableBandwidthCounters.SetValue(0);
    {
        Ostrel::ProtocolRequestBroker quiet;
        EchoProtocolServer another;
        another.SetProtocolId(14);
        ASSERT_TRUE(quiet.RegisterProtocol(&another));
        Ostrel::Buffer* buffer = kitTest::BufferOf(request);
        quiet.ProcessMessage(&endPoint, buffer);
        quiet.ProcessMessage(&endPoint, buffer);
        buffer->Release();
        EXPECT_EQ(quiet.GetCounters().GetPairCount(), 0u);
    }
    Ostrel::KitSettings::EnableBandwidthCounters.SetValue(1);
}

// A method that takes 10 ms.
class SlowServer : public EchoProtocolServer
{
public:
    void DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EchoProtocolServer::DispatchMethod(request, body, respond);
    }
};

TEST_F(KitCallsBroker, AWaitForTheKitLockCountsAsASlowRequestNotASlowExecution)
{
    SlowServer server;
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    const Ostrel::Time start = Ostrel::Time::GetTime();
    const uint32_t total = EchoProtocolServer::SlowRequestsTotal().GetTotal(start);
    const uint32_t execution = EchoProtocolServer::SlowRequestsExecution().GetTotal(start);
    std::atomic<bool> held{false};
    std::thread holder([&] {
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    });
    for (int i = 0; i < 5000 && !held; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Ostrel::Buffer* buffer = kitTest::BufferOf(Framed(Join({U32(1), U32(1), U32(0), KitString("")})));
    Ostrel::Message request(buffer);
    Ostrel::Message body;
    bool respond = false;
    server.DispatchRequest(request, body, respond, &endPoint);
    holder.join();
    buffer->Release();
    EXPECT_TRUE(respond);
    const Ostrel::Time end = Ostrel::Time::GetTime();
    EXPECT_EQ(EchoProtocolServer::SlowRequestsTotal().GetTotal(end), total + 1);
    EXPECT_EQ(EchoProtocolServer::SlowRequestsExecution().GetTotal(end), execution);
}

TEST_F(KitCallsBroker, MessagesWithNoProtocolGoToTheRawHandlerWhenOneIsSet)
{
    EchoProtocolServer server;
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    std::vector<Bytes> raw;
    broker.SetMessageHandler([&](Ostrel::ProtocolRequestBroker&, Ostrel::EndPoint*, Ostrel::Buffer* message) {
        raw.push_back(kitTest::BytesOf(*message));
    });
    const Bytes unframed{1, 2, 3};
    Deliver(unframed, &endPoint);
    EXPECT_EQ(raw, std::vector<Bytes>({unframed}));
    // The registered protocol still takes its own.
    EXPECT_EQ(Deliver(Framed(Join({{0xE4}, U32(1), U32(1), U32(0), KitString("")})), &endPoint).size(), 1u);
    EXPECT_EQ(raw.size(), 1u);
}
}  // namespace

namespace
{
// A server method and a response reader that throw as a container's length error does.
class ThrowingServer : public EchoProtocolServer
{
public:
    void DispatchMethod(Ostrel::Message&, Ostrel::Message& body, bool& respond) override
    {
        body.Write(uint32_t(0x8001));
        respond = true;
        throw std::length_error("list<T> too long");
    }
};
class ThrowingClient : public EchoProtocolClient
{
public:
    bool ReadResponse(Ostrel::Message&, uint16_t, ProtocolCallContext*) override { throw std::length_error("list<T> too long"); }
};

TEST_F(KitCallsBroker, AnExceptionInADispatchFailsThatCallAlone)
{
    ThrowingServer server;
    ThrowingClient client;
    ASSERT_TRUE(broker.RegisterProtocol(&server));
    ASSERT_TRUE(broker.RegisterProtocol(&client));
    endPoint.SetIds(42, 7);
    std::vector<Bytes> answers = Deliver(Framed(Join({{0xE4}, U32(6), U32(1), U32(0), KitString("")})), &endPoint);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Payload(answers[0]), Join({{0x64, 0}, U32(0x80010005), U32(6)}));
    // The caller pushed for the dispatch is gone again.
    EXPECT_EQ(Ostrel::Core::GetCallerPrincipalID(), 0u);
    EXPECT_EQ(server.GetCurrentCaller(), nullptr);
    endPoint.SetIds(0, 0);

    client.SetEndPoint(&endPoint);
    ProtocolCallContext context;
    uint32_t number = 3;
    ASSERT_TRUE(client.CallEcho(&context, 1, "", &number, nullptr));
    Deliver(Framed(Join({{0x64, 1}, U32(context.GetCallId()), U32(0x8001), U32(1), KitString("")})), &endPoint);
    EXPECT_EQ(context.GetState(), CallContext::CallFailure);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80010005u);
    EXPECT_EQ(number, 3u);
    // The broker goes on: the next request is served.
    EchoProtocolServer plain;
    plain.SetProtocolId(15);
    ASSERT_TRUE(broker.RegisterProtocol(&plain));
    EXPECT_EQ(Deliver(Framed(Join({{0x8F}, U32(7), U32(1), U32(0), KitString("")})), &endPoint).size(), 1u);
}
}  // namespace
