// The ticket-granting protocol through one broker in loopback: a login's answer, a ticket answer
// and the principal id and name look-ups reach their out values whole, a service without the
// look-ups answers them as unknown methods; LoginEx carries its extra data record to the service
// and is answered as a login; requests whose arguments do not read are refused.

#include <gtest/gtest.h>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Records/DataRecord.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::CallContext;
using Ostrel::ProtocolCallContext;
using Ostrel::String;

// The extra login data of the tests: the client's platform.
class LoginPlatform : public Ostrel::DataRecord<LoginPlatform>
{
public:
    static const char* const TypeName;
    // Both overloads must tie the same members in the same order, as one is for reading the record
    // and the other for filling it.
    auto Fields() const { return std::tie(platform, build); }
    auto Fields() { return std::tie(platform, build); }
    String platform;
    uint32_t build = 0;
};
const char* const LoginPlatform::TypeName = "LoginPlatform";

// A record type no adapter knows.
class UnknownRecord : public Ostrel::DataRecord<UnknownRecord>
{
public:
    static const char* const TypeName;
    auto Fields() const { return std::tie(value); }
    auto Fields() { return std::tie(value); }
    uint32_t value = 7;
};
const char* const UnknownRecord::TypeName = "UnknownRecord";

// Registers the platform record with the process-wide adapter for the test's length.
struct PlatformPrototype
{
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    PlatformPrototype() { EXPECT_TRUE(Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(new LoginPlatform())); }
    // Runs even when an ASSERT leaves the test early, so the prototype does not stay in the
    // adapter for the tests that follow.
    ~PlatformPrototype() { Ostrel::AnyDataAdapter::GetInstance()->UnregisterPrototype(LoginPlatform::TypeName); }
};

// Knows one user, "pilot", with principal id 1000, and gives fixed answers. The public fields show
// what arrived with LoginEx and switch the look-ups on or off.
class FixedService : public Ostrel::TicketGrantingProtocolServer
{
public:
    std::string seenPlatform;
    uint32_t seenBuild = 0;

protected:
    void AnswerLoginEx(const String& userName, const Ostrel::DataHolder& loginData, LoginAnswer& answer) override
    {
        // The cast gives null for an empty holder or another type of record. The two fields then
        // keep their values and the login is answered all the same.
        if (const auto* platform = dynamic_cast<const LoginPlatform*>(loginData.Get()))
        {
            seenPlatform = platform->platform.CStr();
            seenBuild = platform->build;
        }
        // The name alone decides the answer, so LoginEx and Login cannot drift apart.
        AnswerLogin(userName, answer);
    }
    // For an unknown user only the result is set. The other parts go out with the values the
    // answer was created with, which is why the test sees principal id 0.
    void AnswerLogin(const String& userName, LoginAnswer& answer) override
    {
        if (userName == "pilot")
        {
            answer.result = Ostrel::Result(Ostrel::Result::Success);
            answer.principalId = 1000;
            // Six bytes without the closing zero: the ticket is raw data with a length, not a
            // text.
            answer.ticket.WriteAt("sealed", 6, -1);
            answer.connection.secureUrl = "prudps:/address=127.0.0.1;port=9";
            answer.connection.specialProtocols = {20, 21};
            answer.connection.specialUrl = "prudps:/address=127.0.0.1;port=11";
            answer.message = "welcome";
        }
        else
            answer.result = Ostrel::Result(0x80030064);
    }
    // Only source 1000 with target 2 succeeds. The ticket bytes are written in either case; it is
    // the result that tells them apart.
    void AnswerTicket(uint32_t source, uint32_t target, Ostrel::Result& result, Buffer& ticketResponse) override
    {
        result = Ostrel::Result(source == 1000 && target == 2 ? Ostrel::Result::Success : 0x8003006B);
        ticketResponse.WriteAt("answer", 6, -1);
    }
    // Returning false has the call answered as an unknown method. The value written here does not
    // reach the caller then, although it has been set.
    bool AnswerPrincipalId(const String& name, uint32_t& principalId) override
    {
        principalId = name == "pilot" ? 1000 : 0;
        return lookups;
    }
    bool AnswerPrincipalName(uint32_t principalId, String& name) override
    {
        name = principalId == 1000 ? "pilot" : "";
        return lookups;
    }

public:
    // Turned off by a test to make the service behave like one without the look-ups.
    bool lookups = true;
};

// Puts both ends of the protocol on one broker for each test. In loopback the client's calls are
// answered by the service beside it and are finished when they return.
class KitTicketGrantingProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(broker.RegisterProtocol(&client));
        ASSERT_TRUE(broker.RegisterProtocol(&service));
        client.SetLoopback(0, 0);
    }
    // Declared first, so the core is acquired before the broker and the protocols are built.
    Ostrel::Core* core = Ostrel::Core::AcquireInstance();
    ~KitTicketGrantingProtocol() override { Ostrel::Core::ReleaseInstance(); }
    Ostrel::ProtocolRequestBroker broker;
    Ostrel::TicketGrantingProtocolClient client;
    FixedService service;
};

// Checks a login that succeeds, one the service refuses, and a ticket request. In all three the
// call itself succeeds; the refusal is found in the result.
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
    // The ticket has no closing zero, so the text is built from its length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ticket.GetContent()), ticket.GetLength()), "sealed");
    EXPECT_STREQ(connection.secureUrl.CStr(), "prudps:/address=127.0.0.1;port=9");
    EXPECT_EQ(connection.specialProtocols, std::vector<uint8_t>({20, 21}));
    EXPECT_STREQ(connection.specialUrl.CStr(), "prudps:/address=127.0.0.1;port=11");
    EXPECT_STREQ(message.CStr(), "welcome");

    ProtocolCallContext unknown;
    Ostrel::Result refused;
    uint32_t none = 5;
    // Null is allowed for the ticket, the connection data and the message when the caller does not
    // want them.
    ASSERT_TRUE(client.CallLogin(&unknown, "nobody", &refused, &none, nullptr, nullptr, nullptr));
    EXPECT_EQ(unknown.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(refused.GetReturnCode(), 0x80030064u);
    // The answer's 0 has replaced the 5: a refused login still writes the outputs, unlike an
    // answer that does not read.
    EXPECT_EQ(none, 0u);

    ProtocolCallContext request;
    Buffer answer;
    ASSERT_TRUE(client.CallRequestTicket(&request, 1000, 2, &result, &answer));
    ASSERT_EQ(request.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(result.GetReturnCode(), 0x00010001u);
    EXPECT_EQ(answer.GetLength(), 6u);
}

// Makes each look-up twice, with the service answering and with it declining, for a known and an
// unknown principal. Not being found is an answer, with id 0 or an empty name; not being served is
// a failed call.
TEST_F(KitTicketGrantingProtocol, PrincipalLookUpsReachTheirOutValues)
{
    for (const bool served : {true, false})
    {
        SCOPED_TRACE(served);
        service.lookups = served;
        struct Case
        {
            const char* name;
            uint32_t principal;
        };
        for (const Case& c : {Case{"pilot", 1000}, Case{"nobody", 0}})
        {
            ProtocolCallContext byName;
            // 55 is neither of the service's answers, 1000 and 0, so it shows whether the output
            // was written.
            uint32_t principal = 55;
            // Served here: a call answered as unknown has failed once the call returns.
            EXPECT_EQ(client.CallGetPrincipalId(&byName, c.name, &principal), served);
            EXPECT_EQ(byName.GetState(), served ? CallContext::CallSuccess : CallContext::CallFailure);
            EXPECT_EQ(principal, served ? c.principal : 55u);
            ProtocolCallContext byId;
            String name("kept");
            EXPECT_EQ(client.CallGetPrincipalName(&byId, c.principal, &name), served);
            EXPECT_EQ(byId.GetState(), served ? CallContext::CallSuccess : CallContext::CallFailure);
            if (!served)
            {
                EXPECT_EQ(byId.GetResult().GetReturnCode(), 0x80010002u);
            }
            // Principal 0 gives an empty name when served. When not served the text must still be
            // "kept", the one it started with.
            EXPECT_STREQ(name.CStr(), served ? (c.principal != 0 ? "pilot" : "") : "kept");
        }
    }
}

// Fixes the byte layout of the connection data and then reads broken forms of it, where a refusal
// must leave the object as it was.
TEST(KitTicketGrantingConnectionData, EncodingAndAnswersThatDoNotRead)
{
    // No special protocols: the secure URL text, 00 00 00 00, the special URL text.
    Ostrel::LoginConnectionData data;
    data.secureUrl = "s";
    // An empty text that is not null is written as its closing zero with length 1, the bytes 01 00
    // 00. The whole is 4 bytes for "s", 4 for the count and 3 for this, 11 in all.
    data.specialUrl = "";
    Buffer* buffer = new Buffer(32);
    {
        Ostrel::ByteStream stream(buffer);
        data.Write(stream);
    }
    EXPECT_EQ(std::vector<uint8_t>(buffer->GetContent(), buffer->GetContent() + buffer->GetLength()),
              std::vector<uint8_t>({0x02, 0x00, 's', 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}));
    buffer->Release();

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool reads;
    };
    // The first case is an empty text, a count of 2, the ids 20 and 21, and another empty text.
    // With a count of 3 the ids would take 20, 21 and a zero, leaving one byte where the special
    // URL's length needs two.
    const Case cases[] = {
        {"two protocols", {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 20, 21, 0x00, 0x00}, true},
        {"a count past the bytes", {0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 20, 21, 0x00, 0x00}, false},
        {"a huge count", {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 20}, false},
        {"no special URL", {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 20}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One byte more than needed, so the case without bytes does not ask for a buffer of size
        // 0.
        Buffer* bytes = new Buffer(uint32_t(c.bytes.size()) + 1);
        if (!c.bytes.empty())
            bytes->WriteAt(c.bytes.data(), uint32_t(c.bytes.size()), -1);
        Ostrel::ByteStream stream(bytes);
        Ostrel::LoginConnectionData read;
        read.secureUrl = "kept";
        EXPECT_EQ(read.Read(stream), c.reads);
        if (c.reads)
        {
            EXPECT_EQ(read.specialProtocols, std::vector<uint8_t>({20, 21}));
        }
        else
        {
            // The secure URL comes first and is readable in most of the refused cases, yet it must
            // not be stored: the object changes only once everything has been read.
            EXPECT_STREQ(read.secureUrl.CStr(), "kept");
            EXPECT_TRUE(read.specialProtocols.empty());
        }
        bytes->Release();
    }
}

// Sends the extra record along with the login and checks both directions: the record's fields as
// the service saw them and the ordinary login answer. Two calls that cannot work follow, one with
// an empty holder and one with a type the service does not know.
TEST_F(KitTicketGrantingProtocol, LoginExCarriesItsDataAndIsAnsweredAsALogin)
{
    // The service makes the received record from this prototype, so it must be registered before
    // the call.
    PlatformPrototype prototype;
    Ostrel::DataHolder data(new LoginPlatform());
    static_cast<LoginPlatform*>(data.Get())->platform = "linux-x86_64";
    static_cast<LoginPlatform*>(data.Get())->build = 1944;
    ProtocolCallContext login;
    Ostrel::Result result;
    uint32_t principal = 0;
    Buffer ticket;
    Ostrel::LoginConnectionData connection;
    String message;
    ASSERT_TRUE(client.CallLoginEx(&login, "pilot", data, &result, &principal, &ticket, &connection, &message));
    ASSERT_EQ(login.GetState(), CallContext::CallSuccess) << std::hex << login.GetResult().GetReturnCode();
    EXPECT_EQ(service.seenPlatform, "linux-x86_64");
    EXPECT_EQ(service.seenBuild, 1944u);
    EXPECT_EQ(result.GetReturnCode(), 0x00010001u);
    EXPECT_EQ(principal, 1000u);
    EXPECT_EQ(ticket.GetLength(), 6u);
    EXPECT_EQ(connection.specialProtocols, std::vector<uint8_t>({20, 21}));
    EXPECT_STREQ(message.CStr(), "welcome");

    // An empty holder has nothing to send: no call.
    ProtocolCallContext empty;
    Ostrel::DataHolder none;
    EXPECT_FALSE(client.CallLoginEx(&empty, "pilot", none, &result, &principal, nullptr, nullptr, nullptr));
    EXPECT_EQ(empty.GetState(), CallContext::Available);

    // A record the service cannot make is refused; the outputs stay as they were.
    ProtocolCallContext unknown;
    Ostrel::DataHolder odd(new UnknownRecord());
    Ostrel::Result untouched(0x12345678u);
    uint32_t kept = 5;
    client.CallLoginEx(&unknown, "pilot", odd, &untouched, &kept, nullptr, nullptr, nullptr);
    // Here the call itself fails, because the request could not be read. That differs from an
    // unknown user, where the call succeeds and the result holds the refusal.
    EXPECT_EQ(unknown.GetState(), CallContext::CallFailure);
    EXPECT_EQ(untouched.GetReturnCode(), 0x12345678u);
    EXPECT_EQ(kept, 5u);
}

// A LoginEx request cut anywhere short of its end does not read, and leaves the name alone.
TEST(KitTicketGrantingRequests, ALoginExRequestCutShortIsRefused)
{
    PlatformPrototype prototype;
    Ostrel::DataHolder data(new LoginPlatform());
    static_cast<LoginPlatform*>(data.Get())->platform = "linux";
    Buffer encoded;
    // The record's bytes come from the client's own encoder, so the request put together here has
    // the form the service's reader expects.
    ASSERT_TRUE(Ostrel::TicketGrantingProtocolClient::EncodeLoginData(data, encoded));
    Ostrel::Message whole;
    whole.WriteString(String("pilot"));
    whole.WriteBytes(encoded.GetContent(), 1, encoded.GetLength());
    Buffer* wire = whole.GetBuffer();
    // The message's buffer begins with its 32-bit length. Those four bytes are left out because
    // each cut below gets a length of its own.
    const std::vector<uint8_t> bytes(wire->GetContent() + 4, wire->GetContent() + wire->GetLength());
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        Buffer* buffer = new Buffer(uint32_t(cut + 4));
        // The length is that of the cut, so the message agrees with itself and the refusal comes
        // from the missing arguments.
        const uint32_t length = uint32_t(cut);
        buffer->WriteAt(&length, 4, -1);
        if (cut != 0)
            buffer->WriteAt(bytes.data(), length, -1);
        Ostrel::Message request(buffer);
        buffer->Release();
        String name("unchanged");
        Ostrel::DataHolder read;
        // Hides the message of the same name above; from here on it means that nothing was cut
        // off. That is so in the last pass only.
        const bool whole = cut == bytes.size();
        EXPECT_EQ(Ostrel::TicketGrantingProtocolServer::ReadLoginExRequest(request, name, read), whole);
        if (whole)
        {
            EXPECT_STREQ(name.CStr(), "pilot");
            ASSERT_NE(dynamic_cast<LoginPlatform*>(read.Get()), nullptr);
            EXPECT_STREQ(static_cast<LoginPlatform*>(read.Get())->platform.CStr(), "linux");
        }
        else
        {
            // This also holds for cuts behind the name, where the name by itself could be read:
            // the reader stores it only if the record reads as well.
            EXPECT_STREQ(name.CStr(), "unchanged");
            EXPECT_TRUE(read.IsEmpty());
        }
    }
}

// Runs each set of bytes through four request readers. The same bytes may be good for one and too
// short for another, so the expectation depends on the reader.
TEST(KitTicketGrantingRequests, ArgumentsThatDoNotReadAreRefused)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool login;
        bool ticket;
    };
    // As a name, {3, 0, 'a', 'b'} claims three bytes and has two. The next row reads as a name of
    // length 1, just its closing zero, with the rest left over, and as the ids 1 and 2. One byte
    // fewer spoils the second id but not the name.
    const Case cases[] = {
        {{}, false, false},
        {{3, 0, 'a', 'b'}, false, false},
        {{1, 0, 0, 0, 2, 0, 0, 0}, true, true},
        {{1, 0, 0, 0, 2, 0, 0}, true, false},
    };
    for (const Case& c : cases)
    {
        for (const int reader : {0, 1, 2, 3})
        {
            // A new message for each reader, because reading moves the position in it.
            Buffer* buffer = new Buffer(uint32_t(c.bytes.size() + 4));
            const uint32_t length = uint32_t(c.bytes.size());
            buffer->WriteAt(&length, 4, -1);
            if (!c.bytes.empty())
                buffer->WriteAt(c.bytes.data(), length, -1);
            Ostrel::Message request(buffer);
            buffer->Release();
            uint32_t source = 0;
            uint32_t target = 0;
            String name;
            switch (reader)
            {
            case 0:
                EXPECT_EQ(Ostrel::TicketGrantingProtocolServer::ReadLoginRequest(request, name), c.login);
                break;
            case 1:
                EXPECT_EQ(Ostrel::TicketGrantingProtocolServer::ReadTicketRequest(request, source, target), c.ticket);
                break;
            case 2:
                // The principal-id request is a name, like the login's.
                EXPECT_EQ(Ostrel::TicketGrantingProtocolServer::ReadPrincipalIdRequest(request, name), c.login);
                break;
            default:
                // This request is a single 32-bit id, so four bytes are enough: the second case,
                // refused as a name, reads here.
                EXPECT_EQ(Ostrel::TicketGrantingProtocolServer::ReadPrincipalNameRequest(request, source),
                          c.bytes.size() >= 4);
                break;
            }
        }
    }
}
}  // namespace
