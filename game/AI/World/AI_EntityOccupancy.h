#pragma once
// The occupancy record of an entity: the user data of its node in the entity occupancy tree,
// which the entity manager rewrites every frame and every spatial search of the game walks.

#include <cstdint>
#include <vector>

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Utility/UTL_Visitor.h"

struct utlAlignedBoxTree;

constexpr uint16_t aiOccupancy_NoNode = 0xFFFF;
constexpr int32_t aiOccupancy_MaxTokenHolders = 20;
constexpr uint16_t aiOccupancy_FreeToken = 0xFFFF;
// Bits of aiEntityOccupancyData::flags.
constexpr uint8_t aiOccupancyFlag_FlightBit3 = 0x1;        // physics status bit 3
constexpr uint8_t aiOccupancyFlag_FlightBit8 = 0x2;        // physics status bit 0x100
constexpr uint8_t aiOccupancyFlag_OnGround = 0x4;          // an aircraft on the ground (status bit 0)
constexpr uint8_t aiOccupancyFlag_NoHitTestScaling = 0x8;  // entity flag 0x800

struct aiEntityOccupancyData
{
    uint16_t m_entityId = 0xFFFF;
    uint8_t team = 0;
    uint8_t type = 0;
    uint8_t unitType = 0;
    uint8_t flags = 0;
    uint8_t tokenCount = 0;  // attack tokens on the entity (0-20)
    uint8_t m_padding = 0;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    float speed = 0.0f;
    maQuaternion orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    float radius = 0.0f;     // collision radius times scale
    uint16_t tokenHolders[aiOccupancy_MaxTokenHolders] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

typedef utlVisitor<unsigned char, aiEntityOccupancyData*> aiOccupancyVisitor;

// Rewrites an occupancy tree: Begin takes every node out, Add puts one back with its record and
// the box of its position grown by its radius, Finish links the nodes put back in median order.
// Add is Write (the node's record and box, nothing shared: nodes may be written from several
// threads at once) then Append (the node's place in the link, in the order of the calls).
// Keeps its scratch arrays between rewrites.
class aiOccupancyTreeWriter
{
public:
    void Begin(utlAlignedBoxTree* tree);
    // False when the node lies outside the tree.
    bool Add(uint16_t node, const aiEntityOccupancyData& record);
    // False, with nothing written, when the node lies outside the tree; box gets the node's box.
    bool Write(uint16_t node, const aiEntityOccupancyData& record, float box[6]) const;
    void Append(uint16_t node, const float box[6]);
    void Finish();
    // True when the last Finish linked its nodes in median order and they were appended in
    // ascending node order: the tree is then the median link of its nodes with ties by node, as
    // utlAlignedBoxTree_LinkInMedianOrder makes it from the nodes in node order. False from Begin.
    bool LinkedInNodeOrder() const { return m_linkedInNodeOrder; }

private:
    utlAlignedBoxTree* m_tree = nullptr;
    bool m_linkedInNodeOrder = false;
    std::vector<uint16_t> m_nodes;
    std::vector<float> m_boxes;
    std::vector<uint32_t> m_order;
};
