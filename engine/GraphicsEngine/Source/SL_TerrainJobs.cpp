/*
 * Holds two job kernels for the terrain, with the functions that fill their parameter words. The
 * first tests each tile's box against a view's frustum, keeps the nearest ones in scratch memory
 * and writes their ids near to far, with a depth range if the pass asks for it. The second writes
 * a fractional detail level per tile, computed in a window around the look-ahead tile. Inputs and
 * outputs travel as pointers in the job's words, so what they point to must outlive the job's run.
 */
#include "SL_TerrainJobs.h"

#include <algorithm>
#include <cmath>

#include "Maths/MA_Scalar.h"
#include "SL_FrustumBox.h"

const JobType slTerrainCullAndSortJob_Type = {SL_TerrainCullAndSortJob, "SL_TerrainCullAndSortJob"};
const JobType slTerrainLodGridJob_Type = {SL_TerrainLodGridJob, "SL_TerrainLodGridJob"};

void SL_TerrainCullAndSortJob(const JobKernelArgs* args)
{
    // The flag is read when the job runs, not when it is filled. A disabled view returns before
    // any output is written, so its count stays at the zero set by slTerrainCullAndSortJob_Fill.
    const uint8_t* enable = static_cast<const uint8_t*>(args->GetPointer(slTerrainCullJob_EnableWord));
    if (enable == nullptr || *enable == 0)
        return;
    const slTerrainCullPassParams& params =
        *static_cast<const slTerrainCullPassParams*>(args->GetPointer(slTerrainCullJob_ParamsWord));
    const float* boxes = static_cast<const float*>(args->GetPointer(slTerrainCullJob_BoxesWord));
    const float* view = &static_cast<const maMatrix4x4*>(args->GetPointer(slTerrainCullJob_ViewWord))->m[0][0];
    uint16_t* ids = static_cast<uint16_t*>(args->GetPointer(slTerrainCullJob_TileIdsWord));
    uint32_t* count = static_cast<uint32_t*>(args->GetPointer(slTerrainCullJob_CountWord));
    float* range = static_cast<float*>(args->GetPointer(slTerrainCullJob_RangeWord));
    // The output arrays and the scratch hold 1024 entries, whatever the word asks.
    const uint32_t maxTiles = std::min(args->GetWord(slTerrainCullJob_MaxTilesWord), slTerrainCull_MaxTiles);

    maPlane planes[6];
    // A local copy, because the shadow passes shift plane 4 below and the caller's planes must
    // stay as they are.
    std::copy_n(static_cast<const maPlane*>(args->GetPointer(slTerrainCullJob_PlanesWord)), 6, planes);
    if (params.shadowFlag != 0)
        planes[4].d += slTerrainCull_ShadowNearPullBack;
    for (int i = 0; i < 3; ++i)
    {
        // An inverted range, so that the first tile's min and max replace it. It stays inverted
        // when no tile is visible or no range is wanted; later only elements 2 and 5 are
        // tightened.
        range[i] = maFloatMax;
        range[i + 3] = -maFloatMax;
    }
    slFrustumPlaneVertexIndices vertices[6];
    slFrustum_SelectBoxVertices(planes, vertices);

    const bool wantRange = (params.depthRangeFlag & 1u) != 0;
    slTerrainSortEntry* entries = static_cast<slTerrainSortEntry*>(args->scratch);
    // Keeps the nearest maxTiles: once the list is full it is a heap with the farthest on top,
    // which a nearer tile replaces.
    auto farther = [](const slTerrainSortEntry& a, const slTerrainSortEntry& b) { return a.depth < b.depth; };
    uint32_t n = 0;
    for (uint32_t column = 0; column < params.width; ++column)
        for (uint32_t row = 0; row < params.height; ++row)
        {
            // Boxes are stored row by row, six floats each, minimum corner first. With a width of
            // 16, column 3 of row 2 starts at float (2 * 16 + 3) * 6 = 210.
            const float* box = boxes + (static_cast<size_t>(row) * params.width + column) * 6;
            // The test for zero maxTiles also keeps the heap branch below from reading entries[0]
            // of an empty list.
            if (maxTiles == 0 || slFrustum_ClassifyBox(box, planes, vertices) == slFrustumBox_Outside)
                continue;
            const float key =
                slView_Depth(view, (box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f);
            if (n < maxTiles)
            {
                entries[n++] = slTerrainSortEntry{slTerrain_TileId(column, row), key};
                // The heap is built once, when the list fills up; until then the entries are
                // simply appended.
                if (n == maxTiles)
                    std::make_heap(entries, entries + n, farther);
            }
            else if (key < entries[0].depth)
            {
                // pop_heap moves the farthest entry to the end, where the nearer one overwrites
                // it, and push_heap restores the order. With room for three and depths 5, 9, 2, a
                // tile at 4 replaces the 9. A tile at exactly the top's depth is dropped.
                std::pop_heap(entries, entries + n, farther);
                entries[n - 1] = slTerrainSortEntry{slTerrain_TileId(column, row), key};
                std::push_heap(entries, entries + n, farther);
            }
        }
    // The heap's comparison orders by rising depth, so the same one sorts near to far. This works
    // whether or not the list ever became a heap.
    std::sort(entries, entries + n, farther);
    *count = n;
    for (uint32_t i = 0; i < n; ++i)
    {
        ids[i] = entries[i].tileId;
        if (!wantRange)
            continue;
        // The id carries the row in its low byte and the column above it: 0x0302 is column 3, row
        // 2. A row above 255 could not be recovered here.
        const float* box =
            boxes + (static_cast<size_t>(entries[i].tileId & 0xFFu) * params.width + (entries[i].tileId >> 8)) * 6;
        const float dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
        // Half the box's diagonal bounds its extent in any direction. A box of 2 x 3 x 6 has a
        // diagonal of 7, so at depth 10 it widens the range to 6.5 .. 13.5.
        const float half = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;
        range[2] = std::min(range[2], entries[i].depth - half);
        range[5] = std::max(range[5], entries[i].depth + half);
    }
}

void SL_TerrainLodGridJob(const JobKernelArgs* args)
{
    const slTerrainLodGridParams& params =
        *static_cast<const slTerrainLodGridParams*>(args->GetPointer(slTerrainLodJob_ParamsWord));
    const float* heights = static_cast<const float*>(args->GetPointer(slTerrainLodJob_HeightsWord));
    float* grid = static_cast<float*>(args->GetPointer(slTerrainLodJob_GridWord));

    const uint32_t levels = std::min(params.lodCount, slTerrainLod_MaxLevels);
    // The signed cast makes zero levels give -1 rather than a huge unsigned value.
    const float coarsest = static_cast<float>(static_cast<int32_t>(levels) - 1);
    const int32_t width = std::max(params.width, 0), height = std::max(params.height, 0);
    // The whole grid starts at the coarsest level, since the loops below visit just the window
    // around the look-ahead tile.
    std::fill_n(grid, static_cast<size_t>(width) * static_cast<size_t>(height), coarsest);

    const uint32_t transitions = std::min<uint32_t>(levels, 3);
    const float size = params.tileSize;
    // The window is half open and clamped to the grid; a look-ahead tile far outside leaves it
    // empty.
    const int32_t firstRow = std::max(params.lookAheadRow - slTerrainLod_WindowHalf, 0);
    const int32_t endRow = std::min(height, params.lookAheadRow + slTerrainLod_WindowHalf);
    const int32_t firstColumn = std::max(params.lookAheadColumn - slTerrainLod_WindowHalf, 0);
    const int32_t endColumn = std::min(width, params.lookAheadColumn + slTerrainLod_WindowHalf);
    for (int32_t row = firstRow; row < endRow; ++row)
        for (int32_t column = firstColumn; column < endColumn; ++column)
        {
            const size_t at = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
            // Measured to the tile's centre: with a tile size of 64, column 2 lies at 2 * 64 + 32
            // = 160.
            const float dx = static_cast<float>(column) * size + size * 0.5f - params.cameraX;
            const float dy = heights[at] - params.cameraY;
            const float dz = static_cast<float>(row) * size + size * 0.5f - params.cameraZ;
            // Kept squared and compared with squared limits, which saves a square root per tile.
            const float d = dx * dx + dy * dy + dz * dz;
            float cell = coarsest;
            for (uint32_t k = 0; k < transitions; ++k)
            {
                const slTerrainLodTransition& t = slTerrainLodDistances[k];
                // Short of a transition's start the tile is wholly at level k. Past the last end
                // no branch is taken and the cell stays coarsest.
                if (d < t.startSquared)
                {
                    cell = static_cast<float>(k);
                    break;
                }
                if (d < t.endSquared)
                {
                    // The fraction grows linearly in squared distance, not in distance. For k = 1
                    // with squared limits 100 and 300, a d of 150 gives 1 + 50 / 200 = 1.25.
                    cell = static_cast<float>(k) + (d - t.startSquared) / (t.endSquared - t.startSquared);
                    break;
                }
            }
            grid[at] = cell;
        }
}

void slTerrainCullAndSortJob_Fill(Job* job, const slTerrainCullPassParams* params, const float* tileBoxes,
                                  const maPlane planes[6], const maMatrix4x4* view, const uint8_t* enable,
                                  slTerrainCullOutput* output)
{
    job->SetScratchSize(slTerrainCull_ScratchSize);
    // Zeroed here because a disabled job leaves the count alone; otherwise an earlier run's tiles
    // would seem visible.
    output->count = 0;
    job->SetPointer(slTerrainCullJob_ParamsWord, params);
    job->SetPointer(slTerrainCullJob_BoxesWord, tileBoxes);
    job->SetPointer(slTerrainCullJob_PlanesWord, planes);
    job->SetPointer(slTerrainCullJob_ViewWord, view);
    job->SetPointer(slTerrainCullJob_EnableWord, enable);
    job->SetPointer(slTerrainCullJob_TileIdsWord, output->tileIds);
    job->SetPointer(slTerrainCullJob_CountWord, &output->count);
    job->SetPointer(slTerrainCullJob_RangeWord, output->depthRange);
    job->SetWord(slTerrainCullJob_MaxTilesWord, slTerrainCull_MaxTiles);
}

void slTerrainLodGridJob_Fill(Job* job, const slTerrainLodGridParams* params, const float* tileHeights, float* grid)
{
    job->SetPointer(slTerrainLodJob_ParamsWord, params);
    job->SetPointer(slTerrainLodJob_HeightsWord, tileHeights);
    job->SetPointer(slTerrainLodJob_GridWord, grid);
    job->SetWord(slTerrainLodJob_OneWord, 1);
    // Negative sizes count as zero, as in the kernel: a grid of -1 x 8 gives 0 cells, not a huge
    // unsigned product.
    job->SetWord(slTerrainLodJob_CellsWord,
                 static_cast<uint32_t>(std::max(params->width, 0)) * static_cast<uint32_t>(std::max(params->height, 0)));
}

slTerrainCullPassParams slTerrainCullPassParams_Make(const slTerrainHeader& header, uint32_t slot)
{
    slTerrainCullPassParams params{};
    params.width = header.width;
    params.height = header.height;
    // Slot 0 asks for the depth range and leaves its near plane alone; the higher slots do the
    // opposite.
    params.depthRangeFlag = slot == 0 ? 1u : 0u;
    params.shadowFlag = slot > 0 ? 1 : 0;
    return params;
}
