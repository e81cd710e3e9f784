/*
 * Turns the local player's "PlayerControl_" signals into state that the flight, camera, weapon and
 * network code can act on. Connecting binds a table of signals to handler methods; a handler
 * checks its gates (control table, view mode, running sequences, death) and then either acts at
 * once or leaves flags and timers in the shared members. Update runs once a frame after that: it
 * ages the timers, retires one-frame states, steps the special views and ends a suspension. Some
 * results are left for a caller to collect, such as the view change, which flips the mode
 * immediately but moves the camera only when the request is consumed. Input must be connected for
 * the handlers to run, and disconnecting also neutralises the aircraft's demands.
 */
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Wingmen/AI_Wingmen.h"

#include <algorithm>
#include <cstring>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_BattleCamera.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerControlData.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_RenderControl.h"
#include "StandardGame/SG_Cursor.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
// Indexed directly by PlayerInputType, so the order must follow the enum and a new control needs
// its name at the same position. An entry left out at the end would be a null pointer, which
// PlayerInputType_Find passes to strcmp.
const char* const k_typeNames[PlayerInputType_Count] = {
    "Pitch", "Roll", "Yaw", "Throttle", "FreeLookRotate", "FreeLookPitch", "FirePrimary", "FireSecondary",
    "AceKill", "LookBack", "FreeLook", "Zoom", "FocusCamera", "ChangeView", "Warspeed", "LookToTarget",
    "RespawnPlayer", "WingmenEngage", "WingmenInterceptLeft", "WingmenInterceptDown", "WingmenInterceptRight",
    "ManoeuvreBreakLeft", "ManoeuvreBreakRight", "ManoeuvreRollLeft", "ManoeuvreRollRight", "ManoeuvreImmelmann",
    "ManoeuvreSplitS", "CycleSecondaryWeapon", "SpectatorPrev", "SpectatorNext", "FreeLookZoom"};

// One row of the connection table. Its index is a signal index, not a PlayerInputType: row 6 is
// the free-look zoom, while control 6 is FirePrimary.
struct SignalEntry
{
    const char* name;
    ctlInputMethod method;
};

// Taking the handler as a template argument lets ctlInputMethodOf be evaluated at compile time, so
// handlers of this class all become one uniform ctlInputMethod value that fits in a table.
template <bool (aiPlayerInput::*Member)(const ctlInputData&)>
constexpr ctlInputMethod Method = ctlInputMethodOf<aiPlayerInput, Member>;

// Connection order; the first 31 connection records follow it.
const SignalEntry k_signals[aiPlayerInput_SignalCount] = {
    {"PlayerControl_Pitch", Method<&aiPlayerInput::OnPitch>},
    {"PlayerControl_Roll", Method<&aiPlayerInput::OnRoll>},
    {"PlayerControl_Yaw", Method<&aiPlayerInput::OnYaw>},
    {"PlayerControl_Throttle", Method<&aiPlayerInput::OnThrottle>},
    {"PlayerControl_FreeLookRotate", Method<&aiPlayerInput::OnFreeLookRotate>},
    {"PlayerControl_FreeLookPitch", Method<&aiPlayerInput::OnFreeLookPitch>},
    {"PlayerControl_FreeLookZoom", Method<&aiPlayerInput::OnFreeLookZoom>},
    {"PlayerControl_FirePrimary", Method<&aiPlayerInput::OnFirePrimary>},
    {"PlayerControl_FireSecondary", Method<&aiPlayerInput::OnFireSecondary>},
    {"PlayerControl_AceKill", Method<&aiPlayerInput::OnAceKill>},
    {"PlayerControl_LookBack", Method<&aiPlayerInput::OnLookBack>},
    {"PlayerControl_FocusCamera", Method<&aiPlayerInput::OnFocusCamera>},
    {"PlayerControl_ChangeView", Method<&aiPlayerInput::OnChangeView>},
    {"PlayerControl_Warspeed", Method<&aiPlayerInput::OnWarspeed>},
    {"PlayerControl_LookToTarget", Method<&aiPlayerInput::OnLookToTarget>},
    {"PlayerControl_Zoom", Method<&aiPlayerInput::OnZoom>},
    {"PlayerControl_WingmenEngage", Method<&aiPlayerInput::OnWingmenEngage>},
    {"PlayerControl_WingmenInterceptLeft", Method<&aiPlayerInput::OnWingmenInterceptLeft>},
    {"PlayerControl_WingmenInterceptDown", Method<&aiPlayerInput::OnWingmenInterceptDown>},
    {"PlayerControl_WingmenInterceptRight", Method<&aiPlayerInput::OnWingmenInterceptRight>},
    {"PlayerControl_Manoeuvre_BreakLeft", Method<&aiPlayerInput::OnManoeuvreBreakLeft>},
    {"PlayerControl_Manoeuvre_BreakRight", Method<&aiPlayerInput::OnManoeuvreBreakRight>},
    {"PlayerControl_Manoeuvre_RollLeft", Method<&aiPlayerInput::OnManoeuvreRollLeft>},
    {"PlayerControl_Manoeuvre_RollRight", Method<&aiPlayerInput::OnManoeuvreRollRight>},
    {"PlayerControl_Manoeuvre_Immelmann", Method<&aiPlayerInput::OnManoeuvreImmelmann>},
    {"PlayerControl_Manoeuvre_SplitS", Method<&aiPlayerInput::OnManoeuvreSplitS>},
    {"PlayerControl_CycleSecondaryWeapon", Method<&aiPlayerInput::OnCycleSecondaryWeapon>},
    {"PlayerControl_NextObjective", Method<&aiPlayerInput::OnNextObjective>},
    {"PlayerControl_Spectator_Prev", Method<&aiPlayerInput::OnSpectatorPrev>},
    {"PlayerControl_Spectator_Next", Method<&aiPlayerInput::OnSpectatorNext>},
    {"PlayerControl_ToggleHud", Method<&aiPlayerInput::OnToggleHud>},
};

// Marks "following nobody": one past the last valid player slot, so a plain comparison tells a
// real slot from none.
constexpr uint8_t k_noNetPlayer = uint8_t(aiNetwork_MaxPlayers);
constexpr float k_fullWeight = 1.0f;

// The game clock the pending target is stamped with (the network time runs in every game), in
// microseconds.
uint64_t PlayerInputClockNow()
{
    // Times at or below zero become 0, because converting a negative value to an unsigned integer
    // is undefined. The product is formed in double to keep the microseconds: 1.5 s gives 1500000.
    const float seconds = ngTimeManager::GetNetworkTime();
    return seconds > 0.0f ? uint64_t(double(seconds) * 1e6) : 0;
}

bool PlayerInputIsSlew()
{
    return gfxCamera_IsSlewCameraActive();
}

// A missing manager counts as idle, so the handlers that require idleness are not blocked when no
// ace kill system exists.
bool IsAceKillIdle()
{
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    return aceKill == nullptr || aceKill->IsIdle();
}

// A missing aircraft counts as not dying. Update then takes its living branch and drops the
// spectating flag.
bool IsPlayerDying()
{
    const aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    return player != nullptr && player->IsDeadOrDying();
}

bool InCockpitView()
{
    return gfxCamera_GetDominantManipulator() == gfxCamera_CockpitManipulator;
}

// Switches the camera with a blend argument of 0, following the player's aircraft, or subject -1
// when there is none. The look-back view uses it both to enter from and to return to the cockpit.
void CutTo(int32_t slot)
{
    gfxCameraBlend view;
    view.subject = aiPlayerInput::GetPlayer() != nullptr ? aiPlayerInput::GetPlayer()->GetId() : -1;
    gfxCamera_BlendToManipulator(slot, 0.0f, 6, view);
}

void SetFlightHud(bool visible)
{
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetGroupVisible(6, visible);
}

// The free-look camera, or the spectator camera while spectating.
gfxSteeredOrbitCameraManipulator* FreeLookCamera(bool spectating)
{
    return gfxCamera_GetSteeredOrbit(spectating);
}
} // namespace

// ---------------------------------------------------------------------------
// Names

const char* PlayerInputType_GetName(int32_t type)
{
    return type >= 0 && type < PlayerInputType_Count ? k_typeNames[type] : nullptr;
}

// Only the first underscore splits the text, so "Input_ChangeView" is searched as "ChangeView" and
// gives 13, while "A_B_Yaw" is searched as "B_Yaw" and gives -1. A null name is replaced first,
// since strchr needs a real string.
int32_t PlayerInputType_Find(const char* name)
{
    const char* text = name != nullptr ? name : "";
    if (const char* underscore = std::strchr(text, '_'))
        text = underscore + 1;
    for (int32_t type = 0; type < PlayerInputType_Count; ++type)
        if (std::strcmp(text, k_typeNames[type]) == 0)
            return type;
    return -1;
}

int32_t PlayerInputType_FromName(const char* name)
{
    const int32_t type = PlayerInputType_Find(name);
    // The message carries the name as the caller passed it, prefix included, which makes the
    // offending script text easier to find.
    if (type < 0)
        crDebug_FatalError("Unknown PlayerInputType '%s'.  Cannot proceed.\n", name != nullptr ? name : "");
    return type;
}

// Takes a row of the connection table, not a PlayerInputType, and gives null outside it.
const char* aiPlayerInput_GetSignalName(int32_t index)
{
    return index >= 0 && index < aiPlayerInput_SignalCount ? k_signals[index].name : nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle

aiPlayerInput::aiPlayerInput()
{
    // The controllers get their gains before any signal is connected, so no handler can run
    // against unset ones.
    aiPIDController_Init(m_headingController, 10.0f, 8.0f, 3.0f);
    aiPIDController_Init(m_elevationController, 9.0f, 2.0f, 3.0f);
    ConnectInput();

    // Without the record the store stays null, nothing is registered, and the attacker timeout
    // keeps its default of 2 seconds.
    if (const aiPlayerControlData* record = aiPlayerControlData_Find())
    {
        // Narrows the record to its aiPlayerControlValues part, so the size and the copy below
        // cover exactly those values and nothing else the record holds.
        const aiPlayerControlValues& values = *record;
        m_controlDataStore = new dfStore(1, sizeof(aiPlayerControlValues));
        std::memcpy(m_controlDataStore->GetObject(0), &values, sizeof(values));
        // Registration depends on the constants system being up; the destructor makes the same
        // test before it unregisters. The store is filled before this point, so a reader never
        // finds it blank.
        if (dfConstants_IsInitialised())
            dfConstants_RegisterLarge(aiPhysicsLargeConstant_PlayerControlData, m_controlDataStore);
        m_attackerTimeout = values.AttackerTimeout;
    }
    m_pendingTargetStamp = PlayerInputClockNow();
}

aiPlayerInput::~aiPlayerInput()
{
    if (m_controlDataStore != nullptr)
    {
        // The flight step must never read the freed copy.
        if (dfConstants_IsInitialised())
            dfConstants_UnregisterLarge(aiPhysicsLargeConstant_PlayerControlData, m_controlDataStore);
        delete m_controlDataStore;
        m_controlDataStore = nullptr;
    }
    DisconnectInput();
}

// Links each table row to the connection record of the same index. A record that is already linked
// keeps its link and only has its priority reset, so no signal is connected twice. With no input
// manager nothing is linked, yet the object still counts as connected, and DisconnectInput remains
// the way to undo it.
void aiPlayerInput::ConnectInput()
{
    if (m_connected)
    {
        crLog_Warning("aiPlayer Input is trying to connect input that is already connected, ignoring");
        return;
    }
    twInputManager* input = twInputManager::GetInstance();
    ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr;
    for (int32_t i = 0; i < aiPlayerInput_SignalCount; ++i)
    {
        ctlInputConnection& connection = m_connections[i];
        // A linked record has its priority changed through the setter; an unlinked one just has
        // the field written, ready for the Connect call below.
        if (connection.IsLinked())
            connection.SetPriority(0);
        else
            connection.priority = 0;
        if (signals != nullptr && !connection.IsLinked())
            signals->Connect(ctlSignalName_GetIndex(crString(k_signals[i].name)), this, k_signals[i].method, nullptr,
                             &connection);
    }
    m_connectionCount = aiPlayerInput_SignalCount;
    m_connected = true;
    // A stick or key held while the input was away (the plane select, the pause screen) changes
    // nothing the handlers see once back: each enabled control takes its next value as it is.
    if (m_reconnecting)
        for (Control& control : m_controls)
            if (control.state == aiPlayerControl_Enabled)
                control.state = aiPlayerControl_EnabledThisFrame;
    m_reconnecting = false;
    CentreCursor(true);
    // OnLookBack swallows its next two calls, counting this down to 0, so what arrives right after
    // connecting cannot open the look-back view.
    m_lookBackGuard = 2;
}

void aiPlayerInput::DisconnectInput()
{
    // Done before the connected test, so the demands and triggers are cleared even when the call
    // is then ignored. Once the handlers are detached nothing here would bring them back to zero,
    // and the aircraft would keep the last stick position.
    if (aiPlayerLogic* logic = GetPlayerLogic())
    {
        logic->pitch = 0.0f;
        logic->yaw = 0.0f;
        logic->roll = 0.0f;
        logic->firePrimary = 0;
        logic->fireSecondary = 0;
    }
    if (!m_connected)
    {
        crLog_Warning("aiPlayer Input is trying to disconnect input that is not connected, ignoring");
        return;
    }
    m_connectionSet.DisconnectAll();
    // Walks the count that ConnectInput stored, so the count may be zeroed only after the loop.
    for (int32_t i = 0; i < m_connectionCount; ++i)
        m_connections[i].Disconnect();
    m_connectionCount = 0;
    m_connected = false;
    m_reconnecting = true;
}

// Brings the controls to rest by feeding the handlers a made-up neutral event, so their own gates
// and side effects still apply. A disabled control, for example, is not forced through its
// handler.
void aiPlayerInput::ResetInputState()
{
    m_pitchDemand = 0.0f;
    m_rollDemand = 0.0f;
    m_cameraPitch = 0.0f;
    ctlInputData neutral;
    neutral.value = 0.0f;
    // A non-zero change is what gets a value of 0 through PassesAxisGate for a control in state 1;
    // with a change of 0 the axes would keep their old demands.
    neutral.change = -1.0f;
    neutral.controllerIndex = 0;
    OnAceKill(neutral);
    OnWarspeed(neutral);
    OnPitch(neutral);
    OnRoll(neutral);
    OnYaw(neutral);
    m_lookKind = 0;
    OnLookToTarget(neutral);
    OnFirePrimary(neutral);
    OnFireSecondary(neutral);
}

void aiPlayerInput::CentreCursor(bool centre)
{
    if (!centre)
        return;
    sgCursor_SetPendingPosition(int32_t(pmRenderControl_GetViewportWidth() / 2),
                                int32_t(pmRenderControl_GetViewportHeight() / 2));
}

// ---------------------------------------------------------------------------
// Control table

void aiPlayerInput::EnableControl(int32_t type, bool enable, bool force)
{
    if (aiCutsceneManager::IsAnyRunning() && !force)
        return;
    const int32_t state = enable ? aiPlayerControl_EnabledThisFrame : aiPlayerControl_Disabled;
    if (type >= 0 && type < PlayerInputType_Count)
    {
        // Switching a single control changes its state alone. The demands it last produced stay as
        // they are; only the "all" path below clears them.
        m_controls[type].state = state;
        return;
    }
    if (type != PlayerInputType_All)
        return;

    bool changed[PlayerInputType_Count];
    for (int32_t i = 0; i < PlayerInputType_Count; ++i)
    {
        // The comparison is with the exact new state, so a control in state 1 counts as changed
        // when all are enabled (1 against 2). Its demands are therefore cleared as well, not just
        // those of controls that were off.
        changed[i] = m_controls[i].state != state;
        m_controls[i].state = state;
    }
    aiPlayerLogic* logic = GetPlayerLogic();
    if (changed[PlayerInputType_Pitch])
    {
        m_pitchDemand = 0.0f;
        m_cameraPitch = 0.0f;
        if (logic != nullptr)
            logic->pitch = 0.0f;
    }
    if (changed[PlayerInputType_Roll])
    {
        m_rollDemand = 0.0f;
        if (logic != nullptr)
            logic->roll = 0.0f;
    }
    if (changed[PlayerInputType_Yaw])
    {
        m_cameraRoll = 0.0f;
        if (logic != nullptr)
            logic->yaw = 0.0f;
    }
    if (changed[PlayerInputType_Throttle] && logic != nullptr)
        logic->throttle = 0.0f;
    // Either fire control changing clears both triggers and the bombing flags, since the two are
    // treated as one group.
    if (changed[PlayerInputType_FirePrimary] || changed[PlayerInputType_FireSecondary])
    {
        if (logic != nullptr)
        {
            logic->firePrimary = 0;
            logic->fireSecondary = 0;
        }
        m_bombingMode = false;
        m_bombingViewRequested = false;
        m_bombingViewActive = false;
    }
}

// Gives seconds since the press, or -1 both for a control that is not held and for a number
// outside the table, so callers cannot tell those two apart.
float aiPlayerInput::GetControlHoldTime(int32_t type) const
{
    return type >= 0 && type < PlayerInputType_Count ? m_controls[type].holdTime : -1.0f;
}

bool aiPlayerInput::IsControlEnabled(int32_t type) const
{
    return type >= 0 && type < PlayerInputType_Count && m_controls[type].state != aiPlayerControl_Disabled;
}

void aiPlayerInput::SetControlSensitivity(float scale)
{
    // The range is 0.1 to 1, so a script can weaken the controls but not switch them off: 0.05
    // becomes 0.1 and 3 becomes 1. Full suppression is the job of SuspendControls.
    scale = std::clamp(scale, 0.1f, 1.0f);
    // During a suspension the live value must stay 0, so the new scale is parked and Update
    // installs it at the end.
    if (m_suspensionTime >= 0.0f)
        m_restoreSensitivity = scale;
    else
        m_sensitivity = scale;
    // Kept in step with m_sensitivity wherever that changes: 0.75 gives -0.25, and a suspended 0
    // gives -1.
    m_sensitivityMinusOne = m_sensitivity - 1.0f;
}

void aiPlayerInput::SuspendControls(float seconds)
{
    // A negative time means no suspension is running. Only then is the sensitivity saved; a second
    // call during a suspension would otherwise save the 0 and the controls would never recover.
    // The later call simply replaces the remaining time.
    if (m_suspensionTime < 0.0f)
    {
        m_restoreSensitivity = m_sensitivity;
        m_pitchDemand = 0.0f;
        m_rollDemand = 0.0f;
    }
    m_sensitivity = 0.0f;
    m_sensitivityMinusOne = -1.0f;
    m_suspensionTime = seconds;
}

void aiPlayerInput::SetPendingTarget(int32_t entityId)
{
    m_pendingTarget = entityId;
    m_pendingTargetStamp = PlayerInputClockNow();
}

int32_t aiPlayerInput::GetPendingTarget() const
{
    if (m_pendingTarget < 0)
        return -1;
    const uint64_t now = PlayerInputClockNow();
    // If the clock has not moved past the stamp the age is 0, as the unsigned difference would
    // wrap to a huge number. With the default timeout, a stamp of 10000000 read at 11500000 is 1.5
    // s old and the target is returned; at 12500000 it is 2.5 s and the result is -1.
    const double age = now > m_pendingTargetStamp ? double(now - m_pendingTargetStamp) * 1e-6 : 0.0;
    return age < double(m_attackerTimeout) ? m_pendingTarget : -1;
}

// Completes what OnChangeView began. The mode has already been flipped, so Normal here means the
// player has just left free look and FreeLook means they have just entered it. Returns true once
// per request, even when no aircraft exists to move the camera for.
bool aiPlayerInput::ConsumeViewChangeRequest()
{
    if (!m_viewChangeRequested)
        return false;
    m_viewChangeRequested = false;
    aiPlayerAircraftEntity* player = GetPlayer();
    if (m_viewMode == aiPlayerView_Normal)
    {
        if (player == nullptr)
            return true;
        // An aircraft on its alternate camera is put back with 0 instead of the usual 1 as the
        // first argument, and the flag is cleared before the call.
        if (player->m_alternateDefaultCamera != 0)
        {
            player->m_alternateDefaultCamera = 0;
            player->RestoreDefaultCamera(0.0f, 6);
        }
        else
            player->RestoreDefaultCamera(1.0f, 6);
        return true;
    }
    if (player != nullptr)
        player->m_alternateDefaultCamera = 0;
    gfxCameraBlend view;
    view.subject = player != nullptr ? player->GetId() : -1;
    gfxCamera_BlendToManipulator(gfxCamera_FreeLookManipulator, 1.0f, 6, view);
    return true;
}

int32_t aiPlayerInput::GetSpectatedAircraft() const
{
    if (!aiNetwork_IsNetworkGame() || !m_spectating || !(gfxCamera_GetManipulatorWeight(gfxCamera_SpectatorManipulator) > 0.0f))
        return -1;
    return aiNetwork_GetNetPlayerEntity(m_spectatedPlayer);
}

// ---------------------------------------------------------------------------
// Helpers

aiPlayerAircraftEntity* aiPlayerInput::GetPlayer()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const meGameState* state = meGameState::GetInstance();
    if (manager == nullptr || state == nullptr || state->GetPlayerEntityId() < 0)
        return nullptr;
    return dynamic_cast<aiPlayerAircraftEntity*>(manager->GetEntity(state->GetPlayerEntityId()));
}

aiPlayerLogic* aiPlayerInput::GetPlayerLogic()
{
    const aiPlayerAircraftEntity* player = GetPlayer();
    return player != nullptr ? aiPlayerLogic_OfRecord(aiEntity_GetLogicData(*player)) : nullptr;
}

aiPhysics* aiPlayerInput::GetPlayerPhysics()
{
    const aiPlayerAircraftEntity* player = GetPlayer();
    return player != nullptr ? static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*player)) : nullptr;
}

// For a stick resting at 0.8 the change is 0: state 1 refuses the event, as nothing is new, while
// state 2 accepts it once so a freshly enabled control starts from the real position. The type is
// not range-checked; callers pass enum values.
bool aiPlayerInput::PassesAxisGate(int32_t type, const ctlInputData& data) const
{
    const int32_t state = m_controls[type].state;
    return state == aiPlayerControl_EnabledThisFrame || (state == aiPlayerControl_Enabled && data.change != 0.0f);
}

// Only starts and stops the timer; Update does the counting for entries at 0 or above. Events that
// are neither a press nor a release leave it alone.
void aiPlayerInput::TrackHoldTime(int32_t type, const ctlInputData& data)
{
    if (data.IsPressed())
        m_controls[type].holdTime = 0.0f;
    else if (data.IsReleased())
        m_controls[type].holdTime = -1.0f;
}

// ---------------------------------------------------------------------------
// Per frame

namespace
{
// The look-back view: shown at least aiPlayerInput_LookBackMinTime, left once the button is up.
void UpdateLookBack(aiPlayerInput& input, float timeStep)
{
    if (!input.m_lookBackActive)
        return;
    // Clamping to the minimum makes the time land on it exactly, so the test below is sure to
    // pass. A tap released after 0.05 s still shows the view until 0.15 s; a longer hold leaves on
    // the first update after release.
    if (input.m_lookBackTime < aiPlayerInput_LookBackMinTime)
        input.m_lookBackTime = std::min(aiPlayerInput_LookBackMinTime, input.m_lookBackTime + timeStep);
    if (input.m_lookBackHeld || input.m_lookBackTime < aiPlayerInput_LookBackMinTime)
        return;
    input.m_lookBackActive = false;
    SetFlightHud(true);
    input.m_controls[PlayerInputType_LookBack].holdTime = -1.0f;
    // Entering from the cockpit cut to the chase camera, so only that case needs a cut back; other
    // views were never changed.
    if (input.m_lookBackFromCockpit)
        CutTo(gfxCamera_CockpitManipulator);
    input.m_lookBackFromCockpit = false;
}
} // namespace

void aiPlayerInput::Update(float timeStep)
{
    for (Control& control : m_controls)
    {
        if (control.holdTime >= 0.0f)
            control.holdTime += timeStep;
        // State 2 lasts until the next Update, which gives the handlers one round in which held
        // values pass the gate.
        if (control.state == aiPlayerControl_EnabledThisFrame)
            control.state = aiPlayerControl_Enabled;
    }
    if (m_aceKillHeld)
        m_aceKillHoldTime += timeStep;
    // Runs before the look-back step, which then sees an inactive view and does not cut the camera
    // during the sequence.
    if (aiEKZManager::IsAnyActive())
    {
        m_lookBackActive = false;
        m_lookBackHeld = false;
    }
    if (m_nextObjectiveHeld)
        m_nextObjectiveHoldTime += timeStep;
    UpdateTargetLook(timeStep);
    UpdateLookBack(*this, timeStep);
    UpdateBombing(timeStep);

    // Repeated on each frame of dying, so ResetOnDeath must tolerate being called again.
    // Spectating is possible only in this state: as soon as the player lives, the flag drops.
    if (IsPlayerDying())
        ResetOnDeath();
    else
        m_spectating = false;

    if (m_suspensionTime >= 0.0f)
    {
        m_suspensionTime -= timeStep;
        // With 0.5 s and steps of 0.2 s the time runs 0.3, 0.1, -0.1, so the third update restores
        // the sensitivity. The time is then set to exactly -1, the value for "not suspended".
        if (m_suspensionTime <= 0.0f)
        {
            m_sensitivity = m_restoreSensitivity;
            m_sensitivityMinusOne = m_sensitivity - 1.0f;
            m_suspensionTime = -1.0f;
        }
    }
    if (aiBattleCam* battleCam = aiBattleCam::GetInstance())
        battleCam->Update();
    UpdateAssistedSteering(timeStep);
}

void aiPlayerInput::ResetOnDeath()
{
    // Left only when entered, so that the death camera is not blended away every frame.
    if (m_bombingViewActive || m_bombingViewRequested || m_bombingMode)
        LeaveBombingView();
    // Tested before the flags are cleared below, so the target look is stopped on the first frame
    // of dying and not on later ones.
    if (m_lockEngaged || m_lookToTargetHeld || m_cameraSteer)
        StopTargetLook();
    m_cameraPitch = 0.0f;
    m_cameraRoll = 0.0f;
    m_lockEngaged = false;
    m_lookToTargetHeld = false;
    m_cameraSteer = false;
    if (aiNetwork_IsNetworkGame())
        if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
            if (gfxHUDElement* menu = hud->FindElement("DPadMenu"))
                menu->Hide();
    // Death ends free look, and this holds on each frame of it. Steering the spectator camera
    // therefore relies on m_spectating, not on the view mode.
    m_viewMode = aiPlayerView_Normal;
    if (aiPlayerAircraftEntity* player = GetPlayer())
        player->ClearCameraZoom();
}

// ---------------------------------------------------------------------------
// Spectating

void aiPlayerInput::SpectateEntity(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // A negative id is caught here and treated like an entity that does not exist.
    const aiEntity* aircraft = manager != nullptr && entityId >= 0 ? manager->GetEntity(entityId) : nullptr;
    if (aircraft == nullptr || !aiNetwork_IsNetworkGame())
        return;
    m_spectating = true;
    // A slot at or above aiNetwork_SlotCount means no network player owns the entity, so there is
    // nobody to record as followed.
    const uint8_t slot = aiNetwork_FindNetPlayerByEntity(entityId);
    if (slot >= aiNetwork_SlotCount)
        return;
    if (aircraft->IsDeadOrDying() || !aircraft->IsActive())
        return;
    m_spectatedPlayer = uint8_t(slot);
    gfxCamera_Update(0.0f);
    gfxCameraBlend view;
    view.subject = entityId;
    // The camera starts 15 up and 30 behind the aircraft, with +Y as up.
    view.point = maVector3D(0.0f, 15.0f, -30.0f);
    view.up = maVector3D(0.0f, 1.0f, 0.0f);
    view.factor = 1.0f;
    gfxCamera_BlendToManipulatorCustom(gfxCamera_SpectatorManipulator, view, 0.0f, 6);
    m_viewMode = aiPlayerView_FreeLook;
}

// Steps through the slots in one direction and follows the first living, active aircraft. Each
// slot is tried once, the current one last when the start is a valid slot, and nothing changes if
// none qualifies.
void aiPlayerInput::CycleSpectatedPlayer(int32_t step)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    int32_t candidate = m_spectatedPlayer;
    for (int32_t tries = 0; tries < aiNetwork_MaxPlayers; ++tries)
    {
        // Adding the slot count before the remainder keeps a backward step from going negative:
        // from slot 0 with step -1 the result is the last slot, not -1.
        candidate = (candidate + step + aiNetwork_MaxPlayers) % aiNetwork_MaxPlayers;
        const int32_t entityId = aiNetwork_GetNetPlayerEntity(uint32_t(candidate));
        const aiEntity* aircraft = manager != nullptr && entityId >= 0 ? manager->GetEntity(entityId) : nullptr;
        if (aircraft != nullptr && !aircraft->IsDeadOrDying() && aircraft->IsActive())
        {
            SpectateEntity(entityId);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Handlers: free look, ace kill, look back, views, zoom, wingmen, weapons cycling, spectating

namespace
{
// Shared by the three free-look axes; the member pointer picks which camera input receives the
// value. Events count only in free look or while spectating, and the latter flag also picks which
// of the two cameras is steered. Returns false even after storing the value.
bool FreeLookInput(aiPlayerInput& input, int32_t type, const ctlInputData& data,
                   float gfxSteeredOrbitCameraManipulator::*field)
{
    if ((!input.IsViewLocked() && !input.m_spectating) || !input.PassesAxisGate(type, data) || PlayerInputIsSlew())
        return false;
    if (gfxSteeredOrbitCameraManipulator* camera = FreeLookCamera(input.m_spectating))
        camera->*field = data.value;
    return false;
}
} // namespace

bool aiPlayerInput::OnFreeLookRotate(const ctlInputData& data)
{
    return FreeLookInput(*this, PlayerInputType_FreeLookRotate, data, &gfxSteeredOrbitCameraManipulator::yawInput);
}

bool aiPlayerInput::OnFreeLookPitch(const ctlInputData& data)
{
    return FreeLookInput(*this, PlayerInputType_FreeLookPitch, data, &gfxSteeredOrbitCameraManipulator::pitchInput);
}

bool aiPlayerInput::OnFreeLookZoom(const ctlInputData& data)
{
    return FreeLookInput(*this, PlayerInputType_FreeLookZoom, data, &gfxSteeredOrbitCameraManipulator::zoomInput);
}

bool aiPlayerInput::OnAceKill(const ctlInputData& data)
{
    // A blocked event is dropped whole, releases included, so m_aceKillHeld can outlast the
    // button. The release branch below allows for that.
    if (aiNetwork_IsNetworkGame() || m_lookToTargetHeld || m_bombingViewRequested || m_bombReleaseHeld ||
        aiEKZManager::IsAnyActive() || IsViewLocked() || m_lookBackActive)
        return false;
    aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    if (data.IsPressed())
    {
        if (aceKill != nullptr)
            aceKill->OnButtonDown();
        m_aceKillHeld = true;
        m_controls[PlayerInputType_AceKill].holdTime = 0.0f;
    }
    else if (data.IsReleased() || (!data.IsDown() && m_aceKillHeld))
    {
        if (aceKill != nullptr)
            aceKill->OnButtonUp();
        m_aceKillHoldTime = 0.0f;
        m_aceKillHeld = false;
        m_controls[PlayerInputType_AceKill].holdTime = -1.0f;
    }
    return false;
}

bool aiPlayerInput::OnLookBack(const ctlInputData& data)
{
    if (m_lookBackGuard > 0)
    {
        --m_lookBackGuard;
        return false;
    }
    if (!IsControlEnabled(PlayerInputType_LookBack) || aiEKZManager::IsAnyActive() || !IsAceKillIdle() || PlayerInputIsSlew() ||
        aiCutsceneManager::IsAnyRunning() || IsPlayerDying() || m_bombingViewRequested || m_bombReleaseHeld ||
        IsViewLocked() || m_lockEngaged || m_spectating)
    {
        // Only the held flag is dropped. A view already showing is left to UpdateLookBack, which
        // closes it once the minimum time has passed.
        m_lookBackHeld = false;
        return false;
    }
    m_lookBackHeld = data.IsDown();
    if (data.IsPressed())
    {
        m_lookBackTime = 0.0f;
        m_controls[PlayerInputType_LookBack].holdTime = 0.0f;
        SetFlightHud(false);
        m_lookBackActive = true;
        // Must be read before the cut, because afterwards the cockpit is no longer the dominant
        // camera and the way back would be lost.
        m_lookBackFromCockpit = InCockpitView();
        if (m_lookBackFromCockpit)
            CutTo(gfxCamera_ChaseManipulator);
        if (aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance())
            if (!aceKill->gaugeArmed)
                aceKill->SetGauge(0.0f);
    }
    return false;
}

bool aiPlayerInput::OnFocusCamera(const ctlInputData& data)
{
    // The battle camera takes this signal.
    aiBattleCam* battleCam = aiBattleCam::GetInstance();
    // Only edges matter: a rising value is passed on as a press, a falling one as a release, and a
    // steady one is ignored.
    if (battleCam == nullptr || data.change == 0.0f || !IsAceKillIdle() || PlayerInputIsSlew() || aiEKZManager::IsAnyActive())
        return false;
    battleCam->OnFocusCameraButton(data.change > 0.0f);
    return false;
}

bool aiPlayerInput::OnChangeView(const ctlInputData& data)
{
    const meGameState* state = meGameState::GetInstance();
    if ((state != nullptr && state->DemoMode) || !IsControlEnabled(PlayerInputType_ChangeView) || PlayerInputIsSlew() ||
        m_spectating)
        return false;
    // One of the two cameras must have full weight, so a press while they are still blending is
    // ignored and the view cannot flip halfway through.
    if (gfxCamera_GetManipulatorWeight(gfxCamera_ChaseManipulator) < k_fullWeight &&
        gfxCamera_GetManipulatorWeight(gfxCamera_FreeLookManipulator) < k_fullWeight)
        return false;
    // Follows the latest event, so an event other than a press withdraws a request that has not
    // yet been consumed.
    m_viewChangeRequested = data.IsPressed();
    TrackHoldTime(PlayerInputType_ChangeView, data);
    if (data.IsPressed())
    {
        if (m_viewMode == aiPlayerView_Normal)
        {
            // Must come before the mode changes: OnAceKill ignores events in free look, so
            // resetting afterwards would leave a held ace kill button held.
            ResetInputState();
            m_viewMode = aiPlayerView_FreeLook;
        }
        else
            m_viewMode = aiPlayerView_Normal;
    }
    return false;
}

bool aiPlayerInput::OnZoom(const ctlInputData& data)
{
    aiPlayerAircraftEntity* player = GetPlayer();
    // While blocked, the event is reported as unused; otherwise it counts as used even when there
    // is no aircraft or no edge to pass on.
    if (!IsControlEnabled(PlayerInputType_Zoom) || aiEKZManager::IsAnyActive() || !IsAceKillIdle() || PlayerInputIsSlew() ||
        aiCutsceneManager::IsAnyRunning() || (player != nullptr && player->IsDying()) || m_bombingViewRequested ||
        m_bombReleaseHeld || IsViewLocked())
        return false;
    if (player != nullptr && (data.IsPressed() || data.IsReleased()))
        player->OnZoomInput(data.IsPressed());
    return true;
}

// The four wingmen handlers differ only in the number they pass: 3 engage, 2 left, 1 down, 0
// right. They act on the press alone and report every event as used.
bool aiPlayerInput::OnWingmenEngage(const ctlInputData& data)
{
    if (data.IsPressed())
        aiWingmen_OnDPadPressed(3);
    return true;
}

bool aiPlayerInput::OnWingmenInterceptLeft(const ctlInputData& data)
{
    if (data.IsPressed())
        aiWingmen_OnDPadPressed(2);
    return true;
}

bool aiPlayerInput::OnWingmenInterceptDown(const ctlInputData& data)
{
    if (data.IsPressed())
        aiWingmen_OnDPadPressed(1);
    return true;
}

bool aiPlayerInput::OnWingmenInterceptRight(const ctlInputData& data)
{
    if (data.IsPressed())
        aiWingmen_OnDPadPressed(0);
    return true;
}

bool aiPlayerInput::OnCycleSecondaryWeapon(const ctlInputData& data)
{
    // The event is reported as used even when it is blocked, unlike in the view handlers above.
    if (m_bombReleaseHeld || aiEKZManager::IsAnyActive() || IsViewLocked() ||
        !IsControlEnabled(PlayerInputType_CycleSecondaryWeapon) || !data.IsPressed())
        return true;
    if (aiPlayerAircraftEntity* player = GetPlayer())
        player->SelectNextSecondaryWeapon(1);
    return true;
}

bool aiPlayerInput::OnSpectatorPrev(const ctlInputData& data)
{
    if (IsControlEnabled(PlayerInputType_SpectatorPrev) && data.IsPressed() && IsPlayerDying() &&
        aiNetwork_IsNetworkGame())
        CycleSpectatedPlayer(-1);
    return true;
}

bool aiPlayerInput::OnSpectatorNext(const ctlInputData& data)
{
    if (!IsControlEnabled(PlayerInputType_SpectatorNext) || !IsPlayerDying() || !aiNetwork_IsNetworkGame())
        return true;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const int32_t spectated = m_spectatedPlayer < k_noNetPlayer ? aiNetwork_GetNetPlayerEntity(m_spectatedPlayer) : -1;
    const aiEntity* aircraft = manager != nullptr && spectated >= 0 ? manager->GetEntity(spectated) : nullptr;
    // Besides a press, losing the followed aircraft (none chosen yet, gone, or dead) also moves
    // on, so any event of this signal can find the next one. OnSpectatorPrev has no such rule and
    // needs a press.
    if (data.IsPressed() || m_spectatedPlayer >= k_noNetPlayer || aircraft == nullptr || aircraft->IsDeadOrDying())
        CycleSpectatedPlayer(1);
    return true;
}

bool aiPlayerInput::OnToggleHud(const ctlInputData& data)
{
    if (!data.IsPressed() || aiNetwork_IsNetworkGame())
        return true;
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    if (hud == nullptr)
        return true;
    hud->SetActive(!hud->IsActive());
    // The state is read back from the HUD after the switch, so the game state records what the HUD
    // reports, not what was asked for.
    if (meGameState* state = meGameState::GetInstance())
        state->hudDisplayed = hud->IsActive();
    return true;
}
