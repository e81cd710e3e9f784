#pragma once
// Answers of the query manager's remote calls as they travel through result slots: little-endian
// records with fixed sizes (the callers read them by offset).

#include <cstdint>

#include "Maths/MA_Vector.h"

// What the AI knows of one target at the moment it is built. Entity id -1: no target.
struct aiTargetRecord
{
    float position[3];
    float speed;
    float orientation[4]; // w, x, y, z
    int32_t entityId;
    int32_t entityType;
    int32_t unitType;
    float health;
    int32_t firstTokenHolder; // -1 none (always for the player aircraft)
    int32_t conedByCount;
    float engagementLevel;
    uint16_t active;
    uint16_t m_padding;
};
static_assert(sizeof(aiTargetRecord) == 64);

// A target as an entity's knowledge keeps it (its enemy and non-enemy slots, aiKnowledgeComplex)
// and as GetTargetingKnowledge answers it.
struct aiTargetingKnowledge
{
    float sample[8];               // the target's physics state: position x3, speed, orientation w, x, y, z
    int32_t targetId;              // -1 none
    int32_t targetEntityType;      // aiEntityType
    int32_t targetUnitType;        // aiUnitType
    int32_t groundAttackFlag;      // 1: an aircraft on the ground (attacked as a ground target)
    float targetHealth;            // current health
    float m_staleness;             // kept: the slot's value when the same target is set again, else -1
                                   // (0 in answers); zeroed by the knowledge update while a target is set
    int32_t claimant;              // the first attack-token holder on the target, -1 none
    int32_t queryValue;            // coned-by count
    float targetPosition[3];       // from the occupancy record
    float targetOrientation[4];    // w, x, y, z, from the occupancy record
    float closingValue;            // engagement level, 0..1
};
static_assert(sizeof(aiTargetingKnowledge) == 96);
using aiKnowledgeTarget = aiTargetingKnowledge;

// A chain of movement paths: entry k links the k-th waypoint of the chain to the next.
constexpr int32_t c_maxWaypointsInSequence = 32;
struct aiPathSequence
{
    int32_t paths[c_maxWaypointsInSequence];
    uint32_t count;
};
static_assert(sizeof(aiPathSequence) == 132);

// A waypoint's position and a waypoint placement id (-1 none).
struct aiWaypointPositionAnswer
{
    float position[3];
    int32_t waypointId;
};
static_assert(sizeof(aiWaypointPositionAnswer) == 16);

// An approach sector picked for an entity: sector 0-11, band 0-2.
struct aiApproachSector
{
    int32_t sector;
    int32_t band;
};
static_assert(sizeof(aiApproachSector) == 8);
