#pragma once
// The game's display: the render-device manager and device made from the graphics
// settings and the command line, the "Default" main viewport, the frame bracket and
// the frames-per-second count.
//
// The game object calls, in order:
//   coDisplay_Startup(settings)            during initialisation, before the main viewport is needed
//   coDisplay_BeginFrame() / coDisplay_EndFrame()   around each frame's drawing
//   coDisplay_PumpMessages()               once a frame; true when the window was closed
//   coFrameRate_Update(&rate, now, device) at the end of each update (once-a-second sample)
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

// The once-a-second frame-rate sample: scenes begun in the last window (unclamped),
// updates, and the running sum of the frame counts clamped to 0..30 for averages.
struct coFrameRate
{
    double lastSample = 0.0;
    uint32_t framesLastSecond = 0;
    uint32_t updatesLastSecond = 0;
    uint32_t updateCount = 0;
    uint64_t frameSum = 0;
    uint32_t windowCount = 0;
};
// Counts one update; once at least a second has passed since the last sample, takes the
// device's scene count (and sets it back to 0). Answers true when it sampled.
bool coFrameRate_Update(coFrameRate* rate, double nowSeconds, gfxRenderDevice* device);
// The average of the clamped frame counts, 0 before the first sample.
float coFrameRate_GetAverage(const coFrameRate& rate);
