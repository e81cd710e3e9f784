/*
 * Checks how soldiers are placed from frame to frame: running to a target of their own, keeping
 * their place in a rigid group, or standing along the group's curve. The movement functions read
 * flags, targets and offsets from the soldier and the pose or curve from the group's physics
 * record, then write the soldier's world matrix, from which the tests read the result. The search
 * for vacant ground is tested separately, with boxes added before a query. Avoidance is tested
 * both as a bare heading and strength and through its effect on a running step.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "AI/Squads/AI_LittlePeopleMovement.h"
#include "AI_LittlePeopleTestSupport.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_Scalar.h"

namespace
{
// At this step a runner covers 0.6 m and may turn by about 0.314 radians, the numbers behind the
// limits below.
constexpr float kDt = 0.1f;

// The soldier's heading (rotation about +Y of its Z axis).
float Heading(const aiLittlePerson& person)
{
    // Row 2 of the matrix is the soldier's Z axis in the world and row 3 his position. Taking x
    // before z makes 0 face +Z and a positive angle turn towards +X.
    return std::atan2(person.m_worldMatrix.m[2][0], person.m_worldMatrix.m[2][2]);
}

void Place(aiLittlePerson& person, const maVector3D& position, float heading)
{
    person.m_worldMatrix = aiLittlePeople_HeadingMatrix(heading, position);
}
} // namespace

// The target is a quarter turn away, far more than one step allows, so the first step shows the
// turn limit. The soldier still covers the full 0.6 m while turning; he does not wait until he
// faces the target.
TEST(LittlePeopleMovement, ARunnerTurnsAtMostPiDtThenRunsAtSixMetresASecond)
{
    twInfantryRecords group;
    aiLittlePerson& soldier = group.people[0];
    soldier.m_flags = aiLittlePersonFlag_Running;
    soldier.m_targetPosition = maVector3D(10.0f, 0.0f, 0.0f); // 90 degrees to the right, 10 m out
    aiLittlePerson_RunToTarget(soldier, group.physics, kDt);
    EXPECT_NEAR(Heading(soldier), maPi * kDt, 1e-5f);
    EXPECT_NEAR(maVector3D::Length(twTranslation(soldier.m_worldMatrix)), 6.0f * kDt, 1e-5f);
    float previous = Heading(soldier);
    // Six steps cover at most 3.6 m of the 10 m, so the soldier stays outside the three metres
    // where arrival takes over.
    for (int i = 0; i < 5; ++i)
    {
        aiLittlePerson_RunToTarget(soldier, group.physics, kDt);
        EXPECT_LE(std::fabs(Heading(soldier) - previous), maPi * kDt + 1e-5f);
        previous = Heading(soldier);
    }
}

TEST(LittlePeopleMovement, InsideThreeMetresTheSoldierStopsExactlyOnTheTarget)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        float distance;
    };
    const Case cases[] = {{"runner", aiLittlePersonFlag_Running, 2.0f},
                          {"walker", aiLittlePersonFlag_Walking, 2.0f},
                          {"runner from afar", aiLittlePersonFlag_Running, 12.0f}};
    // The two short cases begin inside the three metres; the 12 m case has to pass from running to
    // arriving.
    for (const Case& c : cases)
    {
        twInfantryRecords group;
        aiLittlePerson& soldier = group.people[0];
        soldier.m_flags = c.flags;
        soldier.m_targetPosition = maVector3D(0.3f, 0.0f, c.distance);
        int frames = 0;
        // The moving mask covers both gaits, and its clearing is the sign of arrival. The frame
        // limit turns a soldier who circles his target into a failure instead of a hang.
        while ((soldier.m_flags & aiLittlePersonFlag_Moving) != 0 && frames < 500)
        {
            aiLittlePerson_RunToTarget(soldier, group.physics, kDt);
            ++frames;
        }
        ASSERT_LT(frames, 500) << c.name;
        const maVector3D p = twTranslation(soldier.m_worldMatrix);
        // Exact comparison is intended: on arrival the position must be the target itself, not the
        // sum of many small steps.
        EXPECT_EQ(p.x, 0.3f) << c.name;
        EXPECT_EQ(p.z, c.distance) << c.name;
        // The bottom-right element must stay 1 for the matrix to remain an ordinary transform
        // after the position has been written.
        EXPECT_EQ(soldier.m_worldMatrix.m[3][3], 1.0f) << c.name;
    }
}

TEST(LittlePeopleMovement, TurnOnArrivalReachesTheTargetOrientationOnArrival)
{
    twInfantryRecords group;
    aiLittlePerson& soldier = group.people[0];
    soldier.m_flags = aiLittlePersonFlag_Walking | aiLittlePersonFlag_TurnOnArrival;
    soldier.m_targetPosition = maVector3D(0.0f, 0.0f, 2.0f);
    const float wanted = 1.2f;
    // The scalar part comes first, and a turn about Y uses half the angle: cos 0.6 and sin 0.6 for
    // 1.2 radians.
    soldier.m_targetOrientation = maQuaternion(std::cos(wanted * 0.5f), 0.0f, std::sin(wanted * 0.5f), 0.0f);
    for (int i = 0; i < 100 && (soldier.m_flags & aiLittlePersonFlag_Moving) != 0; ++i)
        aiLittlePerson_RunToTarget(soldier, group.physics, kDt);
    // Checked before the heading, because the loop may also end on its frame limit with the
    // soldier still under way.
    EXPECT_EQ(soldier.m_flags & aiLittlePersonFlag_Moving, 0u);
    EXPECT_NEAR(Heading(soldier), wanted, 1e-4f);
}

// A runner's probe lies 1 m ahead, so this point is 0.2 m from it. Strength falls linearly to zero
// at 0.75 m: 1 - 0.2 / 0.75 is about 0.733.
TEST(LittlePeopleMovement, AvoidanceOfOnePointAheadOfTheProbe)
{
    aiLittlePerson soldier = {};
    Place(soldier, maVector3D(0.0f, 0.0f, 0.0f), 0.0f);
    soldier.m_flags = aiLittlePersonFlag_Running;
    soldier.m_avoidanceCount = 1;
    soldier.m_avoidancePoints[0] = maVector3D(0.0f, 0.0f, 1.2f); // 0.2 m ahead of the probe
    soldier.m_avoidanceWeights[0] = 1.0f;
    const aiLittlePeopleAvoidance avoid = aiLittlePerson_AvoidanceHeading(soldier);
    EXPECT_NEAR(avoid.strength, 1.0f - 0.2f / 0.75f, 1e-5f);
    // The way out from a point dead ahead is straight back. Half a turn may come out as plus or
    // minus pi, hence the absolute value.
    EXPECT_NEAR(std::fabs(avoid.angle), maPi, 1e-5f);

    // The soldier slows to about 1 - 0.73/2 of its speed and turns away.
    twInfantryRecords group;
    // The target is straight ahead, so any change of heading must come from the avoidance. The
    // step shrinks to 0.6 * (1 - 0.733 / 2), about 0.38 m.
    soldier.m_targetPosition = maVector3D(0.0f, 0.0f, 20.0f);
    aiLittlePerson_RunToTarget(soldier, group.physics, kDt);
    EXPECT_NEAR(maVector3D::Length(twTranslation(soldier.m_worldMatrix)), 6.0f * kDt * (1.0f - avoid.strength / 2.0f),
                1e-4f);
    EXPECT_NE(Heading(soldier), 0.0f);
}

TEST(LittlePeopleMovement, AvoidanceIgnoresFarPointsAndZeroWeights)
{
    struct Case
    {
        const char* name;
        maVector3D point;
        float weight;
    };
    // None of these points may contribute, each for its own reason, so the strength must be
    // exactly zero.
    const Case cases[] = {
        {"beyond the radius", maVector3D(0.0f, 0.0f, 4.0f), 2.5f},
        {"zero weight", maVector3D(0.0f, 0.0f, 1.1f), 0.0f},
        {"on the rim", maVector3D(1.4f, 0.0f, 1.0f), 1.0f},
    };
    for (const Case& c : cases)
    {
        aiLittlePerson soldier = {};
        Place(soldier, maVector3D(0.0f, 0.0f, 0.0f), 0.0f);
        soldier.m_avoidanceCount = 1;
        soldier.m_avoidancePoints[0] = c.point;
        soldier.m_avoidanceWeights[0] = c.weight;
        const aiLittlePeopleAvoidance avoid = aiLittlePerson_AvoidanceHeading(soldier);
        EXPECT_EQ(avoid.strength, 0.0f) << c.name;
        // With nothing to average, a division by the total weight would give NaN, and that would
        // spread into the soldier's matrix through his heading.
        EXPECT_FALSE(std::isnan(avoid.angle)) << c.name;
    }
    // A far point does not outweigh a near one.
    aiLittlePerson soldier = {};
    Place(soldier, maVector3D(0.0f, 0.0f, 0.0f), 0.0f);
    soldier.m_avoidanceCount = 2;
    soldier.m_avoidancePoints[0] = maVector3D(0.3f, 0.0f, 1.0f);
    soldier.m_avoidanceWeights[0] = 1.0f;
    // This point is far to the left and has the larger weight. If it counted, it would push the
    // soldier to the right and make the angle positive.
    soldier.m_avoidancePoints[1] = maVector3D(-30.0f, 0.0f, 1.0f);
    soldier.m_avoidanceWeights[1] = 2.5f;
    EXPECT_LT(aiLittlePerson_AvoidanceHeading(soldier).angle, 0.0f); // away from the near point on the right
}

// Places a soldier from his local matrix and the group's frame, then derives the local matrix back
// from the world matrix. The two directions must agree, or a soldier would drift whenever he
// changes between moving alone and following the group.
TEST(LittlePeopleMovement, RigidSoldiersFollowTheFrameAndLocalMatricesInvertIt)
{
    twInfantryRecords group(1);
    aiLittlePerson& soldier = group.people[0];
    soldier.m_localMatrix = aiLittlePeople_HeadingMatrix(0.3f, maVector3D(1.0f, 0.0f, -2.0f));
    group.physics.m_common.m_trajectory.m_position = maVector3D(10.0f, 5.0f, 20.0f);
    // Half angles again: this turns the group by 1 radian about Y, so rotation and translation
    // both take part in the result.
    group.physics.m_common.m_trajectory.m_orientation = maQuaternion(std::cos(0.5f), 0.0f, std::sin(0.5f), 0.0f);
    aiLittlePerson_Update(&soldier, &group.physics);
    maVector3D expected;
    maMatrix4x4_TransformPoint(&expected, aiLittlePeopleGroup_FrameMatrix(group.physics), maVector3D(1.0f, 0.0f, -2.0f));
    EXPECT_NEAR(soldier.m_worldMatrix.m[3][0], expected.x, 1e-4f);
    EXPECT_NEAR(soldier.m_worldMatrix.m[3][2], expected.z, 1e-4f);

    // Copied first, because the next call overwrites the local matrix with the one it derives.
    const maMatrix4x4 local = soldier.m_localMatrix;
    aiLittlePerson_UpdateLocalMatrix(soldier, group.physics);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(soldier.m_localMatrix.m[r][c], local.m[r][c], 1e-4f);

    // Dead soldiers and groups whose people are not updated stay put.
    group.physics.m_common.m_trajectory.m_position = maVector3D(0.0f, 0.0f, 0.0f);
    // The group has just moved 10 m in x, so a soldier still following it would miss the old
    // position by that much.
    soldier.m_flags = aiLittlePersonFlag_Dead;
    aiLittlePerson_Update(&soldier, &group.physics);
    EXPECT_NEAR(soldier.m_worldMatrix.m[3][0], expected.x, 1e-4f);
}

TEST(LittlePeopleMovement, ColumnsBendAlongTheGroupCurve)
{
    // The first segment ends where the second begins, at z = 2, so a soldier can be placed back
    // across the joint without a gap.
    twInfantryRecords group(2);
    // A quarter-circle-like bend: along +Z, then turning to +X.
    const maVector3D curve[2][4] = {{{0, 0, -6}, {0, 0, -2}, {0, 0, -2}, {0, 0, 2}},
                                    {{0, 0, 2}, {0, 0, 8}, {2, 0, 10}, {8, 0, 10}}};
    std::memcpy(group.physics.m_curve, curve, sizeof(curve));
    group.physics.m_moveMode = aiLittlePeopleMoveMode_Curve;
    // The follower marks the group's own place on the curve. An offset's z is measured from there
    // along the curve and its x sideways, so a zero offset lands on the follower's point, here
    // about (1.75, 0, 8.25).
    group.physics.m_followerSegment = 1;
    group.physics.m_followerParameter = 0.5f;
    group.people[0].m_formationOffset = maVector3D(0.0f, 0.0f, 0.0f);
    group.people[1].m_formationOffset = maVector3D(1.0f, 0.0f, -3.0f);
    for (aiLittlePerson& soldier : group.people)
        aiLittlePerson_Update(&soldier, &group.physics);
    const maVector3D front = twTranslation(group.people[0].m_worldMatrix);
    const maVector3D back = twTranslation(group.people[1].m_worldMatrix);
    maVector3D onCurve;
    maCubicBezier_Evaluate(&onCurve, curve[1][0], curve[1][1], curve[1][2], curve[1][3], 0.5f);
    EXPECT_NEAR(front.x, onCurve.x, 1e-4f);
    EXPECT_NEAR(front.z, onCurve.z, 1e-4f);
    // The soldier behind stands 3 m back along the curve (and 1 m to the side).
    EXPECT_NEAR(maVector3D::Distance(front, back), std::sqrt(9.0f + 1.0f), 0.3f);
    EXPECT_LT(back.z, front.z);
}

// Soldiers of a row share their place on the curve; what a soldier gets must not depend on who
// was placed before it, nor on a frame kept from before the group moved.
TEST(LittlePeopleMovement, CurvePlacesDoNotDependOnTheOrderOfTheSoldiers)
{
    const maVector3D curve[2][4] = {{{0, 0, -6}, {0, 0, -2}, {0, 0, -2}, {0, 0, 2}},
                                    {{0, 0, 2}, {0, 0, 8}, {2, 0, 10}, {8, 0, 10}}};
    struct Case
    {
        const char* name;
        std::vector<maVector3D> offsets;
    };
    // The rows cover neighbours that share a depth, depths that alternate, and depths past either
    // end of the curve. Minus zero equals zero in a comparison but has other bits, which matters
    // for results compared byte by byte.
    const Case cases[] = {
        {"rows of three", {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {-1, 0, -1.5f}, {0, 0, -1.5f}, {1, 0, -1.5f}}},
        {"one depth, rows apart", {{0, 0, -2}, {1, 0, -4}, {2, 0, -2}, {3, 0, -2}, {4, 0, -4}}},
        {"depths beyond both ends", {{0, 0, 40}, {1, 0, 40}, {0, 0, -40}, {-1, 0, -40}, {0, 0, -0.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twInfantryRecords group(uint32_t(c.offsets.size()));
        std::memcpy(group.physics.m_curve, curve, sizeof(curve));
        group.physics.m_moveMode = aiLittlePeopleMoveMode_Curve;
        group.physics.m_followerSegment = 1;
        group.physics.m_followerParameter = 0.25f;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            group.people[i].m_formationOffset = c.offsets[i];
        // A second group on another curve: placing one of its soldiers in between makes the next
        // soldier of the first group start afresh.
        twInfantryRecords other(1);
        std::memcpy(other.physics.m_curve, curve, sizeof(curve));
        // The other curve differs in its last point alone, so a place wrongly carried over from it
        // would look plausible yet give other numbers.
        other.physics.m_curve[1][3] = maVector3D(-8.0f, 0.0f, 10.0f);
        other.physics.m_moveMode = aiLittlePeopleMoveMode_Curve;
        for (int frame = 0; frame < 3; ++frame)
        {
            // The group moves and turns between frames while its curve values stay the same, so a
            // result kept from an earlier pose cannot pass unnoticed.
            group.physics.m_common.m_trajectory.m_position = maVector3D(float(frame) * 3.0f, 0.0f, float(frame));
            group.physics.m_common.m_trajectory.m_orientation =
                maQuaternion(std::cos(0.1f * float(frame)), 0.0f, std::sin(0.1f * float(frame)), 0.0f);
            // The copy is taken before either pass, so both start from identical soldiers. One
            // pass is broken up by the other group, the second runs straight through.
            std::vector<aiLittlePerson> alone = group.people;
            for (aiLittlePerson& soldier : alone)
            {
                aiLittlePerson_Update(&other.people[0], &other.physics);
                aiLittlePerson_Update(&soldier, &group.physics);
            }
            for (aiLittlePerson& soldier : group.people)
                aiLittlePerson_Update(&soldier, &group.physics);
            for (size_t i = 0; i < alone.size(); ++i)
            {
                // Compared byte by byte, since a kept place has to give the very same result as a
                // fresh calculation, not merely a close one.
                EXPECT_EQ(std::memcmp(&group.people[i].m_worldMatrix, &alone[i].m_worldMatrix, sizeof(maMatrix4x4)), 0)
                    << "frame " << frame << ", soldier " << i;
                EXPECT_EQ(std::memcmp(&group.people[i].m_localMatrix, &alone[i].m_localMatrix, sizeof(maMatrix4x4)), 0)
                    << "frame " << frame << ", soldier " << i;
            }
            // The local frame is the world frame in the group's.
            maMatrix4x4 groupFrame = aiLittlePeopleGroup_FrameMatrix(group.physics), world;
            for (const aiLittlePerson& soldier : group.people)
            {
                maMatrix4x4_Multiply(&world, groupFrame, soldier.m_localMatrix);
                for (int r = 0; r < 4; ++r)
                    for (int k = 0; k < 4; ++k)
                        EXPECT_NEAR(world.m[r][k], soldier.m_worldMatrix.m[r][k], 1e-4f);
            }
        }
    }
}

// Without boxes the wanted point is returned unchanged. Otherwise square rings of cells are
// searched outwards in a fixed order, so the same boxes give the same answer.
TEST(LittlePeopleMovement, VacantSearchTakesTheFirstFreeCellOfTheRings)
{
    aiFindVacantPosition finder(nullptr, maVector3D(0.0f, 0.0f, 0.0f), 30.0f, 0.25f);
    maVector3D out;
    finder.FindNear(&out, maVector3D(0.5f, 3.0f, 0.5f), 2.0f);
    EXPECT_EQ(out.x, 0.5f); // no boxes: the point itself
    EXPECT_EQ(out.y, 3.0f);

    // A building 3 m each side around the origin: ring 1 (2 m cells) is still inside, ring 2 is free.
    ASSERT_TRUE(finder.AddBox(maMatrix4x4_Identity, maVector3D(3.0f, 5.0f, 3.0f)));
    // The point is 7 m up and the box reaches 5 m, yet it still counts as blocked: the boxes are
    // tested in plan and the height is passed through.
    finder.FindNear(&out, maVector3D(0.0f, 7.0f, 0.0f), 2.0f);
    EXPECT_FALSE(finder.IsFree(maVector3D(2.0f, 0.0f, 2.0f)));
    EXPECT_TRUE(finder.IsFree(out));
    EXPECT_EQ(out.y, 7.0f);
    EXPECT_EQ(out.x, -4.0f); // rows from low z, within a row from low x
    EXPECT_EQ(out.z, -4.0f);

    // A turned box is tested in its own frame.
    aiFindVacantPosition turned(nullptr, maVector3D(0.0f, 0.0f, 0.0f), 30.0f, 0.25f);
    turned.AddBox(aiLittlePeople_HeadingMatrix(maPi / 4.0f, maVector3D(0.0f, 0.0f, 0.0f)), maVector3D(1.0f, 1.0f, 4.0f));
    // The long side now points along the diagonal. This point is 2.83 m out along it, inside the 4
    // m; the next is 2.83 m out along the short side, beyond its 1 m. Tested without the turn,
    // both would be free.
    EXPECT_FALSE(turned.IsFree(maVector3D(2.0f, 0.0f, 2.0f)));
    EXPECT_TRUE(turned.IsFree(maVector3D(2.0f, 0.0f, -2.0f)));
}

TEST(LittlePeopleMovement, VacantSearchHoldsAtMost256Boxes)
{
    aiFindVacantPosition finder(nullptr, maVector3D(0.0f, 0.0f, 0.0f), 30.0f, 0.25f);
    // The boxes are identical on purpose or not at no cost to the count: duplicates are not
    // merged, and each uses one place.
    for (uint32_t i = 0; i < aiFindVacantPosition::MaxBoxes; ++i)
        ASSERT_TRUE(finder.AddBox(maMatrix4x4_Identity, maVector3D(0.1f, 0.1f, 0.1f)));
    EXPECT_FALSE(finder.AddBox(maMatrix4x4_Identity, maVector3D(0.1f, 0.1f, 0.1f)));
    EXPECT_EQ(finder.GetBoxCount(), aiFindVacantPosition::MaxBoxes);
    // A box too large for any ring gives the point back instead of searching forever.
    aiFindVacantPosition huge(nullptr, maVector3D(0.0f, 0.0f, 0.0f), 30.0f, 0.25f);
    huge.AddBox(maMatrix4x4_Identity, maVector3D(1e9f, 1.0f, 1e9f));
    maVector3D out;
    huge.FindNear(&out, maVector3D(1.0f, 2.0f, 3.0f), 2.0f);
    // The search has to give up after a limited number of rings and then leave the point as it was
    // passed in.
    EXPECT_EQ(out.z, 3.0f);
}

// A heading of pi / 2 faces +X, so the probe's distance shows up in x alone: 1 m ahead for a
// runner and 0.5 m for a walker.
TEST(LittlePeopleMovement, ProbePointLiesAheadByGait)
{
    aiLittlePerson soldier = {};
    Place(soldier, maVector3D(1.0f, 0.0f, 1.0f), maPi / 2.0f);
    soldier.m_flags = aiLittlePersonFlag_Running;
    EXPECT_NEAR(aiLittlePerson_ProbePoint(soldier).x, 2.0f, 1e-5f);
    soldier.m_flags = aiLittlePersonFlag_Walking;
    EXPECT_NEAR(aiLittlePerson_ProbePoint(soldier).x, 1.5f, 1e-5f);
}
