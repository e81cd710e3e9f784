#pragma once
// A standard-library allocator bound to one memory pool: the pool current on
// the constructing thread (or the one given). It allocates in that pool and
// makes it current while it constructs and destroys elements, so that what an
// element allocates lands in the same pool. Copies keep the source's pool.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "Memory/MEM_PoolTable.h"

// Reports a failed allocation of an allocator (fatal).
void memPoolSTLAllocator_ReportFailure(int32_t pool, size_t bytes);

template <class T>
class memPoolSTLAllocator
{
public:
    typedef T value_type;
    typedef std::true_type is_always_equal;  // blocks go back to their pool by address

    memPoolSTLAllocator() : m_pool(mem_GetCurrentPool()) {}
    explicit memPoolSTLAllocator(int32_t pool) : m_pool(pool) {}
    template <class U>
    memPoolSTLAllocator(const memPoolSTLAllocator<U>& other) : m_pool(other.GetPool())
    {
    }

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        void* block = mem_AllocateFromPool(m_pool, bytes, alignof(T) > 16 ? alignof(T) : 0);
        if (block == nullptr)
            memPoolSTLAllocator_ReportFailure(m_pool, bytes);
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { mem_Free(block); }

    // Trivial constructions and destructions allocate nothing: the pool is made current only
    // for the others.
    template <class U, class... Arguments>
    void construct(U* object, Arguments&&... arguments)
    {
        if constexpr (std::is_trivially_constructible_v<U, Arguments&&...>)
            ::new (static_cast<void*>(object)) U(std::forward<Arguments>(arguments)...);
        else
        {
            mem_PushPool(m_pool);
            ::new (static_cast<void*>(object)) U(std::forward<Arguments>(arguments)...);
            mem_PopPool();
        }
    }
    template <class U>
    void destroy(U* object)
    {
        if constexpr (!std::is_trivially_destructible_v<U>)
        {
            mem_PushPool(m_pool);
            object->~U();
            mem_PopPool();
        }
    }

    int32_t GetPool() const { return m_pool; }

    template <class U>
    bool operator==(const memPoolSTLAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const memPoolSTLAllocator<U>&) const
    {
        return false;
    }

private:
    int32_t m_pool;
};
