// Infantry groups: layouts, the person records the entity manager builds, render instances, the
// infantry manager's frame and queries, jumps and canopy flight, and the script operations.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/World/AI_EntityMessages.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Squads/AI_LittlePeopleCombat.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "AI/Scripting/AI_LittlePeopleScript.h"
#include "AI/Squads/AI_LittlePerson.h"
#include "AI/Damage/AI_Parachute.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_LittlePeopleMissionTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Sound/SO_SpeechManager.h"
#include "Utility/UTL_Random.h"

namespace
{
// Checks infantry groups from the layout maths up to whole missions. The plain tests call layout,
// parachute, parsing and render store functions on hand-made data. The fixture tests add groups
// and entities first and call Start afterwards, because people, render slots and manager
// registration come into being there; they then drive the manager, a jump or a script operation by
// hand and read the group's physics, logic and person records. Jump tests never run the manager's
// frame: they step the jump themselves and clear the parachute flag to stand for a landing.
maVector3D Translation(const maMatrix4x4& m)
{
    return maMatrix4x4_GetAxis(m, 3);
}

// Compares component by component, so a failure names the axis that is off. A tolerance of 0
// demands exact equality, which the repeatability and zero velocity checks use.
void ExpectNear(const maVector3D& a, const maVector3D& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Returns the people by value after one layout call. The seed defaults to 1, so tests that leave
// it out get the same draw on every run.
std::vector<aiLittlePerson> LayOut(uint32_t count, int32_t type, float p0, float p1, float p2, int32_t seed = 1)
{
    std::vector<aiLittlePerson> people(count);
    // A layout may leave the local matrix alone, as the unknown type does, so each person starts
    // from a known one.
    for (aiLittlePerson& person : people)
        person.m_localMatrix = maMatrix4x4_Identity;
    aiLittlePeopleLayoutParams params;
    params.formationType = type;
    params.p[0] = p0;
    params.p[1] = p1;
    params.p[2] = p2;
    params.seed = seed;
    aiLittlePeople_LayOut(people.data(), count, params);
    return people;
}
} // namespace

// ---------------------------------------------------------------------------
// Layouts

TEST(aiLittlePeopleLayout, ColumnsFillRowAfterRowFromTheFrontLeft)
{
    struct Case
    {
        const char* name;
        uint32_t count;
        float p0, p1, p2;
        std::vector<maVector3D> expected;
    };
    // The three parameters are columns, spacing across x and spacing along z. Five in two columns
    // make three rows at z 3, 0 and -3 with x 1 and -1; the lone fifth soldier keeps the left
    // place at x 1 and is not centred. Two soldiers in three columns use only two of them, hence x
    // 2 and -2 at spacing 4. A column count of 1.9 acts as 1.
    const Case cases[] = {
        {"one soldier, no columns", 1, 0.0f, 2.0f, 3.0f, {{0, 0, 0}}},
        {"five in two columns", 5, 2.0f, 2.0f, 3.0f, {{1, 0, 3}, {-1, 0, 3}, {1, 0, 0}, {-1, 0, 0}, {1, 0, -3}}},
        {"two in three columns centre on their own width", 2, 3.0f, 4.0f, 1.0f, {{2, 0, 0}, {-2, 0, 0}}},
        {"one column below 2", 3, 1.9f, 5.0f, 2.0f, {{0, 0, 2}, {0, 0, 0}, {0, 0, -2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<aiLittlePerson> people = LayOut(c.count, aiLittlePeopleFormationType_NColumns, c.p0, c.p1, c.p2);
        for (uint32_t i = 0; i < c.count; ++i)
        {
            ExpectNear(Translation(people[i].m_localMatrix), c.expected[i]);
            // The offset is stored twice, in the matrix and on its own, and the two must agree.
            ExpectNear(people[i].m_formationOffset, c.expected[i]);
            // Two diagonal elements stand for the rotation: the layout moves a soldier but does
            // not turn him.
            EXPECT_FLOAT_EQ(people[i].m_localMatrix.m[0][0], 1.0f);
            EXPECT_FLOAT_EQ(people[i].m_localMatrix.m[2][2], 1.0f);
        }
    }
}

TEST(aiLittlePeopleLayout, QuadRepeatsForTheSameGroupAndStaysInsideIt)
{
    const auto first = LayOut(12, aiLittlePeopleFormationType_RandomWithinQuad, 4.0f, 2.0f, 0.0f, 77);
    // Draws on the thread's generator in between change nothing.
    utlRandom_UInt32(utlRandom_GetCurrent());
    // The same seed must give the same places, or a group would be laid out differently each time
    // it is built.
    const auto again = LayOut(12, aiLittlePeopleFormationType_RandomWithinQuad, 4.0f, 2.0f, 0.0f, 77);
    const auto other = LayOut(12, aiLittlePeopleFormationType_RandomWithinQuad, 4.0f, 2.0f, 0.0f, 78);
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i)
    {
        const maVector3D p = first[i].m_formationOffset;
        // Exact comparison: a repeated layout may not drift even by rounding.
        ExpectNear(p, again[i].m_formationOffset, 0.0f);
        EXPECT_LE(std::fabs(p.x), 4.0f);
        EXPECT_LE(std::fabs(p.z), 2.0f);
        EXPECT_EQ(p.y, 0.0f);
        // One differing x among the twelve is enough, since seed 78 could by chance place some
        // soldier where seed 77 does.
        differs |= p.x != other[i].m_formationOffset.x;
    }
    EXPECT_TRUE(differs);
}

TEST(aiLittlePeopleLayout, RadiusKeepsSoldiersOnTheGroundWithinTheRadius)
{
    const auto people = LayOut(50, aiLittlePeopleFormationType_RandomWithinRadius, 6.0f, 0.0f, 0.0f);
    for (const aiLittlePerson& person : people)
    {
        EXPECT_EQ(person.m_formationOffset.y, 0.0f);
        // The small margin covers rounding in the length of an offset that lies right on the edge.
        EXPECT_LE(maVector3D::Length(person.m_formationOffset), 6.0f + 1e-4f);
    }
}

TEST(aiLittlePeopleLayout, UnknownTypeKeepsTheLocalMatrices)
{
    std::vector<aiLittlePerson> people(2);
    maMatrix4x4_MakeTranslation(&people[0].m_localMatrix, maVector3D(1, 2, 3));
    maMatrix4x4_MakeTranslation(&people[1].m_localMatrix, maVector3D(-4, 5, 6));
    aiLittlePeopleLayoutParams params;
    // A type with no layout of its own: the offsets are then taken from the translations already
    // in the local matrices, so hand-placed soldiers stay where they are.
    params.formationType = 9;
    aiLittlePeople_LayOut(people.data(), 2, params);
    ExpectNear(people[0].m_formationOffset, maVector3D(1, 2, 3));
    ExpectNear(people[1].m_formationOffset, maVector3D(-4, 5, 6));
    ExpectNear(Translation(people[1].m_localMatrix), maVector3D(-4, 5, 6));
}

// ---------------------------------------------------------------------------
// Canopy flight

TEST(aiParachute, DescentSlowsFrom25To5AndTheSoldierHangsBelowTheCanopy)
{
    // Zero initialisation matters here, as the step also reads state this test does not set, such
    // as the swing's running time.
    aiLittlePerson person{};
    person.m_worldMatrix = maMatrix4x4_Identity;
    person.m_descentSpeed = aiParachute_InitialDescent;
    person.m_swingRate = 1.5f;
    person.m_swingAxis = maVector3D(1.0f, 0.0f, 0.0f);
    person.m_swingAmplitude = 1.0f;
    person.m_hangLength = 6.0f;
    person.m_canopyPoint = maVector3D(0.0f, 500.0f, 0.0f);
    person.m_carriedVelocity = maVector3D(40.0f, 0.0f, 0.0f);

    // One whole second makes the rates readable: the descent loses 3.5 and the carried velocity
    // loses 10. The canopy then moves by the new values, not the old: down 21.5 from 500 to 478.5,
    // and 30 along x rather than 40.
    aiLittlePerson_FlyParachuteStep(person, 1.0f);
    EXPECT_FLOAT_EQ(person.m_descentSpeed, 25.0f - 3.5f);
    EXPECT_FLOAT_EQ(person.m_carriedVelocity.x, 30.0f);
    EXPECT_FLOAT_EQ(person.m_canopyPoint.y, 500.0f - 21.5f);
    EXPECT_FLOAT_EQ(person.m_canopyPoint.x, 30.0f);
    // The hang is the canopy point less the hang length along the swung frame's up axis.
    EXPECT_NEAR(maVector3D::Distance(Translation(person.m_worldMatrix), person.m_canopyPoint), 6.0f, 1e-4f);
    // The swing is a sine of rate times elapsed time, scaled to 15 degrees at full amplitude.
    // After one second that is sin(1.5), about 0.997, so nearly 15 degrees, and the soldier hangs
    // about 5.8 below the canopy point instead of 6.
    const float angle = std::sin(1.5f) * 15.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(Translation(person.m_worldMatrix).y, person.m_canopyPoint.y - 6.0f * std::cos(angle), 1e-3f);

    // Ten more seconds in half-second steps take the descent to its floor and check that it stays
    // there.
    for (int32_t i = 0; i < 20; ++i)
        aiLittlePerson_FlyParachuteStep(person, 0.5f);
    EXPECT_FLOAT_EQ(person.m_descentSpeed, 5.0f);
}

TEST(aiParachute, SwingShrinksInTheLastTenMetres)
{
    // The amplitude is the height divided by 10, held between 0 and 1: 5 gives 0.5, while 40 stays
    // at 1. Below the ground, at -2, it is 0 and not negative, which would turn the swing the
    // other way.
    struct Case
    {
        float height;
        float amplitude;
    } cases[] = {{40.0f, 1.0f}, {10.0f, 1.0f}, {5.0f, 0.5f}, {0.0f, 0.0f}, {-2.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(aiParachute_SwingAmplitudeAt(c.height), c.amplitude) << c.height;
}

// ---------------------------------------------------------------------------
// Script argument texts (read from mission scripts: malformed text reads as zeros)

TEST(aiLittlePeopleScript, NumberTextsReadMissingOrBadComponentsAsZero)
{
    // Each component is judged alone. A gap, as in "1.5,,-2", still takes its place, so -2 stays
    // third; "abc" becomes 0 without spoiling the 2 after it; 1e40 does not fit a float and
    // becomes 0 rather than infinity. Components beyond the requested count are ignored, and a
    // null text gives zeros.
    struct Case
    {
        const char* text;
        int32_t count;
        float expected[4];
    } cases[] = {
        {"1,2,3", 3, {1, 2, 3, 0}},
        {"1.5,,-2", 3, {1.5f, 0, -2, 0}},
        {"4", 3, {4, 0, 0, 0}},
        {"", 3, {0, 0, 0, 0}},
        {"abc,2", 3, {0, 2, 0, 0}},
        {"1,2,3,4,5,6", 4, {1, 2, 3, 4}},
        {" 7 , 8 ", 2, {7, 8, 0, 0}},
        {"1e40,2", 2, {0, 2, 0, 0}},
        {nullptr, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        // Filled with nines so that a zero found afterwards must have been written by the parser.
        float values[4] = {9, 9, 9, 9};
        aiLittlePeople_ParseNumbers(c.text, values, c.count);
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_FLOAT_EQ(values[i], c.expected[i]) << i;
        // With a count of 4 the array has no element left to look at. Below that, the first one
        // past the count must still hold its nine, which shows the parser writes no further than
        // asked.
        if (c.count < 4)
        {
            EXPECT_FLOAT_EQ(values[c.count], 9.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Groups in a live mission (AI_LittlePeopleMissionTestSupport.h), with the speech manager the
// soldiers' shouts go to

namespace
{
class LittlePeopleTest : public twLittlePeopleMission
{
protected:
    void SetUp() override
    {
        twLittlePeopleMission::SetUp();
        soSpeechManager::CreateInstance();
    }
    void TearDown() override
    {
        // The mission goes down first, in reverse order of SetUp, so the speech manager is still
        // there while the groups are being removed.
        twLittlePeopleMission::TearDown();
        soSpeechManager::DestroyInstance();
    }
};
} // namespace

TEST_F(LittlePeopleTest, TheEntityManagerBuildsTheLaidOutPeopleAndRegistersTheGroup)
{
    // The defaults describe five soldiers in two columns, placed at x 100 and z 200, which the
    // expected positions below rely on.
    aiLittlePeopleGroupEntity* group = AddGroup({});
    Start();
    ASSERT_EQ(People().GetGroups().size(), 1u);
    // The lookup goes by placement id, which is a separate number from the entity id compared
    // further down. An unknown id gives null.
    EXPECT_EQ(People().FindGroup(group->GetPlacementID()), group);
    EXPECT_EQ(People().FindGroup(999), nullptr);
    const aiLittlePerson* people = group->GetPeople();
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(group->GetGroupPhysics()->m_managerIndex, 0);
    EXPECT_EQ(group->GetGroupLogic()->m_state, aiLittlePeopleState_Idle);
    EXPECT_EQ(group->GetGroupLogic()->m_complex.entityId, group->GetId());
    const maVector3D expected[] = {{1, 0, 3}, {-1, 0, 3}, {1, 0, 0}, {-1, 0, 0}, {1, 0, -3}};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(people[i].m_index, int32_t(i));
        ExpectNear(people[i].m_formationOffset, expected[i]);
        // World = local x the placement frame.
        ExpectNear(Translation(people[i].m_worldMatrix), maVector3D(100 + expected[i].x, 0, 200 + expected[i].z));
        // The records must start with no ground cache and with a sample value that no real
        // position reaches.
        EXPECT_EQ(people[i].m_groundCaches[0], -1);
        EXPECT_EQ(people[i].m_spare, 1);
        EXPECT_EQ(people[i].m_lastGroundSample[0], FLT_MAX);
    }
    // Radius: the farthest soldier (sqrt(10)) plus the margin; bounds span it and 2 m up.
    EXPECT_NEAR(group->GetGroupPhysics()->m_radius, std::sqrt(10.0f) + People().GetRadiusMargin(), 1e-4f);
    // The bounds are six floats, the lowest x, y and z followed by the highest, so elements 4 and
    // 1 give the vertical extent.
    EXPECT_NEAR(group->m_bounds[4] - group->m_bounds[1], 2.0f, 1e-5f);
}

TEST_F(LittlePeopleTest, AGroupOf128IsRefusedByTheComponentTable)
{
    AddGroup({});
    aiLittlePeopleGroupEntity* big = AddGroup({.count = 128});
    // The capture has to be in place before Start, because the people are built, and the refusal
    // logged, during that call.
    twLogCapture log;
    Start();
    EXPECT_NE(log.Text().find("needs 128 instances of LittlePerson"), std::string::npos) << log.Text();
    // The entity itself survives the refusal but has no people, so users of a group must be ready
    // for a null array.
    EXPECT_EQ(big->GetPeople(), nullptr);
}

TEST_F(LittlePeopleTest, RenderInstancesTakeVariantsAndReportWhenTheStoreRunsOut)
{
    // Six slots for two groups of four. The store is registered before Start, which hands out the
    // slots in the order the groups were added: four to the first group and two to the second.
    m_store = std::make_unique<gfxSwarmInfantryStore>("infantry", 6, 8);
    gfxSwarmInfantry_SetStore(k_infantryActor, m_store.get());
    aiLittlePeopleGroupEntity* three = AddGroup({.count = 4, .variants = "3"});
    aiLittlePeopleGroupEntity* plain = AddGroup({.count = 4, .variants = ""});
    // Set before Start, since the armed flag is given to the instances as they are attached.
    three->EquippedWithGun = true;
    twLogCapture log;
    Start();
    for (uint32_t i = 0; i < 4; ++i)
    {
        ASSERT_NE(three->GetPersonInstance(i), nullptr);
        EXPECT_EQ(three->GetPersonInstance(i)->variant, 3);
        EXPECT_EQ(three->GetPersonInstance(i)->renderFlags & gfxSwarmInfantryFlag_Armed, gfxSwarmInfantryFlag_Armed);
        EXPECT_EQ(three->GetPersonInstance(i)->behaviour, aiLittlePeopleAnimation_Idle);
    }
    // The group idles in step: every soldier on the first one's phase.
    ASSERT_NE(three->GetPersonInstance(0)->phase, nullptr);
    // The pointers are compared, not the contents: the soldiers share one phase object.
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(three->GetPersonInstance(i)->phase, three->GetPersonInstance(0)->phase) << i;
    // Six slots for eight soldiers: the last two of the second group are simulated, not drawn.
    EXPECT_EQ(plain->GetPersonInstance(0)->variant, 0);
    EXPECT_EQ(plain->GetPersonSlot(2), -1);
    EXPECT_EQ(plain->GetPersonInstance(3), nullptr);
    // Each soldier without a slot gives one report. The search resumes one character past the last
    // match, so no report is counted twice.
    size_t reports = 0;
    for (size_t at = log.Text().find("Not enough instances (gfxSwarmInfantryInstance)!\n"); at != std::string::npos;
         at = log.Text().find("Not enough instances", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u);
    // Soldier 3 has no instance. Both calls have to pass over him without touching a null pointer;
    // reaching the next lines is the check.
    plain->SetPersonAnimation(3, aiLittlePeopleAnimation_Run);
    plain->PublishPersonMatrices();

    // Deactivation gives the slots back; activation takes them again.
    EXPECT_EQ(m_store->GetUsedCount(), 6u);
    ASSERT_TRUE(three->Deactivate());
    // Four of the six slots come back, leaving the two that the second group holds.
    EXPECT_EQ(m_store->GetUsedCount(), 2u);
    EXPECT_FALSE(three->HasRenderInstances());
}

namespace
{
// Files that place a soldier's weapon point at the rifle's tip, 1.3 up and 0.9 ahead of him.
class MuzzleFiles : public gfxSwarmInfantryFiles
{
public:
    void PosePhase(int32_t, gfxSwarmInfantryAnimationPhase&) override {}
    // Works from the instance's matrix, not the person's, so the result is only as fresh as the
    // last publishing of the matrices.
    bool GetWeaponPointTransform(const gfxSwarmInfantryInstance& soldier, maMatrix4x4* out) const override
    {
        maMatrix4x4 tip = maMatrix4x4_Identity;
        // Row 3 holds the translation, here up along y and ahead along z in the soldier's own
        // frame.
        tip.m[3][1] = 1.3f;
        tip.m[3][2] = 0.9f;
        maMatrix4x4_Multiply(out, soldier.matrix, tip);
        return true;
    }
};
} // namespace

// A muzzle flash shows at the firing soldier's weapon point, which his render instance's files
// place; a soldier left without an instance shows none.
TEST_F(LittlePeopleTest, MuzzleFlashesShowAtTheSoldiersWeaponPoint)
{
    m_store = std::make_unique<gfxSwarmInfantryStore>("infantry", 2, 8);
    gfxSwarmInfantry_SetStore(k_infantryActor, m_store.get());
    MuzzleFiles files;
    m_store->SetPoser(&files);
    aiLittlePeopleGroupEntity* group = AddGroup({.count = 3, .position = {20, 0, 40}});
    Start();
    // Copies the world matrices into the render instances. The muzzle is worked out from those, so
    // without this step it would not follow the soldiers.
    group->PublishPersonMatrices();
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const maMatrix4x4& world = group->GetPeople()[i].m_worldMatrix;
        maMatrix4x4 muzzle;
        ASSERT_TRUE(aiLittlePeople_GetMuzzleTransform(*group, i, &muzzle));
        maVector3D expected;
        // The same point is carried through the person's own world matrix, which gives an answer
        // independent of the render instance.
        maMatrix4x4_TransformPoint(&expected, world, maVector3D(0.0f, 1.3f, 0.9f));
        ExpectNear(Translation(muzzle), expected);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(muzzle.m[r][c], world.m[r][c], 1e-5f) << "the flash faces the soldier's way";
    }
    maMatrix4x4 none = maMatrix4x4_Identity;
    // Both refusals return false: soldier 2 exists but got no slot, and index 3 lies beyond the
    // three soldiers.
    EXPECT_FALSE(aiLittlePeople_GetMuzzleTransform(*group, 2, &none)) << "two slots for three soldiers";
    EXPECT_FALSE(aiLittlePeople_GetMuzzleTransform(*group, 3, &none)) << "past the group";
    // The store belongs to the fixture and outlives the local files object, so it must let go of
    // the pointer here.
    m_store->SetPoser(nullptr);
}

TEST_F(LittlePeopleTest, TheFrameDecidesWhoThinksMovesAndIsDrawn)
{
    struct Case
    {
        const char* name;
        maVector3D position;
        aiLittlePeoplePersistence persistence;
        bool jumping;
        uint32_t flags;
    };
    // Bit 0x04 goes with the drawn flag of the render instances. Out of view, persistence alone
    // keeps 0x01, and a jump keeps 0x01 and 0x02 even for a transient group, so that jumpers keep
    // moving while nobody looks. The distant group shows that being in front of the camera is not
    // enough to be drawn.
    const Case cases[] = {
        {"near, in view", {0, 0, 50}, aiLittlePeoplePersistence_Transient, false, 0x07},
        {"behind, transient", {0, 0, -50}, aiLittlePeoplePersistence_Transient, false, 0x00},
        {"behind, persistent", {0, 0, -50}, aiLittlePeoplePersistence_Persistent, false, 0x01},
        {"too far to see", {0, 0, 90000}, aiLittlePeoplePersistence_Persistent, false, 0x01},
        {"jumping behind", {0, 0, -50}, aiLittlePeoplePersistence_Transient, true, 0x03},
    };
    std::vector<aiLittlePeopleGroupEntity*> groups;
    for (const Case& c : cases)
        groups.push_back(AddGroup({.count = 2, .position = c.position, .persistence = c.persistence}));
    Start();
    // Set by hand after Start, because a group begins idle and the flags are worked out from its
    // state in the update that follows.
    for (size_t i = 0; i < groups.size(); ++i)
        if (cases[i].jumping)
            groups[i]->GetGroupLogic()->m_state = aiLittlePeopleState_Jumping;
    People().Update(0.02f);
    for (size_t i = 0; i < groups.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(groups[i]->GetGroupPhysics()->m_groupFlags & 0x07u, cases[i].flags);
        const bool drawn = (groups[i]->GetPersonInstance(0)->renderFlags & gfxSwarmInfantryFlag_Drawn) != 0;
        EXPECT_EQ(drawn, (cases[i].flags & 0x04u) != 0);
    }
}

TEST_F(LittlePeopleTest, RaysAndBoxesReachOnlyTheGroupsTheyCross)
{
    aiLittlePeopleGroupEntity* a = AddGroup({.count = 1, .parameters = {1, 0, 0, 0}, .position = {0, 0, 0}});
    aiLittlePeopleGroupEntity* b = AddGroup({.count = 1, .parameters = {1, 0, 0, 0}, .position = {100, 0, 0}});
    Start();
    People().Update(0.02f);
    // A lone soldier stands at the group's centre, so this radius is the manager's margin alone.
    const float r = a->GetGroupPhysics()->m_radius;
    // The diagonal ray below reaches up to 0.5 from the corner, so the group must be larger than
    // that for the case to hold.
    ASSERT_GT(r, 0.5f);
    // Straight through the first group.
    auto hit = People().GroupsOnRay({maVector3D(-10, 1, 0), maVector3D(10, 1, 0)});
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0], a);
    // A diagonal ray past a corner: its box overlaps the group's box, the segment misses it.
    const maVector3D from(-r - 0.5f, 1.0f, r - 0.4f);
    const maVector3D to(-r + 0.4f, 1.0f, r + 0.5f);
    EXPECT_FALSE(People().GroupsOverlapping({maVector3D(from.x, 1, from.z), maVector3D(to.x, 1, to.z)}).empty());
    EXPECT_TRUE(People().GroupsOnRay({from, to}).empty());
    // An explosion's box touching only the second group.
    auto boxed = People().GroupsOverlapping({maVector3D(95, -5, -5), maVector3D(105, 5, 5)});
    ASSERT_EQ(boxed.size(), 1u);
    EXPECT_EQ(boxed[0], b);
    // No result is compared for these two calls; they only have to run through with groups
    // present.
    People().TestRay({maVector3D(-10, 1, 0), maVector3D(10, 1, 0)});
    People().ApplyExplosion({maVector3D(100, 0, 0), 0.0f});
}

TEST_F(LittlePeopleTest, GatheringIsLimitedTo14SoldiersAFrameAndSpreadOverFrames)
{
    AddGroup({.count = 1});
    Start();
    int32_t taken = 0;
    // More requests than a frame allows: the first frame has no earlier count to go by, so only
    // the limit of 14 holds them back.
    for (int32_t i = 0; i < 40; ++i)
        taken += aiLittlePeople_TakeGatherTurn() ? 1 : 0;
    EXPECT_EQ(taken, 14);
    // The update begins a new frame and turns the last frame's number of requests into the new
    // modulus.
    People().Update(0.02f);
    // 40 calls last frame: every third candidate is taken.
    EXPECT_EQ(aiLittlePeople_GetGatherThrottle().modulus, 40 / 14 + 1);
    taken = 0;
    for (int32_t i = 0; i < 12; ++i)
        taken += aiLittlePeople_TakeGatherTurn() ? 1 : 0;
    EXPECT_EQ(taken, 4);
}

// ---------------------------------------------------------------------------
// Jumps

namespace
{
class JumpTest : public LittlePeopleTest
{
protected:
    aiEntity* AddAircraft(float height)
    {
        aiEntity* aircraft = AddEntity(aiEntityType_ComplexAIAircraft);
        aircraft->position = maVector3D(0.0f, height, 0.0f);
        return aircraft;
    }
    // Steps the jump until the given soldier has left; the time it took.
    static float TimeUntilLeft(aiLittlePeopleGroupEntity& group, uint32_t index, float dt)
    {
        // The time is returned before dt is added, so a soldier who leaves on the first step gives
        // 0 and every result leaves out the step he left in.
        float time = 0.0f;
        for (int32_t step = 0; step < 10000; ++step)
        {
            group.UpdateJump(dt);
            if ((group.GetPeople()[index].m_flags & aiLittlePersonFlag_Parachute) != 0)
                return time;
            time += dt;
        }
        // A soldier who never leaves gives a negative time, which fails the lower bound where the
        // wait is checked.
        return -1.0f;
    }
};
} // namespace

TEST_F(JumpTest, EightJumpersLeaveFromTheHighestIndexAboutOneSecondApart)
{
    aiEntity* aircraft = AddAircraft(400.0f);
    aiLittlePeopleGroupEntity* group = AddGroup({.count = 8, .active = false});
    Start();
    EXPECT_FALSE(group->IsActive());
    // Starting the jump also activates the group, which was placed inactive to wait for its
    // aircraft.
    group->StartJump(aircraft->GetId(), 1.0f, false);
    EXPECT_TRUE(group->IsActive());
    EXPECT_EQ(group->GetGroupLogic()->m_state, aiLittlePeopleState_Jumping);
    EXPECT_EQ(group->GetGroupLogic()->m_jumpersLeft, 8u);

    // The first leaves on the first update, at once.
    group->UpdateJump(0.01f);
    const aiLittlePerson* people = group->GetPeople();
    EXPECT_NE(people[7].m_flags & aiLittlePersonFlag_Parachute, 0u);
    EXPECT_FLOAT_EQ(people[7].m_descentSpeed, 25.0f);
    // The canopy opens one hang length above the aircraft, so the soldier himself begins at its
    // height.
    EXPECT_NEAR(people[7].m_canopyPoint.y, 400.0f + people[7].m_hangLength, 1e-3f);
    for (uint32_t i = 0; i < 7; ++i)
    {
        // Those still waiting are carried at the aircraft's position and follow it until their
        // turn.
        EXPECT_NE(people[i].m_flags & aiLittlePersonFlag_Riding, 0u);
        ExpectNear(Translation(people[i].m_worldMatrix), maVector3D(0, 400, 0));
    }
    for (int32_t index = 6; index >= 0; --index)
    {
        const float wait = TimeUntilLeft(*group, uint32_t(index), 0.01f);
        // The bounds allow a tenth of a second either way around the interval of 1, with a little
        // room for the 0.01 steps. They check the order too: a soldier who had already gone would
        // give a wait of 0.
        EXPECT_GE(wait, 0.88f) << index;
        EXPECT_LE(wait, 1.11f) << index;
    }
    EXPECT_EQ(group->GetGroupLogic()->m_jumpersLeft, 0u);
    // Still falling: not done.
    group->UpdateJump(0.01f);
    EXPECT_FALSE(group->GetGroupLogic()->m_jumpDone);
    // Clearing the flags stands for landing. The jump counts as done only when nobody is left
    // aboard and nobody is still under a canopy.
    for (uint32_t i = 0; i < 8; ++i)
        group->GetPeople()[i].m_flags &= ~aiLittlePersonFlag_Parachute;
    group->UpdateJump(0.01f);
    EXPECT_TRUE(group->GetGroupLogic()->m_jumpDone);
}

TEST_F(JumpTest, TheRestJumpFromTheLastTransformWhenTheAircraftGoes)
{
    aiEntity* aircraft = AddAircraft(300.0f);
    aiLittlePeopleGroupEntity* group = AddGroup({.count = 3, .active = false});
    Start();
    group->StartJump(aircraft->GetId(), 1.0f, false);
    // The first update lets soldier 2 go and records where the aircraft is, which the other two
    // depend on once it has gone.
    group->UpdateJump(0.1f);
    ASSERT_TRUE(aircraft->Deactivate());
    // Moved far off after it is deactivated, so a jump that still read the aircraft's position
    // would start at 999 and not at 300.
    aircraft->position = maVector3D(999.0f, 999.0f, 999.0f);
    // The returned times are not needed: a soldier who failed to leave would be caught by the flag
    // check below.
    TimeUntilLeft(*group, 1, 0.1f);
    TimeUntilLeft(*group, 0, 0.1f);
    const aiLittlePerson* people = group->GetPeople();
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_NE(people[i].m_flags & aiLittlePersonFlag_Parachute, 0u);
        ExpectNear(people[i].m_carriedVelocity, maVector3D(0, 0, 0), 0.0f);
        EXPECT_NEAR(people[i].m_canopyPoint.y, 300.0f + people[i].m_hangLength, 1e-3f);
    }
}

TEST_F(JumpTest, APilotsGroupGoesFiveSecondsAfterLanding)
{
    aiEntity* aircraft = AddAircraft(300.0f);
    aiLittlePeopleGroupEntity* group = AddGroup({.count = 1, .reserved = true, .active = false});
    Start();
    ASSERT_EQ(People().GetReservedGroups().size(), 1u);
    // The last argument marks a pilot's jump, which makes the group expire afterwards instead of
    // staying in the mission.
    group->StartJump(aircraft->GetId(), aiParachute_PilotInterval, true);
    EXPECT_EQ(group->GetGroupLogic()->m_nextState, aiLittlePeopleState_Expiring);
    group->UpdateJump(0.1f);
    group->GetPeople()[0].m_flags &= ~aiLittlePersonFlag_Parachute;
    group->UpdateJump(0.1f);
    ASSERT_TRUE(group->GetGroupLogic()->m_jumpDone);
    // The orders step moves to the next state once the jump is done.
    group->GetGroupLogic()->m_state = aiLittlePeopleState_Expiring;
    group->GetGroupLogic()->m_jumpTimer = 0.0f;
    // 49 steps of 0.1 make 4.9 seconds, and the 0.2 after them makes 5.1. Staying clear of exactly
    // 5 keeps rounding in the summed time from deciding the result.
    for (int32_t i = 0; i < 49; ++i)
        group->UpdateJump(0.1f);
    EXPECT_TRUE(group->IsActive());
    group->UpdateJump(0.2f);
    EXPECT_FALSE(group->IsActive());
}

TEST_F(JumpTest, APilotJumpThatNeverLandsEndsAfterSixtySeconds)
{
    aiEntity* aircraft = AddAircraft(300.0f);
    aiLittlePeopleGroupEntity* group = AddGroup({.count = 1, .reserved = true, .active = false});
    Start();
    group->StartJump(aircraft->GetId(), aiParachute_PilotInterval, true);
    group->UpdateJump(0.1f);
    // The parachute flag is never cleared here. The time reaches 59.1 seconds with the group still
    // active, and the last step takes it to 60.6, past the limit.
    for (int32_t i = 0; i < 59; ++i)
        group->UpdateJump(1.0f);
    EXPECT_TRUE(group->IsActive());
    group->UpdateJump(1.5f);
    EXPECT_FALSE(group->IsActive());
    // The state goes back to idle, so the reserved group is not left in the middle of a jump.
    EXPECT_EQ(group->GetGroupLogic()->m_state, aiLittlePeopleState_Idle);
}

// ---------------------------------------------------------------------------
// Script operations

TEST_F(LittlePeopleTest, ScriptOperationsReportMissingObjectsOnTheScriptChannel)
{
    // The mission has one group and one vehicle but no aircraft, so the operations that need an
    // aircraft can find none, whatever id they are given.
    AddGroup({.count = 2});
    AddEntity(aiEntityType_ComplexVehicle);
    Start();
    LittlePeople_FollowWaypoints(42, 5, 1, false, 0);
    LittlePeople_Scatter(42, "1,2,3", "4,5");
    LittlePeople_ParachuteFromAircraft(0, 1, 1.5f);
    LittlePeople_FormUp(42, 3, 1, 2, "1,2");
    LittlePeople_FireAtEntity(0, 77, 0.5f);
    LittlePeople_DieInBattle(42, 5.0f, 10.0f);
    LittlePeople_Explode(42, 1, 2, 3, 4);
    LittlePeople_PilotBailout(1, 1.0f);
    // The texts are compared exactly, down to two decimals for floats and the leading underscore
    // that two of them carry. The last two print only the id and leave out the other arguments.
    const char* expected[] = {
        "_LittlePeople_FollowWaypoints(42, 5, 1) - Little People Group not found\n",
        "_LittlePeople_Scatter(42, 1,2,3, 4,5) - Little People Group not found\n",
        "LittlePeople_ParachuteFromAircraft(0, 1, 1.50) - Little People Group, or jumping aircraft not found\n",
        "LittlePeople_FormUp(42, 3, 1, 2, 1,2) - Little People Group not found\n",
        "LittlePeople_FireAtEntity(0, 77, 0.50) - Little People Group or target entity not found\n",
        "LittlePeople_DieInBattle(42, 5.00, 10.00) - Little People Group not found\n",
        "LittlePeople_Explode(42) - Little people group not found\n",
        "LittlePeople_PilotBailout(1) - Aircraft to bail from not found\n",
    };
    for (const char* text : expected)
        EXPECT_TRUE(Reported(text)) << text;
    // The count shows that each call reports once and that nothing else is written to the channel.
    EXPECT_EQ(Reports().size(), std::size(expected));
}

TEST_F(LittlePeopleTest, FollowWaypointsQueuesTheOrderAndSetsTheMoveAnimation)
{
    aiLittlePeopleGroupEntity* group = AddGroup({.count = 2});
    Start();
    // Ids are handed out in sequence, so the order must carry the next one after this.
    const int32_t before = aiForcedBehaviour_GetLastId();
    LittlePeople_FollowWaypoints(group->GetPlacementID(), 12, aiLittlePeopleAnimation_March, true, 3);
    const aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*group);
    ASSERT_NE(queue, nullptr);
    // Nothing has been queued for the group before, so the order lands in the first slot.
    const aiEntityMessage& message = queue->slots[0];
    EXPECT_EQ(message.type, 27);
    // The message fields are reused for the order: the sender holds the second argument, 12, and
    // the integer and the flag hold the last two. The three float values come from no argument of
    // this call.
    EXPECT_EQ(message.senderId, 12);
    EXPECT_EQ(message.otherId, before + 1);
    EXPECT_EQ(message.value0, -1.0f);
    EXPECT_EQ(message.value1, 10.0f);
    EXPECT_EQ(message.value2, 50.0f);
    EXPECT_EQ(message.integer0, 3);
    EXPECT_TRUE(message.flag);
    EXPECT_EQ(group->GetGroupPhysics()->m_moveAnimation, aiLittlePeopleAnimation_March);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(JumpTest, PilotBailoutFollowsTheModeAndTheHeight)
{
    aiEntity* high = AddAircraft(60.0f);
    aiEntity* low = AddAircraft(40.0f);
    // One reserved group for each aircraft, so a shortage of groups cannot be the reason that
    // nobody bails out.
    AddGroup({.count = 1, .reserved = true, .active = false});
    AddGroup({.count = 1, .reserved = true, .active = false});
    Start();
    // Mode 0: nothing at all, not even for an unknown aircraft.
    LittlePeople_SetPilotBailoutMode(0);
    LittlePeople_PilotBailout(999, 1.0f);
    EXPECT_TRUE(Reports().empty());
    // These aircraft have no plane render instance: nobody can leave them, whatever the mode.
    LittlePeople_SetPilotBailoutMode(2);
    LittlePeople_PilotBailout(low->GetPlacementID(), 0.0f);
    LittlePeople_PilotBailout(high->GetPlacementID(), 0.0f);
    for (const aiLittlePeopleGroupEntity* group : People().GetReservedGroups())
        EXPECT_FALSE(group->IsActive());
}

// ---------------------------------------------------------------------------
// The infantry render store

TEST(gfxSwarmInfantry, StoreSlotsVariantsAndLocking)
{
    // Two slots and three variants; the third allocation finds the store full and gets -1 instead
    // of growing it.
    gfxSwarmInfantryStore store("infantry", 2, 3);
    EXPECT_EQ(store.Allocate(), 0);
    EXPECT_EQ(store.Allocate(), 1);
    EXPECT_EQ(store.Allocate(), -1);
    store.Free(0);
    // Slot 7 does not exist. Freeing it must leave the count alone, so one slot is still in use
    // after the valid free of slot 0.
    store.Free(7);
    EXPECT_EQ(store.GetUsedCount(), 1u);
    EXPECT_EQ(store.Allocate(), 0);
    gfxSwarmInfantryInstance* instance = store.GetInstance(1);
    ASSERT_NE(instance, nullptr);
    // Variants are held within the store's range: 9 becomes 2, the last of three, and -4 becomes
    // 0.
    instance->Attach(store, 0, 9, 2);
    EXPECT_EQ(instance->variant, 2);
    instance->Attach(store, 0, -4, 2);
    EXPECT_EQ(instance->variant, 0);
    EXPECT_EQ(store.GetInstance(2), nullptr);
    EXPECT_EQ(store.GetInstance(-1), nullptr);
    store.SetLocked(true);
    twLogCapture log;
    // The same slot gave an instance a moment ago; while the store is locked, even a valid index
    // gives null.
    EXPECT_EQ(store.GetInstance(1), nullptr);
    store.SetLocked(false);
    EXPECT_EQ(gfxSwarmActorInfantry_GetAnimationName(1), "walk_gun");
    EXPECT_EQ(gfxSwarmActorInfantry_GetAnimationName(6), "fall01");
    // An index beyond the animation table gives a name as well, so callers need no range check of
    // their own.
    EXPECT_EQ(gfxSwarmActorInfantry_GetAnimationName(40), "none");
    EXPECT_TRUE(gfxSwarmPlaneJumpPoints_IsMissile("v1missile1"));
    EXPECT_FALSE(gfxSwarmPlaneJumpPoints_IsMissile("v1missile2"));
}
