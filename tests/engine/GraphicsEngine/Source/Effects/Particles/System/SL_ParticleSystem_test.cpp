/*
 * Checks the life of effect instances and references in the effect system: taking them from fixed
 * pools, the limits and their messages, release, and reuse of the slots. Most tests build a
 * prototype, make a small system, run frames through slTest_Frame or step by step, then read
 * counts, flags, handler calls and captured log text. Step by step, the order is UpdateVisibility,
 * UpdateSchedules, KickEmitters, WaitForEmitters, UpdateBounds, and what a release does depends on
 * where in that order it comes. Holds are plain useCount values that start at zero, so the tests
 * raise and drop them by hand where a game handle would.
 */
#include <gtest/gtest.h>

#include <set>

#include "../../SL_EffectTestSupport.h"
#include "Job/JOB_Manager.h"

namespace
{
// The last three values are limits: 4 emitters for an instance, 1024 instances and 1024
// references.
constexpr slEffectSystemSettings kSlGameSystem = {6291456u, 4, 1024, 1024};
}  // namespace

// Fills the pool to its limit and checks that a refused creation returns null, logs its warning
// and leaves the live count alone.
TEST(SlEffectSystem, PoolHandsOutTheLastInstanceFirstAndWarnsWhenFull)
{
    auto prototype = slTest_MakePrototype("flak", {{1.0f, 0.0f, 1.0f, 0}});
    slEffectSystem system(kSlGameSystem);
    EXPECT_EQ(system.GetJobGeneratorCount(), 9u);
    slEffectInstance* first = system.CreateInstance(prototype.get(), nullptr);
    // Slots are handed out from the end of the array: with 1024 of them the first instance sits at
    // index 1023.
    EXPECT_EQ(first, system.GetInstanceArray() + 1023);
    // A null prototype is refused without using up a slot, so the loop below can still make the
    // other 1023.
    EXPECT_EQ(system.CreateInstance(nullptr, nullptr), nullptr);
    for (int i = 1; i < 1024; ++i)
        ASSERT_NE(system.CreateInstance(prototype.get(), nullptr), nullptr);

    // Repeats of the same message are normally thinned out; while this object lives they are all
    // reported, which the count of 30 depends on.
    twReportEveryRepeat every;
    std::vector<int> warned;
    for (int attempt = 1; attempt <= 30; ++attempt)
    {
        // A new capture for each attempt, so that one warning can't be counted again by a later
        // attempt.
        twLogCapture log;
        EXPECT_EQ(system.CreateInstance(prototype.get(), nullptr), nullptr);
        if (log.Text().find("Reached reserve capacity of EffectInstance vector (1024)") != std::string::npos)
            warned.push_back(attempt);
    }
    EXPECT_EQ(warned.size(), 30u);  // every occurrence while every repeat is reported
    EXPECT_EQ(system.GetInstanceCount(), 1024u);
}

// The same failure without twReportEveryRepeat: the single slot is taken first, then 30 creations
// are refused.
TEST(SlEffectSystem, RepeatedCapacityWarningsThinOut)
{
    auto prototype = slTest_MakePrototype("one", {{1.0f, 0.0f, 1.0f, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 1, 1, 1});
    ASSERT_NE(system.CreateInstance(prototype.get(), nullptr), nullptr);
    // Occurrences are counted from the first failure of this process's run of the site.
    int reported = 0;
    for (int attempt = 0; attempt < 30; ++attempt)
    {
        twLogCapture log;
        system.CreateInstance(prototype.get(), nullptr);
        reported += log.Text().find("Reached reserve capacity") != std::string::npos ? 1 : 0;
    }
    // Only bounds are checked. The occurrence count lives as long as the process, so how many of
    // these 30 are reported depends on the tests that ran before.
    EXPECT_LT(reported, 30);
    EXPECT_GE(reported, 1);
}

TEST(SlEffectSystem, TooManyEmittersOrCompositorsAreFatal)
{
    slTestFatalScope fatal;
    // Each inner brace describes one emitter, so this prototype needs three where the system below
    // allows two.
    auto wide = slTest_MakePrototype("wide", {{1, 0, 1, 0}, {1, 0, 1, 0}, {1, 0, 1, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 2, 4, 4});

    twLogCapture log;
    EXPECT_EQ(system.CreateInstance(wide.get(), nullptr), nullptr);
    EXPECT_NE(log.Text().find("Effect prototype 'wide' needs 3 emitters, max is 2"), std::string::npos);

    log.Take();
    // The third argument is the number of compositors: 6 passes without the message, 7 brings it.
    // The log is read after both steps, so either of them may report it.
    system.UpdateVisibility(0.1f, nullptr, 6, nullptr);
    system.UpdateSchedules(0.1f);
    EXPECT_EQ(log.Text().find("more compositors"), std::string::npos);
    system.UpdateVisibility(0.1f, nullptr, 7, nullptr);
    system.UpdateSchedules(0.1f);
    EXPECT_NE(log.Text().find("Tried to use more compositors than the system can cope with"), std::string::npos);
}

// Runs the frame by hand to release an instance between WaitForEmitters and UpdateBounds. There
// the release may only set a flag; the handler call and the return of the slot come in later
// steps.
TEST(SlEffectSystem, ReleasesDuringTheParticleUpdateOnlyMark)
{
    auto prototype = slTest_MakePrototype("trail", {{5.0f, 0.0f, 5.0f, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 2, 4, 4});
    slTestHandler handler;
    slEffectInstance* instance = system.CreateInstance(prototype.get(), &handler);
    // One whole frame first, so that the instance has a running emitter when it is released.
    slTest_Frame(system, 0.1f);
    system.UpdateVisibility(0.1f, nullptr, 0, nullptr);
    system.UpdateSchedules(0.1f);
    system.KickEmitters(0.1f);
    system.WaitForEmitters(0.1f);
    system.ReleaseInstance(instance);
    EXPECT_NE(instance->GetFlags() & slEffectInstanceFlag_DestroyRequested, 0u);
    EXPECT_EQ(handler.Count("finished"), 0);
    EXPECT_EQ(system.GetInstanceCount(), 1u);
    // The mark is acted on here, but the slot is still counted as live and waits on the pending
    // list, so code after this step must not take a finished instance for a reclaimed one.
    system.UpdateBounds(0.1f);
    // Busy: force-finished at the bounds step, reclaimed by the next visibility step.
    EXPECT_EQ(handler.Count("finished"), 1);
    EXPECT_EQ(system.GetPendingReleaseCount(), 1u);
    EXPECT_EQ(system.GetInstanceCount(), 1u);
    system.UpdateVisibility(0.1f, nullptr, 0, nullptr);
    EXPECT_EQ(system.GetInstanceCount(), 0u);
    EXPECT_EQ(system.GetPendingReleaseCount(), 0u);
    system.UpdateSchedules(0.1f);
}

// Outside the particle update a release does its work within the call, unlike the marked release
// above. A busy instance still keeps its slot until the next frame, while an idle one gives it
// back immediately.
TEST(SlEffectSystem, ABusyInstanceReleasedIsFinishedAtOnce)
{
    auto prototype = slTest_MakePrototype("smoke", {{5.0f, 0.0f, 5.0f, 0}});
    auto quick = slTest_MakePrototype("quick", {});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 2, 4, 4});
    slTestHandler handler;
    slEffectInstance* instance = system.CreateInstance(prototype.get(), &handler);
    slTest_Frame(system, 0.1f);
    ASSERT_NE(instance->GetComponent(0), nullptr);
    system.ReleaseInstance(instance);
    EXPECT_EQ(handler.Count("finished"), 1);
    EXPECT_EQ(instance->GetSlotCount(), 0u);
    // The emitter instance has already gone back to its prototype, although the effect instance is
    // still in the pool.
    EXPECT_EQ(prototype->GetComponent(0)->GetInstancesExisting(), 0);
    slTest_Frame(system, 0.1f);
    EXPECT_EQ(system.GetInstanceCount(), 0u);

    // Nothing pending and nothing held: reclaimed at once, no handler call.
    slTestHandler quiet;
    slEffectInstance* idle = system.CreateInstance(quick.get(), &quiet);
    slTest_Frame(system, 0.1f);
    // Drops whatever the handler heard during creation and the first frame, so the check below
    // covers the release alone.
    quiet.heard.clear();
    system.ReleaseInstance(idle);
    EXPECT_TRUE(quiet.heard.empty());
    EXPECT_EQ(system.GetInstanceCount(), 0u);
}

TEST(SlEffectSystem, DestroyAllReportsHeldInstancesAndLeavesDanglingHandles)
{
    auto prototype = slTest_MakePrototype("kept", {{5.0f, 0.0f, 5.0f, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 2, 4, 4});
    // Declared ahead of CreateReference, which otherwise logs that the declaration is missing.
    prototype->DeclareUniqueInstances(1);
    slEffectInstance* held = system.CreateInstance(prototype.get(), nullptr);
    ASSERT_NE(system.CreateReference(held), nullptr);
    ++held->useCount;  // a handle the game forgot to drop
    EXPECT_EQ(held->useCount, 2);
    // The reference's own hold is given back before instances are looked at.
    slTest_Frame(system, 0.1f);
    twLogCapture log;
    // The use count goes from 2 to 1 as the reference is destroyed, and the 1 left over is what
    // the message reports. The instance is destroyed in spite of it.
    system.DestroyAll();
    EXPECT_EQ(twCountOf(log.Text(), "slEffectSystem::DestroyAll() failed as [kept] has a ref count of [1]"), 1);
    EXPECT_EQ(system.GetInstanceCount(), 0u);
    EXPECT_EQ(system.GetReferenceCount(), 0u);
    EXPECT_EQ(prototype->GetComponent(0)->GetInstancesExisting(), 0);

    log.Take();
    // The pointer still leads into the system's instance array, but that slot is no longer live.
    // The release must report this and change nothing, and the four creations that follow show
    // that no slot was lost.
    system.ReleaseInstance(held);
    EXPECT_NE(log.Text().find("Tried to destroy an effect instance that was never created (dangling slEffectPointer "
                              "across a restart?)"),
              std::string::npos);
    // The pool is whole again.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(system.CreateInstance(prototype.get(), nullptr), nullptr);
}

// With no reference involved, the whole count of 3 is reported. It is then reset to 0, and the
// next creation returns the same slot, so a leftover hold doesn't keep a slot out of the pool.
TEST(SlEffectSystem, DestroyAllWithAUseCountOfThree)
{
    auto prototype = slTest_MakePrototype("three", {{5.0f, 0.0f, 5.0f, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 2, 4, 4});
    slEffectInstance* held = system.CreateInstance(prototype.get(), nullptr);
    held->useCount = 3;
    twLogCapture log;
    system.DestroyAll();
    EXPECT_EQ(twCountOf(log.Text(), "slEffectSystem::DestroyAll() failed as [three] has a ref count of [3] which "
                                    "should be 0"),
              1);
    EXPECT_EQ(held->useCount, 0);
    EXPECT_EQ(system.CreateInstance(prototype.get(), nullptr), held);  // reused
}

// Follows the counts through creation, refusal, destruction and a second destruction of the same
// reference, in a system with room for two references.
TEST(SlEffectSystem, ReferencesLiveInTheHeapAndHoldTheirInstance)
{
    auto prototype = slTest_MakePrototype("guns", {{5, 0, 5, 0}, {5, 0, 5, 0}, {5, 0, 5, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 4, 2});
    slEffectInstance* instance = system.CreateInstance(prototype.get(), nullptr);
    twLogCapture log;
    slEffectReference* reference = system.CreateReference(instance);
    ASSERT_NE(reference, nullptr);
    // The missing declaration is only a warning: the reference is still made.
    EXPECT_NE(log.Text().find("DeclareUniqueInstances(int) never called"), std::string::npos);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(reference) % 16, 0u);
    // Four bytes follow the structure for each component, 3 x 4 = 12 here, holding the component
    // indices that start out as 0, 1, 2.
    EXPECT_EQ(slEffectReference::SizeFor(3), uint32_t(sizeof(slEffectReference)) + 12u);
    EXPECT_EQ(reference->componentCount, 3u);
    EXPECT_EQ(reference->enabled, 1);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(*reference->GetComponentIndex(i), i);
    EXPECT_EQ(instance->useCount, 1);
    EXPECT_EQ(instance->referenceCount, 1);
    EXPECT_EQ(system.GetHeap().GetBucket(0).usedBlocks, 1u);

    // The second reference fills the limit and raises both counts to 2. The refused third must not
    // touch them, or they would not be 1 after the first is destroyed below.
    ASSERT_NE(system.CreateReference(instance), nullptr);
    log.Take();
    EXPECT_EQ(system.CreateReference(instance), nullptr);
    EXPECT_NE(log.Text().find("Reached reserve capacity of EffectReference vector (2)"), std::string::npos);

    system.DestroyReference(reference);
    EXPECT_EQ(instance->useCount, 1);
    EXPECT_EQ(instance->referenceCount, 1);
    log.Take();
    // The pointer is looked up among the known references first, so destroying it twice is
    // reported and doesn't take a second use from the instance.
    system.DestroyReference(reference);
    EXPECT_NE(log.Text().find("doesn't exist in the known reference array"), std::string::npos);
    EXPECT_EQ(instance->useCount, 1);

    // A handle released with slEffectPointer::Release leaves the instance running.
    slEffectPointer pointer{instance};
    // Setting the pointer takes no hold, so it is added by hand: 1 from the remaining reference
    // plus 1 makes 2, and Release brings it back to 1.
    ++instance->useCount;
    pointer.Release();
    EXPECT_EQ(pointer.instance, nullptr);
    EXPECT_EQ(instance->useCount, 1);
}

TEST(SlEffectSystem, OneAndFourWorkersGiveTheSameState)
{
    // The same frames with and without workers: every instance's clock, flags and box agree.
    auto run = [](bool workers) {
        // Starts empty, so the run without workers has no job manager at all. Declared before the
        // system so that it is destroyed after it, on every way out of the lambda.
        std::unique_ptr<jobManager, void (*)(jobManager*)> manager(nullptr, [](jobManager*) { jobManager::DestroyInstance(); });
        if (workers)
        {
            jobManagerSettings settings;
            settings.workerThreadCount = 4;
            manager.reset(jobManager::CreateInstance(settings));
            manager->Start();
        }
        auto prototype = slTest_MakePrototype("mix", {{0.3f, 0.0f, 2.0f, 0}, {0.7f, 0.5f, 1.0f, 0}}, {{"e", 0, 0.4f}});
        slEffectSystem system(slEffectSystemSettings{1u << 20, 2, 300, 4});
        std::vector<slEffectInstance*> held;
        std::vector<float> state;
        // Instances are added on frames 0, 3, up to 39, which is 14 times 20 = 280. That stays
        // below the limit of 300, so no creation is refused and both runs see the same instances.
        for (int frame = 0; frame < 40; ++frame)
        {
            if (frame % 3 == 0)
                for (int i = 0; i < 20; ++i)
                    if (slEffectInstance* instance = system.CreateInstance(prototype.get(), nullptr))
                        instance->SetPosition(float(i), float(frame), 0.0f);
            slTest_Frame(system, 0.05f);
        }
        for (uint32_t i = 0; i < system.GetInstanceCount(); ++i)
        {
            // States are gathered in live order and compared by position, so the workers must not
            // change the order of the live instances either.
            const slEffectInstance* instance = system.GetLiveInstance(i);
            state.push_back(instance->GetTime());
            state.push_back(float(instance->GetFlags()));
            for (int a = 0; a < 6; ++a)
                state.push_back(instance->GetBoundingBox()[a]);
        }
        state.push_back(float(system.GetInstanceCount()));
        return state;
    };
    const std::vector<float> inline_ = run(false);
    const std::vector<float> threaded = run(true);
    // Exact equality of floats is meant: both runs must do the same arithmetic in the same order
    // for each instance.
    EXPECT_EQ(inline_, threaded);
    // Guards against comparing two nearly empty runs. An instance adds 8 values and the count adds
    // 1, so more than 10 needs at least two live instances.
    EXPECT_GT(inline_.size(), 10u);
}

TEST(SlEffectSystem, ListActiveEffectsCountsInstancesAndEmittersByName)
{
    auto smoke = slTest_MakePrototype("smoke", {{5, 0, 5, 0}, {5, 0, 5, 0}});
    auto fire = slTest_MakePrototype("fire", {{5, 0, 5, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 2, 8, 2});
    system.CreateInstance(smoke.get(), nullptr);
    system.CreateInstance(fire.get(), nullptr);
    system.CreateInstance(smoke.get(), nullptr);
    twLogCapture log;
    system.ListActiveEffects();
    const std::string text = log.Text();
    const size_t head = text.find("=== Current effect instances active ===");
    // Emitters are summed over the instances of a name: two smoke instances with two emitters each
    // give 4. Smoke was created first, so the order checked below comes from the names.
    const size_t first = text.find("[fire] has [1] instances, [1] total emitters");
    const size_t second = text.find("[smoke] has [2] instances, [4] total emitters");
    // The search starts inside the heading, whose own runs of equals signs are too short to match,
    // so it finds the closing line.
    const size_t tail = text.find("===================================", head + 10);
    ASSERT_NE(head, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(head, first);
    EXPECT_LT(first, second);  // in name order
    EXPECT_LT(second, tail);
}

// FinishUnheld ends instances whose use count is zero without waiting for a frame or for their
// particles, and leaves held ones running.
TEST(SlEffectSystem, FinishUnheldEndsWhatNothingHoldsSoReservesCanGoBack)
{
    auto prototype = slTest_MakePrototype("exhaust", {{5.0f, 0.0f, 5.0f, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 2, 4, 4});
    prototype->DeclareUniqueInstances(2);
    slTestHandler handler;
    slEffectInstance* held = system.CreateInstance(prototype.get(), &handler);
    slEffectInstance* dying = system.CreateInstance(prototype.get(), &handler);
    held->useCount = 1;
    dying->useCount = 1;
    slTest_Frame(system, 0.1f);
    ASSERT_NE(dying->GetComponent(0), nullptr);
    // Stopped and let go: its particles would play out over the next frames.
    dying->StopEmitting();
    dying->useCount = 0;
    // Both instances share this handler, so it is emptied just before the call to show that
    // neither is reported.
    handler.heard.clear();
    system.FinishUnheld();
    EXPECT_EQ(system.GetInstanceCount(), 1u);
    EXPECT_TRUE(handler.heard.empty()); // the handlers are not told
    // The held one is untouched; once it goes too, the reserves can be given back.
    ASSERT_NE(held->GetComponent(0), nullptr);
    held->useCount = 0;
    system.ReleaseInstance(held);
    slTest_Frame(system, 0.1f);
    EXPECT_EQ(system.GetInstanceCount(), 0u);
    prototype->DeclareUniqueInstances(0);
}
