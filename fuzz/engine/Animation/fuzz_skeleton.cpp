// Reads each input as a skeleton image: an image the fix-up accepts has every table, joint,
// child and name inside it with parents first, so evaluating a pose, building a palette,
// pairing mirrors, cloning and writing it back stay inside the data.

#include "Character/RG_SkeletonInstance.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void QuietSkeletonLog(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (crLog_SetOutputSink(QuietSkeletonLog), true);
    (void)quiet;
    if (size > (1u << 20))
        return 0;
    if (size == 0)
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    uint8_t* block = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 16) / 16 * 16));
    std::memcpy(block, copy.data(), size);
    rgSkeletonPrototype* prototype = rgSkeletonPrototype::FixUp(block, size);
    if (prototype == nullptr)
    {
        // A refused image is left as it was.
        if (std::memcmp(block, copy.data(), size) != 0)
            std::abort();
        std::free(block);
        return 0;
    }
    rgSkeletonInstance* instance = prototype->CreateInstance();
    rgPose pose(instance->GetJointCount());
    if (instance->GetJointCount() != 0)
        pose.m_rotations[0] = maQuaternion(0.5f, 0.5f, 0.5f, 0.5f);
    instance->ComputeMatrices(pose);
    instance->ComputeModelMatrices(pose);
    std::vector<maVector4D> palette(3 * size_t(instance->GetJointCount()) + 1);
    instance->BuildSkinningPalette(palette.data(), uint32_t(palette.size()));
    maMatrix4x4 m;
    for (uint32_t i = 0; i < instance->GetJointCount(); ++i)
        instance->ComputeJointModelMatrix(i, pose, &m);
    if (rgJoint* root = prototype->GetRoot())
        instance->ComputeSubtreeMatrices(0, root, pose);
    pose.Mirror(*instance);
    prototype->DestroyInstance(instance);
    if (prototype->GetJointCount() != 0)
        (void)prototype->FindJoint(prototype->GetJoint(prototype->GetJointCount() - 1)->GetName());
    prototype->PairMirrorJoints();
    prototype->ComputeModelBindMatrices();
    if (rgSkeletonPrototype* clone = prototype->Clone())
        clone->Destroy();
    prototype->PrepareForWrite(size, false);
    std::free(block);
    return 0;
}
