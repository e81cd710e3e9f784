#include "kit/Transport/StreamManager.h"

#include <cstring>

#include "kit/Core/Core.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Routing/RoutingComponent.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t kDistinctSocketKind = 2;
}  // namespace

StreamManager::StreamManager(uint32_t streamType, RootTransport* transport)
    : m_transport(transport), m_type(streamType), m_network(Network::Acquire())
{
    if (m_transport == nullptr && m_network != nullptr)
        m_transport = m_network->GetTransport();
    AccessKey::ApplyTo(streamType);
    m_stream = new PRUDPStream(streamType, m_transport);
    SetStreamIdleTimeout(IdleTimeout);
    SetStreamKeepAliveTimeout(KeepAliveTimeout);
    m_broker = new ProtocolRequestBroker();
    m_connections = new ConnectionManager(this, true, false);
    m_connections->AddStream(m_stream, 1);
}

void StreamManager::Stop()
{
    {
        ScopedCS hold(Core::GetCoreLock());
        if (m_stopped)
            return;
        m_stopped = true;
        if (m_started)
        {
            if (RoutingComponent* routing = m_transport->GetRouting())
                routing->ClearPeerCheck(this);
            m_stream->Close();
            if (m_transport != nullptr && m_localPort != 0)
                m_transport->Close(m_localPort);
        }
    }
    // Real milliseconds: a test's stepped kit clock must not hold the wait open.
    for (uint32_t waited = 0; m_broker->GetPendingJobs() > 0 && waited < StopWait; ++waited)
    {
        Scheduler::DispatchAll(0);
        Posix::SleepMilliseconds(1);
    }
}

StreamManager::~StreamManager()
{
    Stop();
    delete m_secure;
    m_secure = nullptr;
    m_stream->Terminate();
    delete m_stream;
    delete m_connections;
    delete m_broker;
    if (m_network != nullptr)
        Network::ReleaseInstance();
}

bool StreamManager::Start(uint16_t udpPort, uint8_t streamPort, uint32_t flags)
{
    if (m_started || m_transport == nullptr)
        return false;
    m_connections->SetAcceptIncoming((flags & AcceptIncoming) != 0);
    if (!m_stream->Initialize().IsSuccess())
        return false;
    const bool distinct = KitSettings::UseDistinctPortForStreamManager.GetValue() != 0;
    const bool exact = (flags & ExactPorts) != 0;
    uint16_t bound = 0;
    bool listening = m_transport->Listen(udpPort, &bound, !distinct, distinct ? kDistinctSocketKind : 0);
    if (!listening && !exact)
        listening = m_transport->Listen(0, &bound, !distinct, distinct ? kDistinctSocketKind : 0);
    if (!listening)
        return false;
    m_localPort = bound;
    if (distinct || m_stream->GetLocalPort() == 0)
        m_stream->SetLocalPort(bound);
    uint8_t given = 0;
    bool registered = m_stream->Open(streamPort, &given);
    if (!registered && !exact && streamPort != 0)
        registered = m_stream->Open(0, &given);
    if (!registered)
        return false;
    // The routing component vouches for the peers of the first started manager of its transport.
    ScopedCS hold(Core::GetCoreLock());
    if (RoutingComponent* routing = m_transport->GetRouting())
        if (!routing->HasPeerCheck())
        {
            PRUDPStream* stream = m_stream;
            routing->SetPeerCheck([stream](const InetAddress& peer, uint32_t silence) { return stream->HasLivePeer(peer, silence); }, this);
        }
    m_started = true;
    return true;
}

void StreamManager::AddSecureStream(ConnectionOrientedStream* secure, ConnectionManager::ConnectionDataCallback callback)
{
    m_secure = secure;
    m_connections->AddStream(secure, 0);
    m_connections->SetConnectionDataCallback(callback, secure);
}

void StreamManager::SetStreamIdleTimeout(uint32_t milliseconds)
{
    StreamSettings::Get(m_type).SetIdleTimeout(milliseconds);
}

void StreamManager::SetStreamKeepAliveTimeout(uint32_t milliseconds)
{
    StreamSettings::Get(m_type).SetKeepAliveTimeout(milliseconds);
}

bool StreamManager::SetAccessKey(const char* text)
{
    if (text == nullptr)
        return false;
    // At most the key's 127 characters are taken.
    char key[AccessKey::MaxLength + 1] = {};
    strncpy(key, text, AccessKey::MaxLength);
    return AccessKey::Set(key);
}

String StreamManager::GetAccessKey()
{
    return AccessKey::Get();
}

ClientStreamManager::ClientStreamManager(uint32_t streamType, RootTransport* transport) : StreamManager(streamType, transport) {}

void ClientStreamManager::OnData(EndPoint* endPoint, Buffer* payload)
{
    m_broker->OnMessage(payload, endPoint);
}

void ClientStreamManager::OnFault(EndPoint* endPoint, uint32_t reason)
{
    m_broker->OnFault(endPoint, reason);
}

void ClientStreamManager::OnDisconnect(EndPoint* endPoint)
{
    m_broker->OnDisconnect(endPoint);
}
}  // namespace Ostrel
