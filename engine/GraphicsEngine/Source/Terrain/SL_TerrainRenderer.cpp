/*
 * Draws the terrain tile by tile, at levels of detail taken from a grid that a job computes from
 * the camera. Initialise sets up groups, loaders, boxes and shared resources; then each frame the
 * grid and the culled tile lists are made, BeginDraw advances the streaming, and the main view
 * fetches each visible tile's geometry, falling back to coarser levels while finer ones load.
 * Tiles go into batches where their state allows it and draw on their own otherwise. The depth
 * pass draws the coarsest level, instanced where it can. Shaders, declarations and dynamic buffers
 * are reference counted and shared by all renderers.
 */
#include "SL_TerrainRenderer.h"

#include <cstdio>

#include "Job/JOB_Batch.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_AreaLightGrid.h"
#include "SL_TerrainBoundingHierarchy.h"
#include "SL_TerrainConfig.h"
#include "SL_TerrainJobs.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

// When this is off, or an instancing resource is missing, RenderTerrainZPass gives each tile its
// own draw.
bool g_slTerrain_InstancedShadowDepth = true;
bool g_slTerrain_BatchedMainView = true;

namespace
{
// Null until the first Create and again after the last Destroy; the reference count lives in the
// object itself.
slTerrainRendererResources* s_slTerrainSharedResources = nullptr;

// A depth instance: the tile's world-view-projection as four columns (what the shader's matrix
// holds when a single tile's draw sends it), then four corners' positions, three floats each.
constexpr uint32_t slTerrainDepth_MaxCorners = 4;
// 16 matrix floats and 4 corners of 3 floats make 28 floats, or 112 bytes, a record. The same 28
// are read by the seven four-float components of the instanced declaration, so the two must change
// together.
constexpr uint32_t slTerrainDepth_RecordFloats = 16 + 3 * slTerrainDepth_MaxCorners;
constexpr uint32_t slTerrainDepth_RecordBytes = slTerrainDepth_RecordFloats * sizeof(float);
// Records a draw at most; the ring holds a little more, so a full batch does not always discard.
constexpr uint32_t slTerrainDepth_BatchRecords = 512;
// (512 + 64) records of 112 bytes are 64512 bytes.
constexpr uint32_t slTerrainDepth_RingBytes = (slTerrainDepth_BatchRecords + 64) * slTerrainDepth_RecordBytes;

pmVertexDecl* slTerrainRenderer_MakeInstancedDepthDecl()
{
    pmVertexComponent components[8];
    components[0] = pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 1, 0);
    // Component 0 is a single float from stream 0, the corner's number. Components 1 to 7 come
    // from stream 1 and cover one record: four for the matrix columns, three for the twelve corner
    // floats.
    for (uint32_t i = 1; i < 8; ++i)
        components[i] =
            pmVertexComponent_Make(pmVertexUsage_TexCoords0 + i, pmVertexRange_Unbounded, pmVertexQuality_Full, 4, 1);
    return pmVertexDecl_Create(components, 8, false);
}

// A batched vertex: the tile's position and normal, its world-view-projection's four columns, the
// first three of its world-view and of its world, the diffuse and normal placements and the two
// fade-ins. A morphing tile's vertex has the fade-ins followed by the tile's fraction and the
// vertex's coarser height, then the tile's four edge values.
constexpr uint32_t slTerrainBatch_VertexFloats = 3 + 3 + 16 + 12 + 12 + 4 + 4 + 2;
// The sum above is 56 floats (224 bytes); a morphing vertex adds the fraction, the coarser height
// and four edge values, which makes 62.
constexpr uint32_t slTerrainBatch_MorphVertexFloats = slTerrainBatch_VertexFloats + 2 + 4;
constexpr uint32_t slTerrainBatch_VertexBytes = slTerrainBatch_VertexFloats * sizeof(float);
// Tiles of more indices draw on their own; vertices a draw at most (whole tiles of 6 or 24), and
// the ring a little more. The ring's storage comes from the level's Global pool: keep it small.
// Morphing tiles are drawn indexed, their own corners once each: whole tiles a draw, as many
// corners as fill the same bytes, their indices from the draw's first corner through one of a few
// index buffers taken in turn (so the one written was last read some frames ago).
constexpr uint32_t slTerrainBatch_MaxIndices = 24;
// 768 divides by both 6 and 24, so a full draw ends on a whole tile as well as on a whole
// triangle.
constexpr uint32_t slTerrainBatch_DrawVertices = 768;
// 768 * 56 / 62 rounds down to 693 corners, so a full morphing run never needs more bytes than a
// full plain draw. It also keeps a run's indices far below the 16-bit limit.
constexpr uint32_t slTerrainBatch_MorphDrawVertices =
    slTerrainBatch_DrawVertices * slTerrainBatch_VertexFloats / slTerrainBatch_MorphVertexFloats;
constexpr uint32_t slTerrainBatch_MorphIndices = 16384;
constexpr uint32_t slTerrainBatch_RingBytes = (slTerrainBatch_DrawVertices + 96) * slTerrainBatch_VertexBytes;
// Depth instances and batched tiles share one ring, so it takes the larger need: 193536 bytes for
// the batches against 64512 for the depth records.
constexpr uint32_t slTerrain_RingBytes = std::max(slTerrainDepth_RingBytes, slTerrainBatch_RingBytes);

// total records of recordFloats floats through the ring onto a stream, at most perDraw a run, each
// run drawn by draw(count) once the stream holds it (the ring's stream stays set); false when the
// ring could not be written.
template <typename Draw>
bool slTerrainRenderer_DrawThroughRing(pmDynamicVertexBuffer* ring, int32_t stream, const float* records,
                                       uint32_t total, uint32_t recordFloats, uint32_t perDraw, Draw&& draw)
{
    const uint32_t bytes = recordFloats * uint32_t(sizeof(float));
    // With 1200 records and 512 a draw, the runs are 512, 512 and 176.
    for (uint32_t done = 0; done < total;)
    {
        const uint32_t count = std::min(total - done, perDraw);
        // A failed lock ends the loop, but runs before it have already been drawn, so false can
        // mean a partly drawn set.
        void* out = pmDynamicVertexBuffer_Lock(ring, bytes, count);
        if (out == nullptr)
            return false;
        std::memcpy(out, records + size_t(done) * recordFloats, size_t(count) * bytes);
        pmDynamicVertexBuffer_Unlock(ring);
        // The lock can land anywhere in the ring, so the stream is pointed at the offset of this
        // lock. To the draw, the run therefore starts at vertex or instance 0.
        pmVertexBuffer_SetToStream(pmDynamicVertexBuffer_GetBuffer(ring), stream,
                                   pmDynamicVertexBuffer_GetLastLockOffset(ring), int32_t(bytes));
        draw(count);
        done += count;
    }
    return true;
}

// A vector of such records whole.
template <typename Draw>
void slTerrainRenderer_DrawThroughRing(pmDynamicVertexBuffer* ring, int32_t stream, const std::vector<float>& records,
                                       uint32_t recordFloats, uint32_t perDraw, Draw&& draw)
{
    // The record count is rounded down, so the vector should hold whole records. The result is
    // dropped: after a failed lock the rest is simply not drawn.
    slTerrainRenderer_DrawThroughRing(ring, stream, records.data(), uint32_t(records.size() / recordFloats),
                                      recordFloats, perDraw, draw);
}

// The batched vertex's declaration; a morphing one has four-wide blend weights and the edges.
pmVertexDecl* slTerrainRenderer_MakeBatchedDecl(bool morph)
{
    // The order is the float order AddBatchedTile writes: position, normal, four
    // world-view-projection columns in coordinates 1 to 4, three world-view columns in 5 to 7,
    // three world columns in tangent, binormal and position tween, the diffuse and normal
    // placements, then the fade-ins. Moving an entry here without moving it there feeds the shader
    // the wrong values.
    const uint32_t usages[] = {pmVertexUsage_Position,      pmVertexUsage_Normal,        pmVertexUsage_TexCoords0 + 1,
                               pmVertexUsage_TexCoords0 + 2, pmVertexUsage_TexCoords0 + 3, pmVertexUsage_TexCoords0 + 4,
                               pmVertexUsage_TexCoords0 + 5, pmVertexUsage_TexCoords0 + 6, pmVertexUsage_TexCoords0 + 7,
                               pmVertexUsage_Tangent,        pmVertexUsage_Binormal,      pmVertexUsage_PositionTween,
                               pmVertexUsage_TexCoords0,     pmVertexUsage_ColorDiffuse,  pmVertexUsage_BlendWeight,
                               pmVertexUsage_BlendIndices};
    constexpr uint32_t weights = 14;
    const uint32_t count = morph ? weights + 2 : weights + 1;
    pmVertexComponent components[weights + 2];
    // The first two components have 3 floats and the rest 4, except that a plain tile's weights
    // have 2: 3 + 3 + 12 * 4 + 2 = 56. A morphing tile has 4 weights and the 4 edges, which gives
    // 62.
    for (uint32_t i = 0; i < count; ++i)
        components[i] = pmVertexComponent_Make(usages[i], pmVertexRange_Unbounded, pmVertexQuality_Full,
                                               i < 2 ? 3 : i == weights && !morph ? 2 : 4);
    return pmVertexDecl_Create(components, int32_t(count), false);
}

// A matrix's first columns as the shaders' vectors read them.
float* slTerrainRenderer_PutColumns(float* out, const maMatrix4x4& m, uint32_t columns)
{
    // Each column is written as four consecutive floats, although the matrix is stored by rows.
    // The returned pointer stands just after the last float, so that calls can be chained.
    for (uint32_t column = 0; column < columns; ++column)
        for (uint32_t row = 0; row < 4; ++row)
            *out++ = m.m[row][column];
    return out;
}

// Tile vertices: position and normal, then (44-byte vertices) texture coordinates 0 and 1.
pmVertexDecl* slTerrainRenderer_MakeDecl(bool withTextureCoordinates)
{
    // Without texture coordinates only the first two components are used, 24 bytes; the 3 + 2
    // coordinate floats add the 20 that make 44.
    pmVertexComponent components[4] = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
        pmVertexComponent_Make(pmVertexUsage_Normal, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, pmVertexRange_Unbounded, pmVertexQuality_Full, 2)};
    return pmVertexDecl_Create(components, withTextureCoordinates ? 4 : 2, false);
}

// Tiles of 44-byte vertices carry the coarser level's height in their first texture coordinate.
bool slTerrainRenderer_Morphs(const slTerrainTileGeometry& geometry)
{
    return geometry.m_vertexFormat == slTerrainVertexFormat_44;
}

// The box under a matrix: the centre as a point, the half extents through the absolute entries.
void slTerrainRenderer_TransformBox(const float box[6], const maMatrix4x4& m, float out[6])
{
    // Taking absolute entries for the half extents keeps the result enclosing under rotation: half
    // sizes of 1 and 1 turned by 45 degrees become about 1.41. The fourth column is not read, so
    // the matrix must have no perspective.
    const float centre[3] = {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
    const float half[3] = {(box[3] - box[0]) * 0.5f, (box[4] - box[1]) * 0.5f, (box[5] - box[2]) * 0.5f};
    for (int c = 0; c < 3; ++c)
    {
        float at = m.m[3][c], extent = 0.0f;
        for (int r = 0; r < 3; ++r)
        {
            at += centre[r] * m.m[r][c];
            extent += half[r] * std::fabs(m.m[r][c]);
        }
        out[c] = at - extent;
        out[c + 3] = at + extent;
    }
}
}  // namespace

// Tells how far a two-triangle tile's diagonal stands above the mean height of its four corners,
// which is the amount the depth pass lowers the tile by. With heights of 10 at both diagonal
// corners and 0 at the others, the diagonal's middle is at 10 and the mean at 5, so the drop is 5.
// A diagonal below the mean gives 0, as does any tile that is not four vertices and six indices.
float slTerrainRenderer_CasterDrop(const slTerrainTileGeometry& tile)
{
    const uint32_t stride = tile.GetVertexStride();
    const uint8_t* vertices = tile.m_vertexData.Get();
    const uint8_t* indices = tile.m_indexData.Get();
    // The stride is tested first because the next test divides by it.
    if (stride == 0 || tile.m_vertexDataSize / stride != 4 || tile.m_indexCount != 6 || vertices == nullptr ||
        indices == nullptr)
        return 0.0f;
    uint32_t index[6];
    // An index of 4 or more belongs to none of the four corners whose heights are read below.
    for (uint32_t i = 0; i < 6; ++i)
        if ((index[i] = tile.GetIndex(i)) >= 4)
            return 0.0f;
    float height[4];
    // The height is the second float of the position, hence the offset of 4 bytes; the copy avoids
    // relying on the alignment of the vertex data.
    for (uint32_t corner = 0; corner < 4; ++corner)
        std::memcpy(&height[corner], vertices + size_t(corner) * stride + 4, 4);
    // The diagonal is the corners both triangles share.
    float diagonal = 0.0f;
    uint32_t shared = 0;
    for (uint32_t corner = 0; corner < 4; ++corner)
    {
        // For the indices 0 1 2 and 2 1 3, corners 1 and 2 are in both triangles and form the
        // diagonal.
        const bool inFirst = index[0] == corner || index[1] == corner || index[2] == corner;
        const bool inSecond = index[3] == corner || index[4] == corner || index[5] == corner;
        if (inFirst && inSecond)
        {
            diagonal += height[corner];
            ++shared;
        }
    }
    // Triangles that share no edge, or lie on the same three corners, have no diagonal to measure.
    if (shared != 2)
        return 0.0f;
    const float centre = 0.25f * (height[0] + height[1] + height[2] + height[3]);
    return std::max(0.5f * diagonal - centre, 0.0f);
}

// ---------------------------------------------------------------------------
slTerrainRendererResources* slTerrainRendererResources::GetInstance()
{
    return s_slTerrainSharedResources;
}

// Builds the shared set on the first call and adds one reference on every call, each to be matched
// by a Destroy. The deferred choice is fixed by the first caller; later callers get the existing
// set whatever they pass.
slTerrainRendererResources* slTerrainRendererResources::Create(bool deferred)
{
    if (s_slTerrainSharedResources == nullptr)
    {
        slTerrainRendererResources* resources = new slTerrainRendererResources();
        resources->positionToTextureScale = pmShaderSymbols_GetId("g_slTerrainPositionToTextureScale");
        resources->centreMorph = pmShaderSymbols_GetId("g_slTerrainCentreMorph");
        resources->edgeMorphs = pmShaderSymbols_GetId("g_slTerrainEdgeMorphs");
        resources->shadowTexture2 = pmShaderSymbols_GetId("g_slShadowTexture2");
        resources->shadowProjection2 = pmShaderSymbols_GetId("g_slShadowProjection2");
        resources->innerTerrainSurfaceData = pmShaderSymbols_GetId("g_slInnerTerrainSurfaceData");
        resources->diffuseTexture = pmShaderSymbols_GetId("m_pmDiffuseTexture");
        resources->normalTexture = pmShaderSymbols_GetId("m_pmNormalTexture");
        resources->diffusePlacement = pmShaderSymbols_GetId("g_slTerrainDiffuseUVScaleOffset");
        resources->normalPlacement = pmShaderSymbols_GetId("g_slTerrainNormalUVScaleOffset");
        resources->diffuseFadeIn = pmShaderSymbols_GetId("diffusefadeinamount");
        resources->normalFadeIn = pmShaderSymbols_GetId("normalfadeinamount");
        resources->worldViewProjection = pmShaderSymbols_GetId("g_pmWorldViewProjection");
        resources->worldView = pmShaderSymbols_GetId("g_pmWorldView");
        resources->world = pmShaderSymbols_GetId("g_pmWorld");
        resources->m_deferred = deferred;
        if (enEnvironment* environment = enEnvironment_GetInstance())
            if (environment->HasOption("makeTerrainShaders"))
                WriteShaderVariants(environment->GetOptionValue("makeTerrainShaders"));
        // The morph values start at zero, so nothing moves until a morphing tile sends its own.
        pmShaderSymbolId_SetVector4D(resources->centreMorph, 0.0f, 0.0f, 0.0f, 0.0f);
        pmShaderSymbolId_SetVector4D(resources->edgeMorphs, 0.0f, 0.0f, 0.0f, 0.0f);
        // No fog on lit ground until the level's fog is set.
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmFogColor"), 0.0f, 0.0f, 0.0f, 0.0f);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmFogGlobalRange"), 1.0f, 0.0f, 0.0f, 0.0f);
        for (uint32_t areaLights = 0; areaLights <= 2; ++areaLights)
            for (uint32_t value = 0; value < 32; ++value)
            {
                // The table is indexed by lights * 32 + flags, as SetUpTileShader computes it. The
                // deferred bit is forced to the renderer's mode, so an entry with the bit and the
                // one without it load the same shader, and a lookup works with either.
                const uint32_t flags = deferred ? (value | RenderFlag_Deferred) : (value & ~uint32_t(RenderFlag_Deferred));
                char name[64];
                if (!IsValidVariant(flags, areaLights) || !GetVariantName(flags, areaLights, name, sizeof(name)))
                    continue;
                resources->m_shaders[areaLights * 32 + value] = pmShader_Load(name);
                // Overdraw variants exist only for deferred clipmap shaders without area lights,
                // so their table needs just the 32 flag values.
                if ((flags & RenderFlag_Deferred) != 0 && (flags & RenderFlag_Clipmap) != 0 && areaLights == 0)
                {
                    char overdraw[80];
                    std::snprintf(overdraw, sizeof(overdraw), "%sOverdraw", name);
                    resources->m_overdraw[value] = pmShader_Load(overdraw);
                }
            }
        resources->m_depthShader = pmShader_Load("SL_TerrainCSMDepth");
        resources->m_instancedDepthShader = pmShader_Load("SL_TerrainCSMDepthInstanced");
        resources->m_instancedDepthDecl = slTerrainRenderer_MakeInstancedDepthDecl();
        // Each vertex of the instanced draw holds nothing but its corner number; the tile's index
        // list picks the number, and the position comes from the instance record.
        static const float corners[slTerrainDepth_MaxCorners] = {0.0f, 1.0f, 2.0f, 3.0f};
        resources->m_depthCorners = pmVertexBuffer_CreateFromData(int32_t(sizeof(corners)), corners);
        resources->m_ring = pmDynamicVertexBuffer_Create(int32_t(slTerrain_RingBytes));
        resources->m_batchedDecl = slTerrainRenderer_MakeBatchedDecl(false);
        resources->m_morphBatchedDecl = slTerrainRenderer_MakeBatchedDecl(true);
        for (pmIndexBuffer*& indices : resources->m_batchIndices)
            indices = pmIndexBuffer_Create(int32_t(slTerrainBatch_MorphIndices), pmIndexType_16Bit);
        resources->m_plainShader = pmShader_Load("SL_Terrain");
        resources->m_morphShader = pmShader_Load("SL_TerrainMorph");
        resources->m_plainDecl = slTerrainRenderer_MakeDecl(false);
        resources->m_morphDecl = slTerrainRenderer_MakeDecl(true);
        s_slTerrainSharedResources = resources;
    }
    ++s_slTerrainSharedResources->m_references;
    return s_slTerrainSharedResources;
}

void slTerrainRendererResources::Destroy(slTerrainRendererResources* resources)
{
    // A null pointer passed while a shared set exists is caught here as a mismatch; the null
    // message below appears only when nothing is shared.
    if (resources != s_slTerrainSharedResources)
    {
        crLog_Fatal("slTerrainRendererResources::Destroy called with a pointer that doesn't match.");
        return;
    }
    if (resources == nullptr)
    {
        crLog_Fatal("slTerrainRendererResources::Destroy called with a NULL pointer.");
        return;
    }
    if (--resources->m_references > 0)
        return;
    // Cleared before the delete, so that GetInstance returns null rather than a dying object and
    // the next Create builds a new set.
    s_slTerrainSharedResources = nullptr;
    delete resources;
}

slTerrainRendererResources::~slTerrainRendererResources()
{
    for (pmVertexDecl* decl : {m_morphDecl, m_plainDecl, m_instancedDepthDecl, m_batchedDecl, m_morphBatchedDecl})
        if (decl != nullptr)
            pmVertexDecl_Destroy(decl);
    pmVertexBuffer_Destroy(m_depthCorners);
    for (pmIndexBuffer* indices : m_batchIndices)
        if (indices != nullptr)
            pmIndexBuffer_Destroy(indices);
    pmDynamicVertexBuffer_Destroy(m_ring);
    // Every table entry holds its own reference (the forced deferred bit fills two entries).
    std::vector<pmShader*> held = {m_depthShader, m_instancedDepthShader, m_plainShader,
                                   m_morphShader, m_litShaders[0], m_litShaders[1]};
    held.insert(held.end(), std::begin(m_shaders), std::end(m_shaders));
    held.insert(held.end(), std::begin(m_overdraw), std::end(m_overdraw));
    held.insert(held.end(), std::begin(m_batchedShaders), std::end(m_batchedShaders));
    for (pmShader* shader : held)
        if (shader != nullptr)
        {
            // If the current shader is about to lose its last reference, it is unset first;
            // otherwise the device state would keep pointing at a destroyed shader.
            if (pmShader_GetCurrent() == shader && pmShader_GetReferenceCount(shader) == 1)
                pmShader_SetCurrent(nullptr);
            pmShader_Destroy(shader);
        }
}

// Loads the lit shader when it is first wanted, and gives null in deferred mode, where the caller
// falls back to the unlit untextured shader.
pmShader* slTerrainRendererResources::GetLitUntexturedShader(bool morph)
{
    if (m_deferred)
        return nullptr;
    const uint32_t i = morph ? 1u : 0u;
    if (!m_litLoaded[i])
    {
        // Set before the load and whatever its result, so a shader that cannot be loaded is not
        // looked for again at every tile.
        m_litLoaded[i] = true;
        char name[64];
        GetVariantName(morph ? uint32_t(RenderFlag_Morph) : 0u, 0, name, sizeof(name));
        m_litShaders[i] = pmShader_Load(name);
    }
    return m_litShaders[i];
}

// Hands the buffers out in a circle, so it should be called once for each batched draw that writes
// indices. Calling it more often brings a buffer round again sooner, perhaps while earlier frames
// still read it.
pmIndexBuffer* slTerrainRendererResources::TakeBatchIndices()
{
    pmIndexBuffer* indices = m_batchIndices[m_nextBatchIndices];
    m_nextBatchIndices = (m_nextBatchIndices + 1) % BatchIndexBuffers;
    return indices;
}

// Gives 0 as soon as one buffer is missing, which makes AddBatchedTile refuse morphing tiles. All
// buffers are created with the same size, so the first one speaks for the rest.
uint32_t slTerrainRendererResources::GetBatchIndexCount() const
{
    for (const pmIndexBuffer* indices : m_batchIndices)
        if (indices == nullptr)
            return 0;
    return pmIndexBuffer_GetCount(m_batchIndices[0]);
}

pmShader* slTerrainRendererResources::GetBatchedShader(uint32_t flags)
{
    constexpr uint32_t optional = RenderFlag_Morph | RenderFlag_Clipmap | RenderFlag_Shadow2 | RenderFlag_Deferred;
    // The textured flag is required, four flags are optional, and any other bit is refused. Values
    // from 32 up are area-light variants, which have no batched form.
    if (flags >= 32 || (flags & ~optional) != RenderFlag_Textured)
        return nullptr;
    if (!m_batchedLoaded[flags])
    {
        m_batchedLoaded[flags] = true;
        char name[64];
        GetVariantName(flags, 0, name, sizeof(name));
        char batched[80];
        std::snprintf(batched, sizeof(batched), "%sBatched", name);
        m_batchedShaders[flags] = pmShader_Load(batched);
    }
    return m_batchedShaders[flags];
}

// ---------------------------------------------------------------------------
slTerrainRenderer::slTerrainRenderer(const char* directory, const char* chunkDirectory)
    : rasteriserState(&pmRasteriserState_CullCW), projectorMatrix(maMatrix4x4_Identity),
      m_directory(directory != nullptr ? directory : ""),
      m_chunkDirectory(chunkDirectory != nullptr ? chunkDirectory : m_directory)
{
    slTerrainGeometry_ResetUseCounter();
    // DrawMainView records at most this many tiles, so the vector does not grow while drawing.
    m_draws.reserve(slTerrainCull_MaxTiles);
}

slTerrainRenderer::~slTerrainRenderer()
{
    if (m_initialised)
        Destroy(!m_groupsInPlace);
}

void slTerrainRenderer::Initialise(const slTerrain& terrain, uint32_t resourceFlags, const slTerrainConfig* config,
                                   bool createResources, slTerrainTileGeometryGroup* const* inPlaceGroups,
                                   slTerrainBoundingHierarchy* inPlaceHierarchy)
{
    m_record = terrain.GetRecord();
    const uint32_t tiles = uint32_t(m_record.tilesX) * m_record.tilesY;
    if (m_resources == nullptr && createResources)
        m_resources = slTerrainRendererResources::Create((resourceFlags & 1u) != 0);
    const uint32_t levels = std::min(m_record.lodCount, slTerrain_MaxLevels);
    // An entry is null while its file has not been read, the failed marker when it could not be,
    // and otherwise a geometry that the table owns.
    m_tileTable.assign(levels, std::vector<slTerrainTileGeometry*>(tiles, nullptr));
    m_tileTops.assign(tiles, 0.0f);
    m_grid.assign(tiles, 0.0f);
    // A hierarchy passed in stays the caller's: the flag set here keeps Destroy from freeing it.
    if (inPlaceHierarchy != nullptr)
    {
        m_hierarchy = inPlaceHierarchy;
        m_hierarchyInPlace = true;
    }
    else
        m_hierarchy = slTerrainBoundingHierarchy::Load((m_directory + "TerrainBoundingHierarchy.tbh").c_str());
    // Six floats a tile, minimum corner then maximum corner. Tiles without coarsest geometry keep
    // an all-zero box.
    m_tileBoxes.assign(size_t(tiles) * 6, 0.0f);
    m_groupsInPlace = inPlaceGroups != nullptr;
    // Without a record, the record's defaults: 1.1 MiB blocks, 9 slots, 2 active.
    LoadLowestLodGeometry(config != nullptr ? config->GetGeoGroupStreamableBlockSize() : 1153433u,
                          config != nullptr ? config->GetGeoGroupStreamableBlockCount() : 9u,
                          config != nullptr ? config->GetGeoGroupActiveStreamableBlockCount() : 2u, inPlaceGroups);

    const slTerrainTileGeometryGroup* coarsest = levels > 0 ? m_groups[levels - 1] : nullptr;
    for (uint32_t y = 0; y < m_record.tilesY; ++y)
        for (uint32_t x = 0; x < m_record.tilesX; ++x)
        {
            const slTerrainTileGeometry* item = coarsest != nullptr ? coarsest->GetTile(x, y) : nullptr;
            if (item == nullptr && levels > 0)
            {
                item = m_tileTable[levels - 1][TileIndex(x, y)];
                if (item == slTerrainGeometryLoader::FailedMarker())
                    item = nullptr;
            }
            if (item == nullptr)
                continue;
            float* box = &m_tileBoxes[TileIndex(x, y) * 6];
            // The origin is counted in tiles: with a tile size of 32 and an origin of 8, tile 10
            // starts at 64 and tile 0 at -256. Only x and z move; the heights are already the
            // terrain's own.
            const float dx = m_record.tileSize * (float(x) - float(m_record.originX));
            const float dz = m_record.tileSize * (float(y) - float(m_record.originY));
            const float* local = item->GetBox();
            const float moved[6] = {local[0] + dx, local[1], local[2] + dz, local[3] + dx, local[4], local[5] + dz};
            std::copy(moved, moved + 6, box);
            // The box's highest y, which the level-of-detail job reads for this tile.
            m_tileTops[TileIndex(x, y)] = local[4];
        }
    m_areaLights = std::make_unique<slAreaLightGrid>();
    m_areaLights->Create(m_record.tilesX, m_record.tilesY, m_record.tileSize,
                         -m_record.tileSize * float(m_record.originX), -m_record.tileSize * float(m_record.originY));
    // With no symbol table started there is nothing to look up, and -1 stands for no symbol.
    m_diffuseSymbol = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId("m_pmDiffuseTexture") : -1;
    m_initialised = true;
}

// Takes each level's group from the caller or loads it, and gives streamed groups a block loader.
// A caller's array needs an entry, possibly null, for every level the terrain record counts,
// because the loop runs over all of them.
void slTerrainRenderer::LoadLowestLodGeometry(uint32_t blockSize, uint32_t slotCount, uint32_t activeCount,
                                              slTerrainTileGeometryGroup* const* inPlaceGroups)
{
    m_groupsLoadedHere = inPlaceGroups == nullptr;
    for (uint32_t i = 0; i < m_record.lodCount; ++i)
    {
        slTerrainTileGeometryGroup* group = inPlaceGroups != nullptr
                                                ? inPlaceGroups[i]
                                                : slTerrainTileGeometryGroup::Load(m_directory.c_str(), i);
        if (group == nullptr)
            continue;
        // The group and loader arrays have slTerrain_MaxLevels entries. A level past them is
        // dropped, and freed if it was loaded here.
        if (i >= slTerrain_MaxLevels)
        {
            crLog_Fatal("slTerrain::Renderer::LoadLowestLodGeometry is loading more lods than is supported by the "
                        "m_geometryGroupArrayLoaders array. Increase the array size or reduce the number of lods.");
            if (inPlaceGroups == nullptr)
                slTerrainTileGeometryGroup::Free(group);
            continue;
        }
        // Tiles are looked up with the terrain's own coordinates, so a group of other dimensions
        // would answer for the wrong tiles. It is left out, and its level is served like one
        // without a group.
        if (group->m_tilesAcross != m_record.tilesX || group->m_tilesDown != m_record.tilesY)
        {
            crLog_Error("slTerrain::Renderer: the level %u group has %u x %u tiles, the terrain %u x %u; left out\n", i,
                        group->m_tilesAcross, group->m_tilesDown, unsigned(m_record.tilesX), unsigned(m_record.tilesY));
            if (inPlaceGroups == nullptr)
                slTerrainTileGeometryGroup::Free(group);
            continue;
        }
        m_groups[i] = group;
        // A group that holds all its arrays needs no loader; GetTileGeometry then reads from it
        // directly.
        if (group->IsStreamed())
            m_loaders[i] = std::make_unique<slTerrainGeometryGroupArrayLoader>(blockSize, slotCount, activeCount,
                                                                               m_chunkDirectory.c_str());
    }
    const uint32_t coarsest = std::min(m_record.lodCount, slTerrain_MaxLevels) - 1;
    if (m_record.lodCount > 0 && m_groups[coarsest] == nullptr)
        for (uint32_t y = 0; y < m_record.tilesY; ++y)
            for (uint32_t x = 0; x < m_record.tilesX; ++x)
                GetTileGeometry(coarsest, x, y, true);
}

void slTerrainRenderer::Destroy(bool freeGroups)
{
    // The job reads m_tileTops and writes m_grid, both of which are cleared below.
    WaitLodGrid();
    if (m_hierarchy != nullptr && freeGroups && !m_hierarchyInPlace)
        slTerrainBoundingHierarchy::Free(m_hierarchy);
    m_hierarchy = nullptr;
    for (uint32_t i = 0; i < slTerrain_MaxLevels; ++i)
    {
        if (m_loaders[i] != nullptr)
        {
            // The loader goes before its group, because it gives its blocks back through that
            // group and waits for reads that would still attach to it.
            m_loaders[i]->FreeAllBlocks(m_groups[i]);
            m_loaders[i].reset();
        }
        if (m_groups[i] == nullptr)
            continue;
        // A caller's group stays as the caller made it; streamed arrays went with the loader.
        if (freeGroups || m_groupsLoadedHere)
            slTerrainTileGeometryGroup::Free(m_groups[i]);
        m_groups[i] = nullptr;
    }
    // A pending single read writes its result into a table entry, so it has to end before the
    // entries are freed and the table is cleared.
    m_singleLoader.Finish();
    for (std::vector<slTerrainTileGeometry*>& table : m_tileTable)
        for (slTerrainTileGeometry*& entry : table)
        {
            if (entry != nullptr && entry != slTerrainGeometryLoader::FailedMarker())
                slTerrainTileGeometry::Free(entry);
            entry = nullptr;
        }
    m_tileTable.clear();
    m_grid.clear();
    m_tileTops.clear();
    m_tileBoxes.clear();
    if (m_resources != nullptr)
        slTerrainRendererResources::Destroy(m_resources);
    m_resources = nullptr;
    m_areaLights.reset();
    m_groupsLoadedHere = false;
    m_initialised = false;
}

// ---------------------------------------------------------------------------
void slTerrainRenderer::QueueLodGrid(const slTerrain& terrain, pmViewport* viewport)
{
    if (viewport == nullptr || !m_initialised)
        return;
    // The parameters and the grid are reused, so an earlier job must be done before either is
    // overwritten.
    WaitLodGrid();
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    const float size = m_record.tileSize;
    // Row vectors: the translation is the last row, (0, 0, 1) maps onto the third.
    const float px = camera.m[3][0], py = camera.m[3][1], pz = camera.m[3][2];
    uint32_t focusX = 0, focusY = 0;
    // The focus is the tile 7 tile lengths ahead of the camera along its viewing direction: with a
    // tile size of 32, 224 units ahead.
    terrain.WorldToTile(px + camera.m[2][0] * 7.0f * size, pz + camera.m[2][2] * 7.0f * size, &focusX, &focusY);
    // The camera position is shifted so that the grid starts at 0: with a tile size of 32 and an
    // origin of 8, a camera at x = -256 becomes 0, the edge of the first column.
    m_lodParams = slTerrainLodGridParams{int32_t(m_record.tilesX),
                                         int32_t(m_record.tilesY),
                                         px + size * float(m_record.originX),
                                         py,
                                         pz + size * float(m_record.originY),
                                         int32_t(focusX),
                                         int32_t(focusY),
                                         m_record.lodCount,
                                         size};
    jobManager* manager = jobManager::GetInstance();
    if (manager != nullptr && manager->IsStarted())
    {
        // The job works on member storage, so m_lodParams, m_tileTops and m_grid must stay
        // untouched until WaitLodGrid returns.
        Job* job = manager->AddJob(&slTerrainLodGridJob_Type, &m_lodJob);
        slTerrainLodGridJob_Fill(job, &m_lodParams, m_tileTops.data(), m_grid.data());
        manager->KickJob(job);
        return;
    }
    // Without a running job manager the kernel is called here, with its parameters on the stack,
    // and the grid is complete on return.
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    Job job;
    job.Init(nullptr, nullptr, area, area + sizeof(area));
    slTerrainLodGridJob_Fill(&job, &m_lodParams, m_tileTops.data(), m_grid.data());
    JobKernelArgs args{area, nullptr, nullptr, 0};
    SL_TerrainLodGridJob(&args);
}

void slTerrainRenderer::WaitLodGrid()
{
    // There is no tracker until a job has been queued, so waiting without one is a no-op.
    if (m_lodJob.tracker != nullptr)
        m_lodJob.Wait();
}

void slTerrainRenderer::QueueCullAndSortJob(JobList* batch, const slTerrain& terrain, const maPlane planes[6],
                                            const maMatrix4x4* view, const uint8_t* enabled, uint32_t slot)
{
    if (batch == nullptr || slot >= slTerrainCull_ViewSlots || !m_initialised)
        return;
    const slTerrainFileRecord& record = terrain.GetRecord();
    const slTerrainHeader header{record.tilesX, record.originX, record.tilesY, record.originY, int32_t(record.lodCount),
                                 record.tileSize};
    // Parameters and output live in the view slot because the job outlives this call. A slot must
    // not be queued again, nor its output read, before the batch has run.
    m_views[slot].params = slTerrainCullPassParams_Make(header, slot);
    // The job is only added here; starting the batch and waiting for it are up to its owner.
    Job* job = batch->AddJob(&slTerrainCullAndSortJob_Type);
    if (job != nullptr)
        slTerrainCullAndSortJob_Fill(job, &m_views[slot].params, m_tileBoxes.data(), planes, view, enabled,
                                     &m_views[slot].output);
}

// Does the queued job's work at once on the calling thread, for a view that is always enabled, and
// leaves the result in the same slot.
void slTerrainRenderer::RunCullAndSort(const maPlane planes[6], const maMatrix4x4& view, uint32_t slot)
{
    if (slot >= slTerrainCull_ViewSlots || !m_initialised)
        return;
    const slTerrainHeader header{m_record.tilesX, m_record.originX, m_record.tilesY, m_record.originY,
                                 int32_t(m_record.lodCount), m_record.tileSize};
    m_views[slot].params = slTerrainCullPassParams_Make(header, slot);
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    // One static scratch area serves all calls, so two calls must not overlap, not even from
    // different renderers.
    alignas(16) static uint8_t s_scratch[slTerrainCull_ScratchSize];
    const uint8_t enabled = 1;
    Job job;
    job.Init(nullptr, nullptr, area, area + sizeof(area));
    slTerrainCullAndSortJob_Fill(&job, &m_views[slot].params, m_tileBoxes.data(), planes, &view, &enabled,
                                 &m_views[slot].output);
    JobKernelArgs args{area, nullptr, s_scratch, 0};
    SL_TerrainCullAndSortJob(&args);
}

// ---------------------------------------------------------------------------
slTerrainTileGeometry* slTerrainRenderer::GetTileGeometry(uint32_t level, uint32_t tileX, uint32_t tileY,
                                                          bool synchronous)
{
    if (!m_initialised || level >= m_tileTable.size() || tileX >= m_record.tilesX || tileY >= m_record.tilesY)
        return nullptr;
    const bool async = !synchronous && g_slTerrain_EnableAsyncLoading;
    if (slTerrainTileGeometryGroup* group = m_groups[level])
    {
        // Requested even when the block is already loaded, because this renews the slot's stamp;
        // without it, blocks in view would age and be evicted.
        if (async && m_loaders[level] != nullptr)
            m_loaders[level]->Request(group, level, tileX, tileY);
        if (group->IsGeometryArrayForTileLoaded(group->KeyOfTile(tileX, tileY)))
            return group->GetTile(tileX, tileY);
        // A level with a group does not use per-tile files when streaming; the caller moves on to
        // a coarser level.
        if (async)
            return nullptr;
    }
    // A reference, so that both paths below fill the table itself. The single loader keeps the
    // entry's address until its read ends, so the level's vector must not be resized meanwhile.
    slTerrainTileGeometry*& entry = m_tileTable[level][TileIndex(tileX, tileY)];
    if (entry == nullptr)
    {
        const std::string name = slTerrainGeometry_TileFileName(m_directory.c_str(), level, tileX, tileY);
        if (async)
            m_singleLoader.Try(&entry, name.c_str());
        else
        {
            entry = slTerrainTileGeometry::LoadFromFile(name.c_str());
            if (entry == nullptr)
                entry = slTerrainGeometryLoader::FailedMarker();
        }
    }
    return entry == slTerrainGeometryLoader::FailedMarker() ? nullptr : entry;
}

// Looks from the finest level down for the first streamed one that has the tile's block. A loaded
// block gives level + 8, a block still on its way the bare level, so a loaded level 1 gives 9 and
// a waiting one 1. With four levels and no block found the answer is 11, the coarsest level
// counted as loaded.
uint32_t slTerrainRenderer::GetLoadedLevel(const slTerrain& terrain, uint32_t tileX, uint32_t tileY) const
{
    const uint32_t levels = std::min(terrain.GetRecord().lodCount, slTerrain_MaxLevels);
    for (uint32_t level = 0; level + 1 < levels; ++level)
    {
        const slTerrainGeometryGroupArrayLoader* loader = m_loaders[level].get();
        const slTerrainTileGeometryGroup* group = m_groups[level];
        if (loader == nullptr || group == nullptr)
            continue;
        const slTerrainArrayKey key = group->KeyOfTile(tileX, tileY);
        if (group->IsGeometryArrayForTileLoaded(key))
            return level + 8;
        if (loader->FindSlot(key.column, key.row) >= 0)
            return level;
    }
    return levels - 1 + 8;
}

bool slTerrainRenderer::ValidateBlockSizes(const slTerrain& terrain, slTerrainReporter error,
                                           slTerrainReporter warning) const
{
    // The loop goes on after a level that does not fit, so one call reports the problems of all
    // levels.
    bool fits = true;
    for (uint32_t level = 0; level < std::min(terrain.GetRecord().lodCount, slTerrain_MaxLevels); ++level)
        if (m_groups[level] != nullptr && m_loaders[level] != nullptr &&
            !m_groups[level]->ValidateStreamingBudget(m_chunkDirectory.c_str(), level, m_loaders[level]->GetBlockSize(),
                                                      warning, error))
            fits = false;
    return fits;
}

// Clamps to the last row and column, so a neighbour beyond the terrain's far edge reads as the
// border tile itself and adds no step there.
float slTerrainRenderer::GetGridValue(uint32_t tileX, uint32_t tileY) const
{
    tileX = std::min<uint32_t>(tileX, m_record.tilesX - 1u);
    tileY = std::min<uint32_t>(tileY, m_record.tilesY - 1u);
    return m_grid.empty() ? 0.0f : m_grid[TileIndex(tileX, tileY)];
}

// Says how far an edge moves towards the coarser level, so that both tiles meet on it. Within one
// level both sides take the larger fraction: 1.25 beside 1.5 gives 0.5 from either side. Between
// levels the finer tile does all the moving: 1.25 beside 2.5 gives 1, while 2.5 beside 1.25 gives
// 0.
float slTerrainRenderer::EdgeValue(float morph, float neighbour)
{
    const float own = std::floor(morph), other = std::floor(neighbour);
    if (own != other)
        return other > own ? other - own : 0.0f;
    return std::max(morph - own, neighbour - other);
}

// ---------------------------------------------------------------------------
void slTerrainRenderer::BeginDraw(bool setStates)
{
    if (setStates)
    {
        pmRasteriserState_Set(rasteriserState);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    }
    // Each call takes one from every running delay, so it belongs once in a frame; a second call
    // would cut short the time an old array is kept for frames still drawing it.
    if (g_slTerrain_EnableAsyncLoading)
        for (uint32_t level = 0; level < slTerrain_MaxLevels; ++level)
            if (m_groups[level] != nullptr && m_loaders[level] != nullptr)
                m_loaders[level]->UpdateDelays();
}

// Places the tile's local geometry in the world, raised by lift. The caller has to pop the matrix
// after drawing.
void slTerrainRenderer::PushTile(uint32_t x, uint32_t y, float lift) const
{
    maMatrix4x4 translation;
    maMatrix4x4_MakeTranslation(&translation,
                                maVector3D(m_record.tileSize * (float(x) - float(m_record.originX)), lift,
                                           m_record.tileSize * (float(y) - float(m_record.originY))));
    pmMatrixStack_PushPostMultiplyMatrix(translation);
}

// Draws the tiles of view slot 0 in the order the cull left them. It waits for neither the grid
// job nor the cull batch, so both must be finished before the call.
void slTerrainRenderer::DrawMainView()
{
    // Cleared before the early return, so that a call that draws nothing does not leave the last
    // frame's list behind.
    m_draws.clear();
    if (!m_initialised || m_tileTable.empty())
        return;
    const uint32_t levels = uint32_t(m_tileTable.size());
    const bool lowestOnly = (debugBits & DebugLowestLevelOnly) != 0;
    // The lowest-level view's own sampling ends with the view.
    const pmSamplerStateKeeper samplers(0, 1);
    // Only the texture hook's set-up is known to be the tile's textures, placements and fade-ins.
    const bool batched = g_slTerrain_BatchedMainView && !lowestOnly && textureCallback != nullptr &&
                         m_resources != nullptr && m_resources->GetBatchedDecl(false) != nullptr &&
                         m_resources->GetBatchedDecl(true) != nullptr &&
                         m_resources->GetRing() != nullptr;
    // Only the counts go back to zero; the batches keep their vectors' storage from frame to
    // frame.
    m_tileBatchesUsed = 0;
    m_morphIndicesUsed = 0;
    const slTerrainCullOutput& list = m_views[0].output;
    for (uint32_t i = 0; i < std::min(list.count, slTerrainCull_MaxTiles); ++i)
    {
        const uint16_t key = list.tileIds[i];
        // The key packs column and row into one number: 773 is 3 * 256 + 5, so column 3, row 5.
        const uint32_t x = key / 256u, y = key % 256u;
        if (x >= m_record.tilesX || y >= m_record.tilesY)
            continue;
        const float grid = m_grid[TileIndex(x, y)];
        // The whole part of the grid value is the level and the rest the morph: with four levels
        // 2.7 asks for level 2, 5.0 is held at 3 and a negative value at 0.
        const uint32_t wanted = std::min(uint32_t(std::max(grid, 0.0f)), levels - 1);
        slTerrainTileGeometry* geometry = nullptr;
        uint32_t found = wanted;
        if (lowestOnly)
        {
            found = levels - 1;
            geometry = m_groups[found] != nullptr ? m_groups[found]->GetTile(x, y) : nullptr;
        }
        else
            for (uint32_t level = wanted; level < levels && geometry == nullptr; ++level)
            {
                // Trying the wanted level first also requests its block, so the finer geometry
                // loads while a coarser one stands in.
                geometry = GetTileGeometry(level, x, y, false);
                found = level;
            }
        if (geometry == nullptr)
            continue;
        const float morph = found > wanted ? float(found) : grid;
        if (m_hierarchy == nullptr && !geometry->IsResolved())
            continue;
        uint32_t variant = 0;
        if ((debugBits & DebugUntextured) == 0)
        {
            // The hook sets up the tile's textures and returns the variant bits that
            // SetUpTileShader adds to. The plain tile hook returns nothing, so a fixed variant is
            // used with it.
            if (textureCallback != nullptr)
                variant = textureCallback(this, callbackUser, x, y);
            else if (tileCallback != nullptr)
            {
                tileCallback(this, callbackUser, x, y);
                variant = 6;
            }
        }
        PushTile(x, y);
        if (lowestOnly)
        {
            pmRasteriserState_Set(&pmRasteriserState_CullNone);
            pmSamplerState_Set(&pmSamplerState_LinearWrap, 0);
        }
        slTerrainTileDraw draw{key, uint8_t(found), uint8_t(lowestOnly ? 1 : 0), 0, morph, {0, 0, 0, 0}};
        // Has to run between the push above and the batching below: it reads the top matrix, and
        // AddBatchedTile reads back the shader and constants it sets.
        SetUpTileShader(*geometry, x, y, morph, variant, &draw);
        if (!batched || !AddBatchedTile(*geometry, draw.shaderIndex))
            geometry->Draw();
        pmMatrixStack_PopMatrix();
        m_draws.push_back(draw);
    }
    // Batches are drawn after all single tiles, so tiles do not reach the screen in list order.
    if (batched)
        DrawBatchedTiles();
}

// Copies the tile, with all its constants, into a batch that shares its variant, textures and
// samplers. False means that nothing was added and the caller must draw the tile itself; each
// refusal therefore comes before the batch is touched.
bool slTerrainRenderer::AddBatchedTile(const slTerrainTileGeometry& geometry, uint32_t shaderIndex)
{
    // Tiles with area lights send their cell's lights.
    pmShader* shader = m_resources->GetShader(shaderIndex);
    const bool morph = slTerrainRenderer_Morphs(geometry);
    // The tile's exact variant must be the current shader. If SetUpTileShader fell back to another
    // one, a batch would draw it differently, so the tile is refused.
    if (shaderIndex >= 32 || shader == nullptr || pmShader_GetCurrent() != shader ||
        morph != ((shaderIndex & slTerrainRendererResources::RenderFlag_Morph) != 0))
        return false;
    pmShader* batchedShader = m_resources->GetBatchedShader(shaderIndex);
    const uint32_t stride = geometry.GetVertexStride();
    const uint32_t corners = stride != 0 ? geometry.m_vertexDataSize / stride : 0;
    const uint8_t* vertices = geometry.m_vertexData.Get();
    const uint8_t* indices = geometry.m_indexData.Get();
    if (batchedShader == nullptr || geometry.m_indexCount == 0 || geometry.m_indexCount % 3 != 0 ||
        geometry.m_largestIndex >= corners || vertices == nullptr || indices == nullptr)
        return false;
    // A morphing tile must fit into one run of 693 corners and into what is left of the frame's
    // index buffer; a plain one may have 24 indices at most, since it is stored with every index
    // expanded to a vertex.
    if (morph ? corners > slTerrainBatch_MorphDrawVertices || m_resources->GetBatchIndexCount() == 0 ||
                    m_morphIndicesUsed + geometry.m_indexCount > m_resources->GetBatchIndexCount()
              : geometry.m_indexCount > slTerrainBatch_MaxIndices)
        return false;
    // The vertices are read here by index, so each index is checked itself instead of relying on
    // the stored largest one.
    for (uint32_t i = 0; i < geometry.m_indexCount; ++i)
        if (geometry.GetIndex(i) >= corners)
            return false;
    const slTerrainRendererResources& r = *m_resources;
    // A morphing tile's fraction and edges as its own draw sends them.
    const float* centre = morph ? pmShaderSymbolId_Get(r.centreMorph) : nullptr;
    const float* edges = morph ? pmShaderSymbolId_Get(r.edgeMorphs) : nullptr;
    if (morph && (centre == nullptr || edges == nullptr))
        return false;
    // Textures, placements and fade-ins are read back from the shader symbols, where the texture
    // hook has just left them for this tile.
    pmTexture* textures[2] = {pmShaderSymbolId_GetAsTexture(r.diffuseTexture),
                              pmShaderSymbolId_GetAsTexture(r.normalTexture)};
    const pmSamplerState* samplers[2] = {pmShaderSymbolId_GetAsSamplerState(r.diffuseTexture),
                                         pmShaderSymbolId_GetAsSamplerState(r.normalTexture)};
    const float* placements[2] = {pmShaderSymbolId_Get(r.diffusePlacement), pmShaderSymbolId_Get(r.normalPlacement)};
    const float* fadeIns[2] = {pmShaderSymbolId_Get(r.diffuseFadeIn), pmShaderSymbolId_Get(r.normalFadeIn)};
    maMatrix4x4 matrices[3];
    // Any value that cannot be read sends the tile to its own draw. The matrices depend on the
    // tile still being on the matrix stack.
    if (samplers[0] == nullptr || samplers[1] == nullptr || placements[0] == nullptr || placements[1] == nullptr ||
        fadeIns[0] == nullptr || fadeIns[1] == nullptr ||
        pmShaderSymbolId_GetCurrentMatrix(r.worldViewProjection, &matrices[0]) == 0 ||
        pmShaderSymbolId_GetCurrentMatrix(r.worldView, &matrices[1]) == 0 ||
        pmShaderSymbolId_GetCurrentMatrix(r.world, &matrices[2]) == 0)
        return false;
    TileBatch* batch = nullptr;
    for (uint32_t b = 0; b < m_tileBatchesUsed && batch == nullptr; ++b)
    {
        TileBatch& candidate = m_tileBatches[b];
        // Samplers are compared by content, not by address, so equal states held in different
        // places still share a batch.
        if (candidate.variant == shaderIndex && candidate.textures[0] == textures[0] &&
            candidate.textures[1] == textures[1] &&
            std::memcmp(&candidate.samplers[0], samplers[0], sizeof(pmSamplerState)) == 0 &&
            std::memcmp(&candidate.samplers[1], samplers[1], sizeof(pmSamplerState)) == 0)
            batch = &candidate;
    }
    if (batch == nullptr)
    {
        // Batches of earlier frames are reused before new ones are made. The pointer is taken only
        // after the vector has grown, since growing may move its elements.
        if (m_tileBatchesUsed == m_tileBatches.size())
            m_tileBatches.emplace_back();
        batch = &m_tileBatches[m_tileBatchesUsed++];
        batch->variant = shaderIndex;
        for (uint32_t t = 0; t < 2; ++t)
        {
            batch->textures[t] = textures[t];
            batch->samplers[t] = *samplers[t];
        }
        batch->vertices.clear();
        batch->indices.clear();
        batch->runs.clear();
    }
    // What every vertex of the tile carries after its position and normal (a morphing one's
    // fraction, its coarser height, set vertex by vertex, and the edges).
    const uint32_t vertexFloats = morph ? slTerrainBatch_MorphVertexFloats : slTerrainBatch_VertexFloats;
    // The six position and normal floats come from each vertex, which leaves 56 of 62 for a
    // morphing tile; a plain one uses 50 of them.
    float tile[slTerrainBatch_MorphVertexFloats - 6];
    float* out = slTerrainRenderer_PutColumns(tile, matrices[0], 4);
    out = slTerrainRenderer_PutColumns(out, matrices[1], 3);
    out = slTerrainRenderer_PutColumns(out, matrices[2], 3);
    out = std::copy(placements[0], placements[0] + 4, out);
    out = std::copy(placements[1], placements[1] + 4, out);
    *out++ = fadeIns[0][0];
    *out++ = fadeIns[1][0];
    // 16 + 12 + 12 + 4 + 4 + 2 floats come before it, so the fraction sits at 50 and the coarser
    // height at 51.
    const size_t fractionAt = size_t(out - tile);
    if (morph)
    {
        *out++ = centre[0];
        *out++ = 0.0f;
        out = std::copy(edges, edges + 4, out);
    }
    // Appends one vertex: its own six floats, then the tile's shared block. For a morphing tile
    // the seventh float, the first texture coordinate, is put into the block beforehand, so the
    // block changes with each vertex.
    const auto put = [&](uint32_t index) {
        const float* corner = reinterpret_cast<const float*>(vertices + size_t(index) * stride);
        if (morph)
            tile[fractionAt + 1] = corner[6];
        batch->vertices.insert(batch->vertices.end(), corner, corner + 6);
        batch->vertices.insert(batch->vertices.end(), tile, tile + (vertexFloats - 6));
    };
    if (!morph)
    {
        // The tile's triangles as its own draw makes them, vertex by vertex.
        for (uint32_t i = 0; i < geometry.m_indexCount; ++i)
            put(geometry.GetIndex(i));
        return true;
    }
    // The tile's corners, and its indices from its run's first corner.
    std::vector<TileRun>& runs = batch->runs;
    // A run is what one draw can hold. With 81 corners a tile, eight tiles make 648, and a ninth
    // would reach 729, past 693, so it opens a new run.
    if (runs.empty() || runs.back().vertices + corners > slTerrainBatch_MorphDrawVertices)
        runs.push_back({uint32_t(batch->vertices.size() / vertexFloats), 0, uint32_t(batch->indices.size()), 0});
    TileRun& run = runs.back();
    // Indices count from the run's first vertex, because each run is drawn from the start of its
    // own ring section. This must precede the raising of run.vertices below, which is the offset
    // for this tile.
    for (uint32_t i = 0; i < geometry.m_indexCount; ++i)
        batch->indices.push_back(uint16_t(run.vertices + geometry.GetIndex(i)));
    for (uint32_t corner = 0; corner < corners; ++corner)
        put(corner);
    run.vertices += corners;
    run.indices += geometry.m_indexCount;
    // Counted over all batches, since they share one index buffer in DrawBatchedTiles.
    m_morphIndicesUsed += geometry.m_indexCount;
    return true;
}

// Draws what AddBatchedTile collected. The matrices and fade-ins travel in the vertices, so per
// batch only the shader, the declaration and the two textures are set, and the matrix stack plays
// no part.
void slTerrainRenderer::DrawBatchedTiles()
{
    // The morphing batches' indices, one after the other, in the index buffer of this turn.
    pmIndexBuffer* indexBuffer = nullptr;
    std::vector<uint32_t> indexBase(m_tileBatchesUsed, 0);
    if (m_morphIndicesUsed > 0)
    {
        indexBuffer = m_resources->TakeBatchIndices();
        if (auto* out = static_cast<uint16_t*>(pmIndexBuffer_Lock(indexBuffer, 0, m_morphIndicesUsed)))
        {
            uint32_t at = 0;
            for (uint32_t b = 0; b < m_tileBatchesUsed; ++b)
            {
                const std::vector<uint16_t>& indices = m_tileBatches[b].indices;
                // Batches lie back to back: with 300 indices in the first and 96 in the second,
                // their bases are 0 and 300. A plain batch has none and takes no room.
                indexBase[b] = at;
                std::copy(indices.begin(), indices.end(), out + at);
                at += uint32_t(indices.size());
            }
            pmIndexBuffer_Unlock(indexBuffer);
        }
        else
            indexBuffer = nullptr;
    }
    pmDynamicVertexBuffer* ring = m_resources->GetRing();
    for (uint32_t b = 0; b < m_tileBatchesUsed; ++b)
    {
        const TileBatch& batch = m_tileBatches[b];
        const bool morph = (batch.variant & slTerrainRendererResources::RenderFlag_Morph) != 0;
        pmShader_SetCurrent(m_resources->GetBatchedShader(batch.variant));
        pmVertexDecl_Set(m_resources->GetBatchedDecl(morph));
        // Set anew for each batch, because the symbols still hold the textures of whichever tile
        // or batch came last.
        pmShaderSymbolId_SetTextureWithSampler(m_resources->diffuseTexture, batch.textures[0], &batch.samplers[0]);
        pmShaderSymbolId_SetTextureWithSampler(m_resources->normalTexture, batch.textures[1], &batch.samplers[1]);
        if (!morph)
        {
            // Whole triangles a draw.
            slTerrainRenderer_DrawThroughRing(ring, 0, batch.vertices, slTerrainBatch_VertexFloats,
                                              slTerrainBatch_DrawVertices, [](uint32_t count) {
                                                  pmDraw_Vertices(pmPrimitive_TriangleList, 0, count);
                                              });
            continue;
        }
        // Without the index buffer the morphing batches are skipped, while plain ones, which need
        // no indices, are still drawn.
        if (indexBuffer == nullptr)
            continue;
        // A run of whole tiles a draw.
        pmIndexBuffer_Set(indexBuffer);
        for (const TileRun& run : batch.runs)
            if (!slTerrainRenderer_DrawThroughRing(
                    ring, 0, batch.vertices.data() + size_t(run.firstVertex) * slTerrainBatch_MorphVertexFloats,
                    run.vertices, slTerrainBatch_MorphVertexFloats, run.vertices, [&](uint32_t count) {
                        pmDraw_IndexedVertices(pmPrimitive_TriangleList, indexBase[b] + run.firstIndex, run.indices,
                                               0, 0, count - 1);
                    }))
                break;
    }
}

// Picks and sets the shader, declaration and morph constants for one tile and notes the choice in
// draw. The tile's matrix must already be on the stack. Even when a fallback shader is used, draw
// keeps the index that was asked for.
void slTerrainRenderer::SetUpTileShader(const slTerrainTileGeometry& geometry, uint32_t x, uint32_t y, float morph,
                                        uint32_t variant, slTerrainTileDraw* draw)
{
    bool projected = false;
    if (projectedTexture != nullptr && m_resources != nullptr)
    {
        maMatrix4x4 toProjector;
        maMatrix4x4_Multiply(&toProjector, projectorMatrix, pmMatrixStack_GetTop());
        float box[6];
        slTerrainRenderer_TransformBox(geometry.GetBox(), toProjector, box);
        // The projector covers 0 to 1 in x and y: a tile reaching from 0.9 to 1.4 still receives
        // the texture, one from 1.1 to 1.4 does not. Depth is not tested.
        projected = box[3] >= 0.0f && box[0] <= 1.0f && box[4] >= 0.0f && box[1] <= 1.0f;
        if (projected)
        {
            pmShaderSymbolId_SetTextureWithSampler(m_resources->shadowTexture2, projectedTexture,
                                                   &pmSamplerState_LinearBorderWhite);
            pmShaderSymbolId_SetMatrix(m_resources->shadowProjection2, projectorMatrix);
        }
    }
    const bool morphs = slTerrainRenderer_Morphs(geometry);
    const bool deferred = m_resources != nullptr && m_resources->IsDeferred();
    // Deferred drawing lights the ground later: no area-light variants.
    const uint32_t lights =
        m_areaLights != nullptr && !deferred
            ? uint32_t(std::clamp(m_areaLights->GetLightCount(int32_t(x), int32_t(y)), 0, 2))
            : 0u;
    // This view ignores the variant and leaves the draw's shader index and edges at the values the
    // caller gave them.
    if ((debugBits & DebugLowestLevelOnly) != 0)
    {
        if (m_resources != nullptr)
        {
            pmShader_SetCurrent(m_resources->GetUntexturedShader(morphs));
            pmVertexDecl_Set(morphs ? m_resources->GetMorphDecl() : m_resources->GetPlainDecl());
        }
    }
    else
    {
        if (morphs)
            variant |= slTerrainRendererResources::RenderFlag_Morph;
        if (projected)
            variant |= slTerrainRendererResources::RenderFlag_Shadow2;
        if (deferred)
            variant |= slTerrainRendererResources::RenderFlag_Deferred;
        // The lights select a group of 32 in the shader table, so one light with variant 5 is
        // entry 37; the variant itself must stay below 32.
        draw->shaderIndex = lights * 32u + variant;
        // The order is left, right, upper and lower neighbour in grid terms: x - 1, x + 1, y - 1,
        // y + 1. The lower side is guarded here because the coordinates are unsigned; GetGridValue
        // clamps the upper side.
        const float edges[4] = {EdgeValue(morph, GetGridValue(x > 0 ? x - 1 : 0, y)),
                                EdgeValue(morph, GetGridValue(x + 1, y)),
                                EdgeValue(morph, GetGridValue(x, y > 0 ? y - 1 : 0)),
                                EdgeValue(morph, GetGridValue(x, y + 1))};
        if (morphs)
            std::copy(edges, edges + 4, draw->edges);
        if (m_resources != nullptr)
        {
            // Untextured tiles (no texture set-up) and variants that are not loaded draw with the
            // height-coloured shaders.
            pmShader* shader = m_resources->GetShader(draw->shaderIndex);
            // The lit shader replaces only a tile without texture set-up, not a textured variant
            // that failed to load, and not in the untextured debug view.
            if (shader == nullptr && lightUntextured && (debugBits & DebugUntextured) == 0 &&
                (variant & slTerrainRendererResources::RenderFlag_Textured) == 0)
                shader = m_resources->GetLitUntexturedShader(morphs);
            pmShader_SetCurrent(shader != nullptr ? shader : m_resources->GetUntexturedShader(morphs));
            if (morphs)
            {
                pmVertexDecl_Set(m_resources->GetMorphDecl());
                pmShaderSymbolId_SetVector4D(m_resources->centreMorph, morph - std::floor(morph), 0.0f, 0.0f, 0.0f);
                pmShaderSymbolId_SetVector4D(m_resources->edgeMorphs, edges[0], edges[1], edges[2], edges[3]);
            }
            else
                pmVertexDecl_Set(m_resources->GetPlainDecl());
        }
    }
    if (m_areaLights != nullptr)
        m_areaLights->UploadCell(int32_t(x), int32_t(y));
}

// Drops what was streamed in and restarts the loaders, while groups, hierarchy and shared
// resources stay. Reads in flight are waited for, so the call can block.
void slTerrainRenderer::ResetStreaming()
{
    if (!m_initialised)
        return;
    WaitLodGrid();
    for (uint32_t i = 0; i < slTerrain_MaxLevels; ++i)
        if (m_loaders[i] != nullptr)
            m_loaders[i]->Reset(m_groups[i]);
    // As in Destroy, a pending read would otherwise write into an entry that has already been
    // freed and cleared.
    m_singleLoader.Finish();
    // The coarsest level's per-tile files are read whole when the renderer is made and stay.
    const size_t kept = m_tileTable.empty() ? 0 : m_tileTable.size() - 1;
    for (size_t level = 0; level < kept; ++level)
        for (slTerrainTileGeometry*& entry : m_tileTable[level])
        {
            if (entry != nullptr && entry != slTerrainGeometryLoader::FailedMarker())
                slTerrainTileGeometry::Free(entry);
            entry = nullptr;
        }
    // Zero means the finest level everywhere, so the grid should be computed again before it is
    // used for drawing or prefilling.
    std::fill(m_grid.begin(), m_grid.end(), 0.0f);
    // Comes after the loaders' reset: a stamp left ahead of the restarted counter would make the
    // unsigned distance in RecentlyUsed wrap.
    slTerrainGeometry_ResetUseCounter();
}

// Starts reads for the blocks seen from the viewport, at the levels the grid now holds, so the
// grid must be computed first. It neither waits nor polls; finished blocks reach the groups when
// the loaders are next polled.
void slTerrainRenderer::Prefill(pmViewport* viewport)
{
    if (!m_initialised || m_hierarchy == nullptr || viewport == nullptr)
        return;
    const maPlane* planes = pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport));
    if (planes == nullptr)
        return;
    std::vector<uint16_t> nodes(40000);
    // Regions are culled, not single tiles, so tiles just outside the view that share a visible
    // region are requested as well.
    const uint32_t count = m_hierarchy->Cull(nodes.data(), uint32_t(nodes.size()), planes);
    for (uint32_t n = 0; n < count; ++n)
    {
        const slTerrainBoundingRegion& region = m_hierarchy->GetRegions()[nodes[n]];
        // A region may reach past the terrain's last row or column, so both loops also stop at the
        // tile counts.
        for (uint32_t y = region.m_row; y < uint32_t(region.m_row) + region.m_rows && y < m_record.tilesY; ++y)
            for (uint32_t x = region.m_column; x < uint32_t(region.m_column) + region.m_columns && x < m_record.tilesX;
                 ++x)
            {
                const uint32_t level = std::min(uint32_t(std::max(m_grid[TileIndex(x, y)], 0.0f)),
                                                uint32_t(m_tileTable.size()) - 1);
                if (m_groups[level] != nullptr && m_loaders[level] != nullptr)
                    m_loaders[level]->PrefillRequest(m_groups[level], level, x, y);
            }
    }
}

// Draws the listed tiles into depth at the coarsest level only, and only from that level's group.
// Tiles that fit an instance record are collected and drawn together at the end, the others at
// once.
void slTerrainRenderer::RenderTerrainZPass(const uint16_t* keys, uint32_t count, bool setStates)
{
    if (m_hierarchy == nullptr)
        crLog_Fatal("slTerrainRenderer::RenderTerrainZPass called on terrain that has no terrainBoundingHierarchy!");
    if (!m_initialised || keys == nullptr || m_tileTable.empty())
        return;
    if (setStates)
    {
        pmRasteriserState_Set(rasteriserState);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    }
    if (m_resources != nullptr)
    {
        pmShader_SetCurrent(m_resources->GetDepthShader());
        pmVertexDecl_Set(m_resources->GetPlainDecl());
    }
    // Overrides the rasteriser state set above, so that both sides of the ground are written to
    // depth.
    if (setStates)
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
    const slTerrainTileGeometryGroup* coarsest = m_groups[m_tileTable.size() - 1];
    if (coarsest == nullptr)
        return;
    const bool instanced = g_slTerrain_InstancedShadowDepth && m_resources != nullptr &&
                           m_resources->GetInstancedDepthShader() != nullptr &&
                           m_resources->GetInstancedDepthDecl() != nullptr &&
                           m_resources->GetDepthCorners() != nullptr && m_resources->GetRing() != nullptr;
    m_depthShapesUsed = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t x = keys[i] / 256u, y = keys[i] % 256u;
        const slTerrainTileGeometry* item = coarsest->GetTile(x, y);
        if (item == nullptr || !item->IsResolved())
            continue;
        // An instanced tile is only recorded here, so the depth shader set above stays current for
        // the tiles that draw themselves.
        if (instanced && AddDepthInstance(*item, x, y))
            continue;
        if (m_resources != nullptr)
            pmVertexDecl_Set(slTerrainRenderer_Morphs(*item) ? m_resources->GetMorphDecl()
                                                             : m_resources->GetPlainDecl());
        // Lowered by its drop, the middle of a raised diagonal lies at the mean height of the
        // tile's corners instead of above it.
        PushTile(x, y, -slTerrainRenderer_CasterDrop(*item));
        item->Draw();
        pmMatrixStack_PopMatrix();
    }
    // Must follow the loop, because it changes the shader and the declaration the single draws
    // rely on.
    if (instanced)
        DrawDepthInstances();
}

// Records the tile's matrix and corner positions under a shape, meaning a distinct index list, so
// that all tiles of a shape can share one index buffer. False leaves the tile to its own draw.
bool slTerrainRenderer::AddDepthInstance(const slTerrainTileGeometry& tile, uint32_t x, uint32_t y)
{
    const uint32_t stride = tile.GetVertexStride();
    const uint32_t corners = tile.m_vertexDataSize / stride;
    const uint8_t* vertices = tile.m_vertexData.Get();
    const uint8_t* indices = tile.m_indexData.Get();
    if (corners == 0 || corners > slTerrainDepth_MaxCorners || tile.m_indexCount == 0 ||
        tile.m_largestIndex >= corners || vertices == nullptr || indices == nullptr)
        return false;
    // An index width value of 1 means 4-byte indices, any other 2-byte ones, so six short indices
    // compare as 12 bytes.
    const size_t indexBytes = size_t(tile.m_indexCount) * (tile.m_indexWidth == 1 ? 4u : 2u);
    DepthShape* shape = nullptr;
    for (uint32_t s = 0; s < m_depthShapesUsed && shape == nullptr; ++s)
    {
        const slTerrainTileGeometry& first = *m_depthShapes[s].tile;
        if (first.m_indexCount == tile.m_indexCount && first.m_indexWidth == tile.m_indexWidth &&
            std::memcmp(first.m_indexData.Get(), indices, indexBytes) == 0)
            shape = &m_depthShapes[s];
    }
    if (shape == nullptr)
    {
        // With every shape entry taken, a tile with yet another index list draws on its own.
        if (m_depthShapesUsed == DepthShapeCount)
            return false;
        shape = &m_depthShapes[m_depthShapesUsed++];
        // The shape keeps a pointer to its first tile, whose index buffer serves all of them, so
        // that geometry must not be freed before DrawDepthInstances has run.
        shape->tile = &tile;
        shape->records.clear();
    }
    // The matrix a single tile's draw would send, from the same product.
    PushTile(x, y, -slTerrainRenderer_CasterDrop(tile));
    maMatrix4x4 toClip;
    pmDraw_GetWorldViewProjection(&toClip);
    pmMatrixStack_PopMatrix();
    // Zero filled, so that a tile with three corners leaves its fourth position at zero; its
    // indices do not reach it.
    float record[slTerrainDepth_RecordFloats] = {};
    for (uint32_t column = 0; column < 4; ++column)
        for (uint32_t row = 0; row < 4; ++row)
            record[column * 4 + row] = toClip.m[row][column];
    // Only the position is copied, whatever the stride, so 24-byte and 44-byte tiles can share a
    // shape.
    for (uint32_t corner = 0; corner < corners; ++corner)
        std::memcpy(record + 16 + corner * 3, vertices + size_t(corner) * stride, 3 * sizeof(float));
    shape->records.insert(shape->records.end(), record, record + slTerrainDepth_RecordFloats);
    return true;
}

void slTerrainRenderer::DrawDepthInstances()
{
    if (m_depthShapesUsed == 0)
        return;
    pmShader_SetCurrent(m_resources->GetInstancedDepthShader());
    pmVertexDecl_Set(m_resources->GetInstancedDepthDecl());
    for (uint32_t s = 0; s < m_depthShapesUsed; ++s)
    {
        const slTerrainTileGeometry& tile = *m_depthShapes[s].tile;
        // All tiles of the shape have the same indices, so the first one's buffer fits every
        // instance.
        pmIndexBuffer_Set(tile.GetIndexBuffer());
        slTerrainRenderer_DrawThroughRing(
            m_resources->GetRing(), 1, m_depthShapes[s].records, slTerrainDepth_RecordFloats,
            slTerrainDepth_BatchRecords, [&](uint32_t batch) {
                // Stream 0 repeats the corner numbers for each of the batch's instances, while
                // stream 1 moves on by one record an instance. The frequency holds the instance
                // count, so it is set again for each run: 600 tiles draw as 512 and 88.
                pmVertexBuffer_SetToStream(m_resources->GetDepthCorners(), 0, 0, int32_t(sizeof(float)));
                pmDraw_SetStreamFrequency(0, pmStreamFrequency_IndexedData, batch);
                pmDraw_SetStreamFrequency(1, pmStreamFrequency_InstanceData, 1);
                pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, tile.m_indexCount, 0, 0, tile.m_largestIndex);
            });
    }
    // The frequencies stay in force for later draws, so both streams go back to normal; otherwise
    // ordinary draws would be treated as instanced.
    pmDraw_SetStreamFrequency(0, pmStreamFrequency_Normal, 1);
    pmDraw_SetStreamFrequency(1, pmStreamFrequency_Normal, 1);
}

// Adds up the slot pools of the levels that have a block loader; geometry held by whole groups or
// read from single files is not counted. The sum goes to the passed reporter and is returned as
// well.
size_t slTerrainRenderer::ReportMemory(slTerrainReporter passed, slTerrainReporter line) const
{
    size_t total = 0;
    for (uint32_t level = 0; level < slTerrain_MaxLevels; ++level)
        if (const slTerrainGeometryGroupArrayLoader* loader = GetLoader(level))
        {
            char label[32];
            std::snprintf(label, sizeof(label), "Geometry Lod(%u)", level);
            total += slTerrainSlots_ReportMemory(label, loader->GetSlotCount() != 0 ? &loader->GetSlot(0) : nullptr,
                                                 loader->GetSlotCount(), loader->GetBlockSize(), line);
        }
    slTerrainSlots_ReportTotal("Geometry streaming", total, passed);
    return total;
}
