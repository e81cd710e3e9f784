#pragma once
// Scenes of box actors and a synchronous run of the scene's job stage, for the scene tests and
// benchmarks.

#include "Job/JOB_Batch.h"
#include "Maths/MA_Quaternion.h"
#include "PHY_Scene.h"

#include <cstdint>
#include <vector>

inline phyActor* phyTest_AddBox(phyScene& scene, const maVector3D& position, const maVector3D& extents, float mass,
                                uint32_t flags = 0)
{
    phyShapeBox::Descriptor box;
    box.extents = extents;
    phyBodyProperties properties;
    properties.flags = flags;
    phyActorDesc desc;
    desc.transform.m[3][0] = position.x;
    desc.transform.m[3][1] = position.y;
    desc.transform.m[3][2] = position.z;
    desc.shape = &box;
    desc.body = &properties;
    phyActor* actor = scene.AddActor(desc);
    if (actor != nullptr && mass > 0.0f)
        actor->body.SetMass(mass);
    else if (actor != nullptr)
        actor->body.SetMass(0.0f); // immovable: no inverse mass, no inverse inertia
    return actor;
}

// Runs every job of the batch's lists in order on this thread, as the workers would.
inline void phyTest_RunBatchInline(JobBatch& batch) { JobBatch_RunInline(batch); }

// The nodes reachable from the tree's root.
inline std::vector<uint16_t> phyTest_LinkedNodes(const utlAlignedBoxTree* tree)
{
    std::vector<uint16_t> out;
    std::vector<uint16_t> stack;
    if (tree->root != utlAlignedBoxTree_None)
        stack.push_back(tree->root);
    while (!stack.empty())
    {
        const uint16_t n = stack.back();
        stack.pop_back();
        out.push_back(n);
        const utlAlignedBoxTreeNode& node = tree->nodes[n];
        for (uint16_t c : {node.below, node.overlapping, node.above})
            if (c != utlAlignedBoxTree_None)
                stack.push_back(c);
    }
    return out;
}
