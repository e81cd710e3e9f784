/*
 * Checks what an slEffectPrototype keeps for its effect: its name, its components with the
 * schedule items that point at them, and a mode flag passed down to the components. Removal is the
 * delicate part, since it shifts component and item indices together.
 */
#include <gtest/gtest.h>

#include "SL_EffectTestSupport.h"

TEST(SlEffectPrototype, NamesAreCutTo31Characters)
{
    slEffectPrototype prototype(nullptr);
    EXPECT_STREQ(prototype.GetName(), "");
    // Forty characters go in and the cut is no failure: SetName still returns true.
    EXPECT_TRUE(prototype.SetName("0123456789012345678901234567890123456789"));
    EXPECT_STREQ(prototype.GetName(), "0123456789012345678901234567890");
    EXPECT_STREQ(prototype.GetDescription(), "");
}

TEST(SlEffectPrototype, ComponentsAndTheirScheduleItems)
{
    // Begin times 0, 1 and 2 tell the three schedule items apart later on.
    auto prototype = slTest_MakePrototype("three", {{1, 0, 1, 0}, {1, 1, 1, 0}, {1, 2, 1, 0}});
    prototype->GetComponent(0)->SetName("a");
    prototype->GetComponent(1)->SetName("b");
    prototype->GetComponent(2)->SetName("c");
    EXPECT_EQ(prototype->GetComponent(3), nullptr);
    EXPECT_STREQ(prototype->GetComponent(2)->GetName(), "c");
    EXPECT_EQ(prototype->FindComponent("b"), 1);
    // The search is case-sensitive, and -1 means not found.
    EXPECT_EQ(prototype->FindComponent("B"), -1);
    EXPECT_EQ(prototype->GetComponent(0)->GetOwner(), prototype.get());

    // Removing a component drops its schedule items; later ones move down.
    slEffectComponentPrototype* removed = prototype->GetComponent(1);
    prototype->RemoveComponent(1);
    // Removal does not free the component, so the pointer is saved before the indices shift and
    // deleted here.
    delete removed;
    ASSERT_EQ(prototype->GetSchedule().GetItemCount(), 2);
    EXPECT_EQ(prototype->GetSchedule().GetItem(1).component, prototype->GetComponent(1));
    // The item that began at 2 has moved from index 2 to 1, as its component did.
    EXPECT_EQ(prototype->GetSchedule().GetItem(1).begin, 2.0f);

    slEffectSchedule& schedule = prototype->GetSchedule();
    slEffectScheduleEvent& event = schedule.AddEvent();
    EXPECT_EQ(event.userValue, -1);
    schedule.RemoveItem(schedule.GetItemCount());  // past the end: nothing
    EXPECT_EQ(schedule.GetItemCount(), 2);
    schedule.SwapItems(0, 1);
    EXPECT_EQ(schedule.GetItem(0).begin, 2.0f);
}

// The mode flag is kept on the prototype and handed to each component it holds at the time.
TEST(SlEffectPrototype, TheModeFlagReachesEveryComponent)
{
    auto prototype = slTest_MakePrototype("rain", {{1, 0, 1, 0}, {1, 0, 1, 0}});
    EXPECT_EQ(prototype->GetModeFlag(), 0u);
    EXPECT_EQ(prototype->GetComponent(1)->GetModeFlag(), 0u);
    prototype->SetModeFlag(1);
    EXPECT_EQ(prototype->GetModeFlag(), 1u);
    for (int32_t c = 0; c < prototype->GetComponentCount(); ++c)
        EXPECT_EQ(prototype->GetComponent(c)->GetModeFlag(), 1u) << c;
    // Clearing is handed down as well, so a component does not keep an old 1.
    prototype->SetModeFlag(0);
    EXPECT_EQ(prototype->GetComponent(0)->GetModeFlag(), 0u);
}
