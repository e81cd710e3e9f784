// A plane's levels of detail from its low chunk: firepoint lists by locator kind, animated
// parts, wing-tip glass, gunners paired with turrets, the level test and the level choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "Collision/CN_CollisionModelPrototype.h"
#include "GFX_SwarmPlaneTestChunk.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "PM_Model.h"
#include "SW_Plane.h"
#include "TW_TestSupport.h"

using namespace planetest;

namespace
{
// The five levels of a test plane; the chunk bytes live as long as the levels.
struct PlaneLevels
{
    // Failures here use EXPECT because ASSERT returns from the function, which gtest does not
    // allow in a constructor. A chunk that fails to open is therefore reported, and the loop still
    // runs.
    explicit PlaneLevels(const swLowChunk& plane) : bytes(swLowChunk_Write(plane))
    {
        std::string error;
        EXPECT_TRUE(chunk.Open(bytes.data(), bytes.size(), &error)) << error;
        for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
            lods[l].InstallTables(chunk, l);
    }
    std::vector<uint8_t> bytes;
    // Declared after the bytes it is opened on, so it is destroyed before them; the levels, filled
    // from the chunk, go first of all.
    gfxSwarmPlaneLowChunk chunk;
    gfxSwarmPlaneLOD lods[gfxSwarmPlaneLOD_Count];
};
}  // namespace

TEST(SwarmPlaneLOD, FirepointsAreListedByKindAndOddKindsLogged)
{
    // Declared before the plane so that messages logged while its tables are installed are counted
    // too.
    LogCollector log;
    PlaneLevels plane(MakePlane());
    const gfxSwarmPlaneLOD& lod = plane.lods[0];
    ASSERT_EQ(lod.GetFirepoints(0).size(), 2u);
    EXPECT_EQ(lod.GetFirepoints(0)[1].node, RWing);
    // List 5 is always the origin alone.
    ASSERT_EQ(lod.GetFirepoints(5).size(), 1u);
    EXPECT_EQ(lod.GetFirepoints(5)[0].node, 0);
    EXPECT_EQ(lod.GetFirepoints(8).size(), 1u);
    EXPECT_EQ(lod.GetPilotCount(), 1);
    EXPECT_EQ(lod.GetGunnerCount(), 2);
    // 104 and 401 are ignored silently; 999 is logged once.
    EXPECT_EQ(log.Count("Unhandled firepoint type 999"), 1);
    // The text without a number matches every unhandled kind, so a count of 1 shows that 999 is
    // the only kind reported, and that five installed levels together report it once.
    EXPECT_EQ(log.Count("Unhandled firepoint type"), 1);
    const maMatrix4x4 gun = lod.GetFirepointTransform(0, 0);
    // Row 3 of the matrix holds the translation, so m[3][0] is x, m[3][1] is y and m[3][2] is z
    // throughout these tests.
    EXPECT_EQ(gun.m[3][0], -3.0f);
    const maMatrix4x4 pilot = lod.GetFirepointTransform(gfxSwarmPlaneLOD_PilotList, 0);
    EXPECT_EQ(pilot.m[3][1], 1.0f);
    // Caches: guns yes, tires (effect kind 1, list 9) no; out of range is identity.
    EXPECT_NE(lod.GetCachedTransform(0, 1), nullptr);
    // A null cache entry does not mean a missing firepoint: the same list and index still give a
    // transform on the next line, with its y at -1.
    EXPECT_EQ(lod.GetCachedTransform(9, 0), nullptr);
    EXPECT_EQ(lod.GetFirepointTransform(9, 0).m[3][1], -1.0f);
    // List 0 has two entries, so index 2 is the first one past the end. The zero translation is
    // the identity's, just as m[0][0] of 1 is for list -1.
    EXPECT_EQ(lod.GetFirepointTransform(0, 2).m[3][0], 0.0f);
    EXPECT_EQ(lod.GetFirepointTransform(-1, 0).m[0][0], 1.0f);

    struct KindCase
    {
        uint32_t kind;
        // -1 stands for a kind that is skipped without a message, and -2 for a kind that belongs
        // to no list.
        int32_t list;
    };
    // Ranges are tested at their ends and one past them: 201 and 217 both go to list 2 while 218
    // goes nowhere, and 300 and 305 go to list 4 while 306 does not. List 5 is missing from the
    // table because no kind here leads to it.
    for (const KindCase& c : {KindCase{100, 0}, KindCase{101, 1}, KindCase{102, 2}, KindCase{201, 2}, KindCase{217, 2},
                              KindCase{218, -2}, KindCase{103, 3}, KindCase{300, 4}, KindCase{305, 4},
                              KindCase{306, -2}, KindCase{105, 6}, KindCase{106, 7}, KindCase{500, 8},
                              KindCase{501, 9}, KindCase{400, 10}, KindCase{502, 11}, KindCase{503, 12},
                              KindCase{504, 13}, KindCase{600, 14}, KindCase{601, 15}, KindCase{700, 16},
                              KindCase{104, -1}, KindCase{401, -1}, KindCase{0, -2}})
        EXPECT_EQ(gfxSwarmPlaneLOD_ListOfKind(c.kind), c.list) << c.kind;
}

TEST(SwarmPlaneLOD, NamedNodesGlassPartsAndTurrets)
{
    PlaneLevels plane(MakePlane());
    for (int32_t level : {0, 1})
    {
        const gfxSwarmPlaneLOD& lod = plane.lods[level];
        // No "Rudder": "Rudder1" and "Rudder2" fill parts 0 and 1, about Y.
        EXPECT_EQ(lod.GetAnimatedPart(0).node, Rudder1) << level;
        EXPECT_EQ(lod.GetAnimatedPart(1).node, Rudder2) << level;
        EXPECT_EQ(lod.GetAnimatedPart(0).axis[1], 1.0f);
        EXPECT_EQ(lod.GetAnimatedPart(1).largestAngle, 40.0f);
        EXPECT_EQ(lod.GetAnimatedPart(2).node, -1);
        // Two wing-tip glasses are recorded with their parents; the third is glass only.
        EXPECT_EQ(lod.GetWingTipGlassCount(), 2);
        EXPECT_EQ(lod.GetWingTipGlass(LWing), LWingTipGlass);
        EXPECT_EQ(lod.GetWingTipGlass(RWing), RWingTipGlass);
        // A parent without wing-tip glass and the "no node" index 0xFFFF both answer 0xFFFF, so a
        // caller can pass on a failed node lookup without testing it first.
        EXPECT_EQ(lod.GetWingTipGlass(Body), 0xFFFF);
        EXPECT_EQ(lod.GetWingTipGlass(0xFFFF), 0xFFFF);
        EXPECT_TRUE(lod.IsGlassNode(ThirdWingTipGlass));
        EXPECT_TRUE(lod.IsGlassNode(Canopy));
        EXPECT_FALSE(lod.IsGlassNode(LWing));
    }
    // Levels 2 to 4 have no animated parts even with names.
    std::vector<std::string> names = plane.lods[0].nodeNames;
    // The names are a copy, so level 0 keeps its own. Overwriting the second character turns the
    // prefix "L0_" into "L2_", the one that belongs to the level receiving the names.
    for (std::string& name : names)
        name[1] = '2';
    plane.lods[2].SetNodeNames(names);
    EXPECT_EQ(plane.lods[2].GetAnimatedPart(0).node, -1);
    // Finding both glasses proves that the new names were taken in, so the missing animated part
    // above comes from the level number and not from names that failed to match.
    EXPECT_EQ(plane.lods[2].GetWingTipGlassCount(), 2);

    // Names: with prefixes, and 'c' names with the prefix after the 'c'.
    const gfxSwarmPlaneLOD& lod = plane.lods[0];
    EXPECT_EQ(lod.FindNodeByName("Turret"), Turret);
    // A lookup accepts a name with or without the level prefix; both forms lead to the same node.
    EXPECT_EQ(lod.FindNodeByName("L0_Gear"), Gear);
    EXPECT_EQ(lod.FindNodeByName("Nothing"), 0xFFFF);
    std::vector<std::string> level2 = names;
    // The prefix follows the leading "c", and the lookup drops only the prefix: "cL2_Armour" is
    // found as "cArmour".
    level2[Armour] = "cL2_Armour";
    plane.lods[2].SetNodeNames(level2);
    EXPECT_EQ(plane.lods[2].FindNodeByName("cArmour"), Armour);

    // Gunner 0 sits 2.5 from the turret: no turret; gunner 1 sits 0.5 from it.
    EXPECT_EQ(lod.GetTurretCount(), 1);
    // The pairing is read from both sides and has to agree: gunner 1 names turret 0 and turret 0
    // names gunner 1. An unpaired gunner and an index past the end, such as gunner 2 or turret 1,
    // both give -1.
    EXPECT_EQ(lod.GetGunnerTurret(0), -1);
    EXPECT_EQ(lod.GetGunnerTurret(1), 0);
    EXPECT_EQ(lod.GetTurretGunner(0), 1);
    EXPECT_EQ(lod.GetGunnerTurret(2), -1);
    EXPECT_EQ(lod.GetTurretGunner(1), -1);
    // The node comes first and the root of the subtree second; swapping them asks the opposite
    // question, as the next line shows.
    EXPECT_TRUE(lod.IsInSubtree(Blade, Engine));
    EXPECT_FALSE(lod.IsInSubtree(Engine, Blade));
    EXPECT_TRUE(lod.IsNodeFlagSet(Engine, gfxSwarmPlaneNodeFlag_SpreadsToBlades));
    // NodeCount is one past the last node, and such an index reads as a flag that is not set.
    EXPECT_FALSE(lod.IsNodeFlagSet(NodeCount, gfxSwarmPlaneNodeFlag_SpreadsToBlades));
}

TEST(SwarmPlaneLOD, LevelTestUsesTheAngleOfEachLevel)
{
    PlaneLevels plane(MakePlane());
    const float fov = 1.0f;
    const float factors[4] = {32.0f, 10.0f, 3.0f, 1.5f};
    for (int32_t level = 0; level < 4; ++level)
    {
        // A smaller factor means a smaller angle and so a longer range. With a field of view of 1
        // and a scale of 2, factor 32 gives 10 / tan(0.178), about 55.7, and factor 1.5 gives
        // about 1200.
        const float range = 5.0f * 2.0f / std::tan(factors[level] / 180.0f * fov);
        // The level test takes a squared distance. One part in a thousand on either side of the
        // squared range pins the limit to about 0.05 percent in distance, while leaving room for
        // float rounding.
        EXPECT_TRUE(plane.lods[level].IsWithinRange(range * range * 0.999f, fov, 2.0f)) << level;
        EXPECT_FALSE(plane.lods[level].IsWithinRange(range * range * 1.001f, fov, 2.0f)) << level;
    }
    // Level 4 is the last one and has no far limit, so some level always accepts the plane,
    // however distant.
    EXPECT_TRUE(plane.lods[4].IsWithinRange(1e30f, fov, 1.0f));
}

TEST(SwarmPlaneLOD, LevelChoice)
{
    const float fov = 1.0f;
    // The same range formula at a scale of 1: about 27.8, 89.9, 300 and 600 for the factors 32,
    // 10, 3 and 1.5. The distances below are placed around these limits, so a change to a factor
    // moves them along with it.
    auto range = [&](float factor) { return 5.0f / std::tan(factor / 180.0f * fov); };
    const float near = 1.0f;  // inside level 0
    const float level2 = range(10.0f) * 1.1f;   // beyond levels 0 and 1
    const float level3 = range(3.0f) * 1.01f;   // beyond level 2
    // About 594, just inside level 3's limit of 600, where the fade is nearly finished. The next
    // distance, about 900, lies outside every level but the last.
    const float level3Far = range(1.5f) * 0.99f;
    const float beyond = range(1.5f) * 1.5f;

    swLowChunk plain = MakePlane();
    swLowChunk paired = MakePlane();
    // This flag is the only difference between the two planes. Set on level 1, it makes levels 0
    // and 1 a pair and levels 2 and 3 another, as the pairing cases below expect.
    paired.levels[1].wingTip = true;
    PlaneLevels plainLevels(plain);
    PlaneLevels pairedLevels(paired);
    const bool allModels[5] = {true, true, true, true, true};
    // Only level 0's model is missing. The cases that use this table expect level 2 and not level
    // 1, although level 1 has a model.
    const bool noLevel0[5] = {false, true, true, true, true};

    struct Case
    {
        const char* what;
        bool pairedPlane;
        const bool* models;
        float distance;
        // The plane's place among those drawn, counted from 0. It can coarsen the level even at a
        // tiny distance, so both distance and rank must allow a fine level before it is chosen.
        int32_t rank;
        // The neutral values are 0 for start, -1 for forced, 5 for override and -1 for cap. With
        // these, distance, rank, models and pairing decide alone.
        int32_t start, forced, override, cap;
        // True stands for a damaged plane. It matters only to a paired plane, where it selects the
        // even level of the pair.
        bool changed;
        int32_t level;
    };
    // Several cases set two rules against each other. "forced 4" also carries override 0, and the
    // forced level wins. "cap 2 paired" would give 3 by pairing alone, as "paired intact 2" shows,
    // and the cap holds it at 2. "paired damaged 1" has rank 2, which asks for level 1, and damage
    // turns that into 0. In the last case damage keeps level 0, whose model is missing, so level 2
    // is drawn.
    const Case cases[] = {
        // Three planes at one small distance: ranks 0, 1, 2.
        {"rank 0 near", false, allModels, near, 0, 0, -1, 5, -1, false, 0},
        {"rank 1 near", false, allModels, near, 1, 0, -1, 5, -1, false, 0},
        {"rank 2 near", false, allModels, near, 2, 0, -1, 5, -1, false, 1},
        {"rank 5 near", false, allModels, near, 5, 0, -1, 5, -1, false, 2},
        {"rank 8 near", false, allModels, near, 8, 0, -1, 5, -1, false, 3},
        {"rank 9 far", false, allModels, beyond, 9, 0, -1, 5, -1, false, 4},
        {"PlanesDetail 0", false, allModels, near, 0, 2, -1, 5, -1, false, 2},
        {"by distance 2", false, allModels, level2, 0, 0, -1, 5, -1, false, 2},
        {"by distance 3", false, allModels, level3, 0, 0, -1, 5, -1, false, 3},
        {"by distance 4", false, allModels, beyond, 0, 0, -1, 5, -1, false, 4},
        // Override 2: cap and fallback still apply, pairing does not.
        {"override 2", true, allModels, near, 0, 0, -1, 2, -1, false, 2},
        {"override 2 cap 1", true, allModels, near, 0, 0, -1, 2, 1, false, 1},
        {"override 0 fallback", true, noLevel0, near, 0, 0, -1, 0, -1, false, 2},
        // Forced level 0 without its model draws level 2.
        {"forced 0 unset", false, noLevel0, beyond, 0, 0, 0, 5, -1, false, 2},
        {"forced 4", false, allModels, near, 0, 0, 4, 0, -1, false, 4},
        // Cap 2 never draws 3 or 4, paired or not.
        {"cap 2 far", false, allModels, beyond, 9, 0, -1, 5, 2, false, 2},
        {"cap 2 paired", true, allModels, level2, 0, 0, -1, 5, 2, false, 2},
        // Pairing: damaged takes the even level, intact the odd one.
        {"paired intact 0", true, allModels, near, 0, 0, -1, 5, -1, false, 1},
        {"paired damaged 1", true, allModels, near, 2, 0, -1, 5, -1, true, 0},
        {"paired intact 2", true, allModels, level2, 0, 0, -1, 5, -1, false, 3},
        {"paired damaged 3", true, allModels, level3, 0, 0, -1, 5, -1, true, 2},
        {"paired 4 stays", true, allModels, beyond, 0, 0, -1, 5, -1, true, 4},
        {"paired damaged, level 0 streamed out", true, noLevel0, near, 0, 0, -1, 5, -1, true, 2},
    };
    for (const Case& c : cases)
    {
        // A new input for each case, so nothing set for one case carries over to the next.
        gfxSwarmPlaneLevelInput in;
        in.lods = c.pairedPlane ? pairedLevels.lods : plainLevels.lods;
        in.hasModel = c.models;
        in.distanceSquared = c.distance * c.distance;
        in.rank = c.rank;
        in.fieldOfView = fov;
        in.startLevel = c.start;
        in.forcedLevel = c.forced;
        in.levelOverride = c.override;
        in.levelCap = c.cap;
        in.nodeStatesChanged = c.changed;
        EXPECT_EQ(gfxSwarmPlaneLOD_ChooseLevel(in).level, c.level) << c.what;
    }

    // Fades: 1 up to 3/4 of the way from level 2's range to level 3's, then down to 0; level 4 is 0.
    gfxSwarmPlaneLevelInput in;
    // Rank, start level, forced level, override and cap are left at their defaults here, so these
    // checks also depend on the defaults leaving the choice automatic.
    in.lods = plainLevels.lods;
    in.hasModel = allModels;
    in.fieldOfView = fov;
    // About 303. Fading starts three quarters of the way from 300 to 600, at 525, so this distance
    // is still fully opaque.
    in.distanceSquared = level3 * level3;
    EXPECT_EQ(gfxSwarmPlaneLOD_ChooseLevel(in).fade, 1.0f);
    // A straight line from 1 at 525 down to 0 at 600 gives about 0.08 at 594, which is why the
    // fade is expected above 0 but below 0.1.
    in.distanceSquared = level3Far * level3Far;
    const gfxSwarmPlaneLevelChoice fading = gfxSwarmPlaneLOD_ChooseLevel(in);
    EXPECT_EQ(fading.level, 3);
    EXPECT_GT(fading.fade, 0.0f);
    EXPECT_LT(fading.fade, 0.1f);
    in.distanceSquared = beyond * beyond;
    EXPECT_EQ(gfxSwarmPlaneLOD_ChooseLevel(in).fade, 0.0f);
    // The value is 1, so it equals its own square and needs no multiplication.
    in.distanceSquared = near;
    EXPECT_EQ(gfxSwarmPlaneLOD_ChooseLevel(in).fade, 1.0f);
    // "PlanesDetail" 0 starts the automatic choice at level 2.
    gfxSwarmPlaneLOD_SetPlanesDetail(0);
    EXPECT_EQ(gfxSwarmPlaneLOD_GetStartLevel(), 2);
    // The choice reads the start level from its input and not from the setting, so a caller has to
    // copy it over after each change. The distance is still 1 here; only the start level moves the
    // result to 2.
    in.startLevel = gfxSwarmPlaneLOD_GetStartLevel();
    EXPECT_EQ(gfxSwarmPlaneLOD_ChooseLevel(in).level, 2);
    // The setting is shared by the whole process, so it is returned to the value that starts at
    // level 0 before other tests can read it.
    gfxSwarmPlaneLOD_SetPlanesDetail(1);
    EXPECT_EQ(gfxSwarmPlaneLOD_GetStartLevel(), 0);
    in.startLevel = 0;

    // Streaming counts the level asked for, before the cap and the fallback.
    in.hasModel = noLevel0;
    in.levelCap = 3;
    // A close plane asks for level 0, whose model is missing, so level 2 is drawn while
    // requestedLevel stays 0. If the request followed the fallback, the wish for level 0 would be
    // lost just when its model is absent. The cap of 3 changes nothing here.
    const gfxSwarmPlaneLevelChoice fallback = gfxSwarmPlaneLOD_ChooseLevel(in);
    EXPECT_EQ(fallback.level, 2);
    EXPECT_EQ(fallback.requestedLevel, 0);
}

TEST(SwarmPlaneLOD, TheDemoPlanesBuildAndOpen)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // Has to stop the test, because a null pointer must not reach the std::string built from it
    // below.
    ASSERT_NE(source, nullptr);
    struct Expected
    {
        const char* name;
        // The four counts are compared with firepoint lists 0 to 3, in this order.
        size_t guns;
        size_t cannons;
        size_t bombs;
        size_t rockets;
    };
    // Every fire point index the planes' load-outs name (the Spitfire's cannon and bomb load-outs,
    // the Bf109's cowling guns and rockets).
    for (const Expected& e : {Expected{"spitfire", 8, 2, 2, 0}, Expected{"hurricane", 8, 0, 0, 0},
                              Expected{"bf109", 2, 1, 0, 2}})
    {
        std::ifstream in(std::string(source) + "/data/swarms/planes/" + e.name + ".plane.txt");
        ASSERT_TRUE(in) << e.name;
        std::stringstream text;
        text << in.rdbuf();
        // Declared inside the loop, so each plane is parsed into an empty description.
        swPlane plane;
        std::string error;
        ASSERT_TRUE(swPlane_Parse(text.str(), &plane, &error)) << e.name << ": " << error;
        std::vector<uint8_t> low;
        std::vector<uint8_t> high;
        ASSERT_TRUE(swPlane_BuildLow(plane, {}, &low, &error)) << error;
        ASSERT_TRUE(swPlane_BuildHigh(plane, &high, &error)) << error;
        gfxSwarmPlaneLowChunk chunk;
        ASSERT_TRUE(chunk.Open(low.data(), low.size(), &error)) << e.name << ": " << error;
        gfxSwarmPlaneLOD lods[gfxSwarmPlaneLOD_Count];
        for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
            lods[l].InstallTables(chunk, l);
        EXPECT_EQ(lods[0].GetFirepoints(0).size(), e.guns) << e.name;
        EXPECT_EQ(lods[0].GetFirepoints(1).size(), e.cannons) << e.name;
        EXPECT_EQ(lods[0].GetFirepoints(2).size(), e.bombs) << e.name;
        EXPECT_EQ(lods[0].GetFirepoints(3).size(), e.rockets) << e.name;
        EXPECT_EQ(lods[0].GetPilotCount(), 1) << e.name;
        EXPECT_EQ(lods[0].GetFirepoints(8).size(), 2u) << e.name;
        EXPECT_EQ(lods[0].GetWingTipGlassCount(), 2) << e.name;
        EXPECT_GE(lods[0].GetAnimatedPart(0).node, 0) << e.name;
        EXPECT_EQ(lods[1].GetAnimatedPart(8).node, -1) << e.name;  // one flap a side
        EXPECT_GE(lods[1].GetAnimatedPart(4).node, 0) << e.name;
        EXPECT_EQ(lods[0].bladeNodes.count, 1u) << e.name;
        // Blades pair with propellers by index: one blade node per propeller, inside its
        // propeller's subtree, and no blade geometry outside the blade list.
        for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
        {
            const gfxSwarmPlaneLOD& lod = lods[l];
            // Fatal, because the loop below uses one index for both lists. A level with fewer
            // propellers than blades would be read past its end.
            ASSERT_EQ(lod.bladeNodes.count, lod.propellerLocatorNodes.count) << e.name << " " << l;
            for (uint32_t i = 0; i < lod.bladeNodes.count && l <= 1; ++i)  // the chunk's hierarchies: 0, 1
                EXPECT_TRUE(lod.IsInSubtree(lod.bladeNodes[i], lod.propellerLocatorNodes[i])) << e.name << " " << l;
            // The reverse check: a node that is named as a blade but absent from the blade list is
            // an error. The name is searched for the word anywhere, since it carries a level
            // prefix. A level without node names passes with nothing to compare.
            for (size_t n = 0; n < lod.nodeNames.size(); ++n)
            {
                if (lod.nodeNames[n].find("Blade") == std::string::npos)
                    continue;
                bool listed = false;
                for (uint32_t i = 0; i < lod.bladeNodes.count; ++i)
                    listed = listed || lod.bladeNodes[i] == n;
                EXPECT_TRUE(listed) << e.name << " " << l << " " << lod.nodeNames[n];
            }
        }
        EXPECT_EQ(lods[4].GetNodeCount(), 3) << e.name;  // the body and the two wings
        EXPECT_GT(chunk.GetBoundingSphere()[3], 4.0f) << e.name;
        for (int32_t l = 2; l <= 4; ++l)
            EXPECT_GT(chunk.GetLevelModel(l).size, 0u) << e.name << " " << l;
        // The high chunk: levels 0 and 1 after its four words.
        uint32_t words[4];
        // Fatal, because the copy below reads sixteen bytes without a test of its own.
        ASSERT_GE(high.size(), sizeof(words));
        std::memcpy(words, high.data(), sizeof(words));
        // Added in 64 bits because two 32-bit words can wrap: 0xFFFFFFFF + 2 would become 1 and
        // pass the comparison.
        EXPECT_LE(uint64_t(words[2]) + words[3], high.size()) << e.name;
        EXPECT_GT(words[1], 0u) << e.name;
    }
    // Errors name the line.
    swPlane plane;
    std::string error;
    EXPECT_FALSE(swPlane_Parse("node x\n", &plane, &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    // Here "blade" follows the level line with no node to belong to, and the next text names level
    // 7 where a plane has levels 0 to 4.
    EXPECT_FALSE(swPlane_Parse("level 0\nblade\n", &plane, &error));
    EXPECT_FALSE(swPlane_Parse("level 7\n", &plane, &error));
    EXPECT_FALSE(swPlane_Parse("level 0\nnode a\n  parent -\n", &plane, &error));  // levels 1-4 empty
    // Levels made from another: what each refuses.
    const std::string base = "level 0\nmaterial m\n  shader PM_Model\n"
                             "node L0_A\n  parent -\n  box 0 0 0 1 1 1\n  mesh box\n  use m\n"
                             "node L0_B\n  parent L0_A\n  box 0 0 0 1 1 1\n  mesh box\n  use m\n";
    struct Refused
    {
        const char* levels;
        const char* message;
    };
    // Each text is the description of level 4 alone. Merging A fails because a root has no parent
    // to receive its geometry. Dropping A takes B along and leaves the level empty. Making level 4
    // from level 3 fails because level 3 is itself made from level 0, so such levels cannot be
    // chained.
    for (const Refused& r : {
             Refused{"level 4 from 0\nmerge C\n", "no node C in level 0"},
             Refused{"level 4 from 0\ndrop C\n", "no node C in level 0"},
             Refused{"level 4 from 0\nmerge A\n", "the root A cannot be merged"},
             Refused{"level 4 from 4\n", "from needs another level"},
             Refused{"level 4 from 3\n", "which is made from another"},
             Refused{"level 4 from 0\nnode L4_C\n", "in a level made from another"},
             Refused{"level 4 from 0\nbatches 0\n", "batches needs a count above 0"},
             Refused{"level 4 from 0\ndrop A\n", "level 4 has no nodes"},
         })
    {
        // Levels 1 to 3 are given as plain copies of level 0, so the text under test is the only
        // reason for the refusal.
        EXPECT_FALSE(swPlane_Parse(base + "level 1 from 0\nlevel 2 from 0\nlevel 3 from 0\n" + r.levels, &plane, &error))
            << r.levels;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.levels << ": " << error;
    }
    // A merged node's geometry goes into its parent, in the parent's frame, and grows its box;
    // a dropped one leaves with its subtree; batches keeps each node's first ones.
    const std::string made = base + "  box 0 0 0 1 1 1\n  mesh box\n  use m\n" +
                             "node L0_C\n  parent L0_B\n  translate 0 2 0\n  box 0 0 0 1 1 1\n  mesh box\n  use m\n" +
                             "level 1 from 0\nlevel 2 from 0\nbatches 1\nlevel 3 from 0\nmerge B\n"
                             "level 4 from 0\ndrop B\n";
    ASSERT_TRUE(swPlane_Parse(made, &plane, &error)) << error;
    EXPECT_EQ(plane.levels[1].nodes.size(), 3u);
    // A copied node takes the prefix of its new level in place of "L0_".
    EXPECT_EQ(plane.levels[1].nodes[1].name, "L1_B");
    EXPECT_EQ(plane.levels[1].nodes[1].batches.size(), 2u);
    EXPECT_EQ(plane.levels[2].nodes[1].batches.size(), 1u);
    // Eight corners of three floats make 24, one box's worth. The vertices of the batch that was
    // cut are gone as well, or there would be 48.
    EXPECT_EQ(plane.levels[2].nodes[1].positions.size(), 8u * 3u);
    ASSERT_EQ(plane.levels[3].nodes.size(), 2u);
    // A's own batch and the two merged in from B.
    EXPECT_EQ(plane.levels[3].nodes[0].batches.size(), 3u);
    EXPECT_EQ(plane.levels[3].nodes[1].name, "L3_C");
    // C hung from B, which no longer exists, so it moves up to B's parent A at index 0. Its matrix
    // has to include B's placement; B has none, so C's height stays at 2.
    EXPECT_EQ(plane.levels[3].nodes[1].parent, 0);
    EXPECT_FLOAT_EQ(plane.levels[3].nodes[1].matrix[13], 2.0f);
    // Dropping B removes C with it, and only the root A is left.
    EXPECT_EQ(plane.levels[4].nodes.size(), 1u);
}

namespace
{
// Returns the low chunk of a demo plane, built from its text on each call. TW_SOURCE_DIR must be
// set. A failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value, so callers check the install themselves.
std::vector<uint8_t> DemoPlaneLowChunk(const char* name)
{
    std::ifstream in(std::string(std::getenv("TW_SOURCE_DIR")) + "/data/swarms/planes/" + name + ".plane.txt");
    std::stringstream text;
    text << in.rdbuf();
    swPlane plane;
    std::string error;
    std::vector<uint8_t> low;
    // The build runs only if the parse succeeded, so the error printed belongs to whichever step
    // failed first.
    EXPECT_TRUE(swPlane_Parse(text.str(), &plane, &error) && swPlane_BuildLow(plane, {}, &low, &error)) << error;
    return low;
}
}  // namespace

TEST(SwarmActorPlane, TheLowChunkInstallsFiveLevelsWithTheCoarseModels)
{
    // Comes before the install, which builds the models of levels 2 to 4 from the chunk.
    pmModelStream_RegisterTypes();
    const std::vector<uint8_t> low = DemoPlaneLowChunk("hurricane");
    gfxSwarmActorPlane actor("hurricane");
    EXPECT_EQ(actor.GetLODs(), nullptr);
    ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
    EXPECT_EQ(actor.GetLoadState(), 2);
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    ASSERT_NE(lods, nullptr);
    // Levels 0 and 1 have their tables after this install but no models, because those belong to
    // the high chunk. A level can therefore be queried before it can be drawn.
    EXPECT_FALSE(actor.HasLODModel(0));
    EXPECT_FALSE(actor.HasLODModel(1));
    for (int32_t l = 2; l <= 4; ++l)
        EXPECT_TRUE(actor.HasLODModel(l)) << l;
    // Levels 2 to 4 name their nodes from their models; the far ones merge the control surfaces.
    EXPECT_NE(lods[3].FindNodeByName("LWing"), 0xFFFF);
    EXPECT_EQ(lods[3].GetParent(lods[3].FindNodeByName("LWing")), lods[3].FindNodeByName("Body"));
    EXPECT_EQ(lods[3].FindNodeByName("LAileron"), 0xFFFF);
    EXPECT_EQ(lods[2].GetWingTipGlassCount(), 0);
    EXPECT_TRUE(lods[2].IsGlassNode(lods[2].FindNodeByName("CanopyGlass")));
    EXPECT_EQ(actor.GetNodeStride(), uint32_t(lods[0].GetNodeCount()));

    // An instance over the actor's levels: hiding the left wing hides its tip glass.
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(lods, actor.GetNodeStride());
    const uint16_t wing = lods[0].FindNodeByName("LWing");
    // Setting a node's state carries over to the glass recorded for that parent. Changing a part's
    // state does not: a later test detaches the wing and expects its glass to stay visible.
    instance.SetNodeState(0, wing, 2, false);
    EXPECT_EQ(instance.GetNodeState(0, lods[0].FindNodeByName("LWingTipGlass")), 2);
}

TEST(SwarmActorPlane, TheLowChunkGivesTheModelPartsACrashBreaksInto)
{
    pmModelStream_RegisterTypes();
    const std::vector<uint8_t> low = DemoPlaneLowChunk("spitfire");
    gfxSwarmActorPlane actor("spitfire");
    ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
    const gfxPlaneModelParts* parts = actor.GetModelParts(0);
    ASSERT_NE(parts, nullptr);
    // One part for each named node of level 0. Fatal, because the indexes found below are used on
    // this list directly.
    ASSERT_EQ(parts->size(), actor.GetLODs()[0].nodeNames.size());
    gfxSwarmPlaneInstance instance;
    instance.SetActor(&actor, 0);

    // Names lose the level prefix (the carcass and chunk records name "Body", "LWing"); a box is
    // the node's own sides about its centre in the model, and the matrix places the node.
    struct Case
    {
        const char* name;
        const char* parent;
        maVector3D centre;
        maVector3D half;
        maVector3D at;
    };
    // The rudder shows why centre and place are separate values: its node lies at z -5.805 and its
    // box is centred at -6.055 with a half depth of 0.25, so the box runs from -6.305 to -5.805
    // and the node sits on its front edge.
    const Case cases[] = {
        {"Body", nullptr, {0.0f, 0.0f, -0.455f}, {0.5f, 0.65f, 4.55f}, {0.0f, 0.0f, 0.0f}},
        {"LWing", "Body", {-3.05f, -0.325f, 0.0f}, {2.55f, 0.1f, 1.0f}, {-3.05f, -0.325f, 0.0f}},
        {"LWingTipGlass", "LWing", {-5.6f, -0.325f, 0.0f}, {0.1f, 0.05f, 0.1f}, {-5.6f, -0.325f, 0.0f}},
        {"Rudder", "Tail", {0.0f, 0.65f, -6.055f}, {0.05f, 0.52f, 0.25f}, {0.0f, 0.65f, -5.805f}},
    };
    for (const Case& c : cases)
    {
        const int32_t index = instance.FindPart(0, c.name);
        ASSERT_GE(index, 0) << c.name;
        const gfxPlaneModelPart& part = (*parts)[size_t(index)];
        EXPECT_TRUE(part.hasBox) << c.name;
        EXPECT_NEAR(0.5f * (part.boxMin.x + part.boxMax.x), c.centre.x, 1e-4f) << c.name;
        EXPECT_NEAR(0.5f * (part.boxMin.y + part.boxMax.y), c.centre.y, 1e-4f) << c.name;
        EXPECT_NEAR(0.5f * (part.boxMin.z + part.boxMax.z), c.centre.z, 1e-4f) << c.name;
        EXPECT_NEAR(0.5f * (part.boxMax.x - part.boxMin.x), c.half.x, 1e-4f) << c.name;
        EXPECT_NEAR(0.5f * (part.boxMax.y - part.boxMin.y), c.half.y, 1e-4f) << c.name;
        EXPECT_NEAR(0.5f * (part.boxMax.z - part.boxMin.z), c.half.z, 1e-4f) << c.name;
        EXPECT_NEAR(part.matrix.m[3][0], c.at.x, 1e-4f) << c.name;
        EXPECT_NEAR(part.matrix.m[3][1], c.at.y, 1e-4f) << c.name;
        EXPECT_NEAR(part.matrix.m[3][2], c.at.z, 1e-4f) << c.name;
        // A part without a parent holds 0xFFFF, while any other holds its parent's index in the
        // same set.
        if (c.parent == nullptr)
            EXPECT_EQ(part.parent, 0xFFFF) << c.name;
        else
            EXPECT_EQ(int32_t(part.parent), instance.FindPart(0, c.parent)) << c.name;
    }
    // A fresh install replaces the lists, not adds to them.
    size_t counts[gfxSwarmActorPlane::MaxModels];
    for (int32_t set = 0; set < gfxSwarmActorPlane::MaxModels; ++set)
        counts[set] = actor.GetModelParts(set)->size();
    ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
    for (int32_t set = 0; set < gfxSwarmActorPlane::MaxModels; ++set)
        EXPECT_EQ(actor.GetModelParts(set)->size(), counts[set]) << set;
}

TEST(SwarmActorPlane, EveryLevelOfDetailSetHoldsThePlanesBreakableParts)
{
    pmModelStream_RegisterTypes();
    // Per demo plane: how many parts each set holds (levels 0 to 3), and a part of the farthest
    // set whose box took in a merged node (its box's lowest z), or none.
    struct Case
    {
        const char* name;
        size_t parts[gfxSwarmActorPlane::MaxModels];
        // Null for a plane whose farthest set has no such box to check; the lowest z beside it is
        // then ignored.
        const char* grown;
        float grownMinZ;
    };
    for (const Case& c : {Case{"spitfire", {17, 17, 7, 4}, "LWing", -1.3f},
                          Case{"hurricane", {17, 17, 7, 4}, "LWing", -1.4f},
                          Case{"bf109", {17, 17, 7, 4}, "LWing", -1.15f},
                          Case{"blenheim", {11, 11, 9, 6}, nullptr, 0.0f}})
    {
        const std::vector<uint8_t> low = DemoPlaneLowChunk(c.name);
        gfxSwarmActorPlane actor(c.name);
        ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size())) << c.name;
        // Set 0, from the finest level, is the reference for the names and places of the parts in
        // every set.
        const gfxPlaneModelParts& own = *actor.GetModelParts(0);
        for (int32_t set = 0; set < gfxSwarmActorPlane::MaxModels; ++set)
        {
            const gfxPlaneModelParts& parts = *actor.GetModelParts(set);
            EXPECT_EQ(parts.size(), c.parts[set]) << c.name << " set " << set;
            for (const gfxPlaneModelPart& part : parts)
            {
                // Named as one of the plane's own parts, at its place, with a box; its parent
                // part is in the same set.
                const auto found = std::find_if(own.begin(), own.end(), [&](const gfxPlaneModelPart& p) {
                    return p.nodeName == part.nodeName;
                });
                ASSERT_NE(found, own.end()) << c.name << " set " << set << ": " << part.nodeName;
                EXPECT_TRUE(part.hasBox) << c.name << " set " << set << ": " << part.nodeName;
                for (int32_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(part.matrix.m[3][k], found->matrix.m[3][k], 1e-4f) << c.name << " " << part.nodeName;
                EXPECT_TRUE(part.parent == 0xFFFF || part.parent < parts.size()) << c.name << " " << part.nodeName;
                if (set == 1)
                {
                    // Compared exactly and not within a tolerance, because both sets hold the same
                    // boxes with nothing merged into them.
                    EXPECT_EQ(part.boxMin.z, found->boxMin.z) << c.name << " " << part.nodeName;
                }
            }
        }
        if (c.grown != nullptr)
        {
            const gfxPlaneModelParts& far = *actor.GetModelParts(3);
            const auto grown = std::find_if(far.begin(), far.end(),
                                            [&](const gfxPlaneModelPart& p) { return p.nodeName == c.grown; });
            ASSERT_NE(grown, far.end()) << c.name;
            // The spitfire's own wing box ends at z -1.0, being centred on 0 with a half depth of
            // 1. In this set it reaches -1.3, because a node merged into the wing extends 0.3
            // further.
            EXPECT_NEAR(grown->boxMin.z, c.grownMinZ, 1e-4f) << c.name;
        }
    }
}

TEST(SwarmActorPlane, APartThatComesOffLeavesThePlanesDrawUnlessTheCarcassKeepsIt)
{
    pmModelStream_RegisterTypes();
    const std::vector<uint8_t> low = DemoPlaneLowChunk("spitfire");
    gfxSwarmActorPlane actor("spitfire");
    ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    gfxSwarmPlaneInstance instance;
    instance.SetActor(&actor, 0);
    // Counts the levels in which the node exists and is hidden. The node is looked up anew in each
    // level, since its index can differ, and a level without it is not asked about hiding at all.
    const auto hiddenIn = [&](const char* name) {
        int32_t levels = 0;
        for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
        {
            const uint16_t node = lods[l].FindNodeByName(name);
            levels += node != 0xFFFF && instance.IsNodeHidden(l, node) ? 1 : 0;
        }
        return levels;
    };
    const auto levelsWith = [&](const char* name) {
        int32_t levels = 0;
        for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
            levels += lods[l].FindNodeByName(name) != 0xFFFF ? 1 : 0;
        return levels;
    };
    const int32_t wing = instance.FindPart(0, "LWing");
    ASSERT_GE(wing, 0);
    // With a single level holding the wing, the check that every level hides it would prove
    // little.
    ASSERT_GE(levelsWith("LWing"), 2);
    EXPECT_EQ(hiddenIn("LWing"), 0);
    instance.SetPartState(0, wing, gfxPlanePart_Detached);
    EXPECT_EQ(hiddenIn("LWing"), levelsWith("LWing")) << "every level that has the node";
    EXPECT_EQ(hiddenIn("LWingTipGlass"), 0) << "a part is its own node";
    // The carcass keeps its nodes: shown again, and not hidden by a later break-up.
    instance.KeepNode("LWing");
    EXPECT_EQ(hiddenIn("LWing"), 0);
    // The body is kept before the break-up and the wing after it was detached, so both orders are
    // covered: keeping shows a hidden node again and also shields it from later hiding.
    instance.KeepNode("Body");
    instance.MarkAllPartsDetached();
    EXPECT_EQ(hiddenIn("Body"), 0);
    EXPECT_EQ(hiddenIn("LWing"), 0);
    // The rudder was not kept, so its hiding shows that the break-up did take effect and the two
    // zeros above are due to keeping.
    EXPECT_EQ(hiddenIn("Rudder"), levelsWith("Rudder"));
    // Another set's parts do not hide the drawn set's nodes.
    gfxSwarmPlaneInstance other;
    other.SetActor(&actor, 0);
    // The index was looked up in set 0. It is in range for set 1 too, as both sets of this plane
    // hold 17 parts.
    other.SetPartState(1, wing, gfxPlanePart_Detached);
    EXPECT_FALSE(other.IsNodeHidden(0, lods[0].FindNodeByName("LWing")));
    // The instance's next entity starts whole.
    instance.ResetForEntity();
    EXPECT_EQ(hiddenIn("Rudder"), 0);
    EXPECT_EQ(instance.GetPartState(0, wing), gfxPlanePart_Attached);
    // The reset also forgets which nodes were kept; otherwise the next entity's body would stay
    // visible after its own break-up.
    EXPECT_FALSE(instance.IsNodeKept("Body"));
}

TEST(SwarmActorPlane, NodesWithoutAUsableBoxArePartsWithoutABox)
{
    swLowChunk plane = MakePlane();
    // Each node has six floats: the lowest x, y and z, then the highest.
    float* box = &plane.boundingData[size_t(LWing) * 6];
    const float wing[6] = {-1.0f, -0.1f, -0.5f, 1.0f, 0.1f, 0.5f};
    std::copy(wing, wing + 6, box);
    float* inverted = &plane.boundingData[size_t(RWing) * 6];
    // The lowest x is 1 and the highest -1, so the box is inside out and must be refused.
    const float backwards[6] = {1.0f, 0.0f, 0.0f, -1.0f, 0.1f, 0.1f};
    std::copy(backwards, backwards + 6, inverted);
    float* flat = &plane.boundingData[size_t(Turret) * 6];
    // The lowest and highest y are both 0. A box without thickness still counts as a box; only an
    // inverted one does not.
    const float sheet[6] = {-1.0f, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f};
    std::copy(sheet, sheet + 6, flat);
    PlaneLevels levels(plane);
    const gfxPlaneModelParts parts = gfxSwarmPlane_MakeModelParts(levels.lods[0]);
    ASSERT_EQ(parts.size(), size_t(NodeCount));
    // Every node apart from the left wing and the turret is expected to have no box, including
    // those whose bounds are left as MakePlane fills them.
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i].hasBox, i == LWing || i == Turret) << parts[i].nodeName;
    EXPECT_EQ(parts[LWing].nodeName, "LWing");
    EXPECT_EQ(parts[Canopy].nodeName, "CanopyGlass");
    // The turret sits at (0, 2, -3) in the model: its flat box is centred there.
    EXPECT_FLOAT_EQ(parts[Turret].boxMin.y, 2.0f);
    // The sheet's highest z of 1 plus the turret's -3 gives -2.
    EXPECT_FLOAT_EQ(parts[Turret].boxMax.z, -2.0f);

    // Names without a level prefix stay whole; "cL<n>_" keeps its leading "c".
    levels.lods[0].nodeNames[Gear] = "Lx_Gear";
    levels.lods[0].nodeNames[GearDoor] = "cL0_Door";
    // A prefix may have more than one digit. With nothing after it, the name becomes empty, and
    // the part still exists.
    levels.lods[0].nodeNames[Armour] = "L12_";
    levels.lods[0].nodeNames.resize(size_t(NodeCount) - 1);  // more bounds than names: no crash
    const gfxPlaneModelParts renamed = gfxSwarmPlane_MakeModelParts(levels.lods[0]);
    ASSERT_EQ(renamed.size(), size_t(NodeCount) - 1);
    EXPECT_EQ(renamed[Gear].nodeName, "Lx_Gear");
    EXPECT_EQ(renamed[GearDoor].nodeName, "cDoor");
    EXPECT_EQ(renamed[Armour].nodeName, "");
}

TEST(SwarmActorPlane, AMalformedOrMissingChunkLeavesAnEmptyActor)
{
    pmModelStream_RegisterTypes();
    LogCollector log;
    std::vector<uint8_t> low = DemoPlaneLowChunk("bf109");
    // Half the bytes are cut off, so the chunk cannot be read as a whole.
    low.resize(low.size() / 2);
    gfxSwarmActorPlane actor("bf109");
    EXPECT_FALSE(actor.InstallLowChunk(low.data(), low.size()));
    EXPECT_EQ(actor.GetLODs(), nullptr);
    // State 2 means that loading has ended, not that it succeeded. A failed install also ends
    // there, and only the null levels tell the two apart.
    EXPECT_EQ(actor.GetLoadState(), 2);
    EXPECT_EQ(log.Count("the low chunk is unusable"), 1);
    EXPECT_FALSE(actor.HasLODModel(3));

    // No table of contents holds the chunk: the read fails at once and the actor is done.
    gfxSwarmActorPlane missing("nosuchplane");
    missing.StartLoad();
    EXPECT_EQ(missing.GetLoadState(), 1);
    EXPECT_EQ(log.Count("Load Plane: nosuchplane"), 1);
    // True means there is nothing left to wait for, which holds for a failed read as well. A
    // caller that polls until true therefore finishes, and asking again later gives the same
    // answer.
    EXPECT_TRUE(missing.CompleteLoad());
    EXPECT_EQ(missing.GetLoadState(), 2);
    EXPECT_EQ(log.Count("IO Error streaming plane ( async ID = 0 )"), 1);
    EXPECT_EQ(missing.GetLODs(), nullptr);
    EXPECT_TRUE(missing.CompleteLoad());
}

// The fatal call runs in a child process, so the tests after it carry on. The suite has its own
// name because gtest runs suites ending in "DeathTest" before the others.
TEST(SwarmActorPlaneDeathTest, ANullLevelModelIsFatal)
{
    gfxSwarmActorPlane actor("spitfire");
    EXPECT_DEATH(actor.SetLODModel(0, nullptr), "SetLODModel called with a null model");
}

// Crews by position: "Pilot" and "Gunner" unless the record names one; a name past the last
// position warns with the plane's name and changes nothing.
TEST(SwarmActorPlane, NamedCrewsFillPositionsInOrderAndExtraNamesWarn)
{
    pmModelStream_RegisterTypes();
    // Crew type names are kept outside the actor, so they are cleared here and again at the end.
    // Names registered by one test then cannot affect another.
    gfxSwarmActorCrew::ClearCrewTypeNames();
    LogCollector log;
    const std::vector<uint8_t> low = DemoPlaneLowChunk("spitfire");
    gfxSwarmActorPlane actor("spitfire");
    ASSERT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
    const int32_t pilots = actor.GetLODs()[0].GetPilotCount();
    ASSERT_GE(pilots, 1);
    // May be zero, so the checks on gunners below depend on this count.
    const int32_t gunners = actor.GetLODs()[0].GetGunnerCount();

    actor.AssignCrew({}, {});
    EXPECT_EQ(actor.GetPilotCount(), pilots);
    EXPECT_EQ(actor.GetGunnerCount(), gunners);
    for (int32_t p = 0; p < pilots; ++p)
        EXPECT_STREQ(gfxSwarmActorCrew::GetCrewTypeName(actor.GetPilotCrew(p)), "Pilot") << p;
    // An index one past the last pilot gives 0xFF, which stands for no crew.
    EXPECT_EQ(actor.GetPilotCrew(pilots), 0xFF);
    EXPECT_EQ(log.Count("Trying to load crew"), 0);

    std::vector<std::string> named = {"Ace"};
    for (int32_t p = 1; p < pilots; ++p)
        named.push_back("Ace" + std::to_string(p));
    // With one pilot the list becomes "Ace", "Spare", "ace", so "Spare" falls on position 1, the
    // first that does not exist. The warning is expected to name that position.
    named.push_back("Spare");
    named.push_back("ace");  // past the positions too
    actor.AssignCrew(named, {"Tail"});
    // Crew type names are matched byte by byte: "ACE" is a name of its own.
    EXPECT_EQ(actor.GetPilotCrew(0), gfxSwarmActorCrew::GetCrewTypeIndex("Ace"));
    EXPECT_NE(actor.GetPilotCrew(0), gfxSwarmActorCrew::GetCrewTypeIndex("ACE"));
    EXPECT_STREQ(gfxSwarmActorCrew::GetCrewTypeName(actor.GetPilotCrew(pilots - 1)), named[size_t(pilots - 1)].c_str());
    char spare[128];
    std::snprintf(spare, sizeof(spare),
                  "Trying to load crew [Spare] in position %d which doesn't exist for this plane [spitfire]", pilots);
    EXPECT_EQ(log.Count(spare), 1);
    EXPECT_EQ(log.Count("Trying to load crew [ace] in position"), 1);
    // The single gunner name warns only when the plane has no gunner position at all; with one or
    // more it fills position 0 silently.
    EXPECT_EQ(log.Count("Trying to load crew [Tail] in position 0"), gunners == 0 ? 1 : 0);
    if (gunners > 0)
    {
        EXPECT_STREQ(gfxSwarmActorCrew::GetCrewTypeName(actor.GetGunnerCrew(0)), "Tail");
    }

    // Fewer names than positions: the rest keep "Pilot".
    if (pilots > 1)
    {
        // This replaces the earlier assignment: position 1 held "Ace1" and now returns to the
        // default, so names left from a previous call do not linger.
        actor.AssignCrew({"Ace"}, {});
        EXPECT_STREQ(gfxSwarmActorCrew::GetCrewTypeName(actor.GetPilotCrew(1)), "Pilot");
    }
    gfxSwarmActorCrew::ClearCrewTypeNames();
}

// A plane's collision prototype may hold 40 hit locations; the 41st is an error naming the plane.
TEST(SwarmActorPlane, FortyHitLocationsAreSilentAndFortyOneLogged)
{
    maAlignedBox bounds;
    bounds.min = maVector3D(-1.0f, -1.0f, -1.0f);
    bounds.max = maVector3D(1.0f, 1.0f, 1.0f);
    std::unique_ptr<cnCollisionModelPrototype> prototype(
        cnCollisionModelPrototype::CreateFromBounds(bounds, 1.0f, maVector3D(1.0f, 1.0f, 1.0f)));
    ASSERT_NE(prototype, nullptr);
    // Owns the templates added by this test, since the prototype's list holds plain pointers.
    std::vector<std::unique_ptr<cnHitLocationTemplate>> templates;
    // The bounds prototype brings its own templates.
    const size_t own = prototype->HitLocationTemplates.size();
    // The loop below can only add templates, so a prototype that began with more than 40 could
    // never be tested at exactly 40.
    ASSERT_LE(own, 40u);
    struct Case
    {
        int32_t count;
        bool accepted;
    };
    // The counts must rise from case to case, because templates are added and never removed
    // between them. 40 and 41 lie on either side of the limit.
    for (const Case& c : {Case{int32_t(own), true}, Case{40, true}, Case{41, false}})
    {
        while (prototype->GetHitLocationTemplateCount() < c.count)
        {
            templates.push_back(std::make_unique<cnHitLocationTemplate>());
            prototype->HitLocationTemplates.push_back(templates.back().get());
        }
        // A new capture for each case, so that the accepted cases are judged only by what their
        // own check logs.
        twLogCapture log;
        EXPECT_EQ(gfxSwarmActorPlane_CheckHitLocations("spitfire", *prototype), c.accepted) << c.count;
        if (c.accepted)
            EXPECT_EQ(log.Text().find("HitLocation"), std::string::npos) << log.Text();
        else
            EXPECT_NE(log.Text().find("spitfire has 41 HitLocation and has exceeded "
                                      "cnCollisionModel::MaxHitLocationCount(40)."),
                      std::string::npos)
                << log.Text();
    }
    // Takes the added pointers out again. The templates are destroyed before the prototype, which
    // must not be left holding pointers to them.
    prototype->HitLocationTemplates.resize(own);
}
