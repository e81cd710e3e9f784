/*
 * Answers echo requests: the payload comes back unchanged, followed by the sender's address and
 * port as this side saw them, and each request adds to either the answered or the refused count.
 */
#include "kit/Transport/NAT/NATEchoStream.h"

#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
NATEchoStream::NATEchoStream(RootTransport* transport) : HighLevelStream(EchoStreamType, EchoStreamId, transport) {}

void NATEchoStream::OnUserPacket(const StationURL& sender, Buffer* payload, uint16_t)
{
    const uint32_t length = payload != nullptr ? payload->GetLength() : 0;
    if (GetTransport() == nullptr || length > MaxPayload)
    {
        ++m_refused;
        return;
    }
    StationURL requester("udp:/");
    requester.SetAddress(sender.GetAddress().CStr());
    requester.SetPort(sender.GetPort());
    const char* text = requester.CStr();
    // The one extra byte is the text's ending zero, by which the receiver finds the end of the
    // URL: 5 payload bytes and a 20-character URL make 26.
    Buffer* answer = new Buffer(length + uint32_t(strlen(text)) + 1);
    if (length > 0)
        answer->WriteAt(payload->GetContent(), length);
    answer->WriteAt(text, uint32_t(strlen(text)) + 1);
    if (GetTransport()->SendRaw(requester, answer).IsSuccess())
        ++m_answered;
    else
        ++m_refused;
    answer->Release();
}
}  // namespace Ostrel
