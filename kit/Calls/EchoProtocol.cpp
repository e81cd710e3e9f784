#include "kit/Calls/EchoProtocol.h"

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Transport/Reliable/EndPoint.h"

namespace Ostrel
{
namespace
{
void OnDropped(EndPoint*, Result, uint32_t*) {}
}  // namespace

bool EchoProtocolClient::CallEcho(ProtocolCallContext* context, uint32_t number, const String& text, uint32_t* outNumber,
                                  String* outText)
{
    Message request;
    if (!BeginRequest(request, context, EchoProtocol::Echo))
        return false;
    request.Write(number);
    request.WriteString(text);
    context->AddOutValue(outNumber);
    context->AddOutValue(outText);
    return SendRequest(context, request);
}

bool EchoProtocolClient::CallSum(ProtocolCallContext* context, const std::vector<uint32_t>& numbers, uint32_t* outSum)
{
    Message request;
    if (!BeginRequest(request, context, EchoProtocol::Sum))
        return false;
    request.Write(uint32_t(numbers.size()));
    for (uint32_t n : numbers)
        request.Write(n);
    context->AddOutValue(outSum);
    return SendRequest(context, request);
}

bool EchoProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    switch (methodId)
    {
    case EchoProtocol::Echo:
    {
        uint32_t number = 0;
        String text;
        // Every value must have read before any is delivered.
        if (!response.Read(number) || !response.ReadString(text) || response.HasError())
            return false;
        ProtocolWire::Deliver(context, 0, number);
        ProtocolWire::Deliver(context, 1, text);
        return true;
    }
    case EchoProtocol::Sum:
    {
        uint32_t sum = 0;
        if (!response.Read(sum) || response.HasError())
            return false;
        ProtocolWire::Deliver(context, 0, sum);
        return true;
    }
    default:
        return false;
    }
}

void EchoProtocolServer::DispatchMethod(Message& request, Message& body, bool& respond)
{
    uint32_t method = 0;
    if (!request.Read(method))
        return;
    ++m_served;
    respond = true;
    switch (method & 0xFFFF)
    {
    case EchoProtocol::Echo:
    {
        uint32_t number = 0;
        String text;
        if (!request.Read(number) || !request.ReadString(text) || request.HasError())
            return;
        body.Write(uint32_t(EchoProtocol::Echo + ResponseBit));
        body.Write(number);
        body.WriteString(text);
        break;
    }
    case EchoProtocol::Sum:
    {
        uint32_t count = 0;
        if (!request.ReadCount(count, sizeof(uint32_t)))
            return;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t n = 0;
            request.Read(n);
            sum += n;
        }
        body.Write(uint32_t(EchoProtocol::Sum + ResponseBit));
        body.Write(sum);
        break;
    }
    default:
        SetOperationResult(Result(CallResult::UnknownMethod));
        return;
    }
    switch (m_answer.load())
    {
    case Answer::Values:
        break;
    case Answer::Failure:
        SetOperationResult(Result(m_failureCode.load()));
        break;
    case Answer::Silence:
        respond = false;
        break;
    case Answer::Drop:
        respond = false;
        if (EndPoint* caller = GetCurrentCaller())
            caller->Disconnect(&OnDropped, nullptr, 1000);
        break;
    }
}
}  // namespace Ostrel
