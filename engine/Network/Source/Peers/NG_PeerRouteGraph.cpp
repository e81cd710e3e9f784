/*
 * Turns a set of destination nodes into at most one send per connection. Plan runs to its end
 * before Route sends anything, and the send callbacks hold the masks by reference, so every copy
 * leaves with the same finished served mask. Send, Forward and SendVoice share this path and
 * differ in the callback and in whether a sending connection is named.
 */
#include "Network/Peers/NG_PeerRouteGraph.h"

#include "Network/Peers/NG_PeerList.h"

ngPeerRouteGraph::ngPeerRouteGraph() : ngNamedService("route graph")
{
    // The first instance keeps the singleton; a later one leaves it alone.
    if (!GetInstance())
        SetInstance(this);
}

ngPeerRouteGraph::~ngPeerRouteGraph()
{
    if (GetInstance() == this)
        SetInstance(nullptr);
}

bool ngPeerRouteGraph::Plan(ngPeerList& peers, ngRouteMasks& masks, bool hops[ngMaxPeers])
{
    const ngPeerNodeId local = peers.GetLocalNodeId();
    // An invalid id is kept away from the shift. With its own bit served, the local node is
    // skipped by the loop below.
    if (local < ngMaxPeers)
        masks.m_served = uint16_t(masks.m_served | (1u << local));
    bool any = false;
    for (int32_t n = 0; n < ngMaxPeers; ++n)
    {
        const uint32_t bit = 1u << n;
        // If nodes 3 and 5 are wanted and both are routed over connection 2 to node 3, hops[2] is
        // set twice but sent once; served gains bit 3, and node 5 stays open for node 3 to
        // forward.
        if (!(masks.m_destination & bit) || (masks.m_served & bit))
            continue;
        ngPeerNode* node = peers.GetNode(uint32_t(n));
        if (!node || !node->m_route || node->m_route->m_peerConnectionId >= ngMaxPeers)
            continue;
        hops[node->m_route->m_peerConnectionId] = true;
        any = true;
        // A connection whose node is not known yet is still used, but adds no served bit.
        if (node->m_route->m_peerNodeId < ngMaxPeers)
            masks.m_served = uint16_t(masks.m_served | (1u << node->m_route->m_peerNodeId));
    }
    return any;
}

namespace
{
// What a forwarding host may send on: destinations it holds, the sender served.
void Confine(ngPeerList& peers, ngRouteMasks& masks, ngPeerConnectionId from)
{
    masks.m_destination = uint16_t(masks.m_destination & peers.GetNodesInUseMask());
    if (const ngPeerConnection* sender = peers.GetConnection(from))
        if (sender->m_peerNodeId < ngMaxPeers)
            masks.m_served = uint16_t(masks.m_served | (1u << sender->m_peerNodeId));
}
}  // namespace

template <class SendOne>
uint32_t ngPeerRouteGraph::Route(ngPeerList& peers, ngRouteMasks& masks, ngPeerConnectionId from, SendOne send)
{
    if (from != ngInvalidId)
        Confine(peers, masks, from);
    bool hops[ngMaxPeers] = {};
    if (!Plan(peers, masks, hops))
        return 0;
    // Cleared after planning, since a destination's route may lead back over the sender's
    // connection.
    if (from < ngMaxPeers)
        hops[from] = false;  // never back to the sender
    uint32_t bytes = 0;
    for (int32_t c = 0; c < ngMaxPeers; ++c)
        if (hops[c])
            if (ngPeerConnection* connection = peers.GetConnection(uint32_t(c)))
                bytes += send(*connection);
    return bytes;
}

uint32_t ngPeerRouteGraph::Send(ngPeerList& peers, ngRouteMasks& masks, const ngDataChunk& chunk)
{
    return Route(peers, masks, ngInvalidId,
                 [&](ngPeerConnection& connection) { return connection.SendWithMasks(chunk, masks); });
}

uint32_t ngPeerRouteGraph::Forward(ngPeerList& peers, ngRouteMasks& masks, const ngDataChunk& chunk,
                                   ngPeerConnectionId from)
{
    return Route(peers, masks, from,
                 [&](ngPeerConnection& connection) { return connection.SendWithMasks(chunk, masks); });
}

uint32_t ngPeerRouteGraph::SendVoice(ngPeerList& peers, ngRouteMasks& masks, const rudpVoiceRecord& record,
                                     ngPeerConnectionId from)
{
    return Route(peers, masks, from, [&](ngPeerConnection& connection) { return connection.SendVoice(record, masks); });
}

uint32_t ngPeerRouteGraph::Send(ngRouteMasks& masks, const ngDataChunk& chunk)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    return peers ? Send(*peers, masks, chunk) : 0;
}

uint32_t ngPeerRouteGraph::SendVoice(ngRouteMasks& masks, const rudpVoiceRecord& record)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    return peers ? SendVoice(*peers, masks, record) : 0;
}
