/*
 * Loads a city and ties the engine's cityscape to the game's database, damage events, lighting and
 * render passes. StartLoad requests the WAD; repeated calls of ProcessCityWad and UpdateLoading
 * then carry m_state through the model load to ready or failed, and culling and drawing do nothing
 * until it is ready. PrepareFrame collects the culled city and prepares impostors, BeginRender
 * sets shader inputs, the Render methods draw and EndRender resets the bins. Damage comes in
 * through hooks set by the constructor and leaves as one event per building hit. LOD distances and
 * health come from database records matched to structures by name.
 */
#include "Graphics/Environmental/GFX_CityScape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_AttributeType.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Environmental/GFX_CityScapeFireLights.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Metagame/State/ME_GameState.h"
#include "Memory/MEM_Pool.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_TexturePackChunk.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "Profiling/CR_Profiler.h"
#include "SF_FilenameArchive.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"

namespace
{
// Read when a city is constructed (distance scale 1.0 when on, 0.7 when off), so a change through
// SetGraphicsOptions takes hold with the next gfxCityScape and not with the running one.
bool s_lodDistanceOption = true;

// Gives null at whichever step is missing: no object manager, no such folder, or no such object in
// it. Callers need just the one check.
dbNamedObject* CsFind(const char* folder, const char* name)
{
    const dbObjectManager* objects = dbObjectManager::Instance();
    const dbFolder* found = objects != nullptr ? objects->FindObject(folder) : nullptr;
    return found != nullptr ? found->FindObject(name) : nullptr;
}

// The type is tested before the cast, so a record with the right name but another type counts as
// absent instead of being read through the wrong class.
template <class T>
T* CsFindTyped(const char* folder, const char* name)
{
    dbNamedObject* object = CsFind(folder, name);
    return object != nullptr && object->GetObjectType() != nullptr &&
                   object->GetObjectType()->IsA(T::GetStaticObjectType())
               ? static_cast<T*>(object)
               : nullptr;
}

// Every structure record of "global/cityscape/structures".
template <class F>
void CsForEachStructureRecord(F&& visit)
{
    const dbObjectManager* objects = dbObjectManager::Instance();
    const dbFolder* folder = objects != nullptr ? objects->FindObject("global/cityscape/structures") : nullptr;
    if (folder == nullptr)
        return;
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        if (object != nullptr && object->GetObjectType() != nullptr &&
            object->GetObjectType()->IsA(gfxCityscapeStructure::GetStaticObjectType()))
            visit(*static_cast<gfxCityscapeStructure*>(object));
    }
}

// A load root for the scope's life: a path slot holding the folder, made the shader or texture
// root, then the previous root put back and the slot given up.
class CsLoadRoot
{
public:
    // The previous root is read before the new one is set. When no path slot can be had, m_slot is
    // negative, the root stays as it was and the destructor does nothing.
    CsLoadRoot(const char* folder, int32_t (*get)(), void (*set)(int32_t)) : m_set(set), m_previous(get())
    {
        m_slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), folder);
        if (m_slot >= 0)
            m_set(m_slot);
    }
    ~CsLoadRoot()
    {
        if (m_slot < 0)
            return;
        // The old root goes back first, so the current root is never a slot that has already been
        // released.
        m_set(m_previous);
        sfFileManager_ReleasePath(m_slot);
    }
    // A copy would restore the root and release the slot a second time.
    CsLoadRoot(const CsLoadRoot&) = delete;
    CsLoadRoot& operator=(const CsLoadRoot&) = delete;

private:
    void (*m_set)(int32_t);
    int32_t m_previous;
    int32_t m_slot = -1;
};

// The city's shader and texture folders, as engine paths.
constexpr const char* k_csShaderRoot = "shaders/";
constexpr const char* k_csTextureRoot = "cityscape/textures/";

// The database's flags, LOD distances and health are applied to library 0 alone, which is what
// this returns. The fade bands and effects in LoadDamageResources and LoadStructureEffects go
// through every library instead. Null without a structure manager, so callers test the result.
slCityScapeStructureLibrary* CsFirstLibrary()
{
    slCityScapeStructureManager* structures = slCityScapeStructureManager::GetInstance();
    return structures != nullptr ? structures->GetLibrary(0) : nullptr;
}

// The hook carries no argument, so the city is looked up through the planet environment at the
// time of the call. Without an environment or a city the call does nothing.
void CsReapplyRunningCity()
{
    const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    if (gfxCityScape* city = environment != nullptr ? environment->GetCityScape() : nullptr)
        city->ApplyLODSettings();
}

// The weapons' area damage and the effects listener reach the city through these.
void CsSphereDamage(const maVector3D& centre, float radius, const evEvent_DamageEffect& record)
{
    if (gfxCityScape* city = gfxCityScape::GetInstance())
        city->ApplySphereDamage(centre, radius, record);
}

// The pair is the damage effect first and the death effect second, the order in which
// LoadStructureEffects stores them. Without a city both are null.
gfxCityscapeEffectPair CsStructureEffects(const slCityScapePlacement& placement)
{
    const gfxCityScape* city = gfxCityScape::GetInstance();
    if (city == nullptr)
        return {};
    return {city->GetStructureEffect(placement.GetStructure(), 0), city->GetStructureEffect(placement.GetStructure(), 1)};
}
} // namespace

void gfxCityScape::SetGraphicsOptions(bool lodDistance) { s_lodDistanceOption = lodDistance; }

// The three hooks are plain functions that look the city up when they are called, so they hold no
// pointer to this object. The destructor takes them out again.
gfxCityScape::gfxCityScape() : m_engineCityScape(new slCityScape())
{
    m_structureHealth = CsFindTyped<gfxCityscapeStructureCategories>("global/cityscape", "StructureHealth");
    slCityScape_SetLodDistanceScale(s_lodDistanceOption ? 1.0f : 0.7f);
    gfxCityScape_SetReapplyLODSettingsHook(&CsReapplyRunningCity);
    gfxEnvironment_SetSphereDamage(&CsSphereDamage);
    gfxCityscapeEffects_SetLookup(&CsStructureEffects);
}

// The loop below covers both halves of a load: when ProcessCityWad has opened the WAD it returns
// false, and the || then calls UpdateLoading in the same pass. A city that never started, failed
// or is already ready makes both return false, so the loop ends at once.
gfxCityScape::~gfxCityScape()
{
    // A load still under way finishes first (the WAD's buffers and the chunks' requests).
    while (ProcessCityWad() || UpdateLoading())
    {
        fiSystem_Update();
        syThread_Yield();
    }
    gfxCityScape_SetReapplyLODSettingsHook(nullptr);
    gfxEnvironment_SetSphereDamage(nullptr);
    gfxCityscapeEffects_SetLookup(nullptr);
    // The environment is cleared only if it still points at this city, so a cityscape set by
    // someone else stays in place.
    if (gfxEnvironment_GetCityScape() == m_engineCityScape)
        gfxEnvironment_SetCityScape(nullptr);
    // The texture was created after its pack was loaded, and goes before the pack does.
    if (m_damageTexture != nullptr)
        pmTexture_Destroy(m_damageTexture);
    if (m_damageTexturePack != nullptr)
    {
        // The pack's destruction waits for its read to end.
        m_damageTexturePack->Release();
        delete m_damageTexturePack;
    }
    // Placements refer to structures, so the cells are emptied while the libraries still exist.
    // The slCityScape object itself is deleted at the very end.
    m_engineCityScape->ReleaseCells();
    // Whatever the load made goes, also after a failed model library.
    slCityScapeManager::DestroyInstance();
    // Set only when SetupMemory got as far as starting the bins; a load that failed on the WAD
    // never did. The bins shut down before the scratch pad is destroyed, because the pad is their
    // parent pool.
    if (m_binsStarted)
        slCityScapeRenderBins_Shutdown();
    if (m_scratchPad != nullptr)
        m_scratchPadParent->DestroySubPool(m_scratchPad);
    if (m_instanceVertexBuffers != nullptr)
        pmVertexBufferPool_Destroy(m_instanceVertexBuffers);
    delete m_engineCityScape;
}

// Sets the reader's temporary pool, which stays in force after this returns. ProcessCityWad puts
// it back to -1 whether the WAD loads or fails, so it must be called until it stops returning
// true.
void gfxCityScape::StartLoad(const char* cityName, int32_t poolType)
{
    // The readers' loading pool until the WAD's libraries and placements are in: the planes'
    // streaming pool (the current pool when the pool set has none).
    const int32_t loadingPool = coMemoryPools::GetPoolIndex(coMemoryPoolType_SwarmsPlanes);
    utlXml_TemporaryPool = loadingPool >= 0 ? loadingPool : mem_GetCurrentPool();
    m_cityName = crString(cityName != nullptr ? cityName : "");
    // For "france" this gives "cityscape/cities/france.wad.w32". The path is a member because the
    // status query and the release must name the same file as the request.
    std::snprintf(m_wadPath, sizeof(m_wadPath), "cityscape/cities/%s.wad.w32", m_cityName.c_str());
    // The caller's pool is current for the request alone; the pop must name the same pool type as
    // the push.
    coMemoryPools::PushPool(poolType);
    fiCachedFile_Request(m_wadPath, 0);
    coMemoryPools::PopPool(poolType);
    m_state = State_WadRequested;
}

// True means only that the file is still on its way. False covers three cases, namely nothing
// requested, failure, and success with the models now loading, so m_state has to be read to tell
// them apart.
bool gfxCityScape::ProcessCityWad()
{
    if (m_state != State_WadRequested)
        return false;
    const int32_t status = fiCachedFile_GetStatus(m_wadPath);
    if (status == 0)
        return true;
    char wadName[260];
    // The WAD is opened by its name without the ".wad.w32" ending, while the cached file was
    // requested with it.
    std::snprintf(wadName, sizeof(wadName), "cityscape/cities/%s", m_cityName.c_str());
    if (status < 0 || fiOpenWad(wadName, false) == 0)
    {
        crLog_Error("IO Error reading city wad %s", m_cityName.c_str());
        // A failed read must undo what StartLoad set up: the temporary pool and the cached file
        // request. SetupMemory has not run yet, so there are no bins or buffers to give back.
        utlXml_TemporaryPool = -1;
        fiCachedFile_Release(m_wadPath);
        m_state = State_Failed;
        return false;
    }
    // Starts the render bins and creates the slCityScapeManager with its buffer pool before any
    // library is loaded.
    SetupMemory();
    {
        // The block limits the shader root to these loads and restores the previous root before
        // the WAD is closed. The order inside matters: the flags are set on structures found by
        // name, so the structure library comes before them, and placements refer to structures, so
        // they come last.
        const CsLoadRoot shaders(k_csShaderRoot, &pmShader_GetLoadRoot, &pmShader_SetLoadRoot);
        char name[260];
        std::snprintf(name, sizeof(name), "%s.cml.w32", m_cityName.c_str());
        slCityScapeModelManager::GetInstance()->LoadLibrary(name);
        std::snprintf(name, sizeof(name), "%s.mcsl", m_cityName.c_str());
        slCityScapeStructureManager::GetInstance()->LoadLibrary(name);
        ApplyStructureFlags();
        m_engineCityScape->LoadPlacements("placements.csp");
        utlXml_TemporaryPool = -1;
    }

    // The WAD is closed here although the model libraries go on loading in UpdateLoading. From the
    // next lines on the environment points at this cityscape, which is not yet drawable.
    fiCloseWad();
    fiCachedFile_Release(m_wadPath);
    gfxEnvironment_SetCityScape(m_engineCityScape);
    m_state = State_ModelsLoading;
    return false;
}

namespace
{
// Shared by all cities and read on each UpdateLoading, so a change affects textures made from then
// on and leaves those already made as they are.
uint32_t s_cityDroppedMipMaps = 0;
} // namespace

void gfxCityScape_SetDroppedMipMaps(uint32_t levels)
{
    s_cityDroppedMipMaps = levels;
}

uint32_t gfxCityScape_GetDroppedMipMaps()
{
    return s_cityDroppedMipMaps;
}

// True while the model libraries are loading; false both when the city has become ready and when
// it has failed. The step to ready is taken once, because the state test at the top stops later
// calls.
bool gfxCityScape::UpdateLoading()
{
    if (m_state != State_ModelsLoading)
        return false;
    slCityScapeModelManager* models = slCityScapeModelManager::GetInstance();
    // The libraries make their textures as they advance: with the player's dropped mip levels.
    pmTexture_SetSizeShift(int32_t(gfxCityScape_GetDroppedMipMaps()));
    pmTexturePack_SetSizeShift(int32_t(gfxCityScape_GetDroppedMipMaps()));
    models->Update();
    // The shifts are global, so they go back to 0 at once; otherwise textures made elsewhere would
    // shrink too. The damage texture that LoadDamageResources makes further down is therefore not
    // reduced.
    pmTexturePack_SetSizeShift(0);
    pmTexture_SetSizeShift(0);
    switch (models->GetLoadState())
    {
    case slCityScapeModelLibrary::State_Loading:
        return true;
    case slCityScapeModelLibrary::State_Failed:
        m_state = State_Failed;
        return false;
    default:
        // Reached once the models are neither loading nor failed. The sort has to wait until now
        // because its comparison reads shaders, materials and texture names. LoadDamageResources
        // runs before the state becomes ready, so no frame is drawn without LOD distances and
        // render settings applied.
        slCityScapeStructureManager::GetInstance()->BindAllRenderBins();
        slCityScapeRenderBins_Sort(gfxCityScape_CompareRenderBins);
        LoadDamageResources();
        m_state = State_Ready;
        return false;
    }
}

// Null comes back only when neither the city's own record nor "default" exists, and SetupMemory
// treats that as a fatal error.
const gfxCityscapeMemSettings* gfxCityScape::FindMemSettings(const char* cityName)
{
    // "france (france)" shares the record of "france"; a city without a record takes "default".
    const char* name = cityName == nullptr ? "" : std::strcmp(cityName, "france (france)") == 0 ? "france" : cityName;
    if (const gfxCityscapeMemSettings* own = CsFindTyped<gfxCityscapeMemSettings>("global/cityscape", name))
        return own;
    return CsFindTyped<gfxCityscapeMemSettings>("global/cityscape", "default");
}

namespace
{
// An attribute's override of a memory setting (absent or unreadable: the value stays).
void CsOverride(const utlXmlElement* attributes, const char* name, uint32_t* value)
{
    if (attributes != nullptr)
        if (const char* text = attributes->GetAttribute(name))
            dbText_ParseUnsigned(text, value);
}

void CsOverride(const utlXmlElement* attributes, const char* name, float* value)
{
    if (attributes != nullptr)
        if (const char* text = attributes->GetAttribute(name))
            dbText_ParseFloat(text, value);
}
} // namespace

// Builds up in order of dependence: scratch pad, render bins on it, instance buffers, then the
// manager that takes the buffers. Values start from constants and the city's memory record, and
// attributes may replace some of them; with null attributes nothing is replaced.
void gfxCityScape::SetupMemory(const utlXmlElement* attributes)
{
    const gfxCityscapeMemSettings* memory = FindMemSettings(m_cityName.c_str());
    if (memory == nullptr)
    {
        crDebug_FatalError("Failed to find default cityscape memory settings");
        return;
    }
    // Megabytes may be fractional: 1.5 gives 1572864 bytes.
    const uint32_t scratchPadSize = uint32_t(memory->ScratchPadSizeMB * 1048576.0f);
    crLog_Info("Cityscape mem settings for %s: Scratch pad = %u bytes, Vertex buffer count = %u", m_cityName.c_str(),
               scratchPadSize, memory->VertexBufferCount);

    // The render bins' memory: the scratch pad, carved from the cityscape's pool. A level that gives
    // that kind no pool (or no room) leaves the bins to take memory of their own.
    const coMemoryPools* pools = coMemoryPools::GetInstance();
    // Kept in a member because the destructor gives the scratch pad back through the pool it was
    // carved from.
    m_scratchPadParent = pools != nullptr ? pools->GetPool(coMemoryPoolType_Cityscape) : nullptr;
    m_scratchPad = m_scratchPadParent != nullptr
                       ? m_scratchPadParent->CreateSubPool<memPool>("CityScapeScratchPad", scratchPadSize, 1, 8)
                       : nullptr;
    slCityScapeRenderBinSettings settings;
    settings.parentPool = m_scratchPad;
    settings.allocationSize = scratchPadSize;
    settings.minEntriesPerBuffer = 8;
    settings.maxEntriesPerBuffer = 512;
    settings.entriesCountScalar = 1.3f;
    settings.reservedBinCount = 64;
    CsOverride(attributes, "AllocationSize", &settings.allocationSize);
    CsOverride(attributes, "MinEntriesPerBuffer", &settings.minEntriesPerBuffer);
    CsOverride(attributes, "MaxEntriesPerBuffer", &settings.maxEntriesPerBuffer);
    CsOverride(attributes, "EntriesCountScalar", &settings.entriesCountScalar);
    CsOverride(attributes, "ReservedBinCount", &settings.reservedBinCount);
    slCityScapeRenderBins_Startup(settings);
    m_binsStarted = true;

    // A mission with fire zones lights its city by night: wider instances, half as many a buffer.
    m_vertexStride = 20;
    m_instancesPerBuffer = VertexBufferPoolInstanceCount;
    CsOverride(attributes, "VertexBufferPoolInstanceCount", &m_instancesPerBuffer);
    m_fireLit = false;
    const meGameState* game = meGameState::GetInstance();
    const aiMissionSpec* mission = game != nullptr ? game->GetMissionSpec() : nullptr;
    const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    const gfxLevelEnvironmentSettings* level = environment != nullptr ? environment->GetSettings() : nullptr;
    // All conditions must hold: a mission with at least one fire zone, known level settings, and
    // not daytime. A missing mission or environment leaves the plain layout. This comes after the
    // attribute override, so a fire-lit city has 1024 instances a buffer whatever the attributes
    // say.
    if (mission != nullptr && mission->GetFireZoneCount() > 0 && level != nullptr && !level->IsDayTime)
    {
        m_vertexStride = 36;
        m_instancesPerBuffer = 1024;
        m_fireLit = true;
    }
    // The size is in bytes, stride times instances: a fire-lit city gets 36 * 1024 = 36864 bytes a
    // buffer. Stride and count must be final by this line.
    m_instanceVertexBuffers = pmVertexBufferPool_Create(int32_t(m_vertexStride * m_instancesPerBuffer),
                                                        int32_t(memory->VertexBufferCount));
    uint32_t maxCollisionResults = MaxCollisionResults;
    CsOverride(attributes, "MaxCollisionResults", &maxCollisionResults);
    // Keeps the shader root in force while the manager is created. The manager is told whether the
    // city is fire-lit, which has to agree with the stride chosen above.
    const CsLoadRoot shaders(k_csShaderRoot, &pmShader_GetLoadRoot, &pmShader_SetLoadRoot);
    slCityScapeManager::CreateInstance(m_instanceVertexBuffers, maxCollisionResults, false, m_fireLit);
}

namespace
{
// The order is fixed: m_symbolIds is filled by the same index, the CsSymbol values name positions
// in it, and LoadDamageResources zeroes positions 3 to 6 as floats. A name inserted or moved here
// needs both of those changed.
constexpr const char* k_csSymbolNames[7] = {"m_damageDiffuseTexture", "m_pmShininess",   "g_lightDirection",
                                            "g_shadowLength",         "g_shadowAmount",  "g_shadowMaxDistance",
                                            "g_shadowFadingDistance"};
enum : uint32_t
{
    CsSymbol_DamageTexture = 0,
    CsSymbol_LightDirection = 2,
    CsSymbol_ShadowMaxDistance = 5,
};

// Does nothing before the symbol table is started or when the name has no id. The fourth component
// is set to 0.
void CsSetVector(const char* name, const maVector3D& v)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, v.x, v.y, v.z, 0.0f);
}
} // namespace

// Does the work that needs finished models, from UpdateLoading just before the city becomes ready.
// The pack is loaded once, as its pointer guards the block, while the remaining steps can be
// repeated.
void gfxCityScape::LoadDamageResources()
{
    const CsLoadRoot textures(k_csTextureRoot, &pmTexture_GetLoadRoot, &pmTexture_SetLoadRoot);
    // The generic damage texture, when the table has its pack.
    if (m_damageTexturePack == nullptr)
    {
        coMemoryPools::PushPool(coMemoryPoolType_Cityscape);
        m_damageTexturePack = new pmTexturePackChunk();
        // A missing pack is not an error: both pointers stay null and the load goes on without the
        // generic damage texture. The pool pushed above is popped on both paths.
        if (m_damageTexturePack->Load("cityscape/genericdamage.texpack.w32.chunk"))
            m_damageTexture = pmTexture_CreateNamed("GenericDamage_D");
        else
        {
            delete m_damageTexturePack;
            m_damageTexturePack = nullptr;
        }
        coMemoryPools::PopPool(coMemoryPoolType_Cityscape);
    }
    if (pmShaderSymbols_IsStarted())
    {
        for (uint32_t i = 0; i < 7; ++i)
            m_symbolIds[i] = pmShaderSymbols_GetId(k_csSymbolNames[i]);
        // The light direction and the four shadow values start at zero. PrepareFrame later fills
        // in the maximum shadow distance from the stage; a negative id means that the symbol is
        // unknown and is skipped.
        if (m_symbolIds[CsSymbol_LightDirection] >= 0)
            pmShaderSymbolId_SetVector4D(m_symbolIds[CsSymbol_LightDirection], 0.0f, 0.0f, 0.0f, 0.0f);
        for (uint32_t i = 3; i < 7; ++i)
            if (m_symbolIds[i] >= 0)
                pmShaderSymbolId_SetFloat(m_symbolIds[i], 0.0f);
    }
    slCityScapeStructureManager* structures = slCityScapeStructureManager::GetInstance();
    // Gives the impostors of every library fade bands from the distances their structures already
    // hold. ApplyLODSettings at the end of this method replaces them for library 0 with the
    // database's distances, while other libraries keep these.
    for (uint32_t l = 0; structures != nullptr && l < structures->GetLibraryCount(); ++l)
    {
        slCityScapeStructureLibrary* library = structures->GetLibrary(l);
        for (int32_t i = 0; i < library->GetStructureCount(); ++i)
        {
            const slCityScapeStructure* structure = library->GetStructureByIndex(i);
            for (slCityScapeModelEntry* entry : structure->ModelEntries)
                gfxCityScape_SetImpostorFadeBands(entry, structure->LodDistances);
        }
    }
    // A first assignment for all structures of library 0; ApplyLODDistances then moves the trees
    // over to their own settings. It must therefore stay ahead of ApplyLODSettings.
    if (slCityScapeStructureLibrary* first = CsFirstLibrary())
        for (int32_t i = 0; i < first->GetStructureCount(); ++i)
            first->GetStructureByIndex(i)->SetRenderSettings(&m_renderSettings);
    LoadStructureEffects();
    ApplyLODSettings();
}

namespace
{
struct CsSegmentQuery
{
    gfxCityScape::Segment* segment;
    slCityScapePlacementId* placementId;
};

// Keeps the nearest hit over any number of calls, since each batch is compared with the fraction
// left by the one before. With bestFraction 1.0 and hits at 0.6, 0.3 and 0.8 the second wins: the
// fraction becomes 0.3 and its id is stored. A later batch whose best is 0.5 changes nothing. An
// empty batch leaves best equal to count and is ignored; of two equal hits the first wins.
int32_t CsSegmentHits(slCityScape*, void* userData, uint32_t, uint32_t count, slCityScapePlacement* const*,
                      const slCityScapePlacementId* ids, const int32_t*, const slCityScapeHitRecord* hits)
{
    CsSegmentQuery& query = *static_cast<CsSegmentQuery*>(userData);
    uint32_t best = count;
    for (uint32_t i = 0; i < count; ++i)
        if (best == count || hits[i].parameter < hits[best].parameter)
            best = i;
    if (best < count && hits[best].parameter < query.segment->bestFraction)
    {
        query.segment->bestFraction = hits[best].parameter;
        if (query.placementId != nullptr)
            *query.placementId = ids[best];
    }
    return 1;
}

// The record is the caller's own and is not copied here, so it must stay alive until the collision
// call has returned.
struct CsSphereQuery
{
    maVector3D centre;
    float radius;
    const evEvent_DamageEffect* record;
};

// Raises a damage event for each building touched instead of changing its health here. The cell
// and entry indices form the key that tells the receiver which placement is meant. Null placements
// and those already destroyed are passed over.
int32_t CsSphereHits(slCityScape*, void* userData, uint32_t, uint32_t count, slCityScapePlacement* const* placements,
                     const slCityScapePlacementId* ids, const int32_t*, const slCityScapeHitRecord* hits)
{
    const CsSphereQuery& query = *static_cast<const CsSphereQuery*>(userData);
    for (uint32_t i = 0; i < count; ++i)
    {
        const slCityScapePlacement* placement = placements[i];
        if (placement == nullptr || placement->GetDamageState() == slCityScapePlacement::State_Destroyed)
            continue;
        evEvent_CityscapeDamage event;
        event.blockKey[0] = int32_t(ids[i].cellIndex);
        event.blockKey[1] = int32_t(ids[i].entryIndex);
        event.position[0] = placement->position.x;
        event.position[1] = placement->position.y;
        event.position[2] = placement->position.z;
        event.sizeClass = evEvent_CityscapeDamage::SizeClassOfWeapon(query.record->m_weaponType);
        // A hit at or beyond the radius yields 0 points, and its event is still raised with the
        // full damage record.
        event.damagePoints = gfxCityScape::AreaDamageAt(query.record->m_amount, hits[i].distance, query.radius);
        event.damage = *query.record;
        evEventManager_RaiseEvent(evEventType_CityscapeDamage, &event);
    }
    return 1;
}
} // namespace

// bestFraction is a limit going in and the result coming out: only hits strictly nearer count, so
// one segment can be tested against several things in turn. The result is true when this test
// shortened it. placementId may be null, and is written only when a nearer hit is found.
bool gfxCityScape::TestSegment(Segment& segment, uint32_t flags, slCityScapePlacementId* placementId)
{
    const float before = segment.bestFraction;
    CsSegmentQuery query{&segment, placementId};
    m_engineCityScape->CollideSegment(segment.start, segment.end, (flags & 1u) != 0, &CsSegmentHits, &query,
                                      uint32_t(sizeof(query)));
    return segment.bestFraction < before;
}

// Damage falls off in a straight line from the full amount at the centre to nothing at the radius:
// 80 at distance 25 of radius 100 gives 80 * 0.75 = 60. Negative distances count as the centre,
// and fractions are cut off, so 0.9 becomes 0. The comparisons are written negated so that a NaN
// radius or distance also gives 0.
int32_t gfxCityScape::AreaDamageAt(float amount, float distance, float radius)
{
    if (!(radius > 0.0f) || !(distance < radius))
        return 0;
    const float damage = amount * (1.0f - std::max(distance, 0.0f) / radius);
    return damage > 0.0f ? int32_t(damage) : 0;
}

void gfxCityScape::ApplySphereDamage(const maVector3D& centre, float radius, const evEvent_DamageEffect& record)
{
    if (!(radius > 0.0f))
        return;
    CsSphereQuery query{centre, radius, &record};
    m_engineCityScape->CollideSphere(centre, radius, &CsSphereHits, &query, uint32_t(sizeof(query)));
}

// Resolves both effect names of each structure once, so that later lookups need no name search.
// Without a prototype library, or for an unnamed effect, the entry holds null, and it stays so
// until this runs again. The map is keyed by structure address, which is why it is cleared before
// being refilled.
void gfxCityScape::LoadStructureEffects()
{
    m_structureEffects.clear();
    slCityScapeStructureManager* structures = slCityScapeStructureManager::GetInstance();
    slPrototypeLibrary* effects = gfxParticleEffectManager_GetPrototypeLibrary();
    auto find = [&](const char* name) -> const slEffectPrototype* {
        return name != nullptr && name[0] != 0 && effects != nullptr ? effects->GetEffect(name, true) : nullptr;
    };
    for (uint32_t l = 0; structures != nullptr && l < structures->GetLibraryCount(); ++l)
    {
        slCityScapeStructureLibrary* library = structures->GetLibrary(l);
        for (int32_t i = 0; i < library->GetStructureCount(); ++i)
        {
            const slCityScapeStructure* structure = library->GetStructureByIndex(i);
            m_structureEffects[structure] = {find(structure->DamageEffectString), find(structure->DeathEffectString)};
        }
    }
}

// Index 0 is the damage effect and 1 the death effect; another index or an unknown structure gives
// null. The lookup uses find so that asking never adds an entry.
const slEffectPrototype* gfxCityScape::GetStructureEffect(const slCityScapeStructure* structure, int32_t index) const
{
    const auto found = m_structureEffects.find(structure);
    if (found == m_structureEffects.end())
        return nullptr;
    return index == 0 ? found->second.first : index == 1 ? found->second.second : nullptr;
}

void gfxCityScape::SerialiseDamage(utlSerializer& archive)
{
    if (m_engineCityScape != nullptr)
        m_engineCityScape->SerialiseDamage(archive);
}

void gfxCityScape::ResetDamage()
{
    if (m_engineCityScape != nullptr)
        m_engineCityScape->ResetAllDamage();
}

// The culling and drawing methods below test this first, so a city that is loading or has failed
// can be called each frame without effect. Saving and resetting damage do not depend on it.
bool gfxCityScape::IsDrawable() const { return m_state == State_Ready; }

void gfxCityScape::StartPrecull(pmViewport* viewport)
{
    if (IsDrawable() && viewport != nullptr)
        m_engineCityScape->StartPrecull(viewport);
}

void gfxCityScape::QueueCull(const slCityScapeCullRequest& request)
{
    if (IsDrawable())
        m_engineCityScape->Cull(request);
}

// Sets the frame's light and shadow distances before the culled results are collected, and
// prepares the impostors after that. It has to run before BeginRender, which sets the fire lights
// that impostor pictures must not contain.
void gfxCityScape::PrepareFrame()
{
    if (!IsDrawable())
        return;
    slRenderStats_Reset();
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    if (environment != nullptr)
    {
        const maVector4D sun = environment->GetSunDirection();
        // The light travels away from the sun, so a sun direction of (0, 1, 0) becomes a light
        // direction of (0, -1, 0). The shader and the engine get the same vector.
        const maVector3D light(-sun.x, -sun.y, -sun.z);
        CsSetVector("g_pmLightDirection0", light);
        slCityScape_SetLightDirection(light);
    }
    if (const gfxStageSettings* stage = environment != nullptr ? environment->GetStage() : nullptr)
    {
        // A reference to the engine's own settings, so these assignments take effect directly.
        // Without a stage they keep the values of the last frame that had one. The shader receives
        // the same shadow distance as the culling, which keeps the two in agreement.
        slCityScapeCullSettings& cull = slCityScape_GetCullSettings();
        cull.shadowDistance = stage->CityScapeSettings.MaxShadowsDistance;
        cull.secondDistance = stage->CityScapeSettings.MaxShadowDistImpostors;
        if (pmShaderSymbols_IsStarted() && m_symbolIds[CsSymbol_ShadowMaxDistance] >= 0)
            pmShaderSymbolId_SetFloat(m_symbolIds[CsSymbol_ShadowMaxDistance], cull.shadowDistance);
    }
    m_engineCityScape->GetCulled(1, 0, 0);
    // Impostor pictures are made unlit by fires: the impostors take the fire lights when drawn.
    if (pmShaderSymbols_IsStarted())
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_csFireLightCount"), 0.0f);
    slCityScapeRenderBins_PrepareImpostors();
}

// Sets the inputs shared by the passes that follow. m_damageTexture may be null when the pack was
// not found, and is handed over as it is.
void gfxCityScape::BeginRender()
{
    if (!IsDrawable())
        return;
    if (pmShaderSymbols_IsStarted() && m_symbolIds[CsSymbol_DamageTexture] >= 0)
        pmShaderSymbolId_SetTextureWithSampler(m_symbolIds[CsSymbol_DamageTexture], m_damageTexture, nullptr);
    // The burning districts nearest the view light the walls.
    maMatrix4x4 worldToView, viewToWorld;
    pmTransform_GetWorldToView(&worldToView, 0);
    // This inverse holds only for a view matrix of rotation and translation without scale. Row 3
    // of the result is the camera's position in the world, which the fire lights are chosen by.
    maMatrix4x4_InvertOrthonormal(&viewToWorld, worldToView);
    gfxCityScapeFireLights_SetShaderConstants(maVector3D(viewToWorld.m[3][0], viewToWorld.m[3][1], viewToWorld.m[3][2]));
    m_rendering = true;
}

void gfxCityScape::RenderImpostors()
{
    if (IsDrawable())
        slCityScapeRenderBins_DrawImpostorPass();
}

void gfxCityScape::RenderModels()
{
    if (IsDrawable())
        slCityScapeRenderBins_DrawModelPass();
}

// Splits run from 0 to 3 and others are ignored. The engine is asked for split + 1, so split 2
// asks for 3; PrepareFrame passes 0 in that place. The culled results must be collected before the
// draw that uses them.
void gfxCityScape::RenderShadowZPass(uint32_t split)
{
    if (!IsDrawable() || split >= 4)
        return;
    crExecutionProfiling_Begin("shadows.cityscape.zpass.getculled");
    m_engineCityScape->GetCulled(2, 1, split + 1);
    crExecutionProfiling_End();
    crExecutionProfiling_Begin("shadows.cityscape.zpass.render");
    slCityScapeRenderBins_DrawShadowPass();
    crExecutionProfiling_End();
}

// Must follow the last pass of the frame, because the bins that the passes draw from are reset
// here.
void gfxCityScape::EndRender()
{
    if (!IsDrawable())
        return;
    slCityScapeRenderBins_FrameReset();
    m_rendering = false;
}

void gfxCityScape::SetViewerLODBias(float) {}

// Runs at the end of the load and again whenever the reapply hook fires, so it must bear
// repetition. For "france" the record "default_france" is tried first, then "default"; the city's
// own record replaces the default as a whole and is not merged with it.
void gfxCityScape::ApplyLODSettings()
{
    char name[300];
    std::snprintf(name, sizeof(name), "default_%s", m_cityName.c_str());
    if (const gfxCityscapeLODSettings* own = CsFindTyped<gfxCityscapeLODSettings>("global/cityscape/lods", name))
    {
        crLog_Info("Found level-specific LOD distance overrides for %s", m_cityName.c_str());
        ApplyLODDistances(*own);
    }
    else if (const gfxCityscapeLODSettings* fallback =
                 CsFindTyped<gfxCityscapeLODSettings>("global/cityscape/lods", "default"))
        ApplyLODDistances(*fallback);
    else
    {
        crDebug_FatalError("Failed to find default cityscape lod settings");
        return;
    }
    slCityScapeStructureLibrary* first = CsFirstLibrary();
    if (first == nullptr)
        return;
    // Goes from records to structures, so a record for a building this city lacks is skipped, and
    // a structure without a record keeps its health. TotalHealth is written before the refresh
    // that is given the structure. The final RefreshStructureData follows once all distances and
    // health are in.
    CsForEachStructureRecord([&](const gfxCityscapeStructure& record) {
        if (slCityScapeStructure* structure = first->FindStructureByName(record.GetName()))
        {
            structure->TotalHealth = int32_t(GetCategoryHealth(record.StructureCategory));
            m_engineCityScape->RefreshStructureHealth(structure);
        }
    });
    m_engineCityScape->RefreshStructureData();
}

// Goes from structures to records, the reverse of the health loop in ApplyLODSettings, because
// each structure needs distances even when the database does not know it. Such a structure is
// logged and treated as a medium building.
void gfxCityScape::ApplyLODDistances(const gfxCityscapeLODSettings& settings)
{
    slCityScapeStructureLibrary* first = CsFirstLibrary();
    for (int32_t i = 0; first != nullptr && i < first->GetStructureCount(); ++i)
    {
        slCityScapeStructure* structure = first->GetStructureByIndex(i);
        const char* structureName = first->GetStructureName(i);
        const gfxCityscapeStructure* record =
            structureName != nullptr ? CsFindTyped<gfxCityscapeStructure>("global/cityscape/structures", structureName)
                                     : nullptr;
        gfxCityscapeStructureCategory category = gfxCityscapeStructureCategory_MediumBuildings;
        if (record != nullptr)
            category = record->StructureCategory;
        else
            crLog_Error("%s does not have a type in the database, assuming it's a medium building for LOD purposes",
                        structureName != nullptr ? structureName : "");
        const gfxCityscapeStructureLODSettings* lods = settings.FindCategory(category);
        // A category without distances ends the whole pass: structures earlier in the library
        // already have their new values, and the rest keep the old ones.
        if (lods == nullptr)
        {
            crDebug_FatalError("Cityscape settings %s does not have lod distances for type %s", settings.GetName(),
                               gfxCityscapeStructureCategory_GetName(category));
            return;
        }
        structure->SetLodDistances(lods->LOD1Distance, lods->LOD2Distance, lods->LOD3Distance, lods->LOD4Distance);
        // The fade bands are worked out from the LOD distances, so they have to be set again
        // whenever those change.
        for (slCityScapeModelEntry* entry : structure->ModelEntries)
            gfxCityScape_SetImpostorFadeBands(entry, structure->LodDistances);
        // The structures are given pointers to members of this object, so they must not be drawn
        // after it has gone. The destructor destroys the manager before the members go.
        if (category == gfxCityscapeStructureCategory_Trees)
            structure->SetRenderSettings(&m_treeRenderSettings);
        else
            structure->SetRenderSettings(&m_renderSettings);
    }
}

// Runs in ProcessCityWad, ahead of the UpdateLoading calls that advance the model libraries, so
// the marks are in place while the textures are being made.
void gfxCityScape::ApplyStructureFlags()
{
    slCityScapeStructureLibrary* first = CsFirstLibrary();
    if (first == nullptr)
        return;
    CsForEachStructureRecord([&](const gfxCityscapeStructure& record) {
        slCityScapeStructure* structure = first->FindStructureByName(record.GetName());
        if (structure == nullptr)
            return;
        // Covers every pair of LOD and damage level, skipping those without an entry. The mark is
        // the opposite of the record's flag: 0 when impostor damage textures are to be loaded, 1
        // when not.
        for (int32_t lod = 0; lod < slCityScapeStructure::LodCount; ++lod)
            for (int32_t damage = 0; damage < slCityScapeStructure::DamageCount; ++damage)
                if (slCityScapeModelEntry* entry = structure->GetModelEntry(lod, damage))
                    entry->SetDamageMark(record.LoadImpostorDamageTextures ? 0 : 1, uint8_t(damage));
    });
}

// The health record is looked up once, in the constructor. Without it each category yields 100,
// the same as an unknown category. Invulnerable structures and ruins do not use the record's
// values: both get the fixed 65535.
uint32_t gfxCityScape::GetCategoryHealth(int32_t category) const
{
    if (m_structureHealth == nullptr)
    {
        crDebug_FatalError("Unable to load cityscape structure category entry");
        return 100;
    }
    switch (category)
    {
    case gfxCityscapeStructureCategory_LargeBuildings:
        return m_structureHealth->LargeBuildings;
    case gfxCityscapeStructureCategory_MediumBuildings:
        return m_structureHealth->MediumBuildings;
    case gfxCityscapeStructureCategory_SmallBuildings:
        return m_structureHealth->SmallBuildings;
    case gfxCityscapeStructureCategory_Trees:
        return m_structureHealth->Trees;
    case gfxCityscapeStructureCategory_Rocks:
        return m_structureHealth->Rocks;
    case gfxCityscapeStructureCategory_Invulnerable:
    case gfxCityscapeStructureCategory_Ruins:
        return 65535;
    default:
        return 100;
    }
}

// Darkens an impostor as damage grows. With a bias of 0.2, level 1 gives 0.75 - 0.1 = 0.65, and
// level 2 or higher gives 0.4 - 0.1 = 0.3. The result is not clamped, and at level 2 it stays at
// or above zero only for a bias up to 0.8.
float gfxCityScape::CityScapeBaseRenderSettings::ImpostorColorFactor(bool impostorDamage, uint8_t level,
                                                                     float damageTextureBias)
{
    if (!impostorDamage || level == 0)
        return 1.0f;
    return (level == 1 ? 0.75f : 0.4f) - 0.5f * damageTextureBias;
}

// Writes the factor for undamaged impostors too, as 1.0, so that the value of a damaged one set
// earlier does not carry over. Without a stage the bias is 0.
void gfxCityScape::CityScapeBaseRenderSettings::SetDamageState(uint8_t impostorDamage, uint8_t level)
{
    const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    const gfxStageSettings* stage = environment != nullptr ? environment->GetStage() : nullptr;
    const float bias = stage != nullptr ? stage->CityScapeSettings.DamageTextureBias : 0.0f;
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_impostorColorFactor");
    if (id >= 0)
        pmShaderSymbolId_SetFloat(id, ImpostorColorFactor(impostorDamage != 0, level, bias));
}

// Differs from the tree version below only in the lighting it asks for; ApplyLODDistances decides
// by category which of the two a structure uses.
void gfxCityScape::CityScapeRenderSettings::Apply()
{
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        environment->SetCityScapeLighting();
}

void gfxCityScape::CityScapeTreeRenderSettings::Apply()
{
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        environment->SetCityScapeTreesLighting();
}

// With distances 100, 200, 400 and 1000 the near half is (400 - 200) / 2 = 100 and the far half
// 1000 / 2 = 500, so the call is SetFadeBands(300, 100, 500, 500). The first pair is the middle
// between the second and third distances and half the gap between them; the second pair is half
// the last distance, twice. The first distance plays no part.
void gfxCityScape_SetImpostorFadeBands(slCityScapeModelEntry* entry, const float distances[4])
{
    if (entry == nullptr)
        return;
    const float nearHalf = (distances[2] - distances[1]) * 0.5f;
    const float farHalf = distances[3] * 0.5f;
    for (uint32_t i = 0; i < entry->GetRenderBinCount(); ++i)
    {
        slCityScapeRenderBin* bin = entry->GetRenderBin(i);
        // The cast below depends on this test. Bins of other kinds in the same entry have no fade
        // bands and are left alone.
        if (bin == nullptr || bin->GetType() != &slCityScapeModelEntry_Impostor::RenderBin::s_type)
            continue;
        auto* impostor = static_cast<slCityScapeModelEntry_Impostor::RenderBin*>(bin);
        impostor->SetFadeBands(distances[2] - nearHalf, nearHalf, distances[3] - farHalf, farHalf);
    }
}

namespace
{
// Shadow 0, model 1, damaged model 2, impostor (and anything else) 3.
int32_t CsBinKind(const slCityScapeRenderBin* bin)
{
    // Types are told apart by the address of their type record, so only an exact match counts and
    // a bin of a derived type falls through to 3.
    const utlRTTI* type = bin->GetType();
    if (type == &slCityScapeModelEntry_Shadow::RenderBin::s_type)
        return 0;
    if (type == &slCityScapeModelEntry_Model::RenderBin::s_type)
        return 1;
    if (type == &slCityScapeModelEntry_DamagedModel::RenderBin::s_type)
        return 2;
    return 3;
}

// Shaders and textures by name: the same in every run, where addresses are not.
int CsCompareNames(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

// The pointer test saves the name comparison for a shared shader. Two different shaders of the
// same name count as equal, so the caller goes on to its next key.
int CsCompareShaders(const pmShader* a, const pmShader* b)
{
    if (a == b)
        return 0;
    return CsCompareNames(a != nullptr ? pmShader_GetName(a) : "", b != nullptr ? pmShader_GetName(b) : "");
}

// Two materials of the same, non-zero number of settings: their settings' kinds, and the
// textures of texture settings, in order.
int CsCompareTextures(pmModelRenderState* a, pmModelRenderState* b)
{
    pmModelRenderStateSetting* sa = pmModelRenderState_GetSetting(a, 0);
    pmModelRenderStateSetting* sb = pmModelRenderState_GetSetting(b, 0);
    for (uint32_t i = 0; i < a->m_settingCount; ++i)
    {
        // A difference in kind decides at once. Past this point both settings are of one kind, so
        // testing sa alone is enough before reading a texture from each. Values of other kinds are
        // not compared, and materials that differ only in those come out equal.
        if (sa->m_type != sb->m_type)
            return sa->m_type < sb->m_type ? -1 : 1;
        if (sa->m_type == pmModelRenderStateValue_Texture)
        {
            const pmTexture* ta = pmModelRenderStateSetting_GetTexture(sa);
            const pmTexture* tb = pmModelRenderStateSetting_GetTexture(sb);
            if (ta != tb)
                if (const int c = CsCompareNames(ta != nullptr ? pmTexture_GetName(ta) : "",
                                                 tb != nullptr ? pmTexture_GetName(tb) : ""))
                    return c;
        }
        sa = pmModelRenderStateSetting_GetNext(sa);
        sb = pmModelRenderStateSetting_GetNext(sb);
    }
    return 0;
}
} // namespace

// Orders the bins by kind, then shader, then number of material settings, then textures, so that
// bins sharing these end up side by side. As a sort predicate it must return false for equal bins,
// which is why each later key is looked at only when the earlier ones tie.
bool gfxCityScape_CompareRenderBins(const slCityScapeRenderBin* a, const slCityScapeRenderBin* b)
{
    const int32_t kindA = CsBinKind(a), kindB = CsBinKind(b);
    if (kindA != kindB)
        return kindA < kindB;
    // Equal keys keep the order the bins were made in (the sort is stable).
    if (kindA == 0)
        return false;
    if (kindA == 3)
    {
        // Kind 3 also takes in types that are not impostors, so both must be checked before the
        // casts. A pair that includes such a type counts as equal.
        if (a->GetType() != &slCityScapeModelEntry_Impostor::RenderBin::s_type ||
            b->GetType() != &slCityScapeModelEntry_Impostor::RenderBin::s_type)
            return false;
        return CsCompareShaders(static_cast<const slCityScapeModelEntry_Impostor::RenderBin*>(a)->m_shader,
                                static_cast<const slCityScapeModelEntry_Impostor::RenderBin*>(b)->m_shader) < 0;
    }
    // Only kinds 1 and 2 get this far. The cast relies on the damaged model's bin being derived
    // from the plain model's bin.
    const auto* modelA = static_cast<const slCityScapeModelEntry_Model::RenderBin*>(a);
    const auto* modelB = static_cast<const slCityScapeModelEntry_Model::RenderBin*>(b);
    if (const int c = CsCompareShaders(modelA->GetShader(), modelB->GetShader()))
        return c < 0;
    pmModelRenderState* materialA = modelA->GetMaterial();
    pmModelRenderState* materialB = modelB->GetMaterial();
    const uint32_t countA = materialA != nullptr ? materialA->m_settingCount : 0;
    const uint32_t countB = materialB != nullptr ? materialB->m_settingCount : 0;
    // A bin without a material counts as having 0 settings. Counts of 3 and 5 put the first bin
    // ahead, and 0 against 0 is a tie that returns false. CsCompareTextures is thus reached only
    // with two materials of the same, non-zero count, as it requires.
    if (countA != countB || countA == 0)
        return countA < countB;
    return CsCompareTextures(materialA, materialB) < 0;
}
