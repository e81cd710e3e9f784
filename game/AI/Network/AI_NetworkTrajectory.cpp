/*
 * Moves a remote aircraft smoothly from what is shown to what is predicted. A trajectory holds
 * position, velocity and orientation at two times; evaluating it gives a state at any time,
 * running straight on past its end. Trajectories go into a small ring, and the blend evaluates
 * every live one, weights each by its age and averages them, so a new prediction fades in while
 * older ones fade out. A start time above 0 marks a ring entry as live. Failures are returned as
 * false, and the blend then leaves its result untouched.
 */
#include "AI/Network/AI_NetworkTrajectory.h"

#include <cmath>

#include "Tracing/CR_Log.h"

namespace
{
// True means the value is bad. Only NaN is caught; an infinity passes.
bool ReportIfNaN(float value, const char* name)
{
    if (!std::isnan(value))
        return false;
    crLog_Error("MA_BREAK_IF_NAN(%s) failed\n", name);
    return true;
}

// The length is a divisor, so q must not be zero.
maQuaternion Normalised(const maQuaternion& q)
{
    const float length = std::sqrt(maQuaternion_Dot(q, q));
    const float inverse = 1.0f / length;
    return maQuaternion(q.w * inverse, q.x * inverse, q.y * inverse, q.z * inverse);
}

// Slopes are per whole trajectory, not per second, hence the division by the duration.
float SlopeSpeed(const float slope[3], float duration)
{
    return maVector3D::Length(slope[0], slope[1], slope[2]) / duration;
}
} // namespace

maVector3D aiNetworkTrajectory_Forward(const maQuaternion& q)
{
    maVector3D r;
    maQuaternion_GetZAxis(&r, q);
    return r;
}

maVector3D aiNetworkTrajectory_Up(const maQuaternion& q)
{
    maVector3D r;
    maQuaternion_GetYAxis(&r, q);
    return r;
}

aiNetworkTrajectory aiNetworkTrajectory_Build(const aiNetworkTrajectoryState& start, float startTime,
                                              const maVector3D& startVelocity, const aiNetworkTrajectoryState& end,
                                              float endTime, const maVector3D& endVelocity)
{
    const float duration = endTime - startTime;
    const float startPosition[3] = {start.m_position.x, start.m_position.y, start.m_position.z};
    const float endPosition[3] = {end.m_position.x, end.m_position.y, end.m_position.z};
    const float startVel[3] = {startVelocity.x, startVelocity.y, startVelocity.z};
    const float endVel[3] = {endVelocity.x, endVelocity.y, endVelocity.z};
    aiNetworkTrajectory trajectory{};
    // Velocities are scaled by the duration because evaluation runs on a time from 0 to 1. A
    // velocity of 100 over 2 seconds is stored as a slope of 200, and SlopeSpeed turns it back
    // into 100.
    for (int k = 0; k < 3; ++k)
        trajectory.m_axes[k] = {startPosition[k], duration * startVel[k], endPosition[k], duration * endVel[k]};
    trajectory.m_startOrientation = start.m_orientation;
    trajectory.m_endOrientation = end.m_orientation;
    trajectory.m_startTime = startTime;
    trajectory.m_duration = duration;
    return trajectory;
}

aiNetworkTrajectory aiNetworkTrajectory_BuildBetween(const aiNetworkTrajectoryState& start, float startTime,
                                                     const aiNetworkTrajectoryState& end, float endTime)
{
    maVector3D startVelocity, endVelocity;
    // Velocity is taken to lie along the nose: speed times the forward axis, with no sideslip.
    maVector3D::Scale(&startVelocity, start.m_speed, aiNetworkTrajectory_Forward(start.m_orientation));
    maVector3D::Scale(&endVelocity, end.m_speed, aiNetworkTrajectory_Forward(end.m_orientation));
    return aiNetworkTrajectory_Build(start, startTime, startVelocity, end, endTime, endVelocity);
}

// Blends two straight lines, one leaving the start value and one arriving at the end value, while
// the slope eases from b to d. At t = 0 it gives a and b, at t = 1 it gives c and d. With a = 0, b
// = 0, c = 10, d = 10 and t = 0.5: s is 0.5, g is 5, l is 2.5, m is 5, so the value is 3.75 and
// the slope 7.5.
bool aiNetworkTrajectory_EvaluateAxis(float a, float b, float c, float d, float t, float* value, float* slope)
{
    const float s = 3.0f * t * t - 2.0f * t * t * t;
    const float g = b + s * (d - b);
    const float l = a + t * g;
    const float m = c + d * (t - 1.0f);
    *value = l + t * (m - l);
    *slope = g + t * (d - g);
    const bool badValue = ReportIfNaN(*value, "*a_Resultx");
    const bool badSlope = ReportIfNaN(*slope, "*a_Result_dxdt");
    return !badValue && !badSlope;
}

bool aiNetworkTrajectory_Evaluate(const aiNetworkTrajectory& trajectory, float time, aiNetworkTrajectoryState* result)
{
    float t = (time - trajectory.m_startTime) / trajectory.m_duration;
    // Times before the start hold the start state; the negated test also turns a NaN into 0.
    if (!(t > 0.0f))
        t = 0.0f;
    float position[3];
    float slope[3];
    bool ok = true;
    if (t > 1.0f)
    {
        for (int k = 0; k < 3; ++k)
        {
            const aiNetworkTrajectoryAxis& axis = trajectory.m_axes[k];
            float endValue, endSlope;
            // The call stands before "&& ok" so that every axis is still evaluated and filled in
            // after one has failed.
            ok = aiNetworkTrajectory_EvaluateAxis(axis.m_startValue, axis.m_startSlope, axis.m_endValue,
                                                  axis.m_endSlope, 1.0f, &endValue, &endSlope) && ok;
            // Past the end the position carries on at the end velocity and the orientation stays
            // at its end value. With an end slope of 200 over 2 seconds, t = 1.25 is half a second
            // late and adds 50.
            position[k] = endValue + endSlope * (t - 1.0f);
            slope[k] = endSlope;
        }
        result->m_orientation = trajectory.m_endOrientation;
    }
    else
    {
        for (int k = 0; k < 3; ++k)
        {
            const aiNetworkTrajectoryAxis& axis = trajectory.m_axes[k];
            ok = aiNetworkTrajectory_EvaluateAxis(axis.m_startValue, axis.m_startSlope, axis.m_endValue,
                                                  axis.m_endSlope, t, &position[k], &slope[k]) && ok;
        }
        maQuaternion q;
        maQuaternion_Slerp(&q, t, trajectory.m_startOrientation, trajectory.m_endOrientation);
        result->m_orientation = Normalised(q);
    }
    result->m_position = maVector3D(position[0], position[1], position[2]);
    result->m_speed = SlopeSpeed(slope, trajectory.m_duration);
    return ok;
}

// The weight rises smoothly from 0 to 1 at t = 0.4, then falls back to 0 at t = 1.5, so a
// trajectory still counts for a while after its end. Both t = 0.2 and t = 0.95 give 0.5. Starting
// at 0 lets a new trajectory enter the average without a jump.
float aiNetworkTrajectory_Weight(const aiNetworkTrajectory& trajectory, float time)
{
    float t = (time - trajectory.m_startTime) / trajectory.m_duration;
    if (!(t > 0.0f))
        t = 0.0f;
    if (t < 0.4f)
    {
        const float u = t / 0.4f;
        return 3.0f * u * u - 2.0f * u * u * u;
    }
    if (t < 1.5f)
    {
        const float u = (t - 0.4f) / 1.1f;
        return 2.0f * u * u * u - 3.0f * u * u + 1.0f;
    }
    return 0.0f;
}

// The ring overloads forward to the array versions, which also suit a record that keeps its
// entries and write index as separate fields.
bool aiNetworkPhysics_PushTrajectory(aiNetworkTrajectoryRing* ring, const aiNetworkTrajectory& trajectory)
{
    return aiNetworkPhysics_PushTrajectory(ring->m_entries, &ring->m_writeIndex, trajectory);
}

void aiNetworkPhysics_ClearTrajectories(aiNetworkTrajectoryRing* ring)
{
    aiNetworkPhysics_ClearTrajectories(ring->m_entries);
}

bool aiNetworkPhysics_Blend(const aiNetworkTrajectoryRing& ring, float time, aiNetworkTrajectoryState* result)
{
    return aiNetworkPhysics_Blend(ring.m_entries, ring.m_writeIndex, time, result);
}

bool aiNetworkPhysics_PushTrajectory(aiNetworkTrajectory* entries, uint8_t* writeIndex,
                                     const aiNetworkTrajectory& trajectory)
{
    // Evaluation divides by the duration, so zero, negative, NaN and infinite ones are refused,
    // leaving the ring and the index as they were.
    if (!(trajectory.m_duration > 0.0f) || !std::isfinite(trajectory.m_duration))
        return false;
    // The modulo keeps a stray index inside the array. Once the ring is full, this slot holds the
    // oldest entry, which is overwritten.
    const uint32_t index = *writeIndex % aiNetworkTrajectory_RingSize;
    entries[index] = trajectory;
    *writeIndex = static_cast<uint8_t>((index + 1) % aiNetworkTrajectory_RingSize);
    return true;
}

void aiNetworkPhysics_ClearTrajectories(aiNetworkTrajectory* entries)
{
    // Zeroing the times is enough to empty an entry, because the blend skips a start time of 0.
    // The write index stays where it is.
    for (uint32_t i = 0; i < aiNetworkTrajectory_RingSize; ++i)
    {
        entries[i].m_startTime = 0.0f;
        entries[i].m_duration = 0.0f;
    }
}

bool aiNetworkPhysics_Blend(const aiNetworkTrajectory* entries, uint8_t writeIndex, float time,
                            aiNetworkTrajectoryState* result)
{
    aiNetworkTrajectoryState states[aiNetworkTrajectory_RingSize] = {};
    float weights[aiNetworkTrajectory_RingSize] = {};
    aiNetworkTrajectoryState newest{};
    bool found = false;
    bool ok = true;
    for (uint32_t i = 0; i < aiNetworkTrajectory_RingSize; ++i)
    {
        // The next slot to write is the oldest, so starting there visits entries from oldest to
        // newest, and the last live one found is the newest.
        const uint32_t index = (writeIndex + i) % aiNetworkTrajectory_RingSize;
        const aiNetworkTrajectory& entry = entries[index];
        if (!(entry.m_startTime > 0.0f))
            continue;
        ok = aiNetworkTrajectory_Evaluate(entry, time, &states[i]) && ok;
        weights[i] = aiNetworkTrajectory_Weight(entry, time);
        newest = states[i];
        found = true;
    }
    // One bad trajectory fails the whole blend, even if its weight is 0.
    if (!found || !ok)
        return false;

    uint32_t count = 0;
    float sum = 0.0f;
    for (float weight : weights)
    {
        count += weight > 0.0f ? 1u : 0u;
        sum += weight;
    }
    // All weights can be 0, for example when a lone trajectory is just starting or has run past t
    // = 1.5; dividing would then give NaN.
    if (sum > 0.0f)
        for (float& weight : weights)
            weight /= sum;

    // With at most one positive weight the newest state is used as it is, whatever its own weight.
    aiNetworkTrajectoryState blended = newest;
    if (count > 1)
    {
        maVector3D position(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 0.0f);
        float speed = 0.0f;
        for (uint32_t i = 0; i < aiNetworkTrajectory_RingSize; ++i)
        {
            const float w = weights[i];
            if (!(w > 0.0f))
                continue;
            maVector3D term;
            maVector3D::Scale(&term, w, states[i].m_position);
            maVector3D::Add(&position, position, term);
            speed += w * states[i].m_speed;
            // Orientations are averaged through their forward and up axes, which avoids the sign
            // ambiguity of summing quaternions, where q and -q are the same rotation.
            maVector3D::Scale(&term, w, aiNetworkTrajectory_Forward(states[i].m_orientation));
            maVector3D::Add(&forward, forward, term);
            maVector3D::Scale(&term, w, aiNetworkTrajectory_Up(states[i].m_orientation));
            maVector3D::Add(&up, up, term);
        }
        maVector3D::Normalised(&forward, forward);
        maVector3D::Normalised(&up, up);
        maVector3D side, frameUp;
        // The averaged axes need not be at right angles. Two cross products keep forward and
        // rebuild an up perpendicular to it.
        maVector3D::Cross(&side, forward, up);
        maVector3D::Cross(&frameUp, side, forward);
        blended.m_position = position;
        blended.m_speed = speed;
        maQuaternion_FromForwardAndUp(&blended.m_orientation, forward, frameUp, maQuaternion_Identity);
    }

    // All four components are tested before the decision, so each bad one is logged.
    const bool bad[4] = {ReportIfNaN(blended.m_orientation.w, "finalTrajectory.m_orientation.a"),
                         ReportIfNaN(blended.m_orientation.x, "finalTrajectory.m_orientation.b"),
                         ReportIfNaN(blended.m_orientation.y, "finalTrajectory.m_orientation.c"),
                         ReportIfNaN(blended.m_orientation.z, "finalTrajectory.m_orientation.d")};
    if (bad[0] || bad[1] || bad[2] || bad[3])
        return false;
    *result = blended;
    return true;
}
