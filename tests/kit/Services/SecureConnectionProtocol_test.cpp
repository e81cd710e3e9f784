// The secure-connection protocol through one broker in loopback: the connection data of a principal
// reach the caller's list whole; answers whose count outgrows their bytes or whose records do not
// read are refused and leave nothing; requests whose arguments do not read are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Calls/CallContext.h"
#include "kit/Core/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Message.h"
#include "kit/Services/SecureConnectionProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::CallContext;
using Ostrel::ConnectionDataList;
using Ostrel::ProtocolCallContext;

class FixedConnections : public Ostrel::SecureConnectionProtocolServer
{
protected:
    void AnswerConnectionData(uint32_t connectionId, uint32_t principalId, ConnectionDataList& out) override
    {
        for (uint32_t i = 0; i < principalId % 4; ++i)
        {
            Ostrel::ConnectionData record;
            record.stationUrl = i == 0 ? "prudps:/address=127.0.0.1;port=9" : "";
            record.connectionId = connectionId + i;
            out.push_back(record);
        }
    }
};

// A message over the bytes (the 32-bit length first, as the wire has it).
Ostrel::Message* MessageOf(const std::vector<uint8_t>& bytes)
{
    Buffer* buffer = new Buffer(uint32_t(bytes.size() + 4));
    const uint32_t length = uint32_t(bytes.size());
    buffer->WriteAt(&length, 4, -1);
    if (!bytes.empty())
        buffer->WriteAt(bytes.data(), length, -1);
    Ostrel::Message* message = new Ostrel::Message(buffer);
    buffer->Release();
    return message;
}

TEST(KitSecureConnectionProtocol, TheListOfAPrincipalReachesTheCaller)
{
    Ostrel::Core::AcquireInstance();
    {
        Ostrel::ProtocolRequestBroker broker;
        Ostrel::SecureConnectionProtocolClient client;
        FixedConnections service;
        ASSERT_TRUE(broker.RegisterProtocol(&client));
        ASSERT_TRUE(broker.RegisterProtocol(&service));
        client.SetLoopback(0, 0);
        for (uint32_t principal : {0u, 1u, 3u})
        {
            SCOPED_TRACE(principal);
            ProtocolCallContext call;
            ConnectionDataList list(5);
            ASSERT_TRUE(client.CallRequestConnectionData(&call, 40, principal, &list));
            ASSERT_EQ(call.GetState(), CallContext::CallSuccess);
            ASSERT_EQ(list.size(), principal);
            for (uint32_t i = 0; i < principal; ++i)
                EXPECT_EQ(list[i].connectionId, 40 + i);
            if (principal != 0)
            {
                EXPECT_STREQ(list[0].stationUrl.CStr(), "prudps:/address=127.0.0.1;port=9");
            }
        }
        broker.UnregisterProtocol(&client);
        broker.UnregisterProtocol(&service);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST(KitSecureConnectionProtocol, AnswersAndRequestsThatDoNotReadAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int records;  // -1: refused
    };
    const Case cases[] = {
        {"nothing", {}, -1},
        {"a short count", {1, 0}, -1},
        {"no records", {0, 0, 0, 0}, 0},
        {"one empty text and its id", {1, 0, 0, 0, 0, 0, 7, 0, 0, 0}, 1},
        {"a count past the bytes", {2, 0, 0, 0, 0, 0, 7, 0, 0, 0}, -1},
        {"a huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 7, 0, 0, 0}, -1},
        {"a text longer than the rest", {1, 0, 0, 0, 9, 0, 'a', 0, 1, 0, 0, 0}, -1},
        {"an id cut short", {1, 0, 0, 0, 2, 0, 'a', 0, 1, 0, 0}, -1},
        {"a text and its id", {1, 0, 0, 0, 2, 0, 'a', 0, 1, 0, 0, 0}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ostrel::Message* message = MessageOf(c.bytes);
        ConnectionDataList list(3);
        EXPECT_EQ(Ostrel::SecureConnectionProtocolClient::ReadConnectionDataList(*message, list), c.records >= 0);
        EXPECT_EQ(int(list.size()), c.records < 0 ? 0 : c.records);
        delete message;
    }
    const std::vector<uint8_t> request = {1, 0, 0, 0, 2, 0, 0, 0};
    for (size_t size = 0; size <= request.size(); ++size)
    {
        Ostrel::Message* message = MessageOf(std::vector<uint8_t>(request.begin(), request.begin() + long(size)));
        uint32_t connection = 0;
        uint32_t principal = 0;
        EXPECT_EQ(Ostrel::SecureConnectionProtocolServer::ReadConnectionDataRequest(*message, connection, principal),
                  size == request.size())
            << size;
        delete message;
    }
}
}  // namespace
