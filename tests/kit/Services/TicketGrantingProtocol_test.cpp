// The ticket-granting protocol through one broker in loopback: a login's answer and a ticket
// answer reach their out values whole; requests whose arguments do not read are refused.

#include <gtest/gtest.h>

#include "kit/Calls/CallContext.h"
#include "kit/Core/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Message.h"
#include "kit/Services/TicketGrantingProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::CallContext;
using Ostrel::ProtocolCallContext;
using Ostrel::String;

class FixedService : public Ostrel::TicketGrantingProtocolServer
{
protected:
    void AnswerLogin(const String& userName, LoginAnswer& answer) override
    {
        if (userName == "pilot")
        {
            answer.result = Ostrel::Result(Ostrel::Result::Success);
            answer.principalId = 1000;
            answer.ticket.WriteAt("sealed", 6, -1);
            answer.connection.secureUrl = "prudps:/address=127.0.0.1;port=9";
            answer.connection.connectionId = 77;
            answer.message = "welcome";
        }
        else
            answer.result = Ostrel::Result(0x80030064);
    }
    void AnswerTicket(uint32_t source, uint32_t target, Ostrel::Result& result, Buffer& ticketResponse) override
    {
        result = Ostrel::Result(source == 1000 && target == 2 ? Ostrel::Result::Success : 0x8003006B);
        ticketResponse.WriteAt("answer", 6, -1);
    }
};

class KitTicketGrantingProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(broker.RegisterProtocol(&client));
        ASSERT_TRUE(broker.RegisterProtocol(&service));
        client.SetLoopback(0, 0);
    }
    Ostrel::Core* core = Ostrel::Core::AcquireInstance();
    ~KitTicketGrantingProtocol() override { Ostrel::Core::ReleaseInstance(); }
    Ostrel::ProtocolRequestBroker broker;
    Ostrel::TicketGrantingProtocolClient client;
    FixedService service;
};

TEST_F(KitTicketGrantingProtocol, LoginAndTicketAnswersReachTheirOutValues)
{
    ProtocolCallContext login;
    Ostrel::Result result;
    uint32_t principal = 0;
    Buffer ticket;
    Ostrel::LoginConnectionData connection;
    String message;
    ASSERT_TRUE(client.CallLogin(&login, "pilot", &result, &principal, &ticket, &connection, &message));
    ASSERT_EQ(login.GetState(), CallContext::CallSuccess) << std::hex << login.GetResult().GetReturnCode();
    EXPECT_EQ(result.GetReturnCode(), 0x00010001u);
    EXPECT_EQ(principal, 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ticket.GetContent()), ticket.GetLength()), "sealed");
    EXPECT_STREQ(connection.secureUrl.CStr(), "prudps:/address=127.0.0.1;port=9");
    EXPECT_EQ(connection.connectionId, 77u);
    EXPECT_STREQ(message.CStr(), "welcome");

    ProtocolCallContext unknown;
    Ostrel::Result refused;
    uint32_t none = 5;
    ASSERT_TRUE(client.CallLogin(&unknown, "nobody", &refused, &none, nullptr, nullptr, nullptr));
    EXPECT_EQ(unknown.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(refused.GetReturnCode(), 0x80030064u);
    EXPECT_EQ(none, 0u);

    ProtocolCallContext request;
    Buffer answer;
    ASSERT_TRUE(client.CallRequestTicket(&request, 1000, 2, &result, &answer));
    ASSERT_EQ(request.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(result.GetReturnCode(), 0x00010001u);
    EXPECT_EQ(answer.GetLength(), 6u);
}

TEST(KitTicketGrantingRequests, ArgumentsThatDoNotReadAreRefused)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool login;
        bool ticket;
    };
    const Case cases[] = {
        {{}, false, false},
        {{3, 0, 'a', 'b'}, false, false},
        {{1, 0, 0, 0, 2, 0, 0, 0}, true, true},
        {{1, 0, 0, 0, 2, 0, 0}, true, false},
    };
    for (const Case& c : cases)
    {
        for (const bool ticket : {false, true})
        {
            Buffer* buffer = new Buffer(uint32_t(c.bytes.size() + 4));
            const uint32_t length = uint32_t(c.bytes.size());
            buffer->WriteAt(&length, 4, -1);
            if (!c.bytes.empty())
                buffer->WriteAt(c.bytes.data(), length, -1);
            Ostrel::Message request(buffer);
            buffer->Release();
            if (ticket)
            {
                uint32_t source = 0;
                uint32_t target = 0;
                EXPECT_EQ(Ostrel::TicketGrantingProtocolServer::ReadTicketRequest(request, source, target), c.ticket);
            }
            else
            {
                String name;
                EXPECT_EQ(Ostrel::TicketGrantingProtocolServer::ReadLoginRequest(request, name), c.login);
            }
        }
    }
}
}  // namespace
