#pragma once
// AttainTrajectory (action type 3): the pursuit and attack-run action. It flies the aircraft to
// a point held fixed in a target's frame, closes on it for a gun pass or holds a formation
// slot. Three control laws (bank, pitch, rudder) steer from a target geometry; the throttle
// follows a wanted speed or a close-and-brake rule; close in, the flight model's guidance pull
// may take over; a gun pass may end in a timed overshoot past the target.

#include <cstdint>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_Control.h"
#include "Maths/MA_Vector.h"
#include "AI/Squads/AI_QueryRecords.h"

class aiLogicProperties;

struct aiAction_AttainTrajectory
{
    int32_t targetId;          // -1 ends the action at once
    float targetSpeed;         // the target's speed as last seen
    float range;               // engagement distance R (metres)
    float offset[3];           // aim offset in the target's frame (+z ahead, +y above)
    float approachStandOff;    // metres short of the predicted target position
    float projectileSpeed;     // speed of the approach lead
    int32_t overshootEnabled;  // 1: approach geometry and overshoot logic
    float overshootDuration;   // seconds of overshoot; 0 none
    float overshootTimer;      // -1 while no overshoot runs, else the seconds left
    float inFrontWeight;
    int32_t offsetMode;        // 1: the offset turns by the target's heading only
    float speed;               // wanted speed; negative: close-and-brake throttle
    float overshootLead;       // metres ahead of the target the overshoot steers to
    uint8_t coasting;          // overshoot begun inside the range: ground avoidance only
    uint8_t m_unused[3];
    float guideFraction;       // F in [0.01, 1]; 1 = no guidance hand-over
    float guideStrength;       // G, scale of the guidance pull
};
static_assert(sizeof(aiAction_AttainTrajectory) == 72);
static_assert(sizeof(aiAction_AttainTrajectory) <= aiAction_ParameterBytes);

// The plain set-up: target id and speed from the target record; approach stand-off and
// projectile speed 1, no overshoot; guideFraction clamped into [0.01, 1].
void aiAction_AttainTrajectory_Init(aiAction& action, const aiKnowledgeTarget& target, const maVector3D& offset,
                                    float range, int32_t offsetMode, float speed, float guideFraction,
                                    float guideStrength);
// A gun pass: the plain set-up with no offset, close-and-brake throttle and no guidance, then
// the approach geometry and an overshoot drawn from the pilot's DogfightOvershooting record
// (the draw from the thread's current generator). Null properties: no overshoot.
void aiAction_AttainTrajectory_InitWithOvershoot(aiAction& action, const aiKnowledgeTarget& target,
                                                 const aiLogicProperties* properties, float range,
                                                 float approachStandOff, float projectileSpeed);
// 0 running, 1 finished (in range, target lost or dead, overshoot over). Needs the context's
// knowledge record; without one the action ends.
int32_t aiAction_AttainTrajectory_Update(aiAction& action, const aiActionContext& context);

// ---- The parts, for the goals that share them
// Closing factor of a target's closing value c: 1 + c when c > 0, else max(1 + c, 0.5).
float aiTrajectory_ClosingFactor(float closingValue);
// The in-range test: length > distance and forwardDot >= 0.866.
bool aiTrajectory_InRange(const aiTargetGeometry& geometry, float length);

// What the control laws read besides the geometry.
struct aiTrajectoryInputs
{
    const aiFlightPhysics* physics;
    const aiFlightPhysicsRow* row;
    float agility;             // g: the assisted agility multiplier when assisted, else 1
};
// Bank command (written to `yaw`), pitch command (`pitch`) and rudder command (`roll`).
float aiTrajectory_BankCommand(const aiTargetGeometry& geometry, const aiTrajectoryInputs& inputs);
float aiTrajectory_PitchCommand(const aiTargetGeometry& geometry, const aiTrajectoryInputs& inputs);
float aiTrajectory_YawCommand(const aiTargetGeometry& geometry, const aiTrajectoryInputs& inputs);
// -1 (brake) or +1 by the braking distance; throttleMultiplier is the assisted one or 1.
float aiTrajectory_CloseAndBrakeThrottle(const aiTargetGeometry& geometry, const aiTrajectoryInputs& inputs,
                                         float standOff, float throttleMultiplier);
