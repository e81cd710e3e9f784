#pragma once
// Speed limits of entities as the entity control reads them: an aircraft's flight row (minimum
// and maximum air speed) and a vehicle's, train's or ship's physics properties, from the
// running mission's physics properties archive.

class aiEntity;
struct aiFlightPhysicsRow;
class aiPhysicsPropertiesArchive;

// The aircraft's flight row; null without one.
const aiFlightPhysicsRow* aiPlaneSpeedLimits_GetRow(const aiEntity& aircraft);
// False (both untouched) when the aircraft has no flight row.
bool aiPlaneSpeedLimits_Get(const aiEntity& aircraft, float* minimum, float* maximum);
// The plane the aircraft's flight row was made for; "" without one.
const char* aiPlaneSpeedLimits_GetPlaneName(const aiEntity& aircraft);
// The maximum speed of the entity's vehicle or ship properties (a train's default speed); -1
// without them.
float aiVehicleSpeedLimits_GetMaximum(const aiEntity& entity);

// The archive read in place of the mission's (null: the mission's); for tools and tests.
void aiSpeedLimits_SetArchive(const aiPhysicsPropertiesArchive* archive);
