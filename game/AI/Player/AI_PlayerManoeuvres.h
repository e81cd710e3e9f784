#pragma once
// The player's canned manoeuvres (break left and right, roll left and right, Immelmann,
// split-S): small state machines that write aileron, elevator and rudder into the aircraft's
// Controls record until the aircraft has turned by the manoeuvre's angles and come to rest in
// roll and pitch. The aircraft entity holds the records and starts, steps and ends them.
// Angles are radians; a positive roll rate raises the bank angle.

#include <cstdint>

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

struct aiFlightControls;
struct aiFlightPhysics;
struct aiFlightPhysicsPlayer;
struct aiFlightPhysicsRow;
struct aiPlayerBreakState;
struct aiPlayerRollState;
struct aiPlayerLoopState;

// Rolls give up after this many seconds.
constexpr float aiPlayerManoeuvre_RollTimeLimit = 5.0f;

// What a step reads of the aircraft.
struct aiManoeuvreFlight
{
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    float rollRate = 0.0f;
    float pitchRate = 0.0f;
    // The aircraft type's roll and pitch decelerations (rad/s^2).
    float rollDeceleration = 0.0f;
    float pitchDeceleration = 0.0f;
};
aiManoeuvreFlight aiManoeuvreFlight_Of(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row);
// The same with the row of the published flight properties (the default row before any).
aiManoeuvreFlight aiManoeuvreFlight_Published(const aiFlightPhysics& physics);
// The end of a manoeuvre: the player camera's frame starts again from the aircraft's pose,
// without camera roll, so the flight step does not swing back to where the manoeuvre began.
void aiPlayerManoeuvre_ResetIntegration(aiFlightPhysicsPlayer& physics);

// Into -pi..pi by whole turns.
float aiManoeuvre_Wrap(float angle);
// The demand for an error: +-1 beyond +-1, 0 below 0.05, else sign x (0.75 |e| + 0.25).
float aiManoeuvre_Shape(float error);
// The forward axis of q.
maVector3D aiManoeuvre_NoseAxis(const maQuaternion& q);
// Angles the roll and pitch rates still cover while braking to rest (0 without deceleration).
float aiManoeuvre_StopRoll(const aiManoeuvreFlight& flight);
float aiManoeuvre_StopPitch(const aiManoeuvreFlight& flight);
// The bank the aircraft comes to rest at if it brakes its roll now.
float aiManoeuvre_ProjectedBank(const aiManoeuvreFlight& flight);

// The Controls record's manoeuvre fields. The record's roll-rate and yaw-rate slots turn the
// aircraft the other way round from the manoeuvres' positive bank, so they are stored negated.
void aiManoeuvre_SetAileron(aiFlightControls& controls, float value);
void aiManoeuvre_SetElevator(aiFlightControls& controls, float value);
void aiManoeuvre_SetRudder(aiFlightControls& controls, float value);
float aiManoeuvre_GetAileron(const aiFlightControls& controls);
float aiManoeuvre_GetElevator(const aiFlightControls& controls);
float aiManoeuvre_GetRudder(const aiFlightControls& controls);
// Bits 0 and 1 of the first flag word when a manoeuvre begins, of the second when it ends.
constexpr uint32_t aiManoeuvreFlag_Right = 0x1;
constexpr uint32_t aiManoeuvreFlag_Left = 0x2;
constexpr uint32_t aiManoeuvreFlag_Both = 0x3;

// Records start at the orientation with phase, angles, time and saved axis 0; direction 0
// left, 1 right.
void aiPlayerManoeuvre_InitBreak(aiPlayerBreakState& state, const maQuaternion& orientation, int32_t direction);
void aiPlayerManoeuvre_InitRoll(aiPlayerRollState& state, const maQuaternion& orientation, int32_t direction);
void aiPlayerManoeuvre_InitLoop(aiPlayerLoopState& state, const maQuaternion& orientation);

// One step each; 1 once the manoeuvre has finished, else 0.
int32_t aiPlayerManoeuvre_StepBreak(aiPlayerBreakState& state, const aiManoeuvreFlight& flight,
                                    aiFlightControls& controls);
int32_t aiPlayerManoeuvre_StepRoll(aiPlayerRollState& state, const aiManoeuvreFlight& flight,
                                   aiFlightControls& controls, float timeStep);
int32_t aiPlayerManoeuvre_StepImmelmann(aiPlayerLoopState& state, const aiManoeuvreFlight& flight,
                                        aiFlightControls& controls);
int32_t aiPlayerManoeuvre_StepSplitS(aiPlayerLoopState& state, const aiManoeuvreFlight& flight,
                                     aiFlightControls& controls);
