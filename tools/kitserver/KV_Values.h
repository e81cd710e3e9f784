#pragma once
// The kit server's request readers and answer writers: an in value read in its wire form (false
// once the request did not hold it whole), an out value written, and the answer's method id.

#include <cstdint>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/RecordFields.h"

namespace kitServer
{
template <class T>
bool Take(Ostrel::Message& request, T& value)
{
    Ostrel::RecordField::Read(request, value);
    return !request.HasError();
}

template <class T>
void Put(Ostrel::Message& body, const T& value)
{
    Ostrel::RecordField::Write(body, value);
}

inline void Answer(Ostrel::Message& body, uint32_t method)
{
    body.Write(uint32_t(method + Ostrel::Protocol::ResponseBit));
}
}  // namespace kitServer
