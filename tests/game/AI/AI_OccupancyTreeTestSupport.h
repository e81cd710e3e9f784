/*
 * Builds the whole tree in the constructor: the records are copied, one node is added per record,
 * and an occupancy writer then fills the nodes by index; the destructor destroys the tree.
 */
#pragma once
// A standalone occupancy tree over a list of records, for tests that read the tree without an
// entity manager: node i holds record i.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "AI/World/AI_EntityOccupancy.h"
#include "Containers/UTL_AABBTree.h"

class aiTestOccupancyTree
{
public:
    explicit aiTestOccupancyTree(const std::vector<aiEntityOccupancyData>& records) : m_records(records)
    {
        // An empty list still asks for a capacity of 1, never 0.
        m_tree = utlAlignedBoxTree_Create(uint32_t(std::max<size_t>(records.size(), 1)),
                                          uint32_t(sizeof(aiEntityOccupancyData)));
        // Adds nodes 0 to n-1 first, since the writer below refers to them by index.
        for (size_t i = 0; i < records.size(); ++i)
            utlAlignedBoxTree_AddNode(m_tree, 0, 0, 0, 0, 0, 0);
        aiOccupancyTreeWriter writer;
        writer.Begin(m_tree);
        for (size_t i = 0; i < records.size(); ++i)
            writer.Add(uint16_t(i), records[i]);
        writer.Finish();
    }
    ~aiTestOccupancyTree() { utlAlignedBoxTree_Destroy(m_tree); }
    // The tree pointer is owned, so a copy would destroy the same tree twice.
    aiTestOccupancyTree(const aiTestOccupancyTree&) = delete;
    aiTestOccupancyTree& operator=(const aiTestOccupancyTree&) = delete;

    utlAlignedBoxTree* Get() const { return m_tree; }
    const aiEntityOccupancyData& Record(size_t node) const { return m_records[node]; }

private:
    std::vector<aiEntityOccupancyData> m_records;
    utlAlignedBoxTree* m_tree = nullptr;
};
