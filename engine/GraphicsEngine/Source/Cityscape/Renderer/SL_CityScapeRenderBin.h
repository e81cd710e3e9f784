#pragma once
// Render bins: one per drawable part of a cityscape model. Each frame the culling adds one
// 20-byte entry per visible instance into blocks taken from a bump pool that is reset every
// frame; the bins draw their entries instanced. All bins sit in one registry whose sorted order
// gives the shadow, model and impostor ranges.

#include <cstdint>
#include <vector>

#include "Memory/MEM_Pool.h"
#include "Utility/UTL_RTTI.h"

struct pmRasteriserState;
struct pmShader;
struct pmVertexBufferPool;
struct slCityScapePlacement;

// One bin entry: the first 19 bytes of a placement (byte 19 is not written).
struct slCityScapeRenderBinEntry
{
    float x, y, z;
    int8_t condition;
    uint8_t fade;
    uint8_t sine, cosine, scaleX, scaleZ;
    uint8_t areaLight;
    uint8_t unused;
};
static_assert(sizeof(slCityScapeRenderBinEntry) == 20);

constexpr uint32_t slCityScapeRenderBin_EntrySize = 20;
constexpr uint32_t slCityScapeRenderBin_LinkSize = 4;
constexpr uint32_t slCityScapeInstanceVertexSize = 20;
constexpr uint32_t slCityScapeLitInstanceVertexSize = 36;
constexpr uint32_t slCityScapeRenderBins_MaxEntriesPerBuffer = 1636;
constexpr uint32_t slCityScapeRenderBins_MaxEntriesPerBufferLit = 1168;

// Bump allocation over one block; freeing does nothing, the top returns to the base each frame.
class slCityScapeRenderBinMemPool : public memPool
{
public:
    slCityScapeRenderBinMemPool(const char* name, void* base, size_t size, int32_t parent);
    // Null when the new top would reach the end.
    void* Bump(size_t size);
    void ResetTop() { m_top = static_cast<uint8_t*>(m_base); }
    size_t GetUsed() const { return size_t(m_top - static_cast<uint8_t*>(m_base)); }

private:
    static void* AllocateCallback(size_t size, size_t alignment, void* user, uint32_t userValue);
    static void FreeCallback(void* address, void* user, uint32_t userValue);
    static size_t CommitCallback(void* user, uint32_t userValue);
    uint8_t* m_top;
};

// The environment's lighting for a bin.
class slCityScapeRenderBin_RenderSettings
{
public:
    virtual ~slCityScapeRenderBin_RenderSettings() = default;
    virtual void Apply() = 0;
    // The impostor damage flag and damage level of the bin about to draw.
    virtual void SetDamageState(uint8_t /*flag*/, uint8_t /*level*/) {}
};

class slCityScapeRenderBin
{
public:
    static const utlRTTI s_type;

    // 0 entries per block means "MinEntriesPerBuffer".
    explicit slCityScapeRenderBin(uint32_t entriesPerBlock);
    virtual ~slCityScapeRenderBin() = default;
    slCityScapeRenderBin(const slCityScapeRenderBin&) = delete;
    slCityScapeRenderBin& operator=(const slCityScapeRenderBin&) = delete;

    virtual const utlRTTI* GetType() const { return &s_type; }
    virtual void SetRasteriserState(const pmRasteriserState* state) = 0;
    virtual void Render() = 0;
    virtual void BeginDraw() {}
    virtual void EndDraw() {}
    virtual void PrepareDraw() {}

    // Fatal for a value that is not a multiple of 4; 0 means "MinEntriesPerBuffer". Resets.
    void SetEntriesPerBlock(uint32_t entries);
    // Null when the pool has no room for another block.
    slCityScapeRenderBinEntry* AddEntry(const slCityScapePlacement* placement);
    slCityScapeRenderBinEntry* AddEntry(const void* first19Bytes);
    void Reset();
    uint32_t GetEntryCount() const;
    uint32_t GetEntriesPerBlock() const { return m_entriesPerBlock; }
    uint32_t GetBlockCount() const { return m_blockCount; }
    void SetPool(slCityScapeRenderBinMemPool* pool) { m_pool = pool; }
    void SetRenderSettings(slCityScapeRenderBin_RenderSettings* settings) { m_renderSettings = settings; }
    slCityScapeRenderBin_RenderSettings* GetRenderSettings() const { return m_renderSettings; }

    // Walking the blocks: the first, the one after a block (null at the end) and how many
    // entries a block holds.
    uint8_t* GetFirstBlock() const { return m_firstBlock; }
    uint8_t* GetNextBlock(const uint8_t* block) const;
    uint32_t GetBlockEntryCount(const uint8_t* block) const
    {
        return block == m_lastBlock ? m_lastIndex + 1 : m_entriesPerBlock;
    }

protected:
    // Fills count instance vertices (20 or 36 bytes each) walking the blocks from
    // (block, index); returns the bytes written and moves the position on.
    uint32_t WriteInstances(uint8_t*& block, uint32_t& index, uint32_t count, void* out, bool lit,
                            bool modelCondition) const;

    slCityScapeRenderBinMemPool* m_pool = nullptr;
    uint32_t m_entriesPerBlock = 0;
    uint32_t m_blockStride = 0;
    uint8_t* m_firstBlock = nullptr;
    uint8_t* m_lastBlock = nullptr;
    uint8_t* m_iterationBlock = nullptr;
    uint32_t m_lastIndex = 0;
    uint32_t m_blockCount = 0;
    slCityScapeRenderBin_RenderSettings* m_renderSettings = nullptr;
};

struct slCityScapeRenderBinSettings
{
    memPool* parentPool = nullptr; // null: the pool's memory comes from the current pool
    uint32_t allocationSize = 1024 * 1024;
    uint32_t minEntriesPerBuffer = 8;
    uint32_t maxEntriesPerBuffer = 512;
    float entriesCountScalar = 1.3f;
    uint32_t reservedBinCount = 64;
};

void slCityScapeRenderBins_Startup(const slCityScapeRenderBinSettings& settings);
void slCityScapeRenderBins_Shutdown();
const slCityScapeRenderBinSettings& slCityScapeRenderBins_GetSettings();
slCityScapeRenderBinMemPool* slCityScapeRenderBins_GetPool();
slCityScapeRenderBin* slCityScapeRenderBins_Register(slCityScapeRenderBin* bin);
typedef bool (*slCityScapeRenderBinLess)(const slCityScapeRenderBin* a, const slCityScapeRenderBin* b);
void slCityScapeRenderBins_Sort(slCityScapeRenderBinLess less);
// The environment's order: shadow bins (by address), model, damaged-model, then impostor bins
// by shader and diffuse texture.
bool slCityScapeRenderBins_DefaultLess(const slCityScapeRenderBin* a, const slCityScapeRenderBin* b);
uint32_t slCityScapeRenderBins_GetCount();
slCityScapeRenderBin* slCityScapeRenderBins_GetBin(uint32_t index);
void slCityScapeRenderBins_FrameReset();
// {first, end} of each range.
void slCityScapeRenderBins_GetShadowRange(uint32_t* first, uint32_t* end);
void slCityScapeRenderBins_GetModelRange(uint32_t* first, uint32_t* end);
void slCityScapeRenderBins_GetImpostorRange(uint32_t* first, uint32_t* end);
void slCityScapeRenderBins_DrawShadowPass();
void slCityScapeRenderBins_DrawModelPass();
void slCityScapeRenderBins_PrepareImpostors();
void slCityScapeRenderBins_DrawImpostorPass();

void slCityScapeRenderBins_SetModelSamplerBias(int32_t index, float value);
void slCityScapeRenderBins_SetImpostorSamplerBias(int32_t index, float value);
float slCityScapeRenderBins_GetModelSamplerBias(int32_t index);
float slCityScapeRenderBins_GetImpostorSamplerBias(int32_t index);

// What the environment sets for the frame: the cityscape shininess (50 by default), whether the
// cityscape gets cascaded shadows and whether the scene shadow is detailed.
void slCityScapeRenderBins_SetShininess(float shininess);
float slCityScapeRenderBins_GetShininess();
void slCityScapeRenderBins_SetCascadedShadows(bool on);
bool slCityScapeRenderBins_GetCascadedShadows();
void slCityScapeRenderBins_SetDetailedShadow(bool on);
bool slCityScapeRenderBins_GetDetailedShadow();

// The instance vertex-buffer pool and how many instances one of its buffers holds.
void slCityScapeInstanceBuffers_Set(pmVertexBufferPool* pool, uint32_t instancesPerBuffer);
pmVertexBufferPool* slCityScapeInstanceBuffers_GetPool();
uint32_t slCityScapeInstanceBuffers_GetCapacity();

// Instance vertex fills: the 20-byte one (position, w = condition + 0.999 - fade / 255, the four
// rotation and scale bytes) and the 36-byte one with the entry's area light appended.
uint32_t slCityScapeImpostor_FillVertices(uint32_t count, const slCityScapeRenderBinEntry* entries, void* out,
                                          uint32_t firstVertex);
uint32_t slCityScapeImpostor_FillLitVertices(uint32_t count, const slCityScapeRenderBinEntry* entries, void* out,
                                             uint32_t firstVertex, int32_t lightCount, const float* lights);
// Model bins in area-light mode carry the condition alone in w.
uint32_t slCityScapeModelBin_FillLitVertices(uint32_t count, const slCityScapeRenderBinEntry* entries, void* out,
                                             uint32_t firstVertex, int32_t lightCount, const float* lights);

// Render statistics of the cityscape's instanced draws.
void slRenderStats_AddInstances(uint32_t count);
void slRenderStats_AddVertices(uint32_t count);
uint32_t slRenderStats_GetInstances();
uint32_t slRenderStats_GetVertices();
void slRenderStats_Reset();
