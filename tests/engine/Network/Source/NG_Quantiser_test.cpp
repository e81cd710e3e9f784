// The quantiser: codes of the game messages' ranges, clamping, decoding in single precision,
// and a sender that keeps what receivers decode.

#include "Network/NG_Quantiser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{
TEST(ngQuantiser, CodesAndValuesOfTheMessageRanges)
{
    const ngQuantiser amount(0.0f, 10000.0f, 262143);
    const ngQuantiser impact(-1.0f, 1.0f, 4095);
    const ngQuantiser position(-100000.0f, 100000.0f, 4294967295u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const ngQuantiser* quantiser;
        float value;
        uint32_t code;
        float decoded;
    };
    const Case cases[] = {
        {&amount, 10000.5f, 262142, 10000.0f},
        {&amount, -3.0f, 0, 0.0f},
        {&amount, 5000.0f, 131071, 5000.0f},
        {&amount, nan, 0, 0.0f},
        {&amount, infinity, 262142, 10000.0f},
        {&amount, -infinity, 0, 0.0f},
        {&impact, 1.0f, 4094, 1.0f},
        {&impact, -1.0f, 0, -1.0f},
        {&impact, 0.5f, 3071, 0.50024426f},
        {&impact, 7.0f, 4094, 1.0f},
        {&position, -100000.0f, 0, -100000.0f},
        {&position, 100000.0f, 4294967294u, 100000.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.quantiser->Quantise(c.value), c.code);
        EXPECT_EQ(c.quantiser->Dequantise(c.code), c.decoded);
    }
    // Near the middle of +-100000 single precision leaves the values about 0.012 apart, however
    // fine the 32-bit code.
    const float arrived = position.Dequantise(position.Quantise(123.456f));
    EXPECT_NEAR(arrived, 123.4531f, 1e-4f);
    EXPECT_NE(arrived, 123.456f);
}

TEST(ngQuantiser, TheSenderHoldsWhatTheReceiverDecodes)
{
    const ngQuantiser impact(-1.0f, 1.0f, 4095);
    float sent = 0.5f;
    const uint32_t code = impact.QuantiseInPlace(sent);
    EXPECT_EQ(code, 3071u);
    EXPECT_EQ(sent, 0.50024426f);
    EXPECT_EQ(sent, impact.Dequantise(code));
    // Sending the kept value again gives the same code: a re-sent message says the same.
    EXPECT_EQ(impact.QuantiseInPlace(sent), code);
}

// Every code of the damage quantisers decodes to a value that codes back to itself.
TEST(ngQuantiser, EveryDamageCodeSurvivesARoundTrip)
{
    for (const ngQuantiser& quantiser : {ngQuantiser(0.0f, 10000.0f, 262143), ngQuantiser(-1.0f, 1.0f, 4095)})
    {
        uint32_t mismatches = 0;
        for (uint32_t code = 0; code + 1 < quantiser.m_steps; ++code)
            mismatches += quantiser.Quantise(quantiser.Dequantise(code)) != code ? 1u : 0u;
        EXPECT_EQ(mismatches, 0u) << quantiser.m_steps;
    }
}

// A code past the range (which the stream's bound still lets through) decodes as the last one,
// and a degenerate quantiser codes everything as 0.
TEST(ngQuantiser, CodesFromAPeerAreHeldToTheRange)
{
    const ngQuantiser impact(-1.0f, 1.0f, 4095);
    EXPECT_EQ(impact.Dequantise(4095), 1.0f);
    EXPECT_EQ(impact.Dequantise(0xFFFFFFFFu), 1.0f);
    const ngQuantiser single(0.0f, 1.0f, 1);
    EXPECT_EQ(single.Quantise(0.75f), 0u);
    EXPECT_EQ(single.Dequantise(5), 0.0f);
}
} // namespace
