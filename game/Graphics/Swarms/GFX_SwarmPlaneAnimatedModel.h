#pragma once
// A plane's animated sub-model (landing gear, bomb-bay doors): a skinned model of the low chunk
// with its skeleton and one animation, fixed up in place. Drawing it at a deployment value v
// plays the animation to v x its length, copies each mapped bone's matrix into its node (nodes map
// to the skeleton's joints by name) and draws the model through its own clones of the bind pose
// and the materials (the second set bound to the depth shader for the shadow buffers).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"

class rgAnimation;
class rgAnimationPlayer;
class rgSkeletonInstance;
class rgSkeletonPrototype;
struct pmModel;
struct pmModelStream;
struct pmShader;

constexpr uint16_t gfxSwarmPlaneAnimatedModel_NoBone = 0xFFFF;

class gfxSwarmPlaneAnimatedModel
{
public:
    // The images stay the caller's (they are fixed up where they lie). IsUsable is false, with an
    // error naming the plane, when the model, the skeleton or the animation is refused.
    gfxSwarmPlaneAnimatedModel(const char* planeName, int32_t index, uint8_t* model, size_t modelSize,
                               uint8_t* skeleton, size_t skeletonRoom, uint8_t* animation, size_t animationRoom);
    ~gfxSwarmPlaneAnimatedModel();
    gfxSwarmPlaneAnimatedModel(const gfxSwarmPlaneAnimatedModel&) = delete;
    gfxSwarmPlaneAnimatedModel& operator=(const gfxSwarmPlaneAnimatedModel&) = delete;

    bool IsUsable() const { return m_model != nullptr && m_instance != nullptr && m_player != nullptr; }
    pmModel* GetModel() const { return m_model; }
    uint32_t GetNodeCount() const { return uint32_t(m_boneOfNode.size()); }
    // The joint a node follows, gfxSwarmPlaneAnimatedModel_NoBone for none.
    uint16_t GetBoneOfNode(uint32_t node) const
    {
        return node < m_boneOfNode.size() ? m_boneOfNode[node] : gfxSwarmPlaneAnimatedModel_NoBone;
    }
    float GetAnimationLength() const;
    // The model's device resources, made once; false when they cannot be.
    bool Resolve();

    // The pose at deployment v (clamped to 0..1): the node matrices of the bind-pose clone.
    void Pose(float deployment);
    // The node's matrix relative to its parent as last posed; identity out of range.
    maMatrix4x4 GetNodeMatrix(uint32_t node) const;
    // Poses and draws the model under the current matrix; shader replaces the materials' shaders
    // (null keeps them); depth takes the depth materials. False when nothing could be drawn (also
    // before Resolve).
    bool Draw(float deployment, pmShader* shader, bool depth);

private:
    void Release();

    pmModel* m_model = nullptr;
    bool m_resolved = false;
    rgSkeletonPrototype* m_skeleton = nullptr;
    rgAnimation* m_animation = nullptr;
    const pmModelStream* m_names = nullptr;
    const pmModelStream* m_bindPose = nullptr;
    pmModelStream* m_pose = nullptr;
    pmModelStream* m_materials[2] = {nullptr, nullptr};
    pmShader* m_depthShader = nullptr;
    rgSkeletonInstance* m_instance = nullptr;
    rgAnimationPlayer* m_player = nullptr;
    std::vector<uint16_t> m_boneOfNode;
};

// Installs the plane actors' sub-model services (once; they stay): plane types that load from then
// on build their sub-models.
void gfxSwarmPlaneAnimatedModel_InstallServices();
