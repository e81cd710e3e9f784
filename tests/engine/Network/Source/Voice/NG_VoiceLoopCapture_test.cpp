// The looped capture source of machines without a microphone: samples at 8000 a second as its
// clock runs, the loop wrapping, a long gap losing the oldest samples, read through the voice
// input; the generated tone's spurts; the source named by "tone" or a WAV file, a bad one refused.

#include "Network/Voice/NG_LinuxVoiceManager.h"
#include "Network/Voice/NG_VoiceInput.h"

#include "NG_VoiceTestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace ngVoiceLoopCaptureTest
{
double s_now = 0.0;
double Now()
{
    return s_now;
}

std::vector<int16_t> Ramp(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = int16_t(i + 1);
    return samples;
}

// The sample that ends at the byte position (the one written last before it).
int16_t SampleBefore(ngVoiceLoopCapture& device, uint32_t position, uint32_t back)
{
    uint8_t bytes[2] = {};
    uint32_t result = 0;
    const uint32_t offset = (position + ngVoiceCaptureBytes - 2 * back) % ngVoiceCaptureBytes;
    EXPECT_TRUE(device.Copy(offset, bytes, 2, result));
    return int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
}

TEST(ngVoiceLoopCapture, CapturesTheLoopAtTheRateOfItsClock)
{
    s_now = 100.0;
    ngVoiceLoopCapture device(Ramp(100), &Now);
    uint32_t position = 0;
    EXPECT_FALSE(device.GetReadPosition(position)) << "closed";
    ASSERT_TRUE(device.Open());
    struct Step
    {
        double seconds;    // the clock after the device opened
        uint64_t captured; // samples captured by then
        int16_t last;      // the last of them
    };
    // 8 samples a millisecond; the loop of 100 wraps (sample 101 is the first again).
    for (const Step& step : {Step{0.0, 0, 0}, Step{0.001, 8, 8}, Step{0.0125, 100, 100}, Step{0.013, 104, 4},
                             Step{0.25, 2000, 100}, Step{0.25, 2000, 100}})
    {
        SCOPED_TRACE(step.seconds);
        s_now = 100.0 + step.seconds;
        ASSERT_TRUE(device.GetReadPosition(position));
        EXPECT_EQ(device.GetCaptured(), step.captured);
        EXPECT_EQ(position, uint32_t(step.captured * 2 % ngVoiceCaptureBytes));
        if (step.captured > 0)
        {
            EXPECT_EQ(SampleBefore(device, position, 1), step.last);
        }
    }
    // A clock that goes back captures nothing.
    s_now = 99.0;
    ASSERT_TRUE(device.GetReadPosition(position));
    EXPECT_EQ(device.GetCaptured(), 2000u);
    device.Close();
    uint32_t result = 0;
    uint8_t byte = 0;
    EXPECT_FALSE(device.Copy(0, &byte, 1, result));
    EXPECT_NE(result, 0u);
}

TEST(ngVoiceLoopCapture, ALongGapLosesTheOldestSamplesAndKeepsTheLoopsPlace)
{
    s_now = 0.0;
    ngVoiceLoopCapture device(Ramp(1000), &Now);
    ASSERT_TRUE(device.Open());
    // Ten seconds unread: 80,000 samples due, the last maxCatchUp of them written.
    s_now = 10.0;
    uint32_t position = 0;
    ASSERT_TRUE(device.GetReadPosition(position));
    EXPECT_EQ(device.GetCaptured(), 80000u);
    EXPECT_EQ(position, ngVoiceLoopCapture::maxCatchUp * 2 % ngVoiceCaptureBytes);
    // Sample 80,000 of the loop is its 1000th; the oldest kept is 80,000 - 3000 + 1.
    EXPECT_EQ(SampleBefore(device, position, 1), 1000);
    EXPECT_EQ(SampleBefore(device, position, ngVoiceLoopCapture::maxCatchUp), int16_t((80000 - 3000) % 1000 + 1));
    // Opening again starts over.
    device.Close();
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.GetReadPosition(position));
    EXPECT_EQ(device.GetCaptured(), 0u);
    EXPECT_EQ(position, 0u);
}

TEST(ngVoiceLoopCapture, NoSamplesNoDevice)
{
    ngVoiceLoopCapture device({}, &Now);
    EXPECT_FALSE(device.Open());
}

TEST(ngVoiceLoopCapture, TheVoiceInputReadsItsFramesAsTheyComeDue)
{
    s_now = 5.0;
    ngVoiceLoopCapture device(ngVoiceTone_Make(), &Now);
    ngLinuxVoiceInput input(&device);
    ASSERT_TRUE(input.Open());
    EXPECT_EQ(input.GetBytesAvailable(), 0u);
    // A tenth of a second: 800 samples, three whole 240-sample frames and a part.
    s_now = 5.1;
    EXPECT_EQ(input.GetBytesAvailable(), 1600u);
    std::vector<int16_t> frame(240);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(input.Read(frame.data(), 480), 480u);
    EXPECT_EQ(input.GetBytesAvailable(), 160u);
    // The input keeps pace across many reads, the ring wrapping.
    uint32_t read = 3 * 240;
    for (int step = 1; step <= 300; ++step)
    {
        s_now = 5.1 + step * 0.03;
        while (input.GetBytesAvailable() >= 480)
            read += input.Read(frame.data(), 480) / 2;
    }
    EXPECT_EQ(read / 240, uint32_t(device.GetCaptured() / 240));
}

TEST(ngVoiceLoopCapture, TheToneSpeaksInSpurts)
{
    const std::vector<int16_t> tone = ngVoiceTone_Make();
    ASSERT_EQ(tone.size(), 9600u);
    ngVoiceActivityDetector detector;
    // A frame in the middle of the sound is speech; the detector's hangover runs out in the silence.
    std::vector<bool> speaking;
    for (size_t at = 0; at + 240 <= tone.size(); at += 240)
        speaking.push_back(detector.IsSpeaking(tone.data() + at, 240));
    EXPECT_TRUE(speaking[8]) << "a quarter of a second into the sound";
    EXPECT_FALSE(speaking.back()) << "the end of the silence";
    for (size_t i = 4000; i < tone.size(); ++i)
        ASSERT_EQ(tone[i], 0) << i;
    int peak = 0;
    for (int16_t sample : tone)
        peak = std::max(peak, int(sample < 0 ? -sample : sample));
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 32767);
}

TEST(ngVoiceLoopCapture, TheSourceIsTheToneOrAWavFile)
{
    const ngVoiceCaptureMaker before = ngVoiceInput_GetDeviceMaker();
    twScopedTempDir directory;
    const std::string good = directory.Path() + "/voice.wav";
    const std::vector<uint8_t> wav = ngVoiceTest::WavFile(Ramp(480));
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    const std::string empty = directory.Path() + "/empty.wav";
    const std::vector<uint8_t> none = ngVoiceTest::WavFile({});
    std::ofstream(empty, std::ios::binary).write(reinterpret_cast<const char*>(none.data()), std::streamsize(none.size()));
    const std::string notWav = directory.Path() + "/notes.txt";
    std::ofstream(notWav) << "not a sound\n";
    struct Case
    {
        std::string source;
        bool ok;
    };
    for (const Case& c : {Case{"", false}, Case{directory.Path() + "/missing.wav", false}, Case{notWav, false},
                          Case{empty, false}, Case{directory.Path(), false}, Case{"tone", true}, Case{good, true}})
    {
        SCOPED_TRACE(c.source);
        ngVoiceInput_SetDeviceMaker(nullptr);
        std::string error;
        EXPECT_EQ(ngVoiceInput_UseLoopSource(c.source, error), c.ok);
        if (!c.ok)
        {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(ngVoiceInput_GetDeviceMaker(), nullptr) << "a refused source leaves the maker";
            continue;
        }
        const ngVoiceCaptureMaker maker = ngVoiceInput_GetDeviceMaker();
        ASSERT_NE(maker, nullptr);
        auto device = maker();
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->Open());
        device->Close();
    }
    ngVoiceInput_SetDeviceMaker(before);
}
} // namespace ngVoiceLoopCaptureTest
