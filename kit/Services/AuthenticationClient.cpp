#include "kit/Services/AuthenticationClient.h"

#include "kit/Services/TicketGrantingProtocol.h"
#include "kit/Transport/Credentials.h"

namespace Ostrel
{
EndPoint* AuthenticationClient::GetProtocolEndPoint() const
{
    if (m_credentials != nullptr)
        return m_credentials->GetEndPoint(TicketGrantingProtocol::ProtocolId);
    return m_protocol != nullptr ? m_protocol->GetEndPoint() : nullptr;
}

bool AuthenticationClient::IsReady() const
{
    // A loopback client calls its broker's own service, without an end point.
    return m_protocol != nullptr && m_protocol->GetBroker() != nullptr &&
           (m_protocol->IsLoopback() || GetProtocolEndPoint() != nullptr);
}
}  // namespace Ostrel
