#pragma once
// The render device: the one object through which game code opens the display,
// brackets each screen's drawing with BeginScene/EndScene and finds the main viewport
// and the simple shader manager. Reached as the device of the gfxRenderDeviceManager.

#include <cstdint>

#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

struct pmViewport;
struct pmRenderControl;
class gfxSimpleShaderManager;

// The main viewport object: a graphics-library viewport and its clear colour.
class gfxViewport
{
public:
    explicit gfxViewport(const char* name);
    virtual ~gfxViewport();
    // Makes the library viewport and gives it to the main engine camera.
    virtual void Create();
    virtual void Destroy();
    virtual void ApplyClearColour();

    pmViewport* GetViewport() const { return m_viewport; }
    bool IsCreated() const { return m_created; }
    const char* GetName() const { return m_name.c_str(); }

    // Written directly by callers; takes effect at the next BeginScene.
    float clearColour[4];

private:
    pmViewport* m_viewport;
    bool m_created;
    crString m_name;
};

class gfxRenderDevice
{
public:
    gfxRenderDevice() = default;
    virtual ~gfxRenderDevice() = default;

    virtual pmViewport* GetViewport() { return nullptr; }
    virtual gfxSimpleShaderManager* GetShaderManager() { return nullptr; }
    virtual void SetMainViewport(gfxViewport*) {}
    virtual gfxViewport* GetMainViewport() { return nullptr; }

    // Sets the initialised flag (whatever the result), then initialises.
    bool Initialise(void* window, uint32_t width, uint32_t height, bool fullScreen, bool ignoreResolutionOnToggle);
    void Shutdown();
    // A second BeginScene without EndScene does nothing. Without the clear the main viewport is
    // begun as the last frame left it (for a frame that begins it again with its own clear).
    void BeginScene(bool clear = true);
    // Always ends the frame and presents, begun or not.
    void EndScene(int32_t presentMode);
    uint32_t GetViewportWidth();
    uint32_t GetViewportHeight();

    bool IsInitialised() const { return m_initialised; }
    bool IsInScene() const { return m_inScene; }

protected:
    virtual bool DoInitialise(void* window, uint32_t width, uint32_t height, bool fullScreen,
                              bool ignoreResolutionOnToggle) = 0;
    virtual bool DoShutdown() = 0;
    virtual void DoBeginScene(bool clear) = 0;
    virtual void DoEndScene(int32_t presentMode) = 0;

private:
    gfxRenderDevice(const gfxRenderDevice&) = delete;
    gfxRenderDevice& operator=(const gfxRenderDevice&) = delete;

    bool m_initialised = false;
    bool m_inScene = false;
};

// The device on the graphics library.
class gfxRenderDevicePrismel : public gfxRenderDevice
{
public:
    gfxRenderDevicePrismel();
    ~gfxRenderDevicePrismel() override;

    pmViewport* GetViewport() override;
    gfxSimpleShaderManager* GetShaderManager() override { return m_shaderManager; }
    void SetMainViewport(gfxViewport* viewport) override { m_mainViewport = viewport; }
    gfxViewport* GetMainViewport() override { return m_mainViewport; }

    pmRenderControl* GetRenderControl() const { return m_renderControl; }
    // Scenes begun since initialisation or since the count was last set back.
    uint32_t GetSceneCount() const { return m_sceneCount; }
    void SetSceneCount(uint32_t count) { m_sceneCount = count; }

protected:
    bool DoInitialise(void* window, uint32_t width, uint32_t height, bool fullScreen,
                      bool ignoreResolutionOnToggle) override;
    bool DoShutdown() override;
    void DoBeginScene(bool clear) override;
    void DoEndScene(int32_t presentMode) override;

private:
    pmRenderControl* m_renderControl = nullptr;
    gfxSimpleShaderManager* m_shaderManager = nullptr;
    gfxViewport* m_mainViewport = nullptr;
    uint32_t m_sceneCount = 0;
};

class gfxRenderDeviceManager : public crSingleton<gfxRenderDeviceManager>
{
public:
    gfxRenderDeviceManager() = default;
    // Leaves the device alone: the owner calls DestroyDevice first.
    ~gfxRenderDeviceManager() override = default;

    gfxRenderDevice* CreateDevice();
    // Shuts an initialised device down, then deletes it.
    void DestroyDevice();
    gfxRenderDevice* GetDevice() const { return m_device; }
    bool IsCreated() const { return m_created; }

private:
    gfxRenderDevice* m_device = nullptr;
    bool m_created = false;
};

// The device of the manager, or null.
gfxRenderDevice* gfxRenderDevice_Get();
