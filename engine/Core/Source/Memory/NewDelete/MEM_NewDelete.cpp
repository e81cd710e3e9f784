// The program's global operator new and delete: every variant goes to the
// memory pools. Allocation failure answers null instead of throwing (the
// program is built with -fcheck-new, so null checks after new are kept).
#include <cstddef>
#include <new>

#include "Memory/MEM_PoolTable.h"

namespace
{
inline void* twAllocate(std::size_t size)
{
    // A new of zero bytes must still give a distinct address that can be deleted, so it asks for
    // one byte.
    return mem_Allocate(size != 0 ? size : 1);
}

inline void* twAllocateAligned(std::size_t size, std::align_val_t alignment)
{
    return mem_AllocateAligned(size != 0 ? size : 1, static_cast<std::size_t>(alignment));
}
}  // namespace

void* operator new(std::size_t size)
{
    return twAllocate(size);
}

void* operator new[](std::size_t size)
{
    return twAllocate(size);
}

// The same path as the plain form, which already answers null on failure.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return twAllocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return twAllocate(size);
}

// The compiler picks the aligned forms for types whose alignment exceeds what plain new
// guarantees.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return twAllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return twAllocateAligned(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return twAllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return twAllocateAligned(size, alignment);
}

void operator delete(void* address) noexcept
{
    mem_Free(address);
}

void operator delete[](void* address) noexcept
{
    mem_Free(address);
}

// The size the compiler passes is ignored; mem_Free works from the address alone.
void operator delete(void* address, std::size_t) noexcept
{
    mem_Free(address);
}

void operator delete[](void* address, std::size_t) noexcept
{
    mem_Free(address);
}

void operator delete(void* address, const std::nothrow_t&) noexcept
{
    mem_Free(address);
}

void operator delete[](void* address, const std::nothrow_t&) noexcept
{
    mem_Free(address);
}

// Aligned blocks go back through the same call as plain ones, so mem_Free has to accept addresses
// from both mem_Allocate and mem_AllocateAligned.
void operator delete(void* address, std::align_val_t) noexcept
{
    mem_Free(address);
}

void operator delete[](void* address, std::align_val_t) noexcept
{
    mem_Free(address);
}

void operator delete(void* address, std::size_t, std::align_val_t) noexcept
{
    mem_Free(address);
}

void operator delete[](void* address, std::size_t, std::align_val_t) noexcept
{
    mem_Free(address);
}

// A new expression calls the nothrow forms of delete itself when a constructor throws after the
// matching nothrow new; an ordinary delete expression doesn't reach them.
void operator delete(void* address, std::align_val_t, const std::nothrow_t&) noexcept
{
    mem_Free(address);
}

void operator delete[](void* address, std::align_val_t, const std::nothrow_t&) noexcept
{
    mem_Free(address);
}
