#pragma once
// The shared marshalling of the generated protocol proxies and response readers: in values in
// their wire form, out values read into locals first (a reply that does not read whole fails its
// call and leaves the caller's values untouched), then moved to the addresses the proxy
// registered. A value type with a form of its own specializes ProtocolValue.

#include <initializer_list>
#include <tuple>
#include <utility>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Protocol.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/RecordFields.h"

namespace Ostrel
{
template <class T>
struct ProtocolValue
{
    static void Put(Message& request, const T& value) { RecordField::Write(request, value); }
    static bool Take(Message& response, T& value)
    {
        RecordField::Read(response, value);
        return !response.HasError();
    }
};

namespace ProtocolValues
{
template <class T>
void Hand(ProtocolCallContext* context, uint32_t index, T& value)
{
    if (context != nullptr)
        if (T* address = static_cast<T*>(context->GetOutValue(index)))
            *address = std::move(value);
}

// Every out value of the method read before any reaches its address.
template <class... Outs>
bool ReadOuts(Message& response, ProtocolCallContext* context)
{
    std::tuple<Outs...> values;
    const bool read = std::apply(
        [&response](auto&... value) { return (ProtocolValue<std::decay_t<decltype(value)>>::Take(response, value) && ...); },
        values);
    if (!read)
        return false;
    uint32_t index = 0;
    std::apply([context, &index](auto&... value) { (Hand(context, index++, value), ...); }, values);
    return true;
}

// A request: the header, the in values in order, the out addresses in order, then the send.
template <class... In>
bool Request(ClientProtocol& protocol, ProtocolCallContext* context, uint32_t method, std::initializer_list<void*> outs,
             const In&... in)
{
    Message request;
    if (!protocol.BeginRequest(request, context, method))
        return false;
    (ProtocolValue<In>::Put(request, in), ...);
    for (void* out : outs)
        context->AddOutValue(out);
    return protocol.SendRequest(context, request);
}
}  // namespace ProtocolValues
}  // namespace Ostrel
