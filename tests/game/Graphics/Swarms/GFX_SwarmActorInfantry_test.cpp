// Infantry actor loading from the data build's little-people wad (text sources of
// data/wads/littlepeople): skeleton, levels of detail with their gun and helmet nodes, the
// animation sets' files and the parachutes; the store takes the LOD count, switches, texture
// variants and animation lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Character/RG_SkeletonInstance.h"
#include "Character/RG_SkeletonPrototype.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Scene/Swarms/GFX_SwarmActorLittlePersonProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Interpolation/RG_Animation.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "Maths/MA_Scalar.h"
#include "PM_Model.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ShaderSymbols.h"
#include "RG_TestImages.h"
#include "SW_Ship.h"
#include "TW_TestSupport.h"

namespace
{
// Each test starts with the wad open and ends with it closed. The bytes live in a member rather
// than in a local of SetUp, so they stay in place until TearDown has closed the wad and withdrawn
// its name.
class GfxSwarmActorInfantryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The animations' interpolation (the game starts it with the game object).
        maFastArcCos_Initialise();
        // Stream types and the shader symbol table come first, so they are ready before a test
        // builds or loads a model.
        pmModelStream_RegisterTypes();
        pmShaderSymbols_Startup(256);
        // A failed ASSERT here leaves SetUp, and googletest then skips the test body but still
        // runs TearDown.
        std::ifstream file(twBinaryDir() + "/data/wads/littlepeople.wad.w32", std::ios::binary);
        ASSERT_TRUE(file) << "the data build makes wads/littlepeople.wad.w32";
        m_wad.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        fiMemoryFile_Register("wads/littlepeople.wad.w32", m_wad.data(), uint32_t(m_wad.size()));
        // The file is registered under its full name but opened without ".wad.w32"; a result of 0
        // counts as a failed open.
        ASSERT_GT(fiOpenWad("wads/littlepeople", false), 0u);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the wad is closed while its memory file is still registered, and
        // the name goes while m_wad still holds the bytes.
        fiCloseWad();
        fiMemoryFile_Unregister("wads/littlepeople.wad.w32");
        pmShaderSymbols_Shutdown();
    }

    // Holds the log lines of the load; tests fetch them with Take() to find failed reads that do
    // not stop the loading.
    twLogCapture m_log;
    rgTestFiles m_files;
    std::vector<char> m_wad;
};
}  // namespace

TEST_F(GfxSwarmActorInfantryTest, TheSoldierLoadsItsLevelsSetsAndParachutes)
{
    gfxSwarmActorLittlePersonProperties record;
    // Two switch distances against the default of four levels: the number of models and the number
    // of thresholds are independent, and the checks below hold the store to both.
    record.LodThresholds.push_back(0.2f);
    record.LodThresholds.push_back(0.05f);
    // Three kinds of name: an exact match, one that differs in case and one that no model has. The
    // order matters, because helmetNodes keeps one entry per name at the same index, with 0xFFFF
    // for a name that was not found.
    record.HelmetNodes.push_back(crString("helmet_2"));
    record.HelmetNodes.push_back(crString("HELMET_1"));
    record.HelmetNodes.push_back(crString("beret"));
    // The store is declared outside the inner block, so it outlives the models that write their
    // levels and durations into it.
    gfxSwarmInfantryStore store("Soldier", 8);
    {
        gfxSwarmInfantryModels soldier("", "Soldier", &record, store);
        ASSERT_NE(soldier.GetRig(), nullptr);
        ASSERT_NE(soldier.GetRig()->m_skeleton, nullptr);
        // The same joint 13 must come back below as the weapon point's bone, which ties the
        // model's hand node to this skeleton.
        EXPECT_EQ(soldier.GetRig()->m_skeleton->FindJoint("hand_R"), 13);

        // Fatal on purpose: the loop below indexes four levels.
        ASSERT_EQ(soldier.GetLodCount(), 4) << "NumLODs 4 loads four models even with two switches";
        EXPECT_EQ(store.GetLodCount(), 4);
        EXPECT_EQ(store.lodThresholds, (std::vector<float>{0.2f, 0.05f}));
        for (int32_t lod = 0; lod < 4; ++lod)
        {
            const gfxSwarmInfantryLOD& level = soldier.GetLod(lod);
            SCOPED_TRACE(lod);
            ASSERT_NE(level.model, nullptr);
            EXPECT_EQ(level.number, lod);
            // 0xFFFF stands for "no such node", so this has to stop the test before the value is
            // used as an index into nodeNames.
            ASSERT_NE(level.gunNode, 0xFFFF);
            EXPECT_EQ(level.nodeNames[level.gunNode], "gun");
            ASSERT_EQ(level.helmetNodes.size(), 3u);
            EXPECT_EQ(level.helmetNodes[2], 0xFFFF) << "a name no model has";
            if (lod < 3)
            {
                ASSERT_NE(level.helmetNodes[0], 0xFFFF);
                ASSERT_NE(level.helmetNodes[1], 0xFFFF);
                EXPECT_EQ(level.nodeNames[level.helmetNodes[0]], "helmet_2");
                EXPECT_EQ(level.nodeNames[level.helmetNodes[1]], "helmet_1") << "node names are matched without case";
            }
            else
                EXPECT_EQ(level.helmetNodes[0], 0xFFFF) << "the last level has no helmets";
            // The muzzle's data item sits on the right hand's node at every level.
            ASSERT_LT(level.weaponPoint.node, level.nodeNames.size());
            EXPECT_EQ(level.nodeNames[level.weaponPoint.node], "hand_R");
            EXPECT_EQ(level.weaponPoint.item, 0);
            EXPECT_EQ(level.weaponPoint.bone, 13);
            // No variant names in the record still gives a count of 1, for the textures the model
            // brings itself.
            EXPECT_EQ(level.textureVariantCount, 1);
        }
        // The farthest level has fewer nodes than the nearest; the missing helmets alone already
        // make a difference.
        EXPECT_GT(soldier.GetLod(0).GetNodeCount(), soldier.GetLod(3).GetNodeCount());

        // Stops one short of the count because the last set, 14, is "none", which has no animation
        // file and is checked separately below.
        for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount - 1; ++set)
        {
            SCOPED_TRACE(gfxSwarmInfantry_GetAnimationDescription(set)->name);
            ASSERT_NE(soldier.GetAnimation(set), nullptr);
            // Loading copies the file's length into the store's set; a length of 0 would leave the
            // set's phases standing still.
            EXPECT_FLOAT_EQ(store.GetAnimationSet(set).duration, soldier.GetAnimation(set)->GetDuration());
            EXPECT_GT(store.GetAnimationSet(set).duration, 0.0f);
        }
        EXPECT_EQ(soldier.GetAnimation(14), nullptr) << "\"none\" is the bind pose";
        EXPECT_FLOAT_EQ(store.GetAnimationSet(0).duration, 1.0f);
        EXPECT_FLOAT_EQ(store.GetAnimationSet(2).duration, 0.6f);
        for (int32_t i = 0; i < gfxSwarmInfantryModels::ParachuteCount; ++i)
            EXPECT_NE(soldier.GetParachute(i), nullptr) << i;
        for (const std::string& line : m_log.Take())
            EXPECT_EQ(line.find("Failed to read"), std::string::npos) << line;
    }
    // Checked after the inner block, when the models are destroyed: an animation whose reference
    // was not given back would still be counted in the cache.
    EXPECT_EQ(rgAnimation::GetCacheSize(), 0u) << "every animation released with the actor";
}

TEST_F(GfxSwarmActorInfantryTest, VariantsBeyondTheTexturesClampToTheLast)
{
    gfxSwarmActorLittlePersonProperties record;
    record.NumLODs = 1;
    // Two names make three variants: entry 0 for the model's own textures, then grey as 1 and
    // olive as 2.
    record.TextureVariantNames.push_back(crString("soldier_grey"));
    record.TextureVariantNames.push_back(crString("soldier_olive"));
    gfxSwarmInfantryStore store("Soldier", 2);
    gfxSwarmInfantryModels soldier("", "Soldier", &record, store);
    ASSERT_EQ(soldier.GetTextures().size(), 3u);
    EXPECT_EQ(soldier.GetTextures()[0], nullptr) << "entry 0: the model's own textures";
    EXPECT_EQ(soldier.GetLod(0).textureVariantCount, 3);
    // An empty threshold list does not stop the level count from being taken over from NumLODs.
    EXPECT_TRUE(store.lodThresholds.empty());
    EXPECT_EQ(store.GetLodCount(), 1);
    gfxSwarmInfantryInstance* soldierRecord = store.GetInstance(store.Allocate());
    ASSERT_NE(soldierRecord, nullptr);
    // Asks for variant 9 where 0 to 2 exist, so the soldier ends up with 2. The last argument, -1,
    // means no helmet.
    soldierRecord->Attach(store, 0, 9, -1);
    EXPECT_EQ(soldierRecord->variant, 2);
    // Every variant has its own list in the phases: a soldier of variant 2 links and counts.
    soldierRecord->SetBehaviourPhase(3, 1);
    // Behaviours and animation sets are numbered differently: behaviour 3 is linked into set 4
    // here, while the phase number, 1, carries over unchanged.
    EXPECT_EQ(store.GetAnimationSet(4).phases[1].CountMembers(), 1);
    // Unlinks the soldier from his phase's list while the store and the models both still exist.
    soldierRecord->Detach();
}

TEST_F(GfxSwarmActorInfantryTest, AMissingAnimationLeavesItsSetStillAndIsReported)
{
    // Prefix "no_" names files the wad lacks but the skeleton: made available under that name.
    gfxSwarmActorLittlePersonProperties record;
    record.NumLODs = 2;
    gfxSwarmInfantryStore store("Ghost", 1);
    // A missing skeleton raises the fatal error tested in AMissingSkeletonIsFatal, so the
    // soldier's real one is lent to this actor to let loading get as far as the animations and
    // models.
    std::ifstream file(twBinaryDir() + "/data/stage/littlepeople/Soldier.rgs.w32", std::ios::binary);
    ASSERT_TRUE(file);
    std::vector<char> skeleton((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    fiMemoryFile_Register("ghost.rgs.w32", skeleton.data(), uint32_t(skeleton.size()));
    {
        gfxSwarmInfantryModels ghost("", "Ghost", &record, store);
        EXPECT_EQ(ghost.GetAnimation(0), nullptr);
        EXPECT_FLOAT_EQ(store.GetAnimationSet(0).duration, 0.0f) << "no animation: the phases stand still";
        // The level entries follow NumLODs, not the files found: both exist, with a null model and
        // no gun node, so callers have to test the model before they use a level.
        ASSERT_EQ(ghost.GetLodCount(), 2);
        EXPECT_EQ(ghost.GetLod(0).model, nullptr);
        EXPECT_EQ(ghost.GetLod(0).gunNode, 0xFFFF);
        EXPECT_NE(ghost.GetParachute(0), nullptr) << "the parachutes are shared by every actor";
    }
    // Withdrawn after the actor is gone and before the skeleton vector is freed at the end of the
    // test.
    fiMemoryFile_Unregister("ghost.rgs.w32");
    // Adds 1 for a log line that holds the text and 0 otherwise. The total has to be one report
    // per set except "none", which has no file to miss.
    int32_t reported = 0;
    for (const std::string& line : m_log.Take())
        reported += line.find("Failed to read animation Ghost_") != std::string::npos;
    EXPECT_EQ(reported, gfxSwarmInfantry_AnimationSetCount - 1);
}

TEST_F(GfxSwarmActorInfantryTest, AMissingSkeletonIsFatal)
{
    std::vector<std::string> fatals;
    // Replaces the fatal handler, so that loading carries on after the error and the message can
    // be compared. The lambda captures nothing, as a plain function pointer is needed, and reaches
    // the list through the user pointer.
    crDebug_SetFatalErrorHandler(
        [](const char* format, va_list args, void* user) {
            // Longer messages are cut to 255 characters plus the terminator, which is ample for
            // the one expected here.
            char text[256];
            std::vsnprintf(text, sizeof(text), format, args);
            static_cast<std::vector<std::string>*>(user)->push_back(text);
        },
        &fatals);
    gfxSwarmInfantryStore store("Nobody", 1);
    {
        // A null record is accepted. The rig object itself still exists afterwards and just has no
        // skeleton.
        gfxSwarmInfantryModels nobody("", "Nobody", nullptr, store);
        EXPECT_EQ(nobody.GetRig()->m_skeleton, nullptr);
    }
    // The handler holds a pointer to the local list, so it must be taken out before the test
    // returns; a later fatal error would otherwise write to a dead vector.
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    // Compares the whole list, so a second fatal error during the same load would fail the test
    // too.
    EXPECT_EQ(fatals, (std::vector<std::string>{"Failed to read skeleton Nobody.rgs.w32\n"}));
}

TEST_F(GfxSwarmActorInfantryTest, GunAndHelmetBitsFollowTheSetsGunModeAndTheSoldier)
{
    gfxSwarmActorLittlePersonProperties record;
    // Here index 0 is helmet_1 and index 1 is helmet_2; the soldier's helmet number is an index
    // into this list.
    record.HelmetNodes.push_back(crString("helmet_1"));
    record.HelmetNodes.push_back(crString("helmet_2"));
    gfxSwarmInfantryStore store("Soldier", 2);
    gfxSwarmInfantryModels soldier("", "Soldier", &record, store);
    gfxSwarmInfantryInstance& man = *store.GetInstance(store.Allocate());
    struct Case
    {
        int32_t gunMode;
        bool armed;
        bool helmetShown;
        int32_t helmet;
        int32_t lod;
        // The expected bits; the fields before them are the input.
        bool gun, helmet1, helmet2;
    };
    // Gun mode 0 hides the gun even from an armed soldier, 1 shows it even on an unarmed one and 2
    // follows the armed flag. A helmet needs both its flag and an index in the list: the fourth
    // case shows index 1, so helmet_2 alone, while -1 shows none. Index 5 is past the end and is
    // used at level 3, which has no helmet nodes, so that case checks the gun bit.
    const Case cases[] = {
        {0, true, false, 0, 0, false, false, false},  {1, false, false, 0, 0, true, false, false},
        {2, false, true, 0, 1, false, true, false},   {2, true, true, 1, 2, true, false, true},
        {1, true, true, -1, 0, true, false, false},   {2, true, true, 5, 3, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "gun mode " << c.gunMode << " armed " << c.armed << " helmet " << c.helmet
                                        << " lod " << c.lod);
        man.Attach(store, c.lod, 0, c.helmet);
        // Assigned whole rather than or-ed in, so no flag from the previous case carries over.
        man.renderFlags = (c.armed ? gfxSwarmInfantryFlag_Armed : 0u) | (c.helmetShown ? gfxSwarmInfantryFlag_Helmet : 0u);
        pmModelStream* flags = soldier.ApplyNodeFlags(man, c.gunMode);
        const gfxSwarmInfantryLOD& lod = soldier.GetLod(c.lod);
        // The result is the level's own stream, not one per soldier. The first two cases both use
        // level 0 and overwrite the same stream, so the bits are valid for the soldier applied
        // last.
        ASSERT_EQ(flags, lod.soldierFlags);
        ASSERT_NE(flags, nullptr);
        // Bit 0 of a node's flags is the one that the gun and helmet choices set or clear.
        const auto bit = [flags](uint16_t node) { return (*pmNodeFlagsStream_GetFlags(flags, node) & 1u) != 0; };
        EXPECT_EQ(bit(lod.gunNode), c.gun);
        if (lod.helmetNodes[0] != 0xFFFF)
        {
            EXPECT_EQ(bit(lod.helmetNodes[0]), c.helmet1);
            EXPECT_EQ(bit(lod.helmetNodes[1]), c.helmet2);
        }
        // The model's own flags are left alone.
        const pmModelStream* own = pmModel_GetStreamOfType(lod.model, pmModelStreamType_NodeFlags);
        // The gun bit must still be 1 in the model even after a case that hides the gun, since
        // other soldiers share that model.
        EXPECT_EQ(*pmNodeFlagsStream_GetFlags(own, lod.gunNode) & 1u, 1u);
    }
    man.lod = -1;
    EXPECT_EQ(soldier.ApplyNodeFlags(man, 1), nullptr) << "no LOD: nothing to write";
}

TEST_F(GfxSwarmActorInfantryTest, TheWeaponPointFollowsTheSoldierAndLodMinusOneReadsLodZero)
{
    gfxSwarmInfantryStore store("Soldier", 2);
    gfxSwarmInfantryModels soldier("", "Soldier", nullptr, store);
    // The models enter themselves in the store as its poser while they are constructed.
    EXPECT_EQ(store.GetPoser(), &soldier);
    gfxSwarmInfantryInstance& man = *store.GetInstance(store.Allocate());
    man.Attach(store, 0, 0, -1);
    man.SetBehaviourPhase(0, 1);
    // Rows hold the images of the axes and row 3 the position, so a point is multiplied from the
    // left as a row vector.
    man.matrix.m[0][0] = man.matrix.m[2][2] = 0.0f;  // turned a quarter: x to -z, z to x
    man.matrix.m[0][2] = -1.0f;
    man.matrix.m[2][0] = 1.0f;
    man.matrix.m[3][0] = 12.0f;
    man.matrix.m[3][2] = -4.0f;
    // The phase still has its bind pose: the data's muzzle at the rifle's tip (-0.23, 0.67,
    // 0.95) in the soldier's frame, turned and moved with him, at every LOD and without one
    // (no thresholds: LOD -1 reads LOD 0).
    for (int32_t lod : {0, 3, -1})
    {
        man.lod = lod;
        maMatrix4x4 point;
        man.GetWeaponPointTransform(&point);
        SCOPED_TRACE(lod);
        // Traced for the muzzle (-0.23, 0.67, 0.95): x becomes 0.95 * 1 + 12 = 12.95, y stays
        // 0.67, and z becomes -0.23 * -1 - 4 = -3.77.
        EXPECT_NEAR(point.m[3][0], 12.0f + 0.95f, 1e-4f);
        EXPECT_NEAR(point.m[3][1], 0.67f, 1e-4f);
        EXPECT_NEAR(point.m[3][2], -4.0f + 0.23f, 1e-4f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(point.m[r][c], man.matrix.m[r][c], 1e-5f) << "the item keeps the soldier's axes " << r << "," << c;
    }
}

// A model without node-data items keeps the empty weapon point: the root joint's, the soldier's
// own matrix.
TEST_F(GfxSwarmActorInfantryTest, AModelWithoutNodeDataKeepsTheEmptyWeaponPoint)
{
    swShip description;
    std::string error;
    // Both nodes hang on joints other than the root, 1 and 13, and neither has a locator. A weapon
    // point with bone 0 can therefore not have been taken from a node's joint.
    ASSERT_TRUE(swShip_Parse(R"(level 0
material cloth
  shader RG_Skinned
node body
  parent -
  flags 1
  joints 1
  bone 0
  box -0.2 0.9 -0.1 0.2 1.4 0.1
  mesh box
  use cloth
node hand_R
  parent body
  flags 1
  joints 13
  bone 0
  box -0.28 0.6 -0.05 -0.2 0.7 0.05
  mesh box
  use cloth
)",
                             &description, &error))
        << error;
    std::vector<uint8_t> model;
    ASSERT_TRUE(swShip_BuildModel(description.levels[0], description.locators[0], &model, &error)) << error;
    std::string skeleton = twReadFile(twBinaryDir() + "/data/stage/littlepeople/Soldier.rgs.w32");
    ASSERT_FALSE(skeleton.empty());
    // Model files are looked up as actor name, underscore and level number, the skeleton as the
    // plain actor name. NumLODs is 1 below because just level 0 is provided.
    fiMemoryFile_Register("Bare_0.msf.w32", model.data(), uint32_t(model.size()));
    fiMemoryFile_Register("Bare.rgs.w32", skeleton.data(), uint32_t(skeleton.size()));
    {
        gfxSwarmActorLittlePersonProperties record;
        record.NumLODs = 1;
        gfxSwarmInfantryStore store("Bare", 1);
        gfxSwarmInfantryModels bare("", "Bare", &record, store);
        const gfxSwarmInfantryLOD& lod = bare.GetLod(0);
        ASSERT_NE(lod.model, nullptr);
        EXPECT_EQ(lod.weaponPoint.node, 0);
        EXPECT_EQ(lod.weaponPoint.item, 0);
        EXPECT_EQ(lod.weaponPoint.bone, 0);
        gfxSwarmInfantryInstance& man = *store.GetInstance(store.Allocate());
        man.Attach(store, 0, 0, -1);
        man.SetBehaviourPhase(0, 0);
        man.matrix.m[3][0] = 7.0f;
        man.matrix.m[3][2] = -3.0f;
        maMatrix4x4 point;
        man.GetWeaponPointTransform(&point);
        // All sixteen elements are compared, the position as well as the axes: the empty point
        // adds no offset to the soldier's matrix.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(point.m[r][c], man.matrix.m[r][c], 1e-5f) << r << "," << c;
    }
    fiMemoryFile_Unregister("Bare_0.msf.w32");
    fiMemoryFile_Unregister("Bare.rgs.w32");
}

// Each LOD reads its own model's point; a soldier without a LOD (no thresholds: -1) reads LOD 0's.
TEST_F(GfxSwarmActorInfantryTest, EachLodReadsItsOwnWeaponPointAndLodMinusOneReadsLodZeros)
{
    std::string skeleton = twReadFile(twBinaryDir() + "/data/stage/littlepeople/Soldier.rgs.w32");
    ASSERT_FALSE(skeleton.empty());
    fiMemoryFile_Register("Split.rgs.w32", skeleton.data(), uint32_t(skeleton.size()));
    // The root joint's node carries the point, ahead by 1 at LOD 0 and by 2 at LOD 1.
    std::vector<uint8_t> models[2];
    for (int32_t lod = 0; lod < 2; ++lod)
    {
        swShip description;
        std::string error;
        // The locator's last number is lod + 1, so the two models differ in how far ahead their
        // point lies: (0, 1, 1) at level 0 and (0, 1, 2) at level 1.
        const std::string text = "level 0\nmaterial cloth\n  shader RG_Skinned\nnode root\n  parent -\n  flags 1\n"
                                 "  joints 0\n  bone 0\n  box -0.2 0 -0.1 0.2 1.4 0.1\n  mesh box\n  use cloth\n"
                                 "  locator 300 0 1 " +
                                 std::to_string(lod + 1) + "\n";
        ASSERT_TRUE(swShip_Parse(text, &description, &error)) << error;
        ASSERT_TRUE(swShip_BuildModel(description.levels[0], description.locators[0], &models[lod], &error)) << error;
        // The model bytes stay in the outer array, so they outlast both this loop's locals and the
        // actor that loads them.
        const std::string name = "Split_" + std::to_string(lod) + ".msf.w32";
        fiMemoryFile_Register(name.c_str(), models[lod].data(), uint32_t(models[lod].size()));
    }
    {
        gfxSwarmActorLittlePersonProperties record;
        record.NumLODs = 2;
        gfxSwarmInfantryStore store("Split", 1);
        gfxSwarmInfantryModels split("", "Split", &record, store);
        gfxSwarmInfantryInstance& man = *store.GetInstance(store.Allocate());
        man.Attach(store, 0, 0, -1);
        man.SetBehaviourPhase(11, 0);
        man.matrix.m[3][0] = 5.0f;
        const struct
        {
            int32_t lod;
            // The expected z. The soldier is moved by 5 along x and not turned, so the point at
            // level 1 is (5, 1, 2), and -1 has to give level 0's (5, 1, 1).
            float ahead;
        } cases[] = {{0, 1.0f}, {1, 2.0f}, {-1, 1.0f}};
        for (const auto& c : cases)
        {
            man.lod = c.lod;
            maMatrix4x4 point;
            man.GetWeaponPointTransform(&point);
            EXPECT_NEAR(point.m[3][0], 5.0f, 1e-5f) << c.lod;
            EXPECT_NEAR(point.m[3][1], 1.0f, 1e-5f) << c.lod;
            EXPECT_NEAR(point.m[3][2], c.ahead, 1e-5f) << c.lod;
        }
    }
    for (const char* name : {"Split.rgs.w32", "Split_0.msf.w32", "Split_1.msf.w32"})
        fiMemoryFile_Unregister(name);
}

TEST_F(GfxSwarmActorInfantryTest, PhasesPoseTheirAnimationAtTheirTimeAndFixedPosesAtOnce)
{
    gfxSwarmActorLittlePersonProperties record;
    record.LodThresholds.push_back(0.01f);
    gfxSwarmInfantryStore store("Soldier", 2);
    {
        gfxSwarmInfantryModels soldier("", "Soldier", &record, store);
        const int32_t arm = soldier.GetRig()->m_skeleton->FindJoint("arm_L");
        ASSERT_GE(arm, 0);
        // Returns a copy of the matrix, so a pose taken before an update can be compared with the
        // one after it.
        const auto armAt = [&](int32_t set, int32_t phase) {
            return soldier.GetPhaseDraw(set, phase).joints[size_t(arm)];
        };
        // Every phase starts in a pose; "none" is the bind pose, "parachute" its fixed pose.
        for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
            for (size_t phase = 0; phase < store.GetAnimationSet(set).phases.size(); ++phase)
            {
                const gfxSwarmInfantryPhaseDraw& draw = soldier.GetPhaseDraw(set, int32_t(phase));
                EXPECT_EQ(draw.joints.size(), 20u);
                // One renderer for each of the four levels loaded by default, although the record
                // has a single threshold.
                EXPECT_EQ(draw.renderers.size(), 4u);
                // Set 14 has no animation to sample, so its phases go without a player and keep
                // the bind pose.
                EXPECT_EQ(draw.player != nullptr, set != 14) << set;
            }
        const maMatrix4x4 bind = armAt(14, 0);

        gfxSwarmInfantryInstance& man = *store.GetInstance(store.Allocate());
        man.Attach(store, 0, 0, -1);
        man.renderFlags |= gfxSwarmInfantryFlag_Drawn;
        man.SetBehaviourPhase(0, 0);
        // At 0.25 s of the walk the left arm swings 20 degrees: posed on the update, not before.
        store.GetAnimationSet(0).phases[0].time = 0.125f;
        // Phase 1 gets the same time as phase 0 but no soldier, so any difference after the update
        // comes from who is linked to the phase.
        store.GetAnimationSet(0).phases[1].time = 0.125f;
        gfxSwarmInfantryView view;
        // Advances phase 0 from 0.125 to 0.25 s and poses it, because its one soldier carries the
        // drawn flag.
        store.Update(0.125f, view);
        const maMatrix4x4 swung = armAt(0, 0);
        // A turn of 20 degrees about x changes this element by about sin 20 = 0.34 from an
        // unturned arm, well beyond the limit of 0.2.
        EXPECT_GT(std::fabs(swung.m[1][2] - bind.m[1][2]), 0.2f) << "the arm turned about x";
        const maMatrix4x4 unseen = armAt(0, 1);
        EXPECT_EQ(std::memcmp(&unseen, &bind, sizeof(bind)), 0) << "a phase nobody sees stays as it was";
        // Half a second later the swing is back to the middle.
        store.Update(0.25f, view);
        // The phase now stands at 0.25 + 0.25 = 0.5 s, the middle of the 1.0 s walk.
        EXPECT_NEAR(armAt(0, 0).m[1][2], bind.m[1][2], 1e-3f);
        // A hidden soldier's phase advances but is not posed.
        man.renderFlags &= ~gfxSwarmInfantryFlag_Drawn;
        const maMatrix4x4 held = armAt(0, 0);
        store.Update(0.25f, view);
        const maMatrix4x4 after = armAt(0, 0);
        // Compared bit by bit: a skipped pose must leave the matrix untouched, not merely close to
        // its old value.
        EXPECT_EQ(std::memcmp(&after, &held, sizeof(held)), 0);
        man.Detach();
    }
    // The store outlives the models here, so they have to withdraw themselves as its poser or it
    // would keep a dangling pointer.
    EXPECT_EQ(store.GetPoser(), nullptr) << "the files leave the store with their end";
}

TEST_F(GfxSwarmActorInfantryTest, AWeaponPointOnTheHandSwingsWithItsPhasesArm)
{
    // One LOD: a body and a right hand (the soldier's skeleton's joint 13) with the muzzle's
    // node-data item; the skeleton and the walk from the data build under the actor's names.
    swShip description;
    std::string error;
    ASSERT_TRUE(swShip_Parse(R"(level 0
material cloth
  shader RG_Skinned
node body
  parent -
  flags 1
  joints 1
  bone 0
  box -0.2 0.9 -0.1 0.2 1.4 0.1
  mesh box
  use cloth
node hand_R
  parent body
  flags 1
  joints 13
  bone 0
  box -0.28 0.6 -0.05 -0.2 0.7 0.05
  mesh box
  use cloth
  locator 100 -0.23 0.67 0.95
)",
                             &description, &error))
        << error;
    std::vector<uint8_t> model;
    ASSERT_TRUE(swShip_BuildModel(description.levels[0], description.locators[0], &model, &error)) << error;
    std::string skeleton = twReadFile(twBinaryDir() + "/data/stage/littlepeople/Soldier.rgs.w32");
    std::string walk = twReadFile(twBinaryDir() + "/data/stage/littlepeople/Soldier_walk.rga.w32");
    ASSERT_FALSE(skeleton.empty());
    ASSERT_FALSE(walk.empty());
    fiMemoryFile_Register("Armed_0.msf.w32", model.data(), uint32_t(model.size()));
    fiMemoryFile_Register("Armed.rgs.w32", skeleton.data(), uint32_t(skeleton.size()));
    // Animations are looked up as actor name, underscore and set name. The walk, set 0, is the one
    // this test plays, so it is the one registered; a set without a file does not stop the load.
    fiMemoryFile_Register("Armed_walk.rga.w32", walk.data(), uint32_t(walk.size()));
    {
        gfxSwarmActorLittlePersonProperties record;
        record.NumLODs = 1;
        record.LodThresholds.push_back(0.01f);
        gfxSwarmInfantryStore store("Armed", 1);
        gfxSwarmInfantryModels armed("", "Armed", &record, store);
        const gfxSwarmInfantryLOD& lod = armed.GetLod(0);
        ASSERT_NE(lod.model, nullptr);
        EXPECT_EQ(lod.nodeNames[lod.weaponPoint.node], "hand_R");
        EXPECT_EQ(lod.weaponPoint.item, 0);
        EXPECT_EQ(lod.weaponPoint.bone, 13);

        gfxSwarmInfantryInstance& man = *store.GetInstance(store.Allocate());
        man.Attach(store, 0, 0, -1);
        // Without the drawn flag the update would advance the phase but leave its pose, and the
        // muzzle would not follow the arm.
        man.renderFlags |= gfxSwarmInfantryFlag_Drawn;
        man.matrix.m[0][0] = man.matrix.m[2][2] = 0.0f;  // turned a quarter: x to -z, z to x
        man.matrix.m[0][2] = -1.0f;
        man.matrix.m[2][0] = 1.0f;
        man.matrix.m[3][0] = 40.0f;
        man.matrix.m[3][2] = 2.0f;
        man.SetBehaviourPhase(0, 0);
        // A reference, so the loop can set the time directly and the lambda below reads the time
        // the update has moved it to.
        gfxSwarmInfantryAnimationPhase& phase = store.GetAnimationSet(0).phases[0];

        // The muzzle where an independent pose of the walk at the phase's time puts the hand.
        rgSkeletonInstance* pose = armed.GetRig()->m_skeleton->CreateInstance();
        // A separate skeleton instance and player, so the expected position does not depend on the
        // pose the phase itself holds.
        rgAnimationPlayer player(pose, armed.GetAnimation(0));
        // Must run after the update, as it samples at the phase's current time. The locator's
        // position goes through the posed matrix of joint 13 into the soldier's frame, then
        // through his own matrix into the world.
        const auto expected = [&] {
            player.SetTime(phase.time);
            player.Sample();
            pose->ComputeMatrices(*player.GetPose());
            maVector3D inModel, inWorld;
            maMatrix4x4_TransformPoint(&inModel, pose->GetModelMatrix(13), maVector3D(-0.23f, 0.67f, 0.95f));
            maMatrix4x4_TransformPoint(&inWorld, man.matrix, inModel);
            return inWorld;
        };
        const auto muzzle = [&](int32_t lodIndex) {
            // Changes the soldier's level as a side effect; the matrix is then read for that
            // level, with -1 falling back to level 0.
            man.lod = lodIndex;
            maMatrix4x4 point;
            man.GetWeaponPointTransform(&point);
            return maVector3D(point.m[3][0], point.m[3][1], point.m[3][2]);
        };
        gfxSwarmInfantryView view;
        std::vector<maVector3D> seen;
        // The update adds 0.125, so the poses compared are those at 0.25 s, with the arm swung
        // out, and at 0.5 s, with it back in the middle.
        for (float time : {0.125f, 0.375f})
        {
            phase.time = time;
            store.Update(0.125f, view);
            SCOPED_TRACE(phase.time);
            const maVector3D want = expected();
            for (int32_t lodIndex : {0, -1})
            {
                const maVector3D got = muzzle(lodIndex);
                EXPECT_NEAR(got.x, want.x, 1e-4f) << "lod " << lodIndex;
                EXPECT_NEAR(got.y, want.y, 1e-4f) << "lod " << lodIndex;
                EXPECT_NEAR(got.z, want.z, 1e-4f) << "lod " << lodIndex;
            }
            // Kept for the comparison after the loop; the call also puts the soldier back on level
            // 0 after the -1 round.
            seen.push_back(muzzle(0));
        }
        // Guards against a muzzle that agrees with the expected point just because neither of them
        // moves.
        EXPECT_GT(maVector3D::Length(seen[0].x - seen[1].x, seen[0].y - seen[1].y, seen[0].z - seen[1].z), 0.1f) << "the arm swings the muzzle";
        // The instance was created by this test, so it is returned to its skeleton while the
        // actor's rig still exists.
        armed.GetRig()->m_skeleton->DestroyInstance(pose);
        man.Detach();
    }
    // The names are withdrawn after the actor has gone and while the buffers behind them are still
    // alive.
    fiMemoryFile_Unregister("Armed_0.msf.w32");
    fiMemoryFile_Unregister("Armed.rgs.w32");
    fiMemoryFile_Unregister("Armed_walk.rga.w32");
}
