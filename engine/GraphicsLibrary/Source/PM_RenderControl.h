#pragma once
// The render control: the display (an OpenGL 4.5 core context in an SDL2 window, a
// surfaceless EGL context, or no device at all) and the frame's back buffer.
// Every pass draws into framebuffer objects, the back buffer included; only the
// present shows it.

#include <cstdint>

// Back ends of the next pmRenderControl_Create.
enum pmBackEnd : int32_t
{
    pmBackEnd_Auto = 0,      // "TW_GFX_DEVICE" when set, else a window with a display, else headless, else null
    pmBackEnd_Null = 1,      // draws nothing; every call is counted
    pmBackEnd_Headless = 2,  // EGL surfaceless context (Mesa), no X server
    pmBackEnd_Window = 3,    // SDL2 window with a GL context
};

// The creation record. The format codes are kept for callers; the GL back ends always
// make an RGBA8 colour and a D24S8 depth-stencil buffer.
struct pmRenderControlRecord
{
    uint32_t displayFormat;      // 1 A2R10G10B10, 2 X8R8G8B8, 3 X1R5G5B5, 4 R5G6B5
    uint32_t width;
    uint32_t height;
    uint32_t backBufferFormat;   // 1 X8R8G8B8, 3 A8R8G8B8, ...
    uint32_t backBufferCount;
    uint32_t depthStencilFormat; // 1 D32, 2 D24S8, ...
    void* window;                // null: the library makes its own window
    uint32_t startFullScreen;    // 1 full screen
    uint32_t startHidden;        // non-zero: the window starts hidden
};

struct pmRenderControl;

// The back end the next creation uses (pmBackEnd_Auto by default).
void pmRenderControl_SetBackEnd(int32_t backEnd);
int32_t pmRenderControl_GetRequestedBackEnd();
// "null", "headless" (or "egl"), "window" (or "sdl"), "auto"; -1 for anything else.
int32_t pmRenderControl_ParseBackEnd(const char* text);

// Makes the control current; null (after logging why) on failure. A requested
// back end that fails is not replaced; Auto falls back from window to headless to null.
pmRenderControl* pmRenderControl_Create(const pmRenderControlRecord* record);
void pmRenderControl_Destroy(pmRenderControl* control);
pmRenderControl* pmRenderControl_GetCurrent();
int32_t pmRenderControl_GetBackEnd(const pmRenderControl* control);

// Begins the frame; 0 when nothing may be drawn (no control, or a hidden window).
int32_t pmRenderControl_BeginRender();
void pmRenderControl_EndRender();
void pmRenderControl_Present();

bool pmRenderControl_IsHidden();
bool pmRenderControl_IsFullScreen();
uint32_t pmRenderControl_GetViewportWidth();
uint32_t pmRenderControl_GetViewportHeight();
// The largest 16:9 area inside the back buffer.
uint32_t pmRenderControl_GetWidescreenWidth();
uint32_t pmRenderControl_GetWidescreenHeight();

// keepMode 0 toggles between windowed and full screen, 1 re-applies the current mode.
void pmRenderControl_RequestModeSwitch(pmRenderControl* control, int32_t keepMode);
void pmRenderControl_SetToggleIgnoresResolution(bool ignore);
bool pmRenderControl_GetToggleIgnoresResolution();
void pmRenderControl_SetWindowTitle(const char* text);

// Handles the window's pending events; true once the window was asked to close.
bool pmRenderControl_PumpEvents();
bool pmRenderControl_IsCloseRequested();
// Whether the game is the active application: cleared and set again by the window's focus
// events; true at start and in runs without a window.
bool pmRenderControl_IsApplicationActive();
void pmRenderControl_SetApplicationActive(bool active);

// Frame counters of the current control (every back end counts).
struct pmRenderControlStats
{
    uint32_t beginRenders;
    uint32_t endRenders;
    uint32_t presents;
};
pmRenderControlStats pmRenderControl_GetStats();

// Reads back an area of the back buffer as RGBA bytes, top row first; false without
// a GL back end or outside the buffer.
bool pmRenderControl_ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* rgba);
// Binds the back buffer for drawing (GL back ends).
void pmRenderControl_BindBackBuffer();
