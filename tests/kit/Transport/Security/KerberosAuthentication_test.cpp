// The ticket check of a secure connect, both sides: an accepted request and its answer; requests
// refused with the refusal answer and nothing stored (ticket for another principal, authenticator
// under another key, lengths past the request, every cut); the answer's check; the connection id
// of a user without credentials.

#include <gtest/gtest.h>

#include <vector>

#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Security/KerberosAuthentication.h"
#include "kit/Transport/Security/Ticket.h"

namespace
{
using Ostrel::AuthenticationClient;
using Ostrel::BitStream;
using Ostrel::Buffer;
using Ostrel::Credentials;
using Ostrel::KerberosAuthentication;
using Ostrel::KerberosEncryption;
using Ostrel::Key;
using Ostrel::Ticket;

Key AuthKey(uint8_t seed)
{
    uint8_t bytes[16];
    for (uint32_t i = 0; i < 16; ++i)
        bytes[i] = uint8_t(seed * 29 + i * 13 + 1);
    return Key(bytes, 16);
}

std::vector<uint8_t> StreamBytes(const BitStream& stream)
{
    const Buffer* buffer = stream.GetBuffer();
    return std::vector<uint8_t>(buffer->GetContent(), buffer->GetContent() + buffer->GetLength());
}

// The answer's one number, or -1 when it cannot be read.
int64_t AnswerOf(const BitStream& response)
{
    std::vector<uint8_t> bytes = StreamBytes(response);
    if (bytes.size() != 8 || bytes[0] != 4 || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0)
        return -1;
    return int64_t(bytes[4]) | int64_t(bytes[5]) << 8 | int64_t(bytes[6]) << 16 | int64_t(bytes[7]) << 24;
}

// A secure server (principal 2) and a logged-in user (principal 1000, connection 77) holding a
// ticket for it.
class KitConnectionAuthentication : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.SetPrincipalId(2);
        ASSERT_TRUE(server.GetEncryption().SetKey(AuthKey(2)));
        other.SetPrincipalId(3);
        ASSERT_TRUE(other.GetEncryption().SetKey(AuthKey(3)));
        user.SetPrincipalId(1000);
        credentials.SetConnectionId(77);
        user.SetCredentials(&credentials);
        ticket = Issue(1000, server, AuthKey(50));
    }
    void TearDown() override
    {
        ticket->Release();
    }

    // The ticket-granting service's side: a ticket for the target under its key.
    static Ticket* Issue(uint32_t source, AuthenticationClient& target, const Key& session)
    {
        Ticket* issued = new ("Ticket", 0) Ticket(source, target.GetPrincipalId(), session);
        EXPECT_TRUE(issued->Encrypt(target.GetEncryption()));
        return issued;
    }

    // A request by hand, with the check value and the key the authenticator is sealed under.
    static void HandRequest(BitStream& request, const Ticket& shown, const Key& sealKey, uint32_t connection,
                            uint32_t check)
    {
        request.WriteBuffer(shown.GetData());
        Buffer plain;
        {
            BitStream authenticator(&plain);
            authenticator.Write(1000u);
            authenticator.Write(connection);
            authenticator.Write(check);
        }
        Buffer sealed;
        ASSERT_TRUE(KerberosEncryption::Encrypt(plain, sealed, sealKey));
        request.WriteBuffer(sealed);
    }

    // Validates on the server; the outputs stay at their markers when refused.
    bool Validate(const std::vector<uint8_t>& bytes, BitStream& response, uint32_t& connection, Ticket*& opened,
                  AuthenticationClient* at = nullptr)
    {
        Buffer* buffer = new ("Buffer", 0) Buffer(uint32_t(bytes.size()));
        if (!bytes.empty())
            buffer->WriteAt(bytes.data(), uint32_t(bytes.size()), -1);
        BitStream request(buffer);
        buffer->Release();
        return KerberosAuthentication::ValidateConnectionRequest(request, response, at != nullptr ? *at : server,
                                                                 &connection, &opened);
    }

    AuthenticationClient server;
    AuthenticationClient other;
    AuthenticationClient user;
    Credentials credentials;
    Ticket* ticket = nullptr;
};

TEST_F(KitConnectionAuthentication, AnAcceptedRequestAndItsAnswer)
{
    BitStream request;
    uint32_t check = 0;
    ASSERT_TRUE(KerberosAuthentication::BuildConnectionRequest(request, user, *ticket, &check));
    EXPECT_NE(check, 0xFFFFFFFFu);
    // Ticket blob (36 bytes) and authenticator (12 + 16 bytes), each after its length.
    EXPECT_EQ(request.GetBuffer()->GetLength(), 4u + 36u + 4u + 28u);

    BitStream response;
    uint32_t connection = 0xDEAD;
    Ticket* opened = nullptr;
    ASSERT_TRUE(Validate(StreamBytes(request), response, connection, opened));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(connection, 77u);
    EXPECT_TRUE(opened->IsValid());
    EXPECT_EQ(opened->GetSourcePrincipalId(), 1000u);
    EXPECT_EQ(opened->GetSessionKey(), AuthKey(50));
    opened->Release();
    EXPECT_EQ(AnswerOf(response), int64_t(uint32_t(check + 1)));

    response.SetBitPosition(0);
    EXPECT_TRUE(KerberosAuthentication::ValidateConnectionResponse(response, check));
    response.SetBitPosition(0);
    EXPECT_FALSE(KerberosAuthentication::ValidateConnectionResponse(response, check + 1));
}

TEST_F(KitConnectionAuthentication, CheckValuesAreFreshAndNeverTheLastValue)
{
    uint32_t previous = 0;
    int repeats = 0;
    for (int i = 0; i < 64; ++i)
    {
        uint32_t value = 0;
        ASSERT_TRUE(KerberosAuthentication::DrawCheckValue(value));
        EXPECT_NE(value, 0xFFFFFFFFu);
        repeats += value == previous ? 1 : 0;
        previous = value;
    }
    EXPECT_LT(repeats, 2);
}

TEST_F(KitConnectionAuthentication, TheHighestCheckValueIsAnsweredWithAllOnes)
{
    BitStream request;
    HandRequest(request, *ticket, AuthKey(50), 77, 0xFFFFFFFEu);
    BitStream response;
    uint32_t connection = 0;
    Ticket* opened = nullptr;
    ASSERT_TRUE(Validate(StreamBytes(request), response, connection, opened));
    opened->Release();
    EXPECT_EQ(AnswerOf(response), int64_t(0xFFFFFFFFu));
}

TEST_F(KitConnectionAuthentication, RefusedRequestsAnswerZeroAndStoreNothing)
{
    // A ticket for principal 3 shown to principal 2.
    Ticket* forOther = Issue(1000, other, AuthKey(50));
    BitStream wrongTarget;
    HandRequest(wrongTarget, *forOther, AuthKey(50), 77, 5);
    forOther->Release();
    // The right ticket, the authenticator sealed under another key than its session key.
    BitStream wrongSeal;
    HandRequest(wrongSeal, *ticket, AuthKey(51), 77, 5);
    // A ticket length past the end of the request.
    BitStream good;
    HandRequest(good, *ticket, AuthKey(50), 77, 5);
    std::vector<uint8_t> pastEnd = StreamBytes(good);
    pastEnd[0] = 0xFF;
    pastEnd[1] = 0x01;
    // An authenticator whose plain text is shorter than three numbers.
    BitStream shortPlain;
    shortPlain.WriteBuffer(ticket->GetData());
    {
        Buffer plain;
        plain.WriteAt("\x01\x02\x03\x04\x05\x06\x07\x08", 8, -1);
        Buffer sealed;
        ASSERT_TRUE(KerberosEncryption::Encrypt(plain, sealed, AuthKey(50)));
        shortPlain.WriteBuffer(sealed);
    }

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"ticket for another principal", StreamBytes(wrongTarget)},
        {"authenticator under another key", StreamBytes(wrongSeal)},
        {"ticket length past the request", pastEnd},
        {"short authenticator", StreamBytes(shortPlain)},
        {"empty", {}},
    };
    const std::vector<uint8_t> whole = StreamBytes(good);
    for (size_t cut = 1; cut < whole.size(); cut += 3)
        cases.push_back({"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.bytes.size() << " bytes)");
        BitStream response;
        uint32_t connection = 0xDEAD;
        Ticket* opened = reinterpret_cast<Ticket*>(&connection);
        EXPECT_FALSE(Validate(c.bytes, response, connection, opened));
        EXPECT_EQ(connection, 0xDEADu);
        EXPECT_EQ(opened, reinterpret_cast<Ticket*>(&connection));
        EXPECT_EQ(AnswerOf(response), 0);
    }
    // The same good request is accepted, so the refusals above are the faults'.
    BitStream response;
    uint32_t connection = 0;
    Ticket* opened = nullptr;
    ASSERT_TRUE(Validate(whole, response, connection, opened));
    opened->Release();
}

TEST_F(KitConnectionAuthentication, AUserWithoutCredentialsConnectsWithConnectionIdZero)
{
    user.SetCredentials(nullptr);
    BitStream request;
    uint32_t check = 0;
    ASSERT_TRUE(KerberosAuthentication::BuildConnectionRequest(request, user, *ticket, &check));
    BitStream response;
    uint32_t connection = 0xDEAD;
    Ticket* opened = nullptr;
    ASSERT_TRUE(Validate(StreamBytes(request), response, connection, opened));
    opened->Release();
    EXPECT_EQ(connection, 0u);
}

TEST_F(KitConnectionAuthentication, AnswersThatFailTheCheck)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // Check value 0x11223343: the right answer is 0x11223344.
    const Case cases[] = {
        {"right", {4, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}, true},
        {"eight bytes judged on the first four", {8, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 9, 9, 9, 9}, true},
        {"three bytes", {3, 0, 0, 0, 0x44, 0x33, 0x22}, false},
        {"refusal", {4, 0, 0, 0, 0, 0, 0, 0}, false},
        {"the check value itself", {4, 0, 0, 0, 0x43, 0x33, 0x22, 0x11}, false},
        {"length past the end", {9, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Buffer* buffer = new ("Buffer", 0) Buffer(16);
        if (!c.bytes.empty())
            buffer->WriteAt(c.bytes.data(), uint32_t(c.bytes.size()), -1);
        BitStream response(buffer);
        buffer->Release();
        EXPECT_EQ(KerberosAuthentication::ValidateConnectionResponse(response, 0x11223343u), c.accepted);
    }
}
}  // namespace
