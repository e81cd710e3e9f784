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
    return m_protocol != nullptr && m_protocol->GetBroker() != nullptr && GetProtocolEndPoint() != nullptr;
}
}  // namespace Ostrel
