// The handle on one streamed, tiled terrain: its tile counts, origin, levels of detail and tile
// size, kept in "<folder>Terrain.tfl" as a 24-byte memory hunk record.
#pragma once

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <cstdint>

class slTerrainBoundingHierarchy;
class slTerrainConfig;
class slTerrainRenderer;
class slTerrainTileGeometryGroup;

struct pmTexture;

// The record as the terrain file stores it (little-endian; the last two words are 0 in files).
struct slTerrainFileRecord
{
    uint16_t tilesX;
    uint16_t originX;
    uint16_t tilesY;
    uint16_t originY;
    uint32_t lodCount;
    float tileSize;
    uint32_t loadMode;
    uint32_t renderer;
};
static_assert(sizeof(slTerrainFileRecord) == 24);

constexpr uint32_t slTerrain_MaxLevels = 8;

class slTerrain
{
public:
    enum LoadMode : uint32_t
    {
        Constructed = 0,
        LoadedFromFile = 1,  // the hunk image is owned
        LoadedInPlace = 2,   // the image belongs to the caller
    };

    slTerrain(uint16_t tilesX, uint16_t tilesY, uint16_t originX, uint16_t originY, uint32_t lodCount, float tileSize);
    slTerrain(const slTerrain&) = delete;
    slTerrain& operator=(const slTerrain&) = delete;

    // Destroys the renderer, then frees the owned image (file loads) and the handle itself; an
    // in-place image is left alone.
    void Release();

    // Replaces any renderer by a new one reading from directory (its geometry groups are freed
    // unless the terrain was loaded in place).
    void CreateRenderer(const char* directory, const char* chunkDirectory = nullptr);
    // Creates and initialises the renderer unless one exists. inPlaceGroups (one per level) and
    // inPlaceHierarchy may be null: they are then read from the directory. The streamed geometry
    // arrays' chunks are named under chunkDirectory (null: the directory).
    void Resolve(const char* directory, uint32_t resourceFlags, const slTerrainConfig* config,
                 slTerrainTileGeometryGroup* const* inPlaceGroups, slTerrainBoundingHierarchy* inPlaceHierarchy,
                 const char* chunkDirectory = nullptr);

    // Flags: 1 every tile at level 0, 2 untextured, 2 | 4 the coarsest level only.
    // Each logs an error and draws nothing until a renderer exists.
    void Render(uint32_t flags);
    // Requests the blocks of every tile the current viewport sees.
    void Prefill();
    void RenderShadowZPass(const uint16_t* tileKeys, uint32_t count);
    const void* GetRasteriserState() const;
    void SetRasteriserState(const void* state);
    // The texture set-up before each tile (its result is the shader variant bits), or a plain
    // per-tile set-up (variant bits 6); each clears the other.
    void SetTileTextureCallback(uint32_t (*callback)(slTerrainRenderer*, void*, uint32_t, uint32_t), void* user);
    void SetTileCallback(void (*callback)(slTerrainRenderer*, void*, uint32_t, uint32_t), void* user);
    void SetProjectedTexture(pmTexture* texture, const maMatrix4x4& projector);

    maVector2D GetTileOrigin(uint32_t tileX, uint32_t tileY) const;
    // The tile holding the world point (x, z), clamped to the terrain's edge tiles.
    void WorldToTile(float x, float z, uint32_t* tileX, uint32_t* tileY) const;

    const slTerrainFileRecord& GetRecord() const { return m_record; }
    uint32_t GetLoadMode() const { return m_record.loadMode; }
    slTerrainRenderer* GetRenderer() const { return m_renderer; }

private:
    friend slTerrain* slTerrain_Load(const char* folder);
    friend slTerrain* slTerrain_LoadInPlace(void* hunk, size_t size);
    friend bool slTerrain_Save(slTerrain* terrain, const char* path, bool byteSwap);
    ~slTerrain() = default;
    void DestroyRenderer();

    slTerrainFileRecord m_record;
    slTerrainRenderer* m_renderer = nullptr;
    uint8_t* m_image = nullptr;  // the loaded hunk, file loads only
};

// The index of the tile holding a world coordinate along one axis, clamped to the edge tiles.
uint32_t slTerrain_WorldToTileIndex(float world, uint16_t origin, float tileSize, uint16_t tiles);

// "<folder>Terrain.tfl"; null with the fatal message when it cannot be read or is not a sound
// terrain (over 256 tiles along an axis, no or over 8 levels, a tile size that is not positive).
slTerrain* slTerrain_Load(const char* folder);
// The hunk image (header and data) at hunk, resolved where it lies; the caller keeps the memory.
slTerrain* slTerrain_LoadInPlace(void* hunk, size_t size);
// Writes the record as a hunk (byte-swapped for the other byte order when asked), atomically.
bool slTerrain_Save(slTerrain* terrain, const char* path, bool byteSwap);
