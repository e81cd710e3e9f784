/*
 * Steps the physics records of ground vehicles, turrets, ships and trains with fixed time steps
 * and compares the result with values worked out by hand. Small builders give zeroed records with
 * a valid orientation, controls are passed in directly, and the step functions change the record
 * in place. Normal and dying steps are separate functions, and the dying state in the record
 * decides which of them has an effect. Because a step builds on what the one before it left in the
 * record, such as the moving flag or the rail cursor, the order of the calls inside a test
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "Maths/MA_Scalar.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Measured from +Z towards +X: a nose along +Z gives 0 and one along +X gives a quarter turn,
// whatever the pitch in between.
float Yaw(const maQuaternion& q)
{
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, q);
    return std::atan2(nose.x, nose.z);
}

// One NaN or infinity in the position or speed is enough to fail. Of the orientation only w is
// looked at.
bool IsFinite(const aiPhysicsState& state)
{
    return std::isfinite(state.m_position.x) && std::isfinite(state.m_position.y) &&
           std::isfinite(state.m_position.z) && std::isfinite(state.m_speed) && std::isfinite(state.m_orientation.w);
}

aiVehiclePhysics MakeVehicle(float speed, float maxSpeed)
{
    aiVehiclePhysics record;
    std::memset(&record, 0, sizeof(record));
    // A quaternion of zeros is not a rotation, so the identity has to be set after the fill. The
    // zeros do serve as neither frozen nor dying.
    record.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
    record.m_common.m_trajectory.m_speed = speed;
    // A level ground, so that laying the vehicle onto it would not tilt it.
    record.m_groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
    record.m_maxSpeed = maxSpeed;
    return record;
}

aiVehicleControls Controls(float throttle, float steering)
{
    aiVehicleControls controls = {};
    controls.throttle = throttle;
    controls.steering = steering;
    return controls;
}

// The columns are two properties, then the starting speed with the controls and time step, then
// the expected outcome.
struct VehicleCase
{
    const char* name;
    float turnOnSpot, reverse;
    float speed, throttle, steering, dt;
    float expectedSpeed, expectedYaw;
};

TEST(VehiclePhysics, SpeedAndSteering)
{
    // The remaining properties keep their defaults. The cases work with an acceleration of 2, a
    // deceleration of 3, a turning radius of 10 and a maximum speed of 10: for instance 0 + 2 * 1
    // = 2, 6 - 3 * 1 = 3, and 9.5 + 2 capped at 10.
    const VehicleCase cases[] = {
        // Without a turn-on-spot rate a stopped or reversing vehicle ignores steering.
        {"stopped, no spot turn", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {"reversing, no spot turn", 0.0f, 5.0f, -2.0f, 0.0f, 1.0f, 0.1f, -2.0f, 0.0f},
        {"stopped, spot turn limits the rate", 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f},
        {"stopped, spot turn below the limit", 0.5f, 0.0f, 0.0f, 0.0f, 0.2f, 1.0f, 0.0f, 0.2f},
        // Moving: the turning circle limits the rate to speed / radius (5 / 10).
        {"turning circle", 0.0f, 0.0f, 5.0f, 0.0f, 2.0f, 0.1f, 5.0f, 0.05f},
        {"turning circle, right", 0.0f, 0.0f, 5.0f, 0.0f, -2.0f, 0.1f, 5.0f, -0.05f},
        {"accelerating", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f, 0.0f},
        {"capped at the maximum speed", 0.0f, 0.0f, 9.5f, 1.0f, 0.0f, 1.0f, 10.0f, 0.0f},
        {"braking uses the deceleration", 0.0f, 0.0f, 6.0f, -1.0f, 0.0f, 1.0f, 3.0f, 0.0f},
        {"no reverse speed: stops at 0", 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {"reverse capped", 0.0f, 5.0f, -4.0f, -1.0f, 0.0f, 1.0f, -5.0f, 0.0f},
    };
    for (const VehicleCase& test : cases)
    {
        aiVehiclePhysicsProperties properties;
        properties.TurnOnSpotRate = test.turnOnSpot;
        properties.MaxReverseSpeed = test.reverse;
        aiVehiclePhysics record = MakeVehicle(test.speed, properties.MaxSpeed);
        // Keeps the height out of the result, so that the distance from the origin is the distance
        // driven.
        record.m_clampToTerrain = 0;
        aiVehiclePhysics_Step(record, Controls(test.throttle, test.steering), &properties, test.dt);
        const aiPhysicsState& state = record.m_common.m_trajectory;
        EXPECT_NEAR(test.expectedSpeed, state.m_speed, 1e-5f) << test.name;
        EXPECT_NEAR(test.expectedYaw, Yaw(state.m_orientation), 1e-5f) << test.name;
        // It moved along its new nose by the new speed.
        EXPECT_NEAR(std::fabs(test.expectedSpeed) * test.dt, maVector3D::Length(state.m_position), 1e-4f) << test.name;
    }
}

TEST(VehiclePhysics, ReversesToMaxReverseSpeedAtFullNegativeThrottle)
{
    aiVehiclePhysicsProperties properties;
    properties.MaxReverseSpeed = 5.0f;
    aiVehiclePhysics record = MakeVehicle(0.0f, properties.MaxSpeed);
    // Ten seconds in total, far more than is needed to reach 5, so the limit has to hold over many
    // steps.
    for (int i = 0; i < 100; ++i)
        aiVehiclePhysics_Step(record, Controls(-1.0f, 0.0f), &properties, 0.1f);
    EXPECT_FLOAT_EQ(-5.0f, record.m_common.m_trajectory.m_speed);
    // The nose points along +Z, so driving in reverse makes z negative.
    EXPECT_LT(record.m_common.m_trajectory.m_position.z, 0.0f);
}

TEST(VehiclePhysics, FrozenOrWithoutPropertiesNothingMoves)
{
    aiVehiclePhysicsProperties properties;
    aiVehiclePhysics record = MakeVehicle(5.0f, 10.0f);
    record.m_common.m_physicsFlags = 0x1;
    // A copy of the whole record: a frozen vehicle must not change in any field, timers and flags
    // included.
    const aiVehiclePhysics before = record;
    aiVehiclePhysics_Step(record, Controls(1.0f, 1.0f), &properties, 0.1f);
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof(record)));
    record.m_common.m_physicsFlags = 0;
    aiVehiclePhysics_Step(record, Controls(1.0f, 1.0f), nullptr, 0.1f);
    // Only the trajectory is compared this time, because the flags were changed after the copy was
    // taken.
    EXPECT_EQ(0, std::memcmp(&before.m_common.m_trajectory, &record.m_common.m_trajectory, sizeof(aiPhysicsState)));
}

TEST(VehiclePhysics, ClampsToTheGroundWhileMoving)
{
    aiVehiclePhysicsProperties properties;
    aiVehiclePhysics record = MakeVehicle(5.0f, 10.0f);
    record.m_clampToTerrain = 1;
    // The height is taken over in full on the first step, whereas the slope is approached over
    // several.
    record.m_groundHeight = 7.0f;
    // Ground rising ahead: the nose pitches up towards the slope, never past it.
    maVector3D::Normalised(&record.m_groundNormal, maVector3D(0.0f, 1.0f, -1.0f));
    // Each pitch is compared with the one before, so the nose may only rise, and it must stop at
    // the 45 degrees of this slope.
    float previousPitch = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        aiVehiclePhysics_Step(record, Controls(0.0f, 0.0f), &properties, 0.1f);
        EXPECT_FLOAT_EQ(7.0f, record.m_common.m_trajectory.m_position.y);
        maVector3D nose;
        maQuaternion_GetZAxis(&nose, record.m_common.m_trajectory.m_orientation);
        const float pitch = std::asin(nose.y);
        EXPECT_GE(pitch, previousPitch - 1e-5f);
        EXPECT_LE(pitch, maPi / 4.0f + 1e-3f);
        previousPitch = pitch;
    }
    // Rules out a nose that hardly moves, which the two limits in the loop would accept.
    EXPECT_GT(previousPitch, 0.3f);
    EXPECT_EQ(1, record.m_moving);

    // Standing still for a second step: no longer laid onto the ground.
    record.m_common.m_trajectory.m_speed = 0.0f;
    record.m_groundHeight = 9.0f;
    // The vehicle stands still now, but the moving flag from the last step is still set. That
    // gives it one more placement on the ground, at 9, and then the flag is cleared.
    aiVehiclePhysics_Step(record, Controls(0.0f, 0.0f), &properties, 0.1f);
    EXPECT_FLOAT_EQ(9.0f, record.m_common.m_trajectory.m_position.y) << "it moved the step before";
    EXPECT_EQ(0, record.m_moving);
    record.m_groundHeight = 11.0f;
    aiVehiclePhysics_Step(record, Controls(0.0f, 0.0f), &properties, 0.1f);
    // With the flag clear, the new ground height of 11 is ignored.
    EXPECT_FLOAT_EQ(9.0f, record.m_common.m_trajectory.m_position.y);
    // A ground request (the entity was moved) lays it down once more; so does flag 0x80.
    record.m_groundRequest = 1;
    aiVehiclePhysics_Step(record, Controls(0.0f, 0.0f), &properties, 0.1f);
    EXPECT_FLOAT_EQ(11.0f, record.m_common.m_trajectory.m_position.y);
    // The request is used up by the step, so it has to be set again for another placement.
    EXPECT_EQ(0, record.m_groundRequest);
    record.m_groundHeight = 12.0f;
    record.m_common.m_physicsFlags = 0x80;
    aiVehiclePhysics_Step(record, Controls(0.0f, 0.0f), &properties, 0.1f);
    EXPECT_FLOAT_EQ(12.0f, record.m_common.m_trajectory.m_position.y);
    // With this physics flag the vehicle counts as moving although its speed is 0.
    EXPECT_EQ(1, record.m_moving);
    EXPECT_TRUE(IsFinite(record.m_common.m_trajectory));
}

TEST(VehiclePhysics, BurnsOutIn055Seconds)
{
    aiVehiclePhysics record = MakeVehicle(0.0f, 10.0f);
    // A whole second passes without effect. Had it been counted, the timer would not end at 0.55
    // below.
    aiVehiclePhysics_StepDying(record, 1.0f);
    EXPECT_EQ(aiVehicleDyingState_Alive, record.m_dyingState) << "only a burning vehicle counts";
    record.m_dyingState = aiVehicleDyingState_BurningOut;
    aiVehiclePhysics_StepDying(record, 0.3f);
    EXPECT_EQ(aiVehicleDyingState_BurningOut, record.m_dyingState);
    // 0.3 + 0.25 reaches the limit, and reaching it is enough.
    aiVehiclePhysics_StepDying(record, 0.25f);
    EXPECT_EQ(aiVehicleDyingState_Done, record.m_dyingState);
    EXPECT_NEAR(0.55f, record.m_dyingTimer, 1e-6f);
}

TEST(SimpleVehiclePhysics, SevenTurretsWarnOnceAndFiveDrive)
{
    aiSimpleVehiclePhysics record;
    std::memset(&record, 0, sizeof(record));
    // Alternating rows make the order visible: the first five must be kept in their places and the
    // last two dropped.
    const int32_t rows[7] = {0, 1, 0, 1, 0, 1, 0};
    twLogCapture log;
    EXPECT_EQ(5u, aiSimpleVehiclePhysics_SetTurrets(record, "tank01", rows, 7));
    const std::vector<std::string> lines = log.Take();
    size_t warnings = 0;
    // Counted rather than just found, because the warning must come once and not once per turret
    // over the limit.
    for (const std::string& line : lines)
        if (line.find("[tank01] has too many turrets for a simple vehicle. It has 7 when only 5 are allowed") !=
            std::string::npos)
            ++warnings;
    EXPECT_EQ(1u, warnings);
    for (uint32_t i = 0; i < aiSimpleVehicle_MaxTurrets; ++i)
        EXPECT_EQ(rows[i], record.m_turrets[i].row);

    // Setting fewer turrets must also clear the rest. Slot 2 still holds row 0 from the tank and
    // has to become -1.
    EXPECT_EQ(2u, aiSimpleVehiclePhysics_SetTurrets(record, "jeep", rows, 2));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(-1, record.m_turrets[2].row);
}

TEST(SimpleVehiclePhysics, TurretsTurnWithinTheirRowsLimits)
{
    aiTurretProperties rows[2];
    // Pitch may run from -0.1 at the top to 0.3 at the bottom, and yaw from -1 to 1. The uneven
    // pitch range lets the two turrets meet different limits.
    rows[0].yawRate = 1.0f;
    rows[0].pitchRate = 0.5f;
    rows[0].topBound = -0.1f;
    rows[0].bottomBound = 0.3f;
    rows[0].leftBound = -1.0f;
    rows[0].rightBound = 1.0f;
    aiSimpleVehiclePhysics record;
    std::memset(&record, 0, sizeof(record));
    record.m_vehicle.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
    // A valid row, two beyond the published count, an empty slot, and the valid row a second time.
    const int32_t slots[5] = {0, 1, 2, -1, 0};
    aiSimpleVehiclePhysics_SetTurrets(record, "halftrack", slots, 5);
    aiSimpleVehicleControls controls = {};
    // All turrets are told to turn, so a slot that stays at 0 does so because of its row.
    for (aiVehicleTurretInput& input : controls.m_turrets)
        input = {1.0f, 1.0f, 0.0f};
    controls.m_turrets[4] = {-1.0f, -1.0f, 0.0f};
    aiVehiclePhysicsProperties properties;
    // Only one row is published: rows 1 and 2 lie outside it and count as no turret.
    aiSimpleVehiclePhysics_Step(record, controls, &properties, rows, 1, 0.4f);
    // A full input turns at the row's rate: 1 * 0.4 in yaw and 0.5 * 0.4 in pitch.
    EXPECT_NEAR(0.4f, record.m_turrets[0].yaw, 1e-6f);
    EXPECT_NEAR(0.2f, record.m_turrets[0].pitch, 1e-6f);
    for (int slot : {1, 2, 3})
    {
        EXPECT_EQ(0.0f, record.m_turrets[slot].yaw) << slot;
        EXPECT_EQ(0.0f, record.m_turrets[slot].pitch) << slot;
    }
    // The pitch would reach -0.2 and is held at the top bound already in the first step.
    EXPECT_NEAR(-0.1f, record.m_turrets[4].pitch, 1e-6f);
    EXPECT_NEAR(-0.4f, record.m_turrets[4].yaw, 1e-6f);
    // Another four seconds would carry the yaw to 4.4, so each turret ends on its bound.
    for (int i = 0; i < 10; ++i)
        aiSimpleVehiclePhysics_Step(record, controls, &properties, rows, 1, 0.4f);
    EXPECT_FLOAT_EQ(1.0f, record.m_turrets[0].yaw);
    EXPECT_FLOAT_EQ(0.3f, record.m_turrets[0].pitch);
    EXPECT_FLOAT_EQ(-1.0f, record.m_turrets[4].yaw);
    // No rows published at all.
    aiSimpleVehiclePhysics_Step(record, controls, &properties, nullptr, 0, 0.4f);
    // Without rows the turret keeps the angle it had and is not turned back to 0.
    EXPECT_FLOAT_EQ(-1.0f, record.m_turrets[4].yaw);
}

// ---------------------------------------------------------------------------
// Ships

aiShipPhysics MakeShip(float speed, float maxSpeed)
{
    // The zero fill also leaves the ship not dying and not frozen, which the normal step needs to
    // run.
    aiShipPhysics record;
    std::memset(&record, 0, sizeof(record));
    record.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
    record.m_common.m_trajectory.m_speed = speed;
    record.m_maxSpeed = maxSpeed;
    return record;
}

TEST(ShipPhysics, NeverGoesBackwardsAndTurnsInDegrees)
{
    aiShipPhysicsProperties properties;
    aiShipPhysics ship = MakeShip(2.0f, properties.MaxSpeed);
    // Ten seconds of full negative throttle: the speed goes down to 0 and stays there, so z cannot
    // fall below its start.
    for (int i = 0; i < 20; ++i)
        aiShipPhysics_Step(ship, Controls(-1.0f, 0.0f), &properties, 0.5f);
    EXPECT_EQ(0.0f, ship.m_common.m_trajectory.m_speed);
    EXPECT_GE(ship.m_common.m_trajectory.m_position.z, 0.0f);

    ship = MakeShip(4.0f, properties.MaxSpeed);
    // One second adds 2 to the speed of 4. Half steering at a rate of 10 degrees a second turns
    // the ship by 5 degrees, about 0.087 radians.
    aiShipPhysics_Step(ship, Controls(1.0f, 0.5f), &properties, 1.0f);
    EXPECT_FLOAT_EQ(6.0f, ship.m_common.m_trajectory.m_speed);
    EXPECT_NEAR(0.5f * 10.0f * maPi / 180.0f, Yaw(ship.m_common.m_trajectory.m_orientation), 1e-5f);
    for (int i = 0; i < 10; ++i)
        aiShipPhysics_Step(ship, Controls(1.0f, 0.0f), &properties, 1.0f);
    EXPECT_FLOAT_EQ(properties.MaxSpeed, ship.m_common.m_trajectory.m_speed);

    // Frozen or dying ships are left to their other steps.
    for (auto setUp : {+[](aiShipPhysics& s) { s.m_common.m_physicsFlags = 1; },
                       +[](aiShipPhysics& s) { s.m_dyingState = aiShipDyingState_Sinking; }})
    {
        // The unary plus in the list turns each lambda into a plain function pointer. Without it
        // the two would have different types and could not stand in one list.
        aiShipPhysics still = MakeShip(4.0f, properties.MaxSpeed);
        setUp(still);
        const aiShipPhysics before = still;
        aiShipPhysics_Step(still, Controls(1.0f, 1.0f), &properties, 1.0f);
        EXPECT_EQ(0, std::memcmp(&before, &still, sizeof(still)));
    }
}

TEST(ShipPhysics, SinksBowDownUntilTwiceItsRadiusDeep)
{
    aiShipPhysics ship = MakeShip(0.0f, 10.0f);
    ship.m_dyingState = aiShipDyingState_Sinking;
    // The ship starts at rest and is given a direction to go down in, here the one its nose points
    // to.
    ship.m_sinkDirection = maVector3D(0.0f, 0.0f, 1.0f);
    aiShipDyingContext context;
    // Sinking ends once the depth is more than twice this radius, so more than 40.
    context.collisionRadius = 20.0f;
    int steps = 0;
    float previousDepth = 0.0f;
    // The step limit keeps a ship that never finishes from hanging the test; the state check after
    // the loop then fails.
    while (ship.m_dyingState == aiShipDyingState_Sinking && steps < 10000)
    {
        aiShipPhysics_StepDying(ship, context, 0.1f);
        EXPECT_GE(ship.m_sunkDepth, previousDepth);
        EXPECT_LE(ship.m_common.m_trajectory.m_speed, 8.0f + 1e-5f);
        previousDepth = ship.m_sunkDepth;
        ++steps;
    }
    EXPECT_EQ(aiShipDyingState_Done, ship.m_dyingState);
    EXPECT_GT(ship.m_sunkDepth, 40.0f);
    EXPECT_LT(ship.m_common.m_trajectory.m_position.y, -5.0f);
    // Starting from 0, the ship gathers speed while it sinks and ends at the limit of 8.
    EXPECT_FLOAT_EQ(8.0f, ship.m_common.m_trajectory.m_speed);
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, ship.m_common.m_trajectory.m_orientation);
    EXPECT_LT(nose.y, -0.1f) << "bow down";
    EXPECT_TRUE(IsFinite(ship.m_common.m_trajectory));
}

TEST(ShipPhysics, CoastsToAStopUntilItsInstanceIsFinished)
{
    aiShipPhysics ship = MakeShip(10.0f, 10.0f);
    ship.m_dyingState = aiShipDyingState_Coasting;
    aiShipDyingContext context;
    // Half a second takes 4 off the speed. The ship then moves by the new speed, 6 * 0.5 = 3.
    aiShipPhysics_StepDying(ship, context, 0.5f);
    EXPECT_FLOAT_EQ(6.0f, ship.m_common.m_trajectory.m_speed);
    EXPECT_FLOAT_EQ(3.0f, ship.m_common.m_trajectory.m_position.z);
    EXPECT_EQ(aiShipDyingState_Coasting, ship.m_dyingState);
    // Coasting ends on this signal from outside and not on the speed, which was still 6 after the
    // last step.
    context.instanceFinished = true;
    aiShipPhysics_StepDying(ship, context, 0.5f);
    EXPECT_EQ(aiShipDyingState_Done, ship.m_dyingState);
}

// ---------------------------------------------------------------------------
// Trains

aiRailSegmentRecord Straight(int32_t rail, const maVector3D& from, const maVector3D& to)
{
    // Consecutive rail ids share a node: rail 1 ends at node 2, where rail 2 begins.
    aiRailSegmentRecord segment = {};
    segment.railId = rail;
    segment.startNode = rail;
    segment.endNode = rail + 1;
    for (int i = 0; i < 4; ++i)
        maVector3D::Lerp(&segment.points[i], float(i) / 3.0f, from, to);
    // With the control points spaced evenly, a fraction of the curve is the same fraction of this
    // length.
    segment.length = maVector3D::Distance(from, to);
    return segment;
}

aiTrainCarriagePhysics MakeTrain(const aiRailSegmentRecord& current, int32_t mode, float speed)
{
    aiTrainCarriagePhysics record;
    std::memset(&record, 0, sizeof(record));
    record.current = current;
    record.queued = {};
    // An id of -1 means that no segment follows. The zero from the fill would look like a real id.
    record.queued.railId = -1;
    record.state = mode;
    record.speed = speed;
    return record;
}

TEST(TrainPhysics, StopsFifteenMetresShortOfTheEndOfTheTrack)
{
    aiTrainPhysicsProperties properties;
    aiTrainCarriagePhysics train = MakeTrain(Straight(1, {0, 0, 0}, {0, 0, 200}), aiRailFollowerState_Driving, 10.0f);
    int steps = 0;
    while (train.speed > 0.0f && steps < 10000)
    {
        aiTrainCarriagePhysics_Step(train, &properties, 0.1f);
        ++steps;
    }
    EXPECT_EQ(aiRailFollowerState_Stopping, train.state);
    // The cursor is a fraction of the segment, so what is left of it is turned back into metres of
    // the 200.
    const float left = (1.0f - train.frontT) * 200.0f;
    EXPECT_NEAR(15.0f, left, 0.6f);
    // The car stands behind its front point, on the track, raised a little, facing along it.
    const aiPhysicsState& state = train.m_common.m_trajectory;
    // The record's position is the car's own, which lies the front bogie distance behind the point
    // that the cursor marks.
    EXPECT_NEAR(200.0f - left - properties.FrontBogieDistance, state.m_position.z, 1e-2f);
    EXPECT_NEAR(0.3f, state.m_position.y, 1e-5f);
    EXPECT_NEAR(0.0f, Yaw(state.m_orientation), 1e-5f);
    EXPECT_EQ(0.0f, state.m_speed);
}

TEST(TrainPhysics, RunsOnWhileTheTrackGoesOnAndAsksForMore)
{
    aiTrainPhysicsProperties properties;
    aiTrainCarriagePhysics train = MakeTrain(Straight(1, {0, 0, 0}, {0, 0, 20}), aiRailFollowerState_Driving, 10.0f);
    train.queued = Straight(2, {0, 0, 20}, {20, 0, 20});
    // This leaves 10 m on the first segment, less than the stopping distance of 15. The train
    // keeps its state because more track is queued.
    aiTrainCarriagePhysics_Step(train, &properties, 1.0f);
    EXPECT_EQ(aiRailFollowerState_Driving, train.state) << "a following segment: no braking";
    EXPECT_EQ(0, train.request);
    aiTrainCarriagePhysics_Step(train, &properties, 1.5f);
    // 25 m along: 5 m into the queued segment, which turns to +X.
    EXPECT_EQ(1, train.requestCounters[0]);
    // 5 m into a segment of 20 m. The overshoot of the old segment is carried into the new one and
    // not lost.
    EXPECT_NEAR(0.25f, train.frontT, 1e-3f);
    // The queued segment has become the current one, so its place is free and another is asked
    // for.
    EXPECT_EQ(1, train.request);
    // Rear bogie 10 m behind, still on the first segment: the car faces half way round.
    EXPECT_NEAR(maPi / 4.0f, Yaw(train.m_common.m_trajectory.m_orientation), 1e-2f);
    // Stopped trains hold still; mode 0 zeroes the speed.
    train.state = aiRailFollowerState_Stopped;
    // Only the position is compared with this copy, as the speed is expected to change.
    const aiPhysicsState before = train.m_common.m_trajectory;
    aiTrainCarriagePhysics_Step(train, &properties, 1.0f);
    EXPECT_EQ(0.0f, train.speed);
    EXPECT_EQ(0, std::memcmp(&before.m_position, &train.m_common.m_trajectory.m_position, sizeof(maVector3D)));
}

TEST(TrainPhysics, AZeroTangentStillMovesTheCursor)
{
    aiTrainPhysicsProperties properties;
    aiRailSegmentRecord segment = Straight(1, {0, 0, 0}, {0, 0, 30});
    // Control points on the ends: the tangent vanishes at both ends.
    segment.points[1] = segment.points[0];
    segment.points[2] = segment.points[3];
    aiTrainCarriagePhysics train = MakeTrain(segment, aiRailFollowerState_Coupled, 3.0f);
    aiTrainCarriagePhysics_Step(train, &properties, 1.0f);
    // The cursor must leave the start even though the tangent there gives no usable rate.
    EXPECT_GT(train.frontT, 0.0f);
    EXPECT_TRUE(std::isfinite(train.rearT));
    EXPECT_TRUE(IsFinite(train.m_common.m_trajectory));
    // Nothing but a point: the car faces the default direction.
    segment.points[0] = segment.points[1] = segment.points[2] = segment.points[3] = maVector3D(5.0f, 0.0f, 5.0f);
    // Zero length takes away the second divisor as well, and with both bogies on one spot there is
    // no direction between them to face along.
    segment.length = 0.0f;
    train = MakeTrain(segment, aiRailFollowerState_Driving, 3.0f);
    aiTrainCarriagePhysics_Step(train, &properties, 1.0f);
    EXPECT_TRUE(IsFinite(train.m_common.m_trajectory));
    EXPECT_NEAR(0.0f, Yaw(train.m_common.m_trajectory.m_orientation), 1e-5f);
}
} // namespace
