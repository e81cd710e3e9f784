/*
 * Runs an attack on a ground target as a state machine that advances by at most one stage per
 * update. An update first needs the target's state and a held attack token; then the current stage
 * polls a weapon query, pushes flight actions or tests for fire. The early stages pick a weapon
 * and derive from it the attack mode, heights, speeds and distances, which the mode's own flying
 * stages then use. Flying stages mostly wait for the action queue to run empty, and a finished
 * pass leads back to weapon selection. The goal ends when the target is destroyed, the token is
 * refused or no ammunition is left. Queries and the token are held in the goal record and must be
 * given back through the End function.
 */
#include "AI/Combat/AI_StrafeGroundTarget.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "AI/Decisions/AI_AttackGoalSupport.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_SimpleFire.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "Maths/MA_Random.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponSystem.h"

using namespace aiGoalSupport;

namespace
{
// The two masks serve both as the weapon query's selector and as the fire flag passed to
// aiSimple_FireWeapon, so they must stay equal to the control bits 0x20 and 0x10.
constexpr int32_t kMaskSecondary = 32;
constexpr int32_t kMaskGuns = 16;
constexpr int32_t kWeaponRocket = 3;
constexpr int32_t kWeaponWindowed = 5;
constexpr int32_t kWeaponTorpedo = 7;
constexpr float kMaxBank = 1.3962635f;  // 80 degrees
constexpr float kConeCosine = 0.9961947f; // cos 5 degrees
constexpr float kMaxLead = 1.5f;
constexpr float kWindowedExtraLead = 3.0f;
constexpr float kTiny = 1.1920929e-7f;

// The record is placed in the objective's raw goal bytes, so a larger one would overrun them.
static_assert(sizeof(aiGoal_StrafeGroundTarget) <= aiGoalRecord_MaxBytes);

// Indexed by the stage value, so the order must follow the enum. A stage added without a name here
// would leave a null pointer at the end of the table.
const char* const kStageNames[aiStrafeGroundTargetStage_Count] = {
    "aiStrafeGroundTargetStage_SelectSecondaryWeapon",
    "aiStrafeGroundTargetStage_CheckBombs",
    "aiStrafeGroundTargetStage_CheckGuns",
    "aiStrafeGroundTargetStage_CheckRockets",
    "aiStrafeGroundTargetStage_LocateTarget",
    "aiStrafeGroundTargetStage_Approach",
    "aiStrafeGroundTargetStage_LineUp",
    "aiStrafeGroundTargetStage_Attack",
    "aiStrafeGroundTargetStage_PullOut",
    "aiStrafeGroundTargetStage_PreDiveBomb",
    "aiStrafeGroundTargetStage_DiveBomb",
    "aiStrafeGroundTargetStage_DiveBombLevelOut",
    "aiStrafeGroundTargetStage_PostDiveBomb",
    "aiStrafeGroundTargetStage_PreBombRun",
    "aiStrafeGroundTargetStage_LevelBombRun",
    "aiStrafeGroundTargetStage_PostBombRun",
};

// Unlike the fire test's own helper, this one includes type 5. A null weapon, meaning no answer
// yet, counts as not released.
bool IsReleased(const wsWeaponSpecResult* weapon)
{
    return weapon != nullptr && (weapon->weaponType == 4 || weapon->weaponType == kWeaponWindowed ||
                                 weapon->weaponType == kWeaponTorpedo);
}

maVector3D Horizontal(const maVector3D& v)
{
    return maVector3D(v.x, 0.0f, v.z);
}

aiPhysicsState TargetPhysicsState(const aiTargetRecord& target)
{
    return aiPhysicsState_Make(Position(target), Orientation(target), target.speed);
}

void Repost(aiGoal_StrafeGroundTarget& goal, int32_t mask)
{
    // AwaitWeapon ignores its mask while a query exists, so changing between guns and secondary
    // weapon, or getting fresh ammunition numbers, has to go through here. The old handle is
    // released before it is overwritten, otherwise it would be lost.
    ivResult_Release(&goal.weaponQuery);
    goal.weaponQuery = PostWeaponQuery(goal.ownId, mask);
}

// The answer of the weapon query; a query is posted when none is in flight.
const wsWeaponSpecResult* AwaitWeapon(aiGoal_StrafeGroundTarget& goal, int32_t mask)
{
    if (goal.weaponQuery == ivResult_None)
    {
        goal.weaponQuery = PostWeaponQuery(goal.ownId, mask);
        return nullptr;
    }
    return WeaponAnswer(goal.weaponQuery);
}

// A one-byte weapon choice of the entity manager: -1 while it is pending.
int32_t AwaitChoice(aiGoal_StrafeGroundTarget& goal, uint32_t procedure)
{
    // The first call only posts the request, and later calls poll it. If no result could be
    // allocated the handle stays empty, so the next update tries again.
    if (goal.weaponChoiceRequest == ivResult_None)
    {
        goal.weaponChoiceRequest = ivResult_Allocate(procedure);
        if (goal.weaponChoiceRequest != ivResult_None)
        {
            if (procedure == aiEntityManagerProc_SelectWeaponGroup5)
                aiEntityManagerInvoke::SelectWeaponGroup5(goal.ownId, goal.weaponChoiceRequest);
            else
                aiEntityManagerInvoke::SelectWeaponGroup7(goal.ownId, goal.weaponChoiceRequest);
        }
        return -1;
    }
    const uint8_t* data = ivResult_GetData(goal.weaponChoiceRequest);
    if (data == nullptr)
        return -1;
    // The byte is read out before its result is released. Releasing also clears the way for the
    // next pass to ask again.
    const int32_t answer = data[0] != 0 ? 1 : 0;
    ivResult_Release(&goal.weaponChoiceRequest);
    return answer;
}

void SetFlag(int32_t& flags, int32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}

float SlowSpeed(const aiFlightPhysics& physics)
{
    return SlowScale(physics) * Properties(physics).MinAirSpeed;
}

float TurnDiameter(const aiFlightPhysics& physics, float speed)
{
    return aiControl_TurnDiameter(Properties(physics), speed, Settings());
}

maVector3D InterceptPoint(const aiFlightPhysics& physics, const aiTargetRecord& target)
{
    if (target.speed <= 0.0f)
        return Position(target);
    maVector3D point;
    aiControl_InterceptPoint(&point, TargetPhysicsState(target), physics.m_common.m_trajectory);
    return point;
}

void ReturnToStart(aiGoal_StrafeGroundTarget& goal)
{
    // The weapon flags are left as they are, because the selection stage uses them to move on to a
    // different choice in the next pass.
    Repost(goal, kMaskSecondary);
    goal.stage = aiStrafeGroundTargetStage_SelectSecondaryWeapon;
}
} // namespace

// The target's position, led for a moving target by the weapon's flight time (at most 1.5 s;
// type 5 three seconds more). No weapon answer or no projectile speed: no lead from the flight.
maVector3D aiStrafeGroundTarget_AimPoint(const aiFlightPhysics& physics, const aiTargetRecord& target,
                                         const wsWeaponSpecResult* weapon)
{
    const maVector3D position = Position(target);
    if (target.speed <= 0.0f || weapon == nullptr)
        return position;
    float t = 0.0f;
    if (weapon->projectileSpeed > 0.0f)
    {
        const float distance = std::sqrt(LengthSquared(Sub(position, physics.m_common.m_trajectory.m_position)));
        // A target 800 m away and a projectile speed of 400 give 2 s, clamped to 1.5 s; a target
        // moving at 10 m/s is then led by 15 m.
        t = std::clamp(distance / weapon->projectileSpeed, 0.0f, kMaxLead);
    }
    // The clamp applies to the flight time alone, so type 5 leads by 3 to 4.5 s, and by 3 s when
    // it has no projectile speed.
    if (weapon->weaponType == kWeaponWindowed)
        t = t > 0.0f ? t + kWindowedExtraLead : kWindowedExtraLead;
    return Add(position, Mul(t, Velocity(target)));
}

const char* aiGoal_StrafeGroundTarget_StageName(int32_t stage)
{
    // Update asks for the name before its switch has rejected a bad stage, so the range check has
    // to be here.
    return stage >= 0 && stage < aiStrafeGroundTargetStage_Count ? kStageNames[stage] : "";
}

void aiGoal_StrafeGroundTarget_Init(aiGoal_StrafeGroundTarget& goal, int32_t ownId, int32_t target, float offsetX,
                                    float offsetY, float offsetZ, float speed)
{
    // Handles are overwritten without being released, so a record that is still in use must go
    // through the End function first.
    goal.stage = aiStrafeGroundTargetStage_SelectSecondaryWeapon;
    goal.attackMode = aiStrafeAttackMode_None;
    goal.ownId = ownId;
    goal.targetId = target;
    goal.targetQuery = ivResult_None;
    goal.approachDistance = 1000.0f;
    goal.attackHeight = 150.0f;
    goal.runSpeed = 0.0f;
    goal.firingRange = 0.0f;
    goal.weaponMask = 0;
    goal.weaponQuery = ivResult_None;
    goal.approachOffset[0] = offsetX;
    goal.approachOffset[1] = offsetY;
    goal.approachOffset[2] = offsetZ;
    goal.speed = speed;
    goal.tokenRequest = ivResult_None;
    goal.tokenState = aiAttackTokenState_NotHeld;
    goal.weaponChoiceRequest = ivResult_None;
    goal.weaponFlags = 0;
    goal.releaseApproachDistance = 0.0f;
    goal.rocketAmmunitionSeen = 0;
    // The largest value makes the first bomb test count as an improvement.
    goal.bestMiss = FLT_MAX;
    // The speed passed in is still a request; the first update resolves it, when the flight
    // properties are at hand.
    goal.speedResolved = 0;
    goal.m_unused[0] = goal.m_unused[1] = goal.m_unused[2] = 0;
}

void aiGoal_StrafeGroundTarget_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                                     int32_t target, float offsetX, float offsetY, float offsetZ, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_StrafeGroundTarget, orderByte);
    aiGoal_StrafeGroundTarget_Init(GoalRecord<aiGoal_StrafeGroundTarget>(objective.goal.m_raw),
                                   int32_t(physics.m_common.m_entityId), target, offsetX, offsetY, offsetZ, speed);
}

void aiGoal_StrafeGroundTarget_PlanApproach(aiGoal_StrafeGroundTarget& goal, aiActionQueue& queue,
                                            const aiTargetRecord* target)
{
    // The miss record and the fired bit belong to a single run. Left over from the last one, they
    // would block a torpedo or hide a new release from the stages that watch for the bit to
    // appear.
    goal.bestMiss = FLT_MAX;
    goal.weaponFlags &= ~aiStrafeWeaponFlag_FiredThisRun;
    if (target == nullptr)
    {
        goal.stage = aiStrafeGroundTargetStage_LocateTarget;
        return;
    }
    // Without an approach offset there is no leg to fly, and the run starts lining up from
    // wherever the aircraft is.
    if (std::fabs(goal.approachOffset[0]) <= kTiny && std::fabs(goal.approachOffset[1]) <= kTiny &&
        std::fabs(goal.approachOffset[2]) <= kTiny)
    {
        goal.stage = aiStrafeGroundTargetStage_LineUp;
        return;
    }
    // The height is the target's plus attackHeight, so the weapon checks must set attackHeight
    // before planning. The offset's y value matters only for the zero test above.
    const maVector3D point(target->position[0] + goal.approachOffset[0], target->position[1] + goal.attackHeight,
                           target->position[2] + goal.approachOffset[2]);
    PushFlyTo(queue, point, goal.speed, true, false);
    goal.stage = aiStrafeGroundTargetStage_Approach;
}

bool aiGoal_StrafeGroundTarget_Fire(aiGoal_StrafeGroundTarget& goal, const aiFlightPhysics& physics,
                                    const aiTargetRecord* target, const wsWeaponSpecResult* weapon,
                                    aiFlightControls& controls)
{
    if (target == nullptr)
        return false;
    // One torpedo per run: the bit stays set until the next approach is planned.
    if (weapon != nullptr && weapon->weaponType == kWeaponTorpedo &&
        (goal.weaponFlags & aiStrafeWeaponFlag_FiredThisRun) != 0)
        return false;
    const maVector3D aim = aiStrafeGroundTarget_AimPoint(physics, *target, weapon);
    bool fired = false;
    // Type 5 has a drop envelope instead of a cone, and aiFire_Window sets the secondary bit
    // itself.
    if (weapon != nullptr && weapon->weaponType == kWeaponWindowed)
    {
        aiFireWindow window;
        window.minHeight = weapon->torpedoHeightMin;
        window.maxHeight = weapon->torpedoHeightMax;
        window.minSpeed = weapon->torpedoSpeedMin;
        window.maxSpeed = weapon->torpedoSpeedMax;
        window.range = weapon->damageRange;
        fired = aiFire_Window(physics.m_common, aim, window, FireControls(controls));
    }
    else
    {
        aiAimCone cone;
        cone.cosine = kConeCosine;
        // Guns use a fixed 550 m. The secondary weapon's range comes from the weapon check; the
        // cone test reads it, the release test does not.
        cone.range = goal.weaponMask == kMaskSecondary ? goal.firingRange : 550.0f;
        // The cone lives for one call, so the miss has to be kept in the goal for the release test
        // to compare successive updates.
        cone.missRecord = &goal.bestMiss;
        cone.weaponState = weapon;
        // Dive bombing goes straight to the release test whatever the weapon type. That test does
        // not touch the controls, so the fire bit is set here.
        if (goal.attackMode == aiStrafeAttackMode_DiveBombing)
        {
            fired = aiFire_BombRelease(physics.m_common, aim, cone);
            if (fired)
                controls.controlFlags |= uint32_t(goal.weaponMask);
        }
        else
            fired = aiSimple_FireWeapon(physics.m_common, goal.weaponMask, aim, cone, FireControls(controls));
    }
    // Stages that need to know whether a weapon went compare this bit before and after the call.
    if (fired)
        goal.weaponFlags |= aiStrafeWeaponFlag_FiredThisRun;
    return false;
}

namespace
{
// Stage 1: what the secondary weapon allows.
int32_t CheckBombs(aiGoal_StrafeGroundTarget& goal, const aiFlightPhysics& physics, const aiTargetRecord& target,
                   aiActionQueue& queue)
{
    const wsWeaponSpecResult* weapon = AwaitWeapon(goal, kMaskSecondary);
    if (weapon == nullptr)
        return 0;
    const aiFlightPhysicsRow& properties = Properties(physics);
    // Type 7 is usable only in a pass where the group 7 request was answered with yes; otherwise
    // the attack falls back to guns.
    const bool usable = weapon->ammunition > 0 && weapon->weaponType != 0 &&
                        (weapon->weaponType != kWeaponTorpedo ||
                         (goal.weaponFlags & aiStrafeWeaponFlag_SecondaryChoice) != 0);
    if (!usable)
    {
        // The query in flight describes the secondary weapon, so the guns stage would read the
        // wrong answer without a new one.
        Repost(goal, kMaskGuns);
        goal.approachDistance = 1000.0f;
        goal.stage = aiStrafeGroundTargetStage_CheckGuns;
        return 0;
    }
    if (weapon->weaponType == kWeaponRocket)
    {
        Repost(goal, kMaskSecondary);
        goal.approachDistance = 1000.0f;
        goal.firingRange = 550.0f;
        goal.stage = aiStrafeGroundTargetStage_CheckRockets;
        return 0;
    }
    goal.weaponMask = kMaskSecondary;
    // Bombers and fighter-bombers bomb in level flight, other aircraft dive. Type 7 is dropped in
    // level flight by every aircraft.
    const bool heavy = properties.UnitType == aiUnitType_Bomber || properties.UnitType == aiUnitType_FighterBomber;
    if (!heavy && weapon->weaponType != kWeaponTorpedo)
    {
        goal.attackMode = aiStrafeAttackMode_DiveBombing;
        goal.approachDistance = 1500.0f;
        goal.runSpeed = FastScale(physics) * properties.MaxAirSpeed;
        // The dive is broken off once the height falls below the turn diameter, so it has to start
        // at least that high. A diameter of 600 gives 800, one of 1100 gives 1100.
        goal.attackHeight = std::max(TurnDiameter(physics, properties.MaxAirSpeed), 800.0f);
        goal.firingRange = 0.0f;
        aiGoal_StrafeGroundTarget_PlanApproach(goal, queue, &target);
        return 0;
    }
    goal.attackMode = aiStrafeAttackMode_LevelBombing;
    if (weapon->weaponType == kWeaponWindowed)
    {
        // The run is planned for the middle of the weapon's window: 0.8 of the range is the
        // farthest distance aiFire_Window accepts, and speed and height are the means of their
        // limits. Speed limits of 60 and 100 give a run at 80.
        goal.releaseApproachDistance = 0.8f * weapon->damageRange;
        goal.approachDistance = goal.releaseApproachDistance;
        goal.runSpeed = 0.5f * (weapon->torpedoSpeedMin + weapon->torpedoSpeedMax);
        goal.attackHeight = 0.5f * (weapon->torpedoHeightMin + weapon->torpedoHeightMax);
    }
    else
    {
        goal.runSpeed = goal.speed;
        // A bomber keeps its present height above the target. Other aircraft come down to at most
        // 500, so one flying 1200 above the target attacks from 500.
        float height = physics.m_common.m_trajectory.m_position.y - target.position[1];
        if (properties.UnitType != aiUnitType_Bomber)
            height = std::min(height, 500.0f);
        goal.attackHeight = height;
        goal.approachDistance = 1000.0f;
    }
    // Release interval 0 (word 3): no range rather than an infinite one.
    goal.firingRange = weapon->rateOfFire != 0.0f
                           ? goal.runSpeed * float(weapon->ammunition) * 0.5f / weapon->rateOfFire
                           : 0.0f;
    aiGoal_StrafeGroundTarget_PlanApproach(goal, queue, &target);
    return 0;
}

void LineUp(aiGoal_StrafeGroundTarget& goal, const aiFlightPhysics& physics, const aiTargetRecord& target,
            const maVector3D& aim, aiActionQueue& queue)
{
    const float slow = SlowSpeed(physics);
    const maVector3D own = physics.m_common.m_trajectory.m_position;
    switch (goal.attackMode)
    {
    // Level out, turn, level out again: the Attack stage starts its run once these have left the
    // queue.
    case aiStrafeAttackMode_GunsOrRockets:
        PushLevelOut(queue, 1.0f, slow, true);
        // The push can yield no action, in which case the turn is left out and the stages carry
        // on.
        if (aiAction* turn = aiActionQueue_Push(queue))
            aiAction_TurnToTarget_InitPoint(*turn, aim, 1.0f, kMaxBank, slow);
        PushLevelOut(queue, 1.0f, slow, false);
        goal.stage = aiStrafeGroundTargetStage_Attack;
        break;
    case aiStrafeAttackMode_DiveBombing:
    {
        // The random offsets vary the dive's entry point by up to 30 m on each axis, so that
        // repeated attacks do not follow one identical path.
        const maVector3D jitter = maVector3_RandomInBox(maVector3D(30.0f, 30.0f, 30.0f));
        const maVector3D dive = Add(Add(aim, maVector3D(0.0f, goal.attackHeight, 0.0f)), jitter);
        // The first waypoint lies halfway to the dive point but already at its height, so the
        // climb is done before the second leg. It is then shifted up to 100 m sideways and 30 m in
        // height.
        maVector3D way = Mul(0.5f, Add(own, dive));
        way.y = dive.y;
        way = Add(way, Mul(maRandom_Uniform(-100.0f, 100.0f), OwnRight(physics)));
        way.y += maRandom_Uniform(-30.0f, 30.0f);
        PushFlyTo(queue, way, slow + maRandom_Uniform(0.0f, 10.0f), true, true);
        PushFlyTo(queue, dive, slow + maRandom_Uniform(0.0f, 10.0f), true, true);
        goal.stage = aiStrafeGroundTargetStage_PreDiveBomb;
        break;
    }
    default:
        // Level bombing aims the turn at the intercept point, where a moving target will be.
        // PreBombRun does not wait for this turn to finish.
        if (aiAction* turn = aiActionQueue_Push(queue))
            aiAction_TurnToTarget_InitPoint(*turn, InterceptPoint(physics, target), 1.0f, kMaxBank, slow);
        goal.stage = aiStrafeGroundTargetStage_PreBombRun;
        break;
    }
}
} // namespace

int32_t aiGoal_StrafeGroundTarget_Update(aiGoal_StrafeGroundTarget& goal, const aiFlightPhysics& physics,
                                         const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& queue,
                                         aiFlightControls& controls, float /*timeStep*/)
{
    const aiFlightPhysicsRow& properties = Properties(physics);
    // Resolved once only, because the result replaces the request and would otherwise be resolved
    // again from its own output.
    if (goal.speedResolved == 0)
    {
        goal.speed = ResolveSpeed(properties, goal.speed, 0.5f);
        goal.speedResolved = 1;
    }
    aiDebug_SetGoalName(goal.ownId, "StrafeGroundTarget");

    aiTargetRecord target;
    // No target state yet: the goal keeps running and touches neither token nor weapons.
    if (!ReadTargetState(goal.targetQuery, goal.targetId, &target))
        return 0;
    if (target.health <= 0.0f)
    {
        ReleaseAttackToken(goal.tokenRequest, goal.tokenState, goal.ownId, goal.targetId);
        return 1;
    }
    // The token is asked for again on every update. Nothing below runs until it is held, so while
    // it is pending the aircraft gets no new actions from this goal.
    const int32_t token = AttackToken(goal.tokenRequest, goal.tokenState, goal.ownId, goal.targetId);
    if (token == aiAttackTokenState_Refused)
    {
        ReleaseAttackToken(goal.tokenRequest, goal.tokenState, goal.ownId, goal.targetId);
        return 2;
    }
    if (token != aiAttackTokenState_Held)
        return 0;

    // Null while the answer is pending. It points into the result held by weaponQuery, so it must
    // not be used after a Repost.
    const wsWeaponSpecResult* weapon = WeaponAnswer(goal.weaponQuery);
    const maVector3D aim = aiStrafeGroundTarget_AimPoint(physics, target, weapon);
    const maVector3D own = physics.m_common.m_trajectory.m_position;
    const float slow = SlowSpeed(physics);
    aiDebug_PushGoalName(goal.ownId, aiGoal_StrafeGroundTarget_StageName(goal.stage));

    switch (goal.stage)
    {
    case aiStrafeGroundTargetStage_SelectSecondaryWeapon:
        // Against a ship successive passes rotate the choice: the group 5 request, once that is
        // granted the group 7 request, and once both are granted both bits are cleared and the
        // next weapon group is selected. Other targets skip the group 5 step. A refused request
        // leaves its bit clear and is asked again in the next pass.
        if (target.entityType == aiEntityType_Ship && (goal.weaponFlags & aiStrafeWeaponFlag_TorpedoChoice) == 0)
        {
            const int32_t answer = AwaitChoice(goal, aiEntityManagerProc_SelectWeaponGroup5);
            if (answer < 0)
                return 0;
            SetFlag(goal.weaponFlags, aiStrafeWeaponFlag_TorpedoChoice, answer != 0);
        }
        else if ((goal.weaponFlags & aiStrafeWeaponFlag_SecondaryChoice) != 0)
        {
            goal.weaponFlags &= ~(aiStrafeWeaponFlag_TorpedoChoice | aiStrafeWeaponFlag_SecondaryChoice);
            aiEntityManagerInvoke::SelectNextWeaponGroup(goal.ownId);
        }
        else
        {
            const int32_t answer = AwaitChoice(goal, aiEntityManagerProc_SelectWeaponGroup7);
            if (answer < 0)
                return 0;
            SetFlag(goal.weaponFlags, aiStrafeWeaponFlag_SecondaryChoice, answer != 0);
        }
        // The choice may have changed the selected weapon, so an answer from before it would be
        // out of date.
        Repost(goal, kMaskSecondary);
        goal.weaponMask = kMaskSecondary;
        goal.stage = aiStrafeGroundTargetStage_CheckBombs;
        return 0;
    case aiStrafeGroundTargetStage_CheckBombs:
        return CheckBombs(goal, physics, target, queue);
    case aiStrafeGroundTargetStage_CheckGuns:
    {
        const wsWeaponSpecResult* guns = AwaitWeapon(goal, kMaskGuns);
        if (guns == nullptr)
            return 0;
        // Guns are the last resort after the secondary weapon, so without ammunition here the goal
        // fails.
        if (guns->ammunition <= 0 || guns->weaponType == 0)
        {
            crLog_Error("[eID=%d] Attack ground target failed - no weapons with ammo available, log a bug!",
                        goal.ownId);
            ReleaseAttackToken(goal.tokenRequest, goal.tokenState, goal.ownId, goal.targetId);
            return 2;
        }
        goal.weaponMask = kMaskGuns;
        goal.attackMode = aiStrafeAttackMode_GunsOrRockets;
        // Guns need a shorter run-out past the target than the 1000 used for rockets and most
        // bombs.
        goal.approachDistance = 500.0f;
        aiGoal_StrafeGroundTarget_PlanApproach(goal, queue, &target);
        return 0;
    }
    case aiStrafeGroundTargetStage_CheckRockets:
    {
        const wsWeaponSpecResult* rockets = AwaitWeapon(goal, kMaskSecondary);
        if (rockets == nullptr)
            return 0;
        // An empty rocket weapon goes back to CheckBombs, which reads the same answer, finds no
        // ammunition and switches to guns.
        if (rockets->ammunition > 0)
        {
            goal.weaponMask = kMaskSecondary;
            goal.attackMode = aiStrafeAttackMode_GunsOrRockets;
            // PullOut compares later answers with this number to notice that rockets have left.
            goal.rocketAmmunitionSeen = rockets->ammunition;
            aiGoal_StrafeGroundTarget_PlanApproach(goal, queue, &target);
        }
        else
            goal.stage = aiStrafeGroundTargetStage_CheckBombs;
        return 0;
    }
    case aiStrafeGroundTargetStage_LocateTarget:
        aiGoal_StrafeGroundTarget_PlanApproach(goal, queue, &target);
        return 0;
    case aiStrafeGroundTargetStage_Approach:
        if (queue.IsEmpty())
            goal.stage = aiStrafeGroundTargetStage_LineUp;
        return 0;
    case aiStrafeGroundTargetStage_LineUp:
        // LineUp moves the stage on, so this happens once per run. The empty queue also makes sure
        // that the approach leg has been flown.
        if (queue.IsEmpty())
            LineUp(goal, physics, target, aim, queue);
        // Guns and rockets may already fire during the turn if the target crosses the cone;
        // released weapons wait for their own stages.
        if (!IsReleased(weapon))
            aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, weapon, controls);
        return 0;
    case aiStrafeGroundTargetStage_Attack:
        if (queue.IsEmpty())
        {
            // Strafing runs have no run speed of their own: they keep the goal's speed.
            PushFlyTo(queue, aim, goal.runSpeed > 0.0f ? goal.runSpeed : goal.speed, true, true);
            goal.stage = aiStrafeGroundTargetStage_PullOut;
        }
        aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, weapon, controls);
        return 0;
    case aiStrafeGroundTargetStage_PullOut:
    {
        // The break-off distance grows with speed: 50 m at 75 m/s, 100 m at 150 m/s.
        const float pullOut = physics.m_common.m_trajectory.m_speed * 50.0f / 75.0f;
        if (LengthSquared(Sub(aim, own)) < pullOut * pullOut || queue.IsEmpty())
        {
            maVector3D u = Unit(Horizontal(Sub(aim, own)));
            // Straight above the aim point there is no horizontal direction, and a fixed one keeps
            // the exit point away from the target.
            if (LengthSquared(u) == 0.0f)
                u = maVector3D(0.0f, 0.0f, 1.0f);
            maVector3D q = Add(aim, Mul(pullOut + goal.approachDistance, u));
            if (goal.weaponMask == kMaskSecondary)
            {
                // The remainder of the position sum decides between left and right, a cheap coin
                // toss without the random generator: a remainder of 0.007 gives one side, 0.002
                // the other. The offset is u turned by 90 degrees, so the exit runs diagonally
                // away from the target.
                const float side = std::fmod(own.x + own.y + own.z, 0.01f) > 0.005f ? 1.0f : -1.0f;
                q = Add(q, Mul(side * goal.approachDistance, maVector3D(u.z, 0.0f, -u.x)));
            }
            q.y = aim.y + goal.attackHeight;
            // Whatever is left of the run at the target must go first, or the exit leg would wait
            // behind it.
            aiActionQueue_Clear(queue);
            PushFlyTo(queue, q, slow, true, true);
            if (goal.weaponMask == kMaskSecondary)
                aiEntityManagerInvoke::OrControlFlags2(goal.ownId, 8);
            goal.stage = aiStrafeGroundTargetStage_SelectSecondaryWeapon;
        }
        else
            SteerFrontFlyTo(queue, aim);
        if (weapon != nullptr && weapon->weaponType == kWeaponRocket)
        {
            // The count is copied before Repost releases the answer it is read from.
            const int32_t ammunition = weapon->ammunition;
            Repost(goal, goal.weaponMask);
            // A changed count means that rockets have been fired since the run was planned, so
            // nothing more is fired in this update.
            if (ammunition != goal.rocketAmmunitionSeen)
                return 0;
            // The answer behind this pointer has just been released.
            weapon = nullptr;
        }
        if (!IsReleased(weapon))
            aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, weapon, controls);
        return 0;
    }
    case aiStrafeGroundTargetStage_PreDiveBomb:
    {
        const maVector3D dive = Add(aim, maVector3D(0.0f, goal.attackHeight, 0.0f));
        // Measured in three dimensions to the point above the target, not to the target. The dive
        // begins within 600 m of it, without waiting for the second waypoint to be reached.
        if (LengthSquared(Sub(dive, own)) < 600.0f * 600.0f)
        {
            aiEntityManagerInvoke::OrControlFlags(goal.ownId, 8);
            // The turrets stay off until the DiveBomb stage ends and enables them again.
            aiEntityManagerInvoke::DisableTurrets(goal.ownId);
            aiActionQueue_Clear(queue);
            if (aiAction* turn = aiActionQueue_Push(queue))
                aiAction_TurnToTarget_Init(*turn, goal.targetId, 1.0f, 0.5f * maPi, slow);
            if (aiAction* bomb = aiActionQueue_Push(queue))
                aiAction_DiveBomb_Init(*bomb, aim);
            goal.stage = aiStrafeGroundTargetStage_DiveBomb;
        }
        return 0;
    }
    case aiStrafeGroundTargetStage_DiveBomb:
    {
        const float height = own.y - aim.y;
        // Taken from the current speed, so the pull-out height rises as the dive gets faster. With
        // a diameter of 600, releases are tried below 700 and the dive ends below 600 whether or
        // not anything was dropped.
        const float diameter = TurnDiameter(physics, physics.m_common.m_trajectory.m_speed);
        bool end = queue.IsEmpty();
        if (height < diameter + 100.0f)
        {
            // Only the first release of the run ends the dive, which is why the bit is compared
            // before and after the call.
            const int32_t before = goal.weaponFlags & aiStrafeWeaponFlag_FiredThisRun;
            aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, weapon, controls);
            const bool released = before == 0 && (goal.weaponFlags & aiStrafeWeaponFlag_FiredThisRun) != 0;
            end = end || height < diameter || (released && IsReleased(weapon));
        }
        if (end)
        {
            aiActionQueue_Clear(queue);
            PushLevelOut(queue, 1.0f, slow, true);
            aiEntityManagerInvoke::OrControlFlags2(goal.ownId, 8);
            aiEntityManagerInvoke::EnableTurrets(goal.ownId);
            goal.stage = aiStrafeGroundTargetStage_DiveBombLevelOut;
        }
        return 0;
    }
    case aiStrafeGroundTargetStage_DiveBombLevelOut:
        // While the aircraft is still levelling out the fire test goes on, so a weapon held back
        // in the dive can still go. The leg past the target follows once the queue is empty.
        if (queue.IsEmpty())
        {
            const maVector3D nose = Unit(Horizontal(OwnForward(physics)));
            maVector3D point = Add(Position(target), Mul(goal.approachDistance, nose));
            point.y = target.position[1];
            PushFlyTo(queue, point, goal.runSpeed, true, true);
            goal.stage = aiStrafeGroundTargetStage_PostDiveBomb;
        }
        else
            aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, weapon, controls);
        return 0;
    case aiStrafeGroundTargetStage_PostDiveBomb:
    case aiStrafeGroundTargetStage_PostBombRun:
        // The next pass starts only after the run-out leg has been flown, which gives the aircraft
        // room to turn.
        if (queue.IsEmpty())
            ReturnToStart(goal);
        return 0;
    case aiStrafeGroundTargetStage_PreBombRun:
    {
        const maVector3D forward = Horizontal(OwnForward(physics));
        const maVector3D toAim = Horizontal(Sub(aim, own));
        // Signed horizontal angle between the nose and the aim point. A forward of (0, 0, 1) and
        // an aim direction of (1, 0, 1) give atan2(-1, 1), or -45 degrees; a target straight
        // behind gives 180.
        const float error = std::atan2(forward.x * toAim.z - forward.z * toAim.x, Dot(forward, toAim));
        if (std::fabs(error) < 0.7853982f)
        {
            const maVector3D point = InterceptPoint(physics, target);
            const maVector3D run = Add(point, maVector3D(0.0f, goal.attackHeight, 0.0f));
            // Halfway to the target but already at bombing height, so the second leg is flown
            // level.
            maVector3D middle = Mul(0.5f, Add(own, point));
            middle.y = run.y;
            aiActionQueue_Clear(queue);
            PushFlyTo(queue, middle, goal.runSpeed, true, true);
            PushFlyTo(queue, run, goal.runSpeed, true, true);
            goal.stage = aiStrafeGroundTargetStage_LevelBombRun;
        }
        if (!IsReleased(weapon))
            aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, weapon, controls);
        return 0;
    }
    case aiStrafeGroundTargetStage_LevelBombRun:
    {
        const maVector3D run = Add(InterceptPoint(physics, target), maVector3D(0.0f, goal.attackHeight, 0.0f));
        // The legs can run out before the target is passed; a new one to the current intercept
        // point keeps the run going.
        if (queue.IsEmpty())
            PushFlyTo(queue, run, goal.runSpeed, true, true);
        const maVector3D offset = Horizontal(Sub(aim, own));
        const maVector3D nose = OwnForward(physics);
        bool released = false;
        // The run lasts while the aim point is ahead of the nose. Once it is level with the
        // aircraft or behind, the run ends even if nothing was released.
        if (LengthSquared(offset) > 0.0f && Dot(offset, nose) > 0.0f)
        {
            const int32_t before = goal.weaponFlags & aiStrafeWeaponFlag_FiredThisRun;
            aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, weapon, controls);
            released = before == 0 && (goal.weaponFlags & aiStrafeWeaponFlag_FiredThisRun) != 0;
            // A shot from a weapon that is not of a released type does not end the run.
            if (!released || !IsReleased(weapon))
                return 0;
        }
        maVector3D point = Add(aim, Mul(goal.approachDistance, nose));
        // Overwrites the height that the nose's pitch put into the point, so the aircraft leaves
        // at bombing height.
        point.y = run.y;
        aiActionQueue_Clear(queue);
        PushFlyTo(queue, point, properties.MaxAirSpeed, true, true);
        goal.stage = aiStrafeGroundTargetStage_PostBombRun;
        return 0;
    }
    default:
        crLog_Error("Invalid goal stage %d in aiGoal_StrafeGroundTarget_Update()", goal.stage);
        return 0;
    }
}

// The finishing paths of Update give back only the attack token; the three queries are held until
// this call, so a record must end here even after Update has returned 1 or 2.
void aiGoal_StrafeGroundTarget_End(aiGoal_StrafeGroundTarget& goal)
{
    ReleaseAttackToken(goal.tokenRequest, goal.tokenState, goal.ownId, goal.targetId);
    ivResult_Release(&goal.targetQuery);
    ivResult_Release(&goal.weaponQuery);
    ivResult_Release(&goal.weaponChoiceRequest);
}
