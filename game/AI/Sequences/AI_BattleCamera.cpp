/*
 * Runs a five-state cycle around one enemy, m_target: an offer opens a short window, a button
 * press enters the slowed battle view, the view blends back, an exclusion period deals out free
 * shots, and the state returns to None. Update gathers the world into a frame and Step advances
 * the current state with it. The states share m_timer, which is refilled with a new duration on
 * each offer, on entry and on leaving. Control samples taken before and during the shot become
 * m_reaction, and that sets how many free shots the exclusion period plans.
 */
#include "AI/Sequences/AI_BattleCamera.h"

#include <algorithm>
#include <cmath>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/HUD/GFX_FocusCameraIcons.h"
#include "Maths/MA_Quaternion.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
// A millionth, not zero. StepReturning adds it to (1 - w) x 0.999999, so the world scale climbs
// from this value to 1 without a jump at either end.
constexpr float k_frozenScale = 0.000001f;
constexpr float k_iconFadeTime = 0.1f;
constexpr float k_blurFallRate = 0.4f;
constexpr float k_focusRangeFactor = 2.5f;

// A null entity gives a null result, so callers test only the returned pointer.
const aiPhysics* PhysicsOf(const aiEntity* entity)
{
    return entity != nullptr ? static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity)) : nullptr;
}

void SetTimeScales(float world, float player)
{
    if (coTimeManager* clock = coTimeManager::GetInstance())
    {
        clock->SetRequestedScale(coTimeScale_World, world);
        clock->SetRequestedScale(coTimeScale_Player, player);
    }
}

void SetPlayerTimeScale(float player)
{
    if (coTimeManager* clock = coTimeManager::GetInstance())
        clock->SetRequestedScale(coTimeScale_Player, player);
}

// The step before any scale is applied; the clock's default step stands in when there is no clock.
float UnscaledStep()
{
    const coTimeManager* clock = coTimeManager::GetInstance();
    return clock != nullptr ? clock->GetTimeStep() : coTimeManager::DefaultTimeStep;
}

// True with the probability: false for 0 or less, true for 1 or more, else a draw of the calling
// thread's generator below it.
bool RandomChance(float probability)
{
    if (probability <= 0.0f)
        return false;
    if (probability >= 1.0f)
        return true;
    utlRandom* generator = utlRandom_GetCurrent();
    // Without a generator the answer is false, so a caller just tries again on its next step.
    return generator != nullptr && utlRandom_Float(generator) < probability;
}

float Distance(const maVector3D& a, const maVector3D& b)
{
    const float x = b.x - a.x;
    const float y = b.y - a.y;
    const float z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}
} // namespace

bool aiBattleCam::IsEnabled() const
{
    return Enabled || aiNetwork_IsNetworkGame();
}

int32_t aiBattleCam::GetTargetId() const
{
    return m_target != nullptr ? m_target->GetId() : -1;
}

void aiBattleCam::ReadControls(float controls[3]) const
{
    const aiPlayerLogic* logic = aiPlayerInput::GetPlayerLogic();
    controls[0] = logic != nullptr ? logic->pitch : 0.0f;
    controls[1] = logic != nullptr ? logic->yaw : 0.0f;
    controls[2] = logic != nullptr ? logic->roll : 0.0f;
}

// Only None and Available accept an offer; in the other states it is ignored, so a running shot
// keeps its target. The entity is held as a plain pointer and used in later steps, so it has to
// stay alive until the state returns to None.
void aiBattleCam::OfferBattleCam(aiEntity* entity)
{
    if (!IsEnabled())
        return;
    if (m_state == aiBattleCamState_None)
    {
        if (gfxFocusCameraIcons* icons = gfxFocusCameraIcons_Find())
            icons->FadeIn(k_iconFadeTime);
        m_timer = AvailabilityDuration;
        m_target = entity;
        m_state = aiBattleCamState_Available;
        float controls[3];
        ReadControls(controls);
        // Starting the rings at the current demands keeps samples of an earlier offer out of the
        // average, even if the button is pressed on the next frame.
        for (int32_t i = 0; i < 3; ++i)
            m_before[i].Fill(controls[i]);
        // The controller rumble of an offer belongs to the player's feedback effects.
    }
    else if (m_state == aiBattleCamState_Available)
    {
        // A repeated offer restarts the window and may change the enemy, but leaves the control
        // samples and the icons as they are.
        m_timer = AvailabilityDuration;
        m_target = entity;
    }
}

// Leaving takes a release and then a second press. The release sets m_leaveRequested; without that
// flag, a repeated press call while the button is still held would end the view just entered.
void aiBattleCam::OnFocusCameraButton(bool pressed)
{
    if (!pressed)
    {
        if (m_state == aiBattleCamState_Active)
            m_leaveRequested = true;
        return;
    }
    if (m_state == aiBattleCamState_Available)
        EnterBattleCam();
    else if (m_state == aiBattleCamState_Active && m_leaveRequested)
        LeaveBattleCam();
}

// Does not check the state itself: the button handler calls it only in Available, when m_target
// has been set by an offer.
void aiBattleCam::EnterBattleCam()
{
    gfxCamera_SetBattleCameraSubject(GetTargetId());
    gfxCameraBlend view;
    view.subject = GetTargetId();
    gfxCamera_BlendToManipulator(gfxCamera_BattleManipulator, InitialTransitionDuration, 6, view);
    SetTimeScales(k_frozenScale, k_frozenScale);
    if (gfxFocusCameraIcons* icons = gfxFocusCameraIcons_Find())
        icons->Reset();
    m_timer = MaxTimeInBattleCam;
    m_blurStrength = MaxBlurStrength;
    m_state = aiBattleCamState_Active;
    m_leaveRequested = false;
    // Taken before StepActive starts turning the target. The order is w, x, y, z; a target without
    // physics data leaves the earlier values in place.
    if (const aiPhysics* physics = PhysicsOf(m_target))
    {
        const maQuaternion& q = physics->m_trajectory.m_orientation;
        m_entryOrientation[0] = q.w;
        m_entryOrientation[1] = q.x;
        m_entryOrientation[2] = q.y;
        m_entryOrientation[3] = q.z;
    }
    m_targetFocused = false;
    // The reaction stays 0 from here until StepReturning has finished and computes the new one.
    m_reaction = 0.0f;
    m_plannedShots = 0;
    m_hitsOnTarget = 0;
    m_shotsTaken = 0;
    float controls[3];
    ReadControls(controls);
    for (int32_t i = 0; i < 3; ++i)
        m_during[i].Fill(controls[i]);
}

// Acts only in Active, so a second call cannot restart the return blend or the timer.
void aiBattleCam::LeaveBattleCam()
{
    if (m_state != aiBattleCamState_Active)
        return;
    if (aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer())
        player->RestoreDefaultCamera(ReturnTransitionDuration, 3);
    else
        gfxCamera_BlendToManipulator(gfxCamera_PlayerManipulator, ReturnTransitionDuration, 3);
    // StepReturning does not count this timer down, so the exclusion period gets its full length
    // after the view is back: by default 5 seconds.
    m_timer = ExcludeNextBattleCamDuration;
    m_state = aiBattleCamState_Returning;
}

void aiBattleCam::Update()
{
    aiBattleCamFrame frame;
    const coTimeManager* clock = coTimeManager::GetInstance();
    // Uses the simulation scale, not the world and player scales that this camera itself lowers.
    frame.step = UnscaledStep() * (clock != nullptr ? clock->GetCurrentScale(coTimeScale_Simulation) : 1.0f);
    ReadControls(frame.controls);
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    frame.aceKillInZone = aceKill != nullptr && aceKill->state == 2;
    frame.cameraWeight = gfxCamera_GetManipulatorWeight(gfxCamera_BattleManipulator);
    const aiPhysics* player = PhysicsOf(aiPlayerInput::GetPlayer());
    const aiPhysics* target = PhysicsOf(m_target);
    // The distance is 0 when either side has no physics data.
    frame.targetDistance = player != nullptr && target != nullptr
                               ? Distance(player->m_trajectory.m_position, target->m_trajectory.m_position)
                               : 0.0f;
    // Comes before the flight scales are set, so GetReturnFade sees the state in which this step
    // ends.
    Step(frame);
    // The player's flight step reads the return fade as its position scale.
    aiPlayerSupport_SetFlightTimeScales(1.0f, GetReturnFade());
}

void aiBattleCam::Step(const aiBattleCamFrame& frame)
{
    // The ace-kill zone ends the battle camera at once, the view as it is.
    if (frame.aceKillInZone && m_state != aiBattleCamState_None)
    {
        m_state = aiBattleCamState_None;
        m_target = nullptr;
        return;
    }
    switch (m_state)
    {
    case aiBattleCamState_Active: StepActive(frame); break;
    case aiBattleCamState_Returning: StepReturning(frame); break;
    case aiBattleCamState_Available:
        m_timer -= frame.step;
        // These rings are fed only in this state, so on entry they hold the last demands before
        // the button press.
        for (int32_t i = 0; i < 3; ++i)
            m_before[i].Push(frame.controls[i]);
        if (m_timer < 0.0f)
        {
            if (gfxFocusCameraIcons* icons = gfxFocusCameraIcons_Find())
                icons->FadeOut(k_iconFadeTime);
            m_state = aiBattleCamState_None;
            m_target = nullptr;
        }
        break;
    case aiBattleCamState_Exclusion: StepExclusion(frame); break;
    default: break;
    }
}

void aiBattleCam::StepActive(const aiBattleCamFrame& frame)
{
    const float d = frame.targetDistance;
    const float w = frame.cameraWeight;
    // While the view blends in, focus travels with it: at w = 0.5 and d = 400 the focus distance
    // is 200, the range 1000 and the last argument 2.
    if (w < 1.0f)
    {
        // Focus on the point w of the way from the player to the target.
        gfxFullScreenEffects_SetDepthOfFieldFocus(gfxDepthOfFieldFocus::FixedDistance(w * d), k_focusRangeFactor * d,
                                                  4.0f * w);
        for (int32_t i = 0; i < 3; ++i)
            m_during[i].Push(frame.controls[i]);
    }
    else
    {
        // With the default strength of 0.35 the blur is gone after 0.875 seconds.
        m_blurStrength = std::max(m_blurStrength - frame.step * k_blurFallRate, 0.0f);
        // The flag lets the focus move start once; starting it on each step would keep restarting
        // it.
        if (!m_targetFocused)
        {
            gfxFullScreenEffects_StartDepthOfFieldMove(gfxDepthOfFieldFocus::Entity(GetTargetId(), 0.0f),
                                                       k_focusRangeFactor * d, 4.0f, 0.1f);
            m_targetFocused = true;
        }
    }
    TurnTargetToPlayer();
    m_timer -= frame.step;
    // For the last quarter second the player's clock already runs at half speed while the world
    // stays nearly frozen, which leads into the 0.6 where StepReturning begins.
    if (m_timer < 0.25f)
        SetPlayerTimeScale(0.5f);
    if (m_timer < 0.0f)
    {
        // This changes the state and refills the timer, so the focus move back to the player is
        // started once here.
        LeaveBattleCam();
        const aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
        gfxFullScreenEffects_StartDepthOfFieldMove(gfxDepthOfFieldFocus::Entity(player != nullptr ? player->GetId() : -1, 0.0f),
                                                   k_focusRangeFactor * d, 1.0f, 0.5f * ReturnTransitionDuration);
    }
    gfxFullScreenEffects_ApplyDepthOfField(frame.step);
}

void aiBattleCam::StepReturning(const aiBattleCamFrame& frame)
{
    const float w = frame.cameraWeight;
    if (w > 0.0f)
    {
        // At w = 1 the world runs at 0.000001 and the player at 0.6; at w = 0.5 they run at about
        // 0.5 and 0.8. Both reach 1 as w falls to 0.
        SetTimeScales((1.0f - w) * 0.999999f + k_frozenScale, (1.0f - w) * 0.39999998f + 0.6f);
        gfxFullScreenEffects_ApplyDepthOfField(frame.step);
        for (int32_t i = 0; i < 3; ++i)
            m_during[i].Push(frame.controls[i]);
        return;
    }
    // The last blended step still had some weight, so the scales are set to exactly 1 here.
    SetTimeScales(1.0f, 1.0f);
    m_state = aiBattleCamState_Exclusion;
    // Computed after the last sample has been pushed, and before the planned shots, which depend
    // on it.
    m_reaction = ComputeReaction();
    m_plannedShots = PlannedShotsForReaction(m_reaction);
    gfxFullScreenEffects_ResetDepthOfField(0.0f);
}

void aiBattleCam::StepExclusion(const aiBattleCamFrame& frame)
{
    m_timer -= frame.step;
    if (m_timer < 0.0f)
    {
        m_state = aiBattleCamState_None;
        m_target = nullptr;
        return;
    }
    // Hits the enemy lands by itself count against the plan: 10 planned, 3 free shots taken and 2
    // hits leave 5 missing.
    const int32_t missing = m_plannedShots - m_shotsTaken - m_hitsOnTarget;
    if (missing < 1)
        return;
    // The timer is above 0 here: no division by zero.
    const float chance = std::clamp(frame.step * float(missing) / m_timer, 0.0f, 1.0f);
    // At most one shot a step. With 5 missing, 2.5 seconds left and a step of 0.02 the chance is
    // 0.04; it grows as time runs out, which pushes the remaining shots to fall before the end.
    if (RandomChance(chance))
        TakeFreeShot();
}

// Compares averages, so a brief twitch counts for less than a held change. Averages that differ by
// 0.3 in pitch and 0.2 in roll give 0.35 x 0.5 = 0.175, which plans 7 shots.
float aiBattleCam::ComputeReaction() const
{
    float sum = 0.0f;
    for (int32_t i = 0; i < 3; ++i)
        sum += std::fabs(m_before[i].Average() - m_during[i].Average());
    return std::clamp(0.35f * sum, 0.0f, 1.0f);
}

int32_t aiBattleCam::PlannedShotsForReaction(float reaction)
{
    // The cast cuts off the fraction: 0.3 gives 4.8 and so 4 shots. A reaction of 0 gives 12,
    // capped at 10, and one above 0.5 gives none.
    const int32_t shots = int32_t((0.5f - reaction) * 24.0f);
    if (shots > 9)
        return 10;
    return shots < 0 ? 0 : shots;
}

float aiBattleCam::GetIgnoreHitChance(const aiEntity* entity) const
{
    return entity != nullptr && entity == m_target && m_state != aiBattleCamState_None ? m_reaction : 0.0f;
}

void aiBattleCam::CountHitOnTarget(const aiEntity* entity)
{
    // Counts only during the exclusion period, where StepExclusion subtracts the hits from the
    // planned shots.
    if (entity != nullptr && entity == m_target && m_state == aiBattleCamState_Exclusion)
        ++m_hitsOnTarget;
}

// Rises from 0 to 1 as the battle view loses weight; outside Returning it is 1, which leaves the
// flight step unscaled.
float aiBattleCam::GetReturnFade() const
{
    return m_state == aiBattleCamState_Returning ? 1.0f - gfxCamera_GetManipulatorWeight(gfxCamera_BattleManipulator)
                                                 : 1.0f;
}

// Hands the given step back unchanged unless the battle view is active or returning and the id is
// the player's.
float aiBattleCam::GetPlayerTimeStep(float step, int32_t entityId) const
{
    if (m_state != aiBattleCamState_Active && m_state != aiBattleCamState_Returning)
        return step;
    const aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    const aiPhysics* physics = PhysicsOf(player);
    if (player == nullptr || physics == nullptr || player->GetId() != entityId)
        return step;
    return coTimeManager_GetLocalTimeStepAt(entityId, physics->m_trajectory.m_position, 0);
}

float aiBattleCam::GetBattleTimeStep() const
{
    const float step = UnscaledStep();
    const aiPhysics* target = PhysicsOf(m_target);
    if (gfxCamera_GetManipulatorWeight(gfxCamera_BattleManipulator) <= 0.0f || target == nullptr)
        return step;
    // The floor of a tenth of the unscaled step keeps battle motion visible while the world scale
    // is a millionth.
    return std::max(0.1f * step,
                    coTimeManager_GetLocalTimeStepAt(m_target->GetId(), target->m_trajectory.m_position, 0));
}

void aiBattleCam::TurnTargetToPlayer()
{
    const aiPhysics* player = PhysicsOf(aiPlayerInput::GetPlayer());
    auto* target = m_target != nullptr ? static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*m_target)) : nullptr;
    if (player == nullptr || target == nullptr)
        return;
    maQuaternion& orientation = target->m_trajectory.m_orientation;
    const maVector3D& from = target->m_trajectory.m_position;
    const maVector3D& to = player->m_trajectory.m_position;
    const maVector3D forward(to.x - from.x, to.y - from.y, to.z - from.z);
    // With both aircraft at nearly the same point there is no direction to normalise, so the
    // orientation stays as it is.
    if (maVector3D::LengthSquared(forward) < 1.1920929e-7f)
        return;
    maVector3D direction;
    maVector3D::Normalised(&direction, forward);
    maVector3D up;
    // The target's own up axis is passed on, so the turn starts from its present bank.
    maQuaternion_GetYAxis(&up, orientation);
    maQuaternion look;
    maQuaternion_FromForwardAndUp(&look, direction, up, orientation);
    maQuaternion blended;
    // Covers a fifth of the remaining turn on each call: 90 degrees off becomes 72, then 57.6, so
    // the target eases in.
    maQuaternion_Slerp(&blended, 0.2f, orientation, look);
    orientation = blended;
}

// Applies damage straight to the player, using the first weapon point of the target's weapon group
// 0; no projectile is fired here.
void aiBattleCam::TakeFreeShot()
{
    aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    const wsWeaponGroup* group = m_target != nullptr ? m_target->GetWeaponGroup(0) : nullptr;
    const wsWeaponGroupProperties* properties = group != nullptr ? group->GetProperties() : nullptr;
    const wsWeaponSpecProxy* spec =
        properties != nullptr && !properties->WeaponPoints.empty() ? properties->WeaponPoints.front().WeaponSpec : nullptr;
    if (player != nullptr && spec != nullptr)
    {
        const evEvent_DamageEffect damage(m_target->GetId(), player->GetId(), spec->Damage, spec->Damage,
                                          maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f), -1, 0,
                                          int32_t(spec->Type));
        player->TakeDamage(damage);
    }
    // Counted even when no damage could be dealt, so a target without a usable weapon still works
    // through its planned shots.
    ++m_shotsTaken;
}
