/*
 * Keeps a fixed-capacity list of distinct actor and physics pairs, found by linear search. Entries
 * are never removed, moved or reallocated, so an index from Add and a pointer from GetEntry hold
 * for the table's lifetime.
 */
#include "AI/World/AI_EntityPropertiesTable.h"

#include "Tracing/CR_Log.h"

aiEntityPropertiesTable::aiEntityPropertiesTable(int32_t capacity)
{
    // Zero or a negative capacity allocates nothing and leaves m_capacity at 0, so the first Add
    // fails.
    if (capacity > 0)
        m_entries = new Entry[size_t(capacity)];
    m_capacity = m_entries != nullptr ? capacity : 0;
}

aiEntityPropertiesTable::~aiEntityPropertiesTable()
{
    delete[] m_entries;
}

int32_t aiEntityPropertiesTable::Add(int32_t actorId, int32_t physicsPropertiesIndex)
{
    // Searching before the capacity check lets a full table still return the index of a known
    // pair.
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_entries[i].actorId == actorId && m_entries[i].physicsPropertiesIndex == physicsPropertiesIndex)
            return i;
    }
    if (m_count >= m_capacity)
    {
        crLog_Error("aiEntityPropertiesTable: no room for actor %d with physics properties %d (%d entries)\n", actorId,
                    physicsPropertiesIndex, m_capacity);
        return -1;
    }
    m_entries[m_count] = {actorId, physicsPropertiesIndex};
    return m_count++;
}

const aiEntityPropertiesTable::Entry* aiEntityPropertiesTable::GetEntry(int32_t index) const
{
    return index >= 0 && index < m_count ? &m_entries[index] : nullptr;
}
