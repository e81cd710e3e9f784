// The squad objective base, break behaviour and the waypoint objectives.

#include "AI/Squads/AI_SquadObjective.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Squads/AI_Formation.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadObjectiveSupport.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"

// Steers a squad by sending entity messages to its members, and keeps break, timer and jink state
// by member position, which has to stay in step with the squad's own member list. The squad's
// frame enters at Tick, which repairs a missing leader index and then calls the derived Update;
// for the waypoint objectives that leads to the break walk or to engage orders. Replacing a leader
// swaps both lists together and is followed by new orders. Initialise must run before any order
// goes out, because orders read the squad, objective id and parameter it stores.
static_assert(aiSquadObjective_LargestSize <= aiSquad_ObjectiveStorageBytes,
              "every objective must fit the squad's objective storage");
// Holds the objectives to fundamental alignment: an over-aligned field added to the class that
// sets the storage alignment stops the build here.
static_assert(aiSquadObjective_StorageAlignment <= alignof(std::max_align_t));

namespace
{
// A threat younger than this breaks a member away (seconds).
constexpr float k_breakThreatAge = 15.0f;
// The jink space of any multiplier that is not zero.
constexpr float k_jinkSpace = 10.0f;
// Single-precision machine epsilon: a multiplier no larger than this in size counts as zero and
// leaves no room to jink.
constexpr float k_jinkMultiplierEpsilon = 1.1920929e-7f;

// The sign of the limit does not matter: Clamp(-14, 10) and Clamp(-14, -10) both give -10, and a
// limit of zero gives zero.
float Clamp(float value, float limit)
{
    const float bound = std::fabs(limit);
    return std::min(std::max(value, -bound), bound);
}
} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

float aiSquadObjective_Uniform(float low, float high)
{
    utlRandom* random = utlRandom_GetCurrent();
    // [0, 1): the top 24 bits of a draw.
    const float t = float(utlRandom_UInt32(random) >> 8) * (1.0f / 16777216.0f);
    const float value = low + t * (high - low);
    // Rounding can lift the sum up to high although t stays below 1; folding that case back to low
    // keeps the range half open. With equal bounds the result is low.
    return value < high ? value : low;
}

bool aiSquadObjective_IsLiving(const aiEntity* entity)
{
    return entity != nullptr && entity->IsActive() && !entity->IsDeadOrDying();
}

// Not the opposite of IsLiving: an entity that is inactive but neither dead nor dying is neither
// living nor gone.
bool aiSquadObjective_IsGone(const aiEntity* entity)
{
    return entity == nullptr || entity->IsDeadOrDying();
}

// The range check also turns away -1, the mark for no target, so a target id can be passed in
// without testing it first.
aiEntity* aiSquadObjective_FindEntity(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr || entityId < 0 || entityId >= manager->GetEntityCount())
        return nullptr;
    return manager->GetEntity(entityId);
}

// The entity type is not checked, so the cast relies on knowledge data of every entity type
// beginning with the layout of aiKnowledgeSimple.
aiAttackerRecord* aiSquadObjective_GetThreats(const aiEntity& entity)
{
    void* knowledge = entity.GetKnowledgeData();
    return knowledge != nullptr ? static_cast<aiKnowledgeSimple*>(knowledge)->threats : nullptr;
}

// Falls back to 30 seconds when the entity has no logic data, the archive does not exist or the
// archive has no entry for the index.
float aiSquadObjective_GetThreatTime(const aiEntity& entity)
{
    const void* logic = entity.GetLogicData();
    const aiLogicPropertiesArchive* archive = aiLogicPropertiesArchive::GetInstance();
    if (logic == nullptr || archive == nullptr)
        return 30.0f;
    const aiLogicProperties* properties = archive->GetEntry(static_cast<const aiLogicHead*>(logic)->propertiesIndex);
    return properties != nullptr ? properties->ThreatKnowledgeTime : 30.0f;
}

bool aiSquadObjective_IsThreatened(const aiEntity& entity)
{
    const aiAttackerRecord* threats = aiSquadObjective_GetThreats(entity);
    return threats != nullptr && aiKnowledge_ThreatenedWithin(threats, aiSquadObjective_GetThreatTime(entity));
}

int32_t aiSquadObjective_NearestThreat(const aiEntity& entity, float* age)
{
    const aiAttackerRecord* threats = aiSquadObjective_GetThreats(entity);
    const int32_t id = threats != nullptr ? aiKnowledge_NewestThreat(threats) : -1;
    // An id may fill several entries, so the smallest value among them is reported. Without a
    // threat the age stays infinite, which fails any "younger than" test in the callers.
    if (age != nullptr)
    {
        *age = INFINITY;
        for (int32_t i = 0; id != -1 && i < aiKnowledge_ThreatCount; ++i)
            if (threats[i].id == id && threats[i].value < *age)
                *age = threats[i].value;
    }
    return id;
}

int32_t aiSquadObjective_GetEnemyTarget(const aiEntity& entity)
{
    const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(entity);
    return knowledge != nullptr ? knowledge->hostileTarget.targetId : -1;
}

// The type test guards the cast: logic data is treated as aiLogicComplex for this one entity type,
// and other entities are left untouched.
void aiSquadObjective_SetSquadDriven(aiEntity& entity)
{
    if (entity.type != aiEntityType_ComplexAIAircraft)
        return;
    if (void* logic = entity.GetLogicData())
        static_cast<aiLogicComplex*>(logic)->currentSlot = aiPrioritySlot_Forced;
}

aiEntityMessage aiSquadObjective_MakeMessage(int32_t kind, int32_t eId, int32_t oId, const maVector3D& offset,
                                             float first, int32_t integer0, bool final)
{
    aiEntityMessage message = aiEntityMessage::MakeMessage(kind, eId, offset, final);
    message.otherId = oId;
    message.value0 = first;
    message.integer0 = integer0;
    return message;
}

// ---------------------------------------------------------------------------
// Base

void aiSquadObjective::Update(float dt)
{
    (void)dt;
}

void aiSquadObjective::OnLeaderNextWaypoint(int32_t waypoint)
{
    (void)waypoint;
}

void aiSquadObjective::Serialise(utlSerializer& serializer, aiSquad* squad)
{
    SerialiseBase(serializer, squad);
}

void aiSquadObjective::OnMemberBeginDying(int32_t entityId)
{
    (void)entityId;
}

// Worked out afresh on each call, so it can differ from m_leaderIndex once a member other than the
// first living one has been made leader.
int32_t aiSquadObjective::GetLeaderIndex()
{
    return m_squad != nullptr ? m_squad->FirstLivingMember() : -1;
}

void aiSquadObjective::OnMemberFinishedObjective(const aiSquadFinishedRecord& record)
{
    (void)record;
}

// m_phase is not reset here; whoever starts the objective has to set it if the old phase must not
// go on.
void aiSquadObjective::Initialise(aiSquad* squad, int32_t objectiveId, float parameter)
{
    m_squad = squad;
    m_objectiveId = objectiveId;
    m_parameter = parameter;
    ResetBreakState();

    // Zero stands both for "no type seen yet" and, at the end, for a mixed squad. Types 3, 3, 5
    // set common to 3 and then differ, giving 0; types 3, empty, 3 give 3.
    int32_t common = 0;
    bool differ = false;
    const int32_t count = squad != nullptr ? int32_t(squad->GetMemberCount()) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const aiEntity* member = squad->GetMember(i);
        if (member == nullptr)
            continue;
        const int32_t unitType = int32_t(member->GetUnitType());
        if (common == 0)
            common = unitType;
        else if (unitType != common)
            differ = true;
    }
    m_commonUnitType = differ ? 0 : common;
    m_leaderIndex = squad != nullptr ? squad->FirstLivingMember() : -1;
}

void aiSquadObjective::Begin(aiSquad* squad, int32_t objectiveId, float parameter)
{
    Initialise(squad, objectiveId, parameter);
    Start();
}

void aiSquadObjective::Tick(float dt)
{
    if (m_squad == nullptr)
        return;
    // Only the index is repaired; no orders are sent from here. If nobody is living it stays -1
    // and the search is repeated next frame.
    if (m_leaderIndex == -1)
        m_leaderIndex = m_squad->FirstLivingMember();
    const int32_t count = int32_t(m_squad->GetMemberCount());
    for (int32_t i = 0; i < count; ++i)
    {
        const aiEntity* member = m_squad->GetMember(i);
        // Only this entity type has its physics data read as aiFlightPhysics, so the test must
        // come before the cast. One such member on the ground holds back Update for the whole
        // squad.
        if (member == nullptr || member->type != aiEntityType_ComplexAIAircraft)
            continue;
        const void* physics = member->GetPhysicsData();
        if (physics != nullptr &&
            (static_cast<const aiFlightPhysics*>(physics)->m_flightFlags & aiFlightFlag_OnGround) != 0)
            return;
    }
    // Update may replace this objective (the squad's storage): nothing may follow it here.
    Update(dt);
}

// m_leaderIndex names a position and is not adjusted. With leader index 1, swapping positions 4
// and 1 makes the former member 4 the leader while the index stays 1. The squad's entries must
// move along with the arrays, or a member would inherit another's break state.
void aiSquadObjective::SwapMembers(int32_t a, int32_t b)
{
    if (a < 0 || b < 0 || a >= aiSquadObjective_MemberSlots || b >= aiSquadObjective_MemberSlots || a == b)
        return;
    std::swap(m_breakState[a], m_breakState[b]);
    std::swap(m_breakTimer[a], m_breakTimer[b]);
    for (int32_t k = 0; k < 3; ++k)
        std::swap(m_jinkOffset[a][k], m_jinkOffset[b][k]);
    if (m_squad != nullptr)
        m_squad->SwapMemberEntries(a, b);
}

// If position 0 is dead, 1 is threatened and 2 is clear, the answer is 2; if 2 is threatened as
// well, it is 1. A living member without knowledge data can be chosen only as the fallback. The
// current leader is not excluded, in which case the later swap does nothing.
int32_t aiSquadObjective::ChooseLeaderCandidate() const
{
    if (m_squad == nullptr)
        return -1;
    const int32_t count = int32_t(m_squad->GetMemberCount());
    int32_t fallback = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        const aiEntity* member = m_squad->GetMember(i);
        if (!aiSquadObjective_IsLiving(member))
            continue;
        if (fallback == -1)
            fallback = i;
        if (member->GetKnowledgeData() != nullptr && !aiSquadObjective_IsThreatened(*member))
            return i;
    }
    return fallback;
}

void aiSquadObjective::UpdateBreaks(float dt)
{
    if (m_squad == nullptr || m_squad->m_breakType == aiSquadBreakType_None)
        return;
    const int32_t count = int32_t(m_squad->GetMemberCount());
    // Each restart leaves one more member marked as breaking, so the walk ends; the bound only
    // guards against a squad changed under it.
    int32_t restarts = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const aiEntity* member = m_squad->GetMember(i);
        if (!aiSquadObjective_IsLiving(member) || member->GetKnowledgeData() == nullptr)
            continue;
        float nearest = INFINITY;
        aiSquadObjective_NearestThreat(*member, &nearest);
        // Both tests must pass. With the default knowledge time of 30 seconds a threat aged 20 can
        // still count against a leader candidate, but it no longer breaks a member away.
        const bool threatened = aiSquadObjective_IsThreatened(*member) && nearest < k_breakThreatAge;
        // A new leader means members have changed positions, so the walk begins again at 0 (-1
        // plus the loop's increment). Only the leave-formation break reports a replacement, so a
        // restart does not take dt off the jink timers twice.
        if (UpdateMemberBreak(threatened, i, dt) && restarts++ <= count)
            i = -1;
    }
}

// Works on changes of state: the step from 0 to 1 acts once, staying at 1 under threat runs the
// jink timer, and the step back to 0 sends the member home. A member that is neither threatened
// nor breaking costs nothing.
bool aiSquadObjective::UpdateMemberBreak(bool threatened, int32_t i, float dt)
{
    if (m_squad == nullptr || i < 0 || i >= aiSquadObjective_MemberSlots)
        return false;
    const int32_t breakType = m_squad->m_breakType;
    const int32_t leader = m_leaderIndex;
    bool replaced = false;

    if (threatened && m_breakState[i] != 1)
    {
        // Set before the leader is replaced, so that the mark travels with the member in the swap.
        // Set afterwards, it would land on whoever now holds position i.
        m_breakState[i] = 1;
        if (breakType == aiSquadBreakType_LeaveFormation)
        {
            // The id is taken before the swap because position i may then belong to someone else.
            // If leader 0 changes places with candidate 2, the breaking member is found again at 2
            // and the message goes there, after any orders the new leader's choice has sent.
            const int32_t memberId = m_squad->GetMemberId(i);
            if (i == leader)
            {
                ChooseNewLeader();
                replaced = true;
            }
            const int32_t position = m_squad->IndexOfMember(memberId);
            const int32_t kind =
                BreaksToFirstSide(position, m_leaderIndex) ? aiSquadMessage_BreakFirstSide : aiSquadMessage_BreakSecondSide;
            SendToMember(position, MakeOrder(kind, m_squad->m_objectiveTarget));
        }
        else if (breakType == aiSquadBreakType_Jink && i != leader)
        {
            // A zero timer makes the first jink due on the next update, since taking off dt brings
            // it to zero or below.
            m_breakTimer[i] = 0.0f;
        }
    }
    else if (threatened && breakType == aiSquadBreakType_Jink && i != leader)
    {
        m_breakTimer[i] -= dt;
        if (m_breakTimer[i] <= 0.0f)
        {
            const float multiplier = m_squad->m_jinkSpaceMultiplier;
            const float space = std::fabs(multiplier) > k_jinkMultiplierEpsilon ? k_jinkSpace : multiplier;
            const float u = aiSquadObjective_Uniform(-1.0f, 1.0f);
            const float v = aiSquadObjective_Uniform(-0.1f, 0.2f);
            const float w = aiSquadObjective_Uniform(-0.1f, 0.2f);
            // With space 10, draws of 0.8, 0.15 and -0.05 give steps of 16 cut to 10, then 3 and
            // -1. The last two draws run from -0.1 to 0.2, so those axes move between -2 and 4 and
            // tend towards positive offsets.
            const float step[3] = {Clamp(2.0f * space * u, space), Clamp(2.0f * space * v, space),
                                   Clamp(2.0f * space * w, space)};
            // Steps add up from one jink to the next, and the second clamp keeps the sum in
            // bounds: an x offset of 4 plus a step of 10 becomes 10, not 14.
            for (int32_t k = 0; k < 3; ++k)
                m_jinkOffset[i][k] = Clamp(m_jinkOffset[i][k] + step[k], space);
            SendFormationMessage(i, leader, m_squad->m_formationType, GetJinkOffset(i), true);
            float delay = aiSquadObjective_Uniform(1.0f, 1.5f);
            if (space > k_jinkSpace)
                delay *= space / k_jinkSpace;
            m_breakTimer[i] = delay;
        }
    }
    else if (!threatened && m_breakState[i] == 1)
    {
        // The jink offset is not cleared here, so a later break carries on from where this one
        // ended.
        m_breakState[i] = 0;
        m_breakTimer[i] = 0.0f;
        // With no leader, the member that has just become clear takes the lead at position 0. The
        // swap and the index must both be done before Start, which addresses its order to
        // m_leaderIndex.
        if (leader == -1)
        {
            if (i != 0)
                SwapMembers(i, 0);
            m_leaderIndex = 0;
            Start();
        }
        else if ((breakType == aiSquadBreakType_Jink && i != leader) || breakType == aiSquadBreakType_LeaveFormation)
        {
            SendFormationOrder(i);
        }
    }
    return replaced;
}

void aiSquadObjective::ResetBreakState()
{
    std::memset(m_jinkOffset, 0, sizeof(m_jinkOffset));
    std::memset(m_breakTimer, 0, sizeof(m_breakTimer));
    std::memset(m_breakState, 0, sizeof(m_breakState));
}

bool aiSquadObjective::BreaksToFirstSide(int32_t memberIndex, int32_t leaderIndex) const
{
    if (memberIndex == leaderIndex)
        return true;
    const int32_t type = m_squad != nullptr ? m_squad->m_formationType : aiFormationType_Count;
    // Only the sides are compared: any positive spacing gives the same answer.
    const maVector3D member = aiFormation_GetSlotOffset(type, memberIndex, 1.0f, false);
    const maVector3D leader = aiFormation_GetSlotOffset(type, leaderIndex, 1.0f, false);
    // Equal x counts as the first side. With the leader's slot at 0, a member at -1 breaks to the
    // second side and one at 0 or 1 to the first.
    return !(member.x < leader.x);
}

void aiSquadObjective::SendToMember(int32_t memberIndex, const aiEntityMessage& message) const
{
    if (m_squad == nullptr || memberIndex < 0)
        return;
    const int32_t id = m_squad->GetMemberId(memberIndex);
    // Checks only that the entity exists; a dying or inactive member is still sent the message.
    if (aiSquadObjective_FindEntity(id) != nullptr)
        aiMessagingRights_SendMessage(id, message);
}

aiEntityMessage aiSquadObjective::MakeOrder(int32_t kind, int32_t eId) const
{
    return aiSquadObjective_MakeMessage(kind, eId, m_objectiveId, maVector3D(0.0f, 0.0f, 0.0f), m_parameter, 0, true);
}

// The message names the leader's entity and carries -1 in place of the objective id, unlike
// MakeOrder. A member slot at x 30, a leader slot at x 10 and an extra of 2 give an offset of 22.
// Both slots must use the same formation type and spacing, or their difference would mean nothing.
void aiSquadObjective::SendFormationMessage(int32_t memberIndex, int32_t leaderIndex, int32_t formationType,
                                            const maVector3D& extra, bool final) const
{
    if (m_squad == nullptr || memberIndex < 0 || leaderIndex < 0)
        return;
    const aiEntity* member = m_squad->GetMember(memberIndex);
    if (member == nullptr)
        return;
    const float spacing = m_squad->LeaderSpacing();
    const maVector3D own = aiFormation_GetSlotOffset(formationType, memberIndex, spacing, false);
    const maVector3D lead = aiFormation_GetSlotOffset(formationType, leaderIndex, spacing, false);
    const maVector3D offset(own.x - lead.x + extra.x, own.y - lead.y + extra.y, own.z - lead.z + extra.z);
    SendToMember(memberIndex, aiSquadObjective_MakeMessage(aiSquadMessage_FlyInFormation, m_squad->GetMemberId(leaderIndex),
                                                           -1, offset, -1.0f, int32_t(member->GetUnitType()), final));
}

void aiSquadObjective::SendSlotOrder(int32_t memberIndex) const
{
    if (m_squad != nullptr)
        SendFormationMessage(memberIndex, m_leaderIndex, m_squad->m_formationType, maVector3D(0.0f, 0.0f, 0.0f), true);
}

void aiSquadObjective::ReplaceLeaderAndRestart()
{
    if (TakeLeaderCandidate())
        Start();
}

// With leader index 0 and candidate 3, the two members change places and the index stays 0, so the
// slot offsets of the other positions relative to the leader do not change. With index -1 there is
// no place to swap into, and the index simply becomes 3.
bool aiSquadObjective::TakeLeaderCandidate()
{
    const int32_t candidate = ChooseLeaderCandidate();
    if (candidate == -1)
    {
        m_leaderIndex = -1;
        return false;
    }
    if (m_leaderIndex < 0)
        m_leaderIndex = candidate;
    else
        SwapMembers(candidate, m_leaderIndex);
    return true;
}

void aiSquadObjective::SendFormationOrdersFromLeader()
{
    if (m_squad != nullptr)
        m_squad->SendFormationOrders(m_leaderIndex, m_squad->LeaderSpacing());
}

int32_t aiSquadObjective::GetTarget() const
{
    return m_squad != nullptr ? m_squad->m_objectiveTarget : -1;
}

aiEntity* aiSquadObjective::GetLeaderEntity() const
{
    return m_squad != nullptr && m_leaderIndex >= 0 ? m_squad->GetMember(m_leaderIndex) : nullptr;
}

// Positions outside the array, -1 included, read as not breaking, so a leader index can be passed
// without a check.
uint8_t aiSquadObjective::GetBreakState(int32_t memberIndex) const
{
    return memberIndex >= 0 && memberIndex < aiSquadObjective_MemberSlots ? m_breakState[memberIndex] : 0;
}

float aiSquadObjective::GetBreakTimer(int32_t memberIndex) const
{
    return memberIndex >= 0 && memberIndex < aiSquadObjective_MemberSlots ? m_breakTimer[memberIndex] : 0.0f;
}

maVector3D aiSquadObjective::GetJinkOffset(int32_t memberIndex) const
{
    if (memberIndex < 0 || memberIndex >= aiSquadObjective_MemberSlots)
        return maVector3D(0.0f, 0.0f, 0.0f);
    return maVector3D(m_jinkOffset[memberIndex][0], m_jinkOffset[memberIndex][1], m_jinkOffset[memberIndex][2]);
}

// The order and widths are the checkpoint format: 16 bytes, then 17 for each of 60 positions, 1036
// in all, whatever the real member count. Changing either makes existing saves unreadable.
void aiSquadObjective::SerialiseBase(utlSerializer& serializer, aiSquad* squad)
{
    serializer.Serialise(&m_leaderIndex, 4);
    serializer.Serialise(&m_objectiveId, 4);
    serializer.Serialise(&m_parameter, 4);
    serializer.Serialise(&m_commonUnitType, 4);
    for (int32_t i = 0; i < aiSquadObjective_MemberSlots; ++i)
    {
        serializer.Serialise(m_jinkOffset[i], 12);
        serializer.Serialise(&m_breakTimer[i], 4);
        serializer.Serialise(&m_breakState[i], 1);
    }
    // The pointer itself is never stored. An objective loaded with id -1 stays detached, and Tick
    // then returns at once.
    if (serializer.IsLoading())
        m_squad = m_objectiveId != -1 ? squad : nullptr;
}

void aiSquadObjective::SerialisePhase(utlSerializer& serializer)
{
    // Goes through a 32-bit local so that a loaded value can be checked before it becomes the
    // enum: -1 or 12 turns into None. When saving, the local is a copy and m_phase is not written.
    int32_t phase = m_phase;
    serializer.Serialise(&phase, 4);
    if (serializer.IsLoading())
        m_phase = phase >= 0 && phase < aiSquadObjectivePhase_Count ? aiSquadObjectivePhase(phase) : aiSquadObjectivePhase_None;
}

void aiSquadObjective::SerialiseBaseAndPhase(utlSerializer& serializer, aiSquad* squad)
{
    SerialiseBase(serializer, squad);
    SerialisePhase(serializer);
}

// ---------------------------------------------------------------------------
// FollowWaypoints, FollowPath, FollowWaypointsThenPath

void aiSquadObjective_FollowWaypoints::Begin(aiSquad* squad, int32_t objectiveId, int32_t waypoint, float speed,
                                             bool pathFlag, bool switchPending)
{
    Initialise(squad, objectiveId, speed);
    m_pathFlag = pathFlag ? 1 : 0;
    m_switchPending = switchPending ? 1 : 0;
    m_waypoint = waypoint;
    // Without the path flag the leader follows waypoints; with it alone, the path at once. With
    // both flags it begins on waypoints and is moved to the path by OnLeaderNextWaypoint.
    const int32_t kind = !pathFlag || switchPending ? aiSquadMessage_FollowWaypoints : aiSquadMessage_FollowPath;
    SendToMember(m_leaderIndex, MakeOrder(kind, m_waypoint));
    SendFormationOrdersFromLeader();
    m_phase = aiSquadObjectivePhase_Following;
}

void aiSquadObjective_FollowWaypoints::Update(float dt)
{
    if (m_phase == aiSquadObjectivePhase_Following)
        UpdateMembers(dt);
}

// With waypoint 5 stored and a switch pending, a report of 5 changes nothing. A report of 6 sends
// the path order for 5, clears the pending flag and stores 6; a later 7 is only stored. The order
// must be built before the new waypoint is stored.
void aiSquadObjective_FollowWaypoints::OnLeaderNextWaypoint(int32_t waypoint)
{
    if (m_switchPending != 0 && waypoint != m_waypoint)
    {
        SendToMember(m_leaderIndex, MakeOrder(aiSquadMessage_FollowPath, m_waypoint));
        m_switchPending = 0;
    }
    m_waypoint = waypoint;
}

// Adds the phase, the reserved word and the waypoint to the base record, 1048 bytes in all. The
// two flags are not part of it, so loading clears them rather than keeping what the object held
// before.
void aiSquadObjective_FollowWaypoints::Serialise(utlSerializer& serializer, aiSquad* squad)
{
    SerialiseBase(serializer, squad);
    SerialisePhase(serializer);
    serializer.Serialise(&m_reserved, 4);
    serializer.Serialise(&m_waypoint, 4);
    if (serializer.IsLoading())
    {
        m_pathFlag = 0;
        m_switchPending = 0;
    }
}

void aiSquadObjective_FollowWaypoints::OnMemberBeginDying(int32_t entityId)
{
    // Compares entity ids, since positions can be swapped. The death of anyone but the leader
    // needs no new orders here.
    if (m_squad != nullptr && m_leaderIndex >= 0 && m_squad->GetMemberId(m_leaderIndex) == entityId)
        ChooseNewLeader();
}

int32_t aiSquadObjective_FollowWaypoints::GetLeaderIndex()
{
    return m_leaderIndex;
}

void aiSquadObjective_FollowWaypoints::ChooseNewLeader()
{
    if (TakeLeaderCandidate())
    {
        // A path follower's new leader is first sent to the current waypoint; the pending flag
        // then makes the next change of waypoint return it to the path.
        if (m_pathFlag != 0)
            m_switchPending = 1;
        SendToMember(m_leaderIndex, MakeOrder(aiSquadMessage_FollowWaypoints, m_waypoint));
        SendFormationOrdersFromLeader();
    }
    m_phase = aiSquadObjectivePhase_Following;
}

// Orders the leader alone and leaves the phase as it is; Begin and ChooseNewLeader are what send
// the formation orders.
void aiSquadObjective_FollowWaypoints::Start()
{
    if (m_leaderIndex != -1)
        SendToMember(m_leaderIndex, MakeOrder(aiSquadMessage_FollowWaypoints, m_waypoint));
}

void aiSquadObjective_FollowWaypoints::SendFormationOrder(int32_t memberIndex)
{
    SendSlotOrder(memberIndex);
}

void aiSquadObjective_FollowWaypoints::UpdateMembers(float dt)
{
    UpdateBreaks(dt);
}

// ---------------------------------------------------------------------------
// AttackFollowWaypoints

namespace
{
// Aircraft, vehicles, flak guns and ships.
constexpr uint32_t k_attackEntityTypes = 0x28C6;
// Half sizes of a box along the world axes, not turned with the leader: 4000 by 10000 by 4000 in
// full. A leader at y 1000 searches from -4000 to 6000.
constexpr float k_attackBoxHalfX = 2000.0f;
constexpr float k_attackBoxHalfY = 5000.0f;
constexpr float k_attackBoxHalfZ = 2000.0f;

// The nearest enemy round the leader that a member may attack; -1 for none.
int32_t FindAttackTarget(int32_t leaderId)
{
    const aiEntity* leader = aiSquadObjective_FindEntity(leaderId);
    aiQueryManager* queries = aiQueryManager::GetInstance();
    if (leader == nullptr || queries == nullptr)
        return -1;
    const maVector3D position = leader->GetPosition();
    aiQuery query = {};
    query.m_entityTypeMask = k_attackEntityTypes;
    // All bits set, so unit types filter nothing out and the entity type mask alone decides what
    // kinds can match.
    query.m_unitTypeMask = 0xFFFFFFFFu;
    query.m_queryType = aiQueryType_NearestEnemy;
    query.m_querierId = leaderId;
    query.m_tokenCondition = aiQueryTokens_UntargetedElseFreeSlot;
    query.m_readiness = 1;
    const float half[3] = {k_attackBoxHalfX, k_attackBoxHalfY, k_attackBoxHalfZ};
    const float centre[3] = {position.x, position.y, position.z};
    for (int32_t k = 0; k < 3; ++k)
    {
        query.m_boxMin[k] = centre[k] - half[k];
        query.m_boxMax[k] = centre[k] + half[k];
    }
    return queries->ExecuteQuery(query);
}
} // namespace

void aiSquadObjective_AttackFollowWaypoints::Begin(aiSquad* squad, int32_t objectiveId, int32_t waypoint, float speed)
{
    aiSquadObjective_FollowWaypoints::Begin(squad, objectiveId, waypoint, speed, false, false);
}

// Replaces the break walk, so the squad's break type has no effect here, and m_breakState means
// "sent to engage" instead. The method returns after its first engage order, so three idle members
// are sent out over three calls, each with a newly queried target.
void aiSquadObjective_AttackFollowWaypoints::UpdateMembers(float dt)
{
    (void)dt;
    if (m_squad == nullptr)
        return;
    const int32_t target = FindAttackTarget(m_squad->GetLeaderEntityId());
    const int32_t count = int32_t(m_squad->GetMemberCount());
    for (int32_t j = 0; j < count; ++j)
    {
        aiEntity* member = m_squad->GetMember(j);
        if (!aiSquadObjective_IsLiving(member) || member->GetKnowledgeData() == nullptr)
            continue;
        if (m_breakState[j] == 0)
        {
            // The shared target comes first; a member falls back on its own threat only when the
            // query found none.
            int32_t engage = target;
            if (engage == -1 && aiSquadObjective_IsThreatened(*member))
                engage = aiSquadObjective_NearestThreat(*member, nullptr);
            if (engage == -1)
                continue;
            SendToMember(j, MakeOrder(aiSquadMessage_Engage, engage));
            m_breakState[j] = 1;
            return;
        }
        // A member whose target is still alive is left to its fight. A target id of -1 finds no
        // entity and so counts as nothing to fight.
        if (aiSquadObjective_IsLiving(aiSquadObjective_FindEntity(aiSquadObjective_GetEnemyTarget(*member))))
            continue;
        if (target != -1)
        {
            SendToMember(j, MakeOrder(aiSquadMessage_Engage, target));
            return;
        }
        // Reached only by an engaged member with no living target and no query result. It drops
        // both targets before joining another member's fight or regrouping.
        if (aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*member))
        {
            knowledge->hostileTarget.targetId = -1;
            knowledge->friendlyTarget.targetId = -1;
        }
        for (int32_t k = 0; k < count; ++k)
        {
            const aiEntity* other = m_squad->GetMember(k);
            if (k == j || !aiSquadObjective_IsLiving(other))
                continue;
            const int32_t otherTarget = aiSquadObjective_GetEnemyTarget(*other);
            if (aiSquadObjective_IsLiving(aiSquadObjective_FindEntity(otherTarget)))
            {
                SendToMember(j, MakeOrder(aiSquadMessage_Engage, otherTarget));
                return;
            }
        }
        // Nobody has anything to fight: regroup and carry on along the waypoints.
        const int32_t first = m_squad->FirstLivingMember();
        m_squad->SendFormationOrders(first, m_squad->LeaderSpacing());
        SendToMember(first, MakeOrder(aiSquadMessage_FollowWaypoints, m_waypoint));
        // Clears the marks of all positions, not just this member's, because the whole squad has
        // been called back and anyone may be sent out again.
        std::memset(m_breakState, 0, sizeof(m_breakState));
        return;
    }
}

// ---------------------------------------------------------------------------

aiSquadObjective* aiSquadObjective_Construct(void* storage, int32_t kind)
{
    // Placement new does not end the life of an object already in the storage, so that must be
    // destroyed first. A new class needs a case here and an entry in the list behind
    // aiSquadObjective_LargestSize, or the size assertion does not cover it.
    switch (kind)
    {
    case aiSquadObjectiveType_FollowWaypoints:
    case aiSquadObjectiveType_FollowPath:
    case aiSquadObjectiveType_FollowWaypointsThenPath:
        // The three kinds share one class and are told apart only by the flags later passed to its
        // Begin.
        return new (storage) aiSquadObjective_FollowWaypoints();
    case aiSquadObjectiveType_InterceptTarget:
        return new (storage) aiSquadObjective_InterceptTarget();
    case aiSquadObjectiveType_DestroyGroundTarget:
        return new (storage) aiSquadObjective_DestroyGroundTarget();
    case aiSquadObjectiveType_BreakFormation:
        return new (storage) aiSquadObjective_BreakFormation();
    case aiSquadObjectiveType_HoldingPattern:
        return new (storage) aiSquadObjective_HoldingPattern();
    case aiSquadObjectiveType_CarpetBombGroundTarget:
        return new (storage) aiSquadObjective_CarpetBombGroundTarget();
    case aiSquadObjectiveType_AttackFollowWaypoints:
        return new (storage) aiSquadObjective_AttackFollowWaypoints();
    case aiSquadObjectiveType_DefendTarget:
        return new (storage) aiSquadObjective_DefendTarget();
    case aiSquadObjectiveType_EngageTarget:
        return new (storage) aiSquadObjective_EngageTarget();
    case aiSquadObjectiveType_Dismissed:
        return new (storage) aiSquadObjective_Dismissed();
    default:
        return nullptr;
    }
}
