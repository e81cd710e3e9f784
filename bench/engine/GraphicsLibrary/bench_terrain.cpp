// A terrain frame on llvmpipe (EGL surfaceless, 512 x 512) against a minimal GL loop over the same
// buffers. The terrain is a 16 x 16-tile grid of 200 m cells like the demo level's, built by the
// terrain tool's geometry writer into a temporary folder, seen from 2000 above its centre looking
// down with a 90 degree view: all 256 tiles drawn, the near ones at level 0.
// - Tarnwing: the renderer's main-view frame (level-of-detail grid, cull-and-sort on the calling
//   thread, per-tile level choice, shader and symbols, draw), glFinish.
// - RawGL: the same tiles' vertex and index buffers drawn in the same order with one program, a
//   matrix uniform and glDrawElements per tile, glFinish.
// Items are tiles; the time is the frame's. A row whose frames lit other pixels than the first frame
// is reported as an error, not timed.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "Terrain/SL_TerrainRenderer.h"
#include "bench_headless.h"

namespace
{
const char k_terrainBenchShader[] =
    "technique Default\npass P\n@vertex\n#version 330 core\nuniform mat4 g_pmWorldViewProjection;\n"
    "in vec4 a_position;\nout float v_height;\n"
    "void main() { gl_Position = vec4(a_position.xyz, 1.0) * g_pmWorldViewProjection; v_height = a_position.y; }\n"
    "@fragment\n#version 330 core\nin float v_height;\nout vec4 o_colour;\n"
    "void main() { o_colour = vec4(0.2, 0.4 + v_height / 200.0, 0.2, 1.0); }\n";

template <class F>
F TerrainEntry(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

struct TerrainBenchDevice
{
    TerrainBenchDevice()
    {
        control = benchHeadlessControl(512, 512);
        if (control == nullptr)
            return;
        pmMatrixStack_Startup(32);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        // Every terrain shader is the one from text (the load hook serves it for each name).
        shader = benchShaderFromText("bench_terrain", k_terrainBenchShader);
        if (shader == nullptr)
            return;
        folder = (std::filesystem::temp_directory_path() / ("tw_bench_terrain_" + std::to_string(getpid()))).string() + "/";
        std::filesystem::create_directories(folder);
        std::string text = "grid 16 16 200 -1600 -1600\n";
        for (int j = 0; j <= 16; ++j)
        {
            text += "row";
            for (int i = 0; i <= 16; ++i)
                text += " " + std::to_string(40.0 * std::sin(i * 0.5) + 25.0 * std::cos(j * 0.4));
            text += "\n";
        }
        slTerrainHeightGrid grid;
        if (!grid.LoadText(text.data(), text.size(), "bench") ||
            !slTerrainGeometry_WriteFromGrid(grid, 1, 4, 4, folder.c_str()))
            return;
        terrain = new slTerrain(16, 16, 8, 8, 4, 200.0f);
        g_slTerrain_EnableAsyncLoading = false;
        pmShader_SetLoadHook([](const char*, const char*, size_t* size) -> char* {
            char* data = new char[sizeof(k_terrainBenchShader) - 1];
            std::memcpy(data, k_terrainBenchShader, sizeof(k_terrainBenchShader) - 1);
            *size = sizeof(k_terrainBenchShader) - 1;
            return data;
        });
        terrain->Resolve(folder.c_str(), 0, nullptr, nullptr, nullptr);
        pmShader_SetLoadHook(nullptr);
        renderer = terrain->GetRenderer();

        viewport = pmViewport_Create();
        maProjection projection{};
        projection.kind = maProjectionKind_Perspective;
        maProjection_FromFieldOfView(&projection, maFieldOfView{float(M_PI) * 0.5f, 1.0f, 10.0f, 10000.0f});
        pmViewport_SetProjection(viewport, projection);
        maMatrix4x4 camera;
        maMatrix4x4_MakeOrientation(&camera, maVector3D(0.0f, 2000.0f, 0.0f), maVector3D(0.0f, -1.0f, 0.0f),
                                    maVector3D(0.0f, 0.0f, 1.0f));
        pmViewport_SetCameraMatrix(viewport, camera);
        useProgram = TerrainEntry<decltype(useProgram)>("glUseProgram");
        bindVertexArray = TerrainEntry<decltype(bindVertexArray)>("glBindVertexArray");
        genVertexArrays = TerrainEntry<decltype(genVertexArrays)>("glGenVertexArrays");
        genBuffers = TerrainEntry<decltype(genBuffers)>("glGenBuffers");
        bindBuffer = TerrainEntry<decltype(bindBuffer)>("glBindBuffer");
        bufferData = TerrainEntry<decltype(bufferData)>("glBufferData");
        enableAttribute = TerrainEntry<decltype(enableAttribute)>("glEnableVertexAttribArray");
        attributePointer = TerrainEntry<decltype(attributePointer)>("glVertexAttribPointer");
        uniformMatrix4fv = TerrainEntry<decltype(uniformMatrix4fv)>("glUniformMatrix4fv");
        drawElements = TerrainEntry<decltype(drawElements)>("glDrawElements");
        finish = TerrainEntry<decltype(finish)>("glFinish");
        if (finish == nullptr || drawElements == nullptr || genVertexArrays == nullptr)
            return;
        // The raw loop's own vertex arrays over copies of the tiles' vertex and index bytes at the
        // levels the frame will draw, made before the renderer binds anything of its own.
        renderer->QueueLodGrid(*terrain, viewport);
        renderer->RunCullAndSort(pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport)),
                                 pmViewport_GetViewMatrix(viewport), 0);
        const slTerrainCullOutput& list = renderer->GetViewSlot(0);
        if (list.count != 256)
            return;
        program = pmShader_GetProgram(renderer->GetResources()->GetUntexturedShader(false), 0);
        matrixLocation = pmGL.GetUniformLocation(program, "g_pmWorldViewProjection");
        const GLint slot = pmVertexUsage_GetAttributeSlot(pmVertexUsage_Position);
        maMatrix4x4 worldToProjection;
        maMatrix4x4_Multiply(&worldToProjection, pmViewport_GetProjectionMatrix(viewport),
                             pmViewport_GetViewMatrix(viewport));
        for (uint32_t i = 0; i < list.count; ++i)
        {
            const uint32_t x = list.tileIds[i] / 256u, y = list.tileIds[i] % 256u;
            const uint32_t level = uint32_t(renderer->GetGridValue(x, y));
            const slTerrainTileGeometry* geometry = renderer->GetTileGeometry(level, x, y, true);
            if (geometry == nullptr)
                return;
            RawTile tile;
            genVertexArrays(1, &tile.vertexArray);
            bindVertexArray(tile.vertexArray);
            GLuint buffers[2];
            genBuffers(2, buffers);
            bindBuffer(PM_GL_ARRAY_BUFFER, buffers[0]);
            bufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(geometry->m_vertexDataSize),
                       pmVertexBuffer_GetData(geometry->GetVertexBuffer()), PM_GL_STATIC_DRAW);
            bindBuffer(PM_GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            bufferData(PM_GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(geometry->m_indexCount) * 2,
                       pmIndexBuffer_GetData(geometry->GetIndexBuffer()), PM_GL_STATIC_DRAW);
            enableAttribute(GLuint(slot));
            attributePointer(GLuint(slot), 3, PM_GL_FLOAT, 0, GLsizei(geometry->GetVertexStride()), nullptr);
            tile.indexCount = GLsizei(geometry->m_indexCount);
            maMatrix4x4 translation, world;
            maMatrix4x4_MakeTranslation(&translation, maVector3D(200.0f * (float(x) - 8.0f), 0.0f,
                                                                 200.0f * (float(y) - 8.0f)));
            maMatrix4x4_Multiply(&world, worldToProjection, translation);
            tile.matrix = world;
            raw.push_back(tile);
        }
        bindVertexArray(0);
        if (pmRenderControl_BeginRender() != 1)
            return;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        // One frame first: tiles load, the driver compiles its variants.
        Frame();
        finish = TerrainEntry<decltype(finish)>("glFinish");
        if (finish == nullptr)
            return;
        End();
        firstPixels = pixels;
        ready = renderer->GetLastDraws().size() == 256 && pixels > 0;
    }

    // Both loops draw whole frames: begin, the viewport cleared, ..., end.
    void Begin()
    {
        pmRenderControl_BeginRender();
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    }
    void End()
    {
        finish();
        pixels = Lit();
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
    }

    void Frame()
    {
        renderer->QueueLodGrid(*terrain, viewport);
        renderer->RunCullAndSort(pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport)),
                                 pmViewport_GetViewMatrix(viewport), 0);
        terrain->Render(0);
    }

    uint32_t Lit() const
    {
        std::vector<uint8_t> rgba(512 * 512 * 4);
        pmRenderControl_ReadPixels(0, 0, 512, 512, rgba.data());
        uint32_t lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i + 1] > 50 ? 1u : 0u;
        return lit;
    }

    struct RawTile
    {
        GLuint vertexArray = 0;
        GLsizei indexCount = 0;
        maMatrix4x4 matrix;
    };

    bool ready = false;
    pmRenderControl* control = nullptr;
    pmShader* shader = nullptr;
    std::string folder;
    slTerrain* terrain = nullptr;
    slTerrainRenderer* renderer = nullptr;
    pmViewport* viewport = nullptr;
    std::vector<RawTile> raw;
    uint32_t pixels = 0;
    // What the first frame lit: every timed frame of either kind must light the same.
    uint32_t firstPixels = 0;
    GLuint program = 0;
    GLint matrixLocation = -1;
    void (*useProgram)(GLuint) = nullptr;
    void (*bindVertexArray)(GLuint) = nullptr;
    void (*genVertexArrays)(GLsizei, GLuint*) = nullptr;
    void (*genBuffers)(GLsizei, GLuint*) = nullptr;
    void (*bindBuffer)(GLenum, GLuint) = nullptr;
    void (*bufferData)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
    void (*enableAttribute)(GLuint) = nullptr;
    void (*attributePointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) = nullptr;
    void (*uniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*) = nullptr;
    void (*drawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
    void (*finish)() = nullptr;
};

TerrainBenchDevice& GetTerrainDevice()
{
    static TerrainBenchDevice device;
    return device;
}

// Times frames of one kind: each begins with the cleared viewport and ends with glFinish; the
// read-back of the pixels drawn and the frame's end are not timed.
template <class Draw>
void TerrainFrames(benchmark::State& state, Draw draw)
{
    TerrainBenchDevice& device = GetTerrainDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context or terrain");
        return;
    }
    for (auto _ : state)
    {
        device.Begin();
        draw(device);
        device.finish();
        state.PauseTiming();
        device.End();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(device.raw.size()));
    state.counters["pixels"] = double(device.pixels);
    // A frame that drew something else timed something else (a state another loop left behind).
    if (device.pixels != device.firstPixels)
        state.SkipWithError(("lit " + std::to_string(device.pixels) + " pixels, the first frame " +
                             std::to_string(device.firstPixels))
                                .c_str());
}

void BM_TerrainFrame_Tarnwing(benchmark::State& state)
{
    TerrainFrames(state, [](TerrainBenchDevice& device) { device.Frame(); });
}
BENCHMARK(BM_TerrainFrame_Tarnwing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Program once, then per tile its vertex array, its matrix and one draw.
void BM_TerrainFrame_RawGL(benchmark::State& state)
{
    TerrainFrames(state, [](TerrainBenchDevice& device) {
        device.useProgram(device.program);
        for (const TerrainBenchDevice::RawTile& tile : device.raw)
        {
            device.bindVertexArray(tile.vertexArray);
            device.uniformMatrix4fv(device.matrixLocation, 1, 1, &tile.matrix.m[0][0]);
            device.drawElements(PM_GL_TRIANGLES, tile.indexCount, PM_GL_UNSIGNED_SHORT, nullptr);
        }
        // The renderer's own vertex arrays are bound through its cache: leave none of ours bound.
        device.bindVertexArray(0);
    });
}
BENCHMARK(BM_TerrainFrame_RawGL)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
BENCHMARK_MAIN();
