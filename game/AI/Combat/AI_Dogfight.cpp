// The dogfight: state transitions, token competition, the attack, search, breaking and
// special-attack manoeuvres, and the geometry tests they use.
#include "AI/Combat/AI_Dogfight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_Control.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_SimpleFire.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "AI/Events/EV_EventQueue.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
constexpr uint16_t k_flag64 = 0x40;
constexpr uint16_t k_flag128 = 0x80;
constexpr uint16_t k_flag1024 = 0x400;
// The flight flags the fight itself sets or clears. SetState and aiDogfight_End clear them
// together, so none set in one state carries through a SetState into the next.
constexpr uint16_t k_stateFlags = k_flag128 | k_flag64 | k_flag1024;
// Controls bits set whenever the fight drops its queued manoeuvres.
constexpr uint32_t k_controlsRestart = 0x6;
constexpr int32_t k_playerEntityType = 2;
constexpr float k_defaultRange = 300.0f;
constexpr float k_defaultProjectileSpeed = 1000.0f;
// Weapons open up a little inside their damage range: the default range of 300 gives 285.
constexpr float k_rangeFraction = 0.95f;
constexpr int32_t k_closeFightEvent = 27;
constexpr float k_closePassSquared = 129600.0f; // 360 units
// Counted in consecutive updates, not seconds, because Search resets the counter on an update
// without a head-on pass.
constexpr int32_t k_headOnFrames = 30;
// Knowledge flag: the goal objective's evasion pre-step stays off while the fight runs.
constexpr uint32_t k_evasionSuppressed = 0x20;

// What one update works with.
struct Fight
{
    // Built on the stack for a single update and made of references, so writes through it land
    // directly in the caller's record, queue and controls. It must not outlive the update.
    aiDogfight& record;
    const aiLogicProperties& properties;
    const aiFlightPhysics& physics;
    const aiKnowledgeComplex& knowledge;
    aiActionQueue& queue;
    aiFlightControls& controls;
    float timeStep;

    const aiKnowledgeTarget& Target() const { return knowledge.hostileTarget; }
    const aiPhysicsState& Own() const { return physics.m_common.m_trajectory; }
};

// Draws from the current shared generator, so adding, removing or reordering calls changes the
// outcome of later draws.
float Random()
{
    return utlRandom_Float(utlRandom_GetCurrent());
}

maVector3D TargetPosition(const aiKnowledgeTarget& target)
{
    return maVector3D(target.targetPosition[0], target.targetPosition[1], target.targetPosition[2]);
}

maVector3D TargetForward(const aiKnowledgeTarget& target)
{
    const maQuaternion orientation(target.targetOrientation[0], target.targetOrientation[1],
                                   target.targetOrientation[2], target.targetOrientation[3]);
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, orientation);
    return forward;
}

maVector3D OwnForward(const aiPhysicsState& own)
{
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, own.m_orientation);
    return forward;
}

maVector3D Between(const maVector3D& from, const maVector3D& to)
{
    return maVector3D(to.x - from.x, to.y - from.y, to.z - from.z);
}

float Distance(const aiPhysicsState& own, const aiKnowledgeTarget& target)
{
    return maVector3D::Length(Between(own.m_position, TargetPosition(target)));
}

const aiFlightPhysicsRow& Row(const aiFlightPhysics& physics)
{
    return aiFlightEnvironment_Published().Row(physics.m_common.m_propertiesIndex);
}

// The weapon-spec answer, or range 300 and projectile speed 1000 while there is none. A range
// that is not a positive number means no range (nothing fires); a projectile speed that is not
// positive gives no lead (the default speed).
wsWeaponSpecResult ReadWeaponSpec(ivResult handle)
{
    wsWeaponSpecResult spec;
    spec.damageRange = k_defaultRange;
    spec.projectileSpeed = k_defaultProjectileSpeed;
    // No handle and no data yet are treated alike, so the fight can fire on the defaults while the
    // answer is on its way.
    const uint8_t* data = handle != ivResult_None ? ivResult_GetData(handle) : nullptr;
    if (data == nullptr)
        return spec;
    std::memcpy(&spec, data, sizeof(spec));
    // Written as a negated comparison so that NaN is caught too; the second test catches infinity.
    if (!(spec.damageRange > 0.0f) || !std::isfinite(spec.damageRange))
        spec.damageRange = 0.0f;
    if (!(spec.projectileSpeed > 0.0f) || !std::isfinite(spec.projectileSpeed))
        spec.projectileSpeed = k_defaultProjectileSpeed;
    return spec;
}

void RequestWeaponSpec(ivResult& handle, int32_t attacker, int32_t effect)
{
    // The result slot is allocated first because the remote call needs somewhere to put its
    // answer. With no slot free nothing is sent, and since aiDogfight_Start is the one place that
    // asks, the defaults then hold for the whole fight.
    handle = ivResult_Allocate(aiEntityManagerProc_GetWeaponSpec);
    if (handle != ivResult_None)
        aiEntityManagerInvoke::GetWeaponSpec(attacker, effect, handle);
}

// 1 granted; 0 refused, or pending.
bool TryToken(ivResult& request, bool attack, int32_t attacker, int32_t target)
{
    // A poll to be repeated over updates. The first call sends a request and returns false, and
    // calls made while it is unanswered return false as well. Once the answer is 1 the call
    // returns true and keeps the handle, so later calls also succeed until the token is released.
    // Any other answer is dropped and a fresh request goes out in the same call.
    if (request != ivResult_None)
    {
        const uint8_t* data = ivResult_GetData(request);
        if (data == nullptr)
            return false;
        int32_t answer = 0;
        std::memcpy(&answer, data, sizeof(answer));
        if (answer == 1)
            return true;
        ivResult_Release(&request);
    }
    request = ivResult_Allocate(attack ? aiTokenProc_ReserveAttack : aiTokenProc_RequestDefend);
    if (request == ivResult_None)
        return false;
    if (attack)
        aiTokenInvoke::ReserveAttackToken(attacker, target, request);
    else
        aiTokenInvoke::RequestDefendToken(attacker, target, request);
    return false;
}

bool TryAttackToken(aiDogfight& record)
{
    return TryToken(record.attackTokenRequest, true, record.attackerId, record.targetId);
}

bool TryDefendToken(aiDogfight& record)
{
    return TryToken(record.defendTokenRequest, false, record.attackerId, record.targetId);
}

void ReleaseAttackToken(aiDogfight& record)
{
    // Gives up a request that may still be pending as well as the token itself. The release is
    // sent whether or not a token was granted, so callers need not track that.
    if (record.attackTokenRequest != ivResult_None)
        ivResult_Release(&record.attackTokenRequest);
    aiTokenInvoke::ReleaseAttackToken(record.attackerId, record.targetId);
}

void ReleaseDefendToken(aiDogfight& record)
{
    if (record.defendTokenRequest != ivResult_None)
        ivResult_Release(&record.defendTokenRequest);
    aiTokenInvoke::ReleaseDefendToken(record.attackerId, record.targetId);
}

// Empties the queue and tells the controls about it. The flag bits go straight into the fight's
// controls, so a local copy of the controls must be written back before this runs, not after.
void RestartQueue(Fight& fight)
{
    aiActionQueue_Clear(fight.queue);
    fight.controls.controlFlags |= k_controlsRestart;
}

// Can give null, so callers test the result before initialising the action.
aiAction* Push(Fight& fight)
{
    return aiActionQueue_Push(fight.queue);
}

void DogfightPushLevelOut(Fight& fight)
{
    if (aiAction* action = Push(fight))
        aiAction_LevelOut_Init(*action, 1.0f, fight.properties.CombatSpeed);
}

float PursuitSpeed(const Fight& fight)
{
    return aiDogfight_PursuitSpeed(fight.Own(), fight.Target(), fight.properties.CombatSpeed,
                                   Row(fight.physics).MinAirSpeed);
}

void PushTurnToTarget(Fight& fight)
{
    if (aiAction* action = Push(fight))
        aiAction_TurnToTarget_InitWithLead(*action, fight.record.targetId, 1.0f, maHalfPi, PursuitSpeed(fight), 6.0f);
}

// Enters a state with flags cleared and an empty queue, which is the cue for the state functions
// to push actions of their own. LeaveAttack sets its states directly instead, so on the way to
// Search the queued actions are kept and flown out first.
void SetState(Fight& fight, int32_t state)
{
    aiDogfight& record = fight.record;
    aiEntityModifyInvoke::ClearFlightFlags(record.attackerId, k_stateFlags);
    record.state = state;
    RestartQueue(fight);
    if (state == aiDogfightState_Attack)
    {
        // Zero sends the first update against the player into the branch of Attack that starts a
        // run.
        record.pursuing = 0;
        record.pursueTimer = 0.0f;
        record.gunBurstTimer = 0.0f;
        record.fireTimer = 0.0f;
        // Reset on entry to the state, so CountVsPlayer limits the salvos over the whole stay in
        // Attack, however many runs are queued in it.
        record.rocketCount = 0;
        record.dogfightFlags &= ~aiDogfightFlag_CloseFightRaised;
        const aiXPLogicProperties& level = aiLogicProperties_GetPursuitConstants(fight.properties.ExpLevel);
        // Drawn afresh on each entry; CloseFight uses it both as the distance to hold and as the
        // limit that counts as close.
        record.pursueRange = utlRandomRange(utlRandom_GetCurrent(), level.MinAIPursueRange, level.MaxAIPursueRange);
    }
    else if (state == aiDogfightState_Breaking)
        record.breakTimer = 0.0f;
    else if (state == aiDogfightState_Evade)
        aiEvade_Init(record.evade, &fight.properties, fight.physics, fight.Target(), record.attackerId);
}

// Picks what follows an attack: a special attack move if the target is the player and the draw
// grants one, otherwise Search. It does not touch the tokens, so callers release what they hold
// themselves.
void LeaveAttack(Fight& fight)
{
    aiDogfight& record = fight.record;
    const aiLogicProperties& properties = fight.properties;
    const aiKnowledgeTarget& target = fight.Target();
    int32_t move = -1;
    if (target.targetEntityType == k_playerEntityType)
        move = aiSpecialAttackMove_Choose(properties.SpecialAttackMoves, properties.SpecialAttackMoveProbability,
                                          utlRandom_GetCurrent());
    if (move < 0)
    {
        record.state = aiDogfightState_Search;
        return;
    }
    const aiSpecialAttackMove& chosen = properties.SpecialAttackMoves[uint32_t(move)];
    // Worked out once from where the target is now, so the aircraft flies to a fixed point in the
    // world and does not follow the target's later turns.
    const maVector3D point = aiSpecialAttackMove_GetPoint(chosen, TargetPosition(target), TargetForward(target));
    aiEntityModifyInvoke::SetFlightFlags(record.attackerId, k_flag128);
    aiActionQueue_Clear(fight.queue);
    DogfightPushLevelOut(fight);
    if (aiAction* action = Push(fight))
    {
        aiAction_FlyToPosition_Init(*action, point, chosen.Airspeed, true, false);
        // Set after the initialiser so that it replaces whatever radius that call chose.
        action->As<aiAction_FlyToPosition>().arrivalRadius = 100.0f;
    }
    record.state = aiDogfightState_SpecialAttack;
    // SpecialAttack reads pursuing as its stage: 0 while flying to the point, 1 once the turn back
    // to the target is queued.
    record.pursuing = 0;
}

// The front action is an attack run in its overshoot.
bool InOvershoot(aiActionQueue& queue)
{
    const aiAction* front = queue.GetFront();
    // The type test has to come first, since As may be used only on an action of that type. An
    // empty queue counts as no overshoot.
    return front != nullptr && front->m_update == aiActionType_AttainTrajectory &&
           front->As<aiAction_AttainTrajectory>().overshootTimer >= 0.0f;
}

void EnterEvadeOnThreat(Fight& fight)
{
    // Skipping a fight already in Evade keeps the running evasion from being initialised again.
    // Unlike the way in from Search, this one does not wait for a defend token.
    if ((fight.knowledge.knowledgeFlags & aiKnowledgeFlag_Evading) != 0 && fight.record.state != aiDogfightState_Evade)
    {
        ReleaseAttackToken(fight.record);
        SetState(fight, aiDogfightState_Evade);
    }
}

void Transition(Fight& fight)
{
    aiDogfight& record = fight.record;
    const aiLogicProperties& properties = fight.properties;
    const bool evading = (fight.knowledge.knowledgeFlags & aiKnowledgeFlag_Evading) != 0;
    const float aspect = aiDogfight_Aspect(fight.Own(), fight.Target());
    // One case runs per update, chosen by the state on entry, yet that case can change the state
    // twice: Attack may go to Search and then on to Evade if the pilot is flagged as evading.
    switch (record.state)
    {
    case aiDogfightState_Evade:
        if (!evading)
        {
            // The order of the tests matters: a token is requested only with the target in the
            // forward half. While that request is pending the second branch may still leave for
            // Search, and the request stays in the record for Search to pick up.
            if (aspect > 0.0f && TryAttackToken(record))
            {
                SetState(fight, aiDogfightState_Attack);
                ReleaseDefendToken(record);
            }
            else if (!aiDogfight_TailThreat(fight.Own(), fight.Target(), properties.EvasiveDistance) &&
                     record.evade.reaction.reactionState != aiEvasionReactionState_None)
            {
                LeaveAttack(fight);
                ReleaseDefendToken(record);
            }
        }
        // Ends the evasion once, on the update that leaves the state. aiDogfight_End relies on
        // this and ends it only if the fight is still in Evade.
        if (record.state != aiDogfightState_Evade)
            aiEvade_End(record.evade);
        break;
    case aiDogfightState_Attack:
        // An aspect below -0.25 puts the target more than about 104 degrees off the nose. An
        // overshoot is exempt because flying past the target puts it behind as part of the run.
        if (aspect < -0.25f && !InOvershoot(fight.queue))
        {
            ReleaseAttackToken(record);
            LeaveAttack(fight);
        }
        // Comes after the aspect test so that a threat wins: a special attack move queued just
        // above is dropped again by SetState.
        EnterEvadeOnThreat(fight);
        break;
    case aiDogfightState_Search:
        // While a search manoeuvre is being flown no tokens are sought, so it is not cut short by
        // a bid; the evading flag below can still interrupt it.
        if ((record.dogfightFlags & aiDogfightFlag_SearchManoeuvre) == 0)
        {
            // Defence is tried before attack. If the defend token is refused or pending, the
            // attack bid below still gets its chance in the same update.
            if (aiDogfight_TailThreat(fight.Own(), fight.Target(), properties.EvasiveDistance) &&
                TryDefendToken(record))
            {
                ReleaseAttackToken(record);
                SetState(fight, aiDogfightState_Evade);
            }
            else if (aspect > 0.0f && TryAttackToken(record))
            {
                ReleaseDefendToken(record);
                SetState(fight, aiDogfightState_Attack);
            }
        }
        EnterEvadeOnThreat(fight);
        break;
    case aiDogfightState_Breaking:
        // Breaking ends by time alone; the evading flag is not looked at until the next state.
        record.breakTimer += fight.timeStep;
        if (record.breakTimer >= properties.BreakAttackDuration)
            LeaveAttack(fight);
        break;
    case aiDogfightState_SpecialAttack:
        // The way back to Attack is not here but in SpecialAttack, which knows when its queued
        // actions are done.
        EnterEvadeOnThreat(fight);
        break;
    default:
        break;
    }
}

// Steers the fight against a computer-controlled target: hold pursueRange behind it with the
// rubber band of the pilot's level while the guns fire in bursts. True once inside pursueRange.
bool CloseFight(Fight& fight, float gunRange, aiControls& controls, const aiFireConstants& constants)
{
    aiDogfight& record = fight.record;
    const aiFiringBurstParameters& burst = fight.properties.FiringBurst;
    const aiKnowledgeTarget& target = fight.Target();
    aiAimCone cone = {};
    cone.cosine = std::cos(maDegreesToRadians(20.0f));
    cone.range = gunRange;
    cone.burstLength = burst.DurationVsAI;
    cone.coolDown = burst.IntervalVsAI;
    cone.burstDelay = burst.WarningIntervalVsAI;
    aiFire_Burst(fight.physics.m_common, TargetPosition(target), cone, controls, record.gunBurstState,
                 record.gunBurstTimer, fight.timeStep, constants);
    // A new pursuit is pushed only when the last has finished, so the random pursueRange and the
    // rubber band stay as they were for the length of one action.
    if (fight.queue.IsEmpty())
    {
        const aiXPLogicProperties& level = aiLogicProperties_GetPursuitConstants(fight.properties.ExpLevel);
        if (aiAction* action = Push(fight))
            aiAction_AttainTrajectory_Init(*action, target, maVector3D(0.0f, 0.0f, -record.pursueRange),
                                           record.pursueRange, 1, -1.0f, 0.5f, level.AIPursueRubberBandStrength);
    }
    return Distance(fight.Own(), target) <= record.pursueRange;
}

void Attack(Fight& fight)
{
    aiDogfight& record = fight.record;
    const aiLogicProperties& properties = fight.properties;
    const aiKnowledgeTarget& target = fight.Target();
    // Read again on every update because the answers arrive some time after aiDogfight_Start asked
    // for them.
    const wsWeaponSpecResult primary = ReadWeaponSpec(record.primaryWeaponSpec);
    const wsWeaponSpecResult secondary = ReadWeaponSpec(record.secondaryWeaponSpec);
    const float gunRange = k_rangeFraction * primary.damageRange;
    const float rocketRange = k_rangeFraction * secondary.damageRange;
    const maVector3D targetPosition = TargetPosition(target);
    const aiFireConstants constants = aiFireConstants_FromTable(aiFlightEnvironment_Published().constants);
    // The fire functions work on this copy, so their trigger bits have no effect until it is
    // written back.
    aiControls controls = {fight.controls.controlFlags, fight.controls.controlFlags2};
    aiGoalLabels_Current().state = aiDogfight_GetStateName(aiDogfightState_Attack);

    // Against a computer-controlled target there are no rockets, no camera and no run timer. Such
    // an attack ends through Transition, when the target falls behind or a threat appears.
    if (target.targetEntityType != k_playerEntityType)
    {
        const bool close = CloseFight(fight, gunRange, controls, constants);
        fight.controls.controlFlags = controls.controlFlags;
        fight.controls.controlFlags2 = controls.controlFlags2;
        // The cue goes out once per stay in Attack: the flag is set here and cleared when SetState
        // enters the state again.
        if (close && (record.dogfightFlags & aiDogfightFlag_CloseFightRaised) == 0)
        {
            evEvent_DogfightAttackCue cue;
            cue.attackerId = record.attackerId;
            cue.targetId = record.targetId;
            evEventManager_RaiseRemote(k_closeFightEvent, &cue);
            record.dogfightFlags |= aiDogfightFlag_CloseFightRaised;
        }
        return;
    }

    // 1. Guns in bursts.
    aiAimCone gunCone = {};
    gunCone.cosine = std::cos(maDegreesToRadians(20.0f));
    gunCone.range = gunRange;
    gunCone.burstLength = properties.FiringBurst.DurationVsPlayer;
    gunCone.coolDown = properties.FiringBurst.IntervalVsPlayer;
    gunCone.burstDelay = properties.FiringBurst.WarningIntervalVsPlayer;
    const bool fired = aiFire_Burst(fight.physics.m_common, targetPosition, gunCone, controls, record.gunBurstState,
                                    record.gunBurstTimer, fight.timeStep, constants);
    // 2. Rockets.
    if (secondary.weaponType == aiFireWeaponType_Rocket && record.rocketCount < properties.RocketSalvo.CountVsPlayer)
    {
        aiAimCone rocketCone = {};
        // A much narrower cone than the 20 degrees of the guns.
        rocketCone.cosine = std::cos(maDegreesToRadians(5.0f));
        rocketCone.range = rocketRange;
        rocketCone.coolDown = properties.RocketSalvo.IntervalVsPlayer;
        // A salvo counts against the limit only when aiFire_Salvo reports it.
        if (aiFire_Salvo(fight.physics.m_common, targetPosition, rocketCone, controls, record.rocketState,
                         fight.timeStep))
            ++record.rocketCount;
    }
    // Must come before the steps below. SetState and RestartQueue set bits directly in the fight's
    // controls, and a later write of this older copy would wipe them out.
    fight.controls.controlFlags = controls.controlFlags;
    fight.controls.controlFlags2 = controls.controlFlags2;
    // 3. The battle camera follows close passes.
    if ((fight.physics.m_flightFlags & k_flag64) != 0 && aiDogfight_ClosePass(fight.Own(), target))
        aiEntityManagerInvoke::SetBattleCameraSubject(record.attackerId);
    // 4. A run ends a while after its first burst.
    if (fired || record.fireTimer > 0.0f)
    {
        record.fireTimer += fight.timeStep;
        if (record.fireTimer > properties.BurstToEndRunTime)
        {
            ReleaseAttackToken(record);
            if (Random() < properties.BreakAttackAfterBurstChance)
                SetState(fight, aiDogfightState_Breaking);
            else
                LeaveAttack(fight);
            // Sent for both ways out of the run, after the token has been released.
            aiEntityModifyInvoke::SetDogfightValue(record.attackerId, properties.PostAttackRunTokenLimitTime);
            // The state has changed, so the steps below must not run: they could replace the
            // actions just queued for the new state with another attack run.
            return;
        }
    }
    const float distance = Distance(fight.Own(), target);
    // A snapshot used to send a flag change only when the flag is not already as wanted, which
    // avoids a call on every update.
    const uint16_t flags = fight.physics.m_flightFlags;
    // 5. Pursuing: the flight model closes in; flag 128 while out of gun range.
    if (record.pursuing == 1)
    {
        if ((flags & k_flag1024) == 0)
            aiEntityModifyInvoke::SetFlightFlags(record.attackerId, k_flag1024);
        if (distance > gunRange)
        {
            if ((flags & k_flag128) == 0)
                aiEntityModifyInvoke::SetFlightFlags(record.attackerId, k_flag128);
        }
        else if ((flags & k_flag128) != 0)
            aiEntityModifyInvoke::ClearFlightFlags(record.attackerId, k_flag128);
        // The run has been flown out; the next update takes the other branch and decides how to go
        // on.
        if (fight.queue.IsEmpty())
            record.pursuing = 0;
    }
    // 6. Not pursuing: start a run, or re-pursue now and then.
    else
    {
        // Far away, or with the target within about 75 degrees of the nose, there is room for a
        // full run. At a distance of 120 with an aspect of 0.1 both tests fail, and the closer
        // pursuit below is used.
        if (distance > 150.0f || aiDogfight_Aspect(fight.Own(), target) > 0.25f)
        {
            record.pursuing = 1;
            RestartQueue(fight);
            if (aiAction* action = Push(fight))
                aiAction_AttainTrajectory_InitWithOvershoot(*action, target, &properties, 60.0f, 300.0f,
                                                            primary.projectileSpeed);
            ++record.attackRunCount;
        }
        else
        {
            // The timer also counts while pursuing and is not reset when a run starts, so it can
            // be past 12 on the first update that gets here.
            if (record.pursueTimer > 12.0f)
            {
                RestartQueue(fight);
                // In four cases of five the aircraft turns to the target. In the fifth the queue
                // stays empty, and the block below pushes a new pursuit at once.
                if (Random() < 0.8f)
                {
                    PushTurnToTarget(fight);
                    record.pursueTimer = 0.0f;
                }
            }
            if (fight.queue.IsEmpty())
            {
                if (aiAction* action = Push(fight))
                    aiAction_AttainTrajectory_Init(*action, target, maVector3D(0.0f, 0.0f, 0.0f), 160.0f, 1, -1.0f,
                                                   0.5f, 1.0f);
                ++record.attackRunCount;
                // Already includes this update, hence the return, which skips the addition at the
                // end that would count the step twice.
                record.pursueTimer = fight.timeStep;
                return;
            }
        }
    }
    // 7.
    record.pursueTimer += fight.timeStep;
}

void Search(Fight& fight)
{
    aiDogfight& record = fight.record;
    const aiLogicProperties& properties = fight.properties;
    const aiKnowledgeTarget& target = fight.Target();
    aiGoalLabels_Current().state = aiDogfight_GetStateName(aiDogfightState_Search);
    // A new search plan is made only when the old one is flown out: perhaps a manoeuvre, then
    // levelling out, then a turn to the target.
    if (fight.queue.IsEmpty())
    {
        const maVector3D offset = Between(fight.Own().m_position, TargetPosition(target));
        const int32_t manoeuvre = aiDogfightSearch_Manoeuvre(
            properties.ExpLevel, maVector3D::LengthSquared(offset), aiDogfight_Aspect(fight.Own(), target),
            offset.y >= 0.0f, fight.knowledge.altitudeAboveGround);
        // Cleared before the draw and set again only if a manoeuvre is chosen, so the flag lasts
        // until the queue next runs empty in Search and holds back the token bids in Transition
        // meanwhile.
        record.dogfightFlags &= ~aiDogfightFlag_SearchManoeuvre;
        if (manoeuvre != aiMissionActionType_None && Random() < 0.5f)
        {
            record.dogfightFlags |= aiDogfightFlag_SearchManoeuvre;
            const bool left = Random() < 0.5f;
            aiAction* action = Push(fight);
            if (action != nullptr && manoeuvre == aiMissionActionType_Immelmann)
                aiAction_Immelman_Init(*action, 1.0f, 1.0f, properties.CombatSpeed, left, 0.25f);
            else if (action != nullptr && manoeuvre == aiMissionActionType_UpsideDownDive)
            {
                const float minimum = aiMissionActionType_GetTraits(aiMissionActionType_UpsideDownDive).minimumAltitude;
                const float speed = fight.Own().m_speed;
                // Shortens the dive near the ground. With 50 of height to spare at a speed of 100
                // the time is 0.5, and with 200 to spare it is capped at 1. The spare height is
                // positive because aiDogfightSearch_Manoeuvre offers the dive only above the
                // minimum, and a speed of zero would otherwise divide by zero.
                const float time =
                    speed > 0.0f ? std::min(1.0f, (fight.knowledge.altitudeAboveGround - minimum) / speed) : 1.0f;
                aiAction_UpsideDownDive_Init(*action, 0.0f, properties.CombatSpeed, 1.0f, left, time, 0.25f);
            }
            else if (action != nullptr)
            {
                // The queue was empty before the push, so this removes the action that was never
                // initialised. It is reached only if aiDogfightSearch_Manoeuvre gains a result not
                // handled above.
                aiActionQueue_Pop(fight.queue);
                crLog_Warning("aiDogfightSearch_Manoeuvre not handled.\n");
            }
        }
        DogfightPushLevelOut(fight);
        PushTurnToTarget(fight);
        return;
    }
    if (target.targetEntityType != k_playerEntityType)
        return;
    // Depends on the current speed, so the distance that counts as a head-on pass changes from
    // update to update.
    const float turnDiameter =
        aiControl_TurnDiameter(Row(fight.physics), fight.Own().m_speed,
                               aiControlSettings_FromConstants(aiFlightEnvironment_Published().constants));
    if (!aiDogfight_HeadOnPass(fight.Own(), target, turnDiameter))
    {
        record.headOnCounter = 0;
        return;
    }
    // The equality makes this fire once per pass. On the 30th update in a row the queued turn is
    // replaced by levelling out, which stops the aircraft circling against the target; the counter
    // then runs on past 30 without restarting the queue until the pass is broken.
    if (++record.headOnCounter == k_headOnFrames)
    {
        RestartQueue(fight);
        DogfightPushLevelOut(fight);
    }
}

void Breaking(Fight& fight)
{
    const aiLogicProperties& properties = fight.properties;
    aiGoalLabels_Current().state = aiDogfight_GetStateName(aiDogfightState_Breaking);
    // If the manoeuvre is over before BreakAttackDuration has passed, another one is drawn.
    if (!fight.queue.IsEmpty())
        return;
    if (aiAction* action = Push(fight))
    {
        // An even choice between a dive to a random side and a climb; the side is drawn only for
        // the dive.
        if (Random() >= 0.5f)
        {
            const bool side = Random() >= 0.5f;
            aiAction_SidewaysDive_Init(*action, maDegreesToRadians(-30.0f), properties.CombatSpeed, 1.0f, 1.0f, side,
                                       properties.BreakAttackDuration, 0.25f);
        }
        else
            aiAction_Climb_Init(*action, maDegreesToRadians(30.0f), 4.0f, 0.25f, properties.CombatSpeed);
    }
    DogfightPushLevelOut(fight);
}

void SpecialAttack(Fight& fight)
{
    aiDogfight& record = fight.record;
    aiGoalLabels_Current().state = aiDogfight_GetStateName(aiDogfightState_SpecialAttack);
    if (!fight.queue.IsEmpty())
        return;
    // The queue runs empty twice here. The first time the point has been reached, so the turn to
    // the target is pushed and pursuing becomes 1. The second time the turn is done and the attack
    // resumes. Unlike the ways in from Evade and Search, this one makes no bid for an attack
    // token.
    if (record.pursuing == 1)
    {
        SetState(fight, aiDogfightState_Attack);
        return;
    }
    PushTurnToTarget(fight);
    // Ends the flag that LeaveAttack set for the flight to the point.
    aiEntityModifyInvoke::ClearFlightFlags(record.attackerId, k_flag128);
    record.pursuing = 1;
}
} // namespace

const char* aiDogfight_GetStateName(int32_t state)
{
    switch (state)
    {
    case aiDogfightState_Evade: return "Evade";
    case aiDogfightState_Attack: return "Dogfight (attack)";
    case aiDogfightState_Search: return "Dogfight (search)";
    case aiDogfightState_Breaking: return "Dogfight (breaking)";
    case aiDogfightState_SpecialAttack: return "Dogfight (specialAttack)";
    default: return "Dogfight (unknown state)";
    }
}

int32_t aiDogfightSearch_Manoeuvre(int32_t expLevel, float distanceSquared, float aspect, bool targetNotLower,
                                   float altitudeAboveGround)
{
    // Needs a level below Rookie, a target more than 700 units away (490000 is 700 squared) and
    // one behind the nose. The negated test also turns away a NaN aspect.
    if (expLevel >= aiExperienceLevel_Rookie || distanceSquared <= 490000.0f || !(aspect < 0.0f))
        return aiMissionActionType_None;
    if (targetNotLower)
        return aiMissionActionType_Immelmann;
    // A lower target calls for a dive, but only with height to spare. At or below the minimum
    // altitude the Immelmann is used instead.
    if (altitudeAboveGround > aiMissionActionType_GetTraits(aiMissionActionType_UpsideDownDive).minimumAltitude)
        return aiMissionActionType_UpsideDownDive;
    return aiMissionActionType_Immelmann;
}

void aiDogfight_Start(aiDogfight& record, const aiLogicHead& logic, const aiFlightPhysics& physics,
                      const aiKnowledgeTarget& hostile, float, int32_t attackerId)
{
    aiDogfight_Start(record, aiLogic_FindProperties(logic), physics, hostile, attackerId);
}

void aiDogfight_Start(aiDogfight& record, const aiLogicProperties* properties, const aiFlightPhysics& physics,
                      const aiKnowledgeTarget& hostile, int32_t attackerId)
{
    // Overwrites everything, result handles included, so a fight that is already running must go
    // through aiDogfight_End before its record is started again.
    record = aiDogfight{};
    record.targetId = hostile.targetId;
    record.attackerId = attackerId;
    // Set directly because there is no queue here for SetState to clear; the evasion therefore has
    // to be initialised by hand below.
    record.state = aiDogfightState_Evade;
    // A placeholder until the first entry to Attack draws a real range.
    record.pursueRange = -1.0f;
    aiEvade_Init(record.evade, properties, physics, hostile, attackerId);
    RequestWeaponSpec(record.primaryWeaponSpec, attackerId, aiWeaponEffect_Primary);
    RequestWeaponSpec(record.secondaryWeaponSpec, attackerId, aiWeaponEffect_Selected);
    // Stays set through all states and is taken back in aiDogfight_End, so each start needs its
    // matching end.
    aiEntityModifyInvoke::SetKnowledgeFlags(attackerId, k_evasionSuppressed);
}

int32_t aiDogfight_Update(aiDogfight& record, const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                          aiActionQueue& queue, aiFlightControls& controls, float timeStep, const aiLogicHead& logic)
{
    const aiKnowledgeTarget& hostile = knowledge.hostileTarget;
    // Returns 0 while the fight goes on, 1 when the target has no health left and 2 when the fight
    // no longer applies. The identity is checked first because the health read next belongs to
    // whichever target is current.
    if (hostile.targetId != record.targetId)
        return 2;
    if (!(hostile.targetHealth > 0.0f))
        return 1;
    const aiLogicProperties* properties = aiLogic_FindProperties(logic);
    if (properties == nullptr)
        return 2;
    return aiDogfight_Update(record, physics, knowledge, queue, controls, timeStep, *properties);
}

int32_t aiDogfight_Update(aiDogfight& record, const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                          aiActionQueue& queue, aiFlightControls& controls, float timeStep,
                          const aiLogicProperties& properties)
{
    const aiKnowledgeTarget& hostile = knowledge.hostileTarget;
    // Checked here as well because this overload can be called directly with properties in hand.
    if (hostile.targetId != record.targetId)
        return 2;
    if (!(hostile.targetHealth > 0.0f))
        return 1;
    Fight fight = {record, properties, physics, knowledge, queue, controls, timeStep};
    // Runs before the state function, so a state entered now already acts in this same update.
    Transition(fight);
    switch (record.state)
    {
    case aiDogfightState_Evade:
        // The evasion's own result is passed on, so unlike the other states it can report
        // something other than 0.
        return aiEvade_Update(record.evade, physics, knowledge, queue, controls, timeStep, properties, false);
    case aiDogfightState_Attack: Attack(fight); break;
    case aiDogfightState_Search: Search(fight); break;
    case aiDogfightState_Breaking: Breaking(fight); break;
    case aiDogfightState_SpecialAttack: SpecialAttack(fight); break;
    default: aiGoalLabels_Current().state = aiDogfight_GetStateName(record.state); break;
    }
    return 0;
}

void aiDogfight_End(aiDogfight& record)
{
    // In any other state Transition has already ended the evasion.
    if (record.state == aiDogfightState_Evade)
        aiEvade_End(record.evade);
    ReleaseAttackToken(record);
    ReleaseDefendToken(record);
    if (record.primaryWeaponSpec != ivResult_None)
        ivResult_Release(&record.primaryWeaponSpec);
    if (record.secondaryWeaponSpec != ivResult_None)
        ivResult_Release(&record.secondaryWeaponSpec);
    aiEntityModifyInvoke::ClearFlightFlags(record.attackerId, k_stateFlags);
    aiEntityModifyInvoke::ClearKnowledgeFlags(record.attackerId, k_evasionSuppressed);
}

float aiDogfight_Aspect(const aiPhysicsState& own, const aiKnowledgeTarget& target)
{
    maVector3D direction;
    // With both aircraft at the same point the direction falls back to zero and the aspect is 0,
    // which counts as neither ahead nor behind.
    maVector3D::SafeNormalised(&direction, Between(own.m_position, TargetPosition(target)), maVector3D(0.0f, 0.0f, 0.0f));
    // The cosine of the angle between the nose and the line to the target: 1 dead ahead, 0 abeam,
    // -1 directly behind.
    return maVector3D::Dot(OwnForward(own), direction);
}

// Compares the two noses without regard to position: 1 when they point the same way, -1 when they
// are opposed.
float aiDogfight_HeadingDot(const aiPhysicsState& own, const aiKnowledgeTarget& target)
{
    return maVector3D::Dot(OwnForward(own), TargetForward(target));
}

bool aiDogfight_TailThreat(const aiPhysicsState& own, const aiKnowledgeTarget& target, float range)
{
    const maVector3D fromTarget = Between(TargetPosition(target), own.m_position);
    if (!(maVector3D::Length(fromTarget) < range))
        return false;
    maVector3D direction;
    maVector3D::SafeNormalised(&direction, fromTarget, maVector3D(0.0f, 0.0f, 0.0f));
    // True when the target has this aircraft in its forward half and the headings differ by less
    // than about 104 degrees. Flying 200 ahead of the target on the same heading with a range of
    // 300 is a threat; meeting it nose to nose is not.
    return maVector3D::Dot(TargetForward(target), direction) > 0.0f && aiDogfight_HeadingDot(own, target) > -0.25f;
}

bool aiDogfight_HeadOnPass(const aiPhysicsState& own, const aiKnowledgeTarget& target, float turnDiameter)
{
    // Opposed headings, more than 120 degrees apart, with the target more than 60 degrees off the
    // nose. A target dead ahead has an aspect near 1 and does not count, so this picks out
    // aircraft passing each other rather than closing.
    return Distance(own, target) < turnDiameter && aiDogfight_HeadingDot(own, target) < -0.5f &&
           aiDogfight_Aspect(own, target) < 0.5f;
}

bool aiDogfight_ClosePass(const aiPhysicsState& own, const aiKnowledgeTarget& target)
{
    return maVector3D::LengthSquared(Between(own.m_position, TargetPosition(target))) < k_closePassSquared;
}

float aiDogfight_PursuitSpeed(const aiPhysicsState& own, const aiKnowledgeTarget& target, float combatSpeed,
                              float minAirSpeed)
{
    // Blends from combatSpeed at the target down to minAirSpeed at 1000 units and beyond. With 100
    // and 40, a distance of 500 gives 70.
    return combatSpeed + (minAirSpeed - combatSpeed) * maClamp(Distance(own, target) / 1000.0f, 0.0f, 1.0f);
}
