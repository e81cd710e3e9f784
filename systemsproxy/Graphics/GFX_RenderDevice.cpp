/*
 * Opens the display, brackets each frame and holds the main viewport. The public calls of the base
 * device keep the initialised and in-scene flags and pass the work to the Do... methods, which the
 * library-backed device fills in. The manager owns that device, while the viewport object is only
 * borrowed through SetMainViewport. A session runs CreateDevice, Initialise, pairs of BeginScene
 * and EndScene, then DestroyDevice. Drawing goes through whichever library viewport the main
 * viewport object holds at that moment, so scenes also run without one.
 */
#include "GFX_RenderDevice.h"

#include "GFX_DebugDraw.h"
#include "GFX_SimpleShaderManager.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_Report.h"

// ---------------------------------------------------------------------------
// gfxViewport

gfxViewport::gfxViewport(const char* name)
    : clearColour{0.0f, 0.0f, 0.0f, 0.5f}, m_viewport(nullptr), m_created(false), m_name(name)
{
}

gfxViewport::~gfxViewport()
{
    // The qualified name fixes the call to this class's version: an override's part of the object
    // is already gone here.
    if (m_created)
        gfxViewport::Destroy();
}

void gfxViewport::Create()
{
    m_viewport = pmViewport_Create();
    if (m_viewport != nullptr)
    {
        // A square 90-degree view until a camera gives its own projection.
        const maFieldOfView fov = {1.5707964f, 1.0f, 1.0f, 10000.0f};
        maProjection projection;
        projection.kind = maProjectionKind_Perspective;
        maProjection_FromFieldOfView(&projection, fov);
        pmViewport_SetProjection(m_viewport, projection);
    }
    // The first camera gets whatever pmViewport_Create returned, null included. m_created
    // therefore records that Create ran, not that a viewport exists.
    if (slCamera_GetCount() > 0)
        slCamera_Get(0)->SetViewport(m_viewport);
    m_created = true;
}

void gfxViewport::Destroy()
{
    if (m_viewport != nullptr)
    {
        // The camera is detached only while it still holds this viewport; one given to it since
        // then stays in place.
        if (slCamera_GetCount() > 0 && slCamera_Get(0)->GetViewport() == m_viewport)
            slCamera_Get(0)->SetViewport(nullptr);
        pmViewport_Destroy(m_viewport);
        // The camera and the device must not reach a freed viewport through this object.
        m_viewport = nullptr;
    }
    m_created = false;
}

void gfxViewport::ApplyClearColour()
{
    pmViewport_SetClearColor(m_viewport, clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

// ---------------------------------------------------------------------------
// gfxRenderDevice

bool gfxRenderDevice::Initialise(void* window, uint32_t width, uint32_t height, bool fullScreen,
                                 bool ignoreResolutionOnToggle)
{
    // Set before the work starts, so DestroyDevice also shuts down a device whose DoInitialise
    // returned false.
    m_initialised = true;
    return DoInitialise(window, width, height, fullScreen, ignoreResolutionOnToggle);
}

void gfxRenderDevice::Shutdown()
{
    DoShutdown();
    m_initialised = false;
}

void gfxRenderDevice::BeginScene(bool clear)
{
    // The early return also keeps a repeated call from raising the scene count or clearing the
    // viewport twice.
    if (m_inScene)
        return;
    DoBeginScene(clear);
    m_inScene = true;
}

void gfxRenderDevice::EndScene(int32_t presentMode)
{
    DoEndScene(presentMode);
    m_inScene = false;
}

uint32_t gfxRenderDevice::GetViewportWidth()
{
    pmViewport* viewport = GetViewport();
    // Zero means no viewport, so check it before dividing, for example for an aspect ratio.
    return viewport != nullptr ? uint32_t(pmViewport_GetViewportRect(viewport).width) : 0;
}

uint32_t gfxRenderDevice::GetViewportHeight()
{
    pmViewport* viewport = GetViewport();
    return viewport != nullptr ? uint32_t(pmViewport_GetViewportRect(viewport).height) : 0;
}

// ---------------------------------------------------------------------------
// gfxRenderDevicePrismel

namespace
{
// Light constants that exist in the symbol table from start-up.
const char* const k_lightSymbols[] = {"LightDir",     "LightColor", "LightAmbient", "MaterialDiffuse", "MaterialSpecular",
                                      "LightPos0",    "LightColor0", "LightPos1",   "LightColor1"};
}  // namespace

gfxRenderDevicePrismel::gfxRenderDevicePrismel()
{
    // Made here so that GetShaderManager works before Initialise; the start-up shaders are loaded
    // later, in DoInitialise.
    m_shaderManager = new gfxSimpleShaderManager();
}

gfxRenderDevicePrismel::~gfxRenderDevicePrismel()
{
    // Frees the manager object alone. The render control and library services are taken down by
    // DoShutdown, which must run first.
    delete m_shaderManager;
}

pmViewport* gfxRenderDevicePrismel::GetViewport()
{
    return m_mainViewport != nullptr ? m_mainViewport->GetViewport() : nullptr;
}

bool gfxRenderDevicePrismel::DoInitialise(void* window, uint32_t width, uint32_t height, bool fullScreen,
                                          bool ignoreResolutionOnToggle)
{
    pmRenderControl_SetToggleIgnoresResolution(ignoreResolutionOnToggle);
    m_sceneCount = 0;
    pmMatrixStack_Startup(32);
    pmDirect3D_Startup();
    slReport_Startup();
    pmRenderControlParams params = {};
    params.adapterFormat = 2;
    params.width = width;
    params.height = height;
    params.backBufferFormat = 3;
    params.backBufferCount = 2;
    params.depthFormat = 2;
    params.window = window;
    // Creation always asks for a window; a full-screen start is requested as a mode switch at the
    // end of this method.
    params.fullScreen = 0;
    params.hidden = 0;
    m_renderControl = pmRenderControl_Create(&params);
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmDrawImmediateVertices_Startup(655360);
    // The model streams' device resources (geometry buffers, materials) are made on resolve.
    pmModelStream_RegisterTypes();
    if (m_shaderManager != nullptr)
        m_shaderManager->LoadStartupShaders();
    pmImmediate2D_Startup();
    gfxDebugDraw_CreateVertexFormats();
    // Needs the start-up shaders loaded above, as the default one is fetched from the manager.
    pmShader_SetCurrent(m_shaderManager != nullptr ? m_shaderManager->GetShader(gfxSimpleShader_Default) : nullptr);
    for (const char* name : k_lightSymbols)
        pmShaderSymbols_GetId(name);
    gfxShaderGlobals::CreateInstance();
    if (fullScreen)
        pmRenderControl_RequestModeSwitch(m_renderControl, 0);
    return true;
}

bool gfxRenderDevicePrismel::DoShutdown()
{
    gfxShaderGlobals::DestroyInstance();
    gfxDebugDraw_DestroyVertexFormats();
    if (m_shaderManager != nullptr)
        m_shaderManager->ReleaseShaders();
    // Follows the release so that no released shader stays current.
    pmShader_SetCurrent(nullptr);
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmMatrixStack_Shutdown();
    // Comes after the shaders, vertex formats and immediate buffers have been given up, and before
    // Direct3D itself is shut down.
    pmRenderControl_Destroy(m_renderControl);
    m_renderControl = nullptr;
    pmDirect3D_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
    slReport_Shutdown();
    return true;
}

void gfxRenderDevicePrismel::DoBeginScene(bool clear)
{
    pmDrawStats_Reset();
    // Copied every scene, ahead of the viewport's begin, so that this frame's clear uses the
    // latest colour.
    if (m_mainViewport != nullptr)
        m_mainViewport->ApplyClearColour();
    pmRenderControl_BeginRender();
    ++m_sceneCount;
    // The viewport's begin nests inside the render control's; DoEndScene closes them in reverse.
    // Without clear the flags are 0.
    if (pmViewport* viewport = GetViewport())
        pmViewport_BeginRender(viewport, clear ? pmClear_All : 0u, 1.0f, 0);
}

// The present mode is ignored on this device.
void gfxRenderDevicePrismel::DoEndScene(int32_t)
{
    if (pmViewport* viewport = GetViewport())
        pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
}

// ---------------------------------------------------------------------------
// gfxRenderDeviceManager

gfxRenderDevice* gfxRenderDeviceManager::CreateDevice()
{
    // The new device is not yet initialised; the caller still has to call Initialise.
    m_device = new gfxRenderDevicePrismel();
    m_created = true;
    return m_device;
}

void gfxRenderDeviceManager::DestroyDevice()
{
    // Deleting alone would skip DoShutdown, since no destructor calls it.
    if (m_device != nullptr && m_device->IsInitialised())
        m_device->Shutdown();
    delete m_device;
    m_device = nullptr;
    m_created = false;
}

gfxRenderDevice* gfxRenderDevice_Get()
{
    gfxRenderDeviceManager* manager = gfxRenderDeviceManager::GetInstance();
    // Null both before the manager exists and before CreateDevice, so callers must check.
    return manager != nullptr ? manager->GetDevice() : nullptr;
}
