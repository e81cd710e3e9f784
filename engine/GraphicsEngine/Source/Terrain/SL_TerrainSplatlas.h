#pragma once
// The splatlas: splat textures packed into equally sized layers, exported as one volume texture
// whose depth is the layer count. A splat vertex addresses a texture's pixels as (u, v) inside
// its layer and w = (layer + 0.5) / layer count.
//
// The splatlas file (little-endian unless its first byte is non-zero, when every later 32-bit
// value is byte-swapped): flag byte, version 1, width, height, layer count, entry count, then per
// entry: version 1, x, y, width, height (floats), layer (signed), name length, name characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pmTexture;
class slSplatlas;

struct slSplatlasEntry
{
    pmTexture* texture = nullptr;  // one reference held; null for entries read from a file
    float x = 0.0f, y = 0.0f;
    float width = 0.0f, height = 0.0f;
    int32_t layer = -1;
    std::string name;

    // (u, v) in the texture's own 0..1 space to the atlas's (u, v, w).
    void GetAtlasCoordinates(const slSplatlas& atlas, float u, float v, float out[3]) const;
};

// The occupancy grid of one layer while packing.
class slSplatlasLayer
{
public:
    slSplatlasLayer(uint32_t width, uint32_t height);
    // Places a w x h rectangle at the first free grid position scanned row by row from the top
    // left; false when none is free or it is larger than the layer.
    bool Insert(uint32_t w, uint32_t h, uint32_t* x, uint32_t* y);
    bool IsFull();
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }

private:
    void Refine(uint32_t columns, uint32_t rows);

    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_columns = 1;
    uint32_t m_rows = 1;
    std::vector<uint8_t> m_cells;  // 0 free, 1 used
    bool m_full = false;
};

// Level 0 of an entry's texture as 0xAARRGGBB words; false when it cannot be read.
typedef bool (*slSplatlasPixelSource)(const slSplatlasEntry& entry, std::vector<uint32_t>* argb, uint32_t* width,
                                      uint32_t* height);

class slSplatlas
{
public:
    slSplatlas() = default;
    slSplatlas(uint32_t width, uint32_t height);
    ~slSplatlas();
    slSplatlas(const slSplatlas&) = delete;
    slSplatlas& operator=(const slSplatlas&) = delete;

    void AddTexture(pmTexture* texture);
    void AddTexturePacked(pmTexture* texture, const slSplatlas* source, const slSplatlasEntry* sourceEntry);
    void RemoveTexture(pmTexture* texture);
    // The first entry of that name, case ignored (null for a null name or texture).
    slSplatlasEntry* FindTexture(const char* name) const;
    slSplatlasEntry* FindTexture(const pmTexture* texture) const;

    // Places every entry, largest area first, in as few layers as the grid allows; the layer count
    // becomes the used layers rounded up to a power of two.
    void Pack();
    // One layer per entry at (0, 0), in list order.
    void PackLinear();

    bool Save(const char* fileName) const;
    bool Load(const char* fileName);
    void SaveToMemory(std::vector<uint8_t>* out) const;
    // The file's bytes; false (nothing changed) for a file that is short, of another version, or
    // whose counts and name lengths run past its end.
    bool LoadFromMemory(const uint8_t* data, size_t size);

    // Writes the volume (width x height x layer count, A8R8G8B8, one level) as a DDS file: each
    // placed entry's level 0 copied, or box-filtered where its rectangle differs in size.
    bool ExportVolumeTexture(const char* fileName) const;
    bool BuildVolume(std::vector<uint32_t>* argb) const;
    // Where the export reads the entries' pixels (null: the texture's own pixels, uncompressed
    // 32-bit textures only).
    static void SetPixelSource(slSplatlasPixelSource source);

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetLayerCount() const { return m_layerCount; }
    uint32_t GetUsedLayers() const { return m_usedLayers; }
    size_t GetEntryCount() const { return m_entries.size(); }
    slSplatlasEntry* GetEntry(size_t index) const { return m_entries[index]; }

private:
    void ResetPlacement();
    void ClearEntries();

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_layerCount = 0;
    uint32_t m_usedLayers = 0;
    std::vector<slSplatlasEntry*> m_entries;
};

// The smallest power of two greater than a positive value (the highest set bit's position plus
// one); the layer count of n used layers is n when n is a power of two, else this of n.
uint32_t slSplatlas_NextPowerOfTwo(uint32_t value);
uint32_t slSplatlas_LayerCountFor(uint32_t usedLayers);
