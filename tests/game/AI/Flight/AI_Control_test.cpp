/*
 * Checks the flight control helpers against values worked out by hand from round numbers. The
 * builders in the anonymous namespace turn angles, speeds and heights into quaternions, trajectory
 * states, a physics row and an aircraft; the tests pass these to the aiControl functions and
 * compare the commands, angles and points that come back. Cases mostly sit in tables whose name or
 * input is printed on failure. The axes are X to the right, Y up and Z along the nose, and the
 * expected signs depend on that. The last test repeats a mixed run on four threads and compares
 * the output bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "AI/Flight/AI_Control.h"

namespace
{
constexpr float kPi = 3.14159265f;

// A rotation of angle radians about a unit axis.
maQuaternion Rotation(const maVector3D& axis, float angle)
{
    // A quaternion holds half the rotation angle: the scalar part is cos(angle/2) and the vector
    // part is the axis times sin(angle/2). The axis must have length 1, or the result is not a
    // unit quaternion and the axes read from it come out scaled.
    const float s = std::sin(0.5f * angle);
    return maQuaternion(std::cos(0.5f * angle), axis.x * s, axis.y * s, axis.z * s);
}
// b first, then a.
maQuaternion Then(const maQuaternion& a, const maQuaternion& b)
{
    maQuaternion r;
    // The product is copied out through the returned pointer while r is still alive. Order
    // matters: Then(Dive(a), Bank(b)) rolls about the nose first, which leaves the nose in place,
    // so the dive alone sets how far it drops. With a dive of pi/6 the nose has y = -0.5, whatever
    // the bank.
    return *maQuaternion_Multiply(&r, a, b);
}
const maVector3D kX(1.0f, 0.0f, 0.0f);
const maVector3D kY(0.0f, 1.0f, 0.0f);
const maVector3D kZ(0.0f, 0.0f, 1.0f);
// Positive angles lower the nose; a positive bank raises the right wing.
maQuaternion Dive(float angle)
{
    // Turning about X carries the nose (0, 0, 1) to (0, -sin, cos), so a climb is written as a
    // negative dive.
    return Rotation(kX, angle);
}
maQuaternion Bank(float angle)
{
    // Turning about Z carries the right wing (1, 0, 0) to (cos, sin, 0) and leaves the nose where
    // it was.
    return Rotation(kZ, angle);
}
maQuaternion Heading(float angle)
{
    // Turning about Y carries the nose to (sin, 0, cos), so Heading(kPi / 2) faces +X, the
    // aircraft's right when level.
    return Rotation(kY, angle);
}

aiPhysicsState State(const maVector3D& position, const maQuaternion& orientation, float speed)
{
    return aiPhysicsState_Make(position, orientation, speed);
}

// The numbers are picked to give short results: at maximum rate the pitch needs 1 x 1 / (2 x 2) =
// 0.25 rad to stop and the roll 2 x 2 / (2 x 4) = 0.5 rad. Fields not set here stay zero, among
// them the agility modifiers, for which zero selects the defaults in the settings. Changing a
// value here shifts expectations in several tests.
aiFlightPhysicsRow Row()
{
    aiFlightPhysicsRow row = {};
    row.MinAirSpeed = 50.0f;
    row.MaxAirSpeed = 150.0f;
    row.MaxPitchRate = 1.0f;
    row.PitchDeceleration = 2.0f;
    row.MaxRollRate = 2.0f;
    row.RollDeceleration = 4.0f;
    row.DiveAcceleration = 10.0f;
    return row;
}

// Everything but trajectory and pitch rate is zero: no damage bits, no roll rate, no flags. The
// 500 m of altitude does not enter ground avoidance, which goes by the height passed in through
// Above; a case can therefore be 20 m over the ground with this same position.
aiFlightPhysics Aircraft(const maQuaternion& orientation, float speed, float pitchRate = 0.0f)
{
    aiFlightPhysics physics = {};
    physics.m_common.m_trajectory = State(maVector3D(0.0f, 500.0f, 0.0f), orientation, speed);
    physics.m_pitchRate = pitchRate;
    return physics;
}

// The reset gives the other fields defined values before the height is written, so it has to come
// first.
aiAvoidanceData Above(float height)
{
    aiAvoidanceData ground;
    aiAvoidanceData_Reset(ground, 0.0f);
    ground.heightAboveGround = height;
    return ground;
}

void ExpectNear(const maVector3D& actual, const maVector3D& expected, float tolerance, const char* name)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << name;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << name;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << name;
}
} // namespace

TEST(aiControl, AttitudeReadOutsMatchTheRotatedAxes)
{
    const maQuaternion orientations[] = {maQuaternion_Identity, Dive(0.4f), Bank(-1.1f), Then(Dive(0.3f), Bank(2.0f)),
                                         Then(Heading(1.0f), Then(Dive(-0.7f), Bank(0.5f)))};
    for (const maQuaternion& q : orientations)
    {
        maVector3D x, y, z;
        maQuaternion_GetXAxis(&x, q);
        maQuaternion_GetYAxis(&y, q);
        maQuaternion_GetZAxis(&z, q);
        const aiAxisVerticals axes = aiControl_AxisVerticals(q);
        // The helper gives the Y component of each body axis without building the axes, so it must
        // agree with the full axis read-outs. The last orientation mixes heading, climb and bank,
        // which would expose a swapped sign or product term that single-axis rotations hide.
        EXPECT_NEAR(axes.forwardY, z.y, 1e-5f);
        EXPECT_NEAR(axes.rightY, x.y, 1e-5f);
        EXPECT_NEAR(axes.upY, y.y, 1e-5f);
        EXPECT_NEAR(aiControl_UpY(q), y.y, 1e-5f);
    }

    struct Case
    {
        const char* name;
        maQuaternion orientation;
        float magnitude;
    };
    // Roll is measured against the horizon, so a climb of 0.5 rad must not alter a bank of 0.6
    // rad.
    const Case rolls[] = {
        {"level", maQuaternion_Identity, 0.0f},
        {"right wing up", Bank(kPi / 2), kPi / 2},
        {"left wing up", Bank(-kPi / 2), kPi / 2},
        {"inverted", Bank(kPi), kPi},
        {"climbing, banked", Then(Dive(-0.5f), Bank(0.6f)), 0.6f},
    };
    // Magnitudes are compared because an inverted aircraft may report +pi or -pi, both the same
    // attitude.
    for (const Case& c : rolls)
        EXPECT_NEAR(std::fabs(aiControl_RollAngle(c.orientation)), c.magnitude, 1e-4f) << c.name;
    // The table above drops the sign, so this line checks that left and right banks of equal size
    // differ in it.
    EXPECT_LT(aiControl_RollAngle(Bank(0.3f)) * aiControl_RollAngle(Bank(-0.3f)), 0.0f);
    // With the nose straight up or down there is no horizon direction to measure roll from. The
    // value is left open, but it must not be NaN or infinite.
    for (const maQuaternion& vertical : {Dive(kPi / 2), Dive(-kPi / 2), Then(Dive(kPi / 2), Bank(0.8f))})
        EXPECT_TRUE(std::isfinite(aiControl_RollAngle(vertical)));
}

TEST(aiControl, StopAnglesFollowTheRates)
{
    const aiFlightPhysicsRow row = Row();
    aiFlightPhysics physics = Aircraft(maQuaternion_Identity, 100.0f, -2.0f);
    physics.m_rollRate = 3.0f;
    // The stop angle is rate squared over twice the deceleration: 2 x 2 / (2 x 2) = 1 for pitch
    // and 3 x 3 / (2 x 4) = 9/8 for roll. Squaring drops the sign of the -2 pitch rate. Both rates
    // exceed the row's maximum and are used as they are, not clamped.
    EXPECT_FLOAT_EQ(aiControl_PitchStopAngle(physics, row), 1.0f);
    EXPECT_FLOAT_EQ(aiControl_RollStopAngle(physics, row), 9.0f / 8.0f);
    EXPECT_FLOAT_EQ(aiControl_PitchStopAngleAtMax(row), 0.25f);
    EXPECT_FLOAT_EQ(aiControl_RollStopAngleAtMax(row), 0.5f);
}

TEST(aiControl, DamageBitsLowerTheSpeedTheThrottleAimsAt)
{
    struct Case
    {
        uint32_t word;
        int32_t count;
        float factor;
    };
    // Bits 1 to 4 count, and each takes 0.05 off the factor. In the last case 0x14 sets bits 2 and
    // 4, which gives 2 and 0.9, while the 0x3000 above them adds nothing.
    const Case cases[] = {
        {0x0, 0, 1.0f},   {0x2, 1, 0.95f},   {0xe, 3, 0.85f},
        {0x1e, 4, 0.8f},  {0x1 | 0x20 | 0x7F000, 0, 1.0f}, // bit 0, bit 5 and the health bits do not count
        {0x14 | 0x3000, 2, 0.9f},
    };
    aiPhysics physics = {};
    for (const Case& c : cases)
    {
        physics.m_entityWord = c.word;
        EXPECT_EQ(aiControl_DamageCount(physics), c.count) << c.word;
        EXPECT_FLOAT_EQ(aiControl_DamageFactor(physics), c.factor) << c.word;
    }
    // Three damage bits: 85 m/s is the speed asked of 100.
    physics.m_entityWord = 0xe;
    physics.m_trajectory.m_speed = 85.0f;
    EXPECT_NEAR(aiControl_Throttle(physics, 100.0f), 0.0f, 1e-5f);
    physics.m_trajectory.m_speed = 83.0f;
    // Close to the wanted speed the throttle is proportional: 85 - 83 = 2 m/s short gives 0.4, or
    // 0.2 for each m/s. The command is full from 5 m/s of difference on, so 60 m/s gives 1 and 200
    // m/s gives -1.
    EXPECT_NEAR(aiControl_Throttle(physics, 100.0f), 0.4f, 1e-5f);
    physics.m_trajectory.m_speed = 60.0f;
    EXPECT_EQ(aiControl_Throttle(physics, 100.0f), 1.0f);
    physics.m_trajectory.m_speed = 200.0f;
    EXPECT_EQ(aiControl_Throttle(physics, 100.0f), -1.0f);
}

TEST(aiControl, TurnDiameterWithAndWithoutSpeedAgility)
{
    aiFlightPhysicsRow row = Row();
    aiControlSettings settings;
    // The diameter is twice the speed over the pitch rate: 2 x 100 / 1 = 200. The default settings
    // leave agility out of it.
    EXPECT_FLOAT_EQ(aiControl_TurnDiameter(row, 100.0f, settings), 200.0f);
    settings.speedAffectsAgility = true;
    settings.slowAgility = 2.0f;
    settings.fastAgility = 2.0f;
    EXPECT_FLOAT_EQ(aiControl_TurnDiameter(row, 100.0f, settings), 100.0f); // row modifiers 0: the defaults
    row.SlowSpeedAgilityModifier = 0.5f;
    row.FastSpeedAgilityModifier = 1.5f;
    // Agility divides the diameter and is interpolated between the slow and fast modifiers by
    // where the speed lies in the air speed range. At 100 the fraction is (100 - 50) / 100 = 0.5,
    // agility 1 and diameter 200. At 300 it is 600 / 1.5 = 400, and at 20 it is 40 / 0.5 = 80.
    EXPECT_FLOAT_EQ(aiControl_TurnDiameter(row, 100.0f, settings), 200.0f);
    EXPECT_FLOAT_EQ(aiControl_TurnDiameter(row, 300.0f, settings), 400.0f); // fraction clamped at 1
    EXPECT_FLOAT_EQ(aiControl_TurnDiameter(row, 20.0f, settings), 80.0f);   // and at 0
    // A range of only 0.005 m/s must still interpolate. Taking either end instead would give about
    // 200 or 67, not 100.
    row.MaxAirSpeed = row.MinAirSpeed + 0.005f;
    EXPECT_NEAR(aiControl_TurnDiameter(row, 50.0025f, settings), 100.005f, 1e-3f); // between them: fraction 0.5
    row.MaxPitchRate = 0.0f;
    // A row without a pitch rate yields 0, not a division by zero.
    EXPECT_EQ(aiControl_TurnDiameter(row, 100.0f, settings), 0.0f);

    uint32_t constants[64] = {};
    const float clearance = 45.0f;
    // The constants are 32-bit words, so the float is stored by its bit pattern; assigning 45.0f
    // to the word would convert it to the integer 45. The switch in word 35 is a plain integer.
    std::memcpy(&constants[12], &clearance, sizeof(clearance));
    constants[35] = 1;
    const aiControlSettings read = aiControlSettings_FromConstants(constants);
    EXPECT_EQ(read.groundClearance, 45.0f);
    EXPECT_TRUE(read.speedAffectsAgility);
}

TEST(aiControl, GroundAvoidanceTakesOverOnlyWhenTheGroundIsTooClose)
{
    // Speed 90 + dive acceleration 10 at pitch rate 1: pull-out radius 100; clearance 30.
    const aiFlightPhysicsRow row = Row();
    const aiControlSettings settings;
    struct Case
    {
        const char* name;
        maQuaternion orientation;
        float height;
        float pitchRate;
        float guideGain;
        float pitchBefore;
        bool takesOver;
        float pitch;
    };
    const float dive = kPi / 6; // forward.y = -0.5: 50 m of pull-out
    // The command grows as the margin shrinks. The height left after the pull-out is compared with
    // the clearance: at 70 m in the dive, 70 - 50 = 20 m remain of 30, so the pull is 1 - 20/30 =
    // 1/3. Pitching down at rate 1 adds the stop angle 0.25 x 100 = 25 m to the clearance, giving
    // 1 - 20/55. At 10 m nothing remains and the pull is limited to 1. The results range from 0.1
    // to 1, and a harder pull already commanded stays.
    const Case cases[] = {
        {"level and high", maQuaternion_Identity, 500.0f, 0.0f, 0.0f, 0.0f, false, 0.0f},
        {"level and low", maQuaternion_Identity, 20.0f, 0.0f, 0.0f, 0.0f, true, -1.0f / 3.0f},
        {"harder pull kept", maQuaternion_Identity, 20.0f, 0.0f, 0.0f, -0.8f, true, -0.8f},
        {"gentle pull raised to 0.1", maQuaternion_Identity, 29.0f, 0.0f, 0.0f, 0.0f, true, -0.1f},
        {"diving, just clear", Dive(dive), 81.0f, 0.0f, 0.0f, 0.0f, false, 0.0f},
        {"diving inside", Dive(dive), 70.0f, 0.0f, 0.0f, 0.0f, true, -1.0f / 3.0f},
        {"pitching down adds the stop angle", Dive(dive), 70.0f, 1.0f, 0.0f, 0.0f, true, -1.0f + 20.0f / 55.0f},
        {"diving into the ground", Dive(dive), 10.0f, 0.0f, 0.0f, 0.0f, true, -1.0f},
        {"guided", Dive(dive), 10.0f, 0.0f, 0.5f, 0.2f, false, 0.2f},
        {"inverted dive", Then(Dive(dive), Bank(kPi)), 40.0f, 0.0f, 0.0f, 0.0f, true, 1.0f},
        {"inverted, level", Bank(kPi), 20.0f, 0.0f, 0.0f, 0.0f, true, 1.0f / 3.0f},
    };
    for (const Case& c : cases)
    {
        const aiFlightPhysics physics = Aircraft(c.orientation, 90.0f, c.pitchRate);
        aiFlightControls controls = {};
        controls.pitch = c.pitchBefore;
        controls.yaw = 0.25f;
        controls.throttle = 0.5f;
        controls.m_guideGain = c.guideGain;
        const aiAvoidanceData ground = Above(c.height);
        // The proximity check looks at the geometry alone. In the guided case it still answers
        // true, although the avoidance step declines because the guide gain is not zero, hence the
        // second half of the condition.
        EXPECT_EQ(aiControl_GroundTooClose(physics, row, ground, settings), c.takesOver || c.guideGain != 0.0f)
            << c.name;
        EXPECT_EQ(aiControl_GroundAvoidance(physics, row, ground, controls, settings), c.takesOver) << c.name;
        EXPECT_NEAR(controls.pitch, c.pitch, 1e-5f) << c.name;
        // When avoidance declines, it must leave the caller's controls as they were, since another
        // step's commands are still in them.
        if (!c.takesOver)
        {
            EXPECT_EQ(controls.throttle, 0.5f) << c.name;
            EXPECT_EQ(controls.controlFlags, 0u) << c.name;
            EXPECT_EQ(controls.m_guideGain, c.guideGain) << c.name;
            continue;
        }
        EXPECT_EQ(controls.throttle, -1.0f) << c.name;
        EXPECT_EQ(controls.controlFlags, aiControlFlag_GroundAvoidance) << c.name;
        // A negative pitch turns the nose toward the aircraft's up: the command must turn it
        // toward the sky, upright or inverted.
        const float upY = aiControl_UpY(c.orientation);
        // Inverted, the aircraft's up points at the ground, so the sign of the pull has to flip.
        // In the inverted dive the pitch is +1 and upY is -cos(pi/6) = -0.87, which makes the
        // product positive, as it is upright.
        EXPECT_GT(-controls.pitch * upY, 0.0f) << c.name;
    }

    // Wings toward level: roll command right.y, rudder the opposite.
    const aiFlightPhysics banked = Aircraft(Bank(0.4f), 90.0f);
    aiFlightControls controls = {};
    // The checks below mean something only if avoidance took over, so a failure here ends the
    // test.
    ASSERT_TRUE(aiControl_GroundAvoidance(banked, row, Above(5.0f), controls, settings));
    // In these controls the yaw field carries the command that banks the aircraft and the roll
    // field carries the rudder, which the signs here pin down.
    EXPECT_NEAR(controls.yaw, std::sin(0.4f), 1e-5f);
    EXPECT_NEAR(controls.roll, -std::sin(0.4f), 1e-5f);
}

TEST(aiControl, LevelAttitudeCommandsWingsAndNoseLevel)
{
    const aiFlightPhysics physics = Aircraft(Then(Dive(-0.2f), Bank(0.5f)), 100.0f);
    aiFlightControls controls = {};
    // Nonzero values go in so that the zeros expected below show the fields being cleared, not
    // merely left alone.
    controls.roll = 0.7f;
    controls.throttle = 0.7f;
    controls.m_guideGain = 3.0f;
    aiControl_LevelAttitude(physics.m_common, controls);
    const aiAxisVerticals axes = aiControl_AxisVerticals(physics.m_common.m_trajectory.m_orientation);
    // The attitude climbs by 0.2 rad with the right wing up. forwardY is about +0.2, and a
    // positive pitch command lowers the nose; rightY is about +0.47, which lowers the wing. Each
    // command fades to zero as its axis reaches the horizon.
    EXPECT_EQ(controls.yaw, axes.rightY);
    EXPECT_EQ(controls.pitch, axes.forwardY);
    EXPECT_EQ(controls.roll, 0.0f);
    EXPECT_EQ(controls.throttle, 0.0f);
    EXPECT_EQ(controls.m_guideGain, 0.0f);
}

TEST(aiControl, InterceptPointFallsBackToTheTargetWithoutClosingSpeed)
{
    const aiPhysicsState attacker = State(maVector3D(0, 0, 0), maQuaternion_Identity, 150.0f);
    struct Case
    {
        const char* name;
        aiPhysicsState target;
        maVector3D expected;
    };
    // The flight time is the distance over the closing speed, which is the attacker's speed less
    // the target's speed along the line of sight. Running away: 1000 / (150 - 100) = 20 s, in
    // which the target covers 2000 m, to z = 3000. Head on: 1000 / 200 = 5 s and 250 m, to z =
    // 750. Crossing leaves 150 m/s, so 6.67 s and 333 m sideways. At equal or lower attacker speed
    // there is no meeting point, and the target's own position is returned.
    const Case cases[] = {
        {"crossing", State(maVector3D(0, 0, 1000), Heading(kPi / 2), 50.0f), maVector3D(1000.0f / 3.0f, 0, 1000)},
        {"running away", State(maVector3D(0, 0, 1000), maQuaternion_Identity, 100.0f), maVector3D(0, 0, 3000)},
        {"head on", State(maVector3D(0, 0, 1000), Heading(kPi), 50.0f), maVector3D(0, 0, 750)},
        {"as fast", State(maVector3D(0, 0, 1000), maQuaternion_Identity, 150.0f), maVector3D(0, 0, 1000)},
        {"faster", State(maVector3D(0, 0, 1000), maQuaternion_Identity, 200.0f), maVector3D(0, 0, 1000)},
        {"same place", State(maVector3D(0, 0, 0), Heading(kPi / 2), 50.0f), maVector3D(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        maVector3D point;
        aiControl_InterceptPoint(&point, c.target, attacker);
        ExpectNear(point, c.expected, 0.05f, c.name);
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.z)) << c.name;
    }
    maVector3D point;
    // This variant is handed the closing speed directly. Zero or less must give the target's
    // position exactly, hence the tolerance of 0.
    aiControl_InterceptPointAtSpeed(&point, cases[0].target, maVector3D(0, 0, 0), 0.0f);
    ExpectNear(point, maVector3D(0, 0, 1000), 0.0f, "no closing speed");
    aiControl_InterceptPointAtSpeed(&point, cases[0].target, maVector3D(0, 0, 0), -5.0f);
    ExpectNear(point, maVector3D(0, 0, 1000), 0.0f, "negative closing speed");
}

TEST(aiControl, HeadingErrorIsPositiveToTheRightAndLeadsATargetAhead)
{
    aiPhysics own = {};
    own.m_trajectory = State(maVector3D(0, 0, 0), maQuaternion_Identity, 100.0f);
    struct Case
    {
        const char* name;
        maVector3D position;
        bool lead;
        float expected;
    };
    // Height is left out of the heading, so the 50 m up or down in the first two cases changes
    // nothing. With lead, the target flies toward +X for 1000 / 70 = 14.3 s at 50 m/s and ends up
    // 714 m to the right, an error of about 0.62 rad. Behind the aircraft no lead is applied.
    const Case cases[] = {
        {"right", maVector3D(100, 50, 0), false, kPi / 2},
        {"left", maVector3D(-100, -50, 0), false, -kPi / 2},
        {"ahead right", maVector3D(100, 0, 100), false, kPi / 4},
        {"led ahead", maVector3D(0, 0, 1000), true, std::atan2(50.0f * 1000.0f / 70.0f, 1000.0f)},
        {"not led behind", maVector3D(0, 0, -1000), true, kPi},
    };
    for (const Case& c : cases)
    {
        const aiPhysicsState target = State(c.position, Heading(kPi / 2), 50.0f);
        EXPECT_NEAR(std::fabs(aiControl_HeadingError(own, target, c.lead)), std::fabs(c.expected), 1e-4f) << c.name;
        // Straight behind, +pi and -pi are equally right, so the sign is checked only away from
        // that angle.
        if (std::fabs(c.expected) < kPi - 0.01f)
        {
            EXPECT_NEAR(aiControl_HeadingError(own, target, c.lead), c.expected, 1e-4f) << c.name;
        }
    }
    // Turned to face +X, a target at +X is straight ahead.
    own.m_trajectory.m_orientation = Heading(kPi / 2);
    EXPECT_NEAR(aiControl_HeadingError(own, State(maVector3D(500, 0, 0), maQuaternion_Identity, 0.0f), false), 0.0f,
                1e-5f);
}

TEST(aiControl, HeadingHoldRollsTowardADirectionOutsideTheStopCone)
{
    const aiFlightPhysicsRow row = Row(); // roll stop angle at maximum rate 0.5
    const aiFlightPhysics physics = Aircraft(maQuaternion_Identity, 100.0f);
    struct Case
    {
        maVector3D direction;
        bool held;
        float yaw;
    };
    // The second direction is 0.38 rad to the side, inside the 0.5 cone, although its full angle
    // with the descent included is about 0.82 rad: only the horizontal part counts. Inside the
    // cone the caller's yaw of 0.3 survives; outside it is replaced by a full command toward the
    // direction's side.
    const Case cases[] = {{maVector3D(0, 0, 1), true, 0.3f},
                          {maVector3D(0.4f, -1, 1), true, 0.3f},
                          {maVector3D(1, 0, 0), false, 1.0f},
                          {maVector3D(-1, 0, 1), false, -1.0f}};
    for (const Case& c : cases)
    {
        aiFlightControls controls = {};
        controls.yaw = 0.3f;
        EXPECT_EQ(aiControl_HeadingHold(physics, row, c.direction, controls), c.held) << c.direction.x;
        EXPECT_EQ(controls.yaw, c.yaw) << c.direction.x;
    }
}

TEST(aiControl, TargetGeometryDescribesTheAimPoint)
{
    const aiPhysicsState own = State(maVector3D(0, 0, 0), maQuaternion_Identity, 100.0f);
    const aiPhysicsState target = State(maVector3D(0, 200, 100), Heading(kPi / 2), 50.0f);
    aiTargetGeometry geometry;
    aiControl_TargetGeometry(geometry, own, target, maVector3D(0, -100, 0));
    const float root = std::sqrt(0.5f);
    // The offset is added to the target's position, so (0, 200, 100) becomes an aim point at (0,
    // 100, 100), 45 degrees above the nose and 141.4 m away. The angles and distances below refer
    // to this point and not to the target itself.
    ExpectNear(geometry.aimPoint, maVector3D(0, 100, 100), 1e-4f, "aim point");
    ExpectNear(geometry.direction, maVector3D(0, root, root), 1e-5f, "direction");
    ExpectNear(geometry.localDirection, maVector3D(0, root, root), 1e-5f, "local direction");
    EXPECT_NEAR(geometry.distance, 100.0f * std::sqrt(2.0f), 1e-3f);
    EXPECT_EQ(geometry.straightDistance, geometry.distance);
    EXPECT_EQ(geometry.targetSpeed, 50.0f);
    EXPECT_NEAR(geometry.forwardDot, 0.0f, 1e-6f);
    EXPECT_NEAR(geometry.headingError, 0.0f, 1e-6f);
    EXPECT_NEAR(geometry.pitchError, kPi / 4, 1e-4f);
    // The sight rate is the angle the target's motion across the line of sight covers in one
    // second: atan(50 / 141.4), about 0.34 rad, positive for a target moving to the right.
    EXPECT_NEAR(geometry.lateralSightRate, std::atan(50.0f / geometry.distance), 1e-5f);
    EXPECT_NEAR(geometry.verticalSightRate, 0.0f, 1e-5f);
    EXPECT_EQ(geometry.speedDifference, -50.0f);

    // Seen from an aircraft facing +X.
    const aiPhysicsState turned = State(maVector3D(0, 0, 0), Heading(kPi / 2), 80.0f);
    aiControl_TargetGeometry(geometry, turned, State(maVector3D(100, 0, 0), Dive(-kPi / 2), 30.0f),
                             maVector3D(0, 0, 0));
    // The world direction here is +X; in the frame of an aircraft facing +X it must become
    // straight ahead.
    ExpectNear(geometry.localDirection, maVector3D(0, 0, 1), 1e-5f, "turned");
    EXPECT_NEAR(geometry.headingError, 0.0f, 1e-5f);
    EXPECT_NEAR(geometry.verticalSightRate, std::atan(30.0f / 100.0f), 1e-5f); // the target climbs
    EXPECT_NEAR(geometry.lateralSightRate, 0.0f, 1e-5f);

    // On top of the target: finite, with the nose as the direction.
    aiControl_TargetGeometry(geometry, own, own, maVector3D(0, 0, 0));
    EXPECT_EQ(geometry.distance, 0.0f);
    ExpectNear(geometry.direction, maVector3D(0, 0, 1), 0.0f, "no distance");
    EXPECT_EQ(geometry.lateralSightRate, 0.0f);
    EXPECT_EQ(geometry.verticalSightRate, 0.0f);
}

TEST(aiControl, CanReachIsFalseInsideTheTurningCircle)
{
    const aiFlightPhysicsRow row = Row();
    const aiControlSettings settings;
    const aiPhysicsState own = State(maVector3D(0, 0, 0), maQuaternion_Identity, 200.0f); // diameter 400
    struct Case
    {
        const char* name;
        maVector3D position;
        bool reachable;
    };
    // At 200 m/s the turn diameter is 2 x 200 / 1 = 400 m. A point 50 m abeam lies inside the
    // circle the aircraft can fly, while 600 m abeam lies beyond it. Facing matters as well as
    // distance: 10 m straight ahead is reachable without a turn, 300 m behind is not.
    const Case cases[] = {
        {"50 m abeam", maVector3D(50, 0, 0), false},
        {"600 m abeam", maVector3D(600, 0, 0), true},
        {"far ahead", maVector3D(0, 0, 1000), true},
        {"just ahead", maVector3D(0, 0, 10), true},
        {"behind", maVector3D(0, 0, -300), false},
        {"on the aircraft", maVector3D(0, 0, 0), true},
    };
    for (const Case& c : cases)
    {
        // The same facing and distance as the whole target geometry gives.
        aiTargetGeometry geometry;
        aiControl_TargetGeometry(geometry, own, State(c.position, maQuaternion_Identity, 0.0f), maVector3D(0, 0, 0));
        maVector3D offset;
        maVector3D::Subtract(&offset, c.position, own.m_position);
        const float distance = maVector3D::Length(offset);
        // CanReach is handed its distance by the caller, so it must be the same float the geometry
        // computes; a tolerance would let the two drift apart.
        EXPECT_EQ(distance, geometry.distance) << c.name;
        EXPECT_EQ(aiControl_CanReach(own, offset, distance, row, settings), c.reachable) << c.name;
    }
}

// The helpers read only what they are given: any thread computes the same bits.
TEST(aiControl, SameResultsOnAnyWorker)
{
    const aiFlightPhysicsRow row = Row();
    const aiControlSettings settings;
    // The lambda reads the shared row and settings and writes only to the vector it is given, so
    // concurrent runs need no lock. The loop index varies attitude, speed, pitch rate, entity word
    // and ground height together, to reach many branches.
    auto run = [&](std::vector<float>& out) {
        for (int32_t i = 0; i < 64; ++i)
        {
            const float a = 0.1f * float(i);
            aiFlightPhysics physics = Aircraft(Then(Dive(a), Bank(2.0f * a)), 60.0f + float(i), 0.05f * float(i % 5));
            physics.m_common.m_entityWord = uint32_t(i);
            aiFlightControls controls = {};
            aiControl_GroundAvoidance(physics, row, Above(float(i * 3)), controls, settings);
            const aiPhysicsState target = State(maVector3D(float(i * 17 % 300), 20.0f, 400.0f), Heading(a), 70.0f);
            aiTargetGeometry geometry;
            aiControl_TargetGeometry(geometry, physics.m_common.m_trajectory, target, maVector3D(0, 5, 0));
            maVector3D point;
            aiControl_InterceptPoint(&point, target, physics.m_common.m_trajectory);
            out.insert(out.end(), {controls.pitch, controls.yaw, aiControl_Throttle(physics.m_common, 90.0f),
                                   geometry.headingError, geometry.lateralSightRate, point.x, point.z,
                                   aiControl_HeadingError(physics.m_common, target, true),
                                   aiControl_RollAngle(physics.m_common.m_trajectory.m_orientation)});
        }
    };
    std::vector<float> main;
    run(main);
    // The result vectors exist before the first thread starts, because each thread keeps a
    // reference to its own; growing the outer vector later would invalidate those references.
    std::vector<std::vector<float>> workers(4);
    std::vector<std::thread> threads;
    for (std::vector<float>& worker : workers)
        threads.emplace_back([&run, &worker] { run(worker); });
    // Joining comes before the results are read; without it the comparison would race with the
    // writers.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<float>& worker : workers)
    {
        // Sizes must match before memcmp, which would otherwise read past the shorter buffer. Each
        // run yields 64 x 9 = 576 floats. Comparing bytes is stricter than comparing floats: 0 and
        // -0 differ, while equal NaN patterns match.
        ASSERT_EQ(worker.size(), main.size());
        EXPECT_EQ(std::memcmp(worker.data(), main.data(), main.size() * sizeof(float)), 0);
    }
}
