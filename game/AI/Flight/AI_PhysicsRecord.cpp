/*
 * Fills and reads the plain-data records behind flight physics, jolts and avoidance. Resets zero
 * the bytes first and then write the fields whose neutral value is not zero. Velocity is derived
 * from orientation and speed on demand, and both position prediction and clearance ranking build
 * on it. An avoidance pass runs in order: the record is reset, a visitor is begun on it, and
 * candidates are offered one at a time until the four slots hold the tightest encounters.
 */
#include "AI/Flight/AI_PhysicsRecord.h"

#include <cmath>
#include <cstring>

#include "AI/Mission/AI_EntityPlacement.h"
#include "Maths/MA_Random.h"
#include "Maths/MA_Scalar.h"

maVector3D aiPhysicsState::GetVelocity() const
{
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, m_orientation);
    return maVector3D(forward.x * m_speed, forward.y * m_speed, forward.z * m_speed);
}

// Extrapolates in a straight line: turning and speed changes within t are ignored, so the error
// grows with t in a manoeuvre. A negative t gives a point behind.
maVector3D aiPhysicsState::PredictPosition(float t) const
{
    const maVector3D velocity = GetVelocity();
    return maVector3D(m_position.x + velocity.x * t, m_position.y + velocity.y * t, m_position.z + velocity.z * t);
}

aiPhysicsState aiPhysicsState_Make(const maVector3D& position, const maQuaternion& orientation, float speed)
{
    aiPhysicsState state;
    state.m_position = position;
    state.m_speed = speed;
    state.m_orientation = orientation;
    return state;
}

void aiPhysics_Reset(aiPhysics& record, const aiEntityPlacement& entity, const aiFlightPhysicsRow* row)
{
    // The zeroing also covers the network and state flags, which no later line sets. It must stay
    // ahead of the assignments below.
    std::memset(&record, 0, sizeof(record));
    record.m_entityId = entity.entityID;
    record.m_propertiesIndex = entity.physicsPropertiesIndex;
    record.m_entityWord = entity.damageFlags;
    record.m_physicsFlags = 0;
    record.m_trajectory.m_position = entity.position;
    record.m_trajectory.m_orientation = entity.orientation;
    const bool aircraft = entity.type == aiEntityType_SimpleAIAircraft ||
                          entity.type == aiEntityType_ComplexAIAircraft || entity.type == aiEntityType_PlayerAircraft;
    if (aircraft)
    {
        // With a row of 50 to 150 the aircraft starts at 100.
        record.m_trajectory.m_speed = row != nullptr ? (row->MinAirSpeed + row->MaxAirSpeed) * 0.5f : 0.0f;
        record.m_physicsFlags |= entity.type == aiEntityType_PlayerAircraft ? aiPhysicsFlag_Player : aiPhysicsFlag_AIAircraft;
    }
    else
    {
        record.m_trajectory.m_speed = 0.0f;
    }
}

void aiFlightPhysics_ResetFlight(aiFlightPhysics& record)
{
    // Clearing starts at the first field after the common head, so the id, pose and speed survive.
    // A field added before m_joltOffset would escape this reset. The size is that of
    // aiFlightPhysics alone, so the extra fields of a longer record built on it are not cleared.
    const size_t head = offsetof(aiFlightPhysics, m_joltOffset);
    std::memset(reinterpret_cast<uint8_t*>(&record) + head, 0, sizeof(record) - head);
    // All-zero bytes are not a rotation, so the identity has to be written after the clearing.
    record.m_joltAppliedRotation = maQuaternion_Identity;
    record.m_minSpeed = -1.0f;
}

void aiFlightPhysics_Reset(aiFlightPhysics& record, const aiEntityPlacement& entity, const aiFlightPhysicsRow* row)
{
    aiPhysics_Reset(record.m_common, entity, row);
    aiFlightPhysics_ResetFlight(record);
}

float aiFlightPhysics_GetLowSpeedFactor(const aiFlightPhysics& record, const aiFlightPhysicsRow& row)
{
    const float reference = 0.4f * row.MinAirSpeed;
    // Written as a negated test so that a NaN also returns here, along with zero and negative
    // speeds that would spoil the division.
    if (!(reference > 0.0f))
        return 0.0f;
    // Equals 2 - speed / reference. With MinAirSpeed 50 the reference is 20: at speed 20 or below
    // the clamped factor is 1, at 30 it is 0.5, and from 40 up it is 0.
    const float f = 1.0f - (record.m_common.m_trajectory.m_speed - reference) / reference;
    return row.TaxiingRotation * maClamp(f, 0.0f, 1.0f);
}

// Replaces any jolt still in progress instead of adding to it. The applied offset and rotation are
// left alone.
void aiFlightPhysics_SetJolt(aiFlightPhysics& record, const maVector3D& offset, const maVector3D& angles)
{
    record.m_joltOffset = offset;
    record.m_joltAngles = angles;
}

void aiFlightPhysics_RandomJolt(aiFlightPhysics& record, float strength)
{
    // The offset is drawn before the angles; swapping the two draws would change the result for
    // the same generator state.
    const maVector3D offset = maVector3_RandomInBox(maVector3D(0.01f, 0.03f, 0.03f));
    const maVector3D angles = maVector3_RandomInBox(maVector3D(0.4f, 0.2f, 0.4f));
    aiFlightPhysics_SetJolt(record, maVector3D(offset.x * strength, offset.y * strength, offset.z * strength),
                            maVector3D(angles.x * strength, angles.y * strength, angles.z * strength));
}

bool aiFlightPhysics_IsWarspeedHot(const aiFlightPhysics& record)
{
    return record.m_warspeedHeat > 0.0f;
}

float aiFlightPhysics_GetWarspeedOverheated(const aiFlightPhysics& record)
{
    return record.m_warspeedOverheated != 0 ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------------------
// Avoidance record

void aiAvoidanceData_Reset(aiAvoidanceData& record, float groundHeight)
{
    std::memset(&record, 0, sizeof(record));
    record.groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
    record.groundHeight = groundHeight;
    // The zeroed radius would count as an occupied slot, since only a negative radius marks an
    // empty one.
    for (aiAvoidanceNeighbour& neighbour : record.neighbours)
        neighbour.radius = -1.0f;
    record.radius = 1.0f;
    // Zero could be a real leaf, so absence needs its own value.
    record.leafIndex = aiAvoidance_NoLeaf;
}

float aiAvoidance_Clearance(const maVector3D& positionA, const maVector3D& velocityA, float radiusA,
                            const maVector3D& positionB, const maVector3D& velocityB, float radiusB)
{
    // Closest approach from now on of B relative to A.
    const maVector3D d(positionB.x - positionA.x, positionB.y - positionA.y, positionB.z - positionA.z);
    const maVector3D v(velocityB.x - velocityA.x, velocityB.y - velocityA.y, velocityB.z - velocityA.z);
    const float vv = maVector3D::Dot(v, v);
    float t = 0.0f;
    // With almost no relative motion the distance stays constant, so t remains 0 and the division
    // by a tiny number is avoided. Otherwise t minimises |d + v t|, and the clamp makes a pair
    // that is already separating count at its present distance. Example: B is 100 m ahead and
    // closing at 20 m/s, so t = 2000 / 400 = 5 and the centres meet; with radii of 5 each the
    // result is -10. Negative means the spheres overlap.
    if (vv > maEpsilon23)
        t = maMax(0.0f, -maVector3D::Dot(d, v) / vv);
    const maVector3D closest(d.x + v.x * t, d.y + v.y * t, d.z + v.z * t);
    return maVector3D::Length(closest) - radiusA - radiusB;
}

// Must run before candidates are offered. Only the visitor is written; the record's slots keep
// their contents until candidates overwrite them. The visitor holds a pointer to the record, which
// has to outlive the pass.
void aiAvoidanceCandidateVisitor_Begin(aiAvoidanceCandidateVisitor& visitor, aiAvoidanceData& record, int32_t ownId,
                                       const aiPhysicsState& own, float ownRadius)
{
    visitor.record = &record;
    visitor.ownId = ownId;
    visitor.ownPosition = own.m_position;
    visitor.ownVelocity = own.GetVelocity();
    visitor.ownRadius = ownRadius;
    visitor.used = 0;
}

bool aiAvoidanceData_AddCandidate(aiAvoidanceCandidateVisitor& visitor, int32_t candidateId, aiEntityType kind,
                                  uint16_t candidateFlightFlags, const aiPhysicsState& candidate, float radius)
{
    if (visitor.record == nullptr || candidateId == visitor.ownId)
        return false;
    const bool aircraft = kind == aiEntityType_SimpleAIAircraft || kind == aiEntityType_ComplexAIAircraft ||
                          kind == aiEntityType_PlayerAircraft;
    // The flight flags are tested for aircraft only; for other kinds the type alone decides.
    if (aircraft ? (candidateFlightFlags & aiFlightFlag_Reserved) != 0
                 : kind != aiEntityType_Building && kind != aiEntityType_LandMark)
        return false;
    aiAvoidanceNeighbour* slots = visitor.record->neighbours;
    if (visitor.used < aiAvoidance_SlotCount)
    {
        slots[visitor.used].state = candidate;
        slots[visitor.used].radius = radius;
        ++visitor.used;
        return true;
    }
    // Own aircraft and neighbour can be passed in either order, because swapping them negates both
    // relative vectors and leaves the distance unchanged.
    auto clearance = [&](const aiPhysicsState& state, float r) {
        return aiAvoidance_Clearance(state.m_position, state.GetVelocity(), r, visitor.ownPosition, visitor.ownVelocity,
                                     visitor.ownRadius);
    };
    // Finds the least threatening slot. On a tie the lower index wins, as the comparison is
    // strict.
    int32_t widest = 0;
    float widestClearance = clearance(slots[0].state, slots[0].radius);
    for (int32_t i = 1; i < aiAvoidance_SlotCount; ++i)
    {
        const float c = clearance(slots[i].state, slots[i].radius);
        if (c > widestClearance)
        {
            widest = i;
            widestClearance = c;
        }
    }
    // The newcomer must be strictly tighter. With slot clearances 10, 40, 25 and 5, a candidate at
    // 30 replaces slot 1, while one at 40 is refused.
    if (!(widestClearance > clearance(candidate, radius)))
        return false;
    slots[widest].state = candidate;
    slots[widest].radius = radius;
    return true;
}
