// The sky built from a density map: the map's sample table (a counting sort of the 256 x 256 grid
// by quantised density) against std::stable_sort of the same keys; one cloud's particles generated
// and lit; and the whole demo-sized sky from map to population (1 thread throughout).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Offline/SL_CloudLighting.h"
#include "Offline/SL_OfflineCloud.h"
#include "SL_CloudDensityMap.h"
#include "SL_CloudGenerationProperties.h"
#include "SL_Clouds.h"
#include "SL_CloudsBuild.h"
#include "SL_CloudsPopulation.h"
#include "Utility/UTL_Random.h"

namespace
{
// The demo sky's blobs (pixels), as levels/demo/cloudscape/demo_dogfight.cdm.txt lists them.
std::vector<uint8_t> SkyBenchImage()
{
    // Each row holds the centre x and y, the spread and the peak value of one blob.
    const float blobs[10][4] = {{60, 70, 14, 250},  {110, 40, 10, 220},  {180, 60, 16, 240}, {200, 140, 12, 230},
                                {140, 120, 18, 255}, {70, 170, 13, 235}, {120, 210, 11, 215}, {210, 215, 15, 245},
                                {30, 230, 9, 200},   {236, 20, 8, 190}};
    std::vector<uint8_t> image(256 * 256, 0);
    for (const auto& b : blobs)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
            {
                const float dx = float(x) - b[0], dy = float(y) - b[1];
                uint8_t& p = image[size_t(y) * 256 + size_t(x)];
                // A Gaussian falloff, rounded down and added to what is there. The first blob adds
                // 250 at its centre and 151 at 14 pixels away, where the factor is exp(-0.5), or
                // 0.607. Overlapping blobs are capped at 255 so that the sum still fits a byte.
                p = uint8_t(std::min(255.0f, float(p) + std::floor(b[3] * std::exp(-(dx * dx + dy * dy) / (2 * b[2] * b[2])))));
            }
    return image;
}

slCloudGenerationProperties* SkyBenchProperties()
{
    // Made on the first call and kept for the life of the program; the benchmarks share this one
    // record, so a change made through the pointer would show in the others.
    static slCloudGenerationProperties* p = [] {
        auto* record = new slCloudGenerationProperties();
        record->Position = maVector3D(-8000, 1200, -8000);
        record->Scale = maVector3D(16000, 500, 16000);
        record->MinCloudSize = 1000.0f;
        record->ParticleSpacingModifier = 6.0f;
        record->TileIndefinitely = true;
        return record;
    }();
    return p;
}

void BM_SampleTable_Ours(benchmark::State& state)
{
    const std::vector<uint8_t> image = SkyBenchImage();
    const uint8_t* images[1] = {image.data()};
    for (auto _ : state)
    {
        // The whole of Build and the release are timed, not just the sort, so the figure also
        // carries the map's allocation and any other setup.
        slCloudDensityMap* map = slCloudDensityMap::Build(images, 1, 256, 256);
        benchmark::DoNotOptimize(map->GetChannel(0).samples.Get());
        slCloudDensityMap::Release(map);
    }
    state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_SampleTable_Ours)->Unit(benchmark::kMicrosecond);

// The peer: the same bilinear keys, then the grid points put in order by std::stable_sort.
void BM_SampleTable_StdStableSort(benchmark::State& state)
{
    const std::vector<uint8_t> image = SkyBenchImage();
    const uint8_t* images[1] = {image.data()};
    // The peer needs a map only to sample from, so it is built outside the timed loop.
    slCloudDensityMap* map = slCloudDensityMap::Build(images, 1, 256, 256);
    std::vector<uint32_t> order(65536);
    std::vector<uint8_t> keys(65536);
    for (auto _ : state)
    {
        // Dividing by 255 puts index 0 at 0.0 and index 255 at 1.0, with i as the row. The factor
        // is just under 256, so a full sample of 1.0 gives key 255 and not 256, which would not
        // fit a byte; 0.5 gives 127.
        for (uint32_t i = 0; i < 256; ++i)
            for (uint32_t j = 0; j < 256; ++j)
                keys[i * 256 + j] = uint8_t(
                    std::floor(double(map->SampleBilinear(float(j) / 255.0f, float(i) / 255.0f, 0)) * 255.998992919921875));
        // The order is reset on each pass; otherwise the sort would get its own sorted output back
        // from the second pass on.
        for (uint32_t k = 0; k < 65536; ++k)
            order[k] = k;
        // Stability matters: grid points with equal keys stay in ascending grid order, and large
        // empty areas of the map share one key.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    slCloudDensityMap::Release(map);
    state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_SampleTable_StdStableSort)->Unit(benchmark::kMicrosecond);

// One 1.5 km cloud box filled and lit alone.
void BM_CloudGenerateAndLight(benchmark::State& state)
{
    slCloudGenerationProperties& p = *SkyBenchProperties();
    slCloudLightingSettings lighting;
    lighting.lightDirection = maVector3D(0.0f, -0.196f, 0.981f);
    int64_t particles = 0;
    for (auto _ : state)
    {
        slOfflineCloud* cloud = slOfflineCloud::Create();
        utlRandom g;
        // Seeding again in each iteration makes the same cloud each time, so the particle average
        // reported at the end is also the count of a single cloud.
        utlRandom_Seed(&g, 100);
        // The lighting draws from the same generator as the filling. It is a local of the loop
        // body, so the pointer has to be set again in each iteration.
        lighting.jitterGenerator = &g;
        cloud->AddRandomBoxes(&g, maVector3D(0, 0, 0), maVector3D(1500, 300, 1200), 1, 1.0f, 1.0f, 1.0f);
        // The scale matches the 16000 span of the sky properties: with the 0.5 origin, -8000 maps
        // to 0 and 8000 to 1.
        const float origin[2] = {0.5f, 0.5f}, scale[2] = {1.0f / 16000.0f, 1.0f / 16000.0f};
        cloud->GenerateParticles(&g, 1.0f, 0.6f, 0.4f, 0.6f, origin, scale, nullptr, 0, p);
        // The lighting call takes an array of cloud pointers, so a single cloud is passed as an
        // array of one.
        slOfflineCloud* one = cloud;
        slCloudLighting_LightClouds(lighting, &one, 1);
        // Read before the cloud is destroyed. The sum over the iterations makes particles, not
        // clouds, the items of this benchmark.
        particles += int64_t(cloud->GetParticles().size());
        slOfflineCloud::Destroy(cloud);
    }
    state.SetItemsProcessed(particles);
    state.counters["particles"] = double(particles) / double(state.iterations());
}
BENCHMARK(BM_CloudGenerateAndLight)->Unit(benchmark::kMillisecond);

// The demo-sized sky: placement, fill, light and groups of every cloud, local vertex data.
void BM_SkyMapToPopulation(benchmark::State& state)
{
    const std::vector<uint8_t> image = SkyBenchImage();
    const uint8_t* images[1] = {image.data()};
    // The density map is built once outside the loop, so its sample table is not part of the time;
    // making and destroying the population is.
    slCloudDensityMap* map = slCloudDensityMap::Build(images, 1, 256, 256);
    uint32_t clouds = 0;
    for (auto _ : state)
    {
        slCloudsPopulation* population = slCloudsPopulation::Create(slCloudsPopulationParameters::MakeDefault());
        population->Initialise();
        slCloudLightingSettings lighting;
        slClouds_MakeLightingSettings(&lighting);
        utlRandom g;
        // The same seed in each iteration gives the same sky, so the cloud count kept from the
        // last iteration stands for the others.
        utlRandom_Seed(&g, 100);
        clouds = slClouds_BuildClouds(*SkyBenchProperties(), population, map, lighting, false, 0, &g);
        slCloudsPopulation::Destroy(population);
    }
    slCloudDensityMap::Release(map);
    state.counters["clouds"] = double(clouds);
}
BENCHMARK(BM_SkyMapToPopulation)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
