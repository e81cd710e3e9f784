// Terrain data on the CPU, each against the plain way of doing the same job:
// - Cull: the bounding hierarchy's one-walk cull of a 64 x 64 and a 128 x 128 tile terrain against
//   a view of about a sixth of it (whole subtrees emitted as one region), against the box test of
//   every tile's box with the same plane test (BoxTestEveryTile). Items are tiles of the terrain.
//   (256 x 256 tiles need more nodes than a hierarchy's 15-bit subtree sizes hold.)
// - Resolve: a streamed geometry array of 4 x 4 tiles as the tool writes them (about 70 KB):
//   copied into a slot buffer, resolved in place and checked (no device buffers), against the
//   copy alone with memcpy. Bytes are the image's.
#include <benchmark/benchmark.h>

#include "Memory/MEM_PoolTable.h"
#include "SL_FrustumBox.h"
#include "Terrain/SL_TerrainBoundingHierarchy.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct CullTerrain
{
    explicit CullTerrain(uint32_t side) : side(side)
    {
        boxes.resize(size_t(side) * side * 6);
        for (uint32_t r = 0; r < side; ++r)
            for (uint32_t c = 0; c < side; ++c)
            {
                float* b = &boxes[(size_t(r) * side + c) * 6];
                const float local[6] = {0, 0, 0, 100, float((c * 7 + r * 13) % 50), 100};
                std::memcpy(b, local, sizeof(local));
                pointers.push_back(b);
                // World boxes for the plain test.
                const float world[6] = {local[0] + 100.0f * float(c), local[1], local[2] + 100.0f * float(r),
                                        local[3] + 100.0f * float(c), local[4], local[5] + 100.0f * float(r)};
                worldBoxes.insert(worldBoxes.end(), world, world + 6);
            }
        const float origin[3] = {0, 0, 0};
        hierarchy = slTerrainBoundingHierarchy::Build(side, side, 100.0f, pointers.data(), origin);
        // A view box over the middle of the terrain, a little more than a sixth of it.
        const float extent = 100.0f * float(side);
        const float view[6] = {extent * 0.3f + 37.0f, -10, extent * 0.3f + 11.0f, extent * 0.7f - 23.0f, 100,
                               extent * 0.7f - 41.0f};
        for (int axis = 0; axis < 3; ++axis)
        {
            maVector3D low(0, 0, 0), high(0, 0, 0);
            (&low.x)[axis] = 1.0f;
            (&high.x)[axis] = -1.0f;
            planes[axis * 2] = maPlane{low, -view[axis]};
            planes[axis * 2 + 1] = maPlane{high, view[axis + 3]};
        }
        results.resize(65536);
    }
    ~CullTerrain() { slTerrainBoundingHierarchy::Free(hierarchy); }

    uint32_t side;
    std::vector<float> boxes, worldBoxes;
    std::vector<const float*> pointers;
    slTerrainBoundingHierarchy* hierarchy = nullptr;
    maPlane planes[6];
    std::vector<uint16_t> results;
};

CullTerrain& Terrain(uint32_t side)
{
    static CullTerrain small(64), large(128);
    return side == 64 ? small : large;
}

void Cull_Tarnwing(benchmark::State& state)
{
    CullTerrain& t = Terrain(uint32_t(state.range(0)));
    uint32_t count = 0;
    for (auto _ : state)
    {
        count = t.hierarchy->Cull(t.results.data(), uint32_t(t.results.size()), t.planes);
        benchmark::DoNotOptimize(t.results.data());
    }
    state.counters["regions"] = double(count);
    state.SetItemsProcessed(int64_t(state.iterations()) * t.side * t.side);
}
BENCHMARK(Cull_Tarnwing)->Arg(64)->Arg(128);

void Cull_BoxTestEveryTile(benchmark::State& state)
{
    CullTerrain& t = Terrain(uint32_t(state.range(0)));
    slFrustumPlaneVertexIndices vertices[6];
    slFrustum_SelectBoxVertices(t.planes, vertices);
    uint32_t count = 0;
    for (auto _ : state)
    {
        count = 0;
        const uint32_t tiles = t.side * t.side;
        for (uint32_t i = 0; i < tiles; ++i)
            if (slFrustum_ClassifyBox(&t.worldBoxes[size_t(i) * 6], t.planes, vertices) != slFrustumBox_Outside)
                t.results[count++] = uint16_t(i);
        benchmark::DoNotOptimize(t.results.data());
    }
    state.counters["tiles"] = double(count);
    state.SetItemsProcessed(int64_t(state.iterations()) * t.side * t.side);
}
BENCHMARK(Cull_BoxTestEveryTile)->Arg(64)->Arg(128);

// One streamed array of the tool's level-0 tiles and a group that takes it.
struct ArrayImage
{
    ArrayImage()
    {
        slTerrainHeightGrid grid;
        std::string text = "grid 4 4 200 0 0\n";
        for (int j = 0; j <= 4; ++j)
        {
            text += "row";
            for (int i = 0; i <= 4; ++i)
                text += " " + std::to_string(i * 3 + j * 5);
            text += "\n";
        }
        grid.LoadText(text.data(), text.size(), "bench");
        std::vector<slTerrainTileGeometry*> tiles;
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                tiles.push_back(slTerrainGeometry_BuildTile(slTerrainGeometry_MakeTileMesh(grid, 1, 0, 4, c, r), true));
        group = slTerrainTileGeometryGroup::Create(4, 4, 4, 4, tiles.data());
        uint32_t size = 0;
        uint8_t* built = slTerrainGeometry_BuildArrayImage(group->GetArray({0, 0}), &size);
        image.assign(built, built + size);
        mem_Free(built);
        slTerrainTileGeometryGroup::Free(group);
        for (slTerrainTileGeometry* tile : tiles)
            slTerrainTileGeometry::Free(tile);
        group = slTerrainTileGeometryGroup::Create(4, 4, 4, 4, nullptr);
        buffer = slTerrainImage_Allocate(image.size());
    }
    ~ArrayImage()
    {
        slTerrainTileGeometryGroup::Free(group);
        slTerrainImage_Free(buffer);
    }
    std::vector<uint8_t> image;
    slTerrainTileGeometryGroup* group;
    uint8_t* buffer;
};

ArrayImage& Array()
{
    static ArrayImage array;
    return array;
}

void Resolve_Tarnwing(benchmark::State& state)
{
    ArrayImage& a = Array();
    for (auto _ : state)
    {
        std::memcpy(a.buffer, a.image.data(), a.image.size());
        auto* array = static_cast<slTerrainTileGeometryGroup::GeometryArray*>(
            slTerrainImage_Resolve(a.buffer, a.image.size()));
        if (array == nullptr || !a.group->CheckArrayInImage(array, a.buffer, a.buffer + a.image.size()))
        {
            state.SkipWithError("the array does not resolve");
            break;
        }
        benchmark::DoNotOptimize(array);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.image.size()));
}
BENCHMARK(Resolve_Tarnwing);

void Resolve_Memcpy(benchmark::State& state)
{
    ArrayImage& a = Array();
    for (auto _ : state)
    {
        std::memcpy(a.buffer, a.image.data(), a.image.size());
        benchmark::DoNotOptimize(a.buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.image.size()));
}
BENCHMARK(Resolve_Memcpy);
}  // namespace

BENCHMARK_MAIN();
