// The plane instance's render state: control surfaces, deployments, node states with the
// wing-tip glass and propeller-blade rules, broken parts, groups and highlights.
#include <gtest/gtest.h>

#include "GFX_SwarmPlaneTestChunk.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"

using namespace planetest;

namespace
{
class PlaneInstanceState : public testing::Test
{
protected:
    void SetUp() override
    {
        bytes = swLowChunk_Write(MakePlane());
        std::string error;
        ASSERT_TRUE(chunk.Open(bytes.data(), bytes.size(), &error)) << error;
        for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
            lods[l].InstallTables(chunk, l);
        InstallModelNodes(lods);
        instance.InitRenderState(lods, chunk.GetLargestNodeCount());
    }
    std::vector<uint8_t> bytes;
    gfxSwarmPlaneLowChunk chunk;
    gfxSwarmPlaneLOD lods[gfxSwarmPlaneLOD_Count];
    gfxSwarmPlaneInstance instance;
};
}  // namespace

TEST_F(PlaneInstanceState, ControlSurfaceSnapsWhenTheRemainderEqualsTheStep)
{
    EXPECT_TRUE(instance.MoveAnimatedPartTowards(0, 0.5f, 0.125f));
    EXPECT_TRUE(instance.MoveAnimatedPartTowards(0, 0.5f, 0.125f));
    EXPECT_TRUE(instance.MoveAnimatedPartTowards(0, 0.5f, 0.125f));
    EXPECT_FLOAT_EQ(instance.GetControlSurface(0), 0.375f);
    EXPECT_FALSE(instance.MoveAnimatedPartTowards(0, 0.5f, 0.125f));
    EXPECT_EQ(instance.GetControlSurface(0), 0.5f);
    // Downwards too; out of range changes nothing.
    EXPECT_TRUE(instance.MoveAnimatedPartTowards(11, -1.0f, 0.75f));
    EXPECT_EQ(instance.GetControlSurface(11), -0.75f);
    EXPECT_FALSE(instance.MoveAnimatedPartTowards(12, 1.0f, 0.1f));
    EXPECT_EQ(instance.GetControlSurface(12), 0.0f);
}

TEST_F(PlaneInstanceState, DeploymentHidesAndShowsTheSubModelsNodesOnEveryLevel)
{
    EXPECT_EQ(instance.GetDeployment(0), 1.0f);
    instance.SetDeployment(0, 1.0f);
    EXPECT_EQ(instance.GetDeployment(0), 0.0f);
    for (int32_t level = 0; level < 5; ++level)
    {
        EXPECT_EQ(instance.GetNodeState(level, Gear), 2) << level;
        EXPECT_EQ(instance.GetNodeState(level, GearDoor), 2) << level;
        EXPECT_EQ(instance.GetNodeState(level, Body), 0) << level;
    }
    // Partly deployed: no crossing, nothing changes.
    instance.SetDeployment(0, 0.5f);
    EXPECT_EQ(instance.GetNodeState(3, Gear), 2);
    instance.SetDeployment(0, 0.0f);
    EXPECT_EQ(instance.GetDeployment(0), 1.0f);
    for (int32_t level = 0; level < 5; ++level)
        EXPECT_EQ(instance.GetNodeState(level, GearDoor), 0) << level;
    // Sub-model 1 hides nothing here; an absurd index is ignored.
    instance.SetDeployment(1, 1.0f);
    instance.SetDeployment(2, 1.0f);
    EXPECT_EQ(instance.GetNodeState(0, Gear), 0);
}

TEST_F(PlaneInstanceState, NodeStatesFollowTheGlassAndBladeRules)
{
    // Intact: nodes with flag bit 2 start hidden; the changed flag is clear.
    EXPECT_EQ(instance.GetNodeState(0, Armour), 2);
    EXPECT_FALSE(instance.AreNodeStatesChanged());

    // Any state on a wing-tip glass's parent hides the glass, 0 included, and does not flag.
    instance.SetNodeState(1, LWing, 0, false);
    EXPECT_EQ(instance.GetNodeState(1, LWingTipGlass), 2);
    EXPECT_EQ(instance.GetNodeState(0, LWingTipGlass), 0);
    EXPECT_FALSE(instance.AreNodeStatesChanged());
    instance.SetNodeState(1, LWing, 1, false);
    EXPECT_TRUE(instance.AreNodeStatesChanged());
    instance.SetNodeState(1, LWing, 0, true);
    EXPECT_EQ(instance.GetNodeState(1, LWing), 1);

    // Damage on a node with flag bit 3 spreads to the blades below it on an AI plane only.
    instance.SetNodeState(0, Engine, 1, false);
    EXPECT_EQ(instance.GetNodeState(0, Blade), 1);
    instance.ResetRenderState();
    instance.SetPlayer(true);
    instance.SetNodeState(0, Engine, 1, false);
    EXPECT_EQ(instance.GetNodeState(0, Blade), 0);
    // SetGroupState spreads on both.
    instance.SetGroupState(0, 1);
    for (int32_t level = 0; level < 5; ++level)
        EXPECT_EQ(instance.GetNodeState(level, Blade), 1) << level;
    EXPECT_EQ(instance.GetGroupCount(), 2);
    instance.SetGroupState(7, 2);  // no such group

    // 0xFFFF stores nothing but a non-zero state still flags.
    instance.ResetRenderState();
    instance.SetNodeState(0, 0xFFFF, 2, false);
    EXPECT_TRUE(instance.AreNodeStatesChanged());
    instance.SetNodeState(5, Body, 2, false);
    instance.SetNodeState(0, NodeCount, 2, false);
}

TEST_F(PlaneInstanceState, BrokenPartsKeepLevelsThreeAndFour)
{
    const gfxSwarmPlaneInstance::BrokenPartRecord records[] = {{{LWing, LWing, LWing, LWing, LWing}},
                                                               {{Rudder1, Rudder1, Rudder1, Rudder1, Rudder1}}};
    instance.HideBrokenPart(records, 2);
    for (int32_t level = 0; level < 5; ++level)
    {
        const int32_t expected = level <= 2 ? 2 : 0;
        EXPECT_EQ(instance.GetNodeState(level, LWing), expected) << level;
        EXPECT_EQ(instance.GetNodeState(level, LWingTipGlass), expected) << level;
        EXPECT_EQ(instance.GetNodeState(level, Rudder1), expected) << level;
        EXPECT_EQ(instance.GetNodeState(level, RWing), 0) << level;
    }
    EXPECT_TRUE(instance.AreNodeStatesChanged());
    instance.HideAllNodes();
    EXPECT_EQ(instance.GetNodeState(4, Body), 2);
    instance.SetIntact(false);
    instance.RefreshNodeStates();
    EXPECT_EQ(instance.GetNodeState(0, Armour), 0);
    EXPECT_FALSE(instance.AreNodeStatesChanged());
}

TEST_F(PlaneInstanceState, HighlightsRiseAndFallByTwentieths)
{
    instance.SetHighlightMode(true);
    instance.SetNodeMark(LWing, 1);
    instance.SetNodeMark(LWing, 1);
    EXPECT_EQ(instance.GetMarkedNodeCount(), 1);
    instance.SetNodeMark(0xFFFF, 1);
    instance.SetPilotMark(0, 1);
    instance.SetGunnerMark(5, 1);
    for (int32_t frame = 1; frame <= 20; ++frame)
    {
        instance.UpdateHighlights();
        if (frame == 10)
        {
            EXPECT_NEAR(instance.GetPilotHighlightWeight(0), 0.5f, 1e-5f);
        }
        if (frame == 19)
        {
            EXPECT_LT(instance.GetNodeHighlight(LWing), 0.99f);
        }
    }
    EXPECT_NEAR(instance.GetNodeHighlight(LWing), 1.0f, 1e-5f);
    EXPECT_EQ(instance.GetPilotHighlightWeight(0), 0.5f);
    EXPECT_EQ(instance.GetGunnerHighlightWeight(0), 0.0f);
    EXPECT_EQ(instance.GetNodeHighlight(RWing), 0.0f);
    // A node not in the list, and 0xFFFF, read the first entry.
    EXPECT_EQ(instance.GetNodeHighlight(Body), instance.GetNodeHighlight(LWing));
    EXPECT_EQ(instance.GetNodeHighlight(0xFFFF), instance.GetNodeHighlight(LWing));

    instance.SetNodeMark(LWing, 0);
    EXPECT_EQ(instance.GetMarkedNodeCount(), 0);
    for (int32_t frame = 0; frame < 20; ++frame)
        instance.UpdateHighlights();
    EXPECT_NEAR(instance.GetNodeHighlight(LWing), 0.0f, 1e-5f);
    EXPECT_EQ(instance.GetPilotHighlightWeight(0), 0.5f);

    // Mode off: everything is 0 in the same frame.
    instance.SetHighlightMode(false);
    instance.UpdateHighlights();
    EXPECT_EQ(instance.GetPilotHighlightWeight(0), 0.0f);
    EXPECT_EQ(instance.GetFlags() & gfxSwarmPlaneInstance::Flag_HighlightMode, 0u);
    instance.UpdateHighlights();
    EXPECT_EQ(instance.GetNodeHighlight(LWing), 0.0f);

    // Back on: the marked ones rise from 0 again, a twentieth a frame.
    instance.SetHighlightMode(true);
    instance.SetNodeMark(LWing, 1);
    instance.UpdateHighlights();
    EXPECT_NEAR(instance.GetNodeHighlight(LWing), 0.05f, 1e-6f);
    EXPECT_NEAR(instance.GetPilotHighlightWeight(0), 0.05f, 1e-6f);
}

TEST_F(PlaneInstanceState, WeaponPointsAreLevelZerosFirepointsAndOutliveResets)
{
    ASSERT_EQ(instance.weaponPoints.size(), 8u);
    // The two guns in locator order, each with its node for the hit-location check.
    ASSERT_EQ(instance.weaponPoints[0].size(), 2u);
    EXPECT_EQ(instance.weaponPoints[0][0].hitLocationNode, LWing);
    EXPECT_EQ(instance.weaponPoints[0][1].hitLocationNode, RWing);
    EXPECT_EQ(instance.weaponPoints[0][0].transform.m[3][0], -3.0f);
    EXPECT_EQ(instance.weaponPoints[0][1].transform.m[3][0], 3.0f);
    // Flares: the model origin; the other categories have no firepoints here.
    ASSERT_EQ(instance.weaponPoints[5].size(), 1u);
    EXPECT_EQ(instance.weaponPoints[5][0].hitLocationNode, Body);
    for (int32_t category : {1, 2, 3, 4, 6, 7})
        EXPECT_TRUE(instance.weaponPoints[size_t(category)].empty()) << category;

    // In the world: the instance transform with its scale.
    maMatrix4x4 placed = maMatrix4x4_Identity;
    placed.m[3][2] = 100.0f;
    instance.State().matrix = placed;
    instance.SetModelScale(2.0f);
    const maMatrix4x4 world = instance.GetWeaponPointTransform(0, 1, true);
    EXPECT_EQ(world.m[3][0], 6.0f);
    EXPECT_EQ(world.m[3][2], 100.0f);

    instance.ResetRenderState();
    instance.ResetForEntity();
    EXPECT_EQ(instance.weaponPoints[0].size(), 2u);
}

namespace
{
// Crew type 7's idle lasts 2 s, its panic does not exist (0); clip 1 lasts 3 s.
float TestCrewDuration(uint8_t crewType, int32_t animation, int32_t clip)
{
    if (animation == gfxPlaneCrew_Clip)
        return clip == 1 ? 3.0f : 0.0f;
    return crewType == 7 && animation == 0 ? 2.0f : 0.0f;
}
}  // namespace

// What the crew state machines write: each writer says whether the time has reached the length of
// what the member now plays; gunners are addressed by turret through level 0's pairing.
TEST_F(PlaneInstanceState, CrewStatesTakeAnimationsClipsAndCrewsAndReportTheirEnd)
{
    gfxPlaneCrew_SetDurationLookup(&TestCrewDuration);
    instance.SetPilotCrew(0, 7);
    struct Case
    {
        int32_t animation;
        int32_t clip;
        float time;
        bool reached;
    };
    const Case cases[] = {
        {0, 0, 1.999f, false}, {0, 0, 2.0f, true},  // idle, 2 s
        {4, 0, 0.0f, true},                         // no such animation: always reached
        {gfxPlaneCrew_Clip, 1, 2.5f, false}, {gfxPlaneCrew_Clip, 1, 3.0f, true},
        {gfxPlaneCrew_Clip, 9, 0.0f, true},  // a clip outside the list
    };
    for (const Case& c : cases)
    {
        const bool reached = c.animation == gfxPlaneCrew_Clip ? instance.SetPilotClip(0, c.clip, c.time, -1.0f, 0.25f)
                                                              : instance.SetPilotAnimation(0, c.animation, c.time, 0.5f, -0.5f);
        EXPECT_EQ(reached, c.reached) << c.animation << " " << c.clip << " at " << c.time;
        const gfxPlaneCrewState* pilot = instance.GetPilotState(0);
        ASSERT_NE(pilot, nullptr);
        EXPECT_EQ(pilot->animation, c.animation);
        EXPECT_EQ(pilot->clip, c.animation == gfxPlaneCrew_Clip ? c.clip : 0);
        EXPECT_EQ(pilot->time, c.time);
        EXPECT_EQ(pilot->blendA, c.animation == gfxPlaneCrew_Clip ? -1.0f : 0.5f);
        EXPECT_EQ(pilot->crewType, 7);
    }
    // A position past the last writes nothing and reports the end.
    EXPECT_TRUE(instance.SetPilotAnimation(1, 0, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(instance.GetPilotState(1), nullptr);

    // Gunners: the turret's paired position takes the state (blends 0), the other keeps its own.
    const int32_t paired = lods[0].GetTurretGunner(0);
    ASSERT_GE(paired, 0);
    const int32_t other = 1 - paired;
    instance.SetGunnerCrew(0, 7);
    EXPECT_FALSE(instance.SetGunnerAnimation(0, 0, 1.0f));
    EXPECT_TRUE(instance.SetGunnerClip(0, 1, 3.5f));
    EXPECT_EQ(instance.GetGunnerState(paired)->animation, gfxPlaneCrew_Clip);
    EXPECT_EQ(instance.GetGunnerState(paired)->clip, 1);
    EXPECT_EQ(instance.GetGunnerState(paired)->crewType, 7);
    EXPECT_EQ(instance.GetGunnerState(paired)->blendA, 0.0f);
    EXPECT_EQ(instance.GetGunnerState(other)->animation, 0);
    EXPECT_EQ(instance.GetGunnerState(other)->crewType, gfxPlaneCrew_PositionType);
    // A turret without a gunner changes nothing.
    EXPECT_TRUE(instance.SetGunnerAnimation(5, 2, 9.0f));
    instance.SetGunnerCrew(5, 3);
    EXPECT_EQ(instance.GetGunnerState(other)->crewType, gfxPlaneCrew_PositionType);

    // Without the crew module every length is 0; a reset gives the positions back their own crews.
    gfxPlaneCrew_SetDurationLookup(nullptr);
    EXPECT_TRUE(instance.SetPilotAnimation(0, 0, 0.0f, 0.0f, 0.0f));
    instance.ResetRenderState();
    EXPECT_EQ(instance.GetPilotState(0)->crewType, gfxPlaneCrew_PositionType);
    EXPECT_EQ(instance.GetGunnerState(paired)->animation, 0);
    EXPECT_EQ(instance.GetGunnerState(paired)->time, 0.0f);
}
