/*
 * Turns the next-objective and look-to-target controls into calls on the local player's target
 * selector and on the camera. The two input handlers tell short presses from long ones, while
 * UpdateTargetLook takes the time step, advances the selector and, once a look press outlasts the
 * tap time, blends to the target camera and keeps it aimed. StopTargetLook ends that view. The
 * look functions share the held, engaged and steering flags, so a change to one of them affects
 * the others.
 */
#include "AI/Player/AI_PlayerTargets.h"

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_EntitySettings.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkQueries.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"

namespace
{
// Null when there is no local player aircraft, so callers test the result before use.
aiPlayerTargetSelector* Selector()
{
    return aiPlayerTargets_GetLocal();
}

bool IsCameraActive(int32_t slot)
{
    return gfxCamera_GetDominantManipulator() == slot;
}

// The camera's subject (the player's aircraft) and target.
void Aim(int32_t slot, int32_t subject, int32_t target)
{
    // The turret and look-to-target cameras hold their subject and target separately, so only the
    // pair belonging to the slot is written.
    if (slot == gfxCamera_TurretManipulator)
    {
        gfxCamera_SetTurretEntity(subject);
        gfxCamera_SetTurretTrackedTarget(target);
        return;
    }
    gfxCamera_SetLookToTargetEntity(subject);
    gfxCamera_SetLookToTargetPrimaryTarget(target);
}

// The bomber turret view: the local player's limited flight of a network game.
bool UsesTurretCamera(const aiPlayerAircraftEntity* player)
{
    return player != nullptr && aiNetwork_IsWarSpeedLimited();
}
} // namespace

// Acts once per press: a hold longer than ObjectiveHoldTime picks the nearest entity, a shorter
// one acts on release. In a network game both work on enemies instead of objectives.
bool aiPlayerInput::OnNextObjective(const ctlInputData& data)
{
    if (IsViewLocked())
        return true;
    if (data.IsPressed())
    {
        m_nextObjectiveHeld = true;
        m_nextObjectiveHoldTime = 0.0f;
        return true;
    }
    aiPlayerTargetSelector* targets = Selector();
    const bool network = aiNetwork_IsNetworkGame();
    const float holdTime = targets != nullptr ? targets->GetSettings().ObjectiveHoldTime
                                              : aiPlayerTargets_DefaultCycling().ObjectiveHoldTime;
    // Clearing the held flag here keeps later calls, and the release that ends this press, from
    // picking a second target.
    if (m_nextObjectiveHeld && m_nextObjectiveHoldTime > holdTime)
    {
        // A long press: the nearest objective, once.
        if (targets != nullptr)
            targets->CycleTarget(!network, false, true, m_lookBackActive);
        m_nextObjectiveHeld = false;
        return true;
    }
    if (data.IsReleased() && m_nextObjectiveHeld)
    {
        if (targets != nullptr)
        {
            if (!network)
                targets->CycleTarget(true, false, false, m_lookBackActive);
            else if (GetPendingTarget() != -1)
                targets->SelectTarget(GetPendingTarget());
            else
            {
                // Without a pending target the press steps through the enemies.
                targets->CycleTarget(false, false, false, m_lookBackActive);
                m_pendingTarget = -1;
            }
        }
        m_nextObjectiveHeld = false;
    }
    return true;
}

bool aiPlayerInput::OnLookToTarget(const ctlInputData& data)
{
    // Cleared ahead of the checks below, so it is reset even when the look itself is blocked.
    m_lookKind = 0;
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    if (!IsControlEnabled(PlayerInputType_LookToTarget) || gfxCamera_IsSlewCameraActive() || IsViewLocked() ||
        (aceKill != nullptr && !aceKill->IsIdle()) || m_aceKillHeld)
        return true;
    Control& entry = m_controls[PlayerInputType_LookToTarget];
    // Comparing the button with the held flag finds the moment of change, so a button that stays
    // down does not restart the timing.
    if (data.IsDown() && !m_lookToTargetHeld)
    {
        m_lockEngaged = false;
        m_cameraSteer = false;
        m_lookToTargetHeld = true;
        entry.holdTime = 0.0f;
        m_lookToTargetHoldTime = 0.0f;
    }
    else if (!data.IsDown() && m_lookToTargetHeld)
    {
        m_lookToTargetHeld = false;
        m_lockEngaged = false;
        m_cameraSteer = false;
        entry.holdTime = -1.0f;
        // UpdateTargetLook stops counting once the tap time is reached, so a smaller value means a
        // tap. With 0.2 s, a press of 0.1 s cycles to the next enemy, while one of 0.3 s has gone
        // on to the camera look and changes no target.
        if (m_lookToTargetHoldTime < aiPlayerTargets_GetHooks().lookToTargetTapTime)
            if (aiPlayerTargetSelector* targets = Selector())
                targets->CycleTarget(false, false, false, m_lookBackActive);
        m_lookToTargetHoldTime = 0.0f;
    }
    return true;
}

void aiPlayerInput::UpdateTargetLook(float timeStep)
{
    aiPlayerTargetSelector* targets = Selector();
    // Runs whether or not the look is held, because targets and threats must age all the time; it
    // also comes before the target is read below, so a target that just died is already gone.
    if (targets != nullptr)
        targets->Update(timeStep, m_lookBackActive);
    if (!m_lookToTargetHeld)
        return;

    const aiPlayerTargetHooks& hooks = aiPlayerTargets_GetHooks();
    if (m_lookToTargetHoldTime < hooks.lookToTargetTapTime)
    {
        m_lookToTargetHoldTime += timeStep;
        return;
    }
    // The look waits until the aircraft has some airborne time, with the press still held.
    if (!(m_airborneTime > 0.0f))
        return;
    aiPlayerAircraftEntity* player = GetPlayer();
    const bool turret = UsesTurretCamera(player);
    const int32_t slot = turret ? gfxCamera_TurretManipulator : gfxCamera_LookToTargetManipulator;
    const int32_t target = targets != nullptr ? targets->GetCurrentTargetId() : -1;

    // The bombing view takes precedence. StopTargetLook clears the held flag too, so the look has
    // to begin again through OnLookToTarget.
    if (m_bombingViewRequested)
    {
        StopTargetLook();
        return;
    }
    // Also entered when another camera has replaced this one during the look, which blends back to
    // it.
    if (!m_lockEngaged || !IsCameraActive(slot))
    {
        gfxCameraBlend view;
        view.subject = player != nullptr ? player->GetId() : -1;
        view.secondSubject = target;
        Aim(slot, view.subject, target);
        if (!turret)
        {
            // The look camera needs a target. The press stays held, so the test repeats each step
            // and the look starts as soon as a target turns up; the turret view starts even
            // without one.
            if (target == -1)
                return;
            gfxCamera_BlendToManipulator(slot, hooks.lookToTargetBlendTime, 4, view);
            m_cameraSteer = false;
        }
        else
        {
            gfxCamera_BlendToManipulator(slot, aiPlayerTargets_TurretBlendTime, 6, view);
            m_cameraSteer = true;
        }
        m_lockEngaged = true;
        // Ends the look-back view, so target cycling aims by the crosshair again.
        m_lookBackActive = false;
        return;
    }
    // Engaged: the look ends when its target has gone; the turret follows the current target.
    if (!turret && target == -1)
    {
        StopTargetLook();
        return;
    }
    if (turret)
        Aim(slot, player != nullptr ? player->GetId() : -1, target);
    // Steering is on only after a turret blend, so the look camera passes no input.
    if (m_cameraSteer)
        gfxCamera_SetTurretInput(m_cameraPitch, m_cameraRoll);
}

void aiPlayerInput::StopTargetLook()
{
    if (aiPlayerAircraftEntity* player = GetPlayer())
    {
        // Only a target camera is left; if some other view is in control, it is not disturbed.
        if (IsCameraActive(gfxCamera_LookToTargetManipulator))
            player->RestoreDefaultCamera(aiPlayerTargets_LookReturnTime, 4);
        else if (IsCameraActive(gfxCamera_TurretManipulator))
            gfxCamera_LeaveTurretCameraAtOnce();
    }
    // The turret keeps its angles; only the steering stops.
    gfxCamera_SetTurretInput(0.0f, 0.0f);
    // Cleared even without a player. With the held flag gone, the later release of the button is
    // not taken for a tap and cycles no target.
    m_lockEngaged = false;
    m_lookToTargetHeld = false;
    m_cameraSteer = false;
}
