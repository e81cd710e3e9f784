#pragma once
// An entity list of a mission: the entity ids a placement lists under its placement id, which
// scripts and priorities name the list by.

#include <cstdint>

class aiEntityList
{
public:
    // Members from a ","-separated text of entity ids; a -1 member is kept and logged.
    aiEntityList(int32_t listId, const char* members);
    ~aiEntityList();

    int32_t GetId() const { return m_id; }
    uint32_t GetCount() const { return m_count; }
    // -1 out of range.
    int32_t GetMember(uint32_t index) const { return index < m_count ? m_members[index] : -1; }
    bool Contains(int32_t entityId) const;

private:
    aiEntityList(const aiEntityList&) = delete;
    aiEntityList& operator=(const aiEntityList&) = delete;

    int32_t m_id;
    uint32_t m_count = 0;
    int32_t* m_members = nullptr;
};
