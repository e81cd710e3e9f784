/*
 * Turns results into text and couples logging with creating a result.
 */
#include "kit/Core/Result.h"

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
StringStream& operator<<(StringStream& stream, const Result& result)
{
    // Hex mode is set on a local stream, so the line number below keeps the caller's number
    // format.
    StringStream code;
    code << StringStream::Hex << StringStream::ShowBase << result.GetReturnCode();
    stream << "ReturnCode " << code;
    if (result.GetOriginFile() != nullptr)
        stream << " (origin " << result.GetOriginFile() << ", line " << result.GetOriginLine() << ")";
    return stream;
}

void Result::ToString(String& out) const
{
    StringStream text;
    text << *this;
    out = text.CStr();
}

Result Result::Logged(int32_t level, uint32_t code, const char* file, int32_t line, const StringStream& text)
{
    // The level only decides about logging; the result is returned either way.
    if (level >= EventLog::GetLevel())
        EventLog::Log(level, "%s", text.CStr());
    return Result(code, file, line);
}
}  // namespace Ostrel
