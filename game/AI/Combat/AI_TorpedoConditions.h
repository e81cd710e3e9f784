#pragma once
// Whether an aircraft releasing a torpedo is low, slow and level enough for it to run true: the
// failure bits the bomb weapon turns into marks on the torpedo, and the plane type's limits.

#include <cstdint>

// Failure bits (0 for a good launch).
constexpr uint8_t aiTorpedoFail_TooFast = 0x1;
constexpr uint8_t aiTorpedoFail_TooSlow = 0x2;
constexpr uint8_t aiTorpedoFail_TooHigh = 0x4;
constexpr uint8_t aiTorpedoFail_TooLow = 0x8;
constexpr uint8_t aiTorpedoFail_BadAttitude = 0x10;
constexpr uint8_t aiTorpedoFail_NoEntity = 0x20;

// The limits of the entity's plane type, angles in radians (all 0 without a plane type).
struct aiTorpedoLimits
{
    float heightMin = 0.0f;
    float heightMax = 0.0f;
    float speedMin = 0.0f;
    float speedMax = 0.0f;
    float angleMin = 0.0f;
    float angleMax = 0.0f;
};

aiTorpedoLimits aiTorpedo_GetLimits(int32_t entityId);
// The conditions the aircraft violates now; an id naming no entity logs an error and gives 0x20.
uint8_t aiTorpedoConditions_CheckSuccessfulLaunch(int32_t entityId);
