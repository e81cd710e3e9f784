// The mixer's block allocator: first fit over an address-ordered free list inside the block
// given by Memory_Initialize, with neighbouring free pieces merged on free.
#include <cstring>
#include <mutex>

#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
namespace
{
// Piece sizes are multiples of this, and a piece's payload begins this many bytes after its
// header. It must stay a power of two, because the rounding uses it as a bit mask.
constexpr size_t k_blockAlign = 16;

struct BlockPiece
{
    size_t size;        // bytes of the piece, header included
    BlockPiece* next;   // next free piece (free pieces only)
};
// The payload starts k_blockAlign bytes past the header, so a larger header would run into the
// caller's data.
static_assert(sizeof(BlockPiece) <= k_blockAlign);

// Shared state of the allocator. A null base means no block is attached: Block_Alloc then returns
// null and Block_Free ignores its argument.
struct BlockHeap
{
    std::mutex mutex;
    uint8_t* base = nullptr;
    size_t size = 0;
    BlockPiece* freeList = nullptr;
    // Counts whole pieces, with header and rounding slack, so it exceeds the sum of the requested
    // bytes.
    size_t current = 0;
    size_t peak = 0;
};

BlockHeap& mixerHeap()
{
    static BlockHeap heap;
    return heap;
}

// Rounds up to a multiple of 16: 20 becomes 35, and masking the low four bits gives 32.
size_t mixerRoundUp(size_t value)
{
    return (value + k_blockAlign - 1) & ~(k_blockAlign - 1);
}
}  // namespace

Result Memory_Initialize(void* block, uint32_t size, uint32_t)
{
    BlockHeap& heap = mixerHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    // A new block is refused while objects live in the current one; letting go of the block
    // (null) always detaches it, and what is freed later outside any block is ignored.
    const bool live = heap.current != 0;
    if (live && block != nullptr)
        return Result::Initialized;
    heap.current = 0;
    heap.base = nullptr;
    heap.size = 0;
    heap.freeList = nullptr;
    heap.peak = 0;
    if (block == nullptr || size == 0)
        return live ? Result::Initialized : Result::Ok;
    // The start rounds up and the end rounds down, so only whole units inside the block are used.
    // A block at 0x1008 of 100 bytes gives 0x1010 to 0x1060, that is 80 bytes.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + k_blockAlign - 1) & ~(k_blockAlign - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(k_blockAlign - 1);
    // There must be room for more than one header. On refusal no heap is attached, since the
    // fields were cleared above.
    if (end <= start + k_blockAlign)
        return Result::InvalidParam;
    heap.base = reinterpret_cast<uint8_t*>(start);
    heap.size = end - start;
    heap.freeList = reinterpret_cast<BlockPiece*>(heap.base);
    heap.freeList->size = heap.size;
    heap.freeList->next = nullptr;
    return Result::Ok;
}

Result Memory_GetStats(int32_t* currentBytes, int32_t* peakBytes)
{
    BlockHeap& heap = mixerHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    if (currentBytes != nullptr)
        *currentBytes = int32_t(heap.current);
    if (peakBytes != nullptr)
        *peakBytes = int32_t(heap.peak);
    return Result::Ok;
}

void* Block_Alloc(size_t bytes)
{
    BlockHeap& heap = mixerHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    // The size test comes before rounding, so a huge request cannot wrap round to a small one.
    if (heap.base == nullptr || bytes > heap.size)
        return nullptr;
    const size_t need = mixerRoundUp(bytes) + k_blockAlign;
    // link addresses the pointer that leads to the current piece, so the list head and a middle
    // piece are replaced in the same way.
    BlockPiece** link = &heap.freeList;
    for (BlockPiece* piece = heap.freeList; piece != nullptr; link = &piece->next, piece = piece->next)
    {
        if (piece->size < need)
            continue;
        // Split only if the rest can hold a header and one more unit. With need 128, a piece of
        // 160 leaves 32 and is split; one of 144 is handed out whole and counts as 144.
        if (piece->size - need >= 2 * k_blockAlign)
        {
            BlockPiece* rest = reinterpret_cast<BlockPiece*>(reinterpret_cast<uint8_t*>(piece) + need);
            rest->size = piece->size - need;
            rest->next = piece->next;
            *link = rest;
            piece->size = need;
        }
        else
        {
            *link = piece->next;
        }
        heap.current += piece->size;
        if (heap.current > heap.peak)
            heap.peak = heap.current;
        uint8_t* memory = reinterpret_cast<uint8_t*>(piece) + k_blockAlign;
        std::memset(memory, 0, piece->size - k_blockAlign);
        return memory;
    }
    return nullptr;
}

void Block_Free(void* memory)
{
    if (memory == nullptr)
        return;
    BlockHeap& heap = mixerHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    uint8_t* const address = static_cast<uint8_t*>(memory);
    if (heap.base == nullptr || address < heap.base + k_blockAlign || address >= heap.base + heap.size)
        return;
    BlockPiece* piece = reinterpret_cast<BlockPiece*>(address - k_blockAlign);
    // Must come before merging, which changes the size that Block_Alloc added to the count.
    heap.current -= piece->size;
    // Insert in address order, merging with the neighbours.
    BlockPiece* before = nullptr;
    BlockPiece* after = heap.freeList;
    while (after != nullptr && after < piece)
    {
        before = after;
        after = after->next;
    }
    piece->next = after;
    if (after != nullptr && reinterpret_cast<uint8_t*>(piece) + piece->size == reinterpret_cast<uint8_t*>(after))
    {
        piece->size += after->size;
        piece->next = after->next;
    }
    // piece may already include the piece after it here, so a free gap between two free neighbours
    // ends up as one. Sizes 64, 32 and 128 first give 160, then 224.
    if (before != nullptr && reinterpret_cast<uint8_t*>(before) + before->size == reinterpret_cast<uint8_t*>(piece))
    {
        before->size += piece->size;
        before->next = piece->next;
    }
    else if (before != nullptr)
    {
        before->next = piece;
    }
    else
    {
        heap.freeList = piece;
    }
}
}  // namespace SNV::Mixer
