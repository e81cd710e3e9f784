// Ship types: their records, the ship chunk's checks, the levels of detail built from its models
// (mounts by node name, point lists, damage tables), level choice, the turret hit locations and
// the ship instances' animation, turret and damage state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "Maths/MA_Scalar.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Database/DB_ObjectType.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"
#include "Interpolation/RG_Animation.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "Metagame/State/ME_GameState.h"
#include "PHY_CollisionModelPrototype.h"
#include "PM_Model.h"
#include "RG_TestImages.h"
#include "SW_Ship.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_TurretProperties.h"

namespace
{
// A ship of level-0 nodes: a hull, two turrets (one with a damaged mesh), a searchlight, a
// funnel and a joint root; the other levels a hull only.
const char* const k_shipText = R"(
joint joint_root -1
animation 1 3.0 90
animation 2 2.0
level 0
node L0_Hull
  box -10 -2 -40 10 8 40
  locator 100 0 6 10
  locator 400 0 12 0
  locator 401 0 0 -40
node TurretLoc1
  parent L0_Hull
  translate 0 6 20
node Turret1
  parent TurretLoc1
  box -1.5 0 -1 1.5 2 1
node Turret1_D
  parent TurretLoc1
node TurretBarrelLoc1
  parent TurretLoc1
  translate 0 1 1
node TurretBarrel_D
  parent TurretLoc1
node TurretLoc2
  parent L0_Hull
  translate 0 6 -20
node Turret2
  parent TurretLoc2
  box -1.5 0 -2 1.5 2 2
node TurretBarrelLoc2
  parent TurretLoc2
node L0_LightLoc1
  parent L0_Hull
node L0_LightBarrelLoc1
  parent L0_LightLoc1
node L0_Light2_D
  parent L0_LightLoc1
node L0_Light_D2
  parent L0_LightLoc1
node cL0_Funnel
  parent L0_Hull
node Wreck
  parent L0_Hull
  flags 0
node joint_root
  parent L0_Hull
bounds -10 -2 -40 10 8 40
level 1
node L1_Hull
bounds -10 -2 -40 10 8 40
level 2
node L2_Hull
bounds -10 -2 -40 10 8 40
level 3
node L3_Hull
bounds -10 -2 -40 10 8 40
)";

// Turns a text description into the bytes of a ship chunk. The stream types are registered first,
// and the build is skipped when the parse fails, so the error shown belongs to the first step that
// went wrong. A failure is recorded but does not stop the caller. Leaving out the collision bytes
// gives a chunk for which the ship has to make its hit locations from bounds.
std::vector<uint8_t> BuildShip(const char* text, const std::vector<uint8_t>& collision = {})
{
    pmModelStream_RegisterTypes();
    swShip ship;
    std::string error;
    std::vector<uint8_t> chunk;
    EXPECT_TRUE(swShip_Parse(text, &ship, &error) && swShip_Build(ship, collision, &chunk, &error)) << error;
    return chunk;
}

// An engine prototype image with one hull box.
std::vector<uint8_t> HullCollision()
{
    // The single box repeats the bounds of the level 0 hull in k_shipText. Prepare is called once
    // the tree is complete and before the prototype is written to memory.
    phyCollisionModelPrototype prototype;
    phyCollisionModelNode* root = new phyCollisionModelNode();
    root->name = "root";
    phyHitBox* box = new phyHitBox();
    box->name = "Hull";
    box->localMin = maVector3D(-10, -2, -40);
    box->localMax = maVector3D(10, 8, 40);
    root->boxes.push_back(box);
    prototype.root = root;
    prototype.Prepare();
    std::vector<uint8_t> bytes;
    prototype.SaveToMemory(&bytes);
    return bytes;
}

// Sets just the two fields the tests vary. The damage thresholds stay empty until a test adds
// some.
gfxSwarmActorShipHitLocationProperties HitRecord(const char* name, float health)
{
    gfxSwarmActorShipHitLocationProperties record;
    record.Name = name;
    record.InitialHealth = health;
    return record;
}

// Takes a byte offset, not a word index, and needs four bytes there. Copying avoids reading a
// 32-bit value through a pointer that may not be aligned.
uint32_t ShipWord(const std::vector<uint8_t>& bytes, uint32_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
// Overwrites four bytes in place, so tests apply it to a copy of a good chunk.
void ShipSetWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Collects the effects a ship instance attaches.
struct EffectLog
{
    // The list is static inside the function and lives for the whole run. A test that reads it has
    // to clear it first.
    static std::vector<std::string>& Names()
    {
        static std::vector<std::string> names;
        return names;
    }
    // The returned handle is the length of the list after adding, so the first effect gets 1 and
    // not 0.
    static int32_t Create(const char* name, const maMatrix4x4&, const maVector3D&)
    {
        Names().emplace_back(name);
        return int32_t(Names().size());
    }
};
// Only creation is hooked. The smoke test also calls Reset with effects attached while the other
// four entries are null, so resetting has to cope with that.
const gfxSwarmShipEffectHooks k_effectHooks = {&EffectLog::Create, nullptr, nullptr, nullptr, nullptr};
}  // namespace

TEST(SwarmActorShipProperties, DefaultsAndTheFirstOfTwoEqualHitLocationNames)
{
    gfxSwarmActorShipProperties record;
    EXPECT_EQ(record.NumLODs, 1) << "a record without NumLODs has one level";
    EXPECT_FALSE(record.Animated);
    // A ship record is an actor record: the swarm manager reads the interim ship fields from it.
    dbObjectType* type = gfxSwarmActorShipProperties::GetStaticObjectType();
    // The type is resolved here because this test has no fixture that resolves all types before
    // IsA walks the ancestry.
    type->Resolve();
    EXPECT_TRUE(type->IsA(gfxSwarmActorProperties::GetStaticObjectType()));
    // "Bridge" appears twice, with 100 and then 300. A search that kept the last match would
    // return 300 below.
    record.HitLocations.push_back(HitRecord("Bridge", 100.0f));
    record.HitLocations.push_back(HitRecord("Funnel", 70.0f));
    record.HitLocations.push_back(HitRecord("Bridge", 300.0f));
    ASSERT_NE(record.FindHitLocation("Bridge"), nullptr);
    EXPECT_EQ(record.FindHitLocation("Bridge")->InitialHealth, 100.0f);
    EXPECT_EQ(record.FindHitLocation("Funnel")->InitialHealth, 70.0f);
    EXPECT_EQ(record.FindHitLocation("bridge"), nullptr) << "names compare case-sensitively";
    EXPECT_EQ(record.FindHitLocation(nullptr), nullptr);
}

TEST(SwarmShipChunk, AWrittenChunkPassesAndBrokenBlocksOrImagesAreRefused)
{
    const std::vector<uint8_t> chunk = BuildShip(k_shipText);
    gfxShipChunkLayout layout;
    std::string error;
    ASSERT_TRUE(gfxShipChunk_Check(chunk.data(), chunk.size(), &layout, &error)) << error;
    for (int32_t l = 0; l < 4; ++l)
        EXPECT_NE(layout.models[l].size, 0u) << l;
    EXPECT_EQ(layout.texturePack.size, 0u);

    // Each case spoils one thing in an otherwise good chunk. The word is the byte offset of a
    // 32-bit header field, and the reason must match the error text exactly, which shows that the
    // intended check refused the chunk and not an earlier one.
    struct Case
    {
        const char* what;
        uint32_t word;
        uint32_t value;  // 0xFFFFFFFF: the word's target bytes are spoiled instead
        const char* reason;
    };
    const uint32_t size = uint32_t(chunk.size());
    const Case cases[] = {
        {"model past the end", 12, size, "a model lies outside the chunk"},
        {"model inside the header", 0, 8, "a model lies outside the chunk"},
        {"collision past the end", 92, size, "the collision data lies outside the chunk"},
        {"texture pack past the end", 100, 16, "the texture pack lies outside the chunk"},
        {"skeleton offset outside", 32, size + 64, "the skeleton image is unusable"},
        {"skeleton bytes spoiled", 32, 0xFFFFFFFF, "the skeleton image is unusable"},
        {"sixth animation spoiled", 80, 0xFFFFFFFF, "an animation image is unusable"},
    };
    for (const Case& c : cases)
    {
        // Starting from a fresh copy keeps the damage of one case out of the next.
        std::vector<uint8_t> bad = chunk;
        // Follows the offset stored in the header and overwrites the first sixteen bytes it leads
        // to. The header stays intact, so the range checks pass and the check of the image itself
        // has to fail.
        if (c.value == 0xFFFFFFFF)
            std::memset(bad.data() + ShipWord(bad, c.word), 0xEE, 16);
        else if (c.word == 100)
            ShipSetWord(bad, 96, size - 8), ShipSetWord(bad, 100, c.value);
        else
            ShipSetWord(bad, c.word, c.value);
        EXPECT_FALSE(gfxShipChunk_Check(bad.data(), bad.size(), &layout, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
    // The header includes the word at byte 100, so a buffer of exactly 100 bytes cannot hold it.
    // This has to be noticed before any header field is trusted.
    EXPECT_FALSE(gfxShipChunk_Check(chunk.data(), 100, &layout, &error));
    EXPECT_EQ(error, "the chunk is shorter than its header");
}

TEST(SwarmActorShip, ABadChunkIsAnErrorNamingItAndTheActorStaysEmpty)
{
    // Declared before the ship because the constructor already looks for the chunk and logs that
    // it is missing.
    twLogCapture log;
    std::vector<uint8_t> chunk = BuildShip(k_shipText);
    // The offset at byte 48 leads to an animation image. The hull models are untouched, yet the
    // whole chunk must be refused: a ship is not left with levels but without its animations.
    std::memset(chunk.data() + ShipWord(chunk, 48), 0xEE, 16);
    gfxSwarmActorShipProperties record;
    // The chunk path uses the folder in lower case but keeps the case of the ship's name, as the
    // expected messages show.
    gfxSwarmActorShip ship("Ships", "Destroyer", 2, &record);
    EXPECT_TRUE(ship.IsStreamDone()) << "no chunk in the file system: done at once";
    EXPECT_NE(log.Text().find("Unable to find Ship Chunk ships/Destroyer.ship.w32.chunk"), std::string::npos);
    EXPECT_FALSE(ship.InstallChunk(chunk.data(), chunk.size()));
    EXPECT_NE(log.Text().find("Ship chunk ships/Destroyer.ship.w32.chunk is unusable (an animation image is unusable)"),
              std::string::npos);
    EXPECT_EQ(ship.GetLevelCount(), 0);
    EXPECT_EQ(ship.GetCollisionPrototype(), nullptr);
    // Instances exist from construction on, before any chunk is installed, so their counts must be
    // readable and zero.
    EXPECT_EQ(ship.GetInstance(0)->GetTurretCount(), 0);
    EXPECT_EQ(ship.GetInstance(0)->GetLightCount(), 0);
    EXPECT_EQ(ship.GetAnimation(0), nullptr);

    // No properties record: built empty, with an error.
    gfxSwarmActorShip bare("Ships", "Cruiser", 1, nullptr);
    EXPECT_NE(log.Text().find("Ship Cruiser has no properties record"), std::string::npos);
    EXPECT_TRUE(bare.IsStreamDone());
    EXPECT_FALSE(bare.InstallChunk(chunk.data(), chunk.size()));
}

TEST(SwarmActorShip, NodeNamesMakeMountsPointsAndTheJointRoot)
{
    // Each group of expectations below follows from a node or locator name in k_shipText; renaming
    // a node there changes which list it ends up in.
    const std::vector<uint8_t> chunk = BuildShip(k_shipText);
    gfxSwarmActorShipProperties record;
    record.NumLODs = 6;
    gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    EXPECT_EQ(ship.GetLevelCount(), 4) << "NumLODs 6 builds four levels";
    const gfxSwarmShipLOD& level = *ship.GetLevel(0);
    // Expected nodes are looked up by name, so the expectations do not depend on the order in
    // which the description lists them.
    auto node = [&](const char* name) { return level.FindNodeByName(name); };
    ASSERT_EQ(level.turrets.size(), 2u);
    const gfxSwarmShipMount& first = level.turrets[0];
    EXPECT_EQ(first.locator, node("TurretLoc1"));
    EXPECT_EQ(first.damagedMesh, node("Turret1_D")) << "a Turret node with _D and no Barrel is the damaged mesh";
    // The suffix _D alone does not make a mesh the damaged one. TurretBarrel_D contains "Barrel"
    // and is therefore kept with the ordinary meshes, which are hidden when a turret is destroyed
    // and has a damaged mesh to show.
    EXPECT_EQ(first.meshes, (std::vector<uint16_t>{node("Turret1"), node("TurretBarrel_D")}));
    EXPECT_EQ(first.barrels, std::vector<uint16_t>{node("TurretBarrelLoc1")});
    // The second turret has no _D node. Code that swaps meshes must test for gfxSwarmLOD_NoNode
    // before using the index.
    EXPECT_EQ(level.turrets[1].damagedMesh, gfxSwarmLOD_NoNode);
    ASSERT_EQ(level.lights.size(), 1u);
    // For lights the name has to end in _D: L0_Light2_D is the damaged mesh, while L0_Light_D2
    // merely contains the letters and stays an ordinary one.
    EXPECT_EQ(level.lights[0].damagedMesh, node("L0_Light2_D"));
    EXPECT_EQ(level.lights[0].meshes, std::vector<uint16_t>{node("L0_Light_D2")});
    EXPECT_EQ(level.jointRootNode, node("joint_root"));
    EXPECT_FALSE(level.IsNodeVisible(node("Turret1_D"))) << "damaged meshes start hidden";
    EXPECT_FALSE(level.IsNodeVisible(node("L0_Light2_D")));
    EXPECT_TRUE(level.IsNodeVisible(node("Turret1")));
    // The locator numbers choose the list: 100 gives a weapon point, 400 an effect point of kind 0
    // and 401 one of kind 1.
    EXPECT_EQ(level.weaponPoints[0].size(), 1u);
    EXPECT_EQ(level.effectPoints[0].size(), 1u);
    EXPECT_EQ(level.effectPoints[1].size(), 1u);
    EXPECT_EQ(level.effectPoints[1][0].locator, 2) << "the node's third locator";
    EXPECT_TRUE(ship.GetLevel(1)->weaponPoints[0].empty()) << "points come from level 0 only";

    // Names, then the L0_/L1_ prefixes, then c-names with cL0_/cL1_.
    EXPECT_EQ(ship.FindNode("cFunnel", 0), node("cL0_Funnel"));
    // The plain name is not in the model, so the prefixed form is tried. For "cFunnel" the prefix
    // goes after the leading c, which gives cL0_Funnel.
    EXPECT_EQ(ship.FindNode("Hull", 0), node("L0_Hull"));
    // Node indices belong to one level, so the expected value is looked up in level 1 and not
    // through the lambda above, which searches level 0.
    EXPECT_EQ(ship.FindNode("Hull", 1), ship.GetLevel(1)->FindNodeByName("L1_Hull"));
    EXPECT_EQ(ship.FindNode("Mast", 0), gfxSwarmLOD_NoNode);

    // The instance reads counts and transforms from level 0.
    const gfxSwarmShipInstance& instance = *ship.GetInstance(0);
    EXPECT_EQ(instance.GetTurretCount(), 2);
    EXPECT_EQ(instance.GetLightCount(), 1);
    // Row 3 of a matrix holds the translation. Turret index 1 is TurretLoc2, placed at (0, 6, -20)
    // under a hull at the origin, so z is -20.
    EXPECT_FLOAT_EQ(instance.GetTurretTransform(1).m[3][2], -20.0f);
    // The weapon point is the locator at (0, 6, 10), and the effect point of kind 1 below is the
    // one at (0, 0, -40).
    EXPECT_FLOAT_EQ(instance.GetWeaponPointTransform(0, 0).m[3][1], 6.0f);
    EXPECT_FLOAT_EQ(instance.GetEffectPointTransform(1, 0).m[3][2], -40.0f);
    EXPECT_EQ(instance.GetEffectPointCount(0), 1);
    EXPECT_EQ(instance.GetEffectPointCount(1), 1);
    EXPECT_EQ(instance.GetEffectPointCount(2), 0) << "two kinds only";
    EXPECT_EQ(instance.GetEffectPointCount(-1), 0);
    const gfxSwarmShipInstance detached;
    EXPECT_EQ(detached.GetEffectPointCount(0), 0) << "an instance not attached has none";
    EXPECT_FLOAT_EQ(instance.GetNodeModelTransform(node("L0_Hull")).m[3][1], 0.0f) << "a root's own matrix";
}

TEST(SwarmActorShip, OverFortyTurretLocatorsKeepTheFirstFortyWithOneError)
{
    // Every turret gets its locator, a mesh and a barrel locator, because a turret lacking either
    // of the last two is a fatal error and would end the test before the limit is reached.
    std::string text = "level 0\nnode L0_Hull\n";
    for (int32_t t = 0; t < 41; ++t)
        text += "node TurretLoc" + std::to_string(t) + "\n  parent L0_Hull\nnode Turret" + std::to_string(t) +
                "\n  parent TurretLoc" + std::to_string(t) + "\nnode TurretBarrelLoc" + std::to_string(t) +
                "\n  parent TurretLoc" + std::to_string(t) + "\n";
    const std::vector<uint8_t> chunk = BuildShip(text.c_str());
    twLogCapture log;
    gfxSwarmActorShipProperties record;
    gfxSwarmActorShip ship("Ships", "Liner", 1, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    EXPECT_EQ(ship.GetInstance(0)->GetTurretCount(), 40);
    const std::string text2 = log.Text();
    size_t count = 0;
    // Counts the occurrences by searching again from one character past the last hit. The message
    // must appear once and give the full number found, 41, although 40 are kept.
    for (size_t at = text2.find("has 41 turret"); at != std::string::npos; at = text2.find("has 41 turret", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

// The two cases each leave out one required part: first the barrel locator, then the mesh.
TEST(SwarmActorShipDeathTest, TurretContentErrorsAreFatal)
{
    struct Case
    {
        const char* nodes;
        const char* message;
    };
    const Case cases[] = {
        {"node TurretLoc1\nnode Turret1\n", "Frigate has no barrel locators for one of it's turrets"},
        {"node TurretLoc1\nnode TurretBarrelLoc1\n", "Frigate has no turret mesh"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("level 0\n") + c.nodes;
        // The description builds without complaint, since the chunk format does not demand
        // complete turrets. The error arises when the ship sorts the nodes into mounts.
        const std::vector<uint8_t> chunk = BuildShip(text.c_str());
        gfxSwarmActorShipProperties record;
        gfxSwarmActorShip ship("Ships", "Frigate", 1, &record);
        // Installing happens in the child process only, so the ship in this process stays without
        // levels. The message is a regular expression, and the spelling must match the one in the
        // code.
        EXPECT_DEATH(ship.InstallChunk(chunk.data(), chunk.size()), c.message);
    }
}

TEST(SwarmActorShip, LevelChoiceByThresholdsNumLODsAndForcedLevels)
{
    float thresholds[3];
    gfxSwarmShip_LevelThresholds(40.0f, 1.0f, thresholds);
    // The thresholds are squared distances, so that choosing a level needs no square root. For 40
    // and 1 the first distance is 40 / tan(0.275), about 141.8, which squares to about 20,100.
    EXPECT_NEAR(thresholds[0], std::pow(40.0f / std::tan(0.275f), 2.0f), 1.0f);
    // The three limits must rise strictly, or one of the levels in between could never be chosen.
    EXPECT_LT(thresholds[0], thresholds[1]);
    EXPECT_LT(thresholds[1], thresholds[2]);
    struct Case
    {
        float distanceSquared;
        int32_t numLODs;
        int32_t forced;
        int32_t level;
    };
    // Passing a threshold means being strictly beyond it. The level is the number of thresholds
    // passed, held to numLODs - 1, so three passed thresholds with two levels give level 1. With
    // numLODs at 6 the result still ends at 3, since there are just three thresholds.
    const Case cases[] = {
        {thresholds[2] * 10.0f, 1, -1, 0},   // one level: always 0
        {thresholds[0] * 0.5f, 6, -1, 0},
        {thresholds[0], 6, -1, 0},           // equal does not pass
        {thresholds[0] * 1.01f, 6, -1, 1},
        {thresholds[1] * 1.01f, 6, -1, 2},
        {thresholds[2] * 1.01f, 6, -1, 3},
        {thresholds[2] * 1.01f, 2, -1, 1},   // at most NumLODs - 1
        {1.0f, 4, 2, 2},                     // a forced level wins at any distance
        {thresholds[2] * 9.0f, 4, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gfxSwarmShip_ChooseLevel(c.distanceSquared, thresholds, c.numLODs, c.forced), c.level)
            << c.distanceSquared << " " << c.numLODs << " " << c.forced;
}

TEST(SwarmActorShip, TurretHitLocationsFromTheCollisionDataOrTheBounds)
{
    gfxSwarmActorShipProperties record;
    // Only the second turret has a record. The first one, "Turret0", therefore shows the default
    // health of 50 further down.
    record.HitLocations.push_back(HitRecord("Turret1", 80.0f));
    record.HitLocations.push_back(HitRecord("Hull", 400.0f));
    record.CriticalHitLocations.push_back("Hull");
    record.CriticalHitLocations.push_back("Keel");  // unknown: skipped

    const std::vector<uint8_t> chunk = BuildShip(k_shipText, HullCollision());
    gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    cnCollisionModelPrototype* prototype = ship.GetCollisionPrototype();
    ASSERT_NE(prototype, nullptr);
    // The box from the collision data comes first and one location per turret is appended, which
    // makes 1 + 2. Turret i is thus location i + 1, and code that turns a hit into a turret relies
    // on that.
    ASSERT_EQ(prototype->GetHitLocationTemplateCount(), 3);
    const cnHitLocationTemplate* hull = prototype->GetHitLocationTemplate(0);
    EXPECT_STREQ(hull->LocationName.c_str(), "Hull");
    EXPECT_EQ(hull->MaxHealth, 400.0f);
    struct Turret
    {
        int32_t index;
        const char* name;
        float health;
    };
    // Location names count turrets from 0, while the nodes in the description count from 1. The
    // record "Turret1" therefore belongs to the turret at node TurretLoc2.
    for (const Turret& t : {Turret{1, "Turret0", 50.0f}, Turret{2, "Turret1", 80.0f}})
    {
        const cnHitLocationTemplate* hit = prototype->GetHitLocationTemplate(t.index);
        EXPECT_STREQ(hit->LocationName.c_str(), t.name);
        EXPECT_EQ(hit->GetTurretIndex(), t.index - 1);
        EXPECT_EQ(int32_t(hit->AKZTargetType), 5);
        EXPECT_EQ(hit->MaxHealth, t.health);
    }
    // Critical names are turned into location indices. "Hull" is location 0, and the unknown
    // "Keel" leaves no entry behind.
    EXPECT_EQ(ship.GetCriticalHitLocations(), std::vector<int32_t>{0});

    // The critical fraction follows the hull's health.
    cnCollisionModel model;
    model.Init(cnCollisionModel::Params(), prototype, maVector3D(0, 0, 0), maQuaternion_Identity);
    EXPECT_EQ(ship.GetCriticalHealthFraction(&model), 1.0f);
    // The fraction is the current health over the initial one: 100 of 400 gives 0.25.
    model.GetHitLocation(0)->SetHealth(100.0f, nullptr);
    EXPECT_FLOAT_EQ(ship.GetCriticalHealthFraction(&model), 0.25f);
    // Released while the ship that supplied the prototype still exists.
    model.Release();

    // No collision data: the bounds and the turret boxes; turret i is location i + 1.
    const std::vector<uint8_t> bare = BuildShip(k_shipText);
    gfxSwarmActorShipProperties plain;
    gfxSwarmActorShip other("Ships", "Destroyer", 1, &plain);
    ASSERT_TRUE(other.InstallChunk(bare.data(), bare.size()));
    cnCollisionModelPrototype* bounds = other.GetCollisionPrototype();
    ASSERT_NE(bounds, nullptr);
    // Without collision data the hull bounds take the place of location 0, so the turret numbering
    // is the same as for a ship with collision data.
    ASSERT_EQ(bounds->GetHitLocationTemplateCount(), 3);
    EXPECT_EQ(bounds->GetHitLocationTemplate(1)->GetTurretIndex(), 0);
    EXPECT_EQ(bounds->GetHitLocationTemplate(2)->GetTurretIndex(), 1);
    EXPECT_EQ(int32_t(bounds->GetHitLocationTemplate(2)->AKZTargetType), 5);
    // With no critical locations the answer is 1 even for a null model, so the model cannot be
    // needed in that case.
    EXPECT_EQ(other.GetCriticalHealthFraction(nullptr), 1.0f) << "no critical locations: 1";

    // A critical location whose initial health is 0 passes no threshold and counts as whole.
    gfxSwarmActorShipProperties empty;
    gfxSwarmActorShipHitLocationProperties unset = HitRecord("Hull", 0.0f);
    gfxSwarmActorNodeVisiblility step;
    // With an initial health of 0 the health ratio would be 0 / 0. A threshold of 0 is the easiest
    // one to pass, so the hull node staying visible shows that such a location is skipped
    // altogether.
    step.Threshold = 0.0f;
    step.TurnNodesOff.push_back("L0_Hull");
    unset.DamageThresholds.push_back(step);
    empty.HitLocations.push_back(unset);
    empty.CriticalHitLocations.push_back("Hull");
    gfxSwarmActorShip zero("Ships", "Destroyer", 1, &empty);
    ASSERT_TRUE(zero.InstallChunk(chunk.data(), chunk.size()));
    cnCollisionModel zeroModel;
    zeroModel.Init(cnCollisionModel::Params(), zero.GetCollisionPrototype(), maVector3D(0, 0, 0), maQuaternion_Identity);
    EXPECT_EQ(zero.GetCriticalHealthFraction(&zeroModel), 1.0f);
    gfxSwarmShipInstance& instance = *zero.GetInstance(0);
    instance.collisionModel = &zeroModel;
    gfxSwarmShipLOD& level = *zero.GetLevel(0);
    instance.ApplyNodeStates(level);
    EXPECT_TRUE(level.IsNodeVisible(level.FindNodeByName("L0_Hull")));
    // The instance keeps a plain pointer to a local model, so it is cleared before the model is
    // released.
    instance.collisionModel = nullptr;
    zeroModel.Release();
}

TEST(SwarmShipInstance, AnimationsLoopHandOverAndTheDyingOneShotEndsDrawing)
{
    gfxSwarmActorShipProperties record;
    // Without this flag the instances get no animation player and PlayAnimation has no effect, as
    // the end of this test shows.
    record.Animated = true;
    // The animation players' slerps read the arc-cosine table, which start-up fills in a run.
    maFastArcCos_Initialise();
    const std::vector<uint8_t> chunk = BuildShip(k_shipText);
    gfxSwarmActorShip ship("Ships", "Destroyer", 2, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    rgAnimation* loop = ship.GetAnimation(0);
    rgAnimation* dying = ship.GetAnimation(1);
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(dying, nullptr);
    EXPECT_EQ(ship.GetAnimation(2), nullptr) << "hit animations need UseHitAnimations";
    EXPECT_EQ(ship.GetAnimation(-1), nullptr);
    EXPECT_EQ(ship.GetAnimation(6), nullptr);
    EXPECT_FLOAT_EQ(loop->GetDuration(), 3.0f);

    gfxSwarmShipInstance& instance = *ship.GetInstance(0);
    instance.PlayAnimation(loop, true, nullptr, false);
    // The two steps add up to 3.1 s on an animation of 3.0 s, so the time wraps to 0.1. The
    // remainder is kept, or the loop would jerk at each turn.
    instance.Update(2.9f);
    instance.Update(0.2f);
    EXPECT_NEAR(instance.animationTime, 0.1f, 1e-5f) << "a looping animation goes on";
    EXPECT_EQ(instance.GetCurrentAnimation(), loop);

    instance.PlayAnimation(dying, false, loop, true);
    // The one-shot lasts 2.0 s and the step is 2.5 s. Unlike a loop, the handover drops the extra
    // 0.5 s: the queued animation starts at 0, runs looped, and the queue is empty afterwards.
    instance.Update(2.5f);
    EXPECT_EQ(instance.GetCurrentAnimation(), loop) << "the one-shot hands over to the queued one";
    EXPECT_EQ(instance.animationTime, 0.0f);
    EXPECT_TRUE(instance.looping);
    EXPECT_EQ(instance.nextAnimation, nullptr);

    // The dying one-shot without a queued animation stops the instance being drawn.
    ASSERT_EQ(ship.Allocate(), 0);
    instance.PlayAnimation(dying, false, nullptr, false);
    // Goes through the ship instead of the instance, because the ship keeps track of which slots
    // are in use. After 1.0 s of 2.0 s the slot is still taken; the next 1.5 s pass the end and
    // free it.
    ship.UpdateInstances(1.0f);
    EXPECT_TRUE(ship.IsInUse(0));
    ship.UpdateInstances(1.5f);
    EXPECT_TRUE(instance.IsAnimationFinished());
    EXPECT_FALSE(ship.IsInUse(0));

    // Without a player (a type that is not animated) nothing plays.
    gfxSwarmActorShipProperties still;
    gfxSwarmActorShip plain("Ships", "Destroyer", 1, &still);
    ASSERT_TRUE(plain.InstallChunk(chunk.data(), chunk.size()));
    // The animation comes from the other ship, since this one has none to offer. The call must be
    // ignored without a player instead of storing the pointer.
    plain.GetInstance(0)->PlayAnimation(loop, true, nullptr, false);
    EXPECT_EQ(plain.GetInstance(0)->GetCurrentAnimation(), nullptr);
    EXPECT_EQ(plain.GetAnimation(0), nullptr);
}

TEST(SwarmShipInstance, InstancesShareOnePoseAndEachWritesItsOwnTimeIntoTheLevelItDraws)
{
    gfxSwarmActorShipProperties record;
    record.Animated = true;
    // The animation players' slerps read the arc-cosine table, which start-up fills in a run.
    maFastArcCos_Initialise();
    const std::vector<uint8_t> chunk = BuildShip(k_shipText);
    gfxSwarmActorShip ship("Ships", "Destroyer", 2, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    ASSERT_NE(ship.GetPose(), nullptr);
    gfxSwarmShipInstance& first = *ship.GetInstance(0);
    gfxSwarmShipInstance& second = *ship.GetInstance(1);
    ASSERT_NE(first.animationPlayer, nullptr);
    ASSERT_NE(second.animationPlayer, nullptr);
    EXPECT_NE(first.animationPlayer, second.animationPlayer) << "each instance keeps its own play position";
    // Both players write into the same skeleton instance, so the pose holds whichever instance was
    // evaluated last. UpdateInstanceNodes therefore has to evaluate the instance's own time before
    // copying the pose into a level.
    EXPECT_EQ(first.animationPlayer->GetSkeletonInstance(), ship.GetPose());
    EXPECT_EQ(second.animationPlayer->GetSkeletonInstance(), ship.GetPose());

    // The idle animation rolls the root a quarter about z over its 3 s: half-way 45 degrees (the
    // actor fills the arc cosine table the slerp reads).
    rgAnimation* loop = ship.GetAnimation(0);
    first.PlayAnimation(loop, true, nullptr, false);
    second.PlayAnimation(loop, true, nullptr, false);
    // Only the first instance moves on, to half of 3 s. The second stays at 0, so any mixing of
    // the two would show in the matrices.
    first.Update(1.5f);
    gfxSwarmShipLOD& level = *ship.GetLevel(0);
    const uint16_t root = level.jointRootNode;
    ship.UpdateInstanceNodes(first);
    // A turn of 45 degrees about z puts 0.7071, its cosine and sine, into the upper left entries,
    // while m[2][2] stays 1. Absolute values are compared, so the direction of the turn is not
    // fixed here.
    EXPECT_NEAR(std::fabs(level.nodeMatrices[root].m[0][0]), 0.70710678f, 1e-3f);
    EXPECT_NEAR(std::fabs(level.nodeMatrices[root].m[0][1]), 0.70710678f, 1e-3f);
    EXPECT_NEAR(level.nodeMatrices[root].m[2][2], 1.0f, 1e-4f) << "about the forward axis";
    EXPECT_NEAR(std::fabs(first.rootTransform.m[0][0]), 0.70710678f, 1e-3f) << "the root composed up the hierarchy";

    // The second instance, at the start, writes its own pose over the shared level; the first
    // keeps the root transform it was drawn with.
    ship.UpdateInstanceNodes(second);
    EXPECT_NEAR(level.nodeMatrices[root].m[0][0], 1.0f, 1e-4f);
    EXPECT_NEAR(second.rootTransform.m[0][0], 1.0f, 1e-4f);
    // rootTransform is stored per instance and outlives the shared matrices, which by now hold the
    // pose of the second instance.
    EXPECT_NEAR(std::fabs(first.rootTransform.m[0][0]), 0.70710678f, 1e-3f);
    // No time has passed for the first instance, yet its turn comes back. Its pose is worked out
    // anew from its own play position and not read from what the level last held.
    ship.UpdateInstanceNodes(first);
    EXPECT_NEAR(std::fabs(level.nodeMatrices[root].m[0][0]), 0.70710678f, 1e-3f) << "shared, not mixed";

    // Without an animation playing nothing of the pose is written.
    second.PlayAnimation(nullptr, true, nullptr, false);
    ship.UpdateInstanceNodes(second);
    EXPECT_NEAR(std::fabs(level.nodeMatrices[root].m[0][0]), 0.70710678f, 1e-3f);

    // A type that is not animated has no pose and its instances no player.
    gfxSwarmActorShipProperties still;
    gfxSwarmActorShip plain("Ships", "Destroyer", 1, &still);
    ASSERT_TRUE(plain.InstallChunk(chunk.data(), chunk.size()));
    EXPECT_EQ(plain.GetPose(), nullptr);
    EXPECT_EQ(plain.GetInstance(0)->animationPlayer, nullptr);
}

TEST(SwarmActorShip, TheLoadOutsTurretsAreInitialisedAndTheDyingEffectLookedUpOnce)
{
    gfxSwarmActorShipProperties record;
    // The capitalised fields hold degrees as entered in the record and the lower-case ones radians
    // for use at run time: 90 becomes half of pi and 180 becomes pi. The ship's constructor does
    // the conversion, with no chunk needed.
    aiTurretProperties turret;
    turret.LeftBound = 90.0f;
    turret.MaxYawRate = 180.0f;
    record.Turrets.Turrets.push_back(turret);
    record.DyingEffectName = "ship_sinking";
    gfxSwarmActorShip ship("Ships", "NoSuchShip", 1, &record);
    // The ship hands out the address of the load-out inside the caller's record and converts it
    // there, so the record has to outlive the ship.
    ASSERT_EQ(ship.GetTurretLoadout(), &record.Turrets);
    EXPECT_NEAR(record.Turrets.Turrets[0].leftBound, 1.5707963f, 1e-6f) << "the weapon code reads radians";
    EXPECT_NEAR(record.Turrets.Turrets[0].yawRate, 3.1415927f, 1e-6f);
    EXPECT_EQ(ship.DyingEffectName, "ship_sinking");
    EXPECT_EQ(ship.GetDyingEffect(), nullptr) << "no effect library in this run";

    gfxSwarmActorShip empty("Ships", "NoSuchShip", 1, nullptr);
    EXPECT_EQ(empty.GetTurretLoadout(), nullptr);
    EXPECT_EQ(empty.GetDyingEffect(), nullptr);
}

TEST(SwarmShipInstance, ActiveInstancesTakeTheJobsTransformAndTurnsAsPitchYaw)
{
    gfxSwarmActorShipProperties record;
    gfxSwarmActorShip ship("Ships", "Destroyer", 2, &record);
    // Only slot 0 is taken. Both slots are then filled with states, so that the unused one proves
    // it is skipped and not just empty.
    ASSERT_EQ(ship.Allocate(), 0);
    for (int32_t i = 0; i < 2; ++i)
    {
        gfxSwarmInstanceTransform& state = *ship.GetTransform(i);
        maMatrix4x4_SetAxis(&state.matrix, 3, maVector3D(10.0f + float(i), 0.0f, -5.0f), 1.0f);
        // The incoming states store yaw first and pitch second, while the instance stores pitch
        // first. The copy has to swap each pair, for turrets and searchlights alike.
        state.turretAngles[0][0] = 0.5f;  // yaw
        state.turretAngles[0][1] = -0.25f;
        // The last turret the incoming state has room for, which catches a copy loop that ends one
        // short.
        state.turretAngles[gfxSwarmInstance_MaxTurrets - 1][0] = 1.5f;
        state.searchlightAngles[1][0] = 0.75f;
        state.searchlightAngles[1][1] = 0.125f;
    }
    ship.TakeEntityStates();
    const gfxSwarmShipInstance& active = *ship.GetInstance(0);
    EXPECT_EQ(active.transform.m[3][0], 10.0f);
    EXPECT_EQ(active.transform.m[3][2], -5.0f);
    EXPECT_EQ(active.turretAngles[0][0], -0.25f) << "pitch first";
    EXPECT_EQ(active.turretAngles[0][1], 0.5f);
    EXPECT_EQ(active.turretAngles[gfxSwarmInstance_MaxTurrets - 1][1], 1.5f);
    // The instance has room for more turrets than the incoming state. Copying by the size of the
    // instance's array would read past the end of the source.
    EXPECT_EQ(active.turretAngles[gfxSwarmInstance_MaxTurrets][1], 0.0f) << "beyond the jobs' turrets: untouched";
    EXPECT_EQ(active.lightAngles[1][0], 0.125f);
    EXPECT_EQ(active.lightAngles[1][1], 0.75f);
    const gfxSwarmShipInstance& idle = *ship.GetInstance(1);
    EXPECT_EQ(idle.transform.m[3][0], 0.0f) << "an instance not in use keeps its state";
    EXPECT_EQ(idle.turretAngles[0][1], 0.0f);
}

TEST(SwarmShipInstance, DamageThresholdsAndDestroyedTurretsSetNodeVisibility)
{
    gfxSwarmActorShipProperties record;
    gfxSwarmActorShipHitLocationProperties hull = HitRecord("Hull", 100.0f);
    gfxSwarmActorNodeVisiblility light;
    // Thresholds are fractions of health lost. With 50 of 100 left the damage is 0.5, which passes
    // 0.25 and not 0.75, so only the first set of changes applies.
    light.Threshold = 0.25f;
    light.TurnNodesOn.push_back("Wreck");
    light.TurnNodesOff.push_back("cL0_Funnel");
    light.TurnNodesOff.push_back("NoSuchNode");
    gfxSwarmActorNodeVisiblility heavy;
    heavy.Threshold = 0.75f;
    heavy.TurnNodesOff.push_back("L0_Hull");
    hull.DamageThresholds.push_back(light);
    hull.DamageThresholds.push_back(heavy);
    record.HitLocations.push_back(hull);
    record.HitLocations.push_back(HitRecord("Bridge", 10.0f));  // no such location
    const std::vector<uint8_t> chunk = BuildShip(k_shipText, HullCollision());
    gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    gfxSwarmShipLOD& level = *ship.GetLevel(0);
    // The "Bridge" record names a location the collision data lacks, so it gets no damage table
    // and one entry remains for the two records.
    ASSERT_EQ(level.hitLocationDamage.size(), 1u);
    EXPECT_EQ(level.hitLocationDamage[0].thresholds[0].hide.size(), 1u) << "unknown node names are dropped";

    cnCollisionModel model;
    model.Init(cnCollisionModel::Params(), ship.GetCollisionPrototype(), maVector3D(0, 0, 0), maQuaternion_Identity);
    gfxSwarmShipInstance& instance = *ship.GetInstance(0);
    instance.collisionModel = &model;
    const uint16_t wreck = level.FindNodeByName("Wreck");
    const uint16_t funnel = level.FindNodeByName("cL0_Funnel");
    const uint16_t hullNode = level.FindNodeByName("L0_Hull");
    instance.ApplyNodeStates(level);
    // Wreck has flags 0 in the description and starts hidden, which makes its later appearance the
    // work of the threshold.
    EXPECT_FALSE(level.IsNodeVisible(wreck)) << "no damage: nothing changes";
    model.GetHitLocation(0)->SetHealth(50.0f, nullptr);
    instance.ApplyNodeStates(level);
    EXPECT_TRUE(level.IsNodeVisible(wreck));
    EXPECT_FALSE(level.IsNodeVisible(funnel));
    EXPECT_TRUE(level.IsNodeVisible(hullNode)) << "damage 0.5 passes 0.25 only";
    // The level keeps two copies of the visibility flags, and a change of node state has to reach
    // both.
    EXPECT_EQ(level.nodeFlags, level.nodeFlags2);

    // A destroyed turret with a damaged mesh swaps; one without keeps its meshes.
    instance.turretDestroyed[0] = 1;
    instance.turretDestroyed[1] = 1;
    instance.ApplyNodeStates(level);
    EXPECT_FALSE(level.IsNodeVisible(level.FindNodeByName("Turret1")));
    EXPECT_TRUE(level.IsNodeVisible(level.FindNodeByName("Turret1_D")));
    EXPECT_TRUE(level.IsNodeVisible(level.FindNodeByName("Turret2")));
    // The swap can be undone: the visibility follows the byte on each call, so the shared level
    // can serve an instance whose turret is intact after one whose turret is gone.
    instance.turretDestroyed[0] = 0;
    instance.ApplyNodeStates(level);
    EXPECT_TRUE(level.IsNodeVisible(level.FindNodeByName("Turret1")));
    EXPECT_FALSE(level.IsNodeVisible(level.FindNodeByName("Turret1_D")));

    // Turret turns: the locator by yaw about y, the barrel by pitch about x.
    instance.turretAngles[0][0] = 0.5f;
    instance.turretAngles[0][1] = 1.5707964f;
    instance.ApplyNodeStates(level);
    const maMatrix4x4& locator = level.nodeMatrices[level.FindNodeByName("TurretLoc1")];
    // A yaw of a quarter turn about y gives -sin(yaw), which is -1, in m[0][2]. Only the rotation
    // part is replaced; the locator keeps its place on the deck.
    EXPECT_NEAR(locator.m[0][2], -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(locator.m[3][2], 20.0f) << "the translation stays";
    // The barrel takes the pitch alone, with sin(0.5), about 0.479, in m[1][2]. Its yaw comes from
    // the locator above it in the hierarchy.
    EXPECT_NEAR(level.nodeMatrices[level.FindNodeByName("TurretBarrelLoc1")].m[1][2], std::sin(0.5f), 1e-5f);
    instance.collisionModel = nullptr;
    model.Release();
}

TEST(SwarmShipInstance, DestroyedTurretsSmokeOnceBySizeUpToSixteenEffects)
{
    // The hooks are global and stay set until replaced, so they are taken out again at the end.
    // Otherwise ships in later tests would add to this log.
    gfxSwarmShip_SetEffectHooks(&k_effectHooks);
    EffectLog::Names().clear();
    gfxSwarmActorShipProperties record;
    const std::vector<uint8_t> chunk = BuildShip(k_shipText);
    gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    gfxSwarmShipInstance& instance = *ship.GetInstance(0);
    // Turret 0 measures 3 x 2 x 2 (volume 12): medium smoke; volume 8 or less: small.
    instance.SetTurretDestroyed(0, true);
    // The second call finds the turret already destroyed and attaches nothing, so repeated reports
    // of the same state do not pile up smoke.
    instance.SetTurretDestroyed(0, true);
    EXPECT_EQ(EffectLog::Names(), std::vector<std::string>{"deadstatesmokemedium"}) << "once per turret";
    instance.SetTurretDestroyed(0, false);
    EXPECT_EQ(EffectLog::Names().size(), 1u) << "clearing attaches nothing";
    gfxSwarmShipLOD& level = *ship.GetLevel(0);
    struct Size
    {
        float x, y, z;
        const char* effect;
    };
    // The volumes are 6, 8 and 12. The middle one sits on the limit and still counts as small.
    for (const Size& s : {Size{3, 2, 1, "deadstatesmokesmall"}, Size{4, 2, 1, "deadstatesmokesmall"},
                          Size{3, 2, 2, "deadstatesmokemedium"}})
    {
        // Replaces the box of the second turret's first mesh, from which the size is taken at the
        // moment of destruction, so no new chunk is needed for each size.
        level.nodeBoxes[level.turrets[1].meshes[0]] = {{-s.x / 2, 0.0f, -s.z / 2}, {s.x / 2, s.y, s.z / 2}};
        // Reset also clears the destroyed state. Without it the second and third size would count
        // as repeats and attach nothing.
        instance.Reset();
        EffectLog::Names().clear();
        instance.SetTurretDestroyed(1, true);
        EXPECT_EQ(EffectLog::Names(), std::vector<std::string>{s.effect}) << s.x * s.y * s.z;
    }
    // Sixteen effects attached: a newly destroyed turret gets none, its byte is set all the same.
    instance.Reset();
    // Fills all the effect slots an instance has. The state of the turret must not depend on a
    // free slot, since its meshes are swapped by that byte.
    for (int32_t e = 0; e < 16; ++e)
        EXPECT_TRUE(instance.AddEffect("fire", maVector3D(0, 0, 0)));
    EffectLog::Names().clear();
    instance.SetTurretDestroyed(0, true);
    EXPECT_TRUE(EffectLog::Names().empty());
    EXPECT_EQ(instance.turretDestroyed[0], 1);
    EXPECT_EQ(instance.GetEffectCount(), 16);
    gfxSwarmShip_SetEffectHooks(nullptr);
    // With the hooks gone adding an effect fails, although the slots were full as well at this
    // point.
    EXPECT_FALSE(instance.AddEffect("fire", maVector3D(0, 0, 0))) << "no effect manager";
}

// The game's destroyer, built from its text description and collision prototype as the data build
// makes it: four levels, two turrets with damaged meshes, a searchlight, smokestack and wake points,
// the animated root and the hull as the critical hit location.
TEST(SwarmActorShip, TheDemoDestroyerBuildsFromItsDescription)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    // Stops here when the variable is unset, because building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::string(root) + "/data/swarms/ships/Destroyer.ship.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The collision data is the single hull box built in this file, so the hull is location 0 and
    // the two turrets are locations 1 and 2.
    const std::vector<uint8_t> chunk = BuildShip(text.str().c_str(), HullCollision());
    gfxSwarmActorShipProperties record;
    record.NumLODs = 4;
    record.Animated = true;
    // The animation players' slerps read the arc-cosine table, which start-up fills in a run.
    maFastArcCos_Initialise();
    record.HitLocations.push_back(HitRecord("Turret1", 60.0f));
    record.CriticalHitLocations.push_back("Hull");
    gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    EXPECT_EQ(ship.GetLevelCount(), 4);
    const gfxSwarmShipInstance& instance = *ship.GetInstance(0);
    EXPECT_EQ(instance.GetTurretCount(), 2);
    EXPECT_EQ(instance.GetLightCount(), 1);
    const gfxSwarmShipLOD& level = *ship.GetLevel(0);
    EXPECT_EQ(level.effectPoints[0].size(), 2u);
    EXPECT_EQ(level.effectPoints[1].size(), 1u);
    EXPECT_EQ(level.weaponPoints[0].size(), 1u);
    // These positions come from the description file. Moving the wake point or the second turret
    // there means changing the numbers here.
    EXPECT_FLOAT_EQ(instance.GetEffectPointTransform(1, 0).m[3][2], -52.0f);
    EXPECT_FLOAT_EQ(instance.GetTurretTransform(1).m[3][2], -36.0f);
    EXPECT_NE(level.turrets[0].damagedMesh, gfxSwarmLOD_NoNode);
    EXPECT_NE(ship.GetAnimation(1), nullptr);
    // Location 2 is the second turret, named "Turret1", which takes its health of 60 from the
    // record instead of the default.
    EXPECT_EQ(ship.GetCollisionPrototype()->GetHitLocationTemplate(2)->MaxHealth, 60.0f);
    EXPECT_EQ(ship.GetCriticalHitLocations(), std::vector<int32_t>{0});
    // The lower levels are checked for a model of their own, since the mounts and points above all
    // come from level 0.
    for (int32_t l = 1; l < 4; ++l)
        EXPECT_NE(ship.GetLevel(l)->model, nullptr) << l;
}

TEST(SwarmActorShip, TheCerberusMissionStreamsTheHighResolutionChunk)
{
    twLogCapture log;
    gfxSwarmActorShipProperties record;
    {
        // The ship is built and gone again before a game state exists, so choosing the path has to
        // allow for a missing one.
        gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
        EXPECT_EQ(ship.GetChunkPath(), "ships/Destroyer.ship.w32.chunk") << "no game state: the normal chunk";
    }
    meGameState::CreateInstance();
    struct Case
    {
        const char* mission;
        const char* path;
    };
    // The mission name is compared with regard to case: with a capital C the ship takes the normal
    // chunk.
    for (const Case& c : {Case{"72_4_cerberus", "ships/Destroyer_hires.ship.w32.chunk"},
                          Case{"72_4_Cerberus", "ships/Destroyer.ship.w32.chunk"},
                          Case{"demo_dogfight", "ships/Destroyer.ship.w32.chunk"}})
    {
        // Set before the ship is built, because the constructor picks the path and starts looking
        // for the chunk at once.
        meGameState::GetInstance()->SetCurrentMission(c.mission);
        gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
        EXPECT_EQ(ship.GetChunkPath(), c.path) << c.mission;
    }
    // Removed again so that later tests find no game state and get the normal chunk.
    meGameState::DestroyInstance();
    // Shows that the high-resolution path was really asked for in the file system and not merely
    // reported by GetChunkPath.
    EXPECT_NE(log.Text().find("Unable to find Ship Chunk ships/Destroyer_hires.ship.w32.chunk"), std::string::npos);
}
