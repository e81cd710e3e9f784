// Entity control: forced behaviours as entity messages, speeds and their limits, priorities,
// payloads and projectile queries, on entities and by placement id for the script functions.

#include "AI/World/AI_EntityOperations.h"
#include "AI/Squads/AI_SquadManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "Debugging/CR_Debug.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// The Logic record's current priority slot, after the properties index, the entity id and the
// action queue (last index and four 376-byte actions); complex aircraft, vehicle, ship and
// infantry logic share this head.
constexpr uint32_t k_logicCurrentSlotOffset = 8 + 4 + 4 * 376;
// The complex Knowledge record's four priority slots, 36 bytes each.
constexpr uint32_t k_knowledgePrioritySlotsOffset = 416;
// The slots begin at 416, 452, 488 and 524 and end at 560, inside the 612 bytes that
// PrioritySlotOf requires.
constexpr uint32_t k_knowledgePrioritySlotSize = 36;
constexpr uint32_t k_entityOperationsKnowledgeComplexSize = 612;

// Bit of aiFlightPhysics::m_flightFlags: the speed cap is lifted.
constexpr uint16_t k_flightFlagSpeedCapOff = 0x0010;
// Offsets closer to -1 than this count as not given.
constexpr float k_offsetEpsilon = 1.1920929e-7f;

// One counter for all entities, so an id is not shared by two behaviours until the counter is
// reset. It is a plain integer, so ids must be drawn by one thread at a time.
int32_t g_behaviourId = 0;

// Dying aircraft are included, so a caller that wants only flying ones has to test the type
// itself.
bool IsAircraftType(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft || type == aiEntityType_DyingAircraft;
}

// A missing manager and an unknown placement id give the same null. Placement ids come from the
// scripts; messages and aiEntityModify need the entity's own id from GetId instead.
aiEntity* FindByPlacement(int32_t placementId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
}

// The component record of the entity when it is at least size bytes long.
uint8_t* RecordOf(const aiEntity& entity, int32_t component, uint32_t size)
{
    const aiEntityComponentArray records = aiEntityComponentArray::FromComponent(entity, component);
    // The stride is the length of one record, so a shorter variant of the component is refused
    // here before a caller applies an offset to it.
    if (records.first == nullptr || records.stride < size)
        return nullptr;
    return static_cast<uint8_t*>(records.first);
}

// Also serves as the test for complex logic. The slot lies at 8 + 4 + 4 * 376 = 1516, so the
// record must have at least 1520 bytes; entities with shorter or no logic give null, and several
// script calls refuse them on that ground.
int32_t* CurrentSlotOf(const aiEntity& entity)
{
    uint8_t* logic = RecordOf(entity, aiEntityComponentType_Logic, k_logicCurrentSlotOffset + sizeof(int32_t));
    return logic != nullptr ? reinterpret_cast<int32_t*>(logic + k_logicCurrentSlotOffset) : nullptr;
}

// The level is checked first, since a bad one would point outside the slots. Level 2 lies at 416 +
// 2 * 36 = 488.
aiPrioritySlotHead* PrioritySlotOf(const aiEntity& entity, int32_t level)
{
    if (level < 0 || level >= aiPriority_LevelCount)
        return nullptr;
    uint8_t* knowledge = RecordOf(entity, aiEntityComponentType_Knowledge, k_entityOperationsKnowledgeComplexSize);
    if (knowledge == nullptr)
        return nullptr;
    return reinterpret_cast<aiPrioritySlotHead*>(knowledge + k_knowledgePrioritySlotsOffset +
                                                 uint32_t(level) * k_knowledgePrioritySlotSize);
}

// A forced-behaviour message: other id the behaviour id, values -1, 10 and 50 unless set.
aiEntityMessage ForcedMessage(int32_t kind, int32_t subject, int32_t behaviourId, bool flag)
{
    aiEntityMessage message = aiEntityMessage::MakeMessage(kind, subject, maVector3D(0.0f, 0.0f, 0.0f), flag);
    message.otherId = behaviourId;
    return message;
}

// A full queue is reported by the messaging; the behaviour goes on as if it had been sent.
void Send(const aiEntity& entity, const aiEntityMessage& message)
{
    aiMessagingRights_TrySendMessage(entity.GetId(), message);
}

// Only reports; the caller carries on with its order. The format must take three integers, in the
// order a, b and squad id.
void WarnWhenInSquad(const aiEntity& entity, const char* format, int32_t a, int32_t b)
{
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const int32_t squad = squads != nullptr ? squads->FindSquadIdOfEntity(entity.GetId()) : -1;
    if (squad != -1)
        dsReportError("script", format, a, b, squad);
}

int32_t SendFollowWaypoints(aiEntity& entity, int32_t waypoint, float speed, bool takeOff, int32_t secondWaypoint,
                            const float* offsets)
{
    // Drawn before the type is known, so an id is used up even when the call ends with -1.
    const int32_t id = aiForcedBehaviour_NewId();
    aiEntityMessage message = ForcedMessage(
        takeOff ? aiForcedMessage_FollowWaypointsTakeOff : aiForcedMessage_FollowWaypoints, waypoint, id, takeOff);
    message.value0 = speed;
    message.integer0 = secondWaypoint;
    // Without offsets, value1 and value2 keep the defaults of the message, which is how the
    // receiver's input differs between the two overloads.
    if (offsets != nullptr)
    {
        message.value1 = offsets[0];
        message.value2 = offsets[1];
    }
    Send(entity, message);
    // The message has gone out to any type of entity by now, but only a complex AI aircraft with a
    // logic slot is switched to the forced state and yields an id. So -1 does not mean that
    // nothing was sent.
    if (entity.type == aiEntityType_ComplexAIAircraft && aiEntity_SetForcedState(entity, aiForcedState_Forced))
        return id;
    return -1;
}

const aiMissionSpec* MissionSpec()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetMissionSpec() : nullptr;
}

// The run-time spec of a group's first weapon; null without group, points or loaded record.
const wsWeaponSpec* FirstWeaponOf(const wsWeaponGroup* group)
{
    // The empty test must come before front(), which is undefined on an empty list.
    if (group == nullptr || group->GetProperties() == nullptr || group->GetProperties()->WeaponPoints.empty())
        return nullptr;
    const wsWeaponSpecProxy* proxy = group->GetProperties()->WeaponPoints.front().WeaponSpec;
    return proxy != nullptr ? proxy->spec : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Behaviour ids, forced state and priority slots

int32_t aiForcedBehaviour_NewId()
{
    return ++g_behaviourId;
}

int32_t aiForcedBehaviour_GetLastId()
{
    return g_behaviourId;
}

void aiForcedBehaviour_ResetIds()
{
    // NewId counts up before it returns, so the first id after a reset is 0, and GetLastId gives
    // -1 until then. Without a reset the count starts from 0 and the first id is 1.
    g_behaviourId = -1;
}

// On false the output is left as it was, so a caller should give it a starting value or test the
// result.
bool aiEntity_GetForcedState(const aiEntity& entity, int32_t* state)
{
    const int32_t* slot = CurrentSlotOf(entity);
    if (slot == nullptr)
        return false;
    *state = *slot;
    return true;
}

// The forced state and the current priority level share this one slot, so writing a state replaces
// the level that was current.
bool aiEntity_SetForcedState(aiEntity& entity, int32_t state)
{
    int32_t* slot = CurrentSlotOf(entity);
    if (slot == nullptr)
        return false;
    *slot = state;
    return true;
}

bool aiEntity_GetFlightFlags(const aiEntity& entity, uint16_t* flags)
{
    // The type is tested as well as the length, because length alone does not tell what a Physics
    // record contains.
    if (!IsAircraftType(entity.type))
        return false;
    const aiFlightPhysics* flight =
        reinterpret_cast<const aiFlightPhysics*>(RecordOf(entity, aiEntityComponentType_Physics, sizeof(aiFlightPhysics)));
    if (flight == nullptr)
        return false;
    *flags = flight->m_flightFlags;
    return true;
}

// Hands out a copy; changes to it do not reach the entity, for which SetPriority and
// SetPriorityGroup are the way.
bool aiEntity_GetPrioritySlot(const aiEntity& entity, int32_t level, aiPrioritySlotHead* slot)
{
    const aiPrioritySlotHead* found = PrioritySlotOf(entity, level);
    if (found == nullptr)
        return false;
    *slot = *found;
    return true;
}

// ---------------------------------------------------------------------------
// aiEntity operations

void aiEntity::SetSpeed(float speed)
{
    aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*this));
    if (physics == nullptr)
        return;
    if (IsAircraftType(type))
    {
        const aiFlightPhysics* flight =
            reinterpret_cast<const aiFlightPhysics*>(RecordOf(*this, aiEntityComponentType_Physics, sizeof(aiFlightPhysics)));
        // Limits matter only while the lifted-cap flag is clear. An aircraft without a full flight
        // record counts as uncapped and is not checked.
        const bool capped = flight != nullptr && (flight->m_flightFlags & k_flightFlagSpeedCapOff) == 0;
        float minimum = -1.0f;
        float maximum = -1.0f;
        // The comparison relies on the lookup having succeeded. With both limits still at -1, an
        // ordinary speed of 100 would be above the maximum and be logged.
        if (capped && aiPlaneSpeedLimits_Get(*this, &minimum, &maximum) && (speed < minimum || speed > maximum))
        {
            crLog_Warning("aiEntity(%d)::SetSpeed(%.0f) - speed out of valid range (%.0f -> %.0f) for %s, will have no "
                          "effect\n",
                          int32_t(m_prototype), double(speed), double(minimum), double(maximum),
                          aiPlaneSpeedLimits_GetPlaneName(*this));
        }
    }
    // Stored whether or not the warning was logged; the range check does not clamp.
    physics->m_trajectory.m_speed = speed;
}

void aiEntity::GetSpeedLimits(float* minimum, float* maximum) const
{
    *minimum = -1.0f;
    *maximum = -1.0f;
    // Both outputs start at -1, which is what a caller gets for types that are not listed, so -1
    // has to be read as unknown and not as a speed.
    switch (type)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_PlayerAircraft:
    case aiEntityType_DyingAircraft:
        aiPlaneSpeedLimits_Get(*this, minimum, maximum);
        break;
    // Fixed entities get a true range of 0 to 0, unlike the -1 of unlisted types.
    case aiEntityType_Building:
    case aiEntityType_LandMark:
    case aiEntityType_FlakGun:
    case aiEntityType_Spotlight:
        *minimum = 0.0f;
        *maximum = 0.0f;
        break;
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_DyingVehicle:
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
    case aiEntityType_Ship:
    case aiEntityType_DyingShip:
        *minimum = 0.0f;
        *maximum = aiVehicleSpeedLimits_GetMaximum(*this);
        break;
    case aiEntityType_LittlePeopleGroup:
        crDebug_FatalError("You can't ask for the speed of littlepeople, that's based on their animation\n");
        break;
    default:
        break;
    }
}

int32_t aiEntity::ForceFollowWaypoints(int32_t waypoint, float speed, bool takeOff, int32_t secondWaypoint)
{
    return SendFollowWaypoints(*this, waypoint, speed, takeOff, secondWaypoint, nullptr);
}

int32_t aiEntity::ForceFollowWaypoints(int32_t waypoint, float speed, bool takeOff, int32_t secondWaypoint,
                                       float offsetA, float offsetB)
{
    // The array lets the shared sender tell given offsets from absent ones by a null pointer, so
    // any value, even -1, can be passed as an offset.
    const float offsets[2] = {offsetA, offsetB};
    const int32_t id = SendFollowWaypoints(*this, waypoint, speed, takeOff, secondWaypoint, offsets);
    // This overload reports the -1, while the one without offsets returns it silently.
    if (id == -1)
    {
        crLog_Warning("Entity_ForceFollowWaypoints() being called on a non-ComplexAIAircraft entity [id=%d]\n", GetId());
    }
    return id;
}

bool aiEntity::HasActiveProjectiles(int32_t kind) const
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const wsProjectilePool* pool = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
    if (pool == nullptr)
        return false;
    switch (kind)
    {
    case 0:
    case 1:
    {
        // Kind 0 asks for the primary group and kind 1 for the selected one. A missing weapon
        // stops here, because a null weapon handed to the pool is the separate query that kind 3
        // makes.
        const wsWeaponSpec* weapon = FirstWeaponOf(kind == 0 ? GetPrimaryWeaponGroup() : GetSelectedWeaponGroup());
        return weapon != nullptr && pool->HasActiveProjectiles(GetId(), weapon);
    }
    case 3:
        return pool->HasActiveProjectiles(GetId(), nullptr);
    default:
        return false;
    }
}

void aiEntity::SetPriority(int32_t level, int32_t priorityIndex)
{
    aiPrioritySlotHead* slot = PrioritySlotOf(*this, level);
    if (slot == nullptr)
        return;
    slot->priorityIndex = priorityIndex;
    // A new priority has no centre until it is evaluated.
    slot->slotFlags = 0;
    slot->slotState = 1;
    slot->strategicValue = 2;
    // The current slot is reset only if it names the level just rewritten, so a change to level 2
    // does not disturb an entity working on level 0.
    int32_t* current = CurrentSlotOf(*this);
    if (current != nullptr && *current == level)
        *current = aiForcedState_None;
}

void aiEntity::SetPriorityGroup(const int32_t* priorityIndices)
{
    for (int32_t level = 0; level < aiPriority_GroupLevels; ++level)
    {
        aiPrioritySlotHead* slot = PrioritySlotOf(*this, level);
        // An entity without a complex Knowledge record leaves at level 0, before anything is
        // written and with its current state kept.
        if (slot == nullptr)
            return;
        // A null array empties the group: each level gets index -1 but is otherwise reset in the
        // same way.
        slot->priorityIndex = priorityIndices != nullptr ? priorityIndices[level] : -1;
        slot->slotFlags = 0;
        slot->slotState = 1;
        slot->strategicValue = 2;
    }
    // Unlike SetPriority, this clears the current slot whatever it held, a forced state included.
    aiEntity_SetForcedState(*this, aiForcedState_None);
}

// ---------------------------------------------------------------------------
// Operations on a held entity

int32_t aiEntityControl_ForceManoeuvre(aiEntity& entity, int32_t manoeuvre, int32_t secondValue, float amount)
{
    const int32_t placementId = entity.m_placementID;
    // Refused before an id is drawn or a message sent, so a wrong type leaves no trace but the
    // report.
    if (entity.type != aiEntityType_ComplexAIAircraft)
    {
        dsReportError("script", "Entity_ForceManoeuvre(%d, %d) - entity was not aiEntityType_ComplexAircraft!\n",
                      placementId, manoeuvre);
        return -1;
    }
    WarnWhenInSquad(entity, "Entity_ForceManoeuvre(%d, %d) - entity is in squad %d, squad objective may not complete "
                            "correctly\n",
                    placementId, manoeuvre);
    const int32_t id = aiForcedBehaviour_NewId();
    // The second value travels in the message's subject field and the manoeuvre in integer0; the
    // receiver has to read them from there.
    aiEntityMessage message = ForcedMessage(aiForcedMessage_Manoeuvre, secondValue, id, false);
    message.integer0 = manoeuvre;
    message.value0 = amount;
    Send(entity, message);
    aiEntity_SetForcedState(entity, aiForcedState_Forced);
    return id;
}

void aiEntityControl_EndForcedBehaviour(aiEntity& entity)
{
    // A dead or dying entity keeps its logic state and gets no message, so ending a behaviour late
    // does no harm to its dying.
    if (entity.IsDeadOrDying())
        return;
    aiEntity_SetForcedState(entity, aiForcedState_None);
    // Carries -1 as behaviour id, since ending starts no new behaviour, and names the entity
    // itself as subject.
    Send(entity, ForcedMessage(aiForcedMessage_End, entity.GetId(), -1, false));
}

void aiEntityControl_DropPayload(aiEntity& entity, int32_t count)
{
    // The flag is raised even when no weapon group is selected; the count reaches only the group
    // selected at this moment.
    entity.m_stateFlags |= aiEntityFlag_DropPayloadPending;
    if (wsWeaponGroup* group = entity.GetSelectedWeaponGroup())
        group->SetPendingReleaseCount(count);
}

void aiEntityControl_DisablePrimaryWeapon(aiEntity& entity, bool disable)
{
    if (wsWeaponGroup* group = entity.GetPrimaryWeaponGroup())
        group->SetEnabled(!disable);
}

// The call text is the script call with its arguments already filled in, so that both the check
// and its report can be shared by several functions.
bool aiEntityScript_IsAircraftOrReport(const aiEntity& entity, const char* call)
{
    if (IsAircraftType(entity.type))
        return true;
    dsReportError("script",
                  "%s - entity is not an aircraft, this function does not support anything else at the moment.\n",
                  call);
    dsReportError("script", "Talk to your friendly programmer if this is absolutely required.\n");
    return false;
}

void aiEntityControl_EnforceSpeedCap(aiEntity& entity, bool enforce)
{
    char call[64];
    std::snprintf(call, sizeof(call), "Entity_EnforceSpeedCap(%d, %d)", entity.m_placementID, int32_t(enforce));
    if (!aiEntityScript_IsAircraftOrReport(entity, call))
        return;
    // The flag means that the cap is lifted, so enforcing clears it and releasing sets it.
    if (enforce)
        aiEntityModify::ClearFlightFlags(entity.GetId(), k_flightFlagSpeedCapOff);
    else
        aiEntityModify::SetFlightFlags(entity.GetId(), k_flightFlagSpeedCapOff);
}

void aiEntityControl_AceKill(aiEntity& killer, aiEntity& target, int32_t first, int32_t second)
{
    // Without a manager the request is dropped silently. The manager gets entity ids, not
    // placement ids, with the killer first.
    if (aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance())
        aceKill->StartScriptedAceKill({killer.GetId(), target.GetId(), first, second});
}

// ---------------------------------------------------------------------------
// By placement id

int32_t aiEntityScript_ForceManoeuvre(int32_t placementId, int32_t manoeuvre, int32_t secondValue, float amount)
{
    // Three kinds of result: 0 when no entity has the placement id, -1 when the entity is of the
    // wrong type, and otherwise the behaviour id.
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_ForceManoeuvre(%d, %d) - Entity not found\n", placementId, manoeuvre);
        return 0;
    }
    return aiEntityControl_ForceManoeuvre(*entity, manoeuvre, secondValue, amount);
}

void aiEntityScript_ForceFlyStraight(int32_t placementId, float duration)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_ForceFlyStraight(%d) - entity not found\n", placementId);
        return;
    }
    aiEntityMessage message = ForcedMessage(aiForcedMessage_FlyStraight, entity->GetId(), -1, false);
    message.value0 = duration;
    Send(*entity, message);
    // The message has already been sent whatever the type; only the forced state depends on it,
    // and other types are reported.
    if (entity->type == aiEntityType_ComplexAIAircraft)
        aiEntity_SetForcedState(*entity, aiForcedState_Forced);
    else
        dsReportError("script", "Entity_ForceFlyStraight(%d) - entity was not aiEntityType_ComplexAircraft!\n",
                      placementId);
}

void aiEntityScript_ForceWait(int32_t placementId)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_ForceWait(%d) - entity not found\n", placementId);
        return;
    }
    // Tested before sending, so an entity without the logic slot gets no message that its state
    // would not match.
    if (CurrentSlotOf(*entity) == nullptr)
    {
        dsReportError("script", "Entity_ForceWait(%d) - entity has no aiLogicComplex\n", placementId);
        return;
    }
    Send(*entity, ForcedMessage(aiForcedMessage_Wait, entity->GetId(), -1, false));
    aiEntity_SetForcedState(*entity, aiForcedState_Forced);
}

void aiEntityScript_ForceCrashInto(int32_t crasherId, int32_t targetId)
{
    aiEntity* crasher = FindByPlacement(crasherId);
    aiEntity* target = FindByPlacement(targetId);
    // Each missing entity is reported on its own before the common exit, so a script with two
    // wrong ids learns of both from one call.
    if (crasher == nullptr)
        dsReportError("script", "Entity_CrashInto(%d,%d) - crasher entity not found\n", crasherId, targetId);
    if (target == nullptr)
        dsReportError("script", "Entity_CrashInto(%d,%d) - crashee entity not found\n", crasherId, targetId);
    if (crasher == nullptr || target == nullptr)
        return;
    if (CurrentSlotOf(*crasher) == nullptr)
    {
        dsReportError("script", "Entity_CrashInto(%d,%d) - crasher entity has no logic component\n", crasherId,
                      targetId);
        return;
    }
    // The order goes to the crasher, with the target as its subject; the target itself is told
    // nothing.
    Send(*crasher, ForcedMessage(aiForcedMessage_CrashInto, target->GetId(), -1, false));
    aiEntity_SetForcedState(*crasher, aiForcedState_Forced);
}

int32_t aiEntityScript_Taxi(int32_t placementId, int32_t waypoint, float speed)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_ForceWait(%d) - entity not found\n", placementId);
        return -1;
    }
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const int32_t squad = squads != nullptr ? squads->FindSquadIdOfEntity(entity->GetId()) : -1;
    // Written out instead of using WarnWhenInSquad, which passes on two integers and has no place
    // for the float speed. As there, the taxi order still goes ahead.
    if (squad != -1)
        dsReportError("script",
                      "Entity_Taxi(%d, %d, %.02f) - entity is in squad %d, squad objective may not complete "
                      "correctly\n",
                      placementId, waypoint, double(speed), squad);
    // Leaves before an id is drawn, and without a report.
    if (CurrentSlotOf(*entity) == nullptr)
        return -1;
    const int32_t id = aiForcedBehaviour_NewId();
    aiEntityMessage message = ForcedMessage(aiForcedMessage_Taxi, waypoint, id, true);
    message.value0 = speed;
    Send(*entity, message);
    aiEntity_SetForcedState(*entity, aiForcedState_Forced);
    return id;
}

int32_t aiEntityScript_ForceFollowWaypoints(int32_t placementId, int32_t waypoint, float speed, bool takeOff,
                                            int32_t secondWaypoint, float offsetA, float offsetB)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_ForceWait(%d) - entity not found\n", placementId);
        return -1;
    }
    // One offset that differs from -1 is enough to send both: (5, -1) sends 5 and -1. Only when
    // both are -1 do the message's own defaults stay in force.
    if (std::fabs(offsetA + 1.0f) > k_offsetEpsilon || std::fabs(offsetB + 1.0f) > k_offsetEpsilon)
        entity->ForceFollowWaypoints(waypoint, speed, takeOff, secondWaypoint, offsetA, offsetB);
    else
        entity->ForceFollowWaypoints(waypoint, speed, takeOff, secondWaypoint);
    return -1;
}

void aiEntityScript_EndForcedBehaviour(int32_t placementId)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_EndForcedBehaviour(%d) - entity not found\n", placementId);
        return;
    }
    aiEntityControl_EndForcedBehaviour(*entity);
}

void aiEntityScript_ForceAceKill(int32_t targetId, int32_t killerId, float value, int32_t first, int32_t second)
{
    aiEntity* target = FindByPlacement(targetId);
    aiEntity* killer = FindByPlacement(killerId);
    if (killer == nullptr)
        dsReportError("script", "Entity_ForceAceKill(%d,%d,%f) - killer entity not found\n", targetId, killerId,
                      double(value));
    if (target == nullptr)
        dsReportError("script", "Entity_ForceAceKill(%d,%d,%f) - target entity not found\n", targetId, killerId,
                      double(value));
    if (target == nullptr || killer == nullptr)
        return;
    // The script names the target first, but the message goes to the killer and the killer is put
    // in the forced state. This path works through the killer's own logic, whereas
    // aiEntityScript_AceKill hands the pair to the kill zone manager.
    aiEntityMessage message = ForcedMessage(aiForcedMessage_AceKill, target->GetId(), -1, false);
    message.value0 = value;
    message.integer0 = first;
    message.integer1 = second;
    Send(*killer, message);
    aiEntity_SetForcedState(*killer, aiForcedState_Forced);
}

bool aiEntityScript_AceKill(int32_t targetId, int32_t killerId, int32_t first, int32_t second)
{
    aiEntity* target = FindByPlacement(targetId);
    if (target == nullptr)
    {
        dsReportError("script", "Entity_AceKill(%d) - target entity not found\n", targetId);
        return false;
    }
    aiEntity* killer = FindByPlacement(killerId);
    if (killer == nullptr)
    {
        dsReportError("script", "Entity_AceKill(%d) - killer entity not found\n", killerId);
        return false;
    }
    // True tells only that both entities were found, not that an ace kill has started.
    aiEntityControl_AceKill(*killer, *target, first, second);
    return true;
}

void aiEntityScript_SetSpeed(int32_t placementId, float speed)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
        return;
    aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*entity));
    if (physics == nullptr)
        return;
    // Dying aircraft are not in this list, so their speed is set without a range check, which
    // aiEntity::SetSpeed does make for them.
    if (entity->type == aiEntityType_SimpleAIAircraft || entity->type == aiEntityType_ComplexAIAircraft ||
        entity->type == aiEntityType_PlayerAircraft)
    {
        const aiFlightPhysics* flight = reinterpret_cast<const aiFlightPhysics*>(
            RecordOf(*entity, aiEntityComponentType_Physics, sizeof(aiFlightPhysics)));
        float minimum = -1.0f;
        float maximum = -1.0f;
        // The order of the tests matters: the flag is read only from a record that exists, and the
        // limits are compared only after they were filled in. Range 50 to 200 reports 250 but not
        // 200.
        if (flight != nullptr && (flight->m_flightFlags & k_flightFlagSpeedCapOff) == 0 &&
            aiPlaneSpeedLimits_Get(*entity, &minimum, &maximum) && (speed < minimum || speed > maximum))
            dsReportError("script",
                          "Entity_SetSpeed(%d, %.0f) - speed out of valid range (%.0f -> %.0f) for %s, will have no "
                          "effect\n",
                          placementId, double(speed), double(minimum), double(maximum),
                          aiPlaneSpeedLimits_GetPlaneName(*entity));
    }
    // Vehicle, train and ship physics records begin with the common head, whose speed they drive by.
    physics->m_trajectory.m_speed = speed;
}

float aiEntityScript_GetSpeed(int32_t placementId)
{
    aiEntity* entity = FindByPlacement(placementId);
    // A missing entity and one without a Physics record both read as 0, which a script cannot tell
    // from standing still.
    const aiPhysics* physics = entity != nullptr ? static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*entity)) : nullptr;
    return physics != nullptr ? physics->m_trajectory.m_speed : 0.0f;
}

float aiEntityScript_GetMaxSpeed(int32_t placementId)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_GetMaxSpeed(%d) - Entity not found\n", placementId);
        return 0.0f;
    }
    // Scripts see -1 for the types that never move.
    if (entity->type == aiEntityType_Building || entity->type == aiEntityType_LandMark)
        return -1.0f;
    float minimum = -1.0f;
    float maximum = -1.0f;
    // For the remaining types the maximum comes from GetSpeedLimits, so a flak gun gives 0 and an
    // unlisted type keeps the -1 set above.
    entity->GetSpeedLimits(&minimum, &maximum);
    return maximum;
}

int32_t aiEntityScript_LookUpPriority(const char* function, int32_t a, int32_t b, int32_t priorityId)
{
    // The id -1 is the script's way of asking for no priority, so it passes without a report. Any
    // other id that is not found also gives -1, but is reported; a and b serve only that report.
    if (priorityId == -1)
        return -1;
    const aiMissionSpec* spec = MissionSpec();
    const int32_t index = spec != nullptr ? spec->FindPriorityIndex(priorityId) : -1;
    if (index == -1)
        dsReportError("script", "%s(%d, %d, %d) - priority not found\n", function, a, b, priorityId);
    return index;
}

void aiEntityScript_SetPriority(int32_t placementId, int32_t level, int32_t priorityId)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_SetPriority(%d, %d, %d) - entity not found\n", placementId, level,
                      priorityId);
        return;
    }
    // Ignored without a report, since a script may well address an entity that has just been shot
    // down.
    if (entity->IsDeadOrDying())
        return;
    // A failed lookup still goes through: the level is then stored with index -1, so an unknown
    // priority id empties the slot.
    entity->SetPriority(level, aiEntityScript_LookUpPriority("Entity_SetPriority", placementId, level, priorityId));
}

void aiEntityScript_SetPriorityGroup(int32_t placementId, int32_t groupId)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_SetPriorityGroup(%d, %d) - entity not found\n", placementId, groupId);
        return;
    }
    if (entity->IsDeadOrDying())
        return;
    const aiMissionSpec* spec = MissionSpec();
    const aiMissionSpec::PriorityGroup* group = spec != nullptr ? spec->FindPriorityGroup(groupId) : nullptr;
    // Group -1 empties the group levels silently; an unknown group is reported and then empties
    // them as well.
    if (group == nullptr)
    {
        if (groupId != -1)
            dsReportError("script", "%s(%d, %d, %d) - priority group not found\n", "Entity_SetPriorityGroup",
                          placementId, groupId, -1);
        entity->SetPriorityGroup(nullptr);
        return;
    }
    // A group was found, so spec cannot be null here. The order primary, secondary, tertiary fills
    // levels 0, 1 and 2.
    const int32_t indices[aiPriority_GroupLevels] = {spec->FindPriorityIndex(group->PrimaryPriority),
                                                     spec->FindPriorityIndex(group->SecondaryPriority),
                                                     spec->FindPriorityIndex(group->TertiaryPriority)};
    entity->SetPriorityGroup(indices);
}

void aiEntityScript_DropPayload(int32_t placementId, int32_t count)
{
    aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_DropPayload(%d, %d) - entity not found\n", placementId, count);
        return;
    }
    // The count is passed on as the script gave it, with no range check on this side.
    aiEntityControl_DropPayload(*entity, count);
}

bool aiEntityScript_HasActiveProjectiles(int32_t placementId, int32_t kind)
{
    const aiEntity* entity = FindByPlacement(placementId);
    if (entity == nullptr)
    {
        dsReportError("script", "Entity_HasActiveProjectiles(%d, %d) - entity not found\n", placementId, kind);
        return false;
    }
    // Kinds other than 0, 1 and 3 give false without a report, the same answer as having no
    // projectiles in flight.
    return entity->HasActiveProjectiles(kind);
}
