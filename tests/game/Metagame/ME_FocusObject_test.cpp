// The focus-object base's frame driver: what it sleeps of the frame budget, when it draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Core/CO_TimeManager.h"
#include "Metagame/ME_FocusObject.h"
#include "PM_TestSupport.h"
#include "Utility/CR_Time.h"

namespace
{
// A clock the test moves: nanosecond ticks.
uint64_t s_focusTicks = 0;
uint64_t FocusTestClock()
{
    return s_focusTicks;
}

// The hook notes each requested sleep instead of waiting, so the tests can compare exact
// milliseconds and a sleep costs no real time.
std::vector<uint32_t> s_focusSleeps;
void RecordFocusSleep(uint32_t milliseconds)
{
    s_focusSleeps.push_back(milliseconds);
}

// Counts its steps; its input step takes the given seconds and answers whether to draw.
class CountingFocusObject : public meFocusObject
{
public:
    CountingFocusObject() : meFocusObject(nullptr, crString("counting")) {}
    bool UpdateInput() override
    {
        ++inputs;
        // The clock moves here and nowhere else during a test, so a frame's elapsed time is
        // exactly what its input step took: 0.1 s adds about 100,000,000 ticks.
        s_focusTicks += uint64_t(double(inputSeconds) * 1e9);
        return draw;
    }
    void Render() override { ++renders; }

    int inputs = 0;
    int renders = 0;
    bool draw = true;
    float inputSeconds = 0.0f;
};

class meFocusObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_focusTicks = 1000;
        // The list is shared by the whole file, so entries from an earlier test would otherwise
        // break the exact comparisons.
        s_focusSleeps.clear();
        crTime_SetCounterSource(&FocusTestClock);
        meFocusObject::SetSleepHook(&RecordFocusSleep);
        coTimeManager::CreateInstance();
    }
    void TearDown() override
    {
        coTimeManager::DestroyInstance();
        // The hook and the counter source are not tied to any object and would outlast the test if
        // they were not reset here.
        meFocusObject::SetSleepHook(nullptr);
        crTime_SetCounterSource(nullptr);
    }
};

TEST(meFocusObjectSleep, TheRestOfTheBudgetIsSleptInWholeMillisecondsUpToOneSecond)
{
    struct Case
    {
        float budget;
        float elapsed;
        uint32_t milliseconds;
    };
    // The remainder is cut, not rounded: 1/30 s is 33.3 ms and gives 33, and 0.9 ms gives 0. An
    // overrun such as 0.05 s against 1/30 s gives 0 instead of a negative wrapped into the
    // unsigned result, and 1.5 - 0.2 = 1.3 s is capped at 1000.
    const Case cases[] = {
        {1.0f / 30.0f, 0.0f, 33},   {1.0f / 30.0f, 0.01f, 23}, {1.0f / 30.0f, 1.0f / 30.0f, 0},
        {1.0f / 30.0f, 0.05f, 0},   {1.0f / 30.0f, 5.0f, 0},   {1.0f, 0.0005f, 999},
        {1.5f, 0.2f, 1000},         {30.0f, 0.0f, 1000},       {0.0f, 0.0f, 0},
        {0.0009f, 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meFocusObject_SleepMilliseconds(c.budget, c.elapsed), c.milliseconds)
            << c.budget << " " << c.elapsed;
}

TEST_F(meFocusObjectTest, AFrameNotToBeDrawnStillLastsTheBudget)
{
    CountingFocusObject object;
    EXPECT_TRUE(object.IsInputEnabled());
    EXPECT_STREQ(object.GetName().c_str(), "counting");
    object.draw = false;
    object.Update();
    EXPECT_EQ(object.inputs, 1);
    EXPECT_EQ(object.renders, 0);
    // The input step took no time, so the full 33 ms is left to sleep although nothing was drawn.
    EXPECT_EQ(s_focusSleeps, std::vector<uint32_t>{33});
    object.draw = true;
    object.Update();
    EXPECT_EQ(object.renders, 1);
    EXPECT_EQ(s_focusSleeps, (std::vector<uint32_t>{33, 33}));
}

TEST_F(meFocusObjectTest, AnOverLongFrameSleepsNothingAndALongBudgetOneSecond)
{
    CountingFocusObject object;
    object.inputSeconds = 0.1f;
    object.Update();
    EXPECT_EQ(object.GetLastSleepMilliseconds(), 0u);
    // With nothing left to sleep the hook is not called at all, not even with 0.
    EXPECT_TRUE(s_focusSleeps.empty());
    // The budget is the simulation scale times the fixed step: 2 s of it sleeps 1000 ms.
    coTimeManager::GetInstance()->SetTimeStep(2.0f);
    object.inputSeconds = 0.0f;
    object.Update();
    EXPECT_EQ(s_focusSleeps, std::vector<uint32_t>{1000});
}

TEST_F(meFocusObjectTest, AMinimisedWindowIsNotDrawn)
{
    pmTestControl control(pmBackEnd_Null, 320, 200);
    ASSERT_NE(control.Get(), nullptr);
    CountingFocusObject object;
    object.Update();
    EXPECT_EQ(object.renders, 1);
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_Size, 1, 0);
    // Without this check, an unchanged render count below would not show that hiding the window
    // was the cause.
    ASSERT_TRUE(pmRenderControl_IsHidden());
    object.Update();
    EXPECT_EQ(object.inputs, 2);
    // The object still asks to be drawn, so it is the hidden window that holds back the second
    // render; input and the frame's sleep go on.
    EXPECT_EQ(object.renders, 1);
    EXPECT_EQ(s_focusSleeps, (std::vector<uint32_t>{33, 33}));
}
} // namespace
