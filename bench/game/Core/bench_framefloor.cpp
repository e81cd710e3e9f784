// The demo frame's CPU side against the floor of a minimal instanced loop of the same meshes, on the
// same headless GL device (llvmpipe, 640 x 360). The game plays the demo on that device (8 workers,
// "renderAllFrames", no sound) and writes, with "frameProfile", the main thread's CPU time a frame
// (all of it, and its part from the render's begin to the present: the frame's CPU side without
// the simulation's main-thread half) and the render's span, and with "frameDrawList" the distinct
// draws of its last frame (count,
// indexed or not, program, draws and instances). The loop then makes one mesh of each such draw (a
// strip of quads with the draw's index count, about a third as many vertices; the vertex count of
// a draw without indices), one program of each distinct program (a transform by a per-instance
// matrix, a flat colour) and draws a frame as a minimal renderer would: the instances' matrices
// written and uploaded in one buffer, then per program one bind and per mesh one instanced draw,
// then the present. Its main thread's CPU time a frame (median of the timed frames) is the
// iteration's time; the counters set the game's main-thread CPU times against it
// (game_render_cpu_vs_loop is the CPU side's ratio, game_cpu_vs_loop the whole main thread's).
// llvmpipe rasterises on its own threads, so the main thread's time is what the CPU side costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Utility/CR_Time.h"
#include "bench_headless.h"

namespace
{
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;
constexpr int kGameFrames = 330;
constexpr int kLoopFrames = 120;

struct FrameDraw
{
    uint32_t count = 0;
    int32_t kind = 0;
    bool indexed = false;
    uint32_t program = 0;
    uint32_t draws = 0;
    uint32_t instances = 0;
};

struct GameFrame
{
    double cpuMs = -1.0;     // the main thread's CPU time a frame (median)
    double renderMs = -1.0;  // the render's span, begin to end (median)
    double renderCpuMs = -1.0;  // the main thread's CPU time from the render's begin to the present (median)
    double updateMs = -1.0;  // the update before it (median)
    std::vector<FrameDraw> draws;
    std::string error;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The demo played by the game (the program at that path) on the headless device: its profile
// medians and its last frame's draws.
GameFrame RunGame(const std::string& game)
{
    GameFrame result;
    const std::string build = TW_BENCH_BUILD_DIR;
    const std::string list = build + "/bench-framefloor-draws.txt";
    std::remove(list.c_str());
    const std::string command = "TW_JOB_WORKERS=8 TW_GFX_DEVICE=headless " + game +
                                " -trace -frameProfile -frameDrawList " + list +
                                " -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " + build +
                                "/data -width 640 -height 360 -frames " + std::to_string(kGameFrames) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        result.error = "the game could not be started";
        return result;
    }
    std::string profile;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        if (std::strstr(line, "frame profile") != nullptr)
            profile += line;
    if (pclose(pipe) != 0)
    {
        result.error = "the game did not run (build tarnwing and tw_data)";
        return result;
    }
    const std::regex span(R"(frame profile (\w+): median ([0-9.]+) ms)");
    for (std::sregex_iterator it(profile.begin(), profile.end(), span), end; it != end; ++it)
    {
        const std::string name = (*it)[1].str();
        const double value = std::stod((*it)[2].str());
        if (name == "cpu")
            result.cpuMs = value;
        else if (name == "rendercpu")
            result.renderCpuMs = value;
        else if (name == "render")
            result.renderMs = value;
        else if (name == "update")
            result.updateMs = value;
    }
    std::ifstream in(list);
    std::string text;
    while (std::getline(in, text))
    {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        FrameDraw draw;
        int indexed = 0;
        if (fields >> draw.count >> draw.kind >> indexed >> draw.program >> draw.draws >> draw.instances)
        {
            draw.indexed = indexed != 0;
            result.draws.push_back(draw);
        }
    }
    std::remove(list.c_str());
    if (result.cpuMs < 0.0 || result.renderCpuMs < 0.0 || result.renderMs < 0.0 || result.draws.empty())
        result.error = "the game wrote no frame profile or draw list";
    return result;
}

GLuint Compile(GLenum kind, const char* text)
{
    const GLuint shader = pmGL.CreateShader(kind);
    pmGL.ShaderSource(shader, 1, &text, nullptr);
    pmGL.CompileShader(shader);
    GLint ok = 0;
    pmGL.GetShaderiv(shader, PM_GL_COMPILE_STATUS, &ok);
    return ok != 0 ? shader : 0;
}

// The minimal renderer: its meshes, programs and instance buffer, made from the game's draws.
struct InstancedLoop
{
    struct Mesh
    {
        GLuint vao = 0;
        uint32_t count = 0;
        bool indexed = false;
        uint32_t instances = 0;
        uint32_t firstInstance = 0;
    };
    struct Program
    {
        GLuint id = 0;
        std::vector<Mesh> meshes;
    };

    bool Build(const std::vector<FrameDraw>& draws)
    {
        static const char* const k_vertex =
            "#version 330 core\nlayout(location = 0) in vec3 a_position;\nlayout(location = 1) in mat4 a_world;\n"
            "void main() { gl_Position = a_world * vec4(a_position, 1.0); }\n";
        static const char* const k_fragment =
            "#version 330 core\nuniform vec4 u_colour;\nout vec4 o_colour;\nvoid main() { o_colour = u_colour; }\n";
        std::map<uint32_t, size_t> byProgram;
        for (const FrameDraw& draw : draws)
        {
            auto found = byProgram.find(draw.program);
            if (found == byProgram.end())
            {
                const GLuint vertex = Compile(PM_GL_VERTEX_SHADER, k_vertex);
                const GLuint fragment = Compile(PM_GL_FRAGMENT_SHADER, k_fragment);
                if (vertex == 0 || fragment == 0)
                    return false;
                Program program;
                program.id = pmGL.CreateProgram();
                pmGL.AttachShader(program.id, vertex);
                pmGL.AttachShader(program.id, fragment);
                pmGL.LinkProgram(program.id);
                GLint ok = 0;
                pmGL.GetProgramiv(program.id, PM_GL_LINK_STATUS, &ok);
                if (ok == 0)
                    return false;
                pmGL.UseProgram(program.id);
                const float shade = float(programs.size() % 7) / 7.0f;
                const float colour[4] = {0.3f + 0.5f * shade, 0.8f - 0.4f * shade, 0.4f, 1.0f};
                pmGL.Uniform4fv(pmGL.GetUniformLocation(program.id, "u_colour"), 1, colour);
                found = byProgram.emplace(draw.program, programs.size()).first;
                programs.push_back(program);
            }
            Mesh mesh;
            mesh.count = std::max(3u, draw.count - draw.count % 3);
            mesh.indexed = draw.indexed;
            mesh.instances = std::max(1u, draw.instances);
            mesh.firstInstance = instanceCount;
            instanceCount += mesh.instances;
            MakeMesh(&mesh);
            programs[found->second].meshes.push_back(mesh);
        }
        pmGL.GenBuffers(1, &instanceBuffer);
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, instanceBuffer);
        pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(instanceCount * 64), nullptr, PM_GL_STREAM_DRAW);
        matrices.resize(size_t(instanceCount) * 16);
        return true;
    }

    // A strip of quads in the unit square: the mesh's indices over about a third as many vertices,
    // or as many vertices as the draw had without indices.
    void MakeMesh(Mesh* mesh)
    {
        const uint32_t quads = std::max(1u, mesh->count / 6);
        const uint32_t vertexCount = mesh->indexed ? 2 * (quads + 1) : mesh->count;
        std::vector<float> positions(size_t(vertexCount) * 3);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            positions[v * 3 + 0] = float(v / 2) / float(quads);
            positions[v * 3 + 1] = float(v % 2);
            positions[v * 3 + 2] = 0.5f;
        }
        pmGL.GenVertexArrays(1, &mesh->vao);
        pmGL.BindVertexArray(mesh->vao);
        GLuint buffers[2] = {};
        pmGL.GenBuffers(2, buffers);
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, buffers[0]);
        pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), positions.data(),
                        PM_GL_STATIC_DRAW);
        pmGL.EnableVertexAttribArray(0);
        pmGL.VertexAttribFormat(0, 3, PM_GL_FLOAT, 0, 0);
        pmGL.VertexAttribBinding(0, 0);
        pmGL.BindVertexBuffer(0, buffers[0], 0, 12);
        for (GLuint column = 0; column < 4; ++column)
        {
            pmGL.EnableVertexAttribArray(1 + column);
            pmGL.VertexAttribFormat(1 + column, 4, PM_GL_FLOAT, 0, column * 16);
            pmGL.VertexAttribBinding(1 + column, 1);
        }
        pmGL.VertexBindingDivisor(1, 1);
        if (mesh->indexed)
        {
            std::vector<uint32_t> indices;
            indices.reserve(mesh->count);
            for (uint32_t i = 0; indices.size() < mesh->count; ++i)
            {
                const uint32_t q = i % quads, a = 2 * q;
                for (uint32_t index : {a, a + 1, a + 2, a + 2, a + 1, a + 3})
                    if (indices.size() < mesh->count)
                        indices.push_back(index);
            }
            pmGL.BindBuffer(PM_GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            pmGL.BufferData(PM_GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), PM_GL_STATIC_DRAW);
        }
        pmGL.BindVertexArray(0);
    }

    // One frame: the matrices written and uploaded, one bind a program, one draw a mesh, the present.
    bool Frame(uint32_t frame)
    {
        for (uint32_t i = 0; i < instanceCount; ++i)
        {
            float* m = &matrices[size_t(i) * 16];
            std::memset(m, 0, 64);
            const float x = float((i * 37 + frame) % 200) / 100.0f - 1.0f;
            const float y = float((i * 53) % 200) / 100.0f - 1.0f;
            m[0] = 0.02f, m[5] = 0.02f, m[10] = 1.0f, m[12] = x, m[13] = y, m[15] = 1.0f;
        }
        if (pmRenderControl_BeginRender() != 1)
            return false;
        pmGL.Viewport(0, 0, GLsizei(kWidth), GLsizei(kHeight));
        for (GLenum capability : {PM_GL_DEPTH_TEST, PM_GL_CULL_FACE, PM_GL_BLEND, PM_GL_SCISSOR_TEST, PM_GL_STENCIL_TEST})
            pmGL.Disable(capability);
        pmGL.ClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        pmGL.Clear(PM_GL_COLOR_BUFFER_BIT | PM_GL_DEPTH_BUFFER_BIT);
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, instanceBuffer);
        pmGL.BufferSubData(PM_GL_ARRAY_BUFFER, 0, GLsizeiptr(matrices.size() * sizeof(float)), matrices.data());
        for (const Program& program : programs)
        {
            pmGL.UseProgram(program.id);
            for (const Mesh& mesh : program.meshes)
            {
                pmGL.BindVertexArray(mesh.vao);
                pmGL.BindVertexBuffer(1, instanceBuffer, GLintptr(mesh.firstInstance) * 64, 64);
                if (mesh.indexed)
                    pmGL.DrawElementsInstancedBaseVertex(PM_GL_TRIANGLES, GLsizei(mesh.count), PM_GL_UNSIGNED_INT, nullptr,
                                                         GLsizei(mesh.instances), 0);
                else
                    pmGL.DrawArraysInstanced(PM_GL_TRIANGLES, 0, GLsizei(mesh.count), GLsizei(mesh.instances));
            }
        }
        pmGL.BindVertexArray(0);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        return true;
    }

    // The pixels a frame lights (not the clear colour).
    int CountLit()
    {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        if (!pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, rgba.data()))
            return 0;
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i + 1] > 90 ? 1 : 0;
        return lit;
    }

    std::vector<Program> programs;
    uint32_t instanceCount = 0;
    GLuint instanceBuffer = 0;
    std::vector<float> matrices;
};

void BM_DemoFrameCpuAgainstInstancedLoop(benchmark::State& state, const std::string& program)
{
    const GameFrame game = RunGame(program);
    if (!game.error.empty())
    {
        state.SkipWithError(game.error.c_str());
        return;
    }
    // One control for the process: repetitions (and the games compared) draw on the same device.
    static pmRenderControl* const control = benchHeadlessControl(kWidth, kHeight);
    InstancedLoop loop;
    if (control == nullptr || !loop.Build(game.draws))
    {
        state.SkipWithError("no headless GL context, or the loop's programs did not build");
        return;
    }
    loop.Frame(0);
    const int lit = loop.CountLit();
    if (lit < 100)
    {
        state.SkipWithError(("the loop drew nothing: " + std::to_string(lit) + " pixels").c_str());
        return;
    }
    uint32_t frame = 1;
    for (auto _ : state)
    {
        std::vector<double> spans;
        for (int i = 0; i < kLoopFrames; ++i)
        {
            const double start = crTime_GetThreadMilliseconds();
            if (!loop.Frame(frame++))
            {
                state.SkipWithError("the loop's frame did not begin");
                return;
            }
            spans.push_back(crTime_GetThreadMilliseconds() - start);
        }
        const double loopMs = Median(spans);
        state.SetIterationTime(loopMs / 1000.0);
        state.counters["loop_cpu_ms"] = loopMs;
        state.counters["game_cpu_ms"] = game.cpuMs;
        state.counters["game_update_ms"] = game.updateMs;
        state.counters["game_render_ms"] = game.renderMs;
        state.counters["game_render_cpu_ms"] = game.renderCpuMs;
        state.counters["game_cpu_vs_loop"] = loopMs > 0.0 ? game.cpuMs / loopMs : 0.0;
        state.counters["game_render_cpu_vs_loop"] = loopMs > 0.0 ? game.renderCpuMs / loopMs : 0.0;
    }
    uint32_t draws = 0, instances = 0;
    for (const FrameDraw& draw : game.draws)
        draws += draw.draws, instances += draw.instances;
    state.counters["meshes"] = double(game.draws.size());
    state.counters["programs"] = double(loop.programs.size());
    state.counters["game_draws"] = double(draws);
    state.counters["instances"] = double(instances);
}
}  // namespace

// TW_FRAMEFLOOR_GAMES="<name>=<program>,..." compares several builds of the game in one run (e.g.
// before and after a change, with --benchmark_enable_random_interleaving): one benchmark each,
// BM_DemoFrameCpuAgainstInstancedLoop/<name>. Without it the build's own tarnwing.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> games;
    if (const char* list = std::getenv("TW_FRAMEFLOOR_GAMES"))
    {
        std::istringstream entries(list);
        std::string entry;
        while (std::getline(entries, entry, ','))
        {
            const size_t equals = entry.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == entry.size())
            {
                std::fprintf(stderr, "TW_FRAMEFLOOR_GAMES: '%s' is not <name>=<program>\n", entry.c_str());
                return 2;
            }
            games.emplace_back("/" + entry.substr(0, equals), entry.substr(equals + 1));
        }
    }
    else
        games.emplace_back("", std::string(TW_BENCH_BUILD_DIR) + "/tarnwing");
    for (const auto& [name, program] : games)
        benchmark::RegisterBenchmark(("BM_DemoFrameCpuAgainstInstancedLoop" + name).c_str(),
                                     [program = program](benchmark::State& state) {
                                         BM_DemoFrameCpuAgainstInstancedLoop(state, program);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
