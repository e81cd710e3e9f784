#pragma once
// The flight-model benches' one aircraft kind: a mid-speed fighter's physics row and the flight
// constants that keep contrails (and so the request pipes) out of reach.

#include <cstdint>
#include <cstring>

#include "AI/Flight/AI_FlightModel.h"

inline aiFlightPhysicsRow benchFlightRow()
{
    aiFlightPhysicsRow row = {};
    row.UnitType = 1;
    row.MinAirSpeed = 50.0f;
    row.MaxAirSpeed = 150.0f;
    row.ThrottleAcceleration = 20.0f;
    row.ThrottleDeceleration = 30.0f;
    row.DiveAcceleration = 9.0f;
    row.ClimbDeceleration = 6.0f;
    row.PitchAcceleration = row.RollAcceleration = row.YawAcceleration = 2.0f;
    row.PitchDeceleration = row.RollDeceleration = row.YawDeceleration = 3.0f;
    row.MaxPitchRate = 1.0f;
    row.MaxRollRate = 2.0f;
    row.MaxYawRate = 0.5f;
    row.MaxBankTurnRate = 0.5f;
    row.MaxInvertedPitchRate = 0.2f;
    row.GearHeight = 2.0f;
    row.SlowSpeedAgilityModifier = row.FastSpeedAgilityModifier = 1.0f;
    row.ClimbMinSpeedMultiplier = row.ClimbMaxSpeedMultiplier = 1.0f;
    row.DiveMinSpeedMultiplier = row.DiveMaxSpeedMultiplier = 1.0f;
    return row;
}

inline void benchSetFlightFloat(uint32_t* constants, uint32_t id, float value)
{
    std::memcpy(&constants[id], &value, 4);
}

// Contrail thresholds out of reach: no requests need a pipe.
inline void benchSetFlightConstants(uint32_t* constants)
{
    benchSetFlightFloat(constants, aiFlightConstant_ContrailActivateThreshold, 10.0f);
    benchSetFlightFloat(constants, aiFlightConstant_ContrailDiveActivateThreshold, 2.0f);
    benchSetFlightFloat(constants, aiFlightConstant_AIMaxSpeedFactor, 1.0f);
}
