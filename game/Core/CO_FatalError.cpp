#include "Core/CO_FatalError.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

#include "Debugging/CR_CoreDump.h"
#include "Debugging/CR_Debug.h"
#include "GFX_RenderDevice.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_FontLayout.h"
#include "PM_RenderState.h"
#include "PM_RenderControl.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
char s_message[1024] = {};
int32_t s_exitCode = 1;
uint32_t s_headlessFrameLimit = 1;
volatile std::sig_atomic_t s_quitRequested = 0;

void OnQuitSignal(int)
{
    s_quitRequested = 1;
}

[[noreturn]] void EndProcess(int32_t exitCode)
{
    crDebug_FlushMemoryTrace();
    std::fflush(nullptr);
    // Nothing else of the failed program may run: no static destructors, no atexit.
    std::_Exit(exitCode);
}

void ListenForQuit()
{
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A quit request already waiting on this thread is taken now.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &quitSignals, nullptr);
}

// The screen's font: "Calibri" when managed, else "TNR22" (or the first managed font); none
// before the game's fonts are loaded.
pmFont* FatalErrorFont()
{
    return pmFont_FindManagedFont(pmFont_IsManagedFont("Calibri") != 0 ? "Calibri" : "TNR22");
}

// The title and the message, drawn into the current viewport.
void DrawFatalErrorText(pmFont* font, const char* title)
{
    pmFont_SetScaleAndRenderStates(font, 0.8f, -1.0f, -1.0f);
    pmSamplerState_Set(&pmSamplerState_LinearClamp, 0);
    const float step = pmFont_GetLineHeight(font) * pmFont_GetSettings(font)->yScale;
    pmFont_PrintAt(font, title, 64.0f, 100.0f, 0xFFFFFFFFu);
    float y = 100.0f;
    for (const coFatalErrorLine& line : coFatalErrorHandler_DebugStackLines())
    {
        y += step;
        pmFont_PrintAt(font, line.text, line.x, y, line.colour);
    }
    const pmTextRegion kept = *pmFont_GetRegion(font);
    const pmTextRegion region = {0.0f, 0.0f, 700.0f, 500.0f, pmTextAlign_Left, 0};
    pmFont_SetRegion(font, &region);
    const pmTextTransform transform = {64.0f, y + step, 1.0f, 1.0f, 0.0f};
    pmFont_PrintA(font, &transform, s_message, -1, 0);
    pmFont_SetRegion(font, &kept);
}
}  // namespace

std::vector<coFatalErrorLine> coFatalErrorHandler_DebugStackLines()
{
    std::vector<coFatalErrorLine> lines;
    lines.push_back({"Debug Stack:", 64.0f, 0xFFFFFFFFu});
    const int32_t count = std::min(mem_GetScopeLabelCount(), mem_MaxScopeLabels);
    for (int32_t i = 0; i < count; ++i)
    {
        const char* name = mem_GetScopeLabel(i);
        lines.push_back({name != nullptr ? name : "", 90.0f, i + 1 == count ? 0xFFFF00FFu : 0xFFFFFFFFu});
    }
    return lines;
}

void coFatalErrorHandler_Install(int32_t exitCode)
{
    s_exitCode = exitCode;
    crDebug_SetFatalErrorHandler(coFatalErrorHandler_Handle, nullptr);
}

void coFatalErrorHandler_SetHeadlessFrameLimit(uint32_t frames)
{
    s_headlessFrameLimit = frames;
}

const char* coFatalErrorHandler_GetMessage()
{
    return s_message;
}

void coFatalErrorHandler_Handle(const char* format, va_list args, void*)
{
    crDebug_PushDefaultPool();
    std::vsnprintf(s_message, sizeof(s_message), format, args);
    crLog_Error("FATAL ERROR -- %s\n", s_message);
    // The call stack is not captured on this platform; the crash report holds a backtrace.
    const enEnvironment* environment = enEnvironment_GetInstance();
    if (environment == nullptr || environment->IsRetail())
        crCoreDump_Write("Crash.dmp");
    // The device and the window belong to the main thread: a failure on any other thread (a loader
    // or job worker) ends the process without drawing, instead of spinning a screen it cannot show.
    gfxRenderDevice* device = gfxRenderDevice_Get();
    if (device != nullptr && device->IsInitialised() && syThread_IsMainThread())
        coFatalErrorHandler_ShowScreen(s_exitCode);
    EndProcess(s_exitCode);
}

void coFatalErrorHandler_ShowScreen(int32_t exitCode)
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    if (device == nullptr)
        EndProcess(exitCode);
    if (gfxViewport* viewport = device->GetMainViewport())
    {
        viewport->clearColour[0] = 0.5f;
        viewport->clearColour[1] = 0.35f;
        viewport->clearColour[2] = 0.35f;
        viewport->clearColour[3] = 0.5f;
    }
    char title[1024 + 64];
    std::snprintf(title, sizeof(title), "Tarnwing Code v%i -- Fatal Error: %s", coFatalError_ChangeNumber, s_message);
    pmRenderControl_SetWindowTitle(title);
    pmFont* font = FatalErrorFont();
    char heading[64];
    std::snprintf(heading, sizeof(heading), "Tarnwing Code v%i -- Fatal Error", coFatalError_ChangeNumber);
    ListenForQuit();
    const bool hasWindow = pmRenderControl_GetBackEnd(pmRenderControl_GetCurrent()) == pmBackEnd_Window;
    uint32_t frames = 0;
    while (s_quitRequested == 0)
    {
        // A failure raised again while drawing is ignored by the fatal path on this thread.
        device->BeginScene();
        const bool closed = pmRenderControl_PumpEvents();
        if (font != nullptr)
            DrawFatalErrorText(font, heading);
        device->EndScene(1);
        ++frames;
        if (closed)
            break;
        if (!hasWindow && s_headlessFrameLimit != 0 && frames >= s_headlessFrameLimit)
            break;
    }
    crLog_Info("coFatalErrorHandler_ShowScreen - the fatal-error screen closed after %u frames\n", frames);
    EndProcess(exitCode);
}
