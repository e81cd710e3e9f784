#include "kit/Services/Base/ServiceClient.h"

#include "kit/Calls/Protocol.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/ConnectionOrientedStream.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/StreamManager.h"

namespace Ostrel
{
namespace
{
// An end point that went away for good: never connected again, or faulted.
bool IsTerminated(const EndPoint& endPoint)
{
    return endPoint.IsNotConnected() || endPoint.IsFaulty();
}
}  // namespace

ServiceClient::ServiceClient(uint32_t serviceId) : m_serviceId(serviceId) {}

ServiceClient::~ServiceClient()
{
    DropCredentials();
}

void ServiceClient::DropCredentials()
{
    if (m_credentials != nullptr)
        m_credentials->Release();
    m_credentials = nullptr;
}

EndPoint* ServiceClient::EndPointOf(const ClientProtocol& protocol) const
{
    return GetEndPointFor(protocol.GetProtocolId());
}

EndPoint* ServiceClient::GetEndPointFor(uint8_t protocolId) const
{
    if (m_loopback || m_credentials == nullptr)
        return nullptr;
    return m_credentials->GetEndPoint(protocolId);
}

bool ServiceClient::IsConnected()
{
    if (!m_registered)
        return false;
    for (const ClientProtocol* protocol : m_protocols)
    {
        const EndPoint* endPoint = EndPointOf(*protocol);
        if (endPoint == nullptr || !endPoint->IsConnected())
            return false;
    }
    return true;
}

bool ServiceClient::IsDisconnected()
{
    if (!m_registered)
        return false;
    for (const ClientProtocol* protocol : m_protocols)
    {
        const EndPoint* endPoint = EndPointOf(*protocol);
        if (endPoint == nullptr || !IsTerminated(*endPoint))
            return false;
    }
    return true;
}

void ServiceClient::SetLoopbackIds(uint32_t principalId, uint32_t connectionId)
{
    for (ClientProtocol* protocol : m_protocols)
        protocol->SetLoopback(principalId, connectionId);
}

void ServiceClient::BindProtocols()
{
    ScopedCS hold(Core::GetCoreLock());
    ProtocolRequestBroker* broker = m_streamManager != nullptr ? m_streamManager->GetBroker() : nullptr;
    for (ClientProtocol* protocol : m_protocols)
    {
        protocol->SetEndPoint(EndPointOf(*protocol));
        // A new stream manager's broker takes the registration over: the old broker keeps no
        // entry for a protocol that no longer uses it (a broker that went away has already
        // cleared the protocol's link).
        ProtocolRequestBroker* old = protocol->GetBroker();
        if (old != broker)
        {
            if (old != nullptr)
                old->UnregisterProtocol(protocol);
            if (broker != nullptr)
                broker->RegisterProtocol(protocol);
        }
        protocol->SetBroker(broker);
    }
}

bool ServiceClient::SetCredentials(Credentials* credentials)
{
    if (credentials == nullptr)
        return false;
    credentials->AddRef();
    DropCredentials();
    m_credentials = credentials;
    m_streamManager = credentials->GetStreamManager();
    if (!m_registered)
    {
        m_registered = RegisterProtocols();
        // A registration that failed half way leaves no protocol in the broker: a later try
        // starts afresh and nothing points at protocols their client may delete.
        while (!m_registered && !m_protocols.empty())
            UnregisterProtocol(m_protocols.front());
    }
    return m_registered;
}

bool ServiceClient::Bind(Credentials* credentials)
{
    ScopedCS hold(Core::GetCoreLock());
    if (!SetCredentials(credentials))
        return false;
    BindProtocols();
    return true;
}

bool ServiceClient::BindLoopback(Credentials* credentials)
{
    m_loopback = true;
    const bool bound = Bind(credentials);
    if (credentials != nullptr)
        SetLoopbackIds(credentials->GetPrincipalId(), credentials->GetConnectionId());
    return bound;
}

void ServiceClient::Unbind()
{
    ScopedCS hold(Core::GetCoreLock());
    DropCredentials();
    m_loopback = false;
    BindProtocols();
}

bool ServiceClient::RegisterProtocol(ClientProtocol* protocol)
{
    if (protocol == nullptr || m_streamManager == nullptr || m_streamManager->GetBroker() == nullptr)
        return false;
    for (const ClientProtocol* listed : m_protocols)
        if (listed == protocol)
            return false;
    if (!m_streamManager->GetBroker()->RegisterProtocol(protocol))
        return false;
    protocol->SetEndPoint(EndPointOf(*protocol));
    m_protocols.push_back(protocol);
    return true;
}

bool ServiceClient::RegisterCustomProtocol(ClientProtocol* protocol, uint8_t protocolId)
{
    if (protocol == nullptr || protocolId <= LastStandardProtocol)
        return false;
    protocol->SetProtocolId(protocolId);
    protocol->SetOptions(Protocol::RegisterWhenInitialized);
    if (!RegisterProtocol(protocol))
        return false;
    return GetEndPointFor(protocol->GetProtocolId()) != nullptr;
}

bool ServiceClient::UnregisterProtocol(ClientProtocol* protocol)
{
    for (auto it = m_protocols.begin(); it != m_protocols.end(); ++it)
        if (*it == protocol)
        {
            if (ProtocolRequestBroker* broker = protocol->GetBroker())
                broker->UnregisterProtocol(protocol);
            m_protocols.erase(it);
            return true;
        }
    EventLog::Log(EventLog::Fatal, "The protocol is not found in the list (it was possibly never registered)");
    return false;
}

bool ServiceClient::UnregisterCustomProtocol(ClientProtocol* protocol)
{
    if (protocol == nullptr || protocol->GetProtocolId() <= LastStandardProtocol)
        return false;
    return UnregisterProtocol(protocol);
}

bool ServiceClient::UnregisterAllProtocols()
{
    if (!m_registered)
        return false;
    bool all = true;
    while (!m_protocols.empty())
        all = UnregisterProtocol(m_protocols.front()) && all;
    m_registered = false;
    return all;
}

void ServiceClient::RegisterLocalURLs(StationURLList& urls)
{
    Network* network = Network::GetInstance();
    if (network == nullptr)
        return;
    network->GetLocalURLs(urls);
    const PRUDPStream* stream = m_streamManager != nullptr ? m_streamManager->GetStream() : nullptr;
    if (stream == nullptr)
        return;
    for (StationURL& url : urls)
        url.SetStreamID(stream->GetStreamPort());
}
bool* ServiceClient::FailureFlag(ProtocolCallContext* context, bool* result)
{
    if (context != nullptr && result != nullptr && context->GetState() != CallContext::CallInProgress)
        context->SetFailureFlagAddress(result);
    return result;
}
}  // namespace Ostrel
