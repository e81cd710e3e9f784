#pragma once
// Decides whether incoming connections are accepted (the accept flag, then the secure layer's
// connection-data callback, whose answer the CONNECT acknowledgement carries), starts outgoing
// connections and disconnections, and keeps the streams it manages.

#include <cstdint>

#include "kit/Core/Result.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/Reliable/StreamTable.h"
#include "kit/Transport/Sockets/TransportEventHandler.h"

namespace Ostrel
{
class Buffer;
class CallContext;
class EndPointEventHandler;

class ConnectionManager : public TransportEventHandler
{
public:
    // (context, connection data, answer of at most AnswerSize bytes) -> accept.
    typedef bool (*ConnectionDataCallback)(void* context, Buffer* connectionData, Buffer* answer);
    static constexpr uint32_t AnswerSize = 1024;
    // The same check that also names the principal the connection acts for (0: none); an accepted
    // end point takes it as its principal id.
    typedef bool (*PrincipalConnectionCheck)(void* context, Buffer* connectionData, Buffer* answer,
                                             uint32_t* principal);
    // Milliseconds a Disconnect waits for the peer's acknowledgement.
    static constexpr int32_t DisconnectTimeout = 5000;

    ConnectionManager(EndPointEventHandler* streamManager, bool direct, bool routing);
    ~ConnectionManager() override = default;

    bool AcceptConnection(ConnectionOrientedStream* stream, const StationURL& url, Buffer* data, EndPoint* endPoint) override;
    bool FilterConnectionData(ConnectionOrientedStream* stream, const StationURL& url, Buffer* data, EndPoint* endPoint);

    void AddStream(ConnectionOrientedStream* stream, uint32_t flag);
    void SetConnectionDataCallback(ConnectionDataCallback callback, void* context);
    // In place of the connection-data callback.
    void SetPrincipalConnectionCheck(PrincipalConnectionCheck check, void* context);
    EndPoint* CreateEndPoint(const StationURL& url);
    // Tries the URLs in order, each with the end point's own connect, until one connects; the call
    // context completes when that is decided. The end point (one use held) goes to *out.
    bool Connect(CallContext* context, Buffer* connectData, Buffer* response, const StationURLList& urls, EndPoint** out,
                 int32_t timeout);
    bool Disconnect(CallContext* context, EndPoint* endPoint);
    bool DisconnectAndWait(EndPoint* endPoint);
    // Which techniques a connect tries (direct, then through the router); routing on also
    // enables the routing component of the managed streams' transports.
    void SetTechniques(bool direct, bool routing);
    void SetRouterAddress(const InetAddress& address);
    void PrepareRouting(EndPoint* endPoint);

    void SetAcceptIncoming(bool on) { m_acceptIncoming = on; }
    bool GetAcceptIncoming() const { return m_acceptIncoming; }
    StreamTable& GetStreams() { return m_streams; }
    bool IsDirectAllowed() const { return m_direct; }
    bool IsRoutingAllowed() const { return m_routing; }
    const InetAddress& GetRouterAddress() const { return m_router; }
    bool HasRouterAddress() const { return m_hasRouter; }
    void Terminate() { m_terminated = true; }
    bool IsTerminated() const { return m_terminated; }

private:
    ConnectionDataCallback m_callback = nullptr;
    PrincipalConnectionCheck m_principalCheck = nullptr;
    void* m_callbackContext = nullptr;
    bool m_acceptIncoming = false;
    EndPointEventHandler* m_streamManager;
    StreamTable m_streams;
    bool m_direct;
    bool m_routing;
    InetAddress m_router;
    bool m_hasRouter = false;
    bool m_terminated = false;
};
}  // namespace Ostrel
