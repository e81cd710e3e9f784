/*
 * Allocate gets memory from the hook, or malloc when none is set, and puts a header in front that
 * Free steps back to. Counted blocks are built on top of that, with a second header holding their
 * length. The RootObject operators send class allocations down the same path. Allocate and Free
 * ignore the manager they are given, so they work while GetDefault returns null, and they touch
 * neither the manager's lock nor its byte counts.
 */
#include "kit/Core/MemoryManager.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Diagnostics/WaterMark.h"

namespace Ostrel
{
namespace
{
// The block header: the free function and padding that keeps the caller's bytes aligned
// like malloc's.
struct MemoryBlockHeader
{
    FreeHook free;
    uint64_t padding;
};
static_assert(sizeof(MemoryBlockHeader) == 16);
// Just the last 4 of these 16 bytes hold the length; the others keep the data as aligned as the
// block itself.
constexpr size_t kMemoryCountedHeader = 16;

constinit std::atomic<AllocateHook> s_allocateHook{nullptr};
constinit std::atomic<FreeHook> s_freeHook{nullptr};
constinit MemoryManager* s_defaultManager = nullptr;
// Stays true after DestroyDefault, so a destroyed default manager is not made again.
constinit bool s_defaultCreated = false;
}  // namespace

void* RootObject::operator new(size_t size) noexcept
{
    // GetDefault runs first, so the first kit allocation also brings the default manager into
    // being.
    return MemoryManager::Allocate(MemoryManager::GetDefault(), size);
}

void* RootObject::operator new(size_t size, const char*, int) noexcept
{
    return MemoryManager::Allocate(MemoryManager::GetDefault(), size);
}

void* RootObject::operator new[](size_t size) noexcept
{
    return MemoryManager::Allocate(MemoryManager::GetDefault(), size);
}

void* RootObject::operator new[](size_t size, const char*, int) noexcept
{
    return MemoryManager::Allocate(MemoryManager::GetDefault(), size);
}

void RootObject::operator delete(void* block) noexcept
{
    MemoryManager::Free(MemoryManager::GetDefault(), block);
}

void RootObject::operator delete[](void* block) noexcept
{
    MemoryManager::Free(MemoryManager::GetDefault(), block);
}

// This form matches the new that takes a file and line; the language calls it when a constructor
// throws after that new.
void RootObject::operator delete(void* block, const char*, int) noexcept
{
    MemoryManager::Free(MemoryManager::GetDefault(), block);
}

void RootObject::operator delete[](void* block, const char*, int) noexcept
{
    MemoryManager::Free(MemoryManager::GetDefault(), block);
}

MemoryManager::MemoryManager(const char* name) : m_name(name)
{
    m_bytes = new ("MemoryManager", 125) WaterMark(name, true, 60000);
    m_lock = new ("MemoryManager", 123) MutexPrimitive();
}

MemoryManager::~MemoryManager()
{
    delete m_lock;
    delete m_bytes;
}

void MemoryManager::Lock()
{
    // The lock is null if its allocation failed or DestroyDefault has already deleted it; entering
    // is then skipped.
    if (m_lock != nullptr)
        m_lock->Enter();
}

void MemoryManager::Unlock()
{
    if (m_lock != nullptr)
        m_lock->Leave();
}

void MemoryManager::AddAllocated(uint32_t bytes)
{
    m_allocated += bytes;
    if (m_bytes != nullptr)
        m_bytes->Add(bytes);
}

void MemoryManager::SubAllocated(uint32_t bytes)
{
    m_allocated -= bytes;
    if (m_bytes != nullptr)
        m_bytes->Subtract(bytes);
}

MemoryManager* MemoryManager::GetDefault()
{
    if (s_defaultManager != nullptr)
        return s_defaultManager;
    // Reached while the manager is being built, because its own operator new calls back here, and
    // again after destruction. Without this test the first case would recurse without end.
    if (s_defaultCreated)
        return nullptr;
    // The manager's own storage, lock and watermark are allocated while this returns null.
    s_defaultCreated = true;
    s_defaultManager = new ("MemoryManager", 356) MemoryManager("Default memory manager");
    return s_defaultManager;
}

void MemoryManager::DestroyDefault()
{
    MemoryManager* manager = s_defaultManager;
    if (manager != nullptr)
    {
        // The members go while the manager is still registered as the default. Setting them to
        // null keeps the destructor from deleting them a second time.
        delete manager->m_lock;
        manager->m_lock = nullptr;
        delete manager->m_bytes;
        manager->m_bytes = nullptr;
        delete manager;
    }
    s_defaultManager = nullptr;
}

// The manager's lock is not taken around the header write or the free call: the block is the
// caller's alone, and both hooks are read once, together, before the block is made, so that the
// recorded free function is the one that belongs with the allocator that made the block.
void* MemoryManager::Allocate(MemoryManager*, size_t size, const char*, int, int)
{
    // Rounding adds up to 7 bytes and the header 16; without this limit the total could wrap to a
    // small number and yield a block that is too short.
    if (size > ~size_t(0) - 2 * sizeof(MemoryBlockHeader))
        return nullptr;
    const AllocateHook allocate = s_allocateHook.load(std::memory_order_acquire);
    const FreeHook free = s_freeHook.load(std::memory_order_acquire);
    // A size of 13 rounds to 16 and gives a total of 32. Size 0 still gets a header, so it returns
    // a usable, non-null pointer.
    const size_t total = ((size + 7) & ~size_t(7)) + sizeof(MemoryBlockHeader);
    void* raw = allocate != nullptr ? allocate(total) : malloc(total);
    if (raw == nullptr)
        return nullptr;
    MemoryBlockHeader* header = static_cast<MemoryBlockHeader*>(raw);
    header->free = free;
    header->padding = 0;
    return header + 1;
}

void MemoryManager::Free(MemoryManager*, void* block)
{
    if (block == nullptr)
        return;
    MemoryBlockHeader* header = static_cast<MemoryBlockHeader*>(block) - 1;
    // A null function in the header means the block is released with the library's free.
    RawFree(header->free, header);
}

void MemoryManager::SetHooks(AllocateHook allocate, FreeHook free)
{
    // Blocks already handed out are unaffected, as Free reads their headers and not these hooks.
    // Null for both brings back malloc and free.
    s_allocateHook.store(allocate, std::memory_order_release);
    s_freeHook.store(free, std::memory_order_release);
}

// Raw blocks have no header, so they belong with RawFree and must not be passed to Free.
void* MemoryManager::RawAllocate(size_t size)
{
    const AllocateHook allocate = s_allocateHook.load(std::memory_order_acquire);
    return allocate != nullptr ? allocate(size) : malloc(size);
}

void MemoryManager::RawFree(FreeHook free, void* block)
{
    if (free != nullptr)
        free(block);
    else
        ::free(block);
}

size_t MemoryManager::GetHeaderSize()
{
    return sizeof(MemoryBlockHeader);
}

void* MemoryManager::AllocateCounted(uint32_t length)
{
    if (length == 0)
        return nullptr;
    // For length 100 this requests 116 bytes. The sum is made in size_t so that a length near the
    // 32-bit limit does not wrap on a 64-bit system.
    uint8_t* block = static_cast<uint8_t*>(KitAllocate(size_t(length) + kMemoryCountedHeader));
    if (block == nullptr)
        return nullptr;
    memset(block, 0, size_t(length) + kMemoryCountedHeader);
    uint8_t* data = block + kMemoryCountedHeader;
    // The length sits at offsets 12 to 15 of the block, directly before the data at 16.
    memcpy(data - sizeof(uint32_t), &length, sizeof(length));
    return data;
}

void* MemoryManager::AllocateCountedArray(uint32_t count, uint32_t elementSize)
{
    if (count == 0 || elementSize == 0)
        return nullptr;
    // Multiplied in 64 bits: 65536 elements of 65536 bytes make 4294967296, which is refused,
    // where 32-bit arithmetic would give 0.
    const uint64_t total = uint64_t(count) * elementSize;
    if (total > 0xffffffffu)
        return nullptr;
    return AllocateCounted(uint32_t(total));
}

void MemoryManager::FreeCounted(void* block)
{
    if (block == nullptr)
        return;
    // Steps back over the counted header; Free then steps back over its own.
    KitFree(static_cast<uint8_t*>(block) - kMemoryCountedHeader);
}

uint32_t MemoryManager::GetCountedLength(const void* block)
{
    if (block == nullptr)
        return 0;
    uint32_t length;
    memcpy(&length, static_cast<const uint8_t*>(block) - sizeof(uint32_t), sizeof(length));
    return length;
}

void* MemoryManager::ReallocateCounted(void* block, uint32_t length)
{
    if (length == 0)
        return nullptr;
    if (block == nullptr)
        return AllocateCounted(length);
    const uint32_t old = GetCountedLength(block);
    // A smaller request keeps the block and its recorded length, so GetCountedLength may report
    // more than was asked for.
    if (old >= length)
        return block;
    void* grown = AllocateCounted(length);
    if (grown != nullptr)
        memcpy(grown, block, old);
    // A failed growth frees the old block too, so the caller must drop the old pointer even when
    // the result is null. On success the bytes beyond the old length are zero.
    FreeCounted(block);
    return grown;
}
}  // namespace Ostrel
