// The sound system's per-frame update against the 33.3 ms frame of the game. 256 live 3-D
// samples (64 of them on mixed voices, the rest virtual) move every frame; one iteration is one
// frame: the setters of every sound, then the module's update (listeners, the sound system's
// requests, occlusion and the mixer's update). "us_per_frame" is the time of one frame's update;
// "frame_fraction" its share of a 33.3 ms frame (the peer is the frame budget itself).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"
#include "bench_frame.h"

namespace
{
void BM_SoundSystemUpdate(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    SNV::Configuration configuration;
    if (!twBench_StartSound(configuration, uint32_t(count), 0))
    {
        state.SkipWithError("sound module start-up failed");
        return;
    }

    // Eight records of one second of tone each, their sounds made straight from memory.
    std::vector<std::vector<int16_t>> tones;
    std::vector<std::unique_ptr<SNV::SoundProperties>> records;
    for (int32_t r = 0; r < 8; ++r)
    {
        std::vector<int16_t> pcm(48000);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = int16_t(8000.0 * std::sin(2.0 * 3.14159265358979 * (200.0 + 30.0 * r) * double(i) / 48000.0));
        tones.push_back(std::move(pcm));
        auto properties = std::make_unique<SNV::SoundProperties>();
        properties->SetName("bench");
        properties->MaxAudible = 64;
        properties->MinOcclusionDistance = 500.0f;
        properties->MaxOcclusionDistance = 3000.0f;
        properties->Initialise();
        properties->AddDefinition("bench");
        SNV::SoundProperties::Definition* definition = properties->GetDefinition(0);
        SNV::Mixer::CreateSoundExInfo info = {};
        info.cbSize = sizeof(info);
        info.length = uint32_t(tones.back().size() * 2);
        info.numChannels = 1;
        info.defaultFrequency = 48000;
        info.format = SNV::Mixer::SoundFormat::Pcm16;
        SNV::System::GetSystem()->createSound(reinterpret_cast<const char*>(tones.back().data()),
                                              SNV::Mixer::Mode_OpenMemoryPoint | SNV::Mixer::Mode_OpenRaw |
                                                  SNV::Mixer::Mode_3D,
                                              &info, &definition->sound);
        definition->subSound = definition->sound;
        definition->length = 1000;
        definition->sound->setSoundGroup(properties->GetSoundGroup());
        records.push_back(std::move(properties));
    }
    std::vector<SNV::Sample*> sounds;
    for (int32_t i = 0; i < count; ++i)
    {
        SNV::Sample* sample = SNV::SoundSystem::CreateSample(records[size_t(i) % records.size()].get());
        sample->SetLoopCount(-1);
        sample->Play();
        sounds.push_back(sample);
    }
    SNV::System::Update();
    int32_t playing = 0;
    for (SNV::Sample* sample : sounds)
        playing += sample->GetChannel() != nullptr ? 1 : 0;
    state.counters["playing"] = double(playing);

    uint32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int32_t i = 0; i < count; ++i)
        {
            const float angle = 0.01f * float(frame) + 6.2831853f * float(i) / float(count);
            const float radius = 100.0f + 10.0f * float(i);
            sounds[size_t(i)]->Set3DAttributes({radius * std::cos(angle), 0.0f, radius * std::sin(angle)},
                                               {-std::sin(angle) * 50.0f, 0.0f, std::cos(angle) * 50.0f});
            sounds[size_t(i)]->SetVolume(0.5f + 0.5f * float((frame + uint32_t(i)) % 2));
        }
        SNV::System::SetListener3DAttributes(0, {0.0f, 0.0f, float(frame % 100)}, {0.0f, 0.0f, 0.0f});
        SNV::System::Update();
    }

    for (SNV::Sample* sample : sounds)
        sample->Release();
    SNV::System::Update();
    SNV::System::Shutdown();
    records.clear();
    SNV::System::SetHooks(SNV::SystemHooks());
    SNV::System::SetOutputOptions(SNV::OutputOptions());
    fiSystem_Shutdown();
}
}  // namespace

BENCHMARK(BM_SoundSystemUpdate)->Arg(256)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return twBench_FrameMain(argc, argv);
}
