/*
 * Drives the turret code with hand-made records and checks what it writes into them, what it logs
 * and what it posts. The archive tests build properties from load-outs, the initialisation tests
 * turn those into turret records, and the helper tests check angles, turning and queries on their
 * own. The update tests pass a record, its properties and one frame's input to an update, with a
 * poster that stores requests instead of passing them on. Two fixtures replace global state, the
 * current random source and the current properties archive, and reset it on teardown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AI/Mission/AI_EntityPlacement.h"
#include "Maths/MA_Scalar.h"
#include "AI/Squads/AI_QueryManager.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Pi / 180. The tests state angles in degrees and multiply by this, because the records and the
// lower-case property fields hold radians.
constexpr float kDeg = 0.017453292f;

// What an update asked of the main thread.
struct Posted
{
    // The id tells which poster method was called: each override passes its own value, 0x111012 to
    // 0x111017, and the tests compare against these.
    uint32_t id;
    int32_t entity;
    int32_t turret;
    // Plain searches have neither a target nor a list and store -1 here.
    int32_t target; // or the list id
    // Stays value-initialised for the two keep calls, which carry no query.
    aiQuery query;
};

// Keeps requests in call order, so a test can look at the newest with back() or compare sizes
// before and after an update to see whether anything was posted.
class RecordingPoster : public aiTurretPoster
{
public:
    void KeepTarget(int32_t e, int32_t t, int32_t target) override { Add(0x111012, e, t, target, nullptr); }
    void Search(const aiQuery& q, int32_t e, int32_t t) override { Add(0x111013, e, t, -1, &q); }
    // The list id goes into the target field, so a reader has to check the id first to know what
    // that number means.
    void SearchList(const aiQuery& q, int32_t e, int32_t t, int32_t list) override { Add(0x111014, e, t, list, &q); }
    void KeepSharedTarget(int32_t e, int32_t t, int32_t target) override { Add(0x111015, e, t, target, nullptr); }
    void SearchShared(const aiQuery& q, int32_t e, int32_t t) override { Add(0x111016, e, t, -1, &q); }
    void SearchSharedList(const aiQuery& q, int32_t e, int32_t t, int32_t list) override
    {
        Add(0x111017, e, t, list, &q);
    }
    std::vector<Posted> posted;

private:
    // Common end of all six overrides. A null q marks a request without a query.
    void Add(uint32_t id, int32_t e, int32_t t, int32_t target, const aiQuery* q)
    {
        Posted p = {id, e, t, target, {}};
        // The query is copied by value, so the entry stays valid after the caller's own query is
        // gone.
        if (q != nullptr)
            p.query = *q;
        posted.push_back(p);
    }
};

// A turret mount: all round, 80 degrees up and 10 down, 90 degrees a second both ways, range 500.
aiTurretProperties Mount(float range = 500.0f)
{
    // The capitalised fields are in degrees. Up is negative pitch, so 80 degrees up is a TopBound
    // of -80 and 10 down is a BottomBound of +10.
    aiTurretProperties p;
    p.LeftBound = -180.0f;
    p.RightBound = 180.0f;
    p.TopBound = -80.0f;
    p.BottomBound = 10.0f;
    p.MaxPitchRate = 90.0f;
    p.MaxYawRate = 90.0f;
    p.Range = range;
    // Derives the radian fields from the degree fields. A test that changes a bound or the weapon
    // spec afterwards has to call this again, or have an archive Build do it, before the change
    // shows.
    p.ConvertUnits(false);
    return p;
}

// Makes an enabled turret without a target, for tests that bypass aiTurrets_Initialise. Pitch, yaw
// and the search timer start at 0, so a test that depends on search timing sets the timer itself.
aiTurret FreshTurret(int32_t entity, int32_t index)
{
    aiTurret t;
    // Zeroing comes first, so that each field not set below has a known value. The assignments
    // after it must not be moved above it.
    std::memset(static_cast<void*>(&t), 0, sizeof(t));
    t.entityId = entity;
    t.turretIndex = index;
    t.local = maMatrix4x4_Identity;
    t.flags = aiTurretFlag_Enabled;
    // -1 means no target. The zero left by the memset would read as entity 0.
    t.target.entityId = -1;
    t.targetGroundHeight = aiTurret_NoGroundHeight;
    t.engagementTimer = 5.0f;
    // A wide height band, so that targets near the origin pass the height checks unless a test
    // narrows the band or places the target outside it, such as at -150.
    t.floorHeight = -100.0f;
    t.ceilingHeight = 1000.0f;
    t.targetListId = -1;
    t.aimedAtId = -1;
    return t;
}

// A still target with full health at the point.
void SetTarget(aiTurret& turret, int32_t id, const maVector3D& at, int32_t type = aiEntityType_ComplexAIAircraft)
{
    // Changes just the target part of the record. Aim, timers and flags keep their values, so a
    // test can set those before or after this call.
    turret.target.entityId = id;
    turret.target.entityType = type;
    turret.target.position[0] = at.x;
    turret.target.position[1] = at.y;
    turret.target.position[2] = at.z;
    turret.target.orientation[0] = 1.0f;
    turret.target.speed = 0.0f;
    // Health has to be above zero for the target to last: an update drops a target whose health is
    // 0.
    turret.target.health = 100.0f;
}

// The owner sits unrotated at the origin, so target positions can be read directly as offsets from
// the turret. With localPlayer at -1, none of the target ids used here counts as the local player.
aiTurretFrameInput Input(float dt)
{
    aiTurretFrameInput input = {};
    input.dt = dt;
    input.entityWorld = maMatrix4x4_Identity;
    input.localPlayer = -1;
    return input;
}

// Gives each update test a seeded random source, so that code drawing random numbers, such as the
// gate for firing at the player, behaves the same on each run.
class TurretUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start-up fills the arc-cosine table the aim cone reads.
        maFastArcCos_Initialise();
        // Seeded before it is made current, so nothing can draw from an unseeded state.
        utlRandom_Seed(&m_random, 1234u);
        m_previous = utlRandom_SetCurrent(&m_random);
    }
    // m_random is a member and dies with the fixture, so the earlier source has to be put back
    // first or the global pointer would dangle.
    void TearDown() override { utlRandom_SetCurrent(m_previous); }

    utlRandom m_random;
    utlRandom* m_previous = nullptr;
    RecordingPoster m_poster;
};
} // namespace

// ---------------------------------------------------------------------------
// Properties and the archive

TEST(TurretArchive, GathersLoadoutsConvertsAnglesAndFindsModelsCaseBlind)
{
    // The two specs differ in type and speed (300 and 900), so either value shows which one a
    // build picked.
    wsWeaponSpecProxy cannon;
    cannon.Type = uint32_t(wsWeaponType_BattleCannon);
    cannon.ProjectileSpeed = 300.0f;
    wsWeaponSpecProxy multiplayer;
    multiplayer.Type = uint32_t(wsWeaponType_MachineGun);
    multiplayer.ProjectileSpeed = 900.0f;

    // Placed first in the Build list: the ship's first turret still gets index 0, which shows that
    // a load-out without turrets uses up no index.
    aiTurretLoadout empty;
    empty.ModelName = "jeep";
    aiTurretLoadout ship;
    ship.ModelName = "Destroyer";
    aiTurretProperties first = Mount();
    first.WeaponSpec = &cannon;
    first.WeaponSpecMultiplayer = &multiplayer;
    ship.Turrets.push_back(first);
    ship.Turrets.push_back(Mount(300.0f));
    aiTurretLoadout tank;
    tank.ModelName = "tank";
    tank.Turrets.push_back(Mount(100.0f));

    twLogCapture log;
    aiTurretPropertiesArchive archive;
    // Build also writes each turret's archiveIndex back into the load-outs it is given. Numbering
    // runs on across load-outs: the ship's turrets get 0 and 1, the tank's gets 2.
    archive.Build({&empty, &ship, &tank}, false);
    EXPECT_EQ(archive.GetCount(), 3);
    EXPECT_EQ(ship.Turrets[0].archiveIndex, 0);
    EXPECT_EQ(ship.Turrets[1].archiveIndex, 1);
    EXPECT_EQ(tank.Turrets[0].archiveIndex, 2);
    // The tank was given a range of 100, the ship's turrets 500 and 300, so this value identifies
    // the record.
    EXPECT_EQ(archive.GetProperties(2)->Range, 100.0f);
    // Indices past the end or below zero give null, so callers can look up an unset index of -1
    // without a check of their own.
    EXPECT_EQ(archive.GetProperties(3), nullptr);
    EXPECT_EQ(archive.GetProperties(-1), nullptr);
    // The message is matched up to "bytes in ", and whatever follows is left unchecked.
    const std::string expected = "3 turret properties just allocated " +
                                 std::to_string(3 * sizeof(aiTurretProperties)) + " bytes in ";
    EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();

    EXPECT_EQ(archive.GetTurretCount("DESTROYER"), 2);
    EXPECT_EQ(archive.GetTurretCount("destroyer"), 2);
    EXPECT_EQ(archive.GetTurretCount("jeep"), 0) << "load-outs without turrets are left out";
    EXPECT_EQ(archive.GetTurretCount("submarine"), 0);
    EXPECT_EQ(archive.FindLoadout(nullptr), nullptr);

    const aiTurretProperties& p = *archive.GetProperties(0);
    EXPECT_NEAR(p.leftBound, -180.0f * kDeg, 1e-6f);
    EXPECT_NEAR(p.topBound, -80.0f * kDeg, 1e-6f);
    EXPECT_NEAR(p.yawRate, 90.0f * kDeg, 1e-6f);
    // The spec was attached after Mount had converted its units, so this speed shows that Build
    // derives the values again.
    EXPECT_EQ(p.projectileSpeed, 300.0f);
    EXPECT_TRUE(aiTurret_IsBattleCannon(p));

    // In a network game the multiplayer spec is chosen.
    archive.Build({&ship}, true);
    // Fetched from the archive again, because p was taken from the first build.
    EXPECT_EQ(archive.GetProperties(0)->projectileSpeed, 900.0f);
    EXPECT_FALSE(aiTurret_IsBattleCannon(*archive.GetProperties(0)));
}

TEST(TurretArchive, NewRecordsHoldTheirDefaults)
{
    // No conversion has run here, so these are the values of a bare record.
    const aiTurretProperties p;
    EXPECT_EQ(p.FirePointIndex, 0);
    EXPECT_EQ(p.FirePointCount, 1);
    EXPECT_EQ(p.Range, 200.0f);
    EXPECT_EQ(p.BurstTime, 1.0f);
    EXPECT_EQ(p.DelayTime, 2.0f);
    EXPECT_FLOAT_EQ(p.Accuracy, 0.67f);
    EXPECT_FLOAT_EQ(p.ArcSweepTime, 0.85f);
    EXPECT_EQ(p.CanTargetAir, 1);
    EXPECT_EQ(p.archiveIndex, -1);
    // Before conversion the left bound is +pi and the right bound -pi, the reverse of the -pi to
    // +pi that Mount produces.
    EXPECT_NEAR(p.leftBound, 3.14159265f, 1e-6f);
    EXPECT_NEAR(p.rightBound, -3.14159265f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Initialisation

class TurretInitialise : public ::testing::Test
{
protected:
    // The order matters: the load-out is filled, Build indexes it, and SetCurrent then publishes
    // the archive. aiTurrets_Initialise is not handed an archive, so it depends on the current
    // one.
    void SetUp() override
    {
        wsWeaponSpecProxy* cannon = &m_cannon;
        cannon->Type = uint32_t(wsWeaponType_BattleCannon);
        m_loadout.ModelName = "cruiser";
        aiTurretProperties gun = Mount();
        gun.Accuracy = 0.3f;
        gun.AccuracyPlayer = 0.2f;
        m_loadout.Turrets.push_back(gun);
        aiTurretProperties big = Mount();
        // Makes turret 1 the battle cannon while turret 0 has no spec, so the tests can compare
        // the height limits of both kinds within one load-out.
        big.WeaponSpec = cannon;
        m_loadout.Turrets.push_back(big);
        m_archive.Build({&m_loadout}, false);
        aiTurretPropertiesArchive::SetCurrent(&m_archive);
        // Fills the records with a recognisable non-zero pattern, so that a checked field which
        // initialisation forgot to write fails its test instead of passing as zero.
        std::memset(static_cast<void*>(m_records), 0x5a, sizeof(m_records));
    }
    // The archive is a member of the fixture, so the global pointer is cleared before it goes.
    void TearDown() override { aiTurretPropertiesArchive::SetCurrent(nullptr); }

    // Describes an owner without locators (null pointer, count -1), which initialisation accepts.
    // The name "Cruiser" differs in case from the load-out's "cruiser", so each successful call
    // also relies on the case-blind lookup.
    aiTurretInitSource Source(int32_t type)
    {
        aiTurretInitSource s = {};
        s.entityId = 13;
        s.entityType = type;
        s.modelName = "Cruiser";
        s.locatorCount = -1;
        s.modelScale = 2.0f;
        s.floorHeight = 5.0f;
        s.ceilingHeight = 50.0f;
        s.targetListId = 7;
        return s;
    }

    // The second turret's WeaponSpec points at this, so it must live as long as the load-out that
    // holds the pointer.
    wsWeaponSpecProxy m_cannon;
    aiTurretLoadout m_loadout;
    aiTurretPropertiesArchive m_archive;
    aiTurret m_records[3];
};

TEST_F(TurretInitialise, FillsEveryRecordFromTheLoadout)
{
    maMatrix4x4 locators[2] = {maMatrix4x4_Identity, maMatrix4x4_Identity};
    // With a model scale of 2, a scaled locator would come out at 6. The check below expects 3 for
    // a ship.
    locators[1].m[3][0] = 3.0f;
    aiTurretInitSource source = Source(aiEntityType_Ship);
    source.locators = locators;
    source.locatorCount = 2;
    ASSERT_EQ(aiTurrets_Initialise(m_records, 2, source), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const aiTurret& t = m_records[i];
        EXPECT_EQ(t.entityId, 13);
        EXPECT_EQ(t.turretIndex, i);
        // Equal to i only because this load-out is the first in the archive, so its turrets have
        // archive indices 0 and 1.
        EXPECT_EQ(t.propertiesIndex, i);
        // Compares the whole word, so none of the bits from the fill pattern may survive.
        EXPECT_EQ(t.flags, aiTurretFlag_Enabled);
        EXPECT_EQ(t.target.entityId, -1);
        EXPECT_EQ(t.targetGroundHeight, aiTurret_NoGroundHeight);
        EXPECT_EQ(t.engagementTimer, 5.0f);
        EXPECT_EQ(t.pitch, 0.0f);
        EXPECT_EQ(t.yaw, 0.0f);
        EXPECT_EQ(t.targetListId, 7);
        EXPECT_EQ(t.aimedAtId, -1);
        EXPECT_EQ(t.kind, aiTurretKind_Ground);
        // (13 mod 10) x 0.1 + i x 0.1
        EXPECT_NEAR(t.searchTimer, 0.3f + 0.1f * float(i), 1e-6f);
    }
    EXPECT_FLOAT_EQ(m_records[0].accuracy, 0.3f);
    EXPECT_FLOAT_EQ(m_records[0].accuracyPlayer, 0.2f);
    EXPECT_EQ(m_records[1].local.m[3][0], 3.0f) << "ship locators are not scaled";
    // A ship's battle cannon reaches from 0 to 100; its other turrets take the entity's extent.
    EXPECT_EQ(m_records[0].floorHeight, 5.0f);
    EXPECT_EQ(m_records[0].ceilingHeight, 50.0f);
    EXPECT_EQ(m_records[1].floorHeight, 0.0f);
    EXPECT_EQ(m_records[1].ceilingHeight, 100.0f);
}

TEST_F(TurretInitialise, AircraftScaleTheirLocatorsAndHaveNoExtent)
{
    maMatrix4x4 locators[2] = {maMatrix4x4_Identity, maMatrix4x4_Identity};
    // An aircraft's locator offset is multiplied by the model scale: 1.5 x 2 = 3.
    locators[0].m[3][1] = 1.5f;
    aiTurretInitSource source = Source(aiEntityType_PlayerAircraft);
    source.locators = locators;
    source.locatorCount = 2;
    ASSERT_EQ(aiTurrets_Initialise(m_records, 2, source), 2);
    EXPECT_EQ(m_records[0].local.m[3][1], 3.0f);
    EXPECT_EQ(m_records[0].kind, aiTurretKind_Aircraft);
    // Record 1 is the battle cannon. On a ship it would get 0 to 100, but on an aircraft both
    // limits are 0.
    EXPECT_EQ(m_records[1].floorHeight, 0.0f);
    EXPECT_EQ(m_records[1].ceilingHeight, 0.0f);
}

TEST_F(TurretInitialise, NothingHappensWithoutOwnerOrLoadout)
{
    // A copy of the pattern-filled record, compared at the end to show that both refusals return
    // before writing to it.
    const aiTurret before = m_records[0];
    aiTurretInitSource source = Source(aiEntityType_Ship);
    source.entityId = -1;
    EXPECT_EQ(aiTurrets_Initialise(m_records, 2, source), 0);
    source = Source(aiEntityType_Ship);
    source.modelName = "frigate";
    EXPECT_EQ(aiTurrets_Initialise(m_records, 2, source), 0);
    EXPECT_EQ(std::memcmp(&before, &m_records[0], sizeof(aiTurret)), 0);
}

TEST_F(TurretInitialise, AnUnsupportedTypeClearsTheRecordsAndLeavesThemOff)
{
    // Fills the records for a ship first, so that there is an earlier owner for the failing call
    // to clear.
    ASSERT_EQ(aiTurrets_Initialise(m_records, 2, Source(aiEntityType_Ship)), 2);
    twLogCapture log;
    // The result is 0 here too, as with a missing owner or load-out, but in this case the records
    // are reset. The return value alone doesn't tell a caller which of the two happened.
    EXPECT_EQ(aiTurrets_Initialise(m_records, 2, Source(aiEntityType_Building)), 0);
    EXPECT_NE(log.Text().find("aiTurrets_Initialise(), Placement Type (" + std::to_string(aiEntityType_Building) +
                              ") has no turret support!"),
              std::string::npos)
        << log.Text();
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_records[i].entityId, -1) << "no previous owner's data";
        EXPECT_EQ(m_records[i].flags & aiTurretFlag_Enabled, 0u);
        EXPECT_EQ(m_records[i].target.entityId, -1);
    }
}

TEST_F(TurretInitialise, AVehicleCeilingNotAboveItsFloorIsReported)
{
    aiTurretInitSource source = Source(aiEntityType_ComplexVehicle);
    // Equal to the floor height of 5, which already counts as not above it. The problem is logged
    // and both turrets are still initialised.
    source.ceilingHeight = 5.0f;
    twLogCapture log;
    EXPECT_EQ(aiTurrets_Initialise(m_records, 2, source), 2);
    EXPECT_NE(log.Text().find("ComplexVehicle [13] ceiling height [5.00] isn't above it's floor height [5.00]"),
              std::string::npos)
        << log.Text();
}

// ---------------------------------------------------------------------------
// Helpers

TEST(TurretHelpers, WrapAndArcs)
{
    // Angles past half a turn come round by a full one: 190 - 360 = -170.
    EXPECT_NEAR(aiTurret_WrapAngle(190.0f * kDeg), -170.0f * kDeg, 1e-5f);
    EXPECT_NEAR(aiTurret_WrapAngle(-190.0f * kDeg), 170.0f * kDeg, 1e-5f);
    // Compared exactly, because an angle already in range comes back unchanged.
    EXPECT_EQ(aiTurret_WrapAngle(1.0f), 1.0f);
    // Yaw is narrowed to 120 degrees each side, since Mount's full circle would leave no yaw to
    // reject. The second ConvertUnits carries the new bounds into the radian fields that the arc
    // test uses.
    aiTurretProperties p = Mount();
    p.LeftBound = -120.0f;
    p.RightBound = 120.0f;
    p.ConvertUnits(false);
    const struct
    {
        float pitch, yaw;
        bool in;
    } cases[] = {
        {0.0f, 0.0f, true},          {-80.0f, 120.0f, true},  {10.0f, -120.0f, true}, // bounds included
        {-81.0f, 0.0f, false},       {11.0f, 0.0f, false},    {0.0f, 121.0f, false},
        {0.0f, 170.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aiTurret_IsInArcs(p, c.pitch * kDeg, c.yaw * kDeg), c.in) << c.pitch << " " << c.yaw;
}

TEST(TurretHelpers, AimAnglesPitchNegativeUpYawNegativeLeft)
{
    // The turret is at the origin, facing +z. Yaw grows towards +x, and pitch is the negated
    // elevation: 100 up at 100 ahead gives -45 degrees. Straight behind comes out as +180, not
    // -180.
    const struct
    {
        maVector3D target;
        float pitch, yaw;
    } cases[] = {
        {maVector3D(0.0f, 0.0f, 100.0f), 0.0f, 0.0f},
        {maVector3D(0.0f, 100.0f, 100.0f), -45.0f, 0.0f},
        {maVector3D(0.0f, -100.0f, 100.0f), 45.0f, 0.0f},
        {maVector3D(100.0f, 0.0f, 100.0f), 0.0f, 45.0f},
        {maVector3D(-100.0f, 0.0f, 0.0f), 0.0f, -90.0f},
        {maVector3D(0.0f, 0.0f, -100.0f), 0.0f, 180.0f},
    };
    for (const auto& c : cases)
    {
        float pitch = 0.0f, yaw = 0.0f;
        aiTurret_ComputeAimAngles(0.0f, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f),
                                  maMatrix4x4_Identity, c.target, maVector3D(0.0f, 0.0f, 0.0f), 100.0f, &pitch, &yaw);
        EXPECT_NEAR(pitch, c.pitch * kDeg, 1e-4f) << c.target.x << " " << c.target.y << " " << c.target.z;
        EXPECT_NEAR(yaw, c.yaw * kDeg, 1e-4f) << c.target.x << " " << c.target.y << " " << c.target.z;
    }
    // A moving target is led by the intercept time plus the time offset.
    float pitch = 0.0f, yaw = 0.0f;
    // The offset of 1 s at 100 a second moves the aim point from (0, 0, 100) to (100, 0, 100),
    // hence 45 degrees. A projectile speed of 0 has to be accepted and adds no intercept time.
    aiTurret_ComputeAimAngles(1.0f, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f), maMatrix4x4_Identity,
                              maVector3D(0.0f, 0.0f, 100.0f), maVector3D(100.0f, 0.0f, 0.0f), 0.0f, &pitch, &yaw);
    EXPECT_NEAR(yaw, 45.0f * kDeg, 1e-4f) << "no speed: only the offset leads";
}

TEST(TurretHelpers, YawTurnsTheShortWayThroughTheBack)
{
    aiTurretProperties p = Mount();
    float pitch = 0.0f;
    // From -170 to 170 is 340 degrees through the front but just 20 through the back, so four
    // steps of 5 are enough: -175, 180, 175, 170.
    float yaw = -170.0f * kDeg;
    const float step = 5.0f * kDeg;
    aiTurret_Rotate(step, step, 0.0f, 170.0f * kDeg, p, &pitch, &yaw);
    EXPECT_NEAR(yaw, -175.0f * kDeg, 1e-5f) << "away from 0, towards 180";
    aiTurret_Rotate(step, step, 0.0f, 170.0f * kDeg, p, &pitch, &yaw);
    // The sign is ignored because -180 and +180 are the same direction, and rounding may give
    // either.
    EXPECT_NEAR(std::fabs(yaw), 180.0f * kDeg, 1e-5f);
    aiTurret_Rotate(step, step, 0.0f, 170.0f * kDeg, p, &pitch, &yaw);
    EXPECT_NEAR(yaw, 175.0f * kDeg, 1e-5f) << "wrapped into [-180, 180]";
    // The result is true once the wanted angles are reached, which happens on this fourth step.
    const bool done = aiTurret_Rotate(step, step, 0.0f, 170.0f * kDeg, p, &pitch, &yaw);
    EXPECT_NEAR(yaw, 170.0f * kDeg, 1e-6f);
    EXPECT_TRUE(done);

    // Pitch steps and is kept in its limits.
    pitch = 0.0f;
    yaw = 0.0f;
    // The wanted pitch of -90 lies beyond the top bound of -80, so the turret can approach it but
    // not reach it.
    EXPECT_FALSE(aiTurret_Rotate(step, step, -90.0f * kDeg, 0.0f, p, &pitch, &yaw));
    EXPECT_NEAR(pitch, -5.0f * kDeg, 1e-6f);
    // Forty steps of 5 degrees would cover 200 if nothing stopped them, so the pitch has to rest
    // on its bound of -80.
    for (int32_t i = 0; i < 40; ++i)
        aiTurret_Rotate(step, step, -90.0f * kDeg, 0.0f, p, &pitch, &yaw);
    EXPECT_NEAR(pitch, -80.0f * kDeg, 1e-5f);
}

TEST(TurretHelpers, QueriesCarryTheMasksOfWhatTheTurretMayTarget)
{
    // The last three rows allow one kind of target each, and the first row expects their masks
    // ORed together. The masks share no bits, so a missing kind can't be hidden by another.
    const struct
    {
        int32_t air, ground, sea;
        uint32_t types, classes;
        // Expected in m_readiness: 1 when air targets are not allowed, otherwise 0.
        int32_t noAir;
    } cases[] = {
        {1, 1, 1, 0x7u | 0x1ef0u | 0x2000u, 0x401eu | 0x2ea0u | 0x1000u, 0},
        {1, 0, 0, 0x7u, 0x401eu, 0},
        {0, 1, 0, 0x1ef0u, 0x2ea0u, 1},
        {0, 0, 1, 0x2000u, 0x1000u, 1},
    };
    const float boxMin[3] = {-1.0f, -2.0f, -3.0f};
    const float boxMax[3] = {1.0f, 2.0f, 3.0f};
    for (const auto& c : cases)
    {
        // ConvertUnits is not called, as the query is built from the CanTarget fields as they
        // stand.
        aiTurretProperties p;
        p.CanTargetAir = c.air;
        p.CanTargetGround = c.ground;
        p.CanTargetSea = c.sea;
        aiQuery q;
        aiTurret_BuildQuery(p, 42, boxMin, boxMax, &q);
        EXPECT_EQ(q.m_entityTypeMask, c.types);
        EXPECT_EQ(q.m_unitTypeMask, c.classes);
        // The query type and the token condition are the same whatever the turret may target.
        EXPECT_EQ(q.m_queryType, 2);
        EXPECT_EQ(q.m_querierId, 42);
        EXPECT_EQ(q.m_tokenCondition, 3);
        EXPECT_EQ(q.m_readiness, c.noAir);
        EXPECT_EQ(q.m_boxMin[2], -3.0f);
        EXPECT_EQ(q.m_boxMax[1], 2.0f);
    }
}

// ---------------------------------------------------------------------------
// Ground turrets

TEST_F(TurretUpdate, SearchesFirstAfterHalfASecondThenEveryQuarter)
{
    // Entity 13, turret 2: (13 mod 10) x 0.1 + 2 x 0.1 = 0.5 s.
    const aiTurretProperties p = Mount(300.0f);
    aiTurret t = FreshTurret(13, 2);
    t.searchTimer = 0.3f + 0.2f;
    t.floorHeight = 2.0f;
    t.ceilingHeight = 400.0f;
    // A step of 1/64 s is exact in binary, so the recorded times carry no rounding error of their
    // own.
    aiTurretFrameInput input = Input(1.0f / 64.0f);
    // Moves the owner off the origin, so that the box checks below can tell a box around the
    // entity from one around the origin.
    input.entityWorld.m[3][0] = 10.0f;
    input.entityWorld.m[3][2] = -20.0f;
    std::vector<float> times;
    // 96 steps are 1.5 s, enough for the first search and at least two more.
    for (int32_t step = 1; step <= 96; ++step)
    {
        const size_t before = m_poster.posted.size();
        AI_TurretUpdate(t, p, input, m_poster);
        if (m_poster.posted.size() != before)
            times.push_back(float(step) / 64.0f);
    }
    ASSERT_GE(times.size(), 3u);
    // The timer has to pass its mark, not just reach it: step 32 is exactly 0.5 s and is too
    // early, so the first search falls on step 33.
    EXPECT_GT(times[0], 0.5f);
    EXPECT_LE(times[0], 0.5f + 1.0f / 64.0f + 1e-6f);
    for (size_t i = 1; i < times.size(); ++i)
    {
        // An interval may run over by up to one step, because searches can start only on an
        // update.
        EXPECT_GT(times[i] - times[i - 1], 0.25f - 1e-6f);
        EXPECT_LE(times[i] - times[i - 1], 0.25f + 1.0f / 64.0f + 1e-6f);
    }
    const Posted& search = m_poster.posted[0];
    EXPECT_EQ(search.id, 0x111013u);
    EXPECT_EQ(search.entity, 13);
    EXPECT_EQ(search.turret, 2);
    // Sideways the box reaches one range from the entity, x from -290 to 310. Its height comes
    // from the turret's floor and ceiling instead, 2 to 400.
    EXPECT_EQ(search.query.m_boxMin[0], 10.0f - 300.0f);
    EXPECT_EQ(search.query.m_boxMax[0], 10.0f + 300.0f);
    EXPECT_EQ(search.query.m_boxMin[1], 2.0f);
    EXPECT_EQ(search.query.m_boxMax[1], 400.0f);
    EXPECT_EQ(search.query.m_boxMin[2], -20.0f - 300.0f);
    // The engagement timer runs down only while there is a target, so it still has its starting
    // value.
    EXPECT_EQ(t.engagementTimer, 5.0f);

    // With a target list the list is searched.
    t.targetListId = 9;
    t.searchTimer = 0.0f;
    AI_TurretUpdate(t, p, input, m_poster);
    EXPECT_EQ(m_poster.posted.back().id, 0x111014u);
    EXPECT_EQ(m_poster.posted.back().target, 9);

    // A disabled turret does nothing at all.
    t.flags = 0;
    // An expired timer would cause a search on this update if the turret were enabled.
    t.searchTimer = -1.0f;
    const size_t before = m_poster.posted.size();
    AI_TurretUpdate(t, p, input, m_poster);
    EXPECT_EQ(m_poster.posted.size(), before);
}

TEST_F(TurretUpdate, AFloorNotBelowTheCeilingIsRaisedForGood)
{
    const aiTurretProperties p = Mount();
    aiTurret t = FreshTurret(4, 0);
    t.floorHeight = 10.0f;
    t.ceilingHeight = 10.0f;
    // Makes the search due on this same update, so the query shows whether the ceiling was raised
    // before the box was built.
    t.searchTimer = 0.0f;
    twLogCapture log;
    AI_TurretUpdate(t, p, Input(0.1f), m_poster);
    // The new ceiling is the floor plus 1, and it is written back to the record, so later updates
    // start from it.
    EXPECT_EQ(t.ceilingHeight, 11.0f);
    EXPECT_NE(log.Text().find("EntityID(4) TurretIdx(0) had a floor height of 10.00 and a ceiling height of 10.00.  "
                              "Raising ceiling to 11.00"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(m_poster.posted.back().query.m_boxMax[1], 11.0f);
}

TEST_F(TurretUpdate, KeepsATargetTurnsTowardsItAndFires)
{
    const aiTurretProperties p = Mount();
    aiTurret t = FreshTurret(3, 1);
    // The target is 45 degrees to the right, five updates' worth of turning at 9 degrees each.
    SetTarget(t, 8, maVector3D(100.0f, 0.0f, 100.0f));
    const aiTurretFrameInput input = Input(0.1f);
    AI_TurretUpdate(t, p, input, m_poster);
    ASSERT_EQ(m_poster.posted.size(), 1u);
    // With a live target the turret asks to keep it and does not search, even though its search
    // timer is at 0.
    EXPECT_EQ(m_poster.posted[0].id, 0x111012u);
    EXPECT_EQ(m_poster.posted[0].target, 8);
    EXPECT_NEAR(t.yaw, 9.0f * kDeg, 1e-5f) << "90 degrees a second for 0.1 s";
    // Set while the barrels are still 36 degrees off: a turret without a battle cannon doesn't
    // wait for its aim here.
    EXPECT_EQ(t.flags & aiTurretFlag_WantsToFire, aiTurretFlag_WantsToFire);
    EXPECT_NEAR(t.engagementTimer, 4.9f, 1e-6f);

    // A dead target is dropped and the fire bit goes.
    t.target.health = 0.0f;
    AI_TurretUpdate(t, p, input, m_poster);
    EXPECT_EQ(t.target.entityId, -1);
    // The bit goes in the same update that drops the target, so no frame is left with the bit set
    // and nothing to shoot at.
    EXPECT_EQ(t.flags & aiTurretFlag_WantsToFire, 0u);
}

TEST_F(TurretUpdate, ATargetAboveTheCeilingIsDroppedAndTheTurretReturnsAtHalfRate)
{
    const aiTurretProperties p = Mount();
    aiTurret t = FreshTurret(3, 0);
    t.yaw = 30.0f * kDeg;
    t.pitch = -20.0f * kDeg;
    t.ceilingHeight = 100.0f;
    SetTarget(t, 8, maVector3D(0.0f, 150.0f, 100.0f));
    // Set beforehand, so the test can see the update clear it.
    t.flags |= aiTurretFlag_WantsToFire;
    AI_TurretUpdate(t, p, Input(0.1f), m_poster);
    EXPECT_EQ(t.target.entityId, -1);
    // Dropping a target doesn't start a search within the same update, though the search timer is
    // at 0.
    EXPECT_TRUE(m_poster.posted.empty());
    EXPECT_EQ(t.flags & aiTurretFlag_WantsToFire, 0u);
    // 90 degrees a second at half rate for 0.1 s: 4.5 degrees back towards 0.
    EXPECT_NEAR(t.yaw, 25.5f * kDeg, 1e-5f);
    EXPECT_NEAR(t.pitch, -15.5f * kDeg, 1e-5f);
}

TEST_F(TurretUpdate, DropsTargetsOutOfRangeBelowTheFloorOrOutsideTheArcs)
{
    aiTurretProperties narrow = Mount(500.0f);
    // With Mount's full circle, the target behind would be inside the arcs.
    narrow.LeftBound = -120.0f;
    narrow.RightBound = 120.0f;
    narrow.ConvertUnits(false);
    const struct
    {
        const char* what;
        maVector3D at;
        bool kept;
    } cases[] = {
        {"in range", maVector3D(0.0f, 10.0f, 400.0f), true},
        {"out of range", maVector3D(0.0f, 10.0f, 600.0f), false},
        {"below the floor", maVector3D(0.0f, -150.0f, 100.0f), false},
        {"behind, outside the yaw arcs", maVector3D(-10.0f, 0.0f, -100.0f), false},
    };
    for (const auto& c : cases)
    {
        aiTurret t = FreshTurret(3, 0);
        // Already turned close to the target behind, whose aim yaw is about -174 degrees. That
        // target is near and within the height band, so what rules it out is the 120 degree bound
        // and not the distance left to turn.
        t.yaw = -170.0f * kDeg;
        SetTarget(t, 8, c.at);
        AI_TurretUpdate(t, narrow, Input(0.1f), m_poster);
        EXPECT_EQ(t.target.entityId != -1, c.kept) << c.what;
    }
}

TEST_F(TurretUpdate, ABattleCannonIgnoresCloseTargetsAndAimsAtTheGroundUnderThem)
{
    wsWeaponSpecProxy shell;
    shell.Type = uint32_t(wsWeaponType_BattleCannon);
    aiTurretProperties p = Mount();
    p.WeaponSpec = &shell;
    // Needed again because the spec was attached after Mount had converted the units.
    p.ConvertUnits(false);
    ASSERT_TRUE(aiTurret_IsBattleCannon(p));

    aiTurret close = FreshTurret(3, 0);
    // Only 9 units ahead, which is too close for a battle cannon although it is within range,
    // height band and arcs.
    SetTarget(close, 8, maVector3D(0.0f, 0.0f, 9.0f));
    close.targetGroundHeight = 0.0f;
    AI_TurretUpdate(close, p, Input(0.1f), m_poster);
    EXPECT_EQ(close.target.entityId, -1);

    // A target 100 up over ground at height 0, 100 ahead: aimed level at the ground.
    aiTurret t = FreshTurret(3, 0);
    // Aiming at the target itself would need a pitch of -45 degrees. The ground under it is level
    // with the turret, so the expected pitch is 0.
    SetTarget(t, 8, maVector3D(0.0f, 100.0f, 100.0f));
    t.targetGroundHeight = 0.0f;
    // Two seconds at 90 degrees a second, more than enough to settle on any pitch within the
    // bounds.
    for (int32_t i = 0; i < 20; ++i)
        AI_TurretUpdate(t, p, Input(0.1f), m_poster);
    EXPECT_EQ(t.target.entityId, 8);
    EXPECT_NEAR(t.pitch, 0.0f, 1e-5f);
    EXPECT_NE(t.flags & aiTurretFlag_WantsToFire, 0u);

    // It waits (bit untouched) until the barrels are within 5 degrees of the aim.
    aiTurret turning = FreshTurret(3, 0);
    // The aim is 90 degrees to the right and one update covers 9, so 81 remain and the fire bit
    // stays clear.
    SetTarget(turning, 8, maVector3D(100.0f, 0.0f, 0.0f));
    turning.targetGroundHeight = 0.0f;
    AI_TurretUpdate(turning, p, Input(0.1f), m_poster);
    EXPECT_EQ(turning.flags & aiTurretFlag_WantsToFire, 0u);
    EXPECT_NEAR(turning.yaw, 9.0f * kDeg, 1e-5f);
}

TEST_F(TurretUpdate, TheClockGateSpreadsTurretsFiringAtThePlayer)
{
    aiTurret t = FreshTurret(5, 0);
    // Not the player: always admitted.
    EXPECT_TRUE(aiTurret_MayFireAtPlayer(t, 9, 1, 0.0f));
    EXPECT_TRUE(aiTurret_MayFireAtPlayer(t, 9, -1, 0.0f));
    // At the player: admitted when (5 + 0) mod 4 = 1 = int((clock + r) mod 4), r in [1, 3).
    int32_t admitted = 0;
    for (int32_t i = 0; i < 400; ++i)
        admitted += aiTurret_MayFireAtPlayer(t, 1, 1, 0.0f) ? 1 : 0;
    // At clock 0, r in [1, 2) gives slot 1, which is this turret's, and r in [2, 3) gives slot 2.
    // About 200 of 400 draws are therefore expected, and the limits of 120 and 280 leave wide room
    // for chance.
    EXPECT_GT(admitted, 120) << "r in [1, 2): about half";
    EXPECT_LT(admitted, 280);
    // At clock 2 the sum lies in [3, 5), which gives slot 3 or 0 and never 1, so not one draw may
    // pass.
    for (int32_t i = 0; i < 100; ++i)
        EXPECT_FALSE(aiTurret_MayFireAtPlayer(t, 1, 1, 2.0f)) << "slots 3 and 0 only";
}

// ---------------------------------------------------------------------------
// Aircraft turrets

TEST_F(TurretUpdate, AircraftTurretsTurnAtASixteenthTowardsThePlayer)
{
    const aiTurretProperties p = Mount();
    aiTurret atPlayer = FreshTurret(3, 0);
    atPlayer.kind = aiTurretKind_Aircraft;
    // The target has both the local player's id and the player aircraft type. The second turret's
    // target has neither, which gives the full rate to compare with.
    SetTarget(atPlayer, 1, maVector3D(100.0f, 0.0f, 100.0f), aiEntityType_PlayerAircraft);
    aiTurretFrameInput input = Input(0.1f);
    input.localPlayer = 1;
    AI_TurretUpdateAircraft(atPlayer, p, input, m_poster);
    // One update at full rate is 9 degrees, so a sixteenth of it is 0.5625 degrees.
    EXPECT_NEAR(atPlayer.yaw, 9.0f * kDeg / 16.0f, 1e-6f);
    ASSERT_FALSE(m_poster.posted.empty());
    EXPECT_EQ(m_poster.posted.back().id, 0x111015u) << "turret 0 shares its target";

    aiTurret other = FreshTurret(3, 1);
    other.kind = aiTurretKind_Aircraft;
    SetTarget(other, 2, maVector3D(100.0f, 0.0f, 100.0f));
    // The poster still holds what turret 0 posted, so the size is compared instead of expecting an
    // empty list.
    const size_t before = m_poster.posted.size();
    AI_TurretUpdateAircraft(other, p, input, m_poster);
    EXPECT_NEAR(other.yaw, 9.0f * kDeg, 1e-6f);
    EXPECT_EQ(m_poster.posted.size(), before) << "only turret 0 posts a shared target";
}

TEST_F(TurretUpdate, AircraftTurretZeroSearchesForTheWholeAircraft)
{
    const aiTurretProperties p = Mount(250.0f);
    aiTurret t = FreshTurret(3, 0);
    t.kind = aiTurretKind_Aircraft;
    t.searchTimer = 0.0f;
    aiTurretFrameInput input = Input(0.1f);
    // At height 1000 with a range of 250, the box runs from 750 to 1250. An aircraft turret takes
    // its search height from its own position, not from the floor and ceiling in the record.
    input.entityWorld.m[3][1] = 1000.0f;
    AI_TurretUpdateAircraft(t, p, input, m_poster);
    ASSERT_EQ(m_poster.posted.size(), 1u);
    EXPECT_EQ(m_poster.posted[0].id, 0x111016u);
    EXPECT_EQ(m_poster.posted[0].query.m_boxMin[1], 750.0f);
    EXPECT_EQ(m_poster.posted[0].query.m_boxMax[1], 1250.0f);
    // The search sets the timer to the quarter second until the next one.
    EXPECT_EQ(t.searchTimer, 0.25f);

    aiTurret second = FreshTurret(3, 1);
    second.kind = aiTurretKind_Aircraft;
    // Due for a search just like turret 0, so its index is the only reason that nothing is posted.
    second.searchTimer = 0.0f;
    AI_TurretUpdateAircraft(second, p, input, m_poster);
    EXPECT_EQ(m_poster.posted.size(), 1u) << "other turrets wait for turret 0's target";

    // A script-held target beyond the range is kept and aimed at.
    aiTurret held = FreshTurret(3, 1);
    held.kind = aiTurretKind_Aircraft;
    held.flags |= aiTurretFlag_ScriptHeld;
    // Level with the aircraft and straight ahead, so only the distance of 2000 against a range of
    // 250 speaks against it.
    SetTarget(held, 6, maVector3D(0.0f, 1000.0f, 2000.0f));
    AI_TurretUpdateAircraft(held, p, input, m_poster);
    EXPECT_EQ(held.target.entityId, 6);
    // A held target is kept with the turret's own request, not the shared one, although this is
    // turret 1.
    EXPECT_EQ(m_poster.posted.back().id, 0x111012u);
    // Copied after the update, with the target still in place, so the script-held flag is the one
    // difference between the two turrets.
    aiTurret loose = held;
    loose.flags &= ~aiTurretFlag_ScriptHeld;
    AI_TurretUpdateAircraft(loose, p, input, m_poster);
    EXPECT_EQ(loose.target.entityId, -1);

    // Disabled: the fire bit goes and nothing else happens.
    held.flags = aiTurretFlag_WantsToFire;
    // The assignment above also took away the enabled and script-held bits, so this update has
    // just the fire bit left to clear.
    AI_TurretUpdateAircraft(held, p, input, m_poster);
    EXPECT_EQ(held.flags, 0u);
}
