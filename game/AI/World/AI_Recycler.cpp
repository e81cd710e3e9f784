/*
 * Brings dead pool entities back into play as copies of prototypes, singly or as a squad, and
 * repeats the same on another machine from a record. RecycleEntities and RecycleSquad count what
 * the pool can supply, trim the request, run RecycleOne on usable entities and raise the recycle
 * event with a record from MakeRecord. aiRecycler_ApplyNetworkRecord hands such a record to
 * ApplyRecycleMessage, which checks its prototype, entity and squad ids before it calls
 * RecycleOne. The stored available counts link these calls to the script: OnActivated reports only
 * when a fresh count differs from them, and a finished recycle overwrites them.
 */
#include "AI/World/AI_Recycler.h"

#include <cstring>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Events/EV_EventQueue.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

// The record is sent as it lies in memory, so sender and receiver need the same layout; a field
// added or widened stops the build here.
static_assert(sizeof(aiRecycleRecord) == 280, "the recycle record is 280 bytes on every machine");

namespace
{
// Physics flag bits a recycle carries over (bit 0) or clears (bit 2).
constexpr uint32_t kKeptPhysicsBits = 0x1 | 0x4;
constexpr uint32_t kClearedPhysicsBit = 0x4;
// The effects state a recycled entity starts with.
constexpr uint32_t kRecycledEffectsState = 2;

// Null stands both for a missing manager and for an id without an entity, so callers test the
// result once.
aiEntity* RecyclerEntityOf(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetEntity(entityId) : nullptr;
}

bool InPool(const int32_t* ids, uint32_t count, int32_t id)
{
    for (uint32_t i = 0; i < count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

// Tells the game of each entity that came back: the respawn event (not announced again to the
// other machines) and the mission's respawn notice.
void AnnounceRecycled(const std::vector<int32_t>& ids)
{
    // Runs on the machine that recycles and on one that applies the record, which is why the event
    // is marked informational. Without a mission the events are still raised and only the notice
    // is skipped.
    aiMission* mission = aiMission::GetInstance();
    for (int32_t id : ids)
    {
        evEvent_EntityRespawn respawn;
        respawn.entityId = id;
        respawn.informationalOnly = 1;
        evEventManager_RaiseEvent(evEventType_EntityRespawn, &respawn);
        if (mission != nullptr)
            if (const aiEntity* entity = RecyclerEntityOf(id))
                mission->OnEntityRespawned(id, entity->team, -1);
    }
}

// Packs a recycle for ApplyRecycleMessage to read back. A squad of -1 marks an entity recycle
// there, so a squad recycle must pass a real squad id. The order of ids counts as well: the
// receiver gives the leader prototype to the first one, as RecycleSquad did.
aiRecycleRecord MakeRecord(int32_t recycler, int32_t prototypeIndex, int32_t squad, int32_t owner, int32_t formation,
                           int32_t spawnValue, const std::vector<int32_t>& ids)
{
    aiRecycleRecord record;
    record.recyclerId = recycler;
    record.recyclerSlot = uint8_t(prototypeIndex);
    record.id = squad;
    record.SetCountLimit(owner);
    record.secondId = formation;
    record.callerValue = spawnValue;
    record.SetEntities(ids.data(), int32_t(ids.size()));
    return record;
}

// The squad takes the recycled entities as members (the first leads), the formation, the
// recycler's dying script and the owner, and starts.
void ResetSquadForUse(aiScriptManager& scripts, aiSquad& squad, const std::vector<int32_t>& members,
                      int32_t formationType, int32_t recyclerId, uint32_t owner)
{
    // Members and formation type are set before Start, so the squad starts with its new content
    // and not with that of its former use.
    squad.SetMembers(members.data(), uint32_t(members.size()));
    squad.m_formationType = formationType;
    squad.Start();
    scripts.UseRecyclerDyingScript(squad.m_squadId, recyclerId);
    // The unsigned compare folds whatever is not a player index into kNoOwner: an owner of -1
    // arrives as 4294967295 and is stored as 16, while 3 stays 3.
    squad.m_ownerPlayerIndex = uint8_t(owner > aiRecycler::kNoOwner ? aiRecycler::kNoOwner : owner);
}
} // namespace

void aiRecycler::InitFromPlacement(const aiRecyclerPlacement& placement, aiScriptManager& scripts)
{
    // Set directly and not through SetActive, so a recycler that is placed active does not call
    // its script from here; the scripts are only added further down.
    state = placement.Active != 0 ? 1 : 0;
    placementId = placement.PlacementID;
    poolId = placement.Pool;
    // Starting from 0 and 0 makes the first OnActivated report whatever the pool already holds:
    // with three dead entities and no squad, (3, 0) differs from (0, 0) and the script is called.
    availableEntities = 0;
    availableSquads = 0;
    prototypes.clear();
    aiScriptedObject_ReadIdList(placement.PrototypeEntity.c_str(), prototypes);
    std::vector<int32_t> leaders;
    aiScriptedObject_ReadIdList(placement.PrototypeSquadLeader.c_str(), leaders);
    // One leader per prototype; prototypes past the leader list lead with the first leader.
    leaderPrototypes.assign(prototypes.size(), -1);
    // Keeps leaderPrototypes as long as prototypes, since the recycle calls index both with the
    // same number. Prototypes 10, 11, 12 with leaders 20, 21 give 20, 21, 20; with no leaders they
    // give 10, 10, 10. Reading prototypes[0] is valid because the loop body runs only when there
    // is a prototype.
    for (size_t i = 0; i < prototypes.size(); ++i)
        leaderPrototypes[i] = i < leaders.size() ? leaders[i] : (leaders.empty() ? prototypes[0] : leaders[0]);
    // Needs the game state and its mission spec; without either the pool is null here. AddRecycler
    // replaces this result with the pool its caller passes.
    const meGameState* game = meGameState::GetInstance();
    const aiMissionSpec* spec = game != nullptr ? game->GetMissionSpec() : nullptr;
    pool = spec != nullptr ? spec->GetRecyclePoolByPlacementId(poolId) : nullptr;
    availableScript = aiScriptedObject_AddScript(scripts, placement.On_RecycleAvailable, "aiRecycler(%d)OnAvailable",
                                                 placementId);
    squadDyingScript =
        aiScriptedObject_AddScript(scripts, placement.On_SquadDying, "aiRecycler(%d)OnDying", placementId);
}

bool aiRecycler::IsRecyclableEntity(const aiEntity& entity)
{
    // Both tests are needed: a dead entity that is still active is not yet free for reuse.
    if (!entity.IsDead() || entity.IsActive())
        return false;
    // An entity that a squad still holds is left out even when dead, because a recycle would bring
    // it back inside its old squad. Without a squad manager no squad can hold it.
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    return squads == nullptr || squads->FindSquadOfEntity(entity.GetId()) == nullptr;
}

bool aiRecycler::IsRecyclableSquad(int32_t squadPlacementId)
{
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* squad = squads != nullptr ? squads->GetSquadById(squadPlacementId) : nullptr;
    // The two counts must match, so one member that is neither dead, dying nor missing keeps the
    // squad from being reused, even if that member is inactive.
    return squad != nullptr && !squad->HasActiveLivingMember() && squad->CountGoneMembers() == squad->GetMemberCount();
}

void aiRecycler::GetAvailable(int32_t* entities, int32_t* squads) const
{
    *entities = 0;
    *squads = 0;
    // The outputs are zeroed before this test, so a recycler without a pool reports 0 and 0 and
    // its callers need no check of their own.
    if (pool == nullptr)
        return;
    for (uint32_t i = 0; i < pool->EntityCount; ++i)
        if (const aiEntity* entity = RecyclerEntityOf(pool->EntityIDs[i]))
            *entities += IsRecyclableEntity(*entity) ? 1 : 0;
    for (uint32_t i = 0; i < pool->SquadCount; ++i)
        *squads += IsRecyclableSquad(pool->SquadIDs[i]) ? 1 : 0;
}

void aiRecycler::SetActive(aiScriptManager& scripts, bool active)
{
    // Only the change from inactive to active reports. A second SetActive(true) in a row does
    // nothing, and switching off just stores 0.
    const int32_t before = state;
    state = active ? 1 : 0;
    if (state == 1 && before != 1)
        OnActivated(scripts);
}

void aiRecycler::OnActivated(aiScriptManager& scripts)
{
    int32_t entities = 0;
    int32_t squads = 0;
    GetAvailable(&entities, &squads);
    if (entities == availableEntities && squads == availableSquads)
        return;
    // Stored even when there is no script, and stored before the call, so that a recycle made from
    // within the script leaves its own newer numbers in place.
    availableEntities = entities;
    availableSquads = squads;
    if (availableScript != -1)
        scripts.RunScriptAndCall(availableScript, "On_RecycleAvailable_Bridge", "iii", placementId, entities, squads);
}

int32_t aiRecycler::GetPrototypePlacementId(int32_t prototypeIndex) const
{
    // The range is tested before the element is read; an entry of 0 counts as no prototype.
    if (prototypeIndex < 0 || size_t(prototypeIndex) >= prototypes.size() || prototypes[size_t(prototypeIndex)] == 0)
        return -1;
    const aiEntity* prototype = RecyclerEntityOf(prototypes[size_t(prototypeIndex)]);
    return prototype != nullptr ? prototype->GetPlacementID() : -1;
}

// Does not test whether the entity may be recycled, raises no event and leaves the available
// counts alone; the callers do that around it.
void aiRecycler::RecycleOne(aiEntity& prototype, aiEntity& entity, bool spread, int32_t spawnValue)
{
    const aiPhysics* before = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(entity));
    // Read into a bool before the clone, as the record may be a different one afterwards. Either
    // bit is enough: old flags of 0x4 or 0x1 both end as 0x1 further down, and bit 2 ends clear in
    // both cases.
    const bool keepBit = before != nullptr && (before->m_physicsFlags & kKeptPhysicsBits) != 0;
    if (void* effects = aiEntity_GetComponentData(entity, aiEntityComponentType_Effects))
        std::memcpy(effects, &kRecycledEffectsState, sizeof(kRecycledEffectsState));
    entity.CloneFromPrototype(prototype);
    // The clone may have moved the entity's records to another type's tables.
    if (spawnValue != -1)
        if (void* logic = aiEntity_GetLogicData(entity))
            std::memcpy(logic, &spawnValue, sizeof(spawnValue));
    // Fetched again instead of reusing the earlier pointer, which may refer to the entity's old
    // table. Both bits are dropped first because the clone may have brought the prototype's own
    // values; then bit 0 is set from what was remembered.
    if (aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity)))
    {
        physics->m_physicsFlags &= ~(kKeptPhysicsBits | kClearedPhysicsBit);
        if (keepBit)
            physics->m_physicsFlags |= 0x1;
    }
    // Read after the clone, so the offsets start from the position the entity has by then.
    maVector3D position = entity.GetPosition();
    if (spread)
    {
        // Each axis gets its own draw between -5 and 5, so entities that would return on the same
        // spot are set apart. A single recycled entity is not moved.
        utlRandom* random = utlRandom_GetCurrent();
        position.x += utlRandom_FloatRange(random, -kSpread, kSpread);
        position.y += utlRandom_FloatRange(random, -kSpread, kSpread);
        position.z += utlRandom_FloatRange(random, -kSpread, kSpread);
    }
    entity.SetPosition(position, false);
    if (aiEntityManager* manager = aiEntityManager::GetInstance())
        manager->ActivateEntity(entity.GetId());
    // Without this the entity would be in play and still carry its dead or dying flag.
    entity.m_stateFlags &= ~aiEntityFlag_DeadOrDying;
}

// The request is cut twice, first to what the pool can supply and then to what one record can
// carry: asking for 100 with 80 available gives 80, then 64. A count of zero or less passes both
// tests and recycles nothing.
aiRecycleResult aiRecycler::RecycleEntities(int32_t count, int32_t prototypeIndex, int32_t spawnValue)
{
    aiRecycleResult result;
    int32_t n = count;
    int32_t entities = 0;
    int32_t squads = 0;
    GetAvailable(&entities, &squads);
    if (n > entities)
    {
        dsReportError("script", "Recycle_Entity(%d, %d) called, but there are not %d available.  Reducing to %d\n",
                      placementId, n, n, entities);
        n = entities;
    }
    // One recycle record carries at most 64 entities.
    if (n > kMaxEntities)
    {
        dsReportError("script", "Recycle_Entity(%d, %d) called, but at most %d come back at once.  Reducing to %d\n",
                      placementId, n, kMaxEntities, kMaxEntities);
        n = kMaxEntities;
    }
    // A bad index is reported but does not end the call: the prototype stays null, the loop is
    // skipped, and the counts are still refreshed and returned.
    aiEntity* prototype = nullptr;
    if (prototypeIndex < 0 || size_t(prototypeIndex) >= prototypes.size())
        dsReportError("script", "Recycle_Entity(%d, %d) - the recycler has no prototype %d (it has %zu)\n",
                      placementId, n, prototypeIndex, prototypes.size());
    else
        prototype = RecyclerEntityOf(prototypes[size_t(prototypeIndex)]);

    std::vector<int32_t> recycled;
    int32_t remaining = n;
    if (prototype != nullptr && pool != nullptr)
        for (uint32_t i = 0; i < pool->EntityCount && remaining > 0; ++i)
        {
            // Tested again for each entity, since the count taken above says how many are usable
            // but not which.
            aiEntity* entity = RecyclerEntityOf(pool->EntityIDs[i]);
            if (entity == nullptr || !IsRecyclableEntity(*entity))
                continue;
            // The spread depends on the trimmed request and not on how many have come back so far,
            // so the first of several is moved too.
            RecycleOne(*prototype, *entity, n > 1, spawnValue);
            --remaining;
            result.placementId = entity->GetPlacementID();
            recycled.push_back(entity->GetId());
        }
    if (!recycled.empty())
    {
        // Raised only when something came back, so other machines get no empty record. The two -1
        // values say that there is no squad and no formation.
        const aiRecycleRecord record =
            MakeRecord(placementId, prototypeIndex, -1, int32_t(kNoOwner), -1, spawnValue, recycled);
        evEventManager_RaiseEvent(evEventType_RecycleEntities, &record);
        AnnounceRecycled(recycled);
    }
    // Reached when the prototype did not resolve, or when the scan found fewer entities than were
    // counted.
    if (remaining > 0)
        dsReportError("script", "Recycle_Entity(%d, %d) - tried to recycle %d entities, only found %d available.\n",
                      placementId, n, n, int32_t(recycled.size()));
    // Stored without a bridge: later comparisons start from these numbers.
    GetAvailable(&availableEntities, &availableSquads);
    result.availableEntities = availableEntities;
    result.availableSquads = availableSquads;
    return result;
}

// Trims the request as RecycleEntities does, but to 60: asking for 100 with 80 available gives 80,
// then 60. Entities are brought back first and the squad is chosen afterwards, so it needs both a
// usable entity and a usable squad in the pool.
aiRecycleResult aiRecycler::RecycleSquad(aiScriptManager& scripts, int32_t count, int32_t formationType,
                                         int32_t prototypeIndex, int32_t spawnValue, int32_t owner)
{
    aiRecycleResult result;
    int32_t n = count;
    const int32_t f = formationType;
    int32_t entities = 0;
    int32_t squads = 0;
    GetAvailable(&entities, &squads);
    if (n > entities)
    {
        dsReportError("script",
                      "Recycle_Squad(%d, %d, %d) called, but there are not %d entities available.  Reducing to %d\n",
                      placementId, n, f, n, entities);
        n = entities;
    }
    // A squad holds at most 60 members.
    if (n > kMaxSquadMembers)
    {
        dsReportError("script", "Recycle_Squad(%d, %d, %d) called, but a squad holds at most %d.  Reducing to %d\n",
                      placementId, n, f, kMaxSquadMembers, kMaxSquadMembers);
        n = kMaxSquadMembers;
    }
    // Tested before any entity is touched, because a recycled entity cannot be put back. The
    // result returned here keeps its defaults, a placement id of -1 and counts of 0, and the
    // stored counts stay as they were.
    if (squads == 0)
    {
        dsReportError("script", "Recycle_Squad(%d, %d, %d) called, but there are no squads available. Cannot recycle.\n",
                      placementId, n, f);
        return result;
    }
    aiEntity* prototype = nullptr;
    aiEntity* leader = nullptr;
    if (prototypeIndex < 0 || size_t(prototypeIndex) >= prototypes.size())
        dsReportError("script", "Recycle_Squad(%d, %d, %d) - the recycler has no prototype %d (it has %zu)\n",
                      placementId, n, f, prototypeIndex, prototypes.size());
    else
    {
        prototype = RecyclerEntityOf(prototypes[size_t(prototypeIndex)]);
        leader = RecyclerEntityOf(leaderPrototypes[size_t(prototypeIndex)]);
    }

    std::vector<int32_t> recycled;
    int32_t remaining = n;
    // Both prototypes must resolve, even for a squad of one that would use just the leader.
    if (prototype != nullptr && leader != nullptr && pool != nullptr)
        for (uint32_t i = 0; i < pool->EntityCount && remaining > 0; ++i)
        {
            aiEntity* entity = RecyclerEntityOf(pool->EntityIDs[i]);
            if (entity == nullptr)
            {
                crLog_Info("Attempted to recycle entity %d, but he didn't exist (hence this is the entityID).\n",
                           pool->EntityIDs[i]);
                continue;
            }
            if (!IsRecyclableEntity(*entity))
                continue;
            // The list is empty only until the first success, so the leader goes to the first
            // usable entity and not to the first pool slot. It also becomes the first member,
            // which is the one that leads.
            RecycleOne(recycled.empty() ? *leader : *prototype, *entity, n > 1, spawnValue);
            --remaining;
            recycled.push_back(entity->GetId());
        }

    if (!recycled.empty())
    {
        if (int32_t(recycled.size()) < n)
            dsReportError("script",
                          "Recycle_Squad(%d, %d, %d) called, but there was a problem recycling all of the guys.  %d "
                          "were recycled for the new squad.\n",
                          placementId, n, f, int32_t(recycled.size()));
        aiSquadManager* squadManager = aiSquadManager::GetInstance();
        aiSquad* squad = nullptr;
        // Takes the first usable squad in pool order. The pool cannot be null here, because the
        // list is filled only by the loop that tested it.
        for (uint32_t i = 0; squadManager != nullptr && squad == nullptr && i < pool->SquadCount; ++i)
            if (IsRecyclableSquad(pool->SquadIDs[i]))
                squad = squadManager->GetSquadById(pool->SquadIDs[i]);
        if (squad != nullptr)
        {
            // The squad is set up before the record is made and the respawns are announced, so
            // whoever handles those finds the entities already in their new squad.
            ResetSquadForUse(scripts, *squad, recycled, f, placementId, uint32_t(owner));
            const aiRecycleRecord record =
                MakeRecord(placementId, prototypeIndex, squad->m_squadId, owner, f, spawnValue, recycled);
            evEventManager_RaiseEvent(evEventType_RecycleEntities, &record);
            AnnounceRecycled(recycled);
            result.placementId = squad->m_squadId;
        }
        else
            dsReportError("script",
                          "Recycle_Squad(%d, %d, %d) called, but there was a problem recycling the squad.\nCannot "
                          "undo the entity recycle, though.  You're on your own, may god have mercy on your soul.\n",
                          placementId, n, f);
    }
    else
        dsReportError("script",
                      "Recycle_Squad(%d, %d, %d) called, but there was a problem recycling the guys.  None were "
                      "recycled.  No squad will be created.\n",
                      placementId, n, f);

    // Stored without calling the script, as after an entity recycle. If 5 entities were available
    // and 3 came back, 2 is stored; the next OnActivated finds 2 and stays silent, and one more
    // usable entity makes it 3 and calls the script.
    GetAvailable(&availableEntities, &availableSquads);
    result.availableEntities = availableEntities;
    result.availableSquads = availableSquads;
    return result;
}

bool aiRecycler::ApplyRecycleMessage(aiScriptManager& scripts, const aiRecycleRecord& record)
{
    // The record comes from another machine: everything it names must belong to this recycler
    // and its pool before anything is changed.
    const int32_t k = record.recyclerSlot;
    // The slot is an unsigned byte and so cannot be negative, which leaves only the upper bound to
    // test. That one bound serves both lists, as they have the same length.
    aiEntity* prototype = size_t(k) < prototypes.size() ? RecyclerEntityOf(prototypes[size_t(k)]) : nullptr;
    aiEntity* leader = size_t(k) < prototypes.size() ? RecyclerEntityOf(leaderPrototypes[size_t(k)]) : nullptr;
    if (prototype == nullptr || leader == nullptr)
    {
        crLog_Error("Recycle record for recycler %d refused: prototype %d is not one of its %zu\n", placementId, k,
                    prototypes.size());
        return false;
    }
    if (pool == nullptr)
    {
        crLog_Error("Recycle record for recycler %d refused: the recycler has no pool\n", placementId);
        return false;
    }
    std::vector<int32_t> ids;
    // The list ends at the first -1 or, when the record is full, after 64 entries.
    for (int32_t i = 0; i < kMaxEntities && record.entityIds[i] != -1; ++i)
    {
        const int32_t id = record.entityIds[i];
        // The second test matters as much as the first: the recycle loop below dereferences each
        // id's entity without looking at it again.
        if (!InPool(pool->EntityIDs, pool->EntityCount, id) || RecyclerEntityOf(id) == nullptr)
        {
            crLog_Error("Recycle record for recycler %d refused: entity %d is not an entity of pool %d\n", placementId,
                        id, poolId);
            return false;
        }
        // An id named twice would be cloned twice and entered twice in the squad's member list.
        for (int32_t earlier : ids)
            if (earlier == id)
            {
                crLog_Error("Recycle record for recycler %d refused: entity %d is named twice\n", placementId, id);
                return false;
            }
        ids.push_back(id);
    }
    aiSquad* squad = nullptr;
    if (record.id != -1)
    {
        const aiSquadManager* squads = aiSquadManager::GetInstance();
        squad = squads != nullptr && InPool(pool->SquadIDs, pool->SquadCount, record.id) ? squads->GetSquadById(record.id)
                                                                                           : nullptr;
        // A record can carry 64 entities, so one of 61 to 64 that names a squad has to be refused
        // here. An entity recycle skips this block and may use the full 64.
        if (squad == nullptr || ids.size() > size_t(kMaxSquadMembers))
        {
            crLog_Error("Recycle record for recycler %d refused: squad %d of %zu entities is not a squad of pool %d\n",
                        placementId, record.id, ids.size(), poolId);
            return false;
        }
    }

    // From here on nothing is refused. The choice of leader matches RecycleSquad, and the spread
    // is off, so no random offset is drawn on this machine.
    for (size_t i = 0; i < ids.size(); ++i)
        RecycleOne(i == 0 && squad != nullptr ? *leader : *prototype, *RecyclerEntityOf(ids[i]), false, record.callerValue);
    AnnounceRecycled(ids);
    // The owner travels in the low byte.
    if (squad != nullptr)
        ResetSquadForUse(scripts, *squad, ids, record.secondId, placementId, uint32_t(record.countLimit) & 0xFFu);
    // No recycle event is raised, so the record is not sent on again. The stored counts are not
    // refreshed either; the next OnActivated still compares with the numbers from before this
    // recycle.
    return true;
}

// Three integers make the 12 bytes of GetCheckpointSize, and CheckCheckpoint and LoadCheckpoint
// read them in this order, so a new field has to be added in all four places. Prototypes, pool and
// scripts are not saved, since they come from the placement.
void aiRecycler::SaveCheckpoint(aiCheckpointWriter& out) const
{
    out.WriteInt(state);
    out.WriteInt(availableEntities);
    out.WriteInt(availableSquads);
}

// Works on its own copy of the reader and changes nothing in the recycler. Returns null when the
// data can be loaded, else the reason it cannot.
const char* aiRecycler::CheckCheckpoint(aiCheckpointReader in) const
{
    const int32_t savedState = in.ReadInt();
    const int32_t entities = in.ReadInt();
    const int32_t squads = in.ReadInt();
    // Tested before the values, which mean nothing if the data ended early.
    if (in.IsOverrun())
        return "the recycler's fields are cut short";
    if (savedState != 0 && savedState != 1)
        return "the state is neither 0 nor 1";
    if (entities < 0 || squads < 0)
        return "an available count is negative";
    return nullptr;
}

// Takes the values as they come, so CheckCheckpoint has to accept the data first. The state is set
// without SetActive and does not call the script; with the saved counts back in place, OnActivated
// reports only a change since the save.
void aiRecycler::LoadCheckpoint(aiCheckpointReader in)
{
    state = in.ReadInt();
    availableEntities = in.ReadInt();
    availableSquads = in.ReadInt();
}

// The caller's pool has the last word: it replaces the one InitFromPlacement looked up, even when
// it is null, and GetAvailable then reports 0 and 0.
aiRecycler& aiScriptManager::AddRecycler(const aiRecyclerPlacement& placement, const aiRecyclePool* pool)
{
    m_recyclers.emplace_back();
    m_recyclers.back().InitFromPlacement(placement, *this);
    m_recyclers.back().pool = pool;
    return m_recyclers.back();
}

bool aiRecycler_ApplyNetworkRecord(aiScriptManager& scripts, const aiRecycleRecord& record)
{
    // The record names the recycler by id, so the same recycler must already have been added on
    // this machine.
    aiRecycler* recycler = scripts.FindRecycler(record.recyclerId);
    if (recycler == nullptr)
    {
        crLog_Error("Recycle record refused: no recycler %d\n", record.recyclerId);
        return false;
    }
    return recycler->ApplyRecycleMessage(scripts, record);
}
