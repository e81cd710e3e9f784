/*
 * Keeps one shared hook and passes it each formatted message.
 */
#include "systemsproxy/Utilities/UTL_ErrorReport.h"

#include <cstdarg>
#include <cstdio>

namespace
{
utlErrorReportHook s_hook = nullptr;
}

void utlErrorReport_SetHook(utlErrorReportHook hook)
{
    s_hook = hook;
}

utlErrorReportHook utlErrorReport_GetHook()
{
    return s_hook;
}

void utlReportError(const char* channel, const char* format, ...)
{
    if (s_hook == nullptr)
        return;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // The text lives in this stack frame, so a hook that keeps it must copy it.
    s_hook(channel, text);
}
