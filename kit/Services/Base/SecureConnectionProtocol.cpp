#include "kit/Services/Base/SecureConnectionProtocol.h"

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Data/Message.h"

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
    context->AddOutValue(out);
    return SendRequest(context, request);
}

bool SecureConnectionProtocolClient::CallRegister(ProtocolCallContext* context, const StationURLList& localUrls,
                                                  Result* result, uint32_t* connectionId, StationURL* publicUrl)
{
    Message request;
    if (!BeginRequest(request, context, SecureConnectionProtocol::Register))
        return false;
    WriteStationURLList(request, localUrls);
    context->AddOutValue(result);
    context->AddOutValue(connectionId);
    context->AddOutValue(publicUrl);
    return SendRequest(context, request);
}

bool SecureConnectionProtocolClient::CallRegisterWithData(ProtocolCallContext* context, const StationURLList& localUrls,
                                                          const DataHolder& data, Result* result, uint32_t* connectionId,
                                                          StationURL* publicUrl)
{
    if (data.IsEmpty())
        return false;
    Message request;
    if (!BeginRequest(request, context, SecureConnectionProtocol::RegisterWithData))
        return false;
    WriteStationURLList(request, localUrls);
    WriteDataHolder(request, data);
    context->AddOutValue(result);
    context->AddOutValue(connectionId);
    context->AddOutValue(publicUrl);
    return SendRequest(context, request);
}

bool SecureConnectionProtocolClient::CallRequestURLs(ProtocolCallContext* context, uint32_t connectionId,
                                                     uint32_t principalId, StationURLList* out)
{
    Message request;
    if (!BeginRequest(request, context, SecureConnectionProtocol::RequestURLs))
        return false;
    request.Write(connectionId);
    request.Write(principalId);
    // The answer's bool is not wanted.
    context->AddOutValue(nullptr);
    context->AddOutValue(out);
    return SendRequest(context, request);
}

bool SecureConnectionProtocolClient::ReadConnectionDataList(Message& response, ConnectionDataList& out)
{
    out.clear();
    uint32_t count = 0;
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
    out.swap(list);
    return true;
}

bool SecureConnectionProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    // Every value must read before any is delivered.
    switch (methodId)
    {
    case SecureConnectionProtocol::Register:
    case SecureConnectionProtocol::RegisterWithData:
    {
        Result result;
        uint32_t connectionId = 0;
        StationURL publicUrl;
        if (!response.ReadResult(result) || !response.Read(connectionId) || !ReadStationURL(response, publicUrl) ||
            response.HasError())
            return false;
        ProtocolWire::Deliver(context, 0, result);
        ProtocolWire::Deliver(context, 1, connectionId);
        ProtocolWire::Deliver(context, 2, publicUrl);
        return true;
    }
    case SecureConnectionProtocol::RequestConnectionData:
    {
        ConnectionDataList list;
        if (!ReadConnectionDataList(response, list))
            return false;
        ProtocolWire::Deliver(context, 0, list);
        return true;
    }
    case SecureConnectionProtocol::RequestURLs:
    {
        bool found = false;
        StationURLList urls;
        if (!response.ReadBool(found) || !ReadStationURLList(response, urls) || response.HasError())
            return false;
        ProtocolWire::Deliver(context, 0, found);
        ProtocolWire::Deliver(context, 1, urls);
        return true;
    }
    default:
        return false;
    }
}

bool SecureConnectionProtocolServer::ReadRegisterRequest(Message& request, StationURLList& localUrls)
{
    StationURLList urls;
    if (!ReadStationURLList(request, urls) || request.HasError())
        return false;
    localUrls.swap(urls);
    return true;
}

bool SecureConnectionProtocolServer::ReadConnectionDataRequest(Message& request, uint32_t& connectionId,
                                                               uint32_t& principalId)
{
    return request.Read(connectionId) && request.Read(principalId) && !request.HasError();
}

bool SecureConnectionProtocolServer::ReadRegisterWithDataRequest(Message& request, StationURLList& localUrls,
                                                                 DataHolder& data)
{
    StationURLList urls;
    if (!ReadStationURLList(request, urls) || !ReadDataHolder(request, data) || data.IsEmpty() || request.HasError())
        return false;
    localUrls.swap(urls);
    return true;
}

void SecureConnectionProtocolServer::DispatchMethod(Message& request, Message& body, bool& respond)
{
    uint32_t method = 0;
    if (!request.Read(method))
        return;
    respond = true;
    method &= 0xFFFF;
    if (method == SecureConnectionProtocol::Register || method == SecureConnectionProtocol::RegisterWithData)
    {
        StationURLList localUrls;
        DataHolder data;
        const bool read = method == SecureConnectionProtocol::Register
                              ? ReadRegisterRequest(request, localUrls)
                              : ReadRegisterWithDataRequest(request, localUrls, data);
        if (!read)
            return SetOperationResult(Result(CallResult::InvalidArgument));
        Result result;
        uint32_t connectionId = 0;
        StationURL publicUrl;
        const bool answered = method == SecureConnectionProtocol::Register
                                  ? AnswerRegister(localUrls, result, connectionId, publicUrl)
                                  : AnswerRegisterWithData(localUrls, data, result, connectionId, publicUrl);
        if (!answered)
            return SetOperationResult(Result(CallResult::UnknownMethod));
        body.Write(uint32_t(method + ResponseBit));
        body.WriteResult(result);
        body.Write(connectionId);
        WriteStationURL(body, publicUrl);
        return;
    }
    if (method != SecureConnectionProtocol::RequestConnectionData && method != SecureConnectionProtocol::RequestURLs)
        return SetOperationResult(Result(CallResult::UnknownMethod));
    uint32_t connectionId = 0;
    uint32_t principalId = 0;
    if (!ReadConnectionDataRequest(request, connectionId, principalId))
        return SetOperationResult(Result(CallResult::InvalidArgument));
    if (method == SecureConnectionProtocol::RequestURLs)
    {
        StationURLList urls;
        if (!AnswerURLs(connectionId, principalId, urls))
            return SetOperationResult(Result(CallResult::UnknownMethod));
        body.Write(uint32_t(method + ResponseBit));
        body.WriteBool(!urls.empty());
        WriteStationURLList(body, urls);
        return;
    }
    ConnectionDataList list;
    AnswerConnectionData(connectionId, principalId, list);
    body.Write(uint32_t(method + ResponseBit));
    body.Write(uint32_t(list.size()));
    for (const ConnectionData& record : list)
    {
        body.WriteString(record.stationUrl);
        body.Write(record.connectionId);
    }
}
}  // namespace Ostrel
