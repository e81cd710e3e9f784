// The ticket-granting protocol's readers: the service's login, extended login, ticket,
// principal-id and principal-name request readers and the client's answer reader for the
// methods. The first byte picks the reader; the rest is the
// message body. A reader that refuses delivers nothing.

#include <cstdint>
#include <cstdlib>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"

namespace
{
// Works in builds with NDEBUG too, where assert would vanish; the abort is what the fuzzer records
// as a finding.
void fzGrantCheck(bool condition)
{
    if (!condition)
        abort();
}
}  // namespace

// One input exercises one reader. Requests go straight to the server's static readers; answers go
// through a fresh client and call context, whose out values are added before ReadResponse runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The lower limit protects both the selector read and the subtraction for length; the upper
    // one bounds the work for each input.
    if (size < 1 || size > 8192)
        return 0;
    // The static's initializer runs on the first input that passes the size test, so threads are
    // off before a buffer or message exists.
    static bool s_ready = [] {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        return true;
    }();
    (void)s_ready;
    const uint32_t length = uint32_t(size - 1);
    Ostrel::Buffer* buffer = new Ostrel::Buffer(length + 4);
    buffer->WriteAt(&length, 4, -1);
    // An input of the selector alone still reaches its reader, as a message with length 0 and no
    // body.
    if (length > 0)
        buffer->WriteAt(data + 1, length, -1);
    Ostrel::Message message(buffer);
    buffer->Release();
    switch (data[0] % 9)
    {
    case 4:
    {
        Ostrel::String name;
        // The outcome is not checked here: the case only runs the reader over the bytes, so a
        // crash or a sanitizer report is what it can find.
        Ostrel::TicketGrantingProtocolServer::ReadPrincipalIdRequest(message, name);
        break;
    }
    case 5:
    {
        uint32_t principal = 0;
        // One 4-byte id is the whole request, so a body of 4 bytes or more must be accepted.
        if (!Ostrel::TicketGrantingProtocolServer::ReadPrincipalNameRequest(message, principal))
            fzGrantCheck(length < 4);
        break;
    }
    case 6:
    {
        Ostrel::TicketGrantingProtocolClient client;
        Ostrel::ProtocolCallContext context;
        uint32_t principal = 0xABCDu;
        context.AddOutValue(&principal);
        // Two rules at once: a refusal leaves the marked id alone, and it may happen only when the
        // body is too short for the 4-byte id.
        if (!client.ReadResponse(message, Ostrel::TicketGrantingProtocol::GetPrincipalId, &context))
            fzGrantCheck(principal == 0xABCDu && length < 4);
        break;
    }
    case 7:
    {
        Ostrel::TicketGrantingProtocolClient client;
        Ostrel::ProtocolCallContext context;
        Ostrel::String name("kept");
        context.AddOutValue(&name);
        // The length says nothing about a refusal here, as a text can run past the end of a body
        // of any size; only the kept name is checked.
        if (!client.ReadResponse(message, Ostrel::TicketGrantingProtocol::GetPrincipalName, &context))
            fzGrantCheck(name == Ostrel::String("kept"));
        break;
    }
    case 8:
    {
        // A refused request leaves the name as it was.
        Ostrel::String name("unchanged");
        Ostrel::DataHolder loginData;
        // The name starts non-empty so that a reader delivering it before the login data fails is
        // caught.
        if (!Ostrel::TicketGrantingProtocolServer::ReadLoginExRequest(message, name, loginData))
            fzGrantCheck(name == "unchanged" && loginData.IsEmpty());
        break;
    }
    case 0:
    {
        Ostrel::String name;
        Ostrel::TicketGrantingProtocolServer::ReadLoginRequest(message, name);
        break;
    }
    case 1:
    {
        uint32_t source = 0;
        uint32_t target = 0;
        // Both ids take 4 bytes: length 7 may be refused, length 8 may not.
        if (!Ostrel::TicketGrantingProtocolServer::ReadTicketRequest(message, source, target))
            fzGrantCheck(length < 8);
        break;
    }
    // Remainders 2 and 3 arrive here, the two answers that carry a ticket.
    default:
    {
        Ostrel::TicketGrantingProtocolClient client;
        Ostrel::ProtocolCallContext context;
        Ostrel::Result result(0x12345678u);
        uint32_t principal = 0xABCDu;
        Ostrel::Buffer ticket;
        Ostrel::LoginConnectionData connection;
        Ostrel::String text;
        context.AddOutValue(&result);
        // A second remainder picks the method, independent of the switch: selectors 2 and 12 read
        // a Login answer, 3 and 11 a RequestTicket answer.
        const uint16_t method = data[0] % 5 == 2 ? uint16_t(Ostrel::TicketGrantingProtocol::Login)
                                                 : uint16_t(Ostrel::TicketGrantingProtocol::RequestTicket);
        // The out values must match the method in number, type and order: Login has five,
        // RequestTicket just the result and the ticket.
        if (method == Ostrel::TicketGrantingProtocol::Login)
        {
            context.AddOutValue(&principal);
            context.AddOutValue(&ticket);
            context.AddOutValue(&connection);
            context.AddOutValue(&text);
        }
        else
            context.AddOutValue(&ticket);
        if (!client.ReadResponse(message, method, &context))
        {
            // For RequestTicket the principal was never handed over, so its half of the check
            // holds by itself; for Login it proves that nothing was written.
            fzGrantCheck(result.GetReturnCode() == 0x12345678u && principal == 0xABCDu);
            fzGrantCheck(ticket.GetLength() == 0);
        }
        break;
    }
    }
    return 0;
}
