/*
 * Holds the session's nodes and the connections that reach them, and moves chunks and voice
 * between the two. An outgoing chunk gets a mask of destination nodes, waits in its stream's
 * output on a connection and leaves at Flush, which UpdateStep calls. Incoming data goes through
 * Receive to the chunk stream, with ForwardChunk as the callback for passing chunks on. Voice
 * skips the stream outputs: records are queued on the link directly, and the host relays them.
 * Node id 16 means unknown throughout and must never be used as a shift.
 */
#include "Network/Peers/NG_PeerList.h"
#include "Network/Voice/NG_VoiceFragment.h"

#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerRouteGraph.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_Trace.h"
#include "RUDP_Host.h"
#include "Tracing/CR_Log.h"

#include <arpa/inet.h>

#include <cstdio>

namespace
{
// The host forwards what a received chunk still has to reach.
void ForwardChunk(void* user, const ngRouteMasks& masks, ngDataChunk& chunk)
{
    // Receive sets the user pointer to the connection the data came in on, so the cast holds only
    // for receivers filled in there.
    ngPeerConnection* connection = static_cast<ngPeerConnection*>(user);
    ngPeerList* peers = ngPeerList::GetInstance();
    if (!peers)
        return;
    ngRouteMasks forwarded = masks;
    ngPeerRouteGraph::Forward(*peers, forwarded, chunk, connection->m_peerConnectionId);
}

// Counters of the connections' voice traffic (bytes, header included).
constexpr uint32_t kVoiceHeaderBytes = 16;
}  // namespace

void ngPeerList_FormatHost(uint32_t host, char* text, size_t size)
{
    std::snprintf(text, size, "%d.%d.%d.%d", int(host & 0xFF), int((host >> 8) & 0xFF), int((host >> 16) & 0xFF),
                  int(host >> 24));
}

uint32_t ngPeerList_HostOrder(const rudpAddress& address)
{
    return ntohl(address.host);
}

// ---------------------------------------------------------------------------------------------
// Node

void ngPeerNode::Clear()
{
    // FindFreeNodeId wants both the id at 16 and the in-use flag off, so both must be cleared for
    // the slot to be given out again.
    m_id = ngInvalidId;
    m_address = {};
    m_inUse = false;
    m_directConnectRequested = false;
    m_route = nullptr;
    m_joinOrder = 0;
}

uint32_t ngPeerNode::Send(const ngDataChunk& chunk)
{
    if (!m_route || m_id >= ngMaxPeers)
        return 0;
    // The mask names this node, not the machine at the far end of the route, so a chunk that
    // travels through another machine still says whom it is for. Node 3 gives 0x0008.
    return m_route->SendWithMasks(chunk, {uint16_t(1u << m_id), 0});
}

// ---------------------------------------------------------------------------------------------
// Connection

void ngPeerConnection::Reset()
{
    m_peerNodeId = ngInvalidId;
    m_peerConnectionId = ngInvalidId;
    m_input.Reset();
    for (ngRangeCoderOutput& output : m_output)
        output.Reset();
    m_link.Reset();
    m_accumulator = 0.0f;
}

void ngPeerConnection::Disconnect()
{
    m_link.Disconnect();
    // The connection id and any output not yet flushed stay as they are; Reset clears those.
    m_peerNodeId = ngInvalidId;
}

rudpAddress ngPeerConnection::GetAddress() const
{
    const RudpPeer* peer = m_link.GetTransportPeer();
    return peer ? peer->address : rudpAddress{};
}

uint32_t ngPeerConnection::Send(const ngDataChunk& chunk)
{
    // While the peer's node is unknown the destination mask is empty, but the chunk is written all
    // the same.
    const uint16_t destination = m_peerNodeId < ngMaxPeers ? uint16_t(1u << m_peerNodeId) : 0;
    return SendWithMasks(chunk, {destination, 0});
}

uint32_t ngPeerConnection::SendWithMasks(const ngDataChunk& chunk, const ngRouteMasks& masks)
{
    // Nothing leaves here. The chunk's delivery picks the stream, and the chunk waits in that
    // stream's output until the next Flush.
    const int32_t stream = ngChunkStream_ForDelivery(chunk.m_delivery);
    return ngChunkStream_Write(m_output[stream], stream, chunk, masks);
}

bool ngPeerConnection::HasPendingOutput() const
{
    for (const ngRangeCoderOutput& output : m_output)
        if (!output.IsEmpty())
            return true;
    return false;
}

void ngPeerConnection::Flush()
{
    for (int32_t stream = 0; stream < ngStreamCount; ++stream)
    {
        ngRangeCoderOutput& output = m_output[stream];
        // A stream that yields no packet is passed over, and its output is not reset.
        if (!ngChunkStream_Finish(output))
            continue;
        const uint32_t size = output.GetSize();
        m_link.Send(output.GetData(), size, ngChunkStream_Channel(stream), ngChunkStream_PacketFlags(stream));
        uint32_t* statistics = m_link.GetStatistics();
        // The counters lie in groups: the running window at the base, the last full window one
        // after it and the total two after it. Stream 0 counts as reliable, all others as
        // unreliable.
        const int32_t base = stream == 0 ? Stat_ReliableSent : Stat_UnreliableSent;
        statistics[base] += size;
        statistics[base + 2] += size;
        if (ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get())
            registrar->CountPacket(stream);
        // Only now, since the link was given a pointer into this output's own data.
        output.Reset();
    }
}

void ngPeerConnection::UpdateStep(float seconds)
{
    // Flushing first puts these bytes in the window that may be closed just below.
    Flush();
    m_accumulator += seconds;
    if (m_accumulator > 1.0f)
    {
        // Starts again from zero instead of carrying the excess over, so a window lasts a little
        // more than a second and its figures are slightly above a true per-second rate.
        m_accumulator = 0.0f;
        uint32_t* statistics = m_link.GetStatistics();
        for (int32_t counter : {Stat_Received, Stat_ReliableSent, Stat_UnreliableSent})
        {
            statistics[counter + 1] = statistics[counter];
            statistics[counter] = 0;
        }
    }
    // A step longer than a second counts as one second, so a 5-second stall on this machine does
    // not use up 5 seconds of the peer's timeout.
    m_link.UpdateTimeouts(seconds < 1.0f ? seconds : 1.0f);
}

ngReceiveReport ngPeerConnection::Receive(const void* data, uint32_t length)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngSystem* system = ngSystem::GetInstance();
    ngChunkReceiver receiver;
    receiver.m_connection = m_peerConnectionId;
    receiver.m_localNode = peers ? peers->GetLocalNodeId() : ngInvalidId;
    receiver.m_isHost = system && system->IsHost();
    // Before this machine knows its node every destination is taken (the host has not named the
    // nodes yet); afterwards only nodes in use.
    receiver.m_sessionNodes = peers && receiver.m_localNode != ngInvalidId ? peers->GetNodesInUseMask() : 0xFFFF;
    // Set on every machine; m_isHost tells the receiver which role this one has.
    receiver.m_forward = &ForwardChunk;
    receiver.m_user = this;
    uint32_t* statistics = m_link.GetStatistics();
    // Counted before decoding, so data that is then rejected still shows up as received.
    statistics[Stat_Received] += length;
    statistics[Stat_ReceivedTotal] += length;
    return ngChunkStream_Receive(m_input, data, length, receiver);
}

void ngPeerConnection::ReceiveVoice(const rudpVoiceRecord& record)
{
    if (record.length == 0)
        return;
    // Counted ahead of the check, so refused records are included as well.
    ngChunkStream_GetCounters().m_voiceBytesReceived += record.length + kVoiceHeaderBytes;
    // Neither delivered nor forwarded unless it is one frame of a player of the sending node.
    if (ngVoiceFragment_Check(record, m_peerNodeId) != ngVoiceFault_None)
        return;
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngPeerNodeId local = peers ? peers->GetLocalNodeId() : ngInvalidId;
    // The low half holds the destinations and the high half the nodes already served: 0x00020005
    // is meant for nodes 0 and 2, with node 1 served.
    ngRouteMasks masks{uint16_t(record.masks & 0xFFFF), uint16_t(record.masks >> 16)};
    if (local < ngMaxPeers && (masks.m_destination >> local) & 1u)
        if (ngRudpInterface* transport = ngRudpInterface::GetInstance())
            if (ngRudpVoiceReceiver* receiver = transport->GetVoiceReceiver())
                receiver->ReceiveVoice(m_peerConnectionId, record);
    const ngSystem* system = ngSystem::GetInstance();
    // The host relays whether or not it was a destination itself; the arriving connection's id
    // goes along as the source.
    if (peers && system && system->IsHost())
        ngPeerRouteGraph::SendVoice(*peers, masks, record, m_peerConnectionId);
}

uint32_t ngPeerConnection::SendVoice(const rudpVoiceRecord& record, const ngRouteMasks& masks)
{
    // A record longer than the payload limit is refused whole, not cut.
    if (!m_link.GetTransportPeer() || record.length > uint32_t(RUDP_VOICE_RECORD_PAYLOAD))
        return 0;
    // The caller's record is const and may go out on other connections with other masks, so the
    // masks are packed into a copy. ReceiveVoice unpacks the same layout.
    rudpVoiceRecord masked = record;
    masked.masks = uint32_t(masks.m_destination) | (uint32_t(masks.m_served) << 16);
    m_link.QueueVoiceRecord(masked);
    const uint32_t bytes = record.length + kVoiceHeaderBytes;
    ngChunkStream_GetCounters().m_voiceBytesSent += bytes;
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// List

ngPeerList::ngPeerList(int32_t nodeCount, int32_t connectionCount)
    : ngNamedService("peer list", " " + std::to_string(nodeCount) + " " + std::to_string(connectionCount)),
      m_nodeCount(nodeCount < 0 ? 0 : (nodeCount > ngMaxPeers ? ngMaxPeers : nodeCount)),
      m_connectionCount(connectionCount < 0 ? 0 : (connectionCount > ngMaxPeers ? ngMaxPeers : connectionCount)),
      m_nodes(new ngPeerNode[size_t(m_nodeCount)]),
      m_connections(new ngPeerConnection[size_t(m_connectionCount)])
{
    // The first list made stays the instance. Its counts were limited to 0 to 16 above, so every
    // node id fits a bit of the 16-bit masks.
    if (!GetInstance())
        SetInstance(this);
}

ngPeerList::~ngPeerList()
{
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void ngPeerList::Reset()
{
    ngSystem::RecordLifecycle("reset ", GetName());
    for (int32_t i = 0; i < m_nodeCount; ++i)
        m_nodes[i].Clear();
    for (int32_t i = 0; i < m_connectionCount; ++i)
        m_connections[i].Reset();
    // With the local node unknown again, Receive goes back to accepting every destination.
    m_localNodeId = ngInvalidId;
}

ngPeerNode* ngPeerList::FindNodeByAddress(const rudpAddress& address)
{
    // The in-use flag is not looked at, and a cleared node has a zero address, so the search only
    // makes sense for a real address.
    for (int32_t i = 0; i < m_nodeCount; ++i)
        if (m_nodes[i].m_address.host == address.host && m_nodes[i].m_address.port == address.port)
            return &m_nodes[i];
    return nullptr;
}

ngPeerConnection* ngPeerList::FindConnectionByAddress(const rudpAddress& address)
{
    for (int32_t i = 0; i < m_connectionCount; ++i)
    {
        // Connections without a transport peer have no address and are skipped. Unlike the node
        // search, this one compares the reserved field as well.
        const RudpPeer* peer = m_connections[i].GetLink().GetTransportPeer();
        if (peer && peer->address.host == address.host && peer->address.port == address.port &&
            peer->address.reserved == address.reserved)
            return &m_connections[i];
    }
    return nullptr;
}

ngPeerNodeId ngPeerList::FindFreeNodeId() const
{
    // A slot that already has an id but is not in use yet is taken too. The lowest free slot wins,
    // and 16 means the list is full.
    for (int32_t i = 0; i < m_nodeCount; ++i)
        if (!m_nodes[i].m_inUse && m_nodes[i].m_id == ngInvalidId)
            return ngPeerNodeId(i);
    return ngInvalidId;
}

int32_t ngPeerList::CountNodesInUse() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < m_nodeCount; ++i)
        count += m_nodes[i].m_inUse ? 1 : 0;
    return count;
}

uint16_t ngPeerList::GetNodesInUseMask() const
{
    uint16_t mask = 0;
    // Bit i stands for node i: with nodes 0, 1 and 3 in use the mask is 0x000B.
    for (int32_t i = 0; i < m_nodeCount; ++i)
        if (m_nodes[i].m_inUse)
            mask = uint16_t(mask | (1u << i));
    return mask;
}

ngPeerConnectionId ngPeerList::FindFreeConnection() const
{
    const ngSystem* system = ngSystem::GetInstance();
    // The system's limit on direct peers can be lower than the number of slots, in which case the
    // slots above it are not given out.
    int32_t limit = system ? system->GetMaxDirectPeers() : m_connectionCount;
    if (limit > m_connectionCount)
        limit = m_connectionCount;
    for (int32_t i = 0; i < limit; ++i)
        if (!m_connections[i].GetLink().GetTransportPeer())
            return ngPeerConnectionId(i);
    return ngInvalidId;
}

bool ngPeerList::IsFromHost(ngPeerConnectionId connection) const
{
    if (connection >= m_connectionCount)
        return false;
    const ngPeerConnection& from = m_connections[connection];
    // Node 0 is the host.
    if (from.m_peerNodeId == 0)
        return true;
    // Before node 0 is known, the client's only connection is the one it made to the host.
    return m_nodeCount > 0 && !m_nodes[0].m_route && from.m_peerNodeId == ngInvalidId &&
           (m_localNodeId == ngInvalidId || m_localNodeId != 0);
}

void ngPeerList::DumpRoutes(const char* label) const
{
    const ngSystem* system = ngSystem::GetInstance();
    const char* role = system && system->IsHost() ? "HOST" : "CLIENT";
    ngPrintf("Peer %d Routing:", int(m_localNodeId));
    for (int32_t i = 0; i < m_nodeCount; ++i)
    {
        const ngPeerNode& node = m_nodes[i];
        char own[32];
        ngPeerList_FormatHost(node.m_address.host, own, sizeof(own));
        char route[32] = "<invalid>";
        int port = 0;
        // Sets the address the node's traffic really goes to beside the node's own; the two differ
        // when it is reached through another machine.
        if (node.m_route)
        {
            const rudpAddress address = node.m_route->GetAddress();
            ngPeerList_FormatHost(address.host, route, sizeof(route));
            port = address.port;
        }
        ngPrintf("\tROUTE:(%s %d) - %s: p%d:%s:%d -> p%d:%s:%d %s", role, int(m_localNodeId), label,
                 int(m_localNodeId), own, int(node.m_address.port), i, route, port, node.m_inUse ? "*USED*" : "");
    }
}

uint32_t ngPeerList::SendToAll(const ngDataChunk& chunk)
{
    // This machine is left out of its own broadcast. With 0x000B in use and local node 1 the mask
    // becomes 0x0009; while the local node is unknown nothing is taken out.
    ngRouteMasks masks{uint16_t(GetNodesInUseMask() & ~(m_localNodeId < ngMaxPeers ? 1u << m_localNodeId : 0u)), 0};
    return ngPeerRouteGraph::Send(*this, masks, chunk);
}

uint32_t ngPeerList::SendVoiceToAll(rudpVoiceRecord& record)
{
    ngRouteMasks masks{uint16_t(GetNodesInUseMask() & ~(m_localNodeId < ngMaxPeers ? 1u << m_localNodeId : 0u)), 0};
    return ngPeerRouteGraph::SendVoice(*this, masks, record);
}
