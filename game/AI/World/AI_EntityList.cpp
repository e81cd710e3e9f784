/*
 * Parses a text of entity ids into an owned array and answers questions about those members at run
 * time. The runtime list keeps references to its source list and manager, so both must outlive it.
 * Bounds come from a cached set of active members, which is refreshed in UpdateBounds when the
 * dirty mark is set. Nearest-member and attacker queries skip that cache and look each id up
 * through the manager, so they need no prior UpdateBounds. The attacker test also depends on hooks
 * shared by all runtime lists.
 */
#include "AI/World/AI_EntityList.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Debugging/CR_Debug.h"

#include "Tracing/CR_Log.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

aiEntityList::aiEntityList(int32_t listId, const char* members) : m_id(listId)
{
    // Whole numbers only: a text that is no number would read as entity 0 (the player).
    utlIntList ids;
    int32_t dropped = 0;
    for (const char* at = members != nullptr ? members : ""; *at != '\0';)
    {
        const char* end = std::strchr(at, ',');
        const std::string token(at, end != nullptr ? size_t(end - at) : std::strlen(at));
        // Steps past the comma, or onto the terminator when there is none, which ends the loop.
        at = end != nullptr ? end + 1 : at + token.size();
        const size_t first = token.find_first_not_of(" \t\r\n");
        // Blank entries are skipped without a warning: "5, ,7" gives 5 and 7.
        if (first == std::string::npos)
            continue;
        const size_t last = token.find_last_not_of(" \t\r\n");
        const std::string digits = token.substr(first, last + 1 - first);
        char* stop = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so a stale value would
        // reject a good id.
        errno = 0;
        const long value = std::strtol(digits.c_str(), &stop, 10);
        // The whole token must be consumed, so "12a" is rejected. The explicit range test matters
        // where long is wider than 32 bits.
        if (errno != 0 || *stop != '\0' || value < INT32_MIN || value > INT32_MAX)
        {
            // Only the first rejected token is logged, to keep one bad text from flooding the log.
            if (dropped++ == 0)
                crLog_Warning("aiEntityList(%d): '%.40s' is not an entity id; left out\n", listId, digits.c_str());
            continue;
        }
        ids.push_back(int32_t(value));
    }
    if (ids.empty())
        return;
    m_members = new int32_t[ids.size()];
    if (m_members == nullptr)
        return;
    m_count = uint32_t(ids.size());
    for (uint32_t i = 0; i < m_count; ++i)
    {
        m_members[i] = ids[i];
        if (ids[i] == -1)
            crLog_Warning("aiEntityList(%d) member %d is Invalid. (i.e. Not an entity)\n", listId, int32_t(i));
    }
}

aiEntityList::~aiEntityList()
{
    delete[] m_members;
}

bool aiEntityList::Contains(int32_t entityId) const
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (m_members[i] == entityId)
            return true;
    }
    return false;
}

// Compacts in place: kept never passes i, so no unread member is overwritten. Members 4, 7, 9 with
// the set {4, 9} become 4, 9 and the result is 1. The array keeps its size; only the count
// shrinks. Runtime lists are not told, so their cached members stay as they were until rebuilt.
uint32_t aiEntityList::KeepMembers(const std::set<int32_t>& ids)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (ids.count(m_members[i]) != 0)
            m_members[kept++] = m_members[i];
    }
    const uint32_t dropped = m_count - kept;
    m_count = kept;
    return dropped;
}

// ---------------------------------------------------------------------------
// Runtime lists

static aiEntityListAttackerHooks s_attackerHooks;

// Copies the hooks into the one static set, replacing both pointers at once; one left null in the
// argument turns that hook off.
void aiRuntimeEntityList_SetAttackerHooks(const aiEntityListAttackerHooks& hooks)
{
    s_attackerHooks = hooks;
}

aiRuntimeEntityList::aiRuntimeEntityList(const aiEntityList& list, const aiEntityManager& manager)
    : m_list(list), m_manager(manager)
{
    bool invalid = list.GetCount() == 0;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        invalid |= list.GetMember(i) == -1;
    if (invalid)
        crDebug_FatalError("aiEntityList(%d) has an invalid entities or zero inside it.  This is going to cause all "
                           "sorts of problems.\n",
                           list.GetId());
    m_active.reserve(list.GetCount());
    RebuildActiveMembers();
}

// Status is kept per component table, so the entity's current type picks the table and its slot
// picks the entry. The entity must not be null.
static bool IsActive(const aiEntityManager& manager, const aiEntity* entity)
{
    const aiEntityComponents* table = manager.GetComponents(entity->currentType);
    return table != nullptr && table->GetStatus(entity->m_componentSlot) == aiComponentStatus_Active;
}

// Ids the manager does not resolve are left out, so the result can be shorter than the list. A
// duplicate id appears twice.
void aiRuntimeEntityList::RebuildActiveMembers()
{
    m_active.clear();
    for (uint32_t i = 0; i < m_list.GetCount(); ++i)
    {
        aiEntity* entity = m_manager.GetEntity(m_list.GetMember(i));
        if (entity != nullptr && IsActive(m_manager, entity))
            m_active.push_back(entity);
    }
    m_dirty = 0;
}

// A member that changes its active status is noticed here only after MarkDirty; dying, dead and
// physics state are read afresh on each call.
void aiRuntimeEntityList::UpdateBounds()
{
    if (m_dirty != 0)
        RebuildActiveMembers();
    m_liveCount = 0;
    // Inverted extremes let the first counted member set both corners.
    maVector3D low(FLT_MAX, FLT_MAX, FLT_MAX);
    maVector3D high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const aiEntity* entity : m_active)
    {
        if (entity->IsDying() || entity->IsDead() || m_manager.GetPhysics(*entity) == nullptr)
            continue;
        ++m_liveCount;
        const maVector3D p = entity->GetPosition();
        low = maVector3D(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = maVector3D(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    if (m_liveCount == 0)
    {
        m_centre = maVector3D(0.0f, 0.0f, 0.0f);
        m_radius = 0.0f;
        return;
    }
    m_centre = maVector3D((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    // Half the longest side of the box, not half its diagonal: sides of 10, 4 and 2 give 5.
    m_radius = std::max(std::max(high.x - low.x, high.y - low.y), high.z - low.z) * 0.5f;
}

// Both box pointers must be given together, since only boxMin is tested for null. A null predicate
// accepts every member.
int32_t aiRuntimeEntityList::FindNearest(const maVector3D& point, const aiEntity* exclude, Predicate predicate,
                                         void* user, const maVector3D* boxMin, const maVector3D* boxMax) const
{
    int32_t best = -1;
    float bestDistance = FLT_MAX;
    for (uint32_t i = 0; i < m_list.GetCount(); ++i)
    {
        const aiEntity* entity = m_manager.GetEntity(m_list.GetMember(i));
        if (entity == nullptr || entity == exclude || !IsActive(m_manager, entity) || entity->IsDying() ||
            entity->IsDead())
            continue;
        // The predicate sees only active members that are neither dying nor dead, but it runs
        // before the box test, so it can be called for members outside the box.
        if (predicate != nullptr && !predicate(entity, user))
            continue;
        const maVector3D p = entity->GetPosition();
        if (boxMin != nullptr && (p.x < boxMin->x || p.y < boxMin->y || p.z < boxMin->z || p.x > boxMax->x ||
                                  p.y > boxMax->y || p.z > boxMax->z))
            continue;
        const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
        // Squared distance orders members the same way as true distance and saves a square root.
        const float distance = dx * dx + dy * dy + dz * dz;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = entity->GetId();
        }
    }
    return best;
}

int32_t aiRuntimeEntityList::FindNearestMember(const maVector3D& point, const aiEntity* exclude, Predicate predicate,
                                               void* user) const
{
    return FindNearest(point, exclude, predicate, user, nullptr, nullptr);
}

int32_t aiRuntimeEntityList::FindNearestMemberInBox(const maVector3D& point, const aiEntity* exclude,
                                                    Predicate predicate, const maVector3D& boxMin,
                                                    const maVector3D& boxMax, void* user) const
{
    return FindNearest(point, exclude, predicate, user, &boxMin, &boxMax);
}

// True as soon as one member reports the attacker. Members need a Knowledge component but not
// active status, and with no isRecentAttacker hook the answer is false.
bool aiRuntimeEntityList::IsRecentAttackerOfList(int32_t attackerId) const
{
    for (uint32_t i = 0; i < m_list.GetCount(); ++i)
    {
        const aiEntity* member = m_manager.GetEntity(m_list.GetMember(i));
        if (member == nullptr || m_manager.GetComponent(*member, aiEntityComponentType_Knowledge) == nullptr)
            continue;
        // Reset for each member, so one member's time does not carry over to the next. A hook
        // result of 12 replaces the 30, 0 does too, and a negative one leaves 30 in place.
        float threshold = 30.0f;
        if (m_manager.GetComponent(*member, aiEntityComponentType_Logic) != nullptr &&
            s_attackerHooks.threatKnowledgeTime != nullptr)
        {
            const float time = s_attackerHooks.threatKnowledgeTime(member);
            if (time >= 0.0f)
                threshold = time;
        }
        if (s_attackerHooks.isRecentAttacker != nullptr &&
            s_attackerHooks.isRecentAttacker(member, attackerId, threshold))
            return true;
    }
    return false;
}

bool aiRuntimeEntityList::IsRecentAttackerOfList(const aiEntity& attacker) const
{
    return IsRecentAttackerOfList(attacker.GetId());
}
