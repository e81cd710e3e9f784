/*
 * Drives the muzzle flare manager and its simple, complex and overheat instances without an engine
 * behind them. The fixture points the manager's hooks at a FlareWorld reached through g_world,
 * which hands out effects and references, counts releases and collects log messages. Test entities
 * pass through the hooks disguised as aiEntity pointers, and receive the lights added to them. The
 * tests create instances, start, stop and update them, then read the counters, transforms, lights
 * and log. The hooks must be in place before a manager is built, and instances go back before it
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DevSupport/Messages/DS_ScratchPad.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "SL_EffectInstance.h"
#include "SL_EffectReference.h"
#include "Tracing/CR_Log.h"

namespace
{
// Entities of the test: what the flare hooks report of them.
struct FlareEntity
{
    int32_t type = 0; // 0 simple AI, 2 the player, 5 not an aircraft
    std::string name = "bf109";
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    // Returned by the weapon point hook for selector -1; other selectors yield no points.
    std::vector<gfxWeaponPoint> forward;
    // When false, both the transform hook and the light hook report failure, as for an entity with
    // no plane to attach to.
    bool planeInstance = true;
    std::vector<gfxPlaneInstanceLight> lights;
};

// The state behind the hooks. Effects and references live in deques because appending to one
// leaves the addresses of its earlier elements valid, and the manager keeps such pointers.
struct FlareWorld
{
    std::deque<slEffectInstance> effects;
    std::deque<slEffectReference> references;
    int32_t referenceBudget = 1000;
    // Falls when a reference is destroyed, though the object itself stays in the deque. The budget
    // is compared with this number, so returned references can be taken again.
    int32_t liveReferences = 0;
    int32_t released = 0;
    bool failEffects = false;
    maVector3D camera = maVector3D(0.0f, 0.0f, 0.0f);
    std::vector<std::pair<int32_t, std::string>> log;
};
// The hooks capture nothing, so they reach the running test's state through this pointer. It is
// set from SetUp to TearDown.
FlareWorld* g_world = nullptr;

FlareEntity* AsFlareEntity(const aiEntity* entity)
{
    // The pointer really leads to a FlareEntity, so it may be used only by way of the hooks;
    // reading it as an aiEntity would read unrelated memory.
    return reinterpret_cast<FlareEntity*>(const_cast<aiEntity*>(entity));
}
aiEntity* AsAiEntity(FlareEntity* entity)
{
    return reinterpret_cast<aiEntity*>(entity);
}

void CollectFlareLog(int32_t level, const char* message, const char*, int32_t)
{
    // A message that arrives while no test is set up is dropped.
    if (g_world != nullptr)
        g_world->log.emplace_back(level, message);
}
// Answering false for each level lets a logged error be recorded and checked, where it could
// otherwise end the run.
bool FlareNeverFatal(int32_t)
{
    return false;
}

class MuzzleFlareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before anything else, because building the manager at the end already calls the
        // effect hook.
        g_world = &m_world;
        crLog_SetForwardHook(CollectFlareLog);
        // The previous fatal test is kept so that TearDown can put it back.
        m_fatal = crLog_SetFatalTest(crLog_GetInstance(), FlareNeverFatal);
        gfxMuzzleFlareHooks& hooks = gfxMuzzleFlare_GetHooks();
        hooks.createEffect = [](slEffectID, slEffectEventHandler*) -> slEffectInstance* {
            if (g_world->failEffects)
                return nullptr;
            g_world->effects.emplace_back();
            g_world->effects.back().localTransform = maMatrix4x4_Identity;
            return &g_world->effects.back();
        };
        // Counts the release and nothing more; the effect stays readable in the deque, so a test
        // can still look at it.
        hooks.releaseEffect = [](slEffectInstance*) { ++g_world->released; };
        // Fails for a null instance and when the budget is used up, which lets a test act out an
        // exhausted reserve.
        hooks.createReference = [](slEffectInstance* instance) -> slEffectReference* {
            if (instance == nullptr || g_world->liveReferences >= g_world->referenceBudget)
                return nullptr;
            ++g_world->liveReferences;
            g_world->references.emplace_back();
            g_world->references.back().instance = instance;
            return &g_world->references.back();
        };
        hooks.destroyReference = [](slEffectReference*) { --g_world->liveReferences; };
        hooks.entityType = [](const aiEntity* e) { return AsFlareEntity(e)->type; };
        hooks.entityName = [](const aiEntity* e) { return AsFlareEntity(e)->name.c_str(); };
        hooks.entityPosition = [](const aiEntity* e) { return AsFlareEntity(e)->position; };
        // For other selectors the output is left untouched, so a turret selector ends up without
        // points.
        hooks.weaponPoints = [](const aiEntity* e, int32_t selector, std::vector<gfxWeaponPoint>* out) {
            if (selector == -1)
                *out = AsFlareEntity(e)->forward;
        };
        hooks.weaponPointTransform = [](const aiEntity* e, int32_t category, int32_t index, maMatrix4x4* out) {
            if (!AsFlareEntity(e)->planeInstance)
                return false;
            *out = maMatrix4x4_Identity;
            // Writes the point's identity into the x translation, so a matrix tells which point it
            // came from: gun 2 gives x = 2.
            out->m[3][0] = float(category * 100 + index);
            return true;
        };
        hooks.addLight = [](const aiEntity* e, gfxPlaneInstanceLight* light) {
            // The light is copied before the result is given, so a test sees what was offered even
            // if the hook reports failure.
            AsFlareEntity(e)->lights.push_back(*light);
            return AsFlareEntity(e)->planeInstance;
        };
        hooks.cameraPosition = [](maVector3D* out) {
            *out = g_world->camera;
            return true;
        };
        // Read as r / 2^31 - 1 this is 1.5 - 1 = 0.5. A constant value makes the noise and delays
        // below exact.
        hooks.random = []() { return 0xC0000000u; }; // e = 0.5
        m_manager = std::make_unique<gfxMuzzleFlareManager>(gfxMuzzleFlareManager::Effects{});
    }
    void TearDown() override
    {
        // Hand every instance back first: the manager reports a leak otherwise.
        for (MuzzleFlareInstance* instance : m_created)
            m_manager->ReleaseInstance(instance);
        // The manager goes while the hooks and the world still answer it; both are taken away
        // afterwards.
        m_manager.reset();
        gfxMuzzleFlare_ResetHooks();
        crLog_SetFatalTest(crLog_GetInstance(), m_fatal);
        crLog_SetForwardHook(nullptr);
        g_world = nullptr;
    }
    static std::vector<gfxWeaponPoint> Guns(int32_t n)
    {
        std::vector<gfxWeaponPoint> points;
        for (int32_t i = 0; i < n; ++i)
            points.push_back({gfxWeaponPoint_Gun, i});
        return points;
    }
    FlareEntity* Entity(int32_t type, int32_t guns)
    {
        // Each entity has its own allocation, so its address stays put when the vector grows and
        // the instances made for it keep a valid pointer.
        m_entities.push_back(std::make_unique<FlareEntity>());
        m_entities.back()->type = type;
        m_entities.back()->forward = Guns(guns);
        return m_entities.back().get();
    }
    MuzzleFlareInstance* Create(FlareEntity* entity, int32_t selector = -1)
    {
        MuzzleFlareInstance* instance = m_manager->CreateInstance(AsAiEntity(entity), selector);
        // Recorded so that TearDown can release it. A test that releases instances itself must
        // empty this list.
        m_created.push_back(instance);
        return instance;
    }
    bool Logged(const char* text) const
    {
        for (const auto& [level, message] : m_world.log)
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }

    FlareWorld m_world;
    crLogFatalTest m_fatal = nullptr;
    std::unique_ptr<gfxMuzzleFlareManager> m_manager;
    std::vector<std::unique_ptr<FlareEntity>> m_entities;
    std::vector<MuzzleFlareInstance*> m_created;
};

TEST_F(MuzzleFlareTest, KindFollowsTheEntity)
{
    struct Case
    {
        int32_t type;
        const char* name;
        bool complex;
    };
    // Type 2 is complex whatever its name; a type 0 entity becomes complex with the name
    // "cs_lead", but not with a bare "CS".
    for (const Case& c : {Case{0, "bf109", false}, Case{1, "me110", false}, Case{2, "spitfire", true},
                          Case{0, "cs_lead", true}, Case{0, "CS", false}})
    {
        FlareEntity* e = Entity(c.type, 2);
        e->name = c.name;
        MuzzleFlareInstance* instance = Create(e);
        EXPECT_EQ(dynamic_cast<MuzzleFlareInstanceComplex*>(instance) != nullptr, c.complex) << c.name;
    }
    EXPECT_EQ(m_manager->GetAllocationCount(), 5);
    // Releasing null is accepted and leaves the count alone.
    m_manager->ReleaseInstance(nullptr);
    EXPECT_EQ(m_manager->GetAllocationCount(), 5);
}

TEST_F(MuzzleFlareTest, AtMostTwentyOneSimpleInstancesShow)
{
    std::vector<MuzzleFlareInstance*> instances;
    for (int32_t i = 0; i < 22; ++i)
        instances.push_back(Create(Entity(0, 2)));
    for (int32_t i = 0; i < 21; ++i)
        instances[size_t(i)]->Start();
    EXPECT_EQ(m_manager->GetActiveSimpleCount(), 21);
    // Each instance has two guns and takes one reference per gun: 21 x 2 = 42.
    EXPECT_EQ(m_world.liveReferences, 42);
    // The start of number 22 is refused without a word to the caller, and it takes no references.
    // IsPlaying is how to find out.
    instances[21]->Start();
    EXPECT_FALSE(instances[21]->IsPlaying());
    EXPECT_EQ(m_manager->GetActiveSimpleCount(), 21);
    EXPECT_EQ(m_world.liveReferences, 42);
    // Restarting a playing one gives back and takes again.
    instances[0]->Start();
    EXPECT_EQ(m_manager->GetActiveSimpleCount(), 21);
    instances[0]->Stop();
    EXPECT_EQ(m_manager->GetActiveSimpleCount(), 20);
    EXPECT_EQ(m_world.liveReferences, 40);
    // A simple instance leaves the active list as soon as it stops, unlike a complex one.
    EXPECT_FALSE(instances[0]->IsInList());
}

TEST_F(MuzzleFlareTest, AnInstanceWithoutReferencesStillCountsAndItsReleaseGivesTheCountBack)
{
    // A plane without points, and one whose references the reserve refuses: each counts while
    // playing and lowers the count again when stopped, so the limit does not leak.
    m_world.referenceBudget = 0;
    // Thirty rounds go well past the limit of 21, so a count lost in each round would in the end
    // block a start. Even rounds have no points, odd ones have three that are refused a reference.
    for (int32_t round = 0; round < 30; ++round)
    {
        MuzzleFlareInstance* instance = Create(Entity(0, round % 2 == 0 ? 0 : 3));
        instance->Start();
        EXPECT_EQ(m_manager->GetActiveSimpleCount(), 1);
        instance->Stop();
        EXPECT_EQ(m_manager->GetActiveSimpleCount(), 0);
    }
}

namespace
{
bool s_padOpen = false;
std::vector<std::string> s_padLines;
// The first hook says whether the pad is open and the second collects the lines; the others are
// left null. The hooks capture nothing, hence the static state above.
const dpScratchPadHooks k_padHooks = {[]() { return s_padOpen; }, [](const char* text) { s_padLines.push_back(text); },
                                      nullptr, nullptr, nullptr, nullptr, nullptr};
}  // namespace

TEST_F(MuzzleFlareTest, EachUpdateReportsTheSimpleCountOnAnOpenScratchPad)
{
    dpScratchPad_SetHooks(&k_padHooks);
    // This state is static and outlives a test, so it is reset before use.
    s_padLines.clear();
    s_padOpen = false;
    std::vector<MuzzleFlareInstance*> instances;
    // Three instances are created and two started, so the reported 2 shows that playing instances
    // are counted.
    for (int32_t i = 0; i < 3; ++i)
        instances.push_back(Create(Entity(0, 2)));
    instances[0]->Start();
    instances[1]->Start();
    m_manager->Update(0.0f);
    EXPECT_TRUE(s_padLines.empty());
    s_padOpen = true;
    m_manager->Update(0.0f);
    m_manager->Update(0.0f);
    EXPECT_EQ(s_padLines, (std::vector<std::string>{"Active Simple Muzzles: 2", "Active Simple Muzzles: 2"}));
    // The pad's state still says open, so the unchanged line count shows that removing the hooks
    // is enough to silence the report.
    dpScratchPad_SetHooks(nullptr);
    m_manager->Update(0.0f);
    EXPECT_EQ(s_padLines.size(), 2u);
}

TEST_F(MuzzleFlareTest, CameraDistanceLimitIsInclusiveAtOneThousand)
{
    struct Case
    {
        float x;
        bool shows;
    };
    for (const Case& c : {Case{1000.0f, true}, Case{1000.1f, false}})
    {
        FlareEntity* e = Entity(0, 1);
        e->position = maVector3D(c.x, 0.0f, 0.0f);
        MuzzleFlareInstance* instance = Create(e);
        instance->Start();
        EXPECT_EQ(instance->IsPlaying(), c.shows) << c.x;
        // In the second case the start was refused, so this also stops an instance that never
        // played.
        instance->Stop();
    }
}

TEST_F(MuzzleFlareTest, ComplexGroupsTakeAlternatePointsUpToTen)
{
    struct Case
    {
        int32_t guns;
        std::vector<int32_t> group0, group1;
    };
    // Point i goes to group i % 2 and a group holds five, so of 12 guns points 10 and 11 are left
    // out. Three guns split into 0 and 2 against 1.
    for (const Case& c : {Case{12, {0, 2, 4, 6, 8}, {1, 3, 5, 7, 9}}, Case{3, {0, 2}, {1}}, Case{0, {}, {}}})
    {
        auto* instance = static_cast<MuzzleFlareInstanceComplex*>(Create(Entity(2, c.guns)));
        for (int32_t g = 0; g < 2; ++g)
        {
            const std::vector<int32_t>& expected = g == 0 ? c.group0 : c.group1;
            const MuzzleFlareInstanceComplex::Group& group = instance->GetGroup(g);
            std::vector<int32_t> got;
            // The first point has a field of its own and the rest follow in a list; an index of -1
            // marks an unused place in either.
            if (group.primary.index != -1)
                got.push_back(group.primary.index);
            for (const gfxWeaponPoint& p : group.further)
                if (p.index != -1)
                    got.push_back(p.index);
            EXPECT_EQ(got, expected) << c.guns << " guns, group " << g;
        }
    }
}

TEST_F(MuzzleFlareTest, ComplexStartMakesEffectsAndReferencesButNoneForTurretPoints)
{
    FlareEntity* e = Entity(2, 0);
    // By position the points alternate: group 0 gets gun 0 and the turret, group 1 gets gun 1 and
    // gun 2. The first point of a group carries the effect and the later ones carry references.
    e->forward = {{gfxWeaponPoint_Gun, 0}, {gfxWeaponPoint_Gun, 1}, {gfxWeaponPoint_Turret, 0}, {gfxWeaponPoint_Gun, 2}};
    auto* instance = static_cast<MuzzleFlareInstanceComplex*>(Create(e));
    instance->Start();
    EXPECT_EQ(m_world.effects.size(), 3u); // the simple effect and one a group
    EXPECT_EQ(instance->GetGroup(0).references[0], nullptr); // turret point
    EXPECT_NE(instance->GetGroup(1).references[0], nullptr);
    EXPECT_FLOAT_EQ(instance->GetGroup(0).effect->worldTransform.m[3][0], 0.0f);
    // The reference took its transform from gun 2, whose x is 2.
    EXPECT_FLOAT_EQ(instance->GetGroup(1).references[0]->matrix.m[3][0], 2.0f);
    instance->Stop();
    // Stopping doesn't unlink a complex instance; it stays in the list after the call.
    EXPECT_TRUE(instance->IsInList());
    // Gives back the effects and references but not the object, which TearDown still hands to the
    // manager.
    instance->Release();
    EXPECT_EQ(m_world.liveReferences, 0);
    // One effect for each group. The simple effect belongs to the manager and is not released with
    // an instance.
    EXPECT_EQ(m_world.released, 2);
}

TEST_F(MuzzleFlareTest, ComplexLightsAreTwoAtMostWithTheNoiseOfTheirGroup)
{
    FlareEntity* e = Entity(2, 4);
    auto* instance = static_cast<MuzzleFlareInstanceComplex*>(Create(e));
    instance->Start();
    m_manager->Update(0.016f);
    m_manager->AddLights();
    // Four guns still make two lights, one for each group.
    ASSERT_EQ(e->lights.size(), 2u);
    // The fixed noise of 0.5 gives 2 + 0.1 x 0.5 = 2.05; the green part and the blue specular are
    // 0.8 of that, 1.64.
    const float v = 2.0f + 0.1f * 0.5f;
    EXPECT_FLOAT_EQ(e->lights[0].colour[0], v);
    EXPECT_FLOAT_EQ(e->lights[0].colour[1], 0.8f * v);
    EXPECT_FLOAT_EQ(e->lights[0].specular[2], 0.8f * v);
    EXPECT_FLOAT_EQ(e->lights[0].radius[0], 5.0f + 1.5f);
    EXPECT_FLOAT_EQ(e->lights[0].radius[1], 3.75f);
    // Translation (point 0 at x = 0) + up + 2.5 forward.
    EXPECT_FLOAT_EQ(e->lights[0].position[1], 1.0f);
    EXPECT_FLOAT_EQ(e->lights[0].position[2], 2.5f);
    // Group 1's light sits at its last reference (gun 3).
    EXPECT_FLOAT_EQ(e->lights[1].position[0], 3.0f);
}

TEST_F(MuzzleFlareTest, OverheatBurstsDelayTheGlowAndUnknownPointsDoNothing)
{
    FlareEntity* e = Entity(2, 2);
    MuzzleFlareInstanceOverheat* overheat = m_manager->CreateOverheatInstance(AsAiEntity(e), -1);
    ASSERT_NE(overheat, nullptr);
    m_created.push_back(overheat);
    // The entity has guns only, so a burst for a cannon point matches nothing and creates no
    // effect.
    overheat->PlayBurst(gfxWeaponPoint_Cannon, 0);
    EXPECT_FALSE(overheat->IsPlaying());
    EXPECT_EQ(overheat->GetGlow(0), nullptr);

    // e = 0.5 from the test generator: the glow waits 0.0625 s.
    overheat->PlayBurst(gfxWeaponPoint_Gun, 1);
    ASSERT_NE(overheat->GetSmoke(1), nullptr);
    slEffectInstance* glow = overheat->GetGlow(1);
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(overheat->IsPending(1));
    // 0.05 s is short of the 0.0625 s delay, so the glow is still waiting.
    m_manager->Update(0.05f);
    EXPECT_TRUE(overheat->IsPending(1));
    overheat->PlayBurst(gfxWeaponPoint_Gun, 1); // 0.05 s later: the delay starts again
    EXPECT_EQ(glow->GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);
    // 0.1 s has passed since the first burst but 0.05 s since the second. The glow would have
    // started by now had the second burst not reset the delay.
    m_manager->Update(0.05f);
    EXPECT_TRUE(overheat->IsPending(1));
    // Now 0.1 s has passed since the second burst, more than 0.0625 s, and the glow is asked to
    // restart.
    m_manager->Update(0.05f);
    EXPECT_FALSE(overheat->IsPending(1));
    EXPECT_NE(glow->GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);
    // The manager's simple effect, one smoke and one glow: the second burst used the existing pair
    // again.
    EXPECT_EQ(m_world.effects.size(), 3u); // created once each
}

TEST_F(MuzzleFlareTest, OverheatIsOnlyForThePlayerAndStartIsRefused)
{
    // The refusal returns null, so a caller has to check the result. Nothing was allocated, and
    // there is nothing to hand back.
    EXPECT_EQ(m_manager->CreateOverheatInstance(AsAiEntity(Entity(0, 2)), -1), nullptr);
    EXPECT_TRUE(Logged("MuzzleFlareOverheat is only for the player plane"));
    MuzzleFlareInstanceOverheat* overheat = m_manager->CreateOverheatInstance(AsAiEntity(Entity(2, 2)), -1);
    m_created.push_back(overheat);
    overheat->Start();
    EXPECT_TRUE(Logged("Use MuzzleFlareInstanceOverheat::PlayBurst()"));
    EXPECT_FALSE(overheat->IsPlaying());
    // A turret selector is reported but still yields an instance, one without points, and that has
    // to be released like the others.
    MuzzleFlareInstanceOverheat* turret = m_manager->CreateOverheatInstance(AsAiEntity(Entity(2, 2)), 0);
    m_created.push_back(turret);
    EXPECT_TRUE(Logged("Turret support not needed for overheat effect"));
    EXPECT_TRUE(turret->GetPoints().empty());
}

TEST_F(MuzzleFlareTest, ActiveListUnlinksDuringTheUpdateAndReportsADoubleAdd)
{
    FlareEntity* e = Entity(2, 1);
    MuzzleFlareInstanceOverheat* overheat = m_manager->CreateOverheatInstance(AsAiEntity(e), -1);
    m_created.push_back(overheat);
    MuzzleFlareInstance* simple = Create(Entity(0, 1));
    simple->Start();
    overheat->PlayBurst(gfxWeaponPoint_Gun, 0);
    EXPECT_EQ(m_manager->GetActiveListLength(), 2);
    // Like a complex instance, an overheat one stays linked when stopped; a later update removes
    // it once its effects have finished.
    overheat->Stop();
    // Stopped and its effects died out: the next update finds it idle and unlinks it.
    for (slEffectInstance& effect : m_world.effects)
        effect.flags |= slEffectInstanceFlag_Finished;
    m_manager->Update(0.1f);
    EXPECT_FALSE(overheat->GetNode()->IsLinked());
    EXPECT_EQ(m_manager->GetActiveListLength(), 1);
    // Linking a node twice would corrupt the list, so the second attempt is logged and the length
    // stays at 1.
    m_manager->AddToActiveList(simple->GetNode());
    EXPECT_TRUE(Logged("already in a list"));
    EXPECT_EQ(m_manager->GetActiveListLength(), 1);
}

// A mission's end destroys the manager with flares still in its active list (a complex one
// linked ahead of a simple one): deleting them touches no instance already gone.
TEST_F(MuzzleFlareTest, ResetWithLinkedInstancesUnlinksBeforeDeleting)
{
    MuzzleFlareInstance* complex = Create(Entity(2, 2));
    MuzzleFlareInstance* simple = Create(Entity(0, 1));
    ASSERT_NE(dynamic_cast<MuzzleFlareInstanceComplex*>(complex), nullptr);
    // Both are still playing when they are released below, so the manager has to deal with
    // instances that were never stopped.
    complex->Start();
    simple->Start();
    EXPECT_EQ(m_manager->GetActiveListLength(), 2);
    for (MuzzleFlareInstance* instance : m_created)
        m_manager->ReleaseInstance(instance);
    // The manager is about to go, and TearDown would otherwise release these instances through a
    // null pointer.
    m_created.clear();
    m_manager.reset(); // under AddressSanitizer a write into a deleted flare stops the test here
    // With both instances handed back, the count is zero and the destructor has nothing to report.
    EXPECT_FALSE(Logged("alloc count"));
}

TEST_F(MuzzleFlareTest, NonAircraftAndAFailedSimpleEffectAreReported)
{
    Create(Entity(5, 1));
    EXPECT_TRUE(Logged("Trying to create a MazzleFlareInstance for a non-aircraft entity"));
    // Moving the manager out leaves m_manager empty, and keep is destroyed before the next one is
    // built, because only one may exist at a time.
    std::unique_ptr<gfxMuzzleFlareManager> keep = std::move(m_manager);
    for (MuzzleFlareInstance* instance : m_created)
        keep->ReleaseInstance(instance);
    m_created.clear();
    keep.reset();
    // Set once the first manager is gone, so the failure hits the constructor of the next one,
    // which logs it and carries on.
    m_world.failEffects = true;
    m_manager = std::make_unique<gfxMuzzleFlareManager>(gfxMuzzleFlareManager::Effects{});
    EXPECT_TRUE(Logged("unable to create it's simple effect"));
}

TEST_F(MuzzleFlareTest, DestroyingWithInstancesOutReportsTheCount)
{
    Create(Entity(0, 1));
    // TearDown has nothing left to release, so the manager is destroyed with one instance
    // outstanding, the [1] in the message.
    m_created.clear(); // not handed back
    m_manager.reset();
    EXPECT_TRUE(Logged("gfxMuzzleFlareManager being destroyed when alloc count is [1]"));
}

TEST(MuzzleFlareDeathTest, ASecondManagerIsTheSingletonFatal)
{
    // The statement runs in a child process, so the hooks it sets don't reach the other tests.
    // There is no fixture here, and it must supply the effect hooks itself for the first manager
    // to be built. The text is matched against what the dying process writes to its error output.
    EXPECT_DEATH(
        {
            gfxMuzzleFlareHooks& hooks = gfxMuzzleFlare_GetHooks();
            static slEffectInstance simple;
            hooks.createEffect = [](slEffectID, slEffectEventHandler*) { return &simple; };
            hooks.releaseEffect = [](slEffectInstance*) {};
            gfxMuzzleFlareManager first{gfxMuzzleFlareManager::Effects{}};
            gfxMuzzleFlareManager second{gfxMuzzleFlareManager::Effects{}};
        },
        "Singleton initialised twice");
}
} // namespace
