/*
 * Carries one method, RequestConnectionData, on both sides of the wire. The client writes two ids
 * and later reads a counted list into the caller's output; the server reads the ids, has
 * AnswerConnectionData fill a list and writes it back. Field order must stay the same in each
 * writer and its reader.
 */
#include "kit/Services/SecureConnectionProtocol.h"

#include "kit/Calls/ErrorCodes.h"
#include "kit/Core/Message.h"

namespace Ostrel
{
namespace
{
// The smallest record: an empty text's 16-bit length and the connection id.
constexpr uint32_t kSmallestRecord = 2 + 4;
}  // namespace

bool SecureConnectionProtocolClient::CallRequestConnectionData(ProtocolCallContext* context, uint32_t connectionId,
                                                               uint32_t principalId, ConnectionDataList* out)
{
    Message request;
    if (!BeginRequest(request, context, SecureConnectionProtocol::RequestConnectionData))
        return false;
    request.Write(connectionId);
    request.Write(principalId);
    // Registered before sending, so the output is in place when an answer arrives. It becomes
    // value 0, the index ReadResponse delivers to.
    context->AddOutValue(out);
    return SendRequest(context, request);
}

bool SecureConnectionProtocolClient::ReadConnectionDataList(Message& response, ConnectionDataList& out)
{
    out.clear();
    uint32_t count = 0;
    // Bounds the count before reserve, so a false count cannot ask for a huge allocation. With 20
    // bytes left, 20 / 6 allows 3 records and a count of 4 fails. Dividing avoids the overflow
    // that count * 6 could have.
    if (!response.Read(count) || response.HasError() || count > response.GetRemaining() / kSmallestRecord)
        return false;
    ConnectionDataList list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ConnectionData record;
        if (!response.ReadString(record.stationUrl) || !response.Read(record.connectionId) || response.HasError())
            return false;
        list.push_back(record);
    }
    // Records gather in a local list and are swapped in only when all have been read, so a failure
    // leaves out empty.
    out.swap(list);
    return true;
}

bool SecureConnectionProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    if (methodId != SecureConnectionProtocol::RequestConnectionData)
        return false;
    ConnectionDataList list;
    // Nothing is delivered unless the whole list reads well.
    if (!ReadConnectionDataList(response, list))
        return false;
    ProtocolWire::Deliver(context, 0, list);
    return true;
}

bool SecureConnectionProtocolServer::ReadConnectionDataRequest(Message& request, uint32_t& connectionId,
                                                               uint32_t& principalId)
{
    return request.Read(connectionId) && request.Read(principalId) && !request.HasError();
}

void SecureConnectionProtocolServer::DispatchMethod(Message& request, Message& body, bool& respond)
{
    uint32_t method = 0;
    // Without a method number respond stays as the caller set it.
    if (!request.Read(method))
        return;
    respond = true;
    // The upper 16 bits are ignored: 0x00030002 is still method 2.
    if ((method & 0xFFFF) != SecureConnectionProtocol::RequestConnectionData)
    {
        SetOperationResult(Result(CallResult::UnknownMethod));
        return;
    }
    uint32_t connectionId = 0;
    uint32_t principalId = 0;
    if (!ReadConnectionDataRequest(request, connectionId, principalId))
    {
        SetOperationResult(Result(CallResult::InvalidArgument));
        return;
    }
    ConnectionDataList list;
    AnswerConnectionData(connectionId, principalId, list);
    body.Write(uint32_t(SecureConnectionProtocol::RequestConnectionData + ResponseBit));
    // The count goes first, as ReadConnectionDataList expects; an empty list is answered with a
    // count of 0.
    body.Write(uint32_t(list.size()));
    for (const ConnectionData& record : list)
    {
        body.WriteString(record.stationUrl);
        body.Write(record.connectionId);
    }
}
}  // namespace Ostrel
