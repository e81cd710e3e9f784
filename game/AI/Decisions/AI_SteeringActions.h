#pragma once
// The steering actions of computer-controlled aircraft: fly to a point with three PID
// controllers, bank round onto a target, follow one point of a ground path, and the
// dive-bombing roll-in. Records follow the action header (aiAction::m_parameters).

#include <cstdint>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_PIDController.h"
#include "Maths/MA_Vector.h"

constexpr float aiAction_FlyToPosition_ArrivalRadius = 15.0f;

struct aiAction_FlyToPosition
{
    float arrivalRadius;
    maVector3D target;         // byte 20 of the action: goals move it in place
    float speed;
    aiPIDController heading;
    aiPIDController pitch;
    aiPIDController bank;
    uint8_t groundAvoidance;
    uint8_t reachCheck;
    uint8_t m_unused[2];
    float previousRoll;
    float previousPitch;
    float previousYaw;
};

enum aiTurnToTargetMode : int32_t
{
    aiTurnToTargetMode_Direct = 0,
    aiTurnToTargetMode_Lead = 1,
    aiTurnToTargetMode_Point = 2,
};

struct aiAction_TurnToTarget
{
    int32_t target;            // entity, -1 none
    ivResult query;            // entity-state query in flight or answered
    float pull;                // stored negated
    float maxBank;
    float speed;
    int32_t mode;              // aiTurnToTargetMode
    float onCourseAngle;       // radians
    float timeLimit;           // seconds, -1 none
    maVector3D point;          // mode 2
};

enum aiFollowPathKind : int32_t
{
    aiFollowPathKind_TakeOff = 0,
    aiFollowPathKind_Land = 1,
    aiFollowPathKind_Taxi = 2,
    aiFollowPathKind_Fly = 3,
};

struct aiAction_FollowPath
{
    int32_t kind;              // aiFollowPathKind
    float speed;               // taxi speed
    float gear;                // the value kept and output
    int32_t waypoint;
    ivResult query;
    float rampTimer;           // seconds, 3 when ramped
};

struct aiAction_DiveBomb
{
    maVector3D target;
    maVector3D direction;      // zero until the first step
    int32_t phase;             // 0 flip, 1 dive, 2 roll
};

// With the reach check the action also ends when the point is inside the turning circle.
void aiAction_FlyToPosition_Init(aiAction& action, const maVector3D& target, float speed, bool groundAvoidance,
                                 bool reachCheck = true);
// Mode 0 toward the entity, on course within 10 degrees, no time limit.
void aiAction_TurnToTarget_Init(aiAction& action, int32_t target, float pull, float maxBank, float speed);
// Mode 1: toward the entity's intercept point, with a time limit.
void aiAction_TurnToTarget_InitWithLead(aiAction& action, int32_t target, float pull, float maxBank, float speed,
                                        float timeLimit);
// Mode 2: toward a fixed point.
void aiAction_TurnToTarget_InitPoint(aiAction& action, const maVector3D& point, float pull, float maxBank,
                                     float speed);
void aiAction_FollowPath_Init(aiAction& action, int32_t kind, float speed, int32_t waypoint, bool ramp);
void aiAction_DiveBomb_Init(aiAction& action, const maVector3D& target);

int32_t aiAction_FlyToPosition_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_TurnToTarget_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_FollowPath_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_DiveBomb_Update(aiAction& action, const aiActionContext& context);

// "takeoff", "land", "taxi", "fly"; "" out of range.
const char* aiAction_FollowPath_GetKindName(int32_t kind);
// "DiveBombing(Flip)", "DiveBombing(Dive)", "DiveBombing(Roll)", else "DiveBombing(Unknown)".
const char* aiAction_DiveBomb_GetPhaseName(int32_t phase);
// The nose-wheel turn allowed at the speed: TaxiingRotation in full up to 26 m/s, none from 50.
float aiAction_FollowPath_SteeringLimit(const aiFlightPhysicsRow& properties, float speed);
