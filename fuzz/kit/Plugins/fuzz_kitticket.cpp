// Tickets and ticket-granting answers. The first byte picks the reader: 0 a ticket blob's plain
// text (the rest sealed under the target's key, so the reader behind the checksum is reached),
// 1 the answer's plain text, 2 a sealed answer given to the ticket store, 3 raw bytes as a blob.
// A reader that accepts holds exactly what the bytes say; one that refuses stores nothing.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Transport/Security/Ticket.h"

namespace
{
void fzTicketCheck(bool condition)
{
    if (!condition)
        abort();
}

uint32_t fzTicketWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

const uint8_t kFzTicketKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    static bool s_ready = [] {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        return true;
    }();
    (void)s_ready;
    const Ostrel::Key key(kFzTicketKey, sizeof(kFzTicketKey));
    const uint8_t* body = data + 1;
    const uint32_t length = uint32_t(size - 1);
    Ostrel::Buffer bytes(length);
    if (length > 0)
        bytes.WriteAt(body, length, -1);
    switch (data[0] % 4)
    {
    case 0:
    {
        Ostrel::KerberosEncryption target;
        fzTicketCheck(target.SetKey(key));
        Ostrel::Buffer sealed;
        fzTicketCheck(target.Encrypt(bytes, sealed));
        Ostrel::Ticket ticket(sealed, 2);
        ticket.Decrypt(target);
        fzTicketCheck(ticket.IsValid() == (length >= Ostrel::Ticket::BlobPlainLength));
        if (ticket.IsValid())
        {
            fzTicketCheck(ticket.GetSourcePrincipalId() == fzTicketWord(body));
            fzTicketCheck(ticket.GetSessionKey().GetLength() == 16);
            fzTicketCheck(memcmp(ticket.GetSessionKey().GetContent(), body + 4, 16) == 0);
        }
        break;
    }
    case 1:
    {
        Ostrel::TicketResponse response;
        if (response.Read(bytes))
        {
            // What was read writes back as the text's own first bytes.
            Ostrel::Buffer again;
            response.Write(again);
            fzTicketCheck(again.GetLength() <= length);
            fzTicketCheck(memcmp(again.GetContent(), body, again.GetLength()) == 0);
        }
        else
            fzTicketCheck(response.sessionKey.GetLength() == 0 && response.target == 0 &&
                          response.blob.GetLength() == 0);
        break;
    }
    case 2:
    {
        Ostrel::AuthenticationClient client;
        fzTicketCheck(client.GetEncryption().SetKey(key));
        Ostrel::Buffer sealed;
        fzTicketCheck(Ostrel::KerberosEncryption::Encrypt(bytes, sealed, key));
        Ostrel::TicketResponse expected;
        const bool readable = expected.Read(bytes);
        const uint32_t asked = length >= 20 ? 2u : 0u;
        Ostrel::Ticket* ticket = client.GetTicketManager().AcceptTicketResponse(sealed, 1000, asked);
        fzTicketCheck((ticket != nullptr) == (readable && expected.target == asked));
        fzTicketCheck(client.GetTicketManager().GetTicketCount() == (ticket != nullptr ? 1u : 0u));
        if (ticket != nullptr)
        {
            fzTicketCheck(ticket->GetData().IsEqual(expected.blob));
            client.GetTicketManager().ReleaseTicket(ticket);
            fzTicketCheck(client.GetTicketManager().GetTicketCount() == 0);
        }
        break;
    }
    default:
    {
        Ostrel::KerberosEncryption target;
        fzTicketCheck(target.SetKey(key));
        Ostrel::Ticket ticket(bytes, 2);
        ticket.Decrypt(target);
        Ostrel::Buffer plain;
        if (!target.Decrypt(bytes, plain))
            fzTicketCheck(!ticket.IsValid());
        break;
    }
    }
    return 0;
}
