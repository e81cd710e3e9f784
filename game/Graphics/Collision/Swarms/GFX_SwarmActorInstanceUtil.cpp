/*
 * Answers node questions about one level of detail from its plain tables: a node's index by name,
 * its model-space bind matrix and the entries of a group. A failed lookup gives
 * gfxSwarmLOD_NoNode, or the identity for a matrix. The gfxSwarmActorBase methods at the end
 * ignore their arguments and serve actor types that do not override them.
 */
#include "Graphics/Collision/Swarms/GFX_SwarmActorInstanceUtil.h"

#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
uint16_t gfxSwarmLOD_FindExact(const gfxSwarmLOD& lod, const std::string& name)
{
    // The second bound keeps a found index from ever equalling gfxSwarmLOD_NoNode.
    for (size_t i = 0; i < lod.nodeNames.size() && i < gfxSwarmLOD_NoNode; ++i)
    {
        if (crCStr_EqualNoCase(lod.nodeNames[i].c_str(), name.c_str()))
            return uint16_t(i);
    }
    return gfxSwarmLOD_NoNode;
}
}  // namespace

// With levels 2, "cabin" is tried as cabin, L0_cabin, L1_cabin, cL0_abin and cL1_abin. Only a
// small c starts the last round, though the comparison itself ignores case.
uint16_t gfxSwarmLOD_FindNode(const gfxSwarmLOD& lod, const char* name, int32_t levels)
{
    if (name == nullptr)
        return gfxSwarmLOD_NoNode;
    const std::string text(name);
    uint16_t node = gfxSwarmLOD_FindExact(lod, text);
    for (int32_t level = 0; level < levels && node == gfxSwarmLOD_NoNode; ++level)
        node = gfxSwarmLOD_FindExact(lod, "L" + std::to_string(level) + "_" + text);
    if (node == gfxSwarmLOD_NoNode && (text[0] == 'c'))
    {
        for (int32_t level = 0; level < levels && node == gfxSwarmLOD_NoNode; ++level)
            node = gfxSwarmLOD_FindExact(lod, "cL" + std::to_string(level) + "_" + text.substr(1));
    }
    return node;
}

void gfxSwarmLOD_DumpNodes(const gfxSwarmLOD& lod)
{
    for (size_t i = 0; i < lod.nodeNames.size(); ++i)
        crLog_Warning("  node %d parent %d %s\n", int32_t(i),
                      i < lod.parents.size() && lod.parents[i] != gfxSwarmLOD_NoNode ? int32_t(lod.parents[i]) : -1,
                      lod.nodeNames[i].c_str());
}

maMatrix4x4 gfxSwarmLOD_GetNodeBindTransform(const gfxSwarmLOD& lod, uint16_t node)
{
    maMatrix4x4 transform = maMatrix4x4_Identity;
    if (node >= lod.bindMatrices.size())
        return transform;
    transform = lod.bindMatrices[node];
    // A parent chain longer than the node count is a cycle: stop there.
    size_t steps = 0;
    for (uint16_t parent = node < lod.parents.size() ? lod.parents[node] : gfxSwarmLOD_NoNode;
         parent < lod.bindMatrices.size() && steps < lod.bindMatrices.size();
         parent = parent < lod.parents.size() ? lod.parents[parent] : gfxSwarmLOD_NoNode, ++steps)
    {
        maMatrix4x4 composed;
        // The parent goes on the left, so the matrix gathered so far is carried into the parent's
        // space.
        maMatrix4x4_Multiply(&composed, lod.bindMatrices[parent], transform);
        transform = composed;
    }
    return transform;
}

uint16_t gfxSwarmLOD_GetGroupNode(const std::vector<uint16_t>& table, int32_t groupCount, uint32_t group,
                                  uint32_t position)
{
    // Behind the offsets the table holds counts and node indices, which would be read as offsets
    // if a group number ran past the last group.
    if (groupCount >= 0 && group >= uint32_t(groupCount))
        return gfxSwarmLOD_NoNode;
    if (group >= table.size())
        return gfxSwarmLOD_NoNode;
    if (table[group] % 2 != 0)
        return gfxSwarmLOD_NoNode;
    // Halving turns the byte offset into an index of 16-bit entries. In the table 4, 10, 2, 7, 8,
    // 1, 9 group 0 starts at entry 2 with count 2, so position 1 reads entry 4 and gives node 8.
    const size_t start = table[group] / 2u;
    if (start >= table.size() || position >= table[start] || start + 1 + position >= table.size())
        return gfxSwarmLOD_NoNode;
    return table[start + 1 + position];
}

uint16_t gfxSwarmActorBase::FindNode(const char*, int32_t)
{
    crLog_Fatal("Not yet implemented\n");
    return gfxSwarmLOD_NoNode;
}

maMatrix4x4 gfxSwarmActorBase::GetNodeBindTransform(uint16_t, int32_t)
{
    crLog_Fatal("Not yet implemented\n");
    return maMatrix4x4_Identity;
}

uint16_t gfxSwarmActorBase::GetGroupNode(uint32_t, uint32_t, int32_t)
{
    crLog_Fatal("Not yet implemented\n");
    return gfxSwarmLOD_NoNode;
}

uint16_t gfxSwarmActorBase::GetGroupNodeChecked(uint32_t, uint32_t, int32_t)
{
    crLog_Fatal("Not yet implemented\n");
    return gfxSwarmLOD_NoNode;
}
