#pragma once
// What a goal step of a computer-controlled aircraft reads and writes: its own records, its
// type's flight properties, its pilot's logic properties and the frame constants, gathered once
// from the job's records. Goals never read other entities: they post queries and entity-modify
// requests on the thread's bound pipes.

#include <cstdint>

#include "AI/AI_FlightModel.h"

struct aiActionQueue;
struct aiFlightControls;
struct aiKnowledgeComplex;
struct aiKnowledgeTarget;
struct aiLogicComplex;
class aiLogicProperties;

struct aiGoalContext
{
    int32_t entityId;
    const aiFlightPhysics* physics;
    const aiFlightPhysicsRow* properties;    // MinAirSpeed, MaxAirSpeed ...
    const aiLogicProperties* logic;          // null: the record's defaults
    const aiKnowledgeComplex* knowledge;
    aiActionQueue* queue;
    aiFlightControls* controls;
    aiFlightEnvironment environment;         // small constants (none: all 0)
    float timeStep;                          // seconds
};

// From the job's records: the published constants and flight-properties rows, and the logic
// properties of the record's index (none for aiLogicProperties_NoIndex).
aiGoalContext aiGoalContext_Make(const aiLogicComplex& logic, const aiFlightPhysics& physics,
                                 const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                 aiFlightControls& controls, float timeStep);

// A goal speed against the context's band (above 1 a speed, 0 to 1 a fraction, below 0 the
// default fraction).
float aiGoal_ResolveSpeed(const aiGoalContext& context, float speed, float defaultFraction);
// The speed band's scales while assisted-physics flag 0x40 or 0x80 is set (constants 13 and
// 14), else 1.
float aiGoal_MinSpeedScale(const aiGoalContext& context);
float aiGoal_MaxSpeedScale(const aiGoalContext& context);
// The knowledge record's hostile or friendly target whose id is the one given (hostile first);
// null for -1 or an id neither holds.
const aiKnowledgeTarget* aiGoal_FindKnownTarget(const aiKnowledgeComplex& knowledge, int32_t targetId);
