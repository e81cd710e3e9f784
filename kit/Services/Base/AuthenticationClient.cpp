#include "kit/Services/Base/AuthenticationClient.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Time.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Security/Credentials.h"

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

bool AuthenticationClient::IsConnected() const
{
    if (!IsReady() || m_protocol->IsLoopback())
        return false;
    const EndPoint* endPoint = GetProtocolEndPoint();
    return endPoint != nullptr && endPoint->IsConnected();
}

bool AuthenticationClient::Login(CallContext* context, Result* loginResult, const String& userName, const char* password,
                                 LoginConnectionData* connection, String* returnMessage, const DataHolder* loginData)
{
    if (context == nullptr || !IsConnected())
        return false;
    const Time deadline = context->GetDeadline();
    if (!deadline.IsNull())
    {
        const int32_t left = Time::TimeoutUntilDeadline(deadline);
        m_timeout = left > 0 ? uint32_t(left) : 1;
    }
    if (loginData != nullptr && loginData->IsEmpty())
        loginData = nullptr;
    return m_tickets.Login(context, loginResult, userName, password, &m_principalId, connection, returnMessage,
                           loginData);
}
}  // namespace Ostrel
