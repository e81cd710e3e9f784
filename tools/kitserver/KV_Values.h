#pragma once
// The test server's request reading and answer writing: a value in its wire form taken from a
// request (false once the request ran short), put into an answer, and an answer's method id.

#include <cstdint>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Message.h"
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
