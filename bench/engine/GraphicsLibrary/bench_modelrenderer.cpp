// The shader-skinned model renderer on the null device, over a 200-node model made by the model
// tool (each node a box with one of four materials that carry a diffuse texture setting):
// - Render with a shader and a diffuse-texture override (swapped into each drawn node's
//   materials and back, the extra node-flags stream checked, the bone hook per batch)
// - Render without overrides
// against the plain command-stream draw of the same model (bind the streams, execute).
// Items are nodes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_model.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_ModelRenderer.h"

namespace
{
constexpr int kNodes = 200;

const char k_shaderText[] =
    "technique Default\npass P\n@vertex\n#version 330 core\nuniform mat4 g_pmWorldViewProjection;\n"
    "in vec4 a_position;\nvoid main() { gl_Position = a_position * g_pmWorldViewProjection; }\n"
    "@fragment\n#version 330 core\nuniform vec4 g_modelColour;\nuniform sampler2D m_pmDiffuseTexture;\n"
    "out vec4 o_colour;\nvoid main() { o_colour = g_modelColour * texture(m_pmDiffuseTexture, vec2(0.5)); }\n";

char* ShaderHook(const char*, const char*, size_t* size)
{
    char* data = new char[sizeof(k_shaderText) - 1];
    std::memcpy(data, k_shaderText, sizeof(k_shaderText) - 1);
    *size = sizeof(k_shaderText) - 1;
    return data;
}

std::vector<uint8_t> MakeFile()
{
    std::string text;
    for (int m = 0; m < 4; ++m)
        text += "material paint" + std::to_string(m) + "\n shader bench_skin\n vector4 g_modelColour " +
                std::to_string(0.25 * m) + " 0.5 0.5 1\n texture m_pmDiffuseTexture -\n";
    for (int n = 0; n < kNodes; ++n)
        text += "node n" + std::to_string(n) + "\n translate " + std::to_string(-0.9 + 0.009 * n) +
                " 0 0.5\n box -0.004 -0.004 -0.004 0.004 0.004 0.004\n mesh box\n use paint" + std::to_string(n % 4) +
                "\n";
    return ModelFileFromText(text);
}

struct Setup
{
    Setup()
    {
        const std::vector<uint8_t> file = MakeFile();
        pmDirect3D_Startup();
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        pmRenderControlParams params = {2, 256, 256, 3, 2, 2, nullptr, 0, 0};
        control = pmRenderControl_Create(&params);
        if (control == nullptr || file.empty())
            return;
        pmMatrixStack_Startup(64);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmShader_SetLoadHook(ShaderHook);
        image = static_cast<uint8_t*>(mem_AllocateAligned(uint32_t(file.size()), 64));
        std::memcpy(image, file.data(), file.size());
        model = pmModel_LoadFromMemory(image, file.size());
        if (model == nullptr)
            return;
        shader = pmShader_Load("bench_override");
        texture = pmTexture_Create2D("bench_skin", 4, 4, 1, 1);
        viewport = pmViewport_Create();
        if (pmRenderControl_BeginRender() != 1)
            return;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        renderer = new slShaderSkinnedModelRenderer(nullptr);
        renderer->SetModel(model);
        ready = shader != nullptr && texture != nullptr;
    }
    bool ready = false;
    pmRenderControl* control = nullptr;
    uint8_t* image = nullptr;
    pmModel* model = nullptr;
    pmShader* shader = nullptr;
    pmTexture* texture = nullptr;
    pmViewport* viewport = nullptr;
    slShaderSkinnedModelRenderer* renderer = nullptr;
};

Setup& Get()
{
    static Setup setup;
    return setup;
}

// One draw of the model a step; items are nodes.
template <class Draw>
void Run(benchmark::State& state, Draw draw)
{
    Setup& s = Get();
    if (!s.ready)
    {
        state.SkipWithError("no model");
        return;
    }
    for (auto _ : state)
    {
        pmMatrixStack_PushIdentity();
        draw(s);
        pmMatrixStack_PopMatrix();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_ModelRenderer_Null_Overrides(benchmark::State& state)
{
    Run(state, [](Setup& s) { s.renderer->Render(s.shader, s.texture); });
}

void BM_ModelRenderer_Null_NoOverrides(benchmark::State& state)
{
    Run(state, [](Setup& s) { s.renderer->Render(nullptr, nullptr); });
}

void BM_ModelRenderer_Null_PlainCommandStream(benchmark::State& state)
{
    Run(state, [](Setup& s) {
        pmModel_BindStreams(s.model);
        pmModelCommandStream_Execute(pmModelCommandStream_GetBound());
    });
}
BENCHMARK(BM_ModelRenderer_Null_Overrides)->UseRealTime();
BENCHMARK(BM_ModelRenderer_Null_NoOverrides)->UseRealTime();
BENCHMARK(BM_ModelRenderer_Null_PlainCommandStream)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
