/*
 * Encodes and decodes the three peer messages and applies them to the peer list when they arrive.
 * Each receiver first checks that the node id has a record and that the sending connection may
 * speak for it, and returns false with the list unchanged if not. An ngPeerConnected fills a node
 * record with the host's connection as its route, and may answer with an
 * ngPeerDirectConnectRequest that the other peer receives through the host. That peer then opens a
 * connection, which ngSystem matches to the node by address. An ngPeerDisconnected is turned into
 * the ngSystem call that suits the node's current route.
 */
#include "Network/Peers/NG_PeerMessages.h"

#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"


NG_DEFINE_CHUNK(ngPeerConnected)
NG_DEFINE_CHUNK(ngPeerDisconnected)
NG_DEFINE_CHUNK(ngPeerDirectConnectRequest)

namespace
{
// Upper bound given to the coder for node ids. The invalid id itself can therefore be encoded, and
// ListFor checks a decoded id against the real node count.
constexpr uint32_t kMaxNode = ngInvalidId;

// The peer list when the node id names one of its records; logs the refusal otherwise.
ngPeerList* ListFor(const char* message, uint32_t node)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    if (!peers)
        return nullptr;
    if (node >= uint32_t(peers->GetNodeCount()))
    {
        crLog_Warning("%s::OnReceive: refusing [peerNodeId %d]: not a node of this session", message, int(node));
        return nullptr;
    }
    return peers;
}

void RefuseSender(const char* message, ngPeerConnectionId connection)
{
    crLog_Warning("%s::OnReceive: refusing a message only the host sends from [peerConnectionId %d]", message,
                  int(connection));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ngPeerConnected

void ngPeerConnected::Serialise(ngChunkWriter& writer) const
{
    // Deserialise must read the same fields in the same order and with the same maxima, or the
    // values after the first difference decode wrongly.
    writer.WriteValue(m_peerNodeId, kMaxNode);
    writer.WriteValue(m_isRecipient ? 1 : 0, 1);
    writer.WriteValue(m_joinOrder, 0xFFFFFFFFu);
    writer.WriteValue(m_address.host, 0xFFFFFFFFu);
    writer.WriteValue(m_address.port, 0xFFFF);
    writer.WriteValue(m_address.reserved, 0xFFFFFFFFu);
}

void ngPeerConnected::Deserialise(ngChunkReader& reader)
{
    m_peerNodeId = ngPeerNodeId(reader.ReadValue(kMaxNode));
    m_isRecipient = reader.ReadValue(1) != 0;
    m_joinOrder = reader.ReadValue(0xFFFFFFFFu);
    m_address.host = reader.ReadValue(0xFFFFFFFFu);
    m_address.port = uint16_t(reader.ReadValue(0xFFFF));
    m_address.reserved = reader.ReadValue(0xFFFFFFFFu);
}

// Takes a node announcement from the host. The one marked for the recipient sets the local id; the
// others add a remote node, reached through the host until a direct connection is matched to it.
bool ngPeerConnected::OnReceive(ngPeerConnectionId connection)
{
    ngPeerList* peers = ListFor("ngPeerConnected", m_peerNodeId);
    if (!peers)
        return false;
    ngPeerConnection* q = peers->GetConnection(connection);
    if (!q || !peers->IsFromHost(connection))
    {
        RefuseSender("ngPeerConnected", connection);
        return false;
    }
    ngSystem* system = ngSystem::GetInstance();
    ngPeerNode& p = *peers->GetNode(m_peerNodeId);
    p.m_inUse = true;
    p.m_id = m_peerNodeId;
    // Node ids are reused, and a stored reason is replaced only while it is 0. A leftover 1 from
    // an earlier occupant would make the loss of a direct connection look voluntary and drop the
    // node instead of rerouting it.
    p.m_disconnectReason = 0;
    p.m_joinOrder = m_joinOrder;
    const int local = int(peers->GetLocalNodeId());
    rudpAddress address = m_address;
    if (m_isRecipient)
    {
        peers->SetLocalNodeId(m_peerNodeId);
        ngPrintf("Our peer node ID is [peerNodeId %d], join order=%d", int(m_peerNodeId), int(m_joinOrder));
        p.m_address = m_address;
        // The local node has no route, so sending to it returns 0 and DisconnectAll passes over
        // it.
        p.m_route = nullptr;
    }
    else
    {
        const rudpAddress from = q->GetAddress();
        ngPrintf("ngPeerConnection(host=%d): [peerNodeId %d] received connection request for [peerNodeId %d] "
                 "(%08x:%d) from %08x:%d\n",
                 0, local, int(m_peerNodeId), ngPeerList_HostOrder(m_address), int(m_address.port), ngPeerList_HostOrder(from), int(from.port));
        p.m_route = q;
        // A non-zero port is the node's own address as the host sees it. Port 0 means that the
        // node is the sender, whose address is taken from the connection.
        if (m_address.port != 0)
        {
            p.m_address = m_address;
            for (int32_t i = 0; i < peers->GetConnectionCount(); ++i)
            {
                ngPeerConnection* other = peers->GetConnection(uint32_t(i));
                const rudpAddress a = other->GetAddress();
                if (other->IsInUse() && a.host == m_address.host && a.port == m_address.port &&
                    a.reserved == m_address.reserved)
                {
                    // A connection from this address may already be open, so it is given the
                    // node's id. The node's route remains the connection the announcement came on.
                    other->m_peerNodeId = p.m_id;
                    break;
                }
            }
        }
        else
        {
            p.m_address = from;
            // Binds the connection to the sender's node. For node 0 this ends the phase in which
            // IsFromHost accepts a connection whose node is unknown.
            q->m_peerNodeId = p.m_id;
            ngTimeManager* time = ngTimeManager::GetInstance();
            if (time && !time->FindPeer(p.m_id))
            {
                crLog_Info("Creating new ngTimePeer\n");
                time->AddPeer(ngTimePeer::For(p.m_id, p.m_id == 0 ? 0 : ngInvalidId));
            }
            address.port = from.port;
        }
        const rudpAddress route = q->GetAddress();
        ngPrintf("ngPeerConnection(host=%d): [peerNodeId %d] configured connection to [peerNodeId %d] (%08x:%d) via "
                 "%08x:%d\n",
                 0, local, int(p.m_id), ngPeerList_HostOrder(m_address), int(m_address.port), ngPeerList_HostOrder(route), int(route.port));
        // With this option set no request is sent from here, so the node keeps the route through
        // the host.
        if (!enEnvironment_HasOption("alwaysRouteViaHost"))
        {
            // The later joiner asks and the earlier one connects, so the two do not both dial.
            // With orders 2 and 5, the peer with 5 sends the request and the peer with 2 waits for
            // it.
            const ngPeerNode* self = peers->GetLocalNode();
            if (p.m_id == 0)
                ngPrintf("ngPeerConnection(host=%d): [peerNodeId %d] NOT attempting a direct connection to the peer at "
                         "%08x:%d since I think it is the host\n",
                         0, local, ngPeerList_HostOrder(address), int(address.port));
            else if (self && p.m_joinOrder < self->m_joinOrder)
            {
                ngPrintf("ngPeerConnection(host=%d): [peerNodeId %d] sending direct connection request to [peerNodeId "
                         "%d] at %08x:%d\n",
                         0, local, int(p.m_id), ngPeerList_HostOrder(address), int(address.port));
                ngPeerDirectConnectRequest request;
                // Carries the local id, not the target's: the receiver uses it to look up the
                // address to connect to. The request travels over the host's connection, which was
                // made the node's route above.
                request.m_peerNodeId = peers->GetLocalNodeId();
                p.Send(request);
            }
            else
                ngPrintf("ngPeerConnection(host=%d): [peerNodeId %d] WAITING for direct connection request from "
                         "[peerNodeId %d] at %08x:%d\n",
                         0, local, int(p.m_id), ngPeerList_HostOrder(address), int(address.port));
        }
    }
    peers->DumpRoutes("OnReceive");
    if (system)
        system->NotifyPeerNodeConnected(p.m_id);
    return true;
}

// ---------------------------------------------------------------------------------------------
// ngPeerDisconnected

void ngPeerDisconnected::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_peerNodeId, kMaxNode);
    // Larger reasons are capped to fit the 16-bit range: 10888 passes unchanged, while 70000
    // arrives as 65535.
    writer.WriteValue(m_reason > 0xFFFFu ? 0xFFFFu : m_reason, 0xFFFF);
}

void ngPeerDisconnected::Deserialise(ngChunkReader& reader)
{
    m_peerNodeId = ngPeerNodeId(reader.ReadValue(kMaxNode));
    m_reason = reader.ReadValue(0xFFFF);
}

// Applies a departure according to how the node is reached: its own connection is closed through
// OnPeerDisconnect, a node behind the host has just its record cleaned up, and otherwise listeners
// are only notified.
bool ngPeerDisconnected::OnReceive(ngPeerConnectionId c)
{
    ngPeerList* peers = ListFor("ngPeerDisconnected", m_peerNodeId);
    ngSystem* system = ngSystem::GetInstance();
    if (!peers || !system)
        return false;
    // The host speaks for every node; any other node only for itself.
    const ngPeerConnection* sender = peers->GetConnection(c);
    // For example, a client accepts word of node 3 leaving from the host or on node 3's own
    // connection, but refuses it on node 2's.
    if (!sender || (!peers->IsFromHost(c) && sender->m_peerNodeId != m_peerNodeId))
    {
        RefuseSender("ngPeerDisconnected", c);
        return false;
    }
    ngPeerNode& p = *peers->GetNode(m_peerNodeId);
    ngPeerConnection* pc = p.m_route;
    ngPeerNode* h = peers->GetNode(0);
    ngPeerConnection* hc = h ? h->m_route : nullptr;
    ngPrintf("ngPeerDisconnected::OnReceive[peerConnectionId %d]: disconnecting [peerNodeId %d peerConnectionId %d] "
             "host is [peerNodeId %d peerConnectionId %d]",
             int(c), int(m_peerNodeId), pc ? int(pc->m_peerConnectionId) : 16, h ? int(h->m_id) : 16,
             hc ? int(hc->m_peerConnectionId) : 16);
    system->NotifyLobbyPeerDisconnected(m_peerNodeId);
    const bool fromHost = hc && c == hc->m_peerConnectionId;
    // True when the node has a connection of its own, separate from the one to the host.
    const bool direct = pc && hc && pc != hc;
    const bool hostUnknown = hc && hc->m_peerConnectionId == ngInvalidId;
    const bool pcBound = pc && pc->m_peerConnectionId != ngInvalidId;
    if (system->IsHost() || (fromHost && direct) || hostUnknown)
    {
        if (pcBound)
        {
            // Stored before the call below, because OnPeerDisconnect uses the reason to choose
            // between dropping the node and rerouting it. The first reason recorded is kept.
            if (p.m_disconnectReason == 0)
                p.m_disconnectReason = m_reason;
            system->OnPeerDisconnect(pc->m_peerConnectionId);
            return true;
        }
        if (system->IsHost())
        {
            system->NotifyPeerNodeDisconnected(m_peerNodeId);
            return true;
        }
    }
    // The node shares the host's connection, which must stay open for the others, so only the
    // record is cleaned up.
    if (fromHost && !direct)
    {
        if (p.m_disconnectReason == 0)
            p.m_disconnectReason = m_reason;
        system->OnPeerNodeDisconnect(m_peerNodeId);
        return true;
    }
    // Reached, for instance, when a direct peer reports its own departure to a client: listeners
    // are told, but the record and route are left as they are.
    system->NotifyPeerNodeDisconnected(m_peerNodeId);
    return true;
}

// ---------------------------------------------------------------------------------------------
// ngPeerDirectConnectRequest

void ngPeerDirectConnectRequest::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_peerNodeId, kMaxNode);
}

void ngPeerDirectConnectRequest::Deserialise(ngChunkReader& reader)
{
    m_peerNodeId = ngPeerNodeId(reader.ReadValue(kMaxNode));
}

bool ngPeerDirectConnectRequest::OnReceive(ngPeerConnectionId connection)
{
    ngPeerList* peers = ListFor("ngPeerDirectConnectRequest", m_peerNodeId);
    if (!peers)
        return false;
    ngPeerNode& node = *peers->GetNode(m_peerNodeId);
    // The request is relayed, so it must arrive on the host's connection and not from the peer
    // that made it. The named node must already be announced, since its stored address is what
    // gets dialled.
    if (!peers->IsFromHost(connection) || !node.m_inUse || m_peerNodeId == peers->GetLocalNodeId() ||
        m_peerNodeId == 0)
    {
        RefuseSender("ngPeerDirectConnectRequest", connection);
        return false;
    }
    ngPrintf("ngPeerConnection(host=%d): [peerNodeId %d] attempting a direct connection to [peerNodeId %d] by request "
             "at %08x:%d\n",
             0, int(m_peerNodeId), int(peers->GetLocalNodeId()), ngPeerList_HostOrder(node.m_address), int(node.m_address.port));
    if (ngRudpInterface* transport = ngRudpInterface::GetInstance())
        transport->ConnectToAddress(node.m_address);
    // Cleared by MatchClientPeer when a connection with this node's address comes up.
    node.m_directConnectRequested = true;
    return true;
}
