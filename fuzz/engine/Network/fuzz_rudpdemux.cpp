// The shared socket's demultiplexer: each input is one datagram received by the transport
// interface's host with the NAT adapter installed. A datagram longer than the 4-byte header that
// starts with it goes to the kit's ReceiveFromHost (counted by the network object's NAT traversal
// engine, the transport untouched); everything else goes to the transport, which must refuse what
// it cannot read.

#include "Network/Peers/NG_RudpInterface.h"
#include "Utility/EN_Environment.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
ngRudpInterface* g_transport = nullptr;
Ostrel::Network* g_network = nullptr;
char g_program[] = "fuzz_rudpdemux";
char g_serve[] = "-serve";
char g_hostIpOption[] = "-hostip";
char g_hostIp[] = "127.0.0.1";
char* g_arguments[] = {g_program, g_serve, g_hostIpOption, g_hostIp, nullptr};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > RUDP_PROTOCOL_RECEIVE_BUFFER)
        return 0;
    if (!g_transport)
    {
        if (!enEnvironment_GetInstance())
            enEnvironment_Create(4, g_arguments);
        rudp_time_hold(1);
        rudp_time_set(100000);
        g_transport = new ngRudpInterface();
        if (g_transport->StartHost(0, RUDP_GAME_VERSION) != ngRudpStatus_Done)
            abort();
        g_transport->CreateNATTransportAdapter();
        g_network = Ostrel::Network::Acquire();
    }
    Ostrel::NATTraversalEngine* engine = g_network->GetNATTraversalEngine();
    RudpHost* host = g_transport->GetHost();
    std::vector<uint8_t> datagram(data, data + size);
    RudpAddress from = {};
    from.host = htonl(INADDR_LOOPBACK);
    from.port = 4000;
    const uint32_t kit = engine->GetReceivedCount();
    const uint64_t kitBytes = engine->GetReceivedBytes();
    const bool toKit = size > 4 && std::memcmp(datagram.data(), "\xFF\xFF\xFF\xFF", 4) == 0;
    RudpEvent event;
    rudp_host_handle_datagram(host, &from, datagram.data(), datagram.size(), &event);
    if (engine->GetReceivedCount() - kit != (toKit ? 1u : 0u) || engine->GetReceivedBytes() - kitBytes != (toKit ? size - 4 : 0))
        abort();
    if (event.packet)
        rudp_packet_destroy(event.packet);
    // Whatever the transport took in is delivered or dropped through the interface's own handling.
    g_transport->Update();
    if (g_transport->GetActiveConnectionCount() > int32_t(host->peerCount))
        abort();
    return 0;
}
