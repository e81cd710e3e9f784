#pragma once
// Infantry combat: firing poses and muzzle flashes, battle casualties, deaths by rays and
// explosions, scattering and moving into a new formation. The operations are members of
// aiLittlePeopleGroupEntity; these are the shapes and constants they share.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

struct aiLittlePerson;
struct aiLittlePeopleRay;
class aiLittlePeopleGroupEntity;

namespace aiLittlePeopleCombat
{
// The soldier's hit shape for rays, in its own frame.
constexpr float CapsuleBottom = 0.2f;
constexpr float CapsuleTop = 1.4f;
constexpr float CapsuleRadius = 0.4f;
// Firing poses: attack_stand, attack_crouch, attack_prone.
constexpr int32_t FiringAnimations[3] = {8, 6, 7};
constexpr float AimPitchLimitDegrees = 15.0f;
constexpr float ScatterDistance = 25.0f;
constexpr float ScatterJitter = 5.0f;
constexpr float VacantRadius = 30.0f;
constexpr float VacantMargin = 0.25f;
constexpr float VacantStep = 2.0f;
constexpr float RimFraction = 0.8f;
constexpr const char* MuzzleFlashEffect = "littleman_muzzleflash";
} // namespace aiLittlePeopleCombat

// Where a soldier's muzzle flash shows: his render instance's weapon point (the world matrix of the
// rifle's muzzle in his current pose). False for a soldier without a render instance.
bool aiLittlePeople_GetMuzzleTransform(const aiLittlePeopleGroupEntity& group, uint32_t index, maMatrix4x4* out);
// Alive, not in the aircraft and not under a parachute.
bool aiLittlePerson_IsAble(const aiLittlePerson& person);
// True when the segment crosses the soldier's capsule (in the soldier's world frame).
bool aiLittlePerson_RayHits(const aiLittlePerson& person, const aiLittlePeopleRay& ray);
// The point of the segment closest to point (the start when both ends are equal).
maVector3D aiLittlePeople_ClosestOnSegment(const aiLittlePeopleRay& segment, const maVector3D& point);
// Squared distance between two segments.
float aiLittlePeople_SegmentDistanceSq(const maVector3D& p0, const maVector3D& p1, const maVector3D& q0,
                                       const maVector3D& q1);
