// The transport between two hosts on loopback against the plain peer, a UDP loop that sends the
// same messages as bare datagrams: reliable and unreliable messages per second (and bytes), and
// the cost of one service call of a host with 15 idle connected peers. The receiving host sends
// a one-byte message back each round, as game traffic does: unreliable (its acknowledgements then
// wait for the transport's own carrier, at most every 200 ms) or reliable (they leave at once).
#include "bench_rudppair.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr size_t kMessageSize = 64;
constexpr int kBatch = 24;  // reliable messages in flight stay below the transport's limit

// One round: the sender tops its messages up (reliable ones while fewer than kBatch are
// unacknowledged), both hosts are serviced and the receiver answers with its one-byte message.
void Transfer(benchmark::State& state, uint32_t flags, uint32_t replyFlags = 0)
{
    benchPair pair;
    const std::vector<uint8_t> message(kMessageSize, 0x42);
    const uint8_t tick = 1;
    int64_t delivered = 0;
    for (auto _ : state)
    {
        int queued = 0;
        while (queued < kBatch && (flags == 0 || rudp_peer_reliable_in_flight(pair.ab) < size_t(kBatch)))
        {
            rudp_peer_send(pair.ab, 0, rudp_packet_create(message.data(), message.size(), flags));
            ++queued;
        }
        Drain(pair.a);
        delivered += Drain(pair.b);
        if (replyFlags == 0 || rudp_peer_reliable_in_flight(pair.ba) < size_t(kBatch))
            rudp_peer_send(pair.ba, 1, rudp_packet_create(&tick, 1, replyFlags));
    }
    state.SetItemsProcessed(delivered);
    state.SetBytesProcessed(delivered * int64_t(kMessageSize));
    state.counters["connected"] = pair.ab->state == RUDP_PEER_STATE_CONNECTED;
}

void BM_RudpReliable(benchmark::State& state)
{
    Transfer(state, RUDP_PACKET_FLAG_RELIABLE);
}

// The receiver answers reliably too: acknowledgements then leave with every datagram.
void BM_RudpReliableTwoWay(benchmark::State& state)
{
    Transfer(state, RUDP_PACKET_FLAG_RELIABLE, RUDP_PACKET_FLAG_RELIABLE);
}

void BM_RudpUnreliable(benchmark::State& state)
{
    Transfer(state, 0);
}

// The plain peer: each message one datagram from one socket to another, read back.
void BM_PlainUdp(benchmark::State& state)
{
    RudpAddress any = Loopback(0);
    rudpSocket from = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
    rudpSocket to = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
    RudpAddress target = {};
    rudp_socket_get_local_address(to, &target);
    target.host = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> message(kMessageSize, 0x42);
    std::vector<uint8_t> in(4096);
    int64_t delivered = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            rudpBuffer buffer = {message.data(), message.size()};
            rudp_socket_send_direct(from, &target, &buffer, 1);
        }
        int received = 0;
        for (int spin = 0; spin < 1000 && received < kBatch; ++spin)
        {
            rudpBuffer buffer = {in.data(), in.size()};
            RudpAddress sender;
            if (rudp_socket_receive(to, &sender, &buffer, 1) > 0)
                ++received;
        }
        delivered += received;
    }
    state.SetItemsProcessed(delivered);
    state.SetBytesProcessed(delivered * int64_t(kMessageSize));
    rudp_socket_destroy(from);
    rudp_socket_destroy(to);
}

// One service call of a host with 15 connected peers that send nothing.
void BM_RudpServiceFifteenIdlePeers(benchmark::State& state)
{
    RudpHost* host = MakeHost(16);
    RudpAddress address = Loopback(rudp_host_port(host));
    std::vector<RudpHost*> clients;
    for (int i = 0; i < 15; ++i)
    {
        clients.push_back(MakeHost(1));
        rudp_host_connect(clients.back(), &address, 2);
    }
    for (int round = 0; round < 200; ++round)
    {
        Drain(host);
        for (RudpHost* client : clients)
            Drain(client);
    }
    int connected = 0;
    for (size_t i = 0; i < host->peerCount; ++i)
        connected += host->peers[i].state == RUDP_PEER_STATE_CONNECTED;
    RudpEvent event;
    for (auto _ : state)
    {
        if (rudp_host_service(host, &event, 0) > 0 && event.packet)
            rudp_packet_destroy(event.packet);
    }
    state.counters["connected"] = connected;
    for (RudpHost* client : clients)
        rudp_host_destroy(client);
    rudp_host_destroy(host);
}
}  // namespace

BENCHMARK(BM_RudpReliable)->UseRealTime();
BENCHMARK(BM_RudpReliableTwoWay)->UseRealTime();
BENCHMARK(BM_RudpUnreliable)->UseRealTime();
BENCHMARK(BM_PlainUdp)->UseRealTime();
BENCHMARK(BM_RudpServiceFifteenIdlePeers);
BENCHMARK_MAIN();
