/*
 * Collects visible instances into per-bin lists each frame and turns them into instance vertices
 * for the shadow, model and impostor passes. One file-wide registry holds the bins, the bump pool
 * their blocks come from, the cached pass ranges, the draw settings and the statistics. Startup
 * must come before bins are registered, because registering hands each bin the pool pointer; the
 * list is then sorted, since the ranges are read off the order of the bins. Per frame, FrameReset
 * empties pool and bins together, AddEntry fills blocks, and the passes call Render on their slice
 * of the list. WriteInstances walks a bin's blocks and hands contiguous runs to the vertex fills.
 */
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "Debugging/CR_Debug.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_RenderState.h"
#include "Tracing/CR_Log.h"

// Types are compared by the address of their record. A bin that reports this base record matches
// neither the shadow nor the impostor test, so it ranks and draws with the models.
const utlRTTI slCityScapeRenderBin::s_type("slCityScapeRenderBin");

namespace
{
struct slRenderBinRegistry
{
    // Owned by the registry: Shutdown deletes every bin in the list. The order matters, as the
    // ranges are indices into it.
    std::vector<slCityScapeRenderBin*> bins;
    slCityScapeRenderBinSettings settings;
    slCityScapeRenderBinMemPool* pool = nullptr;
    // Tells Shutdown how to release the pool: through this parent when set, otherwise by freeing
    // ownMemory.
    memPool* parent = nullptr;
    void* ownMemory = nullptr;
    // One flag per range, in the order shadow, model, impostor. They start true so that the first
    // query computes its range.
    bool dirty[3] = {true, true, true};
    // Each pair is {first, end} with end exclusive, and holds good only while the matching dirty
    // flag is false.
    uint32_t ranges[3][2] = {};
    float modelBias[4] = {};
    float impostorBias[2] = {};
    float shininess = 50.0f;
    bool cascadedShadows = true;
    bool detailedShadow = false;
    pmVertexBufferPool* instancePool = nullptr;
    uint32_t instancesPerBuffer = 0;
    uint32_t statInstances = 0;
    uint32_t statVertices = 0;
};
slRenderBinRegistry s_rbr;

// Must follow every change to the content or order of the bin list, or the passes would index it
// with stale ranges.
void RbrMarkDirty()
{
    s_rbr.dirty[0] = s_rbr.dirty[1] = s_rbr.dirty[2] = true;
}

// An exact match on the record address; a type derived from the given one does not count unless it
// reports the same record.
bool RbrIsExactly(const slCityScapeRenderBin* bin, const utlRTTI* type) { return bin->GetType() == type; }

// Recomputes only the dirty ranges by scanning the list, which must already be sorted with shadow
// bins first and impostors last. For two shadow bins, two model bins, one damaged-model bin and
// two impostors the ranges are {0,2}, {2,5} and {5,7}.
void RbrComputeRanges()
{
    const uint32_t n = uint32_t(s_rbr.bins.size());
    const utlRTTI* shadow = &slCityScapeModelEntry_Shadow::RenderBin::s_type;
    const utlRTTI* impostor = slCityScapeImpostorBin_GetTypeRecord();
    if (s_rbr.dirty[0])
    {
        uint32_t end = 0;
        while (end < n && RbrIsExactly(s_rbr.bins[end], shadow))
            ++end;
        s_rbr.ranges[0][0] = 0;
        s_rbr.ranges[0][1] = end;
        s_rbr.dirty[0] = false;
    }
    if (s_rbr.dirty[1])
    {
        uint32_t first = 0;
        while (first < n && RbrIsExactly(s_rbr.bins[first], shadow))
            ++first;
        // Everything between the leading shadow bins and the first impostor counts as a model,
        // damaged models included. Without any impostor the range runs to n.
        uint32_t end = first;
        while (end < n && !RbrIsExactly(s_rbr.bins[end], impostor))
            ++end;
        s_rbr.ranges[1][0] = first;
        s_rbr.ranges[1][1] = end;
        s_rbr.dirty[1] = false;
    }
    if (s_rbr.dirty[2])
    {
        // The range starts at the first impostor and runs to the end of the list without testing
        // the bins after it. With no impostor it is {n, n}, which is empty.
        uint32_t first = 0;
        while (first < n && !RbrIsExactly(s_rbr.bins[first], impostor))
            ++first;
        s_rbr.ranges[2][0] = first;
        s_rbr.ranges[2][1] = n;
        s_rbr.dirty[2] = false;
    }
}

// Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
uint32_t RbrRoundUp4(uint32_t n) { return (n + 3u) & ~3u; }
} // namespace

// ---------------------------------------------------------------------------
slCityScapeRenderBinMemPool::slCityScapeRenderBinMemPool(const char* name, void* base, size_t size, int32_t parent)
    : memPool(name, base, size, parent, AllocateCallback, FreeCallback, CommitCallback),
      m_top(static_cast<uint8_t*>(base))
{
}

// Moves the top up by exactly the size asked for, with no alignment padding. Bin blocks are
// multiples of 4 bytes (8 entries take 8 * 20 + 4 = 164), which keeps the floats of the next block
// 4-byte aligned.
void* slCityScapeRenderBinMemPool::Bump(size_t size)
{
    uint8_t* end = static_cast<uint8_t*>(m_base) + m_size;
    // A request that would exactly fill the remaining space is refused too, so the top always
    // stays below the end.
    if (size >= size_t(end - m_top))
        return nullptr;
    void* block = m_top;
    m_top += size;
    return block;
}

// The alignment argument is ignored; callers get whatever address the top has reached.
void* slCityScapeRenderBinMemPool::AllocateCallback(size_t size, size_t, void* user, uint32_t)
{
    return static_cast<slCityScapeRenderBinMemPool*>(user)->Bump(size);
}

void slCityScapeRenderBinMemPool::FreeCallback(void*, void*, uint32_t) {}

size_t slCityScapeRenderBinMemPool::CommitCallback(void* user, uint32_t)
{
    return static_cast<slCityScapeRenderBinMemPool*>(user)->GetUsed();
}

// ---------------------------------------------------------------------------
slCityScapeRenderBin::slCityScapeRenderBin(uint32_t entriesPerBlock)
{
    SetEntriesPerBlock(entriesPerBlock);
}

// Drops all blocks without returning their memory to the pool, so entries added earlier in the
// frame are lost to this bin.
void slCityScapeRenderBin::SetEntriesPerBlock(uint32_t entries)
{
    if (entries % 4 != 0)
    {
        crDebug_FatalError("Number of entries must be a multiple of 4 (was %d)", int32_t(entries));
        return;
    }
    // Zero takes the minimum from the registry's settings as they are at this moment, so a bin
    // built before Startup sees the defaults. A minimum of 10 gives 12 entries, and the floor of 4
    // covers a minimum of zero.
    m_entriesPerBlock = entries != 0 ? entries : RbrRoundUp4(std::max(s_rbr.settings.minEntriesPerBuffer, 4u));
    m_blockStride = m_entriesPerBlock * slCityScapeRenderBin_EntrySize;
    m_firstBlock = m_lastBlock = m_iterationBlock = nullptr;
    m_blockCount = 0;
    // Makes the empty bin look as if its current block were full, so the first AddEntry takes a
    // new block.
    m_lastIndex = m_entriesPerBlock - 1;
}

slCityScapeRenderBinEntry* slCityScapeRenderBin::AddEntry(const slCityScapePlacement* placement)
{
    // The cast selects the overload taking raw bytes; without it this function would call itself.
    // It relies on a placement starting with the same 19 bytes as an entry.
    return AddEntry(static_cast<const void*>(placement));
}

// Appends to the last block, or chains a new one when that is full. The returned pointer lies in
// pool memory and is good only until the next frame reset.
slCityScapeRenderBinEntry* slCityScapeRenderBin::AddEntry(const void* first19Bytes)
{
    if (m_lastIndex + 1 == m_entriesPerBlock)
    {
        uint8_t* block = m_pool != nullptr
                             ? static_cast<uint8_t*>(m_pool->Bump(m_blockStride + slCityScapeRenderBin_LinkSize))
                             : nullptr;
        // The bin is left unchanged on failure: entries already added stay drawable and the next
        // call tries the pool again. The occurrence counter is shared by all bins, so the log is
        // limited for them together.
        if (block == nullptr)
        {
            static int32_t s_occurrence = 0;
            if (crLog_ShouldReportRepeat(1, ++s_occurrence))
                crLog_ErrorRepeated(s_occurrence,
                                    "slCityScapeRenderBin::AddEntry has ran out of memory! Increase pool size.");
            return nullptr;
        }
        // The link is a 32-bit offset from the pool base (0: none; no block starts at the base
        // but the first one, which is never linked to).
        std::memset(block + m_blockStride, 0, slCityScapeRenderBin_LinkSize);
        if (m_lastBlock != nullptr)
        {
            // The link sits directly behind the previous block's entries. It is copied bytewise in
            // both directions, here and in GetNextBlock.
            const uint32_t offset = uint32_t(block - static_cast<uint8_t*>(m_pool->GetBase()));
            std::memcpy(m_lastBlock + m_blockStride, &offset, sizeof(offset));
        }
        else
            m_firstBlock = block;
        ++m_blockCount;
        m_lastBlock = block;
        m_lastIndex = 0;
    }
    else
        ++m_lastIndex;
    auto* entry = reinterpret_cast<slCityScapeRenderBinEntry*>(m_lastBlock + m_lastIndex * slCityScapeRenderBin_EntrySize);
    // The twentieth byte keeps whatever the pool memory held before, so nothing may read it as
    // data.
    std::memcpy(entry, first19Bytes, 19);
    return entry;
}

uint8_t* slCityScapeRenderBin::GetNextBlock(const uint8_t* block) const
{
    // The last block is recognised by its address, before its link is read.
    if (block == nullptr || block == m_lastBlock || m_pool == nullptr)
        return nullptr;
    uint32_t offset;
    std::memcpy(&offset, block + m_blockStride, sizeof(offset));
    return offset == 0 ? nullptr : static_cast<uint8_t*>(m_pool->GetBase()) + offset;
}

uint32_t slCityScapeRenderBin::GetEntryCount() const
{
    // Every block but the last is full. With 8 entries per block, 3 blocks and a last index of 2,
    // the count is 2 * 8 + 2 + 1 = 19.
    return m_blockCount == 0 ? 0 : (m_blockCount - 1) * m_entriesPerBlock + m_lastIndex + 1;
}

// Sizes the next frame's blocks from this frame's count, so that a bin with a steady load tends to
// fit in one block. A bin that got no entries keeps its previous size.
void slCityScapeRenderBin::Reset()
{
    // Must be read before the block fields are cleared below, as the count is derived from them.
    const uint32_t n = GetEntryCount();
    if (n > 0)
    {
        const slCityScapeRenderBinSettings& s = s_rbr.settings;
        // With the default settings 33 entries give floor(42.9) = 42, which lies within 8 to 512
        // and is rounded up to 44, a stride of 880 bytes.
        uint32_t size = uint32_t(std::floor(s.entriesCountScalar * float(n)));
        size = std::min(size, s.maxEntriesPerBuffer);
        size = std::max(size, s.minEntriesPerBuffer);
        m_entriesPerBlock = std::max(RbrRoundUp4(size), 4u);
        m_blockStride = m_entriesPerBlock * slCityScapeRenderBin_EntrySize;
    }
    m_firstBlock = m_lastBlock = m_iterationBlock = nullptr;
    m_blockCount = 0;
    m_lastIndex = m_entriesPerBlock - 1;
}

// Writes up to count instances and returns fewer bytes when the blocks run out. The caller's block
// and index are advanced, so successive calls can split one bin over several vertex buffers. The
// output needs room for count * 20 bytes, or count * 36 when lit; modelCondition matters only when
// lit.
uint32_t slCityScapeRenderBin::WriteInstances(uint8_t*& block, uint32_t& index, uint32_t count, void* out, bool lit,
                                              bool modelCondition) const
{
    const slCityScapeAreaLightGrid* grid = slCityScapeAreaLights_GetCurrent();
    const int32_t lightCount = grid != nullptr ? grid->GetLightCount() : 0;
    const float* lights = grid != nullptr ? &grid->GetLights()->x : nullptr;
    uint32_t written = 0;
    uint8_t* dst = static_cast<uint8_t*>(out);
    while (count > 0 && block != nullptr)
    {
        const uint32_t inBlock = GetBlockEntryCount(block);
        // The step to the next block is taken lazily. Starting at index 6 of an 8-entry block with
        // a count of 10, the loop takes 2, then 8 from the next block, and leaves the index at 8
        // there; the following call moves on from that point.
        if (index >= inBlock)
        {
            block = GetNextBlock(block);
            index = 0;
            continue;
        }
        // Entries are contiguous only within a block, so each fill is cut at the block's end.
        const uint32_t take = std::min(count, inBlock - index);
        const auto* entries = reinterpret_cast<const slCityScapeRenderBinEntry*>(block) + index;
        uint32_t bytes;
        if (!lit)
            bytes = slCityScapeImpostor_FillVertices(take, entries, dst + written, 0);
        else if (modelCondition)
            bytes = slCityScapeModelBin_FillLitVertices(take, entries, dst + written, 0, lightCount, lights);
        else
            bytes = slCityScapeImpostor_FillLitVertices(take, entries, dst + written, 0, lightCount, lights);
        written += bytes;
        index += take;
        count -= take;
    }
    return written;
}

// ---------------------------------------------------------------------------
void slCityScapeRenderBins_Startup(const slCityScapeRenderBinSettings& settings)
{
    // The settings are copied first and then adjusted in the copy, so GetSettings returns the
    // corrected values and the caller's struct is untouched.
    s_rbr.settings = settings;
    slCityScapeRenderBinSettings& s = s_rbr.settings;
    // A batch of one buffer must fit one impostor job (65,536 bytes of input and output).
    const uint32_t limit = slCityScape_IsAreaLightMode() ? slCityScapeRenderBins_MaxEntriesPerBufferLit
                                                         : slCityScapeRenderBins_MaxEntriesPerBuffer;
    // Each entry costs 20 bytes in and 20 out, or 36 out when lit: 1636 * 40 = 65,440 and 1168 *
    // 56 = 65,408. Four more entries would pass 65,536 in either case.
    if (s.maxEntriesPerBuffer > limit)
    {
        crLog_Warning("?? CityScape MaxEntriesPerBuffer %u is too big for one impostor job, using %u",
                      s.maxEntriesPerBuffer, limit);
        s.maxEntriesPerBuffer = limit;
    }
    if (s.minEntriesPerBuffer == 0)
        s.minEntriesPerBuffer = 4;
    // Comes after the cap on the maximum, because that may have pushed it below the minimum. Reset
    // applies the minimum last and would otherwise exceed the cap.
    if (s.minEntriesPerBuffer > s.maxEntriesPerBuffer)
        s.minEntriesPerBuffer = s.maxEntriesPerBuffer;
    size_t size = s.allocationSize > 1024 ? s.allocationSize - 1024 : 0;
    // Inside a parent pool the bins' pool takes at most what its largest free block holds, so that
    // a parent of exactly the allocation size (the city's scratch pad) keeps it.
    if (s.parentPool != nullptr)
    {
        const size_t header = memPool_SubPoolHeaderSize(sizeof(slCityScapeRenderBinMemPool), 16);
        const size_t largest = mem_GetLargestFreeBlock(s.parentPool->GetIndex());
        // The test keeps the unsigned subtraction from wrapping when the largest block is hardly
        // bigger than the header.
        if (largest > header + 16)
            size = std::min(size, (largest - header - 16) & ~size_t(15));
    }
    s_rbr.parent = s.parentPool;
    if (s.parentPool != nullptr)
        s_rbr.pool = s.parentPool->CreateSubPool<slCityScapeRenderBinMemPool>("slCityScapeRenderBinMemPool", size, 0, 16);
    else
    {
        // The pool object and its memory share one allocation, with the object at the front.
        // Rounding the object's size up to 16 costs at most 15 bytes, which the extra 16 cover.
        s_rbr.ownMemory = ::operator new(size + sizeof(slCityScapeRenderBinMemPool) + 16);
        uint8_t* base = static_cast<uint8_t*>(s_rbr.ownMemory);
        s_rbr.pool = ::new (base) slCityScapeRenderBinMemPool("slCityScapeRenderBinMemPool",
                                                              base + ((sizeof(slCityScapeRenderBinMemPool) + 15) & ~size_t(15)),
                                                              size, -1);
    }
    s_rbr.bins.reserve(s.reservedBinCount);
    RbrMarkDirty();
}

void slCityScapeRenderBins_Shutdown()
{
    // The bins go first, while the pool they point into still exists.
    for (slCityScapeRenderBin* bin : s_rbr.bins)
        delete bin;
    s_rbr.bins.clear();
    s_rbr.bins.shrink_to_fit();
    if (s_rbr.pool != nullptr)
    {
        if (s_rbr.parent != nullptr)
            s_rbr.parent->DestroySubPool(s_rbr.pool);
        else
        {
            // The pool was built by placement new, so its destructor is called by hand before the
            // raw memory is released.
            s_rbr.pool->~slCityScapeRenderBinMemPool();
            ::operator delete(s_rbr.ownMemory);
        }
    }
    s_rbr.pool = nullptr;
    s_rbr.parent = nullptr;
    s_rbr.ownMemory = nullptr;
    RbrMarkDirty();
}

const slCityScapeRenderBinSettings& slCityScapeRenderBins_GetSettings() { return s_rbr.settings; }
slCityScapeRenderBinMemPool* slCityScapeRenderBins_GetPool() { return s_rbr.pool; }

// Takes ownership of a bin, which must not be null and must be registered only once, since
// Shutdown deletes each pointer in the list. The bin goes at the end whatever its type, so the
// list needs sorting again before the ranges are used.
slCityScapeRenderBin* slCityScapeRenderBins_Register(slCityScapeRenderBin* bin)
{
    s_rbr.bins.push_back(bin);
    // The pool is handed over as it is now. A bin registered while it is null gets no blocks from
    // AddEntry until SetPool gives it one.
    bin->SetPool(s_rbr.pool);
    RbrMarkDirty();
    return bin;
}

void slCityScapeRenderBins_Sort(slCityScapeRenderBinLess less)
{
    // Stability keeps bins that compare equal in registration order, which the default order
    // relies on for models. The comparison must be a strict weak ordering.
    std::stable_sort(s_rbr.bins.begin(), s_rbr.bins.end(), less);
    RbrMarkDirty();
}

namespace
{
// Any type that is not listed here falls into rank 1, between the shadow and the damaged-model
// bins.
int32_t RbrRank(const slCityScapeRenderBin* bin)
{
    const utlRTTI* type = bin->GetType();
    if (type == &slCityScapeModelEntry_Shadow::RenderBin::s_type)
        return 0;
    if (type == &slCityScapeModelEntry_DamagedModel::RenderBin::s_type)
        return 2;
    if (type == slCityScapeImpostorBin_GetTypeRecord())
        return 3;
    return 1;
}
} // namespace

bool slCityScapeRenderBins_DefaultLess(const slCityScapeRenderBin* a, const slCityScapeRenderBin* b)
{
    const int32_t ra = RbrRank(a), rb = RbrRank(b);
    if (ra != rb)
        return ra < rb;
    if (ra == 0)
        return a < b;
    if (ra == 3)
    {
        // Rank 3 was given only on an exact match with the impostor record, which is what these
        // casts rest on.
        const auto* ia = static_cast<const slCityScapeModelEntry_Impostor::RenderBin*>(a);
        const auto* ib = static_cast<const slCityScapeModelEntry_Impostor::RenderBin*>(b);
        // Grouping by shader and then texture puts bins that share them next to each other in the
        // impostor pass.
        if (ia->m_shader != ib->m_shader)
            return std::less<const pmShader*>()(ia->m_shader, ib->m_shader);
        return std::less<const pmTexture*>()(ia->m_diffuse, ib->m_diffuse);
    }
    return false;
}

uint32_t slCityScapeRenderBins_GetCount() { return uint32_t(s_rbr.bins.size()); }
slCityScapeRenderBin* slCityScapeRenderBins_GetBin(uint32_t index)
{
    return index < s_rbr.bins.size() ? s_rbr.bins[index] : nullptr;
}

// Pool and bins must be reset together: once the top is back at the base, new blocks overwrite the
// old ones, and a bin that kept its pointers would read another bin's entries. The render
// statistics are not cleared here.
void slCityScapeRenderBins_FrameReset()
{
    if (s_rbr.pool != nullptr)
        s_rbr.pool->ResetTop();
    for (slCityScapeRenderBin* bin : s_rbr.bins)
        bin->Reset();
}

void slCityScapeRenderBins_GetShadowRange(uint32_t* first, uint32_t* end)
{
    RbrComputeRanges();
    *first = s_rbr.ranges[0][0];
    *end = s_rbr.ranges[0][1];
}

void slCityScapeRenderBins_GetModelRange(uint32_t* first, uint32_t* end)
{
    RbrComputeRanges();
    *first = s_rbr.ranges[1][0];
    *end = s_rbr.ranges[1][1];
}

void slCityScapeRenderBins_GetImpostorRange(uint32_t* first, uint32_t* end)
{
    RbrComputeRanges();
    *first = s_rbr.ranges[2][0];
    *end = s_rbr.ranges[2][1];
}

void slCityScapeRenderBins_DrawShadowPass()
{
    uint32_t first, end;
    slCityScapeRenderBins_GetShadowRange(&first, &end);
    for (uint32_t i = first; i < end; ++i)
        s_rbr.bins[i]->Render();
}

void slCityScapeRenderBins_DrawModelPass()
{
    uint32_t first, end;
    slCityScapeRenderBins_GetModelRange(&first, &end);
    // Set once for the whole pass, before any bin renders.
    pmRasteriserState_Set(&slCityScapeRasteriserState_Culling);
    for (uint32_t i = first; i < end; ++i)
        s_rbr.bins[i]->Render();
}

void slCityScapeRenderBins_PrepareImpostors()
{
    uint32_t first, end;
    slCityScapeRenderBins_GetImpostorRange(&first, &end);
    for (uint32_t i = first; i < end; ++i)
        s_rbr.bins[i]->PrepareDraw();
}

void slCityScapeRenderBins_DrawImpostorPass()
{
    uint32_t first, end;
    slCityScapeRenderBins_GetImpostorRange(&first, &end);
    // An empty range must stop here, because the code below indexes both its first and its last
    // bin.
    if (first >= end)
        return;
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    // BeginDraw runs on the first bin only and EndDraw on the last only, so together they bracket
    // the whole pass and not each bin.
    s_rbr.bins[first]->BeginDraw();
    for (uint32_t i = first; i < end; ++i)
        s_rbr.bins[i]->Render();
    s_rbr.bins[end - 1]->EndDraw();
}

// An index outside 0 to 3 is ignored here, and reads back as 0 from the getter.
void slCityScapeRenderBins_SetModelSamplerBias(int32_t index, float value)
{
    if (index >= 0 && index < 4)
        s_rbr.modelBias[index] = value;
}

void slCityScapeRenderBins_SetImpostorSamplerBias(int32_t index, float value)
{
    if (index >= 0 && index < 2)
        s_rbr.impostorBias[index] = value;
}

float slCityScapeRenderBins_GetModelSamplerBias(int32_t index) { return index >= 0 && index < 4 ? s_rbr.modelBias[index] : 0.0f; }
float slCityScapeRenderBins_GetImpostorSamplerBias(int32_t index)
{
    return index >= 0 && index < 2 ? s_rbr.impostorBias[index] : 0.0f;
}

void slCityScapeRenderBins_SetShininess(float shininess) { s_rbr.shininess = shininess; }
float slCityScapeRenderBins_GetShininess() { return s_rbr.shininess; }
void slCityScapeRenderBins_SetCascadedShadows(bool on) { s_rbr.cascadedShadows = on; }
bool slCityScapeRenderBins_GetCascadedShadows() { return s_rbr.cascadedShadows; }
void slCityScapeRenderBins_SetDetailedShadow(bool on) { s_rbr.detailedShadow = on; }
bool slCityScapeRenderBins_GetDetailedShadow() { return s_rbr.detailedShadow; }

void slCityScapeInstanceBuffers_Set(pmVertexBufferPool* pool, uint32_t instancesPerBuffer)
{
    // Only the pointer is kept; Shutdown neither releases nor clears it.
    s_rbr.instancePool = pool;
    s_rbr.instancesPerBuffer = instancesPerBuffer;
}
pmVertexBufferPool* slCityScapeInstanceBuffers_GetPool() { return s_rbr.instancePool; }
uint32_t slCityScapeInstanceBuffers_GetCapacity() { return s_rbr.instancesPerBuffer; }

// ---------------------------------------------------------------------------
namespace
{
inline void RbrWriteVertex(uint8_t* out, const slCityScapeRenderBinEntry& e, float w)
{
    const float xyzw[4] = {e.x, e.y, e.z, w};
    std::memcpy(out, xyzw, 16);
    out[16] = e.sine;
    out[17] = e.cosine;
    out[18] = e.scaleX;
    out[19] = e.scaleZ;
}

// Packs condition and fade into one float. For condition 30, fade 0 gives 30.999 and fade 254
// about 30.003, so the whole part is still the condition; fade 255 gives 29.999, just below it.
inline float RbrFadeW(const slCityScapeRenderBinEntry& e)
{
    return float(e.condition) + 0.999f - float(e.fade) / 255.0f;
}

inline void RbrWriteLight(uint8_t* out, const slCityScapeRenderBinEntry& e, int32_t lightCount, const float* lights)
{
    // The light index is read as a signed byte, so 255 means -1 and gives no light. Only lights 0
    // to 127 can be addressed.
    const int32_t n = int32_t(int8_t(e.areaLight));
    if (lights != nullptr && n >= 0 && n < lightCount)
        std::memcpy(out, lights + 4 * n, 16);
    else
        std::memset(out, 0, 16);
}
} // namespace

// Starts writing at vertex firstVertex, but the returned size covers only the count vertices
// written, not that offset.
uint32_t slCityScapeImpostor_FillVertices(uint32_t count, const slCityScapeRenderBinEntry* entries, void* out,
                                          uint32_t firstVertex)
{
    uint8_t* dst = static_cast<uint8_t*>(out) + size_t(firstVertex) * slCityScapeInstanceVertexSize;
    uint32_t i = 0;
    // Four vertices per turn, then the loop below takes the remainder: 10 entries make two turns
    // and leave 2. Both loops write the same layout.
    for (; i + 4 <= count; i += 4)
    {
        RbrWriteVertex(dst + 0 * 20, entries[i + 0], RbrFadeW(entries[i + 0]));
        RbrWriteVertex(dst + 1 * 20, entries[i + 1], RbrFadeW(entries[i + 1]));
        RbrWriteVertex(dst + 2 * 20, entries[i + 2], RbrFadeW(entries[i + 2]));
        RbrWriteVertex(dst + 3 * 20, entries[i + 3], RbrFadeW(entries[i + 3]));
        dst += 80;
    }
    for (; i < count; ++i, dst += 20)
        RbrWriteVertex(dst, entries[i], RbrFadeW(entries[i]));
    return count * slCityScapeInstanceVertexSize;
}

uint32_t slCityScapeImpostor_FillLitVertices(uint32_t count, const slCityScapeRenderBinEntry* entries, void* out,
                                             uint32_t firstVertex, int32_t lightCount, const float* lights)
{
    uint8_t* dst = static_cast<uint8_t*>(out) + size_t(firstVertex) * slCityScapeLitInstanceVertexSize;
    for (uint32_t i = 0; i < count; ++i, dst += slCityScapeLitInstanceVertexSize)
    {
        RbrWriteVertex(dst, entries[i], RbrFadeW(entries[i]));
        RbrWriteLight(dst + 20, entries[i], lightCount, lights);
    }
    return count * slCityScapeLitInstanceVertexSize;
}

// Differs from the lit impostor fill only in w: condition 30 is written as 30.0 whatever the fade
// is.
uint32_t slCityScapeModelBin_FillLitVertices(uint32_t count, const slCityScapeRenderBinEntry* entries, void* out,
                                             uint32_t firstVertex, int32_t lightCount, const float* lights)
{
    uint8_t* dst = static_cast<uint8_t*>(out) + size_t(firstVertex) * slCityScapeLitInstanceVertexSize;
    for (uint32_t i = 0; i < count; ++i, dst += slCityScapeLitInstanceVertexSize)
    {
        RbrWriteVertex(dst, entries[i], float(entries[i].condition));
        RbrWriteLight(dst + 20, entries[i], lightCount, lights);
    }
    return count * slCityScapeLitInstanceVertexSize;
}

// The counters add up over all draws until slRenderStats_Reset is called.
void slRenderStats_AddInstances(uint32_t count) { s_rbr.statInstances += count; }
void slRenderStats_AddVertices(uint32_t count) { s_rbr.statVertices += count; }
uint32_t slRenderStats_GetInstances() { return s_rbr.statInstances; }
uint32_t slRenderStats_GetVertices() { return s_rbr.statVertices; }
void slRenderStats_Reset()
{
    s_rbr.statInstances = 0;
    s_rbr.statVertices = 0;
}
