/*
 * Copies a skeleton instance's joint matrices into a private clone of a model's node transforms.
 * Build makes the clone and a node-to-joint table matched by name, Apply uses both for each pose,
 * and Clear releases them.
 */
#include "SL_ModelNodePose.h"

#include <cstring>

#include "Character/RG_SkeletonInstance.h"
#include "PM_Model.h"
#include "PM_ModelNodeStreams.h"

bool slModelNodePose::Build(const pmModel* model, const rgSkeletonPrototype& skeleton)
{
    // Frees the clone of an earlier Build, and leaves Apply with nothing to do if this one fails.
    Clear();
    const pmModelStream* nodes = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Transforms) : nullptr;
    if (nodes == nullptr)
        return false;
    const pmModelStream* names = pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames);
    m_stream = pmModelStream_Clone(nodes);
    if (m_stream == nullptr)
        return false;
    // Nodes without a matching joint keep this marker, so Apply leaves their cloned matrix alone.
    m_remap.assign(pmModelStream_GetNodexCount(nodes), slModelNodePose_NoJoint);
    for (uint32_t n = 0; n < m_remap.size() && names != nullptr; ++n)
    {
        const char* name = pmModelNodeNameStream_GetName(names, uint16_t(n));
        const int32_t joint = name != nullptr ? skeleton.FindJoint(name) : -1;
        if (joint >= 0)
            m_remap[n] = uint32_t(joint);
    }
    return true;
}

void slModelNodePose::Apply(const rgSkeletonInstance& instance)
{
    if (m_stream == nullptr)
        return;
    for (uint32_t n = 0; n < m_remap.size(); ++n)
    {
        // The instance may have fewer joints than the skeleton given to Build.
        if (m_remap[n] == slModelNodePose_NoJoint || m_remap[n] >= instance.GetJointCount())
            continue;
        if (float* matrix = pmModelTransformStream_GetMatrix(m_stream, uint16_t(n)))
            std::memcpy(matrix, &instance.GetLocalMatrix(m_remap[n]), sizeof(maMatrix4x4));
    }
}

void slModelNodePose::Clear()
{
    if (m_stream != nullptr)
        pmModelStream_Destroy(m_stream);
    m_stream = nullptr;
    m_remap.clear();
}
