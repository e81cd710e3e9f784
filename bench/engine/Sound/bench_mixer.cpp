// The mixer against real time and against a plain summing loop. One iteration mixes one second
// of 48 kHz stereo output from N voices. The mixer's voices are resampled (44.1 kHz sources),
// placed in 3-D around the listener with rolloff and Doppler, and each runs through its own
// low-pass unit; the plain loop adds the same int16 sources into the output with one gain per
// side and nothing else. "audio_seconds" per second is the multiple of real time; the ratio of
// a mixer row to the plain row of the same voice count is the cost of a full voice over a sum.
// The real peer is OpenAL Soft (Debian's libopenal) rendering through its loopback device on the
// calling thread: the same sources (44.1 kHz int16 tones, looping), 3-D at the same places and
// speeds with the same distances (inverse distance, clamped, Doppler on), each through a direct
// low-pass filter, mixed into 48 kHz float stereo. BM_MixerSecond over BM_OpenALSecond of the
// same voice count is the ratio against a real mixing library.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Sound/SNV_Mixer.h"

namespace
{
using namespace SNV::Mixer;

constexpr int32_t k_benchRate = 48000;
constexpr int32_t k_sourceRate = 44100;

std::vector<int16_t> BenchTone(double hz, int32_t frames, int32_t rate)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        pcm[size_t(i)] = int16_t(8000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / rate));
    return pcm;
}

void BM_MixerSecond(benchmark::State& state)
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
    std::vector<std::vector<int16_t>> sources;
    for (int32_t v = 0; v < voices; ++v)
        sources.push_back(BenchTone(200.0 + 7.0 * v, k_sourceRate * 2, k_sourceRate));
    for (int32_t v = 0; v < voices; ++v)
    {
        CreateSoundExInfo info = {};
        info.cbSize = sizeof(info);
        info.length = uint32_t(sources[size_t(v)].size() * 2);
        info.numChannels = 1;
        info.defaultFrequency = k_sourceRate;
        info.format = SoundFormat::Pcm16;
        Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(sources[size_t(v)].data()),
                            Mode_OpenMemoryPoint | Mode_OpenRaw | Mode_3D | Mode_LoopNormal, &info, &sound);
        Channel* channel = nullptr;
        system->playSound(ChannelFree, sound, true, &channel);
        const float angle = 6.2831853f * float(v) / float(voices);
        const Vector position = {10.0f * std::cos(angle), 0.0f, 10.0f * std::sin(angle)};
        const Vector velocity = {0.0f, 0.0f, -20.0f};
        channel->set3DAttributes(&position, &velocity);
        channel->set3DMinMaxDistance(2.0f, 500.0f);
        DSP* lowPass = nullptr;
        system->createDSPByType(DSPType::LowPass, &lowPass);
        lowPass->setParameter(LowPass_Cutoff, 2000.0f + 50.0f * float(v));
        channel->addDSP(lowPass);
        channel->setPaused(false);
    }
    std::vector<float> out(size_t(k_benchRate) * 2);
    for (auto _ : state)
    {
        system->renderOffline(out.data(), k_benchRate);
        system->update();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * voices * k_benchRate);
    state.counters["audio_seconds"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    system->release();
    Memory_Initialize(nullptr, 0, 0);
}

// OpenAL Soft's loopback device: one second of 48 kHz float stereo rendered by the caller.
void BM_OpenALSecond(benchmark::State& state)
{
    const int32_t voices = int32_t(state.range(0));
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback != nullptr ? openLoopback(nullptr) : nullptr;
    if (device == nullptr || render == nullptr)
    {
        state.SkipWithError("no OpenAL Soft loopback device");
        return;
    }
    const ALCint attributes[] = {ALC_FREQUENCY,       k_benchRate,     ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_MONO_SOURCES,         voices,
                                 ALC_STEREO_SOURCES,   0,               ALC_HRTF_SOFT,            ALC_FALSE,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE)
    {
        state.SkipWithError("no OpenAL context");
        alcCloseDevice(device);
        return;
    }
    auto genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
    auto filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
    auto filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
    auto deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    std::vector<ALuint> buffers(static_cast<size_t>(voices), 0u), sources(static_cast<size_t>(voices), 0u),
        filters(static_cast<size_t>(voices), 0u);
    alGenBuffers(voices, buffers.data());
    alGenSources(voices, sources.data());
    if (genFilters != nullptr)
        genFilters(voices, filters.data());
    for (int32_t v = 0; v < voices; ++v)
    {
        const std::vector<int16_t> pcm = BenchTone(200.0 + 7.0 * v, k_sourceRate * 2, k_sourceRate);
        alBufferData(buffers[size_t(v)], AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), k_sourceRate);
        const ALuint source = sources[size_t(v)];
        alSourcei(source, AL_BUFFER, ALint(buffers[size_t(v)]));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        const float angle = 6.2831853f * float(v) / float(voices);
        alSource3f(source, AL_POSITION, 10.0f * std::cos(angle), 0.0f, 10.0f * std::sin(angle));
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, -20.0f);
        alSourcef(source, AL_REFERENCE_DISTANCE, 2.0f);
        alSourcef(source, AL_MAX_DISTANCE, 500.0f);
        if (filteri != nullptr && filterf != nullptr)
        {
            // OpenAL's low-pass is set by its high-frequency gain, not a cutoff: a cut of about
            // half above its fixed reference frequency.
            filteri(filters[size_t(v)], AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            filterf(filters[size_t(v)], AL_LOWPASS_GAIN, 1.0f);
            filterf(filters[size_t(v)], AL_LOWPASS_GAINHF, 0.5f);
            alSourcei(source, AL_DIRECT_FILTER, ALint(filters[size_t(v)]));
        }
        alSourcePlay(source);
    }
    ALint playing = 0;
    for (ALuint source : sources)
    {
        ALint sourceState = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
        playing += sourceState == AL_PLAYING ? 1 : 0;
    }
    std::vector<float> out(size_t(k_benchRate) * 2);
    for (auto _ : state)
    {
        render(device, out.data(), k_benchRate);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * voices * k_benchRate);
    state.counters["audio_seconds"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["playing"] = double(playing);
    if (playing != voices)
        state.SkipWithError("OpenAL did not play every voice");
    alDeleteSources(voices, sources.data());
    alDeleteBuffers(voices, buffers.data());
    if (deleteFilters != nullptr)
        deleteFilters(voices, filters.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

void BM_PlainSumSecond(benchmark::State& state)
{
    const int32_t voices = int32_t(state.range(0));
    std::vector<std::vector<int16_t>> sources;
    std::vector<float> gains;
    for (int32_t v = 0; v < voices; ++v)
    {
        sources.push_back(BenchTone(200.0 + 7.0 * v, k_benchRate, k_benchRate));
        gains.push_back(0.5f + 0.001f * float(v));
    }
    std::vector<float> out(size_t(k_benchRate) * 2);
    constexpr float scale = 1.0f / 32768.0f;
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int32_t v = 0; v < voices; ++v)
        {
            const int16_t* source = sources[size_t(v)].data();
            const float left = gains[size_t(v)] * scale;
            const float right = (1.0f - gains[size_t(v)]) * scale;
            for (int32_t i = 0; i < k_benchRate; ++i)
            {
                out[2 * size_t(i)] += float(source[i]) * left;
                out[2 * size_t(i) + 1] += float(source[i]) * right;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * voices * k_benchRate);
    state.counters["audio_seconds"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

BENCHMARK(BM_MixerSecond)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenALSecond)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSumSecond)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
