#include <gtest/gtest.h>

#include "SL_EffectTestSupport.h"

namespace
{
constexpr slEffectSystemSettings kSlSmallSystem = {1u << 20, 4, 8, 8};

class EffectInstanceTest : public ::testing::Test
{
protected:
    // Prototypes are kept here, so that they outlive the system that runs them.
    std::shared_ptr<slEffectPrototype> Make(const char* name, std::vector<slTestItem> items,
                                            std::vector<slTestEvent> events = {})
    {
        m_prototypes.emplace_back(slTest_MakePrototype(name, std::move(items), std::move(events)));
        return m_prototypes.back();
    }

    std::vector<std::shared_ptr<slEffectPrototype>> m_prototypes;
    slEffectSystem system{kSlSmallSystem};
    slTestHandler handler;

    slEffectInstance* Create(const slEffectPrototype& prototype)
    {
        // Held, as the game's handles hold it, so that the system does not reclaim it.
        slEffectInstance* instance = system.CreateInstance(&prototype, &handler);
        EXPECT_NE(instance, nullptr);
        if (instance != nullptr)
            ++instance->useCount;
        return instance;
    }
    static int LiveComponents(const slEffectInstance* instance)
    {
        int n = 0;
        for (uint32_t i = 0; i < instance->GetSlotCount(); ++i)
            n += instance->GetComponent(i) != nullptr ? 1 : 0;
        return n;
    }
};
}  // namespace

TEST_F(EffectInstanceTest, AScheduleItemRecreatesItsComponentUntilItsWindowCloses)
{
    // A 1 s component in a 5 s window, frames of 0.25 s.
    auto prototype = Make("smoke", {{1.0f, 0.0f, 5.0f, 0}});
    slEffectInstance* instance = Create(*prototype);
    std::vector<int> created;  // frames in which a new component appeared
    const slEffectComponentInstance* last = nullptr;
    for (int frame = 1; frame <= 28; ++frame)
    {
        slTest_Frame(system, 0.25f);
        const slEffectComponentInstance* now = instance->GetComponent(0);
        if (now != nullptr && now != last)
            created.push_back(frame);
        last = now;
    }
    // Each component finishes in its fourth frame; one update removes it, the next makes the new.
    EXPECT_EQ(created, (std::vector<int>{1, 6, 11, 16}));
    EXPECT_TRUE(instance->IsFinished());
    EXPECT_EQ(handler.Count("started"), 1);
    EXPECT_EQ(handler.Count("finished"), 1);
}

TEST_F(EffectInstanceTest, AnInfiniteItemKeepsRecreatingItsComponent)
{
    auto prototype = Make("fire", {{0.5f, 0.0f, 1.0f, slEffectScheduleItem_Infinite}});
    slEffectInstance* instance = Create(*prototype);
    for (int frame = 0; frame < 40; ++frame)
        slTest_Frame(system, 0.25f);
    // Past its stored lifetime nothing keeps the effect pending, so the first gap between two
    // components finishes it; the item makes components all the same.
    EXPECT_TRUE(instance->IsFinished());
    EXPECT_GE(prototype->GetComponent(0)->GetInstancesCreated(), 10);
    EXPECT_NE(instance->GetComponent(0), nullptr);
}

TEST_F(EffectInstanceTest, EventsFireOnTheScheduleClockBeforeTheStart)
{
    auto prototype = Make("flash", {{0.1f, 0.0f, 0.1f, 0}},
                                          {{"zero", 0, 0.0f}, {"half", 0, 0.5f}, {"late", 0, 9.0f}});
    slEffectInstance* instance = Create(*prototype);
    slTest_Frame(system, 0.0f);  // no time passes: started, no event
    EXPECT_EQ(handler.heard, (std::vector<std::string>{"started"}));
    slTest_Frame(system, 0.25f);
    EXPECT_EQ(handler.heard, (std::vector<std::string>{"started", "event:zero"}));
    slTest_Frame(system, 0.25f);  // the clock is 0.5 exactly: the event at 0.5 waits
    EXPECT_EQ(handler.Count("event:half"), 0);
    slTest_Frame(system, 0.25f);
    EXPECT_EQ(handler.Count("event:half"), 1);
    // The event at 9 s keeps the effect pending, so it has not finished.
    EXPECT_FALSE(instance->IsFinished());

    // A time scale slows the components, not the events.
    slTestHandler scaled;
    slEffectInstance* slow = system.CreateInstance(prototype.get(), &scaled);
    slow->SetTimeScale(0.0f);
    slTest_Frame(system, 0.6f);
    EXPECT_EQ(scaled.Count("event:half"), 1);
}

TEST_F(EffectInstanceTest, TheFirstEventIsHeardBeforeTheStartInTheSameFrame)
{
    auto prototype = Make("burst", {{0.1f, 0.0f, 0.1f, 0}}, {{"zero", 0, 0.0f}});
    Create(*prototype);
    slTest_Frame(system, 0.1f);
    ASSERT_GE(handler.heard.size(), 2u);
    EXPECT_EQ(handler.heard[0], "event:zero");
    EXPECT_EQ(handler.heard[1], "started");
}

TEST_F(EffectInstanceTest, LevelOfDetailCullsByDistanceAndView)
{
    const struct
    {
        uint32_t lodFlags;
        uint8_t inView;
        uint32_t squaredDistance;
        bool references;
        bool created;
    } cases[] = {
        {1, 1, 99, false, false},   {1, 1, 100, false, true},      {1, 1, 9999, false, true},
        {1, 1, 10000, false, false}, {2, 0, 500, false, false},    {2, 1, 500, false, true},
        {3, 1, 50, false, false},   {1, 1, 99, true, true},        {2, 0, 500, true, true},
        {0, 0, 0xFFFFFFFFu, false, true},
    };
    for (const auto& c : cases)
    {
        slEffectSystem local{kSlSmallSystem};
        auto prototype = Make("lod", {{1.0f, 0.0f, 1.0f, 0}});
        slEffectComponentPrototype* component = prototype->GetComponent(0);
        component->lodFlags = c.lodFlags;
        component->lodMinDistanceSquared = 100;
        component->lodMaxDistanceSquared = 10000;
        slEffectInstance* instance = local.CreateInstance(prototype.get(), nullptr);
        ASSERT_NE(instance, nullptr);
        if (c.references)
            ++instance->referenceCount;  // what an effect reference does
        instance->Update(0.1f, slEffectVisibilityRecord{c.inView, c.squaredDistance}, true);
        EXPECT_EQ(instance->GetComponent(0) != nullptr, c.created)
            << c.lodFlags << " " << int(c.inView) << " " << c.squaredDistance << " " << c.references;
        const bool inRange = (prototype->GetSchedule().GetItem(0).flags & slEffectScheduleItem_InLodRange) != 0;
        if (!c.references && c.lodFlags != 0)
        {
            EXPECT_EQ(inRange, c.created);
        }
        if (c.references)
            --instance->referenceCount;
        instance->DestroyComponents();
    }
}

TEST_F(EffectInstanceTest, SeekToTimeStepsInSixtiethsAndIgnoresNearTimes)
{
    auto prototype = Make("seek", {{5.0f, 0.0f, 5.0f, 0}}, {{"one", 0, 1.0f}, {"three", 0, 3.0f}});
    slEffectInstance* instance = Create(*prototype);
    instance->SeekToTime(2.0f);
    EXPECT_GE(instance->GetTime(), 2.0f - 1.0f / 60.0f);
    EXPECT_LT(instance->GetTime(), 2.0f + 1.0f / 60.0f);
    EXPECT_EQ(handler.Count("event:one"), 1);
    EXPECT_EQ(handler.Count("event:three"), 0);
    ASSERT_NE(instance->GetComponent(0), nullptr);
    EXPECT_NEAR(instance->GetComponent(0)->GetAge(), instance->GetTime(), 1e-3f);

    const float before = instance->GetTime();
    instance->SeekToTime(before + 0.01f);
    instance->SeekToTime(before - 0.01f);
    EXPECT_EQ(instance->GetTime(), before);

    // Backwards: everything goes and the clock runs again from 0.
    instance->SeekToTime(0.5f);
    EXPECT_NEAR(instance->GetTime(), 0.5f, 1.0f / 60.0f);
    EXPECT_EQ(handler.Count("event:one"), 1);
}

TEST_F(EffectInstanceTest, StopEmittingThenRestartPlaysAgain)
{
    auto prototype = Make("loop", {{0.5f, 0.0f, 1.0f, 0}}, {{"go", 0, 0.0f}});
    slEffectInstance* instance = Create(*prototype);
    slTest_Frame(system, 0.1f);
    ASSERT_NE(instance->GetComponent(0), nullptr);
    instance->StopEmitting();
    // Stopping makes nothing new, so the open window no longer keeps the effect pending.
    for (int frame = 0; frame < 3; ++frame)
        slTest_Frame(system, 0.1f);
    EXPECT_EQ(LiveComponents(instance), 0);
    EXPECT_EQ(handler.Count("finished"), 1);
    EXPECT_EQ(prototype->GetComponent(0)->GetInstancesCreated(), 1);

    instance->Restart();
    slTest_Frame(system, 0.1f);
    EXPECT_NE(instance->GetComponent(0), nullptr);
    EXPECT_EQ(handler.Count("event:go"), 2);
    EXPECT_EQ(handler.Count("started"), 2);
    EXPECT_FALSE(instance->IsFinished());
}

TEST_F(EffectInstanceTest, TransformsDuringTheEmitterJobsWaitForTheWaitStep)
{
    auto prototype = Make("trail", {{5.0f, 0.0f, 5.0f, 0}});
    slEffectInstance* instance = Create(*prototype);
    slTest_Frame(system, 0.1f);
    slEffectComponentInstance* component = instance->GetComponent(0);
    ASSERT_NE(component, nullptr);

    system.UpdateVisibility(0.1f, nullptr, 0, nullptr);
    system.UpdateSchedules(0.1f);
    system.KickEmitters(0.1f);
    instance->SetPosition(1, 2, 3);
    instance->SetVelocity(maVector3D(4, 0, 0));
    EXPECT_NE(instance->GetFlags() & slEffectInstanceFlag_TransformPending, 0u);
    EXPECT_EQ(component->jobView.worldTransform.m[3][0], 0.0f);
    // An instance made now stays out of the jobs until the wait step.
    slEffectInstance* late = system.CreateInstance(prototype.get(), nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->active, 0);
    system.WaitForEmitters(0.1f);
    EXPECT_EQ(late->active, 1);
    EXPECT_EQ(component->jobView.worldTransform.m[3][0], 1.0f);
    EXPECT_EQ(component->jobView.worldTransform.m[3][2], 3.0f);
    EXPECT_EQ(component->jobView.worldVelocity.x, 4.0f);
    EXPECT_EQ(instance->GetFlags() & (slEffectInstanceFlag_TransformPending | slEffectInstanceFlag_VelocityPending), 0u);
    system.UpdateBounds(0.1f);
    // The instance's box is its component's: the point where it stands.
    EXPECT_EQ(instance->GetBoundingBox()[0], 1.0f);
    EXPECT_EQ(instance->GetBoundingBox()[4], 2.0f);
}

TEST_F(EffectInstanceTest, ChangingComponentsWhileTheEmitterJobsRunIsFatal)
{
    slTestFatalScope fatal;
    auto prototype = Make("guard", {{5.0f, 0.0f, 5.0f, 0}});
    slEffectInstance* instance = Create(*prototype);
    system.UpdateVisibility(0.1f, nullptr, 0, nullptr);
    system.UpdateSchedules(0.1f);
    system.KickEmitters(0.1f);
    twLogCapture log;
    instance->SeekToTime(3.0f);
    EXPECT_NE(log.Text().find("Modifying particle emitters during emitter update"), std::string::npos);
    EXPECT_LT(instance->GetTime(), 1.0f);
    system.WaitForEmitters(0.1f);
    system.UpdateBounds(0.1f);
}

TEST(SlEffectInstance, HandlerCallsOnABareInstance)
{
    // Handlers may be handed instances outside any system (the muzzle flash's loop point).
    slEffectInstance instance;
    EXPECT_FALSE(instance.HasPrototype());
    instance.Restart();
    EXPECT_NE(instance.GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);
    EXPECT_EQ(instance.GetComponent(0), nullptr);
}

// Components made outside the schedule and attached run with the instance while enabled: they
// age, take its transform, count as live (the instance does not finish past its schedule) and
// fill its box; a disabled one stands still; a release of the instance detaches them all, and
// their maker destroys them.
TEST_F(EffectInstanceTest, AttachedComponentsRunWithTheInstanceWhileEnabled)
{
    auto prototype = Make("weather", {{0.2f, 0.0f, 0.2f, 0}});
    slEffectInstance* instance = Create(*prototype);
    // Made from a component of their own, outside the schedule, lasting 10 s.
    slTimedComponentPrototype lasting(10.0f);
    slEffectComponentPrototype* component = &lasting;
    slEffectScheduleItem endless = {component, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
    slEffectComponentInstance* on = component->CreateComponentInstance(instance, &endless);
    slEffectComponentInstance* off = component->CreateComponentInstance(instance, &endless);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    instance->AttachComponent(on, true);
    instance->AttachComponent(off, false);
    instance->AttachComponent(on, true);  // once only
    EXPECT_EQ(instance->GetAttachedCount(), 2u);
    EXPECT_EQ(instance->GetAttached(), on);
    EXPECT_EQ(on->attachedNext, off);

    maMatrix4x4 local = maMatrix4x4_Identity;
    local.m[3][0] = 50.0f;
    on->SetLocalTransform(local);
    instance->SetPosition(1, 2, 3);
    EXPECT_EQ(on->jobView.worldTransform.m[3][0], 51.0f);
    EXPECT_EQ(off->jobView.worldTransform.m[3][2], 3.0f);
    for (int frame = 0; frame < 10; ++frame)  // 1 s: the schedule's own component is long gone
        slTest_Frame(system, 0.1f);
    EXPECT_NEAR(on->GetAge(), 1.0f, 1e-5f);
    EXPECT_EQ(off->GetAge(), 0.0f);
    EXPECT_EQ(instance->GetComponent(0), nullptr);
    EXPECT_FALSE(instance->IsFinished());
    EXPECT_EQ(instance->liveComponents, 1);
    EXPECT_EQ(instance->GetBoundingBox()[0], 51.0f);

    // Disabled, nothing holds the instance any more.
    on->attachedEnabled = 0;
    slTest_Frame(system, 0.1f);
    EXPECT_NEAR(on->GetAge(), 1.0f, 1e-5f);
    EXPECT_TRUE(instance->IsFinished());

    instance->DetachComponent(off);
    EXPECT_EQ(instance->GetAttachedCount(), 1u);
    EXPECT_EQ(on->attachedNext, nullptr);
    system.DestroyAll();
    EXPECT_EQ(instance->GetAttached(), nullptr);
    EXPECT_EQ(on->attachedEnabled, 0);
    component->DestroyComponentInstance(on);
    component->DestroyComponentInstance(off);
    EXPECT_EQ(component->GetInstancesExisting(), 0);
}
