// The fixed-block pool.
#include "Sound/SNV_MemoryPool.h"

#include <new>

namespace SNV
{
// The block size is rounded up to a multiple of 16 (20 becomes 32), so each block starts 16-byte
// aligned.
MemoryPool::MemoryPool(uint32_t blockSize, uint32_t capacity) : m_blockSize((blockSize + 15u) & ~15u), m_capacity(capacity)
{
    m_memory = static_cast<uint8_t*>(::operator new(size_t(m_blockSize) * capacity + 1, std::align_val_t(16), std::nothrow));
    m_free = new (std::nothrow) void*[capacity + 1];
    if (m_memory == nullptr || m_free == nullptr)
    {
        ::operator delete(m_memory, std::align_val_t(16));
        delete[] m_free;
        m_memory = nullptr;
        m_free = nullptr;
        // Zero capacity makes Allocate return null before it reads the null stack.
        m_capacity = 0;
        return;
    }
    // Popped from the top: the lowest address goes out first.
    for (uint32_t i = 0; i < capacity; ++i)
        m_free[i] = m_memory + size_t(capacity - 1 - i) * m_blockSize;
}

MemoryPool::~MemoryPool()
{
    if (m_memory != nullptr)
        ::operator delete(m_memory, std::align_val_t(16));
    delete[] m_free;
}

void* MemoryPool::Allocate()
{
    if (m_used >= m_capacity)
        return nullptr;
    // With capacity 4 and none used, this takes slot 3, then m_used becomes 1.
    return m_free[m_capacity - 1 - m_used++];
}

void MemoryPool::Free(void* block)
{
    if (block == nullptr || m_used == 0)
        return;
    // Indexes with the count before the decrement: capacity 4 with 1 used refills slot 3, which
    // the next Allocate reads.
    m_free[m_capacity - m_used--] = block;
}
}  // namespace SNV
