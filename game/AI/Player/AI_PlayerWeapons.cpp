/*
 * Turns the player's trigger input into the fire flags of the player's logic record, and moves a
 * bomber between the flight, bombing and bomb-follow views. Both fire handlers pass one shared
 * gate, and the secondary one then branches on the selected weapon's kind. For a bomber, holding
 * the secondary trigger raises a view request; UpdateBombing compares that request with the active
 * flags and the dominant camera and does the switching. The handlers also share m_bombingMode,
 * which turns the primary trigger into the bomb release, and m_bombReleaseHeld, which remembers
 * that press after the mode has ended.
 */
#include "AI/Player/AI_PlayerWeapons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/HUD/GFX_BombIndicators.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Maths/MA_Scalar.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Down means past half travel: a value of 0.6 is down, exactly 0.5 is not.
bool IsDown(const ctlInputData& data)
{
    return data.value > 0.5f;
}
// Any rise counts, however small, so this alone does not say that the trigger is down. Handlers
// add a test on the value where that matters.
bool IsPressed(const ctlInputData& data)
{
    return data.change > 0.0f;
}
bool IsReleased(const ctlInputData& data)
{
    return data.change < 0.0f;
}

// Without a manager no ace kill counts as running, so rockets, flares and bombs are not held back.
bool IsAceKillRunning()
{
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    return aceKill != nullptr && !aceKill->IsIdle();
}

// A missing game state counts as a local game, which leaves the bomb-follow view available to
// UpdateBombing.
bool IsNetworkGame()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsNetworkGame();
}

// Falls back to 0 without the indicator, so the minimum altitude becomes 0 and the camera blend
// takes no time.
float BombIndicatorFloat(int32_t index)
{
    const gfxHUDElement* indicator = gfxHUDManager_FindElement("BombIndicator");
    return indicator != nullptr ? indicator->GetFloat(index) : 0.0f;
}

// The blend time of 0 makes this an immediate change. The subject is an entity id, or -1 when
// UpdateBombing finds no player.
void CutTo(int32_t slot, int32_t subject)
{
    gfxCameraBlend view;
    view.subject = subject;
    gfxCamera_BlendToManipulator(slot, 0.0f, aiPlayerCamera_BlendMode, view);
}

// Shows exactly one of the two groups. UpdateBombing sets them directly when both have to be
// hidden for a followed bomb.
void ShowBombingHud(bool bombing)
{
    gfxHUDManager_SetGroupVisible(gfxHUDGroup_Bombing, bombing);
    gfxHUDManager_SetGroupVisible(gfxHUDGroup_Flight, !bombing);
}
} // namespace

float aiPlayerWeapons_AttitudeFactor(const maQuaternion& orientation, float limitDegrees)
{
    maVector3D up;
    maQuaternion_GetYAxis(&up, orientation);
    // For a unit quaternion up.y is the cosine of the tilt. Rounding can carry it just past 1,
    // where acos would return NaN, hence the clamp. A tilt of 22.5 degrees against a limit of 45
    // gives a factor of 0.5.
    const float angle = maRadiansToDegrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
    // The negated comparison catches a NaN limit as well as 0 and below. maFloatMax is far above
    // 1, so the attitude test fails without a division by zero.
    if (!(limitDegrees > 0.0f))
        return angle == 0.0f ? 0.0f : maFloatMax;
    return angle / limitDegrees;
}

// A NaN factor fails both comparisons, so an orientation that yields no valid angle does not pass.
bool aiPlayerWeapons_PassesAttitudeTest(const maQuaternion& orientation, float limitDegrees)
{
    const float factor = aiPlayerWeapons_AttitudeFactor(orientation, limitDegrees);
    return factor >= 0.0f && factor <= 1.0f;
}

wsWeaponGroup* aiPlayerWeapons_GetSecondaryGroup(const aiEntity& entity)
{
    return entity.GetSelectedWeaponGroup();
}

int32_t aiPlayerWeapons_GetSecondaryKind(const aiEntity& entity)
{
    const wsWeaponGroup* group = aiPlayerWeapons_GetSecondaryGroup(entity);
    return group != nullptr ? group->GetWeaponType() : -1;
}

// ---------------------------------------------------------------------------
// Fire handlers

void aiPlayerInput::SetFireAllowed(bool allowed)
{
    // Both flags are cleared whether firing is being allowed or stopped. Once it is stopped the
    // handlers return before they look at a release, so a flag left at 1 here would not be cleared
    // by letting go of the trigger.
    if (aiPlayerLogic* logic = GetPlayerLogic())
    {
        logic->firePrimary = 0;
        logic->fireSecondary = 0;
    }
    m_primaryFireAllowed = allowed;
}

namespace
{
// The gates both fire handlers share.
bool FireAllowed(const aiPlayerInput& input, int32_t type)
{
    // A closed gate drops the whole dispatch, releases included, and leaves the flags and hold
    // times as they were.
    if (!input.m_primaryFireAllowed || input.m_controls[type].state == aiPlayerControl_Disabled ||
        gfxCamera_IsSlewCameraActive() || input.m_viewMode != aiPlayerView_Normal)
        return false;
    // A missing player does not close the gate; each handler makes its own null checks for what it
    // needs afterwards.
    const aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    return player == nullptr || player->m_holdFire == 0;
}

float& HoldTime(aiPlayerInput& input, int32_t type)
{
    // The handlers write 0 when a press starts a hold and -1 when the trigger is released.
    return input.m_controls[type].holdTime;
}

// Guns (and the jazz gun) on the secondary trigger: fire from a press to a release.
void FireGun(aiPlayerInput& input, aiPlayerLogic& logic, const ctlInputData& data)
{
    if (input.m_viewMode == aiPlayerView_FreeLook)
        return;
    // Works on edges only: a dispatch with no change leaves the flag alone, so the guns keep
    // firing between press and release. The value tests ignore movement on the negative side, such
    // as a change from -1 to -0.5.
    if (IsPressed(data) && data.value > 0.0f)
        logic.fireSecondary = 1;
    else if (IsReleased(data) && data.value >= 0.0f)
        logic.fireSecondary = 0;
}

// One rocket per press: the flag stands for the pressing dispatch only.
void FireRocket(aiPlayerInput& input, aiPlayerLogic& logic, const ctlInputData& data)
{
    if (IsAceKillRunning() || input.m_viewMode == aiPlayerView_FreeLook)
        return;
    // Assigned on every dispatch that gets here, so the next one without a rise takes the flag
    // back to 0 even if the trigger is still held.
    logic.fireSecondary = IsPressed(data) && data.value > 0.0f ? 1 : 0;
}

// Flares while held, never together with the primary trigger.
void FireFlare(aiPlayerInput& input, aiPlayerLogic& logic, const ctlInputData& data)
{
    if (IsAceKillRunning() || aiPlayerInput::GetPlayerPhysics() == nullptr || logic.firePrimary != 0)
        return;
    if (IsDown(data))
    {
        logic.fireSecondary = 1;
        // Only a rise restarts the hold time; a steady hold must not reset it.
        if (IsPressed(data))
            HoldTime(input, PlayerInputType_FireSecondary) = 0.0f;
    }
    else if (IsReleased(data))
    {
        logic.fireSecondary = 0;
        HoldTime(input, PlayerInputType_FireSecondary) = -1.0f;
    }
}

// Bombs and torpedoes: a bomber asks for the bombing view, anything else drops while held.
void Bomb(aiPlayerInput& input, aiPlayerLogic& logic, const ctlInputData& data, bool torpedo)
{
    if (IsAceKillRunning() || input.m_viewMode == aiPlayerView_FreeLook)
        return;
    aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    const aiPhysics* physics = aiPlayerInput::GetPlayerPhysics();
    if (player == nullptr || physics == nullptr)
        return;
    const bool level =
        aiPlayerWeapons_PassesAttitudeTest(physics->m_trajectory.m_orientation, aiPlayerWeapons_BombingAngleLimit);

    // Anything but a bomber has no bombing view, so the trigger drives the fire flag directly,
    // subject to the attitude test.
    if (player->GetUnitType() != aiUnitType_Bomber)
    {
        if (IsDown(data) && level)
        {
            logic.fireSecondary = 1;
            if (IsPressed(data) && data.value > 0.0f)
                HoldTime(input, PlayerInputType_FireSecondary) = 0.0f;
        }
        else if (IsReleased(data) && data.value >= 0.0f)
        {
            // The release does not depend on the attitude, so a drop that began level can be ended
            // at any tilt.
            logic.fireSecondary = 0;
            HoldTime(input, PlayerInputType_FireSecondary) = -1.0f;
        }
        return;
    }

    // Letting go withdraws the request but leaves the camera alone. UpdateBombing sees the missing
    // request and calls LeaveBombingView, which needs m_bombingViewActive still set at that point.
    if (!IsDown(data))
    {
        if (input.m_bombingViewActive)
        {
            input.m_bombingMode = false;
            logic.fireSecondary = 0;
        }
        input.m_bombingViewRequested = false;
        logic.attitudeHold = 0;
        return;
    }
    // One request per hold: later dispatches of the same hold stop here and do not repeat the
    // altitude and attitude checks.
    if (input.m_bombingViewRequested || input.m_bombingViewActive)
        return;
    // Torpedoes skip the altitude check. With a minimum of 300, a bomb carrier at 250 is refused
    // and a torpedo carrier goes on.
    const float minimum = BombIndicatorFloat(aiBombIndicator_MinimumAltitude);
    if (!torpedo && player->GetHeightAboveTerrain() < minimum)
    {
        // Once per press, not while held.
        if (IsPressed(data) && data.value > 0.0f)
            if (gfxMessager* messager = dynamic_cast<gfxMessager*>(gfxHUDManager_FindElement("Messager")))
            {
                char text[128];
                std::snprintf(text, sizeof(text), aiPlayerWeapons_LowAltitudeMessage, double(minimum));
                messager->AddMessage(text, 1.0f, 0.5f, 0.133f, 0.6f);
            }
        return;
    }
    // Set before the attitude is judged, so it stays on while the bomber is still tilted too far.
    // With the limit of 45 degrees, a dispatch at 50 returns below without a request, and a later
    // one in the same hold at 40 gets through.
    logic.attitudeHold = 1;
    if (!level)
    {
        input.m_bombingViewRequested = false;
        return;
    }
    // The mode changes the primary trigger's role at once, while the camera and HUD wait for the
    // next UpdateBombing.
    input.m_bombingMode = true;
    input.m_bombingViewRequested = true;
    if (gfxHUDElement* indicator = gfxHUDManager_FindElement("BombIndicator"))
        indicator->RecomputeImpactPoint();
}
} // namespace

// Each press belongs either to the bomb release or to the guns. The result is false on every path,
// whether or not the input was used.
bool aiPlayerInput::OnFirePrimary(const ctlInputData& data)
{
    if (!FireAllowed(*this, PlayerInputType_FirePrimary))
        return false;
    aiPlayerLogic* logic = GetPlayerLogic();
    if (logic == nullptr)
        return false;
    if (m_bombingMode)
    {
        // The primary trigger releases the bombs.
        if (IsPressed(data) && data.value > 0.0f)
        {
            logic->fireSecondary = 1;
            // The primary trigger stands in for the secondary one here, so it is the secondary
            // hold time that restarts. m_bombReleaseTime restarts too, because UpdateBombing
            // measures the follow delay from this press.
            HoldTime(*this, PlayerInputType_FireSecondary) = 0.0f;
            m_bombReleaseHeld = true;
            m_bombReleaseTime = 0.0f;
        }
        else if (IsReleased(data) && data.value >= 0.0f)
        {
            logic->fireSecondary = 0;
            HoldTime(*this, PlayerInputType_FireSecondary) = -1.0f;
        }
    }
    else if (!m_bombReleaseHeld)
    {
        // Reached only when no bomb release is being held. UpdateBombing ends bombing mode when it
        // starts following a bomb, and without that condition the trigger still held from the
        // release would start firing the guns.
        if (IsDown(data))
        {
            logic->firePrimary = 1;
            if (IsPressed(data))
                HoldTime(*this, PlayerInputType_FirePrimary) = 0.0f;
        }
        else if (IsReleased(data))
        {
            logic->firePrimary = 0;
            HoldTime(*this, PlayerInputType_FirePrimary) = -1.0f;
        }
    }
    // Done after both branches, so a release ends the hold even if bombing mode was switched off
    // in the meantime.
    if (IsReleased(data))
        m_bombReleaseHeld = false;
    return false;
}

// Needs a player, a logic record and a selected weapon group; without any one of them nothing
// changes, the hold time included.
bool aiPlayerInput::OnFireSecondary(const ctlInputData& data)
{
    if (!FireAllowed(*this, PlayerInputType_FireSecondary))
        return false;
    const aiPlayerAircraftEntity* player = GetPlayer();
    aiPlayerLogic* logic = GetPlayerLogic();
    if (player == nullptr || logic == nullptr || aiPlayerWeapons_GetSecondaryGroup(*player) == nullptr)
        return false;
    const int32_t kind = aiPlayerWeapons_GetSecondaryKind(*player);
    switch (kind)
    {
    case wsWeaponType_MachineGun:
    case wsWeaponType_Cannon:
    case wsWeaponType_Jazz:
        FireGun(*this, *logic, data);
        break;
    case wsWeaponType_Rocket:
        FireRocket(*this, *logic, data);
        break;
    case wsWeaponType_Bomb:
        Bomb(*this, *logic, data, false);
        break;
    case wsWeaponType_Torpedo:
        Bomb(*this, *logic, data, true);
        break;
    case wsWeaponType_Flare:
        FireFlare(*this, *logic, data);
        break;
    case wsWeaponType_Count:
        // The unnamed kind past the table does nothing.
        break;
    default:
        crLog_Error("Unknown Weapon Type %d for player secondary\n", kind);
        break;
    }
    // Applies to every kind after its handler has run, so the hold time follows the trigger even
    // when the handler refused to fire.
    if (IsPressed(data))
        HoldTime(*this, PlayerInputType_FireSecondary) = 0.0f;
    else if (IsReleased(data))
        HoldTime(*this, PlayerInputType_FireSecondary) = -1.0f;
    return false;
}

// ---------------------------------------------------------------------------
// Bombing view

void aiPlayerInput::EnterBombingView()
{
    const float blend = BombIndicatorFloat(aiBombIndicator_BlendTime);
    gfxCameraBlend view;
    if (const aiPlayerAircraftEntity* player = GetPlayer())
        view.subject = player->GetId();
    gfxCamera_BlendToManipulator(gfxCamera_BombingManipulator, blend, aiPlayerCamera_BlendMode, view);
    gfxHUDElement* indicator = gfxHUDManager_FindElement("BombIndicator");
    // dynamic_cast gives null for a null indicator as well, so the second branch has to test the
    // pointer again. The level bombing indicator runs its own fade; other elements get their fade
    // state set directly.
    if (auto* level = dynamic_cast<gfxLevelBombingIndicator*>(indicator))
        level->StartFadeIn();
    else if (indicator != nullptr)
    {
        indicator->SetActive(true);
        indicator->SetFadeValue(0.0f);
        indicator->MarkChanged();
    }
    ShowBombingHud(true);
    // Set at once, not when the blend ends. UpdateBombing would otherwise enter again on each step
    // until the bombing camera dominates.
    m_bombingViewActive = true;
}

// Clears the request and the mode along with the active flag, so the next entry needs a new
// request from the secondary trigger.
void aiPlayerInput::LeaveBombingView()
{
    const float blend = BombIndicatorFloat(aiBombIndicator_BlendTime);
    if (aiPlayerAircraftEntity* player = GetPlayer())
        player->RestoreDefaultCamera(blend, aiPlayerCamera_BlendMode);
    gfxHUDElement* indicator = gfxHUDManager_FindElement("BombIndicator");
    if (auto* level = dynamic_cast<gfxLevelBombingIndicator*>(indicator))
        level->StartFadeOut();
    else if (indicator != nullptr)
    {
        indicator->SetActive(false);
        indicator->SetFadeValue(blend);
        indicator->MarkChanged();
    }
    // Only the flight group is switched here; the bombing group keeps its visibility while the
    // indicator is told to fade out or deactivate.
    gfxHUDManager_SetGroupVisible(gfxHUDGroup_Flight, true);
    m_bombingViewActive = false;
    m_bombingViewRequested = false;
    m_bombingMode = false;
}

// One step of the view switching. The dominant camera is read once at the top, so all the tests
// below judge the state from before this step's own changes.
void aiPlayerInput::UpdateBombing(float timeStep)
{
    // Runs on every step and stops at the delay; the press in OnFirePrimary sets it back to 0.
    // With steps of 0.125 the fourth step after a press reaches 0.5.
    m_bombReleaseTime = std::clamp(m_bombReleaseTime + timeStep, 0.0f, aiPlayerWeapons_BombFollowDelay);
    const int32_t current = gfxCamera_GetDominantManipulator();
    aiPlayerAircraftEntity* player = GetPlayer();
    const int32_t subject = player != nullptr ? player->GetId() : -1;

    // Following a bomb takes a release held for the full delay, a local game and a projectile to
    // follow. The last test keeps the cut from being repeated while the follow is already on.
    if (m_bombReleaseHeld && m_bombReleaseTime >= aiPlayerWeapons_BombFollowDelay && !IsNetworkGame() &&
        current != gfxCamera_BombFollowManipulator && gfxCamera_HasFollowBombProjectile() && !m_bombFollowActive)
    {
        CutTo(gfxCamera_BombFollowManipulator, subject);
        gfxHUDManager_SetGroupVisible(gfxHUDGroup_Bombing, false);
        gfxHUDManager_SetGroupVisible(gfxHUDGroup_Flight, false);
        // m_bombingViewRequested is left as it is on purpose: the way back reads it to choose
        // between the bombing and the flight view.
        m_bombingViewActive = false;
        m_bombingMode = false;
        m_bombFollowActive = true;
        return;
    }

    if (!m_bombFollowActive)
    {
        // Request and active flag must disagree before anything happens. A request withdrawn while
        // another camera still dominates is acted on only once the bombing camera does.
        if (m_bombingViewRequested && current != gfxCamera_BombingManipulator && !m_bombingViewActive)
            EnterBombingView();
        else if (!m_bombingViewRequested && current == gfxCamera_BombingManipulator && m_bombingViewActive)
            LeaveBombingView();
    }

    // Back from the followed bomb once the release is let go.
    if (current == gfxCamera_BombFollowManipulator && m_bombFollowActive && !m_bombReleaseHeld)
    {
        // Still requested means that the secondary trigger has not been let go, so the bombing
        // view returns without a blend.
        if (m_bombingViewRequested)
        {
            CutTo(gfxCamera_BombingManipulator, subject);
            ShowBombingHud(true);
            m_bombingViewActive = true;
        }
        else
        {
            if (player != nullptr)
                player->RestoreDefaultCamera(0.0f, aiPlayerCamera_BlendMode);
            ShowBombingHud(false);
        }
        gfxCamera_SetFollowBombProjectile(-1);
        m_bombFollowActive = false;
    }
}
