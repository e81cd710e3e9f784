#include "PM_RenderControl.h"

#include <cstdlib>
#include <cstring>

#include "Linux/PM_GLContext.h"
#include "PM_GL.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

struct pmRenderControl
{
    int32_t backEnd;
    pmRenderControlRecord record;
    pmGLContext* context;
    uint32_t width;
    uint32_t height;
    bool fullScreen;
    bool inFrame;
    bool closeRequested;
    GLuint framebuffer;
    GLuint colourBuffer;
    GLuint depthBuffer;
    pmRenderControlStats stats;
};

namespace
{
int32_t s_requestedBackEnd = pmBackEnd_Auto;
pmRenderControl* s_current = nullptr;
bool s_toggleIgnoresResolution = false;
bool s_applicationActive = true;

bool CreateBackBuffer(pmRenderControl* control)
{
    pmGL.GenFramebuffers(1, &control->framebuffer);
    pmGL.GenRenderbuffers(1, &control->colourBuffer);
    pmGL.GenRenderbuffers(1, &control->depthBuffer);
    pmGL.BindRenderbuffer(PM_GL_RENDERBUFFER, control->colourBuffer);
    pmGL.RenderbufferStorage(PM_GL_RENDERBUFFER, PM_GL_RGBA8, GLsizei(control->width), GLsizei(control->height));
    pmGL.BindRenderbuffer(PM_GL_RENDERBUFFER, control->depthBuffer);
    pmGL.RenderbufferStorage(PM_GL_RENDERBUFFER, PM_GL_DEPTH24_STENCIL8, GLsizei(control->width),
                             GLsizei(control->height));
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, control->framebuffer);
    pmGL.FramebufferRenderbuffer(PM_GL_FRAMEBUFFER, PM_GL_COLOR_ATTACHMENT0, PM_GL_RENDERBUFFER,
                                 control->colourBuffer);
    pmGL.FramebufferRenderbuffer(PM_GL_FRAMEBUFFER, PM_GL_DEPTH_STENCIL_ATTACHMENT, PM_GL_RENDERBUFFER,
                                 control->depthBuffer);
    if (pmGL.CheckFramebufferStatus(PM_GL_FRAMEBUFFER) != PM_GL_FRAMEBUFFER_COMPLETE)
    {
        crLog_Error("pmRenderControl_Create - the %ux%u back buffer is incomplete\n", control->width,
                    control->height);
        return false;
    }
    // Clip space as the engine's matrices expect it: y down the target, depth 0 to 1.
    pmGL.ClipControl(PM_GL_UPPER_LEFT, PM_GL_ZERO_TO_ONE);
    return true;
}

void DestroyBackBuffer(pmRenderControl* control)
{
    if (control->context == nullptr)
        return;
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, 0);
    pmGL.DeleteFramebuffers(1, &control->framebuffer);
    pmGL.DeleteRenderbuffers(1, &control->colourBuffer);
    pmGL.DeleteRenderbuffers(1, &control->depthBuffer);
    control->framebuffer = control->colourBuffer = control->depthBuffer = 0;
}

pmGLContext* CreateContext(int32_t backEnd, const pmRenderControlRecord& record, bool fullScreen)
{
    if (backEnd == pmBackEnd_Headless)
        return pmGLContext_CreateHeadless();
    return pmGLContext_CreateWindow(record.width, record.height, fullScreen, record.startHidden != 0);
}

int32_t ResolveAuto()
{
    if (const char* text = std::getenv("TW_GFX_DEVICE"))
    {
        const int32_t named = pmRenderControl_ParseBackEnd(text);
        if (named > pmBackEnd_Auto)
            return named;
        if (named < 0)
            crLog_Warning("pmRenderControl_Create - unknown TW_GFX_DEVICE \"%s\" ignored\n", text);
    }
    return pmBackEnd_Auto;
}
}  // namespace

void pmRenderControl_SetBackEnd(int32_t backEnd)
{
    s_requestedBackEnd = backEnd;
}

int32_t pmRenderControl_GetRequestedBackEnd()
{
    return s_requestedBackEnd;
}

int32_t pmRenderControl_ParseBackEnd(const char* text)
{
    if (text == nullptr)
        return -1;
    if (crCStr_EqualNoCase(text, "auto"))
        return pmBackEnd_Auto;
    if (crCStr_EqualNoCase(text, "null"))
        return pmBackEnd_Null;
    if (crCStr_EqualNoCase(text, "headless") || crCStr_EqualNoCase(text, "egl"))
        return pmBackEnd_Headless;
    if (crCStr_EqualNoCase(text, "window") || crCStr_EqualNoCase(text, "sdl"))
        return pmBackEnd_Window;
    return -1;
}

pmRenderControl* pmRenderControl_Create(const pmRenderControlRecord* record)
{
    if (record == nullptr || record->width == 0 || record->height == 0 || record->width > 16384 ||
        record->height > 16384)
    {
        crLog_Error("pmRenderControl_Create - bad back-buffer size %ux%u\n", record ? record->width : 0,
                    record ? record->height : 0);
        return nullptr;
    }
    if (s_current != nullptr)
    {
        crLog_Error("pmRenderControl_Create - a render control exists already\n");
        return nullptr;
    }
    if (record->window != nullptr)
        crLog_Warning("pmRenderControl_Create - a caller's window is not supported; the library makes its own\n");

    int32_t backEnd = s_requestedBackEnd == pmBackEnd_Auto ? ResolveAuto() : s_requestedBackEnd;
    const bool fullScreen = record->startFullScreen == 1;
    pmGLContext* context = nullptr;
    if (backEnd == pmBackEnd_Auto)
    {
        // The best device the machine offers: a window where a display exists, else a
        // headless context, else none.
        if (pmGLContext_DisplayExists() && (context = CreateContext(pmBackEnd_Window, *record, fullScreen)))
            backEnd = pmBackEnd_Window;
        else if ((context = CreateContext(pmBackEnd_Headless, *record, false)))
            backEnd = pmBackEnd_Headless;
        else
        {
            crLog_Warning("pmRenderControl_Create - no GL context; drawing nothing\n");
            backEnd = pmBackEnd_Null;
        }
    }
    else if (backEnd != pmBackEnd_Null)
    {
        context = CreateContext(backEnd, *record, fullScreen);
        if (context == nullptr)
            return nullptr;
    }

    pmRenderControl* control = new pmRenderControl();
    if (control == nullptr)
    {
        pmGLContext_Destroy(context);
        return nullptr;
    }
    std::memset(control, 0, sizeof(*control));
    control->backEnd = backEnd;
    control->record = *record;
    control->context = context;
    control->width = record->width;
    control->height = record->height;
    control->fullScreen = fullScreen && backEnd == pmBackEnd_Window;
    if (context != nullptr && !CreateBackBuffer(control))
    {
        DestroyBackBuffer(control);
        pmGLContext_Destroy(context);
        delete control;
        return nullptr;
    }
    s_current = control;
    return control;
}

void pmRenderControl_Destroy(pmRenderControl* control)
{
    if (control == nullptr)
        return;
    DestroyBackBuffer(control);
    pmGLContext_Destroy(control->context);
    if (s_current == control)
        s_current = nullptr;
    delete control;
}

pmRenderControl* pmRenderControl_GetCurrent()
{
    return s_current;
}

int32_t pmRenderControl_GetBackEnd(const pmRenderControl* control)
{
    return control != nullptr ? control->backEnd : -1;
}

int32_t pmRenderControl_BeginRender()
{
    pmRenderControl* control = s_current;
    if (control == nullptr)
        return 0;
    ++control->stats.beginRenders;
    control->inFrame = true;
    if (control->context != nullptr)
    {
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, control->framebuffer);
        pmGL.Viewport(0, 0, GLsizei(control->width), GLsizei(control->height));
    }
    return pmRenderControl_IsHidden() ? 0 : 1;
}

void pmRenderControl_EndRender()
{
    pmRenderControl* control = s_current;
    if (control == nullptr)
        return;
    ++control->stats.endRenders;
    control->inFrame = false;
}

void pmRenderControl_Present()
{
    pmRenderControl* control = s_current;
    if (control == nullptr)
        return;
    ++control->stats.presents;
    if (control->context == nullptr)
        return;
    if (pmGLContext_HasWindow(control->context))
    {
        // The back buffer's top row is row 0; the window's is its last row.
        uint32_t width = 0;
        uint32_t height = 0;
        pmGLContext_GetDrawableSize(control->context, &width, &height);
        pmGL.BindFramebuffer(PM_GL_READ_FRAMEBUFFER, control->framebuffer);
        pmGL.BindFramebuffer(PM_GL_DRAW_FRAMEBUFFER, 0);
        pmGL.BlitFramebuffer(0, 0, GLint(control->width), GLint(control->height), 0, GLint(height), GLint(width), 0,
                             PM_GL_COLOR_BUFFER_BIT, PM_GL_NEAREST);
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, control->framebuffer);
    }
    pmGLContext_Swap(control->context);
}

bool pmRenderControl_IsHidden()
{
    return s_current != nullptr && pmGLContext_IsMinimised(s_current->context);
}

bool pmRenderControl_IsFullScreen()
{
    return s_current != nullptr && s_current->fullScreen;
}

uint32_t pmRenderControl_GetViewportWidth()
{
    return s_current != nullptr ? s_current->width : 0;
}

uint32_t pmRenderControl_GetViewportHeight()
{
    return s_current != nullptr ? s_current->height : 0;
}

uint32_t pmRenderControl_GetWidescreenWidth()
{
    const uint32_t width = pmRenderControl_GetViewportWidth();
    const uint32_t height = pmRenderControl_GetViewportHeight();
    return uint64_t(width) * 9 > uint64_t(height) * 16 ? uint32_t(uint64_t(height) * 16 / 9) : width;
}

uint32_t pmRenderControl_GetWidescreenHeight()
{
    const uint32_t width = pmRenderControl_GetViewportWidth();
    const uint32_t height = pmRenderControl_GetViewportHeight();
    return uint64_t(width) * 9 > uint64_t(height) * 16 ? height : uint32_t(uint64_t(width) * 9 / 16);
}

void pmRenderControl_RequestModeSwitch(pmRenderControl* control, int32_t keepMode)
{
    if (control == nullptr || control->backEnd != pmBackEnd_Window)
        return;
    if (keepMode == 0)
        control->fullScreen = !control->fullScreen;
    pmGLContext_SetFullScreen(control->context, control->fullScreen);
}

void pmRenderControl_SetToggleIgnoresResolution(bool ignore)
{
    s_toggleIgnoresResolution = ignore;
}

void pmRenderControl_SetWindowTitle(const char* text)
{
    if (s_current != nullptr && text != nullptr)
    {
        char title[257];
        crCStr_Copy(title, text, sizeof(title));
        pmGLContext_SetTitle(s_current->context, title);
    }
}

bool pmRenderControl_PumpEvents()
{
    if (s_current == nullptr)
        return false;
    if (pmGLContext_PumpEvents(s_current->context))
        s_current->closeRequested = true;
    return s_current->closeRequested;
}

bool pmRenderControl_IsCloseRequested()
{
    return s_current != nullptr && s_current->closeRequested;
}

bool pmRenderControl_IsApplicationActive()
{
    return s_applicationActive;
}

void pmRenderControl_SetApplicationActive(bool active)
{
    s_applicationActive = active;
}

pmRenderControlStats pmRenderControl_GetStats()
{
    if (s_current == nullptr)
        return pmRenderControlStats{0, 0, 0};
    return s_current->stats;
}

bool pmRenderControl_ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* rgba)
{
    pmRenderControl* control = s_current;
    if (control == nullptr || control->context == nullptr || rgba == nullptr || width == 0 || height == 0 ||
        x >= control->width || y >= control->height || width > control->width - x || height > control->height - y)
        return false;
    pmGL.BindFramebuffer(PM_GL_READ_FRAMEBUFFER, control->framebuffer);
    pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
    pmGL.ReadPixels(GLint(x), GLint(y), GLsizei(width), GLsizei(height), PM_GL_RGBA, PM_GL_UNSIGNED_BYTE, rgba);
    return pmGL.GetError() == PM_GL_NO_ERROR;
}

void pmRenderControl_BindBackBuffer()
{
    if (s_current != nullptr && s_current->context != nullptr)
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, s_current->framebuffer);
}

bool pmRenderControl_GetToggleIgnoresResolution()
{
    return s_toggleIgnoresResolution;
}
