#pragma once
// The entities the projectile jobs test against, rebuilt on the main thread before each kick
// from the entity occupancy tree (items in occupancy-node order). Until the collision models give
// their hit boxes to the jobs, each entity has one box of its collision radius.

#include <cstdint>
#include <vector>

#include "WeaponSystem/WS_ProjectileJobs.h"

struct utlAlignedBoxTree;

class wsProjectileTargetSet
{
public:
    wsProjectileTargetSet() = default;
    ~wsProjectileTargetSet();
    wsProjectileTargetSet(const wsProjectileTargetSet&) = delete;
    wsProjectileTargetSet& operator=(const wsProjectileTargetSet&) = delete;

    // Rebuilds the set from the records of the occupancy tree (none for a null tree), in node
    // order. The tree is as its writer leaves it: every node that is not removed is linked.
    // linkedInNodeOrder: the tree is the median link of its nodes with ties by node (as
    // aiOccupancyTreeWriter::LinkedInNodeOrder says); when every node becomes an item, the
    // set's tree then takes the occupancy tree's links instead of linking its own, which would
    // give the same tree.
    void Build(const utlAlignedBoxTree* occupancy, bool linkedInNodeOrder = false);
    const wsProjectileTargets* GetTargets() const { return &m_targets; }
    uint32_t GetItemCount() const { return uint32_t(m_items.size()); }
    // The last build took the occupancy tree's links.
    bool TookOccupancyLinks() const { return m_tookLinks; }

private:
    // The root item of the occupancy tree's links renamed to items (m_links), or
    // utlAlignedBoxTree_None when they cannot be taken.
    uint16_t TakeLinks(const utlAlignedBoxTree* occupancy, bool usable);

    wsProjectileTargets m_targets;
    // The occupancy nodes read, kept between builds.
    std::vector<uint16_t> m_nodes;
    std::vector<wsProjectileTargetItem> m_items;
    std::vector<wsJobCollisionModel> m_models;
    std::vector<wsJobHitBox> m_boxes;
    // The item of each occupancy node and the links taken over, when they are.
    std::vector<uint16_t> m_itemOfNode;
    std::vector<uint16_t> m_links;
    bool m_tookLinks = false;
};
