// The secure-connection protocol through one broker in loopback: the connection data of a principal
// reach the caller's list whole; a registration's answer and a principal's URLs reach the caller,
// the secure-connection client sends connection id 0 when given only a principal id; answers whose count outgrows their bytes or whose records do not
// read are refused and leave nothing; requests whose arguments do not read are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Data/AnyDataAdapter.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/DataRecord.h"
#include "kit/Services/SecureConnectionClient.h"
#include "kit/Services/Base/SecureConnectionProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::CallContext;
using Ostrel::ConnectionDataList;
using Ostrel::ProtocolCallContext;

// The record a registration may carry.
class Callsign : public Ostrel::DataRecord<Callsign>
{
public:
    // TypeName is only declared here; its text is defined below the class.
    static const char* const TypeName;
    // Both overloads tie the same member. The tuple holds references, so filling the one from the
    // non-const overload changes the record itself, while the const one can only be read.
    auto Fields() const { return std::tie(name); }
    auto Fields() { return std::tie(name); }
    Ostrel::String name;
};
// The tests find the type again by this text: IsAKindOf and UnregisterPrototype are given the
// literal "Callsign", so a change here must be made there too.
const char* const Callsign::TypeName = "Callsign";

// A service with fixed rules for its answers, so a test can work out from its arguments what must
// come back. What arrived is noted in the public fields, which the tests read once the loopback
// call has returned.
class FixedConnections : public Ostrel::SecureConnectionProtocolServer
{
protected:
    // The count of records is the principal id modulo 4 and their ids run up from the connection
    // id: connection 40 and principal 3 give 40, 41 and 42, while principal 0 gives an empty list.
    void AnswerConnectionData(uint32_t connectionId, uint32_t principalId, ConnectionDataList& out) override
    {
        for (uint32_t i = 0; i < principalId % 4; ++i)
        {
            Ostrel::ConnectionData record;
            // Only the first record has a URL, so a longer list carries empty and filled texts
            // side by side.
            record.stationUrl = i == 0 ? "prudps:/address=127.0.0.1;port=9" : "";
            record.connectionId = connectionId + i;
            out.push_back(record);
        }
    }
    // Registration answers the first local URL's port + 1 as the public URL, unless asked for
    // an empty one (a local URL with port 1).
    bool AnswerRegister(const Ostrel::StationURLList& localUrls, Ostrel::Result& result, uint32_t& connectionId,
                        Ostrel::StationURL& publicUrl) override
    {
        // Kept as it arrived, before anything is worked out from it, so the test can compare it
        // with the list it sent.
        registered = localUrls;
        // An empty list is refused through the result value alone: the method still returns true
        // and still gives connection id 77, so the refusal travels inside a call that succeeds.
        result = Ostrel::Result(localUrls.empty() ? 0x8001000Au : 0x00010001u);
        connectionId = 77;
        // empty() is tested first because front() on an empty list is undefined behaviour.
        if (!localUrls.empty() && localUrls.front().GetPort() != 1)
        {
            publicUrl = localUrls.front();
            // Port 3074 becomes 3075. The sum is an int, so the cast takes it back to the 16 bits
            // of a port.
            publicUrl.SetPort(uint16_t(localUrls.front().GetPort() + 1));
        }
        else
            publicUrl.SetURLText("");
        return true;
    }
    // Notes the connection id it was asked with and gives one URL for principal 9. Any other
    // principal gets an empty list, still with true, so no URLs is an answer and not a failure.
    bool AnswerURLs(uint32_t connectionId, uint32_t principalId, Ostrel::StationURLList& out) override
    {
        askedConnection = connectionId;
        if (principalId == 9)
            out.push_back(Ostrel::StationURL("prudp:/address=10.0.0.9;port=9"));
        return true;
    }

    // Notes the name the record carries and leaves the rest to AnswerRegister, so a registration
    // with a record gets the same result, id and public URL as one without.
    bool AnswerRegisterWithData(const Ostrel::StationURLList& localUrls, const Ostrel::DataHolder& data,
                                Ostrel::Result& result, uint32_t& connectionId, Ostrel::StationURL& publicUrl) override
    {
        const auto* callsign = static_cast<const Callsign*>(data.Get());
        // The record's type is asked for before its name is read; a record of another kind is
        // noted as "?", which a test sees as a mismatch.
        carried = data.Get()->IsAKindOf("Callsign") ? callsign->name.CStr() : "?";
        return AnswerRegister(localUrls, result, connectionId, publicUrl);
    }

public:
    Ostrel::StationURLList registered;
    std::string carried;
    // Starts at a value no test sends, so a service that was not asked cannot pass for one asked
    // with connection id 0.
    uint32_t askedConnection = 0xFFFFFFFFu;
};

// A message over the bytes (the 32-bit length first, as the wire has it).
Ostrel::Message* MessageOf(const std::vector<uint8_t>& bytes)
{
    // Four bytes more than the content, for the length in front. The caller owns the returned
    // message and deletes it.
    Buffer* buffer = new Buffer(uint32_t(bytes.size() + 4));
    const uint32_t length = uint32_t(bytes.size());
    // Both writes give -1 as the position and the second lands behind the first, so their order
    // makes the layout: on a little-endian host the bytes {1, 0} become 02 00 00 00 01 00.
    buffer->WriteAt(&length, 4, -1);
    // An empty vector's data() may be null, so nothing is written for it and the message is a
    // length of 0 alone.
    if (!bytes.empty())
        buffer->WriteAt(bytes.data(), length, -1);
    Ostrel::Message* message = new Ostrel::Message(buffer);
    // Gives up the reference held since new; the message goes on using the buffer after this,
    // through a reference of its own.
    buffer->Release();
    return message;
}

// Asks for lists of no, one and several records through the whole path: the client encodes the
// request, the service answers it and the client decodes the answer into the caller's list.
TEST(KitSecureConnectionProtocol, TheListOfAPrincipalReachesTheCaller)
{
    // The core is acquired before the block and released after it, so the broker and both
    // protocols are gone by the time it is released.
    Ostrel::Core::AcquireInstance();
    {
        Ostrel::ProtocolRequestBroker broker;
        Ostrel::SecureConnectionProtocolClient client;
        FixedConnections service;
        ASSERT_TRUE(broker.RegisterProtocol(&client));
        ASSERT_TRUE(broker.RegisterProtocol(&service));
        // In loopback the client's calls go to the service registered with the same broker. The
        // call is finished when it returns, which is why the state can be checked at once without
        // any waiting.
        client.SetLoopback(0, 0);
        // These principals are below 4, so the service's modulo leaves them as they are and the
        // expected size is the principal id itself.
        for (uint32_t principal : {0u, 1u, 3u})
        {
            SCOPED_TRACE(principal);
            ProtocolCallContext call;
            // The list starts with five records to show that the answer replaces them: for
            // principal 1 the size must be 1, not 6.
            ConnectionDataList list(5);
            ASSERT_TRUE(client.CallRequestConnectionData(&call, 40, principal, &list));
            ASSERT_EQ(call.GetState(), CallContext::CallSuccess);
            ASSERT_EQ(list.size(), principal);
            for (uint32_t i = 0; i < principal; ++i)
                EXPECT_EQ(list[i].connectionId, 40 + i);
            // For principal 0 the list is empty and has no first element to look at.
            if (principal != 0)
            {
                EXPECT_STREQ(list[0].stationUrl.CStr(), "prudps:/address=127.0.0.1;port=9");
            }
        }
        // The broker was declared first and is destroyed last, so the protocols are taken out of
        // it while all three still exist.
        broker.UnregisterProtocol(&client);
        broker.UnregisterProtocol(&service);
    }
    Ostrel::Core::ReleaseInstance();
}

// Runs registrations through the client's protocol object and then URL requests through the client
// itself, against the same service. Each case has a fresh call context and fresh outputs, so
// nothing is left over from the case before.
TEST(KitSecureConnectionProtocol, RegistrationAndURLsReachTheCaller)
{
    Ostrel::Core::AcquireInstance();
    {
        Ostrel::ProtocolRequestBroker broker;
        Ostrel::SecureConnectionClient client;
        FixedConnections service;
        ASSERT_TRUE(broker.RegisterProtocol(&client.GetProtocol()));
        ASSERT_TRUE(broker.RegisterProtocol(&service));
        client.GetProtocol().SetLoopback(0, 0);
        struct Case
        {
            const char* what;
            std::vector<const char*> local;
            uint32_t result;
            const char* publicUrl;
        };
        // The expected values follow from AnswerRegister: the first URL's port 3074 comes back as
        // 3075 and the second URL plays no part, port 1 asks for the empty public URL, and an
        // empty list gives the error code.
        const Case cases[] = {
            {"two URLs", {"prudp:/address=10.0.0.2;port=3074", "prudp:/address=10.0.0.3;port=5"}, 0x00010001,
             "prudp:/address=10.0.0.2;port=3075"},
            {"an empty public URL", {"prudp:/address=10.0.0.2;port=1"}, 0x00010001, ""},
            {"none", {}, 0x8001000A, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            Ostrel::StationURLList local;
            for (const char* text : c.local)
                local.push_back(Ostrel::StationURL(text));
            ProtocolCallContext call;
            Ostrel::Result result;
            uint32_t connection = 0;
            Ostrel::StationURL publicUrl;
            ASSERT_TRUE(client.GetProtocol().CallRegister(&call, local, &result, &connection, &publicUrl));
            // The state tells whether the call went through, not what the service decided: the
            // case without URLs also ends in CallSuccess and carries its error in result.
            ASSERT_EQ(call.GetState(), CallContext::CallSuccess);
            // Compares the entire list, so a lost, added or reordered URL shows up here.
            EXPECT_EQ(service.registered, local);
            EXPECT_EQ(result.GetReturnCode(), c.result);
            EXPECT_EQ(connection, 77u);
            EXPECT_STREQ(publicUrl.CStr(), c.publicUrl);
        }
        // By principal id alone: connection id 0; the bool of the answer is not kept.
        for (uint32_t principal : {9u, 4u})
        {
            ProtocolCallContext call;
            // Two entries to begin with, so principal 4, for whom the service has no URL, must
            // bring the list down to empty.
            Ostrel::StationURLList urls(2);
            ASSERT_TRUE(client.RequestURLs(&call, principal, &urls));
            ASSERT_EQ(call.GetState(), CallContext::CallSuccess);
            EXPECT_EQ(service.askedConnection, 0u);
            ASSERT_EQ(urls.size(), principal == 9 ? 1u : 0u);
            if (principal == 9)
            {
                EXPECT_STREQ(urls.front().CStr(), "prudp:/address=10.0.0.9;port=9");
            }
        }
        // With both ids given the connection id goes out as it is, 12 and not 0. The null list is
        // allowed for a caller that does not want the URLs.
        ProtocolCallContext both;
        ASSERT_TRUE(client.RequestURLs(&both, 12, 9, nullptr));
        EXPECT_EQ(service.askedConnection, 12u);
        broker.UnregisterProtocol(&client.GetProtocol());
        broker.UnregisterProtocol(&service);
    }
    Ostrel::Core::ReleaseInstance();
}

// Covers the record's way to the service in two halves: first a real loopback call, then the
// service's request reader on hand-made bytes, with the record's type known, with it unknown, and
// with the bytes cut short.
TEST(KitSecureConnectionProtocol, ARegistrationWithARecordCarriesItToTheService)
{
    Ostrel::Core::AcquireInstance();
    Ostrel::AnyDataAdapter* adapter = Ostrel::AnyDataAdapter::GetInstance();
    // The service makes the record it receives from a prototype found by type name, so this has to
    // come before the call. The adapter outlives the test, so the prototype is taken out again
    // further down.
    ASSERT_TRUE(adapter->RegisterPrototype(new Callsign()));
    {
        Ostrel::ProtocolRequestBroker broker;
        Ostrel::SecureConnectionClient client;
        FixedConnections service;
        ASSERT_TRUE(broker.RegisterProtocol(&client.GetProtocol()));
        ASSERT_TRUE(broker.RegisterProtocol(&service));
        client.GetProtocol().SetLoopback(0, 0);
        Ostrel::StationURLList local;
        local.push_back(Ostrel::StationURL("prudp:/address=10.0.0.2;port=3074"));
        auto* callsign = new Callsign();
        callsign->name = "Red Two";
        Ostrel::DataHolder data(callsign);
        ProtocolCallContext call;
        Ostrel::Result result;
        uint32_t connection = 0;
        Ostrel::StationURL publicUrl;
        ASSERT_TRUE(client.GetProtocol().CallRegisterWithData(&call, local, data, &result, &connection, &publicUrl));
        ASSERT_EQ(call.GetState(), CallContext::CallSuccess);
        EXPECT_EQ(service.carried, "Red Two");
        EXPECT_EQ(connection, 77u);
        // The same public URL as a plain registration would get, since the service hands the call
        // on to AnswerRegister.
        EXPECT_STREQ(publicUrl.CStr(), "prudp:/address=10.0.0.2;port=3075");
        // An empty holder: nothing sent, the call not started.
        Ostrel::DataHolder none;
        ProtocolCallContext empty;
        EXPECT_FALSE(client.GetProtocol().CallRegisterWithData(&empty, local, none, &result, &connection, &publicUrl));
        // The context is still in its starting state: the refusal comes before the call is set up,
        // not as a failed call.
        EXPECT_EQ(empty.GetState(), CallContext::Available);
        broker.UnregisterProtocol(&client.GetProtocol());
        broker.UnregisterProtocol(&service);
    }
    // A record of a type the service cannot make does not read.
    {
        Ostrel::ByteStream request;
        Ostrel::StationURLList local;
        local.push_back(Ostrel::StationURL("prudp:/port=1"));
        // The URL list goes first and the record second, the order in which
        // ReadRegisterWithDataRequest takes them.
        Ostrel::WriteStationURLList(request, local);
        auto* callsign = new Callsign();
        ASSERT_TRUE(Ostrel::WriteDataHolder(request, Ostrel::DataHolder(callsign)));
        const Buffer* bytes = request.GetContentBuffer();
        // A copy of the bare arguments. They have no length in front yet; MessageOf adds one that
        // fits each cut.
        std::vector<uint8_t> whole(bytes->GetContent(), bytes->GetContent() + bytes->GetLength());
        // The known pass must come first: the second pass removes the prototype, and the same
        // bytes that read before must then be refused.
        for (const bool known : {true, false})
        {
            SCOPED_TRACE(known);
            if (!known)
                adapter->UnregisterPrototype("Callsign");
            Ostrel::Message* message = MessageOf(whole);
            Ostrel::StationURLList read;
            Ostrel::DataHolder holder;
            EXPECT_EQ(Ostrel::SecureConnectionProtocolServer::ReadRegisterWithDataRequest(*message, read, holder), known);
            // With the type unknown the URL list in front could still be read, yet the caller gets
            // none of it: the reader hands over both arguments or neither.
            EXPECT_EQ(read.size(), known ? 1u : 0u);
            delete message;
            // Cut anywhere: refused.
            for (size_t size = 0; size < whole.size(); size += 3)
            {
                Ostrel::Message* cut = MessageOf(std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)));
                Ostrel::StationURLList part;
                Ostrel::DataHolder partHolder;
                EXPECT_FALSE(Ostrel::SecureConnectionProtocolServer::ReadRegisterWithDataRequest(*cut, part, partHolder))
                    << size;
                delete cut;
            }
        }
    }
    adapter->UnregisterPrototype("Callsign");
    Ostrel::Core::ReleaseInstance();
}

// Feeds hand-made answers straight to ReadResponse, without a broker or a service, and checks that
// a refused one leaves the caller's values as they were. The registration request's reader is then
// tried at each possible length.
TEST(KitSecureConnectionProtocol, RegistrationAndURLAnswersThatDoNotReadLeaveTheOutputs)
{
    // Eight bytes with the closing zero. The 16-bit length in front of a text counts that zero,
    // hence the 0x08, 0x00 before it below.
    const std::vector<uint8_t> text = {'p', 'r', 'u', 'd', 'p', ':', '/', 0};
    struct Case
    {
        const char* what;
        uint16_t method;
        std::vector<uint8_t> bytes;
        bool reads;
    };
    // The result 0x00010001, the connection id 5 and the text length 8, low byte first; the text
    // itself is appended.
    std::vector<uint8_t> registered = {0x01, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x08, 0x00};
    registered.insert(registered.end(), text.begin(), text.end());
    // The bool, a 32-bit count of 1 and the text length 8, then the text. The bool matches the
    // number of URLs in the cases that read, and the size check below relies on that.
    std::vector<uint8_t> urls = {0x01, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00};
    urls.insert(urls.end(), text.begin(), text.end());
    // A text of length 0 has no bytes behind it and still reads. The count of 2 fails because two
    // bytes are left, enough for the length of one empty text but not of two; the huge count meets
    // the same two bytes.
    const Case cases[] = {
        {"a registration", 1, registered, true},
        {"a registration with a null URL text", 1, {0x01, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
        {"a registration without its URL", 1, {0x01, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00}, false},
        {"a registration cut in its text", 1, std::vector<uint8_t>(registered.begin(), registered.end() - 2), false},
        {"one URL", 3, urls, true},
        {"no URLs", 3, {0x00, 0x00, 0x00, 0x00, 0x00}, true},
        {"a URL count past the bytes", 3, {0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
        {"a huge URL count", 3, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, false},
        {"no bool", 3, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ostrel::Message* message = MessageOf(c.bytes);
        Ostrel::SecureConnectionProtocolClient client;
        ProtocolCallContext context;
        // The starting values differ from what the answers hold: 0x12345678 against 0x00010001, 3
        // against 5, four list entries against one or none. A value written too early is therefore
        // noticed.
        Ostrel::Result result(0x12345678u);
        uint32_t connection = 3;
        Ostrel::StationURL url("prudp:/address=10.0.0.1;port=1");
        bool found = false;
        Ostrel::StationURLList list(4);
        if (c.method == 1)
        {
            // The outputs are added in the order in which the answer carries their values.
            context.AddOutValue(&result);
            context.AddOutValue(&connection);
            context.AddOutValue(&url);
        }
        else
        {
            context.AddOutValue(&found);
            context.AddOutValue(&list);
        }
        EXPECT_EQ(client.ReadResponse(*message, c.method, &context), c.reads);
        // For the URL answers, the first byte is looked at only when the case reads, so the case
        // without bytes is not indexed.
        if (c.method == 1)
        {
            EXPECT_EQ(result.GetReturnCode(), c.reads ? 0x00010001u : 0x12345678u);
            EXPECT_EQ(connection, c.reads ? 5u : 3u);
            if (!c.reads)
            {
                EXPECT_STREQ(url.CStr(), "prudp:/address=10.0.0.1;port=1");
            }
        }
        else
            EXPECT_EQ(list.size(), c.reads ? (c.bytes[0] != 0 ? 1u : 0u) : 4u);
        delete message;
    }
    // A registration request: a 32-bit count, then each URL's text.
    std::vector<uint8_t> request = {0x01, 0x00, 0x00, 0x00, 0x08, 0x00};
    request.insert(request.end(), text.begin(), text.end());
    // The request is 14 bytes: 4 for the count, 2 for the text length, 8 for the text. Sizes 0 to
    // 13 must be refused, and 14, the last pass, must read.
    for (size_t size = 0; size <= request.size(); ++size)
    {
        Ostrel::Message* message = MessageOf(std::vector<uint8_t>(request.begin(), request.begin() + long(size)));
        Ostrel::StationURLList read;
        EXPECT_EQ(Ostrel::SecureConnectionProtocolServer::ReadRegisterRequest(*message, read), size == request.size())
            << size;
        EXPECT_EQ(read.size(), size == request.size() ? 1u : 0u);
        delete message;
    }
}

// Tries the two static readers of the connection-data call directly: the client's on answers with
// wrong counts and lengths, the service's on a request cut at each length.
TEST(KitSecureConnectionProtocol, AnswersAndRequestsThatDoNotReadAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int records;  // -1: refused
    };
    // A record is a 16-bit text length, the text and a 32-bit id, so at least six bytes. Two
    // records cannot fit in the six that follow the count of 2; a text length of 9 has six bytes
    // behind it; the cut id has three of its four.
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
        // The list starts with three records and must be empty after a refusal. This reader clears
        // what it was given, unlike ReadResponse above, which leaves the caller's list alone.
        ConnectionDataList list(3);
        EXPECT_EQ(Ostrel::SecureConnectionProtocolClient::ReadConnectionDataList(*message, list), c.records >= 0);
        EXPECT_EQ(int(list.size()), c.records < 0 ? 0 : c.records);
        delete message;
    }
    const std::vector<uint8_t> request = {1, 0, 0, 0, 2, 0, 0, 0};
    // Two 32-bit ids make eight bytes, so only the last pass, with the full size, may read.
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
