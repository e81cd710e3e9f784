/*
 * Formats printf-style reports and passes them on through one process-wide function pointer. The
 * three variadic reporters share one helper and differ only in the prefix; the helper reads the
 * pointer at each call, so a newly set output receives the next report.
 */
#include "UI/Core/QLN_Debug.h"

#include <cstdarg>

#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

qlnDebugOutputFunction qlnDebugOutput = qlnDefaultDebugOutput;

namespace
{
// Formats the message, then the line with its prefix and a line end, and hands the line on.
void DebugReport(const char* prefix, const char* format, va_list arguments)
{
    char message[qlnDebug_MessageSize];
    crCStr_FormatV(message, sizeof(message), format, arguments);
    // A null prefix marks the plain print, whose text goes out with no line end added.
    if (prefix == nullptr)
    {
        qlnDebugOutput(message);
        return;
    }
    char line[qlnDebug_MessageSize];
    crCStr_Format(line, sizeof(line), "%s%s\n", prefix, message);
    qlnDebugOutput(line);
}
}  // namespace

void qlnDefaultDebugOutput(const char* text)
{
    // The text is an argument of "%s", so a percent sign in it is not read as a format.
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    (crLog_Info)("%s", text);
}

qlnDebugOutputFunction qlnSetDebugOutput(qlnDebugOutputFunction output)
{
    const qlnDebugOutputFunction previous = qlnDebugOutput;
    // Null becomes the default here, so reports call the pointer without a check.
    qlnDebugOutput = output != nullptr ? output : qlnDefaultDebugOutput;
    return previous;
}

void qlnDebugPrint(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    DebugReport(nullptr, format, arguments);
    va_end(arguments);
}

void qlnDebugError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    DebugReport("ERROR : ", format, arguments);
    va_end(arguments);
}

void qlnDebugWarning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    DebugReport("WARNING : ", format, arguments);
    va_end(arguments);
}
