#pragma once
// Speed limits of entities as the entity control reads them: an aircraft's plane constants
// (minimum and maximum air speed) and a vehicle's, train's or ship's maximum speed.

class aiEntity;

// False (both untouched) when the aircraft has no plane type.
bool aiPlaneSpeedLimits_Get(const aiEntity& aircraft, float* minimum, float* maximum);
// The plane type's name; "" without one.
const char* aiPlaneSpeedLimits_GetPlaneName(const aiEntity& aircraft);
// The maximum speed of the entity's vehicle, train or ship physics properties; -1 without them.
float aiVehicleSpeedLimits_GetMaximum(const aiEntity& entity);
