// The particle runtime's two hot paths, each beside its peer in the same run.
// Effect files: loading a generated 5 MB effect file into a prototype library with every effect
// created (parse, read, finalise), against expat alone over the same text with callbacks that only
// count what they are handed: the ratio is the cost of everything above the parse.
// Module batch: Lifetime, SizeOverTime and ColorOverTime updates over 100,000 particles (the
// over-time modules with a maximum curve, so each particle also evaluates one), against a
// STREAM-like triad over the same number of bytes the batch reads and writes: bytes per second
// of the batch against the bandwidth the triad measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>


#include "bench_expat.h"
#include "bench_triad.h"
#include "FileIO/FI_FileSystem.h"
#include "Particles/Modules/Look/SL_ParticleModuleColorOverTime.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverTime.h"
#include "Particles/Modules/SL_ParticleModules.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "SF_FilenameArchive.h"

namespace
{
// Effects of three emitters, each with location, lifetime, size, colour and the over-time modules.
const std::string& EffectFile()
{
    static const std::string text = [] {
        const char* const curve = "<x><eval_method>2</eval_method><point data=\"0.000000\" time=\"0.000000\" />"
                                  "<point data=\"1.000000\" time=\"0.500000\" /><point data=\"0.250000\" time=\"1.000000\" />"
                                  "</x><y><eval_method>1</eval_method><point data=\"1.000000\" time=\"0.000000\" /></y>"
                                  "<z><eval_method>-1</eval_method></z>";
        std::string xml = "<?xml version=\"1.0\" standalone=\"no\" ?>\n<slPrototypeLibrary>\n<description>bench</description>\n";
        char line[256];
        for (int effect = 0; xml.size() < 5 * 1024 * 1024; ++effect)
        {
            std::snprintf(line, sizeof(line), "\t<slEffectPrototype name=\"effect_%d\">\n\t\t<description>generated</description>\n", effect);
            xml += line;
            std::string schedule;
            for (int e = 0; e < 3; ++e)
            {
                std::snprintf(line, sizeof(line), "\t\t<slEffectComponentPrototype class=\"slParticleEmitterPrototype\" name=\"e%d\">\n", e);
                xml += line;
                xml += "\t\t\t<transform><I x=\"1.000000\" y=\"0.000000\" z=\"0.000000\" w=\"0.000000\" /><J x=\"0.000000\" "
                       "y=\"1.000000\" z=\"0.000000\" w=\"0.000000\" /><K x=\"0.000000\" y=\"0.000000\" z=\"1.000000\" "
                       "w=\"0.000000\" /><L x=\"0.000000\" y=\"2.000000\" z=\"0.000000\" w=\"1.000000\" /></transform>\n";
                xml += "\t\t\t<detail>\n\t\t\t\t<slParticleData type=\"sprite\">\n\t\t\t\t\t<render_hint>0</render_hint>\n"
                       "\t\t\t\t\t<blend_state>2</blend_state>\n\t\t\t\t</slParticleData>\n\t\t\t\t<render_phase>3</render_phase>\n"
                       "\t\t\t\t<max_particles>64</max_particles>\n\t\t\t</detail>\n";
                xml += "\t\t\t<slParticleModuleRequired>\n\t\t\t\t<duration>1.500000</duration>\n\t\t\t\t<emitter_loops>0</emitter_loops>\n"
                       "\t\t\t\t<spawn_rate_min_eval><eval_method>0</eval_method><point data=\"20.000000\" time=\"0.000000\" />"
                       "</spawn_rate_min_eval>\n\t\t\t\t<spawn_rate_max_eval><eval_method>0</eval_method><point "
                       "data=\"40.000000\" time=\"0.000000\" /></spawn_rate_max_eval>\n\t\t\t</slParticleModuleRequired>\n";
                xml += "\t\t\t<modules>\n";
                xml += "\t\t\t\t<slParticleModule class=\"slParticleModuleLocation\">\n<CoordinateSpace>0</CoordinateSpace>\n"
                       "<Center x=\"0.000000\" y=\"1.000000\" z=\"0.000000\" />\n<Size x=\"2.000000\" y=\"2.000000\" z=\"2.000000\" />\n"
                       "<VolumeExtra x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" w=\"0.000000\" />\n<VolumeType>1</VolumeType>\n"
                       "\t\t\t\t</slParticleModule>\n";
                xml += "\t\t\t\t<slParticleModule class=\"slParticleModuleLifetime\">\n<LifetimeMax>1.500000</LifetimeMax>\n"
                       "<LifetimeMin>0.500000</LifetimeMin>\n\t\t\t\t</slParticleModule>\n";
                xml += "\t\t\t\t<slParticleModule class=\"slParticleModuleSize\">\n<Swizzle>0</Swizzle>\n<SizeMax x=\"2.000000\" "
                       "y=\"2.000000\" z=\"2.000000\" />\n<SizeMin x=\"1.000000\" y=\"1.000000\" z=\"1.000000\" />\n"
                       "\t\t\t\t</slParticleModule>\n";
                xml += "\t\t\t\t<slParticleModule class=\"slParticleModuleColorOverTime\">\n<ColorOverTimeMax>";
                xml += curve;
                xml += "</ColorOverTimeMax>\n<ColorOverTimeMin>";
                xml += curve;
                xml += "</ColorOverTimeMin>\n\t\t\t\t</slParticleModule>\n\t\t\t</modules>\n\t\t</slEffectComponentPrototype>\n";
                std::snprintf(line, sizeof(line),
                              "\t\t\t<slEffectScheduleItem><emitter>e%d</emitter><begin>0.000000</begin><lifetime>1.500000"
                              "</lifetime><active>1</active></slEffectScheduleItem>\n",
                              e);
                schedule += line;
            }
            xml += "\t\t<slEffectSchedule>\n" + schedule + "\t\t</slEffectSchedule>\n\t</slEffectPrototype>\n";
        }
        xml += "</slPrototypeLibrary>\n";
        return xml;
    }();
    return text;
}

// The file system rooted at a temporary folder holding the effect file, and the factories.
struct EffectWorld
{
    EffectWorld()
    {
        root = std::filesystem::temp_directory_path() / ("tw_bench_particles_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "effects");
        std::FILE* file = std::fopen((root / "effects" / "bench.sla").c_str(), "wb");
        if (file != nullptr)
        {
            std::fwrite(EffectFile().data(), 1, EffectFile().size(), file);
            std::fclose(file);
        }
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        fiSystem_Startup(&options);
        fiSetRootPath(root.c_str());
        sfFileManager_InitFilenameArchive(32, 8);
        slParticleModules_Startup();
    }
    ~EffectWorld()
    {
        slParticleModules_Shutdown();
        sfFileManager_FreeFilenameArchive();
        fiSystem_Shutdown();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> factory;
};

void BM_EffectFileLoadCreateAll(benchmark::State& state)
{
    EffectWorld world;
    size_t effects = 0;
    for (auto _ : state)
    {
        slPrototypeLibrary library;
        slPrototypeFile* file = library.LoadFile("effects\\bench.sla", true);
        if (file == nullptr)
        {
            state.SkipWithError("the effect file did not load");
            break;
        }
        effects = size_t(library.GetEffectCount());
        benchmark::DoNotOptimize(library.GetEffectByIndex(0));
    }
    state.counters["effects"] = double(effects);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(EffectFile().size()));
}
BENCHMARK(BM_EffectFileLoadCreateAll)->Unit(benchmark::kMillisecond);

void BM_EffectFileExpatCallbacksOnly(benchmark::State& state)
{
    const std::string& xml = EffectFile();
    for (auto _ : state)
    {
        BenchExpatCounts counts;
        if (!BenchExpat_CountOnly(xml, &counts))
            state.SkipWithError("expat failed");
        benchmark::DoNotOptimize(counts.elements + counts.attributes + counts.textBytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_EffectFileExpatCallbacksOnly)->Unit(benchmark::kMillisecond);

constexpr uint32_t kParticles = 100000;

// The channels the batch touches: age, inverse lifetime, random (4 bytes each), size (12),
// colour (16).
struct ParticleChannels
{
    std::vector<float> age = std::vector<float>(kParticles);
    std::vector<float> inverse = std::vector<float>(kParticles);
    std::vector<float> random = std::vector<float>(kParticles);
    std::vector<float> size = std::vector<float>(kParticles * 3);
    std::vector<float> colour = std::vector<float>(kParticles * 4, 1.0f);
};

// Bytes one batch moves: Lifetime reads age and inverse and writes age; SizeOverTime reads age
// and random and writes size; ColorOverTime reads age and random and reads and writes colour.
constexpr int64_t kBatchBytes = int64_t(kParticles) * (3 * 4 + (2 * 4 + 12) + (2 * 4 + 2 * 16));

void BM_ModuleBatchLifetimeSizeColour(benchmark::State& state)
{
    ParticleChannels p;
    for (uint32_t i = 0; i < kParticles; ++i)
    {
        p.inverse[i] = 1.0f / (0.5f + float(i % 100) * 0.02f);
        p.random[i] = float(i % 1000) / 1000.0f;
        p.age[i] = float(i % 997) / 1200.0f;
    }
    slParticleModuleSizeOverTimeProperties size;
    size.SetDefaults();
    size.SizeOverTimeMax = slEvaluator<maVector3D>::MakeDefaultColorCurve();
    slParticleModuleColorOverTimeProperties colour;
    colour.SetDefaults();
    colour.ColorOverTimeMax = slEvaluator<maVector3D>::MakeDefaultSizeCurve();
    for (auto _ : state)
    {
        slParticleModuleLifetime::UpdateRange(p.age.data(), p.inverse.data(), kParticles, 0.0001f);
        slParticleModuleSizeOverTime::UpdateRange(size, p.size.data(), p.age.data(), p.random.data(), kParticles);
        slParticleModuleColorOverTime::UpdateRange(colour, p.colour.data(), p.age.data(), p.random.data(), kParticles);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    state.SetBytesProcessed(state.iterations() * kBatchBytes);
}
BENCHMARK(BM_ModuleBatchLifetimeSizeColour)->Unit(benchmark::kMicrosecond);

// a = b + s c over as many bytes as the batch moves (three streams of floats).
void BM_StreamTriadSameBytes(benchmark::State& state)
{
    BenchStreamTriad(state, size_t(kBatchBytes / 12));
}
BENCHMARK(BM_StreamTriadSameBytes)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
