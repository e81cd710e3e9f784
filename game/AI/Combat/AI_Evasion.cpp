// Evasion: the evade record with its special-event reactions, and the EvasiveAction pre-step.
#include "AI/Combat/AI_Evasion.h"

#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// Decides when a threatened aircraft evades and flies the evasion through the action queue. The
// pre-step picks the newest fresh threat, asks the query service about it and reads the answer on
// a later update; once that threat is also the hostile target, it starts the evade record. The
// evade record runs special reactions first and its ordinary manoeuvre list when none is active.
// Starting an evade clears a flight flag that ending it puts back, so a started evade has to be
// ended. Goal and state names go to labels kept per thread.
constexpr uint16_t k_evasionFlag64 = 0x40;
constexpr uint32_t k_smokeBit = 0x400;
constexpr int32_t k_evasionPlayerEntityType = 2;
// The query service's targeting notice: {entity, target}, no answer.

thread_local aiGoalLabels t_labels = {"", "", ""};

float Health(const aiFlightPhysics& physics)
{
    return aiEvasionReaction_HealthOfDamageWord(physics.m_common.m_entityWord);
}

void EvasionPushLevelOut(aiActionQueue& queue, float speed)
{
    // The push can yield null, and then no level-out is queued.
    if (aiAction* action = aiActionQueue_Push(queue))
        aiAction_LevelOut_Init(*action, 1.0f, speed);
}

const aiMissionActionSequenceList* ReactionList(const aiLogicProperties& properties, int32_t state)
{
    switch (state)
    {
    case aiEvasionReactionState_AceKill: return &properties.EvasionReaction.AceKillReaction.Maneuvers;
    case aiEvasionReactionState_Damage: return &properties.EvasionReaction.DamageReaction.Maneuvers;
    case aiEvasionReactionState_Smoke: return &properties.EvasionReaction.SmokeReaction.Maneuvers;
    default: return nullptr;
    }
}

// One sequence player serves the three reaction lists, so it is reset on a change of state.
// Clearing the queue lets the new list start at once, because a list is stepped only when the
// queue is empty.
void StartReaction(aiEvasionReaction& reaction, aiActionQueue& queue, int32_t state)
{
    aiActionQueue_Clear(queue);
    reaction.sequencePlayer.Reset();
    reaction.reactionState = state;
}

// The reactions in their order of precedence; true while one runs.
bool UpdateReactions(aiEvasionReaction& reaction, const aiLogicProperties& properties,
                     const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                     float timeStep, int32_t entityId)
{
    const aiEvasionReactionParameters& parameters = properties.EvasionReaction;
    // Starts again for as long as the evading flag is up: when the list has ended, or another
    // reaction has taken over, the next update comes back here. The checks below run afterwards
    // and can replace it within the same call.
    if (reaction.reactionState != aiEvasionReactionState_AceKill && !parameters.AceKillReaction.Maneuvers.empty() &&
        (knowledge.knowledgeFlags & aiKnowledgeFlag_Evading) != 0)
        StartReaction(reaction, queue, aiEvasionReactionState_AceKill);

    const uint32_t smoke = physics.m_common.m_entityWord & k_smokeBit;
    // Reacts to the bit appearing, not to its being set: 0 then 0x400 starts the reaction, 0x400
    // then 0x400 does not.
    if (reaction.reactionState != aiEvasionReactionState_Smoke && parameters.SmokeReaction.DoReact && smoke != 0 &&
        reaction.smokeBit == 0)
        StartReaction(reaction, queue, aiEvasionReactionState_Smoke);
    reaction.smokeBit = smoke;

    // Called on every pass, even while a reaction runs, and told so by the last argument. A true
    // result replaces whatever reaction is active.
    if (reaction.damage.Update(parameters.DamageReaction, Health(physics), timeStep,
                               reaction.reactionState != aiEvasionReactionState_None))
        StartReaction(reaction, queue, aiEvasionReactionState_Damage);

    const aiMissionActionSequenceList* list = ReactionList(properties, reaction.reactionState);
    if (list == nullptr)
        return false;
    // The list advances only once the queue has run dry. When the step reports true the state
    // returns to None, yet this call still returns true, so ordinary manoeuvres resume on the next
    // update.
    if (queue.IsEmpty() && reaction.sequencePlayer.Step(queue, physics.m_common, *list, entityId,
                                                        knowledge.altitudeAboveGround, properties.CombatSpeed))
        reaction.reactionState = aiEvasionReactionState_None;
    return true;
}

// Forward axis of an orientation.
maVector3D Forward(const maQuaternion& orientation)
{
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, orientation);
    return forward;
}


// The value is the threat's age, and id -1 marks an empty slot. With a knowledge time of 5, an age
// of 4.9 is fresh while 5.0 and negative ages are not.
bool IsFreshThreat(const aiAttackerRecord& threat, float knowledgeTime)
{
    return threat.id != -1 && threat.value >= 0.0f && threat.value < knowledgeTime;
}

// Doesn't end an evade that is already running; the callers see to that first.
void RestartEvade(aiGoal_EvasiveAction& record, const aiLogicProperties* properties,
                  const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                  int32_t entityId)
{
    aiActionQueue_Clear(queue);
    aiEvade_Init(record.evade, properties, physics, knowledge.hostileTarget, entityId);
}
} // namespace

// Null means the pilot has no properties, so callers must test the result before using it.
const aiLogicProperties* aiLogic_FindProperties(const aiLogicHead& logic)
{
    if (logic.propertiesIndex == aiLogicProperties_NoIndex)
        return nullptr;
    return aiLogicPropertiesArchive_GetProperties(logic);
}

// The labels are thread-local, so AI jobs on different threads don't overwrite each other's. They
// hold their last text until something writes them again.
aiGoalLabels& aiGoalLabels_Current()
{
    return t_labels;
}

// Overwrites the request without releasing it, so a record in use must go through End first. The
// evade part stays unset until the state becomes Evading.
void aiGoal_EvasiveAction_Init(aiGoal_EvasiveAction& record)
{
    record.evasionState = aiEvasiveActionState_Idle;
    record.threatRequest = ivResult_None;
}

void aiGoal_EvasiveAction_End(aiGoal_EvasiveAction& record)
{
    if (record.threatRequest != ivResult_None)
        ivResult_Release(&record.threatRequest);
    // The evade record is filled in only on the way into this state; ending it in another would
    // write the flight flag from a value that was not saved.
    if (record.evasionState == aiEvasiveActionState_Evading)
        aiEvade_End(record.evade);
    record.evasionState = aiEvasiveActionState_Idle;
}

void aiEvade_Init(aiEvade& record, const aiLogicProperties*, const aiFlightPhysics& physics,
                  const aiKnowledgeTarget& hostile, int32_t entityId)
{
    record.targetId = hostile.targetId;
    record.reserved = 0;
    record.entityId = entityId;
    // The flag has to be read before the next call asks for it to be cleared, as End restores it
    // from this copy.
    record.savedFlag64 = (physics.m_flightFlags & k_evasionFlag64) != 0 ? 1 : 0;
    aiEntityModifyInvoke::ClearFlightFlags(entityId, k_evasionFlag64);
    record.manoeuvreStarted = 0;
    record.firstUpdate = 1;
    record.m_unused = 0;
    record.sequencePlayer.Reset();
    // Seeded with the present smoke bit and health, so smoke or damage from before the evade
    // doesn't set off a reaction.
    aiEvasionReaction& reaction = record.reaction;
    reaction.reactionState = aiEvasionReactionState_None;
    reaction.smokeBit = physics.m_common.m_entityWord & k_smokeBit;
    reaction.damage.m_previousHealth = Health(physics);
    reaction.damage.m_excess = 0.0f;
    reaction.damage.m_timer = 0.0f;
    reaction.sequencePlayer.Reset();
}

void aiEvade_End(aiEvade& record)
{
    if (record.savedFlag64 == 1)
        aiEntityModifyInvoke::SetFlightFlags(record.entityId, k_evasionFlag64);
    else
        aiEntityModifyInvoke::ClearFlightFlags(record.entityId, k_evasionFlag64);
}

int32_t aiEvade_Update(aiEvade& record, const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                       aiActionQueue& queue, aiFlightControls& controls, float timeStep, const aiLogicHead& logic,
                       bool useDistance)
{
    const aiLogicProperties* properties = aiLogic_FindProperties(logic);
    if (properties == nullptr)
    {
        record.manoeuvreStarted = 0;
        return 1;
    }
    return aiEvade_Update(record, physics, knowledge, queue, controls, timeStep, *properties, useDistance);
}

int32_t aiEvade_Update(aiEvade& record, const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                       aiActionQueue& queue, aiFlightControls&, float timeStep, const aiLogicProperties& logic,
                       bool useDistance)
{
    // Cleared on entry, so it reads 1 only after an update that stepped the ordinary manoeuvre
    // list.
    record.manoeuvreStarted = 0;
    const aiKnowledgeTarget& hostile = knowledge.hostileTarget;
    if (hostile.targetId != record.targetId)
        return 2;
    if (!(hostile.targetHealth > 0.0f))
        return 1;
    const aiLogicProperties* properties = &logic;

    const maVector3D& own = physics.m_common.m_trajectory.m_position;
    // The distance check is skipped while the evading flag is up or when the caller doesn't want
    // it. Squares are compared to save a root: an evasive distance of 500 ends the evade beyond
    // 250000, and exactly 500 still evades.
    if ((knowledge.knowledgeFlags & aiKnowledgeFlag_Evading) == 0 && useDistance)
    {
        const maVector3D offset(hostile.targetPosition[0] - own.x, hostile.targetPosition[1] - own.y,
                                hostile.targetPosition[2] - own.z);
        if (maVector3D::LengthSquared(offset) > properties->EvasiveDistance * properties->EvasiveDistance)
            return 1;
    }

    // With the level-out in the queue, the ordinary manoeuvres below wait until it has been flown;
    // a reaction clears it instead.
    if (record.firstUpdate != 0)
    {
        EvasionPushLevelOut(queue, properties->CombatSpeed);
        record.firstUpdate = 0;
    }

    aiGoalLabels& labels = aiGoalLabels_Current();
    if (UpdateReactions(record.reaction, *properties, physics, knowledge, queue, timeStep, record.entityId))
    {
        // The list is null when the reaction finished in the call above, which has already set its
        // state to None.
        const aiMissionActionSequenceList* list = ReactionList(*properties, record.reaction.reactionState);
        labels.goal = list != nullptr ? record.reaction.sequencePlayer.GetActionName(*list) : "";
        labels.state = "Evade(Reacting)";
        return 0;
    }
    if (queue.IsEmpty())
    {
        record.sequencePlayer.Step(queue, physics.m_common, properties->Maneuvers, record.entityId,
                                   knowledge.altitudeAboveGround, properties->CombatSpeed);
        record.manoeuvreStarted = 1;
    }
    labels.goal = record.sequencePlayer.GetActionName(properties->Maneuvers);
    labels.state = "Evade";
    return 0;
}

int32_t aiGoal_EvasiveAction_Update(aiGoal_EvasiveAction& record, const aiLogicHead& logic,
                                    const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                    aiActionQueue& queue, aiFlightControls& controls, float timeStep)
{
    const aiLogicProperties* properties = aiLogic_FindProperties(logic);
    if (properties == nullptr)
        return 1;
    return aiGoal_EvasiveAction_Update(record, *properties, logic.entityId, physics, knowledge, queue, controls,
                                       timeStep);
}

// Returns 1 when there is nothing to evade, 0 while a threat is being looked into, and the evade's
// own result once evading.
int32_t aiGoal_EvasiveAction_Update(aiGoal_EvasiveAction& record, const aiLogicProperties& logic, int32_t entityId,
                                    const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                    aiActionQueue& queue, aiFlightControls& controls, float timeStep)
{
    const aiLogicProperties* properties = &logic;
    const aiKnowledgeTarget& hostile = knowledge.hostileTarget;

    // Threatened: some threat is younger than the knowledge time; a player hostile target must be
    // one of those.
    int32_t newest = -1;
    float newestAge = 0.0f;
    bool hostileIsFresh = false;
    for (const aiAttackerRecord& threat : knowledge.threats)
    {
        if (!IsFreshThreat(threat, properties->ThreatKnowledgeTime))
            continue;
        // Keeps the smallest age: fresh threats aged 3.0 and 1.2 give the second. On a tie the
        // earlier slot stays.
        if (newest == -1 || threat.value < newestAge)
        {
            newest = threat.id;
            newestAge = threat.value;
        }
        if (threat.id == hostile.targetId)
            hostileIsFresh = true;
    }
    bool threatened = newest != -1;
    if (hostile.targetEntityType == k_evasionPlayerEntityType && !hostileIsFresh)
        threatened = false;

    // Becomes true only in an update that reads an answer about the newest threat while that
    // threat is the hostile target.
    bool isHostile = false;
    if (!threatened)
    {
        if (record.threatRequest != ivResult_None)
            ivResult_Release(&record.threatRequest);
    }
    else
    {
        // The data is null until the answer has arrived; the request is then kept and looked at
        // again next time.
        const uint8_t* data = record.threatRequest != ivResult_None ? ivResult_GetData(record.threatRequest) : nullptr;
        if (data != nullptr)
        {
            aiTargetRecord answer;
            std::memcpy(&answer, data, sizeof(answer));
            ivResult_Release(&record.threatRequest);
            // A newer threat may have turned up since the question was sent. Such an answer is
            // ignored and the newest threat is asked about below.
            if (answer.entityId == newest)
            {
                const maVector3D& own = physics.m_common.m_trajectory.m_position;
                const maVector3D v(answer.position[0] - own.x, answer.position[1] - own.y, answer.position[2] - own.z);
                const float distance = maVector3D::Length(v);
                const maVector3D forward = Forward(physics.m_common.m_trajectory.m_orientation);
                const float cone = std::cos(maDegreesToRadians(properties->EvasiveConeAngle));
                // The dot product over the distance is the cosine of the angle off the nose, so
                // greater means nearer the nose. With a cone angle of 60 the limit is 0.5, and a
                // threat 45 degrees off (0.71) counts as ahead. Testing the distance first avoids
                // dividing by zero.
                const bool ahead = distance > 0.0f && maVector3D::Dot(forward, v) / distance > cone;
                if (ahead || distance > properties->EvasiveDistance)
                {
                    if (record.evasionState == aiEvasiveActionState_Evading)
                        aiEvade_End(record.evade);
                    record.evasionState = aiEvasiveActionState_Idle;
                    // Asked again before leaving, so that a later update can notice the threat
                    // moving out of the cone or coming into range.
                    record.threatRequest = aiQueryInvoke::GetTargetRecord(newest);
                    return 1;
                }
                if (!(answer.health > 0.0f))
                {
                    // Takes the dead attacker off the entity's list so that it stops being picked
                    // as the newest threat.
                    aiEntityModifyInvoke::RemoveAttacker(entityId, newest);
                    if (record.evasionState == aiEvasiveActionState_Evading)
                        aiEvade_End(record.evade);
                    record.evasionState = aiEvasiveActionState_Idle;
                    return 1;
                }
                aiQueryInvoke::SetKnowledgeTarget(entityId, newest);
                isHostile = newest == hostile.targetId && hostile.targetId != -1;
            }
        }
        // A question still unanswered stays; an answer about an older threat is dropped next time.
        if (record.threatRequest == ivResult_None)
            record.threatRequest = aiQueryInvoke::GetTargetRecord(newest);
    }

    // Moves at most one state per update, so going from Idle through Threatened to Evading takes
    // at least two.
    switch (record.evasionState)
    {
    case aiEvasiveActionState_Idle:
        if (!threatened)
            return 1;
        record.evasionState = aiEvasiveActionState_Threatened;
        break;
    case aiEvasiveActionState_Threatened:
        if (!threatened)
            record.evasionState = aiEvasiveActionState_Idle;
        else if (isHostile)
        {
            // The evade takes its target from the knowledge's hostile target, which is why the
            // threat has to be that target first.
            RestartEvade(record, properties, physics, knowledge, queue, entityId);
            record.evasionState = aiEvasiveActionState_Evading;
        }
        break;
    default:
        if (!threatened || !isHostile)
        {
            aiEvade_End(record.evade);
            record.evasionState = aiEvasiveActionState_Idle;
        }
        break;
    }

    if (!threatened)
        return 1;
    if (record.evasionState != aiEvasiveActionState_Evading)
        return 0;

    // Without the restart, the update below would return 2 for a changed target.
    if (record.evade.targetId != hostile.targetId)
    {
        aiEvade_End(record.evade);
        RestartEvade(record, properties, physics, knowledge, queue, entityId);
    }
    const int32_t result =
        aiEvade_Update(record.evade, physics, knowledge, queue, controls, timeStep, *properties, true);
    aiGoalLabels_Current().outer = "EvasiveAction";
    return result;
}
