#pragma once
// The player's weapons and bombing view: what aiPlayerInput's fire handlers and bombing step
// (AI_PlayerWeapons.cpp) share with the code around them. Guns fire while held, rockets once
// per press, flares while held (not with the primary trigger down); bombs and torpedoes drop
// while held on a fighter and put a bomber into bombing mode, with its own camera and HUD, in
// which the primary trigger releases them.

#include <cstdint>

#include "Maths/MA_Quaternion.h"

class aiEntity;
class wsWeaponGroup;

// Blend mode of the player's view changes.
constexpr int32_t aiPlayerCamera_BlendMode = 6;

// Held this long, the bomb release switches to the bomb-follow camera.
constexpr float aiPlayerWeapons_BombFollowDelay = 0.5f;
// The "BombIndicator" floats: minimum bombing altitude (metres) and bombing camera blend time.
constexpr int32_t aiBombIndicator_MinimumAltitude = 8;
constexpr int32_t aiBombIndicator_BlendTime = 9;
// The aircraft types' bombing angle limit (degrees) until their swarm properties carry one.
constexpr float aiPlayerWeapons_BombingAngleLimit = 45.0f;
// Shown by "Messager" to a bomber below the minimum altitude.
constexpr const char* aiPlayerWeapons_LowAltitudeMessage = "must be above %0.1fm for bombing mode";

// The angle of the orientation's up axis from the world's up axis over the limit (degrees);
// the attitude test passes for 0..1. A limit of 0 or less fails every attitude but level.
float aiPlayerWeapons_AttitudeFactor(const maQuaternion& orientation, float limitDegrees);
bool aiPlayerWeapons_PassesAttitudeTest(const maQuaternion& orientation, float limitDegrees);

// The entity's current secondary weapon group (null without one) and the kind of its first
// weapon (wsWeaponType; -1 without a group).
wsWeaponGroup* aiPlayerWeapons_GetSecondaryGroup(const aiEntity& entity);
int32_t aiPlayerWeapons_GetSecondaryKind(const aiEntity& entity);
