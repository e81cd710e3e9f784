#pragma once
// The Linux GL contexts of the render control: a surfaceless EGL context for headless
// runs and an SDL2 window with its context for play. Both load the GL entry points.

#include <cstdint>
#include <vector>

struct pmGLContext;
struct pmAdapterDescription;

// Null (after logging why) when no such context can be made.
pmGLContext* pmGLContext_CreateHeadless();
// The window swaps its buffers every swapInterval vertical blanks (0: at once).
pmGLContext* pmGLContext_CreateWindow(uint32_t width, uint32_t height, bool fullScreen, bool hidden,
                                      int32_t swapInterval);
void pmGLContext_Destroy(pmGLContext* context);

// True for a context with a window (the present shows the back buffer there).
bool pmGLContext_HasWindow(const pmGLContext* context);
void pmGLContext_Swap(pmGLContext* context);
// Hands the pending window events to pmRenderControl_HandleMessage (size, close, focus,
// minimise, Alt+Enter, the re-apply user event); true once the window was asked to close.
bool pmGLContext_PumpEvents(pmGLContext* context);
// The SDL event type that asks for the current mode to be applied again.
uint32_t pmGLContext_GetReapplyEventType();
// The window's SDL handle (null for headless contexts).
void* pmGLContext_GetWindow(const pmGLContext* context);
void pmGLContext_SetWindowSize(pmGLContext* context, uint32_t width, uint32_t height);
void pmGLContext_GetWindowPosition(const pmGLContext* context, int32_t* x, int32_t* y);
void pmGLContext_SetWindowPosition(pmGLContext* context, int32_t x, int32_t y);
// Moves the mouse to a point of the window (client pixels); nothing without a window.
void pmGLContext_WarpMouse(pmGLContext* context, int32_t x, int32_t y);
bool pmGLContext_IsMaximised(const pmGLContext* context);
void pmGLContext_RestoreWindow(pmGLContext* context);
void pmGLContext_ShowWindow(pmGLContext* context, bool show);
bool pmGLContext_IsShown(const pmGLContext* context);
// The SDL displays as adapters (modes, desktop mode, usable bounds); false when SDL's
// video is not up.
bool pmGLContext_DescribeDisplays(std::vector<pmAdapterDescription>* out);
// The display the window is on (0 without a window).
int32_t pmGLContext_GetDisplayIndex(const pmGLContext* context);
bool pmGLContext_IsMinimised(const pmGLContext* context);
void pmGLContext_SetFullScreen(pmGLContext* context, bool fullScreen);
void pmGLContext_SetTitle(pmGLContext* context, const char* text);
// The window's drawable size in pixels (the back-buffer size for headless contexts).
void pmGLContext_GetDrawableSize(const pmGLContext* context, uint32_t* width, uint32_t* height);
// True when a display server is named in the environment.
bool pmGLContext_DisplayExists();
