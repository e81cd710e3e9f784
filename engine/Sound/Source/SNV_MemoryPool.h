#pragma once
// A fixed-block pool: one memory block cut into equal blocks, handed out from a stack of free
// addresses (the last freed is the first reused).

#include <cstddef>
#include <cstdint>

namespace SNV
{
class MemoryPool
{
public:
    MemoryPool(uint32_t blockSize, uint32_t capacity);
    virtual ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // False when the memory could not be had.
    bool IsValid() const { return m_memory != nullptr; }
    void* Allocate();
    // Callers only free what they took.
    void Free(void* block);
    bool IsFull() const { return m_used == m_capacity; }
    uint32_t GetUsed() const { return m_used; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetBlockSize() const { return m_blockSize; }

private:
    uint32_t m_blockSize;
    uint32_t m_capacity;
    uint8_t* m_memory = nullptr;
    void** m_free = nullptr;
    uint32_t m_used = 0;
};
}  // namespace SNV
