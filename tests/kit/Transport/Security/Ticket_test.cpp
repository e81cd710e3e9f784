// Tickets: a blob issued under a target's key opens only with that key; the ticket-granting
// answer's reader refuses short or overlong texts and stores nothing then; the ticket store shares
// a ticket between overlapping users and lets it go with the last.

#include <gtest/gtest.h>

#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Transport/Security/Ticket.h"
#include "kit/Transport/Security/TicketManager.h"

namespace
{
using Ostrel::AuthenticationClient;
using Ostrel::Buffer;
using Ostrel::KerberosEncryption;
using Ostrel::Key;
using Ostrel::Ticket;
using Ostrel::TicketManager;
using Ostrel::TicketResponse;

Key TicketKey(uint8_t seed, uint32_t length = 16)
{
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(seed * 31 + i * 7);
    return Key(bytes.data(), length);
}

std::vector<uint8_t> TicketBytes(const Buffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetContent(), buffer.GetContent() + buffer.GetLength());
}

TEST(KitTicket, ABlobOpensOnlyUnderItsTargetsKey)
{
    KerberosEncryption target;
    ASSERT_TRUE(target.SetKey(TicketKey(1)));
    Ticket issued(1000, 2, TicketKey(9));
    ASSERT_TRUE(issued.Encrypt(target));
    EXPECT_EQ(issued.GetData().GetLength(), Ticket::BlobPlainLength + KerberosEncryption::ChecksumLength);

    Ticket opened(issued.GetData(), 2);
    EXPECT_FALSE(opened.IsValid());
    EXPECT_EQ(opened.GetSourcePrincipalId(), 0u);
    opened.Decrypt(target);
    ASSERT_TRUE(opened.IsValid());
    EXPECT_EQ(opened.GetSourcePrincipalId(), 1000u);
    EXPECT_EQ(opened.GetSessionKey(), TicketKey(9));

    KerberosEncryption wrong;
    ASSERT_TRUE(wrong.SetKey(TicketKey(2)));
    Ticket refused(issued.GetData(), 2);
    refused.Decrypt(wrong);
    EXPECT_FALSE(refused.IsValid());
    EXPECT_EQ(refused.GetSessionKey().GetLength(), 0u);
}

TEST(KitTicket, PlainTextsTooShortForATicketStayInvalid)
{
    KerberosEncryption target;
    ASSERT_TRUE(target.SetKey(TicketKey(1)));
    for (const uint32_t length : {0u, 4u, 19u, 20u, 40u})
    {
        SCOPED_TRACE(length);
        Buffer plain;
        for (uint32_t i = 0; i < length; ++i)
            plain.WriteAt(&i, 1, -1);
        Buffer blob;
        ASSERT_TRUE(target.Encrypt(plain, blob));
        Ticket ticket(blob, 2);
        ticket.Decrypt(target);
        EXPECT_EQ(ticket.IsValid(), length >= Ticket::BlobPlainLength);
    }
    // A session key of any other length than 16 bytes is not issued.
    Ticket odd(1000, 2, TicketKey(3, 8));
    EXPECT_FALSE(odd.Encrypt(target));
}

TEST(KitTicketResponse, WrittenAndReadBackAndMalformedTexts)
{
    TicketResponse written;
    written.sessionKey = TicketKey(4);
    written.target = 0x01020304;
    const uint8_t blobBytes[] = {9, 8, 7, 6, 5};
    written.blob.WriteAt(blobBytes, sizeof(blobBytes), -1);
    Buffer plain;
    written.Write(plain);
    ASSERT_EQ(plain.GetLength(), 16u + 4u + 4u + 5u);
    // Little-endian target after the key.
    EXPECT_EQ(plain.GetContent()[16], 0x04);
    EXPECT_EQ(plain.GetContent()[19], 0x01);

    TicketResponse read;
    ASSERT_TRUE(read.Read(plain));
    EXPECT_EQ(read.sessionKey, written.sessionKey);
    EXPECT_EQ(read.target, written.target);
    EXPECT_EQ(TicketBytes(read.blob), TicketBytes(written.blob));

    const std::vector<uint8_t> whole = TicketBytes(plain);
    // Every cut of the text, and a blob length announcing more than follows, is refused.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        Buffer shorter;
        if (cut > 0)
            shorter.WriteAt(whole.data(), uint32_t(cut), -1);
        TicketResponse untouched;
        untouched.target = 55;
        EXPECT_FALSE(untouched.Read(shorter)) << cut;
        EXPECT_EQ(untouched.target, 55u);
        EXPECT_EQ(untouched.sessionKey.GetLength(), 0u);
    }
    std::vector<uint8_t> overlong = whole;
    overlong[20] = 0xFF;
    overlong[23] = 0x7F;
    Buffer lying;
    lying.WriteAt(overlong.data(), uint32_t(overlong.size()), -1);
    TicketResponse refused;
    EXPECT_FALSE(refused.Read(lying));
}

TEST(KitTicketManager, OverlappingUsersShareATicketAndTheLastReleaseDropsIt)
{
    TicketManager manager;
    EXPECT_EQ(manager.FindTicket(2), nullptr);
    // As the ticket job does: the map keeps the creation reference, the first user one more.
    Ticket* ticket = new ("Ticket", 0) Ticket(1000, 2, TicketKey(5));
    manager.StoreTicket(2, ticket);
    ticket->AddRef();
    // A second user while the first still holds it gets the same ticket.
    Ticket* again = manager.FindTicket(2);
    ASSERT_EQ(again, ticket);
    again->AddRef();
    EXPECT_EQ(ticket->GetRefCount(), 3);
    manager.ReleaseTicket(ticket);
    EXPECT_EQ(manager.FindTicket(2), ticket);
    manager.ReleaseTicket(again);
    EXPECT_EQ(manager.FindTicket(2), nullptr);
    EXPECT_EQ(manager.GetTicketCount(), 0u);

    // A replaced ticket loses the map's reference; the user's keeps it alive until released.
    Ticket* first = new ("Ticket", 0) Ticket(1000, 3, TicketKey(6));
    manager.StoreTicket(3, first);
    first->AddRef();
    Ticket* second = new ("Ticket", 0) Ticket(1000, 3, TicketKey(7));
    manager.StoreTicket(3, second);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(manager.FindTicket(3), second);
    // Not in the map any more: the release only returns the user's reference.
    manager.ReleaseTicket(first);
    EXPECT_EQ(manager.FindTicket(3), second);
    manager.StoreTicket(3, nullptr);
    EXPECT_EQ(manager.GetTicketCount(), 0u);
    // The destructor returns the map's references of what is left.
    manager.StoreTicket(4, new ("Ticket", 0) Ticket(1000, 4, TicketKey(8)));
}
TEST(KitTicketManager, TicketAnswersAcceptedOnlyForTheTargetAskedFor)
{
    AuthenticationClient client;
    ASSERT_TRUE(client.GetEncryption().SetKey(TicketKey(20)));
    TicketManager& manager = client.GetTicketManager();
    auto sealedAnswer = [](uint32_t target, const Key& userKey) {
        TicketResponse answer;
        answer.sessionKey = TicketKey(21);
        answer.target = target;
        answer.blob.WriteAt("blob", 4, -1);
        Buffer plain;
        answer.Write(plain);
        Buffer* sealed = new ("Buffer", 0) Buffer();
        EXPECT_TRUE(KerberosEncryption::Encrypt(plain, *sealed, userKey));
        return sealed;
    };

    Buffer* right = sealedAnswer(2, TicketKey(20));
    Ticket* ticket = manager.AcceptTicketResponse(*right, 1000, 2);
    ASSERT_NE(ticket, nullptr);
    EXPECT_TRUE(ticket->IsValid());
    EXPECT_EQ(ticket->GetSourcePrincipalId(), 1000u);
    EXPECT_EQ(ticket->GetTargetPrincipalId(), 2u);
    EXPECT_EQ(ticket->GetSessionKey(), TicketKey(21));
    EXPECT_EQ(manager.FindTicket(2), ticket);
    EXPECT_EQ(ticket->GetRefCount(), 2);
    manager.ReleaseTicket(ticket);
    EXPECT_EQ(manager.GetTicketCount(), 0u);

    // Another target than asked for, an answer sealed under another key, a changed byte.
    Buffer* otherTarget = sealedAnswer(3, TicketKey(20));
    Buffer* otherKey = sealedAnswer(2, TicketKey(22));
    Buffer* changed = sealedAnswer(2, TicketKey(20));
    changed->GetContent()[5] ^= 1;
    for (Buffer* refused : {otherTarget, otherKey, changed})
    {
        EXPECT_EQ(manager.AcceptTicketResponse(*refused, 1000, 2), nullptr);
        EXPECT_EQ(manager.GetTicketCount(), 0u);
    }
    for (Buffer* buffer : {right, otherTarget, otherKey, changed})
        buffer->Release();
    // A store without its client accepts nothing.
    TicketManager alone;
    Buffer* answer = sealedAnswer(2, TicketKey(20));
    EXPECT_EQ(alone.AcceptTicketResponse(*answer, 1000, 2), nullptr);
    answer->Release();
}
}  // namespace
