#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "AI/Flight/AI_PIDController.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
aiPIDController Make(float kp, float ki, float kd)
{
    aiPIDController pid;
    aiPIDController_Init(pid, kp, ki, kd);
    return pid;
}

TEST(aiPIDController, NewControllerIsEmptyAndOutputsZero)
{
    const aiPIDController pid = Make(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(pid.m_currentIndex, -1);
    EXPECT_EQ(pid.m_previousIndex, -1);
    EXPECT_EQ(pid.m_sampleCount, 0);
    EXPECT_EQ(aiPIDController_GetOutput(pid), 0.0f);
    EXPECT_EQ(aiPIDController_GetError(pid), 0.0f);
    EXPECT_EQ(aiPIDController_GetDerivative(pid), 0.0f);
    EXPECT_EQ(aiPIDController_GetIntegral(pid), 0.0f);
}

// Output after each sequence of (error, dt) samples, against the sums done by hand.
TEST(aiPIDController, OutputsFollowTheProportionalIntegralAndDerivativeTerms)
{
    struct Sample
    {
        float error;
        float dt;
    };
    struct Case
    {
        const char* name;
        float kp, ki, kd;
        std::vector<Sample> samples;
        float derivative;
        float output;
    };
    const Case cases[] = {
        // One sample: Kp e + Ki e dt, derivative still 0.
        {"one sample", 2.0f, 3.0f, 4.0f, {{0.5f, 0.1f}}, 0.0f, 2.0f * 0.5f + 3.0f * 0.05f},
        // Two samples: (e1 - e0) / dt1.
        {"two samples", 1.0f, 1.0f, 1.0f, {{1.0f, 0.5f}, {2.0f, 0.25f}}, 4.0f, 2.0f + 1.0f + 4.0f},
        // A step of 0.001 or less gives the fixed derivative.
        {"tiny step", 0.0f, 0.0f, 1.0f, {{1.0f, 0.1f}, {2.0f, 0.001f}}, 999999.0f, 999999.0f},
        {"zero step", 0.0f, 0.0f, 2.0f, {{1.0f, 0.1f}, {5.0f, 0.0f}}, 999999.0f, 1999998.0f},
        // With Kd 0 the fixed derivative leaves the output alone.
        {"tiny step without Kd", 1.0f, 0.0f, 0.0f, {{1.0f, 0.1f}, {2.0f, 0.0005f}}, 999999.0f, 2.0f},
        {"negative errors", 1.0f, 2.0f, 0.5f, {{-1.0f, 0.5f}, {-3.0f, 0.5f}}, -4.0f, -3.0f + 2.0f * -2.0f + -2.0f},
    };
    for (const Case& c : cases)
    {
        aiPIDController pid = Make(c.kp, c.ki, c.kd);
        for (const Sample& s : c.samples)
            aiPIDController_AddSample(pid, s.error, s.dt);
        EXPECT_FLOAT_EQ(aiPIDController_GetDerivative(pid), c.derivative) << c.name;
        EXPECT_FLOAT_EQ(aiPIDController_GetOutput(pid), c.output) << c.name;
    }
}

// Eleven samples keep the last ten in the integral; the count stops at 10 and the index cycles.
TEST(aiPIDController, TheIntegralSlidesOverTheLastTenSamples)
{
    aiPIDController pid = Make(0.0f, 1.0f, 0.0f);
    for (int i = 1; i <= 25; ++i)
    {
        aiPIDController_AddSample(pid, float(i), 0.5f);
        EXPECT_EQ(pid.m_currentIndex, (i - 1) % 10) << i;
        EXPECT_EQ(pid.m_sampleCount, i < 10 ? i : 10) << i;
        // Sum of the last min(i, 10) errors times 0.5.
        float sum = 0.0f;
        for (int k = (i > 10 ? i - 9 : 1); k <= i; ++k)
            sum += float(k) * 0.5f;
        EXPECT_FLOAT_EQ(aiPIDController_GetIntegral(pid), sum) << i;
        EXPECT_FLOAT_EQ(aiPIDController_ComputeIntegral(pid), sum) << i;
    }
    aiPIDController eleven = Make(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 11; ++i)
        aiPIDController_AddSample(eleven, i == 0 ? 100.0f : 1.0f, 1.0f);
    // The first sample's 100 has been taken out exactly once.
    EXPECT_FLOAT_EQ(aiPIDController_GetIntegral(eleven), 10.0f);
    EXPECT_EQ(eleven.m_previousIndex, 9);
    EXPECT_EQ(eleven.m_currentIndex, 0);
}

TEST(aiPIDController, EqualityComparesGainsAndRingsExactly)
{
    aiPIDController a = Make(1.0f, 2.0f, 3.0f);
    aiPIDController b = Make(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(aiPIDController_IsEqual(a, b));
    aiPIDController_AddSample(a, 1.0f, 0.1f);
    EXPECT_FALSE(aiPIDController_IsEqual(a, b));
    aiPIDController_AddSample(b, 1.0f, 0.1f);
    EXPECT_TRUE(aiPIDController_IsEqual(a, b));
    b.Kd = 3.5f;
    EXPECT_FALSE(aiPIDController_IsEqual(a, b));
}

// A record that was never set up starts its ring at slot 0 instead of indexing out of it.
TEST(aiPIDController, AGarbageIndexRestartsTheRing)
{
    aiPIDController pid = Make(1.0f, 0.0f, 0.0f);
    pid.m_currentIndex = 12345;
    aiPIDController_AddSample(pid, 3.0f, 0.1f);
    EXPECT_EQ(pid.m_currentIndex, 0);
    EXPECT_FLOAT_EQ(aiPIDController_GetOutput(pid), 3.0f);
}

TEST(aiPIDController, DebugPrintWritesTheDump)
{
    aiPIDController pid = Make(1.0f, 2.0f, 3.0f);
    aiPIDController_AddSample(pid, 1.0f, 0.5f);
    aiPIDController_AddSample(pid, 2.0f, 0.5f);
    twLogCapture log;
    aiPIDController_DebugPrint(pid);
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr(">>> Num errors recorded: 2. Current index: 1. Previous index: 0.\n"));
    EXPECT_THAT(text, HasSubstr(">>> Slot 9: Error: 0.000000 Timestep: 0.000000\n"));
    EXPECT_THAT(text, HasSubstr(">>> Current D term: Coefficient 3.000000 * Derivative 2.000000 = 2.000000\n"));
    EXPECT_THAT(text, HasSubstr(">>> Integral: 1.500000. Calculated directly: 1.500000\n"));
    EXPECT_THAT(text, HasSubstr(">>> Final output: 11.000000\n"));
}
} // namespace
