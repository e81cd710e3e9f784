// The plane actor's low chunk: read asynchronously, checked, and installed into the five levels
// of detail (tables in place; the models of levels 2 to 4 loaded in place from the chunk, their
// names and hierarchy given to their levels).
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "Collision/CN_CollisionModelPrototype.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "PHY_CollisionModelPrototype.h"
#include "PM_Model.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PM_Shader.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{

// Names and parents of an installed model for its level.
void TakeModelNodes(gfxSwarmPlaneLOD& lod, const pmModel* model)
{
    // Without a name stream the level is left as it was, hierarchy included, because the parent
    // table is only useful alongside the names it is indexed with.
    const pmModelStream* names = pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames);
    const pmModelStream* hierarchy = pmModel_GetStreamOfType(model, pmModelStreamType_Hierarchy);
    if (names == nullptr)
        return;
    const uint32_t count = pmModelNodeNameStream_GetNodexCount(names);
    std::vector<std::string> nodeNames;
    for (uint32_t i = 0; i < count && i < gfxSwarmLOD_NoNode; ++i)
    {
        const char* name = pmModelNodeNameStream_GetName(names, uint16_t(i));
        nodeNames.emplace_back(name != nullptr ? name : "");
    }
    // The hierarchy is used only when it describes the same number of nodes as the names; on a
    // mismatch the level keeps the parents it had and still receives the names.
    if (hierarchy != nullptr && pmNodeHierarchyStream_GetNodeCount(hierarchy) == count)
    {
        lod.parents.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // With i = 3, a parent of 1 is kept, while 3, 5 or 0xFFFF all become
            // gfxSwarmLOD_NoNode. Walking up the parents therefore strictly lowers the index and
            // must end.
            const uint16_t parent = pmNodeHierarchyStream_GetParent(hierarchy, uint16_t(i));
            // Parents come before their children; anything else is treated as a root.
            lod.parents[i] = parent < i ? parent : gfxSwarmLOD_NoNode;
        }
    }
    lod.SetNodeNames(std::move(nodeNames));
}
}  // namespace

// Takes the plane back to having no levels. The order matters: models loaded in place have their
// streams inside m_highChunk or m_lowChunk, so they are destroyed before those buffers are freed,
// and the decal set, which was created from m_lods, goes before the array is deleted. Shaders and
// skin are not touched; ReleaseShaders and ReleaseSkin handle those.
void gfxSwarmActorPlane::ReleaseLevels()
{
    ReleaseAnimatedModels();
    for (int32_t l = 0; l < gfxSwarmActorPlane_LodCount; ++l)
    {
        ReleaseLevelMaterials(l);
        // Only owned models are destroyed here; one handed in through SetLODModel is merely
        // forgotten.
        if (m_models[l] != nullptr && m_ownsModel[l])
            pmModel_Destroy(m_models[l]);
        m_models[l] = nullptr;
        m_poseModels[l] = nullptr;
        m_ownsModel[l] = false;
        m_resolved[l] = false;
    }
    // Swapping with an empty vector gives the memory back, which clear() would not do, since it
    // keeps the capacity.
    std::vector<uint8_t>().swap(m_highChunk);
    if (m_decalSet != nullptr && gfxSwarmPlane_GetDecalServices() != nullptr)
        gfxSwarmPlane_GetDecalServices()->DestroySet(m_decalSet);
    m_decalSet = nullptr;
    delete[] m_lods;
    m_lods = nullptr;
    for (gfxPlaneModelParts& parts : m_parts)
        parts.clear();
    m_sharedPropellerAngles.clear();
    m_nodeStride = 0;
    std::vector<uint8_t>().swap(m_lowChunk);
    m_collisionOffset = 0;
    m_collisionSize = 0;
}

// Starts the read and returns without waiting; CompleteLoad must then be polled to install the
// result. m_loadState is 1 while a load is pending and 2 once it has ended, whether or not it
// succeeded.
void gfxSwarmActorPlane::StartLoad()
{
    m_loadState = 1;
    crLog_Info("Load Plane: %s\n", m_name.c_str());
    const std::string path = "planes/" + m_name + ".plane_low.w32.chunk";
    const uint32_t size = fiAsync_GetChunkSize(path.c_str());
    // The buffer gets its full size before the request because the read writes straight into it.
    // It must not be resized or freed until the request has finished.
    m_lowChunk.assign(size, 0);
    // A chunk of size 0 makes no request and leaves m_request at 0, which CompleteLoad reports as
    // an IO error on its next call.
    m_request = size != 0 ? fiAsync_RequestChunk(path.c_str(), m_lowChunk.data(), nullptr, 1) : 0;
    StartSkinLoad();
}

namespace
{
// Read when a skin pack load starts, so a change affects later loads and not packs already under
// way.
uint32_t s_droppedMipMaps = 0;
} // namespace

void gfxSwarmPlane_SetDroppedMipMaps(uint32_t levels)
{
    s_droppedMipMaps = levels;
}

uint32_t gfxSwarmPlane_GetDroppedMipMaps()
{
    return s_droppedMipMaps;
}

pmTexturePack* gfxSwarmPlane_LoadSkinPackAsync(const char* path, void* header, void* images, uint8_t alwaysFill)
{
    // The pack keeps the shift in force at its start and applies it when its textures are made.
    pmTexturePack_SetSizeShift(int32_t(s_droppedMipMaps));
    pmTexturePack* pack = pmTexturePack_LoadAsync(path, header, images, alwaysFill);
    // The shift is global to the texture packs, so it is put back to 0 at once; otherwise packs
    // started afterwards by other code would be shrunk too.
    pmTexturePack_SetSizeShift(0);
    return pack;
}

void gfxSwarmActorPlane::StartSkinLoad()
{
    // An existing pack is kept, so calling this again does not start a second load over the same
    // buffers.
    if (m_skinPack != nullptr || !pmTexturePack_IsStarted())
        return;
    const std::string path = GetSkinPackPath("lo");
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(path.c_str());
    // A pack needs both its header and its images; if either has size 0 nothing is allocated and
    // the skin members stay null.
    if (sizes.first == 0 || sizes.second == 0)
    {
        crLog_Error("Plane %s: no skin pack %s; the plane is drawn unskinned\n", m_name.c_str(), path.c_str());
        return;
    }
    // Both buffers belong to the plane and are filled by the pack, so they have to outlive it.
    // ReleaseSkin frees them, also when the load below fails to start.
    m_skinHeader = mem_Allocate(sizes.first);
    m_skinImages = memVram_AllocateAligned(sizes.second, 1);
    m_skinPack = gfxSwarmPlane_LoadSkinPackAsync(path.c_str(), m_skinHeader, m_skinImages, 0);
    if (m_skinPack == nullptr)
        ReleaseSkin();
}

// The pack goes first, as its read may still be writing into the two buffers freed after it. Each
// pointer is cleared, so a second call finds nothing left to release.
void gfxSwarmActorPlane::ReleaseSkin()
{
    // Destroying the pack waits for its read.
    if (m_skinPack != nullptr)
        pmTexturePack_Destroy(m_skinPack);
    if (m_skinHeader != nullptr)
        mem_Free(m_skinHeader);
    if (m_skinImages != nullptr)
        memVram_Free(m_skinImages);
    m_skinPack = nullptr;
    m_skinHeader = nullptr;
    m_skinImages = nullptr;
    for (pmTexture*& texture : m_skin)
    {
        if (texture != nullptr)
            pmTexture_Destroy(texture);
        texture = nullptr;
    }
    for (auto& pair : m_alternativeDiffuse)
        for (pmTexture*& texture : pair)
        {
            if (texture != nullptr)
                pmTexture_Destroy(texture);
            texture = nullptr;
        }
}

const char* gfxSwarmActorPlane::GetSkinSuffix(int32_t which)
{
    // Indexed by the Skin_ values, so the order here must follow that enumeration. The suffix is
    // appended to the plane's name to form the name of the texture.
    static const char* const suffixes[Skin_Count] = {"_D", "_DX", "_S", "_SX", "_N", "_NX"};
    return which >= 0 && which < Skin_Count ? suffixes[which] : "";
}

// Skins 1 and 2 have diffuse textures of their own; specular and normal textures are shared by all
// skins. For example, the damaged diffuse of skin 2 looks at m_alternativeDiffuse[1][1]. While
// that texture is not good, the plane's standard one is returned instead.
pmTexture* gfxSwarmActorPlane::GetSkinTexture(int32_t which, int32_t skin) const
{
    const bool diffuse = which == Skin_Diffuse || which == Skin_DamagedDiffuse;
    if (diffuse && (skin == 1 || skin == 2))
    {
        pmTexture* own = m_alternativeDiffuse[skin - 1][which == Skin_DamagedDiffuse ? 1 : 0];
        if (own != nullptr && pmTexture_IsGood(own))
            return own;
    }
    return GetSkinTexture(which);
}

pmTexture* gfxSwarmActorPlane::GetSkinTexture(int32_t which) const
{
    // The named textures exist before their contents have arrived, so a texture that is not yet
    // good is reported as null, just like an index out of range.
    if (which < 0 || which >= Skin_Count || m_skin[which] == nullptr || !pmTexture_IsGood(m_skin[which]))
        return nullptr;
    return m_skin[which];
}

// Polled after StartLoad. It returns false only while the read is pending; true means there is
// nothing left to wait for, which includes a failed read, a failed install and a load that was
// never started. Use HasLODModel to learn whether a level has a model.
bool gfxSwarmActorPlane::CompleteLoad()
{
    if (m_loadState != 1)
        return true;
    // The request status is 0 while pending, negative on error and positive when done; a missing
    // request is mapped to -1 so that it takes the error path.
    const int32_t status = m_request != 0 ? fiAsync_GetRequestStatus(m_request) : -1;
    if (status == 0)
        return false;
    if (status < 0)
    {
        crLog_Error("IO Error streaming plane ( async ID = %i )\n", int32_t(m_request));
        std::vector<uint8_t>().swap(m_lowChunk);
        m_loadState = 2;
        return true;
    }
    InstallBuffer();
    return true;
}

// Blocks until the read no longer writes into m_lowChunk, but installs nothing. As the state
// becomes 2, a later CompleteLoad returns true without calling InstallBuffer.
void gfxSwarmActorPlane::WaitForLowChunk()
{
    if (m_loadState != 1 || m_request == 0)
        return;
    int32_t status = 0;
    while ((status = fiAsync_GetRequestStatus(m_request)) == 0)
    {
        // This thread is held in the loop, so the file system is updated from here while it waits.
        if (fiSystem_IsStarted())
            fiSystem_Update();
        std::this_thread::yield();
    }
    if (status < 0)
        crLog_Error("IO Error streaming plane ( async ID = %i )\n", int32_t(m_request));
    m_loadState = 2;
}

// Installs a chunk that is already in memory, without a request. The old levels are released first
// because their tables and models point into m_lowChunk, which assign overwrites. For the same
// reason data must not point into the plane's own buffer.
bool gfxSwarmActorPlane::InstallLowChunk(const uint8_t* data, size_t size)
{
    ReleaseLevels();
    m_lowChunk.assign(data, data + size);
    return InstallBuffer();
}

// Shared end of CompleteLoad and InstallLowChunk. It overwrites m_lods and the model pointers
// without releasing them, so the plane must have no levels when it runs. From here on m_lowChunk
// must keep its address, since tables and models refer into it.
bool gfxSwarmActorPlane::InstallBuffer()
{
    m_loadState = 2;
    gfxSwarmPlaneLowChunk chunk;
    std::string error;
    // Everything below relies on the chunk having been opened successfully. On failure the buffer
    // is dropped and m_lods stays null, which the methods that use the levels test for.
    if (!chunk.Open(m_lowChunk.data(), m_lowChunk.size(), &error))
    {
        crLog_Error("Plane %s: the low chunk is unusable (%s); the plane is not drawn\n", m_name.c_str(),
                    error.c_str());
        std::vector<uint8_t>().swap(m_lowChunk);
        return false;
    }
    m_lods = new gfxSwarmPlaneLOD[gfxSwarmActorPlane_LodCount];
    m_nodeStride = chunk.GetLargestNodeCount();
    const gfxChunkBlock collision = chunk.GetCollisionMesh();
    // Kept as an offset and a size, so CreateCollisionPrototype can check the range against the
    // buffer when it is called later.
    m_collisionOffset = collision.size != 0 ? size_t(collision.data - m_lowChunk.data()) : 0;
    m_collisionSize = collision.size;
    for (int32_t l = 0; l < gfxSwarmActorPlane_LodCount; ++l)
        m_lods[l].InstallTables(chunk, l);
    // One angle for each propeller locator of level 0, starting at zero.
    m_sharedPropellerAngles.assign(m_lods[0].propellerLocatorNodes.count, 0.0f);
    // What a crash breaks the plane into: the parts of its finest level.
    m_parts[0] = gfxSwarmPlane_MakeModelParts(m_lods[0]);
    // Levels 0 and 1 get no model here; theirs come through SetLODModel or InstallHighChunk.
    for (int32_t l = 2; l < gfxSwarmActorPlane_LodCount; ++l)
    {
        const gfxChunkBlock block = chunk.GetLevelModel(l);
        // A level without a model block is simply left out; only a block that fails to load is
        // logged. In both cases the other levels are still installed.
        if (block.size == 0)
            continue;
        // In place: the model's streams stay in the chunk buffer.
        uint8_t* image = m_lowChunk.data() + (block.data - m_lowChunk.data());
        // The model is loaded unresolved, so it cannot be given its materials until ResolveModels
        // has run.
        pmModel* model = pmModel_LoadUnresolvedFromMemory(image, block.size);
        if (model == nullptr)
        {
            crLog_Error("Plane %s: the level %d model is unusable; the level is not drawn\n", m_name.c_str(), l);
            continue;
        }
        m_models[l] = model;
        m_ownsModel[l] = true;
        TakeModelNodes(m_lods[l], model);
    }
    // Must follow the loop above, which supplies node names and models, and the making of
    // m_parts[0], whose boxes serve as the fallback.
    MakeLevelParts();
    // Sub-models 1 then 0; their images are fixed up inside the chunk, which stays.
    gfxSwarmPlaneAnimatedModelServices* services = gfxSwarmPlane_GetAnimatedModelServices();
    for (int32_t i = 1; i >= 0 && services != nullptr; --i)
    {
        const gfxSwarmPlaneLowChunk::SubModel sub = chunk.GetSubModel(i);
        if (sub.model.size == 0 || sub.skeleton == nullptr || sub.animation == nullptr)
            continue;
        uint8_t* base = m_lowChunk.data();
        const size_t model = size_t(sub.model.data - base);
        const size_t skeleton = size_t(sub.skeleton - base);
        const size_t animation = size_t(sub.animation - base);
        // The chunk gives no size for the skeleton and the animation, so each is passed the bytes
        // left up to the end of the buffer as an upper bound. In a chunk of 1000 bytes, a skeleton
        // at offset 600 is given 400.
        m_animated[i] = services->Create(m_name.c_str(), i, base + model, sub.model.size, base + skeleton,
                                         m_lowChunk.size() - skeleton, base + animation,
                                         m_lowChunk.size() - animation);
    }
    if (m_usesDecals)
        MakeDecalSet();
    return true;
}

namespace
{
// The node boxes of a model (six floats a node); empty without them.
std::vector<float> ModelNodeBoxes(const pmModel* model, uint32_t nodes)
{
    const pmModelStream* stream = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Bounds) : nullptr;
    std::vector<float> boxes;
    // The result is all or nothing: a stream with fewer nodes than asked for, or one missing box
    // below, gives an empty vector, so a box can always be found at six times its node index.
    if (stream == nullptr || pmModelStream_GetNodexCount(stream) < nodes)
        return boxes;
    for (uint32_t i = 0; i < nodes; ++i)
    {
        const float* box = pmModelBoundsStream_GetBox(stream, uint16_t(i));
        if (box == nullptr)
            return {};
        boxes.insert(boxes.end(), box, box + 6);
    }
    return boxes;
}
}  // namespace

void gfxSwarmActorPlane::MakeLevelParts()
{
    // Starts at 1 because InstallBuffer has already made set 0, from which the missing boxes are
    // copied. The first part of set 0 with the same node name and a box wins, since hasBox is then
    // true and later matches are passed over.
    for (int32_t set = 1; set < MaxModels; ++set)
    {
        const gfxSwarmPlaneLOD& level = m_lods[set];
        const uint32_t nodes = uint32_t(level.nodeNames.size());
        m_parts[set] = gfxSwarmPlane_MakeModelParts(level, ModelNodeBoxes(m_models[set], nodes));
        // Without its model (level 1 until streaming brings it) a part takes the box of set 0's
        // part of its name.
        for (gfxPlaneModelPart& part : m_parts[set])
            for (const gfxPlaneModelPart& own : m_parts[0])
                if (!part.hasBox && own.hasBox && own.nodeName == part.nodeName)
                {
                    part.boxMin = own.boxMin;
                    part.boxMax = own.boxMax;
                    part.hasBox = true;
                }
    }
}

void gfxSwarmActorPlane::MakeDecalSet()
{
    if (gfxSwarmPlaneDecalServices* services = gfxSwarmPlane_GetDecalServices())
        m_decalSet = services->CreateSet(m_name.c_str(), m_lods);
}

cnCollisionModelPrototype* gfxSwarmActorPlane::CreateCollisionPrototype()
{
    // Gives null when the chunk had no collision mesh, or when the buffer no longer covers the
    // recorded range.
    if (m_collisionSize == 0 || m_collisionOffset + m_collisionSize > m_lowChunk.size())
        return nullptr;
    phyCollisionModelPrototype* engine =
        phyCollisionModelPrototype::LoadFromMemory(m_lowChunk.data() + m_collisionOffset, m_collisionSize, "t");
    if (engine == nullptr)
    {
        crLog_Error("Plane %s: the collision mesh of the low chunk is unreadable\n", m_name.c_str());
        return nullptr;
    }
    return cnCollisionModelPrototype::Find(engine, this, "planes", m_name.c_str(), true);
}

// Lends a model to level 0 or 1. The plane does not own it, so the caller has to keep it alive
// until UnsetLODModel or ReleaseLevels has dropped it. Other levels are ignored, as theirs live in
// the low chunk.
void gfxSwarmActorPlane::SetLODModel(int32_t lod, pmModel* model)
{
    if (model == nullptr)
    {
        crLog_Fatal("SetLODModel called with a null model; UnsetLODModel should be used instead");
        return;
    }
    if (lod != 0 && lod != 1)
        return;
    // Besides dropping the old model, this clears m_resolved, without which ResolveModels would
    // skip the new model and build no materials for it.
    UnsetLODModel(lod);
    m_models[lod] = model;
    m_poseModels[lod] = nullptr;
    m_ownsModel[lod] = false;
}

void gfxSwarmActorPlane::UnsetLODModel(int32_t lod)
{
    if (lod < 0 || lod >= gfxSwarmActorPlane_LodCount)
        return;
    // The materials are clones made from this model's render states, so they are discarded
    // together with it and rebuilt when a new model is resolved.
    ReleaseLevelMaterials(lod);
    if (m_models[lod] != nullptr && m_ownsModel[lod])
        pmModel_Destroy(m_models[lod]);
    m_models[lod] = nullptr;
    m_poseModels[lod] = nullptr;
    m_ownsModel[lod] = false;
    m_resolved[lod] = false;
}

// Installs levels 0 and 1 from memory. The buffer begins with four 32-bit words: offset and size
// of the level 0 model, then offset and size of level 1. A false result may still leave one of the
// two levels installed.
bool gfxSwarmActorPlane::InstallHighChunk(const uint8_t* data, size_t size)
{
    // Both levels are emptied before m_highChunk is overwritten, because models from an earlier
    // high chunk have their streams inside it.
    UnsetLODModel(0);
    UnsetLODModel(1);
    m_highChunk.assign(data, data + size);
    uint32_t words[4] = {0, 0, 0, 0};
    if (size < sizeof(words))
    {
        crLog_Error("Plane %s: the high chunk is shorter than its header\n", m_name.c_str());
        return false;
    }
    std::memcpy(words, m_highChunk.data(), sizeof(words));
    bool ok = true;
    for (int32_t l = 0; l < 2; ++l)
    {
        // The words are widened to 64 bits so that the sum in the range check cannot wrap:
        // 0xFFFFFFF0 + 0x20 gives 0x100000010 and is rejected, where 32 bits would give 0x10 and
        // pass.
        const uint64_t offset = words[l * 2];
        const uint64_t bytes = words[l * 2 + 1];
        pmModel* model = nullptr;
        // The model is loaded in place, so its offset must be a multiple of 16 as well as inside
        // the buffer.
        if (bytes != 0 && offset + bytes <= size && offset % 16 == 0)
            model = pmModel_LoadUnresolvedFromMemory(m_highChunk.data() + offset, size_t(bytes));
        if (model == nullptr)
        {
            crLog_Error("Plane %s: the level %d model of the high chunk is unusable\n", m_name.c_str(), l);
            ok = false;
            continue;
        }
        m_models[l] = model;
        m_ownsModel[l] = true;
    }
    return ok;
}

const char* gfxSwarmActorPlane::GetShaderName(int32_t role)
{
    // Indexed by the Shader_ roles, so the order must follow that enumeration.
    static const char* const names[Shader_Count] = {"DiffuseNormalSpecularPlane",
                                                    "DiffuseNormalSpecularPlane2PointLights",
                                                    "DiffuseNormalSpecularReflPlane",
                                                    "DiffuseNormalSpecularReflPlane2PointLights",
                                                    "DiffuseNormalSpecularRefl",
                                                    "DiffuseNormalSpecularRefl2PointLights",
                                                    "DiffuseNormalSpecularReflProjection",
                                                    "AceKillHighlight",
                                                    "DiffuseNormalSpecularDepthFX"};
    return role >= 0 && role < Shader_Count ? names[role] : "";
}

pmShader* gfxSwarmActorPlane::GetShader(int32_t role) const
{
    return role >= 0 && role < Shader_Count ? m_shaders[role] : nullptr;
}

void gfxSwarmActorPlane::ReleaseShaders()
{
    // The materials refer to the shaders, so they are released before them.
    for (int32_t l = 0; l < gfxSwarmActorPlane_LodCount; ++l)
        ReleaseLevelMaterials(l);
    for (pmShader*& shader : m_shaders)
    {
        if (shader != nullptr)
            pmShader_Destroy(shader);
        shader = nullptr;
    }
    if (m_highlightTexture != nullptr)
        pmTexture_Destroy(m_highlightTexture);
    m_highlightTexture = nullptr;
    // Lets the next ResolveModels load the shaders again.
    m_shadersLoaded = false;
}

// May be called repeatedly: shaders and textures are made on the first call, and later calls pick
// up levels whose models have arrived since. The shaders come first because BuildLevelMaterials
// puts them into the materials.
void gfxSwarmActorPlane::ResolveModels()
{
    if (!m_shadersLoaded)
    {
        // Set before loading, so a shader that fails is logged once and not tried again on each
        // call.
        m_shadersLoaded = true;
        for (int32_t role = 0; role < Shader_Count; ++role)
        {
            // A plane with decals draws its body with the shared decal shader and has no variants.
            if (m_usesDecals && (role == Shader_Body || role == Shader_Body2PointLights ||
                                 role == Shader_ReflectiveBody || role == Shader_ReflectiveBody2PointLights))
            {
                gfxSwarmPlaneDecalServices* services = gfxSwarmPlane_GetDecalServices();
                pmShader* decal = role == Shader_Body && services != nullptr ? services->GetDecalShader() : nullptr;
                // The reference taken here lets ReleaseShaders destroy this entry like the others
                // without taking the shared shader from its other users. The three variant roles
                // stay null, and GetShader returns null for them.
                m_shaders[role] = decal != nullptr ? pmShader_AddReference(decal) : nullptr;
                continue;
            }
            m_shaders[role] = pmShader_Load(GetShaderName(role));
            if (m_shaders[role] == nullptr)
                crLog_Error("Plane %s: shader %s did not load\n", m_name.c_str(), GetShaderName(role));
        }
        for (int32_t which = 0; which < Skin_Count; ++which)
            m_skin[which] = pmTexture_CreateNamed((m_name + GetSkinSuffix(which)).c_str());
        // The alternative skins' diffuse textures, filled by their packs when a skin slot loads them.
        for (int32_t skin = 0; skin < 2; ++skin)
            for (int32_t damaged = 0; damaged < 2; ++damaged)
                m_alternativeDiffuse[skin][damaged] = pmTexture_CreateNamed(
                    (m_name + (skin == 0 ? "_a" : "_b") + GetSkinSuffix(damaged != 0 ? Skin_DamagedDiffuse : Skin_Diffuse))
                        .c_str());
        m_highlightTexture = pmTexture_CreateNamed("Highlight");
    }
    for (int32_t l = 0; l < gfxSwarmActorPlane_LodCount; ++l)
    {
        if (m_models[l] != nullptr && !m_resolved[l])
        {
            // A model that fails to resolve keeps its flag false and is tried again on the next
            // call.
            m_resolved[l] = pmModel_Resolve(m_models[l]);
            if (m_resolved[l])
                BuildLevelMaterials(l);
        }
    }
    if (gfxSwarmPlaneAnimatedModelServices* services = gfxSwarmPlane_GetAnimatedModelServices())
        for (gfxSwarmPlaneAnimatedModel* model : m_animated)
            if (model != nullptr)
                services->Resolve(model);
}

pmModelStream* gfxSwarmActorPlane::GetLevelMaterials(int32_t lod, int32_t pass) const
{
    if (lod < 0 || lod >= gfxSwarmActorPlane_LodCount || pass < 0 || pass >= Materials_Count)
        return nullptr;
    return m_materials[lod][pass];
}

void gfxSwarmActorPlane::ReleaseLevelMaterials(int32_t lod)
{
    for (pmModelStream*& clone : m_materials[lod])
    {
        if (clone != nullptr)
            pmModelStream_Destroy(clone);
        clone = nullptr;
    }
}

namespace
{
// Whether any material of a node has a texture setting of that name.
bool NodeHasTexture(const pmModelStream* materials, uint16_t node, const char* symbol)
{
    // The setting must also be of texture type; one with the right name but another kind of value
    // does not count.
    const uint32_t count = pmModelStream_GetNodexDataCount(materials, node);
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* material = static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(materials, node, i));
        const pmModelRenderStateSetting* setting =
            material != nullptr ? pmModelRenderState_FindSetting(material, symbol) : nullptr;
        if (setting != nullptr && setting->m_type == pmModelRenderStateValue_Texture)
            return true;
    }
    return false;
}
}  // namespace

// Gives each pass its own copy of the level's render states, so shaders and textures can differ
// between passes while the model's stream stays unchanged. Needs the shaders and the level's
// tables; without tables or render states the level has no materials.
void gfxSwarmActorPlane::BuildLevelMaterials(int32_t lod)
{
    ReleaseLevelMaterials(lod);
    const pmModelStream* states =
        m_models[lod] != nullptr ? pmModel_GetStreamOfType(m_models[lod], pmModelStreamType_RenderStates) : nullptr;
    if (states == nullptr || m_lods == nullptr)
        return;
    // Either all passes have a clone or none has: if one fails, those already made are released,
    // so the code below can use m_materials[lod] without checking for null.
    for (pmModelStream*& clone : m_materials[lod])
        if ((clone = pmModelStream_Clone(states)) == nullptr)
        {
            ReleaseLevelMaterials(lod);
            return;
        }
    const gfxSwarmPlaneLOD& level = m_lods[lod];
    const uint32_t nodes = pmModelStream_GetNodexCount(states);
    static const char* const s_ownTextures[] = {"m_pmDiffuseTexture", "m_pmSpecularTexture", "m_pmNormalTexture"};
    for (uint32_t n = 0; n < nodes && n < gfxSwarmLOD_NoNode; ++n)
    {
        const uint16_t node = uint16_t(n);
        if (pmModelStream_GetNodexDataCount(states, node) == 0)
            continue;
        const bool glass = level.IsGlassNode(node);
        pmShader* main = GetShader(glass ? Shader_Glass : Shader_Body);
        // Only glass has a projection shader of its own; the body uses the same shader in both
        // passes.
        pmShader* projection = GetShader(glass ? Shader_GlassProjection : Shader_Body);
        if (main != nullptr)
            pmModelRenderStateStream_SetShader(m_materials[lod][Materials_Main], node, main);
        if (projection != nullptr)
            pmModelRenderStateStream_SetShader(m_materials[lod][Materials_Projection], node, projection);
        // Level 0's highlight nodes keep a diffuse binding in the highlight pass: the "Highlight"
        // texture.
        const bool highlightNode = lod == 0 && level.IsNodeFlagSet(node, gfxSwarmPlaneNodeFlag_Highlight);
        if (highlightNode)
        {
            pmModelStream* highlight = m_materials[lod][Materials_Highlight];
            if (pmShader* shader = GetShader(Shader_Highlight))
                pmModelRenderStateStream_SetShader(highlight, node, shader);
            // The texture is replaced only where the node already has a diffuse texture setting.
            if (m_highlightTexture != nullptr && NodeHasTexture(highlight, node, "m_pmDiffuseTexture"))
                pmModelRenderStateStream_SetTexture(highlight, node, "m_pmDiffuseTexture", m_highlightTexture);
        }
        // Glass keeps the model's own textures and, in the depth pass, the shader it was cloned
        // with. This comes after the highlight step, so a flagged glass node still gets the
        // highlight shader.
        if (glass)
            continue;
        if (pmShader* depth = GetShader(Shader_Depth))
            pmModelRenderStateStream_SetShader(m_materials[lod][Materials_Depth], node, depth);
        // The projection pass is not in this list and keeps the model's textures. An ordinary node
        // has 3 passes times 3 symbols, 9 settings, disabled; a highlight node has 8, as its
        // diffuse setting in the highlight pass was bound above. Comparing symbols by pointer
        // works because both come from s_ownTextures.
        for (int32_t pass : {int32_t(Materials_Main), int32_t(Materials_Depth), int32_t(Materials_Highlight)})
            for (const char* symbol : s_ownTextures)
                if (!(highlightNode && pass == Materials_Highlight && symbol == s_ownTextures[0]))
                    pmModelRenderStateStream_DisableSetting(m_materials[lod][pass], node, symbol);
    }
}

bool gfxSwarmActorPlane::HasLODModel(int32_t lod) const
{
    // Tells only that a model is present; it may still be unresolved and without materials.
    return lod >= 0 && lod < gfxSwarmActorPlane_LodCount && m_models[lod] != nullptr;
}

// Fills each position with the default crew type, then replaces those that are named. With two
// pilot positions and one name, position 0 gets the named type and position 1 stays "Pilot". Call
// it after the low chunk is installed: without levels there are no positions, and every name is
// logged and dropped.
void gfxSwarmActorPlane::AssignCrew(const std::vector<std::string>& pilots, const std::vector<std::string>& gunners)
{
    const int32_t pilotPositions = m_lods != nullptr ? m_lods[0].GetPilotCount() : 0;
    const int32_t gunnerPositions = m_lods != nullptr ? m_lods[0].GetGunnerCount() : 0;
    m_pilotCrew.assign(size_t(pilotPositions), gfxSwarmActorCrew::GetCrewTypeIndex("Pilot"));
    m_gunnerCrew.assign(size_t(gunnerPositions), gfxSwarmActorCrew::GetCrewTypeIndex("Gunner"));
    // Pairs a list of names with the member it fills, so one loop serves both. The fields are
    // references, so writing through crew changes m_pilotCrew or m_gunnerCrew itself.
    struct Named
    {
        const std::vector<std::string>& names;
        std::vector<uint8_t>& crew;
    };
    for (const Named& named : {Named{pilots, m_pilotCrew}, Named{gunners, m_gunnerCrew}})
        for (size_t position = 0; position < named.names.size(); ++position)
        {
            if (position >= named.crew.size())
            {
                crLog_Warning("Trying to load crew [%s] in position %d which doesn't exist for this plane [%s]\n",
                              named.names[position].c_str(), int32_t(position), m_name.c_str());
                continue;
            }
            named.crew[position] = gfxSwarmActorCrew::GetCrewTypeIndex(named.names[position].c_str());
        }
}

uint8_t gfxSwarmActorPlane::GetPilotCrew(int32_t position) const
{
    // 0xFF stands for a position that does not exist.
    return position >= 0 && size_t(position) < m_pilotCrew.size() ? m_pilotCrew[size_t(position)] : 0xFF;
}

uint8_t gfxSwarmActorPlane::GetGunnerCrew(int32_t position) const
{
    return position >= 0 && size_t(position) < m_gunnerCrew.size() ? m_gunnerCrew[size_t(position)] : 0xFF;
}

void gfxSwarmActorPlane::AdvanceNosePropellers(const gfxSwarmActorPropellerPrototype* prototype)
{
    const float step = gfxSwarmActorPropeller_GetAngularStep(
        prototype, gfxSwarmActorPropeller_GetCommonProperties().PlaneSelectNoseMultiplier);
    // The angles start equal and get the same step, so they stay equal; wrapping keeps them from
    // growing without limit.
    for (float& angle : m_sharedPropellerAngles)
        angle = gfxSwarmActorPropeller_WrapAngle(angle + step);
}

void gfxSwarmActorPlane::ResetSharedPropellers()
{
    std::fill(m_sharedPropellerAngles.begin(), m_sharedPropellerAngles.end(), 0.0f);
}

float gfxSwarmActorPlane::GetSharedPropellerAngle(int32_t propeller) const
{
    // Before a chunk is installed and after ReleaseLevels there are no angles, so every index
    // gives 0.
    return propeller >= 0 && size_t(propeller) < m_sharedPropellerAngles.size()
               ? m_sharedPropellerAngles[size_t(propeller)]
               : 0.0f;
}
