#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "Graphics/GFX_MissionLights.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_FileSystemStartup.h"
#include "Core/CO_GameMemoryPools.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_Viewport.h"
#include "Terrain/SL_TerrainChunk.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"

#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainConfig.h"
#include "Terrain/Collision/SL_TerrainFileIO.h"
#include "Terrain/SL_TerrainRenderer.h"
#include "Terrain/SL_TerrainSplatData.h"
#include "Terrain/SL_TerrainTextureCache.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"
#include "SL_Camera.h"
#include "PM_ShaderSymbols.h"
#include "Terrain/SL_TerrainSplatStreaming.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// The renderer's per-tile texture set-up: a tile whose diffuse texture has arrived draws textured
// (its tile textures, and the clipmaps where they cover it); until then it keeps the lit height
// colour, so that no tile is drawn with a texture that is not there.
uint32_t LtTileTextures(slTerrainRenderer* renderer, void* user, uint32_t x, uint32_t y)
{
    auto* cache = static_cast<slTerrainTextureCache*>(user);
    const slTerrainTileTextureCache* tiles = cache->GetChannel(slTerrainTextureCache::Diffuse).tileCache;
    pmTexture* diffuse = tiles != nullptr ? tiles->GetTexture(x, y, nullptr) : nullptr;
    if (diffuse == nullptr || !pmTexture_IsGood(diffuse))
        return 0;
    return slTerrainTextureCache::TileCallback(renderer, user, x, y);
}

// A splat atlas the terrain tool wrote into the level folder ("DiffuseSplatlas.dds"), read through
// the terrain's files (a loose read while the loader holds the file system is fatal); null when
// the folder has none, and the channel then takes the named texture, empty.
pmTexture* LtLoadSplatlas(const std::string& folder, const char* name)
{
    slTerrainFileIO* io = slTerrainFileIO_Get();
    std::vector<uint8_t> bytes;
    const std::string path = folder + name + ".dds";
    if (io == nullptr || folder.empty() || !io->ReadFile(path.c_str(), &bytes) || bytes.empty())
    {
        crLog_Warning("gfxLevelTerrain: no splat atlas \"%s\"\n", path.c_str());
        return nullptr;
    }
    return pmTexture_CreateFromMemory(path.c_str(), bytes.data(), bytes.size());
}
} // namespace

gfxLevelTerrain::gfxLevelTerrain() : m_viewCullBatch(std::make_unique<JobBatch>("TerrainViewCull", 1, 0, 4, 0)) {}

gfxLevelTerrain::~gfxLevelTerrain()
{
    Release();
    // The cache's block loaders hand their arrays back before the groups go.
    delete m_textureCache;
    for (slTerrainTileSplatGroup* group : m_splatGroups)
        slTerrainTileSplatGroup::Free(group, true);
    if (m_terrain != nullptr)
        m_terrain->Release();
}

bool gfxLevelTerrain::Load(const std::string& folder, const std::string& chunkFolder, const char* name)
{
    if (m_terrain != nullptr)
        return true;
    // The record is read once more by the loader; its absence is no fault of a level without terrain.
    std::vector<uint8_t> record;
    if (!slTerrainFileIO_Get()->ReadFile((folder + "Terrain.tfl").c_str(), &record))
    {
        crLog_Warning("gfxLevelTerrain: no terrain record in \"%s\"\n", folder.c_str());
        return false;
    }
    m_terrain = slTerrain_Load(folder.c_str());
    if (m_terrain == nullptr)
        return false;
    const char letters[2] = {'D', 'N'};
    for (int32_t c = 0; c < 2; ++c)
        m_splatGroups[c] = slTerrainTileSplatGroup::Load(folder.c_str(), letters[c]);
    if (!slTerrainFileIO_Get()->ReadFile((folder + "TexturePacking_D.w32").c_str(), &m_diffusePacking))
        m_diffusePacking.clear();

    m_chunkFolder = chunkFolder;
    m_folder = folder;
    MakeTextureCache(name);
    return true;
}

void gfxLevelTerrain::MakeTextureCache(const char* name)
{
    const slTerrainFileRecord& terrain = m_terrain->GetRecord();
    const slTerrainConfig* config = slTerrainConfig_Find(name);
    slTerrainTextureCacheSetup setup;
    setup.clipmappingOff = gfxLevelTerrain_GetTextureQuality() == 0 ? 1u : 0u;
    setup.tilesX = terrain.tilesX;
    setup.tilesY = terrain.tilesY;
    setup.originX = terrain.originX;
    setup.originY = terrain.originY;
    setup.tileSize = terrain.tileSize;
    setup.directory = m_chunkFolder.c_str();
    setup.diffuseSplatGroups = m_splatGroups[0];
    setup.normalSplatGroups = m_splatGroups[1];
    setup.diffuseTileImage = m_diffusePacking.empty() ? nullptr : m_diffusePacking.data();
    setup.diffuseTileImageSize = m_diffusePacking.size();
    // The splat atlases only matter to the clipmaps.
    pmTexture* splatlases[2] = {};
    if (setup.clipmappingOff == 0)
    {
        splatlases[0] = LtLoadSplatlas(m_folder, "DiffuseSplatlas");
        splatlases[1] = LtLoadSplatlas(m_folder, "NormalSplatlas");
    }
    setup.diffuseSplatlas = splatlases[0];
    setup.normalSplatlas = splatlases[1];
    if (config != nullptr)
    {
        setup.clipmapResolution = config->GetClipmapTextureResolution();
        setup.levelCount = config->GetClipmapStackSize();
        setup.splatBlockSize = config->GetSplatGroupStreamableBlockSize();
        setup.splatBlockCount = config->GetSplatGroupStreamableBlockCount();
        setup.splatActiveCount = config->GetSplatGroupActiveStreamableBlockCount();
        setup.presplatSlots = config->GetHiResPresplatSlotCount();
    }
    m_textureCache = new slTerrainTextureCache(setup);
    m_clipmapsFilled = false;
    // The cache holds its own references.
    for (pmTexture* splatlas : splatlases)
        if (splatlas != nullptr)
            pmTexture_Destroy(splatlas);
    // The normal channel is unpacked: its far tiles' textures are files of the level folder, read
    // as the terrain's own files (the loader holds the file system's block meanwhile); a level
    // without them wears the default unit normal.
    // The low terrain-textures quality reads the tiles' textures at half their sides.
    const int32_t shift = gfxLevelTerrain_GetTextureQuality() == 0 ? 1 : 0;
    pmTexture_SetSizeShift(shift);
    pmTexturePack_SetSizeShift(shift);
    m_textureCache->LoadTextures(0, m_folder.c_str());
    pmTexturePack_SetSizeShift(0);
    pmTexture_SetSizeShift(0);
    crLog_Info("gfxLevelTerrain: %s, %u x %u tiles of %g, texture cache made\n", name, uint32_t(terrain.tilesX),
               uint32_t(terrain.tilesY), double(terrain.tileSize));
}

// ---------------------------------------------------------------------------
namespace
{
constexpr size_t kTerrainChunkAlignment = 2048;

// The level folder where the terrain tool wrote the collision and its hi-res chunks.
std::string TerrainLevelFolder(const std::string& name)
{
    return slTerrainCollisionLoader_GetDataFolder() + "/" + name + "/";
}
} // namespace

namespace
{
uint32_t s_textureQuality = 1;
} // namespace

void gfxLevelTerrain_SetTextureQuality(uint32_t quality)
{
    s_textureQuality = quality;
}

uint32_t gfxLevelTerrain_GetTextureQuality()
{
    return s_textureQuality;
}

gfxLevelTerrain* gfxLevelTerrain_CreateForLevel(const char* name)
{
    if (name == nullptr || name[0] == 0 || gfxLevelTerrain::GetInstance() != nullptr)
        return gfxLevelTerrain::GetInstance();
    gfxLevelTerrain* terrain = gfxLevelTerrain::CreateInstance();
    char root[coFileSystem_MaxDataRootLength + 1];
    if (coFileSystem_FindDataRoot(root, sizeof(root)))
    {
        // The global pool: the device layer's and the terrain's shared tables grow on first use
        // (buffer ids, declarations, symbols) and outlive the mission's pools.
        coMemoryPools::PushPool(coMemoryPoolType_Global);
        const std::string chunkFolder = std::string("levels/") + name + "/";
        terrain->Load(std::string(root) + "/" + chunkFolder, chunkFolder, name);
        // The collision's hi-res chunks lie in the level folders of the same data.
        slTerrainCollisionLoader_SetDataFolder((std::string(root) + "/levels").c_str());
        coMemoryPools::PopPool(coMemoryPoolType_Global);
    }
    terrain->StartChunk(name);
    return terrain;
}

bool gfxLevelTerrain::StartChunk(const char* name)
{
    m_name = name != nullptr ? name : "";
    if (m_chunkBuffer != nullptr)
    {
        crLog_Error("Memory leak of GFX_Terrain detected");
        Release();
    }
    m_chunkPath = "terrain/" + m_name + ".terrain.w32.chunk";
    slTerrainFileIO* io = slTerrainFileIO_Get();
    const uint32_t size = io != nullptr ? io->GetChunkSize(m_chunkPath.c_str()) : 0u;
    if (size != 0)
    {
        coMemoryPools::PushPool(coMemoryPoolType_Terrain);
        m_chunkBuffer = static_cast<uint8_t*>(mem_AllocateAligned(size, kTerrainChunkAlignment));
        coMemoryPools::PopPool(coMemoryPoolType_Terrain);
        if (m_chunkBuffer != nullptr)
        {
            m_chunkSize = size;
            m_chunkRequest = io->RequestChunk(m_chunkPath.c_str(), m_chunkBuffer);
        }
    }
    if (m_chunkRequest == 0)
    {
        if (m_chunkBuffer != nullptr)
            mem_Free(m_chunkBuffer);
        m_chunkBuffer = nullptr;
        m_chunkSize = 0;
        crLog_Error("Unable to load %s for terrain", m_chunkPath.c_str());
        return false;
    }
    crLog_Info("Streaming low res terrain for %s...", m_name.c_str());
    return true;
}

void gfxLevelTerrain::LoadCollision()
{
    if (m_chunkBuffer != nullptr || m_name.empty())
        return;
    crLog_Info("Loading terrain collision synchronously");
    twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    if (scenes == nullptr || m_terrain == nullptr)
        return;
    const slTerrainFileRecord& record = m_terrain->GetRecord();
    const twTerrainDescription description = {record.tilesX, record.tilesY, record.tileSize};
    scenes->LoadTerrain(&description, m_name.c_str());
}

bool gfxLevelTerrain::Stream(const maVector3D* cameraPosition, const maVector3D* cameraTarget)
{
    if (m_chunkRequest != 0)
    {
        slTerrainFileIO* io = slTerrainFileIO_Get();
        const int32_t status = io->GetRequestStatus(m_chunkRequest);
        if (status == 0)
            return true;
        const uint32_t id = m_chunkRequest;
        m_chunkRequest = 0;
        slTerrainChunkView view;
        std::string reason;
        if (status < 0)
            crLog_Error("IO Error streaming terrain block ( async ID = %i )", int32_t(id));
        else if (!slTerrainChunk_Parse(m_chunkBuffer, m_chunkSize, &view, &reason))
            crLog_Error("IO Error streaming terrain block ( async ID = %i ): %s", int32_t(id), reason.c_str());
        else if (view.version != 0)
        {
            coMemoryPools::PushPool(coMemoryPoolType_Terrain);
            if (m_terrain == nullptr && view.terrain.size != 0)
            {
                m_terrain = slTerrain_LoadInPlace(view.terrain.data, view.terrain.size);
                m_terrainInChunk = m_terrain != nullptr;
            }
            if (view.collision.size != 0)
                if (twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance())
                {
                    slTerrainCollision* collision = slTerrainCollision::CreateFromImage(view.collision.data,
                                                                                        view.collision.size);
                    if (collision != nullptr && collision->GetImageVersion() == 2)
                    {
                        const slTerrainConfig* config = slTerrainConfig_Find(m_name.c_str());
                        const slTerrainConfig defaults;
                        const slTerrainConfig& use = config != nullptr ? *config : defaults;
                        collision->EnableHiRes(TerrainLevelFolder(m_name).c_str(), use.GetHiResCollisionBlockSize(),
                                               use.GetHiResCollisionBlockCount(), slTerrainFileIO_GetLooseFiles());
                    }
                    scenes->SetTerrainCollision(collision);
                }
            coMemoryPools::PopPool(coMemoryPoolType_Terrain);
            Resolve();
            if (cameraPosition != nullptr && cameraTarget != nullptr && m_textureCache != nullptr)
            {
                crLog_Info("Prefilling streaming block for terrain....");
                m_prefilled = true;
                m_prefillPosition = *cameraPosition;
                m_prefillForward = maVector3D(cameraTarget->x - cameraPosition->x, cameraTarget->y - cameraPosition->y,
                                              cameraTarget->z - cameraPosition->z);
                Prefill();
            }
            crLog_Info("Terrain loaded");
        }
    }
    return m_chunkRequest != 0;
}

void gfxLevelTerrain::Resolve()
{
    if (m_terrain == nullptr || m_terrain->GetRenderer() != nullptr)
        return;
    // The group, hierarchy and tile files from the level folder; the streamed arrays from the
    // table of contents under the folder's chunk name.
    const std::string folder = m_folder.empty() ? TerrainLevelFolder(m_name) : m_folder;
    const std::string chunks = m_chunkFolder.empty() ? "levels/" + m_name + "/" : m_chunkFolder;
    const slTerrainConfig* config = slTerrainConfig_Find(m_name.c_str());
    // The global pool, as for the load: the shared shader and declaration tables grow here.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    // Bit 0 of the resource flags: the deferred variants, when the lighting quality picks them.
    m_terrain->Resolve(folder.c_str(), gfxLightManager_IsDeferredPath() ? 1u : 0u, config, nullptr, nullptr,
                       chunks.c_str());
    if (slTerrainRenderer* renderer = m_terrain->GetRenderer())
    {
        renderer->lightUntextured = true;
        // "skipTerrainTextures" draws the ground lit but untextured (the reference-image tests
        // show the loss).
        if (m_textureCache != nullptr && !enEnvironment_HasOption("skipTerrainTextures"))
            m_terrain->SetTileTextureCallback(&LtTileTextures, m_textureCache);
        // Loaded now, in this pool, rather than in the first draw's.
        if (slTerrainRendererResources* resources = renderer->GetResources())
            for (bool morph : {false, true})
                resources->GetLitUntexturedShader(morph);
    }
    coMemoryPools::PopPool(coMemoryPoolType_Global);
}

void gfxLevelTerrain::ResetForRestart()
{
    // A fresh load's first frames splat the clipmaps and the pre-splatted tiles from nothing, a
    // level at a time: the cache the mission before filled goes and is made again.
    if (m_textureCache != nullptr && m_terrain != nullptr)
    {
        coMemoryPools::PushPool(coMemoryPoolType_Global);
        delete m_textureCache;
        m_textureCache = nullptr;
        MakeTextureCache(m_name.c_str());
        if (m_terrain->GetRenderer() != nullptr && !enEnvironment_HasOption("skipTerrainTextures"))
            m_terrain->SetTileTextureCallback(&LtTileTextures, m_textureCache);
        if (m_prefilled)
            Prefill();
        coMemoryPools::PopPool(coMemoryPoolType_Global);
    }
    // A fresh load's first frame has no view culls: the shadow fit reads the last frame's view of
    // the tiles, which would otherwise be the mission before's.
    FinishCull();
    slTerrainRenderer* renderer = m_terrain != nullptr ? m_terrain->GetRenderer() : nullptr;
    if (renderer == nullptr)
        return;
    // Nor the geometry the mission before streamed in: the restart's first frames would draw
    // finer tiles and their shadows, which a fresh load's only have after a few frames.
    renderer->ResetStreaming();
    for (uint32_t slot = 0; slot < slTerrainCull_ViewSlots; ++slot)
    {
        slTerrainCullOutput& output = renderer->MutableViewSlot(slot);
        output.count = 0;
        std::fill(std::begin(output.depthRange), std::end(output.depthRange), 0.0f);
    }
}

bool gfxLevelTerrain::HasRenderer() const
{
    return m_terrain != nullptr && m_terrain->GetRenderer() != nullptr && m_terrain->GetRenderer()->IsInitialised();
}

namespace
{
bool LtJobsStarted()
{
    const jobManager* manager = jobManager::GetInstance();
    return manager != nullptr && manager->IsStarted();
}
} // namespace

bool gfxLevelTerrain::KickViewJobs(pmViewport* viewport)
{
    slTerrainRenderer* renderer = m_terrain->GetRenderer();
    // Last frame's grid job is done before its grid is written again.
    renderer->WaitLodGrid();
    renderer->QueueLodGrid(*m_terrain, viewport);
    if (!LtJobsStarted())
        return false;
    // The jobs read their own copies: the viewport may change before they have run.
    std::copy_n(pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport)), 6, m_viewPlanes);
    m_viewMatrix = pmViewport_GetViewMatrix(viewport);
    m_viewCamera = pmViewport_GetCameraMatrix(viewport);
    m_viewCullEnabled = 1;
    m_viewCullBatch->Reset();
    JobList* list = m_viewCullBatch->GetList(0);
    renderer->QueueCullAndSortJob(list, *m_terrain, m_viewPlanes, &m_viewMatrix, &m_viewCullEnabled, 0);
    m_viewCullRunning = list->GetCount() > 0;
    if (m_viewCullRunning)
        m_viewCullBatch->Kick();
    return true;
}

void gfxLevelTerrain::KickCull(pmViewport* viewport)
{
    if (!HasRenderer() || viewport == nullptr || !LtJobsStarted())
        return;
    FinishCull();
    m_viewCullKicked = KickViewJobs(viewport);
}

bool gfxLevelTerrain::IsKickedFor(pmViewport* viewport) const
{
    // The same planes and matrices give the same tiles and grid, bit for bit.
    const maPlane* planes = pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport));
    return m_viewCullKicked && std::memcmp(planes, m_viewPlanes, sizeof(m_viewPlanes)) == 0 &&
           std::memcmp(&pmViewport_GetViewMatrix(viewport), &m_viewMatrix, sizeof(m_viewMatrix)) == 0 &&
           std::memcmp(&pmViewport_GetCameraMatrix(viewport), &m_viewCamera, sizeof(m_viewCamera)) == 0;
}

void gfxLevelTerrain::FinishCull()
{
    if (m_viewCullRunning)
        m_viewCullBatch->WaitForAllJobsToFinish(true);
    m_viewCullRunning = false;
    m_viewCullKicked = false;
    if (m_terrain != nullptr && m_terrain->GetRenderer() != nullptr)
        m_terrain->GetRenderer()->WaitLodGrid();
}

void gfxLevelTerrain::Cull(pmViewport* viewport)
{
    if (!HasRenderer() || viewport == nullptr)
        return;
    // The jobs kicked ahead for this view are its cull; for another view (a screenshot's tile)
    // they are waited for and made again.
    const bool kicked = IsKickedFor(viewport);
    FinishCull();
    if (kicked)
        return;
    if (KickViewJobs(viewport))
        FinishCull();
    else
        m_terrain->GetRenderer()->RunCullAndSort(pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport)),
                                                 pmViewport_GetViewMatrix(viewport), 0);
    // The draw reads the grid.
    m_terrain->GetRenderer()->WaitLodGrid();
}

void gfxLevelTerrain::QueueShadowCull(JobList* list, const maPlane planes[6], const maMatrix4x4* view,
                                      const uint8_t* enabled, uint32_t slot)
{
    if (!HasRenderer() || slot == 0 || slot >= slTerrainCull_ViewSlots)
        return;
    m_terrain->GetRenderer()->QueueCullAndSortJob(list, *m_terrain, planes, view, enabled, slot);
}

const slTerrainCullOutput* gfxLevelTerrain::GetCullOutput(uint32_t slot) const
{
    if (!HasRenderer() || slot >= slTerrainCull_ViewSlots)
        return nullptr;
    return &m_terrain->GetRenderer()->GetViewSlot(slot);
}

void gfxLevelTerrain::RenderShadowZPass(const uint16_t* list, uint32_t count)
{
    if (!HasRenderer() || list == nullptr || count == 0)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_Terrain);
    m_terrain->RenderShadowZPass(list, count);
    coMemoryPools::PopPool(coMemoryPoolType_Terrain);
}

void gfxLevelTerrain::Render()
{
    if (!HasRenderer())
        return;
    if (m_textureCache != nullptr)
    {
        FollowCamera();
        m_textureCache->UpdateTileTextureCaches();
    }
    if (pmShaderSymbols_IsStarted())
    {
        const pmShaderSymbolId shininess = pmShaderSymbols_GetId("m_pmshininess");
        if (shininess >= 0)
            pmShaderSymbolId_SetFloat(shininess, 8.0f);
    }
    coMemoryPools::PushPool(coMemoryPoolType_Terrain);
    m_terrain->Render(0);
    coMemoryPools::PopPool(coMemoryPoolType_Terrain);
}

void gfxLevelTerrain::UpdateTextures()
{
    if (m_terrain != nullptr && m_textureCache != nullptr)
        m_textureCache->UpdateTileTextureCaches();
}

size_t gfxLevelTerrain::ReportMemory(void (*passed)(const char*), void (*line)(const char*)) const
{
    size_t bytes = m_textureCache != nullptr ? m_textureCache->ReportMemory(passed, line) : 0u;
    if (HasRenderer())
        bytes += m_terrain->GetRenderer()->ReportMemory(passed, line);
    return bytes;
}

void gfxLevelTerrain::FollowCamera()
{
    slCamera* camera = slCamera_GetCount() > 0 ? slCamera_Get(0) : nullptr;
    if (camera == nullptr)
        return;
    maVector3D position, forward;
    camera->GetPosition(&position);
    camera->GetForwardAxis(&forward);
    FollowCamera(position, forward);
}

void gfxLevelTerrain::FollowCamera(const maVector3D& position, const maVector3D& forward)
{
    slClipmapController* controller = m_textureCache != nullptr ? m_textureCache->GetController() : nullptr;
    if (controller != nullptr)
        controller->UpdateCentres(position, forward, 0.25f);
}

void gfxLevelTerrain::Prefill()
{
    if (m_textureCache == nullptr)
        return;
    maVector3D forward;
    maVector3D::SafeNormalised(&forward, m_prefillForward, maVector3D(0.0f, 0.0f, 1.0f));
    FollowCamera(m_prefillPosition, forward);
    m_textureCache->RequestTexturesAroundCamera();
    m_textureCache->RequestClipmapSplats();
    m_textureCache->UpdateTileTextureCaches();
}

void gfxLevelTerrain::UpdateOffscreen()
{
    if (m_terrain == nullptr || m_textureCache == nullptr || m_textureCache->IsClipmappingOff())
        return;
    m_textureCache->RequestTexturesAroundCamera();
    if (!m_clipmapsFilled)
    {
        // The whole splat waits for the first blocks: until then a level would be drawn empty.
        const bool loading = m_textureCache->IsLoading();
        bool arrived = false;
        for (int32_t c = 0; c < slTerrainTextureCache::ChannelCount; ++c)
        {
            const slTerrainSplatGroupArrayLoader* loader = m_textureCache->GetChannel(c).splatLoader;
            if (loader == nullptr || !loader->HasBlocks())
            {
                arrived = true;
                continue;
            }
            arrived = arrived || (loader->GetSlotCount() != 0 &&
                                  slTerrainSlots_CountResident(&loader->GetSlot(0), loader->GetSlotCount()) != 0);
        }
        if (!loading && arrived)
        {
            m_textureCache->RenderAllClipmapLevels();
            m_clipmapsFilled = true;
            return;
        }
    }
    m_textureCache->RenderNextClipmapLevel();
}

void gfxLevelTerrain::Release()
{
    // The view's jobs read the terrain's boxes and write its grid.
    FinishCull();
    if (m_chunkBuffer == nullptr)
        return;
    // The read writes into the buffer: it must end before the buffer goes.
    if (slTerrainFileIO* io = slTerrainFileIO_Get(); io != nullptr)
        while (m_chunkRequest != 0 && io->GetRequestStatus(m_chunkRequest) == 0)
        {
            io->Update();
            std::this_thread::yield();
        }
    m_chunkRequest = 0;
    if (m_terrainInChunk && m_terrain != nullptr)
    {
        m_terrain->Release();
        m_terrain = nullptr;
    }
    m_terrainInChunk = false;
    crLog_Info("Releasing terrain.chunk memory");
    mem_Free(m_chunkBuffer);
    m_chunkBuffer = nullptr;
    m_chunkSize = 0;
}

float gfxLevelTerrain::GetWidth() const
{
    return m_terrain != nullptr ? float(m_terrain->GetRecord().tilesX) * m_terrain->GetRecord().tileSize : 0.0f;
}

float gfxLevelTerrain::GetDepth() const
{
    return m_terrain != nullptr ? float(m_terrain->GetRecord().tilesY) * m_terrain->GetRecord().tileSize : 0.0f;
}
