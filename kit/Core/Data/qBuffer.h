#pragma once
// A byte array with free room (headroom) in front of its data, so that a transport layer can put
// its header before a payload without moving it. Grows in multiples of half its old capacity.

#include <cstdint>

#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class qBuffer : public RefCountedObject
{
public:
    static constexpr uint32_t DefaultCapacity = 1024;

    // A capacity of 0 means 1024; the headroom is kept within the capacity.
    explicit qBuffer(uint32_t capacity = 0, uint32_t headroom = 0);
    ~qBuffer() override;
    // Storage of the other's capacity, no headroom, the other's data.
    static qBuffer* qBuffer_Copy(const qBuffer& other);

    uint8_t* GetData() { return m_begin; }
    const uint8_t* GetData() const { return m_begin; }
    uint32_t GetSize() const { return uint32_t(m_end - m_begin); }
    uint32_t GetCapacity() const { return uint32_t(m_storageEnd - m_storage); }
    uint32_t GetHeadroom() const { return m_headroom; }
    // Room in front of the data.
    uint32_t GetFrontRoom() const { return uint32_t(m_begin - m_storage); }

    // False only when the storage cannot grow (nothing changes).
    bool Append(const void* source, uint32_t count);
    bool Prepend(const void* source, uint32_t count);
    void Assign(const qBuffer& other);
    void Clear() { m_begin = m_end = m_storage + m_headroom; }
    // Copies the first count data bytes (at most the size) out; the number copied.
    uint32_t CopyTo(void* destination, uint32_t count) const;
    // Removes data bytes [first, last) (offsets into the data, kept within it).
    void Erase(uint32_t first, uint32_t last);
    bool IsEqual(const uint8_t* bytes, uint32_t count) const;

private:
    // New storage of at least m bytes (a multiple of half the old capacity), with the block to
    // prepend first and the old data after it.
    bool Grow(uint64_t m, const void* prepend, uint32_t prependCount);

    uint8_t* m_storage = nullptr;
    uint8_t* m_begin = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_storageEnd = nullptr;
    uint32_t m_headroom = 0;
};
}  // namespace Ostrel
