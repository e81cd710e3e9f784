/*
 * Builds, poses and draws one animated sub-model of a plane from model, skeleton and animation
 * images that the caller keeps in memory. Construction fixes up the images, clones the streams
 * that drawing changes and maps model nodes to skeleton joints by name. Resolve must succeed
 * before Draw does anything; Draw then poses the cloned transforms, binds the clones over the
 * model's own streams and runs the command stream with a material hook of its own. The hook reads
 * its shader from a file-level variable, which Draw sets and puts back around the run. Plane
 * actors reach all this through a services object that is registered once.
 */
#include "Graphics/Swarms/GFX_SwarmPlaneAnimatedModel.h"

#include <algorithm>
#include <cstring>

#include "Character/RG_SkeletonInstance.h"
#include "Character/RG_SkeletonPrototype.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Interpolation/RG_Animation.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// The shader that replaces the materials' own while a sub-model draws (null: their own).
pmShader* s_subModelShader = nullptr;

// Runs for the materials of the command stream while Draw has it installed. With a replacement
// shader, the material contributes its render state settings but not its shader.
int32_t BindSubModelMaterial(uint32_t batch, void* material)
{
    if (s_subModelShader == nullptr)
        return pmModelCommandStream_DefaultMaterialHook(batch, material);
    pmShader_SetCurrent(s_subModelShader);
    pmModelRenderStateStream_ApplySettings(static_cast<pmModelRenderState*>(material));
    return 1;
}
}  // namespace

gfxSwarmPlaneAnimatedModel::gfxSwarmPlaneAnimatedModel(const char* planeName, int32_t index, uint8_t* model,
                                                       size_t modelSize, uint8_t* skeleton, size_t skeletonRoom,
                                                       uint8_t* animation, size_t animationRoom)
{
    const char* name = planeName != nullptr ? planeName : "";
    m_model = model != nullptr && modelSize != 0 ? pmModel_LoadUnresolvedFromMemory(model, modelSize) : nullptr;
    m_skeleton = skeleton != nullptr ? rgSkeletonPrototype::FixUp(skeleton, skeletonRoom) : nullptr;
    m_animation = animation != nullptr ? rgAnimation::FixUp(animation, animationRoom) : nullptr;
    // The name and bind pose streams belong to the model: they are not destroyed separately, and
    // they are void once the model is gone.
    m_names = m_model != nullptr ? pmModel_GetStreamOfType(m_model, pmModelStreamType_NodeNames) : nullptr;
    m_bindPose = m_model != nullptr ? pmModel_GetStreamOfType(m_model, pmModelStreamType_Transforms) : nullptr;
    const pmModelStream* states =
        m_model != nullptr ? pmModel_GetStreamOfType(m_model, pmModelStreamType_RenderStates) : nullptr;
    // One missing part is enough to refuse the sub-model. The message names the first one found
    // missing; the last case covers the name, transform and render state streams.
    if (m_model == nullptr || m_skeleton == nullptr || m_animation == nullptr || m_names == nullptr ||
        m_bindPose == nullptr || states == nullptr)
    {
        crLog_Error("Plane %s: animated sub-model %d is unusable (%s); it is not drawn\n", name, index,
                    m_model == nullptr      ? "model"
                    : m_skeleton == nullptr ? "skeleton"
                    : m_animation == nullptr ? "animation"
                                             : "model streams");
        // Frees what was already built and nulls the pointers, which is what makes IsUsable false.
        Release();
        return;
    }
    // Posing writes into a clone, so the bind pose stays intact for the nodes that no joint
    // drives.
    m_pose = pmModelStream_Clone(m_bindPose);
    // Two sets, picked by Draw's depth argument: 0 for the normal pass and 1 for depth.
    m_materials[0] = pmModelStream_Clone(states);
    m_materials[1] = pmModelStream_Clone(states);
    m_depthShader = pmShader_Load(gfxSwarmActorPlane::GetShaderName(gfxSwarmActorPlane::Shader_Depth));
    // When the depth shader does not load, the second set keeps the materials' own shaders.
    if (m_depthShader != nullptr && m_materials[1] != nullptr)
        pmModelRenderStateStream_SetShaderOfAll(m_materials[1], m_depthShader);
    m_instance = new rgSkeletonInstance(m_skeleton);
    m_player = new rgAnimationPlayer(m_instance);
    m_player->SetAnimation(m_animation);
    // Pose asks for exactly the full duration at deployment 1, where a looping mode could wrap
    // round to the start.
    m_player->SetPlayMode(rgPlayMode_Clamp);
    // The smaller count, so that each index is valid in both the name and the transform stream.
    const uint32_t nodes = std::min(pmModelNodeNameStream_GetNodexCount(m_names),
                                    pmModelTransformStream_GetNodexCount(m_bindPose));
    m_boneOfNode.assign(nodes, gfxSwarmPlaneAnimatedModel_NoBone);
    // Stops short of 0xFFFF because that index is the marker for no bone and node indices are
    // passed as 16 bits.
    for (uint32_t n = 0; n < nodes && n < gfxSwarmPlaneAnimatedModel_NoBone; ++n)
    {
        const char* node = pmModelNodeNameStream_GetName(m_names, uint16_t(n));
        // The first joint whose name matches, ignoring case, wins: a node "Gear_L" takes joint 1
        // of "root", "gear_l". A node without a match keeps the no-bone marker.
        for (uint32_t j = 0; node != nullptr && j < m_skeleton->GetJointCount(); ++j)
            if (const rgJoint* joint = m_skeleton->GetJoint(j); joint != nullptr && crCStr_EqualNoCase(joint->GetName(), node))
            {
                m_boneOfNode[n] = uint16_t(j);
                break;
            }
    }
}

gfxSwarmPlaneAnimatedModel::~gfxSwarmPlaneAnimatedModel()
{
    Release();
}

void gfxSwarmPlaneAnimatedModel::Release()
{
    // The player was built on the skeleton instance, so it goes first.
    delete m_player;
    m_player = nullptr;
    delete m_instance;
    m_instance = nullptr;
    // The second material set refers to the depth shader, so both sets are destroyed before the
    // shader is.
    for (pmModelStream*& clone : m_materials)
    {
        if (clone != nullptr)
            pmModelStream_Destroy(clone);
        clone = nullptr;
    }
    if (m_pose != nullptr)
        pmModelStream_Destroy(m_pose);
    m_pose = nullptr;
    if (m_depthShader != nullptr)
        pmShader_Destroy(m_depthShader);
    m_depthShader = nullptr;
    if (m_model != nullptr)
        pmModel_Destroy(m_model);
    m_model = nullptr;
    m_names = nullptr;
    m_bindPose = nullptr;
    // The skeleton and the animation lie in the caller's chunk.
    m_skeleton = nullptr;
    m_animation = nullptr;
    m_boneOfNode.clear();
}

float gfxSwarmPlaneAnimatedModel::GetAnimationLength() const
{
    return m_animation != nullptr ? m_animation->GetDuration() : 0.0f;
}

bool gfxSwarmPlaneAnimatedModel::Resolve()
{
    // Success is remembered; after a failure the next call tries again.
    if (!m_resolved && m_model != nullptr)
        m_resolved = pmModel_Resolve(m_model);
    return m_resolved;
}

void gfxSwarmPlaneAnimatedModel::Pose(float deployment)
{
    if (!IsUsable() || m_pose == nullptr)
        return;
    // Values outside the range count as its ends. For a 4 second animation, 0.25 samples at 1
    // second and 1.7 samples at 4.
    const float v = std::clamp(deployment, 0.0f, 1.0f);
    m_player->SetTime(v * m_animation->GetDuration());
    // The order matters: sampling uses the time just set, and the local matrices are computed from
    // the sampled pose.
    m_player->Sample();
    m_instance->ComputeLocalMatrices(*m_player->GetPose());
    // Rewrites unmapped nodes as well, so no node depends on an earlier pose.
    for (uint32_t n = 0; n < m_boneOfNode.size(); ++n)
    {
        float* target = pmModelTransformStream_GetMatrix(m_pose, uint16_t(n));
        if (target == nullptr)
            continue;
        if (m_boneOfNode[n] != gfxSwarmPlaneAnimatedModel_NoBone && m_boneOfNode[n] < m_instance->GetJointCount())
            std::memcpy(target, &m_instance->GetLocalMatrix(m_boneOfNode[n]), sizeof(maMatrix4x4));
        else
            std::memcpy(target, pmModelTransformStream_GetMatrix(m_bindPose, uint16_t(n)), sizeof(maMatrix4x4));
    }
}

maMatrix4x4 gfxSwarmPlaneAnimatedModel::GetNodeMatrix(uint32_t node) const
{
    // Before the first Pose this returns the bind pose, because the posed stream starts as its
    // clone.
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    const float* source = m_pose != nullptr && node < m_boneOfNode.size()
                              ? pmModelTransformStream_GetMatrix(m_pose, uint16_t(node))
                              : nullptr;
    if (source != nullptr)
        std::memcpy(&matrix, source, sizeof(matrix));
    return matrix;
}

bool gfxSwarmPlaneAnimatedModel::Draw(float deployment, pmShader* shader, bool depth)
{
    if (!IsUsable() || m_pose == nullptr)
        return false;
    const pmModelStream* commands = pmModel_GetStreamOfType(m_model, pmModelStreamType_Command);
    pmModelStream* materials = m_materials[depth ? 1 : 0];
    // Tested before any global state is touched, so a refused draw leaves the hook and the shader
    // alone.
    if (!m_resolved || commands == nullptr || materials == nullptr)
        return false;
    Pose(deployment);
    // The previous shader and hook are put back after the run, so that models drawn later do not
    // pick up this sub-model's. No return may come between here and there.
    pmShader* const previousShader = s_subModelShader;
    const pmModelMaterialHook previousHook = pmModelCommandStream_GetMaterialHook();
    s_subModelShader = shader;
    pmModelCommandStream_SetMaterialHook(BindSubModelMaterial);
    // The model's own streams are bound first and the clones after them; the other way round, the
    // unposed transforms and original materials would take their place.
    pmModel_BindStreams(m_model);
    pmModelStream_Bind(m_pose);
    pmModelStream_Bind(materials);
    pmModelCommandStream_Execute(commands);
    pmModelCommandStream_SetMaterialHook(previousHook);
    s_subModelShader = previousShader;
    return true;
}

namespace
{
class gfxSwarmPlaneAnimatedModelServicesImpl : public gfxSwarmPlaneAnimatedModelServices
{
public:
    // Gives back a usable sub-model or null, so the caller needs no further check. The caller owns
    // the result and returns it through Destroy.
    gfxSwarmPlaneAnimatedModel* Create(const char* planeName, int32_t index, uint8_t* model, size_t modelSize,
                                       uint8_t* skeleton, size_t skeletonRoom, uint8_t* animation,
                                       size_t animationRoom) override
    {
        auto* built = new gfxSwarmPlaneAnimatedModel(planeName, index, model, modelSize, skeleton, skeletonRoom,
                                                     animation, animationRoom);
        if (built->IsUsable())
            return built;
        delete built;
        return nullptr;
    }
    bool Resolve(gfxSwarmPlaneAnimatedModel* model) override { return model != nullptr && model->Resolve(); }
    void Destroy(gfxSwarmPlaneAnimatedModel* model) override { delete model; }
};
// Registered by address, so it has static storage and outlives the plane types that use it.
gfxSwarmPlaneAnimatedModelServicesImpl s_subModelServices;
}  // namespace

void gfxSwarmPlaneAnimatedModel_InstallServices()
{
    gfxSwarmPlane_SetAnimatedModelServices(&s_subModelServices);
}
