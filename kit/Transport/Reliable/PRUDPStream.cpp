/*
 * Routes the reliable-UDP packets of one stream to the end points in its table, and creates, hands
 * out and destroys those end points. An incoming packet passes ProcessPacket, which checks the
 * signature, then answers a SYN, takes a CONNECT request through sealing and the handler, or looks
 * up the end point and opens the payload for it. End points leave the table through Detach, which
 * only queues them; Service runs the timeouts and then deletes what is queued, so it has to be
 * called regularly. The core lock guards the table, the id maps and the queue, and is taken again
 * by nested calls, so it must be re-enterable.
 */
#include "kit/Transport/Reliable/PRUDPStream.h"

#include <sodium.h>

#include <cstdio>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/InstanceTable.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/PseudoGlobalVariable.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/Diagnostics/WaterMark.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Reliable/PRUDPEndPoint.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/Sockets/TransportAdapter.h"
#include "kit/Transport/Sockets/TransportEventHandler.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace Ostrel
{
// HandleConnectRequest compares with >=, so at 1024 table entries a CONNECT from a new peer is
// ignored. CreateEndPoint does not consult this limit.
SystemSetting PRUDPStream::MaxEndPoints("PRUDPMaxEndPoints", 1024);

namespace
{
void HexText(StringStream& out, uint32_t value)
{
    char text[16];
    // The longest text, "0xffffffff", takes 11 bytes with its terminator, so 16 are enough.
    snprintf(text, sizeof(text), "0x%x", value);
    out << text;
}
}  // namespace

PRUDPStream::PRUDPStream(uint32_t streamType, RootTransport* transport)
    : ConnectionOrientedStream(streamType, transport),
      m_instance(InstanceControl::GetCurrentContext()),
      m_connections(new WaterMark("PRUDP Connections", true, 60000))
{
}

// Close runs first, while the table is still filled, so that it can mark the end points faulty
// before they are deleted.
PRUDPStream::~PRUDPStream()
{
    if (m_port != 0)
        Close();
    ScopedCS hold(Core::GetCoreLock());
    m_destroying = true;
    // The loop walks the table while deleting, so the destructor of an end point must not erase
    // entries from m_endPoints.
    for (auto& entry : m_endPoints)
        delete entry.second;
    m_endPoints.clear();
    for (PRUDPEndPoint* endPoint : m_released)
        delete endPoint;
    m_released.clear();
    m_principals.clear();
    m_connectionIds.clear();
    delete m_connections;
}

// The stream's own port wins, then the transport's default. With neither, the result is 0.
uint16_t PRUDPStream::GetSendPort() const
{
    if (m_localPort != 0 || m_transport == nullptr)
        return m_localPort;
    return m_transport->GetDefaultPort();
}

// A localPort of 0 means the stream's send port. False comes back without a transport or when the
// transport does not take the packet.
bool PRUDPStream::SendPacket(uint16_t localPort, uint8_t destinationPort, Packet* packet)
{
    if (m_transport == nullptr)
        return false;
    return m_transport->Send(localPort != 0 ? localPort : GetSendPort(), GetStreamType(), m_port, destinationPort, packet, false);
}

PRUDPEndPoint* PRUDPStream::FindEndPoint(const InetAddress& peer, uint8_t streamPort) const
{
    ScopedCS hold(Core::GetCoreLock());
    const auto found = m_endPoints.find(KeyOf(peer, streamPort));
    return found != m_endPoints.end() ? found->second : nullptr;
}

uint32_t PRUDPStream::GetEndPointCount() const
{
    ScopedCS hold(Core::GetCoreLock());
    return uint32_t(m_endPoints.size());
}

bool PRUDPStream::HasLivePeer(const InetAddress& peer, uint32_t silence) const
{
    ScopedCS hold(Core::GetCoreLock());
    const uint64_t now = Time::GetTime().GetValue();
    // Keys sort by address first and stream port second, so the end points of one peer lie side by
    // side. Starting at port 0, the walk meets for example ports 1, 5 and 15 of the peer and stops
    // at the first other address.
    for (auto it = m_endPoints.lower_bound(Key(peer.GetKey(), 0)); it != m_endPoints.end() && it->first.first == peer.GetKey(); ++it)
    {
        const PRUDPEndPoint* endPoint = it->second;
        // The limit is inclusive: with a silence of 5000, a peer last heard exactly 5000 ms ago
        // still counts.
        if ((endPoint->IsConnected() || endPoint->IsAccepted()) && now - endPoint->GetLastReceive().GetValue() <= silence)
            return true;
    }
    return false;
}

// The caller must hold the core lock, since the insertion below does not take it. The created flag
// lets callers undo a new end point when a later step fails, without touching one that was there
// before.
PRUDPEndPoint* PRUDPStream::FindOrCreate(const InetAddress& peer, uint8_t streamPort, uint16_t localPort, bool* created)
{
    if (created != nullptr)
        *created = false;
    if (PRUDPEndPoint* found = FindEndPoint(peer, streamPort))
        return found;
    // The URL has to carry the same address and stream port as the table key, because Detach
    // rebuilds the key from it to find the entry.
    StationURL url("prudp:/");
    url.SetInetAddress(peer);
    url.SetStreamID(streamPort);
    url.SetStreamType(int32_t(GetStreamType()));
    PRUDPEndPoint* endPoint = new PRUDPEndPoint(this, url);
    endPoint->SetLocalPort(localPort != 0 ? localPort : GetSendPort());
    m_endPoints.emplace(KeyOf(peer, streamPort), endPoint);
    m_connections->Add(1);
    if (created != nullptr)
        *created = true;
    return endPoint;
}

void PRUDPStream::LogBadSignature(uint16_t localPort, const Packet& packet, uint32_t expected) const
{
    // Returns before any text is built when Info messages are not logged.
    if (EventLog::GetLevel() > EventLog::Info)
        return;
    StringStream text;
    text << uint32_t(localPort) << ": Bad Signature (";
    HexText(text, packet.m_signature);
    text << ",";
    HexText(text, expected);
    text << "), Packet size " << packet.GetWireSize() << " from " << packet.m_peer.ToString().CStr() << ", Dropped !";
    EventLog::Log(EventLog::Info, "%s", text.CStr());
}

// No end point is created here. The signature sent back is derived from the peer's address, so
// ProcessPacket can compute it again for later packets instead of remembering who sent a SYN.
void PRUDPStream::AnswerSYN(PacketIn* packet, uint16_t localPort, uint8_t sourcePort, uint32_t signature)
{
    // The answer is the request's own layout without a payload: never larger than what came.
    PacketOut* answer = new PacketOut(nullptr, PacketType::SYN, PacketFlag::ACK, nullptr);
    answer->m_sequenceId = packet->m_sequenceId;
    answer->m_connectionSignature = signature;
    answer->m_peer = packet->m_peer;
    answer->m_sendNow = true;
    if (m_transport != nullptr)
        m_transport->Send(localPort, GetStreamType(), m_port, sourcePort, answer, false);
    answer->Release();
}

// Only the stored pair changes; seals that end points already hold stay as they are.
void PRUDPStream::SetSealKeys(const StreamKeyPair& keys)
{
    ScopedCS hold(Core::GetCoreLock());
    m_sealKeys = keys;
}

// CONNECT requests do not come through here, as OpenConnectRequest opens them. For a sealed
// connection a packet without a payload is refused too, as there is nothing to open.
bool PRUDPStream::OpenSealed(PRUDPEndPoint* endPoint, PacketIn* packet)
{
    StreamSeal* seal = endPoint->GetSeal();
    // SYN carries no seal, nor does a plain connection (an accepting stream with keys keys every
    // connection it accepts).
    if (packet->GetType() == PacketType::SYN || seal == nullptr)
        return true;
    uint8_t header[StreamSeal::MaxHeader];
    const uint32_t headerSize = packet->GetSealHeader(header);
    Buffer* payload = packet->GetPayload();
    if (payload == nullptr || !seal->Open(header, headerSize, payload->GetContent(), payload->GetLength(), *payload))
    {
        // The counter is atomic because GetRefusedSealed reads it without the core lock.
        m_refusedSealed.fetch_add(1);
        return false;
    }
    return true;
}

// The payload starts with the peer's key in a prefix, followed by the sealed part. A first request
// builds a seal from that key; a repeated one must bring the same key and is opened with the seal
// the end point already has.
bool PRUDPStream::OpenConnectRequest(PRUDPEndPoint* endPoint, PacketIn* packet)
{
    Buffer* payload = packet->GetPayload();
    uint8_t peerKey[StreamSeal::KeySize];
    if (payload == nullptr || !StreamSeal::ReadConnectPrefix(payload->GetContent(), payload->GetLength(), peerKey))
    {
        m_refusedSealed.fetch_add(1);
        return false;
    }
    StreamSeal* seal = endPoint->GetSeal();
    StreamSeal* fresh = nullptr;
    if (seal == nullptr)
    {
        fresh = new StreamSeal();
        if (!fresh->Accept(m_sealKeys, peerKey))
        {
            fresh->Release();
            m_refusedSealed.fetch_add(1);
            return false;
        }
        seal = fresh;
    }
    else if (sodium_memcmp(seal->GetConnectingKey(), peerKey, StreamSeal::KeySize) != 0)
    {
        // Another key for a connection that has one: not this connection's request.
        m_refusedSealed.fetch_add(1);
        return false;
    }
    uint8_t header[StreamSeal::MaxHeader];
    const uint32_t headerSize = packet->GetSealHeader(header);
    // Only the bytes after the prefix are sealed. The opened content replaces the whole payload,
    // so the handler and the end point later see the request without its prefix.
    const bool opened = seal->Open(header, headerSize, payload->GetContent() + StreamSeal::ConnectPrefix,
                                   payload->GetLength() - StreamSeal::ConnectPrefix, *payload);
    // The end point gets the new seal only once the request has opened, so a failed request leaves
    // it unkeyed. SetSeal takes its own reference, which is why the local one is released in
    // either case.
    if (opened && fresh != nullptr)
        endPoint->SetSeal(fresh);
    if (fresh != nullptr)
        fresh->Release();
    if (!opened)
        m_refusedSealed.fetch_add(1);
    return opened;
}

void PRUDPStream::HandleConnectRequest(PacketIn* packet, uint16_t localPort, uint8_t sourcePort)
{
    PRUDPEndPoint* existing = FindEndPoint(packet->m_peer, sourcePort);
    // A peer already in the table passes even when it is full, so its repeated CONNECT can still
    // be answered.
    if (existing == nullptr && m_endPoints.size() >= uint32_t(MaxEndPoints.GetValue()))
        return;
    bool created = false;
    PRUDPEndPoint* endPoint = existing != nullptr ? existing : FindOrCreate(packet->m_peer, sourcePort, localPort, &created);
    if (endPoint->IsFaulty())
        return;
    // Opening comes before the handler is asked, because the handler is given the payload and must
    // see it in the clear.
    if (RequiresSeals() && !OpenConnectRequest(endPoint, packet))
    {
        if (created)
            RemoveEndPoint(endPoint);
        return;
    }
    // An end point that is already accepted skips the handler, so a repeated request does not ask
    // for acceptance again. Without a handler the request goes straight to the end point.
    if (!endPoint->IsAccepted() && m_handler != nullptr)
    {
        if (!m_handler->AcceptConnection(this, endPoint->GetURL(), packet->GetPayload(), endPoint))
        {
            // Only an end point made by this very request is taken back; an earlier one stays in
            // the table.
            if (created)
                RemoveEndPoint(endPoint);
            return;
        }
    }
    endPoint->ProcessPacket(packet);
}

// Takes over the packet: it is released on each path and the result is true even when the packet
// is dropped.
bool PRUDPStream::ProcessPacket(uint16_t localPort, uint8_t sourcePort, Packet* incoming)
{
    PacketIn* packet = static_cast<PacketIn*>(incoming);
    ScopedCS hold(Core::GetCoreLock());
    const uint8_t type = packet->GetType();
    const bool ack = packet->HasFlag(PacketFlag::ACK);
    const uint32_t expected = m_signatures.GenerateSignature(packet->m_peer);
    // SYN is exempt because the peer learns its signature only from the answer, and USER because
    // it belongs to no connection.
    if (type != PacketType::SYN && type != PacketType::USER && packet->m_signature != expected)
    {
        LogBadSignature(localPort, *packet, expected);
        packet->Release();
        return true;
    }
    PRUDPEndPoint* endPoint = nullptr;
    switch (type)
    {
    case PacketType::SYN:
        if (!ack)
            AnswerSYN(packet, localPort, sourcePort, expected);
        else
            endPoint = FindEndPoint(packet->m_peer, sourcePort);
        break;
    // An acknowledgement goes to the end point that sent the request. A request is processed
    // entirely inside HandleConnectRequest, and endPoint stays null so that it is not processed a
    // second time below.
    case PacketType::CONNECT:
        if (ack)
            endPoint = FindEndPoint(packet->m_peer, sourcePort);
        else
            HandleConnectRequest(packet, localPort, sourcePort);
        break;
    case PacketType::USER:
        if (m_handler != nullptr)
        {
            StationURL sender("prudp:/");
            sender.SetInetAddress(packet->m_peer);
            sender.SetStreamID(sourcePort);
            Buffer* payload = packet->GetPayload();
            // An empty payload is passed as null, so the handler has one case to test for instead
            // of two.
            m_handler->OnUserPacket(this, payload != nullptr && payload->GetLength() != 0 ? payload : nullptr, sender);
        }
        break;
    default:
        endPoint = FindEndPoint(packet->m_peer, sourcePort);
        break;
    }
    // Packets of unknown peers and of faulty end points end here without an answer. Opening
    // changes the payload in place, so it must happen once per packet and before the end point
    // reads it.
    if (endPoint != nullptr && !endPoint->IsFaulty() && OpenSealed(endPoint, packet))
        endPoint->ProcessPacket(packet);
    packet->Release();
    return true;
}

void PRUDPStream::Service()
{
    ScopedCS hold(Core::GetCoreLock());
    const Time now = Time::GetTime();
    // The first call only starts the clock. Later the queue runs when more than 25 ms have passed:
    // not at 25, but at 26.
    if (m_lastService.IsNull())
        m_lastService = now;
    else if (now.GetValue() - m_lastService.GetValue() > ServicePeriod)
    {
        m_lastService = now;
        ++m_timeoutChecks;
        m_timeouts.CheckTimeouts();
    }
    // Deletion follows the timeout check, so an end point detached during that check is destroyed
    // only after the check has returned.
    while (!m_released.empty())
    {
        PRUDPEndPoint* endPoint = m_released.front();
        m_released.pop_front();
        delete endPoint;
    }
}

// The end points become faulty but stay in the table; they leave it through Detach or the
// destructor.
void PRUDPStream::Close()
{
    ConnectionOrientedStream::Close();
    ScopedCS hold(Core::GetCoreLock());
    for (auto& entry : m_endPoints)
        entry.second->SetState(EndPointState::Faulty);
}

bool PRUDPStream::AcceptsURL(const StationURL& url) const
{
    return url.GetURLType() == StationURL::PRUDP || url.GetURLType() == StationURL::PRUDPS;
}

bool PRUDPStream::AddEndPointReference(EndPoint* endPoint)
{
    if (endPoint == nullptr)
        return false;
    ScopedCS hold(Core::GetCoreLock());
    endPoint->AddUse();
    return true;
}

// Returns the end point with one use added, which the caller gives back through ReleaseEndPoint. A
// peer and stream port already in the table yield the existing end point.
EndPoint* PRUDPStream::CreateEndPoint(const StationURL& url)
{
    ScopedCS hold(Core::GetCoreLock());
    bool created = false;
    PRUDPEndPoint* endPoint = FindOrCreate(url.GetInetAddress(), uint8_t(url.GetStreamID()), GetSendPort(), &created);
    if (url.GetURLType() == StationURL::PRUDPS && endPoint->GetSeal() == nullptr)
    {
        // A secure connection seals against the pinned key; without a usable one it is not made.
        uint8_t key[StreamSeal::KeySize];
        StreamSeal* seal = new StreamSeal();
        // Only a newly created end point may be keyed. An existing plain connection is not turned
        // into a secure one: created is false, so the call returns null and leaves that connection
        // alone.
        const bool keyed = created && StreamSeal::GetPinnedKey(key) && seal->Connect(key);
        if (keyed)
            endPoint->SetSeal(seal);
        seal->Release();
        if (!keyed)
        {
            if (created)
                RemoveEndPoint(endPoint);
            return nullptr;
        }
    }
    endPoint->AddUse();
    return endPoint;
}

// The lookup and the added use share one hold of the lock, so no release can detach the end point
// between them.
EndPoint* PRUDPStream::AcquireEndPointByConnectionID(uint32_t id)
{
    ScopedCS hold(Core::GetCoreLock());
    EndPoint* endPoint = FindEndPointByConnectionID(id);
    if (endPoint != nullptr)
        endPoint->AddUse();
    return endPoint;
}

// The caller holds the core lock. The end point is queued instead of deleted because code further
// up the call stack may still be using it.
void PRUDPStream::Detach(PRUDPEndPoint* endPoint)
{
    const auto found = m_endPoints.find(KeyOf(endPoint->GetURL().GetInetAddress(), uint8_t(endPoint->GetURL().GetStreamID())));
    // Makes a second call for the same end point harmless, and protects a newer end point that has
    // since taken the same key.
    if (found == m_endPoints.end() || found->second != endPoint)
        return;
    endPoint->Trace(0x1000000);
    m_endPoints.erase(found);
    endPoint->SetConnectionID(0);
    endPoint->SetPrincipalID(0);
    m_connections->Subtract(1);
    m_released.push_back(endPoint);
}

void PRUDPStream::ReleaseEndPoint(EndPoint* endPoint)
{
    if (endPoint == nullptr)
        return;
    ScopedCS hold(Core::GetCoreLock());
    endPoint->RemoveUse();
    // An accepted end point stays in the table even with no uses left. It can go only after
    // ClearAccepted, through a further release or RemoveEndPoint.
    if (endPoint->GetUseCount() <= 0 && !endPoint->IsAccepted())
        Detach(static_cast<PRUDPEndPoint*>(endPoint));
}

void PRUDPStream::RemoveEndPoint(PRUDPEndPoint* endPoint)
{
    ScopedCS hold(Core::GetCoreLock());
    if (endPoint->GetUseCount() <= 0 && !endPoint->IsAccepted())
        Detach(endPoint);
}

// One id may have several end points. Registering the same pair twice makes two entries, which
// take two calls to remove.
void PRUDPStream::RegisterPrincipalID(uint32_t id, EndPoint* endPoint)
{
    ScopedCS hold(Core::GetCoreLock());
    m_principals.emplace(id, endPoint);
}

// Compares the end point as well as the id, so others registered under the same id remain. Removes
// one entry at most; the caller holds the lock.
bool PRUDPStream::Unregister(IdMap& map, uint32_t id, EndPoint* endPoint)
{
    auto range = map.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == endPoint)
        {
            map.erase(it);
            return true;
        }
    return false;
}

// When several end points share the id, multimap::find may return any of them, so callers must not
// count on a particular one. The result carries no added use.
EndPoint* PRUDPStream::FindFirst(const IdMap& map, uint32_t id)
{
    ScopedCS hold(Core::GetCoreLock());
    const auto found = map.find(id);
    return found != map.end() ? found->second : nullptr;
}

bool PRUDPStream::UnregisterPrincipalID(uint32_t id, EndPoint* endPoint)
{
    ScopedCS hold(Core::GetCoreLock());
    return Unregister(m_principals, id, endPoint);
}

EndPoint* PRUDPStream::FindEndPointByPrincipalID(uint32_t id)
{
    return FindFirst(m_principals, id);
}

uint32_t PRUDPStream::GetConnectionIDCount() const
{
    ScopedCS hold(Core::GetCoreLock());
    return uint32_t(m_connectionIds.size());
}

void PRUDPStream::RegisterConnectionID(uint32_t id, EndPoint* endPoint)
{
    ScopedCS hold(Core::GetCoreLock());
    m_connectionIds.emplace(id, endPoint);
}

bool PRUDPStream::UnregisterConnectionID(uint32_t id, EndPoint* endPoint)
{
    ScopedCS hold(Core::GetCoreLock());
    return Unregister(m_connectionIds, id, endPoint);
}

EndPoint* PRUDPStream::FindEndPointByConnectionID(uint32_t id)
{
    return FindFirst(m_connectionIds, id);
}

Result PRUDPStream::Initialize()
{
    const Result result = ConnectionOrientedStream::Initialize();
    // A transport given to the constructor is kept. If there is no network either, the result is
    // still that of the base class, and later sends fail for lack of a transport.
    if (result.IsSuccess() && m_transport == nullptr)
        if (Network* network = Network::GetInstance())
            m_transport = network->GetTransport();
    return result;
}

// The packet belongs to no end point, so it is neither sealed nor resent. Success means that the
// transport took it, not that it arrived.
Result PRUDPStream::SendUnreliable(const StationURL& url, Buffer* payload)
{
    if (!url.IsValid())
        return Result(0x80050003, "PRUDPStream", __LINE__);
    if (payload == nullptr)
        return Result(0x8001000A, "PRUDPStream", __LINE__);
    PacketOut* packet = new PacketOut(nullptr, PacketType::USER, 0, payload);
    packet->m_peer = url.GetInetAddress();
    const bool taken = m_transport != nullptr &&
                       m_transport->Send(GetSendPort(), GetStreamType(), m_port, uint8_t(url.GetStreamID()), packet, false);
    packet->Release();
    return taken ? Result(Result::Success, "PRUDPStream", __LINE__) : Result(0x80050007, "PRUDPStream", __LINE__);
}

// Works on a copy of the URL, whose address and port are replaced; the rest, such as the stream
// port, is kept from the caller.
Result PRUDPStream::SendUserPacketToLocalNetwork(const StationURL* url, Buffer* payload)
{
    StationURL target = url != nullptr ? *url : StationURL("prudp:/");
    StationURLList local;
    const bool any = Network::GetTransportAdapter() != nullptr && Network::GetTransportAdapter()->GetLocalURLs(local) && !local.empty();
    // Broadcasts when the adapter reports at least one local address, and otherwise falls back to
    // loopback, which reaches this machine only.
    target.SetAddress(any ? "255.255.255.255" : "127.0.0.1");
    target.SetPort(GetDefaultPort());
    return SendUnreliable(target, payload);
}

bool PRUDPStream::IsSignatureRequired(uint8_t packetType) const
{
    return (packetType >= 1 && packetType <= 4) || packetType == 6 || packetType == 7;
}

void PRUDPStream::TraceEndPoints(uint32_t flags)
{
    if (!TraceLog::IsTraced(flags))
        return;
    ScopedCS hold(Core::GetCoreLock());
    for (auto& entry : m_endPoints)
        entry.second->Trace(flags);
}
}  // namespace Ostrel
