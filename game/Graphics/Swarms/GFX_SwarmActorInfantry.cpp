/*
 * Loads the models, textures and animations of an infantry actor, poses its animation phases and
 * draws its soldiers and parachutes. Soldiers share poses: each phase of an animation set has one
 * player, one renderer per LOD and one copy of the joint matrices, and every soldier in that phase
 * is drawn from them. The store moves the soldiers and holds a pointer to the models object as its
 * poser, while Draw reads the store without changing it. The free functions at the end run the
 * update and the drawing over all registered infantry actors, and hold the global drawing switch
 * and detail setting.
 */
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Character/RG_SkeletonInstance.h"
#include "Character/RG_SkeletonPrototype.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Swarms/GFX_SwarmActorLittlePersonProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Interpolation/RG_Animation.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelNodeStreams.h"
#include "PM_RenderState.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_ModelRenderer.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

gfxSwarmInfantryLOD::~gfxSwarmInfantryLOD()
{
    // The flag stream is this LOD's own clone, so it is destroyed here, separately from the model
    // it was copied from.
    if (soldierFlags != nullptr)
        pmModelStream_Destroy(soldierFlags);
}

gfxSwarmInfantryPhaseDraw::gfxSwarmInfantryPhaseDraw() = default;
gfxSwarmInfantryPhaseDraw::~gfxSwarmInfantryPhaseDraw() = default;
gfxSwarmInfantryPhaseDraw::gfxSwarmInfantryPhaseDraw(gfxSwarmInfantryPhaseDraw&&) noexcept = default;
gfxSwarmInfantryPhaseDraw& gfxSwarmInfantryPhaseDraw::operator=(gfxSwarmInfantryPhaseDraw&&) noexcept = default;

void gfxSwarmInfantryLOD::Load(pmModel* source, int32_t lodNumber, const std::vector<std::string>& helmetNodeNames,
                               const rgSkeletonPrototype* skeleton, int32_t textureVariants)
{
    number = lodNumber;
    textureVariantCount = textureVariants;
    if (source != nullptr)
    {
        TakeModel(source);
        // ApplyNodeFlags rewrites these flags for every soldier drawn, so it works on a clone and
        // the model's own node flags stay as loaded.
        if (const pmModelStream* flags = pmModel_GetStreamOfType(source, pmModelStreamType_NodeFlags))
            soldierFlags = pmModelStream_Clone(flags);
    }
    gunNode = FindNodeByName("gun");
    helmetNodes.clear();
    // One entry is added per name, found or not, so that a position in helmetNodes stays equal to
    // the soldier's helmetType.
    for (const std::string& helmet : helmetNodeNames)
        helmetNodes.push_back(FindNodeByName(helmet.c_str()));
    weaponPoint = gfxSwarmInfantryWeaponPoint();
    // A model without locators keeps the default weapon point set just above.
    if (locators.empty())
        return;
    // The locators lie in node order: the last one is the last item of the last node with items.
    const uint16_t node = locators.back().node;
    // Counts the locators on that last node; the last one's ordinal is the count less one. With
    // locators on nodes 2, 5, 5 the weapon point is node 5, item 1.
    int32_t item = 0;
    for (const gfxSwarmShipLocator& locator : locators)
        if (locator.node == node)
            ++item;
    const int32_t bone = skeleton != nullptr ? skeleton->FindJoint(nodeNames[node].c_str()) : -1;
    // If no joint has the node's name, or there is no skeleton, the point hangs on joint 0.
    weaponPoint = {node, item - 1, bone >= 0 ? bone : 0};
}

gfxSwarmInfantryModels::gfxSwarmInfantryModels(const char* prefix, const char* name,
                                               const gfxSwarmActorLittlePersonProperties* properties,
                                               gfxSwarmInfantryStore& store)
{
    const gfxSwarmActorLittlePersonProperties defaults;
    // Without a properties record the defaults of a fresh one apply, so the rest of the
    // constructor needs no null checks.
    const gfxSwarmActorLittlePersonProperties& record = properties != nullptr ? *properties : defaults;
    const std::string actor = std::string(prefix != nullptr ? prefix : "") + (name != nullptr ? name : "");

    // Variant 0 is a null texture, so the renderer gets no replacement for it. The named variants
    // follow from 1, which makes the variant count one more than the number of names.
    textures.push_back(nullptr);
    for (const crString& variant : record.TextureVariantNames)
        textures.push_back(pmTexture_Load((std::string(variant.c_str()) + "_D").c_str()));

    rig = std::make_unique<gfxSkeletonRig>((actor + ".rgs.w32").c_str());

    std::vector<std::string> helmets;
    for (const crString& helmet : record.HelmetNodes)
        helmets.emplace_back(helmet.c_str());
    {
        // The soldiers' skinning shaders; the parachutes keep the common ones.
        const gfxSkinningShaderRoot skinningShaders;
        for (int32_t i = 0; i < std::max(record.NumLODs, 0); ++i)
        {
            auto lod = std::make_unique<gfxSwarmInfantryLOD>();
            lod->Load(pmModel_Load((actor + "_" + std::to_string(i) + ".msf.w32").c_str(), false), i, helmets,
                      rig->m_skeleton, int32_t(textures.size()));
            lods.push_back(std::move(lod));
        }
    }

    animations.assign(size_t(gfxSwarmInfantry_AnimationSetCount), nullptr);
    // The last set is left without an animation. Its phases therefore get no player and keep the
    // bind pose, which GetWeaponPointTransform uses as its fallback. A file that fails to load is
    // logged, and its set then also stays in the bind pose.
    for (int32_t set = 0; set + 1 < gfxSwarmInfantry_AnimationSetCount; ++set)
    {
        const std::string file = actor + "_" + gfxSwarmInfantry_GetAnimationDescription(set)->name + ".rga.w32";
        animations[size_t(set)] = rgAnimation::Load(file.c_str());
        if (animations[size_t(set)] == nullptr)
            crLog_Error("Failed to read animation %s\n", file.c_str());
    }

    for (int32_t i = 0; i < ParachuteCount; ++i)
        parachutes[i] = pmModel_Load((std::string(prefix != nullptr ? prefix : "") + "parachute_" + std::to_string(i) +
                                      ".msf.w32").c_str(),
                                     false);

    // The store needs the LOD, variant and duration data from the files. It is handed over before
    // the loop below walks the store's animation phases.
    store.lodCount = GetLodCount();
    store.lodThresholds.assign(record.LodThresholds.begin(), record.LodThresholds.end());
    store.SetVariantCount(int32_t(textures.size()));
    for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
        if (animations[size_t(set)] != nullptr)
            store.SetAnimationDuration(set, animations[size_t(set)]->GetDuration());

    // A player and a renderer per LOD for every phase, all in the bind pose; fixed poses at once.
    phaseDraws.resize(size_t(gfxSwarmInfantry_AnimationSetCount));
    for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
    {
        gfxSwarmInfantryAnimationSet& animationSet = store.GetAnimationSet(set);
        phaseDraws[size_t(set)].resize(animationSet.phases.size());
        for (gfxSwarmInfantryAnimationPhase& phase : animationSet.phases)
        {
            // Draws are looked up by phase.index, here and in PosePhase and Draw, so each index
            // must be below the number of phases in its set.
            gfxSwarmInfantryPhaseDraw& draw = phaseDraws[size_t(set)][size_t(phase.index)];
            if (animations[size_t(set)] != nullptr && rig->m_instance != nullptr)
            {
                draw.player = std::make_unique<rgAnimationPlayer>(rig->m_instance, animations[size_t(set)]);
                draw.player->SetPlayMode(animationSet.row->playMode == gfxSwarmInfantryPlay_Loop ? rgPlayMode_Loop
                                                                                                 : rgPlayMode_Clamp);
            }
            for (const std::unique_ptr<gfxSwarmInfantryLOD>& lod : lods)
            {
                std::unique_ptr<slShaderSkinnedModelRenderer> renderer;
                if (lod->model != nullptr && rig->m_instance != nullptr)
                {
                    renderer = std::make_unique<slShaderSkinnedModelRenderer>(rig->m_instance);
                    renderer->SetModel(lod->model);
                }
                // A null renderer is stored for a LOD without a model, so that the position in
                // renderers stays equal to the LOD number.
                draw.renderers.push_back(std::move(renderer));
            }
            // Every draw gets joint matrices and bone arrays right away, so a phase that is never
            // sampled still has a complete pose to draw.
            PoseBind(draw);
            if (animationSet.row->playMode == gfxSwarmInfantryPlay_Pose)
                PosePhase(set, phase);
        }
    }
    owner = &store;
    // The store keeps a raw pointer to this object, so it is registered last, when all draws
    // exist, and the destructor takes it back.
    store.SetPoser(this);
}

// All phases share the one skeleton instance of the rig as a work area. The next call to
// ComputeMatrices overwrites its matrices, so the bone arrays and joint matrices must be copied
// out here before another phase is posed.
void gfxSwarmInfantryModels::TakePose(gfxSwarmInfantryPhaseDraw& draw, const rgPose& pose) const
{
    rgSkeletonInstance* instance = rig->m_instance;
    instance->ComputeMatrices(pose);
    for (const std::unique_ptr<slShaderSkinnedModelRenderer>& renderer : draw.renderers)
        if (renderer != nullptr)
            renderer->UpdateBoneArray(instance);
    draw.joints.resize(instance->GetJointCount());
    for (uint32_t joint = 0; joint < instance->GetJointCount(); ++joint)
        draw.joints[joint] = instance->GetModelMatrix(joint);
}

void gfxSwarmInfantryModels::PoseBind(gfxSwarmInfantryPhaseDraw& draw) const
{
    if (rig->m_instance == nullptr)
        return;
    const rgPose bind(rig->m_instance->GetJointCount());
    TakePose(draw, bind);
}

void gfxSwarmInfantryModels::PosePhase(int32_t set, gfxSwarmInfantryAnimationPhase& phase)
{
    // A set or phase without a draw is ignored, and one without a player keeps the pose it already
    // has.
    if (set < 0 || size_t(set) >= phaseDraws.size() || size_t(phase.index) >= phaseDraws[size_t(set)].size())
        return;
    gfxSwarmInfantryPhaseDraw& draw = phaseDraws[size_t(set)][size_t(phase.index)];
    if (draw.player == nullptr)
        return;
    // The order matters: the time is set first, Sample then evaluates the animation at that time,
    // and only after that does GetPose hold the result.
    draw.player->SetTime(phase.time);
    draw.player->Sample();
    TakePose(draw, *draw.player->GetPose());
}

// Combines the weapon locator, the joint it hangs on and the soldier's matrix. It fails only when
// no LOD is loaded; a missing locator or joint counts as an identity matrix. The joints come from
// the last time the phase was posed, so the result follows the animation only as far as PosePhase
// has been called.
bool gfxSwarmInfantryModels::GetWeaponPointTransform(const gfxSwarmInfantryInstance& soldier, maMatrix4x4* out) const
{
    if (lods.empty())
        return false;
    // Without thresholds a soldier has LOD -1: it reads LOD 0's point.
    const gfxSwarmInfantryLOD& lod = *lods[size_t(std::clamp(soldier.lod, 0, GetLodCount() - 1))];
    const gfxSwarmInfantryWeaponPoint& point = lod.weaponPoint;
    maMatrix4x4 item = maMatrix4x4_Identity;
    int32_t ordinal = 0;
    // The ordinal advances only on locators of the right node, because the second test is not
    // evaluated for others. Item 1 therefore picks the second locator of that node, wherever it
    // lies in the list.
    for (const gfxSwarmShipLocator& locator : lod.locators)
        if (locator.node == point.node && ordinal++ == point.item)
        {
            item = locator.matrix;
            break;
        }
    maMatrix4x4 bone = maMatrix4x4_Identity;
    const gfxSwarmInfantryPhaseDraw* draw = nullptr;
    if (soldier.phase != nullptr)
        for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount && draw == nullptr; ++set)
        {
            const gfxSwarmInfantryAnimationSet& animationSet = owner->GetAnimationSet(set);
            // The soldier stores only a pointer to its phase, so the set is found by checking
            // whose phase array the pointer falls into.
            if (!animationSet.phases.empty() && soldier.phase >= &animationSet.phases.front() &&
                soldier.phase <= &animationSet.phases.back())
                draw = &phaseDraws[size_t(set)][size_t(soldier.phase->index)];
        }
    // A soldier without a phase takes the joints of the last set, which has no animation and so
    // stays in the bind pose.
    if (draw == nullptr)
        draw = &phaseDraws[size_t(gfxSwarmInfantry_AnimationSetCount - 1)][0];
    if (point.bone >= 0 && size_t(point.bone) < draw->joints.size())
        bone = draw->joints[size_t(point.bone)];
    maMatrix4x4 posed;
    // Row vectors: the item first, then the bone, then the world.
    maMatrix4x4_Multiply(&posed, bone, item);
    maMatrix4x4_Multiply(out, soldier.matrix, posed);
    return true;
}

// Shows or hides the gun and helmet nodes for one soldier. The returned stream is shared by all
// soldiers of the LOD and overwritten by the next call, so it must be used for drawing before this
// is called again. It changes the flags even though the method is const, since only the pointer
// belongs to the object.
pmModelStream* gfxSwarmInfantryModels::ApplyNodeFlags(const gfxSwarmInfantryInstance& soldier, int32_t gunMode) const
{
    if (soldier.lod < 0 || soldier.lod >= GetLodCount())
        return nullptr;
    const gfxSwarmInfantryLOD& lod = *lods[size_t(soldier.lod)];
    pmModelStream* flags = lod.soldierFlags;
    if (flags == nullptr)
        return nullptr;
    const auto show = [flags](uint16_t node, bool on) {
        // Node 0xFFFF stands for no node, so a model without a gun or without one of the helmets
        // is left alone.
        if (node == 0xFFFF)
            return;
        if (uint32_t* word = pmNodeFlagsStream_GetFlags(flags, node))
            *word = on ? (*word | 1u) : (*word & ~1u);
    };
    const bool armed = (soldier.renderFlags & gfxSwarmInfantryFlag_Armed) != 0;
    // Mode 1 always shows the gun, mode 2 only for soldiers with the armed flag, and any other
    // mode hides it.
    show(lod.gunNode, gunMode == 1 || (gunMode == 2 && armed));
    const bool helmet = (soldier.renderFlags & gfxSwarmInfantryFlag_Helmet) != 0;
    // All helmets are visited and not just the chosen one, because the shared flags still hold the
    // previous soldier's choice. With helmetType 1, helmets 0 and 2 are switched off; without the
    // helmet flag all of them are.
    for (size_t k = 0; k < lod.helmetNodes.size(); ++k)
        show(lod.helmetNodes[k], helmet && int32_t(k) == soldier.helmetType);
    return flags;
}

namespace
{
// The soldier's matrix with its three rotation rows scaled.
maMatrix4x4 InfantryScaled(const maMatrix4x4& matrix, float x, float y, float z)
{
    maMatrix4x4 scaled = matrix;
    const float scales[3] = {x, y, z};
    // Row 3 holds the position and is left out, so scaling makes the soldier larger or smaller
    // without moving it.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 4; ++column)
            scaled.m[row][column] *= scales[row];
    return scaled;
}
}  // namespace

gfxSwarmInfantryDrawCounts gfxSwarmInfantryModels::Draw(const gfxSwarmInfantryStore& store, float scale) const
{
    gfxSwarmInfantryDrawCounts counts;
    pmViewport* top = pmViewportStack_GetTop();
    const pmVisibilityVolume* volume = top != nullptr ? pmViewport_GetVisibilityVolume(top) : nullptr;
    const gfxSwarmSamplerScope samplers;
    gfxSwarm_SetOpaqueRenderStates();

    // Parachutes: the plain geometry draw, both faces of the canopy.
    const pmModelCommandHandler previousDraw = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    // This replaces the handler for every model drawn through command streams, so the previous one
    // is put back after the loop. The loop skips with continue and never returns, so the restore
    // is always reached.
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, &pmModelGeometryStream_DrawNodex);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    for (uint32_t slot = 0; slot < store.GetCount(); ++slot)
    {
        const gfxSwarmInfantryInstance* soldier = store.GetUsedInstance(int32_t(slot));
        if (soldier == nullptr || soldier->parachute <= 0.0f || (soldier->renderFlags & gfxSwarmInfantryFlag_Drawn) == 0)
            continue;
        const pmModel* model = parachutes[gfxSwarmInfantryStore::GetParachuteModel(soldier->lod)];
        const pmModelStream* commands = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Command) : nullptr;
        if (commands == nullptr)
            continue;
        const maVector3D axes = gfxSwarmInfantryStore::GetParachuteScale(*soldier);
        pmMatrixStack_PushPostMultiplyMatrix(
            InfantryScaled(soldier->matrix, scale * axes.x, scale * axes.y, scale * axes.z));
        pmModel_BindStreams(model);
        pmModelCommandStream_Execute(commands);
        pmMatrixStack_PopMatrix();
        ++counts.parachutes;
    }
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, previousDraw);
    // Sets the opaque states again, because the parachutes turned face culling off.
    gfxSwarm_SetOpaqueRenderStates();

    // Soldiers: per phase and LOD one renderer, its pose bound once for the soldiers of every variant.
    for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
    {
        const gfxSwarmInfantryAnimationSet& animationSet = store.GetAnimationSet(set);
        for (const gfxSwarmInfantryAnimationPhase& phase : animationSet.phases)
        {
            if (!phase.HasVisibleMember())
                continue;
            const gfxSwarmInfantryPhaseDraw& draw = phaseDraws[size_t(set)][size_t(phase.index)];
            for (size_t lod = 0; lod < draw.renderers.size(); ++lod)
            {
                slShaderSkinnedModelRenderer* renderer = draw.renderers[lod].get();
                if (renderer == nullptr)
                    continue;
                // BeginRender waits for the first soldier that passes the tests, so a LOD with
                // nobody in view binds nothing, and EndRender runs only if it was called.
                bool begun = false;
                for (size_t variant = 0; variant < phase.heads.size(); ++variant)
                    for (const gfxSwarmInfantryInstance* soldier = phase.heads[variant]; soldier != nullptr;
                         soldier = soldier->next)
                    {
                        if ((soldier->renderFlags & gfxSwarmInfantryFlag_Drawn) == 0 ||
                            gfxSwarmInfantry_DrawnLod(soldier->lod, int32_t(draw.renderers.size())) != int32_t(lod))
                            continue;
                        // The soldier is tested as a sphere of radius 1 around its position.
                        // Without a viewport there is no volume and nothing is culled.
                        const maBoundingSphere sphere = {
                            {soldier->matrix.m[3][0], soldier->matrix.m[3][1], soldier->matrix.m[3][2]}, 1.0f};
                        if (volume != nullptr && !pmVisibilityVolume_TestSphere(volume, sphere))
                            continue;
                        if (!begun)
                        {
                            renderer->BeginRender();
                            begun = true;
                        }
                        pmMatrixStack_PushPostMultiplyMatrix(InfantryScaled(soldier->matrix, scale, scale, scale));
                        renderer->m_extraStream = ApplyNodeFlags(*soldier, animationSet.row->gunMode);
                        renderer->Render(nullptr, variant < textures.size() ? textures[variant] : nullptr);
                        // The stream is detached again after each soldier, so the renderer doesn't
                        // keep pointing at flags that the next soldier rewrites.
                        renderer->m_extraStream = nullptr;
                        pmMatrixStack_PopMatrix();
                        ++counts.soldiers;
                    }
                if (begun)
                    renderer->EndRender();
            }
        }
    }
    pmModel_BindStreams(nullptr);
    return counts;
}

gfxSwarmInfantryModels::~gfxSwarmInfantryModels()
{
    // Another poser may have been set on the store since, and that one must stay.
    if (owner != nullptr && owner->GetPoser() == this)
        owner->SetPoser(nullptr);
    // The players and renderers were built on the skeleton instance, the animations and the LOD
    // models, so they go first, before anything they refer to is released.
    phaseDraws.clear();
    for (rgAnimation* animation : animations)
        if (animation != nullptr)
            rgAnimation::ReleaseAndDestroy(animation);
    lods.clear();
    rig.reset();
    for (pmTexture* texture : textures)
        if (texture != nullptr)
            pmTexture_Destroy(texture);
    for (pmModel*& parachute : parachutes)
        if (parachute != nullptr)
            pmModel_Destroy(parachute);
}

rgAnimation* gfxSwarmInfantryModels::GetAnimation(int32_t set) const
{
    return set >= 0 && set < int32_t(animations.size()) ? animations[size_t(set)] : nullptr;
}

void gfxSwarmInfantryModels_InstallLoader()
{
    // The actor's name alone, with an empty prefix, becomes the start of every file name.
    gfxSwarmInfantry_SetLoader([](const char* name, const gfxSwarmActorLittlePersonProperties* properties,
                                  gfxSwarmInfantryStore& store) -> std::unique_ptr<gfxSwarmInfantryFiles> {
        return std::make_unique<gfxSwarmInfantryModels>("", name, properties, store);
    });
}

// ---------------------------------------------------------------------------
// The frame's infantry

namespace
{
bool s_infantryDrawing = true;
uint32_t s_infantryUpdates = 0;

template <class F>
void ForEachInfantryActor(F f)
{
    const gfxSwarmSlotRegistry* registry = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Infantry);
    if (registry == nullptr)
        return;
    // The cast gives null for an empty slot as well as for an actor of another class, so both are
    // passed over.
    for (uint32_t slot = 0; slot < registry->GetCount(); ++slot)
        if (auto* actor = dynamic_cast<gfxSwarmInfantryActor*>(registry->GetActor(int32_t(slot))))
            f(int32_t(slot), *actor);
}

// FNV-1a over the bytes of a value.
template <class T>
void DigestValue(uint64_t& digest, const T& value)
{
    // Hashes the raw bytes, so T must be trivially copyable and free of padding, or equal values
    // could give different digests.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char byte : bytes)
        digest = (digest ^ byte) * 1099511628211ull;
}
}  // namespace

void gfxSwarmInfantry_UpdateAll(float dt)
{
    gfxSwarmInfantryView view;
    // Without a main camera the view keeps its initial position and the soldiers are still
    // updated.
    if (const slCamera* camera = gfxCamera_GetMainCamera())
        camera->GetPosition(&view.position);
    view.fov = gfxCamera_GetFieldOfView();
    ForEachInfantryActor([&](int32_t, gfxSwarmInfantryActor& actor) { actor.store.Update(dt, view); });
    ++s_infantryUpdates;
    // The option is read once, at the first update, and later changes have no effect. A value of
    // 60 logs updates 60, 120 and so on; a missing option, or text that is not a number, gives 0
    // and turns the trace off.
    static const int32_t every = [] {
        const enEnvironment* environment = enEnvironment_GetInstance();
        const char* value = environment != nullptr && environment->HasOption("traceInfantry")
                                ? environment->GetOptionValue("traceInfantry")
                                : nullptr;
        return value != nullptr ? std::atoi(value) : 0;
    }();
    if (every > 0 && s_infantryUpdates % uint32_t(every) == 0)
    {
        const std::string digest = gfxSwarmInfantry_Digest(s_infantryUpdates);
        if (!digest.empty())
            crLog_Info("%s", digest.c_str());
    }
}

std::string gfxSwarmInfantry_Digest(uint32_t update)
{
    std::string lines;
    ForEachInfantryActor([&](int32_t slot, gfxSwarmInfantryActor& actor) {
        const gfxSwarmInfantryStore& store = actor.store;
        uint64_t digest = 14695981039346656037ull;
        int32_t soldiers = 0, visible = 0;
        for (uint32_t i = 0; i < store.GetCount(); ++i)
        {
            const gfxSwarmInfantryInstance* soldier = store.GetUsedInstance(int32_t(i));
            if (soldier == nullptr)
                continue;
            ++soldiers;
            visible += (soldier->renderFlags & gfxSwarmInfantryFlag_Drawn) != 0 ? 1 : 0;
            int32_t set = -1, phase = -1;
            float time = 0.0f;
            // The phase is hashed as its set, index and time and not as a pointer, since addresses
            // may differ between runs. A soldier without a phase contributes -1, -1 and 0.
            for (int32_t s = 0; s < gfxSwarmInfantry_AnimationSetCount && soldier->phase != nullptr && set < 0; ++s)
                for (const gfxSwarmInfantryAnimationPhase& p : actor.store.GetAnimationSet(s).phases)
                    if (&p == soldier->phase)
                    {
                        set = s;
                        phase = p.index;
                        time = p.time;
                    }
            // The slot number is part of the digest, so the same soldiers in other slots give
            // another value.
            DigestValue(digest, i);
            DigestValue(digest, set);
            DigestValue(digest, phase);
            DigestValue(digest, time);
            DigestValue(digest, soldier->lod);
            DigestValue(digest, soldier->renderFlags);
            DigestValue(digest, soldier->parachute);
            DigestValue(digest, soldier->behaviour);
            DigestValue(digest, soldier->matrix);
        }
        char line[160];
        std::snprintf(line, sizeof(line), "Infantry %u: actor %d soldiers %d visible %d digest %016llx\n", update, slot,
                      soldiers, visible, static_cast<unsigned long long>(digest));
        lines += line;
    });
    return lines;
}

// Returns the number of soldiers drawn, without the parachutes. Actors whose files are not
// gfxSwarmInfantryModels are skipped. The drawing switch affects only this function;
// gfxSwarmInfantry_UpdateAll goes on moving the soldiers.
int32_t gfxSwarmInfantry_RenderAll()
{
    if (!s_infantryDrawing)
        return 0;
    int32_t drawn = 0;
    ForEachInfantryActor([&](int32_t, gfxSwarmInfantryActor& actor) {
        if (const auto* models = dynamic_cast<const gfxSwarmInfantryModels*>(actor.files.get()))
            drawn += models->Draw(actor.store, actor.GetScale()).soldiers;
    });
    return drawn;
}

namespace
{
// Only 0 differs from the rest: it bars LOD 0 in gfxSwarmInfantry_DrawnLod. All other values act
// alike.
uint32_t s_infantryDetail = 1;
} // namespace

void gfxSwarmInfantry_SetDetail(uint32_t detail)
{
    s_infantryDetail = detail;
}

uint32_t gfxSwarmInfantry_GetDetail()
{
    return s_infantryDetail;
}

int32_t gfxSwarmInfantry_DrawnLod(int32_t lod, int32_t lodCount)
{
    const int32_t coarsest = std::max(lodCount - 1, 0);
    const int32_t first = s_infantryDetail == 0 ? 1 : 0;
    // The upper limit is applied last, so it wins over the detail setting. With three LODs at
    // detail 0, LOD 0 becomes 1 and LOD 5 becomes 2; with a single LOD the result is 0 even at
    // detail 0. A LOD of -1 at detail 1 becomes 0.
    return std::min(std::max(lod, first), coarsest);
}

void gfxSwarmInfantry_SetDrawingEnabled(bool on)
{
    s_infantryDrawing = on;
}

bool gfxSwarmInfantry_IsDrawingEnabled()
{
    return s_infantryDrawing;
}
