/*
 * Moves the soldiers of a group by one of three rules: singly towards their own targets, in rows
 * along a curve, or as a block fixed to the group's frame. A soldier's pose is held twice, as a
 * world matrix and as a local matrix in the group frame; single movement derives the local one
 * from the world one, the block does the reverse, and the curve writes both. CollectObstacles
 * leaves weighted points in the soldier, and aiLittlePerson_Update reaches them through
 * RunToTarget and AvoidanceHeading, which bend the course away from them. FollowGround corrects
 * heights in both matrices against the terrain. The vacant-position search stands apart: its
 * constructor gathers boxes, and FindNear then tests grid cells against them.
 */
#include "AI/Squads/AI_LittlePeopleMovement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/World/AI_EntityManager.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "AI/Squads/AI_LittlePeopleOrders.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "Cityscape/SL_CityScape.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_Geometry.h"
#include "UTL_Heading.h"
#include "Utility/UTL_Visitor.h"

namespace M = aiLittlePeopleMove;

namespace
{
constexpr float k_pi = maPi;
// A soldier has moved when its horizontal position changed by at least this (squared).
constexpr int32_t k_maxRings = 256;
// The root is about 0.00035 units, so this filters out soldiers standing still, not slow ones.
constexpr float k_movedEpsilonSq = 1.1920929e-7f;

maVector3D Translation(const maMatrix4x4& m)
{
    // Matrices keep their axes in rows 0 to 2 and the position in row 3; the row copies in
    // aiLittlePerson_Update depend on this layout.
    return maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void SetTranslation(maMatrix4x4& m, const maVector3D& p)
{
    maMatrix4x4_SetAxis(&m, 3, p, 1.0f);
}

bool IsWalker(const aiLittlePerson& person)
{
    return (person.m_flags & aiLittlePersonFlag_Walking) != 0;
}

float AvoidanceRadiusOf(const aiLittlePerson& person)
{
    return IsWalker(person) ? M::AvoidanceRadiusWalking : M::AvoidanceRadius;
}

aiLittlePeopleGroupEntity* GroupOf(uint32_t entityId)
{
    return aiLittlePeopleGroup_FromEntityId(int32_t(entityId));
}

// Appends to the soldier's fixed arrays and answers false, changing nothing, once they are full.
// The visitor callback in CollectObstacles passes that answer on to end its walk early.
bool AddPoint(aiLittlePerson& person, const maVector3D& point, float weight)
{
    if (person.m_avoidanceCount >= M::MaxObstaclePoints)
        return false;
    person.m_avoidancePoints[person.m_avoidanceCount] = point;
    person.m_avoidanceWeights[person.m_avoidanceCount] = weight;
    ++person.m_avoidanceCount;
    return true;
}

// The point of an oriented box closest to p (p itself inside).
maVector3D ClampIntoBox(const aiVacantBox& box, const maVector3D& p)
{
    // The clamp is done per axis in the box's own frame, where the sides are axis-aligned. With a
    // half extent of 5, a local x of 8 becomes 5 while a local x of 3 stays, so a point inside
    // comes back as itself.
    maVector3D local;
    maMatrix4x4_InverseTransformPoint(&local, box.matrix, p);
    local.x = std::clamp(local.x, -box.halfExtents.x, box.halfExtents.x);
    local.y = std::clamp(local.y, -box.halfExtents.y, box.halfExtents.y);
    local.z = std::clamp(local.z, -box.halfExtents.z, box.halfExtents.z);
    maVector3D r;
    maMatrix4x4_TransformPoint(&r, box.matrix, local);
    return r;
}

// The entity's collision model as an oriented box: its pose and its radius on every side.
aiVacantBox OccupancyBox(const aiEntityOccupancyData& data, float margin)
{
    aiVacantBox box;
    maMatrix4x4_FromQuaternionAndPosition(&box.matrix, data.orientation, data.position);
    // The same half size on every axis makes a cube, so the orientation turns the box but does not
    // change its proportions.
    const float half = data.radius + margin;
    box.halfExtents = maVector3D(half, half, half);
    return box;
}

bool IsObstacleType(int32_t type)
{
    return type == aiEntityType_Building || type == aiEntityType_ComplexVehicle || type == aiEntityType_SimpleVehicle;
}

// Calls back for every building or vehicle with a collision model in the box, until it answers false.
template <class Function>
void VisitObstacleEntities(const maAlignedBox& box, Function function)
{
    struct Visitor : aiOccupancyVisitor
    {
        Function* function;
        unsigned char Visit(aiEntityOccupancyData* data) override
        {
            // Answering 1 keeps the walk going, so entries of no interest are passed over without
            // ending it; only the caller's function can stop it.
            if (data == nullptr || !IsObstacleType(data->type))
                return 1;
            return (*function)(*data) ? 1 : 0;
        }
    } visitor;
    visitor.function = &function;
    aiQueryManager::VisitEntitiesInBox(box, visitor);
}

float SquaredDistanceToBox(const maVector3D& p, const maVector3D& min, const maVector3D& max)
{
    float d = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Components are read by index from x, which relies on x, y and z lying next to each other
        // in the vector.
        const float v = (&p.x)[i];
        const float lo = (&min.x)[i], hi = (&max.x)[i];
        // An axis adds only the amount by which the point lies outside the range, so a point
        // inside the box gives 0. For a range of 0 to 2, a value of 5 adds 9.
        const float e = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
        d += e * e;
    }
    return d;
}
} // namespace

// ---------------------------------------------------------------------------
// Frames

maMatrix4x4 aiLittlePeopleGroup_FrameMatrix(const aiLittlePeopleGroupPhysics& physics)
{
    maMatrix4x4 m;
    maMatrix4x4_FromQuaternionAndPosition(&m, physics.m_common.m_trajectory.m_orientation,
                                          physics.m_common.m_trajectory.m_position);
    return m;
}

maMatrix4x4 aiLittlePeople_HeadingMatrix(float angle, const maVector3D& position)
{
    // The forward axis is (sin, 0, cos): angle 0 faces +z and a quarter turn faces +x. This
    // matches the atan2(x, z) used for headings below, and the two must keep the same convention.
    const float s = std::sin(angle), c = std::cos(angle);
    maMatrix4x4 m = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&m, 0, maVector3D(c, 0.0f, -s), 0.0f);
    maMatrix4x4_SetAxis(&m, 2, maVector3D(s, 0.0f, c), 0.0f);
    SetTranslation(m, position);
    return m;
}

maMatrix4x4 aiLittlePeople_LookMatrix(const maVector3D& direction, const maVector3D& position)
{
    maMatrix4x4 m;
    maMatrix4x4_MakeOrientation(&m, position, direction, maVector3D(0.0f, 1.0f, 0.0f));
    return m;
}

maVector3D aiLittlePerson_ProbePoint(const aiLittlePerson& person)
{
    // The point lies ahead along the soldier's forward axis. Obstacles are gathered around it and
    // weighed from it, so both steps must use this same function to agree.
    const float distance = IsWalker(person) ? M::ProbeDistanceWalking : M::ProbeDistance;
    const maVector3D z = maMatrix4x4_GetAxis(person.m_worldMatrix, 2);
    const maVector3D p = Translation(person.m_worldMatrix);
    return maVector3D(p.x + z.x * distance, p.y + z.y * distance, p.z + z.z * distance);
}

void aiLittlePerson_UpdateLocalMatrix(aiLittlePerson& person, const aiLittlePeopleGroupPhysics& physics)
{
    const maMatrix4x4 group = aiLittlePeopleGroup_FrameMatrix(physics);
    maMatrix4x4 inverse;
    // The quick inverse holds because the frame is built from a rotation and a position alone,
    // without scale.
    maMatrix4x4_InvertOrthonormal(&inverse, group);
    // The exact counterpart of the last line of aiLittlePerson_Update: there world is frame times
    // local, here local is inverse frame times world. It must run after any change to the world
    // matrix in individual movement, or the local pose lags behind.
    maMatrix4x4_Multiply(&person.m_localMatrix, inverse, person.m_worldMatrix);
}

// ---------------------------------------------------------------------------
// Individual movement

aiLittlePeopleAvoidance aiLittlePerson_AvoidanceHeading(const aiLittlePerson& person)
{
    const uint32_t count = std::min<uint32_t>(person.m_avoidanceCount, M::MaxObstaclePoints);
    if (count == 0)
        return {0.0f, 0.0f};
    const float R = AvoidanceRadiusOf(person);
    // The frame has the soldier's axes but its origin at the probe point, so the resulting angle
    // is relative to where the soldier faces, as the target angle is in RunToTarget.
    maMatrix4x4 frame = person.m_worldMatrix;
    SetTranslation(frame, aiLittlePerson_ProbePoint(person));
    maVector3D c(0.0f, 0.0f, 0.0f);
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
    {
        maVector3D l;
        maMatrix4x4_InverseTransformPoint(&l, frame, person.m_avoidancePoints[j]);
        // Points beyond the radius weigh nothing (an unclamped fall-off would weigh them most).
        const float f = std::max(1.0f - maVector3D::Length(l) / R, 0.0f);
        // Weight and fall-off are both squared, so near points dominate. With a stored weight of
        // 1, a point at half the radius counts 0.25 and one at nine tenths counts 0.01.
        const float w = person.m_avoidanceWeights[j] * f * person.m_avoidanceWeights[j] * f;
        c.x += l.x * w;
        c.y += l.y * w;
        c.z += l.z * w;
        sum += w;
    }
    // With no point inside the radius the sum is 0 and dividing by it would give NaN; a strength
    // of 0 leaves the course to the target alone. The negated test also catches a NaN sum.
    if (!(sum > 0.0f))
        return {0.0f, 0.0f};
    c.x /= sum;
    c.z /= sum;
    const float L = std::sqrt(c.x * c.x + c.z * c.z);
    // The heading points away from the weighted centre of the obstacles. If that centre falls
    // exactly on the probe point there is no direction to flee, so the soldier's own +x side is
    // taken, giving an angle of a quarter turn.
    const maVector3D d = L > 0.0f ? maVector3D(-c.x / L, 0.0f, -c.z / L) : maVector3D(1.0f, 0.0f, 0.0f);
    // Strength is 1 when the centre is at the probe point and falls in a straight line to 0 at
    // FallOffDistance.
    return {std::atan2(d.x, d.z), std::clamp(1.0f - L / M::FallOffDistance, 0.0f, 1.0f)};
}

// One step of a soldier that moves on its own: choose a heading, turn within the allowed rate,
// then advance. It changes the world matrix only; aiLittlePerson_Update refreshes the local matrix
// afterwards.
void aiLittlePerson_RunToTarget(aiLittlePerson& person, const aiLittlePeopleGroupPhysics& physics, float dt)
{
    maVector3D t;
    maMatrix4x4_InverseTransformPoint(&t, person.m_worldMatrix, person.m_targetPosition);
    const float hSq = t.x * t.x + t.z * t.z;
    // The angle to the target as seen by the soldier, 0 when it is already faced. A target
    // straight above or below has no horizontal direction and asks for no turn.
    const float A = hSq > 0.0f ? std::atan2(t.x, t.z) : 0.0f;
    const aiLittlePeopleAvoidance avoid = aiLittlePerson_AvoidanceHeading(person);
    // Avoidance takes over fully from a strength of 0.5. With a target angle of 0.2, an avoidance
    // angle of 1.0 and a strength of 0.25, w is 0.5 and the wanted heading is 0.6.
    const float w = std::min(2.0f * avoid.strength, 1.0f);
    const float H = A + w * (avoid.angle - A);
    // A sharp detour slows the soldier. The factor is lowest, 0.5, when the strength is 1 and the
    // angle is half a turn.
    const float speedFactor = 1.0f - avoid.strength * std::fabs(avoid.angle) / (2.0f * k_pi);
    // Averaging with the value kept from the last step damps flicker when obstacle points come and
    // go. The unclamped value is what is kept; the rate limit applies only to the turn made now.
    person.m_headingChange = (H + person.m_headingChange) * 0.5f;
    // At most half a turn per second: a time step of 0.1 allows about 0.314 radians.
    const float limit = k_pi * dt;
    const float turn = std::clamp(person.m_headingChange, -limit, limit);

    // Turn about the soldier's own vertical axis; the position stays.
    const maVector3D position = Translation(person.m_worldMatrix);
    maMatrix4x4 turned;
    // The turn is the second factor, so it acts in the soldier's own frame; swapping the factors
    // would swing the soldier about the world origin.
    maMatrix4x4_Multiply(&turned, person.m_worldMatrix, aiLittlePeople_HeadingMatrix(turn, maVector3D(0.0f, 0.0f, 0.0f)));
    SetTranslation(turned, position);
    person.m_worldMatrix = turned;

    const bool running = (person.m_flags & aiLittlePersonFlag_Walking) == 0;
    const float step = (running ? M::RunningSpeed : M::WalkingSpeed) * speedFactor * dt;
    // Far from the target the soldier advances where it faces, so a turn shows as a curved path.
    // Nearer in it goes straight to the target whatever it faces; with a limited turn rate it
    // could otherwise circle the spot. The distance tested is the one before the turn.
    if (hSq >= M::StraightAheadDistanceSq)
    {
        const maVector3D z = maMatrix4x4_GetAxis(person.m_worldMatrix, 2);
        SetTranslation(person.m_worldMatrix,
                       maVector3D(position.x + z.x * step, position.y + z.y * step, position.z + z.z * step));
        return;
    }
    // Measured in three dimensions, unlike hSq, so a height difference counts towards arrival. A
    // target within one step is taken exactly, which avoids overshooting and coming back.
    const float remaining = maVector3D::Distance(position, person.m_targetPosition);
    maVector3D moved;
    if (remaining <= step)
        moved = person.m_targetPosition;
    else
        utlMoveTowards(&moved, position, person.m_targetPosition, step);
    SetTranslation(person.m_worldMatrix, moved);
    if (remaining <= step)
    {
        // Clearing the flag ends the run: aiLittlePerson_Update stops calling this function and
        // CollectObstacles passes the soldier over. The group is looked up by entity id and may
        // not be found, so the idle animation depends on that lookup.
        person.m_flags &= ~aiLittlePersonFlag_Moving;
        if (aiLittlePeopleGroupEntity* group = GroupOf(physics.m_common.m_entityId))
            group->SetPersonAnimation(uint32_t(person.m_index), aiLittlePeopleAnimation_Idle);
    }
    if ((person.m_flags & aiLittlePersonFlag_TurnOnArrival) != 0)
    {
        const float horizontal = std::sqrt(hSq);
        // The share of the remaining turn equals the share of the remaining path covered by this
        // step: 0.1 of 1.0 blends a tenth, and later 0.1 of 0.2 blends half. On the arriving step
        // it is 1, so the soldier ends in exactly the target orientation.
        const float fraction = horizontal > 0.0f ? std::min(step / horizontal, 1.0f) : 1.0f;
        maQuaternion current;
        maQuaternion_FromMatrix(&current, person.m_worldMatrix);
        maQuaternion blended;
        maQuaternion_Slerp(&blended, fraction, current, person.m_targetOrientation);
        // Rebuilding from the quaternion replaces the whole matrix, so the position just reached
        // has to be passed in again.
        maMatrix4x4_FromQuaternionAndPosition(&person.m_worldMatrix, blended, moved);
    }
}

namespace
{
// The bytes of the group's inputs against the kept ones (bitwise: a NaN matches itself), a
// word at a time: the sizes are whole words and known here, so no library call is made.
template <size_t Size> bool lpSameBytes(const void* a, const void* b)
{
    // A size with a tail of odd bytes would make the last word read past the end.
    static_assert(Size % sizeof(uint32_t) == 0);
    uint32_t differ = 0;
    for (size_t i = 0; i < Size; i += sizeof(uint32_t))
    {
        uint32_t x, y;
        std::memcpy(&x, static_cast<const char*>(a) + i, sizeof(x));
        std::memcpy(&y, static_cast<const char*>(b) + i, sizeof(y));
        // Differences are gathered without leaving early. Since bits are compared, 0.0 and -0.0
        // count as different, which costs a rebuild but cannot give a stale result.
        differ |= x ^ y;
    }
    return differ == 0;
}

// What the soldiers of a group on its curve share in a frame: the group frame and its inverse,
// and the arc-length table of the curve with the follower's place on it. Built by the first
// soldier of the group to be updated on this thread and kept while the group's curve, follower
// and trajectory stay the same (a pure function of those, so any thread builds the same).
// The soldiers of a formation row stand at one depth, so the frame on the curve at the last
// depth asked is kept too (rows are laid out one after another), with its first three rows in
// the group frame: a soldier of the row differs only in the translation.
struct lpCurveFrame
{
    static constexpr int32_t kSamplesPerSegment = 32;
    static constexpr int32_t kSamples = aiLittlePeopleCurve_Segments * kSamplesPerSegment;

    // Holds what Build and SetRow read from the group, apart from the depth. A new input to either
    // must be added here and to the comparison in CurveFrameOf, or soldiers would be placed from
    // an outdated table.
    struct Key
    {
        maVector3D curve[aiLittlePeopleCurve_Segments][aiLittlePeopleCurve_Points];
        float followerParameter;
        int32_t followerSegment;
        maVector3D position;
        maQuaternion orientation;
    };

    bool valid = false;
    Key key;
    maMatrix4x4 frame;
    maMatrix4x4 inverse;
    float arc[kSamples + 1]; // arc length at u = i / kSamplesPerSegment (segment + t)
    float followerArc = 0.0f;
    bool rowValid = false;
    float rowDepth = 0.0f;
    maMatrix4x4 rowFrame; // the curve's frame at rowDepth from the follower
    maMatrix4x4 rowLocal; // rowFrame in the group frame

    static Key KeyOf(const aiLittlePeopleGroupPhysics& physics)
    {
        Key key;
        std::memset(&key, 0, sizeof(key));
        std::memcpy(key.curve, physics.m_curve, sizeof(key.curve));
        key.followerParameter = physics.m_followerParameter;
        key.followerSegment = physics.m_followerSegment;
        key.position = physics.m_common.m_trajectory.m_position;
        key.orientation = physics.m_common.m_trajectory.m_orientation;
        return key;
    }

    // Splits a parameter into a segment and a place on it: 0.25 is a quarter along segment 0. The
    // end value, equal to the number of segments, becomes the last segment at t = 1 rather than an
    // index past the array. The parameter must not be negative; callers pass values from 0 up.
    static maVector3D PointAt(const maVector3D (*curve)[aiLittlePeopleCurve_Points], float u, int32_t* segment,
                              float* t)
    {
        *segment = std::min(int32_t(u), aiLittlePeopleCurve_Segments - 1);
        *t = std::clamp(u - float(*segment), 0.0f, 1.0f);
        const maVector3D* p = curve[*segment];
        maVector3D point;
        maCubicBezier_Evaluate(&point, p[0], p[1], p[2], p[3], *t);
        return point;
    }

    void Build(const aiLittlePeopleGroupPhysics& physics, const Key& newKey)
    {
        key = newKey;
        frame = aiLittlePeopleGroup_FrameMatrix(physics);
        maMatrix4x4_InvertOrthonormal(&inverse, frame);
        int32_t segment;
        float t;
        maVector3D previous = PointAt(physics.m_curve, 0.0f, &segment, &t);
        arc[0] = 0.0f;
        for (int32_t i = 1; i <= kSamples; ++i)
        {
            const maVector3D point = PointAt(physics.m_curve, float(i) / float(kSamplesPerSegment), &segment, &t);
            // Lengths are sums of straight chords between samples, so they run slightly short of
            // the true curve on bends. The table never decreases, which the binary search in
            // ParameterAt needs.
            arc[i] = arc[i - 1] + maVector3D::Distance(previous, point);
            previous = point;
        }
        const int32_t followerSegment = std::clamp(physics.m_followerSegment, 0, aiLittlePeopleCurve_Segments - 1);
        // Must come after the loop, because ArcAt reads the finished table. Segment and parameter
        // are clamped so that a follower outside the curve is put at a valid place on it.
        followerArc = ArcAt(float(followerSegment) + std::clamp(physics.m_followerParameter, 0.0f, 1.0f));
        // The kept row was computed from the old curve and group frame, so it is dropped even if
        // the next depth asked is the same.
        rowValid = false;
        valid = true;
    }

    // The frame on the curve depth along it from the follower: the point and the curve's
    // direction there (the group's nose where the curve has none), level.
    void SetRow(const aiLittlePeopleGroupPhysics& physics, float depth)
    {
        if (rowValid && lpSameBytes<sizeof(float)>(&rowDepth, &depth))
            return;
        int32_t segment;
        float t;
        // Depth is added as distance along the curve, not as a parameter, so spacing holds where
        // segments differ in length. With the follower at 40 and a depth of -6 the row stands at
        // 34. A row past either end is held at that end.
        const maVector3D point = PointAt(physics.m_curve, ParameterAt(followerArc + depth), &segment, &t);
        const maVector3D* p = physics.m_curve[segment];
        maVector3D direction;
        maCubicBezier_EvaluateDirection(&direction, p[0], p[1], p[2], p[3], t);
        // Coinciding control points can leave the curve without a direction, and no orientation
        // can be made from a zero vector.
        if (maVector3D::LengthSquared(direction) == 0.0f)
            maQuaternion_GetZAxis(&direction, physics.m_common.m_trajectory.m_orientation);
        maMatrix4x4_MakeOrientation(&rowFrame, point, direction, maVector3D(0.0f, 1.0f, 0.0f));
        maMatrix4x4_Multiply(&rowLocal, inverse, rowFrame);
        rowDepth = depth;
        rowValid = true;
    }

    float ArcAt(float u) const
    {
        const float x = std::clamp(u * float(kSamplesPerSegment), 0.0f, float(kSamples));
        // The index stops one short of the last entry so that i + 1 stays in the table; at the
        // very end the fraction becomes 1 and the last entry is returned.
        const int32_t i = std::min(int32_t(x), kSamples - 1);
        return arc[i] + (arc[i + 1] - arc[i]) * (x - float(i));
    }

    // The curve parameter (segment + t) at an arc length, clamped to the curve's ends.
    float ParameterAt(float length) const
    {
        // Written in the negative so that a NaN length also gives the start of the curve.
        if (!(length > 0.0f))
            return 0.0f;
        if (length >= arc[kSamples])
            return float(aiLittlePeopleCurve_Segments);
        // Finds the last entry not above the length. The two returns before it leave a length
        // above arc[0] and below the last entry, so both i and i + 1 are valid. If arc[3] is 1.5
        // and arc[4] is 2.0, a length of 1.75 gives i = 3, a share of 0.5 and a parameter of 3.5 /
        // 32.
        const int32_t i = int32_t(std::upper_bound(arc, arc + kSamples + 1, length) - arc) - 1;
        const float span = arc[i + 1] - arc[i];
        const float share = span > 0.0f ? (length - arc[i]) / span : 0.0f;
        return (float(i) + share) / float(kSamplesPerSegment);
    }
};

// One table for each thread, so updates on several threads need no lock. It remembers a single
// group: soldiers of one group should be updated in succession, since switching back and forth
// rebuilds the table at every switch.
thread_local lpCurveFrame t_lpCurveFrame;

// Returns the thread's table, rebuilt first if any input differs. The reference is to shared
// storage, so its contents hold only until this thread asks for another group.
lpCurveFrame& CurveFrameOf(const aiLittlePeopleGroupPhysics& physics)
{
    lpCurveFrame& kept = t_lpCurveFrame;
    const aiPhysicsState& trajectory = physics.m_common.m_trajectory;
    if (!kept.valid || !lpSameBytes<sizeof(kept.key.curve)>(kept.key.curve, physics.m_curve) ||
        !lpSameBytes<sizeof(float)>(&kept.key.followerParameter, &physics.m_followerParameter) ||
        kept.key.followerSegment != physics.m_followerSegment ||
        !lpSameBytes<sizeof(maVector3D)>(&kept.key.position, &trajectory.m_position) ||
        !lpSameBytes<sizeof(maQuaternion)>(&kept.key.orientation, &trajectory.m_orientation))
        kept.Build(physics, lpCurveFrame::KeyOf(physics));
    return kept;
}
} // namespace

// Brings one soldier up to date for the frame. Dead soldiers, and groups without the People flag,
// keep the matrices they have. In the individual case the world matrix leads and the local one
// follows; in the block case at the end it is the other way round.
void aiLittlePerson_Update(aiLittlePerson* person, const aiLittlePeopleGroupPhysics* physics)
{
    if (person == nullptr || physics == nullptr || (person->m_flags & aiLittlePersonFlag_Dead) != 0 ||
        (physics->m_groupFlags & aiLittlePeopleGroupFlag_People) == 0)
        return;
    if ((physics->m_groupFlags & aiLittlePeopleGroupFlag_Individual) != 0)
    {
        if ((person->m_flags & aiLittlePersonFlag_Parachute) != 0)
        {
            // The canopy flight belongs to the jump; only the frame is kept in step here.
            aiLittlePerson_UpdateLocalMatrix(*person, *physics);
            return;
        }
        if ((person->m_flags & aiLittlePersonFlag_Moving) != 0)
        {
            // The time step is asked for at the soldier's own position, so soldiers of one group
            // may advance by different amounts.
            const float dt = coTimeManager_GetLocalTimeStepAt(int32_t(physics->m_common.m_entityId),
                                                              Translation(person->m_worldMatrix), 0);
            aiLittlePerson_RunToTarget(*person, *physics, dt);
        }
        aiLittlePerson_UpdateLocalMatrix(*person, *physics);
        return;
    }
    if (physics->m_moveMode == aiLittlePeopleMoveMode_Curve)
    {
        // Columns follow the bend of the curve instead of swinging as a block: each soldier
        // stands its formation depth along the curve from the follower, by the group's
        // arc-length table.
        lpCurveFrame& curve = CurveFrameOf(*physics);
        // Must precede the reads of rowFrame and rowLocal. It does nothing when the previous
        // soldier stood at the same depth.
        curve.SetRow(*physics, person->m_formationOffset.z);
        const maMatrix4x4& row = curve.rowFrame;
        const float side = person->m_formationOffset.x;
        // The sideways offset runs along the row's own x axis, so a row stays square to the curve
        // on a bend.
        const float x = row.m[3][0] + row.m[0][0] * side;
        const float y = row.m[3][1] + row.m[0][1] * side;
        const float z = row.m[3][2] + row.m[0][2] * side;
        // The world frame is the row's moved sideways; the local one is its product with the
        // group's inverse, of which only the translation row differs from the row's.
        std::memcpy(person->m_worldMatrix.m, row.m, sizeof(float) * 12);
        // Twelve floats are the three axis rows. They are the same for the whole row, because a
        // sideways shift does not turn a soldier.
        std::memcpy(person->m_localMatrix.m, curve.rowLocal.m, sizeof(float) * 12);
#if defined(__SSE__)
        // The place is packed in registers: built in memory from parts and read back whole, the
        // read waits for the parts' stores to retire.
        const __m128 place = _mm_setr_ps(x, y, z, 1.0f);
        _mm_storeu_ps(person->m_worldMatrix.m[3], place);
        // The local position is the world position taken through the inverse group frame; the 1 in
        // the last component brings in the inverse's translation.
        _mm_storeu_ps(person->m_localMatrix.m[3], maMatrix4x4_RowProductSse(place, curve.inverse));
#else
        const float place[4] = {x, y, z, 1.0f};
        std::memcpy(person->m_worldMatrix.m[3], place, sizeof(place));
        maMatrix4x4_RowProduct(person->m_localMatrix.m[3], place, curve.inverse);
#endif
        return;
    }
    // The local matrix is left untouched, so the formation moves and turns rigidly with the group.
    maMatrix4x4_Multiply(&person->m_worldMatrix, aiLittlePeopleGroup_FrameMatrix(*physics), person->m_localMatrix);
}

// ---------------------------------------------------------------------------
// Main-thread passes of a group

void aiLittlePeopleGroupEntity::CollectObstacles()
{
    aiLittlePerson* people = GetPeople();
    if (people == nullptr)
        return;
    const slCityScape* cityscape = gfxEnvironment_GetCityScape();
    const aiLittlePeopleManager* manager = aiLittlePeopleManager::GetInstance();
    std::vector<std::pair<int32_t, int32_t>> found;
    for (uint32_t i = 0; i < PersonCount; ++i)
    {
        aiLittlePerson& person = people[i];
        if ((person.m_flags & aiLittlePersonFlag_Dead) != 0 || (person.m_flags & aiLittlePersonFlag_Moving) == 0)
            continue;
        // Tested after the flags, so dead and idle soldiers use up no turn. A soldier refused here
        // keeps its earlier points, because the count is reset only after this test, and goes on
        // steering by them.
        if (!aiLittlePeople_TakeGatherTurn())
            continue;
        person.m_avoidanceCount = 0;
        const maVector3D P = aiLittlePerson_ProbePoint(person);
        const float R = AvoidanceRadiusOf(person);
        // The box reaches upwards from the probe point and not below it.
        const maAlignedBox box = {maVector3D(P.x - R, P.y, P.z - R),
                                  maVector3D(P.x + R, P.y + M::ObstacleBoxHeight, P.z + R)};
        if (cityscape != nullptr)
        {
            found.clear();
            cityscape->FindPlacementsInSphere(P, M::BuildingQueryScale * R, found);
            // Sources are taken in a fixed order: buildings, then entities, then soldiers of
            // groups. They share one set of slots, so the cap on buildings limits how much the
            // first source can use up.
            const size_t n = std::min<size_t>(found.size(), M::MaxBuildingPlacements);
            for (size_t k = 0; k < n && person.m_avoidanceCount < M::MaxObstaclePoints; ++k)
            {
                const slCityScapePlacement* placement = cityscape->GetPlacementInCell(found[k].first, found[k].second);
                aiVacantBox placementBox;
                if (placement != nullptr && aiLittlePeople_PlacementBox(*placement, 0.0f, &placementBox))
                    AddPoint(person, ClampIntoBox(placementBox, P), M::BuildingWeight);
            }
        }
        if (person.m_avoidanceCount < M::MaxObstaclePoints)
            VisitObstacleEntities(box, [&](const aiEntityOccupancyData& data) {
                // The second condition stops the walk as soon as the last slot is filled, instead
                // of after one more failed attempt.
                return AddPoint(person, ClampIntoBox(OccupancyBox(data, 0.0f), P), M::VehicleWeight) &&
                       person.m_avoidanceCount < M::MaxObstaclePoints;
            });
        if (manager == nullptr)
            continue;
        for (const aiLittlePeopleGroupEntity* other : manager->GetGroups())
        {
            if (person.m_avoidanceCount >= M::MaxObstaclePoints)
                break;
            const float* b = other->m_bounds;
            // Bounds hold the minimum corner in entries 0 to 2 and the maximum in 3 to 5.
            // Rejecting a whole group here saves testing its soldiers one by one.
            if (b[3] < box.min.x || b[0] > box.max.x || b[4] < box.min.y || b[1] > box.max.y || b[5] < box.min.z ||
                b[2] > box.max.z)
                continue;
            const aiLittlePerson* others = other->GetPeople();
            for (uint32_t k = 0; others != nullptr && k < other->PersonCount; ++k)
            {
                // The soldier's own group is in the list as well, and without this test it would
                // avoid itself.
                if (&others[k] == &person)
                    continue;
                const maVector3D q = Translation(others[k].m_worldMatrix);
                if (SquaredDistanceToBox(q, box.min, box.max) > M::SoldierReach * M::SoldierReach)
                    continue;
                maVector3D towards;
                // The stored point is the other soldier's position drawn towards the probe point
                // by its reach, so its near side counts rather than its centre.
                utlMoveTowards(&towards, q, P, M::SoldierReach);
                AddPoint(person, towards, M::SoldierWeight);
                // The first soldier found in reach stands for its group, not the nearest, which
                // keeps one dense group from filling the slots.
                break; // one soldier of each group
            }
        }
    }
}

void aiLittlePeopleGroupEntity::FollowGround()
{
    aiLittlePeopleGroupPhysics* physics = GetGroupPhysics();
    aiLogicLittlePeopleGroup* logic = GetGroupLogic();
    aiLittlePerson* people = GetPeople();
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    if (physics == nullptr || people == nullptr || scene == nullptr)
        return;
    maVector3D& groupPosition = physics->m_common.m_trajectory.m_position;
    const float g = scene->GetTerrainHeight(groupPosition, nullptr);
    // Taken before the group's height is changed; afterwards the difference would be lost, and the
    // local heights below need it.
    const float groundDelta = g - groupPosition.y;
    if (logic == nullptr || logic->m_state != aiLittlePeopleState_Jumping)
        groupPosition.y = g;
    for (uint32_t i = 0; i < PersonCount; ++i)
    {
        aiLittlePerson& person = people[i];
        maVector3D p = Translation(person.m_worldMatrix);
        const float dx = p.x - person.m_lastGroundSample[0], dz = p.z - person.m_lastGroundSample[1];
        // Skipping leaves the old sample in place, so tiny moves add up until they pass the
        // threshold. A NaN difference also counts as not moved.
        if (!(dx * dx + dz * dz >= k_movedEpsilonSq))
            continue;
        if ((person.m_flags & aiLittlePersonFlag_Riding) != 0)
            continue;
        // The tile and triangle from the soldier's last query go in as a hint, and what comes back
        // is kept for the next one.
        twTerrainQueryHint hint = {person.m_groundCaches[0], person.m_groundCaches[1]};
        const float h = scene->GetTerrainHeight(p, &hint);
        person.m_groundCaches[0] = hint.tile;
        person.m_groundCaches[1] = hint.triangle;
        if ((person.m_flags & aiLittlePersonFlag_Parachute) != 0)
        {
            if (p.y > h)
            {
                // The swing is full from 10 units above the ground and fades below that, 0.4 at 4
                // units. The ground sample is not updated in the air, so the soldier is still
                // tested for touch-down on later calls even if it then drops straight down.
                person.m_swingAmplitude = std::min((p.y - h) / 10.0f, 1.0f);
                continue;
            }
            // Touch-down: the canopy goes, the soldier stands upright facing where it looked.
            person.m_flags &= ~aiLittlePersonFlag_Parachute;
            if (gfxSwarmInfantryInstance* instance = GetPersonInstance(i))
                instance->ReleaseParachute();
            maVector3D z = maMatrix4x4_GetAxis(person.m_worldMatrix, 2);
            z.y = 0.0f;
            // A soldier looking straight up or down has no horizontal direction left after
            // flattening, so +z stands in.
            if (maVector3D::LengthSquared(z) == 0.0f)
                z = maVector3D(0.0f, 0.0f, 1.0f);
            person.m_worldMatrix = aiLittlePeople_LookMatrix(z, p);
            // Running takes precedence when both flags are set; with neither, the animation is
            // left as it is.
            if ((person.m_flags & aiLittlePersonFlag_Running) != 0)
                SetPersonAnimation(i, aiLittlePeopleAnimation_Run);
            else if ((person.m_flags & aiLittlePersonFlag_Walking) != 0)
                SetPersonAnimation(i, aiLittlePeopleAnimation_Walk);
        }
        const float oldHeight = p.y;
        p.y = h;
        SetTranslation(person.m_worldMatrix, p);
        person.m_lastGroundSample[0] = p.x;
        person.m_lastGroundSample[1] = p.z;
        // Keeps the local height in step with both changes. If the group was raised by 2 and the
        // ground put the soldier 3 higher, the local height gains 1, so a level group frame still
        // gives the new world height.
        person.m_localMatrix.m[3][1] += (h - oldHeight) - groundDelta;
    }
}

void aiLittlePeopleGroupEntity::FindVacantPositionNear(maVector3D& point)
{
    const slCityScape* cityscape = gfxEnvironment_GetCityScape();
    if (cityscape == nullptr)
        return;
    // Boxes within 30 units are gathered with a margin of 0.25, then cells 2 units apart are
    // tried. Without a cityscape the point stays as given.
    const aiFindVacantPosition finder(cityscape, point, 30.0f, 0.25f);
    finder.FindNear(&point, point, 2.0f);
}

// ---------------------------------------------------------------------------
// Vacant positions

bool aiLittlePeople_PlacementBox(const slCityScapePlacement& placement, float margin, aiVacantBox* box)
{
    const slCityScapeStructure* structure = placement.GetStructure();
    if (structure == nullptr || box == nullptr)
        return false;
    const maVector3D lo = structure->GetBoundsMin();
    const maVector3D hi = structure->GetBoundsMax();
    const float sx = slCityScapePlacement::DecodeScale(placement.scaleX);
    const float sz = slCityScapePlacement::DecodeScale(placement.scaleZ);
    const float s = slCityScapePlacement::DecodeUnit(placement.sine);
    const float c = slCityScapePlacement::DecodeUnit(placement.cosine);
    // Bounds need not be centred on the model's origin, so their middle is carried into the world
    // and used as the box centre.
    const maVector3D centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    maVector3D worldCentre;
    placement.TransformPoint(&worldCentre, centre);
    box->matrix = maMatrix4x4_Identity;
    // The axes are pure rotation; scale goes into the half extents, because the tests against the
    // box work in unscaled local units.
    maMatrix4x4_SetAxis(&box->matrix, 0, maVector3D(c, 0.0f, s), 0.0f);
    maMatrix4x4_SetAxis(&box->matrix, 2, maVector3D(-s, 0.0f, c), 0.0f);
    SetTranslation(box->matrix, worldCentre);
    // Bounds in x of -4 to 6 with a scale of 2 and a margin of 0.25 give a half extent of 10.25.
    // Height takes neither scale nor margin.
    box->halfExtents = maVector3D((hi.x - lo.x) * 0.5f * sx + margin, (hi.y - lo.y) * 0.5f,
                                  (hi.z - lo.z) * 0.5f * sz + margin);
    return true;
}

aiFindVacantPosition::aiFindVacantPosition(const slCityScape* cityscape, const maVector3D& point, float radius,
                                           float margin)
    : m_point(point)
{
    if (cityscape != nullptr)
    {
        std::vector<std::pair<int32_t, int32_t>> found;
        cityscape->FindPlacementsInSphere(point, radius, found);
        // Buildings are added first and may take all the boxes; vehicles and other entities get
        // what remains.
        const size_t n = std::min<size_t>(found.size(), MaxBoxes);
        m_placements.reserve(n);
        for (size_t k = 0; k < n; ++k)
        {
            slCityScapePlacement* placement = cityscape->GetPlacementInCell(found[k].first, found[k].second);
            if (placement == nullptr)
                continue;
            // The placement is kept even when no box can be made for it, so the two lists need not
            // match by index.
            m_placements.push_back(placement);
            aiVacantBox box;
            if (aiLittlePeople_PlacementBox(*placement, margin, &box))
                AddBox(box.matrix, box.halfExtents);
        }
    }
    const maAlignedBox area = {maVector3D(point.x - radius, point.y - 2.0f, point.z - radius),
                               maVector3D(point.x + radius, point.y + 2.0f, point.z + radius)};
    VisitObstacleEntities(area, [&](const aiEntityOccupancyData& data) {
        const aiVacantBox box = OccupancyBox(data, margin);
        // A false answer from a full array ends the entity walk.
        return AddBox(box.matrix, box.halfExtents);
    });
}

bool aiFindVacantPosition::AddBox(const maMatrix4x4& matrix, const maVector3D& halfExtents)
{
    if (m_boxCount >= MaxBoxes)
        return false;
    m_boxes[m_boxCount++] = aiVacantBox{matrix, halfExtents};
    return true;
}

// Tests the ground plan only: height is ignored, so a point above a roof is still taken. A point
// exactly on an edge is free. Only the boxes gathered by the constructor are known here, so the
// answer means little far outside its radius.
bool aiFindVacantPosition::IsFree(const maVector3D& point) const
{
    for (uint32_t i = 0; i < m_boxCount; ++i)
    {
        maVector3D local;
        maMatrix4x4_InverseTransformPoint(&local, m_boxes[i].matrix, point);
        if (std::fabs(local.x) < m_boxes[i].halfExtents.x && std::fabs(local.z) < m_boxes[i].halfExtents.z)
            return false;
    }
    return true;
}

// Returns the first free cell in scan order, at the height of the given point. Output and input
// may be the same variable, as in FindVacantPositionNear, because the output is written only just
// before returning.
void aiFindVacantPosition::FindNear(maVector3D* out, const maVector3D& point, float step) const
{
    // With a step of 0 every cell would be the same point, and the search could run through all
    // the rings for nothing.
    if (m_boxCount == 0 || !(step > 0.0f))
    {
        *out = point;
        return;
    }
    // Rings grow until a cell is free; boxes of absurd size give up at the last ring.
    for (int32_t k = 0; k <= k_maxRings; ++k)
    {
        for (int32_t row = -k; row <= k; ++row)
            for (int32_t column = -k; column <= k; ++column)
            {
                // Only the border of the square is tried, since its inside belonged to smaller
                // rings. Ring 0 is the point itself, ring 1 has 8 cells and ring 2 has 16.
                if (k > 0 && std::abs(row) != k && std::abs(column) != k)
                    continue;
                // Rows run from low z to high, so within a ring a corner can be chosen before a
                // closer cell on a side. With a step of 2 the last ring lies 512 units out.
                const maVector3D cell(point.x + float(column) * step, point.y, point.z + float(row) * step);
                if (IsFree(cell))
                {
                    *out = cell;
                    return;
                }
            }
    }
    *out = point;
}
