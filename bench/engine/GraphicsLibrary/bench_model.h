#pragma once
// Helpers of the model benchmarks: a 200-node model made by the model tool, a device (null or
// headless) with the model loaded inside a viewport render, and the two ways of drawing it:
// by its command stream, and by a hand loop of the same draws.

#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstring>
#include <string>
#include <vector>

#include "MT_Tool.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "bench_headless.h"

inline constexpr int k_modelNodes = 200;

inline const char k_modelShaderText[] =
    "technique Default\npass P\n@vertex\n#version 330 core\nuniform mat4 g_pmWorldViewProjection;\n"
    "in vec4 a_position;\nvoid main() { gl_Position = a_position * g_pmWorldViewProjection; }\n"
    "@fragment\n#version 330 core\nuniform vec4 g_modelColour;\nout vec4 o_colour;\n"
    "void main() { o_colour = g_modelColour; }\n";

inline char* ModelShaderHook(const char*, const char*, size_t* size)
{
    char* data = new char[sizeof(k_modelShaderText) - 1];
    std::memcpy(data, k_modelShaderText, sizeof(k_modelShaderText) - 1);
    *size = sizeof(k_modelShaderText) - 1;
    return data;
}

// A chain of small boxes in rows of twenty, each node a child of the one before in its row,
// with one of four materials.
// A model file built by the model tool from its text description (empty when it does not build).
inline std::vector<uint8_t> ModelFileFromText(const std::string& text)
{
    pmModelStream_RegisterTypes();
    mtDescription d;
    std::string error;
    std::vector<uint8_t> file;
    if (!mtTool_Parse(text, &d, &error) || !mtTool_BuildFile(d, &file, &error))
        file.clear();
    return file;
}

inline std::vector<uint8_t> ModelFile()
{
    std::string text;
    for (int m = 0; m < 4; ++m)
        text += "material paint" + std::to_string(m) + "\n shader bench_model\n vector4 g_modelColour " +
                std::to_string(0.25 * m) + " 0.5 0.5 1\n float gloss 0.5\n";
    for (int n = 0; n < k_modelNodes; ++n)
    {
        text += "node n" + std::to_string(n) + "\n";
        if (n % 20 != 0)
            text += " parent n" + std::to_string(n - 1) + "\n translate 0.04 0 0\n";
        else
            text += " translate -0.8 " + std::to_string(-0.9 + 0.18 * (n / 20)) + " 0.5\n";
        text += " box -0.015 -0.015 -0.015 0.015 0.015 0.015\n mesh box\n use paint" + std::to_string(n % 4) + "\n";
    }
    return ModelFileFromText(text);
}

inline const std::vector<uint8_t>& File()
{
    static const std::vector<uint8_t> file = ModelFile();
    return file;
}

// A device (null or headless) with the model loaded and a viewport render begun.
struct ModelDevice
{
    explicit ModelDevice(bool headless)
    {
        if (headless)
            control = benchHeadlessControl(256, 256);
        else
        {
            pmDirect3D_Startup();
            pmRenderControl_SetBackEnd(pmBackEnd_Null);
            pmRenderControlParams params = {2, 256, 256, 3, 2, 2, nullptr, 0, 0};
            control = pmRenderControl_Create(&params);
        }
        if (control == nullptr || File().empty())
            return;
        pmMatrixStack_Startup(64);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmShader_SetLoadHook(ModelShaderHook);
        image = static_cast<uint8_t*>(mem_AllocateAligned(File().size(), 64));
        std::memcpy(image, File().data(), File().size());
        model = pmModel_LoadFromMemory(image, File().size());
        if (model == nullptr)
            return;
        viewport = pmViewport_Create();
        if (pmRenderControl_BeginRender() != 1)
            return;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        finish = headless ? reinterpret_cast<void (*)()>(eglGetProcAddress("glFinish")) : nullptr;
        ready = true;
    }

    bool ready = false;
    pmRenderControl* control = nullptr;
    uint8_t* image = nullptr;
    pmModel* model = nullptr;
    pmViewport* viewport = nullptr;
    void (*finish)() = nullptr;
};

// The program's one device: null or headless (a program uses one kind).
inline ModelDevice& Device(bool headless)
{
    static ModelDevice device(headless);
    return device;
}

// The model by its command stream.
inline void ModelDrawCommands(benchmark::State& state, bool headless)
{
    ModelDevice& device = Device(headless);
    if (!device.ready)
    {
        state.SkipWithError(headless ? "no headless GL context" : "no model");
        return;
    }
    for (auto _ : state)
    {
        pmMatrixStack_PushIdentity();
        pmModel_BindStreams(device.model);
        pmModelCommandStream_Execute(pmModelCommandStream_GetBound());
        pmMatrixStack_PopMatrix();
        if (device.finish != nullptr)
            device.finish();
    }
    state.SetItemsProcessed(state.iterations() * k_modelNodes);
}

// The same draws by hand: each node's matrix onto its parent's, its material, its batch.
inline void ModelDrawHand(benchmark::State& state, bool headless)
{
    ModelDevice& device = Device(headless);
    if (!device.ready)
    {
        state.SkipWithError(headless ? "no headless GL context" : "no model");
        return;
    }
    const pmModelStream* transforms = pmModel_GetStreamOfType(device.model, pmModelStreamType_Transforms);
    const pmModelStream* hierarchy = pmModel_GetStreamOfType(device.model, pmModelStreamType_Hierarchy);
    const pmModelStream* states = pmModel_GetStreamOfType(device.model, pmModelStreamType_RenderStates);
    const pmModelStream* geometry = pmModel_GetStreamOfType(device.model, pmModelStreamType_Geometry);
    const uint8_t* payload = static_cast<const uint8_t*>(pmModelStream_GetPayload(geometry));
    struct Node
    {
        const maMatrix4x4* matrix;
        pmModelRenderState* material;
        pmModelGeometryBatch batch;
        int pops;  // matrices popped after the node: none inside a row, the whole row at its end
    };
    std::vector<Node> nodes;
    for (uint16_t n = 0; n < k_modelNodes; ++n)
    {
        const uint32_t* lists = pmModelGeometryStream_GetNodeLists(geometry, n);
        const uint32_t* list = reinterpret_cast<const uint32_t*>(payload + lists[1]);
        Node node{reinterpret_cast<const maMatrix4x4*>(pmModelTransformStream_GetMatrix(transforms, n)),
                  static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(states, n, 0)), {}, 0};
        std::memcpy(&node.batch, list + 1, sizeof(node.batch));
        // The last node of a row closes its own block and its ancestors'.
        if (pmNodeHierarchyStream_GetNextInOrder(hierarchy, n) == pmModel_NoNodex ||
            pmNodeHierarchyStream_GetParent(hierarchy, pmNodeHierarchyStream_GetNextInOrder(hierarchy, n)) == pmModel_NoNodex)
            for (uint16_t p = n; p != pmModel_NoNodex; p = pmNodeHierarchyStream_GetParent(hierarchy, p))
                ++node.pops;
        nodes.push_back(node);
    }
    pmVertexDecl* decl = pmModelGeometryStream_GetDecl(geometry);
    pmVertexBuffer* vertices = pmModelGeometryStream_GetVertexBuffer(geometry);
    pmIndexBuffer* indices = pmModelGeometryStream_GetIndexBuffer(geometry);
    for (auto _ : state)
    {
        pmMatrixStack_PushIdentity();
        for (const Node& node : nodes)
        {
            pmMatrixStack_PushPostMultiplyMatrix(*node.matrix);
            pmModelRenderStateStream_BindMaterial(node.material);
            pmVertexDecl_Set(decl);
            pmVertexBuffer_Set(vertices);
            pmIndexBuffer_Set(indices);
            const pmModelGeometryBatch& b = node.batch;
            pmDraw_IndexedVertices(int32_t(b.m_kind), b.m_startIndex, 3 * b.m_primitiveCount, int32_t(b.m_baseVertex),
                                   b.m_minIndex, b.m_minIndex + b.m_vertexCount - 1);
            for (int i = 0; i < node.pops; ++i)
                pmMatrixStack_PopMatrix();
        }
        pmMatrixStack_PopMatrix();
        if (device.finish != nullptr)
            device.finish();
    }
    state.SetItemsProcessed(state.iterations() * k_modelNodes);
}

