/*
 * Serves both ends of the curve-segment query. The asking side takes a result slot and posts a
 * segment id to the query manager; the answering side gets that id back from a replayed call,
 * looks the path up in the mission, turns it round if needed and sends the answer to the same
 * slot. The lookup by waypoints and the answers read one file-wide mission pointer, so the mission
 * has to be set before either can find a path.
 */
#include "AI/AI_QueryPaths.h"

#include <cstring>

#include "AI/AI_MissionSpec.h"
#include "AI/AI_MovementPath.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// Borrowed: nothing here frees it, so the spec must stay alive until another one, or null, is set.
const aiMissionSpec* s_mission = nullptr;

constexpr uint32_t kFlagCurved = 0x1;
constexpr uint32_t kFlagTunnel = 0x2;

void StorePoint(float* out, const maVector3D& point)
{
    out[0] = point.x;
    out[1] = point.y;
    out[2] = point.z;
}
} // namespace

ivResult aiQuery_CurveSegment(int32_t segmentId)
{
    ivResult handle = ivResult_Allocate(aiQueryProcedure_CurveSegment);
    if (handle == ivResult_None)
        return ivResult_None;
    if (!ivInvoke_Post(ivInvokeTarget_QueryManager, aiQueryProcedure_CurveSegment, &segmentId, sizeof(segmentId),
                       handle))
    {
        // The call did not go out, so no answer would reach this slot and it is given back. After
        // a successful post the caller holds the handle.
        ivResult_Release(&handle);
        return ivResult_None;
    }
    return handle;
}

void aiQueryPaths_SetMission(const aiMissionSpec* spec)
{
    s_mission = spec;
}

const aiMissionSpec* aiQueryPaths_GetMission()
{
    return s_mission;
}

int32_t aiQueryPaths_FindSegment(int32_t fromWaypointId, int32_t toWaypointId)
{
    if (s_mission == nullptr)
        return aiCurveSegment_None;
    const int32_t index = s_mission->FindMovementPath(fromWaypointId, toWaypointId);
    if (index < 0)
        return aiCurveSegment_None;
    const aiMovementPath* path = s_mission->GetMovementPath(uint32_t(index));
    // A path that does not start at the asked waypoint is taken as ridden backwards: path 5,
    // stored from 20 to 30 and asked for from 30, gives id 5 x 2 + 1 = 11.
    const bool reversed = path != nullptr && int32_t(path->StartWaypointID) != fromWaypointId;
    return aiCurveSegment_MakeId(index, reversed);
}

aiCurveSegmentAnswer aiQuery_AnswerCurveSegment(int32_t segmentId)
{
    aiCurveSegmentAnswer answer = {};
    answer.segmentId = aiCurveSegment_None;
    answer.startWaypointId = -1;
    answer.endWaypointId = -1;
    if (s_mission == nullptr || segmentId < 0)
        return answer;
    // Halving drops the direction bit, so ids 10 and 11 both name path 5. Negative ids are gone by
    // now, so the cast keeps the value.
    const uint32_t index = uint32_t(segmentId) / 2;
    if (index >= s_mission->GetMovementPathCount())
        return answer;
    const aiMovementPath* stored = s_mission->GetMovementPath(index);
    if (stored == nullptr)
        return answer;
    // A local copy leaves the mission's stored path untouched, and everything below is read from
    // it, so points and waypoint ids belong to the same direction.
    const aiMovementPath path = (segmentId & 1) != 0 ? stored->GetReversed() : *stored;
    StorePoint(&answer.controlPoints[0], path.Spline.start);
    StorePoint(&answer.controlPoints[3], path.Spline.control1);
    StorePoint(&answer.controlPoints[6], path.Spline.control2);
    StorePoint(&answer.controlPoints[9], path.Spline.end);
    // Set only once the path is found; the early returns leave -1 here, which is how a reader
    // tells an unknown segment.
    answer.segmentId = segmentId;
    answer.length = path.Length;
    answer.startWaypointId = int32_t(path.StartWaypointID);
    answer.endWaypointId = int32_t(path.EndWaypointID);
    answer.flags = (path.IsCurve != 0 ? kFlagCurved : 0u) | (path.IsTunnel != 0 ? kFlagTunnel : 0u);
    return answer;
}

bool aiQueryPaths_AnswerCall(uint32_t code, const void* payload, uint32_t size, const ivResultDatabase* registry,
                             ivResult handle)
{
    if (code != aiQueryProcedure_CurveSegment)
        return false;
    // Claimed even with nowhere to send the answer, so that ReplayPipe does not go on to its own
    // fallback for this code.
    if (handle == ivResult_None || registry == nullptr)
        return true;
    int32_t segmentId = aiCurveSegment_None;
    if (payload != nullptr && size >= sizeof(segmentId))
        std::memcpy(&segmentId, payload, sizeof(segmentId));
    const aiCurveSegmentAnswer answer = aiQuery_AnswerCurveSegment(segmentId);
    ivResult_Send(registry, handle, &answer, sizeof(answer));
    return true;
}
