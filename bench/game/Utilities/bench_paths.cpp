// Path and debug-drawing hot paths: Bezier evaluation against glm, the closest-point search
// against dense sampling, and a line batch against one immediate draw per line (null device).
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <vector>

#include "GFX_DebugDraw.h"
#include "GFX_DebugMeshes.h"
#include "Maths/MA_Curve.h"
#include "PM_Draw.h"
#include "PM_Viewport.h"
#include "Utilities/TWU_Spline.h"

namespace
{
// Times three jobs in two ways each, both ways on the same input, so the two figures of a pair can
// be compared directly. The curve tests share this arc, and the glm one spells out the same four
// points, so a change here must be made there too. The line tests each build their own DrawSetup
// ahead of the timed loop.
const twuSpline3D kArc{maVector3D(10, 0, 0), maVector3D(10, 1, 5.5f), maVector3D(5.5f, 2, 10), maVector3D(0, 3, 10)};

void BM_BezierEvaluate_Ours(benchmark::State& state)
{
    float t = 0.0f;
    for (auto _ : state)
    {
        maVector3D p;
        maCubicBezier_Evaluate(&p, kArc.start, kArc.control1, kArc.control2, kArc.end, t);
        benchmark::DoNotOptimize(p);
        // A new t on each pass keeps the work from being one constant; rounding can carry it just
        // past 1 before it wraps to 0.
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
}
BENCHMARK(BM_BezierEvaluate_Ours);

void BM_BezierEvaluate_Glm(benchmark::State& state)
{
    const glm::vec3 p0(10, 0, 0), p1(10, 1, 5.5f), p2(5.5f, 2, 10), p3(0, 3, 10);
    float t = 0.0f;
    for (auto _ : state)
    {
        const float u = 1.0f - t;
        // At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125, which gives (7.0625, 1.5,
        // 7.0625).
        const glm::vec3 p = u * u * u * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * p3;
        benchmark::DoNotOptimize(p);
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
}
BENCHMARK(BM_BezierEvaluate_Glm);

void BM_ClosestParameter_Search(benchmark::State& state)
{
    const maVector3D query(6, 1, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(twuSpline_FindClosestParameter(kArc, query, nullptr));
}
BENCHMARK(BM_ClosestParameter_Search);

void BM_ClosestParameter_Sample256(benchmark::State& state)
{
    const maVector3D query(6, 1, 7);
    for (auto _ : state)
    {
        float best = 1e30f, bestT = 0.0f;
        // Both ends count, so there are 257 samples, and the answer is only as fine as their 1/256
        // spacing. The strict test keeps the lower t on a tie.
        for (int i = 0; i <= 256; ++i)
        {
            const twuSplineDistanceSample s = twuSpline_SampleWithDistance(kArc, query, float(i) / 256.0f);
            if (s.distanceSquared < best)
            {
                best = s.distanceSquared;
                bestT = s.t;
            }
        }
        benchmark::DoNotOptimize(bestT);
    }
}
BENCHMARK(BM_ClosestParameter_Sample256);

struct DrawSetup
{
    DrawSetup()
    {
        pmDrawImmediateVertices_Startup(1 << 20);
        pmMatrixStack_Startup(8);
        gfxDebugDraw_CreateVertexFormats();
    }
    ~DrawSetup()
    {
        // Taken down in the reverse order of the constructor.
        gfxDebugDraw_DestroyVertexFormats();
        pmMatrixStack_Shutdown();
        pmDrawImmediateVertices_Shutdown();
    }
};

void BM_Lines1000_Batch(benchmark::State& state)
{
    // Declared before the batch, so it is destroyed after it.
    DrawSetup setup;
    gfxLineBatch batch(1000, false);
    for (auto _ : state)
    {
        batch.Begin();
        for (int i = 0; i < 1000; ++i)
            batch.AddLine(maVector3D(float(i), 0, 0), 0xFF0000FFu, maVector3D(float(i), 1, 0), 0xFF0000FFu);
        batch.End();
        batch.Draw();
    }
    batch.Release();
}
BENCHMARK(BM_Lines1000_Batch);

void BM_Lines1000_Immediate(benchmark::State& state)
{
    DrawSetup setup;
    const float red[4] = {1, 0, 0, 1};
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            gfxDebugDraw_Line(maVector3D(float(i), 0, 0), maVector3D(float(i), 1, 0), red);
}
BENCHMARK(BM_Lines1000_Immediate);
}  // namespace

BENCHMARK_MAIN();
