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
