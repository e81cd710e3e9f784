#pragma once
// Two hosts of the engine's reliable transport connected on loopback, and the service pass that
// drains one: the set-up that bench_rudp measures and the kit's stream benchmark compares with.
#include "RUDP_Host.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace
{
RudpAddress Loopback(uint16_t port)
{
    RudpAddress address = {};
    address.host = htonl(INADDR_LOOPBACK);
    address.port = port;
    return address;
}

RudpHost* MakeHost(size_t peers)
{
    RudpAddress address = Loopback(0);
    return rudp_host_create_plain(&address, peers, 0, 0, RUDP_GAME_VERSION);
}

// Services a host until it has no event; counts the packets received.
int Drain(RudpHost* host)
{
    int received = 0;
    RudpEvent event;
    while (rudp_host_service(host, &event, 0) > 0)
    {
        if (event.type == RUDP_EVENT_TYPE_RECEIVE)
        {
            ++received;
            rudp_packet_destroy(event.packet);
        }
    }
    return received;
}

struct benchPair
{
    RudpHost* a = MakeHost(1);
    RudpHost* b = MakeHost(1);
    RudpPeer* ab = nullptr;
    RudpPeer* ba = nullptr;
    benchPair()
    {
        RudpAddress address = Loopback(rudp_host_port(b));
        ab = rudp_host_connect(a, &address, 2);
        for (int i = 0; i < 10000 && (ab->state != RUDP_PEER_STATE_CONNECTED || b->peers[0].state != RUDP_PEER_STATE_CONNECTED); ++i)
        {
            Drain(a);
            Drain(b);
        }
        ba = &b->peers[0];
    }
    ~benchPair()
    {
        rudp_host_destroy(a);
        rudp_host_destroy(b);
    }
};

}  // namespace
