#include "kit/Core/Data/qBuffer.h"

#include <cstring>

namespace Ostrel
{
namespace
{
uint8_t* QBufferAllocate(uint64_t capacity)
{
    if (capacity == 0 || capacity > 0xFFFFFFFFull)
        return nullptr;
    return static_cast<uint8_t*>(MemoryManager::Allocate(MemoryManager::GetDefault(), size_t(capacity), "qBuffer", 0));
}
}  // namespace

qBuffer::qBuffer(uint32_t capacity, uint32_t headroom)
{
    if (capacity == 0)
        capacity = DefaultCapacity;
    m_storage = QBufferAllocate(capacity);
    if (m_storage == nullptr)
        capacity = 0;
    m_headroom = headroom < capacity ? headroom : capacity;
    m_storageEnd = m_storage + capacity;
    m_begin = m_end = m_storage + m_headroom;
}

qBuffer::~qBuffer()
{
    KitFree(m_storage);
}

qBuffer* qBuffer::qBuffer_Copy(const qBuffer& other)
{
    qBuffer* copy = new ("qBuffer", 0) qBuffer(other.GetCapacity(), 0);
    if (copy != nullptr)
        copy->Append(other.m_begin, other.GetSize());
    return copy;
}

bool qBuffer::Grow(uint64_t m, const void* prepend, uint32_t prependCount)
{
    // The smallest multiple of half the old capacity above m (a capacity of 1 steps by one).
    uint64_t half = GetCapacity() / 2;
    if (half == 0)
        half = 1;
    // The data moves back to the headroom, so that much room is needed at least.
    const uint64_t needed = uint64_t(m_headroom) + prependCount + GetSize();
    if (m < needed)
        m = needed;
    const uint64_t capacity = half * (m / half + 1);
    uint8_t* storage = QBufferAllocate(capacity);
    if (storage == nullptr)
        return false;
    const uint32_t headroom = m_headroom;
    uint8_t* end = storage + headroom;
    if (prependCount > 0)
    {
        memcpy(end, prepend, prependCount);
        end += prependCount;
    }
    const uint32_t size = GetSize();
    if (size > 0)
        memcpy(end, m_begin, size);
    end += size;
    KitFree(m_storage);
    m_storage = storage;
    m_storageEnd = storage + capacity;
    m_headroom = headroom;
    m_begin = storage + headroom;
    m_end = end;
    return true;
}

bool qBuffer::Append(const void* source, uint32_t count)
{
    if (count == 0)
        return true;
    if (uint64_t(m_storageEnd - m_end) < count)
    {
        // A source inside this buffer survives the move.
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        const bool inside = bytes >= m_storage && bytes < m_storageEnd;
        const size_t offset = inside ? size_t(bytes - m_begin) : 0;
        if (!Grow(uint64_t(m_end - m_storage) + count, nullptr, 0))
            return false;
        if (inside)
            source = m_begin + offset;
    }
    memmove(m_end, source, count);
    m_end += count;
    return true;
}

bool qBuffer::Prepend(const void* source, uint32_t count)
{
    if (count == 0)
        return true;
    if (uint64_t(m_begin - m_storage) >= count)
    {
        m_begin -= count;
        memmove(m_begin, source, count);
        return true;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    if (bytes >= m_storage && bytes < m_storageEnd)
    {
        // Prepending bytes of this buffer: copy them out first.
        uint8_t* scratch = QBufferAllocate(count);
        if (scratch == nullptr)
            return false;
        memcpy(scratch, bytes, count);
        const bool grown = Grow(uint64_t(m_end - m_storage) + count, scratch, count);
        KitFree(scratch);
        return grown;
    }
    return Grow(uint64_t(m_end - m_storage) + count, source, count);
}

void qBuffer::Assign(const qBuffer& other)
{
    if (&other == this)
        return;
    Clear();
    Append(other.m_begin, other.GetSize());
}

uint32_t qBuffer::CopyTo(void* destination, uint32_t count) const
{
    if (count > GetSize())
        count = GetSize();
    if (count > 0)
        memcpy(destination, m_begin, count);
    return count;
}

void qBuffer::Erase(uint32_t first, uint32_t last)
{
    const uint32_t size = GetSize();
    if (last > size)
        last = size;
    if (first >= last)
        return;
    if (first == 0)
    {
        m_begin += last;
        return;
    }
    memmove(m_begin + first, m_begin + last, size - last);
    m_end -= last - first;
}

bool qBuffer::IsEqual(const uint8_t* bytes, uint32_t count) const
{
    return count == GetSize() && (count == 0 || memcmp(m_begin, bytes, count) == 0);
}
}  // namespace Ostrel
