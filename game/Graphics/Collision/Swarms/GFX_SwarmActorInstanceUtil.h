#pragma once
// What every swarm actor type shares: the node queries of gfxSwarmActorBase (an actor type that
// does not answer one logs "Not yet implemented" at fatal level and gives the neutral value) and
// the level-of-detail record the queries read.

#include <cstdint>
#include <string>
#include <vector>

#include "Maths/MA_Matrix.h"

// A node index that names no node.
constexpr uint16_t gfxSwarmLOD_NoNode = 0xFFFF;

// One level of detail of an actor type's model: the node tables the queries read.
struct gfxSwarmLOD
{
    int32_t levelNumber = 0;
    std::vector<std::string> nodeNames;
    // Per node its parent (gfxSwarmLOD_NoNode at a root) and its bind matrix relative to it.
    std::vector<uint16_t> parents;
    std::vector<maMatrix4x4> bindMatrices;
    // Group tables (planes): per group a 16-bit byte offset from the table's start to a 16-bit
    // entry count followed by that many node indices. The second table is checked
    // against its group count.
    std::vector<uint16_t> groupTable;
    std::vector<uint16_t> checkedGroupTable;
    uint32_t checkedGroupCount = 0;
};

// The node of that name (case ignored): the name itself, then with "L0_" .. "L<levels-1>_", then
// for a name beginning with 'c' the rest with "cL0_" .. "cL<levels-1>_"; the first hit wins.
uint16_t gfxSwarmLOD_FindNode(const gfxSwarmLOD& lod, const char* name, int32_t levels);
// The node's matrix in model space at the bind pose (its own, then its parents' up to the root).
maMatrix4x4 gfxSwarmLOD_GetNodeBindTransform(const gfxSwarmLOD& lod, uint16_t node);
// Logs every node of the level: index, parent and name (a model whose nodes are not as expected).
void gfxSwarmLOD_DumpNodes(const gfxSwarmLOD& lod);
// Entry `position` of group `group` of a table; gfxSwarmLOD_NoNode past the group's length or
// outside the table. groupCount < 0: the group is not checked against a count.
uint16_t gfxSwarmLOD_GetGroupNode(const std::vector<uint16_t>& table, int32_t groupCount, uint32_t group,
                                  uint32_t position);

class gfxSwarmActorBase
{
public:
    virtual ~gfxSwarmActorBase() {}

    virtual uint16_t FindNode(const char* name, int32_t lod);
    virtual maMatrix4x4 GetNodeBindTransform(uint16_t node, int32_t lod);
    virtual uint16_t GetGroupNode(uint32_t group, uint32_t position, int32_t lod);
    virtual uint16_t GetGroupNodeChecked(uint32_t group, uint32_t position, int32_t lod);
};

// An actor type with levels of detail: the queries read its LODs (planes search five levels of
// prefixes and answer the group queries; the other kinds search two).
class gfxSwarmLODNodes
{
public:
    std::vector<gfxSwarmLOD> lods;

    const gfxSwarmLOD* GetLOD(int32_t lod) const
    {
        return lod >= 0 && size_t(lod) < lods.size() ? &lods[size_t(lod)] : nullptr;
    }
};
