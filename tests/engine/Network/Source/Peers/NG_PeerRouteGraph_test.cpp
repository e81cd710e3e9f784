// The route graph: one send per next-hop connection with the destination and served masks, and a
// forwarding host that only sends on to nodes it holds and never back to the sender.

#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_PeerRouteGraph.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// The payload is a constant 7 and the value read back is dropped, because these tests look at the
// masks that travel with the chunk. Writing and reading both use the bound 15; if the two bounds
// differed, the reader would decode the stream differently from how it was written.
class RouteTestChunk : public ngDataChunk
{
    NG_DECLARE_CHUNK(RouteTestChunk)
    bool OnReceive(ngPeerConnectionId) override { return true; }
    void Serialise(ngChunkWriter& writer) const override { writer.WriteValue(7, 15); }
    void Deserialise(ngChunkReader& reader) override { reader.ReadValue(15); }
};
}  // namespace

NG_DEFINE_CHUNK(RouteTestChunk)

namespace
{
// Runs as the receiver's m_forward while Sends decodes a stream. The cast holds because Sends
// stores the address of a vector of masks in m_user.
void Keep(void* user, const ngRouteMasks& masks, ngDataChunk&)
{
    static_cast<std::vector<ngRouteMasks>*>(user)->push_back(masks);
}

// A peer list seen from one node: which connection reaches each node in use.
struct Layout
{
    ngPeerNodeId local;
    // node -> connection id (16: in use without a route); connection c has node connectionNode[c].
    std::map<ngPeerNodeId, ngPeerConnectionId> routes;
    std::map<ngPeerConnectionId, ngPeerNodeId> connectionNode;
};

// Connections get their ids and nodes first, then the nodes are pointed at them. The local node is
// marked in use here because the layouts' routes do not list it.
std::unique_ptr<ngPeerList> Build(const Layout& layout)
{
    auto peers = std::make_unique<ngPeerList>(16, 15);
    peers->SetLocalNodeId(layout.local);
    for (const auto& [c, node] : layout.connectionNode)
    {
        peers->GetConnection(c)->m_peerConnectionId = c;
        peers->GetConnection(c)->m_peerNodeId = node;
    }
    peers->GetNode(layout.local)->m_inUse = true;
    peers->GetNode(layout.local)->m_id = layout.local;
    for (const auto& [node, c] : layout.routes)
    {
        peers->GetNode(node)->m_inUse = true;
        peers->GetNode(node)->m_id = node;
        // The id 16 goes through the same lookup as a real one; the layout relies on it leaving
        // the node in use with no route.
        peers->GetNode(node)->m_route = peers->GetConnection(c);
    }
    return peers;
}

// The masks of every chunk waiting in each connection's reliable stream (the streams are emptied).
std::map<ngPeerConnectionId, std::vector<ngRouteMasks>> Sends(ngPeerList& peers)
{
    std::map<ngPeerConnectionId, std::vector<ngRouteMasks>> sends;
    for (int32_t c = 0; c < peers.GetConnectionCount(); ++c)
    {
        ngRangeCoderOutput& out = peers.GetConnection(uint32_t(c))->GetOutput(0);
        // A stream with nothing to finish leaves no entry in the map, so the size of the result is
        // the number of connections that were sent to.
        if (!ngChunkStream_Finish(out))
            continue;
        // The bytes are copied before Reset, since the decoding below still needs them once the
        // stream is emptied.
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
        out.Reset();
        ngChunkReceiver receiver;
        // No layout uses node 15, so the reader is not a destination of its own; as a host with
        // m_forward set it hands the chunks to Keep.
        receiver.m_localNode = 15;
        receiver.m_isHost = true;
        receiver.m_forward = &Keep;
        // Indexing creates the entry before decoding, so a stream that held bytes but gave no
        // chunk would still show up as an empty list.
        receiver.m_user = &sends[ngPeerConnectionId(c)];
        ngRangeCoderInput input;
        ngChunkStream_Receive(input, bytes.data(), uint32_t(bytes.size()), receiver);
    }
    return sends;
}

// Bit n stands for node n: Bits({0, 2, 3}) is 1 + 4 + 8 = 0x000D.
uint16_t Bits(std::initializer_list<int> nodes)
{
    uint16_t mask = 0;
    for (int n : nodes)
        mask = uint16_t(mask | (1u << n));
    return mask;
}

class ngPeerRouteGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { ngMarshallingRegistrar::Initialise(); }
};
}  // namespace

TEST_F(ngPeerRouteGraphTest, OneSendPerNextHop)
{
    // Client 1: the host on connection 0; nodes 2 and 3 behind the host; 4 and 5 direct on 1 and
    // 2; node 6 in use but not yet reachable.
    const Layout client{1, {{0, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 2}, {6, 16}}, {{0, 0}, {1, 4}, {2, 5}}};
    // Nodes 0, 2 and 3 share connection 0, so they cost one send, and its served mask holds just
    // nodes 0 and 1: the host still has to pass the chunk to 2 and 3. Nodes 4 and 5 need two
    // sends, and both already carry the served mask {1, 4, 5}, so neither receiver has anyone left
    // to serve.
    const struct
    {
        const char* what;
        uint16_t destination;
        std::map<ngPeerConnectionId, std::vector<ngRouteMasks>> expected;
        uint16_t served;  // afterwards
    } cases[] = {
        {"only the local node", Bits({1}), {}, Bits({1})},
        {"three behind the host", Bits({0, 2, 3}), {{0, {{Bits({0, 2, 3}), Bits({0, 1})}}}}, Bits({0, 1})},
        {"two direct", Bits({4, 5}), {{1, {{Bits({4, 5}), Bits({1, 4, 5})}}}, {2, {{Bits({4, 5}), Bits({1, 4, 5})}}}},
         Bits({1, 4, 5})},
        {"one without a route", Bits({6}), {}, Bits({1})},
        {"a node not in use", Bits({9}), {}, Bits({1})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ngPeerList> peers = Build(client);
        // The served mask starts empty; Send adds the local node even when nothing goes out, which
        // is why the empty cases end with Bits({1}).
        ngRouteMasks masks{c.destination, 0};
        RouteTestChunk chunk;
        const uint32_t bytes = ngPeerRouteGraph::Send(*peers, masks, chunk);
        EXPECT_EQ(masks.m_served, c.served);
        const auto sends = Sends(*peers);
        ASSERT_EQ(sends.size(), c.expected.size());
        EXPECT_EQ(bytes == 0, c.expected.empty());
        for (const auto& [connection, list] : c.expected)
        {
            ASSERT_EQ(sends.count(connection), 1u) << int(connection);
            ASSERT_EQ(sends.at(connection).size(), list.size());
            // Index 0 is enough, since the expected lists hold one send per connection and the
            // sizes were matched above.
            EXPECT_EQ(sends.at(connection)[0].m_destination, list[0].m_destination);
            EXPECT_EQ(sends.at(connection)[0].m_served, list[0].m_served);
        }
    }
}

TEST_F(ngPeerRouteGraphTest, TheHostForwardsToTheUnservedAndNeverBack)
{
    // Host 0 with clients 1..3 on connections 1..3 (node 7 is not in use there).
    const Layout host{0, {{1, 1}, {2, 2}, {3, 3}}, {{1, 1}, {2, 2}, {3, 3}}};
    // In the first case nodes 2 and 3 are destinations not yet served, so they get the chunk and
    // served grows from 0x0003 to 0x000F. With 0xFFFF the nodes 4 to 15 are not in use and must
    // not appear as served either. In the last case the sender's empty served mask is not
    // believed: nodes 0 and 1 are marked and nothing is sent.
    const struct
    {
        const char* what;
        ngRouteMasks arrived;
        ngPeerConnectionId from;
        std::vector<ngPeerConnectionId> sentOn;
        uint16_t served;
    } cases[] = {
        {"client 1 to 0, 2 and 3", {Bits({0, 2, 3}), Bits({0, 1})}, 1, {2, 3}, Bits({0, 1, 2, 3})},
        {"already served", {Bits({2, 3}), Bits({0, 1, 2, 3})}, 1, {}, Bits({0, 1, 2, 3})},
        {"a mask naming the sender and nodes not held", {0xFFFF, 0}, 1, {2, 3}, Bits({0, 1, 2, 3})},
        {"a sender claiming itself unserved", {Bits({1}), 0}, 1, {}, Bits({0, 1})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ngPeerList> peers = Build(host);
        ngRouteMasks masks = c.arrived;
        RouteTestChunk chunk;
        ngPeerRouteGraph::Forward(*peers, masks, chunk, c.from);
        const auto sends = Sends(*peers);
        std::vector<ngPeerConnectionId> on;
        // The map runs in ascending connection order, so sentOn has to be listed in that order
        // too.
        for (const auto& [connection, list] : sends)
        {
            on.push_back(connection);
            EXPECT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].m_destination & ~peers->GetNodesInUseMask(), 0);
        }
        EXPECT_EQ(on, c.sentOn);
        EXPECT_EQ(masks.m_served, c.served);
    }
}
