/*
 * Checks the geometry and state tests that decide whether a shot meets a soldier: a ray against an
 * upright capsule, whether a soldier counts as able, and the closest point on a segment. The
 * functions are called directly on hand-built soldiers and rays, so no group or world is needed.
 * The cases sit on both sides of a limit.
 */
#include <gtest/gtest.h>

#include "AI/Squads/AI_LittlePeopleCombat.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Squads/AI_LittlePeopleMovement.h"

namespace
{
// Value-initialising clears the flags; heading 0 leaves the soldier upright with his feet at the
// position.
aiLittlePerson SoldierAt(const maVector3D& position)
{
    aiLittlePerson person = {};
    person.m_worldMatrix = aiLittlePeople_HeadingMatrix(0.0f, position);
    return person;
}
} // namespace

TEST(LittlePeopleCombat, RaysCrossTheSoldiersCapsule)
{
    const aiLittlePerson soldier = SoldierAt(maVector3D(10.0f, 0.0f, 0.0f));
    struct Case
    {
        const char* name;
        aiLittlePeopleRay ray;
        bool hits;
    };
    // The axis stands at x = 10, so the ray ending at 9.5 stays 0.5 m short, as far off as the one
    // beside him.
    const Case cases[] = {
        {"through the chest", {{0, 1, 0}, {20, 1, 0}}, true},
        {"grazing within 0.4 m", {{0, 1, 0.35f}, {20, 1, 0.35f}}, true},
        {"beside", {{0, 1, 0.5f}, {20, 1, 0.5f}}, false},
        {"over the head", {{0, 2, 0}, {20, 2, 0}}, false},
        {"stops short", {{0, 1, 0}, {9.5f, 1, 0}}, false},
        {"straight down", {{10, 5, 0}, {10, -5, 0}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aiLittlePerson_RayHits(soldier, c.ray), c.hits) << c.name;
}

TEST(LittlePeopleCombat, AbleSoldiersAreAliveOnTheGround)
{
    aiLittlePerson person = {};
    EXPECT_TRUE(aiLittlePerson_IsAble(person));
    // One flag at a time, so each must disable the soldier by itself.
    for (uint32_t flag : {aiLittlePersonFlag_Dead, aiLittlePersonFlag_Riding, aiLittlePersonFlag_Parachute})
    {
        person.m_flags = flag;
        EXPECT_FALSE(aiLittlePerson_IsAble(person)) << flag;
    }
    person.m_flags = aiLittlePersonFlag_Running | aiLittlePersonFlag_TurnOnArrival;
    EXPECT_TRUE(aiLittlePerson_IsAble(person));
}

TEST(LittlePeopleCombat, ScatterDirectionsComeFromTheClosestPointOfTheSegment)
{
    const aiLittlePeopleRay line = {{0, 0, 0}, {10, 0, 0}};
    const maVector3D inside = aiLittlePeople_ClosestOnSegment(line, maVector3D(4.0f, 0.0f, 3.0f));
    EXPECT_FLOAT_EQ(inside.x, 4.0f);
    const maVector3D beyond = aiLittlePeople_ClosestOnSegment(line, maVector3D(14.0f, 0.0f, 3.0f));
    EXPECT_FLOAT_EQ(beyond.x, 10.0f);
    // A segment of zero length has no direction to project on; its start must come back rather
    // than a division by zero.
    const aiLittlePeopleRay point = {{2, 0, 2}, {2, 0, 2}};
    const maVector3D same = aiLittlePeople_ClosestOnSegment(point, maVector3D(9.0f, 0.0f, 9.0f));
    EXPECT_FLOAT_EQ(same.x, 2.0f);
    EXPECT_FLOAT_EQ(same.z, 2.0f);
}
