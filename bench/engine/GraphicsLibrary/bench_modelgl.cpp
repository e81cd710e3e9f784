// The 200-node model drawn on llvmpipe (EGL surfaceless) by its command stream, against a
// hand loop of the same draws; each frame waited for with glFinish. Items are nodes.
#include <EGL/egl.h>

#include "bench_model.h"

namespace
{
void BM_ModelDraw_GL_Tarnwing(benchmark::State& state) { ModelDrawCommands(state, true); }
void BM_ModelDraw_GL_HandLoop(benchmark::State& state) { ModelDrawHand(state, true); }
BENCHMARK(BM_ModelDraw_GL_Tarnwing)->UseRealTime();
BENCHMARK(BM_ModelDraw_GL_HandLoop)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
