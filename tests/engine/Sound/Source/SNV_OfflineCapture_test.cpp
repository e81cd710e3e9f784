// The offline mix's WAV capture: samples to 16-bit PCM, the header of a 16-bit stereo 48 kHz file
// completed at the end, and frames that follow the sum of the steps exactly (silence without a
// mixer).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Sound/SNV_OfflineCapture.h"
#include "TW_TestSupport.h"

namespace
{
TEST(OfflineCapture, SamplesBecomeClampedRoundedPcm16)
{
    const struct
    {
        float in;
        int16_t out;
    } cases[] = {{0.0f, 0},       {1.0f, 32767},   {-1.0f, -32767}, {2.5f, 32767},
                 {-7.0f, -32767}, {0.5f, 16384},   {-0.5f, -16384}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SNV::OfflineCapture::ToPcm16(c.in), c.out) << c.in;
}

TEST(OfflineCapture, TheFileHoldsTheStepsFramesBehindACompletedHeader)
{
    twScopedTempDir directory;
    const std::string path = directory.Path() + "/mix.wav";
    EXPECT_FALSE(SNV::OfflineCapture::End());
    ASSERT_TRUE(SNV::OfflineCapture::Begin(path.c_str()));
    EXPECT_TRUE(SNV::OfflineCapture::IsActive());
    // Thirty steps of 1/30 s: one second, with no frame lost to rounding; nothing for 0 or less.
    for (int i = 0; i < 30; ++i)
        SNV::OfflineCapture::Advance(1.0 / 30.0);
    SNV::OfflineCapture::Advance(0.0);
    SNV::OfflineCapture::Advance(-1.0);
    EXPECT_EQ(SNV::OfflineCapture::GetFrames(), 48000u);
    EXPECT_TRUE(SNV::OfflineCapture::End());
    EXPECT_FALSE(SNV::OfflineCapture::IsActive());

    const std::string bytes = twReadFile(path);
    ASSERT_EQ(bytes.size(), 44u + 48000u * 4u);
    auto u32 = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    auto u16 = [&](size_t at) {
        uint16_t value = 0;
        std::memcpy(&value, bytes.data() + at, 2);
        return value;
    };
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(u32(4), 36u + 48000u * 4u);
    EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(28), 48000u * 4u);
    EXPECT_EQ(u16(32), 4);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(bytes.compare(36, 4, "data"), 0);
    EXPECT_EQ(u32(40), 48000u * 4u);
    // No mixer ran: silence.
    EXPECT_EQ(bytes.find_first_not_of('\0', 44), std::string::npos);
}

TEST(OfflineCapture, AFileThatCannotBeMadeIsRefused)
{
    EXPECT_FALSE(SNV::OfflineCapture::Begin("/nonexistent-folder/mix.wav"));
    EXPECT_FALSE(SNV::OfflineCapture::IsActive());
    SNV::OfflineCapture::Advance(1.0);
    EXPECT_EQ(SNV::OfflineCapture::GetFrames(), 0u);
}
}  // namespace
