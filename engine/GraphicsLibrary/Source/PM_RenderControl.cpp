/*
 * Runs the life of render controls: each has its own back buffer, settings and callback tables,
 * and all of them share one reference-counted device. pmRenderControl_Create lists a control and
 * picks its settings. pmRenderControl_ChangeDevice then either resets the device or rebuilds it
 * through Cleanup3DEnvironment and Create3DEnvironment, running the lost, destroyed, created and
 * reset callbacks around the work. A frame goes BeginRender, EndRender, Present on the current
 * control; BeginRender also recovers a lost device, and EndRender runs the window requests held
 * back while drawing. Several of these paths can destroy the control they work on, so callers test
 * IsLive before touching it again.
 */
#include "PM_RenderControl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Linux/PM_GLContext.h"
#include "PM_Draw.h"
#include "PM_Enumeration.h"
#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_ModelHandle.h"
#include "PM_Profile.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "PM_VertexDecl.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// The device all controls share: a GL context (headless or with its window) or none.
struct pmDevice
{
    // The back end actually running; CreatePlatformDevice settles an automatic choice before it
    // stores a value here.
    int32_t backEnd;
    // Null with the null back end, which is what HasGL tests.
    pmGLContext* context;
    // One for each control using the device. ReleaseDevice deletes the device when the count
    // reaches zero.
    int32_t references;
};

// The function is kept as a plain pointer and cast back to its callback type by the table walkers,
// so a slot must only be called through the walker that fits its table. A null function marks a
// free slot.
struct pmCallbackSlot
{
    void* function;
    void* user;
};

// The count is the number of filled slots, not the end of the used range: removing an entry leaves
// a hole. The walkers therefore scan the whole array and stop early once they have made that many
// calls.
struct pmCallbackTable
{
    pmCallbackSlot slots[pmRenderControl_MaxCallbacks];
    int32_t count;
};

// The name is only for the null device's log, which gets a line for the pair even when its
// functions are null.
struct pmLibraryHandlerPair
{
    const char* name;
    void (*lost)();
    void (*reset)();
};

// Rows are addressed by the pmLibraryHandler_ constants, so their order has to agree with those.
// It is also the order in which both the lost and the reset handlers run.
pmLibraryHandlerPair s_libraryHandlers[pmLibraryHandler_Count] = {
    {"dynamic vertex buffers", nullptr, nullptr}, {"shaders", nullptr, nullptr}, {"targets", nullptr, nullptr},
    {"textures", nullptr, nullptr},               {"queries", nullptr, nullptr}, {"render-target pool", nullptr, nullptr},
};
}  // namespace

// pmRenderControl_Create clears the whole object with memset, so members must stay plain data: a
// string or vector here would be broken before its first use.
struct pmRenderControl
{
    // Null before the device is made, and also when making it reported a lost device; BeginRender
    // then tries again.
    pmDevice* device;
    // Set on the control that made the device or was handed it. WindowOf gives a window to the
    // owner alone, and only the owner's reset runs the lost and reset callbacks.
    int32_t ownsDevice;
    // Either null or the address of the settings member below. Null means no mode is in force,
    // which ChangeDevice takes as a first creation and so applies the overrides.
    pmDeviceSettings* currentSettings;
    pmDeviceSettings settings;
    uint32_t backBufferWidth;  // description of back buffer 0
    uint32_t backBufferHeight;
    // Filled by Create3DEnvironment and zeroed with the device. Entry 1 decides between shader
    // model 3 and 2 in pmRenderControl_GetShaderModel.
    uint32_t capabilitySummary[8];
    // Set while ChangeDevice works, because its own window calls can raise size changes that would
    // otherwise start another device change inside the first.
    int32_t ignoreSizeChange;
    // The window's position saved on entering full screen, put back by FitWindow on the way out.
    int32_t windowedX;
    int32_t windowedY;
    // The back-buffer sizes in use when each mode was last left. They stay zero until then, and
    // SearchModeSettings reads zero as nothing remembered.
    uint32_t fullScreenWidthAtModeChange;
    uint32_t fullScreenHeightAtModeChange;
    uint32_t windowedWidthAtModeChange;
    uint32_t windowedHeightAtModeChange;
    char title[257];
    // These two flags keep the callbacks paired: the destroyed table runs only after the created
    // one, and the lost table only after a completed reset. A reset that fails halfway leaves the
    // second flag clear, so the lost callbacks are not run twice.
    int32_t deviceObjectsCreated;
    int32_t deviceObjectsReset;
    // Set at the end of a successful ChangeDevice. The size and monitor checks do nothing before
    // that.
    int32_t deviceCreated;
    int32_t initialised;
    int32_t deviceLost;
    int32_t active;
    int32_t minimised;
    int32_t maximised;
    int32_t hidden;
    int32_t followMonitorChanges;
    // Set while the user drags the window's edge or title. Plain size messages then leave the back
    // buffer alone, and the end of the drag makes one check for all of them.
    int32_t inSizeMove;
    pmCallbackTable created;
    pmCallbackTable reset;
    pmCallbackTable lost;
    pmCallbackTable destroyed;
    uint32_t beginCount;
    pmTargetRect defaultTarget;
    int32_t hasDefaultTarget;
    int32_t rendering;
    // pmRequest_ bits waiting for pmRenderControl_ProcessRequests. A bit set during rendering
    // stays until EndRender.
    uint32_t pendingRequests;
    int32_t lastSizeType;
    uint32_t lastSizeWidth;
    uint32_t lastSizeHeight;
    int32_t hasSizeMessage;
    // The back buffer of this control (its swap chain): framebuffer objects of the GL back ends.
    GLuint framebuffer;
    GLuint colourBuffer;
    GLuint depthBuffer;
    uint32_t framebufferWidth;
    uint32_t framebufferHeight;
    // Starts as the back end asked for and is overwritten with the device's own once one exists,
    // so a later rebuild of the device does not choose again.
    int32_t requestedBackEnd;
    int32_t closeRequested;
    pmRenderControlStats stats;
};

namespace
{
int32_t s_requestedBackEnd = pmBackEnd_Auto;
pmRenderControl* s_current = nullptr;
// The live controls. A pointer to a control is valid exactly while it is in this list, which is
// what IsLive asks.
std::vector<pmRenderControl*> s_controls;
// The size given to the latest create call, shared by all controls. It is the shape the default
// target is letterboxed to and the fallback when a window reports no size.
uint32_t s_requestedWidth = 1280;
uint32_t s_requestedHeight = 720;
bool s_toggleIgnoresResolution = false;
bool s_applicationActive = true;
// Shared by all controls and read when a control gets its first settings. Creating or destroying a
// control resets it.
pmDeviceOverrides s_overrides;
const char* const k_defaultTitle = "Prismel Direct3D9 Window";

// The create parameters carry an index into these tables. Zero entries mean no override: for
// adapter formats index 2 gives X8R8G8B8, while index 5 gives 0 and leaves the format to the
// settings search.
const uint32_t k_adapterFormatChoices[8] = {0, pmFormat_A2R10G10B10, pmFormat_X8R8G8B8, pmFormat_X1R5G5B5,
                                            pmFormat_R5G6B5, 0, 0, 0};
const uint32_t k_backBufferFormatChoices[8] = {0, pmFormat_X8R8G8B8, 0, pmFormat_A8R8G8B8, pmFormat_A1R5G5B5,
                                               pmFormat_X1R5G5B5, pmFormat_A2R10G10B10, pmFormat_R5G6B5};
const uint32_t k_depthFormatChoices[8] = {0, pmFormat_D32, pmFormat_D24S8, pmFormat_D24FS8, pmFormat_D16,
                                          pmFormat_D15S1, 0, 0};

// An index past the table counts as no choice, so a bad parameter falls back to the search instead
// of reading outside the array.
uint32_t Choice(const uint32_t (&table)[8], uint32_t index)
{
    return index < 8 ? table[index] : 0;
}

// Compares addresses and never follows the pointer, so it may be asked about a control that has
// already been deleted. That is its main use: after a device change, which can destroy the
// control.
bool IsLive(const pmRenderControl* control)
{
    for (const pmRenderControl* live : s_controls)
        if (live == control)
            return true;
    return false;
}

bool HasGL(const pmRenderControl* control)
{
    return control->device != nullptr && control->device->context != nullptr;
}

// Not the opposite of HasGL: a control without a device fails both tests.
bool IsNull(const pmRenderControl* control)
{
    return control->device != nullptr && control->device->backEnd == pmBackEnd_Null;
}

// A control sharing another's device gets null here, as the window belongs to the owner. Window
// placement, monitor following and cursor moves all rest on this test.
void* WindowOf(const pmRenderControl* control)
{
    return control->device != nullptr && control->ownsDevice ? pmGLContext_GetWindow(control->device->context)
                                                             : nullptr;
}

// ---------------------------------------------------------------------------
// Back buffers

void DestroyBackBuffer(pmRenderControl* control)
{
    if (!HasGL(control) || control->framebuffer == 0)
        return;
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, 0);
    pmGL.DeleteFramebuffers(1, &control->framebuffer);
    pmGL.DeleteRenderbuffers(1, &control->colourBuffer);
    pmGL.DeleteRenderbuffers(1, &control->depthBuffer);
    // The zeroed names make a second call do nothing and tell CreateEnvironment that no back
    // buffer is there.
    control->framebuffer = control->colourBuffer = control->depthBuffer = 0;
    control->framebufferWidth = control->framebufferHeight = 0;
}

// Without GL there is nothing to make and the call succeeds, so the null device goes through the
// same creation steps. With GL the old buffer goes first; after a failure the control has none at
// all. After success the new framebuffer is left bound.
bool CreateBackBuffer(pmRenderControl* control, uint32_t width, uint32_t height)
{
    if (!HasGL(control))
        return true;
    DestroyBackBuffer(control);
    pmGL.GenFramebuffers(1, &control->framebuffer);
    pmGL.GenRenderbuffers(1, &control->colourBuffer);
    pmGL.GenRenderbuffers(1, &control->depthBuffer);
    pmGL.BindRenderbuffer(PM_GL_RENDERBUFFER, control->colourBuffer);
    // The storage call works on the renderbuffer bound at that moment, so each bind has to come
    // directly before its own allocation.
    pmGL.RenderbufferStorage(PM_GL_RENDERBUFFER, PM_GL_RGBA8, GLsizei(width), GLsizei(height));
    pmGL.BindRenderbuffer(PM_GL_RENDERBUFFER, control->depthBuffer);
    pmGL.RenderbufferStorage(PM_GL_RENDERBUFFER, PM_GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, control->framebuffer);
    pmGL.FramebufferRenderbuffer(PM_GL_FRAMEBUFFER, PM_GL_COLOR_ATTACHMENT0, PM_GL_RENDERBUFFER, control->colourBuffer);
    pmGL.FramebufferRenderbuffer(PM_GL_FRAMEBUFFER, PM_GL_DEPTH_STENCIL_ATTACHMENT, PM_GL_RENDERBUFFER,
                                 control->depthBuffer);
    if (pmGL.CheckFramebufferStatus(PM_GL_FRAMEBUFFER) != PM_GL_FRAMEBUFFER_COMPLETE)
    {
        crLog_Error("pmRenderControl - the %ux%u back buffer is incomplete\n", width, height);
        DestroyBackBuffer(control);
        return false;
    }
    // Clip space as the engine's matrices expect it: y down the target, depth 0 to 1.
    pmGL.ClipControl(PM_GL_UPPER_LEFT, PM_GL_ZERO_TO_ONE);
    // The size is recorded only once the framebuffer is complete. BeginRender's viewport, the copy
    // in SwapBuffers and the bounds test in pmRenderControl_ReadPixels rely on it.
    control->framebufferWidth = width;
    control->framebufferHeight = height;
    return true;
}

// Shows the control's back buffer: the window's own framebuffer gets a copy (its top row
// is the back buffer's row 0), then the swap.
void SwapBuffers(pmRenderControl* control)
{
    if (!HasGL(control))
    {
        pmNullDevice_Record("Present");
        return;
    }
    pmGLContext* context = control->device->context;
    if (pmGLContext_HasWindow(context) && control->ownsDevice)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        pmGLContext_GetDrawableSize(context, &width, &height);
        pmGL.BindFramebuffer(PM_GL_READ_FRAMEBUFFER, control->framebuffer);
        pmGL.BindFramebuffer(PM_GL_DRAW_FRAMEBUFFER, 0);
        // The destination rows run from height down to 0, which turns the picture over: OpenGL
        // puts a window's row 0 at the bottom. With a height of 720, source row 0 lands at the top
        // edge, 720. If the window and the back buffer differ in size the copy is scaled with
        // nearest sampling.
        pmGL.BlitFramebuffer(0, 0, GLint(control->framebufferWidth), GLint(control->framebufferHeight), 0,
                             GLint(height), GLint(width), 0, PM_GL_COLOR_BUFFER_BIT, PM_GL_NEAREST);
        // The copy left the window's framebuffer bound for drawing; this puts the back buffer back
        // as the target of later draws.
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, control->framebuffer);
    }
    pmGLContext_Swap(context);
}

// Clears the new back buffer to black three times, presenting each.
int32_t CreateEnvironment(pmRenderControl* control)
{
    for (int i = 0; i < 3; ++i)
    {
        if (HasGL(control))
        {
            if (control->framebuffer == 0)
            {
                crLog_Error("CreateEnvironment() has failed calling IDirect3DDevice9_GetBackBuffer().\n");
                return pmResult_Fail;
            }
            pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, control->framebuffer);
            // glClear obeys the scissor rectangle and the colour mask, so both are opened first.
            // Otherwise state left by earlier drawing could keep part of the buffer from being
            // cleared.
            pmGL.Disable(PM_GL_SCISSOR_TEST);
            pmGL.ColorMaski(0, 1, 1, 1, 1);
            pmGL.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            pmGL.Clear(PM_GL_COLOR_BUFFER_BIT);
        }
        else
            pmNullDevice_Record("ColorFill 0x00000000");
        SwapBuffers(control);
    }
    return pmResult_Ok;
}

// ---------------------------------------------------------------------------
// Callback tables

int32_t AddSlot(pmCallbackTable* table, void* function, void* user)
{
    // Takes the first free slot, so a hole left by a removal is filled before the end grows: with
    // slots 0 to 2 used and 1 removed, the next callback gets 1. The index is returned, or
    // pmRenderControl_MaxCallbacks when the table is full.
    for (int32_t i = 0; i < pmRenderControl_MaxCallbacks; ++i)
        if (table->slots[i].function == nullptr)
        {
            table->slots[i] = pmCallbackSlot{function, user};
            ++table->count;
            return i;
        }
    return pmRenderControl_MaxCallbacks;
}

// Matches by function alone, whatever its user pointer, and removes the first match only; a
// function added twice has to be removed twice. Returns the freed index, or
// pmRenderControl_MaxCallbacks when nothing matched, which includes a null function.
int32_t RemoveSlot(pmCallbackTable* table, void* function)
{
    for (int32_t i = 0; i < pmRenderControl_MaxCallbacks; ++i)
        if (function != nullptr && table->slots[i].function == function)
        {
            table->slots[i] = pmCallbackSlot{nullptr, nullptr};
            --table->count;
            return i;
        }
    return pmRenderControl_MaxCallbacks;
}

// Writes at the count, which is right only for a table without holes. It serves the created and
// destroyed tables, and RemoveSlot is used on neither. A full table drops the callback without a
// word.
void AppendSlot(pmCallbackTable* table, void* function, void* user)
{
    if (table->count >= pmRenderControl_MaxCallbacks)
        return;
    table->slots[table->count++] = pmCallbackSlot{function, user};
}

// Hands the callbacks the control's back-buffer size, so RefreshBackBufferDescription has to run
// first. The table is read in place: a callback that adds or removes entries affects the rest of
// this walk.
void CallResetTable(pmRenderControl* control, const pmCallbackTable& table, const char* name)
{
    pmNullDevice_Record("%s table", name);
    int32_t called = 0;
    for (int32_t i = 0; i < pmRenderControl_MaxCallbacks && called < table.count; ++i)
        if (table.slots[i].function != nullptr)
        {
            ++called;
            reinterpret_cast<pmDeviceResetCallback>(table.slots[i].function)(control, control->backBufferWidth,
                                                                             control->backBufferHeight,
                                                                             table.slots[i].user);
        }
}

// The same walk as CallResetTable, but lost and destroyed callbacks receive only their user
// pointer.
void CallLostTable(const pmCallbackTable& table, const char* name)
{
    pmNullDevice_Record("%s table", name);
    int32_t called = 0;
    for (int32_t i = 0; i < pmRenderControl_MaxCallbacks && called < table.count; ++i)
        if (table.slots[i].function != nullptr)
        {
            ++called;
            reinterpret_cast<pmDeviceLostCallback>(table.slots[i].function)(table.slots[i].user);
        }
}

// The log line is written even for a row without a handler, so the null device's log shows the
// full sequence whatever has been registered.
void RunLostHandlers()
{
    for (const pmLibraryHandlerPair& handler : s_libraryHandlers)
    {
        pmNullDevice_Record("Lost handler %s", handler.name);
        if (handler.lost != nullptr)
            handler.lost();
    }
}

void RunResetHandlers()
{
    for (const pmLibraryHandlerPair& handler : s_libraryHandlers)
    {
        pmNullDevice_Record("Reset handler %s", handler.name);
        if (handler.reset != nullptr)
            handler.reset();
    }
}

// ---------------------------------------------------------------------------
// Devices

pmDevice* CreatePlatformDevice(pmRenderControl* control, int32_t* lost)
{
    *lost = 0;
    // Makes the device for the control's settings. A null result has two meanings, told apart by
    // *lost: 1 is a scripted loss that can be tried again later, 0 is a real failure.
    int32_t backEnd = control->requestedBackEnd;
    const pmDeviceSettings& settings = control->settings;
    const bool fullScreen = settings.windowed == 0;
    const bool hidden = s_overrides.hidden != 0;
    const int32_t swapInterval = pmRenderControl_GetSwapInterval(settings.presentationInterval);
    pmGLContext* context = nullptr;
    if (backEnd == pmBackEnd_Auto)
    {
        // The best device the machine offers: a window where a display exists, else a
        // headless context, else none.
        if (pmGLContext_DisplayExists() &&
            (context = pmGLContext_CreateWindow(settings.backBufferWidth, settings.backBufferHeight, fullScreen, hidden, swapInterval)))
            backEnd = pmBackEnd_Window;
        else if ((context = pmGLContext_CreateHeadless()))
            backEnd = pmBackEnd_Headless;
        else
        {
            crLog_Warning("pmRenderControl_Create - no GL context; drawing nothing\n");
            backEnd = pmBackEnd_Null;
        }
    }
    else if (backEnd == pmBackEnd_Headless)
        context = pmGLContext_CreateHeadless();
    else if (backEnd == pmBackEnd_Window)
        context = pmGLContext_CreateWindow(settings.backBufferWidth, settings.backBufferHeight, fullScreen, hidden, swapInterval);
    // Only the automatic choice falls back to something lesser. A back end asked for by name fails
    // when its context cannot be made.
    if (backEnd != pmBackEnd_Null && context == nullptr)
        return nullptr;
    if (backEnd == pmBackEnd_Null)
    {
        pmNullDevice_SetRecording(true);
        pmNullDeviceScript* script = pmNullDevice_GetScript();
        // A script can make the next few creations report a lost device. Each attempt uses up one,
        // so a count of 2 fails twice and the third attempt goes on.
        if (script->createLostCount > 0)
        {
            --script->createLostCount;
            pmNullDevice_Record("CreateDevice lost");
            *lost = 1;
            return nullptr;
        }
        pmNullDevice_Record("CreateDevice %ux%u windowed %u", settings.backBufferWidth, settings.backBufferHeight,
                            settings.windowed);
    }
    pmDevice* device = new pmDevice();
    if (device == nullptr)
    {
        pmGLContext_Destroy(context);
        return nullptr;
    }
    device->backEnd = backEnd;
    device->context = context;
    device->references = 1;
    if (context != nullptr)
        pmDirect3D_SetWindow(pmGLContext_GetWindow(context));
    return device;
}

// Drops one control's share of the device and tears it down with the last one. A control's
// framebuffer objects have to be deleted before this, because the context they belong to may go
// here.
void ReleaseDevice(pmDevice* device)
{
    if (device == nullptr || --device->references > 0)
        return;
    if (device->backEnd == pmBackEnd_Null)
    {
        // The log goes with the device: it lives in the pool that was current when it grew.
        pmNullDevice_SetRecording(false);
        pmNullDevice_ClearLog();
    }
    pmGLContext_Destroy(device->context);
    delete device;
}

// Copies the size in force from the settings. It must come before the reset callbacks and
// BuildDefaultTarget, which read the copies.
void RefreshBackBufferDescription(pmRenderControl* control)
{
    control->backBufferWidth = control->settings.backBufferWidth;
    control->backBufferHeight = control->settings.backBufferHeight;
}

// Fits the requested shape into the present back buffer. Once this has run, the flag makes each
// device change and reset work the rectangle out again.
void BuildDefaultTarget(pmRenderControl* control)
{
    control->defaultTarget = pmRenderControl_Letterbox(control->backBufferWidth, control->backBufferHeight,
                                                       s_requestedWidth, s_requestedHeight);
    control->hasDefaultTarget = 1;
}

// The size an automatic back buffer takes. A control with a window asks the window itself.
void ClientSize(const pmRenderControl* control, uint32_t* width, uint32_t* height)
{
    if (WindowOf(control) != nullptr)
    {
        pmGLContext_GetDrawableSize(control->device->context, width, height);
        return;
    }
    // Without a window, the last size message says what the client area is.
    *width = control->hasSizeMessage ? control->lastSizeWidth : control->backBufferWidth;
    *height = control->hasSizeMessage ? control->lastSizeHeight : control->backBufferHeight;
}

int32_t Create3DEnvironment(pmRenderControl* control)
{
    // The control is already in the list when this runs, so a size of 1 means it is alone and
    // makes the device. Any further control borrows the device from one that has it.
    if (s_controls.size() <= 1)
    {
        int32_t lost = 0;
        control->device = CreatePlatformDevice(control, &lost);
        if (control->device == nullptr)
        {
            // A loss is not an error here: the control exists without a device, and BeginRender
            // makes further attempts.
            if (lost)
            {
                control->deviceLost = 1;
                return pmResult_Ok;
            }
            pmLog_HResult(pmResult_CreatingDevice, __FILE__, __LINE__);
            crLog_Error("Failed creating device.\n");
            return pmResult_CreatingDevice;
        }
        control->ownsDevice = 1;
    }
    else
    {
        pmRenderControl* first = nullptr;
        for (pmRenderControl* candidate : s_controls)
            if (candidate != control && candidate->device != nullptr)
            {
                first = candidate;
                break;
            }
        if (first == nullptr)
        {
            crLog_Error("Failed creating an additional swap chain.\n");
            return pmResult_Fail;
        }
        // A control that was handed the device keeps owning it.
        control->device = first->device;
        // The matching release is in Cleanup3DEnvironment; each control holds exactly one
        // reference while its device pointer is set.
        ++control->device->references;
        pmNullDevice_Record("CreateAdditionalSwapChain %ux%u", control->settings.backBufferWidth,
                            control->settings.backBufferHeight);
    }
    // From here on the control is tied to the back end that was really made, so rebuilding after
    // an automatic choice gives the same kind again or fails.
    control->requestedBackEnd = control->device->backEnd;
    // A window brings SDL's displays: the adapters are listed again from them.
    if (control->ownsDevice && WindowOf(control) != nullptr)
        pmEnumeration_Get(control, true);
    if (!CreateBackBuffer(control, control->settings.backBufferWidth, control->settings.backBufferHeight))
    {
        crLog_Error("Failed getting the swap chain from the d3d device.\n");
        return pmResult_Fail;
    }
    if (CreateEnvironment(control) < 0)
        return pmResult_Fail;
    // This precedes the callbacks below, which are passed the back-buffer size.
    RefreshBackBufferDescription(control);
    // Shader model 3, separate alpha blending, 16x anisotropy: what OpenGL 4.5 core gives.
    // A null device can be scripted to offer shader model 2 only.
    const uint32_t model3 =
        control->device->backEnd == pmBackEnd_Null && pmNullDevice_GetScript()->shaderModel == 2 ? 0u : 1u;
    const uint32_t summary[8] = {model3, model3, 1, model3, HasGL(control) ? 16u : 4u, 1, 0, 0};
    std::memcpy(control->capabilitySummary, summary, sizeof(summary));
    CallResetTable(control, control->created, "Created");
    control->deviceObjectsCreated = 1;
    // The library's own resources come back between the created and the reset callbacks, so a
    // reset callback may already use shaders, textures and targets whose handlers are registered.
    RunResetHandlers();
    CallResetTable(control, control->reset, "Reset");
    control->deviceObjectsReset = 1;
    return pmResult_Ok;
}

// Undoes Create3DEnvironment. The lost and destroyed callbacks run first, while the device and
// back buffer still exist, then the buffer goes and last the share of the device. Without a device
// it returns at once and leaves currentSettings alone even when told to clear it, so ChangeDevice
// nulls that itself after a failure. Whether the control owns the device is not changed.
void Cleanup3DEnvironment(pmRenderControl* control, bool clearSettings)
{
    if (control->device == nullptr)
        return;
    if (control->deviceObjectsReset)
    {
        CallLostTable(control->lost, "Lost");
        control->deviceObjectsReset = 0;
        RunLostHandlers();
    }
    if (control->deviceObjectsCreated)
    {
        CallLostTable(control->destroyed, "Destroyed");
        control->deviceObjectsCreated = 0;
    }
    DestroyBackBuffer(control);
    // With one control left the count should be exactly 1. A higher one means another holder
    // remains, and the release below will then not delete the device.
    if (control->device->references > 1 && s_controls.size() <= 1)
        crLog_Error("Non-zero reference count on d3d device: reference count is %d\n", control->device->references - 1);
    ReleaseDevice(control->device);
    control->device = nullptr;
    if (clearSettings)
        control->currentSettings = nullptr;
    control->backBufferWidth = control->backBufferHeight = 0;
    std::memset(control->capabilitySummary, 0, sizeof(control->capabilitySummary));
    control->deviceCreated = 0;
}

// Runs on a control's first settings only. Where two forces are set together the later test wins:
// windowed over full screen, hardware over reference.
void ApplyOverrides(pmDeviceSettings* settings)
{
    const pmDeviceOverrides& o = s_overrides;
    if (o.adapterOrdinal != -1)
        settings->adapterOrdinal = uint32_t(o.adapterOrdinal);
    if (o.forceFullScreen)
        settings->windowed = 0;
    if (o.forceWindowed)
        settings->windowed = 1;
    if (o.forceReferenceDevice)
        settings->deviceType = 2;
    if (o.forceHardwareDevice)
        settings->deviceType = 1;
    if (o.adapterFormat != 0)
        settings->adapterFormat = o.adapterFormat;
    if (o.backBufferFormat != 0)
        settings->backBufferFormat = o.backBufferFormat;
    if (o.backBufferCount != 0)
        settings->backBufferCount = o.backBufferCount;
    if (o.depthFormat != 0)
        settings->depthStencilFormat = o.depthFormat;
    if (o.width != 0)
        settings->backBufferWidth = o.width;
    if (o.height != 0)
        settings->backBufferHeight = o.height;
    // Clears the conflicting bits before setting the chosen ones and keeps the rest. Flags of 0x50
    // become 0x40 when hardware is forced, and 0x20 when software is; 0x20 becomes 0x50 for pure
    // hardware.
    if (o.forcePureHardwareVertexProcessing)
        settings->behaviourFlags = (settings->behaviourFlags & ~0x20u) | 0x50u;
    else if (o.forceHardwareVertexProcessing)
        settings->behaviourFlags = (settings->behaviourFlags & ~0x30u) | 0x40u;
    else if (o.forceSoftwareVertexProcessing)
        settings->behaviourFlags = (settings->behaviourFlags & ~0x50u) | 0x20u;
}

// Zero means not set for most fields. The four set to -1 are those for which 0 is a real value,
// such as the first adapter or vsync off.
void ClearOverrides()
{
    std::memset(&s_overrides, 0, sizeof(s_overrides));
    s_overrides.adapterOrdinal = -1;
    s_overrides.vsync = -1;
    s_overrides.windowX = -1;
    s_overrides.windowY = -1;
}

// Window placement before a device change: leaving or entering full screen.
void WindowsBeforeChange(pmRenderControl* control, const pmDeviceSettings* old, bool hadOld)
{
    // Null on a first creation, when there is no device yet, and for a control that does not own
    // its device.
    pmGLContext* context = control->device != nullptr && control->ownsDevice ? control->device->context : nullptr;
    if (control->settings.windowed != 0)
    {
        if (hadOld && old->windowed == 0)
        {
            // The size of the mode being left is kept, so that a later switch back can ask for it
            // in SearchModeSettings.
            control->fullScreenWidthAtModeChange = old->backBufferWidth;
            control->fullScreenHeightAtModeChange = old->backBufferHeight;
            pmGLContext_SetFullScreen(context, false);
        }
    }
    else if (!hadOld || old->windowed != 0)
    {
        // The position has to be read before the switch below; afterwards it would be that of the
        // full-screen window.
        pmGLContext_GetWindowPosition(context, &control->windowedX, &control->windowedY);
        if (hadOld)
        {
            control->windowedWidthAtModeChange = old->backBufferWidth;
            control->windowedHeightAtModeChange = old->backBufferHeight;
        }
        pmGLContext_SetFullScreen(context, true);
    }
}

// Windowed window fitting after a device change: sized to the back buffer, kept inside the
// usable bounds of its display when asked to.
int32_t FitWindow(pmRenderControl* control, bool clip, bool fromFullScreen)
{
    // Controls without a window of their own have nothing to fit and succeed.
    pmGLContext* context = WindowOf(control) != nullptr ? control->device->context : nullptr;
    if (context == nullptr)
        return pmResult_Ok;
    if (fromFullScreen)
        pmGLContext_SetWindowPosition(context, control->windowedX, control->windowedY);
    uint32_t width = 0;
    uint32_t height = 0;
    pmGLContext_GetDrawableSize(context, &width, &height);
    if (width == control->settings.backBufferWidth && height == control->settings.backBufferHeight)
        return pmResult_Ok;
    pmGLContext_RestoreWindow(context);
    uint32_t wantWidth = control->settings.backBufferWidth;
    uint32_t wantHeight = control->settings.backBufferHeight;
    if (clip)
    {
        const pmEnumeration* enumeration = pmEnumeration_Get(control, false);
        for (const pmEnumAdapterInfo& adapter : enumeration != nullptr ? enumeration->adapters
                                                                       : std::vector<pmEnumAdapterInfo>())
            if (adapter.adapterOrdinal == control->settings.adapterOrdinal && adapter.workWidth > 0)
            {
                // Limits the size to the display's work area and centres the window only if it
                // would stick out. A 1920x1080 back buffer on a 1920x1040 work area at 0,0 asks
                // for 1920x1040; a window at y = 30 would end at 1070, past 1040, and is moved to
                // 0,0.
                wantWidth = std::min(wantWidth, uint32_t(adapter.workWidth));
                wantHeight = std::min(wantHeight, uint32_t(adapter.workHeight));
                int32_t x = 0;
                int32_t y = 0;
                pmGLContext_GetWindowPosition(context, &x, &y);
                if (x < adapter.workX || y < adapter.workY || x + int32_t(wantWidth) > adapter.workX + adapter.workWidth ||
                    y + int32_t(wantHeight) > adapter.workY + adapter.workHeight)
                    pmGLContext_SetWindowPosition(context, adapter.workX + (adapter.workWidth - int32_t(wantWidth)) / 2,
                                                  adapter.workY + (adapter.workHeight - int32_t(wantHeight)) / 2);
            }
    }
    pmGLContext_SetWindowSize(context, wantWidth, wantHeight);
    pmGLContext_GetDrawableSize(context, &width, &height);
    if (width != control->settings.backBufferWidth || height != control->settings.backBufferHeight)
    {
        // The window could not take the size: the device takes the window's.
        pmDeviceSettings fitted = control->settings;
        // A size of zero by zero makes ChangeDevice read the window's real size. It also makes
        // that call skip FitWindow, so the two do not call each other endlessly.
        fitted.backBufferWidth = 0;
        fitted.backBufferHeight = 0;
        control->ignoreSizeChange = 0;
        return pmRenderControl_ChangeDevice(control, &fitted, false, clip);
    }
    return pmResult_Ok;
}

// Makes the back buffer follow the window, in windowed mode only: in full screen the settings
// decide the size. The device change can destroy the control, so callers test IsLive afterwards.
void CheckForWindowSizeChange(pmRenderControl* control)
{
    if (control->ignoreSizeChange || !control->deviceCreated || control->currentSettings == nullptr ||
        control->settings.windowed == 0)
        return;
    uint32_t width = 0;
    uint32_t height = 0;
    ClientSize(control, &width, &height);
    if (width == control->backBufferWidth && height == control->backBufferHeight)
        return;
    pmDeviceSettings settings = control->settings;
    // Both zero tells ChangeDevice to take the client size, with no window fitting afterwards.
    settings.backBufferWidth = 0;
    settings.backBufferHeight = 0;
    pmRenderControl_ChangeDevice(control, &settings, false, false);
}

// Moves the device to the adapter of the display the window now stands on. Display indices and
// adapter ordinals are compared directly, so the two numberings have to agree.
void CheckForWindowChangingMonitors(pmRenderControl* control)
{
    if (!control->followMonitorChanges || control->ignoreSizeChange || !control->deviceCreated ||
        control->currentSettings == nullptr || control->settings.windowed == 0 || WindowOf(control) == nullptr)
        return;
    const uint32_t display = uint32_t(pmGLContext_GetDisplayIndex(control->device->context));
    if (display == control->settings.adapterOrdinal)
        return;
    const pmEnumeration* enumeration = pmEnumeration_Get(control, false);
    bool found = false;
    for (const pmEnumAdapterInfo& adapter : enumeration != nullptr ? enumeration->adapters
                                                                   : std::vector<pmEnumAdapterInfo>())
        found = found || adapter.adapterOrdinal == display;
    if (!found)
        return;
    pmDeviceSettings settings = control->settings;
    settings.adapterOrdinal = display;
    pmMatchOptions options;
    // Fills the options as one flat array. This holds only while adapterOrdinal is the first
    // member and the members are all 32 bits wide; a field of another size or one placed before it
    // would break the loop.
    uint32_t* fields = &options.adapterOrdinal;
    for (size_t i = 0; i < sizeof(options) / sizeof(uint32_t); ++i)
        fields[i] = pmMatch_Closest;
    options.adapterOrdinal = pmMatch_Preserve;
    if (pmEnumeration_FindValidDeviceSettings(control, &settings, &settings, &options) < 0)
        return;
    const int32_t result = pmRenderControl_ChangeDevice(control, &settings, false, false);
    // Turns the following off for the rest of the control's life, as only creation sets the flag.
    if (result == pmResult_Abort)
        control->followMonitorChanges = 0;
    else if (result < 0 && IsLive(control))
    {
        crLog_Error("Failure changing device when window changed monitors. Destroying render control.\n");
        pmRenderControl_Destroy(control);
    }
}

// A null window finds the control that owns the device when that device has no window, so messages
// can be sent to a headless or null device too. The ownership test is needed because sharing
// controls also report a null window.
pmRenderControl* FindByWindow(void* window)
{
    for (pmRenderControl* control : s_controls)
        if (WindowOf(control) == window && (window != nullptr || control->ownsDevice))
            return control;
    return nullptr;
}

// Lets the environment choose when the program did not. Naming the automatic choice there gives
// the same result as leaving it out, without the warning an unknown name gets. The test relies on
// real back ends having values above pmBackEnd_Auto.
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

// The texture dictionary and the device objects that live with the first control.
void StartTextureModules()
{
    // Runs before the device is made: Create3DEnvironment calls the reset handlers as soon as the
    // device is up, so they have to be registered by then.
    pmTextureDictionary_Startup();
    pmRenderControl_SetLibraryHandler(pmLibraryHandler_Targets, pmTarget_ReleaseAll, pmTarget_ResetAll);
    pmRenderControl_SetLibraryHandler(pmLibraryHandler_Textures, pmTexture_OnDeviceLost, pmTexture_OnDeviceReset);
    pmRenderControl_SetLibraryHandler(pmLibraryHandler_RenderTargetPool, pmRenderTargetPool_OnDeviceLost,
                                      pmRenderTargetPool_OnDeviceReset);
    pmRenderControl_SetLibraryHandler(pmLibraryHandler_Queries, pmQuery_OnDeviceLost, pmQuery_OnDeviceReset);
    pmRenderControl_SetLibraryHandler(pmLibraryHandler_DynamicVertexBuffers, pmDynamicVertexBuffer_ReleaseAll,
                                      pmDynamicVertexBuffer_RecreateAll);
}

// Takes down what StartTextureModules and the end of pmRenderControl_Create set up. Also used when
// the first creation failed.
void StopTextureModules()
{
    // The sampler objects go with the context; the next device makes its own.
    pmRenderState_ReleaseDeviceObjects();
    pmModelHandleDictionary_Destroy();
    pmVertexDeclDictionary_Destroy();
    pmRenderTargetPool_Destroy();
    // The texture defaults are started as the last step of a successful creation, so after a
    // failed one there may be nothing to shut down.
    if (pmTextureDefaults_GetStartupCount() > 0)
        pmTextureDefaults_ShutDown();
    pmTextureDictionary_Shutdown();
}

// Unlinks a control that failed to come up, makes the previous control current again and
// frees it.
void AbandonCreation(pmRenderControl* control, pmRenderControl* previous)
{
    Cleanup3DEnvironment(control, true);
    std::erase(s_controls, control);
    // The previous control is looked up in the list before it is used, as it may have gone in the
    // meantime. Failing that, the oldest control left becomes current.
    if (s_current == control)
        s_current = IsLive(previous) ? previous : (s_controls.empty() ? nullptr : s_controls.front());
    if (s_controls.empty())
    {
        pmEnumeration_Destroy();
        // Swapping with an empty vector gives the list's memory back, which clearing it would not
        // do.
        std::vector<pmRenderControl*>().swap(s_controls);
    }
    delete control;
}

// Chooses a control's first settings. The requested size and the overrides form a wish, the match
// options say how strictly each part of it counts, and the settings search turns both into
// something the enumerated adapters offer.
int32_t CreateDevice(pmRenderControl* control)
{
    pmEnumeration_Get(control, true);
    pmDeviceSettings input;
    std::memset(&input, 0, sizeof(input));
    input.windowed = 1;
    input.backBufferWidth = s_requestedWidth;
    input.backBufferHeight = s_requestedHeight;
    const pmDeviceOverrides& o = s_overrides;
    if (o.adapterFormat != 0)
        input.adapterFormat = o.adapterFormat;
    if (o.backBufferFormat != 0)
        input.backBufferFormat = o.backBufferFormat;
    if (o.backBufferCount != 0)
        input.backBufferCount = o.backBufferCount;
    if (o.depthFormat != 0)
        input.depthStencilFormat = o.depthFormat;
    if (o.width != 0)
        input.backBufferWidth = o.width;
    if (o.height != 0)
        input.backBufferHeight = o.height;
    if (o.adapterOrdinal != -1)
        input.adapterOrdinal = uint32_t(o.adapterOrdinal);
    if (o.forceFullScreen)
        input.windowed = 0;
    if (o.forceWindowed)
        input.windowed = 1;
    if (o.forceHardwareDevice)
        input.deviceType = 1;
    else if (o.forceReferenceDevice)
        input.deviceType = 2;
    if (o.forcePureHardwareVertexProcessing)
        input.behaviourFlags = 0x50;
    else if (o.forceHardwareVertexProcessing)
        input.behaviourFlags = 0x40;
    else if (o.forceSoftwareVertexProcessing)
        input.behaviourFlags = 0x20;
    // Any other value leaves the interval unset. Vsync 1 writes interval 0, which
    // pmRenderControl_GetSwapInterval turns into a swap on each refresh.
    if (o.vsync == 0)
        input.presentationInterval = pmPresentInterval_Immediate;
    else if (o.vsync == 1)
        input.presentationInterval = 0;

    pmMatchOptions match;
    std::memset(&match, 0, sizeof(match));
    // pmMatch_Preserve marks parts the result must keep, pmMatch_Closest ones it should come near,
    // and pmMatch_Ignore ones the search may pick freely. Parts with no override are mostly left
    // to the search.
    match.adapterOrdinal = pmMatch_Preserve;
    match.windowed = pmMatch_Preserve;
    match.deviceType = o.forceHardwareDevice || o.forceReferenceDevice ? pmMatch_Preserve : pmMatch_Ignore;
    match.vertexProcessing = input.behaviourFlags != 0 ? pmMatch_Preserve : pmMatch_Ignore;
    match.resolution = input.windowed != 0 || (input.backBufferWidth != 0 && input.backBufferHeight != 0)
                           ? pmMatch_Closest
                           : pmMatch_Ignore;
    // Full screen forced without a size leaves the resolution to the search, even though the wish
    // still carries the requested one.
    if (o.forceFullScreen && o.width == 0 && o.height == 0)
        match.resolution = pmMatch_Ignore;
    match.adapterFormat = o.adapterFormat != 0 ? pmMatch_Closest : pmMatch_Ignore;
    match.backBufferFormat = o.backBufferFormat != 0 ? pmMatch_Closest : pmMatch_Ignore;
    match.backBufferCount = o.backBufferCount != 0 ? pmMatch_Closest : pmMatch_Ignore;
    match.depthFormat = match.stencilFormat = o.depthFormat != 0 ? pmMatch_Closest : pmMatch_Ignore;
    match.presentInterval = o.vsync == 0 || o.vsync == 1 ? pmMatch_Preserve : pmMatch_Ignore;

    pmDeviceSettings settings;
    const int32_t found = pmEnumeration_FindValidDeviceSettings(control, &settings, &input, &match);
    if (found < 0)
    {
        crLog_Info("Failed to find valid device settings\n");
        return found;
    }
    // Clipping is on for the first device, so a window too large for the display is cut to its
    // work area.
    const int32_t result = pmRenderControl_ChangeDevice(control, &settings, false, true);
    return result < 0 ? result : pmResult_Ok;
}

// Finds settings for entering the given mode. The size comes from when that mode was last left,
// else from the search itself when toggling ignores the resolution, else from the requested size.
// After going from a 1280x720 window to full screen, the way back asks for 1280x720 again. A
// negative result means no match.
int32_t SearchModeSettings(pmRenderControl* control, pmDeviceSettings* settings, bool windowed)
{
    pmMatchOptions match;
    std::memset(&match, 0, sizeof(match));
    match.adapterOrdinal = match.deviceType = match.windowed = pmMatch_Preserve;
    match.vertexProcessing = match.backBufferFormat = match.backBufferCount = match.multiSample = match.swapEffect =
        match.depthFormat = match.stencilFormat = match.presentFlags = match.presentInterval = pmMatch_Closest;
    const uint32_t width = windowed ? control->windowedWidthAtModeChange : control->fullScreenWidthAtModeChange;
    const uint32_t height = windowed ? control->windowedHeightAtModeChange : control->fullScreenHeightAtModeChange;
    if (width != 0 && height != 0)
    {
        settings->backBufferWidth = width;
        settings->backBufferHeight = height;
        match.resolution = pmMatch_Closest;
    }
    else if (s_toggleIgnoresResolution)
        match.resolution = pmMatch_Ignore;
    else
    {
        settings->backBufferWidth = s_requestedWidth;
        settings->backBufferHeight = s_requestedHeight;
        match.resolution = pmMatch_Closest;
    }
    return pmEnumeration_FindValidDeviceSettings(control, settings, settings, &match);
}
}  // namespace

// ---------------------------------------------------------------------------

void pmRenderControl_SetBackEnd(int32_t backEnd)
{
    // Has effect on controls created later. One that joins an existing device takes that device's
    // back end instead.
    s_requestedBackEnd = backEnd;
}

int32_t pmRenderControl_GetRequestedBackEnd()
{
    return s_requestedBackEnd;
}

// Case does not matter, and two back ends have a second name. Null and unknown text give -1, which
// ResolveAuto turns into a warning.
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

// The largest rectangle of the requested shape that fits the back buffer, centred, with bars on
// the two sides left over. A zero height, or a zero in the requested size, returns the whole back
// buffer instead of dividing by it.
pmTargetRect pmRenderControl_Letterbox(uint32_t backWidth, uint32_t backHeight, uint32_t requestedWidth,
                                       uint32_t requestedHeight)
{
    const float W = float(backWidth);
    const float H = float(backHeight);
    const float w = float(requestedWidth);
    const float h = float(requestedHeight);
    pmTargetRect rect = {0, 0, backWidth, backHeight, 0.0f, 1.0f};
    if (backHeight == 0 || requestedHeight == 0 || requestedWidth == 0)
        return rect;
    if (W / H > w / h)
    {
        // The back buffer is wider than the shape, so the bars stand left and right. For 1280x720
        // in 2560x1080 the width is 1280 * 1.5 = 1920, and x is (2560 - 1920) / 2 = 320.
        const uint32_t a = uint32_t(std::floor(w * (H / h) + 0.5f));
        rect.x = (backWidth - a) >> 1;
        rect.width = a;
    }
    else
    {
        // The back buffer is taller than the shape, or equal to it, so the bars lie above and
        // below. For 1280x720 in 1920x1200 the height is 720 * 1.5 = 1080, and y is 60.
        const uint32_t b = uint32_t(std::floor(h * (W / w) + 0.5f));
        rect.y = (backHeight - b) >> 1;
        rect.height = b;
    }
    return rect;
}

// Returns a control that is listed, current and ready, or null with what it set up undone again.
// Sizes of 0 or above 16384 are refused before any shared state changes.
pmRenderControl* pmRenderControl_Create(const pmRenderControlParams* params)
{
    if (params == nullptr || params->width == 0 || params->height == 0 || params->width > 16384 ||
        params->height > 16384)
    {
        crLog_Error("pmRenderControl_Create - bad back-buffer size %ux%u\n", params ? params->width : 0,
                    params ? params->height : 0);
        return nullptr;
    }
    s_requestedWidth = params->width;
    s_requestedHeight = params->height;
    // Overrides left from an earlier control are dropped here, and this control's parameters are
    // written in further down.
    ClearOverrides();

    pmRenderControl* control = new pmRenderControl();
    if (control == nullptr)
        return nullptr;
    std::memset(control, 0, sizeof(*control));
    // Remembered so that a failed creation can make the earlier control current again.
    pmRenderControl* previous = s_current;
    pmRenderControl_SetCurrent(control);
    s_controls.push_back(control);

    control->followMonitorChanges = 1;
    control->active = 1;
    s_overrides.adapterFormat = Choice(k_adapterFormatChoices, params->adapterFormat);
    s_overrides.backBufferFormat = Choice(k_backBufferFormatChoices, params->backBufferFormat);
    s_overrides.depthFormat = Choice(k_depthFormatChoices, params->depthFormat);
    s_overrides.backBufferCount = params->backBufferCount;
    s_overrides.width = params->width;
    s_overrides.height = params->height;
    s_overrides.hidden = params->hidden;
    if (params->fullScreen == 1)
    {
        s_overrides.forceFullScreen = 1;
        s_overrides.forceWindowed = 0;
    }
    // A back end set by the program wins over the environment variable, which is asked only for an
    // automatic choice.
    control->requestedBackEnd = s_requestedBackEnd == pmBackEnd_Auto ? ResolveAuto() : s_requestedBackEnd;
    crCStr_Copy(control->title, k_defaultTitle, sizeof(control->title));

    if (pmDirect3D_GetInterface() == nullptr)
    {
        crLog_Error("pmRenderControl_Create(): IDirect3D9 was not correctly created.\n");
        AbandonCreation(control, previous);
        return nullptr;
    }
    control->initialised = 1;
    if (params->window != nullptr)
        crLog_Warning("pmRenderControl_Create - a caller's window is not supported; the library makes its own\n");
    // The control is already in the list, so a size of 1 means it is the first. The first one also
    // brings up the modules that all controls share.
    const bool first = s_controls.size() == 1;
    if (first)
        StartTextureModules();
    // Both tests are needed: the device change can report failure, and it can also have destroyed
    // the control while fitting the window.
    if (CreateDevice(control) < 0 || !IsLive(control))
    {
        if (first && s_controls.size() <= 1)
            StopTextureModules();
        crLog_Error("pmRenderControl_Create(): Failed to create d3d9 device.\n");
        if (IsLive(control))
            AbandonCreation(control, previous);
        else if (!IsLive(s_current))
            s_current = IsLive(previous) ? previous : nullptr;
        return nullptr;
    }
    BuildDefaultTarget(control);
    if (first)
    {
        // These follow the device and are made once, with the first control. StopTextureModules
        // destroys them with the last.
        pmVertexDeclDictionary_Create();
        pmModelHandleDictionary_Create();
        pmRenderTargetPool_Create();
        pmTextureDefaults_Startup();
    }
    return control;
}

// Null and controls no longer listed are ignored, so destroying the same pointer twice does
// nothing the second time.
void pmRenderControl_Destroy(pmRenderControl* control)
{
    if (control == nullptr || !IsLive(control))
        return;
    const bool last = s_controls.size() == 1;
    crLog_Info("deleting enumeration object\n");
    if (last)
        pmEnumeration_Destroy();
    control->currentSettings = nullptr;
    control->hasDefaultTarget = 0;
    // Comes before the device cleanup below, so the modules let go of their objects while the GL
    // context is still there.
    if (last)
        StopTextureModules();
    if (control->device != nullptr)
    {
        // An owner that is not the last control hands the device on before it goes.
        if (control->ownsDevice && !last)
        {
            pmRenderControl* other = nullptr;
            for (pmRenderControl* candidate : s_controls)
                if (candidate != control)
                {
                    other = candidate;
                    break;
                }
            if (other == nullptr)
                crLog_Error("Failed finding another render control to give the device to!\n");
            else
            {
                // The device moves whole: the other control takes it over as its owner.
                control->ownsDevice = 0;
                pmDeviceSettings settings = other->settings;
                other->ownsDevice = 1;
                // The forced rebuild lets the new owner go through its lost and reset steps. With
                // two controls the count goes from 2 to 1 as the other lets go, back to 2 as it
                // borrows the device again, and to 1 in the cleanup below. This control must
                // therefore stay listed and keep its device until the call is over.
                if (pmRenderControl_ChangeDevice(other, &settings, true, false) < 0)
                    crLog_Error("pmRenderControl_Destroy() failed resetting the device after transferring ownership.\n");
            }
        }
        Cleanup3DEnvironment(control, true);
    }
    ClearOverrides();
    std::erase(s_controls, control);
    if (s_current == control)
        s_current = s_controls.empty() ? nullptr : s_controls.front();
    if (s_controls.empty())
        std::vector<pmRenderControl*>().swap(s_controls);
    else
        crLog_Info("erasing render control from active list\n");
    delete control;
}

pmRenderControl* pmRenderControl_GetCurrent()
{
    return s_current;
}

// The current control is the one the calls without a control argument work on. It cannot be unset
// with null, nor changed between BeginRender and EndRender, which both use it and must see the
// same one.
void pmRenderControl_SetCurrent(pmRenderControl* control)
{
    if (control == nullptr)
    {
        crLog_Error("pmRenderControl_SetCurrent() called with a NULL render control. Aborting function.\n");
        return;
    }
    if (s_current != nullptr && s_current->rendering)
    {
        crLog_Error("pmRenderControl_SetCurrent() called when the current render control is rendering (i.e., in "
                    "between calls to pmRenderControl_BeginRender() and pmRenderControl_EndRender() ). Aborting "
                    "function.\n");
        return;
    }
    s_current = control;
}

int32_t pmRenderControl_GetControlCount()
{
    return int32_t(s_controls.size());
}

// Before a device exists this is the back end asked for, which may still be the automatic choice.
int32_t pmRenderControl_GetBackEnd(const pmRenderControl* control)
{
    if (control == nullptr)
        return -1;
    return control->device != nullptr ? control->device->backEnd : control->requestedBackEnd;
}

bool pmRenderControl_OwnsDevice(const pmRenderControl* control)
{
    return control != nullptr && control->ownsDevice != 0;
}

bool pmRenderControl_HasDevice(const pmRenderControl* control)
{
    return control != nullptr && control->device != nullptr;
}

bool pmRenderControl_IsDeviceLost(const pmRenderControl* control)
{
    return control != nullptr && control->deviceLost != 0;
}

// Points into the control itself: the contents change with each device change, and the pointer
// ends with the control. Null means no mode is in force.
const pmDeviceSettings* pmRenderControl_GetSettings(const pmRenderControl* control)
{
    return control != nullptr ? control->currentSettings : nullptr;
}

// The live record, not a copy. Values are used when a control gets its first settings; creating or
// destroying a control wipes what was written before.
pmDeviceOverrides* pmRenderControl_GetOverrides()
{
    return &s_overrides;
}

// The one way to new settings: stores them, moves the window's mode, resets or rebuilds the
// device, then fits and shows the window. Pass a copy, never the control's own settings:
// newSettings is read again near the end, after control->settings may have been altered. On a
// negative result the control may be gone, so test IsLive before using it.
int32_t pmRenderControl_ChangeDevice(pmRenderControl* control, const pmDeviceSettings* newSettings, bool forceRecreate,
                                     bool clip)
{
    if (control->rendering)
        crLog_Error("Notify a Prismel programmer! pmRenderControl ChangeDevice called between "
                    "pmRenderControl_BeginRender and pmRenderControl_EndRender!\n");
    const bool hadOld = control->currentSettings != nullptr;
    const pmDeviceSettings old = control->settings;
    if (pmDirect3D_GetInterface() == nullptr)
        return pmResult_False;
    control->settings = *newSettings;
    control->currentSettings = &control->settings;
    // Between two full-screen modes the device type stays, so a differing type in the new settings
    // does not force a rebuild.
    if (hadOld && old.windowed == 0 && control->settings.windowed == 0)
        control->settings.deviceType = old.deviceType;
    control->ignoreSizeChange = 1;
    // Overrides shape the first mode only; later changes are taken as asked, or the user could
    // never leave a forced one.
    if (!hadOld)
        ApplyOverrides(&control->settings);
    if (control->settings.backBufferWidth == 0 && control->settings.backBufferHeight == 0)
    {
        // The device takes the window's client size.
        uint32_t width = 0;
        uint32_t height = 0;
        ClientSize(control, &width, &height);
        // A window with no area, such as a minimised one, can report zero. The requested size then
        // stands in, so no empty back buffer is made.
        control->settings.backBufferWidth = width != 0 ? width : s_requestedWidth;
        control->settings.backBufferHeight = height != 0 ? height : s_requestedHeight;
    }
    WindowsBeforeChange(control, &old, hadOld);

    // Only another adapter, device type or behaviour flags need a new device, besides a forced or
    // first creation. A change of size, format or window mode is handled by the cheaper reset.
    const bool recreate = forceRecreate || control->device == nullptr || !hadOld ||
                          old.adapterOrdinal != control->settings.adapterOrdinal ||
                          old.deviceType != control->settings.deviceType ||
                          old.behaviourFlags != control->settings.behaviourFlags;
    if (recreate)
    {
        // The settings stay marked as current, because they already hold the new mode that is
        // about to be built.
        if (hadOld)
            Cleanup3DEnvironment(control, false);
        const int32_t result = Create3DEnvironment(control);
        if (result < 0)
        {
            crLog_Error("Failed creating environment. Aborting.\n");
            Cleanup3DEnvironment(control, true);
            control->currentSettings = nullptr;
            control->ignoreSizeChange = 0;
            return result;
        }
    }
    else
    {
        const int32_t result = pmRenderControl_ResetDevice(control);
        // A device still lost is no failure: the mark makes BeginRender go on trying, and this
        // change completes.
        if (result == pmResult_DeviceLost)
            control->deviceLost = 1;
        else if (result == pmResult_ResettingDeviceObjects || result == pmResult_MediaNotFound)
        {
            crLog_Error("Failed resetting the device environment.\n");
            pmRenderControl_Destroy(control);
            return result;
        }
        else if (result < 0)
        {
            // Back to the previous settings on a new device.
            control->settings = old;
            // Forcing takes the rebuild branch rather than a second reset. Success from here means
            // that the old mode is running again, not that the new one was reached.
            pmDeviceSettings previous = old;
            if (pmRenderControl_ChangeDevice(control, &previous, true, clip) >= 0)
                return pmResult_Ok;
            if (IsLive(control))
                pmRenderControl_Destroy(control);
            return pmResult_CreatingDevice;
        }
    }
    const bool fromFullScreen = hadOld && old.windowed == 0 && control->settings.windowed != 0;
    // Tests what the caller asked for, not the filled-in size. A request for the window's own size
    // has nothing to fit, and this is what ends the recursion from FitWindow.
    if (control->settings.windowed != 0 && newSettings->backBufferWidth != 0 && newSettings->backBufferHeight != 0)
    {
        const int32_t fitted = FitWindow(control, clip, fromFullScreen);
        if (fitted < 0)
        {
            if (IsLive(control))
            {
                Cleanup3DEnvironment(control, true);
                control->ignoreSizeChange = 0;
            }
            return fitted;
        }
    }
    // The window appears only now, when its size and position are settled, and stays away if it
    // was asked to be hidden.
    if (WindowOf(control) != nullptr && !pmGLContext_IsShown(control->device->context) && !s_overrides.hidden)
        pmGLContext_ShowWindow(control->device->context, true);
    control->ignoreSizeChange = 0;
    control->deviceCreated = 1;
    if (control->hasDefaultTarget)
        BuildDefaultTarget(control);
    return pmResult_Ok;
}

// Puts the current settings into force on the existing device. The owner wraps this in the full
// sequence: lost callbacks, lost handlers, new back buffer, reset handlers, reset callbacks. A
// sharing control just replaces its own back buffer, as the device's resources are not touched.
int32_t pmRenderControl_ResetDevice(pmRenderControl* control)
{
    if (control->ownsDevice)
    {
        if (control->deviceObjectsReset)
        {
            CallLostTable(control->lost, "Lost");
            RunLostHandlers();
            // Cleared as soon as the lost side has run. If the reset then fails, the cleanup that
            // follows will not run the lost callbacks again.
            control->deviceObjectsReset = 0;
        }
        if (IsNull(control))
        {
            pmNullDeviceScript* script = pmNullDevice_GetScript();
            if (script->resetFailures > 0)
            {
                --script->resetFailures;
                pmNullDevice_Record("Reset failed");
                return pmLog_HResult(pmResult_ResettingDevice, __FILE__, __LINE__);
            }
            pmNullDevice_Record("Reset %ux%u windowed %u", control->settings.backBufferWidth,
                                control->settings.backBufferHeight, control->settings.windowed);
        }
        if (!CreateBackBuffer(control, control->settings.backBufferWidth, control->settings.backBufferHeight))
            return pmResult_ResettingDevice;
        // Has to come before the callbacks, which receive this size.
        RefreshBackBufferDescription(control);
        RunResetHandlers();
        CallResetTable(control, control->reset, "Reset");
    }
    else
    {
        pmNullDevice_Record("CreateAdditionalSwapChain %ux%u", control->settings.backBufferWidth,
                            control->settings.backBufferHeight);
        if (!CreateBackBuffer(control, control->settings.backBufferWidth, control->settings.backBufferHeight))
        {
            crLog_Error("Failed creating new swap chain.\n");
            return pmResult_Fail;
        }
        RefreshBackBufferDescription(control);
    }
    if (CreateEnvironment(control) < 0)
        return pmResult_Fail;
    if (control->hasDefaultTarget)
        BuildDefaultTarget(control);
    control->deviceObjectsReset = 1;
    return pmResult_Ok;
}

// Switches between window and full screen, or with keepWindowed set searches and applies the
// present mode again. Refused with pmResult_Abort while more than one control exists. On other
// failures the control may have been destroyed.
int32_t pmRenderControl_ToggleFullScreen(pmRenderControl* control, int32_t keepWindowed)
{
    if (s_controls.size() > 1)
        return pmResult_Abort;
    if (control->currentSettings == nullptr)
        return pmResult_Fail;
    // A surfaceless context has no window to fill the screen with: it stays as it is.
    if (keepWindowed == 0 && pmRenderControl_GetBackEnd(control) == pmBackEnd_Headless)
        return pmResult_Ok;
    pmDeviceSettings settings = control->settings;
    if (keepWindowed == 0)
        settings.windowed = settings.windowed != 0 ? 0 : 1;
    int32_t result = SearchModeSettings(control, &settings, settings.windowed != 0);
    if (result < 0)
        return result;
    result = pmRenderControl_ChangeDevice(control, &settings, false, false);
    if (result >= 0 || result == pmResult_Abort || !IsLive(control))
        return result;
    // Back to the mode that was left; when that fails too the control goes.
    settings = control->settings;
    settings.windowed = settings.windowed != 0 ? 0 : 1;
    if (SearchModeSettings(control, &settings, settings.windowed != 0) < 0 ||
        pmRenderControl_ChangeDevice(control, &settings, false, false) < 0)
    {
        if (IsLive(control))
            pmRenderControl_Destroy(control);
    }
    // The first failure is reported even if the way back worked, so a negative result alone does
    // not mean the control is gone.
    return result;
}

// Without a control or device the answer is 3. Only a null device scripted for the lower model
// gives 2.
int32_t pmRenderControl_GetShaderModel()
{
    const pmRenderControl* control = pmRenderControl_GetCurrent();
    if (control == nullptr || control->device == nullptr)
        return 3;
    return control->capabilitySummary[1] != 0 ? 3 : 2;
}

// Opens a frame on the current control. Returns 1 when the caller should draw and 0 when not: no
// control, a device still lost or just remade from nothing, a failed recovery, or a hidden window.
// The profile frame opens first, so it exists even on the early returns.
int32_t pmRenderControl_BeginRender()
{
    pmProfile_FrameBegin();
    pmRenderControl* control = s_current;
    if (control == nullptr)
        return 0;
    if (control->device == nullptr)
    {
        if (control->deviceLost && control->currentSettings != nullptr)
        {
            pmDeviceSettings settings = control->settings;
            // Without current settings ChangeDevice sees a first creation and applies the
            // overrides again. If the device is still lost it returns success with no device, and
            // the next frame tries again.
            control->currentSettings = nullptr;
            if (pmRenderControl_ChangeDevice(control, &settings, false, true) >= 0 && control->device != nullptr)
            {
                control->deviceLost = 0;
                BuildDefaultTarget(control);
            }
        }
        return 0;
    }
    if (control->deviceLost)
    {
        pmNullDeviceScript* script = pmNullDevice_GetScript();
        // Scripted loss: each frame uses up one count and draws nothing, until the device reports
        // that it can be reset.
        if (IsNull(control) && script->lostFrames > 0)
        {
            --script->lostFrames;
            pmNullDevice_Record("TestCooperativeLevel lost");
            return 0;
        }
        pmNullDevice_Record("TestCooperativeLevel not reset");
        const uint32_t desktop = IsNull(control) && script->desktopFormat != 0 ? script->desktopFormat
                                                                              : control->settings.adapterFormat;
        if (control->settings.windowed != 0 && desktop != control->settings.adapterFormat)
        {
            // The desktop changed format meanwhile: the device follows it.
            pmDeviceSettings settings = control->settings;
            settings.adapterFormat = desktop;
            pmMatchOptions match;
            uint32_t* fields = &match.adapterOrdinal;
            for (size_t i = 0; i < sizeof(match) / sizeof(uint32_t); ++i)
                fields[i] = pmMatch_Closest;
            // Adapter, device type, mode and the new desktop format are fixed; the rest may move
            // to the nearest thing that works with them.
            match.adapterOrdinal = match.deviceType = match.windowed = match.adapterFormat = pmMatch_Preserve;
            pmEnumeration_Get(control, true);
            if (pmEnumeration_FindValidDeviceSettings(control, &settings, &settings, &match) < 0)
            {
                crLog_Info("could not find a compatible device\n");
                pmRenderControl_Destroy(control);
                return 0;
            }
            if (pmRenderControl_ChangeDevice(control, &settings, false, false) < 0)
            {
                // The last resort when the device does not take the new format is the other window
                // mode. If that fails too, the control is given up.
                if (!IsLive(control) || pmRenderControl_ToggleFullScreen(control, 0) < 0)
                {
                    if (IsLive(control))
                        pmRenderControl_Destroy(control);
                    return 0;
                }
            }
            if (!IsLive(control))
                return 0;
        }
        else
        {
            const int32_t result = pmRenderControl_ResetDevice(control);
            if (result == pmResult_ResettingDeviceObjects || result == pmResult_MediaNotFound)
            {
                crLog_Info("unable to recover from lost device\n");
                pmRenderControl_Destroy(control);
                return 0;
            }
            if (result == pmResult_DeviceLost)
                return 0;
            // Other reset failures get one forced rebuild with the same settings before the
            // control is destroyed.
            if (result < 0)
            {
                pmDeviceSettings settings = control->settings;
                if (pmRenderControl_ChangeDevice(control, &settings, true, false) < 0)
                {
                    if (IsLive(control))
                        pmRenderControl_Destroy(control);
                    return 0;
                }
            }
        }
        control->deviceLost = 0;
    }
    if (HasGL(control))
    {
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, control->framebuffer);
        pmProfile_BindTarget(control->framebuffer, control->framebufferWidth, control->framebufferHeight, true, true);
        pmGL.Viewport(0, 0, GLsizei(control->framebufferWidth), GLsizei(control->framebufferHeight));
    }
    else
        pmNullDevice_Record("BeginScene");
    // Calls through pmGL in this code change bindings, the scissor test and the colour mask
    // directly, without informing the state, shader and texture modules. What those modules
    // remember is therefore put back at the start of each rendered frame.
    pmRenderState_ForgetPredefined();
    pmRenderState_ApplyDefaults();
    pmMatrixStack_BeginFrame();
    pmViewportStack_ResetCounters();
    pmTransform_Reset();
    pmShaderW32DX9_ResetFlushState();
    pmVertexDecl_ForgetBinding();
    pmTexture_ForgetUnitBindings();
    ++control->beginCount;
    ++control->stats.beginRenders;
    // From here SetCurrent refuses a change and window requests are held back.
    control->rendering = 1;
    // A hidden control answers 0 although rendering has begun, so EndRender is still needed to
    // clear the flag. The earlier returns of 0 leave it clear.
    return pmRenderControl_IsHidden() ? 0 : 1;
}

void pmRenderControl_EndRender()
{
    pmRenderControl* control = s_current;
    if (control != nullptr)
    {
        if (control->device != nullptr && !HasGL(control))
            pmNullDevice_Record("EndScene");
        ++control->stats.endRenders;
        control->rendering = 0;
        // The flag must be cleared first, because requests are not processed while it is set.
        // Those that arrived during the frame run now and can destroy the control, so it is not
        // touched afterwards.
        pmRenderControl_ProcessRequests(control);
    }
    pmProfile_FrameEnd();
}

void pmRenderControl_Present()
{
    pmRenderControl* control = s_current;
    if (control != nullptr)
    {
        ++control->stats.presents;
        if (control->device != nullptr)
        {
            SwapBuffers(control);
            pmNullDeviceScript* script = pmNullDevice_GetScript();
            // A script can lose the device at a present. The next BeginRender sees the mark and
            // starts the recovery.
            if (IsNull(control) && script->presentLost != 0)
            {
                script->presentLost = 0;
                control->deviceLost = 1;
            }
        }
    }
    pmProfile_FramePresented();
}

bool pmRenderControl_IsRendering()
{
    return s_current != nullptr && s_current->rendering != 0;
}

// Counts the frames that really began on this control; those given up for a lost device are left
// out.
uint32_t pmRenderControl_GetBeginCount()
{
    if (s_current == nullptr)
    {
        crLog_Error("pmRenderControl_GetBeginCount() has been called before a render control has been created. "
                    "Returning 0.\n");
        return 0;
    }
    return s_current->beginCount;
}

uint32_t pmRenderControl_GetBackBufferWidth()
{
    return s_current != nullptr ? s_current->backBufferWidth : 0;
}

uint32_t pmRenderControl_GetBackBufferHeight()
{
    return s_current != nullptr ? s_current->backBufferHeight : 0;
}

uint32_t pmRenderControl_GetRequestedWidth()
{
    return s_requestedWidth;
}

uint32_t pmRenderControl_GetRequestedHeight()
{
    return s_requestedHeight;
}

// Without a control or a default target the rectangle is empty, so the viewport sizes below read
// as 0.
pmTargetRect pmRenderControl_GetDefaultTargetRect()
{
    if (s_current == nullptr || !s_current->hasDefaultTarget)
        return pmTargetRect{0, 0, 0, 0, 0.0f, 1.0f};
    return s_current->defaultTarget;
}

uint32_t pmRenderControl_GetViewportWidth()
{
    return pmRenderControl_GetDefaultTargetRect().width;
}

uint32_t pmRenderControl_GetViewportHeight()
{
    return pmRenderControl_GetDefaultTargetRect().height;
}

// The viewport's width cut to at most 16:9 of its height. A 2560x1080 viewport gives 1920, while
// 1280x960 is narrower than that and keeps 1280. An empty viewport gives 0.
int32_t pmRenderControl_GetWidescreenWidth()
{
    float w = float(pmRenderControl_GetViewportWidth());
    const float h = float(pmRenderControl_GetViewportHeight());
    if (h > 0.0f && w / h > 1.7777778f)
        w = h * 1.7777778f;
    return int32_t(w + 0.5f);
}

// The counterpart for tall viewports: the height is cut to 9/16 of the width. 1920x1200 gives
// 1080, and 2560x1080 keeps its height.
int32_t pmRenderControl_GetWidescreenHeight()
{
    const float w = float(pmRenderControl_GetViewportWidth());
    float h = float(pmRenderControl_GetViewportHeight());
    if (h > 0.0f && w / h < 1.7777778f)
        h = w / 1.7777778f;
    return int32_t(h + 0.5f);
}

// Registers on the current control only. Returns the slot index, or pmRenderControl_MaxCallbacks
// when there is no control or no free slot. The callback is not run now, even if the device is
// already up.
int32_t pmRenderControl_AddDeviceResetCallback(pmDeviceResetCallback function, void* user)
{
    return s_current != nullptr ? AddSlot(&s_current->reset, reinterpret_cast<void*>(function), user)
                                : int32_t(pmRenderControl_MaxCallbacks);
}

int32_t pmRenderControl_AddDeviceLostCallback(pmDeviceLostCallback function, void* user)
{
    return s_current != nullptr ? AddSlot(&s_current->lost, reinterpret_cast<void*>(function), user)
                                : int32_t(pmRenderControl_MaxCallbacks);
}

int32_t pmRenderControl_RemoveDeviceResetCallback(pmDeviceResetCallback function)
{
    return s_current != nullptr ? RemoveSlot(&s_current->reset, reinterpret_cast<void*>(function))
                                : int32_t(pmRenderControl_MaxCallbacks);
}

int32_t pmRenderControl_RemoveDeviceLostCallback(pmDeviceLostCallback function)
{
    return s_current != nullptr ? RemoveSlot(&s_current->lost, reinterpret_cast<void*>(function))
                                : int32_t(pmRenderControl_MaxCallbacks);
}

// Unlike the reset and lost callbacks these report no slot and have no call to remove a single
// one; ClearCallbacks drops them with the rest.
void pmRenderControl_AddDeviceCreatedCallback(pmDeviceResetCallback function, void* user)
{
    if (s_current != nullptr)
        AppendSlot(&s_current->created, reinterpret_cast<void*>(function), user);
}

void pmRenderControl_AddDeviceDestroyedCallback(pmDeviceLostCallback function, void* user)
{
    if (s_current != nullptr)
        AppendSlot(&s_current->destroyed, reinterpret_cast<void*>(function), user);
}

// Forgets all four tables without running anything: zeroing gives both null functions and a count
// of 0, which the walkers need to agree.
void pmRenderControl_ClearCallbacks()
{
    if (s_current == nullptr)
        return;
    std::memset(&s_current->created, 0, sizeof(s_current->created));
    std::memset(&s_current->reset, 0, sizeof(s_current->reset));
    std::memset(&s_current->lost, 0, sizeof(s_current->lost));
    std::memset(&s_current->destroyed, 0, sizeof(s_current->destroyed));
}

// The handlers are shared by all controls and outlive them. Either function may be null, which
// skips that step. An unknown row is ignored.
void pmRenderControl_SetLibraryHandler(int32_t which, void (*lost)(), void (*reset)())
{
    if (which < 0 || which >= pmLibraryHandler_Count)
        return;
    s_libraryHandlers[which].lost = lost;
    s_libraryHandlers[which].reset = reset;
}

namespace
{
// Sets one force flag of the overrides and clears its alternatives.
void Force(uint32_t* flag, std::initializer_list<uint32_t*> alternatives)
{
    *flag = 1;
    // Keeps a group of forces exclusive: forcing a window after full screen leaves only the window
    // flag set.
    for (uint32_t* alternative : alternatives)
        *alternative = 0;
}
}  // namespace

void pmRenderControl_ForceWindowed()
{
    Force(&s_overrides.forceWindowed, {&s_overrides.forceFullScreen});
}

void pmRenderControl_ForceFullScreen()
{
    Force(&s_overrides.forceFullScreen, {&s_overrides.forceWindowed});
}

void pmRenderControl_ForceHardwareDevice()
{
    Force(&s_overrides.forceHardwareDevice, {&s_overrides.forceReferenceDevice});
}

void pmRenderControl_ForceReferenceDevice()
{
    Force(&s_overrides.forceReferenceDevice, {&s_overrides.forceHardwareDevice});
}

void pmRenderControl_ForcePureHardwareVertexProcessing()
{
    Force(&s_overrides.forcePureHardwareVertexProcessing,
          {&s_overrides.forceHardwareVertexProcessing, &s_overrides.forceSoftwareVertexProcessing});
}

void pmRenderControl_ForceHardwareVertexProcessing()
{
    Force(&s_overrides.forceHardwareVertexProcessing,
          {&s_overrides.forcePureHardwareVertexProcessing, &s_overrides.forceSoftwareVertexProcessing});
}

void pmRenderControl_ForceSoftwareVertexProcessing()
{
    Force(&s_overrides.forceSoftwareVertexProcessing,
          {&s_overrides.forcePureHardwareVertexProcessing, &s_overrides.forceHardwareVertexProcessing});
}

// Immediate presentation means no waiting, 2 to 4 wait for that many refreshes, and anything else,
// including 0 and 1, waits for one.
int32_t pmRenderControl_GetSwapInterval(uint32_t presentationInterval)
{
    if (presentationInterval == pmPresentInterval_Immediate)
        return 0;
    if (presentationInterval >= 2 && presentationInterval <= 4)
        return int32_t(presentationInterval);
    return 1;
}

void pmRenderControl_SetVSyncOverride(int32_t vsync)
{
    s_overrides.vsync = vsync;
}

void pmRenderControl_SetWindowX(int32_t x)
{
    s_overrides.windowX = x;
}

void pmRenderControl_SetWindowY(int32_t y)
{
    s_overrides.windowY = y;
}

namespace
{
// One hook for the whole library. It sees each message passed to pmRenderControl_HandleMessage,
// even for a window no control has.
pmWindowMessageHook s_messageHook = nullptr;

int32_t HandleControlMessage(void* window, int32_t message, uint64_t wParam, int64_t lParam);
}  // namespace

// Returns the hook it replaces, so the caller can put it back or call it in turn. Null turns the
// hook off.
pmWindowMessageHook pmRenderControl_SetWindowMessageHook(pmWindowMessageHook hook)
{
    const pmWindowMessageHook previous = s_messageHook;
    s_messageHook = hook;
    return previous;
}

void pmRenderControl_SetCursorPosition(int32_t x, int32_t y)
{
    pmRenderControl* control = s_current;
    if (control != nullptr && WindowOf(control) != nullptr)
        pmGLContext_WarpMouse(control->device->context, x, y);
}

// The hook runs after the control has handled the message, and by then the control may have been
// destroyed. The result is the control's alone.
int32_t pmRenderControl_HandleMessage(void* window, int32_t message, uint64_t wParam, int64_t lParam)
{
    const int32_t result = HandleControlMessage(window, message, wParam, lParam);
    if (s_messageHook != nullptr)
        s_messageHook(window, message, wParam, lParam);
    return result;
}

namespace
{
// Turns window messages into request bits and processes them straight away unless a frame is being
// drawn. Returns 1 for messages that are dealt with here entirely, and 0 otherwise.
int32_t HandleControlMessage(void* window, int32_t message, uint64_t wParam, int64_t lParam)
{
    pmRenderControl* control = FindByWindow(window);
    if (control == nullptr)
        return 0;
    switch (message)
    {
    case pmWindowMessage_Size:
        control->lastSizeType = int32_t(wParam);
        // The size is packed with the width in the low 16 bits and the height in the next 16:
        // 0x02D00500 is 1280 by 720.
        control->lastSizeWidth = uint32_t(lParam & 0xFFFF);
        control->lastSizeHeight = uint32_t((lParam >> 16) & 0xFFFF);
        control->hasSizeMessage = 1;
        control->pendingRequests |= pmRequest_Size;
        pmRenderControl_ProcessRequests(control);
        return 0;
    case pmWindowMessage_Close:
        control->pendingRequests |= pmRequest_Close;
        pmRenderControl_ProcessRequests(control);
        return 1;
    case pmWindowMessage_ActivateApp:
        if (wParam == 1 && !control->active)
        {
            control->active = 1;
            control->hidden = 0;
        }
        else if (wParam == 0 && control->active)
        {
            control->active = 0;
            // Only a full-screen control, or one without a mode, hides when the application loses
            // focus; a window goes on drawing.
            if (control->currentSettings == nullptr || control->settings.windowed == 0)
                control->hidden = 1;
        }
        return 0;
    case pmWindowMessage_AltEnter:
        control->pendingRequests |= pmRequest_Toggle;
        pmRenderControl_ProcessRequests(control);
        return 1;
    case pmWindowMessage_EnterSizeMove:
        control->inSizeMove = 1;
        return 0;
    case pmWindowMessage_ExitSizeMove:
        // The drag is over, so its changes of size are taken in one go. That can destroy the
        // control, hence the test before the flag is cleared.
        CheckForWindowSizeChange(control);
        if (IsLive(control))
            control->inSizeMove = 0;
        return 0;
    case pmWindowMessage_ReapplyMode:
        control->pendingRequests |= pmRequest_Reapply;
        pmRenderControl_ProcessRequests(control);
        return 1;
    default:
        return 0;
    }
}
}  // namespace

// Runs the waiting requests in the order close, size, toggle, reapply. Each bit is cleared before
// its work starts, so a message raised by that work does not run the same request again. Nothing
// happens during rendering; EndRender calls again.
void pmRenderControl_ProcessRequests(pmRenderControl* control)
{
    if (control == nullptr || !IsLive(control) || control->rendering)
        return;
    if (control->pendingRequests & pmRequest_Close)
    {
        control->pendingRequests &= ~pmRequest_Close;
        control->closeRequested = 1;
        // A close leaves any other requests waiting for a later call.
        return;
    }
    if (control->pendingRequests & pmRequest_Size)
    {
        control->pendingRequests &= ~pmRequest_Size;
        if (control->lastSizeType == 1)
        {
            control->minimised = 1;
            control->maximised = 0;
        }
        else
        {
            uint32_t width = 0;
            uint32_t height = 0;
            ClientSize(control, &width, &height);
            // Whether the back buffer should follow the window. Maximising, or coming back from
            // maximised or minimised, always counts if the height is not zero; a plain change
            // counts only outside a drag.
            bool check = false;
            if (height == 0)
                check = false;
            else if (control->lastSizeType == 2)
            {
                control->minimised = 0;
                control->maximised = 1;
                check = true;
            }
            else if (control->maximised)
            {
                control->maximised = 0;
                check = true;
            }
            else if (control->minimised)
            {
                control->minimised = 0;
                check = true;
            }
            else
                check = !control->inSizeMove;
            if (check)
            {
                // The size is taken first and the monitor looked at second. The first step can
                // destroy the control.
                CheckForWindowSizeChange(control);
                if (IsLive(control))
                    CheckForWindowChangingMonitors(control);
            }
        }
        // A recovery that destroyed the control ends the processing.
        if (!IsLive(control))
            return;
    }
    if (control->pendingRequests & pmRequest_Toggle)
    {
        control->pendingRequests &= ~pmRequest_Toggle;
        pmRenderControl_ToggleFullScreen(control, 0);
        if (!IsLive(control))
            return;
    }
    if (control->pendingRequests & pmRequest_Reapply)
    {
        control->pendingRequests &= ~pmRequest_Reapply;
        pmRenderControl_ToggleFullScreen(control, 1);
    }
}

// Works at once when no frame is being drawn, otherwise at EndRender. A non-zero keepWindowed
// applies the present mode again, zero switches it. The control may be gone afterwards.
void pmRenderControl_RequestModeChange(pmRenderControl* control, int32_t keepWindowed)
{
    if (control == nullptr || !IsLive(control))
        return;
    control->pendingRequests |= keepWindowed != 0 ? pmRequest_Reapply : pmRequest_Toggle;
    pmRenderControl_ProcessRequests(control);
}

void pmRenderControl_RequestModeSwitch(pmRenderControl* control, int32_t keepMode)
{
    pmRenderControl_RequestModeChange(control, keepMode);
}

uint32_t pmRenderControl_GetPendingRequests(const pmRenderControl* control)
{
    return control != nullptr ? control->pendingRequests : 0;
}

// True when minimised, or when full screen and out of focus. BeginRender answers 0 in that case.
bool pmRenderControl_IsHidden()
{
    return s_current != nullptr && (s_current->minimised || s_current->hidden);
}

bool pmRenderControl_IsFullScreen()
{
    return s_current != nullptr && s_current->currentSettings != nullptr && s_current->settings.windowed == 0;
}

// When set, a switch to a mode with no remembered size lets the settings search pick one, instead
// of asking for the requested size.
void pmRenderControl_SetToggleIgnoresResolution(bool ignore)
{
    s_toggleIgnoresResolution = ignore;
}

bool pmRenderControl_GetToggleIgnoresResolution()
{
    return s_toggleIgnoresResolution;
}

void pmRenderControl_SetWindowTitle(const char* text)
{
    if (s_current == nullptr || text == nullptr)
        return;
    // The copy is limited to the control's 257-byte buffer. The text is kept even if there is no
    // device or another control owns it; then no window is told.
    crCStr_Copy(s_current->title, text, sizeof(s_current->title));
    if (s_current->device != nullptr && s_current->ownsDevice)
        pmGLContext_SetTitle(s_current->device->context, s_current->title);
}

const char* pmRenderControl_GetDefaultWindowTitle()
{
    return k_defaultTitle;
}

// Both pointers must be valid, as they are written before the control is looked at. Without a
// control both sizes are 0.
void pmRenderControl_GetClientSize(uint32_t* width, uint32_t* height)
{
    *width = *height = 0;
    if (s_current != nullptr)
        ClientSize(s_current, width, height);
}

// Returns true once closing has been asked for, by the window system or by a close message. The
// mark is not taken back, so the answer stays true while this control is current.
bool pmRenderControl_PumpEvents()
{
    pmRenderControl* control = s_current;
    if (control == nullptr)
        return false;
    if (control->device != nullptr && control->ownsDevice && pmGLContext_PumpEvents(control->device->context))
        control->closeRequested = 1;
    // Events can take the control away (a failed recovery).
    if (!IsLive(control))
        return false;
    return control->closeRequested != 0;
}

bool pmRenderControl_IsCloseRequested()
{
    return s_current != nullptr && s_current->closeRequested != 0;
}

bool pmRenderControl_IsApplicationActive()
{
    return s_applicationActive;
}

void pmRenderControl_SetApplicationActive(bool active)
{
    s_applicationActive = active;
}

// Rounds up to a step that grows with the size: 8 MiB up to 16, 32 MiB up to 64, and 64 MiB
// beyond. So 5 MiB gives 8, 20 gives 32 and 65 gives 128. The sum is done in 64 bits, and a result
// of 4 GiB is held at the largest 32-bit value.
uint32_t pmRenderControl_RoundVideoMemory(uint32_t bytes)
{
    constexpr uint64_t MiB = 1024u * 1024u;
    if (bytes == 0)
        return 0;
    const uint64_t step = bytes <= 16 * MiB ? 8 * MiB : (bytes <= 64 * MiB ? 32 * MiB : 64 * MiB);
    const uint64_t rounded = (uint64_t(bytes) + step - 1) / step * step;
    return rounded > UINT32_MAX ? UINT32_MAX : uint32_t(rounded);
}

uint32_t pmRenderControl_GetVideoMemory()
{
    // Only the null device's script names display drivers; the GL back ends have no
    // driver that answers.
    const pmNullDeviceScript* script = pmNullDevice_GetScript();
    if (s_current == nullptr || !IsNull(s_current) || script->driverCount <= 0)
        return 0;
    const int32_t count = script->driverCount < 10 ? script->driverCount : 10;
    // The first driver's memory is the answer when no name matches. At most ten entries are looked
    // at, and if several match the last one counts.
    uint32_t result = pmRenderControl_RoundVideoMemory(script->videoMemory[0]);
    for (int32_t i = 0; i < count; ++i)
        if (script->deviceName != nullptr && script->driverNames[i] != nullptr &&
            crCStr_EqualNoCase(script->driverNames[i], script->deviceName))
            result = pmRenderControl_RoundVideoMemory(script->videoMemory[i]);
    return result;
}

void pmRenderControl_Synchronise() {}

pmRenderControlStats pmRenderControl_GetStats()
{
    if (s_current == nullptr)
        return pmRenderControlStats{0, 0, 0};
    return s_current->stats;
}

// Copies a rectangle of the back buffer as 4 bytes a pixel with no padding, so rgba needs width *
// height * 4 bytes. Returns false without GL, for a null pointer, or for an empty rectangle or one
// not wholly inside.
bool pmRenderControl_ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* rgba)
{
    pmRenderControl* control = s_current;
    // Comparing against what is left after x avoids an overflowing sum. In a buffer 1280 wide, x =
    // 1000 leaves 280, so a width of 300 is refused. The earlier test that x is inside keeps the
    // subtraction from wrapping.
    if (control == nullptr || !HasGL(control) || rgba == nullptr || width == 0 || height == 0 ||
        x >= control->framebufferWidth || y >= control->framebufferHeight || width > control->framebufferWidth - x ||
        height > control->framebufferHeight - y)
        return false;
    pmGL.BindFramebuffer(PM_GL_READ_FRAMEBUFFER, control->framebuffer);
    pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
    pmGL.ReadPixels(GLint(x), GLint(y), GLsizei(width), GLsizei(height), PM_GL_RGBA, PM_GL_UNSIGNED_BYTE, rgba);
    // OpenGL keeps an error until it is asked for, so one raised by an earlier call also makes
    // this return false.
    return pmGL.GetError() == PM_GL_NO_ERROR;
}

// For going back to the control's own target after drawing elsewhere. Unlike BeginRender it leaves
// the viewport as it is, so the caller has to set that again if it was changed.
void pmRenderControl_BindBackBuffer()
{
    if (s_current != nullptr && HasGL(s_current))
    {
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, s_current->framebuffer);
        pmProfile_BindTarget(s_current->framebuffer, s_current->framebufferWidth, s_current->framebufferHeight, true,
                             true);
    }
}
