#pragma once
// Draws a tiled terrain whose tiles come in several levels of detail: a level (with a morph
// fraction) per tile from the level-of-detail job, a culled, depth-sorted key list per view from
// the cull-and-sort jobs, and per tile the finest resident geometry, its shader variant and the
// edge values that let neighbours of different levels meet. Also the shadow depth pass.

#include "Job/JOB_Manager.h"
#include "Maths/MA_Matrix.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "SL_Terrain.h"
#include "Terrain/Collision/SL_TerrainCullRecords.h"
#include "SL_TerrainGeometryStreaming.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JobList;
class slAreaLightGrid;
class slTerrainConfig;
struct pmDynamicVertexBuffer;
struct pmIndexBuffer;
struct pmRasteriserState;
struct pmShader;
struct pmTexture;
struct pmVertexDecl;
struct pmViewport;
struct pmVertexBuffer;

// The shadow depth pass draws the tiles of one shape (at most four corners, the same indices) in
// one instanced draw; off, every tile is a draw of its own (the pictures are the same).
extern bool g_slTerrain_InstancedShadowDepth;
// The main view draws its textured tiles (small static ones, and morphing ones) that share a
// variant and textures in one draw (each vertex carrying its tile's matrices, texture placements
// and morph values); off, every tile is a draw of its own (the pictures are the same).
extern bool g_slTerrain_BatchedMainView;

// How far a coarsest tile is lowered when it casts into the shadow splits, so that it lies nowhere
// above the finer ground drawn in its place. A tile is one grid cell at every level, the finer
// levels samples of the cell's bilinear patch; its two triangles lie above the patch where the
// patch sags between the ends of their diagonal, at most at the centre, by the diagonal's mean
// height less the four corners' mean. 0 for a tile not of four corners and two triangles or one
// whose triangles lie below the patch.
float slTerrainRenderer_CasterDrop(const slTerrainTileGeometry& tile);

// Shaders, declarations and symbols of terrain drawing, shared by every terrain: the terrain
// shader's variants (3 x 32, [area lights x 32 + render flags]), the overdraw variants, the
// shadow split depth shaders "SL_TerrainCSMDepth" and "SL_TerrainCSMDepthInstanced" (with its
// declaration and corner stream), the main view's batched variants, the ring both draw through and the
// untextured shaders of debug drawing.
class slTerrainRendererResources
{
public:
    static constexpr uint32_t ShaderCount = 3 * 32;  // (area lights 0-2) x 32 + variant bits
    static constexpr uint32_t OverdrawCount = 32;

    // The first call makes the instance for deferred or forward drawing; later calls add a
    // reference to it whatever they ask.
    static slTerrainRendererResources* Create(bool deferred);
    static void Destroy(slTerrainRendererResources* resources);
    // The instance while one lives, else null.
    static slTerrainRendererResources* GetInstance();

    // Variants of the terrain shader: five render flags and 0 to 2 area lights.
    enum RenderFlag : uint32_t
    {
        RenderFlag_Morph = 1u << 0,
        RenderFlag_Textured = 1u << 1,
        RenderFlag_Clipmap = 1u << 2,   // needs Textured
        RenderFlag_Shadow2 = 1u << 3,   // needs Textured
        RenderFlag_Deferred = 1u << 4,
        RenderFlag_Count = 5,
    };
    // The text a flag bit (0 to 4) adds to a variant name when set, and when clear.
    static const char* GetFlagSetText(uint32_t bit);
    static const char* GetFlagClearText(uint32_t bit);
    // The define a variant file writes for a set bit.
    static const char* GetFlagDefine(uint32_t bit);
    // Whether the bits a flag bit needs are all in flags.
    static bool AreFlagRequirementsMet(uint32_t bit, uint32_t flags);
    // Every set bit has what it needs; area lights only textured and not deferred.
    static bool IsValidVariant(uint32_t flags, uint32_t areaLights);
    // The variant's name (cut to size); false when the variant is not usable (untextured).
    static bool GetVariantName(uint32_t flags, uint32_t areaLights, char* name, size_t size);
    // One "<name>.cgfx" a valid variant into the folder path; the number written.
    static uint32_t WriteShaderVariants(const char* path);

    // The variant of an index (area lights x 32 + flags), or null.
    pmShader* GetShader(uint32_t index) const { return index < ShaderCount ? m_shaders[index] : nullptr; }
    pmShader* GetOverdrawShader(uint32_t flags) const { return flags < OverdrawCount ? m_overdraw[flags] : nullptr; }
    pmShader* GetDepthShader() const { return m_depthShader; }
    // The instanced depth pass: its shader, its declaration (stream 0 a corner number, stream 1
    // a tile's record) and the four corners' stream; the shader null when it did not load.
    pmShader* GetInstancedDepthShader() const { return m_instancedDepthShader; }
    pmVertexDecl* GetInstancedDepthDecl() const { return m_instancedDepthDecl; }
    pmVertexBuffer* GetDepthCorners() const { return m_depthCorners; }
    // The ring the depth pass's tile records and the main view's batched vertices go through.
    pmDynamicVertexBuffer* GetRing() const { return m_ring; }
    // The main view's batched tiles: the variant of flags (textured, without area lights) that
    // draws many tiles a draw, "<variant>Batched", loaded on first use (null when it does not load
    // or flags have no such variant), and the declaration of its vertices (static or morphing).
    pmShader* GetBatchedShader(uint32_t flags);
    pmVertexDecl* GetBatchedDecl(bool morph) const { return morph ? m_morphBatchedDecl : m_batchedDecl; }
    // The morphing batches' index buffers, taken in turn (a frame's indices in one), and the
    // indices each holds (0 when they were not made).
    pmIndexBuffer* TakeBatchIndices();
    uint32_t GetBatchIndexCount() const;
    // The untextured height-coloured shaders (debug drawing, tiles without texture set-up).
    pmShader* GetUntexturedShader(bool morph) const { return morph ? m_morphShader : m_plainShader; }
    // The lit untextured variants of forward drawing ("StaticUntextured", "MorphUntextured": the
    // height colour under the sun and the global fog), loaded on first use; null when deferred.
    pmShader* GetLitUntexturedShader(bool morph);
    pmVertexDecl* GetPlainDecl() const { return m_plainDecl; }
    pmVertexDecl* GetMorphDecl() const { return m_morphDecl; }
    bool IsDeferred() const { return m_deferred; }
    int32_t GetReferenceCount() const { return m_references; }

    pmShaderSymbolId positionToTextureScale = -1;
    pmShaderSymbolId centreMorph = -1;
    pmShaderSymbolId edgeMorphs = -1;
    pmShaderSymbolId shadowTexture2 = -1;
    pmShaderSymbolId shadowProjection2 = -1;
    pmShaderSymbolId innerTerrainSurfaceData = -1;
    // What a tile's texture set-up sets: the diffuse and normal textures, their placements
    // (scale and offset) and fade-ins; and the matrices a tile's draw sends.
    pmShaderSymbolId diffuseTexture = -1;
    pmShaderSymbolId normalTexture = -1;
    pmShaderSymbolId diffusePlacement = -1;
    pmShaderSymbolId normalPlacement = -1;
    pmShaderSymbolId diffuseFadeIn = -1;
    pmShaderSymbolId normalFadeIn = -1;
    pmShaderSymbolId worldViewProjection = -1;
    pmShaderSymbolId worldView = -1;
    pmShaderSymbolId world = -1;

private:
    slTerrainRendererResources() = default;
    ~slTerrainRendererResources();

    int32_t m_references = 0;
    pmShader* m_shaders[ShaderCount] = {};
    pmShader* m_overdraw[OverdrawCount] = {};
    pmShader* m_plainShader = nullptr;
    pmShader* m_morphShader = nullptr;
    pmShader* m_litShaders[2] = {};
    bool m_litLoaded[2] = {};
    pmShader* m_depthShader = nullptr;
    pmShader* m_instancedDepthShader = nullptr;
    pmVertexDecl* m_instancedDepthDecl = nullptr;
    pmVertexBuffer* m_depthCorners = nullptr;
    pmDynamicVertexBuffer* m_ring = nullptr;
    pmShader* m_batchedShaders[32] = {};
    bool m_batchedLoaded[32] = {};
    pmVertexDecl* m_batchedDecl = nullptr;
    pmVertexDecl* m_morphBatchedDecl = nullptr;
    static constexpr uint32_t BatchIndexBuffers = 3;
    pmIndexBuffer* m_batchIndices[BatchIndexBuffers] = {};
    uint32_t m_nextBatchIndices = 0;
    pmVertexDecl* m_plainDecl = nullptr;
    pmVertexDecl* m_morphDecl = nullptr;
    bool m_deferred = false;
};

// What one tile draw used (kept for the last frame; for the debug page and tests).
struct slTerrainTileDraw
{
    uint16_t key;
    uint8_t level;        // the level of the geometry drawn
    uint8_t lowestOnly;   // drawn in the lowest-level-only mode
    uint32_t shaderIndex; // area lights x 32 + variant bits
    float morph;
    float edges[4];       // left, right, up, down
};

typedef uint32_t (*slTerrainTileTextureCallback)(slTerrainRenderer* renderer, void* user, uint32_t tileX,
                                                 uint32_t tileY);
typedef void (*slTerrainTileCallback)(slTerrainRenderer* renderer, void* user, uint32_t tileX, uint32_t tileY);

class slTerrainRenderer
{
public:
    enum DebugBits : uint32_t
    {
        DebugUntextured = 1u << 0,
        DebugLowestLevelOnly = 1u << 1,
    };

    // directory: where the group, hierarchy and tile files are read; chunkDirectory (null: the
    // same): the prefix of the streamed geometry arrays' chunk names.
    explicit slTerrainRenderer(const char* directory, const char* chunkDirectory = nullptr);
    ~slTerrainRenderer();
    slTerrainRenderer(const slTerrainRenderer&) = delete;
    slTerrainRenderer& operator=(const slTerrainRenderer&) = delete;

    // inPlaceGroups (one per level, may be null) and inPlaceHierarchy are the caller's.
    void Initialise(const slTerrain& terrain, uint32_t resourceFlags, const slTerrainConfig* config,
                    bool createResources, slTerrainTileGeometryGroup* const* inPlaceGroups,
                    slTerrainBoundingHierarchy* inPlaceHierarchy);
    void Destroy(bool freeGroups);
    bool IsInitialised() const { return m_initialised; }

    // The level-of-detail job for the viewport's camera (run at once without a job system).
    void QueueLodGrid(const slTerrain& terrain, pmViewport* viewport);
    void WaitLodGrid();
    void QueueCullAndSortJob(JobList* batch, const slTerrain& terrain, const maPlane planes[6],
                             const maMatrix4x4* view, const uint8_t* enabled, uint32_t slot);
    // The same job run on the calling thread.
    void RunCullAndSort(const maPlane planes[6], const maMatrix4x4& view, uint32_t slot);

    slTerrainTileGeometry* GetTileGeometry(uint32_t level, uint32_t tileX, uint32_t tileY, bool synchronous);
    uint32_t GetLoadedLevel(const slTerrain& terrain, uint32_t tileX, uint32_t tileY) const;
    bool ValidateBlockSizes(const slTerrain& terrain, slTerrainReporter error, slTerrainReporter warning) const;
    // The memory of the geometry streaming: per streamed level its slots, the resident ones and
    // their bytes as plain lines, then their sum as a passed line. The bytes of the slots.
    size_t ReportMemory(slTerrainReporter passed, slTerrainReporter line) const;

    // The frame's render states and streaming delays, then the main view's list.
    void BeginDraw(bool setStates);
    void DrawMainView();
    void Prefill(pmViewport* viewport);
    // Every streamed geometry block and per-tile file given back, the slots, the use counter and
    // the level-of-detail grid as a new renderer has them (a mission restart streams as a fresh
    // load does).
    void ResetStreaming();
    void RenderTerrainZPass(const uint16_t* keys, uint32_t count, bool setStates);

    // The grid value of a tile (level + morph fraction) and the whole grid.
    float GetGridValue(uint32_t tileX, uint32_t tileY) const;
    std::vector<float>& Grid() { return m_grid; }
    const slTerrainCullOutput& GetViewSlot(uint32_t slot) const { return m_views[slot].output; }
    slTerrainCullOutput& MutableViewSlot(uint32_t slot) { return m_views[slot].output; }
    const float* GetTileBoxes() const { return m_tileBoxes.data(); }

    const std::vector<slTerrainTileDraw>& GetLastDraws() const { return m_draws; }
    uint32_t debugBits = 0;
    // Tiles without texture set-up draw lit and fogged (forward drawing) rather than flat.
    bool lightUntextured = false;
    slTerrainTileTextureCallback textureCallback = nullptr;
    slTerrainTileCallback tileCallback = nullptr;
    void* callbackUser = nullptr;
    const pmRasteriserState* rasteriserState;
    pmTexture* projectedTexture = nullptr;
    maMatrix4x4 projectorMatrix;

    slTerrainRendererResources* GetResources() const { return m_resources; }
    slTerrainTileGeometryGroup* GetGroup(uint32_t level) const { return level < slTerrain_MaxLevels ? m_groups[level] : nullptr; }
    slTerrainGeometryGroupArrayLoader* GetLoader(uint32_t level) const
    {
        return level < slTerrain_MaxLevels ? m_loaders[level].get() : nullptr;
    }
    slTerrainBoundingHierarchy* GetBoundingHierarchy() const { return m_hierarchy; }

    // An edge value: towards a neighbour of another whole level, how many levels coarser it is
    // (0 when finer); of the same level, the larger of the two fractions.
    static float EdgeValue(float morph, float neighbour);

private:
    struct ViewRecord
    {
        slTerrainCullOutput output{};
        slTerrainCullPassParams params{};
    };

    void LoadLowestLodGeometry(uint32_t blockSize, uint32_t slotCount, uint32_t activeCount,
                               slTerrainTileGeometryGroup* const* inPlaceGroups);
    void SetUpTileShader(const slTerrainTileGeometry& geometry, uint32_t x, uint32_t y, float morph, uint32_t variant,
                         slTerrainTileDraw* draw);
    // The tile's translation onto the matrix stack, raised by lift.
    void PushTile(uint32_t x, uint32_t y, float lift = 0.0f) const;
    // The depth pass's instanced tiles: a tile of at most four corners joins the shape of its
    // indices (false when it has more corners or all shapes are taken); the shapes' draws.
    bool AddDepthInstance(const slTerrainTileGeometry& tile, uint32_t x, uint32_t y);
    // The main view's batches: a textured tile (static and small, or morphing) whose variant has
    // a batched one joins the batch of its variant and textures (false when it cannot, to be
    // drawn on its own); the batches' draws, in the order of their first tiles.
    bool AddBatchedTile(const slTerrainTileGeometry& geometry, uint32_t shaderIndex);
    void DrawBatchedTiles();
    void DrawDepthInstances();
    size_t TileIndex(uint32_t x, uint32_t y) const { return size_t(y) * m_record.tilesX + x; }

    slTerrainFileRecord m_record{};
    std::string m_directory;
    std::string m_chunkDirectory;
    bool m_initialised = false;
    bool m_groupsInPlace = false;
    slTerrainRendererResources* m_resources = nullptr;
    std::vector<std::vector<slTerrainTileGeometry*>> m_tileTable;
    slTerrainTileGeometryGroup* m_groups[slTerrain_MaxLevels] = {};
    bool m_groupsLoadedHere = false; // read by the renderer itself, so its own to free
    std::vector<float> m_grid;
    std::vector<float> m_tileTops;
    std::vector<float> m_tileBoxes;
    ViewRecord m_views[slTerrainCull_ViewSlots];
    JobHandle m_lodJob;
    slTerrainLodGridParams m_lodParams{};
    std::unique_ptr<slTerrainGeometryGroupArrayLoader> m_loaders[slTerrain_MaxLevels];
    slTerrainBoundingHierarchy* m_hierarchy = nullptr;
    bool m_hierarchyInPlace = false;
    slTerrainGeometryLoader m_singleLoader;
    std::unique_ptr<slAreaLightGrid> m_areaLights;
    pmShaderSymbolId m_diffuseSymbol = -1;
    std::vector<slTerrainTileDraw> m_draws;
    struct DepthShape
    {
        const slTerrainTileGeometry* tile = nullptr;  // the first of the shape this pass
        std::vector<float> records;
    };
    static constexpr uint32_t DepthShapeCount = 8;
    DepthShape m_depthShapes[DepthShapeCount];
    uint32_t m_depthShapesUsed = 0;
    struct TileRun
    {
        uint32_t firstVertex, vertices, firstIndex, indices;
    };
    struct TileBatch
    {
        uint32_t variant = 0;
        pmTexture* textures[2] = {};
        pmSamplerState samplers[2] = {};
        std::vector<float> vertices;  // the tiles' triangles, a batched vertex each corner
        // Morphing tiles: their corners once each, in runs of whole tiles drawn indexed.
        std::vector<uint16_t> indices;
        std::vector<TileRun> runs;
    };
    std::vector<TileBatch> m_tileBatches;
    uint32_t m_tileBatchesUsed = 0;
    uint32_t m_morphIndicesUsed = 0;
};
