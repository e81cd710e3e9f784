#pragma once
// What a goal step of a computer-controlled aircraft reads and writes: its own records, its
// type's flight properties, its pilot's logic properties and the frame constants. The goal
// objective fills one from the job's records. Goals never read other entities: they post
// queries and entity-modify requests on the thread's bound pipes.

#include <cstdint>
#include "AI/Squads/AI_QueryRecords.h"

struct aiActionQueue;
struct aiFlightControls;
struct aiFlightEnvironment;
struct aiFlightPhysics;
struct aiFlightPhysicsRow;
struct aiKnowledgeComplex;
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
    const aiFlightEnvironment* environment;  // small constants; null reads 0
    float timeStep;                          // seconds
};

// Speed arguments of goals: above 1 a speed; 0 to 1 the fraction from MinAirSpeed to
// MaxAirSpeed; below 0 the fraction given as the default.
float aiGoal_ResolveSpeed(const aiFlightPhysicsRow& properties, float speed, float defaultFraction);
// The speed band's scales while assisted-physics flag 0x40 or 0x80 is set (constants 13 and
// 14), else 1.
float aiGoal_MinSpeedScale(const aiGoalContext& context);
float aiGoal_MaxSpeedScale(const aiGoalContext& context);
// A small frame constant as a float (0 without an environment).
float aiGoal_ConstantFloat(const aiGoalContext& context, uint32_t id);
// The knowledge record's hostile or friendly target whose id is the one given (hostile first);
// null for -1 or an id neither holds.
const aiKnowledgeTarget* aiGoal_FindKnownTarget(const aiKnowledgeComplex& knowledge, int32_t targetId);
