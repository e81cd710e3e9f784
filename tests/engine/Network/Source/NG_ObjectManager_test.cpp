// The network object manager: priorities above the threshold make candidates, the best go within
// the byte budget (the check follows each send), every entry clears after a send, ids are reused
// lowest first, and nothing goes out without a connected peer or to a node without an entry.

#include "NG_PoolTestSupport.h"
#include "Memory/MEM_Pool.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_ObjectManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_System.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class ObjectTestChunk : public ngDataChunk
{
    NG_DECLARE_CHUNK(ObjectTestChunk)
    bool OnReceive(ngPeerConnectionId) override { return true; }
    void Serialise(ngChunkWriter& writer) const override { writer.WriteValue(m_value, 255); }
    void Deserialise(ngChunkReader& reader) override { m_value = reader.ReadValue(255); }

public:
    uint32_t m_value = 5;
};
}  // namespace

NG_DEFINE_CHUNK(ObjectTestChunk)

namespace
{
struct Send
{
    const ngDataChunk* chunk;
    uint16_t destination;
};

// A peer list seen from node 0 with the nodes given in use, each directly on its own connection.
std::unique_ptr<ngPeerList> Peers(std::initializer_list<int> nodes, int32_t nodeCount = 16)
{
    auto peers = std::make_unique<ngPeerList>(nodeCount, 15);
    peers->SetLocalNodeId(0);
    peers->GetNode(0)->m_inUse = true;
    peers->GetNode(0)->m_id = 0;
    for (int n : nodes)
    {
        ngPeerConnection* connection = peers->GetConnection(uint32_t(n - 1));
        connection->m_peerConnectionId = ngPeerConnectionId(n - 1);
        connection->m_peerNodeId = ngPeerNodeId(n);
        peers->GetNode(uint32_t(n))->m_inUse = true;
        peers->GetNode(uint32_t(n))->m_id = ngPeerNodeId(n);
        peers->GetNode(uint32_t(n))->m_route = connection;
    }
    return peers;
}

// A game object: its chunk, its network object and a fixed priority its delegate sets.
struct Replicated
{
    ObjectTestChunk chunk;
    ngNetworkObject object;
    float priority = 0.0f;
    std::vector<ngPeerNodeId> sentTo;
    std::vector<float> accumulated;

    void Priority(ngPeerNodeId node, ngNetworkObject& o, float time)
    {
        accumulated.push_back(time);
        o.SetPriority(node, priority);
    }
    void Sent(ngPeerNodeId node, ngNetworkObject&) { sentTo.push_back(node); }

    void Register(ngObjectManager& manager, float fixed, uint32_t nodes = 16, bool owned = true)
    {
        priority = fixed;
        ASSERT_TRUE(object.Register(&chunk, owned, manager, nodes));
        object.SetPriorityDelegate(ngPriorityDelegate::FromMember<Replicated, &Replicated::Priority>(this));
        object.SetSentDelegate(ngSentDelegate::FromMember<Replicated, &Replicated::Sent>(this));
    }
};

class ngObjectManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        // Every send costs the bytes set here and is recorded.
        manager.SetSender(
            [this](ngPeerList&, ngRouteMasks& masks, const ngDataChunk& chunk)
            {
                sends.push_back({&chunk, masks.m_destination});
                return bytesPerSend;
            });
    }

    ngObjectManager manager;
    std::vector<Send> sends;
    uint32_t bytesPerSend = 150;
};
}  // namespace

TEST_F(ngObjectManagerTest, ThresholdAndBudget)
{
    auto peers = Peers({1, 2});
    const struct
    {
        const char* what;
        std::vector<float> priorities;
        uint32_t bytes;
        std::vector<size_t> sentFirstUpdate;  // indices, in send order
    } cases[] = {
        {"at the threshold never goes", {10.0f, 5.0f}, 150, {}},
        {"two of 150 both go (the check follows each send)", {20.0f, 30.0f}, 150, {1, 0}},
        {"a third waits", {20.0f, 30.0f, 40.0f}, 150, {2, 1}},
        {"small ones fill the budget", {11.0f, 12.0f, 13.0f}, 60, {2, 1, 0}},
        {"equal scores go by id", {50.0f, 50.0f, 50.0f}, 90, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sends.clear();
        bytesPerSend = c.bytes;
        std::vector<std::unique_ptr<Replicated>> objects;
        for (float p : c.priorities)
        {
            objects.push_back(std::make_unique<Replicated>());
            objects.back()->Register(manager, p);
        }
        manager.Update(0.1f, *peers, true);
        ASSERT_EQ(sends.size(), c.sentFirstUpdate.size());
        for (size_t i = 0; i < sends.size(); ++i)
        {
            EXPECT_EQ(sends[i].chunk, &objects[c.sentFirstUpdate[i]]->chunk);
            EXPECT_EQ(sends[i].destination, 0x6);
        }
        EXPECT_EQ(manager.GetBytesSent(), c.bytes * c.sentFirstUpdate.size());
        EXPECT_EQ(manager.GetObjectsSent(), c.sentFirstUpdate.size());
        if (!sends.empty())
        {
            // Score: the priorities of both nodes.
            const size_t last = c.sentFirstUpdate.back();
            EXPECT_FLOAT_EQ(manager.GetLastScore(), 2.0f * c.priorities[last]);
        }
    }
}

TEST_F(ngObjectManagerTest, WaitingCandidateGoesNextUpdate)
{
    auto peers = Peers({1});
    Replicated a, b, c;
    a.Register(manager, 20.0f);
    b.Register(manager, 30.0f);
    c.Register(manager, 40.0f);
    manager.Update(0.1f, *peers, true);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(manager.GetMostBytesSent(), 300u);
    EXPECT_FLOAT_EQ(manager.GetMeanScore(), 35.0f);
    sends.clear();
    // The two sent zero their priority but their delegates set it again: the best go first again,
    // so the one left out only goes when the others drop below the threshold.
    c.priority = 0.0f;
    b.priority = 0.0f;
    manager.Update(0.1f, *peers, true);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].chunk, &a.chunk);
}

TEST_F(ngObjectManagerTest, SendClearsEveryEntryAndTellsEveryNode)
{
    auto peers = Peers({1, 3});
    Replicated r;
    r.Register(manager, 20.0f, 16);
    for (ngPeerNodeId n = 0; n < 16; ++n)
    {
        r.object.SetAccumulatedTime(n, 3.0f);
        r.object.SetPriority(n, 7.0f);
        r.object.SetDirty(n, true);
    }
    manager.Update(0.5f, *peers, true);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].destination, 0xA);
    EXPECT_EQ(r.sentTo.size(), 16u);
    for (ngPeerNodeId n = 0; n < 16; ++n)
    {
        SCOPED_TRACE(int(n));
        EXPECT_FALSE(r.object.IsDirty(n));
        EXPECT_EQ(r.object.GetPriority(n), 0.0f);
        EXPECT_EQ(r.object.GetAccumulatedTime(n), 0.0f);
    }
}

TEST_F(ngObjectManagerTest, AccumulatedTimeStopsAtLimit)
{
    Replicated r;
    r.Register(manager, 0.0f, 2);
    r.object.SetAccumulatedTime(1, 99999.5f);
    r.object.Accumulate(1, 1.0f);
    EXPECT_FLOAT_EQ(r.object.GetAccumulatedTime(1), 100000.5f);
    r.object.Accumulate(1, 1.0f);
    EXPECT_FLOAT_EQ(r.object.GetAccumulatedTime(1), 100000.5f);
    ASSERT_EQ(r.accumulated.size(), 2u);
    EXPECT_FLOAT_EQ(r.accumulated[1], 100000.5f);
    // A node without an entry: nothing accumulates, the delegate is not asked, priority 0.
    r.priority = 50.0f;
    EXPECT_EQ(r.object.Accumulate(2, 1.0f), 0.0f);
    EXPECT_EQ(r.accumulated.size(), 2u);
}

TEST_F(ngObjectManagerTest, NodeBeyondTheEntriesGetsNothing)
{
    // The object registered when there were two nodes; node 3 connects later.
    auto peers = Peers({1, 3});
    Replicated r;
    r.Register(manager, 20.0f, 2);
    EXPECT_EQ(r.object.GetPriority(3), 0.0f);
    manager.Update(0.1f, *peers, true);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].destination, 0x2);
    EXPECT_EQ(r.object.GetPriority(3), 0.0f);
}

TEST_F(ngObjectManagerTest, NothingWithoutConnectedPeerOrOwnership)
{
    auto peers = Peers({1});
    Replicated owned, remote;
    owned.Register(manager, 20.0f);
    remote.Register(manager, 20.0f, 16, false);
    manager.Update(0.1f, *peers, false);
    EXPECT_TRUE(sends.empty());
    EXPECT_TRUE(owned.accumulated.empty());
    manager.Update(0.1f, *peers, true);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].chunk, &owned.chunk);
    EXPECT_TRUE(remote.accumulated.empty());

    // Ownership moves between the lists without changing the id.
    const uint16_t id = remote.object.GetId();
    remote.object.SetOwned(true);
    owned.object.SetOwned(false);
    EXPECT_EQ(remote.object.GetId(), id);
    EXPECT_EQ(manager.GetOwnedCount(), 1u);
    EXPECT_EQ(manager.GetNotOwnedCount(), 1u);
    sends.clear();
    manager.Update(0.1f, *peers, true);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].chunk, &remote.chunk);
    EXPECT_EQ(manager.GetObject(owned.object.GetId()), &owned.object);

    // Without a network system (no transport) the plain update sends nothing.
    sends.clear();
    manager.Update(0.1f);
    EXPECT_TRUE(sends.empty());
}

TEST_F(ngObjectManagerTest, IdsReusedLowestFirst)
{
    Replicated a, b, c, d;
    a.Register(manager, 0.0f);
    b.Register(manager, 0.0f);
    c.Register(manager, 0.0f);
    EXPECT_EQ(a.object.GetId(), 0);
    EXPECT_EQ(b.object.GetId(), 1);
    EXPECT_EQ(c.object.GetId(), 2);
    b.object.Unregister();
    EXPECT_EQ(manager.GetObject(1), nullptr);
    d.Register(manager, 0.0f);
    EXPECT_EQ(d.object.GetId(), 1);
    EXPECT_EQ(manager.GetObject(1), &d.object);
    // Registered again, an object asks for its old id first, then the lowest free above it.
    c.object.Unregister();
    c.Register(manager, 0.0f);
    EXPECT_EQ(c.object.GetId(), 2);
    b.Register(manager, 0.0f);
    EXPECT_EQ(b.object.GetId(), 3);
    EXPECT_EQ(manager.GetObject(70000), nullptr);
    EXPECT_EQ(manager.GetObject(149), nullptr);
    EXPECT_EQ(manager.GetObject(150), nullptr);
}

TEST_F(ngObjectManagerTest, TableGrowsAndLeavesWithObjects)
{
    std::vector<std::unique_ptr<Replicated>> objects;
    for (int i = 0; i < 400; ++i)
    {
        objects.push_back(std::make_unique<Replicated>());
        objects.back()->Register(manager, 0.0f);
        ASSERT_EQ(objects.back()->object.GetId(), i);
    }
    EXPECT_GE(manager.GetTableSize(), 400u);
    EXPECT_EQ(manager.GetObject(399), &objects[399]->object);
    // An object destroyed while registered leaves the table and its list.
    objects[10].reset();
    EXPECT_EQ(manager.GetObject(10), nullptr);
    EXPECT_EQ(manager.GetOwnedCount(), 399u);
}

// The game registers its objects and moves their ownership (a player's aircraft changing
// hands) from its mission's update, under a mission pool that goes before the network does: the
// manager's lists (owned, not owned, the id table, the update's copy and candidates) grow in the
// pool the manager was made in, leaving nothing in the mission's pool once its objects are gone.
TEST(ngObjectManagerPoolTest, ListsGrowInTheManagersPoolWhicheverPoolIsCurrent)
{
    const struct
    {
        const char* what;
        bool registeredInMission;  // else only the ownership moves happen under the mission's pool
    } cases[] = {
        {"registered under the mission's pool", true},
        {"made owned under the mission's pool", false},
    };
    ngMarshallingRegistrar::Initialise();
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        ngTestPools pools;
        memPool& mission = pools.mission;
        auto manager = pools.MakeInNetwork<ngObjectManager>();
        manager->SetSender([](ngPeerList&, ngRouteMasks&, const ngDataChunk&) { return 1u; });
        auto peers = Peers({1});
        pools.Mark();

        // Past each list's first room: 50 owned, 100 not owned, 150 ids.
        std::vector<std::unique_ptr<Replicated>> objects(300);
        for (auto& object : objects)
            object = std::make_unique<Replicated>();
        if (test.registeredInMission)
            mission.Push();
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->Register(*manager, 50.0f, 16, i % 3 != 0 && test.registeredInMission);
        if (!test.registeredInMission)
            mission.Push();
        for (size_t i = 0; i < objects.size(); ++i)
            if (i % 3 != 0)
                objects[i]->object.SetOwned(true);
        manager->Update(0.1f, *peers, true);
        mission.Pop();
        EXPECT_EQ(manager->GetOwnedCount(), 200u);
        EXPECT_EQ(manager->GetNotOwnedCount(), 100u);
        EXPECT_TRUE(pools.NetworkGrew());

        objects.clear();
        EXPECT_EQ(manager->GetOwnedCount(), 0u);
        EXPECT_TRUE(pools.MissionAsMarked()) << "the manager kept memory of the mission's pool";
        manager.reset();
    }
}

TEST(ngNetworkObjectTest, DefaultPriorityAndDisabledPriority)
{
    ngObjectManager manager;
    ObjectTestChunk chunk;
    ngNetworkObject object;
    ASSERT_TRUE(object.Register(&chunk, true, manager, 4));
    object.SetPriorityDelegate(ngPriorityDelegate(&ngNetworkObject::DefaultPriority));
    // New entries are dirty: +1 per computation while dirty.
    EXPECT_FLOAT_EQ(object.Accumulate(1, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(object.Accumulate(1, 0.1f), 2.0f);
    object.SetDirty(1, false);
    EXPECT_FLOAT_EQ(object.Accumulate(1, 0.1f), 2.0f);
    object.SetPriorityEnabled(false);
    EXPECT_EQ(object.GetPriority(1), 0.0f);
    EXPECT_EQ(object.Accumulate(2, 0.1f), 0.0f);
    object.SetPriorityEnabled(true);
    object.SetDirtyForAll(false);
    for (ngPeerNodeId n = 0; n < 4; ++n)
        EXPECT_FALSE(object.IsDirty(n));
    // A sent delegate left empty does nothing.
    object.NotifySent(0);
}

TEST(ngNetworkObjectTest, SendsThroughTheRouteGraph)
{
    // The default sender: the chunk reaches the connection of each destination node.
    ngMarshallingRegistrar::Initialise();
    auto peers = Peers({1, 2});
    ngObjectManager manager;
    Replicated r;
    r.Register(manager, 20.0f);
    manager.Update(0.1f, *peers, true);
    EXPECT_GT(manager.GetBytesSent(), 0u);
    for (uint32_t c : {0u, 1u})
        EXPECT_TRUE(ngChunkStream_Finish(peers->GetConnection(c)->GetOutput(0))) << c;
    EXPECT_FALSE(ngChunkStream_Finish(peers->GetConnection(2)->GetOutput(0)));
}

TEST(ngNetworkObjectTest, NetworkSystemMakesTheManager)
{
    ngMarshallingRegistrar::Initialise();
    ngSystem system;
    system.Start(16, 15);
    ngObjectManager* manager = system.GetObjectManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ngObjectManager::GetInstance(), manager);
    ObjectTestChunk chunk;
    ngNetworkObject object;
    ASSERT_TRUE(object.Register(&chunk, true));
    EXPECT_EQ(object.GetNodeCount(), 16u);
    EXPECT_EQ(manager->GetObject(object.GetId()), &object);
    system.Shutdown();
    EXPECT_EQ(ngObjectManager::GetInstance(), nullptr);
    // The object outlived the manager: it only forgot it.
    EXPECT_FALSE(object.IsRegistered());
    EXPECT_FALSE(object.Register(&chunk, true));
}
