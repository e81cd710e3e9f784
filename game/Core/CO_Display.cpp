/*
 * Brings up the render device, its cameras and the main viewport, and wraps the per-frame calls on
 * them. The display mode is worked out from the settings and the command line before the device is
 * initialised with it. Two flags record whether the manager and the cameras were made here, so
 * that shutdown leaves alone those that existed before. The frame calls fetch the current device
 * each time and do nothing without one.
 */
#include "Core/CO_Display.h"

#include <cstdlib>
#include <cstring>

#include "GFX_RenderDevice.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
gfxViewport* s_mainViewport = nullptr;
bool s_managerOwned = false;
bool s_camerasOwned = false;

// A positive decimal size; false for anything else.
bool ParseSize(const char* text, uint32_t* out)
{
    // The first character must be a digit because strtoul itself would accept leading spaces and a
    // sign, and would wrap "-1" to a huge number.
    if (text == nullptr || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Text left over after the digits fails, so "1280" passes while "1280x" does not. A number too
    // large for strtoul comes back as its maximum and fails the upper limit. The output is written
    // only on success.
    if (*end != '\0' || value == 0 || value > 16384)
        return false;
    *out = uint32_t(value);
    return true;
}
}  // namespace

coDisplayMode coDisplay_ChooseMode(const coGraphicsSettings& settings)
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    // Both helpers accept a null environment, which then counts as having no options, so the
    // settings alone decide.
    auto has = [environment](const char* name) { return environment != nullptr && environment->HasOption(name); };
    auto value = [environment](const char* name) {
        return environment != nullptr ? environment->GetOptionValue(name) : nullptr;
    };
    coDisplayMode mode;
    mode.fullScreen = has("window") ? false : (settings.fullScreen || has("fullscreen"));
    mode.ignoreResolutionOnToggle = has("forceHighResUI");
    mode.width = settings.width;
    mode.height = settings.height;
    uint32_t width = 0;
    uint32_t height = 0;
    if (has("width") && has("height"))
    {
        // Both sizes are parsed into temporaries, so a good width never pairs with a bad height.
        // With settings of 1280x720, width 1920 and height 0 give a warning and 1280x720; width
        // 1920 alone gives 1280x720 without one.
        if (ParseSize(value("width"), &width) && ParseSize(value("height"), &height))
        {
            mode.width = width;
            mode.height = height;
        }
        else
            crLog_Warning("coDisplay_ChooseMode - bad \"width\" or \"height\"; using %ux%u\n", mode.width,
                          mode.height);
    }
    return mode;
}

bool coDisplay_Startup(const coGraphicsSettings& settings)
{
    gfxRenderDeviceManager* manager = gfxRenderDeviceManager::GetInstance();
    if (manager == nullptr)
    {
        manager = gfxRenderDeviceManager::CreateInstance();
        s_managerOwned = true;
    }
    if (manager == nullptr)
        return false;
    // The early returns undo nothing. coDisplay_Shutdown copes with a partial start, since it
    // tests each pointer and flag before acting on it.
    gfxRenderDevice* device = manager->CreateDevice();
    if (device == nullptr)
        return false;
    const coDisplayMode mode = coDisplay_ChooseMode(settings);
    device->Initialise(nullptr, mode.width, mode.height, mode.fullScreen, mode.ignoreResolutionOnToggle);
    // Camera 0 drives the main viewport: 45 degrees, the display's aspect, 1 to 8000.
    if (slCamera_GetCount() == 0)
    {
        // The first value is the 45 degrees in radians. A height of 0 is replaced by 1 to keep the
        // division defined; 1280x720 gives an aspect of about 1.78.
        const float cameraSettings[4] = {0.7853982f, float(mode.width) / float(mode.height ? mode.height : 1), 1.0f,
                                         8000.0f};
        slCamera_CreateAll(1, cameraSettings);
        s_camerasOwned = true;
    }
    s_mainViewport = new gfxViewport("Default");
    device->SetMainViewport(s_mainViewport);
    if (s_mainViewport != nullptr)
        s_mainViewport->Create();
    return static_cast<gfxRenderDevicePrismel*>(device)->GetRenderControl() != nullptr;
}

void coDisplay_Shutdown()
{
    gfxRenderDeviceManager* manager = gfxRenderDeviceManager::GetInstance();
    gfxRenderDevice* device = manager != nullptr ? manager->GetDevice() : nullptr;
    // The device lets go of the viewport before it is deleted, otherwise it would keep a dangling
    // pointer.
    if (device != nullptr)
        device->SetMainViewport(nullptr);
    delete s_mainViewport;
    s_mainViewport = nullptr;
    if (s_camerasOwned)
        slCamera_DestroyAll();
    s_camerasOwned = false;
    if (device != nullptr)
        device->Shutdown();
    if (manager != nullptr)
    {
        // The device is destroyed even under a manager that existed before; only the manager
        // itself depends on s_managerOwned.
        manager->DestroyDevice();
        if (s_managerOwned)
            gfxRenderDeviceManager::DestroyInstance();
    }
    s_managerOwned = false;
}

gfxRenderDevice* coDisplay_GetDevice()
{
    return gfxRenderDevice_Get();
}

gfxViewport* coDisplay_GetMainViewport()
{
    return s_mainViewport;
}

void coDisplay_BeginFrame()
{
    if (gfxRenderDevice* device = gfxRenderDevice_Get())
        device->BeginScene();
}

void coDisplay_EndFrame(int32_t presentMode)
{
    if (gfxRenderDevice* device = gfxRenderDevice_Get())
        device->EndScene(presentMode);
}

bool coDisplay_PumpMessages()
{
    return pmRenderControl_PumpEvents();
}

uint32_t coDisplay_TakeSceneCount()
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    if (device == nullptr)
        return 0;
    // The manager makes only devices on the graphics library.
    gfxRenderDevicePrismel* prismel = static_cast<gfxRenderDevicePrismel*>(device);
    // Reading also resets: after 60 scenes the first call returns 60 and the next starts from 0. A
    // second caller would therefore take scenes away from the first one's count.
    const uint32_t scenes = prismel->GetSceneCount();
    prismel->SetSceneCount(0);
    return scenes;
}

bool coDisplay_DrawSplash(pmTexture* texture)
{
    const pmViewport* viewport = pmViewportStack_GetTop();
    // These checks come before any state is set, so a refused texture or an empty viewport stack
    // leaves the render states as they were.
    if (texture == nullptr || !pmTexture_IsGood(texture) || viewport == nullptr)
        return false;
    // The states set from here on are not put back, so whatever is drawn next must set its own.
    for (int32_t sampler = 0; sampler < 8; ++sampler)
        pmSamplerState_Set(&pmSamplerState_LinearClamp, sampler);
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmWriteMask_Set(15, 0);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmCommonShaderSymbols_SetDiffuseTexture(texture);
    const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
    const float width = float(pmRenderControl_GetWidescreenWidth());
    const float height = float(pmRenderControl_GetWidescreenHeight());
    // Half the spare space goes on each side. A viewport 1280 by 800 at the origin with a 1280 by
    // 720 widescreen area gives x0 = 0 and y0 = 40, so the quad runs down to y = 760.
    const float x0 = float(rect.x) + 0.5f * (float(rect.width) - width);
    const float y0 = float(rect.y) + 0.5f * (float(rect.height) - height);
    // Each row is x, y, u, v. The corners go round the edge of the quad, as a triangle fan needs;
    // swapping two neighbours would fold it over itself.
    const float corners[4][4] = {{x0, y0, 0.0f, 0.0f},
                                 {x0 + width, y0, 1.0f, 0.0f},
                                 {x0 + width, y0 + height, 1.0f, 1.0f},
                                 {x0, y0 + height, 0.0f, 1.0f}};
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4);
    if (it == nullptr)
        return false;
    for (const auto& corner : corners)
    {
        // Each vertex is written as position, colour, then texture coordinates, and exactly the
        // four vertices announced to pmImmediate2D_Begin are written.
        pmWrite_Float2(it, corner[0], corner[1]);
        pmWrite_Colour2D(it, 0xFFFFFFFFu);
        pmWrite_Float2(it, corner[2], corner[3]);
    }
    pmImmediate2D_End();
    return true;
}
