#pragma once
// The flight-physics records: the head every Physics component record starts with
// ("aiPhysics", 52 bytes), the aircraft physics record, the controls and avoidance records the
// flight models read, the job-side flight-properties row (large dataflow constant 56) and the
// frame constants the flight models read. Records hold no pointers: they are copied bytewise
// between tables, jobs and the network.

#include <cstddef>
#include <cstdint>

#include "AI/World/AI_EntityComponents.h"
#include "AI/Mission/AI_Enumerations.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

class aiEntityPlacement;

// Bits of aiPhysics::m_networkFlags.
constexpr uint16_t aiPhysicsNetworkFlag_Remote = 0x0001;   // driven by another machine
constexpr uint16_t aiPhysicsNetworkFlag_Dying = 0x0004;
constexpr uint16_t aiPhysicsNetworkFlag_Authoritative = 0x0004; // this peer owns the entity

// Bits of aiPhysics::m_physicsFlags.
constexpr uint32_t aiPhysicsFlag_Frozen = 0x01;       // no physics step at all
constexpr uint32_t aiPhysicsFlag_Hold = 0x02;         // keep the state, skip integration
constexpr uint32_t aiPhysicsFlag_SkipPlayer = 0x04;   // player record: skip the player step
constexpr uint32_t aiPhysicsFlag_Player = 0x20;
constexpr uint32_t aiPhysicsFlag_AIAircraft = 0x40;

// The health percentage (0..100) kept in bits 12 to 18 of aiPhysics::m_entityWord.
constexpr uint32_t aiPhysicsState_HealthShift = 12;
constexpr uint32_t aiPhysicsState_HealthMask = 0x7Fu << aiPhysicsState_HealthShift;

struct aiPhysicsState
{
    maVector3D m_position;
    float m_speed;              // metres per second along the nose (+Z)
    maQuaternion m_orientation; // w, x, y, z

    // The nose (+Z) axis times the speed; velocity is never stored.
    maVector3D GetVelocity() const;
    // The position t seconds ahead along the nose at the current speed.
    maVector3D PredictPosition(float t) const;
};
static_assert(sizeof(aiPhysicsState) == 32);

// A state from a position, an orientation and a speed (the argument order of the callers).
aiPhysicsState aiPhysicsState_Make(const maVector3D& position, const maQuaternion& orientation, float speed);

struct aiPhysics
{
    uint32_t m_entityId;
    int32_t m_propertiesIndex;
    // The entity's state word: health percentage in bits 12-18, parts that came off elsewhere.
    uint32_t m_entityWord;
    uint16_t m_networkFlags;
    uint16_t m_stateFlags;        // 0x800: the collision runtime moved the aircraft itself
    uint32_t m_physicsFlags;
    aiPhysicsState m_trajectory;
};
static_assert(sizeof(aiPhysics) == aiComponentSize_aiPhysics);
static_assert(offsetof(aiPhysics, m_trajectory) == 20);

// Bits of aiFlightPhysics::m_flightFlags.
constexpr uint16_t aiFlightFlag_OnGround = 0x001;
constexpr uint16_t aiFlightFlag_Complex = 0x002;       // complex AI aircraft; enables sway
constexpr uint16_t aiFlightFlag_Bomber = 0x004;        // no contrails, no avoidance push
constexpr uint16_t aiFlightFlag_Reserved = 0x008;      // reported by the query snapshot only
constexpr uint16_t aiFlightFlag_SpeedCapOff = 0x010;
constexpr uint16_t aiFlightFlag_NoGroundPush = 0x020;  // set by certain damage
constexpr uint16_t aiFlightFlag_AssistedPhysics = 0x040;
constexpr uint16_t aiFlightFlag_AssistedSpeedOnly = 0x080;
constexpr uint16_t aiFlightFlag_ContrailPhaseOff = 0x200; // player's intermittent contrail is off

// The physics record of every aircraft type after the head ("aiFlightPhysics"); the simple,
// complex, player and dying records extend it.
struct aiFlightPhysics
{
    aiPhysics m_common;
    maVector3D m_joltOffset;      // metres, decaying
    maVector3D m_joltAngles;      // degrees: pitch, yaw, roll; decaying
    maVector3D m_joltAppliedOffset;
    maQuaternion m_joltAppliedRotation;
    // Path following: curve parameter t, direction (1.0 forward, 0.0 back), segment identity
    // (two words; first word -1 for none).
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

// Commands of a computer-controlled aircraft, written by the AI logic ("aiFlightControls").
struct aiFlightControls
{
    uint32_t controlFlags;        // weapons and logic bits
    uint32_t controlFlags2;
    float yaw;                    // -1..1; the flight models turn it into the roll rate
    float pitch;                  // -1..1
    float roll;                   // -1..1; the flight models turn it into the yaw rate
    float throttle;               // -1..1, negative brakes
    float m_groundValues[2];      // taxi and landing values of the logic
    float m_warspeed;             // exactly 1.0: warspeed requested
    float m_spare0;
    maVector3D m_guidePosition;
    maQuaternion m_guideOrientation;
    float m_spare1;
    float m_guideGain;            // pull per second; 0 = no guidance
    uint32_t m_guidePath;         // ivResult of a path-segment query; 0 = the guide point alone
};
static_assert(sizeof(aiFlightControls) == aiComponentSize_aiFlightControls);

// One neighbour of the avoidance record: its state and radius (negative: empty slot).
struct aiAvoidanceNeighbour
{
    aiPhysicsState state;
    float radius;
};
static_assert(sizeof(aiAvoidanceNeighbour) == 36);

constexpr int32_t aiAvoidance_SlotCount = 4;
constexpr uint16_t aiAvoidance_NoLeaf = 0xFFFF;

// Written by the avoidance pass of the entity manager, read by the flight models
// ("aiAvoidanceData").
struct aiAvoidanceData
{
    maVector3D groundNormal;
    float groundHeight;           // ground under the aircraft
    float secondHeight;           // ground a little ahead
    float heightAboveGround;
    uint32_t passWords[8];        // the avoidance pass's own words
    aiAvoidanceNeighbour neighbours[aiAvoidance_SlotCount];
    float radius;                 // own avoidance radius
    uint16_t leafIndex;           // the entity's leaf in the avoidance box tree, aiAvoidance_NoLeaf for none
    uint16_t unused;
};
static_assert(sizeof(aiAvoidanceData) == aiComponentSize_aiAvoidanceData);
static_assert(offsetof(aiAvoidanceData, neighbours) == 56 && offsetof(aiAvoidanceData, radius) == 200);

// Creation reset: slots zeroed with radius -1.0, own radius 1.0, the given ground height, no
// leaf.
void aiAvoidanceData_Reset(aiAvoidanceData& record, float groundHeight);

// The candidate visitor of one avoidance pass over one aircraft: it starts with no slots used
// and the aircraft's own velocity computed once.
struct aiAvoidanceCandidateVisitor
{
    aiAvoidanceData* record;
    int32_t ownId;
    maVector3D ownPosition;
    maVector3D ownVelocity;
    float ownRadius;
    int32_t used;
};
void aiAvoidanceCandidateVisitor_Begin(aiAvoidanceCandidateVisitor& visitor, aiAvoidanceData& record, int32_t ownId,
                                       const aiPhysicsState& own, float ownRadius);
// Offers a candidate: itself is ignored; aircraft count unless their flight flags carry 0x8;
// other kinds count only as buildings or landmarks. Appended while a slot is free, else it
// replaces the slot of largest clearance when that exceeds its own. True when it was taken.
bool aiAvoidanceData_AddCandidate(aiAvoidanceCandidateVisitor& visitor, int32_t candidateId, aiEntityType kind,
                                  uint16_t candidateFlightFlags, const aiPhysicsState& candidate, float radius);
// Closest-approach distance of two moving spheres less their radii (ranks the slots).
float aiAvoidance_Clearance(const maVector3D& positionA, const maVector3D& velocityA, float radiusA,
                            const maVector3D& positionB, const maVector3D& velocityB, float radiusB);

// One aircraft type's flight properties as the jobs read them (large dataflow constant 56).
// The warspeed pair stands maximum-speed multiplier first, the reverse of the database record.
struct aiFlightPhysicsRow
{
    int32_t UnitType;             // aiUnitType
    float MinAirSpeed;
    float MaxAirSpeed;
    float MaxAirSpeedVsPlayer;
    float ThrottleAcceleration;
    float ThrottleDeceleration;
    float DiveAcceleration;
    float ClimbDeceleration;
    float PitchAcceleration;
    float PitchDeceleration;
    float MaxPitchRate;
    float RollAcceleration;
    float RollDeceleration;
    float MaxRollRate;
    float YawAcceleration;
    float YawDeceleration;
    float MaxYawRate;
    float MaxBankTurnRate;
    float MaxBankRollAngle;
    float MaxInvertedPitchRate;
    float GearElasticity;
    float GearHeight;
    float GearOffset;
    float TaxiingRotation;
    float SlowSpeedAgilityModifier;
    float FastSpeedAgilityModifier;
    float WarspeedMaxSpeedMultiplier;
    float WarspeedThrottleScalar;
    float WarspeedOverheatTime;
    float WarspeedCooldownTime;
    float DiveAttackAngleMin;
    float DiveAttackAngleMax;
    float DiveAttackTime;
    float DiveAttackThrottle;
    float DiveAttackThrottleThreshold;
    float DiveAttackDamageMultiplier;
    int16_t DiveAttackHitsToKill;
    int16_t m_unused;
    float ClimbMinSpeedMultiplier;
    float ClimbMaxSpeedMultiplier;
    float DiveMinSpeedMultiplier;
    float DiveMaxSpeedMultiplier;
};
constexpr int32_t aiFlightPhysicsRow_WordCount = 41;
static_assert(sizeof(aiFlightPhysicsRow) == aiFlightPhysicsRow_WordCount * 4);

// Small dataflow constants the flight models read (published each frame).
enum aiFlightConstant : uint32_t
{
    aiFlightConstant_TimeStep = 2,
    aiFlightConstant_ContrailMinimumDuration = 7,
    aiFlightConstant_ContrailActivateThreshold = 8,
    aiFlightConstant_ContrailDiveActivateThreshold = 9,
    aiFlightConstant_OptionBits = 11,                 // bit 0x800: warspeed never overheats
    aiFlightConstant_AssistedMinSpeedScalar = 13,
    aiFlightConstant_AssistedMaxSpeedMultiplier = 14,
    aiFlightConstant_AssistedThrottleMultiplier = 15,
    aiFlightConstant_AssistedAgilityMultiplier = 16,
    aiFlightConstant_PlaneSwayMaxRoll = 17,
    aiFlightConstant_PlaneSwayStrength = 18,
    aiFlightConstant_PlaneSwayMinTime = 19,
    aiFlightConstant_PlaneSwayMaxTime = 20,
    aiFlightConstant_AIMaxSpeedFactor = 22,
    aiFlightConstant_AIWarspeedFactor = 23,
    aiFlightConstant_PlayerMaxSpeedFactor = 24,
    aiFlightConstant_PlayerWarspeedFactor = 25,
    aiFlightConstant_NoWarspeedOverheat = 26,
    aiFlightConstant_PlayerContrailIntermittentDuration = 31,
    aiFlightConstant_PlayerContrailIntermittentDurationVariance = 32,
    aiFlightConstant_PlayerContrailIntermittentInterval = 33,
    aiFlightConstant_PlayerContrailIntermittentIntervalVariance = 34,
    aiFlightConstant_AISpeedAffectsAgility = 35,
    aiFlightConstant_PlayerSlowSpeedAgilityModifier = 36,
    aiFlightConstant_PlayerFastSpeedAgilityModifier = 37,
    aiFlightConstant_PlayerZoomAgilityReduction = 38,
    aiFlightConstant_AISlowSpeedAgilityModifier = 39,
    aiFlightConstant_AIFastSpeedAgilityModifier = 40,
    aiFlightConstant_WarSpeedMaxSpeedMultiplier = 45,
    aiFlightConstant_WarSpeedOverheatMultiplier = 46,
    aiFlightConstant_WarSpeedCooldownMultiplier = 47,
    aiFlightConstant_DirectControls = 51,             // 8 bits: 1 = unassisted player controls
};

// Large dataflow constants of the flight and vehicle physics.
enum aiPhysicsLargeConstant : uint32_t
{
    aiPhysicsLargeConstant_FlightRows = 56,
    aiPhysicsLargeConstant_TemporalEvents = 62,
    aiPhysicsLargeConstant_PlayerControlData = 63,
    aiPhysicsLargeConstant_SpeedMatching = 64,
};

// Creation reset of the head: id, type and properties index of the entity (an aiEntity is its
// own placement), its damage word, the placement's pose, no physics flags; aircraft start at the mean
// of their row's air speeds (null row: speed 0) and get the player or AI aircraft flag, other
// types speed 0.
void aiPhysics_Reset(aiPhysics& record, const aiEntityPlacement& entity, const aiFlightPhysicsRow* row);
// aiPhysics_Reset, then the flight fields: jolt 0 with identity applied rotation, no path, no
// rates, no contrail, no flags, no warspeed heat, no minimum-speed override (-1.0), no sway.
void aiFlightPhysics_Reset(aiFlightPhysics& record, const aiEntityPlacement& entity, const aiFlightPhysicsRow* row);
// The flight fields alone (what aiFlightPhysics_Reset does after the head).
void aiFlightPhysics_ResetFlight(aiFlightPhysics& record);

// TaxiingRotation x clamp(1 - (speed - 0.4 MinAirSpeed) / (0.4 MinAirSpeed), 0, 1): the nose-up
// attitude of a slow aircraft. 0 when MinAirSpeed is not positive.
float aiFlightPhysics_GetLowSpeedFactor(const aiFlightPhysics& record, const aiFlightPhysicsRow& row);
// Requests a jolt: offset in metres, angles in degrees (pitch, yaw, roll).
void aiFlightPhysics_SetJolt(aiFlightPhysics& record, const maVector3D& offset, const maVector3D& angles);
// A random jolt of strength s from the calling thread's current generator: the offset box
// (0.01, 0.03, 0.03) then the angles box (0.4, 0.2, 0.4), each drawn z, y, x and scaled by s.
void aiFlightPhysics_RandomJolt(aiFlightPhysics& record, float strength);
// Warspeed read-outs.
bool aiFlightPhysics_IsWarspeedHot(const aiFlightPhysics& record);
float aiFlightPhysics_GetWarspeedOverheated(const aiFlightPhysics& record);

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
    int32_t m_deathType;       // 0 to 9
    int32_t m_dyingState;      // aiDyingState
    float m_deathTime;         // seconds of death motion so far
    float m_deathSeverity;
    float m_dyingTimer;        // falling: time left; death types 8 and 9: the motion's length
};

struct aiFlightPhysicsDying
{
    aiFlightPhysics m_flight;
    aiDyingRecord m_dying;
};
static_assert(sizeof(aiFlightPhysicsDying) == aiComponentSize_aiFlightPhysicsDying);
// The dying step and the start and end of a death: AI_FlightJobs.h.
