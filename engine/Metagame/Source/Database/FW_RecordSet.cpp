/*
 * Keeps record items in insertion order on a doubly linked list, drawing a pool linker for an
 * append and handing the linkers back on clearing; when no linker can be had, the item is dropped
 * and the list stays unchanged.
 */
#include "Database/FW_RecordSet.h"

#include "Tracing/CR_Log.h"

void fwRecordSet::PushBack(const fwRecordItem& item)
{
    fwRecordSetLinker* linker = m_pool != nullptr ? m_pool->Allocate() : nullptr;
    if (linker == nullptr)
    {
        crLog_Info("(crLinkedList::push_back)Warning! Cannot create any more linkers.\n");
        return;
    }
    linker->m_item = item;
    linker->m_next = nullptr;
    linker->m_previous = m_last;
    linker->m_inUse = 1;
    if (m_last != nullptr)
        m_last->m_next = linker;
    else
        m_first = linker;
    m_last = linker;
}

void fwRecordSet::Clear()
{
    while (m_first != nullptr)
    {
        // Read the successor first, because a linker handed back no longer belongs to this set.
        fwRecordSetLinker* next = m_first->m_next;
        if (m_pool != nullptr)
            m_pool->Free(m_first);
        m_first = next;
    }
    m_last = nullptr;
}

uint32_t fwRecordSet::GetCount() const
{
    uint32_t count = 0;
    for (const fwRecordSetLinker* linker = m_first; linker != nullptr; linker = linker->m_next)
        ++count;
    return count;
}
