#pragma once
// The Linux GL contexts of the render control: a surfaceless EGL context for headless
// runs and an SDL2 window with its context for play. Both load the GL entry points.

#include <cstdint>

struct pmGLContext;

// Null (after logging why) when no such context can be made.
pmGLContext* pmGLContext_CreateHeadless();
pmGLContext* pmGLContext_CreateWindow(uint32_t width, uint32_t height, bool fullScreen, bool hidden);
void pmGLContext_Destroy(pmGLContext* context);

// True for a context with a window (the present shows the back buffer there).
bool pmGLContext_HasWindow(const pmGLContext* context);
void pmGLContext_Swap(pmGLContext* context);
// Handles the pending window events; true once the window was asked to close.
bool pmGLContext_PumpEvents(pmGLContext* context);
bool pmGLContext_IsMinimised(const pmGLContext* context);
void pmGLContext_SetFullScreen(pmGLContext* context, bool fullScreen);
void pmGLContext_SetTitle(pmGLContext* context, const char* text);
// The window's drawable size in pixels (the back-buffer size for headless contexts).
void pmGLContext_GetDrawableSize(const pmGLContext* context, uint32_t* width, uint32_t* height);
// True when a display server is named in the environment.
bool pmGLContext_DisplayExists();
