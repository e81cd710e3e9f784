// A null-device render control with the immediate 2-D drawing that the HUD, UI, graph and line
// benchmarks draw through; optionally a pushed full-screen viewport.
#pragma once

#include <cstdint>

#include "PM_Draw.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"

// Keeps a null back-end render control and the immediate 2-D drawing alive for the lifetime of one
// object. The constructor starts the modules from the options, and the destructor shuts them down
// in exactly the reverse order. The optional steps, common symbols and viewport, are undone only
// if they were done.
struct benchImmediate2DOptions
{
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t vertices = 65536;
    uint32_t symbols = 64;
    uint32_t matrices = 16;
    bool commonSymbols = true;
    bool viewport = true;
};

class benchImmediate2DDevice
{
public:
    explicit benchImmediate2DDevice(const benchImmediate2DOptions& options = {}) : m_options(options)
    {
        pmDirect3D_Startup();
        // Chosen before the create call, since the params carry no back end.
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        pmRenderControlParams params = {2, options.width, options.height, 3, 2, 2, nullptr, 0, 0};
        m_control = pmRenderControl_Create(&params);
        pmDrawImmediateVertices_Startup(options.vertices);
        pmVertexDeclDictionary_Create();
        pmShaderSymbols_Startup(options.symbols);
        if (options.commonSymbols)
            pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(options.matrices);
        pmImmediate2D_Startup();
        if (options.viewport)
        {
            m_viewport = pmViewport_Create();
            pmViewportStack_Push(m_viewport);
        }
    }
    ~benchImmediate2DDevice()
    {
        // Null unless the constructor pushed a viewport; it leaves the stack before it is
        // destroyed, so the stack never holds a dead pointer.
        if (m_viewport != nullptr)
        {
            pmViewportStack_Pop();
            pmViewport_Destroy(m_viewport);
        }
        pmImmediate2D_Shutdown();
        pmMatrixStack_Shutdown();
        if (m_options.commonSymbols)
            pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        pmVertexDeclDictionary_Destroy();
        pmDrawImmediateVertices_Shutdown();
        pmRenderControl_Destroy(m_control);
        pmDirect3D_Shutdown();
    }
    // A copy would run the shutdowns and destroy the same control and viewport a second time.
    benchImmediate2DDevice(const benchImmediate2DDevice&) = delete;
    benchImmediate2DDevice& operator=(const benchImmediate2DDevice&) = delete;

    pmRenderControl* Control() const { return m_control; }

private:
    // Held by value because the destructor reads it after a defaulted constructor argument is
    // gone.
    benchImmediate2DOptions m_options;
    pmRenderControl* m_control = nullptr;
    pmViewport* m_viewport = nullptr;
};
