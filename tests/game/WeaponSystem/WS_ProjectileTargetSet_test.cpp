// The projectile target set built from the entity occupancy tree: what the projectile jobs test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "AI/World/AI_EntityOccupancy.h"
#include "AI_OccupancyTreeTestSupport.h"
#include "AI/Mission/AI_Enumerations.h"
#include "Containers/UTL_AABBTree.h"
#include "WeaponSystem/WS_ProjectileJobs.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_ProjectileTargetSet.h"

namespace
{
aiEntityOccupancyData Record(uint16_t id, aiTeam team, const maVector3D& position, float radius)
{
    aiEntityOccupancyData record;
    record.m_entityId = id;
    record.team = uint8_t(team);
    record.type = uint8_t(aiEntityType_ComplexAIAircraft);
    record.position = position;
    record.radius = radius;
    return record;
}

using OccupancyTree = aiTestOccupancyTree;

// The entity a bullet flying from one point to another hits; 0xFFFF for none.
uint16_t FirstHit(const wsProjectileTargetSet& set, uint16_t source, const maVector3D& from, const maVector3D& to)
{
    wsProjectile bullet{};
    bullet.flags = wsProjectileFlag_Active;
    bullet.sourceEntity = source;
    bullet.sourceOccupancy = wsProjectile_NoEntity;
    bullet.previousPosition = from;
    bullet.position = to;
    bullet.distanceTravelled = maVector3D::Length(maVector3D(to.x - from.x, to.y - from.y, to.z - from.z));
    bullet.fuseDistance = -1.0f;
    wsProjectileEntityHit hit{};
    std::vector<uint16_t> nearList(wsProjectile_NearEntityCount);
    uint32_t candidatesPast = 0;
    uint32_t nearPast = 0;
    wsProjectileJobs_TestEntities(set.GetTargets(), &bullet, 1, &hit, nearList.data(), &candidatesPast, &nearPast);
    return hit.entity;
}
} // namespace

TEST(wsProjectileTargetSet, ItemsFollowTheOccupancyNodesAndSkipEntitiesWithoutRadius)
{
    const OccupancyTree tree({Record(7, aiTeam_Allies, maVector3D(0.0f, 100.0f, 0.0f), 5.0f),
                              Record(3, aiTeam_Axis, maVector3D(0.0f, 100.0f, 200.0f), 6.0f),
                              Record(9, aiTeam_Axis, maVector3D(50.0f, 100.0f, 200.0f), 0.0f)});
    wsProjectileTargetSet set;
    set.Build(tree.Get());
    ASSERT_EQ(set.GetItemCount(), 2u);
    const wsProjectileTargets* targets = set.GetTargets();
    ASSERT_NE(targets->tree, nullptr);
    EXPECT_EQ(targets->GetItem(0)->entityId, 7);
    EXPECT_EQ(targets->GetItem(1)->entityId, 3);
    EXPECT_EQ(targets->GetItem(1)->team, uint8_t(aiTeam_Axis));
    EXPECT_EQ(targets->GetItem(1)->radius, 6.0f);
    EXPECT_EQ(targets->modelCount, 2);
    // Rebuilt from nothing, the set is empty.
    set.Build(nullptr);
    EXPECT_EQ(set.GetItemCount(), 0u);
    EXPECT_EQ(set.GetTargets()->tree, nullptr);
}

TEST(wsProjectileTargetSet, BulletsHitTheEntityInTheirPathOnly)
{
    const OccupancyTree tree({Record(0, aiTeam_Allies, maVector3D(0.0f, 100.0f, 0.0f), 5.0f),
                              Record(1, aiTeam_Axis, maVector3D(0.0f, 100.0f, 200.0f), 6.0f),
                              Record(2, aiTeam_Axis, maVector3D(100.0f, 100.0f, 200.0f), 6.0f)});
    wsProjectileTargetSet set;
    set.Build(tree.Get());
    struct Case
    {
        maVector3D from;
        maVector3D to;
        uint16_t expected;
    };
    const Case cases[] = {
        {maVector3D(0.0f, 100.0f, 150.0f), maVector3D(0.0f, 100.0f, 230.0f), 1},
        {maVector3D(100.0f, 100.0f, 150.0f), maVector3D(100.0f, 100.0f, 230.0f), 2},
        // Past the side of the box.
        {maVector3D(20.0f, 100.0f, 150.0f), maVector3D(20.0f, 100.0f, 230.0f), wsProjectile_NoEntity},
        // Short of the target.
        {maVector3D(0.0f, 100.0f, 100.0f), maVector3D(0.0f, 100.0f, 150.0f), wsProjectile_NoEntity},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstHit(set, 0, c.from, c.to), c.expected) << c.from.x << " " << c.from.z;
}

// A set built again over its last one (fewer, then more targets than the tree had, then none)
// holds what a set built once from the same tree holds: the items, their nodes' boxes and links.
TEST(wsProjectileTargetSet, RebuildingOverTheLastSetMatchesAFreshSet)
{
    const auto records = [](int count)
    {
        std::vector<aiEntityOccupancyData> list;
        for (int i = 0; i < count; ++i)
            list.push_back(Record(uint16_t(i), i % 2 == 0 ? aiTeam_Allies : aiTeam_Axis,
                                  maVector3D(float(i * 37 % 11) * 40.0f, 100.0f + float(i % 3) * 30.0f, float(i * 7) * 25.0f),
                                  4.0f + float(i % 4)));
        return list;
    };
    wsProjectileTargetSet reused;
    for (int count : {9, 5, 14, 0, 3})
    {
        SCOPED_TRACE(count);
        const OccupancyTree tree(records(count));
        reused.Build(tree.Get());
        wsProjectileTargetSet fresh;
        fresh.Build(tree.Get());
        ASSERT_EQ(reused.GetItemCount(), fresh.GetItemCount());
        const utlAlignedBoxTree* a = reused.GetTargets()->tree;
        const utlAlignedBoxTree* b = fresh.GetTargets()->tree;
        if (count == 0)
        {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->nodeCount, b->nodeCount);
        EXPECT_EQ(a->root, b->root);
        for (uint32_t i = 0; i < a->nodeCount; ++i)
        {
            EXPECT_EQ(0, std::memcmp(&a->nodes[i], &b->nodes[i], sizeof(utlAlignedBoxTreeNode))) << "node " << i;
            EXPECT_EQ(reused.GetTargets()->GetItem(i)->entityId, fresh.GetTargets()->GetItem(i)->entityId);
        }
    }
}

namespace
{
// An occupancy tree over records as the entity manager writes it: node i holds record i, the
// nodes put back in the given order; records named nowhere stay out.
class OrderedOccupancyTree
{
public:
    OrderedOccupancyTree(const std::vector<aiEntityOccupancyData>& records, const std::vector<uint16_t>& order)
    {
        m_tree = utlAlignedBoxTree_Create(uint32_t(records.size()), uint32_t(sizeof(aiEntityOccupancyData)));
        for (size_t i = 0; i < records.size(); ++i)
            utlAlignedBoxTree_AddNode(m_tree, 0, 0, 0, 0, 0, 0);
        m_writer.Begin(m_tree);
        EXPECT_FALSE(m_writer.LinkedInNodeOrder());
        for (const uint16_t node : order)
            m_writer.Add(node, records[node]);
        m_writer.Finish();
    }
    ~OrderedOccupancyTree() { utlAlignedBoxTree_Destroy(m_tree); }
    OrderedOccupancyTree(const OrderedOccupancyTree&) = delete;
    OrderedOccupancyTree& operator=(const OrderedOccupancyTree&) = delete;

    utlAlignedBoxTree* Get() const { return m_tree; }
    bool LinkedInNodeOrder() const { return m_writer.LinkedInNodeOrder(); }

private:
    utlAlignedBoxTree* m_tree = nullptr;
    aiOccupancyTreeWriter m_writer;
};

// Records on a coarse grid, so that many centres are equal on an axis and ties decide the links.
std::vector<aiEntityOccupancyData> GridRecords(int count)
{
    std::vector<aiEntityOccupancyData> list;
    for (int i = 0; i < count; ++i)
        list.push_back(Record(uint16_t(i), i % 2 == 0 ? aiTeam_Allies : aiTeam_Axis,
                              maVector3D(float(i * 7 % 5) * 30.0f, 100.0f + float(i % 3) * 30.0f, float(i * 3 % 7) * 30.0f),
                              i % 5 == 0 ? 12.0f : 8.0f));
    return list;
}

void ExpectSameTree(const wsProjectileTargetSet& a, const wsProjectileTargetSet& b)
{
    ASSERT_EQ(a.GetItemCount(), b.GetItemCount());
    const utlAlignedBoxTree* x = a.GetTargets()->tree;
    const utlAlignedBoxTree* y = b.GetTargets()->tree;
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    ASSERT_EQ(x->nodeCount, y->nodeCount);
    EXPECT_EQ(x->root, y->root);
    for (uint32_t i = 0; i < x->nodeCount; ++i)
    {
        EXPECT_EQ(0, std::memcmp(&x->nodes[i], &y->nodes[i], sizeof(utlAlignedBoxTreeNode))) << "node " << i;
        EXPECT_EQ(a.GetTargets()->GetItem(uint16_t(i))->entityId, b.GetTargets()->GetItem(uint16_t(i))->entityId);
    }
}
} // namespace

// A set that takes the occupancy tree's links holds the tree it would have linked itself, with
// the centres' ties; where the links cannot stand for its own (nodes put back out of node order,
// an entity without a radius left out, a record moved since the link) it links its own.
TEST(wsProjectileTargetSet, TakingTheOccupancyLinksGivesTheTreeItWouldLink)
{
    struct Case
    {
        const char* name;
        int count;
        bool descending;    // nodes put back from the last
        bool skipEvery4th;  // every fourth node left out of the tree (sparse node ids)
        int zeroRadius;     // a record without a radius (-1 none)
        int moved;          // a record moved after the link (-1 none)
        bool linkedInOrder; // what the writer says
    };
    const Case cases[] = {
        {"ascending", 40, false, false, -1, -1, true},
        {"ascending, sparse nodes", 40, false, true, -1, -1, true},
        {"ascending, shared split", 1500, false, true, -1, -1, true},
        {"descending", 40, true, false, -1, -1, false},
        {"an entity without radius", 40, false, false, 13, -1, true},
        {"a record moved since the link", 40, false, false, -1, 21, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<aiEntityOccupancyData> records = GridRecords(c.count);
        if (c.zeroRadius >= 0)
            records[size_t(c.zeroRadius)].radius = 0.0f;
        std::vector<uint16_t> order;
        for (int i = 0; i < c.count; ++i)
            if (!c.skipEvery4th || i % 4 != 1)
                order.push_back(uint16_t(i));
        if (c.descending)
            std::reverse(order.begin(), order.end());
        const OrderedOccupancyTree tree(records, order);
        EXPECT_EQ(tree.LinkedInNodeOrder(), c.linkedInOrder);
        if (c.moved >= 0)
            static_cast<aiEntityOccupancyData*>(utlAlignedBoxTree_GetUserData(tree.Get(), uint16_t(c.moved)))
                ->position.x += 3.0f;
        wsProjectileTargetSet taken;
        taken.Build(tree.Get(), tree.LinkedInNodeOrder());
        EXPECT_EQ(taken.TookOccupancyLinks(), c.linkedInOrder && c.zeroRadius < 0 && c.moved < 0);
        wsProjectileTargetSet linked;
        linked.Build(tree.Get());
        EXPECT_FALSE(linked.TookOccupancyLinks());
        ExpectSameTree(taken, linked);
        // Built again over its last set, the same.
        taken.Build(tree.Get(), tree.LinkedInNodeOrder());
        ExpectSameTree(taken, linked);
        // Every item is reached by a query of the whole space.
        const float everywhere[6] = {-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f};
        uint32_t visited = 0;
        utlAlignedBoxTree_VisitBox(taken.GetTargets()->tree, everywhere,
                                   [&](uint16_t)
                                   {
                                       ++visited;
                                       return true;
                                   });
        EXPECT_EQ(visited, taken.GetItemCount());
    }
}
