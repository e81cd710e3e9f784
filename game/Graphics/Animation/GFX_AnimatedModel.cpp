/*
 * Plays skeletal animations into bone palettes and draws copies of one streamed model with them.
 * Loading starts in the constructor, and UpdateStreaming takes the model over once the read has
 * ended. Each frame the caller clears the queue, queues copies, calls Update to turn each queued
 * slot's animation times into its own palette, then calls Render. Render swaps in a material hook
 * and a draw handler, which read the slot being drawn from file-scope variables, and puts the
 * earlier ones back afterwards. Those variables hold one draw at a time, so two Render calls must
 * not overlap.
 */
#include "Graphics/Animation/GFX_AnimatedModel.h"

#include <cstring>

#include "Core/CO_GameMemoryPools.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelHandle.h"
#include "PM_ModelNodeStreams.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"

namespace
{
pmShaderSymbolId s_gfxBoneArray = -1;
// Generation of the symbol table that the cached id belongs to; a mismatch forces a new lookup.
uint32_t s_gfxBoneArrayGeneration = 0;
// The palette of the slot being drawn, and what the draw replaced.
const maVector4D* s_gfxCurrentPalette = nullptr;
uint32_t s_gfxCurrentPaletteCount = 0;
// Render fills these two before installing its own hook and handler, which forward to them.
pmModelMaterialHook s_gfxPreviousHook = nullptr;
pmModelCommandHandler s_gfxPreviousDraw = nullptr;

pmShaderSymbolId BoneArray()
{
    // Looked up once per start of the symbol table (an id of an earlier table is stale).
    if (s_gfxBoneArray < 0 || s_gfxBoneArrayGeneration != pmShaderSymbols_GetGeneration())
    {
        s_gfxBoneArray = pmShaderSymbols_GetId("g_rgBoneArray");
        s_gfxBoneArrayGeneration = pmShaderSymbols_GetGeneration();
    }
    return s_gfxBoneArray;
}

// Ends both palette uploads: the replaced hook decides the result, and with no such hook the
// result is 1.
int32_t ApplyBatch(uint32_t batch, void* material)
{
    return s_gfxPreviousHook != nullptr ? s_gfxPreviousHook(batch, material) : 1;
}

// Whole palette: every entry of the current palette.
}  // namespace

int32_t gfxAnimatedModel_UploadWholePalette(uint32_t batch, void* material)
{
    if (s_gfxCurrentPalette != nullptr)
        pmShaderSymbolId_SetVector4DArray(BoneArray(), &s_gfxCurrentPalette[0].x, int32_t(s_gfxCurrentPaletteCount));
    return ApplyBatch(batch, material);
}

// Per node: the bones of the joints the node's list names, at the list positions.
int32_t gfxAnimatedModel_UploadNodePalette(uint32_t batch, void* material)
{
    static int32_t s_outOfRange = 0;
    const pmModelStream* lists = pmModelStream_GetBound(pmModelStreamType_KeyedLists);
    uint32_t count = 0;
    // The lookup is keyed by the current node, so two nodes of one model can receive different
    // sets of bones.
    const uint32_t* joints =
        lists != nullptr ? pmModelKeyedListStream_Find(lists, pmModelStream_GetCurrentNodex(), &count) : nullptr;
    if (joints != nullptr && s_gfxCurrentPalette != nullptr)
    {
        // Each joint takes three float4 rows, so a list of 5 joints needs 15 entries.
        pmShaderSymbolId_SetVector4DArraySize(BoneArray(), int32_t(3 * count));
        for (uint32_t k = 0; k < count; ++k)
        {
            // The joint's three rows must end inside the palette: with 120 entries, joint 39 ends
            // at 120 and passes, joint 40 would end at 123 and is skipped. The 64-bit product
            // keeps a huge joint number from wrapping round to a small one that passes.
            if (3 * uint64_t(joints[k]) + 3 > s_gfxCurrentPaletteCount)
            {
                crLog_ErrorRepeated(++s_outOfRange, "Animated model node lists joint %u beyond its %u bones.",
                                    joints[k], s_gfxCurrentPaletteCount / 3);
                // The skipped joint still uses up its list position, so the bones after it keep
                // their places.
                continue;
            }
            // Reads by joint number but writes by list position: for the list 7, 2 the rows 21 to
            // 23 go to entries 0 to 2, and rows 6 to 8 go to entries 3 to 5.
            pmShaderSymbolId_SetVector4DsInArray(BoneArray(), &s_gfxCurrentPalette[3 * joints[k]].x, int32_t(3 * k), 3);
        }
    }
    return ApplyBatch(batch, material);
}

namespace
{
// Draws the node's geometry only when it is flagged visible and has geometry.
void DrawVisibleNode(uint32_t n, uint32_t word, const uint32_t* operands)
{
    const uint16_t node = pmModelStream_GetCurrentNodex();
    const pmModelStream* flags = pmModel_GetBoundNodeFlagsStream();
    const uint32_t* flag = flags != nullptr ? pmNodeFlagsStream_GetFlags(flags, node) : nullptr;
    const pmModelStream* geometry = pmModel_GetBoundGeometryStream();
    // A node without a flags entry counts as hidden, just like one whose lowest flag bit is clear.
    if (flag == nullptr || (*flag & 1u) == 0 || geometry == nullptr || !pmModelGeometryStream_HasNodex(geometry, node))
        return;
    if (s_gfxPreviousDraw != nullptr)
        s_gfxPreviousDraw(n, word, operands);
}
}  // namespace

const maVector4D* gfxAnimatedModel_GetCurrentPalette(uint32_t* count)
{
    *count = s_gfxCurrentPaletteCount;
    return s_gfxCurrentPalette;
}

// A null palette forces the count to 0, so the pair cannot describe entries that do not exist.
void gfxAnimatedModel_SetCurrentPalette(const maVector4D* palette, uint32_t count)
{
    s_gfxCurrentPalette = palette;
    s_gfxCurrentPaletteCount = palette != nullptr ? count : 0;
}

int32_t gfxAnimatedModel_GetBoneArraySymbol()
{
    return BoneArray();
}

gfxAnimationList::~gfxAnimationList()
{
    // The players go first because each was given one of the animations released below.
    for (rgAnimationPlayer* p : m_players)
        delete p;
    for (rgAnimation* a : m_animations)
    {
        // The memory is freed here just when Release returns true; otherwise the animation is left
        // alone.
        if (rgAnimation::Release(a))
            mem_Free(a);
    }
}

uint32_t gfxAnimationList::Add(const char* path, rgSkeletonInstance* instance)
{
    rgAnimation* animation = rgAnimation::Load(path);
    if (animation == nullptr)
    {
        crDebug_FatalError("Failed to read animation %s\n", path);
        return 0;
    }
    // Both vectors grow together, so the returned index finds an animation and its player alike.
    m_animations.push_back(animation);
    m_players.push_back(new rgAnimationPlayer(instance));
    m_players.back()->SetAnimation(animation);
    return uint32_t(m_animations.size() - 1);
}

float gfxAnimationList::GetDuration(uint32_t index) const
{
    return index < m_animations.size() ? m_animations[index]->GetDuration() : 0.0f;
}

// After a failed load the instance and pose stay null; LoadModel and Update test the instance for
// this.
gfxSkeletonRig::gfxSkeletonRig(const char* path)
{
    m_skeleton = rgSkeletonPrototype::Load(path);
    if (m_skeleton == nullptr)
    {
        crDebug_FatalError("Failed to read skeleton %s\n", path);
        return;
    }
    m_instance = m_skeleton->CreateInstance();
    m_pose = new rgPose(m_instance->GetJointCount());
}

gfxSkeletonRig::~gfxSkeletonRig()
{
    delete m_pose;
    if (m_skeleton != nullptr)
    {
        // The skeleton destroys its own instance, so this has to happen before the skeleton's
        // memory is freed.
        m_skeleton->DestroyInstance(m_instance);
        mem_Free(m_skeleton);
    }
}

gfxAnimationSet::gfxAnimationSet(const char* skeletonPath) : m_rig(skeletonPath) {}

gfxSkinningShaderRoot::gfxSkinningShaderRoot()
    : m_slot(sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "gdata/shaders/skinning")),
      m_previousRoot(pmShader_GetLoadRoot())
{
    // A negative slot means no path was added, and the load root then stays as it was.
    if (m_slot >= 0)
    {
        sfFileManager_AddRefPath(m_slot);
        pmShader_SetLoadRoot(m_slot);
    }
}

gfxSkinningShaderRoot::~gfxSkinningShaderRoot()
{
    pmShader_SetLoadRoot(m_previousRoot);
    if (m_slot >= 0)
    {
        sfFileManager_ReleasePath(m_slot);
        sfFileManager_ReleasePath(m_slot);
    }
}

gfxAnimatedModel::gfxAnimatedModel(uint32_t capacity, const char* modelPath, const char* skeletonPath, bool skinnedOnly)
    : m_rig(new gfxSkeletonRig(skeletonPath)), m_skinnedOnly(skinnedOnly)
{
    LoadModel(capacity, modelPath);
}

// The set is borrowed: the destructor does not delete it, so it must outlive the model. The
// model's own rig stays null, and Rig() and Animations() answer from the set.
gfxAnimatedModel::gfxAnimatedModel(uint32_t capacity, const char* modelPath, gfxAnimationSet* set, bool skinnedOnly)
    : m_set(set), m_skinnedOnly(skinnedOnly)
{
    LoadModel(capacity, modelPath);
}

void gfxAnimatedModel::LoadModel(uint32_t capacity, const char* modelPath)
{
    BoneArray();
    // Fixes the capacity for good; queueing reuses these slots and does not add more.
    m_slots.resize(capacity);
    // The model's shaders are found in the skinning folder of the game data.
    const gfxSkinningShaderRoot skinningShaders;
    // A first size of 0 is treated as a failed load: m_load stays null and Render draws nothing.
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(modelPath);
    if (sizes.first != 0)
    {
        m_memory = mem_AllocateAligned(sizes.first, 64);
        if (sizes.second != 0)
            m_vramMemory = memVram_AllocateAligned(sizes.second, 1);
        m_load = pmAsyncModel_Load(modelPath, m_memory, sizes.first);
    }
    else
        crLog_Error("Failed to load model <%s>\n", modelPath);
    // Palettes are sized from the skeleton, three rows a joint, so the rig must exist before this
    // runs. A skeleton of 40 joints gives each slot 120 entries.
    const uint32_t joints = Rig().m_instance != nullptr ? Rig().m_instance->GetJointCount() : 0;
    for (gfxAnimatedModelInstance& s : m_slots)
        s.m_palette.assign(3 * size_t(joints), maVector4D(0, 0, 0, 0));
}

gfxAnimatedModel::~gfxAnimatedModel()
{
    if (m_load != nullptr)
    {
        // A read in flight lands in the buffers: wait for it before freeing them.
        while (pmAsyncModel_GetModel(m_load) == nullptr && !pmAsyncModel_HasError(m_load))
        {
            fiSystem_Update();
            pmAsyncModel_UpdateAll();
            syThread_Yield();
        }
        pmAsyncModel_Destroy(m_load);
    }
    mem_Free(m_memory);
    if (m_vramMemory != nullptr)
        memVram_Free(m_vramMemory);
    m_nodePose.Clear();
    delete m_rig;
}

// With a shared set the index counts the set's animations, including those added through other
// models.
uint32_t gfxAnimatedModel::AddAnimation(const char* path)
{
    if (m_set != nullptr)
        return m_set->AddAnimation(path);
    return m_animations.Add(path, m_rig->m_instance);
}

// False covers several cases: nothing to load, an error, or a model that has arrived. Use GetModel
// to tell whether there is something to draw.
bool gfxAnimatedModel::UpdateStreaming()
{
    if (m_load == nullptr || m_model != nullptr)
        return false;
    if (pmAsyncModel_HasError(m_load))
    {
        crLog_Error("IO Error streaming animated model");
        return false;
    }
    pmModel* model = pmAsyncModel_GetModel(m_load);
    if (model == nullptr)
        return true;
    m_model = model;
    // A keyed-list stream in the model makes Render choose the per-node upload over the whole
    // palette.
    m_perNodePalette = pmModel_GetStreamOfType(model, pmModelStreamType_KeyedLists) != nullptr;
    // The pool is pushed and popped under the same test, which keeps the two calls balanced.
    const bool pools = coMemoryPools::GetPoolIndex(0) >= 0;
    if (pools)
        coMemoryPools::PushPool(0);
    // Room for 144 float4, which is 48 joints at three rows each.
    pmShaderSymbolId_SetVector4DArraySize(BoneArray(), gfxAnimatedModel_BoneArraySize);
    if (pools)
        coMemoryPools::PopPool(0);
    if (!m_skinnedOnly && m_rig != nullptr)
        m_nodePose.Build(model, *m_rig->m_skeleton);
    return false;
}

void gfxAnimatedModel::Queue(const maMatrix4x4& world, uint32_t animation, float time,
                             gfxAnimatedModelDrawCallback callback, uint32_t user)
{
    // A blend of 0 keeps Update from sampling the second animation, so its index 0 is a mere
    // filler.
    QueueBlended(world, animation, time, 0, 0.0f, 0.0f, callback, user);
}

void gfxAnimatedModel::QueueBlended(const maMatrix4x4& world, uint32_t animation, float time, uint32_t second,
                                    float secondTime, float blend, gfxAnimatedModelDrawCallback callback, uint32_t user)
{
    // A full queue or an unknown first animation drops the copy silently. The second index is
    // checked later, in Update.
    if (m_queued >= m_slots.size() || animation >= Animations().GetCount())
        return;
    gfxAnimatedModelInstance& s = m_slots[m_queued++];
    s.m_world = world;
    s.m_animation = animation;
    s.m_time = time;
    s.m_secondAnimation = second;
    s.m_secondTime = secondTime;
    s.m_blend = blend;
    s.m_callback = callback;
    s.m_user = user;
}

void gfxAnimatedModel::Update()
{
    const gfxSkeletonRig& rig = Rig();
    const gfxAnimationList& animations = Animations();
    if (rig.m_instance == nullptr)
        return;
    for (uint32_t i = 0; i < m_queued; ++i)
    {
        gfxAnimatedModelInstance& s = m_slots[i];
        // Slots playing the same animation share its player, so time and sample are set anew for
        // each slot.
        rgAnimationPlayer* player = animations.GetPlayer(s.m_animation);
        player->SetTime(s.m_time);
        player->Sample();
        const rgPose* pose = player->GetPose();
        if (s.m_blend > 0.0f && s.m_secondAnimation < animations.GetCount())
        {
            rgAnimationPlayer* second = animations.GetPlayer(s.m_secondAnimation);
            second->SetTime(s.m_secondTime);
            second->Sample();
            rgPose_Blend(rig.m_pose, *pose, *second->GetPose(), s.m_blend);
            pose = rig.m_pose;
        }
        rig.m_instance->ComputeMatrices(*pose);
        // The instance is shared too; its matrices must reach the slot's own palette before the
        // next slot overwrites them.
        rig.m_instance->BuildSkinningPalette(s.m_palette.data(), uint32_t(s.m_palette.size()));
        if (!m_skinnedOnly)
            m_nodePose.Apply(*rig.m_instance);
    }
}

void gfxAnimatedModel::Render(uint32_t first, uint32_t last)
{
    // The end is exclusive: with 3 copies queued, 0 to 3 draws them all, 3 to 3 draws none and 2
    // to 4 is refused whole.
    if (last < first || first > m_queued || last > m_queued || m_model == nullptr)
        return;
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    // Has to be read before the replacement below, or ApplyBatch would call the upload hook
    // itself.
    s_gfxPreviousHook = pmModelCommandStream_GetMaterialHook();
    pmModelCommandStream_SetMaterialHook(m_perNodePalette ? gfxAnimatedModel_UploadNodePalette : gfxAnimatedModel_UploadWholePalette);
    pmModel_BindStreams(m_model);
    const pmModelStream* commands = pmModel_GetStreamOfType(m_model, pmModelStreamType_Command);
    s_gfxPreviousDraw = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, DrawVisibleNode);
    for (uint32_t i = first; i < last; ++i)
    {
        gfxAnimatedModelInstance& s = m_slots[i];
        // Set before the callback runs, so the callback can already read this slot's palette.
        s_gfxCurrentPalette = s.m_palette.data();
        s_gfxCurrentPaletteCount = uint32_t(s.m_palette.size());
        pmMatrixStack_PushPostMultiplyMatrix(s.m_world);
        if (!m_skinnedOnly && m_nodePose.GetStream() != nullptr)
            pmModelStream_Bind(m_nodePose.GetStream());
        // A callback must return exactly 1 for the copy to be drawn. The matrix is popped either
        // way, which keeps the stack balanced.
        if (commands != nullptr && (s.m_callback == nullptr || s.m_callback(this, i, s.m_user) == 1))
            pmModelCommandStream_Execute(commands);
        pmMatrixStack_PopMatrix();
    }
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, s_gfxPreviousDraw);
    s_gfxCurrentPalette = nullptr;
    s_gfxCurrentPaletteCount = 0;
    pmModelCommandStream_SetMaterialHook(s_gfxPreviousHook);
}
