#pragma once
// Evasion of computer-controlled aircraft: the evade record flies the pilot's evasion sequences
// away from one attacker and first reacts to an ace kill aimed at it, to starting to smoke and to
// losing health too fast with the reactions' own sequences; the EvasiveAction pre-step decides
// from the threat table whether an evasion is needed. Runs in the AI jobs; flag changes, threat
// removal and queries are posted as remote calls. Records hold no pointers.

#include <cstdint>

#include "AI/Combat/AI_EvasionReactionParameters.h"
#include "AI/Mission/AI_MissionActionSequence.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "AI/Squads/AI_QueryRecords.h"

struct aiActionQueue;
struct aiFlightControls;
struct aiFlightPhysics;
struct aiKnowledgeComplex;
struct aiLogicHead;
class aiLogicProperties;

enum aiEvasionReactionState : int32_t
{
    aiEvasionReactionState_None = 0,
    aiEvasionReactionState_AceKill = 1,
    aiEvasionReactionState_Damage = 2,
    aiEvasionReactionState_Smoke = 3,
};

// The special-event reactions of one evade. The damage tracker's words are, in order, the health
// fraction last seen, the excess loss and the time spent with an excess.
struct aiEvasionReaction
{
    int32_t reactionState;          // aiEvasionReactionState
    uint32_t smokeBit;              // damage-word bit 0x400 as last seen
    aiDamageReactionTracker damage;
    aiActionSequenceFollower sequencePlayer;
};

struct aiEvade
{
    int32_t targetId;               // the attacker being evaded
    int32_t reserved;               // 0
    int32_t entityId;               // the evading entity
    uint8_t savedFlag64;            // flight flag 0x40 at set-up
    uint8_t manoeuvreStarted;       // this update started a new evasion sequence
    uint8_t firstUpdate;            // until the first update has queued its level-out
    uint8_t m_unused;
    aiActionSequenceFollower sequencePlayer;
    aiEvasionReaction reaction;
};

enum aiEvasiveActionState : int32_t
{
    aiEvasiveActionState_Evading = 0,
    aiEvasiveActionState_Threatened = 1,
    aiEvasiveActionState_Idle = 2,
};

// The pre-step's record; its owners set it up idle (first word 2).
struct aiGoal_EvasiveAction
{
    int32_t evasionState;           // aiEvasiveActionState
    ivResult threatRequest;         // targeting-knowledge query about the newest threat
    aiEvade evade;
};

// The labels the developer AI page shows for the goal that ran last on this thread: the goal
// label (an evade shows its sequence action's name), the state label of the innermost state
// ("Evade", "Dogfight (attack)" ...) and the label of the step around it ("EngageTarget",
// "EvasiveAction"). Static strings or names owned by the database.
struct aiGoalLabels
{
    const char* goal;
    const char* state;
    const char* outer;
};
aiGoalLabels& aiGoalLabels_Current();

// The pilot's logic properties of a logic record; null without (index 0xFFFFFFFF), and null
// with a report when the index names no record.
const aiLogicProperties* aiLogic_FindProperties(const aiLogicHead& logic);

// Idle state, no query.
void aiGoal_EvasiveAction_Init(aiGoal_EvasiveAction& record);
// Releases the threat query and ends a running evade; the record is idle afterwards.
void aiGoal_EvasiveAction_End(aiGoal_EvasiveAction& record);

void aiEvade_Init(aiEvade& record, const aiLogicProperties* properties, const aiFlightPhysics& physics,
                  const aiKnowledgeTarget& hostile, int32_t entityId);
void aiEvade_End(aiEvade& record);
// 0 evading, 1 done, 2 the hostile target changed.
int32_t aiEvade_Update(aiEvade& record, const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                       aiActionQueue& queue, aiFlightControls& controls, float timeStep, const aiLogicHead& logic,
                       bool useDistance);
// The same with the pilot's logic properties already looked up.
int32_t aiEvade_Update(aiEvade& record, const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                       aiActionQueue& queue, aiFlightControls& controls, float timeStep,
                       const aiLogicProperties& properties, bool useDistance);

// 1 when no evasion is needed (the caller goes on to its goal), else the evade's result.
int32_t aiGoal_EvasiveAction_Update(aiGoal_EvasiveAction& record, const aiLogicHead& logic,
                                    const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                    aiActionQueue& queue, aiFlightControls& controls, float timeStep);
int32_t aiGoal_EvasiveAction_Update(aiGoal_EvasiveAction& record, const aiLogicProperties& properties,
                                    int32_t entityId, const aiFlightPhysics& physics,
                                    const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                    aiFlightControls& controls, float timeStep);
