// The EngageTarget goal: mode choice, the modes' set-ups, updates and ends.
#include "AI/Combat/AI_EngageTarget.h"

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Tracing/CR_Log.h"

namespace
{
// Attacks one target by choosing a mode, setting up that mode's record in a shared union and
// forwarding updates to it. An update waits until the knowledge holds the wanted target, checks
// that it is alive, then chooses a mode if there is none and starts it before updating it. The
// mode field tells which union member is live, so starting, updating and ending all switch on it.
// Init raises the engaging flag on the attacker and End clears it, so the two belong together.
enum UnitType : int32_t
{
    k_unknown = 0,
    k_fighter = 1,
    k_fighterBomber = 2,
    k_diveBomber = 3,
    k_bomber = 4,
    k_building = 5,
    k_car = 7,
    k_littlePeople = 13,
    k_nightFighter = 14,
};
// Fighter, FighterBomber, DiveBomber, Bomber and NightFighter.
constexpr uint32_t k_aircraftMask = 0x401E;

// The range test comes first because shifting a 32-bit value by a negative count or by 32 and more
// is undefined. Type 14 gives 0x4000, which is in the mask; type 7 gives 0x80, which is not.
bool IsAircraft(int32_t unitType)
{
    return unitType >= 0 && unitType < 32 && ((1u << unitType) & k_aircraftMask) != 0;
}

// Writes over the union member that was there before, so that one must have been ended already.
// The properties may be null here, and mode None sets up nothing.
void StartMode(aiGoal_EngageTarget& record, const aiLogicProperties* properties, const aiFlightPhysics& physics,
               const aiKnowledgeTarget& hostile)
{
    switch (record.mode)
    {
    case aiEngageMode_Dogfight:
        aiDogfight_Start(record.dogfight, properties, physics, hostile, record.attackerId);
        break;
    case aiEngageMode_PowerAttack:
        aiGoal_PowerAttackTarget_Start(record.powerAttack, physics, record.targetId, record.speed);
        break;
    case aiEngageMode_Strafe:
        aiGoal_StrafeGroundTarget_Init(record.strafe, record.attackerId, record.targetId, 0.0f, 0.0f, 0.0f,
                                       record.speed);
        break;
    case aiEngageMode_HeadOn:
        aiGoal_HeadOnAttackTarget_Start(record.headOn, physics, record.targetId, record.speed);
        break;
    case aiEngageMode_BelowAttack:
        aiGoal_BelowAttackTarget_Start(record.belowAttack, physics, record.targetId, record.speed);
        break;
    default:
        break;
    }
}

// Leaves the mode field as it is. The caller resets it afterwards, since resetting it first would
// lose which union member needs ending.
void EndMode(aiGoal_EngageTarget& record)
{
    switch (record.mode)
    {
    case aiEngageMode_Dogfight: aiDogfight_End(record.dogfight); break;
    case aiEngageMode_PowerAttack: aiGoal_PowerAttackTarget_End(record.powerAttack); break;
    case aiEngageMode_Strafe: aiGoal_StrafeGroundTarget_End(record.strafe); break;
    case aiEngageMode_HeadOn: aiGoal_HeadOnAttackTarget_End(record.headOn); break;
    case aiEngageMode_BelowAttack: aiGoal_BelowAttackTarget_End(record.belowAttack); break;
    default: break;
    }
}
} // namespace

int32_t aiEngageTarget_ChooseMode(int32_t targetUnitType, bool groundAttack, int32_t attackerUnitType,
                                  int32_t attackerExpLevel)
{
    // The ground attack flag outranks the unit type: a fighter (1) flagged for ground attack is
    // treated as a car (7) and strafed, not dogfought.
    const int32_t kind = groundAttack ? int32_t(k_car) : targetUnitType;
    if (kind < 0 || kind > k_nightFighter)
        return aiEngageMode_None;
    switch (kind)
    {
    case k_unknown:
    case k_fighter:
    case k_fighterBomber:
    case k_diveBomber:
    case k_nightFighter:
        return aiEngageMode_Dogfight;
    case k_bomber:
        // Tested before experience, so a night fighter attacks bombers from below at any level,
        // even without logic properties (level -1).
        if (attackerUnitType == k_nightFighter)
            return aiEngageMode_BelowAttack;
        if (attackerExpLevel == -1)
            return aiEngageMode_PowerAttack;
        if (attackerExpLevel >= aiExperienceLevel_Boss && attackerExpLevel <= aiExperienceLevel_Veteran)
            return aiEngageMode_HeadOn;
        if (attackerExpLevel >= aiExperienceLevel_Pilot && attackerExpLevel <= aiExperienceLevel_RookieMinus)
            return aiEngageMode_PowerAttack;
        return aiEngageMode_None;
    // Also takes the unnamed numbers inside 0 to 14, such as 6.
    default:
        return aiEngageMode_Strafe;
    }
}

void aiGoal_EngageTarget_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                               int32_t attackerId, int32_t targetId, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_EngageTarget, orderByte);
    aiGoal_EngageTarget_Init(objective.goal.engage, attackerId, targetId, speed);
}

// Leaves the union untouched: with mode None no member is live, and the first update that finds
// the target chooses one. A record whose mode still runs has to go through End first, or that mode
// is not ended.
void aiGoal_EngageTarget_Init(aiGoal_EngageTarget& record, int32_t attackerId, int32_t targetId, float speed)
{
    record.mode = aiEngageMode_None;
    record.restart = 0;
    record.attackerId = attackerId;
    record.targetId = targetId;
    record.speed = speed;
    aiEntityModifyInvoke::SetKnowledgeFlags(attackerId, aiKnowledgeFlag_Engaging);
}

int32_t aiGoal_EngageTarget_Update(aiGoal_EngageTarget& record, const aiLogicHead& logic,
                                   const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                   aiActionQueue& queue, aiFlightControls& controls, float timeStep)
{
    const aiLogicProperties* properties = aiLogic_FindProperties(logic);
    return aiGoal_EngageTarget_Update(record, properties, physics, knowledge, queue, controls, timeStep);
}

int32_t aiGoal_EngageTarget_Update(aiGoal_EngageTarget& record, const aiLogicProperties* properties,
                                   const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                   aiActionQueue& queue, aiFlightControls& controls, float timeStep)
{
    const aiKnowledgeTarget& hostile = knowledge.hostileTarget;
    aiGoalLabels& labels = aiGoalLabels_Current();
    // The knowledge can still hold another target or none. The query service is asked to switch,
    // and a running mode is neither updated nor ended, so it carries on once the knowledge shows
    // the target. The -1 test also stops a record whose own target id is -1.
    if (hostile.targetId == -1 || hostile.targetId != record.targetId)
    {
        aiQueryInvoke::SetKnowledgeTarget(record.attackerId, record.targetId);
        labels.goal = "EngageTarget(targeting)";
        if (record.targetId == knowledge.friendlyTarget.targetId)
            crLog_Warning("Entity %d told to attack its teamate (entity %d). Weird stuff may results. Note: entityID's, "
                          "not placementID's\n",
                          record.attackerId, knowledge.friendlyTarget.targetId);
        return 0;
    }
    // Negated so that a NaN health counts as dead, along with zero and below. The mode's record
    // stays live until End.
    if (!(hostile.targetHealth > 0.0f))
    {
        labels.goal = "EngageTarget(Dead)";
        return 1;
    }
    // A strafed aircraft whose ground attack flag drops to 0 needs an air mode. The strafe record
    // is ended while the mode still names it; the blocks below then choose and start the new mode
    // in this same update, a dogfight if the target is a fighter.
    if (record.mode == aiEngageMode_Strafe && IsAircraft(hostile.targetUnitType) && hostile.groundAttackFlag == 0)
    {
        aiGoal_StrafeGroundTarget_End(record.strafe);
        record.mode = aiEngageMode_None;
    }
    // When nothing fits, the mode stays None, so each update chooses again, clears the queue and
    // logs the warning below.
    if (record.mode == aiEngageMode_None)
    {
        const int32_t level = properties != nullptr ? int32_t(properties->ExpLevel) : -1;
        const int32_t ownUnitType = aiFlightEnvironment_Published().Row(physics.m_common.m_propertiesIndex).UnitType;
        record.mode = aiEngageTarget_ChooseMode(hostile.targetUnitType, hostile.groundAttackFlag == 1, ownUnitType,
                                                level);
        record.restart = 1;
    }

    if (record.restart == 1)
    {
        record.restart = 0;
        // Actions left in the queue would otherwise be flown ahead of the new mode's own.
        aiActionQueue_Clear(queue);
        StartMode(record, properties, physics, hostile);
    }
    int32_t result = 0;
    switch (record.mode)
    {
    case aiEngageMode_Dogfight:
        // The dogfight takes the properties by reference, so null can't be passed on; the result
        // then stays 0 and the goal keeps running.
        if (properties != nullptr)
            result = aiDogfight_Update(record.dogfight, physics, knowledge, queue, controls, timeStep, *properties);
        else
            crLog_Warning("aiGoal_EngageTarget - entity %d has no logic properties to dogfight with\n",
                          record.attackerId);
        break;
    case aiEngageMode_PowerAttack:
        result = aiGoal_PowerAttackTarget_Update(record.powerAttack, physics, knowledge, queue, controls, timeStep);
        break;
    case aiEngageMode_Strafe:
        result = aiGoal_StrafeGroundTarget_Update(record.strafe, physics, knowledge, queue, controls, timeStep);
        break;
    case aiEngageMode_HeadOn:
        result = aiGoal_HeadOnAttackTarget_Update(record.headOn, physics, knowledge, queue, controls, timeStep);
        break;
    case aiEngageMode_BelowAttack:
        result = aiGoal_BelowAttackTarget_Update(record.belowAttack, physics, knowledge, queue, controls, timeStep);
        break;
    default:
        crLog_Warning("aiGoal_EngageTarget mode %d not valid.  Target %d(%d), Attacker %d\n", record.mode,
                      record.targetId, hostile.targetUnitType, record.attackerId);
        break;
    }
    aiQueryInvoke::SetKnowledgeTarget(record.attackerId, record.targetId);
    labels.outer = "EngageTarget";
    return result;
}

// The flag is cleared whatever the mode, so ending before a mode was chosen still undoes what Init
// did.
void aiGoal_EngageTarget_End(aiGoal_EngageTarget& record)
{
    EndMode(record);
    // A second end finds no mode to end.
    record.mode = aiEngageMode_None;
    aiEntityModifyInvoke::ClearKnowledgeFlags(record.attackerId, aiKnowledgeFlag_Engaging);
}

void aiEngageTarget_Init(aiGoal_EngageTarget& record, int32_t attackerId, int32_t targetId, float speed)
{
    aiGoal_EngageTarget_Init(record, attackerId, targetId, speed);
}

int32_t aiEngageTarget_Update(aiGoal_EngageTarget& record, const aiLogicHead& logic, const aiFlightPhysics& physics,
                              const aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                              float timeStep)
{
    return aiGoal_EngageTarget_Update(record, logic, physics, knowledge, queue, controls, timeStep);
}

void aiEngageTarget_End(aiGoal_EngageTarget& record)
{
    aiGoal_EngageTarget_End(record);
}
