/*
 * Implements the element stores, the descriptors that point into them and the run lists that
 * select their elements. A descriptor borrows the store's memory, and for a dfBuffer also its lock
 * counter, so the store must outlive every use of the descriptor.
 */
#include "systemsproxy/DataFlow/DF_Store.h"

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

#include <cstring>

// Whether memory was passed decides ownership for the object's whole life.
dfStore::dfStore(uint32_t count, uint32_t stride, void* memory)
    : m_count(count), m_stride(stride), m_data(static_cast<uint8_t*>(memory)), m_wrapsMemory(memory != nullptr)
{
    if (memory == nullptr)
    {
        // A count of 5 gets room for 8 elements, but m_count stays 5, so the extra ones remain out
        // of range for GetObject.
        const size_t rounded = ((size_t(count) + 3) / 4) * 4;
        m_data = static_cast<uint8_t*>(mem_AllocateAligned(rounded * stride, 0));
        if (m_data == nullptr && rounded * stride != 0)
        {
            crLog_Error("dfStore - could not allocate %zu bytes\n", rounded * stride);
            // A zero count makes later element access report an overrun instead of using the null
            // data.
            m_count = 0;
        }
    }
}

dfStore::~dfStore()
{
    if (!m_wrapsMemory)
        mem_Free(m_data);
}

void dfStore::ReportOverrun(uint32_t index) const
{
    crLog_Fatal("dfStore overrun objectIndex=%d, m_count=%d\n", int(index), int(m_count));
}

void* dfStore::GetObject(uint32_t index) const
{
    if (index >= m_count)
        ReportOverrun(index);
    return m_data + size_t(index) * m_stride;
}

dfStoreDescriptor dfStore::GetDescriptor(uint32_t access) const
{
    // An empty store is fatal to describe; an input without a store takes
    // dfStoreDescriptor_Unbound instead.
    if (m_count == 0)
        ReportOverrun(0);
    dfStoreDescriptor descriptor = {m_data, nullptr, m_stride, m_count, access, 0};
    return descriptor;
}

// Hides the base method and is not virtual, so the lock test applies only to calls made through
// the dfBuffer type.
void* dfBuffer::GetObject(uint32_t index) const
{
    if (m_lockCount != 0)
        crLog_Fatal("dfBuffer is locked, how???\n");
    return dfStore::GetObject(index);
}

dfStoreDescriptor dfBuffer::GetDescriptor(uint32_t access) const
{
    dfStoreDescriptor descriptor = dfStore::GetDescriptor(access);
    descriptor.lockCount = &m_lockCount;
    return descriptor;
}

dfStoreDescriptor dfStoreDescriptor_Unbound(uint32_t access)
{
    dfStoreDescriptor descriptor = {nullptr, nullptr, 0, 0, access, 0};
    return descriptor;
}

dfRunList* dfRunList_Create(uint32_t length, uint8_t runLength, bool process)
{
    const uint32_t size = dfRunList_GetSize(length);
    dfRunList* list = static_cast<dfRunList*>(mem_AllocateAligned(size, 4));
    if (list == nullptr)
    {
        crLog_Error("dfRunList_Create - could not allocate %u bytes\n", size);
        return nullptr;
    }
    // Clears the padding, which the fill below does not reach.
    std::memset(list, 0, size);
    list->length = length;
    // A run length of 3 with process set gives 0x83; lengths above 127 lose their high bit, so 130
    // becomes 2.
    std::memset(list->Bytes(), (runLength & dfRunList_LengthMask) | (process ? dfRunList_ProcessBit : 0), length);
    return list;
}

void dfRunList_Free(dfRunList* list)
{
    if (list != nullptr)
        mem_Free(list);
}

uint32_t dfRunList_GetRunLengthOrOne(const dfRunList* list, uint32_t elementCount, uint32_t index)
{
    // Tested before the list, so no elements gives 0 even when there is no list.
    if (elementCount == 0)
        return 0;
    if (list == nullptr)
        return 1;
    return dfRunList_GetRunLength(list, index);
}
