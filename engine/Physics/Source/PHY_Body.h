// The rigid body of a physics actor: state, properties, integration, forces, impulses and sleep.
#pragma once

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

#include <cstdint>

// Bits of the actor's flags word (kept in the body's properties).
enum phyActorFlags : uint32_t
{
    phyActorFlags_Static = 0x1,
    phyActorFlags_Kinematic = 0x2,
    phyActorFlags_NoResponse = 0x4,
    phyActorFlags_Disabled = 0x8,
    phyActorFlags_Passive = 0x10,
    phyActorFlags_NoCollision = 0x20,
};

struct phyBodyProperties
{
    maMatrix4x4 localMatrix = maMatrix4x4_Identity;
    maVector3D inertiaDiagonal{1.0f, 1.0f, 1.0f};
    maVector3D reservedVector0{0.0f, 0.0f, 0.0f};
    maVector3D reservedVector1{0.0f, 0.0f, 0.0f};
    float reservedFloat0 = 0.0f;
    float reservedFloat1 = 0.04f;
    maVector3D angularDamping{0.0f, 0.0f, 0.0f};
    maVector3D maxAngularVelocity{maFloatMax, maFloatMax, maFloatMax};
    uint32_t flags = 0;
    float impulseScale = 1.0f;
    float reservedFloat2 = 0.0f;
    float reservedFloat3 = 0.0f;
    uint32_t reservedWord = 0;
};

// The part of the body that integration changes; copied whole to and from the backup.
struct phyBodyState
{
    maMatrix4x4 inertia = maMatrix4x4_Identity;
    maMatrix4x4 inverseInertia = maMatrix4x4_Identity;
    maMatrix4x4 worldInverseInertia = maMatrix4x4_Identity;
    maMatrix4x4 worldMatrix = maMatrix4x4_Identity;
    float mass = 0.0f;
    float inverseMass = 0.0f;
    maVector3D position{0.0f, 0.0f, 0.0f};
    maQuaternion orientation = maQuaternion_Identity;
    maVector3D linearVelocity{0.0f, 0.0f, 0.0f};
    maVector3D angularVelocity{0.0f, 0.0f, 0.0f};
    maVector3D force{0.0f, 0.0f, 0.0f};
    maVector3D torque{0.0f, 0.0f, 0.0f};
};

class phyBody : public phyBodyState
{
public:
    phyBody() { Reset(); }

    void Reset();
    void SetMass(float mass);
    void SetInertia(const maMatrix4x4& inertia);
    void SetPosition(const maVector3D& position);
    void SetOrientation(const maMatrix4x4& matrix);
    void SetOrientationQuaternion(const maQuaternion& orientation);
    void SetState(const maVector3D& position, const maQuaternion& orientation, const maMatrix4x4& matrix,
                  const maVector3D& linearVelocity);
    void UpdateWorldMatrix();
    void AddForce(const maVector3D& force);
    void AddForceAtPoint(const maVector3D& force, const maVector3D& point);
    void ClearForces();
    void ApplyImpulseAtPoint(const maVector3D& impulse, const maVector3D& point);
    void SetAngularVelocity(const maVector3D& angularVelocity);
    void SetSleepThresholds(float linear, float angular);
    void IntegrateVelocity(float dt);
    void IntegratePosition(float dt);
    bool IsMoving() const;
    // True when the body has just fallen asleep.
    bool UpdateSleep(float dt);

    // The inverse inertia in world axes for the current orientation.
    maMatrix4x4 ComputeWorldInverseInertia() const;
    void SaveBackup() { backup = static_cast<const phyBodyState&>(*this); }
    void RestoreBackup() { static_cast<phyBodyState&>(*this) = backup; }
    uint32_t GetFlags() const { return properties.flags; }

    phyBodyState backup;
    phyBodyProperties properties;

    bool awake = true;
    float sleepTimer = 0.0f;
    float sleepScale = 1.0f;
    float linearSleepThreshold = 0.2f;
    float angularSleepThreshold = 0.15f;
    float timeToSleep = 1.0f;
};

// maVector3D x M for the rotation part of a row-vector matrix.
inline maVector3D phyRotate(const maMatrix4x4& m, const maVector3D& v)
{
    maVector3D r;
    maMatrix4x4_TransformVector(&r, m, v);
    return r;
}
