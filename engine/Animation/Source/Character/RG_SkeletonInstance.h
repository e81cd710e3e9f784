// Skeleton instances and poses: a pose (one rotation and one translation per joint) becomes
// local and model-space joint matrices, and those the skinning palette (three float4 per joint).
#pragma once

#include <cstdint>
#include <vector>

#include "Character/RG_SkeletonPrototype.h"
#include "Maths/MA_Quaternion.h"

class rgSkeletonInstance;

class rgPose
{
public:
    explicit rgPose(uint32_t jointCount);
    void Reset();
    void CopyFrom(const rgPose& other);
    // Mirrors across the plane y = 0: partners exchange, unpaired joints are reflected.
    void Mirror(const rgSkeletonInstance& instance);
    uint32_t GetJointCount() const { return uint32_t(m_rotations.size()); }

    std::vector<maQuaternion> m_rotations;
    std::vector<maVector3D> m_translations;
    float m_weight = 1.0f;
};

void rgPose_Blend(rgPose* out, const rgPose& a, const rgPose& b, float t);
void rgPose_Add(rgPose* out, const rgPose& a, const rgPose& b);
float rgPose_Distance(const rgPose& a, const rgPose& b);
maQuaternion* maQuaternion_Difference(maQuaternion* out, const maQuaternion& a, const maQuaternion& b);

// Axis-aligned box: minimum x, y, z then maximum x, y, z.
struct rgJointBounds
{
    float m_min[3];
    float m_max[3];
};

class rgSkeletonInstance
{
public:
    explicit rgSkeletonInstance(rgSkeletonPrototype* prototype);

    rgSkeletonPrototype* GetPrototype() const { return m_prototype; }
    uint32_t GetJointCount() const { return m_prototype->GetJointCount(); }
    rgJoint* GetJoint(uint32_t position) const { return m_prototype->GetJoint(position); }
    const maMatrix4x4* GetModelBindMatrix(uint32_t position) const;
    const maMatrix4x4* GetInverseModelBindMatrix(uint32_t position) const;

    void ComputeLocalMatrix(uint32_t joint, const rgPose& pose, maMatrix4x4* out) const;
    void ComputeLocalMatrices(const rgPose& pose);
    void ComputeMatrices(const rgPose& pose);
    void ComputeModelMatrices(const rgPose& pose);
    void ComputeSubtreeMatrices(uint32_t parentIndex, const rgJoint* joint, const rgPose& pose);
    void ComputeJointModelMatrix(uint32_t joint, const rgPose& pose, maMatrix4x4* out) const;
    // Three float4 per joint in table order, as many joints as capacity (in float4) holds.
    void BuildSkinningPalette(maVector4D* out, uint32_t capacity) const;
    rgJointBounds GetJointBounds(const maMatrix4x4& transform, uint32_t excludedCount, const int32_t* excluded,
                                 float radius) const;

    const maMatrix4x4& GetLocalMatrix(uint32_t joint) const { return m_local[joint]; }
    const maMatrix4x4& GetModelMatrix(uint32_t position) const { return m_model[position]; }

private:
    rgSkeletonPrototype* m_prototype;
    std::vector<maMatrix4x4> m_local;
    std::vector<maMatrix4x4> m_model;
};
