/*
 * Resolves the node names of a chunk specification against a plane actor. Bind drops the earlier
 * node array, builds one entry per name in the same order, and normalises both dangle axes in
 * place, so it can be called again for another actor.
 */
#include "Collision/CN_PlaneChunkSpec.h"

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Tracing/CR_Log.h"

namespace
{
// Unit length in place; (1, 0, 0) when too short to have a direction.
void cnPlaneChunkSpec_NormaliseAxis(maVector3D* axis)
{
    const float length = maVector3D::Length(*axis);
    // Guards the division: a zero or nearly zero axis would give infinite or meaningless
    // components.
    if (length > 1.1920929e-7f)
        maVector3D::Scale(axis, 1.0f / length, *axis);
    else
        *axis = maVector3D(1.0f, 0.0f, 0.0f);
}
}  // namespace

void cnPlaneChunkSpec::Bind(gfxSwarmActorPlane* actor)
{
    m_actor = actor;
    FreeChunkNodes();
    if (!ChunkNodeNames.empty())
    {
        m_chunkNodes = new cnPlaneChunkNode[ChunkNodeNames.size()];
        m_chunkNodeCount = int32_t(ChunkNodeNames.size());
        for (size_t i = 0; i < ChunkNodeNames.size(); ++i)
        {
            cnPlaneChunkNode& entry = m_chunkNodes[i];
            const char* nodeName = ChunkNodeNames[i].c_str();
            for (int32_t lod = 0; lod < cnPlaneChunkNode::LodCount; ++lod)
            {
                const uint32_t node =
                    actor != nullptr ? actor->GetRenderNodeIndex(0, lod, nodeName) : gfxSwarmNode_None;
                // The "none" value becomes -1, which lets the check below test for a negative
                // index.
                entry.lodNodes[lod] = node == gfxSwarmNode_None ? int16_t(-1) : int16_t(node);
            }
            entry.matrix = maMatrix4x4_Identity;
            // Only level 0 is required; absent nodes in the other levels stay -1 without a
            // message. A null actor leaves every index at -1 and so ends here, which is why the
            // other branch can use actor unchecked.
            if (entry.lodNodes[0] < 0)
            {
                crLog_Error("[%s] Failed to find node [%s] for ChunkNode [%s] in LOD [%d]",
                            actor != nullptr ? actor->GetName() : "NOT A gfxSwarmActorPlane!", nodeName, GetName(), 0);
            }
            else
            {
                entry.matrix = actor->GetNodeMatrix(0, 0, uint32_t(entry.lodNodes[0]));
            }
            // The node's point seen from the chunk's centre of mass.
            entry.matrix.m[3][0] -= CentreOfMass.x;
            // Only the translation row moves; a missing node ends up as the identity shifted by
            // -CentreOfMass.
            entry.matrix.m[3][1] -= CentreOfMass.y;
            entry.matrix.m[3][2] -= CentreOfMass.z;
        }
    }
    cnPlaneChunkSpec_NormaliseAxis(&DangleAxisOfRotation);
    cnPlaneChunkSpec_NormaliseAxis(&DangleAxisOfRotationSecondary);
}
