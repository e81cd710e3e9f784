#pragma once
// Texture-pack streaming. Packs of one family register their images under the same texture
// names; a streaming manager loads packs into a fixed number of preallocated blocks and swaps
// them in and out, and a global map keeps for every streamed texture its loaded entries in
// descending order of image width, the texture record showing the widest. A texture-pack group
// loads one pack per texture name on first request. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "Memory/MEM_PoolSTLAllocator.h"

struct pmTexture;
struct pmTexturePack;
struct pmTexturePackTexture;
class slStreamingTexturePack;

struct slStreamingTextureNode
{
    pmTexturePackTexture* entry;
    slStreamingTextureNode* next;  // the next entry of the same texture (lower or equal width)
};

enum
{
    slStreamingBlock_Free = 0,
    slStreamingBlock_Cooling1 = 1,
    slStreamingBlock_Released = 2,
    slStreamingBlock_InUse = 3,
    slStreamingBlock_Loading = 4,
};

struct slStreamingBlock
{
    void* header;
    void* image;
    int32_t state;
    slStreamingTexturePack* owner;
};

class slStreamingTexturePack
{
public:
    enum
    {
        NameSize = 260
    };
    explicit slStreamingTexturePack(const char* name);
    // Takes its textures off the map when swapped in; waits for a read in flight.
    ~slStreamingTexturePack();
    slStreamingTexturePack(const slStreamingTexturePack&) = delete;
    slStreamingTexturePack& operator=(const slStreamingTexturePack&) = delete;

    void AddPriority(float amount) { m_priority += amount; }
    void SwapIn();
    void SwapOut();
    void Unload();

    uint32_t GetInfo0(int32_t index) const;
    uint32_t GetInfo1(int32_t index) const;
    bool IsDone() const;
    bool IsLoading() const;
    std::pair<uint32_t, uint32_t> GetChunkSizes() const;
    void LoadInto(void* header, void* image);

    float m_priority;
    slStreamingBlock* m_block;
    char m_name[NameSize];
    pmTexturePack* m_pack;
    int32_t m_textureCount;
    slStreamingTextureNode* m_nodes;
    bool m_swappedIn;

private:
    void Unlink(bool reloadHeads);
};

bool slStreamingTexturePack_HigherPriority(const slStreamingTexturePack* a, const slStreamingTexturePack* b);

// The head node of a streamed texture (null when none of its packs is swapped in).
slStreamingTextureNode* slStreamingTexture_GetHead(pmTexture* texture);
// Streamed textures in the map.
size_t slStreamingTexture_GetCount();

struct slStreamingBlockSizes
{
    uint32_t header = 0;
    uint32_t image = 0;
    void Clear() { header = image = 0; }
    void Add(const slStreamingTexturePack* pack);
};

// Makes the manager's block records.
class slStreamingBlockAllocator
{
public:
    virtual ~slStreamingBlockAllocator() = default;
    virtual slStreamingBlock* AllocateBlock();
};

class slStreamingManager
{
public:
    // Takes ownership of the allocator (null: a plain one). The destructor unloads the packs still
    // holding blocks before it frees the blocks.
    slStreamingManager(int32_t blockCount, slStreamingBlockAllocator* allocator);
    virtual ~slStreamingManager();
    slStreamingManager(const slStreamingManager&) = delete;
    slStreamingManager& operator=(const slStreamingManager&) = delete;

    virtual void Update();
    void Initialise(const slStreamingBlockSizes& sizes);
    bool Load(slStreamingTexturePack* pack);
    slStreamingBlock* FindFreeBlock();

    int32_t GetBlockCount() const { return m_blockCount; }
    slStreamingBlock* GetBlock(int32_t index) const { return m_blocks != nullptr ? m_blocks[index] : nullptr; }

protected:
    int32_t m_blockCount;
    slStreamingBlockAllocator* m_allocator;
    slStreamingBlock** m_blocks;
    uint32_t m_headerSize;
    uint32_t m_imageSize;
};

class slStreamingManager_BlockRequestCount : public slStreamingManager
{
public:
    slStreamingManager_BlockRequestCount(int32_t blockCount, slStreamingBlockAllocator* allocator,
                                         int32_t requestCount, float decayFactor);
    ~slStreamingManager_BlockRequestCount() override;

    void SetRequest(int32_t index, slStreamingTexturePack* pack);
    void Decay();
    void Update() override;

private:
    slStreamingTexturePack** m_requests;
    int32_t m_requestCount;
    float m_decayFactor;
};

class slTexturePackGroup
{
public:
    // The pattern holds one "%s" for the texture name ("effects/textures/%s.texpack.w32.chunk").
    explicit slTexturePackGroup(const char* pattern);
    ~slTexturePackGroup();
    slTexturePackGroup(const slTexturePackGroup&) = delete;
    slTexturePackGroup& operator=(const slTexturePackGroup&) = delete;

    void Request(const char* name);
    pmTexture* GetTexture(const char* name);
    bool IsLoaded() const;
    void DestroyAll();
    size_t GetCount() const { return m_packs.size(); }

private:
    typedef memPoolSTLAllocator<std::pair<const std::string, pmTexturePack*>> PackAllocator;
    std::map<std::string, pmTexturePack*, std::less<>, PackAllocator> m_packs;
    std::string m_pattern;
};
