/*
 * Moves three tracking cameras, each looking at or orbiting the entity in its blend parameters and
 * writing the result into the camera context. Activate captures the starting state (rotation,
 * direction, speed or swoop timer) and Update advances it by a frame, so Activate has to run
 * first. Part of the state lives in the context itself: free move reads its last eye back from
 * there, and maintain altitude its last up vector. Without a source entity Update returns early
 * and leaves the context as it was.
 */
#include "Graphics/Simulation/Cameras/GFX_TrackingCameras.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Maths/MA_VectorValue.h"
#include "SL_Camera.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Cross;
using maVectorOps::Dot;
using maVectorOps::Mul;
using maVectorOps::Sub;
} // namespace

// ---- Spectator ----

void gfxSpectatorCameraManipulator::Activate()
{
    // The orbit starts from the main camera's present rotation, so the view doesn't jump when the
    // slot takes over; identity serves when there is no main camera.
    maQuaternion rotation = maQuaternion_Identity;
    if (const slCamera* camera = gfxCamera_GetMainCamera())
        maQuaternion_FromMatrix(&rotation, camera->GetCameraMatrix());
    Start(GetBlendParameters().first, maVector3D(0.0f, 1.0f, 0.0f), rotation);
    // Has to follow Start, so that the limit is measured from the orbit's starting distance:
    // starting at 40, the player can zoom out to 290.
    m_maximumDistance = m_distance + 250.0f;
}

void gfxSpectatorCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    const aiEntity* source = GetBlendParameters().entity;
    if (source == nullptr)
        return;
    // Angles are in radians: the rates are 45 degrees and the pitch stays within 60 degrees either
    // way, short of the poles.
    Limits limits;
    limits.yawRate = 0.7853982f;
    limits.pitchRate = 0.7853982f;
    limits.minPitch = -1.0471976f;
    limits.maxPitch = 1.0471976f;
    limits.zoomRate = 100.0f;
    limits.maxDistance = m_maximumDistance;
    Steer(source->GetPosition(), frameTime, limits, context);
}

// ---- Free move, track target ----

void gfxFreeMoveTrackTargetCameraManipulator::Activate()
{
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    const aiEntity* source = parameters.entity;
    // Taken once, so later turns of the source don't bend the path.
    m_direction = source != nullptr ? gfxCamera_AxisOf(source->GetOrientation(), 2) : maVector3D(0.0f, 0.0f, 1.0f);
    // Bit 0 decides what firstValue means: a fixed speed towards the source when set, otherwise an
    // acceleration applied to the speed the source had at activation.
    if ((parameters.flag & 1) != 0)
        m_speed = parameters.firstValue;
    else
        m_speed = source != nullptr ? maVector3D::Length(source->GetVelocity()) : 0.0f;
}

void gfxFreeMoveTrackTargetCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    const aiEntity* source = parameters.entity;
    if (source == nullptr)
        return;
    const maVector3D p = source->GetPosition();
    // The context's eye is the integration state; whatever wrote it last sets where this step
    // begins.
    const maVector3D e0 = gfxCamera_ReadLookAt(*context).eye;
    maVector3D eye;
    if ((parameters.flag & 1) != 0)
    {
        const maVector3D toSource = Sub(p, e0);
        // An eye exactly on the source has no direction to normalise, so +Z stands in.
        const maVector3D d =
            maVector3D::LengthSquared(toSource) > 0.0f ? maVector3D_Unit(toSource) : maVector3D(0.0f, 0.0f, 1.0f);
        eye = Add(e0, Mul(d, m_speed * frameTime));
    }
    else
    {
        eye = Add(e0, Mul(m_direction, m_speed * frameTime));
        // The step above used the old speed. From 100 with a firstValue of -50, the speed reaches
        // 0 after two seconds and the eye then stands still; the 4000 cap applies just to a
        // positive firstValue.
        m_speed += parameters.firstValue * frameTime;
        m_speed = parameters.firstValue > 0.0f ? std::min(m_speed, 4000.0f) : std::max(m_speed, 0.0f);
    }
    const float fieldOfView = context->fieldOfView;
    gfxCamera_WriteLookAt(context, {p, eye, ComputeStableUp(eye, p)});
    context->fieldOfView = fieldOfView;
}

// ---- Maintain altitude, track target ----

float gfxMaintainAltitudeTrackTargetCameraManipulator::Hermite(float p0, float m0, float p1, float m1, float t)
{
    // Coefficients of t cubed (f) and t squared (g). The swoop's values 0, 0.2, 1, 0.5 give f =
    // -1.3 and g = 2.1, so t = 0.5 yields 0.4625.
    const float f = m1 + m0 + 2.0f * (p0 - p1);
    const float g = 3.0f * (p1 - p0) - 2.0f * m0 - m1;
    return p0 + m0 * t + g * t * t + f * t * t * t;
}

maVector3D gfxMaintainAltitudeTrackTargetCameraManipulator::MakeUp(const maVector3D& direction,
                                                                  const maVector3D& reference)
{
    const maVector3D n = maVector3D_Unit(direction);
    // Removing the part of the reference that lies along n leaves the square part. A reference
    // parallel to the direction leaves nothing, which the fallback handles.
    maVector3D u = maVector3D_Unit(Sub(reference, Mul(n, Dot(n, reference))));
    if (maVector3D::LengthSquared(u) == 0.0f)
    {
        // X is tried first and Y covers a direction along X: (5, 0, 0) gives (0, 0, 5), which
        // keeps the direction's length.
        u = Cross(direction, maVector3D(1.0f, 0.0f, 0.0f));
        if (maVector3D::LengthSquared(u) <= gfxCamera_Epsilon)
            u = Cross(direction, maVector3D(0.0f, 1.0f, 0.0f));
    }
    return u;
}

void gfxMaintainAltitudeTrackTargetCameraManipulator::Activate()
{
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    m_eye = maVector3D(0.0f, 0.0f, 0.0f);
    if (parameters.entity != nullptr)
        maMatrix4x4_TransformPoint(&m_eye, gfxCamera_GetSourceMatrix(parameters, false), parameters.first);
    m_locked = 0;
    // Compares the whole flag with 1, unlike the free move camera's test of bit 0.
    m_level = parameters.flag == 1 ? 1 : 0;
    m_timer = SwoopTime;
}

void gfxMaintainAltitudeTrackTargetCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    if (parameters.entity == nullptr)
        return;
    const maMatrix4x4 m = gfxCamera_GetSourceMatrix(parameters, false);
    const maVector3D position = maMatrix4x4_GetAxis(m, 3);
    maVector3D t;
    maVector3D o;
    // Both offsets are rotated without translation and then added to the position, because the
    // swoop and the lock test need the bare offset o.
    maMatrix4x4_TransformVector(&t, m, parameters.second);
    maMatrix4x4_TransformVector(&o, m, parameters.first);
    const maVector3D target = Add(position, t);
    const maVector3D desired = Add(position, o);
    maVector3D up = gfxCamera_ReadLookAt(*context).up;
    // Once locked, x and z follow the source but y can only rise: with the eye at 100, a desired
    // 90 keeps 100 and a desired 120 lifts it to 120.
    if (m_locked != 0)
        m_eye = maVector3D(desired.x, std::max(desired.y, m_eye.y), desired.z);
    else if (m_timer > 0.0f)
    {
        // s runs from 0 to 1 as the timer drains. The eye starts 12 units beyond the desired point
        // along the offset and is still 6.45 units out at s = 0.5.
        const float s = 1.0f - m_timer / SwoopTime;
        const float h = Hermite(0.0f, 0.2f, 1.0f, 0.5f, s);
        m_eye = Add(desired, Mul(maVector3D_Unit(o), (1.0f - h) * 12.0f));
        const maVector3D reference =
            m_level != 0 ? maMatrix4x4_GetAxis(m, 1) : Mul(maMatrix4x4_GetAxis(m, 0), -1.0f);
        up = MakeUp(Sub(target, m_eye), maVector3D_Unit(reference));
    }
    else
    {
        m_eye = desired;
        // An offset pointing 30 degrees or more below the horizontal doesn't lock, so the eye goes
        // on following the source down. (0, -5, 5) has a unit y of -0.71 and stays unlocked.
        if (maVector3D_Unit(o).y > -0.5f)
            m_locked = 1;
    }
    // The timer drops after its use, so the first frame shows the swoop's very start. It runs on
    // the player's local time step if there is a player, else on the global one, and on frameTime
    // without a time manager.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    const coTimeManager* time = coTimeManager::GetInstance();
    if (time == nullptr)
        m_timer -= frameTime;
    else if (player != nullptr)
        m_timer -= coTimeManager_GetLocalTimeStepAt(player->GetId(), player->GetPosition(), 0);
    else
        m_timer -= time->GetTimeStep();
    gfxCamera_WriteLookAt(context, {target, m_eye, up});
    // 50 degrees in radians, set after the look-at write so that this value stands.
    context->fieldOfView = 0.87266463f;
}
