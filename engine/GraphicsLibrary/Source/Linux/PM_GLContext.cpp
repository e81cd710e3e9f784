/*
 * Backs one opaque context with either a surfaceless EGL context or an SDL2 window with its GL
 * context, and keeps both behind the same set of functions. A create function makes its context
 * current, loads the GL entry points through the matching loader and hands ownership to the
 * caller, who ends it with pmGLContext_Destroy. While a window runs, pmGLContext_PumpEvents turns
 * SDL events into pmRenderControl_HandleMessage calls and pmGLContext_Swap ends a frame. Most
 * window functions do nothing, or return a neutral value, when the context is null or headless.
 */
#include "Linux/PM_GLContext.h"
#include "PM_RenderControl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstdlib>

#include "PM_Enumeration.h"
#include "PM_GL.h"
#include "Tracing/CR_Log.h"

// A context uses one half of these fields: display and context for headless, window and
// windowContext for a window. The other half keeps its null defaults, and the functions below test
// window to tell the two kinds apart.
struct pmGLContext
{
    // Headless
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // Window
    SDL_Window* window = nullptr;
    SDL_GLContext windowContext = nullptr;
    // The requested size, from creation or pmGLContext_SetWindowSize. Resize events do not update
    // it, so the live size of a window has to come from pmGLContext_GetDrawableSize.
    uint32_t width = 0;
    uint32_t height = 0;
    // Set by a quit or window-close event and not reset in the pump, so a close request stays
    // visible to later calls.
    bool closeRequested = false;
};

namespace
{
// EGL returns a function pointer type, while pmGL_Load takes a loader returning void*, hence the
// cast.
void* EglLoader(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void* SdlLoader(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}
}  // namespace

pmGLContext* pmGLContext_CreateHeadless()
{
    // Platform displays are an EGL extension, so the entry point is looked up at run time and may
    // be null.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        crLog_Error("pmGLContext_CreateHeadless - EGL has no platform displays\n");
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        crLog_Error("pmGLContext_CreateHeadless - no surfaceless EGL display (error 0x%x)\n", eglGetError());
        return nullptr;
    }
    // EGL reads this list as key and value pairs up to EGL_NONE; without that terminator it would
    // read past the array.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = EGL_NO_CONTEXT;
    // EGL creates OpenGL ES contexts unless told otherwise, so desktop OpenGL is bound first. If
    // the bind fails, context stays EGL_NO_CONTEXT and the next test takes the failure path.
    if (eglBindAPI(EGL_OPENGL_API))
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    // The context is made current without draw or read surfaces, so it has no default framebuffer
    // and rendering has to go to framebuffer objects. It also has to be current before pmGL_Load
    // runs.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        crLog_Error("pmGLContext_CreateHeadless - no OpenGL 4.5 core context (error 0x%x)\n", eglGetError());
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        eglTerminate(display);
        return nullptr;
    }
    if (!pmGL_Load(EglLoader))
    {
        // The context is released from the thread first, because EGL defers destroying a context
        // for as long as it is current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglTerminate(display);
        return nullptr;
    }
    pmGLContext* result = new pmGLContext();
    if (result == nullptr)
        return nullptr;
    result->display = display;
    result->context = context;
    return result;
}

// Each failure undoes the steps already taken in reverse order: context, window, then the video
// subsystem. A refused swap interval is only logged, and the window is still returned.
pmGLContext* pmGLContext_CreateWindow(uint32_t width, uint32_t height, bool fullScreen, bool hidden,
                                      int32_t swapInterval)
{
    // GL entry points come through EGL on X11 as on Wayland.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        crLog_Error("pmGLContext_CreateWindow - no video: %s\n", SDL_GetError());
        return nullptr;
    }
    // SDL applies these attributes when the window and context are created, so they have to be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (hidden)
        flags |= SDL_WINDOW_HIDDEN;
    if (fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("Tarnwing", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width),
                                          int(height), flags);
    if (window == nullptr)
    {
        crLog_Error("pmGLContext_CreateWindow - no window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 160, 90);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // SDL_GL_CreateContext leaves the new context current, which the loading needs. The short
    // circuit keeps pmGL_Load from running without a context, so the branch below handles both
    // failures and deletes the context only if there is one.
    if (context == nullptr || !pmGL_Load(SdlLoader))
    {
        crLog_Error("pmGLContext_CreateWindow - no OpenGL 4.5 core context: %s\n", SDL_GetError());
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    if (SDL_GL_SetSwapInterval(swapInterval) != 0)
        crLog_Warning("pmGLContext_CreateWindow - swap interval %d refused: %s\n", int(swapInterval), SDL_GetError());
    pmGLContext* result = new pmGLContext();
    if (result == nullptr)
        return nullptr;
    result->window = window;
    result->windowContext = context;
    result->width = width;
    result->height = height;
    return result;
}

// Accepts null. Only one of the two branches applies to a given context, since a window context
// keeps display at EGL_NO_DISPLAY and a headless one has no window.
void pmGLContext_Destroy(pmGLContext* context)
{
    if (context == nullptr)
        return;
    // Runs while the GL context still exists, before either branch deletes it.
    pmGL_Clear();
    if (context->window != nullptr)
    {
        SDL_GL_DeleteContext(context->windowContext);
        SDL_DestroyWindow(context->window);
        // SDL counts subsystem initialisations, so this balances the one made in
        // pmGLContext_CreateWindow and leaves video up if something else still holds it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (context->display != EGL_NO_DISPLAY)
    {
        eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(context->display, context->context);
        // The display is shared by the process and stays initialised: terminating it
        // would pull it from under any later context.
    }
    delete context;
}

bool pmGLContext_HasWindow(const pmGLContext* context)
{
    return context != nullptr && context->window != nullptr;
}

// A headless context has no back buffer to show, so the queued GL commands are flushed to the
// driver instead.
void pmGLContext_Swap(pmGLContext* context)
{
    if (context == nullptr)
        return;
    if (context->window != nullptr)
        SDL_GL_SwapWindow(context->window);
    else
        pmGL.Flush();
}

// Without a window it returns false and leaves the SDL queue untouched.
bool pmGLContext_PumpEvents(pmGLContext* context)
{
    if (context == nullptr || context->window == nullptr)
        return false;
    void* window = context->window;
    const uint32_t reapply = pmGLContext_GetReapplyEventType();
    SDL_Event event;
    // Drains the queue; events that match no branch are dropped. Alt+Enter is tested before the
    // general key branch, which would otherwise take it. Mouse positions are packed with x in the
    // low 16 bits and y above: (300, 200) gives 0x00C8012C. The uint16_t casts keep a negative x,
    // such as -1, to 0xFFFF instead of letting its sign bits overwrite y. Buttons are sent counted
    // from zero: left 0, middle 1, right 2.
    while (SDL_PollEvent(&event))
    {
        if (event.type == SDL_QUIT)
        {
            context->closeRequested = true;
            pmRenderControl_HandleMessage(window, pmWindowMessage_Close, 0, 0);
        }
        else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN &&
                 (event.key.keysym.mod & KMOD_ALT) != 0 && event.key.repeat == 0)
            pmRenderControl_HandleMessage(window, pmWindowMessage_AltEnter, 0, 0);
        else if (event.type == SDL_KEYDOWN)
        {
            // The keys text entry edits with, as virtual keys; backspace as its character.
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_DELETE)
                pmRenderControl_HandleMessage(window, pmWindowMessage_KeyDown,
                                              key == SDLK_LEFT ? 0x25 : key == SDLK_RIGHT ? 0x27 : 0x2E, 0);
            else if (key == SDLK_BACKSPACE)
                pmRenderControl_HandleMessage(window, pmWindowMessage_Char, 8, 0);
            // The print-screen key, for the game's screenshot.
            else if (key == SDLK_PRINTSCREEN && event.key.repeat == 0)
                pmRenderControl_HandleMessage(window, pmWindowMessage_KeyDown, 0x2C, 0);
        }
        else if (event.type == SDL_TEXTINPUT)
        {
            // One character message per code point.
            const unsigned char* at = reinterpret_cast<const unsigned char*>(event.text.text);
            // SDL delivers the text as zero-terminated UTF-8.
            while (*at != 0)
            {
                uint32_t code = *at++;
                // The lead byte tells how many continuation bytes follow, and the mask below keeps
                // only its payload bits. For the bytes C3 A9, more is 1 and code becomes 0x03; the
                // loop then adds six bits, giving 0x03 << 6 | 0x29 = 0xE9.
                int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
                code &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
                // Stops at the first byte that is not a continuation byte. The terminator is not
                // one either, so a cut-off sequence cannot carry the read past the end of the
                // text.
                for (; more > 0 && (*at & 0xC0) == 0x80; --more)
                    code = (code << 6) | (*at++ & 0x3F);
                pmRenderControl_HandleMessage(window, pmWindowMessage_Char, code, 0);
            }
        }
        else if (event.type == SDL_MOUSEMOTION)
            pmRenderControl_HandleMessage(window, pmWindowMessage_MouseMove, 0,
                                          int64_t(uint16_t(event.motion.x)) | int64_t(uint16_t(event.motion.y)) << 16);
        else if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
                 event.button.button >= SDL_BUTTON_LEFT && event.button.button <= SDL_BUTTON_RIGHT)
            pmRenderControl_HandleMessage(window,
                                          event.type == SDL_MOUSEBUTTONDOWN ? pmWindowMessage_MouseButtonDown
                                                                            : pmWindowMessage_MouseButtonUp,
                                          uint64_t(event.button.button - SDL_BUTTON_LEFT),
                                          int64_t(uint16_t(event.button.x)) | int64_t(uint16_t(event.button.y)) << 16);
        else if (reapply != 0 && event.type == reapply)
            pmRenderControl_HandleMessage(window, pmWindowMessage_ReapplyMode, 0, 0);
        else if (event.type == SDL_WINDOWEVENT)
        {
            // Width in the low 16 bits, height above: a resize to 1280 by 720 gives 0x02D00500. It
            // is meaningful only for events that carry a size, and the other cases ignore it.
            const int64_t size = int64_t(event.window.data1) | int64_t(event.window.data2) << 16;
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_CLOSE:
                context->closeRequested = true;
                pmRenderControl_HandleMessage(window, pmWindowMessage_Close, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                // The active state is updated before the message goes out, so the handler already
                // runs with the new value; losing focus follows the same order.
                pmRenderControl_SetApplicationActive(true);
                pmRenderControl_HandleMessage(window, pmWindowMessage_ActivateApp, 1, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                pmRenderControl_SetApplicationActive(false);
                pmRenderControl_HandleMessage(window, pmWindowMessage_ActivateApp, 0, 0);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The first argument is the window state: 0 normal, 1 minimised, 2 maximised. A
                // size change does not carry that state, so it is read from the window's current
                // flags.
                pmRenderControl_HandleMessage(window, pmWindowMessage_Size, pmGLContext_IsMaximised(context) ? 2 : 0,
                                              size);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                pmRenderControl_HandleMessage(window, pmWindowMessage_Size, 1, 0);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                pmRenderControl_HandleMessage(window, pmWindowMessage_Size, 2, size);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                pmRenderControl_HandleMessage(window, pmWindowMessage_Size, 0, size);
                break;
            default:
                break;
            }
        }
    }
    return context->closeRequested;
}

// Registers the event type on the first call made while SDL video is up, then returns the same
// value for the rest of the process. Until then, or if SDL has no user event types left, it
// returns 0; the pump treats 0 as no such event, and a later call tries again.
uint32_t pmGLContext_GetReapplyEventType()
{
    static uint32_t s_type = 0;
    if (s_type == 0 && SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        const Uint32 type = SDL_RegisterEvents(1);
        if (type != Uint32(-1))
            s_type = type;
    }
    return s_type;
}

void* pmGLContext_GetWindow(const pmGLContext* context)
{
    return context != nullptr ? context->window : nullptr;
}

// The size is recorded for headless contexts too, where it is what pmGLContext_GetDrawableSize
// reports.
void pmGLContext_SetWindowSize(pmGLContext* context, uint32_t width, uint32_t height)
{
    if (context == nullptr)
        return;
    context->width = width;
    context->height = height;
    if (context->window != nullptr)
        SDL_SetWindowSize(context->window, int(width), int(height));
}

// Writes 0, 0 when there is no window. Both pointers have to be valid.
void pmGLContext_GetWindowPosition(const pmGLContext* context, int32_t* x, int32_t* y)
{
    int wx = 0;
    int wy = 0;
    if (context != nullptr && context->window != nullptr)
        SDL_GetWindowPosition(context->window, &wx, &wy);
    *x = wx;
    *y = wy;
}

void pmGLContext_SetWindowPosition(pmGLContext* context, int32_t x, int32_t y)
{
    if (context != nullptr && context->window != nullptr)
        SDL_SetWindowPosition(context->window, x, y);
}

void pmGLContext_WarpMouse(pmGLContext* context, int32_t x, int32_t y)
{
    if (context != nullptr && context->window != nullptr)
        SDL_WarpMouseInWindow(context->window, x, y);
}

bool pmGLContext_IsMaximised(const pmGLContext* context)
{
    return context != nullptr && context->window != nullptr &&
           (SDL_GetWindowFlags(context->window) & SDL_WINDOW_MAXIMIZED) != 0;
}

void pmGLContext_RestoreWindow(pmGLContext* context)
{
    if (context != nullptr && context->window != nullptr)
        SDL_RestoreWindow(context->window);
}

void pmGLContext_ShowWindow(pmGLContext* context, bool show)
{
    if (context == nullptr || context->window == nullptr)
        return;
    if (show)
        SDL_ShowWindow(context->window);
    else
        SDL_HideWindow(context->window);
}

bool pmGLContext_IsShown(const pmGLContext* context)
{
    return context != nullptr && context->window != nullptr &&
           (SDL_GetWindowFlags(context->window) & SDL_WINDOW_SHOWN) != 0;
}

// Appends to out without clearing it, and the result tests the whole vector, so entries already
// there count too. A display whose desktop mode cannot be read is left out.
bool pmGLContext_DescribeDisplays(std::vector<pmAdapterDescription>* out)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const int displays = SDL_GetNumVideoDisplays();
    for (int d = 0; d < displays; ++d)
    {
        pmAdapterDescription adapter;
        const char* name = SDL_GetDisplayName(d);
        adapter.description = name != nullptr ? name : "display";
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(d, &desktop) != 0)
            continue;
        adapter.desktop = pmDisplayMode{uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(desktop.refresh_rate),
                                        pmFormat_X8R8G8B8};
        const int count = SDL_GetNumDisplayModes(d);
        for (int m = 0; m < count; ++m)
        {
            SDL_DisplayMode mode;
            // Modes below 24 bits per pixel, such as 16-bit ones, are skipped. Those kept are all
            // listed as pmFormat_X8R8G8B8, whatever their exact SDL format.
            if (SDL_GetDisplayMode(d, m, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) >= 24)
                adapter.modes.push_back(pmDisplayMode{uint32_t(mode.w), uint32_t(mode.h), uint32_t(mode.refresh_rate),
                                                      pmFormat_X8R8G8B8});
        }
        // Guarantees at least one mode per adapter, so callers can rely on a non-empty list.
        if (adapter.modes.empty())
            adapter.modes.push_back(adapter.desktop);
        // These capabilities are fixed values, the same for every display, and are not queried
        // from the driver.
        adapter.multiSampleTypes = {0, 2, 4, 8};
        adapter.depthFormats = {pmFormat_D16, pmFormat_D24X8, pmFormat_D24S8, pmFormat_D32};
        adapter.presentIntervalCaps = 0x80000001u;
        adapter.hardwareTransformAndLighting = true;
        SDL_Rect bounds;
        // The usable bounds leave out areas such as panels and docks. If SDL cannot give them, the
        // full desktop size at origin 0, 0 stands in.
        if (SDL_GetDisplayUsableBounds(d, &bounds) != 0)
            bounds = SDL_Rect{0, 0, desktop.w, desktop.h};
        adapter.workX = bounds.x;
        adapter.workY = bounds.y;
        adapter.workWidth = bounds.w;
        adapter.workHeight = bounds.h;
        out->push_back(adapter);
    }
    return !out->empty();
}

int32_t pmGLContext_GetDisplayIndex(const pmGLContext* context)
{
    if (context == nullptr || context->window == nullptr)
        return 0;
    const int index = SDL_GetWindowDisplayIndex(context->window);
    // SDL reports failure as a negative index, which falls back to the first display.
    return index >= 0 ? index : 0;
}

bool pmGLContext_IsMinimised(const pmGLContext* context)
{
    return context != nullptr && context->window != nullptr &&
           (SDL_GetWindowFlags(context->window) & SDL_WINDOW_MINIMIZED) != 0;
}

// Uses SDL's desktop full screen, which covers the display at its current mode without switching
// the resolution; passing 0 returns to a window.
void pmGLContext_SetFullScreen(pmGLContext* context, bool fullScreen)
{
    if (context != nullptr && context->window != nullptr)
        SDL_SetWindowFullscreen(context->window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void pmGLContext_SetTitle(pmGLContext* context, const char* text)
{
    if (context != nullptr && context->window != nullptr && text != nullptr)
        SDL_SetWindowTitle(context->window, text);
}

// The context must not be null, unlike in most functions here. The stored size is written first
// and replaced only when SDL reports a positive width and height, so a window that reports zero
// keeps the last requested size.
void pmGLContext_GetDrawableSize(const pmGLContext* context, uint32_t* width, uint32_t* height)
{
    *width = context->width;
    *height = context->height;
    if (context->window != nullptr)
    {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(context->window, &w, &h);
        if (w > 0 && h > 0)
        {
            *width = uint32_t(w);
            *height = uint32_t(h);
        }
    }
}

// Only looks at the environment and opens no connection, so true does not prove that a server
// answers. A variable that is set but empty counts as absent.
bool pmGLContext_DisplayExists()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}
