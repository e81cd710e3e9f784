#pragma once
// The graphics runtime record, failed-result logging, the frame ring of profile records
// with their nested viewport markers, and a hue-saturation-value colour helper.

#include <cstdint>
#include <string>
#include <vector>

// Result codes of the graphics library (32-bit, negative = failure).
enum : int32_t
{
    pmResult_Ok = 0,
    pmResult_False = 1,
    pmResult_Fail = int32_t(0x80004005u),
    pmResult_Abort = int32_t(0x80004004u),
    pmResult_OutOfMemory = int32_t(0x8007000Eu),
    pmResult_DeviceLost = int32_t(0x88760868u),
    pmResult_DeviceNotReset = int32_t(0x88760869u),
    pmResult_DriverInternalError = int32_t(0x88760827u),
    pmResult_MediaNotFound = int32_t(0x80040903u),
    pmResult_CreatingDevice = int32_t(0x80040905u),
    pmResult_ResettingDevice = int32_t(0x80040906u),
    pmResult_CreatingDeviceObjects = int32_t(0x80040907u),
    pmResult_ResettingDeviceObjects = int32_t(0x80040908u),
};

// The runtime record: made by the first start-up, released by the matching last shutdown.
// 1 when the runtime is there.
int32_t pmDirect3D_Startup();
void pmDirect3D_Shutdown();
// The runtime's interface (null before start-up, or when the test hook below took it away).
void* pmDirect3D_GetInterface();
void* pmDirect3D_GetWindow();
void pmDirect3D_SetWindow(void* window);
// Tests: the record has no interface while set.
void pmDirect3D_SetFailInterface(bool fail);
int32_t pmDirect3D_GetStartupCount();

// Logs a failed result with its name and description; returns it unchanged.
int32_t pmLog_HResult(int32_t result, const char* file, int32_t line);
// The name of a result code ("E_FAIL", "D3DERR_DEVICELOST", ...; "unknown" otherwise).
const char* pmResult_GetName(int32_t result);

enum : int32_t
{
    pmProfile_FrameCount = 3,
    pmProfile_MaxMarkers = 512,
};

struct pmProfileMarker
{
    uint64_t time;
    int32_t depth;
};

struct pmProfileFrame
{
    uint64_t beginRenderTime;
    double beginRenderCpuMs;  // the rendering thread's CPU time at the begin
    uint64_t endRenderTime;
    uint64_t presentTime;
    // Ticks of the render spent preparing the scene (culling, sorting, instance and vertex
    // buffers) rather than submitting it, summed over the frame's preparation scopes.
    uint64_t prepareTicks;
    uint64_t prepareStart;
    int32_t prepareDepth;
    // What the frame submitted: draw calls and device state changes (shader programs, render-state
    // records, texture binds), and the floor a minimal instanced loop of the same meshes would
    // submit: one draw for each distinct mesh range and program, one change for each program.
    uint32_t drawCalls;
    uint64_t drawnElements;  // the draws' indices (vertices where not indexed) times their instances
    uint32_t stateChanges;
    uint32_t distinctDraws;
    uint32_t distinctPrograms;
    uint32_t program;  // the program bound last
    pmProfileMarker markers[pmProfile_MaxMarkers];
    int32_t depth;
    int32_t markerCount;
};

void pmProfile_FrameBegin();
void pmProfile_FrameEnd();
void pmProfile_FramePresented();
// Brackets scene preparation inside the frame's render; nested scopes count once.
void pmProfile_PrepareBegin();
void pmProfile_PrepareEnd();
// The draw layer's counts: a draw of a mesh range (its buffers' addresses, first index, count,
// base vertex and kind under the bound program), a program bound, another device state change.
// vertexCount is the vertices the draw reads (an indexed draw's index range; 0: the count).
void pmProfile_CountDraw(const void* vertices, const void* indices, uint32_t first, uint32_t count, int32_t base,
                         int32_t kind, uint32_t instances = 1, uint32_t vertexCount = 0);
// After the device's draw: closes the draw's coverage query (when coverage is measured).
void pmProfile_CountDrawEnd();
// A distinct draw of the frame: its index (or vertex) count, kind, whether it is indexed, the
// program it ran under, how many draws of it the frame made and their instances in all, the most
// vertices one of them read, the target it went into (its place in the frame's target list) and, when coverage is measured,
// the samples its draws passed in all.
struct pmProfileDraw
{
    uint32_t count;
    int32_t kind;
    bool indexed;
    uint32_t program;
    uint32_t draws;
    uint32_t instances;
    uint32_t vertices = 0;
    uint32_t target = 0;
    uint64_t pixels = 0;
};
// The distinct draws of the frame begun last, in the order first drawn (valid until the next
// frame begins); their number.
uint32_t pmProfile_GetDrawList(const pmProfileDraw** draws);

// A render target of the frame: the framebuffer's id, its size, colour and depth or depth only,
// whether it is the back buffer, and how many times the frame bound it after another target (the
// target bound when the frame began counts once).
struct pmProfileTarget
{
    uint32_t id;
    uint32_t width;
    uint32_t height;
    bool colour;
    bool backBuffer;
    uint32_t binds;
};
enum : uint32_t
{
    pmProfile_MaxTargets = 128,
};
// A framebuffer bound for drawing; a bind of the target already bound does not count.
void pmProfile_BindTarget(uint32_t id, uint32_t width, uint32_t height, bool colour, bool backBuffer);
// The targets of the frame begun last in the order first bound; their number.
uint32_t pmProfile_GetTargetList(const pmProfileTarget** targets);
// Coverage: while on, each draw runs inside a samples-passed query and the frame's end adds the
// results to its distinct draw (a query and a wait for the device a frame: only for the draw list).
void pmProfile_SetCoverage(bool on);
bool pmProfile_GetCoverage();

// The draw list as text: a "#" header, "coverage <0/1>", a "target <index> <id> <width> <height>
// <colour|depth> <back buffer 0/1> <binds>" line each in the order first bound, then a "draw <count>
// <kind> <indexed 0/1> <program> <draws> <instances> <vertices> <target index> <pixels>" line each.
struct pmProfileDrawList
{
    bool coverage = false;
    std::vector<pmProfileTarget> targets;
    std::vector<pmProfileDraw> draws;
};
// The frame begun last's targets and draws.
pmProfileDrawList pmProfile_GetDrawListCopy();
std::string pmProfile_FormatDrawList(const pmProfileDrawList& list);
// Reads that text; false with the line and what is wrong with it in *error.
bool pmProfile_ParseDrawList(const std::string& text, pmProfileDrawList* list, std::string* error);
void pmProfile_CountProgram(uint32_t program);
void pmProfile_CountStateChange();
void pmProfile_Viewport_Begin();
void pmProfile_Viewport_End();
// The record being filled (index 0..2) and any record of the ring.
int32_t pmProfile_GetCurrentIndex();
const pmProfileFrame* pmProfile_GetFrame(int32_t index);

// The frame's flush list (developer tracing): the GL calls that end the driver's scene (a software
// rasteriser bins a target's draws and runs them at the next framebuffer change, blit, read-back or
// finish) and the uploads that may, in order, each under the label set last.
enum pmFlushKind : uint8_t
{
    pmFlush_Bind,         // a different framebuffer bound for drawing
    pmFlush_BindSame,     // the bound one again
    pmFlush_Attach,       // a texture attached to a framebuffer
    pmFlush_Clear,
    pmFlush_Blit,
    pmFlush_ReadBack,     // pixels or a texture image read, a query result waited for
    pmFlush_Finish,       // glFinish or glFlush
    pmFlush_TexUpload,    // texture image bytes or mip levels made
    pmFlush_BufferUpload, // buffer bytes written or mapped
    pmFlush_Present,
    pmFlush_KindCount,
};
struct pmFlushEvent
{
    pmFlushKind kind;
    uint32_t object;       // the framebuffer bound, the texture attached, or 0
    uint32_t sceneDraws;   // draws of the scene this call ended (0: it ended none)
    bool endsScene;        // the scene before had draws or a clear
    uint32_t label;        // index into the label table
};
struct pmFlushFrame
{
    std::vector<pmFlushEvent> events;
    std::vector<std::string> labels;
    uint32_t scenes = 0;
};
void pmFlushTrace_Enable(bool enable);
bool pmFlushTrace_IsEnabled();
// Events after this carry the label (copied).
void pmFlushTrace_SetLabel(const char* label);
void pmFlushTrace_Record(pmFlushKind kind, uint32_t object = 0, uint32_t target = 0);
// A draw call into the bound framebuffer.
void pmFlushTrace_CountDraw();
// The last whole frame's list (a present ends a frame) and the frames and events counted since enabled.
const pmFlushFrame& pmFlushTrace_GetLastFrame();
uint64_t pmFlushTrace_GetFrames();
uint64_t pmFlushTrace_GetTotal(pmFlushKind kind);
uint64_t pmFlushTrace_GetScenes();
const char* pmFlushTrace_KindName(pmFlushKind kind);

// Packed 0xRRGGBBAA with alpha 255; hue in degrees.
uint32_t pmColour_FromHSV(float hue, float saturation, float value);
