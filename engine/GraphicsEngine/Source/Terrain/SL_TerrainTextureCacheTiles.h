#pragma once
// The far ground's textures: a channel's low-resolution texture per tile, and the table of the few
// tiles around the focus that get a high-resolution pre-splatted texture.

#include "InPlaceData/CR_RelPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pmTexture;

// How a packed channel's tiles lie on atlas pages (an in-place image, "IPD1"): the page of every
// tile (column + row x map width) and, per page, its first tile and the scale of one tile on it.
struct slTerrainTexturePage
{
    int32_t firstColumn;
    int32_t firstRow;
    float scaleU;
    float scaleV;
};
static_assert(sizeof(slTerrainTexturePage) == 16);

struct slTerrainTexturePacking
{
    uint32_t packed;  // 0: the channel has a texture per tile
    int32_t mapWidth;
    int32_t mapHeight;
    crRelPtr<uint32_t> pageOfTile;
    uint32_t pageCount;
    crRelPtr<slTerrainTexturePage> pages;
};
static_assert(sizeof(slTerrainTexturePacking) == 24);
static_assert(offsetof(slTerrainTexturePacking, pageOfTile) == 12);
static_assert(offsetof(slTerrainTexturePacking, pages) == 20);

// The image of a packing (little-endian); empty when the map and the pages disagree.
std::vector<uint8_t> slTerrainTexturePacking_BuildImage(uint32_t mapWidth, uint32_t mapHeight,
                                                        const std::vector<uint32_t>& pageOfTile,
                                                        const std::vector<slTerrainTexturePage>& pages);
// Resolves an image in place (a 16-byte aligned block); null when it is malformed: a pointer or
// an array outside the image, a map smaller than its width x height, a page index past the pages.
const slTerrainTexturePacking* slTerrainTexturePacking_Resolve(uint8_t* image, size_t size);

// An unpacked channel's tile texture file, "<dir>Tile_XXXX_YYYY_<c>.dds".
std::string slTerrainTileTexture_FileName(const char* directory, uint32_t x, uint32_t y, char letter);

class slStreamingManager;
class slStreamingManager_BlockRequestCount;
class slStreamingTexturePack;

// A channel's pre-made tile textures. Unpacked: "<dir>Tile_XXXX_YYYY_<c>.dds" per tile, read
// through the terrain's files (slTerrainFileIO); a
// tile without one uses the channel's default (white for 'D', the unit-normal-Z texture for 'N',
// black for 'S'). The normal channel's tiles, when every file is an uncompressed image of one
// size and chain, share one atlas instead, so that the terrain's batched draws reach them all:
// each tile on a cell of its own, its edge texels repeated into a border that keeps every level's
// filtering as the tile's own clamped texture gives it. Packed: the tiles lie on atlas pages "<c>_XXXX" streamed as texture packs
// ("<dir><c>_0_XXXX.texpack.w32.chunk", the pages' high-resolution images, by accumulated
// priority into blockCount blocks; "<dir><c>_1.texpack.w32.chunk", every page at low
// resolution, loaded at once); a tile's texture is its page with a scale and offset.
class slTerrainTileTextureCache
{
public:
    // packingImage (size bytes, copied) may be null or unpacked: one texture per tile.
    slTerrainTileTextureCache(uint32_t tilesX, uint32_t tilesY, const void* packingImage, size_t packingSize,
                              char letter, uint32_t blockCount);
    ~slTerrainTileTextureCache();
    slTerrainTileTextureCache(const slTerrainTileTextureCache&) = delete;
    slTerrainTileTextureCache& operator=(const slTerrainTileTextureCache&) = delete;

    // Packed: sets the packs up and loads the base pack (directory: the chunks' prefix); true.
    // Unpacked (directory: the folder of the tiles' files), mode 0 loads every tile's texture
    // (the first missing one makes the rest default), mode 1 gives every tile the default; false.
    bool Load(const char* directory, int32_t mode);
    bool IsPacked() const { return m_packing != nullptr; }
    uint32_t GetPageCount() const { return m_packing != nullptr ? m_packing->pageCount : 0; }
    // The tile's texture, writing its UV scale and offset (1, 1, 0, 0 for a texture of its own).
    pmTexture* GetTexture(uint32_t x, uint32_t y, float scaleOffset[4]) const;
    uint32_t GetTexelArea(uint32_t x, uint32_t y) const;
    // Packed only: raises the accumulated priority of the tile's page pack.
    void PrioritisePage(uint32_t x, uint32_t y, float amount);
    // Packed only: scales every page's accumulated priority by 0.3.
    void DecayPriorities();
    // Per frame: both streaming managers' updates.
    void UpdateStreaming();
    // Replaces a tile's texture (one reference taken) and its texel area.
    void SetTileTexture(uint32_t x, uint32_t y, pmTexture* texture);
    // Creates the page texture (packed) or loads the tile texture (unpacked, from the folder Load
    // was given; the default when it has none) when the entry is empty.
    void EnsureTileTexture(uint32_t x, uint32_t y);
    // A texture without device data is dropped and replaced by the default (with a reference).
    bool ReplaceIfNotLoaded(pmTexture** texture) const;
    pmTexture* GetDefaultTexture() const;
    char GetLetter() const { return m_letter; }
    slStreamingTexturePack* GetPagePack(uint32_t page) const { return page < m_pagePacks.size() ? m_pagePacks[page] : nullptr; }
    slStreamingTexturePack* GetBasePack() const { return m_basePack; }

private:
    uint32_t PageOf(uint32_t x, uint32_t y) const;
    // The unpacked tile's texture file as a texture (one reference), null when it cannot be read.
    pmTexture* LoadTileTexture(uint32_t x, uint32_t y) const;
    bool ReadTileFile(uint32_t x, uint32_t y, std::vector<uint8_t>* bytes) const;
    // Every tile's file on one atlas (see above); false, nothing changed, when one cannot be.
    bool LoadAtlas();
    // The atlas as a texture file, with its tiles' side, border, cell and its size.
    bool BuildAtlasFile(std::vector<uint8_t>* file, uint32_t* side, uint32_t* border, uint32_t* cell, uint32_t* width,
                        uint32_t* height) const;

    uint32_t m_tilesX;
    uint32_t m_tilesY;
    slStreamingManager_BlockRequestCount* m_pagePolicy = nullptr;
    slStreamingManager* m_baseManager = nullptr;
    std::vector<slStreamingTexturePack*> m_pagePacks;
    slStreamingTexturePack* m_basePack = nullptr;
    std::vector<pmTexture*> m_textures;  // per tile, or per page when packed
    std::vector<uint32_t> m_texelAreas;  // per tile, unpacked only
    std::vector<float> m_placements;     // per tile, unpacked only: UV scale and offset
    char m_letter;
    uint8_t* m_packingImage = nullptr;
    const slTerrainTexturePacking* m_packing = nullptr;
    uint32_t m_blockCount;
    std::string m_tileFolder;  // unpacked: where the tiles' files lie
};

// The tiles nearest the focus that get a composed (pre-splatted) texture from a fixed pool: each
// frame's requests keep the capacity highest priorities; a tile wanted again keeps its texture and
// the textures of tiles no longer wanted go back to the free list. Nothing is allocated after
// construction.
class slTerrainTextureRequestManager
{
public:
    struct Request
    {
        uint32_t column;
        uint32_t row;
        float priority;
        pmTexture* texture;  // null until composed
    };

    explicit slTerrainTextureRequestManager(uint32_t capacity);
    ~slTerrainTextureRequestManager();
    slTerrainTextureRequestManager(const slTerrainTextureRequestManager&) = delete;
    slTerrainTextureRequestManager& operator=(const slTerrainTextureRequestManager&) = delete;

    // Kept while the gathering list has room, else only in place of the lowest priority when higher.
    void AddRequest(uint32_t column, uint32_t row, float priority);
    // Hands the textures of tiles wanted again over, frees the others, makes the gathered list
    // current (highest priority first) and starts an empty one.
    void EndFrame();
    pmTexture* GetResidentTexture(uint32_t column, uint32_t row) const;
    Request* FindFirstWithoutTexture();
    // Appends with one more reference; false (an error) when the free list is full.
    bool PushFreeTexture(pmTexture* texture);
    pmTexture* PopFreeTexture();
    void ReleaseAll();
    uint32_t GetCapacity() const { return m_capacity; }
    void DebugPrint() const;

    uint32_t GetGatheringCount() const { return m_gatheringCount; }
    const Request* GetGathering() const { return m_gathering; }
    uint32_t GetCurrentCount() const { return m_currentCount; }
    const Request* GetCurrent() const { return m_current; }
    uint32_t GetFreeCount() const { return m_freeCount; }

private:
    void FindLowest();

    uint32_t m_capacity;
    Request* m_lists;  // both lists, one allocation
    Request* m_gathering;
    Request* m_current;
    uint32_t m_gatheringCount = 0;
    uint32_t m_currentCount = 0;
    pmTexture** m_free;
    uint32_t m_freeCount = 0;
    uint32_t m_lowest = 0;
};
