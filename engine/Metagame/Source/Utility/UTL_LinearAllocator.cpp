/*
 * Hands out blocks of one buffer by moving m_write forward atomically, and reads them back through
 * m_read. The write position moves before the caller has filled its block, so reading has to wait
 * until the writers are done. Just Allocate is built for several threads: resets, reads and the
 * reference list change plain members and need the buffer to themselves.
 */
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>

#include "GameFlow/FW_FlowNode.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

void utlLinearAllocator::Init(uint32_t capacity)
{
    // Releases the references and buffer of an earlier Init before they are replaced.
    ResetAndFree();
    m_buffer = static_cast<uint8_t*>(mem_AllocateAligned(capacity > 0 ? capacity : 1, 16));
    if (m_buffer == nullptr)
    {
        crLog_Error("utlLinearAllocator::Init - could not allocate %u bytes\n", capacity);
        capacity = 0;
    }
    m_capacity = capacity;
    m_referenceCount = 0;
    m_read = m_buffer;
    m_write.store(m_buffer, std::memory_order_release);
    m_overflowed.store(false, std::memory_order_release);
}

void* utlLinearAllocator::Allocate(uint32_t size)
{
    if (m_overflowed.load(std::memory_order_acquire))
        return nullptr;
    uint8_t* block = m_write.load(std::memory_order_relaxed);
    for (;;)
    {
        // With 64 bytes of capacity and 48 used, 16 bytes remain: a request for 16 passes, one for
        // 17 sets the overflow flag.
        if (block == nullptr || size > size_t(m_buffer + m_capacity - block))
        {
            // The write position stays where it is: reads never reach past the buffer.
            m_overflowed.store(true, std::memory_order_release);
            return nullptr;
        }
        // When another thread moved the position first, the failed exchange loads the new one into
        // block and the loop tests the room again. Two callers therefore never get the same bytes.
        if (m_write.compare_exchange_weak(block, block + size, std::memory_order_acq_rel, std::memory_order_relaxed))
            return block;
    }
}

void utlLinearAllocator::Reset()
{
    for (uint32_t i = 0; i < m_referenceCount; ++i)
    {
        m_references[i]->Release();
        m_references[i] = nullptr;
    }
    m_referenceCount = 0;
    m_read = m_buffer;
    m_write.store(m_buffer, std::memory_order_release);
    m_overflowed.store(false, std::memory_order_release);
}

void utlLinearAllocator::ResetAndFree()
{
    Reset();
    mem_Free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_read = nullptr;
    m_write.store(nullptr, std::memory_order_release);
}

void utlLinearAllocator::AddReference(fwReferencedObject* object)
{
    if (object == nullptr)
        return;
    // A reference that could not be recorded would never be released: refuse it.
    if (m_referenceCount >= kMaxReferences)
    {
        crLog_Warning("utlLinearAllocator::AddReference - already %u references; not kept\n", kMaxReferences);
        return;
    }
    object->AddReference();
    m_references[m_referenceCount++] = object;
}

void utlLinearAllocator::CopyReferences(const utlLinearAllocator& other)
{
    for (uint32_t i = 0; i < other.m_referenceCount; ++i)
        AddReference(other.m_references[i]);
}

uint32_t utlLinearAllocator::Peek(void* destination, uint32_t size) const
{
    const uint32_t unread = GetUnread();
    // Asking for 10 bytes with 4 unread copies 4; the return value tells the caller about the
    // shortfall.
    const uint32_t count = size < unread ? size : unread;
    if (count > 0)
        std::memcpy(destination, m_read, count);
    return count;
}

uint32_t utlLinearAllocator::Read(void* destination, uint32_t size)
{
    const uint32_t count = Peek(destination, size);
    m_read += count;
    return count;
}

void utlLinearAllocator::Skip(uint32_t size)
{
    const uint32_t unread = GetUnread();
    m_read += size < unread ? size : unread;
}
