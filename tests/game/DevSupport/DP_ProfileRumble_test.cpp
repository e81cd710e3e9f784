// The profile page's tree and means (always over 30 entries, 33 ms is over budget) and the
// rumble page's bars, states and the heading alone without an active port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Game/DP_Profile.h"
#include "DevSupport/DebugPages/Game/DP_Rumble.h"
#include "Input/RMB_RumbleEffect.h"
#include "Input/RMB_Rumbler.h"
#include "Profiling/CR_Profiler.h"

namespace
{
class ProfileRumbleTest : public dsPageTest
{
};

// A profiler record of 40 frames: "Frame" (root) with child "AI", and a root "Render".
struct FakeProfile
{
    float times[3][40] = {};
    uint8_t counts[3][40] = {};
    crExecutionProfilerSlot slots[3];
    crExecutionProfilerThread record = {};

    FakeProfile()
    {
        const char* names[] = {"Frame", "AI", "Render"};
        const uint8_t parents[] = {crExecutionProfiling_NoSlot, 0, crExecutionProfiling_NoSlot};
        for (int i = 0; i < 3; ++i)
            slots[i] = {names[i], parents[i], times[i], counts[i]};
        record.m_slotCapacity = 3;
        record.m_historyLength = 40;
        record.m_slots = slots;
        record.m_slotsUsed = 3;
        record.m_currentIndex = 5;
    }
};
}  // namespace

TEST_F(ProfileRumbleTest, ProfileMeansAndTree)
{
    FakeProfile profile;
    // "Frame": 33 ms in the 30 frames before index 5 (wrapping), 1000 in the frame being recorded
    // and in the oldest ones, which the mean leaves out.
    for (uint32_t i = 0; i < 30; ++i)
        profile.times[0][(5 + 40 - 1 - i) % 40] = 33.0f;
    profile.times[0][5] = 1000.0f;
    profile.times[0][6] = 1000.0f;
    // "AI": three frames of 10 ms: the mean still divides by 30.
    profile.times[1][4] = profile.times[1][3] = profile.times[1][2] = 10.0f;

    EXPECT_FLOAT_EQ(dpProfile::Mean(profile.slots[0], 40, 5), 33.0f);
    EXPECT_FLOAT_EQ(dpProfile::Mean(profile.slots[1], 40, 5), 1.0f);

    const std::vector<twDebugTextLine> lines = dpProfile::BuildLines(&profile.record, 29);
    const std::vector<twDebugTextLine> expected = {
        {64.0f, 10.0f, 0x00FF00FFu, "FPS: 29"},
        {64.0f, 50.0f, 0xFF8000FFu, "Frame"},
        {364.0f, 50.0f, 0xFF8000FFu, "33.0ms (100%)"},
        {79.0f, 70.0f, 0x00FF00FFu, "AI"},
        {379.0f, 70.0f, 0x00FF00FFu, "1.0ms (3%)"},
        {64.0f, 95.0f, 0x00FF00FFu, "Render"},
        {364.0f, 95.0f, 0x00FF00FFu, "0.0ms (0%)"},
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(dpProfile::BuildLines(nullptr, 0).size(), 1u);
}

TEST_F(ProfileRumbleTest, RumbleBarsAndStates)
{
    const struct
    {
        float intensity;
        const char* bar;
    } bars[] = {{0.35f, "[---       ]"}, {1.5f, "[----------]"}, {-0.2f, "[          ]"}, {0.99f, "[--------- ]"}};
    for (const auto& test : bars)
        EXPECT_EQ(dpRumble::Bar(test.intensity), test.bar) << test.intensity;

    rmbRumbleEffect engine, hit;
    engine.SetName("engine");
    hit.SetName("hit");
    rmbRumbler rumbler(nullptr, 4);
    const int32_t first = rumbler.Play(&engine, 0.35f);
    const int32_t second = rumbler.Play(&hit, 2.0f);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    rumbler.Release(second);
    const std::vector<twDebugTextLine> expected = {
        {64.0f, 96.0f, 0xFF8000FFu, "Current Rumble Effects:"},
        {64.0f, 119.0f, 0xFF00FFFFu, "engine: triggering [---       ]"},
        {64.0f, 142.0f, 0x0000FFFFu, "hit: ending     [----------]"},
    };
    EXPECT_EQ(dpRumble::BuildLines(&rumbler), expected);
}

TEST_F(ProfileRumbleTest, RumbleWithoutAnActivePortShowsTheHeading)
{
    dpRumble& page = Start<dpRumble>("t . a .");
    Run();
    EXPECT_TRUE(page.IsOpen());
    const twInputManager* input = twInputManager::GetInstance();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetActiveRumbler(), nullptr);
    EXPECT_EQ(dpRumble::BuildLines(input->GetActiveRumbler()).size(), 1u);
}
