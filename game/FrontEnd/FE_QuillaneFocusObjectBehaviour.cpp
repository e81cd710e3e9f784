/*
 * Logs each screen that starts and, if the run is set to end, answers it at once with the quit
 * hook. The error text and the end flag are shared by the whole file, so they must be set before
 * the screen starts to affect it.
 */
#include "FrontEnd/FE_QuillaneFocusObjectBehaviour.h"

#include <cstring>

#include "Core/CO_GameQuit.h"
#include "Input/CTL_Devices.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Hook.h"
#include "Utility/CR_CStr.h"

namespace
{
// Kept without allocation: the error outlives the pools of the mission that made it.
char s_shownError[256] = "";
bool s_endsRun = false;

} // namespace

void feFrontEnd_ScreenStarted(const fwFlowNode* owner, const char* movie, void* context)
{
    // A replayed run names the input step, by which runs are compared.
    const int32_t step = ctl_GetReplayStep();
    // A negative step selects the log line without a step number.
    if (step >= 0)
        crLog_Info("feFrontEnd - screen \"%s\" up (movie \"%s\") at input step %d\n",
                   owner != nullptr ? owner->GetName().c_str() : "", movie, step);
    else
        crLog_Info("feFrontEnd - screen \"%s\" up (movie \"%s\")\n", owner != nullptr ? owner->GetName().c_str() : "",
                   movie);
    if (s_shownError[0] != '\0')
        crLog_Error("feFrontEnd - error shown: %s\n", s_shownError);
    if (!s_endsRun)
        return;
    // The handler is swapped in for this one call and the earlier one restored afterwards. It
    // ignores the context and reads the error from this file.
    const qlnHookInstallation previous = qlnSetHookFunctionCallback(&feFrontEnd_OnHookFunction, context, 0);
    qlnCallHook("quitGame_PC");
    qlnSetHookFunctionCallback(previous.function, previous.object, previous.value);
}

void feFrontEnd_SetEndsRun(bool endsRun)
{
    s_endsRun = endsRun;
}

bool feFrontEnd_EndsRun()
{
    return s_endsRun;
}

void feFrontEnd_ShowError(const char* error)
{
    // The text is copied, so the caller's string may go away afterwards. Null or an empty text
    // clears the error, and a later quit then asks for exit code 0.
    crCStr_Copy(s_shownError, error != nullptr ? error : "", sizeof(s_shownError));
}

const char* feFrontEnd_GetShownError()
{
    return s_shownError;
}

int32_t feFrontEnd_OnHookFunction(const char* command, void*, int32_t)
{
    if (command != nullptr && std::strcmp(command, "quitGame_PC") == 0)
    {
        crLog_Info("feFrontEnd - hook \"quitGame_PC\": quitting\n");
        coGame_RequestQuit(s_shownError[0] != '\0' ? 1 : 0);
    }
    // The result is 0 for every command, whether it was handled or not.
    return 0;
}
