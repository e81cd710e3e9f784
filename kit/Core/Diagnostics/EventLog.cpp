/*
 * Builds the two process-wide logs on top of Log, each made on first use with a console device and
 * a default format. EventLog::Log goes to LogV, which counts the event, applies the threshold, and
 * then prints to the event log and, with echo on, to the trace log as well. The three event
 * counters are made by the EventLog constructor, so they exist once GetInstance has run.
 */
#include "kit/Core/Diagnostics/EventLog.h"

#include "kit/Core/Diagnostics/PerfCounter.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
namespace
{
// The event counters are made with the event log and never unregistered.
PerfCounter* s_warningEvents = nullptr;
PerfCounter* s_errorEvents = nullptr;
PerfCounter* s_fatalEvents = nullptr;
}  // namespace

EventLog::EventLog()
{
    SetLogDevice(new ("EventLog", 0) LogDeviceConsole(), false);
    SetOutputFormat(new ("EventLog", 0) OutputFormat());
    s_warningEvents = new ("EventLog", 0) PerfCounter("Warning Event", Time(), true, true);
    s_errorEvents = new ("EventLog", 0) PerfCounter("Error Event", Time(), true, true);
    s_fatalEvents = new ("EventLog", 0) PerfCounter("Fatal Event", Time(), true, true);
}

EventLog* EventLog::GetInstance()
{
    // Made on first use and kept for the whole process, so that logging works during static
    // construction and destruction.
    static EventLog* instance = new ("EventLog", 0) EventLog();
    return instance;
}

void EventLog::Log(int32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    GetInstance()->LogV(level, format, args);
    va_end(args);
}

void EventLog::LogV(int32_t level, const char* format, va_list args)
{
    // Counting comes before the threshold test, so a warning raises its counter even when a
    // threshold of Error keeps it from being written.
    PerfCounter* counter = level == Warning ? s_warningEvents
                         : level == Error   ? s_errorEvents
                         : level == Fatal   ? s_fatalEvents
                                            : nullptr;
    if (counter != nullptr)
        counter->Add(1, Time::GetTime());
    if (level < m_level)
        return;
    if (m_echoToTrace)
    {
        // PrintV uses up the list it is given, so the event log formats from a copy and leaves the
        // original for the trace log.
        va_list copy;
        va_copy(copy, args);
        PrintV(format, copy, level);
        va_end(copy);
        TraceLog::GetInstance()->PrintV(format, args, 0);
        return;
    }
    PrintV(format, args, level);
}

const char* EventLog::GetLevelItem(int32_t level) const
{
    switch (level)
    {
    case Debug:
        return "Debug";
    case Info:
        return "Info";
    case Warning:
        return "Warning";
    case Error:
        return "Error";
    case Fatal:
        return "Fatal";
    // An empty item makes BuildPrefix leave the level out of the prefix.
    case Always:
        return "";
    default:
        return "Unknown";
    }
}

int32_t EventLog::GetLevel()
{
    return GetInstance()->m_level;
}

void EventLog::SetLevel(int32_t level)
{
    GetInstance()->m_level = level;
}

bool EventLog::GetEchoToTrace()
{
    return GetInstance()->m_echoToTrace;
}

void EventLog::SetEchoToTrace(bool on)
{
    GetInstance()->m_echoToTrace = on;
}

PerfCounter* EventLog::GetWarningCounter()
{
    // The pointer is set by the EventLog constructor, so this call has to come before it is read.
    GetInstance();
    return s_warningEvents;
}

PerfCounter* EventLog::GetErrorCounter()
{
    GetInstance();
    return s_errorEvents;
}

PerfCounter* EventLog::GetFatalCounter()
{
    GetInstance();
    return s_fatalEvents;
}

TraceLog* TraceLog::GetInstance()
{
    static TraceLog* instance = []() {
        TraceLog* log = new ("TraceLog", 0) TraceLog();
        if (log != nullptr)
        {
            log->SetLogDevice(new ("TraceLog", 0) LogDeviceConsole(), false);
            log->SetOutputFormat(new ("TraceLog", 0) OutputFormat());
        }
        return log;
    }();
    return instance;
}

uint32_t TraceLog::GetFlags()
{
    return GetInstance()->m_flags;
}

void TraceLog::SetFlags(uint32_t flags)
{
    GetInstance()->m_flags = flags;
}

TraceIndentScope::TraceIndentScope(uint32_t n) : m_n(n)
{
    if (OutputFormat* format = TraceLog::GetInstance()->GetOutputFormat())
        format->Indent(n);
}

TraceIndentScope::~TraceIndentScope()
{
    // The format is looked up afresh, so if another was installed meanwhile, that one is
    // unindented. Unindent stops at 0, so it cannot wrap.
    if (OutputFormat* format = TraceLog::GetInstance()->GetOutputFormat())
        format->Unindent(m_n);
}
}  // namespace Ostrel
