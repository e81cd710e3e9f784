#pragma once
// The flight model of the player's aircraft. It shares the computer-controlled model's rate
// approach, speed law, gear push and contrail thresholds, and adds two control schemes (an
// assisted, camera-relative one that banks and rights the aircraft, and a direct one), fades
// of control authority after take-off and on the ground, warspeed heat, buffet values and the
// dive-attack state, and keeps the player camera's frame, chase offset and lean.

#include <cstddef>
#include <cstdint>

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Maths/MA_Matrix.h"

class aiEntityPlacement;

// The player camera's frame as the flight model keeps it ("m_cameraData").
struct aiPlayerCameraData
{
    maMatrix4x4 m_currentFrame;
    maMatrix4x4 m_refMatrix;      // translation row: the aircraft position
    maVector3D m_chaseOffsets[4]; // the flight model eases the first
    float m_lean;
    float m_leanStrength;
    maVector3D m_forward;
};
static_assert(sizeof(aiPlayerCameraData) == 196);

// The player's physics record ("aiFlightPhysicsPlayer").
struct aiFlightPhysicsPlayer
{
    aiFlightPhysics m_flight;
    aiPlayerCameraData m_cameraData;
    float m_cameraRollRate;       // camera roll relative to the aircraft, rad/s
    uint8_t m_warspeedAtLimit;
    uint8_t m_unused0[3];
    float m_diveAttackTimer;      // seconds in a qualifying dive
    float m_diveAttackAmount;     // 0..1 once the timer passes DiveAttackTime
    float m_takeoffTimer;         // pitch authority fade still to run
    float m_groundFadeTimer;      // roll and yaw authority fade
    float m_buffet[2];            // outputs for the camera shake
    float m_buffetPhase[2];
    float m_buffetPeriod[2];
    float m_buffetAmplitude[2];
    uint32_t m_spare[5];
    uint8_t m_warspeedActive;
    uint8_t m_unused1[3];
    maMatrix4x4 m_extraMatrix;
    uint8_t m_supportWords[256];  // owned by the player-support code
};
static_assert(sizeof(aiFlightPhysicsPlayer) == aiComponentSize_aiFlightPhysicsPlayer);

// The ground sway and the airborne bob of the player's aircraft, kept in its player-support words
// after the steering outputs: the swarm-actor update steps the sway and stores the two matrices it
// puts the instance's model through (zero at reset; written before they are read).
struct aiPlayerSwayRecord
{
    float timer;          // restarts once it reaches 0.3 x the taxi ratio
    float targetPitch;
    float targetRoll;
    float pitch;          // current values, moving towards the targets
    float roll;
    float bobPhase;       // the airborne roll: -sin(phase) x amplitude
    float bobAmplitude;
    maMatrix4x4 groundTilt; // Rz x Rx of the last frame on the ground (without the world matrix)
    maMatrix4x4 airborne;   // the instance matrix of the last frame in the air, with the bob's roll
};
constexpr size_t aiPlayerSwayRecord_Offset = 16;
static_assert(aiPlayerSwayRecord_Offset + sizeof(aiPlayerSwayRecord) <= sizeof(aiFlightPhysicsPlayer::m_supportWords));
inline aiPlayerSwayRecord* aiFlightPhysicsPlayer_Sway(aiFlightPhysicsPlayer& record)
{
    return reinterpret_cast<aiPlayerSwayRecord*>(record.m_supportWords + aiPlayerSwayRecord_Offset);
}

// The player's controls record ("aiPlayerFlightControls"): the computer-controlled record, then
// the zoom amount and the two camera-look axes.
struct aiPlayerFlightControls
{
    aiFlightControls m_controls;
    float m_zoom;                 // 0..1
    float m_lookX;                // horizontal camera-look axis
    float m_lookY;                // vertical
};
static_assert(sizeof(aiPlayerFlightControls) == aiComponentSize_aiPlayerFlightControls);

// Component constructor: the flight reset, then the player block.
void aiFlightPhysicsPlayer_Reset(aiFlightPhysicsPlayer& record, const aiEntityPlacement& entity,
                                 const aiFlightPhysicsRow* row);
// The player block alone, from the record's present state: zero, buffet phases 2pi (new
// periods at the first step), the extra matrix identity, the camera data from the world matrix.
void aiFlightPhysicsPlayer_ResetPlayerBlock(aiFlightPhysicsPlayer& record);

// One step of the player's aircraft; direct = the unassisted scheme (frame constant 51 = 1).
// positionScale scales the step's movement (the battle camera's slow motion; 1 otherwise).
void aiFlightPhysics_IntegratePlayer(aiFlightPhysicsPlayer& physics, const aiAvoidanceData* avoidance,
                                     const aiPlayerFlightControls& controls, float dt, bool direct,
                                     const aiFlightEnvironment& environment, float positionScale = 1.0f);

// Base amplitudes of the two buffet channels.
constexpr float aiPlayerBuffet_Base0 = 0.04f;
constexpr float aiPlayerBuffet_Base1 = 0.02f;
// Seconds of pitch-authority fade after the aircraft was slow on the ground.
constexpr float aiPlayerTakeoff_FadeTime = 4.0f;
