#pragma once
// What the kit needs to talk over one stream type: a PRUDP stream registered on the UDP transport,
// a connection manager, the remote-call broker that receives the end points' messages, and the
// handler of every end point its connection manager creates or accepts.

#include <cstdint>

#include "kit/Core/Text/String.h"
#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Reliable/EndPointEventHandler.h"

namespace Ostrel
{
class ConnectionOrientedStream;
class Network;
class PRUDPStream;
class ProtocolRequestBroker;
class RootTransport;

class StreamManager : public EndPointEventHandler
{
public:
    // Start flags.
    enum : uint32_t
    {
        AcceptIncoming = 0x1,
        ExactPorts = 0x2
    };
    static constexpr uint32_t IdleTimeout = 60000;
    static constexpr uint32_t KeepAliveTimeout = 10000;

    StreamManager(uint32_t streamType, RootTransport* transport);
    ~StreamManager() override;

    // False when already started or a step fails (the steps done stay done).
    bool Start(uint16_t udpPort, uint8_t streamPort, uint32_t flags);
    // Ends the traffic before the manager goes: the stream leaves the port table (its end points
    // fault) and the jobs made for the broker finish (at most StopWait ms). Call it, without the
    // core lock, before deleting a started manager; the destructor calls it too.
    void Stop();
    static constexpr uint32_t StopWait = 5000;
    void AddSecureStream(ConnectionOrientedStream* secure, ConnectionManager::ConnectionDataCallback callback);
    void Terminate() { m_connections->Terminate(); }
    bool IsTerminated() const { return m_connections->IsTerminated(); }
    void SetStreamIdleTimeout(uint32_t milliseconds);
    void SetStreamKeepAliveTimeout(uint32_t milliseconds);
    // The first 127 characters of the text become the access key.
    static bool SetAccessKey(const char* text);
    static String GetAccessKey();

    PRUDPStream* GetStream() const { return m_stream; }
    ConnectionManager* GetConnectionManager() const { return m_connections; }
    ProtocolRequestBroker* GetBroker() const { return m_broker; }
    bool IsStarted() const { return m_started; }
    uint16_t GetLocalPort() const { return m_localPort; }
    uint32_t GetStreamType() const { return m_type; }
    RootTransport* GetTransport() const { return m_transport; }

protected:
    PRUDPStream* m_stream;
    ConnectionOrientedStream* m_secure = nullptr;
    ProtocolRequestBroker* m_broker;
    ConnectionManager* m_connections;
    bool m_started = false;
    bool m_stopped = false;
    RootTransport* m_transport;
    uint32_t m_type;
    uint16_t m_localPort = 0;
    Network* m_network;
};

// The stream manager of the kit's connections to its servers (and of the kit's test server): each
// incoming message becomes a job for the broker on the kit scheduler.
class ClientStreamManager : public StreamManager
{
public:
    // On the transport of the kit's network object when none is given.
    explicit ClientStreamManager(uint32_t streamType, RootTransport* transport = nullptr);
    ~ClientStreamManager() override { Stop(); }
    void OnData(EndPoint* endPoint, Buffer* payload) override;
    void OnFault(EndPoint* endPoint, uint32_t reason) override;
    void OnDisconnect(EndPoint* endPoint) override;
};
}  // namespace Ostrel
