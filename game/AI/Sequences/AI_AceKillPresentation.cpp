// The zone's entry, the player's flight in it, the crosshair and the screen effects.
#include <algorithm>
#include <bit>
#include <cmath>

#include "AI/Sequences/AI_AceKillMaths.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Events/EV_EventTypes.h"
#include "Tracing/CR_Log.h"

using namespace aiAceKillMaths;

namespace
{
// Measured in zone extents, so 1.0 is the group's edge. Only the entry position is clamped to it;
// UpdateCrosshair holds the crosshair in with a spring instead.
constexpr float kCrosshairLimit = 1.5f;
constexpr float kMinimumZoneSpeed = 5.0f;
// Share of the speed gap closed per DrivePlayer call, whatever the time step: at speed 100 with a
// target of 200, one call gives 110.
constexpr float kSpeedFollow = 0.1f;
} // namespace

void aiAceKillZoneManager::EnterZone(float blendTime)
{
    m_world->BlendCamera(aiAceKill_Stage1CameraSlot, blendTime, 0);
    m_world->SelectHandHeldMode("AceKill");
    m_world->SetBlurMode(1);
    m_world->FocusDepthOfField(zone.currentTarget, params->DOF_OvershootDistance, params->DOF_FocalRange,
                               params->DOF_BlurSize, params->DOF_OvershootTransitionTime);
    depthOfFieldPending = true;
    SetState(aiAceKillState_InZone);

    aiAceKillEntity player;
    aiAceKillEntity target;
    const bool hasPlayer = m_world->GetEntity(m_world->GetPlayerId(), player);
    const bool hasTarget = zone.currentTarget >= 0 && m_world->GetEntity(zone.currentTarget, target);
    // 1 when both fly the same way, 0 when head-on, at right angles or when either entity is
    // missing. With a head-on scale of 0.1 and an on-tail scale of 0.3, c = 0.5 gives 0.2 before
    // the two multipliers.
    const float c = hasPlayer && hasTarget ? std::clamp(Dot(target.forward, player.forward), 0.0f, 1.0f) : 0.0f;
    const float scale = (params->SlowDownTimeScaleHeadOn +
                         c * (params->SlowDownTimeScaleOnTail - params->SlowDownTimeScaleHeadOn)) *
                        TargetTimeDilation() * m_world->GetDifficulty().timeDilationMultiplier;
    if (hasTarget && target.active && !target.dying && !target.dead && target.hasKnowledge)
    {
        m_world->SetBeingAceKilled(target.id, true);
        m_world->SetSwarmInZone(target.id);
    }

    // Stays -1 when the global time scale is used, so the activated event then carries no network
    // time.
    float networkTime = -1.0f;
    bool sphere = false;
    if (!UsesTemporalEvents())
        m_world->SetGlobalTimeScale(scale);
    else
    {
        networkTime = m_world->GetNetworkTime();
        aiAceKillTemporalEvent event;
        sphere = m_world->UsesSphereSlowDown();
        if (sphere)
        {
            event.kind = 1;
            event.words[0] = params->BubbleInnerRadius;
            event.words[1] = params->BubbleOuterRadius;
            event.centre = target.position;
        }
        else
        {
            event.kind = 0;
            event.words[0] = float(m_world->GetPlayerId());
            event.words[1] = float(zone.currentTarget);
        }
        event.scale = 1.0f;
        event.target = scale;
        // The rate covers the whole drop in the camera switch time: a scale of 0.2 over 0.5 gives
        // -(0.8) / 0.5 = -1.6. Without a switch time the event starts at its target, which also
        // avoids dividing by zero.
        if (params->SwitchToAKZCameraTime > 0.0f)
            event.rate = -(1.0f - scale) / params->SwitchToAKZCameraTime;
        else
            event.scale = scale;
        SetPlayerEvent(event);
    }

    evEvent_AceKillActivated activated;
    activated.playerId = m_world->GetPlayerId();
    activated.targetId = zone.currentTarget;
    // charge carries the time scale and slowMotion the network time, so readers must go by these
    // assignments.
    activated.charge = scale;
    activated.slowMotion = networkTime;
    activated.value = sphere ? 1 : 0;
    // The integer slots hold the raw bits of the floats, not rounded values;
    // aiAceKill_GetActivatedPosition turns them back. Change both together.
    activated.values[0] = std::bit_cast<int32_t>(target.position.x);
    activated.values[1] = std::bit_cast<int32_t>(target.position.y);
    activated.values[2] = std::bit_cast<int32_t>(target.position.z);
    m_world->RaiseActivated(activated);
    m_world->AddStatistic(aiAceKillStatistic_Attempts, 1.0f);

    shotTaken = false;
    onTargetTime = 0.0f;
    crosshair[0] = crosshair[1] = 0.0f;
    crosshairVelocity[0] = crosshairVelocity[1] = 0.0f;

    // The crosshair starts where the aim ray meets the group's plane facing the camera.
    const aiAceKillCameraFrame camera = m_world->GetCameraFrame();
    maVector3D start;
    maVector3D end;
    m_world->GetCrosshairRay(&start, &end);
    const maVector3D normal = Normalised(camera.forward, maVector3D(0.0f, 0.0f, 1.0f));
    const maVector3D ray = Sub(end, start);
    const float along = Dot(ray, normal);
    // A ray parallel to the plane never meets it, so the crosshair then keeps the centre set
    // above.
    if (std::fabs(along) > 1e-12f)
    {
        const float t = Dot(Sub(zone.centroid, start), normal) / along;
        const maVector3D offset = Sub(Add(start, Mul(ray, t)), zone.centroid);
        // The offset is counted in extents: 50 to the right with an extent of 100 gives 0.5. A
        // zero extent, as a group without width would have, gives 0 instead of a division by zero.
        const float x = zone.horizontalExtent > 0.0f ? Dot(offset, camera.right) / zone.horizontalExtent : 0.0f;
        const float y = zone.verticalExtent > 0.0f ? Dot(offset, camera.up) / zone.verticalExtent : 0.0f;
        // The finite check is needed because std::clamp lets a NaN through, and it would then stay
        // in the crosshair through every later update.
        crosshair[0] = std::isfinite(x) ? std::clamp(x, -kCrosshairLimit, kCrosshairLimit) : 0.0f;
        crosshair[1] = std::isfinite(y) ? std::clamp(y, -kCrosshairLimit, kCrosshairLimit) : 0.0f;
    }

    // With no lock, GetAimPoint does not take its first branch and can follow the crosshair just
    // placed.
    lockedHitLocation = -1;
    if (hasTarget && hasPlayer)
    {
        maMatrix4x4 inverse;
        // Stores where the player was in the target's own frame. This inverse holds only for a
        // matrix without scale or shear.
        maMatrix4x4_InvertOrthonormal(&inverse, m_world->GetWorldMatrix(target.id));
        maMatrix4x4_TransformPoint(&entryOffset, inverse, player.position);
    }
}

// Picks the point in order: the locked hit location, then the previous one while the stage 2
// camera still has more than 0.75 of the weight, then the crosshair. The last undoes the scaling
// in EnterZone, so a crosshair of (1, 0) is one horizontal extent right of the centroid.
maVector3D aiAceKillZoneManager::GetAimPoint() const
{
    if (lockedHitLocation >= 0 && lockedTarget >= 0)
        return HitLocationWorldPoint(lockedTarget, lockedHitLocation);
    if (previousHitLocation >= 0 && lockedTarget >= 0 &&
        m_world->GetCameraWeight(aiAceKill_Stage2CameraSlot) > 0.75f)
        return HitLocationWorldPoint(lockedTarget, previousHitLocation);
    const aiAceKillCameraFrame camera = m_world->GetCameraFrame();
    return Add(Add(zone.centroid, Mul(camera.right, crosshair[0] * zone.horizontalExtent)),
               Mul(camera.up, crosshair[1] * zone.verticalExtent));
}

// Turns the player so that the line from the camera through the aim point swings onto GetAimPoint,
// then moves it along its new forward axis. Without a player entity nothing changes, playerDriven
// included.
void aiAceKillZoneManager::DrivePlayer(int32_t entityId)
{
    aiAceKillEntity player;
    if (!m_world->GetEntity(m_world->GetPlayerId(), player))
        return;
    aiAceKillEntity entity;
    const bool hasEntity = m_world->GetEntity(entityId, entity);
    float targetSpeed = hasEntity ? Dot(entity.velocity, player.forward) : kMinimumZoneSpeed;
    // The target's speed counts along the player's nose: -80 selects the head-on minimum, 3 is
    // raised to 5 and 120 is kept. A missing entity also gives 5.
    targetSpeed = targetSpeed < 0.0f ? params->MinSpeedHeadOn : std::max(targetSpeed, kMinimumZoneSpeed);

    maMatrix4x4 orientation = m_world->GetWorldMatrix(player.id);
    // Row 3 is the translation; clearing it leaves a pure rotation, since the position is passed
    // to SetPlayerPose separately.
    orientation.m[3][0] = orientation.m[3][1] = orientation.m[3][2] = 0.0f;
    // Once the kill has succeeded and no target is left, there is nothing to aim at, so the player
    // flies straight on.
    if (!(state == aiAceKillState_Success && zone.AreAllTargetsGone(*m_world)))
    {
        const aiAceKillCameraFrame camera = m_world->GetCameraFrame();
        const maVector3D from = Normalised(Sub(m_world->GetPlayerAimPoint(), camera.position), player.forward);
        // Falling back to the current direction makes a zero-length aim vector mean no turn.
        const maVector3D to = Normalised(Sub(GetAimPoint(), camera.position), from);
        const float cosine = std::clamp(Dot(from, to), -1.0f, 1.0f);
        maVector3D axis = Cross(from, to);
        float sine = Length(axis);
        bool turn = sine > 1e-6f;
        if (turn)
            axis = Mul(axis, 1.0f / sine);
        else if (cosine < 0.0f)
        {
            // Opposite: a half turn about the direction crossed with the camera's x (or y) axis.
            const float xInCamera = Dot(from, camera.right);
            // The cross product vanishes for opposite vectors, so another perpendicular axis is
            // needed. If the direction lies along the camera's right, crossing with right would
            // vanish too, hence up.
            axis = Normalised(Cross(from, xInCamera >= 0.707f ? camera.up : camera.right), camera.up);
            sine = 0.0f;
            turn = true;
        }
        if (turn)
            for (int32_t row = 0; row < 3; ++row)
            {
                const maVector3D rotated = Rotate(maMatrix4x4_GetAxis(orientation, row), axis, cosine, sine);
                maMatrix4x4_SetAxis(&orientation, row, rotated, 0.0f);
            }
    }
    const maVector3D forward = maMatrix4x4_GetAxis(orientation, 2);
    const float step = m_world->GetLocalTimeStep(player.id, player.position);
    // The step uses the speed from before this call; the adjusted speed takes effect with the next
    // one.
    const maVector3D position = Add(player.position, Mul(forward, player.speed * step));
    const float speed = player.speed + (targetSpeed - player.speed) * kSpeedFollow;
    m_world->SetPlayerPose(position, orientation, speed);
    playerDriven = true;
}

void aiAceKillZoneManager::UpdateCrosshair(float dt)
{
    if (state != aiAceKillState_InZone)
        return;
    const aiAceKillXPModifiers* modifiers = GetTargetModifiers();
    const float sensitivity = params->CrosshairMovementSensitivity *
                              (modifiers != nullptr ? modifiers->CrosshairSpeedModifier : 1.0f) *
                              m_world->GetDifficulty().crosshairSpeedMultiplier;
    float pitch = 0.0f;
    float roll = 0.0f;
    m_world->GetPlayerDemands(&pitch, &roll);
    float& x = crosshair[0];
    float& y = crosshair[1];
    float& vx = crosshairVelocity[0];
    float& vy = crosshairVelocity[1];
    // Demands add to the velocity on each call and inertia then scales it. With an inertia of 0.9
    // and a steady push of 0.1, the velocity used for movement settles at 0.1 / (1 - 0.9) = 1.
    vy -= sensitivity * pitch;
    vx -= sensitivity * roll;
    y += dt * vy;
    x += dt * vx;
    vx *= params->CrosshairMovementInertia;
    vy *= params->CrosshairMovementInertia;
    const float r = std::sqrt(x * x + y * y);
    // Beyond the threshold a spring pulls back harder the further out the crosshair is. With a
    // threshold of 1, a strength of 2 and x = 1.2, vx drops by 0.2 * 2 * 1.2 = 0.48.
    if (r > params->CrosshairConstrainThreshold)
    {
        const float excess = r - params->CrosshairConstrainThreshold;
        vx -= excess * params->CrosshairConstraintRepelStrength * x;
        vy -= excess * params->CrosshairConstraintRepelStrength * y;
        const float damp = excess * params->CrosshairConstraintDampStrength;
        // Only outward motion is damped, so the return towards the centre is not slowed.
        if (vx * x > 0.0f)
            vx *= 1.0f - damp;
        if (vy * y > 0.0f)
            vy *= 1.0f - damp;
    }
}

void aiAceKillZoneManager::UpdateScreenEffects(float dt)
{
    // An empty gauge restarts the blend for the next zone and sends nothing to the effects, which
    // keep what they were last given.
    if (m_gauge <= 0.0f)
    {
        effectsBlend = 0.0f;
        return;
    }
    maVector3D start;
    maVector3D centre;
    m_world->GetCrosshairRay(&start, &centre);
    aiAceKillEntity member;
    if (zone.inRange.size() == 1 && m_world->GetEntity(zone.inRange[0], member))
    {
        // With a single target in range the centre leans a quarter of the way to it; a locked hit
        // location then takes half of the result.
        centre = Add(Mul(centre, 0.75f), Mul(member.position, 0.25f));
        if (lockedHitLocation >= 0 && lockedTarget >= 0)
            centre = Mul(Add(centre, HitLocationWorldPoint(lockedTarget, lockedHitLocation)), 0.5f);
    }
    float baseOpacity = 0.0f;
    float baseSize = 0.0f;
    m_world->GetVignetteBase(&baseOpacity, &baseSize);
    float redMist = 0.0f;
    float opacity = baseOpacity;
    float size = baseSize;
    if (state == aiAceKillState_InZone || state == aiAceKillState_Success)
    {
        float v = m_gauge;
        if (gaugeArmed && params->VignettingFadeRateInTheZone > 0.0f)
            v /= params->VignettingFadeRateInTheZone;
        // Rises fast and then levels off: 0 gives 0, 0.5 gives 0.875 and 1 gives 1.
        const float h = (v - 1.0f) * (v - 1.0f) * (v - 1.0f) + 1.0f;
        redMist = params->RedMistMaxOpacityWhenCharging * h;
        opacity = baseOpacity + h * (params->VignettingMaxOpacityWhileCharging - baseOpacity);
        size = baseSize + h * (params->VignettingMaxSizeWhileCharging - baseSize);
        // During a cutscene the blend neither advances nor applies, so the charging levels alone
        // are shown.
        if (!m_world->IsCutsceneRunning())
        {
            const float time = params->SwitchToAKZCameraTime;
            effectsBlend = time > 0.0f ? std::min(effectsBlend + dt / time, 1.0f) : 1.0f;
            redMist += (params->RedMistMaxOpacityWhenActive - redMist) * effectsBlend;
            opacity += (params->VignettingMaxOpacityWhileActive - opacity) * effectsBlend;
            size += (params->VignettingMaxSizeWhileActive - size) * effectsBlend;
        }
    }
    m_world->SetRedMist(centre, redMist);
    m_world->SetVignette(opacity, size);
}

// successClock runs below zero during the slow motion, so x is the time spent in it. The slow
// scale holds first and then rises linearly to 1: with hold 0.5, duration 1.5 and slow 0.1, x = 1
// gives 0.1 + 0.5 * 0.9 = 0.55. Without type parameters it jumps to 1 right after the hold.
float aiAceKillZoneManager::GetSuccessTimeScale() const
{
    const float x = -successClock;
    if (x <= 0.0f)
        return 1.0f;
    const aiAceKillTargetTypeParams* type = GetTypeParams(LockedType());
    const float duration = type != nullptr ? type->SlowMotionSuccessDuration : 0.0f;
    const float hold = params->SuperSlowMotionHoldTime;
    const float slow = params->SuperSlowMotionTimeScale;
    float f = 0.0f;
    if (x > hold)
        f = duration - hold > 0.0f ? std::clamp((x - hold) / (duration - hold), 0.0f, 1.0f) : 1.0f;
    return slow + f * (1.0f - slow);
}

// True when the player would reach the entity's surface within twice the head-on time scale, after
// its multipliers. At a distance of 120 closing at 300, the time is 0.4, which is under a limit of
// 2 * 0.25 = 0.5; closing at 200 gives 0.6, which is not.
bool aiAceKillZoneManager::IsTooClose(int32_t entityId) const
{
    aiAceKillEntity player;
    aiAceKillEntity entity;
    if (params == nullptr || !m_world->GetEntity(m_world->GetPlayerId(), player) ||
        !m_world->GetEntity(entityId, entity))
        return false;
    const float surface = std::max(m_world->GetSurfaceDistance(player.id, entity.id), 0.0f);
    if (!(surface < 1.5f * params->SelectTargetDistanceMin))
        return false;
    // Coinciding positions give a zero direction, hence no closing speed and a result of false.
    const maVector3D u = Normalised(Sub(entity.position, player.position), maVector3D(0.0f, 0.0f, 0.0f));
    const float closing = Dot(player.velocity, u) - Dot(entity.velocity, u);
    if (closing <= 0.0f)
        return false;
    return surface / closing <
           2.0f * params->SlowDownTimeScaleHeadOn * TargetTimeDilation() * m_world->GetDifficulty().timeDilationMultiplier;
}

void aiAceKillZoneManager::SetHighlighting(bool on)
{
    for (int32_t id : zone.inRange)
        SetEntityHighlighting(id, on);
}

bool aiAceKillZoneManager::SetEntityHighlighting(int32_t entityId, bool on)
{
    aiAceKillEntity entity;
    if (!m_world->GetEntity(entityId, entity))
    {
        crLog_Warning("Tried to enable/disable Ace Kill highlighting on an entity that doesn't exist\n");
        return false;
    }
    const int32_t count = m_world->GetHitLocationCount(entityId);
    for (int32_t index = 0; index < count; ++index)
    {
        aiAceKillHitLocation location;
        if (!m_world->GetHitLocation(entityId, index, location))
            continue;
        // The flag is written for every location that can be read, so switching off, or a location
        // already ace-killed, clears an earlier glow.
        const bool glow = on && IsAceKillTarget(location) && (location.state & aiAceKillHitFlag_AceKilled) == 0;
        m_world->SetHitLocationFlag(entityId, index, aiAceKillHitFlag_Glow, glow);
    }
    return true;
}

maVector3D aiAceKill_GetActivatedPosition(const evEvent_AceKillActivated& event)
{
    return maVector3D(std::bit_cast<float>(event.values[0]), std::bit_cast<float>(event.values[1]),
                      std::bit_cast<float>(event.values[2]));
}
