#pragma once
// The canopy flight of a jumper: slows from 25 to 5 m/s, drifts with the aircraft's momentum
// and swings below its canopy. Runs in the per-person job for soldiers under a parachute.

#include "AI/Squads/AI_LittlePerson.h"

class aiEntity;

// Jump constants.
constexpr float aiParachute_InitialDescent = 25.0f;
constexpr float aiParachute_SteadyDescent = 5.0f;
constexpr float aiParachute_DescentApproach = 3.5f; // metres per second per second
constexpr float aiParachute_Damping = 0.25f;        // of the carried and drift velocities, per second
constexpr float aiParachute_InitialDrift = 2.0f;
constexpr float aiParachute_SwingDegrees = 15.0f;
constexpr float aiParachute_PilotInterval = 0.1f;
constexpr float aiParachute_PilotMinimumHeight = 50.0f;
constexpr float aiParachute_PilotTimeout = 60.0f;
constexpr float aiParachute_ExpiryDelay = 5.0f;
// Below this height above the ground the swing shrinks.
constexpr float aiParachute_SwingFadeHeight = 10.0f;

// One canopy step with the local time step at the soldier.
void aiLittlePerson_FlyParachute(aiLittlePerson& person, const aiLittlePeopleGroupPhysics& physics);
// The same step with a given time step.
void aiLittlePerson_FlyParachuteStep(aiLittlePerson& person, float dt);
// The swing amplitude at a height above the ground: min(height / 10, 1), not below 0.
float aiParachute_SwingAmplitudeAt(float heightAboveGround);

// An aircraft entity with a plane render instance whose model is not the missile one.
bool aiLittlePeople_AircraftReleasesJumpers(const aiEntity* aircraft);
