// Cityscape buildings on llvmpipe: 10,000 placements of one building drawn by a model render bin
// (instance vertices written into pooled buffers, one instanced draw a buffer) against the same
// model drawn once per placement under its transform through the model's command stream. Items
// are placements; each run ends with glFinish.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "MT_Tool.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "bench_headless.h"

namespace
{
constexpr int kPlacements = 10000;

// Shaders from the data's start-up WAD folder, by lower-case name and extension.
char* CityDataShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

struct CityModelImage
{
    explicit CityModelImage(const char* shader)
    {
        const std::string text = std::string("material paint\n  shader ") + shader +
                                 "\n  vector4 g_modelColour 0.8 0.5 0.3 1\nnode body\n  parent -\n  flags 1\n"
                                 "  box -4 0 -3 4 6 3\n  mesh box\n  use paint\n";
        mtDescription d;
        std::string error;
        std::vector<uint8_t> file;
        if (!mtTool_Parse(text, &d, &error) || !mtTool_BuildFile(d, &file, &error))
            return;
        bytes = static_cast<uint8_t*>(mem_AllocateAligned(file.size(), 64));
        std::memcpy(bytes, file.data(), file.size());
        model = pmModel_LoadFromMemory(bytes, file.size());
    }
    uint8_t* bytes = nullptr;
    pmModel* model = nullptr;
};

struct CityDevice
{
    CityDevice()
    {
        control = benchHeadlessControl(256, 256);
        if (control == nullptr)
            return;
        pmMatrixStack_Startup(64);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmShader_SetLoadHook(CityDataShaderHook);
        pmModelStream_RegisterTypes();
        slCityScapeRenderBinSettings settings;
        settings.allocationSize = 4u << 20;
        slCityScapeRenderBins_Startup(settings);
        pool = pmVertexBufferPool_Create(512 * 20, 32);
        slCityScapeInstanceBuffers_Set(pool, 512);
        instanced = new CityModelImage("SL_CityScapeSpec");
        single = new CityModelImage("PM_Model");
        if (instanced->model == nullptr || single->model == nullptr)
            return;
        entry = new slCityScapeModelEntry(slCityScapeModelEntry::Kind_Model, "bench");
        entry->SetModel(instanced->model);
        std::mt19937 random(93);
        std::uniform_real_distribution<float> coordinate(-120.0f, 120.0f), unit(-1.0f, 1.0f);
        for (int i = 0; i < kPlacements; ++i)
        {
            slCityScapePlacement p{};
            p.position = maVector3D(coordinate(random), coordinate(random), 60.0f + 0.003f * float(i));
            const float angle = 3.14159f * unit(random);
            p.sine = uint8_t((std::sin(angle) * 0.5f + 0.5f) * 255.0f);
            p.cosine = uint8_t((std::cos(angle) * 0.5f + 0.5f) * 255.0f);
            p.scaleX = uint8_t(random() & 0xFF);
            p.scaleZ = uint8_t(random() & 0xFF);
            placements.push_back(p);
        }
        viewport = pmViewport_Create();
        const maMatrix4x4 projection = {{{1.0f / 128.0f, 0, 0, 0}, {0, 1.0f / 128.0f, 0, 0}, {0, 0, 1.0f / 200.0f, 0},
                                         {0, 0, 0, 1}}};
        pmViewport_SetProjectionMatrix(viewport, projection);
        if (entry->GetRenderBinCount() != 1)
            return;
        // Both ways must show the buildings before they are timed.
        drawnInstanced = CountLit([&] { DrawInstanced(); });
        drawnOneByOne = CountLit([&] { DrawOneByOne(); });
        if (pmRenderControl_BeginRender() != 1)
            return;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        finish = reinterpret_cast<void (*)()>(eglGetProcAddress("glFinish"));
        ready = finish != nullptr && drawnInstanced > 1000 && drawnOneByOne > 1000;
    }

    void DrawInstanced()
    {
        slCityScapeRenderBin* bin = entry->GetRenderBin(0);
        slCityScapeRenderBins_FrameReset();
        for (const slCityScapePlacement& p : placements)
            bin->AddEntry(&p);
        slCityScapeRenderBins_DrawModelPass();
    }

    void DrawOneByOne()
    {
        for (const slCityScapePlacement& p : placements)
        {
            maMatrix4x4 m;
            p.GetMatrix(&m);
            pmMatrixStack_PushSetMatrix(&m);
            pmModel_BindStreams(single->model);
            pmModelCommandStream_Execute(pmModelCommandStream_GetBound());
            pmMatrixStack_PopMatrix();
        }
    }

    // The pixels a frame of the drawing lights.
    template <class Draw>
    int CountLit(Draw draw)
    {
        if (pmRenderControl_BeginRender() != 1)
            return 0;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        draw();
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        std::vector<uint8_t> rgba(256 * 256 * 4);
        if (!pmRenderControl_ReadPixels(0, 0, 256, 256, rgba.data()))
            return 0;
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i] > 100 ? 1 : 0;
        return lit;
    }

    bool ready = false;
    int drawnInstanced = 0;
    int drawnOneByOne = 0;
    pmRenderControl* control = nullptr;
    pmVertexBufferPool* pool = nullptr;
    CityModelImage* instanced = nullptr;
    CityModelImage* single = nullptr;
    slCityScapeModelEntry* entry = nullptr;
    std::vector<slCityScapePlacement> placements;
    pmViewport* viewport = nullptr;
    void (*finish)() = nullptr;
};

CityDevice& Device()
{
    static CityDevice device;
    return device;
}

void BM_CityInstancedBin(benchmark::State& state)
{
    CityDevice& device = Device();
    if (!device.ready)
    {
        state.SkipWithError(("no headless GL context, or nothing drawn: " + std::to_string(device.drawnInstanced) + " / " + std::to_string(device.drawnOneByOne) + " pixels").c_str());
        return;
    }
    for (auto _ : state)
    {
        device.DrawInstanced();
        device.finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlacements);
}
BENCHMARK(BM_CityInstancedBin)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CityOneDrawEach(benchmark::State& state)
{
    CityDevice& device = Device();
    if (!device.ready)
    {
        state.SkipWithError(("no headless GL context, or nothing drawn: " + std::to_string(device.drawnInstanced) + " / " + std::to_string(device.drawnOneByOne) + " pixels").c_str());
        return;
    }
    for (auto _ : state)
    {
        device.DrawOneByOne();
        device.finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlacements);
}
BENCHMARK(BM_CityOneDrawEach)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
