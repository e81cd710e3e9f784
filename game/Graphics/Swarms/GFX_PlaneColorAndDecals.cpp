/*
 * Streams decal textures, fits them onto plane nodes and sets the shader values that draw a plane
 * in its colours. A decal set resolves the locations in a plane's database record to node indices
 * and slots; a colour scheme built on the set holds three colours and two decal entries per node
 * and level. Applying a scheme makes it current and sets the values common to the plane, after
 * which each node draw looks up its own entries through it. The current scheme, render mode,
 * streamer and symbol ids are statics of the module, and the scheme is only borrowed.
 */
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"

#include "DeferredShading/SL_SceneShadows.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "Database/DB_Folder.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Database/DB_ObjectManager.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "SL_StreamingManager.h"
#include "Tracing/CR_Log.h"

// Fits the texture's rectangle into the location's, keeping its proportions and centring it, so
// that offset + s * t takes a texture coordinate t to the plane. Example: a location at (512, 256)
// sized 256 x 128 and a texture rectangle at (0, 0) sized 256 x 256 give s = min(0.25, 0.125) =
// 0.125, a side margin of 0.0625, offset (0.5625, 0.25) and sizeInv (8, 8).
bool gfxPlaneDecal_Fit(const gfxPlaneDecalLocation& location, const gfxPlaneDecalTexture& texture, maVector2D* offset,
                       maVector2D* sizeInv)
{
    const float lx = location.TopLeft_Texel.x / 1024.0f;
    const float ly = location.TopLeft_Texel.y / 1024.0f;
    const float lw = location.Size_Texel.x / 1024.0f;
    const float lh = location.Size_Texel.y / 1024.0f;
    const float tx = texture.TopLeft_Texel.x / 256.0f;
    const float ty = texture.TopLeft_Texel.y / 256.0f;
    const float tw = texture.Size_Texel.x / 256.0f;
    const float th = texture.Size_Texel.y / 256.0f;
    // A rectangle without size would give an infinite or zero scale.
    if (!(lw > 0.0f && lh > 0.0f && tw > 0.0f && th > 0.0f))
        return false;
    // The smaller ratio keeps the whole decal inside the location; the larger would let it spill
    // over in the other direction.
    const float s = std::min(lw / tw, lh / th);
    // One of the two margins is zero by construction, and the max keeps rounding from turning it
    // slightly negative.
    const float mx = std::max(0.0f, (lw - tw * s) * 0.5f);
    const float my = std::max(0.0f, (lh - th * s) * 0.5f);
    *offset = maVector2D(lx + mx - s * tx, ly + my - s * ty);
    *sizeInv = maVector2D(1.0f / s, 1.0f / s);
    return true;
}

// The decals stay the property of the caller, yet this set writes into them: textures, slots and
// node indices are stored in the record itself.
void gfxPlaneDecalSet::Init(uint32_t levelCount, gfxPlaneDecals* decals, uint32_t nodeCount)
{
    // Levels past the fifth are dropped, and ResolveNodes skips them by the same count.
    m_levelCount = std::min(levelCount, 5u);
    m_nodeCount = nodeCount;
    m_decals = decals;
    m_decalsPerNode.assign(nodeCount, 0);
    // Without decals the set still keeps its counts, so a scheme built on it has valid slots and
    // can carry colours.
    if (m_decals == nullptr)
        return;
    // Wipes what an earlier set resolved. Slot -1 and NoNode mark a location as unresolved, which
    // SetDecal skips.
    for (gfxPlaneDecal& decal : m_decals->Decals)
    {
        decal.texture = nullptr;
        for (gfxPlaneDecalLocation& location : decal.Locations)
        {
            location.slot = -1;
            std::fill(std::begin(location.nodeIndices), std::end(location.nodeIndices), NoNode);
        }
    }
}

void gfxPlaneDecalSet::Init(uint32_t levelCount, const char* planeName, uint32_t nodeCount)
{
    // Frees the masks and materials of an earlier Init before their pointers are overwritten.
    Release();
    Init(levelCount, gfxPlaneColorAndDecals_FindPlaneDecals(planeName), nodeCount);
    const char* name = planeName != nullptr ? planeName : "";
    char maskName[256];
    // A plane named "abc" takes "abc_M" as its intact mask and "abc_MX" as its damaged one.
    std::snprintf(maskName, sizeof(maskName), "%s_M", name);
    m_colorMask = pmTexture_CreateNamed(maskName);
    std::snprintf(maskName, sizeof(maskName), "%s_MX", name);
    m_damagedColorMask = pmTexture_CreateNamed(maskName);
    // Marks the masks as created here, so ReleaseMasks destroys them; masks given to SetColorMasks
    // are only forgotten.
    m_ownsMasks = true;
}

void gfxPlaneDecalSet::ReleaseMasks()
{
    for (pmTexture** mask : {&m_colorMask, &m_damagedColorMask})
    {
        if (m_ownsMasks && *mask != nullptr)
            pmTexture_Destroy(*mask);
        *mask = nullptr;
    }
    m_ownsMasks = false;
}

// Borrows both textures: the caller must keep them alive while the set uses them.
void gfxPlaneDecalSet::SetColorMasks(pmTexture* intact, pmTexture* damaged)
{
    ReleaseMasks();
    m_colorMask = intact;
    m_damagedColorMask = damaged;
}

void gfxPlaneDecalSet::Release()
{
    // The record can outlive this set, so the texture pointers written into it are cleared.
    if (m_decals != nullptr)
        for (gfxPlaneDecal& decal : m_decals->Decals)
            decal.texture = nullptr;
    m_decals = nullptr;
    std::vector<int32_t>().swap(m_decalsPerNode);
    m_levelCount = 0;
    m_nodeCount = 0;
    if (m_decalMaterials != nullptr)
        pmModelStream_Destroy(m_decalMaterials);
    m_decalMaterials = nullptr;
    ReleaseMasks();
}

// Finds the nodes of one level by name. Call it after Init, and once for level 0: slots are
// counted up there, so a second pass without Init would go on counting from the first.
void gfxPlaneDecalSet::ResolveNodes(uint32_t level, const std::vector<std::string>& nodeNames, const char* planeName,
                                    const gfxPlaneDecalTexture* (*findTexture)(const char* name),
                                    const pmModelStream* materials, pmShader* decalShader)
{
    // The materials are cloned once, from level 0, and the model's own stream is left alone.
    if (level == 0 && materials != nullptr && m_decalMaterials == nullptr)
    {
        m_decalMaterials = pmModelStream_Clone(materials);
        // Nodes with "Glass" in their name keep their own shader. The NoNode bound keeps the index
        // within what the 16-bit cast can hold.
        for (size_t node = 0; m_decalMaterials != nullptr && node < nodeNames.size() && node < NoNode; ++node)
            if (nodeNames[node].find("Glass") == std::string::npos)
                pmModelRenderStateStream_SetShader(m_decalMaterials, uint16_t(node), decalShader);
    }
    if (m_decals == nullptr || level >= m_levelCount)
        return;
    for (gfxPlaneDecal& decal : m_decals->Decals)
    {
        decal.texture = findTexture != nullptr ? findTexture(decal.Default_Texture.c_str()) : nullptr;
        for (gfxPlaneDecalLocation& location : decal.Locations)
        {
            char name[256];
            // Part "Wing" at level 2 is looked for as "L2_Wing"; the comparison is exact,
            // including case.
            std::snprintf(name, sizeof(name), "L%u_%s", level, location.PartName.c_str());
            const auto found = std::find(nodeNames.begin(), nodeNames.end(), name);
            // An index at or above NoNode counts as missing, because the stored value could not be
            // told from the marker.
            const bool exists = found != nodeNames.end() && size_t(found - nodeNames.begin()) < NoNode;
            location.nodeIndices[level] = exists ? uint16_t(found - nodeNames.begin()) : NoNode;
            // Only level 0 hands out slots; the other levels reuse them, so a decal keeps its slot
            // when the level changes.
            if (level != 0)
                continue;
            // The node count bounds m_decalsPerNode, which is indexed with this node below.
            if (!exists || location.nodeIndices[0] >= m_nodeCount)
            {
                crLog_Info("decal nodex not found: %s: %s\n", planeName != nullptr ? planeName : "", name);
                location.nodeIndices[0] = NoNode;
                continue;
            }
            // The first location on a node gets slot 0, the second 1 and the third 2.
            location.slot = m_decalsPerNode[location.nodeIndices[0]]++;
        }
    }
}

// Keeps a pointer to the set and sizes its slots once, as levels times nodes. The set must
// therefore outlive the scheme and keep its counts.
gfxPlaneColorScheme::gfxPlaneColorScheme(const gfxPlaneDecalSet& set)
    : m_set(&set), m_nodeCount(set.GetNodeCount()), m_slots(size_t(set.GetLevelCount()) * set.GetNodeCount())
{
    Reset();
}

// Goes back to the record's default colours, turned from 0..255 into 0..1 (51 becomes 0.2), or to
// black without a record. The decal entries are emptied too; default textures are not applied
// here.
void gfxPlaneColorScheme::Reset()
{
    const gfxPlaneDecals* decals = m_set->GetDecals();
    const maVector3D zero(0.0f, 0.0f, 0.0f);
    const maVector3D* defaults[3] = {decals != nullptr ? &decals->Default_Diffuse_Color_0_255 : &zero,
                                     decals != nullptr ? &decals->Default_Diffuse_Color_1_255 : &zero,
                                     decals != nullptr ? &decals->Default_Diffuse_Color_2_255 : &zero};
    for (int32_t i = 0; i < 3; ++i)
        m_colours[i] = maVector3D(defaults[i]->x / 255.0f, defaults[i]->y / 255.0f, defaults[i]->z / 255.0f);
    std::fill(m_slots.begin(), m_slots.end(), gfxPlaneDecalSlot{});
}

// Gives 0 when the plane has no record, which also guards the access in GetDecal.
int32_t gfxPlaneColorScheme::GetDecalCount() const
{
    const gfxPlaneDecals* decals = m_set->GetDecals();
    return decals != nullptr ? int32_t(decals->Decals.size()) : 0;
}

const gfxPlaneDecal* gfxPlaneColorScheme::GetDecal(int32_t index) const
{
    return index >= 0 && index < GetDecalCount() ? &m_set->GetDecals()->Decals[size_t(index)] : nullptr;
}

void gfxPlaneColorScheme::SetLevel(uint32_t level)
{
    // A level the set does not have falls back to 0, so slot lookups stay in range.
    m_level = level < m_set->GetLevelCount() ? level : 0;
}

// Writes the texture into every usable location of the decal, at all levels at once, so a later
// SetLevel needs no further work. A null texture writes an empty entry and so takes the decal off.
void gfxPlaneColorScheme::SetDecal(const gfxPlaneDecal& decal, const gfxPlaneDecalTexture* texture)
{
    for (const gfxPlaneDecalLocation& location : decal.Locations)
    {
        // Two entries a node: a third location on it shows nowhere.
        if (location.slot < 0 || location.slot > 1)
            continue;
        gfxPlaneDecalEntry entry;
        if (texture != nullptr)
        {
            // A refused location keeps the entry it had, while the decal's other locations are
            // still updated.
            if (!gfxPlaneDecal_Fit(location, *texture, &entry.offset, &entry.sizeInv))
            {
                static int32_t s_refused = 0;
                crLog_ErrorRepeated(++s_refused, "Decal %s refused: the decal or its location has no size\n",
                                    texture->TextureName.c_str());
                continue;
            }
            entry.diffuse = texture->diffuseTexture;
            entry.specular = texture->specularTexture;
        }
        for (uint32_t level = 0; level < m_set->GetLevelCount(); ++level)
        {
            // Parts may be missing at some levels; the decal is then simply absent there.
            const uint16_t node = location.nodeIndices[level];
            // Slots are stored level by level: with 10 nodes, node 3 of level 2 is at 2 * 10 + 3 =
            // 23.
            if (node != gfxPlaneDecalSet::NoNode && node < m_nodeCount)
                m_slots[level * m_nodeCount + node].entries[location.slot] = entry;
        }
    }
}

// Works out what one node draw needs without touching the shader. Empty entries get the blank
// texture instead of being left out, so the decal of the node drawn before does not show on this
// one.
gfxPlaneNodeDecalBinding gfxPlaneColorAndDecals_GetNodeBinding(const gfxPlaneColorScheme& scheme, uint32_t node,
                                                               bool damaged, int32_t renderMode, pmTexture* blank)
{
    gfxPlaneNodeDecalBinding binding;
    // The damage mode forces the damaged mask, the usual mode follows the flag, and any other mode
    // uses the intact mask.
    binding.damagedMask =
        renderMode == gfxPlaneRenderMode_Damage || (renderMode == gfxPlaneRenderMode_Usual && damaged);
    // A node outside the set has no slot to read, so both entries become blank.
    if (node >= scheme.GetSet().GetNodeCount())
    {
        binding.entries[0].diffuse = binding.entries[0].specular = blank;
        binding.entries[1].diffuse = binding.entries[1].specular = blank;
        return binding;
    }
    const gfxPlaneDecalSlot& slot = scheme.GetSlot(scheme.GetLevel(), node);
    for (int32_t i = 0; i < 2; ++i)
    {
        if (slot.entries[i].diffuse != nullptr)
            binding.entries[i] = slot.entries[i];
        else
        {
            binding.entries[i] = gfxPlaneDecalEntry{};
            binding.entries[i].diffuse = binding.entries[i].specular = blank;
        }
    }
    return binding;
}

namespace
{
// Belongs to the database; this pointer is valid only between startup and shutdown.
gfxPlaneDecalTextures* s_decalList = nullptr;
bool s_decalStarted = false;
pmShader* s_decalShader = nullptr;
// Set at the first attempt, so a failed load is neither repeated nor logged again at each request.
bool s_decalShaderTried = false;
slStreamingManager_BlockRequestCount* s_decalStreamer = nullptr;
// Owned here, while the streamer holds the same pointers; entry i belongs to decal texture i.
std::vector<slStreamingTexturePack*> s_decalRequests;
}  // namespace

// Returns a pointer into the database object, not a copy. The type is checked before the cast
// because the same folder also holds records of other types, such as "decalTextures" and
// "allPlanes".
gfxPlaneDecals* gfxPlaneColorAndDecals_FindPlaneDecals(const char* planeName)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* planes = objects != nullptr ? objects->FindObject("global/swarms/planes") : nullptr;
    dbNamedObject* found = planes != nullptr && planeName != nullptr ? planes->FindObject(planeName) : nullptr;
    if (found == nullptr || found->GetObjectType() == nullptr ||
        !found->GetObjectType()->IsA(gfxSwarmActorPlaneProperties::GetStaticObjectType()))
        return nullptr;
    return &static_cast<gfxSwarmActorPlaneProperties*>(found)->Decals;
}

namespace
{
// What the plane actors and instances, a floor below, ask of this module.
class gfxPlaneDecalServicesImpl : public gfxSwarmPlaneDecalServices
{
public:
    bool PlaneHasDecals(const char* planeName) override
    {
        const gfxPlaneDecals* decals = gfxPlaneColorAndDecals_FindPlaneDecals(planeName);
        // A record with an empty decal list counts as having no decals.
        return decals != nullptr && !decals->Decals.empty();
    }
    // Returns null for a plane without decals. Otherwise the caller owns the set and gives it back
    // through DestroySet.
    gfxPlaneDecalSet* CreateSet(const char* planeName, const gfxSwarmPlaneLOD* lods) override
    {
        if (lods == nullptr || !PlaneHasDecals(planeName))
            return nullptr;
        // Levels 0 and 1 name their nodes from the chunk, levels 2 to 4 from their models; the
        // front end's draw alone binds decal materials, so no level-0 material stream is given.
        gfxPlaneDecalSet* set = new gfxPlaneDecalSet();
        // Level 0 sets the node count for all levels; SetDecal skips nodes of other levels that
        // lie beyond it.
        set->Init(uint32_t(gfxSwarmPlaneLOD_Count), planeName, uint32_t(lods[0].GetNodeCount()));
        // The find function returns a non-const pointer, so its type differs from the parameter's;
        // a lambda without captures converts to the function pointer needed.
        const auto findTexture = [](const char* name) -> const gfxPlaneDecalTexture* {
            return gfxPlaneColorAndDecals_FindDecalTexture(name);
        };
        for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
            set->ResolveNodes(uint32_t(l), lods[l].nodeNames, planeName, findTexture);
        return set;
    }
    void DestroySet(gfxPlaneDecalSet* set) override { delete set; }
    pmShader* GetDecalShader() override { return gfxPlaneColorAndDecals_GetDecalShader(); }
    gfxPlaneColorScheme* CreateScheme(const gfxPlaneDecalSet& set) override { return new gfxPlaneColorScheme(set); }
    void DestroyScheme(gfxPlaneColorScheme* scheme) override { delete scheme; }
    void ResetScheme(gfxPlaneColorScheme& scheme) override { scheme.Reset(); }
    void SetColour(gfxPlaneColorScheme& scheme, int32_t index, const maVector3D& colour) override
    {
        // A scheme has three colours; any other index is ignored.
        if (index >= 0 && index < 3)
            scheme.SetColor(index, colour);
    }
    void SetDecal(gfxPlaneColorScheme& scheme, int32_t slot, int32_t decalTexture) override
    {
        // A texture index out of range, such as -1, gives a null texture and so clears the decal.
        if (const gfxPlaneDecal* decal = scheme.GetDecal(slot))
            scheme.SetDecal(*decal, gfxPlaneColorAndDecals_GetDecalTexture(decalTexture));
    }
    int32_t GetDecalCount(const gfxPlaneColorScheme& scheme) override { return scheme.GetDecalCount(); }
};
gfxPlaneDecalServicesImpl s_decalServices;
}  // namespace

// A second call without a shutdown in between does nothing, so the textures and requests are not
// created twice.
void gfxPlaneColorAndDecals_Startup(int32_t blockCount)
{
    if (s_decalStarted)
        return;
    s_decalStarted = true;
    // The services stay: sets and schemes made while the module was up are freed through them.
    gfxSwarmPlane_SetDecalServices(&s_decalServices);
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* planes = objects != nullptr ? objects->FindObject("global/swarms/planes") : nullptr;
    dbNamedObject* found = planes != nullptr ? planes->FindObject("decalTextures") : nullptr;
    if (found != nullptr && found->GetObjectType() != nullptr &&
        found->GetObjectType()->IsA(gfxPlaneDecalTextures::GetStaticObjectType()))
        s_decalList = static_cast<gfxPlaneDecalTextures*>(found);
    // Without the list the module still counts as started: the decal shader can be loaded, while
    // the texture count stays 0.
    if (s_decalList == nullptr)
        return;
    const int32_t count = int32_t(s_decalList->DecalTextures.size());
    // There is at least one block per texture, and blockCount can only raise that: 16 blocks asked
    // for with 40 textures give 40.
    s_decalStreamer = new slStreamingManager_BlockRequestCount(std::max(blockCount, count),
                                                               new slStreamingBlockAllocator, count, 0.3f);
    slStreamingBlockSizes sizes;
    s_decalRequests.assign(size_t(count), nullptr);
    for (int32_t i = 0; i < count; ++i)
    {
        // An entry named "star" reads "planes/decal_star.texpack.w32.chunk" and creates the
        // textures "star_d" and "star_s".
        gfxPlaneDecalTexture& entry = s_decalList->DecalTextures[size_t(i)];
        char name[260];
        std::snprintf(name, sizeof(name), "planes/decal_%s.texpack.w32.chunk", entry.TextureName.c_str());
        s_decalRequests[size_t(i)] = new slStreamingTexturePack(name);
        sizes.Add(s_decalRequests[size_t(i)]);
        s_decalStreamer->SetRequest(i, s_decalRequests[size_t(i)]);
        // They fill in when the entry's pack is loaded.
        std::snprintf(name, sizeof(name), "%s_d", entry.TextureName.c_str());
        entry.diffuseTexture = pmTexture_CreateNamed(name);
        std::snprintf(name, sizeof(name), "%s_s", entry.TextureName.c_str());
        entry.specularTexture = pmTexture_CreateNamed(name);
    }
    // Comes after the loop because the sizes must have taken in every request.
    s_decalStreamer->Initialise(sizes);
    // All packs get the same priority, so none is favoured.
    for (slStreamingTexturePack* request : s_decalRequests)
        request->AddPriority(1.0f);
}

// Undoes startup and also works after one that found no list, since each pointer is tested or may
// be null.
void gfxPlaneColorAndDecals_Shutdown()
{
    if (s_decalShader != nullptr)
        pmShader_Destroy(s_decalShader);
    s_decalShader = nullptr;
    // Lets the next startup try the shader again.
    s_decalShaderTried = false;
    // The streamer gives back the blocks of the packs it loaded before the packs go.
    delete s_decalStreamer;
    s_decalStreamer = nullptr;
    for (slStreamingTexturePack* request : s_decalRequests)
        delete request;
    // Its storage came from the level's pool, which must end empty.
    std::vector<slStreamingTexturePack*>().swap(s_decalRequests);
    if (s_decalList != nullptr)
        for (gfxPlaneDecalTexture& entry : s_decalList->DecalTextures)
        {
            // The textures were created at startup, but the record they sit in belongs to the
            // database, so the pointers are cleared as well as destroyed.
            for (pmTexture** texture : {&entry.diffuseTexture, &entry.specularTexture})
            {
                if (*texture != nullptr)
                    pmTexture_Destroy(*texture);
                *texture = nullptr;
            }
        }
    // The list is the database's: it may go with the next reload.
    s_decalList = nullptr;
    s_decalStarted = false;
    // The scheme is only borrowed and may be freed after this, so the pointer must not stay
    // behind.
    gfxPlaneColorAndDecals_ClearCurrentScheme();
}

bool gfxPlaneColorAndDecals_IsStarted()
{
    return s_decalStarted;
}

// Loads the shader at the first request. Null means the module is not started or the load failed.
pmShader* gfxPlaneColorAndDecals_GetDecalShader()
{
    if (!s_decalStarted)
        return nullptr;
    if (!s_decalShaderTried)
    {
        s_decalShaderTried = true;
        s_decalShader = pmShader_Load("DiffuseNormalSpecDecal");
        if (s_decalShader == nullptr)
            crLog_Error("The plane decal shader DiffuseNormalSpecDecal did not load\n");
    }
    return s_decalShader;
}

void gfxPlaneColorAndDecals_UpdateStreaming()
{
    // There is no streamer before startup or when the database has no texture list.
    if (s_decalStreamer != nullptr)
        s_decalStreamer->Update();
}

// The 0 for a missing list is what keeps the index and name lookups from touching a null pointer.
int32_t gfxPlaneColorAndDecals_GetDecalTextureCount()
{
    return s_decalList != nullptr ? int32_t(s_decalList->DecalTextures.size()) : 0;
}

gfxPlaneDecalTexture* gfxPlaneColorAndDecals_GetDecalTexture(int32_t index)
{
    if (index < 0 || index >= gfxPlaneColorAndDecals_GetDecalTextureCount())
        return nullptr;
    return &s_decalList->DecalTextures[size_t(index)];
}

// Ignores case and returns the first match; a null name finds nothing.
gfxPlaneDecalTexture* gfxPlaneColorAndDecals_FindDecalTexture(const char* name)
{
    for (int32_t i = 0; name != nullptr && i < gfxPlaneColorAndDecals_GetDecalTextureCount(); ++i)
        if (strcasecmp(s_decalList->DecalTextures[size_t(i)].TextureName.c_str(), name) == 0)
            return &s_decalList->DecalTextures[size_t(i)];
    return nullptr;
}

int32_t gfxPlaneColorAndDecals_GetStreamerBlockCount()
{
    return s_decalStreamer != nullptr ? s_decalStreamer->GetBlockCount() : 0;
}

const slStreamingTexturePack* gfxPlaneColorAndDecals_GetStreamRequest(int32_t index)
{
    return index >= 0 && size_t(index) < s_decalRequests.size() ? s_decalRequests[size_t(index)] : nullptr;
}

namespace
{
// Set by ApplyScheme and read at each node draw; the scheme must stay alive until it is cleared or
// replaced.
const gfxPlaneColorScheme* s_decalScheme = nullptr;
int32_t s_decalRenderMode = gfxPlaneRenderMode_Usual;

// The sixteen decal symbols, looked up again when the symbol table has restarted.
enum DecalSymbol : int32_t
{
    // The order matters: each decal's four symbols, and each group of three colours, are reached
    // by adding to the first one.
    DecalSym_DiffuseDecal0,
    DecalSym_SpecularDecal0,
    DecalSym_DecalOffset0,
    DecalSym_DecalSizeInv0,
    DecalSym_DiffuseDecal1,
    DecalSym_SpecularDecal1,
    DecalSym_DecalOffset1,
    DecalSym_DecalSizeInv1,
    DecalSym_ColorMask,
    DecalSym_OldDiffuse0,
    DecalSym_OldDiffuse1,
    DecalSym_OldDiffuse2,
    DecalSym_NewDiffuse0,
    DecalSym_NewDiffuse1,
    DecalSym_NewDiffuse2,
    DecalSym_DecalBoost,
    DecalSym_Count
};
// Indexed by DecalSymbol, so a change to the enum needs the same change here.
const char* const s_decalSymbolNames[DecalSym_Count] = {
    "g_diffuseDecalTexture0", "g_specularDecalTexture0", "g_decalOffset0",     "g_decalSizeInv0",
    "g_diffuseDecalTexture1", "g_specularDecalTexture1", "g_decalOffset1",     "g_decalSizeInv1",
    "g_colorMaskTexture",     "g_oldDiffuseColor0",      "g_oldDiffuseColor1", "g_oldDiffuseColor2",
    "g_newDiffuseColor0",     "g_newDiffuseColor1",      "g_newDiffuseColor2", "g_tarnwing2DecalBoost"};
pmShaderSymbolId s_decalSymbols[DecalSym_Count];
uint32_t s_decalSymbolGeneration = 0;
bool s_decalSymbolsFound = false;

// Must return true before the symbol ids are used; while the symbol table is down, callers set
// nothing.
bool DecalSymbols()
{
    if (!pmShaderSymbols_IsStarted())
        return false;
    // The flag covers the first call, when the table's generation might equal the stored 0.
    if (!s_decalSymbolsFound || s_decalSymbolGeneration != pmShaderSymbols_GetGeneration())
    {
        for (int32_t i = 0; i < DecalSym_Count; ++i)
            s_decalSymbols[i] = pmShaderSymbols_GetId(s_decalSymbolNames[i]);
        s_decalSymbolGeneration = pmShaderSymbols_GetGeneration();
        s_decalSymbolsFound = true;
    }
    return true;
}

void SetDecalColorMask(pmTexture* mask)
{
    pmShaderSymbolId_SetTextureWithSampler(s_decalSymbols[DecalSym_ColorMask], mask, &pmSamplerState_LinearWrap);
}

void SetDecalEntry(int32_t index, const gfxPlaneDecalEntry& entry)
{
    // Index 1 starts at symbol 4, so its specular texture, offset and inverse size are symbols 5,
    // 6 and 7.
    const int32_t base = index == 0 ? DecalSym_DiffuseDecal0 : DecalSym_DiffuseDecal1;
    pmShaderSymbolId_SetTexture(s_decalSymbols[base], entry.diffuse);
    pmShaderSymbolId_SetTexture(s_decalSymbols[base + 1], entry.specular);
    pmShaderSymbolId_SetVector2D(s_decalSymbols[base + 2], entry.offset.x, entry.offset.y);
    pmShaderSymbolId_SetVector2D(s_decalSymbols[base + 3], entry.sizeInv.x, entry.sizeInv.y);
}

const gfxSwarmActorPlaneAllProperties* FindDecalAllPlanes()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* planes = objects != nullptr ? objects->FindObject("global/swarms/planes") : nullptr;
    dbNamedObject* found = planes != nullptr ? planes->FindObject("allPlanes") : nullptr;
    if (found == nullptr || found->GetObjectType() == nullptr ||
        !found->GetObjectType()->IsA(gfxSwarmActorPlaneAllProperties::GetStaticObjectType()))
        return nullptr;
    return static_cast<const gfxSwarmActorPlaneAllProperties*>(found);
}
}  // namespace

// Sets the values shared by the whole plane; call it before the node draws. A null scheme changes
// nothing, so the scheme applied earlier stays current.
void gfxPlaneColorAndDecals_ApplyScheme(const gfxPlaneColorScheme* scheme)
{
    if (scheme == nullptr)
        return;
    // Kept even while the symbols are down, so node draws can use it once they are up.
    s_decalScheme = scheme;
    if (!DecalSymbols())
        return;
    const gfxPlaneDecalSet& set = scheme->GetSet();
    SetDecalColorMask(set.GetColorMask());
    const gfxPlaneDecals* decals = set.GetDecals();
    const maVector3D zero(0.0f, 0.0f, 0.0f);
    const maVector3D* defaults[3] = {&zero, &zero, &zero};
    if (decals != nullptr)
    {
        defaults[0] = &decals->Default_Diffuse_Color_0_255;
        defaults[1] = &decals->Default_Diffuse_Color_1_255;
        defaults[2] = &decals->Default_Diffuse_Color_2_255;
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        // The old colours are the record's defaults and the new ones come from the scheme, both in
        // 0..1. After a Reset the two are equal.
        pmShaderSymbolId_SetVector3D(s_decalSymbols[DecalSym_OldDiffuse0 + i], defaults[i]->x / 255.0f, defaults[i]->y / 255.0f,
                                     defaults[i]->z / 255.0f);
        const maVector3D& colour = scheme->GetColor(i);
        pmShaderSymbolId_SetVector3D(s_decalSymbols[DecalSym_NewDiffuse0 + i], colour.x, colour.y, colour.z);
    }
    gfxPlaneDecalEntry blank;
    blank.diffuse = blank.specular = pmTextureDefaults_GetBlackTransparent();
    // Both entries start blank, so a node drawn without its own binding does not show the previous
    // plane's decals.
    SetDecalEntry(0, blank);
    SetDecalEntry(1, blank);
    // The boost is looked up per call: the record belongs to the database and may be reloaded.
    const gfxSwarmActorPlaneAllProperties* all = FindDecalAllPlanes();
    // Without the "allPlanes" record the boost is 0.
    pmShaderSymbolId_SetFloat(s_decalSymbols[DecalSym_DecalBoost], all != nullptr ? all->DecalBoost : 0.0f);
}

// Call it while a model's command stream runs, because it asks the stream which node is current.
void gfxPlaneColorAndDecals_ApplyNodeDecals(bool damaged)
{
    if (s_decalScheme == nullptr || !DecalSymbols())
        return;
    const gfxPlaneNodeDecalBinding binding =
        gfxPlaneColorAndDecals_GetNodeBinding(*s_decalScheme, pmModelStream_GetCurrentNodex(), damaged, s_decalRenderMode,
                                              pmTextureDefaults_GetBlackTransparent());
    const gfxPlaneDecalSet& set = s_decalScheme->GetSet();
    // Set again for each node, since the damaged flag may differ from one node to the next.
    SetDecalColorMask(binding.damagedMask ? set.GetDamagedColorMask() : set.GetColorMask());
    SetDecalEntry(0, binding.entries[0]);
    SetDecalEntry(1, binding.entries[1]);
}

void gfxPlaneColorAndDecals_ClearCurrentScheme()
{
    s_decalScheme = nullptr;
}

const gfxPlaneColorScheme* gfxPlaneColorAndDecals_GetCurrentScheme()
{
    return s_decalScheme;
}

// The mode stays until it is set again; clearing the scheme does not reset it.
void gfxPlaneColorAndDecals_SetRenderMode(int32_t mode)
{
    s_decalRenderMode = mode;
}

int32_t gfxPlaneColorAndDecals_GetRenderMode()
{
    return s_decalRenderMode;
}

namespace
{
// Holds the replaced handler only while a front end plane is drawn.
pmModelCommandHandler s_frontEndPreviousDraw = nullptr;

// Stands in for the draw command's handler: it sets the node's decals first, then lets the
// previous handler draw with them.
void DrawFrontEndNode(uint32_t operandCount, uint32_t word, const uint32_t* operands)
{
    // The front end passes the plane as undamaged; only the damage render mode still selects the
    // damaged mask.
    gfxPlaneColorAndDecals_ApplyNodeDecals(false);
    if (s_frontEndPreviousDraw != nullptr)
        s_frontEndPreviousDraw(operandCount, word, operands);
}
}  // namespace

// Draws one model with its scheme by wrapping the draw command for the length of the call. The
// previous handler is kept in one static, so calls must not be nested.
void gfxPlaneColorAndDecals_DrawFrontEndPlane(const pmModel* model, const gfxPlaneColorScheme* scheme)
{
    const pmModelStream* commands = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Command) : nullptr;
    // Leaves before any shared state is changed, so there is nothing to put back.
    if (commands == nullptr)
        return;
    gfxPlaneColorAndDecals_ApplyScheme(scheme);
    // The front end has no scene shadow: the bodies take the full sun.
    slSceneShadow_SetNoReceiversIfUnset();
    s_frontEndPreviousDraw = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, DrawFrontEndNode);
    pmModel_BindStreams(model);
    // Bound after the model's streams so that the decal materials replace its render states; the
    // other order would bring the model's own back.
    if (scheme != nullptr && scheme->GetSet().GetDecalMaterials() != nullptr)
        pmModelStream_Bind(scheme->GetSet().GetDecalMaterials());
    pmModelCommandStream_Execute(commands);
    // Without this, later draws of other models would also pass through the front end handler.
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, s_frontEndPreviousDraw);
    s_frontEndPreviousDraw = nullptr;
    // The scheme belongs to the caller, who may free it once this returns.
    gfxPlaneColorAndDecals_ClearCurrentScheme();
}
