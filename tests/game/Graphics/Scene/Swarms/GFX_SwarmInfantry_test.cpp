// Infantry soldiers: behaviours and their animation sets, phases, parachutes and the LOD grading of
// the per-frame update.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// Behaviour numbers are not animation set numbers: an unarmed walk (0) plays set 0, but fall (4)
// plays set 6.
constexpr int32_t k_walk = 0, k_march = 2, k_idle = 3, k_fall = 4, k_parachute = 5, k_none = 11;

// Files that record the phases they are asked to pose (set, phase, time).
struct RecordingPoser : gfxSwarmInfantryFiles
{
    struct Pose
    {
        int32_t set;
        int32_t phase;
        float time;
        bool operator==(const Pose&) const = default;
    };
    // The index and time are copied, so a recorded pose keeps the time it was asked for even
    // though the phase goes on advancing.
    void PosePhase(int32_t set, gfxSwarmInfantryAnimationPhase& phase) override
    {
        poses.push_back({set, phase.index, phase.time});
    }
    bool GetWeaponPointTransform(const gfxSwarmInfantryInstance&, maMatrix4x4*) const override { return false; }
    std::vector<Pose> poses;
};

// A store with two texture variant names (three variants with the model's own).
struct InfantryFixture : ::testing::Test
{
    gfxSwarmInfantryStore store{"soldier", 8, 3};

    // Attaching leaves the soldier without a behaviour, so a test that needs a phase must set one.
    // The first call in a test gets slot 0, which the test that frees slot 0 counts on.
    gfxSwarmInfantryInstance& Take(float x = 0.0f, float z = 0.0f, bool armed = false)
    {
        const int32_t slot = store.Allocate();
        gfxSwarmInfantryInstance& soldier = *store.GetInstance(slot);
        soldier.Attach(store, 0, 0, -1);
        soldier.matrix.m[3][0] = x;
        soldier.matrix.m[3][2] = z;
        // The update clears this flag on soldiers it hides but does not set it again, so it has to
        // be raised by hand here.
        soldier.renderFlags |= gfxSwarmInfantryFlag_Drawn;
        if (armed)
            soldier.renderFlags |= gfxSwarmInfantryFlag_Armed;
        return soldier;
    }
    // Returns a reference to the store's own phase, so tests can compare its address with a
    // soldier's phase pointer and set its time directly.
    gfxSwarmInfantryAnimationPhase& Phase(int32_t set, int32_t phase)
    {
        return store.GetAnimationSet(set).phases[size_t(phase)];
    }
    void Run(float seconds, float dt)
    {
        // The small margin keeps rounding in the summed time from adding a step: 1.0 s at 0.125 s
        // gives exactly eight updates. 0.125 is also exact in binary, so phase times can be
        // predicted.
        for (float t = 0.0f; t < seconds - 1e-6f; t += dt)
            store.Update(dt, view);
    }

    gfxSwarmInfantryView view;
};

TEST(GfxSwarmInfantryTable, BehavioursPickTheirSetsAndSpeeds)
{
    struct Case
    {
        int32_t behaviour;
        bool armed;
        const char* set;
        float speed;
    };
    // March picks the gun set with or without a weapon, while walk and run change set with the
    // armed flag and keep their speed.
    const Case cases[] = {
        {0, false, "walk", 2.0f},        {0, true, "walk_gun", 2.0f},       {1, false, "run", 6.0f},
        {1, true, "run_gun", 6.0f},      {2, false, "march_gun", 2.0f},     {2, true, "march_gun", 2.0f},
        {3, true, "idle_gun", 0.0f},     {4, true, "fall01", 0.0f},         {5, false, "parachute", 0.0f},
        {8, false, "attack_stand", 0.0f}, {10, true, "explo_big02", 0.0f}, {11, false, "none", 0.0f},
    };
    for (const Case& c : cases)
    {
        const int32_t set = gfxSwarmInfantry_GetBehaviourSet(c.behaviour, c.armed);
        EXPECT_EQ(gfxSwarmActorInfantry_GetAnimationName(set), c.set) << c.behaviour << " armed " << c.armed;
        // The last argument scales the speed, so a run of 6.0 at 0.5 comes out as 3.0.
        EXPECT_FLOAT_EQ(gfxSwarmActorInfantry_GetBehaviourSpeed(c.behaviour, c.armed, 0.5f), c.speed * 0.5f);
    }
    EXPECT_EQ(gfxSwarmInfantry_GetAnimationDescription(6)->phases, 5);
    EXPECT_EQ(gfxSwarmInfantry_GetAnimationDescription(6)->playMode, gfxSwarmInfantryPlay_Once);
    EXPECT_EQ(gfxSwarmInfantry_GetAnimationDescription(14)->phases, 1);
    // Set 14 is the last one described; the first index past it gives null rather than an error.
    EXPECT_EQ(gfxSwarmInfantry_GetAnimationDescription(15), nullptr);
}

TEST_F(InfantryFixture, BehaviourOutsideTheTableIsRefusedWithAnError)
{
    gfxSwarmInfantryInstance& soldier = Take();
    soldier.SetBehaviour(k_walk);
    gfxSwarmInfantryAnimationPhase* phase = soldier.phase;
    for (int32_t behaviour : {-1, 12, 40})
    {
        // A new capture for each value makes every refusal prove its own message, not one left by
        // an earlier pass.
        twLogCapture log;
        EXPECT_EQ(soldier.SetBehaviour(behaviour), -1);
        EXPECT_NE(log.Text().find("behaviour"), std::string::npos);
        // A refused behaviour must leave the soldier as he was, still walking and linked to the
        // same phase.
        EXPECT_EQ(soldier.behaviour, k_walk);
        EXPECT_EQ(soldier.phase, phase);
    }
    EXPECT_EQ(gfxSwarmActorInfantry_GetBehaviourSpeed(12, false, 1.0f), 0.0f);
}

TEST_F(InfantryFixture, OnePhaseSetsLinkPhaseZeroAndOthersDrawAmongTheirs)
{
    gfxSwarmInfantryInstance& soldier = Take(0.0f, 0.0f, true);
    // Twenty repeats would expose a random draw that now and then left phase 0 in a set that has
    // no other.
    for (int32_t behaviour : {k_march, k_parachute, k_none})
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_EQ(soldier.SetBehaviour(behaviour), 0);
            EXPECT_EQ(soldier.phase, &Phase(gfxSwarmInfantry_GetBehaviourSet(behaviour, true), 0));
        }
    // With 200 even draws among five phases, the chance of missing a given one is 0.8 to the power
    // 200, so an empty count means the draw is skewed.
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 200; ++i)
    {
        const int32_t phase = soldier.SetBehaviour(k_fall);
        ASSERT_GE(phase, 0);
        ASSERT_LT(phase, 5);
        ++seen[size_t(phase)];
        EXPECT_EQ(soldier.phase, &Phase(6, phase));
        // Fall may draw the phase the soldier already has; linking him again must not count him
        // twice.
        EXPECT_EQ(Phase(6, phase).CountMembers(), 1);
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
}

TEST_F(InfantryFixture, PhaseChoicesReplayFromTheLevelSeedWhateverTheThreadDraws)
{
    gfxSwarmInfantryInstance& soldier = Take();
    // Each call advances the generator behind the phase choices, so two runs compare equal only if
    // it is reseeded before each.
    const auto choices = [&soldier] {
        std::vector<int32_t> phases;
        for (int i = 0; i < 40; ++i)
            phases.push_back(soldier.SetBehaviour(k_fall));
        return phases;
    };
    gfxSwarmInfantry_SeedPhaseChoices(gfxSwarmInfantry_PhaseSeed);
    const std::vector<int32_t> first = choices();
    utlRandom* thread = utlRandom_GetCurrent();
    // Copies of the generator's whole state, here and after the seven draws, allow a bytewise
    // check of who moved it.
    const utlRandom before = *thread;
    gfxSwarmInfantry_SeedPhaseChoices(gfxSwarmInfantry_PhaseSeed);
    for (int i = 0; i < 7; ++i)
        utlRandom_UInt32(thread);
    const utlRandom drawn = *thread;
    EXPECT_EQ(choices(), first) << "the thread's draws do not move the phase choices";
    EXPECT_EQ(std::memcmp(&drawn, thread, sizeof(utlRandom)), 0) << "the choices draw nothing from the thread";
    // Guards the test itself: had the seven draws not changed the state, the two checks above
    // would prove nothing.
    EXPECT_NE(std::memcmp(&before, &drawn, sizeof(utlRandom)), 0);
    gfxSwarmInfantry_SeedPhaseChoices(gfxSwarmInfantry_PhaseSeed + 1);
    EXPECT_NE(choices(), first);
}

TEST_F(InfantryFixture, AttachClampsTheVariantAndKeepsTheActiveList)
{
    gfxSwarmInfantryInstance& a = Take();
    gfxSwarmInfantryInstance& b = Take();
    // The soldier is already attached to this store, so this must update him in place and not list
    // him a second time. Variant 9 is clamped to 2, the last of three.
    b.Attach(store, 1, 9, 0);
    EXPECT_EQ(b.variant, 2);
    EXPECT_EQ(b.lod, 1);
    EXPECT_EQ(b.behaviour, -1);
    EXPECT_EQ(store.GetActiveInstances().size(), 2u);
    b.SetBehaviourPhase(k_walk, 1);
    a.SetBehaviourPhase(k_walk, 1);
    // A phase keeps one list head per variant, so soldiers of different variants in the same phase
    // do not share a list.
    EXPECT_EQ(Phase(0, 1).heads[2], &b);
    EXPECT_EQ(Phase(0, 1).heads[0], &a);

    // Another actor takes it: it leaves this one's soldiers and its phase.
    gfxSwarmInfantryStore other("other", 2, 1);
    // There is no Detach first: attaching elsewhere has to unlink him from the old store's active
    // list and phase by itself. The new store has one variant, so 9 clamps to 0.
    b.Attach(other, 0, 9, -1);
    EXPECT_EQ(b.variant, 0);
    EXPECT_EQ(store.GetActiveInstances(), std::vector<gfxSwarmInfantryInstance*>{&a});
    EXPECT_EQ(other.GetActiveInstances().size(), 1u);
    EXPECT_EQ(Phase(0, 1).heads[2], nullptr);
    b.Detach();
    EXPECT_TRUE(other.GetActiveInstances().empty());

    // Freeing a slot detaches its soldier.
    store.Free(0);
    EXPECT_TRUE(store.GetActiveInstances().empty());
    EXPECT_EQ(Phase(0, 1).CountMembers(), 0);
    EXPECT_EQ(a.actor, nullptr);
}

TEST_F(InfantryFixture, SoldiersOfOnePhaseMoveInStepAndOnlyVisiblePhasesArePosed)
{
    // A threshold is needed even when LODs are not under test: with none, the update would clear
    // the Drawn flag and no phase would be posed.
    store.lodThresholds = {0.01f};
    // With a one second loop, the one second run below brings each phase back to the time it
    // started at.
    store.SetAnimationDuration(0, 1.0f);
    gfxSwarmInfantryInstance& a = Take(1.0f);
    gfxSwarmInfantryInstance& b = Take(2.0f);
    gfxSwarmInfantryInstance& c = Take(3.0f);
    a.SetBehaviourPhase(k_walk, 0);
    b.SetBehaviourPhase(k_walk, 0);
    c.SetBehaviourPhase(k_walk, 1);
    // Hides the only soldier of phase 1. The phase still has a member, so its time advances, but
    // it is not posed.
    c.renderFlags &= ~gfxSwarmInfantryFlag_Drawn;
    Phase(0, 0).time = 0.25f;
    Phase(0, 1).time = 0.5f;
    RecordingPoser poser;
    // The store gets the address of a local, so it must be reset before the poser goes out of
    // scope, since the fixture's store outlives it.
    store.SetPoser(&poser);
    Run(1.0f, 0.125f);
    EXPECT_EQ(a.phase, b.phase);
    EXPECT_FLOAT_EQ(Phase(0, 0).time, 0.25f);
    EXPECT_FLOAT_EQ(Phase(0, 1).time, 0.5f);
    EXPECT_EQ(Phase(0, 0).poseCount, 8u);
    EXPECT_EQ(Phase(0, 1).poseCount, 0u);
    // The files pose the visible phase once a frame at its advanced time, never the hidden one.
    ASSERT_EQ(poser.poses.size(), 8u);
    // The time is advanced before posing: the first pose is at 0.25 + 0.125 = 0.375, and the
    // eighth at 1.25, which wraps to 0.25.
    EXPECT_EQ(poser.poses.front(), (RecordingPoser::Pose{0, 0, 0.375f}));
    EXPECT_EQ(poser.poses.back(), (RecordingPoser::Pose{0, 0, 0.25f}));
    // Without files the soldier's weapon point is its world matrix.
    store.SetPoser(nullptr);
    maMatrix4x4 point;
    a.GetWeaponPointTransform(&point);
    EXPECT_EQ(std::memcmp(&point, &a.matrix, sizeof(point)), 0);

    // A phase nobody is linked to stands still; the nearest phase to a time is found.
    Phase(0, 1).Link(c);
    // Linking to phase 0 takes the soldier out of phase 1, which is left empty.
    Phase(0, 0).Link(c);
    Phase(0, 1).time = 0.5f;
    store.Update(0.125f, view);
    EXPECT_FLOAT_EQ(Phase(0, 1).time, 0.5f);
    // Phase 0 has moved on to 0.375, which is 0.075 from the wanted time, while phase 1 at 0.5 is
    // only 0.05 away.
    EXPECT_EQ(c.SetBehaviourNearTime(k_walk, 0.45f), 1);
    EXPECT_EQ(c.phase, &Phase(0, 1));
}

TEST_F(InfantryFixture, FallHoldsItsLastFrameThenLaterPhasesMergeIntoTheFirst)
{
    store.lodThresholds = {0.01f};
    store.SetAnimationDuration(6, 1.0f);
    gfxSwarmInfantryInstance& first = Take();
    gfxSwarmInfantryInstance& late = Take();
    first.SetBehaviourPhase(k_fall, 0);
    late.SetBehaviourPhase(k_fall, 2);
    Phase(6, 0).time = 0.5f;
    Phase(6, 2).time = 0.875f;
    // Phase 2 would reach 1.125, so it is held just short of the end at 0.9999. Phase 0 is still
    // playing at 0.75, so the late soldier stays where he is.
    store.Update(0.25f, view);
    EXPECT_FLOAT_EQ(Phase(6, 0).time, 0.75f);
    EXPECT_NEAR(Phase(6, 2).time, 1.0f - 0.0001f, 1e-6f);
    EXPECT_EQ(late.phase, &Phase(6, 2));
    // Phase 0 would reach 1.25 and is held too. Only now that both show the same last frame can
    // the late soldier move over without a visible jump.
    store.Update(0.5f, view);
    EXPECT_NEAR(Phase(6, 0).time, 1.0f - 0.0001f, 1e-6f);
    EXPECT_EQ(late.phase, &Phase(6, 0));
    EXPECT_EQ(Phase(6, 0).CountMembers(), 2);
    EXPECT_EQ(Phase(6, 2).CountMembers(), 0);
}

TEST_F(InfantryFixture, LodsFollowTheThresholdsAndTheLastHidesUntilShownAgain)
{
    view.fov = 1.0f;
    store.lodThresholds = {0.2f, 0.1f, 0.05f};
    // Turns a threshold into the distance at which it is crossed. With a field of view of 1,
    // thresholds 0.2, 0.1 and 0.05 give about 4.98, 9.99 and 20.0.
    const auto limit = [&](float t) { return 0.5f / std::tan(view.fov * t * 0.5f); };
    gfxSwarmInfantryInstance& far = Take(0.0f, limit(0.05f) + 1.0f);
    gfxSwarmInfantryInstance& middle = Take(0.0f, limit(0.1f) + 1.0f);
    gfxSwarmInfantryInstance& near = Take(0.0f, limit(0.2f) - 1.0f);
    gfxSwarmInfantryInstance& second = Take(0.0f, limit(0.2f) + 1.0f);
    // A zero time step grades the soldiers without advancing any animation.
    store.Update(0.0f, view);
    EXPECT_EQ(near.lod, 0);
    EXPECT_EQ(second.lod, 1);
    EXPECT_EQ(middle.lod, 2);
    // Beyond the last threshold the LOD stays at the last index, 2; only the cleared Drawn flag
    // tells this soldier from the middle one.
    EXPECT_EQ(far.lod, 2);
    EXPECT_EQ(far.renderFlags & gfxSwarmInfantryFlag_Drawn, 0u);
    EXPECT_NE(middle.renderFlags & gfxSwarmInfantryFlag_Drawn, 0u);
    // This soldier was taken third, so the update must have reordered the active list.
    EXPECT_EQ(store.GetActiveInstances().front(), &near);
    EXPECT_EQ(store.CountInstancesAtLod(2, false), 2);
    // With true, only drawn soldiers are counted, which leaves out the hidden far one.
    EXPECT_EQ(store.CountInstancesAtLod(2, true), 1);

    // Closer again, it stays hidden until the AI shows it.
    far.matrix.m[3][2] = 0.0f;
    store.Update(0.0f, view);
    EXPECT_EQ(far.lod, 0);
    EXPECT_EQ(far.renderFlags & gfxSwarmInfantryFlag_Drawn, 0u);
    store.SetAllVisible(true);
    EXPECT_EQ(store.CountInstancesAtLod(0, true), 2);

    // Fewer LODs than thresholds: the soldiers stay below the LOD count.
    store.lodCount = 2;
    middle.renderFlags |= gfxSwarmInfantryFlag_Drawn;
    store.Update(0.0f, view);
    EXPECT_EQ(middle.lod, 1);
    EXPECT_EQ(middle.renderFlags & gfxSwarmInfantryFlag_Drawn, 0u);

    // No thresholds: LOD -1, nobody drawn.
    store.lodThresholds.clear();
    // Everyone is shown first, so that the cleared flags below can only come from the update.
    store.SetAllVisible(true);
    store.Update(0.0f, view);
    for (gfxSwarmInfantryInstance* soldier : store.GetActiveInstances())
    {
        EXPECT_EQ(soldier->lod, -1);
        EXPECT_EQ(soldier->renderFlags & gfxSwarmInfantryFlag_Drawn, 0u);
    }
}

TEST_F(InfantryFixture, ParachutesUnfoldAndFoldInTheirTimes)
{
    store.lodThresholds = {0.01f};
    gfxSwarmInfantryInstance& soldier = Take();
    soldier.StartParachute(false);
    EXPECT_EQ(soldier.behaviour, k_parachute);
    // The value starts at -1 and rises by 2 a second, so the canopy has no size for the first half
    // second and is fully open after one second.
    EXPECT_FLOAT_EQ(soldier.parachute, -1.0f);
    Run(0.5f, 0.125f);
    EXPECT_FLOAT_EQ(soldier.parachute, 0.0f);
    EXPECT_EQ(gfxSwarmInfantryStore::GetParachuteScale(soldier).x, 0.0f);
    Run(0.25f, 0.125f);
    // At 0.5 the canopy is 0.25 wide but already 0.6 high: it does not unfold evenly, unlike the
    // folding below.
    EXPECT_FLOAT_EQ(gfxSwarmInfantryStore::GetParachuteScale(soldier).x, 0.25f);
    EXPECT_FLOAT_EQ(gfxSwarmInfantryStore::GetParachuteScale(soldier).y, 0.6f);
    Run(0.25f, 0.125f);
    EXPECT_FLOAT_EQ(soldier.parachute, 1.0f);
    EXPECT_EQ(soldier.renderFlags & gfxSwarmInfantryFlag_ParachuteOpening, 0u);

    soldier.ReleaseParachute();
    // The soldier goes idle at once, while the parachute keeps folding on its own flag.
    EXPECT_EQ(soldier.behaviour, k_idle);
    EXPECT_NE(soldier.renderFlags & gfxSwarmInfantryFlag_ParachuteClosing, 0u);
    // Folding takes 1.25 s, so five steps of 0.125 s bring it to half size on all three axes.
    Run(0.625f, 0.125f);
    const maVector3D half = gfxSwarmInfantryStore::GetParachuteScale(soldier);
    EXPECT_NEAR(half.x, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(half.y, half.x);
    EXPECT_FLOAT_EQ(half.z, half.x);
    Run(0.625f, 0.125f);
    EXPECT_NEAR(soldier.parachute, 0.0f, 1e-5f);
    // Ten steps of 0.1 may leave a rounding remainder near zero; one more step brings the value to
    // exactly zero and ends the folding.
    store.Update(0.125f, view);
    EXPECT_EQ(soldier.parachute, 0.0f);
    EXPECT_EQ(soldier.renderFlags & gfxSwarmInfantryFlag_ParachuteClosing, 0u);

    // Started open, it shows at once; LOD 3 and beyond take the second model.
    soldier.StartParachute(true);
    EXPECT_FLOAT_EQ(gfxSwarmInfantryStore::GetParachuteScale(soldier).y, 1.0f);
    EXPECT_EQ(gfxSwarmInfantryStore::GetParachuteModel(2), 0);
    EXPECT_EQ(gfxSwarmInfantryStore::GetParachuteModel(3), 1);
    EXPECT_EQ(gfxSwarmInfantryStore::GetParachuteModel(5), 1);
}
} // namespace
