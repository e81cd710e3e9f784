/*
 * Steps a rigid body through time. Forces gather in world axes, IntegrateVelocity turns them into
 * damped and clamped velocities, and IntegratePosition turns those into a new position,
 * orientation and world matrix. The world matrix is derived, so the position and orientation
 * setters refresh it for kinematic bodies only. UpdateSleep clears awake for a body that stays
 * slow, and both integration calls then return at once. Forces last until ClearForces, so without
 * that call they act again in the next step.
 */
#include "PHY_Body.h"
#include "Maths/MA_VectorValue.h"

#include <cmath>

namespace
{
// One of these bits is enough to make AddForce and AddForceAtPoint do nothing.
constexpr uint32_t kForceFree = phyActorFlags_Static | phyActorFlags_Kinematic | phyActorFlags_NoResponse;

maMatrix4x4 RotationOf(const maQuaternion& q)
{
    maMatrix4x4 r;
    maMatrix4x4_FromQuaternion(&r, q);
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    r.m[3][3] = 1.0f;
    return r;
}

// transpose(R) x inverse x R for row vectors: into body axes, through the inverse, back out.
maMatrix4x4 ToWorld(const maMatrix4x4& rotation, const maMatrix4x4& inverse)
{
    maMatrix4x4 transposed, inner, result;
    maMatrix4x4_Transpose(&transposed, rotation);
    maMatrix4x4_Multiply(&inner, inverse, transposed);
    maMatrix4x4_Multiply(&result, rotation, inner);
    return result;
}

using maVectorOps::Cross;
}  // namespace

void phyBody::Reset()
{
    static_cast<phyBodyState&>(*this) = phyBodyState();
    properties = phyBodyProperties();
    awake = true;
    sleepTimer = 0.0f;
    sleepScale = 1.0f;
    linearSleepThreshold = 0.2f;
    angularSleepThreshold = 0.15f;
    timeToSleep = 1.0f;
    // Must follow the clearing of the state, or RestoreBackup could bring back values from before
    // the reset. Sleep fields and properties are not in the backup.
    SaveBackup();
}

// A mass of 4 stores the inverse 0.25 and touches nothing else. A mass that is zero, negative, NaN
// or at least maFloatMax is stored as 0 with inverse 0, so forces and impulses no longer change
// the linear velocity. That path also resets inertia, orientation and velocities but keeps the
// position.
void phyBody::SetMass(float m)
{
    if (m > 0.0f && m < maFloatMax)
    {
        mass = m;
        inverseMass = 1.0f / m;
        return;
    }
    mass = 0.0f;
    inverseMass = 0.0f;
    inertia = maMatrix4x4_Identity;
    inverseInertia = maMatrix4x4{};
    for (auto& row : inverseInertia.m)
        for (float& value : row)
            value = 0.0f;
    orientation = maQuaternion_Identity;
    worldMatrix = maMatrix4x4_Identity;
    linearVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    angularVelocity = maVector3D(0.0f, 0.0f, 0.0f);
}

void phyBody::SetInertia(const maMatrix4x4& matrix)
{
    inertia = matrix;
    maMatrix4x4_InverseOf(&inverseInertia, matrix);
}

void phyBody::SetPosition(const maVector3D& p)
{
    position = p;
    if (properties.flags & phyActorFlags_Kinematic)
        maMatrix4x4_SetAxis(&worldMatrix, 3, p, 1.0f);
}

void phyBody::SetOrientation(const maMatrix4x4& matrix)
{
    maQuaternion_FromMatrix(&orientation, matrix);
    if (properties.flags & phyActorFlags_Kinematic)
        UpdateWorldMatrix();
}

void phyBody::SetOrientationQuaternion(const maQuaternion& q)
{
    orientation = q;
    if (properties.flags & phyActorFlags_Kinematic)
        UpdateWorldMatrix();
}

void phyBody::SetState(const maVector3D& p, const maQuaternion& q, const maMatrix4x4& matrix, const maVector3D& velocity)
{
    position = p;
    orientation = q;
    linearVelocity = velocity;
    if (properties.flags & phyActorFlags_Kinematic)
        worldMatrix = matrix;
}

void phyBody::UpdateWorldMatrix()
{
    worldMatrix = RotationOf(orientation);
    maMatrix4x4_SetAxis(&worldMatrix, 3, position, 1.0f);
}

void phyBody::AddForce(const maVector3D& f)
{
    if (properties.flags & kForceFree)
        return;
    maVector3D::Add(&force, force, f);
}

void phyBody::AddForceAtPoint(const maVector3D& f, const maVector3D& point)
{
    if (properties.flags & kForceFree)
        return;
    maVector3D::Add(&force, force, f);
    maVector3D arm;
    maVector3D::Subtract(&arm, point, position);
    maVector3D::Add(&torque, torque, Cross(arm, f));
}

void phyBody::ClearForces()
{
    force = maVector3D(0.0f, 0.0f, 0.0f);
    torque = maVector3D(0.0f, 0.0f, 0.0f);
}

maMatrix4x4 phyBody::ComputeWorldInverseInertia() const { return ToWorld(RotationOf(orientation), inverseInertia); }

void phyBody::ApplyImpulseAtPoint(const maVector3D& impulse, const maVector3D& point)
{
    if ((properties.flags & kForceFree) == kForceFree)
        return;
    maVector3D linear;
    maVector3D::Scale(&linear, inverseMass * properties.impulseScale, impulse);
    maVector3D::Add(&linearVelocity, linearVelocity, linear);
    maVector3D arm;
    maVector3D::Subtract(&arm, point, position);
    // The inverse inertia is worked out for the current orientation instead of read from
    // worldInverseInertia, which IntegratePosition computes from the rotation before its step.
    const maVector3D turn = phyRotate(ComputeWorldInverseInertia(), Cross(arm, impulse));
    maVector3D w;
    maVector3D::Add(&w, angularVelocity, turn);
    SetAngularVelocity(w);
}

void phyBody::SetAngularVelocity(const maVector3D& w)
{
    if (properties.flags & phyActorFlags_Static)
    {
        angularVelocity = maVector3D(0.0f, 0.0f, 0.0f);
        return;
    }
    const maVector3D& limit = properties.maxAngularVelocity;
    angularVelocity = maVector3D(maClamp(w.x, -limit.x, limit.x), maClamp(w.y, -limit.y, limit.y),
                                 maClamp(w.z, -limit.z, limit.z));
}

void phyBody::SetSleepThresholds(float linear, float angular)
{
    linearSleepThreshold = linear;
    angularSleepThreshold = angular;
}

void phyBody::IntegrateVelocity(float dt)
{
    if (!awake)
        return;
    maVector3D dv;
    maVector3D::Scale(&dv, inverseMass * dt, force);
    maVector3D::Add(&linearVelocity, linearVelocity, dv);
    maVector3D torqueStep;
    maVector3D::Scale(&torqueStep, dt, torque);
    maVector3D w;
    maVector3D::Add(&w, angularVelocity, phyRotate(worldInverseInertia, torqueStep));
    const maVector3D& damping = properties.angularDamping;
    // The floor at zero stops strong damping from reversing the spin: with dt 0.1, damping 2 keeps
    // 0.8 of it, while damping 20 would give -1 and is held at 0.
    w.x *= maMax(0.0f, 1.0f - dt * damping.x);
    w.y *= maMax(0.0f, 1.0f - dt * damping.y);
    w.z *= maMax(0.0f, 1.0f - dt * damping.z);
    SetAngularVelocity(w);
}

void phyBody::IntegratePosition(float dt)
{
    if (!awake)
        return;
    maVector3D step;
    maVector3D::Scale(&step, dt, linearVelocity);
    maVector3D::Add(&position, position, step);
    maMatrix4x4 rotation = RotationOf(orientation);
    if (maVector3D::LengthSquared(angularVelocity) > 0.0f)
    {
        const maMatrix4x4 before = rotation;
        for (int row = 0; row < 3; ++row)
        {
            const maVector3D axis = maMatrix4x4_GetAxis(before, row);
            maVector3D turned;
            // First-order turn: the axis moves by dt times (angular velocity x axis). A spin of 1
            // about z for 0.1 takes (1,0,0) to (1,0.1,0), which is slightly too long, so the rows
            // are orthonormalised before they become a quaternion.
            maVector3D::Scale(&turned, dt, Cross(angularVelocity, axis));
            maVector3D::Add(&turned, turned, axis);
            maMatrix4x4_SetAxis(&rotation, row, turned, 0.0f);
        }
        maMatrix4x4_Orthonormalise(&rotation);
        maQuaternion_FromMatrix(&orientation, rotation);
        worldInverseInertia = ToWorld(before, inverseInertia);
    }
    worldMatrix = rotation;
    maMatrix4x4_SetAxis(&worldMatrix, 3, position, 1.0f);
}

// Squared speeds are compared with the thresholds as they are, so with a scale of 1 a threshold of
// 0.2 is passed at a speed of about 0.45.
bool phyBody::IsMoving() const
{
    return maVector3D::LengthSquared(linearVelocity) > sleepScale * linearSleepThreshold ||
           maVector3D::LengthSquared(angularVelocity) > sleepScale * angularSleepThreshold;
}

// While awake, sleepTimer measures time spent slow; while asleep, time spent asleep. The test is
// strict: with timeToSleep 1 and dt 0.25, four slow updates reach 1 exactly and the fifth puts the
// body to sleep.
bool phyBody::UpdateSleep(float dt)
{
    if (!awake)
    {
        sleepTimer += dt;
        return false;
    }
    if (IsMoving())
    {
        sleepTimer = 0.0f;
        return false;
    }
    sleepTimer += dt;
    if (sleepTimer > timeToSleep)
    {
        awake = false;
        sleepTimer = 0.0f;
        return true;
    }
    return false;
}
