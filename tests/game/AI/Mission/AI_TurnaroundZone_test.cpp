// Turnaround zones: ring, ceiling and floor fractions, the corrections they write, the nearest
// point of each shape, the warning lines, following an entity, and the zones of the script
// manager (limits, last active zone decides, checkpoint rows).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_TurnaroundZonePlacement.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Sound/SO_SpeechManager.h"

namespace
{
// Level flight at the point, nose along the heading (x, z).
aiTurnaroundPlayerFrame Level(const maVector3D& position, float headingX, float headingZ)
{
    aiTurnaroundPlayerFrame frame;
    frame.position = position;
    frame.forward = maVector3D(headingX, 0.0f, headingZ);
    frame.up = maVector3D(0.0f, 1.0f, 0.0f);
    // Right of the heading, y up.
    frame.right = maVector3D(headingZ, 0.0f, -headingX);
    return frame;
}

// The ceiling band at 1e6 to 2e6 lies far above the heights flown here, so a test sees ring
// steering alone until it lowers the heights itself.
aiTurnaroundZone Cylinder(float inner, float outer)
{
    aiTurnaroundZone zone;
    zone.state = 1;
    zone.innerRadius = inner;
    zone.outerRadius = outer;
    zone.innerHeight = 1.0e6f;
    zone.outerHeight = 2.0e6f;
    return zone;
}

std::vector<soSpeechManager::BanterLine> Lines()
{
    return soSpeechManager::GetInstance()->GetBanterLines();
}
} // namespace

// Steering can play a warning line through the speech manager, so each test gets a new one and no
// line from an earlier test is counted.
class aiTurnaroundZoneTest : public ::testing::Test
{
protected:
    void SetUp() override { soSpeechManager::CreateInstance(); }
    void TearDown() override { soSpeechManager::DestroyInstance(); }
};

// The fraction is the distance past the inner radius over the width of the band: at 1250 between
// 1000 and 1500 it is 250 / 500 = 0.5, and the bank is twice that, 1.0.
TEST_F(aiTurnaroundZoneTest, TheRingFractionGrowsFromTheInnerToTheOuterRadius)
{
    struct Case
    {
        float distance;
        float headingZ; // +1 outwards, -1 back towards the centre
        float ring;
        float bank;
    };
    const Case cases[] = {
        {900.0f, 1.0f, 0.0f, 0.0f},
        {1250.0f, 1.0f, 0.5f, 1.0f},
        {1500.0f, 1.0f, 1.0f, 2.0f},
        // Beyond the outer radius the strength stays full.
        {4000.0f, 1.0f, 1.0f, 2.0f},
        // Heading back: no ring steering and no fraction.
        {1250.0f, -1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        aiTurnaroundZone zone = Cylinder(1000.0f, 1500.0f);
        // The demands start at 5 so that a zero has to come from the zone; even at 900, inside the
        // inner radius, all three are overwritten.
        aiTurnaroundDemands demands{5.0f, 5.0f, 5.0f};
        zone.Steer(Level(maVector3D(0.0f, 100.0f, c.distance), 0.0f, c.headingZ), demands);
        EXPECT_FLOAT_EQ(zone.lastRingFraction, c.ring) << c.distance;
        // The centre lies straight behind: the bank takes the full 2k, the pitch nothing (wings level).
        EXPECT_FLOAT_EQ(std::fabs(demands.bank), c.bank) << c.distance;
        EXPECT_FLOAT_EQ(demands.pitch, 0.0f) << c.distance;
        EXPECT_EQ(demands.third, 0.0f);
    }
}

// At 1500 between 1000 and 2000 the fraction is 0.5, so the bank has the size 1.0 and its sign
// tells the side. Flying north here crosses the ring sideways, which does not count as heading
// back.
TEST_F(aiTurnaroundZoneTest, TheBankTurnsTowardsTheNearestPoint)
{
    aiTurnaroundZone zone = Cylinder(1000.0f, 2000.0f);
    aiTurnaroundDemands left, right;
    // Flying north, 1500 east of the centre: the centre is to the left (-right axis).
    zone.Steer(Level(maVector3D(1500.0f, 0.0f, 0.0f), 0.0f, 1.0f), left);
    // Flying north, 1500 west: the centre is to the right.
    zone.Steer(Level(maVector3D(-1500.0f, 0.0f, 0.0f), 0.0f, 1.0f), right);
    EXPECT_LT(left.bank, 0.0f);
    EXPECT_GT(right.bank, 0.0f);
    EXPECT_FLOAT_EQ(right.bank, 1.0f);

    // Wings vertical, right wing down: the pitch pulls round towards the centre.
    aiTurnaroundPlayerFrame banked = Level(maVector3D(-1500.0f, 0.0f, 0.0f), 0.0f, 1.0f);
    // The up axis now points along +x, straight at the centre from x = -1500. Nothing is left
    // along the right axis, so the bank is 0 and the pitch takes the whole correction; a negative
    // pitch raises the nose.
    banked.right = maVector3D(0.0f, -1.0f, 0.0f);
    banked.up = maVector3D(1.0f, 0.0f, 0.0f);
    aiTurnaroundDemands pull;
    zone.Steer(banked, pull);
    EXPECT_FLOAT_EQ(pull.pitch, -1.0f);
    EXPECT_FLOAT_EQ(pull.bank, 0.0f);
}

// Both bands give a pitch of twice their fraction, positive for the ceiling and negative for the
// floor. At 1500 the ceiling gives 500 / 1000 = 0.5 and pitch 1; at 150 the floor gives 50 / 100 =
// 0.5 and pitch -1.
TEST_F(aiTurnaroundZoneTest, CeilingAndFloorPushTheNose)
{
    struct Case
    {
        float innerFloor, outerFloor;
        float y;
        float pitch;
        float ceiling;
    };
    // The floor band runs downwards, and at 50 its raw 1.5 is held at 1. A negative outer edge is
    // enough to turn the floor off, as the last row shows.
    const Case cases[] = {
        // Ceiling 1000 .. 2000.
        {-1.0f, -1.0f, 1500.0f, 1.0f, 0.5f},
        {-1.0f, -1.0f, 2500.0f, 2.0f, 1.0f},
        {-1.0f, -1.0f, 900.0f, 0.0f, 0.0f},
        // Floor 200 .. 100: the nose goes up.
        {200.0f, 100.0f, 150.0f, -1.0f, 0.0f},
        {200.0f, 100.0f, 50.0f, -2.0f, 0.0f},
        // No floor at all.
        {-1.0f, -1.0f, -50.0f, 0.0f, 0.0f},
        {200.0f, -1.0f, 50.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        aiTurnaroundZone zone = Cylinder(5000.0f, 6000.0f);
        zone.innerHeight = 1000.0f;
        zone.outerHeight = 2000.0f;
        zone.innerFloor = c.innerFloor;
        zone.outerFloor = c.outerFloor;
        aiTurnaroundDemands demands;
        zone.Steer(Level(maVector3D(0.0f, c.y, 0.0f), 0.0f, 1.0f), demands);
        EXPECT_FLOAT_EQ(demands.pitch, c.pitch) << c.y;
        EXPECT_FLOAT_EQ(zone.lastCeilingFraction, c.ceiling) << c.y;
    }
}

TEST_F(aiTurnaroundZoneTest, BandsOfNoWidthGiveFullStrengthInsteadOfDividingByZero)
{
    // With equal edges the width of each band is zero. The player is 1 beyond the radius and 100
    // above the ceiling, so both bands must count as fully crossed.
    aiTurnaroundZone zone = Cylinder(1000.0f, 1000.0f);
    zone.innerHeight = 500.0f;
    zone.outerHeight = 500.0f;
    aiTurnaroundDemands demands;
    zone.Steer(Level(maVector3D(0.0f, 600.0f, 1001.0f), 0.0f, 1.0f), demands);
    EXPECT_FLOAT_EQ(zone.lastRingFraction, 1.0f);
    EXPECT_FLOAT_EQ(zone.lastCeilingFraction, 1.0f);
    EXPECT_TRUE(std::isfinite(demands.pitch) && std::isfinite(demands.bank));
    EXPECT_FLOAT_EQ(aiTurnaroundZone_BandFraction(3.0f, 2.0f, 2.0f), 1.0f);
}

// The rectangle size is the full extent, so it covers x from 0 to 200 and z from -200 to 200, and
// x and z are clamped separately. The capsule clamps to its segment: z 1500 becomes 1000 and -20
// becomes 0.
TEST_F(aiTurnaroundZoneTest, NearestPointsOfTheShapes)
{
    aiTurnaroundZone rectangle;
    rectangle.shape = aiTurnaroundZoneShape_Rectangle;
    rectangle.centre = maVector3D(100.0f, 50.0f, 0.0f);
    rectangle.rectangleSize = maVector3D(200.0f, 0.0f, 400.0f);
    aiTurnaroundZone capsule;
    capsule.shape = aiTurnaroundZoneShape_Capsule;
    capsule.capsuleStart = maVector3D(0.0f, 0.0f, 0.0f);
    capsule.capsuleEnd = maVector3D(0.0f, 0.0f, 1000.0f);
    struct Case
    {
        const aiTurnaroundZone* zone;
        maVector3D position;
        maVector3D nearest;
    };
    const Case cases[] = {
        // The rectangle's nearest point follows the player along its edges, at the centre's height.
        {&rectangle, maVector3D(500.0f, 900.0f, 100.0f), maVector3D(200.0f, 50.0f, 100.0f)},
        {&rectangle, maVector3D(-500.0f, 0.0f, -900.0f), maVector3D(0.0f, 50.0f, -200.0f)},
        {&rectangle, maVector3D(150.0f, 0.0f, 10.0f), maVector3D(150.0f, 50.0f, 10.0f)},
        {&capsule, maVector3D(300.0f, 0.0f, 500.0f), maVector3D(0.0f, 0.0f, 500.0f)},
        {&capsule, maVector3D(0.0f, 0.0f, 1500.0f), maVector3D(0.0f, 0.0f, 1000.0f)},
        {&capsule, maVector3D(10.0f, 0.0f, -20.0f), maVector3D(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        const maVector3D n = c.zone->NearestPoint(c.position);
        EXPECT_FLOAT_EQ(n.x, c.nearest.x);
        EXPECT_FLOAT_EQ(n.y, c.nearest.y);
        EXPECT_FLOAT_EQ(n.z, c.nearest.z);
    }
    // Inside the rectangle plus the inner radius nothing happens.
    rectangle.state = 1;
    // The radii count from the rectangle's edge at x = 200: 290 is 90 away, within the 100, and
    // 350 is 150 away, giving 50 / 100 = 0.5. The height difference of 50 is left out; with it the
    // first distance would be about 103.
    rectangle.innerRadius = 100.0f;
    rectangle.outerRadius = 200.0f;
    rectangle.innerHeight = 1.0e6f;
    aiTurnaroundDemands demands;
    rectangle.Steer(Level(maVector3D(290.0f, 0.0f, 150.0f), 1.0f, 0.0f), demands);
    EXPECT_EQ(rectangle.lastRingFraction, 0.0f);
    rectangle.Steer(Level(maVector3D(350.0f, 0.0f, 150.0f), 1.0f, 0.0f), demands);
    EXPECT_FLOAT_EQ(rectangle.lastRingFraction, 0.5f);
}

TEST_F(aiTurnaroundZoneTest, WarningsPlayOnceWhenAFractionRisesThrough15Percent)
{
    // One zone serves all the steps, because a rise is judged against the fraction it kept from
    // the step before. Falling to 0 on the way back is what arms the ring warning again.
    aiTurnaroundZone zone = Cylinder(1000.0f, 2000.0f);
    zone.innerHeight = 1000.0f;
    zone.outerHeight = 2000.0f;
    struct Step
    {
        float distance;
        float y;
        float headingZ;
    };
    // Ring 0.1, 0.2 (warns), 0.4, heading back (fraction 0), 0.2 (warns again); ceiling 0.3 once.
    const Step steps[] = {{1100.0f, 0.0f, 1.0f},  {1200.0f, 0.0f, 1.0f},    {1400.0f, 0.0f, 1.0f},
                          {1400.0f, 0.0f, -1.0f}, {1200.0f, 0.0f, 1.0f},    {1200.0f, 1300.0f, 1.0f},
                          {1200.0f, 1400.0f, 1.0f}};
    std::vector<int32_t> played;
    for (const Step& step : steps)
    {
        aiTurnaroundDemands demands;
        zone.Steer(Level(maVector3D(0.0f, step.y, step.distance), 0.0f, step.headingZ), demands);
        // The count is cumulative, so a silent step repeats the number before it: the ceiling
        // fraction 0.3 adds the third line and 0.4 adds none.
        played.push_back(int32_t(Lines().size()));
    }
    EXPECT_EQ(played, (std::vector<int32_t>{0, 1, 1, 1, 2, 3, 3}));
    const std::vector<soSpeechManager::BanterLine> lines = Lines();
    EXPECT_EQ(lines[0].line, 580);
    EXPECT_EQ(lines[1].line, 580);
    EXPECT_EQ(lines[2].line, 640);
    EXPECT_EQ(lines[2].value, 10);
}

// Zones in the script manager of a live mission with three vehicles (placement ids 100..102).
class aiTurnaroundZoneManagerTest : public LifeCycleTest
{
protected:
    // The vehicles get the entity indices 0 to 2 in the order they are added, so GetEntity(1) is
    // the one with placement id 101. The tests use both numbers.
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        for (int32_t i = 0; i < 3; ++i)
            AddEntity(aiEntityType_ComplexVehicle)->m_placementID = 100 + i;
        AddList(200, "0,1");
        Build();
        soSpeechManager::CreateInstance();
    }
    void TearDown() override
    {
        Scripts().Initialise(nullptr);
        soSpeechManager::DestroyInstance();
        LifeCycleTest::TearDown();
    }
    static aiScriptManager& Scripts() { return *aiScriptManager::GetInstance(); }

    void Start(std::vector<aiTurnaroundZonePlacement> placements)
    {
        // The pointers refer to elements of the parameter, so they are good only until Start
        // returns.
        std::vector<const aiTurnaroundZonePlacement*> pointers;
        for (const aiTurnaroundZonePlacement& placement : placements)
            pointers.push_back(&placement);
        Scripts().CreateTurnaroundZones(pointers);
    }

    // The outer edges follow from the inner ones: a ceiling of 100 ends at 1100, and an inner
    // floor of -1 gives -101, so the floor stays off.
    static aiTurnaroundZonePlacement Zone(int32_t id, bool active, float innerFloor, float innerHeight,
                                          int32_t centreOn = -1)
    {
        aiTurnaroundZonePlacement placement;
        placement.m_placementID = id;
        placement.m_status = active ? aiPlacementStatus_Active : aiPlacementStatus_Inactive;
        placement.position = maVector3D(10.0f, 0.0f, 20.0f);
        placement.InnerRadius = 1000.0f;
        placement.OuterRadius = 2000.0f;
        placement.InnerHeight = innerHeight;
        placement.OuterHeight = innerHeight + 1000.0f;
        placement.InnerFloor = innerFloor;
        placement.OuterFloor = innerFloor - 100.0f;
        placement.CentreOn = centreOn;
        return placement;
    }
};

// Zones are searched in placement order and inactive ones skipped: zone 1 is off, so zone 2 gives
// its inner floor 80 and inner height 4000, although zone 3 is active too. With none active the
// limits are 0 and FLT_MAX.
TEST_F(aiTurnaroundZoneManagerTest, LimitsComeFromTheFirstActiveZone)
{
    Start({Zone(1, false, 50.0f, 3000.0f), Zone(2, true, 80.0f, 4000.0f), Zone(3, true, 90.0f, 5000.0f)});
    float lower = 0.0f, upper = 0.0f;
    Scripts().GetTurnaroundLimits(&lower, &upper);
    EXPECT_EQ(lower, 80.0f);
    EXPECT_EQ(upper, 4000.0f);
    Scripts().FindTurnaroundZone(2)->SetActive(false);
    Scripts().FindTurnaroundZone(3)->SetActive(false);
    Scripts().GetTurnaroundLimits(&lower, &upper);
    EXPECT_EQ(lower, 0.0f);
    EXPECT_EQ(upper, FLT_MAX);
    // Access by index counts inactive zones too, while FindTurnaroundZone goes by placement id. An
    // index past the end or an unknown id gives null.
    EXPECT_EQ(Scripts().GetTurnaroundZone(0)->placementId, 1);
    EXPECT_EQ(Scripts().GetTurnaroundZone(3), nullptr);
    EXPECT_EQ(Scripts().FindTurnaroundZone(9), nullptr);
}

TEST_F(aiTurnaroundZoneManagerTest, TheLastActiveZoneDecidesTheDemands)
{
    Start({Zone(1, true, -1.0f, 100.0f), Zone(2, true, -1.0f, 1.0e6f), Zone(3, false, -1.0f, 100.0f)});
    Scripts().FindTurnaroundZone(1)->innerFloor = -1.0f;
    Scripts().FindTurnaroundZone(2)->innerFloor = -1.0f;
    aiEntity& player = *m_manager->GetEntity(2);
    // Right over the centre there is no ring steering. At 600 zone 1's band from 100 to 1100 gives
    // 500 / 1000 = 0.5; zone 3 has the same band, so its push would show if inactive zones were
    // steered.
    player.SetPosition(maVector3D(10.0f, 600.0f, 20.0f), false);
    aiTurnaroundDemands demands{3.0f, 3.0f, 3.0f};
    Scripts().UpdateTurnaroundZones(player, demands);
    // Zone 1 would push the nose down; zone 2, last active, clears and leaves nothing.
    EXPECT_EQ(demands.pitch, 0.0f);
    EXPECT_EQ(demands.bank, 0.0f);
    EXPECT_EQ(demands.third, 0.0f);
    EXPECT_GT(Scripts().FindTurnaroundZone(1)->lastCeilingFraction, 0.0f);
}

TEST_F(aiTurnaroundZoneManagerTest, ACentreFollowsItsEntityAndSurvivesACheckpoint)
{
    Start({Zone(1, true, -1.0f, 1.0e6f, 101), Zone(2, true, -1.0f, 1.0e6f, 200)});
    aiTurnaroundZone& zone = *Scripts().FindTurnaroundZone(1);
    m_manager->GetEntity(1)->SetPosition(maVector3D(500.0f, 0.0f, 600.0f), false);
    // The first call turns the placement id into an entity index and switches to following; later
    // calls read the entity's position anew.
    zone.UpdateCentre();
    EXPECT_EQ(zone.centreMode, 1);
    EXPECT_EQ(zone.centre.x, 500.0f);
    m_manager->GetEntity(1)->SetPosition(maVector3D(700.0f, 0.0f, 600.0f), false);
    zone.UpdateCentre();
    EXPECT_EQ(zone.centre.x, 700.0f);

    // An entity list is accepted, but the centre stays where it was placed.
    aiTurnaroundZone& listZone = *Scripts().FindTurnaroundZone(2);
    listZone.UpdateCentre();
    EXPECT_EQ(listZone.centreMode, 0);
    EXPECT_EQ(listZone.centre.x, 10.0f);
    EXPECT_EQ(listZone.pendingCentre, -1);

    // Saved as the entity's placement id; loaded, it is resolved again at the next steering.
    std::vector<uint8_t> bytes;
    aiCheckpointWriter out(bytes);
    zone.SaveCheckpoint(out);
    ASSERT_EQ(bytes.size(), zone.GetCheckpointSize());
    // The centre is moved to another vehicle first, so that 101 can only come back from the saved
    // record.
    zone.SetCentreOn(102);
    EXPECT_EQ(zone.CheckCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size()))), nullptr);
    zone.LoadCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size())));
    // Loading just notes the id and drops the follow mode; the next UpdateCentre looks it up and
    // finds 101 at index 1.
    EXPECT_EQ(zone.pendingCentre, 101);
    EXPECT_EQ(zone.centreMode, 0);
    zone.UpdateCentre();
    EXPECT_EQ(zone.centreEntity, 1);

    // A state that is neither 0 nor 1 is refused.
    const int32_t bad[2] = {5, -1};
    EXPECT_NE(zone.CheckCheckpoint(aiCheckpointReader(reinterpret_cast<const uint8_t*>(bad), 8)), nullptr);
}

TEST_F(aiTurnaroundZoneManagerTest, ACentreNamingNothingIsFatalAtTheFirstSteering)
{
    Start({Zone(1, true, -1.0f, 1.0e6f, 999)});
    // Creating the zone with an unknown id succeeds, as it happens outside the death check; the
    // error comes when the id is first resolved.
    EXPECT_DEATH(Scripts().FindTurnaroundZone(1)->UpdateCentre(),
                 "aiTurnaroundZone had a 'CentreOn' value of 999, but this is neither an Entity nor an EntityList");
}
