/*
 * Records a quit request as a first-come exit code plus the environment's shutdown flag, and tells
 * from the render control's back end whether a window is shown.
 */
#include "Core/CO_GameQuit.h"

#include "Core/CO_Display.h"
#include "GFX_RenderDevice.h"
#include "PM_RenderControl.h"
#include "Utility/EN_Environment.h"

namespace
{
int32_t s_requestedExitCode = 0;
} // namespace

void coGame_RequestQuit(int32_t exitCode)
{
    // Zero doubles as "no code yet": requests of 0, 3 and 5 leave 3.
    if (s_requestedExitCode == 0)
        s_requestedExitCode = exitCode;
    if (enEnvironment* environment = enEnvironment_GetInstance())
        environment->SetShuttingDown();
}

int32_t coGame_GetRequestedExitCode()
{
    return s_requestedExitCode;
}

void coGame_ResetRequestedExitCode()
{
    s_requestedExitCode = 0;
}

bool coGame_HasWindow()
{
    const gfxRenderDevice* device = coDisplay_GetDevice();
    const pmRenderControl* control =
        device != nullptr ? static_cast<const gfxRenderDevicePrismel*>(device)->GetRenderControl() : nullptr;
    return control != nullptr && pmRenderControl_GetBackEnd(control) == pmBackEnd_Window;
}
