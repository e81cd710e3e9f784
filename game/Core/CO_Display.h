#pragma once
// The game's display: the render-device manager and device made from the graphics
// settings and the command line, the "Default" main viewport, the frame bracket and
// the frames-per-second count.
//
// The game object calls, in order:
//   coDisplay_Startup(settings)            during initialisation, before the main viewport is needed
//   coDisplay_BeginFrame() / coDisplay_EndFrame()   around each frame's drawing
//   coDisplay_PumpMessages()               once a frame; true when the window was closed
//   coDisplay_TakeSceneCount()             when the once-a-second frame-rate window closes
//   coDisplay_Shutdown()                   during shutdown

#include <cstdint>

class gfxRenderDevice;
class gfxViewport;

struct coGraphicsSettings
{
    uint32_t width = 1280;
    uint32_t height = 720;
    bool fullScreen = false;
};

// What the device is initialised with.
struct coDisplayMode
{
    uint32_t width;
    uint32_t height;
    bool fullScreen;
    bool ignoreResolutionOnToggle;
};

// "window" forces windowed; else "fullscreen" or the settings' flag gives full screen.
// "width" and "height" (decimal) replace the settings' size only when both are given and
// valid. "forceHighResUI": a later mode toggle ignores the requested resolution.
// Reads the options of the process environment.
coDisplayMode coDisplay_ChooseMode(const coGraphicsSettings& settings);

// Makes the manager and the device, initialises it and makes the "Default" main
// viewport. The back end is the graphics library's choice (pmRenderControl_SetBackEnd;
// "TW_GFX_DEVICE" in the environment). False when the device has no render control.
bool coDisplay_Startup(const coGraphicsSettings& settings);
// Clears the main viewport, deletes it, shuts the device down and deletes the manager.
void coDisplay_Shutdown();
gfxRenderDevice* coDisplay_GetDevice();
gfxViewport* coDisplay_GetMainViewport();

void coDisplay_BeginFrame();
// presentMode: 1 for screens, 2 for the in-game view.
void coDisplay_EndFrame(int32_t presentMode = 1);
// Handles the window's events; true once the window was asked to close.
bool coDisplay_PumpMessages();
// The load screen's legal screen: the texture on a white quad over the largest 16:9 area centred in
// the current viewport (clamped samplers, opaque, no depth test), inside the caller's scene. A
// texture without pixels, or none, draws nothing. False when nothing was drawn.
struct pmTexture;
bool coDisplay_DrawSplash(pmTexture* texture);

// The scenes the device began since the last call (or since it was initialised), and sets
// the count back to 0: the once-a-second frame count. 0 without a device.
uint32_t coDisplay_TakeSceneCount();
