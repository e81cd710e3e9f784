/*
 * Drives computer-controlled aircraft in two steps that share the Logic record. The objectives
 * step advances the one current objective and leaves its result in objectiveStatus. The plan step
 * reads that status, ends whatever is no longer running, starts a default objective in an empty
 * slot, runs the front action of the queue, then probes ahead and may fire. The objectives step
 * must run between two plan steps, because a newly started objective still has the status
 * NoObjective and a second plan step would end it again. The rest of the code builds the Logic
 * records, works out the scaled time step and adapts both steps to the job kernel.
 */
#include "AI/Decisions/AI_Objective.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Flight/AI_Control.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_SimpleFire.h"
#include "AI/World/AI_TimeManager.h"
#include "Debugging/CR_Debug.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"

namespace
{
// Small dataflow constants of the logic time step.
constexpr uint32_t kConstantTimeScale = 1;
constexpr uint32_t kConstantTemporalEventsActive = 43;

// Box-search words of the attack-target objective and of the look-ahead.
constexpr int32_t kAircraftEntityTypes = 6;      // complex AI and player aircraft
constexpr int32_t kAircraftUnitTypes = 0x401E;   // fighters, bombers and night fighters
constexpr float kHoldingBankOffset = 0.75f;
constexpr float kIdleBrakeThrottle = -10.0f;
constexpr float kIdleLevelScale = 0.5f;
// The look-ahead probes lean 1/18 of the way from the nose toward each side axis.
constexpr float kProbeLean = 1.0f / 18.0f;

// Gives 0 when the aircraft has no logic properties, so callers need no null check of their own.
float CombatSpeedOf(const aiLogicComplex& logic)
{
    const aiLogicProperties* properties = aiLogicComplex_GetProperties(logic);
    return properties != nullptr ? properties->CombatSpeed : 0.0f;
}

bool IsGrounded(const aiFlightPhysics& physics)
{
    return (physics.m_flightFlags & aiFlightFlag_OnGround) != 0;
}

int32_t EntityIdOf(const aiFlightPhysics& physics)
{
    return int32_t(physics.m_common.m_entityId);
}

// Turns a direction in the aircraft's own axes into world space: LookAhead uses (0, 0, 1) as the
// nose, (1, 0, 0) as right and (0, 1, 0) as up.
maVector3D Axis(const maQuaternion& orientation, float x, float y, float z)
{
    maVector3D out;
    maQuaternion_RotateVector(&out, orientation, maVector3D(x, y, z));
    return out;
}

// The query of a knowledge-target search inside the box.
aiQuery SearchQuery(int32_t entityTypes, int32_t unitTypes, int32_t entityId, int32_t queryType,
                    const float* boxMin, const float* boxMax)
{
    aiQuery query;
    // The masks arrive signed so that a caller can pass -1, which converts to all 32 bits set and
    // so excludes no type; LookAhead relies on this.
    query.m_entityTypeMask = uint32_t(entityTypes);
    query.m_unitTypeMask = uint32_t(unitTypes);
    query.m_queryType = queryType;
    query.m_querierId = entityId;
    query.m_tokenCondition = aiQueryTokens_Any;
    query.m_readiness = 1;
    for (int32_t i = 0; i < 3; ++i)
    {
        query.m_boxMin[i] = boxMin[i];
        query.m_boxMax[i] = boxMax[i];
    }
    return query;
}

// The aircraft's flight-properties row in the published table.
const aiFlightPhysicsRow& RowOf(const aiFlightPhysics& physics)
{
    // The environment is a local, so the returned reference depends on Row handing out an entry of
    // the table itself and not something held in the environment.
    const aiFlightEnvironment environment = aiFlightEnvironment_Published();
    return environment.Row(physics.m_common.m_propertiesIndex);
}
} // namespace

// ---------------------------------------------------------------------------
// Records

void aiLogicComplex_InitialiseWith(aiLogicComplex& record, uint32_t propertiesIndex, int32_t entityId)
{
    // Clearing has to come first, since the lines below set only the fields whose empty value is
    // not simply left at zero. The objective's weight stays 0, which is what makes the first plan
    // step start a default objective.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.propertiesIndex = propertiesIndex;
    record.entityId = entityId;
    aiActionQueue_Init(record.actionQueue);
    // Zero would name a real priority slot, so "none" needs its own value.
    record.currentSlot = -1;
    // With -1 here the first plan step, which finds a status other than Running, cleans up without
    // sending an order-finished notice.
    record.objective.head.orderId = -1;
    record.objectiveStatus = aiObjectiveStatus_NoObjective;
}

// Without an archive or without a properties name the record gets the no-index value instead of a
// failed lookup.
static uint32_t PropertiesIndexOf(const aiEntityPlacement& entity)
{
    const aiLogicPropertiesArchive* archive = aiLogicPropertiesArchive::GetInstance();
    if (archive == nullptr || entity.logicPropertiesID.empty())
        return aiLogicProperties_NoIndex;
    return archive->FindIndexByName(entity.logicPropertiesID.c_str());
}

void aiLogicComplex_Initialise(aiLogicComplex& record, const aiEntityPlacement& entity)
{
    aiLogicComplex_InitialiseWith(record, PropertiesIndexOf(entity), int32_t(entity.entityID));
}

void aiLogicSimple_Initialise(aiLogicSimple& record, const aiEntityPlacement& entity)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.propertiesIndex = PropertiesIndexOf(entity);
    record.entityId = int32_t(entity.entityID);
    // Only the simple record keeps where the entity was placed; the complex and player
    // initialisers do not store it.
    const maVector3D position = entity.GetPosition();
    record.placementPosition[0] = position.x;
    record.placementPosition[1] = position.y;
    record.placementPosition[2] = position.z;
}

void aiLogicPlayer_Initialise(aiLogicPlayer& record, const aiEntityPlacement& entity)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.propertiesIndex = PropertiesIndexOf(entity);
    record.entityId = int32_t(entity.entityID);
}

// Each typed initialiser is bound as a template argument, so the three record types share one
// function-pointer type. The record type and the initialiser in a pair must match.
aiComponentInitFunction aiLogic_GetComponentInit(int32_t entityType)
{
    switch (entityType)
    {
    case aiEntityType_SimpleAIAircraft: return aiComponent_InitialiseRecord<aiLogicSimple, aiLogicSimple_Initialise>;
    case aiEntityType_ComplexAIAircraft: return aiComponent_InitialiseRecord<aiLogicComplex, aiLogicComplex_Initialise>;
    case aiEntityType_PlayerAircraft: return aiComponent_InitialiseRecord<aiLogicPlayer, aiLogicPlayer_Initialise>;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Time step and controls

float aiLogic_TimeStep(const uint32_t* constants, int32_t entityId, const maVector3D& position)
{
    // Wraps the constants handed in by the caller, not the published ones, so the result depends
    // on the table of the job being run.
    aiFlightEnvironment table;
    table.constants = constants;
    const float step = table.Float(aiFlightConstant_TimeStep);
    // An unset scale reads as the word 0.
    const float scale = table.Word(kConstantTimeScale) != 0 ? table.Float(kConstantTimeScale) : 1.0f;
    // The time manager is asked only while temporal events are active; otherwise the local factor
    // is neutral.
    const float local = table.Word(kConstantTemporalEventsActive) != 0
                            ? coTimeManager_GetLocalTimeStepReckoned(entityId, position.x, position.y, position.z, 0)
                            : 1.0f;
    // For example, a step of 0.02 with the global scale unset and a local factor of 0.5 gives 0.02
    // * 1.0 * 0.5 = 0.01. A global scale stored as 0.0 has the word 0 too, so it counts as unset
    // and does not stop time.
    return step * scale * local;
}

// ---------------------------------------------------------------------------
// Objectives

int32_t aiObjective_Update(aiObjective& objective, aiLogicComplex& logic, aiFlightPhysics& physics,
                           aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                           float timeStep)
{
    switch (objective.head.m_update)
    {
    case aiObjectiveKind_Goal:
        return aiGoalObjective_Update(objective.goal, logic, physics, knowledge, queue, controls, timeStep);
    case aiObjectiveKind_Travel:
    {
        const aiFlightEnvironment environment = aiFlightEnvironment_Published();
        // The travel update takes a ready-made context, while the goal and attack updates are
        // given the separate records.
        aiGoalContext context = aiGoalContext_Make(logic, physics, knowledge, queue, controls, timeStep, environment);
        return aiTravelObjective_Update(objective.travel, context);
    }
    case aiObjectiveKind_AttackTarget:
        return aiObjective_UpdateAttackTarget(objective.attack, logic, physics, knowledge, queue, controls, timeStep);
    case aiObjectiveKind_Idle:
        return aiObjective_UpdateIdle(objective, logic, physics, controls, timeStep);
    default:
        crDebug_FatalError("Called aiObjective_Update() on objective whose function ID is invalid (m_update==%d)",
                           int(objective.head.m_update));
        // If the error call returns, Failed makes the next plan step end this objective and put a
        // default one in its place.
        return aiObjectiveStatus_Failed;
    }
}

// Releases what the current kind holds, then marks the slot empty. The kind must still be intact
// on entry because it selects the union member to release. A second call finds no kind and
// releases nothing. Idle holds nothing and takes the default branch.
void aiObjective_End(aiObjective& objective)
{
    switch (objective.head.m_update)
    {
    case aiObjectiveKind_Goal: aiGoalObjective_End(objective.goal); break;
    case aiObjectiveKind_Travel: aiTravelObjective_End(objective.travel); break;
    case aiObjectiveKind_AttackTarget:
        // The engage record is set up only when an engagement starts, so it may be ended only
        // while engaging is 1; before that its bytes mean nothing.
        if (objective.attack.engaging == 1)
        {
            aiEngageTarget_End(objective.attack.engage);
            objective.attack.engaging = 0;
        }
        // What the pre-steps still hold.
        aiGoal_EvasiveAction_End(objective.attack.evasion);
        aiTakeoffGate_End(objective.attack.takeoffGate);
        break;
    default: break;
    }
    objective.head.m_update = aiObjectiveKind_None;
    objective.head.weight = 0.0f;
}

// Writes straight over the union, so an earlier objective that holds anything must have been ended
// first. The engage member is left untouched and is not valid until engaging becomes 1. The order
// id is not set here either.
void aiObjective_StartAttackTarget(aiObjective& objective, const aiFlightPhysics& physics, float speed)
{
    aiAttackTargetObjective& attack = objective.attack;
    attack.head.m_update = aiObjectiveKind_AttackTarget;
    attack.head.weight = 1.0f;
    attack.engagedTarget = -1;
    attack.engaging = 0;
    aiTakeoffGate_Init(attack.takeoffGate, physics, RowOf(physics));
    aiGoal_EvasiveAction_Init(attack.evasion);
    attack.speed = speed;
}

void aiObjective_StartIdle(aiObjective& objective)
{
    objective.head.m_update = aiObjectiveKind_Idle;
    objective.head.weight = 1.0f;
    objective.head.elapsed = 0.0f;
}

// Passes through takeoff and evasion before it looks at targets, then either engages the known
// hostile or circles and searches. Once past those two steps it returns Running in every case, so
// losing or finishing a target does not end the objective.
int32_t aiObjective_UpdateAttackTarget(aiAttackTargetObjective& objective, aiLogicComplex& logic,
                                       aiFlightPhysics& physics, aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                       aiFlightControls& controls, float timeStep)
{
    const aiFlightEnvironment environment = aiFlightEnvironment_Published();
    aiGoalContext context = aiGoalContext_Make(logic, physics, knowledge, queue, controls, timeStep, environment);
    int32_t result = aiTakeoffGate_Update(objective.takeoffGate, context);
    // Anything but Finished goes straight back to the caller. Running holds the later stages for
    // this update, and a failure reaches the plan step, which ends the objective. An engagement
    // already started stays as it is meanwhile.
    if (result != aiObjectiveStatus_Finished)
        return result;
    result = aiGoal_EvasiveAction_Update(objective.evasion, logic, physics, knowledge, queue, controls, timeStep);
    if (result != aiObjectiveStatus_Finished)
        return result;

    const int32_t self = EntityIdOf(physics);
    const aiKnowledgeTarget& hostile = knowledge.hostileTarget;
    // A target must exist, have health left and be unclaimed or claimed by this aircraft. For
    // example, aircraft 9 passes over target 7 while its claimant is 12, but accepts it when the
    // claimant is -1 or 9.
    const bool usable = hostile.targetId != -1 && hostile.targetHealth > 0.0f &&
                        (hostile.claimant == -1 || hostile.claimant == self);
    if (usable)
    {
        // The known target has changed, so the old engagement is ended before Init reuses its
        // record. Going from target 7 to 8, this block resets engagedTarget to -1 and the next
        // block engages 8 in the same update.
        if (objective.engagedTarget != -1 && objective.engagedTarget != hostile.targetId)
        {
            if (objective.engaging == 1)
                aiEngageTarget_End(objective.engage);
            objective.engaging = 0;
            objective.engagedTarget = -1;
        }
        if (objective.engagedTarget == -1)
        {
            objective.engagedTarget = hostile.targetId;
            // Drops queued actions, such as the holding turn pushed while searching, so that they
            // do not fly the aircraft during the engagement.
            aiActionQueue_Clear(queue);
            aiEngageTarget_Init(objective.engage, self, hostile.targetId, objective.speed);
            objective.engaging = 1;
        }
        if (aiEngageTarget_Update(objective.engage, logic, physics, knowledge, queue, controls, timeStep) != 0)
        {
            // A finished engagement lets go of what it holds before the next one starts.
            aiEngageTarget_End(objective.engage);
            // Clearing both fields makes the next update start a new engagement, even with the
            // same target if it is still usable.
            objective.engaging = 0;
            objective.engagedTarget = -1;
        }
        else
            aiQueryInvoke::SetKnowledgeTarget(self, hostile.targetId);
        return aiObjectiveStatus_Running;
    }

    // Reached with no usable target, including when the current one has died or been claimed by
    // another aircraft; the engagement must be released before the search begins.
    if (objective.engaging == 1)
        aiEngageTarget_End(objective.engage);
    objective.engaging = 0;
    // The queue is emptied on each searching update and one holding turn is pushed below, so turns
    // do not pile up while the search goes on.
    aiActionQueue_Clear(queue);
    objective.engagedTarget = -1;
    const maVector3D& position = physics.m_common.m_trajectory.m_position;
    // The search box is centred on the aircraft and reaches 3000 to each side, so an aircraft at x
    // = 1000 searches from -2000 to 4000 on that axis.
    const float boxMin[3] = {position.x - aiObjective_SearchHalfSize, position.y - aiObjective_SearchHalfSize,
                             position.z - aiObjective_SearchHalfSize};
    const float boxMax[3] = {position.x + aiObjective_SearchHalfSize, position.y + aiObjective_SearchHalfSize,
                             position.z + aiObjective_SearchHalfSize};
    // Nothing is read back here; a later update judges whatever knowledge.hostileTarget holds by
    // then.
    aiQueryInvoke::SetKnowledgeTargetFromQuery(
        SearchQuery(kAircraftEntityTypes, kAircraftUnitTypes, self, aiQueryType_NearestEnemy, boxMin, boxMax));
    // The push can yield no slot, in which case no turn is queued for this update.
    if (aiAction* action = aiActionQueue_Push(queue))
        aiAction_HoldingPattern_Init(*action, kHoldingBankOffset, CombatSpeedOf(logic));
    return aiObjectiveStatus_Running;
}

// Keeps the aircraft quiet until something else replaces the objective: it counts elapsed time but
// has no limit and does not finish by itself.
int32_t aiObjective_UpdateIdle(aiObjective& objective, const aiLogicComplex& logic, const aiFlightPhysics& physics,
                               aiFlightControls& controls, float timeStep)
{
    // On the ground the negative throttle applies only while the aircraft still moves; at speed 0
    // it returns to 0.
    if (IsGrounded(physics))
        controls.throttle = physics.m_common.m_trajectory.m_speed > 0.0f ? kIdleBrakeThrottle : 0.0f;
    else
    {
        aiControl_LevelAttitude(physics.m_common, controls);
        // The scaling must follow the levelling call, which supplies the commands: a pitch of 0.6
        // becomes 0.3. Roll is not scaled.
        controls.yaw *= kIdleLevelScale;
        controls.pitch *= kIdleLevelScale;
        controls.throttle = aiControl_Throttle(physics.m_common, CombatSpeedOf(logic));
    }
    objective.head.elapsed += timeStep;
    return aiObjectiveStatus_Running;
}

// ---------------------------------------------------------------------------
// The job callbacks

void aiObjectives_Update(aiLogicComplex& logic, aiKnowledgeComplex& knowledge, aiFlightPhysics& physics,
                         aiFlightControls& controls, float timeStep)
{
    aiObjective& objective = logic.objective;
    // Both tests must pass, because an ended or freshly cleared objective has weight 0. The
    // NoObjective status written otherwise sends the plan step into its clean-up branch.
    if (objective.head.weight > 0.0f && objective.head.m_update != aiObjectiveKind_None)
        logic.objectiveStatus =
            aiObjective_Update(objective, logic, physics, knowledge, logic.actionQueue, controls, timeStep);
    else
        logic.objectiveStatus = aiObjectiveStatus_NoObjective;
}

namespace
{
// Sent to the entity manager as raw bytes with its size, so the order and width of these three
// fields are part of the call's format.
struct ObjectiveFinishedRecord
{
    int32_t entityId;
    int32_t orderId;
    int32_t status;
};

// Picks by where the aircraft is: idle on the ground, a holding pattern in the air. Without logic
// properties the pattern speed is 0.
void StartDefaultObjective(aiLogicComplex& logic, const aiFlightPhysics& physics)
{
    if (IsGrounded(physics))
    {
        aiObjective_StartIdle(logic.objective);
        return;
    }
    const aiLogicProperties* properties = aiLogicComplex_GetProperties(logic);
    const float speed = properties != nullptr ? properties->HoldingPatternSpeed : 0.0f;
    aiGoal_HoldingPattern_StartDefault(logic.objective.goal, physics, RowOf(physics), 0,
                                       aiHoldingPattern_DefaultRadius, speed);
}

// Asks for the nearest entity of any type in a world-aligned box around four probes that fan out
// slightly from the nose. The box is wider than the fan when the heading lies between the world
// axes.
void LookAhead(const aiFlightPhysics& physics)
{
    const aiPhysicsState& own = physics.m_common.m_trajectory;
    const maVector3D forward = Axis(own.m_orientation, 0.0f, 0.0f, 1.0f);
    const maVector3D right = Axis(own.m_orientation, 1.0f, 0.0f, 0.0f);
    const maVector3D up = Axis(own.m_orientation, 0.0f, 1.0f, 0.0f);
    const maVector3D sides[4] = {right, maVector3D(-right.x, -right.y, -right.z), up,
                                 maVector3D(-up.x, -up.y, -up.z)};
    // Starting both corners at the aircraft's own position keeps it inside the box whatever way
    // the probes point.
    float boxMin[3] = {own.m_position.x, own.m_position.y, own.m_position.z};
    float boxMax[3] = {own.m_position.x, own.m_position.y, own.m_position.z};
    for (const maVector3D& side : sides)
    {
        // Moves from the nose direction 1/18 of the way to the side axis. Facing +z, the
        // right-hand probe is (1/18, 0, 17/18), about 3.4 degrees off the nose.
        float direction[3] = {forward.x + (side.x - forward.x) * kProbeLean,
                              forward.y + (side.y - forward.y) * kProbeLean,
                              forward.z + (side.z - forward.z) * kProbeLean};
        // The blend is shorter than a unit vector, about 0.946 for perpendicular unit axes, so it
        // is divided out to give each probe its full length. From the origin the example ends near
        // (14.7, 0, 249.6), and the four probes together span about 14.7 to either side.
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        const float position[3] = {own.m_position.x, own.m_position.y, own.m_position.z};
        for (int32_t i = 0; i < 3; ++i)
        {
            const float probe = position[i] + aiPlan_LookAheadDistance * direction[i] / length;
            boxMin[i] = std::min(boxMin[i], probe);
            boxMax[i] = std::max(boxMax[i], probe);
        }
    }
    aiQueryInvoke::SetKnowledgeTargetFromQuery(
        SearchQuery(-1, -1, EntityIdOf(physics), aiQueryType_NearestAny, boxMin, boxMax));
}
} // namespace

// Works in a fixed order: settle the old objective, make sure there is a current one, run one
// action, then look for something to shoot at. The later steps can therefore count on an objective
// being in place.
void aiPlan_Update(aiLogicComplex& logic, aiKnowledgeComplex& knowledge, aiFlightPhysics& physics,
                   aiFlightControls& controls, float timeStep)
{
    aiObjective& objective = logic.objective;
    const int32_t self = EntityIdOf(physics);
    // Finished, Failed and NoObjective are all handled alike here; only Running keeps the
    // objective.
    if (logic.objectiveStatus != aiObjectiveStatus_Running)
    {
        if (objective.head.orderId != -1)
        {
            logic.currentSlot = -1;
            // Built before the clean-up below, which overwrites both the order id and the status
            // that the notice reports.
            const ObjectiveFinishedRecord record = {self, objective.head.orderId, logic.objectiveStatus};
            aiEntityManagerInvoke::ObjectiveFinished(&record, sizeof(record));
        }
        aiObjective_End(objective);
        // aiObjective_End leaves the order id alone. If it stayed set, the next objective to end
        // in this slot would be reported under the old order.
        objective.head.orderId = -1;
        logic.objectiveStatus = aiObjectiveStatus_NoObjective;
    }

    // Also catches a slot that is empty although the last status was Running.
    if (!(objective.head.weight > 0.0f) || objective.head.m_update == aiObjectiveKind_None)
        StartDefaultObjective(logic, physics);

    if (!logic.actionQueue.IsEmpty())
    {
        aiFlightEnvironment environment = aiFlightEnvironment_Published();
        // The ground data comes from the knowledge record and not from a new terrain lookup. Both
        // heights are the same value and the normal points straight up, so actions see the ground
        // below as flat.
        aiAvoidanceData ground = {};
        ground.groundHeight = knowledge.groundHeight;
        ground.secondHeight = knowledge.groundHeight;
        ground.heightAboveGround = knowledge.altitudeAboveGround;
        ground.groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
        aiActionContext context;
        context.entityId = self;
        context.physics = &physics;
        context.properties = &environment.Row(physics.m_common.m_propertiesIndex);
        context.ground = &ground;
        context.controls = &controls;
        context.settings = aiControlSettings_FromConstants(environment.constants);
        context.timeStep = timeStep;
        context.knowledge = &knowledge;
        context.constants = environment.constants;
        // Only the front action runs in an update. It is popped after it reports 1, since the
        // context update works on the slot in place, and the action behind it gets its first turn
        // in the next update.
        if (aiAction_Update(*logic.actionQueue.GetFront(), context) == 1)
            aiActionQueue_Pop(logic.actionQueue);
    }

    // An engaging aircraft stops here, so the look-ahead query does not compete with the
    // engagement over the knowledge target. Grounded aircraft neither probe nor fire.
    if ((knowledge.knowledgeFlags & aiKnowledgeFlag_Engaging) != 0 || IsGrounded(physics))
        return;
    LookAhead(physics);
    if (knowledge.hostileTarget.targetId != -1)
    {
        aiAimCone cone;
        // The cone is given as a cosine; 5 degrees is about 0.996.
        cone.cosine = std::cos(maDegreesToRadians(aiPlan_FireConeDegrees));
        cone.range = aiPlan_FireRange;
        const float* sample = knowledge.hostileTarget.sample;
        // The fire routine works on a copy of the flag words. Only the first word is written back,
        // and only when it reports a shot.
        aiControls flags = {controls.controlFlags, controls.controlFlags2};
        if (aiSimple_FireWeapon(physics.m_common, aiControlFlag_FirePrimary, maVector3D(sample[0], sample[1], sample[2]),
                                cone, flags))
            controls.controlFlags = flags.controlFlags;
    }
}

// Simple aircraft have no objective or action queue in their record, so there is nothing else to
// advance.
void aiPlan_UpdateSimple(aiFlightControls& controls)
{
    aiFlightControls_Reset(controls);
}

void aiFlightControls_Reset(aiFlightControls& controls)
{
    // These four values must be read before the memset wipes them.
    const uint32_t first = controls.controlFlags;
    const uint32_t second = controls.controlFlags2;
    const float guideGain = controls.m_guideGain;
    const uint32_t guidePath = controls.m_guidePath;
    std::memset(static_cast<void*>(&controls), 0, sizeof(controls));
    controls.m_guideGain = guideGain;
    controls.m_guidePath = guidePath;
    // The 0x600 bits survive each reset and are repeated as 0x1 and 0x2. For example, 0x205
    // becomes 0x200 | 0x1 = 0x201, and a further reset gives 0x201 again; other bits such as 0x4
    // last one frame.
    uint32_t flags = first & 0x600u;
    flags |= (first & 0x200u) != 0 ? 0x1u : 0u;
    flags |= (first & 0x400u) != 0 ? 0x2u : 0u;
    uint32_t flags2 = (second & 0x200u) != 0 ? 0x1u : 0u;
    flags2 |= (second & 0x400u) != 0 ? 0x2u : 0u;
    // A close in the second word wins over the marks in the first. With 0x201 in the first and
    // 0x400 in the second, the result is 0 and 0x2. The next reset finds neither 0x200 nor 0x400
    // in that 0x2, so both words end at 0.
    controls.controlFlags = flags2 != 0 ? 0u : flags;
    controls.controlFlags2 = flags2;
}

// ---------------------------------------------------------------------------
// Kernel routines: records Logic, Knowledge, Physics, Controls.

namespace
{
// Typed view of the four records of one kernel call, which it does not own.
struct LogicRecords
{
    aiLogicComplex* logic;
    aiKnowledgeComplex* knowledge;
    aiFlightPhysics* physics;
    aiFlightControls* controls;

    bool Complete() const { return logic != nullptr && knowledge != nullptr && physics != nullptr && controls != nullptr; }
};

LogicRecords RecordsOf(const aiKernelEntityCall& call)
{
    // The casts are unchecked, so the indices must match the order in which the job supplies its
    // records.
    return {static_cast<aiLogicComplex*>(call.records[0]), static_cast<aiKnowledgeComplex*>(call.records[1]),
            static_cast<aiFlightPhysics*>(call.records[2]), static_cast<aiFlightControls*>(call.records[3])};
}

float TimeStepOf(const aiKernelEntityCall& call, const aiFlightPhysics& physics)
{
    // Uses the constants and entity of the call, with the aircraft's current position for the
    // local time factor.
    return aiLogic_TimeStep(call.constants, int32_t(call.entityId), physics.m_common.m_trajectory.m_position);
}
} // namespace

void aiObjectives_KernelRoutine(const aiKernelEntityCall& call)
{
    const LogicRecords records = RecordsOf(call);
    // An entity that lacks any of the four records is skipped. The test must come first because
    // the time step already reads the physics record.
    if (records.Complete())
        aiObjectives_Update(*records.logic, *records.knowledge, *records.physics, *records.controls,
                            TimeStepOf(call, *records.physics));
}

// Gets its time step from the same formula as the objectives routine, so actions and objectives
// advance at the same scaled rate.
void aiPlan_KernelRoutine(const aiKernelEntityCall& call)
{
    const LogicRecords records = RecordsOf(call);
    if (records.Complete())
        aiPlan_Update(*records.logic, *records.knowledge, *records.physics, *records.controls,
                      TimeStepOf(call, *records.physics));
}
