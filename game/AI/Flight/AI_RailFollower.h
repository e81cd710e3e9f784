#pragma once
// The rail follower of a train car: the Physics component of locomotives and carriages after
// the common head. The locomotive drives along the segments the train update feeds it; each
// carriage follows coupled behind the car in front.

#include <cstdint>

#include "AI/Flight/AI_PhysicsRecord.h"

constexpr int32_t aiRailFollowerState_Stopped = 0;
constexpr int32_t aiRailFollowerState_Stopping = 1;
constexpr int32_t aiRailFollowerState_Driving = 2;
constexpr int32_t aiRailFollowerState_Coupled = 3;

// A rail segment as the road and rail map stores it (17 words); the first three identify it
// (-1 when none was found), then the cubic Bezier of the track and its length.
struct aiRailSegmentRecord
{
    int32_t railId;
    int32_t startNode;
    int32_t endNode;
    maVector3D points[4];  // start, control 1, control 2, end
    float length;          // metres
    float unused;
};
static_assert(sizeof(aiRailSegmentRecord) == 68);

struct aiRailFollower
{
    aiPhysics m_common;
    int32_t state;
    // 1 when the follower needs its next segment.
    int32_t request;
    // The segments the front and rear track cursors are on (0 current, 1 queued); both fall by
    // one when the queued segment becomes current.
    int32_t requestCounters[2];
    aiRailSegmentRecord current;
    aiRailSegmentRecord queued;
    int32_t railId;
    int32_t nodeId;
    float speed;
    float frontT;  // curve parameters of the front and rear track cursors
    float rearT;
};
static_assert(sizeof(aiRailFollower) == aiComponentSize_aiTrainCarriagePhysics);

// The queued segment becomes current, the new one is queued, both counters fall by 1.
void aiRailFollower_PushSegment(aiRailFollower& follower, const aiRailSegmentRecord& segment);
// A coupled car: when it asks, it takes over the segment that follows its current one from the
// car in front; then it copies the front car's driving values.
void aiRailFollower_CoupledStep(aiRailFollower& follower, const aiRailFollower& front);
// Puts a follower on a segment in a mode (2 driving, 3 coupled): the segment is queued with both
// cursors at its start, so that the next segment request makes it current.
void aiRailFollower_Start(aiRailFollower& follower, const aiRailSegmentRecord& segment, int32_t mode, float speed);

// The rail look-up trains use (the road and rail map, then the query manager): with rail < 0 the
// nearest segment within the radius of the point, else the segment that continues from the rail
// and node within the radius. False when there is none (or no look-up is installed).
typedef bool (*aiRailLookup)(const maVector3D& point, int32_t rail, int32_t node, float radius,
                             aiRailSegmentRecord* segment);
void aiRailLookup_Set(aiRailLookup lookup);
bool aiRailLookup_Find(const maVector3D& point, int32_t rail, int32_t node, float radius, aiRailSegmentRecord* segment);
