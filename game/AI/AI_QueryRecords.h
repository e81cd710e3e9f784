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

// A target as an entity's knowledge keeps it (enemy and non-enemy slot).
struct aiTargetingKnowledge
{
    float position[3];
    float speed;
    float orientation[4]; // w, x, y, z
    int32_t entityId;
    int32_t entityType;
    int32_t unitType;
    int32_t onGround;
    float health;
    float keptValue;
    int32_t firstTokenHolder;
    int32_t conedByCount;
    float occupancyPosition[3];
    float occupancyOrientation[4];
    float engagementLevel;
};
static_assert(sizeof(aiTargetingKnowledge) == 96);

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
