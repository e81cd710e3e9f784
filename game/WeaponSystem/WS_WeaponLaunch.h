#pragma once
// Where a shell, rocket or bomb starts: shared by the weapon kinds that launch one projectile per
// shot from their fire point.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class aiEntity;
class gfxSwarmActorPlaneProperties;
struct wsProjectile;
struct wsWeaponBase;
struct wsWeaponSpec;

struct wsLaunchFrame
{
    // Null when the owner no longer exists (then the world matrix is the identity).
    const aiEntity* owner = nullptr;
    maMatrix4x4 world;
    // The fire point through the owner's world matrix.
    maVector3D position;
    // The fire point's Z axis, normalised, turned into the world.
    maVector3D direction;
    maVector3D ownerVelocity;
};

// scaleByModel: the fire point's position is scaled by the owner's model scale first (dropped
// weapons).
void wsWeapon_GetLaunchFrame(const wsWeaponBase& base, bool scaleByModel, wsLaunchFrame* out);
// direction x the spec's ProjectileSpeed + ownerShare x the owner's velocity.
maVector3D wsLaunchFrame_Velocity(const wsLaunchFrame& frame, const wsWeaponSpec* spec, float ownerShare);
// In a network game, shots of an owner whose physics the network drives.
bool wsWeapon_IsRemoteFired(const aiEntity* owner);

// Fills the launch record from the weapon and launches the projectile.
void wsWeapon_Launch(wsProjectile* projectile, const wsWeaponBase& base, const maVector3D& position,
                     const maVector3D& velocity, float fuseDistance);
// The plane type properties of an aircraft (null for other entities or without a plane type).
const gfxSwarmActorPlaneProperties* wsWeapon_PlanePropertiesOf(const aiEntity* entity);
using wsPlanePropertiesLookup = const gfxSwarmActorPlaneProperties* (*)(const aiEntity& entity);
// Replaces the lookup above (tests give entities plane properties of their own); null restores
// the aircraft's plane type.
void wsWeapon_SetPlanePropertiesLookup(wsPlanePropertiesLookup lookup);
