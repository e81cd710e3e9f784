/*
 * Moves one train carriage along the two rail segments its record knows, each a cubic Bezier
 * curve. A step advances a front cursor by speed times time, finds a rear cursor one wheelbase
 * behind it, and builds the carriage's position and heading from the two track points. Both
 * cursors are kept in the record between steps, the segment in requestCounters and the parameter
 * in frontT or rearT. aiTrainCarriagePhysics_Reset has to run before the first step, because
 * Segment takes any rail id but -1 for real track.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_Scalar.h"

namespace
{
constexpr int32_t kSegments = 2; // current, queued
// Sub-steps of the walk that places the rear cursor behind the front one.
constexpr int32_t kRearSteps = 4;

struct Cursor
{
    // 0 is the current segment, 1 the queued one.
    int32_t segment;
    // Bezier parameter from 0 to 1, not a distance; MetresPerParameter converts between the two.
    float t;
};

const aiRailSegmentRecord* Segment(const aiTrainCarriagePhysics& record, int32_t index)
{
    // Null for an index outside 0 and 1 as well as for an empty segment, so Move can probe the
    // neighbours at +1 and -1 without a range check.
    const aiRailSegmentRecord* segment = index == 0 ? &record.current : index == 1 ? &record.queued : nullptr;
    return segment != nullptr && segment->railId != -1 ? segment : nullptr;
}

maVector3D Point(const aiRailSegmentRecord& segment, float t)
{
    maVector3D point;
    maCubicBezier_Evaluate(&point, segment.points[0], segment.points[1], segment.points[2], segment.points[3], t);
    return point;
}

// The segment's length: the stored one, else measured along a polyline.
float Length(const aiRailSegmentRecord& segment)
{
    if (segment.length > 0.0f)
        return segment.length;
    float length = 0.0f;
    maVector3D previous = segment.points[0];
    // Sixteen chords between points at t = 0, 1/16 and so on to 1; chords cut the corners, so a
    // curved segment measures slightly short.
    for (int i = 1; i <= 16; ++i)
    {
        const maVector3D point = Point(segment, float(i) / 16.0f);
        length += maVector3D::Distance(previous, point);
        previous = point;
    }
    return length;
}

// |B'(t)|: metres per unit of t. Where the tangent vanishes (coincident control points) the
// mean rate, the segment's length, stands in so that the cursor still moves.
float MetresPerParameter(const aiRailSegmentRecord& segment, float t)
{
    maVector3D tangent;
    maCubicBezier_EvaluateTangent(&tangent, segment.points[0], segment.points[1], segment.points[2],
                                  segment.points[3], t);
    const float rate = maVector3D::Length(tangent);
    return rate > 1e-3f ? rate : Length(segment);
}

// Moves a cursor by a distance along the track (negative: backwards), in first-order steps,
// carrying into the neighbouring segment; stops at the ends of the known track.
Cursor Move(const aiTrainCarriagePhysics& record, Cursor cursor, float distance, int32_t steps)
{
    // Each sub-step uses the rate at its own start, so more steps follow a bend better: -8 m in 4
    // steps is walked as four moves of -2 m.
    const float part = distance / float(steps);
    for (int32_t i = 0; i < steps; ++i)
    {
        float left = part;
        for (int32_t guard = 0; guard < 4 && left != 0.0f; ++guard)
        {
            const aiRailSegmentRecord* segment = Segment(record, cursor.segment);
            if (segment == nullptr)
                return cursor;
            const float rate = MetresPerParameter(*segment, cursor.t);
            // Written as a negated test so that a NaN rate also ends the move.
            if (!(rate > 0.0f))
                return cursor;
            const float t = cursor.t + left / rate;
            if (t > 1.0f && Segment(record, cursor.segment + 1) != nullptr)
            {
                // The overshoot is turned back into metres because the next segment has its own
                // rate: at t = 0.9 with 50 m per unit, 10 m gives t = 1.1, and 5 m carry over.
                left = (t - 1.0f) * rate;
                cursor = {cursor.segment + 1, 0.0f};
            }
            else if (t < 0.0f && Segment(record, cursor.segment - 1) != nullptr)
            {
                // t is below zero here, so the remainder stays negative and the walk goes on
                // backwards from the end of the previous segment.
                left = t * rate;
                cursor = {cursor.segment - 1, 1.0f};
            }
            else
            {
                // With no neighbour on that side the rest of the distance is dropped and the
                // cursor rests at 0 or 1.
                cursor.t = maClamp(t, 0.0f, 1.0f);
                left = 0.0f;
            }
        }
    }
    return cursor;
}

int32_t ClampSegment(int32_t index)
{
    return std::clamp(index, 0, kSegments - 1);
}
} // namespace

void aiTrainCarriagePhysics_Reset(aiTrainCarriagePhysics& record, const aiEntity& entity)
{
    std::memset(&record, 0, sizeof(record));
    aiPhysics_Reset(record.m_common, entity, nullptr);
    // After the memset these ids would be 0, which Segment accepts as a rail; -1 marks both
    // segments empty.
    record.current.railId = record.current.startNode = record.current.endNode = -1;
    record.queued.railId = record.queued.startNode = record.queued.endNode = -1;
    record.railId = record.nodeId = -1;
}

void aiTrainCarriagePhysics_Step(aiTrainCarriagePhysics& record, const aiTrainPhysicsProperties* properties, float dt)
{
    if (properties == nullptr)
        return;
    const float deceleration = properties->MaxDeceleration;
    Cursor front = {ClampSegment(record.requestCounters[0]), maClamp(record.frontT, 0.0f, 1.0f)};
    switch (record.state)
    {
    case aiRailFollowerState_Stopping:
        // Braking comes before the move, so the train still rolls this step at the reduced speed,
        // which never drops below zero.
        record.speed = std::max(record.speed - deceleration * dt, 0.0f);
        [[fallthrough]];
    case aiRailFollowerState_Driving:
    case aiRailFollowerState_Coupled:
    {
        const Cursor moved = Move(record, front, record.speed * dt, 1);
        // Onto the queued segment: ask for the one after it.
        if (moved.segment > front.segment)
            record.request = 1;
        front = moved;
        // A train on the last known segment brakes so that it stops short of the track's end.
        const aiRailSegmentRecord* segment = Segment(record, front.segment);
        // The track ends with the current segment only while nothing is queued behind it.
        const bool last = front.segment == 0 && Segment(record, 1) == nullptr;
        if (record.state == aiRailFollowerState_Driving && last && segment != nullptr)
        {
            // Braking distance v²/(2a): 20 m/s at 2 m/s² needs 100 m. Without a deceleration it
            // counts as 0, which also avoids the division.
            const float stopping = deceleration > 0.0f ? record.speed * record.speed / (2.0f * deceleration) : 0.0f;
            if ((1.0f - front.t) * Length(*segment) - aiTrain_StopShortDistance < stopping)
                record.state = aiRailFollowerState_Stopping;
        }
        break;
    }
    default:
        record.speed = 0.0f;
        break;
    }
    record.requestCounters[0] = front.segment;
    record.frontT = front.t;
    aiPhysicsState& state = record.m_common.m_trajectory;
    state.m_speed = record.speed;
    // A stopped carriage keeps the position and orientation it already has; only its cursor and
    // speed were written.
    if (record.state == aiRailFollowerState_Stopped)
        return;

    const aiRailSegmentRecord* frontSegment = Segment(record, front.segment);
    if (frontSegment == nullptr)
        return;
    // Both bogie distances are measured from the carriage's origin, so their sum is the gap
    // between the bogies.
    const float wheelbase = properties->FrontBogieDistance + properties->RearBogieDistance;
    // The rear cursor is derived afresh from the front one each step, so the bogies cannot drift
    // apart. At the start of the known track it stops at t = 0.
    const Cursor rear = Move(record, front, -wheelbase, kRearSteps);
    record.requestCounters[1] = rear.segment;
    record.rearT = rear.t;
    const aiRailSegmentRecord* rearSegment = Segment(record, rear.segment);
    const maVector3D frontPoint = Point(*frontSegment, front.t);
    const maVector3D rearPoint = rearSegment != nullptr ? Point(*rearSegment, rear.t) : frontPoint;
    maVector3D direction;
    maVector3D::SafeNormalised(&direction, maVector3D(frontPoint.x - rearPoint.x, frontPoint.y - rearPoint.y,
                                                      frontPoint.z - rearPoint.z),
                               maVector3D(0.0f, 0.0f, 1.0f));
    // The origin lies behind the front bogie: a front point at z = 100, heading +Z with a distance
    // of 6, puts it at z = 94.
    state.m_position = maVector3D(frontPoint.x - direction.x * properties->FrontBogieDistance,
                                  frontPoint.y - direction.y * properties->FrontBogieDistance + aiTrain_RideHeight,
                                  frontPoint.z - direction.z * properties->FrontBogieDistance);
    // Yaw only: a direction along +X gives 90 degrees. A slope changes the height of the carriage
    // but does not pitch it.
    maQuaternion_FromAxisAngle(&state.m_orientation,
                               maRotationAboutAxis{std::atan2(direction.x, direction.z), maVector3D(0.0f, 1.0f, 0.0f)});
}

void aiTrainCarriagePhysics_Update(aiTrainCarriagePhysics* record)
{
    const aiPhysics& head = record->m_common;
    // Without properties the step returns at once and leaves the record as it was.
    aiTrainCarriagePhysics_Step(*record, aiTrainPhysics_GetProperties(head), aiSurfacePhysics_LocalTimeStep(head));
}
