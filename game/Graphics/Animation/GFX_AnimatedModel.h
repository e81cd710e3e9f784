// Animated models: a few copies of one skinned model, each at its own world matrix and its own
// point of one or two animations. The model streams in asynchronously; every queued copy is
// evaluated into its own bone palette once a frame and drawn through the model command stream
// with its palette uploaded before each geometry batch. An animation set holds a skeleton and
// its animations so that several models of one kind (the crews of different aircraft) share them.
#pragma once

#include <cstdint>
#include <vector>

#include "Character/RG_SkeletonInstance.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "SL_ModelNodePose.h"

struct pmAsyncModel;
struct pmModel;
struct pmModelStream;
class gfxAnimatedModel;

// Returns 1 to draw the slot.
typedef int32_t (*gfxAnimatedModelDrawCallback)(gfxAnimatedModel* model, uint32_t slot, uint32_t user);

// The palette capacity of the bone array symbol, in float4.
constexpr int32_t gfxAnimatedModel_BoneArraySize = 144;
constexpr uint32_t gfxAnimatedModel_NoJoint = slModelNodePose_NoJoint;

// Animations loaded through the cache, each with its player on one instance.
class gfxAnimationList
{
public:
    ~gfxAnimationList();
    // The new animation's index; fatal "Failed to read animation %s\n" (and 0) when it cannot be read.
    uint32_t Add(const char* path, rgSkeletonInstance* instance);
    float GetDuration(uint32_t index) const;
    uint32_t GetCount() const { return uint32_t(m_animations.size()); }
    rgAnimationPlayer* GetPlayer(uint32_t index) const { return m_players[index]; }

private:
    std::vector<rgAnimation*> m_animations;
    std::vector<rgAnimationPlayer*> m_players;
};

// While it lives, shaders load from the skinning folder of the game data ("gdata/shaders/skinning");
// the previous shader load root comes back with its end.
class gfxSkinningShaderRoot
{
public:
    gfxSkinningShaderRoot();
    ~gfxSkinningShaderRoot();
    gfxSkinningShaderRoot(const gfxSkinningShaderRoot&) = delete;
    gfxSkinningShaderRoot& operator=(const gfxSkinningShaderRoot&) = delete;

private:
    int32_t m_slot;
    int32_t m_previousRoot;
};

// A skeleton read by path with its instance and pose (fatal "Failed to read skeleton %s\n").
struct gfxSkeletonRig
{
    explicit gfxSkeletonRig(const char* path);
    ~gfxSkeletonRig();
    gfxSkeletonRig(const gfxSkeletonRig&) = delete;
    gfxSkeletonRig& operator=(const gfxSkeletonRig&) = delete;

    rgSkeletonPrototype* m_skeleton = nullptr;
    rgSkeletonInstance* m_instance = nullptr;
    rgPose* m_pose = nullptr;
};

class gfxAnimationSet
{
public:
    explicit gfxAnimationSet(const char* skeletonPath);
    uint32_t AddAnimation(const char* path) { return m_animations.Add(path, m_rig.m_instance); }
    float GetAnimationDuration(uint32_t index) const { return m_animations.GetDuration(index); }

    gfxSkeletonRig m_rig;
    gfxAnimationList m_animations;
};

struct gfxAnimatedModelInstance
{
    maMatrix4x4 m_world;
    uint32_t m_animation;
    float m_time;
    uint32_t m_secondAnimation;
    float m_secondTime;
    float m_blend;
    gfxAnimatedModelDrawCallback m_callback;
    uint32_t m_user;
    std::vector<maVector4D> m_palette;
};

class gfxAnimatedModel
{
public:
    gfxAnimatedModel(uint32_t capacity, const char* modelPath, const char* skeletonPath, bool skinnedOnly);
    gfxAnimatedModel(uint32_t capacity, const char* modelPath, gfxAnimationSet* set, bool skinnedOnly);
    ~gfxAnimatedModel();
    gfxAnimatedModel(const gfxAnimatedModel&) = delete;
    gfxAnimatedModel& operator=(const gfxAnimatedModel&) = delete;

    uint32_t AddAnimation(const char* path);
    // True while the model is still being read.
    bool UpdateStreaming();
    void ClearQueue() { m_queued = 0; }
    void Queue(const maMatrix4x4& world, uint32_t animation, float time, gfxAnimatedModelDrawCallback callback,
               uint32_t user);
    void QueueBlended(const maMatrix4x4& world, uint32_t animation, float time, uint32_t second, float secondTime,
                      float blend, gfxAnimatedModelDrawCallback callback, uint32_t user);
    void Update();
    // Draws slots first to last - 1; nothing when the range is not inside the queue.
    void Render(uint32_t first, uint32_t last);
    void RenderAll() { Render(0, m_queued); }
    float GetAnimationDuration(uint32_t index) const { return Animations().GetDuration(index); }

    uint32_t GetQueuedCount() const { return m_queued; }
    const gfxAnimatedModelInstance& GetSlot(uint32_t slot) const { return m_slots[slot]; }
    pmModel* GetModel() const { return m_model; }
    rgSkeletonInstance* GetSkeletonInstance() const { return Rig().m_instance; }
    // The joint driving each model node (gfxAnimatedModel_NoJoint for none).
    const std::vector<uint32_t>& GetNodeMap() const { return m_nodePose.GetRemap(); }
    // The node matrices the copies are drawn with.
    pmModelStream* GetDrawNodeStream() const { return m_nodePose.GetStream(); }

private:
    void LoadModel(uint32_t capacity, const char* modelPath);
    const gfxSkeletonRig& Rig() const { return m_set != nullptr ? m_set->m_rig : *m_rig; }
    const gfxAnimationList& Animations() const { return m_set != nullptr ? m_set->m_animations : m_animations; }

    gfxSkeletonRig* m_rig = nullptr;  // own skeleton, instance and pose (none with a shared set)
    gfxAnimationSet* m_set = nullptr;
    gfxAnimationList m_animations;
    pmModel* m_model = nullptr;
    pmAsyncModel* m_load = nullptr;
    void* m_memory = nullptr;
    void* m_vramMemory = nullptr;
    std::vector<gfxAnimatedModelInstance> m_slots;
    uint32_t m_queued = 0;
    bool m_skinnedOnly;
    bool m_perNodePalette = false;
    slModelNodePose m_nodePose;
};

// The palette the bone-palette uploads send: the slot being drawn (null between draws).
const maVector4D* gfxAnimatedModel_GetCurrentPalette(uint32_t* count);
void gfxAnimatedModel_SetCurrentPalette(const maVector4D* palette, uint32_t count);
// The bone-palette uploads run before each geometry batch (material hooks): the whole palette,
// or the bones of the joints the bound keyed-list stream names for the current node. Both then
// apply the batch with the hook they replaced (set by Render).
int32_t gfxAnimatedModel_UploadWholePalette(uint32_t batch, void* material);
int32_t gfxAnimatedModel_UploadNodePalette(uint32_t batch, void* material);
// The id of the bone array shader symbol "g_rgBoneArray" (looked up once).
int32_t gfxAnimatedModel_GetBoneArraySymbol();
