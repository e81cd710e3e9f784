#pragma once
// The far ground's textures: a channel's low-resolution texture per tile, and the table of the few
// tiles around the focus that get a high-resolution pre-splatted texture.

#include <cstdint>
#include <vector>

struct pmTexture;

// A channel's per-tile textures "Tile_XXXX_YYYY_<c>", loaded by name; a tile without one uses the
// channel's default (white for 'D', the unit-normal-Z texture for 'N', black for 'S').
class slTerrainTileTextureCache
{
public:
    slTerrainTileTextureCache(uint32_t tilesX, uint32_t tilesY, const void* inPlaceImage, char letter,
                              uint32_t presplatSlots);
    ~slTerrainTileTextureCache();
    slTerrainTileTextureCache(const slTerrainTileTextureCache&) = delete;
    slTerrainTileTextureCache& operator=(const slTerrainTileTextureCache&) = delete;

    // Mode 0 loads every tile's texture (the first missing one makes the rest default); mode 1
    // gives every tile the default.
    void Load(const char* directory, int32_t mode);
    // The per-frame work (streaming of packed pages, when there are any).
    void Update();
    void Request(uint32_t x, uint32_t y, float weight);
    void ProcessRequests(class slClipmapController* controller);
    // The tile's texture, writing its UV scale and offset (1, 1, 0, 0 for a texture of its own).
    pmTexture* GetTexture(uint32_t x, uint32_t y, float scaleOffset[4]) const;
    // Replaces a tile's texture (one reference taken).
    void SetTileTexture(uint32_t x, uint32_t y, pmTexture* texture);
    pmTexture* GetDefaultTexture() const;
    char GetLetter() const { return m_letter; }

private:
    uint32_t m_tilesX;
    uint32_t m_tilesY;
    char m_letter;
    std::vector<pmTexture*> m_textures;
};

// The tiles nearest the focus with their high-resolution pre-splatted textures: each frame's
// requests keep the capacity heaviest tiles.
class slPreSplatTable
{
public:
    explicit slPreSplatTable(uint32_t capacity);
    ~slPreSplatTable();
    slPreSplatTable(const slPreSplatTable&) = delete;
    slPreSplatTable& operator=(const slPreSplatTable&) = delete;

    // A new request replaces the lightest kept one only when heavier.
    void Request(uint32_t x, uint32_t y, float weight);
    // The pre-splatted texture of a tile, or null.
    pmTexture* GetTexture(uint32_t x, uint32_t y) const;
    // Gives a kept tile its composed texture (one reference taken); false when the tile is not kept.
    bool SetTexture(uint32_t x, uint32_t y, pmTexture* texture);
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }
    bool Holds(uint32_t x, uint32_t y) const;

private:
    struct Entry
    {
        uint32_t x, y;
        float weight;
        pmTexture* texture;
    };
    uint32_t m_capacity;
    std::vector<Entry> m_entries;
};
