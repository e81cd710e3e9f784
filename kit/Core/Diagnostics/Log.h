#pragma once
// Kit logs: a log formats each message into one line with an optional bracketed prefix built by
// its output format, and hands the line to its device. Lines of up to 4 KB are formatted on the
// stack; longer ones in heap buffers of up to 131072 bytes, beyond which they are cut.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class String;

constexpr uint32_t LogLineMaxSize = 131072;

class LogDevice : public RootObject
{
public:
    virtual ~LogDevice() = default;
    virtual void Output(const String& line) = 0;
};

// Writes each line and a line end to a stream (standard output when none is given).
class LogDeviceConsole : public LogDevice
{
public:
    explicit LogDeviceConsole(FILE* stream = nullptr) : m_stream(stream) {}
    void Output(const String& line) override;

private:
    FILE* m_stream;
};

// Writes each line and a line end to the debugger output (standard error here).
class LogDeviceDebugOutput : public LogDevice
{
public:
    void Output(const String& line) override;
};

// While it answers false, its log writes nothing.
class LogFilter : public RootObject
{
public:
    virtual ~LogFilter() = default;
    virtual bool IsEnabled() = 0;
};

// Process-wide sources of prefix values; a null source, or one answering 0, gives the item's
// "unknown" form (the external time item is left out without a source).
typedef uint32_t (*LogValueProvider)();
void SetConnectionIdProvider(LogValueProvider provider);
void SetPrincipalIdProvider(LogValueProvider provider);
void SetExternalTimeProvider(LogValueProvider provider);
void SetSValueProvider(LogValueProvider provider);
void SetCoValueProvider(LogValueProvider provider);

class OutputFormat : public RootObject
{
public:
    OutputFormat();
    virtual ~OutputFormat() = default;

    void Indent(uint32_t n) { m_indentation += n; }
    void Unindent(uint32_t n) { m_indentation = n > m_indentation ? 0 : m_indentation - n; }
    uint32_t GetIndentation() const { return m_indentation; }
    void SetSequence(bool on) { m_sequence.store(on ? 1 : 0); }
    void SetThreadId(bool on) { m_threadId = on; }
    void SetProcess(bool on) { m_process = on; }
    void SetElapsedTime(bool on) { m_elapsedTime = on; }
    void SetDate(bool on) { m_date = on; }
    void SetExternalTime(bool on) { m_externalTime = on; }
    void SetReserved(bool on) { m_reserved = on; }
    void SetSValue(bool on) { m_sValue = on; }
    void SetCoValue(bool on) { m_coValue = on; }
    void SetConnectionId(bool on) { m_connectionId = on; }
    void SetPrincipalId(bool on) { m_principalId = on; }
    void SetLabel(const char* label) { m_label = label; }

    // Writes the prefix for a line into the buffer (the level item comes from the log): "(",
    // the items, each ending in "|" or ",", the last separator replaced by ") ", then the
    // indentation. Nothing when there is no item.
    virtual void BuildPrefix(char* buffer, uint32_t size, const char* levelItem);
    // Runs once each line is formatted.
    virtual void OnLineDone() {}

private:
    uint32_t m_indentation = 0;
    std::atomic<uint32_t> m_sequence{0};
    bool m_threadId = false;
    bool m_process = false;
    bool m_elapsedTime = false;
    bool m_date = false;
    bool m_externalTime = false;
    bool m_reserved = false;
    bool m_sValue = false;
    bool m_coValue = false;
    bool m_connectionId = false;
    bool m_principalId = false;
    const char* m_label = nullptr;
    uint32_t m_creation;
};

class Log : public RootObject
{
public:
    Log();
    virtual ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintV(const char* format, va_list args, int32_t level);
    // The item the level adds to the prefix (empty here).
    virtual const char* GetLevelItem(int32_t level) const;

    void SetLogDevice(LogDevice* device, bool deleteOld);
    void SetOutputFormat(OutputFormat* format);
    void SetFilter(LogFilter* filter);
    // Installs a format and hands the previous one back to the caller.
    OutputFormat* ExchangeOutputFormat(OutputFormat* format);
    LogDevice* GetLogDevice() const { return m_device; }
    OutputFormat* GetOutputFormat() const { return m_format; }
    LogFilter* GetFilter() const { return m_filter; }

private:
    LogDevice* m_device = nullptr;
    OutputFormat* m_format = nullptr;
    LogFilter* m_filter = nullptr;
};
}  // namespace Ostrel
