#pragma once
// The flight-physics steps the entity update runs for every aircraft: computer-controlled
// aircraft (local integration, network dead reckoning or nothing), the player's aircraft, the
// player's speed matching, and dying aircraft with their death motions. Complex AI aircraft run
// them in the flight-physics job kernel; every other type through the AI program's bindings.

#include <cstdint>

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Flight/AI_PhysicsRecord.h"

struct aiFlightPhysicsPlayer;
struct aiPlayerFlightControls;

// ---------------------------------------------------------------------------
// The player's speed matching ("aiSpeedMatching"): a ring of samples and the running average.
constexpr int32_t aiSpeedMatching_RingLength = 60;

struct aiSpeedMatching
{
    float m_samples[aiSpeedMatching_RingLength];
    int32_t m_index;
    float m_lastSample;
    float m_average;
    float m_lastThrottle;
    float m_targetSpeed;
    float m_strength;             // 0 = off
};
static_assert(sizeof(aiSpeedMatching) == aiComponentSize_aiSpeedMatching);

// Its parameters (large dataflow constant 64) are the player support's aiSpeedMatchingParams.

// ---------------------------------------------------------------------------
// Dying aircraft.

// Death types of the dying record.
enum aiDeathType : int32_t
{
    aiDeathType_None = 0,
    aiDeathType_Instant = 1,
    aiDeathType_CorkscrewLeft = 2,
    aiDeathType_CorkscrewRight = 3,
    aiDeathType_Corkscrew = 4,          // becomes 2 or 3 at the start
    aiDeathType_WobblingDive = 5,
    aiDeathType_CrashLanding = 6,
    aiDeathType_StraightOn = 7,
    aiDeathType_NoseDown = 8,
    aiDeathType_SlowingNoseDown = 9,
};

// Component reset: the flight reset, death type 0, state 3 (done).
void aiFlightPhysicsDying_Reset(aiFlightPhysicsDying& record, const aiEntityPlacement& entity,
                                const aiFlightPhysicsRow* row);
// Starts a death: no motion time yet, the values stored; type 4 becomes 2 or 3 with equal
// chance from the calling thread's current generator.
void aiFlightPhysicsDying_Begin(aiDyingRecord& record, int32_t state, float fallTime, int32_t deathType,
                                float severity);
// Ends it at once: death type 1, state 3.
void aiFlightPhysicsDying_End(aiDyingRecord& record);

// Turns the nose toward the direction by at most maxAngle radians (nothing once within
// acos 0.99); toward the opposite direction it turns about the body's right wing.
void aiFlightPhysics_TurnToward(maQuaternion* orientation, const maVector3D& target, float maxAngle);

// ---------------------------------------------------------------------------
// The steps with an explicit environment (tests, benchmarks, the kernel).
void aiFlightJobs_UpdateEntity(aiFlightPhysics& physics, void* networkPhysics, const aiAvoidanceData* avoidance,
                               const aiFlightControls& controls, const aiFlightEnvironment& environment);
void aiFlightJobs_UpdatePlayer(aiFlightPhysicsPlayer& physics, void* networkPhysics, const aiAvoidanceData* avoidance,
                               const aiPlayerFlightControls& controls, const aiFlightEnvironment& environment);
void aiFlightJobs_MatchSpeed(aiSpeedMatching& matching, const aiFlightPhysicsPlayer& physics,
                             aiFlightControls& controls, const aiFlightEnvironment& environment);
void aiFlightJobs_UpdateDyingAircraft(aiFlightPhysicsDying& physics, const aiAvoidanceData* avoidance,
                                      const aiFlightEnvironment& environment);
// One death-motion step of dt seconds (state 2).
void aiFlightJobs_DeathMotion(aiFlightPhysicsDying& physics, float dt, const aiFlightEnvironment& environment);

// The callbacks as the AI program binds them (records in stream order; the published
// constants).
void aiFlightPhysics_UpdateEntity(void* physics, void* networkPhysics, void* avoidance, void* controls);
void aiFlightPhysics_UpdatePlayer(void* physics, void* networkPhysics, void* avoidance, void* controls);
void aiFlightPhysics_MatchSpeed(void* matching, void* physics, void* controls);
void aiFlightPhysics_UpdateDyingAircraft(void* physics, void* avoidance);

// The component constructor of an aircraft type's Physics record (the flight, player or dying
// reset with the row of the placement's properties index from constant 56; no row: speed 0);
// null for other types.
aiComponentInitFunction aiFlightJobs_GetPhysicsInit(int32_t entityType);

// Installs the flight-physics kernel routine and the AI program's flight callbacks; the
// removal puts back what was there before.
void aiFlightJobs_Register();
void aiFlightJobs_Unregister();

// Fall depth below the ground at which a dying aircraft is done.
constexpr float aiDyingAircraft_BuryDepth = 25.0f;
