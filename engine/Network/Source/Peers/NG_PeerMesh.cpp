// The network system's handling of the peer mesh: admitting connections on the host, matching
// them to known nodes on a client, rerouting or dropping nodes whose connection was lost, and
// telling the other nodes.

#include "Network/Lobby/NG_Lobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_PeerMessages.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"
#include "RUDP_Host.h"
#include "Tracing/CR_Log.h"


namespace
{
constexpr uint32_t kReasonVoluntary = 1;
constexpr uint32_t kReasonNoHost = 2;
constexpr uint32_t kReasonUnknown = 99;
constexpr uint32_t kReasonKilled = 10888;

// Decides, on a client, whether a node whose direct connection ended is dropped or kept and
// reached through the host. Reason 99, stored when nothing better is known, is not in this set, so
// an unexplained loss leads to a reroute.
bool IsVoluntary(uint32_t reason)
{
    return reason == 1 || reason == 100 || reason == 10777 || reason == kReasonKilled;
}


// Ends the transport peer of a connection record at once and frees the record.
void Refuse(ngPeerConnection& connection, uint32_t reason)
{
    // The transport peer is reached through the connection's link, so it has to be ended before
    // Reset. Its user data becomes the invalid id so that it names no connection once this record
    // is free for reuse.
    if (RudpPeer* peer = connection.GetLink().GetTransportPeer())
    {
        rudp_peer_disconnect(peer, reason);
        peer->data = ngInvalidId;
    }
    connection.Reset();
}
}  // namespace

void ngSystem::OnPeerConnect(ngPeerConnectionId connection)
{
    // Counts the event even when the id is out of range or there is no peer list.
    ++m_peerConnects;
    ngPeerList* peers = GetPeerList();
    if (!peers || !peers->GetConnection(connection))
        return;
    // The pool stays pushed for the whole handling. AdmitPeer and MatchClientPeer have early
    // returns, but they return to this function, so the push is still matched by the pop below.
    PushPool(m_networkPool);
    if (m_isHost)
        AdmitPeer(connection);
    else
        MatchClientPeer(connection);
    PopPool(m_networkPool);
}

// Gives a new connection a node record on the host, then introduces both sides: the newcomer
// learns its own id and the nodes in use, and those nodes learn about the newcomer.
void ngSystem::AdmitPeer(ngPeerConnectionId id)
{
    ngPeerList& peers = *GetPeerList();
    ngPeerConnection& connection = *peers.GetConnection(id);
    const rudpAddress address = connection.GetAddress();
    ngPrintf("HOST %d: New Peer Connection: %x\n", int(peers.GetLocalNodeId()), ngPeerList_HostOrder(address));
    peers.DumpRoutes("beforeHostAdjust");
    const ngPeerNodeId n = peers.FindFreeNodeId();
    // With all node ids taken, the connection is closed before any record or join order has been
    // touched.
    if (n == ngInvalidId)
    {
        crLog_Warning("HOST: no free peer node for ngPeerConnectionId %d; refusing it", int(id));
        Refuse(connection, kReasonVoluntary);
        return;
    }
    ngPrintf("Host peerNodeId is %d. Creating new peer %d for ngPeerConnectionId %d\n", int(peers.GetLocalNodeId()),
             int(n), int(id));
    ngPeerNode& node = *peers.GetNode(n);
    node.m_route = &connection;
    node.m_address = address;
    node.m_id = n;
    node.m_inUse = true;
    // The counter is raised before use, so a later node has a higher order than an earlier one.
    // Clients compare these orders in ngPeerConnected::OnReceive to settle which of two peers
    // requests the direct connection.
    node.m_joinOrder = uint32_t(++m_joinCounter);
    node.m_disconnectReason = 0;
    // Must be set before the sends below, because Send addresses chunks to the connection's node.
    connection.m_peerNodeId = n;

    ngPeerConnected announcement;
    announcement.m_peerNodeId = n;
    // The newcomer's own id goes out ahead of the other nodes. On receiving each of those it
    // compares join orders with its own record, which it can find only once it knows its local id.
    announcement.m_isRecipient = true;
    announcement.m_joinOrder = node.m_joinOrder;
    announcement.m_address = address;
    connection.Send(announcement);
    announcement.m_isRecipient = false;
    for (int32_t i = 0; i < peers.GetNodeCount(); ++i)
    {
        ngPeerNode& other = *peers.GetNode(uint32_t(i));
        // The newcomer is already marked in use, so comparing the route is what keeps it from
        // being announced to itself a second time.
        if (!other.m_inUse || other.m_route == &connection)
            continue;
        // The host does not send to itself, but it is still described to the newcomer below, which
        // is how a client learns of node 0.
        if (i != peers.GetLocalNodeId())
        {
            ngPrintf("HOST: announcing to existing peer %d new peer %d's connection", i, int(n));
            other.Send(announcement);
        }
        ngPrintf("HOST: announcing to new peer %d the existing peer %d", int(n), i);
        ngPeerConnected existing;
        existing.m_peerNodeId = ngPeerNodeId(i);
        existing.m_isRecipient = false;
        existing.m_joinOrder = other.m_joinOrder;
        // A node without a route is announced with an all-zero address. The receiver takes port 0
        // to mean that the node sits at the address the message came from.
        existing.m_address = other.m_route ? other.m_route->GetAddress() : rudpAddress{};
        connection.Send(existing);
    }
    NotifyPeerNodeConnected(n);
    ngTimeManager* time = GetTimeManager();
    // The lookup prevents a second time peer for a node id that already has one.
    if (time && !time->FindPeer(n))
    {
        crLog_Info("Creating new ngTimePeer\n");
        time->AddPeer(ngTimePeer::For(n));
    }
    peers.DumpRoutes("onPeerConnect");
}

// Ties a new connection on a client to the node announced with the same address. The node's
// traffic then moves from the host's connection to the direct one.
void ngSystem::MatchClientPeer(ngPeerConnectionId id)
{
    ngPeerList& peers = *GetPeerList();
    ngPeerConnection& connection = *peers.GetConnection(id);
    const rudpAddress address = connection.GetAddress();
    const int local = int(peers.GetLocalNodeId());
    ngPrintf("CLIENT %d: New Peer Connection from ngPeerConnectionId %d (%d): %x\n", local, int(id),
             int(connection.m_peerNodeId), ngPeerList_HostOrder(address));
    peers.DumpRoutes("beforeClientAdjust");
    ngPeerNode* r = peers.FindNodeByAddress(address);
    // Node 0 is left out because the host's connection is bound in ngPeerConnected::OnReceive, and
    // the local node because it needs no connection to itself.
    if (r && r->m_inUse && r->m_id != peers.GetLocalNodeId() && r->m_id != 0 && r->m_id < ngMaxPeers)
    {
        // Route and node id are set together: sending follows the node's route, while
        // OnPeerDisconnect finds the node through the connection's id.
        r->m_route = &connection;
        connection.m_peerNodeId = r->m_id;
        r->m_address = address;
        r->m_directConnectRequested = false;
        ngPrintf("CLIENT %d: updated address for peer %d\n", local, int(r->m_id));
        peers.DumpRoutes("onPeerConnect");
        return;
    }
    ngPrintf("CLIENT %d: cannot find existing ngPeerConnectionId %d for address %08x:%d\n", local, int(id),
             ngPeerList_HostOrder(address), int(address.port));
    // While the local id is unknown, an unmatched connection is kept with its node unknown, since
    // it may be the one to the host, whose first ngPeerConnected has yet to arrive. Once the local
    // id is known, a connection that matches no node is closed.
    if (peers.GetLocalNodeId() != ngInvalidId)
    {
        ngPrintf("CLIENT %d: KILLING ngPeerConnectionId %d for address %08x:%d, as we don't have a peer node to "
                 "match it to\n",
                 local, int(id), ngPeerList_HostOrder(address), int(address.port));
        Refuse(connection, kReasonKilled);
    }
    peers.DumpRoutes("onPeerConnect");
}

void ngSystem::AnnounceDisconnection(ngPeerNodeId node, uint32_t reason)
{
    ngPeerList* peers = GetPeerList();
    if (!peers)
        return;
    ngPrintf("ngSystem::AnnounceDisconnection(%d, %d)\n", int(node), int(reason));
    ngPeerDisconnected message;
    message.m_peerNodeId = node;
    message.m_reason = reason;
    // The departing node is not filtered out: if it is still in use and has a route, it is told as
    // well.
    for (int32_t i = 0; i < peers->GetNodeCount() && i < ngMaxPeers; ++i)
    {
        ngPeerNode& other = *peers->GetNode(uint32_t(i));
        if (!other.m_inUse || i == peers->GetLocalNodeId())
            continue;
        ngPrintf("ngSystem: Peer %d notifying peer %d about disconnection of peer %d", int(peers->GetLocalNodeId()), i,
                 int(node));
        // One route can serve several nodes, so the mask names a single one: for node 3 it is 1 <<
        // 3, or 0x0008.
        if (other.m_route)
            other.m_route->SendWithMasks(message, {uint16_t(1u << i), 0});
    }
}

// Handles the end of a connection. The host tells the others and drops the node. A client drops it
// only when the host is unreachable, the host itself left, or the stored reason is voluntary;
// otherwise the node stays in use and is reached through the host.
void ngSystem::OnPeerDisconnect(ngPeerConnectionId c)
{
    ++m_peerDisconnects;
    ngPeerList* peers = GetPeerList();
    ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d]", int(c));
    ngPeerConnection* connection = peers ? peers->GetConnection(c) : nullptr;
    // A connection that was not tied to a node has no record to clean up, so listeners are only
    // told of an unknown node.
    if (!connection || connection->m_peerNodeId == ngInvalidId)
    {
        NotifyPeerNodeDisconnected(ngInvalidId);
        return;
    }
    ngPeerNode* p = peers->GetNode(connection->m_peerNodeId);
    if (!p)
        return;
    PushPool(m_networkPool);
    const int pid = int(connection->m_peerNodeId);
    ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]", int(c), pid);
    bool drop = true;
    if (m_isHost)
    {
        // Sent while the node's record is still filled. Reason 1 is voluntary, so clients holding
        // a direct connection to the node drop it instead of rerouting it through the host.
        AnnounceDisconnection(p->m_id, kReasonVoluntary);
        if (ngTimeManager* time = GetTimeManager())
            time->RemovePeer(p->m_id);
    }
    else
    {
        // A reason stored earlier, as by ngPeerDisconnected::OnReceive, is kept. Zero means that
        // none was given, and 99 then leads to the reroute branch.
        if (p->m_disconnectReason == 0)
            p->m_disconnectReason = kReasonUnknown;
        ngPeerNode* h = peers->GetNode(0);
        ngPeerConnection* hc = h && h->m_inUse ? h->m_route : nullptr;
        if (!hc)
        {
            ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: disconnecting, cannot find a HOST "
                     "to redirect via",
                     int(c), pid);
            // Replaces any earlier reason. The value outlives the cleanup because Clear keeps the
            // disconnect reason.
            p->m_disconnectReason = kReasonNoHost;
        }
        else if (!p->m_route)
        {
            ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: WOAH WOAH WOAH! route to host "
                     "available, but peer node has no connection (?!)\n\trerouting connections to HOST, and closing "
                     "orphan connection\n",
                     int(c), pid);
            p->m_route = hc;
            connection->Disconnect();
            drop = false;
        }
        else if (p->m_route->GetAddress().host == hc->GetAddress().host &&
                 p->m_route->GetAddress().port == hc->GetAddress().port)
        {
            // The node already uses the host's connection, so losing another one changes nothing
            // for it. Node 0 is the exception: its route is the host's connection itself, so there
            // is nothing left to fall back on.
            if (p->m_id != 0)
            {
                ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: already routing via the "
                         "host, will NOT disconnect",
                         int(c), pid);
                drop = false;
            }
            else
                ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: HOST is disconnecting!",
                         int(c), pid);
        }
        else if (IsVoluntary(p->m_disconnectReason))
            ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: reason [%d] indicates a "
                     "voluntary disconnect, complying",
                     int(c), pid, int(p->m_disconnectReason));
        else
        {
            ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: our peer now rerouting "
                     "connections to peer %d via the HOST, reason [%d]",
                     int(c), pid, pid, int(p->m_disconnectReason));
            // The node stays in use and no disconnect is notified; only the path of its traffic
            // changes.
            p->m_route = hc;
            drop = false;
        }
        if (!drop)
            ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: NOT disconnecting peer", int(c),
                     pid);
    }
    if (drop)
    {
        ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: disconnecting peer", int(c), pid);
        if (p->m_route)
        {
            ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: Disconnect()", int(c), pid);
            p->m_route->Disconnect();
        }
        // The id is copied because OnPeerNodeDisconnect clears the record, and the host check
        // below still needs it.
        const ngPeerNodeId node = p->m_id;
        OnPeerNodeDisconnect(node);
        if (node == 0 && !m_isHost)
        {
            ngPrintf("ngSystem::OnPeerDisconnect[peerConnectionId %d, peerNodeId %d]: HOST DISCONNECTED; triggering "
                     "disconnect of remaining peers",
                     int(c), 0);
            // DisconnectAll calls back into this method for the remaining nodes. Node 0 is no
            // longer in use by then, so each such call finds no host to redirect through and drops
            // its node, and the recursion does not start again.
            DisconnectAll();
        }
    }
    PopPool(m_networkPool);
}

void ngSystem::OnPeerNodeDisconnect(ngPeerNodeId n)
{
    ngPrintf("ngSystem::OnPeerNodeDisconnect[peerNodeId %d]", int(n));
    ngPeerList* peers = GetPeerList();
    ngPeerNode* node = peers ? peers->GetNode(n) : nullptr;
    // Makes a repeated call for the same node harmless: after the first one the record is no
    // longer in use, so listeners are not told twice.
    if (!node || !node->m_inUse || node->m_id != n)
        return;
    ngPrintf("ngSystem::OnPeerNodeDisconnect[peerNodeId %d]: performing peer node cleanup", int(n));
    // Listeners run before Clear, so they can still look up the node's record.
    NotifyPeerNodeDisconnected(n);
    if (ngTimeManager* time = GetTimeManager())
        time->RemovePeer(n);
    node->Clear();
}

void ngSystem::DisconnectAll()
{
    ngPrintf("ngSystem::DisconnectAll()");
    ngPeerList* peers = GetPeerList();
    for (int32_t i = 0; peers && i < peers->GetNodeCount(); ++i)
    {
        ngPeerNode& node = *peers->GetNode(uint32_t(i));
        if (!node.m_inUse || !node.m_route || !node.m_route->IsInUse())
            continue;
        // A connection that belongs to the node is closed along with it. A node that merely shares
        // another's connection has only its record cleaned up, so that the shared connection is
        // not closed on its behalf.
        if (node.m_id == node.m_route->m_peerNodeId)
        {
            ngPrintf("ngSystem::DisconnectAll() [ngPeerNodeId %d ngPeerConnectionId %d]", int(node.m_id),
                     int(node.m_route->m_peerConnectionId));
            OnPeerDisconnect(node.m_route->m_peerConnectionId);
        }
        else
        {
            ngPrintf("ngSystem::DisconnectAll() [ngPeerNodeId %d]", int(node.m_id));
            OnPeerNodeDisconnect(node.m_id);
        }
    }
    ngPrintf("ngSystem::DisconnectAll() finished");
}

void ngSystem::NotifyLobbyPeerDisconnected(ngPeerNodeId node)
{
    if (m_activeLobby)
        m_activeLobby->OnPeerDisconnect(node);
}
