#pragma once
// Helpers of the sound tests: a mixer in its own block with the offline output, PCM makers,
// level and pitch measurements and a WAV writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Sound/SNV_Mixer.h"

namespace snvTest
{
using namespace SNV::Mixer;

constexpr int32_t k_rate = 48000;
constexpr double k_pi = 3.14159265358979323846;

inline std::vector<int16_t> Tone(double hz, double seconds, double amplitude = 0.5, int32_t rate = k_rate)
{
    std::vector<int16_t> pcm(size_t(seconds * rate));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * k_pi * hz * double(i) / rate)));
    return pcm;
}

inline std::vector<int16_t> Constant(int16_t value, size_t frames)
{
    return std::vector<int16_t>(frames, value);
}

// Left or right samples of an interleaved stereo buffer.
inline std::vector<float> ChannelOf(const std::vector<float>& stereo, int32_t channel, size_t first = 0,
                                    size_t last = size_t(-1))
{
    std::vector<float> out;
    last = std::min(last, stereo.size() / 2);
    for (size_t i = first; i < last; ++i)
        out.push_back(stereo[2 * i + size_t(channel)]);
    return out;
}

inline double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

inline double Db(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

// The rising zero crossings, interpolated between samples.
inline std::vector<double> RisingCrossings(const std::vector<float>& samples)
{
    std::vector<double> crossings;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back(double(i - 1) + double(-samples[i - 1]) / double(samples[i] - samples[i - 1]));
    return crossings;
}

// Frequency from the rising zero crossings (first to last).
inline double Frequency(const std::vector<float>& samples, int32_t rate = k_rate)
{
    const std::vector<double> crossings = RisingCrossings(samples);
    return crossings.size() > 1 ? double(crossings.size() - 1) * rate / (crossings.back() - crossings.front()) : 0.0;
}

// Frequency from the median period between rising zero crossings: a gap in the signal stretches
// one period but not the others.
inline double MedianCycleFrequency(const std::vector<float>& samples, int32_t rate = k_rate)
{
    const std::vector<double> crossings = RisingCrossings(samples);
    if (crossings.size() < 2)
        return 0.0;
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    std::nth_element(periods.begin(), periods.begin() + long(periods.size() / 2), periods.end());
    return double(rate) / periods[periods.size() / 2];
}

// Writes interleaved stereo floats as a 16-bit WAV file.
inline bool WriteWav(const std::string& path, const std::vector<float>& stereo, int32_t rate = k_rate)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const uint32_t dataBytes = uint32_t(stereo.size() * 2);
    auto u32 = [file](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto u16 = [file](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    u32(16);
    u16(1);
    u16(2);
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, file);
    u32(dataBytes);
    for (float s : stereo)
    {
        const float clamped = std::max(-1.0f, std::min(1.0f, s));
        u16(uint16_t(int16_t(std::lround(clamped * 32767.0f))));
    }
    return std::fclose(file) == 0;
}

// The extra information of raw PCM16 data.
inline CreateSoundExInfo RawInfo(const std::vector<int16_t>& pcm, int32_t channels = 1, int32_t rate = k_rate)
{
    CreateSoundExInfo info = {};
    info.cbSize = sizeof(info);
    info.length = uint32_t(pcm.size() * sizeof(int16_t));
    info.numChannels = channels;
    info.defaultFrequency = rate;
    info.format = SoundFormat::Pcm16;
    return info;
}

// A mixer with the offline output in a block of its own; everything is released (and the block
// found empty) at the end.
class MixerRig
{
public:
    explicit MixerRig(int32_t softwareChannels = 64, int32_t maxChannels = 64, size_t blockBytes = 16u << 20)
        : m_block(blockBytes)
    {
        EXPECT_EQ(Memory_Initialize(m_block.data(), uint32_t(m_block.size()), 0), Result::Ok);
        EXPECT_EQ(System_Create(&system), Result::Ok);
        EXPECT_EQ(system->setOutput(OutputType::Offline), Result::Ok);
        EXPECT_EQ(system->setSoftwareChannels(softwareChannels), Result::Ok);
        EXPECT_EQ(system->init(maxChannels, Init_Normal, nullptr), Result::Ok);
    }

    ~MixerRig()
    {
        // The system releases its sounds, groups and units with itself.
        EXPECT_EQ(system->release(), Result::Ok);
        int32_t current = -1;
        Memory_GetStats(&current, nullptr);
        EXPECT_EQ(current, 0) << "the mixer left memory in its block";
        Memory_Initialize(nullptr, 0, 0);
    }

    MixerRig(const MixerRig&) = delete;
    MixerRig& operator=(const MixerRig&) = delete;

    Sound* Make(const std::vector<int16_t>& pcm, uint32_t mode = Mode_2D, int32_t channels = 1,
                int32_t rate = k_rate)
    {
        const CreateSoundExInfo info = RawInfo(pcm, channels, rate);
        Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(pcm.data()),
                                      mode | Mode_OpenMemory | Mode_OpenRaw, &info, &sound),
                  Result::Ok);
        return sound;
    }

    Channel* Play(Sound* sound, bool paused = false)
    {
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(ChannelFree, sound, paused, &channel), Result::Ok);
        return channel;
    }

    // Renders frames, block by block, with an update after each block; onBlock is told the frames
    // rendered so far just before that update.
    template <class F>
    std::vector<float> Render(size_t frames, F onBlock)
    {
        uint32_t block = 0;
        system->getDSPBufferSize(&block, nullptr);
        std::vector<float> out(frames * 2);
        for (size_t done = 0; done < frames;)
        {
            const size_t take = std::min<size_t>(block, frames - done);
            EXPECT_EQ(system->renderOffline(out.data() + 2 * done, uint32_t(take)), Result::Ok);
            done += take;
            onBlock(done);
            EXPECT_EQ(system->update(), Result::Ok);
        }
        return out;
    }

    std::vector<float> Render(size_t frames)
    {
        return Render(frames, [](size_t) {});
    }

    System* system = nullptr;

private:
    std::vector<uint8_t> m_block;
};
}  // namespace snvTest
