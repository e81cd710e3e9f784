#pragma once
// The kit's memory manager: every kit allocation goes through it. Each block carries, in a
// 16-byte header, the free function in force when it was made, so that it is always freed by
// the allocator that made it even when the host changes the hooks in between.

#include <cstddef>
#include <cstdint>
#include <new>

namespace Ostrel
{
class MutexPrimitive;
class WaterMark;

typedef void* (*AllocateHook)(size_t size);
typedef void (*FreeHook)(void* block);

class MemoryManager;

// Base of every kit class: its allocations go through the default memory manager. The
// operators return null on failure (they are noexcept), so a failed new constructs nothing.
class RootObject
{
public:
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t size, const char* sourceFile, int line) noexcept;
    static void* operator new[](size_t size) noexcept;
    static void* operator new[](size_t size, const char* sourceFile, int line) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
    static void operator delete(void* block, const char*, int) noexcept;
    static void operator delete[](void* block, const char*, int) noexcept;
    static void operator delete(void*, void*) noexcept {}
};

class MemoryManager : public RootObject
{
public:
    explicit MemoryManager(const char* name);
    virtual ~MemoryManager();
    virtual void Lock();
    virtual void Unlock();

    const char* GetName() const { return m_name; }
    uint32_t GetAllocated() const { return m_allocated; }
    WaterMark* GetWaterMark() const { return m_bytes; }
    void AddAllocated(uint32_t bytes);
    void SubAllocated(uint32_t bytes);

    // The default manager, made on the first call; null once it has been destroyed.
    static MemoryManager* GetDefault();
    static void DestroyDefault();

    // Blocks. The source file, line and category are accepted and not used.
    static void* Allocate(MemoryManager* manager, size_t size, const char* sourceFile = nullptr, int line = 0,
                          int category = 0);
    static void Free(MemoryManager* manager, void* block);
    static void SetHooks(AllocateHook allocate, FreeHook free);
    static void* RawAllocate(size_t size);
    static void RawFree(FreeHook free, void* block);
    static size_t GetHeaderSize();

    // Counted blocks: zero-filled, with their 32-bit length just before the data.
    static void* AllocateCounted(uint32_t length);
    static void* AllocateCountedArray(uint32_t count, uint32_t elementSize);
    static void FreeCounted(void* block);
    static void* ReallocateCounted(void* block, uint32_t length);
    static uint32_t GetCountedLength(const void* block);

private:
    const char* m_name;
    uint32_t m_allocated = 0;
    WaterMark* m_bytes = nullptr;
    MutexPrimitive* m_lock = nullptr;
};

// Allocation through the default manager, for kit code and containers.
inline void* KitAllocate(size_t size)
{
    return MemoryManager::Allocate(MemoryManager::GetDefault(), size);
}
inline void KitFree(void* block)
{
    MemoryManager::Free(MemoryManager::GetDefault(), block);
}

// A standard-library allocator over the kit memory manager (the kit's containers use it).
template <class T>
struct KitAllocator
{
    typedef T value_type;
    KitAllocator() noexcept = default;
    template <class U>
    KitAllocator(const KitAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        void* block = KitAllocate(count * sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { KitFree(block); }
    template <class U>
    bool operator==(const KitAllocator<U>&) const noexcept
    {
        return true;
    }
};
}  // namespace Ostrel
