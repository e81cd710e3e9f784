// The shader flush on llvmpipe (EGL surfaceless): a shader with 32 vector parameters,
// flushed with none of its symbols changed and with all of them changed, against the plain
// glUniform4fv calls a renderer without change tracking makes for the same 32 uniforms.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstring>
#include <string>

#include "PM_Viewport.h"
#include "bench_headless.h"

namespace
{
constexpr int kParameters = 32;

// One headless control and one shader whose fragment stage reads all 32 vectors.
struct FlushDevice
{
    // Builds everything the four benchmarks share. If there is no headless control it returns
    // early with the shader still null, which Ready() reports and the benchmarks turn into a skip.
    FlushDevice()
    {
        control = benchHeadlessControl(64, 64);
        if (control == nullptr)
            return;
        pmMatrixStack_Startup(32);
        pmShaderSymbols_Startup(1024);
        std::string uniforms;
        // Starting from a zero vector lets every term be added with the same " + " prefix. Summing
        // all 32 uniforms into the output keeps them active: GL may drop an unused uniform, whose
        // location would then be -1, and glUniform4fv ignores that location.
        std::string sum = "vec4(0.0)";
        for (int i = 0; i < kParameters; ++i)
        {
            uniforms += "uniform vec4 g_bench" + std::to_string(i) + ";\n";
            sum += " + g_bench" + std::to_string(i);
        }
        const std::string text = "technique Default\npass P\n@vertex\n#version 330 core\nin vec4 a_position;\n"
                      "void main() { gl_Position = a_position; }\n@fragment\n#version 330 core\n" +
                      uniforms + "out vec4 o_colour;\nvoid main() { o_colour = " + sum + "; }\n";
        shader = benchShaderFromText("bench_flush", text);
        for (int i = 0; i < kParameters; ++i)
        {
            ids[i] = pmShaderSymbols_GetId(("g_bench" + std::to_string(i)).c_str());
            pmShaderSymbolId_SetVector4D(ids[i], float(i), 0.0f, 0.0f, 1.0f);
        }
        // The flush benchmarks don't select a shader or a pass themselves. They rely on this one
        // being current with pass 0 set up.
        pmShader_SetCurrent(shader);
        pmShaderW32DX9_SetupPass(0);
        program = pmShader_GetProgram(shader, 0);
        for (int i = 0; i < kParameters; ++i)
            locations[i] = pmGL.GetUniformLocation(program, ("g_bench" + std::to_string(i)).c_str());
        // The raw loops call GL through pointers looked up at run time, which needs the context
        // created above.
        uniform4fv = reinterpret_cast<decltype(uniform4fv)>(eglGetProcAddress("glUniform4fv"));
        useProgram = reinterpret_cast<decltype(useProgram)>(eglGetProcAddress("glUseProgram"));
    }
    bool Ready() const { return shader != nullptr && uniform4fv != nullptr; }

    pmRenderControl* control = nullptr;
    pmShader* shader = nullptr;
    pmShaderSymbolId ids[kParameters] = {};
    GLuint program = 0;
    GLint locations[kParameters] = {};
    void (*uniform4fv)(GLint, GLsizei, const GLfloat*) = nullptr;
    void (*useProgram)(GLuint) = nullptr;
};

FlushDevice& GetFlushDevice()
{
    // Built on the first call and then shared, so symbol values and the current program carry over
    // from one benchmark to the next.
    static FlushDevice device;
    return device;
}

void BM_ShaderFlushUnchanged_Tarnwing(benchmark::State& state)
{
    FlushDevice& device = GetFlushDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // Sends whatever the constructor or an earlier benchmark left changed, so the timed flushes
    // find nothing new.
    pmShaderW32DX9_Flush();
    for (auto _ : state)
        pmShaderW32DX9_Flush();
    // Counts 32 items for each flush even though no symbol has changed, so that the rate compares
    // directly with the raw loop's 32 calls.
    state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_ShaderFlushUnchanged_Tarnwing);

// Without change tracking every draw sends every uniform.
void BM_ShaderFlushUnchanged_RawGL(benchmark::State& state)
{
    FlushDevice& device = GetFlushDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    float values[kParameters][4] = {};
    // glUniform4fv writes to the program in use, so it has to be selected before the loop.
    device.useProgram(device.program);
    for (auto _ : state)
        for (int i = 0; i < kParameters; ++i)
            device.uniform4fv(device.locations[i], 1, values[i]);
    state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_ShaderFlushUnchanged_RawGL);

void BM_ShaderFlushAllChanged_Tarnwing(benchmark::State& state)
{
    FlushDevice& device = GetFlushDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    float frame = 0.0f;
    for (auto _ : state)
    {
        // A new x for each iteration makes all 32 vectors differ from the previous flush. A float
        // counts exactly in ones up to 16777216.
        frame += 1.0f;
        for (int i = 0; i < kParameters; ++i)
            pmShaderSymbolId_SetVector4D(device.ids[i], frame, float(i), 0.0f, 1.0f);
        pmShaderW32DX9_Flush();
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_ShaderFlushAllChanged_Tarnwing);

// The same new values written and sent with glUniform4fv.
void BM_ShaderFlushAllChanged_RawGL(benchmark::State& state)
{
    FlushDevice& device = GetFlushDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    float values[kParameters][4] = {};
    float frame = 0.0f;
    device.useProgram(device.program);
    for (auto _ : state)
    {
        frame += 1.0f;
        for (int i = 0; i < kParameters; ++i)
        {
            // Builds the same vector as the tracked version, (frame, i, 0, 1). The third component
            // is never written and keeps its initial zero.
            values[i][0] = frame;
            values[i][1] = float(i);
            values[i][3] = 1.0f;
            device.uniform4fv(device.locations[i], 1, values[i]);
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_ShaderFlushAllChanged_RawGL);
}  // namespace

BENCHMARK_MAIN();
