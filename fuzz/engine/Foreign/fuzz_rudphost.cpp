// Feeds each input as one datagram to a transport host that has one connected peer (a remote at
// 127.0.0.1 that never answers). The first byte picks how: bit 0 stamps the peer's id and session
// word into the header, so that the input reaches the command walk; bit 1 sends it from another
// address; bit 2 flushes the host afterwards. Whatever arrives, the host must read nothing outside
// the datagram, keep its peer table and queues consistent and deliver only whole packets.

#include "RUDP_Host.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
RudpHost* g_host = nullptr;
RudpAddress g_remote = {};
uint32_t g_session = 0x4321;
int g_inputs = 0;

RudpPeer* Connect()
{
    rudp_host_reset(g_host);
    rudpProtocolCommand connect;
    connect.command = RUDP_PROTOCOL_COMMAND_CONNECT | RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    connect.channelID = RUDP_PROTOCOL_PEER_CHANNEL;
    connect.reliableSequenceNumber = 1;
    connect.version = g_host->version;
    connect.mtu = 1400;
    connect.windowSize = 32768;
    connect.channelCount = 2;
    connect.packetThrottleInterval = 5000;
    connect.packetThrottleAcceleration = 2;
    connect.packetThrottleDeceleration = 2;
    connect.sessionID = g_session;
    uint8_t datagram[12 + RUDP_PROTOCOL_LARGEST_COMMAND];
    rudpProtocolHeader header;
    header.checksum = g_session;
    header.peerID = RUDP_PROTOCOL_NO_PEER | RUDP_PROTOCOL_SENT_TIME_FLAG;
    header.sentTime = uint16_t(rudp_time_get());
    size_t size = rudp_protocol_write_header(header, datagram);
    size += rudp_protocol_write_command(connect, datagram + size);
    rudp_write16le(datagram, uint16_t(size - 2));
    RudpEvent event;
    rudp_host_handle_datagram(g_host, &g_remote, datagram, size, &event);
    RudpPeer* peer = &g_host->peers[0];
    rudp_host_flush(g_host);  // the VERIFY_CONNECT goes out
    // Its acknowledgement completes the connection.
    rudpProtocolCommand ack;
    ack.command = RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE;
    ack.channelID = RUDP_PROTOCOL_PEER_CHANNEL;
    ack.receivedReliableSequenceNumber = 1;
    ack.receivedSentTime = uint16_t(rudp_time_get());
    header.peerID = RUDP_PROTOCOL_SENT_TIME_FLAG;
    size = rudp_protocol_write_header(header, datagram);
    size += rudp_protocol_write_command(ack, datagram + size);
    rudp_write16le(datagram, uint16_t(size - 2));
    rudp_host_handle_datagram(g_host, &g_remote, datagram, size, &event);
    if (peer->state != RUDP_PEER_STATE_CONNECTED)
        abort();
    return peer;
}

void CheckQueues(RudpPeer* peer)
{
    for (size_t c = 0; c < peer->channelCount; ++c)
        while (RudpPacket* packet = rudp_peer_receive(peer, uint8_t(c)))
        {
            if (packet->dataLength && !packet->data)
                abort();
            rudp_packet_destroy(packet);
        }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > RUDP_PROTOCOL_RECEIVE_BUFFER + 1)
        return 0;
    if (!g_host)
    {
        rudp_time_hold(1);
        rudp_time_set(100000);
        RudpAddress local = {};
        local.host = htonl(INADDR_LOOPBACK);
        g_host = rudp_host_create_plain(&local, 2, 0, 0, RUDP_GAME_VERSION);
        if (!g_host)
            abort();
        g_remote.host = htonl(INADDR_LOOPBACK);
        g_remote.port = 9;  // discard: nobody answers
    }
    RudpPeer* peer = &g_host->peers[0];
    if (peer->state != RUDP_PEER_STATE_CONNECTED || ++g_inputs % 64 == 0)
        peer = Connect();

    const uint8_t mode = data[0];
    // The datagram in a block of its own size, so a read past it is caught.
    std::vector<uint8_t> datagram(data + 1, data + size);
    if ((mode & 1) && datagram.size() >= 10)
    {
        std::memcpy(datagram.data() + 4, &g_session, 4);
        const uint16_t peerID = uint16_t(peer->incomingPeerID | (datagram[8] & 0x80 ? RUDP_PROTOCOL_SENT_TIME_FLAG : 0));
        rudp_write16be(datagram.data() + 8, peerID);
    }
    RudpAddress from = g_remote;
    if (mode & 2)
        from.host = htonl(0x7F000002);
    RudpEvent event;
    rudp_host_handle_datagram(g_host, &from, datagram.data(), datagram.size(), &event);
    if (event.packet)
        rudp_packet_destroy(event.packet);
    for (size_t i = 0; i < g_host->peerCount; ++i)
    {
        RudpPeer* any = &g_host->peers[i];
        if (any->state > RUDP_PEER_STATE_ZOMBIE || any->channelCount > RUDP_PROTOCOL_MAXIMUM_CHANNEL_COUNT ||
            (any->channelCount && !any->channels))
            abort();
        if (any->state == RUDP_PEER_STATE_CONNECTED)
            CheckQueues(any);
    }
    if (mode & 4)
    {
        rudp_time_set(rudp_time_get() + 50);
        rudp_host_flush(g_host);
    }
    while (rudp_protocol_dispatch_incoming_commands(g_host, &event) == 1)
    {
        if (event.packet)
            rudp_packet_destroy(event.packet);
        event = RudpEvent();
    }
    return 0;
}
