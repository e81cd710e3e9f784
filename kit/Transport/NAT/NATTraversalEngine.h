#pragma once
// The NAT traversal engine that the network object owns. Peers behind address-translating routers
// reach each other by probing: each side sends small timed datagrams to the other's public URL
// until the routers have opened a mapping; a probe that hears from its peer learns the port at
// which the peer is really reachable and the round trip. Probes to "udp" URLs go through the host
// program's socket (the host adapter), others as user packets of the NAT stream (type 5, id 1).
//
// The engine is idle until a NAT traversal client attaches its relay; the relay asks the service
// to make reported peers probe back. The echo interface finds the station's public URL.
//
// Locks: the relay, echo, adapter and job pointers under the kit core lock; the probe list under
// its own lock, which the service and the message processing hold while they send.

#include <atomic>
#include <cstdint>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class CallContext;
class ConnectivityCandidateSet;
class HighLevelStream;
class NATTransportAdapter;
class NATTraversalEngine;
class RootTransport;

// One probed peer.
class URLProbe : public RootObject
{
public:
    URLProbe() = default;
    URLProbe(const URLProbe&) = default;
    URLProbe& operator=(const URLProbe&) = default;
    virtual ~URLProbe() = default;

    // The same peer: equal address texts and equal "CVCID" values (the port is not compared).
    bool IsSamePeer(const StationURL& other) const;

    StationURL url;
    Time expiry;
    int32_t roundTrip = -1;
    Time lastHeard;
    uint8_t report = 0;
    uint32_t sent = 0;
};

// The relay of the NAT traversal client: asks the service (protocol 3) to make peers probe back.
class NATRelayInterface : public RootObject
{
public:
    virtual ~NATRelayInterface() = default;
    virtual void RequestPeerProbesFromURL(const StationURLList& peers, const StationURL& from) = 0;
    virtual void RequestPeerProbes(const StationURLList& peers) = 0;
    // The service asked this station to probe the URL.
    void ProbeRequested(const StationURL& url);
    NATTraversalEngine* GetEngine() const { return m_engine; }
    void SetEngine(NATTraversalEngine* engine) { m_engine = engine; }

private:
    NATTraversalEngine* m_engine = nullptr;
};

// Turns an echo payload into the datagram for the echo server and names the server's URL.
class NATEchoInterface : public RootObject
{
public:
    virtual ~NATEchoInterface() = default;
    virtual bool BuildEchoRequest(const Buffer& payload, Buffer* out, StationURL* server) = 0;
};

// The kit's echo client: the serialised user packet from and to stream type 7, id 1.
class CVNATEcho : public NATEchoInterface
{
public:
    bool BuildEchoRequest(const Buffer& payload, Buffer* out, StationURL* server) override;
    // The server becomes a "udp" URL with the given URL's address and port.
    void SetServer(const StationURL& url);
    const StationURL& GetServer() const { return m_server; }

private:
    StationURL m_server{"udp:/address=0.0.0.0;port=0"};
};

class NATTraversalEngine : public RootObject
{
public:
    static constexpr uint32_t ProbeLifetime = 60000;
    static constexpr uint32_t ServiceInterval = 500;
    static constexpr uint32_t UnansweredRequests = 10;
    static constexpr uint32_t ReprobeInterval = 60000;
    static constexpr uint32_t PublicURLRequests = 10;
    static constexpr uint32_t PublicURLInterval = 250;
    static constexpr uint32_t WaitForProbesPoll = 50;
    enum MessageKind : uint8_t
    {
        ProbeRequest = 0,
        ProbeReply = 1,
        EchoAnswer = 2
    };

    // The transport carries the NAT stream while a relay is attached (none: probes to other than
    // "udp" URLs go nowhere unless SendOnStream is overridden).
    explicit NATTraversalEngine(RootTransport* transport = nullptr);
    virtual ~NATTraversalEngine();
    NATTraversalEngine(const NATTraversalEngine&) = delete;
    NATTraversalEngine& operator=(const NATTraversalEngine&) = delete;

    virtual bool AddProbes(const StationURLList& urls);
    virtual bool AddProbe(const StationURL& url);
    virtual void Start() {}
    virtual void Stop() {}

    // True when a new probe was made, false when one was renewed or there is no relay.
    bool StartProbe(const StationURL& url, bool report);
    bool GetProbeURL(const StationURL& url, StationURL* out) const;
    int32_t GetProbeRoundTrip(const StationURL& url) const;
    // Called under the kit core lock.
    void ProcessMessage(const StationURL& sender, const uint8_t* data, uint32_t length);
    // At most once per service interval: reports, probes and expiry.
    void Service();

    bool AttachRelay(NATRelayInterface* relay);
    bool DetachRelay();
    NATRelayInterface* GetRelay() const { return m_relay; }
    bool SetEcho(NATEchoInterface* echo);
    bool ClearEcho();
    NATEchoInterface* GetEcho() const { return m_echo; }
    bool SetHostAdapter(int32_t urlType, NATTransportAdapter* adapter);
    bool ClearHostAdapter(int32_t urlType);
    void SetLocalConnectionID(uint32_t id) { m_localConnectionId.store(id); }
    uint32_t GetLocalConnectionID() const { return m_localConnectionId.load(); }
    HighLevelStream* GetStream() const { return m_stream; }
    // Kind 3: the host adapter's public URL; kind 1: the first public local URL of the network.
    bool GetURL(int32_t kind, StationURL* out) const;
    // Finds the public URL through the echo server (kind 3 with a host adapter only).
    bool RequestPublicURL(CallContext* context, int32_t kind);
    // Probes every candidate (each list ordered against the local URLs) and waits until each
    // has a round trip or the time-out passes (0x8001000B). The set must outlive the call.
    bool RunConnectivityTest(CallContext* context, ConnectivityCandidateSet* candidates, int32_t timeout);

    // The probes as they stand (tests, diagnostics).
    std::vector<URLProbe> GetProbes() const;
    uint32_t GetReceivedCount() const { return m_received.load(); }
    uint64_t GetReceivedBytes() const { return m_receivedBytes.load(); }
    // The sender of the last message (tests).
    String GetLastSender() const;
    static constexpr uint32_t NoPingTime = 0xFFFFFFFFu;
    // The probe's round trip in ms (NoPingTime when none).
    virtual uint32_t GetPingTime(const StationURL& url) const;
    // The probe's learnt URL; false when there is none.
    virtual bool GetTranslatedURL(const StationURL& url, StationURL* out) const;

    // The public-URL job's hooks (under the core lock).
    void SendEchoRequest();
    void ForgetPublicURLJob(Job* job);
    bool IsEchoServer(const StationURL& sender) const;

protected:
    // A probe message to a URL not of type "udp": a user packet of the NAT stream.
    virtual bool SendOnStream(const StationURL& to, const uint8_t* data, uint32_t length);

private:
    void SendProbeMessage(uint8_t kind, const StationURL& url, uint64_t time);
    URLProbe* FindProbe(const StationURL& url);
    const URLProbe* FindProbe(const StationURL& url) const;
    void UpdateProbe(const StationURL& sender, bool timed, uint64_t time);

    std::atomic<uint32_t> m_localConnectionId{0};
    HighLevelStream* m_stream = nullptr;
    RootTransport* m_transport;
    mutable CriticalSection m_probeLock;
    std::vector<URLProbe, KitAllocator<URLProbe>> m_probes;
    Time m_nextService;
    NATTransportAdapter* m_hostAdapter = nullptr;
    NATRelayInterface* m_relay = nullptr;
    NATEchoInterface* m_echo = nullptr;
    Job* m_publicURLJob = nullptr;
    StationURL m_echoServer;
    std::atomic<uint32_t> m_received{0};
    std::atomic<uint64_t> m_receivedBytes{0};
    String m_lastSender;
};
}  // namespace Ostrel
