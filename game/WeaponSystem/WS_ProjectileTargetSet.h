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
    void Build(const utlAlignedBoxTree* occupancy);
    const wsProjectileTargets* GetTargets() const { return &m_targets; }
    uint32_t GetItemCount() const { return uint32_t(m_items.size()); }

private:
    wsProjectileTargets m_targets;
    // The occupancy nodes read, kept between builds.
    std::vector<uint16_t> m_nodes;
    std::vector<wsProjectileTargetItem> m_items;
    std::vector<wsJobCollisionModel> m_models;
    std::vector<wsJobHitBox> m_boxes;
};
