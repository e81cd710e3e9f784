/*
 * Gives each test a null render device with the 2-D drawing layer, a viewport and a new UI host
 * core. A test appends a header and commands to one linear allocator, and Draw hands that buffer
 * to the core. Results are read back from the draw statistics, the last vertices and the device
 * log. TearDown stops in reverse order what SetUp started, so a derived fixture releases its own
 * UI objects before calling the base TearDown.
 */
#pragma once
// The UI host's tests: the null device with the 2-D drawing, a viewport and a UI host, and a
// command buffer written by hand.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_NullDevice.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneShaders.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

namespace sgQuillaneTest
{
// Matches a drawn vertex byte for byte: 8 of position, 4 of colour, 8 of texture coordinates, 20
// in all. LastVertices copies raw memory into it, so field order and sizes must follow the drawn
// layout.
struct Vertex
{
    float x, y;
    uint32_t colour;
    float u, v;
};

// The null device with the 2-D drawing and a UI host.
class UIHostNull : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 1280, 1024);
        ASSERT_NE(m_control->Get(), nullptr);
        pmDrawImmediateVertices_Startup(65536);
        pmVertexDeclDictionary_Create();
        pmShaderSymbols_Startup(64);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(16);
        pmImmediate2D_Startup();
        pmShader_SetLoadHook(pmTestDataShaderHook);
        m_viewport = pmViewport_Create();
        pmViewportStack_Push(m_viewport);
        sgQuillane::Core::CreateInstance();
        m_buffer.Init(64 * 1024);
        // Cleared after everything has started, so a test counts none of the set-up's own draws or
        // log lines.
        pmDrawStats_Reset();
        pmNullDevice_ClearLog();
    }
    void TearDown() override
    {
        sgQuillane::ClearUIShaders();
        sgQuillane::Core::DestroyInstance();
        // Popped before it is destroyed, so the stack never holds a dead viewport.
        pmViewportStack_Pop();
        pmViewport_Destroy(m_viewport);
        pmShader_SetLoadHook(nullptr);
        pmImmediate2D_Shutdown();
        pmMatrixStack_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        pmVertexDeclDictionary_Destroy();
        pmDrawImmediateVertices_Shutdown();
        m_control.reset();
    }

    void Header(float movieX = 550.0f, float movieY = 400.0f, float stageX = 1280.0f, float stageY = 720.0f)
    {
        const float header[4] = {movieX, movieY, stageX, stageY};
        std::memcpy(m_buffer.Allocate(sizeof(header)), header, sizeof(header));
    }
    template <class T>
    void Command(uint32_t kind, const T& payload)
    {
        // A failed ASSERT_NE leaves only this helper: the test is marked failed but carries on.
        ASSERT_NE(qlnWriteRenderCommand(&m_buffer, kind, &payload, sizeof(payload)), nullptr);
    }
    void Command(uint32_t kind) { ASSERT_NE(qlnWriteRenderCommand(&m_buffer, kind, nullptr, 0), nullptr); }
    // Writes size as given and copies bytes separately, so a header can claim another length than
    // its payload has.
    void Raw(uint32_t kind, uint32_t size, const void* payload, uint32_t bytes)
    {
        const uint32_t header[2] = {kind, size};
        std::memcpy(m_buffer.Allocate(sizeof(header)), header, sizeof(header));
        if (bytes > 0)
            std::memcpy(m_buffer.Allocate(bytes), payload, bytes);
    }
    void Draw(int32_t count = -1) { sgQuillane::Core::GetInstance()->RenderCommandBuffer(m_buffer, count); }
    static std::vector<Vertex> LastVertices()
    {
        std::vector<Vertex> vertices(pmDrawStats_Get().lastCount);
        std::memcpy(vertices.data(), pmDraw_GetLastVertices(), vertices.size() * sizeof(Vertex));
        return vertices;
    }
    static std::string Log() { return pmNullDevice_GetLog(); }

    std::unique_ptr<pmTestControl> m_control;
    pmViewport* m_viewport = nullptr;
    utlLinearAllocator m_buffer;
};

}  // namespace sgQuillaneTest
