/*
 * Rebuilds an entity occupancy tree in three steps: Begin unlinks all nodes, Write and Append fill
 * and list the live ones, and Finish links those listed. The lists of nodes and boxes run in
 * parallel, and the tree pointer is held only from Begin to Finish, so each rewrite needs its own
 * Begin.
 */
#include "AI/World/AI_EntityOccupancy.h"

#include <algorithm>

#include "Containers/UTL_AABBTree.h"

void aiOccupancyTreeWriter::Begin(utlAlignedBoxTree* tree)
{
    m_tree = tree;
    m_linkedInNodeOrder = false;
    m_nodes.clear();
    m_boxes.clear();
    if (tree == nullptr)
        return;
    for (uint32_t node = 0; node < tree->nodeCount; ++node)
    {
        utlAlignedBoxTreeNode& record = tree->nodes[node];
        record.below = record.overlapping = record.above = utlAlignedBoxTree_None;
        record.removed = 1;
    }
    tree->root = utlAlignedBoxTree_None;
}

bool aiOccupancyTreeWriter::Add(uint16_t node, const aiEntityOccupancyData& record)
{
    float box[6];
    if (!Write(node, record, box))
        return false;
    Append(node, box);
    return true;
}

bool aiOccupancyTreeWriter::Write(uint16_t node, const aiEntityOccupancyData& record, float box[6]) const
{
    if (m_tree == nullptr || node >= m_tree->nodeCount)
        return false;
    *static_cast<aiEntityOccupancyData*>(utlAlignedBoxTree_GetUserData(m_tree, node)) = record;
    // Position (10, 5, -2) with radius 3 gives minimum (7, 2, -5) and maximum (13, 8, 1).
    const float r = record.radius;
    box[0] = record.position.x - r;
    box[1] = record.position.y - r;
    box[2] = record.position.z - r;
    box[3] = record.position.x + r;
    box[4] = record.position.y + r;
    box[5] = record.position.z + r;
    utlAlignedBoxTreeNode& tree = m_tree->nodes[node];
    std::copy_n(box, 6, tree.box);
    // The node now counts as present, so it needs one Append before Finish, or it stays unlinked.
    tree.removed = 0;
    return true;
}

void aiOccupancyTreeWriter::Append(uint16_t node, const float box[6])
{
    m_nodes.push_back(node);
    m_boxes.insert(m_boxes.end(), box, box + 6);
}

void aiOccupancyTreeWriter::Finish()
{
    if (m_tree == nullptr)
        return;
    const uint32_t count = uint32_t(m_nodes.size());
    if (utlAlignedBoxTree_LinkInMedianOrder(m_tree, m_nodes.data(), count))
    {
        m_linkedInNodeOrder = std::is_sorted(m_nodes.begin(), m_nodes.end());
        m_tree = nullptr;
        return;
    }
    m_order.resize(count);
    // The order holds positions in m_nodes, not node numbers. If no median order can be made, the
    // nodes go in as appended.
    if (!utlAlignedBoxTree_MedianLinkOrder(m_boxes.data(), count, m_order.data()))
        for (uint32_t i = 0; i < count; ++i)
            m_order[i] = i;
    for (uint32_t i : m_order)
    {
        const uint16_t node = m_nodes[i];
        if (m_tree->root == utlAlignedBoxTree_None)
            m_tree->root = node;
        else
            utlAlignedBoxTreeNode_InsertCoord(m_tree, m_tree->root, node, 0);
    }
    m_tree = nullptr;
}
