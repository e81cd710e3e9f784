// The demo frame's CPU side against the floor of a minimal renderer of the same frame, on the same
// headless GL device (llvmpipe, 640 x 360). The game plays the demo on that device (8 workers,
// "renderAllFrames", no sound) twice: once with "frameProfile" alone for the main thread's CPU time
// a frame (all of it, and its part from the render's begin to the present: the frame's CPU side
// without the simulation's main-thread half) and the render's span, and once more (for each game
// program, the first time it is measured) with "frameDrawList", which writes its last frame's
// targets (size, colour or depth only, binds) and distinct draws (count, kind, program, draws,
// instances, vertices, target, covered pixels from a samples-passed query a draw).
//
// BM_DemoFrameCpuAgainstInstancedLoop draws that frame as a minimal renderer would: a target of the
// game's size for each of its targets (colour and depth, or depth only), a mesh for each distinct
// draw with its triangles laid out as pixel-aligned quads that cover, per instance, the draw's
// pixels over its instances, a program for each distinct program (a transform by a per-instance
// matrix, a flat colour). A frame writes and uploads the instances' matrices in one buffer, binds
// each target once in the game's first-bind order and clears it, binds each program once a
// target and makes one instanced draw a mesh, then presents. Its coverage is measured with the
// same query once and set against the game's per target; a target off by more than 2x fails.
// BM_DemoFrameCpuAgainstTinyStripLoop is the earlier loop: every mesh a strip of quads at 0.02 of
// the view, all into the one back buffer.
//
// The loop's main thread's CPU time a frame (median of the timed frames) is the iteration's time;
// the counters set the game's main-thread CPU times against it (game_render_cpu_vs_loop is the
// CPU side's ratio, game_cpu_vs_loop the whole main thread's). llvmpipe rasterises on its own
// threads, so the main thread's time is what the CPU side costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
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
constexpr GLenum kGlAlways = 0x0207;

struct GameFrame
{
    double cpuMs = -1.0;     // the main thread's CPU time a frame (median)
    double renderMs = -1.0;  // the render's span, begin to end (median)
    double renderCpuMs = -1.0;  // the main thread's CPU time from the render's begin to the present (median)
    double updateMs = -1.0;  // the update before it (median)
    std::string error;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The demo played by the game (the program at that path) on the headless device with the options:
// the "frame profile" lines it logged; false (with *error) when it did not run.
bool RunDemo(const std::string& game, const std::string& options, std::string* profile, std::string* error)
{
    const std::string build = TW_BENCH_BUILD_DIR;
    const std::string command = "TW_JOB_WORKERS=8 TW_GFX_DEVICE=headless " + game + " -trace -frameProfile " + options +
                                " -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " + build +
                                "/data -width 640 -height 360 -frames " + std::to_string(kGameFrames) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        *error = "the game could not be started";
        return false;
    }
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        if (std::strstr(line, "frame profile") != nullptr)
            *profile += line;
    if (pclose(pipe) != 0)
    {
        *error = "the game did not run (build tarnwing and tw_data)";
        return false;
    }
    return true;
}

// The game's profile medians, from a run without the draw list (no coverage queries).
GameFrame RunGame(const std::string& game)
{
    GameFrame result;
    std::string profile;
    if (!RunDemo(game, "", &profile, &result.error))
        return result;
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
    if (result.cpuMs < 0.0 || result.renderCpuMs < 0.0 || result.renderMs < 0.0)
        result.error = "the game wrote no frame profile";
    return result;
}

// The targets and draws of the game's last frame with their covered pixels: one run with the draw
// list for each game program (the scene is the same every run); null with *error when it fails.
const pmProfileDrawList* GameDrawList(const std::string& game, std::string* error)
{
    static std::map<std::string, pmProfileDrawList> s_lists;
    const auto found = s_lists.find(game);
    if (found != s_lists.end())
        return &found->second;
    const std::string path = std::string(TW_BENCH_BUILD_DIR) + "/bench-framefloor-draws.txt";
    std::remove(path.c_str());
    std::string profile;
    if (!RunDemo(game, "-frameDrawList " + path, &profile, error))
        return nullptr;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    pmProfileDrawList list;
    std::string why;
    if (!pmProfile_ParseDrawList(text.str(), &list, &why))
    {
        *error = "the game's draw list does not read: " + why;
        return nullptr;
    }
    if (!list.coverage || list.draws.empty() || list.targets.empty())
    {
        *error = "the game's draw list has no covered draws";
        return nullptr;
    }
    return &s_lists.emplace(game, std::move(list)).first->second;
}

// The primitives a draw of that kind and count makes.
uint32_t Primitives(int32_t kind, uint32_t count)
{
    switch (kind)
    {
    case 0: return count;
    case 1: return count / 2;
    case 2: return count > 1 ? count - 1 : 0;
    case 3: return count / 3;
    default: return count > 2 ? count - 2 : 0;
    }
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

// The loops' program: a transform by a per-instance matrix, a flat colour; 0 when it does not build.
GLuint MakeProgram(uint32_t number)
{
    static const char* const k_vertex =
        "#version 330 core\nlayout(location = 0) in vec3 a_position;\nlayout(location = 1) in mat4 a_world;\n"
        "void main() { gl_Position = a_world * vec4(a_position, 1.0); }\n";
    static const char* const k_fragment =
        "#version 330 core\nuniform vec4 u_colour;\nout vec4 o_colour;\nvoid main() { o_colour = u_colour; }\n";
    const GLuint vertex = Compile(PM_GL_VERTEX_SHADER, k_vertex);
    const GLuint fragment = Compile(PM_GL_FRAGMENT_SHADER, k_fragment);
    if (vertex == 0 || fragment == 0)
        return 0;
    const GLuint program = pmGL.CreateProgram();
    pmGL.AttachShader(program, vertex);
    pmGL.AttachShader(program, fragment);
    pmGL.LinkProgram(program);
    GLint ok = 0;
    pmGL.GetProgramiv(program, PM_GL_LINK_STATUS, &ok);
    if (ok == 0)
        return 0;
    pmGL.UseProgram(program);
    const float shade = float(number % 7) / 7.0f;
    const float colour[4] = {0.3f + 0.5f * shade, 0.8f - 0.4f * shade, 0.4f, 1.0f};
    pmGL.Uniform4fv(pmGL.GetUniformLocation(program, "u_colour"), 1, colour);
    return program;
}

// A vertex array of positions (and indices when given), with the per-instance matrix at binding 1.
GLuint MakeVertexArray(const std::vector<float>& positions, const std::vector<uint32_t>* indices)
{
    GLuint vao = 0;
    pmGL.GenVertexArrays(1, &vao);
    pmGL.BindVertexArray(vao);
    GLuint buffers[2] = {};
    pmGL.GenBuffers(2, buffers);
    pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, buffers[0]);
    pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), positions.data(), PM_GL_STATIC_DRAW);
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
    if (indices != nullptr)
    {
        pmGL.BindBuffer(PM_GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        pmGL.BufferData(PM_GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices->size() * 4), indices->data(), PM_GL_STATIC_DRAW);
    }
    pmGL.BindVertexArray(0);
    return vao;
}

// The earlier loop: every mesh a strip of quads at 0.02 of the view, all drawn into the back buffer.
struct TinyStripLoop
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

    bool Build(const std::vector<pmProfileDraw>& draws)
    {
        static const char* const k_vertex =
            "#version 330 core\nlayout(location = 0) in vec3 a_position;\nlayout(location = 1) in mat4 a_world;\n"
            "void main() { gl_Position = a_world * vec4(a_position, 1.0); }\n";
        static const char* const k_fragment =
            "#version 330 core\nuniform vec4 u_colour;\nout vec4 o_colour;\nvoid main() { o_colour = u_colour; }\n";
        std::map<uint32_t, size_t> byProgram;
        for (const pmProfileDraw& draw : draws)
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
        std::vector<uint32_t> indices;
        if (mesh->indexed)
        {
            indices.reserve(mesh->count);
            for (uint32_t i = 0; indices.size() < mesh->count; ++i)
            {
                const uint32_t q = i % quads, a = 2 * q;
                for (uint32_t index : {a, a + 1, a + 2, a + 2, a + 1, a + 3})
                    if (indices.size() < mesh->count)
                        indices.push_back(index);
            }
        }
        mesh->vao = MakeVertexArray(positions, mesh->indexed ? &indices : nullptr);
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

// The minimal renderer of the game's frame: a target for each of the game's, a mesh for each
// distinct draw covering that draw's pixels on its target, a program for each distinct program.
struct InstancedLoop
{
    struct Mesh
    {
        GLuint vao = 0;
        uint32_t indexCount = 0;
        uint32_t vertexCount = 0;
        bool indexed = false;
        uint32_t instances = 0;
        uint32_t firstInstance = 0;
        uint32_t width = 0, height = 0;  // its target's
        uint32_t roomX = 0, roomY = 0;   // how far an instance may move and stay on the target
    };
    struct Target
    {
        GLuint framebuffer = 0;
        bool backBuffer = false;
        bool colour = true;
        uint32_t width = 0, height = 0;
        uint32_t gameBinds = 0;
        uint64_t gamePixels = 0;
        uint64_t loopPixels = 0;
        std::vector<std::pair<GLuint, std::vector<size_t>>> programs;  // a program and its meshes
    };

    // false with *error when a target, a program or a mesh cannot be made.
    bool Build(const pmProfileDrawList& list, std::string* error)
    {
        for (const pmProfileTarget& game : list.targets)
        {
            Target target;
            target.width = game.width;
            target.height = game.height;
            target.colour = game.colour;
            target.gameBinds = game.binds;
            target.backBuffer = game.backBuffer && game.width == kWidth && game.height == kHeight;
            if (!target.backBuffer && !MakeTarget(&target))
            {
                *error = "a " + std::to_string(game.width) + " x " + std::to_string(game.height) + " target is incomplete";
                return false;
            }
            targets.push_back(std::move(target));
        }
        std::map<uint32_t, GLuint> byProgram;
        for (const pmProfileDraw& draw : list.draws)
        {
            GLuint& program = byProgram[draw.program];
            if (program == 0 && (program = MakeProgram(uint32_t(byProgram.size()))) == 0)
            {
                *error = "the loop's program did not build";
                return false;
            }
            Target& target = targets[draw.target];
            target.gamePixels += draw.pixels;
            Mesh mesh = MakeMesh(draw, target.width, target.height);
            mesh.firstInstance = instanceCount;
            instanceCount += mesh.instances;
            gameTriangles += uint64_t(Primitives(draw.kind, draw.count)) * draw.instances;
            loopTriangles += uint64_t(mesh.indexCount / 3) * mesh.instances;
            gameVertices += uint64_t(draw.vertices) * draw.instances;
            loopVertices += uint64_t(mesh.vertexCount) * mesh.instances;
            auto place = std::find_if(target.programs.begin(), target.programs.end(),
                                      [&](const auto& entry) { return entry.first == program; });
            if (place == target.programs.end())
                place = target.programs.insert(target.programs.end(), std::make_pair(program, std::vector<size_t>()));
            place->second.push_back(meshes.size());
            meshes.push_back(mesh);
        }
        programCount = uint32_t(byProgram.size());
        pmGL.GenBuffers(1, &instanceBuffer);
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, instanceBuffer);
        pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(instanceCount * 64), nullptr, PM_GL_STREAM_DRAW);
        matrices.resize(size_t(instanceCount) * 16);
        queries.resize(targets.size());
        pmGL.GenQueries(GLsizei(queries.size()), queries.data());
        return true;
    }

    // Colour and depth, or depth only, of the target's size.
    static bool MakeTarget(Target* target)
    {
        pmGL.GenFramebuffers(1, &target->framebuffer);
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, target->framebuffer);
        GLuint buffers[2] = {};
        pmGL.GenRenderbuffers(2, buffers);
        if (target->colour)
        {
            pmGL.BindRenderbuffer(PM_GL_RENDERBUFFER, buffers[0]);
            pmGL.RenderbufferStorage(PM_GL_RENDERBUFFER, PM_GL_RGBA8, GLsizei(target->width), GLsizei(target->height));
            pmGL.FramebufferRenderbuffer(PM_GL_FRAMEBUFFER, PM_GL_COLOR_ATTACHMENT0, PM_GL_RENDERBUFFER, buffers[0]);
        }
        pmGL.BindRenderbuffer(PM_GL_RENDERBUFFER, buffers[1]);
        pmGL.RenderbufferStorage(PM_GL_RENDERBUFFER, PM_GL_DEPTH24_STENCIL8, GLsizei(target->width),
                                 GLsizei(target->height));
        pmGL.FramebufferRenderbuffer(PM_GL_FRAMEBUFFER, PM_GL_DEPTH_STENCIL_ATTACHMENT, PM_GL_RENDERBUFFER, buffers[1]);
        const GLenum drawBuffer = target->colour ? PM_GL_COLOR_ATTACHMENT0 : PM_GL_NONE;
        pmGL.DrawBuffers(1, &drawBuffer);
        pmGL.ReadBuffer(drawBuffer);
        const bool complete = pmGL.CheckFramebufferStatus(PM_GL_FRAMEBUFFER) == PM_GL_FRAMEBUFFER_COMPLETE;
        pmRenderControl_BindBackBuffer();
        return complete;
    }

    // The draw's triangles (its primitives, at least one) in pixels of a width x height target:
    // rows of pixel-aligned quads of one height whose widths add up to the pixels an instance
    // covers (wrapping to the top when the target is full), an odd triangle a right triangle at the
    // corner with its share. An indexed draw shares a row's vertices (up to the vertices the game's
    // draw read, four a quad at most), one without has three a triangle.
    static Mesh MakeMesh(const pmProfileDraw& draw, uint32_t width, uint32_t height)
    {
        Mesh mesh;
        mesh.indexed = draw.indexed;
        mesh.instances = std::max(1u, draw.instances);
        mesh.width = width;
        mesh.height = height;
        const uint32_t triangles = std::max(1u, Primitives(draw.kind, draw.count));
        const double area = double(draw.pixels) / double(mesh.instances);
        const double targetArea = double(width) * double(height);
        const uint32_t quads = triangles / 2;
        const bool lone = triangles % 2 != 0;
        const double loneArea = !lone ? 0.0 : quads == 0 ? area : area / double(triangles);
        const double quadArea = area - loneArea;
        std::vector<float> positions;
        std::vector<uint32_t> indices;
        uint32_t maxX = 0, maxY = 0;
        const auto vertex = [&](double x, double y) {
            positions.insert(positions.end(), {float(x), float(y), 0.5f});
            maxX = std::max(maxX, std::min(width, uint32_t(std::ceil(x))));
            maxY = std::max(maxY, std::min(height, uint32_t(std::ceil(y))));
            return uint32_t(positions.size() / 3 - 1);
        };
        if (quads > 0)
        {
            const double perQuad = std::min(quadArea / double(quads), targetArea);
            const uint32_t h = std::clamp(uint32_t(std::floor(std::sqrt(perQuad))), 1u, height);
            const double units = perQuad * double(quads) / double(h);
            uint32_t x = 0, y = 0, top = 0, bottom = 0;
            bool rowOpen = false;
            for (uint32_t q = 0; q < quads; ++q)
            {
                const long long from = std::llround(std::ceil(double(q) * units / double(quads)));
                const long long to = std::llround(std::ceil(double(q + 1) * units / double(quads)));
                const uint32_t w = std::min(width, uint32_t(to - from));
                if (x + w > width)
                {
                    x = 0;
                    y = y + 2 * h > height ? 0 : y + h;
                    rowOpen = false;
                }
                // A row's quads share their edges' vertices; a new strip where the game's draw read
                // more vertices than the rest of the mesh would have (two more, at the same place).
                const uint32_t rest = 2 * (quads - q) + (lone ? 3 : 0);
                if (mesh.indexed && rowOpen && positions.size() / 3 + rest < draw.vertices)
                    rowOpen = false;
                if (!rowOpen)
                {
                    top = vertex(x, y);
                    bottom = vertex(x, y + h);
                    rowOpen = true;
                }
                const uint32_t nextTop = vertex(x + w, y), nextBottom = vertex(x + w, y + h);
                indices.insert(indices.end(), {top, bottom, nextTop, nextTop, bottom, nextBottom});
                top = nextTop;
                bottom = nextBottom;
                x += w;
            }
        }
        if (lone)
        {
            // x / (kW) + y / (kH) <= 1 covers k * k / 2 of the target up to k = 1, 1 - (2 - k)^2 / 2 beyond.
            const double r = std::min(1.0, loneArea / targetArea);
            const double k = r <= 0.5 ? std::sqrt(2.0 * r) : 2.0 - std::sqrt(2.0 * (1.0 - r));
            const uint32_t a = vertex(0.0, 0.0), b = vertex(k * width, 0.0), c = vertex(0.0, k * height);
            indices.insert(indices.end(), {a, b, c});
        }
        mesh.roomX = width - maxX;
        mesh.roomY = height - maxY;
        mesh.indexCount = uint32_t(indices.size());
        if (mesh.indexed)
        {
            mesh.vertexCount = uint32_t(positions.size() / 3);
            mesh.vao = MakeVertexArray(positions, &indices);
        }
        else
        {
            std::vector<float> expanded;
            expanded.reserve(indices.size() * 3);
            for (const uint32_t index : indices)
                expanded.insert(expanded.end(), positions.begin() + std::ptrdiff_t(index) * 3,
                                positions.begin() + std::ptrdiff_t(index) * 3 + 3);
            mesh.vertexCount = mesh.indexCount;
            mesh.vao = MakeVertexArray(expanded, nullptr);
        }
        return mesh;
    }

    // One frame: the matrices written and uploaded, each target bound and cleared, one bind a
    // program, one draw a mesh, the present. measure: each target's samples passed into loopPixels.
    bool Frame(uint32_t frame, bool measure = false)
    {
        for (const Mesh& mesh : meshes)
            for (uint32_t i = 0; i < mesh.instances; ++i)
            {
                float* m = &matrices[size_t(mesh.firstInstance + i) * 16];
                std::memset(m, 0, 64);
                const uint32_t x = (i * 37 + frame) % (mesh.roomX + 1), y = (i * 53 + frame) % (mesh.roomY + 1);
                m[0] = 2.0f / float(mesh.width), m[5] = 2.0f / float(mesh.height), m[10] = 1.0f, m[15] = 1.0f;
                m[12] = 2.0f * float(x) / float(mesh.width) - 1.0f, m[13] = 2.0f * float(y) / float(mesh.height) - 1.0f;
            }
        if (pmRenderControl_BeginRender() != 1)
            return false;
        for (GLenum capability : {PM_GL_CULL_FACE, PM_GL_BLEND, PM_GL_SCISSOR_TEST, PM_GL_STENCIL_TEST})
            pmGL.Disable(capability);
        pmGL.Enable(PM_GL_DEPTH_TEST);
        pmGL.DepthFunc(kGlAlways);
        pmGL.DepthMask(1);
        pmGL.ClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        pmGL.ClearDepthf(1.0f);
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, instanceBuffer);
        pmGL.BufferSubData(PM_GL_ARRAY_BUFFER, 0, GLsizeiptr(matrices.size() * sizeof(float)), matrices.data());
        for (size_t t = 0; t < targets.size(); ++t)
        {
            const Target& target = targets[t];
            if (target.backBuffer)
                pmRenderControl_BindBackBuffer();
            else
                pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, target.framebuffer);
            pmGL.Viewport(0, 0, GLsizei(target.width), GLsizei(target.height));
            pmGL.Clear(target.colour ? PM_GL_COLOR_BUFFER_BIT | PM_GL_DEPTH_BUFFER_BIT : PM_GL_DEPTH_BUFFER_BIT);
            if (measure)
                pmGL.BeginQuery(PM_GL_SAMPLES_PASSED, queries[t]);
            for (const auto& [program, meshIndices] : target.programs)
            {
                pmGL.UseProgram(program);
                for (const size_t index : meshIndices)
                {
                    const Mesh& mesh = meshes[index];
                    pmGL.BindVertexArray(mesh.vao);
                    pmGL.BindVertexBuffer(1, instanceBuffer, GLintptr(mesh.firstInstance) * 64, 64);
                    if (mesh.indexed)
                        pmGL.DrawElementsInstancedBaseVertex(PM_GL_TRIANGLES, GLsizei(mesh.indexCount), PM_GL_UNSIGNED_INT,
                                                             nullptr, GLsizei(mesh.instances), 0);
                    else
                        pmGL.DrawArraysInstanced(PM_GL_TRIANGLES, 0, GLsizei(mesh.indexCount), GLsizei(mesh.instances));
                }
            }
            if (measure)
                pmGL.EndQuery(PM_GL_SAMPLES_PASSED);
        }
        pmGL.BindVertexArray(0);
        pmRenderControl_BindBackBuffer();
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        if (measure)
            for (size_t t = 0; t < targets.size(); ++t)
            {
                GLuint samples = 0;
                pmGL.GetQueryObjectuiv(queries[t], PM_GL_QUERY_RESULT, &samples);
                targets[t].loopPixels = samples;
            }
        return true;
    }

    // Prints both sides' coverage per target; false (with *error) when a target's is off by more
    // than 2x (targets the game covers with fewer than 256 pixels are only printed).
    bool CheckCoverage(std::string* error) const
    {
        bool fair = true;
        for (size_t t = 0; t < targets.size(); ++t)
        {
            const Target& target = targets[t];
            const double ratio = target.gamePixels > 0 ? double(target.loopPixels) / double(target.gamePixels) : 0.0;
            std::printf("framefloor target %zu: %u x %u %s%s, %u bind(s); covered pixels game %llu, loop %llu (%.3f)\n",
                        t, target.width, target.height, target.colour ? "colour" : "depth",
                        target.backBuffer ? " (back buffer)" : "", target.gameBinds,
                        static_cast<unsigned long long>(target.gamePixels),
                        static_cast<unsigned long long>(target.loopPixels), ratio);
            if (target.gamePixels >= 256 && (ratio > 2.0 || ratio < 0.5) && fair)
            {
                *error = "the loop's coverage of target " + std::to_string(t) + " is off by more than 2x: " +
                         std::to_string(target.loopPixels) + " against the game's " + std::to_string(target.gamePixels);
                fair = false;
            }
        }
        std::fflush(stdout);
        return fair;
    }

    std::vector<Target> targets;
    std::vector<Mesh> meshes;
    uint32_t programCount = 0;
    uint32_t instanceCount = 0;
    GLuint instanceBuffer = 0;
    std::vector<float> matrices;
    std::vector<GLuint> queries;
    uint64_t gameTriangles = 0, loopTriangles = 0, gameVertices = 0, loopVertices = 0;
};

// The timed frames: the loop's median main-thread CPU time a frame, the game's figures against it.
template <typename Loop>
void TimeLoop(benchmark::State& state, Loop& loop, const GameFrame& game, uint32_t* frame)
{
    for (auto _ : state)
    {
        std::vector<double> spans;
        for (int i = 0; i < kLoopFrames; ++i)
        {
            const double start = crTime_GetThreadMilliseconds();
            if (!loop.Frame((*frame)++))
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
}

// One control for the process: repetitions (and the games compared) draw on the same device.
pmRenderControl* Control()
{
    static pmRenderControl* const control = benchHeadlessControl(kWidth, kHeight);
    return control;
}

// The game program's draw list and frame profile, or the benchmark skipped with why.
const pmProfileDrawList* GameInputs(benchmark::State& state, const std::string& program, GameFrame* game)
{
    std::string error;
    const pmProfileDrawList* list = GameDrawList(program, &error);
    if (list == nullptr)
    {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    *game = RunGame(program);
    if (!game->error.empty())
    {
        state.SkipWithError(game->error.c_str());
        return nullptr;
    }
    return list;
}

void BM_DemoFrameCpuAgainstInstancedLoop(benchmark::State& state, const std::string& program)
{
    GameFrame game;
    const pmProfileDrawList* list = GameInputs(state, program, &game);
    if (list == nullptr)
        return;
    if (Control() == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // One loop a game program, built and its coverage checked once.
    static std::map<std::string, std::unique_ptr<InstancedLoop>> s_loops;
    static std::map<std::string, std::string> s_errors;
    if (s_loops.find(program) == s_loops.end())
    {
        auto loop = std::make_unique<InstancedLoop>();
        std::string why;
        if (!loop->Build(*list, &why) || !loop->Frame(0, true) || !loop->CheckCoverage(&why))
            s_errors[program] = why.empty() ? "the loop's frame did not begin" : why;
        s_loops[program] = std::move(loop);
    }
    if (s_errors.count(program) != 0)
    {
        state.SkipWithError(s_errors[program].c_str());
        return;
    }
    InstancedLoop& loop = *s_loops[program];
    static uint32_t s_frame = 1;
    TimeLoop(state, loop, game, &s_frame);
    uint64_t gamePixels = 0, loopPixels = 0;
    uint32_t gameBinds = 0, programBinds = 0, draws = 0;
    for (const InstancedLoop::Target& target : loop.targets)
        gamePixels += target.gamePixels, loopPixels += target.loopPixels, gameBinds += target.gameBinds,
            programBinds += uint32_t(target.programs.size());
    for (const pmProfileDraw& draw : list->draws)
        draws += draw.draws;
    state.counters["meshes"] = double(loop.meshes.size());
    state.counters["programs"] = double(loop.programCount);
    state.counters["program_binds"] = double(programBinds);
    state.counters["targets"] = double(loop.targets.size());
    state.counters["game_target_binds"] = double(gameBinds);
    state.counters["game_draws"] = double(draws);
    state.counters["instances"] = double(loop.instanceCount);
    state.counters["game_triangles"] = double(loop.gameTriangles);
    state.counters["loop_triangles"] = double(loop.loopTriangles);
    state.counters["game_vertices"] = double(loop.gameVertices);
    state.counters["loop_vertices"] = double(loop.loopVertices);
    state.counters["game_pixels"] = double(gamePixels);
    state.counters["loop_pixels"] = double(loopPixels);
}

void BM_DemoFrameCpuAgainstTinyStripLoop(benchmark::State& state, const std::string& program)
{
    GameFrame game;
    const pmProfileDrawList* list = GameInputs(state, program, &game);
    if (list == nullptr)
        return;
    TinyStripLoop loop;
    if (Control() == nullptr || !loop.Build(list->draws))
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
    TimeLoop(state, loop, game, &frame);
    uint32_t draws = 0, instances = 0;
    for (const pmProfileDraw& draw : list->draws)
        draws += draw.draws, instances += draw.instances;
    state.counters["meshes"] = double(list->draws.size());
    state.counters["programs"] = double(loop.programs.size());
    state.counters["game_draws"] = double(draws);
    state.counters["instances"] = double(instances);
}
}  // namespace

// TW_FRAMEFLOOR_GAMES="<name>=<program>,..." compares several builds of the game in one run (e.g.
// before and after a change, with --benchmark_enable_random_interleaving): one benchmark of each
// loop each, BM_DemoFrameCpuAgainstInstancedLoop/<name> and BM_DemoFrameCpuAgainstTinyStripLoop/<name>.
// Without it the build's own tarnwing.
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
    {
        benchmark::RegisterBenchmark(("BM_DemoFrameCpuAgainstInstancedLoop" + name).c_str(),
                                     [program = program](benchmark::State& state) {
                                         BM_DemoFrameCpuAgainstInstancedLoop(state, program);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_DemoFrameCpuAgainstTinyStripLoop" + name).c_str(),
                                     [program = program](benchmark::State& state) {
                                         BM_DemoFrameCpuAgainstTinyStripLoop(state, program);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
