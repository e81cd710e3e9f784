#pragma once
// Helpers for the memory tests: the real pools (also in builds that route pool
// allocations to malloc), memory of the test's own, and pools over it that
// are destroyed after the test.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <vector>

#include "Memory/MEM_Memory.h"

// New pool allocations go to the pools while this exists.
class memTestRealPools
{
public:
    memTestRealPools() : m_previous(mem_GetRouteToMalloc()) { mem_SetRouteToMalloc(false); }
    ~memTestRealPools() { mem_SetRouteToMalloc(m_previous); }
    memTestRealPools(const memTestRealPools&) = delete;
    memTestRealPools& operator=(const memTestRealPools&) = delete;

private:
    bool m_previous;
};

// Memory straight from the system, outside every pool.
class memTestRegion
{
public:
    explicit memTestRegion(size_t size) : m_size(size)
    {
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_base = memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
    }
    ~memTestRegion()
    {
        if (m_base != nullptr)
            munmap(m_base, m_size);
    }
    memTestRegion(const memTestRegion&) = delete;
    memTestRegion& operator=(const memTestRegion&) = delete;

    char* Base() const { return m_base; }
    size_t Size() const { return m_size; }

private:
    char* m_base;
    size_t m_size;
};

// A test whose pools are destroyed (newest first) when it ends.
class memPoolTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto it = m_pools.rbegin(); it != m_pools.rend(); ++it)
        {
            if (mem_IsPoolInUse(*it))
                mem_DestroyPool(*it);
        }
        m_pools.clear();
        for (memTestRegion* region : m_regions)
            delete region;
        m_regions.clear();
    }

    char* NewRegion(size_t size)
    {
        m_regions.push_back(new memTestRegion(size));
        return m_regions.back()->Base();
    }

    // An allocator-space pool over fresh memory.
    int32_t MakeSpacePool(const char* name, size_t size, int32_t parent = -1)
    {
        const int32_t index = mem_CreateDlmallocPool(name, NewRegion(size), size, parent);
        EXPECT_GE(index, 0);
        m_pools.push_back(index);
        return index;
    }
    // A pool record without an allocator (for address questions).
    int32_t MakeBarePool(const char* name, uintptr_t base, size_t size)
    {
        const int32_t index = mem_CreatePool(name, reinterpret_cast<void*>(base), size, memPoolKind_System, -1);
        EXPECT_GE(index, 0);
        m_pools.push_back(index);
        return index;
    }
    void Track(int32_t index) { m_pools.push_back(index); }

    memTestRealPools m_realPools;
    std::vector<int32_t> m_pools;
    std::vector<memTestRegion*> m_regions;
};

inline bool memTest_Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Index of the first line holding text, or -1.
inline int memTest_Find(const std::vector<std::string>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].find(text) != std::string::npos)
            return int(i);
    }
    return -1;
}
