#pragma once
// Sends one item (a chunk or a voice record) to a set of peer nodes with as few sends as
// possible: once to each distinct next-hop connection, with the destination and served masks;
// the node at the other end forwards what is still unserved. Reads the routes of the peer list.

#include "Network/NG_DataChunk.h"
#include "Network/NG_System.h"
#include "Network/NG_Types.h"
#include "RUDP_Protocol.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>

class ngPeerList;

class ngPeerRouteGraph : public ngNamedService, public crSingleton<ngPeerRouteGraph>
{
public:
    ngPeerRouteGraph();
    ~ngPeerRouteGraph() override;

    // The masks are updated in place: afterwards the served mask holds every next hop.
    // Returns the bytes written.
    static uint32_t Send(ngPeerList& peers, ngRouteMasks& masks, const ngDataChunk& chunk);
    // A received chunk with destinations left: nodes not in use are dropped from the destination,
    // the sender counts as served and nothing goes back on the connection it came from.
    static uint32_t Forward(ngPeerList& peers, ngRouteMasks& masks, const ngDataChunk& chunk,
                            ngPeerConnectionId from);
    // Voice records: the bytes queued on the links.
    static uint32_t SendVoice(ngPeerList& peers, ngRouteMasks& masks, const rudpVoiceRecord& record,
                              ngPeerConnectionId from = ngInvalidId);

    // The instance's forms, on the peer list's instance.
    uint32_t Send(ngRouteMasks& masks, const ngDataChunk& chunk);
    uint32_t SendVoice(ngRouteMasks& masks, const rudpVoiceRecord& record);

private:
    // Next hop per connection id (true: send), from the masks; the served mask grows.
    static bool Plan(ngPeerList& peers, ngRouteMasks& masks, bool hops[ngMaxPeers]);
    // Plans (confined to what a forwarder may do when from names a connection) and sends once per hop.
    template <class SendOne>
    static uint32_t Route(ngPeerList& peers, ngRouteMasks& masks, ngPeerConnectionId from, SendOne send);
};
