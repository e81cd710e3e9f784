/*
 * Checks the plain-data records behind an entity's flight and avoidance state through the free
 * functions that work on them. The physics tests build a record from a placement and a properties
 * row, then read back start speed, low-speed factor, velocity, prediction, jolt and heat. The
 * avoidance tests reset a neighbour table, feed candidates through a visitor and measure
 * clearances. Records are filled with a byte pattern or reset before use, because they carry no
 * initial values of their own. The jolt test also swaps the current random generator and has to
 * put the old one back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Utility/UTL_Random.h"

namespace
{
// Columns other than these three stay zero. The default taxiing value of 1 leaves a low-speed
// factor unscaled.
aiFlightPhysicsRow Row(float minSpeed, float maxSpeed, float taxiing = 1.0f)
{
    aiFlightPhysicsRow row;
    std::memset(&row, 0, sizeof(row));
    row.MinAirSpeed = minSpeed;
    row.MaxAirSpeed = maxSpeed;
    row.TaxiingRotation = taxiing;
    return row;
}

// The quaternion is given as w, x, y, z, so this is half a turn about the y axis, which the reset
// test recognises by y being 1.
aiEntityPlacement Placement(aiEntityType type)
{
    aiEntityPlacement placement;
    placement.type = type;
    placement.entityID = 17;
    placement.physicsPropertiesIndex = 3;
    placement.position = maVector3D(1.0f, 200.0f, -3.0f);
    placement.orientation = maQuaternion(0.0f, 0.0f, 1.0f, 0.0f);
    return placement;
}

TEST(aiPhysicsRecord, ResetStartsAircraftAtTheMeanAirSpeedAndOtherTypesAtRest)
{
    struct Case
    {
        aiEntityType type;
        float speed;
        uint32_t flags;
    };
    const Case cases[] = {{aiEntityType_SimpleAIAircraft, 125.0f, aiPhysicsFlag_AIAircraft},
                          {aiEntityType_ComplexAIAircraft, 125.0f, aiPhysicsFlag_AIAircraft},
                          {aiEntityType_PlayerAircraft, 125.0f, aiPhysicsFlag_Player},
                          {aiEntityType_ComplexVehicle, 0.0f, 0u},
                          {aiEntityType_Building, 0.0f, 0u},
                          {aiEntityType_Ship, 0.0f, 0u}};
    // The mean of 50 and 200 is the 125 expected for the three aircraft types.
    const aiFlightPhysicsRow row = Row(50.0f, 200.0f);
    for (const Case& c : cases)
    {
        aiFlightPhysics record;
        // The fill makes a field that the reset forgets show up as garbage instead of passing as a
        // lucky zero.
        std::memset(&record, 0xCD, sizeof(record));
        // Kept in a local because its damage flags are compared with the record after the reset.
        const aiEntityPlacement placement = Placement(c.type);
        aiFlightPhysics_Reset(record, placement, &row);
        EXPECT_EQ(record.m_common.m_entityId, 17u) << c.type;
        EXPECT_EQ(record.m_common.m_propertiesIndex, 3) << c.type;
        EXPECT_EQ(record.m_common.m_entityWord, placement.damageFlags) << c.type;
        EXPECT_EQ(record.m_common.m_networkFlags, 0) << c.type;
        EXPECT_EQ(record.m_common.m_physicsFlags, c.flags) << c.type;
        EXPECT_EQ(record.m_common.m_trajectory.m_speed, c.speed) << c.type;
        EXPECT_EQ(record.m_common.m_trajectory.m_position.y, 200.0f) << c.type;
        EXPECT_EQ(record.m_common.m_trajectory.m_orientation.y, 1.0f) << c.type;
        // Flight fields: no override, identity applied rotation, everything else zero.
        EXPECT_EQ(record.m_minSpeed, -1.0f) << c.type;
        EXPECT_EQ(record.m_joltAppliedRotation.w, 1.0f) << c.type;
        EXPECT_EQ(record.m_joltAppliedRotation.x, 0.0f) << c.type;
        EXPECT_EQ(record.m_flightFlags, 0) << c.type;
        EXPECT_EQ(record.m_warspeedHeat, 0.0f) << c.type;
        EXPECT_EQ(record.m_contrailOn, 0) << c.type;
        EXPECT_EQ(record.m_swayPeriod[1], 0.0f) << c.type;
        EXPECT_EQ(record.m_pathState[2], 0u) << c.type;
    }
    // Without a row an aircraft starts at rest rather than reading nothing.
    aiPhysics head;
    // This form resets the common head alone, so no flight fields take part.
    aiPhysics_Reset(head, Placement(aiEntityType_ComplexAIAircraft), nullptr);
    EXPECT_EQ(head.m_trajectory.m_speed, 0.0f);
}

TEST(aiPhysicsRecord, LowSpeedFactorFadesBetweenPointFourAndPointEightOfMinimumSpeed)
{
    struct Case
    {
        float speed;
        float factor;
    };
    // MinAirSpeed 50: full up to 20, none from 40; TaxiingRotation 0.5.
    const Case cases[] = {{0.0f, 0.5f}, {20.0f, 0.5f}, {30.0f, 0.25f}, {40.0f, 0.0f}, {100.0f, 0.0f}};
    // The fade runs from 0.4 * 50 = 20 to 0.8 * 50 = 40. At speed 30 half of it is left, and the
    // taxiing value 0.5 scales that to 0.25.
    const aiFlightPhysicsRow row = Row(50.0f, 200.0f, 0.5f);
    aiFlightPhysics record;
    aiFlightPhysics_Reset(record, Placement(aiEntityType_ComplexAIAircraft), &row);
    for (const Case& c : cases)
    {
        // Speed is the one input that changes between cases, so the record needs no new reset.
        record.m_common.m_trajectory.m_speed = c.speed;
        EXPECT_FLOAT_EQ(aiFlightPhysics_GetLowSpeedFactor(record, row), c.factor) << c.speed;
    }
    // A row without a minimum speed gives no attitude instead of a division by zero.
    EXPECT_EQ(aiFlightPhysics_GetLowSpeedFactor(record, Row(0.0f, 0.0f)), 0.0f);
}

TEST(aiPhysicsRecord, VelocityAndPredictionFollowTheNose)
{
    // Yaw of 90 degrees: the nose points along +X.
    const float h = std::sqrt(0.5f);
    // Both w and y are the cosine and sine of 45 degrees, half the turn, as a quaternion needs.
    const aiPhysicsState state = aiPhysicsState_Make(maVector3D(1.0f, 2.0f, 3.0f), maQuaternion(h, 0.0f, h, 0.0f), 10.0f);
    EXPECT_EQ(state.m_speed, 10.0f);
    const maVector3D v = state.GetVelocity();
    EXPECT_NEAR(v.x, 10.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    // Two seconds at speed 10 add 20 to the starting x of 1, while y and z stay where they were.
    const maVector3D p = state.PredictPosition(2.0f);
    EXPECT_NEAR(p.x, 21.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
}

// The offset box is drawn before the angles box, each z, y, x, then scaled by the strength.
TEST(aiPhysicsRecord, RandomJoltDrawsOffsetThenAnglesEachZYX)
{
    // Two generators share one seed: the jolt draws from the current one, and the test replays the
    // same sequence from the other.
    utlRandom generator;
    utlRandom_Seed(&generator, 4242u);
    // The replaced generator is remembered, since the current one is a local that ends with this
    // test.
    utlRandom* previous = utlRandom_SetCurrent(&generator);
    utlRandom expected;
    utlRandom_Seed(&expected, 4242u);
    aiFlightPhysics record;
    std::memset(&record, 0, sizeof(record));
    aiFlightPhysics_RandomJolt(record, 2.0f);
    // The draws must stay in this order. Swapping two of them would hand each axis a different
    // number of the sequence, even where the ranges are equal.
    const float oz = utlRandom_FloatRange(&expected, -0.03f, 0.03f);
    const float oy = utlRandom_FloatRange(&expected, -0.03f, 0.03f);
    const float ox = utlRandom_FloatRange(&expected, -0.01f, 0.01f);
    const float az = utlRandom_FloatRange(&expected, -0.4f, 0.4f);
    const float ay = utlRandom_FloatRange(&expected, -0.2f, 0.2f);
    const float ax = utlRandom_FloatRange(&expected, -0.4f, 0.4f);
    // Exact comparison works here because both sides do the same float arithmetic on the same
    // draws.
    EXPECT_EQ(record.m_joltOffset.x, ox * 2.0f);
    EXPECT_EQ(record.m_joltOffset.y, oy * 2.0f);
    EXPECT_EQ(record.m_joltOffset.z, oz * 2.0f);
    EXPECT_EQ(record.m_joltAngles.x, ax * 2.0f);
    EXPECT_EQ(record.m_joltAngles.y, ay * 2.0f);
    EXPECT_EQ(record.m_joltAngles.z, az * 2.0f);
    // Without this the current generator would go on pointing at a local variable that no longer
    // exists.
    utlRandom_SetCurrent(previous);
}

TEST(aiPhysicsRecord, WarspeedReadOuts)
{
    aiFlightPhysics record;
    // The record is uninitialised before this call, so the first two checks rest on what the reset
    // writes.
    aiFlightPhysics_ResetFlight(record);
    EXPECT_FALSE(aiFlightPhysics_IsWarspeedHot(record));
    EXPECT_EQ(aiFlightPhysics_GetWarspeedOverheated(record), 0.0f);
    record.m_warspeedHeat = 0.25f;
    record.m_warspeedOverheated = 1;
    EXPECT_TRUE(aiFlightPhysics_IsWarspeedHot(record));
    // The flag is stored as the integer 1 and read out as the float 1.
    EXPECT_EQ(aiFlightPhysics_GetWarspeedOverheated(record), 1.0f);
}

TEST(aiAvoidanceData, ResetLeavesEveryNeighbourSlotEmpty)
{
    aiAvoidanceData record;
    // A non-zero pattern, so that the zeros expected below must come from the reset.
    std::memset(&record, 0x5A, sizeof(record));
    aiAvoidanceData_Reset(record, 12.5f);
    for (const aiAvoidanceNeighbour& neighbour : record.neighbours)
    {
        // A radius of -1 marks a slot as empty; a real neighbour cannot have it.
        EXPECT_EQ(neighbour.radius, -1.0f);
        EXPECT_EQ(neighbour.state.m_speed, 0.0f);
        EXPECT_EQ(neighbour.state.m_position.x, 0.0f);
    }
    EXPECT_EQ(record.radius, 1.0f);
    EXPECT_EQ(record.groundHeight, 12.5f);
    EXPECT_EQ(record.leafIndex, aiAvoidance_NoLeaf);
}

// Which candidates the visitor takes, and which slot a closer one replaces once all are used.
TEST(aiAvoidanceData, CandidatesFillFourSlotsThenReplaceTheWidestClearance)
{
    aiAvoidanceData record;
    aiAvoidanceData_Reset(record, 0.0f);
    aiAvoidanceCandidateVisitor visitor;
    const aiPhysicsState own = aiPhysicsState_Make(maVector3D(0.0f, 0.0f, 0.0f), maQuaternion_Identity, 0.0f);
    // The visitor is tied to the record and to entity 5, which is how the first case below is
    // recognised as the entity itself.
    aiAvoidanceCandidateVisitor_Begin(visitor, record, 5, own, 1.0f);
    // With everything at rest and equal radii, the order of clearances is simply the order of the
    // x distances.
    auto at = [](float x) { return aiPhysicsState_Make(maVector3D(x, 0.0f, 0.0f), maQuaternion_Identity, 0.0f); };

    struct Case
    {
        int32_t id;
        aiEntityType kind;
        uint16_t flags;
        float x;
        bool taken;
    };
    // The order of the cases matters. The slots fill with 100, 50, 300 and 20; then 400 is wider
    // than the widest slot and is refused, while 10 takes the place of 300 in the third slot.
    const Case cases[] = {
        {5, aiEntityType_ComplexAIAircraft, 0, 1.0f, false},                       // itself
        {6, aiEntityType_ComplexAIAircraft, aiFlightFlag_Reserved, 1.0f, false},   // reported 0x8
        {7, aiEntityType_ComplexVehicle, 0, 1.0f, false},                          // not a building
        {8, aiEntityType_SimpleAIAircraft, aiFlightFlag_OnGround, 100.0f, true},   // on the ground counts
        {9, aiEntityType_Building, 0, 50.0f, true},
        {10, aiEntityType_LandMark, 0, 300.0f, true},
        {11, aiEntityType_PlayerAircraft, 0, 20.0f, true},
        {12, aiEntityType_ComplexAIAircraft, 0, 400.0f, false},                    // farther than every slot
        {13, aiEntityType_ComplexAIAircraft, 0, 10.0f, true},                      // replaces the one at 300
    };
    for (const Case& c : cases)
        EXPECT_EQ(aiAvoidanceData_AddCandidate(visitor, c.id, c.kind, c.flags, at(c.x), 1.0f), c.taken) << c.id;
    // A replacement does not raise the count, so it stays at the number of slots.
    EXPECT_EQ(visitor.used, 4);
    const float xs[] = {100.0f, 50.0f, 10.0f, 20.0f};
    for (int32_t i = 0; i < aiAvoidance_SlotCount; ++i)
        EXPECT_EQ(record.neighbours[i].state.m_position.x, xs[i]) << i;
}

TEST(aiAvoidanceData, ClearanceIsTheClosestApproachLessTheRadii)
{
    // Each call takes position, velocity and radius of one body, then the same of the other. Here
    // 10 apart less radii of 1 and 2 leaves 7.
    const maVector3D zero(0.0f, 0.0f, 0.0f);
    // Standing apart.
    EXPECT_FLOAT_EQ(aiAvoidance_Clearance(zero, zero, 1.0f, maVector3D(10.0f, 0.0f, 0.0f), zero, 2.0f), 7.0f);
    // Head on: they meet.
    EXPECT_FLOAT_EQ(aiAvoidance_Clearance(zero, maVector3D(1.0f, 0.0f, 0.0f), 1.0f, maVector3D(10.0f, 0.0f, 0.0f),
                                          maVector3D(-1.0f, 0.0f, 0.0f), 1.0f),
                    -2.0f);
    // Moving apart: the closest approach is now.
    EXPECT_FLOAT_EQ(aiAvoidance_Clearance(zero, maVector3D(-1.0f, 0.0f, 0.0f), 0.0f, maVector3D(10.0f, 0.0f, 0.0f),
                                          maVector3D(1.0f, 0.0f, 0.0f), 0.0f),
                    10.0f);
    // Passing by 3 m to the side.
    EXPECT_FLOAT_EQ(aiAvoidance_Clearance(zero, maVector3D(0.0f, 0.0f, 1.0f), 0.0f, maVector3D(3.0f, 0.0f, 50.0f),
                                          zero, 0.0f),
                    3.0f);
}
} // namespace
