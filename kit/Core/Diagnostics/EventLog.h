#pragma once
// The kit's two process-wide logs: the event log, which writes messages at or above its
// threshold (1 Debug, 2 Info, 3 Warning, 4 Error, 5 Fatal, 6 unlabelled diagnostics; 7 and
// above switch it off) and counts every warning, error and fatal event; and the trace log,
// whose callers filter by trace flags ((flags & mask) == mask).

#include <cstdarg>
#include <cstdint>

#include "kit/Core/Diagnostics/Log.h"

namespace Ostrel
{
class PerfCounter;

class EventLog : public Log
{
public:
    enum Level
    {
        Debug = 1,
        Info = 2,
        Warning = 3,
        Error = 4,
        Fatal = 5,
        Always = 6
    };

    static EventLog* GetInstance();
    static void Log(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static int32_t GetLevel();
    static void SetLevel(int32_t level);
    static bool GetEchoToTrace();
    static void SetEchoToTrace(bool on);
    static PerfCounter* GetWarningCounter();
    static PerfCounter* GetErrorCounter();
    static PerfCounter* GetFatalCounter();

    void LogV(int32_t level, const char* format, va_list args);
    const char* GetLevelItem(int32_t level) const override;

private:
    EventLog();
    int32_t m_level = 2;
    bool m_echoToTrace = false;
};

class TraceLog : public Log
{
public:
    static TraceLog* GetInstance();
    static uint32_t GetFlags();
    static void SetFlags(uint32_t flags);
    // True when every flag of the mask is set.
    static bool IsTraced(uint32_t mask) { return (GetFlags() & mask) == mask; }

private:
    TraceLog() = default;
    uint32_t m_flags = 1;
};

// Indents the trace log's format while it lives.
class TraceIndentScope
{
public:
    explicit TraceIndentScope(uint32_t n);
    ~TraceIndentScope();

private:
    uint32_t m_n;
};

// Sets the event log's threshold while it lives.
class EventLogLevelScope
{
public:
    explicit EventLogLevelScope(int32_t level) : m_saved(EventLog::GetLevel()) { EventLog::SetLevel(level); }
    ~EventLogLevelScope() { EventLog::SetLevel(m_saved); }

private:
    int32_t m_saved;
};
}  // namespace Ostrel
