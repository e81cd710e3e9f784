#pragma once
// The entity properties of a mission: one entry per distinct (swarm actor, physics properties)
// pair of its entity placements. The entity code builds its per-entity records from these.

#include <cstdint>

class aiEntityPropertiesTable
{
public:
    struct Entry
    {
        int32_t actorId;
        int32_t physicsPropertiesIndex;
    };

    explicit aiEntityPropertiesTable(int32_t capacity);
    ~aiEntityPropertiesTable();

    // The entry of the pair, added when new; -1 (logged) when the table is full.
    int32_t Add(int32_t actorId, int32_t physicsPropertiesIndex);

    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetCount() const { return m_count; }
    // Null out of range.
    const Entry* GetEntry(int32_t index) const;

private:
    aiEntityPropertiesTable(const aiEntityPropertiesTable&) = delete;
    aiEntityPropertiesTable& operator=(const aiEntityPropertiesTable&) = delete;

    Entry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};
