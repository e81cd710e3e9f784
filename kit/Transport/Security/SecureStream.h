#pragma once
// The secure stream: the "prudps" face of a login. It carries no packets of its own (the inner
// PRUDP stream, sealed, does); it makes secure end points, owns the authentication and
// secure-connection clients of the login and checks incoming connect requests with the
// authentication client's key. A secure end point is connected by the secure connect job, which
// attaches the connected PRUDP end point as its inner end point; until then, and after a
// disconnect, it answers every forwarded operation with the value of an end point that is not
// connected.

#include <cstdint>

#include "kit/Core/Result.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/Base/SecureConnectionProtocol.h"
#include "kit/Transport/ConnectionOrientedStream.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class Credentials;
class SecureStream;

class SecureEndPoint : public EndPoint
{
public:
    SecureEndPoint(SecureStream* stream, const StationURL& url);
    ~SecureEndPoint() override;

    bool IsNotConnected() const override { return m_inner == nullptr || m_inner->IsNotConnected(); }
    bool IsConnecting() const override { return m_inner != nullptr && m_inner->IsConnecting(); }
    bool IsDisconnecting() const override { return m_inner != nullptr && m_inner->IsDisconnecting(); }
    bool IsFaulty() const override { return m_inner != nullptr && m_inner->IsFaulty(); }
    bool IsConnected() const override { return m_inner != nullptr && m_inner->IsConnected(); }
    bool IsAccepted() const override { return m_inner != nullptr && m_inner->IsAccepted(); }
    bool IsNotAccepted() const override { return m_inner == nullptr || m_inner->IsNotAccepted(); }
    void SetKeepAliveTimeout(uint32_t milliseconds) override;
    void SetIdleTimeout(uint32_t milliseconds) override;
    uint32_t GetKeepAliveTimeout() const override { return m_inner != nullptr ? m_inner->GetKeepAliveTimeout() : 0; }
    uint32_t GetIdleTimeout() const override { return m_inner != nullptr ? m_inner->GetIdleTimeout() : 0; }
    void SetAccepted() override;
    void ClearAccepted() override;
    uint32_t GetState() const override { return m_inner != nullptr ? m_inner->GetState() : EndPointState::NotConnected; }
    bool SetState(uint32_t state) override { return m_inner != nullptr && m_inner->SetState(state); }
    // Once (0x8001000E after); an inner end point gets the same handler, and its answer is returned.
    Result SetEventHandler(EndPointEventHandler* handler) override;
    uint32_t GetLastRTT() const override { return m_inner != nullptr ? m_inner->GetLastRTT() : 0; }
    uint32_t GetRTT() const override { return m_inner != nullptr ? m_inner->GetRTT() : 0; }
    // The secure connect of this end point's URL (the first two arguments are not used: the job
    // builds its own request). With a callback 0x10001 at once and the outcome later; without one
    // the outcome, or 0x80050008 when the job did not end within the time-out (it goes on, and
    // its connection is then given back).
    Result Connect(Buffer* connectData, Buffer* response, EndPointCompletion callback, uint32_t* context,
                   int32_t timeout) override;
    // The inner end point disconnects, then is detached. 0x80050001 without one.
    Result Disconnect(EndPointCompletion callback, uint32_t* context, int32_t timeout) override;
    // On the inner end point; 0x80050001 without one.
    Result Send(Buffer* buffer, uint32_t flags) override;

    EndPoint* GetInner() const { return m_inner; }
    // The inner end point (one use, given to this end point), its owner set, the handler passed on.
    void AttachInner(EndPoint* inner);
    // Ids cleared on both, the inner end point released through its own stream.
    void DetachInner();

private:
    static void OnConnectDone(CallContext* context, uintptr_t serial);
    static void OnInnerDisconnected(EndPoint* inner, Result outcome, uint32_t* context);

    EndPoint* m_inner = nullptr;
    EndPointCompletion m_disconnectCallback = nullptr;
    uint32_t m_disconnectContext = 0;
};

class SecureStream : public ConnectionOrientedStream
{
public:
    static constexpr uint32_t NotOffered = 0x80050001u;

    // The stream type's settings (3, the services' secure stream) on the inner stream's transport.
    explicit SecureStream(ConnectionOrientedStream* inner = nullptr, uint32_t streamType = 3);
    // The secure-connection client goes first, then the authentication client.
    ~SecureStream() override;

    bool ProcessPacket(uint16_t, uint8_t, Packet*) override { return false; }
    void Service() override {}
    bool AcceptsURL(const StationURL& url) const override { return url.GetURLType() == StationURL::PRUDPS; }
    const char* GetScheme() const override { return "prudps"; }
    EndPoint* AcquireEndPointByConnectionID(uint32_t) override { return nullptr; }
    EndPoint* CreateEndPoint(const StationURL& url) override { return CreateSecureEndPoint(url); }
    EndPoint* FindEndPointByPrincipalID(uint32_t id) override;
    uint32_t GetConnectionIDCount() const override;
    EndPoint* FindEndPointByConnectionID(uint32_t id) override;
    // Deletes the end point at once (null is ignored).
    void ReleaseEndPoint(EndPoint* endPoint) override { delete endPoint; }
    Result SendUnreliable(const StationURL&, Buffer*) override { return Result(NotOffered, "SecureStream", __LINE__); }
    bool IsSignatureRequired(uint8_t) const override { return false; }

    SecureEndPoint* CreateSecureEndPoint(const StationURL& url);
    void SetInnerStream(ConnectionOrientedStream* inner) { m_inner = inner; }
    ConnectionOrientedStream* GetInnerStream() const { return m_inner; }
    // One reference held (null drops it); the authentication client gets them too.
    void SetCredentials(Credentials* credentials);
    Credentials* GetCredentials() const { return m_credentials; }
    // Credentials with a connection id and a principal id.
    bool HasCredentials() const;
    // "prudps" with the credentials' "CID" and "PID" (0 and 0 without credentials).
    StationURL GetLocalURL() const;
    static StationURL MakeSecureURL(uint32_t connectionId, uint32_t principalId);
    AuthenticationClient& GetAuthenticationClient() { return *m_authentication; }
    SecureConnectionProtocolClient& GetSecureConnectionClient() { return *m_connections; }

    // The connection manager's callback for incoming connect requests (context: the stream): the
    // ticket check with the authentication client's key; its answer goes into `response`.
    static bool ValidateConnectionRequest(void* context, Buffer* request, Buffer* response);

private:
    ConnectionOrientedStream* m_inner;
    Credentials* m_credentials = nullptr;
    AuthenticationClient* m_authentication;
    SecureConnectionProtocolClient* m_connections;
};
}  // namespace Ostrel
