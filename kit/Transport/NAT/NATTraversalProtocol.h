#pragma once
// Protocol 3, the NAT traversal service. A station asks the service to make peers probe it back
// (method 1 RequestPeerProbes: a list of station URLs; method 3 RequestPeerProbesFromURL: the list,
// then the URL the peers must probe, the station's public URL); the service asks a peer to probe a
// URL (method 2 InitiateURLProbe). No method answers a value; nothing waits for the answers.
//
// NATTraversalRelayClient is the station's side: it serves method 2 by starting a probe on the NAT
// traversal engine and sends methods 1 and 3 for the engine through its relay (CVNATRelay).

#include <cstdint>

#include "kit/Calls/Protocol.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class Message;
class ProtocolRequestBroker;

struct NATTraversalProtocol
{
    static constexpr uint8_t ProtocolId = 3;
    enum Method : uint32_t
    {
        RequestPeerProbes = 1,
        InitiateURLProbe = 2,
        RequestPeerProbesFromURL = 3
    };
    // The arguments of each method; false, the outputs untouched, when they do not read whole.
    static bool ReadPeerProbes(Message& request, StationURLList& peers);
    static bool ReadPeerProbesFromURL(Message& request, StationURLList& peers, StationURL& from);
    static bool ReadInitiateURLProbe(Message& request, StationURL& url);
};

class NATTraversalProtocolClient : public ClientProtocol
{
public:
    NATTraversalProtocolClient() { SetProtocolId(NATTraversalProtocol::ProtocolId); }
    bool CallRequestPeerProbes(ProtocolCallContext* context, const StationURLList& peers);
    bool CallRequestPeerProbesFromURL(ProtocolCallContext* context, const StationURLList& peers, const StationURL& from);
    bool CallInitiateURLProbe(ProtocolCallContext* context, const StationURL& url);
    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};

class NATTraversalProtocolServer : public ServerProtocol
{
public:
    NATTraversalProtocolServer() { SetProtocolId(NATTraversalProtocol::ProtocolId); }
    void DispatchMethod(Message& request, Message& body, bool& respond) override;

protected:
    // `from` is null for method 1.
    virtual void OnRequestPeerProbes(const StationURLList& peers, const StationURL* from) = 0;
    virtual void OnInitiateURLProbe(const StationURL& url) = 0;
};

class NATTraversalRelayClient;

// The engine's relay: each request goes out as a protocol-3 call whose context is dropped at once.
class CVNATRelay : public NATRelayInterface
{
public:
    explicit CVNATRelay(NATTraversalRelayClient* client) : m_client(client) {}
    void RequestPeerProbesFromURL(const StationURLList& peers, const StationURL& from) override;
    void RequestPeerProbes(const StationURLList& peers) override;

private:
    NATTraversalRelayClient* m_client;
};

class NATTraversalRelayClient : public NATTraversalProtocolServer
{
public:
    NATTraversalRelayClient() : m_relay(this) {}
    ~NATTraversalRelayClient() override;
    NATTraversalRelayClient(const NATTraversalRelayClient&) = delete;
    NATTraversalRelayClient& operator=(const NATTraversalRelayClient&) = delete;

    // Registers this service and a protocol-3 client with the broker; false when either is refused
    // (nothing stays registered then).
    bool RegisterProtocols(ProtocolRequestBroker* broker);
    void UnregisterProtocols();
    // The end point the client's calls travel on.
    void SetCallEndPoint(EndPoint* endPoint);
    NATRelayInterface* GetRelay() { return &m_relay; }
    NATTraversalProtocolClient* GetClient() const { return m_client; }
    uint32_t GetProbesRequested() const { return m_probesRequested; }

protected:
    // Methods 1 and 3 are the service's; a station accepts and ignores them.
    void OnRequestPeerProbes(const StationURLList&, const StationURL*) override {}
    void OnInitiateURLProbe(const StationURL& url) override;

private:
    CVNATRelay m_relay;
    NATTraversalProtocolClient* m_client = nullptr;
    ProtocolRequestBroker* m_registeredWith = nullptr;
    uint32_t m_probesRequested = 0;
};
}  // namespace Ostrel
