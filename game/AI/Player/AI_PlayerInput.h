#pragma once
// The local player's input state: the "PlayerControl_" signals connected to their handlers, the
// control table scripts switch, hold times, the special views (free look, look back, target
// look, bombing view, spectating), the flight demands with the assisted steering, and the copy
// of "PlayerControlData" the flight step reads as large dataflow constant 63.
//
// Handlers live with what they drive: flight and views here and in AI_PlayerFlight.cpp, weapons
// and the bombing view in AI_PlayerWeapons.cpp, the canned manoeuvres in AI_PlayerManoeuvres.cpp,
// targets and the target look in AI_PlayerTargets.cpp. Members are public: those files share them.

#include <cstdint>

#include "AI/Flight/AI_PIDController.h"
#include "Input/SignalManager/CTL_InputConnection.h"
#include "Input/SignalManager/CTL_InputConnectionSet.h"

class aiEntity;
class aiPlayerAircraftEntity;
class dfStore;
struct aiFlightPhysicsPlayer;
struct aiPhysics;
struct aiPlayerLogic;

// The player's controls as scripts name them; 31 names them all.
enum PlayerInputType : int32_t
{
    PlayerInputType_Pitch = 0,
    PlayerInputType_Roll = 1,
    PlayerInputType_Yaw = 2,
    PlayerInputType_Throttle = 3,
    PlayerInputType_FreeLookRotate = 4,
    PlayerInputType_FreeLookPitch = 5,
    PlayerInputType_FirePrimary = 6,
    PlayerInputType_FireSecondary = 7,
    PlayerInputType_AceKill = 8,
    PlayerInputType_LookBack = 9,
    PlayerInputType_FreeLook = 10,
    PlayerInputType_Zoom = 11,
    PlayerInputType_FocusCamera = 12,
    PlayerInputType_ChangeView = 13,
    PlayerInputType_Warspeed = 14,
    PlayerInputType_LookToTarget = 15,
    PlayerInputType_RespawnPlayer = 16,
    PlayerInputType_WingmenEngage = 17,
    PlayerInputType_WingmenInterceptLeft = 18,
    PlayerInputType_WingmenInterceptDown = 19,
    PlayerInputType_WingmenInterceptRight = 20,
    PlayerInputType_ManoeuvreBreakLeft = 21,
    PlayerInputType_ManoeuvreBreakRight = 22,
    PlayerInputType_ManoeuvreRollLeft = 23,
    PlayerInputType_ManoeuvreRollRight = 24,
    PlayerInputType_ManoeuvreImmelmann = 25,
    PlayerInputType_ManoeuvreSplitS = 26,
    PlayerInputType_CycleSecondaryWeapon = 27,
    PlayerInputType_SpectatorPrev = 28,
    PlayerInputType_SpectatorNext = 29,
    PlayerInputType_FreeLookZoom = 30,
    PlayerInputType_All = 31,
};
constexpr int32_t PlayerInputType_Count = 31;

// The name of a control (table order), null outside 0..30.
const char* PlayerInputType_GetName(int32_t type);
// The control of a script's name: the text up to and with the first underscore is cut off, the
// rest must match a name whole (case-sensitive); -1 when none does.
int32_t PlayerInputType_Find(const char* name);
// As Find; no match is fatal (-1 is returned when the fatal handler returns).
int32_t PlayerInputType_FromName(const char* name);

// Number of connected signals and of connection records.
constexpr int32_t aiPlayerInput_SignalCount = 31;
constexpr int32_t aiPlayerInput_ConnectionCapacity = 124;
// Signal names in connection order.
const char* aiPlayerInput_GetSignalName(int32_t index);

// View modes.
constexpr int32_t aiPlayerView_Normal = 0;
constexpr int32_t aiPlayerView_FreeLook = 1;

// Control table entry states.
constexpr int32_t aiPlayerControl_Disabled = 0;
constexpr int32_t aiPlayerControl_Enabled = 1;
constexpr int32_t aiPlayerControl_EnabledThisFrame = 2;

// The look-back view shows at least this long, even for a tap.
constexpr float aiPlayerInput_LookBackMinTime = 0.15f;

// Bits of the player's Physics flag word the flight code sets: chase-camera style 3 and
// assisted steering active.
constexpr uint32_t aiPlayerPhysicsFlag_ChaseStyle3 = 0x08;
constexpr uint32_t aiPlayerPhysicsFlag_AssistedSteering = 0x10;
// The distance of the assisted-steering aim point ahead of the aircraft.
constexpr float aiPlayerFlight_AimDistance = 600.0f;
// The aircraft's speed scale of the take-off throttle (target x scale - speed).
constexpr float aiPlayerFlight_TakeoffSpeedScale = 1.0f;

// What the assisted steering leaves for the flight step in the player's Physics record (its
// player-support words): the blend value and the rudder assist.
struct aiPlayerSteeringOutputs
{
    float assistBlend;
    float rudderAssist;
};
aiPlayerSteeringOutputs* aiPlayerSteering_Outputs(aiFlightPhysicsPlayer& physics);
// Lands on the target when it lies within the step, else moves by the step.
float aiPlayerFlight_MoveTowards(float value, float target, float step);
// The most an aim offset moves in a frame: 1.45 x dt / the control surface's movement speed.
float aiPlayerFlight_AimStep(float timeStep, float surfaceSpeed);

class aiPlayerInput
{
public:
    // One table entry per control.
    struct Control
    {
        int32_t state = aiPlayerControl_Enabled;
        float holdTime = -1.0f;
    };

    aiPlayerInput();
    ~aiPlayerInput();
    aiPlayerInput(const aiPlayerInput&) = delete;
    aiPlayerInput& operator=(const aiPlayerInput&) = delete;

    // ---- Life cycle and connection ----
    void ConnectInput();
    void DisconnectInput();
    bool IsInputConnected() const { return m_connected; }
    void ResetInputState();
    void CentreCursor(bool centre);

    // ---- Control table ----
    void EnableControl(int32_t type, bool enable, bool force);
    float GetControlHoldTime(int32_t type) const;
    // Enabled (state 1 or 2); false outside the table.
    bool IsControlEnabled(int32_t type) const;
    void SetControlSensitivity(float scale);
    void SuspendControls(float seconds);
    void SetPendingTarget(int32_t entityId);
    // The pending target while it is younger than the attacker timeout, else -1.
    int32_t GetPendingTarget() const;

    // ---- Queries ----
    int32_t GetViewMode() const { return m_viewMode; }
    bool IsViewChangeRequested() const { return m_viewChangeRequested; }
    // Hands the view-change request to the in-game step (and clears it).
    bool ConsumeViewChangeRequest();
    bool IsLookBackActive() const { return m_lookBackActive; }
    bool IsBombingMode() const { return m_bombingMode; }
    bool IsBombReleaseHeld() const { return m_bombReleaseHeld; }
    bool IsLockEngaged() const { return m_lockEngaged; }
    bool IsSpectating() const { return m_spectating; }
    // Network game, spectating and the spectator camera has weight: the followed aircraft; else -1.
    int32_t GetSpectatedAircraft() const;

    // ---- Per frame ----
    void Update(float timeStep);
    // Called by the aircraft before its flight step (AI_PlayerFlight.cpp).
    void UpdateGroundState(float timeStep, aiPhysics* physics);
    void UpdateAssistedSteering(float timeStep);
    void ResetOnDeath();

    // ---- Spectating ----
    void SpectateEntity(int32_t entityId);
    void CycleSpectatedPlayer(int32_t step);

    // ---- Script setters ----
    void SetTakeoffTargetSpeed(float speed) { m_takeoffTargetSpeed = speed; }
    void AllowSetSpeedInAir(bool allow) { m_allowTakeoffSpeedInAir = allow; }
    void SetMinTakeoffSpeed(float speed) { m_minTakeoffSpeed = speed; }
    // The throttle's fixed speed (-1 none); clearing it puts the speed value back to 35.
    void SetFixedSpeed(float speed) { m_fixedSpeed = speed; }
    void ClearFixedSpeed()
    {
        m_fixedSpeed = -1.0f;
        m_speedValue = 35.0f;
    }
    void SetFlyStraightAndLevel(bool on) { m_flyStraightAndLevel = on; }

    // ---- Weapons and bombing view (AI_PlayerWeapons.cpp) ----
    void SetFireAllowed(bool allowed);
    void EnterBombingView();
    void LeaveBombingView();
    // The bombing step of Update.
    void UpdateBombing(float timeStep);

    // ---- Targets (AI_PlayerTargets.cpp) ----
    // The target-look step of Update (also the camera-steer values).
    void UpdateTargetLook(float timeStep);
    void StopTargetLook();

    // ---- Signal handlers, in connection order (true: the signal was used) ----
    bool OnPitch(const ctlInputData& data);                  // flight
    bool OnRoll(const ctlInputData& data);                   // flight
    bool OnYaw(const ctlInputData& data);                    // flight
    bool OnThrottle(const ctlInputData& data);               // flight
    bool OnFreeLookRotate(const ctlInputData& data);
    bool OnFreeLookPitch(const ctlInputData& data);
    bool OnFreeLookZoom(const ctlInputData& data);
    bool OnFirePrimary(const ctlInputData& data);            // weapons
    bool OnFireSecondary(const ctlInputData& data);          // weapons
    bool OnAceKill(const ctlInputData& data);
    bool OnLookBack(const ctlInputData& data);
    bool OnFocusCamera(const ctlInputData& data);
    bool OnChangeView(const ctlInputData& data);
    bool OnWarspeed(const ctlInputData& data);               // flight
    bool OnLookToTarget(const ctlInputData& data);           // targets
    bool OnZoom(const ctlInputData& data);
    bool OnWingmenEngage(const ctlInputData& data);
    bool OnWingmenInterceptLeft(const ctlInputData& data);
    bool OnWingmenInterceptDown(const ctlInputData& data);
    bool OnWingmenInterceptRight(const ctlInputData& data);
    bool OnManoeuvreBreakLeft(const ctlInputData& data);     // manoeuvres
    bool OnManoeuvreBreakRight(const ctlInputData& data);    // manoeuvres
    bool OnManoeuvreRollLeft(const ctlInputData& data);      // manoeuvres
    bool OnManoeuvreRollRight(const ctlInputData& data);     // manoeuvres
    bool OnManoeuvreImmelmann(const ctlInputData& data);     // manoeuvres
    bool OnManoeuvreSplitS(const ctlInputData& data);        // manoeuvres
    bool OnCycleSecondaryWeapon(const ctlInputData& data);
    bool OnNextObjective(const ctlInputData& data);          // targets
    bool OnSpectatorPrev(const ctlInputData& data);
    bool OnSpectatorNext(const ctlInputData& data);
    bool OnToggleHud(const ctlInputData& data);

    // ---- Helpers the handler files share ----
    // The local player's aircraft, its Logic and Physics records; null when missing.
    static aiPlayerAircraftEntity* GetPlayer();
    static aiPlayerLogic* GetPlayerLogic();
    static aiPhysics* GetPlayerPhysics();
    // The axis gate: state 2, or state 1 and a change.
    bool PassesAxisGate(int32_t type, const ctlInputData& data) const;
    // Press sets the entry's hold time to 0, release to -1.
    void TrackHoldTime(int32_t type, const ctlInputData& data);
    bool IsViewLocked() const { return m_viewMode == aiPlayerView_FreeLook; }

    // ---- 1. Connections ----
    ctlInputConnection m_connections[aiPlayerInput_ConnectionCapacity];
    ctlInputConnectionSet m_connectionSet;
    aiPlayerInput* m_owner = this;
    int32_t m_connectionCount = 0;
    bool m_connected = false;
    // Set by a disconnection: the next connection takes the held axes once.
    bool m_reconnecting = false;

    // ---- 2. Next objective ----
    bool m_nextObjectiveHeld = false;
    float m_nextObjectiveHoldTime = 0.0f;

    // ---- 3. Look back ----
    float m_lookBackTime = 0.0f;
    bool m_lookBackHeld = false;
    bool m_lookBackActive = false;
    int32_t m_lookBackGuard = 0;

    // ---- 4. Flight demands ----
    float m_pitchDemand = 0.0f;
    float m_rollDemand = 0.0f;
    float m_cameraPitch = 0.0f;
    float m_cameraRoll = 0.0f;

    // ---- 5, 6. View ----
    int32_t m_viewMode = aiPlayerView_Normal;
    bool m_viewChangeRequested = false;

    // ---- 7. Ace kill ----
    bool m_aceKillHeld = false;
    float m_aceKillHoldTime = 0.0f;

    // ---- 8. Weapons and bombing ----
    bool m_warspeedRequested = false;
    bool m_primaryFireAllowed = true;
    bool m_bombingMode = false;
    bool m_bombingViewRequested = false;
    bool m_bombingViewActive = false;
    bool m_bombReleaseHeld = false;
    bool m_bombFollowActive = false;
    float m_bombReleaseTime = 0.0f;  // 0..0.5

    // ---- 9. Look to target ----
    bool m_lookToTargetHeld = false;
    float m_lookToTargetHoldTime = 0.0f;
    bool m_lockEngaged = false;
    uint8_t m_lookKind = 0;
    bool m_cameraSteer = false;

    // ---- 10. Ground state ----
    float m_airborneTime = 0.0f;
    bool m_hasBeenOnGround = false;
    float m_takeoffTargetSpeed = -1.0f;
    float m_minTakeoffSpeed = 0.0f;
    bool m_onGround = false;
    bool m_allowTakeoffSpeedInAir = false;

    // ---- 11. Sensitivity ----
    float m_sensitivity = 1.0f;
    float m_sensitivityMinusOne = 0.0f;
    float m_suspensionTime = -1.0f;
    float m_restoreSensitivity = 1.0f;

    // ---- 12. Spectating ----
    uint8_t m_spectatedPlayer = 16;
    bool m_spectating = false;

    // ---- 13. Assisted steering ----
    float m_aimOffsetX = 0.0f;
    float m_aimOffsetY = 0.0f;
    aiPIDController m_headingController;
    aiPIDController m_elevationController;

    // ---- 14. Pending target ----
    int32_t m_pendingTarget = -1;
    uint64_t m_pendingTargetStamp = 0;
    float m_attackerTimeout = 2.0f;

    // ---- 15. Control table ----
    Control m_controls[PlayerInputType_Count];

    // ---- 16. "PlayerControlData" as constant 63 (owned; null when the record is missing) ----
    dfStore* m_controlDataStore = nullptr;

    // The look-back view was entered from the cockpit view (it returns there).
    bool m_lookBackFromCockpit = false;

    // ---- 17. Scripted speed and attitude ----
    float m_fixedSpeed = -1.0f;
    float m_speedValue = 35.0f;
    bool m_flyStraightAndLevel = false;
};
