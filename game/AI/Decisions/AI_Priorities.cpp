/*
 * Publishes the mission's priority records as a table, keeps the priority slots of each entity up
 * to date against it, and starts the objective of the slot that wins. Evaluation runs twice over
 * shared data: job workers go first in quiet mode, where an evaluator gives a slot up rather than
 * log, and the main thread then repeats the slots given up with logging on. Slot states written
 * there are what the per-entity update reads when it selects a slot. A table must be loaded before
 * evaluation finds any record, and its records must outlive it.
 */
#include "AI/Decisions/AI_Priorities.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/World/AI_EntityUpdate.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Decisions/AI_PriorityReadiness.h"
#include "AI/Wingmen/AI_Orders.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Mission/AI_Waypoint.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "Job/JOB_Tasks.h"
#include "Tracing/CR_Log.h"

// The loaded table is the mission's own array read through aiPriorityRecord, with no conversion in
// between. A field added, moved or resized in one struct must change in the other too.
static_assert(sizeof(aiMissionSpec::Priority) == sizeof(aiPriorityRecord));
static_assert(offsetof(aiMissionSpec::Priority, escortOffset) == offsetof(aiPriorityRecord, escortOffset));
static_assert(offsetof(aiMissionSpec::Priority, target) == offsetof(aiPriorityRecord, target));

namespace
{
// Small constants of the stay-near height band.
constexpr uint32_t k_constantMinHeight = 48;
constexpr uint32_t k_constantMaxHeight = 49;
// Half-size of the cube around the entity that the defend test searches.
constexpr float k_defendHalfSize = 3000.0f;

// Owned here: created by aiPriority_LoadTable, deleted by aiPriority_ReleaseTable, null while no
// table is published.
dfStore* s_tableStore = nullptr;

// Bad priority data is evaluated every frame: each fault of a record is reported once per loaded
// table (main thread only).
enum PriorityFault : int32_t
{
    PriorityFault_Hold,
    PriorityFault_List,
    PriorityFault_Escort,
    PriorityFault_Containment,
    PriorityFault_Invalid,
};
// Keyed by placement id and fault, so records that share a placement id also share their one
// report.
std::set<std::pair<int32_t, int32_t>> s_reportedFaults;

// Asking marks the fault as reported, so call it only when the warning follows at once. Callers
// test quiet first, which keeps the workers away from this unguarded set.
bool PriorityFirstReport(const aiPriorityRecord& record, PriorityFault fault)
{
    return s_reportedFaults.insert({record.placementId, fault}).second;
}

// A name of the table, else the leading number of the text with the warning.
int32_t ParseNamed(const char* text, const char* const* names, int32_t count, int32_t firstValue, const char* warning)
{
    // strcmp and strtol both need a real string, so null is replaced before either sees it.
    if (text == nullptr)
        text = "";
    // The index of the match becomes the value, so the names must stand in enum order without
    // gaps: "Defend" at index 2 of the type names gives aiPriorityType_Hold + 2.
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(text, names[i]) == 0)
            return firstValue + i;
    crLog_Warning(warning, text);
    // The number is not checked against the enum: "12x" gives 12, and text without a leading
    // number gives 0.
    return int32_t(std::strtol(text, nullptr, 10));
}

// Writes the zone and its two flags together, so a reader that finds the flags set can use the
// centre and both distances.
void SetCentre(aiPrioritySlot& slot, const maVector3D& centre, float inner, float outer)
{
    slot.centre[0] = centre.x;
    slot.centre[1] = centre.y;
    slot.centre[2] = centre.z;
    slot.innerDistance = inner;
    slot.outerDistance = outer;
    // The flags are added to those already there and not cleared later in this code, so a slot
    // once placed keeps its last zone when a later evaluation leaves it alone.
    slot.slotFlags |= aiPrioritySlotFlag_CentreKnown | aiPrioritySlotFlag_DistancesKnown;
}

// Possible outranks ready: a target that is gone gives NotPossible even when the readiness test
// said yes.
int32_t StateOf(bool possible, bool ready)
{
    return !possible ? aiPrioritySlotState_NotPossible
                     : (ready ? aiPrioritySlotState_Ready : aiPrioritySlotState_Possible);
}

const aiRuntimeEntityList* ListOf(int32_t listId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetEntityList(listId) : nullptr;
}

// Entity-list step; false (slot untouched) without the list.
bool EntityListStep(aiPrioritySlot& slot, const aiPriorityRecord& record, bool ready)
{
    const aiRuntimeEntityList* list = ListOf(record.target);
    if (list == nullptr)
        return false;
    // A list without live members is not possible, whatever ready says.
    slot.slotState = StateOf(list->GetLiveCount() != 0, ready);
    // The zone distances count from the edge of the list, not its centre: radius 500 with
    // zoneInner 200 puts the inner distance at 700.
    SetCentre(slot, list->GetCentre(), list->GetRadius() + record.zoneInner, list->GetRadius() + record.zoneOuter);
    return true;
}

// The evaluators below return false, and leave the slot for the main thread, when quiet and the
// slot would report (bad data) or its readiness needs the main thread's pass.
bool EvaluateList(aiPrioritySlot& slot, const aiPhysics& physics, const aiPriorityRecord& record, bool defend,
                  aiPriorityReadiness& readiness, bool quiet)
{
    // Bad data counts as handled once it can be reported: the slot keeps its earlier state and
    // zone, and the result is true.
    if (record.targetType != aiPriorityTarget_EntityList)
    {
        // The quiet test has to come before PriorityFirstReport, which changes a set that belongs
        // to the main thread.
        if (quiet)
            return false;
        if (PriorityFirstReport(record, PriorityFault_List))
            crLog_Warning(defend ? "Priority %d is aiPriorityType_Defend, targetType(%d) was not "
                                   "aiPriorityTarget_EntityList!\n"
                                 : "Priority %d is aiPriorityType_Attack, targetType(%d) was not "
                                   "aiPriorityTarget_EntityList!\n",
                          record.placementId, record.targetType);
        return true;
    }
    const aiRuntimeEntityList* list = ListOf(record.target);
    // A missing list has nothing to report, so this is no reason to defer; the slot keeps the
    // state it had.
    if (list == nullptr)
        return true;
    const int32_t self = int32_t(physics.m_entityId);
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // Only the defend test needs the entity itself, to leave it out of the search; the attack test
    // works from the id.
    const aiEntity* entity = defend && manager != nullptr ? manager->GetEntity(self) : nullptr;
    const maVector3D& position = physics.m_trajectory.m_position;
    bool ready = false;
    if (quiet)
    {
        const aiPriorityReadiness::Answer answer =
            defend ? readiness.TryDefendReady(entity, position, k_defendHalfSize, *list)
                   : readiness.TryAttackReady(self, *list);
        // Nothing but the strategic value has been written so far, so the main thread can evaluate
        // the slot again from the start.
        if (answer == aiPriorityReadiness::Answer_Defer)
            return false;
        ready = answer == aiPriorityReadiness::Answer_Yes;
    }
    else
        ready = defend ? readiness.DefendReady(entity, position, k_defendHalfSize, *list)
                       : readiness.AttackReady(self, *list);
    // The list was already found above, so the step's own result is not needed.
    EntityListStep(slot, record, ready);
    return true;
}

const aiSquad* SquadOf(int32_t squadId)
{
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    return squads != nullptr ? squads->GetSquadById(squadId) : nullptr;
}

// Squad step: not possible once every member is gone; centre and zone round the squad's bounds.
void SquadStep(aiPrioritySlot& slot, const aiPriorityRecord& record, const aiSquad& squad, bool ready)
{
    // With 4 members and 3 gone the squad is still possible; with 4 gone, or with no members at
    // all (0 < 0), it is not.
    slot.slotState = StateOf(squad.CountGoneMembers() < squad.GetMemberCount(), ready);
    SetCentre(slot, squad.m_centre, squad.m_radius + record.zoneInner, squad.m_radius + record.zoneOuter);
}

// An escort is ready as long as its squad is alive, with no test on the escorting entity.
bool EvaluateEscort(aiPrioritySlot& slot, const aiPriorityRecord& record, bool quiet)
{
    // The target is read as a squad id only when the type says so. Another target type and an
    // unknown squad end in the same branch and share one report.
    const aiSquad* squad = record.targetType == aiPriorityTarget_Squad ? SquadOf(record.target) : nullptr;
    if (squad == nullptr)
    {
        if (quiet)
            return false;
        if (PriorityFirstReport(record, PriorityFault_Escort))
            crLog_Warning("Priority %d is aiPriorityType_Escort, targetType(%d) was not aiPriorityTarget_Squad, "
                          "or squad %d does not exist!\n",
                          record.placementId, record.targetType, record.target);
        return true;
    }
    SquadStep(slot, record, *squad, squad->IsAlive());
    return true;
}

// Passes ready as false or writes Possible directly, so a containment slot is never made Ready
// here. Its zone still counts in aiPriority_StayNearTest, which accepts Possible slots.
bool EvaluateContainment(aiPrioritySlot& slot, const aiPriorityRecord& record, bool quiet)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    switch (record.targetType)
    {
    // The result of the step is dropped: a missing list leaves the slot alone and is not reported.
    case aiPriorityTarget_EntityList: EntityListStep(slot, record, false); return true;
    case aiPriorityTarget_Squad:
        // A missing squad leaves the slot as it is.
        if (const aiSquad* squad = SquadOf(record.target))
            SquadStep(slot, record, *squad, false);
        return true;
    case aiPriorityTarget_Anchor:
    case aiPriorityTarget_Entity:
    {
        const bool anchor = record.targetType == aiPriorityTarget_Anchor;
        // The target is a placement id from the mission data here, not a runtime entity id.
        // Without a manager the lookup counts as failed and is reported like an unknown id.
        const aiEntity* entity = manager == nullptr ? nullptr
                                 : anchor           ? manager->FindAnchorByPlacementId(record.target)
                                                    : manager->FindEntityByPlacementId(record.target);
        if (entity == nullptr)
        {
            if (quiet)
                return false;
            if (PriorityFirstReport(record, PriorityFault_Containment))
                crLog_Warning(anchor ? "aiPriority %d is of type Containment, TargetType Anchor, references "
                                       "aiAnchor %d which does not exist!\n"
                                     : "aiPriority %d is of type Containment, TargetType Entity, references "
                                       "aiEntity %d which does not exist!\n",
                              record.placementId, record.target);
            return true;
        }
        // The target is a point, so no radius is added: the zone distances are used as the record
        // gives them.
        slot.slotState = aiPrioritySlotState_Possible;
        SetCentre(slot, entity->GetPosition(), record.zoneInner, record.zoneOuter);
        return true;
    }
    default:
        if (quiet)
            return false;
        if (PriorityFirstReport(record, PriorityFault_Containment))
            crLog_Warning("aiPriority %d is of type Containment, TargetType %d, not valid for Containment!\n",
                          record.placementId, record.targetType);
        return true;
    }
}

// Ends whatever objective runs and leaves the head with order id -1. The start cases below call it
// before they fill the goal anew.
void EndCurrent(aiLogicComplex& logic)
{
    aiObjective_End(logic.objective);
    logic.objective.head.orderId = -1;
}

// Works from logic.currentSlot, so the caller must store the new slot first. mainThread chooses
// between calling the escort operations directly and sending them as requests.
void StartSlotObjective(aiLogicComplex& logic, const aiKnowledgeComplex& knowledge, const aiFlightPhysics& physics,
                        bool mainThread)
{
    const int32_t slot = logic.currentSlot;
    // Turns away aiPrioritySlot_None (-1) and aiPrioritySlot_Forced (-2) as well as indexes past
    // the last slot.
    if (slot < 0 || slot >= aiKnowledge_PrioritySlotCount)
        return;
    const aiPriorityRecord* record = aiPriority_GetRecord(knowledge.prioritySlots[slot].priorityIndex);
    if (record == nullptr)
        return;
    switch (record->type)
    {
    case aiPriorityType_Hold:
    {
        const bool start = record->targetType == aiPriorityTarget_WaypointStart;
        // Tested before EndCurrent, so a record with the wrong target type leaves the running
        // objective in place.
        if (!start && record->targetType != aiPriorityTarget_WaypointEnd)
            return;
        EndCurrent(logic);
        // One of the two waypoint ids is real and the other is -1: target 12 goes in as (12, -1)
        // for WaypointStart and as (-1, 12) for WaypointEnd.
        aiOrders_StartFollowWaypoints(logic.objective.goal, physics, start ? record->target : -1,
                                      start ? -1 : record->target, record->speed);
        logic.objective.head.orderId = -1;
        return;
    }
    // Both types run the same target-list start; the flag passed with it tells defend from attack.
    case aiPriorityType_Attack:
    case aiPriorityType_Defend:
        EndCurrent(logic);
        aiOrders_StartTargetList(logic.objective.goal, physics, record->target,
                                 record->type == aiPriorityType_Defend, record->speed);
        logic.objective.head.orderId = -1;
        return;
    case aiPriorityType_Escort:
    {
        EndCurrent(logic);
        const int32_t self = int32_t(physics.m_common.m_entityId);
        // Offset places the entity by a vector from the record, Join by an index in the squad.
        // Unlike the cases above, neither fills logic.objective here: the move goes through the
        // entity-modify calls.
        if (record->escortType == aiEscortType_Offset)
        {
            const maVector3D offset(record->escortOffset[0], record->escortOffset[1], record->escortOffset[2]);
            if (mainThread)
                aiEntityModify::SendEscortFormationMove(self, record->target, offset);
            else
                aiEntityModifyInvoke::SendEscortFormationMove(self, record->target, offset);
        }
        else if (record->escortType == aiEscortType_Join)
        {
            if (mainThread)
                aiEntityModify::SendEscortSlotMove(self, record->target, record->escortIndex);
            else
                aiEntityModifyInvoke::SendEscortSlotMove(self, record->target, record->escortIndex);
        }
        return;
    }
    case aiPriorityType_Containment:
        // EvaluateContainment does not set Ready, and aiPriority_SelectSlot takes Ready slots
        // only, hence the warning.
        crLog_Warning("aiPriorityType_Containment is never supposed to become valid!\n");
        return;
    default: crLog_Warning("Changed to Invalid Priority Type"); return;
    }
}
} // namespace

int32_t aiPriority_ParseType(const char* text)
{
    // The order is that of the enum from Hold onwards, and the count in the call below must grow
    // with the array.
    static const char* const names[] = {"Hold", "Attack", "Defend", "Escort", "Containment"};
    return ParseNamed(text, names, 5, aiPriorityType_Hold,
                      "Unknown PriorityType '%s'.  Using direct number, may not be desired result.  Will error "
                      "eventually, you have been warned.\n");
}

int32_t aiPriority_ParseTarget(const char* text)
{
    // Same rule as for the types: enum order starting at Invalid, with the count passed by hand.
    static const char* const names[] = {"Invalid", "EntityList", "Squad", "WaypointStart", "WaypointEnd", "Anchor",
                                        "Entity"};
    return ParseNamed(text, names, 7, aiPriorityTarget_Invalid,
                      "Unknown PriorityTarget '%s'.  Using direct number, may not be desired result.  Will error "
                      "eventually, you have been warned.\n");
}

// Unlike the two parsers above, null or unknown text gives None without a warning, and numbers are
// not read.
int32_t aiPriority_ParseEscortType(const char* text)
{
    if (text != nullptr && std::strcmp(text, "Offset") == 0)
        return aiEscortType_Offset;
    if (text != nullptr && std::strcmp(text, "Join") == 0)
        return aiEscortType_Join;
    return aiEscortType_None;
}

// Replaces any table already published, even when the new mission turns out to have no records.
// The mission must stay loaded until aiPriority_ReleaseTable, since readers get pointers straight
// into its array.
void aiPriority_LoadTable(const aiMissionSpec& mission)
{
    aiPriority_ReleaseTable();
    s_reportedFaults.clear();
    const uint32_t count = mission.GetPriorityCount();
    // With a count of zero there is no first record to point the store at, so nothing is
    // published.
    if (count == 0 || !dfConstants_IsInitialised())
        return;
    // The records stay the mission's; the store only points at them.
    s_tableStore = new dfStore(count, sizeof(aiPriorityRecord),
                               const_cast<aiMissionSpec::Priority*>(mission.GetPriority(0)));
    dfConstants_RegisterLarge(aiPriorityLargeConstant_Table, s_tableStore);
}

// May be called with no table loaded; it then just forgets the reported faults.
void aiPriority_ReleaseTable()
{
    s_reportedFaults.clear();
    if (s_tableStore == nullptr)
        return;
    // Withdrawn before it is deleted, so the constant does not refer to a store that is already
    // freed.
    dfConstants_UnregisterLarge(aiPriorityLargeConstant_Table, s_tableStore);
    delete s_tableStore;
    s_tableStore = nullptr;
}

// Also the test for an unused slot: callers treat null as "no priority here". The pointer reaches
// into the mission's array and is good only while that table is loaded.
const aiPriorityRecord* aiPriority_GetRecord(int32_t priorityIndex)
{
    if (priorityIndex < 0 || !dfConstants_IsInitialised() || !dfConstants_IsValid(aiPriorityLargeConstant_Table))
        return nullptr;
    // The constant knows its size in bytes, so the count is derived: with three records the
    // indexes 0 to 2 pass and 3 gives null.
    const uint32_t count = dfConstants_GetSize(aiPriorityLargeConstant_Table) / sizeof(aiPriorityRecord);
    // Negative indexes were turned away above, so the cast to unsigned cannot change the value.
    if (uint32_t(priorityIndex) >= count)
        return nullptr;
    return static_cast<const aiPriorityRecord*>(dfConstants_Get(aiPriorityLargeConstant_Table)) + priorityIndex;
}

namespace
{
// False means the slot is left for the main thread and occurs only when quiet; with quiet false
// every path returns true.
bool EvaluateSlot(aiPrioritySlot& slot, const aiPhysics& physics, const aiPriorityRecord& record,
                  aiPriorityReadiness& readiness, bool quiet)
{
    // Written even when the slot is then deferred; the second pass writes the same value again.
    slot.strategicValue = record.strategicValue;
    switch (record.type)
    {
    case aiPriorityType_Hold:
    {
        if (record.targetType != aiPriorityTarget_WaypointStart && record.targetType != aiPriorityTarget_WaypointEnd)
        {
            if (quiet)
                return false;
            if (PriorityFirstReport(record, PriorityFault_Hold))
                crLog_Warning("Priority %d is aiPriorityType_Hold, targetType(%d) was not "
                              "aiPriorityTarget_WaypointStart or aiPriorityTarget_WaypointEnd!\n",
                              record.placementId, record.targetType);
            return true;
        }
        const aiWaypointMap* map = aiWaypointMap::GetCurrent();
        const aiWaypoint* waypoint = nullptr;
        if (map != nullptr)
        {
            // An unknown waypoint is reported by the map.
            waypoint = map->FindWaypointQuietly(record.target);
            // A target of -1 names no waypoint and is not reported; any other unknown id is.
            if (waypoint == nullptr && record.target != -1)
            {
                if (quiet)
                    return false;
                // Called for its report alone, as the quiet lookup has already failed.
                map->FindWaypoint(record.target);
            }
        }
        // Hold has no condition to wait for: the slot is ready whether or not a waypoint was
        // found, and without one its zone is centred on the origin.
        slot.slotState = aiPrioritySlotState_Ready;
        SetCentre(slot, waypoint != nullptr ? waypoint->Position : maVector3D(0.0f, 0.0f, 0.0f), record.zoneInner,
                  record.zoneOuter);
        return true;
    }
    case aiPriorityType_Attack: return EvaluateList(slot, physics, record, false, readiness, quiet);
    case aiPriorityType_Defend: return EvaluateList(slot, physics, record, true, readiness, quiet);
    case aiPriorityType_Escort: return EvaluateEscort(slot, record, quiet);
    case aiPriorityType_Containment: return EvaluateContainment(slot, record, quiet);
    // Unlike the default case, this type gets a definite state and a fixed zone; an unknown type
    // keeps the state its slot already had.
    case aiPriorityType_Invalid6:
        if (quiet)
            return false;
        if (PriorityFirstReport(record, PriorityFault_Invalid))
            crLog_Warning("Invalid priority type.");
        slot.slotState = aiPrioritySlotState_NotPossible;
        SetCentre(slot, maVector3D(0.0f, 0.0f, 0.0f), 1.0f, 2.0f);
        return true;
    default:
        if (quiet)
            return false;
        if (PriorityFirstReport(record, PriorityFault_Invalid))
            crLog_Warning("Invalid priority type.");
        return true;
    }
}
} // namespace

// Builds a readiness object for this one slot, so the list is gathered anew on each call. For many
// slots aiPriority_EvaluateAll shares one object.
void aiPriority_Evaluate(aiPrioritySlot& slot, const aiPhysics& physics, const aiPriorityRecord& record)
{
    aiPriorityReadiness readiness;
    EvaluateSlot(slot, physics, record, readiness, false);
}

namespace
{
// Borrowed pointers into one entity's component records. Both null stands for an entity with
// nothing to evaluate.
struct EvaluationItem
{
    aiKnowledgeComplex* knowledge;
    const aiPhysics* physics;
};

// The lines an evaluation reads of a record, fetched ahead as the entities are walked.
template <int Write, typename T>
void PrefetchRange(const T* first, size_t bytes)
{
    const char* at = reinterpret_cast<const char*>(first);
    const uintptr_t start = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(63);
    for (uintptr_t line = start; line < reinterpret_cast<uintptr_t>(at) + bytes; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line), Write);
}

// The entity's complex knowledge and physics records; false when it has none.
bool EvaluationItemOf(const aiEntityManager& manager, aiEntity* entity, EvaluationItem& item)
{
    if (entity == nullptr)
        return false;
    const aiEntityComponents* table = manager.GetComponents(entity->currentType);
    // Knowledge records differ in size between entity types. One smaller than aiKnowledgeComplex
    // has no slots to evaluate, and the cast below would read past its end.
    if (table == nullptr || !table->HasComponent(aiEntityComponentType_Knowledge) ||
        table->GetBlock(aiEntityComponentType_Knowledge).descriptor.elementSize < sizeof(aiKnowledgeComplex))
        return false;
    item.knowledge = static_cast<aiKnowledgeComplex*>(aiEntity_GetKnowledgeData(*entity));
    item.physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity));
    return item.knowledge != nullptr && item.physics != nullptr;
}

// The lists the table's attack and defend records name, made ready for the workers' tests.
void PrepareListsOfTable(aiPriorityReadiness& readiness)
{
    // The same guards as in aiPriority_GetRecord: without a published table there is no list to
    // prepare.
    if (!dfConstants_IsInitialised() || !dfConstants_IsValid(aiPriorityLargeConstant_Table))
        return;
    const uint32_t count = dfConstants_GetSize(aiPriorityLargeConstant_Table) / sizeof(aiPriorityRecord);
    const auto* records = static_cast<const aiPriorityRecord*>(dfConstants_Get(aiPriorityLargeConstant_Table));
    for (uint32_t i = 0; i < count; ++i)
    {
        const aiPriorityRecord& record = records[i];
        // Only these two types ask the readiness object, and only with an entity list as target. A
        // list not prepared here makes the workers' tests defer.
        if ((record.type == aiPriorityType_Attack || record.type == aiPriorityType_Defend) &&
            record.targetType == aiPriorityTarget_EntityList)
            if (const aiRuntimeEntityList* list = ListOf(record.target))
                readiness.Prepare(*list);
    }
}
} // namespace

// Main thread only, with a table loaded and no change to entities, squads or the table until it
// returns: workers and the second pass must see the same data.
void aiPriority_EvaluateAll()
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    const auto& entities = manager->GetActiveList().GetEntities();
    // One readiness pass for every slot: nothing changes entities or tokens in between.
    aiPriorityReadiness readiness;
    // Has to finish before the tasks start: it adds entries to the container that the workers then
    // search without a lock.
    PrepareListsOfTable(readiness);
    // The slots are evaluated in blocks of the active list on the job workers (each writes only
    // its own slots); a slot that would report, or whose attack test would, is marked and left
    // to the main thread, which then evaluates the marked slots in the list's order: the reports
    // come as from one pass in order.
    static_assert(aiKnowledge_PrioritySlotCount <= 8);
    // One byte per entity, one bit per slot: slots 0 and 2 left over give 1 + 4 = 5. Whole bytes
    // matter, since workers write neighbouring elements at the same time and packed bits would
    // collide.
    std::vector<uint8_t> left(entities.size(), 0);
    // The tasks hold references to locals of this function and the loop after them reads their
    // marks, so every block must be finished when this call returns.
    JobSystem_ForEachTask(
        "aiPriority_EvaluateAll", aiUpdate_EntityBlocks(entities.size()),
        [&](uint32_t block)
        {
            // The records are scattered: the entity ahead (its type and component cache) is
            // fetched, then its slots, physics and tokens; the records found ahead wait in a ring
            // until their entity's turn.
            constexpr size_t k_entityAhead = 8;
            // Block b covers the entities from b * aiUpdate_EntitiesPerBlock up to the next block,
            // cut at the end of the list. No entity falls in two blocks.
            const size_t first = size_t(block) * aiUpdate_EntitiesPerBlock;
            const size_t end = std::min(entities.size(), first + aiUpdate_EntitiesPerBlock);
            EvaluationItem ring[k_entityAhead] = {};
            const auto fetch = [&](size_t at)
            {
                EvaluationItem& item = ring[at % k_entityAhead];
                // The end test comes first, so entities is not indexed past this block.
                if (at >= end || !EvaluationItemOf(*manager, entities[at], item))
                {
                    // A failed lookup can leave knowledge set with physics null. Clearing both
                    // makes the single test of knowledge in the main loop enough.
                    item = {};
                    return;
                }
                // Fetched for writing because the evaluation stores into the slots; the physics
                // record is only read.
                PrefetchRange<1>(item.knowledge->prioritySlots, sizeof(item.knowledge->prioritySlots));
                PrefetchRange<0>(item.physics, sizeof(aiPhysics));
                // The attack test reads the asker's held tokens (the record's first line).
                if (const void* tokens = aiEntity_GetTokensData(*entities[at]))
                    __builtin_prefetch(tokens);
            };
            // Fills the ring for the first eight entities. Shorter blocks are covered by the end
            // test inside fetch.
            for (size_t i = first; i < first + k_entityAhead; ++i)
                fetch(i);
            for (size_t i = first; i < end; ++i)
            {
                // Two stages, eight entities apart: entity first + 16 has its type and cache
                // fetched at step 0, its records looked up and fetched at step 8, and its slots
                // evaluated at step 16.
                if (i + 2 * k_entityAhead < end)
                    if (const aiEntity* entity = entities[i + 2 * k_entityAhead])
                    {
                        __builtin_prefetch(&entity->currentType);
                        const char* cache = reinterpret_cast<const char*>(&entity->m_componentCacheMask);
                        // The range runs from the mask to the end of the cache array, so the mask
                        // must stay ahead of the array in aiEntity.
                        PrefetchRange<0>(cache, size_t(reinterpret_cast<const char*>(std::end(entity->m_componentCache)) - cache));
                    }
                // Copied out before the next fetch, which reuses the same place: at i = 3 the item
                // comes from ring[3], and fetch(11) then overwrites ring[11 % 8 = 3].
                const EvaluationItem item = ring[i % k_entityAhead];
                fetch(i + k_entityAhead);
                if (item.knowledge == nullptr)
                    continue;
                // A slot without a record is skipped and so is never marked.
                for (int32_t s = 0; s < aiKnowledge_PrioritySlotCount; ++s)
                    if (const aiPriorityRecord* record = aiPriority_GetRecord(item.knowledge->prioritySlots[s].priorityIndex))
                        if (!EvaluateSlot(item.knowledge->prioritySlots[s], *item.physics, *record, readiness, true))
                            left[i] |= uint8_t(1u << s);
            }
        });
    // Runs in list order on the calling thread, now with quiet off, so each marked slot gets its
    // reports and its final state.
    for (size_t i = 0; i < entities.size(); ++i)
    {
        EvaluationItem item;
        if (left[i] == 0 || !EvaluationItemOf(*manager, entities[i], item))
            continue;
        // A bit is set only for a slot whose record was found, and the table has not changed
        // since, so the record is dereferenced without a test.
        for (int32_t s = 0; s < aiKnowledge_PrioritySlotCount; ++s)
            if ((left[i] & (1u << s)) != 0)
                EvaluateSlot(item.knowledge->prioritySlots[s], *item.physics,
                             *aiPriority_GetRecord(item.knowledge->prioritySlots[s].priorityIndex), readiness, false);
    }
}

// Slot order is the order of precedence: with slot 1 Possible and slots 2 and 3 Ready the answer
// is 2. Strategic values are not compared.
int32_t aiPriority_SelectSlot(const aiLogicComplex&, const aiKnowledgeComplex& knowledge)
{
    for (int32_t i = 0; i < aiKnowledge_PrioritySlotCount; ++i)
    {
        const aiPrioritySlot& slot = knowledge.prioritySlots[i];
        const aiPriorityRecord* record = aiPriority_GetRecord(slot.priorityIndex);
        if (record != nullptr && record->placementId != -1 && slot.slotState == aiPrioritySlotState_Ready)
            return i;
    }
    return aiPrioritySlot_None;
}

void aiPriority_StartObjective(aiLogicComplex& logic, const aiKnowledgeComplex& knowledge,
                               const aiFlightPhysics& physics)
{
    StartSlotObjective(logic, knowledge, physics, false);
}

void aiPriority_StartObjectiveNow(aiLogicComplex& logic, const aiKnowledgeComplex& knowledge,
                                  const aiFlightPhysics& physics)
{
    StartSlotObjective(logic, knowledge, physics, true);
}

int32_t aiPriority_StayNearTest(const aiPhysics& physics, const aiKnowledgeComplex& knowledge, maVector3D* centre)
{
    int32_t count = 0;
    maVector3D sum(0.0f, 0.0f, 0.0f);
    // Starting from the largest float lets the first slot that counts set both limits.
    float inner = FLT_MAX;
    float outer = FLT_MAX;
    for (const aiPrioritySlot& slot : knowledge.prioritySlots)
    {
        // A slot no evaluation has placed yet has no centre to offer.
        if (slot.slotState < aiPrioritySlotState_Possible || slot.strategicValue != 1 ||
            (slot.slotFlags & aiPrioritySlotFlag_CentreKnown) == 0)
            continue;
        ++count;
        sum = maVector3D(sum.x + slot.centre[0], sum.y + slot.centre[1], sum.z + slot.centre[2]);
        // The two minima are taken apart and may come from different slots: 300/1200 and 500/900
        // give an inner distance of 300 and an outer one of 900.
        inner = slot.innerDistance < inner ? slot.innerDistance : inner;
        outer = slot.outerDistance < outer ? slot.outerDistance : outer;
    }
    const maVector3D average = count > 0 ? maVector3D(sum.x / float(count), sum.y / float(count), sum.z / float(count))
                                         : maVector3D(0.0f, 0.0f, 0.0f);
    // Written before the early return, so a caller with no matching slot still gets a defined
    // centre, the origin.
    if (centre != nullptr)
        *centre = average;
    // Nothing to stay near counts as being inside, and the height band is not consulted in that
    // case.
    if (count == 0)
        return 2;
    const maVector3D& position = physics.m_trajectory.m_position;
    // The height band counts only once it is set (a top above the bottom).
    if (dfConstants_IsInitialised())
    {
        const float low = dfConstants_GetFloat(k_constantMinHeight);
        const float high = dfConstants_GetFloat(k_constantMaxHeight);
        // A height exactly on either limit is still within the band.
        if (high > low && (position.y > high || position.y < low))
            return 0;
    }
    const float dx = position.x - average.x;
    const float dy = position.y - average.y;
    const float dz = position.z - average.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    // Squares are compared, which saves the root. With limits 300 and 900, a distance of 299 gives
    // 2, 300 and 900 both give 1, and 901 gives 0.
    if (d2 < inner * inner)
        return 2;
    // Written as a negation, so a distance that is not a number ends here with 1 rather than 0.
    if (!(d2 > outer * outer))
        return 1;
    return 0;
}

void aiPriorities_Update(aiLogicComplex& logic, aiKnowledgeComplex& knowledge, aiFlightPhysics& physics,
                         aiFlightControls& controls)
{
    // Orders go first because they are handed the logic record, whose current slot decides below
    // whether priorities apply at all.
    for (const aiEntityMessage& message : knowledge.messages.slots)
        aiOrders_Dispatch(message, logic, physics);
    // Done before the returns below, so the controls are reset on every path.
    aiFlightControls_Reset(controls);
    if (logic.currentSlot == aiPrioritySlot_Forced)
        return;
    const int32_t slot = aiPriority_SelectSlot(logic, knowledge);
    // An objective is started only when the choice changes; while the same slot stays first, the
    // running one is left alone.
    if (slot != logic.currentSlot)
    {
        // Must be stored before the start, which reads the slot from the logic record.
        logic.currentSlot = slot;
        if (slot == aiPrioritySlot_None)
            EndCurrent(logic);
        else
            aiPriority_StartObjective(logic, knowledge, physics);
        // The check below waits for a later update: an escort start only sends a request, so the
        // objective may not be filled in yet.
        return;
    }
    const aiObjectiveHead& head = logic.objective.head;
    // The negated comparison also catches a weight that is not a number. The mismatch is only
    // traced; the objective is not restarted.
    if (slot != aiPrioritySlot_None && (!(head.weight > 0.0f) || head.m_update == 0))
        crLog_Trace("ai",
                    "Entity [%d] has a valid priority level [%d] but the objective is not valid - entity may have lost "
                    "it's way and now be stuck in a holding pattern",
                    int32_t(physics.m_common.m_entityId), slot);
}

void aiPriorities_KernelRoutine(const aiKernelEntityCall& call)
{
    // One missing record skips the whole update, so that entity's messages are not dispatched
    // either.
    if (call.records[0] == nullptr || call.records[1] == nullptr || call.records[2] == nullptr ||
        call.records[3] == nullptr)
        return;
    // The casts are unchecked, so the order of the records in the call must match this one
    // exactly.
    aiPriorities_Update(*static_cast<aiLogicComplex*>(call.records[0]),
                        *static_cast<aiKnowledgeComplex*>(call.records[1]),
                        *static_cast<aiFlightPhysics*>(call.records[2]),
                        *static_cast<aiFlightControls*>(call.records[3]));
}
