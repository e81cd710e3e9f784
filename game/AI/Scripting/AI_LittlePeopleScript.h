#pragma once
// The operations behind the nine infantry script functions. Groups, aircraft and targets are
// named by placement id; a failure is a developer message on the "script" channel and nothing
// else. Main thread only.

#include <cstdint>

void LittlePeople_FollowWaypoints(int32_t group, int32_t waypoint, int32_t animation, bool followPath, int32_t extra);
// Points are "x,y,z" in the group's frame; missing components are 0.
void LittlePeople_Scatter(int32_t group, const char* first, const char* second);
void LittlePeople_ParachuteFromAircraft(int32_t group, int32_t aircraft, float interval);
// Parameters are "p0,p1,p2,p3"; missing components are 0.
void LittlePeople_FormUp(int32_t group, int32_t waypoint, int32_t run, int32_t formationType, const char* parameters);
void LittlePeople_FireAtEntity(int32_t group, int32_t target, float interval);
void LittlePeople_DieInBattle(int32_t group, float mean, float spread);
void LittlePeople_Explode(int32_t group, float x, float y, float z, float radius);
void LittlePeople_PilotBailout(int32_t aircraft, float chance);
void LittlePeople_SetPilotBailoutMode(int32_t mode);

// Reads up to count comma-separated numbers; the missing ones are 0. The number read.
int32_t aiLittlePeople_ParseNumbers(const char* text, float* values, int32_t count);
