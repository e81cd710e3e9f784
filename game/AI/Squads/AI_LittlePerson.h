#pragma once
// The component records of an infantry group: the group's physics record (its reference frame
// and curve ride), its logic record (the complex logic record followed by the infantry state)
// and one person record per soldier. The per-person job streams the person records of a group
// as one contiguous block; they hold their obstacle lists inline and never allocate.

#include <cstddef>
#include <cstdint>

#include "AI/World/AI_EntityComponents.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

class aiEntityPlacement;
class aiLittlePeopleGroupEntity;

// Layout of the soldiers around the group's reference frame.
enum aiLittlePeopleFormationType : int32_t
{
    aiLittlePeopleFormationType_RandomWithinRadius = 0,
    aiLittlePeopleFormationType_NColumns = 1,
    aiLittlePeopleFormationType_RandomWithinQuad = 2,
};

// Whether a group keeps thinking while off screen.
enum aiLittlePeoplePersistence : int32_t
{
    aiLittlePeoplePersistence_Persistent = 0,
    aiLittlePeoplePersistence_Transient = 1,
};

// The logic record's state. States 3 to 8 are individual: the soldiers act one by one.
enum aiLittlePeopleState : int32_t
{
    aiLittlePeopleState_Idle = 0,
    aiLittlePeopleState_FollowWaypoints = 1,
    aiLittlePeopleState_FollowPath = 2,
    aiLittlePeopleState_Jumping = 3,
    aiLittlePeopleState_Scattered = 4,
    aiLittlePeopleState_Regrouping = 6,
    aiLittlePeopleState_Firing = 7,
    aiLittlePeopleState_Expiring = 8,
};

// Animation states of the infantry render type (unarmed / armed clip names in the comments).
enum aiLittlePeopleAnimation : int32_t
{
    aiLittlePeopleAnimation_Walk = 0,         // "walk" / "walk_gun"
    aiLittlePeopleAnimation_Run = 1,          // "run" / "run_gun"
    aiLittlePeopleAnimation_March = 2,        // "march_gun"
    aiLittlePeopleAnimation_Idle = 3,         // "idle" / "idle_gun"
    aiLittlePeopleAnimation_Fall = 4,         // "fall01"
    aiLittlePeopleAnimation_Parachute = 5,    // "parachute"
    aiLittlePeopleAnimation_AttackCrouch = 6, // "attack_crouch"
    aiLittlePeopleAnimation_AttackProne = 7,  // "attack_prone"
    aiLittlePeopleAnimation_AttackStand = 8,  // "attack_stand"
    aiLittlePeopleAnimation_ExploBig01 = 9,   // "explo_big01"
    aiLittlePeopleAnimation_ExploBig02 = 10,  // "explo_big02"
    aiLittlePeopleAnimation_None = 11,        // "none"
    aiLittlePeopleAnimation_Count = 12,
};

// Bits of aiLittlePeopleGroupPhysics::m_groupFlags.
constexpr uint32_t aiLittlePeopleGroupFlag_Logic = 0x01;      // the group's logic runs
constexpr uint32_t aiLittlePeopleGroupFlag_People = 0x02;     // its people are updated
constexpr uint32_t aiLittlePeopleGroupFlag_Drawn = 0x04;      // its people are drawn
constexpr uint32_t aiLittlePeopleGroupFlag_Individual = 0x08; // people act one by one
constexpr uint32_t aiLittlePeopleGroupFlag_MainPass = 0x10;   // the main-thread people pass runs
constexpr uint32_t aiLittlePeopleGroupFlag_Visibility = 0x07; // rewritten by the manager each frame

// Bits of aiLittlePerson::m_flags.
constexpr uint32_t aiLittlePersonFlag_Dead = 0x01;
constexpr uint32_t aiLittlePersonFlag_Running = 0x02;
constexpr uint32_t aiLittlePersonFlag_Walking = 0x04;
constexpr uint32_t aiLittlePersonFlag_Moving = aiLittlePersonFlag_Running | aiLittlePersonFlag_Walking;
constexpr uint32_t aiLittlePersonFlag_Riding = 0x10;    // inside the jump aircraft: rides along, not drawn
constexpr uint32_t aiLittlePersonFlag_Parachute = 0x20; // under a canopy
constexpr uint32_t aiLittlePersonFlag_TurnOnArrival = 0x80;

constexpr int32_t aiLittlePerson_MaxAvoidancePoints = 4;

struct aiLittlePerson
{
    maMatrix4x4 m_localMatrix; // in the group's reference frame (rows X, Y, Z, translation)
    maMatrix4x4 m_worldMatrix;
    int32_t m_index;
    maVector3D m_formationOffset;
    uint32_t m_flags;
    maVector3D m_targetPosition;
    maQuaternion m_targetOrientation;
    int32_t m_groundCaches[3]; // terrain query hints, -1 at creation
    uint8_t m_spare;           // 1 at creation
    uint8_t m_pad0[3];
    float m_lastGroundSample[2]; // x, z; the largest float at creation
    uint32_t m_avoidanceCount;
    maVector3D m_avoidancePoints[aiLittlePerson_MaxAvoidancePoints];
    float m_avoidanceWeights[aiLittlePerson_MaxAvoidancePoints];
    float m_headingChange;
    // Canopy flight.
    float m_descentSpeed;
    maVector3D m_carriedVelocity;
    maVector3D m_driftVelocity;
    float m_swingTime;
    float m_swingValue;
    float m_swingAmplitude;
    maVector3D m_swingAxis;
    float m_swingRate;
    maVector3D m_canopyPoint;
    float m_hangLength;
    uint8_t m_pad1[8];
};
static_assert(sizeof(aiLittlePerson) == aiComponentSize_aiLittlePerson);
static_assert(offsetof(aiLittlePerson, m_index) == 128);
static_assert(offsetof(aiLittlePerson, m_avoidanceCount) == 200);
static_assert(offsetof(aiLittlePerson, m_hangLength) == 340);

// Two cubic Bezier segments of four points each.
constexpr int32_t aiLittlePeopleCurve_Segments = 2;
constexpr int32_t aiLittlePeopleCurve_Points = 4;

struct aiLittlePeopleGroupPhysics
{
    aiPhysics m_common; // position and orientation are the group's reference frame
    uint32_t m_groupFlags;
    float m_radius;
    int32_t m_managerIndex;
    int32_t m_moveAnimation;
    int32_t m_moveMode; // 0 none, 2 following its curve
    maVector3D m_curve[aiLittlePeopleCurve_Segments][aiLittlePeopleCurve_Points];
    float m_followerParameter;
    int32_t m_followerSegment;
};
static_assert(sizeof(aiLittlePeopleGroupPhysics) == aiComponentSize_aiLittlePeopleGroupPhysics);

// Room for the ground waypoint and path follower records of the travelling goals
// (aiGoal_FollowWaypoints and aiFollowPath, 28 and 24 bytes); the orders code keeps them here.
constexpr size_t aiLittlePeople_FollowerBytes = 36;

// 8-byte aligned, which also rounds it up to its component size.
struct alignas(8) aiLogicLittlePeopleGroup
{
    // The complex logic record (with the action queue), padded to its component size.
    aiLogicComplex m_complex;
    uint8_t m_complexPad[aiComponentSize_aiLogicComplex - sizeof(aiLogicComplex)];
    int32_t m_state;     // aiLittlePeopleState
    int32_t m_nextState; // taken when a jump ends, or a regroup ordered during a jump
    alignas(4) uint8_t m_waypointFollower[aiLittlePeople_FollowerBytes];
    alignas(4) uint8_t m_pathFollower[aiLittlePeople_FollowerBytes];
    int32_t m_jumpAircraft; // entity id
    float m_jumpInterval;
    float m_jumpTimer; // to the next jumper; after the last, seconds since it left
    uint32_t m_jumpersLeft;
    bool m_jumpDone;
    bool m_pilotBailout;
    uint8_t m_pad0[2];
    int32_t m_regroupWaypoint; // placement id
    int32_t m_peopleMoving;
};
static_assert(sizeof(aiLogicLittlePeopleGroup) == aiComponentSize_aiLogicLittlePeopleGroup);

// What drives a layout.
struct aiLittlePeopleLayoutParams
{
    int32_t formationType = aiLittlePeopleFormationType_RandomWithinRadius;
    float p[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t seed = 0; // the group's entity id
    bool randomOrientation = false;
    maQuaternion referenceOrientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
};

aiLittlePeopleLayoutParams aiLittlePeopleLayoutParams_FromGroup(const aiLittlePeopleGroupEntity& group);

// Writes the local matrix and formation offset of count soldiers. The radius layout and random
// orientations draw from the calling thread's generator; the quad layout from a private one
// seeded by the group, so it repeats on every load.
void aiLittlePeople_LayOut(aiLittlePerson* people, uint32_t count, const aiLittlePeopleLayoutParams& params);

// The person component's constructor: lays the group's soldiers out at its placement. Nothing
// when the group has no entity id yet.
void aiLittlePerson_ConstructAll(aiLittlePerson* people, const aiLittlePeopleGroupEntity& group);

// The component constructors of the group's physics and logic records.
void aiLittlePeopleGroupPhysics_Construct(aiLittlePeopleGroupPhysics& physics, const aiEntityPlacement& group);
void aiLogicLittlePeopleGroup_Construct(aiLogicLittlePeopleGroup& logic, const aiEntityPlacement& group);
// Gives the group's component descriptors their constructors.
void aiLittlePeopleGroup_BindComponentInit(aiEntityComponentDescriptor& descriptor);
