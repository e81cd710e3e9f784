// The event-effect update against the 33.3 ms frame of the game: 1,024 live 3-D effects over the
// 32 events of one project, each event allowing 8 playbacks, so that every monitor sorts its 32
// effects by distance every frame and some effects change between real and virtual. One iteration
// is one frame: every effect moves, the listener moves, then the module's update (monitors,
// effects, filter chains, events and the mixer's update). "us_per_frame" is the time of one
// frame; "frame_fraction" its share of a 33.3 ms frame (the peer is the frame budget itself).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "Sound/SNV_Bank.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "bench_frame.h"

namespace
{
void BM_EffectUpdate(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    // A bank of one looped second of tone, and 32 events over it.
    std::vector<SNV::BankWriterEntry> entries(1);
    entries[0].name = "tone";
    entries[0].interleaved.resize(48000);
    for (size_t i = 0; i < entries[0].interleaved.size(); ++i)
        entries[0].interleaved[i] = int16_t(8000.0 * std::sin(2.0 * 3.14159265358979 * 250.0 * double(i) / 48000.0));
    std::vector<uint8_t> bank;
    std::string error;
    SNV::WriteBank(entries, &bank, &error);
    std::string project = "<project name=\"B\" id=\"1\"><bank name=\"t\" file=\"tones\"/><group name=\"g\">";
    for (int32_t e = 0; e < 32; ++e)
        project += "<event name=\"e" + std::to_string(e) + "\" id=\"" + std::to_string(e) +
                   "\" mode=\"3d\" mindistance=\"50\" maxdistance=\"5000\" maxplaybacks=\"8\">"
                   "<parameter name=\"rpm\"><curve target=\"pitch\"><point x=\"0\" y=\"1\"/><point x=\"1\" y=\"2\"/>"
                   "</curve></parameter><layer bank=\"t\" subsound=\"0\" loop=\"1\"/></event>";
    project += "</group></project>";
    SNV::EffectSystem::InstallHooks();
    SNV::FilterSystem::InstallHooks();
    SNV::Configuration configuration;
    if (!twBench_StartSound(configuration, 16, 2048))
    {
        state.SkipWithError("sound module start-up failed");
        return;
    }
    fiMemoryFile_Register("sound/tones.w32", bank.data(), uint32_t(bank.size()));
    fiMemoryFile_Register("sound/bench.w32", project.data(), uint32_t(project.size()));
    SNV::System::LoadProject(0, "bench");
    SNV::System::LoadProjectData(0);

    std::vector<uint32_t> handles;
    for (int32_t i = 0; i < count; ++i)
        handles.push_back(SNV::EffectSystem::CreatePointEffect(0, i % 32, true, maVector3D(0, 0, 0),
                                                               maVector3D(0, 0, 0), nullptr, nullptr));
    SNV::System::Update();
    int32_t real = 0;
    for (int32_t i = 0; i < SNV::EffectSystem::GetCount(); ++i)
        real += SNV::EffectSystem::GetByIndex(i)->IsVirtual() ? 0 : 1;
    state.counters["live"] = double(SNV::EffectSystem::GetCount());
    state.counters["real"] = double(real);

    uint32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int32_t i = 0; i < count; ++i)
        {
            SNV::Effect* effect = SNV::EffectSystem::Get(handles[size_t(i)]);
            const float angle = 0.01f * float(frame) + 6.2831853f * float(i) / float(count);
            const float radius = 100.0f + 5.0f * float(i % 97);
            effect->SetPosition(maVector3D(radius * std::cos(angle), 0.0f, radius * std::sin(angle)));
            effect->SetVelocity(maVector3D(-std::sin(angle) * 50.0f, 0.0f, std::cos(angle) * 50.0f));
            effect->GetParameter(0)->SetValue(0.5f + 0.5f * std::sin(angle));
        }
        SNV::System::SetListener3DAttributes(0, {float(frame % 300), 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        SNV::System::Update();
    }
    SNV::System::Shutdown();
    SNV::System::SetHooks(SNV::SystemHooks());
    SNV::SoundSystem::SetFilterChainLookup(nullptr);
    SNV::System::SetOutputOptions(SNV::OutputOptions());
    fiMemoryFile_Unregister("sound/tones.w32");
    fiMemoryFile_Unregister("sound/bench.w32");
    fiSystem_Shutdown();
}
}  // namespace

BENCHMARK(BM_EffectUpdate)->Arg(1024)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return twBench_FrameMain(argc, argv);
}
