#include "WeaponSystem/WS_ProjectileTargetSet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "AI/World/AI_EntityOccupancy.h"
#include "Containers/UTL_AABBTree.h"

namespace
{
// The box of a sphere of this radius: a cube whose half side is the radius over the root of 3.
constexpr float kBoxPerRadius = 0.57735f;
} // namespace

wsProjectileTargetSet::~wsProjectileTargetSet()
{
    wsProjectileTargets_Destroy(&m_targets);
}

void wsProjectileTargetSet::Build(const utlAlignedBoxTree* occupancy, bool linkedInNodeOrder)
{
    m_nodes.clear();
    bool finite = true;
    if (occupancy != nullptr && occupancy->root != utlAlignedBoxTree_None)
    {
        // With finite boxes a walk of the whole space reaches every linked node that is not
        // removed, and every such node is linked: the nodes are read in order. Anything else
        // walks the tree.
        m_nodes.reserve(occupancy->nodeCount);
        for (uint32_t node = 0; node < occupancy->nodeCount; ++node)
        {
            const utlAlignedBoxTreeNode& here = occupancy->nodes[node];
            if (here.removed != 0)
                continue;
            for (const float v : here.box)
                finite &= std::isfinite(v);
            m_nodes.push_back(uint16_t(node));
        }
        if (!finite)
        {
            m_nodes.clear();
            const float everywhere[6] = {-FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
            utlAlignedBoxTree_VisitBox(occupancy, everywhere,
                                       [&](uint16_t node)
                                       {
                                           m_nodes.push_back(node);
                                           return true;
                                       });
            // Node order: the same set for any visit order.
            std::sort(m_nodes.begin(), m_nodes.end());
        }
    }
    m_items.clear();
    m_models.clear();
    m_boxes.clear();
    m_items.reserve(m_nodes.size());
    m_models.reserve(m_nodes.size());
    m_boxes.reserve(m_nodes.size());
    for (const uint16_t node : m_nodes)
    {
        aiEntityOccupancyData record;
        std::memcpy(&record, occupancy->userData + size_t(node) * occupancy->userDataSize, sizeof(record));
        if (record.m_entityId == 0xFFFF || !(record.radius > 0.0f))
            continue;
        const int32_t index = int32_t(m_items.size());
        wsProjectileTargetItem item{};
        item.entityId = record.m_entityId;
        item.team = record.team;
        item.entityType = record.type;
        item.flags = record.flags & aiOccupancyFlag_NoHitTestScaling;
        item.modelIndex = index;
        item.radius = record.radius;
        item.position = record.position;
        item.orientation = record.orientation;
        m_items.push_back(item);
        m_models.push_back({index, 1, aiEntityType_GetCollisionFamily(record.type), index});
        wsJobHitBox box{};
        box.local = maMatrix4x4_Identity;
        box.hitBoxValue = -1;
        box.disabled = 0;
        const float half = record.radius * kBoxPerRadius;
        box.halfExtents = maVector3D(half, half, half);
        m_boxes.push_back(box);
    }
    const wsProjectileTargetLinks links = {TakeLinks(occupancy, linkedInNodeOrder && finite), m_links.data()};
    const bool take = links.root != utlAlignedBoxTree_None;
    m_tookLinks = wsProjectileTargets_Create(&m_targets, m_items.data(), uint32_t(m_items.size()), m_models.data(),
                                             int32_t(m_models.size()), m_boxes.data(), take ? &links : nullptr) &&
                  take;
}

uint16_t wsProjectileTargetSet::TakeLinks(const utlAlignedBoxTree* occupancy, bool usable)
{
    // Item i is node m_nodes[i]: with every node an item, ties by node are ties by item, and the
    // occupancy tree's links renamed to items are the median link of the items.
    m_links.clear();
    if (!usable || m_nodes.empty() || m_items.size() != m_nodes.size())
        return utlAlignedBoxTree_None;
    m_itemOfNode.assign(occupancy->nodeCount, utlAlignedBoxTree_None);
    for (size_t i = 0; i < m_nodes.size(); ++i)
        m_itemOfNode[m_nodes[i]] = uint16_t(i);
    // A link to a node that is no item (outside the tree, or removed) leaves the set to link
    // its own tree.
    const auto itemOf = [&](uint16_t node, bool& known) -> uint16_t
    {
        if (node == utlAlignedBoxTree_None)
            return utlAlignedBoxTree_None;
        const uint16_t item = node < m_itemOfNode.size() ? m_itemOfNode[node] : utlAlignedBoxTree_None;
        known &= item != utlAlignedBoxTree_None;
        return item;
    };
    bool known = true;
    m_links.resize(m_nodes.size() * 3);
    for (size_t i = 0; i < m_nodes.size() && known; ++i)
    {
        const utlAlignedBoxTreeNode& node = occupancy->nodes[m_nodes[i]];
        // The links hold for the boxes they were made over: the item's box must be its node's.
        float box[6];
        aiQuery_BoxAround(m_items[i].position, m_items[i].radius, box);
        known &= std::memcmp(box, node.box, sizeof(box)) == 0;
        m_links[i * 3] = itemOf(node.below, known);
        m_links[i * 3 + 1] = itemOf(node.overlapping, known);
        m_links[i * 3 + 2] = itemOf(node.above, known);
    }
    const uint16_t root = itemOf(occupancy->root, known);
    if (!known || root == utlAlignedBoxTree_None)
    {
        m_links.clear();
        return utlAlignedBoxTree_None;
    }
    return root;
}
