#pragma once
// How a machine that does not own an aircraft shows it between physics chunks: each applied chunk
// lays a curve (a trajectory) from the shown state to a predicted one; up to five are held in a
// ring and the shown state is their weighted blend. Pure single-precision arithmetic on fixed
// records, run inside the physics jobs: no allocation, no clock, no shared state.

#include <cstdint>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

// The flight state a trajectory starts from, ends at and produces: the physics record's own
// position, speed along the nose and orientation (w first).
using aiNetworkTrajectoryState = aiPhysicsState;

// One axis of a trajectory: slopes are velocities times the duration (d/dt over t in 0..1).
struct aiNetworkTrajectoryAxis
{
    float m_startValue;
    float m_startSlope;
    float m_endValue;
    float m_endSlope;
};

struct aiNetworkTrajectory
{
    aiNetworkTrajectoryAxis m_axes[3];
    maQuaternion m_startOrientation;
    maQuaternion m_endOrientation;
    // Seconds on the network clock; an entry whose start is not above 0 is empty.
    float m_startTime;
    float m_duration;
};
static_assert(sizeof(aiNetworkTrajectory) == 88);

constexpr uint32_t aiNetworkTrajectory_RingSize = 5;

// The ring: m_writeIndex names the entry the next push overwrites, which is the oldest.
struct aiNetworkTrajectoryRing
{
    aiNetworkTrajectory m_entries[aiNetworkTrajectory_RingSize];
    uint8_t m_writeIndex;
};

// The forward (rotated Z) and up (rotated Y) axes of an orientation.
maVector3D aiNetworkTrajectory_Forward(const maQuaternion& q);
maVector3D aiNetworkTrajectory_Up(const maQuaternion& q);

aiNetworkTrajectory aiNetworkTrajectory_Build(const aiNetworkTrajectoryState& start, float startTime,
                                              const maVector3D& startVelocity, const aiNetworkTrajectoryState& end,
                                              float endTime, const maVector3D& endVelocity);
// The velocities are each state's forward axis times its speed.
aiNetworkTrajectory aiNetworkTrajectory_BuildBetween(const aiNetworkTrajectoryState& start, float startTime,
                                                     const aiNetworkTrajectoryState& end, float endTime);

// The value and slope at t of the curve from (a, b) to (c, d); false (logged) when either is not
// a number.
bool aiNetworkTrajectory_EvaluateAxis(float a, float b, float c, float d, float t, float* value, float* slope);
// Holds the start state before the start; past the end goes on along the end velocity with the end
// orientation. False when a value is not a number (the result is then not to be used).
bool aiNetworkTrajectory_Evaluate(const aiNetworkTrajectory& trajectory, float time,
                                  aiNetworkTrajectoryState* result);
// Fades in over the first 40 % of the duration and out until 150 %.
float aiNetworkTrajectory_Weight(const aiNetworkTrajectory& trajectory, float time);

// A trajectory whose duration is not above 0 (or not finite) is not pushed: false.
bool aiNetworkPhysics_PushTrajectory(aiNetworkTrajectoryRing* ring, const aiNetworkTrajectory& trajectory);
void aiNetworkPhysics_ClearTrajectories(aiNetworkTrajectoryRing* ring);
// The blended state at the time: false when the ring is empty or a value is not a number, and the
// caller keeps the state it showed before.
bool aiNetworkPhysics_Blend(const aiNetworkTrajectoryRing& ring, float time, aiNetworkTrajectoryState* result);
// The same on five entries and a write index kept apart (the NetworkPhysics record's layout).
bool aiNetworkPhysics_PushTrajectory(aiNetworkTrajectory* entries, uint8_t* writeIndex,
                                     const aiNetworkTrajectory& trajectory);
void aiNetworkPhysics_ClearTrajectories(aiNetworkTrajectory* entries);
bool aiNetworkPhysics_Blend(const aiNetworkTrajectory* entries, uint8_t writeIndex, float time,
                            aiNetworkTrajectoryState* result);
