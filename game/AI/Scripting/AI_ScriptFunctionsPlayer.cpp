// Player script functions: the local player's aircraft (targets, attack tokens, controls, speeds,
// take-off, the attack cone), the ace-kill mode's switch and speed matching; the ace-kill
// tutorial's presentation; the camera's field of view, clip planes and hand-held modes, and the
// full-screen depth of field and radial blur. Functions that act on the local player report on
// "script" and answer their default when there is none.

#include <cmath>

#include "AI/Sequences/AI_AceKillTutorialScripts.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityTypes.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI/Scripting/AI_ScriptFunctionsPlayer.h"
#include "AI/Player/AI_SpeedMatching.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Maths/MA_Quaternion.h"

namespace
{
// Gives scripts a hold on the local player's aircraft, its targets and the camera picture.
// Aircraft functions mostly start from LocalPlayer, LocalInput or LocalControls, which return null
// if there is nothing to act on, so that callers need just one pointer test. The two fixed-speed
// functions go by placement id through PlayerAircraftOf instead. Camera functions largely forward
// to the graphics calls, with depth of field and radial blur sharing one blur mode that SelectPass
// sets. The geometry of the attack cone sits apart from the entity lookups, in a function outside
// the unnamed namespace.
constexpr const char* kPlayerScriptChannel = "script";

// The local player's aircraft; null (reported for the function) without one.
aiPlayerAircraftEntity* LocalPlayer(const char* function)
{
    // The function name is passed in as text so that the report names the script call that failed,
    // not this helper.
    aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    if (player == nullptr)
        dsReportError(kPlayerScriptChannel, "%s - no local player aircraft\n", function);
    return player;
}

// The local player's input state; null (reported) without a local player that has one.
aiPlayerInput* LocalInput(const char* function)
{
    // A missing aircraft is reported by LocalPlayer and a missing input state here, so a failed
    // call leaves one report, not two.
    aiPlayerAircraftEntity* player = LocalPlayer(function);
    if (player != nullptr && player->m_input == nullptr)
        dsReportError(kPlayerScriptChannel, "%s - the local player has no input state\n", function);
    return player != nullptr ? player->m_input : nullptr;
}

aiPlayerFlightControls* LocalControls(const char* function)
{
    // Null can also mean that the aircraft has no controls data, and that case is not reported
    // here. The static_cast is unchecked; it relies on a player aircraft carrying
    // aiPlayerFlightControls as its controls data.
    aiPlayerAircraftEntity* player = LocalPlayer(function);
    return player != nullptr ? static_cast<aiPlayerFlightControls*>(aiEntity_GetControlsData(*player)) : nullptr;
}

// A script's control name; an unknown one is reported on the script channel for the function
// and answers -1 (the caller changes nothing).
int32_t ControlOf(const char* name, const char* function)
{
    // A negative type means the name is unknown, and callers test for that before they fetch the
    // input state. The report cuts the name at 80 characters and prints a null one as empty text.
    const int32_t type = PlayerInputType_Find(name);
    if (type < 0)
        dsReportError("script", "%s(\"%.80s\") - Unknown PlayerInputType\n", function, name != nullptr ? name : "");
    return type;
}

// The player's aircraft that the placement names (the local or a peer's); null when the entity
// is missing or of another type.
aiPlayerAircraftEntity* PlayerAircraftOf(int32_t placementId)
{
    // The type tag is tested before the dynamic_cast, and a missing entity stops at the first
    // test. Nothing is reported here; the callers do that with their own wording.
    aiEntity* entity = aiScript_FindEntity(placementId);
    return entity != nullptr && entity->type == aiEntityType_PlayerAircraft
               ? dynamic_cast<aiPlayerAircraftEntity*>(entity)
               : nullptr;
}

// ---- Player aircraft ----

bool IsWarspeeding()
{
    // Any value other than exactly 0 counts as warspeeding, however small. Without a local player
    // or controls the answer is false.
    const aiPlayerFlightControls* controls = LocalControls("Player_IsWarspeeding()");
    return controls != nullptr && controls->m_controls.m_warspeed != 0.0f;
}

bool TriggerHitEffect(float strength)
{
    // Sets off the screen flash only; no damage is dealt and no aircraft is needed, so the answer
    // is true in every case.
    gfxFullScreenEffects_SetDamageFlash(strength);
    return true;
}

bool SetActiveTarget(int32_t placementId)
{
    // The value -1 means "no target" and is handled before the entity lookup, so it is not
    // reported as an invalid id. Clearing answers true even without a selector, as there is then
    // nothing to clear.
    aiPlayerTargetSelector* selector = aiPlayerTargets_GetLocal();
    if (placementId == -1)
    {
        if (selector != nullptr)
            selector->ClearTarget();
        return true;
    }
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr || selector == nullptr)
    {
        dsReportError(kPlayerScriptChannel,
                      "Player_SetActiveAirTarget(%d) - invalid target for player, or target manager not present.\n",
                      placementId);
        return false;
    }
    // The selector works with runtime entity ids and may still refuse; its answer is passed to the
    // script.
    return selector->SelectTarget(entity->GetId());
}

bool SetFriendlyTarget(int32_t placementId)
{
    aiPlayerTargetSelector* selector = aiPlayerTargets_GetLocal();
    // As in SetActiveTarget, -1 clears and succeeds without a selector. Here the clearing goes
    // through the same setter, so with a selector present the script gets that setter's own answer
    // and not a fixed true.
    if (placementId == -1)
        return selector == nullptr || selector->SetFriendlyTarget(-1);
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr || selector == nullptr)
    {
        dsReportError(kPlayerScriptChannel,
                      "Player_SetFriendlyTarget(%d) - invalid target for player, or target manager not present.\n",
                      placementId);
        return false;
    }
    return selector->SetFriendlyTarget(entity->GetId());
}

bool GetAttackTokenForTarget(int32_t placementId)
{
    // The target is checked before the player, so if both are missing just the target is reported.
    const aiEntity* target = aiScript_FindEntityOrReport(
        placementId, "Player_GetAttackTokenForTarget(%d) - invalid target for player\n", placementId);
    if (target == nullptr)
        return false;
    const aiPlayerAircraftEntity* player = LocalPlayer("Player_GetAttackTokenForTarget()");
    if (player == nullptr)
        return false;
    // The outcome of the request is not looked at. True therefore means that target and player
    // were found, not that a token was granted; it is also returned when there is no token system.
    if (aiTokenSystem* tokens = aiTokenSystem::GetInstance())
        tokens->RequestToken(player->GetId(), target->GetId(), aiTokenType_Attack);
    return true;
}

bool ReleaseAllAttackTokens()
{
    // Tokens are released by the player's entity id. The answer is true even without a local
    // player, though that case is reported.
    if (const aiPlayerAircraftEntity* player = LocalPlayer("Player_ReleaseAllAttackTokens()"))
        aiTokenSystem_ReleaseAllTokens(player->GetId());
    return true;
}

void EnableControls(bool enable)
{
    // One call with the PlayerInputType_All value covers the controls together;
    // EnableSingleControl below makes the same call for one named control.
    if (aiPlayerInput* input = LocalInput("Player_EnableControls()"))
        input->EnableControl(PlayerInputType_All, enable, false);
}

void EnableSingleControl(const char* name, bool enable)
{
    // The name is resolved before the input state is fetched, so an unknown name is reported alone
    // and changes nothing.
    const int32_t type = ControlOf(name, "Player_EnableSingleControl");
    if (type < 0)
        return;
    if (aiPlayerInput* input = LocalInput("Player_EnableSingleControl()"))
        input->EnableControl(type, enable, false);
}

float GetControlHoldTime(const char* name)
{
    // An unknown name or a missing input state answers 0, the same as a control that is not being
    // held.
    const int32_t type = ControlOf(name, "Player_GetControlHoldTime");
    if (type < 0)
        return 0.0f;
    const aiPlayerInput* input = LocalInput("Player_GetControlHoldTime()");
    return input != nullptr ? input->GetControlHoldTime(type) : 0.0f;
}

void ClearControls()
{
    // Zeroes pitch, roll and yaw as they stand now. Other control values, such as m_warspeed, are
    // left alone, and input is not disabled, so new input can set the three again.
    if (aiPlayerFlightControls* controls = LocalControls("Player_ClearControls()"))
    {
        controls->m_controls.pitch = 0.0f;
        controls->m_controls.roll = 0.0f;
        controls->m_controls.yaw = 0.0f;
    }
}

void FlyStraightAndLevelOut(bool on)
{
    aiPlayerAircraftEntity* player = LocalPlayer("Player_FlyStraightAndLevelOut()");
    // Tests the input pointer directly and not through LocalInput, so a player without input state
    // is passed over without a report. A dead or dying player is passed over as well, for
    // switching off as much as for switching on.
    if (player != nullptr && player->m_input != nullptr && !player->IsDeadOrDying())
        player->m_input->SetFlyStraightAndLevel(on);
}

void ForceToFollowEntity(int32_t placementId, float strength, float threshold)
{
    aiPlayerAircraftEntity* player = LocalPlayer("Player_ForceToFollowEntity()");
    if (player == nullptr)
        return;
    // A strength of zero or less ends the forced follow: the entity is set to -1 with both numbers
    // at 0. This comes before the entity lookup, so a script can release the player without naming
    // an entity that still exists.
    if (strength <= 0.0f)
    {
        player->SetForcedFollow(-1, 0.0f, 0.0f);
        return;
    }
    // The strength is shown as a whole number in the report, so 0.75 prints as 0. The value
    // applied below keeps its fraction.
    const aiEntity* entity = aiScript_FindEntityOrReport(
        placementId, "Player_ForceToFollowEntity(%d, %d) - entity not found\n", placementId, int32_t(strength));
    if (entity != nullptr)
        player->SetForcedFollow(entity->GetId(), strength, threshold);
}

void SetFixedSpeed(int32_t placementId, float speed)
{
    // Acts on the aircraft that the placement names, which need not be the local player's. A
    // missing entity, another type and an aircraft without input state share one report.
    aiPlayerAircraftEntity* player = PlayerAircraftOf(placementId);
    if (player == nullptr || player->m_input == nullptr)
    {
        dsReportError(kPlayerScriptChannel, "Player_SetFixedSpeed(%d, %.1f) - Entity %d doesn't exist or is not of player type\n",
                      placementId, double(speed), placementId);
        return;
    }
    player->m_input->SetFixedSpeed(speed);
}

void ClearFixedSpeed(int32_t placementId)
{
    // The counterpart of SetFixedSpeed, with the same lookup and the same conditions; it must be
    // given the same placement id to release the aircraft that was fixed.
    aiPlayerAircraftEntity* player = PlayerAircraftOf(placementId);
    if (player == nullptr || player->m_input == nullptr)
    {
        dsReportError(kPlayerScriptChannel, "Player_ClearFixedSpeed(%d) - Entity %d doesn't exist or is not of player type\n",
                      placementId, placementId);
        return;
    }
    player->m_input->ClearFixedSpeed();
}

void SetMaxSpeed(float)
{
    // The argument has no name because it is not used; the call changes nothing. It stays
    // registered, so a script that calls it gets this report and not an error for an unknown
    // function.
    dsReportError(kPlayerScriptChannel, "aiPlayerAircraftEntity::SetMaxSpeed() has no effect with AI-style player physics\n");
}

void SetTakeoffTargetSpeed(int32_t, float speed)
{
    // The first argument is a placeholder that scripts still have to pass. Whatever id it holds,
    // the local player is the one affected; the same goes for the next three functions.
    if (aiPlayerInput* input = LocalInput("Player_SetTakeoffTargetSpeed()"))
        input->SetTakeoffTargetSpeed(speed);
}

void SetMinTakeoffSpeed(int32_t, float speed)
{
    // Forwards the speed without comparing it with the take-off target speed, so a script has to
    // keep the two consistent.
    if (aiPlayerInput* input = LocalInput("Player_SetMinTakeoffSpeed()"))
        input->SetMinTakeoffSpeed(speed);
}

void DisableTaxiingSnapToGround(int32_t, bool disable)
{
    if (aiPlayerAircraftEntity* player = LocalPlayer("Player_DisableTaxiingSnapToGround()"))
        player->m_taxiingSnapDisabled = disable ? 1 : 0;
}

void AllowSetSpeedInAir(int32_t, bool allow)
{
    // Sets a permission only; no speed is changed by this call.
    if (aiPlayerInput* input = LocalInput("Player_AllowSetSpeedInAir()"))
        input->AllowSetSpeedInAir(allow);
}

bool WithinAttackCone(int32_t placementId, float angle, float range)
{
    // Gathers what aiScript_WithinAttackCone needs: the entity, the local player, then the physics
    // data of both. A failure at any step answers false, which a script cannot tell from "outside
    // the cone" except by the report.
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kPlayerScriptChannel, "Player_WithinAttackCone(%d) - Invalid id.", placementId);
        return false;
    }
    const aiPlayerAircraftEntity* player = LocalPlayer("Player_WithinAttackCone()");
    if (player == nullptr)
        return false;
    const auto* playerPhysics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*player));
    const auto* entityPhysics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity));
    if (playerPhysics == nullptr || entityPhysics == nullptr)
    {
        dsReportError(kPlayerScriptChannel, "Player_WithinAttackCone(%d) - Failed to get physics components", placementId);
        return false;
    }
    // Positions and orientation are taken from the physics trajectories. The player supplies the
    // orientation, so the cone turns with the player and not with the entity.
    return aiScript_WithinAttackCone(playerPhysics->m_trajectory.m_position, playerPhysics->m_trajectory.m_orientation,
                                     entityPhysics->m_trajectory.m_position, angle, range);
}

void EnableAceKill(bool enable)
{
    // Without a manager the request is dropped and not remembered, so a manager created later does
    // not pick it up.
    if (aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance())
        manager->enabled = enable;
}

void SetSpeedMatchingStrength(float strength) { aiSpeedMatching_SetStrength(strength); }

// ---- Camera and camera effects ----

void SetFovOverTime(float start, float target, float time, int32_t blend)
{
    gfxCamera_BlendFieldOfView(start, target, time, blend);
}

// The level's stage takes the clip planes (the camera follows it the next frame); without a level
// environment the camera takes them at once.
void SetNearClip(float distance)
{
    // The camera call takes both planes at once, so the far plane is read back and passed along
    // unchanged. With a far plane of 5000, SetNearClip(2) ends as (2, 5000).
    if (!gfxEnvironmentHandOver::SetNearClip(distance))
        gfxCamera_SetClipPlanes(distance, gfxCutsceneCamera_GetState().farPlane);
}
void SetFarClip(float distance)
{
    // The mirror of SetNearClip: here the near plane is read back and kept.
    if (!gfxEnvironmentHandOver::SetFarClip(distance))
        gfxCamera_SetClipPlanes(gfxCutsceneCamera_GetState().nearPlane, distance);
}
void ShowSpeedLines(bool show) { gfxFullScreenEffects_SetSpeedLines(show); }

void SetHandyCamMode(const char* mode) { gfxCamera_SetHandyCamMode(mode); }

void PopHandyCamMode() { gfxCamera_PopHandyCamMode(); }

// Selecting the depth-of-field or radial-blur pass switches the ace-kill red mist off; the
// default pass lets it show again.
void SelectPass(int32_t mode)
{
    // There is one blur mode for the whole screen, so choosing depth of field replaces radial blur
    // and the other way round.
    gfxFullScreenEffects_SetBlurMode(mode);
    gfxFullScreenAKZ_SetEnabled(mode == gfxBlurMode_None);
}

// This and the next two functions turn a distance, a position text or a placement id into one
// focus type. The setters and the timed moves below use the same three, so a kind of focus behaves
// alike in both.
gfxDepthOfFieldFocus DepthFocus(float depth) { return gfxDepthOfFieldFocus::FixedDistance(depth); }

gfxDepthOfFieldFocus PositionFocus(const char* position)
{
    return gfxDepthOfFieldFocus::Position(aiScript_ParsePosition(position, maVector3D(0.0f, 0.0f, 0.0f)));
}

// An entity the placement does not name focuses on no entity (-1).
gfxDepthOfFieldFocus TargetFocus(int32_t placementId)
{
    // The entity id is looked up once, at the time of the call. An unresolved placement is not
    // reported here and does not stop the caller: the focus is still set, on -1.
    const aiEntity* entity = aiScript_FindEntity(placementId);
    return gfxDepthOfFieldFocus::EntityFocus(entity != nullptr ? entity->GetId() : -1);
}

// Switching off selects the default mode whatever was active, so a call with false also ends a
// running radial blur.
void SetDepthOfFieldActive(bool active) { SelectPass(active ? gfxBlurMode_DepthOfField : gfxBlurMode_None); }

// Sets the parameters but does not select the pass, so by itself it does not turn the effect on;
// SetDepthOfFieldActive does that. The same is true of the position, target and timed variants.
void SetDofWithDepth(float depth, float a, float b) { gfxFullScreenEffects_SetDepthOfFieldFocus(DepthFocus(depth), a, b); }

void SetDofWithPosition(const char* position, float a, float b)
{
    gfxFullScreenEffects_SetDepthOfFieldFocus(PositionFocus(position), a, b);
}

void SetDofWithTarget(int32_t placementId, float a, float b)
{
    gfxFullScreenEffects_SetDepthOfFieldFocus(TargetFocus(placementId), a, b);
}

void StartDofToDepth(float depth, float a, float b, float time)
{
    // The timed form of SetDofWithDepth, with the same focus and numbers plus the duration.
    gfxFullScreenEffects_StartDepthOfFieldMove(DepthFocus(depth), a, b, time);
}

void StartDofToPosition(const char* position, float a, float b, float time)
{
    gfxFullScreenEffects_StartDepthOfFieldMove(PositionFocus(position), a, b, time);
}

void StartDofToTarget(int32_t placementId, float a, float b, float time)
{
    gfxFullScreenEffects_StartDepthOfFieldMove(TargetFocus(placementId), a, b, time);
}

// Resets the depth-of-field parameters over the given time. The blur mode is not changed here, so
// the pass stays selected until a script switches it off.
void RestoreDepthOfFieldOverTime(float time) { gfxFullScreenEffects_ResetDepthOfField(time); }

// Uses the same mode as SetDepthOfFieldActive, so false ends whichever of the two effects is
// active.
void SetRadialBlurActive(bool active) { SelectPass(active ? gfxBlurMode_RadialBlur : gfxBlurMode_None); }
void SetRadialBlur(float a, float b, float c, float d, float e) { gfxFullScreenEffects_SetRadialBlur(a, b, c, d, e); }

void StartRadialBlurInterpolation(float a, float b, float c)
{
    // Starts the interpolation and then selects the pass, so no separate SetRadialBlurActive(true)
    // is needed. The depth-of-field moves above differ in this.
    gfxFullScreenEffects_StartRadialBlurInterpolation(a, b, c);
    SelectPass(gfxBlurMode_RadialBlur);
}

// ---- Ace-kill presentation (the tutorial operations) ----

void AceKillSetCameraPosAKActive(int32_t) { aiAceKillTutorial_SetCameraPosAKActive(); }

// Tags the rows below with the player family and keeps them short.
constexpr aiScriptFamily P = aiScriptFamily_Player;
// The quoted names are what scripts call, and several differ from the C++ names, for instance
// SetDofWithDepth is "SetDepthOfFieldParametersWithDepth". Most tutorial rows point straight at
// functions declared in another header; AceKill_SetCameraPosAKActive goes through a wrapper here
// that takes an integer and drops it.
constexpr aiScriptFunctionEntry kPlayerFamily[] = {
    aiScriptEntry<&IsWarspeeding>("Player_IsWarspeeding", P),
    aiScriptEntry<&TriggerHitEffect>("Player_TriggerHitEffect", P),
    aiScriptEntry<&SetActiveTarget>("Player_SetActiveTarget", P),
    aiScriptEntry<&SetFriendlyTarget>("Player_SetFriendlyTarget", P),
    aiScriptEntry<&GetAttackTokenForTarget>("Player_GetAttackTokenForTarget", P),
    aiScriptEntry<&ReleaseAllAttackTokens>("Player_ReleaseAllAttackTokens", P),
    aiScriptEntry<&EnableControls>("Player_EnableControls", P),
    aiScriptEntry<&EnableSingleControl>("Player_EnableSingleControl", P),
    aiScriptEntry<&GetControlHoldTime>("Player_GetControlHoldTime", P),
    aiScriptEntry<&ClearControls>("Player_ClearControls", P),
    aiScriptEntry<&FlyStraightAndLevelOut>("Player_FlyStraightAndLevelOut", P),
    aiScriptEntry<&ForceToFollowEntity>("Player_ForceToFollowEntity", P),
    aiScriptEntry<&SetFixedSpeed>("Player_SetFixedSpeed", P),
    aiScriptEntry<&ClearFixedSpeed>("Player_ClearFixedSpeed", P),
    aiScriptEntry<&SetMaxSpeed>("Player_SetMaxSpeed", P),
    aiScriptEntry<&SetTakeoffTargetSpeed>("Player_SetTakeoffTargetSpeed", P),
    aiScriptEntry<&SetMinTakeoffSpeed>("Player_SetMinTakeoffSpeed", P),
    aiScriptEntry<&DisableTaxiingSnapToGround>("Player_DisableTaxiingSnapToGround", P),
    aiScriptEntry<&AllowSetSpeedInAir>("Player_AllowSetSpeedInAir", P),
    aiScriptEntry<&WithinAttackCone>("Player_WithinAttackCone", P),
    aiScriptEntry<&EnableAceKill>("Player_EnableAceKill", P),
    aiScriptEntry<&SetSpeedMatchingStrength>("SetSpeedMatchingStrength", P),

    aiScriptEntry<&aiAceKillTutorial_EnableTutorialMode>("AceKill_EnableTutorialMode", P),
    aiScriptEntry<&aiAceKillTutorial_StartDOFInterpolation>("AceKill_StartDOFInterpolation", P),
    aiScriptEntry<&aiAceKillTutorial_ResetDOFInterpolation>("AceKill_ResetDOFInterpolation", P),
    aiScriptEntry<&aiAceKillTutorial_SetFOVOverTimeForCharging>("AceKill_SetFOVOverTimeForCharging", P),
    aiScriptEntry<&AceKillSetCameraPosAKActive>("AceKill_SetCameraPosAKActive", P),
    aiScriptEntry<&aiAceKillTutorial_DisableWidescreenBars>("AceKill_DisableWidescreenBars", P),
    aiScriptEntry<&aiAceKillTutorial_SetVignettingCharging>("AceKill_SetVignettingCharging", P),
    aiScriptEntry<&aiAceKillTutorial_SetVignettingAKActive>("AceKill_SetVignettingAKActive", P),
    aiScriptEntry<&aiAceKillTutorial_ResetVignetting>("AceKill_ResetVignetting", P),
    aiScriptEntry<&aiAceKillTutorial_SetRedMistOpacityAKActive>("AceKill_SetRedMistOpacityAKActive", P),
    aiScriptEntry<&aiAceKillTutorial_ResetRedMistOpacity>("AceKill_ResetRedMistOpacity", P),
    aiScriptEntry<&aiAceKillTutorial_SlowDownTime>("AceKill_SlowDownTime", P),
    aiScriptEntry<&aiAceKillTutorial_ResetTime>("AceKill_ResetTime", P),
    aiScriptEntry<&aiAceKillTutorial_ForceEnableAKCrosshair>("AceKill_ForceEnableAKCrosshair", P),
    aiScriptEntry<&aiAceKillTutorial_StartChargingTutorialAKGauge>("AceKill_StartChargingTutorialAKGauge", P),
    aiScriptEntry<&aiAceKillTutorial_StartDrainingTutorialAKGauge>("AceKill_StartDrainingTutorialAKGauge", P),
    aiScriptEntry<&aiAceKillTutorial_PlayEnteringSound>("AceKill_PlayEnteringSound", P),
    aiScriptEntry<&aiAceKillTutorial_PlaySuccessSound>("AceKill_PlaySuccessSound", P),
    aiScriptEntry<&aiAceKillTutorial_StateChangedEventsEnabled>("AceKill_StateChangedEventsEnabled", P),
    aiScriptEntry<&aiAceKillTutorial_EnableSwayingForEntity>("AceKill_EnableSwayingForEntity", P),
    aiScriptEntry<&aiAceKillTutorial_ForceEnd>("AceKill_ForceEnd", P),

    // GetCameraPosition, GetCameraForward, GetCameraUp and DetatchCameraFromRoll are registered
    // with the cutscene functions.
    aiScriptEntry<&SetFovOverTime>("SetFOVOverTime", P),
    aiScriptEntry<&SetNearClip>("SetNearClip", P),
    aiScriptEntry<&SetFarClip>("SetFarClip", P),
    aiScriptEntry<&ShowSpeedLines>("ShowSpeedLines", P),
    aiScriptEntry<&SetHandyCamMode>("Camera_SetHandyCamMode", P),
    aiScriptEntry<&PopHandyCamMode>("Camera_PopHandyCamMode", P),
    aiScriptEntry<&SetDepthOfFieldActive>("SetDepthOfFieldActive", P),
    aiScriptEntry<&SetDofWithDepth>("SetDepthOfFieldParametersWithDepth", P),
    aiScriptEntry<&SetDofWithPosition>("SetDepthOfFieldParametersWithPosition", P),
    aiScriptEntry<&SetDofWithTarget>("SetDepthOfFieldParametersWithTarget", P),
    aiScriptEntry<&StartDofToDepth>("StartDepthOfFieldInterpolationToDepth", P),
    aiScriptEntry<&StartDofToPosition>("StartDepthOfFieldInterpolationToPosition", P),
    aiScriptEntry<&StartDofToTarget>("StartDepthOfFieldInterpolationToTarget", P),
    aiScriptEntry<&RestoreDepthOfFieldOverTime>("RestoreDepthOfFieldOverTime", P),
    aiScriptEntry<&SetRadialBlurActive>("SetRadialBlurActive", P),
    aiScriptEntry<&SetRadialBlur>("SetRadialBlur", P),
    aiScriptEntry<&StartRadialBlurInterpolation>("StartRadialBlurInterpolation", P),
};
} // namespace

// Holds the pure geometry, with no lookups or reports, and lies outside the unnamed namespace so
// that other code can call it. The angle is in radians, as std::cos takes it, and is measured from
// the axis to the edge of the cone, not across its full width.
bool aiScript_WithinAttackCone(const maVector3D& playerPosition, const maQuaternion& playerOrientation,
                               const maVector3D& entityPosition, float angle, float range)
{
    // From the entity to the player, not the reverse.
    const maVector3D toPlayer(playerPosition.x - entityPosition.x, playerPosition.y - entityPosition.y,
                              playerPosition.z - entityPosition.z);
    const float length = std::sqrt(toPlayer.x * toPlayer.x + toPlayer.y * toPlayer.y + toPlayer.z * toPlayer.z);
    // The range itself is outside: with a range of 100, a distance of 100 fails and 99.9 passes.
    // Written as a negated "less than", the test also turns away a NaN distance.
    if (!(length < range))
        return false;
    // At the same position there is no direction and the division below would be by zero, so the
    // cosine is taken as 0. An angle of 0.5 then gives 0 > 0.88, false, while 2.0 gives 0 > -0.42,
    // true.
    if (length <= 0.0f)
        return 0.0f > std::cos(angle);
    maVector3D forward;
    // The player's forward direction is the Z axis of the orientation.
    maQuaternion_GetZAxis(&forward, playerOrientation);
    // Dividing by the distance leaves the cosine of the angle between the two directions, provided
    // the forward axis has length 1. With forward (0, 0, 1), the player at the origin and the
    // entity at (-3, 0, -4), toPlayer is (3, 0, 4), the length 5 and the result 0.8.
    const float dot = (forward.x * toPlayer.x + forward.y * toPlayer.y + forward.z * toPlayer.z) / length;
    // A larger cosine means a smaller angle, hence the "greater than". A result of 0.8 is inside
    // for an angle of 0.7 (cosine about 0.76) and outside for 0.6 (about 0.83).
    return dot > std::cos(angle);
}

// Views the constexpr table above, which lasts as long as the program; the span carries the row
// count, so added rows need no change here.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetPlayerFamily() { return kPlayerFamily; }
