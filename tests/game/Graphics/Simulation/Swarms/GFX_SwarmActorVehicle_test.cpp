// The vehicle actor: its chunk, levels, turret nodes, instance queries and the draw choice.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmVehicleLOD.h"
#include "PM_Model.h"
#include "SF_FilenameArchive.h"
#include "SW_Vehicle.h"
#include "TW_TestSupport.h"

namespace
{
// A tank: a hull with a level-0 point of each listed id, one turret (locator, mesh, barrel
// locator with a weapon point 2 ahead), the lower levels plain, a wreck.
const char* const k_tankText = R"(
level 0
node L0_Hull
  box -2 0 -3 2 1.5 3
  locator 100 0 1 3
  locator 101 0 1 -3
  locator 401 0 1.5 -3
  locator 402 0 0 0
node TurretLoc1
  parent L0_Hull
  translate 0 1.5 0
node Turret1
  parent TurretLoc1
  box -1 0 -1 1 0.5 1
node TurretBarrelLoc1
  parent Turret1
  translate 0 0.5 1
  locator 300 0 0 2
node cL1_Aerial
  parent L0_Hull
bounds -2 0 -3 2 2 3
level 1
node L1_Hull
node L1_Turret
node L1_TurretBarrelLoc
bounds -2 0 -3 2 2 3
level 2
node L2_Hull
bounds -2 0 -3 2 2 3
wreck
node Wreck_Hull
bounds -2 0 -3 2 1 3
)";

// Turns a level description into chunk bytes. Types are registered first on every call because the
// build works with the model stream. A failed build is reported with EXPECT, since ASSERT cannot
// be used in a function that returns a value; the caller then gets whatever bytes there are and
// its own checks fail in turn.
std::vector<uint8_t> VehicleChunk(const std::string& text)
{
    pmModelStream_RegisterTypes();
    std::vector<uint8_t> chunk;
    std::string error;
    EXPECT_TRUE(swVehicle_Build(text, {}, &chunk, &error)) << error;
    return chunk;
}

// Overwrites four bytes at a byte offset, not a word index. Copying with memcpy puts no alignment
// demand on the offset, but nothing checks it, so the caller must keep offset + 4 within the
// chunk.
void VehicleSetWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Counts how often a part occurs. The search resumes one character after each hit, so overlapping
// hits count too: "aa" is found twice in "aaa".
size_t VehicleCount(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The translation stands in the fourth row of the matrix, the row that the tests also write when
// they place an object.
maVector3D VehicleTranslation(const maMatrix4x4& m)
{
    return maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void VehicleExpectNear(const maVector3D& a, const maVector3D& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Compares bytes, not values, so a matrix that holds -0.0 where the constant has 0.0 does not
// count as identity. The queries must therefore give back the constant exactly.
bool VehicleIsIdentity(const maMatrix4x4& m)
{
    return std::memcmp(&m, &maMatrix4x4_Identity, sizeof(m)) == 0;
}
}  // namespace

// The header is a row of offset and size pairs, eight bytes per block: level 0 at bytes 0 and 4,
// level 1 at 8 and 12, level 2 at 16 and 20, the wreck at 24 and 28, the collision at 32 and 36,
// the texture pack at 40 and 44. That makes 48 bytes in all.
TEST(SwarmVehicleChunk, AWrittenChunkPassesAndBlocksOutsideItAreRefusedByName)
{
    const std::vector<uint8_t> chunk = VehicleChunk(k_tankText);
    gfxVehicleChunkLayout layout;
    std::string error;
    ASSERT_TRUE(gfxVehicleChunk_Check(chunk.data(), chunk.size(), &layout, &error)) << error;
    for (int32_t b = gfxVehicleChunkBlock_Lod0; b <= gfxVehicleChunkBlock_Wreck; ++b)
        EXPECT_NE(layout.blocks[b].size, 0u) << b;
    // A block that is not there has size 0 and is accepted; only a block with content has to lie
    // within the chunk.
    EXPECT_EQ(layout.blocks[gfxVehicleChunkBlock_Collision].size, 0u);
    EXPECT_EQ(layout.blocks[gfxVehicleChunkBlock_TexturePack].size, 0u);

    struct Case
    {
        const char* what;
        uint32_t word;
        uint32_t value;
        const char* reason;
    };
    const uint32_t size = uint32_t(chunk.size());
    // Each row breaks one header word. Offset 40 falls within the 48 header bytes. In the wrap row
    // the size 0xFFFFFFF0 added to the wreck's offset in 32 bits comes out as the offset minus 16,
    // which lies inside the chunk, so a check on such a sum would let it pass.
    const Case cases[] = {
        {"level 0 inside the header", 0, 40, "the level 0 model lies outside the chunk"},
        {"level 1 size past the end", 12, size, "the level 1 model lies outside the chunk"},
        {"level 2 offset past the end", 16, size, "the level 2 model lies outside the chunk"},
        {"wreck size wraps", 28, 0xFFFFFFF0u, "the wreck model lies outside the chunk"},
        {"collision outside", 36, 16, "the collision data lies outside the chunk"},
        {"texture pack outside", 44, size + 1, "the texture pack lies outside the chunk"},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps exactly one word wrong, so the error text can be tied
        // to that word.
        std::vector<uint8_t> bad = chunk;
        VehicleSetWord(bad, c.word, c.value);
        EXPECT_FALSE(gfxVehicleChunk_Check(bad.data(), bad.size(), &layout, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
    // One byte short of the header. The length has to be tested before any header word is read.
    EXPECT_FALSE(gfxVehicleChunk_Check(chunk.data(), 47, &layout, &error));
    EXPECT_EQ(error, "the chunk is shorter than its header");
}

TEST(SwarmActorVehicle, AMissingOrBadChunkLeavesTheActorWithoutModels)
{
    // The capture has to exist before the actor, because the actor looks for its chunk and logs
    // the failure while it is being constructed.
    twLogCapture log;
    gfxSwarmActorVehicle tank("Vehicles", "Tank", 2, {}, 1.0f);
    EXPECT_NE(log.Text().find("Unable to find Vehicle Chunk Vehicles/Tank.Vehicles.w32.chunk - you wont have a model"),
              std::string::npos);
    // A chunk that cannot be found counts as finished, so a level load waiting for this actor is
    // not held up by it.
    EXPECT_TRUE(tank.IsStreamingFinished());
    EXPECT_EQ(tank.UpdateStreaming(), 0) << "nothing to poll";
    EXPECT_FALSE(tank.HasModels());

    std::vector<uint8_t> chunk = VehicleChunk(k_tankText);
    // Byte 20 is the level 2 size. Set to the whole chunk length, it runs past the end because the
    // block starts behind the header. One bad block refuses the whole chunk, so the intact levels
    // 0 and 1 are not installed either.
    VehicleSetWord(chunk, 20, uint32_t(chunk.size()));
    EXPECT_FALSE(tank.InstallChunk(chunk.data(), chunk.size()));
    EXPECT_NE(log.Text().find("Vehicle chunk Vehicles/Tank.Vehicles.w32.chunk is unusable (the level 2 model lies "
                              "outside the chunk)"),
              std::string::npos);
    EXPECT_FALSE(tank.HasModels());
    EXPECT_EQ(tank.GetCollisionPrototype(), nullptr);
    EXPECT_EQ(tank.GetLevel(0), nullptr);
    // Queries on an actor without models: 0 and identity; no draw.
    const gfxSwarmVehicleInstance& instance = *tank.GetInstance(0);
    EXPECT_EQ(tank.GetTurretCount(instance), 0);
    EXPECT_TRUE(VehicleIsIdentity(tank.GetTurretTransform(instance, 0)));
    EXPECT_TRUE(VehicleIsIdentity(tank.GetPointTransform(instance, 4, 0)));
    EXPECT_TRUE(VehicleIsIdentity(tank.GetInstanceNodeTransform(instance, 1)));
    EXPECT_EQ(tank.ChooseDraw(instance, 0.0f, 1.0f).lod, nullptr);
}

TEST(SwarmActorVehicle, TheChunkBuildsLevelsPointsCollisionAndAttachesEveryInstance)
{
    gfxSwarmActorVehicle tank(3);
    // The scale is set before the chunk is installed, and every instance then carries it from the
    // attach, as checked below.
    tank.SetScale(2.0f);
    twLogCapture log;
    const std::vector<uint8_t> chunk = VehicleChunk(k_tankText);
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    ASSERT_TRUE(tank.HasModels());
    const gfxSwarmVehicleLOD& level0 = *tank.GetLevel(0);
    // Indices follow the order of the node lines: L0_Hull 0, TurretLoc1 1, Turret1 2,
    // TurretBarrelLoc1 3, cL1_Aerial 4. The turret list holds the turret and its barrel side by
    // side, hence 2 and 3.
    EXPECT_EQ(level0.turretLocators, std::vector<uint16_t>({1}));
    EXPECT_EQ(level0.turretPairs, std::vector<uint16_t>({2, 3}));
    // Level 0's points by id (402 is not a point); the other levels have none.
    EXPECT_EQ(level0.points[0].size(), 1u);
    EXPECT_EQ(level0.points[1].size(), 1u);
    EXPECT_EQ(level0.points[4].size(), 1u);
    EXPECT_EQ(level0.points[9].size(), 1u);
    // The point with id 300 was given under TurretBarrelLoc1, so it hangs on node 3 and moves with
    // the barrel.
    EXPECT_EQ(level0.points[4][0].node, 3);
    // In level 1 the names carry an L1_ prefix and there is no separate turret locator, so the
    // turret and barrel are nodes 1 and 2.
    EXPECT_EQ(tank.GetLevel(1)->turretPairs, std::vector<uint16_t>({1, 2}));
    EXPECT_TRUE(tank.GetLevel(1)->points[0].empty());
    ASSERT_NE(tank.GetWreckLOD(), nullptr);
    EXPECT_EQ(tank.GetWreckLOD()->nodeNames, std::vector<std::string>({"Wreck_Hull"}));
    // The radius grows with the scale while the level's own sphere stays unscaled.
    EXPECT_NEAR(tank.GetScaledRadius(), 2.0f * level0.sphere.radius, 1e-5f);
    EXPECT_NE(tank.GetCollisionPrototype(), nullptr) << "from level 0's bounds";
    for (uint32_t i = 0; i < 3; ++i)
    {
        const gfxSwarmVehicleInstance& instance = *tank.GetInstance(int32_t(i));
        // Instances point to the first of the actor's levels and do not hold copies, so they
        // depend on the actor's models staying in place.
        EXPECT_EQ(instance.lods, &level0) << i;
        EXPECT_EQ(instance.scale, 2.0f);
        EXPECT_EQ(instance.attachMark, -100.0f);
    }
    // Node lookup: a c-name found only as cL1_ at the fifth try; a name without c three tries.
    EXPECT_EQ(tank.FindNode("cAerial", 0), 4);
    EXPECT_EQ(tank.FindNode("Aerial", 0), gfxSwarmLOD_NoNode);
    // The search ignores letter case and adds the level prefix: "hull" at level 1 finds L1_Hull,
    // which is node 0 there.
    EXPECT_EQ(tank.FindNode("hull", 1), 0);
    EXPECT_EQ(log.Text().find("bad shader"), std::string::npos);
}

TEST(SwarmActorVehicle, TurretAndPointQueriesReadTheTurnedLevelZeroWithScaledTranslations)
{
    gfxSwarmActorVehicle tank(1);
    tank.SetScale(2.0f);
    const std::vector<uint8_t> chunk = VehicleChunk(k_tankText);
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    gfxSwarmVehicleInstance& instance = *tank.GetInstance(0);
    EXPECT_EQ(tank.GetTurretCount(instance), 1);
    // The locator stands 1.5 up in the hull; scale 2 makes it 3. Only the translation is
    // multiplied.
    VehicleExpectNear(VehicleTranslation(tank.GetTurretTransform(instance, 0)), maVector3D(0, 3, 0), "turret locator, scaled");
    // The weapon point: barrel at (0, 2, 1), two ahead of it; model space then scaled.
    VehicleExpectNear(VehicleTranslation(tank.GetInstanceNodeTransform(instance, 3)), maVector3D(0, 2, 1), "barrel, unscaled");
    VehicleExpectNear(VehicleTranslation(tank.GetPointTransform(instance, 4, 0)), maVector3D(0, 4, 6), "weapon point straight");
    // A quarter turn of heading swings the barrel and its point round the turret's y axis.
    const float quarter = 1.5707964f;
    // The arguments are the pair, the elevation and the heading. The barrel point is 3 ahead of
    // the turret axis, so after a quarter turn it lies 3 to the side, or 6 when scaled. The sign
    // depends on the sense of rotation, so only the size of x is checked.
    instance.SetTurretAngles(0, 0.0f, quarter);
    const maVector3D turned = VehicleTranslation(tank.GetPointTransform(instance, 4, 0));
    EXPECT_NEAR(std::fabs(turned.x), 6.0f, 1e-4f);
    EXPECT_NEAR(turned.y, 4.0f, 1e-4f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-4f);
    // Elevation lifts the point about the barrel's x axis; the barrel itself stays put.
    instance.SetTurretAngles(0, quarter, 0.0f);
    const maVector3D raised = VehicleTranslation(tank.GetPointTransform(instance, 4, 0));
    EXPECT_NEAR(raised.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(raised.y - 4.0f), 4.0f, 1e-4f);
    EXPECT_NEAR(raised.z, 2.0f, 1e-4f);
    VehicleExpectNear(VehicleTranslation(tank.GetInstanceNodeTransform(instance, 3)), maVector3D(0, 2, 1), "barrel after elevation");
    // Points past a list, lists past ten, turrets past the count: identity.
    EXPECT_TRUE(VehicleIsIdentity(tank.GetPointTransform(instance, 4, 1)));
    EXPECT_TRUE(VehicleIsIdentity(tank.GetPointTransform(instance, 10, 0)));
    EXPECT_TRUE(VehicleIsIdentity(tank.GetTurretTransform(instance, 1)));
}

TEST(SwarmVehicleLOD, TurretNodesPairByName)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        std::vector<uint16_t> locators;
        std::vector<uint16_t> pairs;
    };
    // Nodes are taken in order. A turret is appended and waits for a barrel; the next barrel is
    // appended and ends the wait. A barrel with no turret waiting is appended twice and so serves
    // as both halves. With Turret, TurretBarrelLoc1 and TurretBarrelLoc2 that gives 0, 1 and then
    // 2, 2. Two turrets in a row append 0 and 1, and one barrel adds 2: three entries, which no
    // longer split into pairs.
    const Case cases[] = {
        {"locator, turret, barrel", {"TurretLoc1", "Turret1", "TurretBarrelLoc1"}, {0}, {1, 2}},
        {"turret then BarrellLoc", {"L0_Turret", "Hull", "GunBarrellLoc"}, {}, {0, 2}},
        {"a barrel with no turret waiting is both", {"TurretBarrelLoc"}, {}, {0, 0}},
        {"a second barrel after the pair closed", {"Turret", "TurretBarrelLoc1", "TurretBarrelLoc2"}, {}, {0, 1, 2, 2}},
        {"TurretLoc is a locator only", {"TurretLoc", "TurretLocator"}, {0, 1}, {}},
        {"TurretBarrel without Loc is neither", {"TurretBarrelMesh"}, {}, {}},
        {"names are case-sensitive", {"turretloc", "turret", "turretbarrelloc"}, {}, {}},
        {"two turrets before a barrel leave an odd list", {"Turret1", "Turret2", "TurretBarrelLoc"}, {}, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        const gfxSwarmVehicleTurretNodes nodes = gfxSwarmVehicle_ClassifyTurretNodes(c.names);
        EXPECT_EQ(nodes.locators, c.locators) << c.what;
        EXPECT_EQ(nodes.pairs, c.pairs) << c.what;
    }
    // Ids map to lists by range, and an id outside the ranges gives -1. Ids 300 to 304 share list
    // 4, so 305 is the first one past it, and 401 belongs to list 9 while its neighbour 400 has
    // none.
    EXPECT_EQ(gfxSwarmVehicle_PointListOfType(100), 0);
    EXPECT_EQ(gfxSwarmVehicle_PointListOfType(101), 1);
    EXPECT_EQ(gfxSwarmVehicle_PointListOfType(300), 4);
    EXPECT_EQ(gfxSwarmVehicle_PointListOfType(304), 4);
    EXPECT_EQ(gfxSwarmVehicle_PointListOfType(305), -1);
    EXPECT_EQ(gfxSwarmVehicle_PointListOfType(400), -1);
    EXPECT_EQ(gfxSwarmVehicle_PointListOfType(401), 9);
}

TEST(SwarmVehicleLOD, ASelfPairedBarrelTakesBothTurnsAndOtherNodesKeepTheirMatrices)
{
    // The level is put together by hand, without a chunk, so that only the lists which the turret
    // pose needs are filled.
    gfxSwarmVehicleLOD lod;
    lod.nodeNames = {"Hull", "TurretBarrelLoc"};
    lod.parents = {gfxSwarmLOD_NoNode, 0};
    lod.bindMatrices = {maMatrix4x4_Identity, maMatrix4x4_Identity};
    lod.bindMatrices[1].m[3][1] = 1.0f;
    lod.turretPairs = gfxSwarmVehicle_ClassifyTurretNodes(lod.nodeNames).pairs;
    // Both halves of the pair are node 1, so a single matrix has to take the heading and the
    // elevation. With two separate nodes each would take one turn.
    ASSERT_EQ(lod.turretPairs, std::vector<uint16_t>({1, 1}));
    const float quarter = 1.5707964f;
    float angles[gfxSwarmVehicle_MaxTurretPairs][2] = {};
    angles[0][0] = quarter;  // elevation
    angles[0][1] = quarter;  // heading
    std::vector<maMatrix4x4> posed(2, maMatrix4x4_Identity);
    // A marker value on the hull. Were the pose to rewrite every node, the 5 would be gone.
    posed[0].m[0][0] = 5.0f;
    lod.ApplyTurretAngles(angles, posed);
    EXPECT_EQ(posed[0].m[0][0], 5.0f) << "nodes of no pair are not written";
    // The posed matrix went in as plain identity and comes out at height 1, so the pose starts
    // from the bind matrix and not from what the caller passed in.
    VehicleExpectNear(VehicleTranslation(posed[1]), maVector3D(0, 1, 0), "the bind translation stays");
    // A point ahead of the node: heading first, then elevation, in the node's own frame.
    maVector3D ahead;
    maMatrix4x4_TransformPoint(&ahead, posed[1], maVector3D(0, 0, 1));
    maMatrix4x4 heading, elevation;
    maMatrix4x4_FromRotationAboutAxis(&heading, maRotationAboutAxis{quarter, maVector3D(0, 1, 0)});
    maMatrix4x4_FromRotationAboutAxis(&elevation, maRotationAboutAxis{quarter, maVector3D(1, 0, 0)});
    maVector3D step, expected;
    // The order can be told from the result. Heading first swings the point ahead onto the x axis,
    // where a turn about x leaves it. Elevation first would lift it onto the y axis, where a turn
    // about y would leave it. The two results differ, so swapping the turns fails the check.
    maMatrix4x4_TransformPoint(&step, heading, maVector3D(0, 0, 1));
    maMatrix4x4_TransformPoint(&expected, elevation, step);
    VehicleExpectNear(ahead, maVector3D(expected.x, expected.y + 1.0f, expected.z), "heading then elevation");
}

TEST(SwarmVehicleLOD, LevelsSwitchAtTheThresholdsOrTheDefaultsAndForcedLevelsWin)
{
    const float radius = 2.0f;
    const float fov = 1.0f;
    // Gives the squared distance at which the radius fills the given fraction of the view angle.
    // For radius 2, angle 1 and fraction 0.09 the distance is 2 / tan(0.045), about 44.4, and its
    // square about 1973. A smaller fraction means a larger distance.
    auto at = [&](float fraction) {
        const float d = radius / std::tan(fov * fraction * 0.5f);
        return d * d;
    };
    struct Case
    {
        const char* what;
        std::vector<float> thresholds;
        float distanceSquared;
        int32_t forced;
        int32_t lod;
    };
    // The squared distance must be greater than a switch distance to pass it, so standing exactly
    // on it keeps the finer level. One threshold gives one switch and so never reaches level 2. Of
    // three thresholds the third has no effect: far past 0.05 the level is still 2. A forced level
    // of -1 means none is forced; 0 is a real forced level and holds at any distance.
    const Case cases[] = {
        {"defaults: near", {}, at(0.09f) * 0.99f, -1, 0},
        {"defaults: equal does not pass", {}, at(0.09f), -1, 0},
        {"defaults: middle", {}, at(0.09f) * 1.01f, -1, 1},
        {"defaults: far", {}, at(0.035f) * 1.01f, -1, 2},
        {"one threshold gives two levels", {0.2f}, at(0.035f) * 10.0f, -1, 1},
        {"three thresholds use the first two", {0.2f, 0.1f, 0.05f}, at(0.05f) * 10.0f, -1, 2},
        {"three thresholds: the second", {0.2f, 0.1f, 0.05f}, at(0.1f) * 0.99f, -1, 1},
        {"forced 2 at any distance", {}, 0.0f, 2, 2},
        {"forced 0 far away", {}, at(0.035f) * 100.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        float distances[2] = {};
        const int32_t count = gfxSwarmVehicle_LODDistances(c.thresholds, radius, fov, distances);
        // At most two distances are written, which is why the output array needs only two places,
        // and an empty list counts as the two defaults.
        EXPECT_EQ(count, c.thresholds.empty() ? 2 : std::min<int32_t>(int32_t(c.thresholds.size()), 2)) << c.what;
        EXPECT_EQ(gfxSwarmVehicle_ChooseLOD(c.distanceSquared, distances, count, c.forced), c.lod) << c.what;
    }
    // Culling uses the same formula with fraction 0.01. For this radius that is a distance of
    // about 400. The tolerance is relative, because the squared value is about 160000.
    EXPECT_NEAR(gfxSwarmVehicle_CullDistanceSquared(radius, fov), at(0.01f), at(0.01f) * 1e-6f);
}

TEST(SwarmActorVehicle, WrecksDrawTheWreckModelAtDamageValueOneAlsoAfterRelease)
{
    gfxSwarmActorVehicle tank(2);
    const std::vector<uint8_t> chunk = VehicleChunk(k_tankText);
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    gfxSwarmVehicleInstance& instance = *tank.GetInstance(0);
    struct Case
    {
        const char* what;
        float damage;
        int32_t forced;
        float distanceSquared;
        int32_t lod;  // -1: the wreck
        float value;
    };
    // Below full damage the value is 3 - 2 * damage: 0.25 gives 2.5 and 0.5 gives 2. From damage 1
    // on the wreck is chosen with value 1, whatever level is forced, and a damage of 1.5 does not
    // push the value lower.
    const Case cases[] = {
        {"intact, near", 0.0f, -1, 0.0f, 0, 3.0f},
        {"a quarter damaged", 0.25f, -1, 0.0f, 0, 2.5f},
        {"forced 2 at the camera", 0.0f, 2, 0.0f, 2, 3.0f},
        {"far away", 0.5f, -1, 1e12f, 2, 2.0f},
        {"destroyed", 1.0f, -1, 0.0f, -1, 1.0f},
        {"destroyed, forced 1", 1.5f, 1, 0.0f, -1, 1.0f},
    };
    for (const Case& c : cases)
    {
        instance.damage = c.damage;
        instance.forcedLod = c.forced;
        const gfxSwarmActorVehicle::DrawChoice choice = tank.ChooseDraw(instance, c.distanceSquared, 1.0f);
        EXPECT_EQ(choice.lodNumber, c.lod) << c.what;
        // The wreck has no level number and is reported as -1, so the number must not be used as
        // an index before the pointer or the sign has been looked at.
        EXPECT_EQ(choice.lod, c.lod < 0 ? tank.GetWreckLOD() : tank.GetLevel(c.lod)) << c.what;
        EXPECT_FLOAT_EQ(choice.damageValue, c.value) << c.what;
    }
    // The wreck is drawn unposed; a level takes the turret turns.
    instance.SetTurretAngles(0, 0.0f, 1.0f);
    std::vector<maMatrix4x4> matrices;
    tank.PoseNodes(instance, *tank.GetWreckLOD(), &matrices);
    // Although the instance has a heading of 1, the wreck's matrices equal the bind matrices byte
    // for byte.
    EXPECT_EQ(0, std::memcmp(matrices.data(), tank.GetWreckLOD()->bindMatrices.data(), matrices.size() * sizeof(maMatrix4x4)));
    tank.PoseNodes(instance, *tank.GetLevel(0), &matrices);
    // Node 2 is Turret1, the half of the pair that takes the heading.
    EXPECT_NE(0, std::memcmp(&matrices[2], &tank.GetLevel(0)->bindMatrices[2], sizeof(maMatrix4x4)));
}

TEST(SwarmVehicleInstance, ResetAttachAndDetach)
{
    gfxSwarmVehicleInstance instance;
    gfxSwarmVehicleLOD levels[3];
    // The instance keeps a pointer to the first of three levels, so the array has to live until
    // Detach.
    instance.Attach(levels, 1.5f);
    EXPECT_EQ(instance.lods, levels);
    EXPECT_EQ(instance.scale, 1.5f);
    instance.forcedLod = 2;
    instance.damage = 0.7f;
    instance.currentLod = &levels[1];
    // Pairs 0 to 39 exist. Index 39 is the last one stored, and 40 has to be dropped without
    // writing past the array.
    instance.SetTurretAngles(39, 0.5f, 0.25f);
    instance.SetTurretAngles(40, 9.0f, 9.0f);  // past the last pair: ignored
    EXPECT_EQ(instance.turretAngles[39][0], 0.5f);
    EXPECT_EQ(instance.turretAngles[39][1], 0.25f);
    // The counter goes up on each reset and is not itself cleared, so it is compared with its
    // earlier value and not with a number.
    const uint32_t resets = instance.resetCount;
    instance.Reset();
    EXPECT_EQ(instance.resetCount, resets + 1);
    EXPECT_EQ(instance.forcedLod, -1);
    EXPECT_EQ(instance.damage, 0.0f);
    EXPECT_EQ(instance.currentLod, nullptr);
    EXPECT_EQ(instance.turretAngles[39][0], 0.0f);
    EXPECT_EQ(instance.lods, levels) << "a reset keeps the levels";
    // Only Detach lets go of the levels. A reset leaves the instance ready to be drawn again with
    // the same models.
    instance.Detach();
    EXPECT_EQ(instance.lods, nullptr);
}

TEST(SwarmVehicleInstance, AVehicleKeepsItsDamageWhileItsWreckTimerRunsOthersSwitchAtOnce)
{
    struct Case
    {
        const char* what;
        float current;
        float d;
        bool hasTimer;
        float timer;
        float step;
        float damage;
        float timerAfter;
    };
    // The timer matters only on the change from not destroyed to destroyed. While it is greater
    // than the step, the step is taken off and the old damage is returned: 2.0 - 0.5 leaves 1.5.
    // When it is equal to or below the step it becomes 0 and the new damage is returned. An
    // instance that is already a wreck, or whose new damage is below 1, leaves the timer untouched
    // at 2.0.
    const Case cases[] = {
        {"timer running: old damage kept, the timer counts down", 0.6f, 1.0f, true, 2.0f, 0.5f, 0.6f, 1.5f},
        {"timer down to the step: wreck, timer cleared", 0.6f, 1.0f, true, 0.1f, 0.1f, 1.0f, 0.0f},
        {"no timer left", 0.6f, 1.0f, true, 0.0f, 0.1f, 1.0f, 0.0f},
        {"already a wreck", 1.0f, 1.0f, true, 2.0f, 0.1f, 1.0f, 2.0f},
        {"not destroyed", 0.2f, 0.5f, true, 2.0f, 0.1f, 0.5f, 2.0f},
        {"a carriage switches at once", 0.6f, 1.0f, false, 0.0f, 0.1f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float timer = c.timer;
        // A null timer stands for a vehicle part that has no delay, such as a carriage; the new
        // damage then applies at once.
        EXPECT_EQ(gfxSwarmVehicle_NextDamage(c.current, c.d, c.hasTimer ? &timer : nullptr, c.step), c.damage) << c.what;
        EXPECT_EQ(timer, c.timerAfter) << c.what;
    }
    // Frame by frame: a 0.25 s explosion delay at 0.1 s steps shows the wreck on the third frame.
    float timer = 0.25f;
    float damage = 0.6f;
    std::vector<float> frames;
    // Each result is fed back as the current damage of the next frame. The timer goes from 0.25 to
    // 0.15 to 0.05, both times with the old 0.6 returned. In the third frame 0.05 is not more than
    // the step, so the damage becomes 1. The fourth frame finds a wreck and changes nothing.
    for (int32_t frame = 0; frame < 4; ++frame)
        frames.push_back(damage = gfxSwarmVehicle_NextDamage(damage, 1.0f, &timer, 0.1f));
    EXPECT_THAT(frames, ::testing::ElementsAre(0.6f, 0.6f, 1.0f, 1.0f));
    EXPECT_EQ(timer, 0.0f);
}

TEST(SwarmActorVehicle, ABadShaderIsAnErrorPerShaderAndTheLevelStillLoads)
{
    std::string text = k_tankText;
    // Gives the level 1 hull a real mesh whose material uses the shader pm_model. The node line is
    // put back as part of the new text, so node names and indices of the level stay as they were.
    text.replace(text.find("node L1_Hull"), std::strlen("node L1_Hull"),
                 "material plain\n  shader pm_model\nnode L1_Hull\n  box -1 -1 -1 1 1 1\n  mesh box\n  use plain");
    const std::vector<uint8_t> chunk = VehicleChunk(text);
    twLogCapture log;
    gfxSwarmActorVehicle tank(1);
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    EXPECT_TRUE(tank.HasModels());
    // The message names the level and comes once for the one shader. It is a report only: the
    // install above has still succeeded.
    EXPECT_EQ(VehicleCount(log.Text(), "is using bad shader pm_model ( lod 1 )"), 1u) << log.Text();
}

TEST(SwarmActorVehicle, OverFortyTurretPairsPoseFortyWithOneError)
{
    std::string text = "level 0\nnode L0_Hull\n";
    // The hull is node 0, so turret t is node 1 + 2t and its barrel is node 2 + 2t. Each turret is
    // followed directly by its barrel, which makes 41 clean pairs.
    for (int32_t t = 0; t < 41; ++t)
        text += "node Turret" + std::to_string(t) + "\n  parent L0_Hull\nnode TurretBarrelLoc" + std::to_string(t) +
                "\n  parent Turret" + std::to_string(t) + "\n";
    text += "level 1\nnode L1_Hull\nlevel 2\nnode L2_Hull\n";
    const std::vector<uint8_t> chunk = VehicleChunk(text);
    twLogCapture log;
    gfxSwarmActorVehicle tank(1);
    tank.SetScale(1.0f);
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    // The list keeps all 41 pairs, two entries each. The limit of 40 applies when posing, not when
    // the list is built.
    EXPECT_EQ(tank.GetLevel(0)->turretPairs.size(), 82u);
    EXPECT_EQ(VehicleCount(log.Text(), "has 41 turret pairs; only the first 40 are posed"), 1u);
    gfxSwarmVehicleInstance& instance = *tank.GetInstance(0);
    for (int32_t k = 0; k < 40; ++k)
        instance.SetTurretAngles(k, 0.0f, 1.0f);
    std::vector<maMatrix4x4> matrices;
    tank.PoseNodes(instance, *tank.GetLevel(0), &matrices);
    const auto& bind = tank.GetLevel(0)->bindMatrices;
    // With nodes numbered 1 + 2t, the 40th turret (t = 39) is node 79 and the 41st (t = 40) is
    // node 81. These two nodes lie on either side of the limit.
    EXPECT_NE(0, std::memcmp(&matrices[79], &bind[79], sizeof(maMatrix4x4))) << "the 40th turret turns";
    EXPECT_EQ(0, std::memcmp(&matrices[81], &bind[81], sizeof(maMatrix4x4))) << "the 41st does not";
}

TEST(SwarmActorVehicleDeathTest, AMissingLevelOrAnOddTurretListIsFatal)
{
    struct Case
    {
        const char* text;
        bool dropLevel0;
        const char* message;
    };
    // The messages are regular expressions, so the square brackets are escaped. The first row
    // builds only level 0 and a wreck, which the chunk builder accepts but the actor does not. The
    // last row has two turrets before one barrel, giving the three entries 0, 1, 2 that cannot be
    // split into pairs.
    const Case cases[] = {
        {"level 0\nnode L0_Hull\nwreck\nnode W\n", false,
         "Vehicle Tank is missing lod. lod\\[0\\]->Present, lod\\[1\\]->Missing, lod\\[2\\]->Missing"},
        {"level 0\nnode L0_Hull\nlevel 1\nnode L1_Hull\nlevel 2\nnode L2_Hull\n", true,
         "Vehicle Tank is missing lod. lod\\[0\\]->Missing, lod\\[1\\]->Present, lod\\[2\\]->Present"},
        {"level 0\nnode Turret1\nnode Turret2\nnode TurretBarrelLoc\nlevel 1\nnode A\nlevel 2\nnode B\n", false,
         "There was a problem with the node information for <Tank>"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> chunk = VehicleChunk(c.text);
        // The comma makes both writes one statement under the if. Offset and size of level 0 are
        // cleared together, which marks the level as absent; clearing the offset alone would give
        // a block inside the header and a different refusal.
        if (c.dropLevel0)
            VehicleSetWord(chunk, 0, 0), VehicleSetWord(chunk, 4, 0);
        // The statement runs in a child process, so the fatal exit ends that process and the loop
        // goes on to the next case.
        EXPECT_DEATH(
            {
                gfxSwarmActorVehicle tank("", "Tank", 1, {}, 1.0f);
                tank.InstallChunk(chunk.data(), chunk.size());
            },
            c.message);
    }
}

TEST(SwarmVehicleTool, DescriptionsWithShipOnlyLinesOrHigherLevelsAreRefused)
{
    pmModelStream_RegisterTypes();
    std::vector<uint8_t> chunk;
    std::string error;
    // The error begins with the number of the offending line in the description, counted from 1. A
    // higher level and a joint line get the same message.
    EXPECT_FALSE(swVehicle_Build("level 3\nnode A\n", {}, &chunk, &error));
    EXPECT_EQ(error, "line 1: a vehicle has levels 0 to 2 and a wreck only");
    EXPECT_FALSE(swVehicle_Build("joint root -1\nlevel 0\nnode A\n", {}, &chunk, &error));
    EXPECT_EQ(error, "line 1: a vehicle has levels 0 to 2 and a wreck only");
    // The builder lets levels be left out and writes them with size 0. It is the actor that
    // insists on levels 0 to 2 when it installs the chunk.
    ASSERT_TRUE(swVehicle_Build("level 0\nnode A\nwreck\nnode W\n", {}, &chunk, &error)) << error;
    gfxVehicleChunkLayout layout;
    ASSERT_TRUE(gfxVehicleChunk_Check(chunk.data(), chunk.size(), &layout, &error));
    EXPECT_NE(layout.blocks[gfxVehicleChunkBlock_Lod0].size, 0u);
    EXPECT_EQ(layout.blocks[gfxVehicleChunkBlock_Lod1].size, 0u);
    EXPECT_NE(layout.blocks[gfxVehicleChunkBlock_Wreck].size, 0u);
    // Blocks start on 16-byte boundaries, so the level 0 model is aligned whenever the chunk
    // itself is.
    EXPECT_EQ(layout.blocks[gfxVehicleChunkBlock_Lod0].offset % 16, 0u);
}

TEST(SwarmActorVehicle, CullKeepsInstancesInViewAndNearWrecksStayAfterRelease)
{
    gfxSwarmActorVehicle tank(6);
    const std::vector<uint8_t> chunk = VehicleChunk(k_tankText);
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    // The frustum comes from the projection alone, with no view matrix, so the camera stands at
    // the origin and looks along positive z. A z of 50 is ahead of it and -50 behind.
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, 1.0f, 1.0f, 100000.0f);
    maFrustum volume;
    maFrustum_FromMatrix(&volume, projection);
    // The function gives a squared distance; the root is taken so that the cases can place
    // instances along z. They stand a tenth inside and a tenth outside, which leaves room for the
    // sphere's centre lying off the instance origin.
    const float cull = std::sqrt(gfxSwarmVehicle_CullDistanceSquared(tank.GetScaledRadius(), 1.0f));
    struct Case
    {
        const char* what;
        bool inUse;
        float damage;
        float z;
        bool visible;
    };
    const Case cases[] = {
        {"in use, ahead", true, 0.0f, 50.0f, true},
        {"in use, behind the camera", true, 0.0f, -50.0f, false},
        {"released wreck, ahead", false, 1.0f, 50.0f, true},
        {"released, intact", false, 0.0f, 50.0f, false},
        {"in use, past the cull distance", true, 0.0f, cull * 1.1f, false},
        {"in use, inside the cull distance", true, 0.0f, cull * 0.9f, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // A new actor hands out its slots in order, so the slot number equals the case number. The
        // later checks rely on that.
        ASSERT_EQ(tank.AllocateInstance(), int32_t(i));
        tank.GetInstance(int32_t(i))->damage = c.damage;
        maMatrix4x4 world = maMatrix4x4_Identity;
        world.m[3][2] = c.z;
        // A world matrix whose axes are not unit length is normalised for the draw.
        world.m[0][0] = 2.0f;
        tank.SetWorldMatrix(int32_t(i), world);
    }
    // Instances are released only after all six have been allocated. Released in the first loop, a
    // slot might be handed out again and the numbering would break. Release leaves damage and
    // matrix in place, which is what lets the wreck stay in view.
    for (size_t i = 0; i < std::size(cases); ++i)
        if (!cases[i].inUse)
            tank.Free(int32_t(i));
    tank.Cull(volume, maVector3D(0, 0, 0), 1.0f);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(tank.IsVisible(int32_t(i)), cases[i].visible) << cases[i].what;
    EXPECT_FLOAT_EQ(tank.GetWorldMatrix(0).m[0][0], 1.0f);
    // The distance runs from the camera to the centre of level 0's sphere, not to the instance
    // origin. The x part is left out because the tank reaches equally far to both sides, from -2
    // to 2.
    const float centreZ = 50.0f + tank.GetLevel(0)->sphere.centre.z;
    const float centreY = tank.GetLevel(0)->sphere.centre.y;
    EXPECT_NEAR(tank.GetDistanceSquared(0), centreZ * centreZ + centreY * centreY, 1e-2f);

    // The entity states come from the pool's transforms of the instances in use.
    gfxSwarmInstanceTransform* state = tank.GetTransform(0);
    state->damageLevel = 0.5f;
    // The pool stores yaw first and pitch second, while the instance stores elevation first and
    // heading second. Taking the state has to swap them: 0.25 and 0.125 go in, 0.125 and 0.25 come
    // out below.
    state->turretAngles[0][0] = 0.25f;  // yaw
    state->turretAngles[0][1] = 0.125f; // pitch
    state->matrix.m[3][0] = 7.0f;
    // Instance 2 has been released. Its pool transform is changed on purpose to show that it is no
    // longer read, as an intact value would make the wreck vanish.
    tank.GetTransform(2)->damageLevel = 0.0f;
    tank.TakeEntityStates();
    EXPECT_EQ(tank.GetInstance(0)->damage, 0.5f);
    EXPECT_EQ(tank.GetInstance(0)->turretAngles[0][0], 0.125f);
    EXPECT_EQ(tank.GetInstance(0)->turretAngles[0][1], 0.25f);
    EXPECT_EQ(tank.GetWorldMatrix(0).m[3][0], 7.0f);
    EXPECT_EQ(tank.GetInstance(2)->damage, 1.0f) << "a released wreck keeps its damage";

    // Without models nothing is visible.
    gfxSwarmActorVehicle empty(1);
    // The instance is in use, so only the lack of models can keep it from being visible.
    empty.AllocateInstance();
    empty.Cull(volume, maVector3D(0, 0, 0), 1.0f);
    EXPECT_FALSE(empty.IsVisible(0));
}

TEST(SwarmActorVehicle, TrainsLookUnderTrainsAtScaleOneSearchlightsUnderVehiclesAtTheirScale)
{
    struct Case
    {
        std::unique_ptr<gfxSwarmActorVehicle> actor;
        const char* path;
        float scale;
    };
    twLogCapture log;
    // The actors are of different classes, so they are held by pointer to their base. The capture
    // above is made first because each constructor logs its failed chunk lookup. The path repeats
    // the folder within the file name: Trains and Goods give Trains/Goods.Trains.w32.chunk.
    Case cases[] = {
        {std::make_unique<gfxSwarmActorTrain>("Goods", 2, std::vector<float>{}), "Trains/Goods.Trains.w32.chunk", 1.0f},
        {std::make_unique<gfxSwarmActorSpotlight>("Searchlight", 2, std::vector<float>{0.2f}, 0.7f),
         "Vehicles/Searchlight.Vehicles.w32.chunk", 0.7f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.actor->GetChunkPath(), c.path);
        EXPECT_FLOAT_EQ(c.actor->GetScale(), c.scale) << c.path;
        EXPECT_STREQ(c.actor->GetInstanceTypeName(), "gfxSwarmVehicleInstance") << c.path;
        EXPECT_NE(log.Text().find(std::string("Unable to find Vehicle Chunk ") + c.path), std::string::npos) << c.path;
    }
    // An empty list falls back to the two defaults here as well, while the spotlight's single
    // threshold is kept as it is.
    EXPECT_THAT(cases[0].actor->GetLODThresholds(), ::testing::ElementsAre(0.09f, 0.035f));
    EXPECT_THAT(cases[1].actor->GetLODThresholds(), ::testing::ElementsAre(0.2f));
}

// Each vehicle kind takes its record as it is built: the sounds' record, the death effect and tank
// flag, and the record's turret load-out readied in radians for the weapon code. A record of
// another type is kept without a load-out; none keeps nothing.
TEST(SwarmActorVehicle, TheRecordsTurretLoadoutIsReadiedAtConstruction)
{
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    // The actors keep pointers to these records and do not own them. Declared before the actors,
    // the records are destroyed after them.
    gfxSwarmActorVehicleProperties vehicle;
    gfxSwarmActorVehicleProperties flak;
    gfxSwarmActorTrainProperties train;
    gfxSwarmActorSpotlightProperties spotlight;
    gfxSwarmActorVehiclePropertiesBase* records[] = {&vehicle, &flak, &train, &spotlight};
    for (gfxSwarmActorVehiclePropertiesBase* record : records)
    {
        // Bounds and rates are set here in degrees, the unit of the record's capitalised fields.
        // The turret is pushed twice as a copy and only the second copy gets a pitch rate of 180,
        // so a conversion that stopped after the first turret would show.
        aiTurretProperties turret;
        turret.LeftBound = 90.0f;
        turret.RightBound = -45.0f;
        turret.TopBound = -30.0f;
        turret.MaxYawRate = 30.0f;
        record->Turrets.Turrets.push_back(turret);
        record->Turrets.Turrets.push_back(turret);
        record->Turrets.Turrets.back().MaxPitchRate = 180.0f;
        record->DeathEffect = gfxVehicleDeathEffect_Large;
        record->IsTank = true;
    }
    twLogCapture log; // no chunks
    std::unique_ptr<gfxSwarmActorVehicle> actors[] = {
        std::make_unique<gfxSwarmActorVehicle>("Vehicles", "Tank", 1, std::vector<float>{}, 1.0f, &vehicle),
        std::make_unique<gfxSwarmActorFlakGun>("Vehicles", "Flak", 1, std::vector<float>{}, 1.0f, &flak),
        std::make_unique<gfxSwarmActorTrain>("Goods", 1, std::vector<float>{}, &train),
        std::make_unique<gfxSwarmActorSpotlight>("Searchlight", 1, std::vector<float>{}, 1.0f, &spotlight),
    };
    for (size_t i = 0; i < 4; ++i)
    {
        const gfxSwarmActorVehicle& actor = *actors[i];
        EXPECT_EQ(actor.properties, records[i]) << i;
        EXPECT_EQ(actor.DeathEffect, int32_t(gfxVehicleDeathEffect_Large)) << i;
        EXPECT_TRUE(actor.IsTank) << i;
        // The load-out is the record's own turret block, not a copy, so the conversion writes into
        // the record.
        ASSERT_EQ(actor.GetTurretLoadout(), &records[i]->Turrets) << i;
        const dbVector<aiTurretProperties>& turrets = actor.GetTurretLoadout()->Turrets;
        ASSERT_EQ(turrets.size(), 2u);
        // The lower-case fields hold the radians: 90 degrees become 90 * pi / 180 = 1.5708, -45
        // become -0.7854, and a yaw rate of 30 becomes 0.5236. The sign is kept.
        EXPECT_NEAR(turrets[0].leftBound, 1.5707963f, 1e-6f) << i;
        EXPECT_NEAR(turrets[0].rightBound, -0.7853982f, 1e-6f) << i;
        EXPECT_NEAR(turrets[0].topBound, -0.5235988f, 1e-6f) << i;
        EXPECT_NEAR(turrets[0].bottomBound, 0.0f, 1e-6f) << i << ": a zero bound is zero, not the default";
        EXPECT_NEAR(turrets[0].yawRate, 0.5235988f, 1e-6f) << i;
        EXPECT_NEAR(turrets[1].pitchRate, 3.1415927f, 1e-6f) << i;
    }

    // A plain swarm actor record is not a vehicle record. The actor still keeps it and takes its
    // tank flag, but there is no turret block to hand to the weapon code, so the load-out is null.
    gfxSwarmActorProperties plain;
    plain.IsTank = true;
    gfxSwarmActorVehicle other("Vehicles", "Tank", 1, {}, 1.0f, &plain);
    EXPECT_EQ(other.properties, &plain);
    EXPECT_TRUE(other.IsTank);
    EXPECT_EQ(other.GetTurretLoadout(), nullptr);
    gfxSwarmActorVehicle none("Vehicles", "Tank", 1, {}, 1.0f);
    EXPECT_EQ(none.properties, nullptr);
    EXPECT_EQ(none.GetTurretLoadout(), nullptr);
}

TEST(SwarmVehicleInstance, TheEntityStateGivesTheMatrixAndTheDamageAfterTheWreckTimer)
{
    gfxSwarmVehicleInstance instance;
    maMatrix4x4 world = maMatrix4x4_Identity;
    world.m[3][0] = 12.0f;
    float timer = 0.15f;
    // Damage 0.4 is no destruction, so it applies at once and the timer stays at 0.15. The next
    // call, with damage 1, takes off 0.1 and keeps 0.4. The third finds 0.05, no more than the
    // step, and shows the wreck. Had the first call counted down as well, the wreck would have
    // appeared one call early.
    gfxSwarmVehicleInstance_TakeEntityState(instance, world, 0.4f, &timer, 0.1f);
    EXPECT_EQ(instance.matrix.m[3][0], 12.0f);
    EXPECT_EQ(instance.damage, 0.4f);
    gfxSwarmVehicleInstance_TakeEntityState(instance, world, 1.0f, &timer, 0.1f);
    EXPECT_EQ(instance.damage, 0.4f) << "the vehicle waits for its explosion";
    gfxSwarmVehicleInstance_TakeEntityState(instance, world, 1.0f, &timer, 0.1f);
    EXPECT_EQ(instance.damage, 1.0f);
    // A carriage (no timer) switches in the frame its damage reaches 1.
    gfxSwarmVehicleInstance carriage;
    // A null timer is allowed and skips the wait altogether.
    gfxSwarmVehicleInstance_TakeEntityState(carriage, world, 1.0f, nullptr, 0.1f);
    EXPECT_EQ(carriage.damage, 1.0f);
}

TEST(SwarmActorVehicle, TheDataVehiclesBuildWithTheirTurretsAndWeaponPoints)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    struct Case
    {
        const char* name;
        int32_t turrets;
        size_t weaponPoints;
        // Used by the rows that name no folder; only Goods lies in another one.
        const char* folder = "vehicles";
    };
    const Case cases[] = {{"Opel", 0, 0},       {"Flak88", 1, 1},     {"Tiger", 1, 1},
                          {"Searchlight", 1, 0}, {"Goods", 0, 0, "trains"}};
    for (const Case& c : cases)
    {
        std::ifstream in(std::string(root) + "/data/swarms/" + c.folder + "/" + c.name + ".vehicle.txt");
        std::stringstream text;
        text << in.rdbuf();
        // A file that cannot be opened leaves the text empty, so this also catches a wrong path,
        // before the builder is given nothing to work with.
        ASSERT_FALSE(text.str().empty()) << c.name;
        const std::vector<uint8_t> chunk = VehicleChunk(text.str());
        gfxSwarmActorVehicle vehicle(1);
        ASSERT_TRUE(vehicle.InstallChunk(chunk.data(), chunk.size())) << c.name;
        EXPECT_EQ(vehicle.GetTurretCount(*vehicle.GetInstance(0)), c.turrets) << c.name;
        EXPECT_EQ(vehicle.GetLevel(0)->points[gfxSwarmVehicle_WeaponPointList].size(), c.weaponPoints) << c.name;
        // Two entries per turret, one for the turret and one for its barrel. The node names in the
        // data have to agree with the turret count, or turrets would be left without a pose.
        EXPECT_EQ(vehicle.GetLevel(0)->turretPairs.size(), size_t(2 * c.turrets)) << c.name;
        ASSERT_NE(vehicle.GetWreckLOD(), nullptr) << c.name;
        EXPECT_NE(vehicle.GetWreckLOD()->model, nullptr) << c.name;
        EXPECT_TRUE(vehicle.GetWreckLOD()->turretPairs.empty()) << c.name;
    }
}

namespace
{
// The reader's reads wait while the hold is on (the file system's reader thread calls them).
std::atomic<bool> s_readsHeld{false};
// A copy of the platform functions taken before any of them is replaced. The held versions call
// through it, so it has to be filled before they are put in; calling through the live table would
// make them call themselves.
fiPlatformOps s_nativeOps;

// Sleeps in short steps until the hold is lifted, then does the real read. The flag is atomic
// because the test's thread sets it while the reader thread looks at it here.
size_t HeldRead(void* handle, void* buffer, size_t length)
{
    while (s_readsHeld.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s_nativeOps.m_read(handle, buffer, length);
}

// The same hold for reads at a given offset, so a chunk cannot arrive by that route while the
// other is blocked.
size_t HeldReadAt(void* handle, void* buffer, size_t length, uint64_t offset)
{
    while (s_readsHeld.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s_nativeOps.m_readAt(handle, buffer, length, offset);
}

// Pumps the file system until nothing is being read.
bool VehicleReadsLand()
{
    // The time limit is scaled for slow builds, so a read that never ends gives false instead of
    // hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * twTimeoutScale());
    while (fiAsync_GetRequestCounts().first != 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Requests complete only as the file system is updated, so waiting without this call would
        // run into the limit.
        fiSystem_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
}  // namespace

// The level load's wait on a registry: its actors are polled in slot order and the poll stops at
// the first one whose chunk has not arrived; an actor behind it whose chunk is already in memory
// builds only on a later frame.
TEST(SwarmVehicleRegistry, StreamingStopsAtTheFirstActorNotDone)
{
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_chunkSource = fiChunkSource_LooseFiles;
    options.m_maxAsyncRequests = 16;
    fiSystem_Startup(&options);
    sfFileManager_InitFilenameArchive(32, 8);
    fiSetRootPath((twBinaryDir() + "/data").c_str());
    // The table of contents is loaded first, and the big files are opened only if that succeeded.
    ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"))
        << "the data build makes data/chunks/chunks.toc.w32";
    fiPlatformOps* ops = fiSystem_GetPlatformOps();
    // Saved while no read is held and before the table is changed. This copy also restores the
    // table at the end.
    s_nativeOps = *ops;
    {
        // The inner block ends the life of the actors, the registry and the log capture before the
        // file system is shut down below.
        twLogCapture log;
        gfxSwarmActorVehicle missing("Vehicles", "Kettenkrad", 1, {}, 1.0f);
        gfxSwarmActorVehicle opel("Vehicles", "Opel", 1, {}, 1.0f);
        ASSERT_FALSE(opel.IsStreamingFinished()) << "the lorry's chunk is asked for";
        // The lorry's bytes are now in memory, but nobody has polled the actor, so it is not built
        // yet. It has to land before the hold starts, or it would be stuck behind the tank for the
        // wrong reason.
        ASSERT_TRUE(VehicleReadsLand());
        // The tank's read waits in the reader.
        s_readsHeld = true;
        ops->m_read = &HeldRead;
        // The platform may have no read-at-offset function. An empty entry is left empty, so the
        // file system does not take it for one that is present.
        if (ops->m_readAt != nullptr)
            ops->m_readAt = &HeldReadAt;
        gfxSwarmActorVehicle tiger("Vehicles", "Tiger", 1, {}, 1.0f);
        // Gone before the tank, whose destruction waits for its read.
        struct LetReadsGo
        {
            // Declared after the tank, so it is destroyed first, also when an ASSERT leaves early.
            // If the hold were still on, the tank's destructor would wait for a read that cannot
            // finish.
            fiPlatformOps* ops;
            ~LetReadsGo()
            {
                s_readsHeld = false;
                *ops = s_nativeOps;
            }
        } letReadsGo{ops};
        gfxSwarmRegistry registry;
        // The slots set the polling order: the vehicle without a chunk first, then the blocked
        // tank, then the lorry that is ready.
        registry.SetActor(0, &missing);
        registry.SetActor(1, &tiger);
        registry.SetActor(2, &opel);
        EXPECT_TRUE(missing.IsStreamingFinished()) << "a missing chunk is done at once";
        for (int frame = 0; frame < 3; ++frame)
        {
            // True means something is still being waited for. Slot 0 is done and is passed over,
            // so the poll ends at the tank each time.
            EXPECT_TRUE(gfxSwarmVehicles_UpdateStreaming(registry)) << frame;
            EXPECT_FALSE(tiger.IsStreamingFinished()) << frame;
            EXPECT_FALSE(opel.IsStreamingFinished()) << "behind the tank the lorry is not polled, frame " << frame;
            EXPECT_FALSE(opel.HasModels());
        }
        s_readsHeld = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * twTimeoutScale());
        // Once the hold is lifted, the loop pumps the file system until the registry reports that
        // nothing is left. The lorry gets its turn only after the tank has been built.
        while (gfxSwarmVehicles_UpdateStreaming(registry))
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the tank's chunk never arrived";
            fiSystem_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(tiger.HasModels());
        EXPECT_TRUE(opel.HasModels());
        // Done and having models are separate things: the vehicle without a chunk finished at once
        // but stays without any.
        EXPECT_FALSE(missing.HasModels());
    }
    sfFileManager_FreeFilenameArchive();
    fiSystem_Shutdown();
}
