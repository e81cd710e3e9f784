#pragma once
// The base of the application-facing clients of the back-end services. A client owns the client
// protocols of its service (made by RegisterProtocols), registers them with the request broker of
// its credentials' stream manager and binds each to the end point the credentials hold for its
// protocol id. New credentials rebind every protocol at once; in loopback mode the protocols
// talk to peers of the same kit instance and have no end point.

#include <cstdint>
#include <list>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class ClientProtocol;
class Credentials;
class ProtocolCallContext;
class EndPoint;
class StreamManager;

class ServiceClient : public RootObject
{
public:
    // The service ids of the clients.
    enum : uint32_t
    {
        AuthenticationService = 1,
        SecureConnectionService = 2,
        NATTraversalService = 3,
        FriendsService = 10,
        MatchMakingService = 12,
        AccountManagementService = 14,
        CompetitionService = 15
    };
    // Protocol ids above this one are custom protocols.
    static constexpr uint8_t LastStandardProtocol = 99;
    typedef std::list<ClientProtocol*, KitAllocator<ClientProtocol*>> ProtocolList;

    explicit ServiceClient(uint32_t serviceId);
    // Drops the credentials; the concrete client unregisters and deletes its protocols first.
    virtual ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // False when the protocols were never registered; otherwise whether every protocol has a
    // connected end point (never in loopback mode).
    virtual bool IsConnected();
    // Puts every protocol in loopback mode with the ids.
    virtual void SetLoopbackIds(uint32_t principalId, uint32_t connectionId);
    // Each protocol to the credentials' end point for its id (none in loopback mode or without
    // credentials) and the stream manager's broker (registered there, out of the broker before).
    virtual void BindProtocols();
    // Like IsConnected, with the end points' terminated test.
    virtual bool IsDisconnected();
    // Each concrete client makes and registers its protocols here.
    virtual bool RegisterProtocols() { return true; }

    uint32_t GetServiceId() const { return m_serviceId; }
    Credentials* GetCredentials() const { return m_credentials; }
    StreamManager* GetStreamManager() const { return m_streamManager; }
    bool AreProtocolsRegistered() const { return m_registered; }
    bool IsLoopback() const { return m_loopback; }
    const ProtocolList& GetProtocols() const { return m_protocols; }

    // Takes a reference on the credentials (null: false) and their stream manager; registers
    // the protocols the first time (a registration that fails unregisters those it listed).
    // Whether the protocols are registered.
    bool SetCredentials(Credentials* credentials);
    // Under the kit lock: SetCredentials, then BindProtocols on success.
    bool Bind(Credentials* credentials);
    // Loopback mode, Bind, then the credentials' ids to the protocols.
    bool BindLoopback(Credentials* credentials);
    // Under the kit lock: no credentials, no loopback, every protocol to no end point.
    void Unbind();
    // Null in loopback mode or without credentials.
    EndPoint* GetEndPointFor(uint8_t protocolId) const;

    // False when the protocol is listed already, there is no stream manager or the broker
    // refuses it; otherwise bound and appended.
    bool RegisterProtocol(ClientProtocol* protocol);
    // Ids above 99 only: the id and the register-when-initialised option, then registration;
    // true only when the credentials hold an end point for the id.
    bool RegisterCustomProtocol(ClientProtocol* protocol, uint8_t protocolId);
    // Out of the broker and the list; a protocol not listed is logged and false.
    bool UnregisterProtocol(ClientProtocol* protocol);
    bool UnregisterCustomProtocol(ClientProtocol* protocol);
    // From the front of the list; false when none are registered or one unregistration failed.
    bool UnregisterAllProtocols();

    // The network object's local URLs, each with "sid" set to the stream manager's stream port.
    void RegisterLocalURLs(StationURLList& urls);

protected:
    // Records the result address as the context's failure flag (a context busy with another call
    // keeps its own); the address.
    static bool* FailureFlag(ProtocolCallContext* context, bool* result);

private:
    EndPoint* EndPointOf(const ClientProtocol& protocol) const;
    void DropCredentials();

    uint32_t m_serviceId;
    StreamManager* m_streamManager = nullptr;
    Credentials* m_credentials = nullptr;
    bool m_registered = false;
    bool m_loopback = false;
    ProtocolList m_protocols;
};
}  // namespace Ostrel
