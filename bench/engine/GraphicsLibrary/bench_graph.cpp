// A statistics graph of 16 lines over rings of 256 samples, drawn with its frame and legend on
// the null device, against a plain loop that writes the same 16 line strips from the same rings
// into the same immediate 2-D buffer. "frame_share" is the time of one draw as a share of a
// 33.3 ms frame.
#include <benchmark/benchmark.h>

#include "bench_immediate2d.h"

#include <vector>

#include "PM_Draw.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Colour.h"
#include "StandardGame/UI/SG_Graph.h"

namespace
{
constexpr uint32_t kLines = 16;
constexpr uint32_t kSamples = 256;
// The 33.3 ms frame that frame_share is measured against; also the time step handed to the graph.
constexpr double kFrameSeconds = 1.0 / 30.0;

// The rings are filled once, before timing. Members are built before the constructor's body and
// destroyed after the destructor's, so the device is up whenever the rings are initialised or
// freed.
struct GraphBenchDevice
{
    GraphBenchDevice()
    {
        for (uint32_t line = 0; line < kLines; ++line)
        {
            rings[line].Init(kSamples);
            for (uint32_t k = 0; k < kSamples; ++k)
                rings[line].Push(float((k * 7 + line * 13) % 50));
        }
    }
    ~GraphBenchDevice()
    {
        for (sgSampleRing& ring : rings)
            ring.Free();
    }
    benchImmediate2DDevice device{benchImmediate2DOptions{.symbols = 16, .matrices = 8, .commonSymbols = false}};
    sgSampleRing rings[kLines];
};

// The rate divides iterations * kFrameSeconds by the measured time, and the inversion turns that
// into time per draw over frame time. 1,000 draws in 0.5 s give 0.5 / 33.3 = 0.015, or 1.5 % of a
// frame. Items are samples, 4,096 per draw.
void SetFrameShare(benchmark::State& state)
{
    state.counters["frame_share"] =
        benchmark::Counter(double(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kSamples);
}

void BM_Graph_Draw(benchmark::State& state)
{
    GraphBenchDevice device;
    sgGraph graph;
    graph.Init(nullptr, 0.1f, 0.1f, 0.5f, 0.3f, kLines);
    graph.SetRange(64.0f, kSamples);
    graph.legend = 1;
    graph.legendThreshold = 0.5f;
    char name[16];
    for (uint32_t line = 0; line < kLines; ++line)
    {
        snprintf(name, sizeof(name), "line %u", line);
        graph.AddLine(name, 0xff000000u | (line * 0x00100800u) | 0xffu, device.rings[line].Bind());
    }
    for (auto _ : state)
        graph.Draw(float(kFrameSeconds));
    graph.Release();
    SetFrameShare(state);
}
BENCHMARK(BM_Graph_Draw);

// The same strips written straight from the rings.
void BM_Graph_Loop(benchmark::State& state)
{
    GraphBenchDevice device;
    // Written over the iterator's memory as it stands, so its 20 bytes have to match the vertex
    // layout of immediate 2-D.
    struct Vertex
    {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    const uint32_t colour = sgColour_ToImmediate2D(0xff8000ffu);
    float totals[kLines] = {};
    for (auto _ : state)
    {
        pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
        for (uint32_t line = 0; line < kLines; ++line)
        {
            pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_LineStrip, kSamples);
            if (it == nullptr)
            {
                state.SkipWithError("no immediate buffer");
                return;
            }
            Vertex* out = reinterpret_cast<Vertex*>(it->at);
            float total = 0.0f;
            for (uint32_t i = 0; i < kSamples; ++i)
            {
                const float value = device.rings[line].Read(i);
                total += value;
                // Uses the numbers given to graph.Init: x runs from 0.6 down to about 0.102 as i
                // grows, and y is 0.4 for a value of 0 and about 0.17 for 49.
                out[i] = {0.6f - float(i) * 0.5f / float(kSamples), 0.4f - value * 0.3f / 64.0f, colour, 0.0f, 0.0f};
            }
            // The vertices bypassed the iterator, so it is moved on by hand, 5,120 bytes, before
            // the strip is ended.
            it->at += sizeof(Vertex) * kSamples;
            totals[line] = total;
            pmImmediate2D_End();
        }
        benchmark::DoNotOptimize(totals);
    }
    SetFrameShare(state);
}
BENCHMARK(BM_Graph_Loop);
}  // namespace

BENCHMARK_MAIN();
