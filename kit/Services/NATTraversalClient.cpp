#include "kit/Services/NATTraversalClient.h"

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/StreamManager.h"

namespace Ostrel
{
NATTraversalClient::NATTraversalClient() : ServiceClient(NATTraversalService) {}

NATTraversalClient::~NATTraversalClient()
{
    {
        ScopedCS hold(Core::GetCoreLock());
        if (NATTraversalEngine* engine = Engine())
        {
            if (engine->GetRelay() == m_relayClient.GetRelay())
                engine->DetachRelay();
            if (engine->GetEcho() == &m_echo)
                engine->ClearEcho();
        }
        if (Network* network = Network::GetInstance())
            if (network->GetConnectivityTester() == &m_tester)
                network->ClearConnectivityTester();
    }
    if (m_relayRegistered)
        m_relayClient.UnregisterProtocols();
}

NATTraversalEngine* NATTraversalClient::Engine()
{
    Network* network = Network::GetInstance();
    return network != nullptr ? network->GetNATTraversalEngine() : nullptr;
}

bool NATTraversalClient::IsReady() const
{
    Credentials* credentials = GetCredentials();
    EndPoint* endPoint = credentials != nullptr ? credentials->GetEndPoint(NATTraversalProtocol::ProtocolId) : nullptr;
    return endPoint != nullptr && endPoint->IsConnected();
}

bool NATTraversalClient::RegisterProtocols()
{
    StreamManager* manager = GetStreamManager();
    if (!m_relayRegistered && manager != nullptr)
        m_relayRegistered = m_relayClient.RegisterProtocols(manager->GetBroker());
    return true;
}

void NATTraversalClient::BindEndPoints()
{
    ScopedCS hold(Core::GetCoreLock());
    Credentials* credentials = GetCredentials();
    EndPoint* endPoint = credentials != nullptr ? credentials->GetEndPoint(NATTraversalProtocol::ProtocolId) : nullptr;
    m_relayClient.SetCallEndPoint(endPoint);
    NATTraversalEngine* engine = Engine();
    if (engine == nullptr)
        return;
    if (endPoint != nullptr)
    {
        engine->SetLocalConnectionID(credentials->GetConnectionId());
        m_echo.SetServer(endPoint->GetURL());
    }
    else
    {
        engine->SetLocalConnectionID(0);
        StationURL none("udp:/");
        none.SetInetAddress(InetAddress());
        m_echo.SetServer(none);
    }
    engine->SetEcho(&m_echo);
    engine->AttachRelay(m_relayClient.GetRelay());
    if (Network* network = Network::GetInstance())
        network->SetConnectivityTester(&m_tester);
}
}  // namespace Ostrel
