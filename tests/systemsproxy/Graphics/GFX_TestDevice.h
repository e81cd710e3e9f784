#pragma once
// A render device on the OpenGL back end (EGL surfaceless) with the start-up shaders of the
// game's data and a "Default" main viewport, taken down again in order. Tests skip when
// Ready() is false: this machine makes no such context.

#include <string>

#include "GFX_RenderDevice.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"

class gfxTestGLDevice
{
public:
    // The null back end (backEnd pmBackEnd_Null) serves tests that count draws without pixels.
    gfxTestGLDevice(uint32_t width, uint32_t height, int32_t backEnd = pmBackEnd_Headless) : viewport("Default")
    {
        for (const char* name : {"default", "pm_im2dpct"})
        {
            const std::string file = std::string("startup/shaders/") + name + ".shader.w32";
            m_files.Write(file, pmTestFiles::SourceData("wads/startup/" + file));
        }
        pmRenderControl_SetBackEnd(backEnd);
        m_manager = gfxRenderDeviceManager::CreateInstance();
        m_device = m_manager->CreateDevice();
        m_device->Initialise(nullptr, width, height, false, false);
        pmRenderControl_SetBackEnd(pmBackEnd_Auto);
        m_ready = static_cast<gfxRenderDevicePrismel*>(m_device)->GetRenderControl() != nullptr;
        if (m_ready)
        {
            m_device->SetMainViewport(&viewport);
            viewport.Create();
        }
    }
    ~gfxTestGLDevice() { Destroy(); }
    // Takes the device down now (once): its shaders are released with it.
    void Destroy()
    {
        if (m_manager == nullptr)
            return;
        if (m_ready)
        {
            m_device->SetMainViewport(nullptr);
            viewport.Destroy();
        }
        m_manager->DestroyDevice();
        gfxRenderDeviceManager::DestroyInstance();
        m_manager = nullptr;
        m_device = nullptr;
    }
    gfxTestGLDevice(const gfxTestGLDevice&) = delete;
    gfxTestGLDevice& operator=(const gfxTestGLDevice&) = delete;

    bool Ready() const { return m_ready; }
    gfxRenderDevice* Device() const { return m_device; }
    // The file system the device's shaders are read from (a fresh temporary root).
    const pmTestFiles& Files() const { return m_files; }

    gfxViewport viewport;

private:
    pmTestFiles m_files;
    gfxRenderDeviceManager* m_manager = nullptr;
    gfxRenderDevice* m_device = nullptr;
    bool m_ready = false;
};

#define GFX_SKIP_WITHOUT_GL(glDevice) PM_SKIP_WITHOUT_GL((glDevice).Ready())
