/*
 * Flies a group of aircraft as one unit: a fixed table of entity ids, plus one objective at a time
 * built in storage inside the squad. Start marks the members, puts them in their formation slots
 * and begins a holding pattern. Update then refreshes the bounds, lets members' active priorities
 * turn the objective into an intercept or a break, and ticks the objective that results. The type,
 * target and object of an objective change together in ReplaceObjective, and a dying member is
 * reported to the objective before its table entry is cleared. The script functions at the end
 * find a squad by id and forward to it.
 */
#include "AI/Squads/AI_Squad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Decisions/AI_PriorityRecord.h"
#include "AI/Squads/AI_SquadManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

// Objectives are constructed inside m_objectiveStorage, so a kind that outgrows the buffer or its
// alignment has to stop the build here rather than overrun the squad at run time.
static_assert(aiSquadObjective_LargestSize <= aiSquad_ObjectiveStorageBytes, "squad objectives outgrew the storage");
static_assert(aiSquadObjective_StorageAlignment <= aiSquad_ObjectiveStorageAlign, "squad objective alignment");

namespace
{
// The squad keeps ids, not pointers, and resolves them at each use. A null result is normal, so
// callers have to test for it.
aiEntity* SquadEntityOf(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetEntity(id) : nullptr;
}

bool IsPlane(const aiEntity& entity)
{
    return entity.type == aiEntityType_SimpleAIAircraft || entity.type == aiEntityType_ComplexAIAircraft ||
           entity.type == aiEntityType_PlayerAircraft;
}

// The entity type alone does not settle this: an aircraft of another type also counts as the
// player when its id is the manager's player entity id.
bool IsPlayer(const aiEntity& entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return entity.type == aiEntityType_PlayerAircraft ||
           (manager != nullptr && manager->GetPlayerEntityId() == entity.GetId());
}

bool IsActiveAndLiving(const aiEntity& entity)
{
    return entity.IsActive() && !entity.IsDeadOrDying();
}

// Returns a pointer into the live knowledge record, so callers set and clear bits in place. It is
// null for an entity without a knowledge complex.
uint32_t* KnowledgeFlagsOf(const aiEntity& entity)
{
    aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(entity);
    return knowledge != nullptr ? &knowledge->knowledgeFlags : nullptr;
}

// The priority slot (0..2) the entity's Logic follows; -1 for none, -2 script or squad driven,
// and -3 when it has no Logic record.
int32_t PriorityIndexOf(const aiEntity& entity)
{
    int32_t slot = -1;
    return aiEntity_GetForcedState(entity, &slot) ? slot : -3;
}

// The negative codes of PriorityIndexOf all fail here, so script or squad driven (-2) and
// Logic-less (-3) entities count as having no active priority. Passing this test also makes the
// slot a valid index into prioritySlots.
bool HasActivePriority(int32_t slot)
{
    return slot >= 0 && slot <= 2;
}

// Left squared to spare the root, so callers must square their range as well: a range of 1500 is
// compared as 2250000.
float SquadDistanceSquared(const maVector3D& a, const maVector3D& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The candidates a priority record names.
void CollectPriorityTargets(const aiPriorityRecord& record, std::vector<aiEntity*>& out)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    // The meaning of record.target depends on the type: a list id, a squad id or a placement id.
    // Results are appended without filtering, so dead entities can be among them, and an unhandled
    // type adds nothing.
    switch (record.targetType)
    {
    case aiPriorityTarget_EntityList:
        if (const aiRuntimeEntityList* list = manager->GetEntityList(record.target))
            out.insert(out.end(), list->GetActiveMembers().begin(), list->GetActiveMembers().end());
        break;
    case aiPriorityTarget_Squad:
        if (const aiSquadManager* squads = aiSquadManager::GetInstance())
            if (const aiSquad* squad = squads->GetSquadById(record.target))
                for (uint32_t i = 0; i < squad->GetMemberCount(); ++i)
                    if (aiEntity* member = squad->GetMember(int32_t(i)))
                        out.push_back(member);
        break;
    case aiPriorityTarget_Entity:
        // Here the target is a placement id, not the runtime id that SquadEntityOf takes.
        if (aiEntity* entity = manager->FindEntityByPlacementId(record.target))
            out.push_back(entity);
        break;
    default:
        break;
    }
}

// The living target of the entity's active priority nearest to the reference; null for none.
aiEntity* NearestPriorityTarget(const aiEntity& holder, const aiEntity& reference)
{
    // The holder supplies the priority, while the reference supplies only the position that
    // distances are measured from. The two may be different members.
    const int32_t slot = PriorityIndexOf(holder);
    const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(holder);
    if (!HasActivePriority(slot) || knowledge == nullptr)
        return nullptr;
    const aiPriorityRecord* record = aiPriority_GetRecord(knowledge->prioritySlots[slot].priorityIndex);
    if (record == nullptr)
        return nullptr;
    std::vector<aiEntity*> candidates;
    CollectPriorityTargets(*record, candidates);
    aiEntity* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    const maVector3D from = reference.GetPosition();
    for (aiEntity* candidate : candidates)
    {
        if (candidate == nullptr || candidate->IsDeadOrDying())
            continue;
        const float d = SquadDistanceSquared(from, candidate->GetPosition());
        // Strictly less, so of two targets at the same distance the one collected first wins.
        if (d < best)
        {
            best = d;
            nearest = candidate;
        }
    }
    return nearest;
}

// Squads come closer to aircraft before they let go of their formation than to ground targets.
float ReleaseRange(int32_t entityType)
{
    const bool ground =
        aiEntityType_IsGroundUnit(entityType) || entityType == aiEntityType_Ship || entityType == aiEntityType_DyingShip;
    return ground ? 1500.0f : 500.0f;
}

// Start calls this once the squad's common unit type is settled, to replace the Auto setting with
// a concrete break.
int32_t ResolveAutoBreak(int32_t unitType)
{
    switch (unitType)
    {
    case aiUnitType_Fighter:
    case aiUnitType_NightFighter:
        return aiSquadBreakType_LeaveFormation;
    case aiUnitType_FighterBomber:
    case aiUnitType_DiveBomber:
    case aiUnitType_Bomber:
        return aiSquadBreakType_Jink;
    default:
        return aiSquadBreakType_None;
    }
}

maVector3D SquadRotate(const maQuaternion& q, const maVector3D& v)
{
    maVector3D r;
    maQuaternion_RotateVector(&r, q, v);
    return r;
}
}  // namespace

// Squad objectives draw their ids from the forced behaviour counter, so the two share one number
// sequence and a reset here resets both.
int32_t aiSquadObjectiveCounter_Next()
{
    return aiForcedBehaviour_NewId();
}

int32_t aiSquadObjectiveCounter_Get()
{
    return aiForcedBehaviour_GetLastId();
}

void aiSquadObjectiveCounter_Reset()
{
    aiForcedBehaviour_ResetIds();
}

// ---------------------------------------------------------------------------
aiSquad::aiSquad()
{
    // An entry of -1 is empty. 0 is a usable entity id, which is why the lookups test for id >= 0.
    for (int32_t& member : m_members)
        member = -1;
}

aiSquad::~aiSquad()
{
    DestroyObjective();
}

// Accepts any index, including the -1 that stands for no leader, and answers -1 for it. That lets
// GetLeaderEntityId chain the calls without a check of its own.
int32_t aiSquad::GetMemberId(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_memberCount ? m_members[index] : -1;
}

aiEntity* aiSquad::GetMember(int32_t index) const
{
    const int32_t id = GetMemberId(index);
    return id >= 0 ? SquadEntityOf(id) : nullptr;
}

int32_t aiSquad::IndexOfMember(int32_t entityId) const
{
    // Cleared entries hold -1, so without this test a search for -1 would find an empty entry.
    if (entityId < 0)
        return -1;
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (m_members[i] == entityId)
            return int32_t(i);
    return -1;
}

int32_t aiSquad::FirstLivingMember() const
{
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (const aiEntity* member = GetMember(int32_t(i)))
            if (!member->IsDeadOrDying())
                return int32_t(i);
    return -1;
}

// A current objective decides who leads. Without one, the first living member in table order does,
// so the leader can change when the objective is replaced as well as when a member dies.
int32_t aiSquad::GetLeaderIndex() const
{
    return m_objective != nullptr ? m_objective->GetLeaderIndex() : FirstLivingMember();
}

int32_t aiSquad::GetLeaderEntityId() const
{
    return GetMemberId(GetLeaderIndex());
}

bool aiSquad::HasActiveLivingMember() const
{
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (const aiEntity* member = GetMember(int32_t(i)))
            if (IsActiveAndLiving(*member))
                return true;
    return false;
}

// Cleared and unresolvable entries count as gone along with the dead. A living member that is
// merely inactive does not, so a squad waiting for activation is not taken for a lost one. With
// four entries, one cleared and one dying, the result is 2.
uint32_t aiSquad::CountGoneMembers() const
{
    uint32_t gone = 0;
    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        const aiEntity* member = GetMember(int32_t(i));
        if (member == nullptr || member->IsDeadOrDying())
            ++gone;
    }
    return gone;
}

void aiSquad::SetMembers(const int32_t* ids, uint32_t count)
{
    // Ids beyond the capacity are cut off and the unused entries become -1. Only the table is
    // filled here; the knowledge flags are set by Start.
    m_memberCount = std::min(count, aiSquad_MaxMembers);
    for (uint32_t i = 0; i < aiSquad_MaxMembers; ++i)
        m_members[i] = i < m_memberCount && ids != nullptr ? ids[i] : -1;
}

void aiSquad::SwapMemberEntries(int32_t a, int32_t b)
{
    // Checked against the capacity, not the member count. Only the two entries change places; the
    // members' knowledge flags are not touched.
    if (a < 0 || b < 0 || uint32_t(a) >= aiSquad_MaxMembers || uint32_t(b) >= aiSquad_MaxMembers)
        return;
    std::swap(m_members[a], m_members[b]);
}

// Leaves a hole and keeps m_memberCount, so the other members keep their indices and with them
// their formation slots. RemoveMember closes the gap instead. An index of -1 from IndexOfMember is
// ignored.
void aiSquad::ClearMemberEntry(int32_t index)
{
    if (index >= 0 && uint32_t(index) < aiSquad_MaxMembers)
        m_members[index] = -1;
}

// ---------------------------------------------------------------------------
void aiSquad::Start()
{
    // Strips the marks left by an earlier start while the logic was on. The flag is then raised
    // directly below, because the marks are set one by one in the loop.
    SetLogicEnabled(false);
    m_inFormation = false;
    if (m_memberCount == 0)
        return;
    m_logicEnabled = true;
    m_inFormation = true;
    const aiEntity* first = SquadEntityOf(m_members[0]);
    m_unitType = first != nullptr ? int32_t(first->GetUnitType()) : 0;

    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        const int32_t id = m_members[i];
        if (id == -1)
            continue;
        const aiEntity* entity = SquadEntityOf(id);
        if (entity == nullptr)
        {
            crDebug_FatalError("Couldn't mark an entity as part of the squad %d because it isn't a valid entity. You may "
                               "be trying to use round brackets '(' and ')' rather than square brackets '[' and ']' to "
                               "define the entityList members.",
                               int(m_squadId));
            continue;
        }
        if (!IsPlane(*entity))
        {
            dsReportError("script", "Tried to add an entity (placement ID = %d) that isn't a plane to squad %d.\n",
                          int(entity->GetPlacementID()), int(m_squadId));
            continue;
        }
        if (uint32_t* flags = KnowledgeFlagsOf(*entity))
            *flags |= aiKnowledgeFlag_SquadStart;
        // m_unitType begins as the first member's type and falls to 0 at the first plane that
        // differs. It stays 0 from then on, since a later member either matches 0 or sets it
        // again. Two fighters and a bomber therefore give 0.
        if (int32_t(entity->GetUnitType()) != m_unitType)
            m_unitType = 0;
        // Whether this member is marked as a follower depends on GetLeaderEntityId at this moment,
        // so the table must already be filled.
        SetMemberMarks(id, true);
    }

    // The resolved type overwrites Auto, so a later Start keeps it even if the members have
    // changed by then.
    if (m_breakType == aiSquadBreakType_Auto)
        m_breakType = ResolveAutoBreak(m_unitType);

    // The leader at index 0 stays where it is and the others are moved around it. A squad of one
    // has no slots to fill.
    if (m_memberCount > 1)
    {
        bool onGround = false;
        aiEntity* leader = SquadEntityOf(m_members[0]);
        const float spacing = LeaderSpacing();
        for (uint32_t i = 1; i < m_memberCount; ++i)
        {
            aiEntity* entity = SquadEntityOf(m_members[i]);
            if (entity == nullptr || !IsPlane(*entity))
                continue;
            if (entity->type == aiEntityType_ComplexAIAircraft)
                onGround = entity->IsOnGround();
            if (!onGround && leader != nullptr)
            {
                const maVector3D slot = aiFormation_GetSlotOffset(m_formationType, int32_t(i), spacing, true);
                // The slot offset is in the leader's own frame and must be turned by its
                // orientation before it is added to its position. With the leader at (100, 50, 0)
                // and a turned offset of (-30, 0, -40), the member lands at (70, 50, -40).
                const maVector3D offset = SquadRotate(leader->GetOrientation(), slot);
                const maVector3D base = leader->GetPosition();
                entity->SetPosition(maVector3D(base.x + offset.x, base.y + offset.y, base.z + offset.z), true);
            }
        }
        // A squad found on the ground gets no holding pattern: its logic is switched off again,
        // which also removes the marks set above.
        if (onGround)
        {
            SetLogicEnabled(false);
            m_inFormation = false;
            return;
        }
    }

    // A holding pattern without a target that is already current is left running rather than
    // restarted under a new id.
    if (m_currentObjectiveType == aiSquadObjectiveType_HoldingPattern && m_objectiveTarget == -1)
        return;
    ReplaceObjective(aiSquadObjectiveType_HoldingPattern, -1, 0.0f, 0.0f, -1.0f);
}

void aiSquad::Clear()
{
    // Must come before the table is emptied, because SetLogicEnabled walks the count and the ids
    // to take the marks off.
    SetLogicEnabled(false);
    m_memberCount = 0;
    for (int32_t& member : m_members)
        member = -1;
}

bool aiSquad::RemoveMember(int32_t entityId)
{
    const int32_t index = IndexOfMember(entityId);
    if (index < 0)
        return false;
    // Shifts later entries down so that no hole is left: removing 9 from 7, 9, 12 gives 7, 12, -1
    // and a count of 2. Members behind the removed one therefore change index. The i + 1 bound
    // keeps the read inside the table.
    for (uint32_t i = uint32_t(index); i + 1 < aiSquad_MaxMembers; ++i)
        m_members[i] = m_members[i + 1];
    m_members[aiSquad_MaxMembers - 1] = -1;
    --m_memberCount;
    // Works after the removal because clearing the marks needs only the entity id, not a table
    // entry.
    SetMemberMarks(entityId, false);
    return true;
}

bool aiSquad::Activate(bool spawn)
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    bool succeeded = manager != nullptr;
    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        const int32_t id = m_members[i];
        if (id == -1)
            continue;
        // After the first failure no further member is activated, yet the loop runs on, so with
        // spawn set the mission is still told of each remaining entry. The result is true only if
        // no activation failed.
        if (succeeded)
            succeeded = manager->ActivateEntity(id);
        if (spawn)
            if (aiMission* mission = aiMission::GetInstance())
                mission->OnEntitySpawned(id);
    }
    return succeeded;
}

// Stops at the first failure and rolls nothing back: members already deactivated stay so. Empty
// entries are skipped, and a squad with no filled entries succeeds as long as there is an entity
// manager.
bool aiSquad::Deactivate()
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    bool succeeded = manager != nullptr;
    for (uint32_t i = 0; i < m_memberCount && succeeded; ++i)
        if (m_members[i] != -1)
            succeeded = manager->DeactivateEntity(m_members[i]);
    return succeeded;
}

// Switching off removes the members' marks, but switching on raises only the flag; marking the
// whole squad is done by Start. A call that changes nothing returns early.
void aiSquad::SetLogicEnabled(bool enabled)
{
    if (enabled == m_logicEnabled)
        return;
    m_logicEnabled = enabled;
    if (!enabled)
        for (uint32_t i = 0; i < m_memberCount; ++i)
            if (m_members[i] != -1)
                SetMemberMarks(m_members[i], false);
}

void aiSquad::SetBreakType(int32_t breakType)
{
    // The running objective drops its break state before the new type is stored, so a break begun
    // under the old type is not carried over.
    if (m_objective != nullptr)
        m_objective->ResetBreakState();
    m_breakType = breakType;
}

void aiSquad::SetMemberMarks(int32_t entityId, bool on)
{
    const aiEntity* entity = SquadEntityOf(entityId);
    uint32_t* flags = entity != nullptr ? KnowledgeFlagsOf(*entity) : nullptr;
    if (flags == nullptr)
        return;
    // Clearing does not ask whether the entity is still in the squad, which RemoveMember relies
    // on.
    if (!on)
    {
        *flags &= ~(aiKnowledgeFlag_SquadMember | aiKnowledgeFlag_SquadFollower);
        return;
    }
    *flags |= aiKnowledgeFlag_SquadMember;
    // The leader is a member but not a follower. Setting the marks again on a member that has just
    // become leader therefore also removes its old follower flag, which is how Update uses this.
    if (entityId == GetLeaderEntityId())
        *flags &= ~aiKnowledgeFlag_SquadFollower;
    else
        *flags |= aiKnowledgeFlag_SquadFollower;
}

// ---------------------------------------------------------------------------
void aiSquad::DestroyObjective()
{
    if (m_objective != nullptr)
    {
        // The object lives in the squad's own storage, so its destructor is called directly and
        // there is no memory to free. The null afterwards makes a repeated call do nothing.
        m_objective->~aiSquadObjective();
        m_objective = nullptr;
    }
}

aiSquadObjective* aiSquad::ConstructObjective(int32_t kind)
{
    // Old and new objective share the same storage, so the old one must be destroyed before the
    // new one is built over it. The result can be null, and callers check for that.
    DestroyObjective();
    m_objective = aiSquadObjective_Construct(m_objectiveStorage, kind);
    return m_objective;
}

void aiSquad::ReplaceObjective(int32_t kind, int32_t target, float a, float b, float param)
{
    // Type and target are stored before Begin runs, so an objective that is handed only the squad
    // already finds them set. If construction fails, both go back to none, though an id has been
    // used up.
    m_currentObjectiveType = kind;
    m_objectiveTarget = target;
    const int32_t id = aiSquadObjectiveCounter_Next();
    m_inFormation = false;
    aiSquadObjective* objective = ConstructObjective(kind);
    if (objective == nullptr)
    {
        m_currentObjectiveType = aiSquadObjectiveType_None;
        m_objectiveTarget = -1;
        return;
    }
    // The casts rely on aiSquadObjective_Construct building the class that belongs to each kind,
    // so a new kind needs a matching case here as well. Only carpet bombing uses a and b;
    // intercept, defend and engage are given no target argument.
    switch (kind)
    {
    // Three kinds share one class and differ in the last two flags: waypoints pass false and
    // false, path passes true and false, waypoints then path passes true and true.
    case aiSquadObjectiveType_FollowWaypoints:
    case aiSquadObjectiveType_FollowPath:
    case aiSquadObjectiveType_FollowWaypointsThenPath:
        static_cast<aiSquadObjective_FollowWaypoints*>(objective)->Begin(
            this, id, target, param, kind != aiSquadObjectiveType_FollowWaypoints,
            kind == aiSquadObjectiveType_FollowWaypointsThenPath);
        break;
    case aiSquadObjectiveType_InterceptTarget:
        static_cast<aiSquadObjective_InterceptTarget*>(objective)->Begin(this, id, param);
        break;
    case aiSquadObjectiveType_DestroyGroundTarget:
        static_cast<aiSquadObjective_DestroyGroundTarget*>(objective)->Begin(this, id, target, param);
        break;
    case aiSquadObjectiveType_BreakFormation:
        static_cast<aiSquadObjective_BreakFormation*>(objective)->Begin(this, id);
        break;
    case aiSquadObjectiveType_HoldingPattern:
        static_cast<aiSquadObjective_HoldingPattern*>(objective)->Begin(this, id, param);
        break;
    case aiSquadObjectiveType_CarpetBombGroundTarget:
        static_cast<aiSquadObjective_CarpetBombGroundTarget*>(objective)->Begin(this, id, target, a, b, param);
        break;
    case aiSquadObjectiveType_AttackFollowWaypoints:
        static_cast<aiSquadObjective_AttackFollowWaypoints*>(objective)->Begin(this, id, target, param);
        break;
    case aiSquadObjectiveType_DefendTarget:
        static_cast<aiSquadObjective_DefendTarget*>(objective)->Begin(this, id, param);
        break;
    case aiSquadObjectiveType_EngageTarget:
        static_cast<aiSquadObjective_EngageTarget*>(objective)->Begin(this, id, param);
        break;
    case aiSquadObjectiveType_Dismissed:
        static_cast<aiSquadObjective_Dismissed*>(objective)->Begin(this, id, param);
        break;
    default:
        break;
    }
}

int32_t aiSquad::SetObjective(int32_t kind, int32_t target, float a, float b, bool forced, float param)
{
    // Repeating the current order does not restart it. Only kind and target are compared, so a
    // change in a, b or param alone takes effect only when forced.
    if (kind == m_currentObjectiveType && target == m_objectiveTarget && !forced)
        return aiSquadObjectiveCounter_Get();
    if (kind < 0 || kind >= aiSquad_ObjectiveKindCount)
    {
        // No objective of that kind: the squad is left without one.
        DestroyObjective();
        m_currentObjectiveType = aiSquadObjectiveType_None;
        m_objectiveTarget = -1;
        return -1;
    }
    // A break has no target. Storing -1 is what lets BreakFormation recognise that one is already
    // running.
    if (kind == aiSquadObjectiveType_BreakFormation)
        target = -1;
    ReplaceObjective(kind, target, a, b, kind == aiSquadObjectiveType_BreakFormation ? -1.0f : param);
    return aiSquadObjectiveCounter_Get();
}

void aiSquad::BreakFormation()
{
    if (m_currentObjectiveType == aiSquadObjectiveType_BreakFormation && m_objectiveTarget == -1)
        return;
    ReplaceObjective(aiSquadObjectiveType_BreakFormation, -1, 0.0f, 0.0f, -1.0f);
}

// ---------------------------------------------------------------------------
void aiSquad::UpdateBounds()
{
    bool any = false;
    maVector3D low(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        const aiEntity* member = GetMember(int32_t(i));
        if (member == nullptr || member->IsDeadOrDying())
            continue;
        const maVector3D p = member->GetPosition();
        // The first living member seeds both corners. Starting from the zero vectors instead would
        // pull the origin into the box.
        if (!any)
        {
            low = high = p;
            any = true;
            continue;
        }
        low = maVector3D(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = maVector3D(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    if (!any)
    {
        m_centre = maVector3D(0.0f, 0.0f, 0.0f);
        m_radius = 0.0f;
        return;
    }
    m_centre = maVector3D(0.5f * (low.x + high.x), 0.5f * (low.y + high.y), 0.5f * (low.z + high.z));
    // Half the longest side of the box, not half its diagonal: sides of 200, 40 and 600 give 300.
    // A member near a corner can therefore lie farther from the centre than the radius.
    m_radius = 0.5f * std::max({high.x - low.x, high.y - low.y, high.z - low.z});
}

// Takes the first match in table order. The player is passed over, so a human pilot's priorities
// do not steer the squad.
int32_t aiSquad::FindMemberWithPriority() const
{
    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        const aiEntity* member = GetMember(int32_t(i));
        if (member == nullptr || member->IsDeadOrDying() || IsPlayer(*member))
            continue;
        if (HasActivePriority(PriorityIndexOf(*member)))
            return member->GetId();
    }
    return -1;
}

// Compares slot numbers, not the records behind them, and ignores members without an active
// priority: slots 0, none, 0 agree, while 0 and 2 do not. With no active priority at all the
// answer is true, so Update asks only after it has found a holder.
bool aiSquad::MembersShareActivePriority() const
{
    int32_t shared = -1;
    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        const aiEntity* member = GetMember(int32_t(i));
        if (member == nullptr || member->IsDeadOrDying() || IsPlayer(*member))
            continue;
        const int32_t slot = PriorityIndexOf(*member);
        if (!HasActivePriority(slot))
            continue;
        if (shared == -1)
            shared = slot;
        else if (slot != shared)
            return false;
    }
    return true;
}

void aiSquad::Update(float dt)
{
    if (!m_logicEnabled || !HasActiveLivingMember())
        return;
    UpdateBounds();
    const int32_t leaderId = GetLeaderEntityId();
    aiEntity* leader = SquadEntityOf(leaderId);
    // When leadership has passed to another member, the new leader still carries its follower
    // flag. Marking it again removes the flag.
    if (leader != nullptr)
        if (const uint32_t* flags = KnowledgeFlagsOf(*leader))
            if ((*flags & aiKnowledgeFlag_SquadFollower) != 0)
                SetMemberMarks(leaderId, true);
    // The bomber-formation-near effect of the player effects is not built yet.
    if (m_objective == nullptr)
        return;

    const int32_t holderId = FindMemberWithPriority();
    aiEntity* holder = SquadEntityOf(holderId);
    if (holder != nullptr)
    {
        if (MembersShareActivePriority())
        {
            // Distances are taken from the leader, since the squad flies as one. The holder stands
            // in when no leader can be resolved.
            aiEntity* reference = leader != nullptr ? leader : holder;
            if (aiEntity* target = NearestPriorityTarget(*holder, *reference))
            {
                const float range = ReleaseRange(target->type);
                // Within range the members are let go to fight; farther out the whole squad is
                // sent to intercept. For a ground target (range 1500), 1200 away releases and 2000
                // away intercepts. The second test keeps a running intercept, or an objective
                // already aimed at this target, from being replaced every update.
                if (SquadDistanceSquared(reference->GetPosition(), target->GetPosition()) < range * range)
                    ReleaseToPriorities(reference->GetId());
                else if (m_currentObjectiveType != aiSquadObjectiveType_InterceptTarget &&
                         target->GetId() != m_objectiveTarget)
                    SetObjective(aiSquadObjectiveType_InterceptTarget, target->GetId(), 0.0f, 0.0f, false, -1.0f);
            }
        }
        else
        {
            // Members whose priorities disagree cannot be served by one intercept, so they are
            // released at once, whatever the distance.
            ReleaseToPriorities(holderId);
        }
    }
    // Tested again because the branches above may have replaced the objective, and a failed
    // construction leaves none.
    if (m_objective != nullptr)
        m_objective->Tick(dt);
}

// The entity passed in serves only as a check that there is Logic to release to; what follows
// applies to the whole squad.
void aiSquad::ReleaseToPriorities(int32_t entityId)
{
    const aiEntity* released = SquadEntityOf(entityId);
    const bool hasLogic = released != nullptr && PriorityIndexOf(*released) != -3;
    if (!hasLogic)
        return;
    // An all-bomber squad is switched off rather than broken up. As Update returns early once the
    // logic is off, the report does not repeat every frame.
    if (m_unitType == aiUnitType_Bomber)
    {
        dsReportError("script",
                      "Squad %d logic deactivated since it consists of all heavy bombers but some of them have active "
                      "priorities.\n",
                      int(m_squadId));
        SetLogicEnabled(false);
        return;
    }
    // Update can ask for a release on every call. Once the break has begun, the objective type
    // ends the repeats here, so the members are not forced again. A carpet bombing run is not
    // interrupted either.
    if (!m_inFormation || m_currentObjectiveType == aiSquadObjectiveType_BreakFormation ||
        m_currentObjectiveType == aiSquadObjectiveType_CarpetBombGroundTarget)
        return;
    auto releasable = [](aiEntity* member) {
        return member != nullptr && !member->IsDeadOrDying() && !IsPlayer(*member) && PriorityIndexOf(*member) != -3;
    };
    // A lone aircraft has no formation to break, so its forced state is lifted and the squad logic
    // switched off. For an empty squad GetMember returns null and nothing happens.
    if (m_memberCount < 2)
    {
        aiEntity* first = GetMember(0);
        if (releasable(first))
        {
            aiEntity_SetForcedState(*first, aiForcedState_None);
            SetLogicEnabled(false);
        }
        return;
    }
    // The break objective begins first, so the forced states and cleared marks set below come
    // after anything its Begin does. Players, the dead and members without Logic are left as they
    // are.
    BreakFormation();
    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        aiEntity* member = GetMember(int32_t(i));
        if (!releasable(member))
            continue;
        aiEntity_SetForcedState(*member, aiForcedState_Forced);
        SetMemberMarks(member->GetId(), false);
    }
}

void aiSquad::OnMemberBeginDying(int32_t entityId)
{
    const aiEntity* dying = SquadEntityOf(entityId);
    // A non-empty modelSkin is what marks a leader here, independently of GetLeaderIndex. The type
    // test goes by enum order, so types added before aiEntityType_DyingAircraft would pass it too.
    // This block runs even while the squad logic is off.
    if (dying != nullptr && dying->type <= aiEntityType_DyingAircraft && !IsPlayer(*dying) &&
        dying->modelSkin.c_str()[0] != '\0')
    {
        crLog_Info("A leader [eID=%d] of squad [%d] has died", int(entityId), int(m_squadId));
        const aiLogicPropertiesArchive* archive = aiLogicPropertiesArchive::GetInstance();
        for (uint32_t i = 0; i < m_memberCount; ++i)
        {
            aiEntity* member = GetMember(int32_t(i));
            if (member == nullptr || member == dying || !IsPlane(*member) || IsPlayer(*member) ||
                member->modelSkin.c_str()[0] != '\0')
                continue;
            auto* logic = static_cast<aiLogicHead*>(member->GetLogicData());
            if (logic == nullptr)
                continue;
            const aiLogicProperties* current = archive != nullptr ? archive->GetEntry(logic->propertiesIndex) : nullptr;
            const aiLogicProperties* downgraded = current != nullptr ? current->DowngradedLogic : nullptr;
            // A non-null downgraded record can only have come from the archive, so archive needs
            // no second null test here.
            const uint32_t index = downgraded != nullptr ? archive->FindIndexOfRecord(downgraded) : aiLogicProperties_NoIndex;
            logic->propertiesIndex = index;
        }
    }
    if (!m_logicEnabled)
        return;
    // The objective hears of the death while the member is still in the table and can be looked up
    // by index; only then is the entry cleared. When no active living member remains, both steps
    // are skipped.
    if (HasActiveLivingMember())
    {
        if (m_objective != nullptr)
            m_objective->OnMemberBeginDying(entityId);
        ClearMemberEntry(IndexOfMember(entityId));
    }
    // Cleared entries count as gone and m_memberCount does not shrink, so the two meet when the
    // last member falls: two cleared entries and one dying member give 3 of 3.
    if (CountGoneMembers() == m_memberCount)
    {
        // Clear empties the table but keeps m_squadId, which the mission still needs on the next
        // call.
        Clear();
        if (aiMission* mission = aiMission::GetInstance())
            mission->OnSquadDying(m_squadId);
    }
}

void aiSquad::OnMemberFinishedObjective(const aiSquadFinishedRecord& record)
{
    if (m_objective == nullptr)
        return;
    // A mismatch is only logged; the record is still handled as a finish of the current objective.
    if (record.objectiveId != m_objective->GetObjectiveId())
        crLog_Warning("Entity %d finished a different objective (%d) to that which its squad was performing (%d) - "
                      "probably forced by a script\n",
                      int(record.entityId), int(record.objectiveId), int(m_objective->GetObjectiveId()));
    // Reset before the objective is told. If it responded with a new order, resetting afterwards
    // would wipe that order, and SetObjective would treat a repeat of the same kind and target as
    // already running.
    m_currentObjectiveType = aiSquadObjectiveType_None;
    m_objectiveTarget = -1;
    m_objective->OnMemberFinishedObjective(record);
}

// ---------------------------------------------------------------------------
namespace
{
template <class T>
void Transfer(utlSerializer& serializer, T& value)
{
    // Limits fields to sizes that are moved whole. Flags are copied into uint8_t first, so the
    // size of bool does not enter the data.
    static_assert(sizeof(T) == 1 || sizeof(T) == 4, "squad checkpoint fields are bytes or words");
    serializer.Serialise(&value, sizeof(T));
}
}  // namespace

bool aiSquad::Serialise(utlSerializer& serializer)
{
    const bool loading = serializer.IsLoading();
    // Saving and loading share this path through local copies. A refused checkpoint therefore
    // leaves the squad's own fields unchanged.
    int32_t kind = m_currentObjectiveType;
    int32_t target = m_objectiveTarget;
    uint8_t logic = m_logicEnabled ? 1 : 0;
    uint8_t inFormation = m_inFormation ? 1 : 0;
    int32_t squadId = m_squadId;
    int32_t formation = m_formationType;
    uint32_t count = m_memberCount;
    int32_t breakType = m_breakType;
    float jink = m_jinkSpaceMultiplier;
    int32_t members[aiSquad_MaxMembers];
    std::memcpy(members, m_members, sizeof(members));
    // The order of these calls is the data layout; adding or moving one makes existing checkpoints
    // unreadable. Every table entry is transferred, whatever the count, so the block has a fixed
    // length.
    Transfer(serializer, kind);
    Transfer(serializer, target);
    Transfer(serializer, logic);
    Transfer(serializer, inFormation);
    Transfer(serializer, squadId);
    Transfer(serializer, formation);
    Transfer(serializer, count);
    Transfer(serializer, breakType);
    Transfer(serializer, jink);
    for (int32_t& member : members)
        Transfer(serializer, member);
    // An invalid kind while saving means the squad itself is broken and is fatal. While loading it
    // only refuses the data.
    if (kind < aiSquadObjectiveType_None || kind >= aiSquad_ObjectiveKindCount)
    {
        if (!loading)
            crDebug_FatalError("Tried to serialise invalid squad objective!\n");
        crLog_Error("Squad checkpoint refused: objective kind %d outside -1..11\n", int(kind));
        return false;
    }
    // m_memberCount bounds the loops over m_members, so a larger count would send them past the
    // end of the table.
    if (loading && count > aiSquad_MaxMembers)
    {
        crLog_Error("Squad checkpoint refused: %u members (at most %u)\n", count, aiSquad_MaxMembers);
        return false;
    }
    if (loading)
    {
        m_currentObjectiveType = kind;
        m_objectiveTarget = target;
        m_logicEnabled = logic != 0;
        m_inFormation = inFormation != 0;
        m_squadId = squadId;
        m_formationType = formation;
        m_memberCount = count;
        m_breakType = breakType;
        m_jinkSpaceMultiplier = jink;
        std::memcpy(m_members, members, sizeof(members));
        // The old objective belongs to the state just overwritten. If the loaded kind is none, the
        // squad is left without one.
        DestroyObjective();
    }
    if (kind == aiSquadObjectiveType_None)
        return true;
    // Built with ConstructObjective, not ReplaceObjective: the state comes from the data below, so
    // Begin must not run and no new id is drawn.
    aiSquadObjective* objective = loading ? ConstructObjective(kind) : m_objective;
    if (objective == nullptr)
    {
        crDebug_FatalError("Tried to serialise invalid squad objective!\n");
        return false;
    }
    objective->Serialise(serializer, this);
    return true;
}

// ---------------------------------------------------------------------------
// Script-facing operations
namespace
{
aiSquad* FindSquad(int32_t squadId)
{
    const aiSquadManager* manager = aiSquadManager::GetInstance();
    return manager != nullptr ? manager->GetSquadById(squadId) : nullptr;
}
}  // namespace

namespace
{
// The squad's activation or deactivation; a missing squad or a failure is reported with the
// squad id.
bool RunActivation(int32_t squadId, bool (*operation)(aiSquad&), const char* report)
{
    // The operation is a plain function pointer, so the lambdas passed in cannot capture anything.
    // The report text has to contain exactly one %d, for the squad id.
    aiSquad* squad = FindSquad(squadId);
    if (squad != nullptr && operation(*squad))
        return true;
    dsReportError("script", report, int(squadId));
    return false;
}
}  // namespace

bool aiSquad_ScriptActivate(int32_t squadId)
{
    return RunActivation(
        squadId, [](aiSquad& squad) { return squad.Activate(false); },
        "ActivateSquad(%d) - Error Activating squad (either no squad, or members of squad experiencing difficulties)\n");
}

// Differs from aiSquad_ScriptActivate in that the mission is also told of each member as spawned.
bool aiSquad_ScriptSpawn(int32_t squadId)
{
    return RunActivation(
        squadId, [](aiSquad& squad) { return squad.Activate(true); },
        "SpawnSquad(%d) - Error Activating squad (either no squad, or members of squad experiencing difficulties)\n");
}

bool aiSquad_ScriptDeactivate(int32_t squadId)
{
    return RunActivation(squadId, [](aiSquad& squad) { return squad.Deactivate(); },
                         "DeactivateSquad(%d) - Error Deactivating squad (either no squad, or members of squad "
                         "experiencing difficulties)\n");
}

bool aiSquad_ScriptSetLogicEnabled(int32_t squadId, bool enabled)
{
    aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError("script", "Squad_SetLogicEnabled(%d, %d) - Squad not found\n", int(squadId), enabled ? 1 : 0);
        return false;
    }
    squad->SetLogicEnabled(enabled);
    return true;
}

bool aiSquad_ScriptSetBreakType(int32_t squadId, int32_t breakType)
{
    aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        dsReportError("script", "Squad_SetBreakType(%d, %d) - Squad not found\n", int(squadId), int(breakType));
        return false;
    }
    squad->SetBreakType(breakType);
    return true;
}

bool aiSquad_ScriptRemoveFromSquad(int32_t squadId, int32_t placementId)
{
    aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
        dsReportError("script", "Squad_RemoveFromSquad(%d, %d) - Squad not found\n", int(squadId), int(placementId));
    // Scripts name entities by placement id while the member table holds runtime ids, so the
    // entity is looked up first. A call with both a bad squad and a bad entity reports both before
    // it returns.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    if (entity == nullptr)
        dsReportError("script", "Squad_RemoveFromSquad(%d, %d) - Entity not found\n", int(squadId), int(placementId));
    if (squad == nullptr || entity == nullptr)
        return false;
    if (!squad->RemoveMember(entity->GetId()))
    {
        dsReportError("script", "Squad_RemoveFromSquad(%d, %d) - Entity not in squad\n", int(squadId),
                      int(placementId));
        return false;
    }
    return true;
}

int32_t aiSquad_ScriptForceObjective(int32_t squadId, int32_t kind, int32_t target, float a, float b, float param)
{
    aiSquad* squad = FindSquad(squadId);
    if (squad == nullptr)
        return -1;
    // In a network game the order is forced, so repeating the current one restarts the objective
    // under a new id; otherwise a repeat is ignored. A missing squad gives -1 without a report.
    return squad->SetObjective(kind, target, a, b, aiNetwork_IsNetworkGame(), param);
}
