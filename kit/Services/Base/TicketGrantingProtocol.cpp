/*
 * Carries both ends of the ticket-granting calls. The client side writes a request and registers
 * where its outputs go; ReadResponse later parses the reply and delivers each value by its place
 * in that registration. The server side reads the method number, parses the arguments, asks the
 * host's hooks and writes the reply in the field order ReadResponse expects. Nothing on the wire
 * names a field, so a change to one side's order must be made on the other too. Local copies of
 * tickets and encoded login data are wiped once they have been delivered or written.
 */
#include "kit/Services/Base/TicketGrantingProtocol.h"

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Data/Message.h"

// The buffers are the length-prefixed form (32-bit length, then the bytes), not the message's
// tail form.

namespace Ostrel
{
namespace
{
// The slot is cast to Buffer with no type check, so index must be one where the call registered a
// Buffer: 2 for both logins, 1 for RequestTicket. A null context or a null output is skipped, so a
// caller may decline the ticket.
void DeliverBuffer(ProtocolCallContext* context, uint32_t index, const Buffer& value)
{
    if (context != nullptr)
        if (Buffer* address = static_cast<Buffer*>(context->GetOutValue(index)))
            address->Assign(value);
}
}  // namespace

// Empty strings and an empty list are still written, because Read finds each field by position
// alone. Two protocols go out as the count 2 followed by two single bytes.
void LoginConnectionData::Write(ByteStream& stream) const
{
    stream.WriteString(secureUrl);
    // The cast fixes the count at 32 bits, so the wire form does not follow the platform's size_t.
    stream.Write(uint32_t(specialProtocols.size()));
    for (uint8_t protocol : specialProtocols)
        stream.Write(protocol);
    stream.WriteString(specialUrl);
}

// Parses into a local and assigns it over this object as the last step, which is what keeps the
// old values on every failing path.
bool LoginConnectionData::Read(ByteStream& stream)
{
    LoginConnectionData read;
    uint32_t count = 0;
    if (!stream.ReadString(read.secureUrl) || !stream.ReadCount(count, 1))
        return false;
    read.specialProtocols.resize(count);
    for (uint8_t& protocol : read.specialProtocols)
        if (!stream.Read(protocol))
            return false;
    // The stream's error flag is asked as well as the read's own result, so an error noted earlier
    // also refuses the record.
    if (!stream.ReadString(read.specialUrl) || stream.HasError())
        return false;
    *this = read;
    return true;
}

// True means only that the request went out. The output pointers are kept in the context and
// written when ReadResponse runs, so they must stay valid until the call is over.
bool TicketGrantingProtocolClient::CallLogin(ProtocolCallContext* context, const String& userName, Result* loginResult,
                                             uint32_t* principalId, Buffer* ticket, LoginConnectionData* connection,
                                             String* returnMessage)
{
    Message request;
    if (!BeginRequest(request, context, TicketGrantingProtocol::Login))
        return false;
    request.WriteString(userName);
    // The order fixes the indexes ReadResponse delivers to: 0 result, 1 principal id, 2 ticket, 3
    // connection, 4 message. Swapping two lines would write a value through a pointer of another
    // type.
    context->AddOutValue(loginResult);
    context->AddOutValue(principalId);
    context->AddOutValue(ticket);
    context->AddOutValue(connection);
    context->AddOutValue(returnMessage);
    return SendRequest(context, request);
}

// Clears out first, so an empty holder leaves no earlier bytes behind. After a later failure out
// may hold part of a record; go by the return value.
bool TicketGrantingProtocolClient::EncodeLoginData(const DataHolder& loginData, Buffer& out)
{
    out.Clear();
    if (loginData.IsEmpty())
        return false;
    ByteStream stream(&out);
    // A zero length counts as failure because CallLoginEx takes empty bytes to mean there is
    // nothing to send.
    return WriteDataHolder(stream, loginData) && !stream.HasError() && out.GetLength() != 0;
}

// Encodes before any request begins, so a holder that cannot be written starts no call; the
// overload taking bytes does the rest.
bool TicketGrantingProtocolClient::CallLoginEx(ProtocolCallContext* context, const String& userName,
                                               const DataHolder& loginData, Result* loginResult, uint32_t* principalId,
                                               Buffer* ticket, LoginConnectionData* connection, String* returnMessage)
{
    Buffer encoded;
    if (!EncodeLoginData(loginData, encoded))
        return false;
    const bool sent = CallLoginEx(context, userName, encoded, loginResult, principalId, ticket, connection, returnMessage);
    // The send's outcome is kept in a local so that the encoded login data is wiped whether or not
    // the request went out.
    encoded.Wipe();
    return sent;
}

bool TicketGrantingProtocolClient::CallLoginEx(ProtocolCallContext* context, const String& userName,
                                               const Buffer& encodedLoginData, Result* loginResult,
                                               uint32_t* principalId, Buffer* ticket, LoginConnectionData* connection,
                                               String* returnMessage)
{
    if (encodedLoginData.GetLength() == 0)
        return false;
    Message request;
    if (!BeginRequest(request, context, TicketGrantingProtocol::LoginEx))
        return false;
    request.WriteString(userName);
    // The bytes go in as they stand, without a further length in front, since the server reads the
    // record directly after the name.
    request.WriteBytes(encodedLoginData.GetContent(), 1, encodedLoginData.GetLength());
    // Same order as in CallLogin, because ReadResponse handles both methods in one case.
    context->AddOutValue(loginResult);
    context->AddOutValue(principalId);
    context->AddOutValue(ticket);
    context->AddOutValue(connection);
    context->AddOutValue(returnMessage);
    return SendRequest(context, request);
}

// Source goes before target, as ReadTicketRequest reads them. Both are plain 32-bit ids, so a swap
// would pass unnoticed by the parser.
bool TicketGrantingProtocolClient::CallRequestTicket(ProtocolCallContext* context, uint32_t source, uint32_t target,
                                                     Result* result, Buffer* ticketResponse)
{
    Message request;
    if (!BeginRequest(request, context, TicketGrantingProtocol::RequestTicket))
        return false;
    request.Write(source);
    request.Write(target);
    context->AddOutValue(result);
    context->AddOutValue(ticketResponse);
    return SendRequest(context, request);
}

// This reply holds the id alone, with no Result in front as in the login and ticket replies, so
// the id is output 0.
bool TicketGrantingProtocolClient::CallGetPrincipalId(ProtocolCallContext* context, const String& name,
                                                     uint32_t* principalId)
{
    Message request;
    if (!BeginRequest(request, context, TicketGrantingProtocol::GetPrincipalId))
        return false;
    request.WriteString(name);
    context->AddOutValue(principalId);
    return SendRequest(context, request);
}

bool TicketGrantingProtocolClient::CallGetPrincipalName(ProtocolCallContext* context, uint32_t principalId, String* name)
{
    Message request;
    if (!BeginRequest(request, context, TicketGrantingProtocol::GetPrincipalName))
        return false;
    request.Write(principalId);
    context->AddOutValue(name);
    return SendRequest(context, request);
}

// Starts at the first value of the reply; the method number arrives as an argument. Each case
// reads into locals and delivers only after the whole reply has parsed, so a false return leaves
// the caller's outputs untouched.
bool TicketGrantingProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    switch (methodId)
    {
    case TicketGrantingProtocol::Login:
    case TicketGrantingProtocol::LoginEx:
    {
        Result result;
        uint32_t principal = 0;
        Buffer ticket;
        LoginConnectionData connection;
        String message;
        // Every value must have read before any is delivered.
        if (!response.ReadResult(result) || !response.Read(principal) || !response.ByteStream::ReadBuffer(ticket) ||
            !connection.Read(response) ||
            !response.ReadString(message) || response.HasError())
            return false;
        ProtocolWire::Deliver(context, 0, result);
        ProtocolWire::Deliver(context, 1, principal);
        DeliverBuffer(context, 2, ticket);
        ProtocolWire::Deliver(context, 3, connection);
        ProtocolWire::Deliver(context, 4, message);
        // Must follow the delivery, which still needs the bytes.
        ticket.Wipe();
        return true;
    }
    case TicketGrantingProtocol::RequestTicket:
    {
        Result result;
        Buffer ticketResponse;
        if (!response.ReadResult(result) || !response.ByteStream::ReadBuffer(ticketResponse) || response.HasError())
            return false;
        ProtocolWire::Deliver(context, 0, result);
        DeliverBuffer(context, 1, ticketResponse);
        ticketResponse.Wipe();
        return true;
    }
    case TicketGrantingProtocol::GetPrincipalId:
    {
        uint32_t principal = 0;
        if (!response.Read(principal) || response.HasError())
            return false;
        ProtocolWire::Deliver(context, 0, principal);
        return true;
    }
    case TicketGrantingProtocol::GetPrincipalName:
    {
        String name;
        if (!response.ReadString(name) || response.HasError())
            return false;
        ProtocolWire::Deliver(context, 0, name);
        return true;
    }
    default:
        return false;
    }
}

// Reads straight into the caller's string, so userName may have changed when this returns false.
// ReadLoginExRequest uses locals instead.
bool TicketGrantingProtocolServer::ReadLoginRequest(Message& request, String& userName)
{
    return request.ReadString(userName) && !request.HasError();
}

bool TicketGrantingProtocolServer::ReadLoginExRequest(Message& request, String& userName, DataHolder& loginData)
{
    String name;
    if (!request.ReadString(name) || request.HasError())
        return false;
    DataHolder read;
    if (!ReadDataHolder(request, read) || request.HasError())
        return false;
    userName = name;
    // Release hands the record over to loginData, so the local holder no longer owns it when it
    // goes out of scope.
    loginData.Reset(read.Release());
    return true;
}

// Uses up the answer: its ticket is wiped at the end, so the same answer cannot be written twice.
// The method is passed in because both logins share this form and differ only in the number sent
// back.
void TicketGrantingProtocolServer::WriteLoginAnswer(Message& body, uint32_t method, LoginAnswer& answer)
{
    body.Write(uint32_t(method + ResponseBit));
    body.WriteResult(answer.result);
    body.Write(answer.principalId);
    // The qualified call selects the length-prefixed form. The connection data and the message
    // follow, so the reader needs to know where the ticket ends.
    body.ByteStream::WriteBuffer(answer.ticket);
    answer.connection.Write(body);
    body.WriteString(answer.message);
    answer.ticket.Wipe();
}

bool TicketGrantingProtocolServer::ReadTicketRequest(Message& request, uint32_t& source, uint32_t& target)
{
    return request.Read(source) && request.Read(target) && !request.HasError();
}

bool TicketGrantingProtocolServer::ReadPrincipalIdRequest(Message& request, String& name)
{
    return request.ReadString(name) && !request.HasError();
}

bool TicketGrantingProtocolServer::ReadPrincipalNameRequest(Message& request, uint32_t& principalId)
{
    return request.Read(principalId) && !request.HasError();
}

// When not even the method number can be read, respond keeps the value it came with. After that it
// is true, and only a login hook's answer can turn it off. Refusals are set as the operation
// result and leave the body unwritten.
void TicketGrantingProtocolServer::DispatchMethod(Message& request, Message& body, bool& respond)
{
    uint32_t method = 0;
    if (!request.Read(method))
        return;
    respond = true;
    // Only the low 16 bits choose the method: 0x00010003 is handled as 3, RequestTicket.
    switch (method & 0xFFFF)
    {
    case TicketGrantingProtocol::Login:
    {
        String name;
        if (!ReadLoginRequest(request, name))
        {
            SetOperationResult(Result(CallResult::InvalidArgument));
            return;
        }
        LoginAnswer answer;
        AnswerLogin(name, answer);
        // Tested before anything is written, so an unanswered login leaves the body empty.
        if (!answer.respond)
        {
            respond = false;
            return;
        }
        WriteLoginAnswer(body, TicketGrantingProtocol::Login, answer);
        break;
    }
    case TicketGrantingProtocol::LoginEx:
    {
        String name;
        DataHolder loginData;
        if (!ReadLoginExRequest(request, name, loginData))
        {
            SetOperationResult(Result(CallResult::InvalidArgument));
            return;
        }
        LoginAnswer answer;
        AnswerLoginEx(name, loginData, answer);
        if (!answer.respond)
        {
            respond = false;
            return;
        }
        WriteLoginAnswer(body, TicketGrantingProtocol::LoginEx, answer);
        break;
    }
    case TicketGrantingProtocol::RequestTicket:
    {
        uint32_t source = 0;
        uint32_t target = 0;
        if (!ReadTicketRequest(request, source, target))
        {
            SetOperationResult(Result(CallResult::InvalidArgument));
            return;
        }
        Result result;
        Buffer ticketResponse;
        // The hook reports a refusal through result, which travels in the body together with the
        // ticket buffer; the operation result is left alone here.
        AnswerTicket(source, target, result, ticketResponse);
        body.Write(uint32_t(TicketGrantingProtocol::RequestTicket + ResponseBit));
        body.WriteResult(result);
        body.ByteStream::WriteBuffer(ticketResponse);
        ticketResponse.Wipe();
        break;
    }
    case TicketGrantingProtocol::GetPrincipalId:
    {
        String name;
        uint32_t principal = 0;
        if (!ReadPrincipalIdRequest(request, name))
            return SetOperationResult(Result(CallResult::InvalidArgument));
        // False from the hook is reported as UnknownMethod, so a host that does serve this method
        // should not expect the client to tell an unknown name from an unserved call.
        if (!AnswerPrincipalId(name, principal))
            return SetOperationResult(Result(CallResult::UnknownMethod));
        body.Write(uint32_t(TicketGrantingProtocol::GetPrincipalId + ResponseBit));
        body.Write(principal);
        break;
    }
    case TicketGrantingProtocol::GetPrincipalName:
    {
        uint32_t principal = 0;
        String name;
        if (!ReadPrincipalNameRequest(request, principal))
            return SetOperationResult(Result(CallResult::InvalidArgument));
        if (!AnswerPrincipalName(principal, name))
            return SetOperationResult(Result(CallResult::UnknownMethod));
        body.Write(uint32_t(TicketGrantingProtocol::GetPrincipalName + ResponseBit));
        body.WriteString(name);
        break;
    }
    default:
        // respond is already true here, so the caller gets an error rather than silence.
        SetOperationResult(Result(CallResult::UnknownMethod));
        return;
    }
}
}  // namespace Ostrel
