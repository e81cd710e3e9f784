#pragma once
// The knowledge records of thinking entities: this frame's entity messages, the threats that
// attack the entity, what it knows of its hostile and friendly targets, its four priority slots
// and a few values the main thread writes for it. Job code reads the record; the main thread
// and the knowledge callbacks below write it. Records hold no pointers.

#include <cstddef>
#include <cstdint>

#include "AI/World/AI_EntityComponents.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Squads/AI_QueryRecords.h"

class aiEntity;
class aiEntityPlacement;
struct aiAvoidanceData;
struct aiKernelEntityCall;

// What an entity knows of one target: aiKnowledgeTarget, the query manager's
// aiTargetingKnowledge (AI_QueryRecords.h).

// Bits of aiPrioritySlot::slotFlags.
constexpr uint32_t aiPrioritySlotFlag_CentreKnown = 0x1;
constexpr uint32_t aiPrioritySlotFlag_DistancesKnown = 0x2;

enum aiPrioritySlotState : int32_t
{
    aiPrioritySlotState_NotPossible = 0,
    aiPrioritySlotState_Possible = 1,
    aiPrioritySlotState_Ready = 2,
};

struct aiPrioritySlot
{
    int32_t priorityIndex;         // into the mission's priority table, -1 none
    uint32_t slotFlags;
    int32_t slotState;             // aiPrioritySlotState
    int32_t strategicValue;
    float centre[3];
    float innerDistance;
    float outerDistance;
};
static_assert(sizeof(aiPrioritySlot) == 36);

constexpr int32_t aiKnowledge_PrioritySlotCount = 4; // primary, secondary, tertiary, containment
constexpr int32_t aiKnowledge_ThreatCount = aiKnowledge_AttackerCount;

// Bits of aiKnowledgeComplex::knowledgeFlags.
constexpr uint32_t aiKnowledgeFlag_Evading = 0x1;
constexpr uint32_t aiKnowledgeFlag_FlyStraight = 0x20;
constexpr uint32_t aiKnowledgeFlag_Engaging = 0x80;
constexpr uint32_t aiKnowledgeFlag_StayNear = 0x100;

// The message type whose arrival clears both targets.
constexpr int32_t aiEntityMessageType_ForgetTargets = 5;
// The message type that refreshes a threat (at most one pending).
constexpr int32_t aiEntityMessageType_Attacked = 1;

// The record of simple AI aircraft (and the head of the complex one): messages, threats.
struct aiKnowledgeSimple
{
    aiEntityMessageQueue messages;            // this frame's, highest priority first
    aiAttackerRecord threats[aiKnowledge_ThreatCount]; // {entity id -1 empty, age in seconds}
};
static_assert(sizeof(aiKnowledgeSimple) == aiComponentSize_aiKnowledgeSimple);

struct aiKnowledgeComplex
{
    aiEntityMessageQueue messages;
    aiAttackerRecord threats[aiKnowledge_ThreatCount];
    aiKnowledgeTarget hostileTarget;
    aiKnowledgeTarget friendlyTarget;
    aiPrioritySlot prioritySlots[aiKnowledge_PrioritySlotCount];
    float groundHeight;
    float altitudeAboveGround;
    float battleFitness;           // the battle conductor's fitness of the entity, 0 at start
    float m_vector0[2];            // zero at start
    int32_t m_id0;                 // -1 at start
    float m_vector1[3];            // (0, 1, 0) at start
    uint32_t knowledgeFlags;
    float m_value0;
    int32_t conedTargetCount;
    float countdown;               // seconds, never below 0
};
static_assert(sizeof(aiKnowledgeComplex) == aiComponentSize_aiKnowledgeComplex);
static_assert(offsetof(aiKnowledgeComplex, hostileTarget) == 224 && offsetof(aiKnowledgeComplex, groundHeight) == 560);

// Ordering weight of a message type: 0 -> 0.0, 1 -> 0.1, 2 and 3 -> 1.0, 4 -> 0.9, 5 -> 0.5,
// 6-31 -> 1.0 (other values 0.0).
float aiKnowledge_MessagePriority(int32_t type);

// Messages cleared; threats {-1, 0}; both target ids -1; priority slots index -1, state 1,
// strategic value 2; ground height 0 and the altitude the placement's y; the unnamed words at
// their start values; flags, coned targets and countdown 0.
void aiKnowledge_Initialise(aiKnowledgeComplex& record, const aiEntityPlacement& entity);
void aiKnowledge_InitialiseAt(aiKnowledgeComplex& record, float placementY);
// The entity's complex knowledge record; null when its type keeps none (main thread).
aiKnowledgeComplex* aiKnowledge_GetComplex(const aiEntity& entity);
// The component initialiser of complex knowledge records.
void aiKnowledge_ComponentInit(void* element, const aiEntityPlacement* entity);

// Ages every used threat whose age is not negative by dt; then a first message of type 1 that
// names a threat sets its age to 0.
void aiKnowledge_AgeThreats(aiAttackerRecord* threats, const aiEntityMessageQueue& messages, float dt);
// Copies the incoming block over the messages and sorts them by priority, highest first
// (equal priorities keep their incoming order). The caller clears the incoming block.
void aiKnowledge_MergeMessages(aiEntityMessageQueue& messages, const aiEntityMessageQueue& incoming);
// Merges and clears the incoming block.
void aiKnowledge_TakeMessages(aiEntityMessageQueue& messages, aiEntityMessageQueue& incoming);

// The threat with the smallest age (the first of equals); -1 when every entry is empty.
int32_t aiKnowledge_NewestThreat(const aiAttackerRecord* threats);
// True when a used threat's age lies in [0, time).
bool aiKnowledge_ThreatenedWithin(const aiAttackerRecord* threats, float time);

// One frame of a complex AI aircraft (dt: its local time step): age threats with last frame's
// messages, a held type-5 message clears both targets, the countdown runs down, the incoming
// messages are merged and cleared, the two ground heights are copied from the avoidance record
// and each set target's staleness is zeroed.
void aiKnowledge_UpdateComplex(const aiAvoidanceData& avoidance, aiEntityMessageQueue& incoming,
                               aiKnowledgeComplex& record, float dt);
// Player aircraft: age, merge, clear. Simple AI aircraft: age only. Vehicles, ships and the
// other classes with messages: merge and clear.
void aiKnowledge_UpdatePlayer(aiKnowledgeSimple& record, aiEntityMessageQueue& incoming, float dt);
void aiKnowledge_UpdateSimple(aiKnowledgeSimple& record, float dt);
void aiKnowledge_UpdateMessages(aiEntityMessageQueue& messages, aiEntityMessageQueue& incoming);

// The foes the record knows: its hostile target and the attackers among its threats, each once.
int32_t aiKnowledge_CountKnownFoes(const aiKnowledgeComplex& record);
// aiKnowledge_UpdateComplex of one entity, whose known-foe count is then kept for the
// developer pages (nothing in the flight reads it).
void aiKnowledge_UpdateComplexEntity(uint32_t entityId, const aiAvoidanceData& avoidance,
                                     aiEntityMessageQueue& incoming, aiKnowledgeComplex& record, float dt);
// The known-foe count the entity's last knowledge update kept: 0 before its first, for ids
// beyond aiKnowledge_KeptEntityCount and after aiKnowledge_ClearKnownFoeCounts.
int32_t aiKnowledge_GetKnownFoeCount(int32_t entityId);
void aiKnowledge_ClearKnownFoeCounts();
constexpr int32_t aiKnowledge_KeptEntityCount = 0x10000;

// The knowledge kernel's routine (records Physics, AvoidanceData, Messages, Knowledge); dt is
// the frame step of the small constants.
void aiKnowledge_KernelRoutine(const aiKernelEntityCall& call);
