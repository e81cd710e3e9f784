// The cost of the master bus's DSP: one second of 48 kHz stereo output from 64 voices (44.1 kHz
// sources, resampled, placed in 3-D, loud enough together to pass full scale), mixed dry with the
// limiter off, against the same voices through a channel group carrying the SFX reverb (a 2 s
// decay, early reflections and tail) with the limiter on. The ratio of the two rows is what the
// reverb and the limiter cost over the mix itself.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Sound/SNV_Mixer.h"

namespace
{
using namespace SNV::Mixer;

constexpr int32_t k_dspBenchRate = 48000;
constexpr int32_t k_dspSourceRate = 44100;

std::vector<int16_t> DspBenchTone(double hz, int32_t frames)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        pcm[size_t(i)] = int16_t(6000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / k_dspSourceRate));
    return pcm;
}

void DspBenchSecond(benchmark::State& state, bool wet)
{
    const int32_t voices = int32_t(state.range(0));
    std::vector<uint8_t> block(32u << 20);
    Memory_Initialize(block.data(), uint32_t(block.size()), 0);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OutputType::Offline);
    system->setSoftwareChannels(voices);
    if (system->init(voices, Init_Normal, nullptr) != Result::Ok)
    {
        state.SkipWithError("mixer init failed");
        return;
    }
    system->setMasterLimiter(wet, 0.891251f, 0.1f);
    ChannelGroup* group = nullptr;
    system->createChannelGroup("room", &group);
    if (wet)
    {
        DSP* reverb = nullptr;
        system->createDSPByType(DSPType::SfxReverb, &reverb);
        reverb->setParameter(SfxReverb_Room, -300.0f);
        reverb->setParameter(SfxReverb_ReflectionsLevel, 0.0f);
        reverb->setParameter(SfxReverb_DecayTime, 2.0f);
        group->addDSP(reverb);
    }
    std::vector<std::vector<int16_t>> sources;
    for (int32_t v = 0; v < voices; ++v)
        sources.push_back(DspBenchTone(200.0 + 7.0 * v, k_dspSourceRate * 2));
    for (int32_t v = 0; v < voices; ++v)
    {
        CreateSoundExInfo info = {};
        info.cbSize = sizeof(info);
        info.length = uint32_t(sources[size_t(v)].size() * 2);
        info.numChannels = 1;
        info.defaultFrequency = k_dspSourceRate;
        info.format = SoundFormat::Pcm16;
        Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(sources[size_t(v)].data()),
                            Mode_OpenMemoryPoint | Mode_OpenRaw | Mode_3D | Mode_LoopNormal, &info, &sound);
        Channel* channel = nullptr;
        system->playSound(ChannelFree, sound, true, &channel);
        const float angle = 6.2831853f * float(v) / float(voices);
        const Vector position = {3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)};
        const Vector velocity = {0.0f, 0.0f, 0.0f};
        channel->set3DAttributes(&position, &velocity);
        channel->set3DMinMaxDistance(5.0f, 500.0f);
        channel->setChannelGroup(group);
        channel->setPaused(false);
    }
    std::vector<float> out(size_t(k_dspBenchRate) * 2);
    float peak = 0.0f;
    for (auto _ : state)
    {
        system->renderOffline(out.data(), k_dspBenchRate);
        system->update();
        benchmark::DoNotOptimize(out.data());
    }
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    state.SetItemsProcessed(int64_t(state.iterations()) * voices * k_dspBenchRate);
    state.counters["audio_seconds"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak"] = peak;
    system->release();
    Memory_Initialize(nullptr, 0, 0);
}

void BM_VoicesDry(benchmark::State& state)
{
    DspBenchSecond(state, false);
}

void BM_VoicesReverbLimiter(benchmark::State& state)
{
    DspBenchSecond(state, true);
}
}  // namespace

BENCHMARK(BM_VoicesDry)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoicesReverbLimiter)->Arg(64)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
