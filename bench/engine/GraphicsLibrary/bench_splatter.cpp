// The splatter and the terrain texture cache's request manager:
// - a frame of the request manager: 441 requests (the 21 x 21 tiles around a focus that moves one
//   tile a frame, priority 10 / (Manhattan distance + 1)) added to capacities 4 to 64, then the
//   frame's end (textures of tiles wanted again handed over, the rest freed, the list sorted),
//   against std::partial_sort of the same 441 records for the capacity highest into a vector;
// - splat tiles on llvmpipe (EGL surfaceless): 16 tiles of 32 quads each drawn as splat data into
//   a 512 x 512 splat target, each on its own rectangle (RenderRegion), against one plain quad
//   list of the same quads (already placed on the target) in one buffer pair and one draw. Both
//   wait with glFinish; the items are tiles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "Terrain/SL_TerrainSplatData.h"
#include "Terrain/SL_TerrainSplatTarget.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"
#include "bench_headless.h"

namespace
{
// The 441 requests of frame f: the focus walks along x.
struct SplatterRequest
{
    uint32_t column, row;
    float priority;
};

// Tiles come out row by row, not by priority. The focus has distance 0 and priority 10, its four
// neighbours 5, and a corner of the window, at distance 20, 10 / 21. The smallest coordinate is
// 90, so the casts to unsigned never wrap.
std::vector<SplatterRequest> SplatterFrame(uint32_t frame)
{
    std::vector<SplatterRequest> requests;
    const int32_t fx = 100 + int32_t(frame % 64), fy = 100;
    for (int32_t y = fy - 10; y <= fy + 10; ++y)
        for (int32_t x = fx - 10; x <= fx + 10; ++x)
            requests.push_back({uint32_t(x), uint32_t(y), 10.0f / float(std::abs(x - fx) + std::abs(y - fy) + 1)});
    return requests;
}

// Built on the first call and kept, so both request benchmarks read the same 64 frames. Each
// fetches the list before its timing loop, which keeps the building out of the measured time.
const std::vector<std::vector<SplatterRequest>>& SplatterFrames()
{
    static const std::vector<std::vector<SplatterRequest>> s_frames = [] {
        std::vector<std::vector<SplatterRequest>> frames;
        for (uint32_t f = 0; f < 64; ++f)
            frames.push_back(SplatterFrame(f));
        return frames;
    }();
    return s_frames;
}

void BM_RequestManagerFrame(benchmark::State& state)
{
    // One manager serves all iterations: what a frame leaves behind is what the next one meets,
    // and neighbouring frames share 20 of their 21 columns.
    slTerrainTextureRequestManager manager(uint32_t(state.range(0)));
    const auto& frames = SplatterFrames();
    size_t f = 0;
    for (auto _ : state)
    {
        for (const SplatterRequest& r : frames[f])
            manager.AddRequest(r.column, r.row, r.priority);
        manager.EndFrame();
        benchmark::DoNotOptimize(manager.GetCurrent());
        // After frame 63 the focus jumps from column 163 back to 100. The two windows are 21 wide
        // and don't overlap, so on that one frame in 64 no tile of the frame before is requested
        // again.
        f = (f + 1) % frames.size();
    }
    state.SetItemsProcessed(state.iterations() * 441);
}
BENCHMARK(BM_RequestManagerFrame)->Arg(4)->Arg(16)->Arg(64);

void BM_StdPartialSortFrame(benchmark::State& state)
{
    const size_t capacity = size_t(state.range(0));
    const auto& frames = SplatterFrames();
    std::vector<SplatterRequest> gathered, current;
    // Reserved up front so that the assignments in the loop reuse this storage and no allocation
    // is timed.
    gathered.reserve(441);
    current.reserve(capacity);
    size_t f = 0;
    for (auto _ : state)
    {
        // The sort reorders its input, so each iteration starts from a fresh copy and the shared
        // frames stay as they were built.
        gathered.assign(frames[f].begin(), frames[f].end());
        // The capacity must not exceed the 441 records, or the middle iterator would pass the end.
        // Ties are common and their order is unspecified: capacity 4 keeps the focus and some
        // three of its four neighbours, and capacity 16 takes the 13 tiles up to distance 2 and
        // three of the twelve at distance 3.
        std::partial_sort(gathered.begin(), gathered.begin() + ptrdiff_t(capacity), gathered.end(),
                          [](const SplatterRequest& a, const SplatterRequest& b) { return a.priority > b.priority; });
        current.assign(gathered.begin(), gathered.begin() + ptrdiff_t(capacity));
        benchmark::DoNotOptimize(current.data());
        f = (f + 1) % frames.size();
    }
    // Counts the requests looked at, not the few kept, so the rate compares directly with the
    // manager's.
    state.SetItemsProcessed(state.iterations() * 441);
}
BENCHMARK(BM_StdPartialSortFrame)->Arg(4)->Arg(16)->Arg(64);

// ---------------------------------------------------------------------------
const char k_splatterShaderText[] =
    "technique Default\npass P0\n@vertex\n#version 330 core\nuniform mat4 g_slSplatProjection;\n"
    "in vec4 a_position;\nin vec4 a_colour;\nin vec4 a_texCoord;\nout vec4 v_colour;\nout vec3 v_texCoord;\n"
    "void main() { gl_Position = vec4(a_position.xy, 0.0, 1.0) * g_slSplatProjection; v_colour = a_colour;"
    " v_texCoord = a_texCoord.xyz; }\n"
    "@fragment\n#version 330 core\nuniform sampler3D m_pmDiffuseTexture;\nin vec4 v_colour;\nin vec3 v_texCoord;\n"
    "out vec4 o_colour;\nvoid main() { o_colour = v_colour * texture(m_pmDiffuseTexture, v_texCoord); }\n";

constexpr uint32_t k_splatterTiles = 4;  // a side
constexpr uint32_t k_splatterQuads = 32;

// A tile's quads, each a sixth of it, on layer (seed mod 2) of a two-layer splatlas; with place,
// moved onto the tile's rectangle of the target.
void SplatterQuads(uint32_t seed, bool place, std::vector<slSplatVertex>* vertices, std::vector<uint32_t>* indices)
{
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to
        // 1.
        return float(state >> 8) / float(1u << 24);
    };
    const float side = 1.0f / float(k_splatterTiles);
    // The seed is also the tile's index, row by row: seed 6 gives column 2 and row 1, an offset of
    // (0.5, 0.25). BM_SplatTiles_Tarnwing computes its rectangles the same way, and the two must
    // agree for both benchmarks to draw the same picture.
    const float ox = place ? float(seed % k_splatterTiles) * side : 0.0f, oy = place ? float(seed / k_splatterTiles) * side : 0.0f;
    // 0.25 or 0.75, the centre of a layer in depth, where linear filtering doesn't mix in the
    // other layer.
    const float scale = place ? side : 1.0f, w = (float(seed % 2) + 0.5f) / 2.0f;
    for (uint32_t q = 0; q < k_splatterQuads; ++q)
    {
        const float x = next() * 0.84f, y = next() * 0.84f, s = 1.0f / 6.0f;
        // Indices count from the vertices already in the list: in the shared list the second
        // tile's first quad starts at 128.
        const uint32_t base = uint32_t(vertices->size());
        const float corners[4][2] = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
        const float uv[4][2] = {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}};
        for (int i = 0; i < 4; ++i)
            vertices->push_back({ox + corners[i][0] * scale, oy + corners[i][1] * scale, 0xC0FFFFFFu, uv[i][0], uv[i][1], w});
        // Two triangles split along the diagonal from corner 1 to corner 3, both wound the same
        // way.
        for (uint32_t i : {0u, 1u, 3u, 3u, 1u, 2u})
            indices->push_back(base + i);
    }
}

struct SplatterDevice
{
    // Any early return leaves ready false, which the benchmarks test before touching the other
    // members. The GL context comes first because shaders, textures and buffers need one.
    SplatterDevice()
    {
        control = benchHeadlessControl(64, 64);
        if (control == nullptr)
            return;
        pmMatrixStack_Startup(8);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        if (benchShaderFromText("SL_SplatPCT3", k_splatterShaderText) == nullptr ||
            benchShaderFromText("SL_SplatNormalPCT3", k_splatterShaderText) == nullptr)
            return;
        // A two-layer splatlas volume of two colours.
        std::vector<uint32_t> pixels(16 * 16 * 2);
        // The first 16 x 16 = 256 texels are layer 0, the rest layer 1.
        std::fill(pixels.begin(), pixels.begin() + 256, 0xFFB09060u);
        std::fill(pixels.begin() + 256, pixels.end(), 0xFF507838u);
        // The image points into pixels rather than owning a copy, so the vector has to outlive the
        // write below.
        pmDdsImage image{pmD3DFormat_A8R8G8B8, 16, 16, 2, 1, 1, false, true,
                         reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4};
        std::vector<uint8_t> file;
        pmDds_Write(image, &file);
        atlas = pmTexture_CreateFromMemory("bench_splatlas", file.data(), file.size());
        target = new slSplatTarget(512, 512, nullptr, pmTextureFormat(10), false);
        colour = target->CreateMatchingTexture(1);
        target->SetColorTexture(colour);
        std::vector<slSplatVertex> all;
        std::vector<uint32_t> allIndices;
        for (uint32_t t = 0; t < k_splatterTiles * k_splatterTiles; ++t)
        {
            std::vector<slSplatVertex> vertices;
            std::vector<uint32_t> indices;
            // Each tile is generated twice from the same seed: here in its own 0 to 1 space, and
            // below placed on the target for the single list.
            SplatterQuads(t, false, &vertices, &indices);
            tiles.push_back(slSplatData::Create(vertices, indices));
            tiles.back()->Resolve();
            SplatterQuads(t, true, &all, &allIndices);
        }
        plain = slSplatData::Create(all, allIndices);
        plain->Resolve();
        ready = pmRenderControl_BeginRender() == 1;
    }

    bool ready = false;
    pmRenderControl* control = nullptr;
    pmTexture* atlas = nullptr;
    pmTexture* colour = nullptr;
    slSplatTarget* target = nullptr;
    std::vector<slSplatData*> tiles;
    slSplatData* plain = nullptr;
};

// The device is made on the first call, ahead of any timing loop, and shared by both splat
// benchmarks. A failed setup is kept too and not tried again.
SplatterDevice& GetSplatterDevice()
{
    static SplatterDevice device;
    return device;
}

void BM_SplatTiles_Tarnwing(benchmark::State& state)
{
    SplatterDevice& device = GetSplatterDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const float side = 1.0f / float(k_splatterTiles);
    for (auto _ : state)
    {
        pmCommonShaderSymbols_SetDiffuseTextureAndSampler(device.atlas, &pmSamplerState_TrilinearWrap2);
        device.target->BeginPCT3(true);
        for (uint32_t t = 0; t < device.tiles.size(); ++t)
        {
            // Tile 6 covers (0.5, 0.25) to (0.75, 0.5), which is 128 x 128 pixels of the target.
            const float min[2] = {float(t % k_splatterTiles) * side, float(t / k_splatterTiles) * side};
            const float max[2] = {min[0] + side, min[1] + side};
            device.tiles[t]->RenderRegion(device.target, min, max, nullptr, nullptr, nullptr, false);
        }
        device.target->End();
        // GL calls may return before the drawing is done; without this wait the loop would time
        // little more than the submission.
        pmGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(device.tiles.size()));
}
// Wall time, because llvmpipe rasterises on threads of its own that the calling thread's CPU time
// leaves out.
BENCHMARK(BM_SplatTiles_Tarnwing)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SplatTiles_OneQuadList(benchmark::State& state)
{
    SplatterDevice& device = GetSplatterDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state)
    {
        pmCommonShaderSymbols_SetDiffuseTextureAndSampler(device.atlas, &pmSamplerState_TrilinearWrap2);
        device.target->BeginPCT3(true);
        // All 16 tiles in one call: 16 x 32 quads, so 3072 indices over 2048 vertices.
        device.target->DrawIndexed(device.plain->GetVertexDecl(), device.plain->GetVertexBuffer(), device.plain->GetIndexBuffer(),
                                   device.plain->indexCount, device.plain->largestIndex);
        device.target->End();
        pmGL.Finish();
    }
    // Still counted as 16 tiles per iteration despite the single draw, so the two rates share a
    // unit.
    state.SetItemsProcessed(state.iterations() * int64_t(device.tiles.size()));
}
BENCHMARK(BM_SplatTiles_OneQuadList)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
