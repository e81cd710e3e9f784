#pragma once
// The reliable-UDP stream: answers SYNs without keeping state, checks packet signatures, accepts
// connections through its handler, keeps the table of its end points by (peer address, peer
// stream port) and hands each packet to its end point. Table and map work holds the core lock.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <utility>

#include "kit/Core/SystemSetting.h"
#include "kit/Core/Time.h"
#include "kit/Transport/ConnectionOrientedStream.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Security/StreamSeal.h"
#include "kit/Transport/Reliable/TimeoutQueue.h"

namespace Ostrel
{
class PacketIn;
class PRUDPEndPoint;
class WaterMark;

class PRUDPStream : public ConnectionOrientedStream
{
public:
    // Milliseconds between two runs of the timeout queue at least.
    static constexpr uint32_t ServicePeriod = 25;

    PRUDPStream(uint32_t streamType, RootTransport* transport);
    ~PRUDPStream() override;

    bool ProcessPacket(uint16_t localPort, uint8_t sourcePort, Packet* packet) override;
    void Service() override;
    void Close() override;
    bool AcceptsURL(const StationURL& url) const override;
    const char* GetScheme() const override { return "prudp"; }
    bool AddEndPointReference(EndPoint* endPoint) override;
    EndPoint* AcquireEndPointByConnectionID(uint32_t id) override;
    EndPoint* CreateEndPoint(const StationURL& url) override;
    void RegisterPrincipalID(uint32_t id, EndPoint* endPoint) override;
    bool UnregisterPrincipalID(uint32_t id, EndPoint* endPoint) override;
    EndPoint* FindEndPointByPrincipalID(uint32_t id) override;
    uint32_t GetConnectionIDCount() const override;
    void RegisterConnectionID(uint32_t id, EndPoint* endPoint) override;
    bool UnregisterConnectionID(uint32_t id, EndPoint* endPoint) override;
    EndPoint* FindEndPointByConnectionID(uint32_t id) override;
    void ReleaseEndPoint(EndPoint* endPoint) override;
    Result Initialize() override;
    Result SendUserPacketToLocalNetwork(const StationURL* url, Buffer* payload) override;
    Result SendUnreliable(const StationURL& url, Buffer* payload) override;
    bool IsSignatureRequired(uint8_t packetType) const override;
    void TraceEndPoints(uint32_t flags) override;

    // Takes an end point that nobody uses and that is not accepted off the table (it is
    // destroyed at the next service pass).
    void RemoveEndPoint(PRUDPEndPoint* endPoint);
    // Sends a packet of an end point to its peer's stream port.
    bool SendPacket(uint16_t localPort, uint8_t destinationPort, Packet* packet);
    TimeoutQueue& GetTimeoutQueue() { return m_timeouts; }
    const TransportSignatureGenerator& GetSignatures() const { return m_signatures; }
    PRUDPEndPoint* FindEndPoint(const InetAddress& peer, uint8_t streamPort) const;
    uint32_t GetEndPointCount() const;
    // A connected or accepted end point of the peer's address heard within the silence (ms).
    bool HasLivePeer(const InetAddress& peer, uint32_t silence) const;
    uint32_t GetReleasedCount() const { return uint32_t(m_released.size()); }
    uint16_t GetLocalPort() const { return m_localPort; }
    void SetLocalPort(uint16_t port) { m_localPort = port; }
    uint16_t GetSendPort() const;
    // Times the timeout queue ran (tests).
    uint32_t GetTimeoutChecks() const { return m_timeoutChecks; }

    // Secure connections. With a key pair the stream accepts only sealed CONNECT requests made
    // against its public key (and seals those connections); end points made from "prudps" URLs
    // seal against the pinned key of StreamSeal::ServerKey. Packets that do not open are dropped
    // and counted.
    void SetSealKeys(const StreamKeyPair& keys);
    bool RequiresSeals() const { return m_sealKeys.IsSet(); }
    uint32_t GetRefusedSealed() const { return m_refusedSealed.load(); }

    // The most end points an accepting stream holds; further CONNECT requests get no answer.
    static SystemSetting MaxEndPoints;

private:
    typedef std::pair<int64_t, uint8_t> Key;
    typedef std::map<Key, PRUDPEndPoint*, std::less<Key>, KitAllocator<std::pair<const Key, PRUDPEndPoint*>>> Table;
    typedef std::multimap<uint32_t, EndPoint*, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, EndPoint*>>> IdMap;

    static Key KeyOf(const InetAddress& peer, uint8_t streamPort) { return Key(peer.GetKey(), streamPort); }
    PRUDPEndPoint* FindOrCreate(const InetAddress& peer, uint8_t streamPort, uint16_t localPort, bool* created);
    void HandleConnectRequest(PacketIn* packet, uint16_t localPort, uint8_t sourcePort);
    void AnswerSYN(PacketIn* packet, uint16_t localPort, uint8_t sourcePort, uint32_t signature);
    void LogBadSignature(uint16_t localPort, const Packet& packet, uint32_t expected) const;
    // Opens a sealed packet of the end point in place; false (counted) when it must be dropped.
    bool OpenSealed(PRUDPEndPoint* endPoint, PacketIn* packet);
    // The accepting side's seal of a CONNECT request: opens it in place and keys a new end
    // point. False (counted) when the request does not open.
    bool OpenConnectRequest(PRUDPEndPoint* endPoint, PacketIn* packet);
    static bool Unregister(IdMap& map, uint32_t id, EndPoint* endPoint);
    static EndPoint* FindFirst(const IdMap& map, uint32_t id);
    void Detach(PRUDPEndPoint* endPoint);

    TimeoutQueue m_timeouts;
    Table m_endPoints;
    std::list<PRUDPEndPoint*, KitAllocator<PRUDPEndPoint*>> m_released;
    Time m_lastService;
    bool m_destroying = false;
    uint32_t m_instance;
    WaterMark* m_connections;
    uint16_t m_localPort = 0;
    TransportSignatureGenerator m_signatures;
    IdMap m_principals;
    IdMap m_connectionIds;
    uint32_t m_timeoutChecks = 0;
    StreamKeyPair m_sealKeys;
    std::atomic<uint32_t> m_refusedSealed{0};
};
}  // namespace Ostrel
