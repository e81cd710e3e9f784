#pragma once
// The render control: the program's window and its graphics device (an OpenGL 4.5 core
// context in an SDL2 window, a surfaceless EGL context, or the recording null device).
// The first control creates the device; later ones share it with a back buffer of their
// own. Every pass draws into framebuffer objects, the back buffer included; only the
// present shows it. Device changes (size, windowed or full screen) release and rebuild
// the library's device objects around a reset, with the registered callbacks.

#include <cstdint>

// Back ends of the next pmRenderControl_Create.
enum pmBackEnd : int32_t
{
    pmBackEnd_Auto = 0,      // "TW_GFX_DEVICE" when set, else a window with a display, else headless, else null
    pmBackEnd_Null = 1,      // the recording null device: draws nothing, logs every device call
    pmBackEnd_Headless = 2,  // EGL surfaceless context (Mesa), no X server
    pmBackEnd_Window = 3,    // SDL2 window with a GL context
};

// The creation record (nine 32-bit fields; the window is a pointer slot).
struct pmRenderControlParams
{
    uint32_t adapterFormat;     // choice: 1 A2R10G10B10, 2 X8R8G8B8, 3 X1R5G5B5, 4 R5G6B5; 0 none
    uint32_t width;             // requested render size
    uint32_t height;
    uint32_t backBufferFormat;  // choice: 1 X8R8G8B8, 3 A8R8G8B8, 4 A1R5G5B5, 5 X1R5G5B5, 6 A2R10G10B10, 7 R5G6B5
    uint32_t backBufferCount;   // 0 no preference
    uint32_t depthFormat;       // choice: 1 D32, 2 D24S8, 3 D24FS8, 4 D16, 5 D15S1
    void* window;               // a window to adopt; null = the library makes its own
    uint32_t fullScreen;        // 1 = start full screen
    uint32_t hidden;            // non-zero = the window is never shown
};

// Device formats (the numbering the settings and the enumeration use).
enum : uint32_t
{
    pmFormat_R8G8B8 = 20,
    pmFormat_A8R8G8B8 = 21,
    pmFormat_X8R8G8B8 = 22,
    pmFormat_R5G6B5 = 23,
    pmFormat_X1R5G5B5 = 24,
    pmFormat_A1R5G5B5 = 25,
    pmFormat_A2R10G10B10 = 35,
    pmFormat_D16Lockable = 70,
    pmFormat_D32 = 71,
    pmFormat_D15S1 = 73,
    pmFormat_D24S8 = 75,
    pmFormat_D24X8 = 77,
    pmFormat_D24X4S4 = 79,
    pmFormat_D16 = 80,
    pmFormat_D32FLockable = 82,
    pmFormat_D24FS8 = 83,
};

enum : uint32_t
{
    pmPresentInterval_Immediate = 0x80000000u,
    pmBehaviour_SoftwareVertexProcessing = 0x20,
    pmBehaviour_HardwareVertexProcessing = 0x40,
    pmBehaviour_MixedVertexProcessing = 0x80,
    pmBehaviour_PureDevice = 0x10,
};

// The unit that the enumeration searches and the device is made from.
struct pmDeviceSettings
{
    uint32_t adapterOrdinal;
    uint32_t deviceType;  // 1 hardware, 2 reference, 3 software
    uint32_t adapterFormat;
    uint32_t behaviourFlags;
    uint32_t backBufferWidth;
    uint32_t backBufferHeight;
    uint32_t backBufferFormat;
    uint32_t backBufferCount;
    uint32_t multiSampleType;
    uint32_t multiSampleQuality;
    uint32_t swapEffect;  // 1 discard, 2 flip, 3 copy
    void* deviceWindow;
    uint32_t windowed;
    uint32_t autoDepthStencil;
    uint32_t depthStencilFormat;
    uint32_t flags;
    uint32_t refreshRate;
    uint32_t presentationInterval;
};

// Overrides applied to the settings of the first device.
struct pmDeviceOverrides
{
    int32_t adapterOrdinal;  // -1 none
    uint32_t adapterFormat;
    uint32_t forceWindowed;
    uint32_t forceFullScreen;
    uint32_t forceHardwareDevice;
    uint32_t forceReferenceDevice;
    uint32_t forcePureHardwareVertexProcessing;
    uint32_t forceHardwareVertexProcessing;
    uint32_t forceSoftwareVertexProcessing;
    uint32_t hidden;
    uint32_t backBufferFormat;
    uint32_t backBufferCount;
    uint32_t depthFormat;
    int32_t vsync;  // -1 none, 0 off, 1 on
    int32_t windowX;
    int32_t windowY;
    uint32_t width;
    uint32_t height;
};

// The default target's viewport rectangle.
struct pmTargetRect
{
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
    float minZ;
    float maxZ;
};

struct pmRenderControl;

// The back end the next creation uses (pmBackEnd_Auto by default).
void pmRenderControl_SetBackEnd(int32_t backEnd);
int32_t pmRenderControl_GetRequestedBackEnd();
// "null", "headless" (or "egl"), "window" (or "sdl"), "auto"; -1 for anything else.
int32_t pmRenderControl_ParseBackEnd(const char* text);

// Makes a control (and the device, or a share of it) and makes it current; null (after
// logging why) on failure. pmDirect3D_Startup must have run. A requested back end that
// fails is not replaced; Auto falls back from window to headless to null.
pmRenderControl* pmRenderControl_Create(const pmRenderControlParams* params);
// Releases the control; the device goes to the next control when there is one.
void pmRenderControl_Destroy(pmRenderControl* control);
pmRenderControl* pmRenderControl_GetCurrent();
void pmRenderControl_SetCurrent(pmRenderControl* control);
int32_t pmRenderControl_GetControlCount();
int32_t pmRenderControl_GetBackEnd(const pmRenderControl* control);
bool pmRenderControl_OwnsDevice(const pmRenderControl* control);
bool pmRenderControl_HasDevice(const pmRenderControl* control);
bool pmRenderControl_IsDeviceLost(const pmRenderControl* control);
const pmDeviceSettings* pmRenderControl_GetSettings(const pmRenderControl* control);
pmDeviceOverrides* pmRenderControl_GetOverrides();

// The shader model in use: 3, or 2 on a device that offers no more (3 without a control).
int32_t pmRenderControl_GetShaderModel();

// Begins the frame; 1 = draw, 0 = draw nothing (no control, no device or a lost one).
int32_t pmRenderControl_BeginRender();
// Ends the frame's scene and carries out the window requests that came meanwhile.
void pmRenderControl_EndRender();
void pmRenderControl_Present();
bool pmRenderControl_IsRendering();
uint32_t pmRenderControl_GetBeginCount();

// Sizes: of the back buffer in force, as requested (1280 x 720 before any creation), of
// the default target's letterboxed viewport rectangle and of the largest 16:9 area in it.
uint32_t pmRenderControl_GetBackBufferWidth();
uint32_t pmRenderControl_GetBackBufferHeight();
uint32_t pmRenderControl_GetRequestedWidth();
uint32_t pmRenderControl_GetRequestedHeight();
uint32_t pmRenderControl_GetViewportWidth();
uint32_t pmRenderControl_GetViewportHeight();
int32_t pmRenderControl_GetWidescreenWidth();
int32_t pmRenderControl_GetWidescreenHeight();
pmTargetRect pmRenderControl_GetDefaultTargetRect();
// The letterbox of a requested size inside a back buffer.
pmTargetRect pmRenderControl_Letterbox(uint32_t backWidth, uint32_t backHeight, uint32_t requestedWidth,
                                       uint32_t requestedHeight);

// Callback tables (16 slots each). Reset and lost: register → slot index (16 when full),
// remove → slot index (16 when not found). Created and destroyed: append-only.
typedef void (*pmDeviceResetCallback)(pmRenderControl* control, uint32_t width, uint32_t height, void* user);
typedef void (*pmDeviceLostCallback)(void* user);
enum : int32_t
{
    pmRenderControl_MaxCallbacks = 16
};
int32_t pmRenderControl_AddDeviceResetCallback(pmDeviceResetCallback function, void* user);
int32_t pmRenderControl_AddDeviceLostCallback(pmDeviceLostCallback function, void* user);
int32_t pmRenderControl_RemoveDeviceResetCallback(pmDeviceResetCallback function);
int32_t pmRenderControl_RemoveDeviceLostCallback(pmDeviceLostCallback function);
void pmRenderControl_AddDeviceCreatedCallback(pmDeviceResetCallback function, void* user);
void pmRenderControl_AddDeviceDestroyedCallback(pmDeviceLostCallback function, void* user);
void pmRenderControl_ClearCallbacks();

// The library's own device objects, released on loss and rebuilt after a reset, in this
// order. A module sets its pair once it exists.
enum pmLibraryHandler : int32_t
{
    pmLibraryHandler_DynamicVertexBuffers = 0,
    pmLibraryHandler_Shaders,
    pmLibraryHandler_Targets,
    pmLibraryHandler_Textures,
    pmLibraryHandler_Queries,
    pmLibraryHandler_RenderTargetPool,
    pmLibraryHandler_Count
};
void pmRenderControl_SetLibraryHandler(int32_t which, void (*lost)(), void (*reset)());

// Overrides of the first device.
void pmRenderControl_ForceWindowed();
void pmRenderControl_ForceFullScreen();
void pmRenderControl_ForceHardwareDevice();
void pmRenderControl_ForceReferenceDevice();
void pmRenderControl_ForcePureHardwareVertexProcessing();
void pmRenderControl_ForceHardwareVertexProcessing();
void pmRenderControl_ForceSoftwareVertexProcessing();
void pmRenderControl_SetVSyncOverride(int32_t vsync);
// The window's swap interval for a device's presentation interval: 0 for immediate, 1 for the
// default (one vertical blank), the count of blanks for intervals 2 to 4.
int32_t pmRenderControl_GetSwapInterval(uint32_t presentationInterval);
void pmRenderControl_SetWindowX(int32_t x);
void pmRenderControl_SetWindowY(int32_t y);

// Device changes. Results are the codes of PM_Profile.h.
int32_t pmRenderControl_ChangeDevice(pmRenderControl* control, const pmDeviceSettings* settings, bool forceRecreate,
                                     bool clipWindowToAdapter);
int32_t pmRenderControl_ResetDevice(pmRenderControl* control);
int32_t pmRenderControl_ToggleFullScreen(pmRenderControl* control, int32_t keepWindowed);

// Window messages (the SDL2 events of the window map onto them).
enum pmWindowMessage : int32_t
{
    pmWindowMessage_Size = 1,         // wParam size type (0 restored, 1 minimised, 2 maximised)
    pmWindowMessage_Close = 2,
    pmWindowMessage_ActivateApp = 3,  // wParam 1 active, 0 inactive
    pmWindowMessage_AltEnter = 4,
    pmWindowMessage_EnterSizeMove = 5,
    pmWindowMessage_ExitSizeMove = 6,
    pmWindowMessage_KeyDown = 0x0100,    // wParam the virtual key (0x25 left, 0x27 right, 0x2E delete, 0x2C print screen)
    pmWindowMessage_Char = 0x0102,       // wParam the character (a code point)
    pmWindowMessage_MouseMove = 0x0200,  // lParam x in the low 16 bits, y in the next 16 (client pixels)
    pmWindowMessage_MouseButtonDown = 0x0201,  // wParam the button (0 left, 1 middle, 2 right); lParam as a move
    pmWindowMessage_MouseButtonUp = 0x0202,
    pmWindowMessage_ReapplyMode = 0x8010,
};
// Called for every message after the render control's own handling (keys, characters and mouse
// moves are the hook's alone); returns the previous hook.
typedef void (*pmWindowMessageHook)(void* window, int32_t message, uint64_t wParam, int64_t lParam);
pmWindowMessageHook pmRenderControl_SetWindowMessageHook(pmWindowMessageHook hook);
// Places the mouse in the current control's window (client pixels); nothing without a window.
void pmRenderControl_SetCursorPosition(int32_t x, int32_t y);
// Pending requests: 1 size change, 2 switch windowed/full screen, 4 close, 8 re-apply the mode.
enum : uint32_t
{
    pmRequest_Size = 1,
    pmRequest_Toggle = 2,
    pmRequest_Close = 4,
    pmRequest_Reapply = 8,
};
int32_t pmRenderControl_HandleMessage(void* window, int32_t message, uint64_t wParam, int64_t lParam);
void pmRenderControl_ProcessRequests(pmRenderControl* control);
// keepWindowed 0 queues a switch, otherwise a re-apply of the current mode; carries out the queue.
void pmRenderControl_RequestModeChange(pmRenderControl* control, int32_t keepWindowed);
// The same, by its older name.
void pmRenderControl_RequestModeSwitch(pmRenderControl* control, int32_t keepMode);
uint32_t pmRenderControl_GetPendingRequests(const pmRenderControl* control);

bool pmRenderControl_IsHidden();
bool pmRenderControl_IsFullScreen();
void pmRenderControl_SetToggleIgnoresResolution(bool ignore);
bool pmRenderControl_GetToggleIgnoresResolution();
void pmRenderControl_SetWindowTitle(const char* text);
const char* pmRenderControl_GetDefaultWindowTitle();
// The window's client size (the back-buffer size without a window).
void pmRenderControl_GetClientSize(uint32_t* width, uint32_t* height);

// Handles the window's pending events; true once the window was asked to close.
bool pmRenderControl_PumpEvents();
bool pmRenderControl_IsCloseRequested();
// Whether the game is the active application: cleared and set again by the window's focus
// events; true at start and in runs without a window.
bool pmRenderControl_IsApplicationActive();
void pmRenderControl_SetApplicationActive(bool active);

// Video memory of adapter 0 in bytes, rounded as drivers report it: up to 16 MiB to
// 8 MiB steps, up to 64 MiB to 32 MiB steps, beyond to 64 MiB steps; 0 when no driver answers.
uint32_t pmRenderControl_GetVideoMemory();
uint32_t pmRenderControl_RoundVideoMemory(uint32_t bytes);
// Hook for callers that release device resources; nothing to do here.
void pmRenderControl_Synchronise();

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
