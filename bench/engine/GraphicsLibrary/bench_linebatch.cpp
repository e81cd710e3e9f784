// The line batcher against a loop that writes the same vertices into the same immediate 2-D
// buffer (one begin and end per 384 vertices, on the null device): vertices per second.
#include <benchmark/benchmark.h>

#include "bench_immediate2d.h"

#include <cmath>
#include <cstring>

#include "PM_Draw.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_LineBatch.h"

namespace
{
// 4096 is a multiple of the 64 segments in a hand-written batch, so the loop benchmark makes 64
// full batches of 64 * 6 = 384 vertices.
constexpr uint32_t kSegments = 4096;

struct LineBatchBenchDevice
{
    // One iteration writes 4096 * 6 = 24576 vertices, more than the 16384 given here, while a
    // single hand-written batch needs 384.
    benchImmediate2DDevice device{benchImmediate2DOptions{
        .width = 64, .height = 64, .vertices = 16384, .symbols = 16, .matrices = 4, .commonSymbols = false, .viewport = false}};
};

// X repeats every 97 segments and Y every 89. The two periods share no factor, so a start point
// recurs only after 8633 segments and the 4096 used here all differ.
float SegmentX(uint32_t i)
{
    return float(i % 97);
}

float SegmentY(uint32_t i)
{
    return float(i % 89) * 0.5f;
}

void BM_LineBatch_Bands(benchmark::State& state)
{
    LineBatchBenchDevice device;
    for (auto _ : state)
    {
        // The batch is built inside the timed loop, so its construction and destruction count
        // towards the result.
        sgLineBatch batch;
        batch.Begin(kSegments, false);
        for (uint32_t i = 0; i < kSegments; ++i)
            batch.AddLine(SegmentX(i), SegmentY(i), SegmentX(i) + 10.0f, SegmentY(i) + 3.0f, 0x11223344u, 2.0f);
        batch.End();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments * 6);
}
BENCHMARK(BM_LineBatch_Bands);

// The same bands written straight into the buffer, 64 a batch.
void BM_LineBatch_Loop(benchmark::State& state)
{
    LineBatchBenchDevice device;
    struct Vertex
    {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    for (auto _ : state)
    {
        for (uint32_t first = 0; first < kSegments; first += 64)
        {
            const uint32_t count = kSegments - first < 64 ? kSegments - first : 64;
            pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, count * 6);
            if (it == nullptr)
            {
                state.SkipWithError("no immediate buffer");
                return;
            }
            for (uint32_t i = first; i < first + count; ++i)
            {
                const float sx = SegmentX(i), sy = SegmentY(i), ex = sx + 10.0f, ey = sy + 3.0f;
                const float dx = ex - sx, dy = ey - sy, length = std::sqrt(dx * dx + dy * dy);
                // The unit normal scaled by half the width of 2. For the step (10, 3) the length
                // is about 10.44, which gives an offset of about (-0.287, 0.958) on either side of
                // the segment.
                const float hx = -dy / length * 2.0f * 0.5f, hy = dx / length * 2.0f * 0.5f;
                // Swaps the bytes to 0x44332211, which a little-endian machine stores as 11 22 33
                // 44.
                const uint32_t colour = __builtin_bswap32(0x11223344u);
                // Two triangles that share the diagonal from the start's plus side to the end's
                // minus side, hence six vertices a segment.
                const Vertex band[6] = {{sx - hx, sy - hy, colour, 0, 0}, {sx + hx, sy + hy, colour, 0, 0},
                                        {ex - hx, ey - hy, colour, 0, 0}, {sx + hx, sy + hy, colour, 0, 0},
                                        {ex - hx, ey - hy, colour, 0, 0}, {ex + hx, ey + hy, colour, 0, 0}};
                std::memcpy(it->at, band, sizeof(band));
                // The write position moves on by bytes: six vertices of 20 bytes, 120 a segment.
                it->at += sizeof(band);
            }
            pmImmediate2D_End();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments * 6);
}
BENCHMARK(BM_LineBatch_Loop);
}  // namespace

BENCHMARK_MAIN();
