#pragma once
// The level's terrain as the environment's terrain load makes it: the terrain record of the level
// folder ("Terrain.tfl"), the channels' splat groups and the diffuse tile packing read from the
// folder, and the terrain texture cache over them, whose streamed chunks (splat arrays, tile
// texture packs) come from the table of contents under the folder's chunk name. Once the chunk is
// built, the engine terrain's renderer reads its geometry from the level folder. Each frame the
// off-screen step splats one clipmap level of one channel (diffuse, normal) from the tiles' splat
// data with the level's splat atlases, and the draw moves the clipmaps with the main camera.
// The level's terrain chunk ("terrain/<name>.terrain.w32.chunk", read asynchronously into one
// 2048-byte aligned buffer) gives the engine terrain and the collision; without a chunk the
// collision is loaded at once from the level folder ("md:<name>").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

class JobBatch;
class JobList;
class slTerrain;
struct slTerrainCullOutput;
class slTerrainTextureCache;
class slTerrainTileSplatGroup;
struct pmViewport;

class gfxLevelTerrain : public crSingleton<gfxLevelTerrain>
{
public:
    // The level it was started for (empty before StartChunk).
    const std::string& GetName() const { return m_name; }
    gfxLevelTerrain();
    ~gfxLevelTerrain() override;
    gfxLevelTerrain(const gfxLevelTerrain&) = delete;
    gfxLevelTerrain& operator=(const gfxLevelTerrain&) = delete;

    // folder: the level folder as a path ("<data root>/levels/<name>/"); chunkFolder: the same
    // folder as chunk names ("levels/<name>/"); name: the terrain's name for its configuration
    // record. False (a warning, nothing made) when the folder holds no terrain record.
    bool Load(const std::string& folder, const std::string& chunkFolder, const char* name);

    // Starts the read of the level's terrain chunk: false, with the fatal "Unable to load %s for
    // terrain", when the table of contents has none (the terrain then builds nothing from it).
    bool StartChunk(const char* name);
    // The collision step: without a chunk, the collision from the level folder at once.
    void LoadCollision();
    // Polled while the terrain loads: builds the engine terrain and the collision from the chunk
    // once it is read, then, with a camera start, prefills around it. True while busy.
    bool Stream(const maVector3D* cameraPosition = nullptr, const maVector3D* cameraTarget = nullptr);
    void UpdateTextures();
    // The frame's off-screen texture step: the tiles and pre-splats asked for around the camera,
    // then one clipmap level of one channel splatted; the first time every splat block asked for
    // is in, every level of both channels at once.
    void UpdateOffscreen();
    // The terrain's memory statistics (textures, then geometry) through the two writers: each
    // part's sum a passed line, its details plain lines. The bytes counted.
    size_t ReportMemory(void (*passed)(const char*), void (*line)(const char*)) const;
    // Whether the clipmaps have had their first whole splat.
    bool AreClipmapsFilled() const { return m_clipmapsFilled; }
    // The frame's levels of detail and culled tiles for the viewport: the level-of-detail job and
    // the view's cull-and-sort job (slot 0) run side by side on the job system's workers and are
    // waited for (both run on the calling thread without a job system); then the draw of the
    // culled tiles. Both do nothing before the renderer exists.
    void Cull(pmViewport* viewport);
    // The same jobs kicked ahead of the terrain step (with a job system), so that they run beside
    // the frame's earlier passes: Cull of a viewport with the same planes, view and camera then
    // only waits for them; any other view culls again. FinishCull waits for jobs still running
    // (the frame's end, a restart and the terrain's end call it).
    void KickCull(pmViewport* viewport);
    void FinishCull();
    void Render();
    // A shadow split's caster cull (slot 1 to 4) queued into the list, reading the planes, view
    // and enable byte when it runs; a view slot's cull output (null before the renderer exists);
    // the shadow depth draw of a node list.
    void QueueShadowCull(JobList* list, const maPlane planes[6], const maMatrix4x4* view, const uint8_t* enabled,
                         uint32_t slot);
    const slTerrainCullOutput* GetCullOutput(uint32_t slot) const;
    void RenderShadowZPass(const uint16_t* list, uint32_t count);
    // The renderer over the level folder (made when the chunk is built).
    bool HasRenderer() const;
    // A mission restart: the views' culls emptied, as a fresh load's first frame finds them.
    void ResetForRestart();
    // Waits for an outstanding chunk read, then frees the chunk.
    void Release();
    bool HasChunk() const { return m_chunkBuffer != nullptr; }
    bool IsChunkPending() const { return m_chunkRequest != 0; }
    bool WasPrefilled() const { return m_prefilled; }
    // Extent in metres (0 without an engine terrain).
    float GetWidth() const;
    float GetDepth() const;

    slTerrain* GetTerrain() const { return m_terrain; }
    slTerrainTextureCache* GetTextureCache() const { return m_textureCache; }

private:
    // The texture cache from the level's splat groups, splat atlases and configuration, empty.
    void MakeTextureCache(const char* name);
    // The clipmaps' levels centred around engine camera 0, ahead of it.
    void FollowCamera();
    void FollowCamera(const maVector3D& position, const maVector3D& forward);
    // The prefill around the camera start: the clipmaps placed, their splat blocks and the tiles
    // around asked for.
    void Prefill();
    slTerrain* m_terrain = nullptr;
    // The view cull's batch and what its job reads while it runs.
    std::unique_ptr<JobBatch> m_viewCullBatch;
    maPlane m_viewPlanes[6] = {};
    maMatrix4x4 m_viewMatrix = maMatrix4x4_Identity;
    maMatrix4x4 m_viewCamera = maMatrix4x4_Identity;
    uint8_t m_viewCullEnabled = 1;
    // The view's jobs were kicked ahead by KickCull; the cull job runs in the batch.
    bool m_viewCullKicked = false;
    bool m_viewCullRunning = false;
    // Queues the grid job and, with a job system, kicks the view cull into the batch: false
    // without one (the grid is then made in place and the cull is the caller's).
    bool KickViewJobs(pmViewport* viewport);
    bool IsKickedFor(pmViewport* viewport) const;
    slTerrainTileSplatGroup* m_splatGroups[2] = {};
    std::vector<uint8_t> m_diffusePacking;
    std::string m_chunkFolder;
    std::string m_folder;
    slTerrainTextureCache* m_textureCache = nullptr;
    std::string m_name;
    std::string m_chunkPath;
    uint8_t* m_chunkBuffer = nullptr;
    uint32_t m_chunkSize = 0;
    uint32_t m_chunkRequest = 0;
    bool m_terrainInChunk = false;
    bool m_prefilled = false;
    bool m_clipmapsFilled = false;
    // The prestream camera the prefill was made around (a restart's prefill repeats it).
    maVector3D m_prefillPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_prefillForward = maVector3D(0.0f, 0.0f, 1.0f);

    void Resolve();
};

// Builds the level terrain of that name: the folder's terrain record and texture cache, and the
// start of its chunk read. Null when the level has neither.
gfxLevelTerrain* gfxLevelTerrain_CreateForLevel(const char* name);
// The player's terrain-textures quality, read when a terrain is built (1 at start): 0 leaves the
// near ground without its splatted clipmaps and reads the tiles' textures at half their sides.
void gfxLevelTerrain_SetTextureQuality(uint32_t quality);
uint32_t gfxLevelTerrain_GetTextureQuality();
