#pragma once
// The aircraft of a human player: the local one and, in a network game, every peer's.

#include <cstdint>
#include <vector>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Quaternion.h"

class aiObjectiveCycling;
class aiPlayerCameraZoom;
class aiPlayerEffectsHandler;
class aiPlayerInput;
class aiPlayerIntensityControl;
class aiPlayerTargetSelector;
class aiSpeedFOVCorrelation;
struct aiValdryTokenStatistics;
struct utlRandom;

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

// Manoeuvre state records (angles in radians); the player's manoeuvre steps
// (AI_PlayerManoeuvres.h) fill and step them.
struct aiPlayerBreakState
{
    int32_t phase = 0;
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t direction = 0; // 0 left, 1 right
    maVector3D axis = {0.0f, 0.0f, 0.0f};
    float target = 0.0f;   // bank angle
};

struct aiPlayerRollState
{
    int32_t phase = 0;
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t direction = 0;
    float target = 0.0f;
    float elapsed = 0.0f;  // seconds
};

// The Immelmann and the split-S.
struct aiPlayerLoopState
{
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t phase = 0;
    float target = 0.0f;
    maVector3D axis = {0.0f, 0.0f, 0.0f};
};

constexpr int32_t aiPlayerThreatSectors = 12;
constexpr int32_t aiPlayerThreatKinds = 3;

// A direction of attack handed to a computer aircraft: clock sector 0..11 and kind 0..2.
struct aiPlayerThreatDirection
{
    int32_t sector = 0;
    int32_t kind = 0;
};
static_assert(sizeof(aiPlayerThreatDirection) == 8);

// The player's part of the Logic record (after the properties index, the entity id and two
// spare words): the scripted-control word, then the stick inputs the input state writes (words
// 5 to 8 of the record), the steering offsets the logic update adds to them (pitch, roll, yaw),
// the fire buttons and the attitude-hold mode.
struct aiPlayerLogic
{
    uint32_t scriptedControl;
    float pitch;
    float yaw;
    float roll;
    float throttle;
    float steeringOffsets[3];
    int32_t firePrimary;
    int32_t fireSecondary;
    int32_t attitudeHold;
};
constexpr uint32_t aiPlayerLogic_RecordOffset = 16;
static_assert(aiPlayerLogic_RecordOffset + sizeof(aiPlayerLogic) <= aiComponentSize_aiLogicPlayer);

// The player's part of a Logic record.
inline aiPlayerLogic* aiPlayerLogic_OfRecord(void* record)
{
    return record != nullptr ? reinterpret_cast<aiPlayerLogic*>(static_cast<uint8_t*>(record) + aiPlayerLogic_RecordOffset)
                             : nullptr;
}
inline const aiPlayerLogic* aiPlayerLogic_OfRecord(const void* record)
{
    return record != nullptr
               ? reinterpret_cast<const aiPlayerLogic*>(static_cast<const uint8_t*>(record) + aiPlayerLogic_RecordOffset)
               : nullptr;
}

// Seconds of spawn protection after a respawn, of peace before health recharges, and of
// invulnerability after a checkpoint load.
constexpr float aiPlayer_SpawnProtectionTime = 5.0f;
constexpr float aiPlayer_RechargeDelay = 5.0f;
constexpr float aiPlayer_CheckpointInvulnerability = 2.0f;

class aiPlayerAircraftEntity : public aiAircraftEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiPlayerAircraftEntity();
    ~aiPlayerAircraftEntity() override;

    // ---- Specialised operations ----
    // Placement "damageScale" x the difficulty's "DamageByPlayerMultiplier".
    float GetDamageScale() const override;
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    void SetPosition(const maVector3D& position, bool settle) override;
    // The plane type's health x "PlayerMaxHealthMultiplier" x the health scale.
    float GetInitialHealth() const override;
    float GetMaxHealth() const override;
    void TakeDamage(const evEvent_DamageEffect& damage) override;
    bool IsInvulnerable() const override;
    float GetLethalDamageScale() const override;
    void AllocateModelInstance() override;
    void SyncFromCollisionModel(aiPhysics& physics) override;
    void OnBeginDying(const evEvent_EntityDying& dying) override;
    void OnRespawn(const evEvent_EntityRespawn& respawn) override;
    void SerialiseState(utlSerializer& serializer) override;
    void FinaliseRespawn(const evEvent_EntityRespawn& respawn) override;

    // ---- Player operations ----
    // Scripts cannot cap the player's speed; the call is only reported.
    void SetMaxSpeed(float speed);
    void RestoreDefaultCamera(float time, int32_t blendMode);
    // The per-frame player update.
    void UpdatePlayer(float timeStep);
    // After the logic phase: steering towards the forced-follow target, then manoeuvres and
    // scripted control.
    void UpdateForcedFollow(float localTimeStep);
    void UpdateAfterLogic(float localTimeStep);
    // Sets the forced-follow target when strength > 0, else clears it to {-1, 0, 0}.
    void SetForcedFollow(int32_t entityId, float strength, float thresholdDegrees);
    // 0 below the threshold angle, rising to 2 x strength at three times it.
    static float GetForcedFollowFactor(float angleDegrees, float strength, float thresholdDegrees);

    bool CanStartManoeuvre() const;
    void StartManoeuvre(int32_t kind);
    void UpdateManoeuvre();
    void EndManoeuvre();

    // Hands out a direction of attack, favouring sectors and kinds few attackers hold; draws
    // from the generator given (the calling thread's when null).
    aiPlayerThreatDirection PickThreatDirection(utlRandom* random = nullptr);
    void ReleaseThreatDirection(int32_t sector, int32_t kind);
    // The weights PickThreatDirection draws from: 12 sectors, 3 kinds, each summing to 1.
    void GetThreatWeights(float sectorWeights[aiPlayerThreatSectors], float kindWeights[aiPlayerThreatKinds]) const;

    // The local player's companions move to the aircraft this machine now controls.
    void TransferCompanions(aiPlayerAircraftEntity& to);
    void ResetFlightModel();

    // Steps of UpdatePlayer.
    void UpdateHealthRecharge(float timeStep);
    // warSpeedState 1 while war speed runs; overheated: the flight model's overheat flag.
    void UpdateWarSpeedHeat(float timeStep, int32_t warSpeedState, bool overheated);
    // The Controls landing-gear value falls by 0.25 a second while airborne.
    void RetractLandingGear(float timeStep);
    void UpdateCameraZoom(float timeStep);
    void UpdateIntensity(float timeStep);
    void UpdateNetworkDeathCamera(float timeStep);
    // Within 5 s of the last respawn.
    bool IsSpawnProtected() const;
    // The hit locations that broke off (marks of 1) break off the new instance too.
    void RestoreBrokenHitLocations();
    // The camera zoom's fraction (0 out, 1 in); 0 without the zoom record.
    float GetZoomFraction() const;
    // A press (true) or release of the zoom control.
    void OnZoomInput(bool pressed);
    // Zoomed out at once (the player's death).
    void ClearCameraZoom();
    // The next secondary weapon group (step +1) or the one before; least form: the steps asked
    // for are summed in m_secondaryWeaponSteps until the secondary groups exist.
    void SelectNextSecondaryWeapon(int32_t step);

private:
    // The player's own checkpoint fields up to the checkpoint-damage byte.
    void SerialisePlayerFields(utlSerializer& serializer);
    void CreateCompanions();
    void DeleteCompanions();

public:

    // Clock stamps: the last frame (statistics) and the last respawn (spawn protection).
    uint64_t m_lastFrameStamp = 0;
    uint64_t m_respawnStamp = 0;
    // Database records, not owned.
    const aiObjectiveCycling* m_objectiveCycling = nullptr;
    aiSpeedFOVCorrelation* m_speedFOVCorrelation = nullptr;
    aiPlayerCameraZoom* m_cameraZoom = nullptr;
    // Owned companions, made only for the player this machine controls.
    aiPlayerInput* m_input = nullptr;
    aiPlayerEffectsHandler* m_effectsHandler = nullptr;
    aiValdryTokenStatistics* m_tokenStatistics = nullptr;
    aiPlayerTargetSelector* m_targetSelector = nullptr;
    aiPlayerBreakState m_break;
    aiPlayerRollState m_roll;
    aiPlayerLoopState m_immelmann;
    aiPlayerLoopState m_splitS;
    float m_warSpeedHeat = 0.0f;
    float m_rechargeTarget = 0.0f;
    float m_rechargeTimer = 1000.0f;
    float m_rechargeSecondTimer = 1000.0f;
    int32_t m_rechargeState = aiPlayerRechargeState_Idle;
    aiAircraftDamageLevelState m_damageLevel;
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
    // The shared database object; null when missing (the intensity then stays 0).
    aiPlayerIntensityControl* m_intensitySettings = nullptr;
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
    // The plane type's health, read when components are created (the placement's maximum
    // health until the flight properties give it).
    float m_planeTypeHealth = 0.0f;
    // Set through an entity message: the player's fire controls are ignored while it is.
    uint8_t m_holdFire = 0;
    int32_t m_secondaryWeaponSteps = 0;
};

// One step of the player's landing gear coming up: the Controls value (1 down, 0 up) less 0.25 a
// second, not below 0.
float aiPlayerAircraft_RetractGear(float gear, float timeStep);
