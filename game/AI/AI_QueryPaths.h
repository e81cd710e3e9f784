#pragma once
// The curve-segment query: per-entity code asks for the four Bezier control points of one
// curve segment of a movement path and reads them from the result slot a step later. Until the
// full query service comes, the main thread answers from the mission's movement paths.
//
// A segment id names a movement path of the mission by its index and the direction it is
// ridden in: index x 2, plus 1 when it is ridden from its end waypoint to its start.

#include <cstdint>

#include "systemsproxy/Invoke/IV_Results.h"

class aiMissionSpec;
struct ivResultDatabase;

constexpr uint32_t aiQueryProcedure_CurveSegment = 0x11100e; // int32 segment id -> aiCurveSegmentAnswer
constexpr int32_t aiCurveSegment_None = -1;

// 68 bytes: the control points (start, control 1, control 2, end) first. An unknown segment
// answers segmentId -1 with every point at the origin.
struct aiCurveSegmentAnswer
{
    float controlPoints[12];
    int32_t segmentId;
    float length;              // arc length of the path (metres)
    int32_t startWaypointId;   // placement ids in ride order; -1 unknown
    int32_t endWaypointId;
    uint32_t flags;            // bit 0 curved, bit 1 tunnel
};
static_assert(sizeof(aiCurveSegmentAnswer) == 68);

inline int32_t aiCurveSegment_MakeId(int32_t pathIndex, bool reversed)
{
    return pathIndex < 0 || pathIndex > 0x3FFFFFFF ? aiCurveSegment_None : pathIndex * 2 + (reversed ? 1 : 0);
}

// Posting (from a job or the AI program with the query manager bound): the handle, or 0 when no
// result slot was free or the pipe had no room.
ivResult aiQuery_CurveSegment(int32_t segmentId);

// Main thread: the movement paths the answers come from (null: every segment is unknown).
void aiQueryPaths_SetMission(const aiMissionSpec* spec);
const aiMissionSpec* aiQueryPaths_GetMission();
// The segment that rides the mission's path from one waypoint to the other; -1 when no path
// joins them.
int32_t aiQueryPaths_FindSegment(int32_t fromWaypointId, int32_t toWaypointId);
aiCurveSegmentAnswer aiQuery_AnswerCurveSegment(int32_t segmentId);
// Answers one replayed curve-segment call: true when the code is the curve-segment query. A
// short payload answers as for id -1.
bool aiQueryPaths_AnswerCall(uint32_t code, const void* payload, uint32_t size, const ivResultDatabase* registry,
                             ivResult handle);
