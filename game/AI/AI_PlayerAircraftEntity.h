#pragma once
// The aircraft of a human player: the local one and, in a network game, every peer's.

#include <cstdint>
#include <vector>

#include "AI/AI_AircraftEntity.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Quaternion.h"

class aiObjectiveCycling;
class aiPlayerCameraZoom;
class aiPlayerEffectsHandler;
class aiPlayerInputState;
class aiPlayerIntensityControlSettings;
class aiSpeedFOVCorrelation;
class aiTargetTracker;
class aiValdryTokenStatistics;

// The running manoeuvre of the player's aircraft.
enum aiPlayerManoeuvre : int32_t
{
    aiPlayerManoeuvre_None = 0,
    aiPlayerManoeuvre_BreakLeft,
    aiPlayerManoeuvre_BreakRight,
    aiPlayerManoeuvre_RollLeft,
    aiPlayerManoeuvre_RollRight,
    aiPlayerManoeuvre_Immelmann,
    aiPlayerManoeuvre_SplitS,
};

// Health recharge: idle, waiting for peace, recharging.
enum aiPlayerRechargeState : int32_t
{
    aiPlayerRechargeState_Idle = 0,
    aiPlayerRechargeState_Waiting,
    aiPlayerRechargeState_Recharging,
};

// Manoeuvre state records; the player's manoeuvre steps fill and step them.
struct aiPlayerBreakState
{
    int32_t phase = 0;
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t direction = 0;
    maVector3D axis = {0.0f, 0.0f, 0.0f};
    int32_t step = 0;
};

struct aiPlayerRollState
{
    int32_t phase = 0;
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t direction = 0;
    int32_t step = 0;
    int32_t count = 0;
};

// The Immelmann and the split-S.
struct aiPlayerLoopState
{
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t phase = 0;
    int32_t step = 0;
    maVector3D axis = {0.0f, 0.0f, 0.0f};
};

constexpr int32_t aiPlayerThreatSectors = 12;
constexpr int32_t aiPlayerThreatKinds = 3;

class aiPlayerAircraftEntity : public aiAircraftEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiPlayerAircraftEntity();
    ~aiPlayerAircraftEntity() override;

    // Clock stamps: the last frame (statistics) and the last respawn (spawn protection).
    uint64_t m_lastFrameStamp = 0;
    uint64_t m_respawnStamp = 0;
    // Database records, not owned.
    const aiObjectiveCycling* m_objectiveCycling = nullptr;
    const aiSpeedFOVCorrelation* m_speedFOVCorrelation = nullptr;
    aiPlayerCameraZoom* m_cameraZoom = nullptr;
    // Owned companions, made only for the player this machine controls.
    aiPlayerInputState* m_inputState = nullptr;
    aiPlayerEffectsHandler* m_effectsHandler = nullptr;
    aiValdryTokenStatistics* m_tokenStatistics = nullptr;
    aiTargetTracker* m_targetTracker = nullptr;
    aiPlayerBreakState m_break;
    aiPlayerRollState m_roll;
    aiPlayerLoopState m_immelmann;
    aiPlayerLoopState m_splitS;
    float m_warSpeedHeat = 0.0f;
    float m_rechargeTarget = 0.0f;
    float m_rechargeTimer = 1000.0f;
    float m_rechargeSecondTimer = 1000.0f;
    int32_t m_rechargeState = aiPlayerRechargeState_Idle;
    int32_t m_damageLevel = 0;
    uint8_t m_taxiingSnapDisabled = 0;
    uint8_t m_reservedByte = 0;
    uint8_t m_deathCameraRunning = 0;
    int32_t m_manoeuvre = aiPlayerManoeuvre_None;
    // Threat directions handed out around this player, by clock sector and kind.
    int32_t m_threatDirections[aiPlayerThreatSectors][aiPlayerThreatKinds] = {};
    // The entity scripts force the player to follow: id (-1 none), strength, angle threshold in
    // degrees.
    int32_t m_forcedFollowId = -1;
    float m_forcedFollowStrength = 0.0f;
    float m_forcedFollowThreshold = 0.0f;
    uint8_t m_checkpointDamage = 0;
    float m_crashThreshold = 0.0f;
    uint8_t m_alternateDefaultCamera = 0;
    float m_intensity = 0.0f;
    float m_intensityTarget = 0.0f;
    aiPlayerIntensityControlSettings* m_intensitySettings = nullptr;
    float m_deathCameraTimer = -1.0f;
    uint8_t m_watchedSwitchPending = 0;
    float m_watchedTimer = -1.0f;
    int32_t m_watchedCounter = 7;
    // One per hit location of the collision model: 1 when it broke off (kept across respawns).
    std::vector<int32_t> m_hitLocationMarks;
    // Seconds.
    float m_invulnerabilityTimer = 0.0f;
    // Network test pilot.
    maVector3D m_testPilotCarrot = {0.0f, 0.0f, 0.0f};
    maVector3D m_testPilotWanderTarget = {0.0f, 0.0f, 0.0f};
    float m_testPilotWanderSpeed = 1.0f;
    maAlignedBox m_missionZoneBounds = maAlignedBox_Empty;
    float m_testPilotEngagementRange = 0.0f;
    float m_testPilotAggression = 2.0f;
    float m_testPilotFireBias = 0.0f;
};
