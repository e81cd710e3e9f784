#pragma once
// An entity list of a mission: the entity ids a placement lists under its placement id, which
// scripts and priorities name the list by.

#include <cstdint>
#include <set>
#include <vector>

#include "Maths/MA_Vector.h"

class aiEntity;
class aiEntityManager;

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
    // Leaves out the members not in the set (in order); gives how many were left out.
    uint32_t KeepMembers(const std::set<int32_t>& ids);

private:
    aiEntityList(const aiEntityList&) = delete;
    aiEntityList& operator=(const aiEntityList&) = delete;

    int32_t m_id;
    uint32_t m_count = 0;
    int32_t* m_members = nullptr;
};

// A list at run time: its active members and where the living ones are.
class aiRuntimeEntityList
{
public:
    // Whether a member qualifies for a nearest-member query.
    typedef bool (*Predicate)(const aiEntity* member, void* user);
    // The box query's marker that accepts any member.
    static bool AnyMember(const aiEntity*, void*) { return true; }

    // An empty list or one with a -1 member is fatal.
    aiRuntimeEntityList(const aiEntityList& list, const aiEntityManager& manager);

    const aiEntityList& GetList() const { return m_list; }
    void RebuildActiveMembers();
    void UpdateBounds();
    void MarkDirty() { m_dirty = 1; }
    bool IsDirty() const { return m_dirty != 0; }
    const std::vector<aiEntity*>& GetActiveMembers() const { return m_active; }
    uint32_t GetLiveCount() const { return m_liveCount; }
    const maVector3D& GetCentre() const { return m_centre; }
    float GetRadius() const { return m_radius; }

    // -1 when no member qualifies; on equal distance the earlier member wins.
    int32_t FindNearestMember(const maVector3D& point, const aiEntity* exclude, Predicate predicate,
                              void* user = nullptr) const;
    // Members inside the box (bounds included) only.
    int32_t FindNearestMemberInBox(const maVector3D& point, const aiEntity* exclude, Predicate predicate,
                                   const maVector3D& boxMin, const maVector3D& boxMax, void* user = nullptr) const;
    bool IsRecentAttackerOfList(int32_t attackerId) const;
    bool IsRecentAttackerOfList(const aiEntity& attacker) const;

private:
    int32_t FindNearest(const maVector3D& point, const aiEntity* exclude, Predicate predicate, void* user,
                        const maVector3D* boxMin, const maVector3D* boxMax) const;

    const aiEntityList& m_list;
    const aiEntityManager& m_manager;
    maVector3D m_centre = maVector3D(0.0f, 0.0f, 0.0f);
    float m_radius = 0.0f;
    uint32_t m_liveCount = 0;
    uint8_t m_dirty = 0;
    std::vector<aiEntity*> m_active;
};

// Hooks of the knowledge and logic records the attacker test reads: whether the member's
// attacker table holds the attacker as recent under the threshold, and the member's
// "ThreatKnowledgeTime" (negative when the member has no logic properties).
struct aiEntityListAttackerHooks
{
    bool (*isRecentAttacker)(const aiEntity* member, int32_t attackerId, float threshold) = nullptr;
    float (*threatKnowledgeTime)(const aiEntity* member) = nullptr;
};
void aiRuntimeEntityList_SetAttackerHooks(const aiEntityListAttackerHooks& hooks);
