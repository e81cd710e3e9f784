/*
 * Holds a terrain's tile counts, origin and tile size, and hands drawing to a renderer. A terrain
 * is constructed or loaded, gets its renderer in Resolve and ends in Release. Until Resolve has
 * run, the draw calls log an error and return, and the setters do nothing. The record's load mode
 * settles ownership at the end: Release frees the image of a file load only, and the renderer is
 * told whether the terrain was loaded in place. Saving destroys the renderer, so the terrain must
 * be resolved again before it draws.
 */
#include "SL_Terrain.h"

#include "SF_Hunk.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainCullRecords.h"
#include "SL_TerrainRenderer.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
uint32_t slTerrain_HunkCallback(uintptr_t, int32_t)
{
    return 0;
}

// Later code relies on these limits: the tile lookup divides by tileSize and subtracts 1 from the
// tile count, which would wrap for 0 tiles. The finite test is needed because infinity is above 0
// too.
bool slTerrain_RecordIsSound(const slTerrainFileRecord& record)
{
    return record.tilesX > 0 && record.tilesY > 0 && record.tilesX <= slTerrain_MaxTilesPerAxis &&
           record.tilesY <= slTerrain_MaxTilesPerAxis && record.lodCount > 0 && record.lodCount <= slTerrain_MaxLevels &&
           std::isfinite(record.tileSize) && record.tileSize > 0.0f;
}

}  // namespace

// Clamps to the edge tiles. With tile size 64, origin 2 and 16 tiles, world 100 gives 228 / 64 =
// 3.56, so tile 3; world -200 gives tile 0 and world 5000 tile 15. tiles must be at least 1.
uint32_t slTerrain_WorldToTileIndex(float world, uint16_t origin, float tileSize, uint16_t tiles)
{
    const float index = (world + tileSize * float(origin)) / tileSize;
    if (!(index > 0.0f))  // negative and NaN
        return 0;
    // Compared as floats before the cast, because converting a float too large for uint32_t is
    // undefined.
    if (index >= float(tiles))
        return uint32_t(tiles) - 1;
    return std::min(uint32_t(index), uint32_t(tiles) - 1);
}

// The record pairs each tile count with its origin, so the initialisers run X count, X origin, Y
// count, Y origin, unlike the parameters. The loaders replace the Constructed mode afterwards.
slTerrain::slTerrain(uint16_t tilesX, uint16_t tilesY, uint16_t originX, uint16_t originY, uint32_t lodCount,
                     float tileSize)
    : m_record{tilesX, originX, tilesY, originY, lodCount, tileSize, Constructed, 0}
{
}

void slTerrain::DestroyRenderer()
{
    if (m_renderer == nullptr)
        return;
    // False only for a terrain loaded in place, so the load mode must be set before the renderer
    // is destroyed.
    m_renderer->Destroy(m_record.loadMode != LoadedInPlace);
    delete m_renderer;
    m_renderer = nullptr;
}

void slTerrain::CreateRenderer(const char* directory, const char* chunkDirectory)
{
    DestroyRenderer();
    m_renderer = new slTerrainRenderer(directory, chunkDirectory);
}

// Does nothing when a renderer exists, and the new arguments are ignored then. Callbacks,
// projected texture and rasteriser state live in the renderer, so they are set after this call.
void slTerrain::Resolve(const char* directory, uint32_t resourceFlags, const slTerrainConfig* config,
                        slTerrainTileGeometryGroup* const* inPlaceGroups, slTerrainBoundingHierarchy* inPlaceHierarchy,
                        const char* chunkDirectory)
{
    if (m_renderer != nullptr)
        return;
    CreateRenderer(directory, chunkDirectory);
    m_renderer->Initialise(*this, resourceFlags, config, true, inPlaceGroups, inPlaceHierarchy);
}

// The renderer goes first, while the load mode and the image are still there. A block loaded in
// place is left to its caller. The terrain deletes itself, so it must come from new and the
// pointer is dead afterwards.
void slTerrain::Release()
{
    DestroyRenderer();
    if (m_record.loadMode == LoadedFromFile && m_image != nullptr)
        sfHunk_Free(m_image);
    m_image = nullptr;
    delete this;
}

namespace
{
void slTerrain_LogUnresolved()
{
    crLog_Error("slTerrain::Render called before the terrain was resolved. Call slTerrain::Resolve() before "
                "calling render.");
}
}  // namespace

// Bit 0 zeroes the level-of-detail grid for this draw, and bit 1 draws untextured. Bit 2 counts
// only together with bit 1: flags 6 draws the lowest level only, while 4 alone changes nothing.
void slTerrain::Render(uint32_t flags)
{
    if (m_renderer == nullptr)
    {
        slTerrain_LogUnresolved();
        return;
    }
    slTerrainRenderer& renderer = *m_renderer;
    if ((flags & 2u) != 0)
        renderer.debugBits |= slTerrainRenderer::DebugUntextured;
    else
    {
        renderer.debugBits &= ~uint32_t(slTerrainRenderer::DebugUntextured);
        // One over the tile size maps a tile to one unit of texture: a 64-unit tile gives 0.015625
        // per world unit.
        if (slTerrainRendererResources* resources = renderer.GetResources())
            pmShaderSymbolId_SetVector2D(resources->positionToTextureScale, 1.0f / m_record.tileSize,
                                         1.0f / m_record.tileSize);
    }
    if ((flags & 6u) == 6u)
        renderer.debugBits |= slTerrainRenderer::DebugLowestLevelOnly;
    else
        renderer.debugBits &= ~uint32_t(slTerrainRenderer::DebugLowestLevelOnly);
    if ((flags & 1u) != 0)
    {
        // Waiting before the fill keeps the grid job from writing over the zeros.
        renderer.WaitLodGrid();
        std::fill(renderer.Grid().begin(), renderer.Grid().end(), 0.0f);
    }
    else
        renderer.WaitLodGrid();
    renderer.BeginDraw(true);
    renderer.DrawMainView();
}

// Sets up as Render does with flags 0, except that the lowest-level bit stays as the last Render
// left it. It draws for the viewport on top of the stack.
void slTerrain::Prefill()
{
    if (m_renderer == nullptr)
    {
        slTerrain_LogUnresolved();
        return;
    }
    slTerrainRenderer& renderer = *m_renderer;
    renderer.debugBits &= ~uint32_t(slTerrainRenderer::DebugUntextured);
    if (slTerrainRendererResources* resources = renderer.GetResources())
        pmShaderSymbolId_SetVector2D(resources->positionToTextureScale, 1.0f / m_record.tileSize, 1.0f / m_record.tileSize);
    renderer.WaitLodGrid();
    renderer.BeginDraw(true);
    renderer.Prefill(pmViewportStack_GetTop());
}

void slTerrain::RenderShadowZPass(const uint16_t* tileKeys, uint32_t count)
{
    if (m_renderer == nullptr)
    {
        crLog_Error("slTerrain::RenderShadowZPass called before the terrain was resolved. Call slTerrain::Resolve() "
                    "before calling render.");
        return;
    }
    // Asked of the renderer, so the null test above must come first.
    if (m_renderer->GetBoundingHierarchy() == nullptr)
    {
        crLog_Error("slTerrain::RenderShadowZPass called on terrain that has no slTerrainBoundingHierarchy. Cannot "
                    "do efficient culling. Performance would epic fail!");
        return;
    }
    m_renderer->RenderTerrainZPass(tileKeys, count, false);
}

const void* slTerrain::GetRasteriserState() const
{
    if (m_renderer == nullptr)
    {
        crLog_Error("slTerrain::GetRasteriserState() has been called on terrain that has not allocated a renderer. "
                    "Returning NULL.\n");
        return nullptr;
    }
    return m_renderer->rasteriserState;
}

void slTerrain::SetRasteriserState(const void* state)
{
    // Null is ignored, so a state can be replaced but not cleared. Only the pointer is kept: it
    // must point to a pmRasteriserState that lives as long as the renderer uses it.
    if (m_renderer != nullptr && state != nullptr)
        m_renderer->rasteriserState = static_cast<const pmRasteriserState*>(state);
}

// Excludes the tile callback: setting either one clears the other, since both share callbackUser.
void slTerrain::SetTileTextureCallback(uint32_t (*callback)(slTerrainRenderer*, void*, uint32_t, uint32_t),
                                       void* user)
{
    if (m_renderer == nullptr)
        return;
    m_renderer->textureCallback = callback;
    m_renderer->tileCallback = nullptr;
    m_renderer->callbackUser = user;
}

void slTerrain::SetTileCallback(void (*callback)(slTerrainRenderer*, void*, uint32_t, uint32_t), void* user)
{
    if (m_renderer == nullptr)
        return;
    m_renderer->tileCallback = callback;
    m_renderer->textureCallback = nullptr;
    m_renderer->callbackUser = user;
}

void slTerrain::SetProjectedTexture(pmTexture* texture, const maMatrix4x4& projector)
{
    if (m_renderer == nullptr)
        return;
    m_renderer->projectedTexture = texture;
    m_renderer->projectorMatrix = projector;
}

// The lower corner of a tile, the inverse of WorldToTile: with size 64 and origin 2, tile 3 starts
// at 192 - 128 = 64. Indices are not clamped.
maVector2D slTerrain::GetTileOrigin(uint32_t tileX, uint32_t tileY) const
{
    const float size = m_record.tileSize;
    return maVector2D(size * float(tileX) - size * float(m_record.originX),
                      size * float(tileY) - size * float(m_record.originY));
}

void slTerrain::WorldToTile(float x, float z, uint32_t* tileX, uint32_t* tileY) const
{
    *tileX = slTerrain_WorldToTileIndex(x, m_record.originX, m_record.tileSize, m_record.tilesX);
    *tileY = slTerrain_WorldToTileIndex(z, m_record.originY, m_record.tileSize, m_record.tilesY);
}

namespace
{
// Copies the record out, so the terrain does not point into the image. The caller must have
// checked that the image holds a whole record, and sets the load mode itself.
slTerrain* slTerrain_FromImage(const uint8_t* image)
{
    slTerrainFileRecord record;
    std::memcpy(&record, image, sizeof(record));
    if (!slTerrain_RecordIsSound(record))
    {
        crLog_Error("slTerrain: %u x %u tiles of %g with %u levels (at most %u tiles an axis and %u levels)\n",
                    unsigned(record.tilesX), unsigned(record.tilesY), double(record.tileSize), unsigned(record.lodCount),
                    unsigned(slTerrain_MaxTilesPerAxis), unsigned(slTerrain_MaxLevels));
        return nullptr;
    }
    slTerrain* terrain =
        new slTerrain(record.tilesX, record.tilesY, record.originX, record.originY, record.lodCount, record.tileSize);
    return terrain;
}
}  // namespace

slTerrain* slTerrain_Load(const char* folder)
{
    // The folder must bring its own closing separator: "a/b" would name "a/bTerrain.tfl".
    const std::string name = std::string(folder != nullptr ? folder : "") + "Terrain.tfl";
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(name.c_str(), "rb"))
    {
        uint8_t chunk[4096];
        size_t got;
        // Reading stops once 1 MiB is held, which bounds memory for a wrong or huge file.
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0 && bytes.size() < (1u << 20))
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    uint8_t* image = nullptr;
    slTerrain* terrain = nullptr;
    // The image must hold the whole record.
    sfHunkFile header{};
    // A missing or short file leaves the header zeroed. Its image size of 0 then fails the next
    // test, so it ends in the same error as a bad image.
    if (bytes.size() >= sfHunk_HeaderSize)
        std::memcpy(&header, bytes.data(), sizeof(header));
    if (header.m_imageSize >= sizeof(slTerrainFileRecord))
        image = sfHunk::LoadCopy(bytes.data(), bytes.size(), slTerrain_HunkCallback);
    if (image != nullptr)
        terrain = slTerrain_FromImage(image);
    if (terrain == nullptr)
    {
        // No terrain has taken the image over yet, so it is freed here.
        if (image != nullptr)
            sfHunk_Free(image);
        crLog_Fatal("Tried to load slTerrain '%s', but was unable to do so. May need to re-export terrain",
                    name.c_str());
        return nullptr;
    }
    // Both fields are needed to pass the image on: Release frees it only when the mode is
    // LoadedFromFile and the pointer is set.
    terrain->m_record.loadMode = slTerrain::LoadedFromFile;
    terrain->m_image = image;
    return terrain;
}

slTerrain* slTerrain_LoadInPlace(void* hunk, size_t size)
{
    // The size test comes first, so that the header read below lies inside the block.
    uint8_t* image = hunk != nullptr && size >= sfHunk_HeaderSize + sizeof(slTerrainFileRecord)
                         ? sfHunk::LoadInPlace(hunk, size, slTerrain_HunkCallback)
                         : nullptr;
    slTerrain* terrain = image != nullptr &&
                                     reinterpret_cast<const sfHunkFile*>(hunk)->m_imageSize >= sizeof(slTerrainFileRecord)
                             ? slTerrain_FromImage(image)
                             : nullptr;
    if (terrain == nullptr)
    {
        crLog_Fatal("Tried to load slTerrain in place, but was unable to do so. May need to re-export terrain");
        return nullptr;
    }
    terrain->m_record.loadMode = slTerrain::LoadedInPlace;
    return terrain;
}

bool slTerrain_Save(slTerrain* terrain, const char* path, bool byteSwap)
{
    if (terrain == nullptr || path == nullptr)
        return false;
    // Happens even when the write fails later.
    terrain->DestroyRenderer();
    // Changes are made to a copy, so the live terrain keeps its load mode. The mode and the
    // renderer field mean something only at run time and are written as 0.
    slTerrainFileRecord record = terrain->m_record;
    record.loadMode = 0;
    record.renderer = 0;
    sfHunk hunk;
    hunk.SetByteOrderMode(byteSwap ? 1 : 0);
    const void* key = hunk.RegisterBlock(&record, sizeof(record));
    // Each pair of 16-bit fields swaps as one 32-bit word.
    hunk.RegisterEndianSwap(4, &record, 4, key);
    uint32_t size = 0;
    uint8_t* bytes = hunk.SaveToMemory(&size, 0);
    // The buffer is ours once SaveToMemory returns it, and it is freed below whether or not the
    // write succeeded.
    const bool written = bytes != nullptr && slTerrainFile_WriteAtomically(path, bytes, size);
    if (bytes != nullptr)
        mem_Free(bytes);
    if (!written)
        crLog_Error("slTerrain_Save couldn't write \"%s\".\n", path);
    return written;
}
