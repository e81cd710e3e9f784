#pragma once
// The head every Physics component record starts with ("aiPhysics", 52 bytes), and the two
// control words every Controls record starts with. The longer physics and controls layouts
// extend these; code that only needs the head reads it through these structures.

#include <cstddef>
#include <cstdint>

#include "AI/AI_EntityComponents.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

// Bits of aiPhysics::m_networkFlags.
constexpr uint16_t aiPhysicsNetworkFlag_Remote = 0x0001;   // driven by another machine
constexpr uint16_t aiPhysicsNetworkFlag_Dying = 0x0004;

// The health percentage (0..100) kept in bits 12 to 18 of aiPhysics::m_entityWord.
constexpr uint32_t aiPhysicsState_HealthShift = 12;
constexpr uint32_t aiPhysicsState_HealthMask = 0x7Fu << aiPhysicsState_HealthShift;

struct aiPhysicsState
{
    maVector3D m_position;
    float m_speed;              // metres per second along the nose (+Z)
    maQuaternion m_orientation; // w, x, y, z
};

struct aiPhysics
{
    uint32_t m_entityId;
    int32_t m_propertiesIndex;
    // The entity's state word: health percentage in bits 12-18, parts that came off elsewhere.
    uint32_t m_entityWord;
    uint16_t m_networkFlags;
    uint16_t m_unused;
    uint32_t m_physicsFlags;
    aiPhysicsState m_trajectory;
};
static_assert(sizeof(aiPhysics) == aiComponentSize_aiPhysics);
static_assert(offsetof(aiPhysics, m_trajectory) == 20);

// The physics record of every aircraft type after the head ("aiFlightPhysics"); the simple,
// complex, player and dying records extend it.
struct aiFlightPhysics
{
    aiPhysics m_common;
    maVector3D m_joltOffset;      // metres, decaying
    maVector3D m_joltAngles;      // degrees: pitch, yaw, roll; decaying
    maVector3D m_joltAppliedOffset;
    maQuaternion m_joltAppliedRotation;
    uint32_t m_pathState[4];
    maVector3D m_extraVelocity;
    float m_pitchRate;
    float m_rollRate;
    float m_yawRate;
    float m_contrailTimer;
    uint8_t m_contrailOn;
    uint8_t m_unused0;
    uint16_t m_flightFlags;       // bit 0 on the ground
    float m_warspeedHeat;
    uint8_t m_warspeedOverheated;
    uint8_t m_unused1[3];
    float m_minSpeed;             // -1: the plane's own minimum speed
    float m_swayTimer[2];
    float m_swayPeriod[2];
    float m_swayAmplitude[2];
};
static_assert(sizeof(aiFlightPhysics) == aiComponentSize_aiFlightPhysicsSimple);
static_assert(offsetof(aiFlightPhysics, m_flightFlags) == 150 && offsetof(aiFlightPhysics, m_minSpeed) == 160);

// The first two words of every Controls record.
struct aiControls
{
    uint32_t controlFlags;
    uint32_t controlFlags2;
};

// Fire bits of aiControls::controlFlags.
constexpr uint32_t aiControlFlag_FirePrimary = 0x10;
constexpr uint32_t aiControlFlag_FireSelected = 0x20;
constexpr uint32_t aiControlFlag_FirePrimaryAlt = 0x40;

// The dying record of an aircraft going down, after the flight record in the DyingAircraft
// physics layout; the dying-aircraft physics step reads it.
enum aiDyingState : int32_t
{
    aiDyingState_Falling = 1,  // for the timer
    aiDyingState_Running = 2,  // running the death type
    aiDyingState_Finished = 3,
};

struct aiDyingRecord
{
    int32_t m_deathType;
    int32_t m_state;
    float m_timer;   // seconds
    float m_factor;
};

struct aiFlightPhysicsDying
{
    aiFlightPhysics m_flight;
    aiDyingRecord m_dying;
    uint32_t m_unused;
};
static_assert(sizeof(aiFlightPhysicsDying) == aiComponentSize_aiFlightPhysicsDying);

// Sets the dying record; death type 4 becomes 2 or 3 with equal chance (the calling thread's
// current random generator).
void aiFlightPhysics_SetDying(aiDyingRecord& record, int32_t deathType, int32_t state, float timer, float factor);
