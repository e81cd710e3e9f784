// Route-graph sends per second for a 16-node session seen from a client with mixed routes (half
// the nodes direct, half behind the host), against writing the chunk once per destination
// connection by hand; and the host's forwarding of a received chunk against a plain direct send.
// Each iteration writes into the connections' streams, which are emptied every 64 iterations.

#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_PeerRouteGraph.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
class BenchChunk : public ngDataChunk
{
    NG_DECLARE_CHUNK(BenchChunk)
    bool OnReceive(ngPeerConnectionId) override { return true; }
    void Serialise(ngChunkWriter& writer) const override
    {
        writer.WriteValue(m_a, 767);
        writer.WriteValue(m_b, 0xFFFF);
        writer.WriteValue(m_c, 0xFFFFFFFF);
    }
    void Deserialise(ngChunkReader& reader) override
    {
        m_a = reader.ReadValue(767);
        m_b = reader.ReadValue(0xFFFF);
        m_c = reader.ReadValue(0xFFFFFFFF);
    }
    uint32_t m_a = 300, m_b = 4000, m_c = 0x12345678;
};
}  // namespace

NG_DEFINE_CHUNK(BenchChunk)

namespace
{
// Client 1: the host on connection 0, nodes 2..8 direct on connections 1..7, 9..15 behind the host.
std::unique_ptr<ngPeerList> ClientMesh()
{
    ngMarshallingRegistrar::Initialise();
    auto peers = std::make_unique<ngPeerList>(16, 15);
    peers->SetLocalNodeId(1);
    peers->GetNode(1)->m_inUse = true;
    peers->GetNode(1)->m_id = 1;
    for (int n = 0; n < 16; ++n)
    {
        if (n == 1)
            continue;
        const int c = n == 0 ? 0 : (n <= 8 ? n - 1 : 0);
        ngPeerConnection& connection = *peers->GetConnection(uint32_t(c));
        connection.m_peerConnectionId = ngPeerConnectionId(c);
        if (n == 0 || n <= 8)
            connection.m_peerNodeId = ngPeerNodeId(n);
        ngPeerNode& node = *peers->GetNode(uint32_t(n));
        node.m_inUse = true;
        node.m_id = ngPeerNodeId(n);
        node.m_route = &connection;
    }
    return peers;
}

void Drain(ngPeerList& peers)
{
    for (int c = 0; c < peers.GetConnectionCount(); ++c)
        for (int s = 0; s < 3; ++s)
            peers.GetConnection(uint32_t(c))->GetOutput(s).Reset();
}

// Runs one send per iteration and empties the streams every 64 sends.
template <class Send>
void RunSends(benchmark::State& state, ngPeerList& peers, Send send)
{
    int64_t n = 0;
    for (auto _ : state)
    {
        send();
        if ((++n & 63) == 0)
            Drain(peers);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RouteGraphSendToAll(benchmark::State& state)
{
    std::unique_ptr<ngPeerList> peers = ClientMesh();
    BenchChunk chunk;
    RunSends(state, *peers, [&] {
        ngRouteMasks masks{uint16_t(0xFFFF & ~(1u << 1)), 0};
        benchmark::DoNotOptimize(ngPeerRouteGraph::Send(*peers, masks, chunk));
    });
}

// The same chunk written by hand once to each of the eight next-hop connections.
void BM_HandWrittenSendToAll(benchmark::State& state)
{
    std::unique_ptr<ngPeerList> peers = ClientMesh();
    BenchChunk chunk;
    RunSends(state, *peers, [&] {
        const ngRouteMasks masks{uint16_t(0xFFFF & ~(1u << 1)), 0x01FF};
        for (int c = 0; c < 8; ++c)
            benchmark::DoNotOptimize(peers->GetConnection(uint32_t(c))->SendWithMasks(chunk, masks));
    });
}

// The host (node 0, every client direct) forwarding a chunk from client 1 to client 2.
std::unique_ptr<ngPeerList> HostMesh()
{
    ngMarshallingRegistrar::Initialise();
    auto peers = std::make_unique<ngPeerList>(16, 15);
    peers->SetLocalNodeId(0);
    peers->GetNode(0)->m_inUse = true;
    peers->GetNode(0)->m_id = 0;
    for (int n = 1; n < 16; ++n)
    {
        ngPeerConnection& connection = *peers->GetConnection(uint32_t(n - 1));
        connection.m_peerConnectionId = ngPeerConnectionId(n - 1);
        connection.m_peerNodeId = ngPeerNodeId(n);
        ngPeerNode& node = *peers->GetNode(uint32_t(n));
        node.m_inUse = true;
        node.m_id = ngPeerNodeId(n);
        node.m_route = &connection;
    }
    return peers;
}

void BM_HostForwardOneChunk(benchmark::State& state)
{
    std::unique_ptr<ngPeerList> peers = HostMesh();
    BenchChunk chunk;
    RunSends(state, *peers, [&] {
        ngRouteMasks masks{uint16_t((1u << 0) | (1u << 2)), uint16_t((1u << 0) | (1u << 1))};
        benchmark::DoNotOptimize(ngPeerRouteGraph::Forward(*peers, masks, chunk, 0));
    });
}

void BM_DirectSendOneChunk(benchmark::State& state)
{
    std::unique_ptr<ngPeerList> peers = HostMesh();
    BenchChunk chunk;
    RunSends(state, *peers, [&] {
        benchmark::DoNotOptimize(peers->GetConnection(1)->SendWithMasks(chunk, {uint16_t(1u << 2), 0}));
    });
}
}  // namespace

BENCHMARK(BM_RouteGraphSendToAll);
BENCHMARK(BM_HandWrittenSendToAll);
BENCHMARK(BM_HostForwardOneChunk);
BENCHMARK(BM_DirectSendOneChunk);
BENCHMARK_MAIN();
